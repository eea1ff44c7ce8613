#pragma once
// Sound script functions: plays and stops by family, pauses, the music
// state and the music clock. Main thread only. While sound is not on they
// do nothing and answer their "off" value (-1 for a play, 7 for the music
// state, 0 otherwise).

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIengine.h"

struct OBJ_tdst_GameObject;

// ------------------------------------------------------------------ direct bodies
int32_t AI_EvalFunc_SNDEventPlay_C(OBJ_tdst_GameObject* o, int32_t family, uint32_t event);
int32_t AI_EvalFunc_SNDEventPlayForced_C(OBJ_tdst_GameObject* o, int32_t family, uint32_t event);
int32_t AI_EvalFunc_SNDMusicStateGet_C();
// Stores the play position of the state-6 music in the music clock (-1
// when it does not play); nothing while sound is off.
void AI_EvalFunc_SNDMusicClockSet_C();
// Both music-clock globals to 0: the timer measures time again.
void AI_EvalFunc_SNDMusicClockReset_C();
float AI_EvalFunc_SNDMusicTimeGet_C();

// ------------------------------------------------------------------ table handlers
AI_Node* AI_EvalFunc_SNDEventPlay(AI_Node* node);
AI_Node* AI_EvalFunc_SNDEventPlayForced(AI_Node* node);
AI_Node* AI_EvalFunc_SNDIsPlaying(AI_Node* node);
AI_Node* AI_EvalFunc_SNDStop(AI_Node* node);
AI_Node* AI_EvalFunc_SNDFamilyStop(AI_Node* node);
AI_Node* AI_EvalFunc_SNDFamilyLastEventGet(AI_Node* node);
AI_Node* AI_EvalFunc_SNDAllPause(AI_Node* node);
AI_Node* AI_EvalFunc_SNDAllResume(AI_Node* node);
AI_Node* AI_EvalFunc_SNDFamilyPause(AI_Node* node);
AI_Node* AI_EvalFunc_SNDFamilyResume(AI_Node* node);
AI_Node* AI_EvalFunc_SNDAllButFamilyPause(AI_Node* node);
AI_Node* AI_EvalFunc_SNDAllButFamilyResume(AI_Node* node);
AI_Node* AI_EvalFunc_SNDObjectFamilyPause(AI_Node* node);
AI_Node* AI_EvalFunc_SNDObjectFamilyResume(AI_Node* node);
AI_Node* AI_EvalFunc_SNDMusicStateGet(AI_Node* node);
AI_Node* AI_EvalFunc_SNDMusicClockSet(AI_Node* node);
AI_Node* AI_EvalFunc_SNDMusicClockReset(AI_Node* node);
AI_Node* AI_EvalFunc_SNDMusicTimeGet(AI_Node* node);
