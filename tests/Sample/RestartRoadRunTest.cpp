// The hero's death and the restart menu in a headless run of the game. The
// keys take him down the quay into its checkpoint, as in the checkpoint
// road but stopping there; then a test object of this folder puts him in
// the brazier's fire (which way the keys move him depends on where the camera
// swung, so they do not take him there), where he burns to death. The
// restart page comes up, its "Retry" focused; Return brings him back at the
// quay's checkpoint and the game goes on without a menu.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "SampleFolder.h"

namespace sampletest {
namespace {

// The player's keys, frames counting the pictures from the first: S with D
// for a moment down the quay into its checkpoint, where he stops; Return,
// once the restart page is up.
const char* const kKeys = R"(200 key down D
200 key down S
230 key up D
585 key up S
1200 key down Return
1202 key up Return
)";

// The test's object: on the 700th frame of its track (counted from the
// harbour's start, some time after he has stopped in the checkpoint) it puts
// the hero in the brazier's fire, facing south, his collision's last
// position with him so that he is not swept back. Should the restart set its
// count back, the run ends long before the count comes round again.
constexpr int kFireFrame = 700;

std::string FireCue() {
    return R"(
[object 0x04007740]
world = 0x03000020
name = "FireCue"
identity = ExtendedObject AI
position = 0 0 -40
script = 0x07A07740

[instance 0x07A07740]
model = 0x07A07741

[model 0x07A07741]
file = 0x07A07742 .ova
file = 0x07A07743 .ofc

[varset 0x07A07742]
var = int Frame 0
track0 = 0x07A07743

[function 0x07A07743]
node = "var int 0"
node = "kw inc"
node = "var int 0"
node = "const int )" + std::to_string(kFireFrame) + R"("
node = "kw eq"
node = "kw jf @end"
node = "const object 0xCC000431"
node = "kw dot"
node = "const float -4"
node = "const float -7"
node = "const float 0"
node = "func 6000"
node = "func 8102"
node = "const object 0xCC000431"
node = "kw dot"
node = "const float -4"
node = "const float -7"
node = "const float 0"
node = "func 6000"
node = "func 11115"
node = "const object 0xCC000431"
node = "kw dot"
node = "const float 0"
node = "const float -1"
node = "const float 0"
node = "func 6000"
node = "const float 0"
node = "const float 0"
node = "const float 1"
node = "func 6000"
node = "func 8121"
node = "end:"
)";
}

SampleFolder& WithFireCue() {
    static SampleFolder folder([](std::string& tarvo) {
        tarvo += FireCue();
        return true;
    });
    return folder;
}

// The pictures: standing in the checkpoint (700), in the fire (880), the
// restart page (1100) and the harbour after the retry (1440).
const std::vector<int> kPictures = {700, 880, 1100, 1440};

struct Shot : Screenshot {
    // The mean red, green and blue of a window rectangle.
    std::vector<double> Mean(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) const {
        std::vector<double> sum(3, 0.0);
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = x0; x < x1; ++x)
                for (int c = 0; c < 3; ++c) sum[size_t(c)] += At(x, y)[2 - c];
        for (double& c : sum) c /= double((x1 - x0) * (y1 - y0));
        return sum;
    }
    // The pixels of a band at the bottom of the picture in the letter colour
    // of the checkpoint's hint (a light cream, within 3 of each channel),
    // which the quay's shaded squares never quite take.
    int HintLetters() const {
        int n = 0;
        for (uint32_t y = 495; y < 525; ++y)
            for (uint32_t x = 100; x < 700; ++x) {
                const uint8_t* p = At(x, y);  // blue, green, red
                if (std::abs(p[2] - 240) <= 3 && std::abs(p[1] - 224) <= 3 && std::abs(p[0] - 190) <= 3) ++n;
            }
        return n;
    }
    // The lower part of the page's panel, under its buttons: the panel's
    // blue, or the harbour's browns and the quay's squares.
    bool PanelShown() const {
        const std::vector<double> m = Mean(200, 320, 600, 500);
        return m[2] > m[0] + 25.0;
    }
};

TEST(SampleRestartRoad, DeathOpensTheRestartPageAndRetryBringsTheHeroBackAtTheCheckpoint) {
    SampleFolder& game = WithFireCue();
    ASSERT_TRUE(game.Built()) << game.output();
    std::string frames;
    for (size_t i = 0; i < kPictures.size(); ++i) {
        frames += (i ? "," : "") + std::to_string(kPictures[i]);
        std::filesystem::remove(game / ("Screenshot000" + std::to_string(i) + ".BMP"));
    }
    testsupport::TempDir runtime;
    runtime.Write("restart-road.input", kKeys);
    const std::map<std::string, std::string> env = {{"QAR_HEADLESS", "1"},
                                                    {"QAR_FRAMES", "1450"},
                                                    {"QAR_SCREENSHOT_AT", frames},
                                                    {"QAR_RUNTIME_DIR", runtime.path()},
                                                    {"QAR_INPUT_SCRIPT", runtime.path() + "/restart-road.input"}};
    const testsupport::ProcessResult r = testsupport::RunProcess(game / "TarvoOfOstrel", {}, game.path(), env);
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string log = game.dir().Read("game/QAR.LOG");
    if (const char* keep = std::getenv("QAR_TEST_IMAGES")) {
        for (size_t i = 0; i < kPictures.size(); ++i)
            std::filesystem::copy_file(game / ("Screenshot000" + std::to_string(i) + ".BMP"),
                                       std::string(keep) + "/restart-road-" + std::to_string(i) + ".bmp",
                                       std::filesystem::copy_options::overwrite_existing);
    }
    std::vector<Shot> shots(kPictures.size());
    for (size_t i = 0; i < shots.size(); ++i) {
        ASSERT_TRUE(shots[i].Load(game.dir().Read("game/Screenshot000" + std::to_string(i) + ".BMP"))) << i;
    }
    const Shot &checkpoint = shots[0], &fire = shots[1], &page = shots[2], &after = shots[3];

    // The restart page, once: the retry takes him back into the harbour, not
    // to another page.
    EXPECT_EQ(PagesShown(log), (std::vector<std::string>{"P_GameOver"})) << log;

    // He stood in the checkpoint, its hint at the bottom; in the fire he is
    // out of it, and no page is up yet.
    EXPECT_GT(checkpoint.HintLetters(), 400) << "the keys did not take him into the quay's checkpoint";
    EXPECT_FALSE(checkpoint.PanelShown());
    EXPECT_LT(fire.HintLetters(), 50) << "not taken out of the checkpoint";
    EXPECT_FALSE(fire.PanelShown());

    // The page's panel, "Retry" focused (its button green and lighter than
    // "Main menu" below it): the item Return takes.
    EXPECT_TRUE(page.PanelShown());
    const std::vector<double> retry = page.Mean(290, 205, 340, 232), main_menu = page.Mean(290, 260, 310, 290);
    EXPECT_GT(retry[1], retry[0] + 15.0);
    EXPECT_GT(retry[1], retry[2] + 15.0);
    EXPECT_GT(retry[1], main_menu[1] + 40.0);

    // After the retry he stands in the quay's checkpoint again, its hint
    // shown, and no page is left over the harbour.
    EXPECT_GT(after.HintLetters(), 400) << "not back at the quay's checkpoint";
    EXPECT_FALSE(after.PanelShown());
}

}  // namespace
}  // namespace sampletest
