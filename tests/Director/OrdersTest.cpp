// The director's order messages, the nearest listed actor, the grid walk
// toward a point and the free points about a combat navigation node.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Director/DirectorFixture.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/Director/ActorDirectorOrders.h"
#include "GameScripts/Director/MatrixLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_net.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

namespace {

using directortest::DirectorTest;

// A combat navigation node: its radius, and the zone state the camera
// manager's query reads in a block of the manager's size.
const AI_tdst_LayoutVar kNodeVars[] = {{"mf_Radius", 0x04, AI_LayoutType::Float},
                                       {"mi_ZoneState", 0x0c, AI_LayoutType::Int}};
const AI_tdst_ModelLayout kNodeLayout = {"CombatNodeProbe", 0x08002881u, 1272, kNodeVars};
const AI_tdst_ModelLayout* const kLayouts[] = {&kNodeLayout, nullptr};

// 16 x 16 cells over -8..8 (grid x = world x + 8): a wall along world
// x 4 to 5 (column 12), a cell of both cost bits at world (-2.5, -2.5), and
// walls 5 cells square about world (-4.5, 4.5), so that nothing is
// reachable from there.
constexpr const char* kGrid =
    "origin = -8 -8\nheight = 0\nblocks = 2 2\nblock_size = 8\nwindow = 2 2\n"
    "wall = 12 0 12 15\ncost = 5 5 5 5 24\nwall = 1 10 5 14";

// Adds a probe node and a walled grid to the director's world. The node serves both as the object
// the walk runs on and as the combat node whose radius and zone state the tests set. Actors are
// made active here, because orders and searches pass over inactive ones.
class Orders : public DirectorTest {
protected:
    void SetUp() override {
        AI_gppst_TestModelLayouts = kLayouts;
        DirectorTest::SetUp();
        scriptmodel::ModelObject node;
        node.name = "Node";
        node.layout = "CombatNodeProbe";
        node.position = {0.0f, 0.0f, 0.0f};
        more.push_back(node);
        // Grid and network are part of the world description and have to be given before Build.
        SetWorldGrid(kGrid);
        if (network_) {
            // Two waypoints of one network, linked both ways.
            SetWorldNetwork({{"WpA", {-6.0f, -6.0f, 0.0f}, {"WpB"}}, {"WpB", {6.0f, -6.0f, 0.0f}, {"WpA"}}});
        }
        Build();
        node_ = Object("Node");
        for (OBJ_tdst_GameObject* a : actors) AI_EvalFunc_OBJStatusFlagsSet_C(a, 0x40000, 0);
        // Reports made while the world was built are thrown away, so each test starts with an
        // empty list.
        TakeReports();
    }
    void TearDown() override {
        DirectorTest::TearDown();
        AI_gppst_TestModelLayouts = nullptr;
    }
    // Runs the walk on the probe node. The -99 start value lies outside the grid, so a result that
    // was not written cannot pass for a point.
    MATH_tdst_Vector Walk(MATH_tdst_Vector start, MATH_tdst_Vector end) {
        MATH_tdst_Vector out{-99.0f, -99.0f, -99.0f};
        fn_vWalkToReachablePoint(node_, &out, &start, &end);
        return out;
    }
    OBJ_tdst_GameObject* node_ = nullptr;
    // Read once, in SetUp before the world is built; setting it in a test body has no effect.
    bool network_ = false;
};

// The same world with a waypoint network.
class NetworkOrders : public Orders {
protected:
    void SetUp() override {
        // Has to come before the base SetUp, which builds the world and looks at the flag while
        // doing so.
        network_ = true;
        Orders::SetUp();
    }
};

TEST_F(Orders, OrderMessagesCarryTheirIdTheClockAndTheirPayloadOnly) {
    AI_Message m{};
    // Fields that order 1 does not use are filled on purpose, to show that the function clears the
    // message before it writes its own values.
    m.f_Value2 = 7.0f;
    m.i_Param = 9;
    m.pst_Object2 = plat::EnginePtr<OBJ_tdst_GameObject>::FromAddress(plat::ToEngineAddress(actors[0]));
    const MATH_tdst_Vector at{1.0f, 2.0f, 3.0f}, facing{1.0f, 0.0f, 0.0f};
    fn_MakeOrderMessage1(director, &m, &at, &facing, node_);
    EXPECT_EQ(m.i_Type, 2048);
    EXPECT_EQ(m.i_Id, 1);
    EXPECT_FLOAT_EQ(m.f_Value1, AI_EvalFunc_TIMEGet_C());
    EXPECT_EQ(m.pst_Sender.address(), plat::ToEngineAddress(node_));
    EXPECT_EQ(m.st_Vector1.y, 2.0f);
    EXPECT_EQ(m.st_Vector2.x, 1.0f);
    EXPECT_EQ(m.pst_Object2.address(), 0u) << "cleared first";
    EXPECT_EQ(m.f_Value2, 0.0f);
    EXPECT_EQ(m.i_Param, 0);
    // The same message is used again. Order 7 carries no payload, so the sender and vectors of
    // order 1 must be gone; anything left would reach the actor as part of the new order.
    fn_MakeOrderMessage7(director, &m);
    EXPECT_EQ(m.i_Type, 2048);
    EXPECT_EQ(m.i_Id, 7);
    EXPECT_EQ(m.pst_Sender.address(), 0u);
    EXPECT_EQ(m.st_Vector1.y, 0.0f);
}

TEST_F(Orders, TheNearestActiveListedActorWithinTheRadius) {
    // actors[i] stand at (1 + i, 1); protagonists actors 3 and 4, enemies
    // actors 0 and 1.
    int32_t added = 0;
    // Adding and searching number the lists differently: actors added with 2 are found in list 1,
    // the protagonists, and those added with 1 in list 2, the enemies.
    ActorDirector_fn_bAddActor(director, &added, 2, actors[3]);
    ActorDirector_fn_bAddActor(director, &added, 2, actors[4]);
    ActorDirector_fn_bAddActor(director, &added, 1, actors[0]);
    ActorDirector_fn_bAddActor(director, &added, 1, actors[1]);
    // The protagonists' rings were built on a level that gives no ring size.
    EXPECT_EQ(TakeReports(), std::vector<std::string>(2, "Invalid Segment length"));
    struct Case {
        const char* what;
        int32_t list;
        float radius;
        int inactive;  // index of an actor made inactive, -1 none
        int expected;  // index in actors, -1 none
    };
    // From (3, 1), actor 3 at (4, 1) and actor 1 at (2, 1) are both exactly 1 away. A radius of
    // 0.9 misses the first, and a radius of 1.0 misses the second because the distance must be
    // smaller than the radius. With actor 3 inactive, actor 4 at 2 is the nearest.
    const Case cases[] = {
        {"protagonists", 1, 10.0f, -1, 3},
        {"protagonists, the nearest inactive", 1, 10.0f, 3, 4},
        {"protagonists beyond the radius", 1, 0.9f, -1, -1},
        {"enemies", 2, 10.0f, -1, 1},
        {"enemies, strictly closer than the radius", 2, 1.0f, -1, -1},
        {"another list", 3, 10.0f, -1, -1},
    };
    // The asker stands at (3, 1): actor 2, listed nowhere.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.inactive >= 0) AI_EvalFunc_OBJStatusFlagsSet_C(actors[c.inactive], 0, 0x40000);
        // Starts as the director, so a search that finds nobody has to write null itself.
        OBJ_tdst_GameObject* out = director;
        ActorDirector_fn_oFindNearestListedActor(director, &out, actors[2], c.list, c.radius);
        EXPECT_EQ(out, c.expected < 0 ? nullptr : actors[c.expected]);
        // Made active again, since the following cases share the same actors.
        if (c.inactive >= 0) AI_EvalFunc_OBJStatusFlagsSet_C(actors[c.inactive], 0x40000, 0);
    }
    EXPECT_TRUE(TakeReports().empty());
    OBJ_tdst_GameObject* out = director;
    ActorDirector_fn_oFindNearestListedActor(director, &out, nullptr, 1, 10.0f);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"Invalid Actor"});
}

