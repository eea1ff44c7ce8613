#pragma once
// Loader references and loaded-object tables. A loader that meets a key
// queues a reference (LOA_MakeFileRef); LOA_Resolve later loads every queued
// reference in queue order, each key once: loaded objects are registered
// under their file locator (BIG_ul_SearchKeyToPos of the key) and shared.
// The tables hold 32-bit engine addresses of records of the engine
// allocators. Handles name a loaded object by key or address across unloads.
//
// LOA_MakeFileRef and LOA_Resolve take the loader lock (re-entrant, so load
// callbacks may queue further references); the table queries and updates
// take none: the main thread and the world-list loader thread take turns.

#include <cstdint>

#include "Libraries/Sdk/Sources/BIGfiles/BIGdefs.h"
#include "Libraries/Sdk/Sources/TABles/TABkey.h"
#include "Platform/Kernel/Kernel.h"

// Set by callers whose key must name a file; resolution does not act on it.
constexpr uint32_t LOA_C_MustExist = 1;
// The object made by the callback is not registered (not shared).
constexpr uint32_t LOA_C_NoRegister = 4;
// Only looked up: when nothing is loaded the destination receives null.
constexpr uint32_t LOA_C_NoLoad = 8;

// Loads the file at a locator; the new record, or null when nothing was made.
using LOA_tdpfnul_Callback = void* (*)(uint32_t locator);
// Told of a record each time a destination receives it, so that a shared
// record counts every holder, whether it was loaded or found registered.
using LOA_tdpfnv_Taken = void (*)(void* address);

struct LOA_tdst_Ref {
    BIG_KEY ul_Key;              // never 0, never BIG_C_InvalidKey
    void** pp_Destination;       // receives the address, or null
    LOA_tdpfnul_Callback pfn_Load;
    uint32_t ul_Flags;
    LOA_tdpfnv_Taken pfn_Taken;  // null for none
};

// Room for LOA_C_RingSize - 1 waiting references at first; a full ring grows
// rather than let the write index catch up with the read index.
constexpr int32_t LOA_C_RingSize = 5000;
struct LOA_tdst_ReferenceRing {
    LOA_tdst_Ref* dst_Refs;
    int32_t i_Capacity;
    int32_t i_Read;
    int32_t i_Write;
};

constexpr int32_t LOA_C_NumBuckets = 256;

extern LOA_tdst_ReferenceRing LOA_gst_ReferenceRing;
// File locator -> engine address, hashed over 256 sorted buckets.
extern TAB_tdst_KeyArray LOA_gast_KeyToAddress[LOA_C_NumBuckets];
// Engine address -> file locator.
extern TAB_tdst_KeyArray LOA_gst_AddressToKey;
extern plat::CriticalSection LOA_gst_Lock;

// Creates the tables and empties the ring (engine start).
void LOA_InitTables();
// Frees the tables and empties the ring (engine close).
void LOA_FreeTables();
// Queues a reference; a key of 0 or BIG_C_InvalidKey queues nothing and
// stores null through the destination. `taken` is called with the record
// once it is stored through the destination (never for null, nor for a
// withdrawn reference). Thread safe.
void LOA_MakeFileRef(BIG_KEY key, void** destination, LOA_tdpfnul_Callback callback,
                     uint32_t flags, LOA_tdpfnv_Taken taken = nullptr);
// The number of queued references not yet resolved. Thread safe.
int32_t LOA_GetWaitingRefCount();
// Withdraws the references queued after the count was `count`: they stay in
// the queue but load nothing and store nothing (a loader whose record was
// freed after it queued them). Thread safe.
void LOA_WithdrawRefsAfter(int32_t count);
// Resolves every queued reference, those queued meanwhile included, then
// fills the handles and frees the shared read buffer (when quitting). Thread
// safe; the loader thread yields inside it with the lock held.
void LOA_Resolve();
// The key of the reference being resolved; 0 while none waits.
BIG_KEY LOA_GetCurrentRefKey();

// The engine address registered for a locator, BIG_C_InvalidKey when none.
uint32_t LOA_GetAddressFromKey(uint32_t locator);
// The locator registered for an engine address, BIG_C_InvalidKey when none.
uint32_t LOA_GetKeyFromAddress(uint32_t address);
// Registers both ways; an existing locator (or address) gets the new value.
void LOA_AddAddress(uint32_t locator, uint32_t address);
// Forgets an address and its locator; every module calls it when it frees a
// loaded object. An address never registered changes nothing.
void LOA_DeleteAddress(uint32_t address);

// Handles: up to 128, reference-counted; free while their count is 0.
constexpr int32_t LOA_C_MaxHandles = 128;
struct LOA_tdst_Handle {
    int32_t i_RefCount;
    void* p_Address;  // null while the object is not loaded
    BIG_KEY ul_Key;   // BIG_C_InvalidKey for a handle made from an address
};
struct LOA_tdst_HandleTable {
    LOA_tdst_Handle ast_Handles[LOA_C_MaxHandles];
    int32_t i_NumUsed;
    int32_t i_Highest;  // -1 when none
};
extern LOA_tdst_HandleTable LOA_gst_HandleTable;

// A new or shared handle; null (and "Too Many Handles, Cannot Allocate" on the
// debugger output) when all 128 are in use.
LOA_tdst_Handle* LOA_GetHandleByKey(BIG_KEY key);
LOA_tdst_Handle* LOA_GetHandleByAddress(void* address);
// Null is ignored.
void LOA_ReleaseHandle(LOA_tdst_Handle* handle);
// The object is being freed: its handles keep key and count, lose the address.
void LOA_ForgetAddressInHandles(void* address);
void LOA_GetHandleAddress(LOA_tdst_Handle* handle, void** out_address);
BIG_KEY LOA_GetHandleKey(LOA_tdst_Handle* handle);
// Fills the address of every keyed handle whose object is now loaded.
void LOA_ResolveHandles();
