// The renderer's loads of a sample at once, from the file its record names or
// from data in memory.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Extern/Base/common/src/base/memory/packedallocator.h"
#include "Extern/Base/common/src/base/memory/poolallocator.h"
#include "SoundBanks/SoundBanksSupport.h"

namespace banktest {
namespace {

TEST_F(Banks, TheRendererLoadsASampleFromItsFileAtOnce) {
    const std::vector<uint8_t> tone = qartools::ToneBytes(4410, 1, 440, kRate, 8000);
    // The sample's bytes lie 100 bytes into its file.
    std::vector<uint8_t> file(100, 0xEE);
    for (uint8_t b : tone) file.push_back(b);
    Start({}, {{"tone.raw", file}});
    RDSound3D* r = RDSound3D_gpoInstance;
    ASSERT_NE(r, nullptr);
    qartools::StoredSampleSpec s;
    s.rate = kRate;
    s.offset = 100;
    s.attack_bytes = static_cast<uint32_t>(tone.size());
    s.file = "tone.raw";
    s.pairs = 1;
    const qartools::StoredRecord hard = qartools::StoredSample(s);
    SND_tdst_BinRes sample{};
    ASSERT_EQ(r->LoadResource(soundtest::AsStoredRes(hard), &sample), 1);
    EXPECT_NE(sample.ulLoaded, 0u);
    ASSERT_NE(sample.stSample.pHardData, nullptr);
    EXPECT_EQ(std::memcmp(sample.stSample.pHardData, tone.data(), tone.size()), 0);  // from the file's offset
    EXPECT_EQ(sample.stSample.ulPairCount, 1u);
    SND_tdst_SoundParams p = Flat();
    SND_tdhVoice v = SND_fn_hPlayResourceByType(&sample, 0, &p, 0, nullptr);
    ASSERT_NE(v, SND_C_NO_VOICE);
    Run(20);
    EXPECT_NE(SND_fn_bIsVoiceStillPlaying(v), 0);
    SND_fn_vStopVoice(v);
    Run(20);
    r->UnloadResource(&sample, 1);

    // A file that is not there: nothing is made and the path is reported.
    s.file = "gone.raw";
    const qartools::StoredRecord gone = qartools::StoredSample(s);
    SND_tdst_BinRes missing{};
    EXPECT_EQ(r->LoadResource(soundtest::AsStoredRes(gone), &missing), 0);
    EXPECT_EQ(missing.ulLoaded, 0u);
    bool reported = false;
    for (const auto& e : log_.entries)
        reported = reported || (e.first == SND_ERR_DAMAGED_FILE && e.second.find("gone.raw") != std::string::npos);
    EXPECT_TRUE(reported);

    // Streamed: nothing is read; it keeps its file and offset and plays in software.
    s.file = "tone.raw";
    s.streamed = true;
    const qartools::StoredRecord streamed = qartools::StoredSample(s);
    SND_tdst_BinRes stream{};
    ASSERT_EQ(r->LoadResource(soundtest::AsStoredRes(streamed), &stream), 1);
    EXPECT_EQ(stream.stSample.ulSoftware, 1u);
    EXPECT_EQ(stream.stSample.stDesc.ulOffset, 100u);
    EXPECT_STREQ(stream.stSample.stDesc.szFileName, "tone.raw");
    EXPECT_EQ(stream.stSample.pHardData, nullptr);

    // Data in memory whose record names bytes past it is refused.
    s.streamed = false;
    s.offset = 8;
    const qartools::StoredRecord past = qartools::StoredSample(s);
    SND_tdst_BinRes short_data{};
    std::vector<uint8_t> block(tone);
    EXPECT_EQ(r->PrepareResource(soundtest::AsStoredRes(past), &short_data,
                                 {block.data(), static_cast<uint32_t>(block.size())}),
              0);
    EXPECT_EQ(short_data.ulLoaded, 0u);
}

// Blocks held in the main game allocator's two parts.
uint32_t LiveBlocks() {
    return static_cast<PoolAllocator*>(GetAllocatorByKind(0))->GetTotals().uiAllocations +
           static_cast<PackedAllocator*>(GetAllocatorByKind(1))->GetStatistics().uiAllocations;
}

// The count once the file device's thread has deleted the reads given back
// to it (the project's loads cancel their read-ahead), which it does when it
// next wakes: late on a loaded machine. Steady for 100 polls, within a bound.
uint32_t SettledBlocks() {
    uint32_t count = LiveBlocks();
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int steady = 0; steady < 100 && std::chrono::steady_clock::now() < give_up;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const uint32_t now = LiveBlocks();
        steady = now == count ? steady + 1 : 0;
        count = now;
    }
    return count;
}

// A sample read from its file owns the block it was read into: an unload that
// frees the data gives that block back, whether the sample plays in hardware
// or in software.
TEST_F(Banks, AnUnloadThatFreesDataGivesBackTheBlockReadFromTheFile) {
    const std::vector<uint8_t> tone = qartools::ToneBytes(4410, 1, 440, kRate, 8000);
    Start({}, {{"tone.raw", tone}});
    RDSound3D* r = RDSound3D_gpoInstance;
    ASSERT_NE(r, nullptr);
    for (bool software : {false, true}) {
        qartools::StoredSampleSpec s;
        s.rate = kRate;
        s.attack_bytes = static_cast<uint32_t>(tone.size());
        s.file = "tone.raw";
        s.software = software;
        const qartools::StoredRecord stored = qartools::StoredSample(s);
        SND_tdst_BinRes sample{};
        const uint32_t before = SettledBlocks();
        ASSERT_EQ(r->LoadResource(soundtest::AsStoredRes(stored), &sample), 1) << software;
        EXPECT_EQ(sample.stSample.ulSoftware, software ? 1u : 0u);
        EXPECT_GT(LiveBlocks(), before) << software;
        EXPECT_EQ(r->UnloadResource(&sample, 1), software ? 1 : 0);
        // Blocks of the read itself are given back by another of the sound
        // layer's threads when it gets to them: wait for that, within a
        // bound far above its pace.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (LiveBlocks() != before && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(LiveBlocks(), before) << software;
        EXPECT_EQ(sample.ulType, 0u);
    }
}

}  // namespace
}  // namespace banktest
