/*
 * Runs the sound decoders on streams built in memory and checks their samples, positions, result
 * codes and logged errors. Most tests go through Decoding, which makes a source over the bytes,
 * creates a decoder of the wanted type and connects the two; GetData then pulls frames through the
 * chain, and SetPos moves within it. A stream that runs out gives C_END_OF_STREAM along with its
 * last frames and C_ENDED on later calls. The AdpcmRules tests skip that chain and call the
 * code-by-code functions on a channel state, where each call changes the state that the next one
 * starts from.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "Extern/Ruxa/engine/common/src/ToolArch/AdpcmDecoder.h"
#include "SoftSound/SoftSoundSupport.h"
#include "Sound/SoundTestSupport.h"
#include "SoundCodecWriter.h"

namespace {

using softsound::Drain;
using softsound::MemoryDescriptor;

// A byte source that records what it is asked for.
class ByteProbe final : public SoundSource {
public:
    // The factory test has the decoders accept an input format of kind 2 and refuse kind 1, so the
    // probe presents itself as kind 2.
    ByteProbe() { m_stFormat.ulKind = 2; }
    int32_t GetDataByte(AudioRequest* request, uint32_t* delivered, AudioStage*) override {
        // Only the size of the request matters here: the probe succeeds but delivers nothing, so
        // the decoder has no samples to work on.
        asked.push_back(request->ulCount);
        *delivered = 0;
        return C_OK;
    }
    int32_t Queue(const SND_tdst_SampleDescriptor*) override { return 1; }
    int32_t Restart(const SND_tdst_SampleDescriptor*, void*) override { return 1; }
    std::vector<uint32_t> asked;
};

// A decoder of a type over a source of the bytes; both destroyed with it.
struct Decoding {
    Decoding(const std::vector<uint8_t>& bytes, int32_t type, uint32_t channels, uint32_t rate = 22050,
             void* owner = nullptr)
        : data(bytes) {
        // The descriptor is made from the member copy, not from the argument, which may be a
        // temporary that is gone once the constructor returns.
        SND_tdst_SampleDescriptor d = MemoryDescriptor(data);
        SoundSource* s = nullptr;
        EXPECT_EQ(SND_fn_bCreateSource(&s, &d, owner), 0);
        source.reset(s);
        SoundFormat f{1, 16, static_cast<uint16_t>(channels), rate};
        TDecoder* dec = nullptr;
        EXPECT_EQ(Create_TDecoder(&dec, &f, type, owner), 0);
        decoder.reset(dec);
        // A constructor cannot use the ASSERT macros, which return from the function, so a failed
        // creation is recorded above and the null decoder is skipped here.
        if (dec) {
            EXPECT_EQ(dec->Connect(s), 0);
        }
    }
    // The order of these members matters. They are destroyed in reverse, so the decoder goes
    // before the source it is connected to, and the source before the bytes.
    std::vector<uint8_t> data;
    std::unique_ptr<SoundSource> source;
    std::unique_ptr<TDecoder> decoder;
};

// Types 1 to 3 can be created. Type 4 is refused silently, while type 9 is refused with a log
// entry, so the order of the first two checks matters: the log must still be empty after type 4.
// An 8-bit output format is refused even for a valid type.
TEST(DecoderFactory, TypesAndTheInvalidOne) {
    soundtest::ErrorLog log;
    SoundFormat f{1, 16, 2, 22050};
    TDecoder* d = nullptr;
    EXPECT_EQ(Create_TDecoder(&d, &f, 4, nullptr), -1);
    EXPECT_TRUE(log.entries.empty());
    EXPECT_EQ(Create_TDecoder(&d, &f, 9, nullptr), -1);
    EXPECT_TRUE(log.Has(24, "Create_TDecoder : Invalid decoder type"));
    SoundFormat eight{1, 8, 2, 22050};
    EXPECT_EQ(Create_TDecoder(&d, &eight, 1, nullptr), -1);
    for (int32_t type : {1, 2, 3}) {
        ASSERT_EQ(Create_TDecoder(&d, &f, type, nullptr), 0) << type;
        SoundFormat pcm{1, 16, 2, 22050}, bytes{2, 16, 2, 22050};
        EXPECT_FALSE(d->IsInputFormatSupported(&pcm));
        EXPECT_TRUE(d->IsInputFormatSupported(&bytes));
        delete d;
    }
}

TEST(PcmDecoder, FramesPositionsAndARequestOfNothing) {
    // At 1000 Hz a frame lasts a millisecond, so 300 frames read put the position at 0.3. A stereo
    // 16-bit frame takes 4 bytes, hence the factor in the comparisons.
    std::vector<int16_t> s = qartools::SynthTone(1000, 2, 1000, 50, 9000);
    Decoding dec(qartools::PcmBytes(s), 1, 2, 1000);
    std::vector<int16_t> out(400 * 2);
    AudioRequest r{300, out.data()};
    uint32_t got = 0;
    EXPECT_EQ(dec.decoder->GetData(&r, &got, nullptr), C_OK);
    EXPECT_EQ(got, 300u);
    EXPECT_EQ(0, std::memcmp(out.data(), s.data(), 300 * 4));
    EXPECT_EQ(dec.decoder->GetPos(), SndRealFrom(0.3));
    // 0.875 is 7/8, exact in binary fixed point, so the seek lands on frame 875 without rounding.
    // Of the 1000 frames 125 are left, fewer than the 400 asked for.
    dec.decoder->SetPos(SndRealFrom(0.875));
    r.ulCount = 400;
    EXPECT_EQ(dec.decoder->GetData(&r, &got, nullptr), C_END_OF_STREAM);
    EXPECT_EQ(got, 125u);
    EXPECT_EQ(0, std::memcmp(out.data(), s.data() + 875 * 2, 125 * 4));
    EXPECT_EQ(dec.decoder->GetData(&r, &got, nullptr), C_ENDED);

    ByteProbe probe;
    SoundFormat f{1, 16, 2, 1000};
    TDecoder* d = nullptr;
    ASSERT_EQ(Create_TDecoder(&d, &f, 1, nullptr), 0);
    ASSERT_EQ(d->Connect(&probe), 0);
    r.ulCount = 0;
    d->GetData(&r, &got, nullptr);
    ASSERT_EQ(probe.asked.size(), 1u);
    EXPECT_EQ(probe.asked[0], 0u);  // asks the input for no bytes
    r.ulCount = 5;
    d->GetData(&r, &got, nullptr);
    // 5 frames x 2 channels x 2 bytes.
    EXPECT_EQ(probe.asked[1], 20u);
    delete d;
}

// An IMA stream written byte by byte: 10 raw frames, then nibbles whose
// samples follow from the step and index tables by hand.
std::vector<uint8_t> HandImaStream(uint32_t version, uint8_t stereo_flag) {
    // The 28-byte header stays zero apart from the fields set below. That includes the starting
    // predictor and step index from byte 16 on, so the nibbles are decoded from 0 at index 0 and
    // not from the last raw sample, 1000.
    std::vector<uint8_t> b(28, 0);
    b[0] = static_cast<uint8_t>(version);
    b[12] = stereo_flag;
    b[24] = 1;  // trailing sample 555
    b[26] = 555 & 255;
    b[27] = 555 >> 8;
    for (int16_t v = 1; v <= 10; ++v) {
        b.push_back(static_cast<uint8_t>(v * 100));
        b.push_back(static_cast<uint8_t>((v * 100) >> 8));
    }
    // The high nibble of each byte comes first, so the codes are 7, 3, C, 0, 8, F.
    for (uint8_t x : {0x73, 0xC0, 0x8F}) b.push_back(x);
    return b;
}

TEST(ImaDecoder, NibblesByTheTablesAndAnOddMonoRequestKeepsASample) {
    Decoding dec(HandImaStream(5, 0), 3, 1);
    std::vector<int16_t> out(20, 0);
    // 13 samples are the 10 raw ones and 3 nibbles. In mono a byte holds two samples, so the
    // second byte, 0xC0, yields one sample more than was asked for, and the decoder has to keep it
    // for the next call.
    AudioRequest r{13, out.data()};
    uint32_t got = 0;
    EXPECT_EQ(dec.decoder->GetData(&r, &got, nullptr), C_OK);
    ASSERT_EQ(got, 13u);
    // Nibble n, without its sign bit, changes the sample by (2n + 1) x step / 8, rounded down. For
    // the first one that is 15 x 7 / 8 = 13.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(out[i], (i + 1) * 100);
    // Step 7 index 0: 7 -> +13 (index 8, step 16); 3 -> +14 (7, 14); C -> -15
    // (9, 17); 0 -> +2 (8, 16); 8 -> -2 (7, 14); F -> -26.
    EXPECT_EQ(out[10], 13);
    EXPECT_EQ(out[11], 27);
    EXPECT_EQ(out[12], 12);
    // Three samples are the kept one and the two from 0x8F. That uses up the nibbles but not the
    // stream, so the result is still C_OK.
    r.ulCount = 3;
    EXPECT_EQ(dec.decoder->GetData(&r, &got, nullptr), C_OK);  // the trailing sample did not fit
    ASSERT_EQ(got, 3u);
    EXPECT_EQ(out[0], 14);  // the kept sample
    EXPECT_EQ(out[1], 12);
    EXPECT_EQ(out[2], -14);
    EXPECT_EQ(dec.decoder->GetData(&r, &got, nullptr), C_END_OF_STREAM);
    ASSERT_EQ(got, 1u);
    EXPECT_EQ(out[0], 555);
    EXPECT_EQ(dec.decoder->GetPos(), C_ENDED_POSITION);
    // Even a request for nothing reports C_ENDED once the stream is over.
    r.ulCount = 0;
    EXPECT_EQ(dec.decoder->GetData(&r, &got, nullptr), C_ENDED);
}

TEST(ImaDecoder, OldVersionAndAStereoMismatchGiveNothing) {
    soundtest::ErrorLog log;
    SND_tdst_BinRes owner{};
    // The id reaches the log through the owner handed to the source and the decoder; both expected
    // texts end with it.
    owner.lId = 0x1234;
    struct Case {
        uint32_t version;
        uint8_t stereo;
        const char* text;
    };
    for (const Case& c : {Case{4, 0, "TImaAdpcm: IMA-ADPCM version seems to be too old (res id 0x1234)."},
                          Case{5, 1, "TImaAdpcm: Incoherency in IMA-ADPCM resource header (res id 0x1234)."}}) {
        Decoding dec(HandImaStream(c.version, c.stereo), 3, 1, 22050, &owner);
        std::vector<int16_t> out(20, 0);
        AudioRequest r{16, out.data()};
        // Starts at a value other than 0, so the check below proves that the decoder writes the
        // count on failure too.
        uint32_t got = 7;
        EXPECT_EQ(dec.decoder->GetData(&r, &got, nullptr), C_ERROR);
        EXPECT_EQ(got, 0u);
        EXPECT_TRUE(log.Has(8, c.text)) << c.text;
        EXPECT_EQ(dec.decoder->GetData(&r, &got, nullptr), C_ENDED);
    }
}

TEST(ImaDecoder, EncodedStreamsRoundTripAndTheBufferGrowsOnlyAsNeeded) {
    for (uint32_t ch : {1u, 2u}) {
        // 5001 frames less the 10 raw ones leave 4991, so in mono the last sample has no partner
        // to fill a byte, and the size check below requires it all the same. Requests of 333
        // frames are odd too, so samples have to be kept between calls.
        std::vector<int16_t> s = qartools::SynthTone(5001, ch, 22050, 440, 8000);
        Decoding dec(qartools::EncodeIma(s, ch), 3, ch);
        std::vector<int16_t> out = Drain(*dec.decoder, ch, 333, 100000);
        ASSERT_EQ(out.size(), s.size()) << ch;
        int err = softsound::MaxError(out, s);
        std::printf("IMA %u channel(s): largest error %d of a tone at 8000\n", ch, err);
        EXPECT_LT(err, 300);
        auto* ima = static_cast<TImaAdpcm*>(dec.decoder.get());
        // The bound is 512 in mono, where 28 + 333 is less, and 1024 in stereo, where 28 + 666 is
        // less.
        EXPECT_LE(ima->InputBufferSize(), std::max<size_t>((1024u << ch) / 4, 28 + 333 * ch));
    }
}

TEST(AdpcmRules, FourBitCodesByHand) {
    AdpcmChannelState s;
    // A fresh state has a step scale y of 5 and no history, so the prediction is 0 and the first
    // output is the difference alone. A code stands for its distance from 7: 14 is +7 and 7 is 0.
    // In L the bits above the low 8 give the left shift and the low 8, over 8, the index into M.
    s.Fresh();
    // Code 14: m 7, L = 850 + 5; M[(855 & 255) >> 3] = M[10] = 1251 << 3 >> 10 = 9.
    EXPECT_EQ(SND_fn_wAdpcmDecode4(s, 14), 9);
    EXPECT_EQ(s.a1, 12);   // (3072 x 1) >> 8
    EXPECT_EQ(s.a2, 7);    // (2048 - 2 x 48) >> 8
    EXPECT_EQ(s.b[0], 8);  // 2048 >> 8
    EXPECT_EQ(s.y, 565);   // (143626 + 246 x 5) >> 8
    EXPECT_EQ(s.sr1, 9);
    EXPECT_EQ(s.dq[0], 9);
    // L = 850 + 565 = 1415: M[16] = 1423 << 5 >> 10 = 44; P = 108 >> 10 = 0, Z = 72 >> 10 = 0.
    EXPECT_EQ(SND_fn_wAdpcmDecode4(s, 14), 44);
    // Code 7 adds no difference: the output is the prediction alone.
    AdpcmChannelState t = s;
    // Worked out before the decoding call, which changes the coefficients and the history. The two
    // sums are shifted separately, as each drops its own fraction; shifting their total could give
    // a result one higher.
    int32_t p = (t.a1 * t.sr1 + t.a2 * t.sr2) >> 10;
    int32_t z = (t.b[0] * t.dq[0] + t.b[1] * t.dq[1] + t.b[2] * t.dq[2] + t.b[3] * t.dq[3]) >> 10;
    EXPECT_EQ(SND_fn_wAdpcmDecode4(t, 7), static_cast<int16_t>(p + z));
    EXPECT_EQ(t.dq[0], 0);
    // Code 15 is outside the tables: the largest magnitude, as code 14.
    AdpcmChannelState a, b;
    // Two fresh states are needed: a second code on the same state would start from the step scale
    // and history left by the first.
    a.Fresh();
    b.Fresh();
    EXPECT_EQ(SND_fn_wAdpcmDecode4(a, 15), SND_fn_wAdpcmDecode4(b, 14));
}

TEST(AdpcmRules, SixBitCodesByHand) {
    AdpcmChannelState s;
    // Six-bit codes are centred on 31, so 62 is +31 and 31 is 0. There is no adaptive prediction
    // here: each output is the last sum plus the previous difference plus the new one.
    s.Fresh();
    // Code 62: L = 1132 + 5, M[14] = 1363 << 4 >> 10 = 21; y falls to 271.
    EXPECT_EQ(SND_fn_wAdpcmDecode6(s, 62), 21);
    EXPECT_EQ(s.y, 271);
    // L = 1132 + 271: M[15] = 1393 << 5 >> 10 = 43; s = 21 + 21 + 43.
    EXPECT_EQ(SND_fn_wAdpcmDecode6(s, 62), 85);
    // Code 31: no difference, the previous one still adds.
    EXPECT_EQ(SND_fn_wAdpcmDecode6(s, 31), 128);
    // The third output was 85 + 43 + 0 = 128. The stored difference is now 0 as well, so another
    // code 31 would leave the sum at 128.
    EXPECT_EQ(s.dq6, 0);
    AdpcmChannelState a, b;
    a.Fresh();
    b.Fresh();
    EXPECT_EQ(SND_fn_wAdpcmDecode6(a, 63), SND_fn_wAdpcmDecode6(b, 62));
}

TEST(AdpcmRules, ASixBitStateRecordKeepsItsWholeWords) {
    // Code 31 adds no difference: the output is the loaded sum's low 16 bits.
    struct Case {
        const char* what;
        int32_t s, dq;
        int32_t sum;  // the running sum after the code
    } cases[] = {
        {"beyond 16 bits", 0x12345, 0, 0x12345},
        {"back within 16 bits", -100000, 70000, -30000},
        {"held at the largest word", INT32_MAX, INT32_MAX, INT32_MAX},
        {"held at the smallest word", INT32_MIN, -5, INT32_MIN},
    };
    for (const Case& c : cases) {
        uint8_t record[ADPCM_C_RECORD_SIZE] = {};
        // Offsets are in bytes: the step scale is at 4, the running sum at 32 and the previous
        // difference at 40, each a 32-bit word.
        auto put = [&](uint32_t at, int32_t v) { std::memcpy(record + at, &v, sizeof v); };
        put(4, 5);  // the fresh step scale
        put(32, c.s);
        put(40, c.dq);
        AdpcmChannelState s;
        s.Load(record);
        EXPECT_EQ(s.s6, c.s) << c.what;
        EXPECT_EQ(s.dq6, c.dq) << c.what;
        // The sum is kept in 32 bits and held at their limits, while the returned sample is just
        // its low 16 bits. For 0x12345 the sample is 0x2345 and the state stays 0x12345; for
        // INT32_MAX the sample is -1.
        EXPECT_EQ(SND_fn_wAdpcmDecode6(s, 31), static_cast<int16_t>(c.sum)) << c.what;
        EXPECT_EQ(s.s6, c.sum) << c.what;
        // The record has to give the whole sum back, since a 16-bit field would lose the top of
        // 0x12345 and the stream would go on from another level.
        uint8_t again[ADPCM_C_RECORD_SIZE];
        s.Store(again, 6);
        int32_t stored;
        std::memcpy(&stored, again + 32, sizeof stored);
        EXPECT_EQ(stored, c.sum) << c.what;
    }
}

TEST(AdpcmRules, CodesUnpackFromWordsMostSignificantFirst) {
    // The bytes are read as little-endian 32-bit words, so the first four make 0x12345678, whose
    // 4-bit codes from the top are 1 to 8.
    uint8_t bytes[16] = {0x78, 0x56, 0x34, 0x12, 0, 0, 0, 0x9A};
    uint32_t codes[8];
    SND_fn_vAdpcmUnpack(bytes, 8, 4, codes);
    EXPECT_EQ(codes[0], 1u);
    EXPECT_EQ(codes[7], 8u);
    // 6-bit: 0x12345678 = 000100 100011 010001 010110 011110 00 + next word's 1001...
    SND_fn_vAdpcmUnpack(bytes, 6, 6, codes);
    EXPECT_EQ(codes[0], 0x04u);
    EXPECT_EQ(codes[1], 0x23u);
    EXPECT_EQ(codes[4], 0x1Eu);
    // Five codes use 30 bits of the first word, so the sixth straddles two words: 00 and 1001 join
    // to 001001, which is 9.
    EXPECT_EQ(codes[5], 0x09u);  // 00 then 1001 of 0x9A000000
}

// The first three fields go to the encoder; max_error is the bound that the largest sample error
// must stay below.
struct AdpcmCase {
    uint32_t channels, bits, joint;
    int max_error;
};

TEST(AdpcmDecoder, EncodedTonesRoundTripWithinTheCodecsError) {
    // Tones at 8000 of 32767: the 4-bit codec within an eighth of that, the
    // 6-bit one within 200.
    for (const AdpcmCase& c : {AdpcmCase{1, 4, 0, 1000}, AdpcmCase{2, 4, 0, 1000}, AdpcmCase{2, 4, 1, 1000},
                               AdpcmCase{1, 6, 0, 200}, AdpcmCase{2, 6, 1, 200}}) {
        // The stereo channels carry different tones, so swapped or mixed-up channels show as a
        // large error.
        std::vector<int16_t> s = c.channels == 1 ? qartools::SynthTone(3000, 1, 22050, 440, 8000)
                                                 : qartools::SynthStereoTones(3000, 22050, 440, 660, 8000);
        qartools::AdpcmOptions o;
        o.bits = c.bits;
        o.joint = c.joint;
        o.codes_per_block = 512;
        o.blocks_per_group = 4;
        Decoding dec(qartools::EncodeAdpcm(s, c.channels, o), 2, c.channels);
        std::vector<int16_t> out = Drain(*dec.decoder, c.channels, 300, 100000);
        // 3000 mono frames do not fill whole blocks of 512 codes, so the output may run past the
        // source. The IMA test above can ask for an equal size.
        ASSERT_GE(out.size(), s.size());
        int err = softsound::MaxError(out, s);
        std::printf("ADPCM %u channel(s), %u-bit, joint %u: largest error %d, rms %.1f\n", c.channels, c.bits,
                    c.joint, err, softsound::RmsError(out, s));
        EXPECT_LT(err, c.max_error);
        EXPECT_EQ(out[0], s[0]);  // the first record gives the first frame
    }
}

TEST(AdpcmDecoder, ASeekIntoAStereoStreamLandsOnItsTargetFrame) {
    std::vector<int16_t> s = qartools::SynthStereoTones(8000, 8000, 50, 130, 12000);
    qartools::AdpcmOptions o;
    o.codes_per_block = 256;  // 128 frames a block
    o.blocks_per_group = 2;
    Decoding dec(qartools::EncodeAdpcm(s, 2, o), 2, 2, 8000);
    std::vector<int16_t> out(64 * 2);
    AudioRequest r{64, out.data()};
    uint32_t got = 0;
    // Reading first means that the seek below meets a decoder already in mid-stream, with state
    // from the start that must not leak into the target.
    ASSERT_EQ(dec.decoder->GetData(&r, &got, nullptr), C_OK);
    // Frame 5000 lies 8 frames into block 39 (block 38 starts group 19).
    dec.decoder->SetPos(SndRealFrom(0.625));
    // 0.625 s x 8000 = frame 5000, while block 39 starts at 4992 and its group at 4864. Stopping
    // at the block start would put the 50 Hz channel off by up to about 3750, well beyond the 1500
    // allowed.
    ASSERT_EQ(dec.decoder->GetData(&r, &got, nullptr), C_OK);
    ASSERT_EQ(got, 64u);
    for (uint32_t i = 0; i < 64; ++i) {
        EXPECT_NEAR(out[2 * i], s[2 * (5000 + i)], 1500) << i;
        EXPECT_NEAR(out[2 * i + 1], s[2 * (5000 + i) + 1], 1500) << i;
    }
    // The position is 16.16 fixed point seconds: the target plus the 64 frames read, 5064 / 8000
    // s, gives 41484 after rounding down.
    EXPECT_EQ(dec.decoder->GetPos(), static_cast<SndReal>((int64_t{5064} << 16) / 8000));
}

TEST(AdpcmDecoder, BadHeadersAreRefusedWithoutSamples) {
    soundtest::ErrorLog log;
    std::vector<int16_t> tone = qartools::SynthTone(512, 1, 22050, 440, 8000);
    auto stream = [&](uint32_t channels, uint32_t bits) {
        std::vector<int16_t> s(512 * channels, 100);
        qartools::AdpcmOptions o;
        o.bits = bits;
        // 192 codes divide evenly among 3 and among 6 channels, so the blocks stay whole for both
        // streams built here.
        o.codes_per_block = 48 * 4;
        return qartools::EncodeAdpcm(s, channels, o);
    };
    auto word = [](std::vector<uint8_t> b, uint32_t index, uint32_t v) {
        // Overwrites one little-endian 32-bit word; word 0 lies at byte 8. The stream is taken by
        // value, so each case spoils its own copy of the mono one.
        for (int k = 0; k < 4; ++k) b[8 + 4 * index + k] = static_cast<uint8_t>(v >> (8 * k));
        return b;
    };
    struct Case {
        std::vector<uint8_t> bytes;
        uint32_t decoder_channels;
        int32_t code;
        const char* text;
    };
    std::vector<uint8_t> mono = qartools::EncodeAdpcm(tone, 1);
    std::vector<Case> cases = {
        {stream(3, 4), 2, C_ERROR, "Adpcm allows only sound files with 1, 2, 4 and 6 channels"},
        {stream(6, 6), 2, C_ERROR, "Only adpcm 4 Bits Separate work with sounds having more than 2 channels"},
        {word(mono, 0, 7), 1, C_ENDED,
         "ADPCM file used by ResId 0 (file=unknown) is too old.\n\n Please recompress the original wave file with "
         "SoundEditor"},
        {mono, 2, C_ERROR, nullptr},               // a mono stream on a stereo decoder
        {word(mono, 5, 0), 1, C_ERROR, nullptr},   // no blocks per group
        {word(mono, 9, 5), 1, C_ERROR, nullptr},   // 5-bit codes
        {word(mono, 4, 0x7FFFFFFF), 1, C_ERROR, nullptr},  // blocks beyond any buffer
        {std::vector<uint8_t>(mono.begin(), mono.begin() + 30), 1, C_END_OF_STREAM, nullptr},
    };
    // A null text means that the refusal must leave the log empty. The last case cuts the stream
    // at 30 bytes, inside word 5 (bytes 28 to 31), and counts as a stream that ended, not as an
    // error.
    for (const Case& c : cases) {
        log.entries.clear();
        Decoding dec(c.bytes, 2, c.decoder_channels);
        std::vector<int16_t> out(100 * c.decoder_channels, 0);
        AudioRequest r{100, out.data()};
        uint32_t got = 9;
        EXPECT_EQ(dec.decoder->GetData(&r, &got, nullptr), c.code) << (c.text ? c.text : "");
        EXPECT_EQ(got, 0u);
        if (c.text) {
            // The entry for a stream that is too old has code 13 and the others 0. The test tells
            // them apart by the capital D in "ADPCM", as the first text starts with "Adpcm".
            EXPECT_TRUE(log.Has(c.text[0] == 'A' && c.text[1] == 'D' ? 13 : 0, c.text)) << c.text;
        } else {
            EXPECT_TRUE(log.entries.empty());
        }
        // Whatever the first call returned, the decoder does not try the bad header again.
        EXPECT_EQ(dec.decoder->GetData(&r, &got, nullptr), C_ENDED);
    }
}

}  // namespace
