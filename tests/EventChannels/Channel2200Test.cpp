// The channel of base 2200: its gate, the plays that only mark, the value a
// play message carries, event 2's graded exchanges, the walk of event 16,
// event 8's timed lines, the messages it sends, the gate it closes, and the
// busy answer across a reload.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "ChannelFixture.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIlayout.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/EventChannels/Channel2200.h"
#include "GameScripts/EventChannels/ChannelShared.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Libraries/AIinterp/Sources/AIfactory.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using channeltest::VoiceLine;

// The owner key under which the channel's data is stored. Build writes it into the channel as
// text, and the save test looks the entry up by the same number.
constexpr uint32_t kOwner = 0x0B1E9C01u;

// Unlike the companion fixture, this one builds its own scene: a hero, a companion, numbered
// targets and the receivers of the channel's messages. Voice lines pile up in Lines() until a test
// clears them, so most checks clear the log just before the step they examine.
class Channel2200Test : public channeltest::ChannelTest {
protected:
    // Build makes objects of this scene the main actors, so both entries are reset before the base
    // class takes the scene down.
    void TearDown() override {
        AI_EvalFunc_AIMainActorSet_C(nullptr, 0);
        AI_EvalFunc_AIMainActorSet_C(nullptr, 1);
        ChannelTest::TearDown();
    }
    // Order matters: objects are described first, exist after Load, and only then can be looked up
    // and wired. Call it inside ASSERT_NO_FATAL_FAILURE, since a fatal assertion leaves only the
    // function it stands in.
    void Build() {
        AddGameState();
        AddGlobal();
        AddRegistry();
        AddActorManager();
        AddCamera();
        AddPlain("Hero", {0.0f, 0.0f, 0.0f});
        scriptmodel::ModelObject n;
        n.name = "Companion";
        n.layout = "Nalith";
        Add(n);
        // The number in a target's name is also its index in mo_Targets, so T9 is entry 9. The
        // indices in between get no object.
        for (int k : {1, 4, 6, 7, 9}) AddPlain("T" + std::to_string(k), {float(k), 3.0f, 0.0f});
        // These objects exist in the scene but are not in the registry, so a test that wants the
        // channel to find one has to call Register.
        for (int id : {2201, 2205, 2212}) AddPlain("R" + std::to_string(id), {0.0f, float(id - 2200), 0.0f});
        AddPlain("Listener", {0.0f, -3.0f, 0.0f});
        AddChannel("Channel", "EventChannel2200", Channel2200_C_Key_trk_Main, Channel2200_C_Key_trk_Trigger,
                   {"mk_owner " + std::to_string(kOwner)});
        Load();
        channel = Object("Channel");
        hero = Object("Hero");
        companion = Object("Companion");
        camera = Object(EventChannel_C_Key_Camera);
        manager = Object(Actor_Manager_C_ObjectKey);
        // Main actor 0 is the hero and 1 the companion.
        AI_EvalFunc_AIMainActorSet_C(hero, 0);
        AI_EvalFunc_AIMainActorSet_C(companion, 1);
        for (int k : {1, 4, 6, 7, 9}) SetObject(channel, "mo_Targets", Object("T" + std::to_string(k)), k);
        SetObject(channel, "mo_MessageTarget", Object("Listener"));
        // Only these three get a message box here, because they are the ones whose messages the
        // tests count.
        for (OBJ_tdst_GameObject* o : {Object("Listener"), camera, Object("R2201")}) AI_EvalFunc_MSGBoxEnable_C(o);
        // 0x180 sets flags 7 and 8. Flag 8 must be set for the channel to take event messages;
        // flag 7 is the one that event 9 clears.
        SetInt(manager, "mi_GroupFlags", 0x180);
        // The start comes last, when targets, message target and flags are already in place.
        RunAs(channel, EventChannel_trk_Idle);
        RunAs(channel, Channel2200_trk_Start);
    }
    // Writes the id and its object at the same index of two parallel arrays. A second call with
    // the same slot replaces the entry.
    void Register(int32_t slot, int32_t id, OBJ_tdst_GameObject* o) {
        AI_Instance* registry = InstanceOf(Object(ObjectRegistry_C_ObjectKey));
        aivars::Elem<int32_t>(registry, ObjectRegistry_mi_Ids_Data, slot) = id;
        aivars::Elem<uint32_t>(registry, ObjectRegistry_mo_IdObjects_Data, slot) = plat::ToEngineAddress(o);
    }
    // Sends a message of type 2, where id 350 enables, 351 disables and 352 plays the event at
    // 2200 + n, and runs the frame in which the channel handles it.
    void Frame(int32_t id, int32_t param) {
        Send(channel, 2, id, param);
        RunFrames(1);
    }
    // Fills the message by hand, because a play can also carry two float values that Frame has no
    // parameters for.
    void PlayWith(int32_t event, float value, float value2) {
        AI_Message m{};
        AI_EvalFunc_MSGClear_C(&m);
        m.i_Type = 2;
        m.i_Id = 352;
        m.i_Param = 2200 + event;
        m.f_Value1 = value;
        m.f_Value2 = value2;
        AI_EvalFunc_MSGSend_C(channel, &m);
        RunFrames(1);
    }
    // Runs whole frames until the clock reaches the end, so it may overshoot by part of a frame;
    // the waits in the tests leave margins for that.
    void Wait(float seconds) {
        const float end = AI_EvalFunc_TIMEGet_C() + seconds;
        while (AI_EvalFunc_TIMEGet_C() < end) RunFrames(1);
    }
    // Moves the hero only; distances to the companion are set up this way.
    void Place(float x, float y, float z) {
        const MATH_tdst_Vector p{x, y, z};
        AI_EvalFunc_OBJPosSet_C(hero, &p);
    }
    uint32_t Word(const char* name) { return static_cast<uint32_t>(GetInt(channel, name)); }
    // Clears the event masks, counters, destination and log between cases. The play values, the
    // manager's flags, the registry and the saved data stay as they are, so tests that change
    // those must restore them on their own.
    void Reset() {
        for (const char* w : {"mi_EventPlayed", "mi_EventEnabled", "mi_EventEverEnabled", "mi_EventSteps",
                              "mi_EventArmed", "mi_EventState", "mi_Event2Count", "mi_Event25Count"})
            SetInt(channel, w, 0);
        SetObject(companion, "mk_Destination", nullptr);
        Lines().clear();
    }
    // The one message in o's box, checked to name the channel twice.
    void ExpectOneFromChannel(OBJ_tdst_GameObject* o, int32_t type) {
        // Exactly one message must be there; otherwise the helper stops before reading index 0 of
        // a box that may be empty.
        ASSERT_EQ(AI_EvalFunc_MSGCount_C(o), 1);
        const AI_Message* m = AI_EvalFunc_MSGGet_C(o, 0);
        EXPECT_EQ(m->i_Type, type);
        EXPECT_EQ(m->i_Id, 0);
        EXPECT_EQ(m->i_Param, 0);
        EXPECT_EQ(m->pst_Sender.get(), channel);
        EXPECT_EQ(m->pst_Object2.get(), channel);
        // Emptying the box lets the next check on the same object count from zero again, as the
        // camera is checked twice in one test.
        AI_EvalFunc_MSGBoxEmpty_C(o);
    }

