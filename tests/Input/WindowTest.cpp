// The main window: its creation, activation that pauses and resumes the game,
// and close requests that end the main loop.
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Input/InputFixture.h"

#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "fixtures/CallTrace.h"
#include "PCShell/PCvideo.h"
#include "PCShell/PCwatchdog.h"
#include "Platform/Kernel/Kernel.h"

using namespace inputtest;

namespace {

// Window events are pushed into SDL's queue, handled by Frame or ENG_PumpMessages, and judged by
// the engine's globals: the pause, quit and main-loop flags and the button mask. The movie is
// resumed in SetUp because the focus tests read its paused state.
struct Window : InputTest {
    void SetUp() override {
        InputTest::SetUp();
        Start();
        VIDEO_Resume();
    }
    // Looked up on each call, since a test may destroy the window and create another.
    SDL_Window* Sdl() const { return static_cast<SDL_Window*>(plat::NativeWindow(PC_gh_MainWnd)); }
};

}  // namespace

TEST_F(Window, CreatedWithTheTitleTheSettingsSizeAndASmallestSize) {
    EXPECT_STREQ(SDL_GetWindowTitle(Sdl()), "Tarvo of Ostrel");
    EXPECT_EQ(ENG_gh_MainWindow, PC_gh_MainWnd);
    // The main display is attached to the window.
    ASSERT_NE(ENG_gpst_MainDisplay, nullptr);
    EXPECT_EQ(ENG_gpst_MainDisplay->h_Window, PC_gh_MainWnd);
    EXPECT_EQ(ENG_gpst_MainDisplay->l_Width, 800);
    int w = 0, h = 0;
    SDL_GetWindowSize(Sdl(), &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    SDL_GetWindowMinimumSize(Sdl(), &w, &h);
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 100);
    EXPECT_EQ(SDL_GetWindowFlags(Sdl()) & SDL_WINDOW_BORDERLESS, 0u);

    // Input is initialised on the window's handle, so it is closed before that window is
    // destroyed.
    INO_CloseInput();
    PC_DestroyMainWindow();
    EXPECT_EQ(PC_gh_MainWnd, nullptr);
    EXPECT_EQ(ENG_gpst_MainDisplay, nullptr);
    EXPECT_EQ(ENG_gh_MainWindow, nullptr);
    PC_DestroyMainWindow();  // nothing left to destroy

    // The settings are changed while no window exists; the next creation picks them up.
    Video().l_Width = 640;
    Video().l_Height = 480;
    Video().l_FullScreen = 1;
    PC_CreateMainWindow();
    ASSERT_NE(PC_gh_MainWnd, nullptr);
    SDL_GetWindowSize(Sdl(), &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_NE(SDL_GetWindowFlags(Sdl()) & SDL_WINDOW_BORDERLESS, 0u) << "full screen has no border";
}

TEST_F(Window, FocusLossPausesAndDropsHeldKeysFocusGainResumes) {
    Key(kSpace, true);
    Frame();
    ASSERT_EQ(INO_gul_ButtonMask, 0x1u);

    WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    Frame();
    EXPECT_EQ(ENG_gb_Paused, 1u);
    EXPECT_TRUE(VIDEO_GetInfo().paused);  // a movie freezes
    EXPECT_EQ(INO_gul_ButtonMask, 0u) << "a lost keyboard reads nothing";
    // The key event still arrives in the queue, but without focus it must not reach the mask.
    Key(kC, true);  // another program has the keyboard
    Frame();
    EXPECT_EQ(INO_gul_ButtonMask, 0u);

    WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    Frame();
    EXPECT_EQ(ENG_gb_Paused, 0u);
    EXPECT_FALSE(VIDEO_GetInfo().paused);
    // Space was never released here, yet regaining focus does not bring it back; only the new key
    // down below sets bit 0 again.
    EXPECT_EQ(INO_gul_ButtonMask, 0u);
    Key(kSpace, true);
    Frame();
    EXPECT_EQ(INO_gul_ButtonMask, 0x1u) << "the keyboard is taken back";
}

TEST_F(Window, GainingFocusUnderTheFrontEndKeepsThePauseExceptForTheSaveBox) {
    // With the menu flag set, the pause outlives the focus gain unless a box is open and its key
    // is SaveSucceded. The fourth row has that key but no open box, so it stays paused.
    struct Case {
        uint8_t menu_active, box_open;
        const char* key;
        uint32_t paused;
    } cases[] = {
        {1, 0, "", 1},
        {1, 1, "SaveFailed", 1},
        {1, 1, "SaveSucceded", 0},
        {1, 0, "SaveSucceded", 1},
        {0, 0, "", 0},
    };
    for (const auto& c : cases) {
        g_pPCMenuManager->m_bInGameMenuOpen = c.menu_active != 0;
        g_pPCMenuManager->m_bMessageBoxOpen = c.box_open != 0;
        g_pPCMenuManager->m_MessageKey = c.key;
        // Both events wait for the same pump and are handled in order: the loss pauses first, then
        // the gain decides. Each row thus begins from a fresh pause, whatever the row before left.
        WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
        WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
        ENG_PumpMessages();
        EXPECT_EQ(ENG_gb_Paused, c.paused) << c.key << int(c.menu_active);
        EXPECT_FALSE(VIDEO_GetInfo().paused) << c.key;  // the movie goes on in every case
    }
}

TEST_F(Window, CloseRequestsQuitOnlyWhileTheMainLoopRuns) {
    // Lambdas without captures convert to plain function pointers, so each row can carry its own
    // request. The close button and the quit event differ only during text entry, which holds back
    // the first but not the second.
    struct Case {
        const char* what;
        uint32_t in_loop;
        bool text_entry;
        void (*request)();
        uint32_t quit;
    } cases[] = {
        {"close button", 1, false, [] { WindowEvent(SDL_WINDOWEVENT_CLOSE); }, 1},
        {"quit event", 1, false, [] { Push(SDL_Event{SDL_QUIT}); }, 1},
        {"during start-up", 0, false, [] { WindowEvent(SDL_WINDOWEVENT_CLOSE); }, 0},
        {"while typing a name", 1, true, [] { WindowEvent(SDL_WINDOWEVENT_CLOSE); }, 0},
        {"quit while typing", 1, true, [] { Push(SDL_Event{SDL_QUIT}); }, 1},
    };
    for (const auto& c : cases) {
        // A row that quits leaves the flag at 1, so it is cleared before each request.
        ENG_gb_Quit = 0;
        ENG_gb_InMainLoop = c.in_loop;
        input.SetKeyboardTextEntry(c.text_entry);
        c.request();
        ENG_PumpMessages();
        EXPECT_EQ(ENG_gb_Quit, c.quit) << c.what;
        EXPECT_NE(PC_gh_MainWnd, nullptr) << c.what << ": the window stays";
    }
    // The loop flag and text entry are still on from the last row. The answer to a Close message
    // follows the loop flag: 1 while the loop runs, 0 outside it.
    EXPECT_EQ(plat::SendMessage(PC_gh_MainWnd, {plat::Msg::Close}), 1);
    ENG_gb_InMainLoop = 0;
    EXPECT_EQ(plat::SendMessage(PC_gh_MainWnd, {plat::Msg::Close}), 0);
}

// The request stays until the main loop can take it; the handlers then give
// way, so a second signal ends the process. Run in a process of its own: the
// request cannot be taken back.
TEST_F(Window, ATerminationSignalIsACloseRequestAndASecondOneEndsTheProcess) {
    // The threadsafe style starts the test program afresh for the child instead of only forking,
    // which suits a process that may have other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto run = [this] {
        // A failed check in the child must end it in a way the parent notices: exit code 1 is not
        // death by SIGINT, so EXPECT_EXIT fails and shows the text from stderr.
        auto fail = [](const char* what) {
            std::fprintf(stderr, "%s\n", what);
            std::_Exit(1);
        };
        plat::InstallTerminationRequest();
        if (plat::TerminationRequested()) fail("requested before any signal");
        ENG_gb_Quit = 0;
        ENG_gb_InMainLoop = 0;
        raise(SIGTERM);
        if (!plat::TerminationRequested()) fail("the signal was not taken as a request");
        // Outside the main loop the pump leaves the request waiting instead of quitting.
        ENG_PumpMessages();
        if (ENG_gb_Quit != 0) fail("quit during start-up");
        if (!PC_gh_MainWnd) fail("the window went");
        // Typing a name holds the close button back, not a signal.
        input.SetKeyboardTextEntry(true);
        ENG_gb_InMainLoop = 1;
        // No new signal is raised here: the SIGTERM from before is still pending and is taken now
        // that the loop flag is on.
        ENG_PumpMessages();
        if (ENG_gb_Quit != 1) fail("the main loop was not asked to end");
        // A different signal from the first shows that the SIGINT handler has given way too, and
        // lets the parent tell this death from one by SIGTERM.
        raise(SIGINT);
        fail("the second signal did not end the process");
    };
    EXPECT_EXIT(run(), testing::KilledBySignal(SIGINT), "");
}

