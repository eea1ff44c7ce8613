// Waypoint networks: link editors, the choice of a next waypoint, collection,
// the nearest waypoint and the cheapest way, over waypoints built in memory
// as the network loaders leave them.

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_net.h"
#include "Libraries/ENGine/Sources/NETworks/NET.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/Sdk/Sources/MATHs/MATHrand.h"
#include "LibraryFixture.h"

namespace libtest {
namespace {

// One link as a test writes it down. Link() copies weight into f_Length, flags into uw_Flags and
// byte into uc_Byte, so {{b}} is an ungated link to b of weight 1.0.
struct LinkSpec {
    OBJ_tdst_GameObject* target;
    float weight = 1.0f;
    uint16_t flags = 0;
    uint8_t byte = 0;
};

// Builds networks by hand. Network() makes the record and names its root, Waypoint() makes an
// object with an empty link record, and Link() ties the two: a waypoint belongs to a network only
// through the entry Link() adds, and that holds for the root as well. Scripts then run over the
// result through RunInt and RunObject, or a test calls the C body directly.
class Networks : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        NET_InitModule();
    }
    // Undoes SetUp in reverse: the network records go first, then the module, then the base
    // fixture's world.
    void TearDown() override {
        for (NET_tdst_Network* n : networks_) OBJ_Free(n);
        NET_CloseModule();
        LibraryTest::TearDown();
    }
    OBJ_tdst_GameObject* Waypoint(MATH_tdst_Vector p = {0, 0, 0}) {
        OBJ_tdst_GameObject* w = Make(objtest::kExt | OBJ_C_IdentityFlag_Waypoints, p);
        // Link() dereferences pst_Links unchecked, so each waypoint needs a record; one that is
        // already there is kept.
        if (!w->pst_Extended->pst_Links) w->pst_Extended->pst_Links = NET_CreateLinkRecord();
        return w;
    }
    NET_tdst_Network* Network(OBJ_tdst_GameObject* root) {
        auto* n = OBJ_New<NET_tdst_Network>();
        n->pst_Root = root;
        networks_.push_back(n);
        return n;
    }
    // Gives the waypoint an entry for the network with these links.
    static void Link(OBJ_tdst_GameObject* from, NET_tdst_Network* network, const std::vector<LinkSpec>& links) {
        NET_tdst_Links* record = from->pst_Extended->pst_Links;
        // Each call appends an entry and never merges, so call it once per waypoint and network
        // with the complete link list.
        const uint32_t n = record->ul_NbEntries + 1;
        record->dst_Entries = static_cast<NET_tdst_Entry*>(
            record->dst_Entries ? OBJ_p_Realloc(record->dst_Entries, n * sizeof(NET_tdst_Entry))
                                : OBJ_p_Alloc(sizeof(NET_tdst_Entry)));
        record->ul_NbEntries = n;
        // Taken only after the reallocation, which may move the entries. The links are a separate
        // allocation, so link pointers survive later growth.
        NET_tdst_Entry* e = &record->dst_Entries[n - 1];
        e->pst_Network = network;
        e->ul_NbLinks = static_cast<uint32_t>(links.size());
        // An empty list still leaves an entry, with a count of 0 and no array.
        e->dst_Links = links.empty() ? nullptr : OBJ_NewArray<NET_tdst_Link>(links.size());
        for (size_t i = 0; i < links.size(); ++i) {
            e->dst_Links[i].pst_Target = links[i].target;
            e->dst_Links[i].f_Length = links[i].weight;
            e->dst_Links[i].uw_Flags = links[i].flags;
            e->dst_Links[i].uc_Byte = links[i].byte;
        }
    }
    // Node text pushing the network (held in variable slot 14).
    std::string Net(const NET_tdst_Network* n) {
        // Slot 14 lies at 192 + 4 * 14 = 248, above the script arrays. The word is stored when the
        // text is built, not when it runs, so one script can push only one network this way.
        const uint32_t word = plat::ToEngineAddress(n);
        std::memcpy(instance->pc_VarsBuffer + 248, &word, 4);
        return "var data 248\n";
    }
    // The script leaves an object as a 32-bit engine address; it is turned back into a pointer so
    // that results compare with waypoints or nullptr.
    OBJ_tdst_GameObject* RunObject(OBJ_tdst_GameObject* target, const std::string& text) {
        Run(target, text);
        return static_cast<OBJ_tdst_GameObject*>(plat::FromEngineAddress(static_cast<uint32_t>(objtest::TopInt())));
    }
    std::vector<NET_tdst_Network*> networks_;
};

