// The camera's ray filters against blockers whose element words the filters
// read, and the cached ray slots.

#include <array>

#include "GameScripts/Camera/CAMcameraLayout.h"
#include "GameScripts/Camera/CAMcameraRays.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/ENGine/Sources/COLlision/COLstruct.h"
#include "PlaceFixture.h"

namespace {

using namespace camplace;

// Blockers stand across lanes at x 2..2.5; a ray along a lane from x 0.5
// to 3.5 at height 1 meets its blocker and nothing else.
enum Lane { kPlain, kSeeThrough, kSoft, kGroup, kActingSoft, kActingGroup, kMasked, kEmpty, kLaneCount };
constexpr float kLaneY[kLaneCount] = {-8, -6, -4, -2, 2, 4, 6, 8};

class Rays : public CameraProcedures {
protected:
    void LoadRays(bool camera_zones = false) {
        AddCamera({0, 0, 10}, {}, camera_zones);
        const struct {
            Lane lane;
            int32_t word;
            bool acting;
        } blockers[] = {
            {kPlain, kWordPlain, false},      {kSeeThrough, kWordSeeThrough, false}, {kSoft, kWord20, false},
            {kGroup, kWordGroupE, false},     {kActingSoft, kWord20, true},          {kActingGroup, kWordGroupE, true},
            {kMasked, kWord20 | 0x1, false},
        };
        std::array<uint32_t, kLaneCount> keys{};
        for (const auto& b : blockers) {
            const float y = kLaneY[b.lane];
            keys[b.lane] = AddBlocker("Blocker" + std::to_string(b.lane), {2.0f, y - 0.4f, 0.0f},
                                      {2.5f, y + 0.4f, 3.0f}, b.word, b.acting);
        }
        // Behind the masked lane's blocker, a plain one.
        const uint32_t behind_key = AddBlocker("Behind", {3.0f, kLaneY[kMasked] - 0.4f, 0.0f},
                                               {3.2f, kLaneY[kMasked] + 0.4f, 3.0f}, kWordPlain);
        ASSERT_NO_FATAL_FAILURE(LoadWorld());
        for (int l = 0; l < kEmpty; ++l) {
            blocker[l] = Object(keys[l]);
            ASSERT_NE(blocker[l], nullptr);
        }
        behind = Object(behind_key);
        ASSERT_NE(behind, nullptr);
        for (Lane l : {kActingSoft, kActingGroup}) AI_EvalFunc_ACTActionSet_C(blocker[l], 0);
        RunFrames(1);
        for (Lane l : {kActingSoft, kActingGroup}) ASSERT_EQ(AI_EvalFunc_OBJActionStateGet_C(blocker[l]), 1);
        ASSERT_EQ(AI_EvalFunc_OBJActionStateGet_C(blocker[kPlain]), 0);
    }
    OBJ_tdst_GameObject* Cast(Lane lane, int32_t flags) {
        const MATH_tdst_Vector origin{0.5f, kLaneY[lane], 1.0f}, ray{3.0f, 0.0f, 0.0f};
        OBJ_tdst_GameObject* hit = nullptr;
        Camera_fn_oCastRay(camera, &origin, &ray, -1, 0, 0, flags, &hit);
        return hit;
    }
    int32_t Cached(int32_t slot, Lane lane) {
        const MATH_tdst_Vector origin{0.5f, kLaneY[lane], 1.0f}, ray{3.0f, 0.0f, 0.0f};
        int32_t hit = -1;
        Camera_fn_bCastRayCached(camera, slot, &origin, &ray, -1, 0, 0, 0, &hit);
        return hit;
    }
    std::array<OBJ_tdst_GameObject*, kLaneCount> blocker{};
    OBJ_tdst_GameObject* behind = nullptr;
};

TEST_F(Rays, FiltersByElementWordRoleAndFlags) {
    ASSERT_NO_FATAL_FAILURE(LoadRays());
    enum Role { kNone, kFollowed, kTarget };
    const struct {
        Lane lane;
        Role role;
        int32_t flags;
        bool hit;
    } cases[] = {
        // A plain element stops the first cast; skipping it, the second
        // cast passes over words without 0x20, 0xe or 0x400.
        {kPlain, kNone, 0x0, true},
        {kPlain, kNone, 0x10, false},
        {kPlain, kNone, 0x2 | 0x4 | 0x8, true},
        // The see-through word passes the first cast; the second gives it
        // unless the camera's own volume is off.
        {kSeeThrough, kNone, 0x0, true},
        {kSeeThrough, kNone, 0x40, false},
        {kSeeThrough, kTarget, 0x8, true},
        // Word 0x20: flag 0x4 only filters the second cast.
        {kSoft, kNone, 0x4, true},
        {kSoft, kNone, 0x10 | 0x4, false},
        {kSoft, kNone, 0x10, true},
        {kSoft, kFollowed, 0x2, false},
        {kSoft, kTarget, 0x8, true},
        {kSoft, kTarget, 0x2 | 0x4 | 0x8, false},
        // The 0xe group.
        {kGroup, kNone, 0x20, false},
        {kGroup, kNone, 0x10, true},
        {kGroup, kFollowed, 0x2 | 0x8, true},
        {kGroup, kFollowed, 0x2 | 0x4 | 0x8, false},  // no second cast
        {kGroup, kNone, 0x1, true},
        // An object whose action plays.
        {kActingSoft, kNone, 0x1, false},
        {kActingSoft, kNone, 0x0, true},
        {kActingGroup, kNone, 0x1, true},
        {kEmpty, kNone, 0x0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "lane " << c.lane << " role " << c.role << " flags 0x" << std::hex
                                        << c.flags);
        SetObject(camera, "mk_FollowedActor", c.role == kFollowed ? blocker[c.lane] : nullptr);
        SetObject(camera, "mk_Targets", c.role == kTarget ? blocker[c.lane] : nullptr, 3);
        EXPECT_EQ(Cast(c.lane, c.flags), c.hit ? blocker[c.lane] : nullptr);
    }
}

TEST_F(Rays, TheFirstCastPassesOverTheCamerasOwnMaterialsAndTheSecondDoesNot) {
    ASSERT_NO_FATAL_FAILURE(LoadRays(true));
    COL_tdst_ZoneSet* zones = COL_pst_ZoneSet(camera);
    ASSERT_NE(zones, nullptr);
    zones->uw_IgnoreMask = 0x1;
    // The masked blocker (word 0x21) is passed over by the first cast, which
    // finds the plain one behind it; without the first cast the second
    // finds the masked one by its 0x20.
    EXPECT_EQ(Cast(kMasked, 0x0), behind);
    EXPECT_EQ(Cast(kMasked, 0x10), blocker[kMasked]);
    // The camera's own volume is off during the casts and on again after.
    AI_EvalFunc_COLZDEFlagsSet_C(camera, 0, 0x400);
    EXPECT_EQ(Cast(kSeeThrough, 0x40), nullptr);
    EXPECT_NE(AI_EvalFunc_COLZDEFlagsGet_C(camera) & 0x400, 0);
}

TEST_F(Rays, ANullDirectionHitsNothing) {
    ASSERT_NO_FATAL_FAILURE(LoadRays());
    const MATH_tdst_Vector origin{2.2f, kLaneY[kPlain], 1.0f}, none{0.00005f, 0.0f, 0.0f};
    OBJ_tdst_GameObject* hit = blocker[kPlain];
    Camera_fn_oCastRay(camera, &origin, &none, -1, 0, 0, 0, &hit);
    EXPECT_EQ(hit, nullptr);
    int32_t cached = -1;
    Camera_fn_bCastRayCached(camera, -1, &origin, &none, -1, 0, 0, 0, &cached);
    EXPECT_EQ(cached, 0);
}

TEST_F(Rays, ASlotIsCastAgainOnlyOnceItsIntervalAndFramesHavePassed) {
    ASSERT_NO_FATAL_FAILURE(LoadRays());
    SetFloat(camera, "mf_RayInterval", 0.5f, 5);
    SetFloat(camera, "mf_RayMinFrames", 3.0f, 5);
    SetClock(10.0f);
    Camera_fn_ResetRaySlots(camera);
    // Due at once after the reset.
    EXPECT_EQ(Cached(5, kPlain), 1);
    EXPECT_EQ(GetObject(camera, "mk_LastRayObject"), blocker[kPlain]);
    EXPECT_EQ(GetInt(camera, "mi_RayHit", 5), 1);
    EXPECT_FLOAT_EQ(GetFloat(camera, "mf_RayLastTime", 5), 10.0f);
    // The slot answers from its cache until both the time and more than
    // three frames have passed; a change of lane shows each new cast.
    const struct {
        float clock;
        Lane lane;
        int32_t answer;
        float frames_after;
    } steps[] = {
        // Time past, frames not.
        {10.5f, kEmpty, 1, 1}, {10.5f, kEmpty, 1, 2}, {10.5f, kEmpty, 1, 3}, {10.5f, kEmpty, 1, 4},
        {10.5f, kEmpty, 0, 0},  // both: cast again
        // Frames past, time not.
        {10.75f, kPlain, 0, 1}, {10.75f, kPlain, 0, 2}, {10.75f, kPlain, 0, 3}, {10.75f, kPlain, 0, 4},
        {10.75f, kPlain, 0, 5},
        {11.0f, kPlain, 1, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << s.clock << " lane " << s.lane << " frames " << s.frames_after);
        SetClock(s.clock);
        EXPECT_EQ(Cached(5, s.lane), s.answer);
        EXPECT_FLOAT_EQ(GetFloat(camera, "mf_RayFramesSince", 5), s.frames_after);
    }
    EXPECT_FLOAT_EQ(GetFloat(camera, "mf_RayLastTime", 5), 11.0f);
    EXPECT_EQ(GetInt(camera, "mi_RayHit", 5), 1);
    EXPECT_EQ(GetObject(camera, "mk_LastRayObject"), blocker[kPlain]);
}

TEST_F(Rays, SlotsOutsideTheTableCastEveryTimeAndTouchNoSlot) {
    ASSERT_NO_FATAL_FAILURE(LoadRays());
    SetClock(3.0f);
    Camera_fn_ResetRaySlots(camera);
    auto slots = [&] {
        std::vector<float> v;
        for (int k = 0; k < Camera_C_RaySlotCount; ++k) {
            v.push_back(GetFloat(camera, "mf_RayLastTime", k));
            v.push_back(GetFloat(camera, "mf_RayFramesSince", k));
            v.push_back(static_cast<float>(GetInt(camera, "mi_RayHit", k)));
            v.push_back(static_cast<float>(GetInt(camera, "mi_RayHitWord", k)));
        }
        return v;
    };
    const std::vector<float> before = slots();
    for (int32_t slot : {20, -1}) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(Cached(slot, kSoft), 1);
        EXPECT_EQ(GetObject(camera, "mk_LastRayObject"), blocker[kSoft]);
        EXPECT_EQ(GetInt(camera, "mi_LastRayWord"), kWord20);
        EXPECT_EQ(Cached(slot, kEmpty), 0);
        EXPECT_EQ(GetReference(camera, "mk_LastRayObject"), 0u);
        EXPECT_EQ(GetInt(camera, "mi_LastRayWord"), 0);
    }
    EXPECT_EQ(slots(), before);
}

