#pragma once
// The world-list loader thread. With dynamic loading on, the worlds of the
// next world list are loaded while the game runs, on a thread of its own; but
// the main thread and the loader thread never run engine code at the same
// time. They hand one turn to each other through two semaphores of maximum
// count 1: the main thread gives the loader a turn (RunLoader) and blocks
// until the loader hands it back (YieldToMain) at a yield point once its time
// slice of 1 ms has passed. All engine data is therefore used without locks.
//
// Which thread may call what is said on each function.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "Libraries/Sdk/Sources/BIGfiles/BIGdefs.h"
#include "Platform/Kernel/Kernel.h"

struct WOR_tdst_World;

// A sorted set of keys (the worlds of a list).
using WOR_tdst_KeySet = std::set<BIG_KEY>;

// ------------------------------------------------------------------ the thread

// The thread object and its two semaphores; every operation is virtual so
// that the slots keep their order: Create, YieldToMain, RunLoader,
// IsLoaderThread, Exit.
class LoaderThread {
public:
    LoaderThread() = default;
    virtual ~LoaderThread();
    LoaderThread(const LoaderThread&) = delete;
    LoaderThread& operator=(const LoaderThread&) = delete;

    // Creates "DynamicLoading_MainSema" and "DynamicLoading_LoaderSema"
    // (initial count 0, maximum 1), then the thread (stack 0x20000 bytes,
    // normal priority) running start(parameter). The stack request is not
    // used. False, with the failure logged, when any of them cannot be made.
    // Main thread.
    virtual bool Create(void (*start)(void*), void* object, uint32_t stack_request, void* parameter);
    // Loader thread: hands the turn to the main thread and waits for the next.
    virtual void YieldToMain();
    // Main thread: gives the loader a turn and waits until it hands it back.
    virtual void RunLoader();
    // Any thread.
    virtual bool IsLoaderThread() const;
    // On the loader thread: hands the turn back for good; the thread body
    // then returns. Elsewhere returns 0.
    virtual int Exit();

    // Loader thread, at its start: waits for the first turn.
    void WaitFirstTurn();
    // Main thread, at shutdown: wakes a thread that never had a turn.
    void ReleaseLoaderOnceMore();
    // Waits until the thread has ended. Main thread.
    void Join();
    // The loader thread's id, 0 before it runs. Any thread.
    uint64_t ThreadId() const { return thread_id_.load(); }

private:
    static void Entry(void* self);
    void Release(plat::Semaphore& semaphore, const char* name);
    void Wait(plat::Semaphore& semaphore, const char* name);

    std::unique_ptr<plat::Semaphore> main_sema_;
    std::unique_ptr<plat::Semaphore> loader_sema_;
    plat::Thread thread_;
    std::atomic<uint64_t> thread_id_{0};
    void (*start_)(void*) = nullptr;
    void* parameter_ = nullptr;
};

constexpr const char* LoaderThread_C_MainSemaName = "DynamicLoading_MainSema";
constexpr const char* LoaderThread_C_LoaderSemaName = "DynamicLoading_LoaderSema";
constexpr uint32_t LoaderThread_C_StackSize = 0x20000;

// What the thread object is made with; tests replace them to make creation fail.
struct LoaderThread_tdst_Platform {
    std::unique_ptr<plat::Semaphore> (*pfn_CreateSemaphore)(const char* name);
    bool (*pfn_StartThread)(plat::Thread& thread, plat::ThreadEntry entry, void* arg, size_t stack);
};
extern LoaderThread_tdst_Platform LoaderThread_gst_Platform;
extern const LoaderThread_tdst_Platform LoaderThread_gst_DefaultPlatform;

// ------------------------------------------------------------------ time slice

// One millisecond of the performance counter, and the counter value after
// which a yield point hands the turn back.
extern uint64_t LOA_gull_SliceTicks;
extern uint64_t LOA_gull_YieldDeadline;
// The counter the slice is measured on (the platform's performance counter;
// tests give a counter of their own so that turns are deterministic).
extern uint64_t (*LOA_gpfn_PerformanceCounter)();
// A counter that moves by a microsecond's ticks at each read. Headless runs
// measure the slice on it, so that a turn lasts a fixed number of yield
// points rather than a millisecond of whatever the machine manages in it.
uint64_t LOA_CountedPerformanceCounter();

// ------------------------------------------------------------------ the loader

// World states in the loader's map.
enum : uint8_t {
    cLoader_C_Loaded = 0,  // loaded, not yet merged
    cLoader_C_Merged = 1,
    cLoader_C_Old = 2,     // treated as 3 when a list names the world again
    cLoader_C_Purge = 3,
};

class cLoader {
public:
    // Main thread. The thread is not created here (see WOR_CreateLoader).
    explicit cLoader(WOR_tdst_World* super_world);
    ~cLoader();

    // Main thread: one turn, unless the requested list is loaded already.
    void GiveTurn();
    // Main thread (or the movie thread while the main thread waits): turns
    // until the requested list is loaded, without yields inside the load.
    void WaitUntilLoaded();
    // Main thread: loads the list at once and switches to it; the loaded main
    // world, or null.
    WOR_tdst_World* RequestList(BIG_KEY list_key);
    // Main thread: makes a loaded list the current one. With keep, worlds
    // the new list does not name stay loaded and only leave the live set.
    void SwitchList(BIG_KEY list_key, int keep);
    // Main thread: a world merged by the main-thread list load.
    void NoteMergedWorld(BIG_KEY world_key);
    // Main thread: ends the thread (after its load) and destroys every world
    // it loaded.
    void Shutdown();

