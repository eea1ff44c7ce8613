/*
 * Copies bytes into blocks lent by a source, changing blocks whenever one fills, and formats text
 * on top of that. Write moves the cursor and the stream position together, and StreamPrintf ends
 * in the same Write. Flush hands over a part-filled block early if the source is enabled, and the
 * next Write then asks for a block at the current position.
 */
#include "Extern/Base/common/src/base/bytestream.h"

#include <cstdio>
#include <cstring>

namespace zun {

uint32_t ByteStreamWriter::Write(const void* data, uint32_t count) {
    auto* from = static_cast<const uint8_t*>(data);
    uint32_t start = m_uiPosition;
    if (!m_pBlock) m_pBlock = m_pSource->GetBlock(m_uiPosition, m_pCursor, m_pEnd);
    for (;;) {
        auto room = static_cast<uint32_t>(m_pEnd - m_pCursor);
        // Strictly less, so a block that stays held has at least one free byte: 10 bytes into a
        // room of 10 take the path below and release the block at once.
        if (count < room) {
            std::memcpy(m_pCursor, from, count);
            m_pCursor += count;
            m_uiPosition += count;
            return m_uiPosition - start;
        }
        std::memcpy(m_pCursor, from, room);
        m_uiPosition += room;
        from += room;
        count -= room;
        m_pSource->ReleaseBlock(m_pBlock);
        m_pBlock = nullptr;
        if (count == 0) return m_uiPosition - start;
        m_pBlock = m_pSource->GetBlock(m_uiPosition, m_pCursor, m_pEnd);
    }
}

void ByteStreamWriter::Flush() {
    if (m_pBlock && m_pSource->m_ucEnabled) {
        m_pSource->Flush(m_pBlock, m_pCursor);
        m_pBlock = nullptr;
    }
}

uint32_t StreamPrintf(ByteStreamWriter* stream, const char* format, ...) {
    char buffer[2048];
    va_list args;
    va_start(args, format);
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    uint32_t count;
    if (n < 0 || n >= static_cast<int>(sizeof buffer)) {
        count = sizeof buffer;
        buffer[sizeof buffer - 1] = 0;
    } else {
        count = static_cast<uint32_t>(n);
    }
    return count ? stream->Write(buffer, count) : 0;
}

}  // namespace zun
