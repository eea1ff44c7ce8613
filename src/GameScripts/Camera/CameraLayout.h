#pragma once
// The two request flags of the camera (object key 0xCC000403) that
// Camera->fn_SetRequestFlag sets and the hero's code names by place. The
// camera's own code adds the rest of its block and keeps these two places.

#include <cstdint>

#include "GameScripts/AIlayout.h"

// Set to 1 by a request of kind 0.
constexpr int32_t Camera_mi_RequestFlag0 = 492;
// Set to 1 by a request of kind 1.
constexpr int32_t Camera_mi_RequestFlag1 = 756;

constexpr uint32_t Camera_C_ObjectKey = 0xCC000403u;

extern const AI_tdst_ModelLayout Camera_gst_Layout;
