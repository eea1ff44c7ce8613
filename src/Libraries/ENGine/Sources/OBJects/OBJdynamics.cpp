/*
 * Keeps a dynamics record and its four optional records in step with its flag word.
 * DYN_CreateDynamics gives a zeroed record, DYN_InitDynamics fills it, and DYN_FreeDynamics
 * releases it. The last two go through DYN_ChangeFlags, which makes or frees the optional records;
 * writing their flags directly would leave flags and pointers in disagreement.
 */
#include "Libraries/ENGine/Sources/OBJects/OBJdynamics.h"

#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"

float DYN_gaf_OrientationFactors[3] = {0.0f, 0.0f, 0.0f};

void DYN_InitModule() {
    DYN_gaf_OrientationFactors[0] = -10.0f;
    DYN_gaf_OrientationFactors[1] = -3.0f;
    DYN_gaf_OrientationFactors[2] = -1.0f;
}

DYN_tdst_Dynamics* DYN_CreateDynamics() { return OBJ_New<DYN_tdst_Dynamics>(); }

void DYN_InitDynamics(DYN_tdst_Dynamics* dyna, uint32_t flags, float mass, float speed_limit,
                      float vertical_speed_limit, const MATH_tdst_Vector* speed, MATH_tdst_Vector* position) {
    // The mass must not be zero. Mass 2 and speed 3 give an inverse of 0.5 and a momentum of 6,
    // and 6 x 0.5 gives the speed back.
    dyna->f_InvMass = 1.0f / mass;
    MATH_ScaleVector(&dyna->st_Momentum, speed, mass);
    // Borrowed, not copied: the vector must outlive this record or be set again.
    dyna->pst_Position = position;
    dyna->f_SpeedLimit = speed_limit;
    dyna->f_VerticalSpeedLimit = vertical_speed_limit;
    DYN_ChangeFlags(dyna, flags, dyna->ul_DynFlags);
    // Must follow DYN_ChangeFlags, which stores the whole flag word and could bring the contact
    // bits back.
    dyna->ul_DynFlags &= ~DYN_C_Flag_ContactState;
}

DYN_tdst_Forces* DYN_InitForceRecord(DYN_tdst_Forces* forces) {
    *forces = DYN_tdst_Forces{};
    forces->f_Friction = 1.0f;
    return forces;
}

void DYN_FreeDynamics(DYN_tdst_Dynamics* dyna) {
    if (!dyna) return;
    // Each optional record exists exactly while its flag is set; clearing
    // every flag frees them all.
    DYN_ChangeFlags(dyna, 0, dyna->ul_DynFlags);
    OBJ_Free(dyna);
}

namespace {
template <class T>
void Follow(T*& record, uint32_t flag, uint32_t new_flags, uint32_t old_flags, T (*make)()) {
    // A record is made only when its flag newly appears and none exists, so a flag that stays set
    // keeps its values. A clear flag frees the record whatever the old flags say.
    const bool now = new_flags & flag, before = old_flags & flag;
    if (now && !before && !record) {
        record = OBJ_New<T>();
        *record = make();
    } else if (!now && record) {
        OBJ_Free(record);
        record = nullptr;
    }
}

DYN_tdst_Forces MakeForces() {
    DYN_tdst_Forces f;
    DYN_InitForceRecord(&f);
    return f;
}
DYN_tdst_Rigid MakeRigid() {
    DYN_tdst_Rigid r{};
    r.f_MaxAngularMomentum = DYN_C_DefaultLimit;
    return r;
}
DYN_tdst_Param MakeParam() { return DYN_tdst_Param{0.0f, 1.0f, 1.0f, 1.0f, 0}; }
DYN_tdst_Constraint MakeConstraint() { return DYN_tdst_Constraint{}; }
}  // namespace

void DYN_ChangeFlags(DYN_tdst_Dynamics* dyna, uint32_t new_flags, uint32_t old_flags) {
    // New flags 0x6 over old 0 are stored as 0x4, since the forces record takes over; over old 0x4
    // they stay 0x6. New flags 0 are stored as 0x1.
    if (new_flags & (DYN_C_Flag_ConstantForce | DYN_C_Flag_Forces | 0x8u))
        new_flags &= ~DYN_C_Flag_NoForceSource;
    else
        new_flags |= DYN_C_Flag_NoForceSource;
    // The forces record replaces the constant force.
    if ((new_flags & DYN_C_Flag_Forces) && !(old_flags & DYN_C_Flag_Forces)) new_flags &= ~DYN_C_Flag_ConstantForce;
    Follow(dyna->pst_Forces, DYN_C_Flag_Forces, new_flags, old_flags, MakeForces);
    Follow(dyna->pst_Rigid, DYN_C_Flag_Rigid, new_flags, old_flags, MakeRigid);
    Follow(dyna->pst_Param, DYN_C_Flag_Param, new_flags, old_flags, MakeParam);
    Follow(dyna->pst_Constraint, DYN_C_Flag_Constraint, new_flags, old_flags, MakeConstraint);
    dyna->ul_DynFlags = new_flags;
}
