// The network object: the next node a walker takes after its node, by the
// link's flags and the object's kind and straight choice, and the flags of
// a link.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Director/NavigationNetwork.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_net.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "fixtures/ScriptModelFixture.h"

namespace {

// Collects the texts of the diagnostic watch, which cannot capture the fixture. The tests compare
// whole texts and their number, so it is emptied before each case that counts them.
std::vector<std::string> g_reports;

// A network of three linked waypoints and one dead end, and beside it an object with the
// navigation model that is no waypoint itself. The object gets its network by hand, so the tests
// can change its kind and its choice without touching the waypoints.
class NetworkObject : public scriptmodel::ScriptModelTest {
protected:
    void SetUp() override {
        ScriptModelTest::SetUp();
        // R is the root; D is a dead end.
        SetWorldNetwork({{"R", {0, 0, 0}, {"A"}},
                         {"A", {4, 0, 0}, {"B", "R"}},
                         {"B", {8, 0, 0}, {"A"}},
                         {"D", {12, 0, 0}, {}}});
        scriptmodel::ModelObject n;
        n.name = "Net";
        n.layout = "NavigationNetwork";
        n.position = {0, 10, 0};
        Add(n);
        ASSERT_NO_FATAL_FAILURE(Load());
        net = Object("Net");
        network = AI_EvalFunc_NETOfWaypointGet_C(Object("R"));
        ASSERT_NE(network, nullptr);
        // The field holds an engine address in 32 bits, not a host pointer, so the pointer has to
        // be converted before it is stored.
        SetInt(net, "mo_Network", int32_t(plat::ToEngineAddress(network)));
        g_reports.clear();
        AI_gpfn_DiagErrorWatch = [](const char* text) { g_reports.emplace_back(text); };
    }
    void TearDown() override {
        AI_gpfn_DiagErrorWatch = nullptr;
        ScriptModelTest::TearDown();
    }
    // The result starts as the object Net, which is neither null nor a node of the network, so an
    // answer that was never written matches none of the expectations.
    OBJ_tdst_GameObject* Next(OBJ_tdst_GameObject* asked, const char* from) {
        OBJ_tdst_GameObject* out = Object("Net");
        fn_oGetNextNavigationNode(asked, &out, from ? Object(from) : nullptr);
        return out;
    }
    // The last argument clears every bit that is not set, so the link ends up with exactly these
    // flags and nothing is carried over from an earlier case. Only the direction from first to
    // second node changes.
    void Flags(const char* from, const char* to, int32_t flags) {
        AI_EvalFunc_NETLinkFlagsSet_C(network, Object(from), Object(to), flags, ~flags);
    }
    OBJ_tdst_GameObject* net = nullptr;
    NET_tdst_Network* network = nullptr;
};

TEST(NavigationNetworkLayout, TableIsSound) { EXPECT_TRUE(AI_LayoutFaults(NavigationNetwork_gst_Layout).empty()); }

TEST_F(NetworkObject, TheNextNodeFollowsTheLinkFlagsTheKindAndTheStraightChoice) {
    // Bit 1 marks a link as taken and bit 4 as looping. From B the value 1 keeps the walker at B,
    // while 5, both bits, lets it go on to A. The straight choice ignores them: from A it reaches
    // B although that link carries 1.
    const struct {
        const char* what;
        int32_t kind, straight;
        const char* from;
        int32_t flags_b_a, flags_a_b;
        const char* next;
        const char* report;  // "" for none
    } cases[] = {
        {"a link without flags: any link of the node", 0, 0, "B", 0, 0, "A", ""},
        {"taken, not looping: the walker stays", 0, 0, "B", 1, 0, "B", ""},
        {"taken and looping: the walk goes on", 0, 0, "B", 5, 0, "A", ""},
        {"looping alone is not taken", 0, 0, "B", 4, 0, "A", ""},
        {"a dead end starts again from the root", 0, 0, "D", 0, 0, "R", ""},
        {"straight: the walk's own choice, whatever the flags", 0, 1, "A", 0, 1, "B", ""},
        {"straight into a dead end", 0, 1, "D", 0, 0, nullptr, "AI Error: Network Navigation hit a snag. Should loop"},
        {"no network: the node given back", 2, 0, "B", 0, 0, "B", "AI Error: Invalid Navigation query"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetInt(net, "mi_Kind", c.kind);
        SetInt(net, "mb_Straight", c.straight);
        Flags("B", "A", c.flags_b_a);
        Flags("A", "B", c.flags_a_b);
        g_reports.clear();
        EXPECT_EQ(Next(net, c.from), c.next ? Object(c.next) : nullptr);
        EXPECT_EQ(g_reports, std::string(c.report).empty() ? std::vector<std::string>{}
                                                             : std::vector<std::string>{c.report});
    }
}

TEST_F(NetworkObject, ANullNodeIsReportedAndTheWalkStartsAtTheRoot) {
    EXPECT_EQ(Next(net, nullptr), Object("R"));
    // Only the first report is compared; the walk may add others after it.
    ASSERT_FALSE(g_reports.empty());
    EXPECT_EQ(g_reports[0], "AI Error: There should not be a NULL node");
}

TEST_F(NetworkObject, ANetworksRootWithoutTheModelAnswersForItsNetwork) {
    Flags("B", "A", 1);
    // R has no navigation model and therefore no kind or straight choice. The link's flags alone
    // decide: 1 keeps the walker at B, 0 sends it to A.
    EXPECT_EQ(Next(Object("R"), "B"), Object("B"));
    Flags("B", "A", 0);
    EXPECT_EQ(Next(Object("R"), "B"), Object("A"));
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(NetworkObject, LinkFlagsOnlyForLinkedNodesOfANormalNetwork) {
    // A value other than zero, so that the zeros expected below mean a refusal and not merely a
    // link without flags. With kind 2 even the linked pair gives 0.
    Flags("A", "B", 6);
    const struct {
        const char* what;
        int32_t kind;
        const char* from;
        const char* to;
        int32_t flags;
    } cases[] = {
        {"linked", 0, "A", "B", 6},
        {"not linked", 0, "B", "R", 0},
        {"no second node", 0, "A", nullptr, 0},
        {"no network", 2, "A", "B", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetInt(net, "mi_Kind", c.kind);
        int32_t out = -1;
        NavigationNetwork_fn_iGetLinkFlags(net, &out, Object(c.from), c.to ? Object(c.to) : nullptr);
        EXPECT_EQ(out, c.flags);
    }
}

TEST_F(NetworkObject, StartTakesNoMessagesAndWidensTheRadiusOfAnObjectWithoutNetwork) {
    const struct {
        int32_t kind;
        float radius, after;
    } cases[] = {{2, 3.0f, 8.0f}, {2, 12.0f, 12.0f}, {0, 3.0f, 3.0f}};
    // Kind 2 gets a radius of at least 8: 3 becomes 8, while 12 is already larger and stays. Kind
    // 0 keeps its 3.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind * 100 + c.radius);
        SetInt(net, "mi_Kind", c.kind);
        SetFloat(net, "mf_Radius", c.radius);
        // The bit is set by hand before each run, so finding it cleared afterwards is the work of
        // the start function.
        AI_EvalFunc_OBJIdentityFlagsSet_C(net, 0x8000, 0);
        RunAs(net, NavigationNetwork_trk_Start, 0);
        EXPECT_EQ(GetFloat(net, "mf_Radius"), c.after);
        EXPECT_EQ(net->ul_IdentityFlags & 0x8000u, 0u);
    }
    // Not a waypoint of a network: it names none.
    SetInt(net, "mi_Kind", 0);
    RunAs(net, NavigationNetwork_trk_Start, 0);
    // SetUp had stored a network in this field, so the zero was written by the start function.
    EXPECT_EQ(GetInt(net, "mo_Network"), 0);
}

}  // namespace
