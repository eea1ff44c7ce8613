// Arbitrary bytes opened as a movie from memory and played for a few
// frames through the movie layer: container probing, the decoders, the
// frame copy and the sound of the first track.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/Movie/Movie.h"

namespace {

class Silence : public plat::MovieSoundOutput {
public:
    void Play(uint32_t, int32_t, const int16_t* samples, uint32_t frames) override {
        if (frames) last_ = samples[frames * plat::kMovieSoundChannels - 1];
    }
    volatile int16_t last_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto movie = plat::Movie::OpenMemory(std::vector<uint8_t>(data, data + size));
    if (!movie) return 0;
    Silence sound;
    movie->SetSoundOutput(&sound);
    std::vector<uint32_t> pixels(size_t{movie->Width()} * movie->Height());
    for (int i = 0; i < 6 && movie->LastFrame() < movie->FrameCount(); ++i) {
        movie->DoFrame();
        movie->CopyToBuffer(pixels.data(), movie->Width() * 4, movie->Height());
    }
    return 0;
}
