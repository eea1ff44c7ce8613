// The sea gate's grid blocker in play: while the gate is shut (hidden, before
// the lever is pulled) the navigation cells along it stand 24 higher than
// before; the lever's press (Space, harbour-voice.input) opens
// the way and lowers them again.

#include <cstdint>

#include "GameScripts/LevelContent/LVLgridBlocker.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "ScriptedHarbour.h"

namespace sampletest {
namespace {

class SampleSeaGateBlocker : public ScriptedHarbour {};

TEST_F(SampleSeaGateBlocker, TheShutGatesCellsStandRaisedUntilTheLeverOpensTheWay) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    OBJ_tdst_GameObject* blocker = Loaded("SeaGateBlocker");
    ASSERT_NE(blocker, nullptr);
    ASSERT_GE(AI_EvalFunc_GRIDCountGet_C(), 1);
    // The cells along the gate (x -10 to -6 at y 2.5), and the row south of
    // the wall before it, which nothing raises.
    auto along = [](float x) {
        const MATH_tdst_Vector at{x, 2.5f, 0.0f};
        return AI_EvalFunc_GRIDCellGet_C(&at);
    };
    auto beside = [](float x) {
        const MATH_tdst_Vector at{x, 0.5f, 0.0f};
        return AI_EvalFunc_GRIDCellGet_C(&at);
    };
    const float xs[] = {-9.5f, -8.5f, -7.5f, -6.5f};
    ASSERT_NO_FATAL_FAILURE(PlayInput("harbour-voice.input"));
    StepTo(200);
    int32_t shut[4];
    for (int i = 0; i < 4; ++i) {
        shut[i] = along(xs[i]);
        EXPECT_GE(shut[i], 24) << "the cell at x " << xs[i] << " is not raised";
    }
    EXPECT_EQ(AI_EvalFunc_GRIDCellGet_C(&blocker->pst_Matrices[0].T), shut[2]);
    const int32_t south = beside(-8.5f);

    // The lever's press opens the way: each cell 24 lower, nothing else moved.
    ASSERT_TRUE(StepUntil(400, [&] { return along(-8.5f) != shut[1]; })) << "the press never lowered them";
    StepTo(frame_ + 10);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(along(xs[i]), shut[i] - 24) << "at x " << xs[i];
    EXPECT_EQ(beside(-8.5f), south);
}

}  // namespace
}  // namespace sampletest
