/*
 * Keeps one merged world, the super world, filled with the worlds that the current world list
 * names. WOR_LoadUniverse comes first: it creates the super world, the loader when dynamic loading
 * is on, and the global script instance. WOR_LoadWorldList then turns a list into a set of world
 * keys, removes loaded worlds outside it, merges the new ones, resolves objects and attaches the
 * display. WOR_gpst_LoadedWorldKeys carries what is merged from one list to the next, while a
 * world count and a flag in each object let worlds share objects. The world table gives worlds
 * stable indices.
 */
#include <algorithm>
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include <cstdio>
#include <cstring>
#include <vector>

#include "Extern/Base/common/src/base/exception.h"
#include "Libraries/Sdk/Sources/TABles/TABptr.h"
#include "Extern/Ruxa/engine/common/src/sndldbnk.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPtextures.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "Libraries/GraphicDK/Sources/RLIst/RLIlist.h"
#include "Libraries/GraphicDK/Sources/GFX/GFX.h"
#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_region.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/ENGine/Sources/COLlision/COLview.h"
#include "Libraries/ENGine/Sources/GRId/GRI.h"
#include "Libraries/ENGine/Sources/ENGine/ENGinit.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/ENGine/Sources/NETworks/NET.h"
#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstatus.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/Text/TEXTload.h"
#include "Libraries/ENGine/Sources/WORld/WORload.h"
#include "Libraries/ENGine/Sources/WORld/WORsector.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/ENGine/Sources/WORld/WORworld.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGread.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/INOut/INOjoystick.h"
#include "PCShell/PClog.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/GraphicDK/Sources/TEXT/TXO.h"

TAB_tdst_PFTable WOR_gst_WorldTable = {};
WOR_tdst_World* WOR_gpst_SuperWorld = nullptr;
int32_t WOR_gi_SuperWorldCounter = 0;
// Keys of the worlds merged at present. Renewed together with the super world, and compared with
// the next list's set to find what leaves and what arrives.
std::vector<BIG_KEY>* WOR_gpst_LoadedWorldKeys = nullptr;
BIG_KEY WOR_gul_MainWorldKey = BIG_C_InvalidKey;
TAB_tdst_KeyArray WOR_gst_WorldListIndex = {};
// Set until the first list is loaded here; after that a list goes to the loader if there is one.
uint32_t WOR_gb_FirstList = 1;
uint32_t WOR_gb_ResetScripts = 1;
// List whose sound bank set was requested last; BIG_C_InvalidKey means there is no earlier set to
// unload.
BIG_KEY WOR_gul_ListBankSetKey = BIG_C_InvalidKey;
uint32_t WOR_gul_LoadCounter = 0;
uint32_t WOR_gb_ListChanged = 0;
OBJ_tdst_GameObject* AI_gpst_MainActors[2] = {nullptr, nullptr};

