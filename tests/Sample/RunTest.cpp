// The launcher runs the game on the sample folder, as `make run` does without
// a display.

#include <algorithm>
#include <array>
#include <sstream>
#include <cmath>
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

// A 24-bit BMP as the harness leaves it: rows bottom up, blue green red.
struct Picture {
    std::string bmp;
    size_t offset = 0, row = 0;
    uint32_t width = 0, height = 0;
    uint32_t U32(size_t at) const {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(bmp[at + i]);
        return v;
    }
    // Red, green, blue at (x, y), y counted from the top.
    std::array<int, 3> At(uint32_t x, uint32_t y) const {
        const auto* p = reinterpret_cast<const uint8_t*>(bmp.data()) + offset + (height - 1 - y) * row + x * 3;
        return {p[2], p[1], p[0]};
    }
};

bool Near(const std::array<int, 3>& got, uint32_t engine_colour, int tolerance) {
    for (int c = 0; c < 3; ++c) {
        if (std::abs(got[c] - static_cast<int>((engine_colour >> (8 * c)) & 0xFF)) > tolerance) return false;
    }
    return true;
}

// Where a world point lands on the 800 x 600 picture seen from the sample's
// camera object: its position, looking at its look_at point, z up, with the
// world's field of view across the width.
class HarbourView {
public:
    explicit HarbourView(const std::vector<samplegame::Section>& manifest) {
        const samplegame::Section* camera = nullptr;
        for (const samplegame::Section* s : OfKind(manifest, "object")) {
            if (samplegame::Unquote(s->Get("name"), *s) == "HarbourCamera") camera = s;
        }
        const samplegame::Section& world = *OfKind(manifest, "world").at(0);
        const std::vector<float> eye = samplegame::ParseFloats(camera->Get("position"), *camera, 3);
        const std::vector<float> at = samplegame::ParseFloats(camera->Get("look_at"), *camera, 3);
        focal_ = 1.0f / std::tan(samplegame::ParseFloats(world.Get("field_of_view"), world, 1)[0] / 2.0f);
        eye_ = {eye[0], eye[1], eye[2]};
        forward_ = Unit({at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]});
        right_ = Unit(Cross(forward_, {0.0f, 0.0f, 1.0f}));
        down_ = Cross(forward_, right_);
    }
    std::array<float, 2> Project(const std::array<float, 3>& p) const {
        const std::array<float, 3> d{p[0] - eye_[0], p[1] - eye_[1], p[2] - eye_[2]};
        const float z = Dot(d, forward_);
        return {400.0f * (1.0f + focal_ * Dot(d, right_) / z), 300.0f * (1.0f + focal_ / 0.75f * Dot(d, down_) / z)};
    }
    // Whether a pixel's centre lies inside the projection of a flat convex
    // quadrilateral given corner after corner.
    bool Inside(const std::array<std::array<float, 3>, 4>& corners, uint32_t x, uint32_t y) const {
        int sides = 0;
        for (int i = 0; i < 4; ++i) {
            const std::array<float, 2> a = Project(corners[i]), b = Project(corners[(i + 1) % 4]);
            const float cross = (b[0] - a[0]) * (static_cast<float>(y) + 0.5f - a[1]) -
                                (b[1] - a[1]) * (static_cast<float>(x) + 0.5f - a[0]);
            sides += cross > 0.0f ? 1 : -1;
        }
        return sides == 4 || sides == -4;
    }
    // The screen rectangle {x0, y0, x1, y1} of a world box.
    std::array<float, 4> Rect(const std::array<float, 3>& lo, const std::array<float, 3>& hi) const {
        std::array<float, 4> r{1e9f, 1e9f, -1e9f, -1e9f};
        for (int corner = 0; corner < 8; ++corner) {
            const std::array<float, 2> s =
                Project({corner & 1 ? hi[0] : lo[0], corner & 2 ? hi[1] : lo[1], corner & 4 ? hi[2] : lo[2]});
            r = {std::min(r[0], s[0]), std::min(r[1], s[1]), std::max(r[2], s[0]), std::max(r[3], s[1])};
        }
        return r;
    }

private:
    using V = std::array<float, 3>;
    static float Dot(const V& a, const V& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
    static V Cross(const V& a, const V& b) {
        return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    }
    static V Unit(const V& v) {
        const float n = std::sqrt(Dot(v, v));
        return {v[0] / n, v[1] / n, v[2] / n};
    }
    V eye_{}, forward_{}, right_{}, down_{};
    float focal_ = 1.0f;
};

