// Where the enemy goes: the best place about its target or a goal object
// (moved off wall cells by whole units), the destination it follows, the
// registry's nearest actor and the nearby actor the enemy engages.

#include <algorithm>

#include "Enemies/DecisionFixture.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/Enemies/ActorManagerTargets.h"
#include "GameScripts/Enemies/EnemyBrainDestination.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

namespace {

using enemydecide::DecisionTest;

// A model of the test's own under the key of the waypoint walkers, whose
// objects the best place treats like waypoints.
const AI_tdst_LayoutVar kWalkerVars[] = {
    {"mi_Unused", 0, AI_LayoutType::Int},
};
const AI_tdst_ModelLayout kWalkerLayout{"Walker", 0x08002881u, 4, kWalkerVars};
const AI_tdst_ModelLayout* const kTestLayouts[] = {&kWalkerLayout, &enemydecide::kFoeLayout, nullptr};

// 16 x 16 cells over -8..8 (grid x = world x + 8). Around the cell at
// world (0.5, 0.5): walls above, below, left and right, the cell at
// (1.5, 1.5) free. The cell at world (-5.5, -5.5) and its eight neighbours
// are walls.
constexpr const char* kGrid =
    "origin = -8 -8\nheight = 0\nblocks = 2 2\nblock_size = 8\nwindow = 2 2\n"
    "wall = 8 7 8 9\nwall = 7 8 7 8\nwall = 9 8 9 8\nwall = 1 1 3 3";

class Destination : public DecisionTest {
protected:
    void SetUp() override {
        AI_gppst_TestModelLayouts = kTestLayouts;
        DecisionTest::SetUp();
    }
    void TearDown() override {
        DecisionTest::TearDown();
        AI_gppst_TestModelLayouts = nullptr;
    }
    void Load() {
        SetWorldGrid(kGrid);
        scriptmodel::ModelObject r;
        r.name = "Actors";
        r.layout = "Actor_Manager";
        r.key = Actor_Manager_C_ObjectKey;
        r.functions = {Actor_Manager_C_Key_trk_Messages, Actor_Manager_C_Key_trk_OnRemoved};
        Add(r);
        scriptmodel::ModelObject w;
        w.name = "Walker";
        w.layout = "Walker";
        w.position = {-3.0f, 3.0f, 0.0f};
        Add(w);
        AddPlain("Boxed", {0.5f, 0.5f, 0.0f});
        AddPlain("Walled", {-5.5f, -5.5f, 0.0f});
        AddPlain("Open", {-3.5f, -2.5f, 0.0f});
        AddPlain("Hero", {4.0f, 0.0f, 0.0f});
        AddPlain("Companion", {-4.0f, 0.0f, 0.0f});
        ASSERT_NO_FATAL_FAILURE(LoadEnemy());
        registry = Object(Actor_Manager_C_ObjectKey);
        ASSERT_NE(registry, nullptr);
    }
    MATH_tdst_Vector Best(OBJ_tdst_GameObject* object) {
        MATH_tdst_Vector out{9.0f, 9.0f, 9.0f};
        EnemyBrain_fn_GetBestTargetPosition(enemy, &out, object);
        return out;
    }
    int32_t& RegistryInt(int32_t offset) {
        return *reinterpret_cast<int32_t*>(InstanceOf(registry)->pc_VarsBuffer + offset);
    }
    // Lists the actors in the group's active slots, in order.
    void List(int group, std::vector<OBJ_tdst_GameObject*> actors) {
        RegistryInt(Actor_Manager_mi_ActiveCount_Data + 4 * group) = int32_t(actors.size());
        for (size_t i = 0; i < actors.size(); ++i)
            RegistryInt(Actor_Manager_SlotOffset(Actor_Manager_mk_ActiveActors_Data, group, int(i))) =
                int32_t(Ref(actors[i]));
    }
    uint32_t Nearest(int32_t group, uint32_t asker) {
        uint32_t out = 0xdeadu;
        Actor_Manager_fno_GetNearestActor(registry, &out, group, asker);
        return out;
    }
    int ReportsOf(const std::string& text) { return int(std::count(Reports().begin(), Reports().end(), text)); }

