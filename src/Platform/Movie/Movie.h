#pragma once
// The movie layer, over FFmpeg's libraries: a movie file opened by path (or
// from memory), decoded frame by frame on the pace of its frame rate, each
// frame copied as 32-bit pixels into a texture's memory, and the sound of
// the selected track resampled and handed to a sound output. A movie is
// used by one thread at a time (the movie player's thread, or the main
// thread); different movies may be used by different threads.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

namespace audio {
class SoundDevice;
}

// Open flag: the movie is opened ahead of its playing. Movie files are always
// read as streams, never whole: a large file costs only what is played.
constexpr uint32_t kMoviePreload = 0x2000;
// Sides above this, and a side of 0, are refused.
constexpr uint32_t kMovieMaxSide = 4096;
// Files above this size (positions in a movie file are signed 32-bit) are
// refused before they are read.
constexpr uint64_t kMovieMaxFileSize = 0x7FFFFFFFull;
// Full volume of a track.
constexpr int32_t kMovieFullVolume = 32768;

// Where a movie's sound goes: samples of the selected track, 16-bit
// interleaved stereo at 44100 Hz, with that track's volume. Called on the
// thread that decodes.
class MovieSoundOutput {
public:
    virtual ~MovieSoundOutput() = default;
    virtual void Play(uint32_t track, int32_t volume, const int16_t* samples, uint32_t frames) = 0;
};
constexpr uint32_t kMovieSoundRate = 44100;
constexpr uint32_t kMovieSoundChannels = 2;

class Movie {
public:
    // A native path ("Video\\x.int" reaches "Video/x.int", whatever its
    // case); null when the file cannot be opened, has no video stream the
    // decoders take, or a refused size. When a file that exists is refused,
    // `problem` (when given) says why; it stays empty for a missing file.
    static std::unique_ptr<Movie> Open(const char* path, uint32_t flags, std::string* problem = nullptr);
    static std::unique_ptr<Movie> OpenMemory(std::vector<uint8_t> bytes);
    ~Movie();
    Movie(const Movie&) = delete;
    Movie& operator=(const Movie&) = delete;

    uint32_t Width() const;
    uint32_t Height() const;
    // From the container when it records it, else counted at the open.
    uint32_t FrameCount() const;
    // Number of the last decoded frame (1 for the first); 0 before any.
    uint32_t LastFrame() const;
    uint32_t SoundTracks() const;
    // True once a frame before the last could not be decoded: the rest of
    // the file is damaged, and the movie ended there.
    bool EndedEarly() const;

    // True while the next frame is not yet due (the frame rate on the
    // monotonic clock).
    bool Wait() const;
    // Decodes the next frame; at the end of the movie it starts again from
    // the first frame. A frame that cannot be decoded ends the movie: the
    // last frame number then equals the frame count.
    void DoFrame();
    // The last decoded frame as A8R8G8B8 pixels (alpha 255) into rows of
    // `pitch` bytes, at most `rows` rows and the movie's width.
    void CopyToBuffer(void* pixels, uint32_t pitch, uint32_t rows);
    // The next frame becomes due a frame's time after this one.
    void NextFrame();

    // The track whose sound plays (one at a time); volume per track.
    void SetSoundTrack(uint32_t track);
    void SetVolume(uint32_t track, int32_t volume);
    // Null: silent.
    void SetSoundOutput(MovieSoundOutput* output);
    // The sound plays on a stream of the movie's own on the audio device,
    // which the movie keeps until it closes or is given another (null: silent).
    void SetSoundDevice(audio::SoundDevice* device);

    struct Impl;

private:
    explicit Movie(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat
