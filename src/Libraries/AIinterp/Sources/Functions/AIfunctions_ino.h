#pragma once
// The pad-input functions: buttons down, just pressed and just released in
// this frame, the two sticks, and the input layer's switches. Buttons are bit
// numbers taken modulo 32; only pad 0 has input. Main thread only.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIengine.h"

struct MATH_tdst_Vector;

AI_Node* AI_EvalFunc_GAMEModeIs(AI_Node* node);
AI_Node* AI_EvalFunc_INOAlwaysFalse1(AI_Node* node);
AI_Node* AI_EvalFunc_INOButtonDown(AI_Node* node);
AI_Node* AI_EvalFunc_INOStickGet(AI_Node* node);
AI_Node* AI_EvalFunc_INOButtonJustPressed(AI_Node* node);
AI_Node* AI_EvalFunc_INOButtonJustReleased(AI_Node* node);
AI_Node* AI_EvalFunc_INOCameraStickGet(AI_Node* node);
AI_Node* AI_EvalFunc_INOSwitchSwap(AI_Node* node);
AI_Node* AI_EvalFunc_INODrop2(AI_Node* node);
AI_Node* AI_EvalFunc_INODrop3(AI_Node* node);
AI_Node* AI_EvalFunc_INOButtonsClear(AI_Node* node);
AI_Node* AI_EvalFunc_INOScriptPadValueSet(AI_Node* node);
AI_Node* AI_EvalFunc_INOScriptPadValueGet(AI_Node* node);
AI_Node* AI_EvalFunc_INOAlwaysFalse(AI_Node* node);
AI_Node* AI_EvalFunc_INOScriptPadValue2Set(AI_Node* node);
AI_Node* AI_EvalFunc_INOFrameStepFlagSet(AI_Node* node);

// The engine mode is always 0.
int32_t AI_EvalFunc_GAMEModeIs_C(int32_t mode);
// 255 while the button is down.
int32_t AI_EvalFunc_INOButtonDown_C(int32_t pad, int32_t button);
int32_t AI_EvalFunc_INOButtonJustPressed_C(int32_t pad, int32_t button);
int32_t AI_EvalFunc_INOButtonJustReleased_C(int32_t pad, int32_t button);
void AI_EvalFunc_INOStickGet_C(int32_t pad, MATH_tdst_Vector* out);
void AI_EvalFunc_INOCameraStickGet_C(int32_t pad, MATH_tdst_Vector* out);
void AI_EvalFunc_INOButtonsClear_C(int32_t pad);
void AI_EvalFunc_INOScriptPadValueSet_C(int32_t value);
int32_t AI_EvalFunc_INOScriptPadValueGet_C();
void AI_EvalFunc_INOFrameStepFlagSet_C(int32_t value);
