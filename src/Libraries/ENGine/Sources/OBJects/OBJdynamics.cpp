#include "Libraries/ENGine/Sources/OBJects/OBJdynamics.h"

#include "Interim/CollisionHooks.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"

float DYN_gaf_OrientationFactors[3] = {0.0f, 0.0f, 0.0f};

void DYN_InitModule() {
    DYN_gaf_OrientationFactors[0] = -10.0f;
    DYN_gaf_OrientationFactors[1] = -3.0f;
    DYN_gaf_OrientationFactors[2] = -1.0f;
}

DYN_tdst_Dynamics* DYN_CreateDynamics() { return OBJ_New<DYN_tdst_Dynamics>(); }

void DYN_InitDynamics(DYN_tdst_Dynamics* dyna, uint32_t flags, float mass, float limit1, float limit2,
                      const MATH_tdst_Vector* speed, MATH_tdst_Vector* position) {
    dyna->f_InvMass = 1.0f / mass;
    MATH_ScaleVector(&dyna->st_Momentum, speed, 1.0f / dyna->f_InvMass);
    dyna->pst_Position = position;
    dyna->f_Limit1 = limit1;
    dyna->f_Limit2 = limit2;
    DYN_ChangeFlags(dyna, flags, dyna->ul_DynFlags);
    dyna->ul_DynFlags &= ~0xC00000u;
}

DYN_tdst_Forces* DYN_InitForceRecord(DYN_tdst_Forces* forces, const MATH_tdst_Vector* v1,
                                     const MATH_tdst_Vector* v2, const MATH_tdst_Vector* v3, float factor) {
    if (v1) forces->st_Vector1 = *v1;
    if (v2) forces->st_Vector2 = *v2;
    if (v3) forces->st_Vector3 = *v3;
    forces->f_Factor = factor;
    forces->aul_Zero[0] = forces->aul_Zero[1] = forces->aul_Zero[2] = 0;
    return forces;
}

void DYN_FreeDynamics(DYN_tdst_Dynamics* dyna) {
    if (!dyna) return;
    OBJ_Free(dyna->pst_Forces);
    OBJ_Free(dyna->pst_Angular);
    OBJ_Free(dyna->pst_Record20000);
    OBJ_Free(dyna->pst_Record200000);
    OBJ_Free(dyna);
}
