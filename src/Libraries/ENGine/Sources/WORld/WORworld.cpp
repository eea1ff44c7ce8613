/*
 * Sets up, orders and tears down the world record. WOR_InitObjectTables has to run on a new record
 * before views are added, as it resets the view array and then makes view 0 through WOR_AddView.
 * The sorted visible list takes its draw order from WOR_CompareVisible, and a view's callback can
 * tie its camera to an object. WOR_World_Close empties the record but leaves it alive;
 * WOR_World_Destroy closes it, clears the global pointers that name it and frees it.
 */
#include "Libraries/ENGine/Sources/GRId/GRI.h"
#include "Libraries/ENGine/Sources/WORld/WORworld.h"

#include <cstring>

#include "Libraries/ENGine/Sources/NETworks/NETload.h"
#include "Libraries/ENGine/Sources/DynamicLoading/cLoader.h"
#include "Libraries/ENGine/Sources/NETworks/NET.h"
#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOrender.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GFX/GFX.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORload.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"

WOR_tdst_World* WOR_gpst_CurrentWorld = nullptr;
WOR_tdst_World* WOR_gpst_DefaultWorld = nullptr;

namespace {

constexpr float kThreshold = 0.1f;
// Initial sizes, matched to the flag tables by index, so a new table index needs its size at the
// same position; an entry left out would be 0.
constexpr int32_t kFlagTableSizes[WOR_Table_Count] = {500, 500, 500, 500, 500, 500, 500, 500, 32, 150, 32};

// Hands control back only during dynamic loading. The number tells which stage of WOR_World_Close
// was reached.
void Yield(uint32_t n) {
    if (LOA_gb_DynamicLoading) cLoader_Yield("WOR_World_Close", n, 0);
}

// The blend category of a visible mesh: lower categories are drawn first.
int BlendCategory(const OBJ_tdst_Visual* v) {
    // The material only gives a default: the visual's own bits are tested afterwards and win.
    // Material flags 0x240 give 2, because 0x200 is tested before 0x40; with bit 0x4 of uc_Byte16
    // also set the result is 4, whatever the other bits say.
    const uint32_t flags = MTL_GetElementFlags(v->pst_Material, -1, v->pst_GO);
    int category = 0;
    if (flags & 0x200)
        category = 2;
    else if (flags & 0x40)
        category = 5;
    else if (flags & (0x80 | 0x400))
        category = 1;
    if (v->uc_Byte16 & 0x4) return 4;
    if (v->uc_Byte16 & 0x2) return 3;
    if (v->ul_DrawMask & 0x20000000) return 5;
    if (v->ul_DrawMask & 0x10000000) return 0;
    return category;
}

}  // namespace

WOR_tdst_World* WOR_World_Create() { return OBJ_New<WOR_tdst_World>(); }

void WOR_InitFlagTables(TAB_tdst_PFTable* first) {
    for (int i = 0; i < WOR_Table_Count; ++i) TAB_PFTableInit(&first[i], kFlagTableSizes[i], kThreshold);
}

void WOR_FreeFlagTables(TAB_tdst_PFTable* first) {
    for (int i = 0; i < WOR_Table_Count; ++i) TAB_FreeTable(&first[i]);
}

void WOR_AllocBroadPhase(WOR_tdst_World* world) {
    world->pst_BroadPhase = COL_SAP_Alloc();
}

void WOR_InitObjectTables(WOR_tdst_World* world, uint32_t count, int full) {
    // Keeps the full count, while the table below starts from the capped one.
    world->ul_NbTotalGameObjects = count;
    // The count only sizes the table, which grows as objects come: a count
    // beyond any world's needs does not get to ask for all memory.
    const uint32_t capacity = count > WOR_C_MaxInitialObjects ? WOR_C_MaxInitialObjects : count;
    TAB_PFTableInit(&world->st_AllWorldObjects, static_cast<int32_t>(capacity), kThreshold);
    if (full) {
        TAB_PFTableInit(&world->st_ActivObjects, 1000, kThreshold);
        LST_InitSortedList(&world->st_VisibleList, WOR_CompareVisible);
        TAB_PFTableInit(&world->st_VisibleLights, 100, kThreshold);
        TAB_PFTableInit(&world->st_VisibleSpecial, 100, kThreshold);
        world->pst_Reports = OBJ_NewArray<COL_tdst_Report>(COL_C_NbReports);
    }
    // WOR_AddView reads both fields to look for a free record, so they must be reset first. An
    // array still held here would be lost, so a used world has to be closed before it is set up
    // again.
    world->ul_NbViews = 0;
    world->pst_View = nullptr;
    WOR_AddView(world);
    if (full) WOR_InitFlagTables(world->ast_FlagTables);
    world->b_TablesChanged = 1;
    world->pst_Networks = nullptr;
    if (full) WOR_AllocBroadPhase(world);
}

