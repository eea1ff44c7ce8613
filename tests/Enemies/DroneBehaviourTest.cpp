// The boss drone's message intake, reaction check and behaviour loop.

#include <gtest/gtest.h>

#include "Enemies/DroneFixture.h"
#include "GameScripts/Enemies/OskarnBoss.h"
#include "GameScripts/Enemies/OskarnBossLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using dronetest::DroneTest;

// Each test writes the script variables it needs straight into the drone, then calls one script
// function or runs one track. A check therefore covers a single step of the drone's decision, not
// a whole fight.
class DroneLoop : public DroneTest {
protected:
    void SetUp() override {
        DroneTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadDrone());
    }
    // The player attacks the drone 2 units away with an attack of the class.
    void Attacked(int32_t cls, int32_t behaviour) {
        PlaceFoe({0.0f, 2.0f, 0.0f});
        SetInt(drone, "mb_PlayerAttacking", 1);
        SetInt(drone, "mi_PlayerAttackClass", cls);
        SetInt(drone, "mb_ReactionsEnabled", 1);
        // Zero here leaves the reaction window open. The time below is the current time rounded to
        // the nearest whole second, for instance 12.7 becomes 13, so the window counts as just
        // begun.
        SetInt(drone, "mi_ReactionsInWindow", 0);
        SetInt(drone, "mi_ReactionTime", int32_t(AI_EvalFunc_TIMEGet_C() + 0.5f));
        SetInt(drone, "mi_Behaviour", behaviour);
    }
    int32_t React() {
        // A starting value of -1 is neither of the answers the tests expect, so a call that writes
        // no result cannot pass for 0 or 1.
        int32_t out = -1;
        Oskarn_Boss_fn_bReact(drone, &out);
        return out;
    }
    void Order(int32_t type, int32_t id) {
        // The message goes straight into the instance's variable buffer at the layout's offset and
        // bypasses the message box. The flag has to be raised as well, because the loop looks for
        // an order through mb_Order.
        AI_Message& m = *reinterpret_cast<AI_Message*>(InstanceOf(drone)->pc_VarsBuffer + Oskarn_Boss_ms_Order);
        m.i_Type = type;
        m.i_Id = id;
        SetInt(drone, "mb_Order", 1);
    }
    void Event(int32_t type, int32_t id) {
        AI_Message& m = *reinterpret_cast<AI_Message*>(InstanceOf(drone)->pc_VarsBuffer + Oskarn_Boss_ms_Event);
        m.i_Type = type;
        m.i_Id = id;
        SetInt(drone, "mb_Event", 1);
    }
    // Unlike Order and Event, this goes through the drone's real message box, so nothing reaches
    // the script variables until the Messages track runs.
    void Send(OBJ_tdst_GameObject* sender, int32_t type, int32_t id) {
        AI_Message m{};
        m.pst_Sender = sender;
        m.i_Type = type;
        m.i_Id = id;
        AI_EvalFunc_MSGSend_C(drone, &m);
    }
};

