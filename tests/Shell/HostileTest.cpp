// The game started on hostile game folders and settings: every case ends on
// its own within the timeout, with its exit code and message, and nothing
// outside the game folder changes.

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "HardwareIniWriter.h"
#include "fixtures/GameFolder.h"
#include "Platform/Kernel/Kernel.h"

using testsupport::GameFolder;
using testsupport::ProcessResult;
using testsupport::TempDir;

namespace fs = std::filesystem;

namespace {

// Handed to each RunProcess call in this file, so that a start that hangs, for instance on a FIFO
// nobody writes to, ends as a failed test instead of stopping the whole suite.
constexpr int kTimeout = 30;

// The runtime folder is chosen through the environment, so the variable is set only around Create.
// The caller must keep the returned pointer for as long as the game should find the mutex held;
// dropping it early changes what the game sees at start. Whether the mutex existed before is
// ignored.
std::unique_ptr<plat::NamedMutex> Hold(const std::string& runtime, const char* name) {
    setenv("QAR_RUNTIME_DIR", runtime.c_str(), 1);
    bool existed = false;
    auto m = plat::NamedMutex::Create(name, existed);
    unsetenv("QAR_RUNTIME_DIR");
    return m;
}

ProcessResult RunQar(const GameFolder& game, std::map<std::string, std::string> env = {},
                  const std::vector<std::string>& args = {}) {
    // emplace leaves a key that is already there, so a test that passes its own QAR_FRAMES keeps
    // it and the others run two frames. Without some limit a successful start would go on until
    // the timeout.
    env.emplace("QAR_FRAMES", "2");
    return testsupport::RunProcess(game.path() + "/QAR", args, game.path(), game.Env(env), kTimeout);
}

void MakeFifo(TempDir& dir, const std::string& name) {
    // mkfifo fails when the name is taken, so whatever stands there goes first, a file or a whole
    // folder. The parent folder is made as well, because Profiles need not exist yet.
    fs::remove_all(dir / name);
    fs::create_directories(fs::path(dir / name).parent_path());
    ASSERT_EQ(mkfifo((dir / name).c_str(), 0600), 0);
}

// A file of `size` bytes that takes no room: `head` at its start, zeros after.
void MakeSparse(TempDir& dir, const std::string& name, const std::string& head, uint64_t size) {
    fs::create_directories(fs::path(dir / name).parent_path());
    {
        // The inner block closes the stream, so the head has reached the file before its size is
        // changed by path. Opening this way also empties an earlier file of that name.
        std::ofstream f(dir / name, std::ios::binary);
        f.write(head.data(), static_cast<std::streamsize>(head.size()));
    }
    // Growing the file this way fills the rest with zeros without writing them, which keeps the
    // cases of 3 and 4 GiB quick.
    fs::resize_file(dir / name, size);
}

// Lowest byte first, whatever the byte order of the machine: Word(2) gives 02 00 00 00 and
// Word(0xC0000000) gives 00 00 00 C0.
std::string Word(uint32_t v) {
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
}

// Names and sizes of everything under a folder.
std::map<std::string, uintmax_t> Snapshot(const std::string& folder) {
    // The map is ordered by path, so two snapshots compare equal whatever order the folder was
    // listed in. Only sizes are kept: text replaced by other text of the same length goes
    // unnoticed, and a test that cares must read the file too.
    std::map<std::string, uintmax_t> out;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        out[e.path().string()] = e.is_regular_file() ? e.file_size() : 0;
    }
    return out;
}

