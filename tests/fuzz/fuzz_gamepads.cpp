// The input manager's outside data: gamepads.dat records and the body of a
// profile's input chunk.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "PCShell/PCchunks.h"
#include "PCShell/PCinputdata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto records = PC_ReadGamepadDescs(data, static_cast<uint32_t>(size));
    (void)records;
    ScopedReadBuffer buffer;
    buffer.Assign(data, static_cast<uint32_t>(size));
    uint16_t version;
    std::vector<PCInputBindingRecord> bindings;
    float sensitivity;
    PC_ReadInputChunk(buffer, version, bindings, sensitivity);
    for (const PCInputBindingRecord& b : bindings) {
        if (b.uc_Action >= PCINPUT_ACTION_COUNT || b.uc_Slot >= PCINPUT_SLOT_COUNT) __builtin_trap();
    }
    return 0;
}
