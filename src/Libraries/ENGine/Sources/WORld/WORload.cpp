/*
 * Builds a live world from a world file. The world callback reads a fixed-size header and queues
 * references to the key list, grids, object list and networks; the object list callback then fills
 * the world's table, finding the world through WOR_gpst_WorldBeingLoaded. Once LOA_Resolve has
 * run, WOR_World_Load or WOR_LoadWorldForList walks that table and passes each object through
 * OBJ_ActivateLoadedObject and WOR_SetUpObject, which takes the references on shared resources.
 * WOR_ResolveLoadedObjects is for after the load, when keys can be turned into addresses. The
 * ground list cached by WOR_KeyNotInGroundWorld belongs to a world, so WOR_FreeKeyList drops it.
 */
#include "Libraries/ENGine/Sources/GRId/GRI.h"
#include "Libraries/ENGine/Sources/COLlision/COLload.h"
#include "Libraries/ENGine/Sources/WORld/WORload.h"
#include "Libraries/GraphicDK/Sources/LIGht/LIGHTstruct.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/NETworks/NETload.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/Text/TEXTload.h"
#include "Libraries/ENGine/Sources/WORld/WORreset.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOrender.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPtextures.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJidentity.h"
#include "Libraries/ENGine/Sources/OBJects/OBJload.h"
#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJreader.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstatus.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORworld.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "PCShell/PClog.h"
#include "PCShell/PCtimer.h"
#include "Libraries/GraphicDK/Sources/PARticles/PART.h"

// The object list callback receives a locator but no owner, so this is how it learns whose table
// to fill.
WOR_tdst_World* WOR_gpst_WorldBeingLoaded = nullptr;

namespace {

// The key list of the world the main actor stood on last, with the game time
// at which it was found.
WOR_tdst_KeyList* g_ground_list = nullptr;
// All ones stands for no result yet, which makes the next query search the reports.
uint32_t g_ground_time = 0xFFFFFFFFu;

// Zero and the invalid key both mean that the file names nothing.
bool IsKey(uint32_t key) { return key != 0 && key != BIG_C_InvalidKey; }

// Prints the key the loader is working on, so it is meant to be called from inside a loader
// callback.
void Damaged(const char* caller, const OBJ_tdst_Reader& r) {
    PC_DebugPrintf("%s: file 0x%08X is damaged: %s (byte %u)\n", caller, LOA_GetCurrentRefKey(), r.Error(),
                   r.ErrorOffset());
}

// The callback must not make the table grow: the end is read again at each step, but e would keep
// pointing into the old storage.
template <class F>
void ForEachUsed(TAB_tdst_PFTable* t, F f) {
    if (!t->p_Table) return;
    for (TAB_tdst_PFElem* e = t->p_Table; e < t->p_NextElem; ++e) {
        if (!TAB_IsFreeSlot(e->p_Pointer)) f(static_cast<OBJ_tdst_GameObject*>(e->p_Pointer));
    }
}

}  // namespace

