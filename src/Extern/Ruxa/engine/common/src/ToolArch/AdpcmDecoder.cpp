/*
 * Decodes 4-bit and 6-bit ADPCM streams to 16-bit samples, pulling compressed bytes from the input
 * stage as frames are asked for. SetFormat must come first, as it makes the channel states and the
 * frame size. GetData then reads the header once, a state record per channel at the start of each
 * group of blocks, and the blocks themselves; frames that do not fit the request wait in the
 * decoded buffer for the next call. SetPos only notes a target, which the next GetData turns into
 * a byte offset. State 2 means ended and holds until Reset.
 */
#include "AdpcmDecoder.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "SoundSource.h"
#include "../sndpc.h"

namespace {

// Step tables are indexed by a code's magnitude. kT4 and kT6 hold logarithms with 8 fraction bits
// that are added to the scale; the huge negative first entry keeps magnitude 0 below 256, so it
// yields no difference. kW4 and kW6 drive the scale's adaptation, and kM holds mantissas in
// 1/1024.
const int32_t kT4[8] = {-100000000, 8, 269, 425, 545, 645, 745, 850};
const int32_t kW4[8] = {-1536, 2314, 5243, 8192, 14336, 25354, 45445, 143626};
const int32_t kM[33] = {1024, 1031, 1053, 1076, 1099, 1123, 1148, 1172, 1198, 1224, 1251,
                        1278, 1306, 1334, 1363, 1393, 1423, 1454, 1485, 1518, 1551, 1584,
                        1619, 1654, 1690, 1726, 1764, 1802, 1841, 1881, 1922, 1964, 2007};
const int32_t kT6[32] = {-100000000, -369, -245, -133, -33, 56,  135, 207, 275, 338, 395,
                         448,        499,  548,  593,  635, 676, 717, 755, 791, 825, 858,
                         889,        919,  948,  975,  1003, 1029, 1054, 1078, 1103, 1132};
const int32_t kW6[32] = {1800,  1800,  1800,  2048,  3072,  4096,  5000,  5056,  5184,  5240,  6144,
                         6880,  9624,  12880, 14952, 18040, 20480, 22920, 25600, 28040, 32560, 35840,
                         40960, 45832, 51200, 56320, 63488, 67704, 75776, 89088, 102400, 0};

// A stream's blocks hold at most this many codes: the block buffers are sized
// from it before any block is read.
constexpr uint32_t kMaxCodesPerBlock = 1u << 20;

int32_t Sat16(int32_t v) { return std::clamp(v, -32768, 32767); }
// Zero counts as positive.
int32_t Sign(int16_t v) { return v < 0 ? -1 : 1; }

// The difference of a step-table value and the scale: 0 below 256.
int32_t Dequantise(int32_t l, bool negative) {
    // The value is a base-2 logarithm: the high part is the exponent, the low 8 bits pick the
    // mantissa. For 425 + 271 = 696 the exponent is 2 and 184 >> 3 = 23 gives 1654, so 1654 * 4 >>
    // 10 = 6. The negative case gives -7, since the shift rounds down.
    if (l < 256) return 0;
    int32_t mantissa = kM[(l & 255) >> 3];
    int64_t v = static_cast<int64_t>(negative ? -mantissa : mantissa) * (int64_t{1} << (l >> 8));
    return static_cast<int32_t>(v >> 10);
}

uint32_t Word(const uint8_t* p) {
    // Little-endian whatever the host. The top byte is cast first because shifting it as an int
    // could reach the sign bit.
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

void PutWord(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

}  // namespace

// The starting scale lies below the 271 the decoders clamp to, so it holds for the first code
// only.
void AdpcmChannelState::Fresh() { *this = AdpcmChannelState{5, 0, 0, 0, 0, {}, 0, 0, {}, 0, 0}; }

// Fills the fields of both codecs, since the record does not say which one wrote it: words 8 and
// 10 are read once as 16-bit pairs and once whole.
void AdpcmChannelState::Load(const uint8_t* r) {
    auto lo = [&](int w) { return static_cast<int16_t>(Word(r + 4 * w) & 0xFFFF); };
    auto hi = [&](int w) { return static_cast<int16_t>(Word(r + 4 * w) >> 16); };
    // A record's words come from the file: the step scale is kept within what
    // the decoder itself leaves (and the fresh state's 5), so its sums cannot overflow.
    y = std::clamp(static_cast<int32_t>(Word(r + 4)), 0, 2560);
    zh1 = static_cast<int32_t>(Word(r + 8));
    zh2 = static_cast<int32_t>(Word(r + 12));
    a1 = lo(4);
    a2 = hi(4);
    b[0] = lo(6);
    b[1] = hi(6);
    b[2] = lo(7);
    b[3] = hi(7);
    sr1 = lo(8);
    sr2 = hi(8);
    dq[0] = lo(10);
    dq[1] = hi(10);
    dq[2] = lo(11);
    dq[3] = hi(11);
    dq[4] = lo(12);
    // The 6-bit codec keeps its previous output and difference as whole
    // words: its decoding sums them in 64 bits, so no word can overflow it.
    s6 = static_cast<int32_t>(Word(r + 32));
    dq6 = static_cast<int32_t>(Word(r + 40));
}

void AdpcmChannelState::Store(uint8_t* r, uint32_t bits) const {
    std::memset(r, 0, ADPCM_C_RECORD_SIZE);
    auto pair = [](int16_t l, int16_t h) {
        // Each half passes through uint16_t, or a negative low half would spread its sign over the
        // high one.
        return static_cast<uint32_t>(static_cast<uint16_t>(l)) | (static_cast<uint32_t>(static_cast<uint16_t>(h)) << 16);
    };
    PutWord(r + 4, static_cast<uint32_t>(y));
    PutWord(r + 8, static_cast<uint32_t>(zh1));
    PutWord(r + 12, static_cast<uint32_t>(zh2));
    PutWord(r + 16, pair(a1, a2));
    PutWord(r + 24, pair(b[0], b[1]));
    PutWord(r + 28, pair(b[2], b[3]));
    // The two codecs share words 8 and 10: the 4-bit one as 16-bit pairs.
    PutWord(r + 32, bits == 6 ? static_cast<uint32_t>(s6) : pair(sr1, sr2));
    PutWord(r + 40, bits == 6 ? static_cast<uint32_t>(dq6) : pair(dq[0], dq[1]));
    PutWord(r + 44, pair(dq[2], dq[3]));
    PutWord(r + 48, pair(dq[4], 0));
}

// Codes 0 to 14 stand for -7 to 7, with 7 as zero. The sample is the sum of a prediction from the
// last two outputs, one from the last four differences, and the new dequantised difference;
// afterwards the coefficients and the scale adapt to the signs and size of what was decoded. The
// encoder's side follows the same steps, so their order and rounding must not change.
int16_t SND_fn_wAdpcmDecode4(AdpcmChannelState& s, uint32_t code) {
    int32_t d = static_cast<int32_t>(code) - 7;
    // Code 15 lies outside the tables: the largest magnitude they hold.
    int32_t m = std::min(d < 0 ? -d : d, 7);
    // In 64 bits: coefficients loaded from a file's state record may be far
    // larger than the decoder's own, and their sums would overflow.
    auto mul = [](int16_t a, int16_t b) { return static_cast<int64_t>(a) * b; };
    // Coefficients are in 1/1024, hence the shift by 10.
    int32_t p = static_cast<int32_t>((mul(s.a1, s.sr1) + mul(s.a2, s.sr2)) >> 10);
    int32_t z = static_cast<int32_t>(
        (mul(s.b[0], s.dq[0]) + mul(s.b[1], s.dq[1]) + mul(s.b[2], s.dq[2]) + mul(s.b[3], s.dq[3])) >> 10);
    int32_t dq = Dequantise(kT4[m] + s.y, d < 0);
    int32_t sr = p + z + dq;
    // Wraps to 16 bits instead of saturating, and the wrapped value is what later predictions use.
    int16_t out = static_cast<int16_t>(sr);
    // The previous sums of difference and zero prediction.
    int16_t old_dq[4] = {s.dq[0], s.dq[1], s.dq[2], s.dq[3]};
    // Has to be taken before the histories shift below, since it pairs each old difference with
    // the zero prediction of its own sample.
    int16_t prev1 = static_cast<int16_t>(Sat16(old_dq[0] + Sat16(s.zh1)));
    int16_t prev2 = static_cast<int16_t>(Sat16(old_dq[1] + Sat16(s.zh2)));
    s.sr2 = s.sr1;
    s.sr1 = out;
    for (int i = 4; i > 0; --i) s.dq[i] = s.dq[i - 1];
    s.dq[0] = static_cast<int16_t>(dq);
    s.zh2 = s.zh1;
    s.zh1 = z;
    int16_t dqsez = static_cast<int16_t>(z + dq);
    int32_t a1n, a2n;
    // Each coefficient leaks slightly towards zero and is nudged by sign agreement. From a1 = a2 =
    // 0 with both signs agreeing, a1 becomes 3072 >> 8 = 12, v is 48, and a2 becomes (2048 - 96)
    // >> 8 = 7. With a zero sum only the leak applies.
    if (dqsez != 0) {
        int32_t p1 = Sign(dqsez) * Sign(prev1), p2 = Sign(dqsez) * Sign(prev2);
        a1n = static_cast<int16_t>((255 * s.a1 + 3072 * p1) >> 8);
        int32_t v = std::clamp<int32_t>(static_cast<int16_t>(4 * a1n), -2048, 2048);
        a2n = (254 * s.a2 + 2048 * p2 - 2 * v * p1) >> 8;
    } else {
        a1n = Sat16((255 * s.a1) >> 8);
        a2n = Sat16((254 * s.a2) >> 8);
    }
    int32_t sdq = Sign(static_cast<int16_t>(dq));
    for (int i = 0; i < 4; ++i) {
        // The decoder's own values stay within -128 to 127, where 255 * b fits 16 bits; only a
        // coefficient loaded from a record can wrap here. Equal signs move a zero coefficient to
        // 2048 >> 8 = 8.
        int32_t wrapped = static_cast<int16_t>(255 * s.b[i]);
        s.b[i] = static_cast<int16_t>(Sat16(wrapped + 2048 * sdq * Sign(old_dq[i])) >> 8);
    }
    // Keeps the feedback of past outputs stable: a2 stays within 768 either way and the size of a1
    // within 960 - a2, so a2 = 768 leaves a1 at most 192.
    int32_t a2c = std::clamp(a2n, -768, 768);
    int32_t a1c = std::min(a1n, 960 - a2n);
    int32_t bound = 960 - a2c;
    if ((a1c < 0 ? -a1c : a1c) > bound) a1c = a1c < 0 ? -bound : bound;
    s.a1 = static_cast<int16_t>(a1c);
    s.a2 = static_cast<int16_t>(a2c);
    // Large magnitudes raise the scale, small ones let it decay. From 271, magnitude 7 gives
    // (143626 + 66666) >> 8 = 821, while magnitude 0 gives 254 and is lifted back to 271.
    s.y = std::clamp((kW4[m] + 246 * s.y) >> 8, 271, 2560);
    return out;
}

// Adds the new difference and the previous one to the last output: 1000 with a previous 40 and a
// new 8 gives 1048. The running sum is kept in full, and only the returned sample is cut to 16
// bits.
int16_t SND_fn_wAdpcmDecode6(AdpcmChannelState& s, uint32_t code) {
    int32_t d = static_cast<int32_t>(code) - 31;
    // Code 63 lies outside the tables: the largest magnitude they hold.
    int32_t m = std::min(d < 0 ? -d : d, 31);
    int32_t dq = Dequantise(kT6[m] + s.y, d < 0);
    // Held within 32 bits: a long run of extreme codes would otherwise overflow.
    int32_t v = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(s.s6) + s.dq6 + dq, INT32_MIN, INT32_MAX));
    s.dq6 = dq;
    s.s6 = v;
    s.y = std::clamp((kW6[m] + 246 * s.y) >> 8, 271, 2560);
    return static_cast<int16_t>(v);
}

