// The dynamics functions 10000-10058 and 11189.

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"

#include <cmath>
#include <cstring>

#include "Libraries/AIinterp/Sources/Functions/AIargs.h"
#include "Libraries/ENGine/Sources/DYNamics/DYNmain.h"
#include "Libraries/ENGine/Sources/DYNamics/DYNrigid.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJdynamics.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

using aiargs::PushVector;
using aiargs::TakeTarget;
using aiargs::TakeVector;

namespace {

// Fallback result of the vector getters when a record is absent, and the filler for the third
// point of a segment constraint.
constexpr MATH_tdst_Vector kNull = {0.0f, 0.0f, 0.0f};
// Tolerance of the jump's "gravity points straight down" test.
constexpr float kUpTolerance = 0.0001f;
// Quarter and half turn in radians, for the angles in DYNUprightPositionGet_C.
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;

// Shared entry point to the dynamics record. A null result means the object has no dynamics, and
// the helpers and bodies below test for it before touching a field.
DYN_tdst_Dynamics* Dyn(const OBJ_tdst_GameObject* o) { return OBJ_GetDynamics(o); }

// The force record where the function needs flag 0x4 as well.
DYN_tdst_Forces* FlaggedForces(const OBJ_tdst_GameObject* o) {
    // The flag is tested as well as the pointer: a force record that exists while
    // DYN_C_Flag_Forces is clear counts as absent here, so setters built on this helper leave it
    // unchanged and getters give the null vector.
    DYN_tdst_Dynamics* d = Dyn(o);
    return d && (d->ul_DynFlags & DYN_C_Flag_Forces) ? d->pst_Forces : nullptr;
}

// The force record whatever the flag says. Choosing between this helper and FlaggedForces changes
// behaviour: with the flag clear, a function using this one still reads or writes the record.
DYN_tdst_Forces* Forces(const OBJ_tdst_GameObject* o) {
    DYN_tdst_Dynamics* d = Dyn(o);
    return d ? d->pst_Forces : nullptr;
}

// The rotation record, or null when either the dynamics record or its rotation part is absent, so
// callers need a single test.
DYN_tdst_Rigid* Rigid(const OBJ_tdst_GameObject* o) {
    DYN_tdst_Dynamics* d = Dyn(o);
    return d ? d->pst_Rigid : nullptr;
}

DYN_tdst_Param* Param(const OBJ_tdst_GameObject* o) {
    DYN_tdst_Dynamics* d = Dyn(o);
    return d ? d->pst_Param : nullptr;
}

DYN_tdst_Constraint* Constraint(const OBJ_tdst_GameObject* o) {
    DYN_tdst_Dynamics* d = Dyn(o);
    return d ? d->pst_Constraint : nullptr;
}

// The friction axes are three separate floats. The x part is f_Friction, the same field the scalar
// friction functions use, so setting the scalar changes x and leaves y and z as they were.
MATH_tdst_Vector FrictionVector(const DYN_tdst_Forces* f) { return {f->f_Friction, f->f_FrictionY, f->f_FrictionZ}; }

void SetFrictionVector(DYN_tdst_Forces* f, const MATH_tdst_Vector& v) {
    f->f_Friction = v.x;
    f->f_FrictionY = v.y;
    f->f_FrictionZ = v.z;
}

// --- handler shapes: the target is read after the arguments.
template <class Get>
AI_Node* PushFloatOf(AI_Node* node, Get get) {
    // The getter runs on the target just taken, and its result goes back to the script. Returning
    // node + 1 moves the interpreter past this one node.
    AI_PushFloat(get(TakeTarget()));
    return node + 1;
}

template <class Get>
AI_Node* PushVectorOf(AI_Node* node, Get get) {
    // Preset to null because some getters passed in write the output only when their record
    // exists; without this the script would receive uninitialised floats.
    MATH_tdst_Vector v = kNull;
    get(TakeTarget(), &v);
    PushVector(v);
    return node + 1;
}

template <class Set>
AI_Node* TakeFloatInto(AI_Node* node, Set set) {
    // Taken into a local first, as C++ leaves the evaluation order of call arguments open. Written
    // inside the call, TakeTarget could run before the float is taken and the two would be mixed
    // up.
    const float f = AI_TakeFloat();
    set(TakeTarget(), f);
    return node + 1;
}

template <class Set>
AI_Node* TakeVectorInto(AI_Node* node, Set set) {
    // The setter gets a pointer to this local, which dies when the handler returns, so a setter
    // has to copy the vector and must not keep the address.
    const MATH_tdst_Vector v = TakeVector();
    set(TakeTarget(), &v);
    return node + 1;
}

// Maps script indices 0 to 3 to the named fields, so 2 reads f_Floor. The index is not checked:
// callers must stay within 0 to 3. The order has to match the table in SetParamValue, or a value
// written under one index would be read back from another field.
float ParamValue(const OBJ_tdst_GameObject* o, int i) {
    const DYN_tdst_Param* p = Param(o);
    if (!p) return 0.0f;
    const float values[4] = {p->f_Bounce, p->f_Slide, p->f_Floor, p->f_Fourth};
    return values[i];
}

void SetParamValue(OBJ_tdst_GameObject* o, int i, float value) {
    DYN_tdst_Param* p = Param(o);
    if (!p) return;
    // Holds addresses, not values as in ParamValue, so the assignment below reaches the record
    // itself.
    float* values[4] = {&p->f_Bounce, &p->f_Slide, &p->f_Floor, &p->f_Fourth};
    *values[i] = value;
}

}  // namespace

