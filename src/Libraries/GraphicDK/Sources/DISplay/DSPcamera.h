#pragma once
// The matrix stack that composes object matrices with the view while objects
// are drawn, the display camera and the fit of the picture into the window.

#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"

// ------------------------------------------------------------------ matrix stack
// Opens the stack: capacity 16, base identity, depth 0. Returns 16 (0 for none).
uint32_t DSP_MatrixStack_Create(DSP_tdst_MatrixStack* stack);
// Capacity 0: the stack refuses pushes until created again.
void DSP_MatrixStack_Close(DSP_tdst_MatrixStack* stack);
// The base becomes a copy of the matrix (identity for none), depth 0. Nothing
// for a closed stack.
void DSP_MatrixStack_Init(DSP_tdst_MatrixStack* stack, const MATH_tdst_Matrix* matrix);
// New top = matrix x old top (the object's matrix before the view). Returns
// the new depth, or 0 when refused: at most 14 matrices above the base.
uint32_t DSP_MatrixStack_Push(DSP_tdst_MatrixStack* stack, const MATH_tdst_Matrix* matrix);
// Returns the old depth, 0 when nothing was pushed.
uint32_t DSP_MatrixStack_Drop(DSP_tdst_MatrixStack* stack);
// Suspend makes the base the top until Resume puts the pushed ones back.
void DSP_MatrixStack_Suspend(DSP_tdst_MatrixStack* stack);
void DSP_MatrixStack_Resume(DSP_tdst_MatrixStack* stack);

// ------------------------------------------------------------------ camera
// Heights over widths of the picture, by aspect index (1 to 6 are looked up).
extern const float DSP_gaf_AspectTable[7];

void DSP_CameraInit(DisplayCamera* camera);
void DSP_ScreenFitInit(DSP_tdst_ScreenFit* fit);
// The view matrix: the inverse of the camera matrix.
void DSP_CameraComputeView(DisplayCamera* camera);
// The four side planes of the view volume, in camera space.
void DSP_CameraComputeFrustum(DisplayCamera* camera);
// Viewport size, focal lengths and centre for a window of width x height.
void DSP_CameraSetupScreen(const DSP_tdst_ScreenFit* fit, DisplayCamera* camera, int32_t width, int32_t height);
// The camera axes from an object matrix: x and the two others turned so that
// the camera looks along the object's y.
void DSP_CameraAxesFromObjectMatrix(MATH_tdst_Matrix* out, const MATH_tdst_Matrix* object);
void DSP_CameraSetFromMatrix(DisplayCamera* camera, const MATH_tdst_Matrix* object);
// Screen x, y and camera depth z to a world point.
void DSP_CameraScreenToWorld(const DisplayCamera* camera, MATH_tdst_Vector* out, const MATH_tdst_Vector* screen);
// Screen x, y and depth z to camera space; Unproject adds the viewport's
// top-left pixel first in perspective.
void DSP_CameraUnprojectXY(const DisplayCamera* camera, MATH_tdst_Vector* out, const MATH_tdst_Vector* screen);
void DSP_CameraUnproject(const DisplayCamera* camera, MATH_tdst_Vector* out, const MATH_tdst_Vector* screen);
