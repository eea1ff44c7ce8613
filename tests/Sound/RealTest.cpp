/*
 * Pins down the engine's arithmetic on 16.16 fixed-point numbers, its small string helpers and its
 * timers. The arithmetic tests run tables of raw values, where 0x10000 is 1.0, through the exact
 * and the quick variants, with stress on rounding, saturation and lost bits. The timer tests
 * replace the clock with a counter they advance by hand, so elapsed times come out exactly and
 * without waiting.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

#include "Extern/Ruxa/engine/common/src/sndreal.h"
#include "Extern/Ruxa/engine/common/src/sndthrd.h"
#include "Sound/SoundTestSupport.h"

namespace {

// Operands and result are raw 16.16 values, so 0x8000 stands for 0.5.
struct Binary {
    SndReal a, b, expected;
};

TEST(SoundReal, MultipliesFromHalves) {
    // -1 x 1 gives 0, where flooring the full product would give -1, so tiny negative products do
    // not round down.
    const Binary cases[] = {
        {0x18000, static_cast<SndReal>(0xFFFF8000), static_cast<SndReal>(0xFFFF4000)},  // 1.5 x -0.5
        {0x10000, 0x10000, 0x10000},
        {-0x20000, -0x30000, 0x60000},
        {1, 1, 0},  // floor of 1/65536
        {-1, 1, 0},
        {0x8000, 0x8000, 0x4000},
        {0x7FFFFFFF, 0x10000, 0x7FFFFFFF},
    };
    for (const auto& c : cases) EXPECT_EQ(SND_fn_rMulRealRealSnd(c.a, c.b), c.expected) << c.a << " x " << c.b;
}

TEST(SoundReal, QuickMultiplyDropsLowBits) {
    // Each operand is shifted right by 8 before multiplying: 0x180 * 0x200 = 0x30000. No further
    // shift is needed, as the two together make up the 16.
    EXPECT_EQ(SND_fn_rMulRealRealQuickSnd(0x18000, 0x20000), 0x30000);
    EXPECT_EQ(SND_fn_rMulRealRealQuickSnd(0x100FF, 0x10000), 0x10000);  // low 8 bits lost
    EXPECT_EQ(SND_fn_rMulRealRealQuickSnd(-0x10000, 0x8000), -0x8000);
}

TEST(SoundReal, DivisionsAndTheirEdges) {
    // Dividing by zero saturates by the sign of the dividend, and 0 / 0 gives 0. Quotients too
    // large for 32 bits saturate as well.
    const Binary exact[] = {
        {0x10000, 0x20000, 0x8000},
        {-0x30000, 0x20000, -0x18000},
        {1, 3, 21845},  // truncated toward zero
        {-1, 3, -21845},
        {0x10000, 0, INT_MAX},   // saturated, not trapped
        {-0x10000, 0, INT_MIN},
        {0, 0, 0},
        {0x7FFFFFFF, 1, INT_MAX},  // the quotient leaves 32 bits
        {INT_MIN, -1, INT_MAX},
    };
    for (const auto& c : exact) EXPECT_EQ(SND_fn_rDivRealRealSnd(c.a, c.b), c.expected) << c.a << " / " << c.b;

    // The branches trade precision for staying within 32 bits: 0x4000 << 16 still fits, 0x10000 <<
    // 16 does not. A divisor below 0x100 can shift to 0 and then saturates, although 0x10000 /
    // 0x80 would fit as 0x2000000.
    const Binary quick[] = {
        {0x4000, 0x20000, 0x2000},      // first branch: (a << 16) / b
        {0x10000, 0x20000, 0x8000},     // second branch: (a << 8) / (b >> 8)
        {0x1000000, 0x8000, 0x2000000}, // third: (a / b) << 16
        {0x1000000, 0x20000, 0x800000}, // fourth: (a / (b >> 8)) << 8
        {0x4000, 0, INT_MAX},
        {0x10000, 0x80, INT_MAX},       // divisor shifted to 0
        {-0x10000, 0x80, INT_MIN},
        {INT_MIN, -1, INT_MAX},
    };
    for (const auto& c : quick)
        EXPECT_EQ(SND_fn_rDivRealRealQuickSnd(c.a, c.b), c.expected) << c.a << " / " << c.b;
}

TEST(SoundReal, AbsNormAndTwins) {
    EXPECT_EQ(SND_fn_rAbsRealSnd(-0x18000), 0x18000);
    // m = 4 + 3 / 2 = 5.5, then with z = 0: 5.5.
    EXPECT_EQ(SND_fn_rPseudoNormeRealSnd(0x30000, -0x40000, 0), 0x58000);
    EXPECT_EQ(SND_fn_rPseudoNormeRealSnd(0, 0, 0x20000), 0x20000);

    SndRealTwin t = SND_fn_rtSndRealToSndRealTwin(0x18000, static_cast<SndReal>(0xFFFF8000));
    // Each half keeps bits 8 to 23 of its number: 0x18000 >> 8 = 0x0180 on top, -0x8000 >> 8 =
    // 0xFF80 below. Unpacking must extend the sign, and the lowest 8 fraction bits are lost.
    EXPECT_EQ(t, 0x0180FF80u);
    SndReal a = 0, b = 0;
    SND_fn_vSndRealTwinToSndReal(t, &a, &b);
    EXPECT_EQ(a, 0x18000);
    EXPECT_EQ(b, static_cast<SndReal>(0xFFFF8000));
    // Either half can be skipped: null is accepted for the second output.
    SND_fn_vSndRealTwinToSndReal(SND_fn_rtSndRealToSndRealTwin(-0x20000, 0x10000), &a, nullptr);
    EXPECT_EQ(a, -0x20000);
}

TEST(SoundStrings, CompareLowerCopyParse) {
    EXPECT_EQ(SND_fn_lStriCmp("Gamesnd.SP0", "gamesnd.sp0"), 0);
    EXPECT_LT(SND_fn_lStriCmp("abc", "abd"), 0);
    EXPECT_GT(SND_fn_lStriCmp("abc", "ab"), 0);
    // The two characters differ by 32, just like a letter's two cases, so folding by that bit
    // alone would wrongly make them equal.
    EXPECT_EQ(SND_fn_lStriCmp("[", "{"), '[' - '{');  // only A-Z fold
    char s[] = "MiXeD_Ä";
    SND_fn_lStrLwr(s);
    EXPECT_STREQ(s, "mixed_Ä");

    soundtest::ErrorLog log;
    char dst[37];
    std::string forty(40, 'x');
    // The size includes the terminator: 37 bytes hold 36 characters, and the cut is reported.
    SND_fn_vStrncpy(dst, forty.c_str(), sizeof dst);
    EXPECT_EQ(std::strlen(dst), 36u);
    EXPECT_TRUE(log.Has(8, "Could not copy entirely source into destination string."));
    log.entries.clear();
    SND_fn_vStrncpy(dst, "short", sizeof dst);
    EXPECT_STREQ(dst, "short");
    EXPECT_TRUE(log.entries.empty());

    EXPECT_EQ(SND_fn_lParseDecimal("-42x"), -42);
    EXPECT_EQ(SND_fn_lParseDecimal(""), 0);
    EXPECT_EQ(SND_fn_lParseDecimal("10.4.2"), 10);
    // Major 10 in the high half, minor 4 in the low half.
    EXPECT_EQ(SND_fn_ulGetEngineVersionWord(), 0x000A0004u);
}

// A counter the test moves by hand, 65536 ticks a second.
uint64_t g_ticks = 0;
uint64_t Ticks() { return g_ticks; }

class SoundTimer : public ::testing::Test {
protected:
    void SetUp() override {
        // Starting away from 0 shows that a timer measures from its creation and not from the raw
        // counter.
        g_ticks = 1000;
        snd::SetTimerCounter(Ticks, 65536);
    }
    void TearDown() override { snd::SetTimerCounter(nullptr, 0); }
};

TEST_F(SoundTimer, PausedSpanDoesNotCount) {
    intptr_t a = SND_fn_lCreateTimer(), b = SND_fn_lCreateTimer();
    ASSERT_NE(a, SND_C_NO_TIMER);
    g_ticks += 3 * 65536;
    SND_fn_vPauseTimer(b);
    SND_fn_vPauseTimer(b);  // a second pause changes nothing
    g_ticks += 2 * 65536;
    // b stopped at 3 seconds; the 2 that passed since must not show.
    EXPECT_EQ(SND_fn_rGetCurrentTime(b), 3 * SND_C_ONE);  // frozen while paused
    SND_fn_vResumeTimer(b);
    g_ticks += 65536 / 2;
    EXPECT_EQ(SND_fn_rGetCurrentTime(a), SndRealFrom(5.5));
    // a has run 3 + 2 + 0.5 = 5.5 seconds, and b lacks the 2 it was paused.
    EXPECT_EQ(SND_fn_rGetCurrentTime(b), SndRealFrom(3.5));  // two seconds less
    SND_fn_vResetTimer(a);
    EXPECT_EQ(SND_fn_rGetCurrentTime(a), 0);
    g_ticks += uint64_t{0x80000000} * 65536;  // beyond 31 bits of 16.16 seconds
    EXPECT_EQ(SND_fn_rGetCurrentTime(a), -2);
    SND_fn_vDestroyTimer(a);
    SND_fn_vDestroyTimer(b);
    EXPECT_EQ(SND_fn_rGetCurrentTime(SND_C_NO_TIMER), 0);
    SND_fn_vPauseTimer(SND_C_NO_TIMER);  // no timer: nothing happens
    SND_fn_vDestroyTimer(SND_C_NO_TIMER);
}

}  // namespace
