// The hero's air update track: his landings by fall height and action, the
// rumble pulses it writes into the rumble manager's table, the mid-air ray,
// and a wall met while rising.

#include <algorithm>

#include "GameScripts/GameFlow/PadRumbleManagerLayout.h"
#include "GameScripts/Hero/TarvoAirUpdate.h"
#include "Hero/EdgeWorld.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

namespace {

using edgeworld::EdgeWorldTest;

class HeroAir : public EdgeWorldTest {
protected:
    // The hero on the air track standing at `at`, not yet falling (move 1031),
    // his pad on, and the rumble manager's table empty.
    void Load(MATH_tdst_Vector at, MATH_tdst_Vector sight = {1, 0, 0}) {
        scriptmodel::ModelObject rumble;
        rumble.name = "Rumble";
        rumble.layout = "PadRumbleManager";
        rumble.key = PadRumbleManager_C_ObjectKey;
        rumble.position = {-15, 15, 0};
        Add(rumble);
        for (uint32_t key : {Tarvo_C_Key_trk_Dying, Tarvo_C_Key_trk_Hang}) BindRecorder(key);
        scriptmodel::ModelObject h = Hero({0, 0, Tarvo_C_Key_trk_AirUpdate, 0, 0}, 620);
        h.functions = {Tarvo_C_Key_trk_Crouch, Tarvo_C_Key_trk_InteractionAttack, Tarvo_C_Key_trk_Dying,
                       Tarvo_C_Key_trk_Hang};
        h.values = {"mb_PadInputEnabled 1", "mi_Life 100", "mi_MoveId 1031"};
        h.fields = "identity+ = SecondaryAction\n";
        ASSERT_NO_FATAL_FAILURE(LoadEdgeHero(h, at, sight));
        rumble_ = Object(PadRumbleManager_C_ObjectKey);
        ASSERT_NE(rumble_, nullptr);
        RunFrames(3);  // standing: the ground report is his
    }
    // Falling the last 0.4 of a fall of `fall` onto the floor (ground reports
    // come only from a landing): frames until the air update lets him go.
    void LandFrom(float fall, int32_t action = 59) {
        const MATH_tdst_Vector at = Where();
        Place({at.x, at.y, 0.4f}, {1, 0, 0});
        const MATH_tdst_Vector down{0.0f, 0.0f, -3.0f};
        AI_EvalFunc_DYNSpeedSet_C(hero, &down);
        SetInt(hero, "mi_MoveId", 1042);
        SetInt(hero, "mi_BehaviourState", 4);
        SetInt(hero, "mb_HitTaken", 1);
        SetFloat(hero, "mf_HitHeight", fall);
        AI_EvalFunc_ACTActionSet_C(hero, action);
        for (int frame = 0; frame < 30 && GetInt(hero, "mi_MoveId") == 1042; ++frame) RunFrames(1);
    }
    int32_t Pulses() const { return GetInt(rumble_, "mi_PulseCount"); }
    int32_t Action() const { return AI_EvalFunc_ACTCurrentActionGet_C(hero); }
    OBJ_tdst_GameObject* rumble_ = nullptr;
};

// Fall height, life and stick decide the landing.
struct LandCase {
    const char* what;
    float fall;
    int32_t life;
    float stick, angle;  // magnitude, and angle from his facing
    bool dead;
    int32_t life_after;
    int32_t action;  // the death action; a survivor is handed to movement, which sets its own
};
class HeroLanding : public HeroAir, public testing::WithParamInterface<LandCase> {};

TEST_P(HeroLanding, TheFallHeightDecides) {
    const LandCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load({-10, 0, 0}));
    SetInt(hero, "mi_Life", c.life);
    SetFloat(hero, "mf_StickMagnitude", c.stick);
    SetFloat(hero, "mf_StickAngle", c.angle);
    LandFrom(c.fall);
    EXPECT_EQ(GetInt(hero, "mi_Life"), c.life_after);
    if (c.dead) {
        EXPECT_EQ(Action(), c.action);
    }
    const std::vector<int32_t> told = CompanionMessages();
    if (c.dead) {
        EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 21);
        EXPECT_EQ(GetInt(hero, "mi_MoveId"), 2101);
        EXPECT_FLOAT_EQ(GetFloat(hero, "mf_DeathDelay"), 3.0f);
        EXPECT_EQ(GetInt(hero, "mi_DeathLandAction"), 64);
        EXPECT_EQ(GetInt(hero, "mi_DeathEndAction"), 65);
        EXPECT_EQ(GetInt(hero, "mi_HitKind"), 1);
    } else {
        EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 3);
        EXPECT_EQ(GetInt(hero, "mi_MoveId"), 1031);
    }
    EXPECT_EQ(std::count(told.begin(), told.end(), 340), c.life_after != c.life && !c.dead ? 1 : 0)
        << "the companion hears of a hard landing";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HeroLanding,
    testing::Values(LandCase{"8.76 kills", 8.76f, 100, 0.0f, 0.0f, true, 0, 62},
                    LandCase{"8.7 costs 10", 8.7f, 100, 0.0f, 0.0f, false, 90, 0},
                    LandCase{"7.0 at rest costs 10", 7.0f, 100, 0.0f, 0.0f, false, 90, 0},
                    LandCase{"7.0 with the stick 50 degrees off rolls", 7.0f, 100, 0.8f, 0.87f, false, 100, 0},
                    LandCase{"7.0 with the stick 70 degrees off costs 10", 7.0f, 100, 0.8f, 1.22f, false, 90, 0},
                    LandCase{"7.0 at life 10 kills", 7.0f, 10, 0.0f, 0.0f, true, 0, 62},
                    LandCase{"6.2 costs nothing", 6.2f, 100, 0.0f, 0.0f, false, 100, 0}));

