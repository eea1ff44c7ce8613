/*
 * Turns the input manager's action values into one button mask per frame and keeps the mask of the
 * frame before, so that the edge queries only compare two words. INO_UpdateButtons has to run once
 * per frame ahead of the queries; it collects the buttons, applies the hold rule, then the enable
 * mask, the quiet frames and last the menu override, and each later stage can discard what an
 * earlier one set. The sticks bypass the masks: INO_GetStick reads the actions at the moment of
 * the call.
 */
#include "Libraries/Sdk/Sources/INOut/INOjoystick.h"

#include <algorithm>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"
#include "Menus/FrontEnd/PCMenuManager.h"
#include "PCShell/PCexit.h"
#include "PCShell/PCinput.h"
#include "PCShell/PClog.h"
#include "PCShell/PCtimer.h"

uint32_t INO_gul_ButtonMask = 0;
uint32_t INO_gul_PreviousButtonMask = 0;
uint32_t INO_gal_Switches[3] = {0xFFFFFFFFu, 1, 1};
// The named references alias the array, so a write by index and a write by name reach the same
// word.
uint32_t& INO_gul_EnableMask = INO_gal_Switches[0];
int32_t& INO_gi_ScriptPadValue = reinterpret_cast<int32_t&>(INO_gal_Switches[1]);
int32_t& INO_gi_ScriptPadValue2 = reinterpret_cast<int32_t&>(INO_gal_Switches[2]);
int32_t INO_gi_FrameStepFlag = 0;
uint8_t INO_gb_MenuKeyRequest = 0;
uint32_t INO_gul_QuietFrames = 0;
// Far enough in the past that no hold window is open before the first press.
float INO_gf_HoldStart = -1.0f;
uint8_t INO_gb_HoldReleased = 0;

namespace {

constexpr uint32_t kMenuKey = 0x200;
constexpr uint32_t kHoldBit = 0x4;
constexpr float kHoldTime = 0.5f;
constexpr uint32_t kQuietFrames = 10;
// Shifted by the stick number: stick 0 tests bit 24 and stick 1 bit 25 of the enable mask.
constexpr uint32_t kStick0 = 1u << 24;

// Actions read as buttons, with their bit; action 2 follows the hold rule.
constexpr struct {
    uint8_t action;
    uint32_t mask;
} kButtons[] = {
    {0, 0x1},     {1, 0x2},     {3, 0x8},     {6, 0x10},    {7, 0x20},
    {4, 0x40},    {5, 0x80},    {8, 0x100},   {9, 0x200},   {10, 0x400},
    {11, 0x800},  {12, 0x1000}, {15, 0x8000}, {14, 0x4000}, {13, 0x2000},
};

float Value(uint8_t action) {
    return PC_gst_InputManager.GetActionValue(action);
}

}  // namespace

void INO_InitInput(plat::WindowHandle window) {
    if (PC_gst_InputManager.Init(window)) {
        PC_gst_InputManager.SetDefaultBindings();
        INO_gul_EnableMask = 0xFFFFFFFFu;
        return;
    }
    PC_gst_InputManager.Shutdown();
    // The exit code has to be set before the assertion, which does not return to a running game.
    PC_SetExitCode(PC_EXIT_SETTINGS_OR_INPUT);
    ERR_AssertFailed(0, __FILE__, __LINE__, "0", "Unable to initialize the input manager", nullptr, 1);
}

void INO_CloseInput() {
    PC_gst_InputManager.Shutdown();
}

