// The creature cycle: its mode steps through the played, timed and held
// tracks, the walk and the idle between its two objects, its message; the
// family's track that ends itself and its message-box track.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EnemyFixture.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIenablemessages.h"
#include "GameScripts/AIkeytable.h"
#include "GameScripts/Enemies/CreatureCycle.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using enemytest::EnemyTest;

// Serves twice: as the functions the creature is loaded with, and as the list TrackKey searches. A
// track that can end up in slot 2 has to be listed here, or TrackKey reports it as 1.
const std::vector<uint32_t> kKeys = {
    CreatureCycle_C_Key_trk_Messages, CreatureCycle_C_Key_trk_PlayA4, CreatureCycle_C_Key_trk_PlayA2,
    CreatureCycle_C_Key_trk_Timer,    CreatureCycle_C_Key_trk_Rise,   CreatureCycle_C_Key_trk_Walk,
    CreatureCycle_C_Key_trk_Idle,     CreatureCycle_C_Key_trk_HoldA6, CreatureCycle_C_Key_trk_HoldA4,
    CreatureCycle_C_Key_trk_SetPlayer,
};

float Now() { return AI_EvalFunc_TIMEGet_C(); }

// Drives the creature one track at a time. Put places a track in slot 2, Run calls its code,
// EndAnimation marks the action as finished, and TrackKey then tells which track took over. These
// tests do not call RunFrames: waits are tested by setting the start times back.
class CreatureCycleModel : public EnemyTest {
protected:
    // The creature at the origin with a kit of 10 actions, its first object
    // "A" and second object "B" (both far), the player.
    void Build(std::vector<std::string> values = {}, bool second = true) {
        scriptmodel::ModelObject c;
        c.name = "Creature";
        c.layout = "CreatureCycle";
        c.functions = kKeys;
        c.actions = 10;
        c.values = std::move(values);
        Add(c);
        AddPlain("A", {10.0f, 0.0f, 0.0f});
        AddPlain("B", {-10.0f, 0.0f, 0.0f});
        AddPlain("Player", {0.0f, 15.0f, 0.0f});
        ASSERT_NO_FATAL_FAILURE(Load());
        me = Object("Creature");
        a = Object("A");
        b = Object("B");
        // Main actor 0 is the one the SetPlayer track copies into mo_Player.
        AI_EvalFunc_AIMainActorSet_C(Object("Player"), 0);
        AI_EvalFunc_MSGBoxEnable_C(me);
        SetObject(me, "mk_FirstObject", a);
        if (second) SetObject(me, "mk_SecondObject", b);
    }
    // Turns a key into the pointer a track slot holds, for setting slots and for comparing them.
    static AI_Function* Function(uint32_t key) {
        return static_cast<AI_Function*>(plat::FromEngineAddress(AI_ResolveKey(AI_REF_Function, key)));
    }
    // Names the track in slot 2 by its key, so that a failed comparison is readable: 0 means the
    // slot is empty, 1 that it holds a function missing from kKeys.
    uint32_t TrackKey() const {
        const AI_Function* f = InstanceOf(me)->apst_Tracks[2];
        if (!f) return 0;
        for (uint32_t key : kKeys)
            if (Function(key) == f) return key;
        return 1;
    }
    // Step 0 makes the next Run the starting one. The default mode 9 is not among the modes the
    // tracks are expected to set, so finding it again proves that the mode was left alone.
    void Put(uint32_t key, int32_t mode = 9) {
        // Setting a track works on the current object, so the creature is made current for the
        // call.
        AI_ProcedureContext context(me);
        AI_EvalFunc_AITrackSet_C(2, Function(key));
        SetInt(me, "mi_Step", 0);
        SetInt(me, "mi_State", mode);
    }
    // Calls the given function, not whatever slot 2 holds, so the caller has to pass the code that
    // belongs to the key it has put there.
    void Run(int32_t (*track)()) { RunAs(me, track, 2); }
    int32_t Action() const { return AI_EvalFunc_ACTCurrentActionGet_C(me); }
    void SetAction(int32_t action) { AI_EvalFunc_ACTActionSet_C(me, action); }
    // Sets the ended flag on layer 0 by hand, which is what the tracks wait for, so no animation
    // has to be played out. A missing layer is a fatal failure, hence the wrapped calls.
    void EndAnimation() {
        ANI_tdst_Layer* layer = ANI_Layer(OBJ_pst_GetAnimData(me), 0);
        ASSERT_NE(layer, nullptr);
        layer->uw_Flags |= ANI_C_LayerEnded;
    }
    bool Ended() const { return (ANI_Layer(OBJ_pst_GetAnimData(me), 0)->uw_Flags & ANI_C_LayerEnded) != 0; }
    void Place(OBJ_tdst_GameObject* o, MATH_tdst_Vector at) { AI_EvalFunc_OBJPosSet_C(o, &at); }

