#pragma once
// Material and colour functions: the materials of an object's visual changed
// at run time (parameter word, flags, layers, sharing and duplicating), and
// packing and blending of 32-bit colours. Main thread only.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIengine.h"

struct OBJ_tdst_GameObject;
struct GraphicObject;

// A value above 0xFFFFFF is the key of a loaded material (null when it is
// not loaded); otherwise the material of the object's visual, or its
// sub-material m mod the count for a multi-material. Null when none.
GraphicObject* AI_MaterialFind(OBJ_tdst_GameObject* o, uint32_t m);

void AI_EvalFunc_MTLParamObjectSet_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* value, uint32_t m);
void AI_EvalFunc_MTLLayerOffSet_C(OBJ_tdst_GameObject* o, uint32_t m, int32_t n, int32_t on);
void AI_EvalFunc_MTLLayerStepValueSet_C(OBJ_tdst_GameObject* o, uint32_t m, int32_t n, int32_t value);
void AI_EvalFunc_MTLLayerByteSet_C(OBJ_tdst_GameObject* o, uint32_t m, int32_t n, int32_t value);
void AI_EvalFunc_MTLSubLayerOffSet_C(OBJ_tdst_GameObject* o, uint32_t m, int32_t n, int32_t sub, int32_t on);
void AI_EvalFunc_MTLLayerBitsChange_C(OBJ_tdst_GameObject* o, uint32_t m, int32_t n, uint32_t set, uint32_t clear);
void AI_EvalFunc_OBJVisualCopy_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_OBJVisualDataCopy_C(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* other);
int32_t AI_EvalFunc_COLORPack_C(int32_t c0, int32_t c1, int32_t c2, int32_t c3);

AI_Node* AI_EvalFunc_MTLParamSet(AI_Node* node);
AI_Node* AI_EvalFunc_MTLParamGet(AI_Node* node);
AI_Node* AI_EvalFunc_MTLParamObjectSet(AI_Node* node);
AI_Node* AI_EvalFunc_MTLParamObjectGet(AI_Node* node);
AI_Node* AI_EvalFunc_MTLParamObjectSet2(AI_Node* node);
AI_Node* AI_EvalFunc_MTLParamObjectGet2(AI_Node* node);
AI_Node* AI_EvalFunc_MTLLayerOffSet(AI_Node* node);
AI_Node* AI_EvalFunc_MTLLayerStepValueGet(AI_Node* node);
AI_Node* AI_EvalFunc_MTLLayerStepValueSet(AI_Node* node);
AI_Node* AI_EvalFunc_MTLLayerByteGet(AI_Node* node);
AI_Node* AI_EvalFunc_MTLLayerByteSet(AI_Node* node);
AI_Node* AI_EvalFunc_MTLFlagsChange(AI_Node* node);
AI_Node* AI_EvalFunc_MTLFlagsGet(AI_Node* node);
AI_Node* AI_EvalFunc_MTLSubLayerOffSet(AI_Node* node);
AI_Node* AI_EvalFunc_MTLLayerBitsChange(AI_Node* node);
// The target's mesh keeps the index mod the sub-material count of its visual's
// multi-material as its sub-material choice.
AI_Node* AI_EvalFunc_MTLSubMaterialSelect(AI_Node* node);
AI_Node* AI_EvalFunc_MTLShare(AI_Node* node);
AI_Node* AI_EvalFunc_OBJVisualCopy(AI_Node* node);
AI_Node* AI_EvalFunc_COLORPack(AI_Node* node);
AI_Node* AI_EvalFunc_COLORByte0Get(AI_Node* node);
AI_Node* AI_EvalFunc_COLORByte1Get(AI_Node* node);
AI_Node* AI_EvalFunc_COLORByte2Get(AI_Node* node);
AI_Node* AI_EvalFunc_COLORBlend(AI_Node* node);
AI_Node* AI_EvalFunc_COLORBlack(AI_Node* node);
