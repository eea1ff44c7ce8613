/*
 * Turns the bytes of network, waypoint link and network list files into records. Each callback
 * fetches the file's bytes and hands them to the matching FromBuffer function, which reads them in
 * order with a bounds-checking reader. Keys of other files are not resolved on the spot:
 * LOA_MakeFileRef is given the address of the pointer field to fill, so a record must stay where
 * it is while such references wait, and they must be withdrawn if it is freed early.
 */
#include "Libraries/ENGine/Sources/NETworks/NETload.h"

#include "Libraries/ENGine/Sources/NETworks/NET.h"
#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/ENGine/Sources/OBJects/OBJload.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJreader.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGdefs.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"

namespace {

// A stored link is 2 bytes of flags, a 4-byte target key, 1 byte and a 2-byte value; the length is
// not stored.
constexpr uint32_t kLinkBytes = 9;
// A 4-byte network key and a 4-byte link count.
constexpr uint32_t kEntryHeadBytes = 8;

void RefWaypoint(uint32_t key, OBJ_tdst_GameObject** field) {
    *field = nullptr;
    // Both zero and the invalid key mean no waypoint, and the field stays null.
    if (key != 0 && key != BIG_C_InvalidKey) {
        LOA_MakeFileRef(key, reinterpret_cast<void**>(field), OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
    }
}

// Releases a partly read record. Entries the reading loop did not reach are visited as well, so
// their link pointers must be null from allocation.
void FreeLinks(NET_tdst_Links* l) {
    if (!l) return;
    for (uint32_t i = 0; i < l->ul_NbEntries; ++i) OBJ_Free(l->dst_Entries[i].dst_Links);
    OBJ_Free(l->dst_Entries);
    OBJ_Free(l);
}

}  // namespace

void* NET_LoadNetworkFromBuffer(const uint8_t* data, uint32_t length) {
    OBJ_tdst_Reader r(data, length);
    const uint32_t root = r.Long();
    const uint32_t word = r.Long();
    // Tested before anything is allocated or referenced, so a short file leaves nothing to undo.
    if (r.Failed()) return nullptr;
    auto* n = OBJ_New<NET_tdst_Network>();
    n->ul_Flags = word;
    RefWaypoint(root, &n->pst_Root);
    return n;
}

void* NET_LoadWaypointLinksFromBuffer(const uint8_t* data, uint32_t length) {
    OBJ_tdst_Reader r(data, length);
    // Taken before any reference is made, so that a failure can withdraw exactly those added by
    // this record.
    const int32_t refs_at_start = LOA_GetWaitingRefCount();
    const uint32_t count = r.Long();
    if (!r.CheckCount(count, kEntryHeadBytes, "waypoint link entries past the file")) return nullptr;
    auto* l = OBJ_New<NET_tdst_Links>();
    l->dst_Entries = count ? OBJ_NewArray<NET_tdst_Entry>(count) : nullptr;
    l->ul_NbEntries = count;
    for (uint32_t i = 0; i < count && !r.Failed(); ++i) {
        NET_tdst_Entry* e = &l->dst_Entries[i];
        const uint32_t network = r.Long();
        const uint32_t n = r.Long();
        // With 20 links, 180 bytes must remain. Leaving the loop here relies on the failed check
        // also marking the reader as failed, which the test after the loop picks up.
        if (!r.CheckCount(n, kLinkBytes, "waypoint links past the file")) break;
        if (network != 0 && network != BIG_C_InvalidKey) {
            LOA_MakeFileRef(network, reinterpret_cast<void**>(&e->pst_Network), NET_ul_CallbackLoadNetwork,
                            LOA_C_MustExist | LOA_C_NoLoad);
        }
        e->dst_Links = n ? OBJ_NewArray<NET_tdst_Link>(n) : nullptr;
        e->ul_NbLinks = n;
        for (uint32_t k = 0; k < n; ++k) {
            NET_tdst_Link* link = &e->dst_Links[k];
            link->uw_Flags = link->uw_FlagsLoaded = r.Short();
            RefWaypoint(r.Long(), &link->pst_Target);
            link->uc_Byte = link->uc_ByteLoaded = r.Char();
            link->uw_Value = r.Short();
            link->f_Length = 0.0f;  // the world's network measure fills it
        }
    }
    if (r.Failed()) {
        // Waiting references hold addresses of fields inside the record, so they must go before
        // its memory does.
        LOA_WithdrawRefsAfter(refs_at_start);
        FreeLinks(l);
        return nullptr;
    }
    return l;
}

void* NET_LoadNetworkListFromBuffer(const uint8_t* data, uint32_t length) {
    if (!data) return nullptr;
    // Trailing bytes short of a whole entry are not an entry.
    const uint32_t each = LOA_IsSpeedModeReading() ? 4 : 8;
    // Outside speed mode an entry is a key plus 4 skipped bytes: a 20-byte file gives 20 / 8 = 2
    // entries, and its last 4 bytes are ignored.
    const uint32_t entries = length / each;
    auto* list = OBJ_New<NET_tdst_NetworkList>();
    list->dpst_Networks = entries ? OBJ_NewArray<NET_tdst_Network*>(entries) : nullptr;
    OBJ_tdst_Reader r(data, entries * each);
    for (uint32_t i = 0; i < entries; ++i) {
        const uint32_t key = r.Long();
        if (each == 8) r.Skip(4);
        if (key == 0) continue;
        // Zero keys are skipped, so the networks sit packed at the front and the count can be
        // lower than the array's size. The array is not shrunk afterwards, since the loader holds
        // the addresses of its slots.
        LOA_MakeFileRef(key, reinterpret_cast<void**>(&list->dpst_Networks[list->ul_NbNetworks++]),
                        NET_ul_CallbackLoadNetwork, LOA_C_MustExist);
    }
    // When all keys were zero, the list ends up with a null array, just as for an empty file.
    if (list->ul_NbNetworks == 0) {
        OBJ_Free(list->dpst_Networks);
        list->dpst_Networks = nullptr;
    }
    return list;
}

void* NET_ul_CallbackLoadNetwork(uint32_t locator) {
    uint32_t length = 0;
    const uint8_t* data = OBJ_pc_ReadReferencedFile(locator, &length, "NET_ul_CallbackLoadNetwork");
    return data ? NET_LoadNetworkFromBuffer(data, length) : nullptr;
}

void* NET_ul_CallbackLoadWaypointLinks(uint32_t locator) {
    uint32_t length = 0;
    const uint8_t* data = OBJ_pc_ReadReferencedFile(locator, &length, "NET_ul_CallbackLoadWaypointLinks");
    return data ? NET_LoadWaypointLinksFromBuffer(data, length) : nullptr;
}

void* NET_ul_CallbackLoadNetworkList(uint32_t locator) {
    uint32_t length = 0;
    const uint8_t* data = OBJ_pc_ReadReferencedFile(locator, &length, "NET_ul_CallbackLoadNetworkList");
    return data ? NET_LoadNetworkListFromBuffer(data, length) : nullptr;
}
