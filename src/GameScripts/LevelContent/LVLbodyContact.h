#pragma once
// Body contact areas: while bones of the player are inside the area's
// volume it adds particle instances at those bones to its two generator
// objects and now and then pulses the pad, less often the longer the
// contact lasts. Away from the player it only checks his distance once in
// 11 frames. Track functions run on the area and return 1000; they switch
// the running track among themselves. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

// Function keys (entries 764-766).
constexpr uint32_t BodyContactArea_C_Key_trk_Idle = 0x33005767u;   // 764
constexpr uint32_t BodyContactArea_C_Key_trk_Watch = 0x33005768u;  // 765
constexpr uint32_t BodyContactArea_C_Key_trk_Init = 0x3300577Au;   // 766

// The player's bones the area watches, in slot order; slots 1 and 2 add
// instances but are no contact.
constexpr int32_t BodyContactArea_C_BoneCount = 9;
extern const int32_t BodyContactArea_gai_Bones[BodyContactArea_C_BoneCount];
// Seconds a bone waits between instance pairs, and the random spread added.
constexpr float BodyContactArea_C_BoneWait = 0.2f;
constexpr float BodyContactArea_C_BoneSpread = 0.05f;

// clang-format off
constexpr int32_t BodyContactArea_mk_Bones = 0;           // object[9] (dimension word first)
constexpr int32_t BodyContactArea_mk_EntryTargetA = 40;
constexpr int32_t BodyContactArea_mk_EntryTargetB = 44;
constexpr int32_t BodyContactArea_mf_ContactStart = 48;
constexpr int32_t BodyContactArea_mf_Radius = 52;
constexpr int32_t BodyContactArea_mf_BoneNextTime = 56;   // float[9] (dimension word first)
constexpr uint32_t BodyContactArea_C_BufferSize = 96;
// clang-format on

extern const AI_tdst_ModelLayout BodyContactArea_gst_Layout;

// The one-in-n chance of a pad pulse in a contact frame, by the contact's
// length in seconds: 3 below 2 s, 7 below 5 s, then 15.
int32_t BodyContactArea_iPulseOdds(float seconds);

int32_t BodyContactArea_trk_Init();
int32_t BodyContactArea_trk_Idle();
int32_t BodyContactArea_trk_Watch();
