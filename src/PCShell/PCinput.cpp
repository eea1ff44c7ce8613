/*
 * Turns keyboard, mouse and game controller input into values for numbered actions and keeps the
 * table that binds controls to them. Init builds the devices and the tables, and until it succeeds
 * nearly every other method returns at once with a neutral result. Poll then updates the devices,
 * and GetActionValue looks an action up in the table and asks the bound devices for their values.
 * Defaults, loaded profiles and rebinding all write through SetBinding, which keeps a control on
 * one entry at a time. A second copy of the table and of the sensitivity lets changes be detected
 * and undone.
 */
#include "PCShell/PCinput.h"

#include <algorithm>
#include <cstring>

#include "Menus/Engine/MNU_MenuSystem.h"
#include "Source/PCGraphics/PCRender.h"
#include "PCShell/PCchunks.h"
#include "PCShell/PCdatapack.h"
#include "PCShell/PCinputdevices.h"
#include "PCShell/PClocalsettings.h"
#include "PCShell/PClog.h"

// Request word that Poll reads: 1 selects the slow movement factor, 2 the full one, and other
// values are put back to 0. A 1 or 2 stays set after Poll has applied it, until ResetDevices or
// GetCapturedControl clears it.
uint32_t PCInput_SlowMoveEvent = 0;
InputManagerPC PC_gst_InputManager;

namespace {

constexpr float kDefaultSensitivity = 0.44f;
constexpr float kSlowMoveFactor = 0.4f;
constexpr uint8_t kKeyEscape = 1;
constexpr uint8_t kKeyBackspace = 14;
constexpr uint8_t kKeyPrintScreen = 183;
constexpr uint8_t kDeviceKeyboard = 0;
constexpr uint8_t kDeviceMouse = 1;
// Controllers are numbered upwards from here: device 2 is joysticks_[0], device 3 is
// joysticks_[1]. Code that turns a device number into an index must rule out the keyboard, the
// mouse and INO_C_None first.
constexpr uint8_t kFirstJoystick = 2;

// Fields run action, then slot, while SetBinding takes slot before action. All are uint8_t, so the
// compiler does not notice a swap.
struct DefaultBinding {
    uint8_t action;
    uint8_t slot;
    uint8_t device;
    uint8_t control;
};

// Keyboard and mouse defaults; action 3 slot 1 depends on the mouse (see below).
constexpr DefaultBinding kDefaults[] = {
    {0, 0, 0, 57},   {0, 1, 0, 157}, {1, 0, 0, 46},   {1, 1, 0, 79},   {2, 0, 1, 0},
    {3, 0, 0, 18},   {4, 0, 0, 16},  {4, 1, 0, 207},  {5, 0, 0, 33},   {5, 1, 0, 211},
    {6, 0, 0, 19},   {6, 1, 0, 54},  {7, 0, 1, 1},    {9, 0, 0, 1},    {10, 0, 0, 45},
    {37, 0, 0, 30},  {37, 1, 0, 203}, {38, 0, 0, 32}, {38, 1, 0, 205}, {39, 0, 0, 17},
    {39, 1, 0, 200}, {40, 0, 0, 31}, {40, 1, 0, 208}, {45, 0, 0, 42},  {45, 1, 0, 83},
};

// Slot 2 defaults: the action and the description byte that holds its control.
constexpr struct {
    uint8_t action;
    uint8_t offset;
} kPadDefaults[] = {
    {0, 8},   {1, 9},   {2, 10},  {3, 11},  {4, 12},  {5, 13},  {6, 14},  {7, 15},  {9, 18},
    {12, 19}, {13, 20}, {14, 21}, {15, 22}, {39, 23}, {38, 24}, {40, 25}, {37, 26},
};
// Kept apart from the table above because these rows go to SetBinding without a check by the
// caller; SetBinding itself refuses INO_C_None and controls the device lacks. They are applied
// last, so a control named in both tables ends up on the action given here.
constexpr struct {
    uint8_t action;
    uint8_t offset;
} kPadStickDefaults[] = {{43, 27}, {42, 28}, {44, 29}, {41, 30}};

// No action appears in more than one pair, so GetPairedAction can stop at its first hit.
constexpr uint8_t kPairs[][2] = {{12, 14}, {13, 15}, {37, 38}, {39, 40}, {41, 42}, {43, 44}};

// 1 for the region "NA", which has no game controller column.
int PC_GetRegion() {
    // Without local settings the region counts as 0, which leaves the controller slots usable.
    PCLocalSettings* settings = PC_GetLocalSettings();
    return settings ? settings->GetRegion() : 0;
}

}  // namespace