TEST_F(HeroAir, TheFallCountsFromTheApex) {
    ASSERT_NO_FATAL_FAILURE(Load({-10, 0, 0}));
    SetInt(hero, "mi_MoveId", 1042);
    SetInt(hero, "mb_HitTaken", 0);
    SetFloat(hero, "mf_HitHeight", 50.0f);  // where a take-off would be
    RunFrames(1);
    EXPECT_EQ(GetInt(hero, "mb_HitTaken"), 1);
    EXPECT_NEAR(GetFloat(hero, "mf_HitHeight"), Where().z, 0.05f);
    EXPECT_EQ(GetInt(hero, "mi_MoveClass"), 2);
}

TEST_F(HeroAir, LandingInAction508GoesTo509InTheFight) {
    ASSERT_NO_FATAL_FAILURE(Load({-10, 0, 0}));
    LandFrom(1.0f, 508);
    EXPECT_EQ(Action(), 509);
    EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 10);
    EXPECT_EQ(GetInt(hero, "mi_MoveId"), 1143);
    // The finishing strike takes over: its strike drives the blade in.
    RunFrames(1);
    EXPECT_EQ(GetInt(hero, "mi_MoveId"), 1144);
    EXPECT_FLOAT_EQ(GetFloat(hero, "mf_StrikeTime"), AI_EvalFunc_TIMEGet_C());
}

TEST_F(HeroAir, AnyOtherMoveIsLeftAlone) {
    ASSERT_NO_FATAL_FAILURE(Load({-10, 0, 0}));
    Place({-10, 0, 0.4f}, {1, 0, 0});
    SetInt(hero, "mi_MoveId", 1041);  // a jump, not the fall
    SetInt(hero, "mi_BehaviourState", 4);
    SetInt(hero, "mb_HitTaken", 1);
    SetFloat(hero, "mf_HitHeight", 9.0f);
    RunFrames(30);
    EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 4);
    EXPECT_EQ(GetInt(hero, "mi_MoveId"), 1041);
    EXPECT_EQ(GetInt(hero, "mi_Life"), 100);
    EXPECT_EQ(Pulses(), 0);
}

TEST_F(HeroAir, TheRumbleTableTakesTenPulses) {
    ASSERT_NO_FATAL_FAILURE(Load({-10, 0, 0}));
    // A landing of 7 writes two pulses (the touch and the hard landing) and a
    // third on the way back to movement.
    LandFrom(7.0f);
    ASSERT_EQ(Pulses(), 3);
    EXPECT_NEAR(GetFloat(rumble_, "maf_PulseTime", 0), 0.1f - 1.0f / 60.0f, 1e-3f);
    EXPECT_EQ(GetFloat(rumble_, "maf_PulseStrength", 1), 140.0f);
    EXPECT_NEAR(GetFloat(rumble_, "maf_PulseTime", 1), 0.2f - 1.0f / 60.0f, 1e-3f);
    // Nine already queued: one more fits, the next two are dropped.
    SetInt(rumble_, "mi_PulseCount", 9);
    SetFloat(rumble_, "maf_PulseTime", -1.0f, 10 - 1);
    LandFrom(7.0f);
    EXPECT_EQ(Pulses(), 10);
    EXPECT_NEAR(GetFloat(rumble_, "maf_PulseTime", 9), 0.1f - 1.0f / 60.0f, 1e-3f);
    // A count outside the table counts as full.
    SetInt(rumble_, "mi_PulseCount", 11);
    LandFrom(7.0f);
    EXPECT_EQ(Pulses(), 11);
}

