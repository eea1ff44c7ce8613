// Groups: loading, attaching and detaching, duplicating and releasing.
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"

#include <algorithm>
#include <vector>

#include "Libraries/ENGine/Sources/DynamicLoading/cLoader.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJreader.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstatus.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORload.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGdefs.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "PCShell/PClog.h"

namespace {

// Members the group owns (bones, objects loaded with the group).
constexpr uint32_t kOwned = OBJ_C_IdentityFlag_Bone;
// Values a father link may hold that name no object.
constexpr uintptr_t kSpecialFather1 = 1, kSpecialFather2 = 2;

void Yield(int allow, uint32_t step) {
    if (allow && cLoader_Exists()) cLoader_Yield("GRP_ObjDetachGroup", step, 0);
}

OBJ_tdst_Extended* Extended(OBJ_tdst_GameObject* o) {
    return (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) ? o->pst_Extended : nullptr;
}

// Drops one reference; true when it was the last. A group nobody counted
// (loaded, never set up) holds no reference to drop.
bool DropUse(GRP_tdst_Group* g) {
    if (g->ul_NbUses == 0) return false;
    return --g->ul_NbUses == 0;
}

// Removes the owned members in table order, skipping free slots and `self`,
// up to the first member the group does not own.
void RemoveOwnedMembers(GRP_tdst_Group* g, OBJ_tdst_GameObject* self, int yield, int remove_yields) {
    const uint32_t n = GRP_ul_GetNbEntries(g);
    for (uint32_t i = 0; i < n; ++i) {
        OBJ_tdst_GameObject* m = GRP_GetObjectByIndex(g, i);
        if (!m || m == self) continue;
        if (!(m->ul_IdentityFlags & kOwned)) break;
        OBJ_RemoveFromWorld(WOR_gpst_CurrentWorld, m);
        // A member released while another world is current (a world closing
        // its objects) leaves its own world too, which would else keep the
        // freed object in its tables.
        if (m->pst_World && m->pst_World != WOR_gpst_CurrentWorld) OBJ_RemoveFromWorld(m->pst_World, m);
        // The member leaves the group first, so that its removal does not
        // drop a reference of the group being freed.
        if (OBJ_tdst_Extended* ext = Extended(m); ext && ext->pst_Group == g) {
            ext->pst_Group = nullptr;
            m->ul_IdentityFlags &= ~OBJ_C_IdentityFlag_Group;
        }
        OBJ_GameObject_Remove(m, remove_yields);
        Yield(yield, 1);
    }
}

}  // namespace

GRP_tdst_Group* GRP_CreateGroup() {
    auto* g = OBJ_New<GRP_tdst_Group>();
    g->pst_AllObjects = OBJ_New<TAB_tdst_PFTable>();
    TAB_PFTableInit(g->pst_AllObjects, 0, 0.1f);
    return g;
}

void* GRP_LoadGroupFromBuffer(const uint8_t* data, uint32_t length) {
    OBJ_tdst_Reader r(data, length);
    const uint32_t list = r.Long();
    const uint32_t word = r.Long();
    if (r.Failed()) {
        PC_DebugPrintf("GRP_ul_CallbackLoadGroup: file 0x%08X: %u bytes, a group file holds %u\n",
                       LOA_GetCurrentRefKey(), length, GRP_C_FileSize);
        return nullptr;
    }
    auto* g = OBJ_New<GRP_tdst_Group>();
    g->ul_Flags = word;
    LOA_MakeFileRef(list, reinterpret_cast<void**>(&g->pst_AllObjects), GRP_ul_CallbackLoadObjectList,
                    LOA_C_MustExist);
    return g;
}

void* GRP_ul_CallbackLoadGroup(uint32_t locator) {
    uint32_t length = 0;
    const uint8_t* data = OBJ_pc_ReadReferencedFile(locator, &length, "GRP_ul_CallbackLoadGroup");
    return data ? GRP_LoadGroupFromBuffer(data, length) : nullptr;
}

void GRP_AddUse(GRP_tdst_Group* group) {
    if (group) group->ul_NbUses += 1;
}

GRP_tdst_Group* GRP_SetObjectGroup(OBJ_tdst_GameObject* o, GRP_tdst_Group* group) {
    OBJ_tdst_Extended* ext = Extended(o);
    const bool same = group && ext && ext->pst_Group == group;
    // Counted before the detachment, so that the group is not freed in between.
    if (same) GRP_AddUse(group);
    if (ext && ext->pst_Group) {
        GRP_ObjDetachGroup(o, 0);
    } else {
        OBJ_CreateExtended(o);
    }
    ext = Extended(o);
    if (group && ext) {
        o->ul_IdentityFlags |= OBJ_C_IdentityFlag_Group;
        ext->pst_Group = group;
        if (!same) GRP_AddUse(group);
    }
    return group;
}

