// The climb-node manager: reading its columns, marking nodes occupied (the
// node, the links to it, its occupant), and keeping the free nodes of the
// player's column 2.5 above and below him.

#include <string>
#include <vector>

#include "GameScripts/AIvars.h"
#include "GameScripts/Enemies/ClimbNodeManager.h"
#include "GameScripts/Enemies/DrellKomodo.h"
#include "KomodoFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

namespace {

using komodotest::KomodoTest;

MATH_tdst_Vector PositionOf(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector p{};
    AI_EvalFunc_OBJPosGet_C(o, &p);
    return p;
}

class ClimbNodes : public KomodoTest {
protected:
    void SetUp() override {
        KomodoTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Build());
        SetUpManager();
    }
    void Occupy(OBJ_tdst_GameObject* n, int32_t flag, OBJ_tdst_GameObject* occupant) {
        ClimbNodeManager_fn_SetNodeOccupied(manager, Network(), n, flag, occupant);
    }
    OBJ_tdst_GameObject* Occupant(int column, int j) {
        return GetObject(manager, "maao_Occupants", column + ClimbNodeManager_C_Columns * j);
    }
};

TEST(KomodoLayouts, TheTablesAreSoundListedAndPutTheVariablesWhereOtherModelsReadThem) {
    for (const AI_tdst_ModelLayout* t : {&DrellKomodo_gst_Layout, &ClimbNodeManager_gst_Layout}) {
        SCOPED_TRACE(t->sz_Name);
        EXPECT_EQ(AI_LayoutFaults(*t), std::vector<std::string>{});
        EXPECT_EQ(AI_pst_FindModelLayout(t->sz_Name), t);
    }
    EXPECT_EQ(DrellKomodo_gst_Layout.ul_ModelKey, 0x33000a8du);
    // The director's status getter reads the state at +24 and the flags at +80.
    EXPECT_EQ(AI_pst_LayoutFind(DrellKomodo_gst_Layout, "mi_SubState")->i_Offset, 24);
    EXPECT_EQ(AI_pst_LayoutFind(DrellKomodo_gst_Layout, "mi_Flags")->i_Offset, 80);
    // The columns and their node counts start at +228 and +272.
    EXPECT_EQ(ClimbNodeManager_mao_Columns_Data, 228);
    EXPECT_EQ(ClimbNodeManager_mai_NodeCounts_Data, 272);
}

TEST_F(ClimbNodes, ItsStartReadsEachColumnUpToTheFirstEmptyOne) {
    SetObject(manager, "mao_Columns", ladder, 0);
    SetObject(manager, "mao_Columns", column, 1);
    SetObject(manager, "maao_Nodes", node[2], 0);
    SetObject(manager, "maao_Nodes", nullptr, ClimbNodeManager_C_Columns);
    SetObject(manager, "maao_Nodes", node[0], 1);
    SetObject(manager, "maao_Nodes", node[1], 1 + ClimbNodeManager_C_Columns);
    // A column after the gap is not read.
    SetObject(manager, "mao_Columns", ladder, 3);
    SetInt(manager, "mi_ColumnCount", 0);
    RunAs(manager, ClimbNodeManager_trk_Init);
    EXPECT_EQ(GetInt(manager, "mi_ColumnCount"), 2);
    EXPECT_EQ(GetInt(manager, "mai_NodeCounts", 0), 1);
    EXPECT_EQ(GetInt(manager, "mai_NodeCounts", 1), 2);
    EXPECT_EQ(GetInt(manager, "mai_NodeCounts", 3), 0);
    // The ladder's line event (value 32) gives its heights; the column
    // post carries none of that value, so its heights stay.
    EXPECT_FLOAT_EQ(GetFloat(manager, "maf_ColumnBottom", 0), 0.0f);
    EXPECT_FLOAT_EQ(GetFloat(manager, "maf_ColumnTop", 0), 10.0f);
    EXPECT_FLOAT_EQ(GetFloat(manager, "maf_ColumnTop", 1), 0.0f);
    EXPECT_TRUE(Reports().empty());
    // Without columns it is reported.
    SetObject(manager, "mao_Columns", nullptr, 0);
    RunAs(manager, ClimbNodeManager_trk_Init);
    EXPECT_EQ(GetInt(manager, "mi_ColumnCount"), 0);
    EXPECT_EQ(Reports().size(), 1u);
}

TEST_F(ClimbNodes, AnOccupiedNodeIsMarkedOnItselfAndOnTheLinksToIt) {
    OBJ_tdst_GameObject* n0 = node[0];
    OBJ_tdst_GameObject* n1 = node[1];
    OBJ_tdst_GameObject* n2 = node[2];
    Occupy(n1, 1, komodo);
    EXPECT_TRUE(Marked(n1));
    EXPECT_EQ(LinkFlags(n0, n1) & 1, 1);
    EXPECT_EQ(LinkFlags(n2, n1) & 1, 1);
    EXPECT_EQ(LinkFlags(n1, n0) & 1, 0) << "the links away from it stay";
    EXPECT_EQ(LinkFlags(n1, n2) & 1, 0);
    EXPECT_EQ(Occupant(0, 1), komodo);
    EXPECT_EQ(Occupant(0, 0), nullptr);
    Occupy(n1, 0, komodo);
    EXPECT_FALSE(Marked(n1));
    EXPECT_EQ(LinkFlags(n0, n1) & 1, 0);
    EXPECT_EQ(LinkFlags(n2, n1) & 1, 0);
    EXPECT_EQ(Occupant(0, 1), nullptr) << "freed, no occupant";
}

