// The harbour's hero at the mooring post near the quay's north end, under
// the sample's own input script (hero-climb.input) on a steady 1/60 s
// clock: he runs into the post and takes hold of it, climbs it, and jumps
// off back to the quay, judged by his model's state and his place.

#include <algorithm>
#include <cmath>
#include <cstring>

#include <SDL.h>

#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoState.h"
#include "HarbourInProcess.h"
#include "ScriptedHarbour.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_rope.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFsimulation.h"
#include "Libraries/Sdk/Sources/INOut/INOjoystick.h"
#include "PCShell/PCwindow.h"
#include "Platform/Input/InputScript.h"

namespace sampletest {
namespace {

constexpr int32_t kStanding = 3, kInTheAir = 4, kOnWall = 5, kHanging = 7, kOnLedge = 8, kOnColumn = 9, kOnBeam = 15;
constexpr int32_t kBeamMove = 1501, kLedgeMove = 1073;
// The course's beam (its line along x = -7.5, 0.3 high) and the face of the
// high wall towards the quay.
constexpr float kBeamX = -7.5f, kBeamTop = 0.3f, kWallFace = 9.8f;
constexpr int32_t kColumnMove = 1093;
// The narrow ledge at the quay's north edge: its line along x = -0.9, 0.3
// high; from y = 9.0 its end is near enough to step off.
constexpr float kLedgeX = -0.9f, kLedgeTop = 0.3f, kLedgeStepOff = 8.95f;
constexpr int32_t kLedgeShimmyMove = 1081, kSidlePlus = 199, kSidleMinus = 200;
constexpr int32_t kJumpOff = 249;
constexpr int32_t kMoving = 1031;
// The mooring post's axis, and how near his feet come to it when he walks
// into it (his body's radius and its own).
constexpr float kPostX = 5.8f, kPostY = 9.1f;
constexpr float kReach = 0.85f;
// The low wall near the quay's east edge: its middle, the way across it
// (unit, from the side the camera sees), its half thickness and its top;
// 366 is the climb onto an edge up to 1.5 high.
constexpr float kLowWallX = 8.6f, kLowWallY = 2.5f, kAcrossX = 0.667f, kAcrossY = 0.745f;
constexpr float kLowWallHalf = 0.15f, kLowWallTop = 1.0f;
constexpr int32_t kLowClimb = 366, kClimbMove = 1033;
// The crane's rope off the quay's south edge: the hook it hangs from, and
// where the hero stands at the edge facing it.
constexpr float kHookX = -4.0f, kHookY = -10.9f, kHookZ = 5.2f, kRopeEdgeY = -9.6f;
constexpr int32_t kRopeMove = 1092, kSwingFromRest = 266, kRopeJumpOff = 268;

class SampleClimb : public ScriptedHarbour {
protected:
    int32_t Int(int32_t offset) const {
        int32_t v;
        std::memcpy(&v, ai_->pc_VarsBuffer + offset, sizeof v);
        return v;
    }
    float Float(int32_t offset) const {
        float v;
        std::memcpy(&v, ai_->pc_VarsBuffer + offset, sizeof v);
        return v;
    }
    int32_t State() const { return Int(Tarvo_mi_BehaviourState); }
    int32_t Action() const { return AI_EvalFunc_ACTCurrentActionGet_C(hero_); }
    const MATH_tdst_Vector& At() const { return hero_->pst_Matrices[0].T; }
    AI_Function* Track() const { return ai_->apst_Tracks[2]; }
    static AI_Function* Fn(uint32_t key) {
        const uint32_t a = AI_ResolveKey(AI_C_Type_Function, key);
        return a == key ? nullptr : static_cast<AI_Function*>(plat::FromEngineAddress(a));
    }

    OBJ_tdst_GameObject* hero_ = nullptr;
    AI_Instance* ai_ = nullptr;
};

TEST_F(SampleClimb, TheKeyboardTakesHimUpThePostAndOffIt) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    hero_ = Loaded("Hero");
    ASSERT_NE(hero_, nullptr);
    ai_ = AI_pst_GetInstance(hero_);
    ASSERT_NE(ai_, nullptr);
    ASSERT_NE(ai_->pc_VarsBuffer, nullptr);

    ASSERT_NO_FATAL_FAILURE(PlayInput("hero-climb.input"));

