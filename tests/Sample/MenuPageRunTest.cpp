// The main menu over the running harbour, reached through the front end that
// the tests' starter object opens: a profile is made on the first page, then
// a scripted arrow key moves the focus and the pointer moves onto another
// button; the picture against the same frame of the sample without the
// front end.

#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "SampleFolder.h"

namespace sampletest {
namespace {

// Red, green, blue at (x, y) of the game's 800 x 600 24-bit bottom-up BMP
// screenshots, y from the top.
class Shot {
public:
    bool Load(std::string bytes) {
        bmp_ = std::move(bytes);
        return bmp_.size() >= 54 && U32(18) == 800 && U32(22) == 600 && bmp_[28] == 24 &&
               bmp_.size() >= U32(10) + 800u * 3 * 600;
    }
    std::array<int, 3> At(uint32_t x, uint32_t y) const {
        const auto* p = reinterpret_cast<const uint8_t*>(bmp_.data()) + U32(10) + (599 - y) * 800 * 3 + x * 3;
        return {p[2], p[1], p[0]};
    }
    // The mean colour of a block.
    std::array<int, 3> Mean(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) const {
        std::array<int, 3> sum{};
        for (uint32_t y = y0; y < y1; ++y) {
            for (uint32_t x = x0; x < x1; ++x) {
                const std::array<int, 3> p = At(x, y);
                for (int c = 0; c < 3; ++c) sum[size_t(c)] += p[size_t(c)];
            }
        }
        const int n = static_cast<int>((x1 - x0) * (y1 - y0));
        for (int& c : sum) c /= n;
        return sum;
    }

private:
    uint32_t U32(size_t at) const {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bmp_[at + size_t(i)]);
        return v;
    }
    std::string bmp_;
};

int Distance(const std::array<int, 3>& a, const std::array<int, 3>& b) {
    return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
}

// Window pixels of a menu rectangle (640 x 480 menu units on 800 x 600).
struct Box {
    uint32_t x0, y0, x1, y1;
};
Box OnScreen(int left, int right, int top, int bottom) {
    return {uint32_t(left * 800 / 640), uint32_t(top * 600 / 480), uint32_t(right * 800 / 640),
            uint32_t(bottom * 600 / 480)};
}

class SampleMenuPage : public testing::Test {
protected:
    // One run of 260 frames with a screenshot of the last; the log and the
    // picture are kept.
    void Run(SampleFolder& game, std::string& log, Shot& shot) {
        ASSERT_TRUE(game.Built()) << game.output();
        game.ClearProfiles();
        std::filesystem::remove(game / "Screenshot0000.BMP");
        const std::map<std::string, std::string> env = {{"QAR_HEADLESS", "1"},
                                                        {"QAR_FRAMES", "260"},
                                                        {"QAR_SCREENSHOT_AT", "259"},
                                                        {"QAR_RUNTIME_DIR", runtime_.path()},
                                                        {"QAR_INPUT_SCRIPT", ManifestDir() + "/menu-main.input"}};
        const testsupport::ProcessResult r = testsupport::RunProcess(game / "TarvoOfOstrel", {}, game.path(), env);
        ASSERT_EQ(r.status, 0) << r.output;
        log = game.dir().Read("game/QAR.LOG");
        ASSERT_TRUE(shot.Load(game.dir().Read("game/Screenshot0000.BMP")));
    }

    testsupport::TempDir runtime_;
};

TEST_F(SampleMenuPage, KeysAndThePointerMoveOverTheMainMenuDrawnOverTheHarbour) {
    std::string log, plain_log;
    Shot page, plain;
    ASSERT_NO_FATAL_FAILURE(Run(SampleFolder::WithFrontEnd(), log, page));
    ASSERT_NO_FATAL_FAILURE(Run(SampleFolder::Shared(), plain_log, plain));

    const size_t create = log.find("[Info] PCMenuManager::ShowPage() - 'P_CreateProfile'");
    const size_t main_menu = log.find("[Info] PCMenuManager::ShowPage() - 'P_MainMenu'");
    ASSERT_NE(create, std::string::npos) << log;
    ASSERT_NE(main_menu, std::string::npos) << log;
    EXPECT_LT(create, main_menu);
    EXPECT_EQ(log.find("Unable to load"), std::string::npos) << "the pages' font and textures load";
    EXPECT_EQ(plain_log.find("PCMenuManager::ShowPage()"), std::string::npos) << "no front end without the starter";

    // The panel and its buttons cover the harbour: nearly every pixel of the
    // panel differs from the frame without the page.
    const Box panel = OnScreen(150, 490, 44, 424);
    int inside = 0, changed = 0;
    for (uint32_t y = panel.y0 + 2; y < panel.y1 - 2; ++y) {
        for (uint32_t x = panel.x0 + 2; x < panel.x1 - 2; ++x) {
            ++inside;
            if (Distance(page.At(x, y), plain.At(x, y)) > 30) ++changed;
        }
    }
    EXPECT_GT(changed, inside * 9 / 10) << changed << " of " << inside;

    // The focused (Options), the hovered (Credits) and an idle button (Quit)
    // show three looks: the left ends of their bars, clear of the labels.
    // "New game" lost both to them; "Load game" is disabled (no saves).
    auto bar = [&](int top) {
        const Box b = OnScreen(224, 240, top + 8, top + 24);
        return page.Mean(b.x0, b.y0, b.x1, b.y1);
    };
    const std::array<int, 3> options = bar(248), credits = bar(292), quit = bar(336), new_game = bar(160);
    EXPECT_GT(Distance(options, quit), 60);
    EXPECT_GT(Distance(credits, quit), 60);
    EXPECT_GT(Distance(options, credits), 60);
    EXPECT_LT(Distance(new_game, quit), 10) << "two idle buttons look alike";
    EXPECT_GT(Distance(bar(204), quit), 60) << "the disabled button has a look of its own";
}

}  // namespace
}  // namespace sampletest
