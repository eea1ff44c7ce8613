// The collapsing floor: a group the hero steps on tells him, shakes for the
// shake time while he stays, then its pieces fall onto the landing points
// their rays found at set-up (128 below when the ray meets nothing); a group
// left while shaking falls at once unless it shakes out its full time; a
// floor triggered at set-up staggers its groups by up to a second; which
// groups went is saved one bit per group, group 0 highest, and comes back
// landed; a shaken hero on the ground earns a rumble pulse while the
// manager's lists have room.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/PadRumbleManagerLayout.h"
#include "GameScripts/LevelContent/IO_CollapsingFloor.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "LevelFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"

namespace {

// The key the floor's saved groups are stored under. Build hands it to the floor as mk_owner in
// signed decimal, and the save and restore tests select the same entry with it, so both uses must
// keep the same value.
constexpr uint32_t kOwner = 0x0B1D0F10u;
// Sixteen keys are set aside for each group, so piece 2 of group 1 has key 0x0B1D0412. The largest
// floor built here, 25 groups, ends below 0x0B1D0590, well short of kOwner.
constexpr uint32_t kPieceKey = 0x0B1D0400u;  // piece p of group g: + 16 g + p
// The boxes reach 0.5 below the centre, so their undersides lie at z = 0, the top of the ground.
constexpr float kPieceZ = 0.5f;              // the pieces' centres; their boxes reach the ground
constexpr int kPerSecond = 60;

// Each test calls Build once, which loads the level and runs the set-up frame. It then moves the
// hero with OnGroup and Away and reads the floor's variables by name. Calls to Build are wrapped
// in ASSERT_NO_FATAL_FAILURE because an ASSERT inside a helper ends only that helper.
class CollapsingFloor : public leveltest::LevelTest {
protected:
    void TearDown() override {
        // Build makes the hero the main actor. The slot is emptied while he still exists, before
        // the base class does its own tear-down.
        AI_EvalFunc_AIMainActorSet_C(nullptr, 0);
        LevelTest::TearDown();
    }

