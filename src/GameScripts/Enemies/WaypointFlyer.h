#pragma once
// The waypoint flyer: an object that stays hidden until a message calls it,
// then flies from waypoint to random waypoint of a network with smooth
// banking and a wing-beat that follows a tunable pace, and vanishes again
// on another message. While slowed it runs in a time of its own. Procedures
// take the flyer first; main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct AI_Message;
struct OBJ_tdst_GameObject;

// clang-format off
constexpr int32_t WaypointFlyer_mv_PrevVelocity = 0;
constexpr int32_t WaypointFlyer_mi_SlowStart = 12;     // a time on the script clock
constexpr int32_t WaypointFlyer_mo_Waypoint = 16;
constexpr int32_t WaypointFlyer_mf_Altitude = 20;
constexpr int32_t WaypointFlyer_mf_Pace = 32;
constexpr int32_t WaypointFlyer_mf_TimeFactor = 36;
constexpr int32_t WaypointFlyer_mv_TargetPoint = 40;
constexpr int32_t WaypointFlyer_mf_Bank = 52;
constexpr int32_t WaypointFlyer_mf_LayerFrequency = 56;
constexpr int32_t WaypointFlyer_mi_Flags = 60;
constexpr int32_t WaypointFlyer_mo_Network = 64;       // a network's engine address
constexpr int32_t WaypointFlyer_mv_FlyerPos = 68;
constexpr int32_t WaypointFlyer_mf_MinSpeed = 80;
constexpr int32_t WaypointFlyer_mf_MaxSpeed = 84;
constexpr int32_t WaypointFlyer_mv_FlyerSight = 88;
// A vector at +24 would run into the pace at +32, which the data tunes: the
// velocity has a place of its own behind the other variables.
constexpr int32_t WaypointFlyer_mv_Velocity = 100;
constexpr uint32_t WaypointFlyer_C_VarBufferSize = 112;
// clang-format on

// mi_Flags bits.
constexpr int32_t WaypointFlyer_C_FlagSlowed = 2;
constexpr int32_t WaypointFlyer_C_FlagEnabled = int32_t(0x80000000u);
// Message ids of type 2 it answers.
constexpr int32_t WaypointFlyer_C_MsgAppear = 550;
constexpr int32_t WaypointFlyer_C_MsgVanish = 527;

// Function keys of its tracks.
constexpr uint32_t WaypointFlyer_C_Key_trk_Main = 0x6C000303u;    // entry 499
constexpr uint32_t WaypointFlyer_C_Key_trk_Enable = 0x6C000305u;  // entry 500
constexpr uint32_t WaypointFlyer_C_Key_trk_Fly = 0x6C000306u;     // entry 501

int32_t WaypointFlyer_trk_Main();
int32_t WaypointFlyer_trk_Enable();
int32_t WaypointFlyer_trk_Fly();

// The appear (550) and vanish (527) messages; *out is always 0.
void WaypointFlyer_fn_iProcessEvent(OBJ_tdst_GameObject* flyer, int32_t* out, const AI_Message* message);
// *out := the pull toward the point: the way there, no longer than 0.25,
// times frame time x 60.
void WaypointFlyer_fn_vSteer(OBJ_tdst_GameObject* flyer, MATH_tdst_Vector* out, const MATH_tdst_Vector* target);
// The flight action at each layer end and the wing-beat of layer 0.
void WaypointFlyer_fn_Animate(OBJ_tdst_GameObject* flyer);

extern const AI_tdst_ModelLayout WaypointFlyer_gst_Layout;
