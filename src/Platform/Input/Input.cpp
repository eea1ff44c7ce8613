/*
 * Feeds SDL events and controller state to device objects that must be acquired before they
 * deliver anything. Keyboard and mouse events are translated, then copied through a shared
 * registry into the buffer of each acquired device of that kind, where GetBufferedData takes them
 * out. Controllers bypass the buffers and are read from SDL on request. Window notices go through
 * the same registry to unacquire devices. A device needs a window before Acquire succeeds, and a
 * buffer size before it keeps events.
 */
#include "Platform/Input/Input.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <vector>

#include "Platform/Input/InputEvents.h"
#include "Platform/Window/EventPump.h"

namespace plat::input {

struct Device::Impl {
    std::deque<BufferedEvent> buffer;
    // At the initial 0 each event is dropped, so SetBufferSize has to come before events are
    // expected.
    uint32_t buffer_size = 0;
    // Controllers.
    SDL_Joystick* joystick = nullptr;
    uint32_t dead_zone = 0;
    // Output range of one axis, 0 to 65535 until SetAxisRange replaces it.
    struct Range {
        int32_t minimum = 0, maximum = 65535;
    } ranges[kJoystickAxes];
};

// Holds plain, non-owning pointers: the Device constructor adds itself and the destructor removes
// itself. There is no locking, so it relies on the main-thread rule.
struct DeviceRegistry {
    // Never destroyed: devices owned by objects of static duration leave it
    // at process exit, after the ordinary statics are gone.
    static std::vector<Device*>& All() {
        static auto* devices = new std::vector<Device*>;
        return *devices;
    }
    static void Push(DeviceKind kind, uint32_t offset, uint32_t data, uint32_t time_ms) {
        static uint32_t sequence = 0;
        // Counted once per event, before the loop, so two devices storing the same event give it
        // the same number. The count also rises when no device stores the event, so a reader can
        // see gaps.
        ++sequence;
        for (Device* d : All()) {
            if (d->kind_ != kind || !d->acquired_) continue;
            auto& buffer = d->impl_->buffer;
            if (buffer.size() < d->impl_->buffer_size) {
                buffer.push_back({offset, data, time_ms, sequence});
            }
        }
    }
    static void Lose(WindowHandle window) {
        for (Device* d : All()) {
            if (d->window_ != window || !d->acquired_) continue;
            // Unacquire comes first because it empties the buffer and frees the mouse; lost_ then
            // makes later reads report InputLost, not NotAcquired. Devices that were not acquired
            // are skipped and never marked lost here.
            d->Unacquire();
            d->lost_ = true;
        }
    }
    static void Forget(WindowHandle window) {
        for (Device* d : All()) {
            if (d->window_ != window) continue;
            d->Unacquire();
            // With the window cleared, Acquire returns InvalidWindow until SetCooperativeLevel
            // names another one.
            d->window_ = nullptr;
        }
    }
};

namespace {

// Only ButtonCount reads this; events from higher buttons are still delivered.
uint32_t g_mouse_buttons = 3;
bool g_joystick_started = false;

// SDL numbers buttons 1 left, 2 middle, 3 right, 4 and 5 the side buttons.
int MouseButtonIndex(uint8_t sdl_button) {
    switch (sdl_button) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        // Side buttons shift down by one: SDL 4 becomes 3 and 8 becomes 7. Anything else gives -1,
        // which the caller drops.
        default: return sdl_button >= 4 && sdl_button <= 8 ? sdl_button - 1 : -1;
    }
}

uint32_t HatAngle(uint8_t hat) {
    switch (hat) {
        case SDL_HAT_UP: return 0;
        case SDL_HAT_RIGHTUP: return 4500;
        case SDL_HAT_RIGHT: return 9000;
        case SDL_HAT_RIGHTDOWN: return 13500;
        case SDL_HAT_DOWN: return 18000;
        case SDL_HAT_LEFTDOWN: return 22500;
        case SDL_HAT_LEFT: return 27000;
        case SDL_HAT_LEFTUP: return 31500;
        // Covers the centred hat and any combination not listed above.
        default: return kPovCentred;
    }
}

}  // namespace

