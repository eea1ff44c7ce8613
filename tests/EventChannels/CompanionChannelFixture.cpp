/*
 * Builds a complete world around one companion channel and records the orders and voice lines that
 * follow. Build adds the objects, loads them, fills the channel's target variables, sets the main
 * actors and then starts the channel. Tests drive it with Frame or Wait and compare what TakeLines
 * and TakeOrders return. Orders reach a static list through a global hook, as voice lines do in
 * the base fixture.
 */
#include "CompanionChannelFixture.h"

#include <cmath>

#include "GameScripts/EventChannels/ChannelShared.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"

namespace channeltest {

std::vector<Order>& CompanionChannelTest::Orders() {
    static std::vector<Order> orders;
    return orders;
}

void CompanionChannelTest::SetUp() {
    Orders().clear();
    // The hook's first argument is dropped, so a recorded order holds just the order, its target
    // and its value.
    EventChannel_gpfn_OrderWatch = [](OBJ_tdst_GameObject*, EventChannel_Order order, OBJ_tdst_GameObject* target,
                                      int32_t value) { Orders().push_back({order, target, value}); };
    ChannelTest::SetUp();
}

// Both main actor slots are global, so they are emptied before the world that owns the objects
// goes.
void CompanionChannelTest::TearDown() {
    AI_EvalFunc_AIMainActorSet_C(nullptr, 0);
    AI_EvalFunc_AIMainActorSet_C(nullptr, 1);
    ChannelTest::TearDown();
    EventChannel_gpfn_OrderWatch = nullptr;
}

// Call it once per test, because targets and extras are appended to and not cleared first.
void CompanionChannelTest::Build(const Channel& c, bool companion) {
    AddGameState();
    AddGlobal();
    AddRegistry();
    AddActorManager();
    AddCamera();
    scriptmodel::ModelObject h;
    h.name = "Hero";
    h.layout = c.hero_layout;  // by default any small model: the hero then only has actions
    h.actions = 200;
    h.body = true;  // a speed for the channels that ask where he heads
    Add(h);
    if (companion) {
        scriptmodel::ModelObject n;
        n.name = "Companion";
        n.layout = "Nalith";
        Add(n);
    }
    for (int i = 0; i < c.targets; ++i)
        AddPlain("Target" + std::to_string(i), {float(i), 3.0f, 0.0f});
    for (int i = 0; i < c.extras; ++i) AddPlain("Extra" + std::to_string(i), {float(i), -3.0f, 0.0f});
    std::vector<std::string> values = c.values;
    // The key is written as decimal text, the form in which model values are passed.
    if (c.owner) values.push_back("mk_owner " + std::to_string(kChannelOwner));
    AddChannel("Channel", c.layout, c.main, c.trigger, values);
    Load();
    channel = Object("Channel");
    hero = Object("Hero");
    nalith = companion ? Object("Companion") : nullptr;
    for (int i = 0; i < c.targets; ++i) {
        targets.push_back(Object("Target" + std::to_string(i)));
        // Several targets without an array are left unassigned here; the test must set their
        // variables itself.
        if (c.targets_array) SetObject(channel, "mo_Targets", targets.back(), i);
        else if (c.targets == 1) SetObject(channel, "mo_Targets", targets.back());
    }
    for (int i = 0; i < c.extras; ++i) extras.push_back(Object("Extra" + std::to_string(i)));
    AI_EvalFunc_AIMainActorSet_C(hero, 0);
    AI_EvalFunc_AIMainActorSet_C(nalith, 1);
    SetGameStateWord(EventChannel_GameState_mi_RegistryListen, 1);
    SetGameStateWord(EventChannel_GameState_mi_SectorListen, 1);
    // The idle body gives the channel its message box, so it runs before the start function and
    // before any message is sent.
    RunAs(channel, EventChannel_trk_Idle);
    if (c.start) RunAs(channel, c.start);
    // Whatever the start function said or ordered is forgotten, so a test's first take holds its
    // own results.
    Lines().clear();
    Orders().clear();
}

void CompanionChannelTest::Frame(int32_t id, int32_t param) {
    Send(channel, 2, id, param);
    RunFrames(1);
}

// One frame is a sixtieth of a second: 0.5 seconds gives 30 frames. Rounding keeps a product just
// under a whole number from losing a frame.
void CompanionChannelTest::Wait(double seconds) { RunFrames(static_cast<int>(std::lround(seconds * 60.0))); }

// Swapping with an empty vector returns the lines and clears the shared list in one step.
std::vector<VoiceLine> CompanionChannelTest::TakeLines() {
    std::vector<VoiceLine> lines;
    lines.swap(Lines());
    return lines;
}

std::vector<Order> CompanionChannelTest::TakeOrders() {
    std::vector<Order> orders;
    orders.swap(Orders());
    return orders;
}

}  // namespace channeltest
