#pragma once
// The object model of key 0x320000DC, which the data names by key only: an
// object of it held by the hero is told through its flag at +4 when the hero
// is hurt; the hero's object interaction sets the same flag to 1. Its own
// issue names the model and adds the rest of its block.

#include <cstdint>

#include "GameScripts/AIlayout.h"

constexpr int32_t HeldInteractive_mi_InteractFlag = 4;

constexpr uint32_t HeldInteractive_C_ModelKey = 0x320000DCu;

extern const AI_tdst_ModelLayout HeldInteractive_gst_Layout;
