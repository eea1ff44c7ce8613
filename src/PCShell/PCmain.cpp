#include "PCShell/PCmain.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <utility>
#include <new>

#include "Extern/Base/common/src/base/exception.h"
#include "Extern/Base/common/src/base/filemanager.h"
#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGopen.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGread.h"
#include "Libraries/ENGine/Sources/ENGine/ENGinit.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "PCShell/PCdatapack.h"
#include "PCShell/PCgamesettings.h"
#include "PCShell/PClocalsettings.h"
#include "PCShell/PClog.h"
#include "PCShell/PCexit.h"
#include "PCShell/PCwindow.h"
#include "PCShell/PCprofiles.h"
#include "PCShell/PCtimer.h"
#include "PCShell/PCwatchdog.h"
#include "Platform/Input/InputScript.h"
#include "Platform/Kernel/Files.h"
#include "Platform/Kernel/Kernel.h"
#include "Platform/Window/MessageBox.h"
#include "PCShell/PCvideo.h"
#include "PCShell/PCvideoplayer.h"

uint8_t PC_gb_SafeMode = 0;
char PC_gac_MoviePrefix[7] = {};

namespace {

constexpr const char* kCaption = "Tarvo of Ostrel";
constexpr const char* kCrashMarker = "TarvoSM";
// No room limits the folder's path.
std::string g_current_dir;
bool g_current_dir_read = false;
// "QAR_Game", held from start-up to shutdown.
std::unique_ptr<SingleAppMutex> g_game_mutex;

void WriteBanner() {
    plat::LocalTime t = plat::GetLocalTime();
    const char* dashes = "-----------------------------------------------------------------------";
    PC_LogPrintf("%s\n", dashes);
    PC_LogPrintf("- Tarvo Of Ostrel : The Kelmarin started on %hu-%02hu-%02hu at %hu:%02hu:%02hu\n",
                 t.year, t.month, t.day, t.hour, t.minute, t.second);
    PC_LogPrintf("%s\n", dashes);
    PC_LogPrintf("\n");
}

// The command line switch is looked for among the arguments only, so that a
// folder named like it cannot turn safe mode on.
bool CommandLineHasSafe() {
    const auto& args = plat::CommandLineArgs();
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i].find("-safe") != std::string::npos) return true;
    }
    return false;
}

// A data file must be a regular file: a folder of that name passes the file
// manager's existence test but can never be opened as one, and a FIFO would
// hold the game in its open. The file is named in the log, and what stands in
// its place when it is not a file.
bool DataFileExists(const char* path) {
    if (PC_GetFileManager()->FileExists(path) && plat::FileExists(path)) return true;
    if (plat::EntryExists(path)) {
        PC_LogPrintf("[Error] PC_CheckDataFiles() - '%s' is not a regular file\n", path);
    } else {
        PC_LogPrintf("[Error] PC_CheckDataFiles() - Unable to find the file '%s'\n", path);
    }
    return false;
}

// An exception of the base library that reaches the shell ends the run the
// way a fatal condition does: logged, shown, and the exit code written to
// QARError.DAT, instead of an abort.
void ReportFatalException(const char* text) {
    PC_LogPrintf("[Fatal] PC_WinMain() - %s\n", text);
    plat::MessageBox(text, "Error detected", plat::MbButtons::Ok, plat::MbIcon::Error);
    PC_SetExitCode(PC_EXIT_FATAL);
}

// Runs one stage of the process, turning what it throws into the fatal end.
template <typename Stage>
void RunGuarded(Stage stage) {
    try {
        stage();
    } catch (const zun::Exception& e) {
        ReportFatalException(e.GetMessage());
    } catch (const std::bad_alloc&) {
        ReportFatalException(kNotEnoughMemory);
    } catch (const std::exception& e) {
        ReportFatalException(e.what());
    }
}

// A whole number from 1 to 2^32 - 1, digits only.
bool ParseFrameLimit(const char* text, uint32_t& limit) {
    uint64_t value = 0;
    if (!*text) return false;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + static_cast<uint64_t>(*p - '0');
        if (value > UINT32_MAX) return false;
    }
    if (value == 0) return false;
    limit = static_cast<uint32_t>(value);
    return true;
}

// The input script QAR_INPUT_SCRIPT names, read before the start changes
// folder so that a relative name means what it meant to the caller.
std::unique_ptr<plat::input::InputScript> g_input_script;

