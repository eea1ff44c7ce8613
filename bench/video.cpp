// One video-texture picture (decode through the system's stream, dither,
// scale to 256 x 256) against libmpeg2's own decode and RGB conversion of
// the same stream, in the same run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

extern "C" {
#include <mpeg2dec/mpeg2.h>
#include <mpeg2dec/mpeg2convert.h>
}

#include "Libraries/GraphicDK/Sources/MPEG/MPEGdecoder.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXconvert.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXstruct.h"
#include "VideoWriter.h"

namespace {

// 320 x 240 MPEG-1, 30 busy pictures.
const videotools::Bytes& Stream() {
    // Encoded once, on the first call, and kept for the whole run. Both benchmarks reach it before
    // their timed loops.
    static const videotools::Bytes bytes = [] {
        videotools::VideoDesc s;
        s.width = 320;
        s.height = 240;
        s.frames = 30;
        s.quality = 4;
        // The pattern moves three pixels left per picture, so neighbouring pictures differ. For n
        // = 1, x = 10, y = 4 the luma is 13 ^ 8 = 5.
        s.draw = [](int n, videotools::Picture& p) {
            p.Fill(128, 100, 150);
            for (int y = 0; y < p.height; ++y)
                for (int x = 0; x < p.width; ++x)
                    p.y[y * p.y_stride + x] = static_cast<uint8_t>(((x + n * 3) ^ (y * 2)) & 0xFF);
        };
        return videotools::WriteVideo(s);
    }();
    return bytes;
}

// Read position shared by the two callbacks, which take no context argument. It therefore serves
// one decoder at a time.
size_t g_at = 0;
// Hands out the next chunk, so buffer must hold MPEG_C_BufferSize bytes. The last chunk may be
// short, and after it the result is 0 until Rewind is called.
uint32_t Read(uint8_t* buffer) {
    const videotools::Bytes& b = Stream();
    const size_t n = std::min<size_t>(MPEG_C_BufferSize, b.size() - g_at);
    std::memcpy(buffer, b.data() + g_at, n);
    g_at += n;
    return static_cast<uint32_t>(n);
}
void Rewind() { g_at = 0; }

void BM_VideoTexturePicture(benchmark::State& state) {
    MpegDecoderInput input{};
    input.ul_Options = MPEG_C_BottomUp | MPEG_C_SwapRB;
    input.pfn_Read = Read;
    input.pfn_Rewind = Rewind;
    if (!MPEG_InitDecoder(&input)) {
        state.SkipWithError("the stream does not start");
        return;
    }
    std::vector<uint32_t> texture(256 * 256);
    TextureFileDesc to{};
    to.uw_Width = to.uw_Height = 256;
    to.puc_Pixels = reinterpret_cast<uint8_t*>(texture.data());
    to.ul_PixelBytes = 256 * 256 * 4;
    for (auto _ : state) {
        // A restart stores nothing: the next request is the picture.
        if (MPEG_DecodeNextPicture(&input) == 1) MPEG_DecodeNextPicture(&input);
        // Described anew for each picture, from the size and pixel pointer the decoder holds after
        // decoding.
        TextureFileDesc from{};
        from.uw_Width = static_cast<uint16_t>(input.ul_CodedWidth);
        from.uw_Height = static_cast<uint16_t>(input.ul_CodedHeight);
        from.puc_Pixels = reinterpret_cast<uint8_t*>(input.pul_FramePixels);
        from.ul_PixelBytes = input.ul_CodedWidth * input.ul_CodedHeight * 4;
        TEX_ScaleNearest32(&from, &to);
        benchmark::DoNotOptimize(texture.data());
    }
    MPEG_CloseDecoder(&input);
}
BENCHMARK(BM_VideoTexturePicture);

// One iteration runs until one picture is displayed. The decoder and the read position carry over,
// so the next iteration goes on from there.
void BM_Libmpeg2DecodeAndRgb(benchmark::State& state) {
    const videotools::Bytes& b = Stream();
    mpeg2dec_t* dec = mpeg2_init();
    size_t at = 0;
    for (auto _ : state) {
        bool shown = false;
        while (!shown) {
            const mpeg2_state_t s = mpeg2_parse(dec);
            if (s == STATE_BUFFER) {
                if (at >= b.size()) {
                    // At the end of the stream a full reset makes the decoder look for a sequence
                    // header again, and the stream starts over.
                    mpeg2_reset(dec, 1);
                    at = 0;
                }
                // The same chunk size as Read, so both decoders are fed alike.
                const size_t n = std::min<size_t>(MPEG_C_BufferSize, b.size() - at);
                // libmpeg2 keeps these pointers instead of copying, which works because the stream
                // is static.
                mpeg2_buffer(dec, const_cast<uint8_t*>(b.data() + at), const_cast<uint8_t*>(b.data() + at + n));
                at += n;
            } else if (s == STATE_SEQUENCE) {
                // The conversion has to be set when a sequence starts, before its pictures are
                // decoded; a restart brings this state round again.
                mpeg2_convert(dec, mpeg2convert_rgb32, nullptr);
            } else if ((s == STATE_SLICE || s == STATE_END) && mpeg2_info(dec)->display_fbuf) {
                // Reached only with a picture to display: the parser can finish one before any is
                // due for output.
                benchmark::DoNotOptimize(mpeg2_info(dec)->display_fbuf->buf[0]);
                shown = true;
            }
        }
    }
    mpeg2_close(dec);
}
BENCHMARK(BM_Libmpeg2DecodeAndRgb);

}  // namespace

BENCHMARK_MAIN();
