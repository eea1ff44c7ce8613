/*
 * Describes the manager's variable buffer as a table that pairs each variable's name with its
 * offset, type, element count and starting value, and publishes it as one layout record.
 */
#include "GameScripts/Camera/CAMmanagerLayout.h"

namespace {

using T = AI_LayoutType;
// Fills the first of four initial values; the other three stay 0.
AI_tdst_LayoutInit Int(int32_t i) { return {i, {0, 0, 0}}; }

// mk_Zones takes 4 + 300 * 4 = 1204 bytes from 48, so mi_ZoneCount follows at 1252.
// mi_SelectedZone starts at -1 because 0 is a valid index.
const AI_tdst_LayoutVar kVars[] = {
    {"mi_State", CAM_Manager_mi_State, T::Int},
    {"mf_StateTime", CAM_Manager_mf_StateTime, T::Float},
    {"mf_StateDelay", CAM_Manager_mf_StateDelay, T::Float},
    {"mi_RequestedState", CAM_Manager_mi_RequestedState, T::Int},
    {"mi_ZoneForced", CAM_Manager_mi_ZoneForced, T::Int},
    {"mi_SelectedZone", CAM_Manager_mi_SelectedZone, T::Int, 0, 0, Int(-1)},
    {"mi_ShowZones", CAM_Manager_mi_ShowZones, T::Int},
    {"mk_Cinematic", CAM_Manager_mk_Cinematic, T::Object},
    {"mi_DebugTrace", CAM_Manager_mi_DebugTrace, T::Int},
    {"mk_PreviousActor", CAM_Manager_mk_PreviousActor, T::Object},
    {"mi_Hold", CAM_Manager_mi_Hold, T::Int},
    {"mk_FollowedActor", CAM_Manager_mk_FollowedActor, T::Object},
    {"mk_Zones", CAM_Manager_mk_Zones, T::Object, CAM_Manager_mk_Zones_Count},
    {"mi_ZoneCount", CAM_Manager_mi_ZoneCount, T::Int},
    {"mi_ZoneCursor", CAM_Manager_mi_ZoneCursor, T::Int},
    {"mi_CinematicFovDone", CAM_Manager_mi_CinematicFovDone, T::Int},
    {"mk_PreviousZone", CAM_Manager_mk_PreviousZone, T::Object},
    {"mk_Camera", CAM_Manager_mk_Camera, T::Object},
};

}  // namespace

const AI_tdst_ModelLayout CAM_Manager_gst_Layout = {"CAM_Manager", 0, CAM_Manager_C_BufferSize, kVars};
