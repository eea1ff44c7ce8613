#pragma once
// Pointer tables and pointer/flags tables: flat arrays of object pointers in
// which removed elements stay as free slots (value 1) until a compaction, so
// that indexes hold between compactions. Tables made with a threshold other
// than 1.0 join the table registry (TABreg.h), which compacts them at fixed
// times. No locks: the main thread and the world-list loader thread take
// turns, and compaction from either is therefore safe.

#include <cstdint>

constexpr uint8_t TAB_C_PTable = 20;
constexpr uint8_t TAB_C_PFTable = 30;

struct TAB_tdst_PFElem {
    void* p_Pointer;
    uint32_t ul_Flags;
};

// Shared header of both kinds, over their element type.
template <class Elem>
struct TAB_tdst_Table {
    Elem* p_LastPointer;    // last element of the allocation
    Elem* p_NextElem;       // one past the last element in use or free
    int32_t i_NbFreeElems;  // free elements below p_NextElem
    int32_t i_NbElems;      // used elements below p_NextElem
    Elem* p_Table;          // first element (main allocator, zero-filled when made)
    uint8_t uc_Kind;        // TAB_C_PTable or TAB_C_PFTable
    float f_CompactRatio;   // compacted when free / used exceeds it
};
using TAB_tdst_PTable = TAB_tdst_Table<void*>;
using TAB_tdst_PFTable = TAB_tdst_Table<TAB_tdst_PFElem>;

// A slot is free when it holds 0 or a value whose two low bits are 01;
// object pointers have 00 there (TAB_IsFreeSlotValue over a whole pointer).
inline bool TAB_IsFreeSlot(const void* p) {
    uintptr_t v = reinterpret_cast<uintptr_t>(p);
    return v == 0 || (v & 3) == 1;
}
#define TAB_C_FreeSlot (reinterpret_cast<void*>(uintptr_t{1}))

// n below 2 becomes 2; registered unless the threshold is exactly 1.0.
void TAB_PTableInit(TAB_tdst_PTable* table, int32_t n, float threshold);
void TAB_PFTableInit(TAB_tdst_PFTable* table, int32_t n, float threshold);
// Changes the capacity; a change of less than 50 elements becomes current + 50.
// A resize can shrink a table; callers pass at least the end index.
void TAB_PTableResize(TAB_tdst_PTable* table, int32_t n);
void TAB_PFTableResize(TAB_tdst_PFTable* table, int32_t n);
// Appends {pointer, flags}, growing a full table by a tenth; returns the new end.
TAB_tdst_PFElem* TAB_PushPair(TAB_tdst_PFTable* table, void* pointer, uint32_t flags);

void** TAB_PTableFind(TAB_tdst_PTable* table, void* value);
TAB_tdst_PFElem* TAB_PFTableFind(TAB_tdst_PFTable* table, void* value);
int32_t TAB_PFTableFindIndex(TAB_tdst_PFTable* table, void* value);

void TAB_PTableRemoveElem(TAB_tdst_PTable* table, void** elem);
void TAB_PFTableRemoveElem(TAB_tdst_PFTable* table, TAB_tdst_PFElem* elem);
void TAB_PTableRemove(TAB_tdst_PTable* table, void* value);
// The freed element, or the end when the value is absent.
TAB_tdst_PFElem* TAB_PFTableRemove(TAB_tdst_PFTable* table, void* value);
void TAB_PTableRewind(TAB_tdst_PTable* table);

// Squeeze the free elements out; used elements keep their order.
void TAB_PTableCompact(TAB_tdst_PTable* table);
void TAB_PFTableCompact(TAB_tdst_PFTable* table);

// Frees the elements, zeroes the header and unregisters the table.
void TAB_FreeTable(TAB_tdst_PTable* table);
void TAB_FreeTable(TAB_tdst_PFTable* table);