TEST_F(Networks, LinkEditorsAndReaders) {
    OBJ_tdst_GameObject* a = Waypoint();
    OBJ_tdst_GameObject* b = Waypoint();
    OBJ_tdst_GameObject* c = Waypoint();
    NET_tdst_Network* n = Network(a);
    Link(a, n, {{b, 2.0f, 0x0101, 0xF0}, {c, 4.0f}});
    Link(b, n, {{c, 1.0f}});
    // Each call stores both objects in their variables again and pushes network, a, b in that
    // order.
    const auto ab = [&] { return Net(n) + ObjVar(a, 0) + ObjVar(b, 1); };
    EXPECT_EQ(RunInt(ab() + "func 9515\n"), 1);
    // Links are directed: a to b does not imply b to a.
    EXPECT_EQ(RunInt(Net(n) + ObjVar(b, 0) + ObjVar(a, 1) + "func 9515\n"), 0);
    EXPECT_EQ(RunInt(Net(n) + ObjVar(a) + "func 9511\n"), 2);
    // c is only a target so far and has no entry for n, which counts as no links.
    EXPECT_EQ(RunInt(Net(n) + ObjVar(c) + "func 9511\n"), 0);
    // Byte read signed; set OR (byte AND NOT clear).
    EXPECT_EQ(RunInt(ab() + "func 9509\n"), -16);
    // 0x03 | (0xF0 & ~0x30) = 0x03 | 0xC0 = 0xC3, which reads back as -61.
    Run(object, ab() + Int(0x03) + Int(0x30) + "func 9508\n");
    EXPECT_EQ(RunInt(ab() + "func 9509\n"), static_cast<int8_t>(0xC3));
    // 0x2 | (0x0101 & ~0x1) = 0x0102. Bit 16 of the set mask is lost because the flags are 16 bits
    // wide.
    Run(object, ab() + Int(0x10000 | 0x2) + Int(0x1) + "func 9504\n");
    EXPECT_EQ(RunInt(ab() + "func 9505\n"), 0x0102);
    // Weights: a -> b when it exists, else b -> a.
    Run(object, Net(n) + ObjVar(c, 0) + ObjVar(b, 1) + Float(7.5f) + "func 9512\n");
    // c has no entry yet, so the weight asked for c to b landed on b to c, replacing 1.0.
    EXPECT_FLOAT_EQ(NET_FindLink(NET_FindWaypointNetwork(b, n), c)->f_Length, 7.5f);
    Run(object, Net(n) + ObjVar(c, 0) + ObjVar(a, 1) + "func 9513\n");
    EXPECT_FLOAT_EQ(objtest::TopFloat(), 4.0f);
    // Root, network of a waypoint, link before the one to itself.
    EXPECT_EQ(RunObject(object, Net(n) + "func 9510\n"), a);
    Run(b, "func 9507\n");
    EXPECT_EQ(plat::FromEngineAddress(static_cast<uint32_t>(objtest::TopInt())), n);
    // The fixture's own object is no waypoint, so it has no network.
    EXPECT_EQ(AI_EvalFunc_NETOfWaypointGet_C(object), nullptr);
    Link(c, n, {{a}, {c}, {b}});
    EXPECT_EQ(RunObject(object, Net(n) + ObjVar(c) + "func 9514\n"), a);
    // Without a waypoint the answer is the root. On the next line b has no link to itself, hence
    // no previous one.
    EXPECT_EQ(AI_EvalFunc_NETLinkPrevGet_C(nullptr, n, nullptr), a);
    EXPECT_EQ(AI_EvalFunc_NETLinkPrevGet_C(nullptr, n, b), nullptr);
}

