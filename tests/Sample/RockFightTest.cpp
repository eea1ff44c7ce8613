// The lighthouse rock's fight. Behind the sea gate the hero takes the
// universe to the lighthouse list (placed in its map-change trigger, as the
// lever's test does); on the rock's landing its sector starts the spawner,
// which brings in three enemies at once at the rock's spots, away from him,
// and counts them in the actor director's fight. Listed with the director
// and engaged with him, they make it play the fight music; once none of
// them fights any more, the calm comes back ten quiet seconds later, and
// their deaths end the spawner's wave.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "GameScripts/AIattackmessage.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/Director/ActorDirectorDispatch.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Director/ActorDirectorLayout.h"
#include "GameScripts/Director/CombatMusic.h"
#include "GameScripts/Director/Spawner.h"
#include "GameScripts/Director/SpawnerLayout.h"
#include "GameScripts/Enemies/EnemyBrainDispatch.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoState.h"
#include "HarbourInProcess.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"

#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "ScriptedHarbour.h"

namespace sampletest {
namespace {

std::vector<int32_t>& Played() {
    static std::vector<int32_t> played;
    return played;
}

class SampleRock : public ScriptedHarbour {
protected:
    void TearDown() override {
        ActorDirector_gpfn_MusicStateWatch = nullptr;
        ScriptedHarbour::TearDown();
    }
    static MATH_tdst_Vector Where(OBJ_tdst_GameObject* o) { return o->pst_Matrices[0].T; }
    static bool Listed(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* e) {
        for (int i = 0; i < 20; ++i)
            if (Var<uint32_t>(director, ActorDirector_mk_Enemies + 4 * i) == plat::ToEngineAddress(e)) return true;
        return false;
    }
    static std::vector<OBJ_tdst_GameObject*> Bones(OBJ_tdst_GameObject* o) {
        std::vector<OBJ_tdst_GameObject*> bones;
        const ANI_tdst_Data* d = OBJ_pst_GetAnimData(o);
        for (uint32_t i = 0; d && d->pst_Group && i < GRP_ul_GetNbEntries(d->pst_Group); ++i)
            bones.push_back(GRP_GetObjectByIndex(d->pst_Group, i));
        return bones;
    }
    static float Apart(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
        return std::hypot(a.x - b.x, a.y - b.y);
    }
    // The hero put at a place for three frames (a reload may make him anew).
    void Place(MATH_tdst_Vector at) {
        for (int i = 0; i < 3; ++i) {
            if (OBJ_tdst_GameObject* h = Loaded("Hero")) AI_EvalFunc_OBJPosSet_C(h, &at);
            Step();
        }
    }
};

TEST_F(SampleRock, TheLandingStartsAWaveOfThreeAwayFromTheHeroAndTheDirectorPlaysTheFight) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    StepTo(120);
    ASSERT_EQ(Loaded("RockSpawner"), nullptr) << "the rock comes with the lighthouse list";
    Place({-8.0f, 3.2f, 0.0f});
    ASSERT_TRUE(StepUntil(400, [&] { return Loaded("RockSpawner") != nullptr; })) << "the list never came";
    StepTo(frame_ + 60);
    OBJ_tdst_GameObject* spawner = Loaded("RockSpawner");
    OBJ_tdst_GameObject* director = Loaded("ActorDirector");
    ASSERT_NE(director, nullptr);
    EXPECT_EQ(Var<int32_t>(spawner, Spawner_mi_Total), 3) << "its three templates";
    EXPECT_EQ(Var<int32_t>(spawner, Spawner_mi_AlternateCount), 8);
    EXPECT_EQ(Var<int32_t>(spawner, Spawner_mi_Alive), 0) << "nothing before the hero comes";
    const int32_t fight = Var<int32_t>(director, ActorDirector_mi_FightCount);

