// The hero's answers and setters for the other models' scripts, on a loaded
// hero: each case sets his variables, asks, and compares.

#include <functional>

#include "GameScripts/Hero/TarvoServices.h"
#include "GameScripts/LevelContent/HeldInteractiveLayout.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "HeroMoveFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

// Checks the functions through which other scripts question or change the hero, on a world that
// also holds a carried object, an object registry and one object without a script. The fixture
// adds these objects first and loads the hero last. Queries run from a table: a row writes the
// hero's variables, then its callable passes him to a small wrapper that returns the
// out-parameter. Setters are judged by reading the variables back by name. The interaction test
// moves objects in and out of the registry between calls, so the order of its steps matters.
class HeroServices : public heromove::HeroTest {
protected:
    void SetUp() override {
        HeroTest::SetUp();
        scriptmodel::ModelObject carried;
        carried.name = "Carried";
        carried.layout = "HeldInteractive";
        carried.position = {0.0f, 1.0f, 0.0f};
        Add(carried);
        scriptmodel::ModelObject registry_object;
        registry_object.name = "Registry";
        registry_object.layout = "ObjectRegistry";
        registry_object.key = Tarvo_C_Obj_ObjectRegistry;
        registry = Add(registry_object);
        bare = AddPlain("Bare", {0.0f, 0.0f, 0.0f});
        ASSERT_NO_FATAL_FAILURE(LoadHero(Hero()));
    }
    uint32_t registry = 0;
    uint32_t bare = 0;  // an object without a script
};

// One row: the hero's variables before, the query, its answer.
struct QueryCase {
    const char* what;
    // Written in this order before the query runs. A variable left out of a row keeps whatever an
    // earlier row gave it.
    std::vector<std::pair<const char*, int32_t>> vars;
    std::function<int32_t(OBJ_tdst_GameObject*)> ask;
    int32_t expected;
};

// The wrappers start their result at -1, which no row expects, so a query that returned without
// writing an answer would fail instead of passing as a 0.
int32_t SavePoint(OBJ_tdst_GameObject* o) {
    int32_t r = -1;
    Tarvo_fn_bCanUseSavePoint(o, &r);
    return r;
}
int32_t Plate(OBJ_tdst_GameObject* o) {
    int32_t r = -1;
    Tarvo_fn_bMayPressPlate(o, &r);
    return r;
}
// Takes the asked value as a second argument, so the table binds it in a lambda, while the other
// wrappers fit the callable's signature as they are.
int32_t StateValue(OBJ_tdst_GameObject* o, int32_t value) {
    int32_t r = -1;
    Tarvo_fn_bTestStateValue(o, &r, value);
    return r;
}
int32_t HintKind(OBJ_tdst_GameObject* o) {
    int32_t r = -1;
    Tarvo_fn_iGetHintKind(o, &r);
    return r;
}
int32_t CameraLook(OBJ_tdst_GameObject* o) {
    int32_t r = -1;
    Tarvo_fn_bIsInCameraLookState(o, &r);
    return r;
}

