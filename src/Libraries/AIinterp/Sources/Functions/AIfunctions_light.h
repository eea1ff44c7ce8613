#pragma once
// The object light functions (the light graphic object an object carries)
// and the display-wide draw flag 0x4000. Every light function does nothing,
// or gives 0, for an object without a light. Main thread only.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIengine.h"

struct OBJ_tdst_GameObject;

void AI_EvalFunc_OBJLightRangesSet_C(OBJ_tdst_GameObject* o, float near_range, float far_range);
void AI_EvalFunc_OBJLightFlagSet_C(OBJ_tdst_GameObject* o, int32_t bit, int32_t on);

AI_Node* AI_EvalFunc_OBJLightColorGet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJLightColorSet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJLightRangesSet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJLightNearGet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJLightFarGet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJLightFlagSet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJLightFlagTest(AI_Node* node);
AI_Node* AI_EvalFunc_OBJDisplayFlagSet(AI_Node* node);
