/*
 * Checks what the text module draws: which characters become quads, where they land, and how
 * effects and boxes change them. The mesh type's render function is swapped for a probe that
 * copies the temporary mesh into a global list, so tests compare points and colours without a real
 * picture. The fixture sets up the display and camera, a font, and a frame time of half a second,
 * which sets the pace of the effects. A text is drawn once per display frame, so the frame counter
 * must advance before each new draw.
 */
#include <functional>

#include "fixtures/MenuProbe.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GFX/GFX.h"
#include "Libraries/Sdk/Sources/MATHs/MATHcolor.h"
#include "PCShell/PCtimer.h"
#include "PCShell/PCvideo.h"
#include "TextFixture.h"
#include "fixtures/RecordingDriver.h"

namespace texttest {
namespace {

// One draw of the temporary mesh through the text module's object.
struct Drawn {
    std::vector<MATH_tdst_Vector> points;
    std::vector<uint32_t> colors;
    std::vector<int32_t> element_triangles;
    GraphicObject* material;
};
// Filled by the probe and emptied in SetUp, so each test sees only its own draws.
std::vector<Drawn> g_drawn;
void (*g_mesh_render)(OBJ_tdst_GameObject*) = nullptr;

// Stands in for the mesh renderer and records only draws made through the text module's own
// object. The arrays are copied, so a record stays valid when the temporary mesh is filled again.
void Probe(OBJ_tdst_GameObject* o) {
    const MeshRecord* m = GFX_gpst_TempMesh;
    if (!m || o != TXO_GetModuleObject()) return;
    Drawn d;
    d.points.assign(m->dst_Point, m->dst_Point + m->l_NbPoints);
    // Point colours start at slot 1 of the array, so colors[0] belongs to point 0. Without colours
    // the list stays empty.
    if (m->dul_PointColors) d.colors.assign(m->dul_PointColors + 1, m->dul_PointColors + 1 + m->l_NbPoints);
    for (int32_t i = 0; i < m->l_NbElements; ++i) d.element_triangles.push_back(m->dst_Element[i].l_NbTriangles);
    d.material = o->pst_Base->pst_Visual->pst_Material;
    g_drawn.push_back(d);
}

class TextDraw : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        testsupport::RecordingDriver::Install(display.get());
        CurrentDisplay = display.get();
        DisplayCamera& c = display->st_Camera;
        c.ul_Flags = 0;  // orthographic, pixels as camera units
        c.f_CenterX = c.f_CenterY = 0.0f;
        c.f_FocalX = c.f_FocalY = 1.0f;
        c.f_Width = 640.0f;
        c.f_Height = 480.0f;
        DSP_MatrixStack_Init(&display->st_MatrixStack, nullptr);
        // The real function must be saved before it is replaced, as TearDown puts it back from
        // here.
        g_mesh_render = GraphicObjectTypeTable[GOBJ_C_Type_Mesh].pfn_Render;
        GraphicObjectTypeTable[GOBJ_C_Type_Mesh].pfn_Render = Probe;
        g_drawn.clear();
        TIM_gf_FrameTime = 0.5f;
        font = FontMaterial();
        text = Load(64);
        owner = Owner(text, font);
    }
    void TearDown() override {
        // The table is shared by the process; it is restored before the base class cleans up, so
        // the probe is out of the way by then.
        GraphicObjectTypeTable[GOBJ_C_Type_Mesh].pfn_Render = g_mesh_render;
        TextTest::TearDown();
        CurrentDisplay = nullptr;
        TIM_gf_FrameTime = 0.0f;
    }
    // One display frame.
    void Frame(OBJ_tdst_GameObject* o = nullptr) {
        // Without a new counter value a text already drawn in this frame is skipped.
        ++display->ul_FrameCounter;
        TXO_Render(o ? o : owner);
    }

    testsupport::TestDisplay display;
    GraphicObject* font = nullptr;
    TextObject2D* text = nullptr;
    OBJ_tdst_GameObject* owner = nullptr;
};

