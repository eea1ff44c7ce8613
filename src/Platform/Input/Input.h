#pragma once
// Keyboard, mouse and game controllers, presented as device objects: acquire
// and unacquire, a cooperative level on a window (exclusive, foreground: the
// device reads only while that window's program is in the foreground and is
// lost when it leaves), poll, buffered events (key codes or mouse offsets with
// their data) and the immediate state of a controller. Events come from the
// window pump (plat::PumpMessages), which every Poll also runs for input
// events. Main thread only.
//
// Keyboard controls are set-1 scan codes (the numbering of the classic PC
// keyboard: 1 Escape, 2-11 the digits, 57 Space, extended keys + 128, 183
// Print Screen, ...). Mouse events carry the offsets below. A controller has
// axes of -32768..32768 once its range is set, a dead zone in hundredths of a
// percent, and four hats as hundredths of a degree clockwise from up, 0xFFFF in
// the low 16 bits when centred.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Window/Window.h"

namespace plat::input {

// Result codes; the shell prints the number.
enum class Result : uint32_t {
    Ok = 0,
    NotAcquired = 0x8007000C,
    InputLost = 0x8007001E,
    OtherAppHasPriority = 0x80070005,
    InvalidWindow = 0x80070006,
    NoDevice = 0x80040154,
    Unsupported = 0x80004001,
    InvalidArgument = 0x80070057,
};
inline bool Failed(Result r) { return r != Result::Ok; }

struct BufferedEvent {
    uint32_t offset;    // key code, or one of the mouse offsets
    uint32_t data;      // keys and buttons: 0x80 down, 0 up; motion and wheel: signed amount
    uint32_t time_ms;
    uint32_t sequence;
};

// Offsets of mouse events; button n is kMouseButton0 + n (0 left, 1 right, 2 middle).
constexpr uint32_t kMouseX = 0;
constexpr uint32_t kMouseY = 4;
constexpr uint32_t kMouseWheel = 8;
constexpr uint32_t kMouseButton0 = 12;
// One notch of the wheel.
constexpr int32_t kWheelDelta = 120;

// Immediate state of a game controller, 80 bytes.
struct JoystickState {
    int32_t x, y, z, rx, ry, rz;
    int32_t slider[2];
    uint32_t pov[4];
    uint8_t buttons[32];  // 0x80 when down
};
static_assert(sizeof(JoystickState) == 80);

constexpr uint32_t kPovCentred = 0xFFFFFFFFu;
constexpr uint32_t kJoystickAxes = 8;  // x, y, z, rx, ry, rz, slider 0, slider 1

enum class DeviceKind { Keyboard, Mouse, Joystick };

class Device {
public:
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    static std::unique_ptr<Device> CreateKeyboard(Result& result);
    static std::unique_ptr<Device> CreateMouse(Result& result);
    // `instance` is one of the ids that EnumerateJoysticks gives.
    static std::unique_ptr<Device> CreateJoystick(uint32_t instance, Result& result);
    // Instance ids of the attached game controllers, in enumeration order.
    static std::vector<uint32_t> EnumerateJoysticks();

    DeviceKind Kind() const { return kind_; }
    // Exclusive foreground use on a window; a null window is refused.
    Result SetCooperativeLevel(WindowHandle window);
    // Room of the event buffer of the keyboard and the mouse; events that find
    // it full are dropped.
    Result SetBufferSize(uint32_t entries);
    // Controllers: dead zone in 1/10000 of the half range, for every axis.
    Result SetDeadZone(uint32_t dead_zone);
    // Controllers: vendor id in the low 16 bits, product id in the high 16.
    Result GetVendorProduct(uint32_t& ids) const;
    // Controllers: the axes the device has (indices into the 8 of JoystickState).
    std::vector<uint32_t> Axes() const;
    Result SetAxisRange(uint32_t axis, int32_t minimum, int32_t maximum);

    Result Acquire();
    Result Unacquire();
    bool IsAcquired() const { return acquired_; }
    // Brings the device up to date. Fails with InputLost when the device was
    // lost since it was acquired, NotAcquired when it is not acquired.
    Result Poll();
    // Moves up to `count` buffered events (oldest first) into `out`; `count`
    // becomes the number moved.
    Result GetBufferedData(BufferedEvent* out, uint32_t& count);
    Result GetJoystickState(JoystickState& state) const;
    // Mouse: the number of buttons it reports.
    uint32_t ButtonCount() const;
    // Keyboard: the name of a key code, empty when it has none.
    std::string KeyName(uint32_t code) const;

    struct Impl;

private:
    explicit Device(DeviceKind kind);
    DeviceKind kind_;
    WindowHandle window_ = nullptr;
    bool acquired_ = false;
    bool lost_ = false;
    std::unique_ptr<Impl> impl_;
    friend struct DeviceRegistry;
};

// The number of buttons that mice report: 3 unless a test sets another.
void SetMouseButtonCount(uint32_t count);

// Key code conversions.
uint32_t ScancodeToKeyCode(uint32_t sdl_scancode);
uint32_t KeyCodeToScancode(uint32_t key_code);

}  // namespace plat::input
