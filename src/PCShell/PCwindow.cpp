/*
 * Creates the main window, ties the display record and its driver to it, and turns window messages
 * into engine flags. Creation runs from class to window to display, and only then is the window
 * shown; teardown goes the other way through the Destroy message, which releases the display. The
 * procedure never ends the game itself: it sets ENG_gb_Paused and ENG_gb_Quit for the engine to
 * act on.
 */
#include "PCShell/PCwindow.h"

#include <cstring>

#include "Menus/FrontEnd/PCMenuManager.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "PCShell/PCgamesettings.h"
#include "PCShell/PCinput.h"
#include "PCShell/PCwatchdog.h"
#include "PCShell/PCvideo.h"

plat::WindowHandle PC_gh_MainWnd = nullptr;

namespace {

constexpr const char* kClassName = "QarVelt";
constexpr const char* kTitle = "Tarvo of Ostrel";
constexpr int32_t kSmallestSize = 100;
constexpr uint32_t kWatchdogTimer = 77;
constexpr uint32_t kWatchdogPeriodMs = 1000;

// While the front end shows its pages the game stays paused, except under the
// box that confirms a save.
bool MayResume() {
    // Without a menu manager or an active menu the game may go on. With a menu up, the open box
    // must carry exactly this key, spelling included, or the game stays paused when the window is
    // activated again.
    if (!PCMenuManager_Exists() || !PCMenuManager_IsMenuActive()) return true;
    return PCMenuManager_IsMessageBoxOpen() &&
           std::strcmp(PCMenuManager_GetMessageBoxKey(), "SaveSucceded") == 0;
}

}  // namespace

void PC_CreateMainWindow() {
    plat::RegisterWindowClass(kClassName, PC_MainWndProc);
    // The live video settings; without a settings record, their defaults.
    int32_t width = 800, height = 600, full_screen = 0;
    if (GameSettingsMgr* settings = PC_GetGameSettings()) {
        width = settings->m.st_Video.l_Width;
        height = settings->m.st_Video.l_Height;
        full_screen = settings->m.st_Video.l_FullScreen;
    }
    plat::WindowStyle style = full_screen ? plat::WindowStyle::Popup : plat::WindowStyle::Caption;
    PC_gh_MainWnd = plat::CreateWindow(kClassName, kTitle, style, 0, 0, width, height);
    PC_AttachDisplay();
    plat::ShowWindow(PC_gh_MainWnd);
    plat::UpdateWindow(PC_gh_MainWnd);
}

void PC_AttachDisplay() {
    ENG_gh_MainWindow = PC_gh_MainWnd;
    DisplayRecord* display = DSP_CreateDisplayData();
    ENG_gpst_MainDisplay = display;
    Xbox_FillDriverTable(display, nullptr);
    // The driver's own data, handed back to it when the window goes.
    display->p_DriverData = display->st_Driver.pfn_CreateData(display);
    DSP_SetWindow(display, PC_gh_MainWnd);
}

void PC_DestroyMainWindow() {
    if (!PC_gh_MainWnd) return;
    plat::DestroyWindow(PC_gh_MainWnd);
    // Clearing both handles makes a second call return at the top.
    PC_gh_MainWnd = nullptr;
    ENG_gh_MainWindow = nullptr;
}

void PC_StartWatchdogTimer() {
    plat::SetTimer(PC_gh_MainWnd, kWatchdogTimer, kWatchdogPeriodMs, PC_WatchdogTimerProc);
}

void PC_KillWatchdogTimer() {
    plat::KillTimer(PC_gh_MainWnd, kWatchdogTimer);
}

intptr_t PC_MainWndProc(plat::WindowHandle window, const plat::WindowMessage& message) {
    using plat::Msg;
    switch (message.message) {
        case Msg::Destroy:
            if (DisplayRecord* display = ENG_gpst_MainDisplay) {
                // The order matters: the driver takes its data back through the record's own
                // table, so the record must go last. The null pointer afterwards makes a repeated
                // Destroy skip all of this.
                DSP_DetachWindow(display);
                display->st_Driver.pfn_ReleaseData(display->p_DriverData);
                DSP_DestroyDisplayData(display);
                ENG_gpst_MainDisplay = nullptr;
            }
            return 0;
        case Msg::Paint:
            plat::BeginPaint(window);
            plat::EndPaint(window);
            return 0;
        case Msg::ActivateApp:
            if (message.wparam == 0) {
                ENG_gb_Paused = 1;
                VIDEO_Pause();
            } else {
                // Leaving the application always pauses, but coming back clears the pause only
                // when MayResume agrees. The movie is resumed either way, since its own pause is
                // separate from the engine's.
                if (MayResume()) ENG_gb_Paused = 0;
                VIDEO_Resume();
                PC_gst_InputManager.ResetDevices(false);
            }
            return plat::DefWindowProc(window, message);
        case Msg::GetMinMaxInfo: {
            auto* info = reinterpret_cast<plat::MinMaxInfo*>(message.lparam);
            info->min_track_width = kSmallestSize;
            info->min_track_height = kSmallestSize;
            return 0;
        }
        case Msg::KeyUp:
            PC_gst_InputManager.OnKeyUp(static_cast<uint32_t>(message.wparam));
            return plat::DefWindowProc(window, message);
        case Msg::SysCommand:
            if (message.wparam != plat::kScClose) return plat::DefWindowProc(window, message);
            // Typing a profile name must not close the game.
            if (PC_gst_InputManager.IsKeyboardMenuMode()) return 0;
            [[fallthrough]];
        case Msg::Close:
        case Msg::Quit:
            // Only a request: the main loop ends and shutdown destroys the window.
            if (!ENG_gb_InMainLoop) return 0;
            ENG_gb_Quit = 1;
            return 1;
        case Msg::MouseMove:
            plat::SetCursorVisible(false);
            return 0;
    }
    return plat::DefWindowProc(window, message);
}
