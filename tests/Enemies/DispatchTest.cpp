// The behaviour dispatcher, the kit action setter and the interrupt rule.

#include <functional>

#include "Enemies/DecisionFixture.h"
#include "GameScripts/Director/MatrixLayout.h"
#include "GameScripts/Enemies/EnemyBrainActions.h"
#include "GameScripts/Enemies/EnemyBrainDispatch.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"

namespace {

using enemydecide::DecisionTest;

// Puts the enemy into one known state, dispatches an action code or sets a kit action, then reads
// back the enemy's variables, its tracks and the director's marks. The members are public because
// the table's effect lambdas reach them through a Dispatch reference, which protected access would
// refuse from the derived test classes.
class Dispatch : public DecisionTest {
public:
    // Gives each field a start value that differs from what a dispatch is expected to write, so
    // that an untouched field cannot pass for a changed one. It needs a loaded enemy and has to
    // run again before each dispatched code, since a dispatch shifts the requests and rewrites the
    // counters.
    void Base() {
        // The two lists decide how plain numbers are routed in the table below: 61 (0x3d) ends on
        // the rest track and 100 (0x64) on the attack track.
        SetActions({61, 62}, {100});
        TargetFoe();
        I(EnemyBrain_mi_Life) = 5;
        // Three different codes, so that the shift can be followed: after an accepted code the
        // current 0x08000000 has become the previous one and 0x08020001 the one before it, while
        // 0x08020003 drops out.
        I(EnemyBrain_mi_ActionRequest) = 0x08000000;
        I(EnemyBrain_mi_PrevActionRequest) = 0x08020001;
        I(EnemyBrain_mi_PrevPrevActionRequest) = 0x08020003;
        // No row of the table expects 77, so finding it after a dispatch means that the state was
        // not written.
        I(EnemyBrain_mi_BehaviorState) = 77;
        I(EnemyBrain_mi_SpecialState) = 0;
        // Pending, the hit and block counts and the ability flags start nonzero, because the rows
        // that touch them check for a fall to 0.
        I(EnemyBrain_mb_RequestPending) = 1;
        I(EnemyBrain_mi_UnansweredHits) = 3;
        I(EnemyBrain_mi_BlockCount) = 3;
        I(EnemyBrain_mi_LastAttack) = -1;
        I(EnemyBrain_mi_AbilityFlags) = 0x20000;
        I(EnemyBrain_mb_Engaged) = 0;
        // The re-evaluation runs; its stamp lies in the past.
        I(EnemyBrain_mb_ReevaluateOn) = 1;
        F(EnemyBrain_mf_ReappearDelay) = -100.0f;
        F(EnemyBrain_mf_ReevaluateDelay) = 0.0f;
        // All three counters start at 5, which tells the counted kind from the rest: the counted
        // one drops to 0 and the others go on to 6.
        for (int k = 0; k < 3; ++k) E<int32_t>(EnemyBrain_mai_BehaviorsSince_Data, k) = 5;
        // Track 3 carries the behaviour. It starts empty, so a function found there later was put
        // there by the dispatch.
        InstanceOf(enemy)->apst_Tracks[3] = nullptr;
        int32_t ring = -1;
        MatrixLayout_AddActor(director, &ring, foe);  // the attacks on it are marked
        // The enemy holds the first slot of the foe's ring, ready to strike.
        SetObject(director, "mak_SlotHolder", enemy, kSlot + 5 * ring);
        // Ready is set to 1 so that an attack can be seen to take it back. Slots lie five to a
        // ring: ring 0 uses index 0 for its first slot, ring 1 uses index 5.
        SetInt(director, "mai_SlotReady", 1, kSlot + 5 * ring);
        foe_ring = ring;
        // Reset last, after the director call, so that the record a test reads starts with the
        // dispatch and not with this setup.
        TestRecorder_Reset();
    }
    bool Called(const char* stand_in) { return !CallsOf(stand_in).empty(); }
    static constexpr int kSlot = 0;
    int32_t foe_ring = -1;
    // Reads the same slot that Base filled, so it is meaningful only after Base has stored the
    // foe's ring; before that foe_ring is -1 and the index would be negative.
    int32_t SlotReady() const { return GetInt(director, "mai_SlotReady", kSlot + 5 * foe_ring); }
    // When the director last marked an attack on the foe.
    float MarkedOnFoe() const { return GetFloat(director, "mf_MarkedAttack0"); }
};

// Each row dispatches one code from the same start and checks what is common to accepted codes
// (returned code, shifted requests, track, state, kind), then runs its own lambda for the side
// effects particular to that action.
TEST_F(Dispatch, ActionNumbersGiveTrackStateKindAndEffects) {
    ASSERT_NO_FATAL_FAILURE(LoadEnemy());
    const struct {
        // The low half holds the action number: 0x04040064 is action 100, which is the value the
        // attack row then expects as the last attack.
        int32_t code;
        int32_t life;  // before
        uint32_t track;
        int32_t state, kind;
        std::function<void(Dispatch&)> effects;
    } cases[] = {
        {0x08000000, 0, EnemyBrain_C_Key_trk_RestWait, 10, 8192,
         [](Dispatch& t) { EXPECT_EQ(t.I(EnemyBrain_mi_Life), 10) << "a dead enemy that waits gets life 10"; }},
        {0x02040032, 0, EnemyBrain_C_Key_trk_RestWait, 10, 8192,
         [](Dispatch& t) { EXPECT_EQ(t.I(EnemyBrain_mi_Life), 10); }},
        {0x08000000, 4, EnemyBrain_C_Key_trk_RestWait, 10, 8192,
         [](Dispatch& t) { EXPECT_EQ(t.I(EnemyBrain_mi_Life), 4); }},
        {0x08020001, 5, EnemyBrain_C_Key_Track596, 12, 32,
         [](Dispatch& t) { EXPECT_EQ(t.I(EnemyBrain_mb_FastAnim), 1); }},
        {0x0408005e, 5, EnemyBrain_C_Key_trk_TeleportAttack, 80, 32,
         [](Dispatch& t) {
             EXPECT_EQ(t.I(EnemyBrain_mb_RequestPending), 0);
             EXPECT_EQ(t.MarkedOnFoe(), t.Now()) << "the attack on the foe marked";
         }},
        {0x0800003d, 0, EnemyBrain_C_Key_trk_RestPlay, 120, 8192,
         [](Dispatch& t) {
             EXPECT_EQ(t.I(EnemyBrain_mb_RequestPending), 0);
             EXPECT_EQ(t.I(EnemyBrain_mi_Life), 10);
         }},
        {0x04040064, 5, EnemyBrain_C_Key_trk_AttackPlay, 50, 16,
         [](Dispatch& t) {
             // Base left -1 here, so 100 can only come from the low half of the code 0x04040064.
             EXPECT_EQ(t.I(EnemyBrain_mi_LastAttack), 100);
             EXPECT_EQ(t.I(EnemyBrain_mb_RequestPending), 0);
             EXPECT_EQ(t.I(EnemyBrain_mi_UnansweredHits), 0);
             EXPECT_EQ(t.I(EnemyBrain_mi_BlockCount), 0);
             EXPECT_EQ(t.E<int32_t>(EnemyBrain_mai_BehaviorsSince_Data, 2), 0) << "an attack is counted";
             EXPECT_EQ(t.E<int32_t>(EnemyBrain_mai_BehaviorsSince_Data, 0), 6);
             // The loop below filled the whole history with the foe before the dispatch, so zeros
             // show that it was cleared and not merely empty from the start.
             for (int i = 0; i < EnemyBrain_C_HitHistorySize; ++i)
                 EXPECT_EQ(t.E<uint32_t>(EnemyBrain_ai_HitHistory_Data, i), 0u) << "the hit history is forgotten";
             // The director knows the enemy strikes: its slot is not ready
             // until the attack ends.
             EXPECT_EQ(t.SlotReady(), 0);
         }},
        {0x02020013, 5, EnemyBrain_C_Key_trk_StepPlay, 90, 32,
         [](Dispatch& t) {
             EXPECT_EQ(t.F(EnemyBrain_mf_GuardTime), t.Now());
             EXPECT_EQ(t.I(EnemyBrain_mb_FastAnim), 1);
             EXPECT_EQ(t.E<int32_t>(EnemyBrain_mai_BehaviorsSince_Data, 0), 0) << "a step is counted";
             EXPECT_EQ(t.E<int32_t>(EnemyBrain_mai_BehaviorsSince_Data, 2), 6);
         }},
        {0x02040079, 5, EnemyBrain_C_Key_Track606, 155, 2,
         [](Dispatch& t) {
             EXPECT_EQ(t.I(EnemyBrain_mi_SpecialState), 2);
             EXPECT_EQ(t.I(EnemyBrain_mi_KnockHits), 0);
             // The re-evaluation restarted: stamped now, a new delay drawn.
             EXPECT_EQ(t.F(EnemyBrain_mf_ReappearDelay), t.Now());
             // Only the sign is checked, as the new delay is drawn; Base had set it to 0.
             EXPECT_GT(t.F(EnemyBrain_mf_ReevaluateDelay), 0.0f);
         }},
        {0x0804001e, 5, EnemyBrain_C_Key_trk_BlockStance, 70, 512,
         [](Dispatch& t) { EXPECT_EQ(t.I(EnemyBrain_mi_AbilityFlags), 0); }},
        {0x02080017, 5, EnemyBrain_C_Key_trk_ParryWatch, 150, 16,
         [](Dispatch& t) {
             EXPECT_EQ(t.F(EnemyBrain_mf_KnockStartTime), t.Now());
             EXPECT_EQ(t.I(EnemyBrain_mi_BlockCount), 0);
         }},
        {0x0208004a, 5, EnemyBrain_C_Key_Track611, 160, 2048,
         [](Dispatch& t) {
             EXPECT_EQ(t.I(EnemyBrain_mi_Life), 0);
             EXPECT_EQ(t.I(EnemyBrain_mi_SpecialState), 10);
             // Track 3 is left out here because it holds the new behaviour, which the common
             // checks cover.
             for (int track : {1, 2, 4}) EXPECT_EQ(t.Track(track), nullptr) << "side track " << track;
             EXPECT_NE(t.Track(0), nullptr) << "the message track stays";
         }},
        {0x08080054, 5, EnemyBrain_C_Key_trk_DownEnd, 151, 4,
         [](Dispatch& t) { EXPECT_EQ(t.I(EnemyBrain_mi_SpecialState), 8); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.code);
        Base();
        // Has to follow Base, which sets life to 5; the rows with life 0 depend on this to show
        // the refill to 10.
        I(EnemyBrain_mi_Life) = c.life;
        for (int i = 0; i < EnemyBrain_C_HitHistorySize; ++i) E<uint32_t>(EnemyBrain_ai_HitHistory_Data, i) = Ref(foe);
        // Every track busy, so that the ones an action clears show.
        for (int track = 0; track < 5; ++track)
            if (track != 3) InstanceOf(enemy)->apst_Tracks[track] = FunctionOf(EnemyBrain_C_Key_trk_RestWait);
        int32_t out = 0;
        EnemyBrain_fn_DispatchBehavior(enemy, &out, c.code);
        // The output is the code in force after the call: the new one when it is accepted, the
        // standing request when it is not.
        EXPECT_EQ(out, c.code);
        EXPECT_EQ(I(EnemyBrain_mi_ActionRequest), c.code);
        EXPECT_EQ(I(EnemyBrain_mi_PrevActionRequest), 0x08000000);
        EXPECT_EQ(I(EnemyBrain_mi_PrevPrevActionRequest), 0x08020001);
        EXPECT_EQ(Track(3), FunctionOf(c.track));
        EXPECT_EQ(I(EnemyBrain_mi_BehaviorState), c.state);
        EXPECT_EQ(I(EnemyBrain_mi_BehaviorKind), c.kind);
        c.effects(*this);
    }
}

// Number 99 (0x63) has no behaviour, so the call must report once and leave the requests
// unshifted: the previous code is still 0x08020001, not 0x08000000.
TEST_F(Dispatch, AnUnknownNumberKeepsTrackStateAndCode) {
    ASSERT_NO_FATAL_FAILURE(LoadEnemy());
    Base();
    AI_Function* before = FunctionOf(EnemyBrain_C_Key_trk_RestWait);
    // Base empties track 3, so a function is placed there first; otherwise a kept track could not
    // be told from a cleared one.
    InstanceOf(enemy)->apst_Tracks[3] = before;
    int32_t out = 0;
    EnemyBrain_fn_DispatchBehavior(enemy, &out, 0x02020063);
    EXPECT_EQ(out, 0x08000000);
    EXPECT_EQ(I(EnemyBrain_mi_ActionRequest), 0x08000000);
    EXPECT_EQ(I(EnemyBrain_mi_PrevActionRequest), 0x08020001);
    EXPECT_EQ(I(EnemyBrain_mi_BehaviorState), 77);
    EXPECT_EQ(Track(3), before);
    EXPECT_EQ(Reports(), std::vector<std::string>{"AI Error: Behavior NOT supported in this actor. Tell An Engineer"});
}

TEST_F(Dispatch, TheTeleportSoundWaitsForNoCinematic) {
    ASSERT_NO_FATAL_FAILURE(LoadEnemy());
    // With a cinematic running the behaviour is dispatched all the same.
    Base();
    // One running cinematic is the only difference from the teleport row of the table, and state
    // and track must come out the same as there.
    SetInt(Object(EnemyBrain_C_Obj_Global), "mi_CinematicCount", int32_t(1));
    int32_t out = 0;
    EnemyBrain_fn_DispatchBehavior(enemy, &out, 0x0408005e);
    EXPECT_EQ(I(EnemyBrain_mi_BehaviorState), 80);
    EXPECT_EQ(Track(3), FunctionOf(EnemyBrain_C_Key_trk_TeleportAttack));
}

// The top bit is taken off before the range check and the store: 0x80000014 sets action 20, and
// 0x800001f5 is refused just like 501. The value -1 has a report of its own. An engaged enemy gets
// its action shifted by 150, so 5 becomes 155.
TEST_F(Dispatch, SetActionRefusesBadNumbersAndShiftsWhenEngaged) {
    ASSERT_NO_FATAL_FAILURE(LoadEnemy());
    const struct {
        int32_t value;
        int32_t engaged;
        int32_t cinematic_code;
        // A cinematic action that does not match the enemy's cinematic code is replaced by 16 and
        // still set, along with a report. The shift comes after the replacement: 130 with code 7
        // gives 16, or 166 when engaged.
        int32_t kit;  // the kit's action afterwards (-2: unchanged)
        const char* report;
    } cases[] = {
        {-1, 0, 0, -2, "AI Error: Invalid Action"},
        {501, 0, 0, -2, "AI Error: Invalid Action: The Action mask was probably not called"},
        {int32_t(0x800001f5u), 0, 0, -2, "AI Error: Invalid Action: The Action mask was probably not called"},
        {5, 0, 0, 5, nullptr},
        {5, 1, 0, 155, nullptr},
        {130, 0, 7, 16, "AI Error: trying to setup a cinematic action who's not existing"},
        {130, 1, 7, 166, "AI Error: trying to setup a cinematic action who's not existing"},
        {130, 0, 130, 130, nullptr},
        {int32_t(0x80000014u), 0, 0, 20, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        // Action 1 is the mark for a refused value, as no accepted row ends on it.
        AI_EvalFunc_ACTActionSet_C(enemy, 1);
        Reports().clear();
        I(EnemyBrain_mb_Engaged) = c.engaged;
        I(EnemyBrain_mi_CinematicCode) = c.cinematic_code;
        EnemyBrain_fn_SetAction(enemy, c.value);
        EXPECT_EQ(KitAction(), c.kit == -2 ? 1 : c.kit);
        if (c.report) {
            EXPECT_EQ(Reports(), std::vector<std::string>{c.report});
        } else {
            EXPECT_TRUE(Reports().empty());
        }
    }
}

// The steps build on one another: the kit starts at action 3, the first two steps stay on it, and
// the last moves to 4. Reordering them would turn a repeat into a change.
TEST_F(Dispatch, SetActionResetsTheFrequencyOnAChangeOrARestart) {
    ASSERT_NO_FATAL_FAILURE(LoadEnemy());
    AI_EvalFunc_ACTActionSet_C(enemy, 3);
    // The reset takes the action it saw; the turn rates set the factor.
    const struct {
        const char* what;
        int32_t action;
        int32_t seen;  // mi_AnimAction afterwards (-5: no reset)
    } steps[] = {
        {"the same action", 3, -5},
        {"the same action restarted", int32_t(0x80000003u), 3},
        {"another action", 4, 4},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        // Both marks are values the call would not leave behind: -5 surviving means no reset, and
        // -1 surviving would mean that the turn rates were skipped.
        I(EnemyBrain_mi_AnimAction) = -5;
        F(EnemyBrain_mf_TurnFactor) = -1.0f;
        EnemyBrain_fn_SetAction(enemy, s.action);
        EXPECT_EQ(I(EnemyBrain_mi_AnimAction), s.seen);
        EXPECT_EQ(F(EnemyBrain_mf_TurnFactor), 1.0f) << "the turn rates are set every time";
        if (s.seen != -5) {
            // The reset takes the base frequency from animation layer 0, so the two are compared
            // directly instead of with a fixed number.
            EXPECT_EQ(F(EnemyBrain_mf_BaseAnimFrequency), AI_EvalFunc_ANILayerFrequencyGet_C(enemy, 0));
        }
    }
}

// Shares the enemy setup but not Base, since each row below sets the fields it depends on itself.
class Interrupt : public DecisionTest {};

// Level 20 stands in the rows where the current behaviour holds; 5 and 2 stand where a condition
// lets it give way. Most rows come in near pairs that differ in a single field, which shows that
// this field decides the level.
TEST_F(Interrupt, LevelsFromTheCurrentCodeTheCandidateAndTheState) {
    ASSERT_NO_FATAL_FAILURE(LoadEnemy());
    SetActions({61}, {100});
    // The two steps share the upper half 0x0202 and differ only in their number, 19 against 20, so
    // neither outranks the other; the higher code has 0x0808 there.
    constexpr int32_t kStep19 = 0x02020013, kStep20 = 0x02020014, kHigher = 0x08080058;
    constexpr int32_t kStagger25 = 0x02040019, kWait = 0x08000000;
    const struct {
        const char* name;
        int32_t current, status, candidate;
        // Time since the enemy last stood on ground, subtracted from now below. With the same hit
        // bits, an age of 1 gives level 2 and an age of 0 gives 20, unless the behaviour state is
        // 14, where the age no longer matters.
        float ground_age;
        // A front cell of 0x20 lowers the level from 20 to 5, but a pending request brings it back
        // to 20.
        int32_t state_flags, behavior_state, cell_front, request_pending;
        bool ended;
        // The idle column matters to a wait at the path point: a busy director gives level 2, an
        // idle one 20.
        int32_t at_path_point, idle;
        int32_t level;
        // Defaults to 0 so that only the last two rows name it. With 0x2000 set a wait gets level
        // 5, while a step stays at 20.
        uint16_t item_value = 0;  // of the kit's next item
    } cases[] = {
        {"same priority keeps", kStep19, 0x02000000, kStep20, 0, 0, 90, 0, 0, false, 0, 1, 20},
        {"higher priority switches", kStep19, 0x02000000, kHigher, 0, 0, 90, 0, 0, false, 0, 1, 5},
        {"never interrupt", kStep19, 0x02000000, kHigher, 0, 0x38000, 90, 0, 0, false, 0, 1, 20},
        {"ended attack-status code", kStep19, 0x02000000, kStep20, 0, 0, 90, 0, 0, true, 0, 1, 5},
        {"in the air with hit bits", kStep19, 0x08000000, kStep20, 1.0f, 0x100, 90, 0, 0, false, 0, 1, 2},
        {"on the ground with hit bits", kStep19, 0x08000000, kStep20, 0, 0x100, 90, 0, 0, false, 0, 1, 20},
        {"falling state", kStep19, 0x08000000, kStep20, 1.0f, 0x100, 14, 0, 0, false, 0, 1, 20},
        {"blocked ahead", kStep19, 0x08000000, kStep20, 0, 0, 90, 0x20, 0, false, 0, 1, 5},
        {"blocked ahead, request pending", kStep19, 0x08000000, kStep20, 0, 0, 90, 0x20, 1, false, 0, 1, 20},
        {"stagger still playing", kStagger25, 0x02000000, kHigher, 0, 0, 150, 0, 0, false, 0, 1, 20},
        {"stagger ended", kStagger25, 0x02000000, kHigher, 0, 0, 150, 0, 0, true, 0, 1, 5},
        {"teleport state", kStep19, 0x02000000, kHigher, 0, 0, 80, 0, 0, true, 0, 1, 20},
        {"wait at the path point, director busy", kStep19, 0x08000000, kWait, 0, 0, 90, 0, 0, false, 1, 0, 2},
        {"wait at the path point, director idle", kStep19, 0x08000000, kWait, 0, 0, 90, 0, 0, false, 1, 1, 20},
        {"next item lets a wait through", kStep19, 0x08000000, kWait, 0, 0, 90, 0, 0, false, 0, 1, 5, 0x2000},
        {"next item flag, not a wait", kStep19, 0x08000000, kStep20, 0, 0, 90, 0, 0, false, 0, 1, 20, 0x2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestRecorder_Reset();
        // At the path point: no path left to walk; else one far ahead.
        I(EnemyBrain_mi_PathIndex) = c.at_path_point ? -1 : 0;
        E<MATH_tdst_Vector>(EnemyBrain_mav_PathPoints_Data, 0) = {9.0f, 9.0f, 0.0f};
        // The column is turned round here: idle 1 is written as busy 0.
        SetInt(Object(EnemyBrain_C_Obj_ActorDirector), "mi_Busy", c.idle != 0 ? 0 : 1);
        I(EnemyBrain_mi_ActionRequest) = c.current;
        I(EnemyBrain_mi_ActionStatus) = c.status;
        I(EnemyBrain_mi_StateFlags) = c.state_flags;
        I(EnemyBrain_mi_BehaviorState) = c.behavior_state;
        I(EnemyBrain_mi_CellFront) = c.cell_front;
        I(EnemyBrain_mb_RequestPending) = c.request_pending;
        // These flags are held at 0 in each row so that they cannot carry over or tip the level.
        I(EnemyBrain_mi_ApproachFlags) = 0;
        I(EnemyBrain_mi_ReportInterruptFlags) = 0;
        F(EnemyBrain_mf_LastGroundTime) = Now() - c.ground_age;
        // A fatal failure inside a helper leaves only that helper; the macro also ends the test,
        // so no level is judged on a half-prepared row.
        ASSERT_NO_FATAL_FAILURE(SetItemValues(c.item_value));
        ASSERT_NO_FATAL_FAILURE(SetLayerEnded(c.ended));
        // No row expects -1, so a call that wrote nothing would show.
        int32_t level = -1;
        EnemyBrain_fn_iGetInterruptLevel(enemy, &level, c.candidate);
        EXPECT_EQ(level, c.level);
    }
}

}  // namespace
