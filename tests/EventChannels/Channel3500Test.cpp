// The channel of base 3500: the order a save catches pending and the busy
// answer until the restore gives it, the hero's remarks and their timing,
// event 3's re-enable, event 2's lines the first time only, and the
// six-line exchange of event 7.

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "CompanionChannelFixture.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/EventChannels/Channel3500.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Libraries/AIinterp/Sources/AIfactory.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/Sdk/Sources/MATHs/MATHrand.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using channeltest::ClearOrders;
using channeltest::Combat;
using channeltest::Face;
using channeltest::GoTo;
using channeltest::Interact;
using channeltest::Order;
using channeltest::VoiceLine;

// The tests drive the channel by messages and watch its state words, in which bit n mostly belongs
// to event n, next to the recorded orders and voice lines. Build3500 has to come first in each of
// them.
class Channel3500 : public channeltest::CompanionChannelTest {
protected:
    void Build3500() {
        Build({"EventChannel3500", Channel3500_C_Key_trk_Main, Channel3500_C_Key_trk_Trigger, Channel3500_trk_Start, 5,
               true, {}, 2});
    }
    // Puts an id and its object into the same slot of the registry's parallel arrays, which is how
    // a test decides whether the channel can find a place. Leaving the call out is a case of its
    // own: the restore then has no place to send her to.
    void Register(int32_t slot, int32_t id, OBJ_tdst_GameObject* o) {
        AI_Instance* registry = InstanceOf(Object(ObjectRegistry_C_ObjectKey));
        aivars::Elem<int32_t>(registry, ObjectRegistry_mi_Ids_Data, slot) = id;
        aivars::Elem<uint32_t>(registry, ObjectRegistry_mo_IdObjects_Data, slot) = plat::ToEngineAddress(o);
    }
    // Unsigned, so that the words compare with masks such as 1u << 3 without mixing signs.
    uint32_t Word(const char* name) { return static_cast<uint32_t>(GetInt(channel, name)); }
    // Starts from -1, so a function that writes no answer fails both the check for 0 and the one
    // for 1.
    int32_t Busy() {
        int32_t busy = -1;
        Channel3500_fn_bIsBusy(channel, &busy);
        return busy;
    }
    void Reset() {
        for (const char* w : {"mi_EventPlayed", "mi_EventEnabled", "mi_EventEverEnabled", "mi_EventSteps",
                              "mi_EventArmed", "mi_EventChatter"})
            SetInt(channel, w, 0);
        TakeLines();
        TakeOrders();
    }
};

TEST_F(Channel3500, ASaveAfterEventSevenSentHerOnAnswersBusyUntilTheRestoreSendsHerTo3502) {
    ASSERT_NO_FATAL_FAILURE(Build3500());
    OBJ_tdst_GameObject* place = extras[0];
    // Events 0 and 7 played, 7 enabled: the exchange sends her on.
    Frame(352, 3500);
    Frame(352, 3507);
    Frame(350, 3507);
    RunFrames(1);
    EXPECT_EQ(TakeOrders(), (std::vector<Order>{ClearOrders(), GoTo(targets[4])}));
    EXPECT_EQ(TakeLines().size(), 6u);
    EXPECT_EQ(Word("mi_EventSteps"), 1u << 3);
    // Message 7 with id 1 is the save request; the frame after it lets the channel take it before
    // the stored entry is read.
    Send(channel, 7, 1, 0);
    RunFrames(1);
    AI_FactoryData* entry = nullptr;
    ASSERT_EQ(AI_FactoryFind(channeltest::kChannelOwner, &entry), 1);
    // Value 4 holds step bit 3, seen just above, plus bit 2, which the save adds to mark the order
    // still pending: 8 + 4 = 12.
    EXPECT_EQ(AI_FACTValueGet(entry, 4), (1 << 3) | (1 << 2));
    // The reload: busy, also to the registry whose listener it is.
    SetInt(channel, "mi_EventSteps", 0);
    // The steps were zeroed before this start, so a busy answer can only come from what the save
    // stored.
    RunAs(channel, Channel3500_trk_Start);
    EXPECT_EQ(Busy(), 1);
    int32_t busy = -1;
    ObjectRegistry_fn_bAnyListenerBusy(Object(ObjectRegistry_C_ObjectKey), &busy);
    EXPECT_EQ(busy, 1);
    // Without 3502 the restore gives nothing and the channel stays busy.
    SetInt(channel, "mi_RestorePending", 1);
    // Drops what the start may have ordered, so that the next check sees the restore frame alone.
    TakeOrders();
    RunFrames(1);
    EXPECT_TRUE(TakeOrders().empty());
    EXPECT_EQ(Busy(), 1);
    Register(0, Channel3500_C_Id_FinalPlace, place);
    // The restore is asked for anew after the failed try, this time with the place registered.
    SetInt(channel, "mi_RestorePending", 1);
    RunFrames(1);
    EXPECT_EQ(TakeOrders(), (std::vector<Order>{ClearOrders(), Face(place)}));
    EXPECT_EQ(Busy(), 0);
    // No 352 for event 1 was sent; the restore itself marks it played. This is the state in which
    // the later save must leave bit 2 out.
    EXPECT_NE(Word("mi_EventPlayed") & (1u << 1), 0u);
    ObjectRegistry_fn_bAnyListenerBusy(Object(ObjectRegistry_C_ObjectKey), &busy);
    EXPECT_EQ(busy, 0);
    // Once she reached it, a later save marks nothing.
    Send(channel, 7, 1, 0);
    RunFrames(1);
    ASSERT_EQ(AI_FactoryFind(channeltest::kChannelOwner, &entry), 1);
    EXPECT_EQ(AI_FACTValueGet(entry, 4) & (1 << 2), 0);
}

