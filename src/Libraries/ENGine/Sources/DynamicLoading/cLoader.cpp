/*
 * Loads lists of worlds on a second thread that takes strict turns with the main thread. A request
 * sets the wanted key; the loader thread expands the list, compares it with the worlds it holds,
 * purges, loads and merges, and SwitchList then makes the result the list in use. Two semaphores
 * pass the turn, so the loader's plain fields are shared without a lock of their own. Long work
 * calls Yield, which gives the turn back once a time slice is used up. WOR_CreateLoader has to
 * come first, and Shutdown ends the thread before the worlds are destroyed.
 */
#include "Libraries/ENGine/Sources/DynamicLoading/cLoader.h"

#include <cstdio>
#include <new>

#include "Extern/Base/common/src/base/exception.h"
#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Extern/Base/common/src/base/streamreader.h"
#include "Extern/Ruxa/engine/common/src/sndldbnk.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPtextures.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstatus.h"
#include "Libraries/ENGine/Sources/Text/TEXTload.h"
#include "Libraries/ENGine/Sources/WORld/WORload.h"
#include "Libraries/ENGine/Sources/WORld/WORreset.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/ENGine/Sources/WORld/WORworld.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGopen.h"
#include "Libraries/Sdk/Sources/TABles/TABreg.h"
#include "PCShell/PClog.h"
#include "PCShell/PCtimer.h"

cLoader* WOR_gpst_Loader = nullptr;
// Called on the loader thread just before Yield gives its turn back; YieldUntilDone does not call
// it.
void (*cLoader_gpfn_OnYield)(const char* label) = nullptr;
// Length of a loader turn in counter ticks, set to a thousandth of a second by WOR_CreateLoader.
uint64_t LOA_gull_SliceTicks = 0;
uint64_t LOA_gull_YieldDeadline = 0;
// Slice timing reads the clock through this pointer, so another counter can take its place.
uint64_t (*LOA_gpfn_PerformanceCounter)() = plat::PerformanceCounter;

// A clock that advances by one microsecond per read, so that slices end after a fixed number of
// reads instead of a measured time. At a frequency of 10 MHz each read adds 10 ticks and a slice
// is 10000, so the 1001st read after the deadline was set is the first beyond it.
uint64_t LOA_CountedPerformanceCounter() {
    static std::atomic<uint64_t> reads{0};
    return reads.fetch_add(1) * (plat::PerformanceFrequency() / 1000000);
}

namespace {

constexpr const char* kSource = "Libraries\\ENGine\\Sources\\DynamicLoading\\cLoader";
constexpr uint64_t kTableCompactionPeriod = 60000000ull;
constexpr uint32_t kPurgeTurns = 4;
constexpr uint32_t kStackRequest = 0x4000;

// The count starts at 0, so the first wait blocks until the other side releases. A failed
// allocation gives null, which Create tests.
std::unique_ptr<plat::Semaphore> MakeSemaphore(const char*) {
    return std::unique_ptr<plat::Semaphore>(new (std::nothrow) plat::Semaphore(0, 1));
}

bool StartThread(plat::Thread& thread, plat::ThreadEntry entry, void* arg, size_t stack) {
    return thread.Start(entry, arg, stack, plat::ThreadPriority::Normal);
}

uint64_t Now() { return LOA_gpfn_PerformanceCounter(); }

void NewDeadline() { LOA_gull_YieldDeadline = Now() + LOA_gull_SliceTicks; }

// The stream holds at least one byte; a stream that will give nothing more
// counts as ready too, so that the read that follows reports its error
// instead of the loader waiting for ever.
bool ArchiveStreamHasData() {
    // Outside speed mode, or without a stream and its reader, there is nothing to wait for.
    if (!LOA_IsSpeedModeReading() || !BIG_gst.p_Stream || !BIG_gpst_StreamReader) return true;
    const zun::ReadStream* stream = BIG_gst.p_Stream;
    BIG_gpst_StreamReader->Settle();
    return stream->HasData(1) || stream->HasFailed() || stream->HasEnded() || stream->m_uiRemaining == 0;
}

void BankSetName(char (&name)[16], BIG_KEY key) { std::snprintf(name, sizeof name, "0x%08x", key); }

}  // namespace

