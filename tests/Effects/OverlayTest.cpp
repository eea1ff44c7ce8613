/*
 * Drives the overlay host effect (kind 24) and the elements in its slots through the GFX_Overlay
 * functions, then compares the recorded draws with hand-worked pixels, colours and triangles. The
 * fixture makes a fresh world current and creates the host in that world's screen list, because
 * the overlay functions are handed an owner, a host id and a slot but no list. Time comes from
 * g_cycles, which stands still unless a test adds to it. Element lifetime is followed through
 * g_destroyed, raised by the destructor of CountedElement.
 */
#include "EffectsFixture.h"
#include "Extern/Base/common/src/base/clock.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXoverlay.h"

namespace fxtest {
namespace {

uint64_t g_cycles = 1000;
uint64_t TestClock() { return g_cycles; }

int g_destroyed = 0;
struct CountedElement : OverlayElement {
    CountedElement() : OverlayElement(GFX_C_Overlay_Shown) {}
    ~CountedElement() override { ++g_destroyed; }
    void Draw(OverlayHostEffect*) override {}
};

class Overlay : public EffectsTest {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        world_ = OBJ_New<WOR_tdst_World>();
        saved_world_ = WOR_gpst_CurrentWorld;
        WOR_gpst_CurrentWorld = world_;
        PC_SetStopwatchClock(TestClock);
        g_cycles = 1000;
        g_destroyed = 0;
        material_ = Multi(40);
        owner_ = Owner(material_);
        EXPECT_EQ(GFX_CreateWithId(&world_->pst_ScreenEffects, 24, kHost, owner_), kHost);
        GFX_SetFlag(&world_->pst_ScreenEffects, kHost, 0, 1);
        host_ = static_cast<OverlayHostEffect*>(GFX_SelectById(&world_->pst_ScreenEffects, kHost)->p_Data);
        GFX_SetFloatParam(&world_->pst_ScreenEffects, kHost, 24001, FloatBits(1.0f));
    }
    // Effects go first, since the three list heads lie inside world_ and GFX_RemoveAll needs them;
    // only then is the world freed and the saved one made current again.
    void TearDown() override {
        for (EffectRecord** l : {&world_->pst_SceneEffects, &world_->pst_ScreenEffects, &world_->pst_LateEffects})
            GFX_RemoveAll(l, 0);
        OBJ_Free(world_);
        WOR_gpst_CurrentWorld = saved_world_;
        PC_SetStopwatchClock(nullptr);
        EffectsTest::TearDown();
    }
    void Frame() { GFX_RenderAll(&world_->pst_ScreenEffects, 1); }
    static uint64_t Half() { return zun::Clock::GetInstance()->GetCyclesPerSecond() / 2; }

