#include "Platform/Kernel/OwnedMutex.h"

#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <vector>

#include "Platform/Kernel/Kernel.h"

namespace plat {

// A robust recursive POSIX mutex: the owner-dead answer is the abandoned
// wait. The owner and the depth are kept here too, so that a release by a
// thread that does not hold it is refused before it reaches the mutex.
struct OwnedMutex::Impl {
    pthread_mutex_t m;
    std::atomic<uint64_t> owner{0};
    uint32_t depth = 0;  // touched by the owner only
};

namespace {
// Mutexes closed while another thread held them: a held POSIX mutex cannot be
// destroyed, so it is kept (and stays reachable) until the process ends.
std::mutex g_ClosedLock;
std::vector<void*>& Closed() {
    static std::vector<void*> closed;
    return closed;
}
}  // namespace

OwnedMutex::OwnedMutex(bool initially_owned) : impl_(std::make_unique<Impl>()) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    pthread_mutex_init(&impl_->m, &attr);
    pthread_mutexattr_destroy(&attr);
    if (initially_owned) Lock();
}

OwnedMutex::~OwnedMutex() {
    uint64_t self = CurrentThreadId();
    if (impl_->owner.load() == self) {
        while (impl_->depth > 0) Unlock();
    }
    if (impl_->owner.load() != 0) {
        std::lock_guard<std::mutex> g(g_ClosedLock);
        Closed().push_back(impl_.release());
        return;
    }
    pthread_mutex_destroy(&impl_->m);
}

namespace {
MutexWait Taken(OwnedMutex::Impl* impl, int rc) {
    uint64_t self = CurrentThreadId();
    if (rc == EOWNERDEAD) {
        pthread_mutex_consistent(&impl->m);
        impl->owner = self;
        impl->depth = 1;
        return MutexWait::Abandoned;
    }
    if (rc != 0) return MutexWait::Failed;
    if (impl->owner.load() == self) {
        ++impl->depth;
    } else {
        impl->owner = self;
        impl->depth = 1;
    }
    return MutexWait::Acquired;
}
}  // namespace

MutexWait OwnedMutex::Lock() { return Taken(impl_.get(), pthread_mutex_lock(&impl_->m)); }

MutexWait OwnedMutex::TryLock() { return Taken(impl_.get(), pthread_mutex_trylock(&impl_->m)); }

bool OwnedMutex::Unlock() {
    if (impl_->owner.load() != CurrentThreadId() || impl_->depth == 0) return false;
    if (--impl_->depth == 0) impl_->owner = 0;
    return pthread_mutex_unlock(&impl_->m) == 0;
}

}  // namespace plat
