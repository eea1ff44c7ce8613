/*
 * Turns distances, positions, speeds and fades into levels, pans and pitch factors, mostly in
 * 16.16 fixed point. The curves are computed once in floating point, on first use; after that the
 * functions look up an entry or a straight segment and finish in fixed-point arithmetic. A
 * distance passes through the roll-off to a decibel level, a fade goes from decibels to amplitude
 * and back, and a pan becomes a left and a right level. The state that changes is the default
 * roll-off and the Doppler word; both start with usable values, so no set-up call is needed.
 */
#include "sndmaths.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <ctime>

#include "Libraries/Sdk/Sources/MATHs/MATHrand.h"
#include "Platform/Kernel/FixedClock.h"
#include "sndpc.h"
#include "sndreal.h"

namespace {

constexpr int kSegments = 128;
// One segment spans 0.734375 dB, so the 128 segments cover 0 to -94 dB.
constexpr double kStepDb = 94.0 / 128.0;
// These marks are raw words, not -1.0 and -2.0 in 16.16, so they must be tested before a word is
// used as a distance.
constexpr SndReal kOff = -1;     // a roll-off distance switched off
constexpr SndReal kUnset = -2;   // a roll-off word that takes the default's

// Rounds to the nearest 16.16 word: -0.734375 becomes -48128.
SndReal ToReal(double v) { return static_cast<SndReal>(std::floor(v * 65536.0 + 0.5)); }

// Evaluated as slope x input + offset. The offset is the line's value at input 0, not at the
// segment's start, so a segment can also be extended past its ends.
struct Segment {
    SndReal slope, offset;
};

// The tables, built once from their definitions.
struct Tables {
    SndReal boundary_db[kSegments];  // B_k
    Segment db_to_amp[kSegments];    // 256 x 10^(level / 20) per segment
    SndReal boundary_pct[kSegments + 1];  // A_k
    Segment pct_to_db[kSegments];    // 20 x log10(p / 100) per segment
    SndReal curves[12][128];
    SndReal distance[4][128];
    Segment distance_index[4];
    SndReal distance_end[5];
    SndReal pan_law[129];
    float lt[360], rt[360];

