#pragma once
// The hero hanging by his hands from an edge (track function of entry 365):
// his hands kept on the edge, the shimmy along it with blended animations,
// corners and changes of kit between edges, the climb up, letting go, the
// back jump, the wall climb and the hang attack; and the two procedures of
// its corners. Main thread, script pass.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

int32_t Tarvo_trk_Hang();
// The point on the held edge A-B where the hand at P turns onto the next
// edge C0-C1, kept the margin m from the corner (D: the held edge's
// direction); B when the edges run within a degree of each other or either
// has no horizontal length.
void Tarvo_fn_vGetCornerPoint(OBJ_tdst_GameObject* hero, MATH_tdst_Vector* out, const MATH_tdst_Vector* a,
                              const MATH_tdst_Vector* b, const MATH_tdst_Vector* c0, const MATH_tdst_Vector* c1,
                              const MATH_tdst_Vector* p, const MATH_tdst_Vector* d, float margin);
// The edge of the query record joined at end 1 of edge `held` with the
// smallest turn; its ends are oriented so that end 0 is the joined one. -1
// when fewer than two edges meet there.
void Tarvo_fn_iFindNextEdge(OBJ_tdst_GameObject* hero, int32_t* out, int32_t record, int32_t held);
