#pragma once
// The dynamics record of a game object (identity 0x4) and its optional
// records, with their life cycle as the object code keeps it. The step that
// moves the object is in DYNamics/DYNmain.h. Speed is kept as momentum (mass
// x speed); everything that hands a speed in or out converts through the
// inverse mass.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

enum : uint32_t {
    DYN_C_Flag_NoForceSource = 0x1,
    DYN_C_Flag_ConstantForce = 0x2,
    DYN_C_Flag_Forces = 0x4,
    DYN_C_Flag_OrientBySpeed = 0x200,
    DYN_C_Flag_OrientRate = 0xC00,
    DYN_C_Flag_AxisFriction = 0x1000,
    DYN_C_Flag_Bank = 0x2000,
    DYN_C_Flag_Target = 0x4000,
    DYN_C_Flag_Rigid = 0x10000,
    DYN_C_Flag_Param = 0x20000,
    DYN_C_Flag_NoGravity = 0x40000,
    DYN_C_Flag_NoForce2 = 0x80000,
    DYN_C_Flag_NoForce3 = 0x100000,
    DYN_C_Flag_Constraint = 0x200000,
    DYN_C_Flag_OnGround = 0x400000,
    DYN_C_Flag_Touching = 0x800000,
    DYN_C_Flag_ContactState = 0xC00000,
    DYN_C_Flag_Pushable = 0x2000000,
    DYN_C_Flag_UnscaledTime = 0x4000000,
    DYN_C_Flag_NoAveraging = 0x8000000,
    DYN_C_Flag_Driven = 0x10000000,
    DYN_C_Flag_SteppedElsewhere = 0x20000000,
    DYN_C_Flag_Probe = 0x40000000,
    DYN_C_Flag_Active = 0x80000000,
    DYN_C_Flag_ObjectDefault = 0x80000041,
};
// "No limit".
constexpr float DYN_C_DefaultLimit = 3.4028220e38f;

struct DYN_tdst_Forces {
    MATH_tdst_Vector st_Gravity;  // an acceleration: enters the force times the mass
    MATH_tdst_Vector st_Force2;   // in driven mode, the momentum imposed each frame
    MATH_tdst_Vector st_Force3;
    // With the two floats after it, the per-axis friction of flag 0x1000.
    float f_Friction;
    float f_FrictionY;
    float f_FrictionZ;
    uint32_t ul_Word;
};
static_assert(sizeof(DYN_tdst_Forces) == 52);

struct DYN_tdst_Rigid {
    uint32_t ul_Flags;  // 0x1 rest test on; 0x2 stop the dynamics at rest on ground
    MATH_tdst_Vector st_AngularMomentum;
    MATH_tdst_Vector st_Torque;
    float f_MaxAngularMomentum;
    MATH_tdst_Matrix st_Inertia;
    MATH_tdst_Matrix st_InvInertia;
    MATH_tdst_Vector st_CentreOfMass;  // object frame
};
enum : uint32_t {
    DYN_C_Rigid_RestTest = 0x1,
    DYN_C_Rigid_StopOnGround = 0x2,
};

struct DYN_tdst_Param {
    float f_Bounce;
    float f_Slide;
    float f_Floor;
    float f_Fourth;
    uint32_t ul_Word;
};

enum : uint8_t {
    DYN_C_Constraint_None = 0,
    DYN_C_Constraint_Segment = 1,
    DYN_C_Constraint_Parabola = 2,
};
struct DYN_tdst_Constraint {
    MATH_tdst_Vector st_A, st_B, st_C;
    float f_Param;
    MATH_tdst_Vector st_Tangent;  // unit tangent at the last constrained position
    uint8_t uc_Type;
    uint8_t auc_Pad[3];
};

struct DYN_tdst_Dynamics {
    uint32_t ul_DynFlags;
    MATH_tdst_Vector* pst_Position;  // translation of the object's current matrix
    MATH_tdst_Vector st_Momentum;
    MATH_tdst_Vector st_Force;  // force sum of the last step; flag 0x2 alone: a constant force
    float f_InvMass;
    DYN_tdst_Forces* pst_Forces;  // flag 0x4
    // Whole speed when equal to the vertical limit, else across gravity.
    float f_SpeedLimit;
    DYN_tdst_Rigid* pst_Rigid;     // flag 0x10000
    DYN_tdst_Param* pst_Param;     // flag 0x20000
    float f_VerticalSpeedLimit;    // along gravity
    DYN_tdst_Constraint* pst_Constraint;  // flag 0x200000
    float f_GroundLimit;  // kept for the scripts
    MATH_tdst_Vector st_Target;    // flag 0x4000
    float f_ProbeLength;
    MATH_tdst_Vector st_ProbeDir;
};

// Orientation-by-speed smoothing rates per second: rate 1, 2, 3.
extern float DYN_gaf_OrientationFactors[3];

// Sets the orientation factors (engine start).
void DYN_InitModule();

// A zeroed record.
DYN_tdst_Dynamics* DYN_CreateDynamics();
// Inverse mass, momentum, position pointer and limits; the optional records
// follow the flags (DYN_ChangeFlags); the contact state bits are cleared.
void DYN_InitDynamics(DYN_tdst_Dynamics* dyna, uint32_t flags, float mass, float speed_limit,
                      float vertical_speed_limit, const MATH_tdst_Vector* speed, MATH_tdst_Vector* position);
// The forces record of flag 0x4 at creation: vectors zero, friction 1.
DYN_tdst_Forces* DYN_InitForceRecord(DYN_tdst_Forces* forces);
// Frees the optional records by flag, then the record. Null is ignored.
void DYN_FreeDynamics(DYN_tdst_Dynamics* dyna);
// Makes and frees the optional records by flag change and stores the flags.
// Bit 0 is set when none of 0x2, 0x4, 0x8 is.
void DYN_ChangeFlags(DYN_tdst_Dynamics* dyna, uint32_t new_flags, uint32_t old_flags);
