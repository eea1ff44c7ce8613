/*
 * Serialises the engine through a sound lock and a tool lock, and measures elapsed time with
 * timers that can be paused. Initialisation creates the mutexes and raises a ready flag; before
 * that, an enter only reports an error. A taker enters first and records its path and line
 * afterwards, so that whoever finds the lock abandoned can report the previous holder. Timers are
 * heap records handed out as integer handles, and they share one counter that can be replaced for
 * the whole module.
 */
#include "sndthrd.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "Platform/Kernel/Kernel.h"
#include "Platform/Kernel/OwnedMutex.h"
#include "sndpc.h"
#include "sndreal.h"

namespace {

struct SndLock {
    std::atomic<plat::OwnedMutex*> mutex{nullptr};
    // Written after the mutex is taken, so inside Enter it still describes the previous recorded
    // taker.
    snd::LockPosition position{};
};

SndLock g_Snd;
SndLock g_Tool;
char g_szToolText[256];
// Stays set when the sound lock is closed, so a later enter reports the missing lock and not an
// uninitialised module.
std::atomic<bool> g_bLocksReady{false};

// Both error paths return without the lock and without telling the caller. Where the mutex is
// null, the matching Quit does nothing either.
void Enter(SndLock& lock, const char* missing) {
    if (!g_bLocksReady.load()) {
        SND_fn_vDisplayError(SND_ERR_NOT_INIT, "");
        return;
    }
    plat::OwnedMutex* m = lock.mutex.load();
    if (!m) {
        SND_fn_vDisplayError(SND_ERR_NO_LOCK, missing);
        return;
    }
    // An abandoned lock is held by the caller after the wait: report the last
    // taker once and go on holding it.
    if (m->Lock() == plat::MutexWait::Abandoned) {
        char text[256];
        std::snprintf(text, sizeof text, "Last call by thread %llx (line %d of %s)",
                      static_cast<unsigned long long>(lock.position.thread), lock.position.line,
                      lock.position.path);
        SND_fn_vDisplayError(SND_ERR_LOCK_WAIT, text);
    }
}

void Quit(SndLock& lock) {
    if (plat::OwnedMutex* m = lock.mutex.load()) m->Unlock();
}

}  // namespace

// A repeated call locks the mutexes that already exist, so the caller ends up holding both either
// way and owes a quit for each.
void SND_fn_vInitThreadSnd() {
    if (!g_Snd.mutex.load()) g_Snd.mutex = new plat::OwnedMutex(true);
    else g_Snd.mutex.load()->Lock();
    if (!g_Tool.mutex.load()) g_Tool.mutex = new plat::OwnedMutex(true);
    else g_Tool.mutex.load()->Lock();
    g_bLocksReady = true;
}

void SND_fn_vDesInitThreadSnd() {
    // Taking the pointer out first makes a second call return at once and sends later enters to
    // the error report.
    plat::OwnedMutex* m = g_Snd.mutex.exchange(nullptr);
    if (!m) return;
    m->Unlock();
    delete m;
}

void SND_fn_vEnterCriticalSectionThreadSnd_() {
    Enter(g_Snd, "g_hMutexSnd is NULL; maybe RUXA is currenlty not initialized.");
}

void SND_fn_vMouchardThreadsnd(const char* path, int32_t line) {
    SND_fn_vStrncpy(g_Snd.position.path, path ? path : "", sizeof g_Snd.position.path);
    g_Snd.position.line = line;
    g_Snd.position.thread = plat::CurrentThreadId();
}

void SND_fn_vQuitCriticalSectionThreadSnd() { Quit(g_Snd); }

void EnterCriticalSectionTool_() {
    Enter(g_Tool, "g_hMutexTool is NULL; maybe RUXA is currenlty not initialized.");
}

void QuitCriticalSectionTool() { Quit(g_Tool); }

void MouchardThreadTool(const char* path, int32_t line) {
    std::snprintf(g_szToolText, sizeof g_szToolText, "Enter: %s Line %d\n", path ? path : "", line);
    SND_fn_vStrncpy(g_Tool.position.path, path ? path : "", sizeof g_Tool.position.path);
    g_Tool.position.line = line;
    g_Tool.position.thread = plat::CurrentThreadId();
}