TEST_F(Networks, LinkChoicePerMode) {
    OBJ_tdst_GameObject* root = Waypoint({0, 0, 0});
    OBJ_tdst_GameObject* w = Waypoint({0, 0, 0});
    OBJ_tdst_GameObject* south = Waypoint({0, -5, 0});
    OBJ_tdst_GameObject* east = Waypoint({5, 0, 0});
    OBJ_tdst_GameObject* north = Waypoint({0, 5, 0});
    NET_tdst_Network* n = Network(root);
    // East and north tie at 2.0 to exercise the tie rule. South is last and heaviest, so a choice
    // by direction cannot be mistaken for one by order or weight.
    Link(w, n, {{east, 2.0f, 0x1}, {north, 2.0f, 0x2}, {south, 3.0f, 0x4}});
    // The acting object faces +y: mode 3 goes along its negated y axis.
    OBJ_tdst_GameObject* actor = Make(objtest::kBase, V(0, 0, 0));
    struct Case {
        const char* what;
        int32_t mode, value;
        OBJ_tdst_GameObject* expected;
    };
    // In mode 3 the value is a flag mask, 0 meaning no filter, and one shared bit is enough: 0x3
    // admits east (0x1) and north (0x2) but not south (0x4). East, at right angles to -y, then
    // beats north, which is opposite. In mode 6 the value is a zero-based index, so 3 is past the
    // end.
    const Case cases[] = {
        {"mode 0: the first link", 0, 0, east},
        {"mode 2: the smallest weight, ties keep the first", 2, 0, east},
        {"mode 6: link [value]", 6, 1, north},
        {"mode 6: value past the links", 6, 3, nullptr},
        {"mode 3: along -y", 3, 0, south},
        {"mode 3: flags select the links", 3, 0x3, east},
        {"mode 3: no link has the flags", 3, 0x8, nullptr},
        {"mode 4: the root's -y", 4, 0, south},
        {"an unknown mode", 7, 0, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RunObject(actor, Net(n) + ObjVar(w) + Int(c.mode) + Int(c.value) + "func 9500\n"), c.expected)
            << c.what;
    }
    // Mode 1 draws from the engine's generator.
    for (uint32_t seed : {1u, 5u, 99u}) {
        MATH_srand(seed);
        // Draws the number the call will use; seeding again below makes the call draw the same
        // one.
        const int32_t r = MATH_rand();
        OBJ_tdst_GameObject* const targets[] = {east, north, south};
        // Scales the draw to an index: 20000 * 3 / 32767 = 1, north. Only the top draw, 32767,
        // gives 3, which is pulled back to the last link.
        int32_t i = r * 3 / 32767;
        if (i == 3) i = 2;
        MATH_srand(seed);
        EXPECT_EQ(AI_EvalFunc_NETLinkChoose_C(actor, n, w, 1, 0), targets[i]) << seed;
    }
    // No waypoint gives the root, no network gives nothing, and the root itself has no entry here,
    // so nothing can be chosen from it.
    EXPECT_EQ(AI_EvalFunc_NETLinkChoose_C(actor, n, nullptr, 0, 0), root);
    EXPECT_EQ(AI_EvalFunc_NETLinkChoose_C(actor, nullptr, w, 0, 0), nullptr);
    EXPECT_EQ(AI_EvalFunc_NETLinkChoose_C(actor, n, root, 0, 0), nullptr);
}

TEST_F(Networks, CollectionVisitsACycleOnceDepthFirst) {
    OBJ_tdst_GameObject* r = Waypoint();
    OBJ_tdst_GameObject* a = Waypoint();
    OBJ_tdst_GameObject* b = Waypoint();
    OBJ_tdst_GameObject* c = Waypoint();
    NET_tdst_Network* n = Network(r);
    NET_tdst_Network* other = Network(c);
    Link(r, n, {{a}, {c}});
    Link(a, n, {{b}});
    Link(b, n, {{r}, {a}});
    // c has links only in the other network, so a walk over n must stop there.
    Link(c, other, {{r}});
    // A null start means the root. The a branch is finished before c, giving r, a, b, c; b's links
    // back to r and a add nothing.
    EXPECT_EQ(RunInt(Net(n) + "const object 0\n" + Array(0, {0, 0, 0, 0, 0}) + "func 9501\n"), 4);
    EXPECT_EQ(Element(0, 0), Word(r));
    EXPECT_EQ(Element(0, 1), Word(a));
    EXPECT_EQ(Element(0, 2), Word(b));
    EXPECT_EQ(Element(0, 3), Word(c));
    EXPECT_EQ(Element(0, 4), 0u);
    EXPECT_EQ(RunInt(Net(n) + ObjVar(b) + Array(0, {0, 0, 0, 0, 0}) + "func 9501\n"), 4);
    EXPECT_EQ(Element(0, 0), Word(b));
    // The array's size bounds the writes.
    std::memset(instance->pc_VarsBuffer + 12, 0x66, 4);
    // The array fills bytes 0 to 11, so the pattern at 12 is the first word past it. The result is
    // the number stored, not the four reachable.
    EXPECT_EQ(RunInt(Net(n) + "const object 0\n" + Array(0, {0, 0}) + "func 9501\n"), 2);
    EXPECT_EQ(Element(0, 2), 0x66666666u);
}

