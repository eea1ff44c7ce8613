#pragma once
// A process-local mutex that knows its owner: recursive for the owning thread,
// a release by any other thread is a harmless failure, and a thread that ends
// while holding it leaves it abandoned, which the next waiter is told about
// (and then holds it). Thread safe.

#include <cstdint>
#include <memory>

namespace plat {

enum class MutexWait { Acquired, Abandoned, Failed };

class OwnedMutex {
public:
    // With `initially_owned` the calling thread holds it once on return.
    explicit OwnedMutex(bool initially_owned);
    ~OwnedMutex();
    OwnedMutex(const OwnedMutex&) = delete;
    OwnedMutex& operator=(const OwnedMutex&) = delete;

    // Waits without time limit. Abandoned: the previous owner ended holding it;
    // the caller now holds it once and the mutex is usable again.
    MutexWait Lock();
    // Takes it only when free (or already the caller's); Failed when another
    // thread holds it.
    MutexWait TryLock();
    // False (and nothing changed) when the calling thread does not hold it.
    bool Unlock();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat
