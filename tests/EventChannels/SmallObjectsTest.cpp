// The shared one-line bodies (idle, game flag, channel number, the box
// drain under the channels' key) and the voice bank.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ChannelFixture.h"
#include "GameScripts/AIdrainmessages.h"
#include "GameScripts/AIenablemessages.h"
#include "GameScripts/AIkeytable.h"
#include "GameScripts/EventChannels/ChannelShared.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "GameScripts/EventChannels/VoiceObjects.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/ENGine/Sources/OBJects/OBJidentity.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"

namespace {

// Runs the shared bodies on one plain object instead of a real channel, since they need no channel
// variables, only the object, the global and the game state.
class SharedBodies : public channeltest::ChannelTest {
protected:
    void Build() {
        AddGameState();
        AddGlobal();
        // A scripted object (it has the extended record the order lives in).
        scriptmodel::ModelObject o;
        o.name = "Thing";
        o.layout = "VoiceBank";
        Add(o);
        Load();
        thing = Object("Thing");
    }
    // Having a message box is a bit in the object's identity flags, so tests can take the box away
    // and see which body gives it back.
    static bool HasBox(const OBJ_tdst_GameObject* o) { return (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Msg) != 0; }
    // The order lives in the extended record, which not every object has. -1 stands for no record,
    // so a before and after comparison also works on such an object.
    static int Order(const OBJ_tdst_GameObject* o) { return o->pst_Extended ? o->pst_Extended->uc_ScriptOrder : -1; }

    OBJ_tdst_GameObject* thing = nullptr;
};

TEST_F(SharedBodies, IdleGivesTheBoxAndWritesTheOrderEachTime) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // A scripted object may come with its box: take it away first.
    OBJ_ChangeIdentityFlags(thing, thing->ul_IdentityFlags & ~OBJ_C_IdentityFlag_Msg, thing->ul_IdentityFlags);
    ASSERT_FALSE(HasBox(thing));
    // The order before the body has run, different from the 100 it writes, so the later check
    // proves a write.
    ASSERT_EQ(Order(thing), 127);
    EXPECT_EQ(RunAs(thing, EventChannel_trk_Idle), 1000);
    EXPECT_TRUE(HasBox(thing));
    EXPECT_EQ(Order(thing), 100);
    // The box is already there on the second run. Changing the order to 50 shows that the body
    // writes 100 again and does not stop early because of the box.
    thing->pst_Extended->uc_ScriptOrder = 50;
    RunAs(thing, EventChannel_trk_Idle);
    EXPECT_TRUE(HasBox(thing));
    EXPECT_EQ(Order(thing), 100);
    // The message body under the channels' keys gives the box alone.
    OBJ_tdst_GameObject* other = Object(Global_C_ObjectKey);
    OBJ_ChangeIdentityFlags(other, other->ul_IdentityFlags & ~OBJ_C_IdentityFlag_Msg, other->ul_IdentityFlags);
    // Kept to compare, as the message body must leave the order alone, unlike the idle body.
    const int before = Order(other);
    RunAs(other, AI_trk_EnableMessages);
    RunAs(other, AI_trk_EnableMessages);
    EXPECT_TRUE(HasBox(other));
    EXPECT_EQ(Order(other), before);
}

