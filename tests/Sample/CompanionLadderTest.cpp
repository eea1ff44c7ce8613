// The companion following the hero up to the raised quay beyond the quay's
// north edge: he catches its ledge and climbs onto it, as a player at the
// keyboard would; her path joins the quay's grid to the raised quay's level
// at the ladder's foot and top, she takes hold of the ladder there, climbs
// it rung by rung and steps off over its top onto the raised quay beside him.

#include <cmath>
#include <vector>

#include "GameScripts/Companion/NALmodelLayout.h"
#include "HarbourInProcess.h"
#include "fixtures/CallRecorder.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "ScriptedHarbour.h"

namespace sampletest {
namespace {

class SampleCompanionLadder : public ScriptedHarbour {
protected:
    void SetUp() override {
        TestRecorder_Reset();
        ScriptedHarbour::SetUp();
    }
    void TearDown() override {
        ScriptedHarbour::TearDown();
        TestRecorder_Reset();
    }
    MATH_tdst_Vector PathPoint(int i) const { return Var<MATH_tdst_Vector>(her_, Nalith_mv_Path + 4 + 12 * i); }
    // Her planned path holds the ladder's foot on the quay followed (towards
    // the goal, which the path lists first) by its top on the raised quay.
    bool PathTakesTheLadder() const {
        const int n = Var<int32_t>(her_, Nalith_mi_PathLength);
        for (int i = 1; i < n && i < Nalith_C_PathSize; ++i) {
            const MATH_tdst_Vector foot = PathPoint(i), top = PathPoint(i - 1);
            if (std::fabs(foot.x + 3.5f) < 0.01f && std::fabs(foot.y - 9.5f) < 0.01f && foot.z == 0.0f &&
                std::fabs(top.x + 3.5f) < 0.01f && std::fabs(top.y - 10.5f) < 0.01f && std::fabs(top.z - 2.3f) < 0.01f)
                return true;
        }
        return false;
    }
    OBJ_tdst_GameObject* her_ = nullptr;
    OBJ_tdst_GameObject* hero_ = nullptr;
};

TEST_F(SampleCompanionLadder, SheFollowsTheHeroUpTheLadder) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    her_ = Loaded("Companion");
    hero_ = Loaded("Hero");
    OBJ_tdst_GameObject* ladder = Loaded("Ladder");
    ASSERT_NE(her_, nullptr);
    ASSERT_NE(hero_, nullptr);
    ASSERT_NE(ladder, nullptr);
    ASSERT_NO_FATAL_FAILURE(PlayInput("companion-ladder.input"));

    // He catches the raised quay's ledge and climbs onto its top.
    const bool up = StepUntil(1300, [&] {
        const MATH_tdst_Vector& p = hero_->pst_Matrices[0].T;
        return p.y > 10.0f && std::fabs(p.z - 2.3f) < 0.05f;
    });
    ASSERT_TRUE(up) << "the hero at " << hero_->pst_Matrices[0].T.x << " " << hero_->pst_Matrices[0].T.y << " "
                    << hero_->pst_Matrices[0].T.z;

    // She walks to the ladder's foot by a path through its two cells and
    // takes hold of it (40), climbs a rung at a time (37 and 38 by turns)
    // and steps off over the top (43 after 38, 44 after 37).
    bool planned = false;
    std::vector<int32_t> seen;
    MATH_tdst_Vector held{}, facing{};
    float off_at = -1.0f;  // her height as she starts off the top
    StepUntil(frame_ + 1200, [&] {
        planned = planned || PathTakesTheLadder();
        const int32_t a = AI_EvalFunc_ACTCurrentActionGet_C(her_);
        if (a == 40 || a == 37 || a == 38 || a == 43 || a == 44) {
            if (seen.empty() || seen.back() != a) seen.push_back(a);
            if (a == 40) {
                held = her_->pst_Matrices[0].T;
                facing = {-her_->pst_Matrices[0].Jx, -her_->pst_Matrices[0].Jy, 0.0f};
            }
            if ((a == 43 || a == 44) && off_at < 0.0f) off_at = her_->pst_Matrices[0].T.z;
        }
        return !seen.empty() && (seen.back() == 43 || seen.back() == 44);
    });
    EXPECT_TRUE(planned) << "her path joins the two levels at the ladder";
    ASSERT_GE(seen.size(), 4u) << "ladder actions seen: " << seen.size();
    EXPECT_EQ(seen[0], 40);
    for (size_t i = 1; i + 1 < seen.size(); ++i) {
        EXPECT_TRUE(seen[i] == 37 || seen[i] == 38) << i << ": " << seen[i];
        EXPECT_NE(seen[i], seen[i - 1]) << "the rungs go by turns";
    }
    EXPECT_EQ(seen.back(), seen[seen.size() - 2] == 37 ? 44 : 43);
    // Half a metre out from the ladder's line, facing it.
    const MATH_tdst_Vector& foot = ladder->pst_Matrices[0].T;
    EXPECT_NEAR(held.x, foot.x, 0.05f);
    EXPECT_NEAR(held.y, foot.y - 0.1f - 0.5f, 0.05f);
    EXPECT_GT(facing.y, 0.9f);
    // Each rung lifts her its half metre, none of it lost between moves.
    EXPECT_NEAR(off_at, 0.5f * static_cast<float>(seen.size() - 2), 0.05f);

    // Off the top she stands on the raised quay, near him.
    StepTo(frame_ + 240);
    const MATH_tdst_Vector& n = her_->pst_Matrices[0].T;
    const MATH_tdst_Vector& h = hero_->pst_Matrices[0].T;
    EXPECT_NEAR(n.z, 2.3f, 0.05f);
    EXPECT_GT(n.y, 10.0f);
    EXPECT_LT(std::hypot(n.x - h.x, n.y - h.y), 3.75f);
}

}  // namespace
}  // namespace sampletest