    // W from 200 (with D for three seconds): he walks north-east, then
    // north-north-east into the post and takes hold of it within a second of
    // reaching it.
    StepTo(199);
    ASSERT_EQ(State(), kStanding);
    int reached = 0;
    ASSERT_TRUE(StepUntil(780, [&] {
        const float dx = At().x - kPostX, dy = At().y - kPostY;
        if (!reached && std::sqrt(dx * dx + dy * dy) < kReach) reached = frame_;
        return State() == kOnColumn && Int(Tarvo_mi_MoveId) == kColumnMove;
    })) << "no hold; state " << State() << " at " << At().x << " " << At().y;
    ASSERT_NE(reached, 0);
    EXPECT_LE(frame_ - reached, 60);
    const float held_at = At().z;

    // W still held: he climbs; at its release he is higher and still on it.
    StepTo(799);
    EXPECT_EQ(State(), kOnColumn);
    EXPECT_GT(At().z, held_at + 0.5f);
    StepTo(859);
    EXPECT_EQ(State(), kOnColumn);
    const float before_jump = At().z;
    EXPECT_GT(before_jump, held_at + 0.5f) << "he slid down while holding on";

    // Space: he jumps off with 249, then lands and moves on foot again.
    EXPECT_TRUE(StepUntil(870, [&] { return State() == kInTheAir && Action() == kJumpOff; }))
        << "state " << State() << " action " << Action();
    EXPECT_TRUE(StepUntil(980, [&] { return State() == kStanding; })) << "state " << State();
    EXPECT_EQ(Int(Tarvo_mi_MoveId), kMoving);
    EXPECT_NEAR(At().z, 0.0f, 0.02f);
}

// The beam at the quay's north-west (hero-course.input): he walks onto it
// and stands on it (state 15, move 1501); D held across it tips him off to
// a hang under it (state 7).
TEST_F(SampleClimb, TheKeyboardTakesHimOntoTheBeamAndTipsHimOffIt) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    hero_ = Loaded("Hero");
    ASSERT_NE(hero_, nullptr);
    ai_ = AI_pst_GetInstance(hero_);
    ASSERT_NE(ai_, nullptr);
    ASSERT_NE(ai_->pc_VarsBuffer, nullptr);
    ASSERT_NO_FATAL_FAILURE(PlayInput("hero-course.input"));

    StepTo(199);
    ASSERT_EQ(State(), kStanding);
    ASSERT_TRUE(StepUntil(1019, [&] { return State() == kOnBeam; }))
        << "not on the beam; state " << State() << " at " << At().x << " " << At().y;
    EXPECT_EQ(Int(Tarvo_mi_MoveId), kBeamMove);
    // On the beam's line, standing on its top.
    StepTo(1019);
    EXPECT_EQ(State(), kOnBeam);
    EXPECT_NEAR(At().x, kBeamX, 0.05f);
    EXPECT_NEAR(At().z, kBeamTop, 0.05f);
    // D from 1020: within a second and a half he is off it, hanging.
    EXPECT_TRUE(StepUntil(1110, [&] { return State() == kHanging; })) << "state " << State();
    EXPECT_GE(frame_, 1020 + 50) << "he keeps his balance for most of a second";
}

// The high wall on the quay's north edge (hero-wall.input): running at it
// with the action button held (from 790) he runs up it (state 5) and hangs
// from its ledge (state 7, move 1073), off the ground against its face.
TEST_F(SampleClimb, TheActionButtonRunsHimUpTheHighWallToItsLedge) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    hero_ = Loaded("Hero");
    ASSERT_NE(hero_, nullptr);
    ai_ = AI_pst_GetInstance(hero_);
    ASSERT_NE(ai_, nullptr);
    ASSERT_NE(ai_->pc_VarsBuffer, nullptr);
    ASSERT_NO_FATAL_FAILURE(PlayInput("hero-wall.input"));

    StepTo(199);
    ASSERT_EQ(State(), kStanding);
    ASSERT_TRUE(StepUntil(940, [&] { return State() == kOnWall; })) << "state " << State();
    EXPECT_TRUE(StepUntil(frame_ + 60, [&] { return State() == kHanging && Int(Tarvo_mi_MoveId) == kLedgeMove; }))
        << "state " << State() << " move " << Int(Tarvo_mi_MoveId);
    StepTo(990);
    EXPECT_EQ(State(), kHanging);
    EXPECT_GT(At().z, 1.0f) << "off the ground";
    EXPECT_NEAR(At().y, kWallFace - 0.5f, 0.1f) << "against the wall";
}

