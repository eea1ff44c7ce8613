// The hero in the air: the landing by fall height, the first half second,
// the scream, the wall kick, and the take-off's count of quick jumps.

#include <cmath>

#include "GameScripts/Hero/TarvoAirborne.h"
#include "Hero/AirFixture.h"
#include "Hero/EdgeWorld.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colq.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

namespace {

constexpr uint32_t kAirborne = Tarvo_C_Key_trk_Airborne;
constexpr uint32_t kMovement = Tarvo_C_Key_trk_Movement;
constexpr uint32_t kTakeOff = Tarvo_C_Key_trk_JumpTakeOff;
constexpr uint32_t kDying = Tarvo_C_Key_trk_Dying;

class HeroAirborne : public heroair::HeroTest {
protected:
    void Start() {
        ASSERT_NO_FATAL_FAILURE(LoadHero(0, {0.0f, 0.0f, 0.0f}, {kDying}));
        ASSERT_NO_FATAL_FAILURE(Gravity());
        RunFrames(3);
        // Where a drop meets the ground (the contact leaves him a hair above
        // it): a first drop, short and soon over.
        landing_z = DropFrom(1.0f, 1.0f);
        ASSERT_NEAR(landing_z, 0.0f, 0.001f);
    }
    float landing_z = 0.0f;
    // The hero dropped from just above the ground, as the air track sees a
    // fall from `fall` above it that left the ground `since` seconds ago;
    // runs until he has landed (or half a second). The height at which he
    // met the ground.
    float Drop(float fall, float since = 1.0f) {
        return DropFrom(ApexFor(fall, landing_z), since);
    }
    float DropFrom(float apex, float since) {
        TestRecorder_Reset();
        const MATH_tdst_Vector above{0.0f, 0.0f, 0.6f}, still{0.0f, 0.0f, 0.0f};
        AI_EvalFunc_OBJPosSet_C(hero, &above);
        AI_EvalFunc_DYNSpeedSet_C(hero, &still);
        InAir(apex, since);
        AI_EvalFunc_ACTActionSet_C(hero, 59);  // the fall
        SetTrack(2, kAirborne);
        for (int frame = 0; frame < 30; ++frame) {
            RunFrames(1);
            if (AI_EvalFunc_COLReportTest_C(hero, 64)) {
                // The track reads the report in the next frame.
                const float z = Position().z;
                RunFrames(1);
                return z;
            }
        }
        ADD_FAILURE() << "he never met the ground";
        return 0.0f;
    }
    // The apex from which the fall to a landing at z measures exactly
    // `fall`, as the track computes it.
    static float ApexFor(float fall, float z) {
        float apex = fall + z;
        for (int step = 0; step < 8 && apex - z != fall; ++step)
            apex = std::nextafter(apex, apex - z < fall ? 1000.0f : -1000.0f);
        return apex;
    }
    void InAir(float apex, float since) {
        V<int32_t>(Tarvo_mi_BhvState) = 4;
        V<int32_t>(Tarvo_mi_ActionId) = 1042;
        V<int32_t>(Tarvo_mi_ApexPassed) = 1;
        V<float>(Tarvo_mf_FallStartHeight) = apex;
        V<float>(Tarvo_mf_AirStartTime) = Now() - since;
    }
    MATH_tdst_Vector Position() const {
        MATH_tdst_Vector p{};
        AI_EvalFunc_OBJPosGet_C(hero, &p);
        return p;
    }
    MATH_tdst_Vector Sight() const {
        MATH_tdst_Vector s{};
        AI_EvalFunc_OBJSightGet_C(hero, &s);
        return s;
    }
};

TEST_F(HeroAirborne, TheLandingFollowsTheFallHeight) {
    const struct {
        const char* what;
        float fall;
        float stick;  // magnitude; forward (within 60 degrees) when not 0
        int32_t life;
        bool dies;
        int32_t life_after;
        int32_t action;  // the landing action (-1: not checked)
        int told;        // messages 340 to the companion
    } cases[] = {
        {"a short drop walks on", 3.0f, 0.0f, 100, false, 100, -1, 0},
        {"a hard landing costs 10", 7.0f, 0.0f, 100, false, 90, 61, 1},
        {"the stick forward rolls", 7.0f, 1.0f, 100, false, 100, 60, 0},
        {"at 10 life a hard landing kills", 7.0f, 0.0f, 10, true, 0, -1, 0},
        {"8.75 is still a hard landing", 8.75f, 0.0f, 100, false, 90, 61, 1},
        {"8.76 is a death fall", 8.76f, 0.0f, 100, true, 0, -1, 0},
        {"no roll out of a death fall", 8.76f, 1.0f, 100, true, 0, -1, 0},
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        V<int32_t>(Tarvo_mi_Life) = c.life;
        V<float>(Tarvo_mf_StickMagnitude) = c.stick;
        V<float>(Tarvo_mf_StickAngle) = c.stick > 0.0f ? 0.5f : 0.0f;
        const int told_before = MessagesToCompanion(2, 340);
        ASSERT_EQ(Drop(c.fall), landing_z);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_Life), c.life_after);
        EXPECT_EQ(MessagesToCompanion(2, 340) - told_before, c.told);
        if (c.dies) {
            // Dead: the death state on the dying track, start action 62
            // with no transition, a death delay of 3 s.
            EXPECT_EQ(V<int32_t>(Tarvo_mi_BehaviourState), 21);
            EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), 2102);
            EXPECT_EQ(TrackOf(2), Function(kDying));
            EXPECT_EQ(Action(), 62);
            EXPECT_FLOAT_EQ(V<float>(Tarvo_mf_DeathDelay), 3.0f);
            EXPECT_EQ(V<int32_t>(Tarvo_mi_DeathLandAction), 64);
            EXPECT_EQ(V<int32_t>(Tarvo_mi_DeathEndAction), 65);
            EXPECT_EQ(V<int32_t>(Tarvo_mi_DeathFall), 1);
            V<int32_t>(Tarvo_mi_DeathFall) = 0;
        } else {
            EXPECT_NE(V<int32_t>(Tarvo_mi_BehaviourState), 21);
            EXPECT_EQ(V<int32_t>(Tarvo_mi_ActionId), 1031);
            EXPECT_EQ(TrackOf(2), Function(kMovement));
            if (c.action >= 0) {
                // The landing action plays first, then movement: the run out
                // of a roll with the stick held, else the wait.
                EXPECT_EQ(Action(), c.action);
                EXPECT_EQ(OBJ_pst_GetAnimData(hero)->uw_NextAction, c.stick > 0.0f ? 4 : 1);
            }
        }
    }
}

