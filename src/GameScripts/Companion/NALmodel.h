#pragma once
// The companion's start-up, registration, reset, parking and the procedures
// other models call on her: orders, small getters and setters. Each
// procedure takes her object first and runs on it (its results through
// out-arguments); the tracks run on her. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

int32_t Nalith_trk_Init();
int32_t Nalith_trk_Register();

void Nalith_fn_ResetState(OBJ_tdst_GameObject* companion);
void Nalith_fn_Park(OBJ_tdst_GameObject* companion);
void Nalith_fn_Unregister(OBJ_tdst_GameObject* companion);
void Nalith_fn_RestoreDefaultOrders(OBJ_tdst_GameObject* companion);

// ------------------------------------------------------------------ orders
void Nalith_fn_GoToObject(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* target);
void Nalith_fn_FollowTarvo(OBJ_tdst_GameObject* companion);
void Nalith_fn_GoToInteraction(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* target);
void Nalith_fn_GoToObjectAndFace(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* target);
void Nalith_fn_ClearOrders(OBJ_tdst_GameObject* companion, int32_t ignored);
// Runs on her (inside a procedure): action 1 with its transition, then her
// place and facing are the object's (none: only the action).
void Nalith_PutOnObject(OBJ_tdst_GameObject* target);

// ------------------------------------------------------------------ getters and setters
void Nalith_fn_SetCombatAllowed(OBJ_tdst_GameObject* companion, int32_t value);
void Nalith_fn_SetActionReactionsEnabled(OBJ_tdst_GameObject* companion, int32_t value);
// Clears her combat target when it is the actor (references 1 and 2
// resolved on both sides).
void Nalith_fn_ForgetActor(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* actor);
void Nalith_fn_ForgetOrderTarget(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* o);
void Nalith_fn_ForgetActorAll(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* o);
// Status 0 stops the life drain; another starts it unless it runs. *out = status.
void Nalith_fn_SetStatusTimer(OBJ_tdst_GameObject* companion, int32_t* out, int32_t status);
void Nalith_fn_iGetMode(OBJ_tdst_GameObject* companion, int32_t* out);
void Nalith_fn_bIsBusy(OBJ_tdst_GameObject* companion, int32_t* out);
void Nalith_fn_SetHandObjectHidden(OBJ_tdst_GameObject* companion, int32_t hidden);
void Nalith_fn_SetFlags7_2_9(OBJ_tdst_GameObject* companion, int32_t hidden);
void Nalith_fn_SetVoiceBank(OBJ_tdst_GameObject* companion, int32_t bank);
void Nalith_fn_SetDialogueValue(OBJ_tdst_GameObject* companion, int32_t value);
void Nalith_fn_SetFaceObject(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* o);
void Nalith_fn_GetFaceObjectPosition(OBJ_tdst_GameObject* companion, MATH_tdst_Vector* out);
void Nalith_fn_oGetHeadObject(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject** out);
void Nalith_fn_bIsOutOfPlay(OBJ_tdst_GameObject* companion, int32_t* out);
void Nalith_fn_bIsDodgeAction(OBJ_tdst_GameObject* companion, int32_t* out);
void Nalith_fn_iGetAttackValue(OBJ_tdst_GameObject* companion, int32_t* out);
void Nalith_fn_iSetBit(OBJ_tdst_GameObject* companion, int32_t* out, int32_t value, int32_t bit, int32_t set);
void Nalith_fn_iTestBit(OBJ_tdst_GameObject* companion, int32_t* out, int32_t value, int32_t bit);
// Other models set her active flag (0 or 1).
void Nalith_fn_SetFreeToAct(OBJ_tdst_GameObject* companion, int32_t value);
// The position of her combat target; (0, 0, 0) without one.
void Nalith_fn_vGetAimPosition(OBJ_tdst_GameObject* companion, MATH_tdst_Vector* out);
