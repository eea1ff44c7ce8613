// The object hierarchy and bone functions: fathers, attaching and
// detaching, the two-bone solve, the look-at and dressing bones.

#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/AIinterp/Sources/Functions/AIargs.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/ENGine/Sources/OBJects/OBJidentity.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJskeleton.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

using aiargs::PushObject;
using aiargs::TakeObject;
using aiargs::TakeTarget;
using aiargs::TakeVector;

namespace {

// Links game objects to fathers and poses bones by way of those links. A script handler takes its
// arguments off the stack, last one first, then takes the target and hands over to a direct body
// ending in _C, which checks for null objects. The father sits in a hierarchy record under the
// object's base record, and attaching or detaching also updates the current world's bone-chain
// table. The two-bone solve works on world matrices and turns the results back into local ones for
// attached objects.
OBJ_tdst_GameObject* Father(const OBJ_tdst_GameObject* o) {
    const OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(o);
    return link ? link->pst_Father : nullptr;
}

// A father reached through the base record and its link, whatever the
// identity flags say (the two-bone functions read it so).
OBJ_tdst_GameObject* LinkedFather(const OBJ_tdst_GameObject* o) {
    // Accepts null, so calls can be chained: the father of a missing father is null again.
    if (!o || !o->pst_Base || !o->pst_Base->pst_Hierarchy) return nullptr;
    return o->pst_Base->pst_Hierarchy->pst_Father;
}

// True when `ancestor` is o itself or one of its fathers.
bool IsAmongFathers(OBJ_tdst_GameObject* o, const OBJ_tdst_GameObject* ancestor) {
    // The start counts as depth 0 and is compared too. The depth limit ends the walk even if the
    // links form a loop, and an ancestor beyond the limit counts as not found.
    uint32_t depth = 0;
    for (OBJ_tdst_GameObject* c = o; c && depth <= OBJ_C_MaxHierarchyDepth; c = Father(c), ++depth) {
        if (c == ancestor) return true;
    }
    return false;
}

// Gives null when the current world does not pass WOR_b_IsFull; both users then skip the table
// work.
TAB_tdst_PFTable* BoneChainTable() {
    WOR_tdst_World* w = WOR_gpst_CurrentWorld;
    return WOR_b_IsFull(w) ? &w->ast_FlagTables[WOR_Table_BoneChain] : nullptr;
}

void LeaveBoneChainTable(OBJ_tdst_GameObject* o) {
    if (TAB_tdst_PFTable* t = BoneChainTable()) TAB_PFTableRemove(t, o);
}

// The world matrix of a two-bone member: refreshed from its chain when it is
// attached to a father, else as stored.
MATH_tdst_Matrix SolveMatrix(OBJ_tdst_GameObject* o) {
    MATH_tdst_Matrix m = *OBJ_GetGlobalMatrixRef(o);
    // The chain result goes into the copy, so the solver gets a matrix it may change freely.
    if (Father(o)) OBJ_ComputeGlobalFromChain(o, &m, 1);
    return m;
}

// The modelled length of a bone: its placement's distance from its father.
float ModelledLength(OBJ_tdst_GameObject* o) {
    const MATH_tdst_Matrix* initial = OBJ_GetInitialMatrix(o);
    const MATH_tdst_Matrix* m = initial ? initial : OBJ_GetGlobalMatrixRef(o);
    // The length is the norm of the translation row: a placement of (3, 4, 0) gives 5.
    return MATH_fNormVector(&m->T);
}

// local := m x inverse(base), its rows brought to one length.
void WriteLocal(OBJ_tdst_GameObject* o, const MATH_tdst_Matrix* m, const MATH_tdst_Matrix* base) {
    MATH_tdst_Matrix inv;
    // A world matrix is local x base, so multiplying by the inverse of the base on the right
    // leaves the local part. The base must therefore be invertible.
    MATH_InvertMatrix(&inv, base);
    MATH_tdst_Matrix* local = OBJ_GetLocalMatrix(o);
    MATH_MulMatrixMatrix(local, m, &inv);
    MATH_NormalizeEqualVector(local);
}

}  // namespace

void aiobj::RuntimeDetach(OBJ_tdst_GameObject* o) {
    OBJ_tdst_HierarchyLink* link = o && o->pst_Base ? o->pst_Base->pst_Hierarchy : nullptr;
    // A link with an initial father came from the object's file and is kept.
    if (!link || link->pst_FatherInit) return;
    // Both updates need the father, so they come before the flag is cleared and the link freed.
    // Done later, the object would lose the placement it had under its father.
    if (Father(o)) OBJ_ComputeGlobalWithLocal(o);
    if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtraMatrix) ANI_UpdateFromFather(o);
    o->ul_IdentityFlags &= ~OBJ_C_IdentityFlag_Hierarchy;
    OBJ_Free(link);
    // LinkedFather follows this pointer without looking at the flags, so it must not keep pointing
    // at the freed record.
    o->pst_Base->pst_Hierarchy = nullptr;
    LeaveBoneChainTable(o);
}