// The tenth is a whole-number division: a chance of 30 gives 3 and 29 gives 2. With no counters
// yet, 0 + 2 is below 3 but not below 2, so 30 is the smallest chance that can ever counter.
TEST_F(DroneLoop, ACounterNeedsTheCountTwoBelowATenthOfTheChanceAndALowDraw) {
    struct Case {
        int32_t chance, count, low, high;
        bool counters;
    };
    const Case cases[] = {
        {30, 0, 0, 30, true},    // 0 + 2 < 3 and r < 30
        {30, 0, 30, 100, false}, // the draw fails
        {30, 1, 0, 30, false},   // a second counter in one window: 1 + 2 is not below 3
        {29, 0, 0, 29, false},   // below 30 never: 2 < 2 fails
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chance << " " << c.count << " " << c.low);
        // The drone starts out repositioning, so a refused counter has a visible result, the
        // change to Wait. The test after this one starts in Wait, where the same refusal leaves
        // everything as it was.
        Attacked(2, Oskarn_Boss_C_Bhv_Reposition);
        SetInt(drone, "mi_CounterChance", c.chance);
        SetInt(drone, "mi_CounterCount", c.count);
        SetInt(drone, "mi_CounterStep", 5);
        SetInt(drone, "mi_CounterMissStep", 2);
        // This comes last before React, since any other random draw in between would use up the
        // one prepared here.
        NextDrawIn(c.low, c.high);
        const int32_t reacted = React();
        if (c.counters) {
            EXPECT_EQ(reacted, 1);
            EXPECT_EQ(GetInt(drone, "mi_Behaviour"), Oskarn_Boss_C_Bhv_Counter);
            EXPECT_EQ(Track(3), Function(Oskarn_Boss_C_Key_trk_Counter));
            // A successful counter raises the count and lowers the chance by mi_CounterStep, here
            // from 30 to 25. Both make the next one in the same window harder.
            EXPECT_EQ(GetInt(drone, "mi_CounterCount"), c.count + 1);
            EXPECT_EQ(GetInt(drone, "mi_CounterChance"), c.chance - 5);
            EXPECT_EQ(GetInt(drone, "mb_ReactionUsed"), 1);
            EXPECT_EQ(GetInt(drone, "mi_ReactionsInWindow"), 0);
        } else {
            // It waits instead, and the window closes.
            EXPECT_EQ(reacted, 0);
            EXPECT_EQ(GetInt(drone, "mi_Behaviour"), Oskarn_Boss_C_Bhv_Wait);
            EXPECT_EQ(Track(3), Function(Oskarn_Boss_C_Key_trk_Wait));
            // The refusal also clears the count: the third case enters with 1 and leaves with 0.
            // The chance falls only by the smaller miss step, from 30 to 28.
            EXPECT_EQ(GetInt(drone, "mi_CounterCount"), 0);
            EXPECT_EQ(GetInt(drone, "mi_CounterChance"), c.chance - 2);
            EXPECT_EQ(GetInt(drone, "mi_ReactionsInWindow"), 1);
        }
        EXPECT_EQ(GetInt(drone, "mi_ActionPhase"), 1);
    }
}

TEST_F(DroneLoop, AFailedCounterWhileWaitingChangesNothingAndAClosedWindowBlocksFor2Seconds) {
    Attacked(3, Oskarn_Boss_C_Bhv_Wait);
    SetInt(drone, "mi_CounterChance", 30);
    NextDrawIn(30, 100);
    EXPECT_EQ(React(), 0);
    // Still 30: the miss step is not taken when the drone was already waiting, and the window
    // stays open too.
    EXPECT_EQ(GetInt(drone, "mi_CounterChance"), 30);
    EXPECT_EQ(GetInt(drone, "mi_ReactionsInWindow"), 0);
    // A closed window: nothing reacts until its time is 2 s past.
    Attacked(3, Oskarn_Boss_C_Bhv_Reposition);
    SetInt(drone, "mi_CounterChance", 90);
    SetInt(drone, "mi_ReactionsInWindow", 1);
    // A chance of 90 and a draw below 10 would allow the counter, so the closed window is what
    // stops it.
    NextDrawIn(0, 10);
    EXPECT_EQ(React(), 0);
    EXPECT_EQ(GetInt(drone, "mi_Behaviour"), Oskarn_Boss_C_Bhv_Reposition);
    // The current time cut to whole seconds, less 3, lies between 3 and 4 seconds back, clearly
    // past the 2 second limit whatever the fraction.
    SetInt(drone, "mi_ReactionTime", int32_t(AI_EvalFunc_TIMEGet_C()) - 3);
    // The draw is prepared again so that the result does not depend on whether the blocked call
    // above used one.
    NextDrawIn(0, 10);
    EXPECT_EQ(React(), 1) << "the window opened again";
    EXPECT_EQ(GetInt(drone, "mi_Behaviour"), Oskarn_Boss_C_Bhv_Counter);
}

TEST_F(DroneLoop, PlainAttacksArmAParryOrDodgeAndTooFarOrTooManyDoNothing) {
    // A parry armed: the next attack message is parried, reactions pause.
    Attacked(1, Oskarn_Boss_C_Bhv_Reposition);
    SetInt(drone, "mi_ParryChance", 50);
    NextDrawIn(0, 10);
    EXPECT_EQ(React(), 1);
    EXPECT_EQ(GetInt(drone, "mb_ParryNext"), 1);
    // Arming the parry switches reactions off, which is why Attacked has to switch them on again
    // before the next part.
    EXPECT_EQ(GetInt(drone, "mb_ReactionsEnabled"), 0);
    EXPECT_EQ(GetInt(drone, "mi_ParryCount"), 1);
    // Class 4 (a standing retrieve) goes to the parry action at once.
    Attacked(4, Oskarn_Boss_C_Bhv_Reposition);
    // The answer is 0 although the behaviour does change, so a caller cannot read 0 as "nothing
    // happened".
    EXPECT_EQ(React(), 0);
    EXPECT_EQ(GetInt(drone, "mi_Behaviour"), Oskarn_Boss_C_Bhv_Parry);
    EXPECT_EQ(Track(3), Function(Oskarn_Boss_C_Key_trk_Parry));
    // Three units away (squared 9) is too far for any reaction.
    Attacked(2, Oskarn_Boss_C_Bhv_Reposition);
    // This must follow Attacked, which puts the foe back at 2 units.
    PlaceFoe({0.0f, 3.0f, 0.0f});
    SetInt(drone, "mi_CounterChance", 90);
    NextDrawIn(0, 10);
    EXPECT_EQ(React(), 0);
    EXPECT_EQ(GetInt(drone, "mi_Behaviour"), Oskarn_Boss_C_Bhv_Reposition);
}

