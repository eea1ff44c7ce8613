// Every shader text of the renderer goes through the headless device: the
// generated vertex shaders of a table of keys, the water shader and the nine
// pixel-shader slots translate, and a quad drawn with them covers the target
// with the colour they compute.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "PCShell/PClog.h"
#include "PCShell/PCgamesettings.h"
#include "Source/PCGraphics/PCPixelShaderMgr.h"
#include "Source/PCGraphics/VertexShaderMgr.h"
#include "fixtures/GraphicsFixture.h"
#include "fixtures/TestSupport.h"

namespace {

using namespace gfx;
using gfxtest::FromArgb;
using gfxtest::Near;
using gfxtest::Pixel;

// Every input any key declares, at once.
struct KeyVertex {
    float position[3];
    float normal[3];
    uint32_t colour;
    float weights[3];
    int16_t indices[4];
    float texcoords[4][2];
    float point_size;
};
static_assert(sizeof(KeyVertex) == 84);

constexpr VertexElement kElements[] = {
    {0, 0, DECLTYPE_FLOAT3, 0, DECLUSAGE_POSITION, 0},
    {0, 12, DECLTYPE_FLOAT3, 0, DECLUSAGE_NORMAL, 0},
    {0, 24, DECLTYPE_D3DCOLOR, 0, DECLUSAGE_COLOR, 0},
    {0, 28, DECLTYPE_FLOAT3, 0, DECLUSAGE_BLENDWEIGHT, 0},
    {0, 40, DECLTYPE_SHORT4, 0, DECLUSAGE_BLENDINDICES, 0},
    {0, 48, DECLTYPE_FLOAT2, 0, DECLUSAGE_TEXCOORD, 0},
    {0, 56, DECLTYPE_FLOAT2, 0, DECLUSAGE_TEXCOORD, 1},
    {0, 64, DECLTYPE_FLOAT2, 0, DECLUSAGE_TEXCOORD, 2},
    {0, 72, DECLTYPE_FLOAT2, 0, DECLUSAGE_TEXCOORD, 3},
    {0, 80, DECLTYPE_FLOAT1, 0, DECLUSAGE_PSIZE, 0},
    DECL_END,
};

constexpr uint32_t kClear = 0xFF0D39D3;          // a colour no shader below gives
constexpr uint32_t kVertexColour = 0x80402010;   // a, r, g, b
constexpr uint32_t kTransformed = 0x40000;

class ShaderDrawTest : public gfxtest::DeviceTest {
protected:
    void SetUp() override {
        width_ = height_ = 16;
        DeviceTest::SetUp();
        if (HasFatalFailure()) return;
        PC_CreateGameSettings();
        // The water shader needs the special pass and capability bits 0 and 1.
        PC_GetGameSettings()->m.ul_Capabilities = 3;
        PC_GetGameSettings()->m.st_Video.al_Option[GSM_OPT_SPECIAL_PASS] = 1;

        ASSERT_EQ(dev_->CreateVertexDeclaration(kElements, &decl_), S_OK);
        // A full-target quad, clockwise, in clip space (every transform below is the identity).
        const float corners[6][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, 1}, {1, -1}, {-1, -1}};
        std::vector<KeyVertex> v(6);
        for (int i = 0; i < 6; ++i) {
            KeyVertex& k = v[i];
            std::memset(&k, 0, sizeof k);
            k.position[0] = corners[i][0];
            k.position[1] = corners[i][1];
            k.position[2] = 0.5f;
            k.normal[2] = -1.0f;
            k.colour = kVertexColour;
            k.weights[0] = 1.0f;
            for (int s = 0; s < 4; ++s) {
                k.texcoords[s][0] = (corners[i][0] + 1) / 2;
                k.texcoords[s][1] = (1 - corners[i][1]) / 2;
            }
            k.point_size = 4.0f;
        }
        ASSERT_EQ(dev_->CreateVertexBuffer(sizeof(KeyVertex) * 6, USAGE_WRITEONLY, 0, POOL_DEFAULT, &vb_), S_OK);
        void* p = nullptr;
        ASSERT_EQ(vb_->Lock(0, 0, &p, 0), S_OK);
        std::memcpy(p, v.data(), sizeof(KeyVertex) * 6);
        ASSERT_EQ(vb_->Unlock(), S_OK);

        SetVertexConstants();
        const std::vector<uint8_t> white(2 * 2 * 4, 0xFF);
        for (uint32_t stage = 0; stage < 4; ++stage) {
            textures_[stage] = MakeTexture(2, 2, FMT_A8R8G8B8, white);
            ASSERT_NE(textures_[stage], nullptr);
            dev_->SetTexture(stage, textures_[stage]);
        }
        // c0-c3 0.1 each, c7 opaque red.
        float pixel_constants[8][4] = {};
        for (int c = 0; c < 4; ++c) {
            for (float& f : pixel_constants[c]) f = 0.1f;
        }
        pixel_constants[7][0] = pixel_constants[7][3] = 1.0f;
        ASSERT_EQ(dev_->SetPixelShaderConstantF(0, &pixel_constants[0][0], 8), S_OK);

