/*
 * Keeps the shared visited set and uses it to walk waypoint networks and measure their links, and
 * also looks up, resets and frees the link records. NET_ComputeWorldLinkLengths takes the networks
 * of a world one by one, empties the set and starts NET_ComputeLinkLengths at the root. That walk
 * marks waypoints through NET_Visit and finds their links through NET_FindWaypointNetwork. It does
 * not empty the set itself, so a direct caller must do so first.
 */
#include "Libraries/ENGine/Sources/NETworks/NET.h"

#include <vector>

#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Platform/Kernel/VirtualMemory.h"

TAB_tdst_KeyArray NET_gst_Visited = {};

void NET_InitModule() {
    // Freeing first lets the module be initialised again without leaking the earlier array; the
    // static set starts zeroed.
    TAB_KeyArrayFree(&NET_gst_Visited);
    TAB_KeyArrayInit(&NET_gst_Visited, NET_C_VisitedRoom);
}

void NET_CloseModule() { TAB_KeyArrayFree(&NET_gst_Visited); }

// Only the count is reset, so the storage is kept for the next walk.
void NET_ClearVisited() { NET_gst_Visited.i_Count = 0; }

bool NET_Visit(OBJ_tdst_GameObject* waypoint) {
    const uint32_t address = plat::ToEngineAddress(waypoint);
    // The search gives 0xFFFFFFFF when the key is absent; any other result means the waypoint was
    // already met.
    if (TAB_KeyArraySearch(address, &NET_gst_Visited) != 0xFFFFFFFFu) return false;
    // A set that was not initialised has a grow step of zero, so it gets one before the insert.
    if (NET_gst_Visited.i_GrowStep < 1) NET_gst_Visited.i_GrowStep = NET_C_VisitedRoom;
    TAB_KeyArrayInsert(address, address, &NET_gst_Visited);
    return true;
}

NET_tdst_Entry* NET_FindWaypointNetwork(OBJ_tdst_GameObject* waypoint, NET_tdst_Network* network) {
    if (!waypoint || !waypoint->pst_Extended) return nullptr;
    NET_tdst_Links* links = waypoint->pst_Extended->pst_Links;
    if (!links || !links->dst_Entries) return nullptr;
    for (uint32_t i = 0; i < links->ul_NbEntries; ++i) {
        if (links->dst_Entries[i].pst_Network == network) return &links->dst_Entries[i];
    }
    return nullptr;
}

NET_tdst_Link* NET_FindLink(NET_tdst_Entry* entry, OBJ_tdst_GameObject* target) {
    if (!entry || !entry->dst_Links) return nullptr;
    for (uint32_t i = 0; i < entry->ul_NbLinks; ++i) {
        if (entry->dst_Links[i].pst_Target == target) return &entry->dst_Links[i];
    }
    return nullptr;
}

void NET_ResetLinks(NET_tdst_Links* links) {
    if (!links || !links->dst_Entries) return;
    for (uint32_t i = 0; i < links->ul_NbEntries; ++i) {
        NET_tdst_Entry& e = links->dst_Entries[i];
        // The links pointer is tested inside the loop condition because an entry without links
        // holds null. Lengths are left as they are.
        for (uint32_t j = 0; e.dst_Links && j < e.ul_NbLinks; ++j) {
            e.dst_Links[j].uw_Flags = e.dst_Links[j].uw_FlagsLoaded;
            e.dst_Links[j].uc_Byte = e.dst_Links[j].uc_ByteLoaded;
        }
    }
}

void NET_ComputeLinkLengths(NET_tdst_Network* network, OBJ_tdst_GameObject* waypoint,
                            OBJ_tdst_GameObject* stop) {
    // The walk's own stack: one frame per waypoint whose links are being
    // measured, with the next link to look at.
    struct Frame {
        OBJ_tdst_GameObject* waypoint;
        NET_tdst_Entry* entry;
        uint32_t next;
    };
    std::vector<Frame> stack;
    auto enter = [&](OBJ_tdst_GameObject* w) {
        // A waypoint is marked even when it has no entry for this network, in which case it gets
        // no frame.
        if (!NET_Visit(w)) return;
        if (NET_tdst_Entry* e = NET_FindWaypointNetwork(w, network)) stack.push_back({w, e, 0});
    };
    if (!waypoint) return;
    enter(waypoint);
    while (!stack.empty()) {
        Frame& f = stack.back();
        if (!f.entry->dst_Links || f.next >= f.entry->ul_NbLinks) {
            stack.pop_back();
            continue;
        }
        // The index advances before the target is entered, so when the target's frame is popped
        // this waypoint resumes at its following link.
        NET_tdst_Link& link = f.entry->dst_Links[f.next++];
        if (!link.pst_Target) continue;
        // The length is set before the visited test in enter, so links that close a loop are
        // measured too.
        link.f_Length = MATH_fDistance(&f.waypoint->pst_Matrices[0].T, &link.pst_Target->pst_Matrices[0].T);
        if (link.pst_Target == stop) {
            // Only this waypoint's frame is dropped: its later links stay unmeasured, while
            // waypoints lower on the stack carry on.
            stack.pop_back();
            continue;
        }
        enter(link.pst_Target);  // may push: f is not used past this point
    }
}

void NET_ComputeWorldLinkLengths(WOR_tdst_World* world) {
    if (!world) return;
    auto* list = static_cast<NET_tdst_NetworkList*>(world->pst_Networks);
    if (!list || !list->dpst_Networks) return;
    for (uint32_t i = 0; i < list->ul_NbNetworks; ++i) {
        NET_tdst_Network* network = list->dpst_Networks[i];
        if (!network) continue;
        // Emptied per network, since a waypoint may belong to several and has separate links in
        // each.
        NET_ClearVisited();
        // A null stop never matches, because links with a null target are skipped before the
        // comparison.
        if (network->pst_Root) NET_ComputeLinkLengths(network, network->pst_Root, nullptr);
    }
}

NET_tdst_Links* NET_CreateLinkRecord() { return OBJ_New<NET_tdst_Links>(); }

void NET_FreeWaypointLinks(NET_tdst_Links* record) {
    if (!record) return;
    for (uint32_t i = 0; record->dst_Entries && i < record->ul_NbEntries; ++i) {
        // Only the link arrays belong to the record; the networks and target waypoints they point
        // to are not freed here.
        OBJ_Free(record->dst_Entries[i].dst_Links);
        record->dst_Entries[i].dst_Links = nullptr;
    }
    OBJ_Free(record->dst_Entries);
    OBJ_ForgetLoadedAddress(record);
    OBJ_Free(record);
}

void NET_FreeLinkRecord(NET_tdst_Links* record) { NET_FreeWaypointLinks(record); }

void NET_FreeNetworkList(void** field) {
    auto* list = static_cast<NET_tdst_NetworkList*>(*field);
    *field = nullptr;
    if (!list) return;
    for (uint32_t i = 0; list->dpst_Networks && i < list->ul_NbNetworks; ++i) {
        // The address is forgotten while the network still exists, before its memory is released.
        // The root waypoint is left alone.
        OBJ_ForgetLoadedAddress(list->dpst_Networks[i]);
        OBJ_Free(list->dpst_Networks[i]);
    }
    OBJ_Free(list->dpst_Networks);
    OBJ_ForgetLoadedAddress(list);
    OBJ_Free(list);
}