// Reads the header strictly in file order, so a field can't be moved without moving its read. The
// skips marked as absent in speed mode add up to 4 + 4 + 40 + 4 = 52 bytes, the difference between
// the archive size of 228 and the stream size of 176. Null is returned before a world is made when
// the magic, version or length is wrong.
void* WOR_ul_CallbackLoadWorld(uint32_t locator) {
    uint32_t length = 0;
    const uint8_t* data = OBJ_pc_ReadReferencedFile(locator, &length, "WOR_ul_CallbackLoadWorld");
    // A file that could not be read becomes an empty reader, so the failure test below refuses it
    // without a separate null check.
    OBJ_tdst_Reader r(data, data ? length : 0);
    char magic[4];
    r.Bytes(magic, 4);
    const uint32_t version = r.Long();
    if (r.Failed() || std::memcmp(magic, ".wow", 4) != 0 || version != WOR_C_WowVersion) return nullptr;
    // The header has a fixed size: a short file is refused before anything is
    // made or queued.
    if (length < (r.SpeedMode() ? WOR_C_WowStreamSize : WOR_C_WowFileSize)) {
        r.Fail("file shorter than a world header");
        Damaged("WOR_ul_CallbackLoadWorld", r);
        return nullptr;
    }

    WOR_tdst_World* w = WOR_World_Create();
    w->h_Key = LOA_GetCurrentRefKey();
    WOR_InitObjectTables(w, r.Long(), 0);
    r.Skip(4, LOA_C_SpeedModeAbsent);
    r.Bytes(w->sz_Name, WOR_C_NameLength);
    // The name may fill its whole field in the file, so the last byte is given up for the
    // terminator.
    w->sz_Name[WOR_C_NameLength - 1] = 0;

    const uint32_t key_list = r.Long();
    if (IsKey(key_list))
        LOA_MakeFileRef(key_list, reinterpret_cast<void**>(&w->pst_KeyList), WOR_ul_CallbackLoadKeyList,
                        LOA_C_MustExist);

    r.Matrix(&w->st_Matrix);
    // An unknown matrix type would mislead the code that picks its maths by type, so the whole
    // matrix falls back to identity.
    if (!MATH_IsMatrixTypeValid(&w->st_Matrix)) {
        MATH_SetIdentityMatrix(&w->st_Matrix);
        w->st_Matrix.ul_Type = 0;
    }

    // Must be set before the object list is queued below, since that callback gives up when there
    // is no world here.
    WOR_gpst_WorldBeingLoaded = w;
    w->pst_View[0].f_FieldOfView = r.Float();
    w->ul_BackgroundColor = r.Long();
    r.Skip(4, LOA_C_SpeedModeAbsent);
    const int32_t fade = static_cast<int32_t>(r.Long());
    // Only 0..255 is accepted: 255 is kept, while 256 and -1 both become 0.
    w->l_FadeThreshold = fade < 0 || fade > 255 ? 0 : fade;
    r.Skip(36 + 4, LOA_C_SpeedModeAbsent);
    r.Skip(4, LOA_C_SpeedModeAbsent);

    const uint32_t grid1 = r.Long();
    const uint32_t grid2 = r.Long();
    // The second grid key wins and the first is the fallback: with grid2 at 0, grid1 is loaded.
    const uint32_t grid = IsKey(grid2) ? grid2 : grid1;
    if (IsKey(grid))
        LOA_MakeFileRef(grid, &w->pst_AllGrids, GRID_ul_CallbackLoadGridList, LOA_C_MustExist | 0x10);

    const uint32_t object_list = r.Long();
    // There is no field to fill: the callback pushes the objects into the world's table itself and
    // returns null.
    LOA_MakeFileRef(object_list, nullptr, WOR_ul_CallbackLoadObjectList, LOA_C_MustExist | LOA_C_NoRegister);

    const uint32_t networks = r.Long();
    if (IsKey(networks))
        LOA_MakeFileRef(networks, &w->pst_Networks, NET_ul_CallbackLoadNetworkList, LOA_C_MustExist);

    const uint32_t text = r.Long();
    // Both the world's key and the global one are reset first, so a world without a text list
    // doesn't keep the one set by an earlier world. A key is taken only when the big file holds
    // it.
    w->h_TextKey = TEXT_gul_CurrentListKey = BIG_C_InvalidKey;
    if (IsKey(text) && BIG_ul_SearchKeyToPos(text) != BIG_C_InvalidKey) w->h_TextKey = TEXT_gul_CurrentListKey = text;
    return w;
}

// Fills the table of the world being loaded with one slot per distinct key and queues each object
// into its slot. It returns null even on success, as the table is its result.
void* WOR_ul_CallbackLoadObjectList(uint32_t locator) {
    uint32_t length = 0;
    const uint8_t* data = OBJ_pc_ReadReferencedFile(locator, &length, "WOR_ul_CallbackLoadObjectList");
    WOR_tdst_World* w = WOR_gpst_WorldBeingLoaded;
    if (!data || !w) return nullptr;
    OBJ_tdst_Reader r(data, length);
    const uint32_t entry = r.SpeedMode() ? 4 : 8;
    // An entry is a key plus a second word that streams leave out, so 40 bytes hold 5 entries in
    // an archive and 10 in a stream. Trailing bytes short of an entry are ignored.
    const uint32_t count = length / entry;
    if (!count) return nullptr;
    TAB_tdst_PFTable* table = &w->st_AllWorldObjects;
    // Room for every entry first: the queued references point into the table.
    const int32_t capacity = static_cast<int32_t>(table->p_LastPointer - table->p_Table + 1);
    // p_LastPointer is the last slot itself, hence the + 1 in the capacity. The count is an upper
    // limit, as zero and repeated keys take no slot.
    TAB_PFTableResize(table, capacity + static_cast<int32_t>(count));
    // A key named twice would put one object into two slots, which the
    // world's close would then free twice: it gets one slot.
    std::vector<uint32_t> seen;
    seen.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t key = r.Long();
        r.Skip(4, LOA_C_SpeedModeAbsent);
        // Tested after the skip, so that an empty entry is still consumed whole and the next read
        // starts on a key.
        if (!key) continue;
        // The keys seen are kept sorted so that each lookup is a bisection. For 5, 9, 5 the third
        // key is found at the front and dropped.
        const auto at = std::lower_bound(seen.begin(), seen.end(), key);
        if (at != seen.end() && *at == key) continue;
        seen.insert(at, key);
        // The push returns the end of the table, so the new slot is the one before it. It stays
        // null until the loader writes the object there.
        TAB_tdst_PFElem* end = TAB_PushPair(table, nullptr, 0);
        LOA_MakeFileRef(key, &end[-1].p_Pointer, OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
    }
    return nullptr;
}

