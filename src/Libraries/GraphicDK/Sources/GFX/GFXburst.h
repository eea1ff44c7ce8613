#pragma once
// Particle burst (type 13): a small particle system owned by one effect that
// emits up to its count, one particle per interval, from an emitter point;
// each particle is a camera-facing square in one of eight 45-degree turns,
// growing, falling, bouncing on a floor and passing through three colours
// over two timed stages. A flash is four such bursts.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

struct EffectRecord;
struct GraphicObject;
struct OBJ_tdst_GameObject;

struct BurstParticle {
    uint32_t ul_Color;
    uint16_t uw_Angle;  // 0-255, sector = index / 32
    int16_t w_Dead;     // 1 free slot, 0 alive
    float f_Size;
    float f_Grow;
    float f_Fall;
    MATH_tdst_Vector st_Pos;
    MATH_tdst_Vector st_Velocity;
    float f_Age;
};

struct BurstEffect {
    int32_t l_Count;
    BurstParticle* dst_Particle;
    MATH_tdst_Vector st_Pos;
    MATH_tdst_Vector st_Velocity;
    MATH_tdst_Vector st_VelocityKeep;
    float f_Gravity;
    float f_Floor;
    MATH_tdst_Vector st_Accel;
    float f_GrowMin, f_GrowMax;
    float f_SpeedMin, f_SpeedMax;
    MATH_tdst_Vector st_DirMin, st_DirMax;
    float f_SizeMin, f_SizeMax;
    MATH_tdst_Vector st_Keep;
    float f_GrowKeep;
    float f_ColorTime1, f_ColorTime2;
    float f_InvColorTime1, f_InvColorTime2;
    float f_AgeJitter;
    int32_t l_Material;
    int32_t l_Spare;  // stored only
    uint32_t ul_Color1, ul_Color2, ul_Color3;
    int32_t l_ToEmit;
    int32_t l_Live;
    float f_EmitInterval;
    float f_NextEmit;
    float f_Clock;
};

// Shared by every burst; refilled at each creation.
extern float GFX_gaf_BurstRandom[256];
constexpr float GFX_C_BurstStep = 0.02f;

void* GFX_CreateBurst();
bool GFX_RenderBurst(BurstEffect* data);
void GFX_FreeBurst(BurstEffect* data);
void GFX_EmitBurst(BurstEffect* data);
void GFX_StepBurst(BurstEffect* data, float dt);
void GFX_SetBurstFloat(void* data, int32_t index, uint32_t bits);
void GFX_SetBurstInt(void* data, int32_t index, int32_t value);
void GFX_SetBurstVector(void* data, int32_t index, const MATH_tdst_Vector* value);
// Four bursts in the scene list around the position, sized by `size` and
// timed by `duration`, drawn with the material.
void GFX_CreateFlash(EffectRecord** scene, float size, float duration, const MATH_tdst_Vector* position,
                     OBJ_tdst_GameObject* owner, GraphicObject* material);