const LoaderThread_tdst_Platform LoaderThread_gst_DefaultPlatform = {MakeSemaphore, StartThread};
// Create makes its semaphores and thread through this table, so its entries can be replaced, for
// instance to make a creation fail.
LoaderThread_tdst_Platform LoaderThread_gst_Platform = LoaderThread_gst_DefaultPlatform;

// ------------------------------------------------------------------ LoaderThread

LoaderThread::~LoaderThread() { Join(); }

// Both semaphores have to exist before the thread starts, since the loader's first act is to wait
// on one. After a failure the object may be half built; the caller deletes it.
bool LoaderThread::Create(void (*start)(void*), void*, uint32_t, void* parameter) {
    main_sema_ = LoaderThread_gst_Platform.pfn_CreateSemaphore(LoaderThread_C_MainSemaName);
    if (!main_sema_) {
        PC_LogPrintf("[Error] LoaderThread::Create() - Unable to create the semaphore '%s'\n",
                     LoaderThread_C_MainSemaName);
        return false;
    }
    loader_sema_ = LoaderThread_gst_Platform.pfn_CreateSemaphore(LoaderThread_C_LoaderSemaName);
    if (!loader_sema_) {
        PC_LogPrintf("[Error] LoaderThread::Create() - Unable to create the semaphore '%s'\n",
                     LoaderThread_C_LoaderSemaName);
        return false;
    }
    start_ = start;
    parameter_ = parameter;
    if (!LoaderThread_gst_Platform.pfn_StartThread(thread_, Entry, this, LoaderThread_C_StackSize)) {
        PC_LogPrintf("[Error] LoaderThread::Create() - Unable to create the loader thread\n");
        return false;
    }
    return true;
}

void LoaderThread::Entry(void* self) {
    auto* t = static_cast<LoaderThread*>(self);
    // Stored by the thread itself before any loader code runs; until then the id is 0, which the
    // other methods read as not started.
    t->thread_id_.store(plat::CurrentThreadId());
    t->start_(t->parameter_);
}

void LoaderThread::Release(plat::Semaphore& semaphore, const char* name) {
    // With a maximum of 1 a refused release means the two threads are out of
    // step: the turn would be lost and both would wait for ever.
    if (!semaphore.Release(1)) {
        ERR_AssertFailed(0, kSource, __LINE__, "ReleaseSemaphore", "The loader hand-off is out of step",
                         name, 1);
    }
}

void LoaderThread::Wait(plat::Semaphore& semaphore, const char*) { semaphore.Wait(plat::kInfinite); }

// The release has to come before the wait: the other way round, both threads would sleep. The call
// returns when the main thread gives the next turn.
void LoaderThread::YieldToMain() {
    Release(*main_sema_, LoaderThread_C_MainSemaName);
    Wait(*loader_sema_, LoaderThread_C_LoaderSemaName);
}

// The mirror of YieldToMain. The main thread sleeps here for as long as the loader keeps its turn.
void LoaderThread::RunLoader() {
    Release(*loader_sema_, LoaderThread_C_LoaderSemaName);
    Wait(*main_sema_, LoaderThread_C_MainSemaName);
}

bool LoaderThread::IsLoaderThread() const {
    const uint64_t id = thread_id_.load();
    return id != 0 && id == plat::CurrentThreadId();
}

// Hands the turn back without waiting for another, so that the thread can end while the main
// thread goes on. Does nothing on any other thread.
int LoaderThread::Exit() {
    if (!IsLoaderThread()) return 0;
    Release(*main_sema_, LoaderThread_C_MainSemaName);
    return 1;
}

void LoaderThread::WaitFirstTurn() { Wait(*loader_sema_, LoaderThread_C_LoaderSemaName); }

void LoaderThread::ReleaseLoaderOnceMore() {
    // The result is ignored on purpose: unlike in Release, a refusal here only means that a turn
    // is already waiting.
    if (loader_sema_) loader_sema_->Release(1);
}

void LoaderThread::Join() { thread_.Join(); }

// ------------------------------------------------------------------ cLoader

cLoader::cLoader(WOR_tdst_World* super_world) : pst_SuperWorld(super_world) {}

cLoader::~cLoader() {
    // Deleting the thread joins it, so it has to have ended, or never started, by now.
    delete pst_Thread;
    delete pst_CurrentSet;
    delete pst_ExpandedSet;
}

void cLoader::ThreadStart(void* loader) { static_cast<cLoader*>(loader)->ThreadMain(); }

