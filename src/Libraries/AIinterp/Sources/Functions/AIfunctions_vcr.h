/*
 * Declares the script functions in up to two forms: a direct body ending in _C, which takes plain
 * C++ arguments, and a handler that takes an AI_Node and returns one. VCRRestart and
 * VCRRewindSpeedGet are declared here only as handlers, and OBJExtFlags2Get_C only as a direct
 * body. No signature carries a recorder, so a caller cannot choose one; the calls that concern a
 * single object take it as a pointer.
 */
#pragma once
// Rewind-recorder script functions (15750-15757, 15785-15795): recording,
// holding, rewinding and its speed, the recorded time, the objects' players,
// and the test of an object's extended flags 2. Main thread only. Without a
// recorder every function does nothing and the readers answer 0.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIengine.h"

// A forward declaration is enough, as the object is only passed by pointer here.
struct OBJ_tdst_GameObject;

// ------------------------------------------------------------------ direct bodies
void AI_EvalFunc_VCRRecordStart_C();
// Returns an integer, where VCRRecordStart_C and VCRRewindStart_C return nothing.
int32_t AI_EvalFunc_VCRHoldStart_C();
void AI_EvalFunc_VCRRecordResume_C();
void AI_EvalFunc_VCRReset_C();
void AI_EvalFunc_VCRRecordedTimeSpend_C(float seconds);
void AI_EvalFunc_VCRRewindStart_C();
void AI_EvalFunc_VCRRewindPhaseAdvance_C();
void AI_EvalFunc_VCRRewindStop_C();
void AI_EvalFunc_VCRRewindSpeedSet_C(float speed);
float AI_EvalFunc_VCRRecordedRatioGet_C();
int32_t AI_EvalFunc_VCRIsRecording_C();
int32_t AI_EvalFunc_VCRIsRewinding_C();
int32_t AI_EvalFunc_VCRIsRewindState5_C();
void AI_EvalFunc_VCRPlayerFlagSet_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_VCRPlayerRemove_C(OBJ_tdst_GameObject* o);
// This call and the next have the same signature, so swapping one for the other still compiles.
int32_t AI_EvalFunc_OBJExtFlags2Test_C(OBJ_tdst_GameObject* o, uint32_t mask);
int32_t AI_EvalFunc_OBJExtFlags2Get_C(OBJ_tdst_GameObject* o, uint32_t mask);

// ------------------------------------------------------------------ table handlers
AI_Node* AI_EvalFunc_VCRRecordStart(AI_Node* node);
AI_Node* AI_EvalFunc_VCRRestart(AI_Node* node);
AI_Node* AI_EvalFunc_VCRHoldStart(AI_Node* node);
AI_Node* AI_EvalFunc_VCRRecordResume(AI_Node* node);
AI_Node* AI_EvalFunc_VCRReset(AI_Node* node);
AI_Node* AI_EvalFunc_VCRRecordedTimeSpend(AI_Node* node);
AI_Node* AI_EvalFunc_VCRRewindStart(AI_Node* node);
AI_Node* AI_EvalFunc_VCRRewindPhaseAdvance(AI_Node* node);
AI_Node* AI_EvalFunc_VCRRewindStop(AI_Node* node);
AI_Node* AI_EvalFunc_VCRRewindSpeedGet(AI_Node* node);
AI_Node* AI_EvalFunc_VCRRewindSpeedSet(AI_Node* node);
AI_Node* AI_EvalFunc_VCRRecordedRatioGet(AI_Node* node);
AI_Node* AI_EvalFunc_VCRIsRecording(AI_Node* node);
AI_Node* AI_EvalFunc_VCRIsRewinding(AI_Node* node);
AI_Node* AI_EvalFunc_VCRIsRewindState5(AI_Node* node);
AI_Node* AI_EvalFunc_VCRPlayerFlagSet(AI_Node* node);
AI_Node* AI_EvalFunc_VCRPlayerRemove(AI_Node* node);
AI_Node* AI_EvalFunc_OBJExtFlags2Test(AI_Node* node);
