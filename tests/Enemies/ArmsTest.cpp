// The enemy's weapon objects (drawn on their bones, hidden, destroyed), the
// channel lookup, the spawner's notice and the removal of a dead enemy.

#include <string>

#include "Enemies/DecisionFixture.h"
#include "GameScripts/Enemies/EnemyBrainArms.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

namespace {

using enemydecide::DecisionTest;

class Arms : public DecisionTest {
public:
    // Channel 0 hangs the blade on bone 1, channel 1 has no template,
    // channel 2 names bone 7, which the skeleton lacks.
    void Start() {
        scriptmodel::ModelObject state;
        state.name = "GameState";
        state.layout = "GameState";
        state.key = GameState_C_ObjectKey;
        Add(state);
        AddPlain("Blade", {0.0f, 20.0f, 0.0f});
        scriptmodel::ModelObject wave;
        wave.name = "Spawner";
        wave.layout = "Spawner";
        wave.position = {0.0f, 21.0f, 0.0f};
        Add(wave);
        Setup s;
        s.fields = Skeleton(0x0B1E0000u, 3);
        ASSERT_NO_FATAL_FAILURE(LoadEnemy(s));
        blade = Object("Blade");
        spawner = Object("Spawner");
        game_state = Object(GameState_C_ObjectKey);
        const int32_t bones[3] = {1, 2, 7};
        for (int i = 0; i < 3; ++i) {
            E<int32_t>(EnemyBrain_mai_WeaponBones_Data, i) = bones[i];
            E<uint32_t>(EnemyBrain_mao_WeaponTemplates_Data, i) = i == 1 ? 0u : Ref(blade);
        }
        Reports().clear();
        TestRecorder_Reset();
    }
    uint32_t Weapon(int i) { return E<uint32_t>(EnemyBrain_mab_WeaponSlot_Data, i); }
    // The spawner made the enemy as its first child of a wave of two.
    void Spawned() {
        SetObject(spawner, "mak_Children", enemy, 0);
        SetInt(spawner, "mi_Alive", 1);
        SetInt(spawner, "mi_Killed", 0);
        SetInt(spawner, "mi_Next", 1);
        SetInt(spawner, "mi_Total", 2);
    }
    int ReportsOf(const std::string& text) {
        int n = 0;
        for (const std::string& r : Reports()) n += r == text;
        return n;
    }

