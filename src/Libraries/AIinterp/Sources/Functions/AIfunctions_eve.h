#pragma once
// The event-track functions: scripts start, stop, pause, reset and move the
// tracks of an object's event-track list and ask where they are. An object
// without a list is left alone; the queries then answer as for a list
// without tracks. Main thread only.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIengine.h"

struct OBJ_tdst_GameObject;

AI_Node* AI_EvalFunc_EVETracksStart(AI_Node* node);
AI_Node* AI_EvalFunc_EVETracksStop(AI_Node* node);
AI_Node* AI_EvalFunc_EVETracksPause(AI_Node* node);
AI_Node* AI_EvalFunc_EVETracksResume(AI_Node* node);
AI_Node* AI_EvalFunc_EVETrackStart(AI_Node* node);
AI_Node* AI_EvalFunc_EVETrackStop(AI_Node* node);
AI_Node* AI_EvalFunc_EVETrackPause(AI_Node* node);
AI_Node* AI_EvalFunc_EVETrackResume(AI_Node* node);
AI_Node* AI_EvalFunc_EVETracksReset(AI_Node* node);
AI_Node* AI_EvalFunc_EVETrackReset(AI_Node* node);
AI_Node* AI_EvalFunc_EVETrackIsStopped(AI_Node* node);
AI_Node* AI_EvalFunc_EVETracksEnded(AI_Node* node);
AI_Node* AI_EvalFunc_EVETrackToEnd(AI_Node* node);
AI_Node* AI_EvalFunc_EVETracksTimeSet(AI_Node* node);
AI_Node* AI_EvalFunc_EVETrackDurationGet(AI_Node* node);
AI_Node* AI_EvalFunc_EVETrackTimeGet(AI_Node* node);
AI_Node* AI_EvalFunc_EVETracksTimeSetFromMusic(AI_Node* node);

// Direct bodies that compiled code calls.
void EVE_TrackListRestart(OBJ_tdst_GameObject* o);
void EVE_TrackListStop(OBJ_tdst_GameObject* o);
void EVE_TrackStart(OBJ_tdst_GameObject* o, int32_t n);
void EVE_TrackListRestartAll(OBJ_tdst_GameObject* o);
int32_t EVE_TrackIsStopped(OBJ_tdst_GameObject* o, int32_t n);
int32_t AI_EvalFunc_EVETracksEnded_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_EVETrackToEnd_C(OBJ_tdst_GameObject* o, int32_t n);
float AI_EvalFunc_EVETrackTimeGet_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_EVETracksTimeSetFromMusic_C(OBJ_tdst_GameObject* o, float offset);
