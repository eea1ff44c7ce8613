#pragma once
// The base library's global lock and the creation pattern of its singletons:
// built on first use under the global lock, destroyed at exit in the reverse
// order of creation, never rebuilt after that.

#include <atomic>
#include <cstdlib>
#include <new>

#include "Platform/Kernel/Kernel.h"

class InstanceManager {
public:
    // The global lock (recursive). Null, after the "FATAL SINGLETON ERROR"
    // box, once the at-exit destroyers have run. Thread safe.
    static plat::CriticalSection* GetLock();
    static std::atomic<plat::CriticalSection*> s_pInstance;
};

// Shows the "FATAL SINGLETON ERROR" box for a class whose instance is gone.
void ReportSingletonError(const char* class_name);

namespace zun_detail {

// Raw static storage for a singleton that lives outside every heap.
template <class T>
struct StaticSlot {
    alignas(T) unsigned char bytes[sizeof(T)];
    void* get() { return bytes; }
};

// The shared getter: `create` builds the object and returns it (or null),
// `destroyer` is registered at exit after a successful build.
template <class T, class Create>
T* SingletonGetInstance(std::atomic<T*>& slot, bool& initialised, const char* class_name,
                        Create create, void (*destroyer)()) {
    plat::CriticalSection* lock = InstanceManager::GetLock();
    if (lock) lock->Enter();
    if (!initialised) {
        initialised = true;
        try {
            slot.store(create(), std::memory_order_release);
        } catch (...) {
            initialised = false;
            if (lock) lock->Leave();
            throw;
        }
        std::atexit(destroyer);
    }
    T* value = slot.load(std::memory_order_acquire);
    if (!value) ReportSingletonError(class_name);
    if (lock) lock->Leave();
    return value;
}

// The shared destroyer: clears the slot and destroys the object under the
// global lock; `dispose` ends the object's life.
template <class T, class Dispose>
void SingletonDestroy(std::atomic<T*>& slot, Dispose dispose) {
    plat::CriticalSection* lock = InstanceManager::s_pInstance.load();
    if (lock) lock->Enter();
    T* value = slot.exchange(nullptr);
    if (value) dispose(value);
    if (lock) lock->Leave();
}

}  // namespace zun_detail
