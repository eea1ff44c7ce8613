// Simulating modifiers against the collision world: the cob that shelters an
// object from a wind source, and the rope's segments meeting the sphere and
// triangle cobs of their collision partners.
#include <cmath>
#include <cstdint>
#include <vector>

#include "Dynamics/DynamicsFixture.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFsimulation.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFwind.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"

namespace dyntest {
namespace {

class SimContacts : public DynamicsTest {
protected:
    void SetUp() override {
        DynamicsTest::SetUp();
        RUXA_gb_SoundOn = 0;
        WindList_Free();
        WindList_Create();
    }
    void TearDown() override {
        for (GRP_tdst_Group* g : groups_) GRP_Free(g);
        WindList_Free();
        DynamicsTest::TearDown();
    }
    static void Live(OBJ_tdst_GameObject* o) { o->ul_StatusFlags |= OBJ_C_StatusFlag_Active | OBJ_C_StatusFlag_Live; }
    static void Partner(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* partner) {
        COL_CreatePartnerList(o);
        COL_tdst_PartnerList* list = OBJ_pst_GetCollision(o)->pst_Partners;
        list->dpst_Object[list->ul_NbObjects++] = partner;
    }
    // A rope on `owner` whose one free segment is `segment`, `length` from it.
    MDF_tdst_Rope2D* Rope(OBJ_tdst_GameObject* owner, OBJ_tdst_GameObject* segment, float length) {
        GRP_tdst_Group* g = GRP_CreateGroup();
        groups_.push_back(g);
        GRP_AddObject(g, segment);
        MDF_tdst_Modifier* m = MDF_Create(owner, MDF_C_Type_Rope2D, nullptr);
        m->pst_Group = g;
        owner->pst_Extended->pst_Modifiers = m;
        auto* d = static_cast<MDF_tdst_Rope2D*>(m->p_Data);
        d->f_SegmentLength = length;
        d->ul_SegmentCount = 1;
        d->dst_Segments = OBJ_NewArray<MDF_tdst_Rope2DSegment>(1);
        MDF_ReinitChain(owner);
        return d;
    }

