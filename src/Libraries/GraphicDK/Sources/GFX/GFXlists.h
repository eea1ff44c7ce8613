#pragma once
// Short particle lists: puffs that scripts add one by one and that drift,
// slow down, grow and change colour (type 6); sparks that scripts add and
// that move as triangles stretched along their velocity (type 10); wake
// squares dropped behind the owner at an interval (type 20). Every list stays
// packed: a removed entry is replaced by the last one.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

struct OBJ_tdst_GameObject;

struct Puff {
    MATH_tdst_Vector st_Pos;
    MATH_tdst_Vector st_Velocity;
    float f_Age;
};

struct PuffListEffect {
    MATH_tdst_Vector st_Pos;
    MATH_tdst_Vector st_Velocity;
    float f_Life;
    float f_Keep;
    float f_SizeStart, f_SizeEnd;
    uint32_t ul_ColorStart, ul_ColorEnd;
    int32_t l_Capacity;
    int32_t l_Count;
    Puff* dst_Puff;
    float f_StepRest;
};

struct SparkStreak {
    MATH_tdst_Vector st_Pos;
    MATH_tdst_Vector st_Velocity;
    float f_Life;
    float f_LengthStart, f_LengthEnd;
    float f_Width;
    float f_Age;
    uint32_t ul_Color;
};

struct SparkListEffect {
    int32_t l_Capacity;
    int32_t l_Spare;  // stored only
    int32_t l_Count;
    SparkStreak* dst_Streak;
    int32_t l_Allocated;  // entries the array holds (it grows when the capacity is raised)
};

struct WakeSquare {
    MATH_tdst_Vector st_Pos;
    MATH_tdst_Vector st_Axis1;
    MATH_tdst_Vector st_Axis2;
    float f_Left;
};

struct WakeEffect {
    MATH_tdst_Vector st_Pos;
    MATH_tdst_Vector st_Axis1;
    MATH_tdst_Vector st_Axis2;
    float f_Life;
    float f_Grow;
    float f_Interval;
    float f_Drift;
    int32_t l_Capacity;
    uint32_t ul_ColorBirth;
    uint32_t ul_ColorEnd;
    int32_t l_Count;
    uint32_t ul_State;  // bit 0: spawning stopped by a script
    WakeSquare* dst_Square;
    float f_SpawnTime;
};

void* GFX_CreatePuffList();
bool GFX_RenderPuffList(PuffListEffect* data);
void GFX_FreePuffList(PuffListEffect* data);
void GFX_SetPuffListInt(void* data, int32_t index, int32_t value);

void* GFX_CreateSparkList();
bool GFX_RenderSparkList(SparkListEffect* data);
void GFX_FreeSparkList(SparkListEffect* data);
void GFX_SetSparkListFloat(void* data, int32_t index, uint32_t bits);
void GFX_SetSparkListInt(void* data, int32_t index, int32_t value);
void GFX_SetSparkListVector(void* data, int32_t index, const MATH_tdst_Vector* value);

void* GFX_CreateWake(OBJ_tdst_GameObject* owner);
bool GFX_RenderWake(WakeEffect* data, OBJ_tdst_GameObject* owner);
void GFX_FreeWake(WakeEffect* data);
void GFX_SetWakeInt(void* data, int32_t index, int32_t value);
