// The companion's order procedures, her order slots and her per-frame upkeep.

#include <gtest/gtest.h>

#include <algorithm>

#include "Companion/CompanionFixture.h"
#include "GameScripts/Companion/NALmodel.h"
#include "GameScripts/Companion/NALorders.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

namespace {

using companiontest::CompanionTest;
using companiontest::World;

constexpr const char* kOpenGrid = "origin = -8 -8\nheight = 0\nblocks = 2 2\nblock_size = 8\nwindow = 2 2";

class Orders : public CompanionTest {
protected:
    // Fills an order object without handing it to her; it takes part only once SetSlot has put it
    // in a slot. The destination is written on each call, so leaving it out clears what an earlier
    // call set.
    void Order(int i, int priority, int type, OBJ_tdst_GameObject* destination = nullptr) {
        SetInt(orders[i], "mi_OrderPriority", priority);
        SetInt(orders[i], "mi_OrderType", type);
        SetObject(orders[i], "mk_OrderDestination", destination);
    }
};

TEST_F(Orders, GoToObjectWithNoTargetKeepsThePathStep) {
    Build();
    SetInt(her, "mi_PathStep", 7);
    // The bit 0x100 stands beside the two named flags to show that the call clears those two and
    // leaves the rest of the word alone.
    SetInt(her, "mi_Flags", Nalith_C_Flag_Following | Nalith_C_Flag_Arrived | 0x100);
    SetFloat(her, "mf_ArrivalDistance", 2.5f);
    SetObject(her, "mk_Interaction", target);
    // Without a target nothing is planned, so step 7 stays, although the arrival distance and both
    // references are reset.
    Nalith_fn_GoToObject(her, nullptr);
    EXPECT_EQ(GetInt(her, "mi_PathStep"), 7);
    EXPECT_FLOAT_EQ(GetFloat(her, "mf_ArrivalDistance"), 0.5f);
    EXPECT_EQ(GetReference(her, "mk_Destination"), 0u);
    EXPECT_EQ(GetReference(her, "mk_Interaction"), 0u);
    EXPECT_EQ(GetInt(her, "mi_Flags"), 0x100);
}

TEST_F(Orders, FollowTarvoTwicePlansTwice) {
    World w;
    w.grid = kOpenGrid;
    w.at = {-5.5f, -5.5f, 0.0f};
    w.player_at = {-1.5f, -5.5f, 0.0f};
    Build(w);
    Nalith_fn_FollowTarvo(her);
    EXPECT_EQ(GetObject(her, "mk_Destination"), player);
    EXPECT_NE(GetInt(her, "mi_Flags") & Nalith_C_Flag_Following, 0);
    // Point 0 is the goal end of the path: its x is the player's -1.5, not her own -5.5.
    EXPECT_FLOAT_EQ(GetVector(her, "mv_Path", 0).x, -1.5f);
    EXPECT_FLOAT_EQ(GetFloat(her, "mf_ArrivalDistance"), 2.5f) << "the planning replaces 1.0";
    Place(player, {-5.5f, 1.5f, 0.0f});
    Nalith_fn_FollowTarvo(her);
    EXPECT_FLOAT_EQ(GetVector(her, "mv_Path", 0).x, -5.5f) << "the second path replaces the first";
    EXPECT_FLOAT_EQ(GetVector(her, "mv_Path", 0).y, 1.5f);
}

TEST_F(Orders, UnknownInteractionReportsAndPlansNothing) {
    World w;
    w.grid = kOpenGrid;
    Build(w);
    SetInt(her, "mi_PathStep", -1);
    Nalith_fn_GoToInteraction(her, target);
    EXPECT_TRUE(Reported("Nalith : Unknown interaction type"));
    EXPECT_EQ(GetObject(her, "mk_Destination"), target) << "the destination is kept";
    EXPECT_EQ(GetReference(her, "mk_Interaction"), 0u);
    EXPECT_EQ(GetInt(her, "mi_PathStep"), -1);
    // Extended flag bit 2 makes an interaction object (bit 1 does not).
    OBJ_tdst_GameObject* spot = orders[1];
    AI_EvalFunc_OBJExtFlagsSet_C(spot, 2, 0);
    Nalith_fn_GoToInteraction(her, spot);
    EXPECT_EQ(GetReference(her, "mk_Interaction"), 0u);
    AI_EvalFunc_OBJExtFlagsSet_C(spot, 4, 0);
    Nalith_fn_GoToInteraction(her, spot);
    EXPECT_EQ(GetObject(her, "mk_Interaction"), spot);
    EXPECT_NE(GetInt(her, "mi_PathStep"), -1);
}

TEST_F(Orders, SelectionByPriority) {
    Build();
    // The highest priority wins and a tie goes to the lowest slot: {1, 5, 5} gives 1. Empty slots
    // take no part, so {9, 2, 3} without slot 0 gives 2, and no filled slot at all gives -1.
    // Priorities below 0 still count: two slots at -4 give 0, so the search must not start from a
    // best priority of 0.
    const struct {
        int p0, p1, p2;
        bool fill0, fill1, fill2;
        int expected;
    } cases[] = {
        {5, 5, 5, true, true, true, 0},   {1, 5, 5, true, true, true, 1},  {1, 2, 3, true, true, true, 2},
        {9, 2, 3, false, true, true, 2},  {0, 0, 0, false, false, false, -1}, {-4, -4, 0, true, true, false, 0},
    };
    for (const auto& c : cases) {
        Order(0, c.p0, 0);
        Order(1, c.p1, 0);
        Order(2, c.p2, 0);
        SetSlot(0, c.fill0 ? orders[0] : nullptr);
        SetSlot(1, c.fill1 ? orders[1] : nullptr);
        SetSlot(2, c.fill2 ? orders[2] : nullptr);
        // The start value -2 differs from -1, the answer for no order, so a call that writes
        // nothing fails.
        int32_t out = -2;
        Nalith_fn_iSelectOrder(her, &out);
        EXPECT_EQ(out, c.expected) << c.p0 << " " << c.p1 << " " << c.p2;
    }
}

TEST_F(Orders, AForeignObjectInASlotCountsAsEmpty) {
    Build();
    SetSlot(1, camera);
    SetSlot(3, target);
    int32_t out = 0;
    Nalith_fn_iSelectOrder(her, &out);
    EXPECT_EQ(out, -1);
    // Asked again, the same two objects must stay quiet; a report on each call would make four.
    Nalith_fn_iSelectOrder(her, &out);
    const auto reports = TakeReports();
    EXPECT_EQ(std::count(reports.begin(), reports.end(), std::string("Nalith : order slot holds no order object")), 2)
        << "each object reported once";
}

TEST_F(Orders, GoAndFaceIsDoneAtOnceAndReleasedNextFrame) {
    Build();
    Place(target, {2.0f, 3.0f, 0.0f});
    Order(0, 10, 5, target);
    SetSlot(0, orders[0]);
    // One update picks the order, puts her at the destination and marks the order done. The slot
    // stays filled until the next update, so the done word can still be read in between.
    Nalith_fn_UpdateOrders(her);
    EXPECT_EQ(GetInt(her, "mi_CurrentOrder"), 0);
    EXPECT_EQ(GetInt(orders[0], "mi_Done"), 1);
    EXPECT_EQ(GetInt(her, "mi_SkipFrame"), 1);
    const MATH_tdst_Vector p = GetVector(her, "mv_Position");
    EXPECT_FLOAT_EQ(p.x, 2.0f);
    EXPECT_FLOAT_EQ(p.y, 3.0f);
    EXPECT_EQ(Slot(0), orders[0]);
    // Next update: released, and with no other order she follows the player.
    Nalith_fn_UpdateOrders(her);
    EXPECT_EQ(Slot(0), nullptr);
    EXPECT_EQ(GetInt(orders[0], "mi_Done"), 0);
    EXPECT_EQ(GetInt(her, "mi_CurrentOrder"), -1);
    EXPECT_EQ(GetObject(her, "mk_Destination"), player);
    EXPECT_NE(GetInt(her, "mi_Flags") & Nalith_C_Flag_Following, 0);
}

TEST_F(Orders, ReleasingTheCurrentOrderTurnsToTheNext) {
    Build();
    Order(0, 10, 0, target);
    Order(2, 3, 2, camera);
    SetSlot(0, orders[0]);
    SetSlot(2, orders[2]);
    Nalith_fn_UpdateOrders(her);
    EXPECT_EQ(GetInt(her, "mi_CurrentOrder"), 0);
    EXPECT_EQ(GetObject(her, "mk_Destination"), target);
    // Setting the done word by hand takes the place of the walk. A single update then releases
    // order 0 and starts order 2, so she does not fall back to the player in between.
    SetInt(orders[0], "mi_Done", 1);
    Nalith_fn_UpdateOrders(her);
    EXPECT_EQ(GetInt(her, "mi_CurrentOrder"), 2);
    EXPECT_EQ(GetObject(her, "mk_Destination"), camera);
    EXPECT_NE(GetInt(her, "mi_Flags") & Nalith_C_Flag_Following, 0);
}

TEST_F(Orders, ClearOrdersAndDrop) {
    Build();
    Order(1, 10, 0, target);
    SetSlot(1, orders[1]);
    // The same order object stands in two slots, and the drop has to clear both; one left behind
    // could be selected again.
    SetSlot(4, orders[1]);
    Nalith_fn_UpdateOrders(her);
    ASSERT_EQ(GetInt(her, "mi_CurrentOrder"), 1);
    SetInt(her, "mi_State", 5);
    Nalith_fn_DropOrderObject(her, orders[1]);
    EXPECT_EQ(Slot(1), nullptr);
    EXPECT_EQ(Slot(4), nullptr);
    EXPECT_EQ(GetInt(her, "mi_CurrentOrder"), -1);
    EXPECT_EQ(GetInt(her, "mi_State"), 1) << "dropping the current order resets her";
    SetSlot(0, orders[0]);
    SetSlot(2, orders[2]);
    Nalith_fn_ClearOrders(her, 0);
    for (int i = 0; i < Nalith_C_OrderSlots; ++i) EXPECT_EQ(Slot(i), nullptr) << i;
}

TEST(OrderTimeScale, ModesOverTheAction) {
    // With a scale of 0.5, mode 1 holds 0.5 throughout. Mode 2 falls evenly from 1 to the scale:
    // at 0.25 it gives 1 - 0.5 * 0.25 = 0.875. Mode 3 reaches the scale at the fourth argument,
    // 0.5, and is back at 1 by the fifth, 0.8, so at 0.25, half way down, it gives 0.75. Mode 0
    // gives 1.
    const struct {
        int mode;
        float t, expected;
    } cases[] = {
        {1, 0.0f, 0.5f},  {1, 0.5f, 0.5f},   {1, 1.0f, 0.5f},                                      // constant
        {2, 0.0f, 1.0f},  {2, 0.25f, 0.875f}, {2, 0.5f, 0.75f}, {2, 0.8f, 0.6f}, {2, 1.0f, 0.5f},  // ramp
        {3, 0.0f, 1.0f},  {3, 0.25f, 0.75f},  {3, 0.5f, 0.5f},  {3, 0.8f, 1.0f}, {3, 1.0f, 1.0f},  // up and down
        {0, 0.5f, 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(Nalith_OrderTimeScale(c.mode, 0.5f, c.t, 0.5f, 0.8f), c.expected, 1e-5f) << c.mode << " " << c.t;
    // Mode 3's peak is kept inside 0.01..0.99.
    EXPECT_NEAR(Nalith_OrderTimeScale(3, 0.5f, 0.0f, 0.0f, 0.5f), 1.0f, 1e-5f);
    // The peak given as 0 is moved to 0.01, which leaves a short fall: still 1 at time 0, and 0.5
    // at 0.01.
    EXPECT_NEAR(Nalith_OrderTimeScale(3, 0.5f, 0.01f, 0.0f, 0.5f), 0.5f, 1e-5f);
}

class Upkeep : public CompanionTest {
protected:
    void Start(std::vector<std::string> values = {}) {
        World w;
        w.tracks = {0, 0, 0, 0, Nalith_C_Key_trk_Upkeep};
        w.values = std::move(values);
        w.orders = 1;
        Build(w);
    }
};

TEST_F(Upkeep, TheDrainKillsOnlyBelowZero) {
    Start();
    SetInt(her, "mi_Life", 0);
    // The step falls due after half a second, and 45 frames are three quarters of a second at 60 a
    // second, so one point is taken. From 0 that gives -1, the first value that kills.
    SetFloat(her, "mf_LifeDrainTime", float(Seconds()) + 0.5f);
    RunFrames(45);
    EXPECT_EQ(GetInt(her, "mi_Life"), -1);
    EXPECT_EQ(GetInt(her, "mi_State"), 4);
    EXPECT_EQ(Action(), 75);
    EXPECT_EQ(GetFloat(her, "mf_LifeDrainTime"), -1.0f);
    EXPECT_EQ(Waiting(camera, 120), 1);
}

TEST_F(Upkeep, TheDrainTakesAPointEveryFiveSeconds) {
    Start();
    int32_t out = 0;
    Nalith_fn_SetStatusTimer(her, &out, 1);
    RunFrames(2);
    EXPECT_EQ(GetInt(her, "mi_Life"), 4) << "the first step at once";
    // This makes 292 frames, just short of five seconds. The 20 that follow reach 312, past the
    // 300 at which the second point falls due.
    RunFrames(60 * 5 - 10);
    EXPECT_EQ(GetInt(her, "mi_Life"), 4);
    RunFrames(20);
    EXPECT_EQ(GetInt(her, "mi_Life"), 3);
}

TEST_F(Upkeep, LifeComesBackOnlyWithTheDrainOff) {
    Start();
    SetInt(her, "mi_Life", 3);
    SetInt(her, "mi_HitsTaken", 1);
    SetFloat(her, "mf_LifeChangeTime", float(Seconds()));
    // These 1770 frames stop half a second short of 30 seconds. The next 60 pass that mark and
    // bring back one point, which also takes one hit off the count.
    RunFrames(60 * 30 - 30);
    EXPECT_EQ(GetInt(her, "mi_Life"), 3);
    RunFrames(60);
    EXPECT_EQ(GetInt(her, "mi_Life"), 4);
    EXPECT_EQ(GetInt(her, "mi_HitsTaken"), 0);
    RunFrames(60 * 31);
    EXPECT_EQ(GetInt(her, "mi_Life"), 5);
    EXPECT_EQ(GetInt(her, "mi_HitsTaken"), 0) << "not below 0";
    // With the drain running nothing comes back.
    SetInt(her, "mi_Life", 3);
    // A point is long overdue by this time, and the drain's own next step lies 1000 seconds ahead,
    // so an unchanged life shows that the running drain holds the return back.
    SetFloat(her, "mf_LifeChangeTime", float(Seconds()) - 100.0f);
    SetFloat(her, "mf_LifeDrainTime", float(Seconds()) + 1000.0f);
    RunFrames(10);
    EXPECT_EQ(GetInt(her, "mi_Life"), 3);
}

// The combat target is asked for once in 22 frames (both frame tests).
TEST_F(Upkeep, CombatTargetRefreshedOnceIn22Frames) {
    Start();
    // The frame counter is a byte: count within one turn of it.
    while (AI_guc_FrameCounter > 100) RunFrames(1);
    // Starting at 100 or less, the 66 and 44 frames end at 210 at most, before the byte turns over
    // at 256. As 256 is no multiple of 22, a turn would upset the spacing that the count of 3
    // rests on.
    int refreshed = 0;
    for (int i = 0; i < 66; ++i) {
        SetObject(her, "mk_CombatTarget", target);
        RunFrames(1);
        if (GetReference(her, "mk_CombatTarget") == 0u) ++refreshed;
    }
    EXPECT_EQ(refreshed, 3);
    // The player as target is kept.
    int kept = 0;
    for (int i = 0; i < 44; ++i) {
        SetObject(her, "mk_CombatTarget", player);
        RunFrames(1);
        if (GetObject(her, "mk_CombatTarget") == player) ++kept;
    }
    EXPECT_EQ(kept, 44);
}

TEST_F(Upkeep, TarvoFarAtFifteenThenTen) {
    Start({"mi_Flags 1"});
    // The rows depend on their order, because the word carries over from one to the next. At 12 m
    // it is 1 after 15.5 but 0 after 9.5: between 10 and 15 the last answer stands.
    const struct {
        float distance;
        int far;
    } cases[] = {{14.0f, 0}, {15.5f, 1}, {12.0f, 1}, {9.5f, 0}, {12.0f, 0}};
    for (const auto& c : cases) {
        Place(player, {c.distance, 0.0f, 0.0f});
        RunFrames(1);
        EXPECT_EQ(GetInt(her, "mi_TarvoFar"), c.far) << c.distance;
    }
    SetInt(her, "mi_Flags", 0);
    Place(player, {19.0f, 0.0f, 0.0f});
    RunFrames(1);
    EXPECT_EQ(GetInt(her, "mi_TarvoFar"), 0) << "only while she follows";
}

TEST_F(Upkeep, StandingCountsIdleAndAlertTime) {
    Start();
    AI_EvalFunc_ACTActionSet_C(her, 1);
    // The alert time runs down from 0.5 and is not held at 0, so after 60 frames, one second, it
    // is negative, while the idle time has counted up.
    SetFloat(her, "mf_AlertTime", 0.5f);
    RunFrames(60);
    EXPECT_NEAR(GetFloat(her, "mf_IdleTime"), 1.0f, 0.05f);
    EXPECT_LT(GetFloat(her, "mf_AlertTime"), 0.0f);
    AI_EvalFunc_ACTActionSet_C(her, 2);
    RunFrames(1);
    EXPECT_EQ(GetFloat(her, "mf_IdleTime"), 0.0f);
}

}  // namespace