    static constexpr int32_t kHost = 40;
    WOR_tdst_World* world_ = nullptr;
    WOR_tdst_World* saved_world_ = nullptr;
    GraphicObject* material_ = nullptr;
    OBJ_tdst_GameObject* owner_ = nullptr;
    OverlayHostEffect* host_ = nullptr;
};

// Each frame moves uc_Flash by 9, upwards during the first half second after GFX_OverlayRestart
// and downwards after it. The direction comes from the clock and the step from the frame, which is
// why frames with a standing clock still change the level.
TEST_F(Overlay, FlashRisesForHalfASecondThenFalls) {
    GFX_OverlayCreateKind1(owner_, kHost, 0, 0, 0, 0, 0.1f, 0.1f, 0, -1);
    OverlayElement* e = GFX_OverlayElementAt(owner_, kHost, 0);
    ASSERT_NE(e, nullptr);
    e->ul_Flags |= GFX_C_Overlay_FlashPass | GFX_C_Overlay_Glow;
    Frame();
    EXPECT_EQ(e->uc_Flash, 0);  // not running: flags dropped
    EXPECT_EQ(e->ul_Flags & (GFX_C_Overlay_FlashPass | GFX_C_Overlay_Glow), 0u);
    GFX_OverlayRestart(owner_, kHost, 0);
    std::vector<int> levels;
    for (int i = 0; i < 15; ++i) {  // 0.25 s at 60 frames per second
        g_cycles += Half() / 30;
        Frame();
        levels.push_back(e->uc_Flash);
    }
    for (int i = 0; i < 15; ++i) EXPECT_EQ(levels[static_cast<size_t>(i)], 9 * (i + 1));
    // The level stands at 135 after the fifteen frames; twenty more steps of 9 would make 315, so
    // 255 shows the cap.
    for (int i = 0; i < 20; ++i) Frame();  // the clock stands: still rising, capped
    EXPECT_EQ(e->uc_Flash, 255);
    // Now 0.75 s have passed since the restart, beyond the rising half second, so the next frame
    // takes 9 off the 255.
    g_cycles += Half();
    Frame();
    EXPECT_EQ(e->uc_Flash, 246);
    // Set by hand so that the last check can show the end of the flash clearing it.
    e->ul_Flags |= GFX_C_Overlay_Glow;
    e->uc_Flash = 9;
    Frame();  // the step is not below what is left: the flash ends
    EXPECT_EQ(e->uc_Flash, 0);
    EXPECT_FALSE(e->st_FlashTimer.b_Running);
    EXPECT_EQ(e->ul_Flags & GFX_C_Overlay_Glow, 0u);
}

// The arguments after the slot are the flash material, the level and the highlight material. The
// level is stored in a byte and so is limited to 0-255 first: plain truncation would turn 300 into
// 44 and -5 into 251.
TEST_F(Overlay, SetBytesClampsTheLevel) {
    GFX_OverlayCreateKind4(owner_, kHost, 3, 1, 0, 0, 0.1f, 0.1f, 0, -1);
    struct Case {
        int32_t level;
        uint8_t stored;
    };
    for (const Case& c : {Case{300, 255}, Case{-5, 0}, Case{128, 128}}) {
        GFX_OverlaySetBytes(owner_, kHost, 3, 7, c.level, 9);
        const OverlayElement* e = GFX_OverlayElementAt(owner_, kHost, 3);
        EXPECT_EQ(e->uc_Level, c.stored);
        EXPECT_EQ(e->c_FlashMaterial, 7);
        EXPECT_EQ(e->c_HighlightMaterial, 9);
    }
}

// GFX_OverlayAttach takes over the element in every case tried here, whether or not it ends up in
// a slot, so the test never frees one. The count goes to 1 when slot 5 is replaced, 4 after three
// bad slots, 5 after the unknown host 41, 6 after id 42 and 7 when the host goes with the element
// still in slot 5.
TEST_F(Overlay, AttachingReplacesAndOutOfRangeSlotsAreIgnored) {
    GFX_OverlayAttach(owner_, kHost, 5, new (OBJ_p_Alloc(sizeof(CountedElement))) CountedElement);
    EXPECT_EQ(g_destroyed, 0);
    GFX_OverlayAttach(owner_, kHost, 5, new (OBJ_p_Alloc(sizeof(CountedElement))) CountedElement);
    EXPECT_EQ(g_destroyed, 1);
    // Slots outside 0-63 and unknown hosts destroy the new element at once.
    for (int32_t index : {-1, 64, 1000}) {
        GFX_OverlayAttach(owner_, kHost, index, new (OBJ_p_Alloc(sizeof(CountedElement))) CountedElement);
        GFX_OverlaySetFlags(owner_, kHost, index, 0xFF, 0);
        EXPECT_EQ(GFX_OverlayGetFlags(owner_, kHost, index), 0u);
    }
    EXPECT_EQ(g_destroyed, 4);
    GFX_OverlayAttach(owner_, 41, 0, new (OBJ_p_Alloc(sizeof(CountedElement))) CountedElement);
    EXPECT_EQ(g_destroyed, 5);
    // A host id that names another type is no host.
    ASSERT_EQ(GFX_CreateWithId(&world_->pst_ScreenEffects, 25, 42, nullptr), 42);
    GFX_OverlayAttach(owner_, 42, 0, new (OBJ_p_Alloc(sizeof(CountedElement))) CountedElement);
    EXPECT_EQ(g_destroyed, 6);
    EXPECT_EQ(GFX_OverlayGetFloat(owner_, 42, 0), 0.0f);
    // Freeing the host destroys what its slots hold.
    GFX_Unlink(&world_->pst_ScreenEffects, kHost);
    EXPECT_EQ(g_destroyed, 7);
}

TEST_F(Overlay, ScriptOperationsReachTheElement) {
    GFX_OverlayCreateKind2(owner_, kHost, 2, 0x1, 0.1f, 0.2f, 0.3f, 0.4f, 5, -1);
    // The first mask is set and the second cleared, so 0x1 turns into 0x30.
    GFX_OverlaySetFlags(owner_, kHost, 2, 0x30, 0x1);
    EXPECT_EQ(GFX_OverlayGetFlags(owner_, kHost, 2), 0x30u);
    GFX_OverlaySetFloat(owner_, kHost, 2, 0.75f);
    GFX_OverlaySetFloat2(owner_, kHost, 2, -2.0f);
    GFX_OverlayCall3(owner_, kHost, 2, 6.0f);
    EXPECT_EQ(GFX_OverlayGetFloat(owner_, kHost, 2), 0.75f);
    EXPECT_EQ(GFX_OverlayGetFloat2(owner_, kHost, 2), -2.0f);
    EXPECT_EQ(GFX_OverlayGetValue(owner_, kHost, 2), 6.0f);
    GFX_OverlayCall5(owner_, kHost, 2, 1, 2, 3, 4, 8, 9);
    auto* c = dynamic_cast<OverlayCounterElement*>(GFX_OverlayElementAt(owner_, kHost, 2));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->f_W, 3.0f);
    EXPECT_EQ(c->c_SecondMaterial, 9);
    EXPECT_EQ(GFX_OverlayGetValue(owner_, kHost, 7), 0.0f);  // empty slot
}