    // Groups of `per_group` pieces 1 apart along x, group g at y = 2 g; the
    // groups listed in `off_ground` stand beyond the ground (x from 30). The
    // hero H far away; the rumble manager; a factory entry holding `saved`
    // under the owner key when it is not negative.
    void Build(std::vector<std::string> values, int groups = 3, int per_group = 3,
               std::vector<int> off_ground = {}, int64_t saved = -1) {
        // With three pieces an ordinary group has its centres at x = -1, 0 and 1, so the hero
        // placed at x = 0 stands in its middle. A group off the ground has them at 30, 31 and 32.
        for (int g = 0; g < groups; ++g) {
            const bool off = std::find(off_ground.begin(), off_ground.end(), g) != off_ground.end();
            for (int p = 0; p < per_group; ++p) {
                const float x = (off ? 30.0f : -1.0f) + static_cast<float>(p);
                AddManifest("[object " + leveltest::Hex(kPieceKey + 16 * g + p) +
                            "]\nworld = 0x0B100003\nname = \"Piece" + std::to_string(g) + "_" + std::to_string(p) +
                            "\"\nidentity = BaseObject ExtendedObject\nposition = " + leveltest::Num(x) + " " +
                            leveltest::Num(2.0f * g) + " " + leveltest::Num(kPieceZ) +
                            "\nbox = -0.5 -0.5 -0.5 0.5 0.5 0.5\nrewind = 0x100\n");
            }
        }
        AddPlain("H", {10.0f, 10.0f, 0.0f});
        scriptmodel::ModelObject rumble;
        rumble.name = "Rumble";
        rumble.layout = "PadRumbleManager";
        rumble.key = PadRumbleManager_C_ObjectKey;
        Add(rumble);
        scriptmodel::ModelObject floor;
        floor.name = "Floor";
        floor.layout = "IO_CollapsingFloor";
        // Track slot 2 begins with the set-up function. The tests look at this same slot later: a
        // null there means the floor has nothing running.
        floor.tracks[2] = IO_CollapsingFloor_C_Key_trk_Init;
        floor.functions = {IO_CollapsingFloor_C_Key_trk_Init, IO_CollapsingFloor_C_Key_trk_Messages,
                           IO_CollapsingFloor_C_Key_trk_Main, IO_CollapsingFloor_C_Key_trk_Save,
                           IO_CollapsingFloor_C_Key_trk_Refresh};
        floor.fields = "rewind = 0x1000\n";
        // The defaults go in front of the test's own values so that a later line for the same
        // variable wins. The test of the missing owner key relies on this when it passes "mk_owner
        // -1" and "mf_RayLength 0".
        values.insert(values.begin(), {"mf_ShakeTime 1", "mf_RayLength 10", "mi_RayHeight 1", "mf_FallFactor 1",
                                       "mk_owner " + std::to_string(static_cast<int32_t>(kOwner))});
        floor.values = std::move(values);
        Add(floor);
        Load();
        floor_ = Object(std::string_view("Floor"));
        // The saved entry has to exist before the first frame, since that is when the set-up reads
        // it. The context makes the floor the current object for the LevelObj calls and ends with
        // this block.
        if (saved >= 0) {
            AI_ProcedureContext context(floor_);
            ASSERT_TRUE(LevelObj_bSaveSelect(kOwner, nullptr));
            LevelObj_StoreInt(static_cast<int32_t>(saved));
        }
        hero_ = Object(std::string_view("H"));
        // Without his message box the hero could not hold the step messages that StepMessages
        // counts.
        AI_EvalFunc_MSGBoxEnable_C(hero_);
        AI_EvalFunc_AIMainActorSet_C(hero_, 0);
        groups_ = groups;
        per_group_ = per_group;
        // The floor keeps ten piece slots per group, so piece 2 of group 1 goes into slot 12 and
        // per_group must not exceed 10. The slots are filled after Load, once the objects exist,
        // and before the frame below, in which the set-up counts them.
        for (int g = 0; g < groups; ++g)
            for (int p = 0; p < per_group; ++p) SetObject(floor_, "mo_Pieces", Piece(g, p), p + 10 * g);
        RunFrames(1);  // the set-up
    }

    OBJ_tdst_GameObject* Piece(int g, int p) const { return Object(kPieceKey + 16 * g + p); }
    MATH_tdst_Vector At(OBJ_tdst_GameObject* o) const {
        MATH_tdst_Vector v{};
        AI_EvalFunc_OBJPosGet_C(o, &v);
        return v;
    }
    // Only the low ten bits are compared with the state constants; whatever the word holds above
    // them is masked off.
    int State(int g) const { return GetInt(floor_, "mi_GroupState", g) & 0x3FF; }
    void Put(OBJ_tdst_GameObject* o, MATH_tdst_Vector p) { AI_EvalFunc_OBJPosSet_C(o, &p); }
    // The hero is put at the height of the piece centres, inside the group's box. Group 1 spans y
    // from 1.5 to 2.5 and group 0 ends at 0.5, so he touches one group at a time.
    void OnGroup(int g) { Put(hero_, {0.0f, 2.0f * g, kPieceZ}); }
    void Away() { Put(hero_, {10.0f, 10.0f, 0.0f}); }
    // The step messages waiting for the hero; his box is emptied.
    int StepMessages() {
        // Other messages are taken out as well but not counted. A second call therefore counts
        // only what has arrived since the first, which is how a test shows that the floor does not
        // repeat itself.
        int n = 0;
        AI_Message m{};
        while (AI_TakeNewestMessage(hero_, &m))
            if (m.i_Type == 2 && m.i_Id == 700 && m.pst_Sender.get() == floor_) ++n;
        return n;
    }
    // Frames until the group leaves the shaking state (at most `limit`).
    int FramesUntilFalling(int g, int limit) {
        // Returns how many frames were run, or -1 when the limit is reached. The comparison relies
        // on the state constants growing as a group moves on. A group that is still armed also
        // counts as not yet falling.
        for (int i = 1; i <= limit; ++i) {
            RunFrames(1);
            if (State(g) > IO_CollapsingFloor_C_Shaking) return i;
        }
        return -1;
    }