uint32_t WOR_AddView(WOR_tdst_World* world) {
    // A record without a callback counts as free. Clearing pfn_Callback is therefore enough to
    // give a view back, and its index is then reused.
    uint32_t index = 0;
    while (index < world->ul_NbViews && world->pst_View[index].pfn_Callback) ++index;
    if (index == world->ul_NbViews) {
        // The array grows by one record and may move, so keep view indices across this call, not
        // pointers.
        world->pst_View = world->pst_View
                              ? static_cast<WOR_tdst_View*>(OBJ_p_Realloc(world->pst_View, (index + 1) * sizeof(WOR_tdst_View)))
                              : OBJ_NewArray<WOR_tdst_View>(1);
        ++world->ul_NbViews;
    }
    WOR_tdst_View& v = world->pst_View[index];
    v = {};
    v.uc_Flags = WOR_C_ViewFlag_Displayed;
    MATH_SetIdentityMatrix(&v.st_CameraMatrix);
    MATH_SetIdentityMatrix(&v.st_SecondMatrix);
    v.pfn_Callback = WOR_ViewFollowObject;
    v.f_FieldOfView = 1.0f;
    WOR_SetViewRect(&v, 0.0f, 0.0f, 1.0f, 1.0f);
    v.pst_Display = ENG_gpst_MainDisplay;
    // A later view inherits the field of view of view 0. For view 0 itself this copies the 1.0 set
    // above onto itself.
    v.f_FieldOfView = world->pst_View[0].f_FieldOfView;
    return index;
}

void WOR_SetViewRect(WOR_tdst_View* view, float x, float y, float width, float height) {
    view->af_Viewport[0] = x;
    view->af_Viewport[1] = y;
    view->af_Viewport[2] = width;
    view->af_Viewport[3] = height;
}

void WOR_ViewFollowObject(WOR_tdst_View* view) {
    // Without a followed object the camera keeps its last matrix.
    if (view->pst_Father) view->st_CameraMatrix = view->pst_Father->pst_Matrices[0];
}

int WOR_CompareVisible(LST_tdst_Node* na, LST_tdst_Node* nb) {
    const auto* a = static_cast<const OBJ_tdst_GameObject*>(na->p_Data);
    const auto* b = static_cast<const OBJ_tdst_GameObject*>(nb->p_Data);
    const OBJ_tdst_Visual* va = OBJ_pst_GetVisual(a);
    const OBJ_tdst_Visual* vb = OBJ_pst_GetVisual(b);
    // A node with nothing to draw goes behind the others. The remaining keys are, in order, the
    // type number, the blend category and the first word of the kind; types other than meshes tie
    // after the first key.
    if (!va || !va->pst_GO) return 1;
    if (!vb || !vb->pst_GO) return -1;
    const uint32_t ta = GOBJ_GetTypeNumber(va->pst_GO), tb = GOBJ_GetTypeNumber(vb->pst_GO);
    if (ta != tb) return ta < tb ? -1 : 1;
    if (ta != GOBJ_C_Type_Mesh) return 0;
    // Meshes without a material go behind those with one, so BlendCategory is reached only when
    // both have a material.
    if (!va->pst_Material) return 1;
    if (!vb->pst_Material) return -1;
    const int ca = BlendCategory(va), cb = BlendCategory(vb);
    if (ca != cb) return ca < cb ? -1 : 1;
    // Within a category the larger word comes first, which puts meshes with the same word next to
    // each other: words 5, 3, 5 end up as 5, 5, 3.
    const uint32_t wa = GOBJ_GetKindFirstWord(va->pst_GO), wb = GOBJ_GetKindFirstWord(vb->pst_GO);
    if (wa == wb) return 0;
    return wa > wb ? -1 : 1;
}

