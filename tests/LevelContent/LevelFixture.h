#pragma once
// Worlds of the level-object tests: the game state and the object registry
// beside the objects a test adds, the diagnostic reports the code made, and
// factory entries that start empty in every test.

#include <string>
#include <vector>

#include "fixtures/ScriptModelFixture.h"

namespace leveltest {

class LevelTest : public scriptmodel::ScriptModelTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Describes the game-state object (its key, its layout).
    uint32_t AddGameState();
    // The reports since the test started, and how many equal the text.
    static std::vector<std::string>& Reports();
    static int ReportsOf(const std::string& text);
};

}  // namespace leveltest
