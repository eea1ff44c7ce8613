// Arbitrary bytes as a video texture's stream: the start (transport-stream
// refusal, first start code), the program-stream system layer, libmpeg2 and
// the output stage, over several pictures and through the restart.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Libraries/GraphicDK/Sources/MPEG/MPEGdecoder.h"

namespace {

const uint8_t* g_data = nullptr;
size_t g_size = 0;
size_t g_at = 0;

uint32_t Read(uint8_t* buffer) {
    const size_t n = g_size - g_at < MPEG_C_BufferSize ? g_size - g_at : MPEG_C_BufferSize;
    std::memcpy(buffer, g_data + g_at, n);
    g_at += n;
    return static_cast<uint32_t>(n);
}

void Rewind() { g_at = 0; }

// Pixels an input may have converted in all. The output stage converts the
// whole coded picture at every request, as it must, and the start clears two
// buffers of that size: a stream of a few dozen bytes may declare pictures
// up to 4096 x 4096, and such inputs took seconds each under the sanitizers
// (a pixel costs some 100 ns there) while running the same code as small
// pictures do.
constexpr uint64_t kPixelBudget = uint64_t{1} << 20;

// Whether a sequence header in the bytes declares a picture above the
// budget (sides past the decoder's limit are kept: their refusal is tested).
bool DeclaresHugePicture(const uint8_t* data, size_t size) {
    for (size_t i = 0; i + 7 <= size; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1 || data[i + 3] != 0xB3) continue;
        const uint32_t w = (uint32_t{data[i + 4]} << 4) | (data[i + 5] >> 4);
        const uint32_t h = (uint32_t{data[i + 5] & 0x0Fu} << 8) | data[i + 6];
        if (w <= 4096 && h <= 4096 && uint64_t{w} * h > kPixelBudget) return true;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (DeclaresHugePicture(data, size)) return 0;
    g_data = data;
    g_size = size;
    g_at = 0;
    MpegDecoderInput input{};
    input.ul_Options = MPEG_C_BottomUp | MPEG_C_SwapRB;
    input.pfn_Read = Read;
    input.pfn_Rewind = Rewind;
    if (!MPEG_InitDecoder(&input)) return 0;
    volatile uint32_t sink = 0;
    // Requests stop before they would store more than the budget: small
    // pictures get all twelve, through the restart.
    uint64_t stored = 0;
    for (int i = 0; i < 12 && stored + uint64_t{input.ul_CodedWidth} * input.ul_CodedHeight <= kPixelBudget; ++i) {
        if (MPEG_DecodeNextPicture(&input) < 0) break;
        // The stored picture must hold the coded size.
        if (input.pul_FramePixels) {
            const uint32_t n = input.ul_CodedWidth * input.ul_CodedHeight;
            sink = sink + input.pul_FramePixels[0] + input.pul_FramePixels[n - 1];
        }
        stored += uint64_t{input.ul_CodedWidth} * input.ul_CodedHeight;
    }
    MPEG_CloseDecoder(&input);
    return 0;
}
