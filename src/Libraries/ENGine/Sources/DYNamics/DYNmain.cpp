/*
 * Steps the dynamics of the world's objects once per call and offers accessors for their speed.
 * The stored state is a momentum and an inverse mass, and speed is derived from the two.
 * DYN_UpdateWorld visits the table of dynamic objects, fathers ahead of children, and
 * DYN_UpdateObject takes one object through forces, speed limits, integration, orientation and
 * rigid rotation. That order matters, because integration moves by the limited speed, averaged
 * where allowed with the speed from before the forces. The global frame time is changed for
 * objects on unscaled time and put back afterwards.
 */
#include "Libraries/ENGine/Sources/DYNamics/DYNmain.h"

#include <cmath>

#include "Libraries/ENGine/Sources/COLlision/COLstruct.h"
#include "Libraries/ENGine/Sources/DYNamics/DYNrigid.h"
#include "Libraries/ENGine/Sources/ENGine/ENGinit.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "PCShell/PCtimer.h"

namespace {

// Hierarchies deeper than this are taken as broken links.
constexpr int kMaxFatherWalk = 64;
// Below these magnitudes a value counts as zero.
constexpr float kForceEpsilon = 0.0001f;
// Serves both as the smallest per-axis friction that is damped and as the limit below which a
// cross product counts as null.
constexpr float kAxisFrictionEpsilon = 1e-7f;
// Compared with momentum, not speed, so a heavier object starts turning at a lower speed.
constexpr float kOrientEpsilon = 0.01f;
// Gravity direction of an object whose record gives none.
const MATH_tdst_Vector kDefaultDown = {0.0f, 0.0f, -1.0f};

// The inverse mass must not be 0 here; 0.5 gives a mass of 2.
float Mass(const DYN_tdst_Dynamics* d) { return 1.0f / d->f_InvMass; }

// Compares component by component, not by length, and a value equal to the limit does not count.
bool AnyAbove(const MATH_tdst_Vector& v, float e) {
    return std::fabs(v.x) > e || std::fabs(v.y) > e || std::fabs(v.z) > e;
}

OBJ_tdst_GameObject* Father(const OBJ_tdst_GameObject* o) {
    const OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(o);
    return link ? link->pst_Father : nullptr;
}

// The unit gravity direction; down when the record has no forces or a null
// gravity.
MATH_tdst_Vector GravityDirection(const DYN_tdst_Dynamics* d) {
    if (!d->pst_Forces || MATH_IsNullVector(&d->pst_Forces->st_Gravity)) return kDefaultDown;
    MATH_tdst_Vector n;
    MATH_NormalizeVector(&n, &d->pst_Forces->st_Gravity);
    return n;
}

// Gravity applies: a forces record, gravity not switched off, and some
// component of it above 0.0001.
bool GravityApplies(const DYN_tdst_Dynamics* d) {
    return (d->ul_DynFlags & DYN_C_Flag_Forces) && !(d->ul_DynFlags & DYN_C_Flag_NoGravity) && d->pst_Forces &&
           AnyAbove(d->pst_Forces->st_Gravity, kForceEpsilon);
}

// Marks are read against the world's step counter. DYN_UpdateWorld raises that counter at its end
// instead of clearing the marks.
bool Marked(const OBJ_tdst_GameObject* o, uint32_t counter) {
    return OBJ_TestControlBits(o, counter, OBJ_C_ControlFlag_DynaParity) != 0;
}

// p = P - exp(-dt w) (P - p): friction integrated in closed form.
float Damp(float p, float force, float w, float dt) {
    // The balance is the momentum at which friction cancels the force, so w must not be 0. From
    // rest with force 10, w = 2 and dt = 0.5, the balance is 5 and the result 5 - 5 * exp(-1),
    // about 3.16. With positive w even a long step does not overshoot the balance.
    const float balance = force / w;
    return balance - std::exp(-dt * w) * (balance - p);
}

}  // namespace

void Vec3_Lerp(MATH_tdst_Vector* out, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, float t) {
    // The result is built in a local first, so out may be the same vector as a or b. The factor t
    // is not clamped.
    const MATH_tdst_Vector r = {a->x + (b->x - a->x) * t, a->y + (b->y - a->y) * t, a->z + (b->z - a->z) * t};
    *out = r;
}

// ------------------------------------------------------------------ accessors