// The first turn only brings the thread to the yield at the top of the loop; exit and load
// requests are looked at from the second turn on.
void cLoader::ThreadMain() {
    pst_Thread->WaitFirstTurn();
    for (;;) {
        pst_Thread->YieldToMain();
        if (b_ExitRequest) {
            pst_Thread->Exit();
            return;
        }
        // Comparing keys instead of using a flag means that several requests made during one load
        // collapse into the last one.
        if (b_LoadingEnabled && ul_RequestedKey != ul_LoadingKey) {
            LoadWOL();
            b_Loaded = 1;
            // Lifts the suppression that MergeLoadedWorlds sets for the last part of a load.
            b_YieldsSuppressed = 0;
            TAB_CompactAllTables();
            ENG_gul_NextTableCompaction = TIM_gull_CurrentTime + kTableCompactionPeriod;
        }
    }
}

void cLoader::Yield(const char* label, uint32_t, uint32_t) {
    // Callers need not know which thread they are on: on the main thread this returns at once.
    if (!b_YieldsAllowed || b_YieldsSuppressed || !pst_Thread || !pst_Thread->IsLoaderThread()) return;
    if (!(Now() > LOA_gull_YieldDeadline)) return;
    GetMainGameAllocator()->OnThreadSuspend();
    ++ul_YieldCount;
    if (cLoader_gpfn_OnYield) cLoader_gpfn_OnYield(label);
    pst_Thread->YieldToMain();
    // The wait has used up the old slice; without a new deadline the next call would yield again
    // immediately.
    NewDeadline();
    GetMainGameAllocator()->OnThreadResume();
}

// Gives turns back whatever the deadline says, until the stream has data, so that a slow read does
// not stall the main thread. While yields are suppressed it does not wait, and the read that
// follows has to do so.
void cLoader::YieldUntilDone() {
    if (!b_YieldsAllowed) return;
    while (!b_YieldsSuppressed && !ArchiveStreamHasData()) {
        GetMainGameAllocator()->OnThreadSuspend();
        ++ul_YieldUntilDoneCount;
        pst_Thread->YieldToMain();
        NewDeadline();
        GetMainGameAllocator()->OnThreadResume();
    }
    NewDeadline();
}

void cLoader::GiveTurn() {
    if (IsIdle()) return;
    ++ul_TurnsGiven;
    pst_Thread->RunLoader();
}

// For the main thread only, since it gives turns. With yields suppressed a load runs on in one
// turn instead of stopping at each slice.
void cLoader::WaitUntilLoaded() {
    b_YieldsSuppressed = 1;
    // The loader starts a load only at the top of its loop, so a turn may end
    // before the load has begun; wait until the requested list itself is
    // loaded (or, with loading disabled, until the load under way is done).
    do {
        if (BIG_gpst_StreamReader) BIG_gpst_StreamReader->Update();
        if (!IsIdle()) {
            ++ul_TurnsGiven;
            pst_Thread->RunLoader();
        }
    } while (!b_Loaded || (b_LoadingEnabled && ul_RequestedKey != ul_LoadingKey));
    b_YieldsSuppressed = 0;
}

// The blocking way to change lists: the old list's worlds are dropped and the call returns with
// the new list in use. Yields are forbidden throughout, which also makes the purge skip its
// waiting turns and the merge fill the current set directly.
WOR_tdst_World* cLoader::RequestList(BIG_KEY list_key) {
    WOR_SetDeferredFree(0);
    OBJ_FlushDeferredFrees(1);
    WaitUntilLoaded();
    b_YieldsAllowed = 0;
    if (list_key != ul_LoadingKey) {
        // With the current set empty, no old world counts as still in use when ManageList compares
        // the lists.
        pst_CurrentSet->clear();
        pst_ExpandedSet->clear();
        ul_RequestedKey = list_key;
        b_RemovalYieldsRequested = 1;
        if (!(b_Loaded && list_key == ul_LoadingKey)) {
            ++ul_TurnsGiven;
            pst_Thread->RunLoader();
        }
        WaitUntilLoaded();
    }
    // Once the requested list is the loaded one the second argument is 0, so worlds outside it are
    // purged, not kept.
    SwitchList(list_key, list_key != ul_LoadingKey);
    WOR_SetDeferredFree(1);
    b_YieldsAllowed = 1;
    return WOR_pst_GetLoadedWorld(ul_MainWorldKey);
}

