/*
 * Implements both table kinds with one set of templates, which the typed functions at the end
 * instantiate. Elements are appended at p_NextElem; removing one from the middle leaves a counted
 * free slot, and compaction later closes the gaps. The used and free counts drive growth and
 * compaction, so code that changes slots has to keep them in step. Element pointers go stale when
 * a resize moves the table, while indexes survive that but not a compaction.
 */
#include "Libraries/Sdk/Sources/TABles/TABptr.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "Libraries/Sdk/Sources/TABles/TABreg.h"

namespace {

// Word() and ClearFlags() hide the difference between the element types from the templates; a
// plain pointer has no flags to clear.
void*& Word(void*& e) {
    return e;
}
void*& Word(TAB_tdst_PFElem& e) {
    return e.p_Pointer;
}
void ClearFlags(void*&) {}
void ClearFlags(TAB_tdst_PFElem& e) {
    e.ul_Flags = 0;
}

template <class Elem>
Elem* AllocZeroed(int32_t n) {
    size_t bytes = static_cast<size_t>(n) * sizeof(Elem);
    void* p = zun::Allocator::MallocOrThrow(GetMainGameAllocator(), static_cast<uint32_t>(bytes));
    std::memset(p, 0, bytes);
    return static_cast<Elem*>(p);
}

template <class Elem>
void Init(TAB_tdst_Table<Elem>* table, int32_t n, float threshold, uint8_t kind) {
    if (n < 2) n = 2;
    table->p_Table = AllocZeroed<Elem>(n);
    // This is the last element, not one past it, so a table is full once p_NextElem is greater
    // than p_LastPointer.
    table->p_LastPointer = table->p_Table + n - 1;
    table->p_NextElem = table->p_Table;
    table->i_NbFreeElems = 0;
    table->i_NbElems = 0;
    table->uc_Kind = kind;
    table->f_CompactRatio = threshold;
    // Registered last, when the header is complete.
    if (threshold != 1.0f) TAB_RegisterTable(&TAB_gst_Registry, table);
}

template <class Elem>
void Resize(TAB_tdst_Table<Elem>* table, int32_t n) {
    int32_t c = static_cast<int32_t>(table->p_LastPointer - table->p_Table) + 1;
    // From a capacity of 100, requests of 51 to 149 all become 150, while 50 and 150 are taken as
    // they are. A small table therefore grows even when asked to shrink: capacity 10 with n = 5
    // becomes 60.
    if (n > c - 50 && n < c + 50) n = c + 50;
    if (n < 2) n = 2;
    Elem* base = AllocZeroed<Elem>(n);
    std::memcpy(static_cast<void*>(base), table->p_Table,
                static_cast<size_t>(std::min(n, c)) * sizeof(Elem));
    // The end may sit one past the last element (a full table), so it is
    // capped at n, not n - 1, lest the last element drop out of the table.
    int32_t end = static_cast<int32_t>(table->p_NextElem - table->p_Table);
    FreeToOwner(table->p_Table);
    table->p_Table = base;
    table->p_LastPointer = base + n - 1;
    table->p_NextElem = base + std::min(end, n);
}

// Scans linearly up to the end, free slots included, so a search for TAB_C_FreeSlot yields the
// first removed slot.
template <class Elem>
Elem* Find(TAB_tdst_Table<Elem>* table, void* value) {
    for (Elem* e = table->p_Table; e < table->p_NextElem; ++e) {
        if (Word(*e) == value) return e;
    }
    return nullptr;
}

template <class Elem>
void RemoveElem(TAB_tdst_Table<Elem>* table, Elem* e) {
    bool was_free = TAB_IsFreeSlot(Word(*e));
    // The last element goes by pulling the end back, without leaving a free slot. Free slots just
    // below it are not trimmed: after A, free, B loses B, the end is 2 and one free slot remains
    // counted.
    if (e + 1 == table->p_NextElem) {
        table->p_NextElem = e;
        if (was_free) {
            table->i_NbFreeElems -= 1;
        } else {
            table->i_NbElems -= 1;
        }
        // Only pair tables wipe the dropped slot; a pointer table leaves the old pointer above its
        // end.
        if constexpr (std::is_same_v<Elem, TAB_tdst_PFElem>) {
            Word(*e) = TAB_C_FreeSlot;
            ClearFlags(*e);
        }
        return;
    }
    ClearFlags(*e);
    // Removing a slot that is already free must not count it twice.
    if (was_free) return;
    Word(*e) = TAB_C_FreeSlot;
    table->i_NbFreeElems += 1;
    table->i_NbElems -= 1;
}

template <class Elem>
void Compact(TAB_tdst_Table<Elem>* table) {
    Elem* old_end = table->p_NextElem;
    int32_t free_count = table->i_NbFreeElems;
    // Uses the count taken before anything moves: 5 slots with 2 free end at 3.
    Elem* new_end = old_end - free_count;
    Elem* search = table->p_Table;
    for (Elem* q = table->p_Table; q < old_end; ++q) {
        if (!TAB_IsFreeSlot(Word(*q))) continue;
        // search only moves forward, which keeps the order and needs a single pass. For A, free,
        // B, free, C, slot 1 takes B, then slot 2, now vacated, takes C.
        if (search <= q) search = q + 1;
        while (search < old_end && TAB_IsFreeSlot(Word(*search))) ++search;
        if (search >= old_end) {
            // A slot freed by writing into it directly was never counted.
            if (free_count == 0) new_end -= 1;
            break;
        }
        *q = *search;
        // Marks the source as vacated so that q fills it in turn when it gets there.
        Word(*search) = TAB_C_FreeSlot;
        ++search;
    }
    table->p_NextElem = new_end;
    table->i_NbFreeElems = 0;
}

template <class Elem>
void Free(TAB_tdst_Table<Elem>* table) {
    FreeToOwner(table->p_Table);
    table->p_LastPointer = nullptr;
    table->p_NextElem = nullptr;
    table->i_NbFreeElems = 0;
    table->i_NbElems = 0;
    table->p_Table = nullptr;
    // Called for tables made with threshold 1.0 too, although those were never registered.
    TAB_UnregisterTable(table);
}

}  // namespace