    // On the landing: its sector starts the spawner, whose first batch, the
    // whole wave, comes in one frame.
    Place({-12.0f, 2.0f, 0.0f});
    ASSERT_TRUE(StepUntil(frame_ + 30, [&] { return Var<int32_t>(spawner, Spawner_mi_Alive) == 3; }))
        << "no wave";
    OBJ_tdst_GameObject* hero = Loaded("Hero");
    EXPECT_EQ(Var<int32_t>(spawner, Spawner_mi_Next), 3);
    EXPECT_EQ(Var<int32_t>(spawner, Spawner_mi_Running), 0) << "every template made";
    EXPECT_EQ(Var<int32_t>(director, ActorDirector_mi_FightCount), fight + 3);
    std::vector<OBJ_tdst_GameObject*> enemies;
    std::set<OBJ_tdst_GameObject*> spots_used;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        OBJ_tdst_GameObject* e = AI_pst_LiveObject(Var<uint32_t>(spawner, Spawner_Elem(Spawner_mak_Children, i)));
        ASSERT_NE(e, nullptr);
        enemies.push_back(e);
        // Alive in the world and seen, though its template is neither.
        EXPECT_NE(e->ul_StatusFlags & 0x40000, 0u);
        EXPECT_EQ(e->ul_StatusFlags & 0x600000, 0u);
        EXPECT_GT(Apart(Where(e), Where(hero)), 3.0f) << "away from him";
        EXPECT_NEAR(Where(e).z, 0.0f, 0.05f) << "on the rock";
        // Each at one of the rock's spots, told who made it.
        bool at_spot = false;
        for (int k = 0; k < 8; ++k) {
            OBJ_tdst_GameObject* spot = AI_pst_LiveObject(Var<uint32_t>(spawner, Spawner_Elem(Spawner_mak_Alternates, k)));
            if (spot && Apart(Where(spot), Where(e)) < 0.01f) {
                at_spot = true;
                spots_used.insert(spot);
            }
        }
        EXPECT_TRUE(at_spot);
        EXPECT_EQ(Var<uint32_t>(e, EnemyBrain_mo_Spawner), plat::ToEngineAddress(spawner));
        EXPECT_EQ(Var<int32_t>(e, EnemyBrain_mi_AbilityFlags) & 0x2000000, 0x2000000) << "its rules of engagement";
    }

    // Each comes enrolled with the director (its aim point starts the
    // enrolment as the enemy comes).
    for (OBJ_tdst_GameObject* e : enemies) EXPECT_TRUE(Listed(director, e));
    int32_t available = 0;
    Tarvo_fn_bIsAvailable(hero, &available);
    ASSERT_EQ(available, 1);

    // He goes on onto the rock, in the open, where his ring has every place
    // free. Those of them that see him (within their sight of 8, in their
    // cone, a ray from their aim point meeting him) are sent for him on the
    // director's idle frames: each takes him as its target by an order to go
    // for him and holds a place of his ring; engaged with him, they have the
    // director play the fight music.
    Played().clear();
    ActorDirector_gpfn_MusicStateWatch = [](int32_t state) { Played().push_back(state); };
    Place({-15.0f, 5.0f, 0.0f});
    const MATH_tdst_Vector at = Where(hero);
    std::vector<OBJ_tdst_GameObject*> seeing;
    for (OBJ_tdst_GameObject* e : enemies)
        if (Apart(Where(e), at) < 8.0f) seeing.push_back(e);
    ASSERT_FALSE(seeing.empty());
    ASSERT_TRUE(StepUntil(frame_ + 120, [&] {
        for (OBJ_tdst_GameObject* e : seeing)
            if (Var<uint32_t>(e, EnemyBrain_mo_Target) != plat::ToEngineAddress(hero)) return false;
        return true;
    })) << "they never went for him";
    for (OBJ_tdst_GameObject* e : seeing) {
        SCOPED_TRACE(Apart(Where(e), at));
        const AI_Message order = Var<AI_Message>(e, EnemyBrain_mm_CurrentOrder);
        EXPECT_EQ(order.i_Type, 2048);
        EXPECT_EQ(order.i_Id, 2);
        EXPECT_EQ(order.pst_Object2.address(), plat::ToEngineAddress(hero));
        int held = 0;
        for (int sl = 0; sl < 5; ++sl)
            held += Var<uint32_t>(director, ActorDirector_SlotOffset(ActorDirector_mak_SlotHolder, sl, 0)) ==
                    plat::ToEngineAddress(e);
        EXPECT_EQ(held, 1) << "a place of his ring";
    }
    ASSERT_TRUE(StepUntil(frame_ + 10, [&] { return !Played().empty(); })) << "no fight music";
    EXPECT_EQ(Played(), std::vector<int32_t>{3}) << "the fight music";
    EXPECT_EQ(Var<int32_t>(director, ActorDirector_mi_MusicRunning), 1);
    int32_t state = -1;
    ActorDirector_fn_iGetStateValue(director, &state);
    EXPECT_EQ(state, 1);