void cLoader::SwitchList(BIG_KEY list_key, int keep) {
    if (!b_Loaded) {
        TIM_gb_ReuseFrameDelta = 1;
        WaitUntilLoaded();
    }
    // What was merged may be another list than the one asked for; load the right one before
    // switching.
    if (list_key != ul_MergedKey) {
        TIM_gb_ReuseFrameDelta = 1;
        ul_RequestedKey = list_key;
        WaitUntilLoaded();
    }
    // The banks of the old list are released and those of the new one requested in a single
    // commit, and only when the list has changed. A blocking request also waits for the bank
    // manager; otherwise the banks load on in the background.
    if (RUXA_IsSoundOn() && WOR_gul_ListBankSetKey != ul_MergedKey) {
        char old_name[16], new_name[16];
        BankSetName(old_name, WOR_gul_ListBankSetKey);
        BankSetName(new_name, ul_MergedKey);
        SND_fn_pRequestBankSetUnload(old_name, 1);
        SND_fn_pRequestBankSetLoad(new_name, 1);
        SND_fn_vCommitBankSetRequests();
        WOR_gul_ListBankSetKey = ul_MergedKey;
        if (!b_YieldsAllowed) {
            while (SND_fn_bIsBankManagerBusy()) SND_fn_vUpdateBankManager();
        }
    }

    // The expanded set holds the merged list only until the switch to it: a
    // second switch to the list in use (a request for it, the portal passed
    // again) must not exchange the sets back and drop the list's own worlds.
    if (ul_SwitchedKey != ul_MergedKey) {
        ul_SwitchedKey = ul_MergedKey;
        // After the exchange the expanded set holds the old list. With {1, 2, 3} in use and {2, 3,
        // 4} merged, only world 1 is treated below: keep takes its objects out of live use but
        // leaves it in memory, otherwise it is purged.
        std::swap(pst_CurrentSet, pst_ExpandedSet);
        for (BIG_KEY key : *pst_ExpandedSet) {
            if (pst_CurrentSet->count(key)) continue;
            if (keep) {
                if (WOR_tdst_World* w = WOR_pst_GetLoadedWorld(key)) WOR_UnmarkObjectsLive(w);
            } else if (auto it = st_WorldMap.find(key); it != st_WorldMap.end()) {
                it->second = cLoader_C_Purge;
            }
        }
        if (!keep) {
            pst_ExpandedSet->clear();
            PurgeLoadedWorlds(0);
        }
    }
    for (BIG_KEY key : *pst_CurrentSet) {
        if (WOR_tdst_World* w = WOR_pst_GetLoadedWorld(key)) WOR_MarkObjectsLive(w);
    }
    WOR_gb_ListChanged = 1;
}

// Registers a world that is already merged, so that the next list comparison can keep it or let it
// go.
void cLoader::NoteMergedWorld(BIG_KEY world_key) {
    st_WorldMap[world_key] = cLoader_C_Merged;
    pst_CurrentSet->insert(world_key);
}

void cLoader::Shutdown() {
    // Comes first, so that the wait covers only a load under way and the loop starts no other.
    b_LoadingEnabled = 0;
    WaitUntilLoaded();
    b_ExitRequest = 1;
    ++ul_TurnsGiven;
    pst_Thread->RunLoader();
    b_YieldsAllowed = 0;
    // A thread that never had a turn is now parked at the top of its loop.
    pst_Thread->ReleaseLoaderOnceMore();
    pst_Thread->Join();
    delete pst_Thread;
    pst_Thread = nullptr;
    delete pst_CurrentSet;
    pst_CurrentSet = nullptr;
    delete pst_ExpandedSet;
    pst_ExpandedSet = nullptr;
    // The thread is gone, so this runs straight through on the calling thread. It needs neither of
    // the sets deleted above.
    PurgeLoadedWorlds(1);
    st_WorldMap.clear();
    st_KeysToLoad.clear();
}

void cLoader::LoadWOL() {
    ul_YieldCount = 0;
    ul_YieldUntilDoneCount = 0;
    GetMainGameAllocator()->OnThreadResume();
    b_Loaded = 0;
    // The key is copied once: a request made during this load changes ul_RequestedKey only and is
    // picked up at the top of the loop.
    ul_LoadingKey = ul_RequestedKey;
    b_RemovalYieldsThisLoad = b_RemovalYieldsRequested;
    NewDeadline();
    ManageList();
    Yield("LoadWOL", 0, 0);
    PurgeLoadedWorlds(0);
    Yield("LoadWOL", 1, 0);
    LoadWorlds();
    Yield("LoadWOL", 2, 0);
    MergeLoadedWorlds();
    GetMainGameAllocator()->OnThreadSuspend();
}