    OBJ_tdst_GameObject* channel = nullptr;
    OBJ_tdst_GameObject* hero = nullptr;
    OBJ_tdst_GameObject* companion = nullptr;
    OBJ_tdst_GameObject* camera = nullptr;
    OBJ_tdst_GameObject* manager = nullptr;
};

TEST_F(Channel2200Test, PlaysWithoutProcedureOnlyMarkAndOutOfRangeIsDropped) {
    ASSERT_NO_FATAL_FAILURE(Build());
    EXPECT_EQ(GameStateWord(EventChannel_GameState_mi_ChannelNumber), 9);
    // Play accepts event 24 and drops 25. Enabling 31 is dropped as well, although bit 31 would
    // still fit into the mask, so the range decides and not the width of the word.
    const struct {
        int32_t id, event;
        uint32_t played, enabled;
    } cases[] = {
        {352, 5, 1u << 5, 0},   {352, 7, 1u << 7, 0},   {352, 8, 1u << 8, 0},   {352, 13, 1u << 13, 0},
        {352, 15, 1u << 15, 0}, {352, 20, 1u << 20, 0}, {352, 22, 1u << 22, 0}, {352, 23, 1u << 23, 0},
        {352, 24, 1u << 24, 0}, {352, 25, 0, 0},        {350, 31, 0, 0},        {350, 5, 0, 1u << 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " " + std::to_string(c.event));
        Reset();
        // Armed bit 0 has no frame work and is never looked at.
        SetInt(channel, "mi_EventArmed", 1);
        Frame(c.id, 2200 + c.event);
        EXPECT_EQ(Word("mi_EventPlayed"), c.played);
        EXPECT_EQ(Word("mi_EventEnabled"), c.enabled);
        EXPECT_EQ(Word("mi_EventArmed"), 1u);
        EXPECT_EQ(Word("mi_EventState"), 0u);
        EXPECT_TRUE(Lines().empty());
        EXPECT_EQ(GetObject(companion, "mk_Destination"), nullptr);
    }
}

