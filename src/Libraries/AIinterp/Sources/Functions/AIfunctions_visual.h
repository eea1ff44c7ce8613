#pragma once
// The object visual functions: display flags, reference objects, the
// override material, sharing graphics, the particle generator a visual may
// carry, the morph modifier and two modifier switches. They act on records of
// the graphics and modifier modules and keep nothing of their own. Main
// thread only.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;
struct ParticleGenerator;
struct NET_tdst_Network;


void AI_EvalFunc_OBJOverrideMaterialSet_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* model, int32_t index);
void AI_EvalFunc_OBJVisualFlagsSetKeep_C(OBJ_tdst_GameObject* o, uint32_t set, uint32_t clear);
void AI_EvalFunc_OBJRefObjectSet_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* ref);
OBJ_tdst_GameObject* AI_EvalFunc_OBJRefObjectGet_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_OBJRefFlagSet_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_OBJVisualShare_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* other);
// Copies s's reference record (flags 0x01, 0x02, 0x04, 0x08 and 0x40, the
// values) into o's and marks o's first reference as set by a script; walks
// up both hierarchies while both objects are attached. A visual whose first
// reference came from its file keeps its record.
void AI_EvalFunc_OBJRefRecordCopy_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* s);
// The compiled scripts' name of the same copy: o takes s's ambient settings.
inline void AI_EvalFunc_OBJRefObjectFind_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* s) {
    AI_EvalFunc_OBJRefRecordCopy_C(o, s);
}
// The three B values of the reference record := value (changed, not cleared).
void AI_EvalFunc_OBJRefValuesSet_C(OBJ_tdst_GameObject* o, int32_t value);
void AI_EvalFunc_OBJRefObject2Set_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* ref);
OBJ_tdst_GameObject* AI_EvalFunc_OBJRefObject2Get_C(OBJ_tdst_GameObject* o);

int32_t AI_EvalFunc_OBJVisualEntryAdd_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* position,
                                        const MATH_tdst_Vector* x, const MATH_tdst_Vector* y,
                                        const MATH_tdst_Vector* z, OBJ_tdst_GameObject* follow);
void AI_EvalFunc_OBJVisualQuery2_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b,
                                   const MATH_tdst_Vector* c, const MATH_tdst_Vector* d, int32_t n);
void AI_EvalFunc_OBJParticleRestart_C(OBJ_tdst_GameObject* o, int32_t mode);
ParticleGenerator* AI_EvalFunc_OBJVisualFlagsSet_C(OBJ_tdst_GameObject* o, uint32_t set, uint32_t clear);
uint32_t AI_EvalFunc_OBJVisualFlagsGet_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_OBJVisualParamSet_C(OBJ_tdst_GameObject* o, int32_t slot, float value);
float AI_EvalFunc_OBJVisualParamGet_C(OBJ_tdst_GameObject* o, int32_t slot);
void AI_EvalFunc_OBJVisualLink_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* follow);
void AI_EvalFunc_OBJGraphicObjectRecreate_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_OBJGraphicReset_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_OBJGraphicMatrixSet_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* position,
                                       const MATH_tdst_Vector* a, const MATH_tdst_Vector* b,
                                       const MATH_tdst_Vector* c);
void AI_EvalFunc_OBJGraphicParamSet_C(OBJ_tdst_GameObject* o, int32_t which, uint32_t value);
void AI_EvalFunc_OBJVisualFlags2Set_C(OBJ_tdst_GameObject* o, uint32_t set, uint32_t clear);

void AI_EvalFunc_OBJMorphFromObjectSet_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* driven, int32_t bone,
                                         int32_t channel, int32_t t0, int32_t t1);
void AI_EvalFunc_OBJMorphFromObjectPosSet_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* driven, int32_t bone,
                                            int32_t channel);
void AI_EvalFunc_OBJMorphBoneTargetSet_C(OBJ_tdst_GameObject* o, int32_t bone, int32_t channel, int32_t i,
                                         int32_t target);
void AI_EvalFunc_OBJMorphBoneChannelReset_C(OBJ_tdst_GameObject* o, int32_t bone, int32_t channel);
void AI_EvalFunc_OBJMorphCopy_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* source);

void AI_EvalFunc_MDFFlagSet_C(OBJ_tdst_GameObject* o, uint32_t type, int32_t index, int32_t on);
// Every surface-sprite modifier of the object takes the network as the path
// its sprites follow.
void AI_EvalFunc_OBJGroupOwnerSet_C(OBJ_tdst_GameObject* o, NET_tdst_Network* network);

AI_Node* AI_EvalFunc_OBJOverrideMaterialSet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJVisualFlagsSetKeep(AI_Node* node);
AI_Node* AI_EvalFunc_OBJRefObjectSet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJRefObjectGet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJRefFlagSet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJVisualShare(AI_Node* node);
AI_Node* AI_EvalFunc_OBJRefRecordCopy(AI_Node* node);
AI_Node* AI_EvalFunc_OBJRefValuesSet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJRefObject2Set(AI_Node* node);
AI_Node* AI_EvalFunc_OBJRefObject2Get(AI_Node* node);
AI_Node* AI_EvalFunc_OBJVisualEntryAdd(AI_Node* node);
AI_Node* AI_EvalFunc_OBJParticleSystemRemove(AI_Node* node);
AI_Node* AI_EvalFunc_OBJVisualQuery2(AI_Node* node);
AI_Node* AI_EvalFunc_OBJParticleRestart(AI_Node* node);
AI_Node* AI_EvalFunc_OBJParticleCounterGet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJVisualFlagsSet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJVisualFlagsGet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJVisualParamSet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJVisualParamGet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJVisualLink(AI_Node* node);
AI_Node* AI_EvalFunc_OBJGraphicObjectRecreate(AI_Node* node);
AI_Node* AI_EvalFunc_OBJGraphicReset(AI_Node* node);
AI_Node* AI_EvalFunc_OBJGraphicMatrixSet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJParticleForceApply(AI_Node* node);
AI_Node* AI_EvalFunc_OBJGraphicParamSet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJVisualFlags2Set(AI_Node* node);
AI_Node* AI_EvalFunc_OBJMorphTargetCountGet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJMorphChannelCountGet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJMorphWeightGet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJMorphWeightSet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJMorphBlendGet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJMorphBlendSet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJMorphTargetGet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJMorphTargetSet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJMorphFromObjectSet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJMorphFromObjectPosSet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJMorphBoneTargetSet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJMorphBoneChannelReset(AI_Node* node);
AI_Node* AI_EvalFunc_OBJMorphCopy(AI_Node* node);
AI_Node* AI_EvalFunc_MDFFlagSet(AI_Node* node);
AI_Node* AI_EvalFunc_OBJGroupOwnerSet(AI_Node* node);
