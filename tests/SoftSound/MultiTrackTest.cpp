/*
 * Tests reading several audio tracks that one file holds interleaved in chunks. A source hands the
 * file's bytes to a MultiTrackReader, which keeps chunks in a ring shared by the tracks; decoders,
 * one for each track, pull from the reader, which tells them apart by the pointer given to
 * Associate. Files are built in memory, read in turns because the ring is shared, and compared
 * with the samples that went in. The reader has ended once all its tracks have. Damaged files and
 * sources that are not ready are covered as well.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "Extern/Ruxa/engine/common/src/ToolArch/Decoders.h"
#include "Extern/Ruxa/engine/common/src/ToolArch/MultiTrackReader.h"
#include "SoftSound/SoftSoundSupport.h"
#include "Sound/SoundTestSupport.h"
#include "SoundCodecWriter.h"

namespace {

using softsound::MemoryDescriptor;

// A reader over a multitrack file in memory, with one decoder per track.
struct MultiTrackRig {
    // Builds the chain from the source onwards and ties decoder i to track i. channels needs an
    // entry for each entry of types; with both empty there are no decoders and the test calls the
    // reader itself.
    MultiTrackRig(std::vector<uint8_t> file, uint32_t tracks, const std::vector<int32_t>& types,
                  const std::vector<uint32_t>& channels, uint32_t decode_ahead)
        : bytes(std::move(file)) {
        snd::ResetMultiTrackForTests();
        // Made from the member bytes, since file has been moved from by now.
        SND_tdst_SampleDescriptor d = MemoryDescriptor(bytes);
        SoundSource* s = nullptr;
        // The checks are EXPECT because gtest's fatal assertions cannot be used in a constructor;
        // after a failed one the following steps still run.
        EXPECT_EQ(SND_fn_bCreateSource(&s, &d, nullptr), 0);
        source.reset(s);
        MultiTrackReader* r = nullptr;
        EXPECT_EQ(SND_fn_bCreateMultiTrackReader(&r, tracks), 0);
        reader.reset(r);
        EXPECT_EQ(r->Connect(s), 0);
        r->SetDecodeAheadBytes(decode_ahead);
        for (uint32_t i = 0; i < types.size(); ++i) {
            SoundFormat f{1, 16, static_cast<uint16_t>(channels[i]), 22050};
            TDecoder* dec = nullptr;
            EXPECT_EQ(Create_TDecoder(&dec, &f, types[i], nullptr), 0);
            decoders.emplace_back(dec);
            EXPECT_EQ(dec->Connect(r), 0);
            // The decoder's address is the key: GetDataByte receives the caller's pointer and
            // finds the track by it.
            EXPECT_EQ(r->Associate(dec, i), 1);
        }
    }
    // Members are destroyed in reverse order: decoders, reader, source and last the bytes, so each
    // stage goes before the one it was connected to.
    std::vector<uint8_t> bytes;
    std::unique_ptr<SoundSource> source;
    std::unique_ptr<MultiTrackReader> reader;
    std::vector<std::unique_ptr<TDecoder>> decoders;
};

TEST(MultiTrackReader, TwoAndEightTracksComeBackWhole) {
    for (uint32_t n : {2u, 8u}) {
        std::vector<std::vector<int16_t>> tones;
        std::vector<qartools::MultiTrackTrack> tracks;
        std::vector<int32_t> types;
        std::vector<uint32_t> channels;
        for (uint32_t t = 0; t < n; ++t) {
            uint32_t ch = t % 2 ? 2 : 1;
            // Lengths and tones differ between tracks, so data handed to the wrong track, or a
            // track cut short, fails the comparison.
            tones.push_back(qartools::SynthTone(3000 + 100 * t, ch, 22050, 200.0 + 50 * t, 5000));
            // Even tracks PCM, odd tracks ADPCM.
            int32_t type = t % 2 ? 2 : 1;
            std::vector<uint8_t> stream = type == 1 ? qartools::PcmBytes(tones.back())
                                                    : qartools::EncodeAdpcm(tones.back(), ch);
            tracks.push_back(qartools::SplitTrack(stream, static_cast<uint32_t>(type)));
            types.push_back(type);
            channels.push_back(ch);
        }
        // A chunk has room for 1500 bytes of each track. The decode-ahead of 1200 rounds up to one
        // chunk and is doubled, which gives two slots for all tracks to share.
        MultiTrackRig rig(qartools::WriteMultiTrack(tracks, 1500), n, types, channels, 1200);
        std::vector<std::vector<int16_t>> outs(n);
        std::vector<int32_t> last(n, C_OK);
        // The tracks read in turns, each as far as it gets.
        for (int round = 0; round < 400; ++round) {
            for (uint32_t t = 0; t < n; ++t) {
                // These codes finish a track. After others, such as C_NOT_READY or C_PREFETCH, it
                // is asked again in the next round.
                if (last[t] == C_END_OF_STREAM || last[t] == C_ENDED || last[t] == C_ERROR) continue;
                std::vector<int16_t> buf(256 * channels[t]);
                AudioRequest r{256, buf.data()};
                uint32_t got = 0;
                last[t] = rig.decoders[t]->GetData(&r, &got, nullptr);
                // got counts frames, so it is scaled by the channel count; a read that delivers
                // nothing appends nothing.
                outs[t].insert(outs[t].end(), buf.begin(), buf.begin() + got * channels[t]);
            }
        }
        for (uint32_t t = 0; t < n; ++t) {
            EXPECT_EQ(last[t], C_END_OF_STREAM) << n << " tracks, track " << t;
            // Fatal, because the PCM comparison below takes the first tones[t].size() samples and
            // would run past a shorter output. A longer output is accepted.
            ASSERT_GE(outs[t].size(), tones[t].size()) << t;
            if (types[t] == 1) {
                EXPECT_EQ(std::vector<int16_t>(outs[t].begin(), outs[t].begin() + tones[t].size()), tones[t]) << t;
            } else {
                // ADPCM is lossy, so these tracks get an error bound, 1000 for a tone of amplitude
                // 5000, where PCM must match exactly.
                EXPECT_LT(softsound::MaxError(outs[t], tones[t]), 1000) << t;
            }
        }
    }
}

// With reads of 300 frames the shorter track needs at least 4 (1000 / 300, rounded up) and the
// longer at least 17, so there are rounds in which one has ended and the other has not.
TEST(MultiTrackReader, ATrackEndingBeforeTheOthersGetsItsEndAndTheReaderWaitsForAll) {
    std::vector<int16_t> shorter = qartools::SynthTone(1000, 1, 22050, 200, 5000);
    std::vector<int16_t> longer = qartools::SynthTone(5000, 1, 22050, 300, 5000);
    std::vector<qartools::MultiTrackTrack> tracks = {qartools::SplitTrack(qartools::PcmBytes(shorter), 1),
                                                     qartools::SplitTrack(qartools::PcmBytes(longer), 1)};
    MultiTrackRig rig(qartools::WriteMultiTrack(tracks, 1000), 2, {1, 1}, {1, 1}, 1000);
    std::vector<std::vector<int16_t>> outs(2);
    std::vector<int32_t> last(2, C_OK);
    // -1 means not ended yet. The loop runs until the longer track has its end, or for 100 rounds.
    int shorter_ended_at = -1, longer_ended_at = -1;
    for (int round = 0; round < 100 && longer_ended_at < 0; ++round) {
        for (uint32_t t = 0; t < 2; ++t) {
            if (last[t] == C_END_OF_STREAM) continue;
            std::vector<int16_t> buf(300);
            AudioRequest r{300, buf.data()};
            uint32_t got = 0;
            last[t] = rig.decoders[t]->GetData(&r, &got, nullptr);
            outs[t].insert(outs[t].end(), buf.begin(), buf.begin() + got);
            // The conditional chooses which of the two variables receives the round.
            if (last[t] == C_END_OF_STREAM) (t == 0 ? shorter_ended_at : longer_ended_at) = round;
        }
        if (shorter_ended_at >= 0 && longer_ended_at < 0) {
            EXPECT_FALSE(rig.reader->IsEnded());
        }
    }
    // Has to come first: a shorter track without an end would leave -1, which also counts as less
    // than the longer track's round.
    ASSERT_GE(shorter_ended_at, 0);
    EXPECT_LT(shorter_ended_at, longer_ended_at);
    EXPECT_EQ(outs[0], shorter);
    EXPECT_EQ(outs[1], longer);
    EXPECT_TRUE(rig.reader->IsEnded());
}

// The decode-ahead is rounded up to whole chunks of 1000 bytes a track, then doubled: 1001 bytes
// need two chunks, so four slots.
TEST(MultiTrackReader, RingHoldsTwiceTheDecodeAheadInSlots) {
    std::vector<qartools::MultiTrackTrack> tracks(2);
    tracks[0].data.assign(5000, 1);
    tracks[1].data.assign(5000, 2);
    std::vector<uint8_t> file = qartools::WriteMultiTrack(tracks, 1000);
    // A 12-byte chunk header, a 4-byte count for each of the two tracks and 1000 bytes for each:
    // 2020 in all.
    const uint32_t chunk = 12 + 8 + 2 * 1000;
    struct Case {
        uint32_t decode_ahead, slots;
    };
    for (const Case& c : {Case{1000, 2}, Case{1001, 4}, Case{3000, 6}}) {
        MultiTrackRig rig(file, 2, {1, 1}, {1, 1}, c.decode_ahead);
        std::vector<int16_t> buf(100);
        AudioRequest r{100, buf.data()};
        uint32_t got = 0;
        // The ring is examined after a first read, because its size depends on the chunk size
        // written in the file.
        ASSERT_EQ(rig.decoders[0]->GetData(&r, &got, nullptr), C_OK);
        EXPECT_EQ(rig.reader->SlotCount(), c.slots) << c.decode_ahead;
        EXPECT_EQ(rig.reader->RingSize(), c.slots * chunk);
    }
}

TEST(MultiTrackReader, AnOldVersionIsReportedOnceThenEveryReadFails) {
    soundtest::ErrorLog log;
    std::vector<qartools::MultiTrackTrack> tracks(2);
    tracks[0].data.assign(100, 1);
    tracks[1].data.assign(100, 2);
    std::vector<uint8_t> file = qartools::WriteMultiTrack(tracks, 64);
    // The version sits at the start of the file; 3 is one that the reader turns down as old.
    file[0] = 3;
    MultiTrackRig rig(file, 2, {1, 1}, {1, 1}, 64);
    std::vector<int16_t> buf(64);
    AudioRequest r{10, buf.data()};
    uint32_t got = 0;
    // The two tracks ask alternately. All four reads fail, but the message is logged once, not
    // once per read or per track.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rig.reader->GetDataByte(&r, &got, rig.decoders[i % 2].get()), C_ERROR);
    EXPECT_EQ(log.Count("You have an old MultiTrack version. Rebuild your MultiTrack files!"), 1u);
    EXPECT_TRUE(log.Has(13, "You have an old MultiTrack version. Rebuild your MultiTrack files!"));
}

TEST(MultiTrackReader, DamagedHeadersAndChunksFailWithoutOverrun) {
    std::vector<qartools::MultiTrackTrack> tracks(2);
    tracks[0].data.assign(3000, 1);
    tracks[1].data.assign(3000, 2);
    const std::vector<uint8_t> good = qartools::WriteMultiTrack(tracks, 1000);
    // Writes v as four little-endian bytes at offset at. b is taken by value, so good stays intact
    // for the next case.
    auto set = [](std::vector<uint8_t> b, size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
        return b;
    };
    // The file header takes 32 bytes and the information table 4 for each track; no information
    // follows, so the first chunk is at 40. It is 12 + 8 + 2 x 1000 = 2020 bytes long, which puts
    // the second at 2060.
    const size_t first_chunk = 32 + 8, second_chunk = first_chunk + 2020;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // Each case changes one 32-bit field. In a chunk, + 12 is the count of track 0 and + 16 that
    // of track 1. An information size of 4 is less than the 8 bytes of its table, and a count of
    // 5000 is more than the 1000 bytes a track has in a chunk.
    for (const Case& c : {
             Case{"chunk header size", set(good, 16, 16)},
             Case{"track count", set(good, 4, 3)},
             Case{"information size below its table", set(good, 28, 4)},
             Case{"ring beyond bounds", set(good, 20, 0x40000000)},
             Case{"first chunk counts overrun", set(good, first_chunk + 12, 0x7FFFFFFF)},
             Case{"later chunk counts overrun", set(good, second_chunk + 16, 5000)},
         }) {
        soundtest::ErrorLog log;
        MultiTrackRig rig(c.bytes, 2, {1, 1}, {1, 1}, 1000);
        int32_t code = C_OK;
        // Damage in the second chunk shows up after good reads, so reading goes on through the
        // codes that are not failures, 20 times at most, and the code that stopped it is checked.
        for (int i = 0; i < 20 && (code == C_OK || code == C_PREFETCH || code == C_NOT_READY); ++i) {
            std::vector<int16_t> buf(700);
            AudioRequest r{700, buf.data()};
            uint32_t got = 0;
            code = rig.decoders[i % 2]->GetData(&r, &got, nullptr);
        }
        EXPECT_EQ(code, C_ERROR) << c.what;
        std::vector<uint8_t> buf(16);
        AudioRequest r{16, buf.data()};
        uint32_t got = 0;
        // The failure has to last: asking the reader directly once more gives an error or ended
        // code and no bytes.
        int32_t again = rig.reader->GetDataByte(&r, &got, rig.decoders[0].get());
        EXPECT_TRUE(again == C_ERROR || again == C_ENDED) << c.what;
        EXPECT_EQ(got, 0u);
    }
}

TEST(MultiTrackReader, InformationComesFirstWhateverTheRequest) {
    std::vector<qartools::MultiTrackTrack> tracks(2);
    tracks[0].info = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    tracks[0].data = {20, 21, 22, 23};
    tracks[1].info = {};
    tracks[1].data = {30, 31};
    MultiTrackRig rig(qartools::WriteMultiTrack(tracks, 8), 2, {}, {}, 8);
    int key0 = 0, key1 = 0;
    // These are addresses of plain ints, so the reader must use the caller as a key and not call
    // through it.
    auto* k0 = reinterpret_cast<AudioStage*>(&key0);
    auto* k1 = reinterpret_cast<AudioStage*>(&key1);
    ASSERT_EQ(rig.reader->Associate(k0, 0), 1);
    EXPECT_EQ(rig.reader->Associate(k1, 0), 0);  // taken
    EXPECT_EQ(rig.reader->Associate(nullptr, 1), 0);
    // The refusals above changed nothing: track 1 is still free, and k1 can still be tied to it.
    ASSERT_EQ(rig.reader->Associate(k1, 1), 1);
    std::vector<uint8_t> buf(32);
    AudioRequest r{4, buf.data()};
    uint32_t got = 0;
    // A request smaller than the information gets it in pieces.
    EXPECT_EQ(rig.reader->GetDataByte(&r, &got, k0), C_OK);
    EXPECT_EQ(got, 4u);
    EXPECT_EQ(buf[3], 4);
    // Track 0 has 10 + 4 = 14 bytes in all. The reads give 4, then 6 + 3 = 9, then the last one.
    r.ulCount = 9;  // the information's last six bytes, then the data
    EXPECT_EQ(rig.reader->GetDataByte(&r, &got, k0), C_OK);  // the source's end is not the track's
    ASSERT_EQ(got, 9u);
    EXPECT_EQ(buf[5], 10);
    EXPECT_EQ(buf[6], 20);
    EXPECT_EQ(buf[8], 22);
    // Nine bytes are asked for and one is left: the end code comes with the last byte, not with an
    // empty read after it.
    EXPECT_EQ(rig.reader->GetDataByte(&r, &got, k0), C_END_OF_STREAM);
    ASSERT_EQ(got, 1u);
    EXPECT_EQ(buf[0], 23);
    EXPECT_FALSE(rig.reader->IsEnded());  // track 1 has not finished
    // Track 0 is done: 4 with nothing.
    EXPECT_EQ(rig.reader->GetDataByte(&r, &got, k0), C_END_OF_STREAM);
    EXPECT_EQ(got, 0u);
    // Track 1 has no information, so its first read starts with its data, 30 and 31, and ends it
    // at once.
    EXPECT_EQ(rig.reader->GetDataByte(&r, &got, k1), C_END_OF_STREAM);
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(buf[1], 31);
    EXPECT_TRUE(rig.reader->IsEnded());
    // Unknown callers are reported.
    soundtest::ErrorLog log;
    // Associations belong to a single reader: k0 was tied to a track of the first rig's reader, so
    // this one does not know it.
    MultiTrackRig other(qartools::WriteMultiTrack(tracks, 8), 2, {}, {}, 8);
    EXPECT_EQ(other.reader->GetDataByte(&r, &got, k0), C_ERROR);
    EXPECT_TRUE(log.Has(8, "Problem associating tracks!"));
}

// A byte source over a file in memory whose reads answer as planned, by the
// read's number: "not ready" (6) delivers nothing and the same bytes come at
// the next read; a prefetch notice (5) comes with its bytes. The last bytes
// come with the end (4).
class PlannedSource : public AudioStage {
public:
    // plan maps the number of a read, counted from 0, to its code; reads that are not in it answer
    // C_OK.
    PlannedSource(std::vector<uint8_t> bytes, std::map<int, int32_t> plan)
        : bytes_(std::move(bytes)), plan_(std::move(plan)) {
        m_stFormat.ulKind = 2;
    }
    // This stage heads the chain, so it accepts no input.
    int32_t Connect(AudioStage*) override { return -1; }
    int32_t Reconnect(AudioStage*, int32_t) override { return 0; }
    int32_t Disconnect(int32_t) override { return 0; }
    bool IsInputFormatSupported(const SoundFormat*) override { return false; }
    int32_t GetDataByte(AudioRequest* r, uint32_t* delivered, AudioStage*) override {
        *delivered = 0;
        // The counter moves on every call, even one that delivers nothing. With reads 2 and 3
        // planned as not ready, the first chunk is refused twice and arrives at read 4.
        const auto planned = plan_.find(reads_++);
        const int32_t code = planned == plan_.end() ? C_OK : planned->second;
        // Returns before at_ moves, so the next read starts at the same byte.
        if (code == C_NOT_READY) return C_NOT_READY;
        // Limited to what is left, so a request reaching past the end gets the remaining bytes, or
        // none.
        const auto k = static_cast<uint32_t>(std::min<size_t>(r->ulCount, bytes_.size() - at_));
        std::memcpy(r->pBuffer, bytes_.data() + at_, k);
        at_ += k;
        *delivered = k;
        // The end takes precedence over the plan: a notice planned for the read that delivers the
        // last bytes would be replaced by the end code.
        return at_ == bytes_.size() ? C_END_OF_STREAM : code;
    }

private:
    std::vector<uint8_t> bytes_;
    std::map<int, int32_t> plan_;
    int reads_ = 0;
    size_t at_ = 0;
};

// Reads come in this order: the header, the track information, then one
// chunk each. Whatever read the source is not ready for, or gives its
// prefetch notice with, every track gets all of its data once, and each
// notice reaches the tracks once.
TEST(MultiTrackReader, NoticesAndNotReadyReadsLoseNoData) {
    const std::vector<int16_t> tones[2] = {qartools::SynthTone(5000, 1, 22050, 200, 5000),
                                           qartools::SynthTone(5000, 1, 22050, 300, 5000)};
    // 5000 samples are 10000 bytes, so each track spreads over ten chunks. With the header at read
    // 0 and the information at read 1, plan entry 5 is the fourth chunk when nothing before it was
    // refused.
    const std::vector<uint8_t> file = qartools::WriteMultiTrack(
        {qartools::SplitTrack(qartools::PcmBytes(tones[0]), 1), qartools::SplitTrack(qartools::PcmBytes(tones[1]), 1)},
        1000);
    struct Case {
        const char* what;
        std::map<int, int32_t> plan;
        int notices;
    } cases[] = {
        {"a notice with the header, as a stream gives it when it starts", {{0, C_PREFETCH}}, 1},
        {"the information not ready", {{1, C_NOT_READY}}, 0},
        {"the first chunk not ready", {{2, C_NOT_READY}, {3, C_NOT_READY}}, 0},
        {"a notice with the first chunk, then the next chunk not ready", {{2, C_PREFETCH}, {3, C_NOT_READY}}, 1},
        {"a notice, then the next chunk not ready", {{5, C_PREFETCH}, {6, C_NOT_READY}}, 1},
        {"a notice, then two chunks on, not ready", {{5, C_PREFETCH}, {7, C_NOT_READY}}, 1},
    };
    for (const Case& c : cases) {
        snd::ResetMultiTrackForTests();
        // Declared before the reader and the decoders, so it is destroyed after them.
        PlannedSource source(file, c.plan);
        MultiTrackReader* r = nullptr;
        ASSERT_EQ(SND_fn_bCreateMultiTrackReader(&r, 2), 0);
        std::unique_ptr<MultiTrackReader> reader(r);
        ASSERT_EQ(r->Connect(&source), 0);
        r->SetDecodeAheadBytes(3000);  // six slots: a request may cross two chunks
        std::vector<std::unique_ptr<TDecoder>> decoders;
        for (uint32_t t = 0; t < 2; ++t) {
            SoundFormat f{1, 16, 1, 22050};
            TDecoder* d = nullptr;
            ASSERT_EQ(Create_TDecoder(&d, &f, 1, nullptr), 0);
            decoders.emplace_back(d);
            ASSERT_EQ(d->Connect(r), 0);
            ASSERT_EQ(r->Associate(d, t), 1);
        }
        std::vector<int16_t> outs[2];
        int32_t last[2] = {C_OK, C_OK};
        int notices = 0;
        for (int round = 0; round < 100; ++round) {
            for (uint32_t t = 0; t < 2; ++t) {
                // C_NOT_READY does not finish a track: it is asked again next round, by which time
                // the source may have moved past the planned refusal.
                if (last[t] == C_END_OF_STREAM || last[t] == C_ERROR) continue;
                // 1100 samples are 2200 bytes, more than a track's share of two chunks. A request
                // can therefore take some data and then meet a chunk that has not arrived, and
                // what it took must not be lost.
                std::vector<int16_t> buf(1100);
                AudioRequest q{1100, buf.data()};
                uint32_t got = 0;
                last[t] = decoders[t]->GetData(&q, &got, nullptr);
                // A not-ready answer must carry no frames; the final comparison shows whether data
                // gathered before it was kept.
                if (last[t] == C_NOT_READY) {
                    EXPECT_EQ(got, 0u) << c.what;
                }
                // Counted over both tracks together, so an expected 1 means that one of them
                // receives the notice and the other does not.
                notices += last[t] == C_PREFETCH;
                outs[t].insert(outs[t].end(), buf.begin(), buf.begin() + got);
            }
        }
        for (uint32_t t = 0; t < 2; ++t) {
            EXPECT_EQ(last[t], C_END_OF_STREAM) << c.what << ", track " << t;
            // Exact equality catches repeated data as well as missing data.
            EXPECT_EQ(outs[t], tones[t]) << c.what << ", track " << t;
        }
        EXPECT_EQ(notices, c.notices) << c.what;
    }
}

}  // namespace
