#pragma once
// Writer of MPEG-1 and MPEG-2 video for video textures, with libavcodec's
// encoders: elementary streams, or program streams (libavformat's muxers,
// with an audio stream beside the video that readers must skip);
// progressive or interlaced with either field first; with or without a
// sequence display extension. Used by the tests, the benchmark, the fuzz
// seeds and makegame.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace videotools {

using Bytes = std::vector<uint8_t>;

// One picture's planes (4:2:0): luma w x h, chroma (w / 2) x (h / 2).
struct Picture {
    int width, height;
    uint8_t* y;
    int y_stride;
    uint8_t* u;
    uint8_t* v;
    int c_stride;
    void Fill(uint8_t luma, uint8_t cb, uint8_t cr);
};

struct VideoDesc {
    int mpeg = 1;  // 1 or 2
    bool program = false;
    int width = 64, height = 48;
    int frames = 4;
    int fps = 25;
    bool interlaced = false;  // MPEG-2 only
    bool top_field_first = true;
    // MPEG-2: the sequence display extension with this matrix_coefficients;
    // -1 writes none.
    int matrix = -1;
    int quality = 2;  // fixed quantiser, 2 (best) to 31
    // Draws picture n; without one every picture is mid-grey.
    std::function<void(int, Picture&)> draw;
};

// The stream, ended by a sequence end code. Throws std::runtime_error when
// the encoder refuses the desc.
Bytes WriteVideo(const VideoDesc& desc);

// A movie for the movie player: MPEG-4 (or MPEG-1) video and one sound
// track per entry of `tones` (MP2, or 16-bit PCM), in a container
// libavformat reads back.
struct MovieDesc {
    std::string container = "avi";  // a libavformat muxer name
    bool mpeg4 = true;
    bool pcm = false;
    int width = 64, height = 48;
    int frames = 10;
    int fps = 25;
    // One track per entry: a sine tone of that many hertz (0: silence).
    std::vector<int> tones;
    // Draws picture n; without one picture n is a grey of 20 + 20 n.
    std::function<void(int, Picture&)> draw;
};
Bytes WriteMovie(const MovieDesc& desc);

}  // namespace videotools
