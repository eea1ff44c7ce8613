// A duel: the hero's sword blows reach a guard through its message track
// until it dies; the dead guard leaves the registry, the director and its
// grid cell, its weapon goes, and the corpse is removed 15 s later.

#include "Enemies/EnemyFixture.h"
#include "GameScripts/AIattackmessage.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Director/ActorDirectorLayout.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/Enemies/EnemyBrainKeys.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainActionTracks.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "fixtures/GlobalFixture.h"

namespace {

using enemytest::BrainTest;

// Any value but 0 would do: the cell must read differently while held than after the guard's
// death, when mi_SavedCell (0) is back in it.
constexpr int32_t kHeldCellValue = 32;

// Start enters the guard in each place its death has to clear, and InRegistry and InDirector read
// the owners' variables directly. The removal is thus checked in their data and not by the guard's
// own flags.
class Duel : public BrainTest {
protected:
    void Start() {
        SetWorldGrid("origin = -8 -8\nheight = 0\nblocks = 2 2\nblock_size = 8\nwindow = 2 2");
        // The corpse track runs for real here.
        Bind(EnemyBrain_C_Key_trk_Corpse, EnemyBrain_trk_Corpse);
        // The message track on track 1 is the only one the guard starts with, so the blows sent to
        // it drive what follows.
        AddGuard({0.5f, 0.5f, 0.0f}, {"mi_Life 10", "mb_LosesLife 1", "mb_LifeCounts 1", "mi_MaxCounters -1",
                                      "mi_MaxCounters2 -1", "mi_MaxCounterBlocks -1", "mi_MaxHitsUnanswered 100",
                                      "mi_Team 1"},
                 {0, EnemyBrain_C_Key_trk_Messages, 0, 0, 0});
        Add(globalfix::GlobalObject({0.0f, -9.0f, 0.0f}));
        scriptmodel::ModelObject director_object;
        director_object.name = "Director";
        director_object.layout = "ActorDirector";
        director_object.key = EnemyBrain_C_Obj_ActorDirector;
        director_object.values = {"mi_Busy 1"};
        Add(director_object);
        AddRegistry();
        AddGameState();
        AddPlain("Hero", {2.5f, 0.5f, 0.0f});
        AddPlain("Blade", {0.5f, 0.5f, 1.0f});
        AddPlain("Spawner", {0.0f, 7.0f, 0.0f});
        // The objects exist only from here on. The references, the registration and the grid mark
        // below need their addresses and must stay after the load.
        ASSERT_NO_FATAL_FAILURE(LoadWorld());
        hero = Object("Hero");
        director = Object(EnemyBrain_C_Obj_ActorDirector);
        registry = Object(Actor_Manager_C_ObjectKey);
        AI_EvalFunc_AIMainActorSet_C(hero, 0);
        // No initialising track is among the guard's tracks, so its own references and position
        // are written by hand.
        SetObject(guard, "mo_Me", guard);
        SetObject(guard, "mo_Target", hero);
        SetObject(guard, "mo_Spawner", Object("Spawner"));
        SetVector(guard, "mv_Position", {0.5f, 0.5f, 0.0f});
        // Armed, registered, and holding its grid cell.
        SetObject(guard, "mab_WeaponSlot", Object("Blade"), 0);
        SetInt(guard, "mb_Hurtable", 1);
        Actor_Manager_fn_AddActor(registry, 1, Word(guard));
        // Starts at 0 so that the assertion fails if the director did not take the guard.
        // Otherwise the later check that it left would pass for nothing.
        int32_t added = 0;
        ActorDirector_fn_bAddActor(director, &added, 1, guard);
        ASSERT_EQ(added, 1);
        SetInt(Object(GameState_C_ObjectKey), "mb_DirectorBusy", 1);
        SetInt(Object(GameState_C_ObjectKey), "mi_ActorManagerPresent", 1);
        const MATH_tdst_Vector cell{0.5f, 0.5f, 0.0f};
        // The grid and the guard's fields must agree: the cell carries the mark, mv_HeldCell says
        // where it is and mi_SavedCell what to put back. With one of them missing, the check of
        // the cell at the end would not test the release.
        AI_EvalFunc_GRIDCellSet_C(&cell, kHeldCellValue);
        SetInt(guard, "mi_GridMarking", 1);
        SetInt(guard, "mi_HoldsGridCell", 1);
        SetVector(guard, "mv_HeldCell", cell);
        SetInt(guard, "mi_SavedCell", 0);
    }
    // Script variables hold objects as 32-bit engine addresses, so the guard's pointer is
    // converted before it is compared with them.
    static uint32_t Word(const OBJ_tdst_GameObject* o) { return plat::ToEngineAddress(o); }
    // A sword blow of the hero (a blow from the front, 4 points).
    void Blow() {
        AI_Message m{};
        m.pst_Sender = hero;
        m.i_Type = AI_C_MsgTypeAttack;
        AI_tdst_AttackId id;
        id.i_Category = 4;
        id.i_Direction = 2;
        m.i_Id = AI_i_PackAttackId(id);
        m.i_Param = AI_i_PackAttackParam(AI_tdst_AttackParam{});
        AI_SetAttackDamage(m, 4.0f);
        // The blow is only sent here. It takes effect when frames run the guard's message track,
        // which is why the test runs 20 frames after each one.
        AI_EvalFunc_MSGSend_C(guard, &m);
    }
    bool InRegistry() {
        AI_Instance* r = InstanceOf(registry);
        // The guard was added under 1 and is looked for in the second run of fifty words: i = 0
        // reads word 50, which is 200 bytes into the data.
        for (int i = 0; i < 50; ++i) {
            const uint32_t w =
                *reinterpret_cast<uint32_t*>(r->pc_VarsBuffer + Actor_Manager_mk_ActiveActors_Data + (i + 50) * 4);
            if (w == Word(guard)) return true;
        }
        return false;
    }
    bool InDirector() {
        AI_Instance* d = InstanceOf(director);
        for (int i = 0; i < ActorDirector_C_Enemies; ++i) {
            const uint32_t w = *reinterpret_cast<uint32_t*>(d->pc_VarsBuffer + ActorDirector_mk_Enemies + i * 4);
            if (w == Word(guard)) return true;
        }
        return false;
    }

