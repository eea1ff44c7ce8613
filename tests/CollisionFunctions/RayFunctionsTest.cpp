// Ray-cast functions: the cast variants' face skips, casts over the caster's
// partners, the ray result and its pass-through objects, first hits by
// bounding volume, and the free-direction search.

#include "CollisionFunctionsFixture.h"

namespace colfn {
namespace {

using libtest::LibraryTest;

// A box cob from its corners.
CobDesc Box(V min, V max) {
    CobDesc d;
    d.kind = 1;
    // The maximum corner goes first, as in BoxCob, so the order here must not be copied from the
    // parameter list.
    d.shape = {max.x, max.y, max.z, min.x, min.y, min.z};
    return d;
}

// The caster at the origin ignores faces of material flag 0x4. Walls face
// it at x = 2, 4, 6 and 8 with material flags 0x4, 0x1000, 0x200000 and 0,
// contact types 11 to 14.
class Rays : public CollisionFunctions {
protected:
    void SetUp() override {
        CollisionFunctions::SetUp();
        // Object applies .set only when zones are given, so without this sphere zone the caster
        // would lose its ignore mask too.
        def_.zones = {{.flags = 0x04, .shape = 2, .data = SphereData({0, 0, 0}, 0.5f)}};
        def_.zdeToZone[0] = 0;
        caster_ = Object({0, 0, 0}, {.zones = &def_, .set = {.ignoreMask = 0x4}, .lo = {-0.5f, -0.5f, -0.5f},
                                     .hi = {0.5f, 0.5f, 0.5f}});
        const uint32_t flags[4] = {0x4, 0x1000, 0x200000, 0};
        for (uint32_t i = 0; i < 4; ++i) {
            // The index ties the data together: wall 2 stands at x = 6 with flags 0x200000 and
            // contact type 13. The wall is flat, so its volume gets a thickness of 0.2; the
            // default volume would reach 1 to either side and touch the next wall's.
            walls_[i] = Object({2.0f + 2.0f * static_cast<float>(i), 0, 0},
                               {.cobs = {Wall(1, i + 1)},
                                .materials = {{.id = i + 1, .flags = flags[i], .contactType = uint8_t(11 + i)}},
                                .lo = {-0.1f, -1, -1},
                                .hi = {0.1f, 1, 1}});
        }
    }
    // Node text: origin, ray, the filter passing every base object, the variant.
    static std::string Ray(V ray, int32_t variant) {
        // The two triangles of a wall share the diagonal y = z. Starting at y = 0.3, z = -0.2
        // keeps the ray off that edge, so it meets the inside of one triangle.
        return Vec(0, 0.3f, -0.2f) + Vec(ray.x, ray.y, ray.z) + LibraryTest::Int(objtest::kBase) +
               LibraryTest::Int(0) + LibraryTest::Int(0) + LibraryTest::Int(variant);
    }
    static std::string Dir(float length, int32_t variant) {
        return Vec(0, 0.3f, -0.2f) + Vec(1, 0, 0) + LibraryTest::Float(length) + LibraryTest::Int(objtest::kBase) +
               LibraryTest::Int(0) + LibraryTest::Int(0) + LibraryTest::Int(variant);
    }
    // An obstacle the visual casts meet: a box cob of an animated object.
    OBJ_tdst_GameObject* Obstacle(V at, V min, V max) {
        return Object(at, {.cobs = {Box(min, max)}, .lo = min, .hi = max, .identity = OBJ_C_IdentityFlag_Anims});
    }
    ZoneDefinitionDesc def_;
    OBJ_tdst_GameObject* caster_ = nullptr;
    std::array<OBJ_tdst_GameObject*, 4> walls_{};
};

TEST_F(Rays, VariantsSkipFacesByTheirMaterials) {
    struct Case {
        int32_t variant;
        int wall;  // -1: nothing
    };
    // Walls stand in index order along the ray, so the expected wall tells which flags a variant
    // passes. Variant 1 goes through 0x4 and 0x1000 and stops at 0x200000; 2 and 5 stop at the
    // first wall although the caster ignores 0x4; 3 passes 0x4; 4 passes all three flags. Values
    // outside 1 to 5 cast nothing.
    const Case cases[] = {{1, 2}, {2, 0}, {3, 1}, {4, 3}, {5, 0}, {0, -1}, {6, -1}, {-1, -1}};
    for (const Case& c : cases) {
        for (bool with_length : {false, true}) {
            // A cast that does nothing leaves the old result standing, so the hit of the previous
            // case must be cleared for the null check below to mean anything.
            world->st_RayResult = {};
            const std::string args = with_length ? Dir(20, c.variant) : Ray({20, 0, 0}, c.variant);
            OBJ_tdst_GameObject* hit = ObjectOn(caster_, args + Func(with_length ? 11009 : 11010));
            SCOPED_TRACE(testing::Message() << "variant " << c.variant << (with_length ? " with a length" : ""));
            if (c.wall < 0) {
                EXPECT_EQ(hit, nullptr);
                EXPECT_EQ(world->st_RayResult.pst_HitObject, nullptr);
                continue;
            }
            EXPECT_EQ(hit, walls_[c.wall]);
            ExpectVec(VectorOn(caster_, Func(11011)), 2.0f + 2.0f * static_cast<float>(c.wall), 0.3f, -0.2f);
            ExpectVec(VectorOn(caster_, Func(11012)), -1, 0, 0);
            // The hit face's material through the report selector 0xFFFF.
            EXPECT_EQ(IntOn(caster_, LibraryTest::Int(0xFFFF) + Func(11017)), 11 + c.wall);
        }
    }
    // Too short to reach the first wall.
    EXPECT_EQ(ObjectOn(caster_, Dir(1.5f, 2) + Func(11009)), nullptr);
}

TEST_F(Rays, ANullRayCastsNothingAndKeepsTheResult) {
    // Both values are planted so that a write by either cast shows: a restarted count would read
    // 0, and a cleared result would no longer name wall 3.
    world->ul_NbPassThrough = 3;
    world->st_RayResult.pst_HitObject = walls_[3];
    EXPECT_EQ(ObjectOn(caster_, Ray({0, 0, 0}, 2) + Func(11010)), nullptr);
    // ObjVar is a variable among the arguments and would take the target for itself, so the target
    // is set explicitly just before the function. RunOn sees that and adds none of its own.
    EXPECT_EQ(ObjectOn(caster_, Ray({0, 0, 0}, 2) + LibraryTest::Int(0) + ObjVar(walls_[1]) + Dot(caster_) +
                                    Func(11050)),
              nullptr);
    EXPECT_EQ(world->ul_NbPassThrough, 3u);
    EXPECT_EQ(world->st_RayResult.pst_HitObject, walls_[3]);
}

TEST_F(Rays, CrossableObjectsArePassedAndCounted) {
    walls_[0]->ul_StatusFlags |= kCrossable;
    walls_[1]->ul_StatusFlags |= kCrossable;
    // Variant 2 skips no material here, so walls 0 and 1 are passed for their status flag alone
    // and the cast ends at wall 2.
    EXPECT_EQ(ObjectOn(caster_, Ray({20, 0, 0}, 2) + Func(11010)), walls_[2]);
    EXPECT_EQ(IntOn(caster_, Func(11028)), 2);
    // Pass-through objects are numbered in the order they were met. With two recorded, index 2 is
    // already past the end and gives null, as do a negative index and 16.
    const struct {
        int32_t index;
        OBJ_tdst_GameObject* expected;
    } cases[] = {{0, walls_[0]}, {1, walls_[1]}, {2, nullptr}, {-1, nullptr}, {16, nullptr}};
    for (const auto& c : cases)
        EXPECT_EQ(ObjectOn(caster_, LibraryTest::Int(c.index) + Func(11027)), c.expected) << c.index;
    // The next cast starts a new count.
    EXPECT_EQ(ObjectOn(caster_, Ray({-20, 0, 0}, 2) + Func(11010)), nullptr);
    EXPECT_EQ(IntOn(caster_, Func(11028)), 0);
    EXPECT_EQ(ObjectOn(caster_, LibraryTest::Int(0) + Func(11027)), nullptr);
}

TEST_F(Rays, PartnerCastsSkipTheGivenObjectAndUseTheMaskWithoutZones) {
    OBJ_tdst_GameObject* bare = Object({0, 0, 0}, {});
    struct Case {
        const char* what;
        OBJ_tdst_GameObject* caster;
        std::vector<int> partners;
        int32_t variant, mask;
        int skip;  // wall index or -1
        int expected;
    };
    // With partners 1 and 3 and wall 1 skipped, the cast ends at wall 3; wall 2 is nearer but no
    // partner. With partners 0 and 3, wall 0 (flag 0x4) is passed through the caster's own mask
    // or, for the object without zones, through the mask argument; with mask 0 it is hit.
    const Case cases[] = {
        {"only partners are cast at", caster_, {1, 3}, 3, 0, -1, 1},
        {"the skipped object is passed", caster_, {1, 3}, 3, 0, 1, 3},
        {"the caster's ignore mask holds", caster_, {0, 3}, 3, 0, -1, 3},
        {"the mask stands in for a missing zone instance", bare, {0, 3}, 3, 0x4, -1, 3},
        {"a mask of 0 skips nothing", bare, {0, 3}, 3, 0, -1, 0},
        {"no partners", bare, {}, 3, 0, -1, -1},
    };
    for (const Case& c : cases) {
        COL_CreatePartnerList(c.caster);
        COL_tdst_PartnerList* list = OBJ_pst_GetCollision(c.caster)->pst_Partners;
        // The list is filled by hand. The count restarts at 0 so that partners of the previous
        // case drop out.
        list->ul_NbObjects = 0;
        for (int p : c.partners) list->dpst_Object[list->ul_NbObjects++] = walls_[p];
        const std::string skip = c.skip >= 0 ? ObjVar(walls_[c.skip]) : ObjVar(nullptr);
        OBJ_tdst_GameObject* expected = c.expected >= 0 ? walls_[c.expected] : nullptr;
        EXPECT_EQ(ObjectOn(c.caster, Ray({20, 0, 0}, c.variant) + LibraryTest::Int(c.mask) + skip + Dot(c.caster) +
                                         Func(11050)),
                  expected)
            << c.what;
        EXPECT_EQ(ObjectOn(c.caster, Dir(20, c.variant) + LibraryTest::Int(c.mask) + skip + Dot(c.caster) +
                                         Func(11049)),
                  expected)
            << c.what;
    }
}

TEST_F(Rays, FirstHitsByBoundingVolume) {
    struct Case {
        const char* what;
        std::string args;
        int id;
        int expected;
    };
    const std::string filter = LibraryTest::Int(objtest::kBase) + LibraryTest::Int(0) + LibraryTest::Int(0);
    // The start at x = 1.5 is outside the caster's volume, and wall 0's volume begins at 1.9:
    // length 20 reaches it, length 0.2 ends at 1.7. Wall 0 is met although the caster ignores its
    // material, since faces play no part. The walls lack the Anims flag, so the last filter finds
    // none.
    const Case cases[] = {
        {"the nearest volume", Vec(1.5f, 0, 0) + Vec(20, 0, 0) + filter, 11006, 0},
        {"a null ray meets nothing", Vec(1.5f, 0, 0) + Vec(0, 0, 0) + filter, 11006, -1},
        {"by direction and length", Vec(1.5f, 0, 0) + Vec(1, 0, 0) + LibraryTest::Float(20) + filter, 11005, 0},
        {"too short", Vec(1.5f, 0, 0) + Vec(1, 0, 0) + LibraryTest::Float(0.2f) + filter, 11005, -1},
        {"the filter", Vec(1.5f, 0, 0) + Vec(20, 0, 0) + LibraryTest::Int(OBJ_C_IdentityFlag_Anims) +
                           LibraryTest::Int(0) + LibraryTest::Int(0), 11006, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ObjectOn(caster_, c.args + Func(c.id)), c.expected >= 0 ? walls_[c.expected] : nullptr) << c.what;
    walls_[0]->ul_StatusFlags |= kCrossable;
    EXPECT_EQ(ObjectOn(caster_, cases[0].args + Func(11006)), walls_[1]);
}

TEST_F(Rays, TheFreeDirectionSearch) {
    const float kHalf = 0.70710678f;
    struct Case {
        const char* what;
        V caster_at, origin, direction;
        std::vector<std::array<V, 3>> obstacles;  // position, minimum, maximum
        int32_t option, flags_in;
        V expected;
        int32_t flags_out;
    };
    // The angle is 0.1 short of a quarter turn, and the length 3 of the input is kept: the
    // expected vector is about (0.30, 0, -2.98), almost straight down.
    const float c16 = std::cos(1.4707963f) * 3, s16 = std::sin(1.4707963f) * 3;
    // Bits 0x10 and 0x20 of the flags are rewritten by the search while 0x1 is carried through:
    // 0x21 becomes 0x11, and 0x31 becomes 0x01 when all is blocked. The first turn is 45 degrees,
    // giving (2.12, 2.12, 0). In the fourth case a slab from z = 2 to 3 separates the caster from
    // the origin, which yields 0x30. In the last the origin lies inside the box, so no direction
    // can be free.
    const Case cases[] = {
        {"every direction free", {0, 0, 0}, {0, 0, 0}, {3, 0, 0}, {}, 0, 0x21, {3, 0, 0}, 0x11},
        {"the first turn past an obstacle",
         {0, 0, 0}, {0, 0, 0}, {3, 0, 0}, {{V{2, 0, 0}, V{-0.5f, -0.5f, -0.5f}, V{0.5f, 0.5f, 0.5f}}}, 0, 0,
         {3 * kHalf, 3 * kHalf, 0}, 0x10},
        {"a crossable obstacle is passed with the option",
         {0, 0, 0}, {0, 0, 0}, {3, 0, 0}, {{V{2, 0, 0}, V{-0.5f, -0.5f, -0.5f}, V{0.5f, 0.5f, 0.5f}}}, 1, 0,
         {3, 0, 0}, 0x10},
        {"free from the origin only",
         {0, 0, 0}, {0.04f, 0, 5.02f}, {3, 0, 0}, {{V{0, 0, 0}, V{-10, -10, 2}, V{10, 10, 3}}}, 0, 0, {3, 0, 0},
         0x30},
        {"everything blocked", {0, 0, -5}, {0, 0, 0}, {0, 3, 0}, {{V{0, 0, 0}, V{-1, -1, -1}, V{1, 1, 1}}}, 0, 0x31,
         {c16, 0, -s16}, 0x01},
    };
    for (const Case& c : cases) {
        std::vector<OBJ_tdst_GameObject*> obstacles;
        for (const auto& o : c.obstacles) obstacles.push_back(Obstacle(o[0], o[1], o[2]));
        // The option passes crossable obstacles.
        if (c.option)
            for (OBJ_tdst_GameObject* o : obstacles) o->ul_StatusFlags |= kCrossable;
        OBJ_SetPosition(caster_, &c.caster_at);
        // IntRef stores the incoming flags in the variable while the text is being built; the
        // function then overwrites them, and IntVar reads the outcome.
        const V out = VectorOn(caster_, Vec(c.origin.x, c.origin.y, c.origin.z) +
                                            Vec(c.direction.x, c.direction.y, c.direction.z) +
                                            LibraryTest::Int(objtest::kBase) + LibraryTest::Int(0) +
                                            LibraryTest::Int(0) + LibraryTest::Int(c.option) +
                                            IntRef(0, c.flags_in) + Func(11023));
        ExpectVec(out, c.expected.x, c.expected.y, c.expected.z, c.what);
        EXPECT_EQ(IntVar(0), c.flags_out) << c.what;
        // Obstacles must leave the world here, or they would block the directions of the next
        // case.
        for (OBJ_tdst_GameObject* o : obstacles) OBJ_RemoveFromActiveTables(o, world);
    }
}

TEST_F(Rays, TheSurfaceWalkStartsFromTheLastHitOrAWallContact) {
    const std::string walk = LibraryTest::Float(0.1f) + LibraryTest::Int(0);
    // No wall contact: the null vector.
    ExpectVec(VectorOn(caster_, walk + LibraryTest::Int(0) + Func(11020)), 0, 0, 0);
    // A hit on a box cob: no faces to walk, the start point stays.
    OBJ_tdst_GameObject* block = Object({1, 0, 0}, {.cobs = {Box({-0.5f, -1, -1}, {0.5f, 1, 1})}});
    // The walk below starts from the hit this cast leaves in the world, so a failure has to end
    // the test. The block's near face is at x = 1 - 0.5 = 0.5, in front of every wall.
    ASSERT_EQ(ObjectOn(caster_, Ray({20, 0, 0}, 2) + Func(11010)), block);
    ExpectVec(VectorOn(caster_, walk + LibraryTest::Int(1) + Func(11020)), 0.5f, 0.3f, -0.2f);
}

TEST(VectorRotation, TurnsAboutTheNormalisedAxis) {
    struct Case {
        V axis, v;
        float angle;
        V expected;
    };
    // The first axis has length 2, which would distort the result if it were not normalised. The
    // second case keeps the part along the axis, z = 5, through a half turn. The third fixes the
    // sense of rotation: a quarter turn about y takes x to -z.
    const Case cases[] = {
        {{0, 0, 2}, {1, 0, 0}, 1.5707964f, {0, 1, 0}},
        {{0, 0, 1}, {1, 0, 5}, 3.1415927f, {-1, 0, 5}},
        {{0, 1, 0}, {1, 0, 0}, 1.5707964f, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        // The rotation normalises the axis in place, so it gets a copy; the check after the call
        // relies on that side effect.
        V axis = c.axis, out;
        VEC_RotateAroundAxis(&out, &axis, &c.v, c.angle);
        ExpectVec(out, c.expected.x, c.expected.y, c.expected.z);
        EXPECT_NEAR(MATH_fNormVector(&axis), 1.0f, 1e-6f);
    }
}

}  // namespace
}  // namespace colfn
