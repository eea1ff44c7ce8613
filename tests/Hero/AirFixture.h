#pragma once
// The hero for the air, dying, free-flight and locomotion tests: his object
// with a body and a kit of every action his code names, a Global object
// whose press-time table a test sets, the managers he names as plain
// objects (their procedures are stand-ins) and the actor registry, a companion that keeps the
// messages she is sent, and the game state as the global instance.

#include <cstdint>
#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoVarAccess.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "fixtures/ScriptModelFixture.h"

struct ACT_tdst_ActionItem;

namespace heroair {

class HeroTest : public scriptmodel::ScriptModelTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the world: the hero at `at` with track 2 running `track` (0:
    // none); the hero's model also loads `functions`. Add further objects
    // (AddManifest) before.
    void LoadHero(uint32_t track, MATH_tdst_Vector at = {0.0f, 0.0f, 0.0f}, std::vector<uint32_t> functions = {});

    template <typename X>
    X& V(int32_t offset) {
        return tarvo::Var<X>(InstanceOf(hero), offset);
    }
    template <typename X>
    X& E(int32_t offset, int32_t i) {
        return tarvo::Elem<X>(InstanceOf(hero), offset, i);
    }
    static float Now();
    // The function record of the hero's model with the key (null when not
    // loaded).
    static AI_Function* Function(uint32_t key);
    // The function track `track` of the hero runs.
    AI_Function* TrackOf(int track) const;
    // Gives the hero's track the function, as his own code would.
    void SetTrack(int track, uint32_t key);
    // Button `button` of pad 0 went down `seconds` ago, in the Global's
    // press-time table.
    void PressedAgo(int32_t button, float seconds);
    // The pull down and no friction, as his set-up gives him.
    void Gravity();
    // The hero's current action, and the current item of his kit (to give
    // it script flags).
    int32_t Action() const;
    ACT_tdst_ActionItem* CurrentItem() const;
    // The actors the registry lists in a group, as stored.
    std::vector<uint32_t> Registered(int group) const;
    // The companion's messages of the type and id.
    int MessagesToCompanion(int32_t type, int32_t id) const;

    // Further lines of the hero's object section (set before LoadHero).
    std::string hero_fields;

    OBJ_tdst_GameObject* hero = nullptr;
    OBJ_tdst_GameObject* global = nullptr;
    OBJ_tdst_GameObject* companion = nullptr;
    OBJ_tdst_GameObject* actor_manager = nullptr;
    OBJ_tdst_GameObject* rumble = nullptr;

private:
    std::vector<uint8_t> game_state_vars_ = std::vector<uint8_t>(512, 0);
    AI_Instance game_state_{};
};

}  // namespace heroair
