/*
 * Reads the keyboard, the mouse and the game controllers and keeps their latest state, from which
 * GetValue answers 0 to 1 for a control number. Init creates and acquires a device, Update then
 * brings the state up to date, and a device that cannot be read is reset to rest so that no
 * control stays held. Keyboard and mouse updates also pass their events on to the menu pages when
 * some are shown. During a capture those events are withheld, and the first fitting control is
 * handed back to the caller instead. Slow-move keys are reported through the global
 * PCInput_SlowMoveEvent.
 */
#include "PCShell/PCinputdevices.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "Menus/Engine/MNU_MenuSystem.h"
#include "PCShell/PCinput.h"
#include "PCShell/PClocalsettings.h"
#include "PCShell/PClog.h"
#include "PCShell/PCtimer.h"

using plat::input::BufferedEvent;
using plat::input::Failed;
using plat::input::Result;

namespace {

// Used both for the device's buffer and for the local event arrays, so one read has room for a
// full buffer.
constexpr uint32_t kBufferSize = 256;
// The menu pointer moves in this fixed space, whatever the size of the window.
constexpr int16_t kMenuWidth = 640;
constexpr int16_t kMenuHeight = 480;
constexpr float kDoubleClickTime = 0.4f;
// Mouse movement above this total makes the next press a fresh single click.
constexpr uint32_t kStillPointer = 5;

uint32_t Code(Result r) {
    return static_cast<uint32_t>(r);
}

// The menu root's page stack; none before engine start and after close.
MNU_CPageStack* Pages() {
    return g_pMenuSystem ? &g_pMenuSystem->m_PageStack : nullptr;
}

bool MenuPagesShown() {
    return Pages() && Pages()->GetPageCount() != 0;
}

// Menu key codes and characters of the keys the menus understand.
bool MenuKey(uint32_t key, MNU_tdst_KeyEvent& event) {
    // Both fields are cleared first, so an event carries either a key code or a character, with
    // the other left at 0.
    event = {0, 0};
    switch (key) {
        case 1: event.ul_Key = 27; return true;
        case 14: event.ul_Key = 8; return true;
        case 28: event.ul_Key = 13; return true;
        case 57: event.ul_Key = 32; return true;
        case 199: event.ul_Key = 36; return true;
        case 200: event.ul_Key = 38; return true;
        case 203: event.ul_Key = 37; return true;
        case 205: event.ul_Key = 39; return true;
        case 207: event.ul_Key = 35; return true;
        case 208: event.ul_Key = 40; return true;
        case 211: event.ul_Key = 127; return true;
        default:
            if (key >= 2 && key <= 10) {  // the digit keys 1-9
                // Key 4 gives '1' + 2, the character '3'.
                event.uw_Char = static_cast<uint16_t>('1' + (key - 2));
                return true;
            }
            return false;
    }
}

// A failed poll re-acquires a lost or unacquired device; true when it can be read.
bool Reacquire(plat::input::Device& device, Result polled) {
    // Other errors are not retried; the caller treats the device as unreadable for this update.
    if (polled != Result::InputLost && polled != Result::NotAcquired) return false;
    return !Failed(device.Acquire());
}

}  // namespace

PCDevice::~PCDevice() {
    // The pointer is null when creation failed or Init did not run.
    if (device_) device_->Unacquire();
}

// ---------------------------------------------------------------- keyboard

