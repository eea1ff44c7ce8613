#pragma once
// The per-frame work of the simulating modifier types: the pendulum step and
// the pendulum types, and the object chain. Each type's apply and reinit go
// into the type table through MDF_FillSimulationCallbacks. Main thread only.

#include <cstdint>

#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"

struct OBJ_tdst_GameObject;
struct COL_tdst_CobGeometry;
struct COL_tdst_CobElement;

// ------------------------------------------------------------------ pendulums
enum : uint32_t {
    MDF_C_PendulumReversed = 0x1,  // the chosen axis points away from the pivot
    MDF_C_PendulumAxisI = 0x2,
    MDF_C_PendulumAxisJ = 0x4,
    MDF_C_PendulumAxisK = 0x8,
    MDF_C_PendulumAxisMask = 0xF,
};

// One step of the bob: the pivot's motion, gravity, the wind at `wind_object`
// (unless `no_wind`) and the optional force move it, the limits correct its
// velocity and the rod keeps its length; the object's matrix is placed and
// turned so that its chosen axis follows the rod. Does nothing with a frame
// time of 0 (the display runs while the game is paused).
void MDF_Pendulum_Step(MDF_tdst_Pendulum* p, MATH_tdst_Matrix* object, const MATH_tdst_Matrix* rest,
                       const MATH_tdst_Matrix* pivot, OBJ_tdst_GameObject* wind_object, const MATH_tdst_Vector* force,
                       int no_wind);
// Takes pivot, rod and axis from the current pose and stops the bob.
void MDF_Pendulum_Reset(MDF_tdst_Pendulum* p, const MATH_tdst_Matrix* object, const MATH_tdst_Matrix* local,
                        const MATH_tdst_Matrix* pivot);
void MDF_Pendulum_ChooseAxis(MDF_tdst_Pendulum* p, const MATH_tdst_Matrix* object);
// 0 inside; 1 outside A; 2 outside B; 5 outside both; 4 past C; 3 past D
// (*ratio then says how far).
int PendulumLimit_Classify(const MDF_tdst_PendulumLimit* l, const MATH_tdst_Vector* v, float* ratio);
int PendulumLimit_InsideA(const MDF_tdst_PendulumLimit* l, const MATH_tdst_Vector* v);
int PendulumLimit_InsideB(const MDF_tdst_PendulumLimit* l, const MATH_tdst_Vector* v);

void MDF_Pendulum_Apply(MDF_tdst_Modifier* m, void* target);
void MDF_Pendulum_Reinit(MDF_tdst_Modifier* m);
void MDF_PendulumSet_Apply(MDF_tdst_Modifier* m, void* target);
void MDF_PendulumSet_Reinit(MDF_tdst_Modifier* m);
void MDF_SoundPendulum_Apply(MDF_tdst_Modifier* m, void* target);
void MDF_SoundPendulum_Reinit(MDF_tdst_Modifier* m);
// 1 full step with pushes (camera within 8 or player within 3), 2 a step
// without wind or pushes, 0 settled: no step, the velocity cleared.
int MDF_SoundPendulum_ChooseMode(MDF_tdst_SoundPendulumElement* e);
// Plays the push sound on a pusher that has none yet, in the last free slot;
// 1 when a play was asked for.
int MDF_SoundPendulum_StartSound(MDF_tdst_SoundPendulum* d, OBJ_tdst_GameObject* v);
// Slots whose sound no longer plays become free.
void MDF_SoundPendulum_FreeSlots(MDF_tdst_SoundPendulum* d);

// ------------------------------------------------------------------ object chain
void MDF_ObjectChain_Apply(MDF_tdst_Modifier* m, void* target);
void MDF_ObjectChain_Reinit(MDF_tdst_Modifier* m);
// Script operations; a link is found by its object, none found does nothing.
void MDF_ObjectChain_AddToLink(MDF_tdst_Modifier* m, OBJ_tdst_GameObject* link, float x);
void MDF_ObjectChain_PushLink(MDF_tdst_Modifier* m, OBJ_tdst_GameObject* link, const MATH_tdst_Vector* v);
void MDF_ObjectChain_PullLink(MDF_tdst_Modifier* m, OBJ_tdst_GameObject* link, const MATH_tdst_Vector* v, float x);
void MDF_ObjectChain_ClearForces(MDF_tdst_Modifier* m);
// One length pass from the head down: the first link moves all the way, the
// others share the correction with the link before.
void MDF_ObjectChain_SolveLengths(MDF_tdst_ObjectChain* d);

