/*
 * Covers two effect kinds that draw what their owner holds: kind 17 draws the owner object at
 * another place, kind 19 shows characters of the owner's text in the world. Both refuse creation
 * when the owner has nothing suitable. The redraw tests read what reached the driver, since the
 * owner is back in its old place once GFX_RenderAll returns. The caption tests choose an entry
 * with parameter 19100, which builds the corners, and then let TIM_gf_FrameTime run the display
 * time down.
 */
#include "EffectsFixture.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXredraw.h"
#include "Libraries/GraphicDK/Sources/TEXT/TXO.h"
#include "Libraries/Sdk/Sources/MATHs/MATHcolor.h"
#include "fixtures/TestKinds.h"

namespace fxtest {
namespace {

class ObjectRedraw : public EffectsTest {
protected:
    // An object drawn by an interim kind: its draw sends its matrix to the driver.
    OBJ_tdst_GameObject* Drawable() {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Visual);
        o->pst_Base->pst_Visual->pst_GO = GOBJ_CallAddRef(TestKind_Create(GOBJ_C_Type_Geometry));
        objects_.push_back(o);
        return o;
    }
    // The translations the driver's world-matrix slot received.
    static std::vector<std::vector<uint64_t>> Placements() {
        std::vector<std::vector<uint64_t>> out;
        for (const DriverCall& c : RecordingDriver::Calls()) {
            // This slot receives a translation as the bit patterns of x, y and z, so the tests
            // compare it exactly with Bits() of the expected values.
            if (c.slot == 8) out.push_back(c.args);
        }
        return out;
    }
};

TEST_F(ObjectRedraw, RefusedWithoutAnOwnerWithAVisual) {
    EXPECT_EQ(GFX_CreateWithId(&screen, 17, 1, nullptr), -1);
    OBJ_tdst_GameObject* bare = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject);
    objects_.push_back(bare);
    // A refused creation returns -1 and leaves id 1 free, as the successful call with the same id
    // below shows.
    EXPECT_EQ(GFX_CreateWithId(&screen, 17, 1, bare), -1);
    OBJ_tdst_GameObject* o = Drawable();
    ASSERT_EQ(GFX_CreateWithId(&screen, 17, 1, o), 1);
    EXPECT_EQ(GFX_SelectById(&screen, 1)->uw_Flags, GFX_Flag_Active);
    const auto* r = static_cast<ObjectRedrawEffect*>(GFX_SelectById(&screen, 1)->p_Data);
    EXPECT_EQ(r->pst_Object, o);
    EXPECT_EQ(r->st_Offset.x, 1.0f);
    EXPECT_EQ(r->st_Offset.z, 1.0f);
    GFX_SetFloatParam(&screen, 1, 17000, FloatBits(4.0f));
    EXPECT_EQ(GFX_GetFloatParam(&screen, 1, 17000), 4.0f);
    // The getter hands out the address of the effect's own offset, not a copy, so the pointer is
    // good for no longer than the effect.
    EXPECT_EQ(GFX_GetRefParam(&screen, 1, 17200), &r->st_Offset);
}

