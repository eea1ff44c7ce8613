#pragma once
// Spark jet (type 9): sparks emitted from a point into a cone around a
// direction, flying under a constant acceleration with damping, each drawn as
// a camera-facing streak over its last partial step. Sparks vanish at the end
// of a random life, or fade to black over a second one in fade mode; a
// stopped jet ends when its last spark has gone.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

struct Spark {
    uint32_t ul_Flags;  // bit 0: fading
    MATH_tdst_Vector st_Pos;
    MATH_tdst_Vector st_Velocity;
    float f_Life;     // seconds left
    float f_InvFade;  // 1 / fade time
};

enum : uint32_t {
    GFX_C_SparkJet_TailMask = 0x3,
    GFX_C_SparkJet_Stopped = 0x4,
    GFX_C_SparkJet_OneShot = 0x8,
    GFX_C_SparkJet_Fade = 0x10,
};

struct SparkJetEffect {
    MATH_tdst_Vector st_Pos;
    MATH_tdst_Vector st_Dir;
    MATH_tdst_Vector st_Accel;
    float f_Cone;
    float f_SpeedMin, f_SpeedMax;
    float f_Keep;
    float f_MaxWidth;
    float f_LifeMin, f_LifeMax;
    float f_TailFactor;
    float f_EmitInterval;
    float f_FadeMin, f_FadeMax;
    int32_t l_Max;
    uint32_t ul_Color;
    uint32_t ul_Mode;
    int32_t l_Allocated;
    int32_t l_Live;
    float f_EmitTimer;
    Spark* dst_Spark;
};

void* GFX_CreateSparkJet();
bool GFX_RenderSparkJet(SparkJetEffect* data);
void GFX_FreeSparkJet(SparkJetEffect* data);
void GFX_ResizeSparkJet(SparkJetEffect* data);
void GFX_EmitSparks(SparkJetEffect* data);
// Moves the live sparks by the frame time and writes each one's head (point
// 4k), width and colour (point 4k + 1) and tail (point 4k + 2) into the
// temporary mesh, which holds 4 points a live spark.
void GFX_MoveSparks(SparkJetEffect* data);
