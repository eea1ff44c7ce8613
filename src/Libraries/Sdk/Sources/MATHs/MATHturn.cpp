/*
 * Turns one vector part of the way toward another while keeping the first one's length. Near-zero
 * input returns early; otherwise the angle comes from the clamped cosine, the axis from the cross
 * product, and the turn itself from the local rotation helper.
 */
#include <algorithm>
#include <cmath>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

namespace {
constexpr float kTiny = 1e-12f;  // squared lengths below this count as zero

// v turned about the unit axis n by the angle (Rodrigues).
MATH_tdst_Vector Rotate(const MATH_tdst_Vector& v, const MATH_tdst_Vector& n, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    MATH_tdst_Vector cross;
    MATH_CrossProduct(&cross, &n, &v);
    const float d = MATH_fDotProduct(&n, &v) * (1.0f - c);
    return {v.x * c + cross.x * s + n.x * d, v.y * c + cross.y * s + n.y * d, v.z * c + cross.z * s + n.z * d};
}
}  // namespace

void MATH_TurnVectorToward(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b, float t, MATH_tdst_Vector* out) {
    const float aa = MATH_fSqrNormVector(a), bb = MATH_fSqrNormVector(b);
    // When both inputs are tiny this test wins, so out receives b.
    if (aa < kTiny) {
        *out = *b;
        return;
    }
    if (bb < kTiny) {
        *out = *a;
        return;
    }
    t = std::clamp(t, 0.0f, 1.0f);
    const float cosine = std::clamp(MATH_fDotProduct(a, b) / std::sqrt(aa * bb), -1.0f, 1.0f);
    const float angle = std::acos(cosine);
    MATH_tdst_Vector axis;
    MATH_CrossProduct(&axis, a, b);
    float n2 = MATH_fSqrNormVector(&axis);
    // n2 equals aa * bb * sin^2, so scaling by aa * bb makes the test depend on the angle alone,
    // not on the lengths.
    if (n2 < kTiny * aa * bb) {
        if (cosine > 0.0f) {
            *out = *a;
            return;
        }
        // Opposite: any axis perpendicular to a.
        const MATH_tdst_Vector other = std::fabs(a->x) < std::fabs(a->y) ? MATH_tdst_Vector{1, 0, 0} : MATH_tdst_Vector{0, 1, 0};
        // The coordinate axis matching the smaller of |x| and |y| is never parallel to a, so this
        // product is not null; a = (0,0,1) gives (-1,0,0).
        MATH_CrossProduct(&axis, a, &other);
        n2 = MATH_fSqrNormVector(&axis);
    }
    // The rotation formula holds for a unit axis; any other length would distort the result.
    MATH_ScaleEqualVector(&axis, 1.0f / std::sqrt(n2));
    *out = Rotate(*a, axis, angle * t);
}
