/*
 * Copies bytes out of blocks lent by a source, and lends a file's cache blocks as such a source. A
 * read fetches a block when none is held, copies up to its end, gives it back and goes on with the
 * next, so it may span blocks. The stream position alone selects the next block. For a file the
 * block's handle is the request, which GetBlock starts and ReleaseBlock deletes.
 */
#include "Extern/Base/common/src/base/bytestreamreader.h"

#include "Extern/Base/common/src/base/diskcache.h"
#include "Extern/Base/common/src/base/filedevice.h"

namespace zun {

// ---------------------------------------------------------------- ByteStreamReader

ByteStreamReader::~ByteStreamReader() { GiveBack(); }

bool ByteStreamReader::Fetch() {
    m_pBlock = m_pSource->GetBlock(m_uiPosition, m_pCursor, m_pEnd);
    // An empty block still has a handle, so it is given back before the read stops.
    if (m_pCursor == m_pEnd) {
        GiveBack();
        m_bExhausted = true;
        return false;
    }
    m_bExhausted = false;
    return true;
}

void ByteStreamReader::GiveBack() {
    if (!m_pBlock) return;
    m_pSource->ReleaseBlock(m_pBlock);
    m_pBlock = nullptr;
    m_pCursor = m_pEnd = nullptr;
}

uint32_t ByteStreamReader::Read(void* buffer, uint32_t count) {
    auto* to = static_cast<uint8_t*>(buffer);
    uint32_t start = m_uiPosition;
    if (!m_pBlock && !Fetch()) return 0;
    for (;;) {
        auto room = static_cast<uint32_t>(m_pEnd - m_pCursor);
        if (count < room) {
            if (count) std::memcpy(to, m_pCursor, count);
            m_pCursor += count;
            m_uiPosition += count;
            return m_uiPosition - start;
        }
        std::memcpy(to, m_pCursor, room);
        m_uiPosition += room;
        to += room;
        count -= room;
        GiveBack();
        if (count == 0 || !Fetch()) return m_uiPosition - start;
    }
}

uint8_t ByteStreamReader::ReadByte() {
    if (!m_pBlock && !Fetch()) return 0;
    uint8_t byte = *m_pCursor++;
    ++m_uiPosition;
    if (m_pCursor == m_pEnd) GiveBack();
    return byte;
}

uint32_t ByteStreamReader::ReadArray(void* buffer, uint32_t count, uint32_t size, uint32_t stride) {
    if (size == 0) return 0;
    // Packed elements go through one Read, and the division drops a part element: with 10 bytes
    // left, three 4-byte elements give 10 / 4 = 2. The stream position still moves past the 2 odd
    // bytes.
    if (stride == size) return Read(buffer, count * size) / size;
    auto* to = static_cast<uint8_t*>(buffer);
    for (uint32_t i = 0; i < count; ++i) {
        if (Read(to + static_cast<size_t>(i) * stride, size) != size) return i;
    }
    return count;
}

// ---------------------------------------------------------------- FileBlockSource

FileBlockSource::FileBlockSource(DeviceFile* file)
    : m_pFile(file), m_uiBlockSize(file->GetDevice()->GetBlockSize()) {}

void* FileBlockSource::GetBlock(uint32_t position, uint8_t*& cursor, uint8_t*& end) {
    // With blocks of 262144 bytes, position 600000 is in block 2 at offset 75712.
    FileRequest* request = m_pFile->ReadAsync(position / m_uiBlockSize, 1);
    request->Wait(0);
    // Equal pointers make the block empty. They stay equal on a failed request and also, without
    // marking a failure, at a position at or past the block's valid bytes.
    cursor = end = &m_ucEmpty;
    if (request->GetState() != FILE_REQUEST_DONE || request->GetBlockCount() == 0) {
        m_bFailed = true;
        return request;
    }
    CacheBlock* block = request->GetBlock(0);
    uint32_t offset = position % m_uiBlockSize;
    if (offset < block->m_uiSize) {
        cursor = block->m_pData + offset;
        end = block->m_pData + block->m_uiSize;
    }
    return request;
}

void FileBlockSource::ReleaseBlock(void* block) { delete static_cast<FileRequest*>(block); }

}  // namespace zun