    // Shared body of the two tests below: `frames` is the expected wait after the hero leaves,
    // give or take one. If the group never falls the helper returns -1, which is two away from the
    // smallest expected value, 1, and so still fails. The neighbours must stay armed throughout.
    void LeaveWhileShaking(bool full, int frames) {
        ASSERT_NO_FATAL_FAILURE(Build({"mi_Running 1", std::string("mi_ShakeFull ") + (full ? "1" : "0")}));
        OnGroup(1);
        RunFrames(10);
        ASSERT_EQ(State(1), IO_CollapsingFloor_C_Shaking);
        Away();
        EXPECT_NEAR(FramesUntilFalling(1, 2 * kPerSecond), frames, 1);
        EXPECT_EQ(State(0), IO_CollapsingFloor_C_Armed);
        EXPECT_EQ(State(2), IO_CollapsingFloor_C_Armed);
    }

    OBJ_tdst_GameObject* floor_ = nullptr;
    OBJ_tdst_GameObject* hero_ = nullptr;
    int groups_ = 0, per_group_ = 0;
};

TEST_F(CollapsingFloor, SetUpCountsGroupsAndCastsEachPieceItsLandingPoint) {
    // Group 2 is the one beyond the ground, so a single floor covers both a ray that hits and a
    // ray that misses.
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Running 1"}, 3, 3, {2}));
    EXPECT_EQ(GetInt(floor_, "mi_GroupCount"), 3);
    for (int g = 0; g < 3; ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(GetInt(floor_, "mi_PieceCount", g), 3);
        EXPECT_EQ(State(g), IO_CollapsingFloor_C_Armed);
        for (int p = 0; p < 3; ++p) {
            const MATH_tdst_Vector at = At(Piece(g, p));
            // Landing points use the same numbering as the pieces, ten to a group. The fall is
            // straight down, so x and y must equal the piece's own and only z differs.
            const MATH_tdst_Vector landing = GetVector(floor_, "mv_Landing", p + 10 * g);
            EXPECT_FLOAT_EQ(landing.x, at.x);
            EXPECT_FLOAT_EQ(landing.y, at.y);
            // The ground's top is z = 0; beyond the ground the ray meets nothing.
            EXPECT_NEAR(landing.z, g == 2 ? kPieceZ - 128.0f : 0.0f, 1e-4f);
            EXPECT_EQ(AI_EvalFunc_OBJExtFlagsTest_C(Piece(g, p), 0x21), 0x21);
            EXPECT_FLOAT_EQ(GetFloat(floor_, "mf_FallAccel", p + 10 * g), -10.0f);
        }
    }
    // The group box holds the pieces' boxes, its z corners scaled.
    const MATH_tdst_Vector lo = GetVector(floor_, "mv_GroupBox", 0 + 2 * 1);
    // Corners are stored in pairs, low then high, so group 1 owns entries 2 and 3. Its centres run
    // from x = -1 to 1 at y = 2, and half a box on each side gives -1.5 to 1.5 and 1.5 to 2.5.
    const MATH_tdst_Vector hi = GetVector(floor_, "mv_GroupBox", 1 + 2 * 1);
    EXPECT_FLOAT_EQ(lo.x, -1.5f);
    EXPECT_FLOAT_EQ(hi.x, 1.5f);
    EXPECT_FLOAT_EQ(lo.y, 1.5f);
    EXPECT_FLOAT_EQ(hi.y, 2.5f);
    // Every piece's top is at 1.0. The first makes 1.01; the next two lie below the grown top, so
    // it is only scaled again, to 1.0201 and then 1.030301.
    EXPECT_FLOAT_EQ(hi.z, 1.01f * 1.01f * 1.01f) << "grown after each of its three pieces";
    EXPECT_TRUE(Reports().empty());
}

TEST_F(CollapsingFloor, AStepShakesTheGroupForTheShakeTimeThenItFallsOntoItsLandingPoints) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Running 1"}));
    // With the hero still far away the floor must stay silent, which makes the single message
    // counted below the result of the step alone.
    RunFrames(2);
    EXPECT_EQ(StepMessages(), 0);
    OnGroup(0);
    RunFrames(1);
    EXPECT_EQ(State(0), IO_CollapsingFloor_C_Shaking);
    EXPECT_EQ(State(1), IO_CollapsingFloor_C_Armed);
    EXPECT_EQ(StepMessages(), 1) << "told once";
    // The start time is kept now so that the length of the shake can be measured against the clock
    // further down.
    const float started = GetFloat(floor_, "mf_GroupTime", 0);
    // It trembles about its place, by at most 0.02.
    bool moved = false;
    // Fifty frames are about 0.83 s, inside the shake time of 1 s, so the group must still be
    // shaking when the loop ends. The bound of 0.0201 leaves a little room for rounding above
    // 0.02.
    for (int i = 0; i < 50; ++i) {
        RunFrames(1);
        for (int p = 0; p < 3; ++p) {
            const float z = At(Piece(0, p)).z;
            EXPECT_LE(std::fabs(z - kPieceZ), 0.0201f);
            moved = moved || z != kPieceZ;
        }
    }
    EXPECT_TRUE(moved);
    EXPECT_EQ(State(0), IO_CollapsingFloor_C_Shaking);
    // About ten frames of shaking are left, so a limit of 30 is ample and -1 means that the group
    // is stuck.
    const int more = FramesUntilFalling(0, 30);
    ASSERT_GT(more, 0);
    // One and a half frames of tolerance, 0.025 s, because the state can change only on a frame.
    EXPECT_NEAR(Seconds() - started, 1.0, 1.5 / kPerSecond) << "the shake time, from the step";
    EXPECT_EQ(StepMessages(), 0) << "no further message while he stays";
    // A fall of 0.5 at an acceleration of 10 takes sqrt(2 * 0.5 / 10), about 0.32 s or 19 frames,
    // so a full second covers it.
    RunFrames(kPerSecond);
    EXPECT_EQ(State(0), IO_CollapsingFloor_C_Done);
    for (int p = 0; p < 3; ++p) {
        const MATH_tdst_Vector at = At(Piece(0, p));
        const MATH_tdst_Vector landing = GetVector(floor_, "mv_Landing", p);
        // Compared exactly, not nearly: the last step has to set the piece to the stored point and
        // not leave it where the final frame of falling happened to end.
        EXPECT_EQ(at.z, landing.z) << "put exactly on its landing point";
        EXPECT_FLOAT_EQ(at.x, landing.x);
        EXPECT_EQ(AI_EvalFunc_OBJExtFlagsTest_C(Piece(0, p), 8), 0);
        EXPECT_EQ(Piece(0, p)->ul_StatusFlags & 0x200000u, 0u) << "not hidden without the flag";
    }
    for (int p = 0; p < 3; ++p) EXPECT_FLOAT_EQ(At(Piece(1, p)).z, kPieceZ) << "the other groups stay";
    // Groups 1 and 2 are still armed, so the track has to keep running to notice a later step on
    // them.
    EXPECT_NE(InstanceOf(floor_)->apst_Tracks[2], nullptr) << "groups are left";
}