TEST_F(Orders, TheWalkStopsBeforeTheFirstBlockedOrOutsideSample) {
    struct Case {
        const char* what;
        MATH_tdst_Vector start, end;
        float x, y;
    };
    // The first sample is 1.5 from the start and the rest follow every 0.75. In the last case the
    // end becomes (-1, -1); the sample at 3.75 is near (-3.35, -3.35), and the next, at 4.5, is
    // near (-2.82, -2.82), inside the cell of both cost bits. The walk therefore keeps 3.75,
    // divided by the root of 2 on each axis.
    const Case cases[] = {
        // Samples at 1.5, 2.25, 3.0, 3.75; 4.5 is in the wall column.
        {"up to the wall", {0.0f, 0.0f, 0.0f}, {7.0f, 0.0f, 0.0f}, 3.75f, 0.0f},
        {"the whole way short of the end", {0.0f, 0.0f, 0.0f}, {-3.2f, 0.0f, 0.0f}, -3.0f, 0.0f},
        {"the first sample blocked: the start", {3.0f, 0.0f, 0.0f}, {7.0f, 0.0f, 0.0f}, 3.0f, 0.0f},
        {"a cell of both cost bits", {-5.5f, -2.5f, 0.0f}, {0.0f, -2.5f, 0.0f}, -3.25f, -2.5f},
        {"leaving the grid", {-5.0f, 0.0f, 0.0f}, {-12.0f, 0.0f, 0.0f}, -8.0f, 0.0f},
        {"start and end the same: the end moves by (5, 5)", {-6.0f, -6.0f, 0.0f}, {-6.0f, -6.0f, 0.0f},
         -6.0f + 3.75f / std::sqrt(2.0f), -6.0f + 3.75f / std::sqrt(2.0f)},
    };
    // The result is the last sample that passed, never the end point itself: toward x = -3.2 the
    // samples are -1.5, -2.25 and -3.0, and the next would overshoot.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const MATH_tdst_Vector p = Walk(c.start, c.end);
        EXPECT_NEAR(p.x, c.x, 1e-4f);
        EXPECT_NEAR(p.y, c.y, 1e-4f);
    }
}

