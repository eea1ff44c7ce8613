#pragma once
// The hero's locomotion procedures: letting go of a column, a hang or a held
// object, being knocked off a hang, finding the top of a wall, starting a
// wall run, stepping onto a beam and telling how beam segments join, being
// pushed off objects, and the room behind a point. Procedures of the Tarvo
// model: each runs on the hero object it is given (never the codes 1 or 2),
// results through the pointer that follows it. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

// Lets go of a column or rope; -2 chooses the action from the move id
// (1091 a column, 1093 a pipe), any other action is played as given.
void Tarvo_fn_ReleaseFromColumn(OBJ_tdst_GameObject* hero, int32_t action);
// Lets go of a ledge, bar or pole and falls with the action (-2: chosen by
// the hang and what lies below).
void Tarvo_fn_DropFromHang(OBJ_tdst_GameObject* hero, int32_t action);
// Hit while hanging: the damage is taken, and the hero falls, or dies when
// no life is left.
void Tarvo_fn_DropOnHit(OBJ_tdst_GameObject* hero, float damage);
// The top edge of a wall ahead of p along d within the reach; the far point
// (100000, 100000, 100000) when none.
void Tarvo_fn_vFindLedgeTop(OBJ_tdst_GameObject* hero, MATH_tdst_Vector* result, const MATH_tdst_Vector* p,
                            const MATH_tdst_Vector* d, float reach);
// Starts a wall run when the wall ahead allows one; *started 1 then.
void Tarvo_fn_GotoWallingEntry(OBJ_tdst_GameObject* hero, int32_t* started);
// Steps onto a beam under the hero; *landed 1 then.
void Tarvo_fn_bLandOnBeam(OBJ_tdst_GameObject* hero, int32_t* landed);
// How hit j of the query joins hit i: 0 none (j = -1, or a vertical j),
// 1 sharp (j rises steeply, or turns beyond 90.57 degrees), 2 from 45
// degrees, 3 below.
void Tarvo_fn_iClassifyLedgeJoint(OBJ_tdst_GameObject* hero, int32_t* type, int32_t query, int32_t i, int32_t j);
// Pushes the hero off the first touched object (of the report mask) of the
// two special models; *pushed 1 then.
void Tarvo_fn_bTouchSpecialObject(OBJ_tdst_GameObject* hero, int32_t* pushed, int32_t mask);
// 1 when the hero's father exists and moves (extended flag 1).
void Tarvo_fn_bSupportIsMovable(OBJ_tdst_GameObject* hero, int32_t* movable);
// 1 when the hero has room behind p, facing along d.
void Tarvo_fn_bHasRoomBehind(OBJ_tdst_GameObject* hero, int32_t* room, const MATH_tdst_Vector* p,
                             const MATH_tdst_Vector* d);
// Grabs the registered object touching him (a push-pull object or a
// rotating lever); *used 1 when he took hold.
void Tarvo_fn_bUseObjectUnderfoot(OBJ_tdst_GameObject* hero, int32_t* used);
// Walks to the active registered object ahead and uses it; *used 1 then.
void Tarvo_fn_bUseSpecialObject(OBJ_tdst_GameObject* hero, int32_t* used);
// Lets go of the rotating lever he holds, back to movement.
void Tarvo_fn_ReleaseRotatingLever(OBJ_tdst_GameObject* hero);
// Lets go of the object he holds, back to movement.
void Tarvo_fn_ReleaseHeldObject(OBJ_tdst_GameObject* hero);

// Other names of the same procedures.
inline void Tarvo_fn_LeaveHang(OBJ_tdst_GameObject* hero, int32_t action) { Tarvo_fn_DropFromHang(hero, action); }
inline void Tarvo_fn_KnockOffHang(OBJ_tdst_GameObject* hero, float damage) { Tarvo_fn_DropOnHit(hero, damage); }
inline void Tarvo_fn_iClassifyBeamJoin(OBJ_tdst_GameObject* hero, int32_t* type, int32_t query, int32_t i,
                                       int32_t j) {
    Tarvo_fn_iClassifyLedgeJoint(hero, type, query, i, j);
}
inline void Tarvo_fn_bPushOffObject(OBJ_tdst_GameObject* hero, int32_t* pushed, int32_t mask) {
    Tarvo_fn_bTouchSpecialObject(hero, pushed, mask);
}
inline void Tarvo_fn_bIsFatherMoving(OBJ_tdst_GameObject* hero, int32_t* movable) {
    Tarvo_fn_bSupportIsMovable(hero, movable);
}
inline void Tarvo_fn_DropHeldObject(OBJ_tdst_GameObject* hero) { Tarvo_fn_ReleaseHeldObject(hero); }
inline void Tarvo_fn_bStartPushPull(OBJ_tdst_GameObject* hero, int32_t* used) { Tarvo_fn_bUseObjectUnderfoot(hero, used); }
inline void Tarvo_fn_bUseActiveObject(OBJ_tdst_GameObject* hero, int32_t* used) { Tarvo_fn_bUseSpecialObject(hero, used); }
