#pragma once
// Zones addressed by their ZDE numbers (0-15): reading and changing a zone's
// centre and size, and the zone pass: once per world frame, after the
// collision step, objects whose dynamics ask for it sweep their sphere zones
// along a probe through the triangle cobs of their partners, keep the first
// contact of the kind they expect (ground, wall or ceiling) and snap to it.
// Main thread only, through the shared collision context.

#include <cstdint>

#include "Libraries/ENGine/Sources/COLlision/COLreport.h"

// Own zones only; a box takes the vector as its full size, a sphere its x as radius.
void COL_SetZoneSize(OBJ_tdst_GameObject* o, uint32_t zde, const MATH_tdst_Vector* size);
// Box: its longest edge; sphere: its radius; 0 otherwise.
float COL_GetZoneExtent(OBJ_tdst_GameObject* o, uint32_t zde);
// World-space centre; left unwritten for other shapes.
void COL_GetZoneCentre(OBJ_tdst_GameObject* o, uint32_t zde, MATH_tdst_Vector* out);
void COL_SetZoneCentre(OBJ_tdst_GameObject* o, uint32_t zde, const MATH_tdst_Vector* local);

void COL_ZonePass(WOR_tdst_World* world);

// The sphere from x0 to x1 of radius r against triangle (p, q, r) of unit
// normal n: 1 with the fraction, contact point, contact normal and kind (1
// face, 14 edge or corner), 0 for no contact.
int COL_SweepSphereTriangle(const MATH_tdst_Vector* x0, const MATH_tdst_Vector* x1, float radius,
                            const MATH_tdst_Vector* p, const MATH_tdst_Vector* q, const MATH_tdst_Vector* r,
                            const MATH_tdst_Vector* n, float* fraction, MATH_tdst_Vector* point,
                            MATH_tdst_Vector* normal, uint32_t* kind);