// With c_Material 5, a value of 2.8 is rounded up to 3 and gives 5 + 3 = 8, while 10 gives 5 on
// the first element and 5 + 10 = 15 on the second. A count of 0 still draws, with four triangles
// instead of two.
TEST_F(Overlay, CounterShowsItsCountAsSubMaterial) {
    struct Case {
        float value;
        int32_t element0;
        size_t triangles0;
        size_t elements;
    };
    // 2.8 shows c_Material + 3; 15.8 counts as 0 (the lower half mirrored in);
    // 10 puts the count on a second element.
    for (const Case& c : {Case{2.8f, 8, 2, 1}, Case{15.8f, 5, 4, 1}, Case{0.0f, 5, 4, 1}, Case{10.0f, 5, 2, 2}}) {
        SCOPED_TRACE(c.value);
        Draws().clear();
        GFX_OverlayCreateKind2(owner_, kHost, 1, GFX_C_Overlay_Shown, 0.1f, 0.1f, 0.05f, 0.05f, 5, -1);
        GFX_OverlayCall3(owner_, kHost, 1, c.value);
        Frame();
        ASSERT_EQ(Draws().size(), 1u);
        const Draw& d = Draws()[0];
        ASSERT_EQ(d.elements.size(), c.elements);
        EXPECT_EQ(d.elements[0].material, c.element0);
        EXPECT_EQ(d.elements[0].triangles.size(), c.triangles0);
        EXPECT_EQ(d.elements[0].triangles[0], (Tri{2, 1, 3}));
        if (c.elements == 2) {
            EXPECT_EQ(d.elements[1].material, 15);
        }
        EXPECT_EQ(d.material, material_);
        EXPECT_EQ(d.colors[0], 0xFF808080u);
    }
}