// Keeps the keys in file order without sorting them. WOR_KeyNotInList bisects the array, so it
// relies on the file listing them in ascending order.
void* WOR_ul_CallbackLoadKeyList(uint32_t locator) {
    uint32_t length = 0;
    const uint8_t* data = OBJ_pc_ReadReferencedFile(locator, &length, "WOR_ul_CallbackLoadKeyList");
    if (!data) return nullptr;
    OBJ_tdst_Reader r(data, length);
    const uint32_t entry = r.SpeedMode() ? 4 : 8;
    const uint32_t count = length / entry;
    if (!count) return nullptr;
    auto* list = OBJ_New<WOR_tdst_KeyList>();
    list->ul_Count = count;
    list->pul_Keys = OBJ_NewArray<uint32_t>(count);
    for (uint32_t i = 0; i < count; ++i) {
        list->pul_Keys[i] = r.Long();
        r.Skip(4, LOA_C_SpeedModeAbsent);
    }
    return list;
}

// Takes the address of the owner's field so that it can be nulled; a second call on the same field
// then does nothing.
void WOR_FreeKeyList(WOR_tdst_KeyList** field) {
    WOR_tdst_KeyList* list = *field;
    if (!list) return;
    // Without this, WOR_KeyNotInGroundWorld could go on searching the freed list for as long as
    // the game time stays the same, or until a new ground is found.
    if (list == g_ground_list) {
        g_ground_list = nullptr;
        g_ground_time = 0xFFFFFFFFu;
    }
    // The loader's record of this address has to go before the memory does, or a later lookup by
    // key could hand out a freed list.
    OBJ_ForgetLoadedAddress(list);
    OBJ_Free(list->pul_Keys);
    OBJ_Free(list);
    *field = nullptr;
}