void SetMouseButtonCount(uint32_t count) {
    g_mouse_buttons = count;
}

namespace detail {

bool StartJoysticks() {
    // Kept for the life of the process: ids given out stay valid.
    if (!g_joystick_started) g_joystick_started = SDL_InitSubSystem(SDL_INIT_JOYSTICK) == 0;
    // A failed start leaves the flag false, so the next call tries again.
    return g_joystick_started;
}

void OnSdlEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.key.repeat) return;  // a held key gives one down event
            uint32_t code = ScancodeToKeyCode(e.key.keysym.scancode);
            if (!code) return;
            DeviceRegistry::Push(DeviceKind::Keyboard, code, e.type == SDL_KEYDOWN ? 0x80u : 0u,
                                 e.key.timestamp);
            return;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.xrel) {
                // Negative motion survives the cast as two's complement: -3 is stored as
                // 0xFFFFFFFD, and the reader casts it back to signed. A diagonal move becomes two
                // entries, x before y, each with its own sequence number.
                DeviceRegistry::Push(DeviceKind::Mouse, kMouseX, static_cast<uint32_t>(e.motion.xrel),
                                     e.motion.timestamp);
            }
            if (e.motion.yrel) {
                DeviceRegistry::Push(DeviceKind::Mouse, kMouseY, static_cast<uint32_t>(e.motion.yrel),
                                     e.motion.timestamp);
            }
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            int n = MouseButtonIndex(e.button.button);
            if (n < 0) return;
            DeviceRegistry::Push(DeviceKind::Mouse, kMouseButton0 + static_cast<uint32_t>(n),
                                 e.type == SDL_MOUSEBUTTONDOWN ? 0x80u : 0u, e.button.timestamp);
            return;
        }
        case SDL_MOUSEWHEEL: {
            // Undoes the flipped direction, so a flipped y of -1 becomes 1 and is sent as 120.
            int32_t y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            if (y) {
                DeviceRegistry::Push(DeviceKind::Mouse, kMouseWheel,
                                     static_cast<uint32_t>(y * kWheelDelta), e.wheel.timestamp);
            }
            return;
        }
        default:
            return;
    }
}

void OnForegroundChanged(WindowHandle window, bool active) {
    // Regaining the foreground does nothing here; the owner has to call Acquire again.
    if (!active) DeviceRegistry::Lose(window);
}

void OnWindowDestroyed(WindowHandle window) {
    DeviceRegistry::Forget(window);
}

}  // namespace detail

Device::Device(DeviceKind kind) : kind_(kind), impl_(std::make_unique<Impl>()) {
    DeviceRegistry::All().push_back(this);
}

Device::~Device() {
    // Must precede the release of video below, since for a mouse it still switches SDL's relative
    // mode off.
    Unacquire();
    std::erase(DeviceRegistry::All(), this);
    if (impl_->joystick) SDL_JoystickClose(impl_->joystick);
    // Balances the AcquireVideo of the keyboard and mouse factories; controllers never took one.
    if (kind_ != DeviceKind::Joystick) ReleaseVideo();
}

std::unique_ptr<Device> Device::CreateKeyboard(Result& result) {
    if (!AcquireVideo()) {
        result = Result::NoDevice;
        return nullptr;
    }
    result = Result::Ok;
    return std::unique_ptr<Device>(new Device(DeviceKind::Keyboard));
}

std::unique_ptr<Device> Device::CreateMouse(Result& result) {
    if (!AcquireVideo()) {
        result = Result::NoDevice;
        return nullptr;
    }
    result = Result::Ok;
    return std::unique_ptr<Device>(new Device(DeviceKind::Mouse));
}

std::vector<uint32_t> Device::EnumerateJoysticks() {
    std::vector<uint32_t> ids;
    if (!detail::StartJoysticks()) return ids;
    SDL_JoystickUpdate();
    int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) {
        SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        // SDL gives a negative id when the index is no longer valid; such entries are left out.
        if (id >= 0) ids.push_back(static_cast<uint32_t>(id));
    }
    return ids;
}

