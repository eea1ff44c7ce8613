#pragma once
// The kind-4 allocator: lives in static storage and passes every request to
// the C heap under its own lock. It serves the base library's own records,
// which must exist before the page manager and outlive it. Its blocks lie
// outside every metapage: only this allocator frees them.

#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Platform/Kernel/Kernel.h"

class StaticAllocator : public zun::Allocator {
public:
    void* Malloc(uint32_t size) override;
    void Free(void* block) override;
    void FreeAll() override {}
    void* Realloc(void* block, uint32_t size) override;
    void DumpStatistics(uint32_t, const uint32_t*, const uint32_t*, zun::ByteStreamWriter*, const char*) override {}
    bool Validate() override;
    bool ValidateBlock(void* block) override;
    uint32_t GetMaxAllocSize() override { return 0xFFFFFFFF; }
    int GetErrorCategory() override { return GetMemoryErrorCategory(); }
    void* MoveTo(zun::Allocator*, void*, uint32_t) override { return nullptr; }
    void* MoveToDebug(zun::Allocator*, void*, uint32_t, uint32_t, const char*, uint32_t) override { return nullptr; }

private:
    plat::CriticalSection m_Lock;
};