TEST_F(CollapsingFloor, ThePiecesFallWithGravityNeverRisingAndAreHiddenWhenAsked) {
    // A single group, so that its landing finishes the whole floor and the end of the track can be
    // checked too.
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Running 1", "mi_HideLanded 1"}, 1, 2));
    OnGroup(0);
    ASSERT_GT(FramesUntilFalling(0, 2 * kPerSecond), 0);
    Away();
    std::vector<float> heights;
    // Each height is noted before its frame runs, so the list starts with the first frame of the
    // fall and ends with the last height before landing.
    for (int i = 0; i < kPerSecond && State(0) < IO_CollapsingFloor_C_Landed; ++i) {
        heights.push_back(At(Piece(0, 0)).z);
        RunFrames(1);
    }
    // Four heights are the fewest for which the speed check below compares anything: it needs two
    // successive drops and leaves out the last recorded height.
    ASSERT_GE(heights.size(), 4u);
    for (size_t i = 1; i < heights.size(); ++i) EXPECT_LE(heights[i], heights[i - 1]);
    // Speeding up: each frame's drop at least the one before.
    for (size_t i = 2; i + 1 < heights.size(); ++i)
        EXPECT_GE(heights[i - 1] - heights[i], heights[i - 2] - heights[i - 1] - 1e-5f);
    // The loop stops as soon as the state reaches landed and no frame runs after it, so the group
    // must get from landing to done within that same frame.
    EXPECT_EQ(State(0), IO_CollapsingFloor_C_Done);
    EXPECT_EQ(Piece(0, 0)->ul_StatusFlags & 0x200000u, 0x200000u);
    EXPECT_EQ(InstanceOf(floor_)->apst_Tracks[2], nullptr) << "every group done: the track ends";
}