namespace {

constexpr const char* kSource = "Libraries\\ENGine\\Sources\\WORld\\WORDynLoad";

uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

bool Contains(const std::vector<BIG_KEY>& v, BIG_KEY key) {
    return std::find(v.begin(), v.end(), key) != v.end();
}

bool KnownToArchive(BIG_KEY key) {
    uint32_t position;
    return key != 0 && key != BIG_C_InvalidKey && BIG_b_FindKey(key, &position);
}

// The entries of one list file: its sub-lists in file order and its main
// world as far as the file itself tells.
struct ListFile {
    std::vector<BIG_KEY> sublists;
    BIG_KEY main = BIG_C_InvalidKey;
};

// Reads a list (the next file of the stream, in a stream) and adds its
// worlds to the set. False when the archive lacks the list.
bool ReadListFile(BIG_KEY list_key, WOR_tdst_KeySet* set, ListFile* out) {
    uint32_t position = list_key;
    // While a stream is read its files come in sequence and the key is passed on as it is;
    // otherwise it is first turned into a position. Getting the key itself back counts as a failed
    // lookup only if KnownToArchive agrees.
    if (!LOA_IsSpeedModeReading()) {
        position = BIG_ul_SearchKeyToPos(list_key);
        if (position == list_key && !KnownToArchive(list_key)) {
            char text[96];
            std::snprintf(text, sizeof text, "Invalid key (%08X) found WOR_ExpandWorldList", list_key);
            ERR_AssertFailed(0, kSource, 206, "0", text, nullptr, 1);
        }
    }
    uint32_t length = 0;
    const uint8_t* data = BIG_pc_ReadFileInGlobalBuffer(position, &length, 1);
    // The division drops an incomplete entry at the end, and a failed read counts as an empty
    // list.
    const uint32_t n = data ? length / WOR_C_WolEntrySize : 0;
    for (uint32_t i = 0; i < n; ++i) {
        const BIG_KEY key = Load32(data + i * WOR_C_WolEntrySize);
        const uint32_t type = Load32(data + i * WOR_C_WolEntrySize + 4);
        if (type == WOR_C_TypeWol) {
            // A list that names itself is skipped. A real sub-list clears the main world seen so
            // far, because the last entry decides: world A followed by list L leaves the choice to
            // L, while L followed by A makes it A.
            if (key != list_key) {
                out->sublists.push_back(key);
                out->main = BIG_C_InvalidKey;
            }
        } else if (type == WOR_C_TypeWow) {
            set->insert(key);
            out->main = key;
        }
    }
    return true;
}

// Key 0x1234 gives 0x00001234, ten characters and the closing zero, which fit the 16 bytes.
void BankSetName(char (&name)[16], BIG_KEY key) { std::snprintf(name, sizeof name, "0x%08x", key); }

// Loads one world of the list from its stream and merges it.
void LoadAndMerge(BIG_KEY key) {
    // The world and its textures are both read before the stream is closed. The key is recorded
    // only when a world came back, so a failed one is tried again by the next list that names it.
    LOA_BeginSpeedMode(key, 0);
    WOR_tdst_World* world = WOR_LoadWorldForList(key);
    if (world) MergeWorld(WOR_gpst_SuperWorld, world);
    DSP_LoadWorldTextures(ENG_gpst_MainDisplay, world);
    LOA_EndSpeedMode();
    if (!world) return;
    WOR_gpst_LoadedWorldKeys->push_back(key);
    if (LOA_gb_DynamicLoading && WOR_gpst_Loader) WOR_gpst_Loader->NoteMergedWorld(key);
}

template <class Fn>
void ForEachObject(TAB_tdst_PFTable* table, Fn fn) {
    if (!table->p_Table) return;
    // p_NextElem ends the used part, inside which slots can be free. fn must not make the table
    // grow, since e points straight into it.
    for (TAB_tdst_PFElem* e = table->p_Table; e < table->p_NextElem; ++e) {
        if (TAB_IsFreeSlot(e->p_Pointer)) continue;
        fn(static_cast<OBJ_tdst_GameObject*>(e->p_Pointer));
    }
}

}  // namespace

// ------------------------------------------------------------------ loaded worlds

WOR_tdst_World* WOR_pst_GetLoadedWorld(BIG_KEY world_key) {
    if (world_key == 0 || world_key == BIG_C_InvalidKey) return nullptr;
    // Whatever is loaded under the key is taken for a world, so only world keys may be passed.
    return static_cast<WOR_tdst_World*>(OBJ_p_LoadedForKey(world_key));
}

// ------------------------------------------------------------------ module

void WOR_InitModule() {
    AI_gpst_GlobalInstance = nullptr;
    TAB_FreeTable(&WOR_gst_WorldTable);
    WOR_gst_WorldTable = {};
    // Scripts name worlds by their index in this table: never compacted.
    TAB_PFTableInit(&WOR_gst_WorldTable, WOR_C_WorldTableSize, 1.0f);
    WOR_guc_PendingWorldChange = 0;
}

void WOR_CloseModule() {
    WOR_CloseUniverse();
    WOR_FreeWorldListIndex();
}

// ------------------------------------------------------------------ universe

// The saved variables of the global script go into the 200 bytes of the
// save buffer before its factory size: a model with more is refused.
static void WOR_CheckGlobalSavedVars(const AI_Instance* global) {
    const AI_Model* model = global ? global->pst_Model : nullptr;
    // Without an instance, a model or a variable set there is nothing to save, and the check
    // passes.
    if (!model || !model->pst_VarSet) return;
    const uint64_t size = AI_SavedVarsSize(model->pst_VarSet);
    if (size <= AI_C_SaveVarsSize) return;
    char detail[96];
    std::snprintf(detail, sizeof detail, "model %08X: %llu bytes of saved variables",
                  static_cast<unsigned>(LOA_GetKeyFromAddress(plat::ToEngineAddress(model))),
                  static_cast<unsigned long long>(size));
    AI_LoadFail(__LINE__, "AI_SavedVarsSize(pst_VarSet) <= 200", "The saved variables of the global model do not fit the save buffer", detail);
}

void WOR_LoadUniverse(BIG_KEY key) {
    // The old loader and super world go before the global instance is freed, and the new super
    // world stands before the new instance loads. BIG_C_InvalidKey gives no global instance, but
    // the super world is still created.
    WOR_CloseDynamicLoading();
    if (AI_gpst_GlobalInstance) AI_FreeInstance(AI_gpst_GlobalInstance, 0);
    AI_gpst_GlobalInstance = nullptr;
    WOR_gpst_DisplayWorld = nullptr;
    WOR_guc_PendingWorldChange = 254;

    WOR_SetSuperWorld(WOR_CreateSuperWorld());

    LOA_BeginSpeedMode(key, 0);
    AI_gpst_GlobalInstance = key == BIG_C_InvalidKey ? nullptr : AI_pst_LoadInstance(key);
    LOA_EndSpeedMode();
    WOR_CheckGlobalSavedVars(AI_gpst_GlobalInstance);
}

