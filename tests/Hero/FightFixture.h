#pragma once
// The hero in a fight on the script-model fixture: the pad fixture's hero
// (his stick-and-powers track, the Global press times, the game state) with
// a kit large enough for the fighting actions, the actor registry and two
// actors in front of him, and helpers to give his behaviour track a
// function and to run it.

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

#include "Enemies/BrainStatus.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "Hero/PadFixture.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/DYNamics/DYNmain.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJdynamics.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "fixtures/RumbleManager.h"

namespace herofight {

// Models of the tests' own under keys the director's dispatch knows, so that
// it forwards to them: actor A is a boss drone (the drone's own variables
// and handlers, its status word at 0x58); actor B's (the enemy's second key) has the enemy's variables, its
// engagement at 0x880 and its side in mi_Team; actor C's (the birds' key)
// is engaged elsewhere (3) and on no side.
inline const AI_tdst_LayoutVar kBirdVars[] = {{"mf_Life", 76, AI_LayoutType::Float}};
inline AI_tdst_ModelLayout g_foe = {"FoeProbe", 0x7000046au, 0, {}};
inline const AI_tdst_ModelLayout kBird = {"BirdProbe", 0x33000908u, 80, kBirdVars};
inline AI_tdst_ModelLayout g_brain_foe = {"BrainFoe", 0x0800146eu, 0, {}};

class FightTest : public heropad::HeroTest {
protected:
    // A test that has layouts of its own sets them before this runs.
    void SetUp() override {
        const AI_tdst_ModelLayout* brain = AI_pst_FindModelLayout("EnemyBrain");
        ASSERT_NE(brain, nullptr);
        g_brain_foe.ul_BufferSize = brain->ul_BufferSize;
        g_brain_foe.vars = brain->vars;
        const AI_tdst_ModelLayout* drone = AI_pst_FindModelLayout("Oskarn_Boss");
        ASSERT_NE(drone, nullptr);
        g_foe.ul_BufferSize = drone->ul_BufferSize;
        g_foe.vars = drone->vars;
        for (const AI_tdst_ModelLayout* const* l = AI_gppst_TestModelLayouts; l && *l; ++l) layouts_.push_back(*l);
        layouts_.insert(layouts_.end(), {&g_foe, &kBird, &g_brain_foe, nullptr});
        AI_gppst_TestModelLayouts = layouts_.data();
        HeroTest::SetUp();
    }
    void TearDown() override {
        HeroTest::TearDown();
        AI_gppst_TestModelLayouts = nullptr;
    }
    // The hero facing +y at the origin, actor A 2 ahead, actor B 4 to his
    // left (-x) and actor C far behind; `functions` are loaded as his
    // model's so his code finds them.
    void LoadFight(std::vector<uint32_t> functions = {}) {
        hero_actions = 700;
        hero_functions = std::move(functions);
        // The actor registry, with empty lists.
        scriptmodel::ModelObject registry;
        registry.name = "Actor_Manager";
        registry.layout = "Actor_Manager";
        registry.key = Tarvo_C_Obj_ActorManager;
        registry.position = {0.0f, -10.0f, 0.0f};
        Add(registry);
        Add(rumbletest::Manager({0.0f, -14.0f, 0.0f}));
        actor_a_key = AddActor(0x0B1E0F00u, "Actor A", "FoeProbe", {0.0f, 2.0f, 0.0f});
        actor_b_key = AddActor(0x0B1E0F10u, "Actor B", "BrainFoe", {-4.0f, 0.0f, 0.0f});
        actor_c_key = AddActor(0x0B1E0F20u, "Actor C", "BirdProbe", {0.0f, -30.0f, 0.0f});
        ASSERT_NO_FATAL_FAILURE(LoadHero());
        actor_manager = Object(Tarvo_C_Obj_ActorManager);
        actor_a = Object(actor_a_key);
        actor_b = Object(actor_b_key);
        actor_c = Object(actor_c_key);
        // B is on the enemies' side, not the hero's (2), and in the fight
        // without an action (its status 0).
        SetInt(actor_b, "mi_Team", 1);
        enemytest::SetBrainStatus(actor_b, actor_manager, 0);
        Face({0.0f, 1.0f, 0.0f});
        // Past the press window of the buttons' first (zero) press times.
        RunFrames(40);
    }
    // Only these actors listed in the registry's group 1 (the player's foes).
    void ListActors(std::initializer_list<OBJ_tdst_GameObject*> listed) {
        for (OBJ_tdst_GameObject* o : {actor_a, actor_b})
            Actor_Manager_fn_RemoveActor(actor_manager, 1, plat::ToEngineAddress(o));
        for (OBJ_tdst_GameObject* o : listed) Actor_Manager_fn_AddActor(actor_manager, 1, plat::ToEngineAddress(o));
    }
    // A scripted actor of the layout with a collision box (what the
    // registry's sight rays meet), its keys from `base`.
    uint32_t AddActor(uint32_t base, const std::string& name, const char* layout, MATH_tdst_Vector at) {
        scriptmodel::ModelObject o;
        o.name = name;
        o.layout = layout;
        o.position = at;
        o.key = base + 3;
        o.fields = AddCob(base + 1, {-0.4f, -0.4f, 0.0f}, {0.4f, 0.4f, 2.0f}, {});
        Add(o);
        return base + 3;
    }
    static AI_Function* Function(uint32_t key) {
        const uint32_t a = AI_ResolveKey(AI_C_Type_Function, key);
        return a == key || a < plat::kEngineAddressBase ? nullptr : static_cast<AI_Function*>(plat::FromEngineAddress(a));
    }
    // Key 0 empties the track.
    void SetTrack(int track, uint32_t key) {
        if (key == 0) {
            InstanceOf(hero)->apst_Tracks[track] = nullptr;
            return;
        }
        AI_ProcedureContext context(hero);
        AI_EvalFunc_AITrackSet_C(track, Function(key));
    }
    // Runs a procedure as the hero's behaviour track would call it, so that
    // a track change it makes goes to track 2.
    template <typename F>
    void AsTrack2(F&& f) {
        AI_ProcedureContext context(hero);
        const int32_t track = AI_gi_CurrentTrack;
        AI_gi_CurrentTrack = 2;
        f();
        AI_gi_CurrentTrack = track;
    }
    AI_Function* TrackOf(int track) const { return InstanceOf(hero)->apst_Tracks[track]; }
    void EndLayer() {
        ANI_tdst_Layer* l0 = ANI_Layer(OBJ_pst_GetAnimData(hero), 0);
        ASSERT_NE(l0, nullptr);
        l0->uw_Flags |= ANI_C_LayerEnded;
    }
    // The pull his set-up gives him, so that he stands on the ground and
    // meets it.
    void Gravity() {
        DYN_tdst_Dynamics* dyna = OBJ_GetDynamics(hero);
        ASSERT_NE(dyna, nullptr);
        DYN_ChangeFlags(dyna, dyna->ul_DynFlags | 0x40021004u, dyna->ul_DynFlags);
        ASSERT_NE(dyna->pst_Forces, nullptr);
        dyna->pst_Forces->st_Gravity = {0.0f, 0.0f, -25.0f};
    }
    int32_t Action() const { return AI_EvalFunc_ACTCurrentActionGet_C(hero); }
    void Place(OBJ_tdst_GameObject* o, MATH_tdst_Vector p) { AI_EvalFunc_OBJPosSet_C(o, &p); }
    void Face(MATH_tdst_Vector sight) {
        const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
        AI_EvalFunc_OBJSightBankingSet_C(hero, &sight, &up);
    }
    MATH_tdst_Vector Pos(OBJ_tdst_GameObject* o) const {
        MATH_tdst_Vector p{};
        AI_EvalFunc_OBJPosGet_C(o, &p);
        return p;
    }
    MATH_tdst_Vector SightOf(OBJ_tdst_GameObject* o) const {
        MATH_tdst_Vector s{};
        AI_EvalFunc_OBJSightGet_C(o, &s);
        return s;
    }
    static double Address(const OBJ_tdst_GameObject* o) { return TestRecorder_Object(o); }
    // A button pressed in the next frame and let go in the one after.
    void Tap(int button) {
        HoldButton(button, true);
        RunFrames(1);
        HoldButton(button, false);
    }

    std::vector<const AI_tdst_ModelLayout*> layouts_;
    uint32_t actor_a_key = 0, actor_b_key = 0, actor_c_key = 0;
    OBJ_tdst_GameObject* actor_manager = nullptr;
    OBJ_tdst_GameObject* actor_a = nullptr;
    OBJ_tdst_GameObject* actor_b = nullptr;
    OBJ_tdst_GameObject* actor_c = nullptr;
};

}  // namespace herofight