TEST_F(ClimbNodes, ANodeOutsideItsTableChangesNothing) {
    Occupy(node[2], 1, komodo);
    EXPECT_FALSE(Marked(node[2]));
    EXPECT_EQ(LinkFlags(node[1], node[2]), 0);
    // Even with a column count past the table, whose places would run on
    // into the words after it.
    SetInt(manager, "mi_ColumnCount", 50);
    AI_Instance* vars = InstanceOf(manager);
    aivars::Ref(vars, ClimbNodeManager_maf_ColumnBottom_Data) = plat::ToEngineAddress(node[2]);
    const uint32_t header = aivars::Ref(vars, ClimbNodeManager_maao_Nodes);
    Occupy(node[2], 1, komodo);
    EXPECT_FALSE(Marked(node[2]));
    EXPECT_EQ(aivars::Ref(vars, ClimbNodeManager_maao_Nodes), header);
    // The nodes it has are still found.
    Occupy(node[1], 1, komodo);
    EXPECT_EQ(Occupant(0, 1), komodo);
}

TEST_F(ClimbNodes, TheFreeNodesOfThePlayersColumnStay2Point5AboveAndBelowHim) {
    const struct Case {
        const char* what;
        MATH_tdst_Vector player;
        bool n0_taken;
        float n0_z, n1_z;      // where the nodes end (2 and 8 untouched)
        bool n0_marked, n1_marked;
    } cases[] = {
        // Nearer the top (z 8 of 0..12): the first below, the second above.
        {"nearer the top", {3.5f, 0.0f, 7.0f}, false, 5.5f, 10.5f, false, false},
        // Nearer the bottom: the first above, the second below.
        {"nearer the bottom", {3.5f, 0.0f, 2.0f}, false, 5.5f, 0.5f, false, false},
        // No room above: the node stays and is marked taken.
        {"no room above", {3.5f, 0.0f, 9.8f}, false, 8.3f, 8.0f, false, true},
        // An occupied node is left; the next free one takes the first side.
        {"first occupied", {3.5f, 0.0f, 7.0f}, true, 2.0f, 5.5f, true, false},
        // Off the column (1.5 or more horizontally): nothing moves.
        {"off the column", {4.3f, 0.0f, 7.0f}, false, 2.0f, 8.0f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Place(node[0], {2.45f, 0.0f, 2.0f});
        Place(node[1], {2.45f, 0.0f, 8.0f});
        Occupy(node[0], 0, nullptr);
        Occupy(node[1], 0, nullptr);
        if (c.n0_taken) Occupy(node[0], 1, komodo);
        Place(hero, c.player);
        RunAs(manager, ClimbNodeManager_trk_UpdateNodes);
        EXPECT_FLOAT_EQ(PositionOf(node[0]).z, c.n0_z);
        EXPECT_FLOAT_EQ(PositionOf(node[1]).z, c.n1_z);
        if (c.n0_z != 2.0f) {
            EXPECT_FLOAT_EQ(PositionOf(node[0]).x, komodotest::kColumnX) << "on the column's axis";
        }
        EXPECT_EQ(Marked(node[0]), c.n0_marked);
        EXPECT_EQ(Marked(node[1]), c.n1_marked);
        EXPECT_EQ(Occupant(0, 1), nullptr);
    }
    // A marked node with room again is freed and moved.
    Occupy(node[0], 0, nullptr);
    Place(node[1], {2.45f, 0.0f, 8.0f});
    Occupy(node[1], 1, nullptr);
    Place(hero, {3.5f, 0.0f, 7.0f});
    RunAs(manager, ClimbNodeManager_trk_UpdateNodes);
    EXPECT_FALSE(Marked(node[1]));
    EXPECT_FLOAT_EQ(PositionOf(node[1]).z, 10.5f);
}

TEST_F(ClimbNodes, CountsPastItsTablesStopAtTenColumnsAndTwoNodes) {
    SetInt(manager, "mi_ColumnCount", 40);
    SetInt(manager, "mai_NodeCounts", 9, 0);
    AI_Instance* vars = InstanceOf(manager);
    // A word after the node table that a walk over nine nodes of column 0
    // would take as its fourth node.
    aivars::Ref(vars, ClimbNodeManager_maao_Nodes_Data + 4 * 3 * ClimbNodeManager_C_Columns) =
        plat::ToEngineAddress(node[2]);
    Place(node[2], {-3.0f, 0.0f, 5.0f});
    Place(hero, {3.5f, 0.0f, 7.0f});
    RunAs(manager, ClimbNodeManager_trk_UpdateNodes);
    EXPECT_FLOAT_EQ(PositionOf(node[0]).z, 5.5f);
    EXPECT_FLOAT_EQ(PositionOf(node[1]).z, 10.5f);
    EXPECT_FLOAT_EQ(PositionOf(node[2]).z, 5.0f) << "not one of its nodes";
    EXPECT_FLOAT_EQ(PositionOf(node[2]).x, -3.0f);
}

}  // namespace
