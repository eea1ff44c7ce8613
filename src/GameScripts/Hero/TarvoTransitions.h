#pragma once
// The hero's behaviour transitions: back to ground movement, into the air,
// into the fight, into a scripted sequence, or on to any track with an
// action and a state; the clearing of his movement bookkeeping, the
// realignment off a ledge, the hang and climb action sets, and a few small
// helpers of the same family (secondary actions, the companion notice, the
// support he stands on, a random push, the lean of a climb drop).
// Procedures of the Tarvo model: each runs on the hero object it is given
// (never the codes 1 or 2), with that object's variables, and restores the
// script context on its way out. Main thread only.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIstruct.h"

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

// Back to ground movement. cls: movement class 0..2, -1 from the stick (a
// class above 2 is run as 2); transition: action played first (-2 none),
// with its flags and blend.
void Tarvo_fn_TransitionToMovement(OBJ_tdst_GameObject* hero, int32_t cls, int32_t transition, int32_t flags,
                                   int32_t blend);

// Into the air: jump set: the take-off track, else the airborne track.
// action (-2 none) is started unless action 42 runs; options bit 0 keeps the
// take-off position, bit 1 seeds the apex flag.
void Tarvo_fn_TransitionToAir(OBJ_tdst_GameObject* hero, int32_t action, int32_t jump, int32_t parameter,
                              int32_t transition, int32_t flags, int32_t blend, int32_t options);
inline void Tarvo_fn_TransitionToJump(OBJ_tdst_GameObject* hero, int32_t action, int32_t jump, int32_t parameter,
                                      int32_t transition, int32_t flags, int32_t blend, int32_t options) {
    Tarvo_fn_TransitionToAir(hero, action, jump, parameter, transition, flags, blend, options);
}

// Into the fighting behaviour with an entry action (450, 451, 523, 524,
// 593, 594, 598...).
void Tarvo_fn_EnterFight(OBJ_tdst_GameObject* hero, int32_t action);

// Sets the action, the behaviour state and the move id, then gives the
// calling track the function.
void Tarvo_fn_SetActionAndTrack(OBJ_tdst_GameObject* hero, AI_Function* track, int32_t action, int32_t state,
                                int32_t move_id);
inline void Tarvo_fn_GoToMove(OBJ_tdst_GameObject* hero, AI_Function* track, int32_t action, int32_t state,
                              int32_t move_id) {
    Tarvo_fn_SetActionAndTrack(hero, track, action, state, move_id);
}

// Pad input off, state 24, move 2401, track 2 the scripted-sequence track.
void Tarvo_fn_EnterScriptedState(OBJ_tdst_GameObject* hero);

// Clears the stick and gesture bookkeeping of movement.
void Tarvo_fn_ResetMovementState(OBJ_tdst_GameObject* hero);

// Realigns the hero along a frame direction (flattened) and, in state 3,
// restarts the idle stance: *restarted 1 then, else 0.
void Tarvo_fn_LeaveLedgeState(OBJ_tdst_GameObject* hero, const MATH_tdst_Vector* direction, int32_t* restarted);

// Hang kit by hang type (1, 4, 32 low; 2, 8, 16 high) and climb kit by
// climb subtype (32, 64). The type is stored in every case; a type of
// neither group changes no action.
void Tarvo_fn_SetHangType(OBJ_tdst_GameObject* hero, int32_t type);
inline void Tarvo_fn_SetHangKind(OBJ_tdst_GameObject* hero, int32_t type) { Tarvo_fn_SetHangType(hero, type); }
void Tarvo_fn_SetClimbSubtype(OBJ_tdst_GameObject* hero, int32_t subtype);

// With the sword drawn: the action as secondary action, and the sword
// counts as put away.
void Tarvo_fn_StartSecondaryIfSword(OBJ_tdst_GameObject* hero, int32_t action);
inline void Tarvo_fn_PutAwayWeapon(OBJ_tdst_GameObject* hero, int32_t action) {
    Tarvo_fn_StartSecondaryIfSword(hero, action);
}
// Ends the secondary action when it is 222.
void Tarvo_fn_EndSecondary222(OBJ_tdst_GameObject* hero);
inline void Tarvo_fn_StopSecondaryAction222(OBJ_tdst_GameObject* hero) { Tarvo_fn_EndSecondary222(hero); }

// A type-2 message with the id and the object to the companion, when there
// is one.
void Tarvo_fn_NotifyCompanion(OBJ_tdst_GameObject* hero, int32_t id, OBJ_tdst_GameObject* object);
inline void Tarvo_fn_SendMessageToCompanion(OBJ_tdst_GameObject* hero, int32_t id, OBJ_tdst_GameObject* object) {
    Tarvo_fn_NotifyCompanion(hero, id, object);
}

// A movable support (extended flag 1 without 16) becomes the hero's father;
// anything else detaches him.
void Tarvo_fn_AttachToSupport(OBJ_tdst_GameObject* hero, OBJ_tdst_GameObject* object);
inline void Tarvo_fn_FollowGroundObject(OBJ_tdst_GameObject* hero, OBJ_tdst_GameObject* object) {
    Tarvo_fn_AttachToSupport(hero, object);
}

// Rounds the hero's height in the frame of the held object to 0.5.
void Tarvo_fn_SnapHeightOnSupport(OBJ_tdst_GameObject* hero);

// Speed: the horizontal speed in a random direction, with the vertical one.
void Tarvo_fn_PushRandomly(OBJ_tdst_GameObject* hero, float vertical, float horizontal);

// 363 or 364 when the body leans more than 30 degrees forward or back
// about the hero's X axis, else 362.
void Tarvo_fn_iGetLeanAction(OBJ_tdst_GameObject* hero, int32_t* action);
inline void Tarvo_fn_iGetClimbDropAction(OBJ_tdst_GameObject* hero, int32_t* action) {
    Tarvo_fn_iGetLeanAction(hero, action);
}
