// The blend stage: every row of the blend table drawn over a known
// destination, the alpha and depth tests, fog permission, and no device
// state sent twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "DrawFixture.h"

namespace {

using namespace gfx;
using drawtest::FromArgb;
using drawtest::Near;
using drawtest::Pixel;

constexpr uint32_t kDest = 0xC028A0F0;    // a r g b: alpha 0xC0
constexpr uint32_t kSource = 0x40C86432;  // alpha 0x40
constexpr int kSize = 16;

class Blend : public drawtest::DrawTest {
protected:
    // The size is set before the base SetUp runs, so that the base sets up with it.
    void SetUp() override {
        width_ = height_ = kSize;
        DrawTest::SetUp();
    }
    // Draws the source over the destination with the mode word and returns
    // the centre pixel.
    Pixel DrawWith(uint32_t mode, uint32_t alpha_ref = 0, bool clear = true) {
        // Depth is cleared to 1.0, so the rectangle at 0.5 lies in front of it. With clear false
        // the source is drawn over whatever the last call left.
        if (clear) dev_->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, kDest, 1.0f, 0);
        g_BlendState.Set(mode, alpha_ref, -1);
        // This flag switches culling off, as the culling test below shows, so the winding of the
        // rectangle does not matter.
        g_BlendState.Apply(0x800);
        DrawRect(0, 0, kSize, kSize, 0.5f, kSource);
        return ReadBack().At(kSize / 2, kSize / 2);
    }
};

enum F { ZERO, ONE, SA, ISA, DA, IDA, SC, ISC };

// One channel's blend factor, with all values from 0 to 1. The colour factors use that channel's
// own source value s; the alpha factors are the same for all three channels.
float Factor(F f, float s, float sa, float da) {
    switch (f) {
        case ZERO: return 0;
        case ONE: return 1;
        case SA: return sa;
        case ISA: return 1 - sa;
        case DA: return da;
        case IDA: return 1 - da;
        case SC: return s;
        case ISC: return 1 - s;
    }
    return 0;
}

// Works out the blend on the CPU. For mode 1 the red is 200 x 64/255 + 40 x 191/255, about 80.2,
// so 80. Without blending the source simply replaces the destination. Alpha is returned as 0
// because the callers leave it out.
Pixel Expected(bool blend, F src, F dst) {
    const Pixel s = FromArgb(kSource), d = FromArgb(kDest);
    if (!blend) return {s.r, s.g, s.b, 0};
    auto mix = [&](int sc, int dc) {
        const float sf = sc / 255.0f, df = dc / 255.0f, sa = s.a / 255.0f, da = d.a / 255.0f;
        const float v = sf * Factor(src, sf, sa, da) + df * Factor(dst, sf, sa, da);
        // Sums above 1 saturate as they do on the device: additive green is 100 + 160 = 260,
        // giving 255. Adding 0.5 rounds to the nearest value.
        return static_cast<int>(std::min(1.0f, v) * 255.0f + 0.5f);
    };
    return {mix(s.r, d.r), mix(s.g, d.g), mix(s.b, d.b), 0};
}

TEST_F(Blend, EveryRowOfTheBlendTable) {
    struct Row {
        uint32_t mode;  // blend mode number and variant bits
        bool blend;
        F src, dst;
    };
    // Variant bits added to a row's mode number. They swap the factors of some modes, and for mode
    // 1 the second one turns blending off, so that row's factors are not used.
    const uint32_t b7 = 0x80, b12 = 0x1000;
    const Row rows[] = {
        {0, false, ONE, ZERO},
        {1, true, SA, ISA},
        {1 | b7, true, ISA, SA},
        {1 | b12, false, SA, ISA},
        {2, true, ONE, SA},
        {2 | b12, true, ONE, DA},
        {3, true, ZERO, SA},
        {3 | b7, true, ZERO, ISA},
        {3 | b12, true, ZERO, DA},
        {3 | b12 | b7, true, ZERO, IDA},
        {4, true, ONE, ONE},
        {5, true, ZERO, ISC},
        {15, true, ZERO, ISC},
        {6, true, SA, ONE},
        {6 | b12, true, DA, ONE},
        {7, true, ZERO, SC},
        {7 | b7, true, ZERO, ISC},
    };
    for (const Row& row : rows) {
        const uint32_t number = row.mode & 0xF;
        // Rows keep the mode number in the low four bits, while the state word wants it from bit
        // 16 up. 3 with both variant bits is 0x1083 and becomes 0x31080.
        const uint32_t word = (number << 16) | (row.mode & ~0xFu);
        Pixel want = Expected(row.blend, row.src, row.dst);
        Pixel got = DrawWith(word);
        got.a = want.a = 0;  // colour writes only
        EXPECT_TRUE(Near(got, want, 3)) << "mode " << number << " bits 0x" << std::hex << (row.mode & ~0xFu);
    }
}

TEST_F(Blend, ModesEightToFourteenKeepThePreviousFactors) {
    // Leaves the additive factors behind. Modes 8 to 14 bring none of their own, so every turn of
    // the loop must still give source plus destination.
    DrawWith(4 << 16);  // additive
    for (uint32_t number = 8; number <= 14; ++number) {
        Pixel got = DrawWith(number << 16);
        Pixel want = Expected(true, ONE, ONE);
        got.a = want.a = 0;
        EXPECT_TRUE(Near(got, want, 3)) << "mode " << number;
    }
}