    OBJ_tdst_GameObject* hero = nullptr;
    OBJ_tdst_GameObject* director = nullptr;
    OBJ_tdst_GameObject* registry = nullptr;
};

TEST_F(Duel, BlowsKillTheGuardWhichLeavesEverythingAndGoesFifteenSecondsLater) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Both must hold before the fight, or their absence after the death would prove nothing.
    ASSERT_TRUE(InRegistry());
    ASSERT_TRUE(InDirector());
    OBJ_tdst_GameObject* blade = Object("Blade");
    int blows = 0;
    int last_life = GetInt(guard, "mi_Life");
    // The limit of ten ends the loop if the guard never dies; the assertion after it then fails.
    while (!GetInt(guard, "mb_Dead") && blows < 10) {
        Blow();
        ++blows;
        RunFrames(20);
        const int life = GetInt(guard, "mi_Life");
        EXPECT_LT(life, last_life) << "blow " << blows << " hurt";
        last_life = life;
    }
    ASSERT_EQ(GetInt(guard, "mb_Dead"), 1);
    // The life goes 10, 6, 2 and then stops at 0, although the third blow takes 4.
    EXPECT_EQ(blows, 3) << "10 life points, 4 a blow";
    EXPECT_EQ(GetInt(guard, "mi_Life"), 0);
    EXPECT_EQ(GetInt(guard, "mi_SpecialState"), 6);
    EXPECT_FALSE(InRegistry());
    EXPECT_FALSE(InDirector());
    const MATH_tdst_Vector cell{0.5f, 0.5f, 0.0f};
    EXPECT_EQ(AI_EvalFunc_GRIDCellGet_C(&cell), 0) << "the held cell given back";
    EXPECT_EQ(GetReference(guard, "mo_Target"), 0u);
    EXPECT_EQ(GetInt(guard, "mb_SpawnerNotified"), 1);
    // Its death hid the weapon; the corpse takes it along.
    EXPECT_EQ(GetObject(guard, "mab_WeaponSlot", 0), blade);
    // At 60 frames a second this is 840 frames. The death fell within the last 20 frames run, so
    // at most 860 have passed, short of the 900 that make 15 s. The 120 frames that follow bring
    // it to at least 960.
    RunFrames(60 * 14);
    EXPECT_FALSE(guard->ul_StatusFlags & OBJ_C_StatusFlag_Deactivated) << "the corpse stays 15 s";
    RunFrames(60 * 2);
    EXPECT_TRUE(guard->ul_StatusFlags & OBJ_C_StatusFlag_Deactivated) << "the corpse went";
    EXPECT_TRUE(blade->ul_StatusFlags & OBJ_C_StatusFlag_Deactivated) << "its weapon went";
}

}  // namespace