TEST_F(SharedBodies, TheChannelKeysBindTheSharedBodies) {
    // Game data names these bodies by key, so a key bound to the wrong body would run other code
    // without any error. Several keys share one body.
    const struct {
        uint32_t key;
        AI_tdpfi_NativeCode body;
    } bound[] = {
        {EventChannel_C_Key_Idle84, EventChannel_trk_Idle},
        {EventChannel_C_Key_Idle161, EventChannel_trk_Idle},
        {EventChannel_C_Key_Idle264, EventChannel_trk_Idle},
        {EventChannel_C_Key_Idle270, EventChannel_trk_Idle},
        {EventChannel_C_Key_DropMessages80, AI_trk_DropMessages},
        {EventChannel_C_Key_RaiseGameFlag81, EventChannel_trk_RaiseGameFlag1},
        {EventChannel_C_Key_RaiseGameFlag83, EventChannel_trk_RaiseGameFlag1},
        {EventChannel_C_Key_SetChannelNumber8, EventChannel_trk_SetChannelNumber8},
        {EventChannel_C_Key_EnableMessages96, AI_trk_EnableMessages},
        {GameFlagSetter_C_Key_trk_Set, GameFlagSetter_trk_Set},
    };
    // The lookup needs no loaded world, which is why this test skips Build().
    for (const auto& b : bound) EXPECT_EQ(AI_pfn_FindNativeCode(b.key), b.body) << std::hex << b.key;
}

TEST_F(SharedBodies, DropMessagesEmptiesTheBox) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // Gives the box first, so that the messages below are really kept.
    RunAs(thing, EventChannel_trk_Idle);
    EXPECT_EQ(RunAs(thing, AI_trk_DropMessages), 1000);  // empty: nothing to do
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(thing), 0);
    for (int i = 0; i < 5; ++i) Send(thing, 2, 350, i);
    // Makes sure all five messages are waiting, or the zero after the drain would prove nothing.
    // Send() alone runs no frame, so nothing else takes them.
    ASSERT_EQ(AI_EvalFunc_MSGCount_C(thing), 5);
    RunAs(thing, AI_trk_DropMessages);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(thing), 0);
}

TEST_F(SharedBodies, GameFlagBodiesSetTheLowestBitOnly) {
    ASSERT_NO_FATAL_FAILURE(Build());
    OBJ_tdst_GameObject* global = Object(Global_C_ObjectKey);
    for (auto body : {EventChannel_trk_RaiseGameFlag1, GameFlagSetter_trk_Set}) {
        // Starts with another bit set: 0x40 must become 0x41, so the other flags are kept. The
        // second run must leave 0x41, so the bit is set and not added.
        SetInt(global, "mi_GameFlags", 0x40);
        EXPECT_EQ(RunAs(thing, body), 1000);
        EXPECT_EQ(GetInt(global, "mi_GameFlags"), 0x41);
        RunAs(thing, body);
        EXPECT_EQ(GetInt(global, "mi_GameFlags"), 0x41);
    }
}

TEST_F(SharedBodies, ChannelNumberEightFollowsAWorldReload) {
    ASSERT_NO_FATAL_FAILURE(Build());
    EXPECT_EQ(RunAs(thing, EventChannel_trk_SetChannelNumber8), 1000);
    EXPECT_EQ(GameStateWord(EventChannel_GameState_mi_ChannelNumber), 8);
    // Overwritten with another number, so that the 8 below can only come from the second run.
    SetGameStateWord(EventChannel_GameState_mi_ChannelNumber, 3);
    // A changed load counter is how a new world load shows itself to the code. The body must still
    // reach the game state after it.
    ++WOR_gul_LoadCounter;
    RunAs(thing, EventChannel_trk_SetChannelNumber8);
    EXPECT_EQ(GameStateWord(EventChannel_GameState_mi_ChannelNumber), 8);
}

// One call of the bank watch: who registered, under which id, and a copy of the event list.
struct BankCall {
    OBJ_tdst_GameObject* owner;
    int32_t bank;
    std::vector<uint32_t> events;
};

std::vector<BankCall>& Banks() {
    static std::vector<BankCall> banks;
    return banks;
}