        vs_.SetDevice(dev_);
        ps_.Create(dev_);
    }

    void TearDown() override {
        // What the device holds bound keeps the device alive: let go of it all.
        if (dev_) {
            for (uint32_t stage = 0; stage < 4; ++stage) dev_->SetTexture(stage, nullptr);
            dev_->SetStreamSource(0, nullptr, 0, 0);
            dev_->SetVertexDeclaration(nullptr);
            dev_->SetVertexShader(nullptr);
            dev_->SetPixelShader(nullptr);
        }
        vs_.Release();
        ps_.Release();
        for (Texture*& t : textures_) {
            if (t) t->Release();
        }
        if (vb_) vb_->Release();
        if (decl_) decl_->Release();
        PC_DestroyGameSettings();
        DeviceTest::TearDown();
    }

    // Identity transforms; the constant vector; lights that light something;
    // bone 0 the identity.
    void SetVertexConstants() {
        float c[48][4] = {};
        auto identity = [&](int first, int rows) {
            for (int r = 0; r < rows; ++r) c[first + r][r] = 1.0f;
        };
        identity(0, 4);   // clip
        identity(4, 4);   // eye
        identity(8, 3);   // normal matrix
        identity(12, 4);  // texture matrix
        c[16][0] = 0, c[16][1] = 1, c[16][2] = 0.5f, c[16][3] = 2;
        c[17][0] = 0.5f, c[18][1] = 0.5f;               // chrome rows
        c[19][0] = 64.0f;                                // point size limit; view offset 0
        c[20][0] = 0, c[20][1] = 1, c[20][2] = 1, c[20][3] = 0.1f;
        identity(21, 4);                                 // view-offset projection
        c[25][0] = c[25][1] = c[25][2] = 0.25f;          // ambient
        for (int i = 0; i < 4; ++i) {
            c[26 + 4 * i][2] = -2.0f;                    // position
            c[27 + 4 * i][2] = -1.0f;                    // direction
            c[28 + 4 * i][0] = c[28 + 4 * i][1] = 0.5f;  // colour
            c[29 + 4 * i][0] = 10.0f, c[29 + 4 * i][1] = 0.1f, c[29 + 4 * i][2] = 0.5f, c[29 + 4 * i][3] = 2.0f;
        }
        identity(42, 3);  // bone 0, three rows
        ASSERT_EQ(dev_->SetVertexShaderConstantF(0, &c[0][0], 48), S_OK);
    }

    // Clears, draws the quad through the selected vertex shader and pixel
    // slot, and returns the centre pixel.
    Pixel DrawCentre(uint32_t slot, const std::string& name) {
        EXPECT_EQ(dev_->Clear(0, nullptr, CLEAR_TARGET | CLEAR_ZBUFFER, kClear, 1.0f, 0), S_OK);
        dev_->SetVertexDeclaration(decl_);
        dev_->SetStreamSource(0, vb_, 0, sizeof(KeyVertex));
        ps_.Set(slot);
        EXPECT_EQ(dev_->DrawPrimitive(PT_TRIANGLELIST, 0, 2), S_OK) << name;
        dev_->SetStreamSource(0, nullptr, 0, 0);
        gfxtest::Image image = ReadBack();
        Keep("shader_" + name, image);
        return image.At(8, 8);
    }

    VertexShaderMgr vs_;
    PCPixelShaderMgr ps_;
    VertexDeclaration* decl_ = nullptr;
    VertexBuffer* vb_ = nullptr;
    Texture* textures_[4] = {};
};

struct KeyCase {
    const char* name;
    uint32_t key;
};

const KeyCase kKeys[] = {
    {"transformed_only", kTransformed},
    {"pre_transformed", 0},
    {"colour", kTransformed | 0x20000},
    {"light_2_only", kTransformed | 0x80000 | 0x2 | (1u << 8)},
    {"three_lights", kTransformed | 0x80000 | 0x2 | (3u << 2) | (4u << 5) | (2u << 11)},
    {"four_spots", kTransformed | 0x80000 | 0x2 | (4u << 2) | (4u << 5) | (4u << 8) | (4u << 11)},
    {"light_types_5_to_7", kTransformed | 0x80000 | 0x2 | (5u << 2) | (7u << 5)},
    {"swapped_texcoords", kTransformed | 0x10000 | (1u << 20)},
    {"four_sets_texture_matrix", kTransformed | 0x20000 | (4u << 20) | 0x1},
    {"skinned", kTransformed | 0x4000 | 0x80000 | (1u << 20)},
    {"skinned_lit", kTransformed | 0x4000 | 0x80000 | 0x2 | (1u << 2) | (3u << 5) | (2u << 20)},
    {"shadow_map", kTransformed | 0x20000 | 0x10000000 | (1u << 20)},
    {"chrome_both_stages", kTransformed | 0x80000 | 0x1000000 | 0x2000000 | (2u << 20)},
    {"view_offset", kTransformed | 0x4000000},
    {"point_size", kTransformed | 0x8000000},
    {"everything", kTransformed | 0x80000 | 0x20000 | 0x2 | (1u << 2) | (2u << 5) | (3u << 8) | (4u << 11) |
                       (4u << 20) | 0x1 | 0x1000000 | 0x2000000 | 0x8000000},
};