    // Three seconds on nobody fights any more (the test lays them down); the
    // music holds for ten quiet seconds.
    StepTo(frame_ + 180);
    for (OBJ_tdst_GameObject* e : enemies) aivars::Int(AI_pst_GetInstance(e), EnemyBrain_mb_Dead) = 1;
    const int quiet = frame_;
    ASSERT_TRUE(StepUntil(frame_ + 900, [&] { return Played().size() > 1; })) << "the fight music never ended";
    EXPECT_EQ(Played(), (std::vector<int32_t>{3, 0}));
    // About ten seconds of frames (the script clock, not the frame count, is
    // what the director measures).
    EXPECT_GE(frame_ - quiet, 580);
    EXPECT_LE(frame_ - quiet, 605);

    // Their deaths end the wave: the fight count goes back, the spawner stops
    // itself and asks the director to end the music (which no longer runs).
    for (OBJ_tdst_GameObject* e : enemies) {
        aivars::Int(AI_pst_GetInstance(e), EnemyBrain_mi_Life) = 0;
        aivars::Int(AI_pst_GetInstance(e), EnemyBrain_mi_KnockHits) = 0;
        Spawner_ChildActorKilled(spawner, e);
    }
    EXPECT_EQ(Var<int32_t>(spawner, Spawner_mi_Killed), 3);
    EXPECT_EQ(Var<int32_t>(spawner, Spawner_mi_Alive), 0);
    EXPECT_EQ(Var<int32_t>(director, ActorDirector_mi_FightCount), fight);
    EXPECT_EQ(Var<int32_t>(director, ActorDirector_mi_MusicEndRequest), 1);
    Step();
    EXPECT_EQ(Played(), (std::vector<int32_t>{3, 0})) << "nothing runs to end";
}

// An enemy of the wave killed by a blow of his sword falls, and its corpse
// goes: the copy leaves the world and the aim point that followed it (the
// template's own, not a copy) stays, no longer under it, while the world
// goes on.
TEST_F(SampleRock, AKilledEnemysCorpseGoesAndLeavesItsAimPointInTheWorld) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    StepTo(120);
    Place({-8.0f, 3.2f, 0.0f});
    ASSERT_TRUE(StepUntil(400, [&] { return Loaded("RockSpawner") != nullptr; })) << "the list never came";
    StepTo(frame_ + 60);
    OBJ_tdst_GameObject* spawner = Loaded("RockSpawner");
    Place({-12.0f, 2.0f, 0.0f});
    ASSERT_TRUE(StepUntil(frame_ + 30, [&] { return Var<int32_t>(spawner, Spawner_mi_Alive) == 3; })) << "no wave";
    const uint32_t ref = Var<uint32_t>(spawner, Spawner_Elem(Spawner_mak_Children, 0));
    OBJ_tdst_GameObject* enemy = AI_pst_LiveObject(ref);
    ASSERT_NE(enemy, nullptr);
    StepTo(frame_ + 30);
    OBJ_tdst_GameObject* aim = AI_pst_LiveObject(Var<uint32_t>(enemy, EnemyBrain_mo_ShardAnchor));
    ASSERT_NE(aim, nullptr);
    ASSERT_EQ(AI_EvalFunc_OBJFatherGet_C(aim), enemy) << "the aim point follows it";

    // His blows as the director delivers them, until it dies.
    for (int blow = 0; blow < 10 && !Var<int32_t>(enemy, EnemyBrain_mb_Dead); ++blow) {
        AI_Message m{};
        m.i_Type = AI_C_MsgTypeAttack;
        m.i_Id = 4 | (1 << 12);
        m.f_Value1 = 10.0f;
        m.pst_Sender = Loaded("Hero");
        int32_t out = 0;
        ActorDirector_fn_iDeliverAttack(Loaded("ActorDirector"), &out, enemy, &m);
        StepTo(frame_ + 30);
    }
    ASSERT_NE(Var<int32_t>(enemy, EnemyBrain_mb_Dead), 0) << "the blows never killed it";
    EXPECT_EQ(Var<int32_t>(spawner, Spawner_mi_Killed), 1);

    // Its corpse goes within some 15 s; a second on, the world still runs
    // and the aim point stands on its own.
    ASSERT_TRUE(StepUntil(frame_ + 60 * 17, [&] { return AI_pst_LiveObject(ref) == nullptr; })) << "the corpse stayed";
    StepTo(frame_ + 60);
    EXPECT_EQ(AI_EvalFunc_OBJFatherGet_C(aim), nullptr);
    EXPECT_EQ(Var<int32_t>(spawner, Spawner_mi_Alive), 2);
}