// Codes are packed from the top bits of little-endian words down: the word 0x12345678 holds the
// 4-bit codes 1, 2, 3 and so on to 8.
void SND_fn_vAdpcmUnpack(const uint8_t* bytes, uint32_t count, uint32_t bits, uint32_t* codes) {
    if (bits == 4) {
        for (uint32_t i = 0; i < count; ++i) codes[i] = (Word(bytes + (i / 8) * 4) >> (28 - 4 * (i % 8))) & 15;
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        // A 6-bit code may straddle two words: code 5 starts at bit 30 and takes 2 bits from word
        // 0 and 4 from word 1. The following word is read even when it is not needed, so the
        // buffer must reach past the last code.
        uint32_t bit = i * 6, w = bit / 32, off = bit % 32;
        uint64_t pair = (static_cast<uint64_t>(Word(bytes + 4 * w)) << 32) | Word(bytes + 4 * w + 4);
        codes[i] = static_cast<uint32_t>(pair >> (64 - 6 - off)) & 63;
    }
}

// ---------------------------------------------------------------- the stage

int32_t AdpcmDecoder::SetFormat(const SoundFormat* format) {
    // Output is 16-bit only. The channel count given here fixes the number of states, and
    // ReadHeader refuses a stream with another count.
    if (!AudioStage::SetFormat(format) || format->uwBits != 16) return 0;
    m_ulBytesPerFrame = format->uwChannels * 2u;
    m_States.assign(format->uwChannels, AdpcmChannelState{});
    for (auto& s : m_States) s.Fresh();
    m_Carry.assign(format->uwChannels * ADPCM_C_RECORD_SIZE, 0);
    return 1;
}

