// The harbour's checkpoint road under the sample's own input script
// (checkpoint-road.input) on a steady 1/60 s clock: the hero runs through
// the quay's checkpoint and over the seaward edge into the sea; the black
// fade comes on, half a second later the harbour is reloaded and he stands
// at the quay's checkpoint with a fresh rewind lock.

#include <cmath>
#include <cstdint>
#include <cstring>

#include <SDL.h>

#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/GameFlow/Sector.h"
#include "GameScripts/GameFlow/VCR_ManagerLayout.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "HarbourInProcess.h"
#include "ScriptedHarbour.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"

namespace sampletest {
namespace {

constexpr uint32_t kHarbour = 0x0B015CEA;
constexpr int32_t kStanding = 3;
// The quay's checkpoint sector: its place (where he comes back) and the
// y range of its volume; the quay's seaward edge.
constexpr float kQuayCheckpointX = 0.0f, kQuayCheckpointY = -8.0f;
constexpr float kQuayCheckpointNorth = -7.0f, kQuayCheckpointSouth = -9.0f;
constexpr float kSeawardEdgeY = -10.0f;

class SampleCheckpoint : public ScriptedHarbour {
protected:
    template <typename T>
    static T VarOf(OBJ_tdst_GameObject* o, int32_t offset) {
        T v{};
        const AI_Instance* ai = AI_pst_GetInstance(o);
        if (ai && ai->pc_VarsBuffer) std::memcpy(&v, ai->pc_VarsBuffer + offset, sizeof v);
        return v;
    }
    static int32_t GameState(int32_t offset) {
        int32_t v = 0;
        if (AI_gpst_GlobalInstance && AI_gpst_GlobalInstance->pc_VarsBuffer)
            std::memcpy(&v, AI_gpst_GlobalInstance->pc_VarsBuffer + offset, sizeof v);
        return v;
    }
    const MATH_tdst_Vector& At() const { return hero_->pst_Matrices[0].T; }
    float FromQuayCheckpoint() const {
        return std::hypot(At().x - kQuayCheckpointX, At().y - kQuayCheckpointY);
    }

    OBJ_tdst_GameObject* hero_ = nullptr;
};

TEST_F(SampleCheckpoint, HeFallsIntoTheSeaAndComesBackAtTheQuaysCheckpoint) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    hero_ = Loaded("Hero");
    OBJ_tdst_GameObject* global = Loaded("Global");
    OBJ_tdst_GameObject* recorder = Loaded("RecorderManager");
    OBJ_tdst_GameObject* quay = Loaded("QuayCheckpoint");
    ASSERT_TRUE(hero_ && global && recorder && quay);
    EXPECT_EQ(VarOf<int32_t>(quay, Sector_mi_Flags) & Sector_C_Flag_Fired, 0);
    ASSERT_NO_FATAL_FAILURE(PlayInput("checkpoint-road.input"));

    // He stands in the checkpoint round his start: it is the one stored.
    StepTo(199);
    EXPECT_EQ(GameState(GameState_mk_CurrentMap), static_cast<int32_t>(kHarbour));
    EXPECT_EQ(GameState(GameState_mi_StartPoint), 1);
    EXPECT_EQ(VarOf<int32_t>(global, Global_mi_CommitDelay), -1);

    // Running south he enters the quay's checkpoint: it becomes the start
    // point on the harbour's map, and the records are committed on the
    // third frame (the one he entered in counted).
    ASSERT_TRUE(StepUntil(700, [&] { return GameState(GameState_mi_StartPoint) == 2; }))
        << "never in the quay's checkpoint; he is at " << At().x << " " << At().y;
    const int entered = frame_;
    EXPECT_LT(At().y, kQuayCheckpointNorth + 0.1f);
    EXPECT_GT(At().y, kQuayCheckpointSouth);
    EXPECT_EQ(GameState(GameState_mk_CheckpointMap), static_cast<int32_t>(kHarbour));
    EXPECT_GT(VarOf<int32_t>(global, Global_mi_CommitDelay), 0);
    ASSERT_TRUE(StepUntil(entered + 5, [&] { return VarOf<int32_t>(global, Global_mi_CommitDelay) == -1; }));
    EXPECT_EQ(frame_ - entered, 2);

    // Over the edge and into the sea: the restart starts with the black fade.
    ASSERT_TRUE(StepUntil(900, [&] { return VarOf<float>(global, Global_mf_RestartWait) >= 0.0f; }))
        << "no restart; he is at " << At().x << " " << At().y << " " << At().z;
    const int fell = frame_;
    EXPECT_LT(At().y, kSeawardEdgeY);
    EXPECT_LT(At().z, -1.0f);
    EXPECT_EQ(AI_EvalFunc_GFXIntParamGet_C(global, 13, 25100), static_cast<int32_t>(0xff000000u));
    EXPECT_FLOAT_EQ(AI_EvalFunc_GFXFloatParamGet_C(global, 13, 25000), 0.5f);
    EXPECT_EQ(GameState(GameState_mi_StartPoint), 2);

    // Half a second later the harbour is reloaded and he stands at the
    // quay's checkpoint, the rewind lock just raised to 3 s.
    ASSERT_TRUE(StepUntil(fell + 60, [&] { return FromQuayCheckpoint() < 0.05f; }))
        << "not back; he is at " << At().x << " " << At().y << " " << At().z;
    EXPECT_GE(frame_ - fell, 30);
    EXPECT_LE(frame_ - fell, 34);
    EXPECT_NEAR(At().z, 0.0f, 0.02f);
    const float lock = VarOf<float>(recorder, VCR_Manager_mf_RewindLock);
    EXPECT_GT(lock, 2.9f);
    EXPECT_LE(lock, 3.0f);
    EXPECT_EQ(GameState(GameState_mi_RestoreDone), 1);
    EXPECT_EQ(GameState(GameState_mi_StartPoint), 2);
    // The quay's sector read its committed state back: fired, and watched.
    EXPECT_NE(VarOf<int32_t>(quay, Sector_mi_Flags) & Sector_C_Flag_Fired, 0);
    EXPECT_EQ(VarOf<int32_t>(quay, Sector_mb_Registered), 1);

    // And he stays there, standing: the sea does not take him again.
    StepTo(frame_ + 90);
    EXPECT_LT(FromQuayCheckpoint(), 0.05f);
    EXPECT_NEAR(At().z, 0.0f, 0.02f);
    EXPECT_EQ(VarOf<int32_t>(hero_, Tarvo_mi_BehaviourState), kStanding);
    EXPECT_LT(VarOf<float>(global, Global_mf_RestartWait), 0.0f);
}

}  // namespace
}  // namespace sampletest
