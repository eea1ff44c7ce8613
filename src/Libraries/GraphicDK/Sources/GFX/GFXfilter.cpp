// The screen filter effect (type 26): drives the renderer's post effects over
// time. It draws nothing itself; scripts steer it by writing a command that
// the next render consumes.

#include <cmath>

#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXtypes.h"
#include "PCShell/PCtimer.h"
#include "Source/PCGraphics/PCScreenMgr.h"

// The filter reaches the renderer through this table alone, so replacing its entries redirects
// every call made below.
GFX_tdst_PostEffects GFX_gst_PostEffects = {PCPostFX_Enable, PCPostFX_SetParam, PCPostFX_GetParam};

namespace {

void Enable(uint32_t index, bool on) { GFX_gst_PostEffects.pfn_Enable(index, on); }
void SetParam(uint32_t index, uint32_t parameter, float value) { GFX_gst_PostEffects.pfn_SetParam(index, parameter, value); }
float GetParam(uint32_t index, uint32_t parameter) { return GFX_gst_PostEffects.pfn_GetParam(index, parameter); }

// Mode 0 drives kLens, kGlow and kTurn, mode 1 kLook1, and mode 2 kLook2 together with kGlow.
constexpr uint32_t kLook1 = 1, kLook2 = 5, kLens = 17, kGlow = 21, kTurn = 24;
constexpr float kTwoPi = 6.2831853f;

// A smooth single hump: 0 at time 0, 1 at 0.15 and back to 0 at 0.3. It would repeat after that,
// so the callers end their state once the time passes 0.3.
float Burst(float t) {
    const float h = (1.0f - std::cos(kTwoPi * t / 0.3f)) / 2.0f;
    return h < 0.0f ? 0.0f : h;
}

}  // namespace

void* GFX_CreateScreenFilter() { return OBJ_New<ScreenFilterEffect>(); }

// Puts kLens back to a known base. The steps call it each frame before writing parameter 5, so the
// order matters: called afterwards, it would set their amplitude back to 0.
void GFX_ResetPostEffect17() {
    Enable(kLens, true);
    SetParam(kLens, 0, 10.0f);
    for (uint32_t p = 1; p <= 5; ++p) SetParam(kLens, p, 0.0f);
    SetParam(kLens, 6, 0.5f);
    SetParam(kLens, 7, 1.0f);
    SetParam(kLens, 9, 255.0f);
}