TEST_F(Overlay, BarStripFillAndColours) {
    // x 80, y 60, w 80, h 30 on 800 x 600 (host at 0, 0).
    GFX_OverlayCreateKind1(owner_, kHost, 0, GFX_C_Overlay_Shown, 0.1f, 0.1f, 0.1f, 0.05f, 2, 3);
    GFX_OverlaySetFloat(owner_, kHost, 0, 0.2f);
    Frame();
    ASSERT_EQ(Draws().size(), 2u);  // the strip, then the fill
    const Draw& strip = Draws()[0];
    const Draw& fill = Draws()[1];
    ASSERT_EQ(strip.points.size(), 12u);
    const float x = 80, w = 80, y = 60, h = 30;
    // The threshold, (0.93625 - 1) / 3 + 0.4 = 0.37875, is the value where the two ways to place
    // the fill's end meet. Below it the end lies at 0.8125 * value / t + 0.03 of w, above it at
    // 0.90625 + 3 * (value - 0.4), and at t both give 0.8425.
    const float t = (0.09375f + 0.8125f + 0.03f - 1.0f) / 3.0f + 0.4f;
    const float inner = x + w * 0.2f / t * 0.8125f;
    EXPECT_NEAR(strip.points[6].x, inner, 1e-3f);
    EXPECT_NEAR(strip.points[4].x, inner + 0.03f * w, 1e-3f);
    EXPECT_NEAR(strip.points[2].x, x + w + w * 3.0f * (1.0f - 0.4f), 1e-3f);
    EXPECT_NEAR(strip.points[8].x, x + w * 0.8125f, 1e-3f);
    EXPECT_NEAR(strip.points[10].x, x + w * 3.0f * 0.6f + w * (1.0f - 0.09375f), 1e-3f);
    EXPECT_NEAR(strip.points[1].y, y + h, 1e-3f);
    EXPECT_NEAR(strip.uvs[6].first, 0.8125f * 0.2f / t, 1e-5f);
    EXPECT_EQ(strip.elements[0].material, 2);
    EXPECT_EQ(strip.elements[0].triangles,
              (std::vector<Tri>{{0, 1, 8}, {1, 8, 9}, {8, 9, 10}, {9, 10, 11}, {10, 11, 2}, {11, 2, 3}}));
    // Points 4 and 5 close the fill with alpha 0, so it fades out over its last 0.03 * 80 = 2.4
    // pixels.
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(strip.colors[i], i == 4 || i == 5 ? 0u : 0xFF808080u) << i;
    EXPECT_EQ(fill.elements[0].material, 3);
    EXPECT_EQ(fill.elements[0].triangles, (std::vector<Tri>{{0, 1, 6}, {1, 6, 7}, {6, 7, 4}, {7, 4, 5}}));

    // Above the threshold the fill runs through the left cap end.
    Draws().clear();
    GFX_OverlaySetFloat(owner_, kHost, 0, 0.5f);
    Frame();
    ASSERT_EQ(Draws().size(), 2u);
    EXPECT_EQ(Draws()[1].elements[0].triangles.size(), 6u);
    // 0.5 lies 0.1 above 0.4, so the end is at 80 + 80 * (0.90625 + 0.3) = 176.5.
    EXPECT_NEAR(Draws()[1].points[4].x, x + w * (1.0f - 0.09375f + 3.0f * 0.1f), 1e-3f);
}

