// Collision report functions: selectors, normals facing the object, other
// objects, materials, finders returning selectors, and lists bounded by
// the script array. Reports come from the engine's narrow phase or are laid
// in the world's report array as the collision step lays them.

#include "CollisionFunctionsFixture.h"
#include "Libraries/ENGine/Sources/COLlision/COLnarrow.h"

namespace colfn {
namespace {

using libtest::LibraryTest;

// These bits serve both as flags of a report and as selectors asking for them. The narrow phase
// itself sets 0x40 for the floor contact in the last test.
constexpr uint32_t kGround = 0x40, kWall = 0x80;

class Reports : public CollisionFunctions {
protected:
    void SetUp() override {
        CollisionFunctions::SetUp();
        a_ = Make(objtest::kBase | objtest::kExt);
        for (auto*& o : others_) o = Make(objtest::kBase | objtest::kExt);
        // The two materials share no flag bit, so a search by flag can match one of them alone.
        // The second has the id word 0xFFFF, which is read as having none.
        materials_ = Materials({{.id = 1, .flags = 0x11, .valueA = 1.5f, .valueB = 2.5f, .contactType = 7,
                                 .extra = 9, .idWord = 12},
                                {.id = 2, .flags = 0x20, .idWord = 0xFFFF}});
    }
    // Reports are appended, so the order of the calls fixes their indices: the first one added is
    // named by selector 0x80000000, the second by 0x80000001. Which side an object is on matters,
    // since normals are turned for B and some finders look at A or B alone.
    COL_tdst_Report& Add(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b, V normal, uint32_t flags, V point = {0, 0, 0},
                         int material = -1) {
        COL_tdst_Report& r = world->pst_Reports[world->ul_NbReports++];
        // Slots are used again when a test sets the count back to 0, so what an earlier report
        // left has to be wiped.
        r = {};
        r.pst_A = a;
        r.pst_B = b;
        r.st_Normal = normal;
        r.st_Point = point;
        r.ul_Flags = flags;
        r.pst_Material = material >= 0 ? &materials_->dst_Material[material] : nullptr;
        return r;
    }
    static std::string N(int32_t n) { return LibraryTest::Int(n); }
    OBJ_tdst_GameObject* a_ = nullptr;
    std::array<OBJ_tdst_GameObject*, 5> others_{};
    COL_tdst_GameMaterialList* materials_ = nullptr;
};

TEST_F(Reports, SelectorsMatchByRequiredAndExcludedFlags) {
    struct Case {
        uint32_t flags;
        int32_t selector;
        int32_t expected;
    };
    // Bit 0x800 hides a report unless the selector holds it too, yet it is not required: 0x840
    // still finds flags 0x44. Selector 0 asks for nothing and finds any report that is not hidden.
    // The top bit in a report's flags hides it as well, while 0x40000000 makes no difference.
    const Case cases[] = {
        {0x44, 0x40, 1},       {0x840, 0x40, 0},  {0x44, 0x840, 1}, {0x840, 0x840, 1},
        {0x44, 0, 1},          {0x840, 0, 0},     {0x80, 0x40, 0},  {0x40 | 0x40000000, 0x40, 1},
        {0x80000040, 0x40, 0},
    };
    for (const Case& c : cases) {
        world->ul_NbReports = 0;
        Add(others_[0], a_, {0, 0, 1}, c.flags);
        EXPECT_EQ(IntOn(a_, N(c.selector) + Func(11007)), c.expected) << std::hex << c.flags << " " << c.selector;
        // A report of other objects only never matches.
        EXPECT_EQ(IntOn(others_[1], N(c.selector) + Func(11007)), 0);
    }
    // Bit 0x10000 reads the object's sent-back state instead.
    Collision c;
    // The definition needs no zones; its presence makes Object build the zone set that holds the
    // state. The answer 2 is that state, not a yes or no.
    ZoneDefinitionDesc def;
    c.zones = &def;
    c.set.state = 0x2;
    OBJ_tdst_GameObject* zoned = Object({0, 0, 0}, c);
    EXPECT_EQ(IntOn(zoned, N(0x10000) + Func(11007)), 2);
    // This object has no zone set to read a state from, so the answer is 0.
    EXPECT_EQ(IntOn(a_, N(0x10040) + Func(11007)), 0);
}

TEST_F(Reports, NormalsPointsAndOtherObjects) {
    Add(others_[0], a_, {0, 0, 1}, kGround, {1, 2, 3});
    // The null point is deliberate: the point function passes over this report and takes (4, 5, 6)
    // from the next wall, while the normal function still stops here.
    Add(a_, others_[1], {1, 0, 0}, kWall, {0, 0, 0});
    Add(a_, others_[2], {0, 1, 0}, kWall, {4, 5, 6});
    // Found by mask: turned to face the object.
    ExpectVec(VectorOn(a_, N(kGround) + Func(11008)), 0, 0, -1);
    ExpectVec(VectorOn(a_, N(kWall) + Func(11008)), 1, 0, 0);
    // With the top bit set the low bits are an index, so this names report 1 whatever its flags
    // are.
    ExpectVec(VectorOn(a_, N(0x80000001) + Func(11008)), 1, 0, 0);
    ExpectVec(VectorOn(a_, N(0x100000) + Func(11008)), 0, 0, 0);
    // The first matching point that is not null.
    ExpectVec(VectorOn(a_, N(kWall) + Func(11029)), 4, 5, 6);
    ExpectVec(VectorOn(a_, N(0x100000) + Func(11029)), 0, 0, 0);
    EXPECT_EQ(ObjectOn(a_, N(kGround) + Func(11013)), others_[0]);
    EXPECT_EQ(ObjectOn(a_, N(kWall) + Func(11013)), others_[1]);
    EXPECT_EQ(ObjectOn(a_, N(0x80000002) + Func(11013)), others_[2]);
    // As B of report 0 the object gets A as the other one; in reports 1 and 2 it is A and gets B.
    EXPECT_EQ(ObjectOn(a_, N(0x80000000) + Func(11013)), others_[0]);
    EXPECT_EQ(ObjectOn(a_, N(0x100000) + Func(11013)), nullptr);

    // Normals along a direction, written into the variable.
    EXPECT_EQ(IntOn(a_, N(kWall) + Vec(0, 1, 0) + LibraryTest::Float(0.5f) + "var vector 0\n" + Func(11040)), 1);
    // The limit is compared with the dot product: report 1 gives 0 and is passed, report 2 gives 1
    // and is taken.
    ExpectVec(VectorVar(0), 0, 1, 0);
    EXPECT_EQ(IntOn(a_, N(kWall) + Vec(0, 0, 1) + LibraryTest::Float(0.5f) + "var vector 0\n" + Func(11040)), 0);
    // A search without a match clears the variable, which still held (0, 1, 0) from the call
    // before.
    ExpectVec(VectorVar(0), 0, 0, 0);

    // The sum of the walls' normals, and the distinct normals among them.
    ExpectVec(VectorOn(a_, N(kWall) + Func(11135)), 0.70710678f, 0.70710678f, 0);
    // This normal differs from that of report 1 by 0.0005, close enough to count as the same, so
    // three walls give two distinct normals.
    Add(a_, others_[3], {1, 0.0005f, 0}, kWall);
    EXPECT_EQ(IntOn(a_, N(kWall) + Func(11134)), 2);
    EXPECT_EQ(IntOn(a_, N(0x100000) + Func(11134)), 0);
}

TEST_F(Reports, MaterialsAndTheFindersSelectors) {
    Add(a_, others_[0], {0, 0, 1}, kGround, {1, 1, 1}, 0);
    Add(a_, others_[1], {1, 0, 0}, kWall, {2, 2, 2}, 1);
    EXPECT_EQ(IntOn(a_, N(kGround) + Func(11014)), 0x11);
    EXPECT_FLOAT_EQ(FloatOn(a_, N(kGround) + Func(11015)), 1.5f);
    EXPECT_FLOAT_EQ(FloatOn(a_, N(kGround) + Func(11016)), 2.5f);
    EXPECT_EQ(IntOn(a_, N(kGround) + Func(11017)), 7);
    EXPECT_EQ(IntOn(a_, N(kGround) + Func(11045)), 9);
    EXPECT_EQ(IntOn(a_, N(kGround) + Func(11038)), 12);
    // Id 0xFFFF reads as no material.
    EXPECT_EQ(IntOn(a_, N(kWall) + Func(11038)), -1);
    // With no matching report the numeric fields read as 0, but the id reads as -1, because 0
    // could be a real id.
    for (int id : {11014, 11017, 11045}) EXPECT_EQ(IntOn(a_, N(0x100000) + Func(id)), 0) << id;
    EXPECT_EQ(IntOn(a_, N(0x100000) + Func(11038)), -1);
    EXPECT_EQ(FloatOn(a_, N(0x100000) + Func(11015)), 0.0f);

    // A finder's selector names its report even where the mask would choose another.
    const int32_t s = IntOn(a_, N(0) + N(0x20) + Func(11041));
    // Flag 0x20 belongs to the second material, which report 1 carries, so the result is the top
    // bit plus index 1.
    EXPECT_EQ(static_cast<uint32_t>(s), 0x80000001u);
    ExpectVec(VectorOn(a_, N(s) + Func(11029)), 2, 2, 2);
    ExpectVec(VectorOn(a_, N(0) + Func(11029)), 1, 1, 1);
    EXPECT_EQ(IntOn(a_, N(0) + N(0x100) + Func(11041)), -1);
    EXPECT_EQ(static_cast<uint32_t>(IntOn(a_, N(0) + N(12) + Func(11042))), 0x80000000u);
    EXPECT_EQ(IntOn(a_, N(0) + N(99) + Func(11042)), -1);
    ExpectVec(VectorOn(a_, N(0x20) + IntRef(0, 0) + Func(11030)), 2, 2, 2);
    EXPECT_EQ(static_cast<uint32_t>(IntVar(0)), 0x80000001u);
    // A failed search must write -1 over the selector 0x80000001 stored by the previous call's
    // search; IntRef has also reset the variable to 0, so a missing write would show.
    ExpectVec(VectorOn(a_, N(0x100) + IntRef(0, 0) + Func(11030)), 0, 0, 0);
    EXPECT_EQ(IntVar(0), -1);
}

TEST_F(Reports, WallFindersTakeTheNormalMostAgainstTheDirection) {
    Add(a_, others_[0], {-1, 0, 0}, kWall);
    Add(a_, others_[1], {-0.5f, 0.5f, 0}, kWall);
    // It would change the second case if it counted: its normal gives 1 against the direction,
    // more than the 0.5 of report 1, which is expected there.
    Add(others_[2], a_, {-1, 0, 0}, kWall);  // the object is its B: not considered
    struct Case {
        const char* what;
        std::string args;
        int id;
        uint32_t first_flags;
        OBJ_tdst_GameObject* expected;
        int32_t number;
    };
    const std::string along = Vec(1, 0, 0);
    // Against (1, 0, 0) report 0 scores 1 and report 1 scores 0.5. Limit 0.8 leaves report 0, and
    // 1.5 leaves none. Function 11024 passes a wall flagged 0x800, whereas 11037 accepts it and
    // passes 0x20000 instead. The variable starts at 5, a value no outcome produces.
    const Case cases[] = {
        {"the first wall", along + IntRef(0, 5), 11024, kWall, others_[0], int32_t(0x80000000)},
        {"an excluded wall is passed", along + IntRef(0, 5), 11024, kWall | 0x800, others_[1], int32_t(0x80000001)},
        {"against the direction keeps 0x800", along + IntRef(0, 5), 11037, kWall | 0x800, others_[0],
         int32_t(0x80000000)},
        {"against the direction passes 0x20000", along + IntRef(0, 5), 11037, kWall | 0x20000, others_[1],
         int32_t(0x80000001)},
        {"within the limit", along + LibraryTest::Float(0.8f) + IntRef(0, 5), 11133, kWall, others_[0],
         int32_t(0x80000000)},
        {"beyond every wall's limit", along + LibraryTest::Float(1.5f) + IntRef(0, 5), 11133, kWall, nullptr, -1},
    };
    for (const Case& c : cases) {
        // The reports stay in place between cases; the flags of the first are the one thing that
        // varies.
        world->pst_Reports[0].ul_Flags = c.first_flags;
        EXPECT_EQ(ObjectOn(a_, c.args + Func(c.id)), c.expected) << c.what;
        EXPECT_EQ(IntVar(0), c.number) << c.what;
    }
}

TEST_F(Reports, ListsStopAtTheCountAndAtTheArray) {
    for (int i = 0; i < 5; ++i)
        Add(a_, others_[i], {static_cast<float>(i), 0, 0}, kWall, {static_cast<float>(i + 1), 0, 0});
    struct Case {
        const char* what;
        uint32_t dimension;
        int32_t count;
        int32_t expected;
    };
    // The result is the smallest of count, dimension and the five reports, with a negative count
    // taken as 0: dimension 3 and count 5 give 3, dimension 6 and count 9 give 5.
    const Case cases[] = {
        {"the count", 4, 2, 2},
        {"the array's dimension", 3, 5, 3},
        {"a negative count", 4, -1, 0},
        {"everything", 6, 9, 5},
    };
    constexpr uint32_t kSentinel = 0x5A5A5A5A;
    for (const Case& c : cases) {
        // Points: 12-byte elements after the dimension word; a sentinel follows.
        std::string points = VectorArray(0, c.dimension);
        // For dimension 3 this is 4 + 36 = 40, the first byte past the array. A list written one
        // element too far would destroy the sentinel there.
        const uint32_t after_points = 4 + 12 * c.dimension;
        std::memcpy(instance->pc_VarsBuffer + after_points, &kSentinel, 4);
        EXPECT_EQ(IntOn(a_, points + N(c.count) + N(kWall) + Func(11051)), c.expected) << c.what;
        for (int i = 0; i < c.expected; ++i) ExpectVec(VectorElement(0, i), static_cast<float>(i + 1), 0, 0, c.what);
        uint32_t word;
        std::memcpy(&word, instance->pc_VarsBuffer + after_points, 4);
        EXPECT_EQ(word, kSentinel) << c.what;

        std::vector<uint32_t> words(c.dimension + 1, 0);
        words.back() = kSentinel;
        // The last word is the sentinel: the array's dimension excludes it.
        std::string objects = Array(0, words);
        // Array was given one word more than the case allows, so the dimension is lowered
        // afterwards to put the sentinel out of the script's bounds.
        std::memcpy(instance->pc_VarsBuffer, &c.dimension, 4);
        EXPECT_EQ(IntOn(a_, objects + N(c.count) + N(kWall) + Func(11048)), c.expected) << c.what;
        for (int i = 0; i < c.expected; ++i) EXPECT_EQ(Element(0, i), Word(others_[i])) << c.what;
        EXPECT_EQ(Element(0, c.dimension), kSentinel) << c.what;
    }
    // Distinct normals up to the array's dimension.
    std::string normals = VectorArray(0, 2);
    std::memcpy(instance->pc_VarsBuffer + 4 + 24, &kSentinel, 4);
    // The five normals run from (0, 0, 0) to (4, 0, 0) and are all distinct, so it is the
    // dimension 2 that ends the list. The null normal takes element 0.
    EXPECT_EQ(IntOn(a_, normals + N(kWall) + Func(11131)), 2);
    ExpectVec(VectorElement(0, 1), 1, 0, 0);
    uint32_t word;
    std::memcpy(&word, instance->pc_VarsBuffer + 4 + 24, 4);
    EXPECT_EQ(word, kSentinel);
}

TEST_F(Reports, ObjectsAgainstACobObject) {
    Collision c;
    c.cobs = {BoxCob(1)};
    OBJ_tdst_GameObject* cobbed = Object({0, 0, 0}, c);
    Add(others_[0], cobbed, {1, 0, 0}, kWall);
    Add(others_[1], cobbed, {-1, 0, 0}, kWall | kGround);
    Add(others_[2], cobbed, {0, 1, 0}, kWall);
    Add(cobbed, others_[3], {1, 0, 0}, kWall);  // the object is its A: not listed
    struct Case {
        const char* what;
        uint32_t dimension;
        V direction;
        int32_t flags;
        std::vector<OBJ_tdst_GameObject*> expected;
    };
    // A zero direction switches the direction test off. With (1, 0, 0) the normals (-1, 0, 0) and
    // (0, 1, 0) drop out. Several flags must all be present: 0xC0 fits the second report alone.
    const Case cases[] = {
        {"every report with the flags", 4, {0, 0, 0}, kWall, {others_[0], others_[1], others_[2]}},
        {"facing the direction", 4, {1, 0, 0}, kWall, {others_[0]}},
        {"holding every flag", 4, {0, 0, 0}, kWall | kGround, {others_[1]}},
        {"no more than the array holds", 1, {0, 0, 0}, kWall, {others_[0]}},
    };
    for (const Case& k : cases) {
        // The extra word stays outside the dimension set below and must still be 0 after the call.
        std::vector<uint32_t> words(k.dimension + 1, 0);
        std::string array = Array(0, words);
        std::memcpy(instance->pc_VarsBuffer, &k.dimension, 4);
        EXPECT_EQ(IntOn(cobbed, array + Vec(k.direction.x, k.direction.y, k.direction.z) + N(k.flags) + Func(11022)),
                  static_cast<int32_t>(k.expected.size()))
            << k.what;
        for (size_t i = 0; i < k.expected.size(); ++i) EXPECT_EQ(Element(0, i), Word(k.expected[i])) << k.what;
        EXPECT_EQ(Element(0, k.dimension), 0u) << k.what;
    }
    // Without cobs nothing is listed.
    EXPECT_EQ(IntOn(a_, Array(0, {0, 0}) + Vec(0, 0, 0) + N(kWall) + Func(11022)), 0);
}

TEST_F(Reports, TheNarrowPhaseReportReadsBack) {
    // A sphere zone resting into a tool-built floor of material 1.
    CobDesc floor;
    floor.kind = 5;
    floor.materialsKey = kMaterialsKey;
    // The corners run counterclockwise seen from above, so the floor faces +z, towards the sphere.
    floor.points = {{-2, -2, 0}, {2, -2, 0}, {2, 2, 0}, {-2, 2, 0}};
    floor.elements = {{.materialId = 1, .triangles = {{0, 1, 2}, {0, 2, 3}}}};
    OBJ_tdst_GameObject* ground = Object(
        {0, 0, 0}, {.cobs = {floor}, .materials = {{.id = 1, .flags = 0x8, .contactType = 33}}, .lo = {-2, -2, -1},
                    .hi = {2, 2, 1}});
    ZoneDefinitionDesc def;
    def.zones = {{.flags = 0x01, .shape = 2, .data = SphereData({0, 0, 0}, 0.5f)}};
    def.zdeToZone[0] = 0;
    // The centre is 0.3 above the floor and the radius 0.5, so the sphere sinks in by 0.2 and a
    // contact is certain.
    OBJ_tdst_GameObject* mover = Object({0, 0, 0.3f}, {.zones = &def, .identity = OBJ_C_IdentityFlag_ZDM});
    // The narrow phase is called directly, so the context is prepared by hand: initialise first,
    // then set the world and counters, then the pair. Initialising later could undo those
    // settings.
    COL_InitContext();
    COL_gst_Context.pst_World = world;
    COL_gst_Context.ul_NbReports = 0;
    COL_gst_Context.l_FirstReport = 0;
    COL_gst_Context.b_FromFirst = 0;
    COL_gst_Context.uc_NbRequeue = 0;
    COL_SetCurrentPair(mover, ground);
    COL_CollideZonesWithCobs(&COL_gst_Context);
    // The remaining checks read this report, so without one the test has to stop here.
    ASSERT_GE(world->ul_NbReports, 1u);
    EXPECT_EQ(IntOn(mover, N(kGround) + Func(11007)), 1);
    EXPECT_EQ(IntOn(mover, N(kWall) + Func(11007)), 0);
    ExpectVec(VectorOn(mover, N(kGround) + Func(11008)), 0, 0, 1);
    EXPECT_EQ(ObjectOn(mover, N(kGround) + Func(11013)), ground);
    EXPECT_EQ(IntOn(mover, N(kGround) + Func(11017)), 33);
    EXPECT_EQ(IntOn(mover, N(kGround) + Func(11014)), 0x8);
    // Seen from the floor, the normal turns to face it.
    ExpectVec(VectorOn(ground, N(kGround) + Func(11008)), 0, 0, -1);
}

}  // namespace
}  // namespace colfn
