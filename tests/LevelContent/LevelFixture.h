#pragma once
// Worlds of the level-object tests: the game state and the object registry
// beside the objects a test adds, the diagnostic reports the code made, and
// factory entries that start empty in every test.

#include <string>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"
#include <vector>

#include "fixtures/ScriptModelFixture.h"

namespace leveltest {

class LevelTest : public scriptmodel::ScriptModelTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Describes the game-state object (its key, its layout).
    uint32_t AddGameState();
    // Describes the object registry at its key; with `init` its set-up runs
    // on track 0 in the first frame (which sets the registry-alive flag and
    // puts the relay on track 0).
    uint32_t AddRegistry(bool init = true);
    // A plain object at the origin that carries such a cob; its key.
    uint32_t AddCobObject(const std::string& name, MATH_tdst_Vector min, MATH_tdst_Vector max,
                          const std::vector<std::string>& lines);


    // Keys the helpers give out for cobs and their objects.
    uint32_t next_cob_key = 0x0B1D0001u;
    // The reports since the test started, and how many equal the text.
    static std::vector<std::string>& Reports();
    static int ReportsOf(const std::string& text);
};

std::string Hex(uint32_t v);
std::string Num(float v);

}  // namespace leveltest
