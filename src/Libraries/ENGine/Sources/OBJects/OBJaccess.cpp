/*
 * Reads and writes a game object's placement in its matrix block, and its control bits. The
 * reference getters return pointers into that block, so a write through them changes the object
 * directly, while the direction getters fill the caller's vector. Setting a scale also recomputes
 * the bounding volume; the other matrix setters leave the volume as it is. No function here tests
 * the object or its matrix block for null.
 */
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"

#include "Libraries/ENGine/Sources/OBJects/OBJBoundingvolume.h"

MATH_tdst_Matrix* OBJ_GetGlobalMatrixRef(const OBJ_tdst_GameObject* o) { return &o->pst_Matrices[0]; }

MATH_tdst_Vector* OBJ_GetGlobalPosRef(const OBJ_tdst_GameObject* o) { return &o->pst_Matrices[0].T; }

MATH_tdst_Matrix* OBJ_GetInitialMatrix(const OBJ_tdst_GameObject* o) {
    return (o->ul_IdentityFlags & OBJ_C_IdentityFlag_HasInitialMatrix) ? &o->pst_Matrices[1] : nullptr;
}

MATH_tdst_Matrix* OBJ_GetSecondMatrix(const OBJ_tdst_GameObject* o) {
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtraMatrix)) return nullptr;
    // The initial matrix is optional, so the extra one sits at index 2 when both exist and at
    // index 1 without it.
    return &o->pst_Matrices[(o->ul_IdentityFlags & OBJ_C_IdentityFlag_HasInitialMatrix) ? 2 : 1];
}

void OBJ_GetMatrix(const OBJ_tdst_GameObject* o, MATH_tdst_Matrix* out) { *out = o->pst_Matrices[0]; }
void OBJ_SetMatrix(OBJ_tdst_GameObject* o, const MATH_tdst_Matrix* m) { o->pst_Matrices[0] = *m; }

void OBJ_SetPosition(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* position) {
    o->pst_Matrices[0].T = *position;
    // The type word must also say that a translation is present, as it may not have been before.
    o->pst_Matrices[0].ul_Type |= MATH_Ci_TypeTranslation;
}

void OBJ_SightGet(const OBJ_tdst_GameObject* o, MATH_tdst_Vector* out) {
    const MATH_tdst_Vector j = MATH_GetRowJ(&o->pst_Matrices[0]);
    // Negated but not normalised, unlike the banking and horizontal directions.
    MATH_NegVector(out, &j);
}

void OBJ_GetInitialSight(const OBJ_tdst_GameObject* o, MATH_tdst_Vector* out) {
    const MATH_tdst_Matrix* m = OBJ_GetInitialMatrix(o);
    if (!m) return;
    const MATH_tdst_Vector j = MATH_GetRowJ(m);
    MATH_NegVector(out, &j);
}

void OBJ_BankingGet(const OBJ_tdst_GameObject* o, MATH_tdst_Vector* out) {
    const MATH_tdst_Vector k = MATH_GetRowK(&o->pst_Matrices[0]);
    MATH_NormalizeVector(out, &k);
}

void OBJ_HorizontalGet(const OBJ_tdst_GameObject* o, MATH_tdst_Vector* out) {
    const MATH_tdst_Vector i = MATH_GetRowI(&o->pst_Matrices[0]);
    MATH_NormalizeVector(out, &i);
}

void OBJ_SetOrientationFromSight(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* sight) {
    MATH_MakeOrientationFromSight(&o->pst_Matrices[0], sight, nullptr);
}

void OBJ_SetSightAndBanking(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* sight, const MATH_tdst_Vector* banking) {
    MATH_MakeOrientationFromSight(&o->pst_Matrices[0], sight, banking);
}

void OBJ_SetBanking(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* banking) {
    MATH_MakeOrientationFromBanking(&o->pst_Matrices[0], nullptr, banking);
}

void OBJ_SetOrientationFromBanking(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* sight,
                                   const MATH_tdst_Vector* banking) {
    MATH_MakeOrientationFromBanking(&o->pst_Matrices[0], sight, banking);
}

void OBJ_SetScaleVector(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* scale) {
    MATH_SetScale(&o->pst_Matrices[0], scale);
    // The stored sizes include the scale, so they are recomputed at once; KeepKind leaves a sphere
    // a sphere.
    OBJ_UpdateBoundingVolume(o, 0, OBJ_C_BV_KeepKind);
}

void OBJ_SetUniformScale(OBJ_tdst_GameObject* o, float factor) {
    MATH_SetUniformScale(&o->pst_Matrices[0], factor);
    OBJ_UpdateBoundingVolume(o, 0, OBJ_C_BV_KeepKind);
}

void MATH_SetMatrixKeepPrevious(MATH_tdst_Matrix* pair, const MATH_tdst_Matrix* m, int translation_only) {
    // The old matrix is saved before the write, so m must not point at pair[1].
    pair[1] = pair[0];
    if (translation_only) {
        pair[0].T = m->T;
        pair[0].ul_Type |= MATH_Ci_TypeTranslation;
    } else {
        pair[0] = *m;
    }
}

uint32_t OBJ_TestControlBits(const OBJ_tdst_GameObject* o, uint32_t mode, uint8_t bits) {
    // With flags 0x05 and bits 0x04, mode 0 returns 0x04 and mode 1 returns 0; with bits 0x02 they
    // return 0 and 1.
    if (mode & 1) return (o->uc_ControlFlags & bits) ? 0 : 1;
    return o->uc_ControlFlags & bits;
}

// Afterwards OBJ_TestControlBits with the same mode and non-zero bits gives a non-zero result.
void OBJ_SetControlBits(OBJ_tdst_GameObject* o, uint32_t mode, uint8_t bits) {
    if (mode & 1)
        o->uc_ControlFlags &= static_cast<uint8_t>(~bits);
    else
        o->uc_ControlFlags |= bits;
}

// Afterwards OBJ_TestControlBits with the same mode and bits gives 0.
void OBJ_SetControlBitsByMode(OBJ_tdst_GameObject* o, uint32_t mode, uint8_t bits) {
    if (mode & 1)
        o->uc_ControlFlags |= bits;
    else
        o->uc_ControlFlags &= static_cast<uint8_t>(~bits);
}