bool GFX_StepRewindFilter(ScreenFilterEffect* f) {
    // The offset from the middle intensity; 0.5 leaves the base amplitudes unchanged.
    const float d = f->f_Intensity - 0.5f;
    // State 3 is one hump that ends the effect by itself. None of the later state tests match it,
    // so until then it falls through to the final return.
    if (f->i_State == 3) {
        if (f->f_Time > 0.3f) {
            Enable(kLens, false);
            return false;
        }
        const float h = Burst(f->f_Time);
        SetParam(kLens, 5, 0.3f * h);
        SetParam(kLens, 9, 200.0f * h);
    }
    if (f->i_State == 0) {
        // The ramp waits while this parameter reads nonzero, and each such frame writes one less
        // to parameter 8. Clearing the time on the last of these frames keeps the ramp from losing
        // the time spent waiting.
        const auto k = static_cast<int32_t>(GetParam(kGlow, 7));
        if (k != 0) {
            SetParam(kGlow, 8, static_cast<float>(k - 1));
            if (k == 1) {
                SetParam(kGlow, 5, 0.0f);
                f->f_Time = 0.0f;
            }
        } else if (f->f_Time < 0.4f) {
            const float t = f->f_Time;
            GFX_ResetPostEffect17();
            SetParam(kGlow, 0, 0.0f);
            // The factors are chosen to meet state 1 without a step: at t = 0.4 the ramps reach
            // 0.3 and 45 plus the intensity offset, which are state 1's values at time 0, and the
            // turn reaches 180.
            f->f_AmpA = 0.03f * d + 0.75f * t;
            f->f_AmpB = 15.0f * d + 112.5f * t;
            SetParam(kLens, 5, f->f_AmpA);
            SetParam(kGlow, 5, f->f_AmpB);
            SetParam(kTurn, 3, 351.8592f);
            SetParam(kTurn, 5, 450.0f * t);
        } else {
            SetParam(kTurn, 3, 351.8592f);
            // The state 1 test comes after this block, so the new state already runs in this same
            // frame, from time 0.
            f->i_State = 1;
            f->f_Time = 0.0f;
            SetParam(kTurn, 5, 180.0f);
        }
    }
    if (f->i_State == 1) {
        const float t = f->f_Time;
        GFX_ResetPostEffect17();
        f->f_Angle = 6.2832f * std::sin(0.25f * t);
        // At intensity 0.5 this swings between 0.15 and 0.45, and the second amplitude between 35
        // and 55. Both are stored in the effect so that state 2 can fade from wherever they stand.
        f->f_AmpA = 0.03f * d + 0.3f + 0.15f * std::sin(5.0f * t);
        f->f_AmpB = 15.0f * d + 45.0f + 10.0f * std::sin(3.0f * t);
        SetParam(kLens, 5, f->f_AmpA);
        SetParam(kGlow, 5, f->f_AmpB);
        SetParam(kTurn, 7, f->f_Angle);
    }
    if (f->i_State == 2) {
        const float t = f->f_Time;
        GFX_ResetPostEffect17();
        // Falls from 1 to 0 over 0.4 and scales the stored amplitudes without changing them. At t
        // = 0.1 three quarters remain.
        const float k = 1.0f - 2.5f * t;
        // An f_AmpB of zero or less ends the fade at once, whatever the time.
        if (k * f->f_AmpB > 0.0f && t <= 0.4f) {
            SetParam(kLens, 5, k * f->f_AmpA);
            SetParam(kGlow, 5, k * f->f_AmpB);
            SetParam(kTurn, 5, 180.0f * k);
            return true;
        }
        SetParam(kGlow, 0, 1.0f);
        SetParam(kGlow, 5, 128.0f);
        Enable(kLens, false);
        Enable(kTurn, false);
        // After the fade the effect stays alive to bring kGlow back up one step per frame. It
        // answers false only when parameter 7 reads 4.
        const auto count = static_cast<int32_t>(GetParam(kGlow, 7));
        if (count == 4) return false;
        SetParam(kGlow, 8, static_cast<float>(count + 1));
        return true;
    }
    return true;
}

// Ramps to 0.7 over 0.4, holds, then ramps down and ends. State 1 has no branch: the last value
// written simply stands until a command changes the state.
bool GFX_StepFilterMode1(ScreenFilterEffect* f) {
    if (f->i_State == 0) {
        const float a = f->f_Time / 0.4f;
        if (a < 1.0f) {
            SetParam(kLook1, 0, 0.7f * a);
        } else {
            SetParam(kLook1, 0, 0.7f);
            f->i_State = 1;
        }
    } else if (f->i_State == 2) {
        // At time 0.1 this is 0.75, which sets the parameter to 0.525.
        const float a = 1.0f - f->f_Time / 0.4f;
        if (a > 0.0f) {
            SetParam(kLook1, 0, 0.7f * a);
        } else {
            Enable(kLook1, false);
            return false;
        }
    }
    return true;
}

bool GFX_StepFilterMode2(ScreenFilterEffect* f) {
    float c = 0.0f;
    // The pulse is a triangle laid over the normal level: it climbs to 0.6 at 0.15 and is back at
    // 0 at 0.3. Times 0.075 and 0.225 both give 0.3. It has its own clock, so it runs across state
    // changes.
    if (f->ul_Pulses & 1u) {
        const float p = f->f_PulseTime;
        if (p < 0.15f) {
            c = 0.6f * p / 0.15f;
        } else if (p > 0.3f) {
            f->ul_Pulses &= ~1u;
        } else {
            c = 0.6f * (2.0f - p / 0.15f);
        }
        f->f_PulseTime += TIM_gf_FrameTime;
    }
    // This request lasts a single frame. The bit is cleared here, so the next step takes the other
    // branch and writes 1 and 4 again.
    if (f->ul_Pulses & 2u) {
        SetParam(kGlow, 0, 0.0f);
        SetParam(kGlow, 7, 2.0f);
        f->ul_Pulses &= ~2u;
    } else {
        SetParam(kGlow, 0, 1.0f);
        SetParam(kGlow, 7, 4.0f);
    }
    const float t = f->f_Time;
    switch (f->i_State) {
        case 3:
            if (t > 0.3f) {
                Enable(kLook2, false);
                return false;
            }
            // The hump leaves out the pulse c, which states 0 to 2 add to their level.
            SetParam(kLook2, 0, 0.1f * Burst(t));
            break;
        case 0: {
            const float a = t / 0.4f;
            if (a < 1.0f) {
                SetParam(kLook2, 0, 0.1f * a + c);
            } else {
                SetParam(kLook2, 0, c + 0.1f);
                f->i_State = 1;
            }
            break;
        }
        case 1: SetParam(kLook2, 0, c + 0.1f); break;
        case 2: {
            const float a = 1.0f - t / 0.4f;
            if (a <= 0.0f) {
                Enable(kLook2, false);
                return false;
            }
            SetParam(kLook2, 0, 0.1f * a + c);
            break;
        }
        default: break;
    }
    return true;
}