void ReportDroppedInput(const plat::input::InputScript& script, const plat::input::ScriptNote& note) {
    PC_LogPrintf("[Warning] Input script '%s' line %u: %s\n", script.name.c_str(), note.line, note.problem.c_str());
}

// Its lines left out go to the log; it plays from the first frame on.
void StartInputScript() {
    if (!g_input_script) return;
    for (const plat::input::ScriptNote& note : g_input_script->notes) {
        PC_LogPrintf("[Error] Input script '%s' line %u: %s\n", g_input_script->name.c_str(), note.line,
                     note.problem.c_str());
    }
    plat::input::PlayInputScript(std::move(*g_input_script), ReportDroppedInput);
    g_input_script.reset();
}

// A damaged engine archive at start-up ends the run as the other data files
// do (logged, shown, its code in QARError.DAT, shut down) rather than
// through the engine's assertion, which would skip the shutdown.
[[noreturn]] void ThrowArchiveFailure(const char*, int, const char*, const char* message, const char* detail) {
    char text[512];
    ERR_FormatAssertText(text, sizeof text, message, detail);
    throw zun::Exception(text);
}

void OpenEngineArchive() {
    struct Handler {
        Handler() { BIG_SetFailureHandler(ThrowArchiveFailure); }
        ~Handler() { BIG_SetFailureHandler(nullptr); }
    } handler;
    BIG_Open("Tarvo.BF");
}

void CreateCrashMarker() {
    plat::File f;
    f.Open(kCrashMarker, plat::FileAccess::Write, plat::FileDisposition::CreateAlways);
}

}  // namespace

FileManager* PC_GetFileManager() { return FileManager::GetInstance(); }

void PC_CheckDataFiles() {
    if (!DataFileExists("QARData.BF")) {
        PC_SetExitCode(PC_EXIT_NO_DATA_PACK);
        return;
    }
    if (!DataFileExists("Sound/Sound.BIG") || !DataFileExists("Sound/Sound.FAT")) {
        PC_SetExitCode(PC_EXIT_NO_SOUND_ARCHIVE);
        return;
    }
    if (!DataFileExists("Sound/SoundLocal.BIG") || !DataFileExists("Sound/SoundLocal.FAT")) {
        PC_SetExitCode(PC_EXIT_NO_LOCAL_SOUND_ARCHIVE);
        return;
    }
    PC_CreateDataPack("QARData");
}

bool PC_LastRunCrashed() {
    plat::File f;
    return f.Open(kCrashMarker, plat::FileAccess::Read, plat::FileDisposition::OpenExisting);
}

bool PC_IsSafeMode() {
    return PC_gb_SafeMode != 0;
}

void PC_ClearSafeMode() {
    PC_gb_SafeMode = 0;
}

const char* PC_GetCurrentDir() {
    if (!g_current_dir_read) {
        g_current_dir = plat::CurrentFolder();
        if (g_current_dir == "/") g_current_dir.clear();
        g_current_dir_read = true;
    }
    return g_current_dir.c_str();
}