TEST_F(Orders, ACombatNodeGivesAReachablePointAtLeast2AndAHalfFromTheActor) {
    // The node stands at the origin. Even for the actor at (2, -2), about 2.83 from the centre, a
    // radius of 3.5 leaves plenty of room at 2.5 or more from it.
    SetFloat(node_, "mf_Radius", 3.5f);
    for (const MATH_tdst_Vector from : {MATH_tdst_Vector{0.0f, 0.0f, 0.0f}, MATH_tdst_Vector{-1.0f, 1.0f, 0.0f},
                                        MATH_tdst_Vector{2.0f, -2.0f, 0.0f}}) {
        // The point is drawn anew with each call, so the limits are checked on several draws and
        // no exact place is expected.
        for (int draw = 0; draw < 5; ++draw) {
            MATH_tdst_Vector p{};
            ActorDirector_fn_vGetCombatNavigationPoint(node_, &p, &from);
            const float d = std::hypot(p.x - from.x, p.y - from.y);
            EXPECT_GE(d, 2.5f);
            EXPECT_LE(std::hypot(p.x, p.y), 3.5f + 1e-4f) << "within the node's radius";
            EXPECT_LT(p.x, 4.0f) << "never beyond the wall";
        }
    }
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(Orders, WithoutAQualifyingPointTheNodeStepsAwayFromTheActor) {
    // Walled in: every candidate is the node's own place.
    SetFloat(node_, "mf_Radius", 3.5f);
    const MATH_tdst_Vector boxed{-4.5f, 4.5f, 0.0f};
    // Moves the node into the walled square, where a walk in any direction is blocked at its first
    // sample and gives back its start.
    AI_EvalFunc_OBJPosSet_C(node_, &boxed);
    MATH_tdst_Vector p{};
    const MATH_tdst_Vector beside{-4.0f, 4.5f, 0.0f};
    ActorDirector_fn_vGetCombatNavigationPoint(node_, &p, &beside);
    // The fallback is 2.5 from the node along x, -4.5 + 2.5 = -2.0. Node and actor differ only in
    // x, so y stays 4.5. No walk confirms this point: it lies outside the walls around the node.
    EXPECT_NEAR(p.x, -2.0f, 1e-5f);
    EXPECT_NEAR(p.y, 4.5f, 1e-5f);
    EXPECT_TRUE(TakeReports().empty());
    ActorDirector_fn_vGetCombatNavigationPoint(node_, &p, &boxed);
    // With the actor exactly on the node there is no direction to step in. The point then moves by
    // 0.1 on both axes, and this case is reported.
    EXPECT_NEAR(p.x, -4.4f, 1e-5f);
    EXPECT_NEAR(p.y, 4.6f, 1e-5f);
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"AI Error: Combat Navigation AI - Is Bad"});
}

