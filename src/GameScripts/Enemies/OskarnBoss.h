#pragma once
// The boss drone (model Oskarn_Boss): the sword-fighting copies that the
// antagonist summons in the final fight. A fighting drone runs five tracks:
// 0 perception, 1 message intake, 2 the behaviour loop, 3 one action track
// at a time, 4 the set-up. Action tracks report to the loop by messages the
// drone sends to itself (events); the combat manager's messages and the
// posted wait-over order land as orders.
//
// Track functions run with the context AI_RunInstance set; procedures take
// the drone first and save the context. Main thread only.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;
struct AI_Message;

// Behaviour numbers (mi_Behaviour).
enum : int32_t {
    Oskarn_Boss_C_Bhv_Start = 0,
    Oskarn_Boss_C_Bhv_CloseAttack = 1,
    Oskarn_Boss_C_Bhv_DodgeFollow = 3,
    Oskarn_Boss_C_Bhv_Recoil = 4,
    Oskarn_Boss_C_Bhv_Counter = 5,
    Oskarn_Boss_C_Bhv_Parry = 6,
    Oskarn_Boss_C_Bhv_Death = 7,
    Oskarn_Boss_C_Bhv_Dodge = 8,
    Oskarn_Boss_C_Bhv_Hit = 9,
    Oskarn_Boss_C_Bhv_Stagger = 10,
    Oskarn_Boss_C_Bhv_Wait = 11,
    Oskarn_Boss_C_Bhv_Strafe = 12,
    Oskarn_Boss_C_Bhv_Reposition = 13,
    Oskarn_Boss_C_Bhv_NavToTarget = 14,
    Oskarn_Boss_C_Bhv_Sidestep = 16,
    Oskarn_Boss_C_Bhv_Idle = 18,
};

// Self events (type, id) and the wait-over order.
enum : int32_t {
    Oskarn_Boss_C_EvNav = 10001,
    Oskarn_Boss_C_EvAction = 10002,
    Oskarn_Boss_C_EvBlocked = 10004,
    Oskarn_Boss_C_EvHitWhileAttacking = 10005,
    Oskarn_Boss_C_EvGuarded = 10006,
    Oskarn_Boss_C_EvSidestep = 10007,
    Oskarn_Boss_C_IdFar = 100001,
    Oskarn_Boss_C_IdLineLost = 100002,
    Oskarn_Boss_C_IdDone = 100003,
    Oskarn_Boss_C_IdNavigate = 100004,
    Oskarn_Boss_C_IdHit = 100005,
    Oskarn_Boss_C_IdNoPoint = 100006,
    Oskarn_Boss_C_IdTargetMoves = 100007,
    Oskarn_Boss_C_IdClose = 100009,
    Oskarn_Boss_C_WaitOver = 500000,
};

// ------------------------------------------------------------------ behaviour loop
int32_t Oskarn_Boss_trk_Messages();   // track 1
int32_t Oskarn_Boss_trk_Behaviour();  // track 2
// *out 1 when a reaction to the player's attack started and takes over this frame.
void Oskarn_Boss_fn_bReact(OBJ_tdst_GameObject* drone, int32_t* out);
// The next action track starts at its first phase.
void Oskarn_Boss_fn_RestartAction(OBJ_tdst_GameObject* drone);
void Oskarn_Boss_fn_EnableReactions(OBJ_tdst_GameObject* drone);
// Posts the wait-over order while a waiting behaviour's delay has run out.
void Oskarn_Boss_fn_PostWaitOver(OBJ_tdst_GameObject* drone);
// The fight starts: the player is the target, perception and the loop run.
void Oskarn_Boss_fn_StartFight(OBJ_tdst_GameObject* drone);
// The behaviour procedures of the loop.
void Oskarn_Boss_bhv_Close_Attack(OBJ_tdst_GameObject* drone);
void Oskarn_Boss_bhv_Dodge_Follow(OBJ_tdst_GameObject* drone);
void Oskarn_Boss_bhv_Recoil(OBJ_tdst_GameObject* drone);
void Oskarn_Boss_bhv_Counter(OBJ_tdst_GameObject* drone);
void Oskarn_Boss_bhv_Parry(OBJ_tdst_GameObject* drone);
void Oskarn_Boss_bhv_Dodge(OBJ_tdst_GameObject* drone);
void Oskarn_Boss_bhv_Hit(OBJ_tdst_GameObject* drone);
void Oskarn_Boss_bhv_Stagger(OBJ_tdst_GameObject* drone);
void Oskarn_Boss_bhv_Wait(OBJ_tdst_GameObject* drone);
void Oskarn_Boss_bhv_Strafe(OBJ_tdst_GameObject* drone);
void Oskarn_Boss_bhv_Reposition(OBJ_tdst_GameObject* drone);
void Oskarn_Boss_bhv_Nav_To_Attack_Close(OBJ_tdst_GameObject* drone);
void Oskarn_Boss_bhv_Sidestep(OBJ_tdst_GameObject* drone);
void Oskarn_Boss_bhv_Idle(OBJ_tdst_GameObject* drone);

