#pragma once
// Graphic effect, overlay element and post-effect script functions
// (15400-15465, 15514-15516, 15600-15602). They act on the effect lists of
// the current world; an effect id picks its list (below 1024 the first,
// below 2048 the second, else the third). Main thread only.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;
struct EffectRecord;

// The fixed id of the screen-fade effect that 15516 replaces.
constexpr int32_t AI_C_ScreenFadeEffectId = 1023;
// Post effects a script may name: the renderer's numbered slots.
constexpr int32_t AI_C_NbPostEffects = 25;

// The current world's list that holds the id, null without a world.
EffectRecord** AI_EffectListOfId(int32_t id);

// ------------------------------------------------------------------ direct bodies
int32_t AI_EvalFunc_GFXCreate2_C(OBJ_tdst_GameObject* o, int32_t type);
// A flash of four bursts owned by the target, in the scene list, with the
// material of the source's visual; nothing when the source has no visual
// with a graphic object.
void AI_EvalFunc_GFXFlashCreate_C(OBJ_tdst_GameObject* target, int32_t size, float duration,
                                   const MATH_tdst_Vector* position, OBJ_tdst_GameObject* source);
int32_t AI_EvalFunc_GFXCreate3_C(OBJ_tdst_GameObject* o, int32_t type);
int32_t AI_EvalFunc_GFXCreate_C(OBJ_tdst_GameObject* o, int32_t type, int32_t id);
void AI_EvalFunc_GFXDestroy_C(OBJ_tdst_GameObject* o, int32_t id);
void AI_EvalFunc_GFXFlagsSet_C(OBJ_tdst_GameObject* o, int32_t id, int32_t bit, int32_t on);
void AI_EvalFunc_GFXTextureFromObjectSet_C(OBJ_tdst_GameObject* o, int32_t id, OBJ_tdst_GameObject* source,
                                           int32_t index);
float AI_EvalFunc_GFXFloatParamGet_C(OBJ_tdst_GameObject* o, int32_t id, int32_t parameter);
void AI_EvalFunc_GFXFloatParamSet_C(OBJ_tdst_GameObject* o, int32_t id, int32_t parameter, float value);
int32_t AI_EvalFunc_GFXIntParamGet_C(OBJ_tdst_GameObject* o, int32_t id, int32_t parameter);
void AI_EvalFunc_GFXIntParamSet_C(OBJ_tdst_GameObject* o, int32_t id, int32_t parameter, int32_t value);
void AI_EvalFunc_GFXVectorParamSet_C(OBJ_tdst_GameObject* o, int32_t id, int32_t parameter,
                                     const MATH_tdst_Vector* value);
void AI_EvalFunc_GFXObjectParamSet_C(OBJ_tdst_GameObject* o, int32_t id, int32_t parameter,
                                     OBJ_tdst_GameObject* object);
void AI_EvalFunc_GFXValueSet_C(OBJ_tdst_GameObject* o, int32_t id, float value);
void AI_EvalFunc_GFXPostEffectsClear_C(OBJ_tdst_GameObject* o);
int32_t AI_EvalFunc_GFXScreenAlphaSet_C(OBJ_tdst_GameObject* o, int32_t unused, int32_t alpha);
void AI_EvalFunc_GFXType25Create_C(OBJ_tdst_GameObject* o, int32_t a, float b, float c, float d);
void AI_EvalFunc_GFXPostEffectSet_C(OBJ_tdst_GameObject* o, int32_t number, int32_t on, int32_t a, float b);
// Tests may watch the post-effect requests as the scripts give them (the
// renderer keeps some parameters only in its own form): while set, every
// request of AI_EvalFunc_GFXPostEffectSet_C is handed to it. Null (the
// default) for none; the game never sets it.
extern void (*AI_gpfn_PostEffectWatch)(int32_t number, int32_t on, int32_t parameter, float value);
// Removes every effect of the current world's second and third lists (the
// first, with the screen fades, stays).
void AI_EvalFunc_GFXAllRemove_C();

