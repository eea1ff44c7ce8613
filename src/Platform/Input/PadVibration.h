#pragma once
// The pad-vibration output the rumble manager drives: hold the motor,
// its strength (0 to 255) and stop. This program's output does nothing;
// tests put a recording output in its place. Main thread only.

#include <cstdint>

namespace plat::input {

class PadVibrationOutput {
public:
    virtual ~PadVibrationOutput() = default;
    virtual void Hold(int32_t pad, int32_t motor) = 0;
    virtual void Strength(int32_t pad, int32_t strength, int32_t motor) = 0;
    virtual void Stop() = 0;
};

// The output in use: the silent one unless one was installed.
PadVibrationOutput& PadVibration();
// Installs an output (null puts the silent one back); the caller keeps it
// alive while it is installed.
void SetPadVibration(PadVibrationOutput* output);

}  // namespace plat::input