InputManagerPC::InputManagerPC() = default;

InputManagerPC::~InputManagerPC() {
    Shutdown();
}

PCDeviceJoystick* InputManagerPC::GetJoystick(uint32_t n) const {
    return n < joysticks_.size() ? joysticks_[n].get() : nullptr;
}

// A missing pack or an empty file leaves gamepads_ as it was. While the list is empty, controllers
// get a scale of 1.0 and no default bindings, and the next Init tries again.
void InputManagerPC::ReadGamepadDescriptions() {
    PCDataPack* pack = PC_GetDataPack();
    if (!pack) return;
    std::unique_ptr<PCDataFile> file = pack->OpenFile("gamepads.dat");
    if (!file || file->GetSize() == 0) return;
    gamepads_ = PC_ReadGamepadDescs(file->GetData(), file->GetSize());
}

bool InputManagerPC::Init(plat::WindowHandle window) {
    // Allows Init to be called again: old devices and tables go first, so controllers are not
    // added to the list twice.
    Shutdown();
    bindings_ = std::make_unique<uint8_t[]>(INO_C_BindingTableSize);
    std::memset(bindings_.get(), INO_C_None, INO_C_BindingTableSize);
    savedBindings_ = std::make_unique<uint8_t[]>(INO_C_BindingTableSize);
    std::memcpy(savedBindings_.get(), bindings_.get(), INO_C_BindingTableSize);
    // Table and sensitivity now equal their backups, so BindingsChanged starts out false.
    f_SavedSensitivity = f_Sensitivity;

    if (gamepads_.empty()) ReadGamepadDescriptions();
    h_Window = window;

    keyboard_ = std::make_unique<PCDeviceKeyboard>(*this);
    if (!keyboard_->Init(window)) {
        // On this return b_Initialised is still 0, so the other methods stay inactive although
        // some members are already allocated. Shutdown or the next Init releases them.
        PC_DebugPrintf("[Error] InputManagerPC::Init() - Keyboard initialization failed\n");
        return false;
    }
    mouse_ = std::make_unique<PCDeviceMouse>(*this);
    if (!mouse_->Init(window)) {
        PC_DebugPrintf("[Error] InputManagerPC::Init() - Mouse initialization failed\n");
        return false;
    }
    for (uint32_t instance : plat::input::Device::EnumerateJoysticks()) {
        auto joystick = std::make_unique<PCDeviceJoystick>(*this);
        // A controller that fails to start is left out, so device numbers have no gaps and follow
        // the order of the successful ones.
        if (joystick->Init(window, instance)) joysticks_.push_back(std::move(joystick));
    }
    // Needs the gamepad descriptions, which is why they are read before the devices are created.
    for (auto& j : joysticks_) j->SetScale(GetJoystickScale(j->GetVendorId(), j->GetProductId()));
    b_Initialised = 1;
    return true;
}

// The gamepad descriptions and the sensitivity survive, so a later Init neither reads the
// descriptions again nor loses the player's sensitivity.
void InputManagerPC::Shutdown() {
    bindings_.reset();
    savedBindings_.reset();
    keyboard_.reset();
    mouse_.reset();
    joysticks_.clear();
    h_Window = nullptr;
    b_Initialised = 0;
}

// Slots 0 and 1 are open in every region; from slot 2 on they are refused in region 1. SetBinding
// relies on this, so controller bindings in a profile are dropped there too.
bool InputManagerPC::SlotAllowed(uint32_t slot) const {
    return slot < INO_C_SlotCount && !(slot >= 2 && PC_GetRegion() == 1);
}