bool PCDeviceKeyboard::Init(plat::WindowHandle window) {
    device_.reset();
    Result r;
    device_ = plat::input::Device::CreateKeyboard(r);
    if (!device_) {
        PC_DebugPrintf("[Error] PCDeviceKeyboard::Init() - CreateDevice() failed [%u]\n", Code(r));
        return false;
    }
    if (Failed(r = device_->SetCooperativeLevel(window))) {
        PC_DebugPrintf("[Error] PCDeviceKeyboard::Init() - SetCooperativeLevel() failed [%u]\n", Code(r));
        return false;
    }
    if (Failed(r = device_->SetBufferSize(kBufferSize))) {
        PC_DebugPrintf("[Error] PCDeviceKeyboard::Init() - SetProperty() failed [%u]\n", Code(r));
        return false;
    }
    // The result is not checked: if the device is not acquired yet, the poll in Update reports it
    // and Reacquire tries again.
    device_->Acquire();
    // The menus show bindings by these names.
    for (uint32_t code = 0; code < 256; ++code) {
        char name[512];
        GetKeyName(static_cast<uint8_t>(code), name, sizeof name);
        char key[16];
        // The 0 is the keyboard's device number and the rest the control, so key 57 is stored as
        // IOD_0_57.
        std::snprintf(key, sizeof key, "IOD_0_%u", code);
        if (PCLocalSettings* settings = PC_GetLocalSettings()) {
            settings->SetValue("Keys", key, name);
            settings->SetValue("KeysLong", key, name);
        }
    }
    Reset(false);
    return true;
}

// Without a device the name is empty. A name too long for the buffer is cut and still terminated,
// and the "%s" keeps a percent sign in a name from being read as a format.
void PCDeviceKeyboard::GetKeyName(uint8_t code, char* out, uint32_t size) {
    if (!size) return;
    std::string name = device_ ? device_->KeyName(code) : std::string();
    std::snprintf(out, size, "%s", name.c_str());
}

// Replays the buffered key events in order, so auc_Keys ends up as the last event of each key left
// it. The early returns before the events are read leave `captured` untouched, so the caller must
// set it beforehand.
void PCDeviceKeyboard::Update(bool capture, uint8_t& control, bool& captured) {
    if (b_TextEntry || !device_) return;
    Result r = device_->Poll();
    if (Failed(r) && !Reacquire(*device_, r)) {
        // The release of a key held at this moment may never arrive, so all keys are let go.
        Reset(false);
        return;
    }
    BufferedEvent events[kBufferSize];
    // Goes in as the room in the array and comes back as the number of events to walk.
    uint32_t count = kBufferSize;
    if (Failed(device_->GetBufferedData(events, count))) return;
    if (capture) captured = false;

    bool pages = MenuPagesShown();
    uint8_t slow[3];
    bool has_slow[3];
    // A slot without a key leaves its slow[s] unset, which is why is_slow tests has_slow first.
    for (uint32_t s = 0; s < 3; ++s) has_slow[s] = owner_.GetSlowMoveKey(s, slow[s]);
    auto is_slow = [&](uint32_t key) {
        for (uint32_t s = 0; s < 3; ++s) {
            if (has_slow[s] && slow[s] == key) return true;
        }
        return false;
    };

    for (uint32_t i = 0; i < count; ++i) {
        uint32_t key = events[i].offset & 0xFF;
        MNU_tdst_KeyEvent menu;
        // Bit 0x80 marks a press; without it the event is a release.
        if (events[i].data & 0x80) {
            auc_Keys[key] = 0x80;
            if (pages && !capture && MenuKey(key, menu)) Pages()->OnKeyDown(menu);
            // A later event overwrites an earlier one: a press and release in the same buffer
            // leave 2, and the 1 is not seen by Poll.
            if (is_slow(key)) PCInput_SlowMoveEvent = 1;
        } else {
            auc_Keys[key] = 0;
            if (capture) {
                // Keys are captured on release; the rest of the buffer is dropped.
                control = static_cast<uint8_t>(key);
                captured = true;
                return;
            }
            if (pages && MenuKey(key, menu)) Pages()->OnKeyUp(menu);
            if (is_slow(key)) PCInput_SlowMoveEvent = 2;
        }
    }
}

// A key still held down reads as up afterwards, until a new down event comes in. The keyboard has
// no click times, so the argument is ignored.
void PCDeviceKeyboard::Reset(bool) {
    std::memset(auc_Keys, 0, sizeof auc_Keys);
}

float PCDeviceKeyboard::GetValue(uint8_t control) {
    return (auc_Keys[control] & 0x80) ? 1.0f : 0.0f;
}

