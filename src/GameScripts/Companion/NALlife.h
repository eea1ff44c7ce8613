#pragma once
// The companion's hurt messages, dodges, death and the track that ends the
// attempt 5 s after it. Procedures take her object first. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct AI_Message;

// *out 1 when the hurt message was handled.
void Nalith_ProcessHurtMessages(OBJ_tdst_GameObject* companion, int32_t* out, const AI_Message* message);
void Nalith_fn_ReactToHit(OBJ_tdst_GameObject* companion, const AI_Message* message);
// Action -1 or -2 sets no action (-2 tells the camera of a death of that kind).
void Nalith_fn_Die(OBJ_tdst_GameObject* companion, int32_t action);
int32_t Nalith_trk_Dead();
