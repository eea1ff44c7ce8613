#pragma once
// Free space of one address range, kept inside the free space itself: each free
// run starts with two tree nodes, one in a tree ordered by address and one in a
// tree ordered by length (in units). The two nodes take 40 bytes, so no free run
// is ever shorter than that. Runs are coalesced on insert and handed out by best
// fit. Not thread safe: the owner's lock guards it.

#include <cstdint>

#include "Extern/Base/common/src/base/memory/avltree.h"

class FreeSpaceMap {
public:
    static constexpr uint32_t kMinRunBytes = 40;

    void Init(uint32_t unit);
    uint32_t GetUnit() const { return m_uiUnit; }

    // Gives the run [address, address + length x unit) back, merging it with
    // free neighbours. Returns the length in units of the free run that now
    // holds it: the longest run is then the larger of that and the longest
    // before, without a look at the run that holds it.
    uint32_t Insert(void* address, uint32_t length);

    // Takes the shortest run of at least `length` units (among equal lengths the
    // one inserted last). When the rest would be below 40 bytes, the whole run
    // is given and `length` grows to its length. Null when no run is long enough.
    void* Take(uint32_t& length);
    // The same, keeping `longest` (the caller's record of the longest run) up
    // to date: it is looked up again only when the longest run was taken.
    void* Take(uint32_t& length, uint32_t& longest);

    // Length in units of the longest free run, 0 when there is none.
    uint32_t GetLongest() const;
    uint32_t GetRunCount() const { return m_stByAddress.uiCount; }

    // Calls f(address, length) for every free run in address order; stops when
    // f returns false.
    template <class F>
    void ForEachRun(F f) const;

private:
    uint32_t m_uiUnit;
    AvlTree m_stByAddress;
    AvlTree m_stByLength;
};
static_assert(sizeof(FreeSpaceMap) == 36);

// Head of a free run: its node in the address tree, then its node in the length
// tree.
struct FreeRunHead {
    AvlNode stByAddress;
    AvlNode stByLength;
};
static_assert(sizeof(FreeRunHead) == FreeSpaceMap::kMinRunBytes);

namespace zun_mem {
template <int Offset>
struct RunHeadTouch {
    static void Access(AvlNode* n);
};
using AddressAvl = Avl<RunHeadTouch<0>>;
using LengthAvl = Avl<RunHeadTouch<sizeof(AvlNode)>>;
}  // namespace zun_mem

#include "Extern/Base/common/src/base/memory/asanpoison.h"

template <int Offset>
void zun_mem::RunHeadTouch<Offset>::Access(AvlNode* n) {
    PoisonScope::Touch(reinterpret_cast<uint8_t*>(n) - Offset, sizeof(FreeRunHead));
}

template <class F>
void FreeSpaceMap::ForEachRun(F f) const {
    zun_mem::PoisonScope scope;
    for (AvlNode* n = zun_mem::AddressAvl::First(m_stByAddress); n; n = zun_mem::AddressAvl::Next(n)) {
        auto* head = reinterpret_cast<FreeRunHead*>(n);
        zun_mem::LengthAvl::T(&head->stByLength);
        if (!f(static_cast<void*>(n), head->stByLength.uiKey)) break;
    }
}
