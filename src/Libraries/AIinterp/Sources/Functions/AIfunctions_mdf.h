#pragma once
// Modifier script functions: object chains, point dynamics, spring surfaces,
// scripted poses, palette effects, motion trails, light-shaft noise and
// surface-sprite shells. Each finds its modifier in a chain and writes the
// type data or calls the type's operation; without the modifier getters
// answer 0, 0.0, -1 or null and setters change nothing. Main thread only.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;
struct MDF_tdst_LightShafts;

// The data of the object's type-23 modifier with that instance id, null
// when none (also for a null object or one without an extended record).
MDF_tdst_LightShafts* MDF_FindNoiseEffect(OBJ_tdst_GameObject* o, uint32_t id);

void AI_EvalFunc_MDFObjectChainActivate_C(OBJ_tdst_GameObject* o, int32_t unused, uint32_t bits);
void AI_EvalFunc_MDFObjectChainLinkPull_C(OBJ_tdst_GameObject* link, const MATH_tdst_Vector* v, float amount);
void AI_EvalFunc_MDFObjectChainLinkPush_C(OBJ_tdst_GameObject* link, const MATH_tdst_Vector* v);
void AI_EvalFunc_MDFObjectChainLinkAdd_C(OBJ_tdst_GameObject* link, float amount);
void AI_EvalFunc_MDFObjectChainForcesClear_C(OBJ_tdst_GameObject* link);

OBJ_tdst_GameObject* AI_EvalFunc_MDFPointDynamicsStateGet_C(OBJ_tdst_GameObject* o);
// Mean step of the free points over the squared frame time; 0.0 when no
// point is free.
float AI_EvalFunc_MDFPointDynamicsSumGet_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_MDFPointDynamicsTargetSet_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* a,
                                             const MATH_tdst_Vector* b);
void AI_EvalFunc_MDFPointDynamicsReset_C(OBJ_tdst_GameObject* o);

// Negative indexes are out of range like those at or past the count.
void AI_EvalFunc_MDFScriptedPoseCountSet_C(OBJ_tdst_GameObject* o, int32_t count);
void AI_EvalFunc_MDFScriptedPoseEntrySet_C(OBJ_tdst_GameObject* o, int32_t index, const MATH_tdst_Vector* a,
                                           const MATH_tdst_Vector* b, const MATH_tdst_Vector* c,
                                           const MATH_tdst_Vector* d);
void AI_EvalFunc_MDFScriptedPoseEntrySlotSet_C(OBJ_tdst_GameObject* o, int32_t index, int32_t slot);
int32_t AI_EvalFunc_MDFScriptedPoseEntrySlotGet_C(OBJ_tdst_GameObject* o, int32_t index);
void AI_EvalFunc_MDFScriptedPoseEntryActiveSet_C(OBJ_tdst_GameObject* o, int32_t index, int32_t value);
OBJ_tdst_GameObject* AI_EvalFunc_MDFScriptedPoseObjectGet_C(OBJ_tdst_GameObject* o, int32_t slot);

// The palette effect with the key, else the chain's last one.
void AI_EvalFunc_MDFPaletteFxParamSet_C(OBJ_tdst_GameObject* o, int32_t key, int32_t param, float value);
// Parameter 12 is the main timer's progress over parameter 0, at most 1.0.
float AI_EvalFunc_MDFPaletteFxParamGet_C(OBJ_tdst_GameObject* o, int32_t key, int32_t param);
void AI_EvalFunc_MDFPaletteFxValueSet_C(OBJ_tdst_GameObject* o, int32_t key, int32_t skip, int32_t value);
void AI_EvalFunc_MDFPaletteFxFlagsSet_C(OBJ_tdst_GameObject* o, int32_t key, int32_t which, int32_t on);
void AI_EvalFunc_MDFPaletteFxTrigger_C(OBJ_tdst_GameObject* o, int32_t key, int32_t which);
void AI_EvalFunc_MDFPaletteFxObjectSet_C(OBJ_tdst_GameObject* o, int32_t key, int32_t skip,
                                         OBJ_tdst_GameObject* target);
void AI_EvalFunc_MDFPaletteFxVectorsSet_C(OBJ_tdst_GameObject* o, int32_t key, int32_t skip,
                                          const MATH_tdst_Vector* a, const MATH_tdst_Vector* b,
                                          const MATH_tdst_Vector* c, const MATH_tdst_Vector* d);

// Trails of the object and of its skeleton's bones; id -1 matches every one.
void AI_EvalFunc_MDFMotionTrailActivate_C(OBJ_tdst_GameObject* o, int32_t id, int32_t on);
void AI_EvalFunc_MDFMotionTrailValueSet_C(OBJ_tdst_GameObject* o, int32_t id, int32_t key, float value);
int32_t AI_EvalFunc_MDFMotionTrailValueGet_C(OBJ_tdst_GameObject* o, int32_t id);

