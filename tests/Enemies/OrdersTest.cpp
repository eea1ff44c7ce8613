// The enemy brain's combat orders: the queue of five and its replacements,
// the choice of the next order, promotion and application, the order kinds
// an enemy may ask for, the spawner's start message and the zones.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "EnemyFixture.h"
#include "GameScripts/AIcompiled.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_net.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "GameScripts/Enemies/EnemyBrainKeys.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainOrders.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using enemytest::BrainTest;

// The form in which objects are held in the enemy's variables and messages, so results can be
// compared without turning them back into pointers.
uint32_t Word(const OBJ_tdst_GameObject* o) { return plat::ToEngineAddress(o); }

// Makes an order as the queue takes it. The time says when it was given and decides whether it
// counts as stale, and the type can be changed to try a message that is not an order.
AI_Message Order(int32_t id, uint32_t object = 0, float time = 0.0f, int32_t type = 2048) {
    AI_Message m{};
    m.i_Type = type;
    m.i_Id = id;
    m.pst_Object2 = plat::EnginePtr<OBJ_tdst_GameObject>::FromAddress(object);
    m.f_Value1 = time;
    return m;
}

// The world for the order tests: one guard, two actors to be named in orders, a small network, and
// a director that builds orders. The helpers read and write whole messages inside the guard's
// variables.
class Orders : public BrainTest {
protected:
    void Build(std::vector<std::string> values = {}) {
        AddGuard({0.0f, 0.0f, 0.0f}, std::move(values));
        AddPlain("A", {5.0f, 0.0f, 0.0f});
        AddPlain("B", {0.0f, 5.0f, 0.0f});
        // Two waypoints of one network: the director's go-to-node orders
        // lead from Node to Next.
        SetWorldNetwork({{"Node", {2.0f, 2.0f, 1.0f}, {"Next"}}, {"Next", {4.0f, 4.0f, 1.0f}, {"Node"}}});
        AddPlain("Spawner", {9.0f, 9.0f, 0.0f});
        {
            scriptmodel::ModelObject director_object;
            director_object.name = "Director";
            director_object.layout = "ActorDirector";
            director_object.position = {0.0f, 0.0f, 0.0f};
            // The brain finds the director by this key and not by its name, so without it no order
            // could be built.
            director_object.key = EnemyBrain_C_Obj_ActorDirector;
            // Another model's frame: the director is not idle unless a test says so.
            director_object.values = {"mi_Busy 1"};
            Add(director_object);
        }
        LoadWorld();
        // One frame runs before the tests touch the guard, so what they write is not overwritten
        // by its first frame.
        RunFrames(1);
        SetObject(guard, "mo_Me", guard);
        AI_EvalFunc_OBJStatusFlagsSet_C(guard, 0x40000, 0);
    }
    // The network's next node after any node is Next: Node's one link leads
    // there, and Next's link back is taken without looping, which keeps the
    // walker on Next.
    void NextNode() {
        AI_EvalFunc_NETLinkFlagsSet_C(AI_EvalFunc_NETOfWaypointGet_C(Object("Next")), Object("Next"), Object("Node"), 1, 0);
    }
    // Gives back a copy, so changing it does not touch the guard. Put is the way to write one
    // back.
    AI_Message At(const char* name, int element = -1) {
        AI_Message m;
        std::memcpy(&m, Bytes(name, element), sizeof m);
        return m;
    }
    void Put(const char* name, const AI_Message& m, int element = -1) { std::memcpy(Bytes(name, element), &m, sizeof m); }
    uint8_t* Bytes(const char* name, int element) {
        const AI_tdst_LayoutVar* v = Var(guard, name);
        // An array variable has 4 bytes ahead of its first element and a single variable has none.
        // Without this step each array element would be read 4 bytes too early.
        const int32_t data = v->i_Offset + (v->uw_Dim0 ? 4 : 0);
        // Messages lie 52 bytes apart. Queue slot 2 therefore starts at the variable's offset + 4
        // + 104. The default element of -1 counts as 0, which suits the single messages.
        return InstanceOf(guard)->pc_VarsBuffer + data + (element < 0 ? 0 : element) * 52;
    }
    std::vector<int32_t> QueuedIds() {
        std::vector<int32_t> ids;
        // A slot is free when its type is 0, whatever its id says, so a free slot is shown as 0.
        for (int i = 0; i < 5; ++i) ids.push_back(At("ma_OrderQueue", i).i_Type ? At("ma_OrderQueue", i).i_Id : 0);
        return ids;
    }
    // Empties the queue together with its counter, since the two must agree, and the three order
    // slots, so that a case does not inherit a pending or current order.
    void ClearQueue() {
        for (int i = 0; i < 5; ++i) Put("ma_OrderQueue", AI_Message{}, i);
        SetInt(guard, "mi_OrderCount", 0);
        for (const char* name : {"mm_PendingOrder", "mm_CurrentOrder", "mm_PreviousOrder"}) Put(name, AI_Message{});
    }
};

