/*
 * Ties the running object to the companion in two separate ways. The attach and release tracks
 * make it a child of her head and set or clear it as her face object. The join and leave
 * procedures put it on the director's list of order targets and take it off again. Companion and
 * director are looked up on every call, and a missing one just skips its part.
 */
#include "GameScripts/Enemies/CompanionHold.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Companion/NALmodel.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Director/ActorDirectorLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

namespace {

enum : int { kDirector, kCount };
const AI_tdst_KeyRef kRefs[kCount] = {
    {AI_REF_GameObject, ActorDirector_C_ObjectKey},
};
AI_tdst_RefCache<kCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

OBJ_tdst_GameObject* Companion() { return AI_EvalFunc_AIMainActorGet_C(1); }
// The keys are refreshed before each use, so callers need no set-up call of their own.
OBJ_tdst_GameObject* Director() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return AI_pst_LiveObject(g_refs.aul_Values[kDirector]);
}

}  // namespace

void fn_AttachAsCompanionFace(OBJ_tdst_GameObject* o) {
    OBJ_tdst_GameObject* companion = Companion();
    if (!o || !companion) return;
    OBJ_tdst_GameObject* head = nullptr;
    Nalith_fn_oGetHeadObject(companion, &head);
    // The head is needed before anything changes: without it the object keeps its father, its
    // matrix and its role.
    if (!head) return;
    AI_EvalFunc_OBJFatherSet_C(o, head);
    // The setter stores its second axis negated: the rows come out as
    // (0, 0, 1), (0, 1, 0), (1, 0, 0).
    const MATH_tdst_Vector origin{0.0f, 0.0f, 0.0f};
    const MATH_tdst_Vector a{0.0f, 0.0f, 1.0f}, b{0.0f, -1.0f, 0.0f}, c{1.0f, 0.0f, 0.0f};
    AI_EvalFunc_OBJSetMatrix_C(o, &origin, &a, &b, &c);
    Nalith_fn_SetFaceObject(companion, o);
}

void fn_DetachCompanionFace(OBJ_tdst_GameObject* o) {
    if (o) AI_EvalFunc_OBJFatherDetach_C(o);
    // Her face object is cleared whichever object it was, and also when the object passed in is
    // null.
    if (OBJ_tdst_GameObject* companion = Companion()) Nalith_fn_SetFaceObject(companion, nullptr);
}

int32_t CompanionHold_trk_Release() {
    fn_DetachCompanionFace(AI_gpst_CurrentGameObject);
    return AI_C_CodeCompiledEnd;
}

int32_t CompanionHold_trk_Attach() {
    fn_AttachAsCompanionFace(AI_gpst_CurrentGameObject);
    return AI_C_CodeCompiledEnd;
}

int32_t fn_JoinCompanionTargets() {
    if (OBJ_tdst_GameObject* director = Director())
        ActorDirector_fn_AddToList10(director, AI_gpst_CurrentGameObject);
    return AI_C_CodeCompiledEnd;
}

int32_t fn_LeaveCompanionTargets() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (OBJ_tdst_GameObject* director = Director()) ActorDirector_fn_RemoveFromList10(director, me);
    // Leaving the list does not undo an order already given, so the companion is told to forget
    // the object as well, even when there is no director.
    if (OBJ_tdst_GameObject* companion = Companion()) Nalith_fn_ForgetOrderTarget(companion, me);
    return AI_C_CodeCompiledEnd;
}