// The owner drawn where the flags place it, then put back as it was.
TEST_F(ObjectRedraw, TheOwnerIsDrawnMovedAndPutBack) {
    // Flag 0x0100 adds the offset to the owner's position: (1, 2, 3) + (0, 2, 0) = (1, 4, 3).
    // Without flags the offset is the position itself. 0x0200 reads it as shares of the screen
    // plus a depth. With both set 0x0100 wins, which gives (1, 2, 4).
    struct Case {
        uint16_t flags;
        MATH_tdst_Vector offset;
        MATH_tdst_Vector drawn_at;  // with the owner at (1, 2, 3)
    };
    // Screen point (0.25, 0.5) at depth 4: pixel (200, 300) of the 800 x 600
    // viewport through the fixture's camera.
    MATH_tdst_Vector screen_point;
    const MATH_tdst_Vector pixel{200.0f, 300.0f, 4.0f};
    // The expected point is made by the same conversion from the same input, so the exact
    // comparison of bits below can hold.
    DSP_CameraScreenToWorld(&display->st_Camera, &screen_point, &pixel);
    for (const Case& c : {Case{0x0100, {0, 2, 0}, {1, 4, 3}}, Case{0x0000, {5, 6, 7}, {5, 6, 7}},
                          Case{0x0200, {0.25f, 0.5f, 4.0f}, screen_point}, Case{0x0300, {0, 0, 1}, {1, 2, 4}}}) {
        SCOPED_TRACE(c.flags);
        OBJ_tdst_GameObject* o = Drawable();
        o->pst_Matrices[0].T = {1, 2, 3};
        // Known values, so that the checks after the draw can tell whether the effect put them
        // back.
        o->uc_LOD = 0;
        o->ul_StatusFlags = 0x40000;
        ASSERT_EQ(GFX_CreateWithId(&screen, 17, 2, o), 2);
        GFX_SelectById(&screen, 2)->uw_Flags |= c.flags;
        GFX_SetRefParam(&screen, 2, 17200, &c.offset);
        TestKind_DrawnObjects().clear();
        RecordingDriver::Clear();
        GFX_RenderAll(&screen, 1);
        ASSERT_EQ(TestKind_DrawnObjects().size(), 1u);
        EXPECT_EQ(TestKind_DrawnObjects()[0].pst_Object, o);
        const std::vector<uint64_t> at = {Bits(c.drawn_at.x), Bits(c.drawn_at.y), Bits(c.drawn_at.z)};
        const auto placements = Placements();
        // The driver is sent other matrices too, among them the base matrix after the draw, so the
        // expected place is searched for instead of read at a fixed index.
        EXPECT_NE(std::find(placements.begin(), placements.end(), at), placements.end());
        // Back in place, with its level of detail and status.
        EXPECT_EQ(o->pst_Matrices[0].T.x, 1.0f);
        EXPECT_EQ(o->pst_Matrices[0].T.y, 2.0f);
        EXPECT_EQ(o->pst_Matrices[0].T.z, 3.0f);
        EXPECT_EQ(o->uc_LOD, 0);
        EXPECT_EQ(o->ul_StatusFlags, 0x40000u);
        // The manager sent the base matrix again after the draw.
        ASSERT_GE(placements.size(), 2u);
        GFX_Unlink(&screen, 2);
    }
}

// An animated owner is drawn through its bones, placed from their last pose
// under it where the effect puts it.
TEST_F(ObjectRedraw, AnAnimatedOwnerGoesThroughItsPose) {
    // Its base record holds animation data in place of a visual.
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_Anims);
    objects_.push_back(o);
    ANI_tdst_Data* d = OBJ_pst_GetAnimData(o);
    ASSERT_NE(d, nullptr);
    OBJ_tdst_GameObject* bone = Drawable();
    GRP_tdst_Group* skeleton = GRP_CreateGroup();
    GRP_AddObject(skeleton, bone);
    d->pst_Group = skeleton;
    // The bone's last pose: one unit above its owner.
    OBJ_SetRecordFlags(o, 1, 0);
    auto* pose = static_cast<MATH_tdst_Matrix*>(o->pst_Base->pst_AddMatrix->p_Entries);
    MATH_SetIdentityMatrix(&pose[0]);
    pose[0].T = {0, 0, 1};
    pose[0].ul_Type |= MATH_Ci_TypeTranslation;
    o->pst_Matrices[0].T = {1, 2, 3};
    ASSERT_EQ(GFX_CreateWithId(&screen, 17, 3, o), 3);
    GFX_SelectById(&screen, 3)->uw_Flags |= 0x0100;
    MATH_tdst_Vector offset{0, 2, 0};
    GFX_SetRefParam(&screen, 3, 17200, &offset);
    TestKind_DrawnObjects().clear();
    RecordingDriver::Clear();
    GFX_RenderAll(&screen, 1);
    // Its bone draws, not its own visual, at the moved owner's place.
    ASSERT_EQ(TestKind_DrawnObjects().size(), 1u);
    EXPECT_EQ(TestKind_DrawnObjects()[0].pst_Object, bone);
    // Owner (1, 2, 3) plus offset (0, 2, 0) plus the bone's pose (0, 0, 1) gives (1, 4, 4).
    const std::vector<uint64_t> at = {Bits(1.0f), Bits(4.0f), Bits(4.0f)};
    const auto placements = Placements();
    EXPECT_NE(std::find(placements.begin(), placements.end(), at), placements.end());
    EXPECT_EQ(o->pst_Matrices[0].T.y, 2.0f);  // the owner is back
    GFX_Unlink(&screen, 3);
    // The animation data lets go of the group before it is freed, so that the owner, which
    // outlives this test body, keeps no pointer to it. The effect is removed before that, since it
    // draws through the group.
    d->pst_Group = nullptr;
    GRP_Free(skeleton);
}

