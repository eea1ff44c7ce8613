#pragma once
// The AI module's script functions over tracks and whole instances: giving,
// clearing and reading track functions, running a function at once, the
// main-actor table, the model test, the update-order key, the frame slots,
// event callbacks and reinitialisation. Compiled code calls the direct
// bodies; nodes reach the handlers through the function table. Main thread
// only, inside the script pass.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIengine.h"

struct OBJ_tdst_GameObject;

// Where a track given this function resumes first: its first node, or -1
// for compiled code without nodes.
uintptr_t AI_FunctionStartWord(const AI_Function* function);

// ------------------------------------------------------------------ tracks
int32_t AI_EvalFunc_AITrackIs_C(int32_t track, AI_Function* function);
int32_t AI_EvalFunc_AIExecute_C(AI_Function* function);
void AI_EvalFunc_AITrackSet_C(int32_t track, AI_Function* function);
void AI_EvalFunc_AITrackClear_C(int32_t track);
void AI_EvalFunc_AITrackCurChange_C(AI_Function* function);
int32_t AI_EvalFunc_AITrackCurClear_C();
int32_t AI_EvalFunc_AITrackCurChangeNow_C(AI_Function* function);
AI_Function* AI_EvalFunc_AITrackGet_C(int32_t track);
// The timed wait's direct body: the running track's delay in seconds.
void AI_EvalFunc_AITrackDelaySet_C(float seconds);

// ------------------------------------------------------------------ instances
int32_t AI_EvalFunc_AIFrameParity_C(const OBJ_tdst_GameObject* o);
int32_t AI_EvalFunc_AIFrameSlot5_C(const OBJ_tdst_GameObject* o);
int32_t AI_EvalFunc_AIFrameSlot11_C(const OBJ_tdst_GameObject* o);
int32_t AI_EvalFunc_AIModelIs_C(const OBJ_tdst_GameObject* o, const AI_Model* model);
void AI_EvalFunc_AISortPrioritySet_C(OBJ_tdst_GameObject* o, int32_t key);
// Main actors 0 (the player) and 1 (the companion); other indexes are
// refused: nothing is stored and the getter gives null.
void AI_EvalFunc_AIMainActorSet_C(OBJ_tdst_GameObject* o, int32_t n);
OBJ_tdst_GameObject* AI_EvalFunc_AIMainActorGet_C(int32_t n);
int32_t AI_EvalFunc_AIMainActorClear_C(int32_t n);
void AI_EvalFunc_AIEventCallbackAdd_C(OBJ_tdst_GameObject* run_as, OBJ_tdst_GameObject* holder, int32_t event,
                                      AI_Function* function);
void AI_EvalFunc_AIEventCallbackRemove_C(OBJ_tdst_GameObject* run_as, OBJ_tdst_GameObject* holder, int32_t event,
                                         AI_Function* function);

// ------------------------------------------------------------------ handlers
AI_Node* AI_EvalFunc_AIFrameParity(AI_Node* node);
AI_Node* AI_EvalFunc_AIFrameSlot5(AI_Node* node);
AI_Node* AI_EvalFunc_AIFrameSlot11(AI_Node* node);
AI_Node* AI_EvalFunc_AITrackIs(AI_Node* node);
AI_Node* AI_EvalFunc_AIExecute(AI_Node* node);
AI_Node* AI_EvalFunc_AITrackSet(AI_Node* node);
AI_Node* AI_EvalFunc_AITrackClear(AI_Node* node);
AI_Node* AI_EvalFunc_AITrackCurChange(AI_Node* node);
AI_Node* AI_EvalFunc_AITrackCurClear(AI_Node* node);
AI_Node* AI_EvalFunc_AITrackCurChangeNow(AI_Node* node);
AI_Node* AI_EvalFunc_AITrackGet(AI_Node* node);
AI_Node* AI_EvalFunc_AITrackCurGet(AI_Node* node);
AI_Node* AI_EvalFunc_AIModelIs(AI_Node* node);
AI_Node* AI_EvalFunc_AISortPriorityGet(AI_Node* node);
AI_Node* AI_EvalFunc_AISortPrioritySet(AI_Node* node);
AI_Node* AI_EvalFunc_AIMainActorSet(AI_Node* node);
AI_Node* AI_EvalFunc_AIMainActorGet(AI_Node* node);
AI_Node* AI_EvalFunc_AIEventCallbackAdd(AI_Node* node);
AI_Node* AI_EvalFunc_AIEventCallbackRemove(AI_Node* node);
AI_Node* AI_EvalFunc_AITrackCurIndexGet(AI_Node* node);
AI_Node* AI_EvalFunc_AIMainActorClear(AI_Node* node);
AI_Node* AI_EvalFunc_AIGlobalReinit(AI_Node* node);
AI_Node* AI_EvalFunc_AIReinit(AI_Node* node);
