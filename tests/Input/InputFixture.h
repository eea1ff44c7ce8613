/*
 * The fixture runs the real input path without a user: helpers queue SDL events, and Frame pumps
 * them and updates the pad state. SetUp brings the shared globals, settings and clock to a known
 * state but does not start the input, so a test can first choose a region, write descriptions and
 * attach controllers. Start then creates the window and initialises the global manager on it, and
 * TearDown takes everything down again. Events take effect only at the next Frame, and time moves
 * only when a test writes the clock.
 */
#pragma once
// A headless main window with the input manager on it, events injected
// through SDL's queue, a virtual game controller, and a clock the test drives.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <array>
#include <cstring>
#include <vector>

#include "DataPackWriter.h"
#include "Menus/FrontEnd/PCMenuManager.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/Sdk/Sources/INOut/INOjoystick.h"
#include "PCShell/PCchunks.h"
#include "PCShell/PCdatapack.h"
#include "PCShell/PCgamesettings.h"
#include "PCShell/PCinput.h"
#include "PCShell/PClocalsettings.h"
#include "PCShell/PCinputdevices.h"
#include "PCShell/PCtimer.h"
#include "PCShell/PCwindow.h"
#include "Platform/Input/Input.h"
#include "Platform/Input/VirtualPad.h"
#include "fixtures/TestSupport.h"

namespace inputtest {

// An inline variable is one object for all test sources that include this header, so the tests and
// the time source see the same clock.
inline float g_now = 10.0f;
inline float Now() { return g_now; }

// Key codes of the bindings.
enum : uint8_t { kEsc = 1, kBackspace = 14, kE = 18, kR = 19, kA = 30, kD = 32, kF = 33, kC = 46,
                 kX = 45, kZ = 44, kSpace = 57, kLShift = 42, kPrint = 183 };

// One record of gamepads.dat with no default controls.
inline PCGamepadDesc MakePad(uint16_t vendor, uint16_t product, float scale) {
    PCGamepadDesc r{vendor, product, scale, {}};
    // The braces above leave the controls at zero, which would mean button 0 for each of them.
    // 0xFF is the value for no control.
    std::memset(r.auc_Controls, 0xFF, sizeof r.auc_Controls);
    return r;
}

// Sets the record byte at `offset` (8-30).
inline void SetByte(PCGamepadDesc& r, uint32_t offset, uint8_t control) { r.auc_Controls[offset - 8] = control; }

// A virtual controller: 6 axes, 16 buttons, 1 hat.
struct VirtualPad : plat::input::VirtualPad {
    // Desc is static because it supplies the argument of the base constructor, at a point where
    // this object does not exist yet.
    VirtualPad(uint16_t vendor, uint16_t product) : plat::input::VirtualPad(Desc(vendor, product)) {}
    static plat::input::VirtualPadDesc Desc(uint16_t vendor, uint16_t product) {
        plat::input::VirtualPadDesc d;
        d.vendor = vendor;
        d.product = product;
        d.name = "Test pad";
        return d;
    }
};

// The input chunk body a manager writes, and a load of one.
inline std::vector<uint8_t> Save(InputManagerPC& m) {
    ScopedWriteBuffer w;
    m.SaveData(w);
    // Copies the bytes out, since the write buffer ends with this function. A manager that writes
    // nothing gives an empty vector.
    return std::vector<uint8_t>(w.data, w.data + w.size);
}
// The read buffer is exactly as long as the vector, so a shortened vector makes the manager meet
// the end of its data early.
inline void Load(InputManagerPC& m, const std::vector<uint8_t>& bytes) {
    ScopedReadBuffer r;
    r.Assign(bytes.data(), static_cast<uint32_t>(bytes.size()));
    m.LoadData(r);
}

// Works on the one global manager, which lives through the whole test process. Whatever a test
// changes in it or in the other globals has to be reset by SetUp or TearDown.
struct InputTest : testing::Test {
    InputManagerPC& input = PC_gst_InputManager;

