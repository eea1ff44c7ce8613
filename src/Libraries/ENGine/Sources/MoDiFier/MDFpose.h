#pragma once
// The scripted-pose modifier (animated objects drawn again at script-set
// matrices around its owner's display) and the morph modifier (weighted
// per-vertex targets added to the draw-time vertex copy).

#include <cstdint>

#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"

// ------------------------------------------------------------------ 31 ScriptedPose
void MDF_ScriptedPose_Apply(MDF_tdst_Modifier* m, void* target);
// The object's first type-31 modifier; none without an extended record.
MDF_tdst_Modifier* MDF_ScriptedPose_Find(OBJ_tdst_GameObject* o);
// Sizes the list; growing zeroes the new entries, n < 1 frees them.
void MDF_ScriptedPose_SetCount(MDF_tdst_Modifier* m, int32_t n);
// Entry operations: indexes at or past the count are ignored (reads give 0).
void MDF_ScriptedPose_SetEntry(MDF_tdst_Modifier* m, int32_t i, const MATH_tdst_Vector* position,
                               const MATH_tdst_Vector* axis_i, const MATH_tdst_Vector* axis_j,
                               const MATH_tdst_Vector* axis_k);
void MDF_ScriptedPose_SetEntrySlot(MDF_tdst_Modifier* m, int32_t i, int32_t slot);
int32_t MDF_ScriptedPose_GetEntrySlot(MDF_tdst_Modifier* m, int32_t i);
void MDF_ScriptedPose_SetEntryActive(MDF_tdst_Modifier* m, int32_t i, int32_t value);
int32_t MDF_ScriptedPose_GetEntryActive(MDF_tdst_Modifier* m, int32_t i);
OBJ_tdst_GameObject* MDF_ScriptedPose_GetObject(MDF_tdst_Modifier* m, int32_t slot);
int32_t MDF_ScriptedPose_CountActive(MDF_tdst_Modifier* m);

// ------------------------------------------------------------------ 4 Morph
void MDF_Morph_Apply(MDF_tdst_Modifier* m, void* geometry);
// The data of the object's first type-4 modifier, none without one.
MDF_tdst_Morph* MDF_Morph_GetData(OBJ_tdst_GameObject* o);

// Fills the table entries of both types (called by MDF_FillDrawTypeEntries).
void MDF_FillPoseTypeEntries(MDF_tdst_ModifierDesc* table);