void WOR_CloseUniverse() {
    WOR_CloseDynamicLoading();
    if (AI_gpst_GlobalInstance) AI_FreeInstance(AI_gpst_GlobalInstance, 0);
    AI_gpst_GlobalInstance = nullptr;
    WOR_gpst_DisplayWorld = nullptr;
    WOR_guc_PendingWorldChange = 254;
    // Freed last, because WOR_CloseDynamicLoading still removes the super world from this table.
    // WOR_CreateSuperWorld sets the table up again when it finds none.
    TAB_FreeTable(&WOR_gst_WorldTable);
}

WOR_tdst_World* WOR_CreateSuperWorld() {
    if (!WOR_gst_WorldTable.p_Table) TAB_PFTableInit(&WOR_gst_WorldTable, WOR_C_WorldTableSize, 1.0f);
    WOR_tdst_World* world = WOR_World_Create();
    WOR_InitObjectTables(world, WOR_C_SuperWorldObjects, 1);
    TAB_PushPair(&WOR_gst_WorldTable, world, 0);
    // The counter is not reset between universes, so successive merged worlds are named SuperWorld
    // 0, SuperWorld 1 and so on.
    std::snprintf(world->sz_Name, sizeof world->sz_Name, "SuperWorld %d", WOR_gi_SuperWorldCounter);
    ++WOR_gi_SuperWorldCounter;
    // The new merged world is empty, so no key of the one before may survive: WOR_LoadWorldList
    // would skip that world as already loaded.
    delete WOR_gpst_LoadedWorldKeys;
    WOR_gpst_LoadedWorldKeys = new std::vector<BIG_KEY>;
    WOR_gpst_LoadedWorldKeys->reserve(WOR_C_LoadedKeysRoom);
    if (LOA_gb_DynamicLoading) WOR_CreateLoader(world);
    return world;
}

void WOR_SetSuperWorld(WOR_tdst_World* world) {
    WOR_gpst_SuperWorld = world;
    // Objects taken out of the merged world also leave its tables and links.
    WOR_gpst_DefaultWorld = world;
}

WOR_tdst_World* WOR_GetSuperWorld() { return WOR_gpst_SuperWorld; }

void WOR_CloseDynamicLoading() {
    delete WOR_gpst_LoadedWorldKeys;
    WOR_gpst_LoadedWorldKeys = nullptr;
    if (cLoader* loader = WOR_gpst_Loader) {
        // The loader must be idle and shut down before the world it fills is destroyed below. Its
        // destructor is called by hand because the block goes back through OBJ_Free.
        loader->WaitUntilLoaded();
        loader->Shutdown();
        loader->~cLoader();
        OBJ_Free(loader);
        WOR_gpst_Loader = nullptr;
    }
    if (WOR_gpst_SuperWorld) {
        // The world table must not keep the destroyed world: the engine
        // update and the restart walk every entry.
        TAB_PFTableRemove(&WOR_gst_WorldTable, WOR_gpst_SuperWorld);
        WOR_World_Destroy(WOR_gpst_SuperWorld);
    }
    // With this cleared, WOR_LoadWorldList returns null until another super world is set.
    WOR_gpst_SuperWorld = nullptr;
    WOR_gpst_DefaultWorld = nullptr;
    WOR_gpst_CurrentWorld = nullptr;
}

// ------------------------------------------------------------------ world lists