TEST_F(HeroAirborne, NoLandingInTheFirstHalfSecond) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // He meets the ground a few frames after the drop starts.
    Drop(3.0f, 0.0f);
    RunFrames(2);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_ActionId), 1042);
    EXPECT_EQ(TrackOf(2), Function(kAirborne));
    Drop(3.0f, 0.5f);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_ActionId), 1031);
    EXPECT_EQ(TrackOf(2), Function(kMovement));
}

TEST_F(HeroAirborne, TheScreamNeedsALongFallAndTimeInTheAir) {
    const struct {
        float fall, since;
        int32_t screams;
    } cases[] = {{9.5f, 0.35f, 1}, {9.5f, 0.25f, 0}, {8.9f, 1.0f, 0}};
    // High above the ground, held in place: no landing.
    ASSERT_NO_FATAL_FAILURE(LoadHero(0, {0.0f, 0.0f, 30.0f}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fall);
        SCOPED_TRACE(c.since);
        V<int32_t>(Tarvo_mi_ScreamPlayed) = 0;
        InAir(30.0f + c.fall, c.since);
        SetTrack(2, kAirborne);
        RunFrames(1);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_ScreamPlayed), c.screams);
    }
}

TEST_F(HeroAirborne, WallKicksAlternateTheirSide) {
    ASSERT_NO_FATAL_FAILURE(LoadHero(0, {0.0f, 0.0f, 30.0f}));
    InAir(30.0f, 1.0f);
    SetTrack(2, kAirborne);
    for (const int32_t expected : {215, 216, 215}) {
        SCOPED_TRACE(expected);
        V<int32_t>(Tarvo_mi_ActionId) = 1043;
        ACT_tdst_ActionItem* item = CurrentItem();
        ASSERT_NE(item, nullptr);
        item->uc_ScriptFlags = 64;  // the moment a kick may start
        PressedAgo(0, 0.1f);
        const MATH_tdst_Vector before = Sight();
        RunFrames(1);
        EXPECT_EQ(Action(), expected);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_ActionId), 1042);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_WallSide), expected == 215 ? 1 : 0);
        // He turns his back to the wall.
        const MATH_tdst_Vector after = Sight();
        EXPECT_LT(before.x * after.x + before.y * after.y, -0.99f);
    }
}

