/*
 * Gives the byte offsets by which the compiled camera code finds a zone's values in its instance
 * buffer. The prefix shows which accessor fits: mi for Int, mf for Float, mv for Vec and mk for
 * Ref, apart from the switches named below. Since the offsets follow one another without gaps, a
 * variable that is added, removed or resized shifts all those after it and the buffer size.
 */
#pragma once
// Where the CameraZone model's variables lie in its instance's buffer, in
// declaration order, packed: 4-byte scalars and references, 12-byte vectors,
// one dimension word before an array's elements. Three switches of the zone
// data are kept as floats (mi_ZoneSetup, mi_ReapplyOnMove, mi_KeepBearing)
// and read as integers rounded to nearest.

#include <cstdint>

#include "GameScripts/AIlayout.h"

// Model key of the zone's script data (a zone is told from other objects by it).
constexpr uint32_t CameraZone_C_ModelKey = 0xb60024e9u;

// End of the last variable: 504 + 4 = 508.
constexpr uint32_t CameraZone_C_BufferSize = 508;

// Offsets (an array's is that of its dimension word).
constexpr int32_t CameraZone_mv_AimOffset = 0;
constexpr int32_t CameraZone_mi_CombatSettings = 12;
constexpr int32_t CameraZone_mi_LeaveCombatOrbit = 16;
constexpr int32_t CameraZone_mf_Combat_FarHeight = 20;
constexpr int32_t CameraZone_mk_ZoneActor = 24;
constexpr int32_t CameraZone_mi_TagDetectionZone = 28;
// Values 0 to 6 choose the axes taken from the waypoint; others take none.
constexpr int32_t CameraZone_mi_AxisLock = 32;
constexpr int32_t CameraZone_mv_QuickFollow = 36;
constexpr int32_t CameraZone_mf_DefaultOffset = 48;
constexpr int32_t CameraZone_mf_ViewYaw = 52;
constexpr int32_t CameraZone_mf_Combat_NearHeight = 56;
constexpr int32_t CameraZone_mf_FollowScale = 60;
constexpr int32_t CameraZone_mf_LookMinPitch = 64;
// Dimension word at 68, then eight references from 72 up to 104. Element i lies at 68 + 4 + 4 * i,
// so element 2 is at 80.
constexpr int32_t CameraZone_mk_RelatedZones = 68;
// Added to the point the zone camera looks at, after being turned into the followed actor's axes
// if mi_AimOffsetTurns is set.
constexpr int32_t CameraZone_mv_FarOffset = 104;
constexpr int32_t CameraZone_mf_BlendStart = 116;
constexpr int32_t CameraZone_mf_LookMaxPitch = 120;
constexpr int32_t CameraZone_mi_UseAltFov = 124;
constexpr int32_t CameraZone_mi_AutoRegister = 128;
// Share of the remaining angle turned per second when looking at the zone's target point.
constexpr int32_t CameraZone_mf_SightRate = 132;
constexpr int32_t CameraZone_mi_SwitchStep = 136;
constexpr int32_t CameraZone_mv_FollowSpeeds = 140;
constexpr int32_t CameraZone_mi_ZoneUsedAs = 152;
constexpr int32_t CameraZone_mk_AimZone = 156;
constexpr int32_t CameraZone_mv_ClampMargin = 160;
constexpr int32_t CameraZone_mi_DefaultRelation = 172;
// Applies when looking at the actor's focus; scaled by time and by radians per degree into a blend
// share.
constexpr int32_t CameraZone_mf_TurnRate = 176;
constexpr int32_t CameraZone_mi_ZoneSetup = 180;
constexpr int32_t CameraZone_mi_NoCloseView = 184;
constexpr int32_t CameraZone_mv_TargetOffset = 188;
constexpr int32_t CameraZone_mk_TargetObject = 200;
constexpr int32_t CameraZone_mi_AllowOrbit = 204;
constexpr int32_t CameraZone_mv_NearOffset = 208;
constexpr int32_t CameraZone_mi_FollowHeight = 220;
constexpr int32_t CameraZone_mv_Combat_AnchorOffset = 224;
constexpr int32_t CameraZone_mi_Priority = 236;
// Non-zero aims at the actor's focus, 0 at the zone's target point.
constexpr int32_t CameraZone_mi_LookAtFocus = 240;
constexpr int32_t CameraZone_mi_RaiseFocus = 244;
constexpr int32_t CameraZone_mi_ClampToBox = 248;
constexpr int32_t CameraZone_mf_FarHeight = 252;
constexpr int32_t CameraZone_mi_DirectReturn = 256;
constexpr int32_t CameraZone_mf_Combat_ZShiftSoftness = 260;
constexpr int32_t CameraZone_mf_SettledAccel = 264;
// Lets the camera height follow the actor in the move state that otherwise holds it.
constexpr int32_t CameraZone_mi_FollowHeightInJump = 268;
constexpr int32_t CameraZone_mi_Relations = 272;
constexpr int32_t CameraZone_mf_QuickAccel = 308;
constexpr int32_t CameraZone_mf_NearHeight = 312;
constexpr int32_t CameraZone_mi_ReapplyOnMove = 316;
constexpr int32_t CameraZone_mf_Combat_TrajMax = 320;
constexpr int32_t CameraZone_mi_NoReturn = 324;
// Lower orbit limit in degrees; it wins if it lies above mf_OrbitMax.
constexpr int32_t CameraZone_mf_OrbitMin = 328;
constexpr int32_t CameraZone_mf_MaxDistance = 332;
constexpr int32_t CameraZone_mi_NoTargetFraming = 336;
constexpr int32_t CameraZone_mf_Combat_TrajMin = 340;
constexpr int32_t CameraZone_mf_AltFov = 344;
constexpr int32_t CameraZone_mk_Waypoint = 348;
constexpr int32_t CameraZone_mf_OrbitMax = 352;
constexpr int32_t CameraZone_mi_TriggerSnap = 356;
constexpr int32_t CameraZone_mi_KeepBearing = 360;
constexpr int32_t CameraZone_mf_MinDistance = 364;
constexpr int32_t CameraZone_mf_ZShiftExponent = 368;
constexpr int32_t CameraZone_mf_Combat_ZShiftExponent = 372;
constexpr int32_t CameraZone_mi_ZoneType = 376;
constexpr int32_t CameraZone_mf_MinStayTime = 380;
constexpr int32_t CameraZone_mf_Fov = 384;
// Non-zero places the camera at the zone object's position.
constexpr int32_t CameraZone_mi_IgnorePlayerMove = 388;
constexpr int32_t CameraZone_mf_FovSpeed = 392;
constexpr int32_t CameraZone_mi_AimOffsetTurns = 396;
// Seconds; 0 selects the camera's default and a negative value changes the focus at once.
constexpr int32_t CameraZone_mf_FocusBlendTime = 400;
constexpr int32_t CameraZone_mv_BoxMin = 404;
constexpr int32_t CameraZone_mv_WaypointSight = 416;
constexpr int32_t CameraZone_mk_ZoneCinematic = 428;
constexpr int32_t CameraZone_mf_BlendAcceleration = 432;
constexpr int32_t CameraZone_mi_MoveWithTarget = 436;
constexpr int32_t CameraZone_mv_SettledFollow = 440;
constexpr int32_t CameraZone_mv_BoxMax = 452;
constexpr int32_t CameraZone_mi_CameraCollision = 464;
constexpr int32_t CameraZone_mv_WaypointLocal = 468;
// Dimension word and five references: 480 + 4 + 20 = 504, where the next variable starts.
constexpr int32_t CameraZone_mk_AlternativeZones = 480;
constexpr int32_t CameraZone_mf_ZShiftSoftness = 504;

// Element counts of the arrays.
constexpr int32_t CameraZone_mk_RelatedZones_Count = 8;
constexpr int32_t CameraZone_mi_Relations_Count = 8;
constexpr int32_t CameraZone_mk_AlternativeZones_Count = 5;

extern const AI_tdst_ModelLayout CameraZone_gst_Layout;
