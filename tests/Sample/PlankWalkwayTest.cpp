// The plank walkway at the quay's seaward edge and the pickup cloud over
// the bench, under the sample's input script (plank-walkway.input) on a
// steady 1/60 s clock: the hero walks onto the walkway's first group of
// planks, which shakes while he stands on it and drops into the sea 1 s
// after his step, the other groups staying; the planks are hidden once
// down. Then he draws 30 from the cloud, which keeps 20.

#include <cstring>

#include <SDL.h>

#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "GameScripts/LevelContent/IO_CollapsingFloor.h"
#include "GameScripts/LevelContent/IO_PickupCloud.h"
#include "HarbourInProcess.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "ScriptedHarbour.h"

namespace sampletest {
namespace {

constexpr int kPerSecond = 60;

class SamplePlankWalkway : public ScriptedHarbour {
protected:
    template <typename X>
    X Var(const char* object, int32_t offset) {
        X v{};
        const AI_Instance* ai = AI_pst_GetInstance(Loaded(object));
        if (ai && ai->pc_VarsBuffer) std::memcpy(&v, ai->pc_VarsBuffer + offset, sizeof v);
        return v;
    }
    template <typename X>
    void SetVar(const char* object, int32_t offset, X value) {
        AI_Instance* ai = AI_pst_GetInstance(Loaded(object));
        ASSERT_TRUE(ai && ai->pc_VarsBuffer);
        std::memcpy(ai->pc_VarsBuffer + offset, &value, sizeof value);
    }
    int32_t State(int g) {
        return Var<int32_t>("PlankWalkway", IO_CollapsingFloor_mi_GroupState_Data + 4 * g) & 0x3FF;
    }
    MATH_tdst_Vector At(const char* name) {
        MATH_tdst_Vector v{};
        AI_EvalFunc_OBJPosGet_C(Loaded(name), &v);
        return v;
    }
    // On the first group's planks (y from -11.2 to -10 across the
    // walkway).
    bool OnFirstGroup() {
        const MATH_tdst_Vector h = At("Hero");
        return h.y < -10.0f && h.y > -11.2f && h.x > 5.4f && h.x < 6.6f && h.z > -0.2f;
    }
};

TEST_F(SamplePlankWalkway, TheFirstGroupFallsUnderTheHeroAndHeDrawsThirtyFromTheCloud) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    ASSERT_NE(Loaded("Hero"), nullptr);
    ASSERT_NE(Loaded("PlankWalkway"), nullptr);
    ASSERT_NE(Loaded("BenchCloud"), nullptr);
    ASSERT_NO_FATAL_FAILURE(PlayInput("plank-walkway.input"));
    StepTo(150);
    ASSERT_EQ(Var<int32_t>("PlankWalkway", IO_CollapsingFloor_mi_GroupCount), 3);
    for (int g = 0; g < 3; ++g) EXPECT_EQ(State(g), IO_CollapsingFloor_C_Armed);
    EXPECT_FLOAT_EQ(Var<float>("BenchCloud", IO_PickupCloud_mf_Amount), 50.0f);

    // His step on the first group starts its shaking.
    ASSERT_TRUE(StepUntil(1000, [&] { return State(0) != IO_CollapsingFloor_C_Armed; }))
        << "he never stepped on it: at " << At("Hero").x << " " << At("Hero").y;
    const int stepped = frame_;
    EXPECT_EQ(State(0), IO_CollapsingFloor_C_Shaking);
    EXPECT_TRUE(OnFirstGroup());
    // It shakes while he stands on it, and falls 1 s after the step.
    ASSERT_TRUE(StepUntil(stepped + 2 * kPerSecond, [&] { return State(0) > IO_CollapsingFloor_C_Shaking; }));
    EXPECT_NEAR(frame_ - stepped, kPerSecond, 2);
    EXPECT_TRUE(OnFirstGroup()) << "he was still on it";
    EXPECT_EQ(State(1), IO_CollapsingFloor_C_Armed);
    EXPECT_EQ(State(2), IO_CollapsingFloor_C_Armed);
    // Down into the sea, out of sight; the other planks stay.
    ASSERT_TRUE(StepUntil(frame_ + 5 * kPerSecond, [&] { return State(0) == IO_CollapsingFloor_C_Done; }));
    for (const char* plank : {"Plank00", "Plank01", "Plank02"}) {
        SCOPED_TRACE(plank);
        EXPECT_LT(At(plank).z, -100.0f);
        EXPECT_NE(Loaded(plank)->ul_StatusFlags & 0x200000u, 0u);
    }
    for (const char* plank : {"Plank10", "Plank22"}) {
        EXPECT_FLOAT_EQ(At(plank).z, 0.0f) << plank;
        EXPECT_EQ(Loaded(plank)->ul_StatusFlags & 0x200000u, 0u) << plank;
    }

    // Beside the bench, hurt to 70, he draws on the cloud: 30 of its 50.
    OBJ_tdst_GameObject* hero = Loaded("Hero");
    const MATH_tdst_Vector bench{4.2f, -7.7f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        AI_EvalFunc_OBJPosSet_C(hero, &bench);
        Step();
    }
    SetVar<int32_t>("Hero", Tarvo_mi_Life, 70);
    SetVar<uint32_t>("Hero", Tarvo_mo_HeldObject, plat::ToEngineAddress(Loaded("BenchCloud")));
    SetVar<int32_t>("Hero", Tarvo_mi_InteractionKind, 0);
    int32_t exhausted = -1;
    Tarvo_fn_TakeHealFromObject(hero, &exhausted);
    EXPECT_EQ(Var<int32_t>("Hero", Tarvo_mi_Life), 100);
    EXPECT_EQ(exhausted, 0);
    EXPECT_FLOAT_EQ(Var<float>("BenchCloud", IO_PickupCloud_mf_Amount), 20.0f);
    // It floats on over the bench.
    const MATH_tdst_Vector cloud = At("BenchCloud");
    EXPECT_NEAR(cloud.x, 4.2f, 0.2f);
    EXPECT_NEAR(cloud.z, 1.5f, 0.2f);
}

}  // namespace
}  // namespace sampletest
