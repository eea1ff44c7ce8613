#pragma once
// A harbour case driven frame by frame the way the main loop drives the
// game: window messages (the input script's events among them), the clock
// (a headless frame is 1/60 s), the input manager, the worlds. The harbour
// opens before each case and closes after it, its input script stopped.

#include <cstdint>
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
        plat::input::NotePicturePresented();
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
        DSP_AttachWindow(ENG_gpst_MainDisplay, ENG_gh_MainWindow);
        whole_frames_ = true;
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
};

}  // namespace sampletest
