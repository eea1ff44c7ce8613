#pragma once
// The surface-sprite modifier: after each draw of its owner's mesh, every
// triangle is cut into a lattice of points lifted off the surface, and the
// points are drawn as sprites of four layers (fur, grass, moss).

#include <cstdint>

#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"

struct MeshRecord;

// The sprites' random table (refilled at every create); the last entry is 0.
extern float MDF_gaf_SpriteRandom[257];

// The lattice level of a triangle: how often its shorter edge (from P0)
// halves while staying longer than the subdivision distance, at most `max`;
// always `max` with a distance of 0.
int32_t MDF_SurfaceSprites_SubdivLevel(const MATH_tdst_Vector* p0, const MATH_tdst_Vector* p1,
                                       const MATH_tdst_Vector* p2, float distance, int32_t max);
// The path through the network's waypoints from its root, along each
// waypoint's first link, built once (the count stays cached): at most 48
// points, none when fewer than 2, padded with copies of the last.
void MDF_SurfaceSprites_BuildPath(MDF_tdst_SurfaceSprites* d);
// The average height of the path segments the point projects inside, else
// the height of the nearest path point; the point's own without a path.
float MDF_SurfaceSprites_PathHeight(const MDF_tdst_SurfaceSprites* d, const MATH_tdst_Vector* p);
void MDF_SurfaceSprites_Unapply(MDF_tdst_Modifier* m, void* geometry);
// Draws the sprites of one mesh whose vertices are `points` (its point count
// first entries), at the level-of-detail fade f, every sprite moved by shift.
void MDF_SurfaceSprites_Draw(MDF_tdst_Modifier* m, MeshRecord* mesh, const MATH_tdst_Vector* points, float f,
                             const MATH_tdst_Vector* shift);
void MDF_SurfaceSprites_MarkTextures(MDF_tdst_Modifier* m, uint8_t* used_textures);
// The waypoint network (NET_tdst_Network) whose path the sprites follow in
// path mode. The path is built from it at the first draw in path mode and
// kept, so a network set after that is not followed.
void MDF_SurfaceSprites_SetPath(MDF_tdst_Modifier* m, void* network);

void MDF_FillSpriteTypeEntries(MDF_tdst_ModifierDesc* table);
