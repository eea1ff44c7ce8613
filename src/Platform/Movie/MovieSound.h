#pragma once
// A movie's sound on the audio device: a streaming buffer of the movie's own,
// filled with what the movie decodes and mixed with the game's sounds.

#include <memory>

#include "Platform/Movie/Movie.h"

namespace plat {

namespace audio {
class SoundDevice;
}

// An output that plays on `device` (null device: null output). It holds a
// reference to the device while it lives. Used by one thread at a time, like
// the movie that feeds it.
std::unique_ptr<MovieSoundOutput> MakeDeviceSoundOutput(audio::SoundDevice* device);

}  // namespace plat