    OBJ_tdst_GameObject* me = nullptr;
    OBJ_tdst_GameObject* a = nullptr;
    OBJ_tdst_GameObject* b = nullptr;
};

TEST_F(CreatureCycleModel, LayoutIsSound) { EXPECT_TRUE(AI_LayoutFaults(CreatureCycle_gst_Layout).empty()); }

TEST_F(CreatureCycleModel, PlayedTracksStartTheirActionAndHandOverAtItsEnd) {
    ASSERT_NO_FATAL_FAILURE(Build());
    struct Case {
        const char* what;
        uint32_t key;
        int32_t (*track)();
        int32_t action, branch;
        int32_t mode;
        uint32_t next;
        int32_t pending;  // mi_TimerPending afterwards
    };
    // mb_Branch chooses the way on. After action 4 it leads to PlayA2 in mode 4 when set, and to
    // the idle in mode 1 when not; after action 2 to the timer in mode 5, or to the walk in mode
    // 0. The rise goes to PlayA4 in mode 3 and also marks the timer as pending.
    const Case cases[] = {
        {"A4, branch", CreatureCycle_C_Key_trk_PlayA4, CreatureCycle_trk_PlayA4, 4, 1, 4, CreatureCycle_C_Key_trk_PlayA2, 0},
        {"A4", CreatureCycle_C_Key_trk_PlayA4, CreatureCycle_trk_PlayA4, 4, 0, 1, CreatureCycle_C_Key_trk_Idle, 0},
        {"A2, branch", CreatureCycle_C_Key_trk_PlayA2, CreatureCycle_trk_PlayA2, 2, 1, 5, CreatureCycle_C_Key_trk_Timer, 0},
        {"A2", CreatureCycle_C_Key_trk_PlayA2, CreatureCycle_trk_PlayA2, 2, 0, 0, CreatureCycle_C_Key_trk_Walk, 0},
        {"rise", CreatureCycle_C_Key_trk_Rise, CreatureCycle_trk_Rise, 7, 1, 3, CreatureCycle_C_Key_trk_PlayA4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Action 9 is not one these tracks start, so the action found after the first run must
        // come from the track.
        SetAction(9);
        Put(c.key);
        SetInt(me, "mb_Branch", c.branch);
        // Cleared for each case, so a 1 found at the end was set by the track itself.
        SetInt(me, "mi_TimerPending", 0);
        Run(c.track);
        EXPECT_EQ(Action(), c.action);
        EXPECT_EQ(GetInt(me, "mi_Step"), 1);
        // While the action plays nothing changes.
        ASSERT_FALSE(Ended());
        // The second run comes before the animation has ended and must change neither the track
        // nor the mode.
        Run(c.track);
        EXPECT_EQ(TrackKey(), c.key);
        EXPECT_EQ(GetInt(me, "mi_State"), 9);
        ASSERT_NO_FATAL_FAILURE(EndAnimation());
        // Only with the ended flag set does the track hand over, with the step back at 0 so that
        // the next track begins with its start.
        Run(c.track);
        EXPECT_EQ(GetInt(me, "mi_State"), c.mode);
        EXPECT_EQ(GetInt(me, "mi_Step"), 0);
        EXPECT_EQ(TrackKey(), c.next);
        EXPECT_EQ(GetInt(me, "mi_TimerPending"), c.pending);
    }
}

TEST_F(CreatureCycleModel, TheTimerWaitsThenPlaysEightAndHoldsSix) {
    ASSERT_NO_FATAL_FAILURE(Build({"mf_WaitDuration 2", "mb_Branch 1"}));
    SetAction(1);
    Put(CreatureCycle_C_Key_trk_Timer);
    // With a wait of 2, an age of 1.9 leaves the action and the step alone; an age of exactly 2
    // ends the wait.
    SetFloat(me, "mf_WaitStart", Now() - 1.9f);
    Run(CreatureCycle_trk_Timer);
    EXPECT_EQ(Action(), 1);
    EXPECT_EQ(GetInt(me, "mi_Step"), 0);
    SetFloat(me, "mf_WaitStart", Now() - 2.0f);
    Run(CreatureCycle_trk_Timer);
    EXPECT_EQ(Action(), 8);
    // The branch was built as 1: the end of the wait uses it up, at the moment action 8 starts and
    // not when it finishes.
    EXPECT_EQ(GetInt(me, "mb_Branch"), 0);
    EXPECT_EQ(GetInt(me, "mi_Step"), 1);
    // Action 8 is still playing, so the timer track has to keep its slot.
    Run(CreatureCycle_trk_Timer);
    EXPECT_EQ(TrackKey(), CreatureCycle_C_Key_trk_Timer);
    ASSERT_NO_FATAL_FAILURE(EndAnimation());
    Run(CreatureCycle_trk_Timer);
    EXPECT_EQ(GetInt(me, "mi_State"), 2);
    EXPECT_EQ(TrackKey(), CreatureCycle_C_Key_trk_HoldA6);
}

TEST_F(CreatureCycleModel, HoldsKeepTheirActionForTheirTimeThenRise) {
    ASSERT_NO_FATAL_FAILURE(Build({"mf_Hold6Duration 3", "mf_Hold4Duration 1"}));
    struct Case {
        uint32_t key;
        int32_t (*track)();
        int32_t action;
        float duration;
    };
    const Case cases[] = {
        {CreatureCycle_C_Key_trk_HoldA6, CreatureCycle_trk_HoldA6, 6, 3.0f},
        {CreatureCycle_C_Key_trk_HoldA4, CreatureCycle_trk_HoldA4, 4, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        SetAction(0);
        Put(c.key, 2);
        Run(c.track);
        EXPECT_EQ(Action(), c.action);
        // The first run stamps the start of the hold, so the test can set that time back only
        // after it.
        EXPECT_EQ(GetFloat(me, "mf_HoldStart"), Now());
        // A tenth short of the duration, for example 2.9 of 3 for action 6: the hold goes on.
        SetFloat(me, "mf_HoldStart", Now() - c.duration + 0.1f);
        Run(c.track);
        EXPECT_EQ(GetInt(me, "mi_State"), 2);
        EXPECT_EQ(TrackKey(), c.key);
        // The full time ends the hold. The animation is not marked as ended here, so it is the
        // time alone that counts.
        SetFloat(me, "mf_HoldStart", Now() - c.duration);
        Run(c.track);
        EXPECT_EQ(GetInt(me, "mi_State"), 6);
        EXPECT_EQ(GetInt(me, "mi_Step"), 0);
        EXPECT_EQ(TrackKey(), CreatureCycle_C_Key_trk_Rise);
    }
}

TEST_F(CreatureCycleModel, MessageThreeStartsTheWalkOthersAreDropped) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Put(CreatureCycle_C_Key_trk_Idle, 4);
    // A step other than 0, so that its reset by the walk message can be seen.
    SetInt(me, "mi_Step", 1);
    // The right type with a wrong id, then the right id with a wrong type. Both are taken out in a
    // single run and neither changes the track or the mode.
    AI_EvalFunc_MSGSendId_C(me, 7, 4);
    AI_EvalFunc_MSGSendId_C(me, 2, 3);
    RunAs(me, CreatureCycle_trk_Messages, 0);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(me), 0);
    EXPECT_EQ(TrackKey(), CreatureCycle_C_Key_trk_Idle);
    EXPECT_EQ(GetInt(me, "mi_State"), 4);
    // Only type 7 together with id 3 starts the walk, whatever track was in the slot.
    AI_EvalFunc_MSGSendId_C(me, 7, 3);
    RunAs(me, CreatureCycle_trk_Messages, 0);
    EXPECT_EQ(TrackKey(), CreatureCycle_C_Key_trk_Walk);
    EXPECT_EQ(GetInt(me, "mi_State"), 0);
    EXPECT_EQ(GetInt(me, "mi_Step"), 0);
}

