// The quay's boathouse door under the sample's input script
// (boathouse-door.input): the lever opens it; the quay's checkpoint, run
// through while it swings, keeps it open in its factory entry; the fall
// into the sea restarts the harbour with the door open; then the lever's
// next press (an open message) leaves it open and the one after closes it.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "GameScripts/EventChannels/ActionObjects.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "ScriptedHarbour.h"

namespace sampletest {
namespace {

constexpr uint32_t kDoorOwner = 0x04002701;
constexpr float kQuayCheckpointX = 0.0f, kQuayCheckpointY = -8.0f;

class SampleBoathouse : public ScriptedHarbour {
protected:
    static int32_t State(OBJ_tdst_GameObject* door) {
        int32_t v = -1;
        const AI_Instance* ai = AI_pst_GetInstance(door);
        if (ai && ai->pc_VarsBuffer) std::memcpy(&v, ai->pc_VarsBuffer + ActionToggleObject_mi_State, sizeof v);
        return v;
    }
    static int Action(OBJ_tdst_GameObject* door) {
        const ANI_tdst_Data* d = OBJ_pst_GetAnimData(door);
        return d ? d->uw_CurrentAction : -1;
    }
    // The leaf's turn about the hinge, in degrees: 0 shut, -90 open onto
    // the quay. (The skeleton pass places the bones of what the display saw
    // last: the door is taken as seen, wherever the camera looks.)
    static float Turn(OBJ_tdst_GameObject* door) {
        door->ul_StatusFlags &= ~uint32_t{OBJ_C_StatusFlag_Looked};
        ANI_UpdateWorldSkeletons(WOR_GetSuperWorld());
        OBJ_tdst_GameObject* leaf = ANI_GetBoneObject(door, 0);
        const OBJ_tdst_HierarchyLink* link = leaf ? OBJ_pst_GetLink(leaf) : nullptr;
        if (!link) return NAN;
        return std::atan2(-link->st_LocalMatrix.Jx, link->st_LocalMatrix.Jy) * 180.0f / 3.14159265f;
    }
    static int32_t GameState(int32_t offset) {
        int32_t v = 0;
        if (AI_gpst_GlobalInstance && AI_gpst_GlobalInstance->pc_VarsBuffer)
            std::memcpy(&v, AI_gpst_GlobalInstance->pc_VarsBuffer + offset, sizeof v);
        return v;
    }
    static float GlobalFloat(OBJ_tdst_GameObject* global, int32_t offset) {
        float v = 0;
        const AI_Instance* ai = AI_pst_GetInstance(global);
        if (ai && ai->pc_VarsBuffer) std::memcpy(&v, ai->pc_VarsBuffer + offset, sizeof v);
        return v;
    }
    // What the door's factory entry holds; -1 without an integer in one.
    static int32_t Saved() {
        if (!AI_EvalFunc_FACTSelect_C(kDoorOwner) || !AI_EvalFunc_FACTFlagTest_C(0x20)) return -1;
        return AI_EvalFunc_FACTIntGet_C();
    }
};

TEST_F(SampleBoathouse, TheLeverOpensTheDoorACheckpointKeepsItOpenAndTheLeverClosesIt) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    OBJ_tdst_GameObject* door = Loaded("BoathouseDoor");
    OBJ_tdst_GameObject* global = Loaded("Global");
    OBJ_tdst_GameObject* hero = Loaded("Hero");
    ASSERT_TRUE(door && global && hero);
    ASSERT_NO_FATAL_FAILURE(PlayInput("boathouse-door.input"));

    // Shut as the harbour comes, nothing saved.
    StepTo(195);
    EXPECT_EQ(State(door), 0);
    EXPECT_EQ(Action(door), 0);
    EXPECT_NEAR(Turn(door), 0.0f, 0.5f);
    EXPECT_EQ(Saved(), -1);

    // The press: it swings open, and a second later stands open, still in
    // its swing's state (nothing ends a swing but a save).
    ASSERT_TRUE(StepUntil(215, [&] { return State(door) == 1; }));
    EXPECT_EQ(Action(door), 1);
    StepTo(frame_ + 30);
    EXPECT_LT(Turn(door), -30.0f) << "half way";
    EXPECT_GT(Turn(door), -60.0f) << "half way";
    StepTo(frame_ + 40);
    EXPECT_EQ(State(door), 1);
    EXPECT_NEAR(Turn(door), -90.0f, 0.5f);
    // The boathouse, the door's other bone, stands where it stood.
    const OBJ_tdst_GameObject* house = ANI_GetBoneObject(door, 1);
    ASSERT_NE(house, nullptr);
    ASSERT_NE(OBJ_pst_GetLink(house), nullptr);
    const MATH_tdst_Matrix& at = OBJ_pst_GetLink(house)->st_LocalMatrix;
    EXPECT_NEAR(at.T.y, 0.6f, 1e-4f);
    EXPECT_NEAR(at.Jy, 1.0f, 1e-4f);

    // The quay's checkpoint saves: the swing settles on the open pose.
    ASSERT_TRUE(StepUntil(800, [&] { return GameState(GameState_mi_StartPoint) == 2; }));
    StepTo(frame_ + 3);
    EXPECT_EQ(State(door), 3);
    EXPECT_EQ(Saved(), 3);

    // Into the sea: the harbour comes again, the door open at its rest pose.
    ASSERT_TRUE(StepUntil(1000, [&] { return GlobalFloat(global, Global_mf_RestartWait) >= 0.0f; }));
    const auto back = [&] {
        hero = Loaded("Hero");
        if (!hero) return false;
        const MATH_tdst_Vector& at = hero->pst_Matrices[0].T;
        return std::hypot(at.x - kQuayCheckpointX, at.y - kQuayCheckpointY) < 0.05f;
    };
    ASSERT_TRUE(StepUntil(frame_ + 60, back)) << "the harbour did not restart";
    StepTo(frame_ + 5);
    door = Loaded("BoathouseDoor");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(State(door), 3);
    EXPECT_EQ(Action(door), 3);
    EXPECT_NEAR(Turn(door), -90.0f, 0.5f);
    ASSERT_LT(frame_, 1290) << "the restart came too late for the presses";

    // The next press is an open message: an open door ignores it.
    StepTo(1340);
    EXPECT_EQ(State(door), 3);
    EXPECT_EQ(Action(door), 3);

    // The one after closes it: a second's swing back to shut.
    ASSERT_TRUE(StepUntil(1415, [&] { return State(door) == 2; }));
    EXPECT_EQ(Action(door), 2);
    StepTo(frame_ + 70);
    EXPECT_EQ(State(door), 2);
    EXPECT_NEAR(Turn(door), 0.0f, 0.5f);
}

}  // namespace
}  // namespace sampletest
