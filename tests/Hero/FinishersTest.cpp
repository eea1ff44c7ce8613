// The walling attack (the vault over an enemy) and the finishing strike on
// the fight fixture, each on the hero's track 2.

#include <string>
#include <vector>

#include "GameScripts/Hero/TarvoFinishers.h"
#include "Hero/FightFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"

namespace {

// One unsupported interaction fills three entries in a row: its code, the drone's address in
// decimal and the text. Interactions() relies on that order.
std::vector<std::string> g_reports;
void WatchReports(const char* text) { g_reports.emplace_back(text); }
constexpr const char* kUnsupported =
    "Oskarn_Boss : library_External_Call : fni_Action_ActionInterraction(...) : Unsupported interraction type";

class Finishers : public herofight::FightTest {
protected:
    void SetUp() override {
        FightTest::SetUp();
        AI_gpfn_DiagErrorWatch = WatchReports;
        g_reports.clear();
    }
    void TearDown() override {
        AI_gpfn_DiagErrorWatch = nullptr;
        FightTest::TearDown();
    }
    // Forgets the interactions handed to actor A so far.
    void Forget() {
        // Interactions() reads from two places, the reports and the drone's attack class, so both
        // have to be cleared or an old interaction would be counted again.
        TestRecorder_Reset();
        g_reports.clear();
        SetInt(actor_a, "mi_PlayerAttackClass", 0);
    }
    void Load() {
        ASSERT_NO_FATAL_FAILURE(LoadFight({Tarvo_C_Key_trk_VaultOverEnemy, Tarvo_C_Key_trk_FinishingStrike,
                                           Tarvo_C_Key_trk_FightStance}));
        SetTrack(0, 0);
        V<int32_t>(Tarvo_mi_PadInputEnabled) = 1;
        // Row r of quarter q (column q - 1): 484 + 4 r + (q - 1).
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) E<int32_t>(Tarvo_ai_WallingAttackActions_Data, r + 4 * c) = 484 + 4 * r + c;
    }
    void ClearLayerEnd() {
        // With the ended mark of layer 0 taken down, a track that waits for its animation to
        // finish keeps waiting. Tests call this before frames in which the hold or the arc must
        // still be running.
        ANI_tdst_Layer* l0 = ANI_Layer(OBJ_pst_GetAnimData(hero), 0);
        ASSERT_NE(l0, nullptr);
        l0->uw_Flags &= ~ANI_C_LayerEnded;
    }
    // The kinds of the interactions the director handed actor A, a drone:
    // the codes it keeps as an attack class, and those it reports as
    // unsupported (the code, the drone, the text).
    std::vector<int> Interactions() {
        std::vector<int> kinds;
        // Adding 2 to the index, rather than subtracting from the unsigned size, keeps the loop
        // from running when there are fewer than three reports. The window moves one entry at a
        // time and matches on the text, so unrelated reports in between are passed over.
        for (size_t i = 0; i + 2 < g_reports.size(); ++i) {
            if (g_reports[i + 2] != kUnsupported) continue;
            EXPECT_EQ(g_reports[i + 1], std::to_string(plat::ToEngineAddress(actor_a)));
            kinds.push_back(std::stoi(g_reports[i]));
        }
        // Turns the class the drone stored back into the code it was handed: class 3 means code 9,
        // and class 5 means code 1. Classes 0 and 1 add nothing. The drone has one field for this,
        // so at most one such code appears, and it comes last whatever the order of arrival.
        static const int kCodeOfClass[] = {0, 0, 2, 9, 7, 1};
        const int32_t cls = GetInt(actor_a, "mi_PlayerAttackClass");
        if (cls >= 2 && cls <= 5) kinds.push_back(kCodeOfClass[cls]);
        return kinds;
    }
    // The strike on actor A in front of him, played to the hold (1144).
    void Struck() {
        Forget();
        Place(hero, {0.0f, 0.0f, 0.0f});
        Face({0.0f, 1.0f, 0.0f});
        Place(actor_a, {0.0f, 1.0f, 0.0f});
        SetTrack(2, Tarvo_C_Key_trk_FinishingStrike);
        V<uint32_t>(Tarvo_mo_FightTarget) = plat::ToEngineAddress(actor_a);
        V<int32_t>(Tarvo_mi_BehaviourState) = 10;
        V<int32_t>(Tarvo_mi_ActionId) = 1143;
        // The charges start at 0 of 4, so there is room for the unit a full hold earns and a unit
        // from an earlier strike can't be mistaken for it.
        V<int32_t>(Tarvo_mi_TimeCharges) = 0;
        V<int32_t>(Tarvo_mi_MaxTimeCharges) = 4;
        AI_EvalFunc_ACTActionSet_C(hero, 509);
        // One frame takes the strike from 1143 to the hold, 1144.
        RunFrames(1);
        ASSERT_EQ(V<int32_t>(Tarvo_mi_ActionId), 1144);
        // Without this the next frame could take the hold for finished.
        ClearLayerEnd();
    }
};

