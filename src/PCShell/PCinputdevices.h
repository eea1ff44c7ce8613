#pragma once
// The input devices of the PC: the keyboard, the mouse and one object per game
// controller, each over a device of the platform's input layer. The input
// manager owns them, polls them once per frame and reads their controls by
// number; while menu pages are shown they also feed key, pointer and button
// events to the menu page stack. Main thread only.

#include <cstdint>
#include <memory>

#include "Platform/Input/Input.h"
#include "Platform/Window/Window.h"

class InputManagerPC;

class PCDevice {
public:
    explicit PCDevice(InputManagerPC& owner) : owner_(owner) {}
    virtual ~PCDevice();
    PCDevice(const PCDevice&) = delete;
    PCDevice& operator=(const PCDevice&) = delete;

    // Polls the device; during a capture reports the first control that the
    // player operates (captured true, control set).
    virtual void Update(bool capture, uint8_t& control, bool& captured) = 0;
    // Clears the device state so that no control reads as pressed.
    virtual void Reset(bool keepClicks) = 0;
    // Value 0..1 of a control.
    virtual float GetValue(uint8_t control) = 0;
    virtual uint32_t GetControlCount() = 0;
    // The control of the opposite direction; false when it has none.
    virtual bool GetOppositeControl(uint8_t control, uint8_t& opposite) = 0;

protected:
    InputManagerPC& owner_;
    std::unique_ptr<plat::input::Device> device_;
};

// Controls 0-255 are key codes; 1.0 while the key is down.
class PCDeviceKeyboard : public PCDevice {
public:
    using PCDevice::PCDevice;
    bool Init(plat::WindowHandle window);
    void Update(bool capture, uint8_t& control, bool& captured) override;
    void Reset(bool keepClicks) override;
    float GetValue(uint8_t control) override;
    uint32_t GetControlCount() override { return 256; }
    bool GetOppositeControl(uint8_t, uint8_t&) override { return false; }

    // Text entry: the keyboard is released and the menus are fed from the
    // window's key-up messages instead.
    void SetTextEntry(bool on);
    bool IsTextEntry() const { return b_TextEntry != 0; }
    void OnWindowKeyUp(uint32_t virtual_key);
    // The name of a key code, empty when it has none.
    void GetKeyName(uint8_t code, char* out, uint32_t size);
    bool IsKeyDown(uint8_t code) const { return (auc_Keys[code] & 0x80) != 0; }

private:
    uint8_t b_TextEntry = 0;
    uint8_t auc_Keys[256] = {};
};

// Controls 0-7 the buttons (0 left, 1 right, 2 middle), 8 wheel up, 9 wheel down.
class PCDeviceMouse : public PCDevice {
public:
    using PCDevice::PCDevice;
    bool Init(plat::WindowHandle window);
    void Update(bool capture, uint8_t& control, bool& captured) override;
    void Reset(bool keepClicks) override;
    float GetValue(uint8_t control) override;
    uint32_t GetControlCount() override { return 10; }
    bool GetOppositeControl(uint8_t control, uint8_t& opposite) override;

    uint32_t GetButtonCount() const;
    // Puts the menu pointer at (320, 240) when the menu root exists.
    void RecenterMenuPointer();
    float GetDeltaX() const { return static_cast<float>(l_Dx) / 50.0f; }
    float GetDeltaY() const { return static_cast<float>(l_Dy) / 20.0f; }

private:
    void MovePointer(int32_t dx, int32_t dy);
    void SendButton(uint32_t button, bool down);

    int32_t l_Dx = 0, l_Dy = 0, l_Wheel = 0;
    uint8_t auc_Buttons[8] = {};
    float af_LastClick[2] = {};
    uint32_t ul_Moved = 0;
};

// Controls 0-31 buttons, 32-47 the halves of the eight axes (negative first),
// 48-51 hat 0 up, down, left, right.
class PCDeviceJoystick : public PCDevice {
public:
    using PCDevice::PCDevice;
    bool Init(plat::WindowHandle window, uint32_t instance);
    void Update(bool capture, uint8_t& control, bool& captured) override;
    void Reset(bool keepClicks) override;
    float GetValue(uint8_t control) override;
    uint32_t GetControlCount() override { return 52; }
    bool GetOppositeControl(uint8_t control, uint8_t& opposite) override;

    void SetScale(float scale) { f_Scale = scale; }
    float GetScale() const { return f_Scale; }
    uint16_t GetVendorId() const { return uw_VendorId; }
    uint16_t GetProductId() const { return uw_ProductId; }

private:
    static void Neutral(plat::input::JoystickState& state);
    static int32_t Axis(const plat::input::JoystickState& state, uint32_t k);

    plat::input::JoystickState st_State{};
    plat::input::JoystickState st_PreviousState{};
    float f_Scale = 1.0f;
    uint16_t uw_VendorId = 0;
    uint16_t uw_ProductId = 0;
};