bool GFX_RenderScreenFilter(ScreenFilterEffect* f) {
    // The command is taken before the step, so it shows in this same frame. It is cleared even
    // when the mode has no use for it.
    const int32_t command = f->i_Command;
    if (command != 0) {
        switch (f->i_Mode) {
            case 0:
                if (command == 1) {
                    GFX_ResetPostEffect17();
                    SetParam(kTurn, 5, 0.0f);
                    f->i_State = 0;
                    f->f_Time = 0.0f;
                } else if (command == 2) {
                    f->i_State = 2;
                    // Only the state and clock change, so the fade-out starts from the amplitudes
                    // state 1 last stored.
                    f->f_Time = 0.0f;
                } else if (command == 5) {
                    GFX_ResetPostEffect17();
                    f->i_State = 3;
                    f->f_Time = 0.0f;
                }
                break;
            case 1:
                if (command == 1) {
                    f->i_State = 0;
                    f->f_Time = 0.0f;
                    Enable(kLook1, true);
                } else if (command == 2) {
                    f->i_State = 2;
                    f->f_Time = 0.0f;
                } else if (command == 5) {
                    GFX_ResetPostEffect17();
                    // The second switch reads the mode again, so the hump of state 3 is run by the
                    // mode 0 step from this frame on.
                    f->i_Mode = 0;
                    f->i_State = 3;
                    f->f_Time = 0.0f;
                }
                break;
            case 2:
                if (command == 1) {
                    f->i_State = 0;
                    f->f_Time = 0.0f;
                    Enable(kLook2, true);
                } else if (command == 2) {
                    f->i_State = 2;
                    f->f_Time = 0.0f;
                } else if (command == 3) {
                    // A pulse already running is left alone; repeating the command doesn't restart
                    // it.
                    if (!(f->ul_Pulses & 1u)) {
                        f->ul_Pulses |= 1u;
                        f->f_PulseTime = 0.0f;
                    }
                } else if (command == 4) {
                    if (!(f->ul_Pulses & 2u)) {
                        f->ul_Pulses |= 2u;
                        f->f_ShortTime = 0.0f;
                    }
                } else if (command == 5) {
                    // Enabled here as well because the hump can be asked for without command 1
                    // having come first.
                    Enable(kLook2, true);
                    f->i_State = 3;
                    f->f_Time = 0.0f;
                }
                break;
            default: break;
        }
        f->i_Command = 0;
    }
    bool running = true;
    switch (f->i_Mode) {
        case 0: running = GFX_StepRewindFilter(f); break;
        case 1: running = GFX_StepFilterMode1(f); break;
        case 2: running = GFX_StepFilterMode2(f); break;
        default: break;
    }
    // The clock moves after the step, so the first step following a command that resets it sees
    // time 0.
    f->f_Time += TIM_gf_FrameTime;
    return running;
}

void GFX_FreeScreenFilter(ScreenFilterEffect* f) {
    switch (f->i_Mode) {
        case 0:
            // Restores at once what state 2 would have brought back gradually, since the effect
            // can be freed in any state. Parameter 8 gets its final 4 directly instead of one step
            // per frame.
            Enable(kTurn, false);
            Enable(kLens, false);
            SetParam(kGlow, 0, 1.0f);
            SetParam(kGlow, 5, 128.0f);
            SetParam(kGlow, 8, 4.0f);
            break;
        case 1: Enable(kLook1, false); break;
        case 2: Enable(kLook2, false); break;
        default: break;
    }
}
