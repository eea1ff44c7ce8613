#pragma once
// Blocks of the main game allocator (allocator kind 2) for the shell's chunk
// buffers, profile list and save list, freed through their owner.

#include <cstddef>

// A block of n bytes; throws zun::MemoryException ("There is not enough
// memory!") when none can be had.
void* PC_MainGameAlloc(size_t n);
// Grows or shrinks a block (null allocates); throws like PC_MainGameAlloc.
void* PC_MainGameRealloc(void* block, size_t n);
// Throws the memory exception itself (a size no block can have).
[[noreturn]] void PC_ThrowNotEnoughMemory();
// Frees a block through the allocator that owns it; null does nothing.
void PC_MainGameFree(void* block);
