/*
 * Turns dynamic objects about their centre of mass, driven by the angular momentum in their rigid
 * record. DYN_ComputeInertia derives the centre and the inverse inertia from the collision
 * spheres, and DYN_RigidStep reads both. Torque and the momentum limit are applied by separate
 * calls; the step then makes an angular velocity, builds a small rotation from it and writes the
 * object's matrix back. The rest test can end the step early by snapping an axis to the vertical
 * and stopping the body.
 */
#include "Libraries/ENGine/Sources/DYNamics/DYNrigid.h"

#include <cmath>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Libraries/ENGine/Sources/COLlision/COLquery.h"
#include "Libraries/ENGine/Sources/COLlision/COLstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "PCShell/PCtimer.h"

namespace {

void Diagonal(MATH_tdst_Matrix* m, float a, float b, float c) {
    *m = MATH_tdst_Matrix{};
    m->Ix = a;
    m->Jy = b;
    m->Kz = c;
    m->w = 1.0f;
    m->ul_Type = MATH_Ci_TypeRotation;
}

}  // namespace

void DYN_ComputeInertia(OBJ_tdst_GameObject* o) {
    DYN_tdst_Dynamics* dyna = o->pst_Base ? o->pst_Base->pst_Dyna : nullptr;
    DYN_tdst_Rigid* rigid = dyna ? dyna->pst_Rigid : nullptr;
    const COL_tdst_CollisionData* col = OBJ_pst_GetCollision(o);
    if (!rigid || !col) return;
    MATH_tdst_Vector centre = {0.0f, 0.0f, 0.0f};
    // The bounds start inverted, so that the first sphere sets both ends.
    MATH_tdst_Vector lo = {DYN_C_DefaultLimit, DYN_C_DefaultLimit, DYN_C_DefaultLimit};
    MATH_tdst_Vector hi = {-DYN_C_DefaultLimit, -DYN_C_DefaultLimit, -DYN_C_DefaultLimit};
    uint32_t n = 0;
    const COL_tdst_ZoneSet* set = col->pst_ZoneSet;
    for (uint32_t i = 0; set && set->dpst_Slot && i < set->uc_NbZones; ++i) {
        const COL_tdst_Zone* z = set->dpst_Slot[i].pst_Zone;
        if (!z || !(z->uc_Flags & COL_C_Zone_Collides) || z->uc_Shape != COL_C_Shape_Sphere || !z->p_Shape) continue;
        const auto* s = static_cast<const COL_tdst_Sphere*>(z->p_Shape);
        MATH_AddEqualVector(&centre, &s->st_Centre);
        lo = {std::fmin(lo.x, s->st_Centre.x - s->f_Radius), std::fmin(lo.y, s->st_Centre.y - s->f_Radius),
              std::fmin(lo.z, s->st_Centre.z - s->f_Radius)};
        hi = {std::fmax(hi.x, s->st_Centre.x + s->f_Radius), std::fmax(hi.y, s->st_Centre.y + s->f_Radius),
              std::fmax(hi.z, s->st_Centre.z + s->f_Radius)};
        ++n;
    }
    if (!n) {
        // No sphere to weigh: a unit inertia about the origin rather than the
        // extents of empty bounds.
        rigid->st_CentreOfMass = centre;
        Diagonal(&rigid->st_Inertia, 1.0f, 1.0f, 1.0f);
        Diagonal(&rigid->st_InvInertia, 1.0f, 1.0f, 1.0f);
        return;
    }
    // The centre is the plain mean of the sphere centres; their radii carry no weight.
    if (n > 1) MATH_ScaleEqualVector(&centre, 1.0f / static_cast<float>(n));
    rigid->st_CentreOfMass = centre;
    const float dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
    // Each term is mass / 3 times the sum of the squares of the other two extents. With f_InvMass
    // 0.5 and extents 1, 2, 3 the diagonal is 13 x 2/3 = 8.67, 10 x 2/3 = 6.67 and 5 x 2/3 = 3.33.
    // f_InvMass has to be non-zero.
    Diagonal(&rigid->st_Inertia, dy * dy + dz * dz, dz * dz + dx * dx, dy * dy + dx * dx);
    MATH_Scale33Matrix(&rigid->st_Inertia, &rigid->st_Inertia, (1.0f / dyna->f_InvMass) / 3.0f);
    MATH_Invert33MatrixGeneral(&rigid->st_InvInertia, &rigid->st_Inertia);
    rigid->st_InvInertia.T = {0.0f, 0.0f, 0.0f};
    rigid->st_InvInertia.w = 1.0f;
    rigid->st_InvInertia.ul_Type = MATH_Ci_TypeRotation;
}

void DYN_AddTorque(DYN_tdst_Dynamics* dyna, float dt) {
    DYN_tdst_Rigid* r = dyna->pst_Rigid;
    if (!r) return;
    MATH_AddScaleVector(&r->st_AngularMomentum, &r->st_AngularMomentum, &r->st_Torque, dt);
    r->st_Torque = {0.0f, 0.0f, 0.0f};
}

void DYN_LimitAngularMomentum(DYN_tdst_Dynamics* dyna) {
    DYN_tdst_Rigid* r = dyna->pst_Rigid;
    // The strict test keeps a zero momentum out of the scaling, provided the maximum is not
    // negative.
    if (r && MATH_fNormVector(&r->st_AngularMomentum) > r->f_MaxAngularMomentum)
        MATH_ScaleToLength(&r->st_AngularMomentum, &r->st_AngularMomentum, r->f_MaxAngularMomentum);
}

