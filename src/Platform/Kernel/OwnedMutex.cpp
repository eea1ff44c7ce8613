#include "Platform/Kernel/OwnedMutex.h"

#include <pthread.h>

#include <cerrno>

namespace plat {

// A robust recursive POSIX mutex: the owner-dead answer is the abandoned wait,
// and EPERM is the non-owner's release.
struct OwnedMutex::Impl {
    pthread_mutex_t m;
};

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
    // A mutex still held by the destroying thread is let go first.
    while (pthread_mutex_unlock(&impl_->m) == 0) {
    }
    pthread_mutex_destroy(&impl_->m);
}

MutexWait OwnedMutex::Lock() {
    int rc = pthread_mutex_lock(&impl_->m);
    if (rc == 0) return MutexWait::Acquired;
    if (rc == EOWNERDEAD) {
        pthread_mutex_consistent(&impl_->m);
        return MutexWait::Abandoned;
    }
    return MutexWait::Failed;
}

MutexWait OwnedMutex::TryLock() {
    int rc = pthread_mutex_trylock(&impl_->m);
    if (rc == 0) return MutexWait::Acquired;
    if (rc == EOWNERDEAD) {
        pthread_mutex_consistent(&impl_->m);
        return MutexWait::Abandoned;
    }
    return MutexWait::Failed;
}

bool OwnedMutex::Unlock() { return pthread_mutex_unlock(&impl_->m) == 0; }

}  // namespace plat
