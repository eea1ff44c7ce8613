// The launcher runs the game on the sample folder, as `make run` does without
// a display.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "PCShell/PCprofiles.h"
#include "ProfileWriter.h"
#include "SampleFolder.h"

namespace sampletest {
namespace {

using testsupport::ProcessResult;

class SampleRun : public testing::Test {
protected:
    SampleRun() = default;
    explicit SampleRun(bool (*edit)(std::string&)) : game_(edit) {}

    // The launcher run headless for that many frames, with more harness
    // settings where given.
    ProcessResult Launch(const char* frames = "300", std::map<std::string, std::string> settings = {}) {
        settings.insert({{"QAR_HEADLESS", "1"}, {"QAR_FRAMES", frames}, {"QAR_RUNTIME_DIR", runtime_.path()}});
        return testsupport::RunProcess(game_ / "TarvoOfOstrel", {}, game_.path(), settings);
    }
    bool Exists(const std::string& name) { return std::filesystem::exists(game_ / name); }

    // What a headless run of 600 frames plays: interleaved stereo frames of
    // 16-bit samples (the capture's WAV body) and the first that is not
    // silent.
    struct Capture {
        std::vector<int16_t> samples;
        size_t frames = 0, first = 0;
    };
    void CaptureRun(Capture* c) {
        ASSERT_TRUE(game_.Built()) << game_.output();
        ProcessResult r = Launch("600", {{"QAR_AUDIO_CAPTURE", runtime_.path() + "/run.wav"}});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string bytes = runtime_.Read("run.wav");
        ASSERT_GT(bytes.size(), 44u);
        c->samples.resize((bytes.size() - 44) / 2);
        std::memcpy(c->samples.data(), bytes.data() + 44, c->samples.size() * 2);
        c->frames = c->samples.size() / 2;
        while (c->first < c->frames && c->samples[2 * c->first] == 0 && c->samples[2 * c->first + 1] == 0) ++c->first;
    }
    std::string Read(const std::string& name) { return game_.dir().Read("game/" + name); }

