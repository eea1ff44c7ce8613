#pragma once
// Stand-in for the main game allocator (kind 2) until the base library's
// allocators exist: the archive and the tables allocate through these four
// calls only, so that switching to the real allocator touches nothing else.

#include <cstdint>

// Never null: failure throws std::bad_alloc.
void* Interim_MallocOrThrow(uint32_t size);
void* Interim_ReallocOrThrow(void* block, uint32_t size);
// Null when memory is exhausted.
void* Interim_Malloc(uint32_t size);
// Null is ignored.
void Interim_FreeToOwner(void* block);

// Stand-in for the engine-address wrapper: a 32-bit engine address for a
// block of the allocator above (0 for null), and back. Ends the process for
// an address it never gave out.
uint32_t Interim_ToEngineAddress(const void* block);
void* Interim_FromEngineAddress(uint32_t address);
