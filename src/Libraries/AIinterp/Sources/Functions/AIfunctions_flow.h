#pragma once
// Game-flow functions (16500-16505 and the direct bodies compiled code
// calls) and the movie requests: the save slot of the level being played, the loading screen and
// the next movie, save and load results handed to the front end, the real
// clock, the packed game options and the pending menu text. Main thread only.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIengine.h"

// The pending menu text: 256 bytes, allocated empty on first append.
constexpr uint32_t AI_C_PendingTextSize = 256;
// The buffer, null before the first append or once taken over.
const char* AI_PendingText();
// Hands the buffer to its new owner (the menu item given an empty text); the
// next append allocates a new one. Null when there is none.
char* AI_PendingTextTake();
// Frees the buffer (shutdown and tests).
void AI_PendingTextFree();

// ------------------------------------------------------------------ direct bodies
void AI_EvalFunc_GAMESaveSlotSet_C(int32_t level_code);
void AI_EvalFunc_GAMELoadingScreenStart_C();
void AI_EvalFunc_GAMEMovieSet_C(int32_t kind, int32_t number);
int32_t AI_EvalFunc_GAMESaveResultShow_C(int32_t status);
int32_t AI_EvalFunc_GAMELoadResultShow_C();
float AI_EvalFunc_TIMEEngineGet_C();
int32_t AI_EvalFunc_GAMEOptionFlagsGet_C();
void AI_EvalFunc_SEQTextAppend_C(const char* text);
// The movie requests. A file name must name a file of the movie folder
// itself: one with a path separator, a drive or ".." is refused (0).
int32_t AI_EvalFunc_GAMEVideoPlayFile_C(const char* file, int32_t skippable, int32_t loop);
int32_t AI_EvalFunc_GAMEVideoPlay_C(int32_t kind, int32_t number, int32_t skippable, int32_t loop);

// ------------------------------------------------------------------ table handlers
AI_Node* AI_EvalFunc_GAMESaveSlotSet(AI_Node* node);
AI_Node* AI_EvalFunc_GAMELoadingScreenStart(AI_Node* node);
AI_Node* AI_EvalFunc_GAMEMovieSet(AI_Node* node);
AI_Node* AI_EvalFunc_GAMESaveResultShow(AI_Node* node);
AI_Node* AI_EvalFunc_GAMELoadResultShow(AI_Node* node);
AI_Node* AI_EvalFunc_TIMEEngineGet(AI_Node* node);
AI_Node* AI_EvalFunc_GAMEVideoPlayFile(AI_Node* node);
AI_Node* AI_EvalFunc_GAMEVideoPlay(AI_Node* node);
AI_Node* AI_EvalFunc_SEQTextAppend(AI_Node* node);