    std::vector<GRP_tdst_Group*> groups_;
};

TEST_F(SimContacts, ACobBetweenTheSourceAndTheObjectSheltersIt) {
    WindSource* s = WindSource_Create(nullptr);
    WindSource_Attach(s, Object(0, {5, 0, 0}));
    OBJ_tdst_GameObject* o = Object(0, {5, 4, 0});
    OBJ_tdst_GameObject* shelter = ShapeCob({5, 2, 0}, COL_C_Cob_Sphere, {0, 0, 0}, 0.5f);
    Live(shelter);
    const struct {
        V at;
        int reached;
    } cases[] = {
        {{5, 2, 0}, 0},     // across the wind's way to the object
        {{5, 0.2f, 0}, 0},  // right at the source
        {{8, 2, 0}, 1},     // beside the way
        {{5, 6, 0}, 1},     // behind the object
    };
    for (const auto& c : cases) {
        Pos(shelter) = c.at;
        float distance = 0.0f;
        EXPECT_EQ(WindSource_Reaches(s, o, &distance), c.reached) << c.at.x << " " << c.at.y;
        EXPECT_FLOAT_EQ(distance, 4.0f);  // measured whatever the cast found
    }
    WindSource_Release(s);
}

TEST_F(SimContacts, ARopeSegmentStopsOnASphere) {
    const V centre = {0, 0, 0};
    const struct {
        V previous, position, expected;
    } cases[] = {
        {{0, 0, 3}, {0, 0, 1}, {0, 0, 2}},           // moving in: stops on the surface
        {{0, 1, 0}, {0, 0.5f, 0}, {0, 2, 0}},        // inside already: out along the centre line
        {{5, 0, 3}, {5, 0, 1}, {5, 0, 1}},           // passing by
        {{0, 0, 5}, {0, 0, 3}, {0, 0, 3}},           // not there yet
        {{0, 0, 1.5f}, {0, 0, 1.5f}, {0, 0, 1.5f}},  // not moving: left alone
    };
    for (const auto& c : cases) {
        MDF_tdst_Rope2DSegment s{};
        s.ul_Kind = MDF_C_Rope2DSegPoint;
        s.af_Point[0] = c.position.x, s.af_Point[1] = c.position.y, s.af_Point[2] = c.position.z;
        s.st_Previous = c.previous;
        MDF_Rope2D_CollideSphere(&s, &centre, 2.0f);
        ExpectNear(*MDF_Rope2D_SegmentPosition(&s), c.expected.x, c.expected.y, c.expected.z);
    }
}

TEST_F(SimContacts, RopeSegmentsFallOntoTheFacesOfTheirPartnersButNotThroughTheOwner) {
    enum Ground { kPlain, kCelled, kRopeIgnores };
    const struct {
        Ground ground;
        bool collide;
        bool held;
    } cases[] = {
        {kPlain, true, true},
        {kCelled, true, true},        // found through the leaves of the subdivision
        {kPlain, false, false},       // flag 0x100 clear: no collisions
        {kRopeIgnores, true, false},  // material flag 4: the rope goes through
    };
    float y = 0.0f;
    for (const auto& c : cases) {
        y += 20.0f;  // each case in its own place
        // The owner's own sphere cob holds the segment: it must not push it out.
        OBJ_tdst_GameObject* owner = ShapeCob({0, y, 10}, COL_C_Cob_Sphere, {0, 0, 0}, 5.0f);
        OBJ_tdst_GameObject* segment = Object(0, {3, y, 10});
        OBJ_tdst_GameObject* floor =
            c.ground == kCelled ? GridFloor({2, y, 9}, 3, 12, true) : Floor({2, y, 9}, 3);
        COL_tdst_Cob* cob = OBJ_pst_GetCollision(floor)->pst_CobSet->dpst_Cob[0];
        if (c.ground == kCelled) {
            ASSERT_NE(COL_pst_Geometry(cob)->pst_Cells, nullptr);
        }
        if (c.ground == kRopeIgnores) GiveMaterials(cob, {{1, 0x4}});
        Partner(segment, nullptr);
        Partner(segment, owner);
        // A free entry carries the tag 01; it is never read as an object.
        Partner(segment, reinterpret_cast<OBJ_tdst_GameObject*>(reinterpret_cast<uintptr_t>(owner) | 1));
        Partner(segment, floor);
        MDF_tdst_Rope2D* d = Rope(owner, segment, 3.0f);
        d->st_Acceleration = {0, 0, -20};
        if (c.collide) d->ul_Flags |= MDF_C_Rope2DCollide;
        float lowest = 10.0f;
        for (int frame = 0; frame < 90; ++frame) {
            MDF_ApplyChainFlagged(owner, MDF_C_LatePass);
            lowest = std::fmin(lowest, Pos(segment).z);
            ASSERT_NEAR(MATH_fDistance(&Pos(segment), &Pos(owner)), 3.0f, 0.02f) << frame;
        }
        if (c.held) {
            EXPECT_GT(lowest, 9.0f - 1e-3f) << c.ground;
            EXPECT_NEAR(Pos(segment).z, 9.0f, 1e-2f) << c.ground;  // resting on the floor
            EXPECT_NEAR(Pos(segment).x, std::sqrt(8.0f), 2e-2f) << c.ground;
        } else {
            EXPECT_LT(lowest, 8.0f) << c.ground;
        }
    }
}

TEST_F(SimContacts, OnlyFreeObjectSegmentsCollideWithEnabledCobs) {
    // A scaled ball doubles its radius.
    OBJ_tdst_GameObject* ball = ShapeCob({0, 0, 0}, COL_C_Cob_Sphere, {0, 0, 0}, 1.0f);
    MATH_tdst_Matrix& M = ball->pst_Matrices[0];
    M.Sx = M.Sy = M.Sz = 2.0f;
    M.ul_Type |= MATH_Ci_TypeScale;
    const struct {
        uint8_t enable;
        float expected_z;
    } cases[] = {{0xFF, 2.0f}, {0xFE, 1.0f}};  // cob 0 switched off: not met
    for (const auto& c : cases) {
        OBJ_pst_GetCollision(ball)->pst_CobSet->uc_EnableMask = c.enable;
        OBJ_tdst_GameObject* segment = Object(0, {0, 0, 1});
        MDF_tdst_Rope2DSegment s{};
        s.st_Link.pst_Object = segment;
        s.st_Previous = {0, 0, 3};
        MDF_Rope2D_CollideObject(&s, ball);
        EXPECT_FLOAT_EQ(Pos(segment).z, c.expected_z) << int{c.enable};
    }
    // An object without the collision-object identity is not tried.
    OBJ_tdst_GameObject* segment = Object(0, {0, 0, 1});
    MDF_tdst_Rope2DSegment s{};
    s.st_Link.pst_Object = segment;
    s.st_Previous = {0, 0, 3};
    OBJ_pst_GetCollision(ball)->pst_CobSet->uc_EnableMask = 0xFF;
    ball->ul_IdentityFlags &= ~OBJ_C_IdentityFlag_ColMap;
    MDF_Rope2D_CollideObject(&s, ball);
    EXPECT_FLOAT_EQ(Pos(segment).z, 1.0f);
    ball->ul_IdentityFlags |= OBJ_C_IdentityFlag_ColMap;
    // An anchored segment is never collided.
    OBJ_tdst_GameObject* owner = Object(0, {0, 0, 10});
    OBJ_tdst_GameObject* anchored = Object(0, {0, 0, 1});
    Partner(anchored, ball);
    MDF_tdst_Rope2D* d = Rope(owner, anchored, 9.0f);
    d->dst_Segments[0].ul_Kind = MDF_C_Rope2DSegAnchor;
    d->dst_Segments[0].st_Previous = {0, 0, 3};
    MDF_Rope2D_Collide(d);
    EXPECT_FLOAT_EQ(Pos(anchored).z, 1.0f);
    d->dst_Segments[0].ul_Kind = MDF_C_Rope2DSegFree;
    MDF_Rope2D_Collide(d);
    EXPECT_FLOAT_EQ(Pos(anchored).z, 2.0f);
}

}  // namespace
}  // namespace dyntest