int WOR_KeyNotInList(const WOR_tdst_KeyList* list, uint32_t key) {
    if (!list || !list->pul_Keys) return 1;
    // Signed bounds make an empty list work: a count of 0 gives hi = -1 and the loop doesn't run.
    // In {10, 20, 30}, key 30 first meets 20 at index 1, moves lo to 2, then matches and returns
    // 0.
    int64_t lo = 0, hi = static_cast<int64_t>(list->ul_Count) - 1;
    while (lo <= hi) {
        const int64_t mid = (lo + hi) / 2;
        const int32_t diff = static_cast<int32_t>(key - list->pul_Keys[mid]);
        if (diff == 0) return 0;
        if (diff < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return 1;
}

// Searches the collision reports at most once per game second after a hit. When no ground report
// is found the time is not stored, so the next call searches again, and meanwhile the last known
// list still answers.
int WOR_KeyNotInGroundWorld(uint32_t key) {
    const uint32_t now = PCTimer_GetGameTimeSeconds();
    if (now != g_ground_time) {
        WOR_tdst_World* cw = WOR_gpst_CurrentWorld;
        OBJ_tdst_GameObject* actor = AI_gpst_MainActors[0];
        // The report count is capped at the size of the array, so a count that ran past it can't
        // lead the loop out of bounds.
        const uint32_t n = cw && cw->pst_Reports ? (cw->ul_NbReports < COL_C_NbReports ? cw->ul_NbReports
                                                                                       : COL_C_NbReports)
                                                 : 0;
        for (uint32_t i = 0; i < n && actor; ++i) {
            const COL_tdst_Report& rep = cw->pst_Reports[i];
            if (!(rep.ul_Flags & COL_C_Report_Ground)) continue;
            // The actor can be on either side of a report, so the ground is whichever side is not
            // the actor; a report between two others gives null.
            const OBJ_tdst_GameObject* other = rep.pst_A == actor ? rep.pst_B : rep.pst_B == actor ? rep.pst_A : nullptr;
            if (!other) continue;
            g_ground_list = other->pst_World ? other->pst_World->pst_KeyList : nullptr;
            g_ground_time = now;
            break;
        }
    }
    return WOR_KeyNotInList(g_ground_list, key);
}

// A world already loaded is returned as it is: its objects are not activated or set up again,
// which would take their references twice.
WOR_tdst_World* WOR_World_Load(uint32_t key, int reinit) {
    PC_DebugPrintf("\nLoading world: 0x%08X", key);
    if (key == BIG_C_InvalidKey) return nullptr;
    if (void* loaded = OBJ_p_LoadedForKey(key)) return static_cast<WOR_tdst_World*>(loaded);
    WOR_tdst_World* w = nullptr;
    LOA_MakeFileRef(key, reinterpret_cast<void**>(&w), WOR_ul_CallbackLoadWorld, LOA_C_MustExist);
    LOA_Resolve();
    if (!w) return nullptr;
    WOR_MarkObjectsLive(w);
    TAB_tdst_PFTable* all = &w->st_AllWorldObjects;
    // The table is read again at each step because set-up adds the object to the world, which may
    // move the storage.
    for (int32_t i = 0; all->p_Table && all->p_Table + i < all->p_NextElem; ++i) {
        auto* o = static_cast<OBJ_tdst_GameObject*>(all->p_Table[i].p_Pointer);
        if (TAB_IsFreeSlot(o) || (o->uc_ControlFlags & OBJ_C_ControlFlag_InSuperWorld)) continue;
        // Repeated for each object, so that every activation starts with this world current
        // whatever the one before it left.
        WOR_gpst_CurrentWorld = w;
        OBJ_ActivateLoadedObject(w, o, reinit, 1);
    }
    // The world keeps its grid array, so that destroying it takes the grids
    // out of the global list and frees them; emptied here, they leaked and
    // stayed listed after the world was gone.
    if (w->pst_AllGrids) GRID_AddWorldGrids(static_cast<GRID_tdst_GridList*>(w->pst_AllGrids));
    DSP_LoadWorldTextures(ENG_gpst_MainDisplay, w);
    return w;
}

WOR_tdst_World* WOR_LoadWorldForList(uint32_t key) {
    WOR_tdst_World* w = nullptr;
    LOA_MakeFileRef(key, reinterpret_cast<void**>(&w), WOR_ul_CallbackLoadWorld, LOA_C_MustExist);
    LOA_Resolve();
    // Done before the failure test, so the SuperWorld is current even when this world could not be
    // loaded.
    WOR_gpst_CurrentWorld = WOR_GetSuperWorld();
    if (!w) return nullptr;
    TAB_tdst_PFTable* all = &w->st_AllWorldObjects;
    for (int32_t i = 0; all->p_Table && all->p_Table + i < all->p_NextElem; ++i) {
        auto* o = static_cast<OBJ_tdst_GameObject*>(all->p_Table[i].p_Pointer);
        if (TAB_IsFreeSlot(o) || (o->uc_ControlFlags & OBJ_C_ControlFlag_InSuperWorld) ||
            (o->uc_ExtraFlags & OBJ_C_ExtraFlag_SetUp))
            continue;
        // Activated without set-up, because the set-up made there would also add the object to the
        // world. The direct call below passes add as 0 and leaves that step out.
        OBJ_ActivateLoadedObject(w, o, 0, 0);
        WOR_SetUpObject(w, o, 0);
    }
    WOR_PrepareWorld(w);
    return w;
}

// The order matters: the initial matrices come back first, then the parts that build on them, and
// scripts and tracks restart last, on an object that is already set up when set_up is given.
void OBJ_ActivateLoadedObject(WOR_tdst_World* world, OBJ_tdst_GameObject* o, int reinit, int set_up) {
    OBJ_Reinit(o);
    ACT_RelinkAttachedMatrices(o);
    if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Collision) COL_CreateObjectCobs(o);
    if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Anims) ACT_HandOverObject(o);
    if (set_up) WOR_SetUpObject(world, o, 1);
    if (reinit) OBJ_ReinitScriptAndTracks(o);
}