// ------------------------------------------------------------------ direct bodies
int32_t AI_EvalFunc_DYNActivate_C(OBJ_tdst_GameObject* o) {
    // Sets the one bit directly, without the DYN_ChangeFlags and DYN_ComputeInertia steps that
    // DYNFlagsSet_C takes. The result tells whether there was a record to activate.
    DYN_tdst_Dynamics* d = Dyn(o);
    if (!d) return 0;
    d->ul_DynFlags |= DYN_C_Flag_Active;
    return 1;
}

int32_t AI_EvalFunc_DYNDeactivate_C(OBJ_tdst_GameObject* o) {
    // Unlike activation, the result is 1 with or without a record, so it can't be used to find out
    // whether the object has dynamics.
    if (DYN_tdst_Dynamics* d = Dyn(o)) d->ul_DynFlags &= ~DYN_C_Flag_Active;
    return 1;
}

int32_t AI_EvalFunc_DYNFlagsGet_C(OBJ_tdst_GameObject* o) {
    const DYN_tdst_Dynamics* d = Dyn(o);
    // A result of 0 is ambiguous: either there is no record, or there is one with no flag set.
    return d ? static_cast<int32_t>(d->ul_DynFlags) : 0;
}

int32_t AI_EvalFunc_DYNFlagsSet_C(OBJ_tdst_GameObject* o, int32_t set, int32_t clear) {
    // Tested before the lookup so that a missing object (-1) can be told from an object without
    // dynamics (0).
    if (!o) return -1;
    DYN_tdst_Dynamics* d = Dyn(o);
    if (!d) return 0;
    // Kept because the change is worked out from the old flags and DYN_ChangeFlags takes both the
    // new and the old value.
    const uint32_t old = d->ul_DynFlags;
    // Bits are cleared first and set afterwards, so a bit named in both masks ends up set. With
    // old 0x5, set 0x2 and clear 0x3, the cleared value is 0x4 and the new value 0x6.
    DYN_ChangeFlags(d, static_cast<uint32_t>(set) | (old & ~static_cast<uint32_t>(clear)), old);
    // A new or kept rotation record weighs the object's sphere zones again.
    DYN_ComputeInertia(o);
    // Read back from the record after both calls, so the script sees what is stored and not merely
    // what it asked for.
    return static_cast<int32_t>(d->ul_DynFlags);
}

int32_t AI_EvalFunc_DYNSpeedSet_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* speed) {
    // Goes through DYN_SetSpeed since the record holds momentum; writing the vector into the
    // record directly would leave out the mass. The result is 1 even when there is no record.
    if (DYN_tdst_Dynamics* d = Dyn(o)) DYN_SetSpeed(d, speed);
    return 1;
}

void AI_EvalFunc_DYNSpeedGet_C(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out) {
    // The output is filled on the path without a record too. DYNSpeedNormGet_C depends on that, as
    // it passes a vector it has not initialised.
    const DYN_tdst_Dynamics* d = Dyn(o);
    if (d) {
        DYN_GetSpeed(d, out);
    } else {
        *out = kNull;
    }
}

float AI_EvalFunc_DYNSpeedNormGet_C(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector v;
    AI_EvalFunc_DYNSpeedGet_C(o, &v);
    // Without dynamics the vector is null, so the length comes out as 0.
    return MATH_fNormVector(&v);
}

void AI_EvalFunc_DYNSpeedNormSet_C(OBJ_tdst_GameObject* o, float length) {
    if (DYN_tdst_Dynamics* d = Dyn(o)) DYN_SetSpeedNorm(d, length);
}

void AI_EvalFunc_DYNSpeedToSight_C(OBJ_tdst_GameObject* o) {
    DYN_tdst_Dynamics* d = Dyn(o);
    if (!d) return;
    // Keeps how fast the object moves and replaces the direction by its sight. A speed of (3, 4,
    // 0) has length 5, so with a sight of (0, 1, 0) the new speed is (0, 5, 0). The old speed has
    // to be read before it is overwritten.
    MATH_tdst_Vector speed, sight;
    DYN_GetSpeed(d, &speed);
    OBJ_SightGet(o, &sight);
    MATH_ScaleToLength(&sight, &sight, MATH_fNormVector(&speed));
    DYN_SetSpeed(d, &sight);
}

