#pragma once
// The companion's message box, emptied newest first once a frame: hurt
// messages (type 1), commands and events near the player (type 2) and the
// holds of a cinematic (type 7). Procedures take her object first. Main
// thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct AI_Message;

// Runs on her (called from her upkeep); returns 1000.
int32_t Nalith_trk_Messages();
void Nalith_fn_ProcessMessages(OBJ_tdst_GameObject* companion, int32_t* out, const AI_Message* message);
void Nalith_fn_ProcessGrabMessages(OBJ_tdst_GameObject* companion, int32_t* out, const AI_Message* message);
void Nalith_fn_SetHandPoseA(OBJ_tdst_GameObject* companion);
void Nalith_fn_SetHandPoseB(OBJ_tdst_GameObject* companion);
