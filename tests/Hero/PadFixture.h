#pragma once
// The hero on the script-model fixture for the pad, state and
// stick-and-powers tests: the hero's object with his layout, his
// stick-and-powers track on track 0, a Global object whose track keeps the
// press-time table as the global script does, and a game state (the global
// instance) whose words a test sets.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoVarAccess.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "fixtures/ScriptModelFixture.h"

namespace heropad {

class HeroTest : public scriptmodel::ScriptModelTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the world with the hero (track 0 the stick-and-powers track
    // unless `with_track` is false) and the Global object; other objects
    // may be added before.
    void LoadHero(bool with_track = true);
    // Further functions of the hero's model, loaded so that his code finds
    // them by key (set before LoadHero).
    std::vector<uint32_t> hero_functions;
    // The size of his action kit (set before LoadHero).
    int hero_actions = 30;
    // Further lines of his object's section (set before LoadHero).
    std::string hero_fields;
    // Actions of his kit made of several items (set before LoadHero).
    std::map<int, std::vector<int>> hero_action_items;

    template <typename X>
    X& V(int32_t offset) {
        return tarvo::Var<X>(InstanceOf(hero), offset);
    }
    template <typename X>
    X& E(int32_t offset, int32_t i) {
        return tarvo::Elem<X>(InstanceOf(hero), offset, i);
    }
    template <typename X>
    X& GameStateWord(int32_t offset) {
        return *reinterpret_cast<X*>(game_state_vars_.data() + offset);
    }
    // Script time now.
    static float Now();

    OBJ_tdst_GameObject* hero = nullptr;
    OBJ_tdst_GameObject* global = nullptr;
    OBJ_tdst_GameObject* vcr = nullptr;
    OBJ_tdst_GameObject* interface = nullptr;
    OBJ_tdst_GameObject* director = nullptr;

private:
    std::vector<uint8_t> game_state_vars_ = std::vector<uint8_t>(512, 0);
    AI_Instance game_state_{};
};

}  // namespace heropad