TEST_F(Finishers, TheWallingAttackPlaysRowsOneToThreeOfItsQuarter) {
    ASSERT_NO_FATAL_FAILURE(Load());
    struct Case {
        int32_t quarter;
        // Rows 1 to 3 of the quarter's column: quarter 3 is column 2, so 484 + 4 + 2 = 490, then
        // 494 and 498.
        int32_t rows[3];
    } const cases[] = {{1, {488, 492, 496}}, {3, {490, 494, 498}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quarter);
        Forget();
        // Lifted off the ground and moving into the wall at x = 5.
        Place(hero, {4.3f, 0.0f, 1.0f});
        Face({1.0f, 0.0f, 0.0f});
        Place(actor_a, {3.0f, 0.0f, 0.0f});
        SetTrack(2, Tarvo_C_Key_trk_VaultOverEnemy);
        V<uint32_t>(Tarvo_mo_FightTarget) = plat::ToEngineAddress(actor_a);
        V<int32_t>(Tarvo_mi_BehaviourState) = 16;
        V<int32_t>(Tarvo_mi_ActionId) = 1601;
        V<int32_t>(Tarvo_mi_VaultVariant) = c.quarter - 1;
        E<int32_t>(Tarvo_mai_BufferedAttacks_Data, 0) = -1;
        E<int32_t>(Tarvo_mai_BufferedAttacks_Data, 1) = -1;
        AI_EvalFunc_ACTActionSet_C(hero, 484);
        const MATH_tdst_Vector speed{6.0f, 0.0f, 0.0f};
        // The speed is given again before every frame, so he keeps pressing toward the wall
        // whatever the last frame did to it. He starts 0.7 short of the wall; the limit of 30
        // frames ends the loop if he never meets it, and the check after it then fails.
        for (int i = 0; i < 30 && V<int32_t>(Tarvo_mi_ActionId) == 1601; ++i) {
            AI_EvalFunc_DYNSpeedSet_C(hero, &speed);
            RunFrames(1);
        }
        ASSERT_EQ(V<int32_t>(Tarvo_mi_ActionId), 1602) << "the wall met";
        EXPECT_EQ(Action(), c.rows[0]);
        ASSERT_EQ(Interactions().size(), 1u);
        // Code 2 reaches the drone as its attack class, not through the reports.
        EXPECT_EQ(Interactions()[0], 2);
        // Over the enemy, then down.
        EndLayer();
        RunFrames(1);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_ActionId), 1603);
        EXPECT_EQ(Action(), c.rows[1]);
        EndLayer();
        RunFrames(1);
        EXPECT_EQ(Action(), c.rows[2]);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_BehaviourState), 4) << "an air attack";
        SetTrack(2, 0);
    }
}