DYN_tdst_Dynamics* OBJ_GetDynamics(const OBJ_tdst_GameObject* o) {
    return o && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Dyna) && o->pst_Base ? o->pst_Base->pst_Dyna : nullptr;
}

void DYN_GetSpeed(const DYN_tdst_Dynamics* dyna, MATH_tdst_Vector* out) {
    MATH_ScaleVector(out, &dyna->st_Momentum, dyna->f_InvMass);
}

void DYN_SetSpeed(DYN_tdst_Dynamics* dyna, const MATH_tdst_Vector* speed) {
    MATH_ScaleVector(&dyna->st_Momentum, speed, Mass(dyna));
}

void DYN_SetSpeedNorm(DYN_tdst_Dynamics* dyna, float length) {
    // A null momentum has no direction to stretch, so the object stays at rest whatever length is
    // asked for.
    if (MATH_IsNullVector(&dyna->st_Momentum)) return;
    MATH_tdst_Vector v;
    DYN_GetSpeed(dyna, &v);
    MATH_ScaleToLength(&v, &v, length);
    DYN_SetSpeed(dyna, &v);
}

float DYN_SpeedRatio(const DYN_tdst_Dynamics* dyna, float value) {
    // The value is a divisor and must not be 0; without a forces record the ratio is 0.
    return dyna->pst_Forces ? MATH_fNormVector(&dyna->pst_Forces->st_Force2) / value : 0.0f;
}

// Takes the part along gravity out of the given vector, and the object's current vertical speed is
// lost too. With gravity down, (3, 0, 2) has -2 along it and becomes (3, 0, 0). Where gravity does
// not apply, the vector is used whole.
void DYN_SetHorizontalSpeed(DYN_tdst_Dynamics* dyna, const MATH_tdst_Vector* speed) {
    MATH_tdst_Vector v = *speed;
    if (GravityApplies(dyna)) {
        const MATH_tdst_Vector n = GravityDirection(dyna);
        MATH_AddScaleVector(&v, &v, &n, -MATH_fDotProduct(&v, &n));
    }
    DYN_SetSpeed(dyna, &v);
}

// Adds the current speed along gravity to the given vector: falling at (0, 0, -4) with (3, 0, 0)
// asked for gives (3, 0, -4). The given vector is not flattened, so a vertical part in it adds to
// the kept one.
void DYN_SetSpeedKeepVertical(DYN_tdst_Dynamics* dyna, const MATH_tdst_Vector* speed) {
    MATH_tdst_Vector v = *speed;
    if ((dyna->ul_DynFlags & DYN_C_Flag_Forces) && !(dyna->ul_DynFlags & DYN_C_Flag_NoGravity) && dyna->pst_Forces &&
        !MATH_IsNullVector(&dyna->pst_Forces->st_Gravity)) {
        const MATH_tdst_Vector n = GravityDirection(dyna);
        MATH_tdst_Vector now;
        DYN_GetSpeed(dyna, &now);
        MATH_AddScaleVector(&v, &v, &n, MATH_fDotProduct(&now, &n));
    }
    DYN_SetSpeed(dyna, &v);
}

int DYN_SetTargetSpeed(DYN_tdst_Dynamics* dyna, float* friction, MATH_tdst_Vector* force,
                       const MATH_tdst_Vector* target, float time) {
    const float d = MATH_fNormVector(target);
    MATH_tdst_Vector now;
    DYN_GetSpeed(dyna, &now);
    const float e = MATH_fNormVector(&now);
    const float k = Mass(dyna) / time;
    // Picks the friction so that the gap to the target shrinks to 1/11 of the target speed after
    // the given time. For mass 1, from rest, target 10 and time 1, f = ln 11, about 2.4, and the
    // force is about 24; the speed then reaches about 9.09.
    const float f = -k * std::log(std::fabs(d / (e - d) * (-1.0f / 11.0f)));
    MATH_tdst_Vector dir = *target;
    if (d > 0.0f) MATH_ScaleEqualVector(&dir, 1.0f / d);
    MATH_tdst_Vector g;
    MATH_ScaleVector(&g, &dir, d * f * dyna->f_InvMass);
    if (friction) *friction = f;
    if (force) *force = g;
    // The results are handed out even without a forces record; the 0 says that nothing was stored
    // in the object.
    if (!dyna->pst_Forces) return 0;
    dyna->pst_Forces->f_Friction = f;
    dyna->pst_Forces->st_Force2 = g;
    return 1;
}

