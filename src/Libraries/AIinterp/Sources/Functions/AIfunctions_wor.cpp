// World functions: loading and activating worlds, changing the world list,
// the reload request, suspending and resuming a world's objects, portals,
// key resolution and the display's cinematic bars.

#include <cstring>
#include <vector>

#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/ENGine/Sources/OBJects/OBJBoundingvolume.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstatus.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORload.h"
#include "Libraries/ENGine/Sources/WORld/WORsector.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "PCShell/PCvideo.h"
#include "PCShell/PCvideoplayer.h"

// Runs the script words that act on worlds. A handler pops its arguments from the value stack,
// last argument first, calls a body ending in _C or does the work itself, pushes a result if it
// has one and returns the node to go on with. Scripts name a world by its position in
// WOR_gst_WorldTable, and WorldAt and WorldEntry turn that number into a world or a table entry,
// or null. Suspending and resuming come as a pair that shares the kSuspended bit and the active
// tables.
#define AI_C_SrcWor "AIfunctions_wor"

namespace {

// Set on an object when the mask-wide suspend takes it out of the active tables, cleared again by
// both resume bodies.
constexpr uint32_t kSuspended = 0x4000000;
// An object carrying this bit is passed over by the mask-wide suspend; the resume bodies do not
// look at it.
constexpr uint32_t kProtected = 0x8000000;

// Slots run from p_Table up to, not including, p_NextElem, so with three slots 0 to 2 are
// accepted. A slot that was freed holds a tag instead of a pointer and must not be dereferenced,
// hence the null for it.
WOR_tdst_World* WorldAt(int32_t n) {
    TAB_tdst_PFTable& t = WOR_gst_WorldTable;
    if (!t.p_Table || n < 0 || n >= t.p_NextElem - t.p_Table) return nullptr;
    void* p = t.p_Table[n].p_Pointer;
    return TAB_IsFreeSlot(p) ? nullptr : static_cast<WOR_tdst_World*>(p);
}

// Same range and free-slot tests as WorldAt, but hands out the table entry, because the active
// flag lives in the entry and not in the world.
TAB_tdst_PFElem* WorldEntry(int32_t n) {
    TAB_tdst_PFTable& t = WOR_gst_WorldTable;
    if (!t.p_Table || n < 0 || n >= t.p_NextElem - t.p_Table) return nullptr;
    return TAB_IsFreeSlot(t.p_Table[n].p_Pointer) ? nullptr : &t.p_Table[n];
}

// The objects of a table, collected first: suspending and resuming change
// the tables being walked.
std::vector<OBJ_tdst_GameObject*> Objects(const TAB_tdst_PFTable& t) {
    std::vector<OBJ_tdst_GameObject*> out;
    // The p_Table test inside the condition ends the loop at once for a table that has no storage.
    for (const TAB_tdst_PFElem* e = t.p_Table; t.p_Table && e < t.p_NextElem; ++e) {
        if (e->p_Pointer && !TAB_IsFreeSlot(e->p_Pointer)) out.push_back(static_cast<OBJ_tdst_GameObject*>(e->p_Pointer));
    }
    return out;
}

// Reads the target pair and resets it, as every handler acting on it does.
OBJ_tdst_GameObject* TakeTarget() {
    OBJ_tdst_GameObject* o = AI_gpst_TargetGameObject;
    AI_ResetTarget();
    return o;
}

}  // namespace

// ------------------------------------------------------------------ direct bodies
int32_t WOR_GetActiveWorldIndex(WOR_tdst_World* world) {
    // The result counts active worlds only and is not a table position: with slots active,
    // inactive, active, the world in slot 2 gets 1. A null, unlisted or inactive world gives -1.
    TAB_tdst_PFTable& t = WOR_gst_WorldTable;
    int32_t index = 0;
    for (const TAB_tdst_PFElem* e = t.p_Table; world && t.p_Table && e < t.p_NextElem; ++e) {
        if (TAB_IsFreeSlot(e->p_Pointer) || !(e->ul_Flags & WOR_C_WorldTableActive)) continue;
        if (e->p_Pointer == world) return index;
        ++index;
    }
    return -1;
}

// The flag is set before the search so that WOR_GetNextActiveWorld sees the new state. The search
// and the change of display world also happen when n names no entry, in which case no flag is
// touched.
WOR_tdst_World* AI_EvalFunc_WORActivate_C(int32_t n) {
    TAB_tdst_PFElem* e = WorldEntry(n);
    if (e) e->ul_Flags |= WOR_C_WorldTableActive;
    WOR_tdst_World* w = WOR_GetNextActiveWorld(n);
    WOR_gpst_DisplayWorld = w;
    return w;
}

