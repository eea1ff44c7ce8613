#pragma once
// Material layer functions 15050, 15053 and 15054: a layer's procedural
// texture, and its packed UV properties by number.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIengine.h"

struct OBJ_tdst_GameObject;
struct MaterialLayer;

// Layer properties 0-7 (others do nothing; the getter gives 0).
void AI_MaterialLayerPropertySet(MaterialLayer* l, int32_t property, float value);
float AI_MaterialLayerPropertyGet(const MaterialLayer* l, int32_t property);

AI_Node* AI_EvalFunc_MTLLayerTextureProcGet(AI_Node* node);
AI_Node* AI_EvalFunc_MTLLayerPropertySet(AI_Node* node);
AI_Node* AI_EvalFunc_MTLLayerPropertyGet(AI_Node* node);
