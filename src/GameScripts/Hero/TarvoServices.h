#pragma once
// The hero's small answers and setters for the level, camera, menu and
// enemy scripts: may a save point or a pressure plate take him, is he in a
// state the camera looks at, the values scripts test, the checkpoint value,
// the camera point, showing and hiding him, the nearness level, and the
// interaction with the registered object ahead. Compiled-procedure form:
// the hero's object first, results through pointers; an object without
// the hero's instance gets the "nothing" answer (0) and is not changed.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

// 0 while he is in the air (state 4) or in the actions 523 and 524.
void Tarvo_fn_bCanUseSavePoint(OBJ_tdst_GameObject* o, int32_t* out);
// 1 in states 3 and 10 with the sword drawn, while neither putting it away
// (secondary actions 437 and 438) nor in action 243.
void Tarvo_fn_bIsInCameraLookState(OBJ_tdst_GameObject* o, int32_t* out);
// 0 while his current action is 89.
void Tarvo_fn_bMayPressPlate(OBJ_tdst_GameObject* o, int32_t* out);
// With pad input on: his stick quarter equals the value (5: any quarter).
void Tarvo_fn_bTestStateValue(OBJ_tdst_GameObject* o, int32_t* out, int32_t value);
// Which pause hint line (0 to 3) suits him: his hit kind.
void Tarvo_fn_iGetHintKind(OBJ_tdst_GameObject* o, int32_t* out);
// Values 1 to 10 become his checkpoint value and restart his idle
// counters; any other value changes nothing.
void Tarvo_fn_SetCheckpointValue(OBJ_tdst_GameObject* o, int32_t value);
// While his nearness watch is on, his nearness level becomes at least the
// level (0 to 1, clamped); it is never lowered here.
void Tarvo_fn_RaiseNearnessLevel(OBJ_tdst_GameObject* o, float level);
inline void Tarvo_fn_RaiseProximityLevel(OBJ_tdst_GameObject* o, float level) { Tarvo_fn_RaiseNearnessLevel(o, level); }
// Takes the best registered object ahead when it is an object he can
// carry (model 0x320000DC): its taken flag (+4) set, held by him; 1 when he
// took it.
void Tarvo_fn_bTryObjectInteraction(OBJ_tdst_GameObject* o, int32_t* out);
// His own part of being shown (1) or hidden (0) by the camera: his sword and
// his second weapon with its light. Shown, each comes back only while his
// equipment allows it (mb_SwordButtonAllowed, mb_SwordDrawAllowed).
void Tarvo_fn_SetVisible(OBJ_tdst_GameObject* o, int32_t show);