void InputManagerPC::SetDefaultBindings() {
    if (!b_Initialised) return;
    std::memset(bindings_.get(), INO_C_None, INO_C_BindingTableSize);
    uint32_t mouse_controls = mouse_ ? mouse_->GetControlCount() : 0;
    auto bind = [&](uint8_t slot, uint8_t action, uint8_t device, uint8_t control) {
        // Rows for buttons this mouse lacks are skipped before SetBinding is reached. With two
        // controls, 0 and 1 pass and 2 does not.
        if (device == kDeviceMouse && mouse_controls <= control) return;
        SetBinding(slot, action, device, control);
    };
    for (const auto& d : kDefaults) bind(d.slot, d.action, d.device, d.control);
    // The third button is mouse control 2, so it takes more than two buttons; otherwise the action
    // falls back to a key.
    if (mouse_ && mouse_->GetButtonCount() > 2) {
        bind(1, 3, kDeviceMouse, 2);
    } else {
        bind(1, 3, kDeviceKeyboard, 82);
    }

    uint8_t device = INO_C_None;
    const PCGamepadDesc* pad = FindKnownJoystick(device);
    if (pad && PC_GetRegion() != 1) {
        uint32_t count = joysticks_[device - kFirstJoystick]->GetControlCount();
        for (const auto& p : kPadDefaults) {
            // Offsets count from the start of the description, whose control bytes begin at 8.
            // Action 0 has offset 8 and reads auc_Controls[0]; action 37 has offset 26 and reads
            // auc_Controls[18].
            uint8_t control = pad->auc_Controls[p.offset - 8];
            if (control == INO_C_None || control >= count) continue;
            SetBinding(2, p.action, device, control);
        }
        for (const auto& p : kPadStickDefaults) SetBinding(2, p.action, device, pad->auc_Controls[p.offset - 8]);
    }

    f_Sensitivity = kDefaultSensitivity;
    // The defaults become the new reference state: RestoreBindings cannot bring back what was
    // bound before this call.
    BackupBindings();
}

// Replaces the whole table from a profile chunk. An unknown version or an unreadable chunk gives
// the defaults instead, so the player is not left with an empty table.
void InputManagerPC::LoadData(ReadBuffer& buffer) {
    if (!b_Initialised) return;
    std::memset(bindings_.get(), INO_C_None, INO_C_BindingTableSize);
    uint16_t version = 0;
    std::vector<PCInputBindingRecord> records;
    float sensitivity = 0.0f;
    switch (PC_ReadInputChunk(buffer, version, records, sensitivity)) {
        case PCInputChunkResult::UnknownVersion:
            PC_DebugPrintf("[Warning] InputManagerPC::LoadData() - Unknown data version %hu\n", version);
            SetDefaultBindings();
            return;
        case PCInputChunkResult::Unreadable:
            PC_DebugPrintf("[Error] InputManagerPC::LoadData() - Unable to read the input manager information\n");
            SetDefaultBindings();
            return;
        case PCInputChunkResult::Ok:
            break;
    }
    // Each record passes the slot, action and control checks of SetBinding. If two records name
    // the same control, the later one keeps it.
    for (const PCInputBindingRecord& r : records) {
        if (r.uc_Kind == kDeviceKeyboard || r.uc_Kind == kDeviceMouse) {
            SetBinding(r.uc_Slot, r.uc_Action, r.uc_Kind, r.uc_Control);
        } else {
            // Controllers are kept by their ids; one that is not attached is dropped.
            uint8_t device = FindJoystick(r.uw_VendorId, r.uw_ProductId);
            if (device != INO_C_None) SetBinding(r.uc_Slot, r.uc_Action, device, r.uc_Control);
        }
    }
    f_Sensitivity = sensitivity;
}

// Writes one record per used entry. Controller numbers depend on the order of attachment, so they
// are replaced by kind 2 plus vendor and product ids: device 3 is saved with the ids of
// joysticks_[1].
void InputManagerPC::SaveData(WriteBuffer& buffer) {
    if (!b_Initialised) return;
    std::vector<PCInputBindingRecord> records;
    for (uint32_t a = 0; a < INO_C_ActionCount; ++a) {
        for (uint32_t s = 0; s < INO_C_SlotCount; ++s) {
            const uint8_t* e = Entry(a, s);
            if (e[0] == INO_C_None) continue;
            PCInputBindingRecord r{static_cast<uint8_t>(a), static_cast<uint8_t>(s), e[0], 0, 0, e[1]};
            if (e[0] >= kFirstJoystick) {
                r.uc_Kind = kFirstJoystick;
                if (PCDeviceJoystick* j = GetJoystick(e[0] - kFirstJoystick)) {
                    r.uw_VendorId = j->GetVendorId();
                    r.uw_ProductId = j->GetProductId();
                }
            }
            records.push_back(r);
        }
    }
    PC_WriteInputChunk(buffer, records, f_Sensitivity);
}