// Also drops the input and the frame size, so GetData returns an error until both are set again.
void AdpcmDecoder::Reset() {
    m_lState = 0;
    m_pInput = nullptr;
    m_ulInputCount = 0;
    m_ulBytesPerFrame = 0;
    m_bParamsReady = m_bStateLoaded = false;
    m_bGroupStart = true;
    m_ulBlockIndex = m_ulBlocksSinceRecord = 0;
    m_ulCarryFill = 0;
    m_ulPosition = 0;
    m_bSeekPending = m_bEndSeen = false;
    m_ulWaitCount = 0;
}

void AdpcmDecoder::SetPos(SndReal seconds) {
    // The input goes back to its start because the header is read again before the seek is carried
    // out.
    if (m_pInput) m_pInput->SetPosByte(0);
    m_bSeekPending = true;
    // Seconds are 16.16 fixed point: 1.5 is 98304, and at a rate of 44100 this gives frame 66150.
    // Negative times count as 0.
    m_ulSeekTarget = static_cast<uint32_t>((static_cast<int64_t>(seconds < 0 ? 0 : seconds) * m_stFormat.ulRate) >> 16);
    m_bParamsReady = false;
    m_ulWaitCount = 0;
    m_ulPosition = m_ulSeekTarget;
    m_bEndSeen = false;
}