void DYN_WorldInvInertia(MATH_tdst_Matrix* out, const DYN_tdst_Rigid* rigid, const MATH_tdst_Matrix* m) {
    MATH_tdst_Matrix rot = *m;
    rot.T = {0.0f, 0.0f, 0.0f};
    rot.Sx = rot.Sy = rot.Sz = 0.0f;
    rot.ul_Type = MATH_Ci_TypeRotation;
    MATH_tdst_Matrix inverse = rot, product = rot;
    // A general inverse rather than a transpose, so the axes need not be of unit length.
    MATH_Invert33MatrixGeneral(&inverse, &rot);
    MATH_Mul33MatrixMatrix(&product, &rot, &rigid->st_InvInertia, 1);
    *out = rot;
    MATH_Mul33MatrixMatrix(out, &product, &inverse, 1);
    out->T = {0.0f, 0.0f, 0.0f};
    out->w = 1.0f;
    out->ul_Type = MATH_Ci_TypeRotation;
}

void DYN_MakeSmallRotation(MATH_tdst_Matrix* out, const MATH_tdst_Vector* v, float factor) {
    const float a = v->x * factor, b = v->y * factor, c = v->z * factor;
    *out = MATH_tdst_Matrix{};
    out->Ix = 1.0f, out->Iy = c, out->Iz = -b;
    out->Jx = -c, out->Jy = 1.0f, out->Jz = a;
    out->Kx = b, out->Ky = -a, out->Kz = 1.0f;
    out->w = 1.0f;
    out->ul_Type = MATH_Ci_TypeRotation;
}

int DYN_SnapToRest(OBJ_tdst_GameObject* o, MATH_tdst_Matrix* m, DYN_tdst_Rigid* rigid, float inv_mass) {
    const float turn = MATH_fNormVector(&rigid->st_AngularMomentum) * TIM_gf_FrameTime * inv_mass;
    float* rows[3] = {&m->Ix, &m->Jx, &m->Kx};
    void (*keep[3])(MATH_tdst_Matrix*, uint8_t) = {MATH_OrthonormalizeKeepI, MATH_OrthonormalizeKeepJ,
                                                   MATH_OrthonormalizeKeepK};
    // The first axis that qualifies wins, even if a later one is nearer the vertical.
    for (int i = 0; i < 3; ++i) {
        float* r = rows[i];
        // For a unit axis the horizontal length is the sine of its tilt. The cap at 1 keeps a
        // rounding excess from making asin return NaN.
        const float across = std::fmin(1.0f, std::sqrt(r[0] * r[0] + r[1] * r[1]));
        const float tilt = std::fabs(std::asin(across));
        if (!(turn > tilt)) continue;
        // Keeps the side the axis already points to, so that the body is not flipped over.
        const float z = r[2] > 0.0f ? 1.0f : -1.0f;
        r[0] = 0.0f, r[1] = 0.0f, r[2] = z;
        keep[i](m, 0);
        if (rigid->ul_Flags & DYN_C_Rigid_StopOnGround) COL_PlaceLineEvents(o, m, &rigid->st_CentreOfMass);
        return 1;
    }
    return 0;
}

void DYN_RigidStep(OBJ_tdst_GameObject* o, DYN_tdst_Dynamics* dyna, float dt) {
    DYN_tdst_Rigid* rigid = dyna->pst_Rigid;
    if (!rigid) return;
    MATH_tdst_Matrix* m = &o->pst_Matrices[0];
    MATH_tdst_Vector& l = rigid->st_AngularMomentum;
    // A body without angular momentum leaves here, before the rest test, and keeps its flags.
    if (MATH_fDotProduct(&l, &l) <= 0.0f) return;
    MATH_tdst_Vector local, w;
    MATH_InvTransformVector(&local, m, &l);
    MATH_tdst_Matrix world_inv;
    DYN_WorldInvInertia(&world_inv, rigid, m);
    MATH_TransformVector(&w, &world_inv, &local);

    if ((rigid->ul_Flags & DYN_C_Rigid_RestTest) && DYN_SnapToRest(o, m, rigid, dyna->f_InvMass)) {
        // One snap ends the test until the flag is set again.
        rigid->ul_Flags &= ~DYN_C_Rigid_RestTest;
        l = {0.0f, 0.0f, 0.0f};
        dyna->st_Momentum = {0.0f, 0.0f, 0.0f};
        // Only a record that exists takes the stop.
        if ((dyna->ul_DynFlags & DYN_C_Flag_Param) && dyna->pst_Param) dyna->pst_Param->f_Slide = 0.0f;
        if ((rigid->ul_Flags & DYN_C_Rigid_StopOnGround) && WOR_gpst_CurrentWorld &&
            COL_ObjectHasReport(o, WOR_gpst_CurrentWorld, COL_C_Report_Ground))
            dyna->ul_DynFlags &= ~DYN_C_Flag_Active;
        return;
    }

    MATH_tdst_Matrix r;
    DYN_MakeSmallRotation(&r, &w, dt);
    MATH_tdst_Vector c;
    MATH_TransformVertex(&c, m, &rigid->st_CentreOfMass);
    m->T = c;
    MATH_tdst_Matrix turned;
    MATH_MulMatrixMatrix(&turned, &r, m);
    MATH_Orthonormalize(&turned);
    MATH_tdst_Vector arm;
    MATH_TransformVector(&arm, &turned, &rigid->st_CentreOfMass);
    // Places the origin so that the centre of mass stays at c. For a centre (1, 0, 0) and a
    // quarter turn that takes it to arm (0, 1, 0), T becomes (1, -1, 0), and T + arm is c again.
    MATH_SubVector(&turned.T, &c, &arm);
    *m = turned;
}
