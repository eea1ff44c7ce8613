// The hero's death in the harbour and the restart menu: he runs down the
// quay into its checkpoint (checkpoint-road.input), is put in the brazier's
// fire some 4 m west of it and dies at its first burn; once his dying is
// over the restart menu opens over the paused harbour, and its retry (the
// message the shell's "Retry" and the page's own restart item post) brings
// him back at the quay's checkpoint with his life whole.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/GameFlow/MenusLayout.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "HarbourInProcess.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Menus/ScriptMenus/ScriptMenuManager.h"
#include "Platform/Input/InputScript.h"
#include "ScriptedHarbour.h"

namespace sampletest {
namespace {

constexpr int32_t kStanding = 3, kDead = 21;
constexpr float kQuayCheckpointX = 0.0f, kQuayCheckpointY = -8.0f;
// Inside the brazier's fire.
constexpr MATH_tdst_Vector kInTheFire{-4.0f, -7.0f, 0.0f};

class SampleRestart : public ScriptedHarbour {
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
    float FromQuayCheckpoint() const {
        const MATH_tdst_Vector& at = hero_->pst_Matrices[0].T;
        return std::hypot(at.x - kQuayCheckpointX, at.y - kQuayCheckpointY);
    }
    // The menu on top of the script menus' stack is the page of that slot.
    static bool TopMenuIs(int32_t slot) {
        const ScriptMenuManager* m = g_pScriptMenuManager;
        return m && m->GetTopMenu() && m->GetTopMenu() == m->GetMenu(slot);
    }

    OBJ_tdst_GameObject* hero_ = nullptr;
};

TEST_F(SampleRestart, DeathOpensTheRestartMenuAndItsRetryBringsHimBackAtTheCheckpoint) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    hero_ = Loaded("Hero");
    OBJ_tdst_GameObject* menu = Loaded("InGameMenu");
    OBJ_tdst_GameObject* global = Loaded("Global");
    ASSERT_TRUE(hero_ && menu && global);
    ASSERT_NO_FATAL_FAILURE(PlayInput("checkpoint-road.input"));

    // Down the quay into its checkpoint, its records committed; then the
    // keys are let go.
    ASSERT_TRUE(StepUntil(700, [&] {
        return GameState(GameState_mi_StartPoint) == 2 && VarOf<int32_t>(global, Global_mi_CommitDelay) == -1;
    })) << "never in the quay's checkpoint";
    plat::input::StopInputScript();
    const int32_t full = VarOf<int32_t>(hero_, Tarvo_mi_LifeMax);
    ASSERT_GT(full, 0);
    EXPECT_EQ(VarOf<int32_t>(hero_, Tarvo_mi_Life), full);
    StepTo(frame_ + 20);

    // In the fire he dies at its first burn.
    PlaceAt(hero_, kInTheFire, {0.0f, -1.0f, 0.0f});
    ASSERT_TRUE(StepUntil(frame_ + 70, [&] { return VarOf<int32_t>(hero_, Tarvo_mi_BehaviourState) == kDead; }))
        << "never burnt";
    const int died = frame_;
    EXPECT_EQ(VarOf<int32_t>(hero_, Tarvo_mi_Life), 0);
    EXPECT_EQ(VarOf<int32_t>(menu, Menus_mb_RestartMenu), 0);

    // His dying ends and the restart menu is asked for: the game pauses,
    // the backdrop fades in, and the restart page is the menu on top.
    ASSERT_TRUE(StepUntil(died + 400, [&] { return VarOf<int32_t>(menu, Menus_mb_RestartMenu) == 1; }))
        << "the restart menu never opened";
    EXPECT_GE(frame_ - died, 120) << "not before his two seconds dead";
    EXPECT_EQ(VarOf<int32_t>(menu, Menus_mb_MenuOpen), 1);
    const int32_t page = VarOf<int32_t>(menu, Menus_mi_RestartPage);
    ASSERT_TRUE(StepUntil(frame_ + 20, [&] { return TopMenuIs(page); })) << "the restart page is not shown";
    EXPECT_GT(FromQuayCheckpoint(), 3.5f) << "he lies where he died";
    StepTo(frame_ + 30);
    EXPECT_TRUE(TopMenuIs(page)) << "the menu waits for the player";
    EXPECT_EQ(VarOf<int32_t>(hero_, Tarvo_mi_BehaviourState), kDead);

    // Retry: the restart at the latest checkpoint. He stands at the quay's
    // checkpoint, his life whole, and the menu is gone.
    AI_Message retry{};
    retry.pst_Sender = menu;
    retry.i_Type = 50;
    retry.i_Id = 6;
    AI_EvalFunc_MSGSend_C(menu, &retry);
    ASSERT_TRUE(StepUntil(frame_ + 120, [&] {
        return FromQuayCheckpoint() < 0.05f && VarOf<int32_t>(hero_, Tarvo_mi_BehaviourState) == kStanding;
    })) << "not back at the checkpoint";
    EXPECT_EQ(VarOf<int32_t>(hero_, Tarvo_mi_Life), full);
    EXPECT_NEAR(hero_->pst_Matrices[0].T.z, 0.0f, 0.02f);
    EXPECT_EQ(GameState(GameState_mi_StartPoint), 2);
    StepTo(frame_ + 30);
    EXPECT_EQ(VarOf<int32_t>(menu, Menus_mb_RestartMenu), 0);
    EXPECT_EQ(VarOf<int32_t>(menu, Menus_mb_MenuOpen), 0);
    EXPECT_FALSE(g_pScriptMenuManager && g_pScriptMenuManager->GetTopMenu()) << "no menu left open";
    EXPECT_EQ(VarOf<int32_t>(hero_, Tarvo_mi_Life), full);
}

}  // namespace
}  // namespace sampletest
