/*
 * Keeps an object's status bits in step with the world tables that list it. OBJ_SetStatusFlags is
 * the switch: it stores the new high bits, then calls the add or remove function for the active
 * tables and for the visible list. The Active and Visible bits record that the object is already
 * listed, and the plain pushes rely on them to avoid duplicates, so bits and tables must change
 * together. Removal from the active tables is driven by the identity bits, so an object must leave
 * a table before the matching bit is cleared. OBJ_AddToWorld and OBJ_RemoveFromWorld build on the
 * same steps.
 */
#include <algorithm>
#include <vector>
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstatus.h"

#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/NETworks/NETload.h"
#include "Libraries/ENGine/Sources/WORld/WORsector.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"

namespace {

// Each entry needs a case in WOR_TableOfFlag: the loops below hand its result straight to the push
// and remove calls, and an unmatched flag would give them a null table.
constexpr uint32_t kTableFlags[] = {
    OBJ_C_IdentityFlag_Anims, OBJ_C_IdentityFlag_Dyna, OBJ_C_IdentityFlag_AI,     OBJ_C_IdentityFlag_ColMap,
    OBJ_C_IdentityFlag_ZDM,   OBJ_C_IdentityFlag_ZDE,  OBJ_C_IdentityFlag_Events, OBJ_C_IdentityFlag_Hierarchy,
};

// Gives the head of the modifier chain, or null when the object has no extended record, so callers
// can loop over the result without a test of their own.
MDF_tdst_Modifier* Modifiers(const OBJ_tdst_GameObject* o) {
    return (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) && o->pst_Extended ? o->pst_Extended->pst_Modifiers
                                                                                        : nullptr;
}

bool HasModifierFlag(const OBJ_tdst_GameObject* o, uint32_t flag) {
    for (MDF_tdst_Modifier* m = Modifiers(o); m; m = m->pst_Next) {
        if (m->ul_Flags & flag) return true;
    }
    return false;
}

bool IsBone(const OBJ_tdst_GameObject* o) { return o->ul_IdentityFlags & OBJ_C_IdentityFlag_Bone; }

// Visits the slots from p_Table up to, but not including, p_NextElem and skips the freed ones. The
// end is read again at each step. A return inside the callback skips just that entry; it does not
// stop the walk.
template <class F>
void ForEachUsed(TAB_tdst_PFTable* t, F f) {
    if (!t->p_Table) return;
    for (TAB_tdst_PFElem* e = t->p_Table; e < t->p_NextElem; ++e) {
        if (!TAB_IsFreeSlot(e->p_Pointer)) f(e);
    }
}

// For tables an object can reach by more than one path. The other active-table pushes skip this
// search because the Active bit already guards them.
void PushUnique(TAB_tdst_PFTable* t, OBJ_tdst_GameObject* o) {
    if (!TAB_PFTableFind(t, o)) TAB_PushPair(t, o, o->ul_IdentityFlags);
}

// Takes the object out of the active table and the tables of its identity
// bits (the bone-chain children table goes with 0x400000) and both modifier
// pass lists; the status is the caller's.
void LeaveActiveTables(OBJ_tdst_GameObject* o, WOR_tdst_World* w) {
    // Uses the identity bits as they are now: a bit cleared while the object was still listed
    // would leave its entry behind in that table.
    for (uint32_t flag : kTableFlags) {
        if (o->ul_IdentityFlags & flag) TAB_PFTableRemove(WOR_TableOfFlag(w, flag), o);
    }
    if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy)
        TAB_PFTableRemove(&w->ast_FlagTables[WOR_Table_BoneChain], o);
    if (Modifiers(o)) {
        TAB_PFTableRemove(&w->ast_FlagTables[WOR_Table_WorldPass], o);
        TAB_PFTableRemove(&w->ast_FlagTables[WOR_Table_LatePass], o);
    }
    TAB_PFTableRemove(&w->st_ActivObjects, o);
}

