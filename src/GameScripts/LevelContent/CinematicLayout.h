/*
 * Fixes the buffer offsets and array lengths as compile-time constants, so that the layout table
 * and the code reading the buffer agree on them. Nothing here is computed: each offset is written
 * out by hand and depends on the sizes of the variables before it. Inserting a variable or
 * changing a count therefore means moving each later offset and the buffer size too.
 */
#pragma once
// Where the Cinematic model's variables lie in its instance's buffer, in
// declaration order, packed: 4-byte scalars and references, one dimension
// word before an array's elements. The model's code (Camera/CINmodel.h,
// Camera/CINplay.h) and the camera manager read them.

#include <cstdint>

#include "GameScripts/AIlayout.h"

// The last variable starts at 836 and takes 4 bytes, which gives 840.
constexpr uint32_t Cinematic_C_BufferSize = 840;

// Offsets (an array's is that of its dimension word).
constexpr int32_t Cinematic_mi_Active = 0;
constexpr int32_t Cinematic_mi_Skipped = 4;
// The dimension word sits at 8 and element 0 at 12; ten elements end at 52, the next offset.
constexpr int32_t Cinematic_mi_ActorSetByScript = 8;
constexpr int32_t Cinematic_mi_RestoreStartAction = 52;
// A shorter array: 96 + 4 + 4 * 4 = 116.
constexpr int32_t Cinematic_mi_PropHiddenAfter = 96;
constexpr int32_t Cinematic_mi_StartEffect = 116;
constexpr int32_t Cinematic_mi_StartEffectArg = 120;
constexpr int32_t Cinematic_mf_MusicTrackTime = 124;
constexpr int32_t Cinematic_mf_MusicSynced = 128;
constexpr int32_t Cinematic_mk_StartPlace = 132;
constexpr int32_t Cinematic_mi_EndMessage = 176;
constexpr int32_t Cinematic_mi_EndWeapon = 220;
constexpr int32_t Cinematic_mi_EndWeaponSlot = 224;
// The last values of the ranges lie before the first values in the buffer, so do not take the
// order of these two for granted.
constexpr int32_t Cinematic_mi_KitRangeLast = 228;
constexpr int32_t Cinematic_mi_KitRangeFirst = 272;
// Two elements: 316 + 4 + 2 * 4 = 328.
constexpr int32_t Cinematic_mk_Ext21On = 316;
constexpr int32_t Cinematic_mi_DriveCamera = 328;
constexpr int32_t Cinematic_mi_EventToPlay = 332;
constexpr int32_t Cinematic_mi_AutoStart = 336;
constexpr int32_t Cinematic_mk_MutedObject = 340;
constexpr int32_t Cinematic_mi_PlayerStartValue = 344;
constexpr int32_t Cinematic_mi_CompanionStartValue = 348;
constexpr int32_t Cinematic_mi_StartKind = 352;
// Five elements, unlike the On list: 356 + 4 + 5 * 4 = 380.
constexpr int32_t Cinematic_mk_Ext21Off = 356;
constexpr int32_t Cinematic_mi_Disabled = 380;
constexpr int32_t Cinematic_mi_DisplaySet = 384;
constexpr int32_t Cinematic_mi_BroadcastA = 388;
constexpr int32_t Cinematic_mi_BroadcastB = 392;
constexpr int32_t Cinematic_mi_SaveWhilePlaying = 396;
constexpr int32_t Cinematic_mi_CameraExitMode = 400;
// Three elements: 404 + 4 + 3 * 4 = 420, where the message array of the same length begins.
constexpr int32_t Cinematic_mk_Listeners = 404;
constexpr int32_t Cinematic_mi_ListenerMessage = 420;
constexpr int32_t Cinematic_mk_ActionKit = 436;
constexpr int32_t Cinematic_mi_ActorShownAfter = 480;
constexpr int32_t Cinematic_mi_ActorRunsAfter = 524;
constexpr int32_t Cinematic_mi_PropHiddenBefore = 568;
constexpr int32_t Cinematic_mi_SavedAction = 588;
constexpr int32_t Cinematic_mk_Actors = 632;
constexpr int32_t Cinematic_mi_SaveMode = 676;
constexpr int32_t Cinematic_mf_CameraFov = 680;
constexpr int32_t Cinematic_mk_EndPlace = 684;
// The layout table starts this one at -1.
constexpr int32_t Cinematic_mi_OwnerKey = 728;
constexpr int32_t Cinematic_mi_SavedFlags = 732;
constexpr int32_t Cinematic_mi_Started = 736;
constexpr int32_t Cinematic_mi_PlayerEndValue = 740;
constexpr int32_t Cinematic_mi_CompanionEndValue = 744;
constexpr int32_t Cinematic_mi_PlayerEndValue2 = 748;
constexpr int32_t Cinematic_mi_EndAction2 = 752;
constexpr int32_t Cinematic_mi_HoldCameraState = 796;
constexpr int32_t Cinematic_mi_Skippable = 800;
constexpr int32_t Cinematic_mf_SkipDelay = 804;
constexpr int32_t Cinematic_mi_Finished = 808;
constexpr int32_t Cinematic_mk_Trigger = 812;
// Four elements: 816 + 4 + 4 * 4 = 836.
constexpr int32_t Cinematic_mk_Props = 816;
constexpr int32_t Cinematic_mk_AmbientRef = 836;

// Element counts of the arrays.
constexpr int32_t Cinematic_mi_ActorSetByScript_Count = 10;
// A count must match the room between its array's offset and the next one; raising this one to 11
// would run into mi_PropHiddenAfter at 96.
constexpr int32_t Cinematic_mi_RestoreStartAction_Count = 10;
constexpr int32_t Cinematic_mi_PropHiddenAfter_Count = 4;
constexpr int32_t Cinematic_mk_StartPlace_Count = 10;
constexpr int32_t Cinematic_mi_EndMessage_Count = 10;
constexpr int32_t Cinematic_mi_KitRangeLast_Count = 10;
constexpr int32_t Cinematic_mi_KitRangeFirst_Count = 10;
constexpr int32_t Cinematic_mk_Ext21On_Count = 2;
constexpr int32_t Cinematic_mk_Ext21Off_Count = 5;
constexpr int32_t Cinematic_mk_Listeners_Count = 3;
constexpr int32_t Cinematic_mi_ListenerMessage_Count = 3;
constexpr int32_t Cinematic_mk_ActionKit_Count = 10;
constexpr int32_t Cinematic_mi_ActorShownAfter_Count = 10;
constexpr int32_t Cinematic_mi_ActorRunsAfter_Count = 10;
constexpr int32_t Cinematic_mi_PropHiddenBefore_Count = 4;
constexpr int32_t Cinematic_mi_SavedAction_Count = 10;
constexpr int32_t Cinematic_mk_Actors_Count = 10;
constexpr int32_t Cinematic_mk_EndPlace_Count = 10;
constexpr int32_t Cinematic_mi_EndAction2_Count = 10;
constexpr int32_t Cinematic_mk_Props_Count = 4;

extern const AI_tdst_ModelLayout Cinematic_gst_Layout;