SndReal AdpcmDecoder::GetPos() {
    if (m_lState == 2) return C_ENDED_POSITION;
    if (m_bParamsReady && static_cast<uint64_t>(m_ulPosition) > static_cast<uint64_t>(m_aulHeader[1]) * m_ulBytesPerFrame)
        return C_ENDED_POSITION;
    if (!m_stFormat.ulRate) return C_NO_POSITION;
    return static_cast<SndReal>((static_cast<int64_t>(m_ulPosition) << 16) / m_stFormat.ulRate);
}

int32_t AdpcmDecoder::Fail(int32_t code) {
    m_lState = 2;
    return code;
}

int32_t AdpcmDecoder::Read(uint8_t* into, uint32_t bytes, uint32_t* got) {
    AudioRequest r{bytes, into};
    *got = 0;
    int32_t code = m_pInput->GetDataByte(&r, got, this);
    if (*got > bytes) *got = bytes;
    return code;
}

int32_t AdpcmDecoder::ReadHeader() {
    uint8_t head[ADPCM_C_STREAM_HEAD];
    uint32_t got = 0;
    // One read for the skipped bytes and the header, so that a stream that is
    // not ready yet is asked for the same bytes again.
    int32_t code = Read(head, sizeof head, &got);
    // Leaves the state as it is, so the next GetData tries the header again.
    if (code != C_OK && code != C_PREFETCH) return code;
    if (got < sizeof head) return Fail(C_ERROR);
    for (int i = 0; i < 12; ++i) m_aulHeader[i] = Word(head + 8 + 4 * i);
    // As used below: word 2 is the number of blocks, 3 the codes in the last block, 4 the codes in
    // the others, 5 the blocks per group, 7 the joint flag, 9 the bits per code, 10 the mode and
    // 11 the channels.
    const uint32_t* h = m_aulHeader;
    char text[256];
    if (h[0] != 8) {
        std::snprintf(text, sizeof text,
                      "ADPCM file used by ResId %x (file=%s) is too old.\n\n Please recompress the original wave "
                      "file with SoundEditor",
                      static_cast<uint32_t>(SND_fn_lOwnerResId(m_pOwner)), SND_fn_szOwnerFileName(m_pOwner));
        SND_fn_vDisplayErrorEx(SND_ERR_DAMAGED_FILE, text, 0);
        return Fail(C_ENDED);
    }
    // Sizes the buffers are made from are checked before anything is sized.
    uint32_t channels = h[11], bits = h[9];
    // Words 4 and 5 are divisors in the seek, and a last block longer than the others would
    // overrun buffers sized from word 4.
    if (h[4] == 0 || h[4] > kMaxCodesPerBlock || h[5] == 0 || (bits != 4 && bits != 6) || h[3] > h[4])
        return Fail(C_ERROR);
    // A seek reads the header again, so buffers of the right size are kept. The spare 8 input
    // bytes cover the extra word that unpacking reads.
    if (h[4] != m_ulSizedFor) {
        m_Block.assign(2 * h[4] + 8, 0);
        m_Codes.assign(h[4], 0);
        m_Decoded.assign(4 * h[4] + 8, 0);
        m_ulSizedFor = h[4];
    }
    for (auto& s : m_States) s.Fresh();
    if (channels == 4 || channels == 6) {
        if (h[10] != 1 || h[7] != 0) {
            SND_fn_vDisplayErrorEx(SND_ERR_MISUSE,
                                   "Only adpcm 4 Bits Separate work with sounds having more than 2 channels", 0);
            return Fail(C_ERROR);
        }
    } else if (channels != 1 && channels != 2) {
        SND_fn_vDisplayErrorEx(SND_ERR_MISUSE, "Adpcm allows only sound files with 1, 2, 4 and 6 channels", 0);
        return Fail(C_ERROR);
    }
    // The states and the frame size come from the decoder's format.
    if (channels != m_States.size()) return Fail(C_ERROR);
    m_ulVersion = h[0];
    m_ulChannels = channels;
    m_ulBits = bits;
    m_ulMode = h[10];
    m_ulJoint = h[7];
    m_ulBlocksPerGroup = h[5];
    m_ulCodesPerBlock = h[4];
    m_bGroupStart = true;
    m_bStateLoaded = false;
    m_ulBlocksSinceRecord = 0;
    m_ulCarryFill = 0;
    m_ulBlockIndex = 0;
    // Set only once every check has passed; until then GetData comes back here.
    m_bParamsReady = true;
    return code;
}

