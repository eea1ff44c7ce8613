/*
 * Does the engine's 16.16 fixed-point arithmetic, packs two reals into one word and offers small
 * ASCII string helpers. Magnitudes are worked out in unsigned arithmetic, where overflow wraps and
 * stays defined. Products wrap when they leave 32 bits, while divisions saturate to a limit value.
 * No function keeps state between calls.
 */
#include "sndreal.h"

#include <climits>
#include <cstdlib>

#include "sndpc.h"

namespace {
SndReal Saturate(int64_t v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<SndReal>(v);
}
// The result of a division by 0: as far as the sign of the dividend reaches.
SndReal DivByZero(SndReal a) { return a < 0 ? INT32_MIN : a == 0 ? 0 : INT32_MAX; }
// Negating as unsigned keeps INT32_MIN defined: it gives 0x80000000.
uint32_t Abs32(SndReal a) { return a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a); }
}  // namespace

SndReal SND_fn_rMulRealRealSnd(SndReal a, SndReal b) {
    uint32_t ua = Abs32(a), ub = Abs32(b);
    uint32_t al = ua & 0xFFFF, ah = ua >> 16, bl = ub & 0xFFFF, bh = ub >> 16;
    // Sums the four partial products modulo 2^32. For 1.5 x 2.5 (0x18000, 0x28000) the terms are
    // 0x4000 + 0x8000 + 0x10000 + 0x20000 = 0x3C000, which is 3.75.
    uint32_t r = ((al * bl) >> 16) + ah * bl + al * bh + ((ah * bh) << 16);
    if ((a < 0) != (b < 0)) r = 0u - r;
    return static_cast<SndReal>(r);
}

SndReal SND_fn_rMulRealRealQuickSnd(SndReal a, SndReal b) {
    return static_cast<SndReal>(static_cast<uint32_t>(a >> 8) * static_cast<uint32_t>(b >> 8));
}

SndReal SND_fn_rDivRealRealSnd(SndReal a, SndReal b) {
    if (b == 0) return DivByZero(a);
    long double q = static_cast<long double>(a) / static_cast<long double>(b) * 65536.0L;
    if (q >= 2147483648.0L) return INT32_MAX;
    if (q <= -2147483649.0L) return INT32_MIN;
    return static_cast<SndReal>(q);
}

SndReal SND_fn_rDivRealRealQuickSnd(SndReal a, SndReal b) {
    int64_t A = a, B = b;
    uint32_t aa = Abs32(a);
    if (aa < 0x8000) {
        if (B == 0) return DivByZero(a);
        return Saturate((A * 65536) / B);
    }
    // Below 128.0 the dividend goes up 8 bits and the divisor down 8, so a divisor of 1 to 255
    // also becomes 0 and saturates.
    if (aa < 0x800000) {
        int64_t d = B >> 8;
        if (d == 0) return DivByZero(a);
        return Saturate((A * 256) / d);
    }
    if (Abs32(b) <= 0x8000) {
        if (B == 0) return DivByZero(a);
        return Saturate((A / B) * 65536);
    }
    // Abs32(b) is above 0x8000 here, so the shifted divisor cannot be 0.
    return Saturate((A / (B >> 8)) * 256);
}

SndReal SND_fn_rAbsRealSnd(SndReal a) { return static_cast<SndReal>(Abs32(a)); }

// Estimates a vector's length without a root: the larger plus half the smaller, first for x and y,
// then for that result and z. Lengths 3, 4 and 0 give 5.5.
SndReal SND_fn_rPseudoNormeRealSnd(SndReal x, SndReal y, SndReal z) {
    uint32_t ax = Abs32(x), ay = Abs32(y), az = Abs32(z);
    uint32_t m = ax > ay ? ax : ay, n = ax > ay ? ay : ax;
    uint32_t p = m + (n >> 1);
    m = p > az ? p : az;
    n = p > az ? az : p;
    return static_cast<SndReal>(m + (n >> 1));
}

SndRealTwin SND_fn_rtSndRealToSndRealTwin(SndReal a, SndReal b) {
    // Each half keeps bits 8 to 23, so values from -128.0 to just under 128.0 survive, less their
    // low 8 bits.
    return ((static_cast<uint32_t>(a >> 8) & 0xFFFF) << 16) | (static_cast<uint32_t>(b >> 8) & 0xFFFF);
}

void SND_fn_vSndRealTwinToSndReal(SndRealTwin twin, SndReal* out1, SndReal* out2) {
    if (out1) *out1 = static_cast<SndReal>(static_cast<int32_t>(twin) >> 8) & ~0xFF;
    if (out2) *out2 = static_cast<SndReal>(static_cast<uint32_t>(static_cast<int16_t>(twin & 0xFFFF)) << 8);
}

namespace {
int Lower(unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }
}  // namespace

int32_t SND_fn_lStriCmp(const char* a, const char* b) {
    const auto* p = reinterpret_cast<const unsigned char*>(a);
    const auto* q = reinterpret_cast<const unsigned char*>(b);
    for (;; ++p, ++q) {
        int d = Lower(*p) - Lower(*q);
        if (d != 0) return d;
        if (*p == 0) return 0;
    }
}

int32_t SND_fn_lStrLwr(char* s) {
    if (!s) return 0;
    for (char* c = s; *c; ++c) *c = static_cast<char>(Lower(static_cast<unsigned char>(*c)));
    return 1;
}

void SND_fn_vStrncpy(char* dst, const char* src, uint32_t n) {
    if (!dst || n == 0) return;
    uint32_t i = 0;
    for (; i + 1 < n && src && src[i]; ++i) dst[i] = src[i];
    dst[i] = 0;
    dst[n - 1] = 0;
    if (src && src[i] != 0)
        SND_fn_vDisplayError(SND_ERR_WARNING, "Could not copy entirely source into destination string.");
}

int32_t SND_fn_lParseDecimal(const char* s) {
    if (!s) return 0;
    bool negative = *s == '-';
    if (negative) ++s;
    int64_t v = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        v = v * 10 + (*s - '0');
        // Clamping at each digit keeps v from overflowing on long input; "-2147483648" therefore
        // gives -2147483647.
        if (v > INT32_MAX) v = INT32_MAX;
    }
    return static_cast<int32_t>(negative ? -v : v);
}

uint32_t SND_fn_ulGetEngineVersionWord() {
    const char* s = SND_C_VERSION_STRING;
    if (*s == 'M') ++s;
    // "10.4.2" gives 0x000A0004; the third number is not read.
    int32_t major = SND_fn_lParseDecimal(s);
    while (*s && *s != '.') ++s;
    if (*s == '.') ++s;
    int32_t minor = SND_fn_lParseDecimal(s);
    return (static_cast<uint32_t>(major) << 16) + static_cast<uint32_t>(minor);
}