void AI_EvalFunc_DYNJumpCompute_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* target, float height) {
    DYN_tdst_Dynamics* d = Dyn(o);
    // Needs the force record but not its flag, unlike DYNGravitySet_C and DYNGravityGet_C.
    DYN_tdst_Forces* f = d ? d->pst_Forces : nullptr;
    if (!f) return;
    // The formulas below assume that gravity alone acts during the flight, so the extra force and
    // the friction are removed and both speed limits go back to the default. This comes before the
    // gravity test, so it takes effect even when no speed is computed.
    f->st_Force2 = kNull;
    SetFrictionVector(f, kNull);
    d->f_SpeedLimit = DYN_C_DefaultLimit;
    d->f_VerticalSpeedLimit = DYN_C_DefaultLimit;
    // Gravity may point any way: its length gives the acceleration and its direction defines down,
    // so the rest works with projections on that axis and not with world z.
    const float g = MATH_fNormVector(&f->st_Gravity);
    // Without gravity there is no ballistic flight: the speed is kept rather
    // than made of divisions by zero.
    if (!(g > 0.0f)) return;
    MATH_tdst_Vector down, up;
    MATH_ScaleVector(&down, &f->st_Gravity, 1.0f / g);
    MATH_NegVector(&up, &down);
    // Start point of the jump, copied from the object's global matrix.
    const MATH_tdst_Vector p = OBJ_GetGlobalMatrixRef(o)->T;
    MATH_tdst_Vector delta;
    MATH_SubVector(&delta, target, &p);
    // The apex is measured from the higher end of the jump. With gravity (0, 0, -10), start (0, 0,
    // 0) and target (4, 0, 3), delta rises by 3 along up, so the target is the base; for a target
    // at or below the start it is the start.
    MATH_tdst_Vector apex = MATH_fDotProduct(&up, &delta) > 0.0f ? *target : p;
    // A negative height counts as 0, so the apex is not placed below the higher end; the square
    // roots further down need both drops to be non-negative. In the example a height of 2 puts the
    // apex at (4, 0, 5).
    MATH_AddScaleVector(&apex, &apex, &up, std::fmax(height, 0.0f));
    MATH_tdst_Vector a, b;
    MATH_SubVector(&a, &p, &apex);
    MATH_SubVector(&b, target, &apex);
    // Drops from the apex measured along gravity, t1 to the start and t2 to the target. They are
    // distances, not times. In the example t1 is 5 and t2 is 2.
    const float t1 = MATH_fDotProduct(&down, &a);
    const float t2 = MATH_fDotProduct(&down, &b);
    // Falling a distance h takes sqrt(2h / g), and rising to the apex takes as long as falling
    // from it, so both halves are added. In the example 0.447 * (2.236 + 1.414) gives about 1.63.
    const float time = std::sqrt(2.0f / g) * (std::sqrt(t1) + std::sqrt(t2));
    // Launch speed against gravity that just reaches the apex: sqrt(2 * 10 * 5) = 10 in the
    // example.
    const float w = std::sqrt(2.0f * g * t1);
    MATH_tdst_Vector speed;
    // With up equal to world z within the tolerance, x and y are the flat directions and no change
    // of frame is needed.
    if (std::fabs(up.x) <= kUpTolerance && std::fabs(up.y) <= kUpTolerance &&
        std::fabs(up.z - 1.0f) <= kUpTolerance) {
        // The flat part is constant over the flight, so it is distance over time. The example
        // gives (2.45, 0, 10).
        speed = {delta.x / time, delta.y / time, w};
    } else {
        // Tilted gravity: the same split is done in a frame built from delta and up, then turned
        // back to world axes.
        MATH_tdst_Matrix frame;
        MATH_SetIdentityMatrix(&frame);
        MATH_MakeOrientationFromBankingEx(&frame, &delta, &up, 1);
        MATH_tdst_Vector local;
        MATH_InvTransformVector(&local, &frame, &delta);
        // local.z is left out on purpose: the rise towards the target is already contained in the
        // apex, and w takes its place.
        const MATH_tdst_Vector flat = {local.x / time, local.y / time, w};
        MATH_TransformVector33(&speed, &frame, &flat);
    }
    // Set last, once the force, friction and limits the flight depends on are in place.
    DYN_SetSpeed(d, &speed);
}

int32_t AI_EvalFunc_DYNMassSet_C(OBJ_tdst_GameObject* o, float mass) {
    DYN_tdst_Dynamics* d = Dyn(o);
    if (!d) return 0;
    // The record stores the reciprocal, so a mass of 4 is kept as 0.25. DYNMassGet inverts it
    // again.
    d->f_InvMass = 1.0f / mass;
    return 1;
}

void AI_EvalFunc_DYNGravitySet_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* gravity) {
    // Has no effect while the forces flag is clear, and gives the caller no sign of it.
    if (DYN_tdst_Forces* f = FlaggedForces(o)) f->st_Gravity = *gravity;
}

void AI_EvalFunc_DYNGravityGet_C(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out) {
    const DYN_tdst_Forces* f = FlaggedForces(o);
    *out = f ? f->st_Gravity : kNull;
}