TEST_F(Rays, ResetMakesEverySlotDueAndKeepsTheWords) {
    ASSERT_NO_FATAL_FAILURE(LoadRays());
    SetFloat(camera, "mf_RayInterval", 2.0f, 7);
    SetFloat(camera, "mf_RayMinFrames", 5.0f, 7);
    SetClock(1.0f);
    Camera_fn_ResetRaySlots(camera);
    EXPECT_EQ(Cached(7, kSoft), 1);
    EXPECT_EQ(GetInt(camera, "mi_RayHitWord", 7), kWord20);
    EXPECT_EQ(Cached(7, kEmpty), 1);  // not due
    Camera_fn_ResetRaySlots(camera);
    EXPECT_EQ(GetInt(camera, "mi_RayHit", 7), 0);
    EXPECT_FLOAT_EQ(GetFloat(camera, "mf_RayLastTime", 7), -1.0f);
    EXPECT_FLOAT_EQ(GetFloat(camera, "mf_RayFramesSince", 7), 9999.0f);
    EXPECT_EQ(GetInt(camera, "mi_RayHitWord", 7), kWord20) << "the words stay";
    EXPECT_EQ(GetReference(camera, "mk_LastRayObject"), 0u);
    EXPECT_EQ(Cached(7, kEmpty), 0) << "due again";
}

TEST_F(Rays, IsTargetComparesResolvedReferences) {
    AddPlayer({-5, 0, 0});
    ASSERT_NO_FATAL_FAILURE(LoadRays());
    ASSERT_NE(player, nullptr);
    AI_gpst_MainActors[0] = player;
    const uint32_t p = plat::ToEngineAddress(player);
    const uint32_t b = plat::ToEngineAddress(blocker[kPlain]);
    const struct {
        uint32_t stored, asked;
        int32_t answer;
    } cases[] = {
        {1, p, 1},   // stored as the main actor, asked by address
        {p, 1, 1},
        {b, b, 1},
        {b, p, 0},
        {0, 0, 0},   // an empty entry is no target
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stored << " " << c.asked);
        for (int k = 0; k < Camera_mk_Targets_Count; ++k) SetObject(camera, "mk_Targets", nullptr, k);
        // The raw word: a kept 1 names the main actor.
        *reinterpret_cast<uint32_t*>(InstanceOf(camera)->pc_VarsBuffer + Camera_mk_Targets + 4 + 4 * 6) = c.stored;
        int32_t result = -1;
        Camera_fn_bIsTarget(camera, c.asked, &result);
        EXPECT_EQ(result, c.answer);
    }
}

}  // namespace