TEST_F(Channel3500, TheRemarksStartThirteenSecondsAfterEventSixThenComeFiveToFifteenApart) {
    ASSERT_NO_FATAL_FAILURE(Build3500());
    // A fixed seed makes the drawn pauses and lines the same on each run, so a failure can be
    // repeated.
    MATH_srand(3500);
    Frame(352, 3506);
    Wait(12.9);
    EXPECT_TRUE(TakeLines().empty());
    Wait(0.2);
    std::vector<VoiceLine> lines = TakeLines();
    ASSERT_EQ(lines.size(), 1u);
    const std::set<int32_t> allowed = {1, 5, 6, 7, 8};
    // Each later check 5 to 15 s after the one before.
    float last = AI_EvalFunc_TIMEGet_C();
    std::vector<float> gaps;
    // Twelve gaps of at most 15 s take up to 180 s of game time. The frame limit ends the loop if
    // the remarks stop, and the size check after it then fails. Two lines in one frame would give
    // a gap of 0 and fail the lower bound.
    for (int i = 0; i < 12000 && gaps.size() < 12; ++i) {
        RunFrames(1);
        for (const VoiceLine& l : TakeLines()) {
            EXPECT_EQ(l.speaker, hero);
            EXPECT_EQ(l.bank, 350102);
            EXPECT_TRUE(allowed.count(l.line)) << l.line;
            gaps.push_back(AI_EvalFunc_TIMEGet_C() - last);
            last = AI_EvalFunc_TIMEGet_C();
        }
    }
    ASSERT_EQ(gaps.size(), 12u);
    float shortest = 99.0f, longest = 0.0f;
    for (float g : gaps) {
        // The 0.05 s on both sides allows for remarks being noticed only at whole frames.
        EXPECT_GE(g, 4.95f);
        EXPECT_LE(g, 15.05f);
        shortest = std::min(shortest, g);
        longest = std::max(longest, g);
    }
    // Drawn, not fixed.
    EXPECT_GT(longest - shortest, 1.0f);
    // Event 2 enabled silences them; event 11's first enable ends them.
    Frame(350, 3502);
    // 16 s is longer than the longest pause of 15 s, so silence here means the remarks are held
    // back, and after the disable at least one must have come.
    Wait(16.0);
    EXPECT_TRUE(TakeLines().empty());
    Frame(351, 3502);
    Wait(16.0);
    EXPECT_FALSE(TakeLines().empty());
    Frame(350, 3511);
    // Empties the record after event 11's message, so that the last wait counts only lines spoken
    // later.
    TakeLines();
    EXPECT_EQ(Word("mi_EventChatter"), 0u);
    Wait(16.0);
    EXPECT_TRUE(TakeLines().empty());
}

