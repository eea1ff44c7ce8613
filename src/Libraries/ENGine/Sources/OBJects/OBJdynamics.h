#pragma once
// The dynamics record of a game object (identity 0x4): its life cycle as the
// object code keeps it. The dynamics step itself belongs to the collision and
// dynamics subsystem.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

enum : uint32_t {
    DYN_C_Flag_Forces = 0x4,
    DYN_C_Flag_Angular = 0x10000,
    DYN_C_Flag_Record20000 = 0x20000,
    DYN_C_Flag_Record200000 = 0x200000,
    DYN_C_Flag_ObjectDefault = 0x80000041,
};
constexpr float DYN_C_DefaultLimit = 3.4028220e38f;

struct DYN_tdst_Forces {
    MATH_tdst_Vector st_Vector1;
    MATH_tdst_Vector st_Vector2;
    MATH_tdst_Vector st_Vector3;
    float f_Factor;
    uint32_t aul_Zero[3];
};
static_assert(sizeof(DYN_tdst_Forces) == 52);

struct DYN_tdst_Dynamics {
    uint32_t ul_DynFlags;
    MATH_tdst_Vector* pst_Position;  // translation of the object's current matrix
    MATH_tdst_Vector st_Momentum;
    float f_InvMass;
    DYN_tdst_Forces* pst_Forces;     // dynamics flag 0x4
    float f_Limit1;
    float f_Limit2;
    void* pst_Angular;               // dynamics flag 0x10000
    void* pst_Record20000;
    void* pst_Record200000;
};

// Orientation factors of the dynamics step: flag 0x400, flag 0x800, otherwise.
extern float DYN_gaf_OrientationFactors[3];

// Sets the orientation factors (engine start).
void DYN_InitModule();

DYN_tdst_Dynamics* DYN_CreateDynamics();
void DYN_InitDynamics(DYN_tdst_Dynamics* dyna, uint32_t flags, float mass, float limit1, float limit2,
                      const MATH_tdst_Vector* speed, MATH_tdst_Vector* position);
DYN_tdst_Forces* DYN_InitForceRecord(DYN_tdst_Forces* forces, const MATH_tdst_Vector* v1,
                                     const MATH_tdst_Vector* v2, const MATH_tdst_Vector* v3, float factor);
void DYN_FreeDynamics(DYN_tdst_Dynamics* dyna);