TEST_F(HeroAirborne, AWallKickWaitsForItsMomentAndAPress) {
    const struct {
        const char* what;
        uint8_t flags;
        float pressed_ago;
        int32_t id_after;  // 1043 he stays at the wall, 1042 he lets go of it
    } cases[] = {
        {"a press out of the kick's moment waits", 0, 0.1f, 1043},
        {"the kick's moment without a press waits", 64, 0.6f, 1043},
        {"neither lets go of the wall", 0, 0.6f, 1042},
    };
    ASSERT_NO_FATAL_FAILURE(LoadHero(0, {0.0f, 0.0f, 30.0f}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        InAir(30.0f, 1.0f);
        SetTrack(2, kAirborne);
        V<int32_t>(Tarvo_mi_ActionId) = 1043;
        ASSERT_NE(CurrentItem(), nullptr);
        CurrentItem()->uc_ScriptFlags = c.flags;
        PressedAgo(0, c.pressed_ago);
        const int32_t before = Action();
        RunFrames(1);
        EXPECT_NE(Action(), 215);
        EXPECT_NE(Action(), 216);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_WallSide), 0);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_ActionId), c.id_after) << "action was " << before;
    }
}

TEST_F(HeroAirborne, WhatHeCatchesOnTheWayDownEndsTheFall) {
    // A column 6 long beside the place he falls past, 30 up (an edge in
    // reach: HeroAirborneEdge below).
    AddCob(0x0B3F0011u, {0.5f, -0.1f, 27.0f}, {0.7f, 0.1f, 33.0f},
                                      {"0.6 0 27 0.6 0 33 0x10 0 0 1 0 0.1"});
    AddManifest("[object 0x0B3F0010]\nworld = 0x0B100003\nname = \"Column\"\n"
                "identity = BaseObject ExtendedObject ColMap\nstatus = HasCobs\nposition = 0 0 0\n"
                "box = 0.5 -0.1 27 0.7 0.1 33\ncobs = 0x0B3F0012\n");
    const struct {
        const char* what;
        float x;      // where he falls past
        float fall;   // below the apex
        bool caught;
    } cases[] = {
        {"nothing near", 10.0f, 2.0f, false},
        {"no column after a fall of 7", 0.0f, 7.5f, false},
        {"a column", 0.0f, 2.0f, true},
    };
    ASSERT_NO_FATAL_FAILURE(LoadHero(0, {10.0f, 0.0f, 30.0f}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MATH_tdst_Vector at{c.x, 0.0f, 30.0f}, still{0.0f, 0.0f, 0.0f};
        AI_EvalFunc_OBJPosSet_C(hero, &at);
        AI_EvalFunc_DYNSpeedSet_C(hero, &still);
        V<float>(Tarvo_mf_ReleaseTime) = Now() - 10.0f;
        V<int32_t>(Tarvo_mi_PoleGrabArmed) = 0;
        V<int32_t>(Tarvo_mi_PoleGrabPending) = 1;
        V<int32_t>(Tarvo_mi_PoleGrabLock) = 1;
        InAir(30.0f + c.fall, 1.0f);
        AI_EvalFunc_ACTActionSet_C(hero, 59);
        SetTrack(2, kAirborne);
        // What the frame's scans leave in the first query record.
        AI_EvalFunc_COLQuerySphere_C(hero, 0, &at, 2.0f);
        RunFrames(1);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_BhvState) == 9, c.caught);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_ActionId) == 1093, c.caught);
        EXPECT_NE(V<int32_t>(Tarvo_mi_BhvState), 7);
        // The pole bookkeeping of the jump stays.
        EXPECT_EQ(V<int32_t>(Tarvo_mi_PoleGrabPending), 1);
    }
}