void AI_EvalFunc_MDFNoiseEffectFlagSet_C(OBJ_tdst_GameObject* o, int32_t id, int32_t bit, int32_t value);
void AI_EvalFunc_MDFNoiseEffectParamSet_C(OBJ_tdst_GameObject* o, int32_t id, int32_t index, float value);
// Indexes 0-2 are the three colours and 5 the id; 3 and 4 (the ray array
// and its count) are refused, since the built buffers follow them.
void AI_EvalFunc_MDFNoiseEffectParam2Set_C(OBJ_tdst_GameObject* o, int32_t id, int32_t index, int32_t value);

AI_Node* AI_EvalFunc_MDFObjectChainActivate(AI_Node* node);
AI_Node* AI_EvalFunc_MDFObjectChainLinkPull(AI_Node* node);
AI_Node* AI_EvalFunc_MDFObjectChainLinkPush(AI_Node* node);
AI_Node* AI_EvalFunc_MDFObjectChainLinkAdd(AI_Node* node);
AI_Node* AI_EvalFunc_MDFObjectChainForcesClear(AI_Node* node);
AI_Node* AI_EvalFunc_MDFPointDynamicsStateGet(AI_Node* node);
AI_Node* AI_EvalFunc_MDFPointDynamicsSumGet(AI_Node* node);
AI_Node* AI_EvalFunc_MDFPointDynamicsTargetSet(AI_Node* node);
AI_Node* AI_EvalFunc_MDFPointDynamicsReset(AI_Node* node);
AI_Node* AI_EvalFunc_MDFSpringSurfaceContactAdd(AI_Node* node);
AI_Node* AI_EvalFunc_MDFScriptedPoseCountSet(AI_Node* node);
AI_Node* AI_EvalFunc_MDFScriptedPoseEntrySet(AI_Node* node);
AI_Node* AI_EvalFunc_MDFScriptedPoseEntrySlotSet(AI_Node* node);
AI_Node* AI_EvalFunc_MDFScriptedPoseEntrySlotGet(AI_Node* node);
AI_Node* AI_EvalFunc_MDFScriptedPoseEntryActiveSet(AI_Node* node);
AI_Node* AI_EvalFunc_MDFScriptedPoseEntryActiveGet(AI_Node* node);
AI_Node* AI_EvalFunc_MDFScriptedPoseObjectGet(AI_Node* node);
AI_Node* AI_EvalFunc_MDFPaletteFxParamSet(AI_Node* node);
AI_Node* AI_EvalFunc_MDFPaletteFxParamGet(AI_Node* node);
AI_Node* AI_EvalFunc_MDFPaletteFxValueSet(AI_Node* node);
AI_Node* AI_EvalFunc_MDFPaletteFxFlagsSet(AI_Node* node);
AI_Node* AI_EvalFunc_MDFPaletteFxTrigger(AI_Node* node);
AI_Node* AI_EvalFunc_MDFPaletteFxObjectSet(AI_Node* node);
AI_Node* AI_EvalFunc_MDFPaletteFxVectorsSet(AI_Node* node);
AI_Node* AI_EvalFunc_MDFMotionTrailActivate(AI_Node* node);
AI_Node* AI_EvalFunc_MDFMotionTrailValueSet(AI_Node* node);
AI_Node* AI_EvalFunc_MDFMotionTrailValueGet(AI_Node* node);
AI_Node* AI_EvalFunc_MDFNoiseEffectFlagSet(AI_Node* node);
AI_Node* AI_EvalFunc_MDFNoiseEffectParamSet(AI_Node* node);
AI_Node* AI_EvalFunc_MDFNoiseEffectParam2Set(AI_Node* node);
AI_Node* AI_EvalFunc_MDFFurShellsParamCSet(AI_Node* node);
AI_Node* AI_EvalFunc_MDFFurShellsEntryMaterialSet(AI_Node* node);
AI_Node* AI_EvalFunc_MDFFurShellsEntryValue3Set(AI_Node* node);
AI_Node* AI_EvalFunc_MDFFurShellsEntryValue2Set(AI_Node* node);
AI_Node* AI_EvalFunc_MDFFurShellsEntryValue1Set(AI_Node* node);
AI_Node* AI_EvalFunc_MDFFurShellsParamASet(AI_Node* node);
AI_Node* AI_EvalFunc_MDFFurShellsParamBSet(AI_Node* node);
AI_Node* AI_EvalFunc_MDFFurShellsParamDSet(AI_Node* node);
AI_Node* AI_EvalFunc_MDFFurShellsParamESet(AI_Node* node);
