// The gates between the channels of one level stretch: the 2500 channel's
// event 1 closes the 2400 channel (Actor_Manager flag 9), the 2400 channel's
// event-24 watch closes the 2200 channel (flag 8), and the 2200 channel's
// event 9 closes the gated channel of base 0 (flag 7). Each channel acts on
// its messages until its gate closes and drops them after.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ChannelFixture.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/EventChannels/Channel0Gated.h"
#include "GameScripts/EventChannels/Channel2200.h"
#include "GameScripts/EventChannels/Channel2400.h"
#include "GameScripts/EventChannels/Channel2500.h"
#include "GameScripts/EventChannels/ChannelShared.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "Libraries/AIinterp/Sources/AIfactory.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"

namespace {

// The owner key of the base-0 channel, whose save request is checked.
constexpr uint32_t kBase0Owner = 0x0B1E9D01u;

class GateChain : public channeltest::ChannelTest {
protected:
    void TearDown() override {
        AI_EvalFunc_AIMainActorSet_C(nullptr, 0);
        AI_EvalFunc_AIMainActorSet_C(nullptr, 1);
        ChannelTest::TearDown();
    }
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
        AddChannel("C2500", "EventChannel2500", Channel2500_C_Key_trk_Main, Channel2500_C_Key_trk_Trigger);
        AddChannel("C2400", "EventChannel2400", Channel2400_C_Key_trk_Main, Channel2400_C_Key_trk_Trigger);
        AddChannel("C2200", "EventChannel2200", Channel2200_C_Key_trk_Main, Channel2200_C_Key_trk_Trigger);
        AddChannel("C0", "EventChannel0Gated", Channel0Gated_C_Key_trk_Main, Channel0Gated_C_Key_trk_Trigger,
                   {"mk_owner " + std::to_string(kBase0Owner)});
        Load();
        AI_EvalFunc_AIMainActorSet_C(Object("Hero"), 0);
        AI_EvalFunc_AIMainActorSet_C(Object("Companion"), 1);
        const struct {
            const char* name;
            int32_t (*start)();
        } channels[] = {{"C2500", Channel2500_trk_Start},
                        {"C2400", Channel2400_trk_Start},
                        {"C2200", Channel2200_trk_Start},
                        {"C0", Channel0Gated_trk_Start}};
        for (const auto& c : channels) {
            RunAs(Object(c.name), EventChannel_trk_Idle);
            RunAs(Object(c.name), c.start);
        }
        SetInt(Object(Actor_Manager_C_ObjectKey), "mi_GroupFlags", Flags(true, true, true));
    }
    static int32_t Flags(bool f7, bool f8, bool f9) { return (f7 ? 1 << 7 : 0) | (f8 ? 1 << 8 : 0) | (f9 ? 1 << 9 : 0); }
    int32_t GroupFlags() { return GetInt(Object(Actor_Manager_C_ObjectKey), "mi_GroupFlags"); }
    void To(const char* channel, int32_t id, int32_t param) {
        Send(Object(channel), 2, id, param);
        RunFrames(1);
    }
    uint32_t Played(const char* channel) { return static_cast<uint32_t>(GetInt(Object(channel), "mi_EventPlayed")); }
    uint32_t Ever(const char* channel) {
        return static_cast<uint32_t>(GetInt(Object(channel), "mi_EventEverEnabled"));
    }
};

TEST_F(GateChain, EachChannelClosesTheGateOfTheNext) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // The channel of base 0 takes messages while flag 7 is set.
    To("C0", 350, 26);
    To("C0", 352, 29);
    EXPECT_EQ(Ever("C0"), 1u << 26);
    EXPECT_EQ(Played("C0"), 1u << 29);
    // The 2200 channel takes messages while flag 8 is set; its event 9
    // clears flag 7, and the channel of base 0 drops what comes after but
    // still saves on request.
    To("C2200", 352, 2205);
    EXPECT_EQ(Played("C2200"), 1u << 5);
    To("C2200", 350, 2209);
    EXPECT_EQ(GroupFlags(), Flags(false, true, true));
    To("C0", 350, 27);
    To("C0", 352, 3);
    EXPECT_EQ(Ever("C0"), 1u << 26);
    EXPECT_EQ(Played("C0"), 1u << 29);
    Send(Object("C0"), 7, 1, 0);
    RunFrames(1);
    AI_FactoryData* entry = nullptr;
    ASSERT_EQ(AI_FactoryFind(kBase0Owner, &entry), 1);
    EXPECT_EQ(AI_FACTValueGet(entry, 3), int32_t(1u << 29));
    // The 2400 channel's event-24 watch, once event 0 has played, clears
    // flag 8: the 2200 channel drops what comes after.
    To("C2400", 350, 2424);
    To("C2400", 352, 2400);
    EXPECT_EQ(GroupFlags(), Flags(false, false, true));
    To("C2200", 352, 2207);
    EXPECT_EQ(Played("C2200"), 1u << 5);
    // The 2500 channel has no gate; its event 1 clears flag 9, and the 2400
    // channel drops what comes after.
    To("C2400", 352, 2413);
    EXPECT_EQ(Played("C2400"), (1u << 0) | (1u << 13));
    To("C2500", 350, 2501);
    EXPECT_EQ(GroupFlags(), Flags(false, false, false));
    To("C2400", 352, 2418);
    EXPECT_EQ(Played("C2400"), (1u << 0) | (1u << 13));
    To("C2500", 352, 2502);
    EXPECT_NE(Played("C2500") & (1u << 2), 0u);
}

}  // namespace
