/*
 * Builds small waypoint graphs in memory and checks the link lengths, visited count and reset
 * values that the network code leaves in them. Waypoint and Network create the nodes and the
 * roots, Link joins them with every length set to a sentinel, and Length reads a result back
 * through the same lookups the engine offers. The walks share the global visited table, so a test
 * that calls the walk directly clears it first. The fixture keeps what Waypoint and Network create
 * and releases it after each test.
 */
#include "Libraries/ENGine/Sources/NETworks/NET.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORworld.h"
#include "Platform/Kernel/Kernel.h"
#include "gtest/gtest.h"

namespace {

// A distance is never negative, so this value marks a link no walk has measured; it also differs
// from the -1 that Length gives for a missing link.
constexpr float kUnset = -7.0f;

// Waypoints with links, built in memory as the network loaders leave them.
class Networks : public testing::Test {
protected:
    void SetUp() override { NET_InitModule(); }
    void TearDown() override {
        for (OBJ_tdst_GameObject* w : waypoints) OBJ_GameObject_Remove(w, 0);
        for (NET_tdst_Network* n : networks) OBJ_Free(n);
        NET_CloseModule();
    }

    OBJ_tdst_GameObject* Waypoint(float x, float y, float z) {
        OBJ_tdst_GameObject* w = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_Waypoints);
        const MATH_tdst_Vector p = {x, y, z};
        OBJ_SetPosition(w, &p);
        // Link dereferences this record without a check, so every waypoint must have one, even if
        // it never gets an entry.
        if (!w->pst_Extended->pst_Links) w->pst_Extended->pst_Links = NET_CreateLinkRecord();
        waypoints.push_back(w);
        return w;
    }
    NET_tdst_Network* Network(OBJ_tdst_GameObject* root) {
        auto* n = OBJ_New<NET_tdst_Network>();
        n->pst_Root = root;
        networks.push_back(n);
        return n;
    }
    // Gives the waypoint an entry for the network with links to the targets.
    static NET_tdst_Entry* Link(OBJ_tdst_GameObject* from, NET_tdst_Network* network,
                                std::vector<OBJ_tdst_GameObject*> targets) {
        NET_tdst_Links* links = from->pst_Extended->pst_Links;
        const uint32_t n = links->ul_NbEntries + 1;
        // Growing the array may move it, so an entry pointer returned earlier for the same
        // waypoint is stale after another Link on it. Entries of other waypoints are unaffected.
        links->dst_Entries = static_cast<NET_tdst_Entry*>(
            links->dst_Entries ? OBJ_p_Realloc(links->dst_Entries, n * sizeof(NET_tdst_Entry))
                               : OBJ_p_Alloc(sizeof(NET_tdst_Entry)));
        links->ul_NbEntries = n;
        NET_tdst_Entry* e = &links->dst_Entries[n - 1];
        e->pst_Network = network;
        e->ul_NbLinks = static_cast<uint32_t>(targets.size());
        e->dst_Links = targets.empty() ? nullptr : OBJ_NewArray<NET_tdst_Link>(targets.size());
        for (size_t i = 0; i < targets.size(); ++i) {
            e->dst_Links[i].pst_Target = targets[i];
            e->dst_Links[i].f_Length = kUnset;
        }
        return e;
    }
    static float Length(OBJ_tdst_GameObject* from, NET_tdst_Network* network, OBJ_tdst_GameObject* to) {
        NET_tdst_Link* l = NET_FindLink(NET_FindWaypointNetwork(from, network), to);
        return l ? l->f_Length : -1.0f;
    }

    std::vector<OBJ_tdst_GameObject*> waypoints;
    std::vector<NET_tdst_Network*> networks;
};

TEST_F(Networks, AWalkMeasuresEveryLinkOnceFromTheWaypointThatListsIt) {
    OBJ_tdst_GameObject* a = Waypoint(0, 0, 0);
    OBJ_tdst_GameObject* b = Waypoint(3, 4, 0);
    OBJ_tdst_GameObject* c = Waypoint(3, 0, 0);
    NET_tdst_Network* n = Network(a);
    // A cycle a -> b -> c -> a, b listing a back, and a link without target.
    Link(a, n, {b});
    NET_tdst_Entry* from_b = Link(b, n, {c, a, nullptr});
    Link(c, n, {a});
    // The count checked at the end is that of the global table, so it has to start empty.
    NET_ClearVisited();
    NET_ComputeLinkLengths(n, a, nullptr);
    // From (0,0,0) to (3,4,0) the length is sqrt(9 + 16) = 5; b to c differs only in y, by 4.
    EXPECT_FLOAT_EQ(Length(a, n, b), 5.0f);
    EXPECT_FLOAT_EQ(Length(b, n, c), 4.0f);
    EXPECT_FLOAT_EQ(Length(b, n, a), 5.0f);
    EXPECT_FLOAT_EQ(Length(c, n, a), 3.0f);
    EXPECT_FLOAT_EQ(from_b->dst_Links[2].f_Length, kUnset);
    // a is reached again from both b and c but counts once, and the null target adds nothing.
    EXPECT_EQ(NET_gst_Visited.i_Count, 3);
}

