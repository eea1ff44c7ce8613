/*
 * Provides heap calls over the C allocator and a two-way mapping between block pointers and 32-bit
 * addresses. The first conversion of a pointer assigns its address, which the reverse conversion
 * turns back by position; both take the same lock.
 */
#include "Interim/MainAllocator.h"

#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

void* Interim_Malloc(uint32_t size) {
    // A zero size asks for one byte, so null can only mean failure.
    return std::malloc(size ? size : 1);
}

void* Interim_MallocOrThrow(uint32_t size) {
    void* p = Interim_Malloc(size);
    if (!p) throw std::bad_alloc();
    return p;
}

void* Interim_ReallocOrThrow(void* block, uint32_t size) {
    // On failure the old block is still allocated and still the caller's.
    void* p = std::realloc(block, size ? size : 1);
    if (!p) throw std::bad_alloc();
    return p;
}

void Interim_FreeToOwner(void* block) {
    std::free(block);
}

namespace {

// Addresses are handed out once per block and never reused, from 0x10000 up
// in steps of 4, so that 0, 1, 2 and 0xFFFFFFFF never name a block.
struct AddressMap {
    std::mutex lock;
    std::unordered_map<const void*, uint32_t> to_address;
    std::vector<void*> blocks;
};
AddressMap& Map() {
    static AddressMap map;
    return map;
}

}  // namespace

uint32_t Interim_ToEngineAddress(const void* block) {
    if (!block) return 0;
    AddressMap& m = Map();
    std::lock_guard<std::mutex> hold(m.lock);
    auto [it, added] = m.to_address.try_emplace(block, 0);
    if (added) {
        // The third block gets 0x10000 + 4 * 2 = 0x10008.
        it->second = 0x10000u + 4u * static_cast<uint32_t>(m.blocks.size());
        m.blocks.push_back(const_cast<void*>(block));
    }
    return it->second;
}

void* Interim_FromEngineAddress(uint32_t address) {
    if (!address) return nullptr;
    AddressMap& m = Map();
    std::lock_guard<std::mutex> hold(m.lock);
    // An address below 0x10000 wraps round in this subtraction, so it is tested on its own before
    // the index is used.
    uint32_t index = (address - 0x10000u) / 4;
    if (address < 0x10000u || (address & 3) || index >= m.blocks.size()) std::abort();
    return m.blocks[index];
}
