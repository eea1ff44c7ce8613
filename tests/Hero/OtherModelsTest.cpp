// The hero model's procedures that run on other models' objects: the
// combat manager's drone goals, an attack anchor's strike and hover points,
// and the director's post on the way to a waypoint.

#include <cmath>
#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoOtherModels.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "fixtures/ScriptModelFixture.h"

namespace {

using T = AI_LayoutType;

// The blocks the procedures read, as the owning models lay them out.
const AI_tdst_LayoutVar kManagerVars[] = {
    {"mav_DroneGoals", Oskarn_Combat_Manager_mav_DroneGoals, T::Vector, 5},
    {"mao_Drones", Oskarn_Combat_Manager_mao_Drones, T::Object},
    {"mo_Drone1", Oskarn_Combat_Manager_mao_Drones + 4, T::Object},
    {"mo_Drone2", Oskarn_Combat_Manager_mao_Drones + 8, T::Object},
    {"mo_Drone3", Oskarn_Combat_Manager_mao_Drones + 12, T::Object},
    {"mo_Drone4", Oskarn_Combat_Manager_mao_Drones + 16, T::Object},
    {"mv_CombatCentre", Oskarn_Combat_Manager_mv_CombatCentre, T::Vector},
    {"mav_DronePositions", Oskarn_Combat_Manager_mav_DronePositions, T::Vector, 5},
    {"mi_DroneCount", Oskarn_Combat_Manager_mi_DroneCount, T::Int},
};
const AI_tdst_LayoutVar kDroneVars[] = {{"mb_IsPlayerTarget", Oskarn_Boss_mb_IsPlayerTarget, T::Int}};
const AI_tdst_LayoutVar kAnchorVars[] = {
    {"mv_AttackOffset", AttackAnchor_mv_AttackOffset, T::Vector},
    {"mo_Slot0", AttackAnchor_mao_AttackSlots, T::Object},
    {"mo_Slot1", AttackAnchor_mao_AttackSlots + 4, T::Object},
    {"mo_Slot2", AttackAnchor_mao_AttackSlots + 8, T::Object},
    {"mo_Slot3", AttackAnchor_mao_AttackSlots + 12, T::Object},
    {"mo_AttackTarget", AttackAnchor_mo_AttackTarget, T::Object},
};
const AI_tdst_LayoutVar kPlayerVars[] = {{"mi_BehaviourState", Tarvo_mi_BehaviourState, T::Int}};
const AI_tdst_ModelLayout kManager = {"CombatManager", 0x04001310u, Oskarn_Combat_Manager_C_BlockSize, kManagerVars};
const AI_tdst_ModelLayout kDrone = {"Drone", 0x04001311u, Oskarn_Boss_mb_IsPlayerTarget + 4, kDroneVars};
const AI_tdst_ModelLayout kAnchor = {"Anchor", 0x04001312u, AttackAnchor_C_BlockSize, kAnchorVars};
const AI_tdst_ModelLayout kPlayer = {"Player", 0x04001313u, Tarvo_mi_BehaviourState + 4, kPlayerVars};
const AI_tdst_ModelLayout* const kLayouts[] = {&kManager, &kDrone, &kAnchor, &kPlayer, nullptr};

std::vector<std::string> g_reports;

void ExpectNear(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, float tolerance = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}
bool IsZero(const MATH_tdst_Vector& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

class OtherModels : public scriptmodel::ScriptModelTest {
protected:
    void SetUp() override {
        AI_gppst_TestModelLayouts = kLayouts;
        ScriptModelTest::SetUp();
        g_reports.clear();
        AI_gpfn_DiagErrorWatch = [](const char* text) { g_reports.emplace_back(text); };
    }
    void TearDown() override {
        AI_gpfn_DiagErrorWatch = nullptr;
        ScriptModelTest::TearDown();
        AI_gppst_TestModelLayouts = nullptr;
    }
    OBJ_tdst_GameObject* Scripted(const std::string& name, const std::string& layout, MATH_tdst_Vector at,
                                  uint32_t key = 0) {
        scriptmodel::ModelObject m;
        m.name = name;
        m.layout = layout;
        m.position = at;
        m.key = key;
        Add(m);
        return nullptr;
    }
};

// ------------------------------------------------------------------ drone goals

class DroneGoals : public OtherModels {
protected:
    // The manager and five drones, loaded; the test fills the list.
    void SetUp() override {
        OtherModels::SetUp();
        Scripted("Manager", "CombatManager", {0, 0, 0});
        for (int i = 0; i < 5; ++i) Scripted("Drone" + std::to_string(i), "Drone", {float(i), 8, 0});
        ASSERT_NO_FATAL_FAILURE(Load());
        manager = Object("Manager");
        for (int i = 0; i < 5; ++i) drones[i] = Object("Drone" + std::to_string(i));
    }
    // Registers drones at the places, about the centre.
    void Register(MATH_tdst_Vector centre, const std::vector<MATH_tdst_Vector>& places) {
        SetVector(manager, "mv_CombatCentre", centre);
        SetInt(manager, "mi_DroneCount", int32_t(places.size()));
        const char* slots[5] = {"mao_Drones", "mo_Drone1", "mo_Drone2", "mo_Drone3", "mo_Drone4"};
        for (size_t i = 0; i < places.size(); ++i) {
            SetObject(manager, slots[i], drones[i]);
            SetVector(manager, "mav_DronePositions", places[i], int(i));
            SetInt(drones[i], "mb_IsPlayerTarget", 0);
        }
    }
    MATH_tdst_Vector Goal(int32_t asking) {
        MATH_tdst_Vector out{-99, -99, -99};
        Oskarn_Combat_Manager_fn_vAssignDroneGoals(manager, &out, asking);
        return out;
    }
    OBJ_tdst_GameObject* manager = nullptr;
    OBJ_tdst_GameObject* drones[5] = {};
};

TEST_F(DroneGoals, OneDroneIsItsOwnLeaderAndKeepsBetweenThreeAndFourFromTheCentre) {
    const MATH_tdst_Vector centre{1, 1, 0};
    const struct {
        MATH_tdst_Vector place, goal;
    } cases[] = {
        {{4.5f, 1, 0}, {4.5f, 1, 0}},  // 3.5 out: its own place
        {{4, 1, 0}, {4, 1, 0}},        // exactly 3: kept
        {{1, 5, 0}, {1, 5, 0}},        // exactly 4: kept
        {{2, 1, 0}, {3.5f, 1, 0}},     // 1 out: 2.5 towards it
        {{1, 11, 0}, {1, 3.5f, 0}},    // 10 out: 2.5 towards it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.place.x * 100 + c.place.y);
        Register(centre, {c.place});
        ExpectNear(Goal(0), c.goal);
        ExpectNear(GetVector(manager, "mav_DroneGoals", 0), c.goal);
    }
}

TEST_F(DroneGoals, TheDroneThePlayerTargetsLeadsAndTheOtherStandsOppositeIt) {
    // Drone 1 is nearer the centre, but the player targets drone 0.
    Register({0, 0, 0}, {{3.5f, 0, 0}, {0, 1, 0}});
    SetInt(drones[0], "mb_IsPlayerTarget", 1);
    // The asking drone 1's point lies opposite the leader (turned by pi), 2.5
    // out; the leader keeps its place. The assignment hands point 0 to the
    // drone nearest it and point 1 to the other.
    const MATH_tdst_Vector p0{3.5f, 0, 0}, p1{-2.5f, 0, 0};
    Goal(1);
    ExpectNear(GetVector(manager, "mav_DroneGoals", 0), p0);
    ExpectNear(GetVector(manager, "mav_DroneGoals", 1), p1);
    // The asking drone itself never leads by the player's target: asked by
    // drone 0, the leader is drone 1, the nearest the centre, pulled out to
    // 2.5, and point 1 lies opposite it. Drone 1 is nearest point 0, and
    // list entry j takes the point of the drone the search found for it.
    ExpectNear(Goal(0), {0, 2.5f, 0});
    ExpectNear(GetVector(manager, "mav_DroneGoals", 1), {0, -2.5f, 0});
}

TEST_F(DroneGoals, FiveDronesEachGetADifferentPoint) {
    Register({0, 0, 0}, {{3.5f, 0, 0}, {0, 6, 0}, {-6, 0, 0}, {0, -6, 0}, {5, 5, 0}});
    Goal(4);
    // The leader (drone 0, nearest the centre) keeps its place 3.5 out; the
    // four others spread 2.5 out; every point is used once.
    int kept = 0;
    for (int i = 0; i < 5; ++i) {
        const MATH_tdst_Vector gi = GetVector(manager, "mav_DroneGoals", i);
        const float r = std::hypot(gi.x, gi.y);
        if (std::fabs(r - 3.5f) < 1e-3f)
            ++kept;
        else
            EXPECT_NEAR(r, 2.5f, 1e-3f) << i;
        for (int j = 0; j < i; ++j) {
            const MATH_tdst_Vector gj = GetVector(manager, "mav_DroneGoals", j);
            EXPECT_GT(std::hypot(gi.x - gj.x, gi.y - gj.y), 1.0f) << i << " and " << j << " share a point";
        }
    }
    EXPECT_EQ(kept, 1);
}

TEST_F(DroneGoals, AnAskerOutsideTheListAndAnEmptyListGetTheCentre) {
    const MATH_tdst_Vector centre{2, -1, 0.5f};
    Register(centre, {{5, -1, 0.5f}, {2, 3, 0.5f}});
    ExpectNear(Goal(-1), centre);
    ExpectNear(Goal(2), centre);
    Register(centre, {});
    ExpectNear(Goal(0), centre);
}

// ------------------------------------------------------------------ anchors

class Anchors : public OtherModels {
protected:
    void SetUp() override {
        OtherModels::SetUp();
        Scripted("Hero", "Player", {2, 3, 0}, Tarvo_C_Obj_Hero);
        Scripted("Anchor", "Anchor", {0, 0, 0});
        for (int i = 0; i < 5; ++i) Scripted("Bird" + std::to_string(i), "Drone", {float(i), -8, 3});
        ASSERT_NO_FATAL_FAILURE(Load());
        hero = Object(Tarvo_C_Obj_Hero);
        anchor = Object("Anchor");
        for (int i = 0; i < 5; ++i) birds[i] = Object("Bird" + std::to_string(i));
        SetObject(anchor, "mo_AttackTarget", hero);
        const MATH_tdst_Vector north{0, 1, 0}, up{0, 0, 1};
        AI_EvalFunc_OBJBankingSightSet_C(hero, &up, &north);
    }
    MATH_tdst_Vector Attack(int bird) {
        MATH_tdst_Vector out{-99, -99, -99};
        AttackAnchor_fn_vGetAttackPoint(anchor, &out, birds[bird]);
        return out;
    }
    MATH_tdst_Vector Hover(int bird) {
        MATH_tdst_Vector out{-99, -99, -99};
        AttackAnchor_fn_vGetHoverPoint(anchor, &out, birds[bird]);
        return out;
    }
    OBJ_tdst_GameObject* hero = nullptr;
    OBJ_tdst_GameObject* anchor = nullptr;
    OBJ_tdst_GameObject* birds[5] = {};
};

TEST_F(Anchors, AZeroOffsetGivesNoPointToAnyRequester) {
    SetInt(hero, "mi_BehaviourState", 3);
    for (int b = 0; b < 3; ++b) {
        EXPECT_TRUE(IsZero(Attack(b)));
        EXPECT_TRUE(IsZero(Hover(b)));
    }
    EXPECT_EQ(GetObject(anchor, "mo_Slot0"), nullptr) << "nothing claimed";
}

TEST_F(Anchors, OnlyTheFirstRequesterHasTheAttackPoint) {
    SetVector(anchor, "mv_AttackOffset", {0.5f, 0, 0});
    const MATH_tdst_Vector point{2 + 2.0f, 3, 2.0f};
    ExpectNear(Attack(0), point);
    EXPECT_TRUE(IsZero(Attack(1)));
    ExpectNear(Attack(0), point);  // the holder keeps it
    EXPECT_TRUE(IsZero(Attack(2)));
}

TEST_F(Anchors, InStateFifteenFourRequestersStandAtQuarterTurnsAndAFifthHasNone) {
    SetInt(hero, "mi_BehaviourState", 15);
    // In front of the target first, then a quarter turn anticlockwise each.
    const MATH_tdst_Vector expected[4] = {{2, 7, 1.2f}, {-2, 3, 1.2f}, {2, -1, 1.2f}, {6, 3, 1.2f}};
    for (int b = 0; b < 4; ++b) ExpectNear(Hover(b), expected[b]);
    EXPECT_TRUE(IsZero(Hover(4)));
    for (int b = 0; b < 4; ++b) ExpectNear(Hover(b), expected[b]);  // each keeps his place
}

TEST_F(Anchors, HoverPointsFollowWhatThePlayerDoes) {
    SetVector(anchor, "mv_AttackOffset", {0, -0.5f, 0});
    const struct {
        int32_t state;
        MATH_tdst_Vector first, second;
    } cases[] = {
        {7, {2, -1, 0.8f}, {2 + 4 * std::sin(0.785398f), 3 - 4 * std::cos(0.785398f), 0.8f}},
        {9, {2, -1, 1.5f}, {2 + 4 * std::sin(0.785398f), 3 - 4 * std::cos(0.785398f), 1.5f}},
        {3, {2, 1, 1.5f}, {0, 0, 0}},  // one slot only
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        for (const char* slot : {"mo_Slot0", "mo_Slot1", "mo_Slot2", "mo_Slot3"}) SetObject(anchor, slot, nullptr);
        SetInt(hero, "mi_BehaviourState", c.state);
        ExpectNear(Hover(0), c.first);
        ExpectNear(Hover(1), c.second);
    }
}

TEST_F(Anchors, ADestroyedHolderFreesItsSlot) {
    SetVector(anchor, "mv_AttackOffset", {0.5f, 0, 0});
    ASSERT_FALSE(IsZero(Attack(0)));
    EXPECT_TRUE(IsZero(Attack(1)));
    // A spawned creature: its destruction removes it.
    birds[0]->ul_IdentityFlags |= OBJ_C_IdentityFlag_Generated;
    AI_EvalFunc_OBJDestroy_C(birds[0]);
    RunFrames(1);
    ExpectNear(Attack(1), {4, 3, 2.0f});
}

// ------------------------------------------------------------------ post lookup

class PostLookup : public OtherModels {};

TEST_F(PostLookup, AWaypointWithoutANetworkGivesNoPostAfterItsReports) {
    AddPlain("Director", {0, 0, 0});
    AddPlain("Actor", {1, 0, 0});
    AddPlain("Loose", {2, 0, 0});
    ASSERT_NO_FATAL_FAILURE(Load());
    OBJ_tdst_GameObject* post = Object("Actor");
    ActorDirector_fn_oGetNewPost(Object("Director"), &post, Object("Actor"), Object("Loose"), nullptr);
    EXPECT_EQ(post, nullptr);
    ASSERT_FALSE(g_reports.empty());
    EXPECT_EQ(g_reports.back(), "AI Error: Invalid Network. Check if the WP is part of a Network, or has it AI");
    // Nor a waypoint at all: the actor's report, then the network's.
    g_reports.clear();
    ActorDirector_fn_oGetNewPost(Object("Director"), &post, nullptr, nullptr, nullptr);
    EXPECT_EQ(post, nullptr);
    ASSERT_EQ(g_reports.size(), 3u);
    EXPECT_EQ(g_reports[0], "Invalid Actor");
}

TEST_F(PostLookup, AWaypointOfANetworkAsksForTheNextNode) {
    SetWorldNetwork({{"WpA", {-6, -6, 0}, {"WpB"}}, {"WpB", {6, -6, 0}, {"WpA"}}});
    AddPlain("Director", {0, 0, 0});
    AddPlain("Actor", {1, 0, 0});
    ASSERT_NO_FATAL_FAILURE(Load());
    // WpB's one link leads back to WpA.
    OBJ_tdst_GameObject* post = nullptr;
    ActorDirector_fn_oGetNewPost(Object("Director"), &post, Object("Actor"), Object("WpB"), nullptr);
    EXPECT_EQ(post, Object("WpA"));
    post = nullptr;
    ActorDirector_fn_oGetNewPost(Object("Director"), &post, Object("Actor"), Object("WpA"), nullptr);
    EXPECT_EQ(post, Object("WpB"));
    EXPECT_TRUE(g_reports.empty());
}

}  // namespace
