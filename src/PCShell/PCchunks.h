#pragma once
// Chunk buffers and the CRC-32 of profiles and saved games: a growable write
// buffer that the savers append to, a bounded read buffer that the loaders
// take fields from (it refuses a read past its end), and one CRC-32 table.
// Main thread.

#include <cstdint>
#include <cstddef>

// Growable buffer of bytes; the block comes from the main game allocator.
struct WriteBuffer {
    uint8_t* data;
    uint32_t size;
    uint32_t capacity;

    void Init();
    // Size 0, block kept.
    void Reset();
    void Free();
    // Makes room for n more bytes; a new capacity keeps 256 KB of headroom.
    // Throws the memory exception when no block can be had.
    void Reserve(uint32_t n);
    void Append(const void* source, uint32_t n);

    // Little-endian fields.
    void AppendU16(uint16_t v);
    void AppendU32(uint32_t v);
    void AppendI32(int32_t v) { AppendU32(static_cast<uint32_t>(v)); }
    void AppendF32(float v);
};

// Buffer of bytes read field by field; a read never passes its size.
struct ReadBuffer {
    uint8_t* data;
    uint32_t size;
    uint32_t position;
    uint32_t capacity;

    void Init();
    void Free();
    // Makes room for n bytes; the old contents are not kept.
    void Reserve(uint32_t n);
    // Copies n bytes in and rewinds to 0.
    void Assign(const void* source, uint32_t n);
    // True (and advances) when n bytes remain; false and nothing copied
    // otherwise. n = 0 always succeeds.
    bool Read(void* destination, uint32_t n);

    bool ReadU16(uint16_t& v);
    bool ReadU32(uint32_t& v);
    bool ReadI32(int32_t& v);
    bool ReadF32(float& v);
    uint32_t Remaining() const { return size - position; }
};

// WriteBuffer and ReadBuffer with their Init and Free bound to a scope.
struct ScopedWriteBuffer : WriteBuffer {
    ScopedWriteBuffer() { Init(); }
    ~ScopedWriteBuffer() { Free(); }
    ScopedWriteBuffer(const ScopedWriteBuffer&) = delete;
    ScopedWriteBuffer& operator=(const ScopedWriteBuffer&) = delete;
};
struct ScopedReadBuffer : ReadBuffer {
    ScopedReadBuffer() { Init(); }
    ~ScopedReadBuffer() { Free(); }
    ScopedReadBuffer(const ScopedReadBuffer&) = delete;
    ScopedReadBuffer& operator=(const ScopedReadBuffer&) = delete;
};

// Fills the 256 entries of the reflected table of the polynomial 0x04C11DB7.
void CRC32_BuildTable(uint32_t* table);

// The process-wide table, built before main runs.
extern const uint32_t* const CRC32_gaul_Table;

// CRC-32 from 0xFFFFFFFF with no final inversion (CRC-32/JAMCRC): the
// complement of the common CRC-32 of the same bytes.
uint32_t CRC32_Update(const uint32_t* table, const void* data, uint32_t length);