TEST_F(Networks, AWaypointOfTwoNetworksIsMeasuredInEach) {
    OBJ_tdst_GameObject* a = Waypoint(0, 0, 0);
    OBJ_tdst_GameObject* shared = Waypoint(0, 2, 0);
    OBJ_tdst_GameObject* d = Waypoint(0, 2, 6);
    OBJ_tdst_GameObject* e = Waypoint(5, 2, 0);
    NET_tdst_Network* first = Network(a);
    // The second root is already visited by the walk of the first network, so its link to e gets
    // its 5 only if that visit does not carry over.
    NET_tdst_Network* second = Network(shared);
    Link(a, first, {shared});
    Link(shared, first, {d});
    Link(shared, second, {e});

    WOR_tdst_World* world = WOR_World_Create();
    auto* list = OBJ_New<NET_tdst_NetworkList>();
    list->dpst_Networks = OBJ_NewArray<NET_tdst_Network*>(3);
    list->dpst_Networks[0] = first;
    list->dpst_Networks[1] = nullptr;  // skipped
    list->dpst_Networks[2] = second;
    list->ul_NbNetworks = 3;
    world->pst_Networks = list;
    NET_ComputeWorldLinkLengths(world);
    EXPECT_FLOAT_EQ(Length(a, first, shared), 2.0f);
    EXPECT_FLOAT_EQ(Length(shared, first, d), 6.0f);
    EXPECT_FLOAT_EQ(Length(shared, second, e), 5.0f);
    OBJ_Free(list->dpst_Networks);
    OBJ_Free(list);
    // The list was freed just above, so the world must not still point to it when destroyed.
    world->pst_Networks = nullptr;
    WOR_World_Destroy(world);
}

TEST_F(Networks, ALinkToTheStopWaypointEndsThatWaypointsLinks) {
    OBJ_tdst_GameObject* a = Waypoint(0, 0, 0);
    OBJ_tdst_GameObject* stop = Waypoint(1, 0, 0);
    OBJ_tdst_GameObject* c = Waypoint(0, 1, 0);
    NET_tdst_Network* n = Network(a);
    // Order matters here: stop comes before c, so c's link is the one left unmeasured.
    Link(a, n, {stop, c});
    Link(stop, n, {c});
    NET_ClearVisited();
    NET_ComputeLinkLengths(n, a, stop);
    EXPECT_FLOAT_EQ(Length(a, n, stop), 1.0f);
    EXPECT_FLOAT_EQ(Length(a, n, c), kUnset);
    EXPECT_FLOAT_EQ(Length(stop, n, c), kUnset);
}

TEST_F(Networks, ALongChainIsWalkedOnTheLoaderThreadsSmallStack) {
    // Worlds are prepared on the loader thread, whose stack is 128 KB: a
    // walk by recursion could not follow a chain this long there.
    constexpr int kChain = 20000;
    std::vector<OBJ_tdst_GameObject*> chain;
    for (int i = 0; i < kChain; ++i) chain.push_back(Waypoint(static_cast<float>(i), 0, 0));
    // Static storage lets the lambda below use it without a capture; the thread's argument is
    // null.
    static NET_tdst_Network* n;
    n = Network(chain[0]);
    for (int i = 0; i + 1 < kChain; ++i) Link(chain[i], n, {chain[i + 1]});
    plat::Thread walker;
    ASSERT_TRUE(walker.Start(
        [](void*) {
            NET_ClearVisited();
            NET_ComputeLinkLengths(n, n->pst_Root, nullptr);
        },
        nullptr, 0x20000));
    // The lengths and the visited count are written by the walker, so they are read only once it
    // has ended.
    walker.Join();
    EXPECT_FLOAT_EQ(Length(chain[kChain - 2], n, chain[kChain - 1]), 1.0f);
    // The last waypoint has no entry for the network, yet it is counted as visited.
    EXPECT_EQ(NET_gst_Visited.i_Count, kChain);
}

TEST_F(Networks, LinksGoBackToTheirLoadedFlagsAndByte) {
    OBJ_tdst_GameObject* a = Waypoint(0, 0, 0);
    OBJ_tdst_GameObject* b = Waypoint(1, 0, 0);
    NET_tdst_Network* n = Network(a);
    NET_tdst_Entry* e = Link(a, n, {b});
    e->dst_Links[0].uw_FlagsLoaded = 0x12;
    e->dst_Links[0].uc_ByteLoaded = 7;
    // The current values differ from the loaded ones, so the checks pass only if the reset copies
    // both back.
    e->dst_Links[0].uw_Flags = 0xFF;
    e->dst_Links[0].uc_Byte = 1;
    NET_ResetLinks(a->pst_Extended->pst_Links);
    EXPECT_EQ(e->dst_Links[0].uw_Flags, 0x12);
    EXPECT_EQ(e->dst_Links[0].uc_Byte, 7);
    // b is a link's target but has no entry of its own, and a is not among its own entry's
    // targets, so both lookups give null.
    EXPECT_EQ(NET_FindWaypointNetwork(b, n), nullptr);
    EXPECT_EQ(NET_FindLink(e, a), nullptr);
}

}  // namespace