// ------------------------------------------------------------------ perception and geometry
int32_t Oskarn_Boss_trk_Perception();  // track 0
void Oskarn_Boss_fn_UpdatePlayerState(OBJ_tdst_GameObject* drone);
void Oskarn_Boss_fn_ClearHitFlag(OBJ_tdst_GameObject* drone);
void Oskarn_Boss_fn_iGetFreeDirections(OBJ_tdst_GameObject* drone, int32_t* out);
// Mode 1 intercept, 2 side point, 4 ring point; the zero vector for none.
void Oskarn_Boss_fn_vGetCombatPoint(OBJ_tdst_GameObject* drone, MATH_tdst_Vector* out, int32_t mode);
// Turns the sight toward the point by a share of the angle; *out 1 once it faces it.
void Oskarn_Boss_fn_bTurnTo(OBJ_tdst_GameObject* drone, int32_t* out, const MATH_tdst_Vector* point, float factor);
void Oskarn_Boss_fn_bFaceNow(OBJ_tdst_GameObject* drone, int32_t* out, const MATH_tdst_Vector* point);
// The walk blend toward mv_Destination, weighted by the scale.
void Oskarn_Boss_fn_BlendWalk(OBJ_tdst_GameObject* drone, float scale);
void Oskarn_Boss_fn_vGetNavDestination(OBJ_tdst_GameObject* drone, MATH_tdst_Vector* out);

// ------------------------------------------------------------------ grid navigation
int32_t Oskarn_Boss_trk_NavToTarget();  // track 3
// 1 straight line, n waypoints, -1 only the start cell, -100 nothing found.
void Oskarn_Boss_fn_iFindPath(OBJ_tdst_GameObject* drone, int32_t* out, const MATH_tdst_Vector* destination);
void Oskarn_Boss_fn_iSmoothPath(OBJ_tdst_GameObject* drone, int32_t* out, int32_t count, OBJ_tdst_GameObject* ignored);
void Oskarn_Boss_fn_iFurthestVisible(OBJ_tdst_GameObject* drone, int32_t* out, int32_t from, int32_t count,
                                     OBJ_tdst_GameObject* ignored);
void Oskarn_Boss_fn_iSearchVisible(OBJ_tdst_GameObject* drone, int32_t* out, int32_t low, int32_t high,
                                   OBJ_tdst_GameObject* ignored, int32_t best, int32_t from);
void Oskarn_Boss_fn_iStepDirection(OBJ_tdst_GameObject* drone, int32_t* out, int32_t a, int32_t b);
void Oskarn_Boss_fn_bLineClear(OBJ_tdst_GameObject* drone, int32_t* out, const MATH_tdst_Vector* a,
                               const MATH_tdst_Vector* b, OBJ_tdst_GameObject* ignored);
void Oskarn_Boss_fn_ClearPath(OBJ_tdst_GameObject* drone);
void Oskarn_Boss_fn_MarkOwnCell(OBJ_tdst_GameObject* drone);
void Oskarn_Boss_fn_UnmarkOwnCell(OBJ_tdst_GameObject* drone);
void Oskarn_Boss_fn_StartLeg(OBJ_tdst_GameObject* drone);
void Oskarn_Boss_fn_bFollowPath(OBJ_tdst_GameObject* drone, int32_t* out);
void Oskarn_Boss_fn_bApproachTarget(OBJ_tdst_GameObject* drone, int32_t* out, float limit2);
void Oskarn_Boss_fn_CheckPathEnd(OBJ_tdst_GameObject* drone);
void Oskarn_Boss_fn_CheckDirectLine(OBJ_tdst_GameObject* drone);

