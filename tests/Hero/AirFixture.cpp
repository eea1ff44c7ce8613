/*
 * Builds a small scripted world around one hero and gives tests ways to set and read its state.
 * LoadHero queues the objects, loads them, keeps pointers to the ones tests need and then writes
 * the hero's starting variables. The other helpers work through those pointers, so LoadHero comes
 * before them. SetUp and TearDown bracket this by installing and removing two engine globals that
 * point at test data.
 */
#include "Hero/AirFixture.h"

#include "GameScripts/Hero/TarvoKeys.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/ENGine/Sources/DYNamics/DYNmain.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/OBJects/OBJdynamics.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "fixtures/RumbleManager.h"

namespace heroair {
namespace {

using T = AI_LayoutType;
// The companion: a scripted object whose message box keeps what she is
// told (no track drains it).
const AI_tdst_LayoutVar kCompanionVars[] = {{"mi_Unused", 0, T::Int}};
const AI_tdst_ModelLayout kCompanion = {"TestCompanion", 0, 4, kCompanionVars};
// The engine global receives only a pointer and no count, so the null entry marks the end.
const AI_tdst_ModelLayout* const kTestLayouts[] = {&kCompanion, nullptr};
constexpr uint32_t kCompanionKey = 0x0B3B0001u;

}  // namespace

float HeroTest::Now() { return AI_EvalFunc_TIMEGet_C(); }

void HeroTest::SetUp() {
    // Set before the base set-up and cleared after the base tear-down, so the companion's layout
    // stays known for as long as the base fixture works.
    AI_gppst_TestModelLayouts = kTestLayouts;
    ScriptModelTest::SetUp();
}

void HeroTest::TearDown() {
    // game_state_ dies with the fixture, so the global must not keep pointing at it. A pointer set
    // by someone else is left alone.
    if (AI_gpst_GlobalInstance == &game_state_) AI_gpst_GlobalInstance = nullptr;
    ScriptModelTest::TearDown();
    AI_gppst_TestModelLayouts = nullptr;
}

// Objects are only described until Load creates them, so every write to a script variable comes
// after it. The managers stand in a row at x 0 to 6, y 10, z -5, apart from the hero's default
// place at the origin.
void HeroTest::LoadHero(uint32_t track, MATH_tdst_Vector at, std::vector<uint32_t> functions) {
    {
        scriptmodel::ModelObject v;
        v.name = "VCR_Manager";
        v.layout = "VCR_Manager";
        v.position = {0, 10, -5};
        v.key = Tarvo_C_Obj_VcrManager;
        Add(v);
    }
    scriptmodel::ModelObject actors;
    actors.name = "Actor_Manager";
    actors.layout = "Actor_Manager";
    actors.key = Tarvo_C_Obj_ActorManager;
    actors.position = {1, 10, -5};
    Add(actors);
    Add(rumbletest::Manager({2, 10, -5}));
    AddPlain("ActorDirector", {3, 10, -5}, Tarvo_C_Obj_ActorDirector);
    AddPlain("Camera", {4, 10, -5}, Tarvo_C_Obj_Camera);
    // The in-game menu object Global opens the interface menu on.
    scriptmodel::ModelObject menus;
    menus.name = "Menus";
    menus.layout = "Menus";
    menus.key = 0x0e0001f6u;
    menus.position = {6, 10, -5};
    Add(menus);
    scriptmodel::ModelObject g;
    g.name = "Global";
    g.layout = Global_gst_Layout.sz_Name;
    g.key = Tarvo_C_Obj_Global;
    g.position = {5, 10, -5};
    Add(g);
    scriptmodel::ModelObject c;
    c.name = "Companion";
    c.layout = kCompanion.sz_Name;
    c.key = kCompanionKey;
    c.position = {-10, -10, 0};
    Add(c);
    scriptmodel::ModelObject h;
    h.name = "Hero";
    h.layout = Tarvo_gst_Layout.sz_Name;
    h.key = Tarvo_C_Obj_Hero;
    h.body = true;
    // Copied here, so later changes to hero_fields have no effect on this hero.
    h.fields = hero_fields;
    h.actions = 600;
    h.position = at;
    h.tracks[2] = track;
    h.functions = std::move(functions);
    // These three are added whatever the caller passes, so Function and SetTrack can find them in
    // any test.
    for (uint32_t k : {Tarvo_C_Key_trk_Movement, Tarvo_C_Key_trk_Airborne, Tarvo_C_Key_trk_OrientToObject})
        h.functions.push_back(k);
    Add(h);
    // A fatal failure inside Load returns only from Load; the macro also stops here, before the
    // lookups.
    ASSERT_NO_FATAL_FAILURE(Load());
    hero = Object(Tarvo_C_Obj_Hero);
    global = Object(Tarvo_C_Obj_Global);
    companion = Object(kCompanionKey);
    actor_manager = Object(Tarvo_C_Obj_ActorManager);
    rumble = Object(Tarvo_C_Obj_PadRumbleManager);
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(global, nullptr);
    ASSERT_NE(companion, nullptr);
    AI_EvalFunc_AIMainActorSet_C(hero, 0);
    AI_EvalFunc_AIMainActorSet_C(companion, 1);
    // What his set-up gives.
    V<int32_t>(Tarvo_mb_PadInputEnabled) = 1;
    E<float>(Tarvo_maf_MoveThresholds_Data, 0) = 0.0f;
    E<float>(Tarvo_maf_MoveThresholds_Data, 1) = 0.25f;
    E<float>(Tarvo_maf_MoveThresholds_Data, 2) = 0.99f;
    V<float>(Tarvo_mf_TimeScaleSaved) = 1.0f;
    // The movement table of stance 0: wait 1, walk 3, run 4.
    for (int32_t cls = 0; cls < 3; ++cls) E<int32_t>(Tarvo_mai_MoveActions_Data, cls) = cls == 0 ? 1 : cls + 2;
    V<int32_t>(Tarvo_mi_Life) = 100;
    V<int32_t>(Tarvo_mi_LifeMax) = 100;
    V<int32_t>(Tarvo_mi_SlowMotionEffectId) = -1;
    V<int32_t>(Tarvo_mi_PlayerEffectId) = -1;
    V<int32_t>(Tarvo_mi_ClimbLoopSound) = -2;
    V<MATH_tdst_Vector>(Tarvo_mv_HangPoint) = {100000.0f, 100000.0f, 100000.0f};
    // The stick-angle reference: the camera's axes (the world's without one).
    V<float>(Tarvo_mf_MoveResetTime) = -15.0f;
    V<MATH_tdst_Vector>(Tarvo_mv_StickRefAxisX) = {1.0f, 0.0f, 0.0f};
    V<MATH_tdst_Vector>(Tarvo_mv_StickRefSight) = {0.0f, -1.0f, 0.0f};
    // Long ago for every button.
    AI_Instance* gv = AI_pst_GetInstance(global);
    // With the clock at 2 seconds, each press reads as 102 seconds old. PressedAgo later
    // overwrites single entries for pad 0.
    for (int b = 0; b < Global_C_ButtonCount; ++b)
        for (int p = 0; p < Global_C_PadCount; ++p)
            tarvo::Elem2<float>(gv, Global_maf_ButtonPressTimes_Data, Global_C_ButtonCount, b, p) = -100.0f;
    // The instance is reset on each load, then borrows the storage of game_state_vars_, which must
    // not be resized while the global points here.
    game_state_ = AI_Instance{};
    game_state_.pc_VarsBuffer = game_state_vars_.data();
    AI_gpst_GlobalInstance = &game_state_;
}

// AI_ResolveKey giving back the key itself is taken as not found and becomes null; any other
// result is an engine address, converted to a host pointer.
AI_Function* HeroTest::Function(uint32_t key) {
    const uint32_t a = AI_ResolveKey(AI_C_Type_Function, key);
    return a == key ? nullptr : static_cast<AI_Function*>(plat::FromEngineAddress(a));
}

// Null means either that the hero has no script instance or that the track runs nothing.
AI_Function* HeroTest::TrackOf(int track) const {
    AI_Instance* i = InstanceOf(hero);
    return i ? i->apst_Tracks[track] : nullptr;
}

void HeroTest::SetTrack(int track, uint32_t key) {
    // The track call names no object, so this context makes the hero the current one until the end
    // of the scope.
    AI_ProcedureContext context(hero);
    AI_EvalFunc_AITrackSet_C(track, Function(key));
}

void HeroTest::PressedAgo(int32_t button, float seconds) {
    AI_Instance* gv = AI_pst_GetInstance(global);
    // At clock 10, a press 0.5 seconds ago is stored as 9.5. The entry is an absolute time, so the
    // press grows older as the clock advances.
    tarvo::Elem2<float>(gv, Global_maf_ButtonPressTimes_Data, Global_C_ButtonCount, button, 0) = Now() - seconds;
}

void HeroTest::Gravity() {
    DYN_tdst_Dynamics* dyna = OBJ_GetDynamics(hero);
    ASSERT_NE(dyna, nullptr);
    // The bits are ORed into the present flags, so those already set stay set.
    DYN_ChangeFlags(dyna, dyna->ul_DynFlags | 0x40021004u, dyna->ul_DynFlags);
    ASSERT_NE(dyna->pst_Forces, nullptr);
    dyna->pst_Forces->st_Gravity = {0.0f, 0.0f, -25.0f};
    const MATH_tdst_Vector no_friction{0.0f, 0.0f, 0.0f};
    AI_EvalFunc_DYNFrictionVectorSet_C(hero, &no_friction);
    // High enough not to cut a fall short: from rest at 25 per second squared, reaching 1000 takes
    // 40 seconds.
    AI_EvalFunc_DYNSpeedLimitSet_C(hero, 1000.0f);
}

int32_t HeroTest::Action() const { return AI_EvalFunc_ACTCurrentActionGet_C(hero); }

// Gives null when there is no animation data, no current action or no item list, and when the item
// index is past the end of the list. The pointer leads into the kit itself, so writes through it
// change the loaded action.
ACT_tdst_ActionItem* HeroTest::CurrentItem() const {
    ANI_tdst_Data* d = OBJ_pst_GetAnimData(hero);
    if (!d || !d->pst_CurrentAction || !d->pst_CurrentAction->dst_Items ||
        d->uc_CurrentItem >= d->pst_CurrentAction->uc_NbItems)
        return nullptr;
    return &d->pst_CurrentAction->dst_Items[d->uc_CurrentItem];
}

std::vector<uint32_t> HeroTest::Registered(int group) const {
    std::vector<uint32_t> listed;
    // All groups share one array with 50 slots each: entry 3 of group 2 is at index 3 + 100 = 103.
    // Only the group's active count is read, not its unused slots.
    for (int i = 0; i < GetInt(actor_manager, "mi_ActiveCount", group); ++i)
        listed.push_back(GetReference(actor_manager, "mk_ActiveActors", i + 50 * group));
    return listed;
}

// Reads the box without removing anything, so counts add up over a test; to see what one step
// sent, compare the count before and after it.
int HeroTest::MessagesToCompanion(int32_t type, int32_t id) const {
    int n = 0;
    const int32_t count = AI_EvalFunc_MSGCount_C(companion);
    for (int32_t i = 0; i < count; ++i) {
        const AI_Message* m = AI_EvalFunc_MSGGet_C(companion, i);
        if (m && m->i_Type == type && m->i_Id == id) ++n;
    }
    return n;
}

}  // namespace heroair
