#pragma once
// Interim stand-ins for the renderer: the entries that Xbox_FillDriverTable
// puts into a display's driver table and the renderer calls of the world
// display pass and the render lists. Each records its call (Trace.h) and
// answers what the driver table says its callers rely on; the renderer's
// issues replace this file.

#include <cstdint>
#include <vector>

#include "Platform/Graphics/GfxDevice.h"

struct DisplayRecord;
struct DisplayCamera;
struct MATH_tdst_Matrix;
struct MATH_tdst_Vector;
struct TextureListEntry;
struct TextureFileDesc;
struct PaletteListEntry;
struct GraphicObject;
class PCIndexBufferRef;

// ------------------------------------------------ renderer calls
// The normals of the graphic object being drawn (a mesh's point normals),
// none for objects without; tests say what it answers.
MATH_tdst_Vector* MESH_GetPointNormals(GraphicObject* object);
extern MATH_tdst_Vector* Interim_gpst_PointNormals;

// ------------------------------------------------ device managers
// A playing movie draws its picture again (after a reset).
void VIDEO_RequestDraw();