TEST_F(DroneLoop, AnOrderIsTakenBeforeAnEventWhichWaitsForTheNextFrame) {
    SetInt(drone, "mi_Behaviour", Oskarn_Boss_C_Bhv_Wait);
    PlaceFoe({0.0f, 3.0f, 0.0f});  // squared 9: near 15
    Order(Oskarn_Boss_C_WaitOver, Oskarn_Boss_C_WaitOver);
    Event(Oskarn_Boss_C_EvAction, Oskarn_Boss_C_IdFar);
    // The behaviour function is called directly, once for each frame meant, so exactly one message
    // is consumed per call.
    Oskarn_Boss_bhv_Wait(drone);
    EXPECT_EQ(GetInt(drone, "mi_Behaviour"), Oskarn_Boss_C_Bhv_CloseAttack);
    EXPECT_EQ(Track(3), Function(Oskarn_Boss_C_Key_trk_CloseAttack));
    EXPECT_EQ(GetInt(drone, "mb_Order"), 0);
    EXPECT_EQ(GetInt(drone, "mb_Event"), 1) << "the event stays";
    // Next frame the close attack takes it: the target is far, reposition.
    Oskarn_Boss_bhv_Close_Attack(drone);
    // The behaviour that runs next handles the kept event, not the one that was active when it
    // arrived: Close_Attack answers "far" here, Wait never sees it.
    EXPECT_EQ(GetInt(drone, "mi_Behaviour"), Oskarn_Boss_C_Bhv_Reposition);
    EXPECT_EQ(GetInt(drone, "mb_Event"), 0);
}