// ================================================================== direct bodies
OBJ_tdst_GameObject* AI_EvalFunc_OBJFatherGetFast_C(OBJ_tdst_GameObject* o) { return o ? Father(o) : nullptr; }

// Returns the previous father, or null when there is no object or no link can be had. A null
// father is accepted: the link record stays, holding no father.
OBJ_tdst_GameObject* AI_EvalFunc_OBJFatherSet_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* father) {
    if (!o) return nullptr;
    // A father cycle would make every later walk up the hierarchy endless.
    if (father && IsAmongFathers(father, o)) return Father(o);
    // The flag is raised before the link is looked up, because the lookup depends on the identity
    // flags.
    OBJ_ChangeIdentityFlags(o, o->ul_IdentityFlags | OBJ_C_IdentityFlag_Hierarchy, o->ul_IdentityFlags);
    OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(o);
    if (!link) return nullptr;
    OBJ_tdst_GameObject* old = link->pst_Father;
    // The animation references keep their world place under the new father.
    if (father != old && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtraMatrix)) ANI_ChangeFather(o, father);
    // Written after ANI_ChangeFather, which still finds the old father in the link, and before the
    // local matrix is computed, which needs the new one.
    link->pst_Father = father;
    if (father) OBJ_ComputeLocalFromGlobal(o);
    // An object that is not a bone but hangs somewhere under one belongs in the bone-chain table.
    // The nearest bone above settles it, so the walk stops there, and the lookup before the push
    // prevents a second entry.
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Bone)) {
        uint32_t depth = 0;
        for (OBJ_tdst_GameObject* a = father; a && depth < OBJ_C_MaxHierarchyDepth; a = Father(a), ++depth) {
            if (!(a->ul_IdentityFlags & OBJ_C_IdentityFlag_Bone)) continue;
            TAB_tdst_PFTable* t = BoneChainTable();
            if (t && !TAB_PFTableFind(t, o)) TAB_PushPair(t, o, o->ul_IdentityFlags);
            break;
        }
    }
    return old;
}

// Unlike RuntimeDetach, this does not spare a link that came from the object's file, and it leaves
// the record to OBJ_ChangeIdentityFlags.
void AI_EvalFunc_OBJFatherDetach_C(OBJ_tdst_GameObject* o) {
    if (!o || !o->pst_Base || !o->pst_Base->pst_Hierarchy) return;
    // Must run while the father can still be reached.
    if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtraMatrix) ANI_UpdateFromFather(o);
    OBJ_ChangeIdentityFlags(o, o->ul_IdentityFlags & ~OBJ_C_IdentityFlag_Hierarchy, o->ul_IdentityFlags);
    LeaveBoneChainTable(o);
}

void AI_EvalFunc_OBJTwoBoneIK_C(OBJ_tdst_GameObject* e, OBJ_tdst_GameObject* m, OBJ_tdst_GameObject* r,
                                float end_length, float middle_length) {
    if (!e || !m || !r) return;
    // All three matrices are read before anything is written, so the solver sees one consistent
    // pose.
    MATH_tdst_Matrix mr = SolveMatrix(r), mm = SolveMatrix(m), me = SolveMatrix(e);
    // A length of 0 asks for the modelled one: root to middle for the middle, middle to end for
    // the end.
    if (middle_length == 0.0f) middle_length = ModelledLength(m);
    if (end_length == 0.0f) end_length = ModelledLength(e);
    ANI_TwoBoneSolve(&mr, &mm, &me, middle_length, end_length);
    // An attached object is posed by its local matrix, relative to its father; a free one takes
    // the solved world matrix directly.
    if (OBJ_tdst_GameObject* f = Father(r)) {
        const MATH_tdst_Matrix base = SolveMatrix(f);
        WriteLocal(r, &mr, &base);
    } else {
        *OBJ_GetGlobalMatrixRef(r) = mr;
    }
    // The middle is taken to hang under the root.
    if (Father(m)) {
        WriteLocal(m, &mm, &mr);
    } else {
        *OBJ_GetGlobalMatrixRef(m) = mm;
    }
    // Comes after the root and middle are written, so the father's matrix is rebuilt from the new
    // pose. An end without a father is not written.
    if (OBJ_tdst_GameObject* f = Father(e)) {
        const MATH_tdst_Matrix base = SolveMatrix(f);
        WriteLocal(e, &me, &base);
    }
}

