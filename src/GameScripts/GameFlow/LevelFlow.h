#pragma once
// The small level-side models of the game flow: the checkpoint trigger (the
// hero moved to a checkpoint, the rewind lock set, the pad, the registry
// and the music told), the map-change trigger, the level exit (a restart
// through Global when the hero falls in), start points, the fixed return to
// the main-menu map, activation sounds and the post-effect reset. They have
// no procedures: messages and the hero's presence drive them. Main thread
// only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

// ------------------------------------------------------------------ keys
constexpr uint32_t ActivationSounds_C_Key_trk_Messages = 0x06003096u;    // entry 0
constexpr uint32_t FixedMapRequest_C_Key_trk_Main = 0x03000567u;         // entry 2
constexpr uint32_t CheckpointTrigger_C_Key_trk_Wait = 0x33001316u;       // entry 3
constexpr uint32_t CheckpointTrigger_C_Key_trk_Camera = 0x3300131Au;     // entry 5
constexpr uint32_t CheckpointTrigger_C_Key_trk_Activate = 0x3300131Cu;   // entry 6
constexpr uint32_t PostEffectReset_C_Key_trk_Main = 0x0B0044F1u;         // entry 959
constexpr uint32_t MapChangeTrigger_C_Key_trk_Main = 0x0A000103u;        // entry 961
constexpr uint32_t LevelExitTrigger_C_Key_trk_Messages = 0x33005784u;    // entry 962
constexpr uint32_t LevelExitTrigger_C_Key_trk_Watch = 0x33005785u;       // entry 963
constexpr uint32_t LevelExitTrigger_C_Key_trk_Rearm = 0x33005786u;       // entry 964
constexpr uint32_t StartPoint_C_Key_trk_Main = 0x057CC73Du;              // entry 965

// The object the checkpoint trigger registers with (camera scripts).
constexpr uint32_t CheckpointTrigger_C_CameraObjectKey = 0x3C0014A9u;

// ------------------------------------------------------------------ variables
// clang-format off
constexpr int32_t CheckpointTrigger_mo_PadObject = 0x00;      // object 2 of the pad message
constexpr int32_t CheckpointTrigger_mo_Notified = 0x04;       // receives 110 on activation
constexpr int32_t CheckpointTrigger_mi_PlayerParam = 0x08;    // parameter of 2/254 to the player
constexpr int32_t CheckpointTrigger_mf_ArrivalTime = 0x0c;
constexpr int32_t CheckpointTrigger_mi_RegistryParam = 0x10;  // parameter of 2/352; -1 none
constexpr int32_t CheckpointTrigger_mo_Excluded = 0x14;       // leaves the rewind recording
constexpr int32_t CheckpointTrigger_ms_Sounds = 0x18;         // sound event[5], dimension word here
constexpr int32_t CheckpointTrigger_ms_Sounds_Data = 0x1c;
constexpr int32_t CheckpointTrigger_mo_Position = 0x30;       // 0 once used
constexpr int32_t CheckpointTrigger_mi_PadParam = 0x34;
constexpr int32_t CheckpointTrigger_mi_SoundKinds_Data = 0x40;  // int[5]
constexpr uint32_t CheckpointTrigger_C_BufferSize = 0x54;

constexpr int32_t MapChangeTrigger_mk_Map = 0x04;
constexpr uint32_t MapChangeTrigger_C_BufferSize = 0x08;

constexpr int32_t LevelExitTrigger_mb_Armed = 0x00;
constexpr int32_t LevelExitTrigger_mk_Map = 0x04;
constexpr int32_t LevelExitTrigger_mi_StartPoint = 0x08;
constexpr uint32_t LevelExitTrigger_C_BufferSize = 0x0c;

constexpr int32_t StartPoint_mb_Enabled = 0x00;
constexpr int32_t StartPoint_mi_Actor = 0x04;                 // 0 the hero, 1 the companion
constexpr uint32_t StartPoint_C_BufferSize = 0x08;

constexpr int32_t ActivationSounds_mi_Families_Data = 0x04;  // four ints, +0x04 to +0x10
constexpr int32_t ActivationSounds_ms_Events = 0x14;          // sound event[4], dimension word here
constexpr int32_t ActivationSounds_ms_Events_Data = 0x18;
constexpr uint32_t ActivationSounds_C_BufferSize = 0x28;
// clang-format on

extern const AI_tdst_ModelLayout CheckpointTrigger_gst_Layout;
extern const AI_tdst_ModelLayout MapChangeTrigger_gst_Layout;
extern const AI_tdst_ModelLayout LevelExitTrigger_gst_Layout;
extern const AI_tdst_ModelLayout StartPoint_gst_Layout;
extern const AI_tdst_ModelLayout ActivationSounds_gst_Layout;

// ------------------------------------------------------------------ tracks
// Each 2/206 plays the four sound events in their families.
int32_t ActivationSounds_trk_Messages();
// Every frame: back to the main-menu map.
int32_t FixedMapRequest_trk_Main();
// Each 110 stores the time and starts the activation on track 2.
int32_t CheckpointTrigger_trk_Wait();
// Every frame: registers the object with the camera scripts' slot pair.
int32_t CheckpointTrigger_trk_Camera();
// 0.1 s after the 110, once the position object is set: the activation.
int32_t CheckpointTrigger_trk_Activate();
// Every frame: display value 0 and the post effects reset.
int32_t PostEffectReset_trk_Main();
// When the player touches the object: the map to load.
int32_t MapChangeTrigger_trk_Main();
// 110 arms, 111 disarms, 2/206 disarms and restarts.
int32_t LevelExitTrigger_trk_Messages();
// Track 2 while armed: the player inside restarts.
int32_t LevelExitTrigger_trk_Watch();
// An exit armed before a reload is armed again.
int32_t LevelExitTrigger_trk_Rearm();
// Places a main actor while no checkpoint start is pending.
int32_t StartPoint_trk_Main();