// Switches between two sources of keys: with text entry on, the device is given up, Update returns
// at once and the menus are fed by OnWindowKeyUp; with it off, the device is acquired again.
void PCDeviceKeyboard::SetTextEntry(bool on) {
    b_TextEntry = on ? 1 : 0;
    if (!device_) return;
    if (on) {
        device_->Unacquire();
    } else {
        device_->Acquire();
    }
}

// Turns a window key code into the event that MenuKey would give, and adds letters, which MenuKey
// does not know. Keys outside the listed ranges are dropped.
void PCDeviceKeyboard::OnWindowKeyUp(uint32_t vk) {
    if (!b_TextEntry || !MenuPagesShown()) return;
    MNU_tdst_KeyEvent event = {0, 0};
    // These window codes already equal the menu's key codes; 46 does not and is changed to the 127
    // that MenuKey also uses.
    if (vk == 8 || vk == 13 || vk == 27 || vk == 32 || (vk >= 33 && vk <= 40)) {
        event.ul_Key = vk;
    } else if (vk == 46) {
        event.ul_Key = 127;
    } else if (vk >= 'A' && vk <= 'Z') {
        // Without shift, 'A' (65) becomes 65 - 65 + 97, which is 'a'. The shift state is the one
        // at the time of the call.
        event.uw_Char = static_cast<uint16_t>(plat::IsShiftHeld() ? vk : vk - 'A' + 'a');
    } else if (vk >= '0' && vk <= '9') {
        event.uw_Char = static_cast<uint16_t>(vk);
    } else {
        return;
    }
    // Only the key-up message arrives here, so the press is made up to give the pages a complete
    // pair.
    Pages()->OnKeyDown(event);
    Pages()->OnKeyUp(event);
}

// ---------------------------------------------------------------- mouse

bool PCDeviceMouse::Init(plat::WindowHandle window) {
    device_.reset();
    Result r;
    device_ = plat::input::Device::CreateMouse(r);
    if (!device_) {
        PC_DebugPrintf("[Error] PCDeviceMouse::Init() - CreateDevice() failed [%u]\n", Code(r));
        return false;
    }
    if (Failed(r = device_->SetCooperativeLevel(window))) {
        PC_DebugPrintf("[Error] PCDeviceMouse::Init() - SetCooperativeLevel() failed [%u]\n", Code(r));
        return false;
    }
    if (Failed(r = device_->SetBufferSize(kBufferSize))) {
        PC_DebugPrintf("[Error] PCDeviceMouse::Init() - SetProperty() failed [%u]\n", Code(r));
        return false;
    }
    device_->Acquire();
    RecenterMenuPointer();
    Reset(false);
    return true;
}

uint32_t PCDeviceMouse::GetButtonCount() const {
    return device_ ? device_->ButtonCount() : 0;
}

// Puts the pointer at 320, 240; without a page stack nothing happens.
void PCDeviceMouse::RecenterMenuPointer() {
    if (MNU_CPageStack* pages = Pages()) pages->SetPointerPos(kMenuWidth / 2, kMenuHeight / 2);
}

// The page stack holds the pointer position; this reads it, adds the motion and sends the result
// back as a move event.
void PCDeviceMouse::MovePointer(int32_t dx, int32_t dy) {
    MNU_CPageStack* pages = Pages();
    if (!pages) return;
    int16_t x, y;
    pages->GetPointerPos(x, y);
    MNU_tdst_PointerEvent event;
    // Here the buttons are a mask, so both held give 3; SendButton instead sends the number of the
    // one button that changed, 1 or 2.
    event.ul_Buttons = ((auc_Buttons[0] & 0x80) ? 1u : 0u) | ((auc_Buttons[1] & 0x80) ? 2u : 0u);
    // The sum is made in 32 bits and limited before it is narrowed: 630 + 25 becomes 640. Both
    // ends of the range can be reached.
    event.w_X = static_cast<int16_t>(std::clamp<int32_t>(x + dx, 0, kMenuWidth));
    event.w_Y = static_cast<int16_t>(std::clamp<int32_t>(y + dy, 0, kMenuHeight));
    pages->OnPointerMove(event);
}