TEST_F(DroneLoop, TheBehaviourTableFollowsTheEvents) {
    // A row gives the behaviour before, the message, the player's state and the behaviour and
    // track expected after. When order is true, type and id go unused, because the order sent is
    // the wait-over one.
    struct Case {
        int32_t behaviour;
        bool order;
        int32_t type, id;
        float foe_y;
        int32_t strength, dead;
        int32_t next;
        uint32_t track;
    };
    const int32_t A = Oskarn_Boss_C_EvAction, D = Oskarn_Boss_C_IdDone;
    // The first three rows send the same event and differ only in the player's state: strength 220
    // leads to 12, a dead player to 18, neither to 16. The distance limits depend on the
    // behaviour: from 12 a wait-over at 3.9 units (squared 15.21) still leads to the close attack,
    // while from 16 one at 3.8 (squared 14.44) already leads to the reposition.
    const Case cases[] = {
        {1, false, A, D, 2, 220, 0, 12, Oskarn_Boss_C_Key_trk_Strafe},
        {1, false, A, D, 2, 0, 1, 18, Oskarn_Boss_C_Key_trk_Idle},
        {1, false, A, D, 2, 0, 0, 16, Oskarn_Boss_C_Key_trk_Sidestep},
        {1, false, Oskarn_Boss_C_EvGuarded, Oskarn_Boss_C_IdHit, 2, 0, 0, 4, Oskarn_Boss_C_Key_trk_Recoil},
        {4, false, A, D, 2, 0, 0, 16, Oskarn_Boss_C_Key_trk_Sidestep},
        {4, false, A, D, 3, 0, 0, 11, Oskarn_Boss_C_Key_trk_Wait},
        {8, false, Oskarn_Boss_C_EvHitWhileAttacking, Oskarn_Boss_C_IdHit, 2, 0, 0, 3,
         Oskarn_Boss_C_Key_trk_DodgeFollow},
        {11, false, A, Oskarn_Boss_C_IdClose, 1, 0, 0, 14, Oskarn_Boss_C_Key_trk_NavToTarget},
        {11, true, 0, 0, 4, 0, 0, 13, Oskarn_Boss_C_Key_trk_Reposition},
        {12, true, 0, 0, 3.9f, 0, 0, 1, Oskarn_Boss_C_Key_trk_CloseAttack},
        {13, false, Oskarn_Boss_C_EvBlocked, Oskarn_Boss_C_IdNavigate, 2, 0, 0, 14, Oskarn_Boss_C_Key_trk_NavToTarget},
        {16, true, 0, 0, 3.8f, 0, 0, 13, Oskarn_Boss_C_Key_trk_Reposition},
        {16, false, Oskarn_Boss_C_EvSidestep, Oskarn_Boss_C_IdTargetMoves, 2, 0, 0, 12, Oskarn_Boss_C_Key_trk_Strafe},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.behaviour << " " << c.type << "/" << c.id);
        // No row expects this track, so finding the right one on track 3 afterwards shows that the
        // loop put it there.
        PutAction(Oskarn_Boss_C_Key_trk_IdleStatus);
        SetInt(drone, "mi_Behaviour", c.behaviour);
        // Both flags are cleared because all rows share one drone, and a leftover order would be
        // taken before this row's event.
        SetInt(drone, "mb_Order", 0);
        SetInt(drone, "mb_Event", 0);
        SetInt(drone, "mi_PlayerStrength", c.strength);
        SetInt(drone, "mb_PlayerDead", c.dead);
        SetInt(drone, "mb_PlayerAttacking", 0);
        // Phase 7 replaces the 1 that PutAction wrote, so the 1 checked below can only come from
        // the change of behaviour.
        SetInt(drone, "mi_ActionPhase", 7);
        PlaceFoe({0.0f, c.foe_y, 0.0f});
        if (c.order)
            Order(Oskarn_Boss_C_WaitOver, Oskarn_Boss_C_WaitOver);
        else
            Event(c.type, c.id);
        // The loop runs as track 2 and changes track 3, the one that holds the current action.
        RunTrack(Oskarn_Boss_trk_Behaviour, 2);
        EXPECT_EQ(GetInt(drone, "mi_Behaviour"), c.next);
        EXPECT_EQ(Track(3), Function(c.track));
        EXPECT_EQ(GetInt(drone, "mi_ActionPhase"), 1);
    }
}

TEST_F(DroneLoop, TheIntakeSortsOrdersEventsAndBladeMessagesAndADeadDroneReadsNoMore) {
    OBJ_tdst_GameObject* manager = Object("Foe");
    // The foe stands in for the combat manager. Its message becomes an order because of who sent
    // it.
    SetObject(drone, "mo_CombatManager", manager);
    Send(manager, 7, 3);
    RunTrack(Oskarn_Boss_trk_Messages, 1);
    EXPECT_EQ(GetInt(drone, "mb_Order"), 1);
    EXPECT_EQ(GetInt(drone, "mb_Event"), 0);
    // Its own events; a type 2 of its own is a blade message.
    SetObject(drone, "mo_CombatManager", nullptr);
    Send(drone, 2, 213);
    RunTrack(Oskarn_Boss_trk_Messages, 1);
    EXPECT_EQ(GetInt(drone, "mb_Event"), 0);
    EXPECT_EQ(GetInt(drone, "mb_AttackWindow"), 1);
    // Two events in one frame: the box empties newest first, the oldest stays.
    Send(drone, Oskarn_Boss_C_EvAction, Oskarn_Boss_C_IdFar);
    Send(drone, Oskarn_Boss_C_EvAction, Oskarn_Boss_C_IdDone);
    RunTrack(Oskarn_Boss_trk_Messages, 1);
    // The intake handles "done" first and then writes "far" over it, so one event slot is enough
    // and the earlier event wins.
    EXPECT_EQ(GetInt(drone, "mb_Event"), 1);
    const AI_Message& e = *reinterpret_cast<AI_Message*>(InstanceOf(drone)->pc_VarsBuffer + Oskarn_Boss_ms_Event);
    EXPECT_EQ(e.i_Id, Oskarn_Boss_C_IdFar);
    Send(foe, 2, 214);
    Send(foe, 2, 200);
    RunTrack(Oskarn_Boss_trk_Messages, 1);
    // The window that id 213 opened above is closed again within this single run, which handles
    // both messages.
    EXPECT_EQ(GetInt(drone, "mb_AttackWindow"), 0);
    EXPECT_EQ(GetInt(drone, "mb_ReactionsEnabled"), 0);
    // Dead: the newest is dropped, the rest stay in the box.
    SetInt(drone, "mi_ActionKind", 64);
    Send(foe, 2, 201);
    Send(foe, 2, 213);
    RunTrack(Oskarn_Boss_trk_Messages, 1);
    // The dropped message is 213, which opened the window earlier in this test. That it stays 0
    // shows the message was removed without being acted on.
    EXPECT_EQ(GetInt(drone, "mb_AttackWindow"), 0);
    EXPECT_EQ(GetInt(drone, "mb_ReactionsEnabled"), 0);
    ASSERT_EQ(Box().size(), 1u);
    EXPECT_EQ(Box()[0].second, 201);
}