// Left after 10 frames of its 60: it falls the next frame, or shakes out
// the other 50 with +0x1108.
TEST_F(CollapsingFloor, AGroupLeftWhileShakingFallsNextFrame) { LeaveWhileShaking(false, 1); }
TEST_F(CollapsingFloor, AGroupLeftWhileShakingShakesOutItsTimeWhenAsked) { LeaveWhileShaking(true, 50); }

TEST_F(CollapsingFloor, TheFloorTriggeredAtSetUpStaggersItsGroupsByUpToASecond) {
    // The hero stands on no group here. Without mi_ShakeFull the groups would count as left and
    // fall at once, and the shaking state could not be observed.
    ASSERT_NO_FATAL_FAILURE(
        Build({"mi_Running 1", "mi_StartTriggered 1", "mi_RandomStart 1", "mi_ShakeFull 1"}, 6, 1));
    RunFrames(1);
    const float now = static_cast<float>(Seconds());
    float first = 1e9f, last = -1e9f;
    for (int g = 0; g < 6; ++g) {
        EXPECT_EQ(State(g), IO_CollapsingFloor_C_Shaking);
        // The stagger lies in the past: a start time is up to one second before the trigger. A
        // group given a time 0.4 s back has 0.6 s of shaking left. The extra 1/60 in the lower
        // bound allows for the frame already run.
        const float t = GetFloat(floor_, "mf_GroupTime", g);
        EXPECT_LE(t, now + 1e-4f);
        EXPECT_GE(t, now - 1.0f - 1.0f / kPerSecond);
        first = std::min(first, t);
        last = std::max(last, t);
    }
    // Guards against one random value being shared by all the groups, which would satisfy the
    // bounds above.
    EXPECT_GT(last - first, 0.0f) << "not all at once";
    // Each group falls one shake time after its own start.
    for (int i = 0; i < 2 * kPerSecond; ++i) {
        RunFrames(1);
        for (int g = 0; g < 6; ++g) {
            // The start time is read afresh every frame and judged only while the group shakes.
            // Two seconds of frames are enough for the latest possible start plus the shake time.
            const float since = static_cast<float>(Seconds()) - GetFloat(floor_, "mf_GroupTime", g);
            if (State(g) == IO_CollapsingFloor_C_Shaking) {
                EXPECT_LT(since, 1.0f + 1e-3f);
            }
        }
    }
    for (int g = 0; g < 6; ++g) EXPECT_GT(State(g), IO_CollapsingFloor_C_Shaking);
}

