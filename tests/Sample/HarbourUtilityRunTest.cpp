// The harbour's utility objects in a headless run of the game, pictured
// and heard. The forge puzzle is not in the sample: a test object does
// what the winch's quarter turn and the forge's solution would, sending the
// bollard the winch's drive message at its limit and the shed's door the
// solution's start message, and moves the still camera from the bollard
// to the shed's doorway between them. The pictures show the bollard's horn
// turned from 90 degrees to -45 and the door swung open on the dark shed;
// the sound holds the lantern chain's knock once the camera sees it.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SampleFolder.h"

namespace sampletest {
namespace {

// Keys of the test's own object: it stands in for the winch and the forge.
const char* kStandIn = R"(
[object 0x040026F0]
world = 0x03000020
name = "ForgeSolver"
identity = BaseObject ExtendedObject Msg AI
position = 0 0 -40
box = -0.1 -0.1 -0.1 0.1 0.1 0.1
script = 0x07B6F000

[instance 0x07B6F000]
model = 0x07B6F001

[model 0x07B6F001]
file = 0x07B6F002 .ova
file = 0x07B6F003 .ofc

[varset 0x07B6F002]
var = int Step 0
track0 = 0x07B6F003

# The camera on the bollard; 2 s later the winch's drive at its quarter turn
# (ratio 0); 2 s later the camera on the doorway; 2 s later the solution.
[function 0x07B6F003]
node = "const object 0xCC000403"
node = "kw dot"
node = "const float -6.5"
node = "const float -1"
node = "const float 3"
node = "func 6000"
node = "func 8102"
node = "const object 0xCC000403"
node = "kw dot"
node = "const float 3.4"
node = "const float 2.4"
node = "const float -2.6"
node = "func 6000"
node = "const float 0"
node = "const float 0"
node = "const float 1"
node = "func 6000"
node = "func 8121"
node = "var int 0"
node = "const int 1"
node = "kw assign"
node = "const float 2.0"
node = "func 7100"
node = "const object 0x04002600"
node = "kw dot"
node = "const int 213"
node = "const int 1"
node = "func 8054"
node = "var int 0"
node = "const int 2"
node = "kw assign"
node = "const float 2.0"
node = "func 7100"
node = "const object 0xCC000403"
node = "kw dot"
node = "const float -2.2"
node = "const float -4.6"
node = "const float 2.5"
node = "func 6000"
node = "func 8102"
node = "const object 0xCC000403"
node = "kw dot"
node = "const float -3.15"
node = "const float 0"
node = "const float -1.7"
node = "func 6000"
node = "const float 0"
node = "const float 0"
node = "const float 1"
node = "func 6000"
node = "func 8121"
node = "var int 0"
node = "const int 3"
node = "kw assign"
node = "const float 2.0"
node = "func 7100"
node = "const object 0x04002640"
node = "kw dot"
node = "const int 110"
node = "const int 0"
node = "func 8054"
node = "var int 0"
node = "const int 4"
node = "kw assign"
node = "func 6024"
)";

// Where the camera stands and looks, as the stand-in sets it.
struct View {
    std::array<float, 3> eye, sight;
};
constexpr View kBollardView{{-6.5f, -1.0f, 3.0f}, {3.4f, 2.4f, -2.6f}};
constexpr View kDoorView{{-2.2f, -4.6f, 2.5f}, {-3.15f, 0.0f, -1.7f}};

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
};

// An unlit material's colour (0xAABBGGRR) as red, green, blue.
std::array<int, 3> Colour(const std::vector<samplegame::Section>& manifest, uint32_t key) {
    for (const samplegame::Section* s : OfKind(manifest, "material"))
        if (KeyOf(*s) == key) {
            const uint32_t c = NumberOf(*s, "color");
            return {static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF)};
        }
    return {-1, -1, -1};
}

bool Near(const std::array<int, 3>& a, const std::array<int, 3>& b) {
    for (int c = 0; c < 3; ++c)
        if (std::abs(a[c] - b[c]) > 3) return false;
    return true;
}

SampleFolder& WithStandIn() {
    static SampleFolder folder([](std::string& tarvo) {
        if (!StillCamera(tarvo)) return false;
        std::string stand_in = kStandIn;
                tarvo += stand_in;
        return true;
    });
    return folder;
}