void LeaveVisibleTables(OBJ_tdst_GameObject* o, WOR_tdst_World* w) {
    LST_RemoveData(&w->st_VisibleList, o);
    if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Lights) TAB_PFTableRemove(&w->st_VisibleLights, o);
    if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_SecondDisplay) TAB_PFTableRemove(&w->st_VisibleSpecial, o);
}

}  // namespace

// Expects a single bit. A combined mask such as 0x600 (ZDM and ZDE together) matches no case and
// gives null.
TAB_tdst_PFTable* WOR_TableOfFlag(WOR_tdst_World* w, uint32_t flag) {
    switch (flag) {
    case OBJ_C_IdentityFlag_Anims: return &w->ast_FlagTables[WOR_Table_Anims];
    case OBJ_C_IdentityFlag_Dyna: return &w->ast_FlagTables[WOR_Table_Dyna];
    case OBJ_C_IdentityFlag_AI: return &w->ast_FlagTables[WOR_Table_AI];
    case OBJ_C_IdentityFlag_ColMap: return &w->ast_FlagTables[WOR_Table_ColMap];
    case OBJ_C_IdentityFlag_ZDM: return &w->ast_FlagTables[WOR_Table_ZDM];
    case OBJ_C_IdentityFlag_ZDE: return &w->ast_FlagTables[WOR_Table_ZDE];
    case OBJ_C_IdentityFlag_Events: return &w->ast_FlagTables[WOR_Table_Events];
    case OBJ_C_IdentityFlag_Hierarchy: return &w->ast_FlagTables[WOR_Table_Hierarchy];
    default: return nullptr;
    }
}

void OBJ_SetStatusFlags(OBJ_tdst_GameObject* o, uint32_t flags) {
    const uint32_t old = o->ul_StatusFlags;
    // The low half holds bits this code maintains itself, such as Active and Visible, so a caller
    // cannot overwrite them. Example: old 0x00200001 (hidden, active) with flags 0x00400000 gives
    // 0x00400001; leaving the active tables then clears bit 0x1, and the lost Hidden bit sends the
    // object to OBJ_AddToVisibleList.
    o->ul_StatusFlags = (old & 0xFFFFu) | (flags & 0xFFFF0000u);
    WOR_tdst_World* w = WOR_gpst_CurrentWorld;
    if (!w) return;
    const uint32_t now = o->ul_StatusFlags;
    // Removal follows the new state, so repeating a set bit is harmless: the remove functions
    // return when the object is not listed. Adding needs a change from set to clear, so an object
    // whose bit was already clear is not added by this call.
    if (now & OBJ_C_StatusFlag_Deactivated) OBJ_RemoveFromActiveTables(o, w);
    if (now & OBJ_C_StatusFlag_Hidden) OBJ_RemoveFromVisibleList(o, w);
    if ((old & OBJ_C_StatusFlag_Deactivated) && !(now & OBJ_C_StatusFlag_Deactivated)) OBJ_AddToActiveTables(o, w);
    if ((old & OBJ_C_StatusFlag_Hidden) && !(now & OBJ_C_StatusFlag_Hidden)) OBJ_AddToVisibleList(o, w);
}

void OBJ_AddToActiveTables(OBJ_tdst_GameObject* o, WOR_tdst_World* w) {
    if (!WOR_b_IsFull(w)) return;
    // There is one Active bit per object, not one per world: an object that is active in one world
    // is not added to the tables of another.
    if ((o->ul_StatusFlags & OBJ_C_StatusFlag_Active) || IsBone(o)) return;
    if (o->ul_StatusFlags & (OBJ_C_StatusFlag_Deactivated | OBJ_C_StatusFlag_CannotActivate)) return;
    TAB_PushPair(&w->st_ActivObjects, o, o->ul_IdentityFlags);
    o->ul_StatusFlags |= OBJ_C_StatusFlag_Active;
    for (uint32_t flag : kTableFlags) {
        if (o->ul_IdentityFlags & flag) TAB_PushPair(WOR_TableOfFlag(w, flag), o, o->ul_IdentityFlags);
    }
    // A new scripted object joins at the end of the table, so the script order has to be worked
    // out again.
    if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_AI) w->b_ScriptSortRequest = 1;
    if ((o->ul_IdentityFlags & OBJ_C_IdentityFlag_Hierarchy) && OBJ_HasBoneAmongFathers(o) &&
        WOR_b_IsFull(WOR_gpst_CurrentWorld))
        PushUnique(&WOR_gpst_CurrentWorld->ast_FlagTables[WOR_Table_BoneChain], o);
    // Done even if the modifiers were registered before: MDF_RegisterWorldPasses adds an object at
    // most once to each pass list.
    if (Modifiers(o)) MDF_RegisterWorldPasses(o, w);
}