TEST_F(HeroServices, AnswersFollowHisStateAndAction) {
    const QueryCase cases[] = {
        {"save point on the ground", {{"mi_BehaviourState", 3}, {"mi_CurrentAction", 1}}, SavePoint, 1},
        {"save point in the air", {{"mi_BehaviourState", 4}, {"mi_CurrentAction", 1}}, SavePoint, 0},
        {"save point in action 523", {{"mi_BehaviourState", 3}, {"mi_CurrentAction", 523}}, SavePoint, 0},
        {"save point in action 524", {{"mi_BehaviourState", 10}, {"mi_CurrentAction", 524}}, SavePoint, 0},
        {"plate in action 89", {{"mi_CurrentAction", 89}}, Plate, 0},
        {"plate in action 88", {{"mi_CurrentAction", 88}}, Plate, 1},
        {"state value, quarter 2 asked 2", {{"mb_PadInputEnabled", 1}, {"mi_StickQuarter", 2}},
         [](OBJ_tdst_GameObject* o) { return StateValue(o, 2); }, 1},
        {"state value, quarter 2 asked 3", {{"mb_PadInputEnabled", 1}, {"mi_StickQuarter", 2}},
         [](OBJ_tdst_GameObject* o) { return StateValue(o, 3); }, 0},
        {"state value 5, any quarter", {{"mb_PadInputEnabled", 1}, {"mi_StickQuarter", 4}},
         [](OBJ_tdst_GameObject* o) { return StateValue(o, 5); }, 1},
        {"state value 5, stick at rest", {{"mb_PadInputEnabled", 1}, {"mi_StickQuarter", 0}},
         [](OBJ_tdst_GameObject* o) { return StateValue(o, 5); }, 0},
        {"state value without pad input", {{"mb_PadInputEnabled", 0}, {"mi_StickQuarter", 2}},
         [](OBJ_tdst_GameObject* o) { return StateValue(o, 2); }, 0},
        {"hint kind is the hit kind", {{"mi_HitKind", 3}}, HintKind, 3},
        {"camera look with the sword in movement", {{"mi_BehaviourState", 3}, {"mb_WeaponDrawn", 1}, {"mi_CurrentAction", 1}},
         CameraLook, 1},
        {"camera look in a fight", {{"mi_BehaviourState", 10}, {"mb_WeaponDrawn", 1}, {"mi_CurrentAction", 1}},
         CameraLook, 1},
        {"camera look without the sword", {{"mi_BehaviourState", 3}, {"mb_WeaponDrawn", 0}, {"mi_CurrentAction", 1}},
         CameraLook, 0},
        {"camera look in the air", {{"mi_BehaviourState", 4}, {"mb_WeaponDrawn", 1}, {"mi_CurrentAction", 1}},
         CameraLook, 0},
        {"camera look in action 243", {{"mi_BehaviourState", 3}, {"mb_WeaponDrawn", 1}, {"mi_CurrentAction", 243}},
         CameraLook, 0},
    };
    for (const QueryCase& c : cases) {
        // The hero is not reset between rows. The plate rows, for example, set only the action and
        // run with behaviour state 10 left by the last save point row, so a new row must name each
        // variable its answer depends on.
        for (const auto& [name, value] : c.vars) SetInt(hero, name, value);
        EXPECT_EQ(c.ask(hero), c.expected) << c.what;
    }
}

TEST_F(HeroServices, ObjectsWithoutTheHerosInstanceGetNothing) {
    // Despite its name this is the plain object without a script, not the registry. The queries
    // must still write 0 for it, as the wrappers would otherwise hand back their -1.
    OBJ_tdst_GameObject* registry_object = Object(bare);
    ASSERT_NE(registry_object, nullptr);
    EXPECT_EQ(SavePoint(registry_object), 0);
    EXPECT_EQ(Plate(registry_object), 0);
    EXPECT_EQ(HintKind(registry_object), 0);
    Tarvo_fn_SetCheckpointValue(registry_object, 4);  // nothing to write into
    int32_t took = -1;
    Tarvo_fn_bTryObjectInteraction(registry_object, &took);
    EXPECT_EQ(took, 0);
}

TEST_F(HeroServices, CheckpointValuesOneToTenRestartTheIdleCounters) {
    struct Case {
        int32_t value;
        int32_t stored;
        bool counters_cleared;
    };
    // The order of the rows carries meaning: 10 and then 1 are stored, and the three values
    // outside 1 to 10 must each leave that 1 in place. Moving a refused row to the front would
    // change its expected stored value.
    const Case cases[] = {{10, 10, true}, {1, 1, true}, {11, 1, false}, {0, 1, false}, {-3, 1, false}};
    for (const Case& c : cases) {
        // Set to nonzero values again for each row, because an accepted value clears all three. A
        // refused row can then show that they were left alone.
        SetInt(hero, "mi_IdleStage", 2);
        SetInt(hero, "mi_IdleLoopCount", 3);
        SetInt(hero, "mb_IdleFlag", 1);
        Tarvo_fn_SetCheckpointValue(hero, c.value);
        EXPECT_EQ(GetInt(hero, "mi_FactoryValue3"), c.stored) << c.value;
        EXPECT_EQ(GetInt(hero, "mi_IdleStage"), c.counters_cleared ? 0 : 2) << c.value;
        EXPECT_EQ(GetInt(hero, "mi_IdleLoopCount"), c.counters_cleared ? 0 : 3) << c.value;
        EXPECT_EQ(GetInt(hero, "mb_IdleFlag"), c.counters_cleared ? 0 : 1) << c.value;
    }
}

