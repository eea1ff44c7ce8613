// Materials and image drawing: textures shared by file name, read from the
// data pack or the disk, and images drawn as one scaled quad.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "MenuFixture.h"
#include "MenuRenderer.h"
#include "Menus/Common/MNU_DisplayStack.h"
#include "Menus/Engine/MNU_MaterialVorl.h"

using namespace menutest;

namespace {

// Builds materials and images against a recording renderer and checks the quads, texture calls and
// log lines that result. Materials ask the renderer for a texture by file name and hold a counted
// reference to it, while images borrow a material by raw pointer and turn their rectangle into one
// quad on Draw. Expected corners follow from a 640 by 480 menu space scaled to the renderer's
// screen size. A material must outlive the images that point to it.
struct Images : MenuTest {
    std::unique_ptr<RecordingRenderer> renderer;
    void SetUp() override {
        MenuTest::SetUp();
        renderer = std::make_unique<RecordingRenderer>();
        UsePack({{"menu/texture/pic.tga", "not really an image"}, {"menu/texture/other.tga", "another"}});
    }
    // The base tears down while the renderer still exists; the renderer goes last.
    void TearDown() override {
        MenuTest::TearDown();
        renderer.reset();
    }
    // The root and file are joined as they stand, so the root needs its trailing backslash. The
    // pack entry is found although its name is lower case with forward slashes.
    std::unique_ptr<MNU_CMaterialVorl> Material(const char* file, uint8_t blend = 2) {
        auto m = std::make_unique<MNU_CMaterialVorl>();
        m->SetName("M");
        m->SetBlendOp(blend);
        m->LoadTexture(nullptr, "Menu\\Texture\\", file);
        return m;
    }
    // The rectangle's order is left, right, top, bottom, so {10, 20, 30, 40} is 10 wide and 10
    // high.
    static std::unique_ptr<MNU_CImageVorl> Image(MNU_CMaterial* material, MNU_SRect rect) {
        auto image = std::make_unique<MNU_CImageVorl>();
        image->m_pMaterial = material;
        image->GetImageData()->m_Rect = rect;
        return image;
    }
};

TEST_F(Images, ScaledRectangleUsesTheHalfPixelConvention) {
    renderer->screen_width = 1280;
    renderer->screen_height = 960;
    auto m = Material("pic.tga");
    auto image = Image(m.get(), {10, 20, 30, 40});
    image->Draw();
    ASSERT_EQ(renderer->quads.size(), 1u);
    const Quad& q = renderer->quads[0];
    // The scale is 1280 / 640 = 2, so left 10 becomes 20 and then 19.5 after the half pixel; top
    // 30 becomes 60 and then 59.5.
    EXPECT_FLOAT_EQ(q.x0, 19.5f);
    EXPECT_FLOAT_EQ(q.y0, 59.5f);
    EXPECT_FLOAT_EQ(q.x1, 39.5f);
    EXPECT_FLOAT_EQ(q.y1, 79.5f);
    EXPECT_EQ(q.texture, m->GetTexture());
    EXPECT_EQ(q.blend, 1u);
    // Non-whole scales round outwards.
    renderer->quads.clear();
    renderer->screen_width = 800;
    renderer->screen_height = 600;
    image->Draw();
    ASSERT_EQ(renderer->quads.size(), 1u);
    // At a scale of 1.25, left 10 gives 12.5, floored to 12 and drawn at 11.5. Right 20 gives
    // exactly 25, which the rounding leaves alone.
    EXPECT_FLOAT_EQ(renderer->quads[0].x0, std::floor(12.5f) - 0.5f);
    EXPECT_FLOAT_EQ(renderer->quads[0].x1, std::ceil(25.0f) - 0.5f);
    EXPECT_FLOAT_EQ(renderer->quads[0].y1, std::ceil(50.0f) - 0.5f);
}

TEST_F(Images, BlendOperationsMapToRendererModes) {
    // Operations 0, 3, 4 and 5 share mode 0, and values past the known ones, such as 255, end in
    // mode 4 like 1, 6 and 7.
    struct Case {
        uint8_t op;
        uint32_t mode;
    } cases[] = {{0, 0}, {1, 4}, {2, 1}, {3, 0}, {4, 0}, {5, 0}, {6, 4}, {7, 4}, {255, 4}};
    auto m = Material("pic.tga");
    auto image = Image(m.get(), {0, 10, 0, 10});
    for (const Case& c : cases) {
        m->SetBlendOp(c.op);
        renderer->quads.clear();
        image->Draw();
        ASSERT_EQ(renderer->quads.size(), 1u);
        EXPECT_EQ(renderer->quads[0].blend, c.mode) << int(c.op);
    }
    EXPECT_EQ(MNU_CMaterial().m_BlendOp, 2) << "the default";
}

TEST_F(Images, MaterialsOfOneFileShareOneTexture) {
    auto a = Material("pic.tga");
    auto b = Material("pic.tga");
    // The second material adds a find but no create, which shows that it took the existing
    // texture.
    EXPECT_EQ(renderer->calls, (std::vector<TextureCall>{{"find", "pic.tga", 0},
                                                          {"create", "pic.tga", 2},
                                                          {"find", "pic.tga", 0}}));
    // The pack's bytes reach the renderer unchanged; decoding them is not the material's work.
    EXPECT_EQ(renderer->created_bytes.at(0), std::vector<uint8_t>({'n', 'o', 't', ' ', 'r', 'e', 'a', 'l', 'l', 'y', ' ',
                                                                  'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}));
    EXPECT_EQ(a->GetTexture(), b->GetTexture());
    EXPECT_EQ(renderer->RefCount("pic.tga"), 2);
    EXPECT_STREQ(a->GetPath(), "Menu\\Texture\\pic.tga");
    int16_t w = 0, h = 0;
    a->GetSize(w, h);
    // The pack entry is plain text, so this size comes from the recording renderer. The tiling
    // test divides its region by the same 64 x 32.
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 32);
    // Each destroyed material gives back one reference, so the count falls from 2 to 1 to 0.
    a.reset();
    EXPECT_EQ(renderer->RefCount("pic.tga"), 1);
    b.reset();
    EXPECT_EQ(renderer->RefCount("pic.tga"), 0);
    // Loading again lets the old texture go first.
    auto c = Material("pic.tga");
    c->LoadTexture(nullptr, "Menu\\Texture\\", "other.tga");
    EXPECT_EQ(renderer->RefCount("pic.tga"), 0);
    EXPECT_EQ(renderer->RefCount("other.tga"), 1);
}

TEST_F(Images, DiskFilesAndFailures) {
    std::filesystem::create_directories("Disk");
    { std::ofstream("Disk/Only.tga") << "bytes"; }
    { std::ofstream("Disk/Empty.tga"); }
    // A null log marks the case that loads; the others must leave the texture null and log their
    // text.
    struct Case {
        const char* root;
        const char* file;
        bool loads;
        const char* log;
    } cases[] = {
        {"Disk\\", "Only.tga", true, nullptr},
        {"Disk\\", "Missing.tga", false, "Texture file 'Disk\\Missing.tga' was not found"},
        {"Disk\\", "Empty.tga", false, "Texture file 'Disk\\Empty.tga' is empty"},
        {"Menu\\Texture\\", "..\\..\\Disk\\Only.tga", false, "Unable to load 'Menu\\Texture\\..\\..\\Disk\\Only.tga'"},
        {"", "/etc/passwd", false, "Unable to load '/etc/passwd'"},
        {"", "C:\\x.tga", false, "Unable to load 'C:\\x.tga'"},
    };
    // A fresh material for each case keeps an earlier texture from hiding a failed load.
    for (const Case& c : cases) {
        MNU_CMaterialVorl m;
        m.SetName("M");
        m.LoadTexture(nullptr, c.root, c.file);
        EXPECT_EQ(m.GetTexture() != nullptr, c.loads) << c.file;
        if (c.log) {
            EXPECT_NE(Log().find(c.log), std::string::npos) << c.file << "\n" << Log();
            EXPECT_NE(Log().find("[Error] MNU_CMaterialVorl::LoadTexture() - Unable to load"), std::string::npos);
        }
    }
    EXPECT_EQ(renderer->created_bytes.size(), 1u) << "only the file that loaded made a texture";
    // A file the renderer cannot make leaves the material without texture.
    renderer->fail_creation = true;
    auto m = Material("other.tga");
    EXPECT_EQ(m->GetTexture(), nullptr);
    auto image = Image(m.get(), {0, 10, 0, 10});
    // A material without a texture is skipped like no material at all: no quad is recorded.
    image->Draw();
    EXPECT_TRUE(renderer->quads.empty());
    // A path longer than the buffer is cut, not overrun.
    MNU_CMaterialVorl longer;
    longer.SetName("L");
    longer.LoadTexture(nullptr, std::string(300, 'a'), "b.tga");
    // The 300 letters of the root fill all 255 places, so nothing of the file name is left in the
    // path.
    EXPECT_EQ(std::string(longer.GetPath()), std::string(255, 'a'));
}

TEST_F(Images, OwnRectangleKeepsKeyframedRotationColoursAndTiling) {
    auto m = Material("pic.tga");
    m->m_Region[0] = 0, m->m_Region[1] = 32, m->m_Region[2] = 8, m->m_Region[3] = 24;  // l, r, t, b of 64 x 32
    auto image = Image(m.get(), {100, 200, 100, 200});
    MNU_CImageData& data = *image->GetImageData();
    data.SetRotation(90.0f);
    data.m_Colors[0] = 0x11111111u, data.m_Colors[1] = 0x22222222u, data.m_Colors[2] = 0x33333333u,
    data.m_Colors[3] = 0x44444444u;
    data.m_fTilingU = 2.0f;
    data.m_fOffsetV = 0.25f;
    // The arguments are x, y, width and height: 5 + 10 gives the right edge 15, drawn at 14.5.
    // This replaces the place from the key, 100 to 200, and nothing else.
    image->SetRect(5.0f, 6.0f, 10.0f, 20.0f);
    image->Draw();
    ASSERT_EQ(renderer->quads.size(), 1u);
    const Quad& q = renderer->quads[0];
    EXPECT_FLOAT_EQ(q.x0, 4.5f);
    EXPECT_FLOAT_EQ(q.y0, 5.5f);
    EXPECT_FLOAT_EQ(q.x1, 14.5f);
    EXPECT_FLOAT_EQ(q.y1, 25.5f);
    EXPECT_FLOAT_EQ(q.tu0, 0.0f);
    // Top 8 of 32 texels is 0.25, and the V offset adds another 0.25. The U tiling instead
    // multiplies: 32 / 64 * 2 = 1.
    EXPECT_FLOAT_EQ(q.tv0, 0.25f + 0.25f);
    EXPECT_FLOAT_EQ(q.tu1, 0.5f * 2.0f);
    EXPECT_FLOAT_EQ(q.tv1, 0.5f + 0.5f);
    EXPECT_EQ(std::vector<uint32_t>(q.c, q.c + 4),
              (std::vector<uint32_t>{0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u}));
    // The image data holds degrees and the quad radians, so 90 arrives as about 1.5708.
    EXPECT_FLOAT_EQ(q.angle, 90.0f * 0.017453292f);
}

TEST_F(Images, NoRegionStretchesTheFirstTexel) {
    auto m = Material("pic.tga");
    auto image = Image(m.get(), {0, 640, 0, 480});
    image->Draw();
    ASSERT_EQ(renderer->quads.size(), 1u);
    const Quad& q = renderer->quads[0];
    // A region left at zero is not replaced by the texture's size, so all four coordinates stay 0.
    EXPECT_EQ(std::vector<float>({q.tu0, q.tv0, q.tu1, q.tv1}), std::vector<float>(4, 0.0f));
    EXPECT_FLOAT_EQ(q.x1, 639.5f);
}

TEST_F(Images, OverrideMaterialAndDisplayStackPlaceTheImage) {
    auto own = Material("pic.tga");
    auto other = Material("other.tga");
    auto image = Image(own.get(), {10, 20, 30, 40});
    MNU_CDisplayStack::Push(MNU_CPositionData(100, 200, 0.0f));
    MNU_CDisplayStack::m_pMaterialOverride = other.get();
    image->Draw();
    // The override and the stack are static, so both are undone before the next draw; an override
    // left set would supply a material to the image that has none.
    MNU_CDisplayStack::m_pMaterialOverride = nullptr;
    MNU_CDisplayStack::Drop();
    image->m_pMaterial = nullptr;
    image->Draw();
    ASSERT_EQ(renderer->quads.size(), 1u) << "without a material nothing is drawn";
    EXPECT_EQ(renderer->quads[0].texture, other->GetTexture());
    // The pushed position is added to the rectangle: 100 + 10 - 0.5 across and 200 + 30 - 0.5
    // down.
    EXPECT_FLOAT_EQ(renderer->quads[0].x0, 109.5f);
    EXPECT_FLOAT_EQ(renderer->quads[0].y0, 229.5f);
}

TEST_F(Images, DefaultMaterialSharesItsTexture) {
    auto def = Material("pic.tga");
    auto old = Material("other.tga");
    auto holder = Material("other.tga");  // holds the old default's texture
    MNU_CMaterialVorl empty;
    empty.SetName("E");
    holder->ShareTexture(def.get(), old.get());
    empty.ShareTexture(def.get(), old.get());
    EXPECT_EQ(holder->GetTexture(), def->GetTexture());
    EXPECT_EQ(empty.GetTexture(), def->GetTexture());
    // Sharing with itself must neither drop nor add a reference; the count of 3 below is def,
    // holder and empty.
    def->ShareTexture(def.get(), old.get());
    EXPECT_EQ(renderer->RefCount("pic.tga"), 3);
    // Only old still holds this texture, since holder gave its reference back when it switched.
    EXPECT_EQ(renderer->RefCount("other.tga"), 1);
    MNU_CMaterial unnamed;
    unnamed.SetName("");
    EXPECT_EQ(TakeAsserts(), (std::vector<std::string>{"szName && szName[0] != '\\0'"}));
}

}  // namespace