// Visual handles of the current world's objects are released before the new list is loaded.
int32_t AI_EvalFunc_WORChange_C(uint32_t key) {
    if (WOR_gpst_CurrentWorld) WOR_ReleaseVisualHandles(&WOR_gpst_CurrentWorld->st_AllWorldObjects);
    WOR_LoadWorldList(key, 0);
    // The loading movie the player kept open goes on in the engine's video
    // layer once the list is in.
    PCVideoPlayer* player = PCVideoPlayer::GetInstance();
    // The movie is taken out of the player before Stop, then handed on to the video layer if there
    // was one.
    plat::Movie* movie = player->TakeMovieHandle();
    player->Stop();
    if (movie) VIDEO_SetMovieHandle(movie);
    return 0;
}

// Nothing is reloaded here: the request is raised for the engine, and the returned code lets
// WORReinit end the script's run.
int32_t AI_EvalFunc_WORRequestReload_C() {
    ENG_gb_RestartRequest = 1;
    return static_cast<int32_t>(AI_C_CodeReload);
}

// Suspends the active objects that share at least one identity bit with the mask: mask 0x6 matches
// an object with 0x4, and mask 0 matches none.
void AI_EvalFunc_WORObjectsDeactivate_C(int32_t n, uint32_t mask) {
    WOR_tdst_World* w = WorldAt(n);
    if (!w) return;
    for (OBJ_tdst_GameObject* o : Objects(w->st_ActivObjects)) {
        if (!(o->ul_IdentityFlags & mask)) continue;
        // Tested as each object is reached, since the list is a copy and the steps for earlier
        // objects may have changed the status of later ones.
        if (!(o->ul_StatusFlags & OBJ_C_StatusFlag_Active) || (o->ul_StatusFlags & kProtected)) continue;
        o->ul_StatusFlags |= kSuspended;
        OBJ_RemoveFromActiveTables(o, w);
        MDF_FreezeObject(o);
    }
    // Raised even if no object matched.
    w->b_TablesChanged = 1;
}

// Walks the table of all the world's objects, since suspended ones are no longer in the active
// tables. Being suspended is not a condition: each object matching the mask goes through the same
// steps.
void AI_EvalFunc_WORObjectsActivate_C(int32_t n, uint32_t mask) {
    WOR_tdst_World* w = WorldAt(n);
    if (!w) return;
    for (OBJ_tdst_GameObject* o : Objects(w->st_AllWorldObjects)) {
        if (!(o->ul_IdentityFlags & mask)) continue;
        o->ul_StatusFlags &= ~kSuspended;
        OBJ_AddToActiveTables(o, w);
        MDF_UnfreezeObject(o);
    }
    w->b_TablesChanged = 1;
    // A pending request means the AI table is out of hierarchy order. It is sorted after the whole
    // loop, once for all added objects, and the request is cleared so that it is served once.
    if (w->b_ScriptSortRequest) {
        HIE_SortWorldByHierarchy(&w->ast_FlagTables[WOR_Table_AI]);
        w->b_ScriptSortRequest = 0;
    }
}

void AI_EvalFunc_OBJActiveListRemove_C(OBJ_tdst_GameObject* o) {
    // World 0, the one the world-wide freeze works on (an object's own world
    // record is the world file's, not the merged world whose tables run).
    WOR_tdst_World* w = o ? WorldAt(0) : nullptr;
    if (!w) return;
    // Resumes this single object with the same steps as the mask-wide resume, without looking at
    // its identity bits.
    o->ul_StatusFlags &= ~kSuspended;
    OBJ_AddToActiveTables(o, w);
    MDF_UnfreezeObject(o);
    w->b_TablesChanged = 1;
    if (w->b_ScriptSortRequest) {
        HIE_SortWorldByHierarchy(&w->ast_FlagTables[WOR_Table_AI]);
        w->b_ScriptSortRequest = 0;
    }
}

// Works in two steps: the key gives a position in the big file, and that position, not the key, is
// what the loader's address lookup takes. An unknown key comes back as BIG_C_InvalidKey, not as 0.
uint32_t AI_EvalFunc_GAMEResolveKey_C(uint32_t key) {
    const uint32_t position = BIG_ul_SearchKeyToPos(key);
    if (position == BIG_C_InvalidKey) return BIG_C_InvalidKey;
    return LOA_GetAddressFromKey(position);
}

