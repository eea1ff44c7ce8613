// A damaged save loaded from the title scene's load page, in the folder
// `make run` builds: the load fails, its box says the save's data is not
// valid, and its "OK" brings back the load page over the main page.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PCShell/PCgamesettings.h"
#include "PCShell/PCprofiles.h"
#include "PCShell/PCsaves.h"
#include "Platform/Kernel/Kernel.h"
#include "SampleFolder.h"

namespace sampletest {
namespace {

// The profile "Hero1" with one save, made in the game's folder by the shell's
// own profile and save code; then the save's header checksum is changed.
void MakeDamagedSave(const std::filesystem::path& game) {
    const std::string previous = plat::CurrentFolder();
    ASSERT_TRUE(plat::SetCurrentFolder(game.string()));
    PC_CreateGameSettings();
    PCHD_FreeProfiles();
    const int added = PCHD_AddProfile(u"Hero1");
    const bool selected = PCHD_SelectProfile(u"Hero1");
    std::vector<uint8_t> state(PCHD_SAVE_DATA_SIZE, 7);
    const bool saved = selected && PCHD_SaveGame(-1, 1, state.data(), PCHD_SAVE_DATA_SIZE);
    PCHD_SelectProfile(nullptr);
    PCHD_FreeSaveList();
    PCHD_FreeProfiles();
    PC_DestroyGameSettings();
    plat::SetCurrentFolder(previous);
    ASSERT_EQ(added, 0);
    ASSERT_TRUE(saved);
    std::filesystem::path save;
    for (const auto& e : std::filesystem::directory_iterator(game / "Profiles/Hero1"))
        if (e.path().extension() == ".SAV") save = e.path();
    ASSERT_FALSE(save.empty());
    std::fstream f(save, std::ios::in | std::ios::out | std::ios::binary);
    f.seekg(28);
    const char was = static_cast<char>(f.get());
    f.seekp(28);
    f.put(static_cast<char>(~was));
}

TEST(SampleFailedLoad, ADamagedSavesLoadShowsItsBoxThenTheLoadPageOverTheMainPage) {
    static RoadFolder folder;
    ASSERT_EQ(folder.made.status, 0) << folder.made.output;
    const std::filesystem::path game = folder.dir / "game";
    std::filesystem::remove_all(game / "Profiles");
    std::filesystem::create_directories(game / "Profiles");
    MakeDamagedSave(game);
    if (HasFatalFailure()) return;

    // 440: the load page; 560: the failure's box; 640: the load page again.
    testsupport::TempDir runtime;
    const testsupport::ProcessResult r =
        testsupport::RunProcess(game / "TarvoOfOstrel", {}, game,
                                {{"QAR_HEADLESS", "1"},
                                 {"QAR_FRAMES", "760"},
                                 {"QAR_SCREENSHOT_AT", "440,560,640"},
                                 {"QAR_RUNTIME_DIR", runtime.path()},
                                 {"QAR_INPUT_SCRIPT", ManifestDir() + "/failed-load.input"}});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string log = folder.dir.Read("game/QAR.LOG");
    if (const char* keep = std::getenv("QAR_TEST_IMAGES")) {
        for (size_t i = 0; i < 3; ++i)
            if (std::filesystem::exists(game / ("Screenshot000" + std::to_string(i) + ".BMP")))
                std::filesystem::copy_file(game / ("Screenshot000" + std::to_string(i) + ".BMP"),
                                           std::string(keep) + "/failed-load-" + std::to_string(i) + ".bmp",
                                           std::filesystem::copy_options::overwrite_existing);
    }
    std::vector<Screenshot> shots(3);
    for (size_t i = 0; i < shots.size(); ++i)
        ASSERT_TRUE(shots[i].Load(folder.dir.Read("game/Screenshot000" + std::to_string(i) + ".BMP"))) << i;

    // The save was read and refused for its data, not for want of a file.
    EXPECT_NE(log.find("[Error] PCHD_LoadGame() - Invalid game data ("), std::string::npos) << log;
    // The profile page, the main page, the load page; the failure's box (the
    // box of the invalid data, an OK box); then the main page and the load
    // page over it, and nothing after.
    EXPECT_EQ(PagesShown(log), (std::vector<std::string>{"P_ProfileMenu", "P_MainMenu", "P_LoadSavedGame",
                                                         "P_MessageBoxOK", "P_MainMenu", "P_LoadSavedGame"}))
        << log;
    // The box's panel differs from the load page's; the load page comes back
    // as it was.
    EXPECT_GT(shots[1].Change(shots[0], 192, 60, 608, 525, 2), 0.02);
    EXPECT_LT(shots[2].Change(shots[0], 192, 60, 608, 525, 2), shots[2].Change(shots[1], 192, 60, 608, 525, 2));
    EXPECT_FALSE(std::filesystem::exists(game / "QARError.DAT"));
}

}  // namespace
}  // namespace sampletest
