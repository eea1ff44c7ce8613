// The settings and profile steps of the game's start-up and shutdown, run in
// a game folder through the launcher.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "DataPackWriter.h"
#include "HardwareIniWriter.h"
#include "ProfileWriter.h"
#include "fixtures/GameFolder.h"

using testsupport::GameFolder;

namespace {

std::string Text(const qartools::Bytes& b) {
    return std::string(b.begin(), b.end());
}

qartools::Bytes FullScreenDefaultProfile(int32_t w, int32_t h, int32_t immediate = 1,
                                         int32_t eax = 1, int32_t colour_diffusion = 1) {
    GameSettingsVideo v = qartools::DefaultVideo();
    v.l_Width = w;
    v.l_Height = h;
    v.al_Option[GSM_OPT_IMMEDIATE] = immediate;
    v.al_Option[GSM_OPT_COLOR_DIFFUSION] = colour_diffusion;
    GameSettingsAudio a = qartools::DefaultAudio();
    a.af_Volume[1] = 0.5f;
    a.l_EAX = eax;
    return qartools::ProfileFile{0x34524151, u"Default",
                                 {{2, qartools::VideoChunkBody(v)}, {4, qartools::AudioChunkBody(a)}}}
        .Build();
}

}  // namespace

TEST(StartupSettings, NormalRunWritesTheDefaultProfile) {
    GameFolder game;
    game.AddDataFiles();
    qartools::WriteHardwareIni(game.dir() / "Hardware.INI", qartools::HardwareDesc::Typical());
    game.dir().Write("Profiles/DefaultProfile.DAT", Text(FullScreenDefaultProfile(1024, 768)));
    auto r = game.RunLauncher({}, {{"QAR_FRAMES", "2"}});
    ASSERT_EQ(r.status, 0) << r.output;
    std::string log = game.dir().Read("QAR.LOG");
    EXPECT_NE(log.find("Version: 1.0\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("[Error]"), std::string::npos) << log;
    // Written anew at the exit: the loaded mode and volumes, with option 9 at
    // 0 (and EAX as loaded: this folder has no sound project, so sound is off
    // and the audio options are not passed on); the device applied the
    // profile, so colour diffusion is off without its [CAPS] key.
    std::string def = game.dir().Read("Profiles/DefaultProfile.DAT");
    EXPECT_EQ(def, Text(FullScreenDefaultProfile(1024, 768, 0, 1, 0)));
}

TEST(StartupSettings, HardwareWithNoUsableModeEndsWith1001NamingTheFile) {
    struct Case {
        const char* what;
        void (*write)(const std::string& path);
    } cases[] = {
        {"no usable mode",
         [](const std::string& path) {
             qartools::HardwareDesc hw = qartools::HardwareDesc::Typical();
             hw.resolutions = {{1280, 1024, 32}, {640, 480, 16}};
             qartools::WriteHardwareIni(path, hw);
         }},
        {"damaged", [](const std::string& path) { std::ofstream(path, std::ios::binary) << std::string(300, '\xE9'); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GameFolder game;
        game.AddDataFiles();
        c.write(game.dir() / "Hardware.INI");
        std::string profile = Text(FullScreenDefaultProfile(1024, 768));
        game.dir().Write("Profiles/DefaultProfile.DAT", profile);
        auto r = game.RunLauncher({}, {{"QAR_FRAMES", "2"}});
        // The status keeps the low 8 bits; the file and the launcher the whole code.
        EXPECT_EQ(r.status, 1001 % 256) << r.output;
        EXPECT_EQ(game.ErrorFileCode(), 1001);
        EXPECT_NE(r.output.find("the game stopped with error code 1001\n"), std::string::npos) << r.output;
        const std::string log = game.dir().Read("QAR.LOG");
        const std::string fatal = "[Fatal] GameSettingsMgr::FindAvailableDisplayMode() - ";
        EXPECT_NE(log.find(fatal + "Unable to find a display mode\r\n" + fatal +
                           "None of the modes tried is listed in '" + game.path() + "\\Hardware.INI'\r\n"),
                  std::string::npos)
            << log;
        // A failed run leaves the player's default profile alone.
        EXPECT_EQ(game.dir().Read("Profiles/DefaultProfile.DAT"), profile);
    }
}

TEST(StartupSettings, DataPackAndLocalSettingsFailures) {
    struct Case {
        const char* what;
        std::string pack;
        int code;
        const char* log;
    } cases[] = {
        {"pack without local settings", Text(qartools::DataPackWriter().BuildSingle()), 1000,
         "[Error] PCLocalSettings::Load() - Unable to find 'qar4pclocal.dat' in 'QARData.BF'\r\n"
         "Unable to initialize the local settings manager\r\n"},
        {"zero-filled pack", std::string(4096, '\0'), 1000,
         "[Error] PCLocalSettings::Load() - Unable to find 'qar4pclocal.dat' in 'QARData.BF'\r\n"
         "Unable to initialize the local settings manager\r\n"},
        {"damaged index", std::string("\x40\0\0\0\0\0\0", 7), 301,
         "[Error] PCDataPack - Damaged index in 'QARData.BF'\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameFolder game;
        game.AddDataFiles();
        game.dir().Write("QARData.BF", c.pack);
        auto r = game.RunLauncher();
        EXPECT_EQ(game.ErrorFileCode(), c.code) << r.output;
        // The status keeps the low 8 bits; the file and the launcher the whole code.
        EXPECT_EQ(r.status, c.code % 256) << r.output;
        EXPECT_NE(r.output.find("the game stopped with error code " + std::to_string(c.code) + "\n"),
                  std::string::npos)
            << r.output;
        if (c.log) {
            EXPECT_NE(game.dir().Read("QAR.LOG").find(c.log), std::string::npos) << game.dir().Read("QAR.LOG");
        }
    }
}

namespace {

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size()) ++n;
    return n;
}

}  // namespace

// The device information block goes to the log where the device is made and
// again after each reset. A first run finds no default profile: the one it
// writes from the settings in force has presentation without vertical sync
// off, which the second profile load applies by resetting the device, so the
// block comes twice. Later runs start with that setting: once. The mode is
// named by the settings' full-screen flag, headless too.
TEST(StartupSettings, TheDeviceInformationBlockFollowsEachCreationAndReset) {
    GameFolder game;
    game.AddDataFiles();
    qartools::WriteHardwareIni(game.dir() / "Hardware.INI", qartools::HardwareDesc::Typical());
    game.dir().Write("Profiles/keep");
    const std::string block = "Device successfully created\r\n\r\n  Device information\r\n";
    const std::string reset = "\r\nDevice reset succeeded\r\n";
    const std::string mode = "  Current mode           : 800x600 [D3DFMT_A8R8G8B8] ";
    struct Run {
        const char* what;
        size_t blocks, resets;
        const char* mode_word;
    } runs[] = {
        {"first run", 2, 1, "(fullscreen)"},
        {"second run", 1, 0, "(fullscreen)"},
        {"windowed profile", 1, 0, "(windowed)"},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.what);
        if (std::string(r.mode_word) == "(windowed)") {
            GameSettingsVideo v = qartools::DefaultVideo();
            v.l_FullScreen = 0;
            v.al_Option[GSM_OPT_IMMEDIATE] = 0;
            game.dir().Write("Profiles/DefaultProfile.DAT",
                             Text(qartools::ProfileFile{0x34524151, u"Default",
                                                        {{2, qartools::VideoChunkBody(v)},
                                                         {4, qartools::AudioChunkBody(qartools::DefaultAudio())}}}
                                      .Build()));
        }
        auto p = game.RunLauncher({}, {{"QAR_FRAMES", "2"}});
        ASSERT_EQ(p.status, 0) << p.output;
        const std::string log = game.dir().Read("QAR.LOG");
        EXPECT_EQ(Count(log, block), r.blocks) << log;
        EXPECT_EQ(Count(log, reset), r.resets) << log;
        EXPECT_EQ(Count(log, mode + r.mode_word + "\r\n"), r.blocks) << log;
        if (r.resets) {
            EXPECT_GT(log.find(reset), log.rfind(block)) << "the reset follows its block";
        }
    }
}