// Expects button 0 or 1, the two that have a click time. A press is sent as either a double click
// or a pointer down, not both, and a release as a pointer up.
void PCDeviceMouse::SendButton(uint32_t button, bool down) {
    // Movement is counted from the latest press or release.
    ul_Moved = 0;
    MNU_CPageStack* pages = Pages();
    if (!pages) return;
    MNU_tdst_PointerEvent event;
    event.ul_Buttons = button + 1;
    pages->GetPointerPos(event.w_X, event.w_Y);
    if (!down) {
        pages->OnPointerUp(event);
        return;
    }
    float now = PC_GetTimeSeconds();
    // A last click of 0 means none, so that the first click is never a double one.
    bool double_click = af_LastClick[button] != 0.0f && now - af_LastClick[button] <= kDoubleClickTime;
    // Clearing the time after a double click makes a third click start a new pair. Presses at
    // 10.0, 10.3 and 10.5 seconds give a pointer down, a double click and a pointer down.
    af_LastClick[button] = double_click ? 0.0f : now;
    if (double_click) {
        pages->OnDoubleClick(event);
    } else {
        pages->OnPointerDown(event);
    }
}

void PCDeviceMouse::Update(bool capture, uint8_t& control, bool& captured) {
    if (!device_) return;
    Result r = device_->Poll();
    if (Failed(r)) {
        bool acquired = Reacquire(*device_, r);
        // Buttons and motion from before the failure are dropped even when the device was acquired
        // again, as releases may have been missed in between.
        Reset(false);
        if (!acquired) return;
    }
    BufferedEvent events[kBufferSize];
    uint32_t count = kBufferSize;
    if (Failed(device_->GetBufferedData(events, count))) return;
    if (capture) captured = false;
    // Motion and wheel are totals of one update, so they start from zero before the events are
    // added.
    l_Dx = l_Dy = l_Wheel = 0;

    bool pages = MenuPagesShown();
    float factor = owner_.GetSensitivityFactor();
    for (uint32_t i = 0; i < count; ++i) {
        const BufferedEvent& e = events[i];
        // The event data is unsigned; the cast brings back negative motion.
        int32_t amount = static_cast<int32_t>(e.data);
        if (e.offset == plat::input::kMouseX) {
            l_Dx += amount;
            // The pointer gets the scaled motion, cut to whole units for each event (3 at a factor
            // of 0.5 moves it by 1), while l_Dx keeps the raw count.
            if (pages && !capture) MovePointer(static_cast<int32_t>(amount * factor), 0);
        } else if (e.offset == plat::input::kMouseY) {
            l_Dy += amount;
            if (pages && !capture) MovePointer(0, static_cast<int32_t>(amount * factor));
        } else if (e.offset == plat::input::kMouseWheel) {
            l_Wheel += amount;
            if (capture && l_Wheel != 0) {
                // The same numbers as in GetValue: 8 for a positive wheel total, 9 for a negative
                // one.
                control = l_Wheel < 0 ? 9 : 8;
                captured = true;
                return;
            }
        } else if (e.offset >= plat::input::kMouseButton0 && e.offset < plat::input::kMouseButton0 + 8) {
            // Lies in 0 to 7 and is also the control number of the button.
            uint32_t button = e.offset - plat::input::kMouseButton0;
            bool down = (e.data & 0x80) != 0;
            auc_Buttons[button] = down ? 0x80 : 0;
            // A mouse button is captured on the press, unlike a key, which is captured on release.
            if (down && capture) {
                control = static_cast<uint8_t>(button);
                captured = true;
                return;
            }
            // The menus only know the first two buttons.
            if (pages && !capture && button < 2) SendButton(button, down);
        }
    }
    // Adds the net motion of this update, so +3 and -3 within it cancel out. A total of 5 since
    // the last button event still allows a double click; 6 forgets the click times.
    ul_Moved += static_cast<uint32_t>(std::abs(l_Dx) + std::abs(l_Dy));
    if (ul_Moved > kStillPointer) af_LastClick[0] = af_LastClick[1] = 0.0f;
}

