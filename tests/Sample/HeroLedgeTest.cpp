// The harbour's hero at his wall, under the sample's own input script
// (hero-ledge.input) on a steady 1/60 s clock: a hop on the spot, the run
// to the wall, the jump that catches its ledge, the shimmy, letting go,
// the climb to the top and the run off it over the low crate, judged by his
// model's state and his place.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <SDL.h>

#include "GameScripts/Hero/TarvoLayout.h"
#include "HarbourInProcess.h"
#include "ScriptedHarbour.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/Sdk/Sources/INOut/INOjoystick.h"
#include "PCShell/PCwindow.h"
#include "Platform/Input/InputScript.h"

namespace sampletest {
namespace {

// Where the harbour's wall stands: its front face, the ledge on it and its
// top; the crate against its west end, and its top.
constexpr float kWallFaceY = -3.6f;
constexpr float kLedgeZ = 2.3f;
constexpr float kWallWestX = 7.2f;
constexpr float kCrateWestX = 6.0f;
constexpr float kCrateTopZ = 1.2f;
// The quay's east edge, and the stones at the water's edge below it.
constexpr float kQuayEastX = 10.0f;
constexpr float kWaterEdgeZ = -7.0f;
// His hands hold the ledge 1.4 above his feet.
constexpr float kHangZ = kLedgeZ - 1.4f;

constexpr int32_t kStanding = 3, kInTheAir = 4, kHanging = 7;
constexpr int32_t kHangMove = 1073;
constexpr int32_t kRoll = 60;

class SampleLedge : public ScriptedHarbour {
protected:
    int32_t Int(int32_t offset) const {
        int32_t v;
        std::memcpy(&v, ai_->pc_VarsBuffer + offset, sizeof v);
        return v;
    }
    int32_t State() const { return Int(Tarvo_mi_BehaviourState); }
    bool Hangs() const { return State() == kHanging && Int(Tarvo_mi_MoveId) == kHangMove; }
    const MATH_tdst_Vector& At() const { return hero_->pst_Matrices[0].T; }

    OBJ_tdst_GameObject* hero_ = nullptr;
    AI_Instance* ai_ = nullptr;
};

TEST_F(SampleLedge, TheKeyboardTakesHimUpTheWallAlongItsLedgeAndOffTheCrate) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    hero_ = Loaded("Hero");
    ASSERT_NE(hero_, nullptr);
    ai_ = AI_pst_GetInstance(hero_);
    ASSERT_NE(ai_, nullptr);
    ASSERT_NE(ai_->pc_VarsBuffer, nullptr);

    ASSERT_NO_FATAL_FAILURE(PlayInput("hero-ledge.input"));

    // The hop at 160: up in the air, and on his feet again within a second,
    // where he stood.
    StepTo(159);
    ASSERT_EQ(State(), kStanding);
    ASSERT_TRUE(StepUntil(170, [&] { return State() == kInTheAir; })) << "no hop";
    float top = 0.0f;
    EXPECT_TRUE(StepUntil(220, [&] {
        if (At().z > top) top = At().z;
        return State() == kStanding;
    })) << "the hop never landed";
    EXPECT_GT(top, 0.5f);
    EXPECT_NEAR(At().z, 0.0f, 0.02f);

    // The run round the camera, east along the quay's south side and north
    // to the wall keeps his feet on the quay.
    int lost_ground = 0;
    while (frame_ < 979) {
        Step();
        if (State() != kStanding && !lost_ground) lost_ground = frame_;
    }
    EXPECT_EQ(lost_ground, 0) << "in state " << State() << " at " << At().x << " " << At().y;
    EXPECT_NEAR(At().y, kWallFaceY - 0.5f, 0.15f) << "not at the wall";
    EXPECT_GT(At().x, kWallWestX + 0.5f);

    // Space: he hangs from the ledge within a second, his hands on it, and
    // the pull does not take him off it.
    EXPECT_TRUE(StepUntil(1040, [&] { return Hangs(); })) << "no hang; state " << State();
    StepTo(1059);
    EXPECT_TRUE(Hangs());
    EXPECT_NEAR(At().z, kHangZ, 0.05f);
    const float hung_at = At().x;

    // W held: further along the ledge, east, still hanging.
    StepTo(1162);
    EXPECT_TRUE(Hangs());
    EXPECT_GT(At().x, hung_at + 0.5f);
    EXPECT_NEAR(At().z, kHangZ, 0.05f);

    // C: he lets go and lands on the quay below.
    EXPECT_TRUE(StepUntil(1220, [&] { return State() == kInTheAir; })) << "he did not let go";
    EXPECT_TRUE(StepUntil(1259, [&] { return State() == kStanding; })) << "no landing";
    EXPECT_NEAR(At().z, 0.0f, 0.02f);

    // Space: the ledge again; Space: he climbs up and stands on the top.
    EXPECT_TRUE(StepUntil(1320, [&] { return Hangs(); })) << "no second hang";
    StepTo(1339);
    EXPECT_TRUE(Hangs());
    EXPECT_TRUE(StepUntil(1439, [&] { return State() == kStanding && At().z > kLedgeZ - 0.05f; }))
        << "not on top: state " << State() << " at height " << At().z;
    EXPECT_NEAR(At().z, kLedgeZ, 0.05f);
    EXPECT_GT(At().y, kWallFaceY);

    // S and A held: west along the top at a run, off its end onto the
    // crate, and off the crate's far side to the quay: in the air, on his
    // feet on the crate, in the air again, and on his feet on the quay.
    struct Change {
        int32_t state;
        float z;
    };
    std::vector<Change> changes;
    while (frame_ < 1760) {
        Step();
        if (changes.empty() || changes.back().state != State()) changes.push_back({State(), At().z});
    }
    const auto on_crate = std::find_if(changes.begin(), changes.end(), [](const Change& c) {
        return c.state == kStanding && std::fabs(c.z - kCrateTopZ) < 0.05f;
    });
    ASSERT_NE(on_crate, changes.end()) << "he never stood on the crate";
    EXPECT_TRUE(std::any_of(changes.begin(), on_crate, [](const Change& c) { return c.state == kInTheAir; }))
        << "not in the air on the way down to the crate";
    const auto off_crate =
        std::find_if(on_crate, changes.end(), [](const Change& c) { return c.state == kInTheAir; });
    ASSERT_NE(off_crate, changes.end()) << "not in the air off the crate";
    EXPECT_LT(off_crate->z, kCrateTopZ + 0.05f);
    EXPECT_EQ(State(), kStanding);
    EXPECT_LT(At().x, kCrateWestX);
    EXPECT_NEAR(At().z, 0.0f, 0.02f);

    // D, then W held: round the camera and east off the quay's edge, 7
    // down to the stones at the water's edge; the stick still points on, so
    // he rolls out of the hard landing and keeps his life.
    const int32_t life = Int(Tarvo_mi_Life);
    bool rolled = false;
    EXPECT_TRUE(StepUntil(2260, [&] {
        rolled = rolled || AI_EvalFunc_ACTCurrentActionGet_C(hero_) == kRoll;
        return State() == kStanding && At().z < kWaterEdgeZ + 0.05f;
    })) << "not down at the water's edge: state " << State() << " at " << At().x << " " << At().z;
    EXPECT_TRUE(rolled);
    EXPECT_EQ(Int(Tarvo_mi_Life), life);
    EXPECT_NEAR(At().z, kWaterEdgeZ, 0.05f);
    EXPECT_GT(At().x, kQuayEastX);
}

}  // namespace
}  // namespace sampletest