// Each case spoils one file of an otherwise complete game folder. A code other than 0 means that
// the start must stop there; code 0 means that the game must log the trouble and still run to its
// normal end, as with an unreadable Hardware.INI or default profile.
TEST(Hostile, DataFilesThatAreNoFilesStopWithTheirCodes) {
    constexpr uint64_t k4GiB = uint64_t{4} << 30;
    // These 26 bytes, one word and 22 zeros, start both oversized profiles. The zeros are built by
    // count because a plain literal would end at its first zero.
    const std::string profile_head = Word(0x34524151) + std::string(22, '\0');
    struct Case {
        const char* what;
        std::function<void(TempDir&)> make;
        int code;                 // exit code, also in QARError.DAT when not 0
        const char* log_line;     // expected in QAR.LOG
    } cases[] = {
        {"engine archive is a folder", [](TempDir& d) { fs::remove(d / "Tarvo.BF"); d.Write("Tarvo.BF/x"); },
         200, "[Error] PC_CheckDataFiles() - 'Tarvo.BF' is not a regular file\r\n"},
        {"engine archive is a FIFO", [](TempDir& d) { MakeFifo(d, "Tarvo.BF"); }, 200,
         "[Error] PC_CheckDataFiles() - 'Tarvo.BF' is not a regular file\r\n"},
        {"engine archive missing", [](TempDir& d) { fs::remove(d / "Tarvo.BF"); }, 200,
         "[Error] PC_CheckDataFiles() - Unable to find the file 'Tarvo.BF'\r\n"},
        {"data pack is a folder", [](TempDir& d) { fs::remove(d / "QARData.BF"); d.Write("QARData.BF/x"); },
         300, "'QARData.BF' is not a regular file\r\n"},
        {"data pack is a FIFO", [](TempDir& d) { MakeFifo(d, "QARData.BF"); }, 300,
         "'QARData.BF' is not a regular file\r\n"},
        {"sound archive is a FIFO", [](TempDir& d) { MakeFifo(d, "Sound/Sound.FAT"); }, 400,
         "'Sound/Sound.FAT' is not a regular file\r\n"},
        {"local sound archive is a folder",
         [](TempDir& d) { fs::remove(d / "Sound/SoundLocal.FAT"); d.Write("Sound/SoundLocal.FAT/x"); }, 401,
         "'Sound/SoundLocal.FAT' is not a regular file\r\n"},
        {"local sound archive missing", [](TempDir& d) { fs::remove(d / "Sound/SoundLocal.BIG"); }, 401,
         "Unable to find the file 'Sound/SoundLocal.BIG'"},
        {"Hardware.INI is a FIFO", [](TempDir& d) { MakeFifo(d, "Hardware.INI"); }, 0,
         "Hardware.INI' is not a regular file\r\n"},
        {"Hardware.INI of 4 GiB", [](TempDir& d) { MakeSparse(d, "Hardware.INI", "[VIDEO]\n", k4GiB); },
         0, "Version: "},
        {"default profile is a FIFO", [](TempDir& d) { MakeFifo(d, "Profiles/DefaultProfile.DAT"); }, 0,
         "[Error] PCHD_LoadProfileFile() - Unable to open the profile file"},
        {"default profile of 3 GiB claimed by its first chunk",
         [&](TempDir& d) {
             // The middle word, 0xC0000000, is 3221225472, exactly the 3 GiB the file is given.
             // The claimed size is therefore not absurd beside the size of the file, and it is
             // also more than a signed 32-bit number can hold.
             MakeSparse(d, "Profiles/DefaultProfile.DAT", profile_head + Word(2) + Word(0xC0000000u) + Word(0),
                        uint64_t{3} << 30);
         },
         0, "[Error] PCHD_LoadProfileFile() - Invalid profile file"},
        {"default profile padded with zeros to 4 GiB",
         [&](TempDir& d) { MakeSparse(d, "Profiles/DefaultProfile.DAT", profile_head, k4GiB); }, 0,
         "[Error] PCHD_LoadProfileFile() - Invalid profile file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A folder the game is never told about. Its snapshot before and after the run shows
        // whether anything was added, removed or resized there.
        TempDir outside;
        outside.Write("keep.txt", "unchanged");
        GameFolder game;
        game.AddDataFiles();
        // Display modes to choose from once a default profile is written.
        qartools::WriteHardwareIni(game.dir() / "Hardware.INI", qartools::HardwareDesc::Typical());
        // The damage comes last: the Hardware.INI cases replace the file written just above, and
        // writing the good one afterwards would undo them.
        c.make(game.dir());
        // QAR is started directly here, so the test holds the mutex in the launcher's place.
        // Without it the game stops with code 101 before it reaches the files under test.
        auto launcher = Hold(game.runtime(), "QAR_Launcher");
        auto before = Snapshot(outside.path());
        ProcessResult r = RunQar(game);
        // An exit status has only 8 bits: 200 stays 200, 300 arrives as 44, 400 as 144 and 401 as
        // 145. The whole code is compared below through the error file.
        EXPECT_EQ(r.status, c.code % 256) << r.output << game.dir().Read("QAR.LOG");
        EXPECT_EQ(r.output.find("[timed out]"), std::string::npos);
        if (c.code) {
            EXPECT_EQ(game.ErrorFileCode(), c.code);
        }
        EXPECT_NE(game.dir().Read("QAR.LOG").find(c.log_line), std::string::npos) << game.dir().Read("QAR.LOG");
        EXPECT_EQ(Snapshot(outside.path()), before);
    }
}

// Opening a FIFO for reading normally waits for a writer, and none ever comes here. The game must
// notice this, log that the safe profile failed, and still finish its two frames with status 0.
TEST(Hostile, ASafeProfileThatIsAFifoIsSkipped) {
    GameFolder game;
    game.AddDataFiles();
    MakeFifo(game.dir(), "Profiles/SafeProfile.DAT");
    auto launcher = Hold(game.runtime(), "QAR_Launcher");
    ProcessResult r = RunQar(game, {}, {"-safe"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(game.dir().Read("QAR.LOG").find("[Error] Error while loading the safe mode profile"),
              std::string::npos);
}

// An arena of 1 is too small for the start, which must end with a message and a code and not with
// a crash.
TEST(Hostile, TooSmallAnArenaEndsOnTheNotEnoughMemoryPath) {
    GameFolder game;
    game.AddDataFiles();
    auto launcher = Hold(game.runtime(), "QAR_Launcher");
    ProcessResult r = RunQar(game, {{"QAR_ARENA_MB", "1"}});
    EXPECT_EQ(r.status, 255) << r.output;
    EXPECT_NE(r.output.find("Error detected: There is not enough memory!"), std::string::npos) << r.output;
    // The error file holds the code as four bytes, and -1 is FF in each of them. The same -1 gives
    // the status 255 above, its low 8 bits.
    EXPECT_EQ(game.dir().Read("QARError.DAT"), std::string(4, '\xFF'));
}

// Exit status of a child that could not give up root's right to read any file.
constexpr int kCannotDropOverride = 126;

TEST(Hostile, AFileExceptionAtStartUpEndsOnTheErrorPath) {
    GameFolder game;
    game.AddDataFiles();
    // With mode 0 the archive is still there and still a regular file, so the check that ends with
    // code 200 lets it pass. The failure comes later, when the file is opened, and takes the
    // exception path with status 255.
    chmod((game.dir() / "Tarvo.BF").c_str(), 0);
    auto launcher = Hold(game.runtime(), "QAR_Launcher");
    // Permissions do not bind root: the game runs without the capabilities
    // that let it read a file regardless of its mode.
    auto drop_override = [] {
        // An ordinary user is bound by the file mode already and has nothing to give up.
        if (geteuid() != 0) return;
        // Root gains its capabilities anew when a program is executed, limited by the bounding
        // set. Dropping both from that set is therefore what keeps them from the game. Either one
        // alone would be enough to read the archive.
        if (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
            prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0) {
            // _exit and not exit, so that the child does not run the exit handlers or flush the
            // buffers it shares with the test program.
            _exit(kCannotDropOverride);
        }
    };
    ProcessResult r = testsupport::RunProcess(game.path() + "/QAR", {}, game.path(),
                                              game.Env({{"QAR_FRAMES", "2"}}), kTimeout, drop_override);
    // Must come before the status check: where the capabilities cannot be dropped the game was not
    // started as intended, and 126 would look like a wrong exit code.
    if (r.status == kCannotDropOverride) GTEST_SKIP() << "cannot give up reading files regardless of mode";
    EXPECT_EQ(r.status, 255) << r.output;
    EXPECT_NE(r.output.find("Error detected: Unable to open file"), std::string::npos) << r.output;
}

// The launcher itself is started here, with QAR_RUNTIME_DIR naming a folder it must not accept. It
// has to end with status 1, say which problem it found, and leave the folder behind the link as it
// was.
TEST(Hostile, UnsafeRuntimeFoldersAreRefused) {
    struct Case {
        const char* what;
        std::function<std::string(TempDir& runtime_parent, TempDir& victim)> make;
        const char* problem;
    } cases[] = {
        {"a link to another folder",
         [](TempDir& parent, TempDir& victim) {
             // The link target is a proper folder of the same user, so only a check of the link
             // itself can tell the difference.
             fs::create_directory_symlink(victim.path(), parent / "run");
             return parent / "run";
         },
         "not a folder"},
        {"a folder others may enter",
         [](TempDir& parent, TempDir&) {
             fs::create_directory(parent / "run");
             // The mode is set separately because the one given at creation is cut by the umask.
             // 0755 lets group and others list and enter the folder.
             chmod((parent / "run").c_str(), 0755);
             return parent / "run";
         },
         "open to other users"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir parent, victim;
        // Has the name of the launcher's own mutex file, so a launcher that followed the link
        // would come upon this very file.
        victim.Write("QAR_Launcher.mutex", "the victim's");
        std::string runtime = c.make(parent, victim);
        GameFolder game;
        game.AddDataFiles();
        auto before = Snapshot(victim.path());
        ProcessResult r = testsupport::RunProcess(game.path() + "/TarvoOfOstrel", {}, game.path(),
                                                  {{"QAR_HEADLESS", "1"}, {"QAR_RUNTIME_DIR", runtime}},
                                                  kTimeout);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("unsafe runtime folder"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(c.problem), std::string::npos) << r.output;
        EXPECT_EQ(Snapshot(victim.path()), before);
        // The snapshot compares sizes only; reading the text also catches a rewrite of the same
        // length.
        EXPECT_EQ(victim.Read("QAR_Launcher.mutex"), "the victim's");
    }
}

// Links wait under the names of the game's own events and mutex. Opening one as an ordinary file
// would reach the target, whose text must be the same at the end. QAR_Launcher gets no link,
// because the test has to hold that mutex for the game to start.
TEST(Hostile, NamedObjectsNeverFollowLinks) {
    TempDir victim;
    victim.Write("target", "the victim's");
    GameFolder game;
    game.AddDataFiles();
    for (const char* name : {"QAR_Watchdog.event", "QAR_Watchdog_PAUSE.event", "QAR_Game.mutex"}) {
        fs::create_symlink(victim / "target", fs::path(game.runtime()) / name);
    }
    auto launcher = Hold(game.runtime(), "QAR_Launcher");
    ProcessResult r = RunQar(game);
    // The game's own mutex cannot be made there: the game runs without it.
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_NE(game.dir().Read("QAR.LOG").find("SingleApp Mutex Creation Failed"), std::string::npos);
    EXPECT_EQ(victim.Read("target"), "the victim's");
}

// Two calls with different values of XDG_RUNTIME_DIR must name the same folder; otherwise two
// copies started from different sessions would not see each other's named objects.
TEST(Hostile, TheRuntimeFolderIsTheSameWhateverTheEnvironment) {
    unsetenv("QAR_RUNTIME_DIR");
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    // Copied at once, because the pointer from getenv may no longer be valid after setenv changes
    // the variable.
    std::string saved = xdg ? xdg : "";
    TempDir elsewhere;
    setenv("XDG_RUNTIME_DIR", elsewhere.path().c_str(), 1);
    std::string with = plat::RuntimeFolder();
    unsetenv("XDG_RUNTIME_DIR");
    std::string without = plat::RuntimeFolder();
    // Put back before the first ASSERT, which would leave the test and skip it.
    if (xdg) setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
    ASSERT_FALSE(with.empty());
    EXPECT_EQ(with, without);
    struct stat st{};
    // lstat does not follow a link, so a link to a folder fails the next check, where stat would
    // let it pass.
    ASSERT_EQ(lstat(with.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());
}

// The first copy runs in a forked child and is killed at the end; the second is refused with code
// 100. The refusal must show in the output and the error file of the second, and not in the log
// that belongs to the first.
TEST(Hostile, ASecondCopyLeavesTheRunningGamesLogAlone) {
    GameFolder game;
    game.AddDataFiles();
    auto launcher = Hold(game.runtime(), "QAR_Launcher");
    pid_t pid = fork();
    if (pid == 0) {
        setenv("QAR_HEADLESS", "1", 1);
        setenv("QAR_RUNTIME_DIR", game.runtime().c_str(), 1);
        // A failed chdir or execl must end the child here, or it would go on as a second test
        // program.
        if (chdir(game.path().c_str()) != 0) _exit(127);
        execl((game.path() + "/QAR").c_str(), "QAR", nullptr);
        _exit(127);
    }
    // Running once the crash marker is there (and its log with it).
    for (int i = 0; i < 1000 && !game.dir().Exists("TarvoSM"); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(game.dir().Exists("TarvoSM"));
    const std::string log = game.dir().Read("QAR.LOG");
    struct stat before{};
    ASSERT_EQ(stat((game.dir() / "QAR.LOG").c_str(), &before), 0);

    ProcessResult second = RunQar(game);
    // The first copy has no frame limit and would not end by itself. SIGKILL leaves it no chance
    // to write more, so the log can be compared at rest, and waitpid collects the dead child.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);

    EXPECT_EQ(second.status, 100) << second.output;
    EXPECT_NE(second.output.find("The game is already running"), std::string::npos);
    EXPECT_EQ(game.ErrorFileCode(), 100);
    struct stat after{};
    ASSERT_EQ(stat((game.dir() / "QAR.LOG").c_str(), &after), 0);
    // The same inode means that the log was not deleted and made anew. A log emptied in place
    // would keep its inode, but fails the next check.
    EXPECT_EQ(after.st_ino, before.st_ino);
    // Only the beginning is compared, since the first copy may have logged more between the first
    // reading and its end.
    EXPECT_EQ(game.dir().Read("QAR.LOG").substr(0, log.size()), log);
    EXPECT_EQ(game.dir().Read("QAR.LOG").find("The game is already running"), std::string::npos);
}

TEST(Hostile, FrameLimitsThatAreNoPositiveNumbersAreRefused) {
    GameFolder game;
    game.AddDataFiles();
    auto launcher = Hold(game.runtime(), "QAR_Launcher");
    // Covers text without digits, zero, a negative number, a variable that is set but empty,
    // digits followed by a letter, and a number too large for 32 bits. None may be read as "no
    // limit", which would leave the game running until the timeout.
    for (const char* value : {"abc", "0", "-5", "", "12x", "99999999999"}) {
        SCOPED_TRACE(value);
        ProcessResult r = testsupport::RunProcess(game.path() + "/QAR", {}, game.path(),
                                                  game.Env({{"QAR_FRAMES", value}}), kTimeout);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find("QAR_FRAMES must be a positive number of frames"), std::string::npos)
            << r.output;
    }
    // The same folder with a proper limit runs to its end, so the refusals above were due to the
    // value alone.
    ProcessResult ok = RunQar(game, {{"QAR_FRAMES", "3"}});
    EXPECT_EQ(ok.status, 0) << ok.output;
}

// The game's own folder is taken as it is, whatever its name holds.
TEST(Hostile, TheGameFolderIsUsedAsItIs) {
    struct Case {
        const char* what;
        // Returns a path that does not exist yet but whose parent does; the loop below creates the
        // last folder itself.
        std::function<std::string(GameFolder&)> place;  // the folder to run in
    } cases[] = {
        {"a backslash in its name",
         [](GameFolder& g) { return g.path() + "/in\\side"; }},
        {"a path of 400 characters",
         [](GameFolder& g) {
             // Each round adds a slash and 60 letters, 61 characters, until the path has at least
             // 400. No single name comes near the usual limit of 255, so only the length of the
             // whole is unusual.
             std::string deep = g.path();
             while (deep.size() < 400) deep += "/" + std::string(60, 'd');
             fs::create_directories(fs::path(deep).parent_path());
             return deep;
         }},
        {"an empty sibling differing only in case",
         [](GameFolder& g) {
             // Two names that differ only in case: a lookup that ignores case could settle on the
             // empty "game" instead of "Game".
             fs::create_directory(g.path() + "/game");
             return g.path() + "/Game";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameFolder game;
        game.AddDataFiles();
        qartools::WriteHardwareIni(game.dir() / "Hardware.INI", qartools::HardwareDesc::Typical());
        fs::create_directory(game.dir() / "Profiles");
        const std::string folder = c.place(game);
        fs::create_directory(folder);
        for (const auto& e : fs::directory_iterator(game.path())) {
            const std::string name = e.path().filename().string();
            // Skips the folders the cases make, among them the top one of the deep path, which
            // starts with 'd'. A folder cannot be moved into itself. The rest of the game moves
            // into the new folder.
            if (name == "in\\side" || name == "Game" || name == "game" || name[0] == 'd') continue;
            fs::rename(e.path(), folder + "/" + name);
        }
        auto before = Snapshot(game.path());
        auto launcher = Hold(game.runtime(), "QAR_Launcher");
        ProcessResult r = testsupport::RunProcess(folder + "/QAR", {}, folder, game.Env({{"QAR_FRAMES", "2"}}),
                                                  kTimeout);
        EXPECT_EQ(r.status, 0) << r.output;
        EXPECT_TRUE(fs::is_regular_file(folder + "/Profiles/DefaultProfile.DAT"));
        // Nothing appeared beside the folder.
        for (const auto& e : fs::directory_iterator(game.path())) {
            // A path taken wrongly leaves its trace here: if the backslash were read as a
            // separator, "in\side" would become a folder "in", and that name is not on the list.
            const std::string name = e.path().filename().string();
            EXPECT_TRUE(name == "in\\side" || name == "Game" || name == "game" || name[0] == 'd') << name;
        }
    }
}

// A small shell script takes the place of the game and kills itself by signal, so the launcher's
// report can be tested without a real crash. Its status follows the shell's custom of 128 plus the
// signal: 139 for SIGSEGV and 134 for SIGABRT.
TEST(Launcher, SaysHowTheGameEnded) {
    struct Case {
        const char* what;
        const char* program;  // the QAR the launcher finds; null: none
        int status;
        const char* message;
    } cases[] = {
        {"killed by a signal", "#!/bin/sh\nkill -SEGV $$\n", 128 + SIGSEGV, "the game was ended by signal 11 ("},
        {"aborted", "#!/bin/sh\nkill -ABRT $$\n", 128 + SIGABRT, "the game was ended by signal 6 ("},
        {"no program", nullptr, 1, "the game could not be started"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameFolder game;
        fs::remove(game.dir() / "QAR");
        if (c.program) {
            game.dir().Write("QAR", c.program);
            // The launcher has to execute the script, and a freshly written file does not normally
            // carry that right.
            fs::permissions(game.dir() / "QAR", fs::perms::owner_all);
        }
        ProcessResult r = game.RunLauncher();
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
        // A program that started and then died must not also be reported as one that never
        // started.
        if (c.program) {
            EXPECT_EQ(r.output.find("could not be started"), std::string::npos) << r.output;
        }
    }
}

}  // namespace