void OBJ_RemoveFromActiveTables(OBJ_tdst_GameObject* o, WOR_tdst_World* w) {
    if (!WOR_b_IsFull(w) || !(o->ul_StatusFlags & OBJ_C_StatusFlag_Active)) return;
    o->ul_StatusFlags &= ~OBJ_C_StatusFlag_Active;
    LeaveActiveTables(o, w);
}

void OBJ_AddToVisibleList(OBJ_tdst_GameObject* o, WOR_tdst_World* w) {
    if (!WOR_b_IsFull(w)) return;
    if (IsBone(o) || (o->ul_StatusFlags & OBJ_C_StatusFlag_Visible)) return;
    if (o->ul_StatusFlags & OBJ_C_StatusFlag_Hidden) {
        o->uc_LOD = 0;
        return;
    }
    const uint32_t id = o->ul_IdentityFlags;
    // The three tests are independent: an object with both a visual and lights enters the visible
    // list and the lights table, and a single Visible bit stands for all of them.
    if (HasModifierFlag(o, MDF_C_DisplayPass) || (id & (OBJ_C_IdentityFlag_Visual | OBJ_C_IdentityFlag_Anims))) {
        LST_InsertSorted(&w->st_VisibleList, o);
        o->ul_StatusFlags |= OBJ_C_StatusFlag_Visible;
    }
    if (id & OBJ_C_IdentityFlag_Lights) {
        TAB_PushPair(&w->st_VisibleLights, o, id);
        o->ul_StatusFlags |= OBJ_C_StatusFlag_Visible;
    }
    if (id & OBJ_C_IdentityFlag_SecondDisplay) {
        TAB_PushPair(&w->st_VisibleSpecial, o, id);
        o->ul_StatusFlags |= OBJ_C_StatusFlag_Visible;
    }
}

void OBJ_RemoveFromVisibleList(OBJ_tdst_GameObject* o, WOR_tdst_World* w) {
    if (!WOR_b_IsFull(w) || !(o->ul_StatusFlags & OBJ_C_StatusFlag_Visible)) return;
    o->ul_StatusFlags &= ~OBJ_C_StatusFlag_Visible;
    LeaveVisibleTables(o, w);
}

int OBJ_HasDisplayable(const OBJ_tdst_GameObject* o) {
    if (IsBone(o)) return 0;
    // 0x40004012 is SecondDisplay (0x40000000), Visual (0x4000), Lights (0x10) and Anims (0x2),
    // the same identity bits that OBJ_AddToVisibleList accepts. Keep the two in step.
    if (o->ul_IdentityFlags & 0x40004012u) return 1;
    return HasModifierFlag(o, MDF_C_DisplayPass) ? 1 : 0;
}

void OBJ_AddToWorld(WOR_tdst_World* w, OBJ_tdst_GameObject* o, uint32_t flags) {
    // Bones get no further than this table. For other objects a second call adds nothing, since
    // the search here and the Active and Visible bits each stop a repeat.
    if (!TAB_PFTableFind(&w->st_AllWorldObjects, o)) TAB_PushPair(&w->st_AllWorldObjects, o, flags);
    if (IsBone(o)) return;
    OBJ_AddToActiveTables(o, w);
    OBJ_AddToVisibleList(o, w);
}