std::unique_ptr<Device> Device::CreateJoystick(uint32_t instance, Result& result) {
    // Set up front so that each early return reports NoDevice; only a completed open changes it.
    result = Result::NoDevice;
    if (!detail::StartJoysticks()) return nullptr;
    int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) {
        // SDL opens by index, and indices shift as controllers come and go, so the stable instance
        // id is looked up afresh.
        if (SDL_JoystickGetDeviceInstanceID(i) != static_cast<SDL_JoystickID>(instance)) continue;
        SDL_Joystick* j = SDL_JoystickOpen(i);
        if (!j) return nullptr;
        std::unique_ptr<Device> d(new Device(DeviceKind::Joystick));
        d->impl_->joystick = j;
        result = Result::Ok;
        return d;
    }
    return nullptr;
}

Result Device::SetCooperativeLevel(WindowHandle window) {
    if (!IsWindow(window)) return Result::InvalidWindow;
    window_ = window;
    return Result::Ok;
}

Result Device::SetBufferSize(uint32_t entries) {
    if (kind_ == DeviceKind::Joystick) return Result::Unsupported;
    impl_->buffer_size = entries;
    return Result::Ok;
}

Result Device::SetDeadZone(uint32_t dead_zone) {
    // 10000 is allowed: the dead zone then covers the full travel and the axis always reads
    // centred.
    if (kind_ != DeviceKind::Joystick || dead_zone > 10000) return Result::InvalidArgument;
    impl_->dead_zone = dead_zone;
    return Result::Ok;
}

Result Device::GetVendorProduct(uint32_t& ids) const {
    ids = 0;
    if (!impl_->joystick) return Result::Unsupported;
    // Vendor 0x1234 with product 0x5678 gives 0x56781234.
    ids = static_cast<uint32_t>(SDL_JoystickGetVendor(impl_->joystick)) |
          static_cast<uint32_t>(SDL_JoystickGetProduct(impl_->joystick)) << 16;
    return Result::Ok;
}

std::vector<uint32_t> Device::Axes() const {
    std::vector<uint32_t> axes;
    if (!impl_->joystick) return axes;
    int n = std::min<int>(SDL_JoystickNumAxes(impl_->joystick), kJoystickAxes);
    for (int i = 0; i < n; ++i) axes.push_back(static_cast<uint32_t>(i));
    return axes;
}

Result Device::SetAxisRange(uint32_t axis, int32_t minimum, int32_t maximum) {
    if (!impl_->joystick || axis >= kJoystickAxes || minimum >= maximum) return Result::InvalidArgument;
    impl_->ranges[axis] = {minimum, maximum};
    return Result::Ok;
}

Result Device::Acquire() {
    // Repeating the call while acquired is harmless and keeps the events already buffered.
    if (acquired_) return Result::Ok;
    if (!window_) return Result::InvalidWindow;
    if (!IsWindowForeground(window_)) return Result::OtherAppHasPriority;
    if (impl_->joystick && !SDL_JoystickGetAttached(impl_->joystick)) return Result::NoDevice;
    acquired_ = true;
    lost_ = false;
    impl_->buffer.clear();
    // The mouse of the game is relative and owned by its window.
    if (kind_ == DeviceKind::Mouse) SDL_SetRelativeMouseMode(SDL_TRUE);
    return Result::Ok;
}

Result Device::Unacquire() {
    // The early return keeps an unacquired mouse from switching relative mode off. lost_ is left
    // alone, so callers that lose the device set it afterwards.
    if (!acquired_) return Result::Ok;
    acquired_ = false;
    impl_->buffer.clear();
    if (kind_ == DeviceKind::Mouse) SDL_SetRelativeMouseMode(SDL_FALSE);
    return Result::Ok;
}

Result Device::Poll() {
    // Runs before the flags are read, so a loss noticed while draining is reported by this same
    // call.
    plat::detail::DrainEvents();
    if (impl_->joystick) {
        SDL_JoystickUpdate();
        if (acquired_ && !SDL_JoystickGetAttached(impl_->joystick)) {
            Unacquire();
            lost_ = true;
        }
    }
    // Tested before acquired_, because losing a device clears that flag too.
    if (lost_) return Result::InputLost;
    if (!acquired_) return Result::NotAcquired;
    return Result::Ok;
}

