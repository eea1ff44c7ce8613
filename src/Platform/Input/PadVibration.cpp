/*
 * Keeps one process-wide pointer to the vibration output in use; it starts at a built-in object
 * whose calls do nothing and returns there on null, so it never holds null.
 */
#include "Platform/Input/PadVibration.h"

namespace plat::input {

namespace {

class SilentOutput final : public PadVibrationOutput {
public:
    void Hold(int32_t, int32_t) override {}
    void Strength(int32_t, int32_t, int32_t) override {}
    void Stop() override {}
};

SilentOutput g_silent;
PadVibrationOutput* g_output = &g_silent;

}  // namespace

PadVibrationOutput& PadVibration() { return *g_output; }

void SetPadVibration(PadVibrationOutput* output) { g_output = output ? output : &g_silent; }

}  // namespace plat::input