void PC_Startup() {
    if (!PC_GetWatchdog().IsPaused()) PC_GetWatchdog().Pause();
    // A copy started while the game runs stops below with 100; the running
    // game's log is its own, so this copy neither deletes nor reopens it.
    bool game_running = plat::NamedMutex::Exists("QAR_Game");
    if (!game_running) plat::DeleteFile("QAR.LOG");
    plat::DeleteFile("QARError.DAT");
    std::memcpy(PC_gac_MoviePrefix, "Video\\", 7);
    if (!game_running) {
        PC_OpenLog();
        WriteBanner();
    }
    // Before the input manager looks for controllers: the script's pads are among them.
    StartInputScript();

    PC_CheckDataFiles();
    if (PC_GetExitCode()) return;

    // The mutex stays held until shutdown, so that it marks a running game.
    g_game_mutex = std::make_unique<SingleAppMutex>("QAR_Game");
    if (g_game_mutex->AlreadyExisted()) {
        plat::MessageBox("The game is already running", kCaption, plat::MbButtons::Ok,
                         plat::MbIcon::Error);
        PC_SetExitCode(PC_EXIT_ALREADY_RUNNING);
        return;
    }
    if (!plat::NamedMutex::Exists("QAR_Launcher")) {
        plat::MessageBox("You must start the game with TarvoOfOstrel.EXE", kCaption,
                         plat::MbButtons::Ok, plat::MbIcon::Error);
        PC_SetExitCode(PC_EXIT_NO_LAUNCHER);
        return;
    }

    LOA_gb_DynamicLoading = 1;

    if (!PC_CreateLocalSettings()) {
        PC_LogPrintf("Unable to initialize the local settings manager\n");
        PC_SetExitCode(PC_EXIT_SETTINGS_OR_INPUT);
        return;
    }

    ENG_InitModules();
    if (PC_GetExitCode()) return;

    PC_CreateGameSettings();
    PC_GetGameSettings()->LoadHardwareIni();

    if (CommandLineHasSafe()) {
        PC_LogPrintf("Running with the -safe command line\n");
        PC_gb_SafeMode = 1;
    } else if (PC_LastRunCrashed()) {
        PC_LogPrintf("Last execution crashed: ");
        plat::MbResult answer = plat::MessageBox(PC_GetLocalSettings()->GetString("Messages", "SafeMode"),
                                                 kCaption, plat::MbButtons::YesNo,
                                                 plat::MbIcon::Question);
        if (answer == plat::MbResult::Yes) {
            PC_LogPrintf("User choosed to load the safe mode profile\n");
            PC_gb_SafeMode = 1;
        } else {
            PC_LogPrintf("User choosed not to load the safe mode profile\n");
        }
    }

    CreateCrashMarker();

    if (!DataFileExists("Tarvo.BF")) {
        PC_SetExitCode(PC_EXIT_NO_ENGINE_ARCHIVE);
        return;
    }
    LOA_SetRedirectIndex(4);
    OpenEngineArchive();

    PCHD_LoadDefaultProfile();
    if (PC_gb_SafeMode) PCHD_LoadSafeProfile();

    PC_CreateMainWindow();
    if (PC_GetExitCode()) return;

    PCVideoPlayer::GetInstance()->OpenLogos();

    ENG_InitEngine();
    if (PC_GetExitCode()) return;

    PCHD_LoadDefaultProfile();
    if (PC_gb_SafeMode) PCHD_LoadSafeProfile();

    PC_StartWatchdogTimer();
    PC_GetWatchdog().Resume();
}

void PC_Shutdown() {
    PC_GetWatchdog().Pause();
    PC_KillWatchdogTimer();
    if (PC_GetExitCode() == 0) PCHD_SaveDefaultProfile();
    PCVideoPlayer::Destroy();
    PC_DestroyGameSettings();
    PC_DestroyLocalSettings();
    ENG_CloseEngine();
    ENG_CloseInterface();
    PC_DestroyDataPack();
    BIG_Close();
    LOA_InitKeyIndexTable(0);  // the stream size table its open read
    PC_DestroyMainWindow();
    plat::input::StopInputScript();
    plat::DeleteFile(kCrashMarker);
    g_game_mutex.reset();
}

int PC_WinMain(int argc, char** argv) {
    // Before the window layer starts, so that its library keeps its own
    // handlers out: a termination signal closes the game as its window would.
    plat::InstallTerminationRequest();
    plat::SetCommandLine(argc, argv);
    if (const char* script = std::getenv("QAR_INPUT_SCRIPT"); script && *script) {
        g_input_script = std::make_unique<plat::input::InputScript>();
        if (!plat::input::LoadInputScript(script, *g_input_script)) {
            std::fprintf(stderr, "QAR: QAR_INPUT_SCRIPT names '%s', which cannot be read\n", script);
            g_input_script.reset();
            return 1;
        }
    }
    std::string folder = plat::ProgramFolder();
    if (!folder.empty()) plat::SetCurrentFolder(folder);

    if (plat::IsHeadless()) {
        // Before anything keeps time: the sound's device and timers are made
        // on the clock they start with.
        PCTimer_UseFixedStep();
        if (const char* frames = std::getenv("QAR_FRAMES")) {
            uint32_t limit = 0;
            if (!ParseFrameLimit(frames, limit)) {
                std::fprintf(stderr, "QAR: QAR_FRAMES must be a positive number of frames, not '%s'\n", frames);
                return 1;
            }
            ENG_SetFrameLimit(limit);
        }
    }

    RunGuarded([] {
        PC_Startup();
        if (PC_GetExitCode() == 0) ENG_MainLoop();
    });
    RunGuarded(PC_Shutdown);
    return PC_gi_ExitCode;
}
