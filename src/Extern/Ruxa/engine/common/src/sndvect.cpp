/*
 * Provides fixed-point vector arithmetic and a table-based arctangent. Products come from the
 * real-number helpers or from pre-shifted operands, and are summed as unsigned words so that an
 * overflow wraps instead of being undefined. The arctangent searches a table of whole degrees
 * built on first use.
 */
#include "sndvect.h"

#include <cmath>

#include "sndreal.h"

namespace {
int32_t Wrap(uint32_t v) { return static_cast<int32_t>(v); }
}  // namespace

SndReal SND_fn_rNormeVectorSnd(const SND_tdst_Vector* v) {
    // The result is the squared length, with no root taken. Dropping 8 bits first keeps each
    // product in 16.16: 1.0 becomes 0x100, whose square is 0x10000.
    uint32_t x = static_cast<uint32_t>(v->x >> 8), y = static_cast<uint32_t>(v->y >> 8),
             z = static_cast<uint32_t>(v->z >> 8);
    return Wrap(x * x + y * y + z * z);
}

SndReal SND_fn_rPseudoNormeVectorSnd(const SND_tdst_Vector* v) {
    return SND_fn_rPseudoNormeRealSnd(v->x, v->y, v->z);
}

SndReal SND_fn_rScalaireVectorSnd(const SND_tdst_Vector* u, const SND_tdst_Vector* v) {
    return Wrap(static_cast<uint32_t>(SND_fn_rMulRealRealSnd(u->z, v->z)) +
                static_cast<uint32_t>(SND_fn_rMulRealRealSnd(u->y, v->y)) +
                static_cast<uint32_t>(SND_fn_rMulRealRealSnd(u->x, v->x)));
}

SndReal SND_fn_rPseudoScalaireNormeVectorSnd(const SND_tdst_Vector* u, const SND_tdst_Vector* v) {
    return Wrap(static_cast<uint32_t>(SND_fn_rMulRealRealQuickSnd(u->z, v->z)) +
                static_cast<uint32_t>(SND_fn_rMulRealRealQuickSnd(u->y, v->y)) +
                static_cast<uint32_t>(SND_fn_rMulRealRealQuickSnd(u->x, v->x)));
}

void SND_fn_vProduitVectorSnd(const SND_tdst_Vector* u, const SND_tdst_Vector* v, SND_tdst_Vector* out) {
    auto m = [](SndReal a, SndReal b) { return static_cast<uint32_t>(SND_fn_rMulRealRealSnd(a, b)); };
    // The local result lets out be the same vector as u or v.
    SND_tdst_Vector r;
    r.x = Wrap(m(u->y, v->z) - m(u->z, v->y));
    r.y = Wrap(m(u->z, v->x) - m(u->x, v->z));
    r.z = Wrap(m(u->x, v->y) - m(u->y, v->x));
    *out = r;
}

namespace {
struct AtanEntry {
    float turns;
    float tangent;
};
struct AtanTable {
    AtanEntry e[91];
    AtanTable() {
        for (int i = 0; i <= 90; ++i) {
            // Turns are rounded to four decimals: 1 degree is stored as 0.0028.
            e[i].turns = std::round(i / 360.0f * 10000.0f) / 10000.0f;
            e[i].tangent = static_cast<float>(std::tan(i * 3.14159265358979323846 / 180.0));
        }
    }
};
const AtanTable& Atan() {
    static const AtanTable t;
    return t;
}
}  // namespace

float SND_fn_fTableAtanTurns(float x) {
    const AtanTable& t = Atan();
    float a = std::fabs(x);
    int mid;
    if (a <= t.e[0].tangent) {
        mid = 0;
    } else if (a >= t.e[90].tangent) {
        mid = 90;
    } else {
        // Halves the range until the middle stops moving, which leaves the entry below the input,
        // without interpolation. For 0.5 the middles run 45, 22, 33, 27, 24, 25, 26, giving 26
        // degrees, or 0.0722 turns.
        int low = 0, high = 90, last = -1;
        mid = (low + high) / 2;
        while (mid != last) {
            last = mid;
            if (a > t.e[mid].tangent) low = mid;
            else high = mid;
            mid = (low + high) / 2;
        }
        // A nonzero input below the tangent of 1 degree yields 1 degree, so only zero itself maps
        // to zero.
        if (mid == 0) mid = 1;
    }
    return x < 0 ? -t.e[mid].turns : t.e[mid].turns;
}
