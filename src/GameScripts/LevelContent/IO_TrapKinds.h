#pragma once
// What each trap kind adds to the trap cycle (IO_Traps): its set-up
// (weapons on bones 10 and 20, props, collision), the hurt subtype, damage,
// reach and the position and direction its hurt messages carry, its arming
// effect, strike set-up, end of strike, reset and stop steps, the slide of
// kinds 5, 8 and 9 along the trap's local -Y, the particle bursts of message
// 753, and the BladeWall's (kind 6) choice of the side to strike.
//
// These steps run inside the trap's own track or procedure: `me` is the
// running object and its instance holds the trap's variables. Main thread
// only.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct AI_Message;

// Kind 12 is set up as kind 6 and becomes it.
constexpr int32_t IO_Traps_C_Kind_BladeWall = 6;

float IO_TrapKinds_fDamage(int32_t kind);
// The squared horizontal reach within which the player must stand for the
// trap to look for hits.
float IO_TrapKinds_fReach2(int32_t kind);
// Fills the kind's vectors (and side code, parameter) of a hurt message
// whose hitting object is `hitter` (the trap or one of its weapons).
void IO_TrapKinds_HurtVectors(OBJ_tdst_GameObject* me, OBJ_tdst_GameObject* hitter, AI_Message* m);

// Kind 1's proximity test (it also raises the Global's per-frame flag when
// its zone meets a character's).
bool IO_TrapKinds_bProximity(OBJ_tdst_GameObject* me);
void IO_TrapKinds_ArmingEffect(OBJ_tdst_GameObject* me);
void IO_TrapKinds_StartStep(OBJ_tdst_GameObject* me);
void IO_TrapKinds_StrikeSetup(OBJ_tdst_GameObject* me);
bool IO_TrapKinds_bStrikeOver(OBJ_tdst_GameObject* me);
void IO_TrapKinds_ResetStep(OBJ_tdst_GameObject* me);
void IO_TrapKinds_StopStep(OBJ_tdst_GameObject* me);
void IO_TrapKinds_Burst(OBJ_tdst_GameObject* me, int32_t parameter);
// The BladeWall's side test from the activator's position.
void IO_TrapKinds_SideTest(OBJ_tdst_GameObject* me);
// Sound-event modifiers of the trap off (silenced) or on.
void IO_TrapKinds_Silence(OBJ_tdst_GameObject* me, int32_t silenced);

// Kind set-up track (key 0x320029C5).
int32_t IO_Traps_trk_KindSetup();
