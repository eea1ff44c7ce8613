/*
 * Checks the watchdog's named events and the single-instance mutex, the latter across real
 * processes. The fixture gives each test its own runtime directory. For the mutex test the program
 * starts itself again: the static object below finds its variable before main runs and ends the
 * child with an exit status, which Child returns to the test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "PCShell/PCwatchdog.h"
#include "fixtures/TestSupport.h"

namespace {

// When this program is started with QAR_TEST_SINGLEAPP set, it only makes
// that mutex and tells by its exit status whether it already existed.
struct SingleAppChild {
    SingleAppChild() {
        const char* name = std::getenv("QAR_TEST_SINGLEAPP");
        if (!name) return;
        SingleAppMutex mutex(name);
        // _Exit ends the child before any test can run in it and without running the mutex's
        // destructor: 0 means newly made, 1 already there, 3 not valid.
        std::_Exit(!mutex.IsValid() ? 3 : mutex.AlreadyExisted() ? 1 : 0);
    }
} g_single_app_child;

class Watchdog : public ::testing::Test {
protected:
    void SetUp() override { setenv("QAR_RUNTIME_DIR", runtime_.path().c_str(), 1); }
    void TearDown() override { unsetenv("QAR_RUNTIME_DIR"); }

    int Child(const char* name) {
        auto r = testsupport::RunProcess(testsupport::BinDir() + "/test_Settings", {}, runtime_.path(),
                                         {{"QAR_TEST_SINGLEAPP", name}, {"QAR_RUNTIME_DIR", runtime_.path()}});
        return r.status;
    }

    testsupport::TempDir runtime_;
};

}  // namespace

TEST_F(Watchdog, EventsThroughALife) {
    WatchdogEvents events("QAR_Watchdog");
    plat::NamedEvent alive("QAR_Watchdog");
    plat::NamedEvent pause("QAR_Watchdog_PAUSE");
    EXPECT_TRUE(alive.IsSet());
    EXPECT_FALSE(pause.IsSet());
    EXPECT_FALSE(events.IsPaused());

    events.Pause();  // start-up
    EXPECT_TRUE(pause.IsSet());
    EXPECT_TRUE(events.IsPaused());
    events.Resume();  // running
    EXPECT_FALSE(pause.IsSet());

    // Cleared first, so that the set state seen next can only come from Signal.
    alive.Reset();  // the watcher
    events.Signal();
    EXPECT_TRUE(alive.IsSet());
    alive.Reset();
    PC_WatchdogTimerProc();  // the heartbeat timer of the game's own events
    EXPECT_TRUE(plat::NamedEvent("QAR_Watchdog").IsSet());
}

TEST_F(Watchdog, LongNamesKeepTwoEventsWithin63Characters) {
    // The base name is cut to 57 because _PAUSE adds 6, giving 63; cutting the full names at 63
    // would leave the same 63 w's for both.
    WatchdogEvents events(std::string(70, 'w'));
    plat::NamedEvent alive(std::string(57, 'w'));
    plat::NamedEvent pause(std::string(57, 'w') + "_PAUSE");
    EXPECT_TRUE(alive.IsSet());
    EXPECT_FALSE(pause.IsSet());
    events.Pause();
    EXPECT_TRUE(pause.IsSet());
    EXPECT_TRUE(alive.IsSet());
}

TEST_F(Watchdog, SingleInstanceAcrossProcesses) {
    EXPECT_EQ(Child("QAR_Game"), 0);  // nobody holds it
    {
        SingleAppMutex running("QAR_Game");
        ASSERT_TRUE(running.IsValid());
        EXPECT_FALSE(running.AlreadyExisted());
        EXPECT_EQ(Child("QAR_Game"), 1);
        EXPECT_EQ(Child("QAR_Launcher"), 0);
    }
    EXPECT_EQ(Child("QAR_Game"), 0);  // released with the object
}
