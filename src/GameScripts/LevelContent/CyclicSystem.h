#pragma once
// The cyclic system and its sibling, the staged reveal. The cyclic system
// drives up to ten level objects through on and off phases of random length
// (shown with sounds and a camera effect, then hidden), started by message
// or at once, for a limited total time or without end. The staged reveal
// shows its up to ten objects one after another, each at its own delay
// after the activation, the first with a camera effect and a pad pulse.
// Both hide their objects at set-up, keep in the same owner-key slot whether
// they run, and start again after a reload when they did. An empty list
// makes either work on its own object. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

struct OBJ_tdst_GameObject;

// Function keys.
constexpr uint32_t CyclicSystem_C_Key_trk_RewindProbe = 0x320702F1u;  // entry 937
constexpr uint32_t CyclicSystem_C_Key_trk_Messages = 0x70000119u;     // entry 938
constexpr uint32_t CyclicSystem_C_Key_trk_Init = 0x7000011Au;         // entry 939
constexpr uint32_t CyclicSystem_C_Key_trk_Cycle = 0x7000011Du;        // entry 940, track 4
constexpr uint32_t CyclicSystem_C_Key_trk_Save = 0x32035ABDu;         // entry 941
constexpr uint32_t CyclicSystem_C_Key_trk_RewindStep = 0x320702EFu;   // entry 942
constexpr uint32_t StagedReveal_C_Key_trk_Messages = 0x700000B8u;     // entry 933
constexpr uint32_t StagedReveal_C_Key_trk_Init = 0x700000BBu;         // entry 934
constexpr uint32_t StagedReveal_C_Key_trk_Reveal = 0x700000BCu;       // entry 935, track 4
constexpr uint32_t StagedReveal_C_Key_trk_Save = 0x32035ABBu;         // entry 936

// Objects both models name: the camera and the pad rumble manager.
constexpr uint32_t CyclicSystem_C_CameraKey = 0xCC000403u;
constexpr uint32_t StagedReveal_C_RumbleKey = 0x320031FAu;

// clang-format off
// The cyclic system (ranges are min, max; times on the script clock).
constexpr int32_t CyclicSystem_mf_TotalTime = 0x04;
constexpr int32_t CyclicSystem_mi_BeginOn = 0x08;        // an on phase begins at the next run
constexpr int32_t CyclicSystem_mi_RampArmed = 0x0C;
constexpr int32_t CyclicSystem_mf_FirstDelay = 0x14;     // -1: none
constexpr int32_t CyclicSystem_mi_On = 0x18;
constexpr int32_t CyclicSystem_mf_PhaseStart = 0x1C;
constexpr int32_t CyclicSystem_mf_ActivationTime = 0x20;
constexpr int32_t CyclicSystem_mf_OffLength = 0x24;
constexpr int32_t CyclicSystem_mi_Activated = 0x28;
constexpr int32_t CyclicSystem_mf_RampValue = 0x2C;
constexpr int32_t CyclicSystem_mf_OnLength = 0x30;
constexpr int32_t CyclicSystem_mf_OnMin = 0x34;
constexpr int32_t CyclicSystem_mi_SoundCount = 0x38;
constexpr int32_t CyclicSystem_mi_UseFirstDelay = 0x3C;
constexpr int32_t CyclicSystem_mf_FirstDelayMax = 0x40;
constexpr int32_t CyclicSystem_mi_UseCamera = 0x44;
constexpr int32_t CyclicSystem_mf_OnMax = 0x48;
constexpr int32_t CyclicSystem_mf_CameraJitter = 0x4C;
constexpr int32_t CyclicSystem_mo_List = 0x54;           // 10 objects, element 0
constexpr int32_t CyclicSystem_mi_LimitTotal = 0x7C;
constexpr int32_t CyclicSystem_ms_OnSounds = 0x84;       // 3 sound events, element 0
constexpr int32_t CyclicSystem_mi_RampLevel = 0x90;
constexpr int32_t CyclicSystem_mf_FirstDelayMin = 0x94;
constexpr int32_t CyclicSystem_mk_owner = 0x98;
constexpr int32_t CyclicSystem_mi_ShowHide = 0x9C;
constexpr int32_t CyclicSystem_mf_RampUp = 0xA0;
constexpr int32_t CyclicSystem_mi_ListCount = 0xA4;
constexpr int32_t CyclicSystem_ms_OffSounds = 0xAC;      // 3 sound events, element 0
constexpr int32_t CyclicSystem_mf_TotalMin = 0xB8;
constexpr int32_t CyclicSystem_mf_TotalMax = 0xBC;
constexpr int32_t CyclicSystem_mf_CameraMin = 0xC0;
constexpr int32_t CyclicSystem_mf_OffMin = 0xC4;
constexpr int32_t CyclicSystem_mf_CameraRoll = 0xC8;
constexpr int32_t CyclicSystem_mi_StartAtOnce = 0xCC;
constexpr int32_t CyclicSystem_mi_PlaySounds = 0xD0;
constexpr int32_t CyclicSystem_mf_RampDown = 0xD4;
constexpr int32_t CyclicSystem_mf_CameraMax = 0xD8;
constexpr int32_t CyclicSystem_mi_UseRamp = 0xDC;
constexpr int32_t CyclicSystem_mf_OffMax = 0xE0;
constexpr int32_t CyclicSystem_mi_SecondRamp = 0xE4;
constexpr uint32_t CyclicSystem_C_BufferSize = 0xE8;
constexpr int32_t CyclicSystem_C_Slots = 10;
constexpr int32_t CyclicSystem_C_Sounds = 3;

