// The road to the lighthouse rock, played from the keyboard: the lever
// pulled, the hero walks round the sea gate into the way behind it, the
// harbour fades out and the lighthouse list comes in, and he stands at the
// rock's arrival checkpoint alive, with his sword, and walks on.

#include <cmath>
#include <cstring>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoState.h"
#include "HarbourInProcess.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "ScriptedHarbour.h"

namespace sampletest {
namespace {

constexpr int32_t kRockList = 0x02000011;
constexpr float kArrivalX = -11.0f, kArrivalY = 7.0f;

class SampleRockRoad : public ScriptedHarbour {
protected:
    template <typename X>
    static X Var(OBJ_tdst_GameObject* o, int32_t offset) {
        X v{};
        const AI_Instance* ai = o ? AI_pst_GetInstance(o) : nullptr;
        if (ai && ai->pc_VarsBuffer) std::memcpy(&v, ai->pc_VarsBuffer + offset, sizeof v);
        return v;
    }
    static int32_t GameState(int32_t offset) {
        int32_t v = 0;
        if (AI_gpst_GlobalInstance && AI_gpst_GlobalInstance->pc_VarsBuffer)
            std::memcpy(&v, AI_gpst_GlobalInstance->pc_VarsBuffer + offset, sizeof v);
        return v;
    }
    MATH_tdst_Vector At() const {
        OBJ_tdst_GameObject* h = Loaded("Hero");
        return h ? h->pst_Matrices[0].T : MATH_tdst_Vector{};
    }
};

TEST_F(SampleRockRoad, TheLeverAndTheWayBehindTheGateBringHimToTheRockAliveAndArmed) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    ASSERT_NO_FATAL_FAILURE(PlayInput("rock-road.input"));
    OBJ_tdst_GameObject* gate = Loaded("SeaGate");
    ASSERT_NE(gate, nullptr);
    StepTo(140);
    EXPECT_NE(gate->ul_StatusFlags & OBJ_C_StatusFlag_Hidden, 0u) << "the gate before the lever";
    StepTo(200);
    EXPECT_EQ(gate->ul_StatusFlags & OBJ_C_StatusFlag_Hidden, 0u) << "the lever showed the gate";

    // He walks: no list change while he is on the quay.
    ASSERT_TRUE(StepUntil(900, [&] { return GameState(GameState_mk_MapToLoad) == kRockList; }))
        << "never in the way; he is at " << At().x << " " << At().y;
    const MATH_tdst_Vector entered = At();
    EXPECT_LT(entered.x, -6.0f) << "west of the gate's east end";
    EXPECT_GT(entered.y, 2.2f) << "behind the gate";
    EXPECT_EQ(GameState(GameState_mi_StartPoint), 3);
    EXPECT_EQ(GameState(GameState_mk_CheckpointMap), kRockList);

    // The list comes and he stands on the rock at its arrival, not at the
    // harbour's start; alive with his life, and his sword his to draw.
    ASSERT_TRUE(StepUntil(frame_ + 120, [&] { return Loaded("RockArrival") != nullptr; })) << "the list never came";
    ASSERT_TRUE(StepUntil(frame_ + 10, [&] {
        return std::hypot(At().x - kArrivalX, At().y - kArrivalY) < 0.05f;
    })) << "he is at " << At().x << " " << At().y << " " << At().z;
    EXPECT_EQ(GameState(GameState_mk_CurrentMap), kRockList);
    StepTo(frame_ + 30);
    OBJ_tdst_GameObject* hero = Loaded("Hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_NEAR(At().x, kArrivalX, 0.05f);
    EXPECT_NEAR(At().y, kArrivalY, 0.05f);
    EXPECT_NEAR(At().z, 0.0f, 0.02f) << "standing on the rock";
    EXPECT_EQ(Var<int32_t>(hero, Tarvo_mi_Life), 100);
    EXPECT_EQ(Var<int32_t>(hero, Tarvo_mi_LifeMax), 100);
    EXPECT_EQ(Var<int32_t>(hero, Tarvo_mb_SwordDrawAllowed), 1);
    EXPECT_EQ(Var<int32_t>(hero, Tarvo_mb_SwordButtonAllowed), 2);
    int32_t available = 0;
    Tarvo_fn_bIsAvailable(hero, &available);
    EXPECT_EQ(available, 1);

    // The arrival locks his pad; the opening title's bars come back with the
    // reloaded harbour, and the lock waits them out, then gives it back.
    EXPECT_EQ(Var<int32_t>(hero, Tarvo_mb_PadInputEnabled), 0);
    ASSERT_TRUE(StepUntil(1300, [&] { return Var<int32_t>(hero, Tarvo_mb_PadInputEnabled) == 1; }))
        << "his pad never came back";
    EXPECT_NEAR(At().x, kArrivalX, 0.05f) << "he moved before his pad came back";
    // Walked west from the arrival, he moves on the rock.
    StepTo(1400);
    EXPECT_LT(At().x, kArrivalX - 0.5f) << "he did not walk";
    // (His path bends with the camera, and he stays on the rock's top.)
    EXPECT_NEAR(At().y, kArrivalY, 1.0f);
    EXPECT_NEAR(At().z, 0.0f, 0.02f);
}

}  // namespace
}  // namespace sampletest