TEST_F(CollapsingFloor, MessageTenTriggersEveryArmedGroupOnce) {
    // mi_Running is left unset, so only the message can start this floor. mi_ShakeFull keeps the
    // groups shaking although nobody stands on them.
    ASSERT_NO_FATAL_FAILURE(Build({"mi_ShakeFull 1"}));
    RunFrames(3);
    EXPECT_EQ(State(0), IO_CollapsingFloor_C_Armed) << "not running: the step is not looked at";
    EXPECT_EQ(InstanceOf(floor_)->apst_Tracks[2], nullptr);
    // The type is 110 and the hero is given as sender; he stays far from the floor, so no step can
    // be the cause of the change.
    AI_Message m = LevelObj_Message(110, 0, hero_);
    AI_EvalFunc_MSGSend_C(floor_, &m);
    RunFrames(2);
    EXPECT_EQ(GetInt(floor_, "mi_Running"), 1);
    for (int g = 0; g < 3; ++g) EXPECT_EQ(State(g), IO_CollapsingFloor_C_Shaking);
}

TEST_F(CollapsingFloor, SavedGroupsAreOneBitEachGroupZeroHighest) {
    // Twenty-five groups of one piece each: group g is saved in bit 24 - g, so group 3 goes to bit
    // 21.
    ASSERT_NO_FATAL_FAILURE(Build({}, 25, 1));
    const struct {
        std::vector<int> triggered;  // states above armed
        int32_t bits;
    } cases[] = {
        {{}, 0},
        {{0}, 1 << 24},
        {{24}, 1},
        {{0, 3, 24}, (1 << 24) | (1 << 21) | 1},
    };
    for (const auto& c : cases) {
        // The states outlast a case, so every group is armed again before the listed ones are set;
        // otherwise the bits of earlier cases would pile up.
        for (int g = 0; g < 25; ++g) SetInt(floor_, "mi_GroupState", IO_CollapsingFloor_C_Armed, g);
        for (int g : c.triggered) SetInt(floor_, "mi_GroupState", IO_CollapsingFloor_C_Triggered, g);
        IO_CollapsingFloor_fn_SaveGroups(floor_);
        // Starts at -1, a value no case expects, so a read that leaves it untouched cannot pass.
        int32_t saved = -1;
        ASSERT_TRUE(LevelObj_bLoadSelect(kOwner, nullptr));
        ASSERT_TRUE(LevelObj_bReadInt(&saved));
        EXPECT_EQ(saved, c.bits);
    }
}

TEST_F(CollapsingFloor, RestoredGroupsComeBackLandedAndBitsBeyondTheGroupsAreIgnored) {
    // Group 1 of 3 (bit 1) saved; bit 3 names no group.
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Running 1", "mi_HideLanded 1"}, 3, 3, {}, 0b1010));
    EXPECT_EQ(State(0), IO_CollapsingFloor_C_Armed);
    EXPECT_EQ(State(1), IO_CollapsingFloor_C_Done);
    EXPECT_EQ(State(2), IO_CollapsingFloor_C_Armed);
    for (int p = 0; p < 3; ++p) {
        // The restored group is already down after the set-up frame alone, with no shaking or
        // falling in between. Being hidden follows from mi_HideLanded, just as after an ordinary
        // fall.
        EXPECT_FLOAT_EQ(At(Piece(1, p)).z, 0.0f);
        EXPECT_EQ(Piece(1, p)->ul_StatusFlags & 0x200000u, 0x200000u);
        EXPECT_EQ(Piece(0, p)->ul_StatusFlags & 0x200000u, 0u);
    }
}