class TextCaption : public EffectsTest {
protected:
    // An owner whose visual is a text of 8 characters; entry 3 holds
    // characters 2 and 3 (x 100..150 and 250..300, y 10..30 of 640 x 480).
    OBJ_tdst_GameObject* TextOwner(uint16_t entry_flags) {
        TextObject2D* t = TXO_Create();
        t->ul_NbChars = 8;
        t->dst_Char = OBJ_NewArray<TextChar>(8);
        TextEntry& e = t->dst_Entry[3];
        e.uw_Flags = entry_flags;
        e.uw_First = 2;
        e.uw_Count = 2;
        e.f_X = 0.5f;
        e.f_Y = 0.25f;
        t->dst_Char[2] = {'A', 100, 10, 50, 20, 0};
        t->dst_Char[3] = {'B', 250, 10, 50, 20, 0};
        OBJ_tdst_GameObject* o = Owner(nullptr);
        o->pst_Base->pst_Visual->pst_GO = GOBJ_CallAddRef(&t->st_Header);
        return o;
    }
    // Gives the world point for a place in shares of the 800 x 600 screen: x 0.5 becomes pixel 400
    // before the camera conversion.
    static MATH_tdst_Vector World(float x, float y) {
        const MATH_tdst_Vector s{x * 800.0f, y * 600.0f, GFX_C_CaptionDepth};
        MATH_tdst_Vector w;
        DSP_CameraScreenToWorld(&CurrentDisplay->st_Camera, &w, &s);
        return w;
    }
};

TEST_F(TextCaption, RefusedForAnOwnerThatIsNoText) {
    EXPECT_EQ(GFX_CreateWithId(&screen, 19, 1, nullptr), -1);
    OBJ_tdst_GameObject* mesh_owner = Owner(nullptr);
    MeshRecord* m = MESH_Create(4, 4, 1, 0);
    mesh_owner->pst_Base->pst_Visual->pst_GO = GOBJ_CallAddRef(&m->st_Header);
    EXPECT_EQ(GFX_CreateWithId(&screen, 19, 1, mesh_owner), -1);
    EXPECT_EQ(GFX_CreateWithId(&screen, 19, 1, Owner(nullptr)), -1);  // no graphic object
    ASSERT_EQ(GFX_CreateWithId(&screen, 19, 1, TextOwner(0)), 1);
    EXPECT_EQ(GFX_SelectById(&screen, 1)->uw_Flags, 0x0009);
    // Nothing is drawn before an entry is chosen; entries without characters choose nothing.
    GFX_SetIntParam(&screen, 1, 19100, 5);
    GFX_SetIntParam(&screen, 1, 19100, 64);
    GFX_RenderAll(&screen, 1);
    EXPECT_TRUE(Draws().empty());
    EXPECT_EQ(static_cast<TextCaptionEffect*>(GFX_SelectById(&screen, 1)->p_Data)->l_CharCount, 0);
    EXPECT_EQ(GFX_GetIntParam(&screen, 1, 19100), 0);
    // The starting value of the second colour, which the fade test expects on the lower corners.
    // The cast is there because the parameter is a signed integer.
    EXPECT_EQ(static_cast<uint32_t>(GFX_GetIntParam(&screen, 1, 19102)), 0xFFFFFF00u);
}

