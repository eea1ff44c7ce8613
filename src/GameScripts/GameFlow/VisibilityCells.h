#pragma once
// Level geometry hidden and shown by where the camera and the hero are:
// visibility cells (rooms that the camera is in, groups that hide when no
// current room sees them), side switches (a group hidden or shown by the
// side on which the hero leaves a volume), bone detail (each bone's
// geometry by the camera's distance) and the registry probe. The camera is
// the one of world view 0. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

constexpr uint32_t VisibilityCell_C_Key_trk_Group = 0x0E001077u;
constexpr uint32_t VisibilityCell_C_Key_trk_Occlusion = 0x0E001079u;
constexpr uint32_t VisibilityCell_C_Key_trk_Init = 0x0E00107Bu;
constexpr uint32_t VisibilityCell_C_Key_trk_Room = 0x0E00107Du;
constexpr uint32_t RegistryProbe_C_Key_trk_Main = 0x0D01176Bu;
constexpr uint32_t BoneDetail_C_Key_trk_Main = 0x0E001088u;
constexpr uint32_t SideSwitch_C_Key_trk_Init = 0x0E001083u;
constexpr uint32_t SideSwitch_C_Key_trk_Main = 0x0E001085u;

// Every list of cells holds 20 objects; a walk stops at the first 0 or at
// the end of the list.
constexpr int32_t VisibilityCell_C_ListSize = 20;

// clang-format off
constexpr int32_t VisibilityCell_mi_Hide = 0x00;           // raised during the frame, cleared by the group track
// Lists: a dimension word, then 20 objects.
constexpr int32_t VisibilityCell_mao_SeenFrom = 0x04;      // cells whose presence in the current room's lists keeps it visible
constexpr int32_t VisibilityCell_mb_Forced = 0x58;         // forced visible for this frame by a room
constexpr int32_t VisibilityCell_mo_Group = 0x5c;          // the object whose group's children are switched
constexpr int32_t VisibilityCell_mf_HideDistance = 0x60;   // camera distance above which it hides; 0 none
constexpr int32_t VisibilityCell_mi_Region = 0x64;         // its index in the object registry
constexpr int32_t VisibilityCell_mb_Frustum = 0x68;        // test the children against the view when visible
constexpr int32_t VisibilityCell_mo_Watched = 0x6c;        // counts like the camera when inside
constexpr int32_t VisibilityCell_mao_ForceVisible = 0x70;  // cells forced visible while this room is current
constexpr int32_t VisibilityCell_mao_AlsoSeen = 0xc4;      // more cells seen from this room
constexpr int32_t VisibilityCell_mao_RaiseHide = 0x118;    // cells this room hides while it is current
constexpr uint32_t VisibilityCell_C_BufferSize = 0x16c;

constexpr int32_t SideSwitch_C_Volumes = 20;
constexpr int32_t SideSwitch_mi_Volumes = 0x00;            // level data, bounded by the list's size
constexpr int32_t SideSwitch_mao_Volumes = 0x04;           // a dimension word, then the volumes
constexpr int32_t SideSwitch_mb_Inside = 0x58;
constexpr int32_t SideSwitch_mo_LastVolume = 0x5c;
constexpr int32_t SideSwitch_mo_ShowTouch = 0x60;          // touched by the hero at start: shown
constexpr int32_t SideSwitch_mb_StartShown = 0x64;
constexpr int32_t SideSwitch_mo_HideTouch = 0x68;          // touched by the hero at start: hidden
constexpr uint32_t SideSwitch_C_BufferSize = 0x6c;

constexpr int32_t BoneDetail_C_Distances = 10;
constexpr int32_t BoneDetail_mi_Bones = 0x00;
constexpr int32_t BoneDetail_maf_Distances = 0x04;         // ascending, ended by 0
constexpr uint32_t BoneDetail_C_BufferSize = 0x30;
// clang-format on

extern const AI_tdst_ModelLayout VisibilityCell_gst_Layout;
extern const AI_tdst_ModelLayout SideSwitch_gst_Layout;
extern const AI_tdst_ModelLayout BoneDetail_gst_Layout;

// Per frame: the occlusion tests, then the group hidden while the counter
// is above 0, else tested against the view with the current room's list.
int32_t VisibilityCell_trk_Group();
// The distance and current-room tests that raise the hide counter.
int32_t VisibilityCell_trk_Occlusion();
// Registers the group and changes at once to the room track.
int32_t VisibilityCell_trk_Init();
// Per frame: the current room while the camera or the watched object is in it.
int32_t VisibilityCell_trk_Room();

// Looks its object up in the registry; nothing depends on the answer.
int32_t RegistryProbe_trk_Main();
int32_t BoneDetail_trk_Main();

// After 0.1 s the group's first state, then the side test.
int32_t SideSwitch_trk_Init();
// Per frame: the side on which the hero leaves a volume hides or shows the group.
int32_t SideSwitch_trk_Main();
