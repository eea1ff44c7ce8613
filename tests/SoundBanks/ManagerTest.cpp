/*
 * Drives the sound manager and its renderer through their public calls and checks the answers, the
 * error log and the renderer's counters. The first tests need no running manager: they reset the
 * module state themselves and call the tool layer or the deferred-call queue directly. The `Banks`
 * tests write option files or set channels first, then call `Start`, load a bank set by name and
 * play resources out of the bank. Buffer pairs, load steps and multitrack voices are also driven
 * by hand where a test needs finer control than a play gives.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "Extern/Ruxa/engine/common/src/ToolArch/ToolVoices.h"
#include "SoftSound/SoftSoundSupport.h"
#include "SoundBanks/SoundBanksSupport.h"
#include "SoundCodecWriter.h"

using banktest::Banks;
using qartools::SoundBank;

namespace {

TEST(ToolLayer, WithoutAManagerEveryEntryAnswersItsDefault) {
    // `log` is in place before the first call because the reverb warning and the code 24 entries
    // are looked up in it afterwards.
    soundtest::ErrorLog log;
    snd::ResetResourcesForTests();
    ASSERT_EQ(SND_gpoManager, nullptr);
    SND_tdst_BinRes r{};
    SND_tdst_SoundParams p{};
    EXPECT_EQ(SND_fn_hPlaySampleTool(&r, &p, 0), -1);
    EXPECT_EQ(SND_fn_bUpdateVoiceTool(1, &p), 0);
    EXPECT_EQ(SND_fn_lGetVoicePositionTool(1), SND_C_MINUS_ONE);
    EXPECT_EQ(SND_fn_bIsVoicePlayingTool(1), 0);
    EXPECT_EQ(SND_fn_hPlayTransitionTool(&r, nullptr, &p, 0, nullptr), -1);
    EXPECT_EQ(SND_fn_lGetOutputMode(), 1);
    EXPECT_EQ(SND_fn_bOnProjectLoadedTool(), 1);
    SND_fn_vSetReverbTool(3);
    EXPECT_TRUE(log.Has(SND_ERR_WARNING, "Cannot set effect until Manager has been initialized."));
    // A type without handlers is refused by every query with code 24.
    r.ulLoaded = 1;
    r.ulType = 7;
    uint32_t flags = 0;
    SND_fn_vGetResourceFlags(&r, &flags);
    EXPECT_EQ(flags, 0x4C4B400u);
    EXPECT_EQ(SND_fn_lGetResourceLoopKind(&r), 0);
    EXPECT_EQ(SND_fn_lGetResourceLength(&r), SND_C_MINUS_ONE);
    EXPECT_EQ(SND_fn_hPlayResourceByType(&r, 0, &p, 0, nullptr), SND_C_NO_VOICE);
    EXPECT_EQ(log.Count(""), 4u);
    // One entry for each of the four calls above: flags, loop kind, length and play.
    EXPECT_EQ(std::count_if(log.entries.begin(), log.entries.end(), [](const auto& e) { return e.first == 24; }), 4);
}

// The order in which the callbacks ran. They are plain function pointers, so they record into a
// global, which the test has to clear before use.
std::vector<int> g_calls;
void Second(void*) { g_calls.push_back(2); }
// Queues `Second` while the flush is calling it, so the queue grows as it is being drained.
void First(void*) {
    g_calls.push_back(1);
    SND_fn_vQueueDeferredCall(&Second, nullptr);
}

TEST(DeferredCalls, ACallQueuedInsideAFlushRunsInTheSameFlush) {
    SND_fn_vInitThreadSnd();
    snd::ResetManagerForTests();
    g_calls.clear();
    // Only the address matters: it gives the second call an argument that the cancel can match,
    // while the first call keeps null.
    int tag = 0;
    SND_fn_vQueueDeferredCall(&First, nullptr);
    SND_fn_vQueueDeferredCall(&Second, &tag);
    SND_fn_vCancelDeferredCalls(&tag);
    EXPECT_EQ(SND_fn_ulDeferredCallCount(), 1u);
    SND_fn_vFlushDeferredCalls();
    // The cancel removed the `Second` queued with `&tag`, so this 2 comes from the one `First`
    // queued during the flush. A failed cancel would give two 2s, and a flush that stopped at the
    // calls it began with would give just 1.
    EXPECT_EQ(g_calls, (std::vector<int>{1, 2}));
    EXPECT_EQ(SND_fn_ulDeferredCallCount(), 0u);
    QuitCriticalSectionTool();
    SND_fn_vQuitCriticalSectionThreadSnd();
    snd::ResetLocksForTests();
}

// `bytes` is the size of a mono 16-bit tone, so 4410 makes 2205 frames; an odd size loses its last
// byte. Resource 0 is the tone and resource 1 a silence, and the sub-block holds the tone's data
// alone. With `pairs` at 0 the first play has to create its buffer.
SoundBank BellBank(uint32_t bytes, uint32_t pairs) {
    SoundBank b;
    std::vector<uint8_t> tone = qartools::ToneBytes(bytes / 2, 1, 880, banktest::kRate, 9000);
    qartools::StoredSampleSpec s;
    s.attack_bytes = static_cast<uint32_t>(tone.size());
    s.pairs = pairs;
    b.resources.push_back(qartools::StoredSample(s));
    b.resources.push_back(qartools::StoredSilence(1, 0x1000));
    b.sub_blocks.push_back({0, tone});
    return b;
}

TEST_F(Banks, ThreeDPlaysWithoutMicrophoneWarnOnce) {
    Start({{"s", {"bell"}}}, {{"bell.sb0", qartools::BuildSoundBank(BellBank(4410, 0))}});
    ASSERT_TRUE(SND_fn_bLoadBankSetSync("s"));
    SND_tdst_BinRes* silence = &SND_fn_pFindOrCreateBank("bell", false)->pResources[1];
    // Zeroed flags lack `SND_C_PARAM_2D`, which makes both plays count as 3D. The pitch is set
    // because zero is not normal speed.
    SND_tdst_SoundParams p{};
    p.rPitch = SND_C_ONE;
    for (int i = 0; i < 2; ++i) SND_fn_vStopVoice(SND_fn_hPlayResourceByType(silence, 0, &p, 0, nullptr));
    EXPECT_EQ(log_.Count("You are playing a 3D sound and there is no micro"), 1u);
}

TEST_F(Banks, AnEndedVoiceLeavesItsPairInTheCacheForTheNextPlay) {
    Start({{"s", {"bell"}}}, {{"bell.sb0", qartools::BuildSoundBank(BellBank(4410, 0))}});
    ASSERT_TRUE(SND_fn_bLoadBankSetSync("s"));
    SND_tdst_BinRes* bell = &SND_fn_pFindOrCreateBank("bell", false)->pResources[0];
    RDSound3D* r = RDSound3D_gpoInstance;
    SND_tdst_SoundParams p = Flat();
    SND_tdhVoice v = SND_fn_hPlayResourceByType(bell, 0, &p, 0, nullptr);
    Run(20);
    uint32_t created = r->BuffersCreated();
    EXPECT_EQ(created, 1u);  // an attack buffer only: the bell does not loop
    // At most 50 rounds of 20 ms, so a voice that never ends fails the next check instead of
    // hanging the test.
    for (int i = 0; i < 50 && SND_fn_bIsVoiceStillPlaying(v); ++i) Run(20);
    EXPECT_EQ(SND_fn_bIsVoiceStillPlaying(v), 0);
    EXPECT_EQ(r->CachedPairs(), 1u);
    v = SND_fn_hPlayResourceByType(bell, 0, &p, 0, nullptr);
    Run(20);
    EXPECT_EQ(r->BuffersCreated(), created);  // taken back from the cache
    EXPECT_EQ(r->CachedPairs(), 0u);
    SND_fn_vStopVoice(v);
    Run(20);
    EXPECT_EQ(r->CachedPairs(), 1u);
    ASSERT_TRUE(SND_fn_bUnloadBankSetSync("s"));
    EXPECT_EQ(r->CachedPairs(), 0u);  // the unload freed its cached pair
}

// Pairs are filled 66688 bytes a step: a third write step is one more step.
TEST_F(Banks, BufferWritesCopyAtMost66688BytesAStep) {
    Start({}, {});
    // Counts the polls that answer 2, meaning the load is still going. Other stages of a load may
    // take polls too, so the checks below compare two sizes rather than expect a fixed count.
    auto steps = [](uint32_t bytes) {
        // The load reads from this bank's block, so `b` has to live until polling is over. One
        // pair is requested so that the load has a buffer to fill.
        SoundBank b = BellBank(bytes, 1);
        std::vector<uint8_t>& block = b.sub_blocks[0].bytes;
        SND_tdst_BinRes r{};
        intptr_t h = SND_fn_pStartResourceLoad(soundtest::AsStoredRes(b.resources[0]), &r,
                                               {block.data(), static_cast<uint32_t>(block.size())},
                                               {nullptr, 0});
        int n = 0;
        int32_t answer;
        while ((answer = SND_fn_lPollResourceLoad(h)) == 2) ++n;
        // The loop stops at any answer but 2, so this tells a finished load from a failed one.
        EXPECT_EQ(answer, 3);
        SND_fn_vUnLoadResBinarySnd(&r);
        return n;
    };
    EXPECT_EQ(steps(3 * 66688), steps(2 * 66688) + 1);
    // 133378 bytes are one 16-bit frame more than two full steps, and those last 2 bytes take a
    // step of their own.
    EXPECT_EQ(steps(2 * 66688 + 2), steps(2 * 66688) + 1);
}

TEST_F(Banks, AThreeDBufferWithoutPositionReportsTheSetParamError) {
    SoundBank b = BellBank(4410, 0);
    qartools::StoredSampleSpec s;
    s.attack_bytes = 4410;
    s.is3d = true;
    // Replaces the tone's record by a 3D one; its 4410 bytes still match the data in the
    // sub-block.
    b.resources[0] = qartools::StoredSample(s);
    Start({{"s", {"bell"}}}, {{"bell.sb0", qartools::BuildSoundBank(b)}});
    ASSERT_TRUE(SND_fn_bLoadBankSetSync("s"));
    SND_tdst_BinRes* bell = &SND_fn_pFindOrCreateBank("bell", false)->pResources[0];
    RDSound3D* r = RDSound3D_gpoInstance;
    SND_tdst_SoundParams p{};
    p.rPitch = SND_C_ONE;
    p.ulFlags = SND_C_PARAM_2D;
    // Without the 2D flag, so the pair is acquired as 3D. `p` carries the flag, and handing it to
    // that 3D buffer is the mismatch that gets reported.
    SND_tdst_SoundParams positioned{};
    DSBufferPair* pair = r->AcquirePair(bell, &positioned);  // 3D processing stays on
    ASSERT_NE(pair, nullptr);
    ASSERT_EQ(pair->pAttack->ul3DOn, 1u);
    r->SetParam(pair->pAttack, &p, 22050);
    EXPECT_TRUE(log_.Has(29,
                         "\nSetParam : No position specified for a 3D buffer.  Position requested for 3D buffers.\n)"));
    // Pitch 3.0 on a 44100 Hz rate: reported and applied all the same.
    p.rPitch = 3 * SND_C_ONE;
    r->SetParam(pair->pAttack, &p, 44100);
    EXPECT_TRUE(log_.Has(29, "frequency: 132300 out of range for Direct Sound"));
    // No voice owns this pair: the test acquired it directly and has to give it back itself.
    r->RecyclePair(pair);
}

// A multitrack voice starts each track at the level its multitrack channel
// holds for that track; a track past the channel's values, and a channel the
// project does not have, start at 0 dB.
TEST_F(Banks, MultitrackTracksStartAtTheirChannelsLevels) {
    channels_ = {{"music", 5}};
    Start({}, {});
    // The last two arguments pick track 1 of channel 5, the one level that differs from 0 dB.
    SND_fn_vSetChannelValueTool(SndRealFrom(-20.0), 0, 0, 1, 5);
    const std::vector<uint8_t> pcm = qartools::PcmBytes(std::vector<int16_t>(4410, 1000));
    const qartools::MultiTrackTrack track = qartools::SplitTrack(pcm, 1);
    std::vector<uint8_t> file = qartools::WriteMultiTrack({track, track, track}, 4096);
    SND_tdst_TrackRecord records[3] = {
        {22050, 16, 1, 1, 0, 4410}, {22050, 16, 1, 1, 0, 4410}, {22050, 16, 1, 1, 0, 4410}};
    SND_tdst_BinRes res{};
    res.lId = 0x600;
    res.ulType = SND_C_TYPE_MULTITRACK;
    res.stMulti.ulTrackCount = res.stMulti.ulTrackRecordCount = 3;
    res.stMulti.pTracks = records;
    res.stMulti.stDesc = softsound::MemoryDescriptor(file, 8192);
    const SoundFormat out{1, 16, 2, 44100};
    SND_tdst_SoundParams p = Flat();
    // Track 2 lies past the values of channel 5, and channel 6 is not in `channels_`, so both fall
    // back to 0 dB.
    struct Case {
        uint32_t channel;
        double levels[3];
    } cases[] = {{5, {0.0, -20.0, 0.0}}, {6, {0.0, 0.0, 0.0}}};
    for (const Case& c : cases) {
        res.stMulti.ulChannelId = c.channel;
        ToolVoice* v = nullptr;
        ASSERT_EQ(SND_fn_bCreateToolVoice(&v, &res.stMulti.stDesc, &out, &res, &p), 0) << c.channel;
        // The cast holds because the resource's type is `SND_C_TYPE_MULTITRACK`.
        auto* m = static_cast<MultiTrackVoice*>(v);
        for (uint32_t t = 0; t < 3; ++t) EXPECT_EQ(m->TrackLevel(t), SndRealFrom(c.levels[t])) << c.channel << " " << t;
        SND_fn_vDestroyToolVoice(&v);
    }

    // A switch to the next part keeps the stages: a track's own fade carries
    // on, and the channel's levels are not applied again.
    res.stMulti.ulChannelId = 5;
    ToolVoice* v = nullptr;
    ASSERT_EQ(SND_fn_bCreateToolVoice(&v, &res.stMulti.stDesc, &out, &res, &p), 0);
    auto* m = static_cast<MultiTrackVoice*>(v);
    // Moves track 0 to -30 dB, away from the 0 dB its channel would give it, so a second
    // application of the channel's levels would show.
    m->FadeTrack(SndRealFrom(-30.0), 0, 0, 0, 5);
    AudioStage* output = m->GetOutput();
    // Shares the stream, the records and the channel with `res`; just the id and the track counts
    // change.
    SND_tdst_BinRes next = res;
    next.lId = 0x601;
    next.stMulti.ulTrackCount = next.stMulti.ulTrackRecordCount = 2;
    // Success is 1 here, while `SND_fn_bCreateToolVoice` answers 0 for it.
    ASSERT_EQ(m->SwitchTo(&next.stMulti.stDesc, &next), 1);
    EXPECT_EQ(m->GetOutput(), output);
    // This is the check that proves the levels were kept: track 1 would read -20 dB either way.
    EXPECT_EQ(m->TrackLevel(0), SndRealFrom(-30.0));
    EXPECT_EQ(m->TrackLevel(1), SndRealFrom(-20.0));
    EXPECT_EQ(m->TrackLevel(2), SND_C_MINUS_ONE);  // the shorter part has two tracks
    EXPECT_EQ(m->Reader()->TrackCount(), 2u);
    SND_fn_vDestroyToolVoice(&v);
}

// "Output frequency" of the renderer options sets the renderer's rate.
TEST_F(Banks, AnOutputFrequencyOf22050StartsTheRendererAtThatRate) {
    // Written before `Start`, since the renderer takes its rate when it starts.
    folder_.dir().Write("Sound/RUXA.INI", "[Renderer options]\nOutput frequency=22050\n");
    Start({}, {});
    ASSERT_NE(RDSound3D_gpoInstance, nullptr);
    SoundFormat f{};
    RDSound3D_gpoInstance->GetFormat(&f);
    EXPECT_EQ(f.ulRate, 22050u);
    EXPECT_EQ(f.uwChannels, 2u);
    // 34 blocks of 1024 make 34816; the remaining 464 bytes are dropped.
    EXPECT_EQ(RDSound3D_gpoInstance->ToolBufferSize(), 34816u);  // 35280 rounded down to 1024
}

}  // namespace
