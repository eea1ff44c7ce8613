/*
 * Gives the tests of the program one temporary game folder and a clean shell state for each test.
 * A global environment creates the folder and makes it the working folder before the first test;
 * the fixture then empties it and resets the shell's globals around every test. The file helpers
 * resolve their paths against that same folder, and the log helpers read the log back through
 * them.
 */
#include "SettingsFixture.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include <SDL.h>

#include "Source/PCGraphics/PCRender.h"
#include "PCShell/PCdatapack.h"
#include "PCShell/PCexit.h"
#include "PCShell/PCgamesettings.h"
#include "PCShell/PCinput.h"
#include "PCShell/PClocalsettings.h"
#include "PCShell/PClog.h"
#include "PCShell/PCmain.h"
#include "PCShell/PCprofiles.h"
#include "PCShell/PCsaves.h"
#include "PCShell/PCwindow.h"
#include "Libraries/Sdk/Sources/INOut/INOjoystick.h"
#include "Platform/Kernel/Files.h"
#include "fixtures/TestSupport.h"

namespace fs = std::filesystem;

namespace {

// Empty until the environment has been set up, which the fixture's SetUp asserts before it deletes
// anything.
fs::path g_folder;

class GameFolderEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        dir_ = std::make_unique<testsupport::TempDir>();
        g_folder = dir_->path();
        fs::current_path(g_folder);
    }
    void TearDown() override {
        // Leaves the folder before it is released, since some platforms refuse to remove a working
        // folder.
        fs::current_path(fs::temp_directory_path());
        dir_.reset();
    }

private:
    std::unique_ptr<testsupport::TempDir> dir_;
};

// Registered during static initialisation, before the tests run; GoogleTest owns and deletes the
// object.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new GameFolderEnvironment);

}  // namespace

void UseLiveInputManager() {
    // The setup is done once per process; later calls only restore the bindings.
    if (!PC_gst_InputManager.IsInitialised()) {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = 6;
        desc.nbuttons = 16;
        desc.nhats = 1;
        desc.vendor_id = 0x045E;
        desc.product_id = 0x028E;
        ASSERT_GE(SDL_JoystickAttachVirtualEx(&desc), 0) << SDL_GetError();
        // The window's display opens the renderer's device, whose check
        // writes a capability bit; the settings start without a device and
        // with their own capabilities, and the tests that need one make it.
        const uint32_t caps = PC_GetGameSettings() ? PC_GetGameSettings()->m.ul_Capabilities : 0;
        if (!PC_gh_MainWnd) PC_CreateMainWindow();
        ASSERT_NE(PC_gh_MainWnd, nullptr);
        Xbox_l_Close(nullptr);
        if (PC_GetGameSettings()) PC_GetGameSettings()->m.ul_Capabilities = caps;
        INO_InitInput(PC_gh_MainWnd);
    }
    // Runs on each call, so bindings changed by one test do not reach the next.
    PC_gst_InputManager.SetDefaultBindings();
}

void GameFolderTest::SetUp() {
    ASSERT_FALSE(g_folder.empty());
    fs::current_path(g_folder);
    // Owner rights are added first so that a folder a test made read-only can still be emptied.
    for (const auto& entry : fs::directory_iterator(g_folder)) {
        fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(entry.path());
    }
    PC_gi_ExitCode = 0;
    PC_gb_SafeMode = 0;
    PCHD_FreeProfiles();
    PCHD_FreeSaveList();
    // The settings must exist before the input manager is made, because that step saves and
    // restores their capabilities.
    PC_CreateGameSettings();
    UseLiveInputManager();
    PC_OpenLog();
}

void GameFolderTest::TearDown() {
    // A test that stopped early may have left a fault armed, so it is cleared before the shutdown
    // calls.
    plat::InjectWriteFault(-1);
    PC_CloseLog();
    PC_DestroyGameSettings();
    PC_DestroyLocalSettings();
    PC_DestroyDataPack();
    PCHD_FreeProfiles();
    PCHD_FreeSaveList();
}

std::string GameFolderTest::Path(const std::string& rel) {
    return (g_folder / rel).string();
}

void GameFolderTest::Write(const std::string& rel, const qartools::Bytes& bytes) {
    fs::path p = g_folder / rel;
    fs::create_directories(p.parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete on return.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                             static_cast<std::streamsize>(bytes.size()));
}

void GameFolderTest::Write(const std::string& rel, const std::string& text) {
    Write(rel, qartools::ToBytes(text));
}

bool GameFolderTest::Exists(const std::string& rel) {
    return fs::exists(g_folder / rel);
}

// A missing file gives empty bytes, just like an empty one; use Exists to tell them apart.
qartools::Bytes GameFolderTest::Read(const std::string& rel) {
    std::ifstream in(g_folder / rel, std::ios::binary);
    return qartools::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string GameFolderTest::Log() {
    qartools::Bytes b = Read("QAR.LOG");
    std::string out;
    for (size_t i = 0; i < b.size(); ++i) {
        // Drops a carriage return only before a line feed; a lone one stays.
        if (b[i] == '\r' && i + 1 < b.size() && b[i + 1] == '\n') continue;
        out += static_cast<char>(b[i]);
    }
    return out;
}

size_t GameFolderTest::LogCount(const std::string& text) {
    std::string log = Log();
    size_t n = 0;
    // Moves on by one character, so overlapping matches count: "aa" is found twice in "aaa".
    for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
    return n;
}
