#pragma once
// The companion at her interaction objects: switch-like objects she walks
// up to and uses (waiting while another occupies them), and climb spots she
// jumps up to and pulls herself onto, found among the line events around
// her. Both report to the order that sent her and to the level's event
// listeners. Procedures take her object first; the tracks run on her track
// 2. Main thread only.

#include <cstdint>

struct OBJ_tdst_GameObject;
struct MATH_tdst_Vector;

// *out 1 when an interaction or a climb started.
void Nalith_fn_bStartInteraction(OBJ_tdst_GameObject* companion, int32_t* out);
// The best edge point ahead of her within the reach (near..far ahead,
// low..high above her); the none vector when none. Strict: another
// object's line events in the box cancel the search.
void Nalith_fn_FindClimbSpot(OBJ_tdst_GameObject* companion, MATH_tdst_Vector* out, float near, float far, float low,
                             float high, int32_t strict);
// The object of the grabbable edge at her kept climb spot; null when none.
void Nalith_fn_oFindSupportAt(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject** out);
// P moved along V onto the plane through Q with normal N. A direction
// parallel to the plane meets it nowhere: *out is P and the answer false.
bool fn_LinePlaneIntersect(MATH_tdst_Vector* out, const MATH_tdst_Vector* p, const MATH_tdst_Vector* q,
                           const MATH_tdst_Vector* n, const MATH_tdst_Vector* v);

int32_t Nalith_trk_UseInteraction();
int32_t Nalith_trk_InteractionWait();
int32_t Nalith_trk_EndInteraction();
int32_t Nalith_trk_ClimbSpot();