// Devices are asked in a fixed order: keyboard, mouse, controllers. While a capture is active, the
// first one to report a control wins and Poll returns, so the later devices are not updated and
// the slow movement and screenshot steps are skipped.
void InputManagerPC::Poll() {
    if (!b_Initialised) return;
    uint8_t control = 0;
    bool captured = false;
    bool capture = b_CaptureActive != 0;

    keyboard_->Update(capture, control, captured);
    if (captured && capture) {
        uc_CapturedDevice = kDeviceKeyboard;
        uc_CapturedControl = control;
        // Escape yields 1 and Backspace 2, so the caller can tell them from an ordinary control,
        // which yields 3. Print Screen yields 0, the waiting state, so the capture goes on.
        ul_CaptureState = control == kKeyEscape ? 1 : control == kKeyBackspace ? 2
                          : control == kKeyPrintScreen ? 0 : 3;
        return;
    }
    captured = false;
    mouse_->Update(capture, control, captured);
    if (captured && capture) {
        uc_CapturedDevice = kDeviceMouse;
        uc_CapturedControl = control;
        ul_CaptureState = 3;
        return;
    }
    for (size_t n = 0; n < joysticks_.size(); ++n) {
        captured = false;
        joysticks_[n]->Update(capture, control, captured);
        if (captured && capture) {
            uc_CapturedDevice = static_cast<uint8_t>(kFirstJoystick + n);
            uc_CapturedControl = control;
            ul_CaptureState = 3;
            return;
        }
    }

    if (PCInput_SlowMoveEvent == 1) {
        f_MoveFactor = kSlowMoveFactor;
    } else if (PCInput_SlowMoveEvent == 2) {
        f_MoveFactor = 1.0f;
    } else {
        PCInput_SlowMoveEvent = 0;
    }
    if (keyboard_->IsKeyDown(kKeyPrintScreen)) PCGraphics_TakeScreenshot();
    // What was pressed for the menus never reaches the game.
    if (g_pMenuSystem && g_pMenuSystem->m_PageStack.GetPageCount() != 0) ResetDevices(true);
}

// Returns the largest value among the action's slots, never less than 0. With 0.3 on one slot and
// 1.0 on another the result is 1.0; the values are not added. A controller number without a device
// contributes nothing.
float InputManagerPC::GetActionValue(uint8_t action) {
    if (!b_Initialised || action >= INO_C_ActionCount) return 0.0f;
    float value = 0.0f;
    for (uint32_t s = 0; s < INO_C_SlotCount; ++s) {
        const uint8_t* e = Entry(action, s);
        PCDevice* device = nullptr;
        if (e[0] == kDeviceKeyboard) {
            device = keyboard_.get();
        } else if (e[0] == kDeviceMouse) {
            device = mouse_.get();
        } else if (e[0] != INO_C_None) {
            device = GetJoystick(e[0] - kFirstJoystick);
        }
        if (device && e[1] < device->GetControlCount()) value = std::max(value, device->GetValue(e[1]));
    }
    return value;
}

float InputManagerPC::GetMouseX() {
    if (!b_Initialised || !mouse_) return 0.0f;
    // Sensitivity 0 to 1 gives a factor of 1 to 10; the default 0.44 gives 1 + 9 * 0.44 = 4.96.
    return mouse_->GetDeltaX() * (1.0f + 9.0f * f_Sensitivity);
}

float InputManagerPC::GetMouseY() {
    if (!b_Initialised || !mouse_) return 0.0f;
    // Here the factor runs from 1 to 2 only; the default 0.44 gives 1.44.
    return mouse_->GetDeltaY() * (1.0f + f_Sensitivity);
}

// On false, device and control are left untouched.
bool InputManagerPC::GetBinding(uint8_t action, uint8_t slot, uint8_t& device, uint8_t& control) {
    if (!b_Initialised || action >= INO_C_ActionCount || slot >= INO_C_SlotCount) return false;
    const uint8_t* e = Entry(action, slot);
    if (e[0] == INO_C_None) return false;
    device = e[0];
    control = e[1];
    return true;
}

