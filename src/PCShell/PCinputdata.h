#pragma once
// The input manager's data in outside files: the gamepad descriptions of
// gamepads.dat (records of 31 bytes) and the body of a profile's input chunk
// (version, binding records, mouse sensitivity). Both readers check every
// count against the bytes they have.

#include <cstdint>
#include <vector>

struct ReadBuffer;
struct WriteBuffer;

constexpr uint32_t PCINPUT_ACTION_COUNT = 46;
constexpr uint32_t PCINPUT_SLOT_COUNT = 3;
constexpr uint16_t PCINPUT_DATA_VERSION = 256;

// One record of gamepads.dat: a controller's ids, the scale of its x and y
// axes and its default controls (bytes 8-30 of the record; 0xFF none).
struct PCGamepadDesc {
    uint16_t uw_VendorId;
    uint16_t uw_ProductId;
    float f_Scale;
    uint8_t auc_Controls[23];
};
constexpr uint32_t PCGAMEPAD_RECORD_SIZE = 31;

// Splits the bytes of gamepads.dat into records in file order; a trailing
// part shorter than a record is ignored.
std::vector<PCGamepadDesc> PC_ReadGamepadDescs(const uint8_t* data, uint32_t size);

// One binding record of the input chunk.
struct PCInputBindingRecord {
    uint8_t uc_Action;    // 0-45
    uint8_t uc_Slot;      // 0-2
    uint8_t uc_Kind;      // 0 keyboard, 1 mouse, 2 game controller
    uint16_t uw_VendorId;
    uint16_t uw_ProductId;
    uint8_t uc_Control;
};

enum class PCInputChunkResult {
    Ok,
    UnknownVersion,  // the version word is not 256
    Unreadable,      // the body ends before its count, records or sensitivity
};

// Reads an input chunk body. Records whose action or slot lies outside the
// binding table are left out (each reported to the debugger output), so no
// caller ever indexes the table with them.
PCInputChunkResult PC_ReadInputChunk(ReadBuffer& buffer, uint16_t& version,
                                     std::vector<PCInputBindingRecord>& records, float& sensitivity);
void PC_WriteInputChunk(WriteBuffer& buffer, const std::vector<PCInputBindingRecord>& records,
                        float sensitivity);