BIG_KEY WOR_ExpandWorldList(BIG_KEY list_key, WOR_tdst_KeySet* set) {
    // Expanded with a stack of our own rather than by recursion: the loader
    // thread expands too, on a small stack, and a chain of lists is only
    // bounded by the archive. The stack is also the path that tells a cycle.
    struct Frame {
        BIG_KEY key;
        ListFile file;
        size_t next = 0;
        BIG_KEY last = BIG_C_InvalidKey;  // result of the last sub-list
    };
    std::vector<Frame> path;
    BIG_KEY result = BIG_C_InvalidKey;

    // A list is read in full before its sub-lists, and each sub-list with everything below it
    // before the next. In a stream ReadListFile takes the next file, so this order has to match
    // the order of the files there.
    auto open = [&](BIG_KEY key) -> bool {
        Frame f;
        f.key = key;
        if (!ReadListFile(key, set, &f.file)) return false;
        path.push_back(std::move(f));
        return true;
    };
    // The list's own main world wins, otherwise the result of its last sub-list. If list A names B
    // and then C, and C ends with world c, A yields c, although the worlds of B are in the set
    // too.
    auto finish = [](const Frame& f) { return f.file.main != BIG_C_InvalidKey ? f.file.main : f.last; };

    if (!open(list_key)) return 0;
    while (!path.empty()) {
        Frame& f = path.back();
        if (f.next < f.file.sublists.size()) {
            // next moves on before open is called, because pushing a frame can move the others in
            // memory and leave f dangling.
            const BIG_KEY sub = f.file.sublists[f.next++];
            // Only lists still being expanded count as a cycle. One that was finished earlier may
            // be named again and is then expanded once more.
            const bool on_path =
                std::any_of(path.begin(), path.end(), [sub](const Frame& p) { return p.key == sub; });
            if (on_path) {
                PC_LogPrintf("[Error] WOR_ExpandWorldList() - World list 0x%08X names world list 0x%08X, "
                             "which names it back: the cycle is refused\n",
                             f.key, sub);
                PC_DebugPrintf("World list 0x%08X names world list 0x%08X, which names it back\n", f.key, sub);
                // KnownToArchive refuses 0, so a list that ends on a refused sub-list and has no
                // main world of its own yields none. A later sub-list overwrites this value.
                f.last = 0;
                continue;
            }
            open(sub);
            continue;
        }
        result = finish(f);
        path.pop_back();
        if (!path.empty()) path.back().last = result;
    }
    return result;
}