void INO_UpdateButtons() {
    PC_gst_InputManager.Poll();
    // Saved before the mask is rebuilt; the edge queries need last frame's final value, after all
    // its filters.
    INO_gul_PreviousButtonMask = INO_gul_ButtonMask;
    INO_gul_ButtonMask = 0;
    for (const auto& b : kButtons) {
        if (Value(b.action) > 0.0f) INO_gul_ButtonMask |= b.mask;
    }

    // A press of action 2 shows for at least the hold time; a held press
    // renews it; an early release is followed by one frame without the bit.
    float t = PC_GetTimeSeconds();
    bool pressed = Value(2) > 0.0f;
    // A tap at 10.0 s opens the window, and the bit stays set up to 10.5 s even if the release
    // comes at 10.1 s. That release is remembered, so the first frame after 10.5 s has no bit,
    // even if the action is down again. Without a release the last branch opens a new window at
    // once and the bit shows no gap.
    if (t - INO_gf_HoldStart <= kHoldTime) {
        INO_gul_ButtonMask |= kHoldBit;
        if (!pressed) INO_gb_HoldReleased = 1;
    } else if (INO_gb_HoldReleased) {
        INO_gb_HoldReleased = 0;
    } else if (pressed) {
        INO_gf_HoldStart = t;
        INO_gul_ButtonMask |= kHoldBit;
    }

    // Applied after the hold rule, so the hold window keeps running while its button is disabled.
    INO_gul_ButtonMask &= INO_gul_EnableMask;
    if (INO_gul_QuietFrames > 0) {
        --INO_gul_QuietFrames;
        // Clearing both masks suppresses releases as well as presses. A button still held when the
        // count runs out then reads as just pressed.
        INO_gul_ButtonMask = 0;
        INO_gul_PreviousButtonMask = 0;
    }
    if (!INO_gb_MenuKeyRequest) {
        if (PCMenuManager_Exists() && PCMenuManager_IsInGameMenuOpen()) INO_gul_ButtonMask = 0;
        return;
    }
    // Taking the key out of the previous mask makes it read as just pressed even if it was really
    // held. The request also overrides the enable mask and an open menu.
    INO_gul_PreviousButtonMask &= ~kMenuKey;
    INO_gul_ButtonMask = kMenuKey;
    INO_gb_MenuKeyRequest = 0;
    INO_gul_QuietFrames = kQuietFrames;
}

int INO_IsButtonDown(int pad, uint32_t bit) {
    if (pad != 0) return 0;
    // The argument is a bit number, not a mask: 9 tests 0x200. The modulo keeps the shift in
    // range.
    return (INO_gul_ButtonMask & (1u << (bit % 32))) != 0;
}

int INO_IsButtonJustPressed(int pad, uint32_t bit) {
    if (pad != 0) return 0;
    uint32_t m = 1u << (bit % 32);
    return (INO_gul_ButtonMask & m) && !(INO_gul_PreviousButtonMask & m) ? 1 : 0;
}

int INO_IsButtonJustReleased(int pad, uint32_t bit) {
    if (pad != 0) return 0;
    uint32_t m = 1u << (bit % 32);
    return !(INO_gul_ButtonMask & m) && (INO_gul_PreviousButtonMask & m) ? 1 : 0;
}

void INO_GetStick(int pad, MATH_tdst_Vector* out, int stick) {
    *out = {0.0f, 0.0f, 0.0f};
    if (pad != 0 || (stick != 0 && stick != 1)) return;
    if (!(INO_gul_EnableMask & (kStick0 << stick))) return;
    InputManagerPC& m = PC_gst_InputManager;
    if (stick == 0) {
        float factor = m.GetMoveFactor();
        // Opposite actions cancel out: 1.0 against 0.25 with a factor of 1 gives 0.75.
        out->x = std::clamp((Value(38) - Value(37)) * factor, -1.0f, 1.0f);
        out->y = std::clamp((Value(39) - Value(40)) * factor, -1.0f, 1.0f);
    } else {
        // Not clamped: a fast mouse turns the camera faster than a full stick.
        out->x = Value(41) - Value(42) - m.GetMouseX();
        out->y = Value(43) - Value(44) - m.GetMouseY();
    }
}

void INO_ClearButtons() {
    PC_gst_InputManager.ResetDevices(false);
    // Both masks go together; clearing only the current one would make held buttons read as just
    // released.
    INO_gul_ButtonMask = 0;
    INO_gul_PreviousButtonMask = 0;
}

void INO_RequestMenuKey() {
    INO_gb_MenuKeyRequest = 1;
}

int32_t INO_GetScriptPadValue() {
    return INO_gi_ScriptPadValue;
}

void INO_SetScriptPadValue(int32_t value) {
    INO_gi_ScriptPadValue = value;
}

void INO_SetScriptPadValue2(int32_t value) {
    INO_gi_ScriptPadValue2 = value;
}

void INO_SetFrameStepFlag(int32_t value) {
    INO_gi_FrameStepFlag = value;
}