TEST_F(CreatureCycleModel, SetPlayerTakesMainActorZero) {
    ASSERT_NO_FATAL_FAILURE(Build());
    RunAs(me, CreatureCycle_trk_SetPlayer, 1);
    EXPECT_EQ(GetObject(me, "mo_Player"), Object("Player"));
}

TEST_F(CreatureCycleModel, TheWalkEndsNearItsObjects) {
    struct Case {
        const char* what;
        float ax, bx;  // where A and B stand on the x axis (the creature at 0)
        bool second, alert, ended;
        int32_t mode;   // -1: walks on
        uint32_t next;
    };
    // Two distances apply. At the end of a walk cycle an object nearer than 5 stops the walk, and
    // exactly 5 is still far; during the cycle only one nearer than 2 does. An alert counts at the
    // cycle's end alone, where it goes before nearness: with both objects 1 away the timer
    // follows, not PlayA4. An object that is not linked is ignored, so B at 1 does not stop the
    // walk.
    const Case cases[] = {
        {"both far, cycle ends: walks again", 5.5f, -5.5f, true, false, true, -1, CreatureCycle_C_Key_trk_Walk},
        {"A within 5 at the cycle's end", 4.9f, -9.0f, true, false, true, 3, CreatureCycle_C_Key_trk_PlayA4},
        {"B within 5 at the cycle's end", 9.0f, -4.9f, true, false, true, 3, CreatureCycle_C_Key_trk_PlayA4},
        {"exactly 5 is far", 5.0f, -5.0f, true, false, true, -1, CreatureCycle_C_Key_trk_Walk},
        {"alerted at the cycle's end", 1.0f, -1.0f, true, true, true, 5, CreatureCycle_C_Key_trk_Timer},
        {"A within 2 while walking", 1.9f, -9.0f, true, false, false, 3, CreatureCycle_C_Key_trk_PlayA4},
        {"B within 2 while walking", 9.0f, -1.9f, true, false, false, 3, CreatureCycle_C_Key_trk_PlayA4},
        {"both within 5 while walking: on", 3.0f, -3.0f, true, false, false, -1, CreatureCycle_C_Key_trk_Walk},
        {"alerted while walking: on", 9.0f, -9.0f, true, true, false, -1, CreatureCycle_C_Key_trk_Walk},
        {"no second object, A far", 9.0f, -1.0f, false, false, true, -1, CreatureCycle_C_Key_trk_Walk},
        {"no second object, A near", 4.0f, -9.0f, false, false, true, 3, CreatureCycle_C_Key_trk_PlayA4},
    };
    ASSERT_NO_FATAL_FAILURE(Build());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetInt(me, "mi_Alert", c.alert ? 1 : 0);
        SetObject(me, "mk_SecondObject", c.second ? b : nullptr);
        // The heights differ on purpose. With A at x 4.9 and 3 higher, the straight distance is
        // about 5.75, yet the case counts as near: only the horizontal distance matters.
        Place(a, {c.ax, 0.0f, 3.0f});
        Place(b, {c.bx, 0.0f, -2.0f});
        SetAction(0);
        Put(CreatureCycle_C_Key_trk_Walk, 0);
        // The first run starts action 5; the distances are judged from the second run on.
        Run(CreatureCycle_trk_Walk);
        EXPECT_EQ(Action(), 5);
        if (c.ended) {
            ASSERT_NO_FATAL_FAILURE(EndAnimation());
        }
        Run(CreatureCycle_trk_Walk);
        EXPECT_EQ(TrackKey(), c.next);
        // Walking on keeps the mode and the step. At a cycle's end the action is started again,
        // which is why the ended flag must be gone.
        if (c.mode < 0) {
            EXPECT_EQ(GetInt(me, "mi_State"), 0);
            EXPECT_EQ(GetInt(me, "mi_Step"), 1);
            EXPECT_EQ(Action(), 5);
            if (c.ended) {
                EXPECT_FALSE(Ended()) << "a new cycle";
            }
        } else {
            EXPECT_EQ(GetInt(me, "mi_State"), c.mode);
            EXPECT_EQ(GetInt(me, "mi_Step"), 0);
        }
    }
}

