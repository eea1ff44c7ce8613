/*
 * Hands out and takes back runs of units, with each free run linked into two trees through nodes
 * in its own first bytes. Insert finds the neighbours to join through the address tree; Take finds
 * a fit through the length tree and puts a large enough rest back. Both trees must change
 * together, or they would disagree about which runs are free. A block given back needs at least 40
 * bytes unless it joins the run below, because a head is written into it.
 */
#include "Extern/Base/common/src/base/memory/freespacemap.h"

using zun_mem::AddressAvl;
using zun_mem::LengthAvl;
using zun_mem::PoisonScope;

namespace {
FreeRunHead* HeadOf(AvlNode* address_node) { return reinterpret_cast<FreeRunHead*>(address_node); }
}  // namespace

void FreeSpaceMap::Init(uint32_t unit) {
    m_uiUnit = unit;
    AddressAvl::Init(m_stByAddress);
    LengthAvl::Init(m_stByLength);
}

uint32_t FreeSpaceMap::Insert(void* address, uint32_t length) {
    uint8_t* start = static_cast<uint8_t*>(address);
    uint64_t bytes = static_cast<uint64_t>(length) * m_uiUnit;
    // The whole run is free memory from now on.
    zun_mem::Poison(start, bytes);
    PoisonScope scope;
    uint32_t key = plat::ToEngineAddress(start);
    AvlNode* below = AddressAvl::LastBelow(m_stByAddress, key);
    AvlNode* above = below ? AddressAvl::Next(below) : AddressAvl::First(m_stByAddress);
    FreeRunHead* b = below ? HeadOf(below) : nullptr;
    FreeRunHead* a = above ? HeadOf(above) : nullptr;
    if (b) LengthAvl::T(&b->stByLength);
    if (a) LengthAvl::T(&a->stByLength);
    // With a unit of 16, a run of 4 units at 0x1000 ends at 0x1040 and joins only a block starting
    // there.
    bool join_below =
        b && reinterpret_cast<uint8_t*>(b) + static_cast<uint64_t>(b->stByLength.uiKey) * m_uiUnit == start;
    bool join_above = a && start + bytes == reinterpret_cast<uint8_t*>(a);

    if (join_below) {
        uint32_t total = b->stByLength.uiKey + length;
        if (join_above) {
            total += a->stByLength.uiKey;
            AddressAvl::Remove(m_stByAddress, &a->stByAddress);
            LengthAvl::Remove(m_stByLength, &a->stByLength);
        }
        // The start stays, so the address node is left alone; the length key changes, so that node
        // must be sorted in anew.
        LengthAvl::Remove(m_stByLength, &b->stByLength);
        LengthAvl::Insert(m_stByLength, &b->stByLength, total);
        return total;
    }
    auto* head = reinterpret_cast<FreeRunHead*>(start);
    AddressAvl::T(&head->stByAddress);
    LengthAvl::T(&head->stByLength);
    if (join_above) {
        uint32_t total = length + a->stByLength.uiKey;
        // No free run lies between the new start and the old one, so the lower key keeps the
        // address order.
        AddressAvl::Replace(m_stByAddress, &a->stByAddress, &head->stByAddress, key);
        LengthAvl::Remove(m_stByLength, &a->stByLength);
        LengthAvl::Insert(m_stByLength, &head->stByLength, total);
        return total;
    }
    AddressAvl::Insert(m_stByAddress, &head->stByAddress, key);
    LengthAvl::Insert(m_stByLength, &head->stByLength, length);
    return length;
}

void* FreeSpaceMap::Take(uint32_t& length) {
    uint32_t longest = 0;
    return Take(length, longest);
}

void* FreeSpaceMap::Take(uint32_t& length, uint32_t& longest) {
    uint8_t* start;
    bool took_longest;
    uint32_t run_length;
    {
        PoisonScope scope;
        AvlNode* n = LengthAvl::LowerBound(m_stByLength, length);
        if (!n) return nullptr;
        auto* head = reinterpret_cast<FreeRunHead*>(reinterpret_cast<uint8_t*>(n) - sizeof(AvlNode));
        AddressAvl::T(&head->stByAddress);
        // Any other run taken leaves the longest (the last in length order) in place.
        took_longest = m_stByLength.pRightmost.get() == n;
        run_length = n->uiKey;
        LengthAvl::Remove(m_stByLength, n);
        AddressAvl::Remove(m_stByAddress, &head->stByAddress);
        start = reinterpret_cast<uint8_t*>(head);
        // With a unit of 16 and a run of 10, asking for 8 leaves 32 bytes, so all 10 are given;
        // asking for 7 leaves a run of 3.
        if (static_cast<uint64_t>(run_length - length) * m_uiUnit < kMinRunBytes) {
            length = run_length;
        } else {
            // The rest cannot touch another free run: free runs are always
            // merged with their neighbours.
            auto* rest = reinterpret_cast<FreeRunHead*>(start + static_cast<uint64_t>(length) * m_uiUnit);
            AddressAvl::Insert(m_stByAddress, &rest->stByAddress, plat::ToEngineAddress(rest));
            LengthAvl::Insert(m_stByLength, &rest->stByLength, run_length - length);
        }
    }
    // Looked up once the rest is back in the tree, as it may be the new longest: taking 4 from 10
    // leaves 6.
    if (took_longest) longest = GetLongest();
    return start;
}

uint32_t FreeSpaceMap::GetLongest() const {
    PoisonScope scope;
    AvlNode* n = LengthAvl::Last(m_stByLength);
    return n ? n->uiKey : 0;
}
