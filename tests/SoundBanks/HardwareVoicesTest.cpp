// Hardware voices on the audio device's stepped clock: the switch from the
// attack buffer to the loop buffer, positions across a pause, the cache of
// idle buffer pairs, and the budget of audible voices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "SoundBanks/SoundBanksSupport.h"

namespace banktest {
namespace {

// Mono 16-bit frames that all hold `value`.
std::vector<uint8_t> Level(uint32_t frames, int16_t value) {
    std::vector<uint8_t> out(size_t{frames} * 2);
    for (uint32_t i = 0; i < frames; ++i) std::memcpy(&out[size_t{i} * 2], &value, 2);
    return out;
}

// A looping hardware sample whose attack (a quarter second at 4000) and loop
// (half a second at 8000) differ only in their level.
SoundBank LoopBank() {
    std::vector<uint8_t> data = Level(kRate / 4, 4000);
    const std::vector<uint8_t> loop = Level(kRate / 2, 8000);
    qartools::StoredSampleSpec s;
    s.attack_bytes = static_cast<uint32_t>(data.size());
    s.loop_bytes = static_cast<uint32_t>(loop.size());
    s.loop = true;
    data.insert(data.end(), loop.begin(), loop.end());
    SoundBank b;
    b.resources.push_back(qartools::StoredSample(s));
    b.sub_blocks.push_back({0, data});
    return b;
}

std::vector<int16_t> ReadWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<int16_t> samples;
    if (bytes.size() < 44) return samples;
    samples.resize((bytes.size() - 44) / 2);
    std::memcpy(samples.data(), bytes.data() + 44, samples.size() * 2);
    return samples;
}

// The attack plays once and the loop buffer takes over where the attack
// buffer's copy of the loop had got to: the capture holds the attack's level
// for exactly the attack, then the loop's, with no silence between them and
// never both at once.
TEST_F(Banks, ALoopingSampleSwitchesFromAttackToLoopWithoutAGap) {
    const std::string wav = folder_.dir().path() + "/loop.wav";
    Start({{"s", {"loop"}}}, {{"loop.sb0", qartools::BuildSoundBank(LoopBank())}}, wav.c_str());
    ASSERT_TRUE(SND_fn_bLoadBankSetSync("s"));
    SND_tdst_BinRes* sample = &SND_fn_pFindOrCreateBank("loop", false)->pResources[0];
    SND_tdst_SoundParams p = Flat();
    SND_tdhVoice v = SND_fn_hPlayResourceByType(sample, 0, &p, 0, nullptr);
    ASSERT_NE(v, SND_C_NO_VOICE);
    Run(1500);  // the attack and two rounds of the loop
    EXPECT_EQ(SND_fn_bIsVoiceStillPlaying(v), 1);
    SND_fn_vStopVoice(v);
    SND_fn_vDesInitSoundManager();
    SND_fn_bUnloadProject();
    started_ = false;
    SND_fn_vQuitCriticalSectionThreadSnd();

    const std::vector<int16_t> out = ReadWav(wav);  // stereo at 44100 Hz
    size_t onset = 0;
    while (onset < out.size() && std::abs(out[onset]) < 100) ++onset;
    onset -= onset % 2;
    const size_t window = 2 * 44100 * 13 / 10;  // 1.3 s after the onset
    ASSERT_GT(out.size(), onset + window);
    size_t attack = 0, loop = 0, other = 0;
    for (size_t i = onset; i < onset + window; i += 2) {
        const int left = out[i], right = out[i + 1];
        EXPECT_EQ(left, right);
        if (std::abs(left - 4000) <= 40) {
            ++attack;
            EXPECT_EQ(loop, 0u) << "the attack again after the loop began, at frame " << (i - onset) / 2;
        } else if (std::abs(left - 8000) <= 80) {
            ++loop;
        } else {
            ++other;
        }
    }
    EXPECT_NEAR(static_cast<double>(attack), 44100 / 4, 4);
    EXPECT_LE(other, 4u) << "silence or overlap in the capture";
    EXPECT_GE(loop, 2 * 44100 * 13 / 10 / 2 - 44100 / 4 - 8);
}

// A paused voice answers the position it had when paused and goes on from
// there when resumed; in the loop part the position counts the attack too.
TEST_F(Banks, APausedHardwareVoiceKeepsItsPositionAndResumesFromIt) {
    Start({{"s", {"loop"}}}, {{"loop.sb0", qartools::BuildSoundBank(LoopBank())}});
    ASSERT_TRUE(SND_fn_bLoadBankSetSync("s"));
    SND_tdst_BinRes* sample = &SND_fn_pFindOrCreateBank("loop", false)->pResources[0];
    struct Case {
        uint32_t pause_at_ms;
        double from, to;  // where the pause finds it, in seconds
    } cases[] = {{150, 0.12, 0.18}, {500, 0.47, 0.53}};
    for (const Case& c : cases) {
        SND_tdst_SoundParams p = Flat();
        SND_tdhVoice v = SND_fn_hPlayResourceByType(sample, 0, &p, 0, nullptr);
        ASSERT_NE(v, SND_C_NO_VOICE);
        Run(c.pause_at_ms);
        SND_fn_vPauseVoice(v);
        const SndReal paused = SND_fn_lGetVoiceValue(v);
        EXPECT_GE(paused / 65536.0, c.from) << c.pause_at_ms;
        EXPECT_LT(paused / 65536.0, c.to) << c.pause_at_ms;
        Run(300);
        EXPECT_EQ(SND_fn_lGetVoiceValue(v), paused) << c.pause_at_ms;
        EXPECT_EQ(SND_fn_bIsVoiceStillPlaying(v), 1) << c.pause_at_ms;
        SND_fn_vResumeVoice(v);
        Run(100);
        EXPECT_NEAR(SND_fn_lGetVoiceValue(v) / 65536.0, paused / 65536.0 + 0.1, 0.02) << c.pause_at_ms;
        SND_fn_vStopVoice(v);
    }
}

// Idle pairs wait in the cache newest first; a pair that does not fit pushes
// the oldest out, and a pair above half the budget is never cached.
TEST_F(Banks, TheCacheEvictsTheOldestPairAndRefusesPairsAboveHalfItsBudget) {
    folder_.dir().Write("Sound/RUXA.INI", "[Renderer DS3D Options]\nDS3D_CACHE_SIZE=40000\n");
    const uint32_t sizes[] = {8000, 8000, 12000, 16000, 24000};
    SoundBank b;
    std::vector<uint8_t> data;
    for (uint32_t i = 0; i < 5; ++i) {
        qartools::StoredSampleSpec s;
        s.id = i;
        s.offset = static_cast<uint32_t>(data.size());
        s.attack_bytes = sizes[i];
        b.resources.push_back(qartools::StoredSample(s));
        const std::vector<uint8_t> bytes = Level(sizes[i] / 2, 1000);
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    b.sub_blocks.push_back({0, data});
    Start({{"s", {"five"}}}, {{"five.sb0", qartools::BuildSoundBank(b)}});
    ASSERT_TRUE(SND_fn_bLoadBankSetSync("s"));
    SND_tdst_Bank* bank = SND_fn_pFindOrCreateBank("five", false);
    RDSound3D* r = RDSound3D_gpoInstance;
    ASSERT_EQ(r->CacheCapacity(), 40000u);
    // Plays a sample for a moment; the buffers it had to create.
    auto play = [&](uint32_t i) {
        const uint32_t created = r->BuffersCreated();
        SND_tdst_SoundParams p = Flat();
        SND_tdhVoice v = SND_fn_hPlayResourceByType(&bank->pResources[i], 0, &p, 0, nullptr);
        EXPECT_NE(v, SND_C_NO_VOICE) << i;
        Run(20);
        SND_fn_vStopVoice(v);
        Run(20);
        return r->BuffersCreated() - created;
    };
    for (uint32_t i = 0; i < 3; ++i) EXPECT_EQ(play(i), 1u) << i;
    EXPECT_EQ(r->CachedPairs(), 3u);
    EXPECT_EQ(r->CachedBytes(), 28000u);
    // 16000 more leave 12000 free: the oldest pair (sample 0) goes.
    EXPECT_EQ(play(3), 1u);
    EXPECT_EQ(r->CachedPairs(), 3u);
    EXPECT_EQ(r->CachedBytes(), 36000u);
    // Above half the budget: released, never cached, and nothing evicted.
    EXPECT_EQ(play(4), 1u);
    EXPECT_EQ(r->CachedBytes(), 36000u);
    EXPECT_EQ(play(4), 1u);
    EXPECT_EQ(play(1), 0u) << "still cached";
    EXPECT_EQ(play(0), 1u) << "evicted by age";
}

// With two audible voices, a third looping sample of lower priority waits
// silently for a voice and gets one when one of the others stops; a sample
// that cannot wait finds no voice and its play is refused.
TEST_F(Banks, ALoopingSampleWaitsForAnAudibleVoice) {
    folder_.dir().Write("Sound/RUXA.INI", "[Sound Manager Options]\nNB_AUDIBLE_VOICES=2\n");
    SoundBank b = LoopBank();
    qartools::StoredSampleSpec once;
    once.id = 1;
    once.attack_bytes = kRate;  // half a second, played once
    b.resources.push_back(qartools::StoredSample(once));
    Start({{"s", {"loop"}}}, {{"loop.sb0", qartools::BuildSoundBank(b)}});
    ASSERT_TRUE(SND_fn_bLoadBankSetSync("s"));
    SND_tdst_Bank* bank = SND_fn_pFindOrCreateBank("loop", false);
    SND_tdst_BinRes* looping = &bank->pResources[0];
    SND_tdst_SoundParams p = Flat();
    SND_tdhVoice a = SND_fn_hPlayResourceByType(looping, 0, &p, 5, nullptr);
    SND_tdhVoice c = SND_fn_hPlayResourceByType(looping, 0, &p, 1, nullptr);
    SND_tdhVoice d = SND_fn_hPlayResourceByType(looping, 0, &p, 5, nullptr);
    for (SND_tdhVoice v : {a, c, d}) ASSERT_NE(v, SND_C_NO_VOICE);
    Run(100);
    EXPECT_GE(SND_fn_lGetVoiceValue(a), 0);
    EXPECT_GE(SND_fn_lGetVoiceValue(d), 0);
    EXPECT_EQ(SND_fn_lGetVoiceValue(c), SND_C_MINUS_ONE) << "waiting without a voice";
    EXPECT_EQ(SND_fn_bIsVoiceStillPlaying(c), 1);
    // A one-shot sample cannot wait: its play is refused.
    EXPECT_EQ(SND_fn_hPlayResourceByType(&bank->pResources[1], 0, &p, 0, nullptr), SND_C_NO_VOICE);
    Run(20);
    EXPECT_EQ(SND_fn_lGetVoiceValue(c), SND_C_MINUS_ONE);
    SND_fn_vStopVoice(a);
    Run(100);
    EXPECT_GE(SND_fn_lGetVoiceValue(c), 0) << "the waiting sample got the voice";
    EXPECT_GE(SND_fn_lGetVoiceValue(d), 0);
    for (SND_tdhVoice v : {c, d}) SND_fn_vStopVoice(v);
}

}  // namespace
}  // namespace banktest
