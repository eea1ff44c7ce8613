// The shader managers over a recording device: caching by key, the water
// shader and its conditions, failure reports and retries, the pixel-shader
// slots and the shader built from a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "FakeDevice.h"
#include "PCShell/PClog.h"
#include "PCShell/PCgamesettings.h"
#include "Source/PCGraphics/PCPixelShaderMgr.h"
#include "Source/PCGraphics/VertexShaderMgr.h"
#include "fixtures/TestSupport.h"

using shadertest::FakeDevice;

namespace {

// Drives the vertex and pixel shader managers against a FakeDevice that records the texts it is
// given, the shaders selected and how many are still alive. The fixture keeps the game log in a
// temporary folder and owns the global settings, which decide the vertex manager's fog fragment
// and water shader. A test hands the device to a manager, calls Set with keys or slot numbers, and
// checks the records and the log. Selections are recorded as creation numbers, with 0 for no
// shader.
constexpr uint32_t kWaterKey = 0x800000;

// Settings with the given capability word and special-pass option, and the
// game log in a temporary folder, for the life of the object.
class ShaderMgrTest : public ::testing::Test {
protected:
    // The folder changes before the log opens, so that QAR.LOG lands in dir_, where Logged looks
    // for it. Its size is taken right after opening, which lets Logged skip what opening wrote.
    // The settings must exist before Settings writes through their pointer.
    void SetUp() override {
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(dir_.path());
        PC_OpenLog();
        banner_ = dir_.Read("QAR.LOG").size();
        PC_CreateGameSettings();
        Settings(0, 0);
    }
    void TearDown() override {
        PC_DestroyGameSettings();
        PC_CloseLog();
        std::filesystem::current_path(old_);
    }
    // Writes into the global settings, not into a manager. The tests call it before SetDevice,
    // because SetDevice already decides from these values whether to build the water shader.
    static void Settings(uint32_t caps, int32_t special_pass) {
        PC_GetGameSettings()->m.ul_Capabilities = caps;
        PC_GetGameSettings()->m.st_Video.al_Option[GSM_OPT_SPECIAL_PASS] = special_pass;
    }
    // The log lines written since the test began.
    std::vector<std::string> Logged() const {
        std::string text = dir_.Read("QAR.LOG").substr(banner_);
        std::vector<std::string> lines;
        // Each line ends at a CR LF pair and the next starts two characters on, so "a\r\nb\r\n"
        // yields a and b. Text after the last pair is dropped.
        for (size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2) {
            lines.push_back(text.substr(at, end - at));
        }
        return lines;
    }