TEST_F(HeroServices, NearnessRisesOnlyWhileWatchedAndNeverFalls) {
    // The steps build on one level: 0.5 is ignored while the watch is off, 0.3 is taken once it is
    // on, 0.2 is lower and changes nothing, and 1.5 is held to 1.
    Tarvo_fn_RaiseNearnessLevel(hero, 0.5f);
    EXPECT_EQ(GetFloat(hero, "mf_NearnessLevel"), 0.0f);  // watch off
    SetInt(hero, "mb_NearnessWatch", 1);
    Tarvo_fn_RaiseNearnessLevel(hero, 0.3f);
    EXPECT_FLOAT_EQ(GetFloat(hero, "mf_NearnessLevel"), 0.3f);
    // A second entry point that must respect the same level: 0.2 against the stored 0.3 leaves
    // 0.3.
    Tarvo_fn_RaiseProximityLevel(hero, 0.2f);
    EXPECT_FLOAT_EQ(GetFloat(hero, "mf_NearnessLevel"), 0.3f);
    Tarvo_fn_RaiseNearnessLevel(hero, 1.5f);
    EXPECT_FLOAT_EQ(GetFloat(hero, "mf_NearnessLevel"), 1.0f);
}

TEST_F(HeroServices, InteractionTakesACarriedObjectTheRegistryFinds) {
    OBJ_tdst_GameObject* carried = Object("Carried");
    OBJ_tdst_GameObject* directory = Object(registry);
    // The interaction asks the registry for the floating pickups.
    constexpr int32_t kAsked = ObjectRegistry_C_Type_Pickup;
    int32_t took = -1;
    // Nothing found.
    Tarvo_fn_bTryObjectInteraction(hero, &took);
    EXPECT_EQ(took, 0);
    // The carried object registered under another type is not found.
    ObjectRegistry_fn_AddTyped(directory, ObjectRegistry_C_Type_Breakable, carried);
    Tarvo_fn_bTryObjectInteraction(hero, &took);
    EXPECT_EQ(took, 0);
    EXPECT_EQ(GetReference(hero, "mo_HeldObject"), 0u);
    // Taken off this list again so that the successful call at the end can only have found the
    // object under the pickup type.
    ObjectRegistry_fn_RemoveTyped(directory, ObjectRegistry_C_Type_Breakable, carried);
    // An object of another model is not taken.
    ObjectRegistry_fn_AddTyped(directory, kAsked, directory);
    // The registry is now listed in itself as a pickup. The search has a candidate of the right
    // type, but its model is not the carried object's, so the held reference must stay empty.
    Tarvo_fn_bTryObjectInteraction(hero, &took);
    EXPECT_EQ(took, 0);
    EXPECT_EQ(GetReference(hero, "mo_HeldObject"), 0u);
    // The carried object is taken and told so.
    ObjectRegistry_fn_RemoveTyped(directory, kAsked, directory);
    ObjectRegistry_fn_AddTyped(directory, kAsked, carried);
    Tarvo_fn_bTryObjectInteraction(hero, &took);
    EXPECT_EQ(took, 1);
    EXPECT_EQ(GetObject(hero, "mo_HeldObject"), carried);
    // The flag is read from the carried object, not the hero: taking it writes to both sides, the
    // hero's reference and the object's own variable.
    EXPECT_EQ(GetInt(carried, "mi_InteractFlag"), 1);
}

}  // namespace
