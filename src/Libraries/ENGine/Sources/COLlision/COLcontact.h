#pragma once
// Contact resolution: after the collision step and the zone pass have moved
// objects out of what they touched, the speeds of dynamic bodies are changed
// so that they no longer move into the surfaces they met: the speed into a
// surface is lost, (part of) the sliding speed kept, a bounce added; two
// pushable bodies meeting at a wall exchange an impulse. Main thread only,
// inside the world update or a scripted one-object step.

#include <cstdint>

#include "Libraries/ENGine/Sources/COLlision/COLreport.h"

struct DYN_tdst_Dynamics;

// The contact pass over the world's reports from the index on.
void COL_ResolveContacts(WOR_tdst_World* world, int index);
// For each object, its report whose normal opposes its speed most comes first.
void COL_SortContactReports(WOR_tdst_World* world);
void COL_ContactResponse(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b, const MATH_tdst_Vector* normal, int wall);
void COL_PairImpulse(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b, const MATH_tdst_Vector* normal,
                     const MATH_tdst_Vector* point);
void COL_ComputePairImpulse(MATH_tdst_Vector* out_a, MATH_tdst_Vector* out_b, DYN_tdst_Dynamics* da,
                            DYN_tdst_Dynamics* db, const MATH_tdst_Matrix* ma, const MATH_tdst_Matrix* mb,
                            const MATH_tdst_Vector* normal, const MATH_tdst_Vector* point, int flatten);
void COL_ContactSpeed(const DYN_tdst_Dynamics* dyna, const MATH_tdst_Vector* normal, MATH_tdst_Vector* out);
void COL_SlideDirection(const DYN_tdst_Dynamics* dyna, const MATH_tdst_Vector* normal,
                        const MATH_tdst_Vector* gravity, MATH_tdst_Vector* out);
