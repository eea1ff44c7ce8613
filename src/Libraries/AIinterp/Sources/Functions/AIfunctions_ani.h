/*
 * Declares the animation calls that scripts reach, in two layers: direct bodies ending in _C,
 * which take plain C++ arguments, and table handlers, which take and return an AI_Node*. Each
 * direct body has a handler of the same name without the suffix, while some handlers, such as the
 * layer flag ones, stand alone. Layer calls pick their layer by argument, but the blend calls take
 * none because they act on layer 0. Callers from C++ use the _C forms, since a handler's signature
 * has no room for a script's arguments or its result.
 */
#pragma once
// Animation script functions (13000-13023, 13100-13110): layer frequency,
// frame and flags, bone geometry, layer 0's blend channels and music sync.
// Main thread only. A layer index outside 0-3, a layer that does not exist
// or a channel index at or past the channel count is refused: getters give
// 0 (0.0, null) and setters change nothing.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIengine.h"

// Declared only by name, as pointers are all this header needs; code that reads an object's fields
// must include its full definition.
struct OBJ_tdst_GameObject;

// ------------------------------------------------------------------ direct bodies
float AI_EvalFunc_ANILayerFrequencyGet_C(OBJ_tdst_GameObject* o, int32_t layer);
void AI_EvalFunc_ANILayerFrequencySet_C(OBJ_tdst_GameObject* o, int32_t layer, float frequency);
// A refused layer also answers 0.0, so the result alone cannot tell a refusal from a real frame
// 0.0.
float AI_EvalFunc_ANIFrameGet_C(OBJ_tdst_GameObject* o, int32_t layer);
void AI_EvalFunc_ANIFrameSet_C(OBJ_tdst_GameObject* o, int32_t layer, float frame, int32_t refresh);
int32_t AI_EvalFunc_ANIFrameCountGet_C(OBJ_tdst_GameObject* o, int32_t layer);
int32_t AI_EvalFunc_ANILayerModeGet_C(OBJ_tdst_GameObject* o, int32_t layer);
void AI_EvalFunc_ANILayerModeSet_C(OBJ_tdst_GameObject* o, int32_t layer, int32_t mode);
// The range rule at the top speaks of layers and channels. It promises nothing about bone or
// geometry numbers, so don't lean on it here.
void AI_EvalFunc_ANIBoneGeometrySet_C(OBJ_tdst_GameObject* o, int32_t bone, int32_t geometry);
// Null is a possible answer, so test the result before using it.
OBJ_tdst_GameObject* AI_EvalFunc_ANIBoneObjectGet_C(OBJ_tdst_GameObject* o, int32_t bone);
int32_t AI_EvalFunc_ANIFlag2Get_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_ANILayerEndSet_C(OBJ_tdst_GameObject* o);
OBJ_tdst_GameObject* AI_EvalFunc_ANIBoneGeometryObjectGet_C(OBJ_tdst_GameObject* o, int32_t bone, int32_t geometry);
// `objects` holds count 32-bit object values.
void AI_EvalFunc_ANIMusicSync_C(const uint32_t* objects, int32_t count, float offset);

int32_t AI_EvalFunc_ANIIsMultiBlend_C(OBJ_tdst_GameObject* o);
int32_t AI_EvalFunc_ANIBlendChannelIsSet_C(OBJ_tdst_GameObject* o, int32_t channel);
void AI_EvalFunc_ANIBlendReset_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_ANIBlendWeightSet_C(OBJ_tdst_GameObject* o, int32_t channel, float weight);
// As with the frame, 0.0 can mean a zero weight or a refused channel; compare the channel with the
// count first if the difference matters.
float AI_EvalFunc_ANIBlendWeightGet_C(OBJ_tdst_GameObject* o, int32_t channel);
void AI_EvalFunc_ANIBlendChannelFlagsSet_C(OBJ_tdst_GameObject* o, int32_t channel, int32_t on, int32_t enabled);
int32_t AI_EvalFunc_ANIBlendChannelFlagGet_C(OBJ_tdst_GameObject* o, int32_t channel);
void AI_EvalFunc_ANIPoseRefresh_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_ANIBlendFlagSet_C(OBJ_tdst_GameObject* o, int32_t on);

// The music time that 13023 aligns to: seconds into the current music
// event while it plays, else -1.
float AI_ANIMusicTime();

// ------------------------------------------------------------------ table handlers
AI_Node* AI_EvalFunc_ANILayerFrequencyGet(AI_Node* node);
// Setters return a node just as getters do: the return value belongs to the interpreter and is not
// the script's result.
AI_Node* AI_EvalFunc_ANILayerFrequencySet(AI_Node* node);
AI_Node* AI_EvalFunc_ANIFrameGet(AI_Node* node);
AI_Node* AI_EvalFunc_ANIFrameSet(AI_Node* node);
AI_Node* AI_EvalFunc_ANIFrameCountGet(AI_Node* node);
AI_Node* AI_EvalFunc_ANIMinusOneGet(AI_Node* node);
AI_Node* AI_EvalFunc_ANILayerFlagsGet(AI_Node* node);
AI_Node* AI_EvalFunc_ANILayerFlagsSet(AI_Node* node);
AI_Node* AI_EvalFunc_ANILayerFlagsTest(AI_Node* node);
AI_Node* AI_EvalFunc_ANILayerModeGet(AI_Node* node);
AI_Node* AI_EvalFunc_ANILayerModeSet(AI_Node* node);
AI_Node* AI_EvalFunc_ANIBoneGeometrySet(AI_Node* node);
AI_Node* AI_EvalFunc_ANIBoneObjectGet(AI_Node* node);
AI_Node* AI_EvalFunc_ANIFlag2Get(AI_Node* node);
AI_Node* AI_EvalFunc_ANILayerEndSet(AI_Node* node);
AI_Node* AI_EvalFunc_ANIRebuildFromModel(AI_Node* node);
AI_Node* AI_EvalFunc_ANIBoneGeometryGet(AI_Node* node);
AI_Node* AI_EvalFunc_ANIBoneGeometryObjectGet(AI_Node* node);
AI_Node* AI_EvalFunc_ANISecondLayerFlagTest(AI_Node* node);
AI_Node* AI_EvalFunc_ANIMusicSync(AI_Node* node);

AI_Node* AI_EvalFunc_ANIIsMultiBlend(AI_Node* node);
AI_Node* AI_EvalFunc_ANIBlendChannelIsSet(AI_Node* node);
AI_Node* AI_EvalFunc_ANIBlendReset(AI_Node* node);
AI_Node* AI_EvalFunc_ANIBlendWeightSet(AI_Node* node);
AI_Node* AI_EvalFunc_ANIBlendWeightGet(AI_Node* node);
AI_Node* AI_EvalFunc_ANIBlendChannelFlagsSet(AI_Node* node);
AI_Node* AI_EvalFunc_ANIBlendChannelFlagGet(AI_Node* node);
AI_Node* AI_EvalFunc_ANIBlendChannelIsFlag8Clear(AI_Node* node);
AI_Node* AI_EvalFunc_ANIPoseRefresh(AI_Node* node);
AI_Node* AI_EvalFunc_ANIBlendFlagSet(AI_Node* node);
AI_Node* AI_EvalFunc_ANIBlendFlagGet(AI_Node* node);
