#pragma once
// Worlds of the enemy tests: the registry, the game state, enemy brains
// built from their layout table, objects of the second brain key, and the
// diagnostic reports the code made.

#include <string>
#include <vector>

#include "GameScripts/AIlayout.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"
#include "fixtures/ScriptModelFixture.h"

struct MDF_tdst_Modifier;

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

namespace enemytest {

// Gives the object a palette-effect modifier (key 0), whose parameters the
// enemy's palette timing writes.
void GivePaletteFx(OBJ_tdst_GameObject* o);
// Puts a new modifier of the type at the end of the object's chain (null
// when it cannot be made).
::MDF_tdst_Modifier* AppendModifier(OBJ_tdst_GameObject* o, uint32_t type);

// One enemy brain "Guard" (and the objects a test adds) whose model knows
// the track functions the brain's code switches to; those tracks only
// record their runs here.
class BrainTest : public EnemyTest {
protected:
    void SetUp() override;
    // Describes the guard at a position with tracks and values.
    void AddGuard(MATH_tdst_Vector position = {0.0f, 0.0f, 0.0f}, std::vector<std::string> values = {},
                  std::array<uint32_t, 5> tracks = {}, int actions = 0, bool body = false);
    // Loads the world; `guard` names the guard then.
    void LoadWorld();
    // The function bound to a key, as tracks hold it.
    static AI_Function* Function(uint32_t key);
    AI_Function* Track(int track) const;
    // Gives the guard `target` (standing on the guard's level) and puts it
    // within the guard's attack reach by the mean of its offset (`in`), or
    // out of it: the reach 3 and a mean distance of 1 or 4, the attacking
    // place, no zone, the target its node.
    void PlaceInAttackRange(OBJ_tdst_GameObject* target, bool in);

    OBJ_tdst_GameObject* guard = nullptr;
    // Track functions other code builds, recorded here.
    static const std::vector<uint32_t>& RecordedTracks();
};

}  // namespace enemytest