TEST_F(Orders, TheQueueReplacesAttacksKeepsMovesAndNeverGrowsPastFive) {
    ASSERT_NO_FATAL_FAILURE(Build());
    const uint32_t a = Word(Object("A")), b = Word(Object("B"));
    // An order of id 2 or 3 takes the place of a queued attack, while an order of id 1 stays and
    // the new one goes behind it. Two attacks on A and B thus leave one entry naming B, but a move
    // to A and an attack on B leave two.
    const struct {
        const char* what;
        std::vector<AI_Message> queued;
        std::vector<int32_t> ids;  // slots 0-4 afterwards (0 free)
        int count;
        uint32_t slot0_object;
        int full_reports;
        int type_reports;
    } cases[] = {
        {"two attack orders leave the second", {Order(2, a), Order(2, b)}, {2, 0, 0, 0, 0}, 1, b, 0, 0},
        {"an engage order replaces a queued attack", {Order(2, a), Order(3, b)}, {3, 0, 0, 0, 0}, 1, b, 0, 0},
        {"a queued move is never replaced", {Order(1, a), Order(2, b)}, {1, 2, 0, 0, 0}, 2, a, 0, 0},
        {"moves queue one after another", {Order(1, a), Order(1, b)}, {1, 1, 0, 0, 0}, 2, a, 0, 0},
        {"an unknown id is kept", {Order(9, a)}, {9, 0, 0, 0, 0}, 1, a, 0, 0},
        {"another type is reported and kept", {Order(2, a, 0.0f, 7)}, {2, 0, 0, 0, 0}, 1, a, 0, 1},
        {"a sixth order is lost",
         {Order(1, a), Order(1, a), Order(1, a), Order(1, a), Order(1, a), Order(2, b)},
         {1, 1, 1, 1, 1},
         5,
         a,
         1,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClearQueue();
        // Cleared before each case and expected to be 1 after it, even where the last order found
        // no room.
        SetInt(guard, "mb_OrderQueued", 0);
        SetInt(guard, "mb_Dead", 0);
        Reports().clear();
        for (const AI_Message& m : c.queued) EnemyBrain_fn_QueueOrder(guard, &m);
        EXPECT_EQ(QueuedIds(), c.ids);
        EXPECT_EQ(GetInt(guard, "mi_OrderCount"), c.count);
        // The ids alone cannot tell a replaced order from a kept one when both are of id 2, so the
        // object shows which of them is in the slot.
        EXPECT_EQ(At("ma_OrderQueue", 0).pst_Object2.address(), c.slot0_object);
        EXPECT_EQ(GetInt(guard, "mb_OrderQueued"), 1);
        EXPECT_EQ(ReportsOf("No more place for message"), c.full_reports);
        EXPECT_EQ(ReportsOf("Invalid use of the Combat Order message"), c.type_reports);
        // The word after the queue is the death flag: never written.
        EXPECT_EQ(GetInt(guard, "mb_Dead"), 0);
    }
}

TEST_F(Orders, TheNextOrderIsTheHighestFreshOneAboveTheFloor) {
    // The empty queue and the forced case build a move order, which is of kind 1, so this kind has
    // to be allowed.
    ASSERT_NO_FATAL_FAILURE(Build({"mb_OrderKind1 1"}));
    const uint32_t a = Word(Object("A")), b = Word(Object("B"));
    // The orders' times are set against this moment: 11 s old counts as stale, 9 s old does not.
    const float now = AI_EvalFunc_TIMEGet_C();
    // The pending order, or else the current one, is the floor when "above" is set: ids at or
    // under it stay queued. In the second case a tie goes to the later slot. A taken order leaves
    // the queue, so three queued orders with one taken leave a count of 2.
    const struct {
        const char* what;
        std::vector<AI_Message> queued;
        AI_Message pending, current;
        int force, above, drop_stale;
        int pending_id;  // afterwards (0 none)
        int current_id;
        int count;
    } cases[] = {
        {"the highest id becomes pending", {Order(1, a, now), Order(3, a, now), Order(2, a, now)}, {}, {}, 0, 0, 0, 3, 0, 2},
        {"a tie goes to the later slot", {Order(1, a, now), Order(1, b, now)}, {}, {}, 0, 0, 0, 1, 0, 1},
        {"above a pending 3, lower ids stay", {Order(1, a, now), Order(2, a, now)}, Order(3, a, now), {}, 0, 1, 0, 3, 0, 2},
        {"above a current 2, a 3 is taken", {Order(1, a, now), Order(3, a, now)}, {}, Order(2, a, now), 0, 1, 0, 3, 2, 1},
        {"the current's id makes it current", {Order(2, b, now)}, {}, Order(2, a, now), 0, 0, 0, 0, 2, 0},
        {"stale orders stay without the drop switch", {Order(2, a, now - 11.0f)}, {}, {}, 0, 0, 0, 2, 0, 0},
        {"stale orders are dropped with it", {Order(2, a, now - 11.0f), Order(1, a, now - 9.0f)}, {}, {}, 0, 0, 1, 1, 0, 0},
        {"an empty queue builds a move order", {}, {}, {}, 0, 0, 0, 1, 0, 0},
        {"an empty queue with a current order does nothing", {}, {}, Order(3, a, now), 0, 0, 0, 0, 3, 0},
        {"force builds a move order", {Order(3, a, now)}, {}, Order(3, a, now), 1, 0, 0, 1, 3, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestRecorder_Reset();
        NextNode();
        // The node from which a move order is built when the queue has nothing to give or the call
        // is forced.
        SetObject(guard, "mo_NavNode", Object("Node"));
        ClearQueue();
        for (const AI_Message& m : c.queued) EnemyBrain_fn_QueueOrder(guard, &m);
        // Written after the queue is filled, so the queueing itself cannot change the pending and
        // current orders of the case.
        Put("mm_PendingOrder", c.pending);
        Put("mm_CurrentOrder", c.current);
        SetInt(guard, "mb_DropStaleOrders", c.drop_stale);
        EnemyBrain_fn_TakeNextOrder(guard, c.force, c.above);
        EXPECT_EQ(At("mm_PendingOrder").i_Type ? At("mm_PendingOrder").i_Id : 0, c.pending_id);
        EXPECT_EQ(At("mm_CurrentOrder").i_Type ? At("mm_CurrentOrder").i_Id : 0, c.current_id);
        // Stale orders count too: with the drop switch on, one of two is dropped and the other
        // taken, which leaves 0. A forced move order does not touch the queue, so its count stays
        // at 1.
        EXPECT_EQ(GetInt(guard, "mi_OrderCount"), c.count);
    }
    // The tie above: the later slot's order is the one taken.
    ClearQueue();
    for (const AI_Message& m : {Order(1, a, now), Order(1, b, now)}) EnemyBrain_fn_QueueOrder(guard, &m);
    EnemyBrain_fn_TakeNextOrder(guard, 0, 0);
    // The table compares ids alone, and both orders there have id 1. The object shows that slot 1
    // was taken and that slot 0 still holds its own order.
    EXPECT_EQ(At("mm_PendingOrder").pst_Object2.address(), b);
    EXPECT_EQ(At("ma_OrderQueue", 0).pst_Object2.address(), a);
    // A new current order of another object makes it the target.
    ClearQueue();
    TestRecorder_Reset();
    Reports().clear();
    Put("mm_CurrentOrder", Order(2, a, now));
    // The same id as the current order but another object. It therefore skips the pending slot and
    // becomes current, and the old one moves to the previous order.
    const AI_Message next = Order(2, b, now);
    EnemyBrain_fn_QueueOrder(guard, &next);
    EnemyBrain_fn_TakeNextOrder(guard, 0, 0);
    EXPECT_EQ(At("mm_PreviousOrder").pst_Object2.address(), a);
    EXPECT_EQ(GetReference(guard, "mo_Target"), b);
    // Its best place is then the new target's: no null place is reported.
    EXPECT_EQ(ReportsOf("AI Error: Cannot have a NullVector as The Best Target Position"), 0);
}

TEST_F(Orders, PromotionAppliesTheOrderTrackOfIdsOneToThreeOnly) {
    ASSERT_NO_FATAL_FAILURE(Build());
    const uint32_t a = Word(Object("A"));
    // The ids with a track of their own are 1, 2 and 3. The others must be turned down without a
    // trace: tracks, last id and all three orders stay as they were.
    const struct {
        int id;
        uint32_t track4;  // key; 0 the track stays as it was
    } cases[] = {
        {1, EnemyBrain_C_Key_trk_FollowNavOrder},
        {2, EnemyBrain_C_Key_trk_ReEngage},
        {3, EnemyBrain_C_Key_trk_EnterCombat},
        {4, 0},
        {5, 0},
        {9, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        ClearQueue();
        // Two functions that the promotion does not put on itself, so a changed track can be told
        // from an untouched one.
        InstanceOf(guard)->apst_Tracks[2] = Function(EnemyBrain_C_Key_trk_Combat);
        InstanceOf(guard)->apst_Tracks[4] = Function(EnemyBrain_C_Key_trk_Wait);
        SetInt(guard, "mi_LastOrderId", 0);
        SetInt(guard, "mo_NextTarget", 0);
        // Stands as the order to be pushed out: after a promotion it has to be found as the
        // previous order.
        Put("mm_CurrentOrder", Order(1));
        Put("mm_PendingOrder", Order(c.id, a));
        EnemyBrain_fn_PromotePendingOrder(guard);
        const bool applied = c.track4 != 0;
        EXPECT_EQ(GetInt(guard, "mb_OrderApplied"), applied ? 1 : 0);
        EXPECT_EQ(Track(4), Function(applied ? c.track4 : EnemyBrain_C_Key_trk_Wait));
        // An applied order empties track 2, so the old behaviour does not go on running beside the
        // order track.
        EXPECT_EQ(Track(2), applied ? nullptr : Function(EnemyBrain_C_Key_trk_Combat));
        EXPECT_EQ(GetInt(guard, "mi_LastOrderId"), applied ? c.id : 0);
        EXPECT_EQ(At("mm_CurrentOrder").i_Id, applied ? c.id : 1);
        EXPECT_EQ(At("mm_PreviousOrder").i_Id, applied ? 1 : 0);
        // A refused order stays pending with its type of 2048. An applied one is cleared, which
        // keeps it from being promoted twice.
        EXPECT_EQ(At("mm_PendingOrder").i_Type, applied ? 0 : 2048);
        // A move names a node and not an opponent, so id 1 must not set a next target although the
        // message has an object.
        EXPECT_EQ(GetReference(guard, "mo_NextTarget"), applied && c.id != 1 ? a : 0u);
    }
    // An order applied directly with an unknown id switches nothing.
    Reports().clear();
    const AI_Message odd = Order(7);
    EnemyBrain_fn_ApplyOrder(guard, &odd);
    // The last case above was refused and left the wait track on track 4, so finding it here shows
    // that the direct call changed nothing either.
    EXPECT_EQ(Track(4), Function(EnemyBrain_C_Key_trk_Wait));
    EXPECT_EQ(ReportsOf("AI Error: Unknown Transition Behavior to used"), 1);
    // The current order's track back on track 2.
    Put("mm_CurrentOrder", Order(3));
    // Works from the current order's id, here 3, and puts its track on track 2, whereas applying
    // an order uses track 4.
    EnemyBrain_fn_RestoreOrderTrack(guard);
    EXPECT_EQ(Track(2), Function(EnemyBrain_C_Key_trk_EnterCombat));
}

TEST_F(Orders, TheAllowedKindFollowsTheKindSwitches) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // A kind that is switched off can be answered with another: with just the first switch on, a
    // request for 2 gives 3 and a request for 3 gives 2. A request for 6 gives 0 even with two
    // switches on.
    const struct {
        int requested;
        std::vector<const char*> on;
        int kind;
    } cases[] = {
        {1, {"mb_OrderKind1"}, 1},
        {1, {}, 0},
        {2, {"mb_OrderKind2"}, 2},
        {2, {"mb_OrderKind1"}, 3},
        {3, {"mb_AttackMeterOn"}, 3},
        {3, {"mb_OrderKind1"}, 2},
        {4, {"mb_OrderKind4"}, 4},
        {5, {"mb_OrderKind5"}, 5},
        {7, {"mb_OrderKind7"}, 7},
        {10, {"mb_LosesLife"}, 10},
        {6, {"mb_OrderKind1", "mb_OrderKind2"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requested);
        // The guard is shared by the cases, so the switches of the last one must be off before
        // this case sets its own.
        for (const char* name : {"mb_OrderKind1", "mb_OrderKind2", "mb_AttackMeterOn", "mb_OrderKind4", "mb_OrderKind5",
                                 "mb_OrderKind7", "mb_LosesLife"})
            SetInt(guard, name, 0);
        for (const char* name : c.on) SetInt(guard, name, 1);
        Reports().clear();
        // Neither a kind nor the 0 for none, so a function that wrote nothing would be noticed.
        int32_t kind = -1;
        EnemyBrain_fn_iCheckOrderKind(guard, &kind, c.requested);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(ReportsOf("Error: No other acceptable behavior"), c.kind == 0 ? 1 : 0);
    }
}

TEST_F(Orders, TheSpawnersBehaviourChoosesTheFirstOrder) {
    // The kinds 1 to 3 are switched on, so the spawner's choice is not replaced by another kind on
    // the way to the director.
    ASSERT_NO_FATAL_FAILURE(Build({"mb_OrderKind1 1", "mb_OrderKind2 1", "mb_AttackMeterOn 1", "mi_Team 4"}));
    // An attack order needs someone to name. With A as target, the order of kind 2 can be told by
    // its object.
    SetObject(guard, "mo_Target", Object("A"));
    // The behaviour picks the kind: 1 gives 3, 2 gives 2, and 3 or 0 gives 1. The ability flags
    // are inputs, and the select bit and the range are what comes of them: 0xA0000000 with
    // behaviour 2 ends in a range of 7.
    const struct {
        float behaviour;
        int kind;
        int abilities;
        int select_bit;
        float range;
    } cases[] = {
        {1.0f, 3, 0x800, 0x400, 0.0f},
        {2.0f, 2, int32_t(0xA0000000u), 0, 7.0f},
        {3.0f, 1, int32_t(0xE0000000u), 0, 10.0f},
        {0.0f, 1, 0, 0, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.behaviour);
        TestRecorder_Reset();
        NextNode();
        SetInt(guard, "mi_AbilityFlags", c.abilities);
        // Both results are cleared first, as a bit or range from the case before would otherwise
        // pass for a new one.
        SetInt(guard, "mi_SelectFlags", 0);
        SetFloat(guard, "mf_OrderRange", 0.0f);
        AI_Message start{};
        start.i_Type = 2;
        start.i_Id = 550;
        start.pst_Sender = plat::EnginePtr<OBJ_tdst_GameObject>::FromAddress(Word(Object("Spawner")));
        start.pst_Object2 = plat::EnginePtr<OBJ_tdst_GameObject>::FromAddress(Word(Object("Node")));
        // The behaviour travels as a float in the first value, and the zone key below in the
        // parameter, which must arrive in mk_ZoneKey unchanged.
        start.f_Value1 = c.behaviour;
        start.i_Param = 0x1234;
        EnemyBrain_fn_ProcessSpawnerMessage(guard, &start);
        EXPECT_EQ(GetObject(guard, "mo_Spawner"), Object("Spawner"));
        // Behaviour 1 walks the network: the node after the spawner's.
        EXPECT_EQ(GetObject(guard, "mo_NavNode"), Object(c.behaviour == 1.0f ? "Next" : "Node"));
        EXPECT_EQ(GetInt(guard, "mk_ZoneKey"), 0x1234);
        EXPECT_EQ(GetInt(guard, "mi_SelectFlags"), c.select_bit);
        EXPECT_EQ(GetFloat(guard, "mf_OrderRange"), c.range);
        // The director built the order for the kind and sent it to the guard:
        // 2 on its target; 1 to the next node, also for 3 with nobody of its
        // list within its range.
        AI_Message got{};
        // The order is read from the guard's own message box before a frame runs, so it is seen as
        // sent and not yet queued.
        ASSERT_TRUE(AI_TakeNewestMessage(guard, &got));
        EXPECT_EQ(got.i_Type, 2048);
        if (c.kind == 2) {
            EXPECT_EQ(got.i_Id, 2);
            EXPECT_EQ(got.pst_Object2.address(), Word(Object("A")));
        } else {
            EXPECT_EQ(got.i_Id, 1);
            // A move order names its node as the sender and carries the node's position in the
            // first vector, so x must be 4, as Next stands at (4,4,1).
            EXPECT_EQ(got.pst_Sender.address(), Word(Object("Next")));
            EXPECT_EQ(got.st_Vector1.x, 4.0f);
        }
    }
}

TEST_F(Orders, ZonesAreEnteredOnceAndTheDeathZoneKills) {
    ASSERT_NO_FATAL_FAILURE(Build({"mk_ZoneKey 77", "mb_HurtSeen 1"}));
    SetObject(guard, "mo_Target", Object("A"));
    // The guard holds slot 2 of its target's ring: entering and leaving the
    // zone each free it.
    OBJ_tdst_GameObject* director = Object(EnemyBrain_C_Obj_ActorDirector);
    // Sets up the ring by hand: its centre is the guard's target and the guard holds slot 2.
    // Without the matching centre the slot would not belong to the guard's target.
    SetObject(director, "mk_Target0", Object("A"));
    SetObject(director, "mak_SlotHolder", guard, 2);
    // The guard's zone key is 77, so a call with 76 must change nothing, not even free the slot.
    EnemyBrain_fn_EnterZone(guard, 76);
    EXPECT_EQ(GetObject(director, "mak_SlotHolder", 2), guard) << "another zone";
    EXPECT_EQ(GetInt(guard, "mb_InZone"), 0);
    EnemyBrain_fn_EnterZone(guard, 77);
    EXPECT_EQ(GetInt(guard, "mb_InZone"), 1);
    EXPECT_EQ(GetInt(guard, "mb_HurtSeen"), 0);
    EXPECT_FLOAT_EQ(GetFloat(guard, "mf_ZoneTime"), AI_EvalFunc_TIMEGet_C());
    EXPECT_EQ(GetObject(director, "mak_SlotHolder", 2), nullptr);
    // The slot is given back so that freeing it again would be seen. The second entry must leave
    // it alone, and leaving the zone must clear it.
    SetObject(director, "mak_SlotHolder", guard, 2);
    EnemyBrain_fn_EnterZone(guard, 77);
    EXPECT_EQ(GetObject(director, "mak_SlotHolder", 2), guard) << "already in: entered once";
    EnemyBrain_fn_LeaveZone(guard, 77);
    EXPECT_EQ(GetInt(guard, "mb_InZone"), 0);
    EXPECT_EQ(GetFloat(guard, "mf_ZoneTime"), 0.0f);
    EXPECT_EQ(GetObject(director, "mak_SlotHolder", 2), nullptr);
    // Passing through an ordinary zone does no harm. This also makes sure that the death below
    // comes from the next call.
    EXPECT_EQ(GetInt(guard, "mb_Dead"), 0);
    // This key is not the guard's own 77 and still takes effect, so the death zone is recognised
    // apart from the comparison with the guard's zone.
    EnemyBrain_fn_EnterZone(guard, 0x32000000u);
    EXPECT_EQ(GetInt(guard, "mb_Dead"), 1);
    EXPECT_TRUE(guard->ul_StatusFlags & OBJ_C_StatusFlag_Hidden);
}

}  // namespace
