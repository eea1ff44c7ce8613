#pragma once
// The draw-time work of the shadow and glow halo modifiers: the shadow list's
// per-frame submission and texture marking, the colour word the shadow
// manager draws the shadow map with, and the halo's display-pass sprite and
// the overlay batch's draw.

#include <cstdint>

#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"

struct MATH_tdst_Vector;
struct MeshRecord;

// ------------------------------------------------------------------ 6 Shadow
// Empties the display's debug lines, then marks for update the shadow of every
// listed owner that is active, not looked at by the visibility pass, and asks
// for updates (flag 0x40000).
void MDF_Shadow_SubmitAll();
// Sets the byte of the texture of every shadow record that holds one.
void MDF_Shadow_MarkTextures(uint8_t* table);
// The colour the shadow map is drawn with: the record's fourth parameter
// word, all bits set without data.
uint32_t MDF_Shadow_GetColour(void* shadow_data);

// ------------------------------------------------------------------ 32 GlowHalo
// v / |v|; a vector whose components are all zero gives zero.
void VEC_NormalizeSafe(MATH_tdst_Vector* out, const MATH_tdst_Vector* v);
// Whether the renderer's overlay batch draws the halos this frame.
bool MDF_GlowHalo_OverlayPathOn();
void MDF_GlowHalo_Apply(MDF_tdst_Modifier* m, void* target);
void MDF_GlowHalo_Unapply(MDF_tdst_Modifier* m, void* target);
void MDF_GlowHalo_MarkMaterials(MDF_tdst_Modifier* m, uint8_t* table);
// The overlay batch's draw: the colour's intensity times `factor`.
void MDF_GlowHalo_Draw(MDF_tdst_Modifier* m, float factor);
// What the overlay batch reads and sets: the occlusion test and the final draw
// both take the halo's size; the depth offset is its push towards the camera;
// the current size is the sprite's.
float MDF_GlowHalo_GetSize(MDF_tdst_Modifier* m, int which);
float MDF_GlowHalo_GetDepthOffset(MDF_tdst_Modifier* m);
void MDF_GlowHalo_SetCurrentSize(MDF_tdst_Modifier* m, float size);
float MDF_GlowHalo_GetCurrentSize(MDF_tdst_Modifier* m);

// ------------------------------------------------------------------ 5 FaceCamera, 7 CameraLock
// Both orient the object the display is drawing by the display's camera.
void MDF_FaceCamera_Apply(MDF_tdst_Modifier* m, void* target);
void MDF_CameraLock_Apply(MDF_tdst_Modifier* m, void* target);

// ------------------------------------------------------------------ draw-time vertex copy, 1 VertexWave, 12 Mirror
// The display's scratch copy of the mesh's points, made at the first call of
// a draw (display flag 0x400) and made the points to draw; null for a mesh the
// work area cannot hold, or without a display.
MATH_tdst_Vector* MDF_CopyDrawnVertices(MeshRecord* mesh);
void MDF_VertexWave_Apply(MDF_tdst_Modifier* m, void* geometry);
void MDF_Mirror_Apply(MDF_tdst_Modifier* m, void* geometry);
void MDF_Mirror_Unapply(MDF_tdst_Modifier* m, void* geometry);
// Type 0: the linked vertices follow the source object's mesh for the draw;
// the unapply puts the mesh's own back.
void MDF_VertexBoneLink_Apply(MDF_tdst_Modifier* m, void* geometry);
void MDF_VertexBoneLink_Unapply(MDF_tdst_Modifier* m, void* geometry);

// Fills the draw-time entries of the table (called by MDF_FillTypeEntries).
void MDF_FillDrawTypeEntries(MDF_tdst_ModifierDesc* table);