// Takes one reference on each resource the object uses and derives its display flags. It must run
// once per object, since a second run would count the references again; the flag set at the end
// lets WOR_LoadWorldForList skip finished objects.
void WOR_SetUpObject(WOR_tdst_World* world, OBJ_tdst_GameObject* o, int add) {
    if (add) OBJ_AddToWorld(world, o, 0);
    OBJ_tdst_Extended* ext = (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) ? o->pst_Extended : nullptr;
    if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Group) {
        // A group flag with no group behind it is cleared, so later code can trust the flag.
        if (ext && ext->pst_Group)
            GRP_AddUse(ext->pst_Group);
        else
            OBJ_ChangeIdentityFlags(o, o->ul_IdentityFlags & ~OBJ_C_IdentityFlag_Group, 0xFFFFFFFFu);
    }
    if ((o->ul_IdentityFlags & OBJ_C_IdentityFlag_Lights) && ext && ext->pst_Light) GOBJ_CallAddRef(ext->pst_Light);
    // The father is marked from the child's side, so it needs no list of its children.
    if (const OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(o); link && link->pst_Father)
        link->pst_Father->ul_StatusFlags |= OBJ_C_StatusFlag_IsFather;

    if (OBJ_tdst_Visual* v = OBJ_pst_GetVisual(o)) {
        if (v->pst_GO) {
            GOBJ_CallAddRef(v->pst_GO);
            const uint32_t type = GOBJ_GetTypeNumber(v->pst_GO);
            if (type != GOBJ_C_Type_Particles) {
                // The two references are kept only if the world has a light of the matching kind,
                // 5 or 3; a stale one is dropped here before it can be used.
                if (!LGT_FindOfKind(world, v->pst_RefObject1, 5)) v->pst_RefObject1 = nullptr;
                if (!LGT_FindOfKind(world, v->pst_RefObject2, 3)) v->pst_RefObject2 = nullptr;
            } else {
                PART_CreateInstance(v);
            }
            if (type == GOBJ_C_Type_Mesh && v->pul_Words) {
                // Word 0 holds the count and one word per mesh element follows. Going from 3 to 5
                // elements makes room for 6 words and zeroes words 4 and 5; when the count
                // shrinks, the surplus is cut off.
                const uint32_t n = MESH_GetElementCount(v->pst_GO);
                if (v->pul_Words[0] != n) {
                    const uint32_t old = v->pul_Words[0];
                    v->pul_Words = static_cast<uint32_t*>(OBJ_p_Realloc(v->pul_Words, (size_t{n} + 1) * 4));
                    if (n > old) std::memset(v->pul_Words + 1 + old, 0, (n - old) * 4);
                    v->pul_Words[0] = n;
                }
            }
            if (type == GOBJ_C_Type_Mesh || type == GOBJ_C_Type_LOD) {
                // Bit 0x10000 is worked out afresh: cleared, set if the material has flag 0x80,
                // then cleared again if 0x200 is set, so 0x200 wins.
                v->ul_DrawMask &= ~0x10000u;
                if (MTL_GetElementFlags(v->pst_Material, -1, v->pst_GO) & 0x80) v->ul_DrawMask |= 0x10000u;
                if (v->ul_DrawMask & 0x200) v->ul_DrawMask &= ~0x10000u;
                if (MDF_FindModifier(o, 6, 0, 0)) v->ul_DrawMask |= 0x80000000u;
            }
        } else {
            // The words describe mesh elements, so they have no meaning without a graphic object.
            OBJ_Free(v->pul_Words);
            v->pul_Words = nullptr;
        }
        if (v->pst_Material) GOBJ_CallAddRef(v->pst_Material);
    }

    if (ext) {
        // There may be several modifiers of kind 23, so the index rises until the search finds no
        // more.
        for (uint32_t n = 0;; ++n) {
            MDF_tdst_Modifier* m = MDF_FindModifier(o, 23, n, 0);
            if (!m) break;
            if (GraphicObject* go = MDF_GetGraphicObject(m)) GOBJ_CallAddRef(go);
        }
    }

    if (ANI_tdst_Data* data = OBJ_pst_GetAnimData(o)) {
        if (data->pst_ActionKit) {
            ACT_AddKitUse(data->pst_ActionKit);
            ACT_SetAction(o, 0, 0, nullptr);
        } else {
            // Without an action kit only layer 0 is referenced. The update with a time step of 0
            // poses the object without advancing its animation.
            if (ANI_tdst_Layer* l0 = ANI_Layer(data, 0)) ANI_LayerAddRefs(l0);
            if (data->uw_Flags & 0x100) ANI_UpdateObjectAnimation(o, data, 0.0f, nullptr);
        }
        // Bit 0 tells whether some bone has a mesh or LOD to draw and is not masked by 0x40. The
        // first such bone settles it.
        data->uc_BoneDisplay &= ~1u;
        for (uint32_t i = 0;; ++i) {
            const OBJ_tdst_GameObject* bone = GRP_GetObjectByIndex(data->pst_Group, i);
            if (!bone) break;
            const OBJ_tdst_Visual* bv = OBJ_pst_GetVisual(bone);
            if (!bv || !bv->pst_GO || (bv->ul_DrawMask & 0x40)) continue;
            const uint32_t type = GOBJ_GetTypeNumber(bv->pst_GO);
            if (type == GOBJ_C_Type_Mesh || type == GOBJ_C_Type_LOD) {
                data->uc_BoneDisplay |= 1;
                break;
            }
        }
    }
    world->b_TablesChanged = 1;
    o->uc_ExtraFlags |= OBJ_C_ExtraFlag_SetUp;
}

