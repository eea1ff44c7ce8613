#pragma once
// Worlds of the enemy tests: the registry, the game state, enemy brains
// built from their layout table, objects of the second brain key, and the
// diagnostic reports the code made.

#include <string>
#include <vector>

#include "GameScripts/AIlayout.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"
#include "fixtures/ScriptModelFixture.h"

namespace enemytest {

// The model key under which data may also name the enemy brain; a test
// layout of its own carries it.
constexpr uint32_t kOtherBrainLayoutKey = 0x0800146Eu;
extern const AI_tdst_ModelLayout gst_OtherBrainLayout;

class EnemyTest : public scriptmodel::ScriptModelTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Describes the registry (the Actor_Manager object, its key) with these
    // tracks and values.
    uint32_t AddRegistry(std::array<uint32_t, 5> tracks = {}, std::vector<std::string> values = {});
    // Describes the game state (the GameState object, its key).
    uint32_t AddGameState();
    // An enemy brain at a position, with tracks and values.
    uint32_t AddBrain(const std::string& name, MATH_tdst_Vector position, std::array<uint32_t, 5> tracks = {},
                      std::vector<std::string> values = {});
    // An object of the second brain key at a position.
    uint32_t AddOtherBrain(const std::string& name, MATH_tdst_Vector position);

    // The diagnostic reports since the test started.
    static std::vector<std::string>& Reports();
    static int ReportsOf(const std::string& text);
};

}  // namespace enemytest
