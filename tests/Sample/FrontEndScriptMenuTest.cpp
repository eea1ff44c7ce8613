// The tests' starter object in the harbour, run in the test program: its
// script makes and opens a script menu, which the manager makes active over
// the running harbour and which the starter closes again when the front end
// asks for a new game.

#include "HarbourInProcess.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Menus/ScriptMenus/ScriptMenuManager.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace sampletest {
namespace {

constexpr uint32_t kStarterKey = 0x04001000;

class SampleScriptMenu : public testing::Test, protected HarbourInProcess {
protected:
    SampleScriptMenu() : HarbourInProcess(SampleFolder::WithFrontEnd()) {}
    void SetUp() override { OpenHarbour(false); }
    void TearDown() override { CloseHarbour(); }

    // A world frame, then the script menus' step, as the frame step runs them.
    static void MenuFrame() {
        Frame(16667);
        g_pScriptMenuManager->Update();
    }
};

TEST_F(SampleScriptMenu, TheStartersMenuOpensOverTheHarbourAndClosesForANewGame) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    auto* starter = static_cast<OBJ_tdst_GameObject*>(OBJ_p_LoadedForKey(kStarterKey));
    ASSERT_NE(starter, nullptr);
    ASSERT_NE(g_pScriptMenuManager, nullptr);
    ScriptMenu* menu = nullptr;
    for (int f = 0; f < 10 && !(menu && menu->IsActive(false)); ++f) {
        MenuFrame();
        menu = g_pScriptMenuManager->GetTopMenu();
    }
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->m_Owner, plat::ToEngineAddress(starter));
    EXPECT_TRUE(menu->IsActive(false));
    EXPECT_EQ(g_pScriptMenuManager->GetStackCount(), 1);

    // Another message leaves it open; the new game's closes it.
    AI_EvalFunc_MSGSendId2_C(starter, 50, 5, 0);
    for (int f = 0; f < 5; ++f) MenuFrame();
    EXPECT_TRUE(menu->IsActive(false));
    AI_EvalFunc_MSGSendId2_C(starter, 50, 999, 0x0B0044C9);
    for (int f = 0; f < 10 && g_pScriptMenuManager->GetTopMenu(); ++f) MenuFrame();
    EXPECT_EQ(g_pScriptMenuManager->GetTopMenu(), nullptr);
    EXPECT_EQ(menu->m_State, ScriptMenu::kClosed);
}

}  // namespace
}  // namespace sampletest