// Turns the script's list of 32-bit engine addresses into real pointers before passing it on. A
// null list or a count of zero or less gives an empty list. The body cannot check that count fits
// the storage, so the caller must have done so. Without an object the result is -1.
int32_t AI_EvalFunc_AddPortal_C(OBJ_tdst_GameObject* o, uint32_t a, uint32_t b, const int32_t* list, int32_t count,
                                uint32_t e) {
    if (!o) return -1;
    std::vector<OBJ_tdst_GameObject*> objects;
    for (int32_t i = 0; list && i < count; ++i) {
        int32_t word;
        // Copied bytewise, so the script's storage needs no particular alignment.
        std::memcpy(&word, list + i, 4);
        objects.push_back(static_cast<OBJ_tdst_GameObject*>(plat::FromEngineAddress(static_cast<uint32_t>(word))));
    }
    return WOR_AddSectorObject(o, a, b, objects.data(), static_cast<int32_t>(objects.size()), e);
}

void AI_EvalFunc_RemovePortal_C(OBJ_tdst_GameObject* o) {
    if (o) WOR_RemoveSectorObject(o);
}

// The letterbox bars of the current display (a fraction of its height each).
void AI_EvalFunc_GFXDisplayValueSet_C(float value) {
    if (CurrentDisplay) CurrentDisplay->f_FadeValue = value;
}

// Without a current display the getter answers 0 and the setter drops its value.
float AI_EvalFunc_GFXDisplayValueGet_C() { return CurrentDisplay ? CurrentDisplay->f_FadeValue : 0.0f; }

// ------------------------------------------------------------------ table handlers
AI_Node* AI_EvalFunc_WORLoad(AI_Node* node) {
    const uint32_t key = static_cast<uint32_t>(AI_TakeInt());
    WOR_tdst_World* w = WOR_ActivateWorld(key, 1);
    // Pushes the rank among active worlds, or -1 on failure. It equals the table position other
    // words expect only while all slots before it are active.
    AI_PushInt(WOR_GetActiveWorldIndex(w));
    return node + 1;
}

AI_Node* AI_EvalFunc_WORActivate(AI_Node* node) {
    AI_EvalFunc_WORActivate_C(AI_TakeInt());
    return node + 1;
}

// Clears the flag alone; the display world stays as it was.
AI_Node* AI_EvalFunc_WORDeactivate(AI_Node* node) {
    TAB_tdst_PFElem* e = WorldEntry(AI_TakeInt());
    if (e) e->ul_Flags &= ~WOR_C_WorldTableActive;
    return node + 1;
}

AI_Node* AI_EvalFunc_WORObjectGet(AI_Node* node) {
    // The object index lies on top of the world index. If either is out of range the script gets
    // 0.
    const int32_t i = AI_TakeInt();
    WOR_tdst_World* w = WorldAt(AI_TakeInt());
    uint32_t value = 0;
    if (w && w->st_AllWorldObjects.p_Table && i >= 0 &&
        i < w->st_AllWorldObjects.p_NextElem - w->st_AllWorldObjects.p_Table) {
        void* p = w->st_AllWorldObjects.p_Table[i].p_Pointer;
        // A free slot keeps its tag: the script sees what the table holds.
        value = (p && !TAB_IsFreeSlot(p)) ? plat::ToEngineAddress(p) : static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
    }
    AI_PushInt(static_cast<int32_t>(value));
    return node + 1;
}

AI_Node* AI_EvalFunc_WORStub(AI_Node* node) {
    // Both arguments must still leave the stack, or later words would find them in place of their
    // own.
    AI_Drop(2);
    return node + 1;
}

AI_Node* AI_EvalFunc_WORChange(AI_Node* node) {
    AI_PushInt(AI_EvalFunc_WORChange_C(static_cast<uint32_t>(AI_TakeInt())));
    return node + 1;
}

// Returns a code node in place of the next node, so the script does not run on past this word.
AI_Node* AI_EvalFunc_WORReinit(AI_Node*) {
    if (AI_gi_FunctionStackLevel != 0) {
        AI_RunFail(AI_C_SrcWor, 405, "AI_gi_FunctionStackLevel == 0",
                   "The function [WORReinit] cannot be use inside a function");
    }
    return AI_CodeNode(static_cast<uintptr_t>(AI_EvalFunc_WORRequestReload_C()));
}

AI_Node* AI_EvalFunc_WORObjectsDeactivate(AI_Node* node) {
    // Popped in its own statement: C++ leaves the order in which call arguments are evaluated
    // open, and two pops in one call could swap mask and world.
    const uint32_t mask = static_cast<uint32_t>(AI_TakeInt());
    AI_EvalFunc_WORObjectsDeactivate_C(AI_TakeInt(), mask);
    return node + 1;
}