// At 0.37 the highlight draw carries a second element, the glow quad, whose points follow the
// bar's own twelve. The fill material is -1, which leaves the fill out and makes the highlight the
// second draw.
TEST_F(Overlay, BarGlowBelowFourTenths) {
    GFX_OverlayCreateKind1(owner_, kHost, 0, GFX_C_Overlay_Shown, 0.1f, 0.1f, 0.1f, 0.05f, 2, -1);
    OverlayElement* e = GFX_OverlayElementAt(owner_, kHost, 0);
    GFX_OverlaySetBytes(owner_, kHost, 0, -1, 255, 4);
    GFX_OverlaySetFloat(owner_, kHost, 0, 0.37f);
    // The timer has to run before the frame is drawn, because a frame whose flash is not running
    // drops the glow flag.
    GFX_OverlayRestart(owner_, kHost, 0);
    e->ul_Flags |= GFX_C_Overlay_Glow;
    e->uc_Flash = 191;  // 200 after this frame's step
    Frame();
    ASSERT_EQ(e->uc_Flash, 200);
    ASSERT_EQ(Draws().size(), 2u);  // the strip, then the highlight with the glow
    const Draw& d = Draws()[1];
    ASSERT_EQ(d.elements.size(), 2u);
    EXPECT_EQ(d.elements[0].material, 4);
    EXPECT_EQ(d.elements[1].material, 31);
    EXPECT_EQ(d.elements[1].triangles.size(), 2u);
    // 255 * 200 * 256 / 65536 is 199.2, kept as 199; the glow takes 0.4 of it, 79, and 0.4 of the
    // grey 128, 51.
    const uint32_t flash = (255u * 200u * 256u) >> 16;  // host 255, flash 200, level 255 as 256
    EXPECT_EQ(d.colors[0] >> 24, flash);
    const auto glow = static_cast<uint32_t>(static_cast<float>(flash) * 0.4f);
    const auto g = static_cast<uint32_t>(128.0f * 0.4f);
    EXPECT_NEAR(static_cast<double>(d.colors[12] >> 24), glow, 1.0);
    EXPECT_NEAR(static_cast<double>(d.colors[12] & 0xFF), g, 1.0);
    // Half-size 0.4 h e and 0.453125 h e, scaled by 0.4.
    const float ee = 200.0f / 255.0f;
    EXPECT_NEAR(d.points[13].x - d.points[12].x, 2 * 0.4f * 30.0f * ee * 0.4f, 0.01f);
    EXPECT_NEAR(d.points[14].y - d.points[13].y, 2 * 0.453125f * 30.0f * ee * 0.4f, 0.01f);
}

TEST_F(Overlay, ObjectElementLayerOpacities) {
    // Both layers start at the full 5-bit alpha, 0xF800 >> 11 = 31. Host opacity 0.5 makes that
    // 15, and the element's own 0.5 on top makes it 7.75, kept as 7.
    SingleMaterial* s = Single({{0, 0xF800u}, {0, 0xF800u}});
    MeshRecord* mesh = MESH_Create(3, 0, 1, 0);
    OBJ_tdst_GameObject* o = Owner(&s->st_Header);
    o->pst_Base->pst_Visual->pst_GO = GOBJ_CallAddRef(&mesh->st_Header);
    o->pst_Matrices[0].T = {1, 2, 3};
    GFX_OverlayCreateObject2(o, kHost, 6, GFX_C_Overlay_Shown);
    GFX_OverlaySetFloat(o, kHost, 6, 0.5f);
    GFX_SetFloatParam(&world_->pst_ScreenEffects, kHost, 24001, FloatBits(0.5f));
    const MATH_tdst_Vector at{10, 20, 30};
    GFX_SetRefParam(&world_->pst_ScreenEffects, kHost, 24200, &at);
    std::vector<uint32_t> seen;
    MATH_tdst_Vector drawn_at{};
    // The position is changed just for the draw and put back afterwards, so it is read from inside
    // the draw, together with the layer alphas.
    g_on_draw = [&] {
        for (MaterialLayer* l = s->pst_FirstLayer; l; l = l->pst_Next) seen.push_back(l->uw_Alpha >> 11);
        drawn_at = o->pst_Matrices[0].T;
    };
    Frame();
    // Every layer at the host opacity, the last one also by the fade element's value.
    EXPECT_EQ(seen, (std::vector<uint32_t>{15, 7}));
    // Without host flag 0x100 the offset is the host position: x and z add, y replaces.
    EXPECT_EQ(drawn_at.x, 11.0f);
    EXPECT_EQ(drawn_at.y, 20.0f);
    EXPECT_EQ(drawn_at.z, 33.0f);
    EXPECT_EQ(o->pst_Matrices[0].T.x, 1.0f);  // restored

    // With flag 0x100 every layer takes the element's factor.
    seen.clear();
    GFX_OverlaySetFlags(o, kHost, 6, GFX_C_Overlay_AllLayers, 0);
    Frame();
    EXPECT_EQ(seen, (std::vector<uint32_t>{7, 7}));
}

}  // namespace
}  // namespace fxtest
