/*
 * Prepares what enemy tests share: a list of error reports, an extra model layout and a factory
 * without entries. The Add functions only describe objects, which exist once the world is loaded,
 * so a test adds first, loads next and uses the guard after that. BrainTest replaces a set of
 * track functions with recorders, so a test can see which track the brain switched to without that
 * track doing its work. The report hook and the extra layout are in place only between SetUp and
 * TearDown.
 */
#include "EnemyFixture.h"

#include <algorithm>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"

namespace enemytest {

namespace {

const AI_tdst_LayoutVar kOtherVars[] = {
    {"mi_Unused", 0, AI_LayoutType::Int},
};
// The null ends the list. The layout it points to is defined further down, which works because the
// header declares it.
const AI_tdst_ModelLayout* const kTestLayouts[] = {&gst_OtherBrainLayout, nullptr};

}  // namespace

// A const at namespace scope is normally private to its file; the extern declaration in the header
// makes this one visible to other files.
const AI_tdst_ModelLayout gst_OtherBrainLayout = {"OtherBrain", kOtherBrainLayoutKey, 4, kOtherVars};

// The list outlives the single test because it is static, so SetUp has to clear it.
std::vector<std::string>& EnemyTest::Reports() {
    static std::vector<std::string> reports;
    return reports;
}

// Counts reports equal to the whole text; a report that merely contains it does not count.
int EnemyTest::ReportsOf(const std::string& text) {
    return static_cast<int>(std::count(Reports().begin(), Reports().end(), text));
}

void EnemyTest::SetUp() {
    Reports().clear();
    // The lambda captures nothing, so it can serve as a plain function pointer; this is also why
    // the list it fills is static. Hook and layouts are set before the base SetUp, so they already
    // apply while that runs.
    AI_gpfn_DiagErrorWatch = [](const char* text) { Reports().push_back(text); };
    AI_gppst_TestModelLayouts = kTestLayouts;
    ScriptModelTest::SetUp();
    // Factory entries outlive worlds: each test starts without any.
    AI_EvalFunc_FACTClearAll_C();
}

void EnemyTest::TearDown() {
    // The base goes first, so that reports made while the world is taken down still find the hook.
    // The pointers are then reset so that they do not reach into later tests of other fixtures.
    ScriptModelTest::TearDown();
    AI_EvalFunc_FACTClearAll_C();
    AI_gppst_TestModelLayouts = nullptr;
    AI_gpfn_DiagErrorWatch = nullptr;
}

uint32_t EnemyTest::AddRegistry(std::array<uint32_t, 5> tracks, std::vector<std::string> values) {
    scriptmodel::ModelObject o;
    o.name = "Actors";
    o.layout = "Actor_Manager";
    o.key = Actor_Manager_C_ObjectKey;
    o.tracks = tracks;
    // The tracks the start installs are functions of the model.
    o.functions = {Actor_Manager_C_Key_trk_Messages, Actor_Manager_C_Key_trk_OnRemoved, Actor_Manager_C_Key_trk_Delay};
    o.values = std::move(values);
    return Add(o);
}

uint32_t EnemyTest::AddGameState() {
    scriptmodel::ModelObject o;
    o.name = "GameState";
    o.layout = "GameState";
    o.key = GameState_C_ObjectKey;
    return Add(o);
}

// Unlike AddGuard, this lists no functions for the model.
uint32_t EnemyTest::AddBrain(const std::string& name, MATH_tdst_Vector position, std::array<uint32_t, 5> tracks,
                             std::vector<std::string> values) {
    scriptmodel::ModelObject o;
    o.name = name;
    o.layout = "EnemyBrain";
    o.position = position;
    o.tracks = tracks;
    o.values = std::move(values);
    return Add(o);
}

uint32_t EnemyTest::AddOtherBrain(const std::string& name, MATH_tdst_Vector position) {
    scriptmodel::ModelObject o;
    o.name = name;
    o.layout = "OtherBrain";
    o.position = position;
    return Add(o);
}

}  // namespace enemytest

#include "GameScripts/Enemies/EnemyBrainKeys.h"
#include "GameScripts/Enemies/EnemyBrainTracks.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace enemytest {