void cLoader::ManageList() {
    pst_ExpandedSet->clear();
    // A list found in the index needs no reading; otherwise it is expanded from the archive.
    if (const WOR_tdst_ListIndexRecord* record = WOR_FindListInIndex(ul_LoadingKey)) {
        for (uint32_t i = 0; i < record->ul_NbWorlds; ++i) pst_ExpandedSet->insert(record->pul_Keys[i]);
        // The last key of a list names its main world; an empty list has none.
        ul_MainWorldKey = record->ul_NbWorlds ? record->pul_Keys[record->ul_NbWorlds - 1] : BIG_C_InvalidKey;
    } else {
        // Tells cLoader_EnterLoaderLock that a yield from here leaves the loader parked inside an
        // open stream.
        b_StreamOpen = 1;
        LOA_SetAcceptAnyStreamKey(1);
        LOA_BeginSpeedMode(ul_LoadingKey, 0);
        YieldUntilDone();
        ul_MainWorldKey = WOR_ExpandWorldList(ul_LoadingKey, pst_ExpandedSet);
        Yield("ManageList", 0, 0);
        LOA_EndSpeedMode();
        LOA_SetAcceptAnyStreamKey(0);
        b_StreamOpen = 0;
    }
    Yield("ManageList", 1, 0);
    st_KeysToLoad.clear();

    // A world that the new list no longer names.
    auto leaving = [this](BIG_KEY key, uint8_t& state) {
        // Loaded is meant to last only from LoadWorlds to MergeLoadedWorlds within one load, so it
        // is not expected here.
        if (state == cLoader_C_Loaded) {
            ERR_AssertFailed(0, kSource, 437, "0", "This case is not supported yet", nullptr, 1);
        }
        if (state == cLoader_C_Purge) {
            ERR_AssertFailed(0, kSource, 460, "0", "Doh!!!! Pas suppose de passer ici...", nullptr, 1);
        }
        if (state != cLoader_C_Merged) return;
        // In a background load a world of the list in use has to stay until SwitchList; any other
        // is marked for purging now.
        if (!b_YieldsAllowed || !pst_CurrentSet->count(key)) {
            state = cLoader_C_Purge;
            if (WOR_tdst_World* w = WOR_pst_GetLoadedWorld(key)) WOR_UnmarkObjectsLive(w);
        }
    };
    // Walks both containers in key order, as in a merge sort. With the list {2, 4} and the map {1,
    // 2}, world 1 leaves, 2 is kept and 4 is queued for loading.
    auto e = pst_ExpandedSet->begin();
    auto m = st_WorldMap.begin();
    while (e != pst_ExpandedSet->end() || m != st_WorldMap.end()) {
        if (m == st_WorldMap.end() || (e != pst_ExpandedSet->end() && *e < m->first)) {
            st_KeysToLoad.insert(*e++);
        } else if (e == pst_ExpandedSet->end() || m->first < *e) {
            leaving(m->first, m->second);
            ++m;
        } else {
            // A world that is wanted again before its purge is taken back as merged and not read a
            // second time.
            if (m->second == cLoader_C_Old || m->second == cLoader_C_Purge) m->second = cLoader_C_Merged;
            ++e;
            ++m;
        }
    }
}

