/*
 * Converts two outside byte formats to and from plain records: controller descriptions, and the
 * body of a profile's input chunk. Numbers in the records are put together byte by byte, low byte
 * first, so the result does not depend on struct padding or the machine's byte order. The chunk
 * reader and the chunk writer must agree on the same order: version, count, eight bytes per
 * binding, then the sensitivity. Nothing is kept between calls.
 */
#include "PCShell/PCinputdata.h"

#include <cstring>

#include "PCShell/PCchunks.h"
#include "PCShell/PClog.h"

std::vector<PCGamepadDesc> PC_ReadGamepadDescs(const uint8_t* data, uint32_t size) {
    std::vector<PCGamepadDesc> out;
    // The subtraction cannot wrap, because `at` only grows while a whole record is left. With 70
    // bytes, records start at 0 and 31; at 62 only 8 bytes remain and the loop ends.
    for (uint32_t at = 0; size - at >= PCGAMEPAD_RECORD_SIZE; at += PCGAMEPAD_RECORD_SIZE) {
        const uint8_t* r = data + at;
        PCGamepadDesc d;
        d.uw_VendorId = static_cast<uint16_t>(r[0] | (r[1] << 8));
        d.uw_ProductId = static_cast<uint16_t>(r[2] | (r[3] << 8));
        uint32_t bits = static_cast<uint32_t>(r[4]) | (static_cast<uint32_t>(r[5]) << 8) |
                        (static_cast<uint32_t>(r[6]) << 16) | (static_cast<uint32_t>(r[7]) << 24);
        // Copying the bits gives the float without an aliasing cast.
        std::memcpy(&d.f_Scale, &bits, 4);
        std::memcpy(d.auc_Controls, r + 8, sizeof d.auc_Controls);
        out.push_back(d);
    }
    return out;
}

PCInputChunkResult PC_ReadInputChunk(ReadBuffer& buffer, uint16_t& version,
                                     std::vector<PCInputBindingRecord>& records,
                                     float& sensitivity) {
    records.clear();
    if (!buffer.ReadU16(version)) return PCInputChunkResult::Unreadable;
    // The version is already stored for the caller here, even when it is a foreign one.
    if (version != PCINPUT_DATA_VERSION) return PCInputChunkResult::UnknownVersion;
    uint32_t count;
    if (!buffer.ReadU32(count)) return PCInputChunkResult::Unreadable;
    // The records and the sensitivity must all be there before any is taken.
    if (count > (buffer.Remaining() / 8)) return PCInputChunkResult::Unreadable;
    // A damaged chunk can hold a million such records: the first is named,
    // the others only counted.
    uint32_t outside = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t r[8];
        if (!buffer.Read(r, 8)) return PCInputChunkResult::Unreadable;
        PCInputBindingRecord rec{r[0], r[1], r[2], static_cast<uint16_t>(r[3] | (r[4] << 8)),
                                 static_cast<uint16_t>(r[5] | (r[6] << 8)), r[7]};
        if (rec.uc_Action >= PCINPUT_ACTION_COUNT || rec.uc_Slot >= PCINPUT_SLOT_COUNT) {
            // Five outside records give one named warning and then "4 more"; a single one gives no
            // second line.
            if (outside++ == 0) {
                PC_DebugPrintf("[Warning] InputManagerPC::LoadData() - Binding of action %u slot %u "
                               "is outside the binding table\n",
                               rec.uc_Action, rec.uc_Slot);
            }
            continue;
        }
        records.push_back(rec);
    }
    if (outside > 1) {
        PC_DebugPrintf("[Warning] InputManagerPC::LoadData() - %u more bindings are outside the "
                       "binding table\n",
                       outside - 1);
    }
    if (!buffer.ReadF32(sensitivity)) return PCInputChunkResult::Unreadable;
    return PCInputChunkResult::Ok;
}

void PC_WriteInputChunk(WriteBuffer& buffer, const std::vector<PCInputBindingRecord>& records,
                        float sensitivity) {
    buffer.AppendU16(PCINPUT_DATA_VERSION);
    buffer.AppendU32(static_cast<uint32_t>(records.size()));
    for (const PCInputBindingRecord& rec : records) {
        // The byte order mirrors PC_ReadInputChunk; a vendor of 0x1234 is stored as 34 12. Actions
        // and slots are not checked here, but the reader drops those outside the table.
        uint8_t r[8] = {rec.uc_Action,
                        rec.uc_Slot,
                        rec.uc_Kind,
                        static_cast<uint8_t>(rec.uw_VendorId),
                        static_cast<uint8_t>(rec.uw_VendorId >> 8),
                        static_cast<uint8_t>(rec.uw_ProductId),
                        static_cast<uint8_t>(rec.uw_ProductId >> 8),
                        rec.uc_Control};
        buffer.Append(r, 8);
    }
    buffer.AppendF32(sensitivity);
}
