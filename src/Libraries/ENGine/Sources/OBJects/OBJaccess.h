#pragma once
// Small accessors and setters of a game object's matrices and control bits.
// The matrix block holds the current (global) matrix, then the initial matrix
// (identity 0x10000), then the extra matrix (identity 0x4000000).

#include <cstdint>

#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

// The current (global) matrix, and its translation.
MATH_tdst_Matrix* OBJ_GetGlobalMatrixRef(const OBJ_tdst_GameObject* o);
MATH_tdst_Vector* OBJ_GetGlobalPosRef(const OBJ_tdst_GameObject* o);
// The initial matrix (0x10000), else null.
MATH_tdst_Matrix* OBJ_GetInitialMatrix(const OBJ_tdst_GameObject* o);
// The extra matrix (0x4000000), else null.
MATH_tdst_Matrix* OBJ_GetSecondMatrix(const OBJ_tdst_GameObject* o);

void OBJ_GetMatrix(const OBJ_tdst_GameObject* o, MATH_tdst_Matrix* out);
void OBJ_SetMatrix(OBJ_tdst_GameObject* o, const MATH_tdst_Matrix* m);
void OBJ_SetPosition(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* position);

// The negated J axis of the current matrix.
void OBJ_SightGet(const OBJ_tdst_GameObject* o, MATH_tdst_Vector* out);
// The same on the initial matrix; out is untouched without one.
void OBJ_GetInitialSight(const OBJ_tdst_GameObject* o, MATH_tdst_Vector* out);
// The K axis / the I axis, normalised (null stays null).
void OBJ_BankingGet(const OBJ_tdst_GameObject* o, MATH_tdst_Vector* out);
void OBJ_HorizontalGet(const OBJ_tdst_GameObject* o, MATH_tdst_Vector* out);

void OBJ_SetOrientationFromSight(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* sight);
void OBJ_SetSightAndBanking(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* sight, const MATH_tdst_Vector* banking);
void OBJ_SetBanking(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* banking);
void OBJ_SetOrientationFromBanking(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* sight,
                                   const MATH_tdst_Vector* banking);

// Scale of the current matrix; the bounding volume follows.
void OBJ_SetScaleVector(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* scale);
void OBJ_SetUniformScale(OBJ_tdst_GameObject* o, float factor);

// pair[1] = pair[0]; then pair[0] takes the matrix, or only its translation.
void MATH_SetMatrixKeepPrevious(MATH_tdst_Matrix* pair, const MATH_tdst_Matrix* m, int translation_only);

// Mode bit 0x1 set: 1 when none of the bits is set; else the bits that are set.
uint32_t OBJ_TestControlBits(const OBJ_tdst_GameObject* o, uint32_t mode, uint8_t bits);
// Mode bit 0x1 set: clears the bits; else sets them.
void OBJ_SetControlBits(OBJ_tdst_GameObject* o, uint32_t mode, uint8_t bits);
// Mode bit 0x1 set: sets the bits; else clears them.
void OBJ_SetControlBitsByMode(OBJ_tdst_GameObject* o, uint32_t mode, uint8_t bits);