// ------------------------------------------------------------------ followers
void MDF_InertialFollow_Apply(MDF_tdst_Modifier* m, void* target);
void MDF_InertialFollow_Reinit(MDF_tdst_Modifier* m);
void MDF_LazyOrientation_Apply(MDF_tdst_Modifier* m, void* target);
void MDF_LazyOrientation_Reinit(MDF_tdst_Modifier* m);
// Father and rest forward axis from the owner's hierarchy link.
void MDF_LazyOrientation_Attach(MDF_tdst_Modifier* m);
void MDF_BoneChainLag_Apply(MDF_tdst_Modifier* m, void* target);
void MDF_BoneChainLag_Reinit(MDF_tdst_Modifier* m);

// Puts the apply and reinit callbacks of these types into the table.
void MDF_FillSimulationCallbacks(MDF_tdst_ModifierDesc* table);

// ------------------------------------------------------------------ point dynamics
void MDF_PointDynamics_Apply(MDF_tdst_Modifier* m, void* target);
void MDF_PointDynamics_Reinit(MDF_tdst_Modifier* m);
// Steps of the apply, in their order.
void MDF_PointDynamics_Wind(MDF_tdst_PointDynamics* d, float h);
void MDF_PointDynamics_GatherForces(MDF_tdst_PointDynamics* d);
void MDF_PointDynamics_Integrate(MDF_tdst_PointDynamics* d, float h);
void MDF_PointDynamics_Relax(MDF_tdst_PointDynamics* d);
void MDF_PointDynamics_CollidePlanes(MDF_tdst_PointDynamics* d);
void MDF_PointDynamics_SolveSprings(MDF_tdst_PointDynamics* d);
void MDF_PointDynamics_CollideNearby(MDF_tdst_PointDynamics* d);
// 1 when a free point was pushed out of one of the other's collision objects.
int MDF_PointDynamics_CollideObject(MDF_tdst_PointDynamics* d, OBJ_tdst_GameObject* other);
// Keeps the share of the point's velocity that the contact allows: sliding
// friction when it slides along the normal's plane, resting friction else.
void MDF_PointDynamics_Friction(MDF_tdst_PointDynamics* d, MDF_tdst_PointDynamicsPoint* p,
                                const MATH_tdst_Vector* n);
// Script operations on the object's first PointDynamics modifier.
MDF_tdst_PointDynamics* MDF_PointDynamics_FindData(OBJ_tdst_GameObject* o);
float MDF_PointDynamics_SumValue(OBJ_tdst_GameObject* o);
void MDF_PointDynamics_SetWindVectors(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* low,
                                      const MATH_tdst_Vector* high);
OBJ_tdst_GameObject* MDF_PointDynamics_GetCollidedObject(OBJ_tdst_GameObject* o);

// ------------------------------------------------------------------ spring surface
// The sound event of an object coming into contact, by editor id.
constexpr uint32_t MDF_C_SpringSurfaceSoundContact = 393320;
void MDF_SpringSurface_Apply(MDF_tdst_Modifier* m, void* geometry);
void MDF_SpringSurface_Reinit(MDF_tdst_Modifier* m);
// The data of the object's first SpringSurface modifier, null for none.
MDF_tdst_SpringSurface* MDF_SpringSurface_FindData(OBJ_tdst_GameObject* o);
// Appends a contact for this frame (at most five, each once).
void MDF_SpringSurface_AddContact(MDF_tdst_SpringSurface* d, OBJ_tdst_GameObject* o);
// The segment i whose points bracket p along the line, with t the share of
// the way to point i + 1; the point count when p is not strictly inside.
uint32_t MDF_SpringSurface_Locate(const MDF_tdst_SpringSurface* d, const MATH_tdst_Vector* p, float* t);
// Verlet step of the inner points under gravity, the wind and the pushes.
void MDF_SpringSurface_Step(MDF_tdst_SpringSurface* d, OBJ_tdst_GameObject* owner, float h);
// Three length passes; the end points never move.
void MDF_SpringSurface_SolveLengths(MDF_tdst_SpringSurface* d);
// Gathers this frame's contacts from the collision reports, lets them press
// the line and ride it, and sounds each newcomer.
void MDF_SpringSurface_Contacts(MDF_tdst_SpringSurface* d, OBJ_tdst_GameObject* owner);

// ------------------------------------------------------------------ rope
enum : uint32_t {
    MDF_C_Rope2DFromRest = 0x1,
    MDF_C_Rope2DPlaneI = 0x2,      // the grab point turns about the owner's J axis
    MDF_C_Rope2DPlaneJ = 0x4,      // about its I axis
    MDF_C_Rope2DNegative = 0x8,
    MDF_C_Rope2DTurning = 0x10,
    MDF_C_Rope2DFree = 0x20,       // let go: every segment simulated
    MDF_C_Rope2DHeld = 0x40,
    MDF_C_Rope2DDetach = 0x80,
    MDF_C_Rope2DCollide = 0x100,
};
enum : uint32_t {
    MDF_C_Rope2DSegFree = 0,
    MDF_C_Rope2DSegAnchor = 1,
    MDF_C_Rope2DSegGrab = 2,
    MDF_C_Rope2DSegFilePoint = 4,
    MDF_C_Rope2DSegPoint = 8,
    MDF_C_Rope2DSegGuided = 18,
};
// Sound events of the rope, by editor id.
constexpr uint32_t MDF_C_Rope2DSoundSwing = 393332;
constexpr uint32_t MDF_C_Rope2DSoundPass = 393334;
constexpr uint32_t MDF_C_Rope2DSoundLetGo = 393336;