int32_t AI_EvalFunc_DYNFrictionSet_C(OBJ_tdst_GameObject* o, float friction) {
    // Changes the x part of the friction only; DYNFrictionVectorSet_C writes all three. The result
    // is 1 even if nothing was written.
    if (DYN_tdst_Forces* f = FlaggedForces(o)) f->f_Friction = friction;
    return 1;
}

int32_t AI_EvalFunc_DYNFrictionVectorSet_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* friction) {
    DYN_tdst_Forces* f = FlaggedForces(o);
    // Here the result does tell whether the friction was stored, unlike in DYNFrictionSet_C.
    if (!f) return 0;
    SetFrictionVector(f, *friction);
    return 1;
}

void AI_EvalFunc_DYNFrictionVectorGet_C(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out) {
    // Reads without the flag test that the friction setters apply, so while the flag is clear a
    // script can still see the friction but not change it.
    const DYN_tdst_Forces* f = Forces(o);
    *out = f ? FrictionVector(f) : kNull;
}

void AI_EvalFunc_DYNSpeedLimitSet_C(OBJ_tdst_GameObject* o, float limit) {
    if (DYN_tdst_Dynamics* d = Dyn(o)) d->f_SpeedLimit = limit;
}

void AI_EvalFunc_DYNScriptValueSet_C(OBJ_tdst_GameObject* o, float value) {
    // What scripts call the script value is the record's probe length, and the script vector is
    // its probe direction.
    if (DYN_tdst_Dynamics* d = Dyn(o)) d->f_ProbeLength = value;
}

void AI_EvalFunc_DYNScriptVectorSet_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* v) {
    // Stored as given: the vector is not scaled to unit length here.
    if (DYN_tdst_Dynamics* d = Dyn(o)) d->st_ProbeDir = *v;
}

void AI_EvalFunc_DYNScriptVectorGet_C(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out) {
    const DYN_tdst_Dynamics* d = Dyn(o);
    *out = d ? d->st_ProbeDir : kNull;
}

void AI_EvalFunc_DYNRotationFlagsSet_C(OBJ_tdst_GameObject* o, int32_t set, int32_t clear) {
    // Same rule as DYNFlagsSet_C, with a bit in both masks ending up set, but this is a plain
    // write to the rotation record with no follow-up call.
    if (DYN_tdst_Rigid* r = Rigid(o))
        r->ul_Flags = static_cast<uint32_t>(set) | (r->ul_Flags & ~static_cast<uint32_t>(clear));
}

void AI_EvalFunc_DYNRotationVectorSet_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* v) {
    // The rotation vector is angular momentum, not angular speed, so how fast the object turns for
    // a given value also depends on its inertia.
    if (DYN_tdst_Rigid* r = Rigid(o)) r->st_AngularMomentum = *v;
}

void AI_EvalFunc_DYNRotationVectorGet_C(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out) {
    const DYN_tdst_Rigid* r = Rigid(o);
    *out = r ? r->st_AngularMomentum : kNull;
}

void AI_EvalFunc_DYNRotationVector2Get_C(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out) {
    // The second rotation vector is the torque, kept in its own field beside the angular momentum.
    const DYN_tdst_Rigid* r = Rigid(o);
    *out = r ? r->st_Torque : kNull;
}

void AI_EvalFunc_DYNAngularImpulseAdd_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* point,
                                        const MATH_tdst_Vector* force) {
    DYN_tdst_Rigid* r = Rigid(o);
    if (!r) return;
    // The point is given in the object's own axes, like the centre of mass it is measured from,
    // while the force is used as it comes, in world axes. The arm is therefore turned to world
    // axes before the cross product. With an unrotated object, an arm of (1, 0, 0) and a force of
    // (0, 2, 0) add (0, 0, 2). The linear speed is not touched.
    MATH_tdst_Vector arm, turned, torque;
    MATH_SubVector(&arm, point, &r->st_CentreOfMass);
    MATH_TransformVector33(&turned, OBJ_GetGlobalMatrixRef(o), &arm);
    MATH_CrossProduct(&torque, &turned, force);
    MATH_AddEqualVector(&r->st_AngularMomentum, &torque);
}

