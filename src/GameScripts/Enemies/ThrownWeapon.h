#pragma once
// The thrown weapon: an object a thrower launches at a point (a spear, a
// blade, a rock, a missile). Messages configure and start it; it then flies
// straight with late gravity, jumps ballistically, or follows a quadratic
// curve, hits the first character that enters its zone 3, stops on ground
// or object contact, leaves an impact mark, and is destroyed 15 s later when
// so configured. The level's projectile thrower reuses copies of it through
// the idle test and the stop below. Procedures take the weapon first; main
// thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

// clang-format off
constexpr int32_t ThrownWeapon_mo_AimObject = 0;
constexpr int32_t ThrownWeapon_mf_LaunchTime = 4;
constexpr int32_t ThrownWeapon_mi_ThrowFlags = 8;
constexpr int32_t ThrownWeapon_mv_ControlPoint = 12;
constexpr int32_t ThrownWeapon_mf_FlightDistance = 24;
constexpr int32_t ThrownWeapon_mf_Travelled = 28;
constexpr int32_t ThrownWeapon_mv_StartPosition = 32;
constexpr int32_t ThrownWeapon_mb_DestroyLater = 44;
constexpr int32_t ThrownWeapon_mf_ImpactTime = 48;
constexpr int32_t ThrownWeapon_mv_TargetPoint = 52;
constexpr int32_t ThrownWeapon_mf_FlightSpeed = 64;
constexpr int32_t ThrownWeapon_mv_LocalTarget = 68;
constexpr int32_t ThrownWeapon_mv_LastPosition = 80;
constexpr int32_t ThrownWeapon_mo_Thrower = 92;
constexpr int32_t ThrownWeapon_mo_MarkHolder = 96;
constexpr int32_t ThrownWeapon_mai_ShowBones = 104;      // int[2]: the header word at 100
constexpr int32_t ThrownWeapon_mf_StraightRange = 112;
constexpr int32_t ThrownWeapon_mi_HitTime = 116;
constexpr int32_t ThrownWeapon_mai_VisualBones = 124;    // int[2]: the header word at 120
constexpr int32_t ThrownWeapon_mf_MaxRange = 132;
constexpr int32_t ThrownWeapon_mf_SpreadMin = 136;
constexpr int32_t ThrownWeapon_mf_ArcHeight = 140;
constexpr int32_t ThrownWeapon_mf_SpreadMax = 144;
constexpr int32_t ThrownWeapon_mb_Trail = 148;
constexpr int32_t ThrownWeapon_mi_SoundFamily = 152;
constexpr int32_t ThrownWeapon_mf_Gravity = 156;
constexpr int32_t ThrownWeapon_mv_AimOffset = 160;
constexpr int32_t ThrownWeapon_mk_ImpactSound = 172;
constexpr int32_t ThrownWeapon_mi_FlightMode = 176;
constexpr int32_t ThrownWeapon_mf_ThrowSpeed = 180;
constexpr int32_t ThrownWeapon_mb_ImpactMark = 184;
constexpr int32_t ThrownWeapon_mk_LaunchSound = 188;
constexpr int32_t ThrownWeapon_mb_CameraImpact = 192;
constexpr int32_t ThrownWeapon_mo_VisualHolder = 196;
constexpr int32_t ThrownWeapon_mk_ImpactSound2 = 200;
constexpr uint32_t ThrownWeapon_C_VarBufferSize = 204;
// clang-format on
// The missile's names of the same variables.
constexpr int32_t ThrownWeapon_mk_ImpactVisual = ThrownWeapon_mo_MarkHolder;
constexpr int32_t ThrownWeapon_mi_UseTrail = ThrownWeapon_mb_Trail;
constexpr int32_t ThrownWeapon_mi_ImpactSound2Family = ThrownWeapon_mi_SoundFamily;

// Flight kinds (mi_FlightMode).
constexpr int32_t ThrownWeapon_C_Straight = 0;
constexpr int32_t ThrownWeapon_C_Jump = 1;
constexpr int32_t ThrownWeapon_C_Curve = 2;
// mi_ThrowFlags bits.
constexpr int32_t ThrownWeapon_C_NoSpread = 1;
constexpr int32_t ThrownWeapon_C_StopAtCharacter = 2;
// The id of the hit message a flight sends to the character it meets.
constexpr int32_t ThrownWeapon_C_HitId = 3067924;
// Seconds an impacted weapon lives on when it is to be destroyed.
constexpr float ThrownWeapon_C_LifeAfterImpact = 15.0f;
// The default holder of the impact mark, and the combat camera.
constexpr uint32_t ThrownWeapon_C_Obj_DefaultMark = 0x3300014Fu;
constexpr uint32_t ThrownWeapon_C_Obj_Camera = 0xCC000403u;
// The two sender models whose curved throws are destroyed after impact.
constexpr uint32_t ThrownWeapon_C_Model_EnemyBrain = 0x320007AFu;
constexpr uint32_t ThrownWeapon_C_Model_Companion = 0x3300068Eu;

