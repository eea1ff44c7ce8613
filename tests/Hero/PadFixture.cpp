/*
 * Builds the small world the hero's pad tests run in. SetUp ties a track function to a key, and
 * LoadHero then describes the managers, a Global object carrying that track and the hero, loads
 * them together and looks them up again by key. After the load it writes the hero's starting
 * values straight into his variables, so a test changes them only once LoadHero has returned. The
 * game state is no object but an instance over a byte buffer held by the fixture, published
 * through a global pointer until TearDown.
 */
#include "Hero/PadFixture.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ino.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

namespace heropad {
namespace {

constexpr uint32_t kHeroKey = Tarvo_C_Obj_Hero;
// SetUp binds the function to this key and LoadHero puts the key on the Global object, so the two
// must agree or the press times stay unwritten.
constexpr uint32_t kGlobalTrack = 0x0B3A0001u;

// The global script's bookkeeping of press times: the script time at which
// each of buttons 0-15 of pad 0 last went down.
int32_t GlobalPressTimes() {
    AI_Instance* self = AI_gpst_CurrentInstance;
    // Only the frame in which a button goes down writes its entry, so holding or releasing it
    // leaves the press time alone.
    for (int32_t b = 0; b < Global_C_ButtonCount; ++b)
        if (AI_EvalFunc_INOButtonJustPressed_C(0, b))
            tarvo::Elem2<float>(self, Global_maf_ButtonPressTimes_Data, Global_C_ButtonCount, b, 0) = AI_EvalFunc_TIMEGet_C();
    return AI_C_CodeCompiledEnd;
}

}  // namespace

float HeroTest::Now() { return AI_EvalFunc_TIMEGet_C(); }

void HeroTest::SetUp() {
    ScriptModelTest::SetUp();
    Bind(kGlobalTrack, GlobalPressTimes);
}

void HeroTest::TearDown() {
    // The game state is a member and goes with the fixture, so a pointer left here would dangle;
    // one that has since been set elsewhere is left as it is.
    if (AI_gpst_GlobalInstance == &game_state_) AI_gpst_GlobalInstance = nullptr;
    ScriptModelTest::TearDown();
}

void HeroTest::LoadHero(bool with_track) {
    // The managers the hero names, as plain objects until their models come.
    {
        scriptmodel::ModelObject v;
        v.name = "VCR_Manager";
        v.layout = "VCR_Manager";
        v.position = {0, 10, 0};
        v.key = Tarvo_C_Obj_VcrManager;
        Add(v);
    }
    {
        scriptmodel::ModelObject ui;
        ui.name = "GameInterfaceManager";
        ui.layout = "GameInterfaceManager";
        ui.position = {0, 11, 0};
        ui.key = Tarvo_C_Obj_GameInterfaceManager;
        Add(ui);
    }
    {
        scriptmodel::ModelObject d;
        d.name = "ActorDirector";
        d.layout = "ActorDirector";
        d.position = {0, 12, 0};
        d.key = Tarvo_C_Obj_ActorDirector;
        Add(d);
    }
    {
        scriptmodel::ModelObject m;
        m.name = "Menus";
        m.layout = "Menus";
        m.position = {0, 13, 0};
        m.key = Tarvo_C_Obj_Menu;
        Add(m);
    }
    scriptmodel::ModelObject g;
    g.name = "Global";
    g.layout = Global_gst_Layout.sz_Name;
    g.key = Tarvo_C_Obj_Global;
    g.tracks[0] = kGlobalTrack;
    Add(g);
    scriptmodel::ModelObject h;
    h.name = "Hero";
    h.layout = Tarvo_gst_Layout.sz_Name;
    h.key = kHeroKey;
    h.body = true;
    h.actions = hero_actions;
    h.fields = hero_fields;
    h.action_items = hero_action_items;
    if (with_track) h.tracks[0] = Tarvo_C_Key_trk_InputAndTimePowers;
    h.functions = hero_functions;
    Add(h);
    ASSERT_NO_FATAL_FAILURE(Load());
    hero = Object(kHeroKey);
    global = Object(Tarvo_C_Obj_Global);
    vcr = Object(Tarvo_C_Obj_VcrManager);
    interface = Object(Tarvo_C_Obj_GameInterfaceManager);
    director = Object(Tarvo_C_Obj_ActorDirector);
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(global, nullptr);
    // The values the hero's set-up gives.
    V<int32_t>(Tarvo_mb_PadInputEnabled) = 1;
    E<float>(Tarvo_maf_MoveThresholds_Data, 0) = 0.0f;
    E<float>(Tarvo_maf_MoveThresholds_Data, 1) = 0.25f;
    E<float>(Tarvo_maf_MoveThresholds_Data, 2) = 0.99f;
    V<float>(Tarvo_mf_TimeScaleSaved) = 1.0f;
    V<int32_t>(Tarvo_mi_SlowMotionEffectId) = -1;
    V<int32_t>(Tarvo_mi_PlayerEffectId) = -1;
    V<int32_t>(Tarvo_mi_BehaviourState) = 3;
    V<int32_t>(Tarvo_mi_MoveId) = 1031;
    V<int32_t>(Tarvo_mi_Life) = 100;
    V<int32_t>(Tarvo_mi_LifeMax) = 100;
    V<float>(Tarvo_mf_MoveResetTime) = -15.0f;
    // The stick-angle reference: the camera's axes (the world's without one).
    V<MATH_tdst_Vector>(Tarvo_mv_StickRefAxisX) = {1.0f, 0.0f, 0.0f};
    V<MATH_tdst_Vector>(Tarvo_mv_StickRefSight) = {0.0f, -1.0f, 0.0f};
    // Entries of zero would name action 0, which the hero's kit has, and could count as an action
    // remembered for an interaction.
    for (int i = 0; i < 3; ++i) E<int32_t>(Tarvo_mai_InteractionActions_Data, i) = -1;
    // The game state: the global script instance.
    game_state_ = AI_Instance{};
    game_state_.pc_VarsBuffer = game_state_vars_.data();
    AI_gpst_GlobalInstance = &game_state_;
}

}  // namespace heropad
