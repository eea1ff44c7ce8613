#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "Libraries/ENGine/Sources/DynamicLoading/cLoader.h"
#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGread.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Platform/Kernel/VirtualMemory.h"

LOA_tdst_ReferenceRing LOA_gst_ReferenceRing = {};
TAB_tdst_KeyArray LOA_gast_KeyToAddress[LOA_C_NumBuckets] = {};
TAB_tdst_KeyArray LOA_gst_AddressToKey = {};
plat::CriticalSection LOA_gst_Lock;

namespace {

// The callback that loaded each registered file. A damaged file can name the
// key of a file of another kind (a group's key naming an action kit, say):
// handing that record over would have its new owner write into it as its own
// type. Files registered without a callback (LOA_AddAddress) are shared with
// any reference.
std::unordered_map<uint32_t, LOA_tdpfnul_Callback> g_LoadedBy;

constexpr int32_t kBucketCapacity = 40;
constexpr int32_t kAddressCapacity = 10000;

TAB_tdst_KeyArray* Bucket(uint32_t locator) {
    return &LOA_gast_KeyToAddress[((locator >> 8) + locator) & 0xFFu];
}

// Makes room for one more reference: the ring keeps one slot open so that a
// full ring never looks empty, and grows (in queue order) instead.
void RoomForOne() {
    LOA_tdst_ReferenceRing& ring = LOA_gst_ReferenceRing;
    if (ring.dst_Refs && (ring.i_Write + 1) % ring.i_Capacity != ring.i_Read) return;
    int32_t capacity = ring.dst_Refs ? ring.i_Capacity + LOA_C_RingSize : LOA_C_RingSize;
    auto* refs = static_cast<LOA_tdst_Ref*>(
        zun::Allocator::MallocOrThrow(GetMainGameAllocator(), static_cast<uint32_t>(capacity) * sizeof(LOA_tdst_Ref)));
    int32_t n = 0;
    if (ring.dst_Refs) {
        for (int32_t i = ring.i_Read; i != ring.i_Write; i = (i + 1) % ring.i_Capacity) {
            refs[n++] = ring.dst_Refs[i];
        }
        FreeToOwner(ring.dst_Refs);
    }
    ring.dst_Refs = refs;
    ring.i_Capacity = capacity;
    ring.i_Read = 0;
    ring.i_Write = n;
}

// A ring that grew goes back to its first size.
void EmptyRing() {
    FreeToOwner(LOA_gst_ReferenceRing.dst_Refs);
    LOA_gst_ReferenceRing = {};
}

void FreeAllTables() {
    for (TAB_tdst_KeyArray& bucket : LOA_gast_KeyToAddress) TAB_KeyArrayFree(&bucket);
    TAB_KeyArrayFree(&LOA_gst_AddressToKey);
    g_LoadedBy.clear();
}

}  // namespace

void LOA_InitTables() {
    plat::ScopedLock hold(LOA_gst_Lock);
    FreeAllTables();
    for (TAB_tdst_KeyArray& bucket : LOA_gast_KeyToAddress) {
        TAB_KeyArrayInit(&bucket, kBucketCapacity);
    }
    TAB_KeyArrayInit(&LOA_gst_AddressToKey, kAddressCapacity);
    EmptyRing();
}

void LOA_FreeTables() {
    plat::ScopedLock hold(LOA_gst_Lock);
    FreeAllTables();
    EmptyRing();
}

void LOA_MakeFileRef(BIG_KEY key, void** destination, LOA_tdpfnul_Callback callback,
                     uint32_t flags, LOA_tdpfnv_Taken taken) {
    if (key == 0 || key == BIG_C_InvalidKey) {
        if (destination) *destination = nullptr;
        return;
    }
    cLoader_LockHold hold(LOA_gst_Lock);
    RoomForOne();
    LOA_tdst_ReferenceRing& ring = LOA_gst_ReferenceRing;
    ring.dst_Refs[ring.i_Write] = {key, destination, callback, flags, taken};
    ring.i_Write = (ring.i_Write + 1) % ring.i_Capacity;
}