// The rock's spots lie on its top on open cells of the harbour grid, and the
// grid's way from each to the landing stays on the top over open cells: an
// enemy that comes in on the grid's wall along the quay's west edge (cell
// value 32) finds its ways round the wall's end, off the rock into the sea.
TEST_F(SampleRock, EachSpotLiesOnAnOpenCellWithAWayToTheLandingOnTheRock) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    StepTo(120);
    Place({-8.0f, 3.2f, 0.0f});
    ASSERT_TRUE(StepUntil(400, [&] { return Loaded("RockSpawner") != nullptr; })) << "the list never came";
    StepTo(frame_ + 60);
    OBJ_tdst_GameObject* spawner = Loaded("RockSpawner");
    constexpr int32_t kWall = 32;
    // The rock's top: x -24 to -10, y -6 to 10; a body 0.35 wide stays on it.
    auto on_top = [](const MATH_tdst_Vector& p) {
        return p.x > -23.65f && p.x < -10.35f && p.y > -5.65f && p.y < 9.65f;
    };
    const MATH_tdst_Vector landing{-12.5f, 2.5f, 0.0f};
    ASSERT_EQ(AI_EvalFunc_GRIDCellGet_C(&landing), 0) << "the landing is open";
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        OBJ_tdst_GameObject* spot = AI_pst_LiveObject(Var<uint32_t>(spawner, Spawner_Elem(Spawner_mak_Alternates, k)));
        ASSERT_NE(spot, nullptr);
        const MATH_tdst_Vector from = Where(spot);
        EXPECT_TRUE(on_top(from)) << from.x << " " << from.y;
        EXPECT_NE(AI_EvalFunc_GRIDCellGet_C(&from), kWall) << "on the wall: " << from.x << " " << from.y;
        std::vector<MATH_tdst_Vector> way(100, MATH_tdst_Vector{0.0f, 0.0f, 0.0f});
        AI_EvalFunc_GRIDGlobalASet_C(0);
        AI_EvalFunc_GRIDGlobalBSet_C(0);
        const int32_t n = AI_EvalFunc_GRIDShortWay_C(spawner, way.data(), &from, &landing, 0, 1, 30.0f, 50, 100);
        ASSERT_GE(n, 2) << "no way found";
        for (int32_t i = 0; i < std::min(n, 100); ++i) {
            EXPECT_TRUE(on_top(way[i])) << "point " << i << ": " << way[i].x << " " << way[i].y;
            EXPECT_NE(AI_EvalFunc_GRIDCellGet_C(&way[i]), kWall) << "point " << i << ": " << way[i].x << " " << way[i].y;
        }
    }
}

// The wave's bodies: each enemy is a copy of its template with bones of its
// own, stands on the rock (its gravity on, its zones touching the rock's top)
// and lives on past the fall clock's ten seconds, going for the hero.
TEST_F(SampleRock, TheWaveStandsOnTheRockInBodiesOfItsOwn) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    StepTo(120);
    Place({-8.0f, 3.2f, 0.0f});
    ASSERT_TRUE(StepUntil(400, [&] { return Loaded("RockSpawner") != nullptr; })) << "the list never came";
    StepTo(frame_ + 60);
    OBJ_tdst_GameObject* spawner = Loaded("RockSpawner");
    Place({-12.0f, 2.0f, 0.0f});
    ASSERT_TRUE(StepUntil(frame_ + 30, [&] { return Var<int32_t>(spawner, Spawner_mi_Alive) == 3; })) << "no wave";
    std::vector<OBJ_tdst_GameObject*> enemies;
    std::set<OBJ_tdst_GameObject*> bones_seen;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        OBJ_tdst_GameObject* e = AI_pst_LiveObject(Var<uint32_t>(spawner, Spawner_Elem(Spawner_mak_Children, i)));
        ASSERT_NE(e, nullptr);
        enemies.push_back(e);
        OBJ_tdst_GameObject* source = AI_pst_LiveObject(Var<uint32_t>(spawner, Spawner_Elem(Spawner_mak_Templates, i)));
        ASSERT_NE(source, nullptr);
        // Its skeleton is its own: as many bones as its template's, none of
        // them the template's or another enemy's.
        const std::vector<OBJ_tdst_GameObject*> own = Bones(e), model = Bones(source);
        ASSERT_EQ(own.size(), 3u);
        ASSERT_EQ(model.size(), 3u);
        for (size_t b = 0; b < own.size(); ++b) {
            ASSERT_NE(own[b], nullptr);
            EXPECT_NE(own[b], model[b]);
            EXPECT_TRUE(bones_seen.insert(own[b]).second) << "bone " << b << " shared";
        }
        // Its zones, its template's (each template has a set of its own).
        EXPECT_EQ(e->ul_IdentityFlags & 0x600u, 0x600u);
    }
    // He stands on the landing; twelve seconds on (past the fall clock's
    // ten), each stands on the rock's top, alive, the ground under it.
    Place({-13.0f, 2.0f, 0.0f});
    StepTo(frame_ + 720);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        OBJ_tdst_GameObject* e = enemies[i];
        EXPECT_EQ(Var<int32_t>(e, EnemyBrain_mb_Dead), 0);
        EXPECT_EQ(Var<int32_t>(e, EnemyBrain_mi_Life), 30);
        EXPECT_NEAR(Where(e).z, 0.0f, 0.05f);
        EXPECT_TRUE(AI_EvalFunc_COLReportTest_C(e, 64)) << "no ground under it";
    }
}


