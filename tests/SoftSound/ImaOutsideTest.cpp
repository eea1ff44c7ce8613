// The IMA-ADPCM decoder on nibbles written by another program: SoX 14.4 made
// tests/data/sound/ima_{mono,stereo}.wav (one WAV block each, 505 frames at
// 8000 Hz, a full-scale tone) and its own decoding of them (*.sox.raw).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Extern/Ruxa/engine/common/src/ToolArch/Decoders.h"
#include "SoftSound/SoftSoundSupport.h"
#include "SoundCodecWriter.h"
#include "fixtures/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadFixture(const std::string& name) {
    std::ifstream in(testsupport::SourceDir() + "/tests/data/sound/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t U32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
int16_t S16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }
void Put16(Bytes& b, int32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

// The first block of a WAV file's IMA data, as per channel nibble lists
// (sample 1 on) with the block header's predictor and step index.
struct WavBlock {
    uint32_t channels = 0;
    std::vector<int16_t> predictor;
    std::vector<uint8_t> index;
    std::vector<std::vector<uint8_t>> nibbles;
};

WavBlock FirstBlock(const Bytes& wav) {
    WavBlock w;
    size_t at = 12;
    uint32_t align = 0;
    while (at + 8 <= wav.size()) {
        const uint32_t size = U32(&wav[at + 4]);
        if (std::memcmp(&wav[at], "fmt ", 4) == 0) {
            EXPECT_EQ(wav[at + 8], 0x11);  // IMA ADPCM
            w.channels = wav[at + 10];
            align = wav[at + 20] | wav[at + 21] << 8;
        } else if (std::memcmp(&wav[at], "data", 4) == 0) {
            const uint8_t* block = &wav[at + 8];
            EXPECT_LE(align, size);
            const uint32_t ch = w.channels;
            w.nibbles.resize(ch);
            for (uint32_t c = 0; c < ch; ++c) {
                w.predictor.push_back(S16(block + 4 * c));
                w.index.push_back(block[4 * c + 2]);
            }
            // Each channel's nibbles come in 4-byte groups, channel after
            // channel, low nibble first.
            for (uint32_t g = 4 * ch; g + 4 * ch <= align; g += 4 * ch)
                for (uint32_t c = 0; c < ch; ++c)
                    for (uint32_t k = 0; k < 4; ++k) {
                        const uint8_t byte = block[g + 4 * c + k];
                        w.nibbles[c].push_back(byte & 15);
                        w.nibbles[c].push_back(byte >> 4);
                    }
            return w;
        }
        at += 8 + size + (size & 1);
    }
    ADD_FAILURE() << "no data chunk";
    return w;
}

// The same samples as the engine's IMA stream: the header, the first 10
// frames raw (as SoX decodes them), then the nibbles of frames 10 on, high
// nibble first. The header carries the state the decoder starts the nibbles
// from: the predictor is frame 9, the step index the block's, moved by the
// nibbles of frames 1 to 9.
Bytes EngineStream(const WavBlock& w, const std::vector<int16_t>& sox) {
    static const int kIndexMove[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
    const uint32_t ch = w.channels;
    Bytes b(28, 0);
    b[0] = 5;
    b[12] = ch == 2 ? 1 : 0;
    for (uint32_t c = 0; c < ch; ++c) {
        int index = w.index[c];
        for (size_t i = 0; i < 9; ++i) index = std::clamp(index + kIndexMove[w.nibbles[c][i] & 7], 0, 88);
        const int16_t p = sox[9 * ch + c];
        b[16 + 4 * c] = static_cast<uint8_t>(p);
        b[17 + 4 * c] = static_cast<uint8_t>(p >> 8);
        b[18 + 4 * c] = static_cast<uint8_t>(index);
    }
    for (size_t i = 0; i < 10 * ch; ++i) Put16(b, sox[i]);
    const size_t frames = w.nibbles[0].size() - 9;
    if (ch == 1) {
        for (size_t i = 0; i + 1 < frames; i += 2)
            b.push_back(static_cast<uint8_t>(w.nibbles[0][9 + i] << 4 | w.nibbles[0][10 + i]));
    } else {
        for (size_t i = 0; i < frames; ++i)
            b.push_back(static_cast<uint8_t>(w.nibbles[0][9 + i] << 4 | w.nibbles[1][9 + i]));
    }
    return b;
}

TEST(ImaFromAnotherProgram, DecodesAsSoxDoesButForItsRounding) {
    for (const char* name : {"ima_mono", "ima_stereo"}) {
        SCOPED_TRACE(name);
        const WavBlock w = FirstBlock(ReadFixture(std::string(name) + ".wav"));
        const Bytes raw = ReadFixture(std::string(name) + ".sox.raw");
        std::vector<int16_t> sox(raw.size() / 2);
        for (size_t i = 0; i < sox.size(); ++i) sox[i] = S16(&raw[2 * i]);
        const uint32_t ch = w.channels;
        ASSERT_TRUE(ch == 1 || ch == 2);
        ASSERT_EQ(sox.size(), 505u * ch);
        // The block's first frame is its header's predictor.
        for (uint32_t c = 0; c < ch; ++c) EXPECT_EQ(sox[c], w.predictor[c]);

        const Bytes stream = EngineStream(w, sox);
        SND_tdst_SampleDescriptor d = softsound::MemoryDescriptor(stream);
        SoundSource* s = nullptr;
        ASSERT_EQ(SND_fn_bCreateSource(&s, &d, nullptr), 0);
        std::unique_ptr<SoundSource> source(s);
        SoundFormat f{1, 16, static_cast<uint16_t>(ch), 8000};
        TDecoder* dec = nullptr;
        ASSERT_EQ(Create_TDecoder(&dec, &f, 3, nullptr), 0);
        std::unique_ptr<TDecoder> decoder(dec);
        ASSERT_EQ(decoder->Connect(s), 0);
        std::vector<int16_t> out = softsound::Drain(*decoder, ch, 100, 10000);

        // A mono stream's odd last frame has no nibble pair: 504 frames.
        const size_t frames = ch == 1 ? 504 : 505;
        ASSERT_EQ(out.size(), frames * ch);
        for (size_t i = 0; i < 10 * ch; ++i) EXPECT_EQ(out[i], sox[i]) << i;
        // SoX sums the difference from the step shifted right 1, 2 and 3
        // times; the decoder takes (2n + 1) x step / 8 whole. The two part by
        // at most 3 a sample, and the parting adds up over the block.
        int worst = 0;
        size_t worst_at = 0;
        for (size_t i = 10 * ch; i < out.size(); ++i) {
            const int e = std::abs(out[i] - sox[i]);
            if (e > worst) worst = e, worst_at = i;
        }
        for (uint32_t c = 0; c < ch; ++c) EXPECT_LE(std::abs(out[10 * ch + c] - sox[10 * ch + c]), 3);
        EXPECT_LE(worst, 16) << "frame " << worst_at / ch;
    }
}

// SoX's samples, a tone that starts at full scale, through the tools' IMA
// encoder and the decoder: the stream starts from a step that fits the
// signal, so the first frames after the raw ones follow it as closely as the
// later ones. (From the smallest step they were off by up to 46,624.)
TEST(ImaFromAnotherProgram, ALoudStartEncodedAgainFollowsFromItsFirstNibble) {
    for (const char* name : {"ima_mono", "ima_stereo"}) {
        SCOPED_TRACE(name);
        const Bytes raw = ReadFixture(std::string(name) + ".sox.raw");
        std::vector<int16_t> sox(raw.size() / 2);
        for (size_t i = 0; i < sox.size(); ++i) sox[i] = S16(&raw[2 * i]);
        const uint32_t ch = std::string(name) == "ima_mono" ? 1 : 2;
        const Bytes stream = qartools::EncodeIma(sox, ch);
        SND_tdst_SampleDescriptor d = softsound::MemoryDescriptor(stream);
        SoundSource* s = nullptr;
        ASSERT_EQ(SND_fn_bCreateSource(&s, &d, nullptr), 0);
        std::unique_ptr<SoundSource> source(s);
        SoundFormat f{1, 16, static_cast<uint16_t>(ch), 8000};
        TDecoder* dec = nullptr;
        ASSERT_EQ(Create_TDecoder(&dec, &f, 3, nullptr), 0);
        std::unique_ptr<TDecoder> decoder(dec);
        ASSERT_EQ(decoder->Connect(s), 0);
        const std::vector<int16_t> out = softsound::Drain(*decoder, ch, 64, 10000);
        ASSERT_EQ(out.size(), sox.size());
        int start = 0, later = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            int& worst = i < 40 * ch ? start : later;
            worst = std::max(worst, std::abs(out[i] - sox[i]));
        }
        // SoX's samples are IMA's own: the encoder finds them again but for
        // the rounding of the two decoders.
        EXPECT_LE(start, 16);
        EXPECT_LE(later, 16);
    }
}

}  // namespace