// The order message as the director leaves it: id, payload object, goal.
struct Given {
    int32_t type, id;
    OBJ_tdst_GameObject* node;  // +0x00
    OBJ_tdst_GameObject* value; // +0x04
    MATH_tdst_Vector goal;
};

TEST_F(NetworkOrders, AnOrderForAnInactiveActorIsAnAllZeroMessage) {
    AI_EvalFunc_OBJStatusFlagsSet_C(actors[0], 0, 0x40000);
    for (int32_t order : {1, 2, 3, 7}) {
        AI_Message m{};
        // The message starts with values in it, so the comparison with a zero message shows that
        // the order function wipes it even when it builds nothing.
        m.i_Type = 5;
        m.f_Value2 = 3.0f;
        ActorDirector_fn_GiveOrder(director, &m, actors[0], node_, 1, order, 10.0f);
        const AI_Message zero{};
        // Compares all bytes at once, so a field added to the message later is covered as well.
        EXPECT_EQ(std::memcmp(&m, &zero, sizeof m), 0) << order;
    }
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(NetworkOrders, EachOrderBuildsItsMessage) {
    SetFloat(node_, "mf_Radius", 3.5f);
    int32_t added = 0;
    // The protagonist that order 3 will look for. Adding it reports the ring without a size, and
    // that report is discarded on the next line.
    ActorDirector_fn_bAddActor(director, &added, 2, actors[3]);
    TakeReports();
    OBJ_tdst_GameObject* wp_a = Object("WpA");
    OBJ_tdst_GameObject* wp_b = Object("WpB");
    // The order always goes to actors[0] at (1, 1); node, search, order number and radius vary.
    // Only the fields that the checks below need are copied out.
    auto give = [&](OBJ_tdst_GameObject* node, int32_t search, int32_t order, float radius) {
        AI_Message m{};
        ActorDirector_fn_GiveOrder(director, &m, actors[0], node, search, order, radius);
        return Given{m.i_Type, m.i_Id, static_cast<OBJ_tdst_GameObject*>(m.pst_Sender),
                     static_cast<OBJ_tdst_GameObject*>(m.pst_Object2), m.st_Vector1};
    };
    // 1 on a waypoint: its network's next node, its position.
    Given g = give(wp_a, 1, 1, 0.0f);
    EXPECT_EQ(g.type, 2048);
    EXPECT_EQ(g.id, 1);
    EXPECT_EQ(g.node, wp_b);
    // WpA has a single link, to WpB at (6, -6), so the next node and its x are certain.
    EXPECT_EQ(g.goal.x, 6.0f);
    // 2: no value; 7: nothing else.
    g = give(wp_a, 1, 2, 0.0f);
    EXPECT_EQ(g.id, 2);
    EXPECT_EQ(g.value, nullptr);
    // Order 7 needs no node, so a null one is accepted without a report.
    EXPECT_EQ(give(nullptr, 1, 7, 0.0f).id, 7);
    // 3: the protagonist within the radius (actors[3] stands 3 away).
    g = give(wp_a, 1, 3, 5.0f);
    EXPECT_EQ(g.id, 3);
    EXPECT_EQ(g.value, actors[3]);
    // Nobody in range: order 1 on the same node.
    g = give(wp_a, 1, 3, 2.0f);
    // Actor 3 is 3 away: a radius of 5 finds it, a radius of 2 does not. The order then turns into
    // order 1, so a caller must read the id in the message and not assume the one it asked for.
    EXPECT_EQ(g.id, 1);
    EXPECT_EQ(g.node, wp_b);
    EXPECT_TRUE(TakeReports().empty());
    // A combat node whose fight is on: a free point about it, at least 2.5
    // from the actor (at (1, 1)), facing +x.
    SetInt(node_, "mi_ZoneState", 2);
    // The point about a combat node is drawn, so several messages are checked against the same
    // limits.
    for (int draw = 0; draw < 5; ++draw) {
        AI_Message m{};
        ActorDirector_fn_GiveOrder(director, &m, actors[0], node_, 1, 1, 0.0f);
        EXPECT_EQ(m.i_Id, 1);
        EXPECT_EQ(static_cast<OBJ_tdst_GameObject*>(m.pst_Sender), node_);
        EXPECT_GE(std::hypot(m.st_Vector1.x - 1.0f, m.st_Vector1.y - 1.0f), 2.5f);
        EXPECT_EQ(m.st_Vector2.x, 1.0f);
    }
    EXPECT_TRUE(TakeReports().empty());
}

TEST_F(NetworkOrders, OrdersThatCannotBeBuiltAreReportedAndEmpty) {
    const struct {
        const char* what;
        OBJ_tdst_GameObject* node;
        int32_t order;
        const char* report;
    } cases[] = {
        {"no node", nullptr, 1, "AI Error: Navigation Node is NULL. What is the root node?"},
        {"a node of no network", nullptr, 1, "AI Error: Cannot find a good node to use"},
        {"an unknown order", nullptr, 5, "AI Error: Invalid Order"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture's actors are not known by name in the table, so this case is picked out by
        // its text and gets an actor that is no waypoint. Changing the text in the table means
        // changing it here too.
        OBJ_tdst_GameObject* node = std::string(c.what) == "a node of no network" ? actors[4] : c.node;
        AI_Message m{};
        // A non-zero id beforehand shows that a failed order empties the message.
        m.i_Id = 9;
        ActorDirector_fn_GiveOrder(director, &m, actors[0], node, 1, c.order, 0.0f);
        EXPECT_EQ(m.i_Type, 0);
        EXPECT_EQ(m.i_Id, 0);
        EXPECT_EQ(TakeReports(), std::vector<std::string>{c.report});
    }
    // The next node the same as the given one (a taken link that does not
    // loop keeps the walker): reported, the order still made.
    AI_EvalFunc_NETLinkFlagsSet_C(AI_EvalFunc_NETOfWaypointGet_C(Object("WpA")), Object("WpA"), Object("WpB"), 1, 0);
    AI_Message m{};
    // Flag 1 without the looping bit makes WpA its own next node. Unlike the failures above this
    // is only reported, and the message still carries order 1.
    ActorDirector_fn_GiveOrder(director, &m, actors[0], Object("WpA"), 1, 1, 0.0f);
    EXPECT_EQ(m.i_Id, 1);
    EXPECT_EQ(TakeReports(),
              std::vector<std::string>{"AI Error: Cannot be the same object. we are already there. Looping..."});
}

TEST_F(Orders, SentOrdersAndNotificationsReachTheActors) {
    AI_Message m{};
    fn_MakeOrderMessage2(director, &m, actors[2]);
    ActorDirector_fn_SendOrderMessage(director, actors[0], &m);
    AI_Message got{};
    // Taking a message removes it from the actor's queue. The checks further down that find no
    // message rely on the earlier ones having been taken.
    ASSERT_TRUE(AI_TakeNewestMessage(actors[0], &got));
    EXPECT_EQ(got.i_Type, 2048);
    EXPECT_EQ(got.i_Id, 2);
    EXPECT_EQ(static_cast<OBJ_tdst_GameObject*>(got.pst_Object2), actors[2]);
    EXPECT_TRUE(TakeReports().empty());
    // Orders are of type 2048. Any other type is reported, but the message goes out unchanged.
    m.i_Type = 7;
    ActorDirector_fn_SendOrderMessage(director, actors[0], &m);
    EXPECT_TRUE(AI_TakeNewestMessage(actors[0], &got)) << "sent all the same";
    // The missing actor gives a report of its own and no second one about the type, which leaves
    // two reports for the two calls.
    ActorDirector_fn_SendOrderMessage(director, nullptr, &m);
    EXPECT_EQ(TakeReports(), (std::vector<std::string>{"Not a valid message", "AI Error: Invalid Actor to give the order to"}));
    int32_t added = 0;
    ActorDirector_fn_bAddActor(director, &added, 1, actors[1]);
    // The 42 arrives as the parameter and 557 as the id, in a message of type 2. The 1 between
    // them is the kind of notification; the call with 2 below is refused with a report.
    ActorDirector_fn_NotifyEnemies(director, 42, 1, 557);
    ASSERT_TRUE(AI_TakeNewestMessage(actors[1], &got));
    EXPECT_EQ(got.i_Type, 2);
    EXPECT_EQ(got.i_Id, 557);
    EXPECT_EQ(got.i_Param, 42);
    EXPECT_FALSE(AI_TakeNewestMessage(actors[0], &got)) << "not listed";
    ActorDirector_fn_NotifyEnemies(director, 42, 2, 557);
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"AI Error: Notification NOT supported"});
}