    Tables() {
        for (int k = 0; k < kSegments; ++k) boundary_db[k] = ToReal(-k * kStepDb);
        for (int k = 0; k < kSegments; ++k) {
            // From segment 126 on, about -92.5 dB and lower, the amplitude is exactly 0, so -96 dB
            // is true silence.
            if (k >= 126) {
                db_to_amp[k] = {0, 0};
                continue;
            }
            // Each segment is the chord between the exact amplitudes at its two boundaries, so
            // neighbouring segments meet.
            double l0 = -k * kStepDb, l1 = -(k + 1) * kStepDb;
            double a0 = 256.0 * std::pow(10.0, l0 / 20.0), a1 = 256.0 * std::pow(10.0, l1 / 20.0);
            double slope = (a0 - a1) / (l0 - l1);
            db_to_amp[k] = {ToReal(slope), ToReal(a0 - slope * l0)};
        }
        for (int k = 0; k <= kSegments; ++k) boundary_pct[k] = ToReal(100.0 * std::pow(10.0, -k * kStepDb / 20.0));
        for (int k = 0; k < kSegments; ++k) {
            // Works from the rounded boundary words rather than the exact ones, because the search
            // in SND_fn_rPercentToDb compares against those words.
            double p0 = boundary_pct[k] / 65536.0, p1 = boundary_pct[k + 1] / 65536.0;
            double d0 = 20.0 * std::log10(p0 / 100.0), d1 = 20.0 * std::log10(p1 / 100.0);
            double slope = (d0 - d1) / (p0 - p1);
            pct_to_db[k] = {ToReal(slope), ToReal(d0 - slope * p0)};
        }
        // Holds the logarithmic curves at -96 dB or above. Entry 0 is set apart below because the
        // logarithm of 0 is minus infinity.
        auto rule = [](double v) { return std::max(v, -96.0); };
        for (int i = 0; i < 128; ++i) {
            double t = i / 128.0;
            curves[0][i] = ToReal(20.0 * std::log10((i + 1) / 128.0));
            curves[1][i] = ToReal(-0.75 * (127 - i));
            curves[2][i] = ToReal(i == 0 ? -96.0 : rule(30.0 * std::log10(t)));
            curves[3][i] = ToReal(i == 0 ? -96.0 : rule(40.0 * std::log10(t)));
            curves[5][i] = ToReal(i == 0 ? -96.0 : rule(10.0 * std::log10(t)));
            curves[6][i] = ToReal(i == 0 ? -96.0 : rule(13.3 * std::log10(t)));
            curves[7][i] = ToReal(i == 0 ? -96.0 : rule(16.62 * std::log10(t)));
        }
        // The S-shaped curves run straight (in decibels) between their
        // telling entries.
        struct Shape {
            int curve;
            double v[6];
        };
        const int at[7] = {0, 1, 16, 32, 64, 96, 127};
        const Shape shapes[] = {
            {4, {-96.0, -52.61, -35.32, -17.66, -7.23, 0.0}},
            {8, {-57.49, -28.55, -17.87, -5.91, -1.12, -0.01}},
            {9, {-65.62, -34.04, -20.81, -5.88, -0.77, 0.0}},
            {10, {-32.74, -10.78, -7.18, -6.02, -5.0, -0.2}},
            {11, {-28.44, -8.37, -6.3, -6.02, -5.75, -0.34}},
        };
        for (const Shape& s : shapes) {
            // Entry 0 is -96 dB for each shape; the six listed values belong to entries 1, 16, 32,
            // 64, 96 and 127. For curve 4, entry 80 lies halfway between -17.66 and -7.23, which
            // gives about -12.45 dB.
            double v[7] = {-96.0, s.v[0], s.v[1], s.v[2], s.v[3], s.v[4], s.v[5]};
            for (int j = 0; j < 6; ++j) {
                for (int i = at[j]; i <= at[j + 1]; ++i) {
                    double f = static_cast<double>(i - at[j]) / (at[j + 1] - at[j]);
                    curves[s.curve][i] = ToReal(v[j] + f * (v[j + 1] - v[j]));
                }
            }
        }
        const double ends[5] = {1.0, 3.98, 15.85, 63.12, 251.30};
        for (int j = 0; j < 5; ++j) distance_end[j] = ToReal(ends[j]);
        // Four bands of the ratio distance / saturation distance, each about 12 dB deep and cut
        // into 128 equal steps. distance_index turns a ratio into a step: a ratio of 2 in the
        // first band gives 42.95 x (2 - 1), so step 42, which holds about -5.9 dB.
        for (int j = 0; j < 4; ++j) {
            double width = ends[j + 1] - ends[j];
            for (int i = 0; i < 128; ++i) distance[j][i] = ToReal(-20.0 * std::log10(ends[j] + i * width / 128.0));
            double slope = 128.0 / width;
            distance_index[j] = {ToReal(slope), ToReal(-slope * ends[j])};
        }
        pan_law[0] = ToReal(-100.0);
        // The law is flat from 64 up, so a centred sound keeps its full level on both sides and
        // only the far side drops: entry 32 is about -6 dB.
        for (int i = 1; i <= 128; ++i) pan_law[i] = i >= 64 ? 0 : ToReal(20.0 * std::log10(i / 64.0));
        // Each index step is half a degree of phase starting at 45 degrees, so both coefficients
        // are about 0.707 at index 0 and have opposite signs at index 180. Indices 360 to 719 are
        // the same values negated, which the two coefficient functions do themselves.
        for (int i = 0; i < 360; ++i) {
            double deg = (45.0 + i / 2.0) * 3.14159265358979323846 / 180.0;
            lt[i] = static_cast<float>(std::cos(deg));
            rt[i] = static_cast<float>(std::sin(deg));
        }
    }
};

// The function-local static is built by the first caller, with the initialisation guarded by the
// language, and is constant afterwards.
const Tables& T() {
    static const Tables t;
    return t;
}

SND_tdst_RollOff g_stDefaultRollOff = {SND_C_ONE / 2, kOff, kOff, kOff};
// Holds 300 / factor as a plain integer, not 16.16; 0 switches Doppler off.
int32_t g_lDopplerWord = 300;

SndReal Sat(int64_t v) { return static_cast<SndReal>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

SndReal FloorDb(SndReal v) { return v < SND_C_MIN_DB ? SND_C_MIN_DB : v; }
// Sums in 64 bits so that extreme levels cannot wrap, then floors the result. There is no ceiling
// at 0 dB.
SndReal AddDb(SndReal a, SndReal b) {
    int64_t s = int64_t{a} + b;
    return FloorDb(static_cast<SndReal>(std::clamp<int64_t>(s, INT32_MIN, INT32_MAX)));
}

// 256 x amplitude (16.16) of a level.
SndReal DbSegmentValue(SndReal level) {
    const Tables& t = T();
    int k = 0;
    // Levels of 0 dB and more stay in segment 0, whose line is simply extended: +6 dB gives an
    // amplitude of about 1.66, not the exact 2.0.
    if (level < 0) {
        // The last boundary not below the level.
        int lo = 0, hi = kSegments - 1;
        while (lo < hi) {
            int mid = (lo + hi + 1) / 2;
            if (t.boundary_db[mid] >= level) lo = mid;
            else hi = mid - 1;
        }
        k = lo;
    }
    const Segment& s = t.db_to_amp[k];
    // Levels come from data: a level far above 0 dB saturates.
    int64_t v = int64_t{SND_fn_rMulRealRealSnd(s.slope, level)} + s.offset;
    return static_cast<SndReal>(std::clamp<int64_t>(v, 0, INT32_MAX));
}

}  // namespace

// The table holds 256 times the amplitude for precision; the shift brings it back to 16.16, where
// 0 dB is 1.0.
SndReal SND_fn_rDbToAmplitude(SndReal level) { return DbSegmentValue(level) >> 8; }

// Scales so that 0 dB gives 2^(bits - 1). The table value for 0 dB is 2^24, so 8 bits shift by 17
// and give 128, and 16 bits shift by 9 and give 32768.
int32_t SND_fn_lDbToAmplitudeBits(SndReal level, int32_t bits) {
    int32_t shift = std::clamp(25 - bits, 0, 31);
    return DbSegmentValue(level) >> shift;
}

SndReal SND_fn_rGetCurveDb(SndReal t, uint32_t curve) {
    if (curve > 11) return SND_C_MIN_DB;
    // The 128 entries split 0..1.0 into steps of 512 words, so 0.5 reads entry 64. The test
    // against 1.0 keeps the index from reaching 128.
    int index = t < 0 ? 0 : t >= SND_C_ONE ? 127 : t >> 9;
    return T().curves[curve][index];
}

SndReal SND_fn_rPercentToDb(SndReal p) {
    const Tables& t = T();
    // The last k with A_k above p.
    int k = 0;
    // The boundaries fall as k grows, hence the reversed comparison. At 100 percent or more no
    // boundary is above p and k stays 0. At 0 the last segment is extended to about -102 dB and
    // the floor makes it -96 dB, so no logarithm of 0 arises.
    for (int lo = 0, hi = kSegments - 1; lo <= hi;) {
        int mid = (lo + hi) / 2;
        if (t.boundary_pct[mid] > p) {
            k = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    const Segment& s = t.pct_to_db[k];
    int64_t v = int64_t{SND_fn_rMulRealRealSnd(s.slope, p)} + s.offset;
    return FloorDb(static_cast<SndReal>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)));
}

// Blends amplitudes, not decibels, with the curve as the weight. A falling blend reads the curve
// at 1 - t and so mirrors a rising one: from 0 to -96 dB at t = 0.5 on curve 0 the weight is about
// 0.51 and the result about -5.9 dB.
SndReal SND_fn_rBlendDbOnCurve(SndReal t, uint32_t curve, SndReal from, SndReal to) {
    if (from == to) return from;
    SndReal lf = SND_fn_rDbToAmplitude(from), lt = SND_fn_rDbToAmplitude(to);
    SndReal r;
    if (from < to) {
        SndReal w = SND_fn_rDbToAmplitude(SND_fn_rGetCurveDb(t, curve));
        r = lf + SND_fn_rMulRealRealSnd(w, lt - lf);
    } else {
        SndReal w = SND_fn_rDbToAmplitude(SND_fn_rGetCurveDb(SND_C_ONE - t, curve));
        r = lt + SND_fn_rMulRealRealSnd(w, lf - lt);
    }
    // The clamp keeps r x 100 within 32 bits. It also means that a blend between levels above 0 dB
    // comes out at about 0 dB until it ends.
    r = std::clamp<SndReal>(r, 0, SND_C_ONE);
    return SND_fn_rPercentToDb(r * 100);
}

// ---------------------------------------------------------------- roll-off

void SND_fn_vSetDefaultRollOff(const SND_tdst_RollOff* r) {
    if (!r) return;
    SND_tdst_RollOff d;
    // Unset words take the built-in values here, not those of the default being replaced.
    d.rDistSatur = r->rDistSatur == kUnset ? SND_C_ONE / 2 : r->rDistSatur;
    d.rClamp = r->rClamp == kUnset ? kOff : r->rClamp;
    // A clamp nearer than the saturation distance would pull each farther source into the
    // full-volume zone, so it is switched off.
    if (d.rClamp != kOff && d.rClamp < d.rDistSatur) d.rClamp = kOff;
    d.rTransitLinear = r->rTransitLinear == kUnset ? kOff : r->rTransitLinear;
    d.rDistInaudible = r->rDistInaudible == kUnset ? kOff : r->rDistInaudible;
    g_stDefaultRollOff = d;
}

void SND_fn_vGetDefaultRollOff(SND_tdst_RollOff* out) {
    if (out) *out = g_stDefaultRollOff;
}

SndReal SND_fn_rDistanceToVolume(SndReal distance) { return SND_fn_rDistanceToVolumeEx(distance, nullptr); }

// Returns 0 dB inside the saturation distance and about -20 x log10(ratio) beyond it. The
// saturation distance must be at least one raw word, since it is the divisor.
SndReal SND_fn_rDistanceCurveDb(SndReal distance, SndReal dist_satur) {
    if (dist_satur < 1) {
        SND_fn_vDisplayError(SND_ERR_SATURATION, "\nDistSatur must be greater than 0.\n)");
        return SND_C_MIN_DB;
    }
    const Tables& t = T();
    SndReal r = SND_fn_rDivRealRealSnd(distance, dist_satur);
    if (r < SND_C_ONE) return 0;
    for (int j = 0; j < 4; ++j) {
        if (t.distance_end[j + 1] >= r) {
            // A ratio on the upper end of its band computes index 128, so the clamp is needed to
            // stay in the table.
            int idx = (SND_fn_rMulRealRealSnd(t.distance_index[j].slope, r) + t.distance_index[j].offset) >> 16;
            return t.distance[j][std::clamp(idx, 0, 127)];
        }
    }
    // A ratio just past the last end can still round into the final band; that is tried before the
    // straight line takes over.
    int64_t idx = (int64_t{SND_fn_rMulRealRealSnd(t.distance_index[3].slope, r)} + t.distance_index[3].offset) >> 16;
    if (idx >= 0 && idx < 128) return t.distance[3][idx];
    // Beyond a ratio of about 251 the level falls in a straight line, joining the table near -48
    // dB and reaching the -96 dB floor at a ratio of about 1632.
    double db = -0.0347595 * (r / 65536.0) - 39.26689;
    return FloorDb(ToReal(std::max(db, -96.0)));
}

SndReal SND_fn_rDistanceToVolumeEx(SndReal distance, const SND_tdst_RollOff* roll_off) {
    SND_tdst_RollOff r = roll_off ? *roll_off : g_stDefaultRollOff;
    const SND_tdst_RollOff& d = g_stDefaultRollOff;
    if (r.rDistSatur == kUnset) r.rDistSatur = d.rDistSatur;
    if (r.rClamp == kUnset) r.rClamp = d.rClamp;
    if (r.rTransitLinear == kUnset) r.rTransitLinear = d.rTransitLinear;
    if (r.rDistInaudible == kUnset) r.rDistInaudible = d.rDistInaudible;
    // The clamp caps the distance, so a source farther away gets no quieter than at the clamp.
    if (r.rClamp != kOff && r.rClamp < distance) distance = r.rClamp;
    if (distance < r.rDistSatur) return 0;
    if (r.rTransitLinear == kOff || r.rDistInaudible == kOff || distance < r.rTransitLinear)
        return SND_fn_rDistanceCurveDb(distance, r.rDistSatur);
    // Past this test the distance lies from rTransitLinear up to below rDistInaudible, so the
    // divisor used for g is positive.
    if (distance >= r.rDistInaudible) return SND_C_MIN_DB;
    SndReal level = SND_fn_rDistanceCurveDb(r.rTransitLinear, r.rDistSatur);
    // Amplitude now falls linearly from its value at the transition distance. Curve 0 serves as
    // the amplitude-to-decibel table. With -20 dB at the transition, a is 12/128; halfway on,
    // 0.047 reads entry 6, about -25.2 dB.
    SndReal a = (SND_fn_lDbToAmplitudeBits(level, 8) << 16) / 128;
    SndReal g = SND_fn_rDivRealRealSnd(Sat(int64_t{distance} - r.rTransitLinear),
                                       Sat(int64_t{r.rDistInaudible} - r.rTransitLinear));
    return SND_fn_rGetCurveDb(SND_fn_rMulRealRealSnd(SND_C_ONE - g, a), 0);
}

// ---------------------------------------------------------------- Doppler

void SND_fn_vSetDopplerFactor(SndReal factor) {
    // Keeps the whole part alone, so the getter may return a slightly different factor: 7 is
    // stored as 42 and reads back as about 7.14. A factor above 300 stores 0, which switches
    // Doppler off.
    g_lDopplerWord = factor == 0 ? 0 : SND_fn_rDivRealRealSnd(300 << 16, factor) >> 16;
}

SndReal SND_fn_rGetDopplerFactor() {
    if (g_lDopplerWord == 0) return 0;
    return SND_fn_rDivRealRealSnd(300 << 16, static_cast<SndReal>(static_cast<uint32_t>(g_lDopplerWord) << 16));
}

SndReal SND_fn_rDopplerPitch(const SND_tdst_Vector* source, const SND_tdst_Vector* source_velocity,
                             const SND_tdst_Vector* microphone, const SND_tdst_Vector* microphone_velocity) {
    if (g_lDopplerWord == 0) return SND_C_ONE;
    // 32-bit differences, wrapping as the engine's words do.
    auto diff = [](SndReal a, SndReal b) {
        return static_cast<SndReal>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)) >> 8;
    };
    // The vector points from the microphone to the source and is scaled down by 256 to keep the
    // products below small.
    SND_tdst_Vector v{diff(source->x, microphone->x), diff(source->y, microphone->y), diff(source->z, microphone->z)};
    SndReal a = SND_fn_rPseudoNormeVectorSnd(&v);
    // Gives no shift when the two points coincide or lie more than 64 x 256 = 16384 units apart.
    // With the initial word the limit also keeps 300 x a inside 32 bits.
    if (a == 0 || a > 64 * SND_C_ONE) return SND_C_ONE;
    SndReal s = static_cast<SndReal>(static_cast<uint32_t>(g_lDopplerWord) * static_cast<uint32_t>(a));
    SndReal b = SND_fn_rScalaireVectorSnd(source_velocity, &v);
    SndReal c = SND_fn_rScalaireVectorSnd(microphone_velocity, &v);
    // s stands for the speed of sound times the distance, b and c for the two speeds along the
    // line times the distance. A source receding at 30 with a word of 300 and a still microphone
    // gives about 270 / 300 = 0.9. Speeds at or above that of sound leave the pitch alone.
    if (b < s && c < s) return SND_fn_rDivRealRealSnd(Sat(int64_t{s} - b), Sat(int64_t{s} - c));
    return SND_C_ONE;
}

