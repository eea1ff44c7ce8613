#pragma once
// The variables of the Global object (key 0x4E000254): the game flow that
// belongs to no level object (restart, map change, end sequence, cinematic
// count, game flags, countdowns) and the filtered view of the two pads
// (sticks, settled stick, button press and release times) with the ground
// particle tables. Times are script times in seconds.

#include <cstdint>

#include "GameScripts/AIlayout.h"

constexpr int32_t Global_C_PadCount = 2;
constexpr int32_t Global_C_ButtonCount = 16;

// ---- pad tracking. Arrays of [2] are indexed by pad; [16 x 2] by button
// and pad, the button varying fastest.
constexpr int32_t Global_maf_PrevCamMagnitude = 0x04;
constexpr int32_t Global_mav_PrevCamStick = 0x10;
constexpr int32_t Global_mav_SettledStick = 0x2c;
constexpr int32_t Global_maf_PrevSettledMagnitude = 0x48;
// Script time of the last release of each button.
constexpr int32_t Global_maf_ButtonReleaseTimes = 0x54;
constexpr int32_t Global_mav_PrevSettledStick = 0xdc;
// When the stick started to move away from the settled value.
constexpr int32_t Global_maf_MoveStartTime = 0xf8;
// 1 after an input reset until pad 0 is idle.
constexpr int32_t Global_mi_ButtonClearPending = 0x108;
// Pad-lock time left in seconds; 0 when no lock.
constexpr int32_t Global_mf_PadLockTime = 0x10c;
constexpr int32_t Global_maf_SettledMagnitude = 0x110;
// Script time of the last press of each button.
constexpr int32_t Global_maf_ButtonPressTimes = 0x11c;
constexpr int32_t Global_maf_ButtonPressTimes_Data = Global_maf_ButtonPressTimes + 8;
constexpr int32_t Global_maf_PrevStickMagnitude = 0x1a4;
// Stick-moving flags of pads 0 and 1.
constexpr int32_t Global_mi_StickMoving0 = 0x1b4;
constexpr int32_t Global_mi_StickMoving1 = 0x1b8;
constexpr int32_t Global_mav_PrevMoveStick = 0x1bc;
// Effect id made by the picture-band track.
constexpr int32_t Global_mi_BandEffectId = 0x1d8;
// Start of the end sequence's black fade; -1 when none.
constexpr int32_t Global_mf_BlackFadeStart = 0x1dc;
// Cleared at the start of every frame of the main track; other models set
// it during the frame.
constexpr int32_t Global_mi_FrameFlag = 0x1e0;
// Movement and camera sticks of this frame, every component negated, the
// movement stick's length limited to 1.
constexpr int32_t Global_mv_MoveStick = 0x1e4;
// Map key used by end modes 1 and 2.
constexpr int32_t Global_mk_EndMap = 0x200;
// Movie to play before a map change after a death; -1 none.
constexpr int32_t Global_mi_DeathMovie = 0x204;
// End mode: 0 none, 1 restart at map, 2 end movie then restart, 3 black
// fade only; -1 once the sequence is over.
constexpr int32_t Global_mi_EndMode = 0x208;
constexpr int32_t Global_mi_Trace = 0x20c;
// Debug toggle bits 0x08, 0x10, 0x20.
constexpr int32_t Global_mi_DebugBits = 0x210;
// Post-effect frame countdown of the end sequence.
constexpr int32_t Global_mi_PostEffectCountdown = 0x214;
constexpr int32_t Global_maf_CamMagnitude = 0x218;
constexpr int32_t Global_mi_CinematicCount = 0x224;
// Start of the end sequence's post-effect ramp; below 0 when not running.
constexpr int32_t Global_mf_RampStart = 0x228;
// The visibility cell the camera is in (0 none).
constexpr int32_t Global_mo_CurrentCell = 0x22c;
// Commit countdown in frames; -1 idle.
constexpr int32_t Global_mi_CommitDelay = 0x230;
constexpr int32_t Global_mi_PictureEffectId = 0x250;
// 1 when end mode 3 has finished its black fade.
constexpr int32_t Global_mi_EndFadeDone = 0x254;
constexpr int32_t Global_mv_CamStick = 0x258;
constexpr int32_t Global_mi_GameFlags = 0x28c;
// Movement-stick magnitude (at most 1).
constexpr int32_t Global_maf_StickMagnitude = 0x290;
constexpr int32_t Global_maf_StickMagnitude_Data = Global_maf_StickMagnitude + 4;
// Discard countdown in frames; -1 idle.
constexpr int32_t Global_mi_DiscardDelay = 0x29c;
// Input block start: while non-zero all input is reset every frame.
constexpr int32_t Global_mf_InputBlockStart = 0x2a0;
// Footstep and type-3 generators: [slot 0-1][index 1-5], the slot varying
// fastest.
constexpr int32_t Global_mao_FootstepParticles = 0x2a4;
constexpr int32_t Global_mao_Type3Particles = 0x2d4;
// Edge state 0/1/2 of the request word.
constexpr int32_t Global_mi_HoldEdge = 0x304;
// Restart wait marker: 0 or more makes the restart track wait 0.5 s first.
constexpr int32_t Global_mf_RestartWait = 0x308;
// Id of the end sequence's white fade; -1 none.
constexpr int32_t Global_mi_WhiteFadeId = 0x30c;
// Request word set by other models.
constexpr int32_t Global_mi_HoldRequest = 0x310;
// Weapon-hit particle generators, index 1-6, and those of type 2, index
// 1-5. After their headers they would run from 0x238 into the picture
// effect's id at 0x250 and from 0x278 into the game flags at 0x28c, so the
// two tables live after the block's other variables.
constexpr int32_t Global_mao_WeaponHitParticles = 0x314;
constexpr int32_t Global_mao_Type2Particles = 0x330;
constexpr uint32_t Global_C_BufferSize = 0x348;

constexpr int32_t Global_C_WeaponHitCount = 6;
constexpr int32_t Global_C_GroundIndexCount = 5;
constexpr int32_t Global_C_SlotCount = 2;

constexpr uint32_t Global_C_ObjectKey = 0x4E000254u;

extern const AI_tdst_ModelLayout Global_gst_Layout;