TEST_F(CreatureCycleModel, TheIdleWaitsOutItsTimerThenSetsOffWhenAlertedOrLeftBehind) {
    struct Case {
        const char* what;
        bool second, alert, pending;
        float timer_age, ax, bx;
        int32_t mode;  // -1: idles on
        uint32_t next;
    };
    // The pending timer is looked at first. At an age of 4 it has run out and the idle starts over
    // in mode 1, although the creature is alerted; at 3.9 it holds the creature back even with
    // both objects 9 away. Without a pending timer an alert sets it off, and so do two objects
    // that are both beyond 8. A single linked object never does so by distance, not even at 12.
    const Case cases[] = {
        {"timer run out: idles anew in mode 1", true, true, true, 4.0f, 1.0f, -1.0f, 1, CreatureCycle_C_Key_trk_Idle},
        {"timer running: idles, even alerted", true, true, true, 3.9f, 9.0f, -9.0f, -1, CreatureCycle_C_Key_trk_Idle},
        {"alerted", true, true, false, 0.0f, 1.0f, -1.0f, 4, CreatureCycle_C_Key_trk_PlayA2},
        {"both beyond 8", true, false, false, 0.0f, 8.1f, -8.1f, 4, CreatureCycle_C_Key_trk_PlayA2},
        {"one within 8", true, false, false, 0.0f, 8.1f, -7.9f, -1, CreatureCycle_C_Key_trk_Idle},
        {"no second object, A far: stays", false, false, false, 0.0f, 12.0f, -12.0f, -1, CreatureCycle_C_Key_trk_Idle},
        {"no second object, alerted", false, true, false, 0.0f, 12.0f, -12.0f, 4, CreatureCycle_C_Key_trk_PlayA2},
    };
    ASSERT_NO_FATAL_FAILURE(Build({"mf_WaitDuration 4"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetInt(me, "mi_Alert", c.alert ? 1 : 0);
        SetObject(me, "mk_SecondObject", c.second ? b : nullptr);
        Place(a, {c.ax, 0.0f, 0.0f});
        Place(b, {c.bx, 0.0f, 0.0f});
        SetInt(me, "mi_TimerPending", c.pending ? 1 : 0);
        SetFloat(me, "mf_WaitStart", Now() - c.timer_age);  // the timer's start
        SetAction(0);
        // Mode 3 is not one the idle is expected to set, so a 3 afterwards means that it idled on.
        Put(CreatureCycle_C_Key_trk_Idle, 3);
        Run(CreatureCycle_trk_Idle);
        EXPECT_EQ(Action(), 3);
        EXPECT_EQ(GetInt(me, "mi_Step"), 1);
        // While the idle animation plays it only idles.
        Run(CreatureCycle_trk_Idle);
        // The run before this came with the animation still playing, so not even an alert or a
        // timer that has run out has any effect yet.
        EXPECT_EQ(GetInt(me, "mi_State"), 3);
        ASSERT_NO_FATAL_FAILURE(EndAnimation());
        Run(CreatureCycle_trk_Idle);
        EXPECT_EQ(TrackKey(), c.next);
        EXPECT_EQ(GetInt(me, "mi_State"), c.mode < 0 ? 3 : c.mode);
        // Idling on stays at step 1. The case that idles anew keeps the same track but goes back
        // to step 0, which tells the two apart.
        EXPECT_EQ(GetInt(me, "mi_Step"), c.mode < 0 ? 1 : 0);
        if (c.mode == 1) {
            EXPECT_EQ(GetInt(me, "mi_TimerPending"), 0);
        }
    }
}

// ------------------------------------------------------------------ shared tracks
class CreatureSharedTracks : public EnemyTest {};

TEST_F(CreatureSharedTracks, TheEndingTrackClearsItselfAndTheBoxTrackEnablesTheBox) {
    EXPECT_EQ(AI_pfn_FindNativeCode(CreatureCycle_C_Key_EnableMessages), &AI_trk_EnableMessages);
    scriptmodel::ModelObject c;
    c.name = "Creature";
    c.layout = "CreatureCycle";
    // The tracks are bound by key when the object loads, each in a slot of its own, so one can end
    // without touching the other.
    c.tracks[1] = CreatureCycle_C_Key_EnableMessages;
    c.tracks[3] = Creature_C_Key_trk_EndOwnTrack;
    c.actions = 2;
    Add(c);
    ASSERT_NO_FATAL_FAILURE(Load());
    OBJ_tdst_GameObject* me = Object("Creature");
    // The slot has to be filled after loading, or finding it empty later would prove nothing.
    ASSERT_NE(InstanceOf(me)->apst_Tracks[3], nullptr);
    // Takes the message flag off the object, so the first message is lost and only the box track
    // can make the second one arrive.
    AI_EvalFunc_OBJIdentityFlagsSet_C(me, 0, OBJ_C_IdentityFlag_Msg);
    AI_EvalFunc_MSGSendId_C(me, 2, 1);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(me), 0) << "no box before its track ran";
    // One frame runs both tracks: the ending track empties its slot, while the box track opens the
    // box and stays in place.
    RunFrames(1);
    EXPECT_EQ(InstanceOf(me)->apst_Tracks[3], nullptr);
    EXPECT_NE(InstanceOf(me)->apst_Tracks[1], nullptr);
    AI_EvalFunc_MSGSendId_C(me, 2, 1);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(me), 1);
}

}  // namespace
