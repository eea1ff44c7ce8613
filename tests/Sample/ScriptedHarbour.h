#pragma once
// A harbour case driven frame by frame the way the main loop drives the
// game: window messages (the input script's events among them), the clock
// (a headless frame is 1/60 s), the input manager, the worlds. The harbour
// opens before each case and closes after it, its input script stopped.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include <SDL.h>

#include <gtest/gtest.h>

#include "HarbourInProcess.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/Sdk/Sources/INOut/INOjoystick.h"
#include "PCShell/PCdatapack.h"
#include "PCShell/PCwindow.h"
#include "Platform/Audio/AudioDevice.h"
#include "Platform/Input/InputScript.h"
#include "Source/PCGraphics/PCRender.h"

namespace sampletest {

class ScriptedHarbour : public testing::Test, protected HarbourInProcess {
protected:
    ScriptedHarbour() = default;
    // A variant folder of the sample instead of the shared one.
    explicit ScriptedHarbour(SampleFolder& game) : HarbourInProcess(game) {}

    void SetUp() override { OpenHarbour(false); }
    void TearDown() override {
        if (keyboard_) {
            INO_CloseInput();
            if (pack_) PC_DestroyDataPack();
            PC_DestroyMainWindow();
            SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        }
        plat::input::StopInputScript();
        CloseHarbour();
    }

    // The game window and its input layer, as a run at the keyboard has
    // them; TearDown closes them.
    void OpenKeyboard() {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        PC_CreateMainWindow();
        ASSERT_NE(PC_gh_MainWnd, nullptr);
        INO_InitInput(PC_gh_MainWnd);
        keyboard_ = true;
    }
    // The game window, the data pack and the input layer of a run whose
    // pads the sample's input script `name` plays: its pads are plugged in
    // before the input manager looks for pads, so that the pack's pad list
    // binds them. TearDown closes them.
    void OpenPads(const std::string& name) {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        PC_CreateMainWindow();
        ASSERT_NE(PC_gh_MainWnd, nullptr);
        PC_CreateDataPack("QARData");
        pack_ = true;
        ASSERT_TRUE(PC_GetDataPack()->IsOpen());
        PlayInput(name);
        INO_InitInput(PC_gh_MainWnd);
        keyboard_ = true;
    }
    // The start drawn on the window's display (OpenKeyboard or OpenPads
    // first) through the renderer the game draws with, not the recorder:
    // whole frames then present pictures as the game's do, and the game's
    // screenshot takes them.
    void StartOnScreen() {
        ASSERT_TRUE(keyboard_) << "no window";
        ASSERT_NE(ENG_gpst_MainDisplay, nullptr);
        ASSERT_TRUE(PCRender_HasDevice()) << "no headless renderer";
        screen_ = ENG_gpst_MainDisplay;
        ASSERT_NO_FATAL_FAILURE(StartOn(screen_));
    }

    // Plays the sample's input script `name` from the next frame on.
    void PlayInput(const std::string& name) {
        plat::input::InputScript script;
        ASSERT_TRUE(plat::input::LoadInputScript(ManifestDir() + "/" + name, script));
        ASSERT_TRUE(script.notes.empty());
        plat::input::PlayInputScript(std::move(script));
        PCTimer_UpdateWithMeasured(clock_);
    }

    // A world reload asked during the step runs the start-up events as it
    // does inside the main loop.
    void Step() {
        const uint32_t in_main_loop = ENG_gb_InMainLoop;
        ENG_gb_InMainLoop = 1;
        ENG_PumpMessages();
        clock_ += 16667;
        PCTimer_UpdateWithMeasured(clock_);
        ENG_CallInputManager();
        ENG_UpdateWorlds();
        if (whole_frames_) DisplayAndSound();
        // A picture presented on the screen counts itself.
        if (!(whole_frames_ && screen_)) plat::input::NotePicturePresented();
        ENG_gb_InMainLoop = in_main_loop;
        ++frame_;
    }
    void StepTo(int frame) {
        while (frame_ < frame) Step();
    }
    // Steps until `done` holds (true) or the frame `last` has run (false).
    template <typename F>
    bool StepUntil(int last, F done) {
        while (frame_ < last) {
            Step();
            if (done()) return true;
        }
        return false;
    }

    // From here on each step also runs the main loop's display and sound
    // steps, the display sized first as the shell sizes the display of its
    // window (the video settings', else its own), which a headless run has
    // too: the display's camera then stands where view 0 films from and
    // divides by a picture size, so that screen projections are the game's,
    // and the voice queue moves on. Without them the display keeps the
    // camera of the start's frames and no size.
    void PlayWholeFrames() {
        ASSERT_NE(ENG_gpst_MainDisplay, nullptr);
        // The window's display was sized as its window opened.
        if (ENG_gpst_MainDisplay != screen_) DSP_AttachWindow(ENG_gpst_MainDisplay, ENG_gh_MainWindow);
        whole_frames_ = true;
    }
    // The game's screenshot of the picture last presented on the screen
    // (StartOnScreen), read back; kept as `name`.bmp under QAR_TEST_IMAGES.
    // The game takes the first free number, so the folder holds none.
    bool TakeScreenshot(const std::string& name, Screenshot& shot) {
        const std::string file = game_ / "Screenshot0000.BMP";
        std::filesystem::remove(file);
        PCGraphics_TakeScreenshot();
        if (!std::filesystem::exists(file)) return false;
        if (const char* keep = std::getenv("QAR_TEST_IMAGES"))
            std::filesystem::copy_file(file, std::string(keep) + "/" + name + ".bmp",
                                       std::filesystem::copy_options::overwrite_existing);
        const bool read = shot.Load(game_.dir().Read("game/Screenshot0000.BMP"));
        std::filesystem::remove(file);
        return read;
    }

    // The recorder keeps no frame's calls; a stepped audio device is moved
    // on by the frame.
    static void DisplayAndSound() {
        if (!ENG_gpst_MainDisplay) return;
        ENG_DisplayCallback(ENG_gh_MainWindow, ENG_gpst_MainDisplay);
        testsupport::RecordingDriver::Clear();
        if (!RUXA_IsSoundOn()) return;
        if (plat::audio::SteppedClockOn()) plat::audio::Step(plat::audio::kOutputRate / 60);
        ENG_UpdateSound();
    }

    uint64_t clock_ = 1000000000;
    int frame_ = 0;
    bool keyboard_ = false;
    bool pack_ = false;
    bool whole_frames_ = false;
    DisplayRecord* screen_ = nullptr;  // the window's display, when the start was drawn on it
};

}  // namespace sampletest