// Falling 1.5 below the edge world's ledge, facing it: the air track catches
// the edge, unless a column was caught first.
class HeroAirborneInEdgeWorld : public edgeworld::EdgeWorldTest {
protected:
    AI_Function* Function(uint32_t key) const {
        const uint32_t a = AI_ResolveKey(AI_C_Type_Function, key);
        return a == key ? nullptr : static_cast<AI_Function*>(plat::FromEngineAddress(a));
    }
    AI_Function* TrackOf(int track) const { return InstanceOf(hero)->apst_Tracks[track]; }
    int32_t& Int(int32_t offset) { return tarvo::Var<int32_t>(InstanceOf(hero), offset); }
};
class HeroAirborneEdge : public HeroAirborneInEdgeWorld, public testing::WithParamInterface<bool> {};

TEST_P(HeroAirborneEdge, AnEdgeInReachEndsTheFall) {
    const bool column = GetParam();
    scriptmodel::ModelObject h = Hero({}, 600);
    h.functions = {kMovement, kAirborne, Tarvo_C_Key_trk_Hang, Tarvo_C_Key_trk_OrientToObject};
    // A column beside him, short of the ledge.
    if (column)
        extra.push_back({"Column", {2.1f, 0.5f, 0}, {2.3f, 0.7f, 3}, {"2.2 0.6 0 2.2 0.6 3 0x10 0 0 1 0 0.1"}});
    ASSERT_NO_FATAL_FAILURE(LoadEdgeHero(h, {0, 0, 0}, {1, 0, 0}));
    const MATH_tdst_Vector none{0, 0, 0};
    AI_EvalFunc_DYNGravitySet_C(hero, &none);
    Place({2.6f, 0, 0.8f}, {1, 0, 0});
    SetFloat(hero, "mf_ReleaseTime", -100.0f);
    SetFloat(hero, "mf_DropTime", -100.0f);
    SetFloat(hero, "mf_FallStartTime", -100.0f);
    Int(Tarvo_mi_PoleGrabArmed) = 0;
    Int(Tarvo_mi_PoleGrabPending) = 1;
    Int(Tarvo_mi_PoleGrabLock) = 1;
    SetInt(hero, "mi_BehaviourState", 4);
    SetInt(hero, "mi_MoveId", 1042);
    Int(Tarvo_mi_ApexPassed) = 1;
    tarvo::Var<float>(InstanceOf(hero), Tarvo_mf_FallStartHeight) = 2.8f;
    SetFloat(hero, "mf_AirStartTime", Now() - 1.0f);
    AI_EvalFunc_ACTActionSet_C(hero, 59);
    {
        AI_ProcedureContext context(hero);
        AI_EvalFunc_AITrackSet_C(2, Function(kAirborne));
    }
    ASSERT_EQ(TrackOf(2), Function(kAirborne));
    // What the frame's scans leave in the first query record.
    const MATH_tdst_Vector at{2.6f, 0, 0.8f};
    AI_EvalFunc_COLQuerySphere_C(hero, 0, &at, 2.0f);
    RunFrames(1);
    if (column) {
        EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 9) << "the column came first";
        EXPECT_EQ(GetInt(hero, "mi_MoveId"), 1093);
        EXPECT_EQ(Int(Tarvo_mi_PoleGrabPending), 1);
        return;
    }
    // Hanging from the ledge, 1.5 below it: the low row.
    EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 7);
    EXPECT_EQ(GetInt(hero, "mi_MoveId"), 1073);
    EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(hero), 179);
    // The pole bookkeeping of the jump is over.
    EXPECT_EQ(Int(Tarvo_mi_PoleGrabPending), 0);
    EXPECT_EQ(Int(Tarvo_mi_PoleGrabLock), 0);
}

INSTANTIATE_TEST_SUITE_P(Column, HeroAirborneEdge, testing::Bool());

