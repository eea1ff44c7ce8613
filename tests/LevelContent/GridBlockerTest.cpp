// Grid blockers: block and unblock messages raise and lower the cells under
// the blocker's box by its kind; configured ids, automatic changes, a world
// without a grid, and a change the grid refuses.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameScripts/LevelContent/LVLgridBlocker.h"
#include "LevelFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"

namespace {

class GridBlockers : public leveltest::LevelTest {
protected:
    // A 16 x 16 grid over -8..8; the blocker at (1.5, 1.5, 0) with a box of
    // one metre each way (the cells from (1, 1) to (2, 2)).
    void Build(std::vector<std::string> values, bool grid = true, const char* box = "-0.5 -0.5 0 0.5 0.5 1") {
        if (grid) SetWorldGrid("origin = -8 -8\nheight = 0\nblocks = 2 2\nblock_size = 8\nwindow = 2 2");
        AddGameState();
        scriptmodel::ModelObject o;
        o.name = "Blocker";
        o.layout = "GridBlocker";
        o.position = {1.5f, 1.5f, 0.0f};
        o.tracks[0] = GridBlocker_C_Key_trk_Init;
        o.functions = {GridBlocker_C_Key_trk_Messages, GridBlocker_C_Key_trk_Start};
        o.values = std::move(values);
        o.fields = std::string("box = ") + box;
        Add(o);
        ASSERT_NO_FATAL_FAILURE(Load());
        blocker = Object("Blocker");
        RunFrames(1);
        RunAs(blocker, GridBlocker_trk_Start, 0);
        RunFrames(1);
    }
    void Send(int32_t type, int32_t id = 0) {
        AI_EvalFunc_MSGSendId_C(blocker, type, id);
        RunFrames(1);
    }
    int Cell(float x, float y) {
        const MATH_tdst_Vector p{x, y, 0.0f};
        return AI_EvalFunc_GRIDCellGet_C(&p);
    }
    int Blocked() { return GetInt(blocker, "mi_Blocked"); }

    OBJ_tdst_GameObject* blocker = nullptr;
};

TEST_F(GridBlockers, TheKindDecidesHowMuchTheCellsChange) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_BlockMessage 110", "mi_UnblockMessage 111"}));
    EXPECT_FLOAT_EQ(GetVector(blocker, "mv_BoxMin").x, 1.0f);
    EXPECT_FLOAT_EQ(GetVector(blocker, "mv_BoxMax").y, 2.0f);
    const struct {
        int kind, raised, lowered;
    } cases[] = {
        {1, 24, 0},
        {0, 0, 0},
        // 32 is the wall value, which the grid keeps once written.
        {2, 32, 32},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        SetInt(blocker, "mi_BlockKind", c.kind);
        Send(110);
        EXPECT_EQ(Blocked(), 1);
        for (float x : {1.2f, 2.2f}) EXPECT_EQ(Cell(x, 1.5f), c.raised) << x;
        EXPECT_EQ(Cell(4.5f, 4.5f), 0);
        // A second block while blocked changes nothing.
        Send(110);
        EXPECT_EQ(Cell(1.2f, 1.5f), c.raised);
        Send(111);
        EXPECT_EQ(Blocked(), 0);
        EXPECT_EQ(Cell(1.2f, 1.5f), c.lowered);
        Send(111);
        EXPECT_EQ(Cell(1.2f, 1.5f), c.lowered);
    }
}

TEST_F(GridBlockers, ConfiguredIdsAndSharedTypes) {
    // Type 300 with id 7 blocks; type 300 of any id would unblock, but a block
    // request is never read as an unblock.
    ASSERT_NO_FATAL_FAILURE(Build({"mi_BlockKind 1", "mi_BlockMessage " + std::to_string((7 << 16) | 300),
                                   "mi_UnblockMessage 300"}));
    Send(300, 6);
    EXPECT_EQ(Blocked(), 0);
    Send(300, 7);
    EXPECT_EQ(Blocked(), 1);
    Send(300, 0);
    Send(300, 7);
    EXPECT_EQ(Blocked(), 1);
    EXPECT_EQ(Cell(1.2f, 1.5f), 24);
}

TEST_F(GridBlockers, AutomaticChangesAndTheStartBlockedFlag) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_BlockKind 1", "mi_BlockMessage 999999", "mi_UnblockMessage 999999",
                                   "mf_AutoUnblockDelay 0.5", "mi_StartBlocked 1"}));
    EXPECT_EQ(GetInt(blocker, "mi_BlockMessage"), 110);
    EXPECT_EQ(GetInt(blocker, "mi_UnblockMessage"), 111);
    EXPECT_EQ(GetInt(blocker, "mi_AutoBlock"), 1);
    EXPECT_EQ(Blocked(), 1);
    EXPECT_EQ(Cell(1.2f, 1.5f), 24);
    // Without a block delay it stays unblocked once it lets go.
    RunFrames(40);
    EXPECT_EQ(Blocked(), 0);
    EXPECT_EQ(Cell(1.2f, 1.5f), 0);
    RunFrames(60);
    EXPECT_EQ(Blocked(), 0);
}

TEST_F(GridBlockers, WithoutAGridMessagesAreDropped) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_BlockKind 1", "mi_BlockMessage 110", "mi_UnblockMessage 111"}, false));
    Send(110);
    EXPECT_EQ(Blocked(), 0);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(blocker), 0);
}

TEST_F(GridBlockers, ARefusedChangeLeavesTheBlockerAndTheCellsAsTheyWere) {
    // A box of 16 x 16 cells is more than the grid changes at once.
    ASSERT_NO_FATAL_FAILURE(Build({"mi_BlockKind 1", "mi_BlockMessage 110", "mi_UnblockMessage 111"}, true,
                                  "-9.4 -9.4 0 6.4 6.4 1"));
    const float before = GetFloat(blocker, "mf_LastChange");
    RunFrames(3);
    Send(110);
    EXPECT_EQ(Blocked(), 0);
    EXPECT_EQ(GetFloat(blocker, "mf_LastChange"), before);
    EXPECT_EQ(Cell(1.2f, 1.5f), 0);
    EXPECT_EQ(ReportsOf(GridBlocker_sz_Refused), 1);
    // So an unblock lowers nothing.
    Send(111);
    EXPECT_EQ(Cell(1.2f, 1.5f), 0);
}

}  // namespace
