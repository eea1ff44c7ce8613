// The action tracks on track 3 and the corpse and body-state tracks.

#include "Enemies/DecisionFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "GameScripts/Enemies/EnemyBrainActionTracks.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

namespace {

using enemydecide::DecisionTest;

// These tests put one or two tracks on a loaded enemy, set the variables the tracks read, run
// frames and check what the tracks wrote. SetLayerEnded stands for the end of the animation, which
// many of the tracks wait for before they hand over. Helpers outside the class drive it too, so
// its members are public.
class ActionTracks : public DecisionTest {
public:
    // Loads the enemy with the given keys in track slots 2 and 3 and 0 in the others. A failed
    // ASSERT leaves only this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE.
    void Run(uint32_t track2, uint32_t track3, std::vector<std::string> values = {}) {
        Setup s;
        s.tracks = {0, 0, track2, track3, 0};
        s.values = std::move(values);
        ASSERT_NO_FATAL_FAILURE(LoadEnemy(s));
        // Comes after the load because it fills the tables of the loaded enemy; the tests rely on
        // attack 100 being registered.
        SetActions({61}, {100});
    }
    // A destroyed object of the loaded world is switched off, not freed.
    bool EnemyAlive() const { return !(enemy->ul_StatusFlags & OBJ_C_StatusFlag_Deactivated); }
};

// Brackets the 15 second limit at 60 frames a second: 840 frames reach 14 s, 120 more reach 16 s.
// With keep at 1 nothing may change at either point.
void CorpseAfterDeath(ActionTracks& t, int keep) {
    ASSERT_NO_FATAL_FAILURE(t.Run(EnemyBrain_C_Key_trk_Corpse, 0));
    t.I(EnemyBrain_mb_KeepCorpse) = keep;
    t.I(EnemyBrain_mb_DisintegrationCheck) = 0;
    t.F(EnemyBrain_mf_DeathTime) = t.Now();
    // A drawn weapon in channel 1.
    t.I(EnemyBrain_mb_Hurtable) = 1;
    // The foe object plays the weapon, so its status flags show later whether the removal reached
    // it.
    t.E<uint32_t>(EnemyBrain_mab_WeaponSlot_Data, 1) = t.Ref(t.foe);
    t.RunFrames(60 * 14);
    ASSERT_TRUE(t.EnemyAlive()) << "still there after 14 s";
    EXPECT_EQ(t.E<uint32_t>(EnemyBrain_mab_WeaponSlot_Data, 1), t.Ref(t.foe));
    t.RunFrames(60 * 2);
    EXPECT_EQ(t.EnemyAlive(), keep == 1);
    // Removed, the corpse takes its weapons along.
    EXPECT_EQ(t.E<uint32_t>(EnemyBrain_mab_WeaponSlot_Data, 1), keep ? t.Ref(t.foe) : 0u);
    EXPECT_EQ(t.I(EnemyBrain_mb_Hurtable), keep);
    EXPECT_EQ((t.foe->ul_StatusFlags & OBJ_C_StatusFlag_Deactivated) == 0, keep == 1);
}

TEST_F(ActionTracks, CorpseIsRemovedFifteenSecondsAfterDeath) { CorpseAfterDeath(*this, 0); }

TEST_F(ActionTracks, AKeptCorpseStays) { CorpseAfterDeath(*this, 1); }

TEST_F(ActionTracks, CorpseGoesAtTheAnimationEndWhileTheRewindIsLocked) {
    ASSERT_NO_FATAL_FAILURE(Run(EnemyBrain_C_Key_trk_Corpse, 0));
    // A kept corpse outlives the 15 seconds, so the removal below has to come from the rewind lock
    // and the animation's end.
    I(EnemyBrain_mb_KeepCorpse) = 1;
    F(EnemyBrain_mf_DeathTime) = Now();
    SetFloat(Object(EnemyBrain_C_Obj_VcrManager), "mf_RewindLock", 20.0f);
    RunFrames(2);
    ASSERT_TRUE(EnemyAlive());
    AI_EvalFunc_ACTActionSet_C(enemy, 1);
    // The action alone is not enough; the corpse must still be there until the layer has ended.
    RunFrames(1);
    EXPECT_TRUE(EnemyAlive());
    ASSERT_NO_FATAL_FAILURE(SetLayerEnded(true));
    RunFrames(1);
    EXPECT_FALSE(EnemyAlive());
}

TEST_F(ActionTracks, AllowDecisionsKeepsTheDoorOpenEveryFrame) {
    ASSERT_NO_FATAL_FAILURE(Run(0, EnemyBrain_C_Key_trk_AllowDecisions));
    for (int frame = 0; frame < 3; ++frame) {
        // Closed again before each frame, so a track that opened decisions just once would fail on
        // the second pass.
        I(EnemyBrain_mb_DecisionAllowed) = 0;
        RunFrames(1);
        EXPECT_EQ(I(EnemyBrain_mb_DecisionAllowed), 1);
    }
}

TEST_F(ActionTracks, AttackPlayForbidsThenHandsOverWhenItEnds) {
    ASSERT_NO_FATAL_FAILURE(Run(0, EnemyBrain_C_Key_trk_AttackPlay));
    TargetFoe();
    I(EnemyBrain_mi_StateFlags) = 0x1000;
    AI_EvalFunc_ACTActionSet_C(enemy, 100);
    // Starts open, so the 0 after the first frame must have been written by the track.
    I(EnemyBrain_mb_DecisionAllowed) = 1;
    // Defence help was given and is still marked running.
    I(EnemyBrain_mi_DefenseReady) = 0;
    // The three defence values start as the opposite of what the end of the attack must leave, so
    // each has to be written.
    I(EnemyBrain_mi_DefenseHelpDone) = 1;
    I(EnemyBrain_mi_DefenseHelpActive) = 1;
    // Gives the enemy a slot on the foe that is not ready; it must stay so while the attack plays.
    HoldFoeSlot(0);
    RunFrames(1);
    EXPECT_EQ(I(EnemyBrain_mb_DecisionAllowed), 0);
    EXPECT_NE(Track(3), nullptr);
    EXPECT_EQ(FoeSlotReady(), 0);
    // The hand-over needs a frame after this call, because the track sees the ended layer only
    // when it runs.
    ASSERT_NO_FATAL_FAILURE(SetLayerEnded(true));
    RunFrames(1);
    EXPECT_EQ(I(EnemyBrain_mb_DecisionAllowed), 1);
    EXPECT_EQ(Track(3), nullptr) << "track 3 cleared";
    // The attack's end makes its slot on the foe ready for good (time 0).
    EXPECT_EQ(FoeSlotReady(), 1) << "its slot on the foe is ready";
    EXPECT_EQ(FoeSlotReadyTime(), 0.0f);
    // The enemy may be asked for defence help again.
    EXPECT_EQ(I(EnemyBrain_mi_DefenseReady), 1);
    EXPECT_EQ(I(EnemyBrain_mi_DefenseHelpDone), 0);
    EXPECT_EQ(I(EnemyBrain_mi_DefenseHelpActive), 0);
}

TEST_F(ActionTracks, StaggerOfAction39TurnsTowardTheTargetOverHalfASecond) {
    ASSERT_NO_FATAL_FAILURE(Run(0, EnemyBrain_C_Key_trk_StaggerPlay));
    TargetFoe();
    AI_EvalFunc_ACTActionSet_C(enemy, 39);
    // The turn is timed from this stamp, so it has to be set before the frames run.
    F(EnemyBrain_mf_StaggerTime) = Now();
    RunFrames(45);  // 0.75 s
    // The foe stands along +x: the enemy faces it after half a second.
    MATH_tdst_Vector sight{};
    AI_EvalFunc_OBJSightGet_C(enemy, &sight);
    EXPECT_NEAR(sight.x, 1.0f, 1e-3f);
    EXPECT_NEAR(sight.y, 0.0f, 1e-3f);
    // Later the sight is left alone.
    const MATH_tdst_Vector away{0.0f, 1.0f, 0.0f};
    // A quarter turn off the target; if the track were still turning the enemy, ten frames would
    // pull the sight back toward +x.
    AI_EvalFunc_OBJSightSet_C(enemy, &away);
    RunFrames(10);
    AI_EvalFunc_OBJSightGet_C(enemy, &sight);
    EXPECT_NEAR(sight.y, 1.0f, 1e-3f);
    EXPECT_EQ(I(EnemyBrain_mb_DecisionAllowed), 0);
}

TEST_F(ActionTracks, RestWaitStartsTheRestActionWhenAction113Ends) {
    ASSERT_NO_FATAL_FAILURE(Run(0, EnemyBrain_C_Key_trk_RestWait));
    // The low bits hold 113 (0x71), matching the action set next, so the later change to
    // 0x08000000 shows a new request.
    I(EnemyBrain_mi_ActionRequest) = 0x02040071;
    AI_EvalFunc_ACTActionSet_C(enemy, 113);
    RunFrames(1);
    EXPECT_EQ(I(EnemyBrain_mb_DecisionAllowed), 0) << "decisions wait while 113 plays";
    ASSERT_NO_FATAL_FAILURE(SetLayerEnded(true));
    RunFrames(1);
    // Director state 0 and no link wait: the rest action is 0.
    EXPECT_EQ(I(EnemyBrain_mi_ActionRequest), 0x08000000);
    EXPECT_EQ(KitAction(), 0);
    // The hand-over takes two frames: the first starts the rest action, the next one opens
    // decisions.
    RunFrames(1);
    EXPECT_EQ(I(EnemyBrain_mb_DecisionAllowed), 1) << "decisions open again";
}

void BodyState(ActionTracks& t, int keep) {
    ASSERT_NO_FATAL_FAILURE(t.Run(EnemyBrain_C_Key_trk_Corpse, EnemyBrain_C_Key_trk_SyncBodyState));
    t.I(EnemyBrain_mb_KeepBody) = keep;
    // Keeps the corpse track in slot 2 from removing the enemy, so that keep alone decides whether
    // the body is hidden.
    t.I(EnemyBrain_mb_KeepCorpse) = 1;
    t.F(EnemyBrain_mf_DeathTime) = t.Now();
    // This flag and the pulse state start at values other than the expected 0 and 7, so one frame
    // must change both.
    t.I(EnemyBrain_mi_ClearedFlag) = 1;
    t.I(EnemyBrain_mi_PelvisPulseState) = 3;
    t.RunFrames(1);
    EXPECT_EQ((t.enemy->ul_StatusFlags & OBJ_C_StatusFlag_Hidden) != 0, keep == 0);
    EXPECT_EQ(t.I(EnemyBrain_mi_PelvisPulseState), 7) << "the pelvis pulse stopped";
    EXPECT_EQ(t.I(EnemyBrain_mi_ClearedFlag), 0);
}

TEST_F(ActionTracks, SyncBodyStateHidesADeadBody) { BodyState(*this, 0); }

TEST_F(ActionTracks, SyncBodyStateShowsAKeptDeadBody) { BodyState(*this, 1); }


// A track that plays the action and at its end restarts the
// re-evaluation (stamped now, a new delay drawn) and hands over.
struct HandOver {
    const char* name;
    uint32_t track;
    // Whether decisions are open after the end, and whether track 3 is empty then.
    bool allows, clears;
    int32_t kit_after;   // the kit's action after the end (-1: unchanged)
};

// Runs the track twice over, first while action 41 plays and then past its end, and compares the
// outcome with the case.
void PlayThenHandOver(ActionTracks& t, const HandOver& c) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(t.Run(0, c.track));
    AI_EvalFunc_ACTActionSet_C(t.enemy, 41);
    t.I(EnemyBrain_mb_DecisionAllowed) = 1;
    t.I(EnemyBrain_mb_ReevaluateOn) = 1;
    t.I(EnemyBrain_mb_Engaged) = 0;
    // A stamp the clock does not give, so a restart that comes too early is seen at once.
    t.F(EnemyBrain_mf_ReappearDelay) = -100.0f;
    t.F(EnemyBrain_mf_ReevaluateDelay) = 0.0f;
    t.RunFrames(2);
    EXPECT_EQ(t.I(EnemyBrain_mb_DecisionAllowed), 0) << "forbidden while it plays";
    EXPECT_EQ(t.F(EnemyBrain_mf_ReappearDelay), -100.0f) << "no restart while it plays";
    ASSERT_NO_FATAL_FAILURE(t.SetLayerEnded(true));
    t.RunFrames(1);
    EXPECT_EQ(t.I(EnemyBrain_mb_DecisionAllowed), c.allows ? 1 : 0);
    EXPECT_EQ(t.Track(3) == nullptr, c.clears);
    // Compared exactly, since the stamp must be taken in the very frame that ends the action.
    EXPECT_EQ(t.F(EnemyBrain_mf_ReappearDelay), t.Now()) << "the re-evaluation restarted";
    // The delay is drawn, so the test can only ask that it is no longer the 0 set above.
    EXPECT_GT(t.F(EnemyBrain_mf_ReevaluateDelay), 0.0f);
    EXPECT_EQ(t.KitAction(), c.kit_after == -1 ? 41 : c.kit_after);
}