WOR_tdst_World* WOR_LoadWorldList(BIG_KEY list_key, int stream_open) {
    if (!WOR_gpst_SuperWorld) return nullptr;  // no universe loaded
    DSP_ResetWorldTexturePass(ENG_gpst_MainDisplay);
    // Only a loader takes over the later lists; without one every list loads
    // here (forwarding would come straight back).
    if (!WOR_gb_FirstList && LOA_gb_DynamicLoading && WOR_gpst_Loader) {
        WOR_RequestWorldList(list_key);
        // The result is the super world here too, not the main world that WOR_RequestWorldList
        // hands back.
        return WOR_gpst_SuperWorld;
    }
    WOR_gb_FirstList = 0;

    PC_LogPrintf("===========================Loading WOL: 0X%X===========================\n", list_key);
    ++WOR_gul_LoadCounter;
    WOR_gb_ListChanged = 1;

    // The display and the per-list tables let go before worlds are removed below;
    // ENG_AttachWorldToDisplay connects the display again near the end.
    if (ENG_gpst_MainDisplay) DSP_DetachWorld(ENG_gpst_MainDisplay);
    GFX_CloseModule();
    DSP_FreeLineList();
    TXO_ResetKeyTable();
    AI_RegionRegistryClear();
    RLIST_Reset();
    // The argument 0 releases the banks of the old list but keeps the common ones. The texts of
    // the new main world are loaded further down.
    TEXT_FreeAllBanks(0);
    AI_DestroyedListReset();
    ENG_ResetInputGlobals();
    if (WOR_gb_ResetScripts) {
        AI_ResetDynAIFunctions();
        WOR_gb_ResetScripts = 0;
    }

    WOR_tdst_KeySet set;
    // The index is consulted only while a stream is being read, and a list it does not hold is
    // expanded from its files. The last key of a record is the main world: for A, B, C it is C.
    const WOR_tdst_ListIndexRecord* record = LOA_IsSpeedModeReading() ? WOR_FindListInIndex(list_key) : nullptr;
    if (record) {
        for (uint32_t i = 0; i < record->ul_NbWorlds; ++i) set.insert(record->pul_Keys[i]);
        WOR_gul_MainWorldKey = record->ul_NbWorlds ? record->pul_Keys[record->ul_NbWorlds - 1] : BIG_C_InvalidKey;
    } else {
        if (!stream_open) {
            // Without an open stream, the list's own is opened for the expansion alone;
            // LoadAndMerge opens one for each world later.
            LOA_SetAcceptAnyStreamKey(1);
            LOA_BeginSpeedMode(list_key, 0);
        }
        WOR_gul_MainWorldKey = WOR_ExpandWorldList(list_key, &set);
        if (!stream_open) {
            LOA_EndSpeedMode();
            LOA_SetAcceptAnyStreamKey(0);
        }
    }
    const BIG_KEY main_key = WOR_gul_MainWorldKey;
    std::vector<BIG_KEY>& loaded = *WOR_gpst_LoadedWorldKeys;

    // Worlds leaving.
    for (auto it = loaded.begin(); it != loaded.end();) {
        WOR_tdst_World* world = set.count(*it) ? nullptr : WOR_pst_GetLoadedWorld(*it);
        if (!world) {
            ++it;
            continue;
        }
        // Removal must come before destruction: it walks the world's object table and networks,
        // and takes objects that other loaded worlds share out of that table.
        WOR_RemoveWorld(WOR_gpst_SuperWorld, world);
        WOR_World_Destroy(world);
        OBJ_ForgetLoadedAddress(world);
        it = loaded.erase(it);
    }
    // Worlds arriving, the main world last.
    for (BIG_KEY key : set) {
        if (key == main_key || Contains(loaded, key) || !KnownToArchive(key) || WOR_pst_GetLoadedWorld(key)) continue;
        LoadAndMerge(key);
    }
    // Each merge overwrites the matrix, background colour and fade threshold of the super world,
    // so the main world has to come last for its own to remain.
    if (KnownToArchive(main_key) && !WOR_pst_GetLoadedWorld(main_key)) LoadAndMerge(main_key);

    if (RUXA_IsSoundOn() && list_key != WOR_gul_ListBankSetKey) {
        char name[16];
        BankSetName(name, list_key);
        // With no earlier set there is only a load to wait for. The loop drives the bank manager
        // itself and blocks while the state is 2; a null request is not waited for.
        if (WOR_gul_ListBankSetKey == BIG_C_InvalidKey) {
            SND_tdst_BankSet* load = SND_fn_pRequestBankSetLoad(name, 1);
            SND_fn_vCommitBankSetRequests();
            while (load && SND_fn_lGetBankSetLoadState(load) == 2) SND_fn_vUpdateBankManager();
        } else {
            char old_name[16];
            BankSetName(old_name, WOR_gul_ListBankSetKey);
            // The unload and the load are committed together, and the loop below ends once neither
            // is in progress.
            SND_tdst_BankSet* unload = SND_fn_pRequestBankSetUnload(old_name, 1);
            SND_tdst_BankSet* load = SND_fn_pRequestBankSetLoad(name, 1);
            SND_fn_vCommitBankSetRequests();
            while ((load && SND_fn_lGetBankSetLoadState(load) == 2) ||
                   (unload && SND_fn_lGetBankSetUnloadState(unload) == 1)) {
                SND_fn_vUpdateBankManager();
            }
        }
        // Recorded whatever came of the requests, so loading the same list again does not ask for
        // its set a second time.
        WOR_gul_ListBankSetKey = list_key;
    }

    WOR_tdst_World* main_world = WOR_pst_GetLoadedWorld(main_key);
    if (AI_gpst_MainActors[0]) AI_gpst_MainActors[0]->pst_World = main_world;
    // A main world kept from the list before was not merged again: the look
    // of the world merged last (the leaving list's) would stay.
    if (main_world) WOR_TakeWorldLook(WOR_gpst_SuperWorld, main_world);

    std::sort(loaded.begin(), loaded.end());
    WOR_gpst_CurrentWorld = WOR_gpst_SuperWorld;
    WOR_PrepareWorld(WOR_gpst_SuperWorld);
    WOR_gpst_SuperWorld->b_TablesChanged = 1;

    if (KnownToArchive(main_key)) {
        // A main world that is known but failed to load gives BIG_C_InvalidKey, for which no list
        // texts are loaded.
        TEXT_gul_CurrentListKey = main_world ? main_world->h_TextKey : BIG_C_InvalidKey;
        TEXT_LoadListTexts(TEXT_gul_CurrentListKey);
    }
    if (WOR_gpst_SuperWorld->pst_View && WOR_gpst_SuperWorld->ul_NbViews &&
        WOR_gpst_SuperWorld->pst_View[0].pst_Display) {
        DSP_DriverRequest(WOR_gpst_SuperWorld->pst_View[0].pst_Display, 35, 0);
    }

    ENG_gb_ForceDisplayAttach = 1;
    // Runs after the last merge, when the objects of the arriving worlds are in the super world
    // and can be found from one another.
    WOR_ResolveLoadedObjects(WOR_gpst_SuperWorld);
    AI_ResolveDynAINodes();
    BIG_FreeGlobalBuffers();

    if (!EventTrackPlayerManager::IsRecording() && !EventTrackPlayerManager::IsRewinding()) {
        EventTrackPlayerManager::StartRecording();
    }

    WOR_gpst_DisplayWorld = WOR_gpst_SuperWorld;
    if (ENG_gpst_MainDisplay) ENG_AttachWorldToDisplay(ENG_gpst_MainDisplay);
    WOR_MarkObjectsLive(WOR_gpst_SuperWorld);
    DSP_ResetWorkBufferColors();
    return WOR_gpst_SuperWorld;
}

WOR_tdst_World* WOR_RequestWorldList(BIG_KEY list_key) {
    WOR_ForgetCurrentSector();
    if (LOA_gb_DynamicLoading && WOR_gpst_Loader) {
        WOR_tdst_World* main = WOR_gpst_Loader->RequestList(list_key);
        // Presses made during the wait are not reported late.
        INO_UpdateButtons();
        return main;
    }
    WOR_LoadWorldList(list_key, 0);
    // This is the main world, not the super world that WOR_LoadWorldList returns, and it is null
    // when the main world is not loaded.
    return WOR_pst_GetLoadedWorld(WOR_gul_MainWorldKey);
}

