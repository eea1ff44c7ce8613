/*
 * Checks packed 32-bit colour arithmetic against exact words, so a change in rounding shows up
 * even when it is one step in one channel. Apply turns each table row into a call of the function
 * its Op names; the other tests call the functions directly.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHcolor.h"

namespace {

enum class Op { Scale, Blend, Add, Sub, Modulate };

struct Case {
    const char* what;
    Op op;
    // Scale reads only a, and x matters only to Scale and Blend; rows give 0 for what their
    // operation does not read.
    uint32_t a, b;
    float x;
    uint32_t expected;
};

uint32_t Apply(const Case& c) {
    switch (c.op) {
        case Op::Scale: return MATH_ScaleColor(c.a, c.x);
        case Op::Blend: return MATH_BlendColor(c.a, c.b, c.x);
        case Op::Add: return MATH_AddColorSat(c.a, c.b);
        case Op::Sub: return MATH_SubColorSat(c.a, c.b);
        // This function works on arrays, so the single pair is passed as arrays of length 1.
        case Op::Modulate: {
            uint32_t out = 0;
            MATH_ModulateColors(&c.a, &c.b, 1, &out);
            return out;
        }
    }
    return 0;
}

TEST(ColorOperations, ExactWords) {
    // Fractions round down per step: 0.75 of 0xFF is 0x7F + 0x3F = 0xBE. Modulation matches the
    // product shifted right by 8: 0x40 * 0x80 = 0x2000 gives 0x20.
    const Case cases[] = {
        {"half of 0xFF is 0x7F", Op::Scale, 0xFFFFFFFF, 0, 0.5f, 0x7F7F7F7F},
        {"half of 0x80 is 0x40", Op::Scale, 0x80808080, 0, 0.5f, 0x40404040},
        {"a quarter takes the second shift", Op::Scale, 0xFF00FF00, 0, 0.25f, 0x3F003F00},
        {"five bits of 0.75", Op::Scale, 0x00FF0000, 0, 0.75f, 0x00BE0000},
        {"0.99 keeps the colour", Op::Scale, 0x12345678, 0, 0.99f, 0x12345678},
        {"0.01 gives black", Op::Scale, 0x12345678, 0, 0.01f, 0},
        {"blend at 0.5: half of b, nearly half of a", Op::Blend, 0x000000FF, 0x0000FF00, 0.5f, 0x00007F78},
        {"blend at 0.01 is a", Op::Blend, 0x11223344, 0x55667788, 0.01f, 0x11223344},
        {"blend at 0.99 is b", Op::Blend, 0x11223344, 0x55667788, 0.99f, 0x55667788},
        {"blend at 0.75", Op::Blend, 0x000000FF, 0x0000FF00, 0.75f, 0x0000BE39},
        {"add saturates at 0xFF", Op::Add, 0x00800000, 0x00C00000, 0, 0x00FF0000},
        {"add below 0xFF keeps the channel", Op::Add, 0x00200040, 0x00400020, 0, 0x00600060},
        {"modulation per channel", Op::Modulate, 0xFF804020, 0x80FF8040, 0, 0x7F7F2008},
    };
    for (const Case& c : cases) EXPECT_EQ(Apply(c), c.expected) << c.what;
}

TEST(ColorOperations, SubtractionStopsAtZero) {
    // The red channel goes down and stops at 0; channels work on 7-bit halves.
    EXPECT_EQ((MATH_SubColorSat(0x00800000, 0x00C00000) >> 16) & 0xFF, 0u);
    // The exact difference would be 0x80; working on halves gives 0x81.
    EXPECT_EQ((MATH_SubColorSat(0x00C00000, 0x00400000) >> 16) & 0xFF, 0x81u);
}

TEST(ColorOperations, ArrayAddAppliesToEveryElement) {
    const uint32_t source[3] = {0x00800000, 0x00000010, 0xFFFFFFFF};
    uint32_t out[3] = {};
    // The first argument is added to each of the 3 source words: in out[1], blue is 0x20 + 0x10 =
    // 0x30.
    MATH_AddColorArraySat(0x00C00020, source, 3, out);
    EXPECT_EQ(out[0], 0x00FF0020u);
    EXPECT_EQ(out[1], 0x00C00030u);
    // Channels add on 7-bit halves: 0xFF plus nothing loses its lowest bit.
    EXPECT_EQ(out[2], 0xFEFFFEFFu);
}

TEST(ColorOperations, FactorByteRoundsToTheNearest256th) {
    EXPECT_EQ(MATH_ColorFactorByte(0.5f), 128u);
    EXPECT_EQ(MATH_ColorFactorByte(0.25f), 64u);
    EXPECT_EQ(MATH_ColorFactorByte(0.1f), 26u);  // 25.6 rounds up
}

}  // namespace