TEST_F(Channel2200Test, APlayValueOfZeroKeepsTheLastOne) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // Minus zero compares equal to zero and so keeps the old value too, whereas -0.5 is taken: the
    // rule is "not zero", not "positive".
    const struct {
        float value, value2;
        float kept;
    } steps[] = {
        {0.75f, 3.0f, 0.75f},
        {0.0f, 9.0f, 0.75f},
        {-0.0f, 9.0f, 0.75f},
        {-0.5f, -2.0f, -0.5f},
    };
    for (auto s : steps) {
        int32_t bits = 0;
        // The second value arrives as a float but is kept in an integer variable with its bits
        // unchanged, so 3.0f is expected as 0x40400000 and not as 3.
        std::memcpy(&bits, &s.value2, sizeof bits);
        // Read before the play, because a message whose first value is zero must leave the second
        // one alone as well.
        const int32_t before = GetInt(channel, "mi_PlayValue2");
        PlayWith(5, s.value, s.value2);
        EXPECT_EQ(GetFloat(channel, "mf_PlayValue"), s.kept) << s.value;
        EXPECT_EQ(GetInt(channel, "mi_PlayValue2"), s.value == 0.0f ? before : bits) << s.value;
    }
    // A play dropped by the closed gate leaves the value too.
    SetInt(manager, "mi_GroupFlags", 0);
    // 0.25 is not zero and would be stored if the gate were open, so the old -0.5 proves that the
    // whole message was dropped.
    PlayWith(5, 0.25f, 1.0f);
    EXPECT_EQ(GetFloat(channel, "mf_PlayValue"), -0.5f);
}

