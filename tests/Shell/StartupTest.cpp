/*
 * Starts the game, directly or through the launcher, in fresh game folders and judges start-up and
 * shutdown from the outside: by the exit status, the printed output, and what is left of
 * QARError.DAT, QAR.LOG and the crash marker TarvoSM. A test that starts QAR directly must hold
 * the QAR_Launcher mutex for the whole run to get past the launcher check, while RunLauncher needs
 * no such help. The status keeps only 8 bits, so whole codes are read from the error file.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>

#include "fixtures/GameFolder.h"
#include "Platform/Kernel/Kernel.h"

using testsupport::GameFolder;

namespace {

// Holds a named mutex in the game folder's private runtime folder.
std::unique_ptr<plat::NamedMutex> Hold(const GameFolder& game, const char* name) {
    // Set only while the mutex is made, so that it lands in this game's folder and later tests do
    // not inherit the setting. The result must stay in a variable as long as the mutex is to count
    // as held.
    setenv("QAR_RUNTIME_DIR", game.runtime().c_str(), 1);
    bool existed = false;
    auto m = plat::NamedMutex::Create(name, existed);
    unsetenv("QAR_RUNTIME_DIR");
    return m;
}

}  // namespace

// The cases fix the order of the checks: the data pack first (300), then the sound archive (400),
// then the local one (401). An archive counts only when both its BIG and its FAT file are there,
// so one of the two gives the same code as none.
TEST(Startup, DataFileChecksStopWithTheirExitCodesInOrder) {
    struct Case {
        std::vector<std::string> files;
        int code;
    } cases[] = {
        {{}, 300},
        {{"Sound/Sound.BIG", "Sound/Sound.FAT", "Sound/SoundLocal.BIG", "Sound/SoundLocal.FAT"}, 300},
        {{"QARData.BF"}, 400},
        {{"QARData.BF", "Sound/Sound.BIG"}, 400},
        {{"QARData.BF", "Sound/Sound.FAT"}, 400},
        {{"QARData.BF", "Sound/Sound.BIG", "Sound/Sound.FAT"}, 401},
        {{"QARData.BF", "Sound/Sound.BIG", "Sound/Sound.FAT", "Sound/SoundLocal.BIG"}, 401},
        {{"QARData.BF", "Sound/Sound.BIG", "Sound/Sound.FAT", "Sound/SoundLocal.FAT"}, 401},
    };
    for (const auto& c : cases) {
        GameFolder game;
        for (const auto& f : c.files) game.dir().Write(f);
        auto r = game.RunLauncher();
        // The status keeps the low 8 bits; the file and the launcher the whole code.
        EXPECT_EQ(r.status, c.code % 256) << r.output;
        EXPECT_EQ(game.ErrorFileCode(), c.code);
        EXPECT_NE(r.output.find("the game stopped with error code " + std::to_string(c.code) + "\n"),
                  std::string::npos)
            << r.output;
        // Start-up stopped before the crash marker, and the log was opened.
        EXPECT_FALSE(game.dir().Exists("TarvoSM"));
        EXPECT_NE(game.dir().Read("QAR.LOG").find("- Tarvo Of Ostrel : The Kelmarin started on "),
                  std::string::npos);
    }
}

// With no mutex held the game takes itself to be started without its launcher and stops with 101.
// With both held it gets past that check and finds another copy running, code 100.
TEST(Startup, LauncherMutexAndSecondCopy) {
    {
        GameFolder game;
        game.AddDataFiles();
        auto r = game.RunGame();
        EXPECT_EQ(r.status, 101);
        EXPECT_EQ(game.ErrorFileCode(), 101);
        EXPECT_NE(r.output.find("You must start the game with TarvoOfOstrel.EXE"), std::string::npos);
    }
    {
        GameFolder game;
        game.AddDataFiles();
        auto launcher = Hold(game, "QAR_Launcher");
        auto running = Hold(game, "QAR_Game");
        auto r = game.RunGame();
        EXPECT_EQ(r.status, 100);
        EXPECT_EQ(game.ErrorFileCode(), 100);
        EXPECT_NE(r.output.find("The game is already running"), std::string::npos);
    }
}

TEST(Startup, MissingEngineArchiveLeavesCode200AndNoCrashMarker) {
    GameFolder game;
    game.AddDataFiles(false);
    auto r = game.RunLauncher();
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(game.ErrorFileCode(), 200);
    EXPECT_NE(r.output.find("error code 200"), std::string::npos) << r.output;
    EXPECT_FALSE(game.dir().Exists("TarvoSM"));  // shutdown still ran
}

TEST(Startup, NormalRunEndsWithCodeZeroAndCleansUp) {
    GameFolder game;
    game.AddDataFiles();
    // The bytes are 300, which is 0x12C, lowest byte first. The length is given because the text
    // would otherwise end at its first zero. A normal run has to remove this file, or the old code
    // would seem to be its own.
    game.dir().Write("QARError.DAT", std::string("\x2c\x01\0\0", 4));  // left by an earlier run
    auto r = game.RunLauncher({}, {{"QAR_FRAMES", "5"}});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_FALSE(game.dir().Exists("QARError.DAT"));
    EXPECT_FALSE(game.dir().Exists("TarvoSM"));
    std::string log = game.dir().Read("QAR.LOG");
    EXPECT_EQ(log.rfind("*************************************************************************\r\n"
                        "Engine v4386-37  Start - ", 0), 0u);
    EXPECT_EQ(log.find("Last execution crashed"), std::string::npos);
    // The date line ends with its own line end, then a blank line.
    const size_t date_end = log.find("\r\n", log.find("Start - "));
    // Two line ends of 2 characters each and 71 dashes make the 75 compared. One blank line more
    // or less shifts the dashes and fails the test.
    EXPECT_EQ(log.substr(date_end, 4 + 71), "\r\n\r\n" + std::string(71, '-')) << log;
}

// The data files are there but not the menu packages, so the start gets past the file checks and
// fails later, with 302. The status would show that as 46, so the error file is read.
TEST(Startup, WithoutMenuPackagesTheGameStopsWithCode302) {
    GameFolder game;
    game.AddDataFiles(true, false);
    auto r = game.RunLauncher({}, {{"QAR_FRAMES", "5"}});
    EXPECT_EQ(game.ErrorFileCode(), 302) << r.output;
    const std::string log = game.dir().Read("QAR.LOG");
    // The first missing package stops the start; the second is still tried.
    EXPECT_NE(log.find("[Error] PCMenuManager::GetPackage() - Unable to load package 'QAR4Common.ZLK'\r\n"),
              std::string::npos) << log;
    EXPECT_NE(log.find("[Error] PCMenuManager::GetPackage() - Unable to load package 'QAR4MainMenu.ZLK'\r\n"),
              std::string::npos) << log;
    EXPECT_FALSE(game.dir().Exists("TarvoSM"));  // shutdown still ran
}

TEST(Startup, CrashMarkerOffersSafeModeUnlessSafeIsGiven) {
    GameFolder game;
    game.AddDataFiles();
    auto launcher = Hold(game, "QAR_Launcher");

    // A run that never reaches its shutdown leaves the crash marker behind.
    pid_t pid = fork();
    if (pid == 0) {
        // The child sets its environment itself, because execl passes on the current one. No frame
        // limit is set here, so the game does not end before it is killed.
        setenv("QAR_HEADLESS", "1", 1);
        setenv("QAR_RUNTIME_DIR", game.runtime().c_str(), 1);
        if (chdir(game.path().c_str()) != 0) _exit(127);
        execl((game.path() + "/QAR").c_str(), "QAR", nullptr);
        _exit(127);
    }
    // Polls for up to about 5 seconds, 500 times 10 ms.
    for (int i = 0; i < 500 && !game.dir().Exists("TarvoSM"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // SIGKILL cannot be caught, so no shutdown code runs and the marker stays behind.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ASSERT_TRUE(game.dir().Exists("TarvoSM"));

    struct Case {
        std::vector<std::string> args;
        std::string answer;
        std::string expected_log;
    } cases[] = {
        {{}, "yes", "Last execution crashed: User choosed to load the safe mode profile\r\n"},
        {{}, "no", "Last execution crashed: User choosed not to load the safe mode profile\r\n"},
        {{"-safe"}, "yes", "Running with the -safe command line\r\n"},
    };
    for (const auto& c : cases) {
        // Each run removes the marker at its normal end, so it is put back before the next one.
        game.dir().Write("TarvoSM");
        auto r = game.RunGame(c.args, {{"QAR_FRAMES", "1"}, {"QAR_MSGBOX", c.answer}});
        EXPECT_EQ(r.status, 0) << r.output;
        std::string log = game.dir().Read("QAR.LOG");
        EXPECT_NE(log.find(c.expected_log), std::string::npos) << log;
        // With -safe the choice is already made: the marker is there and the answer is set, yet
        // the crash question must not show in the log.
        if (!c.args.empty()) {
            EXPECT_EQ(log.find("Last execution crashed"), std::string::npos);
        }
        EXPECT_FALSE(game.dir().Exists("TarvoSM"));
    }
}

TEST(Launcher, PassesTheGameExitStatusThrough) {
    GameFolder game;  // no data at all: the game stops with 300
    auto r = game.RunLauncher();
    // The launcher's own status is cut to 44, while its message still gives the whole 300.
    EXPECT_EQ(r.status, 300 % 256);
    EXPECT_NE(r.output.find("error code 300"), std::string::npos) << r.output;
}