    // Runs before the controllers are attached; tests that need controllers
    // attach them, then call Start.
    void SetUp() override {
        // The joystick subsystem must be up before a test attaches a virtual controller. SDL
        // counts these calls, and the matching quit is at the end of TearDown.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        g_now = 10.0f;
        PC_SetTimeSource(Now);
        // Drops a pack left open by an earlier test, so that its gamepads.dat is not picked up
        // here.
        PC_DestroyDataPack();
        PC_CreateLocalSettings();  // no file: empty, region "EMEA"
        PC_CreateGameSettings();
        Video().l_Width = 800;
        Video().l_Height = 600;
        Video().l_FullScreen = 0;
        ENG_gb_Paused = 0;
        ENG_gb_Quit = 0;
        ENG_gb_InMainLoop = 0;
        // These globals outlive a test. A leftover mask would show up as a false press or release
        // in the next test's first frame.
        INO_gul_ButtonMask = INO_gul_PreviousButtonMask = 0;
        INO_gul_EnableMask = 0xFFFFFFFFu;
        INO_gul_QuietFrames = 0;
        INO_gb_MenuKeyRequest = 0;
        // With the clock at 10, a start of -1 lies far outside the half-second hold window, so no
        // test begins inside one.
        INO_gf_HoldStart = -1.0f;
        INO_gb_HoldReleased = 0;
        PCInput_SlowMoveEvent = 0;
        plat::input::SetMouseButtonCount(3);
        PCMenuManager_Create();
    }
    // The window comes first because the manager is initialised on its handle.
    void Start() {
        PC_CreateMainWindow();
        ASSERT_NE(PC_gh_MainWnd, nullptr);
        INO_InitInput(PC_gh_MainWnd);
        ASSERT_TRUE(input.IsInitialised());
    }
    // GoogleTest runs this after a failed test as well, and some tests close the input or never
    // start it. Each call therefore has to cope with something already closed. The input goes
    // before its window, and the joystick subsystem goes last.
    void TearDown() override {
        INO_CloseInput();
        PC_DestroyMainWindow();
        PC_SetTimeSource(nullptr);
        PCMenuManager_Destroy();
        PC_DestroyGameSettings();
        PC_DestroyLocalSettings();
        PC_DestroyDataPack();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    testsupport::TempDir folder;
    static GameSettingsVideo& Video() { return PC_GetGameSettings()->m.st_Video; }
    // A data pack holding these bytes as gamepads.dat.
    void UseGamepads(const std::vector<uint8_t>& bytes) {
        // The pack is written to the test's own temporary folder and then opened as the current
        // one. Call this before Start, because the manager reads the descriptions once.
        qartools::DataPackWriter pack;
        pack.Add("gamepads.dat", bytes);
        ASSERT_TRUE(pack.WriteSingle(folder / "QARData"));
        PC_CreateDataPack(folder / "QARData");
        ASSERT_TRUE(PC_GetDataPack()->IsOpen());
    }
    // Turns records into the bytes of the file and hands them to the overload above, which also
    // takes malformed bytes.
    void UseGamepads(const std::vector<PCGamepadDesc>& records) { UseGamepads(qartools::BuildGamepads(records)); }
    // Feeds the setting in as text, through the parser that handles the settings. It needs the
    // settings object made by SetUp.
    static void SetRegion(const char* region) {
        PC_GetLocalSettings()->ProcessText(std::string("[General]\r\nRegion=") + region + "\r\n");
    }

    // SDL_PushEvent copies the event and returns 1 on success; 0 means an event filter dropped it,
    // and a negative value is an error.
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    static void Key(uint8_t key_code, bool down) {
        SDL_Event e;
        SDL_zero(e);
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        // The tests speak in key codes of the binding table, but SDL events carry scancodes, so
        // the code is translated on the way in.
        e.key.keysym.scancode = static_cast<SDL_Scancode>(plat::input::KeyCodeToScancode(key_code));
        Push(e);
    }
    // Both events wait in the queue together, so one Frame sees the press and the release. Code
    // that looks only at the state at the end of the frame would miss the key.
    static void Tap(uint8_t key_code) {
        Key(key_code, true);
        Key(key_code, false);
    }
    static void MouseButton(uint8_t sdl_button, bool down) {
        SDL_Event e;
        SDL_zero(e);
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.button = sdl_button;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        Push(e);
    }
    static void MouseMove(int dx, int dy) {
        SDL_Event e;
        SDL_zero(e);
        e.type = SDL_MOUSEMOTION;
        // Only the relative motion is filled in; the absolute position stays zero.
        e.motion.xrel = dx;
        e.motion.yrel = dy;
        Push(e);
    }
    static void Wheel(int y) {
        SDL_Event e;
        SDL_zero(e);
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = y;
        Push(e);
    }
    static void WindowEvent(uint8_t which) {
        SDL_Event e;
        SDL_zero(e);
        e.type = SDL_WINDOWEVENT;
        e.window.event = which;
        // The event carries the id of the main window, so the window has to exist: call this after
        // Start.
        e.window.windowID = SDL_GetWindowID(static_cast<SDL_Window*>(plat::NativeWindow(PC_gh_MainWnd)));
        Push(e);
    }
    // The input part of one frame: window messages, then the pad update.
    static void Frame() {
        // The pump has to run first, because it delivers the queued events that the button update
        // then works from.
        ENG_PumpMessages();
        INO_UpdateButtons();
    }
};

}  // namespace inputtest