TEST_F(ShaderDrawTest, GeneratedVertexShadersOfATableOfKeysTranslateAndDraw) {
    for (const KeyCase& c : kKeys) {
        for (uint32_t caps : {0u, 0x4000000u}) {
            PC_GetGameSettings()->m.ul_Capabilities = 3 | caps;
            const uint32_t key = c.key | (caps ? 1u << 29 : 0);  // a key of its own for each fog fragment
            vs_.Set(key);
            ASSERT_TRUE(vs_.HasShader(key)) << c.name << " caps " << caps;
            // Slot 8 fills with constant 7: opaque red wherever the quad lands.
            EXPECT_TRUE(Near(DrawCentre(8, std::string(c.name) + (caps ? "_fogA" : "")), FromArgb(0xFFFF0000)))
                << c.name;
        }
    }
}

// Every key the manager forms translates (EveryKeyTest.cpp), so the device's
// refusal is shown with a text of its own: the old skinning text that read
// the normal without declaring it. The refusal gives its reason and no
// shader, and drawing goes on without one. (The manager's report of a
// refusal is ShaderMgrTest's.)
TEST_F(ShaderDrawTest, ATextTheDeviceRefusesGivesNoShaderAndDrawingGoesOn) {
    const std::string text =
        "vs_1_1\n\ndcl_position v0\ndcl_blendweight v1\ndcl_blendindices v7\n"
        "dp3 r9.x, v2, c[42]\nm4x4 oPos, v0, c[0]\n";
    gfx::VertexShader* shader = nullptr;
    gfx::ShaderError error;
    EXPECT_TRUE(gfx::Failed(dev_->CreateVertexShader(text, &shader, &error)));
    EXPECT_EQ(shader, nullptr);
    EXPECT_EQ(error.message, "line 6: input v2 is not declared");
    dev_->SetVertexShader(nullptr);
    dev_->SetVertexDeclaration(decl_);
    dev_->SetStreamSource(0, vb_, 0, sizeof(KeyVertex));
    EXPECT_EQ(dev_->DrawPrimitive(PT_TRIANGLELIST, 0, 2), S_OK);
}

TEST_F(ShaderDrawTest, WaterShaderTranslatesAndDraws) {
    ASSERT_TRUE(vs_.HasWaterShader());
    vs_.Set(0x800000);
    EXPECT_TRUE(Near(DrawCentre(8, "water"), FromArgb(0xFFFF0000)));
}

TEST_F(ShaderDrawTest, PixelSlotsTranslateAndComputeTheirColours) {
    for (uint32_t slot = 1; slot <= 9; ++slot) {
        ASSERT_NE(ps_.GetSlot(slot), nullptr) << slot;
        EXPECT_TRUE(static_cast<PCProgrammablePixelShader*>(ps_.GetSlot(slot))->HasShader()) << slot;
    }
    // Vertex colour (r 0x40, g 0x20, b 0x10, a 0x80) into oD0, white textures on stages 0-3.
    vs_.Set(kTransformed | 0x20000 | (1u << 20));
    struct Case {
        uint32_t slot;
        uint32_t argb;
    };
    const Case cases[] = {
        {1, 0x80804020},  // colour x texture x 2, alpha colour x texture
        {2, 0x66666666},  // c0..c3 (0.1) x white, summed: 0.4
        {3, 0x80402010},  // colour, alpha colour x texture
        {4, 0x80402010},  // texture x colour, alpha colour
        {5, 0x80FFFFFF},  // texture, alpha of the colour
        {6, 0xFF333333},  // texture alpha 1 picks 2 x c0 x texture 1
        {8, 0xFFFF0000},  // constant 7
        {9, 0x66666666},  // 2 x c0 x texture 0 + 2 x c0 x texture 1
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Near(DrawCentre(c.slot, "slot" + std::to_string(c.slot)), FromArgb(c.argb), 3)) << c.slot;
    }
    // Slot 7 (the water surface) takes its coordinates as a colour: opaque, and drawn.
    const Pixel water = DrawCentre(7, "slot7");
    EXPECT_EQ(water.a, 255);
    EXPECT_FALSE(Near(water, FromArgb(kClear), 8));
    // Slot 0: no shader, texture x diffuse x 2 on stage 0.
    EXPECT_TRUE(Near(DrawCentre(0, "slot0"), FromArgb(0x80804020), 3));
}

}  // namespace
