// The forge's pipe dials in a headless run of the game, pictured and heard.
// The hero's pushes cannot reach the dials in a run, so a test object
// turns them as a push would, a step each frame up to the quarter; the
// dials tell the puzzle their starts and stops themselves.
// From a still camera south of the quay the pictures show the forge's wall
// with only the first segments' sparks and the harbour gate shut, then,
// after the last stop, sparks at the pipe's east end and the gate up; the
// sound holds the bell rung on the cart at the solution.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "SampleFolder.h"

namespace sampletest {
namespace {

// One dial's turn: from `frame`, eight drive messages (213) of `step`.
std::string DialTurn(const char* label, const char* next, const char* dial, int frame, const char* step) {
    const std::string d = dial;
    return std::string("node = \"") + label + ":\"\n" +
           "node = \"var int 0\"\n"
           "node = \"const int " + std::to_string(frame) + "\"\n"
           "node = \"kw ge\"\n"
           "node = \"var int 0\"\n"
           "node = \"const int " + std::to_string(frame + 8) + "\"\n"
           "node = \"kw lt\"\n"
           "node = \"kw and\"\n"
           "node = \"kw jf @" + next + "\"\n"
           "node = \"const object " + d + "\"\n"
           "node = \"kw dot\"\n"
           "node = \"const int 213\"\n"
           "node = \"const object " + d + "\"\n"
           "node = \"const object " + d + "\"\n"
           "node = \"const float 0\"\nnode = \"const float 0\"\nnode = \"const float 0\"\nnode = \"func 6000\"\n"
           "node = \"const float 0\"\nnode = \"const float 0\"\nnode = \"const float 0\"\nnode = \"func 6000\"\n"
           "node = \"const float " + step + "\"\n"
           "node = \"const float 0\"\n"
           "node = \"const int 3\"\n"
           "node = \"const int 0\"\n"
           "node = \"func 8056\"\n";
}

// The test's object, on track 0 every frame: it places the camera, then
// turns dial 0 back, dials 1 and 2 on and dial 3 back, 1.5 s apart from
// 3.5 s on, a drive step of 0.2 a frame for eight frames each.
std::string Turner() {
    return std::string(R"(
[object 0x040031F0]
world = 0x03000020
name = "ForgeTurner"
identity = BaseObject ExtendedObject Msg AI
position = 0 0 -40
script = 0x07BAF000

[instance 0x07BAF000]
model = 0x07BAF001

[model 0x07BAF001]
file = 0x07BAF002 .ova
file = 0x07BAF003 .ofc

[varset 0x07BAF002]
var = int Frame 0
track0 = 0x07BAF003

[function 0x07BAF003]
node = "var int 0"
node = "kw inc"                     # one more frame
node = "var int 0"
node = "const int 1"
node = "kw eq"
node = "kw jf @turns"               # the first: the camera placed
node = "const object 0xCC000403"
node = "kw dot"
node = "const float -8"
node = "const float -13"
node = "const float 3"
node = "func 6000"
node = "func 8102"                  # south of the forge
node = "const object 0xCC000403"
node = "kw dot"
node = "const float 0.14"
node = "const float 1"
node = "const float -0.1"
node = "func 6000"
node = "const float 0"
node = "const float 0"
node = "const float 1"
node = "func 6000"
node = "func 8121"                  # looking past the forge to the gate
)") +
           DialTurn("turns", "dial1", "0x04003101", 210, "-0.2") + DialTurn("dial1", "dial2", "0x04003102", 300, "0.2") +
           DialTurn("dial2", "dial3", "0x04003103", 390, "0.2") + DialTurn("dial3", "end", "0x04003104", 480, "-0.2") +
           "node = \"end:\"\n";
}

struct View {
    std::array<float, 3> eye, sight;
};
constexpr View kView{{-8.0f, -13.0f, 3.0f}, {0.14f, 1.0f, -0.1f}};

// The pixel a point falls on in an 800 x 600 picture of the harbour's field
// of view (1 radian across).
std::array<int, 2> Pixel(const View& v, std::array<float, 3> p) {
    using V = std::array<float, 3>;
    auto dot = [](const V& a, const V& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    auto unit = [&](const V& a) {
        const float n = std::sqrt(dot(a, a));
        return V{a[0] / n, a[1] / n, a[2] / n};
    };
    auto cross = [](const V& a, const V& b) {
        return V{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    };
    const V forward = unit(v.sight), right = unit(cross(forward, {0.0f, 0.0f, 1.0f})), down = cross(forward, right);
    const V d{p[0] - v.eye[0], p[1] - v.eye[1], p[2] - v.eye[2]};
    const float focal = 1.0f / std::tan(0.5f), z = dot(d, forward);
    return {static_cast<int>(std::lround(400.0f * (1.0f + focal * dot(d, right) / z))),
            static_cast<int>(std::lround(300.0f * (1.0f + focal / 0.75f * dot(d, down) / z)))};
}

// A 24-bit bottom-up BMP as the game writes it.
struct Picture {
    std::string bmp;
    int width = 0, height = 0;
    bool Load(const std::string& bytes) {
        bmp = bytes;
        if (bmp.size() < 54) return false;
        std::memcpy(&width, bmp.data() + 18, 4);
        std::memcpy(&height, bmp.data() + 22, 4);
        return width == 800 && height == 600 && bmp.size() >= 54 + 800u * 600 * 3;
    }
    std::array<int, 3> At(int x, int y) const {
        uint32_t offset = 0;
        std::memcpy(&offset, bmp.data() + 10, 4);
        const size_t at = offset + (static_cast<size_t>(height - 1 - y) * width + x) * 3;
        return {static_cast<uint8_t>(bmp[at + 2]), static_cast<uint8_t>(bmp[at + 1]), static_cast<uint8_t>(bmp[at])};
    }
    // Spark-coloured pixels (near white) in the box of half size h round p.
    int Sparks(std::array<int, 2> p, int h) const {
        int n = 0;
        for (int y = std::max(0, p[1] - h); y <= std::min(height - 1, p[1] + h); ++y)
            for (int x = std::max(0, p[0] - h); x <= std::min(width - 1, p[0] + h); ++x) {
                const std::array<int, 3> c = At(x, y);
                if (c[0] > 200 && c[1] > 200 && c[2] > 200) ++n;
            }
        return n;
    }
    int Difference(const Picture& other, std::array<int, 2> p) const {
        const std::array<int, 3> a = At(p[0], p[1]), b = other.At(p[0], p[1]);
        return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
    }
};

SampleFolder& WithTurner() {
    static SampleFolder folder([](std::string& tarvo) {
        if (!StillCamera(tarvo)) return false;
        tarvo += Turner();
        return true;
    });
    return folder;
}

TEST(SampleForgeDialsRun, TheSolvedForgeLightsThePipesEndRaisesTheGateAndRingsTheBell) {
    SampleFolder& game = WithTurner();
    ASSERT_TRUE(game.Built()) << game.output();
    for (int i = 0; i < 2; ++i) std::filesystem::remove(game / ("Screenshot000" + std::to_string(i) + ".BMP"));
    testsupport::TempDir runtime;
    const testsupport::ProcessResult r =
        testsupport::RunProcess(game / "TarvoOfOstrel", {}, game.path(),
                                {{"QAR_HEADLESS", "1"},
                                 {"QAR_FRAMES", "640"},
                                 {"QAR_SCREENSHOT_AT", "190,600"},
                                 {"QAR_RUNTIME_DIR", runtime.path()},
                                 {"QAR_AUDIO_CAPTURE", runtime.path() + "/run.wav"}});
    ASSERT_EQ(r.status, 0) << r.output;
    std::vector<Picture> shots(2);
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(shots[size_t(i)].Load(game.dir().Read("game/Screenshot000" + std::to_string(i) + ".BMP"))) << i;
    if (const char* keep = std::getenv("QAR_TEST_IMAGES"))
        for (int i = 0; i < 2; ++i)
            std::filesystem::copy_file(game / ("Screenshot000" + std::to_string(i) + ".BMP"),
                                       std::string(keep) + "/forge-dials-" + std::to_string(i) + ".bmp",
                                       std::filesystem::copy_options::overwrite_existing);
    if (const char* keep = std::getenv("QAR_TEST_IMAGES"))
        std::filesystem::copy_file(runtime.path() + "/run.wav", std::string(keep) + "/forge-dials.wav",
                                   std::filesystem::copy_options::overwrite_existing);

    const std::vector<samplegame::Section> manifest = Manifest("Tarvo.txt");
    const std::vector<float> first = Floats(*ObjectNamed(manifest, "ForgeSegment1"), "position", 3);
    const std::vector<float> last = Floats(*ObjectNamed(manifest, "ForgeSegment8"), "position", 3);
    const std::vector<float> g = Floats(*ObjectNamed(manifest, "HarbourGate"), "position", 3);

    // Sparks rise over the first segment before, over the last one after.
    const std::array<int, 2> over_first = Pixel(kView, {first[0], first[1], first[2] + 0.6f});
    const std::array<int, 2> over_last = Pixel(kView, {last[0], last[1], last[2] + 0.6f});
    EXPECT_GT(shots[0].Sparks(over_first, 20), 100);
    EXPECT_LT(shots[0].Sparks(over_last, 20), 50);
    EXPECT_GT(shots[1].Sparks(over_last, 20), 200);

    // The gate, 3 high, stands in its doorway before and 3 higher after:
    // what shows at 1.5 and at 4.5 above the quay changes.
    EXPECT_GT(shots[0].Difference(shots[1], Pixel(kView, {g[0], g[1], g[2] + 1.5f})), 40);
    EXPECT_GT(shots[0].Difference(shots[1], Pixel(kView, {g[0], g[1], g[2] + 4.5f})), 40);

    // The bell (880 Hz, half a second) rings once, at the solution: one
    // stretch of tenths where it stands far above its neighbour at 830 Hz.
    const std::string bytes = runtime.Read("run.wav");
    ASSERT_GT(bytes.size(), 44u);
    std::vector<int16_t> sound((bytes.size() - 44) / 2);
    std::memcpy(sound.data(), bytes.data() + 44, sound.size() * 2);
    const size_t frames = sound.size() / 2, tenth = 4410;
    std::vector<size_t> rung;
    for (size_t at = 0; at + tenth <= frames; at += tenth) {
        const double bell = Tone(sound, at, at + tenth, 0, 880);
        if (bell > 1000 && bell > 10 * Tone(sound, at, at + tenth, 0, 830)) rung.push_back(at / tenth);
    }
    ASSERT_FALSE(rung.empty()) << "the bell never rang";
    EXPECT_LE(rung.size(), 6u);
    EXPECT_EQ(rung.back() - rung.front() + 1, rung.size()) << "the bell rang more than once";
}

}  // namespace
}  // namespace sampletest
