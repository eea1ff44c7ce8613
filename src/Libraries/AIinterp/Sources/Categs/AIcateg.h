#pragma once
// Node categories and fields (the category and field dispatch tables live
// here), and the element addressing that compiled code uses.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIengine.h"

// The skip handler: no effect, the next node.
AI_Node* AI_SkipNode(AI_Node* node);

// Element addresses of arrays (dimension words first, then the elements);
// the first index argument is the array's last index, the one that varies
// fastest. Indexes are not compared with the dimensions.
uint8_t* AI_ArrayElement1(int type, uint8_t* base, int32_t a);
uint8_t* AI_ArrayElement2(int type, uint8_t* base, int32_t a, int32_t b);
uint8_t* AI_ArrayElement3(int type, uint8_t* base, int32_t a, int32_t b, int32_t c);
