#pragma once
// Small script models that give level objects simple behaviour: the
// one-shot animator plays an opening once and takes a blocking collision
// away (and stays open across checkpoints), the paired action cycler makes
// two objects play the same random actions until told to stop, the layer
// fader fades one material layer when triggered, the position copier glues
// objects to other objects, the hover follower keeps its object above
// another one. Objects given as 1 or 2 stand for the main actors. Main
// thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

// Function keys.
constexpr uint32_t OneShotAnimator_C_Key_trk_Messages = 0x3200258Au;  // entry 914
constexpr uint32_t OneShotAnimator_C_Key_trk_Init = 0x3200258Bu;      // entry 915
constexpr uint32_t OneShotAnimator_C_Key_trk_GridMark = 0x3200258Cu;  // entry 916
constexpr uint32_t OneShotAnimator_C_Key_trk_Play = 0x3200258Du;      // entry 917, track 2
constexpr uint32_t OneShotAnimator_C_Key_trk_Save = 0x3200289Au;      // entry 918
constexpr uint32_t PairedActionCycler_C_Key_trk_Messages = 0x32002B5Au;  // entry 900, track 0
constexpr uint32_t PairedActionCycler_C_Key_EnableMessages = 0x32002B54u;  // entry 901, the shared body
constexpr uint32_t PairedActionCycler_C_Key_trk_Init = 0x32002B55u;     // entry 902
constexpr uint32_t PairedActionCycler_C_Key_trk_Cycle = 0x32002B5Cu;    // entry 903, track 2
constexpr uint32_t LayerFader_C_Key_trk_Messages = 0x330057EEu;         // entry 893, track 0
constexpr uint32_t LayerFader_C_Key_trk_Init = 0x330057F1u;             // entry 894
constexpr uint32_t PositionCopier_C_Key_trk_Copy = 0x330011F3u;      // entry 895
constexpr uint32_t HoverFollower_C_Key_trk_Messages = 0x700000F9u;   // entry 943
constexpr uint32_t HoverFollower_C_Key_trk_Init = 0x700000FAu;       // entry 944
constexpr uint32_t HoverFollower_C_Key_trk_Follow = 0x700000FBu;     // entry 945, track 4

// clang-format off
// The one-shot animator.
constexpr int32_t OneShotAnimator_mo_Collision = 0x00;  // all its collision bits set while closed
constexpr int32_t OneShotAnimator_mi_Started = 0x04;
constexpr int32_t OneShotAnimator_mi_MarkGrid = 0x0C;
constexpr int32_t OneShotAnimator_mk_owner = 0x10;
constexpr int32_t OneShotAnimator_mi_Done = 0x14;      // open
constexpr int32_t OneShotAnimator_mv_BoxMin = 0x18;
constexpr int32_t OneShotAnimator_mv_BoxMax = 0x24;
constexpr int32_t OneShotAnimator_mi_GridValue = 0x30;
constexpr uint32_t OneShotAnimator_C_BufferSize = 0x34;

// The paired action cycler.
constexpr int32_t PairedActionCycler_mi_Running = 0x00;
constexpr int32_t PairedActionCycler_mi_LastItem = 0x04;  // -1: none
constexpr int32_t PairedActionCycler_mi_StopRequest = 0x08;
constexpr int32_t PairedActionCycler_mi_Finished = 0x0C;
constexpr int32_t PairedActionCycler_mi_Action = 0x10;
constexpr int32_t PairedActionCycler_mo_B = 0x14;
constexpr int32_t PairedActionCycler_mi_StartAtSetUp = 0x1C;
constexpr int32_t PairedActionCycler_mo_A = 0x20;
constexpr uint32_t PairedActionCycler_C_BufferSize = 0x24;

// The layer fader.
constexpr int32_t LayerFader_mf_Value = 0x00;
constexpr int32_t LayerFader_mo_Object = 0x04;
constexpr int32_t LayerFader_mi_State = 0x08;  // 2 while fading
constexpr uint32_t LayerFader_C_BufferSize = 0x0C;

// The position copier. Each list's element 0 (its dimension word just before).
constexpr int32_t PositionCopier_mo_Sources = 0x04;        // 10 objects
constexpr int32_t PositionCopier_mo_MoreSources = 0x30;    // 24 objects
constexpr int32_t PositionCopier_mo_Targets = 0x94;        // 10 objects
constexpr int32_t PositionCopier_mo_MoreTargets = 0xC0;    // 24 objects
constexpr uint32_t PositionCopier_C_BufferSize = 0x120;
constexpr int32_t PositionCopier_C_First = 10;
constexpr int32_t PositionCopier_C_More = 24;

// The hover follower. Each list's element 0 (its dimension word just before).
constexpr int32_t HoverFollower_mo_Objects = 0x08;       // 5 objects
constexpr int32_t HoverFollower_mi_Values = 0x20;        // 5 integers, at least 0
constexpr int32_t HoverFollower_mi_Count = 0x34;
constexpr int32_t HoverFollower_mi_Percents = 0x3C;      // 5 integers, 0 to 100
constexpr int32_t HoverFollower_mi_Value = 0x50;         // at least 0
constexpr int32_t HoverFollower_mo_Followed = 0x54;
constexpr uint32_t HoverFollower_C_BufferSize = 0x58;
constexpr int32_t HoverFollower_C_Slots = 5;
// clang-format on

// How far above the followed object the follower keeps.
constexpr float HoverFollower_C_Height = 5.0f;

// The layer fader's layer: layer 0 of sub-material 1; its value starts at
// 245 and falls 31 a second until it is below 40.
constexpr float LayerFader_C_Start = 245.0f;
constexpr float LayerFader_C_Rate = 31.0f;
constexpr float LayerFader_C_Stop = 40.0f;

extern const AI_tdst_ModelLayout OneShotAnimator_gst_Layout;
extern const AI_tdst_ModelLayout PairedActionCycler_gst_Layout;
extern const AI_tdst_ModelLayout LayerFader_gst_Layout;
extern const AI_tdst_ModelLayout PositionCopier_gst_Layout;
extern const AI_tdst_ModelLayout HoverFollower_gst_Layout;

struct OBJ_tdst_GameObject;
void OneShotAnimator_fn_Load(OBJ_tdst_GameObject* animator);
void OneShotAnimator_fn_Save(OBJ_tdst_GameObject* animator);

int32_t OneShotAnimator_trk_Messages();
int32_t OneShotAnimator_trk_Init();
int32_t OneShotAnimator_trk_GridMark();
int32_t OneShotAnimator_trk_Play();
int32_t OneShotAnimator_trk_Save();
int32_t PairedActionCycler_trk_Messages();
int32_t PairedActionCycler_trk_Init();
int32_t PairedActionCycler_trk_Cycle();
int32_t LayerFader_trk_Messages();
int32_t LayerFader_trk_Init();
int32_t PositionCopier_trk_Copy();
int32_t HoverFollower_trk_Messages();
int32_t HoverFollower_trk_Init();
int32_t HoverFollower_trk_Follow();