namespace snd {
bool TryEnterCriticalSectionTool() {
    plat::OwnedMutex* m = g_Tool.mutex.load();
    if (!g_bLocksReady.load() || !m) {
        // With no mutex there is nothing to wait for, so true ends the caller's polling although
        // no lock is held.
        EnterCriticalSectionTool_();  // reports as a plain enter does
        return true;
    }
    plat::MutexWait w = m->TryLock();
    if (w == plat::MutexWait::Failed) return false;
    // Abandoned still means that this thread now owns the lock, hence the report and then true.
    if (w == plat::MutexWait::Abandoned) {
        char text[256];
        std::snprintf(text, sizeof text, "Last call by thread %llx (line %d of %s)",
                      static_cast<unsigned long long>(g_Tool.position.thread), g_Tool.position.line,
                      g_Tool.position.path);
        SND_fn_vDisplayError(SND_ERR_LOCK_WAIT, text);
    }
    return true;
}
bool TryEnterCriticalSectionThreadSnd() {
    plat::OwnedMutex* m = g_Snd.mutex.load();
    if (!g_bLocksReady.load() || !m) {
        SND_fn_vEnterCriticalSectionThreadSnd_();
        return true;
    }
    plat::MutexWait w = m->TryLock();
    if (w == plat::MutexWait::Failed) return false;
    if (w == plat::MutexWait::Abandoned) {
        char text[256];
        std::snprintf(text, sizeof text, "Last call by thread %llx (line %d of %s)",
                      static_cast<unsigned long long>(g_Snd.position.thread), g_Snd.position.line,
                      g_Snd.position.path);
        SND_fn_vDisplayError(SND_ERR_LOCK_WAIT, text);
    }
    return true;
}
LockPosition SoundLockPosition() { return g_Snd.position; }
const char* ToolLockText() { return g_szToolText; }
// The mutexes are deleted outright, so no other thread may be holding or awaiting them.
void ResetLocksForTests() {
    delete g_Snd.mutex.exchange(nullptr);
    delete g_Tool.mutex.exchange(nullptr);
    g_bLocksReady = false;
    g_Snd.position = {};
    g_Tool.position = {};
}
}  // namespace snd

// ---------------------------------------------------------------- timers

namespace {

struct SND_tdst_Timer {
    uint32_t paused;
    uint64_t start;
    uint64_t pause;
};

std::atomic<snd::CounterSource> g_pfnCounter{nullptr};
std::atomic<uint64_t> g_ullFrequency{0};

uint64_t Now() {
    snd::CounterSource f = g_pfnCounter.load();
    return f ? f() : plat::PerformanceCounter();
}

uint64_t Frequency() {
    return g_pfnCounter.load() ? g_ullFrequency.load() : plat::PerformanceFrequency();
}

// Both 0 and the failed-creation handle become null, which the timer functions ignore. Any other
// value is used as an address, so a destroyed handle must not be passed again.
SND_tdst_Timer* AsTimer(intptr_t h) {
    if (h == 0 || h == SND_C_NO_TIMER) return nullptr;
    return reinterpret_cast<SND_tdst_Timer*>(h);
}

}  // namespace

namespace snd {
void SetTimerCounter(CounterSource now, uint64_t frequency) {
    // The frequency is stored before the counter, so a thread that sees the new counter also finds
    // its frequency.
    g_ullFrequency = frequency;
    g_pfnCounter = now;
}
}  // namespace snd

intptr_t SND_fn_lCreateTimer() {
    auto* t = static_cast<SND_tdst_Timer*>(SND_fn_pvMallocSnd(sizeof(SND_tdst_Timer)));
    if (!t) return SND_C_NO_TIMER;
    t->paused = 0;
    t->start = Now();
    t->pause = 0;
    return reinterpret_cast<intptr_t>(t);
}

void SND_fn_vResetTimer(intptr_t timer) {
    if (SND_tdst_Timer* t = AsTimer(timer)) {
        // A paused timer starts running again from zero, since the pause is dropped too.
        t->start = Now();
        t->paused = 0;
    }
}

void SND_fn_vPauseTimer(intptr_t timer) {
    SND_tdst_Timer* t = AsTimer(timer);
    // A second pause is ignored, as it would move the pause moment and count idle time as elapsed.
    if (!t || t->paused) return;
    t->pause = Now();
    t->paused = 1;
}

void SND_fn_vResumeTimer(intptr_t timer) {
    SND_tdst_Timer* t = AsTimer(timer);
    if (!t || !t->paused) return;
    t->paused = 0;
    // Moving the start by the paused span hides it: start 100, paused at 300, resumed at 500 gives
    // start 300, so at 600 the timer reads 300 ticks.
    t->start += Now() - t->pause;
}

SndReal SND_fn_rGetCurrentTime(intptr_t timer) {
    SND_tdst_Timer* t = AsTimer(timer);
    if (!t) return 0;
    // Ticks per 1/65536 second: at 6,553,600 Hz the unit is 100, and 13,107,200 ticks give 131072,
    // or 2.0. A frequency below 65536 Hz gives a unit of 0, which must not reach the division.
    int64_t unit = static_cast<int64_t>(Frequency() >> 16);
    if (unit == 0) return 0;
    uint64_t end = t->paused ? t->pause : Now();
    int64_t q = static_cast<int64_t>(end - t->start) / unit;
    // Tested in 64 bits before the narrowing cast; the limit is just under 32768 seconds.
    if (q > 0x7FFFFFFF || q < -0x7FFFFFFF) return -2;
    return static_cast<SndReal>(q);
}

void SND_fn_vDestroyTimer(intptr_t timer) {
    if (SND_tdst_Timer* t = AsTimer(timer)) SND_fn_vFreeSnd(t);
}
