// The launcher runs the game on the sample folder, as `make run` does without
// a display.

#include <cstdlib>
#include <filesystem>

#include "PCShell/PCprofiles.h"
#include "ProfileWriter.h"
#include "SampleFolder.h"

namespace sampletest {
namespace {

using testsupport::ProcessResult;

class SampleRun : public testing::Test {
protected:
    ProcessResult Launch() {
        return testsupport::RunProcess(game_ / "TarvoOfOstrel", {}, game_.path(),
                                       {{"QAR_HEADLESS", "1"}, {"QAR_FRAMES", "300"},
                                        {"QAR_RUNTIME_DIR", runtime_.path()}});
    }
    bool Exists(const std::string& name) { return std::filesystem::exists(game_ / name); }
    std::string Read(const std::string& name) { return game_.dir().Read("game/" + name); }

    SampleFolder game_;
    testsupport::TempDir runtime_;
};

constexpr const char* kNoDefaultProfile = "Error while loading the default profile";

TEST_F(SampleRun, RunsHeadlessKeepsItsProfileAndStopsWithoutTheEngineArchive) {
    ASSERT_TRUE(game_.Built()) << game_.output();
    const std::string profile = "Profiles/DefaultProfile.DAT";

    // First run: nothing left behind but the log and the default profile.
    ProcessResult r = Launch();
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_FALSE(Exists("QARError.DAT"));
    EXPECT_FALSE(Exists("TarvoSM"));
    std::string log = Read("QAR.LOG");
    EXPECT_EQ(log.rfind("*************************************************************************\r\n"
                        "Engine v4386-37  Start - ",
                        0),
              0u)
        << log;
    EXPECT_NE(log.find("- Tarvo Of Ostrel : The Kelmarin started on "), std::string::npos) << log;
    // The local settings came from the sample's data pack.
    const std::vector<samplegame::Section> local = Manifest("qar4pclocal.txt");
    const samplegame::Section* menu = OfKind(local, "P_MainMenu").at(0);
    const std::string version = samplegame::Unquote(menu->Get("Version"), *menu);
    EXPECT_NE(log.find("Version: " + version + "\r\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("[Fatal]"), std::string::npos) << log;
    // The universe's script loaded the world list, once, after the banner.
    const std::string wol = "===========================Loading WOL: 0X2000010===========================";
    const size_t at = log.find(wol);
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_GT(at, log.find("Engine v4386-37  Start - ")) << log;
    EXPECT_EQ(log.find(wol, at + 1), std::string::npos) << log;
    // A first run finds no default profile, and writes one.
    EXPECT_NE(log.find(kNoDefaultProfile), std::string::npos) << log;
    ASSERT_TRUE(Exists(profile));
    EXPECT_TRUE(PCHD_CheckProfileFile((game_ / profile).c_str(), PCHD_CHUNK_VIDEO | PCHD_CHUNK_AUDIO));

    // The next run loads that profile.
    r = Launch();
    ASSERT_EQ(r.status, 0) << r.output;
    log = Read("QAR.LOG");
    EXPECT_EQ(log.find(kNoDefaultProfile), std::string::npos) << log;
    EXPECT_EQ(log.find("[Error]"), std::string::npos) << log;

    // A run from a profile of our own: it loads, and the shutdown writes the
    // profile again, under the name the game gives it.
    qartools::ProfileFile own;
    own.name = u"Sample";
    own.chunks.emplace_back(PCHD_CHUNK_VIDEO, qartools::VideoChunkBody(qartools::DefaultVideo()));
    own.chunks.emplace_back(PCHD_CHUNK_AUDIO, qartools::AudioChunkBody(qartools::DefaultAudio()));
    const qartools::Bytes placed = own.Build();
    game_.dir().Write("game/" + profile, placed);
    r = Launch();
    ASSERT_EQ(r.status, 0) << r.output;
    log = Read("QAR.LOG");
    EXPECT_EQ(log.find(kNoDefaultProfile), std::string::npos) << log;
    EXPECT_EQ(log.find("[Error]"), std::string::npos) << log;
    EXPECT_FALSE(Exists("TarvoSM"));
    const std::string saved = Read(profile);
    EXPECT_NE(saved, std::string(placed.begin(), placed.end()));
    EXPECT_TRUE(PCHD_CheckProfileFile((game_ / profile).c_str(), PCHD_CHUNK_VIDEO | PCHD_CHUNK_AUDIO));

    // Without the engine archive the game stops with 200, and keeps the
    // profile as it was.
    std::filesystem::remove(game_ / "Tarvo.BF");
    r = Launch();
    EXPECT_EQ(r.status, 200) << r.output;
    ASSERT_TRUE(Exists("QARError.DAT"));
    EXPECT_EQ(Read("QARError.DAT"), std::string("\xC8\0\0\0", 4));
    EXPECT_FALSE(Exists("TarvoSM"));
    EXPECT_EQ(Read(profile), saved);
}

// The device opens headless, every frame is cleared to the world's background
// colour and presented, and the harness takes the 30th picture.
TEST_F(SampleRun, TheThirtiethPictureShowsTheWorldsBackgroundColour) {
    ASSERT_TRUE(game_.Built()) << game_.output();
    ProcessResult r = testsupport::RunProcess(game_ / "TarvoOfOstrel", {}, game_.path(),
                                              {{"QAR_HEADLESS", "1"}, {"QAR_FRAMES", "40"},
                                               {"QAR_SCREENSHOT_AT", "30"}, {"QAR_RUNTIME_DIR", runtime_.path()}});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string log = Read("QAR.LOG");
    EXPECT_NE(log.find("Device successfully created\r\n\r\n  Device information\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("  Current mode           : 800x600 [D3DFMT_A8R8G8B8] "), std::string::npos) << log;
    EXPECT_EQ(log.find("[D3DError]"), std::string::npos) << log;
    ASSERT_TRUE(Exists("Screenshot0000.BMP"));
    EXPECT_FALSE(Exists("Screenshot0001.BMP"));
    const std::string bmp = Read("Screenshot0000.BMP");
    ASSERT_GE(bmp.size(), 54u);
    auto u32 = [&](size_t at) {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bmp[at + i]);
        return v;
    };
    ASSERT_EQ(u32(18), 800u);
    ASSERT_EQ(u32(22), 600u);
    ASSERT_EQ(static_cast<uint8_t>(bmp[28]), 24);
    const size_t offset = u32(10), row = 800 * 3;
    ASSERT_EQ(bmp.size(), offset + row * 600);
    // Engine colour 0x00304060: red 0x60, green 0x40, blue 0x30; rows hold blue, green, red.
    for (size_t y = 0; y < 600; ++y) {
        for (size_t x = 0; x < 800; ++x) {
            const uint8_t* p = reinterpret_cast<const uint8_t*>(bmp.data()) + offset + y * row + x * 3;
            ASSERT_TRUE(std::abs(p[0] - 0x30) <= 2 && std::abs(p[1] - 0x40) <= 2 && std::abs(p[2] - 0x60) <= 2)
                << x << "," << y << ": " << int(p[2]) << " " << int(p[1]) << " " << int(p[0]);
        }
    }
}

}  // namespace
}  // namespace sampletest
