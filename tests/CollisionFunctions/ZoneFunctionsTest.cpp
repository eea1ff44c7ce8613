// Zone and cob-set functions: ZDE lookups and their defaults, resizing and
// moving changeable zones, the words of the zone instance and the cob set's
// enable mask, and the zone tests between two objects.

#include "CollisionFunctionsFixture.h"
#include "Libraries/ENGine/Sources/COLlision/COLline.h"
#include "Libraries/ENGine/Sources/DYNamics/DYNmain.h"
#include "Libraries/ENGine/Sources/OBJects/OBJdynamics.h"
#include "Libraries/ENGine/Sources/WORld/LineEvt.h"

namespace colfn {
namespace {

using libtest::LibraryTest;

// ZDE 0: an own box (0,0,0)-(2,2,2), changeable, user byte 7; ZDE 1: a
// shared sphere of radius 0.5, not changeable; ZDE 2: an own sphere of
// radius 2 at (0,0,1), changeable; ZDE 5 names slot 7, past the count.
class Zones : public CollisionFunctions {
protected:
    // Slot numbers index two different lists. ownMask 0x5 marks slots 0 and 2 as the object's own,
    // so they take ownZones[0] and ownZones[1], while slot 1 takes the shared def_.zones[1]. That
    // is why slot 2 holds the number 1 in a list of two. The object stands at x = 10 so that a
    // world-space reading differs from a local one.
    void SetUp() override {
        CollisionFunctions::SetUp();
        def_.zones = {{.flags = 0x04, .shape = 1, .data = BoxData({0, 0, 0}, {2, 2, 2})},
                      {.flags = 0x04, .shape = 2, .data = SphereData({0, 0, 0}, 0.5f)},
                      {.flags = 0x04, .shape = 2, .data = SphereData({0, 0, 0}, 1)}};
        def_.zdeToZone[0] = 0;
        def_.zdeToZone[1] = 1;
        def_.zdeToZone[2] = 2;
        def_.zdeToZone[5] = 7;
        Collision c;
        c.zones = &def_;
        c.set.slots = {0, 1, 1};
        c.set.ownZones = {{.flags = 0x04, .shape = 1, .byte3 = 7, .data = BoxData({0, 0, 0}, {2, 2, 2})},
                          {.flags = 0x04, .shape = 2, .data = SphereData({0, 0, 1}, 2)}};
        c.set.ownMask = 0x5;
        zoned_ = Object({10, 0, 0}, c);
        // A failure here keeps the test body from running, so no test reads zones that were not
        // attached.
        ASSERT_NE(zoned_->ul_IdentityFlags & OBJ_C_IdentityFlag_ZDE, 0u);
    }
    // Every byte of the three zones' data and headers.
    std::vector<uint8_t> Snapshot() {
        // Walks the slots in order and appends each zone's four header bytes and then its shape
        // data. The shape pointer itself is left out, so two snapshots compare contents and not
        // addresses.
        std::vector<uint8_t> bytes;
        const COL_tdst_ZoneSet* s = ZoneSetOf(zoned_);
        for (uint32_t i = 0; i < s->uc_NbZones; ++i) {
            const COL_tdst_Zone* z = s->dpst_Slot[i].pst_Zone;
            const auto* head = reinterpret_cast<const uint8_t*>(z);
            bytes.insert(bytes.end(), head, head + 4);
            const auto* data = static_cast<const uint8_t*>(z->p_Shape);
            // The length depends on the shape, as a box and a sphere hold different amounts of
            // data.
            bytes.insert(bytes.end(), data, data + COL_ShapeSize(z->uc_Shape));
        }
        return bytes;
    }
    // Script text for one integer. In the scripts built here the arguments come first and the
    // function that takes them last.
    static std::string N(int32_t n) { return LibraryTest::Int(n); }
    ZoneDefinitionDesc def_;
    OBJ_tdst_GameObject* zoned_ = nullptr;
};

TEST_F(Zones, NumbersThatNameNoZoneGiveTheDefaultsAndChangeNothing) {
    struct Case {
        const char* what;
        OBJ_tdst_GameObject* target;
        int32_t n;
        int32_t value;  // what 11152 reads
    };
    // There are two kinds of default. A number outside 0 to 15, or an object with no zones, reads
    // the user byte as 0; a number in range that leads to no zone reads it as -1.
    const Case cases[] = {
        {"number 16", zoned_, 16, 0},
        {"number -1", zoned_, -1, 0},
        {"an unmapped number", zoned_, 3, -1},
        {"a number mapped past the zone count", zoned_, 5, -1},
        {"an object without zones", object, 0, 0},
    };
    // Taken once for all the cases, so a stray write in one case also fails those after it.
    const std::vector<uint8_t> before = Snapshot();
    for (const Case& c : cases) {
        OBJ_tdst_GameObject* o = c.target;
        EXPECT_EQ(IntOn(o, N(c.n) + Func(11160)), 0) << c.what;
        EXPECT_EQ(IntOn(o, N(c.n) + Func(11154)), 0) << c.what;
        EXPECT_EQ(FloatOn(o, N(c.n) + Func(11153)), 0.0f) << c.what;
        for (int id : {11157, 11156, 11155}) ExpectVec(VectorOn(o, N(c.n) + Func(id)), 0, 0, 0, c.what);
        EXPECT_EQ(IntOn(o, N(c.n) + Func(11152)), c.value) << c.what;
        // The writers' results are not looked at; only the snapshot tells whether they did
        // anything. It is of zoned_ in each case, so for the object without zones it shows that
        // the calls did not reach another object's zones.
        Run(o, N(c.n) + Vec(9, 9, 9) + Func(11151));
        Run(o, N(c.n) + Vec(9, 9, 9) + Func(11150));
        Run(o, N(c.n) + N(99) + Func(11183));
        Run(o, N(c.n) + Func(11158));
        EXPECT_EQ(Snapshot(), before) << c.what;
    }
}

TEST_F(Zones, ChangeableZonesResizeAndMoveAroundTheirCentre) {
    // The box around (1, 1, 1) resized to (2, 4, 6).
    Run(zoned_, N(0) + Vec(2, 4, 6) + Func(11151));
    // Half of (2, 4, 6) is (1, 2, 3), which taken from and added to the centre (1, 1, 1) gives the
    // corners (0, -1, -2) and (2, 3, 4).
    ExpectVec(VectorOn(zoned_, N(0) + Func(11156)), 0, -1, -2);
    ExpectVec(VectorOn(zoned_, N(0) + Func(11155)), 2, 3, 4);
    // The z extent, 4 - (-2) = 6, which is also the largest of the three.
    EXPECT_FLOAT_EQ(FloatOn(zoned_, N(0) + Func(11153)), 6.0f);
    EXPECT_EQ(IntOn(zoned_, N(0) + Func(11154)), 1);
    // Moved: the size stays; the centre reads in world space.
    Run(zoned_, N(0) + Vec(5, 5, 5) + Func(11150));
    // The half size (1, 2, 3) about the new centre (5, 5, 5). Corners read in the object's own
    // space, unlike the centre below, which has the object's x = 10 added: 10 + 5 = 15.
    ExpectVec(VectorOn(zoned_, N(0) + Func(11156)), 4, 3, 2);
    ExpectVec(VectorOn(zoned_, N(0) + Func(11155)), 6, 7, 8);
    ExpectVec(VectorOn(zoned_, N(0) + Func(11157)), 15, 5, 5);

    // A sphere takes x as its radius and the point as its centre; it has no corners.
    Run(zoned_, N(2) + Vec(3, 9, 9) + Func(11151));
    EXPECT_FLOAT_EQ(FloatOn(zoned_, N(2) + Func(11153)), 3.0f);
    Run(zoned_, N(2) + Vec(1, 2, 3) + Func(11150));
    ExpectVec(VectorOn(zoned_, N(2) + Func(11157)), 11, 2, 3);
    // 11154 reads the shape: 1 for the box above, 2 for a sphere.
    EXPECT_EQ(IntOn(zoned_, N(2) + Func(11154)), 2);
    ExpectVec(VectorOn(zoned_, N(2) + Func(11156)), 0, 0, 0);
    ExpectVec(VectorOn(zoned_, N(2) + Func(11155)), 0, 0, 0);

    // The shared sphere's slot is not changeable.
    Run(zoned_, N(1) + Vec(3, 3, 3) + Func(11151));
    Run(zoned_, N(1) + Vec(1, 1, 1) + Func(11150));
    // Both writes were refused: the radius is still 0.5 and the centre is the object's own
    // position. 11160 still answers 1 below, so the number does name a zone and the refusal is not
    // a failed lookup.
    EXPECT_FLOAT_EQ(FloatOn(zoned_, N(1) + Func(11153)), 0.5f);
    ExpectVec(VectorOn(zoned_, N(1) + Func(11157)), 10, 0, 0);
    EXPECT_EQ(IntOn(zoned_, N(1) + Func(11160)), 1);
}

TEST_F(Zones, UserBytesAndTheScriptFlag) {
    EXPECT_EQ(IntOn(zoned_, N(0) + Func(11152)), 7);
    Run(zoned_, N(0) + N(300) + Func(11183));
    // One byte is kept: 300 - 256 = 44.
    EXPECT_EQ(IntOn(zoned_, N(0) + Func(11152)), 44);
    const COL_tdst_Zone* z = ZoneSetOf(zoned_)->dpst_Slot[0].pst_Zone;
    Run(zoned_, N(0) + Func(11158));
    // 11158 adds bit 0x10 and 11159 takes it away; bit 0x04, set at loading, must survive both.
    EXPECT_EQ(z->uc_Flags, 0x04 | 0x10);
    Run(zoned_, N(0) + Func(11159));
    EXPECT_EQ(z->uc_Flags, 0x04);
}

TEST_F(Zones, WordsOfTheZoneInstanceAndTheCobSet) {
    Collision c;
    c.cobs = {BoxCob(1)};
    c.cobs[0].flags = 0x10;
    c.enable = 0x0F;
    OBJ_tdst_GameObject* cobbed = Object({0, 0, 0}, c);
    COL_tdst_ZoneSet* s = ZoneSetOf(zoned_);
    struct Case {
        const char* what;
        OBJ_tdst_GameObject* target;
        std::string change;
        int read;
        int32_t expected;
    };
    // Known starting bits for the first two cases. The cases run in order on the same objects, so
    // a write stays in place for those that follow.
    s->uw_ActiveMask = 0x3;
    s->uw_IgnoreMask = 0xF0;
    // The first number is the bits to set, the second the bits to clear, and clearing comes first.
    // For the activation word, 0x3 without 0x6 is 0x1, and with 0x4 added it is 0x5; setting first
    // would give 0x1. For the cob mask, 0x0F without 0x3 is 0x0C, adding 0x130 gives 0x13C, and
    // the low byte is 0x3C.
    const Case cases[] = {
        {"activation set 0x4 clear 0x6", zoned_, N(4) + N(6) + Func(11300), 11301, 0x5},
        {"ignore mask set and clear", zoned_, N(1) + N(0x30) + Func(11021), 11046, 0xC1},
        {"ignore mask word keeps 16 bits", zoned_, N(0x12345) + Func(11047), 11046, 0x2345},
        {"header byte keeps 8 bits", zoned_, N(0x1FF) + Func(11026), 11025, 0xFF},
        {"cob enable mask keeps 8 bits", cobbed, N(0x130) + N(0x3) + Func(11302), 11303, 0x3C},
        {"first cob's flag byte", cobbed, "", 11190, 0x10},
        {"no activation word without zones", cobbed, N(1) + N(0) + Func(11300), 11301, 0},
        {"no ignore mask without zones", cobbed, N(1) + N(0) + Func(11021), 11046, 0},
        {"no header byte without zones", cobbed, N(1) + Func(11026), 11025, 0},
        {"no enable mask without cobs", zoned_, N(1) + N(0) + Func(11302), 11303, 0},
        {"no cob flags without cobs", zoned_, "", 11190, 0},
    };
    for (const Case& k : cases) {
        // An empty change marks a case that only reads.
        if (!k.change.empty()) Run(k.target, k.change);
        EXPECT_EQ(IntOn(k.target, Func(k.read)), k.expected) << k.what;
    }
    Run(zoned_, N(1) + N(2) + Func(11304));
    // The second number lands in byte A and the first in byte B.
    EXPECT_EQ(s->uc_ScriptByteA, 2);
    EXPECT_EQ(s->uc_ScriptByteB, 1);
    EXPECT_EQ(s->ul_WallNudge, 1u);  // as loaded
    Run(zoned_, N(0) + Func(11305));
    EXPECT_EQ(s->ul_WallNudge, 0u);
    // Any non-zero number is stored as 1, not as itself.
    Run(zoned_, N(7) + Func(11305));
    EXPECT_EQ(s->ul_WallNudge, 1u);
}

TEST_F(Zones, ShapesAreReadFromTheFirstSixteenSlotsOnly) {
    ZoneDefinitionDesc many;
    // Seventeen zones give slots 0 to 16, one more than the shape lookup covers. Slot 16 still
    // counts as an existing zone for 11160 but reads shape 0, while slot 15, the last one covered,
    // reads as a sphere.
    many.zones.assign(17, {.flags = 0x04, .shape = 2, .data = SphereData({0, 0, 0}, 1)});
    many.zdeToZone[0] = 16;
    many.zdeToZone[1] = 15;
    OBJ_tdst_GameObject* o = Object({0, 0, 0}, {.zones = &many});
    EXPECT_EQ(IntOn(o, N(0) + Func(11160)), 1);
    EXPECT_EQ(IntOn(o, N(0) + Func(11154)), 0);
    EXPECT_EQ(IntOn(o, N(1) + Func(11154)), 2);
}

TEST_F(Zones, LineEventsArePlacedAboutTheRotationPivotOfADynamicObject) {
    CobDesc floor;
    floor.kind = 5;
    floor.points = {{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}};
    floor.elements = {{.triangles = {{0, 1, 2}, {0, 2, 3}}}};
    universetools::LineEventDesc movable;
    movable.kind = 2;
    movable.start = {0, 0, 1};
    movable.end = {1, 0, 1};
    floor.lineEvents = {movable};
    OBJ_tdst_GameObject* o = Object({0, 0, 0}, {.cobs = {floor}, .identity = OBJ_C_IdentityFlag_Dyna});
    LineEvt_tdst_List* list = COL_GetCobLineEvents(o);
    ASSERT_TRUE(list && list->ul_Count == 1);
    // The cast depends on the event having been described with kind 2 above.
    auto* e = static_cast<LineEvtMovable*>(list->dpst_Events[0]);
    // Upside down.
    MATH_tdst_Matrix& m = M(o);
    // A half turn about x: y and z change sign and x stays.
    const V i = {1, 0, 0}, j = {0, -1, 0}, k = {0, 0, -1};
    MATH_SetRowI(&m, &i);
    MATH_SetRowJ(&m, &j);
    MATH_SetRowK(&m, &k);
    // Without a rotation record nothing moves.
    Run(o, Func(11188));
    ExpectVec(e->st_Start, 0, 0, 1);
    DYN_tdst_Dynamics* d = OBJ_GetDynamics(o);
    ASSERT_NE(d, nullptr);
    // Adds the rigid flag to those already set; the last argument is the flags before the change.
    // This comes before the write through pst_Rigid on the next line.
    DYN_ChangeFlags(d, d->ul_DynFlags | DYN_C_Flag_Rigid, d->ul_DynFlags);
    d->pst_Rigid->st_CentreOfMass = {0, 0, 0};
    Run(o, Func(11188));
    // With the pivot at the origin, the half turn takes (0, 0, 1) to (0, 0, -1) and the end (1, 0,
    // 1) to (1, 0, -1).
    ExpectVec(e->st_Start, 0, 0, -1);
    ExpectVec(e->st_End, 1, 0, -1);
}

// A at the origin: ZDE 0 a tested sphere of radius 1, ZDE 1 a tested box
// of half size 1, ZDE 2 an untested sphere; it came from (-10, 0, 0).
class ZoneTests : public CollisionFunctions {
protected:
    void SetUp() override {
        CollisionFunctions::SetUp();
        a_def_.zones = {{.flags = 0x04, .shape = 2, .data = SphereData({0, 0, 0}, 1)},
                        {.flags = 0x04, .shape = 1, .data = BoxData({-1, -1, -1}, {1, 1, 1})},
                        {.flags = 0x00, .shape = 2, .data = SphereData({0, 0, 0}, 1)}};
        // 0xFF stands for a number mapped to no zone; the cases use number 3 for this.
        a_def_.zdeToZone = {0, 1, 2, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        other_def_.zones = {{.flags = 0x04, .shape = 2, .data = SphereData({0, 0, 0}, 0.5f)}};
        other_def_.zdeToZone[0] = 0;
        a_ = Object({0, 0, 0}, {.zones = &a_def_});
        // The last move runs along x from -10 to 0. passed_ at (-5, 0, 0) lies on that way and
        // far_ is 5 to the side of it, yet neither overlaps A where it stands now.
        ZoneSetOf(a_)->pst_PreviousMatrix->T = {-10, 0, 0};
        // Spheres of radius 1 and 0.5 reach 1.5 together, so at a distance of 0.8 they overlap.
        // The centre also lies inside A's sphere and box, and the volume serves the tests that use
        // no zone of the other object.
        near_ = Object({0.8f, 0, 0}, {.zones = &other_def_, .lo = {-0.5f, -0.5f, -0.5f}, .hi = {0.5f, 0.5f, 0.5f}});
        passed_ = Object({-5, 0, 0}, {.zones = &other_def_});
        far_ = Object({-5, 5, 0}, {.zones = &other_def_});
    }
    // How many numbers are passed depends on the function: two zone numbers for 11102, one for the
    // others.
    int32_t Test(int id, OBJ_tdst_GameObject* other, std::vector<int32_t> numbers) {
        std::string text = ObjVar(other);
        for (int32_t n : numbers) text += LibraryTest::Int(n);
        return IntOn(a_, text + Dot(a_) + Func(id));
    }
    // Sweeps a short upright segment at A's centre along its last move, against ZDE 0 of the other
    // object.
    int32_t Swept(OBJ_tdst_GameObject* other) {
        return IntOn(a_, Vec(0, 0, -0.1f) + Vec(0, 0, 0.1f) + ObjVar(other) + LibraryTest::Int(0) + Dot(a_) +
                             Func(11043));
    }
    ZoneDefinitionDesc a_def_, other_def_;
    OBJ_tdst_GameObject *a_ = nullptr, *near_ = nullptr, *passed_ = nullptr, *far_ = nullptr;
};

TEST_F(ZoneTests, TestsNeedActiveObjectsAndSwitchedOnTestedZones) {
    struct Case {
        const char* what;
        int id;
        bool near;
        std::vector<int32_t> numbers;
        int32_t expected;
    };
    const Case cases[] = {
        {"zones that overlap touch", 11102, true, {0, 0}, 1},
        {"zones apart do not", 11102, false, {0, 0}, 0},
        {"an untested zone never touches", 11102, true, {2, 0}, 0},
        {"an unmapped number never touches", 11102, true, {3, 0}, 0},
        {"a zone against a volume", 11103, true, {0}, 1},
        {"a zone against a volume apart", 11103, false, {0}, 0},
        {"a position inside the box", 11104, true, {1}, 1},
        {"a position outside", 11104, false, {1}, 0},
        {"a volume centre inside the sphere", 11112, true, {0}, 1},
        {"a volume centre outside", 11112, false, {0}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Test(c.id, c.near ? near_ : far_, c.numbers), c.expected) << c.what;
    EXPECT_EQ(Swept(passed_), 1);
    EXPECT_EQ(Swept(far_), 0);

    // Switched off in the activation word: no test meets it.
    Run(a_, LibraryTest::Int(0) + LibraryTest::Int(0x3) + Func(11300));
    for (const Case& c : cases) EXPECT_EQ(Test(c.id, c.near ? near_ : far_, c.numbers), 0) << c.what;
    Run(a_, LibraryTest::Int(0x3) + LibraryTest::Int(0) + Func(11300));
    // The touch comes back with the bits, so the zeros came from the activation word alone.
    EXPECT_EQ(Test(11102, near_, {0, 0}), 1);
    // The other object out of the active tables.
    near_->ul_StatusFlags &= ~OBJ_C_StatusFlag_Active;
    // near_ is used whatever the case says, because far_ is still active and would prove nothing
    // here.
    for (const Case& c : cases) EXPECT_EQ(Test(c.id, near_, c.numbers), 0) << c.what;
    near_->ul_StatusFlags |= OBJ_C_StatusFlag_Active;
}

}  // namespace
}  // namespace colfn
