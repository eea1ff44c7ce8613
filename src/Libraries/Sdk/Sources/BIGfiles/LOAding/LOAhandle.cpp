/*
 * Keeps a fixed table of counted handles, through which a holder can follow an object while it is
 * unloaded and loaded again. A request shares a matching handle or fills a free entry; freeing the
 * object clears the address, and LOA_ResolveHandles looks it up again by key. Entries never move,
 * so handle pointers stay valid while counted. No entry above i_Highest is in use, which bounds
 * the scans.
 */
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "PCShell/PClog.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

constexpr LOA_tdst_HandleTable EmptyHandleTable() {
    LOA_tdst_HandleTable t = {};
    for (LOA_tdst_Handle& h : t.ast_Handles) h.ul_Key = BIG_C_InvalidKey;
    t.i_Highest = -1;
    return t;
}

// Scans the whole used range before taking a free entry, because a match may lie behind a gap.
template <class Matches, class Fill>
LOA_tdst_Handle* GetHandle(Matches matches, Fill fill) {
    LOA_tdst_HandleTable& t = LOA_gst_HandleTable;
    LOA_tdst_Handle* free_handle = nullptr;
    for (int32_t i = 0; i <= t.i_Highest; ++i) {
        LOA_tdst_Handle& h = t.ast_Handles[i];
        // Only handles in use are shared; a released one may still carry an
        // old address or the key of an address handle.
        if (h.i_RefCount > 0 && matches(h)) {
            h.i_RefCount += 1;
            return &h;
        }
        if (h.i_RefCount == 0) free_handle = &h;
    }
    if (!free_handle) {
        if (t.i_Highest + 1 >= LOA_C_MaxHandles) {
            PC_DebugPrintf("Too Many Handles, Cannot Allocate");
            return nullptr;
        }
        free_handle = &t.ast_Handles[++t.i_Highest];
    }
    // Both callers' fill sets key and address, so nothing of the entry's earlier use remains.
    fill(*free_handle);
    free_handle->i_RefCount = 1;
    t.i_NumUsed += 1;
    return free_handle;
}

}  // namespace

// Built at compile time, so the table is ready before any dynamic initialiser runs.
constinit LOA_tdst_HandleTable LOA_gst_HandleTable = EmptyHandleTable();

LOA_tdst_Handle* LOA_GetHandleByKey(BIG_KEY key) {
    return GetHandle([key](const LOA_tdst_Handle& h) { return h.ul_Key == key; },
                     [key](LOA_tdst_Handle& h) {
                         h.ul_Key = key;
                         h.p_Address = nullptr;
                     });
}

LOA_tdst_Handle* LOA_GetHandleByAddress(void* address) {
    return GetHandle([address](const LOA_tdst_Handle& h) { return h.p_Address == address; },
                     [address](LOA_tdst_Handle& h) {
                         h.ul_Key = BIG_C_InvalidKey;
                         h.p_Address = address;
                     });
}

void LOA_ReleaseHandle(LOA_tdst_Handle* handle) {
    if (!handle || handle->i_RefCount <= 0) return;
    handle->i_RefCount -= 1;
    if (handle->i_RefCount > 0) return;
    LOA_tdst_HandleTable& t = LOA_gst_HandleTable;
    t.i_NumUsed -= 1;
    // Drops by one even if the entry below is free too. Releasing entry 1 and then 2 of 0 to 2
    // leaves i_Highest at 1, and entry 1 is found again as a gap.
    if (handle == &t.ast_Handles[t.i_Highest]) t.i_Highest -= 1;
    handle->p_Address = nullptr;
    handle->ul_Key = BIG_C_InvalidKey;
}

void LOA_ForgetAddressInHandles(void* address) {
    LOA_tdst_HandleTable& t = LOA_gst_HandleTable;
    // Does not stop at the first hit: a keyed handle and an address handle can hold the same
    // address.
    for (int32_t i = 0; i <= t.i_Highest; ++i) {
        if (t.ast_Handles[i].p_Address == address) t.ast_Handles[i].p_Address = nullptr;
    }
}

void LOA_GetHandleAddress(LOA_tdst_Handle* handle, void** out_address) {
    *out_address = handle ? handle->p_Address : nullptr;
}

BIG_KEY LOA_GetHandleKey(LOA_tdst_Handle* handle) {
    return handle ? handle->ul_Key : BIG_C_InvalidKey;
}

void LOA_ResolveHandles() {
    LOA_tdst_HandleTable& t = LOA_gst_HandleTable;
    for (int32_t i = 0; i <= t.i_Highest; ++i) {
        LOA_tdst_Handle& h = t.ast_Handles[i];
        if (h.i_RefCount <= 0 || h.ul_Key == BIG_C_InvalidKey || h.p_Address) continue;
        // Objects are registered by locator, not by key, hence the two lookups. If nothing is
        // registered the address stays null and the next call tries again.
        uint32_t address = LOA_GetAddressFromKey(BIG_ul_SearchKeyToPos(h.ul_Key));
        if (address != BIG_C_InvalidKey && address != 0) {
            h.p_Address = plat::FromEngineAddress(address);
        }
    }
}
