// A game that faults: the crash reporter leaves Crash.log and the fault's
// exit status, the crash marker stays, and the next start notices it.

#include <filesystem>

#include "Platform/Kernel/Kernel.h"
#include "SampleFolder.h"

namespace sampletest {
namespace {

TEST(SampleCrash, SegvLeavesItsReportItsStatusAndTheMarker) {
    SampleFolder game;
    ASSERT_TRUE(game.Built()) << game.output();
    testsupport::TempDir runtime;
    const std::map<std::string, std::string> env = {
        {"QAR_HEADLESS", "1"}, {"QAR_FRAMES", "100000"}, {"QAR_RUNTIME_DIR", runtime.path()}};
    // The game itself, under the launcher's mutex, sent SIGSEGV once it has
    // made its crash marker (its crash reporter is in place by then; a fixed
    // delay could end a slow start before that); the shell hands on the
    // game's own status. A generous bound: under the thread sanitizer and a
    // loaded machine the start alone can take minutes.
    {
        setenv("QAR_RUNTIME_DIR", runtime.path().c_str(), 1);
        bool existed = false;
        auto launcher = plat::NamedMutex::Create("QAR_Launcher", existed);
        ASSERT_NE(launcher, nullptr);
        const std::string script =
            "\"$0\" & p=$!; i=0; while [ ! -e TarvoSM ] && [ $i -lt 1200 ]; do sleep 0.1; i=$((i+1)); done; "
            "sleep 1; kill -SEGV $p; wait $p";
        testsupport::ProcessResult r =
            testsupport::RunProcess("/bin/sh", {"-c", script, game / "QAR"}, game.path(), env, 480);
        unsetenv("QAR_RUNTIME_DIR");
        EXPECT_EQ(r.status, 5) << r.output;
    }
    ASSERT_TRUE(std::filesystem::exists(game / "Crash.log"));
    const std::string log = game.dir().Read("game/Crash.log");
    size_t at = 0;
    for (const char* title : {"**  Crash Report for: Tarvo of Ostrel ", "-- DESCRIPTION --", "-- EXCEPTION --",
                              "-- MEMORY STATUS --", "-- MODULES LIST --", "-- STACK WALK --"}) {
        const size_t found = log.find(title, at);
        ASSERT_NE(found, std::string::npos) << title << "\n" << log;
        at = found;
    }
    // Sent by another process: the context names no address.
    EXPECT_NE(log.find("Access Violation: Attempt to read data at 0x0000000000000000"), std::string::npos) << log;
    EXPECT_TRUE(std::filesystem::exists(game / "TarvoSM"));

    // The next start finds the marker.
    testsupport::ProcessResult again = testsupport::RunProcess(
        game / "TarvoOfOstrel", {}, game.path(),
        {{"QAR_HEADLESS", "1"}, {"QAR_FRAMES", "5"}, {"QAR_RUNTIME_DIR", runtime.path()}});
    EXPECT_EQ(again.status, 0) << again.output;
    EXPECT_NE(game.dir().Read("game/QAR.LOG").find("Last execution crashed: "), std::string::npos);
}

}  // namespace
}  // namespace sampletest
