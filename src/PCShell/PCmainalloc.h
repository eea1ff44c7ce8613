#pragma once
// Blocks of the main game allocator (allocator kind 2) for the shell's
// buffers, profile list and save list.
//
// Interim: the engine's allocators are not in yet, so these three functions
// stand in for GetAllocatorByKind(2)->MallocOrThrow / ReallocOrThrow and
// FreeToOwner over the C heap. Switch them here, and only here.

#include <cstddef>

// A block of n bytes; throws std::bad_alloc ("There is not enough memory!")
// when none is left.
void* PC_MainGameAlloc(size_t n);
// Grows or shrinks a block (null allocates); throws like PC_MainGameAlloc.
void* PC_MainGameRealloc(void* block, size_t n);
// Throws the memory exception itself (a size no block can have).
[[noreturn]] void PC_ThrowNotEnoughMemory();
// Frees a block of PC_MainGameAlloc; null does nothing.
void PC_MainGameFree(void* block);