TEST_F(Blend, AlphaTestAgainstTheReference) {
    const Pixel dest = FromArgb(kDest), source = FromArgb(kSource);
    struct Case {
        uint32_t bits;
        uint32_t ref;
        bool drawn;
    } cases[] = {
        {0x10, 0x30, true},         // 0x40 > 0x30
        {0x10, 0x50, false},        // 0x40 > 0x50 fails
        {0x10 | 0x80, 0x50, true},  // inverted: less-than
        {0x10 | 0x80, 0x30, false},
        {0x00, 0xFF, true},         // test off
    };
    for (const Case& c : cases) {
        Pixel got = DrawWith(c.bits, c.ref);
        // These words carry mode 0, which does not blend, so a pixel that passes shows the plain
        // source and a rejected one the untouched clear colour.
        Pixel want = c.drawn ? source : dest;
        got.a = want.a = 0;
        EXPECT_TRUE(Near(got, want, 2)) << "bits 0x" << std::hex << c.bits << " ref 0x" << c.ref;
    }
}

TEST_F(Blend, DepthTestValueAndCulling) {
    uint32_t z = 0, cull = 0;
    g_BlendState.Set(0, 0, -1);
    g_BlendState.Apply(0);
    dev_->GetRenderState(RS_ZENABLE, z);
    dev_->GetRenderState(RS_CULLMODE, cull);
    EXPECT_EQ(z, 0u);
    EXPECT_EQ(cull, static_cast<uint32_t>(CULL_CW));
    g_BlendState.Apply(0x1000000 | 0x2000);
    dev_->GetRenderState(RS_ZENABLE, z);
    dev_->GetRenderState(RS_CULLMODE, cull);
    EXPECT_EQ(z, 1u);
    EXPECT_EQ(cull, static_cast<uint32_t>(CULL_CCW));
    // With this bit the same depth flag is sent as 255 instead of 1. Apply reads the settings
    // itself, so no new Set is needed for the change to take effect.
    settings->m.ul_Capabilities2 |= 0x4;  // ZEnableFix
    g_BlendState.Apply(0x1000000 | 0x800);
    dev_->GetRenderState(RS_ZENABLE, z);
    dev_->GetRenderState(RS_CULLMODE, cull);
    EXPECT_EQ(z, 255u);
    EXPECT_EQ(cull, static_cast<uint32_t>(CULL_NONE));
}

TEST_F(Blend, SameModeTwiceSendsNoDeviceState) {
    const uint32_t word = (1 << 16) | 0x10 | 0x7 | 0x200;
    g_BlendState.Set(word, 0x20, -1);
    g_BlendState.Apply(0x1004800);
    // Taken after the first Set and Apply, so only the calls made by the repeat are counted.
    const uint64_t before = gfx::seams::StateCallCount(dev_);
    g_BlendState.Set(word, 0x20, -1);
    g_BlendState.Apply(0x1004800);
    EXPECT_EQ(gfx::seams::StateCallCount(dev_), before);
    // A changed alpha reference sends the alpha test again, and only that.
    g_BlendState.Set(word, 0x21, -1);
    g_BlendState.Apply(0x1004800);
    // Three calls make up the alpha test. A higher count would mean that unchanged states were
    // sent again.
    EXPECT_EQ(gfx::seams::StateCallCount(dev_), before + 3);
    uint32_t ref = 0;
    dev_->GetRenderState(RS_ALPHAREF, ref);
    EXPECT_EQ(ref, 0x21u);
}

TEST_F(Blend, FogNeedsTheFlagTheSettingsTheRequestAndTheMode) {
    // The first three rows meet every condition, in the modes that allow fog. Each of the others
    // breaks just one: mode 4 or 5, then the draw flag, the capability, the option and the
    // request.
    struct Case {
        uint32_t mode_number;
        uint32_t draw_flags;
        bool capability, option, fog_on;
        uint32_t want;
    } cases[] = {
        {0, 0x4000, true, true, true, 1},  {3, 0x4000, true, true, true, 1},
        {7, 0x4000, true, true, true, 1},  {4, 0x4000, true, true, true, 0},
        {5, 0x4000, true, true, true, 0},  {0, 0x0000, true, true, true, 0},
        {0, 0x4000, false, true, true, 0}, {0, 0x4000, true, false, true, 0},
        {0, 0x4000, true, true, false, 0},
    };
    for (const Case& c : cases) {
        settings->m.ul_Capabilities = c.capability ? 0x8000u : 0u;
        settings->m.st_Video.al_Option[GSM_OPT_FOG] = c.option ? 1 : 0;
        // Forgets what was sent before, so each row is worked out from its own settings and not
        // from the state left by the last.
        g_BlendState.Invalidate();
        g_BlendState.SetFogEnabled(c.fog_on);
        g_BlendState.Set(c.mode_number << 16, 0, -1);
        g_BlendState.Apply(c.draw_flags);
        // Neither 0 nor 1, so a read that writes nothing cannot pass for a result.
        uint32_t fog = 7;
        dev_->GetRenderState(RS_FOGENABLE, fog);
        EXPECT_EQ(fog, c.want) << "mode " << c.mode_number << " flags 0x" << std::hex << c.draw_flags;
    }
}

}  // namespace