void AI_EvalFunc_DYNUprightPositionGet_C(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out) {
    // The current position is written first, so each early return below leaves it as the answer.
    // The object itself is not moved; only the position it would have when upright is computed.
    const MATH_tdst_Matrix* m = OBJ_GetGlobalMatrixRef(o);
    *out = m->T;
    const DYN_tdst_Rigid* r = Rigid(o);
    if (!r) return;
    // The world z part of each object axis, which tells how closely that axis lines up with
    // vertical.
    const float z0 = m->Iz, z1 = m->Jz, z2 = m->Kz;
    MATH_tdst_Vector axis;
    float angle;
    // Turn the axis nearest to vertical upright: about Y for the first axis,
    // about X for the second; upside down turns half a turn about X.
    if (std::fabs(z1) < std::fabs(z0)) {
        // The first axis is nearest to vertical. With z0 = 0.9, z1 = 0.1 and z2 = 0.4 the turn is
        // a positive quarter turn about Y.
        if (std::fabs(z2) < std::fabs(z0)) {
            axis = {0.0f, 1.0f, 0.0f};
            angle = z0 >= 0.0f ? kHalfPi : -kHalfPi;
        } else {
            // The third axis is nearest and points up, so the object already stands upright and
            // its position is kept.
            if (z2 >= 0.0f) return;
            axis = {1.0f, 0.0f, 0.0f};
            angle = kPi;
        }
    } else if (std::fabs(z2) < std::fabs(z1)) {
        axis = {1.0f, 0.0f, 0.0f};
        // The signs are opposite to the Y case: a positive right-handed quarter turn about Y
        // carries z to x, but about X it takes a negative one to carry z to y.
        angle = z1 >= 0.0f ? -kHalfPi : kHalfPi;
    } else {
        // Also reached when the first two axes tie, since the outer test is strict.
        if (z2 >= 0.0f) return;
        axis = {1.0f, 0.0f, 0.0f};
        angle = kPi;
    }
    MATH_tdst_Matrix turn;
    MATH_SetIdentityMatrix(&turn);
    // Turning about the centre of mass and not the origin is what shifts the position. With the
    // centre at (0, 0, 1), half a turn about X moves the origin to (0, 0, 2), and that shift ends
    // up in turn.T.
    MATH_MakeRotationMatrixAroundPoint(&turn, &r->st_CentreOfMass, &axis, angle, nullptr, 1);
    // turn.T is in the object's axes, so the global matrix brings it to world space.
    MATH_TransformVertex(out, m, &turn.T);
}

void AI_EvalFunc_DYNExtraValue1Set_C(OBJ_tdst_GameObject* o, float value) { SetParamValue(o, 1, value); }

// ------------------------------------------------------------------ table handlers
AI_Node* AI_EvalFunc_DYNTargetSpeedSet(AI_Node* node) {
    // Arguments are taken in the reverse of the order in which the script's values are listed: the
    // time first, then the vector, then the target. Changing the order would hand each value to
    // the wrong parameter.
    const float time = AI_TakeFloat();
    const MATH_tdst_Vector target = TakeVector();
    DYN_tdst_Dynamics* d = Dyn(TakeTarget());
    // The result is pushed on both paths, 0 when there is no record, so the script always finds an
    // integer.
    AI_PushInt(d ? DYN_SetTargetSpeed(d, nullptr, nullptr, &target, time) : 0);
    return node + 1;
}

AI_Node* AI_EvalFunc_DYNSpeedSet(AI_Node* node) {
    const MATH_tdst_Vector v = TakeVector();
    AI_PushInt(AI_EvalFunc_DYNSpeedSet_C(TakeTarget(), &v));
    return node + 1;
}

AI_Node* AI_EvalFunc_DYNSpeedGet(AI_Node* node) { return PushVectorOf(node, AI_EvalFunc_DYNSpeedGet_C); }

AI_Node* AI_EvalFunc_DYNFlagsSet(AI_Node* node) {
    // The clear mask is taken before the set mask, then both are passed in the body's order.
    const int32_t clear = AI_TakeInt();
    const int32_t set = AI_TakeInt();
    AI_PushInt(AI_EvalFunc_DYNFlagsSet_C(TakeTarget(), set, clear));
    return node + 1;
}

AI_Node* AI_EvalFunc_DYNActivate(AI_Node* node) {
    AI_PushInt(AI_EvalFunc_DYNActivate_C(TakeTarget()));
    return node + 1;
}

AI_Node* AI_EvalFunc_DYNDeactivate(AI_Node* node) {
    AI_PushInt(AI_EvalFunc_DYNDeactivate_C(TakeTarget()));
    return node + 1;
}

AI_Node* AI_EvalFunc_DYNGravitySet(AI_Node* node) { return TakeVectorInto(node, AI_EvalFunc_DYNGravitySet_C); }

// The script's force and the field numbers are one apart: this writes st_Force2, the force
// DYNJumpCompute_C clears, while DYNForce2Set writes st_Force3.
AI_Node* AI_EvalFunc_DYNForceSet(AI_Node* node) {
    return TakeVectorInto(node, [](OBJ_tdst_GameObject* o, const MATH_tdst_Vector* v) {
        if (DYN_tdst_Forces* f = Forces(o)) f->st_Force2 = *v;
    });
}

AI_Node* AI_EvalFunc_DYNForce2Set(AI_Node* node) {
    return TakeVectorInto(node, [](OBJ_tdst_GameObject* o, const MATH_tdst_Vector* v) {
        // Needs the forces flag, unlike DYNForceSet above.
        if (DYN_tdst_Forces* f = FlaggedForces(o)) f->st_Force3 = *v;
    });
}

AI_Node* AI_EvalFunc_DYNForce2Get(AI_Node* node) {
    return PushVectorOf(node, [](OBJ_tdst_GameObject* o, MATH_tdst_Vector* out) {
        // The output is left alone without a record, which is fine because PushVectorOf has preset
        // it to null.
        if (const DYN_tdst_Forces* f = FlaggedForces(o)) *out = f->st_Force3;
    });
}

