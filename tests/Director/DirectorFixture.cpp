/*
 * Builds the script world the director's tests run in and hands them its objects. Build queues the
 * game state, the global object, the director, the targets, actors and brain, then what a test
 * left in `more`, loads them together, and looks up the pointers the helpers use. So `more` must
 * be filled before Build, and the helpers work only after it. The director's error texts go
 * through a global hook into one static list, which TakeReports empties and TearDown stops
 * filling.
 */
#include "Director/DirectorFixture.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Director/ActorDirectorLayout.h"
#include "GameScripts/Director/Spawner.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "fixtures/GlobalFixture.h"

namespace directortest {

namespace {
// The list is a static and not a fixture member because the hook installed in Build is a lambda
// without captures, which cannot reach the test object.
std::vector<std::string>& Reports() {
    static std::vector<std::string> reports;
    return reports;
}
}  // namespace

void DirectorTest::Build(bool main_track, std::vector<std::string> values) {
    scriptmodel::ModelObject state;
    state.name = "GameState";
    state.layout = "GameState";
    state.key = GameState_C_ObjectKey;
    Add(state);
    Add(globalfix::GlobalObject({0.0f, -10.0f, 0.0f}));
    scriptmodel::ModelObject d;
    d.name = "Director";
    d.layout = "ActorDirector";
    d.key = ActorDirector_C_ObjectKey;
    if (main_track) d.tracks[0] = ActorDirector_C_Key_trk_Main;
    d.functions = {ActorDirector_C_Key_trk_Init, ActorDirector_C_Key_trk_Start, ActorDirector_C_Key_trk_Messages,
                   ActorDirector_C_Key_trk_WatchRemoval, ActorDirector_C_Key_trk_OnRemoved};
    d.values = std::move(values);
    Add(d);
    AddPlain("First", {0.0f, 0.0f, 0.0f});
    AddPlain("Second", {10.0f, 0.0f, 0.0f});
    // Actors with a script of their own, so that they take messages. Their
    // model is the spawner's, whose tracks a spawner of a test switches to.
    for (int i = 0; i < 5; ++i) {
        scriptmodel::ModelObject a;
        a.name = "Actor" + std::to_string(i);
        a.layout = "Spawner";
        a.functions = {Spawner_C_Key_trk_Init,     Spawner_C_Key_trk_Start, Spawner_C_Key_trk_OnRemoved,
                       Spawner_C_Key_trk_Messages, Spawner_C_Key_trk_Spawn, Spawner_C_Key_trk_Save};
        a.position = {1.0f + float(i), 1.0f, 0.0f};
        Add(a);
    }
    scriptmodel::ModelObject brain;
    brain.name = "Brain";
    brain.layout = "EnemyBrain";
    brain.position = {2.0f, -1.0f, 0.0f};
    Add(brain);
    for (const scriptmodel::ModelObject& o : more) Add(o);
    Load();
    director = Object(ActorDirector_C_ObjectKey);
    brain_ = Object("Brain");
    first = Object("First");
    second = Object("Second");
    // Appended in order, so actors[i] is "Actor" + i as long as Build runs once per test.
    for (int i = 0; i < 5; ++i) actors.push_back(Object("Actor" + std::to_string(i)));
    ASSERT_NE(director, nullptr);
    // The static list outlives a test, so entries left by an earlier one are dropped before the
    // hook starts recording.
    Reports().clear();
    AI_gpfn_DiagErrorWatch = [](const char* text) { Reports().push_back(text); };
}

void DirectorTest::TearDown() {
    AI_gpfn_DiagErrorWatch = nullptr;
    scriptmodel::ScriptModelTest::TearDown();
}

void DirectorTest::SetTarget(int t, OBJ_tdst_GameObject* o) { SetObject(director, t ? "mk_Target1" : "mk_Target0", o); }

// Holders lie in one flat array, five slots per target: slot 2 of target 1 is entry 2 + 5 * 1 = 7.
void DirectorTest::SetHolder(int s, int t, OBJ_tdst_GameObject* o) { SetObject(director, "mak_SlotHolder", o, Slot(s, t)); }

OBJ_tdst_GameObject* DirectorTest::Holder(int s, int t) const { return GetObject(director, "mak_SlotHolder", Slot(s, t)); }

std::vector<std::string> DirectorTest::TakeReports() {
    std::vector<std::string> taken;
    // Swapping with an empty vector returns the reports and clears the list in one step.
    taken.swap(Reports());
    return taken;
}

}  // namespace directortest