    OBJ_tdst_GameObject* registry = nullptr;
};

constexpr const char* kNullBest = "AI Error: Cannot have a NullVector as The Best Target Position";
constexpr const char* kNoPlace = "AI Error: Cannot find anyplace Where to place the actor";

TEST_F(Destination, TheBestPlaceAboutATargetOrAnObject) {
    ASSERT_NO_FATAL_FAILURE(Load());
    const struct {
        const char* what;
        bool target;
        MATH_tdst_Vector layout;
        const char* object;  // null: none
        MATH_tdst_Vector destination;
        MATH_tdst_Vector best;
        const char* report;
    } cases[] = {
        {"a layout place on a wall cell is taken as it is", true, {0.5f, 0.5f, 0.0f}, "Open", {}, {0.5f, 0.5f, 0.0f},
         nullptr},
        {"no layout place: the target's position", true, {}, "Open", {}, {3.0f, 0.0f, 0.0f}, nullptr},
        {"an object on a free cell", false, {}, "Open", {}, {-3.5f, -2.5f, 0.0f}, nullptr},
        {"walled in but for the diagonal: one unit up and right", false, {}, "Boxed", {}, {1.5f, 1.5f, 0.0f},
         nullptr},
        {"walled in all round: kept", false, {}, "Walled", {}, {-5.5f, -5.5f, 0.0f}, kNoPlace},
        {"a walker: the destination, off its wall cell", false, {}, "Walker", {0.5f, 0.5f, 0.0f},
         {1.5f, 1.5f, 0.0f}, nullptr},
        {"a walker without destination: reported, then off the wall at the origin", false, {}, "Walker", {},
         {1.0f, 1.0f, 0.0f}, kNullBest},
        {"nothing at all", false, {}, nullptr, {}, {}, kNullBest},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reports().clear();
        I(EnemyBrain_mo_Target) = c.target ? int32_t(Ref(foe)) : 0;
        Vc(EnemyBrain_mv_TargetPosition) = c.target ? MATH_tdst_Vector{3.0f, 0.0f, 0.0f} : MATH_tdst_Vector{};
        Vc(EnemyBrain_mv_LayoutPosition) = c.layout;
        Vc(EnemyBrain_mv_Destination) = c.destination;
        const MATH_tdst_Vector p = Best(c.object ? Object(c.object) : nullptr);
        EXPECT_EQ(p.x, c.best.x);
        EXPECT_EQ(p.y, c.best.y);
        EXPECT_EQ(p.z, c.best.z);
        if (c.report) {
            EXPECT_GE(ReportsOf(c.report), 1);
        } else {
            EXPECT_TRUE(Reports().empty());
        }
    }
}

// The enemy's own mark of 32 is no wall to itself: sent to an object in the
// cell it holds, it stays there, and the cell keeps the mark for the others.
// The same mark held by another enemy sends it a cell away.
TEST_F(Destination, TheCellItHoldsIsNoWallToItself) {
    ASSERT_NO_FATAL_FAILURE(Load());
    MATH_tdst_Vector open{-3.5f, -2.5f, 0.0f};
    for (const bool own : {true, false}) {
        SCOPED_TRACE(own ? "its own mark" : "another's mark");
        AI_EvalFunc_GRIDCellSet_C(&open, 32);
        I(EnemyBrain_mi_GridMarking) = 1;
        I(EnemyBrain_mi_HoldsGridCell) = own ? 1 : 0;
        Vc(EnemyBrain_mv_HeldCell) = own ? open : MATH_tdst_Vector{};
        I(EnemyBrain_mi_SavedCell) = 0;
        I(EnemyBrain_mo_Target) = 0;
        const MATH_tdst_Vector p = Best(Object("Open"));
        EXPECT_EQ(p.x, -3.5f);
        EXPECT_EQ(p.y, own ? -2.5f : -1.5f);
        EXPECT_EQ(AI_EvalFunc_GRIDCellGet_C(&open), 32);
    }
}

TEST_F(Destination, TheNearestActorOfAGroup) {
    ASSERT_NO_FATAL_FAILURE(Load());
    OBJ_tdst_GameObject* hero = Object("Hero");          // 4 away from the enemy
    OBJ_tdst_GameObject* companion = Object("Companion");  // 4 away too
    OBJ_tdst_GameObject* open = Object("Open");
    const uint32_t me = Ref(enemy);
    List(0, {hero, companion});
    EXPECT_EQ(Nearest(0, me), Ref(hero)) << "a tie keeps the lower slot";
    List(0, {companion, hero});
    EXPECT_EQ(Nearest(0, me), Ref(companion));
    List(0, {enemy, open, hero});
    EXPECT_EQ(Nearest(0, me), Ref(hero)) << "the asker is passed over";
    List(0, {});
    EXPECT_EQ(Nearest(0, me), 0u);
    // In the enemies' group a status bit of 0x44 passes an actor over.
    List(1, {foe, hero});
    EXPECT_EQ(Nearest(1, me), Ref(foe));
    // The foe is a creature: its states 9, 8 and 7 give the director the
    // status 0x40, 0x4 and 0x2 (its state word lies at 24).
    int32_t& state = aivars::Var<int32_t>(AI_pst_GetInstance(foe), 24);
    state = 9;
    EXPECT_EQ(Nearest(1, me), Ref(hero));
    state = 8;
    EXPECT_EQ(Nearest(1, me), Ref(hero));
    state = 7;
    EXPECT_EQ(Nearest(1, me), Ref(foe));
    // A group outside the three gives none.
    for (int32_t group : {3, -1, 1000})
        EXPECT_EQ(Nearest(group, me), 0u) << group;
}

struct NearbyCase {
    const char* what;
    float sight;
    bool skip_hero;
    int32_t added;
    int32_t found;
    bool combat_track;
};

class NearbyActor : public Destination, public testing::WithParamInterface<NearbyCase> {};

TEST_P(NearbyActor, TakesTheNearestMainActorWithinSight) {
    const NearbyCase& c = GetParam();
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Load());
    OBJ_tdst_GameObject* hero = Object("Hero");
    List(0, {hero});
    F(EnemyBrain_mf_SightDistance) = c.sight;
    OBJ_tdst_GameObject* director_object = Object(EnemyBrain_C_Obj_ActorDirector);
    // A refusal: every enemy place of the director is taken.
    if (!c.added) {
        for (int i = 0; i < 20; ++i) SetObject(director_object, "mk_Enemy" + std::to_string(i), director_object);
    }
    int32_t found = -1;
    EnemyBrain_fn_bFindNearbyActor(enemy, &found, c.skip_hero ? hero : nullptr);
    EXPECT_EQ(found, c.found);
    EXPECT_EQ(uint32_t(I(EnemyBrain_mk_WatchedActor)), c.found ? Ref(hero) : 0u);
    // Found and let in, the enemy is listed with the director's enemies; a
    // full list stays as it was.
    OBJ_tdst_GameObject* const listed = !c.added ? director_object : c.found ? enemy : nullptr;
    EXPECT_EQ(GetObject(director_object, "mk_Enemy0"), listed);
    EXPECT_EQ(Track(4), c.combat_track ? FunctionOf(EnemyBrain_C_Key_trk_EnterCombat) : nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, NearbyActor,
                         testing::Values(NearbyCase{"within sight, let in", 4.0f, false, 1, 1, true},
                                         NearbyCase{"within sight, refused", 5.0f, false, 0, 1, false},
                                         NearbyCase{"beyond sight", 3.9f, false, 1, 0, false},
                                         NearbyCase{"the actor to skip", 5.0f, true, 1, 0, false}));

TEST_F(Destination, TheDestinationFollowsTheLayoutPlace) {
    ASSERT_NO_FATAL_FAILURE(Load());
    TargetFoe();
    const MATH_tdst_Vector here{-3.5f, -0.5f, 0.0f};
    AI_EvalFunc_OBJPosSet_C(enemy, &here);
    Vc(EnemyBrain_mv_Position) = here;
    Vc(EnemyBrain_mv_Destination) = {5.0f, 5.0f, 0.0f};
    I(EnemyBrain_mi_PathIndex) = -1;
    I(EnemyBrain_mi_MoveFlags) = 2;
    I(EnemyBrain_mi_Action) = 3;
    Vc(EnemyBrain_mv_LayoutPosition) = {-3.5f, -2.5f, 0.0f};
    SetInt(Object(EnemyBrain_C_Obj_ActorDirector), "mi_Busy", 1);
    EnemyBrain_fn_UpdateDestination(enemy);
    EXPECT_EQ(Vc(EnemyBrain_mv_Destination).x, -3.5f);
    EXPECT_EQ(I(EnemyBrain_mi_PathIndex), -1) << "a busy director: no search";
    // A place within 4.5 of the destination does not move it.
    Vc(EnemyBrain_mv_LayoutPosition) = {-3.5f, 1.5f, 0.0f};
    SetInt(Object(EnemyBrain_C_Obj_ActorDirector), "mi_Busy", 0);
    EnemyBrain_fn_UpdateDestination(enemy);
    EXPECT_EQ(Vc(EnemyBrain_mv_Destination).y, -2.5f);
    EXPECT_EQ(I(EnemyBrain_mi_PathIndex), -1);
    // A place farther away is followed by a way to it.
    Vc(EnemyBrain_mv_LayoutPosition) = {-3.5f, 3.5f, 0.0f};
    EnemyBrain_fn_UpdateDestination(enemy);
    EXPECT_EQ(Vc(EnemyBrain_mv_Destination).y, 3.5f);
    EXPECT_NE(I(EnemyBrain_mi_PathIndex), -1);
    // During a hurt (or no action) the place moves but no way is searched.
    for (int32_t action : {23, 28, 0}) {
        I(EnemyBrain_mi_PathIndex) = -1;
        Vc(EnemyBrain_mv_Destination) = {5.0f, 5.0f, 0.0f};
        I(EnemyBrain_mi_Action) = 0x08010000 | action;
        Vc(EnemyBrain_mv_LayoutPosition) = {-3.5f, action == 28 ? -6.5f : 6.5f, 0.0f};
        EnemyBrain_fn_UpdateDestination(enemy);
        EXPECT_EQ(Vc(EnemyBrain_mv_Destination).y, Vc(EnemyBrain_mv_LayoutPosition).y) << action;
        EXPECT_EQ(I(EnemyBrain_mi_PathIndex), -1) << action;
    }
    // Turning to the facing asked for, flattened.
    I(EnemyBrain_mi_MoveFlags) = 1;
    Vc(EnemyBrain_mv_DesiredFacing) = {0.0f, 2.0f, 5.0f};
    EnemyBrain_fn_UpdateDestination(enemy);
    EXPECT_FLOAT_EQ(Vc(EnemyBrain_mv_FaceDirection).y, 1.0f);
    EXPECT_EQ(Vc(EnemyBrain_mv_FaceDirection).z, 0.0f);
    EXPECT_FLOAT_EQ(Vc(EnemyBrain_mv_WantedSight).y, 1.0f);
}

TEST_F(Destination, WithoutATargetTheDefaultOrderGivesTheDestination) {
    ASSERT_NO_FATAL_FAILURE(Load());
    I(EnemyBrain_mb_OrderKind1) = 1;
    Vc(EnemyBrain_mv_Destination) = {1.0f, 1.0f, 0.0f};
    // Active, but without a node to go to: the director's order is empty.
    AI_EvalFunc_OBJStatusFlagsSet_C(enemy, 0x40000, 0);
    I(EnemyBrain_mo_NavNode) = 0;
    Reports().clear();
    EnemyBrain_fn_UpdateDestination(enemy);
    EXPECT_EQ(ReportsOf("AI Error: Navigation Node is NULL. What is the root node?"), 1);
    EXPECT_EQ(Vc(EnemyBrain_mv_Destination).x, 0.0f) << "the empty order's first vector";
    EXPECT_EQ(ReportsOf("AI Error: Bad Destination for actor. Check if the WP is not on a Grid Wall (32)"), 1);
}

TEST_F(Destination, ATargetIsAliveWhileTheDirectorGivesItLife) {
    ASSERT_NO_FATAL_FAILURE(Load());
    int32_t alive = -1;
    SetFoeLife(5);
    EnemyBrain_fn_bIsTargetAlive(enemy, &alive);
    EXPECT_EQ(alive, 0) << "no target";
    TargetFoe();
    EnemyBrain_fn_bIsTargetAlive(enemy, &alive);
    EXPECT_EQ(alive, 1);
    SetFoeLife(0);
    EnemyBrain_fn_bIsTargetAlive(enemy, &alive);
    EXPECT_EQ(alive, 0);
}

TEST_F(Destination, TheHeadPositionIsTheHeadBones) {
    ASSERT_NO_FATAL_FAILURE(Load());
    MATH_tdst_Vector head{9.0f, 9.0f, 9.0f};
    EnemyBrain_fn_GetHeadPosition(enemy, &head);
    EXPECT_EQ(head.x, 0.0f) << "no head bone: the null vector";
    EXPECT_EQ(head.z, 0.0f);
    I(EnemyBrain_mk_HeadBone) = int32_t(Ref(Object("Open")));
    EnemyBrain_fn_GetHeadPosition(enemy, &head);
    EXPECT_EQ(head.x, -3.5f);
    EXPECT_EQ(head.y, -2.5f);
}

}  // namespace