TEST(SampleUtilityRun, TheBollardTurnsTheShedDoorOpensAndTheLanternChainKnocks) {
    SampleFolder& game = WithStandIn();
    ASSERT_TRUE(game.Built()) << game.output();
    for (int i = 0; i < 4; ++i) std::filesystem::remove(game / ("Screenshot000" + std::to_string(i) + ".BMP"));
    testsupport::TempDir runtime;
    // The bollard before and after the drive, the door before and after the
    // solution.
    const testsupport::ProcessResult r =
        testsupport::RunProcess(game / "TarvoOfOstrel", {}, game.path(),
                                {{"QAR_HEADLESS", "1"},
                                 {"QAR_FRAMES", "800"},
                                 {"QAR_SCREENSHOT_AT", "150,300,400,600"},
                                 {"QAR_RUNTIME_DIR", runtime.path()},
                                 {"QAR_AUDIO_CAPTURE", runtime.path() + "/run.wav"}});
    ASSERT_EQ(r.status, 0) << r.output;
    std::vector<Picture> shots(4);
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(shots[size_t(i)].Load(game.dir().Read("game/Screenshot000" + std::to_string(i) + ".BMP"))) << i;

    const std::vector<samplegame::Section> manifest = Manifest("Tarvo.txt");
    const std::array<int, 3> iron = Colour(manifest, 0x07B60110), planks = Colour(manifest, 0x07B60115),
                             soot = Colour(manifest, 0x07B60114);
    const std::vector<float> b = Floats(*ObjectNamed(manifest, "MooringBollard"), "position", 3);
    const std::vector<float> d = Floats(*ObjectNamed(manifest, "ShedDoorway"), "position", 3);
    const std::vector<float> h = Floats(*ObjectNamed(manifest, "ShedDoor"), "position", 3);

    // The horn, half a metre out at its height: west at 90 degrees, south-east
    // at -45.
    const std::array<int, 2> west = Pixel(kBollardView, {b[0] - 0.5f, b[1], b[2] + 0.36f});
    const std::array<int, 2> south_east = Pixel(kBollardView, {b[0] + 0.35f, b[1] - 0.35f, b[2] + 0.36f});
    EXPECT_TRUE(Near(shots[0].At(west[0], west[1]), iron));
    EXPECT_FALSE(Near(shots[0].At(south_east[0], south_east[1]), iron));
    EXPECT_FALSE(Near(shots[1].At(west[0], west[1]), iron));
    EXPECT_TRUE(Near(shots[1].At(south_east[0], south_east[1]), iron));

    // Shut, the leaf fills the doorway; open, the sooty inside shows through
    // it and the leaf stands out east of its hinge.
    const std::array<int, 2> doorway = Pixel(kDoorView, {d[0], d[1], d[2] + 1.3f});
    const std::array<int, 2> leaf = Pixel(kDoorView, {h[0] + 0.5f, h[1], h[2] + 0.8f});
    EXPECT_TRUE(Near(shots[2].At(doorway[0], doorway[1]), planks));
    EXPECT_FALSE(Near(shots[2].At(leaf[0], leaf[1]), planks));
    EXPECT_TRUE(Near(shots[3].At(doorway[0], doorway[1]), soot));
    EXPECT_TRUE(Near(shots[3].At(leaf[0], leaf[1]), planks));

    // The knock (1040 Hz) stands out in some tenth of a second after the
    // camera came to the shed, the chain then in its view.
    const std::string bytes = runtime.Read("run.wav");
    ASSERT_GT(bytes.size(), 44u);
    std::vector<int16_t> sound((bytes.size() - 44) / 2);
    std::memcpy(sound.data(), bytes.data() + 44, sound.size() * 2);
    const size_t frames = sound.size() / 2, tenth = 4410;
    double loudest = 0, beside = 0;
    for (size_t at = 0; at + tenth <= frames; at += tenth) {
        const double knock = Tone(sound, at, at + tenth, 0, 1040);
        if (knock > loudest) {
            loudest = knock;
            beside = Tone(sound, at, at + tenth, 0, 960);
        }
    }
    EXPECT_GT(loudest, 100.0);
    EXPECT_GT(loudest, 10 * beside);
}

}  // namespace
}  // namespace sampletest
