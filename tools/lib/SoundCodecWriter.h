#pragma once
// Test and sample sounds for the software path: a PCM synthesiser (tones,
// noise, sweeps), encoders for the IMA-ADPCM stream and the engine's own ADPCM
// stream (both by analysis through the decoders' own rules), and the
// multitrack file writer.

#include <cstdint>
#include <vector>

namespace qartools {

// Interleaved 16-bit frames.
std::vector<int16_t> SynthTone(uint32_t frames, uint32_t channels, uint32_t rate, double hz, double amplitude);
// A different tone on each channel (left hz, right hz).
std::vector<int16_t> SynthStereoTones(uint32_t frames, uint32_t rate, double left_hz, double right_hz,
                                      double amplitude);
std::vector<int16_t> SynthNoise(uint32_t frames, uint32_t channels, double amplitude, uint32_t seed);
std::vector<int16_t> SynthSweep(uint32_t frames, uint32_t channels, uint32_t rate, double hz0, double hz1,
                                double amplitude);
std::vector<uint8_t> PcmBytes(const std::vector<int16_t>& samples);
// Notes one after the other, each `note_seconds` long, with a continuous phase
// (no clicks between notes). Mono.
std::vector<int16_t> SynthPhrase(uint32_t rate, const std::vector<double>& notes, double note_seconds,
                                 double amplitude);

// The sample game's music: the harbour's phrase (mono, 22050 Hz), and the two
// tracks of the later theme.
constexpr uint32_t kSampleMusicRate = 22050;
std::vector<int16_t> HarbourPhrase();
std::vector<std::vector<int16_t>> ThemeTracks();

// The IMA-ADPCM stream: the 28-byte header, 10 raw frames, then the nibbles
// (high nibble first). The header's predictor is the last raw frame and its
// step index the one that encodes the next 64 frames best. A mono stream with
// an odd number of nibble samples keeps its last sample as the header's
// trailing sample.
struct ImaOptions {
    uint32_t version = 5;
};
std::vector<uint8_t> EncodeIma(const std::vector<int16_t>& samples, uint32_t channels, const ImaOptions& o = {});

// The engine's ADPCM stream: 8 bytes, the 48-byte header, then groups of a
// state record per channel and up to `blocks_per_group` blocks. Blocks hold
// `codes_per_block` codes (a multiple of 16 and of the channel count); the
// last block is padded to whole words.
struct AdpcmOptions {
    uint32_t bits = 4;
    uint32_t joint = 0;
    uint32_t codes_per_block = 1024;
    uint32_t blocks_per_group = 8;
    uint32_t mode = 0;  // 0: 1 for 4-bit codes, 3 for 6-bit codes
};
std::vector<uint8_t> EncodeAdpcm(const std::vector<int16_t>& samples, uint32_t channels, const AdpcmOptions& o = {});
constexpr uint32_t kAdpcmStreamHead = 56;

// One track of a multitrack file: its decoder's stream header (information
// delivered first) and the rest of its encoded bytes.
struct MultiTrackTrack {
    std::vector<uint8_t> info;
    std::vector<uint8_t> data;
};
// Chunks carry at most `bytes_per_chunk` bytes of each track.
std::vector<uint8_t> WriteMultiTrack(const std::vector<MultiTrackTrack>& tracks, uint32_t bytes_per_chunk);
// Splits an encoded stream into information and data: ADPCM's first 56
// bytes, IMA's 28, nothing for PCM (decoder types 2, 3 and 1).
MultiTrackTrack SplitTrack(const std::vector<uint8_t>& stream, uint32_t decoder_type);

}  // namespace qartools
