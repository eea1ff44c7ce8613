/*
 * Tests the sources that feed a voice: bytes in memory, timed silence and streams from a pack.
 * Each source is created through its factory function and read in small requests, and the tests
 * follow the result codes from normal delivery through the early notice to the end. The stream
 * tests share a fixture that writes a pack with known bytes and loads a project, because the
 * project carries the limit on streams. Streams are counted in state shared by the whole process,
 * so the fixture resets it before and after each test.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Extern/Ruxa/engine/common/src/ToolArch/SoundSource.h"
#include "SoftSound/SoftSoundSupport.h"
#include "Sound/SoundTestSupport.h"
#include "SoundProjectWriter.h"

namespace {

using softsound::MemoryDescriptor;

// The pattern makes a read from a wrong offset visible: bytes 0, 1 and 2 are 1, 8 and 15, and byte
// 37 wraps from 260 to 4. It repeats every 256 bytes, so an offset wrong by a multiple of 256
// would go unnoticed.
std::vector<uint8_t> Bytes(size_t n) {
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + 1);
    return b;
}

// Reads through GetDataByte and keeps just the bytes reported as delivered. The buffer is one byte
// longer than the request, so it has storage even when n is 0. The source must set *got, as it
// decides how much is copied to `out`.
int32_t ReadBytes(AudioStage& s, uint32_t n, std::vector<uint8_t>* out, uint32_t* got) {
    std::vector<uint8_t> buf(n + 1, 0xEE);
    AudioRequest r{n, buf.data()};
    int32_t code = s.GetDataByte(&r, got, nullptr);
    out->assign(buf.begin(), buf.begin() + *got);
    return code;
}

// The reads take the rest from 1000 to 500, 200, 100 and 0. The notice comes with the read that
// reaches the threshold exactly, and the last read returns its 100 bytes together with the end
// code; C_ENDED with no bytes follows only on the read after that.
TEST(SMemorySource, DeliversTheRestThenEndsAndNotifiesOnce) {
    std::vector<uint8_t> data = Bytes(1000);
    SND_tdst_SampleDescriptor d = MemoryDescriptor(data, 400);  // threshold 200 bytes
    SoundSource* s = nullptr;
    ASSERT_EQ(SND_fn_bCreateSource(&s, &d, nullptr), 0);
    std::vector<uint8_t> out;
    uint32_t got = 0;
    EXPECT_EQ(ReadBytes(*s, 500, &out, &got), C_OK);      // 500 left
    EXPECT_EQ(ReadBytes(*s, 300, &out, &got), C_PREFETCH);  // 200 left: the notice
    EXPECT_EQ(got, 300u);
    EXPECT_EQ(0, std::memcmp(out.data(), data.data() + 500, 300));
    EXPECT_EQ(ReadBytes(*s, 100, &out, &got), C_OK);  // only once
    EXPECT_EQ(ReadBytes(*s, 150, &out, &got), C_END_OF_STREAM);  // 100 were left
    EXPECT_EQ(got, 100u);
    EXPECT_EQ(ReadBytes(*s, 10, &out, &got), C_ENDED);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(s->GetPosByte(), C_ENDED_POSITION);
    // SND_fn_vDestroyStage takes the address of an AudioStage pointer, which the address of a
    // SoundSource pointer cannot stand in for. It clears the holder, not `s`, so `s` must not be
    // used afterwards.
    AudioStage* holder = s;
    SND_fn_vDestroyStage(&holder);
    EXPECT_EQ(holder, nullptr);
}

// Four reads of 16 use up the 64 bytes. The end code comes with the last full read, so a caller
// needs no extra empty read to learn of the end.
TEST(SMemorySource, NoBufferSizeNeverNotifiesAndAnExactEndEnds) {
    std::vector<uint8_t> data = Bytes(64);
    SND_tdst_SampleDescriptor d = MemoryDescriptor(data, 0);
    SoundSource* s = nullptr;
    ASSERT_EQ(SND_fn_bCreateSource(&s, &d, nullptr), 0);
    std::vector<uint8_t> out;
    uint32_t got = 0;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadBytes(*s, 16, &out, &got), C_OK);
    EXPECT_EQ(ReadBytes(*s, 16, &out, &got), C_END_OF_STREAM);  // the request met the end exactly
    delete s;
}

// A position may lie up to 500 bytes past the 1000 of this resource: 1500 is pulled back to 1000,
// while 1501 is reported and leaves the position alone.
TEST(SMemorySource, SetPosByteWithinRangeNearTheEndAndBeyond) {
    soundtest::ErrorLog log;
    std::vector<uint8_t> data = Bytes(1000);
    SND_tdst_SampleDescriptor d = MemoryDescriptor(data);
    SoundSource* s = nullptr;
    ASSERT_EQ(SND_fn_bCreateSource(&s, &d, nullptr), 0);
    std::vector<uint8_t> out;
    uint32_t got = 0;
    EXPECT_EQ(ReadBytes(*s, 2000, &out, &got), C_END_OF_STREAM);
    // The size itself: playing again from the end.
    s->SetPosByte(1000);
    EXPECT_EQ(s->GetPosByte(), 1000);
    // The answer is the end code again and not C_ENDED: setting a position has brought the source
    // back from its ended state, even with nothing left to read.
    EXPECT_EQ(ReadBytes(*s, 10, &out, &got), C_END_OF_STREAM);
    EXPECT_EQ(got, 0u);
    // Moves away from the end first, so that the 1000 read back can only come from the clamp.
    s->SetPosByte(10);
    s->SetPosByte(1500);  // 500 past: clamped to the end
    EXPECT_EQ(s->GetPosByte(), 1000);
    EXPECT_TRUE(log.entries.empty());
    // A position of its own again, to show that the refused call keeps it.
    s->SetPosByte(20);
    s->SetPosByte(1501);  // further: reported, kept
    EXPECT_EQ(s->GetPosByte(), 20);
    EXPECT_TRUE(log.Has(0, "SMemory::SetPosByte() -> A position is requested that is out of memory resource range."));
    EXPECT_EQ(ReadBytes(*s, 4, &out, &got), C_OK);
    EXPECT_EQ(out, std::vector<uint8_t>(data.begin() + 20, data.begin() + 24));
    delete s;
}

// At 1000 frames a second one frame is one millisecond. The 2000 frames shrink to 1500, 1000, 500,
// 450 and 400, then to none. The notice needs less than 500 left, so the third read, which leaves
// exactly 500, does not give it.
TEST(SilenceSource, CountsFramesNotifiesHalfASecondBeforeItsEndThenEnds) {
    SoundFormat f{1, 16, 2, 1000};
    SilenceSource* s = nullptr;
    // A duration of zero is refused; there would be nothing to count down.
    EXPECT_EQ(SND_fn_bCreateSilenceSource(&s, &f, 0, 1000), -1);
    ASSERT_EQ(SND_fn_bCreateSilenceSource(&s, &f, 2000, 1000), 0);  // 2 s
    int16_t buf[2 * 600];
    // The marker value shows whether a silent read touches the buffer. Silence is told by the
    // result code, so a caller must not play the buffer's contents.
    std::fill(std::begin(buf), std::end(buf), int16_t{77});
    AudioRequest r{500, buf};
    uint32_t got = 0;
    EXPECT_EQ(s->GetData(&r, &got, nullptr), C_SILENCE);
    EXPECT_EQ(got, 500u);
    EXPECT_EQ(buf[0], 77);  // nothing written
    EXPECT_EQ(s->GetData(&r, &got, nullptr), C_SILENCE);  // 1 s left
    EXPECT_EQ(s->GetData(&r, &got, nullptr), C_SILENCE);  // 0.5 s left: still the lead
    r.ulCount = 50;
    EXPECT_EQ(s->GetData(&r, &got, nullptr), C_PREFETCH_SILENCE);  // below it
    EXPECT_EQ(s->GetData(&r, &got, nullptr), C_SILENCE);  // notice given once
    r.ulCount = 600;  // 0.4 s remain
    EXPECT_EQ(s->GetData(&r, &got, nullptr), C_END_OF_SILENCE);
    EXPECT_NEAR(got, 400u, 1u);
    EXPECT_EQ(s->GetPos(), C_ENDED_POSITION);
    EXPECT_EQ(s->GetData(&r, &got, nullptr), C_ENDED);
    EXPECT_EQ(s->PauseSilence(), 0);  // refused once ended
    delete s;
}

// The countdown follows the frames read: after 200 frames 0.05 s of the 0.25 s remain and it is
// still armed, and the next 200 run it out.
TEST(SilenceSource, CountdownDisarmsWhenItRunsOut) {
    SoundFormat f{1, 16, 1, 1000};
    SilenceSource* s = nullptr;
    ASSERT_EQ(SND_fn_bCreateSilenceSource(&s, &f, 10000, 1000), 0);
    s->ArmCountdown(SndRealFrom(0.25));
    // Silence can be read without a buffer, since the frames are counted and not written.
    AudioRequest r{200, nullptr};
    uint32_t got = 0;
    s->GetData(&r, &got, nullptr);
    EXPECT_TRUE(s->CountdownArmed());
    s->GetData(&r, &got, nullptr);
    EXPECT_FALSE(s->CountdownArmed());
    EXPECT_EQ(s->PauseSilence(), 1);
    EXPECT_EQ(s->GetData(&r, &got, nullptr), C_PAUSED);
    EXPECT_EQ(s->ResumeSilence(), 1);
    // Two reads of 0.2 s make 0.4 s; the read made during the pause has not moved the position.
    EXPECT_EQ(s->GetPos(), SndRealFrom(0.4));
    delete s;
}

// Streams read a tool-built pack; the project sets the stream cap.
class StreamSource : public ::testing::Test {
protected:
    void SetUp() override {
        SND_fn_vInitThreadSnd();
        SND_fn_vQuitCriticalSectionThreadSnd();
        QuitCriticalSectionTool();
        SND_fn_bInitSndToc();
        snd::ResetStreamsForTests();
        data_ = Bytes(50000);
    }
    // Runs while folder_ still exists, as the fixture's members are destroyed after TearDown.
    void TearDown() override {
        snd::ResetStreamsForTests();
        snd::ResetLocksForTests();
    }
    // Writes music.str and, if asked, a project with the given stream cap, then loads that
    // project. Without a project `cap` has no effect. The assertion inside ends this helper only,
    // so a test goes on after a failed load.
    void WritePack(uint32_t cap, bool with_project = true) {
        qartools::PackFileWriter main;
        if (with_project) {
            qartools::SoundProject p;
            p.stream_cap = cap;
            main.Add("sound/" + qartools::SoundProjectFileName("gamesnd"), qartools::BuildSoundProject(p));
        }
        main.Add("sound/music.str", data_);
        folder_.WritePacks(main);
        SND_fn_vSetMasterDirectory("sound/");
        if (with_project) {
            ASSERT_TRUE(SND_fn_bLoadProject("gamesnd"));
        }
    }
    // Describes a part of music.str as a streamed resource. The range is not checked against the
    // 50000 bytes of the file, which the test of a short file makes use of.
    SND_tdst_BinRes Resource(int32_t id, uint32_t offset, uint32_t size) {
        SND_tdst_BinRes r{};
        r.lId = id;
        r.ulType = SND_C_TYPE_SAMPLE;
        auto& d = r.stSample.stDesc;
        d.ulStreamed = 1;
        std::strcpy(d.szFileName, "music.str");
        d.ulOffset = offset;
        d.ulSize = size;
        d.ulBufferSize = 8192;
        return r;
    }
    // Reads until the stream answers something other than "not ready".
    int32_t Read(SoundSource& s, uint32_t n, std::vector<uint8_t>* out, uint32_t* got) {
        int32_t code = C_NOT_READY;
        // File reads finish on their own time, so a "not ready" is tried again after 1 ms, up to
        // 2000 times. If the data never comes, the caller gets C_NOT_READY and its own check fails
        // instead of the test hanging.
        for (int i = 0; i < 2000 && code == C_NOT_READY; ++i) {
            code = ReadBytes(s, n, out, got);
            if (code == C_NOT_READY) plat::SleepMs(1);
        }
        return code;
    }

    soundtest::SoundFolder folder_;
    soundtest::ErrorLog log_;
    std::vector<uint8_t> data_;
};

// The first part is bytes 1000 to 20999 of the file and the queued one 30000 to 34999. The notice
// is the moment to queue: it comes while the first part still has data, and the stream then runs
// on into the second.
TEST_F(StreamSource, PlaysItsPartFromPendingThenActiveThenTheQueuedPart) {
    WritePack(4);
    SND_tdst_BinRes res = Resource(0x77, 1000, 20000);
    SoundSource* s = nullptr;
    ASSERT_EQ(SND_fn_bCreateSource(&s, &res.stSample.stDesc, &res), 0);
    EXPECT_EQ(snd::StreamCount(), 1u);
    EXPECT_EQ(snd::StreamRegistry()[0], 0x77);
    std::vector<uint8_t> all, out;
    uint32_t got = 0;
    int32_t code = C_OK;
    bool became_active = false;
    // The next part queued while this one plays.
    SND_tdst_SampleDescriptor next = res.stSample.stDesc;
    next.ulOffset = 30000;
    next.ulSize = 5000;
    // The bound on the loop turns a stream that never ends into a failed assertion.
    for (int i = 0; i < 200 && code != C_END_OF_STREAM; ++i) {
        code = Read(*s, 4096, &out, &got);
        if (code == C_PREFETCH) {
            became_active = true;
            EXPECT_EQ(snd::StreamCount(), 0u);  // no longer counted once active
            ASSERT_EQ(s->Queue(&next), 1);
        }
        ASSERT_NE(code, C_ERROR);
        all.insert(all.end(), out.begin(), out.end());
    }
    // Without this check a stream that gives no notice would skip the queueing inside the loop
    // unseen.
    EXPECT_TRUE(became_active);
    ASSERT_EQ(code, C_END_OF_STREAM);
    ASSERT_EQ(all.size(), 20000u);
    EXPECT_EQ(0, std::memcmp(all.data(), data_.data() + 1000, 20000));
    // The queued part follows without a gap.
    all.clear();
    // The end code of the first part is still in `code` and would keep the loop from starting.
    code = C_OK;
    for (int i = 0; i < 200 && code != C_END_OF_STREAM; ++i) {
        code = Read(*s, 4096, &out, &got);
        all.insert(all.end(), out.begin(), out.end());
    }
    ASSERT_EQ(all.size(), 5000u);
    EXPECT_EQ(0, std::memcmp(all.data(), data_.data() + 30000, 5000));
    EXPECT_EQ(Read(*s, 16, &out, &got), C_END_OF_STREAM);  // nothing left
    EXPECT_TRUE(log_.entries.empty());
    delete s;
    EXPECT_EQ(snd::StreamCount(), 0u);
}

// With a cap of 2 the third source is refused and its pointer stays null. The message names the
// refused resource and the two that hold the places.
TEST_F(StreamSource, TheCapRefusesWithTheStreamsThatPlay) {
    WritePack(2);
    SND_tdst_BinRes a = Resource(0x11, 0, 1000), b = Resource(0x22, 0, 1000), c = Resource(0x33, 0, 1000);
    SoundSource *sa = nullptr, *sb = nullptr, *sc = nullptr;
    ASSERT_EQ(SND_fn_bCreateSource(&sa, &a.stSample.stDesc, &a), 0);
    ASSERT_EQ(SND_fn_bCreateSource(&sb, &b.stSample.stDesc, &b), 0);
    EXPECT_EQ(SND_fn_bCreateSource(&sc, &c.stSample.stDesc, &c), -1);
    EXPECT_EQ(sc, nullptr);
    EXPECT_TRUE(log_.Has(8,
                         "There are currently more than 2 Streaming Source playing at the same time !\n->Res 0x33 "
                         "cannot be started because 0x11 and 0x22 are already being streamed.\n"));
    EXPECT_STREQ(snd::StreamStatusLine(), ">2 streams, 0x00000033 not started, playing: 0x11 and 0x22");
    // Takes the count from 2 to 1, so the resource refused above can now start.
    delete sa;  // gives its count back
    ASSERT_EQ(SND_fn_bCreateSource(&sc, &c.stSample.stDesc, &c), 0);
    delete sb;
    delete sc;
}

// The cap comes from the loaded project; with none loaded, even the first stream is refused.
TEST_F(StreamSource, NoProjectMeansACapOfZeroAndNoStream) {
    WritePack(0, false);
    SND_tdst_BinRes a = Resource(0x11, 0, 1000);
    SoundSource* s = nullptr;
    EXPECT_EQ(SND_fn_bCreateSource(&s, &a.stSample.stDesc, &a), -1);
    EXPECT_EQ(snd::StreamCount(), 0u);
}

// The cap of 40 stays out of the way of the 17 streams. The registry's last checked entry, index
// 15, holds 0x100 + 15 = 0x10F. The count must also come back to 0, though one of the streams had
// no entry to remove.
TEST_F(StreamSource, SeventeenthStreamIsCountedButNotRecorded) {
    WritePack(40);
    std::vector<SND_tdst_BinRes> res;
    // The resources are all built before a source is made: growing the vector later would move
    // them and leave the sources with stale addresses.
    for (int i = 0; i < 17; ++i) res.push_back(Resource(0x100 + i, 0, 100));
    std::vector<SoundSource*> sources;
    for (auto& r : res) {
        SoundSource* s = nullptr;
        ASSERT_EQ(SND_fn_bCreateSource(&s, &r.stSample.stDesc, &r), 0);
        sources.push_back(s);
    }
    EXPECT_EQ(snd::StreamCount(), 17u);
    EXPECT_EQ(snd::StreamRegistry()[15], 0x10F);
    for (SoundSource* s : sources) delete s;
    EXPECT_EQ(snd::StreamCount(), 0u);
}

// The part starts at 45000 of 50000 bytes and claims 20000, so at most 5000 can come. The
// shortfall ends the stream in the normal way, not with C_ERROR, and is reported by one of two
// messages.
TEST_F(StreamSource, AFileShorterThanItsDescriptorEndsTheStreamWithTheMessage) {
    WritePack(4);
    SND_tdst_BinRes res = Resource(0x44, 45000, 20000);  // 5000 bytes exist
    SoundSource* s = nullptr;
    ASSERT_EQ(SND_fn_bCreateSource(&s, &res.stSample.stDesc, &res), 0);
    std::vector<uint8_t> out;
    uint32_t got = 0;
    size_t total = 0;
    int32_t code = C_OK;
    for (int i = 0; i < 100 && code != C_END_OF_STREAM && code != C_ERROR; ++i) {
        code = Read(*s, 4096, &out, &got);
        total += got;
    }
    EXPECT_EQ(code, C_END_OF_STREAM);
    EXPECT_LE(total, 5000u);
    EXPECT_TRUE(log_.Has(13, "Size of file music.str size was lower than expected.") ||
                log_.Has(13, "End of file music.str occured too soon (file is probably not big enough)."));
    delete s;
}

TEST(StreamService, StartsAndAnswersItsConstants) {
    EXPECT_TRUE(SND_fn_bInitStreamService());
    // The service is stopped before the lookups, so their answers cannot depend on it running.
    SND_fn_vDesInitStreamService();
    EXPECT_EQ(SND_fn_ulGetEditorIdFromSoundEventName(5), 0xFFFFFFFFu);
    EXPECT_EQ(SND_fn_hGetSoundEventHandleFromSectionName(5), 0u);
    EXPECT_EQ(SND_fn_ulGetNumberOfSoundEventInGroup(5), 0u);
    EXPECT_EQ(SND_fn_rSqrtRealSnd(SND_C_ONE * 4), 0);
    EXPECT_EQ(SND_fn_ulGetListOfSoundEventGroupName(1, 2), 0u);
}

}  // namespace