void GRP_ObjDetachGroup(OBJ_tdst_GameObject* o, int yield) {
    Yield(yield, 0);
    OBJ_tdst_Extended* ext = o ? Extended(o) : nullptr;
    if (!ext || !ext->pst_Group) return;
    GRP_tdst_Group* g = ext->pst_Group;
    ext->pst_Group = nullptr;
    o->ul_IdentityFlags &= ~OBJ_C_IdentityFlag_Group;
    if (!DropUse(g)) return;
    if (o->ul_IdentityFlags & kOwned) RemoveOwnedMembers(g, o, yield, 0);
    GRP_Free(g);
}

void GRP_ReleaseSkeleton(GRP_tdst_Group* group, int yield) {
    if (!group || !DropUse(group)) return;
    RemoveOwnedMembers(group, nullptr, yield, yield);
    // GRP_Free also forgets the group in the loader tables: a model skeleton
    // is loaded by key, and a later load must not find the freed record.
    GRP_Free(group);
}

void GRP_DuplicateGroup(WOR_tdst_World* world, GRP_tdst_Group* source, GRP_tdst_Group* copy) {
    if (!source || !copy) return;
    copy->ul_Flags = source->ul_Flags;
    const uint32_t n = GRP_ul_GetNbEntries(source);
    for (uint32_t i = 0; i < n; ++i) {
        OBJ_tdst_GameObject* m = GRP_GetObjectByIndex(source, i);
        // A free slot is not duplicated; the copy keeps an empty entry in its
        // place, so that both tables keep the same positions.
        if (!m) {
            GRP_AddObject(copy, nullptr);
            continue;
        }
        OBJ_tdst_GameObject* dup = OBJ_GameObject_Duplicate(world, m, 1, 1, nullptr);
        dup->ul_IdentityFlags &= ~OBJ_C_IdentityFlag_Generated;
        GRP_AddObject(copy, dup);
    }
    GRP_RemapFathers(source, copy);
}

OBJ_tdst_GameObject* GRP_MapToCopy(GRP_tdst_Group* source, GRP_tdst_Group* copy, OBJ_tdst_GameObject* o) {
    const auto value = reinterpret_cast<uintptr_t>(o);
    if (value == kSpecialFather1 || value == kSpecialFather2) return o;
    if (!source || !source->pst_AllObjects || !o) return nullptr;
    const int32_t i = TAB_PFTableFindIndex(source->pst_AllObjects, o);
    return i < 0 ? nullptr : GRP_GetObjectByIndex(copy, static_cast<uint32_t>(i));
}

void GRP_RemapFathers(GRP_tdst_Group* source, GRP_tdst_Group* copy) {
    const uint32_t n = GRP_ul_GetNbEntries(source);
    for (uint32_t i = 0; i < n; ++i) {
        OBJ_tdst_GameObject* s = GRP_GetObjectByIndex(source, i);
        OBJ_tdst_GameObject* c = GRP_GetObjectByIndex(copy, i);
        if (!s || !c) continue;
        const OBJ_tdst_HierarchyLink* from = OBJ_pst_GetLink(s);
        OBJ_tdst_HierarchyLink* to = OBJ_pst_GetLink(c);
        if (!from || !to || !from->pst_FatherInit) continue;
        to->pst_FatherInit = to->pst_Father = GRP_MapToCopy(source, copy, from->pst_FatherInit);
    }
}

void GRP_AddMembersToWorld(GRP_tdst_Group* group, WOR_tdst_World* world) {
    if (!world) return;
    // Members' groups are walked too; each group once, so that a member that
    // belongs to the group being walked (or a ring of groups) ends the walk.
    std::vector<GRP_tdst_Group*> todo = {group}, seen;
    while (!todo.empty()) {
        GRP_tdst_Group* g = todo.back();
        todo.pop_back();
        if (!g || std::find(seen.begin(), seen.end(), g) != seen.end()) continue;
        seen.push_back(g);
        const uint32_t n = GRP_ul_GetNbEntries(g);
        for (uint32_t i = 0; i < n; ++i) {
            OBJ_tdst_GameObject* m = GRP_GetObjectByIndex(g, i);
            if (!m) continue;
            if (TAB_PFTableFindIndex(&world->st_AllWorldObjects, m) < 0) {
                m->ul_IdentityFlags |= kOwned;
                OBJ_ActivateLoadedObject(world, m, 1, 1);
            }
            if (OBJ_tdst_Extended* ext = Extended(m); ext && (m->ul_IdentityFlags & OBJ_C_IdentityFlag_Group)) {
                todo.push_back(ext->pst_Group);
            }
        }
    }
}