// The device opens headless and the harness takes the 30th picture: the
// harbour seen from its camera object, the cart drawn in its material's
// colour somewhere on its lap, the quay's checkered stones in front of it, the
// world's background colour above everything the world draws.
TEST_F(SampleRun, TheThirtiethPictureShowsTheHarbourFromItsCamera) {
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
    Picture pic;
    pic.bmp = Read("Screenshot0000.BMP");
    ASSERT_GE(pic.bmp.size(), 54u);
    pic.width = pic.U32(18);
    pic.height = pic.U32(22);
    ASSERT_EQ(pic.width, 800u);
    ASSERT_EQ(pic.height, 600u);
    ASSERT_EQ(static_cast<uint8_t>(pic.bmp[28]), 24);
    pic.offset = pic.U32(10);
    pic.row = 800 * 3;
    ASSERT_EQ(pic.bmp.size(), pic.offset + pic.row * 600);

    const std::vector<samplegame::Section> manifest = Manifest("Tarvo.txt");
    const HarbourView view(manifest);
    const uint32_t background = NumberOf(*OfKind(manifest, "world").at(0), "background");
    uint32_t cart_colour = 0;
    for (const samplegame::Section* s : OfKind(manifest, "material")) {
        if (KeyOf(*s) == 0x08000011) cart_colour = NumberOf(*s, "color");  // the cart's body
    }
    ASSERT_NE(cart_colour, 0u);

    // The cart goes round a lap within x -5..5, y 0..6 (its curve keeps to
    // its control points), turning, with the crate hanging above it: where it
    // is at picture 30 depends on the clock, so its colour is looked for over
    // the lap's rectangle.
    const std::array<float, 4> lap = view.Rect({-6.0f, -1.0f, 0.0f}, {6.0f, 7.0f, 2.5f});
    // The quay, the cart and the crate are all below this row, and so is the
    // gull on its round of posts 4 above the harbour.
    const std::array<float, 4> quay = view.Rect({-10.0f, -10.0f, 0.0f}, {10.0f, 10.0f, 0.0f});
    // The warehouse stands at the far end of the quay, above its edge.
    std::array<float, 4> warehouse = quay;
    for (const samplegame::Section* s : OfKind(manifest, "object")) {
        if (samplegame::Unquote(s->Get("name"), *s) != "Warehouse") continue;
        std::istringstream at(s->Get("position").value), box(s->Get("box").value);
        float p[3], b[6];
        for (float& v : p) at >> v;
        for (float& v : b) box >> v;
        warehouse = view.Rect({p[0] + b[0], p[1] + b[1], p[2] + b[2]}, {p[0] + b[3], p[1] + b[4], p[2] + b[5]});
    }
    // The lantern, lit now, shows its halo around it.
    std::array<float, 4> halo = quay;
    for (const samplegame::Section* s : OfKind(manifest, "object")) {
        if (samplegame::Unquote(s->Get("name"), *s) != "Lantern") continue;
        std::istringstream at(s->Get("position").value);
        float p[3];
        for (float& v : p) at >> v;
        halo = view.Rect({p[0] - 2, p[1] - 2, p[2] - 2}, {p[0] + 2, p[1] + 2, p[2] + 2});
    }
    const std::array<float, 4> gull = view.Rect({-7.0f, 0.0f, 3.5f}, {7.0f, 7.0f, 5.0f});
    const float top = std::min({lap[1], quay[1], gull[1], warehouse[1], halo[1]});
    ASSERT_GT(top, 20.0f);
    const std::array<std::array<float, 3>, 4> quay_corners{
        {{-10.0f, -10.0f, 0.0f}, {10.0f, -10.0f, 0.0f}, {10.0f, 10.0f, 0.0f}, {-10.0f, 10.0f, 0.0f}}};
    int cart_pixels = 0, quay_pixels = 0, quay_not_background = 0, quay_light = 0, quay_dark = 0;
    int halo_pixels = 0, warm_outside_halo = 0;
    for (uint32_t y = 0; y < 600; ++y) {
        for (uint32_t x = 0; x < 800; ++x) {
            const std::array<int, 3> p = pic.At(x, y);
            if (static_cast<float>(y) < top - 4.0f) {
                ASSERT_TRUE(Near(p, background, 2)) << x << "," << y << ": " << p[0] << " " << p[1] << " " << p[2];
            }
            const bool in_lap = x >= lap[0] && x <= lap[2] && y >= lap[1] && y <= lap[3];
            // The halo's warm light (red FF, green D0, blue 40 at an
            // intensity of 180 to 255 out of 255) around the lantern only.
            const bool warm = p[0] >= 170 && p[1] >= 135 && p[1] <= 215 && p[2] <= 70 && p[0] > p[1];
            if (warm) {
                const bool in_halo = x >= halo[0] && x <= halo[2] && y >= halo[1] && y <= halo[3];
                ++(in_halo ? halo_pixels : warm_outside_halo);
            }
            if (Near(p, cart_colour, 8)) {
                EXPECT_TRUE(in_lap) << x << "," << y;
                ++cart_pixels;
            }
            // The quay where nothing stands on it: its texture's light and
            // dark squares (palette entries 240 and 16 of a ramp from dark
            // red to pale sand) through the quay's grey.
            if (!in_lap && view.Inside(quay_corners, x, y)) {
                ++quay_pixels;
                if (!Near(p, background, 4)) ++quay_not_background;
                if (p[0] > 150 && p[1] > 120) ++quay_light;
                if (p[0] < 90 && p[1] < 58) ++quay_dark;
            }
        }
    }
    // A cart of 2 x 1.2 x 0.9 some 20 units away covers a few thousand pixels.
    EXPECT_GT(cart_pixels, 200);
    ASSERT_GT(quay_pixels, 100000);
    EXPECT_GT(quay_not_background, quay_pixels * 9 / 10) << quay_light << " light, " << quay_dark << " dark";
    EXPECT_GT(quay_light, quay_pixels / 4);
    EXPECT_GT(quay_dark, quay_pixels / 4);
    // The halo, 0.75 across some 15 units away, covers a few hundred pixels.
    EXPECT_GT(halo_pixels, 300);
    EXPECT_EQ(warm_outside_halo, 0);
}

}  // namespace
}  // namespace sampletest