// ------------------------------------------------------------------ merging

void WOR_TakeWorldLook(WOR_tdst_World* super_world, const WOR_tdst_World* world) {
    std::memcpy(&super_world->st_Matrix, &world->st_Matrix, sizeof(MATH_tdst_Matrix));
    super_world->ul_BackgroundColor = world->ul_BackgroundColor;
    super_world->l_FadeThreshold = world->l_FadeThreshold;
}

void MergeWorld(WOR_tdst_World* super_world, WOR_tdst_World* world) {
    // Objects already merged are marked first, so that one the new world shares with them is
    // counted below but not added twice.
    ForEachObject(&super_world->st_AllWorldObjects,
                  [](OBJ_tdst_GameObject* o) { o->uc_ControlFlags |= OBJ_C_ControlFlag_InSuperWorld; });
    cLoader_Yield("MergeWorld", 0, 0);

    TAB_tdst_PFTable* table = &world->st_AllWorldObjects;
    // By index: the merged world's table may grow while objects are added.
    const ptrdiff_t used = table->p_Table ? table->p_NextElem - table->p_Table : 0;
    for (ptrdiff_t i = 0; i < used; ++i) {
        void* p = table->p_Table[i].p_Pointer;
        if (TAB_IsFreeSlot(p)) continue;
        auto* o = static_cast<OBJ_tdst_GameObject*>(p);
        // Counts the merged worlds that hold the object. One held by A and B reaches 1 with A,
        // which adds it, and 2 with B, which skips it; WOR_RemoveWorld counts back and takes it
        // out at 0.
        ++o->l_WorldCount;
        // A shared object loses its owner when the owning world is removed; the next merged world
        // that holds it takes over.
        if (!o->pst_World) o->pst_World = world;
        if (o->uc_ControlFlags & OBJ_C_ControlFlag_InSuperWorld) continue;
        o->pst_World = world;
        OBJ_AddToWorld(super_world, o, 0);
        cLoader_Yield("MergeWorld", 1, 0);
        o->uc_ControlFlags |= OBJ_C_ControlFlag_InSuperWorld;
    }

    WOR_TakeWorldLook(super_world, world);

    auto* mine = static_cast<NET_tdst_NetworkList*>(super_world->pst_Networks);
    auto* theirs = static_cast<NET_tdst_NetworkList*>(world->pst_Networks);
    // The super world needs an array of its own, since later merges reallocate it and removals
    // reorder it. The networks themselves are shared by pointer.
    if (!mine && theirs && theirs->ul_NbNetworks) {
        auto* copy = OBJ_New<NET_tdst_NetworkList>();
        copy->dpst_Networks = OBJ_Duplicate(theirs->dpst_Networks, theirs->ul_NbNetworks);
        copy->ul_NbNetworks = theirs->ul_NbNetworks;
        super_world->pst_Networks = copy;
    } else if (mine && theirs) {
        // Marks the networks of earlier merges and leaves the arriving ones unmarked, which tells
        // the two apart. The last branch does the same when the new world has no network list.
        for (uint32_t i = 0; i < mine->ul_NbNetworks; ++i) {
            if (mine->dpst_Networks[i]) mine->dpst_Networks[i]->ul_Flags |= NET_C_Flag_AlreadyMerged;
        }
        if (theirs->ul_NbNetworks) {
            // With 3 networks here and 2 arriving, the array grows to 5 and the new pointers take
            // places 3 and 4.
            const uint32_t count = mine->ul_NbNetworks + theirs->ul_NbNetworks;
            auto** grown = static_cast<NET_tdst_Network**>(
                mine->dpst_Networks ? OBJ_p_Realloc(mine->dpst_Networks, count * sizeof(NET_tdst_Network*))
                                    : OBJ_p_Alloc(count * sizeof(NET_tdst_Network*)));
            std::memcpy(grown + mine->ul_NbNetworks, theirs->dpst_Networks,
                        theirs->ul_NbNetworks * sizeof(NET_tdst_Network*));
            mine->dpst_Networks = grown;
            mine->ul_NbNetworks = count;
        }
    } else if (mine && mine->ul_NbNetworks) {
        for (uint32_t i = 0; i < mine->ul_NbNetworks; ++i) {
            if (mine->dpst_Networks[i]) mine->dpst_Networks[i]->ul_Flags |= NET_C_Flag_AlreadyMerged;
        }
    }

    if (world->pst_AllGrids) GRID_AddWorldGrids(static_cast<GRID_tdst_GridList*>(world->pst_AllGrids));
}

