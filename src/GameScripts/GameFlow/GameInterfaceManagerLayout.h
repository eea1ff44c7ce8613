#pragma once
// The interface manager's effect mode (object key 0x0E00027F), which the
// hero's time powers set directly. The interface's own code adds the rest of
// its block.

#include <cstdint>

#include "GameScripts/AIlayout.h"

// The interface effect shown with a time effect: 0 none, 1 to 3 the effects.
constexpr int32_t GameInterfaceManager_mi_EffectMode = 12;

constexpr uint32_t GameInterfaceManager_C_ObjectKey = 0x0E00027Fu;

extern const AI_tdst_ModelLayout GameInterfaceManager_gst_Layout;