// Unlinks the objects of `w` whose father is `o`, so that none keeps a father
// that is about to go. A child may be listed in the world's hierarchy table
// without being one of its objects (an aim point of another world that
// follows a spawned enemy), so both are searched.
static void DetachChildren(WOR_tdst_World* w, OBJ_tdst_GameObject* o) {
    // A copy made in play is not marked as a father when it is given children.
    if (!w || !(o->ul_StatusFlags & OBJ_C_StatusFlag_IsFather || o->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated))
        return;
    // Children are gathered first and unlinked afterwards, because unlinking removes entries from
    // a table that is being walked here.
    std::vector<OBJ_tdst_GameObject*> children;
    auto collect = [o, &children](TAB_tdst_PFElem* e) {
        auto* child = static_cast<OBJ_tdst_GameObject*>(e->p_Pointer);
        const OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(child);
        // A child can be in both tables. Listed twice, its second turn in the loop below would
        // find no link and write through a null pointer.
        if (link && link->pst_Father == o && std::find(children.begin(), children.end(), child) == children.end())
            children.push_back(child);
    };
    ForEachUsed(&w->st_AllWorldObjects, collect);
    if (WOR_b_IsFull(w)) ForEachUsed(&w->ast_FlagTables[WOR_Table_Hierarchy], collect);
    for (OBJ_tdst_GameObject* child : children) {
        // Fetched before the Hierarchy bit is cleared, since OBJ_pst_GetLink returns null without
        // that bit.
        OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(child);
        // Must run while the link still names the father.
        if (child->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtraMatrix) ANI_UpdateFromFather(child);
        link->pst_Father = link->pst_FatherInit = nullptr;
        if (WOR_b_IsFull(w)) {
            TAB_PFTableRemove(&w->ast_FlagTables[WOR_Table_Hierarchy], child);
            TAB_PFTableRemove(&w->ast_FlagTables[WOR_Table_BoneChain], child);
        }
        child->ul_IdentityFlags &= ~OBJ_C_IdentityFlag_Hierarchy;
        OBJ_Free(link);
        child->pst_Base->pst_Hierarchy = nullptr;
    }
}

void OBJ_RemoveFromWorld(WOR_tdst_World* world, OBJ_tdst_GameObject* o) {
    // This path leaves the status bits as they are.
    if (world && world != WOR_gpst_DefaultWorld) {
        // A destroyed object's children in this world (an aim point that
        // follows a spawned enemy) would keep it as their father.
        if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated) DetachChildren(world, o);
        TAB_PFTableRemove(&world->st_AllWorldObjects, o);
        return;
    }
    // The default world can be null as well; then only the status bits and the factory pointer
    // below are updated.
    WOR_tdst_World* w = world ? world : WOR_gpst_DefaultWorld;
    DetachChildren(w, o);
    if (w) {
        TAB_PFTableRemove(&w->st_AllWorldObjects, o);
        if (WOR_b_IsFull(w)) {
            // Calls the table step directly because OBJ_RemoveFromActiveTables would also clear
            // the Active bit, and whether that bit goes is decided below by l_WorldCount.
            if (o->ul_StatusFlags & OBJ_C_StatusFlag_Active) LeaveActiveTables(o, w);
            if ((o->ul_StatusFlags & OBJ_C_StatusFlag_Visible) || OBJ_HasDisplayable(o)) LeaveVisibleTables(o, w);
        }
    }
    if (o->l_WorldCount < 1) o->ul_StatusFlags &= ~(OBJ_C_StatusFlag_Active | OBJ_C_StatusFlag_Visible);
    // With these two bits set, neither add function lists the object again until
    // OBJ_SetStatusFlags clears them.
    o->ul_StatusFlags |= OBJ_C_StatusFlag_Hidden | OBJ_C_StatusFlag_Deactivated;
    if ((o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) && o->pst_Extended && o->pst_Extended->pst_Ai)
        o->pst_Extended->pst_Ai->pst_FactoryData = nullptr;  // the factory entry belongs to the world left
}