// Works in two passes: first every chosen world is taken out of the super world, then, after the
// waiting turns, each is destroyed and its entry erased. An entry without a loaded world just
// loses its entry.
void cLoader::PurgeLoadedWorlds(int all) {
    for (auto& [key, state] : st_WorldMap) {
        if (!all && state != cLoader_C_Purge) continue;
        if (WOR_tdst_World* w = WOR_pst_GetLoadedWorld(key)) {
            WOR_RemoveWorld(pst_SuperWorld, w);
            Yield("PurgeLoadedWorlds", 0, key);
        }
    }
    // Four frames pass before the removed worlds are destroyed, so that the
    // renderer is done with them. Only the loader thread can hand turns back.
    if (b_YieldsAllowed && !b_YieldsSuppressed && pst_Thread && pst_Thread->IsLoaderThread()) {
        for (uint32_t i = 0; i < kPurgeTurns; ++i) pst_Thread->YieldToMain();
        NewDeadline();
    }
    for (auto it = st_WorldMap.begin(); it != st_WorldMap.end();) {
        if (!all && it->second != cLoader_C_Purge) {
            ++it;
            continue;
        }
        if (WOR_tdst_World* w = WOR_pst_GetLoadedWorld(it->first)) {
            Yield("PurgeLoadedWorlds", 1, it->first);
            WOR_World_Destroy(w);
            OBJ_ForgetLoadedAddress(w);
            Yield("PurgeLoadedWorlds", 2, it->first);
        }
        // erase returns the next entry, so the loop must not advance by itself here.
        it = st_WorldMap.erase(it);
    }
    if (!b_YieldsAllowed && pst_SuperWorld) WOR_RemoveGeneratedObjects(pst_SuperWorld);
}

void cLoader::LoadWorlds() {
    Yield("LoadWorlds", 0, 0);
    for (BIG_KEY key : st_KeysToLoad) {
        uint32_t position;
        // Keys the archive does not know and worlds already in memory are passed over.
        if (!BIG_b_FindKey(key, &position) || WOR_pst_GetLoadedWorld(key)) continue;
        b_StreamOpen = 1;
        LOA_BeginSpeedMode(key, 0);
        YieldUntilDone();
        WOR_tdst_World* world = WOR_LoadWorldForList(key);
        Yield("LoadWorlds", 1, key);
        DSP_LoadWorldTextures(ENG_gpst_MainDisplay, world);
        LOA_EndSpeedMode();
        b_StreamOpen = 0;
        Yield("LoadWorlds", 2, key);
        // A world file that could not be read is skipped, as the archive's
        // unknown keys are.
        if (world) st_WorldMap[key] = cLoader_C_Loaded;
    }
    // Done after the loop because the main world may be newly loaded or kept from the list before.
    if (WOR_tdst_World* main = WOR_pst_GetLoadedWorld(ul_MainWorldKey)) {
        TEXT_gul_CurrentListKey = main->h_TextKey;
        b_StreamOpen = 1;
        TEXT_LoadListTexts(main->h_TextKey);
        b_StreamOpen = 0;
    }
}

void cLoader::MergeLoadedWorlds() {
    for (auto& [key, state] : st_WorldMap) {
        if (state == cLoader_C_Loaded) {
            if (WOR_tdst_World* w = WOR_pst_GetLoadedWorld(key)) {
                MergeWorld(pst_SuperWorld, w);
                Yield("MergeLoadedWorlds", 0, key);
                state = cLoader_C_Merged;
            }
        }
        // In a background load the current set must go on describing the list in use, so it is
        // left for SwitchList to exchange.
        if (!b_YieldsAllowed && state == cLoader_C_Merged) pst_CurrentSet->insert(key);
    }
    // The main world's look, whether merged now or kept from the list before
    // (merges follow key order, and a kept world is not merged again).
    if (WOR_tdst_World* main = WOR_pst_GetLoadedWorld(ul_MainWorldKey)) WOR_TakeWorldLook(pst_SuperWorld, main);
    // Written only after the merges, because SwitchList takes this key as the list that is ready.
    ul_MergedKey = ul_LoadingKey;
    // From here to the end of the load the loader keeps its turn, so the main thread does not see
    // objects half resolved.
    b_YieldsSuppressed = 1;
    WOR_ResolveLoadedObjects(pst_SuperWorld);
    AI_ResolveDynAINodes();
    pst_SuperWorld->b_TablesChanged = 1;
    ++WOR_gul_LoadCounter;
}

// ------------------------------------------------------------------ creation