TEST_F(Channel2200Test, WithFlagEightClearOnlyTheSaveRequestIsTaken) {
    ASSERT_NO_FATAL_FAILURE(Build());
    SetInt(manager, "mi_GroupFlags", 0x080);  // flag 7 only
    // One enable, one play and one disable, each of which must vanish without a mark or a line.
    Frame(350, 2209);
    Frame(352, 2205);
    Frame(351, 2203);
    EXPECT_EQ(Word("mi_EventEnabled"), 0u);
    EXPECT_EQ(Word("mi_EventEverEnabled"), 0u);
    EXPECT_EQ(Word("mi_EventPlayed"), 0u);
    EXPECT_TRUE(Lines().empty());
    // Had event 9 been handled, flag 7 would have been cleared and the word would be 0.
    EXPECT_EQ(GetInt(manager, "mi_GroupFlags"), 0x080);
    // Written directly, since no play gets through the closed gate; 0x40 is then the value to find
    // in the saved entry.
    SetInt(channel, "mi_EventPlayed", 0x40);
    Send(channel, 7, 1, 0);
    RunFrames(1);
    AI_FactoryData* entry = nullptr;
    ASSERT_EQ(AI_FactoryFind(kOwner, &entry), 1);
    EXPECT_EQ(AI_FACTValueGet(entry, 3), 0x40);
}

TEST_F(Channel2200Test, EventNineClosesTheNextGateOnItsFirstEnable) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Frame(350, 2209);
    // 0x180 without flag 7 (0x080) leaves 0x100, so the channel's own gate, flag 8, stays open.
    EXPECT_EQ(GetInt(manager, "mi_GroupFlags"), 0x100);
    EXPECT_EQ(Lines(), (std::vector<VoiceLine>{{companion, 220101, 17, 0, 0.1f},
                                               {hero, 220101, 18, 0, 0.1f},
                                               {companion, 220101, 19, 0, 0.1f}}));
    // Flag 7 is set again while the event's marks are kept, so a second enable that repeated the
    // work would show by clearing it.
    SetInt(manager, "mi_GroupFlags", 0x180);
    Frame(350, 2209);
    EXPECT_EQ(GetInt(manager, "mi_GroupFlags"), 0x180);
}

TEST_F(Channel2200Test, EventTwoGradesItsExchangesAtMostTwiceAndAgainAfterAReload) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // Marks event 17 as played without running it; the exchanges below are the ones expected in
    // that state.
    SetInt(channel, "mi_EventPlayed", 1 << 17);
    const std::vector<VoiceLine> first = {{companion, 220101, 3, 0, 0.1f}, {hero, 220101, 4, 0, 0.1f}};
    const std::vector<VoiceLine> second = {{hero, 220101, 5, 0, 0.1f}};
    // Four enables in a row: the first exchange, the second, then twice nothing, as the count has
    // reached its limit of two.
    const std::vector<VoiceLine> expected[] = {first, second, {}, {}};
    for (const auto& e : expected) {
        Lines().clear();
        Frame(350, 2202);
        EXPECT_EQ(Lines(), e);
    }
    // The count is no part of the saved state: a new start from the data
    // grades again.
    RunAs(channel, Channel2200_trk_Save);
    // Stands for the fresh variable after a reload. The save has already been made, so if the
    // count were part of it, the start would bring the limit back and the first exchange would not
    // be heard.
    SetInt(channel, "mi_Event2Count", 0);
    RunAs(channel, Channel2200_trk_Start);
    Lines().clear();
    Frame(350, 2202);
    EXPECT_EQ(Lines(), first);
    // Event 7 once enabled: no more exchanges, but the line it allows.
    Frame(350, 2207);
    // Discards anything that enabling event 7 said, so that only event 2's answer is compared.
    Lines().clear();
    Frame(350, 2202);
    EXPECT_EQ(Lines(), (std::vector<VoiceLine>{{companion, 220101, 7, 0, 0.1f}}));
}

