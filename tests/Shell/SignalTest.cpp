// Signals from outside: a termination signal ends the game by its normal exit;
// a game that was killed leaves nothing that blocks the next start.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "HardwareIniWriter.h"
#include "fixtures/GameFolder.h"
#include "Platform/Kernel/Kernel.h"

using testsupport::GameFolder;
namespace fs = std::filesystem;

namespace {

// Named objects of the game folder's private runtime folder.
struct RuntimeScope {
    explicit RuntimeScope(const GameFolder& game) { setenv("QAR_RUNTIME_DIR", game.runtime().c_str(), 1); }
    ~RuntimeScope() { unsetenv("QAR_RUNTIME_DIR"); }
};

// The game without a frame limit, sent the signal once it has made its crash
// marker (its handlers are in place long before); the shell gives the game's
// own status (128 + the signal when the signal ended it).
testsupport::ProcessResult RunAndSignal(const GameFolder& game, int signal) {
    const std::string script =
        "\"$0\" & p=$!; i=0; while [ ! -e TarvoSM ] && [ $i -lt 1200 ]; do sleep 0.1; i=$((i+1)); done; "
        "kill -" + std::to_string(signal) + " $p; wait $p";
    return testsupport::RunProcess("/bin/sh", {"-c", script, game.path() + "/QAR"}, game.path(), game.Env(), 480);
}

}  // namespace

TEST(Signals, TerminationEndsTheGameByItsNormalExitAndAKilledGameBlocksNothing) {
    struct Case {
        int signal;
        int status;        // as the shell sees it
        bool normal_exit;  // profile written, crash marker gone
    } cases[] = {
        {SIGTERM, 0, true},
        {SIGINT, 0, true},
        {SIGKILL, 128 + SIGKILL, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(plat::SignalName(c.signal));
        GameFolder game;
        game.AddDataFiles();
        fs::create_directory(game.path() + "/Profiles");
        ASSERT_TRUE(qartools::WriteHardwareIni(game.dir() / "Hardware.INI", qartools::HardwareDesc::Typical()));
        std::unique_ptr<plat::NamedMutex> launcher;
        {
            RuntimeScope scope(game);
            bool existed = false;
            launcher = plat::NamedMutex::Create("QAR_Launcher", existed);
        }
        ASSERT_NE(launcher, nullptr);
        // A first run leaves the default profile, aged here so that only the
        // next run's exit can renew it.
        auto first = game.RunGame({}, {{"QAR_FRAMES", "1"}});
        ASSERT_EQ(first.status, 0) << first.output;
        const std::string profile = game.path() + "/Profiles/DefaultProfile.DAT";
        ASSERT_TRUE(fs::exists(profile));
        const auto aged = fs::file_time_type::clock::now() - std::chrono::hours(24);
        fs::last_write_time(profile, aged);

        auto r = RunAndSignal(game, c.signal);
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_FALSE(game.dir().Exists("QARError.DAT"));
        EXPECT_EQ(game.dir().Exists("TarvoSM"), !c.normal_exit);
        ASSERT_TRUE(fs::exists(profile));
        EXPECT_EQ(fs::last_write_time(profile) > aged + std::chrono::hours(1), c.normal_exit);
        // It loaded the profile at start: the one found after it was written at its exit.
        EXPECT_EQ(game.dir().Read("QAR.LOG").find("Error while loading the default profile"), std::string::npos);
        {
            RuntimeScope scope(game);
            EXPECT_FALSE(plat::NamedMutex::Exists("QAR_Game")) << "the single-copy lock is free";
        }

        // The next start at once.
        auto again = game.RunGame({}, {{"QAR_FRAMES", "1"}, {"QAR_MSGBOX", "no"}});
        EXPECT_EQ(again.status, 0) << again.output;
        EXPECT_EQ(again.output.find("The game is already running"), std::string::npos) << again.output;
    }
}
