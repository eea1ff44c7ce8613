#pragma once
// The main game allocator (kind 2): owns no memory, routes each request by
// size to the first of its two parts that serves it (the pool, then the packed
// allocator) and frees every block through the block's owner. No lock of its
// own: each part locks itself.

#include "Extern/Base/common/src/base/memory/allocator.h"

class HybridAllocator : public zun::Allocator {
public:
    struct Part {
        zun::Allocator* pAllocator;
        uint32_t uiMaxSize;  // read once from the part
        uint8_t ucOwned;     // destroyed with the hybrid
    };

    HybridAllocator(zun::Allocator* first, bool first_owned, zun::Allocator* second, bool second_owned);
    ~HybridAllocator() override;

    void* Malloc(uint32_t size) override;
    void Free(void* block) override;
    void FreeAll() override;
    void* Realloc(void* block, uint32_t size) override;
    void DumpStatistics(uint32_t flags, const uint32_t* first_tag, const uint32_t* last_tag,
                        zun::ByteStreamWriter* stream, const char* header) override;
    bool Validate() override;
    bool ValidateBlock(void* block) override;
    uint32_t GetMaxAllocSize() override;
    int GetErrorCategory() override { return GetMemoryErrorCategory(); }
    void* MallocDebug(uint32_t size, uint32_t tag, const char* file, uint32_t line) override;
    void* ReallocDebug(void* block, uint32_t size, uint32_t tag, const char* file, uint32_t line) override;
    void FreeDebug(void* block, const char* file, uint32_t line) override;
    void* MoveTo(zun::Allocator*, void*, uint32_t) override { return nullptr; }
    void* MoveToDebug(zun::Allocator*, void*, uint32_t, uint32_t, const char*, uint32_t) override { return nullptr; }
    void Hook16(uint32_t a) override;
    void Hook17() override;
    void OnThreadResume() override;
    void OnThreadSuspend() override;

private:
    int PartFor(uint32_t size) const;
    void* ReallocImpl(void* block, uint32_t size, bool debug, uint32_t tag, const char* file, uint32_t line);

    Part m_astParts[2];
};
