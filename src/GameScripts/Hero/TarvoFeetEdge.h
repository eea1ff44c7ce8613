#pragma once
// The hero at an edge under his feet: lowering himself to hang from it,
// jumping down from it, teetering at it, or stepping onto a narrow ledge or
// a beam; stepping onto a ledge from a landing; and the grab point of an
// edge straight across his path. Procedures: the hero's object first,
// results through the pointer that follows it. Main thread, script pass.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

// Decides from the line events around his feet; force skips the distance
// test (the movement track passes a fresh press of button 1). 1 when a
// behaviour started (his caller then ends its frame), else 0 and nothing
// changed.
void Tarvo_fn_bCheckFeetEdge(OBJ_tdst_GameObject* hero, int32_t* out, int32_t force);
// The mount onto a beam (the beam walk) or a narrow ledge (the ledge track)
// he walks into, as a track function run for one test: with the stick at
// 0.25 or more and such a line within 0.8 of him that runs within 80
// degrees of his sight, it starts the move onto it and ends the frame;
// otherwise it changes nothing. It is no standing sensor: a track that ran
// it every frame would mount him again on the beam he stands on. The feet
// check above runs the same test as its last step, within its own reach of
// 0.7, so that the movement track starts it when he meets a beam.
int32_t Tarvo_trk_MountNarrow();
// Steps onto a ledge (value 0x1000A) within 0.3 of his feet and walks it
// (the ledge track); 0 when there is none.
void Tarvo_fn_bStepOntoEdge(OBJ_tdst_GameObject* hero, int32_t* out);
// Where the edge from end 0 to end 1 crosses the vertical plane through him
// that holds his sight; (100000, 100000, 100000) when it does not.
void Tarvo_fn_vGetEdgeGrabPoint(OBJ_tdst_GameObject* hero, MATH_tdst_Vector* out, const MATH_tdst_Vector* end0,
                                const MATH_tdst_Vector* end1);