// A null vector keeps the one already stored. The tangent is not set here; DYN_ApplyConstraint
// works it out from the shape.
void DYN_SetConstraint(DYN_tdst_Constraint* c, uint8_t type, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b,
                       const MATH_tdst_Vector* cc, float param) {
    c->uc_Type = type;
    if (a) c->st_A = *a;
    if (b) c->st_B = *b;
    if (cc) c->st_C = *cc;
    c->f_Param = param;
}

// ------------------------------------------------------------------ the step

void DYN_ApplyForces(OBJ_tdst_GameObject* o, DYN_tdst_Dynamics* dyna, float dt) {
    const uint32_t flags = dyna->ul_DynFlags;
    MATH_tdst_Vector& p = dyna->st_Momentum;
    DYN_tdst_Forces* forces = dyna->pst_Forces;
    // Without a forces record st_Force is an input, added as a constant force if the flag asks for
    // it. With a record, st_Force is overwritten below with the sum of this step.
    if (!(flags & DYN_C_Flag_Forces) || !forces) {
        if (flags & DYN_C_Flag_ConstantForce) MATH_AddScaleVector(&p, &p, &dyna->st_Force, dt);
        return;
    }
    MATH_tdst_Vector f = {0.0f, 0.0f, 0.0f};
    if (!(flags & DYN_C_Flag_NoForce3)) MATH_AddEqualVector(&f, &forces->st_Force3);
    if (!(flags & DYN_C_Flag_NoForce2)) MATH_AddEqualVector(&f, &forces->st_Force2);
    // Gravity is an acceleration and is multiplied by the mass; the other two are added as forces.
    if (!(flags & DYN_C_Flag_NoGravity)) MATH_AddScaleVector(&f, &f, &forces->st_Gravity, Mass(dyna));
    dyna->st_Force = f;

    // Friction goes through the closed form of Damp. When it is too small for that division, the
    // step falls through to the plain force times time at the end.
    if (flags & DYN_C_Flag_AxisFriction) {
        const MATH_tdst_Vector k = {forces->f_Friction, forces->f_FrictionY, forces->f_FrictionZ};
        if (AnyAbove(k, kForceEpsilon)) {
            DYN_ApplyAxisFriction(o, dyna, &f, dt);
            return;
        }
    } else if (std::fabs(forces->f_Friction) >= kForceEpsilon) {
        const float w = forces->f_Friction * dyna->f_InvMass;
        p = {Damp(p.x, f.x, w, dt), Damp(p.y, f.y, w, dt), Damp(p.z, f.z, w, dt)};
        return;
    }
    MATH_AddScaleVector(&p, &p, &f, dt);
}

// Turns force and momentum into the object's axes, damps each with its own coefficient and turns
// the momentum back, so drag follows the object's orientation.
void DYN_ApplyAxisFriction(OBJ_tdst_GameObject* o, DYN_tdst_Dynamics* dyna, const MATH_tdst_Vector* force, float dt) {
    const MATH_tdst_Matrix* m = &o->pst_Matrices[0];
    MATH_tdst_Vector f, p;
    MATH_InvTransformVector(&f, m, force);
    MATH_InvTransformVector(&p, m, &dyna->st_Momentum);
    const DYN_tdst_Forces* forces = dyna->pst_Forces;
    const float k[3] = {forces->f_Friction, forces->f_FrictionY, forces->f_FrictionZ};
    float* pc[3] = {&p.x, &p.y, &p.z};
    const float fc[3] = {f.x, f.y, f.z};
    for (int i = 0; i < 3; ++i) {
        // Damp divides by the friction, so an axis with almost none takes the plain step.
        if (std::fabs(k[i]) < kAxisFrictionEpsilon)
            *pc[i] += dt * fc[i];
        else
            *pc[i] = Damp(*pc[i], fc[i], dyna->f_InvMass * k[i], dt);
    }
    MATH_TransformVector33(&dyna->st_Momentum, m, &p);
}

