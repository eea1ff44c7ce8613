/*
 * Attaches a virtual joystick to SDL and opens it on construction, then closes and detaches it on
 * destruction; if a step fails the handle stays null and the destructor does nothing.
 */
#include "Platform/Input/VirtualPad.h"

#include "Platform/Input/InputEvents.h"

namespace plat::input {

VirtualPad::VirtualPad(const VirtualPadDesc& d) {
    if (!detail::StartJoysticks()) return;
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = d.axes;
    desc.nbuttons = d.buttons;
    desc.nhats = d.hats;
    desc.vendor_id = d.vendor;
    desc.product_id = d.product;
    desc.name = d.name;
    index_ = SDL_JoystickAttachVirtualEx(&desc);
    if (index_ < 0) return;
    handle_ = SDL_JoystickOpen(index_);
    // With no handle the destructor returns early, so the device attached just above has to be
    // detached here.
    if (!handle_) SDL_JoystickDetachVirtual(index_);
}

VirtualPad::~VirtualPad() {
    if (!handle_) return;
    // Device indices move as pads come and go: find this one by its id.
    const SDL_JoystickID id = SDL_JoystickInstanceID(handle_);
    SDL_JoystickClose(handle_);
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id) {
            SDL_JoystickDetachVirtual(i);
            return;
        }
    }
}

}  // namespace plat::input
