#pragma once
// Worlds of the channel tests: the game state, the Global object, the
// object registry and the actor registry beside the objects a test adds,
// factory entries that start empty, and the voice lines the channels asked
// for, in order.

#include <cstdint>
#include <string>
#include <vector>

#include "fixtures/ScriptModelFixture.h"

struct OBJ_tdst_GameObject;

namespace channeltest {

struct VoiceLine {
    OBJ_tdst_GameObject* speaker;
    int32_t bank, line, mode;
    float delay;
    bool operator==(const VoiceLine&) const = default;
};

class ChannelTest : public scriptmodel::ScriptModelTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Before Load: the shared objects at their keys.
    void AddGameState();
    void AddGlobal();
    void AddRegistry();
    void AddActorManager();
    // A plain object at the camera's key, the narrator's speaker.
    void AddCamera();
    // A channel object of a layout whose tracks 0 and 1 run the main and
    // trigger functions (0 for none) and whose idle body gives it its box.
    uint32_t AddChannel(const std::string& name, const std::string& layout, uint32_t main, uint32_t trigger,
                        std::vector<std::string> values = {});

    // A type-2 (or other) message to the object, from nobody.
    static void Send(OBJ_tdst_GameObject* o, int32_t type, int32_t id, int32_t param);
    // The game state's word at a byte offset.
    int32_t GameStateWord(int32_t offset) const;
    void SetGameStateWord(int32_t offset, int32_t value);

    static std::vector<VoiceLine>& Lines();
};

}  // namespace channeltest