    SampleFolder game_;
    testsupport::TempDir runtime_;
};

// The pictures of what the harbour's fixed view shows: the camera stands
// where the manifest places it instead of circling the hero.
class SampleStill : public SampleRun {
protected:
    SampleStill() : SampleRun(StillCamera) {}
};

// A headless frame counts 1/60 s (17 ms once quantised), the first after
// the movies 0.1 s.
// The run around two pictures of the pool a second apart (its frames 465
// and 525), well after the opening bars, when the spring under the crate
// (random strokes, the same in every run) keeps it well stirred. The strokes
// come from the one random sequence every draw of the game takes from (the
// gull's cries draw from it too): a new draw before these frames moves them.
constexpr const char* kPoolFrames = "570";
// The first loading screen's pictures come before the world's: the logo's
// 50 and the 25 of "qar_out.int" (see Movies.txt).
constexpr int kMoviePictures = 75;
// The movies' end fades the screen in from black: half a second black, half
// a second fading, through by the world's 60th picture.
constexpr int kFadedIn = 60;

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
    const std::string wol = "===========================Loading WOL: 0XB015CEA===========================";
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
    // The picture of the file's bytes; false unless it is an 800 x 600 24-bit
    // BMP whose pixels the file holds.
    bool Load(std::string file) {
        bmp = std::move(file);
        if (bmp.size() < 54) return false;
        width = U32(18);
        height = U32(22);
        offset = U32(10);
        row = 800 * 3;
        return width == 800 && height == 600 && static_cast<uint8_t>(bmp[28]) == 24 &&
               bmp.size() == offset + row * 600;
    }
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
        const samplegame::Section* camera = ObjectNamed(manifest, "HarbourCamera");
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

// Nothing but the lantern lights the cart (there is no ambient colour), and
// its lit corners are those turned towards the lantern: the camera sees a
// lit cart only where the lantern stands on the camera's side of it. All
// round the lap of its event track (each key's point, the curves through
// their control points) the lantern is within its light's reach and, seen
// from above, on the camera's side of the cart.
TEST(SampleManifest, TheLanternLightsTheSidesOfTheCartTheCameraSeesAllRoundItsLap) {
    const std::vector<samplegame::Section> manifest = Manifest("Tarvo.txt");
    const samplegame::Section* cart = ObjectNamed(manifest, "Cart");
    const samplegame::Section* lamp = ObjectNamed(manifest, "Lantern");
    const samplegame::Section* camera = ObjectNamed(manifest, "HarbourCamera");
    ASSERT_TRUE(cart && lamp && camera);
    const std::vector<float> l = Floats(*lamp, "position", 3), c = Floats(*camera, "position", 3);
    float far = 0;
    for (const samplegame::Section* s : OfKind(manifest, "light")) {
        if (KeyOf(*s) == NumberOf(*lamp, "light")) far = Floats(*s, "far", 1)[0];
    }
    ASSERT_GT(far, 0.0f);
    // The lap: the keys that place the cart, each a point and up to two
    // control points towards the next key's point.
    std::vector<std::vector<std::array<float, 3>>> keys;
    for (const samplegame::Section* s : OfKind(manifest, "tracklist")) {
        if (KeyOf(*s) != NumberOf(*cart, "tracks")) continue;
        for (const samplegame::Field* f : s->All("key")) {
            const std::vector<std::string> w = samplegame::Words(f->value);
            if (w.size() != 4 && w.size() != 7 && w.size() != 10) continue;  // a turn
            keys.emplace_back();
            for (size_t i = 1; i < w.size(); i += 3)
                keys.back().push_back({std::stof(w[i]), std::stof(w[i + 1]), std::stof(w[i + 2])});
        }
    }
    ASSERT_GE(keys.size(), 2u);
    for (size_t k = 0; k < keys.size(); ++k) {
        std::vector<std::array<float, 3>> curve = keys[k];
        curve.push_back(keys[(k + 1) % keys.size()][0]);
        for (int step = 0; step < 20; ++step) {
            // De Casteljau over the key's point, its control points and the next point.
            const float t = static_cast<float>(step) / 20.0f;
            std::vector<std::array<float, 3>> q = curve;
            for (size_t n = q.size(); n > 1; --n)
                for (size_t i = 0; i + 1 < n; ++i)
                    for (int a = 0; a < 3; ++a) q[i][a] += t * (q[i + 1][a] - q[i][a]);
            const std::array<float, 3> at = q[0];
            SCOPED_TRACE(testing::Message() << "key " << k << " at " << t << ": " << at[0] << " " << at[1]);
            const float lx = l[0] - at[0], ly = l[1] - at[1], lz = l[2] - at[2];
            EXPECT_LT(std::sqrt(lx * lx + ly * ly + lz * lz), far);
            EXPECT_GT(lx * (c[0] - at[0]) + ly * (c[1] - at[1]), 0.0f);
        }
    }
}

// The device opens headless and the harness takes the world's first picture
// after the opening fade: the harbour seen from its camera object, the cart lit by the lantern somewhere
// on its lap (brighter on the lantern's side), the quay's checkered stones in
// front of it, the world's background colour above everything the world
// draws.
TEST_F(SampleStill, TheFirstPictureAfterTheFadeShowsTheHarbourFromItsCamera) {
    ASSERT_TRUE(game_.Built()) << game_.output();
    ProcessResult r = Launch("70", {{"QAR_SCREENSHOT_AT", std::to_string(kMoviePictures + kFadedIn)}});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string log = Read("QAR.LOG");
    EXPECT_NE(log.find("Device successfully created\r\n\r\n  Device information\r\n"), std::string::npos) << log;
    EXPECT_NE(log.find("  Current mode           : 800x600 [D3DFMT_A8R8G8B8] "), std::string::npos) << log;
    EXPECT_EQ(log.find("[D3DError]"), std::string::npos) << log;
    ASSERT_TRUE(Exists("Screenshot0000.BMP"));
    EXPECT_FALSE(Exists("Screenshot0001.BMP"));
    Picture pic;
    ASSERT_TRUE(pic.Load(Read("Screenshot0000.BMP"))) << pic.bmp.size() << " bytes, " << pic.width << "x" << pic.height;

    const std::vector<samplegame::Section> manifest = Manifest("Tarvo.txt");
    const HarbourView view(manifest);
    const uint32_t background = NumberOf(*OfKind(manifest, "world").at(0), "background");
    // The cart is lit by the lantern alone (no ambient colour): its pixels
    // have the lantern's colour scaled down, red to green to blue as in the
    // light's colour; black where no light falls.
    uint32_t lantern_colour = 0;
    for (const samplegame::Section* s : OfKind(manifest, "light")) {
        if (KeyOf(*s) == 0x08000020) lantern_colour = NumberOf(*s, "color");
    }
    ASSERT_NE(lantern_colour, 0u);
    const float lantern_g = static_cast<float>((lantern_colour >> 8) & 0xFF) / static_cast<float>(lantern_colour & 0xFF);
    const float lantern_b = static_cast<float>((lantern_colour >> 16) & 0xFF) / static_cast<float>(lantern_colour & 0xFF);
    auto lit_by_lantern = [&](const std::array<int, 3>& p) {
        const float r = static_cast<float>(p[0]), slack = 3.0f + 0.06f * r;
        return std::fabs(static_cast<float>(p[1]) - lantern_g * r) <= slack &&
               std::fabs(static_cast<float>(p[2]) - lantern_b * r) <= slack;
    };

    // The cart goes round a lap within x -5..5, y 0..6 (its curve keeps to
    // its control points), turning, with the crate swinging beside it: where it
    // is at that picture depends on its track's timing, so its colour is looked for over
    // the lap's rectangle.
    const std::array<float, 4> lap = view.Rect({-6.0f, -1.0f, 0.0f}, {6.0f, 7.0f, 2.5f});
    // The quay, the cart and the crate are all below this row, and so is the
    // gull on its round of posts 4 above the harbour.
    const std::array<float, 4> quay = view.Rect({-10.0f, -10.0f, 0.0f}, {10.0f, 10.0f, 0.0f});
    // The warehouse stands at the far end of the quay, above its edge.
    const samplegame::Section* house = ObjectNamed(manifest, "Warehouse");
    ASSERT_NE(house, nullptr);
    const std::vector<float> h = Floats(*house, "position", 3), hb = Floats(*house, "box", 6);
    const std::array<float, 4> warehouse =
        view.Rect({h[0] + hb[0], h[1] + hb[1], h[2] + hb[2]}, {h[0] + hb[3], h[1] + hb[4], h[2] + hb[5]});
    // The lantern, lit now, shows its halo around it.
    const samplegame::Section* lamp = ObjectNamed(manifest, "Lantern");
    ASSERT_NE(lamp, nullptr);
    const std::vector<float> l = Floats(*lamp, "position", 3);
    const std::array<float, 4> halo = view.Rect({l[0] - 2, l[1] - 2, l[2] - 2}, {l[0] + 2, l[1] + 2, l[2] + 2});
    const std::array<float, 2> lantern = view.Project({l[0], l[1], l[2]});
    // The bench stands on the quay near the front, its shadow under it.
    const samplegame::Section* bench = ObjectNamed(manifest, "Bench");
    ASSERT_NE(bench, nullptr);
    const std::vector<float> bp = Floats(*bench, "position", 3), bb = Floats(*bench, "box", 6);
    const std::array<float, 4> bench_rect =
        view.Rect({bp[0] + bb[0], bp[1] + bb[1], bp[2] + bb[2]}, {bp[0] + bb[3], bp[1] + bb[4], bp[2] + bb[5]});
    const std::array<float, 4> gull = view.Rect({-7.0f, 0.0f, 3.5f}, {7.0f, 7.0f, 5.0f});
    const float top = std::min({lap[1], quay[1], gull[1], warehouse[1], halo[1]});
    ASSERT_GT(top, 20.0f);
    const std::array<std::array<float, 3>, 4> quay_corners{
        {{-10.0f, -10.0f, 0.0f}, {10.0f, -10.0f, 0.0f}, {10.0f, 10.0f, 0.0f}, {-10.0f, 10.0f, 0.0f}}};
    int quay_pixels = 0, quay_not_background = 0, quay_light = 0, quay_dark = 0;
    int halo_pixels = 0, warm_outside_halo = 0;
    struct CartPixel {
        uint32_t x, y;
        int red;
    };
    std::vector<CartPixel> cart;
    // The global script's letterbox bars, a tenth of the picture high at top
    // and bottom, stay for its first 3 s of script time, so this picture, a
    // second in, has them: their rows are black from edge to edge, and the
    // scene is checked between them.
    const bool bars = pic.At(0, 0) == std::array<int, 3>{0, 0, 0};
    EXPECT_TRUE(bars);
    const uint32_t bar = bars ? 60 : 0;
    for (uint32_t y = 0; y < 600; ++y) {
        const bool in_bar = y < bar || y >= 600 - bar;
        for (uint32_t x = 0; x < 800; ++x) {
            const std::array<int, 3> p = pic.At(x, y);
            if (in_bar) {
                ASSERT_EQ(p, (std::array<int, 3>{0, 0, 0})) << x << "," << y;
                continue;
            }
            if (static_cast<float>(y) < top - 4.0f) {
                ASSERT_TRUE(Near(p, background, 2)) << x << "," << y << ": " << p[0] << " " << p[1] << " " << p[2];
            }
            const bool at_bench = x >= bench_rect[0] - 2 && x <= bench_rect[2] + 2 && y >= bench_rect[1] - 2 &&
                                  y <= bench_rect[3] + 2;
            const bool in_lap = !at_bench && x >= lap[0] && x <= lap[2] && y >= lap[1] && y <= lap[3];
            // The halo's warm light (red FF, green D0, blue 40 at an
            // intensity of 180 to 255 out of 255) around the lantern only.
            const bool warm = p[0] >= 170 && p[1] >= 135 && p[1] <= 215 && p[2] <= 70 && p[0] > p[1];
            if (warm) {
                const bool in_halo = x >= halo[0] && x <= halo[2] && y >= halo[1] && y <= halo[3];
                ++(in_halo ? halo_pixels : warm_outside_halo);
            }
            if (in_lap && !Near(p, background, 6) && lit_by_lantern(p)) cart.push_back({x, y, p[0]});
            // The quay where nothing stands on it: its texture's light and
            // dark squares (palette entries 240 and 16 of a ramp from dark
            // red to pale sand) through the quay's grey.
            if (!in_lap && !at_bench && view.Inside(quay_corners, x, y)) {
                ++quay_pixels;
                if (!Near(p, background, 4)) ++quay_not_background;
                if (p[0] > 150 && p[1] > 120) ++quay_light;
                if (p[0] < 90 && p[1] < 58) ++quay_dark;
            }
        }
    }
    // Not mirrored: the bench stands east of the camera's sight, and its blue
    // checks show in its rectangle on the right of the picture, not in the
    // same rectangle mirrored about the picture's middle (the brazier's
    // sparks and the quay there have no blue).
    auto blue_in = [&](float x0, float x1) {
        int blue = 0;
        for (uint32_t y = static_cast<uint32_t>(std::max(bench_rect[1], 0.0f)); y < std::min(bench_rect[3], 600.0f); ++y)
            for (uint32_t x = static_cast<uint32_t>(std::max(x0, 0.0f)); x < std::min(x1, 800.0f); ++x) {
                const std::array<int, 3> p = pic.At(x, y);
                blue += p[2] > p[0] + 40;
            }
        return blue;
    };
    const int bench_blue = blue_in(bench_rect[0], bench_rect[2]);
    const int mirrored_blue = blue_in(800.0f - bench_rect[2], 800.0f - bench_rect[0]);
    ASSERT_GT(bench_rect[0], 400.0f);
    EXPECT_GT(bench_blue, 3000);
    EXPECT_LT(mirrored_blue, bench_blue / 20) << bench_blue << " blue pixels on the bench";
    // A cart of 2 x 1.2 x 0.9 some 20 units away covers a few thousand pixels.
    ASSERT_GT(cart.size(), 200u);
    // Split through its middle across the way to the lantern (on the
    // picture): the half towards the lantern is the brighter.
    float cx = 0, cy = 0;
    for (const CartPixel& c : cart) cx += static_cast<float>(c.x), cy += static_cast<float>(c.y);
    cx /= static_cast<float>(cart.size());
    cy /= static_cast<float>(cart.size());
    long near_sum = 0, far_sum = 0, near_count = 0, far_count = 0, brightest = 0;
    for (const CartPixel& c : cart) {
        const bool towards = (static_cast<float>(c.x) - cx) * (lantern[0] - cx) + (static_cast<float>(c.y) - cy) * (lantern[1] - cy) > 0;
        (towards ? near_sum : far_sum) += c.red;
        ++(towards ? near_count : far_count);
        brightest = std::max<long>(brightest, c.red);
    }
    ASSERT_GT(near_count, 20);
    ASSERT_GT(far_count, 20);
    EXPECT_GT(brightest, 40);  // lit at all
    EXPECT_GT(static_cast<float>(near_sum) / near_count, static_cast<float>(far_sum) / far_count + 4.0f)
        << near_count << " pixels towards the lantern, " << far_count << " away";
    ASSERT_GT(quay_pixels, bars ? 50000 : 100000);
    EXPECT_GT(quay_not_background, quay_pixels * 9 / 10) << quay_light << " light, " << quay_dark << " dark";
    EXPECT_GT(quay_light, quay_pixels / 4);
    EXPECT_GT(quay_dark, quay_pixels / 4);
    // The halo, 0.75 across some 15 units away, covers a few hundred pixels.
    EXPECT_GT(halo_pixels, 300);
    EXPECT_EQ(warm_outside_halo, 0);
    // It glows: its warm colour at its middle fades into what lies behind it
    // well inside its sprite (half a size of 0.75 either side), where a flat
    // sprite would still show the full colour.
    float lift = 0.0f;  // the halo's height above the lantern
    for (const std::string& w : samplegame::Words(lamp->Get("modifier").value)) {
        if (w.rfind("z=", 0) == 0) lift = std::stof(w.substr(2));
    }
    const std::array<float, 2> middle = view.Project({l[0], l[1], l[2] + lift});
    const float across = view.Project({l[0] + 0.75f, l[1], l[2] + lift})[0] - middle[0];
    ASSERT_GT(across, 10.0f);
    const std::array<int, 3> centre = pic.At(static_cast<uint32_t>(middle[0]), static_cast<uint32_t>(middle[1]));
    EXPECT_TRUE(centre[0] >= 200 && centre[1] >= 150 && centre[2] <= 90 && centre[0] > centre[1])
        << centre[0] << " " << centre[1] << " " << centre[2];
    for (float side : {-0.6f, 0.6f}) {
        const std::array<int, 3> p =
            pic.At(static_cast<uint32_t>(middle[0] + side * across), static_cast<uint32_t>(middle[1]));
        const int change = std::abs(p[0] - centre[0]) + std::abs(p[1] - centre[1]) + std::abs(p[2] - centre[2]);
        EXPECT_GT(change, 60) << side << ": " << p[0] << " " << p[1] << " " << p[2];
    }
}

// The world's 120th picture: the brazier's sparks, soft white discs added over the
// quay, fly up and out from it; none of the quay's own squares is that
// bright in every channel.
TEST_F(SampleStill, TheHundredAndTwentiethPictureShowsTheBraziersSparks) {
    ASSERT_TRUE(game_.Built()) << game_.output();
    ProcessResult r = Launch("130", {{"QAR_SCREENSHOT_AT", std::to_string(kMoviePictures + 120)}});
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_TRUE(Exists("Screenshot0000.BMP"));
    Picture pic;
    ASSERT_TRUE(pic.Load(Read("Screenshot0000.BMP"))) << pic.bmp.size() << " bytes, " << pic.width << "x" << pic.height;

    const std::vector<samplegame::Section> manifest = Manifest("Tarvo.txt");
    const HarbourView view(manifest);
    const samplegame::Section* brazier = ObjectNamed(manifest, "Brazier");
    ASSERT_NE(brazier, nullptr);
    const std::vector<float> at = Floats(*brazier, "position", 3);
    // As far as a spark gets in its life: out and up some 5 units.
    const std::array<float, 4> reach = view.Rect({at[0] - 5.5f, at[1] - 5.5f, at[2]}, {at[0] + 5.5f, at[1] + 5.5f, at[2] + 6.5f});
    int sparks = 0;
    for (uint32_t y = 0; y < 600; ++y) {
        for (uint32_t x = 0; x < 800; ++x) {
            if (x < reach[0] || x > reach[2] || y < reach[1] || y > reach[3]) continue;
            const std::array<int, 3> p = pic.At(x, y);
            if (std::min({p[0], p[1], p[2]}) >= 215) ++sparks;
        }
    }
    EXPECT_GT(sparks, 20);
}

// The global script's title: "Ostrel harbour" in the title font, under the
// top bar while the bars stand (the first 3 s of script time), gone once it
// has faded after them. The script places the text at 0.3 of the width
// (pulled towards the centre by the text layout: x from 296) and 0.2 of the
// height; its letters are bright and warm over the brown sky (white with the
// sky's fog), where the gull passing behind is bluish white.
TEST_F(SampleRun, TheTitleStandsUnderTheTopBarThenFades) {
    ASSERT_TRUE(game_.Built()) << game_.output();
    // Ninety frames are 1.6 s of script time: the world has faded in, and
    // the bars stand; 300 frames take well over the 3.3 s the title stays
    // and fades.
    ProcessResult r = testsupport::RunProcess(game_ / "TarvoOfOstrel", {}, game_.path(),
                                              {{"QAR_HEADLESS", "1"}, {"QAR_FRAMES", "301"},
                                               {"QAR_SCREENSHOT_AT", std::to_string(kMoviePictures + 90) + "," + std::to_string(kMoviePictures + 300)}, {"QAR_RUNTIME_DIR", runtime_.path()}});
    ASSERT_EQ(r.status, 0) << r.output;
    struct Seen {
        bool bars;
        int letters;
    };
    auto look = [&](const std::string& name) -> Seen {
        Picture pic;
        pic.bmp = Read(name);
        if (pic.bmp.size() < 54) {
            ADD_FAILURE() << name << " is missing";
            return {};
        }
        pic.width = pic.U32(18);
        pic.height = pic.U32(22);
        pic.offset = pic.U32(10);
        pic.row = 800 * 3;
        if (pic.width != 800 || pic.height != 600 || pic.bmp.size() != pic.offset + pic.row * 600) {
            ADD_FAILURE() << name << " is not an 800 x 600 picture";
            return {};
        }
        Seen seen{pic.At(400, 10) == std::array<int, 3>{0, 0, 0}, 0};
        for (uint32_t y = 100; y <= 150; ++y) {
            for (uint32_t x = 290; x <= 620; ++x) {
                const std::array<int, 3> p = pic.At(x, y);
                if (std::min({p[0], p[1], p[2]}) >= 140 && p[0] - p[2] >= 8) ++seen.letters;
            }
        }
        return seen;
    };
    const Seen early = look("Screenshot0000.BMP");
    ASSERT_TRUE(early.bars);
    // Thirteen letters of a dozen to twenty lit dots, a few pixels a dot;
    // but letters, not the solid boxes of their cells (some 4,000 pixels).
    EXPECT_GT(early.letters, 300);
    EXPECT_LT(early.letters, 1500);
    const Seen late = look("Screenshot0001.BMP");
    ASSERT_FALSE(late.bars) << "300 frames ran within 3 s of script time";
    EXPECT_EQ(late.letters, 0);
}

// The pool's water moves: over pictures a quarter of a second apart for two
// seconds, many of the pixels inside the pool's surface (around the crate standing in it, and in
// front of the cart's lap) change, while the quay's stones in front of the
// pool stay as they were.
TEST_F(SampleStill, ThePoolsWaterChangesFromPictureToPicture) {
    ASSERT_TRUE(game_.Built()) << game_.output();
    // The disturber's strength is drawn at random, and anything else that
    // draws (the hero's idle accessory) shifts its draws: one pair of
    // pictures can catch the pool between swells.
    constexpr int kPictures = 9;
    std::string at;
    for (int i = 0; i < kPictures; ++i) {
        if (i) at += ',';
        at += std::to_string(kMoviePictures + 405 + 15 * i);
    }
    ProcessResult r = testsupport::RunProcess(game_ / "TarvoOfOstrel", {}, game_.path(),
                                              {{"QAR_HEADLESS", "1"}, {"QAR_FRAMES", kPoolFrames},
                                               {"QAR_SCREENSHOT_AT", at},
                                               {"QAR_RUNTIME_DIR", runtime_.path()}});
    ASSERT_EQ(r.status, 0) << r.output;
    Picture pics[kPictures];
    for (int i = 0; i < kPictures; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Screenshot%04d.BMP", i);
        ASSERT_TRUE(Exists(name));
        ASSERT_TRUE(pics[i].Load(Read(name))) << name;
    }

    const std::vector<samplegame::Section> manifest = Manifest("Tarvo.txt");
    const HarbourView view(manifest);
    auto placed = [&](const char* name, float* at, float* box) {
        for (const samplegame::Section* s : OfKind(manifest, "object")) {
            if (samplegame::Unquote(s->Get("name"), *s) != name) continue;
            std::istringstream p(s->Get("position").value), b(s->Get("box").value);
            for (int k = 0; k < 3; ++k) p >> at[k];
            for (int k = 0; k < 6; ++k) b >> box[k];
            return true;
        }
        return false;
    };
    float pool[3], pool_box[6], crate[3], crate_box[6];
    ASSERT_TRUE(placed("HarbourWater", pool, pool_box));
    ASSERT_TRUE(placed("DriftCrate", crate, crate_box));
    const float z = pool[2];
    const std::array<std::array<float, 3>, 4> surface{{{pool[0] + pool_box[0], pool[1] + pool_box[1], z},
                                                       {pool[0] + pool_box[3], pool[1] + pool_box[1], z},
                                                       {pool[0] + pool_box[3], pool[1] + pool_box[4], z},
                                                       {pool[0] + pool_box[0], pool[1] + pool_box[4], z}}};
    // The stones of the quay between the pool and the camera.
    const float front = pool[1] + pool_box[1];
    const std::array<std::array<float, 3>, 4> stones{{{pool[0] + pool_box[0], front - 3.0f, 0.0f},
                                                      {pool[0] + pool_box[3], front - 3.0f, 0.0f},
                                                      {pool[0] + pool_box[3], front - 0.5f, 0.0f},
                                                      {pool[0] + pool_box[0], front - 0.5f, 0.0f}}};
    const std::array<float, 4> box = view.Rect({crate[0] + crate_box[0], crate[1] + crate_box[1], crate[2] + crate_box[2]},
                                               {crate[0] + crate_box[3], crate[1] + crate_box[4], crate[2] + crate_box[5]});
    auto differs = [&](uint32_t x, uint32_t y) {
        for (int i = 1; i < kPictures; ++i) {
            const std::array<int, 3> a = pics[i - 1].At(x, y), b = pics[i].At(x, y);
            if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 12) return true;
        }
        return false;
    };
    int water = 0, water_changed = 0, stone = 0, stone_changed = 0;
    for (uint32_t y = 0; y < 600; ++y) {
        for (uint32_t x = 0; x < 800; ++x) {
            const bool on_crate = x >= box[0] - 2 && x <= box[2] + 2 && y >= box[1] - 2 && y <= box[3] + 2;
            if (!on_crate && view.Inside(surface, x, y)) {
                ++water;
                water_changed += differs(x, y);
            } else if (view.Inside(stones, x, y)) {
                ++stone;
                stone_changed += differs(x, y);
            }
        }
    }
    // A pool of 3 x 3 some 14 units away covers several thousand pixels.
    ASSERT_GT(water, 2000);
    ASSERT_GT(stone, 2000);
    EXPECT_GT(water_changed, water / 10) << water_changed << " of " << water << " water pixels changed";
    EXPECT_LT(stone_changed, stone / 100) << stone_changed << " of " << stone << " stone pixels changed";
}

// The bench casts its shadow: its top, held over the quay by its legs, darkens
// the stones under it that the camera sees between its legs, by the colour
// the manifest gives its shadow, and nowhere around it. The same picture with
// shadows off (no 16-bit render target for the maps) is the reference.
TEST_F(SampleStill, TheBenchShadesTheStonesUnderItsTop) {
    ASSERT_TRUE(game_.Built()) << game_.output();
    const std::string at = std::to_string(kMoviePictures + 200);
    Picture pics[2];
    for (int run = 0; run < 2; ++run) {
        if (run == 1) {
            std::string ini = Read("Hardware.INI");
            int tables = 0;
            for (size_t p; (p = ini.find(",D3DFMT_R5G6B5\r\n")) != std::string::npos; ++tables) {
                const size_t line = ini.rfind('\n', p);
                ASSERT_EQ(ini.compare(line + 1, 14, "RenderTargets="), 0);
                ini.erase(p, 14);
            }
            ASSERT_EQ(tables, 2);
            std::ofstream(game_ / "Hardware.INI", std::ios::binary | std::ios::trunc) << ini;
        }
        ProcessResult r = Launch("210", {{"QAR_SCREENSHOT_AT", at}});
        ASSERT_EQ(r.status, 0) << r.output;
        ASSERT_TRUE(pics[run].Load(Read("Screenshot0000.BMP")));
        std::filesystem::remove(game_ / "Screenshot0000.BMP");
    }
    const std::vector<samplegame::Section> manifest = Manifest("Tarvo.txt");
    const HarbourView view(manifest);
    const samplegame::Section* bench = ObjectNamed(manifest, "Bench");
    ASSERT_NE(bench, nullptr);
    const std::vector<float> p = Floats(*bench, "position", 3), b = Floats(*bench, "box", 6);
    uint32_t colour = 0;
    for (const samplegame::Field* f : bench->All("modifier")) {
        for (const std::string& w : samplegame::Words(f->value))
            if (w.rfind("colour=", 0) == 0) colour = static_cast<uint32_t>(std::stoul(w.substr(7), nullptr, 0));
    }
    ASSERT_NE(colour, 0u);
    auto quad = [&](float grow) {
        return std::array<std::array<float, 3>, 4>{{{p[0] + b[0] - grow, p[1] + b[1] - grow, 0.0f},
                                                    {p[0] + b[3] + grow, p[1] + b[1] - grow, 0.0f},
                                                    {p[0] + b[3] + grow, p[1] + b[4] + grow, 0.0f},
                                                    {p[0] + b[0] - grow, p[1] + b[4] + grow, 0.0f}}};
    };
    // The footprint, a little inside its edges; and a ring around it (a
    // pixel or two off its edges, where the stones are seen at a slant),
    // clear of the pool (whose water moves from run to run).
    const auto footprint = quad(-0.1f), near = quad(0.25f), around = quad(0.75f);
    // The receivers take the map's colour twice over (modulate 2x) and keep
    // the rest of the stones' colour.
    const float kept = std::max(0.0f, 1.0f - 2.0f * static_cast<float>(colour & 0xFF) / 255.0f);
    int shaded = 0, darker_around = 0, around_pixels = 0;
    double lit_sum = 0, shaded_sum = 0;
    for (uint32_t y = 0; y < 600; ++y) {
        for (uint32_t x = 0; x < 800; ++x) {
            const std::array<int, 3> on = pics[0].At(x, y), off = pics[1].At(x, y);
            const int a = on[0] + on[1] + on[2], c = off[0] + off[1] + off[2];
            if (view.Inside(footprint, x, y)) {
                if (c > 60 && a < c * 0.8f) {
                    ++shaded;
                    lit_sum += c;
                    shaded_sum += a;
                }
            } else if (!view.Inside(near, x, y) && view.Inside(around, x, y)) {
                ++around_pixels;
                darker_around += a < c * 0.9f;
            }
        }
    }
    // The stones seen between the legs: a strip some 3 units long and a few
    // tenths deep, 11 units from the camera.
    EXPECT_GT(shaded, 400);
    ASSERT_GT(lit_sum, 0.0);
    EXPECT_NEAR(shaded_sum / lit_sum, kept, 0.08) << shaded << " shaded pixels";
    ASSERT_GT(around_pixels, 3000);
    EXPECT_EQ(darker_around, 0) << "of " << around_pixels;
}

// With the debug output in a file and the sound captured, the game still ends
// cleanly: its allocators, destroyed at exit, report what is left in use to
// the debug output, which is closed only after them.
TEST_F(SampleRun, ExitsCleanlyWithTheDebugOutputInAFileAndTheSoundCaptured) {
    ASSERT_TRUE(game_.Built()) << game_.output();
    const std::string debug = "debug output of a headless run.txt";
    ProcessResult r = Launch("20", {{"QAR_DEBUG_LOG", runtime_ / debug}, {"QAR_AUDIO_CAPTURE", runtime_ / "run.wav"}});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_FALSE(Exists("QARError.DAT"));
    const std::string text = runtime_.Read(debug);
    // Which allocator still holds blocks at exit varies as the engine frees
    // more; one of their reports must be there.
    const size_t report = std::min(text.find("End of page statistics for PackedAllocator"),
                                   text.find("End of allocations for PoolAllocator"));
    ASSERT_NE(report, std::string::npos) << text.substr(text.size() > 2000 ? text.size() - 2000 : 0);
}

// The game starts its sound and the harbour's sound events play from the world
// list's load on: the capture of the headless run holds the music (a phrase
// whose third note is 440 Hz) and the ambience (110 Hz) in both channels, and
// the lever's creak (330 Hz) leaning left: the listener is the camera, which
// takes the microphone with view 0, and the lever stands 4 m left of its line
// of sight, 18 m ahead.
TEST_F(SampleRun, TheHarbourIsHeardFromItsWorldList) {
    Capture c;
    ASSERT_NO_FATAL_FAILURE(CaptureRun(&c));
    const std::vector<int16_t>& s = c.samples;
    const size_t frames = c.frames, first = c.first, second = 44100;
    // The music plays its 4 s phrase once; the loops go on after it.
    ASSERT_GE(frames, first + 6 * second) << "the run's sound lasted " << (frames - first) / second << " s";
    for (int c : {0, 1}) {
        EXPECT_GT(Tone(s, first, first + 2 * second, c, 440.0), 300.0) << c;
        EXPECT_GT(Tone(s, first, frames, c, 110.0), 1000.0) << c;
    }
    const double left = Tone(s, first + 5 * second, frames, 0, 330.0);
    const double right = Tone(s, first + 5 * second, frames, 1, 330.0);
    EXPECT_GT(left, 100.0);
    EXPECT_GT(left, right) << left << " " << right;
}

// The gull cries each time its round brings it back to its first post, above
// the quay's left side: one of its bank's three cries (1200, 1500 or 1800 Hz,
// a quarter second each, now and then the container's silence instead),
// heard in both ears from the camera, 20 m off. Windows of a tenth of a second hold a whole
// number of periods of every tone the harbour plays, so that a cry stands
// out from the tones beside it.
TEST_F(SampleRun, TheGullCriesAsItComesRoundToItsFirstPost) {
    Capture c;
    ASSERT_NO_FATAL_FAILURE(CaptureRun(&c));
    const std::vector<int16_t>& s = c.samples;
    const size_t window = 4410;
    struct Cry {
        size_t at;
        double hz, left, right;
    };
    std::vector<Cry> cries;
    for (size_t at = c.first; at + window <= c.frames; at += window) {
        for (double hz : {1200.0, 1500.0, 1800.0}) {
            const double left = Tone(s, at, at + window, 0, hz), right = Tone(s, at, at + window, 1, hz);
            double beside = 0;
            for (double other : {hz - 150.0, hz + 150.0})
                for (int channel : {0, 1}) beside = std::max(beside, Tone(s, at, at + window, channel, other));
            if (std::max(left, right) > 200.0 && std::max(left, right) > 5 * beside) cries.push_back({at, hz, left, right});
        }
    }
    ASSERT_FALSE(cries.empty()) << "no cry in " << (c.frames - c.first) / 44100.0 << " s";
    // Windows more than a second apart belong to different cries.
    std::vector<Cry> distinct{cries.front()};
    std::set<double> pitches;
    for (const Cry& cry : cries) {
        if (cry.at > distinct.back().at + 44100) distinct.push_back(cry);
        pitches.insert(cry.hz);
        EXPECT_GT(std::min(cry.left, cry.right), 100.0) << "at " << cry.at / 44100.0 << " s, " << cry.hz << " Hz";
    }
    EXPECT_GE(distinct.size(), 3u);
    EXPECT_GE(pitches.size(), 2u);
    // A round of the posts takes a little over two seconds.
    for (size_t i = 1; i < distinct.size(); ++i) {
        const double gap = double(distinct[i].at - distinct[i - 1].at) / 44100.0;
        EXPECT_GT(gap, 1.8) << i;
        EXPECT_LT(gap, 5.0) << i;
    }
}

// Five seconds into the run the harbour sun's script silences the ambience trigger
// (script function 8173), which first fires the exit list the listener never
// leaves for: the bell (880 Hz, half a second) rings then and not before.
TEST_F(SampleRun, TheSunsScriptFiresTheAmbienceTriggersBell) {
    Capture c;
    ASSERT_NO_FATAL_FAILURE(CaptureRun(&c));
    const std::vector<int16_t>& s = c.samples;
    const size_t frames = c.frames, first = c.first, second = 44100;
    ASSERT_GE(frames, first + 7 * second);
    for (int c : {0, 1}) {
        const double before = Tone(s, first, first + 7 * second / 2, c, 880.0);
        double loudest = 0;
        for (size_t at = first + 7 * second / 2; at + second / 2 <= frames; at += second / 10)
            loudest = std::max(loudest, Tone(s, at, at + second / 2, c, 880.0));
        EXPECT_GT(loudest, 500.0) << c;
        EXPECT_GT(loudest, 20 * before) << c << ": " << before << " before";
    }
}

// A press of Space from an input script reaches the game as a player's
// would: in the frame of the press, the lever's script reads pad button 0
// (Space's binding) just pressed and shows the hidden sea gate, which the
// picture before did not show. The script's bad line, its event of a frame
// that went by during the logo movies and its event after the end of the run
// change nothing else: the first two are named in the log by line, the run
// ends as usual.
TEST_F(SampleStill, AScriptedSpacePressShowsTheSeaGateInItsFrame) {
    ASSERT_TRUE(game_.Built()) << game_.output();
    const int press = kMoviePictures + 40;
    runtime_.Write("press.script", "# the lever\n"
                                   "3 key down Tab\n"
                                   "20 key up Tab\n"
                                   "90 key down Spacebar\n" +
                                       std::to_string(press) + " key down Space\n" + std::to_string(press + 5) +
                                       " key up Space\n"
                                       "100000 key down Escape\n");
    ProcessResult r = Launch("60", {{"QAR_INPUT_SCRIPT", runtime_ / "press.script"},
                                    {"QAR_SCREENSHOT_AT", std::to_string(press - 1) + "," + std::to_string(press)}});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string log = Read("QAR.LOG");
    const std::string name = "Input script '" + runtime_ / "press.script" + "' line ";
    EXPECT_NE(log.find("[Error] " + name + "4: unknown key name 'Spacebar'"), std::string::npos) << log;
    EXPECT_NE(log.find("[Warning] " + name + "2: frame 3 went by before the game read its input"), std::string::npos)
        << log;
    EXPECT_EQ(log.find(name + "7"), std::string::npos) << log;
    ASSERT_TRUE(Exists("Screenshot0000.BMP"));
    ASSERT_TRUE(Exists("Screenshot0001.BMP"));
    Picture before, after;
    ASSERT_TRUE(before.Load(Read("Screenshot0000.BMP")));
    ASSERT_TRUE(after.Load(Read("Screenshot0001.BMP")));

    const std::vector<samplegame::Section> manifest = Manifest("Tarvo.txt");
    const HarbourView view(manifest);
    const samplegame::Section* gate = ObjectNamed(manifest, "SeaGate");
    ASSERT_NE(gate, nullptr);
    const std::vector<float> at = Floats(*gate, "position", 3), box = Floats(*gate, "box", 6);
    const std::array<float, 4> rect =
        view.Rect({at[0] + box[0], at[1] + box[1], at[2] + box[2]}, {at[0] + box[3], at[1] + box[4], at[2] + box[5]});
    int inside = 0, changed = 0;
    for (uint32_t y = 0; y < 600; ++y) {
        for (uint32_t x = 0; x < 800; ++x) {
            if (x < rect[0] || x > rect[2] || y < rect[1] || y > rect[3]) continue;
            ++inside;
            const std::array<int, 3> a = before.At(x, y), b = after.At(x, y);
            if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 30) ++changed;
        }
    }
    ASSERT_GT(inside, 1000);
    EXPECT_GT(changed, inside / 3) << changed << " of " << inside;
}

