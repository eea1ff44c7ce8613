#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "Extern/Ruxa/engine/common/src/sndthrd.h"
#include "Sound/SoundTestSupport.h"

namespace {

class SoundLocks : public ::testing::Test {
protected:
    void SetUp() override { snd::ResetLocksForTests(); }
    void TearDown() override { snd::ResetLocksForTests(); }
    soundtest::ErrorLog log_;
};

// True when another thread can take the sound lock now (it lets it go again).
bool OtherThreadCanTake(bool tool = false) {
    std::atomic<bool> done{false};
    std::thread t([&] {
        if (tool) {
            EnterCriticalSectionTool_();
            QuitCriticalSectionTool();
        } else {
            SND_fn_vEnterCriticalSectionThreadSnd_();
            SND_fn_vQuitCriticalSectionThreadSnd();
        }
        done = true;
    });
    for (int i = 0; i < 200 && !done; ++i) plat::SleepMs(1);
    bool took = done.load();
    if (!took) {
        // Let it through so the thread ends, then take the hold back.
        if (tool) QuitCriticalSectionTool();
        else SND_fn_vQuitCriticalSectionThreadSnd();
    }
    t.join();
    if (!took) {
        if (tool) EnterCriticalSectionTool_();
        else SND_fn_vEnterCriticalSectionThreadSnd_();
    }
    return took;
}

TEST_F(SoundLocks, BeforeInitialisationNothingLocks) {
    SND_fn_vEnterCriticalSectionThreadSnd_();
    EXPECT_TRUE(log_.Has(4, ""));
    SND_fn_vQuitCriticalSectionThreadSnd();  // nothing to release: harmless
}

TEST_F(SoundLocks, CreatedHeldAndRecursive) {
    SND_fn_vInitThreadSnd();
    // The tool lock first: the helper takes a lock back, and the sound lock
    // is never taken while the tool lock is held.
    EXPECT_FALSE(OtherThreadCanTake(true));
    QuitCriticalSectionTool();
    EXPECT_TRUE(OtherThreadCanTake(true));
    EXPECT_FALSE(OtherThreadCanTake());
    SND_fn_vEnterCriticalSectionThreadSnd_();  // recursion: held twice now
    SND_fn_vMouchardThreadsnd("sndldbin", 365);
    SND_fn_vQuitCriticalSectionThreadSnd();
    EXPECT_FALSE(OtherThreadCanTake());
    SND_fn_vQuitCriticalSectionThreadSnd();
    EXPECT_TRUE(OtherThreadCanTake());
    snd::LockPosition p = snd::SoundLockPosition();
    EXPECT_STREQ(p.path, "sndldbin");
    EXPECT_EQ(p.line, 365);
    MouchardThreadTool("sndxdtool", 77);
    EXPECT_STREQ(snd::ToolLockText(), "Enter: sndxdtool Line 77\n");
}

TEST_F(SoundLocks, ReleaseByANonOwnerIsHarmless) {
    SND_fn_vInitThreadSnd();
    QuitCriticalSectionTool();
    std::thread t([] {
        SND_fn_vQuitCriticalSectionThreadSnd();  // not the owner
        SND_fn_vDesInitThreadSnd();              // shutdown from another thread: no release, no crash
    });
    t.join();
    // The sound lock is gone; the tool lock stays.
    SND_fn_vEnterCriticalSectionThreadSnd_();
    EXPECT_TRUE(log_.Has(31, "g_hMutexSnd is NULL; maybe RUXA is currenlty not initialized."));
    EXPECT_TRUE(OtherThreadCanTake(true));
}

TEST_F(SoundLocks, AbandonedWaitReportsTheLastTakerAndHoldsOnce) {
    SND_fn_vInitThreadSnd();
    SND_fn_vQuitCriticalSectionThreadSnd();
    QuitCriticalSectionTool();
    uint64_t dead_thread = 0;
    std::thread t([&] {
        SND_fn_vEnterCriticalSectionThreadSnd_();
        SND_fn_vMouchardThreadsnd("snddata", 115);
        dead_thread = plat::CurrentThreadId();
        // Ends holding it.
    });
    t.join();
    SND_fn_vEnterCriticalSectionThreadSnd_();
    char expected[128];
    std::snprintf(expected, sizeof expected, "Last call by thread %llx (line 115 of snddata)",
                  static_cast<unsigned long long>(dead_thread));
    EXPECT_TRUE(log_.Has(2, expected));
    SND_fn_vQuitCriticalSectionThreadSnd();  // one release is enough
    EXPECT_TRUE(OtherThreadCanTake());
}

}  // namespace