    // Either thread: a yield point. Hands the turn back only on the loader
    // thread, with yields allowed and not suppressed, once the slice is over.
    void Yield(const char* label, uint32_t a, uint32_t b);
    // Loader thread: hands the turn back until the archive stream holds data.
    void YieldUntilDone();

    // The thread's body (loader thread).
    static void ThreadStart(void* loader);
    void ThreadMain();

    // True when the requested list is loaded and nothing is pending.
    bool IsIdle() const { return b_Loaded && ul_RequestedKey == ul_LoadingKey; }

    // Loader thread steps (public for the yield-point names and the tests).
    void LoadWOL();
    void ManageList();
    void PurgeLoadedWorlds(int all);
    void LoadWorlds();
    void MergeLoadedWorlds();

    BIG_KEY ul_LoadingKey = 0;
    BIG_KEY ul_MergedKey = 0;
    BIG_KEY ul_RequestedKey = 0;
    BIG_KEY ul_MainWorldKey = BIG_C_InvalidKey;
    // List in use since the last switch: the sets are exchanged only once
    // per merged list.
    BIG_KEY ul_SwitchedKey = 0;
    void* p_Stream = nullptr;
    WOR_tdst_KeySet st_KeysToLoad;
    WOR_tdst_KeySet* pst_CurrentSet = nullptr;
    WOR_tdst_KeySet* pst_ExpandedSet = nullptr;
    WOR_tdst_World* pst_SuperWorld = nullptr;
    LoaderThread* pst_Thread = nullptr;
    uint32_t b_Loaded = 1;
    uint32_t b_YieldsAllowed = 1;
    uint32_t b_YieldsSuppressed = 0;
    uint32_t b_ExitRequest = 0;
    uint32_t b_LoadingEnabled = 1;
    uint32_t b_RemovalYieldsThisLoad = 1;
    uint32_t b_RemovalYieldsNow = 1;
    uint32_t b_RemovalYieldsRequested = 1;
    // The loader thread has a speed-mode stream open: archive reads of any
    // other thread would take that stream's bytes.
    uint32_t b_StreamOpen = 0;
    std::map<BIG_KEY, uint8_t> st_WorldMap;

    // Hand-overs of Yield and YieldUntilDone, reset when a load starts, and
    // turns given by the main thread (kept for tests and statistics).
    uint32_t ul_YieldCount = 0;
    uint32_t ul_YieldUntilDoneCount = 0;
    uint32_t ul_TurnsGiven = 0;
};

// Diagnostics: told the name of every yield point that hands the turn back
// (loader thread). Null by default.
extern void (*cLoader_gpfn_OnYield)(const char* label);

// The loader, made with the SuperWorld when dynamic loading is on; null
// otherwise, and when its thread could not be made.
extern cLoader* WOR_gpst_Loader;

// Main thread: makes the loader and its thread for a SuperWorld. Leaves
// WOR_gpst_Loader null (the failure logged) when either cannot be made.
void WOR_CreateLoader(WOR_tdst_World* super_world);

// ------------------------------------------------------------------ for other modules

// A yield point of any long operation (archive reads, resolution, frees).
// Nothing on the main thread or without a loader. Either thread.
void cLoader_Yield(const char* label, uint32_t a, uint32_t b);
bool cLoader_Exists();
// The loader exists and its requested list is loaded. Main thread.
bool cLoader_IsIdle();
// Both removal-yield flags ("this load" and "allowed now") are set.
bool cLoader_RemovalYieldsAllowed();
// Stores a new "allowed now" removal-yield flag and returns the old one.
uint32_t cLoader_SwapRemovalYieldsNow(uint32_t value);

// Takes the loader lock (the archive's reference lock) for the calling
// thread. The loader thread holds it across the yield points inside a
// resolution, parked on its semaphore: a thread that finds the lock held by
// the parked loader hands it turns until it has let go, instead of blocking
// on a lock that only the parked thread can free; the loader, finding the
// lock held by the thread that gave it the turn, hands that turn back. The
// same turns are given while the parked loader has a speed-mode stream open,
// whose bytes the other thread's reads would take. Any other holder is
// simply waited for. Either thread.
void cLoader_EnterLoaderLock(plat::CriticalSection& lock);
void cLoader_LeaveLoaderLock(plat::CriticalSection& lock);

// Holds the loader lock for a scope, taken as cLoader_EnterLoaderLock does.
class cLoader_LockHold {
public:
    explicit cLoader_LockHold(plat::CriticalSection& lock) : lock_(lock) { cLoader_EnterLoaderLock(lock_); }
    ~cLoader_LockHold() { cLoader_LeaveLoaderLock(lock_); }
    cLoader_LockHold(const cLoader_LockHold&) = delete;
    cLoader_LockHold& operator=(const cLoader_LockHold&) = delete;

private:
    plat::CriticalSection& lock_;
};
