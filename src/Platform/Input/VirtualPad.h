#pragma once
// A virtual game controller, attached to SDL for as long as the object lives:
// the input script's pads and the tests' pads. The input manager finds it as
// it finds any controller plugged in.

#include <SDL.h>

#include <cstdint>

namespace plat::input {

struct VirtualPadDesc {
    uint16_t vendor = 0;
    uint16_t product = 0;
    uint16_t axes = 6;
    uint16_t buttons = 16;
    uint16_t hats = 1;
    const char* name = "Virtual pad";
};

class VirtualPad {
public:
    explicit VirtualPad(const VirtualPadDesc& desc);
    ~VirtualPad();
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    // Null when SDL refused the pad (SDL_GetError says why).
    SDL_Joystick* Handle() const { return handle_; }
    // SDL's device index at the time it was attached.
    int Index() const { return index_; }

    void Button(int button, bool down) { SDL_JoystickSetVirtualButton(handle_, button, down ? SDL_PRESSED : SDL_RELEASED); }
    void Axis(int axis, int16_t value) { SDL_JoystickSetVirtualAxis(handle_, axis, value); }
    void Hat(uint8_t value) { SDL_JoystickSetVirtualHat(handle_, 0, value); }

private:
    SDL_Joystick* handle_ = nullptr;
    int index_ = -1;
};

}  // namespace plat::input
