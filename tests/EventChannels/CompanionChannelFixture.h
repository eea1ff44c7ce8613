#pragma once
// Worlds of the companion channels' tests: the shared objects, a hero with
// an action kit (main actor 0), the companion (main actor 1, or none),
// plain target objects and one channel started on them; the orders the
// channel gave her and its voice lines, in order.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "ChannelFixture.h"
#include "GameScripts/EventChannels/EventChannel.h"

namespace channeltest {

struct Order {
    EventChannel_Order order;
    OBJ_tdst_GameObject* target;  // GoTo, Interact
    int32_t value;                // Combat
    bool operator==(const Order&) const = default;
};
inline void PrintTo(const Order& o, std::ostream* os) {
    *os << "order " << int(o.order) << " target " << static_cast<const void*>(o.target) << " value " << o.value;
}
inline Order ClearOrders() { return {EventChannel_Order::ClearOrders, nullptr, 0}; }
inline Order Follow() { return {EventChannel_Order::Follow, nullptr, 0}; }
inline Order GoTo(OBJ_tdst_GameObject* target) { return {EventChannel_Order::GoTo, target, 0}; }
inline Order Interact(OBJ_tdst_GameObject* target) { return {EventChannel_Order::Interact, target, 0}; }
inline Order Combat(int32_t allowed) { return {EventChannel_Order::Combat, nullptr, allowed}; }
inline Order Face(OBJ_tdst_GameObject* target) { return {EventChannel_Order::Face, target, 0}; }
inline Order Reactions(int32_t enabled) { return {EventChannel_Order::Reactions, nullptr, enabled}; }

// The channel object's owner key in every test.
constexpr uint32_t kChannelOwner = 0x0B1E9101u;

class CompanionChannelTest : public ChannelTest {
protected:
    struct Channel {
        const char* layout;
        uint32_t main, trigger;
        int32_t (*start)();        // null: not started
        int targets = 0;           // plain objects Target0.. put into mo_Targets
        bool targets_array = false; // mo_Targets is an array (else one variable per target)
        std::vector<std::string> values{};
        int extras = 0;  // further plain objects Extra0.., in no variable
        const char* hero_layout = "StartPoint";  // "Tarvo": a hero with his variables
        bool owner = true;                       // false: the channel has no mk_owner
    };
    void SetUp() override;
    void TearDown() override;
    // Builds the world and starts the channel (registry and sector switches
    // on). `companion` false: no main actor 1.
    void Build(const Channel& c, bool companion = true);

    // A message to the channel, then one frame.
    void Frame(int32_t id, int32_t param);
    // Frames for this many seconds of the clock.
    void Wait(double seconds);
    // Voice lines and orders since the last call, then forgotten.
    std::vector<VoiceLine> TakeLines();
    std::vector<Order> TakeOrders();
    static std::vector<Order>& Orders();
    // A voice line on the companion or the hero.
    VoiceLine Her(int32_t bank, int32_t line, float delay) const { return {nalith, bank, line, 0, delay}; }
    VoiceLine His(int32_t bank, int32_t line, float delay) const { return {hero, bank, line, 0, delay}; }

    OBJ_tdst_GameObject* channel = nullptr;
    OBJ_tdst_GameObject* hero = nullptr;
    OBJ_tdst_GameObject* nalith = nullptr;
    std::vector<OBJ_tdst_GameObject*> targets;
    std::vector<OBJ_tdst_GameObject*> extras;
};

}  // namespace channeltest
