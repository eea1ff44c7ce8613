// The companion in the harbour: her model starts her on the crate stack near
// the hero, from which she steps down to come within her following distance;
// when the keyboard walks him away (the sample's own input script), she runs
// while he is far and walks up to stop a little way from him. A hurt message with her life gone kills
// her, and the interface menu is asked for 5 s later.

#include <algorithm>
#include <cmath>
#include <cstring>

#include <SDL.h>

#include "GameScripts/Companion/NALmodelLayout.h"
#include "HarbourInProcess.h"
#include "ScriptedHarbour.h"
#include "fixtures/CallRecorder.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "GameScripts/GameFlow/MenusLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/Sdk/Sources/INOut/INOjoystick.h"
#include "PCShell/PCwindow.h"
#include "Platform/Input/InputScript.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace sampletest {
namespace {

class SampleCompanion : public ScriptedHarbour {
protected:
    void SetUp() override {
        TestRecorder_Reset();
        ScriptedHarbour::SetUp();
    }
    void TearDown() override {
        ScriptedHarbour::TearDown();
        TestRecorder_Reset();
    }
    template <typename T>
    T Var(int32_t offset) const {
        T v{};
        const AI_Instance* ai = AI_pst_GetInstance(her_);
        if (ai && ai->pc_VarsBuffer) std::memcpy(&v, ai->pc_VarsBuffer + offset, sizeof v);
        return v;
    }
    // A word of the in-game menus' object.
    int32_t MenuVar(int32_t offset) {
        int32_t v = 0;
        OBJ_tdst_GameObject* menus = Loaded("InGameMenu");
        const AI_Instance* ai = menus ? AI_pst_GetInstance(menus) : nullptr;
        if (ai && ai->pc_VarsBuffer) std::memcpy(&v, ai->pc_VarsBuffer + offset, sizeof v);
        return v;
    }
    float Apart() const {
        const MATH_tdst_Vector& h = hero_->pst_Matrices[0].T;
        const MATH_tdst_Vector& n = her_->pst_Matrices[0].T;
        return std::hypot(h.x - n.x, h.y - n.y);
    }
    int32_t Action() const { return AI_EvalFunc_ACTCurrentActionGet_C(her_); }

    OBJ_tdst_GameObject* her_ = nullptr;
    OBJ_tdst_GameObject* hero_ = nullptr;
};

TEST_F(SampleCompanion, SheFollowsTheHeroAlongTheQuayAndDiesWhenHerLifeRunsOut) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    her_ = Loaded("Companion");
    hero_ = Loaded("Hero");
    ASSERT_NE(AI_pst_GetInstance(her_), nullptr);

    ASSERT_NO_FATAL_FAILURE(PlayInput("companion-follow.input"));

    // From the crate stack she steps off its end at once to come within her
    // following distance of him, and lands on the quay.
    bool fell = false;
    while (frame_ < 199) {
        Step();
        if (Action() == 20) fell = true;
    }
    EXPECT_TRUE(fell) << "she stepped off the stack";
    EXPECT_LT(std::fabs(her_->pst_Matrices[0].T.z), 0.05f) << "down on the quay";
    EXPECT_LT(Apart(), 3.0f);
    EXPECT_NE(Var<int32_t>(Nalith_mi_Flags) & Nalith_C_Flag_Following, 0);
    EXPECT_EQ(Var<uint32_t>(Nalith_mk_Destination), plat::ToEngineAddress(hero_));
    const MATH_tdst_Vector start = hero_->pst_Matrices[0].T;

    // While he walks away she runs while he is more than 6 m ahead.
    bool ran_far = false;
    int hero_stopped = 0;
    MATH_tdst_Vector last = start;
    float walked = 0.0f;
    while (frame_ < 800) {
        Step();
        const MATH_tdst_Vector& h = hero_->pst_Matrices[0].T;
        const float stride = std::hypot(h.x - last.x, h.y - last.y);
        walked += stride;
        if (stride > 0.001f) hero_stopped = frame_;
        last = h;
        if (Action() == 5 && Apart() > 6.0f) ran_far = true;
    }
    EXPECT_GT(walked, 12.0f) << "the hero's walk";
    EXPECT_TRUE(ran_far) << "she ran while he was far";

