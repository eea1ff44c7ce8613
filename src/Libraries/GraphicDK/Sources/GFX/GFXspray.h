#pragma once
// Particle spray (type 22): a fixed pool emitted from a point at a steady
// interval with random velocities and sizes, falling under gravity, bouncing
// weakly on a floor height and dying at a fixed age; every live particle is a
// camera-facing square of the temporary mesh.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

struct SprayParticle {
    uint16_t uw_Orientation;  // always 0
    uint16_t uw_Dead;         // 1 dead or free
    float f_HalfSize;
    MATH_tdst_Vector st_Pos;
    MATH_tdst_Vector st_Velocity;
    float f_Age;
    float f_FallSpeed;
};

struct ParticleSprayEffect {
    int32_t l_Count;
    int32_t l_MaterialIndex;
    int32_t l_Spare;  // stored only
    float f_SizeMin, f_SizeMax;
    float f_Gravity;
    float f_Interval;
    float f_Floor;
    float f_Life;
    MATH_tdst_Vector st_Origin;
    MATH_tdst_Vector st_VelocityMin;
    MATH_tdst_Vector st_VelocityMax;
    int32_t l_Alive;
    SprayParticle* ast_Particles;
    float f_NextEmit;
    float f_Clock;
};

// The longest simulation step; longer frames are cut into these.
constexpr float GFX_C_SprayStep = 0.02f;

void* GFX_CreateParticleSpray();
bool GFX_RenderParticleSpray(ParticleSprayEffect* data);
void GFX_FreeParticleSpray(ParticleSprayEffect* data);
void GFX_EmitParticleSpray(ParticleSprayEffect* data);
void GFX_StepParticleSpray(ParticleSprayEffect* data, float dt);
void GFX_SetParticleSprayFloat(void* data, int32_t index, uint32_t bits);
void GFX_SetParticleSprayInt(void* data, int32_t index, int32_t value);
void GFX_SetParticleSprayVector(void* data, int32_t index, const MATH_tdst_Vector* value);