TEST_F(Networks, NearestWaypointPassesTheFilter) {
    OBJ_tdst_GameObject* r = Waypoint({10, 0, 0});
    OBJ_tdst_GameObject* a = Waypoint({1, 0, 0});
    OBJ_tdst_GameObject* b = Waypoint({2, 0, 0});
    OBJ_tdst_GameObject* c = Waypoint({-2, 0, 0});
    NET_tdst_Network* n = Network(r);
    Link(r, n, {{a}, {b}});
    Link(b, n, {{c}, {r}});
    r->uc_CustomBits = a->uc_CustomBits = b->uc_CustomBits = c->uc_CustomBits = 0x4;
    // a is the nearest of all but loses bit 0x4, so only the filter can keep it from winning.
    a->uc_CustomBits = 0x1;
    OBJ_tdst_GameObject* seeker = Make(objtest::kBase, V(0, 0, 0));
    // Kind 1 tests the custom bits: a fails, b and c tie and b was met first.
    EXPECT_EQ(RunObject(seeker, Net(n) + Int(0x4) + Int(0) + Int(1) + "func 9502\n"), b);
    // One shared bit passes: 0x5 meets a's 0x1, and a at distance 1 beats b at 2.
    EXPECT_EQ(RunObject(seeker, Net(n) + Int(0x5) + Int(0) + Int(1) + "func 9502\n"), a);
    EXPECT_EQ(RunObject(seeker, Net(n) + Int(0x8) + Int(0) + Int(1) + "func 9502\n"), nullptr);
    // 9506 skips the excluded waypoint for any count from 1 up.
    for (int32_t count : {1, 2}) {
        // c is reachable only through b, so exclusion bars b from being chosen but not from being
        // walked through.
        EXPECT_EQ(RunObject(seeker, Net(n) + Int(0x4) + Int(0) + Int(1) + ObjVar(b) + Int(count) + "func 9506\n"), c)
            << count;
    }
    EXPECT_EQ(RunObject(seeker, Net(n) + Int(0x4) + Int(0) + Int(1) + ObjVar(b) + Int(0) + "func 9506\n"), b);
}