void DYN_LimitSpeed(DYN_tdst_Dynamics* dyna) {
    MATH_tdst_Vector v;
    DYN_GetSpeed(dyna, &v);
    const float limit = dyna->f_SpeedLimit, vertical = dyna->f_VerticalSpeedLimit;
    // Equal limits cap the length of the whole speed vector. Different ones cap the parts across
    // and along gravity separately: with limit 5, vertical limit 10 and gravity down, (6, 0, -8)
    // becomes (5, 0, -8).
    if (limit == vertical) {
        if (MATH_fNormVector(&v) > limit) DYN_SetSpeedNorm(dyna, limit);
        return;
    }
    const MATH_tdst_Vector n = GravityDirection(dyna);
    const float along = MATH_fDotProduct(&v, &n);
    MATH_tdst_Vector vv, vh;
    MATH_ScaleVector(&vv, &n, along);
    MATH_SubVector(&vh, &v, &vv);
    bool changed = false;
    if (MATH_fNormVector(&vh) > limit) {
        MATH_ScaleToLength(&vh, &vh, limit);
        changed = true;
    }
    if (std::fabs(along) > vertical) {
        MATH_ScaleToLength(&vv, &vv, vertical);
        changed = true;
    }
    // The momentum is left untouched unless a limit was exceeded.
    if (!changed) return;
    MATH_AddVector(&v, &vh, &vv);
    DYN_SetSpeed(dyna, &v);
}

// Pulls the position onto the constraint's curve and refreshes the tangent there, then strips the
// speed of what does not run along that tangent. The tangent has to come first, because the speed
// is projected on it.
void DYN_ApplyConstraint(DYN_tdst_Dynamics* dyna) {
    DYN_tdst_Constraint* c = dyna->pst_Constraint;
    MATH_tdst_Vector* pos = dyna->pst_Position;
    if (!c || !pos) return;
    if (c->uc_Type == DYN_C_Constraint_Segment) {
        MATH_tdst_Vector at;
        MATH_ClosestPointOnSegment(&at, pos, &c->st_A, &c->st_B);
        *pos = at;
        MATH_tdst_Vector t;
        MATH_SubVector(&t, &c->st_B, &c->st_A);
        // A segment whose ends coincide gives no direction, so the previous tangent stays.
        if (!MATH_IsNullVector(&t)) MATH_NormalizeVector(&c->st_Tangent, &t);
    } else if (c->uc_Type == DYN_C_Constraint_Parabola) {
        MATH_tdst_Vector at, t;
        MATH_ClosestPointOnParabola(&at, &t, &c->st_A, &c->st_B, &c->st_C, c->f_Param, pos);
        *pos = at;
        if (!MATH_IsNullVector(&t)) MATH_NormalizeVector(&c->st_Tangent, &t);
    }
    if (c->uc_Type == DYN_C_Constraint_None) return;
    MATH_tdst_Vector v;
    DYN_GetSpeed(dyna, &v);
    if (!(std::fabs(v.x) >= kForceEpsilon || std::fabs(v.y) >= kForceEpsilon || std::fabs(v.z) >= kForceEpsilon))
        return;
    MATH_ScaleVector(&v, &c->st_Tangent, MATH_fDotProduct(&v, &c->st_Tangent));
    DYN_SetSpeed(dyna, &v);
}

void DYN_Integrate(OBJ_tdst_GameObject* o, DYN_tdst_Dynamics* dyna, const MATH_tdst_Vector* previous, float dt) {
    MATH_tdst_Vector* pos = dyna->pst_Position;
    if (!pos) return;
    MATH_tdst_Vector speed;
    DYN_GetSpeed(dyna, &speed);
    // Averaging the speeds before and after the forces follows a steady acceleration: going from 4
    // to 6 over 0.5 moves 5 * 0.5 = 2.5.
    if (previous) {
        MATH_AddEqualVector(&speed, previous);
        MATH_ScaleEqualVector(&speed, 0.5f);
    }
    const bool driven = (dyna->ul_DynFlags & DYN_C_Flag_Driven) && dyna->pst_Forces;
    MATH_tdst_Vector d = speed;
    // A driven object's speed is already the displacement of one step, so it is not multiplied by
    // time.
    if (!driven) MATH_ScaleEqualVector(&d, dt);
    const MATH_tdst_Vector old = *pos;

    if ((dyna->ul_DynFlags & DYN_C_Flag_Constraint) && dyna->pst_Constraint) {
        // This tangent dates from the previous step; while it is still about null, the
        // displacement is not projected.
        const MATH_tdst_Vector& t = dyna->pst_Constraint->st_Tangent;
        if (AnyAbove(t, kForceEpsilon)) MATH_ScaleVector(&d, &t, MATH_fDotProduct(&d, &t));
        MATH_AddEqualVector(pos, &d);
        DYN_ApplyConstraint(dyna);
    } else {
        MATH_AddEqualVector(pos, &d);
        if (dyna->ul_DynFlags & DYN_C_Flag_Target) {
            MATH_tdst_Vector ahead;
            MATH_SubVector(&ahead, &dyna->st_Target, pos);
            // The target lies behind the move once it was passed, and the step is then cut to end
            // on it. From 9 with a step of 2 and a target at 10, the object would reach 11; it
            // stops at 10 and d becomes 1.
            if (MATH_fDotProduct(&ahead, &d) < 0.0f) {
                MATH_SubVector(&d, &dyna->st_Target, &old);
                *pos = dyna->st_Target;
            }
        }
    }

    // A child's displacement is turned into its father's space before the animation data is
    // shifted; it is a vector, so the father's translation must not enter.
    if (OBJ_tdst_GameObject* f = Father(o)) {
        MATH_tdst_Matrix inverse;
        MATH_InvertMatrix(&inverse, &f->pst_Matrices[0]);
        MATH_tdst_Vector local;
        MATH_TransformVector(&local, &inverse, &d);
        d = local;
    }
    // The animation's second matrix and blend roots move with the object.
    ANI_TranslateObject(o, &d, 3);
}

