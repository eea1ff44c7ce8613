#pragma once
// Keywords of the node language (the keyword dispatch table lives here).

#include <cstdint>

// True for the keywords whose node value is a jump distance in nodes.
bool AI_IsJumpKeyword(uint32_t id);
