// Arbitrary bytes, through a memory source, to the IMA-ADPCM and ADPCM
// decoders and to a multitrack reader with two to eight track decoders, read
// until the stages end. The first byte chooses: bit 0..1 the target (IMA,
// ADPCM, multitrack), bit 2 stereo, bits 3..5 the track count less two and
// bits 6..7 the request size.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Extern/Ruxa/engine/common/src/ToolArch/MultiTrackReader.h"
#include "Extern/Ruxa/engine/common/src/ToolArch/SoundSource.h"
#include "Extern/Ruxa/engine/common/src/ToolArch/Decoders.h"

namespace {

// Pulls decoded samples out of stages fed from one memory source, and traps when a stage reports
// more than was asked for. The control byte is split off first; the rest backs the source, to
// which either one decoder or a multitrack reader is connected. Drain runs a single stage to its
// end, while the multitrack branch takes turns among its decoders because they share the reader.
// Both loops have a fixed cap, so a stage that keeps answering "not ready" cannot hang the run.
int32_t Drain(AudioStage& stage, uint32_t channels, uint32_t block) {
    std::vector<int16_t> buf(static_cast<size_t>(block) * channels);
    int32_t code = C_OK;
    for (int i = 0; i < 4000; ++i) {
        AudioRequest r{block, buf.data()};
        uint32_t got = 0;
        code = stage.GetData(&r, &got, nullptr);
        if (got > block) __builtin_trap();
        if (code != C_OK && code != C_PREFETCH && code != C_NOT_READY) break;
    }
    return code;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const uint8_t control = data[0];
    std::vector<uint8_t> bytes(data + 1, data + size);
    SND_tdst_SampleDescriptor d{};
    // The descriptor points into bytes, which is declared before the source and so is destroyed
    // after it.
    d.pData = bytes.data();
    d.ulSize = static_cast<uint32_t>(bytes.size());
    d.ulBufferSize = 4096;
    SoundSource* s = nullptr;
    if (SND_fn_bCreateSource(&s, &d, nullptr) != 0) return 0;
    std::unique_ptr<SoundSource> source(s);
    const uint32_t channels = control & 4 ? 2 : 1;
    // Bits 6..7 give 0 to 3, so the request size is 1, 301, 601 or 901 and never zero.
    const uint32_t block = 1u + ((control >> 6) * 300u);
    const uint32_t target = control & 3;
    if (target < 2) {
        SoundFormat f{1, 16, static_cast<uint16_t>(channels), 22050};
        TDecoder* dec = nullptr;
        if (Create_TDecoder(&dec, &f, target == 0 ? 3 : 2, nullptr) != 0) return 0;
        std::unique_ptr<TDecoder> decoder(dec);
        if (dec->Connect(s) != 0) return 0;
        Drain(*dec, channels, block);
        // The second pass decodes after a jump, from a stage the first pass has already run to its
        // end or to the cap.
        dec->SetPos(0x8000);
        Drain(*dec, channels, block);
        return 0;
    }
    // The second modulo folds 7 back to 0: a field of 6 gives eight tracks, and a field of 7 gives
    // two.
    const uint32_t tracks = 2 + ((control >> 3) & 7) % 7;
    snd::ResetMultiTrackForTests();
    MultiTrackReader* r = nullptr;
    if (SND_fn_bCreateMultiTrackReader(&r, tracks) != 0) return 0;
    std::unique_ptr<MultiTrackReader> reader(r);
    if (r->Connect(s) != 0) return 0;
    // These bits overlap the track count and request size fields. The result runs from 1 to 3841
    // (0xF0 is 240, times 16, plus 1), so it is never zero.
    r->SetDecodeAheadBytes(1 + (control & 0xF0) * 16u);
    // Declared after the reader, so the decoders are destroyed before the reader they are
    // connected to, on the early returns as well.
    std::vector<std::unique_ptr<TDecoder>> decoders;
    for (uint32_t t = 0; t < tracks; ++t) {
        SoundFormat f{1, 16, static_cast<uint16_t>(t % 2 ? 2 : 1), 22050};
        TDecoder* dec = nullptr;
        if (Create_TDecoder(&dec, &f, 1 + static_cast<int32_t>(t % 3), nullptr) != 0) return 0;
        decoders.emplace_back(dec);
        dec->Connect(r);
        r->Associate(dec, t);
    }
    std::vector<bool> done(tracks, false);
    // One request per unfinished track and round keeps the tracks close together in the shared
    // reader, instead of draining one while the others wait.
    for (int round = 0; round < 2000; ++round) {
        bool any = false;
        for (uint32_t t = 0; t < tracks; ++t) {
            if (done[t]) continue;
            // Must follow the same parity rule as the format given to the decoder above: odd
            // tracks are stereo and need twice the buffer.
            const uint32_t ch = t % 2 ? 2 : 1;
            std::vector<int16_t> buf(static_cast<size_t>(block) * ch);
            AudioRequest req{block, buf.data()};
            uint32_t got = 0;
            int32_t code = decoders[t]->GetData(&req, &got, nullptr);
            if (got > block) __builtin_trap();
            done[t] = code != C_OK && code != C_PREFETCH && code != C_NOT_READY;
            any |= !done[t];
        }
        if (!any) break;
    }
    return 0;
}