TEST_F(ActionTracks, PlayThenRestartAllowsRestartsAndClears) {
    PlayThenHandOver(*this, {"play then restart", EnemyBrain_C_Key_trk_PlayThenRestart, true, true, -1});
}

TEST_F(ActionTracks, DeathPlayDiesAtItsEnd) {
    // Decisions stay forbidden although track 3 is cleared, unlike the restart case before.
    PlayThenHandOver(*this, {"death play", EnemyBrain_C_Key_trk_DeathPlay, false, true, -1});
    EXPECT_EQ(I(EnemyBrain_mb_Dead), 1) << "it died";
    // Slot 2 was loaded with 0, so the corpse track there was put in by the death itself.
    EXPECT_EQ(Track(2), FunctionOf(EnemyBrain_C_Key_trk_Corpse));
}

TEST_F(ActionTracks, PlayThenAction88StartsActionEightyEight) {
    // Track 3 stays and decisions remain closed, because the end of action 41 leads straight into
    // action 88.
    PlayThenHandOver(*this, {"play then 88", EnemyBrain_C_Key_trk_PlayThenAction88, false, false, 88});
}

TEST_F(ActionTracks, PlayOnceAllowsAndClearsAtItsEnd) {
    ASSERT_NO_FATAL_FAILURE(Run(0, EnemyBrain_C_Key_trk_PlayOnce));
    AI_EvalFunc_ACTActionSet_C(enemy, 41);
    RunFrames(2);
    EXPECT_EQ(I(EnemyBrain_mb_DecisionAllowed), 0);
    EXPECT_NE(Track(3), nullptr);
    ASSERT_NO_FATAL_FAILURE(SetLayerEnded(true));
    RunFrames(1);
    EXPECT_EQ(I(EnemyBrain_mb_DecisionAllowed), 1);
    EXPECT_EQ(Track(3), nullptr);
}