TEST_F(TextDraw, OneQuadPerShownCharacterOncePerFrame) {
    TXO_SetEntryText(owner, 0, "ABC");
    TXO_SetSelection(owner, 0, 1, 2);
    OBJ_tdst_GameObject* second = Owner(text, font);
    ++display->ul_FrameCounter;
    TXO_Render(owner);
    // The second owner shares the text in the same frame, so this call adds no draw.
    TXO_Render(second);
    ASSERT_EQ(g_drawn.size(), 1u);
    // Two shown characters make two quads of four points and two triangles each, all in one
    // element.
    EXPECT_EQ(g_drawn[0].points.size(), 8u);
    EXPECT_EQ(g_drawn[0].element_triangles, std::vector<int32_t>{4});
    EXPECT_EQ(g_drawn[0].material, font);
    // Both quads map back to their characters.
    EXPECT_EQ(text->pl_QuadMap[1], 0);
    EXPECT_EQ(text->pl_QuadMap[2], 1);
    // The map goes from character to quad; -1 marks A, which lies outside the shown range.
    EXPECT_EQ(text->pl_QuadMap[0], -1);
    Frame(second);
    EXPECT_EQ(g_drawn.size(), 2u);
    // The display's state is given back.
    EXPECT_EQ(display->st_MatrixStack.pst_Top, &display->st_MatrixStack.ast_Matrix[0]);
}

TEST_F(TextDraw, HorizontalPositionsArePulledTowardTheCentre) {
    TXO_SetEntryText(owner, 0, "A");
    TXO_SetEntryText(owner, 1, "B");
    const MATH_tdst_Vector middle{0.5f, 0.0f, 0.0f};
    TXO_SetEntryPosition(text, 1, &middle);
    Frame();
    ASSERT_EQ(g_drawn.size(), 1u);
    const auto& p = g_drawn[0].points;
    ASSERT_EQ(p.size(), 8u);
    // The pull keeps 0.65 of the distance to the centre: 0.5 - 0.5 x 0.65 = 0.175.
    EXPECT_FLOAT_EQ(p[0].x, 112.0f);  // 0.175 x 640
    EXPECT_FLOAT_EQ(p[4].x, 320.0f);  // the middle keeps its place
    // Edges are truncated, not sizes: the right edge at 112 + 20.8 becomes 132, which leaves 20.
    EXPECT_FLOAT_EQ(p[3].x - p[0].x, 20.0f);  // 32 pixels x 0.65
    // Top of the screen, y upward, then the camera's downward screen y.
    EXPECT_FLOAT_EQ(p[0].y, -480.0f);
    EXPECT_FLOAT_EQ(p[1].y, -464.0f);  // 24 pixels x 0.65 below, truncated
}

TEST_F(TextDraw, NothingWithoutFontMenuPageOrRequestedMovie) {
    TXO_SetEntryText(owner, 0, "A");
    const int32_t id = TXO_AddEffect(owner, 1, 0, 0, -1);
    TXO_SetEffectReal(owner, id, 150, 2.0f);
    OBJ_tdst_GameObject* plain = Owner(text);
    Frame(plain);
    EXPECT_TRUE(g_drawn.empty());
    EXPECT_EQ(text->ast_Effect[0].aul_P[1], 0u);  // the effect did not run
    {
        // The page lives only in this block, so the game is uncovered again for the movie check.
        menuprobe::Probe page;  // a menu page over the game
        page.Show();
        Frame();
        EXPECT_TRUE(g_drawn.empty());
    }
    VIDEO_Play("missing.int", 0, 0);
    Frame();
    EXPECT_TRUE(g_drawn.empty());
    VIDEO_Update();  // the movie cannot open: the request ends
    Frame();
    EXPECT_EQ(g_drawn.size(), 1u);
}

TEST_F(TextDraw, FadeOutAgesOnlyWhileDrawn) {
    TXO_SetEntryText(owner, 0, "\\c80FF0000\\A");
    const int32_t id = TXO_AddEffect(owner, 1, 0, 0, -1);
    TXO_SetEffectReal(owner, id, 150, 2.0f);
    Frame();
    EXPECT_EQ(g_drawn.back().colors[0], 0x80FF0000u);  // t = 0
    Frame();
    // The blend is the age over the duration, 0.5 / 2.0. The age grows after a draw, which is why
    // the first frame shows the plain colour.
    EXPECT_EQ(g_drawn.back().colors[0], MATH_BlendColor(0x80FF0000u, 0, 0.25f));
    TXO_SetEntryFlags(text, 0, TXO_C_Entry_Hidden);
    // Hidden frames do not age the effect. The two draws after them blend at 0.5 and 0.75, and the
    // fourth drawn half second completes the duration of 2.
    Frame();
    Frame();
    EXPECT_EQ(text->uc_NbEffects, 1);
    TXO_SetEntryFlags(text, 0, 0);
    Frame();
    EXPECT_EQ(text->uc_NbEffects, 1);
    Frame();
    // Two drawn seconds: its last run, then it removes itself.
    EXPECT_EQ(g_drawn.back().colors[0], MATH_BlendColor(0x80FF0000u, 0, 0.75f));
    EXPECT_EQ(text->uc_NbEffects, 0);
}

