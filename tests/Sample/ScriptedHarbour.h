#pragma once
// A harbour case driven frame by frame the way the main loop drives the
// game: window messages (the input script's events among them), the clock
// (a headless frame is 1/60 s), the input manager, the worlds. The harbour
// opens before each case and closes after it, its input script stopped.

#include <cstdint>

#include <gtest/gtest.h>

#include "HarbourInProcess.h"
#include "PCShell/PCwindow.h"
#include "Platform/Input/InputScript.h"

namespace sampletest {

class ScriptedHarbour : public testing::Test, protected HarbourInProcess {
protected:
    void SetUp() override { OpenHarbour(false); }
    void TearDown() override {
        plat::input::StopInputScript();
        CloseHarbour();
    }

    void Step() {
        ENG_PumpMessages();
        clock_ += 16667;
        PCTimer_UpdateWithMeasured(clock_);
        ENG_CallInputManager();
        ENG_UpdateWorlds();
        plat::input::NotePicturePresented();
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

    uint64_t clock_ = 1000000000;
    int frame_ = 0;
};

}  // namespace sampletest
