/*
 * Collects movie sound in one process-wide sink that merges back-to-back calls with the same track
 * and volume into a single run. The movie side plays through the returned interface, while tests
 * copy or clear the log under the same lock.
 */
#include "Interim/MovieSoundHooks.h"

#include <mutex>

#include "Interim/Trace.h"
#include "Platform/Movie/Movie.h"

namespace {

// Records the track, the volume and the amount of sound of each run.
class RecordingSink : public plat::MovieSoundOutput {
public:
    void Play(uint32_t track, int32_t volume, const int16_t*, uint32_t frames) override {
        std::lock_guard guard(lock_);
        // Returning to an earlier pair opens a new entry. Two calls of 512 frames at (0, 100) and
        // one of 256 at (0, 80) give two entries: 1024 and 256.
        if (log_.empty() || log_.back().track != track || log_.back().volume != volume)
            log_.push_back({track, volume, 0});
        log_.back().frames += frames;
    }
    std::vector<Interim_tdst_MovieSound> Log() {
        std::lock_guard guard(lock_);
        return log_;
    }
    void Clear() {
        std::lock_guard guard(lock_);
        log_.clear();
    }

private:
    std::mutex lock_;
    std::vector<Interim_tdst_MovieSound> log_;
};

RecordingSink& Sink() {
    static RecordingSink sink;
    return sink;
}

}  // namespace

plat::MovieSoundOutput* SND_fn_pGetDirectSound() { return &Sink(); }



std::vector<Interim_tdst_MovieSound> Interim_MovieSoundLog() { return Sink().Log(); }

void Interim_MovieSoundClear() { Sink().Clear(); }
