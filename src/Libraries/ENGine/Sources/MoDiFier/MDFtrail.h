#pragma once
// Motion trails: each trail samples points on its owner's attached matrices
// into rings of eight, is queued by its apply and drawn once a frame by the
// world display as a textured strip.

#include <cstdint>

#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"

constexpr uint32_t MDF_C_MotionTrailQueue = 32;

// Sets up the strip mesh shared by every trail (once).
void MDF_MotionTrail_InitStatic();
// Queues the trail for this frame's drawing.
void MDF_MotionTrail_Apply(MDF_tdst_Modifier* m, void* target);
void MDF_MotionTrail_MarkTextures(MDF_tdst_Modifier* m, uint8_t* table);
// Clears every queue place that holds the record (its destroy).
void MDF_MotionTrail_Unqueue(const MDF_tdst_MotionTrail* d);
// Draws the queued trails, each once, and empties the queue.
void MDF_DrawMotionTrails();
void MDF_MotionTrail_Draw(MDF_tdst_MotionTrail* d);
// The sampled point P and the axis A of one line (see the trail's axis types).
void MDF_MotionTrail_SamplePoint(OBJ_tdst_GameObject* owner, uint32_t index, MATH_tdst_Vector* P,
                                 MATH_tdst_Vector* A, uint32_t axis_type, const MATH_tdst_Vector* R,
                                 const MATH_tdst_Vector* offset);
// Refines a 32-sample ring at step s: midpoints between samples s apart, then
// each sample at a multiple of s halfway toward its neighbours' midpoint.
void MDF_MotionTrail_Subdivide(MDF_tdst_MotionTrailSample* buffer, uint32_t step);

// What the queue holds: its count, and the frame counter of the trails.
uint32_t MDF_MotionTrail_QueueCount();
MDF_tdst_MotionTrail* MDF_MotionTrail_QueueEntry(uint32_t place);  // places 1-32
uint32_t MDF_MotionTrail_FrameCounter();
// The shared strip mesh as last drawn.
MeshRecord* MDF_MotionTrail_StripMesh();

void MDF_FillTrailTypeEntries(MDF_tdst_ModifierDesc* table);
