/*
 * Builds test and sample sounds in memory and encodes them into byte streams. The synthesisers
 * return interleaved 16-bit samples, which PcmBytes, EncodeIma or EncodeAdpcm turn into bytes;
 * SplitTrack then parts an encoded stream into its header and its data, and WriteMultiTrack
 * interleaves the data of several such tracks in chunks of equal size. Both encoders work by
 * trial: they run candidate codes through the decoding rule, keep the one that lands nearest the
 * input, and then advance their own state with it, so encoder and decoder stay in step. Apart from
 * constant tables nothing is kept between calls, so equal arguments give equal bytes.
 */
#include "SoundCodecWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "Extern/Ruxa/engine/common/src/ToolArch/AdpcmDecoder.h"

namespace qartools {

namespace {

constexpr double kPi = 3.14159265358979323846;

void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
// The high byte is taken from the unsigned value, so a negative sample keeps its two's complement
// pattern: -2 is written as FE FF.
void Put16(std::vector<uint8_t>& out, int16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
}
// Rounds to the nearest integer and saturates before the narrowing cast, so too large an amplitude
// flattens the peaks instead of wrapping to the opposite sign.
int16_t Clip(double v) { return static_cast<int16_t>(std::clamp(std::lround(v), -32768L, 32767L)); }

const int16_t kImaSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
// Indexed by the low three bits of a nibble: magnitudes 0 to 3 lower the step index by one, 4 to 7
// raise it by 2 to 8, so the step shrinks slowly and grows fast.
const int8_t kImaIndex[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

// What an IMA decoder carries from sample to sample, one per channel: the last decoded value and
// an index into kImaSteps, which has to stay within 0 to 88.
struct ImaState {
    int32_t predictor = 0;
    int32_t index = 0;
    // Gives the value a nibble would decode to, without changing the state. Bit 3 is the sign, the
    // low bits the magnitude. The product is shifted once at the end; adding up separately shifted
    // parts of the step would round differently: step 7 with magnitude 7 gives 105 >> 3 = 13 here,
    // but 7 + 3 + 1 + 0 = 11 that way.
    int32_t Apply(uint32_t nibble) const {
        int32_t step = kImaSteps[index];
        int32_t diff = ((2 * static_cast<int32_t>(nibble & 7) + 1) * step) >> 3;
        return std::clamp((nibble & 8) ? predictor - diff : predictor + diff, -32768, 32767);
    }
    // Tries all 16 nibbles and moves the state on with the nearest; on a tie the lower nibble
    // stays. From predictor 0 and index 0, x = 10 can be met by 9 (nibble 5) or 11 (nibble 6), so
    // 5 is taken, the predictor becomes 9 and the index 4.
    uint32_t Encode(int32_t x) {
        uint32_t best = 0;
        int32_t best_err = INT32_MAX;
        for (uint32_t n = 0; n < 16; ++n) {
            int32_t e = std::abs(Apply(n) - x);
            if (e < best_err) best_err = e, best = n;
        }
        // The predictor must be updated before the index, since Apply still needs the step the
        // nibble was chosen with.
        predictor = Apply(best);
        index = std::clamp(index + kImaIndex[best & 7], 0, 88);
        return best;
    }
};

}  // namespace

std::vector<int16_t> SynthTone(uint32_t frames, uint32_t channels, uint32_t rate, double hz, double amplitude) {
    std::vector<int16_t> s(static_cast<size_t>(frames) * channels);
    for (uint32_t i = 0; i < frames; ++i) {
        int16_t v = Clip(amplitude * std::sin(2 * kPi * hz * i / rate));
        for (uint32_t c = 0; c < channels; ++c) s[static_cast<size_t>(i) * channels + c] = v;
    }
    return s;
}

std::vector<int16_t> SynthStereoTones(uint32_t frames, uint32_t rate, double left_hz, double right_hz,
                                      double amplitude) {
    std::vector<int16_t> s(static_cast<size_t>(frames) * 2);
    for (uint32_t i = 0; i < frames; ++i) {
        s[2 * i] = Clip(amplitude * std::sin(2 * kPi * left_hz * i / rate));
        s[2 * i + 1] = Clip(amplitude * std::sin(2 * kPi * right_hz * i / rate));
    }
    return s;
}

// Each interleaved sample takes its own draw, so the channels of a frame differ. The same seed
// repeats the same noise.
std::vector<int16_t> SynthNoise(uint32_t frames, uint32_t channels, double amplitude, uint32_t seed) {
    std::vector<int16_t> s(static_cast<size_t>(frames) * channels);
    uint32_t state = seed;
    for (auto& v : s) {
        state = state * 1664525u + 1013904223u;
        // Only the upper 24 bits are used, as the low bits of such a generator repeat after short
        // periods. Divided by 2^23 and less 1 they lie from -1 up to just below 1.
        v = Clip(amplitude * ((static_cast<double>(state >> 8) / 8388608.0) - 1.0));
    }
    return s;
}

std::vector<int16_t> SynthSweep(uint32_t frames, uint32_t channels, uint32_t rate, double hz0, double hz1,
                                double amplitude) {
    std::vector<int16_t> s(static_cast<size_t>(frames) * channels);
    // The phase is summed frame by frame, because computing it from the current pitch times the
    // frame number would sweep too fast. The pitch comes close to hz1 but does not reach it: 100
    // to 200 Hz in 4 frames gives 100, 125, 150 and 175.
    double phase = 0;
    for (uint32_t i = 0; i < frames; ++i) {
        double hz = hz0 + (hz1 - hz0) * i / std::max<uint32_t>(frames, 1);
        int16_t v = Clip(amplitude * std::sin(phase));
        phase += 2 * kPi * hz / rate;
        for (uint32_t c = 0; c < channels; ++c) s[static_cast<size_t>(i) * channels + c] = v;
    }
    return s;
}

std::vector<uint8_t> PcmBytes(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out;
    out.reserve(samples.size() * 2);
    for (int16_t v : samples) Put16(out, v);
    return out;
}

std::vector<int16_t> SynthPhrase(uint32_t rate, const std::vector<double>& notes, double note_seconds,
                                 double amplitude) {
    // Rounded down to whole frames, so a phrase can be slightly shorter than notes times
    // note_seconds.
    const uint32_t per_note = static_cast<uint32_t>(rate * note_seconds);
    std::vector<int16_t> s;
    s.reserve(static_cast<size_t>(per_note) * notes.size());
    double phase = 0;
    for (double hz : notes) {
        for (uint32_t i = 0; i < per_note; ++i) {
            s.push_back(Clip(amplitude * std::sin(phase)));
            phase += 2 * kPi * hz / rate;
        }
    }
    return s;
}

// Eight notes of 11025 frames each: 88200 frames, or 4 seconds.
std::vector<int16_t> HarbourPhrase() {
    return SynthPhrase(kSampleMusicRate, {220.0, 277.18, 329.63, 440.0, 329.63, 277.18, 220.0, 164.81}, 0.5, 8000);
}

// Both tracks have four notes of one second and so the same length, 88200 frames. The second
// follows the first two octaves higher at half the amplitude.
std::vector<std::vector<int16_t>> ThemeTracks() {
    return {SynthPhrase(kSampleMusicRate, {110.0, 146.83, 164.81, 110.0}, 1.0, 6000),
            SynthPhrase(kSampleMusicRate, {440.0, 587.33, 659.25, 440.0}, 1.0, 3000)};
}

// ---------------------------------------------------------------- IMA

std::vector<uint8_t> EncodeIma(const std::vector<int16_t>& samples, uint32_t channels, const ImaOptions& o) {
    if (channels != 1 && channels != 2) throw std::invalid_argument("IMA streams are mono or stereo");
    const size_t frames = samples.size() / channels;
    // Up to ten frames are stored uncoded. A shorter input is stored whole, leaving no nibbles,
    // and an empty one starts from predictor 0.
    const size_t raw = std::min<size_t>(frames, 10);
    ImaState st[2];
    size_t rest = frames - raw;
    for (uint32_t c = 0; c < channels; ++c) {
        st[c].predictor = raw ? samples[(raw - 1) * channels + c] : 0;
        // As other encoders do, start from the step index that follows the
        // first frames best: from the smallest step a loud start takes dozens
        // of frames to catch up, far off the signal meanwhile.
        const size_t probe = std::min<size_t>(rest, 64);
        int64_t best_error = INT64_MAX;
        int32_t best_index = 0;
        // Every start index is tried on a copy of the state, and the smallest sum of squared
        // errors wins. On a tie, or with nothing left to encode, the lowest index stays.
        for (int32_t index = 0; index <= 88; ++index) {
            ImaState trial{st[c].predictor, index};
            int64_t error = 0;
            for (size_t i = 0; i < probe; ++i) {
                const int32_t x = samples[(raw + i) * channels + c];
                trial.Encode(x);
                const int64_t e = trial.predictor - x;
                error += e * e;
            }
            if (error < best_error) best_error = error, best_index = index;
        }
        st[c].index = best_index;
    }
    // A mono byte holds two samples, so an odd one at the end goes into the header instead. With
    // 13 samples, 10 are raw, 2 share one byte and the last is the trailing one; the frame count
    // in the header is still 13.
    bool trailing = channels == 1 && (rest & 1);
    if (trailing) --rest;
    std::vector<uint8_t> out;
    Put32(out, o.version);
    Put32(out, static_cast<uint32_t>(frames));
    Put32(out, 0);
    out.push_back(channels == 2 ? 1 : 0);
    out.insert(out.end(), 3, 0);
    // The start states have to be written before the loops below, where Encode changes them. In a
    // mono stream the second state stays all zero.
    Put16(out, static_cast<int16_t>(st[0].predictor));
    out.push_back(static_cast<uint8_t>(st[0].index));
    out.push_back(0);
    Put16(out, static_cast<int16_t>(st[1].predictor));
    out.push_back(static_cast<uint8_t>(st[1].index));
    out.push_back(0);
    out.push_back(trailing ? 1 : 0);
    out.push_back(0);
    Put16(out, trailing ? samples.back() : 0);
    for (size_t i = 0; i < raw * channels; ++i) Put16(out, samples[i]);
    const int16_t* s = samples.data() + raw * channels;
    if (channels == 1) {
        // rest is even here, since the trailing sample has been taken off, so s[i + 1] always
        // exists.
        for (size_t i = 0; i + 1 < rest + 1 && i < rest; i += 2) {
            uint32_t hi = st[0].Encode(s[i]);
            uint32_t lo = st[0].Encode(s[i + 1]);
            out.push_back(static_cast<uint8_t>((hi << 4) | lo));
        }
    } else {
        // In stereo each byte is one frame, the left channel in the high nibble, and each channel
        // runs on its own state.
        for (size_t i = 0; i < rest; ++i) {
            uint32_t hi = st[0].Encode(s[2 * i]);
            uint32_t lo = st[1].Encode(s[2 * i + 1]);
            out.push_back(static_cast<uint8_t>((hi << 4) | lo));
        }
    }
    return out;
}

// ---------------------------------------------------------------- ADPCM

std::vector<uint8_t> EncodeAdpcm(const std::vector<int16_t>& samples, uint32_t channels, const AdpcmOptions& o) {
    const uint32_t h4 = o.codes_per_block, bits = o.bits;
    // A multiple of 16 codes fills whole 32-bit words at either width (64 or 96 bits). A multiple
    // of the channel count makes every block start with channel 0, which the i % channels choice
    // below relies on.
    if ((bits != 4 && bits != 6) || h4 == 0 || h4 % 16 || h4 % channels || o.blocks_per_group == 0 || channels == 0)
        throw std::invalid_argument("ADPCM options");
    const uint32_t mode = o.mode ? o.mode : (bits == 4 ? 1 : 3);
    const uint32_t frames = static_cast<uint32_t>(samples.size() / channels);
    // The codec's input per channel: mid and side for joint stereo.
    std::vector<int32_t> input(samples.begin(), samples.end());
    if (channels == 2 && o.joint) {
        for (uint32_t f = 0; f < frames; ++f) {
            int32_t l = samples[2 * f], r = samples[2 * f + 1];
            input[2 * f] = (l + r) / 2;
            input[2 * f + 1] = (l - r) / 2;
        }
    }
    const uint64_t total = static_cast<uint64_t>(frames) * channels;
    // An empty input still gets one block. For 1500 mono frames and 1024 codes a block there are 2
    // blocks; the last has 476 codes left, rounded up to 480. The cap at h4 matters when the
    // rounding overshoots a full block: in stereo with h4 = 48, 40 codes round up to 64 and are
    // cut back to 48.
    const uint32_t blocks = static_cast<uint32_t>(std::max<uint64_t>(1, (total + h4 - 1) / h4));
    const uint32_t pad = 16 * channels;
    uint32_t last = static_cast<uint32_t>(total - static_cast<uint64_t>(blocks - 1) * h4);
    last = std::max<uint32_t>(pad, (last + pad - 1) / pad * pad);
    last = std::min(last, h4);

    std::vector<uint8_t> out(8, 0);
    for (uint32_t w : {8u, frames, blocks, last, h4, o.blocks_per_group, 0u, o.joint, 0u, bits, mode, channels})
        Put32(out, w);
    std::vector<AdpcmChannelState> st(channels);
    // The first record is the decoder's starting state: a middling scale
    // follows a loud start at once.
    for (auto& s : st) {
        s.Fresh();
        s.y = bits == 4 ? 1400 : 1400;
    }
    // Past the end the last frame is repeated channel by channel, which fills the padded codes of
    // the last block and feeds the look-ahead. In stereo with total 6, index 7 reads input[5], the
    // last right value. An empty input reads as 0.
    auto code_input = [&](uint64_t i) {
        return i < total ? input[i] : (total ? input[total - channels + i % channels] : 0);
    };
    // The same repetition over the original samples: in joint stereo these are still left and
    // right, not mid and side.
    auto sample = [&](uint64_t i) {
        return i < total ? samples[i] : (total ? samples[total - channels + i % channels] : int16_t{0});
    };
    std::vector<uint32_t> codes;
    for (uint32_t b = 0; b < blocks; ++b) {
        const uint64_t first = static_cast<uint64_t>(b) * h4;
        if (b % o.blocks_per_group == 0) {
            // The record's third word gives the block's first frame back exactly;
            // the first group's record is also the decoder's starting state.
            for (uint32_t c = 0; c < channels; ++c) {
                if (b == 0) st[c].zh1 = sample(first + c);
                uint8_t rec[ADPCM_C_RECORD_SIZE];
                st[c].Store(rec, bits);
                int32_t v = sample(first + c);
                // Written over the record after Store has filled it, low byte first and
                // sign-extended to 32 bits. Only the record changes, not the running state the
                // next codes are judged with.
                for (int k = 0; k < 4; ++k) rec[8 + k] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k));
                out.insert(out.end(), rec, rec + ADPCM_C_RECORD_SIZE);
            }
        }
        const uint32_t n = b + 1 == blocks ? last : h4;
        codes.assign(n, 0);
        for (uint32_t i = 0; i < n; ++i) {
            AdpcmChannelState& s = st[i % channels];
            int32_t x = code_input(first + i);
            uint32_t best = 0, top = bits == 4 ? 15 : 63;
            int64_t best_err = INT64_MAX;
            // The code with all bits set (15 or 63) is left out of both searches and so is never
            // written. The search is quadratic: about 15 x 15 trial decodes a sample at 4 bits, 63
            // x 63 at 6 bits.
            for (uint32_t c = 0; c < top; ++c) {
                // The decoder advances the state it is given, so each candidate works on a copy.
                AdpcmChannelState t = s;
                int32_t y = bits == 4 ? SND_fn_wAdpcmDecode4(t, c) : SND_fn_wAdpcmDecode6(t, c);
                int64_t e = std::abs(static_cast<int64_t>(y) - x);
                // Both codecs carry what a code did into the next samples (the
                // scale, the 6-bit codec its last difference): each code is
                // judged with the best code after it.
                {
                    int64_t next = INT64_MAX;
                    // The next sample of the same channel lies `channels` codes further on, if
                    // need be in the following block.
                    const int32_t x2 = code_input(first + i + channels);
                    for (uint32_t c2 = 0; c2 < top; ++c2) {
                        AdpcmChannelState u = t;
                        int32_t y2 = bits == 4 ? SND_fn_wAdpcmDecode4(u, c2) : SND_fn_wAdpcmDecode6(u, c2);
                        next = std::min<int64_t>(next, std::abs(static_cast<int64_t>(y2) - x2));
                    }
                    e += next;
                }
                if (e < best_err) best_err = e, best = c;
            }
            codes[i] = best;
            // Called for its effect on s alone: the real state moves on by the chosen code, as it
            // will when the stream is decoded.
            bits == 4 ? SND_fn_wAdpcmDecode4(s, best) : SND_fn_wAdpcmDecode6(s, best);
        }
        // Codes are packed from the top bit of each word down. The extra words let words[w + 1] be
        // written for the last code and cover the closing byte.
        std::vector<uint32_t> words(n * bits / 32 + 2, 0);
        for (uint32_t i = 0; i < n; ++i) {
            uint64_t bit = static_cast<uint64_t>(i) * bits;
            uint32_t w = static_cast<uint32_t>(bit / 32), off = static_cast<uint32_t>(bit % 32);
            // Places the code in a 64-bit window over two neighbouring words, as a 6-bit code may
            // straddle them. Code 5 starts at bit 30: its upper two bits end words[0] and its
            // lower four begin words[1]. For 4-bit codes the second part is always 0.
            uint64_t pair = static_cast<uint64_t>(codes[i]) << (64 - bits - off);
            words[w] |= static_cast<uint32_t>(pair >> 32);
            words[w + 1] |= static_cast<uint32_t>(pair);
        }
        // Each block ends with one more byte, always 0, as the codes fill whole words: 1024 4-bit
        // codes take 513 bytes. Block offsets have to count it.
        const uint32_t bytes = n * bits / 8 + 1;
        for (uint32_t k = 0; k < bytes; ++k) out.push_back(static_cast<uint8_t>(words[k / 4] >> (8 * (k % 4))));
    }
    return out;
}

