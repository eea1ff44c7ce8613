#include "Interim/EngineCoreHooks.h"

#include "Interim/Trace.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

#define HOOK(name) Interim_Trace(#name)

struct NET_tdst_Links {
    void* p_Entries;
    uint32_t ul_Count;
};

static uint32_t g_removal_yields_now = 1;

bool cLoader_Exists() { return false; }
bool cLoader_RemovalYieldsAllowed() { return false; }
uint32_t cLoader_SwapRemovalYieldsNow(uint32_t value) {
    const uint32_t old = g_removal_yields_now;
    g_removal_yields_now = value;
    return old;
}

void OBJ_Reinit(OBJ_tdst_GameObject* o) {
    // The least of the world reset that a load needs: the placement, fathers first.
    HOOK(OBJ_Reinit);
    OBJ_tdst_GameObject* chain[OBJ_C_MaxHierarchyDepth];
    uint32_t n = 0;
    for (OBJ_tdst_GameObject* c = o; c && n < OBJ_C_MaxHierarchyDepth;) {
        chain[n++] = c;
        const OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(c);
        c = (!(c->ul_IdentityFlags & OBJ_C_IdentityFlag_Bone) && link) ? link->pst_Father : nullptr;
    }
    while (n) OBJ_RestoreInitialMatrix(chain[--n]);
}

NET_tdst_Links* NET_CreateLinkRecord() { return OBJ_New<NET_tdst_Links>(); }
void NET_FreeLinkRecord(NET_tdst_Links* links) {
    if (!links) return;
    OBJ_Free(links->p_Entries);
    OBJ_Free(links);
}
void NET_FreeNetworkList(void** networks) {
    HOOK(NET_FreeNetworkList);
    *networks = nullptr;
}

void* NET_ul_CallbackLoadWaypointLinks(uint32_t) {
    HOOK(NET_ul_CallbackLoadWaypointLinks);
    return nullptr;
}

void* NET_ul_CallbackLoadNetworkList(uint32_t) {
    HOOK(NET_ul_CallbackLoadNetworkList);
    return nullptr;
}

WOR_tdst_World* WOR_GetSuperWorld() { return nullptr; }
void WOR_PrepareWorld(WOR_tdst_World*) { HOOK(WOR_PrepareWorld); }

void WOR_ForgetCurrentSector() { HOOK(WOR_ForgetCurrentSector); }
uint32_t TEXT_gul_CurrentListKey = 0xFFFFFFFFu;