AI_Node* AI_EvalFunc_WORObjectsActivate(AI_Node* node) {
    const uint32_t mask = static_cast<uint32_t>(AI_TakeInt());
    AI_EvalFunc_WORObjectsActivate_C(AI_TakeInt(), mask);
    return node + 1;
}

AI_Node* AI_EvalFunc_WORCurrentIndexGet(AI_Node* node) {
    TAB_tdst_PFTable& t = WOR_gst_WorldTable;
    const int32_t count = t.p_Table ? static_cast<int32_t>(t.p_NextElem - t.p_Table) : 0;
    const int32_t i = WOR_GetWorldTableIndex(WOR_gpst_CurrentWorld);
    // A current world that is not in the table gives the slot count, for instance 3 for three
    // slots, an index WorldAt answers with null.
    AI_PushInt(i < 0 ? count : i);
    return node + 1;
}

AI_Node* AI_EvalFunc_WORBackgroundColorSet(AI_Node* node) {
    const int32_t colour = AI_TakeInt();
    WOR_tdst_World* w = WorldAt(AI_TakeInt());
    if (w) w->ul_BackgroundColor = static_cast<uint32_t>(colour);
    return node + 1;
}

AI_Node* AI_EvalFunc_WORBackgroundColorGet(AI_Node* node) {
    WOR_tdst_World* w = WorldAt(AI_TakeInt());
    // 0 stands both for a missing world and for a colour of 0.
    AI_PushInt(w ? static_cast<int32_t>(w->ul_BackgroundColor) : 0);
    return node + 1;
}

AI_Node* AI_EvalFunc_WORPairStore(AI_Node* node) {
    AI_Drop(2);
    return node + 1;
}

AI_Node* AI_EvalFunc_GAMEResolveKey(AI_Node* node) {
    const uint32_t address = AI_EvalFunc_GAMEResolveKey_C(static_cast<uint32_t>(AI_TakeInt()));
    // The address is tagged as a game object, so that the script can use it as one.
    AI_PushWord(address, AI_C_TypeIndex_GameObject);
    return node + 1;
}

AI_Node* AI_EvalFunc_AddPortal(AI_Node* node) {
    OBJ_tdst_GameObject* o = TakeTarget();
    // Arguments come off in reverse: e, count, list, b, a.
    const uint32_t e = static_cast<uint32_t>(AI_TakeInt());
    const int32_t count = AI_TakeInt();
    // The list is an integer array passed by reference: its entry names
    // the first element.
    const AI_tdst_StackEntry list = AI_TakeEntry();
    const uint32_t b = static_cast<uint32_t>(AI_TakeInt());
    const uint32_t a = static_cast<uint32_t>(AI_TakeInt());
    if (!o || !o->pst_BV || OBJ_BV_GetType(o->pst_BV) != OBJ_C_BV_Sphere) {
        AI_RunFail(AI_C_SrcWor, 665, "OBJ_BV_IsSphere(pst_GO->pst_BV)", "AddPortal: Object must have a spherical BV");
    }
    // The count comes from the script: the list is read only inside the
    // storage it lies in.
    const int32_t n = count > 0 ? count : 0;
    // The product is formed in 64 bits: a count of 0x40000000 times 4 would wrap to 0 in 32 bits
    // and pass the test.
    if (uint64_t{static_cast<uint32_t>(n)} * 4 > AI_RoomAt(list.p_Value)) AI_BadAddress(__LINE__, "portal object list");
    AI_EvalFunc_AddPortal_C(o, a, b, static_cast<const int32_t*>(list.p_Value), n, e);
    return node + 1;
}

AI_Node* AI_EvalFunc_RemovePortal(AI_Node* node) {
    AI_EvalFunc_RemovePortal_C(TakeTarget());
    return node + 1;
}

AI_Node* AI_EvalFunc_GFXDisplayValueSet(AI_Node* node) {
    AI_EvalFunc_GFXDisplayValueSet_C(AI_TakeFloat());
    return node + 1;
}

AI_Node* AI_EvalFunc_GFXDisplayValueGet(AI_Node* node) {
    AI_PushFloat(AI_EvalFunc_GFXDisplayValueGet_C());
    return node + 1;
}

AI_Node* AI_EvalFunc_WORPlayerWorldKeyGet(AI_Node* node) {
    OBJ_tdst_GameObject* player = AI_gpst_MainActors[0];
    // Gives 0 when there is no first main actor or it belongs to no world.
    AI_PushInt(player && player->pst_World ? static_cast<int32_t>(player->pst_World->h_Key) : 0);
    return node + 1;
}