TEST_F(Finishers, TheArcOverTheEnemyFollowsTheAnimation) {
    ASSERT_NO_FATAL_FAILURE(Load());
    Place(actor_a, {0.0f, 3.0f, 0.0f});
    Face({0.0f, 1.0f, 0.0f});
    SetTrack(2, Tarvo_C_Key_trk_VaultOverEnemy);
    V<uint32_t>(Tarvo_mo_FightTarget) = plat::ToEngineAddress(actor_a);
    V<int32_t>(Tarvo_mi_ActionId) = 1602;
    V<int32_t>(Tarvo_mi_VaultVariant) = 0;
    V<float>(Tarvo_mf_VaultTurn) = 0.0f;
    // With the start of the arc at the origin, the expected position is simply its end multiplied
    // by the progress t.
    V<MATH_tdst_Vector>(Tarvo_mv_VaultStart) = {0.0f, 0.0f, 0.0f};
    AI_EvalFunc_ACTActionSet_C(hero, 488);
    ClearLayerEnd();
    RunFrames(1);
    const int32_t count = AI_EvalFunc_ANIFrameCountGet_C(hero, 0);
    // The progress is the share of the animation already played. An animation without frames
    // counts as finished, which also avoids a division by zero.
    const float t = count > 0 ? AI_EvalFunc_ANIFrameGet_C(hero, 0) / float(count) : 1.0f;
    // Toward the end of the arc: 1.25 short of the target, 1.62 above it.
    const MATH_tdst_Vector p = Pos(hero);
    // The target stands at y = 3, so the arc ends at y = 3 - 1.25 = 1.75. Halfway through the
    // animation he is at y = 0.875 and z = 0.81.
    EXPECT_NEAR(p.y, 1.75f * t, 1e-3);
    EXPECT_NEAR(p.z, 1.62f * t, 1e-3);
}

TEST_F(Finishers, AHoldKeptToTheEndEarnsAPowerUnit) {
    ASSERT_NO_FATAL_FAILURE(Load());
    ASSERT_NO_FATAL_FAILURE(Struck());
    EXPECT_EQ(Interactions(), std::vector<int>{3});
    EXPECT_FLOAT_EQ(V<float>(Tarvo_mf_StrikeTime), Now()) << "stamped at the strike";
    Forget();
    // The report 0.3 s after the strike comes once.
    const float start = Now();
    while (Now() - start < 0.5f) RunFrames(1);
    EXPECT_EQ(Interactions(), std::vector<int>{12});
    // -1 marks the strike as already reported, which is why half a second of frames yields a
    // single 12.
    EXPECT_EQ(V<float>(Tarvo_mf_StrikeTime), -1.0f);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_ActionId), 1144);
    Forget();
    // Ending the animation while the hold still stands is what earns the unit: code 11 goes out,
    // the charges rise from 0 to 1 and the fight stance takes over track 2.
    EndLayer();
    RunFrames(1);
    EXPECT_EQ(Interactions(), std::vector<int>{11});
    EXPECT_EQ(V<int32_t>(Tarvo_mi_TimeCharges), 1);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_ActionId), 1106);
    EXPECT_EQ(Action(), 450);
    EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_FightStance));
}

TEST_F(Finishers, ATargetThatGetsAwayBreaksTheHold) {
    ASSERT_NO_FATAL_FAILURE(Load());
    struct Case {
        const char* what;
        MATH_tdst_Vector to;
        // The hero stands at the origin, so 1.9 and 2.1 lie on either side of the limit on
        // distance. The last case is only about 1.49 away in a straight line, which shows that
        // height has a limit of its own.
        bool breaks;
    } const cases[] = {
        {"2.1 away", {0.0f, 2.1f, 0.0f}, true},
        {"1.9 away", {0.0f, 1.9f, 0.0f}, false},
        {"1.1 above", {0.0f, 1.0f, 1.1f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a fresh strike, because a broken hold has already handed track 2 to the
        // fight stance.
        ASSERT_NO_FATAL_FAILURE(Struck());
        Forget();
        Place(actor_a, c.to);
        RunFrames(1);
        if (c.breaks) {
            // A broken hold sends code 5 in place of the 11 of a completed one, and leaves the
            // charges at 0.
            EXPECT_EQ(Interactions(), std::vector<int>{5});
            EXPECT_EQ(V<int32_t>(Tarvo_mi_TimeCharges), 0) << "no power unit";
            EXPECT_EQ(V<int32_t>(Tarvo_mi_ActionId), 1106);
            EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_FightStance));
        } else {
            EXPECT_TRUE(Interactions().empty());
            EXPECT_EQ(V<int32_t>(Tarvo_mi_ActionId), 1144);
        }
        SetTrack(2, 0);
    }
}

}  // namespace
