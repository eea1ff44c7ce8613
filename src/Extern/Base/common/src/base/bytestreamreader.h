#pragma once
// Reading side of the byte streams: a reader that copies out of blocks lent by
// a block source, the value reader on top of it, and a block source over a
// file of a file device (one disk-cache block at a time).

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Extern/Base/common/src/base/bytestream.h"

class DeviceFile;
class FileRequest;

namespace zun {

// Reads bytes out of the blocks of a source. A block is given back as soon as
// the cursor reaches its end; a source that lends an empty block has no more
// bytes, and reads stop there. Not thread safe.
class ByteStreamReader {
public:
    explicit ByteStreamReader(ByteBlockSource* source) : m_pSource(source) {}
    // Gives back a block still held.
    virtual ~ByteStreamReader();
    ByteStreamReader(const ByteStreamReader&) = delete;
    ByteStreamReader& operator=(const ByteStreamReader&) = delete;

    // Copies up to count bytes; returns the count read (less only when the
    // source ran out). A read of 0 bytes takes a block if none is held.
    uint32_t Read(void* buffer, uint32_t count);
    // One byte; 0 when the source has run out.
    uint8_t ReadByte();
    // 2-, 4- or 8-byte values copied in the stored byte order.
    uint16_t Read16() { return ReadValue<uint16_t>(); }
    uint32_t Read32() { return ReadValue<uint32_t>(); }
    uint64_t Read64() { return ReadValue<uint64_t>(); }
    // count elements of 1, 2, 4 or 8 bytes, element i at buffer + i x stride;
    // returns the elements read.
    uint32_t ReadArray(void* buffer, uint32_t count, uint32_t size, uint32_t stride);

    uint32_t GetPosition() const { return m_uiPosition; }
    // The source lent an empty block: the bytes ran out.
    bool IsExhausted() const { return m_bExhausted; }

private:
    template <class T>
    T ReadValue();
    bool Fetch();
    void GiveBack();

    ByteBlockSource* m_pSource;
    void* m_pBlock = nullptr;
    uint8_t* m_pCursor = nullptr;
    uint8_t* m_pEnd = nullptr;
    uint32_t m_uiPosition = 0;
    bool m_bExhausted = false;
};

template <class T>
T ByteStreamReader::ReadValue() {
    T value{};
    if (!m_pBlock && !Fetch()) return value;
    auto left = static_cast<size_t>(m_pEnd - m_pCursor);
    if (left >= sizeof(T)) {
        std::memcpy(&value, m_pCursor, sizeof(T));
        m_pCursor += sizeof(T);
        m_uiPosition += sizeof(T);
        if (left == sizeof(T)) GiveBack();
        return value;
    }
    // Across a block boundary, one byte at a time.
    uint8_t bytes[sizeof(T)] = {};
    for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = ReadByte();
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

// The kinds of values the value reader offers.
enum class ValueKind : uint32_t {
    Int8, UInt8, Int16, UInt16, Int32, UInt32, Int64, UInt64, Float32, Float64, Bool, Char,
};

// Called before each read with the stream position, the kind and the count.
using ValueTraceHook = void (*)(uint32_t position, ValueKind kind, uint32_t count);

// Typed reads over a byte stream reader. Booleans are one byte stored as 0 or 1.
class ValueReader {
public:
    explicit ValueReader(ByteStreamReader& stream, ValueTraceHook hook = nullptr) : m_Stream(stream), m_pfnHook(hook) {}

    template <class T>
    T Read() {
        T value{};
        ReadArray(&value, 1);
        return value;
    }
    // Returns the elements read.
    template <class T>
    uint32_t ReadArray(T* values, uint32_t count) {
        constexpr ValueKind kind = KindOf<T>();
        if (m_pfnHook) m_pfnHook(m_Stream.GetPosition(), kind, count);
        if constexpr (std::is_same_v<T, bool>) {
            uint32_t n = 0;
            for (; n < count; ++n) {
                uint8_t byte = 0;
                if (m_Stream.Read(&byte, 1) != 1) break;
                values[n] = byte != 0;
            }
            return n;
        } else {
            return m_Stream.ReadArray(values, count, sizeof(T), sizeof(T));
        }
    }

    ByteStreamReader& GetStream() { return m_Stream; }

private:
    template <class T>
    static constexpr ValueKind KindOf() {
        if constexpr (std::is_same_v<T, bool>) return ValueKind::Bool;
        else if constexpr (std::is_same_v<T, char>) return ValueKind::Char;
        else if constexpr (std::is_same_v<T, float>) return ValueKind::Float32;
        else if constexpr (std::is_same_v<T, double>) return ValueKind::Float64;
        else if constexpr (std::is_same_v<T, int8_t>) return ValueKind::Int8;
        else if constexpr (std::is_same_v<T, uint8_t>) return ValueKind::UInt8;
        else if constexpr (std::is_same_v<T, int16_t>) return ValueKind::Int16;
        else if constexpr (std::is_same_v<T, uint16_t>) return ValueKind::UInt16;
        else if constexpr (std::is_same_v<T, int32_t>) return ValueKind::Int32;
        else if constexpr (std::is_same_v<T, uint32_t>) return ValueKind::UInt32;
        else if constexpr (std::is_same_v<T, int64_t>) return ValueKind::Int64;
        else {
            static_assert(std::is_same_v<T, uint64_t>, "no value kind for this type");
            return ValueKind::UInt64;
        }
    }

    ByteStreamReader& m_Stream;
    ValueTraceHook m_pfnHook;
};

// Lends the blocks of a file one disk-cache block at a time: reads the block
// of a position with one request, waits for it without limit and serves its
// bytes; giving the block back deletes the request. A block that cannot be
// read is lent empty and marks the source failed.
class FileBlockSource : public ByteBlockSource {
public:
    explicit FileBlockSource(DeviceFile* file);
    ~FileBlockSource() override = default;
    void* GetBlock(uint32_t position, uint8_t*& cursor, uint8_t*& end) override;
    void ReleaseBlock(void* block) override;
    bool HasFailed() const { return m_bFailed; }

private:
    DeviceFile* m_pFile;
    uint32_t m_uiBlockSize;
    bool m_bFailed = false;
    uint8_t m_ucEmpty = 0;
};

}  // namespace zun
