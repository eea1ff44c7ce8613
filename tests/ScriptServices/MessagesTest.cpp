/*
 * Follows messages from a send, through an object's box of five or the global timed queue, to the
 * moment they are taken or dropped. A plain send goes straight into the box if there is room and
 * otherwise waits in the queue; a delayed send is queued until its due time. Queued messages move
 * only when AI_ProcessTimedMessages runs, and it judges them by the script clock, so the tests set
 * the clock first and then run it. The sender object is current throughout, which makes it the
 * source of messages that name none.
 */
#include <string>

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "ServicesFixture.h"

namespace services {
namespace {

class Messages : public ServicesTest {
protected:
    void SetUp() override {
        // The base set-up has to come first, because Boxed places its objects in the world made
        // there.
        ServicesTest::SetUp();
        target = Boxed();
        sender = Boxed();
        SetCurrent(sender);
    }

    // Looks the box up on each call; the result is null for an object that has none.
    AI_MessageBox* Box() { return AI_pst_GetMessageBox(target); }

    OBJ_tdst_GameObject* target = nullptr;
    OBJ_tdst_GameObject* sender = nullptr;
};

// One step of the clock scenario: the clock is set, the action runs, then
// the box and the queue are compared.
enum class Op { Send, SendDelayed, Pass, TakeNewest, Empty, FillFive };
struct Step {
    // An absolute clock value, not a step forward, so a row can also turn the clock back.
    uint64_t at_us;
    Op op;
    int32_t type;       // message type sent, or newest type expected by TakeNewest
    uint32_t in_box;    // messages in the box afterwards
    int queued;         // queue length afterwards
    const char* what;
};

TEST_F(Messages, BoxesAndTheTimedQueueFollowTheScriptClock) {
    // Rows build on the state left by the rows before them, so they cannot be reordered or run
    // alone. A delivered message stays queued, which is why turning the clock back can make it
    // pending again. The delayed one is sent at 3000 with 0.5 s, so it is due at 3000 + 500000 =
    // 503000. Both limits are inclusive: the sixth message, due at 1000, survives 13001000 and
    // goes one microsecond later, and a message waiting for room since 20000000 survives 25000000.
    const Step steps[] = {
        {1000, Op::Send, 1, 1, 0, "first message"},
        {1000, Op::Send, 2, 2, 0, ""},
        {1000, Op::Send, 3, 3, 0, ""},
        {1000, Op::Send, 4, 4, 0, ""},
        {1000, Op::Send, 5, 5, 0, "the box is full"},
        {1000, Op::Send, 6, 5, 1, "the sixth waits in the queue"},
        {1000, Op::Pass, 0, 5, 1, "still no room"},
        {2000, Op::TakeNewest, 5, 4, 1, "room for one"},
        {3000, Op::Pass, 0, 5, 1, "the sixth arrives and stays queued as delivered"},
        {3000, Op::TakeNewest, 6, 4, 1, ""},
        {3000, Op::Empty, 0, 0, 1, ""},
        {3000, Op::SendDelayed, 7, 0, 2, "due at 503000"},
        {400000, Op::Pass, 0, 0, 2, "not yet due"},
        {503000, Op::Pass, 0, 1, 2, "due: delivered"},
        {600000, Op::Pass, 0, 1, 2, "not twice"},
        {300000, Op::Pass, 0, 1, 2, "the clock went back before the due time: pending again"},
        {503000, Op::Pass, 0, 2, 2, "delivered again when the time comes round"},
        {2500, Op::Pass, 0, 2, 1, "back before it was queued: forgotten"},
        {13001000, Op::Pass, 0, 2, 1, "the sixth is kept 13 s after its due time"},
        {13001001, Op::Pass, 0, 2, 0, "then dropped"},
        {20000000, Op::Empty, 0, 0, 0, ""},
        {20000000, Op::FillFive, 0, 5, 0, ""},
        {20000000, Op::Send, 8, 5, 1, "waits for room"},
        {25000000, Op::Pass, 0, 5, 1, "five seconds of waiting"},
        {25000001, Op::Pass, 0, 5, 0, "more: dropped undelivered"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.at_us) + " " + s.what);
        SetClockUs(s.at_us);
        AI_Message m = Typed(s.type);
        switch (s.op) {
            case Op::Send: AI_EvalFunc_MSGSend_C(target, &m); break;
            case Op::SendDelayed: AI_EvalFunc_MSGSendDelayed_C(target, &m, 0.5f); break;
            case Op::Pass: AI_ProcessTimedMessages(); break;
            // Takes the newest message out of the box, so in_box counts one less afterwards.
            case Op::TakeNewest: EXPECT_EQ(AI_EvalFunc_MSGTakeLast_C(target)->i_Type, s.type); break;
            case Op::Empty: AI_EvalFunc_MSGBoxEmpty_C(target); break;
            case Op::FillFive:
                // Sends types 20 to 24, which fill the box exactly and leave nothing for the
                // queue.
                for (int i = 0; i < 5; ++i) AI_EvalFunc_MSGSendId_C(target, 20 + i, 0);
                break;
        }
        EXPECT_EQ(Box()->ul_Count, s.in_box);
        EXPECT_EQ(AI_TimedMessageCount(), s.queued);
    }
    // The last slot still holds the fifth of the FillFive messages, so the waiting type 8 did not
    // replace it.
    EXPECT_EQ(Box()->ast_Messages[4].i_Type, 24);
}

TEST_F(Messages, DueTimesKeepWholeMicrosecondsAfterHoursOfPlay) {
    // Five hours in: a float clock would round the due time by milliseconds.
    const uint64_t now = 5ull * 3600 * 1000000 + 123457;
    // At 18000 seconds neighbouring floats lie about 2 ms apart, far more than the single
    // microsecond this test tells apart.
    SetClockUs(now);
    AI_Message m = Typed(9);
    AI_EvalFunc_MSGSendDelayed_C(target, &m, 0.25f);
    // One microsecond before the due time the message must still be held back.
    SetClockUs(now + 249999);
    AI_ProcessTimedMessages();
    EXPECT_EQ(Box()->ul_Count, 0u);
    SetClockUs(now + 250000);
    AI_ProcessTimedMessages();
    EXPECT_EQ(Box()->ul_Count, 1u);
}

TEST_F(Messages, ANullSenderBecomesTheSendingObject) {
    AI_Message m = Typed(3);
    AI_EvalFunc_MSGSend_C(target, &m);
    EXPECT_EQ(Box()->ast_Messages[0].pst_Sender.get(), sender);
    EXPECT_EQ(m.pst_Sender.get(), sender);  // filled in the message itself
    AI_Message other = Typed(4);
    // A sender that is already set is kept, even when it is not the current object.
    other.pst_Sender = target;
    AI_EvalFunc_MSGSend_C(target, &other);
    EXPECT_EQ(Box()->ast_Messages[1].pst_Sender.get(), target);
}

TEST_F(Messages, TakeRemoveFindHasAndCountOnABoxOfThree) {
    // Fills slots 0 to 2 with type and id 10/1, 20/2 and 10/4; the repeated type lets the search
    // cases tell the first match from a match by id.
    AI_EvalFunc_MSGSendId_C(target, 10, 1);
    AI_EvalFunc_MSGSendId2_C(target, 20, 2, 77);
    AI_EvalFunc_MSGSendId_C(target, 10, 4);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(target), 3);
    EXPECT_EQ(Box()->ast_Messages[1].i_Param, 77);
    struct {
        // An id of -1 matches any id, and the lowest slot wins: 10/-1 finds slot 0, while 10/4
        // finds slot 2. No match gives -1 for find and 0 for has.
        int32_t type, id, find, has;
    } const cases[] = {
        {10, -1, 0, 1}, {10, 4, 2, 1}, {10, 2, -1, 0}, {20, 2, 1, 1}, {20, 1, -1, 0}, {30, -1, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.id));
        EXPECT_EQ(AI_EvalFunc_MSGFind_C(target, c.type, c.id), c.find);
        EXPECT_EQ(AI_EvalFunc_MSGHas_C(target, c.type, c.id), c.has);
    }
    EXPECT_EQ(AI_EvalFunc_MSGGet_C(target, 1)->i_Type, 20);
    // Index 3 is one past the last message, so the shared message comes back in place of a null
    // pointer.
    EXPECT_EQ(AI_EvalFunc_MSGGet_C(target, 3), AI_pst_SharedMessage());
    EXPECT_EQ(AI_pst_SharedMessage()->i_Type, 0);

    // Removing message 1 leaves messages 0 and 2 in slots 0 and 1.
    const AI_Message* removed = AI_EvalFunc_MSGRemove_C(target, 1);
    EXPECT_EQ(removed->i_Type, 20);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(target), 2);
    EXPECT_EQ(Box()->ast_Messages[0].i_Id, 1);
    EXPECT_EQ(Box()->ast_Messages[1].i_Id, 4);
    // The slot freed at the end is cleared, so no stale copy of the moved message remains.
    EXPECT_EQ(Box()->ast_Messages[2].i_Type, 0);

    // Messages come out newest first: id 4 and then id 1.
    EXPECT_EQ(AI_EvalFunc_MSGTakeLast_C(target)->i_Id, 4);
    EXPECT_EQ(AI_EvalFunc_MSGTakeLast_C(target)->i_Id, 1);
    // An empty box gives its slot 0 with type 0.
    const AI_Message* none = AI_EvalFunc_MSGTakeLast_C(target);
    EXPECT_EQ(none, &Box()->ast_Messages[0]);
    EXPECT_EQ(none->i_Type, 0);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(target), 0);
}

