/*
 * Exercises the sound engine's platform calls: reading files and streams out of packs, aligned
 * memory, the driver-busy box and the system probes. The fixture writes a main and a localised
 * pack filled with patterned bytes, and its tests read them back through the engine and compare
 * against the same pattern. File handles are opened, sought and read directly, while streams are
 * created, started on a part of the file and then polled until it has arrived. The remaining tests
 * need no packs.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Extern/Ruxa/engine/common/src/sndpc.h"
#include "Platform/Audio/AudioDevice.h"
#include "Sound/SoundTestSupport.h"

namespace {

// Byte i is seed + 7 * i modulo 256, so a read from the wrong offset or the wrong file shows up as
// a mismatch.
std::vector<uint8_t> Bytes(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7);
    return v;
}

class SoundPlatform : public ::testing::Test {
protected:
    void SetUp() override {
        qartools::PackFileWriter main, local;
        main.Add("sound/gamesnd.sp0", Bytes(100, 1));
        main.Add("sound/banks/harbour.sb0", Bytes(5000, 2));
        local.Add("sound/english/voice.sb0", Bytes(300, 3));
        folder_.WritePacks(main, &local);
    }
    soundtest::SoundFolder folder_;
};

TEST_F(SoundPlatform, OpensUpperCaseNamesAndLowersTheCallersBuffer) {
    // The name must be a writable array, because the call rewrites it in place.
    char name[] = "SOUND/GameSnd.SP0";
    intptr_t f = SND_fn_hOpenFileReadSnd(name);
    ASSERT_NE(f, SND_C_INVALID_HANDLE);
    EXPECT_STREQ(name, "sound/gamesnd.sp0");
    std::vector<uint8_t> got(150);
    EXPECT_EQ(SND_fn_ulReadFileSnd(f, 150, got.data()), 100u);
    // Only 100 of the 150 bytes were filled; the untouched tail goes before the comparison.
    got.resize(100);
    EXPECT_EQ(got, Bytes(100, 1));
    SND_fn_vCloseFileSnd(f);

    char missing[] = "sound/none.sp0";
    EXPECT_EQ(SND_fn_hOpenFileReadSnd(missing), SND_C_INVALID_HANDLE);
    EXPECT_EQ(SND_fn_ulReadFileSnd(0, 10, got.data()), 0u);

    // Backslashes are turned into the packs' forward slashes as well as the letters being lowered.
    char test[] = "SOUND\\Banks\\HARBOUR.SB0";
    EXPECT_TRUE(SND_fn_bTestFileExistSnd(test));
    EXPECT_STREQ(test, "sound/banks/harbour.sb0");
    EXPECT_EQ(SND_fn_cGetDirectorySeparator(), '/');
}

TEST_F(SoundPlatform, SeeksWithinTheEntry) {
    char name[] = "sound/gamesnd.sp0";
    intptr_t f = SND_fn_hOpenFileReadSnd(name);
    ASSERT_NE(f, SND_C_INVALID_HANDLE);
    // Origin 2 counts back from the end (100 - 10 = 90) and positions clamp to 0..100. After {40,
    // 0}, a relative seek of 30 would give 70; the expected 30 shows that origin 1 ignores the
    // current position. Other origins return 0xFFFFFFFF.
    struct Case {
        uint32_t offset;
        int32_t origin;
        uint32_t expected;
    };
    const Case cases[] = {
        {10, 2, 90}, {200, 0, 100}, {200, 2, 0}, {40, 0, 40}, {30, 1, 30},  // 1 is taken from the start
        {5, 3, 0xFFFFFFFFu}, {5, -1, 0xFFFFFFFFu},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SND_fn_ulSeekFileSnd(f, c.offset, c.origin), c.expected) << c.offset << " from " << c.origin;
    // The cases above leave the position moved, so it is set again: at 98 only two of the four
    // bytes asked for remain.
    SND_fn_ulSeekFileSnd(f, 98, 0);
    uint8_t two[4] = {};
    EXPECT_EQ(SND_fn_ulReadFileSnd(f, 4, two), 2u);
    EXPECT_EQ(two[0], Bytes(100, 1)[98]);
    SND_fn_vCloseFileSnd(f);
    EXPECT_EQ(SND_fn_ulSeekFileSnd(0, 0, 0), 0xFFFFFFFFu);
}

TEST_F(SoundPlatform, LocalisedFilesStreamButDoNotOpen) {
    char open_name[] = "sound/english/voice.sb0";
    EXPECT_EQ(SND_fn_hOpenFileReadSnd(open_name), SND_C_INVALID_HANDLE);

    char stream_name[] = "SOUND\\English\\Voice.SB0";
    intptr_t s = SND_fn_hCreateStreamAsyncSnd(stream_name, -2);
    ASSERT_NE(s, SND_C_INVALID_HANDLE);
    EXPECT_STREQ(stream_name, "sound/english/voice.sb0");
    // The part begins at byte 100 and runs 200 bytes, up to the end of the 300-byte file.
    SND_fn_vStartStreamAsyncSnd(s, 100, 200);
    while (!SND_fn_bIsLastStreamAsyncDoneSnd(s)) plat::SleepMs(1);
    std::vector<uint8_t> got(300);
    uint32_t received = 0;
    // 150 of the part's 200 bytes go here, which leaves 50 for the next request of 100.
    EXPECT_EQ(SND_fn_eSynchStreamAsyncSnd(s, 150, got.data(), &received), 0);
    EXPECT_EQ(received, 150u);
    EXPECT_EQ(SND_fn_eSynchStreamAsyncSnd(s, 100, got.data() + 150, &received), 3);  // the part ends short
    EXPECT_EQ(received, 50u);
    got.resize(200);
    std::vector<uint8_t> all = Bytes(300, 3);
    EXPECT_EQ(got, std::vector<uint8_t>(all.begin() + 100, all.end()));
    SND_fn_vDestroyStreamAsyncSnd(s);

    char none[] = "sound/english/none.sb0";
    EXPECT_EQ(SND_fn_hCreateStreamAsyncSnd(none, 4096), SND_C_INVALID_HANDLE);
}

TEST_F(SoundPlatform, AllOrNothingStreamsCompleteExactly) {
    char name[] = "sound/banks/harbour.sb0";
    intptr_t s = SND_fn_hCreateStreamAsyncSnd(name, 4096);
    ASSERT_NE(s, SND_C_INVALID_HANDLE);
    SND_fn_vStartStreamAsyncSnd(s, 0, 5000);
    std::vector<uint8_t> got(5000);
    uint32_t at = 0, received = 0;
    int32_t r = 0;
    // The guard bounds the polling, so a stream that stalls fails the checks below instead of
    // hanging the run.
    for (int guard = 0; guard < 100000 && at < 5000; ++guard) {
        r = SND_fn_eSynchStreamAsyncSnd(s, 1000, got.data() + at, &received);
        // 0 means data came and more follows, 1 that the part is finished, 4 that nothing is ready
        // yet and the same request must be repeated.
        ASSERT_TRUE(r == 0 || r == 1 || r == 4) << r;
        if (r == 4) {
            EXPECT_EQ(received, 0u);
        }
        at += received;
        if (r == 4) plat::SleepMs(1);
    }
    EXPECT_EQ(r, 1);
    EXPECT_EQ(got, Bytes(5000, 2));
    uint32_t zero = 99;
    // Once the part is finished, an empty request still answers 1 and needs no buffer.
    EXPECT_EQ(SND_fn_eSynchStreamAsyncSnd(s, 0, nullptr, &zero), 1);
    SND_fn_vDestroyStreamAsyncSnd(s);
}

TEST(SoundMemory, AlignedBlocksKeepTheirSizeInFront) {
    struct Case {
        uint32_t size, alignment;
    };
    for (const Case c : {Case{100, 16}, Case{1, 4}, Case{33, 64}, Case{7, 1}, Case{4096, 4096}}) {
        auto* p = static_cast<uint8_t*>(SND_fn_pvMallocSndAligned(c.size, c.alignment));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.alignment, 0u) << c.alignment;
        // The requested size sits two pointer-sized words before the block, 16 bytes on a 64-bit
        // build, so the pointer handed out is not the start of the underlying allocation.
        EXPECT_EQ(reinterpret_cast<uintptr_t*>(p)[-2], c.size);
        std::memset(p, 0xAB, c.size);  // the whole block is ours (ASan checks)
        // Growing may move the block, so p must be replaced, and the new address has to meet the
        // alignment again.
        p = static_cast<uint8_t*>(SND_fn_pvReAllocSndAligned(p, c.size * 2, c.alignment));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p[c.size - 1], 0xAB);  // the old bytes came along
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % c.alignment, 0u);
        SND_fn_vFreeSndAligned(p, 0);
    }
    EXPECT_EQ(SND_fn_pvMallocSndAligned(0, 16), nullptr);
    EXPECT_EQ(SND_fn_pvReAllocSndAligned(nullptr, 0, 16), nullptr);
}

TEST(SoundDriverBox, RetryThenCancelAsAnswered) {
    // The answers are used up one per call: the first call takes retry and returns 2, the second
    // takes cancel and returns 3.
    setenv("QAR_MSGBOX", "retry,cancel", 1);
    EXPECT_EQ(SND_fn_iSoundDriverBusy(46), 2);
    EXPECT_EQ(SND_fn_iSoundDriverBusy(46), 3);
    unsetenv("QAR_MSGBOX");
}

TEST(SoundSystemTests, WaveOutBitsAndSystemAnswers) {
    // The bit is 4 times the rate step (11025, 22050, 44100 are 0, 1, 2), plus 2 for 16 bits, plus
    // 1 for stereo. 44100 Hz stereo at 16 bits gives 8 + 2 + 1 = 11.
    struct Case {
        uint16_t channels;
        uint32_t rate;
        uint16_t bits;
        int32_t bit;
    };
    const Case cases[] = {{2, 44100, 16, 11}, {1, 11025, 8, 0}, {2, 22050, 8, 5}, {1, 22050, 16, 6}};
    for (const auto& c : cases) EXPECT_EQ(snd::WaveOutFormatBit(c.channels, c.rate, c.bits), c.bit);
    EXPECT_TRUE(SND_fn_bTestSnd_Win32());
    EXPECT_FALSE(SND_fn_bTestSnd_WinNT4());
#if defined(__x86_64__)
    EXPECT_TRUE(SND_Is_SSE_Supported());
    EXPECT_TRUE(SND_fn_bTestSnd_Pentium());
#endif
    uint8_t format[18] = {1, 0, 2, 0, 0x44, 0xAC, 0, 0};
    EXPECT_TRUE(SND_fn_bTestSnd_WinMM(format));  // headless: the clock sink opens
    plat::audio::SetOutputFailureForTests(true);
    EXPECT_FALSE(SND_fn_bTestSnd_WinMM(format));
    // The forced failure is not tied to this test's scope, so it has to be switched off by hand.
    plat::audio::SetOutputFailureForTests(false);
}

}  // namespace
