/*
 * Builds one process-wide critical section in static storage on first request, for singleton
 * creation and teardown to share. Its at-exit handler is registered during that first request, so
 * handlers registered later by singletons run earlier and still find the lock. Once it has run,
 * the pointer is null and a request reports an error.
 */
#include "Extern/Base/common/src/base/instancemanager.h"

#include <cstdio>

#include "Extern/Base/common/src/base/errormanager.h"

std::atomic<plat::CriticalSection*> InstanceManager::s_pInstance{nullptr};

namespace {

zun_detail::StaticSlot<plat::CriticalSection> g_lockStorage;

void DestroyInstanceManager() {
    plat::CriticalSection* lock = InstanceManager::s_pInstance.load();
    if (!lock) return;
    lock->Enter();
    InstanceManager::s_pInstance.store(nullptr);
    lock->Leave();
    // The lock must be left before it is destroyed, and its static storage calls for a bare
    // destructor call, not delete.
    lock->~CriticalSection();
}

}  // namespace

plat::CriticalSection* InstanceManager::GetLock() {
    // The first call builds the lock; a function-local static makes that first
    // call safe even when two threads race for it.
    static const bool built = [] {
        s_pInstance.store(new (g_lockStorage.get()) plat::CriticalSection);
        std::atexit(DestroyInstanceManager);
        return true;
    }();
    (void)built;
    // Loaded anew per call: the static flag stays true after exit teardown, so it cannot tell
    // whether the lock still exists.
    plat::CriticalSection* lock = s_pInstance.load(std::memory_order_acquire);
    if (!lock) ReportSingletonError("InstanceManager");
    return lock;
}

void ReportSingletonError(const char* class_name) {
    char text[512];
    std::snprintf(text, sizeof text,
                  "The program is trying to get the singleton instance for class %s but the instance "
                  "is NULL. Probably that you are trying to access it after it has been "
                  "deinitialized!!!\nThe program will crash shortly!",
                  class_name);
    BaseMessageBox(16, "FATAL SINGLETON ERROR", text);
}