// ---------------------------------------------------------------- pan

namespace {
// The signed position of the source along an axis, as p in -64..64 with the
// two ends: -1000 for the far negative side, 1000 for the positive.
int64_t AxisPosition(const SND_tdst_Vector* source, const SND_tdst_Vector* microphone, const SND_tdst_Vector* axis,
                     bool* centre) {
    // Subtracts as unsigned words, so that far-apart coordinates wrap instead of overflowing a
    // signed type.
    SND_tdst_Vector v{static_cast<SndReal>(static_cast<uint32_t>(source->x) - static_cast<uint32_t>(microphone->x)),
                      static_cast<SndReal>(static_cast<uint32_t>(source->y) - static_cast<uint32_t>(microphone->y)),
                      static_cast<SndReal>(static_cast<uint32_t>(source->z) - static_cast<uint32_t>(microphone->z))};
    int64_t a = static_cast<uint32_t>(SND_fn_rPseudoNormeVectorSnd(&v));
    int64_t b = SND_fn_rPseudoScalaireNormeVectorSnd(&v, axis);
    *centre = false;
    // A distance under 128 raw words would make the divisor below zero, so the source counts as
    // centred.
    if (a * 2 / 256 == 0) {
        *centre = true;
        return 0;
    }
    if (-a >= b) return -1000;
    if (b >= a) return 1000;
    // Amounts to 64 x b / a: a distance of 2.0 with 1.0 along the axis gives 256 x 128 / 1024 =
    // 32, a pan of 96.
    return (b / 256) * 128 / (a * 2 / 256);
}
}  // namespace