TEST_F(Channel2200Test, TheWalkOfEventSixteenPicksItsRemarksByDistance) {
    const struct {
        float at_two, at_four_and_half;
        int32_t first, second;
    } cases[] = {{24.9f, 25.1f, 4, 7}, {25.1f, 24.9f, 5, 6}};
    ASSERT_NO_FATAL_FAILURE(Build());
    // The walk's last destination is found through the registry, and Reset leaves this entry in
    // place for both cases.
    Register(0, 2205, Object("R2205"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at_two);
        Reset();
        Place(0.0f, 0.0f, 0.0f);
        Frame(352, 2216);
        EXPECT_EQ(Lines(), (std::vector<VoiceLine>{{companion, 220201, 3, 0, 0.1f}}));
        EXPECT_EQ(GetObject(companion, "mk_Destination"), Object("T9"));
        // Kept heading for T[9] during the first 1.5 s, not after.
        Wait(1.0f);
        // Removing the destination by hand shows whether the walk sets it anew in the next frame,
        // which it must do early on.
        SetObject(companion, "mk_Destination", nullptr);
        RunFrames(1);
        EXPECT_EQ(GetObject(companion, "mk_Destination"), Object("T9"));
        // 1.0 + 0.6 s is past the 1.5 s limit, so the destination removed next has to stay empty.
        Wait(0.6f);
        SetObject(companion, "mk_Destination", nullptr);
        RunFrames(1);
        EXPECT_EQ(GetObject(companion, "mk_Destination"), nullptr);
        // Her position is read at this point because the hero must stand at an exact distance from
        // where she is now.
        MATH_tdst_Vector her{};
        AI_EvalFunc_OBJPosGet_C(companion, &her);
        Place(her.x + c.at_two, her.y, her.z);
        Lines().clear();
        // Brings the walk to about 2.1 s, just past its first remark, which also sends her to T9
        // again.
        Wait(0.5f);
        EXPECT_EQ(Lines(), (std::vector<VoiceLine>{{companion, 220201, c.first, 0, 0.1f}}));
        EXPECT_EQ(GetObject(companion, "mk_Destination"), Object("T9"));
        // Placed anew from her stored position, this time along y only, so the earlier offset in x
        // does not add to the distance.
        Place(her.x, her.y + c.at_four_and_half, her.z);
        Lines().clear();
        Wait(2.5f);
        EXPECT_EQ(Lines(), (std::vector<VoiceLine>{{hero, 220201, c.second, 0, 0.1f}}));
        EXPECT_EQ(Word("mi_EventSteps"), 1u << 16);
        // About 7.2 s in all: the step bit is gone by then and she is sent on to the registered
        // object 2205.
        Wait(2.6f);
        EXPECT_EQ(Word("mi_EventSteps"), 0u);
        EXPECT_EQ(GetObject(companion, "mk_Destination"), Object("R2205"));
    }
}

TEST_F(Channel2200Test, EventEightSaysItsFifteenAndThirtySecondLines) {
    ASSERT_NO_FATAL_FAILURE(Build());
    SetInt(channel, "mi_EventPlayed", 1 << 17);
    Frame(350, 2208);
    EXPECT_EQ(Lines(), (std::vector<VoiceLine>{{companion, 220101, 11, 0, 1.0f}}));
    EXPECT_EQ(Word("mi_EventArmed"), 1u << 8);
    Lines().clear();
    // 15.1 s and then 15.0 s more reach 30.1 s, so each wait contains just one of the two timed
    // lines. After the second, the event disarms itself.
    Wait(15.1f);
    EXPECT_EQ(Lines(), (std::vector<VoiceLine>{{companion, 220101, 8, 0, 0.1f}}));
    Lines().clear();
    Wait(15.0f);
    EXPECT_EQ(Lines(), (std::vector<VoiceLine>{{companion, 220101, 9, 0, 0.1f}}));
    EXPECT_EQ(Word("mi_EventArmed"), 0u);
    // Once event 9 is enabled, the work runs one more frame and stops.
    Reset();
    // Reset has cleared the played mask, so event 17's mark has to be set again.
    SetInt(channel, "mi_EventPlayed", 1 << 17);
    Frame(350, 2208);
    // This call already includes the one remaining frame of event 8's work, which is why the armed
    // mask is checked right after it.
    Frame(350, 2209);
    EXPECT_EQ(Word("mi_EventArmed"), 0u);
    Lines().clear();
    // Long enough to pass the 15 s line, which must now stay unsaid.
    Wait(16.0f);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(Channel2200Test, ItsMessagesNameTheChannel) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // Enabling event 24 tells the object in mo_MessageTarget and sends the companion to T9.
    Frame(350, 2224);
    ExpectOneFromChannel(Object("Listener"), Channel2200_C_MsgType_Activate);
    EXPECT_EQ(GetObject(companion, "mk_Destination"), Object("T9"));
    Frame(352, 2214);
    ExpectOneFromChannel(camera, Channel2200_C_MsgType_Camera);
    EXPECT_EQ(GetObject(companion, "mk_Destination"), Object("T6"));
    // Event 1 gives event 14's order again while the companion went to 2212
    // and 14 was never played; 2201 is told.
    Register(0, 2201, Object("R2201"));
    SetInt(channel, "mi_EventPlayed", 0);
    // Bit 16 of the state word stands for the companion having gone to 2212; together with the
    // cleared played mask it makes event 1 repeat the order.
    SetInt(channel, "mi_EventState", 1 << 16);
    Frame(350, 2201);
    ExpectOneFromChannel(Object("R2201"), Channel2200_C_MsgType_LevelObject);
    ExpectOneFromChannel(camera, Channel2200_C_MsgType_Camera);
    // Event 14 was not played by a message this time, so its bit can only come from event 1. The
    // other bits are left out of the check.
    EXPECT_NE(Word("mi_EventPlayed") & (1u << 14), 0u);
}

