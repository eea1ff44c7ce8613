#pragma once
// The DrellBird: the large flying creature that perches, patrols a waypoint
// network, approaches the hero, hovers, charges, strikes and dives, and dies
// by a fall, a slow descent or by leaving remains (model 0x33000908,
// key-table entries 531-563).
//
// Procedures take the bird first and run with its context; every one of them
// does nothing to an object whose variable block is not a bird's. Tracks run
// on the bird's instance (most on track 2). Main thread only.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;
struct AI_Message;

// ------------------------------------------------------------------ weapon, hurt, descent
// The hits of the current attack (zone 3); *out the count of objects hit.
void DrellBird_fn_CheckForWeaponCollision(OBJ_tdst_GameObject* bird, int32_t* out);
// Forgets the objects the current attack hit (every attack starts with it).
void DrellBird_fn_ResetWeaponHits(OBJ_tdst_GameObject* bird);
// A hurt message (type 1); *out 1 when it is handled.
void DrellBird_fn_ProcessHurtMessage(OBJ_tdst_GameObject* bird, int32_t* out, const AI_Message* message);
// The bird leaves by descending in slow motion (only with mb_DescentOnDeath);
// `raise_lock` raises the rewind lock for 2 s first.
void DrellBird_fn_StartDescent(OBJ_tdst_GameObject* bird, int32_t raise_lock);
// The spawner and the attack anchor forget the actor when they hold it.
void DrellBird_fn_ForgetActor(OBJ_tdst_GameObject* bird, OBJ_tdst_GameObject* actor);
// The bird's spawner (its zone) forgets its own spawner (its +128).
void DrellBird_fn_ReleaseSpawner(OBJ_tdst_GameObject* bird);
inline void DrellBird_fn_ReleaseZoneSpawner(OBJ_tdst_GameObject* bird) { DrellBird_fn_ReleaseSpawner(bird); }
// *out 1 while the zone the bird attacks for sees the hero inside.
void DrellBird_fn_bWantsCombatMusic(OBJ_tdst_GameObject* bird, int32_t* out);
// A type-2 message (perch, attack, hold back, removal); *out is always 0.
void DrellBird_fn_ProcessSpawnMessage(OBJ_tdst_GameObject* bird, int32_t* out, const AI_Message* message);
// Wound marks on the pelvis: lights a slot for the hit side, runs the slots'
// phases every frame, sets the effects up; three hit effects for a side.
void DrellBird_fn_MarkWound(OBJ_tdst_GameObject* bird, int32_t side);
void DrellBird_fn_UpdateWoundEffects(OBJ_tdst_GameObject* bird);
void DrellBird_fn_SetupPelvisEffects(OBJ_tdst_GameObject* bird);
void DrellBird_fn_SpawnHitEffects(OBJ_tdst_GameObject* bird, int32_t side);

// ------------------------------------------------------------------ flight
void DrellBird_fn_Setup(OBJ_tdst_GameObject* bird);
// Patrol from a random waypoint of the network (the take-off).
void DrellBird_fn_StartPatrol(OBJ_tdst_GameObject* bird);
inline void DrellBird_fn_TakeOff(OBJ_tdst_GameObject* bird) { DrellBird_fn_StartPatrol(bird); }
// The approach to the attack point (the return to hovering).
void DrellBird_fn_StartApproach(OBJ_tdst_GameObject* bird);
inline void DrellBird_fn_GoHover(OBJ_tdst_GameObject* bird) { DrellBird_fn_StartApproach(bird); }
void DrellBird_fn_NextPatrolWaypoint(OBJ_tdst_GameObject* bird);
// A perched bird in the actor registry leaves its perch along its network.
void DrellBird_fn_LeavePerchCheck(OBJ_tdst_GameObject* bird);
void DrellBird_fn_StartChase(OBJ_tdst_GameObject* bird);
void DrellBird_fn_StartStrike(OBJ_tdst_GameObject* bird);
// Arrival steering: *out the new velocity toward the point from `velocity`.
void DrellBird_fn_vSteer(OBJ_tdst_GameObject* bird, MATH_tdst_Vector* out, const MATH_tdst_Vector* point,
                         const MATH_tdst_Vector* velocity);
// *out the seek step toward the point.
void DrellBird_fn_vSeek(OBJ_tdst_GameObject* bird, MATH_tdst_Vector* out, const MATH_tdst_Vector* point);
void DrellBird_fn_UpdateFlapAnimation(OBJ_tdst_GameObject* bird);
void DrellBird_fn_fDistanceSquaredXYIfPlayerBusy(OBJ_tdst_GameObject* bird, float* out, const MATH_tdst_Vector* point);
// *out the distance from the bird to the point.
void DrellBird_fn_fTargetDistance(OBJ_tdst_GameObject* bird, float* out, const MATH_tdst_Vector* point);
// *out the point near the hero the bird flies to (its hover point).
void DrellBird_fn_vGetAttackPoint(OBJ_tdst_GameObject* bird, MATH_tdst_Vector* out);
// Velocity, previous velocity, bank and charge speed back to 0.
void DrellBird_fn_ClearSteering(OBJ_tdst_GameObject* bird);

// ------------------------------------------------------------------ reactions and death
void DrellBird_fn_StartLanding(OBJ_tdst_GameObject* bird);
void DrellBird_fn_StartHover(OBJ_tdst_GameObject* bird);
void DrellBird_fn_StartFollowPlayer(OBJ_tdst_GameObject* bird);
// The hero repulses the bird (a counter, a parried strike).
void DrellBird_fn_Repulse(OBJ_tdst_GameObject* bird);
// The object that handed the bird over lets go of it and is forgotten.
void DrellBird_fn_ReleaseHandler(OBJ_tdst_GameObject* bird);
void DrellBird_fn_Die(OBJ_tdst_GameObject* bird);
// An interaction the hero asks of the bird; *out 1 when it is accepted.
void DrellBird_fn_iActionInteraction(OBJ_tdst_GameObject* bird, int32_t* out, int32_t code);

// ------------------------------------------------------------------ tracks
int32_t DrellBird_trk_Init();
int32_t DrellBird_trk_Register();
int32_t DrellBird_trk_Unregister();
int32_t DrellBird_trk_Patrol();
int32_t DrellBird_trk_PerchIdle();
int32_t DrellBird_trk_Frame();
int32_t DrellBird_trk_Fall();
int32_t DrellBird_trk_Dying();
int32_t DrellBird_trk_Messages();
int32_t DrellBird_trk_Chase();
int32_t DrellBird_trk_Charge();
int32_t DrellBird_trk_Approach();
int32_t DrellBird_trk_Destroy();
int32_t DrellBird_trk_PerchWait();
int32_t DrellBird_trk_Nothing();
int32_t DrellBird_trk_Strike();
int32_t DrellBird_trk_FacePlayer();
int32_t DrellBird_trk_HurtEnd();
int32_t DrellBird_trk_Recover();
int32_t DrellBird_trk_Stunned();
int32_t DrellBird_trk_DieAtAnimEnd();
int32_t DrellBird_trk_RecoverAtAnimEnd();
int32_t DrellBird_trk_Repulsed();
int32_t DrellBird_trk_AttackEnd();
int32_t DrellBird_trk_Fading();
int32_t DrellBird_trk_LeaveRemains();
int32_t DrellBird_trk_CloseAttack();
int32_t DrellBird_trk_FollowPlayer();
int32_t DrellBird_trk_PerchLook();
int32_t DrellBird_trk_PerchNudge();
int32_t DrellBird_trk_PerchRepeat();
int32_t DrellBird_trk_PerchTurn();