// With keepClicks set, the click times and the movement total survive, so a double click can span
// the reset.
void PCDeviceMouse::Reset(bool keepClicks) {
    l_Dx = l_Dy = l_Wheel = 0;
    std::memset(auc_Buttons, 0, sizeof auc_Buttons);
    if (!keepClicks) {
        ul_Moved = 0;
        af_LastClick[0] = af_LastClick[1] = 0.0f;
    }
}

float PCDeviceMouse::GetValue(uint8_t control) {
    if (control < 8) return (auc_Buttons[control] & 0x80) ? 1.0f : 0.0f;
    // A wheel control is on only until the next update clears the wheel total.
    if (control == 8) return l_Wheel > 0 ? 1.0f : 0.0f;
    if (control == 9) return l_Wheel < 0 ? 1.0f : 0.0f;
    return 0.0f;
}

// Only the two wheel directions form a pair; for other controls `opposite` is left as it was.
bool PCDeviceMouse::GetOppositeControl(uint8_t control, uint8_t& opposite) {
    if (control == 8 || control == 9) {
        opposite = control == 8 ? 9 : 8;
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- game controllers

void PCDeviceJoystick::Neutral(plat::input::JoystickState& state) {
    state = {};
    // A zeroed hat would mean angle 0, which GetValue reads as control 48 being held, so it has to
    // be set to centred.
    for (uint32_t& pov : state.pov) pov = plat::input::kPovCentred;
}

// Fixes the axis numbers 0 to 7 on which controls 32 to 47 are built; reordering the cases would
// change what saved bindings mean.
int32_t PCDeviceJoystick::Axis(const plat::input::JoystickState& s, uint32_t k) {
    switch (k) {
        case 0: return s.x;
        case 1: return s.y;
        case 2: return s.z;
        case 3: return s.rx;
        case 4: return s.ry;
        case 5: return s.rz;
        case 6: return s.slider[0];
        default: return s.slider[1];
    }
}

bool PCDeviceJoystick::Init(plat::WindowHandle window, uint32_t instance) {
    device_.reset();
    Result r;
    device_ = plat::input::Device::CreateJoystick(instance, r);
    if (!device_) {
        PC_DebugPrintf("[Error] PCDeviceJoystick::Init() - CreateDevice() failed [%u]\n", Code(r));
        return false;
    }
    if (Failed(r = device_->SetCooperativeLevel(window))) {
        PC_DebugPrintf("[Error] PCDeviceJoystick::Init() - SetCooperativeLevel() failed [%u]\n", Code(r));
        return false;
    }
    // The dead zone lets a stick at rest read exactly 0, which the axis capture in Update depends
    // on.
    if (Failed(r = device_->SetDeadZone(2500))) {
        PC_DebugPrintf("[Error] PCDeviceJoystick::Init() - SetProperty() failed [%u]\n", Code(r));
        return false;
    }
    uint32_t ids = 0;
    if (Failed(r = device_->GetVendorProduct(ids))) {
        PC_DebugPrintf("[Error] PCDeviceJoystick::Init() - GetProperty() failed [%u]\n", Code(r));
        return false;
    }
    // The vendor is in the low half and the product in the high half: 0x56781234 gives vendor
    // 0x1234 and product 0x5678.
    uw_VendorId = static_cast<uint16_t>(ids & 0xFFFF);
    uw_ProductId = static_cast<uint16_t>(ids >> 16);
    for (uint32_t axis : device_->Axes()) {
        // GetValue divides by 32768 and so relies on this range. A failure is only logged and the
        // controller stays in use.
        if (Failed(r = device_->SetAxisRange(axis, -32768, 32768))) {
            PC_DebugPrintf("[Error] PCDeviceJoystick::SetRange() - SetProperty() failed [%u]\n", Code(r));
        }
    }
    device_->Acquire();
    Reset(false);
    return true;
}

// Keeps the last two states, because a capture looks for a change between them. Buttons are tried
// first, then axes, then the first hat, and the first match wins.
void PCDeviceJoystick::Update(bool capture, uint8_t& control, bool& captured) {
    if (!device_) return;
    Result r = device_->Poll();
    if (Failed(r) && !Reacquire(*device_, r)) {
        Reset(false);
        return;
    }
    // Saved before the read, so a failed read leaves both states equal and shows no change.
    st_PreviousState = st_State;
    plat::input::JoystickState now;
    if (Failed(device_->GetJoystickState(now))) return;
    st_State = now;
    if (!capture) return;
    captured = false;
    for (uint32_t b = 0; b < 32; ++b) {
        // A button already down in the previous state does not count; it must go down anew.
        if ((st_State.buttons[b] & 0x80) && !(st_PreviousState.buttons[b] & 0x80)) {
            control = static_cast<uint8_t>(b);
            captured = true;
            return;
        }
    }
    // Only an axis that rested exactly at the centre can be captured.
    for (uint32_t k = 0; k < plat::input::kJoystickAxes; ++k) {
        int32_t before = Axis(st_PreviousState, k), after = Axis(st_State, k);
        if (before == 0 && after != 0) {
            // Each axis has two controls, the even one for its negative half: axis 1 gives 34 when
            // negative and 35 when positive.
            control = static_cast<uint8_t>(32 + 2 * k + (after < 0 ? 0 : 1));
            captured = true;
            return;
        }
    }
    if (st_PreviousState.pov[0] == plat::input::kPovCentred) {
        static constexpr struct {
            uint32_t angle;
            uint8_t control;
        } kHat[] = {{0, 48}, {9000, 51}, {18000, 49}, {27000, 50}};
        for (const auto& h : kHat) {
            // Only the four exact angles count. A hat that leaves the centre on a diagonal, such
            // as 4500, is not captured until it has been centred again.
            if (st_State.pov[0] == h.angle) {
                control = h.control;
                captured = true;
                return;
            }
        }
    }
}

void PCDeviceJoystick::Reset(bool) {
    Neutral(st_State);
    Neutral(st_PreviousState);
}

// Controls 0 to 31 are buttons, 32 to 47 half axes and 48 to 51 the directions of the first hat.
float PCDeviceJoystick::GetValue(uint8_t control) {
    if (control < 32) return (st_State.buttons[control] & 0x80) ? 1.0f : 0.0f;
    if (control < 48) {
        uint32_t k = (control - 32u) / 2u;
        float v = static_cast<float>(Axis(st_State, k)) / 32768.0f;
        if (k < 2) v *= f_Scale;  // the scale of the description applies to x and y only
        // After the sign change the wanted half is positive and the clamp removes the other. With
        // x at -16384 and a scale of 1.5, v is -0.75: control 32 gives 0.75 and control 33 gives
        // 0.
        if (((control - 32u) & 1u) == 0) v = -v;
        return std::clamp(v, 0.0f, 1.0f);
    }
    uint32_t pov = st_State.pov[0];
    // Accepts a centred hat given as 0xFFFF or 0xFFFFFFFF; either would otherwise pass the > 30500
    // test of control 48.
    if ((pov & 0xFFFF) == 0xFFFF) return 0.0f;
    bool on = false;
    switch (control) {
        // The ranges overlap so that a diagonal holds two directions: 4500 turns on both 48 and
        // 51. This one needs "or" because it spans the wrap from 36000 to 0.
        case 48: on = pov > 30500 || pov < 5500; break;
        case 49: on = pov > 12500 && pov < 23500; break;
        case 50: on = pov > 21500 && pov < 32500; break;
        case 51: on = pov > 3500 && pov < 14500; break;
        default: break;
    }
    return on ? 1.0f : 0.0f;
}

bool PCDeviceJoystick::GetOppositeControl(uint8_t control, uint8_t& opposite) {
    if (control < 32 || control > 51) return false;
    // Flipping the lowest bit swaps the partners of a pair: 34 with 35, 48 with 49, 50 with 51.
    // Buttons were turned away above.
    opposite = static_cast<uint8_t>(((control - 32u) ^ 1u) + 32u);
    return true;
}