void AI_EvalFunc_OBJLookAtPoint_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* target, float amount,
                                  uint32_t flags) {
    if (!o) return;
    // The top four bits are separate switches and the low 28 bits a number: 0x80000005 passes 5,
    // with the first switch on and the other three off.
    ANI_LookAtTarget(o, target, amount, static_cast<int>(flags & 0x0FFFFFFFu), (flags & 0x80000000u) != 0,
                     (flags & 0x40000000u) != 0, (flags & 0x20000000u) != 0, (flags & 0x10000000u) != 0);
}

void AI_EvalFunc_OBJBoneObjectSet_C(OBJ_tdst_GameObject* o, int32_t bone, OBJ_tdst_GameObject* model) {
    if (!o || !OBJ_pst_GetAnimData(o)) return;
    // The low byte alone selects the bone, so 0x102 means bone 2 and -1 means bone 255.
    const int32_t n = bone & 0xFF;
    OBJ_tdst_GameObject* b = ANI_GetBoneObject(o, static_cast<uint32_t>(n));
    if (!b) return;
    if (model && (model->ul_IdentityFlags & OBJ_C_IdentityFlag_Group) && model->pst_Extended) {
        GRP_SetObjectGroup(b, model->pst_Extended->pst_Group);
        ANI_SetBoneGeometry(o, static_cast<uint32_t>(n), 0, 1);
    } else {
        // Reached for a null model as well as for one without a group: the bone is stripped of its
        // group and its visual.
        GRP_ObjDetachGroup(b, 0);
        if (OBJ_tdst_Visual* v = OBJ_pst_GetVisual(b)) {
            // The references are given back before the pointers are cleared, so the visual keeps
            // no pointer to something it no longer holds.
            if (v->pst_GO) GOBJ_CallRelease(v->pst_GO);
            if (v->pst_Material) GOBJ_CallRelease(v->pst_Material);
            v->pst_GO = nullptr;
            v->pst_Material = nullptr;
            OBJ_Free(v->pul_Words);
            v->pul_Words = nullptr;
        }
        // A default geometry of -1 means the bone has nothing of its own to show, so it stops
        // being a visual object.
        if (ANI_GetBoneDefaultGeometry(o, n) == -1) b->ul_IdentityFlags &= ~OBJ_C_IdentityFlag_Visual;
    }
    ANI_ResetSkeletonBones(o);
}

// ================================================================== table handlers
AI_Node* AI_EvalFunc_OBJFatherGetFast(AI_Node* node) {
    PushObject(AI_EvalFunc_OBJFatherGetFast_C(TakeTarget()));
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJFatherSet(AI_Node* node) {
    OBJ_tdst_GameObject* father = TakeObject();
    PushObject(AI_EvalFunc_OBJFatherSet_C(TakeTarget(), father));
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJFatherDetach(AI_Node* node) {
    AI_EvalFunc_OBJFatherDetach_C(TakeTarget());
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJTwoBoneIKFathers(AI_Node* node) {
    OBJ_tdst_GameObject* e = TakeTarget();
    // The middle and root are the target's father and grandfather. If either is missing nothing
    // moves; the zero lengths make the body measure the bones.
    OBJ_tdst_GameObject* m = LinkedFather(e);
    OBJ_tdst_GameObject* r = LinkedFather(m);
    if (m && r) AI_EvalFunc_OBJTwoBoneIK_C(e, m, r, 0.0f, 0.0f);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJTwoBoneIK(AI_Node* node) {
    // The script pushes middle, root, end length and middle length, so they come off in the
    // reverse order.
    const float middle_length = AI_TakeFloat();
    const float end_length = AI_TakeFloat();
    OBJ_tdst_GameObject* root = TakeObject();
    OBJ_tdst_GameObject* middle = TakeObject();
    AI_EvalFunc_OBJTwoBoneIK_C(TakeTarget(), middle, root, end_length, middle_length);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJLookAtPoint(AI_Node* node) {
    const uint32_t flags = static_cast<uint32_t>(AI_TakeInt());
    const float amount = AI_TakeFloat();
    const MATH_tdst_Vector target = TakeVector();
    AI_EvalFunc_OBJLookAtPoint_C(TakeTarget(), &target, amount, flags);
    return node + 1;
}

AI_Node* AI_EvalFunc_OBJBoneObjectSet(AI_Node* node) {
    OBJ_tdst_GameObject* model = TakeObject();
    const int32_t bone = AI_TakeInt();
    AI_EvalFunc_OBJBoneObjectSet_C(TakeTarget(), bone, model);
    return node + 1;
}