uint8_t SND_fn_ucPositionToPan(const SND_tdst_Vector* source, const SND_tdst_Vector* microphone, uint32_t,
                               const SND_tdst_Vector* side) {
    bool centre;
    int64_t p = AxisPosition(source, microphone, side, &centre);
    if (centre) return 64;
    if (p < -64) return 0;
    if (p <= 64) return static_cast<uint8_t>(p + 64);
    return 128;
}

uint8_t SND_fn_ucPositionToDolby(const SND_tdst_Vector* source, const SND_tdst_Vector* microphone,
                                 const SND_tdst_Vector* front) {
    bool centre;
    int64_t p = AxisPosition(source, microphone, front, &centre);
    if (centre) return 64;
    if (p > 64) return 0;
    // The sign is the reverse of the pan's, because a source in front has a positive position but
    // must give the low end of the scale.
    if (p >= -64) return static_cast<uint8_t>(64 - p);
    return 128;
}

void SND_fn_vVolPanToVolLR(SndReal volume, int32_t pan, uint32_t, SndReal* left, SndReal* right) {
    if (!left || !right) return;
    // The left side reads the law mirrored. A pan of 32 leaves the left level unchanged and lowers
    // the right by about 6 dB.
    pan = std::clamp(pan, 0, 128);
    *right = AddDb(volume, T().pan_law[pan]);
    *left = AddDb(volume, T().pan_law[128 - pan]);
}

