// The combat orbit camera's action shots: the chance of the camera level
// and the forcing flags, the hold time of a trigger, the wait between two
// shots, the slow motion of a forced shot, the end of a shot, the return
// placement, and the choice among the candidates.
#include <cmath>

#include "CombatFixture.h"
#include "Enemies/BrainStatus.h"
#include "GameScripts/Camera/CAMactionShot.h"
#include "GameScripts/Camera/CAMcameraPlace.h"
#include "GameScripts/Camera/CAMtransition.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/Sdk/Sources/MATHs/MATHrand.h"

namespace cammodes {
namespace {

using camplace::Distance;

// Frames of 1/8 s: sums of them are exact.
constexpr float kStep = 0.125f;

class ActionShots : public CombatCamera {
protected:
    void LoadShots(float threshold_a = 0.0f, float threshold_b = 0.0f) {
        ASSERT_NO_FATAL_FAILURE(Load(620));
        SetFloat(camera, "mf_LevelThresholdA", threshold_a);
        SetFloat(camera, "mf_LevelThresholdB", threshold_b);
        SetFloat(camera, "mf_ShotCooldown", 2.0f);
        SetObject(player, "mo_TargetActor", enemy);
        SetFrameTime(kStep);
        MATH_srand(86);
    }
    int32_t Update() {
        int32_t switched = 0;
        Camera_fn_bUpdateActionShot(camera, &switched);
        return switched;
    }
    void Move(int32_t move, int32_t action = 0) {
        SetInt(player, "mi_MoveId", move);
        AI_EvalFunc_ACTActionSet_C(player, action);
    }
    void ForceA(int32_t on) { SetInt(game_state, "mi_ForceActionShotA", on); }
    void ForceB(int32_t on) { SetInt(game_state, "mi_ForceActionShotB", on); }
    bool Shown() { return GetInt(camera, "mi_ActionShot") != 0 && GetInt(camera, "mi_ShotRefused") == 0; }
};

TEST_F(ActionShots, AtCameraLevelZeroOnlyAForcingFlagShoots) {
    ASSERT_NO_FATAL_FAILURE(LoadShots());
    for (int i = 0; i < 20; ++i) {
        Move(1601);
        Update();
        EXPECT_EQ(GetInt(camera, "mi_ActionShot"), 3);
        EXPECT_EQ(GetInt(camera, "mi_ShotRefused"), 1);
        Move(1000);
        EXPECT_EQ(Update(), 0) << "a refusal ends without a transition";
        EXPECT_EQ(GetInt(camera, "mi_ActionShot"), 0);
        EXPECT_EQ(GetInt(camera, "mi_ShotRefused"), 0);
    }
    ForceB(1);
    AI_EvalFunc_VIEWFovSet_C(0, 0.9f);
    Move(1601);
    Update();
    EXPECT_TRUE(Shown());
    EXPECT_NEAR(AI_EvalFunc_TIMEScaleGet_C(), 0.25f, 1e-6f);
    EXPECT_EQ(GetInt(game_state, "mi_ForceActionShotB"), 0) << "taken once";
    EXPECT_NEAR(AI_EvalFunc_VIEWFovGet_C(0), 1.3f, 1e-5f);
    EXPECT_LT(Distance(PositionOf(camera), GetVector(camera, "mv_ShotPosition")), 1e-5f);
}

TEST_F(ActionShots, TriggerOneNeedsTheMoveHeldMoreThanHalfASecond) {
    ASSERT_NO_FATAL_FAILURE(LoadShots());
    SetInt(camera, "mi_ForceShot", 1);
    // Three frames, then the action changes: the timer starts again.
    Move(1143, 606);
    for (int i = 0; i < 3; ++i) Update();
    Move(1143, 600);
    Update();
    EXPECT_EQ(GetFloat(camera, "mf_ShotTimerA"), 0.0f);
    Move(1143, 610);
    for (int i = 0; i < 4; ++i) Update();
    EXPECT_EQ(GetFloat(camera, "mf_ShotTimerA"), 0.5f);
    EXPECT_EQ(GetInt(camera, "mi_ActionShot"), 0) << "0.5 s is not more than 0.5 s";
    Update();
    EXPECT_EQ(GetInt(camera, "mi_ActionShot"), 1);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(GetInt(camera, "mi_ForceShot"), 0) << "used up";
}

TEST_F(ActionShots, AForcedShotSlowsTimeUntilItEndsAndReturnsThroughTheTransition) {
    ASSERT_NO_FATAL_FAILURE(LoadShots());
    ForceA(1);
    AI_EvalFunc_VIEWFovSet_C(0, 0.9f);
    Move(1143, 606);
    for (int i = 0; i < 5; ++i) Update();
    ASSERT_TRUE(Shown());
    EXPECT_NEAR(AI_EvalFunc_TIMEScaleGet_C(), 0.25f, 1e-6f);
    EXPECT_NEAR(AI_EvalFunc_VIEWFovGet_C(0), 1.1f, 1e-5f);
    EXPECT_EQ(GetInt(game_state, "mi_ForceActionShotA"), 0);
    Move(1145, 0);
    EXPECT_EQ(Update(), 0);
    EXPECT_NEAR(AI_EvalFunc_TIMEScaleGet_C(), 0.25f, 1e-6f) << "held while the move lasts";
    Move(1000, 0);
    EXPECT_EQ(Update(), 1);
    EXPECT_NEAR(AI_EvalFunc_TIMEScaleGet_C(), 1.0f, 1e-6f);
    EXPECT_EQ(GetInt(camera, "mi_ActionShot"), 0);
    EXPECT_EQ(GetInt(camera, "mi_TransitionType"), Camera_C_Trans_CombatReturn);
    EXPECT_EQ(GetInt(camera, "mi_TransitionRequested"), 1);
    EXPECT_EQ(TrackKey(2), Camera_C_Key_trk_Transition);
    EXPECT_EQ(GetFloat(camera, "mf_ShotCooldown"), 0.0f);
}

TEST_F(ActionShots, AHandOverBehaviourAtTheEndStartsNoTransition) {
    ASSERT_NO_FATAL_FAILURE(LoadShots());
    ForceB(1);
    Move(1601);
    Update();
    ASSERT_TRUE(Shown());
    GiveTrack(2, Camera_C_Key_CombatOrbit);
    SetInt(player, "mi_BehaviourState", 20);
    Move(1000);
    EXPECT_EQ(Update(), 1) << "reported";
    EXPECT_EQ(TrackKey(2), Camera_C_Key_CombatOrbit) << "but not started";
}

TEST_F(ActionShots, TwoShotsAreTwoSecondsApartAndARefusalStartsNoWait) {
    ASSERT_NO_FATAL_FAILURE(LoadShots());
    ForceB(1);
    Move(1601);
    Update();
    ASSERT_TRUE(Shown());
    Move(1000);
    ASSERT_EQ(Update(), 1);
    // 1.875 s of real time later a trigger is not looked at.
    ForceB(1);
    Move(1601);
    for (int i = 0; i < 15; ++i) Update();
    EXPECT_EQ(GetInt(camera, "mi_ActionShot"), 0);
    Update();
    EXPECT_EQ(GetInt(camera, "mi_ActionShot"), 3) << "at 2 s";
    EXPECT_TRUE(Shown());
    Move(1000);
    Update();
    // A refusal ends without the wait: the next trigger fires at once.
    SetFloat(camera, "mf_ShotCooldown", 2.0f);
    Move(1601);
    Update();
    ASSERT_EQ(GetInt(camera, "mi_ShotRefused"), 1);
    Move(1000);
    Update();
    ForceB(1);
    Move(1601);
    Update();
    EXPECT_TRUE(Shown());
}

TEST_F(ActionShots, LookingAgainstThePlayerTheReturnNeverTakesTheFirstPlace) {
    ASSERT_NO_FATAL_FAILURE(LoadShots());
    // The orbit point stands clear of the ground.
    SetVector(camera, "mv_AnchorOffset", {0.0f, 0.0f, 1.5f});
    Look(player, {0.0f, 1.0f, 0.0f});
    int32_t usable = 0;
    Camera_fn_bTryPlacement(camera, 0, 1, 1, &usable);
    ASSERT_EQ(usable, 1);
    const MATH_tdst_Vector first = GetVector(camera, "mv_Position");
    Look(camera, {0.0f, 1.0f, 0.0f});
    Camera_fn_ComputeReturnPlacement(camera, 1);
    EXPECT_LT(Distance(GetVector(camera, "mv_ReturnPosition"), first), 1e-5f);
    Look(camera, {0.0f, -1.0f, 0.0f});
    Camera_fn_ComputeReturnPlacement(camera, 1);
    EXPECT_GT(Distance(GetVector(camera, "mv_ReturnPosition"), first), 0.1f);
    // A plain re-placement starts from the first place whatever the sight.
    Camera_fn_ComputeReturnPlacement(camera, 0);
    EXPECT_LT(Distance(GetVector(camera, "mv_ReturnPosition"), first), 1e-5f);
}

class AttackerNear : public ActionShots {
protected:
    void SetUp() override {
        ActionShots::SetUp();
        // An enemy of the brain's model beside the hero, and the director
        // that tells its status.
        scriptmodel::ModelObject attacker;
        attacker.name = "Attacker";
        attacker.layout = "EnemyBrain";
        attacker.position = {kHeroAt.x + 2.0f, kHeroAt.y, kHeroAt.z};
        Add(attacker);
        AddPlain("Director", {0.0f, -12.0f, 0.0f}, camplace::kDirectorKey);
        ASSERT_NO_FATAL_FAILURE(LoadShots());
        brain = Object("Attacker");
        SetObject(camera, "mk_Targets", brain, 1);
        SetInt(camera, "mi_TargetCount", 2);
    }
    // One trigger of the type with its chance forced; whether it was shown.
    bool Shoots(int32_t type) {
        SetFloat(camera, "mf_ShotCooldown", 2.0f);
        SetInt(camera, "mi_ForceShot", 1);
        ForceB(1);
        if (type == 2) Move(1144, 591);
        if (type == 3) Move(1601);
        Update();
        const bool shown = Shown();
        // The move ends (a type-2 shot lasts half a second longer).
        Move(1000);
        for (int i = 0; i < 8 && GetInt(camera, "mi_ActionShot") != 0; ++i) Update();
        EXPECT_EQ(GetInt(camera, "mi_ActionShot"), 0);
        return shown;
    }
    // The enemy ready to fight, in an action of that bit: what the director
    // reports as its status.
    void Acting(int32_t bit) { enemytest::SetBrainStatus(brain, Object("Director"), bit); }
    OBJ_tdst_GameObject* brain = nullptr;
};

TEST_F(AttackerNear, AnAttackerWithinThreeMetresRefusesTheShotsOfTheHerosBlows) {
    Acting(16);
    EXPECT_FALSE(Shoots(2)) << "attacking, 2 m off";
    EXPECT_TRUE(Shoots(3)) << "type 3 does not look for attackers";
    PutAt(brain, {kHeroAt.x + 3.5f, kHeroAt.y, kHeroAt.z});
    EXPECT_TRUE(Shoots(2)) << "3.5 m off";
    PutAt(brain, {kHeroAt.x + 2.0f, kHeroAt.y, kHeroAt.z});
    Acting(4);
    EXPECT_TRUE(Shoots(2)) << "near, but not attacking";
}

class ShotCandidates : public ActionShots {
protected:
    int32_t Choose(int32_t type) {
        int32_t found = 9;
        Camera_fn_bChooseActionShot(camera, type, &found);
        return found;
    }
    int Present() {
        int n = 0;
        for (int i = 0; i < 4; ++i) {
            const MATH_tdst_Vector c = GetVector(camera, "mv_ShotCandidates", i);
            n += !(c.x == 0.0f && c.y == 0.0f && c.z == 0.0f);
        }
        return n;
    }
    MATH_tdst_Vector Candidate(int i) { return GetVector(camera, "mv_ShotCandidates", i); }
};

TEST_F(ShotCandidates, EachTypeOffersItsTableAndTypeThreeLosesItsOverheadWhenForced) {
    ASSERT_NO_FATAL_FAILURE(LoadShots());
    Look(player, {0.0f, 1.0f, 0.0f});
    struct Case {
        int32_t type;
        int force_b, count;
    };
    for (const Case c : {Case{1, 0, 4}, Case{2, 0, 3}, Case{3, 0, 3}, Case{3, 1, 2}, Case{4, 0, 4}, Case{6, 0, 4},
                         Case{5, 0, 0}}) {
        SCOPED_TRACE(std::to_string(c.type) + " " + std::to_string(c.force_b));
        ForceB(c.force_b);
        EXPECT_EQ(Choose(c.type), c.count > 0 ? 1 : 0);
        EXPECT_EQ(Present(), c.count);
    }
    // Type 1's first candidate: 1 above the anchor, 1.5 to the right of his sight.
    ForceB(0);
    Choose(1);
    const MATH_tdst_Vector a = GetVector(camera, "mv_ActorAnchor");
    EXPECT_LT(Distance(Candidate(0), {a.x + 1.5f, a.y, a.z + 1.0f}), 1e-3f);
}

TEST_F(ShotCandidates, WithoutALiveInteractionObjectThereIsNoShot) {
    ASSERT_NO_FATAL_FAILURE(LoadShots());
    // None, and a reference that names no loaded object (one that has gone).
    for (int32_t reference : {0, 0x0badf00c}) {
        SetInt(player, "mo_TargetActor", reference);
        for (int32_t type : {1, 2, 3, 4, 6}) {
            EXPECT_EQ(Choose(type), 0);
            EXPECT_EQ(Present(), 0);
        }
    }
}

TEST_F(ShotCandidates, TheNearestFreeCandidateIsKeptAndATieKeepsTheLowerIndex) {
    // Over type 2's second candidate (to the right of the hero's sight).
    AddBlocker("Hood", {-4.6f, -0.5f, 0.3f}, {-3.6f, 0.9f, 0.9f}, camplace::kWordPlain);
    ASSERT_NO_FATAL_FAILURE(LoadShots());
    Look(player, {0.0f, 1.0f, 0.0f});
    // Type 3 around T: its two side candidates are mirror images across the
    // line x = T.x, and the camera stands on it.
    PutAt(enemy, {-6.0f, 3.0f, 0.55f});
    SetVector(camera, "mv_ActorAnchor", {-6.0f, 0.5f, 0.0f});
    PutAt(camera, {-6.0f, 0.0f, 2.0f});
    ForceB(1);
    ASSERT_EQ(Choose(3), 1);
    ASSERT_EQ(Distance(Candidate(0), PositionOf(camera)), Distance(Candidate(1), PositionOf(camera)));
    EXPECT_LT(Distance(GetVector(camera, "mv_ShotPosition"), Candidate(0)), 1e-6f);
    // Type 2 from beside its second candidate: that one is hidden, so the
    // nearest free one is taken.
    SetVector(camera, "mv_ActorAnchor", kHeroAt);
    PutAt(enemy, kEnemyAt);
    PutAt(camera, {-3.0f, 0.0f, 0.6f});
    ASSERT_EQ(Choose(2), 1);
    EXPECT_EQ(Present(), 2);
    const MATH_tdst_Vector hidden = Candidate(1);
    EXPECT_TRUE(hidden.x == 0.0f && hidden.y == 0.0f && hidden.z == 0.0f);
    float best = 1e9f;
    int nearest = -1;
    for (int i : {0, 2}) {
        const float d = Distance(Candidate(i), PositionOf(camera));
        if (d < best) best = d, nearest = i;
    }
    EXPECT_LT(Distance(GetVector(camera, "mv_ShotPosition"), Candidate(nearest)), 1e-6f);
}

}  // namespace
}  // namespace cammodes