// ------------------------------------------------------------------ table handlers
AI_Node* AI_EvalFunc_GFXCreate2(AI_Node* node);
AI_Node* AI_EvalFunc_GFXFlashCreate(AI_Node* node);
AI_Node* AI_EvalFunc_GFXDestroy(AI_Node* node);
AI_Node* AI_EvalFunc_GFXScreenAlphaSet(AI_Node* node);
AI_Node* AI_EvalFunc_GFXCreate(AI_Node* node);
AI_Node* AI_EvalFunc_GFXFlagsSet(AI_Node* node);
AI_Node* AI_EvalFunc_GFXTextureFromObjectSet(AI_Node* node);
AI_Node* AI_EvalFunc_GFXEmptyCreate(AI_Node* node);
AI_Node* AI_EvalFunc_GFXFloatParamGet(AI_Node* node);
AI_Node* AI_EvalFunc_GFXFloatParamSet(AI_Node* node);
AI_Node* AI_EvalFunc_GFXIntParamGet(AI_Node* node);
AI_Node* AI_EvalFunc_GFXIntParamSet(AI_Node* node);
AI_Node* AI_EvalFunc_GFXVectorParamGet(AI_Node* node);
AI_Node* AI_EvalFunc_GFXVectorParamSet(AI_Node* node);
AI_Node* AI_EvalFunc_GFXValueSet(AI_Node* node);
AI_Node* AI_EvalFunc_GFXCreate3(AI_Node* node);
AI_Node* AI_EvalFunc_GFXObjectParamSet(AI_Node* node);
AI_Node* AI_EvalFunc_GFXPostEffectsClear(AI_Node* node);
AI_Node* AI_EvalFunc_GFXOverlayFlagsGet(AI_Node* node);
AI_Node* AI_EvalFunc_GFXOverlayFlagsSet(AI_Node* node);
AI_Node* AI_EvalFunc_GFXOverlayFloatGet(AI_Node* node);
AI_Node* AI_EvalFunc_GFXOverlayFloatSet(AI_Node* node);
AI_Node* AI_EvalFunc_GFXOverlayRateGet(AI_Node* node);
AI_Node* AI_EvalFunc_GFXOverlayRateSet(AI_Node* node);
AI_Node* AI_EvalFunc_GFXOverlayObject1Create(AI_Node* node);
AI_Node* AI_EvalFunc_GFXOverlayObject2Create(AI_Node* node);
AI_Node* AI_EvalFunc_GFXOverlayObject3Create(AI_Node* node);
AI_Node* AI_EvalFunc_GFXOverlayKind3Create(AI_Node* node);
AI_Node* AI_EvalFunc_GFXOverlayKind1Create(AI_Node* node);
AI_Node* AI_EvalFunc_GFXOverlayKind2Create(AI_Node* node);
AI_Node* AI_EvalFunc_GFXOverlayKind4Create(AI_Node* node);
AI_Node* AI_EvalFunc_GFXOverlayAlphaSet(AI_Node* node);
AI_Node* AI_EvalFunc_GFXOverlayRestart(AI_Node* node);
AI_Node* AI_EvalFunc_GFXOverlayValueGet(AI_Node* node);
AI_Node* AI_EvalFunc_GFXOverlayCall3(AI_Node* node);
AI_Node* AI_EvalFunc_GFXOverlayCall4(AI_Node* node);
AI_Node* AI_EvalFunc_GFXOverlayEndSet(AI_Node* node);
AI_Node* AI_EvalFunc_GFXType22EntrySet(AI_Node* node);
AI_Node* AI_EvalFunc_GFXType25Create(AI_Node* node);
AI_Node* AI_EvalFunc_GFXPostEffectSet(AI_Node* node);
AI_Node* AI_EvalFunc_GFXPostEffectParamGet(AI_Node* node);
AI_Node* AI_EvalFunc_GFXPostEffectIsEnabled(AI_Node* node);