// Either output pointer may be null when the caller needs only the other, or only the yes or no.
bool InputManagerPC::FindBinding(uint8_t device, uint8_t control, uint8_t* action, uint8_t* slot) {
    if (!b_Initialised) return false;
    for (uint32_t a = 0; a < INO_C_ActionCount; ++a) {
        for (uint32_t s = 0; s < INO_C_SlotCount; ++s) {
            const uint8_t* e = Entry(a, s);
            if (e[0] != device || e[1] != control) continue;
            if (action) *action = static_cast<uint8_t>(a);
            if (slot) *slot = static_cast<uint8_t>(s);
            return true;
        }
    }
    return false;
}

void InputManagerPC::SetBinding(uint8_t slot, uint8_t action, uint8_t device, uint8_t control) {
    // An action number from a profile must not index past the table.
    if (!b_Initialised || !SlotAllowed(slot) || action >= INO_C_ActionCount || control == INO_C_None) return;
    // Taking the control away from its old entry first is what keeps it unique in the table. It
    // happens before the device checks below, so a refused control is still unbound, while the
    // target entry keeps its previous content.
    UnbindControl(device, control);
    uint8_t* e = Entry(action, slot);
    if (device == kDeviceKeyboard) {
        e[0] = device;
        e[1] = control;
    } else if (device == kDeviceMouse) {
        if (mouse_ && control < mouse_->GetControlCount()) {
            e[0] = device;
            e[1] = control;
        }
    } else if (device != INO_C_None) {
        PCDeviceJoystick* j = GetJoystick(device - kFirstJoystick);
        if (j && control < j->GetControlCount()) {
            e[0] = device;
            e[1] = control;
        }
    }
}

void InputManagerPC::UnbindControl(uint8_t device, uint8_t control) {
    if (!b_Initialised) return;
    for (uint32_t a = 0; a < INO_C_ActionCount; ++a) {
        for (uint32_t s = 0; s < INO_C_SlotCount; ++s) {
            uint8_t* e = Entry(a, s);
            if (e[0] == device && e[1] == control) {
                e[0] = INO_C_None;
                e[1] = 0;
            }
        }
    }
}

// Only the device byte marks an entry as free. The control byte keeps its old value, which
// GetBinding, SaveData and GetActionValue ignore because they test the device first.
void InputManagerPC::ClearBinding(uint8_t slot, uint8_t action) {
    if (!b_Initialised || slot >= INO_C_SlotCount || action >= INO_C_ActionCount) return;
    Entry(action, slot)[0] = INO_C_None;
}

bool InputManagerPC::GetPairedAction(uint8_t action, uint8_t& partner) {
    if (!b_Initialised) return false;
    for (const auto& p : kPairs) {
        if (p[0] == action || p[1] == action) {
            // Works in both directions: 12 gives 14, and 14 gives 12.
            partner = p[0] == action ? p[1] : p[0];
            return true;
        }
    }
    return false;
}

bool InputManagerPC::GetOppositeControl(uint8_t device, uint8_t control, uint8_t& opposite) {
    if (!b_Initialised) return false;
    PCDevice* d = nullptr;
    if (device == kDeviceKeyboard) {
        d = keyboard_.get();
    } else if (device == kDeviceMouse) {
        d = mouse_.get();
    } else if (device != INO_C_None) {
        d = GetJoystick(device - kFirstJoystick);
    }
    return d && d->GetOppositeControl(control, opposite);
}

// Returns a device number, not an index. Of two controllers with equal ids the first is found, so
// saved bindings for either load onto that one.
uint8_t InputManagerPC::FindJoystick(uint16_t vendor, uint16_t product) {
    if (!b_Initialised) return INO_C_None;
    for (size_t n = 0; n < joysticks_.size(); ++n) {
        if (joysticks_[n]->GetVendorId() == vendor && joysticks_[n]->GetProductId() == product) {
            return static_cast<uint8_t>(kFirstJoystick + n);
        }
    }
    return INO_C_None;
}

