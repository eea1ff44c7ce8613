#pragma once
// Interim stand-ins for the sound layer as the movie module uses it, until
// the engine's sound layer hands out the audio device's movie stream: the
// movie sound goes to a sink that records what it is given (the movie stays
// silent), and the sound calls around a movie are traced.

#include <cstdint>
#include <vector>

namespace plat {
class MovieSoundOutput;
}

// Where a movie's sound goes.
plat::MovieSoundOutput* SND_fn_pGetDirectSound();
// The sound layer's resume and plays are real.
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"

// ------------------------------------------------------------------ test support
struct Interim_tdst_MovieSound {
    uint32_t track;
    int32_t volume;
    uint64_t frames;  // stereo sample frames given
};
// What the sink was given, one entry per (track, volume) run; thread safe.
std::vector<Interim_tdst_MovieSound> Interim_MovieSoundLog();
void Interim_MovieSoundClear();
