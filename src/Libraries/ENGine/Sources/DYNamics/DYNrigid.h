#pragma once
// Rigid-body rotation of dynamic objects with dynamics flag 0x10000: angular
// momentum, torque, an inertia taken from the object's colliding sphere
// zones, and a rest test that lets a tumbling body settle with one axis
// vertical. Main thread only, inside the dynamics pass.

#include <cstdint>

#include "Libraries/ENGine/Sources/OBJects/OBJdynamics.h"

struct OBJ_tdst_GameObject;

// Centre of mass and inertia from the colliding sphere zones; an object with
// none gets its centre at the origin and a unit inertia. Quietly nothing
// without a rigid record or collision data.
void DYN_ComputeInertia(OBJ_tdst_GameObject* o);
// Angular momentum += dt x torque; the torque is cleared.
void DYN_AddTorque(DYN_tdst_Dynamics* dyna, float dt);
void DYN_LimitAngularMomentum(DYN_tdst_Dynamics* dyna);
// Turns the object about its centre of mass by its angular velocity.
void DYN_RigidStep(OBJ_tdst_GameObject* o, DYN_tdst_Dynamics* dyna, float dt);
// (M x inverse inertia) x inverse(M), M the matrix's 3x3 part.
void DYN_WorldInvInertia(MATH_tdst_Matrix* out, const DYN_tdst_Rigid* rigid, const MATH_tdst_Matrix* m);
// First-order rotation by |v x factor| about v.
void DYN_MakeSmallRotation(MATH_tdst_Matrix* out, const MATH_tdst_Vector* v, float factor);
// Snaps the first axis whose tilt from the vertical is below this frame's
// turn; 1 when one was snapped.
int DYN_SnapToRest(OBJ_tdst_GameObject* o, MATH_tdst_Matrix* m, DYN_tdst_Rigid* rigid, float inv_mass);