    testsupport::TempDir dir_;
    FakeDevice device_;

private:
    std::filesystem::path old_;
    size_t banner_ = 0;
};

TEST_F(ShaderMgrTest, AKeyIsGeneratedOnceAndSelectedFromTheCacheAfter) {
    VertexShaderMgr mgr;
    mgr.SetDevice(&device_);
    mgr.Set(0x40000);
    mgr.Set(0x40000);
    mgr.Set(0x40000 | 0x80000 | 0x2 | (1u << 2));
    mgr.Set(0x40000);
    ASSERT_EQ(device_.vertexTexts.size(), 2u);
    EXPECT_EQ(device_.vertexTexts[0], VertexShaderMgr::BuildText(0x40000, 0));
    // Four calls give four selections but only two texts: Set selects on the device even when the
    // key has not changed.
    EXPECT_EQ(device_.vertexSelections, (std::vector<uint32_t>{1, 1, 2, 1}));
    EXPECT_EQ(mgr.GetShaderCount(), 2u);
    EXPECT_TRUE(Logged().empty());
}

TEST_F(ShaderMgrTest, KeysDifferingOnlyInUnusedBitsGetTheSameTextButTheirOwnEntries) {
    VertexShaderMgr mgr;
    mgr.SetDevice(&device_);
    const uint32_t key = 0x40000 | (1u << 20);
    // Bits 29, 31 and 15 do not reach the text, yet the cache compares the whole key. The four
    // calls therefore assemble the same text four times and create shaders 1 to 4.
    for (uint32_t extra : {0u, 1u << 29, 1u << 31, 1u << 15}) mgr.Set(key | extra);
    ASSERT_EQ(device_.vertexTexts.size(), 4u);
    for (const std::string& text : device_.vertexTexts) EXPECT_EQ(text, device_.vertexTexts[0]);
    EXPECT_EQ(mgr.GetShaderCount(), 4u);
    EXPECT_TRUE(mgr.HasShader(key | (1u << 29)));
    EXPECT_TRUE(mgr.HasShader(key | (1u << 15)));
    EXPECT_EQ(device_.vertexSelections, (std::vector<uint32_t>{1, 2, 3, 4}));
}

TEST_F(ShaderMgrTest, TheSettingsCapabilityWordPicksTheFogFragment) {
    Settings(0x4000000, 0);
    VertexShaderMgr mgr;
    mgr.SetDevice(&device_);
    mgr.Set(0x40000);
    ASSERT_EQ(device_.vertexTexts.size(), 1u);
    EXPECT_EQ(device_.vertexTexts[0], VertexShaderMgr::BuildText(0x40000, 0x4000000));
    // Without this check the one above would also pass if both capability words gave the same
    // text.
    EXPECT_NE(device_.vertexTexts[0], VertexShaderMgr::BuildText(0x40000, 0));
}

TEST_F(ShaderMgrTest, ARefusedTextIsReportedLeavesNoShaderAndIsTriedAgain) {
    VertexShaderMgr mgr;
    mgr.SetDevice(&device_);
    // RefuseText makes assembly fail; FailCreation, further down, fails the creation call after
    // it. The device records the text in both cases.
    device_.answer = FakeDevice::Answer::RefuseText;
    mgr.Set(0x40000);
    mgr.Set(0x40000);
    EXPECT_FALSE(mgr.HasShader(0x40000));
    EXPECT_EQ(device_.vertexTexts.size(), 2u);
    // A failed key still selects, with 0, so the shader selected before does not stay in use.
    EXPECT_EQ(device_.vertexSelections, (std::vector<uint32_t>{0, 0}));

    device_.answer = FakeDevice::Answer::FailCreation;
    mgr.Set(0x40000);
    device_.answer = FakeDevice::Answer::Accept;
    mgr.Set(0x40000);
    mgr.Set(0x40000);
    EXPECT_TRUE(mgr.HasShader(0x40000));
    EXPECT_EQ(device_.vertexTexts.size(), 4u);
    // Five calls and four texts: two refused, one not created, and one accepted and then reused.
    // The accepted shader is number 1, so failures use up no number.
    EXPECT_EQ(device_.vertexSelections, (std::vector<uint32_t>{0, 0, 0, 1, 1}));

    const std::string refused =
        "[D3DError] VertexShaderMgr::Set() - Call to D3DXAssembleShader() failed [D3DERR_INVALIDCALL]";
    EXPECT_EQ(Logged(), (std::vector<std::string>{
                            refused, refused,
                            "[D3DError] VertexShaderMgr::Set() - Call to IDirect3DDevice9::CreateVertexShader() "
                            "failed [E_OUTOFMEMORY]"}));
}

TEST_F(ShaderMgrTest, WaterShaderNeedsTheSpecialPassAndCapabilityBitsZeroAndOne) {
    struct Case {
        uint32_t caps;
        int32_t special_pass;
        bool built;
    };
    // Capability word 3 is bits 0 and 1. The words 1 and 2 each lack one of them, and 0xFFFFFFFF
    // shows that further bits do not matter.
    for (Case c : {Case{3, 1, true}, Case{0xFFFFFFFF, 1, true}, Case{3, 0, false}, Case{1, 1, false},
                   Case{2, 1, false}}) {
        Settings(c.caps, c.special_pass);
        FakeDevice device;
        VertexShaderMgr mgr;
        mgr.SetDevice(&device);
        EXPECT_EQ(mgr.HasWaterShader(), c.built) << c.caps << " " << c.special_pass;
        // The water key selects it; when it could not be built, it is tried
        // again and nothing is selected.
        mgr.Set(kWaterKey | 0x40000);
        if (c.built) {
            EXPECT_EQ(device.vertexTexts, (std::vector<std::string>{VertexShaderMgr::WaterText()}));
            // SetDevice and the single Set together account for two selections of shader 1, though
            // its text is assembled once.
            EXPECT_EQ(device.vertexSelections, (std::vector<uint32_t>{1, 1}));
        } else {
            EXPECT_TRUE(device.vertexTexts.empty());
            EXPECT_TRUE(device.vertexSelections.empty());
        }
        // The water shader lives outside the keyed cache: although the key also carries 0x40000,
        // no entry is made for it.
        EXPECT_EQ(mgr.GetShaderCount(), 0u);
        mgr.Release();
        EXPECT_EQ(device.liveShaders, 0);
    }
}

TEST_F(ShaderMgrTest, AFailedWaterShaderIsReportedAndBuiltByTheNextWaterKey) {
    Settings(3, 1);
    VertexShaderMgr mgr;
    device_.answer = FakeDevice::Answer::RefuseText;
    mgr.SetDevice(&device_);
    EXPECT_FALSE(mgr.HasWaterShader());
    device_.answer = FakeDevice::Answer::Accept;
    mgr.Set(kWaterKey);
    EXPECT_TRUE(mgr.HasWaterShader());
    mgr.Set(kWaterKey);
    EXPECT_EQ(device_.vertexTexts.size(), 2u);
    EXPECT_EQ(device_.vertexSelections, (std::vector<uint32_t>{1, 1}));
    EXPECT_EQ(Logged(), (std::vector<std::string>{"[D3DError] VertexShaderMgr::CreateWaterShader() - Call to "
                                                  "D3DXAssembleShader() failed [D3DERR_INVALIDCALL]"}));
}

TEST_F(ShaderMgrTest, ReleaseFreesEveryShaderAndTheDeviceIsSetAgainAfterAReset) {
    Settings(3, 1);
    VertexShaderMgr mgr;
    mgr.SetDevice(&device_);
    mgr.Set(0x40000);
    mgr.Set(0x40000 | (2u << 20));
    EXPECT_EQ(device_.liveShaders, 3);
    mgr.Release();
    EXPECT_EQ(device_.liveShaders, 0);
    EXPECT_EQ(mgr.GetShaderCount(), 0u);
    EXPECT_FALSE(mgr.HasWaterShader());
    // Without a device nothing is asked of it.
    mgr.Set(0x40000);
    EXPECT_EQ(device_.vertexTexts.size(), 3u);
    // After the reset: the water shader at once, the keys at their first use.
    mgr.SetDevice(&device_);
    EXPECT_TRUE(mgr.HasWaterShader());
    EXPECT_EQ(mgr.GetShaderCount(), 0u);
    mgr.Set(0x40000);
    // Three texts from before the release, then the water shader and the one key used since. The
    // key with 2 at bit 20 is not rebuilt, which leaves two shaders alive.
    EXPECT_EQ(device_.vertexTexts.size(), 5u);
    EXPECT_EQ(device_.liveShaders, 2);
}

TEST_F(ShaderMgrTest, PixelSlotsAreFilledInTheirOrderAndSelectedByNumber) {
    PCPixelShaderMgr mgr;
    mgr.Create(&device_);
    std::vector<std::string> expected;
    for (uint32_t slot : {1, 3, 4, 5, 6, 2, 8, 9, 7}) expected.push_back(PCPixelShaderMgr::SlotText(slot));
    EXPECT_EQ(device_.pixelTexts, expected);
    for (uint32_t slot = 0; slot < 10; ++slot) EXPECT_NE(mgr.GetSlot(slot), nullptr) << slot;
    EXPECT_EQ(mgr.GetSlot(10), nullptr);
    // Ten slots are filled but nine shaders exist, since slot 0 is an entry without one.
    EXPECT_EQ(device_.liveShaders, 9);

    // Creation numbers follow the fill order: slot 1 is 1, slot 3 is 2, ..., slot 7 is 9.
    mgr.Set(1);
    mgr.Set(7);
    mgr.Set(2);
    mgr.Set(10);
    mgr.Set(99);
    EXPECT_EQ(device_.pixelSelections, (std::vector<uint32_t>{1, 9, 6}));

    // Slot 0: no shader, stage 0 modulate-2x colour and modulate alpha of texture and diffuse, stage 1 off.
    mgr.Set(0);
    EXPECT_EQ(device_.pixelSelections.back(), 0u);
    using S = FakeDevice::StageSet;
    // The whole list is compared, so this also shows that selecting slots 1, 7 and 2 set no stage
    // state, and it fixes the order of the writes.
    EXPECT_EQ(device_.stageSets,
              (std::vector<S>{{0, gfx::TSS_COLOROP, gfx::TOP_MODULATE2X},
                              {0, gfx::TSS_COLORARG1, gfx::TA_TEXTURE},
                              {0, gfx::TSS_COLORARG2, gfx::TA_DIFFUSE},
                              {0, gfx::TSS_ALPHAOP, gfx::TOP_MODULATE},
                              {0, gfx::TSS_ALPHAARG1, gfx::TA_TEXTURE},
                              {0, gfx::TSS_ALPHAARG2, gfx::TA_DIFFUSE},
                              {1, gfx::TSS_COLOROP, gfx::TOP_DISABLE}}));

    mgr.Release();
    EXPECT_EQ(device_.liveShaders, 0);
    EXPECT_EQ(mgr.GetSlot(0), nullptr);
    mgr.Set(1);
    EXPECT_EQ(device_.pixelSelections.size(), 4u);
}

TEST_F(ShaderMgrTest, ARefusedPixelTextLeavesItsSlotWithoutAShader) {
    device_.answer = FakeDevice::Answer::RefuseText;
    PCPixelShaderMgr mgr;
    mgr.Create(&device_);
    EXPECT_EQ(device_.liveShaders, 0);
    mgr.Set(4);
    EXPECT_EQ(device_.pixelSelections, (std::vector<uint32_t>{0}));
    const std::vector<std::string> logged = Logged();
    // One report for each of slots 1 to 9; slot 0 has no text to refuse. The size is asserted
    // because logged[0] is read next.
    ASSERT_EQ(logged.size(), 9u);
    EXPECT_EQ(logged[0],
              "[D3DError] PCProgrammablePixelShader::PCProgrammablePixelShader() - Call to D3DXAssembleShader() "
              "failed [D3DERR_INVALIDCALL]");
}

TEST_F(ShaderMgrTest, ProgrammablePixelShaderFromTextStopsAtItsLengthAndFromAFile) {
    {
        // The length counts the terminating zero; bytes after it are not part of the text.
        const char text[] = "ps.1.1\nmov r0, v0\n\0garbage";
        // The text is 7 + 11 = 18 characters, and 19 with its zero. With true the pointer is the
        // text itself; below, false makes it a file path and the length passed is 0.
        PCProgrammablePixelShader shader(&device_, text, true, 19);
        EXPECT_TRUE(shader.HasShader());
    }
    dir_.Write("shaders/fill.psh", std::string("ps.1.1\nmov r0,c7\n"));
    const std::string path = (std::filesystem::path(dir_.path()) / "shaders" / "fill.psh").string();
    {
        PCProgrammablePixelShader shader(&device_, path.c_str(), false, 0);
        EXPECT_TRUE(shader.HasShader());
    }
    {
        const std::string missing = path + ".none";
        PCProgrammablePixelShader shader(&device_, missing.c_str(), false, 0);
        EXPECT_FALSE(shader.HasShader());
    }
    EXPECT_EQ(device_.pixelTexts, (std::vector<std::string>{"ps.1.1\nmov r0, v0\n", "ps.1.1\nmov r0,c7\n"}));
    // Each shader object gives up its device shader when its block ends, with no manager involved.
    EXPECT_EQ(device_.liveShaders, 0);
    EXPECT_EQ(Logged(), (std::vector<std::string>{"[D3DError] PCProgrammablePixelShader::PCProgrammablePixelShader() "
                                                  "- Call to D3DXAssembleShaderFromFile() failed [E_FAIL]"}));
}

}  // namespace
