#pragma once
// Byte streams that write into blocks lent by a block source. The source
// decides where the bytes live; the stream copies into the current block and
// asks for the next one at block ends.

#include <cstdarg>
#include <cstdint>

namespace zun {

class ByteBlockSource {
public:
    virtual ~ByteBlockSource() = default;
    // Lends the block for stream position `position`: its bytes run from
    // `cursor` to `end`. Returns the block's handle.
    virtual void* GetBlock(uint32_t position, uint8_t*& cursor, uint8_t*& end) = 0;
    // The bytes of the block up to `end` are complete.
    virtual void Flush(void* block, uint8_t* end) {
        (void)block;
        (void)end;
    }
    // The block is full and given back.
    virtual void ReleaseBlock(void* block) = 0;

    uint8_t m_ucEnabled = 1;
};

class ByteStreamWriter {
public:
    explicit ByteStreamWriter(ByteBlockSource* source) : m_pSource(source) {}
    virtual ~ByteStreamWriter() = default;
    ByteStreamWriter(const ByteStreamWriter&) = delete;
    ByteStreamWriter& operator=(const ByteStreamWriter&) = delete;

    // Writes count bytes; returns the count written.
    uint32_t Write(const void* data, uint32_t count);
    // Hands the bytes written so far to the source and drops the block.
    void Flush();
    uint32_t GetPosition() const { return m_uiPosition; }

private:
    ByteBlockSource* m_pSource;
    void* m_pBlock = nullptr;
    uint8_t* m_pCursor = nullptr;
    uint8_t* m_pEnd = nullptr;
    uint32_t m_uiPosition = 0;
};

// Formats into a 2048-character buffer and writes the characters. A text that
// does not fit is cut to its first 2047 characters followed by a terminator
// byte (2048 bytes written). Returns the count written.
uint32_t StreamPrintf(ByteStreamWriter* stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace zun