// The wave's arms: each enemy carries a copy of the rock's blade of its own
// in its chest bone, and a swing it plays opens its own blade's window (its
// swing's events name whoever plays them), no other's, and shuts it again.
TEST_F(SampleRock, EachOfTheWaveSwingsABladeOfItsOwn) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    StepTo(120);
    Place({-8.0f, 3.2f, 0.0f});
    ASSERT_TRUE(StepUntil(400, [&] { return Loaded("RockSpawner") != nullptr; })) << "the list never came";
    StepTo(frame_ + 60);
    OBJ_tdst_GameObject* spawner = Loaded("RockSpawner");
    Place({-12.0f, 2.0f, 0.0f});
    ASSERT_TRUE(StepUntil(frame_ + 30, [&] { return Var<int32_t>(spawner, Spawner_mi_Alive) == 3; })) << "no wave";
    std::vector<OBJ_tdst_GameObject*> wave;
    for (int i = 0; i < 3; ++i) {
        wave.push_back(AI_pst_LiveObject(Var<uint32_t>(spawner, Spawner_Elem(Spawner_mak_Children, i))));
        ASSERT_NE(wave.back(), nullptr);
    }
    auto blade_of = [&](OBJ_tdst_GameObject* e) {
        return AI_pst_LiveObject(Var<uint32_t>(e, EnemyBrain_mab_WeaponSlot_Data));
    };
    // Their blades come out once he is on the rock's open top, in sight of
    // two of them at least.
    Place({-15.0f, 5.0f, 0.0f});
    OBJ_tdst_GameObject* hero = Loaded("Hero");
    ASSERT_NE(hero, nullptr);
    std::vector<OBJ_tdst_GameObject*> enemies;
    ASSERT_TRUE(StepUntil(frame_ + 300, [&] {
        enemies.clear();
        for (OBJ_tdst_GameObject* e : wave)
            if (blade_of(e)) enemies.push_back(e);
        return enemies.size() >= 2;
    })) << "no blades drawn";

    // A copy each, none of them the rock's template, each by its bearer.
    OBJ_tdst_GameObject* model = Loaded("RockEnemyBlade");
    ASSERT_NE(model, nullptr);
    std::set<OBJ_tdst_GameObject*> blades;
    for (OBJ_tdst_GameObject* e : enemies) {
        OBJ_tdst_GameObject* blade = blade_of(e);
        EXPECT_NE(blade, model);
        EXPECT_TRUE(blades.insert(blade).second) << "a blade shared";
        EXPECT_LT(Apart(Where(blade), Where(e)), 0.6f) << "a blade away from its bearer";
    }

    // One of them swings (the test starts its swing, action 10): its blade's
    // window opens in the swing, the others' stay shut; it shuts at the end.
    for (size_t k = 0; k < enemies.size(); ++k) {
        SCOPED_TRACE(k);
        for (OBJ_tdst_GameObject* e : enemies) ASSERT_EQ(Var<int32_t>(e, EnemyBrain_mab_WeaponActive_Data), 0);
        EnemyBrain_fn_StartAction(enemies[k], 10, 1, 1);
        ASSERT_TRUE(StepUntil(frame_ + 30, [&] {
            return Var<int32_t>(enemies[k], EnemyBrain_mab_WeaponActive_Data) != 0;
        })) << "its swing never opened its blade";
        for (size_t o = 0; o < enemies.size(); ++o) {
            if (o == k) continue;
            EXPECT_EQ(Var<int32_t>(enemies[o], EnemyBrain_mab_WeaponActive_Data), 0) << o;
        }
        ASSERT_TRUE(StepUntil(frame_ + 40, [&] {
            return Var<int32_t>(enemies[k], EnemyBrain_mab_WeaponActive_Data) == 0;
        })) << "its blade stayed out";
    }
}

}  // namespace
}  // namespace sampletest
