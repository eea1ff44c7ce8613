// Skeleton copies (13017, 13018) and two-bone IK placement (15900-15902).

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ik.h"

#include "Libraries/AIinterp/Sources/Functions/AIargs.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

namespace {

// Moves objects for scripts and keeps their limited two-bone IK chains in step with them, next to
// skeleton copies that are forwarded to the animation module. The table handlers take their
// arguments last one first, the target object at the end, then call a body and return the
// following node. The IK bodies find their data by walking the object's modifier list and using
// the first entry of the limited two-bone type. A null object, or a list without that type, gives
// null, and each caller has to handle that.
MDF_tdst_TwoBoneIKLimited* LimitedChain(const OBJ_tdst_GameObject* o) {
    if (!o) return nullptr;
    for (MDF_tdst_Modifier* m = MDF_GetChain(o); m; m = m->pst_Next)
        if (m->pst_Type && m->pst_Type->ul_Type == MDF_C_Type_TwoBoneIKLimited)
            return static_cast<MDF_tdst_TwoBoneIKLimited*>(m->p_Data);
    return nullptr;
}

}  // namespace

void AI_EvalFunc_MDFTwoBoneIKPosSet_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* position) {
    if (!o || !o->pst_Matrices) return;
    OBJ_UpdateHierarchyRecursive(o);
    // The local matrix is derived only after the new global position is written; derived earlier,
    // it would still describe the old place.
    OBJ_SetPosition(o, position);
    OBJ_ComputeLocalFromGlobal(o);
    MDF_tdst_TwoBoneIKLimited* d = LimitedChain(o);
    // An object without the modifier has still been moved by this point; only the solving is
    // skipped.
    if (!d) return;
    // One missing joint is enough to look all of them up again. Once the three are set, later
    // calls go straight to the solver.
    if (!d->pst_Root || !d->pst_Middle || !d->pst_End) MDF_TwoBoneIKLimited_Resolve(o, d);
    MDF_TwoBoneIKLimited_Solve(d);
}

// The first object plays no part: only the bone is moved, and a null bone does nothing.
void AI_EvalFunc_ANIBonePosSet_C(OBJ_tdst_GameObject*, OBJ_tdst_GameObject* bone, const MATH_tdst_Vector* position) {
    if (bone) AI_EvalFunc_OBJPosSet_C(bone, position);
}

void AI_EvalFunc_MDFTwoBoneIKVectorGet_C(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out) {
    // Reads the stored end pose without solving. The object may be null, but out is written in
    // both cases and must be valid.
    const MDF_tdst_TwoBoneIKLimited* d = LimitedChain(o);
    *out = d ? d->st_EndPose.T : MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
}

AI_Node* AI_EvalFunc_ANISkeletonBonesCopy(AI_Node* node) {
    // Taken in a statement of its own because the source lies above the target on the stack, and
    // the evaluation order of two call arguments is not fixed.
    OBJ_tdst_GameObject* source = aiargs::TakeObject();
    ANI_CopySkeletonBones(aiargs::TakeTarget(), source);
    return node + 1;
}

AI_Node* AI_EvalFunc_ANIBoneGroupCopy(AI_Node* node) {
    OBJ_tdst_GameObject* source = aiargs::TakeObject();
    ANI_CopyBoneGroup(aiargs::TakeTarget(), source);
    return node + 1;
}

AI_Node* AI_EvalFunc_MDFTwoBoneIKPosSet(AI_Node* node) {
    const MATH_tdst_Vector p = aiargs::TakeVector();
    AI_EvalFunc_MDFTwoBoneIKPosSet_C(aiargs::TakeTarget(), &p);
    return node + 1;
}

AI_Node* AI_EvalFunc_ANIBonePosSet(AI_Node* node) {
    const MATH_tdst_Vector p = aiargs::TakeVector();
    OBJ_tdst_GameObject* bone = aiargs::TakeObject();
    AI_EvalFunc_ANIBonePosSet_C(aiargs::TakeTarget(), bone, &p);
    return node + 1;
}

AI_Node* AI_EvalFunc_MDFTwoBoneIKVectorGet(AI_Node* node) {
    MATH_tdst_Vector v;
    AI_EvalFunc_MDFTwoBoneIKVectorGet_C(aiargs::TakeTarget(), &v);
    aiargs::PushVector(v);
    return node + 1;
}
