#pragma once
// Compiled bodies of one or two statements that many models bind under keys
// of their own: the channels' idle track, the raise of the lowest game flag
// and the write of channel number 8. (The bodies that enable or empty the
// message box are AI_trk_EnableMessages and AI_trk_DropMessages.)

#include <cstdint>

// Keys bound to EventChannel_trk_Idle, one per channel model.
constexpr uint32_t EventChannel_C_Key_Idle84 = 0x8A000650u;
constexpr uint32_t EventChannel_C_Key_Idle92 = 0x8A000644u;
constexpr uint32_t EventChannel_C_Key_Idle106 = 0x8A000482u;
constexpr uint32_t EventChannel_C_Key_Idle121 = 0x640016E9u;
constexpr uint32_t EventChannel_C_Key_Idle126 = 0x8A000259u;
constexpr uint32_t EventChannel_C_Key_Idle132 = 0x8A000283u;
constexpr uint32_t EventChannel_C_Key_Idle139 = 0x64001456u;
constexpr uint32_t EventChannel_C_Key_Idle142 = 0x8A0001AFu;
constexpr uint32_t EventChannel_C_Key_Idle150 = 0x8A00021Cu;
constexpr uint32_t EventChannel_C_Key_Idle156 = 0x8A00013Bu;
constexpr uint32_t EventChannel_C_Key_Idle161 = 0x64000B28u;
constexpr uint32_t EventChannel_C_Key_Idle165 = 0x64000AFDu;
constexpr uint32_t EventChannel_C_Key_Idle172 = 0x8A00001Eu;
constexpr uint32_t EventChannel_C_Key_Idle180 = 0x64000983u;
constexpr uint32_t EventChannel_C_Key_Idle189 = 0x6400094Du;
constexpr uint32_t EventChannel_C_Key_Idle195 = 0x64000931u;
constexpr uint32_t EventChannel_C_Key_Idle204 = 0x64000886u;
constexpr uint32_t EventChannel_C_Key_Idle210 = 0x6400074Cu;
constexpr uint32_t EventChannel_C_Key_Idle216 = 0x640007F6u;
constexpr uint32_t EventChannel_C_Key_Idle218 = 0x640005EBu;
constexpr uint32_t EventChannel_C_Key_Idle264 = 0x8A0003F8u;
constexpr uint32_t EventChannel_C_Key_Idle270 = 0x640014B8u;

// Keys of the other shared bodies.
constexpr uint32_t EventChannel_C_Key_DropMessages80 = 0x32019B5Eu;
constexpr uint32_t EventChannel_C_Key_RaiseGameFlag81 = 0x32019B62u;
constexpr uint32_t EventChannel_C_Key_RaiseGameFlag83 = 0x32011B10u;
constexpr uint32_t EventChannel_C_Key_SetChannelNumber8 = 0x8A000707u;
// Keys of the action objects and the prompt zone bound to the body that
// enables the message box.
constexpr uint32_t EventChannel_C_Key_EnableMessages96 = 0x3200E5DFu;
constexpr uint32_t EventChannel_C_Key_EnableMessages101 = 0x3200E604u;
constexpr uint32_t EventChannel_C_Key_EnableMessages109 = 0x33002802u;

// The script order a channel object takes: ahead of objects left at the
// default (127), so that channels read their messages before the others run.
constexpr int32_t EventChannel_C_ScriptOrder = 100;

// Track: gives the current object its message box and the channel's script
// order; returns 1000.
int32_t EventChannel_trk_Idle();
// Track: sets the lowest bit of Global's game flags, clears none; returns
// 1000.
int32_t EventChannel_trk_RaiseGameFlag1();
// Track: writes 8 into the game state's channel number; returns 1000.
int32_t EventChannel_trk_SetChannelNumber8();