// ---------------------------------------------------------------- multitrack

std::vector<uint8_t> WriteMultiTrack(const std::vector<MultiTrackTrack>& tracks, uint32_t bytes_per_chunk) {
    const uint32_t n = static_cast<uint32_t>(tracks.size());
    if (n == 0 || bytes_per_chunk == 0) throw std::invalid_argument("multitrack");
    // The longest track sets the number of chunks, at least one even when no track has data.
    // `info` counts the table of information sizes as well as the information itself, so 32 + info
    // is where the first chunk starts.
    uint32_t chunks = 1;
    uint32_t info = 4 * n;
    for (const auto& t : tracks) {
        chunks = std::max<uint32_t>(chunks, static_cast<uint32_t>((t.data.size() + bytes_per_chunk - 1) / bytes_per_chunk));
        info += static_cast<uint32_t>(t.info.size());
    }
    const uint32_t head = 12 + 4 * n;
    const uint32_t chunk_size = head + n * bytes_per_chunk;
    std::vector<uint8_t> out;
    for (uint32_t w : {4u, n, 32u + info, chunks, head, chunk_size, bytes_per_chunk, info}) Put32(out, w);
    for (const auto& t : tracks) Put32(out, static_cast<uint32_t>(t.info.size()));
    for (const auto& t : tracks) out.insert(out.end(), t.info.begin(), t.info.end());
    for (uint32_t c = 0; c < chunks; ++c) {
        size_t start = out.size();
        Put32(out, c + 1);
        Put32(out, 0);
        Put32(out, 3);
        // How many bytes of each track this chunk carries; a track that has run out gives 0. With
        // 1000 bytes a chunk, tracks of 2500 and 900 bytes give 1000 and 900, then 1000 and 0,
        // then 500 and 0.
        std::vector<uint32_t> counts(n);
        for (uint32_t t = 0; t < n; ++t) {
            size_t from = static_cast<size_t>(c) * bytes_per_chunk;
            counts[t] = static_cast<uint32_t>(
                from >= tracks[t].data.size() ? 0 : std::min<size_t>(bytes_per_chunk, tracks[t].data.size() - from));
            Put32(out, counts[t]);
        }
        for (uint32_t t = 0; t < n; ++t) {
            auto from = tracks[t].data.begin() + static_cast<std::ptrdiff_t>(static_cast<size_t>(c) * bytes_per_chunk);
            out.insert(out.end(), from, from + counts[t]);
        }
        // The tracks' bytes follow each other without gaps, so a track's place in the chunk is
        // found by adding up the counts before it. The zeros all come at the end and keep every
        // chunk at chunk_size, so chunk c lies at a fixed multiple from the first.
        out.resize(start + chunk_size, 0);
    }
    return out;
}

MultiTrackTrack SplitTrack(const std::vector<uint8_t>& stream, uint32_t decoder_type) {
    size_t head = decoder_type == 2 ? kAdpcmStreamHead : (decoder_type == 3 ? 28 : 0);
    // A stream shorter than its header goes whole into the information and leaves the data empty.
    head = std::min(head, stream.size());
    return {std::vector<uint8_t>(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(head)),
            std::vector<uint8_t>(stream.begin() + static_cast<std::ptrdiff_t>(head), stream.end())};
}

}  // namespace qartools
