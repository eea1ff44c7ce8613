/*
 * Adds, subtracts, scales and blends four packed channels without unpacking them, by shifting the
 * whole word and masking off bits that cross into a neighbour; only MATH_ModulateColors goes
 * channel by channel.
 */
#include "Libraries/Sdk/Sources/MATHs/MATHcolor.h"

#include <bit>

namespace {

constexpr float kLow = 0.02f;
// Also keeps the factor byte from wrapping: 0.999 would round to 256, whose low byte is 0.
constexpr float kHigh = 0.98f;
// The masks that keep each channel's shifted bits out of the channel below.
constexpr uint32_t kShiftMask[8] = {0xFFFFFFFF, 0x7F7F7F7F, 0x3F3F3F3F, 0x1F1F1F1F,
                                    0x0F0F0F0F, 0x07070707, 0x03030303, 0x01010101};

uint32_t Add(uint32_t d, uint32_t c) {
    // Halving first leaves room for the carry: 0x80 + 0x90 becomes 0x40 + 0x48 = 0x88, whose top
    // bit marks saturation. The lowest bit of each input is lost, so 1 + 1 gives 0.
    const uint32_t half = ((c >> 1) & 0x7F7F7F7F) + ((d >> 1) & 0x7F7F7F7F);
    // Channels whose 7-bit halves overflowed carry their top bit: they go to 0xFF.
    const uint32_t over = half & 0x80808080;
    const uint32_t full = (over >> 7) * 0xFF;
    return ((half & 0x7F7F7F7F) << 1 & ~full) | full;
}

}  // namespace

uint32_t MATH_ColorFactorByte(float x) { return std::bit_cast<uint32_t>(x + 49152.0f) & 0xFF; }

uint32_t MATH_ScaleColor(uint32_t c, float x) {
    if (x >= kHigh) return c;
    if (x <= kLow) return 0;
    const uint32_t f = MATH_ColorFactorByte(x);
    uint32_t out = 0;
    for (int k = 1; k <= 5; ++k) {
        // For x = 0.75 the factor is 0xC0, so a channel of 0x80 gives 0x40 + 0x20 = 0x60.
        if (f & (1u << (8 - k))) out += (c >> k) & kShiftMask[k];
    }
    return out;
}

uint32_t MATH_BlendColor(uint32_t a, uint32_t b, float x) {
    if (x >= kHigh) return b;
    if (x <= kLow) return a;
    const uint32_t f = MATH_ColorFactorByte(x);
    uint32_t out = 0;
    // The weights 1/2 to 1/128 fall short of one and each shift truncates, so blending 0xFF with
    // 0xFF gives 0xF7.
    for (int k = 1; k <= 7; ++k) out += (((f >> (8 - k)) & 1) ? b : a) >> k & kShiftMask[k];
    return out;
}

uint32_t MATH_AddColorSat(uint32_t destination, uint32_t c) { return Add(destination, c); }

// Subtracts through the complement: 0x10 - 0x20 becomes 0xEF + 0x20, which saturates to 0xFF and
// inverts to 0.
uint32_t MATH_SubColorSat(uint32_t destination, uint32_t c) { return ~Add(~destination, c); }

void MATH_AddColorArraySat(uint32_t c, const uint32_t* source, uint32_t count, uint32_t* destination) {
    for (uint32_t i = 0; i < count; ++i) destination[i] = Add(source[i], c);
}

void MATH_ModulateColors(const uint32_t* a, const uint32_t* b, uint32_t count, uint32_t* out) {
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t r = 0;
        // The shift divides by 256, not 255, so 0xFF times 0xFF gives 0xFE.
        for (int s = 0; s < 32; s += 8) r |= ((((a[i] >> s) & 0xFF) * ((b[i] >> s) & 0xFF)) >> 8) << s;
        out[i] = r;
    }
}
