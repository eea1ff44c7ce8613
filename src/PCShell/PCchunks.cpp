/*
 * Builds and reads the byte images of chunks and computes their checksum. WriteBuffer grows as
 * fields are appended: Append calls Reserve first, and the typed appends split a value into bytes,
 * low byte first. ReadBuffer holds one copied block and a position, and its typed reads end in
 * Read, which checks the remaining length before it copies. Init must come before any other call,
 * because Reserve and Free rely on the stored pointer and capacity.
 */
#include "PCShell/PCchunks.h"

#include <array>
#include <cstring>

#include "PCShell/PCmainalloc.h"

namespace {

constexpr uint32_t kHeadroom = 0x40000;

constexpr std::array<uint32_t, 256> MakeTable() {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        // One step per bit: shift right and, when the bit shifted out was 1, fold in the reflected
        // polynomial. Entry 128 reaches 1 after seven steps and becomes 0xEDB88320 in the eighth.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[i] = c;
    }
    return t;
}

// Built at compile time, so it is ready before any static constructor runs.
constinit const std::array<uint32_t, 256> g_table = MakeTable();

}  // namespace

const uint32_t* const CRC32_gaul_Table = g_table.data();

void CRC32_BuildTable(uint32_t* table) {
    std::array<uint32_t, 256> t = MakeTable();
    std::memcpy(table, t.data(), sizeof t);
}

uint32_t CRC32_Update(const uint32_t* table, const void* data, uint32_t length) {
    // Starts afresh on each call, so a checksum over several pieces cannot be chained through this
    // function.
    uint32_t crc = 0xFFFFFFFFu;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    for (uint32_t i = 0; i < length; ++i) crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc;
}

// ---------------------------------------------------------------- WriteBuffer

void WriteBuffer::Init() {
    data = nullptr;
    size = 0;
    capacity = 0;
}

void WriteBuffer::Reset() {
    // Capacity stays, so the next chunk can reuse the block.
    size = 0;
}

void WriteBuffer::Free() {
    PC_MainGameFree(data);
    data = nullptr;
    size = 0;
    capacity = 0;
}

void WriteBuffer::Reserve(uint32_t n) {
    // Summed in 64 bits, so a size near 4 GB cannot wrap and pass the capacity test.
    uint64_t needed = static_cast<uint64_t>(size) + n;
    if (capacity >= needed) return;
    if (needed + kHeadroom > UINT32_MAX) PC_ThrowNotEnoughMemory();
    uint32_t wanted = static_cast<uint32_t>(needed + kHeadroom);
    data = static_cast<uint8_t*>(data ? PC_MainGameRealloc(data, wanted) : PC_MainGameAlloc(wanted));
    capacity = wanted;
}

void WriteBuffer::Append(const void* source, uint32_t n) {
    Reserve(n);
    if (n) std::memcpy(data + size, source, n);
    size += n;
}

void WriteBuffer::AppendU16(uint16_t v) {
    uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    Append(b, 2);
}

void WriteBuffer::AppendU32(uint32_t v) {
    uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8),
                    static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
    Append(b, 4);
}

void WriteBuffer::AppendF32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    AppendU32(bits);
}

// ---------------------------------------------------------------- ReadBuffer

void ReadBuffer::Init() {
    data = nullptr;
    size = 0;
    position = 0;
    capacity = 0;
}

void ReadBuffer::Free() {
    PC_MainGameFree(data);
    data = nullptr;
    size = 0;
    position = 0;
    capacity = 0;
}

void ReadBuffer::Reserve(uint32_t n) {
    if (capacity >= n) return;
    PC_MainGameFree(data);
    // The fields are cleared before the new allocation; if that throws, Free finds a null pointer
    // and not a released block.
    data = nullptr;
    size = 0;
    position = 0;
    capacity = 0;
    data = static_cast<uint8_t*>(PC_MainGameAlloc(n));
    capacity = n;
}

void ReadBuffer::Assign(const void* source, uint32_t n) {
    Reserve(n);
    if (n) std::memcpy(data, source, n);
    size = n;
    position = 0;
}

bool ReadBuffer::Read(void* destination, uint32_t n) {
    if (n == 0) return true;
    // Written as a subtraction because position + n could wrap, while position does not go past
    // size.
    if (n > size - position) return false;
    std::memcpy(destination, data + position, n);
    position += n;
    return true;
}

bool ReadBuffer::ReadU16(uint16_t& v) {
    uint8_t b[2];
    if (!Read(b, 2)) return false;
    v = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
}

bool ReadBuffer::ReadU32(uint32_t& v) {
    uint8_t b[4];
    if (!Read(b, 4)) return false;
    v = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
        (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
    return true;
}

bool ReadBuffer::ReadI32(int32_t& v) {
    uint32_t u;
    if (!ReadU32(u)) return false;
    v = static_cast<int32_t>(u);
    return true;
}

bool ReadBuffer::ReadF32(float& v) {
    uint32_t u;
    if (!ReadU32(u)) return false;
    std::memcpy(&v, &u, 4);
    return true;
}
