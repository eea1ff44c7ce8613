#pragma once
// The dynamics step: once per world frame, after the script pass and the
// hierarchy update and before the collision step, every active dynamic object
// of the world is moved by its momentum under forces and friction, its speed
// limited, its position integrated, and optionally oriented along its speed,
// held on a constraint and turned as a rigid body (DYNrigid.h).
// Main thread only, inside the world update: the step scales the global frame
// time around each object and restores it.

#include <cstdint>

#include "Libraries/ENGine/Sources/OBJects/OBJdynamics.h"

struct OBJ_tdst_GameObject;
struct WOR_tdst_World;

// The world's dynamics pass: every active dynamic object once, fathers
// before their children; the world's pass counter then goes up by one.
void DYN_UpdateWorld(WOR_tdst_World* world);
// One object's step (also run on its own by a script function).
void DYN_UpdateObject(OBJ_tdst_GameObject* o);

// The steps of DYN_UpdateObject, in their order.
void DYN_ApplyForces(OBJ_tdst_GameObject* o, DYN_tdst_Dynamics* dyna, float dt);
void DYN_ApplyAxisFriction(OBJ_tdst_GameObject* o, DYN_tdst_Dynamics* dyna, const MATH_tdst_Vector* force, float dt);
void DYN_LimitSpeed(DYN_tdst_Dynamics* dyna);
// previous: the speed at the start of the step, or null for none.
void DYN_Integrate(OBJ_tdst_GameObject* o, DYN_tdst_Dynamics* dyna, const MATH_tdst_Vector* previous, float dt);
void DYN_ApplyConstraint(DYN_tdst_Dynamics* dyna);
void DYN_OrientBySpeed(OBJ_tdst_GameObject* o, DYN_tdst_Dynamics* dyna, float dt);

// Accessors. Speeds in and out are speeds; the record holds momentum.
DYN_tdst_Dynamics* OBJ_GetDynamics(const OBJ_tdst_GameObject* o);
void DYN_GetSpeed(const DYN_tdst_Dynamics* dyna, MATH_tdst_Vector* out);
void DYN_SetSpeed(DYN_tdst_Dynamics* dyna, const MATH_tdst_Vector* speed);
// Scales the speed to the length; a zero momentum stays zero.
void DYN_SetSpeedNorm(DYN_tdst_Dynamics* dyna, float length);
// Length of the forces record's second force over the value.
float DYN_SpeedRatio(const DYN_tdst_Dynamics* dyna, float value);
// The vector less its part along gravity, when gravity applies.
void DYN_SetHorizontalSpeed(DYN_tdst_Dynamics* dyna, const MATH_tdst_Vector* speed);
// The vector plus the current speed's part along gravity, when gravity
// applies (root motion of the animation step).
void DYN_SetSpeedKeepVertical(DYN_tdst_Dynamics* dyna, const MATH_tdst_Vector* speed);
// A friction and a force under which the speed tends to the target; written
// into the forces record when there is one (answer 1), else only out (0).
int DYN_SetTargetSpeed(DYN_tdst_Dynamics* dyna, float* friction, MATH_tdst_Vector* force,
                       const MATH_tdst_Vector* target, float time);
void DYN_SetConstraint(DYN_tdst_Constraint* c, uint8_t type, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b,
                       const MATH_tdst_Vector* cc, float param);

// out = a + (b - a) x t.
void Vec3_Lerp(MATH_tdst_Vector* out, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, float t);