int32_t OBJ_CollectChildren(TAB_tdst_PFTable* table, OBJ_tdst_GameObject* father, OBJ_tdst_GameObject** out,
                            int32_t max) {
    int32_t n = 0;
    ForEachUsed(table, [&](TAB_tdst_PFElem* e) {
        auto* o = static_cast<OBJ_tdst_GameObject*>(e->p_Pointer);
        // Once `out` is full, further children are dropped silently: a result equal to max may
        // mean that there are more.
        if (n >= max) return;
        if (!(o->ul_StatusFlags & OBJ_C_StatusFlag_Active) || (o->ul_StatusFlags & OBJ_C_StatusFlag_Deactivated)) return;
        const OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(o);
        if (link && link->pst_Father == father) out[n++] = o;
    });
    return n;
}

void WOR_MarkObjectsLive(WOR_tdst_World* w) {
    ForEachUsed(&w->st_AllWorldObjects, [](TAB_tdst_PFElem* e) {
        static_cast<OBJ_tdst_GameObject*>(e->p_Pointer)->ul_StatusFlags |= OBJ_C_StatusFlag_Live;
    });
}

void WOR_UnmarkObjectsLive(WOR_tdst_World* w) {
    ForEachUsed(&w->st_AllWorldObjects, [](TAB_tdst_PFElem* e) {
        auto* o = static_cast<OBJ_tdst_GameObject*>(e->p_Pointer);
        // An object counted more than once stays live and keeps its registrations.
        if (o->l_WorldCount > 1) return;
        // The callbacks run before the object is forgotten and while its Live bit is still set.
        if ((o->ul_IdentityFlags & OBJ_C_IdentityFlag_AI) && (o->uc_ExtraFlags & OBJ_C_ExtraFlag_ListDropEvent))
            AI_RunEventCallbacks(o, 8);
        RUXA_ForgetObject(o, 1);
        RUXA_ForgetObject(o, 2);
        o->ul_StatusFlags &= ~OBJ_C_StatusFlag_Live;
    });
}

void MDF_RegisterWorldPasses(OBJ_tdst_GameObject* o, WOR_tdst_World* w) {
    if (!WOR_b_IsFull(w)) return;
    for (MDF_tdst_Modifier* m = Modifiers(o); m; m = m->pst_Next) {
        // An object with two world-pass modifiers and one late-pass modifier ends up with one
        // entry in each list.
        if (m->ul_Flags & MDF_C_WorldPass) PushUnique(&w->ast_FlagTables[WOR_Table_WorldPass], o);
        if (m->ul_Flags & MDF_C_LatePass) PushUnique(&w->ast_FlagTables[WOR_Table_LatePass], o);
    }
}

// Afterwards TAB_DropStaleFlags finds no difference until an identity flag changes again.
void TAB_RefreshCachedFlags(TAB_tdst_PFTable* table) {
    ForEachUsed(table, [](TAB_tdst_PFElem* e) {
        e->ul_Flags = static_cast<OBJ_tdst_GameObject*>(e->p_Pointer)->ul_IdentityFlags;
    });
}

void TAB_DropStaleFlags(TAB_tdst_PFTable* table, uint32_t bits) {
    ForEachUsed(table, [table, bits](TAB_tdst_PFElem* e) {
        const uint32_t now = static_cast<OBJ_tdst_GameObject*>(e->p_Pointer)->ul_IdentityFlags;
        // The exclusive or marks bits gained as well as lost. Cached 0x4020 against 0x4000 now
        // differs in 0x20: the entry goes if `bits` contains 0x20 and stays if `bits` is 0x4.
        if ((now ^ e->ul_Flags) & bits) TAB_PFTableRemoveElem(table, e);
    });
}

void OBJ_SetGroupWorld(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* other) {
    WOR_tdst_World* target = other->pst_World;
    if (!target || target == o->pst_World) return;
    // Only generated objects move between the tables of all objects; for others just the world
    // pointer changes.
    if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated) {
        if (o->pst_World) TAB_PFTableRemove(&o->pst_World->st_AllWorldObjects, o);
        if (!TAB_PFTableFind(&target->st_AllWorldObjects, o)) TAB_PushPair(&target->st_AllWorldObjects, o, 0);
    }
    if (AI_gpst_MainActors[0] == o) WOR_ForgetCurrentSector();
    o->pst_World = target;
}