float SND_fn_fGetDolbyLtCoef(int32_t angle) {
    angle = std::clamp(angle, 0, 719);
    return angle < 360 ? T().lt[angle] : -T().lt[angle - 360];
}

float SND_fn_fGetDolbyRtCoef(int32_t angle) {
    angle = std::clamp(angle, 0, 719);
    return angle < 360 ? T().rt[angle] : -T().rt[angle - 360];
}

// Takes the short way round while keeping track of which half of the 720-step cycle is in use.
// From 350 to a target of 10 the difference -340 becomes +20 and the result is 370, not 10, so the
// coefficients go on smoothly instead of changing sign. The target must be in 0..359, as the
// difference is corrected once.
int32_t SND_fn_lSoundAngleToDolbyAngle(int32_t previous, int32_t target) {
    int32_t m = ((previous % 360) + 360) % 360;
    int32_t d = target - m;
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    int32_t r = previous + d;
    while (r < 0) r += 720;
    while (r > 719) r -= 720;
    return r;
}

// ---------------------------------------------------------------- random

// The current time of a headless run is its fixed clock's, so that its
// random choices are the same in every run.
void SND_fn_vSeedRandom() {
    // Both clocks are cut to whole seconds, so two seedings within one second start the same
    // sequence.
    MATH_srand(plat::FixedClockOn() ? static_cast<uint32_t>(plat::FixedClockFrames() / plat::kFixedClockRate)
                                    : static_cast<uint32_t>(std::time(nullptr)));
}

SndReal SND_fn_rRandomReal(SndReal bound) {
    // Dividing two raw words gives their ratio in 16.16, so a draw of 16383 becomes about 0.5 and
    // then scales the bound.
    SndReal unit = SND_fn_rDivRealRealSnd(MATH_rand(), 32767);
    return SND_fn_rMulRealRealQuickSnd(unit, bound);
}

namespace snd {
void ResetMathsForTests() {
    g_stDefaultRollOff = {SND_C_ONE / 2, kOff, kOff, kOff};
    g_lDopplerWord = 300;
}
}  // namespace snd