AI_Node* AI_EvalFunc_DYNFrictionForSpeedSet(AI_Node* node) {
    const float speed = AI_TakeFloat();
    DYN_tdst_Dynamics* d = Dyn(TakeTarget());
    int32_t done = 0;
    if (d && d->pst_Forces) {
        // The friction is not given but derived from the wanted speed and the present state of the
        // record. Only the x part is written, and the forces flag is not required.
        d->pst_Forces->f_Friction = DYN_SpeedRatio(d, speed);
        done = 1;
    }
    AI_PushInt(done);
    return node + 1;
}

AI_Node* AI_EvalFunc_DYNFrictionSet(AI_Node* node) {
    const float f = AI_TakeFloat();
    AI_PushInt(AI_EvalFunc_DYNFrictionSet_C(TakeTarget(), f));
    return node + 1;
}

AI_Node* AI_EvalFunc_DYNFrictionGet(AI_Node* node) {
    return PushFloatOf(node, [](OBJ_tdst_GameObject* o) {
        // Returns the x part alone, and does so even while the forces flag is clear.
        const DYN_tdst_Forces* f = Forces(o);
        return f ? f->f_Friction : 0.0f;
    });
}

AI_Node* AI_EvalFunc_DYNFrictionVectorSet(AI_Node* node) {
    const MATH_tdst_Vector v = TakeVector();
    AI_PushInt(AI_EvalFunc_DYNFrictionVectorSet_C(TakeTarget(), &v));
    return node + 1;
}

AI_Node* AI_EvalFunc_DYNFrictionVectorGet(AI_Node* node) {
    return PushVectorOf(node, AI_EvalFunc_DYNFrictionVectorGet_C);
}

AI_Node* AI_EvalFunc_DYNSpeedNormGet(AI_Node* node) { return PushFloatOf(node, AI_EvalFunc_DYNSpeedNormGet_C); }

AI_Node* AI_EvalFunc_DYNSpeedNormSet(AI_Node* node) { return TakeFloatInto(node, AI_EvalFunc_DYNSpeedNormSet_C); }

AI_Node* AI_EvalFunc_DYNHorizontalSpeedSet(AI_Node* node) {
    return TakeVectorInto(node, [](OBJ_tdst_GameObject* o, const MATH_tdst_Vector* v) {
        if (DYN_tdst_Dynamics* d = Dyn(o)) DYN_SetHorizontalSpeed(d, v);
    });
}

AI_Node* AI_EvalFunc_DYNSpeedToSight(AI_Node* node) {
    // Pushes nothing, so the script gets no sign of whether a record was there.
    AI_EvalFunc_DYNSpeedToSight_C(TakeTarget());
    return node + 1;
}

AI_Node* AI_EvalFunc_DYNJumpCompute(AI_Node* node) {
    // The height is the last argument and so is taken first, ahead of the target point.
    const float height = AI_TakeFloat();
    const MATH_tdst_Vector target = TakeVector();
    AI_EvalFunc_DYNJumpCompute_C(TakeTarget(), &target, height);
    return node + 1;
}

AI_Node* AI_EvalFunc_DYNMassSet(AI_Node* node) {
    const float mass = AI_TakeFloat();
    AI_PushInt(AI_EvalFunc_DYNMassSet_C(TakeTarget(), mass));
    return node + 1;
}

AI_Node* AI_EvalFunc_DYNMassGet(AI_Node* node) {
    return PushFloatOf(node, [](OBJ_tdst_GameObject* o) {
        const DYN_tdst_Dynamics* d = Dyn(o);
        // Inverts the stored reciprocal: 0.25 reads back as a mass of 4.
        return d ? 1.0f / d->f_InvMass : 0.0f;
    });
}

AI_Node* AI_EvalFunc_DYNGravityGet(AI_Node* node) { return PushVectorOf(node, AI_EvalFunc_DYNGravityGet_C); }

AI_Node* AI_EvalFunc_DYNSpeedLimitSet(AI_Node* node) { return TakeFloatInto(node, AI_EvalFunc_DYNSpeedLimitSet_C); }

AI_Node* AI_EvalFunc_DYNSpeedLimitGet(AI_Node* node) {
    return PushFloatOf(node, [](OBJ_tdst_GameObject* o) {
        const DYN_tdst_Dynamics* d = Dyn(o);
        return d ? d->f_SpeedLimit : 0.0f;
    });
}

AI_Node* AI_EvalFunc_DYNSpeedLimit2Set(AI_Node* node) {
    return TakeFloatInto(node, [](OBJ_tdst_GameObject* o, float f) {
        // The second limit is the vertical one, kept apart from the general f_SpeedLimit.
        if (DYN_tdst_Dynamics* d = Dyn(o)) d->f_VerticalSpeedLimit = f;
    });
}

