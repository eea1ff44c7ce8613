/*
 * Holds one set of binding records and one sensitivity for the whole program, which saving writes
 * out, loading replaces and lookups search. A load that fails for either reason puts back the
 * defaults, so earlier bindings do not survive it.
 */
#include "Interim/InputHooks.h"

#include <vector>

#include "PCShell/PCchunks.h"
#include "PCShell/PCinputdata.h"
#include "PCShell/PClog.h"

namespace {

constexpr float kDefaultSensitivity = 0.44f;
std::vector<PCInputBindingRecord> g_records;
float g_sensitivity = kDefaultSensitivity;

}  // namespace

void InputManagerPC_SetDefaultBindings() {
    g_records.clear();
    g_sensitivity = kDefaultSensitivity;
}

void InputManagerPC_SaveData(WriteBuffer& buffer) {
    PC_WriteInputChunk(buffer, g_records, g_sensitivity);
}

void InputManagerPC_LoadData(ReadBuffer& buffer) {
    uint16_t version = 0;
    // Read into locals first, so the held state changes only once the result is known.
    std::vector<PCInputBindingRecord> records;
    float sensitivity = 0;
    switch (PC_ReadInputChunk(buffer, version, records, sensitivity)) {
        case PCInputChunkResult::Ok:
            g_records = std::move(records);
            g_sensitivity = sensitivity;
            break;
        case PCInputChunkResult::UnknownVersion:
            PC_DebugPrintf("[Warning] InputManagerPC::LoadData() - Unknown data version %hu\n",
                           version);
            InputManagerPC_SetDefaultBindings();
            break;
        case PCInputChunkResult::Unreadable:
            PC_DebugPrintf(
                "[Error] InputManagerPC::LoadData() - Unable to read the input manager information\n");
            InputManagerPC_SetDefaultBindings();
            break;
    }
}

bool InputManagerPC_GetBinding(uint8_t action, uint8_t slot, uint8_t& device, uint8_t& control) {
    for (const PCInputBindingRecord& r : g_records) {
        // Records of kind 2 and above are passed over and the first match wins: with kinds 2, 1, 0
        // on the same slot, device becomes 1.
        if (r.uc_Action == action && r.uc_Slot == slot && r.uc_Kind <= 1) {
            device = r.uc_Kind;
            control = r.uc_Control;
            return true;
        }
    }
    // Device and control keep the caller's values here.
    return false;
}