// ------------------------------------------------------------------ action tracks (track 3)
int32_t Oskarn_Boss_trk_Wait();
int32_t Oskarn_Boss_trk_CloseAttack();
int32_t Oskarn_Boss_trk_ActionChain();
int32_t Oskarn_Boss_trk_Dodge();
int32_t Oskarn_Boss_trk_Death();
int32_t Oskarn_Boss_trk_Counter();
int32_t Oskarn_Boss_trk_Strafe();
int32_t Oskarn_Boss_trk_DodgeFollow();
int32_t Oskarn_Boss_trk_Parry();
int32_t Oskarn_Boss_trk_Stagger();
int32_t Oskarn_Boss_trk_IdleStatus();
int32_t Oskarn_Boss_trk_Sidestep();
int32_t Oskarn_Boss_trk_Guard();
int32_t Oskarn_Boss_trk_HitReaction();
int32_t Oskarn_Boss_trk_Reposition();
int32_t Oskarn_Boss_trk_Recoil();
int32_t Oskarn_Boss_trk_Idle();
// Set-up and removal (track 4) and the initial track.
int32_t Oskarn_Boss_trk_Init();
int32_t Oskarn_Boss_trk_Register();
int32_t Oskarn_Boss_trk_Setup();
int32_t Oskarn_Boss_trk_Remove();
// The blade's hit test while the attack window is open; *out 1 on a hit.
void Oskarn_Boss_fn_bWeaponHit(OBJ_tdst_GameObject* drone, int32_t* out);
void Oskarn_Boss_fn_BuildAttackMessage(OBJ_tdst_GameObject* drone, AI_Message* out);
void Oskarn_Boss_fn_SetupBone3(OBJ_tdst_GameObject* drone);

// ------------------------------------------------------------------ small procedures
void Oskarn_Boss_fn_SetCreator(OBJ_tdst_GameObject* drone, uint32_t creator);
void Oskarn_Boss_fn_SetCreatorParam(OBJ_tdst_GameObject* drone, int32_t value);
void Oskarn_Boss_fn_SetMaster(OBJ_tdst_GameObject* drone, uint32_t master);
void Oskarn_Boss_fn_SetSpawnIndex(OBJ_tdst_GameObject* drone, int32_t index);
void Oskarn_Boss_fn_oGetWeapon2(OBJ_tdst_GameObject* drone, OBJ_tdst_GameObject** out);
void Oskarn_Boss_fn_oGetAttachedObject(OBJ_tdst_GameObject* drone, OBJ_tdst_GameObject** out);
void Oskarn_Boss_fn_bIsPlayerTarget(OBJ_tdst_GameObject* drone, int32_t* out);
void Oskarn_Boss_fn_fDistanceXY(OBJ_tdst_GameObject* o, float* out, const MATH_tdst_Vector* a,
                                const MATH_tdst_Vector* b);
// The first object a ray meets from the origin along the vector (0 none).
void Oskarn_Boss_fn_oRayHit(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject** out, const MATH_tdst_Vector* origin,
                            const MATH_tdst_Vector* vector);
// The same from a to b, both raised by the height.
void Oskarn_Boss_fn_oRayHitBetween(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject** out, const MATH_tdst_Vector* a,
                                   const MATH_tdst_Vector* b, float height);
// The target object's sight becomes a - b on the ground plane, up vertical;
// nothing changes when the two points share their place on that plane.
void Oskarn_Boss_fn_FaceFromTo(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* target, const MATH_tdst_Vector* a,
                               const MATH_tdst_Vector* b);

// ------------------------------------------------------------------ attacks and interactions
// The answer to the player's attack message: 0 ignored, 1 hurt, 2 plain, 4 forced.
void Oskarn_Boss_fn_iReactToAttack(OBJ_tdst_GameObject* drone, int32_t* out, const AI_Message* message);
// The interaction requests other models make of a drone; *out 1 when taken.
void library_External_Call(OBJ_tdst_GameObject* drone, int32_t* out, int32_t code);

// The horizontal squared distance of two points (z is ignored).
void fn_fDistanceSquaredXY(OBJ_tdst_GameObject* o, float* out, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b);