int32_t LOA_GetWaitingRefCount() {
    cLoader_LockHold hold(LOA_gst_Lock);
    const LOA_tdst_ReferenceRing& ring = LOA_gst_ReferenceRing;
    if (!ring.dst_Refs) return 0;
    return (ring.i_Write - ring.i_Read + ring.i_Capacity) % ring.i_Capacity;
}

void LOA_WithdrawRefsAfter(int32_t count) {
    cLoader_LockHold hold(LOA_gst_Lock);
    LOA_tdst_ReferenceRing& ring = LOA_gst_ReferenceRing;
    if (!ring.dst_Refs) return;
    // Counted from the read index: a ring that grew meanwhile kept the order.
    for (int32_t n = LOA_GetWaitingRefCount(); count < n; ++count) {
        LOA_tdst_Ref& ref = ring.dst_Refs[(ring.i_Read + count) % ring.i_Capacity];
        ref.pp_Destination = nullptr;
        ref.ul_Flags |= LOA_C_NoLoad;
    }
}

BIG_KEY LOA_GetCurrentRefKey() {
    const LOA_tdst_ReferenceRing& ring = LOA_gst_ReferenceRing;
    return ring.dst_Refs && ring.i_Read != ring.i_Write ? ring.dst_Refs[ring.i_Read].ul_Key : 0;
}

void LOA_Resolve() {
    // The loader thread keeps the lock across its yield points here; the
    // hold hands it turns rather than block on it (cLoader.h).
    cLoader_LockHold hold(LOA_gst_Lock);
    LOA_tdst_ReferenceRing& ring = LOA_gst_ReferenceRing;
    while (ring.dst_Refs && ring.i_Read != ring.i_Write) {
        // A copy: callbacks queue references, which may move the ring.
        const LOA_tdst_Ref ref = ring.dst_Refs[ring.i_Read];
        uint32_t locator = BIG_ul_SearchKeyToPos(ref.ul_Key);
        uint32_t registered = LOA_GetAddressFromKey(locator);
        void* address;
        if (registered != BIG_C_InvalidKey) {
            const auto by = g_LoadedBy.find(locator);
            const bool other_kind = by != g_LoadedBy.end() && ref.pfn_Load && by->second != ref.pfn_Load;
            // Another kind's record is refused as a missing file would be.
            address = other_kind ? nullptr : plat::FromEngineAddress(registered);
        } else if (ref.ul_Flags & LOA_C_NoLoad) {
            address = nullptr;
        } else {
            address = ref.pfn_Load ? ref.pfn_Load(locator) : nullptr;
            if (!(ref.ul_Flags & LOA_C_NoRegister) && locator != 0 && address) {
                LOA_AddAddress(locator, plat::ToEngineAddress(address));
                if (ref.pfn_Load) g_LoadedBy[locator] = ref.pfn_Load;
            }
        }
        if (ref.pp_Destination) {
            *ref.pp_Destination = address;
            if (address && ref.pfn_Taken) ref.pfn_Taken(address);
        }
        ring.i_Read = (ring.i_Read + 1) % ring.i_Capacity;
        if (LOA_gb_DynamicLoading) cLoader_Yield("LOA_Resolve", ref.ul_Key, 0);
    }
    LOA_ResolveHandles();
    BIG_FreeGlobalBuffers();
}

uint32_t LOA_GetAddressFromKey(uint32_t locator) {
    return TAB_KeyArraySearch(locator, Bucket(locator));
}

uint32_t LOA_GetKeyFromAddress(uint32_t address) {
    return TAB_KeyArraySearch(address, &LOA_gst_AddressToKey);
}

void LOA_AddAddress(uint32_t locator, uint32_t address) {
    g_LoadedBy.erase(locator);
    TAB_KeyArrayInsert(locator, address, Bucket(locator));
    TAB_KeyArrayInsert(address, locator, &LOA_gst_AddressToKey);
}

void LOA_DeleteAddress(uint32_t address) {
    uint32_t locator;
    TAB_KeyArrayRemove(address, &LOA_gst_AddressToKey, &locator);
    if (locator == 0) return;
    g_LoadedBy.erase(locator);
    uint32_t unused;
    TAB_KeyArrayRemove(locator, Bucket(locator), &unused);
}