TEST_F(DroneLoop, AnEventSentOnTrack3ReachesTheLoopTheNextFrame) {
    // The drone fights: message intake, loop and a wait with the target close.
    InstanceOf(drone)->apst_Tracks[1] = Function(Oskarn_Boss_C_Key_trk_Messages);
    InstanceOf(drone)->apst_Tracks[2] = Function(Oskarn_Boss_C_Key_trk_Behaviour);
    PutAction(Oskarn_Boss_C_Key_trk_Wait);
    SetInt(drone, "mi_Behaviour", Oskarn_Boss_C_Bhv_Wait);
    PlaceFoe({0.0f, 1.0f, 0.0f});
    RunFrames(1);  // the wait starts
    EXPECT_EQ(GetInt(drone, "mi_ActionPhase"), 2);
    RunFrames(1);  // the wait sends "close"
    EXPECT_EQ(GetInt(drone, "mi_Behaviour"), Oskarn_Boss_C_Bhv_Wait);
    RunFrames(1);  // the loop reads it
    EXPECT_EQ(GetInt(drone, "mi_Behaviour"), Oskarn_Boss_C_Bhv_NavToTarget);
    EXPECT_EQ(Track(3), Function(Oskarn_Boss_C_Key_trk_NavToTarget));
}

TEST_F(DroneLoop, TheWaitOverOrderIsPostedOnlyInWaitingBehavioursOnceTheDelayRanOut) {
    const float now = AI_EvalFunc_TIMEGet_C();
    // 11, 12 and 16 are the waiting behaviours; 13 is the one that must not receive the order even
    // after its delay.
    for (int32_t b : {11, 12, 16, 13}) {
        SCOPED_TRACE(b);
        SetInt(drone, "mb_Order", 0);
        SetInt(drone, "mi_Behaviour", b);
        // The mark lies one second back, so a delay of 2 has not run out and a delay of 0.5 has.
        SetFloat(drone, "mf_TimeMark", now - 1.0f);
        SetFloat(drone, "mf_WaitDelay", 2.0f);
        Oskarn_Boss_fn_PostWaitOver(drone);
        EXPECT_EQ(GetInt(drone, "mb_Order"), 0);
        SetFloat(drone, "mf_WaitDelay", 0.5f);
        Oskarn_Boss_fn_PostWaitOver(drone);
        EXPECT_EQ(GetInt(drone, "mb_Order"), b == 13 ? 0 : 1);
    }
}

TEST_F(DroneLoop, TheFightStartsOnMessage110) {
    AI_EvalFunc_AIMainActorSet_C(foe, 0);
    Send(Object("Foe"), 110, 0);
    RunTrack(Oskarn_Boss_trk_Messages, 1);
    EXPECT_EQ(GetObject(drone, "mo_Target"), foe);
    EXPECT_EQ(Track(0), Function(Oskarn_Boss_C_Key_trk_Perception));
    EXPECT_EQ(Track(2), Function(Oskarn_Boss_C_Key_trk_Behaviour));
    EXPECT_EQ(GetInt(drone, "mi_Behaviour"), 0);
    // The previous position starts at the place where LoadDrone stood the foe, y = 2.
    EXPECT_FLOAT_EQ(GetVector(drone, "mv_TargetPrevPos").y, 2.0f);
    // Behaviour 0 goes to the reposition at once.
    RunTrack(Oskarn_Boss_trk_Behaviour, 2);
    EXPECT_EQ(GetInt(drone, "mi_Behaviour"), Oskarn_Boss_C_Bhv_Reposition);
}

}  // namespace