bool AdpcmDecoder::DecodeBlock(uint32_t codes) {
    SND_fn_vAdpcmUnpack(m_Block.data(), codes, m_ulBits, m_Codes.data());
    const uint32_t ch = m_ulChannels;
    const uint32_t frames = codes / ch;
    int16_t* out = m_Decoded.data();
    auto decode = [&](AdpcmChannelState& s, uint32_t c) {
        return m_ulBits == 4 ? SND_fn_wAdpcmDecode4(s, c) : SND_fn_wAdpcmDecode6(s, c);
    };
    if (ch == 2) {
        uint32_t full = codes / 8 * 8;
        // Stereo codes alternate between the channels; the count is a multiple of eight, so the
        // index parity stays in step with the frames.
        for (uint32_t i = 0; i < full; ++i) out[i] = decode(m_States[i & 1], m_Codes[i]);
        // The codes after the last group of eight: one run on the first
        // channel, left samples from its first four values, right from the next.
        uint32_t rest = codes - full;
        if (rest) {
            int16_t v[8] = {};
            for (uint32_t i = 0; i < rest; ++i) v[i] = decode(m_States[0], m_Codes[full + i]);
            for (uint32_t k = 0; k < rest / 2; ++k) {
                out[full + 2 * k] = v[k];
                out[full + 2 * k + 1] = v[4 + k];
            }
        }
        // The pair holds the middle and the side: 100 and 20 become left 120 and right 80.
        if (m_ulJoint == 1) {
            for (uint32_t f = 0; f < frames; ++f) {
                int32_t mid = out[2 * f], side = out[2 * f + 1];
                out[2 * f] = static_cast<int16_t>(Sat16(mid + side));
                out[2 * f + 1] = static_cast<int16_t>(Sat16(mid - side));
            }
        }
    } else {
        for (uint32_t i = 0; i < frames * ch; ++i) out[i] = decode(m_States[i % ch], m_Codes[i]);
        // Codes that do not fill a frame still run through the first channel's state, though their
        // samples are dropped: with 6 channels, 16 codes make 2 frames and leave 4 over.
        for (uint32_t i = frames * ch; i < codes; ++i) decode(m_States[0], m_Codes[i]);
    }
    // The first frame of a group is replaced by the samples kept in its records. This comes after
    // the joint step, as they are final channel values, and happens once per group.
    if (m_bRemembered && frames) {
        for (uint32_t c = 0; c < ch; ++c) out[c] = m_awRemembered[c];
        m_bRemembered = false;
    }
    return true;
}

