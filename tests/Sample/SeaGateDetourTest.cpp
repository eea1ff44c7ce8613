// The companion's way past the shut sea gate: from the quay before the gate
// to the ground behind it, her path goes round the gate wall's east end
// while the gate's blocker raises the gate's cells; once the lever's press
// (harbour-voice.input) lowers them, her path goes through the gate.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "GameScripts/Companion/NALmodelLayout.h"
#include "GameScripts/Companion/NALpath.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "ScriptedHarbour.h"

namespace sampletest {
namespace {

struct Way {
    MATH_tdst_Vector from, to;
};

class SampleGateDetour : public ScriptedHarbour {
protected:
    // Her plan from `from` to `to`, as her model makes it: the path's
    // points, destination first.
    std::vector<MATH_tdst_Vector> Plan(const Way& w) {
        AI_EvalFunc_OBJPosSet_C(her_, &w.from);
        // Facing her destination, as she turns to it.
        const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
        const float dx = w.to.x - w.from.x, dy = w.to.y - w.from.y, len = std::hypot(dx, dy);
        const MATH_tdst_Vector sight{dx / len, dy / len, 0.0f};
        AI_EvalFunc_OBJSightBankingSet_C(her_, &sight, &up);
        Nalith_fn_PlanPathTo(her_, &w.to);
        const AI_Instance* ai = AI_pst_GetInstance(her_);
        int32_t n = 0;
        std::memcpy(&n, ai->pc_VarsBuffer + Nalith_mi_PathLength, sizeof n);
        std::vector<MATH_tdst_Vector> path(size_t(n > 0 ? n : 0));
        if (n > 0) std::memcpy(path.data(), ai->pc_VarsBuffer + Nalith_Data(Nalith_mv_Path), path.size() * sizeof path[0]);
        return path;
    }
    // Whether a point lies in a cell the blocker's box covers.
    bool InGate(const MATH_tdst_Vector& p) const {
        return std::floor(p.x) >= std::floor(lo_.x) && std::floor(p.x) <= std::floor(hi_.x) &&
               std::floor(p.y) >= std::floor(lo_.y) && std::floor(p.y) <= std::floor(hi_.y);
    }
    bool Crosses(const std::vector<MATH_tdst_Vector>& path) const {
        for (const MATH_tdst_Vector& p : path)
            if (InGate(p)) return true;
        return false;
    }

    OBJ_tdst_GameObject* her_ = nullptr;
    MATH_tdst_Vector lo_{}, hi_{};
};

TEST_F(SampleGateDetour, HerPathGoesRoundTheShutGateAndThroughItOnceTheLeverOpensIt) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    her_ = Loaded("Companion");
    OBJ_tdst_GameObject* blocker = Loaded("SeaGateBlocker");
    ASSERT_NE(her_, nullptr);
    ASSERT_NE(blocker, nullptr);
    ASSERT_NE(AI_pst_GetInstance(her_), nullptr);
    // The blocker's cells: its box about where it stands.
    const MATH_tdst_Vector at = blocker->pst_Matrices[0].T;
    lo_ = {at.x - 2.0f, at.y - 0.01f, 0.0f};
    hi_ = {at.x + 2.0f, at.y + 0.01f, 0.0f};
    ASSERT_NO_FATAL_FAILURE(PlayInput("harbour-voice.input"));

    StepTo(200);

    // From the quay before the gate to the ground behind it, near and far
    // from the wall's east end.
    const Way ways[] = {
        {{-9.5f, -1.5f, 0.0f}, {-7.5f, 4.5f, 0.0f}},
        {{-7.5f, 0.5f, 0.0f}, {-5.5f, 4.5f, 0.0f}},
        {{-3.5f, -1.5f, 0.0f}, {-9.5f, 4.5f, 0.0f}},
    };
    for (const Way& w : ways) {
        SCOPED_TRACE(testing::Message() << "from " << w.from.x << " " << w.from.y);
        const std::vector<MATH_tdst_Vector> path = Plan(w);
        ASSERT_FALSE(path.empty()) << "no path";
        EXPECT_EQ(std::floor(path.front().x), std::floor(w.to.x));
        EXPECT_EQ(std::floor(path.front().y), std::floor(w.to.y));
        EXPECT_FALSE(Crosses(path)) << "through the shut gate";
        float east = path.front().x;
        for (const MATH_tdst_Vector& p : path) east = std::max(east, p.x);
        EXPECT_GT(east, -1.0f) << "not round the wall's east end";
    }

    // The lever's press lowers the cells: the way through the gate is the
    // short one again.
    const MATH_tdst_Vector gate{-8.5f, 2.5f, 0.0f};
    const int32_t shut = AI_EvalFunc_GRIDCellGet_C(&gate);
    ASSERT_GE(shut, 24);
    ASSERT_TRUE(StepUntil(400, [&] { return AI_EvalFunc_GRIDCellGet_C(&gate) != shut; })) << "the press never lowered them";
    for (const Way& w : ways) {
        SCOPED_TRACE(testing::Message() << "from " << w.from.x << " " << w.from.y);
        const std::vector<MATH_tdst_Vector> path = Plan(w);
        ASSERT_FALSE(path.empty()) << "no path";
        EXPECT_TRUE(Crosses(path)) << "still round the open gate";
        for (const MATH_tdst_Vector& p : path) EXPECT_LT(p.x, -1.0f) << "round the wall's east end";
    }
}

}  // namespace
}  // namespace sampletest
