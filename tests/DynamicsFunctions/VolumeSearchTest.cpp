// Bounding-volume, object-test and object-search functions: the radius and
// corner readers, random points, position tests, entering the broad phase
// and collections by test byte into script arrays.

#include <cstring>

#include "CollisionWriter.h"
#include "Libraries/AIinterp/Sources/Functions/AIargs.h"
#include "Libraries/ENGine/Sources/COLlision/COLload.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/ENGine/Sources/COLlision/COLsap.h"
#include "Libraries/ENGine/Sources/OBJects/OBJBoundingvolume.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstatus.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHrand.h"
#include "ScriptLibrary/LibraryFixture.h"

namespace libtest {
namespace {

// Builds small scenes of objects with hand-written volumes, runs script functions on them by
// number and compares the results with values worked out beforehand. The tests place their objects
// through Boxed, Sphere or Crate, write the arguments as script text and read the result back with
// On, FloatOn, VectorOn or aiargs::TakeObject. Functions that return a list fill an integer array
// at variable offset 0. A guard word put behind that array beforehand shows whether a call wrote
// past its end. CobSearch reuses the same helpers for objects that carry collision shapes.
void ExpectVec(const MATH_tdst_Vector& v, float x, float y, float z, float tolerance = 1e-4f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

class Volumes : public LibraryTest {
protected:
    // COL_gst_Context is global and the slope limit test writes to it, so the context is
    // initialised again after each test to keep that value from reaching the next one.
    void TearDown() override {
        COL_InitContext();
        LibraryTest::TearDown();
    }
    // An active object of the world's active table with a box volume given
    // relative to its position (current and reference words alike).
    OBJ_tdst_GameObject* Boxed(MATH_tdst_Vector at, MATH_tdst_Vector lo, MATH_tdst_Vector hi, uint32_t identity = 0) {
        OBJ_tdst_GameObject* o = Make(objtest::kBase | objtest::kExt | identity, at);
        // The low corner comes first, so word 0 is the low x and word 5 the high z. The corner
        // test reads pst_BV[0] and pst_BV[5] relying on this order.
        const float box[6] = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
        std::memcpy(o->pst_BV, box, sizeof box);
        std::memcpy(o->pst_BV + 6, box, sizeof box);
        OBJ_AddToActiveTables(o, world);
        // The position tests skip objects without this flag, so a failed registration is reported
        // here and not as a puzzling empty result later.
        EXPECT_NE(o->ul_StatusFlags & OBJ_C_StatusFlag_Active, 0u);
        return o;
    }
    // Goes through Boxed so that the object is registered like the others, then overwrites the
    // first four volume words with centre and radius. The marker is what makes those words read as
    // a sphere instead of a box.
    OBJ_tdst_GameObject* Sphere(MATH_tdst_Vector at, MATH_tdst_Vector centre, float r) {
        OBJ_tdst_GameObject* o = Boxed(at, {0, 0, 0}, {0, 0, 0});
        const float words[4] = {centre.x, centre.y, centre.z, r};
        std::memcpy(o->pst_BV, words, sizeof words);
        OBJ_BV_SetMarker(o->pst_BV, OBJ_C_BV_Sphere);
        return o;
    }
    // Sphere zones of a tool-built zone definition: ZDE i names zone i.
    static void GiveZones(OBJ_tdst_GameObject* o, const std::vector<coltools::ZoneDesc>& zones) {
        coltools::ZoneDefinitionDesc desc;
        desc.zones = zones;
        for (size_t i = 0; i < zones.size(); ++i) desc.zdeToZone[i] = static_cast<uint8_t>(i);
        const coltools::Bytes bytes = coltools::BuildZoneDefinition(desc);
        COL_tdst_ZoneDefinition* def = COL_LoadZoneDefinitionFromBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
        // A failed load leaves only this helper; the calling test carries on without zones.
        ASSERT_NE(def, nullptr);
        // The zone set made below is the definition's one user, hence a count of 1.
        def->uw_NbRefs = 1;
        COL_CreateZoneSet(o);
        COL_tdst_ZoneSet* set = COL_pst_ZoneSet(o);
        set->pst_Definition = def;
        set->uc_NbZones = set->uc_NbShared = def->uc_NbZones;
        set->dpst_Slot = OBJ_NewArray<COL_tdst_ZoneSlot>(def->uc_NbZones);
        // The slots point into the definition's own zones and copy nothing, so the definition has
        // to live as long as the set.
        for (uint32_t i = 0; i < def->uc_NbZones; ++i) set->dpst_Slot[i].pst_Zone = &def->dst_Zone[i];
        // The previous position starts equal to the current one, so the object counts as at rest.
        // The 11185 checks depend on this.
        set->pst_PreviousMatrix->T = OBJ_GetGlobalMatrixRef(o)->T;
        o->ul_IdentityFlags |= OBJ_C_IdentityFlag_ZDM;
    }
    // Variable reads among the arguments would take the target: o is made
    // the target right before the function.
    int32_t On(OBJ_tdst_GameObject* o, const std::string& args, int id) {
        Run(o, args + Dot(o) + "func " + std::to_string(id) + "\n");
        return objtest::TopInt();
    }
    float FloatOn(OBJ_tdst_GameObject* o, int id) {
        Run(o, "func " + std::to_string(id) + "\n");
        return objtest::TopFloat();
    }
    // Unlike On, this does not select o again after the arguments, so args must not read
    // variables. The callers pass only integers or nothing.
    MATH_tdst_Vector VectorOn(OBJ_tdst_GameObject* o, const std::string& args, int id) {
        Run(o, args + "func " + std::to_string(id) + "\n");
        return TopVector();
    }
    // Guards the word just behind an int array written at variable offset 0.
    void Guard(uint32_t size) { std::memcpy(instance->pc_VarsBuffer + 4 + 4 * size, &kGuard, 4); }
    // Needs the same size as the Guard call before it. One leading word and the elements come
    // first, so for size 3 the guard lies at byte 4 + 12 = 16.
    bool Guarded(uint32_t size) const {
        uint32_t w;
        std::memcpy(&w, instance->pc_VarsBuffer + 4 + 4 * size, 4);
        return w == kGuard;
    }
    static constexpr uint32_t kGuard = 0xABCDEF01u;
};

TEST_F(Volumes, RadiusAndCornerReaders) {
    OBJ_tdst_GameObject* box = Boxed({5, 5, 5}, {-1, -2, -3}, {1, 2, 3});
    OBJ_tdst_GameObject* ball = Sphere({0, 0, 0}, {0, 0, 0}, 2);
    struct Case {
        OBJ_tdst_GameObject* o;
        float radius, radius2;
        MATH_tdst_Vector lo, hi;
    };
    // The box has half sides 1, 2 and 3; 11201 is expected to give 3 and 11207 to give 1. The
    // sphere gives its radius for both, and its corners are the centre minus and plus the radius.
    const Case cases[] = {
        {box, 3, 1, {-1, -2, -3}, {1, 2, 3}},
        {ball, 2, 2, {-2, -2, -2}, {2, 2, 2}},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(FloatOn(c.o, 11201), c.radius);
        EXPECT_FLOAT_EQ(FloatOn(c.o, 11207), c.radius2);
        // The corners come back relative to the object: the box stands at (5, 5, 5), yet its low
        // corner is expected as (-1, -2, -3).
        const MATH_tdst_Vector lo = VectorOn(c.o, "", 11203), hi = VectorOn(c.o, "", 11205);
        ExpectVec(lo, c.lo.x, c.lo.y, c.lo.z);
        ExpectVec(hi, c.hi.x, c.hi.y, c.hi.z);
    }
    // Setting corners: a box takes them into both its boxes, a sphere stays.
    Run(box, Vec(-4, -4, -4) + "func 11204\n");
    Run(box, Vec(4, 4, 8) + "func 11206\n");
    ExpectVec(VectorOn(box, "", 11203), -4, -4, -4);
    EXPECT_FLOAT_EQ(box->pst_BV[0], -4.0f);
    EXPECT_FLOAT_EQ(box->pst_BV[5], 8.0f);
    // The new z side runs from -4 to 8, which is 12 long, so its half, 6, is now the largest half
    // side.
    EXPECT_FLOAT_EQ(FloatOn(box, 11201), 6.0f);
    float before[6];
    // Six words cover the centre, the radius and the two words behind them, so a box corner
    // written over the sphere would show.
    std::memcpy(before, ball->pst_BV, sizeof before);
    Run(ball, Vec(-9, -9, -9) + "func 11204\n");
    Run(ball, Vec(9, 9, 9) + "func 11206\n");
    EXPECT_EQ(std::memcmp(before, ball->pst_BV, sizeof before), 0);
}

TEST_F(Volumes, RandomPointsDrawInOrderAndKeepMidHeight) {
    OBJ_tdst_GameObject* box = Boxed({10, 0, 1}, {-1, -2, 0}, {1, 2, 4});
    for (int mid : {1, 0}) {
        MATH_srand(7);
        // The draws are separate declarators and therefore happen in this order. Seeding again
        // with the same value makes the function under test draw the same numbers.
        const int r1 = MATH_rand(), r2 = MATH_rand(), r3 = MATH_rand(), r4 = MATH_rand();
        MATH_srand(7);
        const MATH_tdst_Vector p = VectorOn(box, Int(mid), 11202);
        // The low x is 10 - 1 = 9 and the side is 2 long, so a draw of 0 gives 9 and a draw of
        // 32767 gives 11.
        EXPECT_NEAR(p.x, 9 + 2 * static_cast<float>(r1) / 32767.0f, 1e-4f);
        EXPECT_NEAR(p.y, -2 + 4 * static_cast<float>(r2) / 32767.0f, 1e-4f);
        if (mid) {
            // Mid-height is the object's z of 1 plus the middle of 0 and 4, so 3.
            EXPECT_FLOAT_EQ(p.z, 3.0f);
            EXPECT_EQ(MATH_rand(), r3);  // no third draw at mid-height
        } else {
            EXPECT_NEAR(p.z, 1 + 4 * static_cast<float>(r3) / 32767.0f, 1e-4f);
            // Finding the fourth number next proves that exactly three were drawn.
            EXPECT_EQ(MATH_rand(), r4);
        }
    }
    // A sphere's centre is placed by the matrix without its scale.
    OBJ_tdst_GameObject* ball = Sphere({5, 0, 0}, {1, 0, 0}, 1);
    MATH_tdst_Matrix& m = M(ball);
    // A quarter turn about z: the local centre (1, 0, 0) becomes (0, 1, 0), which puts the
    // sphere's centre at (5, 1, 0). With radius 1, x must lie in 4 to 6 and y in 0 to 2. An
    // unturned centre would give x from 5 to 7.
    m.Ix = 0, m.Iy = 1, m.Iz = 0;
    m.Jx = -1, m.Jy = 0, m.Jz = 0;
    m.ul_Type |= MATH_Ci_TypeRotation;
    for (int i = 0; i < 20; ++i) {
        const MATH_tdst_Vector p = VectorOn(ball, Int(1), 11202);
        EXPECT_GE(p.x, 4.0f);
        EXPECT_LE(p.x, 6.0f);
        EXPECT_GE(p.y, 0.0f);
        EXPECT_LE(p.y, 2.0f);
        EXPECT_FLOAT_EQ(p.z, 0.0f);
    }
}

TEST_F(Volumes, PositionPointAndVolumeTests) {
    OBJ_tdst_GameObject* big = Boxed({0, 0, 0}, {-2, -2, -2}, {2, 2, 2});
    OBJ_tdst_GameObject* small = Boxed({1, 0, 0}, {-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f});
    OBJ_tdst_GameObject* away = Boxed({9, 0, 0}, {-0.1f, -0.1f, -0.1f}, {0.1f, 0.1f, 0.1f});
    struct Case {
        const char* what;
        OBJ_tdst_GameObject *o, *other;
        int id, expected;
    };
    // The small object's position x = 1 lies within -2 to 2, while the big one's position 0 lies
    // outside 0.9 to 1.1. So 11110 and 11111 must disagree on this pair, and swapping the objects
    // swaps the answers.
    const Case cases[] = {
        {"small's position in big", big, small, 11110, 1},
        {"big's position not in small", big, small, 11111, 0},
        {"reversed the other way", small, big, 11111, 1},
        {"far away", big, away, 11110, 0},
        {"volumes touch", big, small, 11004, 1},
        {"volumes apart", big, away, 11004, 0},
        {"no other object", big, nullptr, 11004, 0},
        {"no other object", big, nullptr, 11110, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(On(c.o, ObjVar(c.other, 1), c.id), c.expected) << c.what;
    EXPECT_EQ(On(big, Vec(1.5f, -1.5f, 0), 11117), 1);
    EXPECT_EQ(On(big, Vec(2.5f, 0, 0), 11117), 0);
    // An inactive object takes part in no position test.
    small->ul_StatusFlags &= ~OBJ_C_StatusFlag_Active;
    // The first row of the table got 1 for this same pair, so only the cleared flag can turn the
    // answer to 0.
    EXPECT_EQ(On(big, ObjVar(small, 1), 11110), 0);
}

TEST_F(Volumes, EnteringTheBroadPhaseListsThePartners) {
    OBJ_tdst_GameObject* a = Boxed({0, 0, 0}, {-1, -1, -1}, {1, 1, 1});
    // The partner list and the overlap flag are set before a enters the broad phase, so that there
    // is somewhere to record the pairs found on entry.
    COL_CreatePartnerList(a);
    a->ul_StatusFlags |= OBJ_C_StatusFlag_Overlap;
    std::vector<OBJ_tdst_GameObject*> others;
    // With half sides of 0.5 these cover 0 to 1, -1 to 0 and 0.5 to 1.5 along x, each overlapping
    // a's -1 to 1.
    for (float x : {0.5f, -0.5f, 1.0f}) {
        OBJ_tdst_GameObject* o = Boxed({x, 0, 0}, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, OBJ_C_IdentityFlag_ZDM);
        o->ul_StatusFlags |= OBJ_C_StatusFlag_HasCobs;
        COL_SAP_AddObject(o, world->pst_BroadPhase);
        others.push_back(o);
    }
    OBJ_tdst_GameObject* apart = Boxed({20, 0, 0}, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    apart->ul_StatusFlags |= OBJ_C_StatusFlag_HasCobs;
    COL_SAP_AddObject(apart, world->pst_BroadPhase);
    // This first call is what enters a into the broad phase, seen by the HasCobs flag that it
    // leaves set.
    EXPECT_EQ(On(a, "", 11000), 3);
    EXPECT_NE(a->ul_StatusFlags & OBJ_C_StatusFlag_HasCobs, 0u);
    // Once in, the call only counts: a partner moved away stays listed.
    M(others[2]).T.x = 50;
    EXPECT_EQ(On(a, "", 11000), 3);
    // Three partners with the identity bit, then the empty entry.
    const std::string filter = Int(OBJ_C_IdentityFlag_ZDM) + Int(0) + Int(0);
    Guard(5);
    EXPECT_EQ(On(a, Array(0, {9, 9, 9, 9, 9}) + filter, 11002), 3);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_NE(Element(0, i), 0u);
    EXPECT_EQ(Element(0, 3), 0u);
    // The filler 9 survives here, so the list is closed by a single empty entry and the rest of
    // the array is left alone.
    EXPECT_EQ(Element(0, 4), 9u);
    // An array of three holds two partners and the empty entry.
    Guard(3);
    EXPECT_EQ(On(a, Array(0, {9, 9, 9}) + filter, 11002), 2);
    EXPECT_EQ(Element(0, 2), 0u);
    EXPECT_TRUE(Guarded(3));
    // The first of them is the one 11002 wrote first.
    EXPECT_EQ(On(a, Array(0, {9, 9, 9, 9, 9}) + filter, 11002), 3);
    Run(a, filter + "func 11001\n");
    EXPECT_EQ(Word(aiargs::TakeObject()), Element(0, 0));
    // None of the partners carries this identity bit, so the search yields a null object.
    Run(a, Int(OBJ_C_IdentityFlag_ZDE) + Int(0) + Int(0) + "func 11001\n");
    EXPECT_EQ(aiargs::TakeObject(), nullptr);
}

TEST_F(Volumes, CollectionsByTestByte) {
    // Away from the fixture's own object at the origin.
    OBJ_tdst_GameObject* o = Boxed({20, 0, 0}, {-2, -2, -2}, {2, 2, 2}, OBJ_C_IdentityFlag_ZDE);
    // Tested zones (flag 0x04).
    GiveZones(o, {{.flags = 5, .shape = 2, .data = {0, 0, 0, 1}}, {.flags = 5, .shape = 2, .data = {0, 0, 0, 3}}});
    OBJ_tdst_GameObject* near = Boxed({20.5f, 0, 0}, {-0.2f, -0.2f, -0.2f}, {0.2f, 0.2f, 0.2f}, OBJ_C_IdentityFlag_ZDE);
    GiveZones(near, {{.flags = 5, .shape = 2, .data = {0, 0, 0, 0.3f}}});
    // At 1.8 from o, this one lies within its volume (2) and its ZDE 1 (radius 3) but outside its
    // ZDE 0 (radius 1). Its box begins at 21.6, beyond the 21 that ZDE 0 reaches. It has no zones,
    // so it must be missing wherever their zones are tested.
    OBJ_tdst_GameObject* mid = Boxed({21.8f, 0, 0}, {-0.2f, -0.2f, -0.2f}, {0.2f, 0.2f, 0.2f});
    Boxed({29, 0, 0}, {-0.2f, -0.2f, -0.2f}, {0.2f, 0.2f, 0.2f});
    // Any status bit, none excluded.
    const std::string all = Int(-1) + Int(0) + Int(5);
    struct Case {
        const char* what;
        int id;
        std::string args;
        std::vector<OBJ_tdst_GameObject*> expected;
    };
    // The object near is 0.5 from o, inside both of o's zones. Its own box covers 20.3 to 20.7 and
    // its zone has radius 0.3, so neither contains o's position at 20, and those two rows expect
    // nothing.
    const std::vector<Case> cases = {
        {"253: positions in the object's volume, never itself", 11106, all, {near, mid}},
        {"252: the object's position in theirs", 11109, all, {}},
        {"251: positions in ZDE 0", 11105, Int(0) + all, {near}},
        {"251: positions in ZDE 1", 11105, Int(1) + all, {near, mid}},
        {"test byte given: 253", 11100, Int(0) + Int(253) + all, {near, mid}},
        {"ZDE 0 against ZDE number 0 of zone objects", 11100, Int(0) + Int(0) + all, {near}},
        {"ZDE 0 against a ZDE they lack", 11100, Int(0) + Int(3) + all, {}},
        {"255: ZDE 0 touches their volumes", 11101, Int(0) + all, {near}},
        {"255: so does the wider ZDE 1", 11101, Int(1) + all, {near, mid}},
        {"254: their ZDE 0 touches the object's volume", 11107, Int(0) + all, {near}},
        {"239: volume centres in ZDE 0", 11113, Int(0) + all, {near}},
        {"238: the object's centre in their ZDE 0", 11114, Int(0) + all, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Guard(4);
        const int32_t n = On(o, Array(0, {7, 7, 7, 7}) + c.args, c.id);
        // Stops the test on a wrong count, since the lines below index the array by the expected
        // size.
        ASSERT_EQ(n, static_cast<int32_t>(c.expected.size()));
        for (uint32_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(Element(0, i), Word(c.expected[i]));
        // Unlike 11002, these functions write no empty entry after the last object: the filler 7
        // stays, and the count is the only sign of the end.
        EXPECT_EQ(Element(0, static_cast<uint32_t>(c.expected.size())), 7u);
        EXPECT_TRUE(Guarded(4));
    }
    // A one-element array keeps the first only.
    Guard(1);
    EXPECT_EQ(On(o, Array(0, {7}) + all, 11106), 1);
    EXPECT_EQ(Element(0, 0), Word(near));
    EXPECT_TRUE(Guarded(1));
    // Zone-against-zone tests need the object's own zone flag.
    o->ul_IdentityFlags &= ~OBJ_C_IdentityFlag_ZDE;
    // The same arguments found near in the table above, and near still has its flag, so the empty
    // result comes from o alone.
    EXPECT_EQ(On(o, Array(0, {7, 7}) + Int(0) + Int(0) + all, 11100), 0);
}

TEST_F(Volumes, NearObjectsPreviousPositionsAndTheSlopeLimit) {
    OBJ_tdst_GameObject* a = Boxed({3, 0, 0}, {-1, -1, -1}, {1, 1, 1});
    OBJ_tdst_GameObject* b = Boxed({5, 0, 0}, {-1, -1, -1}, {1, 1, 1});
    const std::string all = Int(-1) + Int(0) + Int(5);
    // From 4.5, b is 0.5 away and a is 1.5 away, so only b is within the radius of 1.
    Run(object, Vec(4.5f, 0, 0) + Float(1) + all + "func 11116\n");
    EXPECT_EQ(aiargs::TakeObject(), b);
    Run(object, Vec(4, 0, 0) + Float(1) + all + "func 11116\n");
    EXPECT_EQ(aiargs::TakeObject(), nullptr);  // both exactly 1 away
    // Both are within 1.01 and equally far away; the tie goes to a, which was created first.
    Run(object, Vec(4, 0, 0) + Float(1.01f) + all + "func 11116\n");
    EXPECT_EQ(aiargs::TakeObject(), a);
    // At rest while the position equals the previous matrix's.
    GiveZones(a, {{.flags = 1, .shape = 2, .data = {0, 0, 0, 1}}});
    EXPECT_EQ(On(a, "", 11185), 1);
    // 11115 changes the stored previous position and leaves the object where it is. A difference
    // of 1 in z alone is enough to end the rest state.
    Run(a, Vec(3, 0, 1) + "func 11115\n");
    EXPECT_EQ(On(a, "", 11185), 0);
    Run(a, Vec(3, 0, 0) + "func 11115\n");
    EXPECT_EQ(On(a, "", 11185), 1);
    Run(object, Float(0.8f) + "func 11018\n");
    EXPECT_FLOAT_EQ(COL_gst_Context.f_SlopeLimit, 0.8f);
}

}  // namespace
}  // namespace libtest

namespace libtest {
namespace {

class CobSearch : public Volumes {
protected:
    // An object owning one box cob of half size 1, read from a cob file.
    OBJ_tdst_GameObject* Crate(MATH_tdst_Vector at) {
        OBJ_tdst_GameObject* o = Boxed(at, {-1, -1, -1}, {1, 1, 1}, OBJ_C_IdentityFlag_ColMap);
        coltools::CobDesc desc;
        desc.kind = 1;
        // The high corner comes first here, the reverse of the order Boxed uses for volumes.
        desc.shape = {1, 1, 1, -1, -1, -1};
        const coltools::Bytes bytes = coltools::BuildCob(desc);
        COL_tdst_Cob* cob = COL_LoadCobFromBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
        // The helper returns a value, so it cannot use ASSERT, which needs a void function.
        EXPECT_NE(cob, nullptr);
        COL_tdst_CobSet* set = COL_CreateCobSet(o);
        set->dpst_Cob = OBJ_NewArray<COL_tdst_Cob*>(1);
        set->dpst_Cob[0] = cob;
        set->uc_NbCobs = 1;
        // The set holds a pointer to the cob and is its only user, hence one reference.
        cob->uw_NbRefs = 1;
        o->ul_StatusFlags |= OBJ_C_StatusFlag_HasCobs;
        return o;
    }
};

TEST_F(CobSearch, ASphereFindsTheObjectsWhoseCobsItTouches) {
    OBJ_tdst_GameObject* first = Crate({40, 0, 0});
    OBJ_tdst_GameObject* second = Crate({45, 0, 0});
    // This function takes one more zero after the three filter values used in the earlier tests.
    const std::string all = Int(-1) + Int(0) + Int(5) + Int(0);
    struct Case {
        const char* what;
        MATH_tdst_Vector centre;
        float radius;
        uint32_t size;
        int32_t count;
        std::vector<OBJ_tdst_GameObject*> expected;
    };
    // The crates cover 39 to 41 and 44 to 46 along x. A sphere at 41.5 with radius 0.6 reaches
    // 40.9 and touches the first. One at 42.5 with radius 0.4 ends at 42.1 and 42.9, inside the
    // gap. Radius 10 reaches both, and then the smaller of count and array size limits the result.
    const Case cases[] = {
        {"touches the first", {41.5f, 0, 0}, 0.6f, 4, 4, {first}},
        {"between them", {42.5f, 0, 0}, 0.4f, 4, 4, {}},
        {"reaches both", {42.5f, 0, 0}, 10, 4, 4, {first, second}},
        {"the count keeps one", {42.5f, 0, 0}, 10, 4, 1, {first}},
        {"so does a one-element array", {42.5f, 0, 0}, 10, 1, 4, {first}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Guard(c.size);
        const int32_t n = On(object, Array(0, std::vector<uint32_t>(c.size, 7)) + Vec(c.centre.x, c.centre.y, c.centre.z) +
                                         Float(c.radius) + all + Int(c.count),
                             11039);
        ASSERT_EQ(n, static_cast<int32_t>(c.expected.size()));
        for (uint32_t i = 0; i < c.expected.size(); ++i) EXPECT_EQ(Element(0, i), Word(c.expected[i]));
        // The guard sits directly behind the array of this case, so the one-element row proves
        // that the second crate was not written past the end.
        EXPECT_TRUE(Guarded(c.size));
    }
}

}  // namespace
}  // namespace libtest