TEST_F(Networks, CheapestWay) {
    OBJ_tdst_GameObject* s = Waypoint();
    OBJ_tdst_GameObject* a = Waypoint();
    OBJ_tdst_GameObject* g = Waypoint();
    OBJ_tdst_GameObject* lone = Waypoint();
    NET_tdst_Network* n = Network(s);
    Link(s, n, {{a, 1.0f}, {g, 3.0f, 0x0002}});
    Link(a, n, {{g, 1.0f}});
    // Points into the network itself, so the loop below can change the weight in place.
    NET_tdst_Link* direct = NET_FindLink(NET_FindWaypointNetwork(s, n), g);
    struct Case {
        const char* what;
        float direct_weight;
        uint16_t actor_flags;
        std::vector<OBJ_tdst_GameObject*> way;
    };
    // The detour through a costs 1.0 + 1.0 = 2.0, so the direct link loses at 3.0 and wins at 1.5.
    // It carries flag 0x2 and is open only to an actor sharing that bit; links without flags are
    // open to both actors. Ways are listed from goal to start.
    const Case cases[] = {
        {"the direct link costs 3.0", 3.0f, 0x2, {g, a, s}},
        {"the direct link costs 1.5", 1.5f, 0x2, {g, s}},
        {"the flag-gated link is closed to the actor", 1.5f, 0x1, {g, a, s}},
    };
    for (const Case& c : cases) {
        direct->f_Length = c.direct_weight;
        object->pst_Extended->uw_CustomFlags = c.actor_flags;
        const int32_t k = RunInt(Net(n) + Array(0, {0, 0, 0, 0}) + ObjVar(s, 0) + ObjVar(g, 1) + "func 9503\n");
        ASSERT_EQ(k, static_cast<int32_t>(c.way.size())) << c.what;
        for (size_t i = 0; i < c.way.size(); ++i) EXPECT_EQ(Element(0, static_cast<uint32_t>(i)), Word(c.way[i])) << c.what;
    }
    object->pst_Extended->uw_CustomFlags = 0;
    uint32_t out[4] = {};
    // Start and goal being equal is a way of one waypoint, while an unreachable goal gives 0.
    EXPECT_EQ(AI_EvalFunc_NETShortWay_C(object, n, out, s, s), 1);
    EXPECT_EQ(out[0], Word(s));
    EXPECT_EQ(AI_EvalFunc_NETShortWay_C(object, n, out, s, lone), 0);
    // A way longer than the array is cut to it, goal first.
    std::memset(instance->pc_VarsBuffer + 12, 0x66, 4);
    EXPECT_EQ(RunInt(Net(n) + Array(0, {0, 0}) + ObjVar(s, 0) + ObjVar(g, 1) + "func 9503\n"), 2);
    EXPECT_EQ(Element(0, 0), Word(g));
    EXPECT_EQ(Element(0, 2), 0x66666666u);
}

TEST_F(Networks, CheapestWayEndsWhenItsListsAreFull) {
    // Waypoints outside the world, enough to fill either list.
    std::vector<OBJ_tdst_GameObject*> w;
    // Two more than the room: a root with 1001 leaves needs 1002 waypoints.
    for (int i = 0; i < AI_C_NetShortWayRoom + 2; ++i) {
        w.push_back(OBJ_GameObject_Create(objtest::kExt | OBJ_C_IdentityFlag_Waypoints));
        w.back()->pst_Extended->pst_Links = NET_CreateLinkRecord();
    }
    // The direct body writes as many waypoints as its caller allows.
    uint32_t out[2] = {};
    // A root with 1000 leaves fits the open list; 1001 do not.
    for (int leaves : {AI_C_NetShortWayRoom, AI_C_NetShortWayRoom + 1}) {
        NET_tdst_Network* n = Network(w[0]);
        std::vector<LinkSpec> links;
        for (int i = 1; i <= leaves; ++i) links.push_back({w[static_cast<size_t>(i)]});
        Link(w[0], n, links);
        // The goal is one link from the root, yet one leaf too many makes the whole search return
        // 0.
        EXPECT_EQ(AI_EvalFunc_NETShortWay_C(object, n, out, w[0], w[1], 2), leaves == AI_C_NetShortWayRoom ? 2 : 0);
    }
    // A chain closes one waypoint a step: its 1000th waypoint is reached,
    // its 1001st would need a 1001st closed entry.
    NET_tdst_Network* chain = Network(w[0]);
    // w[0] now has an entry for each of three networks; the search follows only the one it is
    // given. The last waypoint gets none.
    for (size_t i = 0; i + 1 < w.size(); ++i) Link(w[i], chain, {{w[i + 1]}});
    // The way found has 1000 waypoints; the limit of 2 cuts what is written and returned, not the
    // search.
    EXPECT_EQ(AI_EvalFunc_NETShortWay_C(object, chain, out, w[0], w[AI_C_NetShortWayRoom - 1], 2), 2);
    EXPECT_EQ(out[0], Word(w[AI_C_NetShortWayRoom - 1]));
    EXPECT_EQ(AI_EvalFunc_NETShortWay_C(object, chain, out, w[0], w[AI_C_NetShortWayRoom], 2), 0);
    // Created directly rather than through Make, so they are removed here.
    for (OBJ_tdst_GameObject* o : w) OBJ_GameObject_Remove(o, 0);
}

}  // namespace
}  // namespace libtest