TEST_F(TextCaption, AlignmentMovesTheAnchorByTheCharacterBounds) {
    struct Case {
        uint16_t flags;
        float x, y;  // the anchor
    };
    // Bounds 100..300 x 10..30: centred moves left by (300 + 100) / 640 / 2 = 0.3125.
    for (const Case& c : {Case{0x0, 0.5f, 0.25f}, Case{0x1, 0.1875f, 0.25f}, Case{0x2, 0.5f - 200.0f / 640.0f, 0.25f},
                          Case{0x4, 0.5f, 0.25f - 20.0f / 480.0f}, Case{0x8, 0.5f, 0.25f - 20.0f / 480.0f}}) {
        SCOPED_TRACE(c.flags);
        ASSERT_EQ(GFX_CreateWithId(&screen, 19, 1, TextOwner(c.flags)), 1);
        // Choosing the entry builds the corners at once, so they can be checked without a frame.
        // Each character has four, in the order upper left, lower left, lower right, upper right.
        GFX_SetIntParam(&screen, 1, 19100, 3);
        const auto* cap = static_cast<TextCaptionEffect*>(GFX_SelectById(&screen, 1)->p_Data);
        ASSERT_EQ(cap->l_CharCount, 2);
        const MATH_tdst_Vector* p = cap->ast_Corners;
        EXPECT_NEAR(p[0].x, c.x + 100.0f / 640.0f, 1e-6f);
        EXPECT_NEAR(p[0].y, c.y + 10.0f / 480.0f, 1e-6f);
        EXPECT_NEAR(p[1].y, c.y + 30.0f / 480.0f, 1e-6f);
        EXPECT_NEAR(p[2].x, c.x + 150.0f / 640.0f, 1e-6f);
        EXPECT_NEAR(p[7].x, c.x + 300.0f / 640.0f, 1e-6f);
        EXPECT_EQ(p[5].z, GFX_C_CaptionDepth);
        GFX_Unlink(&screen, 1);
    }
}

TEST_F(TextCaption, FadesInOverTheFirstFifthOfASecondThenEnds) {
    ASSERT_EQ(GFX_CreateWithId(&screen, 19, 1, TextOwner(0)), 1);
    GFX_SetIntParam(&screen, 1, 19100, 3);
    GFX_SetIntParam(&screen, 1, 19101, static_cast<int32_t>(0xFF80C0E0u));
    struct Step {
        float dt;
        float strength;  // -1: not drawn
    };
    // The display time starts at 5 s and each frame takes its dt off, leaving 4.9, 4.8, 0.1 and
    // -0.1. Down to 4.8 the strength is 5 * (5 - left), so 0.5 in the first frame, and it stays at
    // 1 from the second. The last frame passes the end and draws nothing.
    for (const Step& s : {Step{0.1f, 0.5f}, Step{0.1f, 1.0f}, Step{4.7f, 1.0f}, Step{0.2f, -1.0f}}) {
        SCOPED_TRACE(s.dt);
        TIM_gf_FrameTime = s.dt;
        Draws().clear();
        GFX_RenderAll(&screen, 1);
        if (s.strength < 0.0f) {
            EXPECT_TRUE(Draws().empty());
            continue;
        }
        ASSERT_EQ(Draws().size(), 1u);
        const Draw& d = Draws()[0];
        // The remaining time is read from the effect so that the strength carries its float
        // rounding, because the colours below are compared exactly.
        const float left = static_cast<TextCaptionEffect*>(GFX_SelectById(&screen, 1)->p_Data)->f_ShowTime;
        const float strength = left > 4.8f ? 5.0f * (5.0f - left) : 1.0f;
        EXPECT_NEAR(strength, s.strength, 1e-4f);
        const uint32_t top = MATH_BlendColor(0, 0xFF80C0E0u, strength);
        const uint32_t bottom = MATH_BlendColor(0, 0xFFFFFF00u, strength);
        EXPECT_EQ(d.colors, (std::vector<uint32_t>{top, bottom, bottom, top, top, bottom, bottom, top}));
        EXPECT_EQ(d.elements.at(0).triangles, (std::vector<Tri>{{0, 1, 2}, {2, 3, 0}, {4, 5, 6}, {6, 7, 4}}));
        EXPECT_EQ(d.elements.at(0).material, 0);
        ASSERT_EQ(d.points.size(), 8u);
        const MATH_tdst_Vector first = World(0.5f + 100.0f / 640.0f, 0.25f + 10.0f / 480.0f);
        EXPECT_NEAR(d.points[0].x, first.x, 1e-3f);
        EXPECT_NEAR(d.points[0].y, first.y, 1e-3f);
        EXPECT_EQ(d.draw_flags & (0x20u | 0x100u | 0x800u), 0x800u);
    }
    // Finished and removed on the next pass.
    GFX_RenderAll(&screen, 1);
    EXPECT_EQ(screen, nullptr);
}

}  // namespace
}  // namespace fxtest
