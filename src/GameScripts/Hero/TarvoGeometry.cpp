/*
 * Answers small geometric questions from the arguments alone, without keeping state between calls.
 * The two plane intersections share one solver and differ in whether the crossing must lie between
 * the end points. Where a question has no answer, the functions write a fixed fallback (a far
 * point, the input itself or zero), so callers must be ready to meet that value.
 */
#include "GameScripts/Hero/TarvoGeometry.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/Hero/TarvoProcedureSupport.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_rope.h"
#include "Libraries/Sdk/Sources/MATHs/MATHscript.h"

using namespace tarvo;

namespace {

// A point far out on all three axes marks a missing crossing; callers have to compare against it,
// as no flag is returned.
constexpr MATH_tdst_Vector kNoPoint = {100000.0f, 100000.0f, 100000.0f};

// The crossing of the line a-b with the plane; false when the line runs
// along the plane or, for a segment, crosses it outside a-b.
bool Crossing(const MATH_tdst_Vector& p, const MATH_tdst_Vector& n, const MATH_tdst_Vector& a,
              const MATH_tdst_Vector& b, bool segment, MATH_tdst_Vector* out) {
    // The normal need not be a unit vector, since its length cancels in t. With a at height 2, b
    // at -2 and a level plane through 0, d is -4 and t is -2 / -4 = 0.5, the midpoint.
    const float d = Dot(Sub(b, a), n);
    if (AI_EvalFunc_MATHIsZero_C(d)) return false;
    const float t = Dot(Sub(p, a), n) / d;
    // A d just above the zero test can still overflow the division, so t is checked before use. On
    // failure the output is left untouched.
    if (!std::isfinite(t) || (segment && (t < 0.0f || t > 1.0f))) return false;
    *out = Add(Scale(a, 1.0f - t), Scale(b, t));
    return true;
}

}  // namespace

void Tarvo_fn_vIntersectSegmentPlane(OBJ_tdst_GameObject*, MATH_tdst_Vector* result, const MATH_tdst_Vector* p,
                                     const MATH_tdst_Vector* n, const MATH_tdst_Vector* a,
                                     const MATH_tdst_Vector* b) {
    if (!Crossing(*p, *n, *a, *b, true, result)) *result = kNoPoint;
}

void Tarvo_fn_vIntersectLinePlane(OBJ_tdst_GameObject*, MATH_tdst_Vector* result, const MATH_tdst_Vector* p,
                                  const MATH_tdst_Vector* n, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b) {
    if (!Crossing(*p, *n, *a, *b, false, result)) *result = kNoPoint;
}

void Tarvo_fn_vProjectAlongOnPlane(OBJ_tdst_GameObject*, MATH_tdst_Vector* result, const MATH_tdst_Vector* q,
                                   const MATH_tdst_Vector* n, const MATH_tdst_Vector* d) {
    // When d and n are the same vector the divisor is taken as 1, which is right for a unit
    // normal. For q = (1, 2, 5) with both pointing straight up, the result is (1, 2, 0).
    const float along = AI_VecEqual(d, n) ? 1.0f : Dot(*d, *n);
    // A direction that runs along the plane can never reach it, so q is returned unmoved.
    if (along == 0.0f) {
        *result = *q;
        return;
    }
    *result = Sub(*q, Scale(*d, Dot(*q, *n) / along));
}

void Tarvo_fn_vGetSideDirection(OBJ_tdst_GameObject*, MATH_tdst_Vector* result, MATH_tdst_Vector* a,
                                MATH_tdst_Vector* b) {
    a->z = 0.0f;
    b->z = 0.0f;
    const MATH_tdst_Vector along = Sub(*b, *a);
    MATH_tdst_Vector up = V(0, 0, 1), turned{};
    AI_EvalFunc_MATHVecRotateAround_C(&along, &up, -1.5707964f, &turned);
    *result = Normalised(turned);
}

void Tarvo_fn_vSnapToObjectSide(OBJ_tdst_GameObject*, MATH_tdst_Vector* result, OBJ_tdst_GameObject* object,
                                MATH_tdst_Vector* direction) {
    // The direction is flattened and normalised even when there is no object, in which case the
    // result is zero.
    direction->z = 0.0f;
    *direction = Normalised(*direction);
    *result = V(0, 0, 0);
    if (!object) return;
    const MATH_tdst_Vector sight = Sight(object), x = AxisX(object), z = AxisZ(object);
    // The circle is cut into quarters centred on the four axes, with limits at 45 and 135 degrees.
    // An angle of 1.0 (57 degrees) falls in the second quarter and gives the negated X axis.
    const float a = AI_EvalFunc_MATHVecAngleSigned_C(direction, &sight, &z);
    if (std::fabs(a) < 0.785398f) {
        *result = sight;
    } else if (a > 0.785398f && a < 2.356194f) {
        *result = Scale(x, -1.0f);
    } else if (a > -2.356194f && a < -0.785398f) {
        *result = x;
    } else {
        *result = Scale(sight, -1.0f);
    }
}

void Tarvo_fn_bIsWithinBox(OBJ_tdst_GameObject*, int32_t* result, const MATH_tdst_Vector* a,
                           const MATH_tdst_Vector* b, float distance) {
    *result = std::fabs(a->x - b->x) <= distance && std::fabs(a->y - b->y) <= distance &&
                      std::fabs(a->z - b->z) <= distance
                  ? 1
                  : 0;
}

void Tarvo_fn_fGetCoefNormWithBoundary(OBJ_tdst_GameObject*, float* result, float f_NormCoef, float f_Min,
                                       float f_Max) {
    *result = 0.0f;
    // Written as a negated range test so that a NaN is refused too. A valid 0.25 between 2 and 6
    // gives 3.
    if (!(f_NormCoef >= 0.0f && f_NormCoef <= 1.0f)) {
        AI_DiagError("Tarvo->fn_fGetCoefNormWithBoundary : f_NormCoef is not normalised");
        return;
    }
    if (f_Min > f_Max) {
        AI_DiagError("Tarvo->fn_fGetCoefNormWithBoundary : f_Min > f_Max");
        return;
    }
    *result = f_Min + f_NormCoef * (f_Max - f_Min);
}

void Tarvo_fn_fGetTimeToTravelAtSpeed(OBJ_tdst_GameObject*, float* result, float f_Distance, float f_Speed) {
    *result = 0.0f;
    if (f_Distance < 0.0f) {
        AI_DiagError("Tarvo->fn_fGetTimeToTravelAtSpeed : f_Distance is < 0");
        return;
    }
    if (!(f_Speed >= 0.001f)) {
        AI_DiagError("Tarvo->fn_fGetTimeToTravelAtSpeed : f_Speed is < 0.001");
        return;
    }
    *result = f_Distance / f_Speed;
}

void Tarvo_fn_fGetRopeSwingCoef(OBJ_tdst_GameObject* o, float* result, OBJ_tdst_GameObject* rope) {
    *result = 0.0f;
    if (!o || !rope) return;
    // The length is held between 3 and 10, which keeps the result in 0.3 to 1. On a rope of length
    // 8, a hero 5 away gets 0.5, one 1 away gets 0.3 and one 12 away gets 0.8.
    const float length = std::clamp(AI_EvalFunc_MDFRope2DLengthGet_C(rope), 3.0f, 10.0f);
    const MATH_tdst_Vector here = Position(o), there = Position(rope);
    const float distance = std::sqrt(Dot(Sub(there, here), Sub(there, here)));
    float value = length;
    if (distance <= length) value = std::max(distance, 3.0f);
    *result = value / 10.0f;
}