TEST_F(Window, ClosingTheWindowEndsTheMainLoop) {
    ENG_SetFrameLimit(1000);  // a guard only: the close must end it first
    WindowEvent(SDL_WINDOWEVENT_CLOSE);
    // Static, so that the lambda can count without a capture and still fit the plain function
    // pointer. It is zeroed separately because a static initialiser runs only once per process.
    static int frames;
    frames = 0;
    // The update hook is global, so the old one is kept and put back after the loop.
    void (*update)() = ENG_pfn_EngineUpdate;
    ENG_pfn_EngineUpdate = [] { ++frames; };
    ENG_MainLoop();
    ENG_pfn_EngineUpdate = update;
    ENG_SetFrameLimit(0);
    // The close was queued before the loop began, yet one update still runs before the loop ends.
    EXPECT_EQ(frames, 1) << "one frame, then the loop ended";
    EXPECT_EQ(ENG_gb_Quit, 1u);
    EXPECT_EQ(ENG_gb_InMainLoop, 0u);
    EXPECT_EQ(INO_gul_PreviousButtonMask, 0u);
}

TEST_F(Window, MovingThePointerHidesIt) {
    // The cursor is shown first so that its hidden state can only come from the motion. SDL_QUERY
    // below reads the state without changing it.
    SDL_ShowCursor(SDL_ENABLE);
    MouseMove(3, 3);
    ENG_PumpMessages();
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);
}

