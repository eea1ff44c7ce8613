#pragma once
// Catching an edge in the air, and the room probes the edge, hang and scan
// code share. Procedures of the hero: his object first, results through the
// pointer that follows it. Main thread, script pass.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

// 1 when nothing is in the body's way hanging `height` below the point P in
// front of an edge whose direction is D (three object searches).
void Tarvo_fn_bHasRoomAt(OBJ_tdst_GameObject* hero, int32_t* out, const MATH_tdst_Vector* point,
                         const MATH_tdst_Vector* direction, float height);
// 1 when nothing stands on the top behind the edge point (D points away
// from the wall).
void Tarvo_fn_bHasRoomOnTop(OBJ_tdst_GameObject* hero, int32_t* out, const MATH_tdst_Vector* point,
                            const MATH_tdst_Vector* direction);
// 1 when the body can pass over the edge onto its top: room on top and a
// clear way across the edge.
void Tarvo_fn_bHasRoomToClimb(OBJ_tdst_GameObject* hero, int32_t* out, const MATH_tdst_Vector* point,
                              const MATH_tdst_Vector* direction);
// 1 when the body standing up just past an edge at his feet is free.
void Tarvo_fn_bHasRoomAhead(OBJ_tdst_GameObject* hero, int32_t* out, const MATH_tdst_Vector* point,
                            const MATH_tdst_Vector* direction);
// Catches the nearest edge around his body while he is in the air: a hang,
// a climb onto the edge, a beam landing, the wall-climb entry, or after a
// fall too high to hold, the missed grab; 1 when one started, else 0 and
// nothing changed.
void Tarvo_fn_bTryGrabEdge(OBJ_tdst_GameObject* hero, int32_t* out);
inline void Tarvo_fn_bTryCatchLedge(OBJ_tdst_GameObject* hero, int32_t* out) { Tarvo_fn_bTryGrabEdge(hero, out); }
