#pragma once
// Array and bit-array script functions (10500-10525). Main thread only.
//
// The table handlers receive arrays by reference and bound every element
// they touch by the array's size (its dimension word and the storage it
// lies in); the direct bodies trust their caller's counts, since compiled
// code sizes its own arrays.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

// Number of elements of elem_size bytes a script array argument may use
// from `first` on: the storage left there, and for a variable or local
// array also its dimension word. 0 for an address outside script storage.
uint32_t AI_ArrayCapacity(const void* first, uint32_t elem_size);
// Takes an array argument off the value stack: the address of its first
// element and its capacity in elements.
struct AI_tdst_ArrayArg {
    void* p_First;
    uint32_t ul_Capacity;
};
AI_tdst_ArrayArg AI_TakeArray(uint32_t elem_size);
// A count argument limited to 0..capacity.
uint32_t AI_BoundCount(int32_t count, uint32_t capacity);

// The script arrays shared as a global bit array (null until 10517 sets
// it) and the number of its elements.
extern uint32_t* ARR_gpl_GlobalBitArray;
extern uint32_t ARR_gul_GlobalBitArraySize;

// ------------------------------------------------------------------ direct bodies
// Object arrays hold 32-bit object values: 0 and -1 name no object.
void AI_EvalFunc_ARRCopy_C(uint32_t* destination, const uint32_t* source, int32_t n);
int32_t AI_EvalFunc_ARRFind_C(const uint32_t* array, int32_t count, uint32_t value);
int32_t AI_EvalFunc_ARRFindMasked_C(const uint32_t* array, int32_t count, int32_t mask, int32_t value);
int32_t AI_EvalFunc_ARRBitFieldGet_C(int32_t value, int32_t shift, int32_t count);
int32_t AI_EvalFunc_ARRNearestObjectFind_C(const uint32_t* array, int32_t count,
                                           const MATH_tdst_Vector* position);
int32_t AI_EvalFunc_ARRBestAlignedObjectFind_C(const uint32_t* array, int32_t count,
                                               const MATH_tdst_Vector* origin, const MATH_tdst_Vector* direction,
                                               float weight);
// Normalises the caller's direction in place.
int32_t AI_EvalFunc_ARRBestAlignedBVFind_C(const uint32_t* array, int32_t count,
                                           const MATH_tdst_Vector* origin, MATH_tdst_Vector* direction, float weight);
int32_t AI_EvalFunc_ARRObjectsFilter_C(uint32_t* array, int32_t count, int32_t any_mask,
                                       int32_t none_mask, int32_t kind);
int32_t AI_EvalFunc_ARRBitTest_C(const uint32_t* array, int32_t n);
int32_t AI_EvalFunc_ARRBitsMatchAll_C(const uint32_t* bits, const int32_t* numbers, const int32_t* wanted,
                                      int32_t count, int32_t skip);
int32_t AI_EvalFunc_ARRBitsMatchAny_C(const uint32_t* bits, const int32_t* numbers, const int32_t* wanted,
                                      int32_t count, int32_t skip);
int32_t AI_EvalFunc_ARRBitConditionsTest_C(const uint32_t* bits, int32_t c1, int32_t c2, int32_t c3, int32_t c4);

// ------------------------------------------------------------------ table handlers
AI_Node* AI_EvalFunc_ARRCopy(AI_Node* node);
AI_Node* AI_EvalFunc_ARRFind(AI_Node* node);
AI_Node* AI_EvalFunc_ARRFindB(AI_Node* node);
AI_Node* AI_EvalFunc_ARRFindMasked(AI_Node* node);
AI_Node* AI_EvalFunc_ARRBitFieldGet(AI_Node* node);
AI_Node* AI_EvalFunc_ARRNearestObjectFind(AI_Node* node);
AI_Node* AI_EvalFunc_ARRBestAlignedObjectFind(AI_Node* node);
AI_Node* AI_EvalFunc_ARRBestAlignedBVFind(AI_Node* node);
AI_Node* AI_EvalFunc_ARRObjectsFilter(AI_Node* node);
AI_Node* AI_EvalFunc_ARRObjectsByFlagsFilter(AI_Node* node);
AI_Node* AI_EvalFunc_ARRObjectsByControlFlagsFilter(AI_Node* node);
AI_Node* AI_EvalFunc_ARRBitSet(AI_Node* node);
AI_Node* AI_EvalFunc_ARRBitClear(AI_Node* node);
AI_Node* AI_EvalFunc_ARRBitToggle(AI_Node* node);
AI_Node* AI_EvalFunc_ARRBitTest(AI_Node* node);
AI_Node* AI_EvalFunc_ARRBitRangeSet(AI_Node* node);
AI_Node* AI_EvalFunc_ARRBitRangeClear(AI_Node* node);
AI_Node* AI_EvalFunc_ARRBitsMatchAll(AI_Node* node);
AI_Node* AI_EvalFunc_ARRBitsMatchAny(AI_Node* node);
AI_Node* AI_EvalFunc_ARRBitConditionsTest(AI_Node* node);
AI_Node* AI_EvalFunc_ARRGlobalBitArraySet(AI_Node* node);
AI_Node* AI_EvalFunc_ARRGlobalBitSet(AI_Node* node);
AI_Node* AI_EvalFunc_ARRGlobalBitClear(AI_Node* node);
AI_Node* AI_EvalFunc_ARRGlobalBitTest(AI_Node* node);
