#pragma once
// Drawing of one game object (bucket, draw flags, matrix, the type's prepare
// and render slots) and of meshes: deferring, modifiers, skinning, normals,
// vertex colours, fog, vertex format, elements through their materials, and
// the frame's special-element queue. Engine thread only, inside a display
// frame.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

struct OBJ_tdst_GameObject;
struct GraphicObject;
struct MeshRecord;
struct DisplayRecord;
class GameSettingsMgr;

constexpr uint32_t DSP_C_SpecialQueueSize = 512;
// Bits inside this mask are switched on by either the display or the visual;
// bits outside it need both.
constexpr uint32_t DSP_C_DrawFlagOrMask = 0xF2DDAA00;

void DSP_DrawObject(OBJ_tdst_GameObject* object);
void MESH_Render(OBJ_tdst_GameObject* object);
// Leaves a triangle list's mesh (and a mesh without points or normals) alone.
void MESH_ComputeNormals(MeshRecord* mesh, const MATH_tdst_Vector* points);
// Set while a triangle list draws through its geometry mesh, which then
// counts as a triangle list: its normals are not recomputed.
void MESH_SetTriangleListDrawing(bool on);
void MESH_SkinPoints(OBJ_tdst_GameObject* object, MeshRecord* mesh);
// One matrix per attached-matrix index into out[0..count); an object-relative
// entry whose index word is -1 has no output and gets none, and neither does
// a bone id or index word at or past count.
void MESH_ApplyBoneMatrices(OBJ_tdst_GameObject* object, MeshRecord* mesh, MATH_tdst_Matrix* out, uint32_t count);
void DSP_ComputeProjectionMatrix(DisplayRecord* display, OBJ_tdst_GameObject* object, uint32_t layer_word,
                                 MATH_tdst_Matrix* out);
GraphicObject* GOBJ_GetGeometry(GraphicObject* object);
bool MESH_CanUseSpecialPass(const GameSettingsMgr* settings);
// Completes the lit colours of a mesh drawn from its points (at most the
// work area's 15,000 points).
void MESH_FinishColors(uint32_t points);
// The display's colour source for the current mesh.
void MESH_SetupColors(OBJ_tdst_GameObject* object, MeshRecord* mesh);

void DSP_QueueSpecialObject(OBJ_tdst_GameObject* object);
void DSP_DrawQueuedSpecialElements();
uint32_t DSP_GetSpecialQueueCount();
// The current draw flags of a visual's flags under the display's base flags.
uint32_t DSP_MergeDrawFlags(uint32_t base, uint32_t visual);