TEST_F(TextDraw, BlinkShowsColourBThenA) {
    TXO_SetEntryText(owner, 0, "A");
    const int32_t id = TXO_AddEffect(owner, 2, 0, 0, -1);
    TXO_SetEffectReal(owner, id, 150, 1.0f);
    TXO_SetEffectParam(owner, id, 200, 0xFFAAAAAAu);
    TXO_SetEffectParam(owner, id, 201, 0xFFBBBBBBu);
    // Each colour lasts the full time of 1.0, two frames of 0.5, before the other takes over.
    const uint32_t want[] = {0xFFBBBBBBu, 0xFFBBBBBBu, 0xFFAAAAAAu, 0xFFAAAAAAu, 0xFFBBBBBBu};
    for (uint32_t w : want) {
        Frame();
        EXPECT_EQ(g_drawn.back().colors[0], w);
    }
}

TEST_F(TextDraw, EffectTableAndCommands) {
    TXO_SetEntryText(owner, 0, "A");
    TXO_SetEntryText(owner, 1, "B");
    int32_t last = 0;
    for (int i = 0; i < 32; ++i) last = TXO_AddEffect(owner, 2, i % 2, 0, -1);
    EXPECT_GE(last, 0);
    // The table holds 32 effects; adding to a full one returns -1 and changes nothing.
    EXPECT_EQ(TXO_AddEffect(owner, 2, 0, 0, -1), -1);
    EXPECT_EQ(TXO_FindEffect(text, last), &text->ast_Effect[31]);
    // With code -1 the second argument is an entry, not an effect id. Effects were dealt out to
    // entries 0 and 1 in turn, so 16 of the 32 remain.
    TXO_SetEffectParam(owner, 1, -1, 1);  // command 1: every effect of entry 1
    EXPECT_EQ(text->uc_NbEffects, 16);
    EXPECT_EQ(TXO_GetCurrentEffect(), nullptr);
    for (int i = 0; i < text->uc_NbEffects; ++i) EXPECT_EQ(text->ast_Effect[i].l_Entry, 0);
    TXO_SetEffectParam(owner, 0, -1, 0);  // command 0: all
    EXPECT_EQ(text->uc_NbEffects, 0);
    // Options byte and parameters by code.
    const int32_t id = TXO_AddEffect(owner, 2, 0, 0, -1);
    TXO_SetEffectParam(owner, id, 0, 0x101);
    // Only the low byte of 0x101 is stored in the options.
    EXPECT_EQ((text->ast_Effect[0].ul_Word >> 16) & 0xFF, 1u);
    TXO_SetEffectParam(owner, id, 303, 7);
    EXPECT_EQ(text->ast_Effect[0].aul_P[3], 7u);
    TXO_SetEffectParam(owner, id + 1, 303, 9);  // no such effect
    EXPECT_EQ(text->ast_Effect[0].aul_P[3], 7u);
    TXO_RemoveEffect(owner, id);
    EXPECT_EQ(text->uc_NbEffects, 0);
}

TEST_F(TextDraw, BoxQuadAndAlignment) {
    TXO_SetEntryText(owner, 0, "AB");
    const MATH_tdst_Vector at{0.5f, 0.5f, 0.0f};
    TXO_SetEntryPosition(text, 0, &at);
    TXO_SetEntryFlags(text, 0, 1 | TXO_C_Entry_Box | TXO_C_Entry_FitBox);
    TXO_SetEntryBoxGlyph(owner, 0, 0, 'X');
    TXO_SetEntryBoxColor(owner, 0, 0xFF102030u);
    Frame();
    ASSERT_EQ(g_drawn.size(), 1u);
    const auto& p = g_drawn[0].points;
    // The box is drawn first and takes points 0 to 3; the two characters follow from point 4.
    ASSERT_EQ(p.size(), 12u);
    EXPECT_EQ(g_drawn[0].colors[0], 0xFF102030u);
    // Centred: the 64-pixel text spans 288..352 before the pull to the centre.
    EXPECT_FLOAT_EQ(p[4].x, static_cast<float>(static_cast<int32_t>(320.0f - 32.0f * 0.65f)));
    // The box was fitted to the text and moved left by half its width.
    EXPECT_FLOAT_EQ(p[0].x, 640.0f * 0.45f);
}

}  // namespace
}  // namespace texttest