TEST_F(Messages, ObjectsWithoutABoxReadAsEmpty) {
    OBJ_tdst_GameObject* bare = object;  // extended, no box
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(bare), 0);
    EXPECT_EQ(AI_EvalFunc_MSGFind_C(bare, 1, -1), -1);
    EXPECT_EQ(AI_EvalFunc_MSGHas_C(bare, 1, -1), 0);
    EXPECT_EQ(AI_EvalFunc_MSGTakeLast_C(bare), AI_pst_SharedMessage());
    EXPECT_EQ(AI_EvalFunc_MSGGet_C(bare, 0)->i_Type, 0);
    AI_EvalFunc_MSGSendId_C(bare, 1, 1);
    // A message for an object without a box is dropped, not queued for later.
    EXPECT_EQ(AI_TimedMessageCount(), 0);
    // Enabling the box gives it one.
    AI_EvalFunc_MSGBoxEnable_C(bare);
    ASSERT_NE(AI_pst_GetMessageBox(bare), nullptr);
    AI_EvalFunc_MSGSendId_C(bare, 1, 1);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(bare), 1);
}

TEST_F(Messages, BroadcastReachesScriptedObjectsWithBoxesWorldByWorld) {
    WOR_tdst_World* second = NewWorld();
    OBJ_tdst_GameObject* late = Boxed(second);
    OBJ_tdst_GameObject* off = Boxed();
    // A deactivated object is left out of a broadcast even though it has a box and a script.
    off->ul_StatusFlags |= OBJ_C_StatusFlag_Deactivated;
    OBJ_tdst_GameObject* unscripted = Boxed();
    // Only the AI identity bit goes; the box stays, so the missing bit alone must keep this object
    // out.
    unscripted->ul_IdentityFlags &= ~OBJ_C_IdentityFlag_AI;
    // Full boxes make every delivery queue, in delivery order.
    for (OBJ_tdst_GameObject* o : {target, sender, late, off, unscripted}) {
        // The two objects to be skipped are filled as well, so a wrong delivery to them would also
        // queue and raise the count above 3.
        for (int i = 0; i < 5; ++i) AI_EvalFunc_MSGSendId_C(o, 1, i);
    }
    AI_Message m = Typed(50);
    AI_EvalFunc_MSGBroadcast_C(&m);
    ASSERT_EQ(AI_TimedMessageCount(), 3);
    EXPECT_EQ(AI_TimedMessageTarget(0), target);
    // The current object receives its own broadcast.
    EXPECT_EQ(AI_TimedMessageTarget(1), sender);
    // The second world is served after the first, so its object comes last.
    EXPECT_EQ(AI_TimedMessageTarget(2), late);
}

TEST_F(Messages, ARemovedObjectTakesItsQueuedMessagesAlong) {
    OBJ_tdst_GameObject* other = Boxed();
    AI_Message m = Typed(1);
    AI_EvalFunc_MSGSendDelayed_C(target, &m, 1.0f);
    AI_Message from = Typed(2);
    from.pst_Sender = other;
    // Queued for the sender object, with other named as its source; the next line queues the same
    // message for target.
    AI_EvalFunc_MSGSendDelayed_C(sender, &from, 1.0f);
    AI_EvalFunc_MSGSendDelayed_C(target, &from, 1.0f);
    AI_Message keep = Typed(3);
    AI_EvalFunc_MSGSendDelayed_C(target, &keep, 1.0f);
    ASSERT_EQ(AI_TimedMessageCount(), 4);
    AI_DropObjectMessages(other);  // as sender
    // Both messages from other are gone, whoever they were meant for; the two left are addressed
    // to target.
    EXPECT_EQ(AI_TimedMessageCount(), 2);
    AI_DropObjectMessages(target);  // as target
    EXPECT_EQ(AI_TimedMessageCount(), 0);
}

}  // namespace
}  // namespace services
