#pragma once
// Sorted key arrays: the engine's map from a 32-bit key to a 32-bit value, a
// growable array of pairs kept in ascending key order and searched by halving.
// No locks: an array belongs to its owner, and the search hint is shared only
// by the main thread and the world-list loader thread, which take turns.

#include <cstdint>

struct TAB_tdst_KeyArrayElem {
    uint32_t ul_Key;
    uint32_t ul_Value;
};

struct TAB_tdst_KeyArray {
    TAB_tdst_KeyArrayElem* p_Pairs;  // main allocator; null while the capacity is 0
    int32_t i_Count;
    int32_t i_Capacity;
    int32_t i_GrowStep;
};

// 1 normally: inserts keep the order and replace an existing key's value.
// Bulk loaders clear it to append, then sort once and set it again.
extern uint32_t TAB_gb_SortedInsert;
// Set by every search: the last pair below the searched key (null when none);
// on a match, the pair before the match. Insert and remove use it right after
// their own search.
extern TAB_tdst_KeyArrayElem* LOA_gpst_LastSearch;

// Capacity and grow step both become `capacity`; a capacity above 0 allocates.
void TAB_KeyArrayInit(TAB_tdst_KeyArray* array, int32_t capacity);
// Frees the pairs; count and capacity become 0, the grow step stays.
void TAB_KeyArrayFree(TAB_tdst_KeyArray* array);
// The key's value, 0xFFFFFFFF when absent.
uint32_t TAB_KeyArraySearch(uint32_t key, TAB_tdst_KeyArray* array);
void TAB_KeyArrayInsert(uint32_t key, uint32_t value, TAB_tdst_KeyArray* array);
// Removes the key's pair and hands back its value (0 when absent).
void TAB_KeyArrayRemove(uint32_t key, TAB_tdst_KeyArray* array, uint32_t* out_value);
void TAB_KeyArraySort(TAB_tdst_KeyArray* array);
// -1, 0 or 1 comparing the keys of two pairs as unsigned values.
int TAB_KeyArrayCompare(const void* a, const void* b);