void MDF_Rope2D_Apply(MDF_tdst_Modifier* m, void* target);
void MDF_Rope2D_Reinit(MDF_tdst_Modifier* m);
void MDF_Rope2D_ResolveLinks(MDF_tdst_Modifier* m);
// The inline point of a free point, else the segment object's position;
// null for an object segment without an object.
MATH_tdst_Vector* MDF_Rope2D_SegmentPosition(MDF_tdst_Rope2DSegment* s);
// Steps of the frame update, open to the script operations and tests.
void MDF_Rope2D_FollowOwner(MDF_tdst_Rope2D* d);
void MDF_Rope2D_PlaceGrabPoint(MDF_tdst_Rope2D* d, float dt);
void MDF_Rope2D_Turn(MDF_tdst_Rope2D* d, float dt);
void MDF_Rope2D_AccumulateForces(MDF_tdst_Rope2D* d, float dt);
void MDF_Rope2D_Integrate(MDF_tdst_Rope2D* d, float dt);
void MDF_Rope2D_SolveLengths(MDF_tdst_Rope2D* d);
void MDF_Rope2D_OrientObjects(MDF_tdst_Rope2D* d);
void MDF_Rope2D_SwingFromPose(MDF_tdst_Rope2D* d);
// Free object segments against the objects listed as their collision
// partners (the owner excepted): sphere cobs and triangle cobs.
void MDF_Rope2D_Collide(MDF_tdst_Rope2D* d);
void MDF_Rope2D_CollideObject(MDF_tdst_Rope2DSegment* s, OBJ_tdst_GameObject* o);
// A segment moving into the sphere stops on it; one that was inside leaves
// it along the line from the centre.
void MDF_Rope2D_CollideSphere(MDF_tdst_Rope2DSegment* s, const MATH_tdst_Vector* c, float r);
// The faces given (by index within the element, all of them when null) of a
// triangle cob under the matrix; the nearest face the segment sank into, or
// lies just above, takes it and stops it.
void MDF_Rope2D_CollideFaces(MDF_tdst_Rope2DSegment* s, const MATH_tdst_Matrix* matrix,
                             const COL_tdst_CobGeometry* g, const COL_tdst_CobElement* element,
                             uint32_t first_normal, const uint16_t* faces, uint32_t count);
// Script operations; the segment of an object is the first that holds it.
void MDF_Rope2D_GrabAt(MDF_tdst_Rope2D* d, OBJ_tdst_GameObject* o, const MATH_tdst_Vector* direction);
void MDF_Rope2D_ClearGrab(MDF_tdst_Rope2D* d);
void MDF_Rope2D_LetGo(MDF_tdst_Rope2D* d);
void MDF_Rope2D_StartSwing(MDF_tdst_Rope2D* d, float x);
void MDF_Rope2D_SetSwing(MDF_tdst_Rope2D* d, int32_t direction, float acceleration_time, float ramp, float period);
void MDF_Rope2D_SetSwingDirection(MDF_tdst_Rope2D* d, const MATH_tdst_Vector* direction, float a, float b);
void MDF_Rope2D_HoldSwing(MDF_tdst_Rope2D* d, int hold);
void MDF_Rope2D_SetTurnRate(MDF_tdst_Rope2D* d, float rate);
void MDF_Rope2D_PushSegment(MDF_tdst_Rope2D* d, OBJ_tdst_GameObject* o, const MATH_tdst_Vector* v);
float MDF_Rope2D_GetSignedSpeed(MDF_tdst_Rope2D* d);
float MDF_Rope2D_GetSwingRatio(MDF_tdst_Rope2D* d);
float MDF_Rope2D_GetAmplitude(MDF_tdst_Rope2D* d);
float MDF_Rope2D_GetRamp(MDF_tdst_Rope2D* d);
float MDF_Rope2D_GetTurnSpeed(MDF_tdst_Rope2D* d);
int MDF_Rope2D_HasReversed(MDF_tdst_Rope2D* d);
OBJ_tdst_GameObject* MDF_Rope2D_GetSegmentReference(MDF_tdst_Rope2D* d, OBJ_tdst_GameObject* o);
int MDF_Rope2D_QuerySegment(MDF_tdst_Rope2D* d, OBJ_tdst_GameObject* o);
int MDF_Rope2D_IsGrabPointResting(MDF_tdst_Rope2D* d, float distance);