// The jump aimed at the edge at his grab point (here the ledge's): once he
// falls, he hangs from its owner at the point the jump aimed at; a grab
// point on no edge leaves him falling.
TEST_F(HeroAirborneInEdgeWorld, TheObjectHisJumpAimedAtIsCaughtOnTheWayDown) {
    const struct {
        MATH_tdst_Vector grab;
        bool caught;
    } cases[] = {{{3.0f, 0.0f, 2.3f}, true}, {{3.0f, 0.0f, 2.6f}, false}};
    scriptmodel::ModelObject h = Hero({}, 600);
    h.functions = {kMovement, kAirborne, Tarvo_C_Key_trk_Hang};
    ASSERT_NO_FATAL_FAILURE(LoadEdgeHero(h, {0, 0, 0}, {1, 0, 0}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caught);
        Place({1.5f, 0, 1.5f}, {1, 0, 0});
        SetInt(hero, "mi_BehaviourState", 4);
        SetInt(hero, "mi_MoveId", 1042);
        Int(Tarvo_mi_ApexPassed) = 0;
        Int(Tarvo_mi_PoleGrabArmed) = 1;
        Int(Tarvo_mi_PoleGrabLock) = 0;
        SetVector(hero, "mv_GrabPoint", c.grab);
        tarvo::Var<MATH_tdst_Vector>(InstanceOf(hero), Tarvo_mv_PoleGrabPoint) = {2.5f, 0.0f, 0.9f};
        SetFloat(hero, "mf_AirStartTime", Now());
        AI_EvalFunc_DYNFlagsSet_C(hero, 0, 0x40000000);  // not stuck to the ground
        AI_EvalFunc_ACTActionSet_C(hero, 191);
        {
            AI_ProcedureContext context(hero);
            AI_EvalFunc_AITrackSet_C(2, Function(kAirborne));
        }
        // Rising: not yet; gravity turns him over within a few frames.
        const MATH_tdst_Vector rising{0.0f, 0.0f, 2.0f};
        AI_EvalFunc_DYNSpeedSet_C(hero, &rising);
        RunFrames(1);
        EXPECT_EQ(Int(Tarvo_mi_PoleGrabArmed), 1);
        for (int frame = 0; frame < 60 && Int(Tarvo_mi_PoleGrabArmed); ++frame) RunFrames(1);
        EXPECT_EQ(Int(Tarvo_mi_PoleGrabArmed), 0) << "asked on the way down";
        if (c.caught) {
            EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_Hang));
            EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 7);
            EXPECT_EQ(GetInt(hero, "mi_MoveId"), 1071);
            EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(hero), 192);
        } else {
            EXPECT_EQ(TrackOf(2), Function(kAirborne));
            EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(hero), 59);
        }
    }
}


class HeroTakeOff : public heroair::HeroTest {};

TEST_F(HeroTakeOff, TheFifthQuickJumpIsToldToTheCompanion) {
    BindRecorder(kAirborne);
    ASSERT_NO_FATAL_FAILURE(LoadHero(0, {0.0f, 0.0f, 0.0f}, {kTakeOff}));
    // The first jump starts the count; each next one within 2 s is quick.
    for (int jump = 0; jump <= 5; ++jump) {
        SCOPED_TRACE(jump);
        SetTrack(2, kTakeOff);
        RunFrames(1);
        EXPECT_EQ(TrackOf(2), Function(kAirborne));
        EXPECT_EQ(V<int32_t>(Tarvo_mi_ActionId), 1042);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_BhvState), 4);
        EXPECT_EQ(MessagesToCompanion(2, 333), jump == 5 ? 1 : 0);
        RunFrames(100);  // 1.67 s
    }
}

TEST_F(HeroTakeOff, APauseOfTwoSecondsStartsTheCountAgain) {
    BindRecorder(kAirborne);
    ASSERT_NO_FATAL_FAILURE(LoadHero(0, {0.0f, 0.0f, 0.0f}, {kTakeOff}));
    for (int jump = 0; jump < 6; ++jump) {
        SetTrack(2, kTakeOff);
        RunFrames(1);
        // The fourth quick jump is followed by a pause.
        RunFrames(jump == 4 ? 121 : 30);
    }
    EXPECT_EQ(MessagesToCompanion(2, 333), 0);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_JumpCount), 0);
}

}  // namespace