namespace {
int g_ticks = 0;
void CountTick() { ++g_ticks; }
}  // namespace

TEST_F(Window, TimerMessagesRunTheirProcedureOnThePumpOneAtATime) {
    g_ticks = 0;
    ASSERT_TRUE(plat::SetTimer(PC_gh_MainWnd, 5, 3600000, CountTick));  // never ticks by itself here
    plat::PostTimerMessage(PC_gh_MainWnd, 5);
    plat::PostTimerMessage(PC_gh_MainWnd, 5);
    EXPECT_EQ(g_ticks, 0) << "only the pump runs it";
    ENG_PumpMessages();
    EXPECT_EQ(g_ticks, 1) << "a waiting message is not doubled";
    plat::PostTimerMessage(PC_gh_MainWnd, 5);
    // Had the unknown id 6 run the procedure as well, the count would go from 1 to 3 instead of 2.
    plat::PostTimerMessage(PC_gh_MainWnd, 6);  // no such timer
    ENG_PumpMessages();
    EXPECT_EQ(g_ticks, 2);
    // One message is posted before the kill and one after: the first must be removed, the second
    // ignored, so the count stays at 2.
    plat::PostTimerMessage(PC_gh_MainWnd, 5);
    plat::KillTimer(PC_gh_MainWnd, 5);
    plat::PostTimerMessage(PC_gh_MainWnd, 5);
    ENG_PumpMessages();
    EXPECT_EQ(g_ticks, 2) << "a killed timer's waiting message is dropped";
}

TEST_F(Window, WatchdogTimerSignalsTheAliveEvent) {
    testsupport::TempDir runtime;
    // Set before the event and the watchdog are created, so that they find the temporary folder
    // from the start.
    setenv("QAR_RUNTIME_DIR", runtime.path().c_str(), 1);
    plat::NamedEvent alive("QAR_Watchdog");
    PC_GetWatchdog();
    // Reset after the watchdog is made, so that a signal from its creation cannot pass for the
    // timer's.
    alive.Reset();
    PC_StartWatchdogTimer();
    plat::PostTimerMessage(PC_gh_MainWnd, 77);
    ENG_PumpMessages();
    EXPECT_TRUE(alive.IsSet());
    alive.Reset();
    PC_KillWatchdogTimer();
    // The same message as before, but its timer is gone, so the event must stay unset.
    plat::PostTimerMessage(PC_gh_MainWnd, 77);
    ENG_PumpMessages();
    EXPECT_FALSE(alive.IsSet());
    unsetenv("QAR_RUNTIME_DIR");
}