class VoiceBankTest : public channeltest::ChannelTest {
protected:
    void SetUp() override {
        Banks().clear();
        VoiceBank_gpfn_AddWatch = [](OBJ_tdst_GameObject* owner, int32_t bank, int32_t count, const uint32_t* events) {
            // The events come as a pointer and a count, so they are copied here and the record
            // does not depend on the bank's memory, which the next case rewrites.
            Banks().push_back({owner, bank, std::vector<uint32_t>(events, events + count)});
        };
        ChannelTest::SetUp();
    }
    void TearDown() override {
        VoiceBank_gpfn_AddWatch = nullptr;
        // Takes the companion out of slot 1 before its world is torn down.
        AI_EvalFunc_AIMainActorSet_C(nullptr, 1);
        ChannelTest::TearDown();
    }
    // A bank object beside a companion as main actor 1; each case writes
    // its id and lines into the bank before it registers.
    void Build() {
        scriptmodel::ModelObject companion;
        companion.name = "Companion";
        // This layout has the mi_VoiceBank variable that the bank writes small ids into.
        companion.layout = "Nalith";
        Add(companion);
        scriptmodel::ModelObject o;
        o.name = "Bank";
        o.layout = "VoiceBank";
        Add(o);
        Load();
        bank = Object("Bank");
        AI_EvalFunc_AIMainActorSet_C(Object("Companion"), 1);
    }
    // Prepares the one bank object for the next case. Call it before each run of the register
    // body, as everything from the case before is reset here.
    void Fill(int32_t id, const std::vector<std::pair<int, uint32_t>>& events) {
        SetInt(bank, "mi_BankId", id);
        // All elements are zeroed first, since the cases write only a few and a leftover line from
        // an earlier case would lengthen the list.
        for (int i = 0; i < VoiceBank_C_EventCount; ++i) SetInt(bank, "mi_BankEvents", 0, i);
        for (const auto& [index, event] : events) SetInt(bank, "mi_BankEvents", static_cast<int32_t>(event), index);
        // None of the cases has the id -5, so finding it afterwards means the companion was not
        // touched.
        SetInt(Object("Companion"), "mi_VoiceBank", -5);
        Banks().clear();
    }
    OBJ_tdst_GameObject* bank = nullptr;
};

TEST_F(VoiceBankTest, RegistersUpToTheLastLineAndHandsSmallIdsToTheCompanion) {
    const struct {
        const char* what;
        int32_t id;
        std::vector<std::pair<int, uint32_t>> events;
        std::vector<uint32_t> registered;  // empty: nothing registered
        int32_t companion_bank;            // -5: untouched
    } cases[] = {
        {"sixty zeros", 140101, {}, {}, -5},
        {"sixty zeros, a small id", 12, {}, {}, 12},
        {"a gap inside the lines", 140102, {{0, 0x2B000001u}, {1, 0x2B000002u}, {3, 0x2B000004u}, {4, 0x2B000005u}},
         {0x2B000001u, 0x2B000002u, 0u, 0x2B000004u, 0x2B000005u}, -5},
        {"the last element alone", 999, {{59, 0x2B000009u}}, std::vector<uint32_t>(59, 0u), 999},
        {"id 1000 is no companion bank", 1000, {{0, 0x2B000001u}}, {0x2B000001u}, -5},
        {"id 0 is", 0, {{0, 0x2B000001u}}, {0x2B000001u}, 0},
    };
    ASSERT_NO_FATAL_FAILURE(Build());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fill(c.id, c.events);
        std::vector<uint32_t> expected = c.registered;
        // The table can only give the 59 zeros in front here, so the event at index 59 is added to
        // make the full sixty.
        if (c.id == 999) expected.push_back(0x2B000009u);
        EXPECT_EQ(RunAs(bank, VoiceBank_trk_Register), 1000);
        if (expected.empty()) {
            EXPECT_TRUE(Banks().empty());
        } else {
            // Stops here if nothing or more than one bank was registered, because the checks below
            // read element 0.
            ASSERT_EQ(Banks().size(), 1u);
            EXPECT_EQ(Banks()[0].owner, bank);
            EXPECT_EQ(Banks()[0].bank, c.id);
            EXPECT_EQ(Banks()[0].events, expected);
        }
        EXPECT_EQ(GetInt(Object("Companion"), "mi_VoiceBank"), c.companion_bank);
    }
}

}  // namespace
