#pragma once
// The hero on the script-model fixture for the movement, set-up, upkeep and
// service tests: his object (key and model of the game), a body that stands
// on the fixture's ground, an action kit, and the tracks a test asks for.

#include <array>
#include <string>
#include <vector>

#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/ENGine/Sources/DYNamics/DYNmain.h"
#include "Libraries/ENGine/Sources/OBJects/OBJdynamics.h"
#include "fixtures/ScriptModelFixture.h"

namespace heromove {

class HeroTest : public scriptmodel::ScriptModelTest {
protected:
    // The hero's description: at the origin facing the fixture's +y, with
    // `actions` actions in his kit.
    static scriptmodel::ModelObject Hero(std::array<uint32_t, 5> tracks = {}, int actions = 60) {
        scriptmodel::ModelObject hero;
        hero.name = "Hero";
        hero.layout = "Tarvo";
        hero.key = Tarvo_C_Obj_Hero;
        hero.tracks = tracks;
        hero.actions = actions;
        hero.body = true;
        hero.position = {0.0f, 0.0f, 0.0f};
        return hero;
    }
    // Adds the hero and loads; `hero` is his object afterwards.
    void LoadHero(const scriptmodel::ModelObject& description) {
        Add(description);
        ASSERT_NO_FATAL_FAILURE(Load());
        hero = Object(Tarvo_C_Obj_Hero);
        ASSERT_NE(hero, nullptr);
    }

    // The pull his set-up gives him, so that he stands on what is under him
    // and meets it (tests without the set-up).
    void Gravity() {
        DYN_tdst_Dynamics* dyna = OBJ_GetDynamics(hero);
        ASSERT_NE(dyna, nullptr);
        // The flags of his set-up: forces, per-axis friction, the probe.
        DYN_ChangeFlags(dyna, dyna->ul_DynFlags | 0x40021004u, dyna->ul_DynFlags);
        ASSERT_NE(dyna->pst_Forces, nullptr);
        dyna->pst_Forces->st_Gravity = {0.0f, 0.0f, -25.0f};
        const MATH_tdst_Vector no_friction{0.0f, 0.0f, 0.0f};
        AI_EvalFunc_DYNFrictionVectorSet_C(hero, &no_friction);
        AI_EvalFunc_DYNSpeedLimitSet_C(hero, 1000.0f);
    }

    OBJ_tdst_GameObject* hero = nullptr;
};

}  // namespace heromove
