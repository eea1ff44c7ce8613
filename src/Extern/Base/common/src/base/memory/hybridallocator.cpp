/*
 * Places each request in the first part whose size limit can hold it, and gives blocks back
 * through the part that owns them. PartFor chooses by size for new blocks, while
 * FindAllocatorOwner chooses by address for existing ones, so a block may sit in a part its size
 * would not select. ReallocImpl uses both lookups and moves the block when they differ. Upkeep
 * calls such as FreeAll and Validate go to both parts in order.
 */
#include "Extern/Base/common/src/base/memory/hybridallocator.h"

#include "Extern/Base/common/src/base/memory/allocatorstats.h"
#include "Extern/Base/common/src/base/memory/pagemanager.h"

HybridAllocator::HybridAllocator(zun::Allocator* first, bool first_owned, zun::Allocator* second,
                                 bool second_owned) {
    PageManager::GetInstance();
    // The limits are copied here, so routing keeps using these values even if a part later reports
    // another.
    m_astParts[0] = {first, first->GetMaxAllocSize(), static_cast<uint8_t>(first_owned)};
    m_astParts[1] = {second, second->GetMaxAllocSize(), static_cast<uint8_t>(second_owned)};
}

HybridAllocator::~HybridAllocator() {
    for (Part& p : m_astParts)
        if (p.ucOwned) delete p.pAllocator;
}

int HybridAllocator::PartFor(uint32_t size) const {
    // Widened to 64 bits so that rounding cannot wrap: 0xFFFFFFF8 becomes 0x100000000, which no
    // 32-bit limit reaches, and the result is -1. With a limit of 1024, a request of 1020 rounds
    // to 1024 and fits, while 1025 rounds to 1040 and goes on to the next part.
    uint64_t c = (static_cast<uint64_t>(size) + 15) & ~uint64_t{15};
    for (int i = 0; i < 2; ++i)
        if (m_astParts[i].uiMaxSize >= c) return i;
    return -1;
}

void* HybridAllocator::Malloc(uint32_t size) {
    int i = PartFor(size);
    return i < 0 ? nullptr : m_astParts[i].pAllocator->Malloc(size);
}

void* HybridAllocator::MallocDebug(uint32_t size, uint32_t tag, const char* file, uint32_t line) {
    int i = PartFor(size);
    return i < 0 ? nullptr : m_astParts[i].pAllocator->MallocDebug(size, tag, file, line);
}

void HybridAllocator::Free(void* block) {
    if (!block) return;
    FindAllocatorOwner(block)->Free(block);
}

void HybridAllocator::FreeDebug(void* block, const char* file, uint32_t line) {
    if (!block) return;
    FindAllocatorOwner(block)->FreeDebug(block, file, line);
}

void* HybridAllocator::ReallocImpl(void* block, uint32_t size, bool debug, uint32_t tag, const char* file,
                                   uint32_t line) {
    if (!block) return debug ? MallocDebug(size, tag, file, line) : Malloc(size);
    zun::Allocator* r = FindAllocatorOwner(block);
    int i = PartFor(size);
    auto move = [&](zun::Allocator* to) {
        return debug ? r->MoveToDebug(to, block, size, tag, file, line) : r->MoveTo(to, block, size);
    };
    void* result = nullptr;
    if (i >= 0) {
        zun::Allocator* s = m_astParts[i].pAllocator;
        if (r == s)
            result = debug ? r->ReallocDebug(block, size, tag, file, line) : r->Realloc(block, size);
        else
            result = move(s);
        if (result) return result;
    }
    // Reached when the chosen part gave null, or with i at -1 when neither limit covers the size.
    // The first case tries only the parts after i; the second tries both, from 0.
    for (int j = i + 1; j < 2; ++j) {
        result = move(m_astParts[j].pAllocator);
        if (result) return result;
    }
    return result;
}

void* HybridAllocator::Realloc(void* block, uint32_t size) {
    return ReallocImpl(block, size, false, 0, "Extern\\Base\\common\\src\\base\\memory\\hybridallocator", 181);
}

void* HybridAllocator::ReallocDebug(void* block, uint32_t size, uint32_t tag, const char* file, uint32_t line) {
    return ReallocImpl(block, size, true, tag, file, line);
}

void HybridAllocator::FreeAll() {
    for (Part& p : m_astParts) p.pAllocator->FreeAll();
}

void HybridAllocator::DumpStatistics(uint32_t flags, const uint32_t* first_tag, const uint32_t* last_tag,
                                     zun::ByteStreamWriter* stream, const char* header) {
    if (flags & 0x60) return;
    for (Part& p : m_astParts) p.pAllocator->DumpStatistics(flags, first_tag, last_tag, stream, header);
}

bool HybridAllocator::Validate() {
    // Both calls are made before the results are joined, so a failure in the first part does not
    // skip the check of the second.
    bool a = m_astParts[0].pAllocator->Validate();
    bool b = m_astParts[1].pAllocator->Validate();
    return a && b;
}

bool HybridAllocator::ValidateBlock(void* block) { return FindAllocatorOwner(block)->ValidateBlock(block); }

uint32_t HybridAllocator::GetMaxAllocSize() {
    return m_astParts[0].uiMaxSize > m_astParts[1].uiMaxSize ? m_astParts[0].uiMaxSize : m_astParts[1].uiMaxSize;
}

void HybridAllocator::Hook16(uint32_t a) {
    for (Part& p : m_astParts) p.pAllocator->Hook16(a);
}

void HybridAllocator::Hook17() {
    for (Part& p : m_astParts) p.pAllocator->Hook17();
}

void HybridAllocator::OnThreadResume() {
    for (Part& p : m_astParts) p.pAllocator->OnThreadResume();
}

void HybridAllocator::OnThreadSuspend() {
    for (Part& p : m_astParts) p.pAllocator->OnThreadSuspend();
}
