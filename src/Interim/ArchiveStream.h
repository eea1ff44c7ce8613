#pragma once
// Stand-in for the file manager's second handle on the archive and the
// disk-cache read-ahead stream on it, which feed the archive's speed mode.
// Reads are synchronous here: whatever the requested range still holds is
// available at once. Used by one loading thread at a time.

#include <cstdint>

struct Interim_ArchiveStream;

// Opens the archive a second time; null when it cannot be opened.
Interim_ArchiveStream* Interim_OpenArchiveStream(const char* native_path);
void Interim_CloseArchiveStream(Interim_ArchiveStream* stream);
// Restarts the stream on [offset, offset + length), cut at the file's end;
// a length of 0xFFFFFFFF reads to the end.
void Interim_StreamRequestRead(Interim_ArchiveStream* stream, uint32_t offset, uint32_t length);
// Moves the end of the requested range (never past the file's end).
void Interim_StreamSetEnd(Interim_ArchiveStream* stream, uint32_t end);
// Copies up to max bytes that have arrived, in order, without waiting.
uint32_t Interim_StreamRead(Interim_ArchiveStream* stream, uint32_t max, uint8_t* dst);
void Interim_StreamUpdate();
void Interim_StreamCancel(Interim_ArchiveStream* stream);
// True when nothing more will arrive.
bool Interim_StreamIsDone(Interim_ArchiveStream* stream);