void WOR_RemoveWorld(WOR_tdst_World* super_world, WOR_tdst_World* world) {
    if (world->pst_Volumes) {
        COL_FreeWorldDrawables(static_cast<COL_tdst_DrawableList*>(world->pst_Volumes));
        OBJ_Free(world->pst_Volumes);
        world->pst_Volumes = nullptr;
    }
    LOA_ForgetAddressInHandles(world);
    // Keeps the table from being compacted while objects are taken out of it. The loop goes by
    // index and would miss entries that moved.
    world->st_AllWorldObjects.f_CompactRatio = 1.0f;

    TAB_tdst_PFTable* table = &world->st_AllWorldObjects;
    const ptrdiff_t used = table->p_Table ? table->p_NextElem - table->p_Table : 0;
    for (ptrdiff_t i = 0; i < used; ++i) {
        void* p = table->p_Table[i].p_Pointer;
        if (TAB_IsFreeSlot(p)) continue;
        auto* o = static_cast<OBJ_tdst_GameObject*>(p);
        --o->l_WorldCount;
        cLoader_Yield("WOR_RemoveWorld", 0, 0);
        // Another merged world still holds the object, so it leaves only this world's table and
        // stays in the super world. Clearing the owner keeps it from pointing at a world about to
        // be destroyed.
        if (o->l_WorldCount > 0) {
            OBJ_RemoveFromWorld(world, o);
            if (o->pst_World == world) o->pst_World = nullptr;
        } else {
            // The last holder is leaving, so the object goes out of the super world and its
            // collision structure. The cleared flag lets a later merge add it again.
            OBJ_RemoveFromWorld(super_world, o);
            COL_SAP_RemoveObject(o, super_world);
            o->uc_ControlFlags &= static_cast<uint8_t>(~OBJ_C_ControlFlag_InSuperWorld);
        }
        cLoader_Yield("WOR_RemoveWorld", 1, 0);
    }

    auto* mine = static_cast<NET_tdst_NetworkList*>(super_world->pst_Networks);
    auto* theirs = static_cast<NET_tdst_NetworkList*>(world->pst_Networks);
    if (mine && theirs && theirs->ul_NbNetworks) {
        for (uint32_t t = 0; t < theirs->ul_NbNetworks; ++t) {
            for (uint32_t i = 0; i < mine->ul_NbNetworks;) {
                if (mine->dpst_Networks[i] == theirs->dpst_Networks[t]) {
                    // The last pointer fills the gap and i stays, so the moved one is tested too:
                    // removing a from a, b, c gives c, b. The order of the networks is not kept.
                    mine->dpst_Networks[i] = mine->dpst_Networks[--mine->ul_NbNetworks];
                } else {
                    ++i;
                }
            }
        }
        // An emptied list keeps its array, which avoids a reallocation to size 0; a later merge
        // grows it from there.
        if (mine->ul_NbNetworks) {
            mine->dpst_Networks = static_cast<NET_tdst_Network**>(
                OBJ_p_Realloc(mine->dpst_Networks, mine->ul_NbNetworks * sizeof(NET_tdst_Network*)));
        }
    }

    if (world->pst_AllGrids) {
        GRID_FreeWorldGrids(&world->pst_AllGrids);
    }
}

void WOR_PrepareWorld(WOR_tdst_World* world) {
    // This flag and the script epsilon below are global, so preparing a single world through
    // WOR_ActivateWorld resets them for the super world as well.
    COL_gb_RefreshBroadPhase = 1;
    world->ul_NbReports = 0;
    world->ul_NbPassThrough = 0;
    NET_ComputeWorldLinkLengths(world);
    if (auto* grids = static_cast<GRID_tdst_GridList*>(world->pst_AllGrids)) {
        for (uint32_t i = 0; grids->ppst_AllGrids && i < grids->ul_NbGrids; ++i) {
            if (grids->ppst_AllGrids[i]) GRID_ResetWindow(grids->ppst_AllGrids[i]);
        }
    }
    AI_gf_Epsilon = AI_C_DefaultEpsilon;
}

// ------------------------------------------------------------------ world-list index

void WOR_FreeWorldListIndex() {
    TAB_tdst_KeyArray& index = WOR_gst_WorldListIndex;
    for (int32_t i = 0; index.p_Pairs && i < index.i_Count; ++i) {
        // A record and its keys are one block, so a single call frees both.
        OBJ_Free(plat::FromEngineAddress(index.p_Pairs[i].ul_Value));
    }
    TAB_KeyArrayFree(&index);
}

