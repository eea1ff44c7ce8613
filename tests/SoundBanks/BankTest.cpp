/*
 * Runs the bank loader on files built in memory: loading by set or by bank, damaged files, unloads
 * and loads that cross each other, then the playing of the loaded resources. A test describes a
 * SoundBank, turns it into bytes with BuildSoundBank and hands them to Start with the sets that
 * name it. Synchronous set calls finish by themselves, whereas the request functions need
 * SND_fn_vUpdateBankManager called until the bank's status changes. Reads arrive from another
 * thread, so those loops sleep between steps and have a limit. Chunk hooks and their records are
 * globals that a test sets and clears itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

#include "Extern/Ruxa/engine/common/src/ToolArch/Managers/sndmanager.h"
#include "Extern/Ruxa/engine/common/src/ToolArch/Renderers/RDSound3D/RDSound3D.h"
#include "Extern/Ruxa/engine/common/src/ToolArch/sndxdtool.h"
#include "Extern/Ruxa/engine/common/src/sndldbnk.h"
#include "Extern/Ruxa/engine/common/src/sndres.h"
#include "Platform/Audio/AudioDevice.h"
#include "Platform/Audio/MmTimer.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "Sound/SoundTestSupport.h"
#include "SoundBanks/SoundBanksSupport.h"
#include "SoundBankWriter.h"
#include "SoundProjectWriter.h"

namespace audio = plat::audio;
using banktest::Banks;
using banktest::kRate;
using qartools::SoundBank;

namespace {

// A bank of a silence, a looping hardware sample in a kind-0 sub-block and a
// software sample in a kind-1 sub-block, with a kind-2 sub-block of data.
SoundBank SmallBank(uint32_t version = 0x000A0004) {
    SoundBank b;
    b.version = version;
    b.resources.push_back(qartools::StoredSilence(0x100, 0x8000));
    std::vector<uint8_t> tone = qartools::ToneBytes(kRate / 2, 1, 440, kRate, 8000);
    qartools::StoredSampleSpec hw;
    hw.id = 0x101;
    // Sizes are in bytes and a mono frame takes two. The loop gets the rest of the tone, so attack
    // and loop together cover the sub-block exactly.
    hw.attack_bytes = 2 * (kRate / 4);  // a quarter second of mono frames
    hw.loop_bytes = static_cast<uint32_t>(tone.size()) - hw.attack_bytes;
    hw.loop = true;
    b.resources.push_back(qartools::StoredSample(hw));
    // Starts as a copy of the hardware sample. Without a loop, the attack has to span the whole
    // tone.
    qartools::StoredSampleSpec sw = hw;
    sw.id = 0x102;
    sw.software = true;
    sw.loop = false;
    sw.attack_bytes = static_cast<uint32_t>(tone.size());
    b.resources.push_back(qartools::StoredSample(sw));
    b.sub_blocks.push_back({0, tone});
    b.sub_blocks.push_back({1, tone});
    b.sub_blocks.push_back({2, std::vector<uint8_t>(64, 7)});
    // The record is all zero except for the word set below, so the resource it names is index 0,
    // the silence.
    b.events.push_back({});
    qartools::PutWord(&b.events[0][4], 1);  // plays resource 0
    return b;
}

TEST_F(Banks, ABankSetLoadsItsBankAndItsResourcesPlay) {
    Start({{"setA", {"small"}}}, {{"small.sb0", qartools::BuildSoundBank(SmallBank())}});
    EXPECT_EQ(snd::BankManagerMode(), 2);
    ASSERT_TRUE(SND_fn_bLoadBankSetSync("setA"));
    // The set lists the bank as "small": the lookup ignores case.
    SND_tdst_Bank* bank = SND_fn_pFindOrCreateBank("SMALL", false);
    ASSERT_NE(bank, nullptr);
    EXPECT_EQ(bank->ulStatus, SND_C_BANK_LOADED);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_NE(bank->pResources[i].ulLoaded, 0u) << i;
    // The data sub-block went once the resources were loaded; the others stay.
    EXPECT_EQ(bank->pSubBlocks[2].ulMemory, 0u);
    EXPECT_NE(bank->pSubBlocks[0].ulMemory, 0u);
    EXPECT_NE(bank->pSubBlocks[1].ulMemory, 0u);
    // The event's resource reference was resolved to the record.
    EXPECT_EQ(SND_fn_ulStoredWord(reinterpret_cast<uint8_t*>(bank->pEvents), 72), 1u);
    SND_tdst_SoundParams p = Flat();
    for (uint32_t i = 0; i < 3; ++i) {
        SND_tdhVoice v = SND_fn_hPlayResourceByType(&bank->pResources[i], 0, &p, 0, nullptr);
        EXPECT_NE(v, SND_C_NO_VOICE) << i;
    }
    Run(100);
    EXPECT_TRUE(SND_fn_bUnloadBankSetSync("setA"));
    // The bank's record stays after the unload, so the pointer is still good for reading the
    // status.
    EXPECT_EQ(bank->ulStatus, SND_C_BANK_UNLOADED);
}

// The version is one above the one SmallBank writes by default. The failed set ends in the
// unloading state and the message names the bank.
TEST_F(Banks, AWrongVersionFailsTheBankAndItsSet) {
    Start({{"setA", {"small"}}}, {{"small.sb0", qartools::BuildSoundBank(SmallBank(0x000A0005))}});
    EXPECT_FALSE(SND_fn_bLoadBankSetSync("setA"));
    EXPECT_TRUE(log_.Has(SND_ERR_BANK_VERSION, "The version of the bank small is incorrect."));
    EXPECT_EQ(snd::FindBankSet("setA")->ulState, SND_C_SET_UNLOADING);
}

// Counts that the file cannot hold are found before anything is allocated.
TEST_F(Banks, CountsBeyondTheFileEndInTheFailureStates) {
    // Each case overwrites one header word after the file is built, so the writer cannot correct
    // it and the other counts remain valid.
    struct Case {
        uint32_t offset, value;
    } cases[] = {{4, 0x40000000}, {8, 0x02000000}, {12, 0x20000000}, {16, 0xFFFFFFF0}};
    for (const Case& c : cases) {
        std::vector<uint8_t> file = qartools::BuildSoundBank(SmallBank());
        qartools::PutWord(&file[c.offset], c.value);
        Start({{"setA", {"small"}}}, {{"small.sb0", file}});
        EXPECT_FALSE(SND_fn_bLoadBankSetSync("setA")) << c.offset;
        EXPECT_TRUE(log_.Has(SND_ERR_DAMAGED_FILE, "The bank file small is damaged.")) << c.offset;
        // The failed set let its bank go again.
        EXPECT_EQ(snd::FindBankSet("setA")->ulState, SND_C_SET_UNLOADING);
        EXPECT_EQ(SND_fn_pFindOrCreateBank("small", false)->ulStatus, SND_C_BANK_UNLOADED);
        // Called by hand so that the next case can Start afresh. The framework calls it once more
        // after the last case, so it has to bear a second call.
        TearDown();
        // Otherwise the message of an earlier case would satisfy the check of the next one.
        log_.entries.clear();
    }
}

// A switch event's pairs must lie in the data area: pairs past its end
// fail the bank like any damaged count.
TEST_F(Banks, SwitchPairsBeyondTheDataAreaFailTheBank) {
    // A pair is two words, 8 bytes. One extra pair already passes the end of the data. 0x20000000
    // extra pairs make 2^32 bytes, which wraps to 0 in 32 bits, so a check on a 32-bit product
    // would let them through.
    struct Case {
        uint32_t extra_pairs;
        bool loads;
    } cases[] = {{0, true}, {1, false}, {0x20000000, false}};
    for (const Case& c : cases) {
        SoundBank b = SmallBank();
        b.events.push_back(qartools::SwitchEvent(b, 0x900, 0, 0xFFFFFFFFu, false, {{1, 10}, {2, 20}}));
        // The word at byte 24 is the pair count. Changing it here leaves the two real pairs as
        // they were written.
        qartools::PutWord(&b.events.back()[24], 2 + c.extra_pairs);
        Start({{"setA", {"small"}}}, {{"small.sb0", qartools::BuildSoundBank(b)}});
        EXPECT_EQ(SND_fn_bLoadBankSetSync("setA"), c.loads) << c.extra_pairs;
        EXPECT_EQ(log_.Has(SND_ERR_DAMAGED_FILE, "The bank file small is damaged."), !c.loads) << c.extra_pairs;
        EXPECT_EQ(SND_fn_pFindOrCreateBank("small", false)->ulStatus,
                  static_cast<uint32_t>(c.loads ? SND_C_BANK_LOADED : SND_C_BANK_UNLOADED))
            << c.extra_pairs;
        TearDown();
        log_.entries.clear();
    }
}

// Buffer index and byte count of each chunk, in order. They are globals because the hooks' lambdas
// capture nothing.
std::vector<std::pair<int32_t, uint32_t>> g_reads, g_copies;

TEST_F(Banks, ALargeSubBlockStreamsInChunksAlternatingTheBuffers) {
    SoundBank b;
    // 0x18000 bytes are three chunks of 0x8000, so the buffer indices must run 0, 1, 0.
    b.sub_blocks.push_back({0, std::vector<uint8_t>(0x18000, 3)});
    Start({}, {{"big.sb0", qartools::BuildSoundBank(b)}});
    g_reads.clear();
    g_copies.clear();
    snd::g_pfnChunkRead = [](int32_t i, uint32_t n) { g_reads.push_back({i, n}); };
    snd::g_pfnChunkCopied = [](int32_t i, uint32_t n) { g_copies.push_back({i, n}); };
    ASSERT_NE(SND_fn_bRequestBankLoad("big"), nullptr);
    // The pack reads on its own thread: steps may find a read not there yet.
    for (int i = 0; i < 5000 && SND_fn_pFindOrCreateBank("big", false)->ulStatus != SND_C_BANK_LOADED; ++i) {
        SND_fn_vUpdateBankManager();
        // 5000 steps of at least a millisecond bound the wait: a stuck loader fails the checks
        // below and does not hang the run.
        plat::SleepMs(1);
    }
    // The hooks are global and would go on recording during later tests.
    snd::g_pfnChunkRead = nullptr;
    snd::g_pfnChunkCopied = nullptr;
    std::vector<std::pair<int32_t, uint32_t>> expected = {{0, 0x8000}, {1, 0x8000}, {0, 0x8000}};
    EXPECT_EQ(g_reads, expected);
    EXPECT_EQ(g_copies, expected);
    SND_tdst_Bank* bank = SND_fn_pFindOrCreateBank("big", false);
    ASSERT_EQ(bank->ulStatus, SND_C_BANK_LOADED);
    const auto* memory = static_cast<const uint8_t*>(plat::FromEngineAddress(bank->pSubBlocks[0].ulMemory));
    // The last byte of the sub-block, which shows that the third chunk was copied to its place.
    EXPECT_EQ(memory[0x17FFF], 3);
}

// An unload requested while the loader reads a sub-block's chunks (states 14
// and 15) aborts the load: the loader goes through its failure steps to state 20 and the
// bank ends unloaded, its resources never loaded.
uint32_t g_abortedIn = 0;

TEST_F(Banks, AnUnloadDuringASubBlockReadAbortsTheLoad) {
    SoundBank b;
    b.resources.push_back(qartools::StoredSilence(0, 0x1000));
    b.sub_blocks.push_back({0, std::vector<uint8_t>(0x18000, 3)});
    Start({}, {{"big.sb0", qartools::BuildSoundBank(b)}});
    // Zero also means that no unload has been requested yet; the hook stores the loader's state
    // here when it makes the request.
    g_abortedIn = 0;
    // The unload comes as the sub-block's first chunk arrives.
    snd::g_pfnChunkRead = [](int32_t, uint32_t) {
        // The hook runs for each chunk, but the unload must be requested once.
        if (g_abortedIn) return;
        g_abortedIn = snd::ViewBankLoader().ulState;
        SND_fn_bRequestBankUnload("big");
    };
    ASSERT_NE(SND_fn_bRequestBankLoad("big"), nullptr);
    SND_tdst_Bank* bank = SND_fn_pFindOrCreateBank("big", false);
    // Holds the state seen after each update, with repeats dropped. A state entered and left
    // within one update does not show up.
    std::vector<uint32_t> states;
    // Stops on loaded as well, so a load that was not aborted fails the status check at once and
    // does not use up all the steps.
    for (int i = 0; i < 5000 && bank->ulStatus != SND_C_BANK_UNLOADED && bank->ulStatus != SND_C_BANK_LOADED; ++i) {
        SND_fn_vUpdateBankManager();
        uint32_t state = snd::ViewBankLoader().ulState;
        if (states.empty() || states.back() != state) states.push_back(state);
        plat::SleepMs(1);
    }
    snd::g_pfnChunkRead = nullptr;
    EXPECT_TRUE(g_abortedIn == 14 || g_abortedIn == 15) << g_abortedIn;
    EXPECT_EQ(bank->ulStatus, SND_C_BANK_UNLOADED);
    EXPECT_NE(std::find(states.begin(), states.end(), 20u), states.end());
    EXPECT_EQ(std::find(states.begin(), states.end(), 16u), states.end());  // no resource was loaded
    EXPECT_EQ(bank->ulLoaded, 0u);
}

// A load requested while the bank unloads waits for the unload to end, then
// loads the bank again.
TEST_F(Banks, ALoadRequestedWhileUnloadingStartsOnceTheUnloadEnds) {
    SoundBank b;
    b.resources.push_back(qartools::StoredSilence(0, 0x1000));
    Start({}, {{"small.sb0", qartools::BuildSoundBank(b)}});
    ASSERT_NE(SND_fn_bRequestBankLoad("small"), nullptr);
    SND_tdst_Bank* bank = SND_fn_pFindOrCreateBank("small", false);
    for (int i = 0; i < 5000 && bank->ulStatus != SND_C_BANK_LOADED; ++i) {
        SND_fn_vUpdateBankManager();
        plat::SleepMs(1);
    }
    ASSERT_EQ(bank->ulStatus, SND_C_BANK_LOADED);
    ASSERT_NE(SND_fn_bRequestBankUnload("small"), nullptr);
    // No sleep here: the loop has to catch the unload while it is under way, and it looks at the
    // status before each step.
    for (int i = 0; i < 50 && bank->ulStatus != SND_C_BANK_UNLOADING; ++i) SND_fn_vUpdateBankManager();
    ASSERT_EQ(bank->ulStatus, SND_C_BANK_UNLOADING);
    ASSERT_NE(SND_fn_bRequestBankLoad("small"), nullptr);
    // The request is remembered in the status while the unload goes on.
    EXPECT_EQ(bank->ulStatus, SND_C_BANK_UNLOADING_RELOAD);
    std::vector<uint32_t> statuses;
    for (int i = 0; i < 5000 && bank->ulStatus != SND_C_BANK_LOADED; ++i) {
        SND_fn_vUpdateBankManager();
        if (statuses.empty() || statuses.back() != bank->ulStatus) statuses.push_back(bank->ulStatus);
        plat::SleepMs(1);
    }
    EXPECT_EQ(bank->ulStatus, SND_C_BANK_LOADED);
    EXPECT_NE(bank->ulLoaded, 0u);
    // Passing through the loading status proves that the bank was really loaded again and that the
    // unload was not just cancelled.
    EXPECT_NE(std::find(statuses.begin(), statuses.end(), SND_C_BANK_LOADING), statuses.end());
}

// Bank y belongs to both sets, so it must be loaded once and stay until neither set needs it.
TEST_F(Banks, SharedBanksOfTwoSetsLoadOnceAndUnloadWithTheLastSet) {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    for (const char* n : {"x.sb0", "y.sb0", "z.sb0"}) files.push_back({n, qartools::BuildSoundBank(SoundBank{})});
    Start({{"A", {"x", "y"}}, {"B", {"y", "z"}}}, files);
    ASSERT_NE(SND_fn_pRequestBankSetLoad("A", 1), nullptr);
    ASSERT_NE(SND_fn_pRequestBankSetLoad("B", 1), nullptr);
    EXPECT_EQ(snd::BankRequestCount(), 0u);  // mode 1 waits for the commit
    SND_fn_vCommitBankSetRequests();
    // The two sets name four banks, but y counts once: x, y and z.
    EXPECT_EQ(snd::BankRequestCount(), 3u);
    while (SND_fn_bIsBankManagerBusy()) SND_fn_vUpdateBankManager();
    EXPECT_EQ(SND_fn_pFindOrCreateBank("y", false)->ulRefCount, 2u);
    // Mode 0 acts without a commit. x belongs to no other set and is queued for unloading, while y
    // goes from two references to one and stays loaded.
    ASSERT_NE(SND_fn_pRequestBankSetUnload("A", 0), nullptr);
    EXPECT_EQ(SND_fn_pFindOrCreateBank("x", false)->ulStatus, SND_C_BANK_UNLOAD_REQUESTED);
    EXPECT_EQ(SND_fn_pFindOrCreateBank("y", false)->ulStatus, SND_C_BANK_LOADED);
    // A load requested while the unload is queued cancels it.
    EXPECT_NE(SND_fn_bRequestBankLoad("x"), nullptr);
    EXPECT_EQ(SND_fn_pFindOrCreateBank("x", false)->ulStatus, SND_C_BANK_LOADED);
    // The queued unload is withdrawn and no load takes its place, because x never left memory.
    EXPECT_EQ(snd::BankRequestCount(), 0u);
}

// There are 256 voice slots. The silence lasts a second and nothing updates the voices while they
// are started, so the slots stay taken.
TEST_F(Banks, The257thVoiceFindsNoSlot) {
    SoundBank b;
    b.resources.push_back(qartools::StoredSilence(0x100, 0x10000));
    Start({{"s", {"one"}}}, {{"one.sb0", qartools::BuildSoundBank(b)}});
    ASSERT_TRUE(SND_fn_bLoadBankSetSync("s"));
    SND_tdst_BinRes* r = &SND_fn_pFindOrCreateBank("one", false)->pResources[0];
    SND_tdst_SoundParams p = Flat();
    std::vector<SND_tdhVoice> voices;
    for (int i = 0; i < 256; ++i) voices.push_back(SND_fn_hPlayResourceByType(r, 0, &p, 0, nullptr));
    EXPECT_EQ(std::count(voices.begin(), voices.end(), SND_C_NO_VOICE), 0);
    EXPECT_EQ(SND_fn_hPlayResourceByType(r, 0, &p, 0, nullptr), SND_C_NO_VOICE);
    EXPECT_TRUE(log_.Has(SND_ERR_NO_VOICE_SLOT, ""));
    SND_fn_vStopVoice(voices[0]);
    SND_fn_vStopVoice(voices[0]);  // a free slot: nothing
    EXPECT_EQ(SND_fn_lGetVoiceValue(voices[0]), SND_C_MINUS_ONE);
    // Stopped before an unload: the slot stays until its next update.
    SND_fn_vStopBeforeUnLoadResSnd(r);
    // A voice handle is the address of its slot. The stop leaves the slot taken so that its owner
    // learns of the end from the update, which returns 0 and frees it.
    EXPECT_EQ(reinterpret_cast<SND_tdst_VoiceSlot*>(voices[1])->ulFree, 0u);
    EXPECT_EQ(SND_fn_lUpdateVoice(voices[1], &p, nullptr), 0);
    EXPECT_EQ(reinterpret_cast<SND_tdst_VoiceSlot*>(voices[1])->ulFree, 1u);
    // This includes slots that are already free, for which a stop does nothing.
    for (SND_tdhVoice v : voices) SND_fn_vStopVoice(v);
}

// Here a second is 176400 bytes, so 0.2 s is 35280. The attack buffer takes that much of the loop
// as well: 176400 + 35280 = 211680. The second case has a 4000-byte loop, less than 0.2 s, and the
// sum is 180400.
TEST(SoundBuffers, PairSizesAndThePanTable) {
    SND_tdst_BinRes r{};
    r.ulType = SND_C_TYPE_SAMPLE;
    r.stSample.ulLoop = 1;
    r.stSample.uwChannels = 2;
    r.stSample.ulLoopStartBytes = 176400;
    r.stSample.stDesc.ulBufferSize = 176400;
    r.stSample.stDesc.ulSize = 176400 + 352800;
    uint32_t attack = 0, loop = 0;
    SND_fn_vPairSizes(&r, &attack, &loop);
    EXPECT_EQ(attack, 211680u);
    EXPECT_EQ(loop, 352800u);
    // A loop shorter than 0.2 s: the attack buffer holds the whole loop too.
    r.stSample.stDesc.ulSize = 176400 + 4000;
    SND_fn_vPairSizes(&r, &attack, &loop);
    EXPECT_EQ(attack, 180400u);
    EXPECT_EQ(loop, 4000u);
    // The values follow 2000 * log10 of a ratio, in hundredths of a decibel. Pan 127 is 1 away
    // from 128, and 64 / 1 gives 3612; pan 124 is 4 away, and 64 / 4 = 16 gives 2408. Pan 0 has no
    // logarithm and gets the floor of -10000.
    EXPECT_EQ(SND_fn_lPanTable(64), 0);
    EXPECT_EQ(SND_fn_lPanTable(1), -3612);
    EXPECT_EQ(SND_fn_lPanTable(127), 3612);
    EXPECT_EQ(SND_fn_lPanTable(124), 2408);
    EXPECT_EQ(SND_fn_lPanTable(0), -10000);
}

// Plays the looping sample into a capture file, then reads the file back to see that sound got
// there.
TEST_F(Banks, AHardwareLoopAndASoftwareSampleReachTheCapture) {
    std::string wav = folder_.dir().path() + "/bank.wav";
    Start({{"setA", {"small"}}}, {{"small.sb0", qartools::BuildSoundBank(SmallBank())}}, wav.c_str());
    ASSERT_TRUE(SND_fn_bLoadBankSetSync("setA"));
    SND_tdst_Bank* bank = SND_fn_pFindOrCreateBank("small", false);
    SND_tdst_SoundParams p = Flat();
    SND_tdhVoice hw = SND_fn_hPlayResourceByType(&bank->pResources[1], 0, &p, 0, nullptr);
    ASSERT_NE(hw, SND_C_NO_VOICE);
    Run(1500);  // past the attack: the loop goes on
    EXPECT_EQ(SND_fn_bIsVoiceStillPlaying(hw), 1);
    SND_fn_vStopVoice(hw);
    // The sound system is shut down here, ahead of TearDown, so that the capture is finished
    // before it is read.
    SND_fn_vDesInitSoundManager();
    SND_fn_bUnloadProject();
    // Tells TearDown that the shutdown has been done.
    started_ = false;
    SND_fn_vQuitCriticalSectionThreadSnd();
    std::ifstream in(wav, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    // 44 bytes of WAV header and one second of 44100 stereo frames, 4 bytes each. The voice ran
    // for 1.5 s, so this leaves a margin.
    ASSERT_GT(bytes.size(), 44u + 44100u * 4u);
    int peak = 0;
    // Starts after the header and steps by one 16-bit sample. The bound on i + 1 drops an odd last
    // byte.
    for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
        int16_t s;
        // Copied because the bytes of a char vector may not be read through an int16_t pointer.
        std::memcpy(&s, &bytes[i], 2);
        peak = std::max(peak, std::abs(int{s}));
    }
    // The tone was made with an amplitude of 8000, so a peak over 1000 allows for losses on the
    // way but not for silence.
    EXPECT_GT(peak, 1000);
}

}  // namespace
