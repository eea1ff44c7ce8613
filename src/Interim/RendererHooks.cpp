#include "Interim/RendererHooks.h"

#include "Interim/Trace.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"

#define HOOK(name) Interim_Trace(#name)

MATH_tdst_Vector* Interim_gpst_PointNormals = nullptr;
MATH_tdst_Vector* MESH_GetPointNormals(GraphicObject*) { return Interim_gpst_PointNormals; }
void VIDEO_RequestDraw() { HOOK(VIDEO_RequestDraw); }