// The narrow ledge at the quay's north edge (hero-narrow.input): walked
// into along it he steps onto it (state 8, move 1081) on its line; D held
// sidles him north along it, and at its end he steps off onto his feet
// (state 3).
TEST_F(SampleClimb, TheKeyboardTakesHimAlongTheNarrowLedgeAndOffItsEnd) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    hero_ = Loaded("Hero");
    ASSERT_NE(hero_, nullptr);
    ai_ = AI_pst_GetInstance(hero_);
    ASSERT_NE(ai_, nullptr);
    ASSERT_NE(ai_->pc_VarsBuffer, nullptr);
    ASSERT_NO_FATAL_FAILURE(PlayInput("hero-narrow.input"));

    StepTo(199);
    ASSERT_EQ(State(), kStanding);
    ASSERT_TRUE(StepUntil(799, [&] { return State() == kOnLedge; }))
        << "not on the ledge; state " << State() << " at " << At().x << " " << At().y;
    EXPECT_EQ(Int(Tarvo_mi_MoveId), kLedgeShimmyMove);
    StepTo(839);
    EXPECT_EQ(State(), kOnLedge);
    EXPECT_NEAR(At().x, kLedgeX, 0.05f) << "on the ledge's line";
    EXPECT_NEAR(At().z, kLedgeTop, 0.05f) << "at its height";
    const float start = At().y;
    // D from 840: he sidles north along it, staying on its line.
    EXPECT_TRUE(StepUntil(880, [&] { return Action() == kSidlePlus || Action() == kSidleMinus; }))
        << "action " << Action();
    StepTo(885);
    EXPECT_EQ(State(), kOnLedge);
    EXPECT_GT(At().y, start + 0.1f);
    EXPECT_NEAR(At().x, kLedgeX, 0.05f);
    // At its end, joined to the ground, he steps off onto his feet.
    EXPECT_TRUE(StepUntil(940, [&] { return State() == kStanding; })) << "state " << State();
    EXPECT_EQ(Int(Tarvo_mi_MoveId), kMoving);
    EXPECT_GT(At().y, kLedgeStepOff);
}

// The low wall near the quay's east edge (hero-vault.input): put a metre
// before it, facing it, and walked into it, he climbs it with 366, rises
// above its top, goes over it and comes down beyond it on his feet.
TEST_F(SampleClimb, TheKeyboardVaultsHimOverTheLowWall) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    hero_ = Loaded("Hero");
    ASSERT_NE(hero_, nullptr);
    ai_ = AI_pst_GetInstance(hero_);
    ASSERT_NE(ai_, nullptr);
    ASSERT_NE(ai_->pc_VarsBuffer, nullptr);
    ASSERT_NO_FATAL_FAILURE(PlayInput("hero-vault.input"));
    // How far past the wall's middle he is, across it.
    auto across = [&] { return (At().x - kLowWallX) * kAcrossX + (At().y - kLowWallY) * kAcrossY; };
    // Placed as the game's own scripts place him.
    StepTo(200);
    const MATH_tdst_Vector place{kLowWallX - kAcrossX, kLowWallY - kAcrossY, 0.0f}, facing{kAcrossX, kAcrossY, 0.0f};
    Tarvo_fn_PlaceAt(hero_, &place, &facing);

    StepTo(259);
    ASSERT_EQ(State(), kStanding);
    ASSERT_NEAR(across(), -1.0f, 0.05f);
    ASSERT_TRUE(StepUntil(330, [&] { return Action() == kLowClimb; }))
        << "no climb; state " << State() << " at " << At().x << " " << At().y;
    EXPECT_EQ(Int(Tarvo_mi_MoveId), kClimbMove);
    EXPECT_LT(across(), -kLowWallHalf) << "he climbs from its near side";
    float highest = At().z;
    ASSERT_TRUE(StepUntil(frame_ + 90, [&] {
        highest = std::max(highest, At().z);
        return Action() != kLowClimb;
    })) << "the climb never ends";
    EXPECT_GT(highest, kLowWallTop) << "he rose above its top";
    EXPECT_GT(across(), kLowWallHalf) << "the climb's end finds him past the wall, not back before it";
    // He comes down beyond it and stands.
    EXPECT_TRUE(StepUntil(frame_ + 90, [&] { return State() == kStanding; })) << "state " << State();
    StepTo(frame_ + 30);
    EXPECT_EQ(State(), kStanding);
    EXPECT_GT(across(), kLowWallHalf + 0.3f) << "on the wall's far side";
    EXPECT_NEAR(At().z, 0.0f, 0.02f) << "on the quay";
}

