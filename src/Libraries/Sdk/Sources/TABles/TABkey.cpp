/*
 * Keeps key/value pairs in ascending key order and finds them by halving the range. A search also
 * leaves the pair below the key in LOA_gpst_LastSearch, and insert and remove derive their
 * position from it instead of searching again. That hint is one global for all arrays, so it has
 * to be used before another search or insert changes it. While TAB_gb_SortedInsert is 0, pairs are
 * only appended, and the array must be sorted before it is searched.
 */
#include "Libraries/Sdk/Sources/TABles/TABkey.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Extern/Base/common/src/base/memory/allocator.h"

uint32_t TAB_gb_SortedInsert = 1;
TAB_tdst_KeyArrayElem* LOA_gpst_LastSearch = nullptr;

// Existing pairs are not freed. The capacity doubles as grow step, so an array made for 64 pairs
// goes to 128 when the 65th arrives.
void TAB_KeyArrayInit(TAB_tdst_KeyArray* array, int32_t capacity) {
    array->p_Pairs = nullptr;
    array->i_Count = 0;
    array->i_Capacity = capacity;
    array->i_GrowStep = capacity;
    if (capacity > 0) {
        array->p_Pairs = static_cast<TAB_tdst_KeyArrayElem*>(
            zun::Allocator::MallocOrThrow(GetMainGameAllocator(), static_cast<uint32_t>(capacity) * sizeof(TAB_tdst_KeyArrayElem)));
    }
}

// The array can be filled again, since an insert allocates when p_Pairs is null. The hint may
// still point into the freed block until the next search resets it.
void TAB_KeyArrayFree(TAB_tdst_KeyArray* array) {
    FreeToOwner(array->p_Pairs);
    array->p_Pairs = nullptr;
    array->i_Count = 0;
    array->i_Capacity = 0;
}

uint32_t TAB_KeyArraySearch(uint32_t key, TAB_tdst_KeyArray* array) {
    LOA_gpst_LastSearch = nullptr;
    TAB_tdst_KeyArrayElem* range = array->p_Pairs;
    int32_t n = array->i_Count;
    while (n > 0) {
        // An even range probes the lower of its two middle pairs.
        int32_t probe = (n & 1) ? n / 2 : n / 2 - 1;
        // With keys 10, 20, 30, 40, a search for 25 probes 20, then 30, and ends with the hint on
        // 20.
        TAB_tdst_KeyArrayElem* p = range + probe;
        if (key == p->ul_Key) {
            LOA_gpst_LastSearch = p == array->p_Pairs ? nullptr : p - 1;
            return p->ul_Value;
        }
        if (key < p->ul_Key) {
            n = probe;
        } else {
            LOA_gpst_LastSearch = p;
            range = p + 1;
            // Right for both parities: 5 pairs probe index 2 and 4 pairs probe index 1, each
            // leaving 2 above.
            n = n / 2;
        }
    }
    return 0xFFFFFFFFu;
}

namespace {

// After a miss this is the slot where the key belongs, which may be one past the last pair.
TAB_tdst_KeyArrayElem* MatchAfterSearch(TAB_tdst_KeyArray* array) {
    return LOA_gpst_LastSearch ? LOA_gpst_LastSearch + 1 : array->p_Pairs;
}

// Compares keys, because a stored value of 0xFFFFFFFF looks like a miss in the search result.
bool Contains(TAB_tdst_KeyArray* array, uint32_t key) {
    TAB_KeyArraySearch(key, array);
    TAB_tdst_KeyArrayElem* at = MatchAfterSearch(array);
    return at < array->p_Pairs + array->i_Count && at->ul_Key == key;
}

}  // namespace

void TAB_KeyArrayInsert(uint32_t key, uint32_t value, TAB_tdst_KeyArray* array) {
    if (array->i_Count >= array->i_Capacity) {
        // An owner that never gave the array a grow step would otherwise have
        // the pair written past the allocation.
        int32_t step = array->i_GrowStep > 0 ? array->i_GrowStep : 1;
        // Growing comes before the search because reallocation can move the pairs, which would
        // leave the hint and the insert position pointing into the old block.
        array->i_Capacity = array->i_Count + step;
        uint32_t bytes = static_cast<uint32_t>(array->i_Capacity) * sizeof(TAB_tdst_KeyArrayElem);
        array->p_Pairs = static_cast<TAB_tdst_KeyArrayElem*>(
            array->p_Pairs ? zun::Allocator::ReallocOrThrow(GetMainGameAllocator(), array->p_Pairs, bytes)
                           : zun::Allocator::MallocOrThrow(GetMainGameAllocator(), bytes));
    }
    TAB_tdst_KeyArrayElem* at;
    if (TAB_gb_SortedInsert) {
        if (Contains(array, key)) {
            at = MatchAfterSearch(array);
            at->ul_Value = value;
            LOA_gpst_LastSearch = at;
            return;
        }
        at = MatchAfterSearch(array);
        std::memmove(at + 1, at,
                     static_cast<size_t>(array->p_Pairs + array->i_Count - at) * sizeof *at);
    } else {
        // No search is made here, so a repeated key gets a second pair.
        at = array->p_Pairs + array->i_Count;
    }
    at->ul_Key = key;
    at->ul_Value = value;
    array->i_Count += 1;
    LOA_gpst_LastSearch = at;
}

void TAB_KeyArrayRemove(uint32_t key, TAB_tdst_KeyArray* array, uint32_t* out_value) {
    *out_value = 0;
    if (array->i_Count == 0) return;
    if (!Contains(array, key)) return;
    TAB_tdst_KeyArrayElem* at = MatchAfterSearch(array);
    *out_value = at->ul_Value;
    // Removing the last pair moves 0 bytes. The capacity is kept.
    std::memmove(at, at + 1,
                 static_cast<size_t>(array->p_Pairs + array->i_Count - at - 1) * sizeof *at);
    array->i_Count -= 1;
}

int TAB_KeyArrayCompare(const void* a, const void* b) {
    uint32_t ka = static_cast<const TAB_tdst_KeyArrayElem*>(a)->ul_Key;
    uint32_t kb = static_cast<const TAB_tdst_KeyArrayElem*>(b)->ul_Key;
    // Subtracting would give the wrong sign for distant keys: 0xFFFFFFFF minus 1, taken as int, is
    // -2.
    return ka < kb ? -1 : ka > kb ? 1 : 0;
}

void TAB_KeyArraySort(TAB_tdst_KeyArray* array) {
    // Also keeps a null p_Pairs away from qsort. Pairs with equal keys all stay, in no defined
    // order.
    if (array->i_Count < 2) return;
    std::qsort(array->p_Pairs, static_cast<size_t>(array->i_Count), sizeof(TAB_tdst_KeyArrayElem),
               TAB_KeyArrayCompare);
}