TEST_F(Orders, HoldersCrowdingAPointAreSentAsideOntoPassableCells) {
    // The first target's ring: actors 0 and 1 hold slots near the point,
    // actor 2 holds one but is excluded, actor 4 holds one far away.
    SetTarget(0, first);
    // From the point (2, 0), actors 0 and 1 are about 1.41 and 1 away and fall within 2.5. Actor
    // 2, also 1.41 away, is passed as the one to leave out, and actor 4 at (5, 1) is about 3.16
    // away.
    SetHolder(0, 0, actors[0]);
    SetHolder(1, 0, actors[1]);
    SetHolder(2, 0, actors[2]);
    SetHolder(3, 0, actors[4]);
    const MATH_tdst_Vector q{2.0f, 0.0f, 0.0f};
    ActorDirector_fn_vFindFreePlaceNear(director, first, &q, 2.5f, actors[2]);
    for (int i : {0, 1}) {
        SCOPED_TRACE(i);
        AI_Message got{};
        ASSERT_TRUE(AI_TakeNewestMessage(actors[i], &got));
        EXPECT_EQ(got.i_Type, 9345);
        EXPECT_EQ(got.i_Id, 6235);
        EXPECT_EQ(static_cast<OBJ_tdst_GameObject*>(got.pst_Sender), director);
        const MATH_tdst_Vector place = got.st_Vector1;
        // Cells are one unit wide and begin at whole numbers, so the centre has a fraction of 0.5.
        // Using floor keeps this true for negative coordinates, where cutting off the fraction
        // would not.
        EXPECT_EQ(place.x - std::floor(place.x), 0.5f) << "a cell's centre";
        EXPECT_EQ(place.y - std::floor(place.y), 0.5f);
        EXPECT_EQ(place.z, q.z);
        const MATH_tdst_Vector at{place.x, place.y, 0.0f};
        const int32_t cell = AI_EvalFunc_GRIDCellGet_C(&at);
        // Bit 0x20 of a cell marks it as blocked, so an actor is sent only where it can stand.
        EXPECT_EQ(cell & 0x20, 0) << "never into the wall column";
        const float facing = std::hypot(got.st_Vector2.x, got.st_Vector2.y);
        EXPECT_NEAR(facing, 1.0f, 1e-5f);
        // Facing the point.
        EXPECT_GT(got.st_Vector2.x * (q.x - place.x) + got.st_Vector2.y * (q.y - place.y), 0.0f);
    }
    // Both stay without a message for different reasons, so each is checked on its own.
    AI_Message got{};
    EXPECT_FALSE(AI_TakeNewestMessage(actors[2], &got)) << "excluded";
    EXPECT_FALSE(AI_TakeNewestMessage(actors[4], &got)) << "beyond the radius";
    // A target without a ring: nothing.
    ActorDirector_fn_vFindFreePlaceNear(director, second, &q, 2.5f, nullptr);
    // The earlier message of actors[0] was taken in the loop above, so anything found now would
    // come from the second call.
    EXPECT_FALSE(AI_TakeNewestMessage(actors[0], &got));
}

}  // namespace