int32_t AdpcmDecoder::GetData(AudioRequest* request, uint32_t* delivered, AudioStage*) {
    *delivered = 0;
    if (m_lState == 2) return C_ENDED;
    if (m_lState == 1) return C_PAUSED;
    if (!m_pInput || !m_ulBytesPerFrame) return C_ERROR;
    // Counts frames here, whereas Read fills the same structure with a byte count.
    const uint32_t n = request->ulCount;
    auto* out = static_cast<int16_t*>(request->pBuffer);
    if (!m_bParamsReady) {
        int32_t code = ReadHeader();
        if (code != C_OK && code != C_PREFETCH) return code;
    }
    const uint32_t ch = m_ulChannels;
    const uint32_t* h = m_aulHeader;
    // Bytes of a full block, one more than its codes take: 4096 codes of 4 bits make 2049.
    const uint64_t regular = static_cast<uint64_t>(h[4]) * h[9] / 8 + 1;
    if (m_bSeekPending) {
        m_bSeekPending = false;
        // The block holding the target, rounded down to an even index. Frame 10000 in stereo with
        // 4096 codes per block gives block 4, which begins at frame 8192, so 1808 frames are
        // skipped after decoding. The offset adds one record per channel for each whole group
        // passed.
        uint32_t c = static_cast<uint32_t>(static_cast<uint64_t>(m_ulSeekTarget) * ch / h[4]) & ~1u;
        uint64_t offset = ADPCM_C_STREAM_HEAD + c * regular + static_cast<uint64_t>(c / h[5]) * ch * ADPCM_C_RECORD_SIZE;
        m_pInput->SetPosByte(static_cast<uint32_t>(std::min<uint64_t>(offset, 0xFFFFFFFFu)));
        if (c >= h[2]) c = h[2] >= 2 ? h[2] - 2 : 0;
        m_ulBlockIndex = c;
        uint64_t first = static_cast<uint64_t>(c) * h[4] / ch;
        m_ulSkip = m_ulSeekTarget > first ? static_cast<uint32_t>(m_ulSeekTarget - first) : 0;
        m_ulWaitCount = 0;
        m_bGroupStart = true;
        m_bStateLoaded = false;
        m_ulCarryFill = 0;
    }
    // Hands over up to want waiting frames, placed at frame at of the output, and moves the
    // position on by as many.
    auto take_waiting = [&](uint32_t want, uint32_t at) {
        uint32_t k = std::min(want, m_ulWaitCount);
        std::memcpy(out + at * ch, m_Decoded.data() + m_ulWaitFirst * ch, k * ch * 2);
        m_ulWaitFirst += k;
        m_ulWaitCount -= k;
        m_ulPosition += k;
        return k;
    };
    if (m_ulWaitCount >= n) {
        take_waiting(n, 0);
        *delivered = n;
        if (m_ulWaitCount == 0 && m_bEndSeen) {
            m_lState = 2;
            return C_END_OF_STREAM;
        }
        return C_OK;
    }
    uint32_t got = take_waiting(m_ulWaitCount, 0);
    // The frames just taken were the last ones: the loop is skipped and the end is reported below.
    if (m_bEndSeen) m_lState = 2;
    int32_t last = C_OK;
    bool prefetch = false;
    while (got < n && m_lState != 2) {
        if (m_bGroupStart || m_ulBlocksSinceRecord >= m_ulBlocksPerGroup) {
            uint32_t size = ch * ADPCM_C_RECORD_SIZE, came = 0;
            // A record may arrive in pieces over several calls. The fill count remembers how much
            // is there, and the group flags stay unchanged until it is whole, so the next call
            // goes on from the same byte.
            int32_t code = Read(m_Carry.data() + m_ulCarryFill, size - m_ulCarryFill, &came);
            m_ulCarryFill += came;
            if ((code != C_OK && code != C_PREFETCH) || m_ulCarryFill < size) {
                *delivered = got;
                return code;
            }
            prefetch |= code == C_PREFETCH;
            m_ulCarryFill = 0;
            // Only the first record after a start or a seek sets the states. Later ones are read
            // past, as the running states already continue from the previous group.
            if (!m_bStateLoaded && (m_ulMode == 1 || m_ulMode == 3))
                for (uint32_t c = 0; c < ch; ++c) m_States[c].Load(m_Carry.data() + c * ADPCM_C_RECORD_SIZE);
            m_bStateLoaded = true;
            for (uint32_t c = 0; c < ch; ++c)
                m_awRemembered[c] = static_cast<int16_t>(Word(m_Carry.data() + c * ADPCM_C_RECORD_SIZE + 8));
            m_bRemembered = true;
            m_bGroupStart = false;
            m_ulBlocksSinceRecord = 0;
        }
        // Counted before the read, so the last block is the one where the index equals the
        // header's count. Both counters are taken back when the block has to be asked for again.
        ++m_ulBlockIndex;
        ++m_ulBlocksSinceRecord;
        uint32_t codes, came = 0;
        int32_t code;
        if (m_ulBlockIndex < h[2]) {
            codes = h[4];
            code = Read(m_Block.data(), static_cast<uint32_t>(regular), &came);
            if (code != C_OK && code != C_PREFETCH) {
                --m_ulBlockIndex;
                --m_ulBlocksSinceRecord;
                *delivered = got;
                return code;
            }
        } else if (m_ulBlockIndex == h[2]) {
            // The last block has its own code count: 1000 codes of 4 bits are read as 501 bytes.
            // An end-of-stream code is accepted here, since the data may have come with it.
            codes = h[3];
            code = Read(m_Block.data(), h[9] * h[3] / 8 + 1, &came);
            if (code == C_NOT_READY) {
                --m_ulBlockIndex;
                --m_ulBlocksSinceRecord;
                *delivered = got;
                return code;
            }
            if (code == C_ENDED) {
                m_lState = 2;
                *delivered = got;
                return C_ENDED;
            }
        } else {
            m_lState = 2;
            *delivered = got;
            return C_ERROR;
        }
        // A short block decodes what came and silence after it.
        std::fill(m_Block.begin() + came, m_Block.end(), uint8_t{0});
        last = code;
        prefetch |= code == C_PREFETCH;
        DecodeBlock(codes);
        uint32_t frames = codes / ch;
        // A skip longer than the block carries on into the next one. With 2048 decoded frames and
        // 1808 to skip, 240 are left waiting from frame 1808.
        uint32_t skip = std::min(m_ulSkip, frames);
        m_ulSkip -= skip;
        m_ulWaitFirst = skip;
        m_ulWaitCount = frames - skip;
        got += take_waiting(n - got, got);
        // The header's last block is the end, whatever the source says (a
        // track of a multitrack file hears of its end only later).
        if (code == C_END_OF_STREAM || m_ulBlockIndex == h[2]) {
            // Frames are still waiting, so this call succeeds and the end is reported by the call
            // that takes the last of them.
            if (m_ulWaitCount) {
                m_bEndSeen = true;
                *delivered = got;
                return C_OK;
            }
            m_lState = 2;
        }
    }
    *delivered = got;
    if (m_lState == 2 || got == 0) {
        m_lState = 2;
        return C_END_OF_STREAM;
    }
    if (last == C_END_OF_STREAM) return C_END_OF_STREAM;
    // A prefetch code from any read of this call is passed on, even if later reads returned plain
    // success.
    return prefetch ? C_PREFETCH : last;
}
