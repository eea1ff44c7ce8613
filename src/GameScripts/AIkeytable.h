#pragma once
// The table that binds script functions of the data to compiled functions:
// (.ofc file key, compiled entry) pairs ended by the key -1, searched
// linearly by the function loader.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIstruct.h"

struct AI_tdst_KeyToNativeCode {
    uint32_t ul_Key;
    AI_tdpfi_NativeCode pfn_NativeCode;
};

constexpr uint32_t AI_C_NativeKeyEnd = 0xFFFFFFFFu;

// The game's pairs, then the terminator.
extern const AI_tdst_KeyToNativeCode AI_gast_KeyToNativeCode[];
// Pairs in AI_gast_KeyToNativeCode, the terminator included.
int AI_GetNativeKeyCount();

// A second table that only tests fill: the binder searches it after the
// game's, so that compiled test functions bind by key like game code. Null
// (the default) for none; the table ends with the key -1 like the game's.
extern const AI_tdst_KeyToNativeCode* AI_gpst_TestKeyToNativeCode;

// True when some compiled code can be bound: either table holds more than
// its terminator.
bool AI_b_NativeCodePresent();
// The compiled entry bound to a key: the game's table first, then the test
// table; null when neither holds the key.
AI_tdpfi_NativeCode AI_pfn_FindNativeCode(uint32_t key);