    OBJ_tdst_GameObject* blade = nullptr;
    OBJ_tdst_GameObject* spawner = nullptr;
    OBJ_tdst_GameObject* game_state = nullptr;
};

TEST_F(Arms, WeaponsAreMadeOnTheirBonesOnce) {
    ASSERT_NO_FATAL_FAILURE(Start());
    OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIBoneObjectGet_C(enemy, 1);
    ASSERT_NE(bone, nullptr);
    EnemyBrain_fn_DrawWeapons(enemy);
    EXPECT_EQ(I(EnemyBrain_mb_Hurtable), 1);
    OBJ_tdst_GameObject* weapon = AI_pst_LiveObject(Weapon(0));
    ASSERT_NE(weapon, nullptr);
    EXPECT_NE(weapon, blade) << "a copy of the template";
    EXPECT_EQ(Weapon(1), 0u) << "no template";
    EXPECT_EQ(Weapon(2), 0u) << "no bone";
    EXPECT_EQ(ReportsOf("Shape Channel is not set"), 1);
    const OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(weapon);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(link->pst_Father, bone);
    MATH_tdst_Vector at{}, bone_at{};
    AI_EvalFunc_OBJPosGet_C(weapon, &at);
    AI_EvalFunc_OBJPosGet_C(bone, &bone_at);
    EXPECT_NEAR(at.x, bone_at.x, 1e-4f);
    EXPECT_NEAR(at.y, bone_at.y, 1e-4f);
    EXPECT_NEAR(at.z, bone_at.z, 1e-4f);
    EXPECT_EQ(weapon->ul_StatusFlags & OBJ_C_StatusFlag_Hidden, 0u) << "shown";
    // Drawn again: the weapon stays, the missing bone is reported again.
    EnemyBrain_fn_DrawWeapons(enemy);
    EXPECT_EQ(Weapon(0), Ref(weapon));
    EXPECT_EQ(ReportsOf("Shape Channel is not set"), 2);
}

TEST_F(Arms, HidingKeepsTheWeaponsAndDestroyingEndsThem) {
    ASSERT_NO_FATAL_FAILURE(Start());
    EnemyBrain_fn_PutAwayWeapons(enemy, 1);
    EXPECT_EQ(ReportsOf("Destroy Weapon"), 0) << "nothing drawn";
    EnemyBrain_fn_DrawWeapons(enemy);
    OBJ_tdst_GameObject* weapon = AI_pst_LiveObject(Weapon(0));
    ASSERT_NE(weapon, nullptr);
    for (int i = 0; i < 3; ++i) E<int32_t>(EnemyBrain_mab_WeaponActive_Data, i) = 1;
    EnemyBrain_fn_PutAwayWeapons(enemy, 0);
    EXPECT_EQ(ReportsOf("Hide Weapon"), 1);
    EXPECT_EQ(Weapon(0), Ref(weapon));
    EXPECT_NE(weapon->ul_StatusFlags & OBJ_C_StatusFlag_Hidden, 0u);
    EXPECT_EQ(I(EnemyBrain_mb_Hurtable), 1);
    const int active_after_hiding[3] = {0, 1, 1};  // only channels with a weapon
    for (int i = 0; i < 3; ++i) EXPECT_EQ(E<int32_t>(EnemyBrain_mab_WeaponActive_Data, i), active_after_hiding[i]);
    EnemyBrain_fn_PutAwayWeapons(enemy, 1);
    EXPECT_EQ(ReportsOf("Destroy Weapon"), 1);
    EXPECT_EQ(Weapon(0), 0u);
    EXPECT_EQ(AI_pst_LiveObject(Ref(weapon)), nullptr) << "the weapon went";
    EXPECT_EQ(I(EnemyBrain_mb_Hurtable), 0);
    EXPECT_EQ(blade->ul_StatusFlags & OBJ_C_StatusFlag_Deactivated, 0u) << "the template stays";
}

// All three trails go on together and fade out together; a trail never on
// has nothing to fade but is marked as off all the same.
TEST_F(Arms, AllTrailsSwitchTogether) {
    ASSERT_NO_FATAL_FAILURE(Start());
    I(EnemyBrain_mi_TrailsEnabled) = 1;
    I(EnemyBrain_mi_TrailsAvailable) = 1;
    const int32_t before[3] = {1, 0, 2};
    for (int i = 0; i < 3; ++i) E<int32_t>(EnemyBrain_mi_TrailMode_Data, i) = before[i];
    EnemyBrain_fn_SwitchAllTrails(enemy, 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(E<int32_t>(EnemyBrain_mi_TrailMode_Data, i), 2) << i;
    EnemyBrain_fn_SwitchAllTrails(enemy, 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(E<int32_t>(EnemyBrain_mi_TrailMode_Data, i), 1) << i;
    // Trails switched off for the enemy: nothing changes.
    I(EnemyBrain_mi_TrailsEnabled) = 0;
    EnemyBrain_fn_SwitchAllTrails(enemy, 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(E<int32_t>(EnemyBrain_mi_TrailMode_Data, i), 1) << i;
}

TEST_F(Arms, AChannelIsFoundByItsBone) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const struct {
        int bone;
        int channel;
    } cases[] = {{1, 0}, {2, 1}, {7, 2}, {3, -1}, {-1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bone);
        Reports().clear();
        int32_t out = 99;
        EnemyBrain_fn_iGetWeaponChannel(enemy, &out, c.bone);
        EXPECT_EQ(out, c.channel);
        EXPECT_EQ(ReportsOf("AI Error: Enemy is trying to use a invalid Weapon channel"), c.channel < 0 ? 1 : 0);
    }
}

TEST_F(Arms, TheSpawnerHearsOfTheDeathOnce) {
    ASSERT_NO_FATAL_FAILURE(Start());
    for (int in_zone : {0, 1}) {
        SCOPED_TRACE(in_zone);
        Spawned();
        I(EnemyBrain_mb_SpawnerNotified) = 0;
        I(EnemyBrain_mb_InZone) = in_zone;
        I(EnemyBrain_mi_Life) = 0;
        EnemyBrain_fn_NotifySpawnerOfDeath(enemy, spawner);
        EnemyBrain_fn_NotifySpawnerOfDeath(enemy, spawner);
        // Told once: its place is free and one child fewer lives; inside
        // its zone it counts as taken away alive, to be made again.
        EXPECT_EQ(GetObject(spawner, "mak_Children", 0), nullptr);
        EXPECT_EQ(GetInt(spawner, "mi_Killed"), in_zone ? 0 : 1);
        EXPECT_EQ(GetInt(spawner, "mi_Next"), in_zone ? 0 : 1);
        EXPECT_EQ(GetInt(spawner, "mi_Alive"), 0);
        EXPECT_EQ(I(EnemyBrain_mi_Life), 0) << "the life read back";
        EXPECT_EQ(I(EnemyBrain_mb_SpawnerNotified), 1);
    }
    // Without a spawner nobody is told and the notice stays open.
    Spawned();
    I(EnemyBrain_mb_SpawnerNotified) = 0;
    EnemyBrain_fn_NotifySpawnerOfDeath(enemy, nullptr);
    EXPECT_EQ(GetInt(spawner, "mi_Alive"), 1);
    EXPECT_EQ(I(EnemyBrain_mb_SpawnerNotified), 0);
}

TEST_F(Arms, RemovalLeavesTheDirectorAndTheTargetAndTakesTheWeapons) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const struct {
        const char* what;
        bool target;
        int director_busy;
        int destroy;
    } cases[] = {
        {"a target, the director busy", true, 1, 1},
        {"no target", false, 1, 1},
        {"the director not in use", true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestRecorder_Reset();
        SetInt(game_state, "mb_DirectorBusy", c.director_busy);
        I(EnemyBrain_mb_SpawnerNotified) = 0;
        I(EnemyBrain_mo_Spawner) = int32_t(Ref(spawner));
        Spawned();
        if (c.target) TargetFoe();
        ASSERT_NO_FATAL_FAILURE(HoldFoeSlot(1));
        EnemyBrain_fn_DrawWeapons(enemy);
        const uint32_t weapon = Weapon(0);
        ASSERT_NE(weapon, 0u);
        EnemyBrain_fn_Unregister(enemy, c.destroy);
        EXPECT_EQ(GetInt(spawner, "mi_Alive"), 0) << "its spawner was told";
        // The director's slot on the foe: its ready flag cleared and the
        // slot given up while the director is in use, kept otherwise.
        EXPECT_EQ(FoeSlotReady(), c.director_busy ? 0 : 1);
        EXPECT_EQ(GetObject(director, "mak_SlotHolder", 0) == enemy, c.director_busy == 0);
        EXPECT_EQ(I(EnemyBrain_mo_Target), 0);
        EXPECT_EQ(Weapon(0), c.destroy ? 0u : weapon);
        EXPECT_EQ(I(EnemyBrain_mb_Hurtable), c.destroy ? 0 : 1);
    }
}

}  // namespace