TEST_F(CollapsingFloor, AShakenHeroOnTheGroundGetsAPulseWhileTheListsHaveRoom) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Running 1"}));
    OnGroup(0);
    // The group has to be shaking under the hero before the cases begin. They run the main
    // function directly, with no frames between them, so the reports written by hand are the ones
    // it sees.
    RunFrames(2);
    ASSERT_EQ(State(0), IO_CollapsingFloor_C_Shaking);
    OBJ_tdst_GameObject* rumble = Object(PadRumbleManager_C_ObjectKey);
    WOR_tdst_World* world = WOR_gpst_CurrentWorld;
    ASSERT_NE(world, nullptr);
    ASSERT_NE(world->pst_Reports, nullptr);
    const struct {
        const char* name;
        uint32_t report;
        int32_t held, after;
    } cases[] = {
        {"in the air", 0, 3, 3},
        {"on the ground", COL_C_Report_Ground, 3, 4},
        {"on the ground, nine held", COL_C_Report_Ground, 9, 10},
        {"on the ground, ten held", COL_C_Report_Ground, 10, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The number of reports decides whether the entry counts. In the air it is 0, so the entry
        // filled in below is out of range.
        world->ul_NbReports = c.report ? 1 : 0;
        world->pst_Reports[0] = {};
        world->pst_Reports[0].pst_A = hero_;
        world->pst_Reports[0].ul_Flags = c.report;
        SetInt(rumble, "mi_PulseCount", c.held);
        // Old strengths are wiped so that a strength found afterwards was written by this case.
        for (int i = 0; i < 10; ++i) SetFloat(rumble, "maf_PulseStrength", 0.0f, i);
        RunAs(floor_, IO_CollapsingFloor_trk_Main, 2);
        // The lists hold ten pulses: nine held become ten, while ten held stay ten and nothing is
        // added.
        EXPECT_EQ(GetInt(rumble, "mi_PulseCount"), c.after);
        if (c.after > c.held) {
            // A new pulse goes behind those already held: with three held it is entry 3, counted
            // from 0. The same index is used in all the parallel lists.
            EXPECT_FLOAT_EQ(GetFloat(rumble, "maf_PulseStrength", c.held), 110.0f);
            EXPECT_FLOAT_EQ(GetFloat(rumble, "maf_PulseDiscount", c.held), 120.0f);
            EXPECT_FLOAT_EQ(GetFloat(rumble, "maf_PulseTime", c.held), 0.0001f);
        }
    }
    // The hand-made report points at the hero, so the count is put back to none before the level
    // is torn down.
    world->ul_NbReports = 0;
}

TEST_F(CollapsingFloor, AMissingOwnerKeyOrRayLengthIsReportedAndSetUpGoesOn) {
    // These values replace Build's defaults: -1 stands for no owner key, and a ray length of 0 is
    // reported and stored as -1. The group is still counted, so neither fault stops the set-up.
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Running 1", "mf_RayLength 0", "mk_owner -1"}, 1, 1));
    EXPECT_EQ(ReportsOf("IO Collapsing Floor: The owner key is not set for this object"), 1);
    EXPECT_EQ(ReportsOf("IO Collapsing Floor: the landing ray has no length"), 1);
    EXPECT_FLOAT_EQ(GetFloat(floor_, "mf_RayLength"), -1.0f);
    EXPECT_EQ(GetInt(floor_, "mi_GroupCount"), 1);
}

// Needs no level, hence a plain TEST: the layout table is static data. The offsets are spot checks
// along the table, so an entry inserted or resized before one of them shows up as a shift.
TEST(CollapsingFloorLayout, TheTableIsSoundAndListedAtItsOffsets) {
    EXPECT_EQ(AI_LayoutFaults(IO_CollapsingFloor_gst_Layout), std::vector<std::string>{});
    EXPECT_EQ(AI_pst_FindModelLayout("IO_CollapsingFloor"), &IO_CollapsingFloor_gst_Layout);
    const struct {
        const char* name;
        int32_t offset;
    } rows[] = {{"mi_GroupState", 0x008}, {"mf_GroupTime", 0x070},   {"mv_PiecePos", 0x0DC},
                {"mi_PieceCount", 0x1098}, {"mo_Pieces", 0x1374},     {"mk_owner", 0x1804},
                {"mv_Landing", 0x288C},    {"mv_LandNormal", 0x344C}, {"mi_NoLandParticles", 0x4034}};
    for (const auto& r : rows) {
        const AI_tdst_LayoutVar* v = AI_pst_LayoutFind(IO_CollapsingFloor_gst_Layout, r.name);
        ASSERT_NE(v, nullptr) << r.name;
        EXPECT_EQ(v->i_Offset, r.offset) << r.name;
    }
}

}  // namespace
