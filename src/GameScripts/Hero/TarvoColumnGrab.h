#pragma once
// Taking hold of a column, a pole or a rope near the hero and starting the
// climb on it. Procedures of the hero: his object first, the result (1 when a
// grab started, else 0 and nothing changed) through the pointer that follows.
// `record` -1 or -2: the procedure runs its own line-event query; 0 or 1: a
// query record the caller filled. Main thread, script pass.

#include <cstdint>

struct OBJ_tdst_GameObject;

// A column (line event 0x10): climbed on the column-climb track.
void Tarvo_fn_bGrabNearbyColumn(OBJ_tdst_GameObject* hero, int32_t* out, int32_t record);
// A pole (0x20) or a rope (0x40): hung from on the hold track.
void Tarvo_fn_bGrabNearbyPole(OBJ_tdst_GameObject* hero, int32_t* out, int32_t record);
// A column, else a pole or rope, around him; never within 0.4 s of a release.
void Tarvo_fn_bGrabColumnOrPole(OBJ_tdst_GameObject* hero, int32_t* out, int32_t record);
// A column in a box in front of him.
void Tarvo_fn_bGrabColumnInFront(OBJ_tdst_GameObject* hero, int32_t* out);
