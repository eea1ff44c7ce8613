#include "EffectsFixture.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXworld.h"

namespace fxtest {
namespace {

class Ribbons : public EffectsTest {
protected:
    // A ribbon of two sources at (0, -1, 0) and (0, 1, 0) of the identity
    // frame, joined by one strip, in a ring of `ring` sections, owned by a
    // visible object and active.
    RibbonTrailEffect* Make(int32_t ring, int32_t strips = 1) {
        OBJ_tdst_GameObject* owner = Owner(nullptr);
        owner->uc_LOD = 255;
        id = GFX_CreateInPool2(&scene, 12, owner);
        EXPECT_GE(id, 0);
        GFX_SetFlag(&scene, id, 0, 1);
        GFX_SetIntParam(&scene, id, 12100, 2);
        GFX_SetIntParam(&scene, id, 12101, strips);
        GFX_SetIntParam(&scene, id, 12102, ring);
        for (int32_t k = 0; k < 2; ++k) {
            GFX_SetIntParam(&scene, id, 12104, k);
            const MATH_tdst_Vector offset = {0.0f, k ? 1.0f : -1.0f, 0.0f};
            GFX_SetRefParam(&scene, id, 12200, &offset);
            GFX_SetIntParam(&scene, id, 12109, static_cast<int32_t>(0xFFFFFFFFu));
            GFX_SetFloatParam(&scene, id, 12003, FloatBits(-100.0f));
        }
        GFX_SetIntParam(&scene, id, 12105, 0);
        GFX_SetIntParam(&scene, id, 12106, 0);
        GFX_SetIntParam(&scene, id, 12107, 1);
        GFX_SetFloatParam(&scene, id, 12001, FloatBits(0.0f));
        GFX_SetFloatParam(&scene, id, 12002, FloatBits(1.0f));
        const MATH_tdst_Vector x = {1, 0, 0}, y = {0, 1, 0}, z = {0, 0, 1};
        GFX_SetRefParam(&scene, id, 12203, &x);
        GFX_SetRefParam(&scene, id, 12204, &y);
        GFX_SetRefParam(&scene, id, 12205, &z);
        return Data();
    }
    RibbonTrailEffect* Data() { return static_cast<RibbonTrailEffect*>(GFX_FindById(&scene, id)->p_Data); }
    void Frame(float base_x) {
        const MATH_tdst_Vector base = {base_x, 0.0f, 0.0f};
        GFX_SetRefParam(&scene, id, 12206, &base);
        GFX_RenderAll(&scene, 0);
    }
    int32_t OnSlots() {
        const RibbonTrailEffect* r = Data();
        int32_t n = 0;
        for (int32_t i = 0; i < r->l_Ring; ++i) n += r->dl_Slot[i] != 0;
        return n;
    }
    int32_t id = -1;
};

TEST_F(Ribbons, NoArraysUntilTheThreeCountsAreSet) {
    OBJ_tdst_GameObject* owner = Owner(nullptr);
    owner->uc_LOD = 255;
    id = GFX_CreateInPool2(&scene, 12, owner);
    ASSERT_GE(id, 0);
    EXPECT_EQ(GFX_FindById(&scene, id)->uw_Flags, 0);
    GFX_SetFlag(&scene, id, 0, 1);
    GFX_SetIntParam(&scene, id, 12100, 2);
    GFX_SetIntParam(&scene, id, 12102, 4);
    GFX_SetIntParam(&scene, id, 12103, 1);  // the slot switch does nothing yet
    GFX_RenderAll(&scene, 0);
    RibbonTrailEffect* r = Data();
    EXPECT_EQ(r->l_Ready, 0);
    EXPECT_EQ(r->dl_Slot, nullptr);
    EXPECT_EQ(r->dst_Point, nullptr);
    EXPECT_TRUE(Draws().empty());
    EXPECT_FALSE(GFX_FindById(&scene, id)->uw_Flags & GFX_Flag_Finished);
    // A negative count makes nothing either.
    GFX_SetIntParam(&scene, id, 12101, -3);
    EXPECT_EQ(r->l_Ready, 0);
    GFX_SetIntParam(&scene, id, 12101, 1);
    EXPECT_EQ(r->l_Ready, 1);
    EXPECT_EQ(r->l_UVRows, 4);
    ASSERT_NE(r->dl_Slot, nullptr);
    EXPECT_EQ(r->dl_Slot[0], 0);
    // The counts the arrays were made with stay.
    GFX_SetIntParam(&scene, id, 12100, 50);
    GFX_SetIntParam(&scene, id, 12101, 9);
    GFX_SetIntParam(&scene, id, 12102, 100);
    EXPECT_EQ(r->l_Sources, 2);
    EXPECT_EQ(r->l_Strips, 1);
    EXPECT_EQ(r->l_Ring, 4);
}

TEST_F(Ribbons, ARingOfFourShowsThreeSectionsJoinedByStrips) {
    RibbonTrailEffect* r = Make(4);
    GFX_SetIntParam(&scene, id, 12103, 1);
    const int32_t want_on[] = {2, 3, 3, 3, 3};
    const int32_t want_tris[] = {2, 4, 4, 4, 4};
    for (int f = 0; f < 5; ++f) {
        SCOPED_TRACE(f);
        Frame(static_cast<float>(f + 1));
        EXPECT_EQ(OnSlots(), want_on[f]);
        ASSERT_EQ(Draws().size(), static_cast<size_t>(f + 1));
        EXPECT_EQ(Draws().back().elements[0].triangles.size(), static_cast<size_t>(want_tris[f]));
        EXPECT_EQ(Draws().back().points.size(), static_cast<size_t>(2 * want_on[f]));
        EXPECT_EQ(r->l_Current, (f + 1) % 4);
        EXPECT_EQ(r->dl_Slot[(r->l_Current + 1) % 4], 0);  // the slot after the newest is off
    }
    // After two frames (slots 0, 1, 2 on; slot 0 the never emitted zero
    // section) the triangles and their UV offsets, row by row.
    GFX_RemoveAll(&scene, 0);
    Draws().clear();
    r = Make(4);
    GFX_SetIntParam(&scene, id, 12103, 1);
    Frame(1.0f);
    Frame(2.0f);
    const MeshRecord* m = GFX_gpst_TempMesh;
    ASSERT_EQ(m->dst_Element[0].l_NbTriangles, 4);
    const uint16_t want[4][6] = {{2, 3, 1, 4, 5, 3}, {1, 0, 2, 3, 2, 4}, {4, 5, 3, 6, 7, 5}, {3, 2, 4, 5, 4, 6}};
    for (int t = 0; t < 4; ++t) {
        const MeshTriangle& tr = m->dst_Element[0].dst_Triangle[t];
        const uint16_t got[6] = {tr.auw_Index[0], tr.auw_Index[1], tr.auw_Index[2], tr.auw_UV[0], tr.auw_UV[1], tr.auw_UV[2]};
        EXPECT_TRUE(std::equal(got, got + 6, want[t])) << t;
    }
    // Five UV rows of two: u from 1 down to 0, v of the strip's two points.
    const Draw& d = Draws().back();
    ASSERT_EQ(d.uvs.size(), 10u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(d.uvs[2 * i].first, 1.0f - 0.25f * static_cast<float>(i));
        EXPECT_EQ(d.uvs[2 * i].second, 0.0f);
        EXPECT_EQ(d.uvs[2 * i + 1].second, 1.0f);
    }
    // The newest section lies at the frame; alpha kept in steps of 32. A ring
    // shorter than ten wraps its fading onto the newest section too (twice here).
    EXPECT_EQ(d.points[4].x, 2.0f);
    EXPECT_EQ(d.points[4].y, -1.0f);
    EXPECT_EQ(d.points[5].y, 1.0f);
    EXPECT_EQ(d.colors[4], 0xA0FFFFFFu);
    EXPECT_EQ(d.elements[0].material, 0);
    EXPECT_FALSE(d.draw_flags & 0x100);
    EXPECT_TRUE(d.draw_flags & 0x800);
}

TEST_F(Ribbons, StillFramesReplaceTheNewestSectionWithoutFading) {
    // A ring of ten: the nine slots after the newest are all the older ones.
    RibbonTrailEffect* r = Make(10);
    GFX_SetFloatParam(&scene, id, 12004, FloatBits(0.5f));
    GFX_SetIntParam(&scene, id, 12103, 1);
    struct Step {
        float x;
        int32_t current, on;
        uint32_t slot1_color;
        float slot2_x;
    };
    // Frame 1 moves far from the zero section; 2 and 3 stay within 0.5 of
    // slot 1 and overwrite slot 2; 4 moves on (fading the older ones); 5 stands still.
    const Step steps[] = {{5.0f, 1, 2, 0xE0FFFFFFu, 0.0f},
                          {5.1f, 2, 3, 0xE0FFFFFFu, 5.1f},
                          {5.2f, 2, 3, 0xE0FFFFFFu, 5.2f},
                          {6.0f, 2, 3, 0xC0FFFFFFu, 6.0f},
                          {6.0f, 3, 4, 0xC0FFFFFFu, 6.0f}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.x);
        Frame(s.x);
        EXPECT_EQ(r->l_Current, s.current);
        EXPECT_EQ(OnSlots(), s.on);
        const RibbonPoint* slot1 = r->dst_Point + 2;
        EXPECT_EQ(slot1[0].ul_Color, s.slot1_color);
        EXPECT_EQ(slot1[1].ul_Color, s.slot1_color);
        if (s.on > 2) {
            EXPECT_FLOAT_EQ(r->dst_Point[4].st_Pos.x, s.slot2_x);
        }
    }
    EXPECT_EQ(r->l_MergeNext, 1);
}

TEST_F(Ribbons, TheFirstSlotIsNeverComparedWithTheLast) {
    RibbonTrailEffect* r = Make(3);
    GFX_SetFloatParam(&scene, id, 12004, FloatBits(1000.0f));
    GFX_SetIntParam(&scene, id, 12103, 0);
    GFX_SetIntParam(&scene, id, 12103, 0);
    ASSERT_EQ(r->l_Current, 2);
    GFX_SetIntParam(&scene, id, 12103, 1);
    Frame(0.0f);  // into slot 0: no merge test against slot 2
    EXPECT_EQ(r->l_Current, 0);
    EXPECT_EQ(r->l_MergeNext, 0);
    Frame(0.0f);  // a new section in slot 1, which then merges with slot 0
    EXPECT_EQ(r->l_Current, 1);
    EXPECT_EQ(r->l_MergeNext, 1);
    ASSERT_EQ(Draws().size(), 2u);
    EXPECT_EQ(Draws().back().points.size(), 4u);
    EXPECT_EQ(Draws().back().elements[0].triangles.size(), 2u);
}

TEST_F(Ribbons, PointsStepUnderGravityFloorAndDrag) {
    struct Case {
        float floor;
        float drag;
        float z;
    };
    // 0.05 s goes as 0.02, 0.02 and about 0.01 with gravity -10.
    for (const Case& c : {Case{-100.0f, 0.0f, -0.017f}, Case{-0.01f, 0.0f, -0.01f}, Case{-100.0f, 0.5f, -0.0125f}}) {
        SCOPED_TRACE(c.drag);
        RibbonTrailEffect* r = Make(8);
        GFX_SetFloatParam(&scene, id, 12000, FloatBits(-10.0f));
        for (int32_t k = 0; k < 2; ++k) {
            GFX_SetIntParam(&scene, id, 12104, k);
            GFX_SetFloatParam(&scene, id, 12003, FloatBits(c.floor));
        }
        const MATH_tdst_Vector drag = {0.0f, 0.0f, c.drag};
        GFX_SetRefParam(&scene, id, 12202, &drag);
        GFX_SetIntParam(&scene, id, 12103, 1);
        TIM_gf_FrameTime = 0.05f;
        Frame(1.0f);
        EXPECT_EQ(r->dst_Point[2].st_Pos.z, 0.0f);  // laid at the end of the frame
        Frame(3.0f);
        EXPECT_NEAR(r->dst_Point[2].st_Pos.z, c.z, 1e-5f);
        EXPECT_NEAR(r->dst_Point[3].st_Pos.z, c.z, 1e-5f);
        EXPECT_EQ(r->dst_Point[4].st_Pos.z, 0.0f);
        GFX_RemoveAll(&scene, 0);
    }
}

TEST_F(Ribbons, UVRowsMinusOneLeaveTheUVsAlone) {
    Make(4);
    GFX_SetIntParam(&scene, id, 12111, -1);
    GFX_SetIntParam(&scene, id, 12103, 1);
    GFX_InitTempMesh(4, 4, 2, 1);
    for (int i = 0; i < 4; ++i) GFX_gpst_TempMesh->dst_UV[i][0] = GFX_gpst_TempMesh->dst_UV[i][1] = 9.0f;
    Frame(1.0f);
    ASSERT_EQ(Draws().size(), 1u);
    ASSERT_FALSE(Draws()[0].uvs.empty());
    for (const auto& [u, v] : Draws()[0].uvs) {
        EXPECT_EQ(u, 9.0f);
        EXPECT_EQ(v, 9.0f);
    }
    // Every UV index the triangles use lies within the UVs drawn.
    const MeshRecord* m = GFX_gpst_TempMesh;
    for (int t = 0; t < m->dst_Element[0].l_NbTriangles; ++t) {
        for (uint16_t uv : m->dst_Element[0].dst_Triangle[t].auw_UV) EXPECT_LT(uv, m->l_NbUVs);
    }
}

TEST_F(Ribbons, OutOfRangeStripsAndSelectorsChangeNothing) {
    RibbonTrailEffect* r = Make(4, 2);
    // Strip 1 names point 5 of a two-point section: it joins nothing.
    GFX_SetIntParam(&scene, id, 12105, 1);
    GFX_SetIntParam(&scene, id, 12106, 0);
    GFX_SetIntParam(&scene, id, 12107, 5);
    // Selectors beyond the arrays (and negative) make their setters do nothing.
    const RibbonSource s0 = r->dst_Source[0], s1 = r->dst_Source[1];
    const RibbonStrip t0 = r->dst_Strip[0], t1 = r->dst_Strip[1];
    const MATH_tdst_Vector far = {7, 7, 7};
    for (int32_t sel : {2, -1, 1000}) {
        GFX_SetIntParam(&scene, id, 12104, sel);
        GFX_SetIntParam(&scene, id, 12105, sel);
        GFX_SetIntParam(&scene, id, 12109, 0x12345678);
        GFX_SetFloatParam(&scene, id, 12003, FloatBits(4.0f));
        GFX_SetRefParam(&scene, id, 12200, &far);
        GFX_SetIntParam(&scene, id, 12106, 3);
        GFX_SetFloatParam(&scene, id, 12001, FloatBits(4.0f));
    }
    EXPECT_EQ(std::memcmp(&r->dst_Source[0], &s0, sizeof s0), 0);
    EXPECT_EQ(std::memcmp(&r->dst_Source[1], &s1, sizeof s1), 0);
    EXPECT_EQ(std::memcmp(&r->dst_Strip[0], &t0, sizeof t0), 0);
    EXPECT_EQ(std::memcmp(&r->dst_Strip[1], &t1, sizeof t1), 0);
    GFX_SetIntParam(&scene, id, 12103, 1);
    Frame(1.0f);
    ASSERT_EQ(Draws().size(), 1u);
    EXPECT_EQ(r->l_Triangles, 2);
    for (const Tri& t : Draws()[0].elements[0].triangles) {
        for (int i : {t.a, t.b, t.c}) EXPECT_LT(i, 4);
    }
}

}  // namespace
}  // namespace fxtest