// Pushed against the ledge block's face (x = 3) with his feet 1.0 above the
// floor, so that the wall meets his body below 1.0 above his feet: nothing
// happens, rising or falling (no column there).
class HeroAirWall : public HeroAir, public testing::WithParamInterface<bool> {};

TEST_P(HeroAirWall, AWallMetLowWhileRisingDoesNothing) {
    const bool rising = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load({-10, 0, 0}));
    Place({2.45f, 0, 1.0f}, {1, 0, 0});
    SetInt(hero, "mi_MoveId", 1042);
    SetInt(hero, "mi_BehaviourState", 4);
    SetInt(hero, "mb_HitTaken", 1);
    SetFloat(hero, "mf_HitHeight", 2.0f);
    SetInt(hero, "mb_JumpJustStarted", 1);  // no edge grab while the jump starts
    AI_EvalFunc_ACTActionSet_C(hero, 48);
    int frames = 0, walls = 0;
    for (; frames < 4; ++frames) {
        // Walked into the wall a little each frame; the contact pushes him
        // back out and reports the wall.
        MATH_tdst_Vector p = Where();
        p.x += 0.1f;
        AI_EvalFunc_OBJPosSet_C(hero, &p);
        const MATH_tdst_Vector v{0.0f, 0.0f, rising ? 2.0f : -0.5f};
        AI_EvalFunc_DYNSpeedSet_C(hero, &v);
        SetInt(hero, "mb_JumpJustStarted", 1);
        RunFrames(1);
        walls += AI_EvalFunc_COLReportTest_C(hero, 0x80) != 0;
    }
    ASSERT_GT(walls, 0) << "he met the wall";
    EXPECT_EQ(GetInt(hero, "mi_MoveId"), 1042);
    EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 4);
}

INSTANTIATE_TEST_SUITE_P(Rising, HeroAirWall, testing::Bool());

// Falling against a post whose surface says it can be climbed: the wall he
// meets low makes him take it.
TEST_F(HeroAir, FallingAgainstAPostLowHeTakesIt) {
    edgeworld::Block post{"Post", {8.0f, -0.3f, 0}, {8.6f, 0.3f, 6}, {"8.3 0 0 8.3 0 6 0x10 0 0 1 0 0.3"}};
    post.material_flags = 8;
    extra.push_back(post);
    ASSERT_NO_FATAL_FAILURE(Load({-10, 0, 0}));
    Place({7.45f, 0, 1.0f}, {1, 0, 0});
    SetFloat(hero, "mf_ReleaseTime", -100.0f);
    SetInt(hero, "mi_MoveId", 1042);
    SetInt(hero, "mi_BehaviourState", 4);
    AI_EvalFunc_ACTActionSet_C(hero, 48);
    for (int frame = 0; frame < 4 && GetInt(hero, "mi_BehaviourState") == 4; ++frame) {
        MATH_tdst_Vector p = Where();
        p.x += 0.1f;
        AI_EvalFunc_OBJPosSet_C(hero, &p);
        const MATH_tdst_Vector v{0.0f, 0.0f, -0.5f};
        AI_EvalFunc_DYNSpeedSet_C(hero, &v);
        SetInt(hero, "mb_JumpJustStarted", 1);
        RunFrames(1);
    }
    EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 9);
    EXPECT_EQ(GetInt(hero, "mi_MoveId"), 1093);
    EXPECT_EQ(GetObject(hero, "mo_HeldObject"), ExtraBlock(0));
}

