/*
 * Checks how a material layer becomes draw state: its packed UV words, its motion over frames, its
 * UV and colour sources, the driver calls for elements and sprite lists, and the projection of
 * points. The word tests work on plain values. Tests on the fixture's display first set its frame
 * counter, flags, points or work buffer, then call the code and read back the layer, the buffer,
 * the render state or the recorded calls. State carries over within a test, so the order of its
 * steps matters.
 */
#include <bit>
#include <cmath>

#include "Meshes/DrawFixture.h"

namespace drawtest {
namespace {

using meshtools::MaterialDesc;
using meshtools::MeshDesc;

uint32_t B(float f) { return std::bit_cast<uint32_t>(f); }

// Each word holds the upper 15 bits of two floats, scale at bits 17-31 and offset at bits 1-15.
// Bits 0 and 16 of both words are left for a rotation in sixteenths of a turn. The low 17 bits of
// a float are lost, so only values with a short mantissa, such as 2.0 and 0.5, come back exactly.
TEST(LayerWords, ScaleOffsetAndRotationPacking) {
    uint32_t w = 0x0001FFFF;
    MTL_SetLayerUVScale(&w, B(2.0f));
    EXPECT_EQ(w, 0x4001FFFFu);  // bits 17-31 replaced, 0-16 kept
    w = 0x40010001;
    MTL_SetLayerUVOffset(&w, B(0.5f));
    EXPECT_EQ(w, 0x40013F01u);  // bits 1-15 from the float's 17-31; bit 0 and 16-31 kept
    EXPECT_EQ(MTL_GetLayerScale(0), 1.0f);
    // Taken as floats, these fields would be tiny numbers near 1e-34 and 1e-29, yet the getters
    // return the neutral 1 and 0.
    EXPECT_EQ(MTL_GetLayerScale(0x08001000), 1.0f);
    EXPECT_EQ(MTL_GetLayerOffset(0x08001000), 0.0f);
    EXPECT_EQ(MTL_GetLayerScale(0x40003F00), 2.0f);
    EXPECT_EQ(MTL_GetLayerOffset(0x40003F00), 0.5f);
    // Bits 0 to 3 of the rotation value go to V bit 0, V bit 16, U bit 0 and U bit 16. A quarter
    // turn is 4 and sets U bit 0 alone; 0.9375 is 15 and sets all four.
    struct Case {
        float turns;
        uint32_t u_bits, v_bits;
    } cases[] = {{0.25f, 0x1, 0x0}, {0.5f, 0x10000, 0x0}, {0.0625f, 0x0, 0x1}, {0.125f, 0x0, 0x10000},
                 {0.9375f, 0x10001, 0x10001}};
    for (const Case& c : cases) {
        uint32_t u = 0x3F800000, v = 0x3F800000;
        MTL_SetLayerUVRotation(&u, &v, c.turns);
        EXPECT_EQ(u & 0x10001, c.u_bits) << c.turns;
        EXPECT_EQ(v & 0x10001, c.v_bits) << c.turns;
        EXPECT_EQ(MTL_GetLayerUVRotation(u, v), c.turns);
    }
}

// The axes have different scales to show which one goes with which term: -2 is minus the sine
// times the V scale, 1 is the sine times the U scale. The zeros are compared exactly, so a cosine
// with a rounding error would fail.
TEST(LayerWords, QuarterTurnRotatesTheTransform) {
    MaterialLayer l{};
    l.ul_UVScaleOffsetU = 0x3F800000;
    l.ul_UVScaleOffsetV = 0x40000000;
    MTL_SetLayerUVRotation(&l.ul_UVScaleOffsetU, &l.ul_UVScaleOffsetV, 0.25f);
    float t[6];
    MTL_GetLayerUVTransform(&l, t);
    // Value 4: sine 1, cosine 0. The offset bit of the rotation is below a float's notice.
    EXPECT_EQ(t[0], 0.0f);
    EXPECT_EQ(t[1], -2.0f);
    EXPECT_EQ(t[2], 1.0f);
    EXPECT_EQ(t[3], 0.0f);
}

class Layers : public DrawTest {};

// With ScrollU set the offset field is a speed: 0.5 per second over a frame of 0.5 s moves the
// layer by 0.25. Bits 16-19 of ul_Anim keep the low four bits of the frame counter as a stamp, and
// a layer already stamped for the current frame is not moved again.
TEST_F(Layers, ScrollAdvancesOncePerFrameAndBackwardsWhileRewinding) {
    MaterialLayer l{};
    l.ul_Flags = MTL_C_Layer_ScrollU;
    l.ul_UVScaleOffsetU = 0x3F803F00;  // scale 1, offset 0.5: speed 0.5 per second
    l.ul_UVScaleOffsetV = 0x3F800000;
    TIM_gf_FrameTime = 0.5f;
    display->ul_FrameCounter = 1;
    float t[6];
    MTL_GetLayerUVTransform(&l, t);
    EXPECT_FLOAT_EQ(l.f_ScrollU, 0.25f);
    MTL_GetLayerUVTransform(&l, t);  // drawn again in the same frame
    EXPECT_FLOAT_EQ(l.f_ScrollU, 0.25f);
    // The translation is the scroll alone; adding the offset field as well would give 0.75.
    EXPECT_FLOAT_EQ(t[4], 0.25f);
    display->ul_FrameCounter = 2;
    MTL_GetLayerUVTransform(&l, t);
    EXPECT_FLOAT_EQ(l.f_ScrollU, 0.5f);
    display->ul_FrameCounter = 3;
    MTL_GetLayerUVTransform(&l, t);
    EXPECT_FLOAT_EQ(l.f_ScrollU, 0.75f);
    display->ul_FrameCounter = 4;
    MTL_GetLayerUVTransform(&l, t);
    EXPECT_FLOAT_EQ(l.f_ScrollU, 0.0f);  // only the fraction stays
    EventTrackPlayerManager::Create();
    EventTrackPlayerManager_gpst->ul_State = 3;  // rewinding
    display->ul_FrameCounter = 5;
    MTL_GetLayerUVTransform(&l, t);
    EXPECT_FLOAT_EQ(l.f_ScrollU, -0.25f);
    EXPECT_EQ((l.ul_Anim >> 16) & 0xF, 5u);
}

// Bit 15 of ul_Anim turns the rotation on and the bits below it hold the speed, 3600 to a turn, so
// in tenths of a degree per second. f_Angle gathers radians. Rewinding takes 0.5 turns to -0.25,
// and the negative angle is not wrapped up to 0.75.
TEST_F(Layers, AnimatedRotationWrapsAtAFullTurn) {
    MaterialLayer l{};
    l.ul_UVScaleOffsetU = l.ul_UVScaleOffsetV = 0x3F800000;
    l.ul_Anim = 0x8000 | 3600;  // a full turn per second
    TIM_gf_FrameTime = 0.75f;
    float t[6];
    for (uint32_t frame = 1; frame <= 2; ++frame) {
        display->ul_FrameCounter = frame;
        MTL_GetLayerUVTransform(&l, t);
    }
    // 1.5 turns: above 2 pi it lost one turn.
    EXPECT_NEAR(l.f_Angle, 0.5f * 6.2831855f, 1e-3f);
    EXPECT_NEAR(t[0], -1.0f, 1e-3f);
    EventTrackPlayerManager::Create();
    EventTrackPlayerManager_gpst->ul_State = 3;  // rewinding
    display->ul_FrameCounter = 3;
    MTL_GetLayerUVTransform(&l, t);
    EXPECT_NEAR(l.f_Angle, -0.25f * 6.2831855f, 1e-3f);
}

// The mode indexes a table of 16 entries with nine distinct handlers. Those tried here report
// through the display: paf_UVs points at the mesh's own UVs, at the filled work area or at
// nothing, and flag 0x2 says that the UVs go by point and not by the triangles' UV indices.
TEST_F(Layers, SixteenUVModes) {
    // Modes that share a handler share it in the table.
    for (int mode : {9, 11, 12, 13, 14, 15}) EXPECT_EQ(MTL_gapfn_UVModes[mode], MTL_gapfn_UVModes[0]) << mode;
    EXPECT_EQ(MTL_gapfn_UVModes[10], MTL_gapfn_UVModes[2]);
    for (int a : {0, 1, 2, 3, 4, 5, 6, 7, 8}) {
        for (int b : {0, 1, 2, 3, 4, 5, 6, 7, 8}) {
            if (a < b) {
                EXPECT_NE(MTL_gapfn_UVModes[a], MTL_gapfn_UVModes[b]) << a << " " << b;
            }
        }
    }
    MeshDesc d;
    // Point 1 has three different coordinates, so each plane of mode 6 gives a different pair at
    // index 1, the entry compared below.
    d.points = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    d.uvs = {{0.5f, 0.5f}, {1, 1}, {0, 0}, {2, 2}};
    d.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    d.elements.resize(1);
    d.elements[0].triangles = {{{0, 1, 2}, {0, 1, 2}, 0}};
    auto* m = reinterpret_cast<MeshRecord*>(testsupport::LoadGraphicObjectFile(meshtools::BuildMesh(d)));
    ASSERT_NE(m, nullptr);
    DSP_tdst_WorkBuffer* w = display->pst_WorkBuffer;
    display->pst_CurrentPoints = m->dst_Point;
    struct Case {
        int mode;
        // The layer's alpha word, from which mode 6 takes its plane, starting at bit 4.
        uint16_t alpha;
        float (*uvs)[2];  // expected pointer (null: the work area)
        bool per_point;
        float u1, v1;     // the second coordinate, when computed
    } cases[] = {
        {0, 0, m->dst_UV, false, 1, 1},
        {1, 0, m->dst_UV, true, 1, 1},  // 4 UVs for 3 points: per point
        {6, 0 << 4, nullptr, true, 5, 6},          // plane 0: (y, z) in object space
        {6, 1 << 4, nullptr, true, 4, 6},          // plane 1: (x, z)
        {6, 2 << 4, nullptr, true, 4, 5},          // plane 2: (x, y)
        {7, 0, nullptr, false, 0, 1},              // the fixed quad
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        display->ul_DisplayFlags = 0;
        w->paf_UVs = nullptr;
        MTL_gapfn_UVModes[c.mode](display.get(), m, &m->dst_Element[0], c.alpha, 1);
        EXPECT_EQ(w->paf_UVs, c.uvs ? c.uvs : w->af_UVs);
        EXPECT_EQ((display->ul_DisplayFlags & 0x2) != 0, c.per_point);
        EXPECT_FLOAT_EQ(w->paf_UVs[1][0], c.u1);
        EXPECT_FLOAT_EQ(w->paf_UVs[1][1], c.v1);
    }
    // The flags are those of the last case run, so the mode 7 row must stay last.
    EXPECT_NE(display->ul_DisplayFlags & 0x10, 0u);  // the quad mode marks its UVs
    // Mode 2 hands generation from normals to the renderer.
    display->st_Camera.st_Matrix.Ix = 0.25f;
    display->st_Camera.st_Matrix.Jy = 0.75f;
    MTL_gapfn_UVModes[2](display.get(), m, &m->dst_Element[0], 0, 1);
    // The registers take camera matrix terms times -0.5: 0.25 gives -0.125 and 0.75 gives -0.375.
    // The renderer makes the coordinates, so no UV array is left set.
    EXPECT_FLOAT_EQ(g_RenderStateMgr.GetRegister(RSM_REG_TEXGEN)[0], -0.5f * 0.25f);
    EXPECT_FLOAT_EQ(g_RenderStateMgr.GetRegister(RSM_REG_TEXGEN + 1)[1], -0.5f * 0.75f);
    EXPECT_EQ(w->paf_UVs, nullptr);
    // Mode 5 keeps what the previous layer set.
    w->paf_UVs = w->af_UVs;
    MTL_gapfn_UVModes[5](display.get(), m, &m->dst_Element[0], 0, 1);
    EXPECT_EQ(w->paf_UVs, w->af_UVs);
    MESH_Release(&m->st_Header);
}

// Bits 13-15 of the layer flags choose a colour array or a single constant. Where an array is used
// the constant is opaque black. Source 2 forces the material's alpha to 0xFF, so 0x11223344
// becomes 0xFF223344. Source 1 has an array only while work buffer flag 0x4 is set.
TEST_F(Layers, ColourSources) {
    DSP_tdst_WorkBuffer* w = display->pst_WorkBuffer;
    uint32_t per_point[3] = {};
    display->pul_CurrentColors = per_point;
    w->pul_Colors = w->aul_Colors;
    SingleMaterial s{};
    s.ul_Color = 0x11223344;
    struct Case {
        uint32_t source;
        uint32_t status;
        uint32_t* colors;
        uint32_t constant;
    } cases[] = {
        {0, 0, w->aul_Colors, 0xFF000000},  {6, 0, w->aul_Colors, 0xFF000000},
        {1, 0x4, w->aul_Colors2, 0xFF000000}, {1, 0, nullptr, 0xFF000000},
        {2, 0, nullptr, 0xFF223344},        {3, 0, per_point, 0xFF000000},
        {4, 0, nullptr, 0xFF808080},        {5, 0, per_point, 0xFF000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        w->ul_Flags = c.status;
        MaterialLayer l{};
        l.ul_Flags = c.source << 13;
        MTL_SetLayerColors(&s, &l, false);
        EXPECT_EQ(w->pul_VertexColors, c.colors);
        EXPECT_EQ(w->ul_ConstantColor, c.constant);
    }
    // The loop ended on the source 5 row; a row added after it could change this mask.
    EXPECT_EQ(w->ul_ColorXorMask, 0x808080u);  // set by source 5
    // Source 7 leaves both; a constant alpha comes from the layer's high byte.
    w->pul_VertexColors = per_point;
    w->ul_ConstantColor = 0x123456;
    MaterialLayer keep{};
    keep.ul_Flags = (7u << 13) | MTL_C_Layer_ConstantAlpha;
    keep.uw_Alpha = 0x8000;
    // The high byte of 0x8000 is 0x80, which becomes the top byte above the kept 0x123456.
    MTL_SetLayerColors(&s, &keep, true);
    EXPECT_EQ(w->pul_VertexColors, per_point);
    EXPECT_EQ(w->ul_ConstantColor, 0x80123456u);
}

// Slot 12 sets a layer's texture, flags and the top byte of ul_Anim, and slot 10 then draws the
// element with them. Four layers give three such pairs: the 0x1000 layer joins the first one's
// draw, the 0x100 layer draws once with 0x40 added and once with 0x200, and the 0x800 layer is
// left out.
TEST_F(Layers, ElementDrawsEachLayerThroughSlotsTwelveAndTen) {
    MaterialDesc d;
    d.layers = {{0, 0x0, 0, 0, 0x22000000, 0x60000001},       // plain
                {0, 0x1000 | 0x3, 0, 0, 0, 0x60000002},       // second texture of the first: one draw
                {0, 0x100 | 0x5, 0, 0, 0x33000000, 0x60000003},  // drawn twice
                {0, 0x800, 0, 0, 0, 0x60000004}};             // disabled
    auto* s = reinterpret_cast<SingleMaterial*>(testsupport::LoadGraphicObjectFile(meshtools::BuildSingleMaterial(d)));
    ASSERT_NE(s, nullptr);
    MeshRecord* m = Triangle();
    display->pst_CurrentPoints = m->dst_Point;
    display->ul_CurrentDrawFlags = 0x1;
    RecordingDriver::Clear();
    MTL_SetForElement(m, &s->st_Header, &m->dst_Element[0]);
    const MaterialLayer* l0 = s->pst_FirstLayer;
    const MaterialLayer* l1 = l0->pst_Next;
    const MaterialLayer* l2 = l1->pst_Next;
    const uint64_t e = P(&m->dst_Element[0]), pts = P(m->dst_Point);
    const std::vector<DriverCall> expected = {
        {12, {static_cast<uint64_t>(l0->w_Texture), 0x0, 0x22000000}},
        {10, {e, pts, P(m->dst_UV), 3}},
        {12, {static_cast<uint64_t>(l2->w_Texture), 0x100 | 0x5 | 0x40, 0x33000000}},
        {10, {e, pts, P(m->dst_UV), 3}},
        {12, {static_cast<uint64_t>(l2->w_Texture), 0x100 | 0x5 | 0x200, 0x33000000}},
        {10, {e, pts, P(m->dst_UV), 3}},
    };
    EXPECT_EQ(RecordingDriver::Calls(), expected);
    // The second texture went to the renderer's blend stage (the driver
    // slots are the recorder's), then its stage was cleared.
    EXPECT_EQ(g_BlendState.GetTexture(), l1->w_Texture);
    EXPECT_EQ(g_BlendState.GetMode(), l1->ul_Flags & ~0x20u);
    EXPECT_EQ(g_RenderStateMgr.GetStateWord() & RSM_TEXGEN_1, 0u);
    EXPECT_EQ(display->pst_CurrentMaterial, &s->st_Header);
    // Without the textured flag: the default blend and one draw.
    display->ul_CurrentDrawFlags = 0;
    RecordingDriver::Clear();
    MTL_SetForElement(m, &s->st_Header, &m->dst_Element[0]);
    EXPECT_EQ(RecordingDriver::Slots(), (std::vector<int>{12, 10}));
    EXPECT_EQ(RecordingDriver::Calls()[0].args, (std::vector<uint64_t>{static_cast<uint64_t>(-1), 7, 0}));
    GOBJ_CallRelease(&s->st_Header);
    MESH_Release(&m->st_Header);
}

// A null material and a multi-material without sub-materials both end at the same static default,
// drawn with one blend and one draw call.
TEST_F(Layers, DefaultMaterialStandsInForMissingOnes) {
    MeshRecord* m = Triangle();
    MultiMaterial* empty = MTL_NewMulti();
    display->pst_CurrentPoints = m->dst_Point;
    display->ul_CurrentDrawFlags = 0x1;
    for (GraphicObject* material : {static_cast<GraphicObject*>(nullptr), &empty->st_Header}) {
        RecordingDriver::Clear();
        MTL_SetForElement(m, material, &m->dst_Element[0]);
        EXPECT_EQ(display->pst_CurrentMaterial, &MTL_gst_DefaultMaterial.st_Header);
        EXPECT_EQ(RecordingDriver::Slots(), (std::vector<int>{12, 10}));
    }
    GOBJ_CallRelease(&empty->st_Header);
    MESH_Release(&m->st_Header);
}

// The list with two sprites is described first but lies at index 1 of the loaded record, so that
// is the one expected in slot 13. The empty list causes no blend call either.
TEST_F(Layers, SpriteListsDrawThroughSlotThirteen) {
    MeshDesc d;
    d.points = {{0, 0, 0}, {1, 1, 1}};
    d.spriteLists = {{1.0f, 2.0f, 0, {0, 1}}, {1.0f, 2.0f, 0, {}}};
    auto* m = reinterpret_cast<MeshRecord*>(testsupport::LoadGraphicObjectFile(meshtools::BuildMesh(d)));
    ASSERT_NE(m, nullptr);
    MaterialDesc md;
    md.layers = {{0, 0x2, 0, 0, 0x44000000, 0x60000001}, {0, 0x800, 0, 0, 0, 0x60000002}};
    auto* s = reinterpret_cast<SingleMaterial*>(testsupport::LoadGraphicObjectFile(meshtools::BuildSingleMaterial(md)));
    display->pst_CurrentPoints = m->dst_Point;
    RecordingDriver::Clear();
    for (int i = 0; i < m->l_NbSpriteLists; ++i) MTL_DrawElementLayers(m, &s->st_Header, &m->dst_SpriteList[i]);
    // The empty list draws nothing; the disabled layer is skipped.
    const std::vector<DriverCall> expected = {
        {12, {static_cast<uint64_t>(s->pst_FirstLayer->w_Texture), 0x2, 0x44000000}},
        {13, {P(&m->dst_SpriteList[1]), P(m->dst_Point), 2}},
    };
    EXPECT_EQ(RecordingDriver::Calls(), expected);
    // A single material without layers draws no sprites.
    RecordingDriver::Clear();
    SingleMaterial* bare = testsupport::LoadTestMaterial();
    MTL_DrawElementLayers(m, &bare->st_Header, &m->dst_SpriteList[1]);
    EXPECT_TRUE(RecordingDriver::Calls().empty());
    GOBJ_CallRelease(&bare->st_Header);
    GOBJ_CallRelease(&s->st_Header);
    MESH_Release(&m->st_Header);
}

// In perspective x is centre + focal * x / depth, y is centre - focal * y / depth, and z becomes
// one over the depth. A point behind the eye gets 2^31 for x and y and keeps its negative depth,
// so the sign of z tells the two kinds apart.
TEST_F(Layers, PointsProjectToTheScreenOfTheCamera) {
    DisplayCamera c{};
    c.ul_Flags = DSP_C_CameraFlag_Perspective;
    c.f_FocalX = 400, c.f_FocalY = 300;
    c.f_CenterX = 400, c.f_CenterY = 300;
    MATH_SetIdentityMatrix(&c.st_ViewMatrix);
    // The world 10 ahead along z.
    c.st_ViewMatrix.T = {0, 0, 10};
    c.st_ViewMatrix.ul_Type |= MATH_Ci_TypeTranslation;
    // After the translation by 10 the depths are 10, 20 and -2.
    const MATH_tdst_Vector world[3] = {{0, 0, 0}, {5, 5, 10}, {1, 1, -12}};
    MATH_tdst_Vector screen[3];
    MTL_ProjectPoints(screen, world, 3, &c);
    EXPECT_NEAR(screen[0].x, 400.0f, 0.5f);
    EXPECT_NEAR(screen[0].y, 300.0f, 0.5f);
    EXPECT_NEAR(screen[0].z, 0.1f, 0.001f);
    // (5, 5) at depth 20: a quarter of the focal scale, y upwards on screen.
    EXPECT_NEAR(screen[1].x, 400.0f + 100.0f, 0.5f);
    EXPECT_NEAR(screen[1].y, 300.0f - 75.0f, 0.5f);
    // Behind the eye: far off every screen, its depth kept.
    EXPECT_EQ(screen[2].x, 2147483648.0f);
    EXPECT_EQ(screen[2].y, 2147483648.0f);
    EXPECT_FLOAT_EQ(screen[2].z, -2.0f);
    // Camera-space points: the same arithmetic without the matrix.
    const MATH_tdst_Vector camera_space[1] = {{5, 5, 20}};
    MTL_ProjectCameraPoints(screen, camera_space, 1, &c);
    EXPECT_NEAR(screen[0].x, 500.0f, 0.5f);
    EXPECT_NEAR(screen[0].y, 225.0f, 0.5f);
    // Orthographic: no division by depth.
    c.ul_Flags = 0;
    // The depth of 20 no longer counts: x is 400 + 2000 = 2400 and y is 300 - 1500 = -1200, with
    // no clamping to the screen.
    MTL_ProjectCameraPoints(screen, camera_space, 1, &c);
    EXPECT_NEAR(screen[0].x, 400.0f + 400.0f * 5, 0.01f);
    EXPECT_NEAR(screen[0].y, 300.0f - 300.0f * 5, 0.01f);
}

}  // namespace
}  // namespace drawtest