    // Within 10 s of his stop she has come up to him and stands a few
    // metres away: her path ends within 2.5 m of the centre of his grid cell
    // (cells of 1 m), so at most half a cell's diagonal nearer to him, and
    // no further than 3.75 m, where she would go on.
    ASSERT_GT(hero_stopped, 0);
    StepUntil(hero_stopped + 600, [&] { return Var<int32_t>(Nalith_mi_PathStep) == -1 && Apart() < 3.75f; });
    StepTo(frame_ + 30);
    EXPECT_LE(frame_, hero_stopped + 630);
    const MATH_tdst_Vector& h = hero_->pst_Matrices[0].T;
    const MATH_tdst_Vector& n = her_->pst_Matrices[0].T;
    const float to_cell = std::hypot(std::floor(h.x) + 0.5f - n.x, std::floor(h.y) + 0.5f - n.y);
    EXPECT_LE(to_cell, 2.5f);
    EXPECT_GT(to_cell, 2.2f) << "she stops as she arrives";
    EXPECT_GE(Apart(), 2.5f - 0.71f);
    EXPECT_LE(Apart(), 3.75f);
    EXPECT_TRUE(Action() == 1 || Action() == 2) << Action();
    EXPECT_LT(std::fabs(her_->pst_Matrices[0].T.z), 0.05f);

    // Hurt messages from the guard, a third of a second apart, until her
    // life is gone: a hit at life 0 kills her (action 75, out of play); the
    // interface menu is asked for 5 s later.
    OBJ_tdst_GameObject* guard = Guard();
    int life_before = -1, died = 0;
    for (int hits = 0; hits < 30 && !died; ++hits) {
        life_before = Var<int32_t>(Nalith_mi_Life);
        AI_Message m{};
        m.pst_Sender = guard;
        m.i_Type = 1;
        m.i_Id = 0x14;
        AI_EvalFunc_MSGSend_C(her_, &m);
        Step();
        if (Var<int32_t>(Nalith_mi_State) == 4) died = frame_;
        StepTo(frame_ + 19);
    }
    ASSERT_EQ(Var<int32_t>(Nalith_mi_State), 4);
    EXPECT_EQ(life_before, 0) << "the hit that killed her found her life gone";
    EXPECT_EQ(Action(), 75);
    // (The game clock a frame reads runs a little ahead of the frame count:
    // 5 s of it pass within 295 frames.)
    StepTo(died + 5 * 60 - 15);
    EXPECT_EQ(MenuVar(Menus_mb_RestartMenu), 0);
    StepTo(died + 5 * 60 + 15);
    EXPECT_EQ(MenuVar(Menus_mb_RestartMenu), 1) << "the restart menu";
    EXPECT_EQ(MenuVar(Menus_mb_MenuOpen), 1);
}

// Walked straight away from the camera, the hero has her behind him: she
// follows between him and the camera, so she is in the picture, nearer the
// camera than he is and within a few degrees of him, while she closes up.
TEST_F(SampleCompanion, WalkedStraightAwayHeHasHerInTheCamerasViewBehindHim) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    her_ = Loaded("Companion");
    hero_ = Loaded("Hero");
    OBJ_tdst_GameObject* camera = Loaded("HarbourCamera");
    ASSERT_NE(camera, nullptr);
    ASSERT_NO_FATAL_FAILURE(PlayInput("companion-behind.input"));

    float apart_before = 0.0f;
    for (int at : {780, 880, 980}) {
        StepTo(at);
        const MATH_tdst_Vector& c = camera->pst_Matrices[0].T;
        const MATH_tdst_Vector& h = hero_->pst_Matrices[0].T;
        const MATH_tdst_Vector& n = her_->pst_Matrices[0].T;
        const float to_him = std::atan2(h.y - c.y, h.x - c.x);
        const float to_her = std::atan2(n.y - c.y, n.x - c.x);
        EXPECT_LT(std::fabs(to_him - to_her), 0.35f) << "frame " << at;
        EXPECT_LT(std::hypot(n.x - c.x, n.y - c.y), std::hypot(h.x - c.x, h.y - c.y)) << "frame " << at;
        EXPECT_GT(std::hypot(n.x - c.x, n.y - c.y), 1.0f) << "frame " << at;
        if (apart_before > 0.0f) {
            EXPECT_LT(Apart(), apart_before) << "frame " << at;
        }
        apart_before = Apart();
    }
    EXPECT_LT(std::fabs(hero_->pst_Matrices[0].T.z), 0.05f) << "he stops on the quay";
}

}  // namespace
}  // namespace sampletest