AI_Node* AI_EvalFunc_DYNSpeedLimit2Get(AI_Node* node) {
    return PushFloatOf(node, [](OBJ_tdst_GameObject* o) {
        const DYN_tdst_Dynamics* d = Dyn(o);
        return d ? d->f_VerticalSpeedLimit : 0.0f;
    });
}

AI_Node* AI_EvalFunc_DYNSpeedLimitsSet(AI_Node* node) {
    return TakeFloatInto(node, [](OBJ_tdst_GameObject* o, float f) {
        // One value goes to both limits, so a script that wants them to differ has to set them
        // separately afterwards.
        if (DYN_tdst_Dynamics* d = Dyn(o)) d->f_SpeedLimit = d->f_VerticalSpeedLimit = f;
    });
}

AI_Node* AI_EvalFunc_DYNFlagsC00Get(AI_Node* node) {
    // Only the DYN_C_Flag_OrientRate bits are returned, in their original position and not shifted
    // down.
    AI_PushInt(AI_EvalFunc_DYNFlagsGet_C(TakeTarget()) & static_cast<int32_t>(DYN_C_Flag_OrientRate));
    return node + 1;
}

AI_Node* AI_EvalFunc_DYNFlagsC00Set(AI_Node* node) {
    // Replaces just the OrientRate bits: those absent from the value are cleared, and other bits
    // in the value are ignored. The flags are written directly, without DYN_ChangeFlags.
    const auto bits = static_cast<uint32_t>(AI_TakeInt());
    if (DYN_tdst_Dynamics* d = Dyn(TakeTarget()))
        d->ul_DynFlags = (d->ul_DynFlags & ~DYN_C_Flag_OrientRate) | (bits & DYN_C_Flag_OrientRate);
    return node + 1;
}

AI_Node* AI_EvalFunc_DYNStopPointSet(AI_Node* node) {
    return TakeVectorInto(node, [](OBJ_tdst_GameObject* o, const MATH_tdst_Vector* v) {
        // The stop point shares its name with no field; it is kept in st_Target.
        if (DYN_tdst_Dynamics* d = Dyn(o)) d->st_Target = *v;
    });
}

AI_Node* AI_EvalFunc_DYNCollisionValueSet(AI_Node* node) {
    const int32_t value = AI_TakeInt();
    // The record keeps the value as a float.
    if (DYN_tdst_Dynamics* d = Dyn(TakeTarget())) d->f_GroundLimit = static_cast<float>(value);
    return node + 1;
}

AI_Node* AI_EvalFunc_DYNScriptValueSet(AI_Node* node) {
    return TakeFloatInto(node, AI_EvalFunc_DYNScriptValueSet_C);
}

AI_Node* AI_EvalFunc_DYNScriptValueGet(AI_Node* node) {
    return PushFloatOf(node, [](OBJ_tdst_GameObject* o) {
        const DYN_tdst_Dynamics* d = Dyn(o);
        return d ? d->f_ProbeLength : 0.0f;
    });
}

AI_Node* AI_EvalFunc_DYNScriptVectorSet(AI_Node* node) {
    return TakeVectorInto(node, AI_EvalFunc_DYNScriptVectorSet_C);
}

AI_Node* AI_EvalFunc_DYNScriptVectorGet(AI_Node* node) {
    return PushVectorOf(node, AI_EvalFunc_DYNScriptVectorGet_C);
}

AI_Node* AI_EvalFunc_DYNFlagsGet(AI_Node* node) {
    AI_PushInt(AI_EvalFunc_DYNFlagsGet_C(TakeTarget()));
    return node + 1;
}

AI_Node* AI_EvalFunc_DYNConstraintSegmentSet(AI_Node* node) {
    // The second end point is taken before the first, then they are passed on in a, b order.
    const MATH_tdst_Vector b = TakeVector();
    const MATH_tdst_Vector a = TakeVector();
    if (DYN_tdst_Constraint* c = Constraint(TakeTarget()))
        DYN_SetConstraint(c, DYN_C_Constraint_Segment, &a, &b, &kNull, 0.0f);
    return node + 1;
}

AI_Node* AI_EvalFunc_DYNConstraintParabolaSet(AI_Node* node) {
    // Four arguments, again last one first: parameter, third point, second point, first point. The
    // segment version passes the null vector and 0 for the two it has no use for.
    const float param = AI_TakeFloat();
    const MATH_tdst_Vector c3 = TakeVector();
    const MATH_tdst_Vector b = TakeVector();
    const MATH_tdst_Vector a = TakeVector();
    if (DYN_tdst_Constraint* c = Constraint(TakeTarget()))
        DYN_SetConstraint(c, DYN_C_Constraint_Parabola, &a, &b, &c3, param);
    return node + 1;
}

AI_Node* AI_EvalFunc_DYNConstraintDirectionGet(AI_Node* node) {
    return PushVectorOf(node, [](OBJ_tdst_GameObject* o, MATH_tdst_Vector* out) {
        // Reads the tangent stored in the constraint record; nothing is computed here.
        if (const DYN_tdst_Constraint* c = Constraint(o)) *out = c->st_Tangent;
    });
}

