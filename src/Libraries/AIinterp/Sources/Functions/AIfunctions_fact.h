/*
 * Declares two ways into the same factory functions: _C bodies with plain arguments for direct
 * calls, and handlers that take the current script node and return the one after it. Both work on
 * shared state, the entry selected in the target instance, so SelectOrCreate or Select has to come
 * before the value functions. A getter for a position, sight or integer also needs that value to
 * be present in the entry, or the program stops; FlagTest asks without that risk and answers 0
 * when no entry is selected.
 */
#pragma once
// Factory script functions 16000-16016: they act on the entry the target
// instance has selected. Main thread only.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIengine.h"

void AI_EvalFunc_FACTPositionSet_C(const MATH_tdst_Vector* position);
void AI_EvalFunc_FACTSightSet_C(const MATH_tdst_Vector* sight);
void AI_EvalFunc_FACTIntSet_C(int32_t value);
void AI_EvalFunc_FACTPositionGet_C(MATH_tdst_Vector* out);
void AI_EvalFunc_FACTSightGet_C(MATH_tdst_Vector* out);
int32_t AI_EvalFunc_FACTIntGet_C();
int32_t AI_EvalFunc_FACTFlagTest_C(int32_t mask);
void AI_EvalFunc_FACTSelectOrCreate_C(uint32_t key);
int32_t AI_EvalFunc_FACTSelect_C(uint32_t key);
void AI_EvalFunc_FACTCommitAll_C();
void AI_EvalFunc_FACTValueSet_C(int32_t index, int32_t value);
int32_t AI_EvalFunc_FACTValueGet_C(int32_t index);
void AI_EvalFunc_FACTFloatSet_C(int32_t index, float value);
float AI_EvalFunc_FACTFloatGet_C(int32_t index);
void AI_EvalFunc_FACTClearAll_C();
void AI_EvalFunc_FACTCommit_C();

AI_Node* AI_EvalFunc_FACTPositionSet(AI_Node* node);
AI_Node* AI_EvalFunc_FACTSightSet(AI_Node* node);
AI_Node* AI_EvalFunc_FACTIntSet(AI_Node* node);
AI_Node* AI_EvalFunc_FACTPositionGet(AI_Node* node);
AI_Node* AI_EvalFunc_FACTSightGet(AI_Node* node);
AI_Node* AI_EvalFunc_FACTIntGet(AI_Node* node);
AI_Node* AI_EvalFunc_FACTFlagTest(AI_Node* node);
AI_Node* AI_EvalFunc_FACTSelectOrCreate(AI_Node* node);
AI_Node* AI_EvalFunc_FACTReset(AI_Node* node);
AI_Node* AI_EvalFunc_FACTSelect(AI_Node* node);
AI_Node* AI_EvalFunc_FACTCommitAll(AI_Node* node);
AI_Node* AI_EvalFunc_FACTValueSet(AI_Node* node);
AI_Node* AI_EvalFunc_FACTValueGet(AI_Node* node);
AI_Node* AI_EvalFunc_FACTFloatSet(AI_Node* node);
AI_Node* AI_EvalFunc_FACTFloatGet(AI_Node* node);
AI_Node* AI_EvalFunc_FACTClearAll(AI_Node* node);
AI_Node* AI_EvalFunc_FACTCommit(AI_Node* node);