TEST_F(Channel3500, EventThreesReEnableActsOnceAndOnlyAfterEventFourWasPlayed) {
    ASSERT_NO_FATAL_FAILURE(Build3500());
    Frame(350, 3503);
    TakeLines();
    TakeOrders();
    // The three passes are: event 4 not yet played, just played, and enabled once more. Only the
    // middle one acts. Its GoTo(nullptr) is a placeholder, replaced by targets[2] in the loop
    // through index 2 of the list.
    const struct {
        bool play_four;
        std::vector<Order> orders;
    } steps[] = {
        {false, {}},
        {true, {ClearOrders(), Combat(0), GoTo(nullptr)}},
        {false, {}},
    };
    for (const auto& s : steps) {
        // Event 4's play gets a frame of its own and its lines and orders are thrown away, so the
        // comparison sees only what enabling event 3 gives.
        if (s.play_four) Frame(352, 3504);
        TakeOrders();
        TakeLines();
        Frame(350, 3503);
        std::vector<Order> expected = s.orders;
        if (!expected.empty()) expected[2].target = targets[2];
        EXPECT_EQ(TakeOrders(), expected);
        EXPECT_EQ(TakeLines(), expected.empty() ? std::vector<VoiceLine>{}
                                                : std::vector<VoiceLine>{His(350103, 3, 2.5f)});
    }
    // Its watch gives her fighting back 7 s on.
    Wait(6.9);
    EXPECT_TRUE(TakeOrders().empty());
    Wait(0.2);
    EXPECT_EQ(TakeOrders(), (std::vector<Order>{Combat(1)}));
}

TEST_F(Channel3500, EventTwosPlaySpeaksAndSendsItsCheckpointOnlyTheFirstTime) {
    ASSERT_NO_FATAL_FAILURE(Build3500());
    OBJ_tdst_GameObject* checkpoint = extras[0];
    // The checkpoint needs a message box of its own, or there would be nothing to count
    // afterwards.
    AI_EvalFunc_MSGBoxEnable_C(checkpoint);
    SetObject(channel, "mo_Checkpoint2", checkpoint);
    const std::vector<VoiceLine> first = {Her(350105, 9, 1.0f), His(350105, 11, 3.0f)};
    const std::vector<VoiceLine> expected[] = {first, {}};
    for (const auto& e : expected) {
        Frame(352, 3502);
        EXPECT_EQ(TakeLines(), e);
    }
    // Counted after both plays, so a single message shows that the second play sent none.
    ASSERT_EQ(AI_EvalFunc_MSGCount_C(checkpoint), 1);
    const AI_Message* m = AI_EvalFunc_MSGGet_C(checkpoint, 0);
    EXPECT_EQ(m->i_Type, Channel3500_C_MsgType_Checkpoint);
    EXPECT_EQ(m->pst_Sender.get(), channel);
    EXPECT_EQ(m->pst_Object2.get(), channel);
}

TEST_F(Channel3500, EventSevensSequenceGoesOnToTheInteractionAfterSixteenSeconds) {
    ASSERT_NO_FATAL_FAILURE(Build3500());
    Register(0, Channel3500_C_Id_Interaction, extras[0]);
    Frame(352, 3500);
    Frame(352, 3507);
    Frame(350, 3507);
    EXPECT_EQ(TakeLines(), (std::vector<VoiceLine>{His(350105, 3, 2.0f), Her(350105, 6, 0.5f),
                                                   His(350105, 4, 0.5f), Her(350105, 7, 0.5f),
                                                   His(350105, 5, 0.5f), Her(350105, 8, 0.5f)}));
    // Drops the orders that open the sequence, so that the check at 15.8 s sees only later ones.
    TakeOrders();
    // Disabled meanwhile: the armed part still goes on.
    Frame(351, 3507);
    Wait(15.8);
    EXPECT_TRUE(TakeOrders().empty());
    Wait(0.3);
    EXPECT_EQ(TakeOrders(), (std::vector<Order>{ClearOrders(), Interact(extras[0])}));
    EXPECT_EQ(Word("mi_EventArmed"), 0u);
    // Bit 3 remains from the start of the sequence and bit 4 joins it with the interaction, while
    // the armed word is empty again.
    EXPECT_EQ(Word("mi_EventSteps"), (1u << 3) | (1u << 4));
}

}  // namespace