void DYN_OrientBySpeed(OBJ_tdst_GameObject* o, DYN_tdst_Dynamics* dyna, float dt) {
    const MATH_tdst_Vector& p = dyna->st_Momentum;
    // Below the threshold the direction of travel means little, so the current orientation is
    // kept.
    if (!(std::fabs(p.x) >= kOrientEpsilon || std::fabs(p.y) >= kOrientEpsilon || std::fabs(p.z) >= kOrientEpsilon))
        return;
    MATH_tdst_Vector sight = p;
    // A rate of 0 turns at once; others index the factor table from 1, hence the minus one.
    const uint32_t rate = (dyna->ul_DynFlags & DYN_C_Flag_OrientRate) >> 10;
    if (rate) {
        MATH_tdst_Vector u, s;
        MATH_NormalizeVector(&u, &p);
        OBJ_SightGet(o, &s);
        // The exponential is the weight of the current sight: a time step of 0 gives 1 and leaves
        // the sight as it is. The momentum is normalised first so that its size does not tilt the
        // blend.
        Vec3_Lerp(&sight, &u, &s, std::exp(DYN_gaf_OrientationFactors[rate - 1] * dt));
    }
    if (!(dyna->ul_DynFlags & DYN_C_Flag_Bank)) {
        OBJ_SetOrientationFromSight(o, &sight);
        return;
    }
    MATH_tdst_Vector up;
    const MATH_tdst_Vector down = GravityDirection(dyna);
    MATH_NegVector(&up, &down);
    MATH_tdst_Vector cross;
    MATH_CrossProduct(&cross, &sight, &up);
    // Travel parallel to the up vector leaves no sideways axis to bank around, so a null sight is
    // passed on.
    if (std::fabs(cross.x) < kAxisFrictionEpsilon && std::fabs(cross.y) < kAxisFrictionEpsilon &&
        std::fabs(cross.z) < kAxisFrictionEpsilon)
        sight = {0.0f, 0.0f, 0.0f};
    OBJ_SetOrientationFromBanking(o, &sight, &up);
}