AI_Node* AI_EvalFunc_DYNRotationFlagsSet(AI_Node* node) {
    const int32_t clear = AI_TakeInt();
    const int32_t set = AI_TakeInt();
    AI_EvalFunc_DYNRotationFlagsSet_C(TakeTarget(), set, clear);
    return node + 1;
}

AI_Node* AI_EvalFunc_DYNRotationVectorSet(AI_Node* node) {
    return TakeVectorInto(node, AI_EvalFunc_DYNRotationVectorSet_C);
}

AI_Node* AI_EvalFunc_DYNRotationVectorGet(AI_Node* node) {
    return PushVectorOf(node, AI_EvalFunc_DYNRotationVectorGet_C);
}

AI_Node* AI_EvalFunc_DYNRotationVector2Set(AI_Node* node) {
    return TakeVectorInto(node, [](OBJ_tdst_GameObject* o, const MATH_tdst_Vector* v) {
        if (DYN_tdst_Rigid* r = Rigid(o)) r->st_Torque = *v;
    });
}

AI_Node* AI_EvalFunc_DYNRotationVector2Get(AI_Node* node) {
    return PushVectorOf(node, AI_EvalFunc_DYNRotationVector2Get_C);
}

AI_Node* AI_EvalFunc_DYNRotationSpeedMaxSet(AI_Node* node) {
    return TakeFloatInto(node, [](OBJ_tdst_GameObject* o, float f) {
        // The limit applies to angular momentum, the quantity the rotation vector holds, so it
        // isn't an angular speed.
        if (DYN_tdst_Rigid* r = Rigid(o)) r->f_MaxAngularMomentum = f;
    });
}

AI_Node* AI_EvalFunc_DYNRotationSpeedMaxGet(AI_Node* node) {
    return PushFloatOf(node, [](OBJ_tdst_GameObject* o) {
        const DYN_tdst_Rigid* r = Rigid(o);
        return r ? r->f_MaxAngularMomentum : 0.0f;
    });
}

AI_Node* AI_EvalFunc_DYNAngularImpulseAdd(AI_Node* node) {
    // The force is taken before the point, the reverse of the body's parameters.
    const MATH_tdst_Vector force = TakeVector();
    const MATH_tdst_Vector point = TakeVector();
    AI_EvalFunc_DYNAngularImpulseAdd_C(TakeTarget(), &point, &force);
    return node + 1;
}

AI_Node* AI_EvalFunc_DYNUprightPositionGet(AI_Node* node) {
    return PushVectorOf(node, AI_EvalFunc_DYNUprightPositionGet_C);
}

AI_Node* AI_EvalFunc_DYNExtraValue0Set(AI_Node* node) {
    // Values 0 to 3 differ only in the index handed to the shared helpers; each setter must use
    // the same index as its getter.
    return TakeFloatInto(node, [](OBJ_tdst_GameObject* o, float f) { SetParamValue(o, 0, f); });
}

AI_Node* AI_EvalFunc_DYNExtraValue0Get(AI_Node* node) {
    return PushFloatOf(node, [](OBJ_tdst_GameObject* o) { return ParamValue(o, 0); });
}

AI_Node* AI_EvalFunc_DYNExtraValue1Set(AI_Node* node) {
    // Same effect as DYNExtraValue1Set_C, reached through the index directly.
    return TakeFloatInto(node, [](OBJ_tdst_GameObject* o, float f) { SetParamValue(o, 1, f); });
}

AI_Node* AI_EvalFunc_DYNExtraValue1Get(AI_Node* node) {
    return PushFloatOf(node, [](OBJ_tdst_GameObject* o) { return ParamValue(o, 1); });
}

AI_Node* AI_EvalFunc_DYNExtraValue2Set(AI_Node* node) {
    return TakeFloatInto(node, [](OBJ_tdst_GameObject* o, float f) { SetParamValue(o, 2, f); });
}

AI_Node* AI_EvalFunc_DYNExtraValue2Get(AI_Node* node) {
    return PushFloatOf(node, [](OBJ_tdst_GameObject* o) { return ParamValue(o, 2); });
}

AI_Node* AI_EvalFunc_DYNExtraValue3Set(AI_Node* node) {
    return TakeFloatInto(node, [](OBJ_tdst_GameObject* o, float f) { SetParamValue(o, 3, f); });
}

AI_Node* AI_EvalFunc_DYNExtraValue3Get(AI_Node* node) {
    return PushFloatOf(node, [](OBJ_tdst_GameObject* o) { return ParamValue(o, 3); });
}

AI_Node* AI_EvalFunc_DYNExtraValue4Set(AI_Node* node) {
    // Copying bytes instead of converting means 1.0 is stored as 0x3F800000, not as 1. A plain
    // assignment would convert the number and lose the fraction.
    return TakeFloatInto(node, [](OBJ_tdst_GameObject* o, float f) {
        // The fifth value is a plain 32-bit word; the float's bits are kept.
        if (DYN_tdst_Param* p = Param(o)) std::memcpy(&p->ul_Word, &f, sizeof f);
    });
}