Result Device::GetBufferedData(BufferedEvent* out, uint32_t& count) {
    if (kind_ == DeviceKind::Joystick) {
        count = 0;
        return Result::Unsupported;
    }
    if (!acquired_) {
        count = 0;
        return lost_ ? Result::InputLost : Result::NotAcquired;
    }
    auto& buffer = impl_->buffer;
    // On entry `count` is the capacity of `out`. With room for 16 and 3 events waiting, 3 are
    // moved; with room for 2, the third stays for the next call.
    uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(buffer.size()));
    for (uint32_t i = 0; i < n; ++i) {
        out[i] = buffer.front();
        buffer.pop_front();
    }
    count = n;
    return Result::Ok;
}

Result Device::GetJoystickState(JoystickState& state) const {
    // Filled before the checks, so a failed call still leaves zero axes, released buttons and
    // centred hats.
    state = {};
    for (uint32_t& p : state.pov) p = kPovCentred;
    if (!impl_->joystick) return Result::Unsupported;
    if (!acquired_) return lost_ ? Result::InputLost : Result::NotAcquired;
    SDL_Joystick* j = impl_->joystick;
    // Follows the axis numbering of Axes and SetAxisRange.
    int32_t* axes[kJoystickAxes] = {&state.x,  &state.y,  &state.z,         &state.rx,
                                    &state.ry, &state.rz, &state.slider[0], &state.slider[1]};
    int naxes = std::min<int>(SDL_JoystickNumAxes(j), kJoystickAxes);
    double dead = impl_->dead_zone / 10000.0;
    for (int i = 0; i < naxes; ++i) {
        int32_t raw = SDL_JoystickGetAxis(j, i);
        // SDL's range is -32768 to 32767, so each side has its own divisor and both ends reach
        // exactly 1 in magnitude.
        double n = raw < 0 ? raw / 32768.0 : raw / 32767.0;
        double magnitude = std::fabs(n);
        // Inside the dead zone the axis reads centred; beyond it the rest of
        // the travel is spread over the whole half range.
        magnitude = magnitude <= dead ? 0.0 : (magnitude - dead) / (1.0 - dead);
        // Example: raw -16384 is -0.5; a dead zone of 2000 leaves (0.5 - 0.2) / 0.8 = 0.375, and a
        // range of -1000 to 1000 yields -375.
        n = n < 0 ? -magnitude : magnitude;
        const auto& r = impl_->ranges[i];
        // Computed in double so that wide ranges cannot overflow. The default range centres on
        // 32767.5, which rounds to 32768.
        double centre = (static_cast<double>(r.minimum) + r.maximum) / 2.0;
        double half = (static_cast<double>(r.maximum) - r.minimum) / 2.0;
        *axes[i] = static_cast<int32_t>(std::lround(centre + n * half));
    }
    // Capped to the size of the state's arrays; hats the controller lacks stay centred.
    int nhats = std::min(SDL_JoystickNumHats(j), 4);
    for (int i = 0; i < nhats; ++i) state.pov[i] = HatAngle(SDL_JoystickGetHat(j, i));
    int nbuttons = std::min(SDL_JoystickNumButtons(j), 32);
    for (int i = 0; i < nbuttons; ++i) state.buttons[i] = SDL_JoystickGetButton(j, i) ? 0x80 : 0;
    return Result::Ok;
}

uint32_t Device::ButtonCount() const {
    return kind_ == DeviceKind::Mouse ? g_mouse_buttons : 0;
}

std::string Device::KeyName(uint32_t code) const {
    uint32_t sc = KeyCodeToScancode(code);
    if (kind_ != DeviceKind::Keyboard || !sc) return {};
    // Goes through SDL's key code, so the name follows the current keyboard layout; the scancode
    // name is the fallback when that is empty.
    const char* name = SDL_GetKeyName(SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(sc)));
    if (!name || !*name) name = SDL_GetScancodeName(static_cast<SDL_Scancode>(sc));
    return name ? name : "";
}

}  // namespace plat::input