void DYN_UpdateObject(OBJ_tdst_GameObject* o) {
    DYN_tdst_Dynamics* dyna = o && o->pst_Base ? o->pst_Base->pst_Dyna : nullptr;
    if (!dyna) return;
    const uint32_t flags = dyna->ul_DynFlags;
    if (!(flags & DYN_C_Flag_Active)) return;
    // Divides the time factor out of the global frame time, so 0.01 at factor 0.5 becomes 0.02.
    // The end of the function multiplies it back, so a return added in between would leave the
    // global wrong.
    if (flags & DYN_C_Flag_UnscaledTime) TIM_gf_FrameTime /= TIM_gf_TimeFactor;
    const float dt = TIM_gf_FrameTime;
    const bool child = Father(o) != nullptr;
    // The step works on the global placement, so a child's is rebuilt from its father first and
    // turned back into a local one at the end.
    if (child) OBJ_ComputeGlobalWithLocal(o);

    // Must be read before the forces change the momentum, as the averaging needs the old speed.
    MATH_tdst_Vector start;
    DYN_GetSpeed(dyna, &start);
    const bool driven = (flags & DYN_C_Flag_Driven) && dyna->pst_Forces;
    constexpr uint32_t kAllForcesOff = DYN_C_Flag_NoGravity | DYN_C_Flag_NoForce2 | DYN_C_Flag_NoForce3;
    if (!(flags & DYN_C_Flag_NoForceSource)) {
        // A driven object takes its second force directly as momentum, and so skips forces, limits
        // and averaging.
        if (driven)
            dyna->st_Momentum = dyna->pst_Forces->st_Force2;
        else if ((flags & kAllForcesOff) != kAllForcesOff)
            DYN_ApplyForces(o, dyna, dt);
    }
    if (!driven) DYN_LimitSpeed(dyna);
    const bool averaged = !(dyna->ul_DynFlags & DYN_C_Flag_NoAveraging) && !driven;
    DYN_Integrate(o, dyna, averaged ? &start : nullptr, dt);
    if (flags & DYN_C_Flag_OrientBySpeed) DYN_OrientBySpeed(o, dyna, dt);
    if ((flags & DYN_C_Flag_Rigid) && dyna->pst_Rigid) {
        // Torque goes into the angular momentum and the limit is applied before the rotation uses
        // it.
        DYN_AddTorque(dyna, dt);
        DYN_LimitAngularMomentum(dyna);
        DYN_RigidStep(o, dyna, dt);
    }
    if (child) OBJ_ComputeLocalFromGlobal(o);
    if (dyna->ul_DynFlags & DYN_C_Flag_UnscaledTime) TIM_gf_FrameTime *= TIM_gf_TimeFactor;
}

void DYN_UpdateWorld(WOR_tdst_World* world) {
    if (!world) return;
    const float saved = TIM_gf_FrameTime;
    const uint32_t counter = world->ul_DynamicsFrame;
    TAB_tdst_PFTable& table = world->ast_FlagTables[WOR_Table_Dyna];
    for (ptrdiff_t i = 0; table.p_Table && i < table.p_NextElem - table.p_Table; ++i) {
        auto* o = static_cast<OBJ_tdst_GameObject*>(table.p_Table[i].p_Pointer);
        if (TAB_IsFreeSlot(o) || !(o->ul_StatusFlags & OBJ_C_StatusFlag_Live)) continue;
        // Each visit starts from the same frame time, so rounding in the divide and multiply of
        // one object does not carry over to the next.
        TIM_gf_FrameTime = saved;

        // Saves the matrix as the zones' previous one before the object is stepped. A previous
        // matrix that is the object's own needs no copy.
        if (COL_gb_RefreshBroadPhase) {
            const OBJ_tdst_GameObject* f = Father(o);
            const bool father_asks = f && (f->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) &&
                                     f->pst_Extended && (f->pst_Extended->uw_CustomFlags & 0x2000);
            const COL_tdst_CollisionData* col = OBJ_pst_GetCollision(o);
            if (((o->ul_IdentityFlags & OBJ_C_IdentityFlag_Zones) || father_asks) && col && col->pst_ZoneSet &&
                col->pst_ZoneSet->pst_PreviousMatrix && col->pst_ZoneSet->pst_PreviousMatrix != &o->pst_Matrices[0])
                *col->pst_ZoneSet->pst_PreviousMatrix = o->pst_Matrices[0];
        }
        if (Marked(o, counter)) continue;

        // Fathers first: the entry is visited again once its ancestors ran.
        OBJ_tdst_GameObject* cur = o;
        // Climbs to the highest ancestor not yet marked. For a chain A, B, C with C in the table,
        // three visits step A, then B, then C.
        for (int depth = 0; depth < kMaxFatherWalk; ++depth) {
            OBJ_tdst_GameObject* f = Father(cur);
            if (!f || Marked(f, counter)) break;
            cur = f;
        }
        // An ancestor without dynamics is marked too; otherwise the walk would stop at it again on
        // each visit and never get down to the entry.
        OBJ_SetControlBits(cur, counter, OBJ_C_ControlFlag_DynaParity);
        if (cur->pst_Base && cur->pst_Base->pst_Dyna &&
            !(cur->pst_Base->pst_Dyna->ul_DynFlags & DYN_C_Flag_SteppedElsewhere))
            DYN_UpdateObject(cur);
        // Stays on this entry until its own object was the one marked.
        if (cur != o) --i;
    }
    TIM_gf_FrameTime = saved;
    // Makes the marks of this step stale, so the next one starts with the objects unmarked.
    ++world->ul_DynamicsFrame;
}