// The order of the descriptions decides which controller is chosen, not the order of attachment.
// The result points into gamepads_ and is valid only while that list is unchanged; on null, device
// is not written.
const PCGamepadDesc* InputManagerPC::FindKnownJoystick(uint8_t& device) {
    if (!b_Initialised) return nullptr;
    for (const PCGamepadDesc& d : gamepads_) {
        uint8_t n = FindJoystick(d.uw_VendorId, d.uw_ProductId);
        if (n != INO_C_None) {
            device = n;
            return &d;
        }
    }
    return nullptr;
}

float InputManagerPC::GetJoystickScale(uint16_t vendor, uint16_t product) {
    for (const PCGamepadDesc& d : gamepads_) {
        if (d.uw_VendorId == vendor && d.uw_ProductId == product) return d.f_Scale;
    }
    return 1.0f;
}

void InputManagerPC::BeginCapture() {
    if (!b_Initialised) return;
    b_CaptureActive = 1;
    uc_CapturedDevice = 0;
    uc_CapturedControl = 0;
    ul_CaptureState = 0;
}

// Returns 0 while waiting and otherwise the result set by Poll, which also ends the capture, so a
// result can be fetched once. Without an active capture it returns 1, the same value as Escape.
uint32_t InputManagerPC::GetCapturedControl(uint8_t& device, uint8_t& control) {
    if (!b_Initialised || !b_CaptureActive) return 1;
    if (ul_CaptureState == 0) return 0;
    device = uc_CapturedDevice;
    control = uc_CapturedControl;
    b_CaptureActive = 0;
    // Drops a slow movement request raised during the capture, so the next Poll does not act on
    // it.
    PCInput_SlowMoveEvent = 0;
    return ul_CaptureState;
}

void InputManagerPC::BackupBindings() {
    if (!b_Initialised) return;
    std::memcpy(savedBindings_.get(), bindings_.get(), INO_C_BindingTableSize);
    f_SavedSensitivity = f_Sensitivity;
}

void InputManagerPC::RestoreBindings() {
    if (!b_Initialised) return;
    std::memcpy(bindings_.get(), savedBindings_.get(), INO_C_BindingTableSize);
    f_Sensitivity = f_SavedSensitivity;
}

bool InputManagerPC::BindingsChanged() {
    if (!b_Initialised) return false;
    return std::memcmp(bindings_.get(), savedBindings_.get(), INO_C_BindingTableSize) != 0 ||
           f_Sensitivity != f_SavedSensitivity;
}

float InputManagerPC::GetSensitivity() {
    return b_Initialised ? f_Sensitivity : 0.0f;
}

void InputManagerPC::SetSensitivity(float sensitivity) {
    if (b_Initialised) f_Sensitivity = std::clamp(sensitivity, 0.0f, 1.0f);
}

float InputManagerPC::GetSensitivityFactor() {
    return b_Initialised ? f_Sensitivity + 1.0f : 0.0f;
}

// Reports keyboard bindings only; a slot that holds a mouse or controller control gives false and
// leaves key alone.
bool InputManagerPC::GetSlowMoveKey(uint32_t slot, uint8_t& key) {
    if (!b_Initialised || slot >= INO_C_SlotCount) return false;
    const uint8_t* e = Entry(INO_C_SlowMoveAction, slot);
    if (e[0] != kDeviceKeyboard) return false;
    key = e[1];
    return true;
}

// Also returns movement to full speed and drops a pending slow movement request. Poll calls this
// on each pass while a menu page is open, so slow movement does not last through a menu.
void InputManagerPC::ResetDevices(bool keepClicks) {
    if (!b_Initialised) return;
    f_MoveFactor = 1.0f;
    PCInput_SlowMoveEvent = 0;
    keyboard_->Reset(keepClicks);
    mouse_->Reset(keepClicks);
    for (auto& j : joysticks_) j->Reset(keepClicks);
}

void InputManagerPC::RecenterMenuPointer() {
    if (b_Initialised && mouse_) mouse_->RecenterMenuPointer();
}

void InputManagerPC::SetKeyboardTextEntry(bool on) {
    if (b_Initialised && keyboard_) keyboard_->SetTextEntry(on);
}

bool InputManagerPC::IsKeyboardMenuMode() {
    return b_Initialised && keyboard_ && keyboard_->IsTextEntry();
}

void InputManagerPC::OnKeyUp(uint32_t virtual_key) {
    if (b_Initialised && keyboard_) keyboard_->OnWindowKeyUp(virtual_key);
}