// The crane's rope off the quay's south edge (hero-rope.input): put at the
// edge facing it, Space takes hold of it (state 9, move 1092, the hold
// track, hanging from one of its segments); the action button held swings
// him on it (the swing track, the rope carrying him to and fro); Space
// while he swings jumps him off it (268, in the air, let go).
TEST_F(SampleClimb, HeTakesTheRopeSwingsOnItAndJumpsOff) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    hero_ = Loaded("Hero");
    ASSERT_NE(hero_, nullptr);
    ai_ = AI_pst_GetInstance(hero_);
    ASSERT_NE(ai_, nullptr);
    ASSERT_NE(ai_->pc_VarsBuffer, nullptr);
    ASSERT_NO_FATAL_FAILURE(PlayInput("hero-rope.input"));
    StepTo(200);
    const MATH_tdst_Vector place{kHookX, kRopeEdgeY, 0.0f}, south{0.0f, -1.0f, 0.0f};
    Tarvo_fn_PlaceAt(hero_, &place, &south);
    StepTo(229);
    ASSERT_EQ(State(), kStanding);

    // Space: he takes hold of it, hanging from a segment of the hook's rope.
    ASSERT_TRUE(StepUntil(299, [&] { return Track() == Fn(Tarvo_C_Key_trk_HangColumnRope); }))
        << "no hold; state " << State() << " action " << Action();
    EXPECT_EQ(State(), kOnColumn);
    EXPECT_EQ(Int(Tarvo_mi_MoveId), kRopeMove);
    StepTo(frame_ + 20);
    ASSERT_EQ(Track(), Fn(Tarvo_C_Key_trk_HangColumnRope)) << "he holds on";
    OBJ_tdst_GameObject* segment = AI_EvalFunc_OBJFatherGetFast_C(hero_);
    ASSERT_NE(segment, nullptr);
    MDF_tdst_Rope2D* rope = AI_pst_FatherRope(segment);
    ASSERT_NE(rope, nullptr) << "his father is no segment of a rope";
    EXPECT_EQ(rope->pst_Owner, Loaded("CraneHook"));
    EXPECT_NEAR(At().y, kHookY, 0.7f) << "at the rope, over the water";
    EXPECT_LT(At().z, kHookZ);

    // The action button: the swing track takes over and the rope carries
    // him to and fro along his sight.
    ASSERT_TRUE(StepUntil(360, [&] { return Track() == Fn(Tarvo_C_Key_trk_RopeSwing); }))
        << "no swing; action " << Action();
    EXPECT_EQ(State(), kOnColumn);
    // Held still, he starts the swing from rest: 266 with the weaker
    // impulse, the swing track live.
    EXPECT_EQ(Action(), kSwingFromRest);
    EXPECT_FLOAT_EQ(Float(Tarvo_mf_RopeMinHold), 1.0f);
    EXPECT_EQ(Int(Tarvo_mb_RopeActive), 1);
    // The segment carries him: his place under it stays where he holds it
    // while his own actions play.
    OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(hero_);
    ASSERT_NE(link, nullptr);
    OBJ_tdst_GameObject* held = link->pst_Father;
    ASSERT_NE(held, nullptr);
    const MATH_tdst_Vector hold = link->st_LocalMatrix.T;
    float south_most = At().y, north_most = At().y, lowest = At().z, slipped = 0.0f;
    bool kept = true;
    StepUntil(419, [&] {
        south_most = std::min(south_most, At().y);
        north_most = std::max(north_most, At().y);
        lowest = std::min(lowest, At().z);
        kept = kept && link->pst_Father == held;
        const MATH_tdst_Vector& t = link->st_LocalMatrix.T;
        slipped = std::max({slipped, std::fabs(t.x - hold.x), std::fabs(t.y - hold.y), std::fabs(t.z - hold.z)});
        return false;
    });
    EXPECT_EQ(Track(), Fn(Tarvo_C_Key_trk_RopeSwing)) << "still swinging while the button is held";
    EXPECT_GT(north_most - south_most, 0.5f) << "the rope swings him";
    EXPECT_GT(lowest, 1.0f) << "his hands hold him up on it";
    EXPECT_TRUE(kept) << "he hangs from the same segment";
    EXPECT_LT(slipped, 0.01f) << "his place under the segment moved";

    // Space: he jumps off it.
    ASSERT_TRUE(StepUntil(540, [&] { return State() == kInTheAir; })) << "he never lets go; action " << Action();
    EXPECT_EQ(Action(), kRopeJumpOff);
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(hero_), nullptr);
    EXPECT_NE(rope->ul_Flags & MDF_C_Rope2DFree, 0u) << "the rope is let go";
}

}  // namespace
}  // namespace sampletest

