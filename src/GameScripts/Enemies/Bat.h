#pragma once
// The bat: a small flying creature of a flock. It flies with the flock
// along a waypoint network behind the flock's leader, or swarms around the
// player; it flies to a hover point near the player, hovers, swoops at him
// and strikes, and finally leaves, falls or vanishes. The flock commands it
// with message 2/550 (parameter 3 fly, 4 wait on the network, 5 disperse).
// Procedures take the bat's object first; main thread only.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;
struct AI_Message;

// The bat object the flock copies.
constexpr uint32_t Bat_C_TemplateKey = 0x3200181Fu;
// The flock's command to its bats and the bat's notice when it vanishes.
constexpr int32_t Bat_C_MsgFlock = 550;
constexpr int32_t Bat_C_MsgOwner = 551;
constexpr int32_t Bat_C_MsgVanished = 525;
constexpr int32_t Bat_C_FlockFly = 3;
constexpr int32_t Bat_C_FlockWait = 4;
constexpr int32_t Bat_C_FlockDisperse = 5;
// Its strike's hit message id.
constexpr int32_t Bat_C_MsgStrike = 16404;

// Function keys of its tracks.
constexpr uint32_t Bat_C_Key_trk_Swoop = 0x6C000098u;            // entry 517
constexpr uint32_t Bat_C_Key_trk_Frame = 0x6C000099u;            // entry 518
constexpr uint32_t Bat_C_Key_trk_Approach = 0x6C00009Bu;         // entry 519
constexpr uint32_t Bat_C_Key_trk_VanishAtAnimEnd = 0x6C00009Cu;  // entry 520
constexpr uint32_t Bat_C_Key_trk_Fall = 0x6C00009Du;             // entry 521
constexpr uint32_t Bat_C_Key_trk_FlockWander = 0x6C00009Eu;      // entry 522
constexpr uint32_t Bat_C_Key_trk_Hover = 0x6C00009Fu;            // entry 523
constexpr uint32_t Bat_C_Key_trk_FlockFlight = 0x6C0000A0u;      // entry 524
constexpr uint32_t Bat_C_Key_trk_Swarm = 0x6C0000A1u;            // entry 525
constexpr uint32_t Bat_C_Key_trk_Start = 0x6C0000A2u;            // entry 526
constexpr uint32_t Bat_C_Key_trk_Destroy = 0x6C0000A3u;          // entry 527
constexpr uint32_t Bat_C_Key_trk_Register = 0x6C0000A5u;         // entry 528
constexpr uint32_t Bat_C_Key_trk_Activate = 0x6C0000A6u;         // entry 529
constexpr uint32_t Bat_C_Key_trk_Messages = 0x6C0000A7u;         // entry 530

int32_t Bat_trk_Swoop();  // the charge at the player and the strike
int32_t Bat_trk_Frame();
int32_t Bat_trk_Approach();
int32_t Bat_trk_VanishAtAnimEnd();
int32_t Bat_trk_Fall();
int32_t Bat_trk_FlockWander();
int32_t Bat_trk_Hover();
int32_t Bat_trk_FlockFlight();  // along its own path of waypoints
int32_t Bat_trk_Swarm();
int32_t Bat_trk_Start();
int32_t Bat_trk_Destroy();
int32_t Bat_trk_Register();
int32_t Bat_trk_Activate();
int32_t Bat_trk_Messages();

// Arrival steering: adds the clipped pull toward the target to *velocity,
// then sets its length (capped cruise speed, braking near the target, the
// floor speed); *out the velocity. A target closer than 0.0001 gives the
// null vector and leaves the velocity alone.
void Bat_fn_vArrive(OBJ_tdst_GameObject* bat, MATH_tdst_Vector* out, const MATH_tdst_Vector* target,
                    MATH_tdst_Vector* velocity);
// (target - position) clipped to 0.25, times 60 times the frame time.
void Bat_fn_vSeek(OBJ_tdst_GameObject* bat, MATH_tdst_Vector* out, const MATH_tdst_Vector* target);
// Flight action by the vertical speed, and the wing-beat frequency.
void Bat_fn_UpdateWings(OBJ_tdst_GameObject* bat);
// The point near the player the bat hovers at.
void Bat_fn_vGetHoverPoint(OBJ_tdst_GameObject* bat, MATH_tdst_Vector* out);
// Tells its owner, hides, goes quiet and waits to be destroyed.
void Bat_fn_Vanish(OBJ_tdst_GameObject* bat);
// Shows it; a new bat (state 0) is set up once.
void Bat_fn_Activate(OBJ_tdst_GameObject* bat);
inline void Bat_fn_Wake(OBJ_tdst_GameObject* bat) { Bat_fn_Activate(bat); }
// Clears the objects its strike hit.
void Bat_fn_ClearHits(OBJ_tdst_GameObject* bat);
inline void Bat_fn_ResetAttack(OBJ_tdst_GameObject* bat) { Bat_fn_ClearHits(bat); }
// Hits up to three objects touching its weapon zone once each per strike;
// *out the number hit.
void Bat_fn_CheckForWeaponCollision(OBJ_tdst_GameObject* bat, int32_t* out);

// Message handlers of its message track; *out 1 when the message is done with.
void Bat_fn_OnFlockMessage(OBJ_tdst_GameObject* bat, int32_t* out, const AI_Message* message);
void Bat_fn_bOnFreezeMessage(OBJ_tdst_GameObject* bat, int32_t* out, const AI_Message* message);
void Bat_fn_bOnHurtMessage(OBJ_tdst_GameObject* bat, int32_t* out, const AI_Message* message);
