#pragma once
// The rising lift: a platform that carries the hero up a shaft in three
// stages. It rises 70 units while it makes a half turn; then it stays while
// three shaft pieces stream down past it, each piece that reaches the bottom
// put back on top of the others with a random turn; on a stop request the
// stream ends at the second piece that reaches the bottom after it, the
// platform rises to the top (154 above its start) and the way out opens.
// While the platform moves, the player object's carried flag is 1. Nothing
// is saved. Main thread only.

#include <cstdint>

#include "GameScripts/AIlayout.h"

// Function keys (entries 896-899).
constexpr uint32_t RisingLift_C_Key_trk_Messages = 0x700001A3u;
constexpr uint32_t RisingLift_C_Key_trk_Init = 0x700001A4u;
constexpr uint32_t RisingLift_C_Key_trk_Run = 0x700001A5u;  // track 4
constexpr uint32_t RisingLift_C_Key_trk_RequestStop = 0x700001D7u;
// The player object and its carried flag.
constexpr uint32_t RisingLift_C_PlayerKey = 0xCC000431u;
constexpr int32_t RisingLift_C_PlayerCarried = 0x65C;

// clang-format off
constexpr int32_t RisingLift_mf_Turned = 0x00;
constexpr int32_t RisingLift_mi_Phase = 0x04;        // 0 start, 1 first rise, 2 stream, 3 final rise
constexpr int32_t RisingLift_mi_Index = 0x08;        // the piece to watch next
constexpr int32_t RisingLift_mf_HalfTurn = 0x0C;     // seconds
constexpr int32_t RisingLift_mi_Count = 0x10;        // pieces at the bottom since the stop request
constexpr int32_t RisingLift_mo_Platform = 0x14;
constexpr int32_t RisingLift_mf_FirstRise = 0x18;
constexpr int32_t RisingLift_mf_Top = 0x1C;
constexpr int32_t RisingLift_mv_Sight = 0x20;
constexpr int32_t RisingLift_mo_Blocker = 0x2C;
constexpr int32_t RisingLift_mf_Bottom = 0x30;
constexpr int32_t RisingLift_mf_Turns = 0x38;        // 4 floats, element 0
constexpr int32_t RisingLift_ms_Stream = 0x48;       // at the start and when the stream ends
constexpr int32_t RisingLift_ms_Top = 0x4C;
constexpr int32_t RisingLift_mo_HiddenAtTop = 0x50;
constexpr int32_t RisingLift_mf_X = 0x54;
constexpr int32_t RisingLift_mf_Dt = 0x58;
constexpr int32_t RisingLift_mf_Y = 0x5C;
constexpr int32_t RisingLift_mi_StopRequest = 0x60;
constexpr int32_t RisingLift_ms_Start = 0x64;
constexpr int32_t RisingLift_mo_Pieces = 0x6C;       // 3 objects, element 0
constexpr uint32_t RisingLift_C_BufferSize = 0x78;
constexpr int32_t RisingLift_C_Pieces = 3;
// clang-format on

constexpr float RisingLift_C_FirstRise = 70.0f;
constexpr float RisingLift_C_Top = 154.0f;
constexpr float RisingLift_C_Speed = 4.0f;     // units a second
constexpr float RisingLift_C_PieceGap = 30.0f;
// The time step is taken no larger than this, so that a lift that starts on
// a long frame (a loading hitch) does not rush its whole course.
constexpr float RisingLift_C_MaxDt = 0.05f;

extern const AI_tdst_ModelLayout RisingLift_gst_Layout;

int32_t RisingLift_trk_Messages();
int32_t RisingLift_trk_Init();
int32_t RisingLift_trk_Run();
int32_t RisingLift_trk_RequestStop();