// Runs once per object, guarded by a flag, and only after the load: a design key can become an
// address only when the object it names exists.
void WOR_ResolveLoadedObjects(WOR_tdst_World* world) {
    ForEachUsed(&world->st_AllWorldObjects, [](OBJ_tdst_GameObject* o) {
        if ((o->uc_ExtraFlags & OBJ_C_ExtraFlag_PostLoadDone) || (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated))
            return;
        o->uc_ExtraFlags |= OBJ_C_ExtraFlag_PostLoadDone;
        OBJ_ReinitScriptAndTracks(o);
        if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_DesignStruct) || !o->pst_Extended ||
            !o->pst_Extended->pst_Design)
            return;
        for (uint32_t& word : o->pst_Extended->pst_Design->aul_Objects) {
            // Words that are zero or not a key of the big file are plain values and stay as they
            // are.
            if (!word || !BIG_b_FindKey(word, nullptr)) continue;
            // A key that names no loaded object names none after the load.
            word = OBJ_ul_LoaderAddress(OBJ_p_LoadedForKey(word));
        }
    });
}

// Clears only the references whose flag bits mark them for release; the others stay. The handle is
// forgotten before its pointer is nulled, as the pointer is needed to find it.
void WOR_ReleaseVisualHandles(TAB_tdst_PFTable* table) {
    ForEachUsed(table, [](OBJ_tdst_GameObject* o) {
        if (OBJ_tdst_Visual* v = OBJ_pst_GetVisual(o)) {
            if (v->ul_RefFlags & 0x10) v->pst_RefObject1 = nullptr;
            if (v->ul_RefFlags & 0x20) v->pst_RefObject2 = nullptr;
        }
        if (ANI_tdst_Data* data = OBJ_pst_GetAnimData(o)) {
            if (data->uc_TextureSetControl & 0x10) data->ul_KeptWord1 = 0;
            if (data->pst_Handle) {
                OBJ_ForgetInHandles(data->pst_Handle);
                data->pst_Handle = nullptr;
            }
            if (data->ul_KeptWord2 && (data->uc_TextureSetControl & 0x20)) data->ul_KeptWord2 = 0;
        }
    });
}

GraphicObject* MTL_GetSubMaterial(GraphicObject* go, uint32_t index) {
    if (!go) return nullptr;
    if (GOBJ_GetTypeNumber(go) != GOBJ_C_Type_MultiMaterial) return go;
    GraphicObject* sub = MTL_GetMultiEntry(go, index);
    // An entry that is itself a multi-material gives null; it is not followed further.
    return sub && GOBJ_GetTypeNumber(sub) == GOBJ_C_Type_SingleMaterial ? sub : nullptr;
}