void WOR_CreateLoader(WOR_tdst_World* super_world) {
    WOR_gpst_Loader = nullptr;
    void* block;
    try {
        block = OBJ_p_Alloc(sizeof(cLoader));
    } catch (const zun::MemoryException&) {
        PC_LogPrintf("[Error] WOR_CreateLoader() - Not enough memory for the loader\n");
        return;
    }
    // Built in a block from OBJ_p_Alloc, so it has to be undone by an explicit destructor call and
    // OBJ_Free, not by delete.
    auto* loader = new (block) cLoader(super_world);
    loader->p_Stream = BIG_gst.p_Stream;
    loader->pst_CurrentSet = new (std::nothrow) WOR_tdst_KeySet;
    loader->pst_ExpandedSet = new (std::nothrow) WOR_tdst_KeySet;
    LOA_gull_SliceTicks = plat::PerformanceFrequency() / 1000;
    loader->pst_Thread = new (std::nothrow) LoaderThread;
    // The tests stop at the first failure, so the thread starts only when both sets exist.
    const bool made = loader->pst_CurrentSet && loader->pst_ExpandedSet && loader->pst_Thread &&
                      loader->pst_Thread->Create(&cLoader::ThreadStart, loader, kStackRequest, loader);
    if (!made) {
        // Without its thread the loader cannot run: lists then load on the
        // main thread, as without dynamic loading.
        PC_LogPrintf("[Error] WOR_CreateLoader() - The loader thread cannot be made; world lists "
                     "load on the main thread\n");
        loader->~cLoader();
        OBJ_Free(block);
        return;
    }
    // The new thread may already run, but it blocks in WaitFirstTurn until it is given a turn.
    // After a failure the pointer stays null, which the functions below take as no loader.
    WOR_gpst_Loader = loader;
}

// ------------------------------------------------------------------ other modules

void cLoader_Yield(const char* label, uint32_t a, uint32_t b) {
    if (WOR_gpst_Loader) WOR_gpst_Loader->Yield(label, a, b);
}

bool cLoader_Exists() { return WOR_gpst_Loader != nullptr; }

bool cLoader_IsIdle() { return WOR_gpst_Loader && WOR_gpst_Loader->IsIdle(); }

bool cLoader_RemovalYieldsAllowed() {
    return WOR_gpst_Loader && WOR_gpst_Loader->b_RemovalYieldsThisLoad && WOR_gpst_Loader->b_RemovalYieldsNow;
}

// Returns the old value so that a caller can put it back afterwards; without a loader the answer
// is 1 and nothing is stored.
uint32_t cLoader_SwapRemovalYieldsNow(uint32_t value) {
    if (!WOR_gpst_Loader) return 1;
    const uint32_t old = WOR_gpst_Loader->b_RemovalYieldsNow;
    WOR_gpst_Loader->b_RemovalYieldsNow = value;
    return old;
}

namespace {

// The thread that holds the loader lock (0 for none), and how deep the
// calling thread holds it.
std::atomic<uint64_t> g_lock_owner{0};
thread_local uint32_t t_lock_depth = 0;

void TookLock() {
    // Only the outermost entry records the owner; nested entries just count.
    if (t_lock_depth++ == 0) g_lock_owner.store(plat::CurrentThreadId());
}

}  // namespace

// A plain blocking enter could hang: the thread holding the lock may be parked, waiting for the
// very turn the caller has. The loop therefore tries the lock and passes the turn on until the
// holder has moved out of the way.
void cLoader_EnterLoaderLock(plat::CriticalSection& lock) {
    for (;;) {
        cLoader* loader = WOR_gpst_Loader;
        LoaderThread* thread = loader ? loader->pst_Thread : nullptr;
        const bool running = thread && thread->ThreadId() != 0;
        const bool on_loader = running && thread->IsLoaderThread();
        // Only one of the two threads runs: a stream the loader keeps open is
        // a stream it is parked in.
        const bool parked_in_stream = running && !on_loader && loader->b_StreamOpen;
        // An open loader stream rules out even a free lock, as the main thread would enter in the
        // middle of the loader's reading.
        if (!parked_in_stream && lock.TryEnter()) {
            TookLock();
            return;
        }
        if (!running) break;
        if (on_loader) {
            // The thread that gave this turn holds it and waits for the turn
            // to come back: hand it back and try again at the next turn.
            thread->YieldToMain();
        } else if (parked_in_stream || g_lock_owner.load() == thread->ThreadId()) {
            // The loader is parked at a yield point inside its resolution or
            // its stream: let it run until it is out of both.
            ++loader->ul_TurnsGiven;
            thread->RunLoader();
        } else {
            // The holder is not the loader, so passing turns would not help; an ordinary wait
            // does.
            break;
        }
    }
    lock.Enter();
    TookLock();
}

void cLoader_LeaveLoaderLock(plat::CriticalSection& lock) {
    // The owner is cleared while the lock is still held; after Leave this could wipe out the id
    // that the next holder has just stored.
    if (--t_lock_depth == 0) g_lock_owner.store(0);
    lock.Leave();
}
