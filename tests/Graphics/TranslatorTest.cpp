// The vs_1_1 and ps.1.1 translator: small texts per instruction and
// modifier drawn and read back against values worked out by hand, the
// renderer's own texts, and the texts it refuses.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "Platform/Graphics/ShaderTranslator.h"
#include "Source/PCGraphics/PCPixelShaderMgr.h"
#include "Source/PCGraphics/VertexShaderMgr.h"
#include "fixtures/GraphicsFixture.h"

namespace {

using namespace gfx;
using gfxtest::Near;
using gfxtest::Pixel;

// Feeds short shader texts through the translator and the device, draws a quad with them and
// compares one pixel with values worked out by hand. The instruction tests wrap a body in a fixed
// header, let Run compile and draw it, and turn the expected floats into bytes with ToPixel. Other
// tests check that bad texts are refused with the right line number, and that the texts built by
// the shader managers compile and draw. Constants are uploaded before the draw that reads them.
struct Expect {
    const char* body;
    // The exact result in r0, which may lie outside 0 to 1, since ToPixel clamps it as the target
    // does.
    float want[4];
};

Pixel ToPixel(const float v[4]) {
    // Clamps first, then rounds to the nearest byte: 0.25 gives 63.75 and so 64, while 2.0 gives
    // 255.
    auto b = [](float f) { return static_cast<int>(std::lround(std::clamp(f, 0.0f, 1.0f) * 255.0f)); };
    return {b(v[0]), b(v[1]), b(v[2]), b(v[3])};
}

class Translator : public gfxtest::DeviceTest {
protected:
    void SetUp() override {
        // The size has to be in place before the base SetUp runs, and dev_ is used only after it.
        // At 8x8, pixel (4,4) is in the middle.
        width_ = height_ = 8;
        DeviceTest::SetUp();
        dev_->SetRenderState(RS_CULLMODE, CULL_NONE);
        dev_->SetRenderState(RS_ZENABLE, 0);
    }
    // Draws a quad through the texts and reads the middle pixel.
    Pixel Run(const std::string& vs_text, const std::string& ps_text) {
        VertexShader* vs = nullptr;
        PixelShader* ps = nullptr;
        ShaderError err;
        // These are EXPECT and not ASSERT because gtest's ASSERT needs a function that returns
        // void. A failed compile therefore runs on, and the null checks below keep it from
        // drawing.
        EXPECT_EQ(dev_->CreateVertexShader(vs_text, &vs, &err), S_OK) << err.message << "\n" << vs_text;
        EXPECT_EQ(dev_->CreatePixelShader(ps_text, &ps, &err), S_OK) << err.message << "\n" << ps_text;
        // The clear colour differs from the vertex colour, so a quad that was not drawn shows up
        // as 0x12, 0x34, 0x56.
        dev_->Clear(0, nullptr, CLEAR_TARGET, 0xFF123456u, 1.0f, 0);
        if (vs && ps) DrawClipQuad(vs, ps, 0x80402010u);
        if (vs) vs->Release();
        if (ps) ps->Release();
        return ReadBack().At(4, 4);
    }
};

// Rows are registers c0 to c8, and several values are there for one edge case. c2.z and c3.z are 0
// for division by zero, c4 to c6 swap y and z, and c8 holds a fraction, a huge threshold and a
// negative number for address tests. A new row needs the count of 9 raised in the uploads.
const float kVsConstants[][4] = {
    {0.1f, 0.2f, 0.3f, 0.4f},   // c0
    {0.5f, 0.25f, 0.75f, 1.0f}, // c1
    {2.0f, 4.0f, 0.0f, 0.5f},   // c2
    {-0.5f, 0.6f, 0.0f, 0.25f}, // c3
    {1, 0, 0, 0},               // c4-c7: a matrix
    {0, 0, 1, 0},
    {0, 1, 0, 0},
    {0.25f, 0.25f, 0.25f, 0.25f},
    {2.7f, 1e37f, -1.0f, 0.0f}, // c8
};

TEST_F(Translator, VertexInstructionsAndModifiers) {
    // Matrix forms take one dot product per row: c0 against c4 to c7 gives 0.1, 0.3, 0.2, 0.25,
    // and m3x3 leaves w as it was. A short swizzle repeats its last letter, so .xy reads x, y, y,
    // y. Addresses add to the register number: 2 + 3 reads c5 and -1 + 5 reads c4. With 2.7 the
    // index must be 2, as 3 would read c5 instead of c4.
    const Expect cases[] = {
        {"mov r0, c0", {0.1f, 0.2f, 0.3f, 0.4f}},
        {"add r0, c0, c1", {0.6f, 0.45f, 1.0f, 1.0f}},
        {"sub r0, c1, c0", {0.4f, 0.05f, 0.45f, 0.6f}},
        {"mul r0, c0, c1", {0.05f, 0.05f, 0.225f, 0.4f}},
        {"mad r0, c0, c1, c0", {0.15f, 0.25f, 0.525f, 0.8f}},
        {"dp3 r0, c0, c1", {0.325f, 0.325f, 0.325f, 0.325f}},
        {"dp4 r0, c0, c1", {0.725f, 0.725f, 0.725f, 0.725f}},
        {"m4x4 r0, c0, c[4]", {0.1f, 0.3f, 0.2f, 0.25f}},
        {"mov r0, c1\nm3x3 r0, c0, c4", {0.1f, 0.3f, 0.2f, 1.0f}},
        {"rsq r0, c2.y", {0.5f, 0.5f, 0.5f, 0.5f}},
        {"rsq r0, -c2.y", {0.5f, 0.5f, 0.5f, 0.5f}},          // of the absolute value
        {"rcp r0, c2.x", {0.5f, 0.5f, 0.5f, 0.5f}},
        {"rcp r0, c2", {2.0f, 2.0f, 2.0f, 2.0f}},              // no swizzle: w
        {"rcp r1, c2.z\nsge r0, r1, c8.y", {1, 1, 1, 1}},      // 1/0 is infinite
        {"rsq r1, c3.z\nsge r0, r1, c8.y", {1, 1, 1, 1}},
        {"min r0, c0, c1.y", {0.1f, 0.2f, 0.25f, 0.25f}},
        {"max r0, c0, c1.yyyy", {0.25f, 0.25f, 0.3f, 0.4f}},
        {"sge r0, c0, c0.y", {0, 1, 1, 1}},
        {"mov r0, c0.wzyx", {0.4f, 0.3f, 0.2f, 0.1f}},
        {"mov r0, c0.xy", {0.1f, 0.2f, 0.2f, 0.2f}},
        {"mov r0, c1\nmov r0.xw, c0", {0.1f, 0.25f, 0.75f, 0.4f}},
        {"add r0, c1, -c0", {0.4f, 0.05f, 0.45f, 0.6f}},
        {"mov a0.x, c2.x\nmov r0, c[a0.x + 3]", {0, 0, 1, 0}},
        {"mov a0.x, c8.x\nmov r0, c[a0.x + 0 + 2]", {1, 0, 0, 0}},   // 2.7 rounds down to 2
        {"mov a0.x, c8.z\nmov r0, c[a0.x + 5]", {1, 0, 0, 0}},
        {"def c10, 0.5, 0.25f, 0.125, 1.0\nmov r0, c10", {0.5f, 0.25f, 0.125f, 1.0f}},
        {"mov r0, c1.x\nmov r0.yz, c0.yyyy", {0.5f, 0.2f, 0.2f, 0.5f}},
    };
    dev_->SetVertexShaderConstantF(0, &kVsConstants[0][0], 9);
    for (const Expect& c : cases) {
        // The body leaves its result in r0, which travels through the vertex colour to a pixel
        // shader that passes it on.
        std::string vs = std::string("vs_1_1\ndcl_position v0\ndcl_color0 v3\nmov oPos, v0\n") + c.body +
                         "\nmov oD0, r0\n";
        Pixel got = Run(vs, "ps.1.1\nmov r0, v0\n");
        EXPECT_TRUE(Near(got, ToPixel(c.want), 2)) << c.body;
    }
}

TEST_F(Translator, VertexOutputsReachThePixelShader) {
    dev_->SetVertexShaderConstantF(0, &kVsConstants[0][0], 9);
    // The vertex colour input, a texture coordinate output read by texcoord
    // (clamped to 0..1, w 1), and the second colour.
    EXPECT_TRUE(Near(Run("vs_1_1\ndcl_position v0\ndcl_color0 v3\nmov oPos, v0\nmov oD0, v3\n", "ps.1.1\nmov r0, v0\n"),
                     {0x40, 0x20, 0x10, 0x80}, 1));
    // c3 is (-0.5, 0.6, 0, 0.25): texcoord holds the negative x at 0 and puts 1 in place of the
    // 0.25 in w.
    float want[4] = {0.0f, 0.6f, 0.0f, 1.0f};
    EXPECT_TRUE(Near(Run("vs_1_1\ndcl_position v0\nmov oPos, v0\nmov oT1, c3\n", "ps.1.1\ntexcoord t1\nmov r0, t1\n"),
                     ToPixel(want), 1));
    EXPECT_TRUE(Near(Run("vs_1_1\ndcl_position v0\nmov oPos, v0\nmov oD1, c0\n", "ps.1.1\nmov r0, v1\n"),
                     ToPixel(kVsConstants[0]), 1));
}

// Pixel shader constants are held to -1 to 1 and so are the registers between instructions; the
// cases are chosen so that a missing clamp changes the pixel.
TEST_F(Translator, PixelInstructionsAndModifiers) {
    const float ps_constants[8][4] = {
        {0.1f, 0.2f, 0.3f, 0.4f},   // c0
        {0.5f, 0.25f, 0.75f, 1.0f}, // c1
        {0.2f, 0.4f, 0.6f, 0.8f},   // c2
        {2.0f, 2.0f, 2.0f, 2.0f},   // c3: read as 1
        {0.5f, 0.5f, 0.5f, 0.5f},   // c4
        {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0},
    };
    // lrp weighs by its first source: 0.8 * 0.5 + 0.2 * 0.1 = 0.42. With _sat the negative c0 - c1
    // becomes 0 before c2 is added; without it red is 0.2 - 0.4, shown as 0. In the paired mov,
    // alpha reads r0.b as it was before the pair, 0.3 and not 0.75. The def of c5 must win over
    // the zeros uploaded for that register, giving 0.25 + 0.5 = 0.75.
    const Expect cases[] = {
        {"mov r0, c0", {0.1f, 0.2f, 0.3f, 0.4f}},
        {"add r0, c0, c1", {0.6f, 0.45f, 1.0f, 1.0f}},
        {"sub r0, c1, c0", {0.4f, 0.05f, 0.45f, 0.6f}},
        {"mul r0, c0, c1", {0.05f, 0.05f, 0.225f, 0.4f}},
        {"mad r0, c0, c1, c0", {0.15f, 0.25f, 0.525f, 0.8f}},
        {"dp3 r0, c0, c1", {0.325f, 0.325f, 0.325f, 0.325f}},
        {"lrp r0, c4, c1, c0", {0.3f, 0.225f, 0.525f, 0.7f}},
        {"lrp r0, c2.a, c1, c0", {0.42f, 0.24f, 0.66f, 0.88f}},
        {"mul_x2 r0, c0, c1", {0.1f, 0.1f, 0.45f, 0.8f}},
        {"sub_sat r1, c0, c1\nadd r0, r1, c2", {0.2f, 0.4f, 0.6f, 0.8f}},
        {"sub r1, c0, c1\nadd r0, r1, c2", {0.0f, 0.35f, 0.15f, 0.2f}},
        {"add r1, c1, c1\nsub r0, r1, c1", {0.5f, 0.25f, 0.25f, 0.0f}},  // 1.5 held at 1
        {"mul r0, c3, c0", {0.1f, 0.2f, 0.3f, 0.4f}},                     // constants held at 1
        {"mov r0, c0\nmov r0.rgb, c1\n+mov r0.a, r0.b", {0.5f, 0.25f, 0.75f, 0.3f}},
        {"mov r0, c0.a", {0.4f, 0.4f, 0.4f, 0.4f}},
        {"add r0, c1, -c0", {0.4f, 0.05f, 0.45f, 0.6f}},
        {"def c5, 0.25, 2.0, -1.0, 0.5f\nadd r0, c5, c4", {0.75f, 1.0f, 0.0f, 1.0f}},
        {"mul r0, v0, c1", {0.25f * 0.5f, 0.125f * 0.25f, 0.0625f * 0.75f, 0.5f}},
        {"mov r1, c1\nmov_sat r0.a, r1.a\nmov r0.rgb, c0", {0.1f, 0.2f, 0.3f, 1.0f}},
    };
    dev_->SetPixelShaderConstantF(0, &ps_constants[0][0], 8);
    for (const Expect& c : cases) {
        std::string ps = std::string("ps.1.1\n") + c.body + "\n";
        // The diffuse colour is (0.25, 0.125, 0.0625, 0.5).
        Pixel got = Run("vs_1_1\ndcl_position v0\ndcl_color0 v3\nmov oPos, v0\nmov oD0, v3\n", ps);
        EXPECT_TRUE(Near(got, ToPixel(c.want), 2)) << c.body;
    }
}

TEST_F(Translator, TexSamplesTheStagesTexture) {
    // The bytes are blue, green, red, alpha, so the wanted pixel lists them as 0x90, 0x60, 0x30,
    // 0xC0.
    Texture* t = MakeTexture(1, 1, FMT_A8R8G8B8, {0x30, 0x60, 0x90, 0xC0});
    // tex t1 samples the texture of stage 1, matching its register number. With a single texel the
    // coordinate sent in oT1 does not matter.
    dev_->SetTexture(1, t);
    const float c0[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    dev_->SetPixelShaderConstantF(0, c0, 1);
    // Doubling after a product with 0.5 gives the texel back unchanged.
    Pixel got = Run("vs_1_1\ndcl_position v0\nmov oPos, v0\nmov oT1, c0\n", "ps.1.1\ntex t1\nmul_x2 r0, t1, c0\n");
    EXPECT_TRUE(Near(got, {0x90, 0x60, 0x30, 0xC0}, 2));
    dev_->SetTexture(1, nullptr);
    t->Release();
}

// Needs no device, since TranslateShader is called directly.
TEST(TranslatorErrors, RefusedTextsNameTheLine) {
    const struct {
        const char* text;
        int line;
    } cases[] = {
        {"xs_2_0\nmov r0, v0\n", 1},
        {"\n; comment\nvs_1_1\ndcl_position v0\nfoo r0, v0\n", 5},
        {"ps.1.1\nmov r0, r9\n", 2},
        {"vs_1_1\nmov r0, v5\n", 2},
        {"ps.1.1\nmov_x4 r0, v0\n", 2},
        {"vs_1_1\ndcl_position v0\nmov oPos, v0\nmov r0.yx, v0\n", 4},
        {"ps.1.1\nmov r0, v0\n+mov r1, v0\n+mov r1.a, v0\n", 4},
        {"vs_1_1\nadd r0, c0\n", 2},
        {"vs_1_1\ndcl_position v0\nmov v0, c0\n", 3},
        {"vs_1_1\ndcl_position v0\ndcl_normal v0\n", 3},
        {"ps.1.1\nm4x4 r0, v0, c0\n", 2},
        {"vs_1_1\ndcl_position v0\nmov r0, c[a0.x + b]\n", 3},
        {"vs_1_1\ndcl_position v0\nmov r0, c256\n", 3},
        {"vs_1_1\ndcl_position v0\nmov oPts.y, v0\n", 3},
        {"", 1},
    };
    for (const auto& c : cases) {
        TranslatedShader out;
        std::string error;
        EXPECT_FALSE(TranslateShader(c.text, out, error)) << c.text;
        EXPECT_EQ(error.rfind("line " + std::to_string(c.line) + ":", 0), 0u) << error << "\n" << c.text;
    }
}

TEST_F(Translator, DeviceRefusesWithTheReason) {
    VertexShader* vs = nullptr;
    PixelShader* ps = nullptr;
    ShaderError err;
    // A refused text must leave the pointer null and pass the line number on in the message.
    EXPECT_EQ(dev_->CreateVertexShader("vs_1_1\nbogus r0\n", &vs, &err), D3DERR_INVALIDCALL);
    EXPECT_EQ(vs, nullptr);
    EXPECT_NE(err.message.find("line 2"), std::string::npos) << err.message;
    // Each create call also refuses a text of the other kind, even one that is well formed.
    EXPECT_EQ(dev_->CreatePixelShader("vs_1_1\ndcl_position v0\n", &ps, &err), D3DERR_INVALIDCALL);
    EXPECT_EQ(dev_->CreateVertexShader("ps.1.1\nmov r0, v0\n", &vs, &err), D3DERR_INVALIDCALL);
}

// Every text of the shader managers translates, compiles and draws.
TEST_F(Translator, TheRenderersTextsAllDraw) {
    float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Twelve uploads of four rows fill c0 to c47 with identity matrices, so transforms read from
    // there leave the position as it is.
    for (uint32_t r = 0; r < 48; r += 4) dev_->SetVertexShaderConstantF(r, identity, 4);
    const float c16[4] = {0, 1, 0.5f, 2};
    // Must come after the loop, which also writes c16.
    dev_->SetVertexShaderConstantF(16, c16, 1);
    const uint32_t keys[] = {
        0x40000, 0x60000, 0x1E0000, 0xC2346, 0x1C4000, 0x140001, 0x250000,
        0x32C0000, 0x4040000, 0x8060000, 0x10140000, 0x20000, 0x1E0002 | (4u << 11),
    };
    PixelShader* pass = nullptr;
    ShaderError err;
    // Shows the vertex shader's colour output untouched, so the pixel tells what the generated
    // text produced.
    ASSERT_EQ(dev_->CreatePixelShader("ps.1.1\nmov r0, v0\n", &pass, &err), S_OK);
    for (uint32_t caps : {0u, VSK_CAP_INVERT_FOG_RANGE}) {
        for (uint32_t key : keys) {
            // Each key is built twice, once per caps value, and must compile and draw both times.
            std::string text = VertexShaderMgr::BuildText(key, caps);
            VertexShader* vs = nullptr;
            ASSERT_EQ(dev_->CreateVertexShader(text, &vs, &err), S_OK) << std::hex << key << ": " << err.message;
            dev_->Clear(0, nullptr, CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
            DrawClipQuad(vs, pass, 0xFF00FF00u);
            // Keys that pass the vertex colour through without lighting show it.
            if ((key & 0x60002) == 0x60000 && !(key & 0x10000000)) {
                EXPECT_EQ(ReadBack().At(4, 4).g, 255) << std::hex << key;
            }
            vs->Release();
        }
    }
    VertexShader* water = nullptr;
    ASSERT_EQ(dev_->CreateVertexShader(VertexShaderMgr::WaterText(), &water, &err), S_OK) << err.message;
    DrawClipQuad(water, pass, 0xFF00FF00u);
    water->Release();
    pass->Release();
    for (uint32_t slot = 1; slot <= 9; ++slot) {
        const char* text = PCPixelShaderMgr::SlotText(slot);
        // Slots 1 to 9 must each have a text; a null stops the test before it reaches
        // CreatePixelShader.
        ASSERT_NE(text, nullptr) << slot;
        PixelShader* ps = nullptr;
        ASSERT_EQ(dev_->CreatePixelShader(text, &ps, &err), S_OK) << "slot " << slot << ": " << err.message;
        VertexShader* vs = nullptr;
        ASSERT_EQ(dev_->CreateVertexShader("vs_1_1\ndcl_position v0\ndcl_color0 v3\nmov oPos, v0\nmov oD0, v3\n", &vs,
                                           &err),
                  S_OK);
        // As bytes this is 64, 128, 191, 255, the colour wanted from slot 8. The other slots are
        // drawn but their pixels are not compared.
        const float c7[4] = {0.25f, 0.5f, 0.75f, 1.0f};
        dev_->SetPixelShaderConstantF(7, c7, 1);
        DrawClipQuad(vs, ps, 0xFF00FF00u);
        if (slot == 8) {
            EXPECT_TRUE(Near(ReadBack().At(4, 4), {64, 128, 191, 255}, 1));  // the constant fill
        }
        vs->Release();
        ps->Release();
    }
}

}  // namespace
