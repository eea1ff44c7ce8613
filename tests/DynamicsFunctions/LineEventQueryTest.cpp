// Line-event query functions over cobs read from tool-built cob files: the
// fills and their ten-hit limit, the hit readers, orienting and chaining,
// the nearest hit and sphere cuts into script arrays.

#include <bit>
#include <cmath>
#include <cstring>

#include "CollisionWriter.h"
#include "Libraries/AIinterp/Sources/Functions/AIargs.h"
#include "Libraries/ENGine/Sources/COLlision/COLline.h"
#include "Libraries/ENGine/Sources/COLlision/COLload.h"
#include "Libraries/ENGine/Sources/OBJects/OBJBoundingvolume.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "ScriptLibrary/LibraryFixture.h"

namespace libtest {
namespace {

using universetools::LineEventDesc;

void ExpectVec(const MATH_tdst_Vector& v, float x, float y, float z, float tolerance = 1e-4f) {
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// The normal, the value and the extra word are the same for every segment; the tests of the
// readers expect them back as (0, 1, 0), 0.25 and 77. The value field is a raw 32-bit word, hence
// the bit cast of the float.
LineEventDesc Seg(coltools::Vec3 a, coltools::Vec3 b, uint32_t flags = 0) {
    LineEventDesc d;
    d.start = a;
    d.end = b;
    d.flags = flags;
    d.normal = {0, 1, 0};
    d.value = std::bit_cast<uint32_t>(0.25f);
    d.extra = 77;
    return d;
}

// A test places segments with Ledges, fills hit record 0 or 1 with a query, and reads the hits
// back by record and index. The records do not belong to the object that ran the query: some fills
// run on a querier, and the reads that follow run on the fixture's own object. Each fill replaces
// what its record held.
class LineEventQueries : public LibraryTest {
protected:
    // An object with cobs at the position, its box volume 3 units around it,
    // owning one box cob read from a cob file that carries the line events.
    OBJ_tdst_GameObject* Ledges(MATH_tdst_Vector at, const std::vector<LineEventDesc>& events) {
        OBJ_tdst_GameObject* o = Make(objtest::kBase | objtest::kExt | OBJ_C_IdentityFlag_ColMap, at);
        const float box[6] = {-3, -3, -3, 3, 3, 3};
        // Six floats, the lower corner and then the upper one. Together they reach 3 units from
        // the object, further than the box cob itself, because the segments in the tests stick out
        // of that box.
        std::memcpy(o->pst_BV, box, sizeof box);
        coltools::CobDesc desc;
        desc.kind = 1;
        desc.shape = {1, 1, 1, -1, -1, -1};
        desc.lineEvents = events;
        const coltools::Bytes bytes = coltools::BuildCob(desc);
        COL_tdst_Cob* cob = COL_LoadCobFromBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
        EXPECT_NE(cob, nullptr);
        COL_tdst_CobSet* set = COL_CreateCobSet(o);
        // The array, its count and the reference count of the cob are filled by hand and must
        // agree: one entry, one cob, one reference held by the set.
        set->dpst_Cob = OBJ_NewArray<COL_tdst_Cob*>(1);
        set->dpst_Cob[0] = cob;
        set->uc_NbCobs = 1;
        cob->uw_NbRefs = 1;
        o->ul_StatusFlags |= OBJ_C_StatusFlag_HasCobs;
        return o;
    }
    // The querier matters for the functions that take local coordinates, which start from the
    // object the script runs on. Without one the fixture's object is used.
    int32_t Query(const std::string& args, int id, OBJ_tdst_GameObject* querier = nullptr) {
        Run(querier ? querier : object, args + "func " + std::to_string(id) + "\n");
        return objtest::TopInt();
    }
    int32_t Read(const std::string& args, int id) { return Query(args, id); }
    MATH_tdst_Vector ReadVector(const std::string& args, int id) {
        Run(object, args + "func " + std::to_string(id) + "\n");
        return TopVector();
    }
    // Fills record n from a sphere whose centre is given in world coordinates.
    int32_t Sphere(int32_t n, MATH_tdst_Vector c, float r) { return Query(Int(n) + Vec(c.x, c.y, c.z) + Float(r), 11169); }

};

TEST_F(LineEventQueries, ASphereQueryKeepsTenHitsOfTwelve) {
    std::vector<LineEventDesc> twelve;
    for (int i = 0; i < 12; ++i) {
        const float y = static_cast<float>(i) * 0.1f;
        // The flags carry the segment's number, 0x10 + i, so a reader that returns another hit's
        // data is noticed.
        twelve.push_back(Seg({-1, y, 0}, {1, y, 0}, 0x10u + static_cast<uint32_t>(i)));
    }
    OBJ_tdst_GameObject* o = Ledges({0, 0, 0}, twelve);
    // The sphere holds all twelve segments, whose y runs from 0 to 1.1, so only the limit can
    // bring the count down to ten.
    EXPECT_EQ(Sphere(0, {0, 0, 0}, 3), 1);
    EXPECT_EQ(Read(Int(0), 11162), 10);
    EXPECT_EQ(Read(Int(1), 11162), 0);
    struct Case {
        int32_t n, i;
        bool found;
    };
    // Index 9 is the last one kept. Index 10, a negative index, the still empty record 1 and the
    // unknown record 2 must all give a null object and zeros.
    const Case cases[] = {{0, 0, true}, {0, 9, true}, {0, 10, false}, {0, -1, false}, {1, 0, false}, {2, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.n) + "/" + std::to_string(c.i));
        Run(object, Int(c.n) + Int(c.i) + "func 11168\n");
        EXPECT_EQ(aiargs::TakeObject(), c.found ? o : nullptr);
        EXPECT_EQ(Read(Int(c.n) + Int(c.i), 11163), c.found ? 1 : 0);
        EXPECT_EQ(Read(Int(c.n) + Int(c.i), 11170), c.found ? 0x10 + c.i : 0);
        EXPECT_EQ(Read(Int(c.n) + Int(c.i), 11184), c.found ? 77 : 0);
        Run(object, Int(c.n) + Int(c.i) + "func 11167\n");
        EXPECT_FLOAT_EQ(objtest::TopFloat(), c.found ? 0.25f : 0.0f);
    }
    // Records other than 0 and 1 are refused; record 1 is filled on its own.
    EXPECT_EQ(Sphere(2, {0, 0, 0}, 3), 0);
    EXPECT_EQ(Sphere(-1, {0, 0, 0}, 3), 0);
    // The sphere reaches from y = 0.33 to 0.57, so it touches just the segments at 0.4 and 0.5.
    EXPECT_EQ(Sphere(1, {0, 0.45f, 0}, 0.12f), 1);
    EXPECT_EQ(Read(Int(1), 11162), 2);
    EXPECT_EQ(Read(Int(0), 11162), 10);
    // A query that finds nothing still empties its record, so the two earlier hits must be gone.
    EXPECT_EQ(Sphere(1, {10, 0, 0}, 1), 0);
    EXPECT_EQ(Read(Int(1), 11162), 0);
}

TEST_F(LineEventQueries, EndsTurnWithTheOwnerAndTheReadingOrder) {
    Ledges({10, 0, 0}, {Seg({-1, 0, 0}, {1, 0, 0})});
    // The owner stands at x = 10, so the local ends -1 and 1 are read as 9 and 11.
    ASSERT_EQ(Sphere(0, {10.5f, 0.3f, 0}, 1), 1);
    const std::string hit = Int(0) + Int(0);
    ExpectVec(ReadVector(hit + Int(0), 11165), 9, 0, 0);
    ExpectVec(ReadVector(hit + Int(1), 11165), 11, 0, 0);
    // The point of the segment nearest to the centre of the query, (10.5, 0.3, 0), which is
    // straight below it. 11175 does the same for a given point: (20, 0, 0) lies beyond the
    // segment, so the answer stops at its end, 11.
    ExpectVec(ReadVector(hit, 11164), 10.5f, 0, 0);
    ExpectVec(ReadVector(hit + Vec(20, 0, 0), 11175), 11, 0, 0);
    ExpectVec(ReadVector(hit, 11166), 0, 1, 0);
    // Oriented against its segment, the hit reads from B to A.
    Run(object, hit + Vec(-1, 0, 0) + "func 11174\n");
    ExpectVec(ReadVector(hit + Int(0), 11165), 11, 0, 0);
    ExpectVec(ReadVector(hit + Int(1), 11165), 9, 0, 0);
    // The direction need not be parallel. (1, 0.5, 0) points along the stored segment more than
    // against it, so the hit reads from A to B again.
    Run(object, hit + Vec(1, 0.5f, 0) + "func 11174\n");
    ExpectVec(ReadVector(hit + Int(0), 11165), 9, 0, 0);
    // Outside the record: the null vector.
    for (const std::string& other : {Int(0) + Int(1), Int(3) + Int(0)}) {
        ExpectVec(ReadVector(other + Int(0), 11165), 0, 0, 0);
        ExpectVec(ReadVector(other, 11164), 0, 0, 0);
        ExpectVec(ReadVector(other + Vec(20, 0, 0), 11175), 0, 0, 0);
        ExpectVec(ReadVector(other, 11166), 0, 0, 0);
    }
    // A box query has a centre too; an oriented box has none to be near.
    OBJ_tdst_GameObject* querier = Make(objtest::kBase, {10, 0, 0});
    // 11176 takes its corners in the querier's space, so the box lies around (10, 0, 0) and its
    // centre is the point read back. 11177 takes world corners and needs no querier.
    ASSERT_EQ(Query(Int(0) + Vec(-0.5f, -0.5f, -0.5f) + Vec(0.5f, 0.5f, 0.5f), 11176, querier), 1);
    ExpectVec(ReadVector(hit, 11164), 10, 0, 0);
    ASSERT_EQ(Query(Int(0) + Vec(9.5f, -0.5f, -0.5f) + Vec(10.5f, 0.5f, 0.5f), 11177), 1);
    ExpectVec(ReadVector(hit, 11164), 10, 0, 0);
    // The box starts at y = 0.5, above the segment at y = 0.
    ASSERT_EQ(Query(Int(0) + Vec(9.5f, 0.5f, 0.5f) + Vec(10.5f, 1.5f, 1.5f), 11177), 0);
}

TEST_F(LineEventQueries, OrientedBoxesAndObjectBoxes) {
    Ledges({0, 0, 0}, {Seg({-1, 0, 0}, {1, 0, 0})});
    struct Case {
        const char* what;
        MATH_tdst_Vector centre, u, v;
        int32_t expected;
    };
    // The box {centre, u, v, u x v} the segment along x crosses or misses.
    const Case cases[] = {
        {"across the segment", {0, -1, -0.5f}, {1, 0, 0}, {0, 2, 0}, 1},
        {"beside it", {0, 1, -0.5f}, {1, 0, 0}, {0, 2, 0}, 0},
        {"a slanted second axis is made square", {0, -1, -0.5f}, {1, 0, 0}, {1, 2, 0}, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Query(Int(0) + Vec(c.centre.x, c.centre.y, c.centre.z) + Vec(c.u.x, c.u.y, c.u.z) +
                            Vec(c.v.x, c.v.y, c.v.z),
                        11179),
                  c.expected)
            << c.what;
    }
    // This box crosses the segment, so the 0 comes from the refused record alone.
    EXPECT_EQ(Query(Int(2) + Vec(0, -1, -0.5f) + Vec(1, 0, 0) + Vec(0, 2, 0), 11179), 0);
    // Around the querying object: the local centre moves with it.
    OBJ_tdst_GameObject* querier = Make(objtest::kBase, {0, 0, 0});
    EXPECT_EQ(Query(Int(0) + Vec(0, 0, 0) + Float(0.5f), 11161, querier), 1);
    OBJ_tdst_GameObject* far = Make(objtest::kBase, {0, 5, 0});
    EXPECT_EQ(Query(Int(0) + Vec(0, 0, 0) + Float(0.5f), 11161, far), 0);
    // For the object at y = 5 the local centre (0, -5, 0) is the world origin, where the segment
    // is; the local centre (0, 0, 0) just above was 5 units away from it.
    EXPECT_EQ(Query(Int(0) + Vec(0, -5, 0) + Float(0.5f), 11161, far), 1);
    // The local point lies at y = 1 in the world and the box reaches the segment. From the
    // object's own height, y = 5, it does not.
    EXPECT_EQ(Query(Int(0) + Vec(0, -4, -0.5f) + Float(2) + Float(1), 11178, far), 1);
    EXPECT_EQ(Query(Int(0) + Vec(0, 0, -0.5f) + Float(2) + Float(1), 11178, far), 0);
}

TEST_F(LineEventQueries, HitsChainWithinATenth) {
    // From hit to hit the gaps are about 0.07, which is 0.05 on each of two axes, and 0.2. The
    // limit of a tenth joins the first pair and not the second.
    Ledges({0, 0, 0}, {Seg({0, 0, 0}, {1, 0, 0}), Seg({1.05f, 0.05f, 0}, {2, 0, 0}), Seg({2.2f, 0, 0}, {3, 0, 0})});
    // Wide enough to take in all three segments, from x = 0 to x = 3, in the order they were
    // given.
    ASSERT_EQ(Sphere(0, {1.5f, 0, 0}, 3), 1);
    ASSERT_EQ(Read(Int(0), 11162), 3);
    struct Case {
        int32_t i, kind, mask, mode, expected;
    };
    // A mask of 0 accepts any hit. These segments carry no flags, so a mask other than 0 rules
    // them all out.
    const Case cases[] = {
        {0, 1, 0, 0, 1},    // after hit 0's end: hit 1, 0.05 away on two axes
        {1, 1, 0, 0, -1},   // hit 2 starts 0.2 after hit 1
        {1, 1, 0, 1, 0},    // before hit 1's start: hit 0
        {0, 0, 0, 0, -1},   // the kind must be 1
        {0, 1, 0x8, 0, -1}, // no flag shared with the mask
        {0, 1, 0, 2, -1},   // no other modes
        {7, 1, 0, 0, -1},   // no such hit
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Read(Int(0) + Int(c.i) + Int(c.kind) + Int(c.mask) + Int(c.mode), 11172), c.expected)
            << c.i << " " << c.mode;
    }
    // Hit 0 read backwards: hit 1, which follows its stored end, follows the
    // same way round.
    Run(object, Int(0) + Int(0) + Vec(-1, 0, 0) + "func 11174\n");
    // Turns hit 1 the way hit 0 reads. Hit 0 now ends at (0, 0, 0) and starts at (1, 0, 0), so hit
    // 1 has to start at (2, 0, 0) and lead to it. The same two calls with hit 0 turned forward
    // bring back the stored order.
    Run(object, Int(0) + Int(1) + Int(0) + "func 11173\n");
    ExpectVec(ReadVector(Int(0) + Int(1) + Int(0), 11165), 2, 0, 0);
    Run(object, Int(0) + Int(0) + Vec(1, 0, 0) + "func 11174\n");
    Run(object, Int(0) + Int(1) + Int(0) + "func 11173\n");
    ExpectVec(ReadVector(Int(0) + Int(1) + Int(0), 11165), 1.05f, 0.05f, 0);
    // Hit 2 shares no end with hit 1: it stays as it was.
    Run(object, Int(0) + Int(2) + Vec(-1, 0, 0) + "func 11174\n");
    Run(object, Int(0) + Int(2) + Int(1) + "func 11173\n");
    ExpectVec(ReadVector(Int(0) + Int(2) + Int(0), 11165), 3, 0, 0);
    // A record of one hit has nothing to chain to.
    ASSERT_EQ(Sphere(1, {0.5f, 0, 0}, 0.3f), 1);
    ASSERT_EQ(Read(Int(1), 11162), 1);
    EXPECT_EQ(Read(Int(1) + Int(0) + Int(1) + Int(0) + Int(0), 11172), -1);
}

TEST_F(LineEventQueries, BranchesByDirectionAndTheNearestHit) {
    Ledges({0, 0, 0}, {Seg({0, 0, 0}, {1, 0, 0}), Seg({1, 0, 0}, {2, 0, 0}, 0x4), Seg({1, 1, 0}, {1, 0, 0})});
    ASSERT_EQ(Sphere(0, {1, 0, 0}, 3), 1);
    // The arguments shared by the calls below: record 0, hit 0, kind 1 and no mask. The direction
    // and a last value follow.
    const std::string from0 = Int(0) + Int(0) + Int(1) + Int(0);
    // Two segments continue from the end of hit 0 at (1, 0, 0), and the direction picks between
    // them: upwards leads to hit 2, along x to hit 1.
    EXPECT_EQ(Read(from0 + Vec(0, 1, 0) + Int(0), 11182), 2);
    // Hit 2 was stored B to A: continuing from (1, 0, 0) it reads reversed.
    ExpectVec(ReadVector(Int(0) + Int(2) + Int(1), 11165), 1, 1, 0);
    EXPECT_EQ(Read(from0 + Vec(1, 0, 0) + Int(0), 11182), 1);
    // Nothing else touches the start of hit 0 at (0, 0, 0), so there is no branch to take.
    EXPECT_EQ(Read(from0 + Vec(1, 0, 0) + Int(1), 11182), -1);
    struct Case {
        MATH_tdst_Vector p;
        int32_t kind, mask, expected;
    };
    // The point (1.1, 0.8, 0) is 0.1 from hit 2 and 0.8 from hit 1. Mask 0x4 leaves only hit 1,
    // the further one, so it wins. Kinds 0 and 1 are accepted here, kind 2 finds nothing.
    const Case cases[] = {
        {{1.1f, 0.8f, 0}, 0, 0, 2},
        {{1.1f, 0.8f, 0}, 0, 0x4, 1},
        {{0.5f, 0.1f, 0}, 1, 0, 0},
        {{0.5f, 0.1f, 0}, 2, 0, -1},
        {{0.5f, 0.1f, 0}, 0, 0x100, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(Int(0) + Vec(c.p.x, c.p.y, c.p.z) + Int(c.kind) + Int(c.mask), 11171), c.expected)
            << c.p.x << " " << c.mask;
    EXPECT_EQ(Read(Int(5) + Vec(0, 0, 0) + Int(0) + Int(0), 11171), -1);
}

TEST_F(LineEventQueries, SphereCutsStopAtTheirMaximumAndTheArrays) {
    // The owner's position puts both segments at x from 8 to 12. The sphere of radius 1 cuts the
    // one at y = 0 twice, at x = 9 and x = 11, and stays clear of the one at y = 3.
    Ledges({10, 0, 0}, {Seg({-2, 0, 0}, {2, 0, 0}), Seg({-2, 3, 0}, {2, 3, 0})});
    OBJ_tdst_GameObject* querier = Make(objtest::kBase, {10, 0, 0});
    // Filled by the querier at (10, 0, 0), so that the centre (0, 0, 0) of the 11181 row means
    // (10, 0, 0) in the world.
    ASSERT_EQ(Query(Int(0) + Vec(0, 0, 0) + Float(5), 11161, querier), 1);
    ASSERT_EQ(Read(Int(0), 11162), 2);
    struct Case {
        const char* what;
        int id;
        MATH_tdst_Vector centre;
        uint32_t hits_size, points_size;
        int32_t max, expected;
    };
    // The number of cuts written is the smallest of the cuts found, the maximum and the two array
    // sizes. Both arrays are filled in step, so the shorter one stops both.
    const Case cases[] = {
        {"both crossings", 11180, {10, 0, 0}, 4, 4, 4, 2},
        {"max 1 keeps one", 11180, {10, 0, 0}, 4, 4, 1, 1},
        {"a one-element array keeps one", 11180, {10, 0, 0}, 1, 4, 4, 1},
        {"so does a one-element point array", 11180, {10, 0, 0}, 4, 1, 4, 1},
        {"the centre in the querier's space", 11181, {0, 0, 0}, 4, 4, 4, 2},
        {"max 0", 11180, {10, 0, 0}, 4, 4, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The filler 0xEE is no valid hit index, so an element the function failed to write cannot
        // pass for hit 0.
        const std::string hits = Array(0, std::vector<uint32_t>(c.hits_size, 0xEEu));
        const std::string points = VectorArray(40, c.points_size);
        // The words just behind the arrays must stay as they are.
        const uint32_t guard = 0xABCDEF01u;
        // The elements start 4 bytes after each array's offset, with 4 bytes per hit and 12 per
        // point. For four hits the guard is at byte 20, well before the second array at 40.
        std::memcpy(instance->pc_VarsBuffer + 4 + 4 * c.hits_size, &guard, 4);
        std::memcpy(instance->pc_VarsBuffer + 44 + 12 * c.points_size, &guard, 4);
        EXPECT_EQ(Read(Int(0) + Vec(c.centre.x, c.centre.y, c.centre.z) + Float(1) + Int(0) + Int(0) + hits + points +
                           Int(c.max),
                       c.id),
                  c.expected);
        // Each cut stores the index of its segment, 0, and its point. The order of the two
        // crossings is left open, so either side of the centre at x = 10 is accepted.
        for (int32_t k = 0; k < c.expected; ++k) {
            EXPECT_EQ(Element(0, static_cast<uint32_t>(k)), 0u);
            const MATH_tdst_Vector p = VectorElement(40, static_cast<uint32_t>(k));
            EXPECT_NEAR(std::fabs(p.x - 10), 1.0f, 1e-4f);
            EXPECT_NEAR(p.y, 0.0f, 1e-4f);
        }
        uint32_t after_hits, after_points;
        std::memcpy(&after_hits, instance->pc_VarsBuffer + 4 + 4 * c.hits_size, 4);
        std::memcpy(&after_points, instance->pc_VarsBuffer + 44 + 12 * c.points_size, 4);
        EXPECT_EQ(after_hits, guard);
        EXPECT_EQ(after_points, guard);
    }
}

}  // namespace
}  // namespace libtest