// SetUp binds recorders to these keys and AddGuard lists them as functions of the model. One list
// serves both, so a key added here gets both.
const std::vector<uint32_t>& BrainTest::RecordedTracks() {
    static const std::vector<uint32_t> keys = {EnemyBrain_C_Key_trk_Combat,      EnemyBrain_C_Key_trk_Wait,
                                               EnemyBrain_C_Key_trk_Approach,    EnemyBrain_C_Key_trk_EnterCombat,
                                               EnemyBrain_C_Key_trk_FollowNavOrder, EnemyBrain_C_Key_trk_ReEngage,
                                               EnemyBrain_C_Key_trk_Corpse};
    return keys;
}

void BrainTest::SetUp() {
    EnemyTest::SetUp();
    // A test can bind the real function over a recorder afterwards, as Duel does for the corpse
    // track.
    for (uint32_t key : RecordedTracks()) BindRecorder(key);
}

void BrainTest::AddGuard(MATH_tdst_Vector position, std::vector<std::string> values, std::array<uint32_t, 5> tracks,
                         int actions, bool body) {
    scriptmodel::ModelObject o;
    o.name = "Guard";
    o.layout = "EnemyBrain";
    o.position = position;
    o.tracks = tracks;
    o.values = std::move(values);
    o.actions = actions;
    o.body = body;
    o.functions = RecordedTracks();
    // These two belong to the model but get no recorder, so a guard given one of them runs
    // whatever is bound to its key.
    o.functions.push_back(EnemyBrain_C_Key_trk_Messages);
    o.functions.push_back(EnemyBrain_C_Key_trk_Init);
    Add(o);
}

void BrainTest::LoadWorld() {
    Load();
    guard = Object("Guard");
}

// Turns the key's engine address into a host pointer, so the result can be compared directly with
// what Track returns.
AI_Function* BrainTest::Function(uint32_t key) {
    return static_cast<AI_Function*>(plat::FromEngineAddress(AI_ResolveKey(AI_REF_Function, key)));
}

// Needs a loaded guard; the result is null when nothing is on the track.
AI_Function* BrainTest::Track(int track) const { return InstanceOf(guard)->apst_Tracks[track]; }

void BrainTest::PlaceInAttackRange(OBJ_tdst_GameObject* target, bool in) {
    SetObject(guard, "mo_Target", target);
    SetObject(guard, "mo_NavNode", target);
    SetFloat(guard, "mf_NodeBandLow", -1.0f);
    SetFloat(guard, "mf_NodeBandHigh", 1.0f);
    SetInt(guard, "mb_InZone", 0);
    SetInt(guard, "mi_LayoutSlot", 0);
    SetFloat(guard, "mf_AttackReach", 3.0f);
    // The distance is written and not measured: neither object moves, so code that works it out
    // anew replaces this value.
    SetFloat(guard, "mf_MeanTargetDistance", in ? 1.0f : 4.0f);
}

}  // namespace enemytest

namespace enemytest {

MDF_tdst_Modifier* AppendModifier(OBJ_tdst_GameObject* o, uint32_t type) {
    MDF_InitTypeTable();
    if (!o || !o->pst_Extended) return nullptr;
    MDF_tdst_Modifier* m = MDF_Create(o, type, nullptr);
    if (!m) return nullptr;
    // Walks by the address of the link, so an empty chain needs no case of its own: the new
    // modifier then becomes the head with a null predecessor. With A and B in the chain, the walk
    // ends at B's pst_Next and B becomes the predecessor.
    MDF_tdst_Modifier** at = &o->pst_Extended->pst_Modifiers;
    MDF_tdst_Modifier* prev = nullptr;
    while (*at) {
        prev = *at;
        at = &(*at)->pst_Next;
    }
    *at = m;
    m->pst_Prev = prev;
    return m;
}

void GivePaletteFx(OBJ_tdst_GameObject* o) {
    // A failure here only leaves this function; a caller that must stop too has to wrap the call
    // in ASSERT_NO_FATAL_FAILURE.
    ASSERT_NE(o->pst_Extended, nullptr);
    ASSERT_NE(AppendModifier(o, MDF_C_Type_PaletteFx), nullptr);
}

}  // namespace enemytest
