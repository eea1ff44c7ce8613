/*
 * Serves a byte range of a file as a stream of blocking reads. A request sets the position and
 * end, each read advances the position, and the stream is done once they meet; a new stream has an
 * empty range until one is requested.
 */
#include "Interim/ArchiveStream.h"

#include <algorithm>
#include <new>

#include "Platform/Kernel/Files.h"

struct Interim_ArchiveStream {
    plat::File file;
    uint64_t size = 0;
    uint64_t pos = 0;
    uint64_t end = 0;
};

Interim_ArchiveStream* Interim_OpenArchiveStream(const char* native_path) {
    auto* s = new (std::nothrow) Interim_ArchiveStream;
    if (!s) return nullptr;
    if (!s->file.Open(native_path, plat::FileAccess::Read, plat::FileDisposition::OpenExisting)) {
        delete s;
        return nullptr;
    }
    int64_t size = s->file.Size();
    // A failed or empty size becomes 0, which cuts every later range to nothing.
    s->size = size > 0 ? static_cast<uint64_t>(size) : 0;
    return s;
}

void Interim_CloseArchiveStream(Interim_ArchiveStream* stream) {
    delete stream;
}

void Interim_StreamRequestRead(Interim_ArchiveStream* stream, uint32_t offset, uint32_t length) {
    stream->pos = offset;
    // The sum is made in 64 bits: offset 0x10 with length 0xFFFFFFFF would wrap to 0xF in 32.
    stream->end = std::min<uint64_t>(uint64_t{offset} + length, stream->size);
}

void Interim_StreamSetEnd(Interim_ArchiveStream* stream, uint32_t end) {
    stream->end = std::min<uint64_t>(end, stream->size);
}

uint32_t Interim_StreamRead(Interim_ArchiveStream* stream, uint32_t max, uint8_t* dst) {
    if (stream->pos >= stream->end) return 0;
    uint64_t n = std::min<uint64_t>(max, stream->end - stream->pos);
    int64_t got = stream->file.ReadAt(dst, n, stream->pos);
    if (got <= 0) {
        stream->end = stream->pos;  // a failing read delivers nothing more
        return 0;
    }
    // A short read moves on only by what came, so the next call continues there.
    stream->pos += static_cast<uint64_t>(got);
    return static_cast<uint32_t>(got);
}

void Interim_StreamUpdate() {}

void Interim_StreamCancel(Interim_ArchiveStream* stream) {
    stream->pos = 0;
    stream->end = 0;
}

bool Interim_StreamIsDone(Interim_ArchiveStream* stream) {
    return stream->pos >= stream->end;
}