void TAB_PTableInit(TAB_tdst_PTable* table, int32_t n, float threshold) {
    Init(table, n, threshold, TAB_C_PTable);
}

void TAB_PFTableInit(TAB_tdst_PFTable* table, int32_t n, float threshold) {
    Init(table, n, threshold, TAB_C_PFTable);
}

void TAB_PTableResize(TAB_tdst_PTable* table, int32_t n) {
    Resize(table, n);
}

void TAB_PFTableResize(TAB_tdst_PFTable* table, int32_t n) {
    Resize(table, n);
}

TAB_tdst_PFElem* TAB_PushPair(TAB_tdst_PFTable* table, void* pointer, uint32_t flags) {
    if (table->p_NextElem > table->p_LastPointer) {
        // 100 elements in 100 slots ask for 111, which TAB_PFTableResize() raises to 150. From
        // 1000 the request is 1101 and stands.
        float grown = static_cast<float>(table->i_NbElems + table->i_NbFreeElems) * 1.1f;
        TAB_PFTableResize(table, MATH_l_RoundToLong(grown) + 1);
    }
    table->p_NextElem->p_Pointer = pointer;
    table->p_NextElem->ul_Flags = flags;
    table->i_NbElems += 1;
    // The result is one past the new pair, so the pair itself is at the result minus 1.
    return ++table->p_NextElem;
}

void** TAB_PTableFind(TAB_tdst_PTable* table, void* value) {
    return Find(table, value);
}

TAB_tdst_PFElem* TAB_PFTableFind(TAB_tdst_PFTable* table, void* value) {
    return Find(table, value);
}

// -1 means absent.
int32_t TAB_PFTableFindIndex(TAB_tdst_PFTable* table, void* value) {
    TAB_tdst_PFElem* e = Find(table, value);
    return e ? static_cast<int32_t>(e - table->p_Table) : -1;
}

void TAB_PTableRemoveElem(TAB_tdst_PTable* table, void** elem) {
    RemoveElem(table, elem);
}

void TAB_PFTableRemoveElem(TAB_tdst_PFTable* table, TAB_tdst_PFElem* elem) {
    RemoveElem(table, elem);
}

void TAB_PTableRemove(TAB_tdst_PTable* table, void* value) {
    if (void** e = Find(table, value)) RemoveElem(table, e);
}

// The returned element has already been cleared. Removing the last one also returns the new end,
// so the result does not tell that case from an absent value.
TAB_tdst_PFElem* TAB_PFTableRemove(TAB_tdst_PFTable* table, void* value) {
    TAB_tdst_PFElem* e = Find(table, value);
    if (!e) return table->p_NextElem;
    RemoveElem(table, e);
    return e;
}

// Empties the table but keeps its allocation and registration; old contents stay in memory until
// overwritten.
void TAB_PTableRewind(TAB_tdst_PTable* table) {
    table->p_NextElem = table->p_Table;
    table->i_NbFreeElems = 0;
    table->i_NbElems = 0;
}

void TAB_PTableCompact(TAB_tdst_PTable* table) {
    Compact(table);
}

// Pairs move whole, so flags stay with their pointer.
void TAB_PFTableCompact(TAB_tdst_PFTable* table) {
    Compact(table);
}

void TAB_FreeTable(TAB_tdst_PTable* table) {
    Free(table);
}

void TAB_FreeTable(TAB_tdst_PFTable* table) {
    Free(table);
}