TEST_F(Channel2200Test, AReloadWithEventFourteenPendingAnswersBusyUntilTheRestore) {
    ASSERT_NO_FATAL_FAILURE(Build());
    SetInt(channel, "mi_EventState", 1 << 16);
    RunAs(channel, Channel2200_trk_Save);
    // Cleared after the save, so bit 16 can only return from the stored data.
    SetInt(channel, "mi_EventState", 0);
    RunAs(channel, Channel2200_trk_Start);
    // The start adds bit 27 to the restored bit 16, and the channel answers busy while this
    // restore is pending.
    EXPECT_EQ(Word("mi_EventState"), (1u << 16) | (1u << 27));
    // Listed as a listener, the channel is reached by the registry's busy query, so the answer is
    // tested along the whole path.
    aivars::Elem<uint32_t>(InstanceOf(Object(ObjectRegistry_C_ObjectKey)), ObjectRegistry_mo_Listeners_Data, 2) =
        plat::ToEngineAddress(channel);
    // Neither 0 nor 1, so a query that failed to write its result could not pass.
    int32_t busy = -1;
    ObjectRegistry_fn_bAnyListenerBusy(Object(ObjectRegistry_C_ObjectKey), &busy);
    EXPECT_EQ(busy, 1);
    // Without 2201 the order is given but the flag stays.
    SetInt(channel, "mi_RestorePending", 1);
    RunFrames(1);
    EXPECT_EQ(GetObject(companion, "mk_Destination"), Object("T6"));
    // Asks the channel directly: the companion already has her destination, yet it stays busy
    // because 2201 could not be told.
    Channel2200_fn_bIsBusy(channel, &busy);
    EXPECT_EQ(busy, 1);
    Register(0, 2201, Object("R2201"));
    // Requests the restore a second time, now that 2201 can be found. This time the message goes
    // out, the line is said and the registry no longer reports anyone busy.
    SetInt(channel, "mi_RestorePending", 1);
    Lines().clear();
    RunFrames(1);
    ExpectOneFromChannel(Object("R2201"), Channel2200_C_MsgType_LevelObject);
    EXPECT_EQ(Lines(), (std::vector<VoiceLine>{{companion, 220101, 27, 0, 0.1f}}));
    ObjectRegistry_fn_bAnyListenerBusy(Object(ObjectRegistry_C_ObjectKey), &busy);
    EXPECT_EQ(busy, 0);
}

}  // namespace
