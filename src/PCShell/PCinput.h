#pragma once
// The PC input manager: the keyboard, the mouse and the game controllers turned
// into 46 abstract actions through a table of bindings (each action has three
// slots, each slot a device and a control), the gamepad descriptions of the
// data pack, the mouse sensitivity, and the capture with which the controls
// page learns the next control the player presses.
//
// Devices: 0 the keyboard, 1 the mouse, 2 + n the n-th game controller in
// enumeration order; 0xFF is "none" for devices and controls. Slots 0 and 1 are
// the keyboard-and-mouse columns, slot 2 the game controller column.
//
// While the manager is not initialised every query answers 0, false or none
// and every change is ignored. Messages go to the debugger output. Main thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "PCShell/PCinputdata.h"
#include "Platform/Window/Window.h"

struct ReadBuffer;
struct WriteBuffer;
class PCDeviceKeyboard;
class PCDeviceMouse;
class PCDeviceJoystick;

constexpr uint32_t INO_C_ActionCount = 46;
constexpr uint32_t INO_C_SlotCount = 3;
constexpr uint32_t INO_C_BindingTableSize = INO_C_ActionCount * INO_C_SlotCount * 2;  // 276
constexpr uint8_t INO_C_None = 0xFF;
constexpr uint8_t INO_C_SlowMoveAction = 45;
constexpr uint16_t INO_C_InputDataVersion = 256;

// Set by the keyboard: 1 when a slow-move key goes down, 2 when it goes up;
// consumed by InputManagerPC::Poll.
extern uint32_t PCInput_SlowMoveEvent;

class InputManagerPC {
public:
    InputManagerPC();
    ~InputManagerPC();
    InputManagerPC(const InputManagerPC&) = delete;
    InputManagerPC& operator=(const InputManagerPC&) = delete;

    // Builds the devices on the window and reads gamepads.dat once. False on
    // failure; what was built stays until Shutdown.
    bool Init(plat::WindowHandle window);
    // Releases the tables and the devices; the gamepad list stays.
    void Shutdown();
    bool IsInitialised() const { return b_Initialised != 0; }

    // Default table, sensitivity 0.44, backup taken.
    void SetDefaultBindings();
    // Reads the input chunk body of a profile; a foreign or cut body gives
    // the defaults.
    void LoadData(ReadBuffer& buffer);
    // Appends the input chunk body.
    void SaveData(WriteBuffer& buffer);

    // Once per frame: polls the devices and runs the capture, slow-move and
    // screenshot rules.
    void Poll();
    // The largest value 0..1 of the action's bound controls.
    float GetActionValue(uint8_t action);
    // Mouse motion of the frame, scaled by the sensitivity.
    float GetMouseX();
    float GetMouseY();
    // 1.0, or 0.4 while a slow-move key is held.
    float GetMoveFactor() const { return f_MoveFactor; }

    bool GetBinding(uint8_t action, uint8_t slot, uint8_t& device, uint8_t& control);
    // The first (action, slot) in table order holding the pair; either out may be null.
    bool FindBinding(uint8_t device, uint8_t control, uint8_t* action, uint8_t* slot);
    void SetBinding(uint8_t slot, uint8_t action, uint8_t device, uint8_t control);
    void UnbindControl(uint8_t device, uint8_t control);
    void ClearBinding(uint8_t slot, uint8_t action);
    bool GetPairedAction(uint8_t action, uint8_t& partner);
    bool GetOppositeControl(uint8_t device, uint8_t control, uint8_t& opposite);

    // Device number of the first attached controller with these ids, 0xFF when none.
    uint8_t FindJoystick(uint16_t vendor, uint16_t product);
    // The first description in file order whose controller is attached.
    const PCGamepadDesc* FindKnownJoystick(uint8_t& device);
    float GetJoystickScale(uint16_t vendor, uint16_t product);
    uint32_t GetJoystickCount() const { return static_cast<uint32_t>(joysticks_.size()); }
    PCDeviceJoystick* GetJoystick(uint32_t n) const;

    void BeginCapture();
    // 1 when no capture runs, 0 while waiting; else ends the capture and
    // gives the device and control with 1 (Escape), 2 (Backspace) or 3.
    uint32_t GetCapturedControl(uint8_t& device, uint8_t& control);

    void BackupBindings();
    void RestoreBindings();
    bool BindingsChanged();
    float GetSensitivity();
    void SetSensitivity(float sensitivity);
    float GetSensitivityFactor();
    // True when slot `slot` of the slow-move action holds a key.
    bool GetSlowMoveKey(uint32_t slot, uint8_t& key);

    void ResetDevices(bool keepClicks);
    void RecenterMenuPointer();
    void SetKeyboardTextEntry(bool on);
    bool IsKeyboardMenuMode();
    // A key-up message of the window, for text entry.
    void OnKeyUp(uint32_t virtual_key);

    PCDeviceKeyboard* GetKeyboard() const { return keyboard_.get(); }
    PCDeviceMouse* GetMouse() const { return mouse_.get(); }

private:
    bool SlotAllowed(uint32_t slot) const;
    uint8_t* Entry(uint32_t action, uint32_t slot) { return &bindings_[6 * action + 2 * slot]; }
    void ReadGamepadDescriptions();

    plat::WindowHandle h_Window = nullptr;
    uint8_t b_Initialised = 0;
    float f_Sensitivity = 0.44f;
    float f_MoveFactor = 1.0f;
    std::unique_ptr<PCDeviceKeyboard> keyboard_;
    std::unique_ptr<PCDeviceMouse> mouse_;
    std::vector<std::unique_ptr<PCDeviceJoystick>> joysticks_;
    std::unique_ptr<uint8_t[]> bindings_;
    std::unique_ptr<uint8_t[]> savedBindings_;
    float f_SavedSensitivity = 0.44f;
    std::vector<PCGamepadDesc> gamepads_;
    uint8_t b_CaptureActive = 0;
    uint8_t uc_CapturedDevice = 0;
    uint8_t uc_CapturedControl = 0;
    uint32_t ul_CaptureState = 0;
};

// The one input manager of the process.
extern InputManagerPC PC_gst_InputManager;
