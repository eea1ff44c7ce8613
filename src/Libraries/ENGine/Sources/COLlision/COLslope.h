#pragma once
// Walking a contact point across the triangles of a triangle cob along the
// line of steepest ascent (or descent) until the surface ends (the top of a
// wall that was run into), and the two helpers that steer rolling and
// tipping rigid bodies. Main thread only.

#include <cstdint>

#include "Libraries/ENGine/Sources/COLlision/COLstruct.h"

// Direction 0 uphill, else downhill; mode 0 starts from the object's first
// wall or ceiling report, else from the world's last ray hit (whose normal
// then receives the last triangle's).
void COL_FollowSlope(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out, float margin, int direction, int mode);
void COL_ChooseSlopeEdge(const MATH_tdst_Vector* p, const MATH_tdst_Vector** first, const MATH_tdst_Vector** second,
                         const MATH_tdst_Vector* third, const MATH_tdst_Vector* w, const MATH_tdst_Vector* normal,
                         int direction);
// The first other triangle of the element naming both point indices, or null.
COL_tdst_CobTriangle* COL_FindTriangleOnEdge(uint16_t a, uint16_t b, COL_tdst_CobGeometry* g,
                                             COL_tdst_CobElement* element, const COL_tdst_CobTriangle* skip);

int COL_SegmentSearch(OBJ_tdst_GameObject* o, float push, float turn);
int COL_UpAxisTest(OBJ_tdst_GameObject* o);