// The staged reveal.
constexpr int32_t StagedReveal_mi_PulsePending = 0x00;
constexpr int32_t StagedReveal_mf_ActivationTime = 0x04;
constexpr int32_t StagedReveal_mi_Shown = 0x0C;          // 10 ints, element 0
constexpr int32_t StagedReveal_mo_Objects = 0x38;        // 10 objects, element 0
constexpr int32_t StagedReveal_mf_Delays = 0x64;         // 10 floats, element 0
constexpr int32_t StagedReveal_mf_CameraJitter = 0x8C;
constexpr int32_t StagedReveal_mf_CameraRoll = 0x90;
constexpr int32_t StagedReveal_mi_NoList = 0x94;
constexpr int32_t StagedReveal_mk_owner = 0x98;          // the cyclic system's slot
constexpr int32_t StagedReveal_mf_CameraRampIn = 0x9C;
constexpr int32_t StagedReveal_mi_Count = 0xA0;
constexpr int32_t StagedReveal_mi_StillToShow = 0xA4;
constexpr int32_t StagedReveal_mi_Started = 0xA8;
constexpr int32_t StagedReveal_mi_Restartable = 0xAC;
constexpr int32_t StagedReveal_mf_Duration = 0xB0;
constexpr int32_t StagedReveal_mi_CameraPending = 0xB4;
constexpr int32_t StagedReveal_mf_CameraRampOut = 0xB8;
constexpr int32_t StagedReveal_mi_Strength = 0xBC;
constexpr uint32_t StagedReveal_C_BufferSize = 0xC0;
// clang-format on

extern const AI_tdst_ModelLayout CyclicSystem_gst_Layout;
extern const AI_tdst_ModelLayout StagedReveal_gst_Layout;

// Procedures (first argument the system or reveal object).
void CyclicSystem_fn_Activate(OBJ_tdst_GameObject* system);
void CyclicSystem_fn_Stop(OBJ_tdst_GameObject* system);
void CyclicSystem_fn_Save(OBJ_tdst_GameObject* system);
// Shared with the staged reveal: when the owner-key entry's integer has bit
// 0 set, the object sends itself message type 110.
void CyclicSystem_fn_Load(OBJ_tdst_GameObject* system);
void StagedReveal_fn_Show(OBJ_tdst_GameObject* reveal, OBJ_tdst_GameObject* o);
void StagedReveal_fn_Hide(OBJ_tdst_GameObject* reveal, OBJ_tdst_GameObject* o);
void StagedReveal_fn_Save(OBJ_tdst_GameObject* reveal);

int32_t CyclicSystem_trk_RewindProbe();
int32_t CyclicSystem_trk_Messages();
int32_t CyclicSystem_trk_Init();
int32_t CyclicSystem_trk_Cycle();
int32_t CyclicSystem_trk_Save();
int32_t CyclicSystem_trk_RewindStep();
int32_t StagedReveal_trk_Messages();
int32_t StagedReveal_trk_Init();
int32_t StagedReveal_trk_Reveal();
int32_t StagedReveal_trk_Save();