// A script that cannot be read stops the start, naming the file.
// The camera's input script played by the game itself: a picture before the
// camera stick turns the quay's Freecam camera round the hero and one after. The
// view has turned: most of the picture has changed, far more than the cart,
// the gull and the water change in that time.
TEST_F(SampleRun, TheCameraStickTurnsTheViewBetweenTwoPictures) {
    ASSERT_TRUE(game_.Built()) << game_.output();
    // The script pushes the stick at its picture 300 and lets it go at 330.
    ProcessResult r = Launch("350", {{"QAR_INPUT_SCRIPT", ManifestDir() + "/camera-orbit.input"},
                                     {"QAR_SCREENSHOT_AT", "299,340"}});
    ASSERT_EQ(r.status, 0) << r.output;
    Picture before, after;
    ASSERT_TRUE(before.Load(Read("Screenshot0000.BMP")));
    ASSERT_TRUE(after.Load(Read("Screenshot0001.BMP")));
    int changed = 0;
    for (uint32_t y = 0; y < 600; ++y) {
        for (uint32_t x = 0; x < 800; ++x) {
            const std::array<int, 3> a = before.At(x, y), b = after.At(x, y);
            changed += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 24;
        }
    }
    EXPECT_GT(changed, 800 * 600 / 4);
}

TEST_F(SampleRun, AnInputScriptThatCannotBeReadStopsTheStart) {
    ASSERT_TRUE(game_.Built()) << game_.output();
    const std::string missing = runtime_ / "missing.script";
    ProcessResult r = Launch("5", {{"QAR_INPUT_SCRIPT", missing}});
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("QAR_INPUT_SCRIPT names '" + missing + "', which cannot be read"), std::string::npos)
        << r.output;
}

}  // namespace
}  // namespace sampletest