// Function keys of its tracks.
constexpr uint32_t ThrownWeapon_C_Key_trk_Start = 0x32000F90u;           // entry 617
constexpr uint32_t ThrownWeapon_C_Key_trk_Init = 0x32000F91u;            // entry 618
constexpr uint32_t ThrownWeapon_C_Key_trk_Release = 0x32000F92u;         // entry 619
constexpr uint32_t ThrownWeapon_C_Key_trk_Launch = 0x32000F93u;          // entry 620
constexpr uint32_t ThrownWeapon_C_Key_trk_Messages = 0x32000F94u;        // entry 621
constexpr uint32_t ThrownWeapon_C_Key_trk_Flight = 0x32000F95u;          // entry 622
constexpr uint32_t ThrownWeapon_C_Key_trk_Impact = 0x32000F96u;          // entry 623
constexpr uint32_t ThrownWeapon_C_Key_trk_ImpactMark = 0x32000F97u;      // entry 624
constexpr uint32_t ThrownWeapon_C_Key_trk_Expire = 0x32001FB7u;          // entry 625
constexpr uint32_t ThrownWeapon_C_Key_trk_SyncVisibility = 0x3200347Au;  // entry 626

int32_t ThrownWeapon_trk_Start();
int32_t ThrownWeapon_trk_Init();
int32_t ThrownWeapon_trk_Release();
int32_t ThrownWeapon_trk_Launch();
int32_t ThrownWeapon_trk_Messages();
int32_t ThrownWeapon_trk_Flight();
int32_t ThrownWeapon_trk_Impact();
int32_t ThrownWeapon_trk_ImpactMark();
int32_t ThrownWeapon_trk_Expire();
int32_t ThrownWeapon_trk_SyncVisibility();

// *out := p0 + 2t (p1 - p0) + t^2 (p0 - 2 p1 + p2), the quadratic curve.
void ThrownWeapon_fn_vBezierPoint(OBJ_tdst_GameObject* weapon, MATH_tdst_Vector* out, const MATH_tdst_Vector* p0,
                                  const MATH_tdst_Vector* p1, const MATH_tdst_Vector* p2, float t);
// *out := 1 while the weapon has not struck (its impact time is 0).
void ThrownWeapon_fn_bNotImpacted(OBJ_tdst_GameObject* weapon, int32_t* out);
// *out := who threw it (null for none).
void ThrownWeapon_fn_oGetThrower(OBJ_tdst_GameObject* weapon, OBJ_tdst_GameObject** out);
// Back to its unthrown state: impact time and distance 0, detached, bones
// hidden, trails off, all zones off, track 2 cleared.
void ThrownWeapon_fn_Reset(OBJ_tdst_GameObject* weapon);
// Shows (1) or hides (0) its bone objects (or itself when it names none).
void ThrownWeapon_fn_ShowBones(OBJ_tdst_GameObject* weapon, int32_t show);
// Clears (show 1) or sets (0) visual flag 0x40000 of its visual bones.
void ThrownWeapon_fn_ShowVisuals(OBJ_tdst_GameObject* weapon, int32_t show);
inline void Missile_fn_ShowBodyBones(OBJ_tdst_GameObject* missile, int32_t show) {
    ThrownWeapon_fn_ShowVisuals(missile, show);
}

// What the projectile thrower asks of its copies. *out := 1 when the copy
// has come to rest: it has struck, so its impact time (+0x30) is set; an
// object without the weapon's variables answers 0.
void Projectile_fn_bIsIdle(OBJ_tdst_GameObject* copy, int32_t* out);
// Ends the copy's flight: impact time and distance 0, detached, its trail
// (when it has one) and its zones off, its track 2 cleared.
void Projectile_fn_Stop(OBJ_tdst_GameObject* copy);

// Tests watch the sounds the weapon plays through this hook; null (the
// default) for none, and the game never sets it.
extern void (*ThrownWeapon_gpfn_SoundWatch)(OBJ_tdst_GameObject* o, int32_t family, uint32_t event);

extern const AI_tdst_ModelLayout ThrownWeapon_gst_Layout;
