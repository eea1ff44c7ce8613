#pragma once
// The 2D text script functions: each hands its arguments to the text module
// (the object's type-10 visual) and keeps nothing of its own. Main thread only.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

// Direct bodies: nothing when the object carries no 2D text.
void AI_EvalFunc_TEXT2DColorSet_C(OBJ_tdst_GameObject* o, int32_t entry, int32_t start, int32_t length,
                                  uint32_t color);
void AI_EvalFunc_TEXT2DPosSet_C(OBJ_tdst_GameObject* o, int32_t entry, const MATH_tdst_Vector* position);
void AI_EvalFunc_TEXT2DFlagsSet_C(OBJ_tdst_GameObject* o, int32_t entry, int32_t flags);
void AI_EvalFunc_TEXT2DAlphaSet_C(OBJ_tdst_GameObject* o, int32_t entry, int32_t start, int32_t length,
                                  uint32_t alpha);
// Copies the range's character codes into entry `index` of the loaded text
// bank `key`, never past that entry's end (the next entry's offset or the
// end of the bank's text). Nothing for the key -1 or a bank not loaded.
void AI_TEXT2DCopyCharsToBank(OBJ_tdst_GameObject* o, int32_t entry, int32_t start, int32_t length,
                              uint32_t key, uint32_t index);

AI_Node* AI_EvalFunc_TEXT2DTextSet(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DCharFlagsSet(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DColorSet(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DCharsDelete(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DCharsPosSet(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DTextAtSet(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DCharsSizeSet(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DCharCountGet(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DRangeMinGet(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DRangeMaxGet(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DRangeCenterGet(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DLineStartGet(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DPosSet(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DPosGet(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DFlagsSet(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DFlagsGet(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DAlignSet(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DWrapSet(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DScaleSet(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DScaleXYSet(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DBoxSet(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DNumberSet(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DNumberAtSet(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DCharsMove(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DWordSelect(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DSelectionSet(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DFlaggedCharsCount(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DCharsCount(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DCharFlagsGet(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DFontSet(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DCharsGet(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DColorMaskedSet(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DColorGet(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DAlphaSet(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DRelayout(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DFontGet(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DOffsetsSet(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DEffectAdd(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DEffectRemove(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DEffectParamSet(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DEffectRefSet(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DGlobalStringSet(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DGlobalStringCharSet(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DClear(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DIntAtSet(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DDrawOnObject(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DDrawOnObjectLength(AI_Node* node);
AI_Node* AI_EvalFunc_TEXT2DKeyRegister(AI_Node* node);
