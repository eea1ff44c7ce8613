/*
 * Describes the Cinematic model's variables to the script layer as one constant table and
 * publishes it as the model's layout. There is no logic here: offsets, element counts, buffer size
 * and model key come in as constants, and the table adds a name and a type to each offset.
 */
#include "GameScripts/LevelContent/CinematicLayout.h"

#include "GameScripts/Camera/CINmodel.h"

namespace {

using T = AI_LayoutType;

// Each entry gives name, offset, type and, for an array, its element count. An array's offset is
// that of its dimension word: mi_ActorSetByScript starts at 8, its ten elements fill 12 to 51, and
// the next variable starts at 52. The entries follow the order of the buffer, which makes a gap or
// an overlap easy to spot. An entry must name the type its readers use, since a reference and an
// integer take the same 4 bytes and the offsets would not show a mix-up. Only mi_OwnerKey is given
// a start value, -1.
const AI_tdst_LayoutVar kVars[] = {
    {"mi_Active", Cinematic_mi_Active, T::Int},
    {"mi_Skipped", Cinematic_mi_Skipped, T::Int},
    {"mi_ActorSetByScript", Cinematic_mi_ActorSetByScript, T::Int, Cinematic_mi_ActorSetByScript_Count},
    {"mi_RestoreStartAction", Cinematic_mi_RestoreStartAction, T::Int, Cinematic_mi_RestoreStartAction_Count},
    {"mi_PropHiddenAfter", Cinematic_mi_PropHiddenAfter, T::Int, Cinematic_mi_PropHiddenAfter_Count},
    {"mi_StartEffect", Cinematic_mi_StartEffect, T::Int},
    {"mi_StartEffectArg", Cinematic_mi_StartEffectArg, T::Int},
    {"mf_MusicTrackTime", Cinematic_mf_MusicTrackTime, T::Float},
    {"mf_MusicSynced", Cinematic_mf_MusicSynced, T::Float},
    {"mk_StartPlace", Cinematic_mk_StartPlace, T::Object, Cinematic_mk_StartPlace_Count},
    {"mi_EndMessage", Cinematic_mi_EndMessage, T::Int, Cinematic_mi_EndMessage_Count},
    {"mi_EndWeapon", Cinematic_mi_EndWeapon, T::Int},
    {"mi_EndWeaponSlot", Cinematic_mi_EndWeaponSlot, T::Int},
    {"mi_KitRangeLast", Cinematic_mi_KitRangeLast, T::Int, Cinematic_mi_KitRangeLast_Count},
    {"mi_KitRangeFirst", Cinematic_mi_KitRangeFirst, T::Int, Cinematic_mi_KitRangeFirst_Count},
    {"mk_Ext21On", Cinematic_mk_Ext21On, T::Object, Cinematic_mk_Ext21On_Count},
    {"mi_DriveCamera", Cinematic_mi_DriveCamera, T::Int},
    {"mi_EventToPlay", Cinematic_mi_EventToPlay, T::Int},
    {"mi_AutoStart", Cinematic_mi_AutoStart, T::Int},
    {"mk_MutedObject", Cinematic_mk_MutedObject, T::Object},
    {"mi_PlayerStartValue", Cinematic_mi_PlayerStartValue, T::Int},
    {"mi_CompanionStartValue", Cinematic_mi_CompanionStartValue, T::Int},
    {"mi_StartKind", Cinematic_mi_StartKind, T::Int},
    {"mk_Ext21Off", Cinematic_mk_Ext21Off, T::Object, Cinematic_mk_Ext21Off_Count},
    {"mi_Disabled", Cinematic_mi_Disabled, T::Int},
    {"mi_DisplaySet", Cinematic_mi_DisplaySet, T::Int},
    {"mi_BroadcastA", Cinematic_mi_BroadcastA, T::Int},
    {"mi_BroadcastB", Cinematic_mi_BroadcastB, T::Int},
    {"mi_SaveWhilePlaying", Cinematic_mi_SaveWhilePlaying, T::Int},
    {"mi_CameraExitMode", Cinematic_mi_CameraExitMode, T::Int},
    {"mk_Listeners", Cinematic_mk_Listeners, T::Object, Cinematic_mk_Listeners_Count},
    {"mi_ListenerMessage", Cinematic_mi_ListenerMessage, T::Int, Cinematic_mi_ListenerMessage_Count},
    {"mk_ActionKit", Cinematic_mk_ActionKit, T::Object, Cinematic_mk_ActionKit_Count},
    {"mi_ActorShownAfter", Cinematic_mi_ActorShownAfter, T::Int, Cinematic_mi_ActorShownAfter_Count},
    {"mi_ActorRunsAfter", Cinematic_mi_ActorRunsAfter, T::Int, Cinematic_mi_ActorRunsAfter_Count},
    {"mi_PropHiddenBefore", Cinematic_mi_PropHiddenBefore, T::Int, Cinematic_mi_PropHiddenBefore_Count},
    {"mi_SavedAction", Cinematic_mi_SavedAction, T::Int, Cinematic_mi_SavedAction_Count},
    {"mk_Actors", Cinematic_mk_Actors, T::Object, Cinematic_mk_Actors_Count},
    {"mi_SaveMode", Cinematic_mi_SaveMode, T::Int},
    {"mf_CameraFov", Cinematic_mf_CameraFov, T::Float},
    {"mk_EndPlace", Cinematic_mk_EndPlace, T::Object, Cinematic_mk_EndPlace_Count},
    {"mi_OwnerKey", Cinematic_mi_OwnerKey, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"mi_SavedFlags", Cinematic_mi_SavedFlags, T::Int},
    {"mi_Started", Cinematic_mi_Started, T::Int},
    {"mi_PlayerEndValue", Cinematic_mi_PlayerEndValue, T::Int},
    {"mi_CompanionEndValue", Cinematic_mi_CompanionEndValue, T::Int},
    {"mi_PlayerEndValue2", Cinematic_mi_PlayerEndValue2, T::Int},
    {"mi_EndAction2", Cinematic_mi_EndAction2, T::Int, Cinematic_mi_EndAction2_Count},
    {"mi_HoldCameraState", Cinematic_mi_HoldCameraState, T::Int},
    {"mi_Skippable", Cinematic_mi_Skippable, T::Int},
    {"mf_SkipDelay", Cinematic_mf_SkipDelay, T::Float},
    {"mi_Finished", Cinematic_mi_Finished, T::Int},
    {"mk_Trigger", Cinematic_mk_Trigger, T::Object},
    {"mk_Props", Cinematic_mk_Props, T::Object, Cinematic_mk_Props_Count},
    {"mk_AmbientRef", Cinematic_mk_AmbientRef, T::Object},

};

}  // namespace

// Ties the table to the model key and to the size of 840 bytes. The last entry, mk_AmbientRef, is
// a single reference at 836 and ends exactly there, so a variable added behind it needs a larger
// buffer size as well as a new entry in the table.
const AI_tdst_ModelLayout Cinematic_gst_Layout = {"Cinematic", Cinematic_C_ModelKey, Cinematic_C_BufferSize, kVars};