int WOR_World_Close(WOR_tdst_World* world) {
    if (!world) return 0;
    for (EffectRecord** list : {&world->pst_SceneEffects, &world->pst_ScreenEffects, &world->pst_LateEffects})
        GFX_RemoveAll(list, 0);
    Yield(0);
    TAB_tdst_PFTable* all = &world->st_AllWorldObjects;
    if (all->p_Table) {
        const int remove_yields = cLoader_Exists() && cLoader_RemovalYieldsAllowed() ? 1 : 0;
        // The end is read again on each turn because entries are removed during the walk. Free
        // slots are skipped before the pointer is used as an object.
        for (TAB_tdst_PFElem* e = all->p_Table; e < all->p_NextElem; ++e) {
            if (TAB_IsFreeSlot(e->p_Pointer)) continue;
            Yield(1);
            auto* o = static_cast<OBJ_tdst_GameObject*>(e->p_Pointer);
            // Bones, and all objects when dynamic loading is off, only lose their table entry
            // here; OBJ_GameObject_Remove is not called for them.
            if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Bone) && LOA_gb_DynamicLoading)
                OBJ_GameObject_Remove(o, remove_yields);
            TAB_PFTableRemoveElem(all, e);
        }
    }
    Yield(2);
    TAB_FreeTable(all);
    TAB_FreeTable(&world->st_ActivObjects);
    LST_FreeList(&world->st_VisibleList);
    TAB_FreeTable(&world->st_VisibleLights);
    TAB_FreeTable(&world->st_VisibleSpecial);
    WOR_FreeFlagTables(world->ast_FlagTables);
    Yield(3);
    NET_FreeNetworkList(&world->pst_Networks);
    // The record outlives this function, so freed addresses must not stay in it. WOR_World_Destroy
    // also runs the close again on a world that was closed earlier.
    world->pst_Networks = nullptr;
    if (world->pst_AllGrids) GRID_FreeWorldGrids(&world->pst_AllGrids);
    world->pst_AllGrids = nullptr;
    COL_SAP_Free(world);
    world->pst_BroadPhase = nullptr;
    OBJ_Free(world->pst_Reports);
    world->pst_Reports = nullptr;
    if (WOR_gpst_DisplayWorld == world) WOR_gpst_DisplayWorld = nullptr;
    OBJ_Free(world->pst_View);
    world->pst_View = nullptr;
    world->pst_CurrentView = nullptr;
    world->ul_NbViews = 0;
    return 0;
}

int WOR_World_Destroy(WOR_tdst_World* world) {
    if (!world) return 0;
    WOR_World_Close(world);
    OBJ_ForgetLoadedAddress(world);
    if (WOR_gpst_DisplayWorld == world) WOR_gpst_DisplayWorld = nullptr;
    if (ENG_gpst_MainDisplay && ENG_gpst_MainDisplay->pst_AttachedWorld == world)
        ENG_gpst_MainDisplay->pst_AttachedWorld = nullptr;
    WOR_FreeSectors(world);
    WOR_FreeKeyList(&world->pst_KeyList);
    // Each global is compared first, so destroying one world leaves another one current. This has
    // to happen before the record is freed.
    if (WOR_gpst_CurrentWorld == world) WOR_gpst_CurrentWorld = nullptr;
    if (WOR_gpst_DefaultWorld == world) WOR_gpst_DefaultWorld = nullptr;
    if (WOR_gpst_WorldBeingLoaded == world) WOR_gpst_WorldBeingLoaded = nullptr;
    OBJ_Free(world);
    return 0;
}

void WOR_FreeSectors(WOR_tdst_World* world) {
    // Each sector owns its notified array, which goes before the sector itself. Empty entries are
    // skipped, and the reset at the end makes a second call return here.
    if (!world->ul_NbSectors && !world->dpst_Sectors) return;
    for (uint32_t i = 0; i < world->ul_NbSectors; ++i) {
        WOR_tdst_Sector* s = world->dpst_Sectors[i];
        if (!s) continue;
        OBJ_Free(s->dpst_Notified);
        OBJ_Free(s);
    }
    OBJ_Free(world->dpst_Sectors);
    world->dpst_Sectors = nullptr;
    world->ul_NbSectors = 0;
}

void WOR_ClearEffectObjects(WOR_tdst_World* world) {
    if (!world) return;
    for (EffectRecord** list : {&world->pst_SceneEffects, &world->pst_ScreenEffects, &world->pst_LateEffects})
        GFX_ClearType16Refs(list);
}

const char* WOR_GetWorldName(WOR_tdst_World* world) { return world ? world->sz_Name : ""; }

void WOR_SetViewDisplay(WOR_tdst_World* world, int view, DisplayRecord* display) {
    // The sign is tested before the cast to unsigned. A bad index is ignored without a report.
    if (!world || view < 0 || static_cast<uint32_t>(view) >= world->ul_NbViews) return;
    world->pst_View[view].pst_Display = display;
}