void WOR_LoadWorldListIndex() {
    WOR_FreeWorldListIndex();
    uint32_t position;
    // Without an index file the table stays empty, WOR_FindListInIndex finds nothing and lists are
    // expanded from their files.
    if (!BIG_b_FindKey(BIG_C_WorldListIndexKey, &position)) {
        TAB_KeyArrayInit(&WOR_gst_WorldListIndex, 10);
        return;
    }
    uint32_t length = 0;
    uint8_t* file = BIG_pc_ReadFileAlloc(position, &length, 1);
    // The file is made of 32-bit words: a count, then for each list its key, its number of worlds
    // n and n world keys.
    const uint32_t count = file && length >= 4 ? Load32(file) : 0;
    // Every entry takes at least its key and its world count.
    const uint32_t room = length >= 4 ? (length - 4) / 8 : 0;
    TAB_KeyArrayInit(&WOR_gst_WorldListIndex, static_cast<int32_t>(std::max<uint32_t>(1, std::min(count, room))));
    if (count > room) {
        PC_LogPrintf("[Error] WOR_LoadWorldListIndex() - The world-list index names %u lists but holds at "
                     "most %u\n",
                     count, room);
    }

    // Records are added unsorted and sorted once at the end, before any search. The breaks below
    // leave only the loop, so the flag is set back to 1 even for a damaged index, and the lists
    // read up to then stay usable.
    TAB_gb_SortedInsert = 0;
    uint32_t at = 4;
    for (uint32_t i = 0; i < count; ++i) {
        // at moves only past bytes already checked, so it cannot exceed length and these
        // differences do not wrap.
        if (length - at < 8) break;
        const BIG_KEY list_key = Load32(file + at);
        const uint32_t n = Load32(file + at + 4);
        at += 8;
        // Compared by division because n * 4 can wrap in 32 bits: 0x40000001 worlds would seem to
        // need just 4 bytes.
        if (n > (length - at) / 4) {
            PC_LogPrintf("[Error] WOR_LoadWorldListIndex() - World list 0x%08X names %u worlds past the end "
                         "of the index\n",
                         list_key, n);
            break;
        }
        auto* record = static_cast<WOR_tdst_ListIndexRecord*>(
            OBJ_p_Alloc(sizeof(WOR_tdst_ListIndexRecord) + n * sizeof(BIG_KEY)));
        record->ul_NbWorlds = n;
        record->pul_Keys = reinterpret_cast<BIG_KEY*>(record + 1);
        std::memcpy(record->pul_Keys, file + at, n * sizeof(BIG_KEY));
        at += n * 4;
        // The table holds 32-bit values, hence the engine address; WOR_FindListInIndex turns it
        // back into a pointer.
        TAB_KeyArrayInsert(list_key, plat::ToEngineAddress(record), &WOR_gst_WorldListIndex);
    }
    TAB_gb_SortedInsert = 1;
    TAB_KeyArraySort(&WOR_gst_WorldListIndex);
    FreeToOwner(file);
}

const WOR_tdst_ListIndexRecord* WOR_FindListInIndex(BIG_KEY list_key) {
    if (!WOR_gst_WorldListIndex.p_Pairs || !WOR_gst_WorldListIndex.i_Count) return nullptr;
    const uint32_t address = TAB_KeyArraySearch(list_key, &WOR_gst_WorldListIndex);
    // All bits set is the search's answer for an unknown key, not an address.
    if (address == 0xFFFFFFFFu) return nullptr;
    return static_cast<const WOR_tdst_ListIndexRecord*>(plat::FromEngineAddress(address));
}

// ------------------------------------------------------------------ world table

WOR_tdst_World* WOR_ActivateWorld(BIG_KEY world_key, int reinit) {
    WOR_tdst_World* world = WOR_World_Load(world_key, reinit);
    if (!world) return nullptr;
    WOR_PrepareWorld(world);
    // A world activated again keeps its entry, and with it the index that scripts know it by.
    if (WOR_GetWorldTableIndex(world) < 0) TAB_PushPair(&WOR_gst_WorldTable, world, 0);
    return world;
}

int32_t WOR_GetWorldTableIndex(WOR_tdst_World* world) {
    if (!world || !WOR_gst_WorldTable.p_Table) return -1;
    return TAB_PFTableFindIndex(&WOR_gst_WorldTable, world);
}

WOR_tdst_World* WOR_GetNextActiveWorld(int32_t index) {
    TAB_tdst_PFTable& t = WOR_gst_WorldTable;
    if (!t.p_Table || index < 0) return nullptr;
    // The search includes index itself, so a caller passes the last index plus one to go on. With
    // active worlds at 0 and 3 only, an index of 1 gives the world at 3, and 4 gives null.
    for (TAB_tdst_PFElem* e = t.p_Table + index; e < t.p_NextElem; ++e) {
        if (!TAB_IsFreeSlot(e->p_Pointer) && (e->ul_Flags & WOR_C_WorldTableActive)) {
            return static_cast<WOR_tdst_World*>(e->p_Pointer);
        }
    }
    return nullptr;
}