TEST_F(ActionTracks, BlockStanceHoldsDecisionsWhileTheHurtRecoveryRuns) {
    ASSERT_NO_FATAL_FAILURE(Run(0, EnemyBrain_C_Key_trk_BlockStance));
    AI_EvalFunc_ACTActionSet_C(enemy, 30);
    F(EnemyBrain_mf_HurtRecovery) = 2.0f;
    F(EnemyBrain_mf_ActPause) = 1.0f;
    const struct {
        // Decisions are held only while the hurt is younger than 2 s and the pause is older than 1
        // s. Ages 0.5 and 1.5 hold them; 2.5 and 1.5 have outlasted the recovery; 0.5 and 0.5 are
        // still inside the pause.
        float hurt_age, pause_age;
        int32_t allowed;
    } cases[] = {{0.5f, 1.5f, 0}, {2.5f, 1.5f, 1}, {0.5f, 0.5f, 1}};
    for (const auto& c : cases) {
        // Stamps are set back from the current time; the one frame that follows adds about 0.017
        // s, too little to cross a limit.
        F(EnemyBrain_mf_HurtTime) = Now() - c.hurt_age;
        F(EnemyBrain_mf_ActPauseTime) = Now() - c.pause_age;
        // Reset for each case, so a status left by an allowed case cannot pass for a new one.
        I(EnemyBrain_mi_ActionStatus) = 0;
        RunFrames(1);
        EXPECT_EQ(I(EnemyBrain_mb_DecisionAllowed), c.allowed) << c.hurt_age << " " << c.pause_age;
        EXPECT_EQ(I(EnemyBrain_mi_ActionStatus), c.allowed ? 0x08010000 : 0);
    }
}

}  // namespace