TEST_F(HeroAir, TheMidAirRayIsCastOncePerJump) {
    ASSERT_NO_FATAL_FAILURE(Load({-10, 0, 0}));
    auto press_in_the_air = [&] {
        Place({1.0f, 0, 1.2f}, {1, 0, 0});
        SetInt(hero, "mi_MoveId", 1042);
        SetInt(hero, "mi_BehaviourState", 4);
        SetInt(hero, "mb_HitTaken", 1);
        SetFloat(hero, "mf_HitHeight", 1.5f);
        AI_EvalFunc_ACTSecondaryActionEnd_C(hero, 0);
        HoldButton(0, true);
        RunFrames(1);
        HoldButton(0, false);
    };
    // The ledge block's face 2 ahead: the ray meets it more than 1 away.
    press_in_the_air();
    EXPECT_EQ(GetInt(hero, "mb_AirRayDone"), 1);
    EXPECT_EQ(AI_EvalFunc_ACTSecondaryActionGet_C(hero), 222);
    // Not again in the same jump.
    press_in_the_air();
    EXPECT_NE(AI_EvalFunc_ACTSecondaryActionGet_C(hero), 222);
    // A landing clears it for the next jump.
    LandFrom(1.0f);
    EXPECT_EQ(GetInt(hero, "mb_AirRayDone"), 0);
}

TEST_F(HeroAir, TheObjectAtTheGrabPointIsTheOwnerOfTheEdgeThere) {
    ASSERT_NO_FATAL_FAILURE(Load({-10, 0, 0}));
    struct Case {
        MATH_tdst_Vector grab;
        bool found;
    } cases[] = {{{3, 0, 2.3f}, true}, {{3.08f, 1, 2.3f}, true}, {{3, 0, 2.45f}, false}, {{0, 0, 2.3f}, false}};
    for (const Case& c : cases) {
        SetVector(hero, "mv_GrabPoint", c.grab);
        OBJ_tdst_GameObject* o = hero;
        Tarvo_fn_oGetObjectAtGrabPoint(hero, &o);
        EXPECT_EQ(o, c.found ? ledge : nullptr) << c.grab.x << " " << c.grab.z;
    }
}

TEST_F(HeroAir, AWallBumpTurnsHimToTheEdgeAndDropsHim) {
    ASSERT_NO_FATAL_FAILURE(Load({-10, 0, 0}));
    int32_t r = -1;
    Tarvo_fn_bWallBump(hero, &r);
    EXPECT_EQ(r, 0) << "no edge within 0.5";
    Place({2.7f, 0, 2.1f}, {0, 1, 0});
    SetVector(hero, "mv_DesiredDir", {0, 1, 0});
    Tarvo_fn_bWallBump(hero, &r);
    EXPECT_EQ(r, 1);
    EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(hero), 73) << "the transition into 399";
    EXPECT_EQ(GetInt(hero, "mi_MoveId"), 1042);
    EXPECT_NEAR(GetFloat(hero, "mf_WallBumpTime"), Now(), 1e-4f);
    const MATH_tdst_Vector desired = GetVector(hero, "mv_DesiredDir");
    EXPECT_EQ(desired.y, 0.0f);
    MATH_tdst_Vector sight{};
    AI_EvalFunc_OBJSightGet_C(hero, &sight);
    EXPECT_NEAR(sight.x, 1.0f, 1e-4f) << "facing the wall";
}

TEST_F(HeroAir, AnEdgeOfKind40000UnderHimPushesHimOff) {
    extra.push_back({"Slide", {-14, 4, 0}, {-12, 6, 0.5f}, {"-12 4 0.5 -12 6 0.5 0x40000 1 0 0"}});
    ASSERT_NO_FATAL_FAILURE(Load({-10, 0, 0}));
    int32_t r = -1;
    Place({-11.0f, 5, 0}, {1, 0, 0});
    Tarvo_fn_bPushAwayFromEdge(hero, &r);
    EXPECT_EQ(r, 0);
    Place({-11.8f, 5, 0}, {1, 0, 0});
    Tarvo_fn_bPushAwayFromEdge(hero, &r);
    EXPECT_EQ(r, 1);
    MATH_tdst_Vector v{};
    AI_EvalFunc_DYNSpeedGet_C(hero, &v);
    EXPECT_NEAR(v.x, 2.0f, 1e-4f) << "away from the edge, horizontally, at 2";
    EXPECT_NEAR(v.y, 0.0f, 1e-4f);
}

}  // namespace
