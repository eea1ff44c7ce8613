// The renderer's device on the headless graphics layer: creation and the
// information block, the capability check, default states, gamma, mode
// changes, the lost-device reset, the driver's init and close order, and the
// screenshots with their harness.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/CallTrace.h"
#include "Menus/FrontEnd/PCMenuManager.h"
#include "PCShell/PCgamesettings.h"
#include "PCShell/PClog.h"
#include "PCShell/PCmain.h"
#include "Platform/Graphics/GfxDevice.h"
#include "Source/PCGraphics/PCD3DError.h"
#include "Source/PCGraphics/PCPixelShaderMgr.h"
#include "Source/PCGraphics/PCRender.h"
#include "Source/PCGraphics/PCScreenMgr.h"
#include "Source/PCGraphics/PCSpecialPassMgr.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Source/PCGraphics/PCDraw.h"
#include "fixtures/RecordingDriver.h"
#include "fixtures/TestSupport.h"
#include "PCShell/PCvideo.h"

namespace {

namespace fs = std::filesystem;

// The program's one working folder: the shell reads the current folder once
// per process, and the screenshots go there.
std::string g_folder;

// Surrounds the whole run once, not each test: SetUp makes a temporary folder current before the
// first test, and the assert makes the shell read and keep that path at that moment. Every log and
// screenshot later lands in g_folder. A fresh folder per test would go unnoticed by the shell,
// which is why the fixture empties this one instead.
class FolderEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        dir_ = std::make_unique<testsupport::TempDir>();
        g_folder = dir_->path();
        fs::current_path(g_folder);
        ASSERT_EQ(fs::path(PC_GetCurrentDir()), fs::path(g_folder));
    }
    void TearDown() override {
        // Step out of the folder before dir_ removes it, so the process is not left standing in a
        // directory that no longer exists.
        fs::current_path(fs::temp_directory_path());
        dir_.reset();
    }

private:
    std::unique_ptr<testsupport::TempDir> dir_;
};

// The initialiser runs before main, which registers the environment in time for the run.
// googletest owns the object and deletes it, so nothing here may do so; the pointer itself is not
// used again.
[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new FolderEnvironment);

// Gives each test an empty folder, fresh 64x48 windowed settings and an open log, but no device. A
// test makes its own, either with Create for the renderer alone or with Xbox_l_Init for the
// renderer and its managers.
class PCRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // All tests share one folder, so what the last one left must go before the log is opened:
        // old screenshots would shift the numbering and an old log would upset the counts.
        for (const auto& e : fs::directory_iterator(g_folder)) fs::remove_all(e.path());
        // The harness test sets this variable and leaves it set; without this line its list would
        // reach the tests that follow in the same process.
        unsetenv("QAR_SCREENSHOT_AT");
        gfx::seams::SetRefusingFirstAdapter(false);
        PC_CreateGameSettings();
        GameSettingsVideo& v = Settings().st_Video;
        // These sizes come back as fixed numbers in the tests: the mode line of the information
        // block, the viewport and the bitmap header.
        v.l_Width = 64;
        v.l_Height = 48;
        v.l_Depth = 32;
        v.l_FullScreen = 0;
        PC_OpenLog();
    }
    // Runs after every test, including those that have already closed the driver or never got a
    // device, so Xbox_l_Close has to accept being called again. The log and the settings are taken
    // down only after the device.
    void TearDown() override {
        // The managers let go of their device resources, then the device goes.
        Xbox_l_Close(nullptr);
        gfx::seams::SetRefusingFirstAdapter(false);
        // SetUp resets only the first-adapter switch, so this is the one place that stops a
        // refusal of every adapter from carrying over into the next test.
        gfx::seams::SetRefusingEveryAdapter(false);
        TestTrace_Enable(false);
        PC_CloseLog();
        PC_DestroyGameSettings();
    }

    static GameSettingsMgr::Words& Settings() { return PC_GetGameSettings()->m; }
    // Reads the file from disk at each call while the log is still open, so a test sees what has
    // been written up to then. Binary mode keeps the \r\n pairs that the tests compare. A file
    // that cannot be opened gives an empty string.
    static std::string Log() {
        std::ifstream f(g_folder + "/QAR.LOG", std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    // The search resumes one character after each hit, so overlapping matches count too: "aa" is
    // found twice in "aaa".
    static size_t Count(const std::string& text, const std::string& what) {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    }
    // A directory is listed in no particular order, so the names are sorted. The number in them is
    // padded to four digits, which makes alphabetical order the order of capture.
    static std::vector<std::string> Screenshots() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(g_folder)) {
            const std::string n = e.path().filename().string();
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            if (n.rfind("Screenshot", 0) == 0) names.push_back(n);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // A failed EXPECT does not end the test, so callers still have to assert that the returned
    // pointer is not null before using it.
    gfx::Device* Create() {
        EXPECT_EQ(g_PCRender.Create(nullptr, nullptr), 0);
        return g_PCRender.GetDevice();
    }
};

TEST_F(PCRenderTest, TheInformationBlockGivesTheDevicesAnswersLineByLine) {
    gfx::Device* dev = Create();
    ASSERT_NE(dev, nullptr);
    // The answers, asked again of a system of our own.
    gfx::System* sys = gfx::CreateSystem();
    ASSERT_NE(sys, nullptr);
    gfx::AdapterIdentifier id;
    ASSERT_EQ(sys->GetAdapterIdentifier(0, id), gfx::S_OK);
    gfx::Caps caps;
    ASSERT_EQ(dev->GetDeviceCaps(caps), gfx::S_OK);
    char line[512];
    std::string want = "Device successfully created\r\n\r\n  Device information\r\n"
                       "  --------------------------------------------------\r\n";
    want += "  Device   : " + id.description + "\r\n";
    // The version is one 64-bit number holding four 16-bit parts, highest first.
    // 0x0001000200030004 would be printed as 1.02.0003.0004.
    std::snprintf(line, sizeof line, "  Driver   : %s version %u.%02u.%04u.%04u\r\n", id.driver.c_str(),
                  unsigned(id.driver_version >> 48), unsigned(id.driver_version >> 32 & 0xFFFF),
                  unsigned(id.driver_version >> 16 & 0xFFFF), unsigned(id.driver_version & 0xFFFF));
    want += line;
    std::snprintf(line, sizeof line, "  Vendor ID: 0x%x\r\n  Device ID: 0x%x\r\n\r\n", id.vendor_id, id.device_id);
    want += line;
    want += "  Device capabilities\r\n  --------------------------------------------------\r\n";
    want += "  Current mode           : 64x48 [D3DFMT_A8R8G8B8] (windowed)\r\n";
    std::snprintf(line, sizeof line,
                  "  Max texture size       : %ux%u\r\n  MaxSimultaneousTextures: %u\r\n"
                  "  MaxTextureBlendStages  : %u\r\n  MaxPrimitiveCount      : %u\r\n"
                  "  MaxVertexIndex         : %u\r\n  MaxStreams             : %u\r\n"
                  "  MaxStreamStride        : %u\r\n",
                  caps.max_texture_width, caps.max_texture_height, caps.max_simultaneous_textures,
                  caps.max_texture_blend_stages, caps.max_primitive_count, caps.max_vertex_index, caps.max_streams,
                  caps.max_stream_stride);
    want += line;
    std::snprintf(line, sizeof line, "  MaxVertexShaderConst   : %u\r\n", caps.max_vertex_shader_const);
    want += "  VertexShaderVersion    : 1.1\r\n" + std::string(line) + "  PixelShaderVersion     : 1.1\r\n\r\n";
    want += "  Texture formats\r\n  --------------------------------------------------\r\n";
    // The order is that of the lines in the log, not numeric order (25 stands before 24). The
    // block is compared as one string, so moving an entry breaks the match.
    const uint32_t formats[] = {21, 22, 23, 25, 24, 26, 41, gfx::FMT_DXT1, gfx::FMT_DXT3, gfx::FMT_DXT5};
    for (uint32_t f : formats) {
        const bool ok = gfx::Succeeded(sys->CheckDeviceFormat(0, 22, 0, gfx::RTYPE_TEXTURE, f));
        // Names are padded to 15 characters to line up the colons: D3DFMT_P8 has 9, so 6 spaces
        // follow it, as in the literal searched for further down.
        std::snprintf(line, sizeof line, "  %-15s: %s\r\n", PCGraphics_FormatName(f), ok ? "Yes" : "No");
        want += line;
    }
    want += "\r\n";
    sys->Release();
    const std::string log = Log();
    const size_t at = log.find("Device successfully created");
    ASSERT_NE(at, std::string::npos) << log;
    // The comparison runs to the end of the log, so creation must write nothing after the block.
    // Whatever was logged ahead of it is skipped.
    EXPECT_EQ(log.substr(at), want);
    EXPECT_NE(log.find("  D3DFMT_P8      : No\r\n"), std::string::npos);
    EXPECT_EQ(log.find("[D3DError]"), std::string::npos);
}

TEST_F(PCRenderTest, TheCapabilityCheckWritesOnlyTheOcclusionBit) {
    // Starting from all zeros shows a bit set by mistake, and starting from all ones shows a bit
    // cleared by mistake. The expected results are the occlusion bit alone and 0xFFFFFFFF.
    for (uint32_t before : {0u, 0xFFFFFFFFu}) {
        Settings().ul_Capabilities = before;
        ASSERT_NE(Create(), nullptr);
        // The headless device answers occlusion queries; every other bit stays.
        EXPECT_EQ(Settings().ul_Capabilities, before | GSM_CAP_OCCLUSION) << before;
        // The device goes before the next turn, so that Create runs the capability check afresh on
        // the new starting value.
        g_PCRender.Destroy();
    }
}

TEST_F(PCRenderTest, DefaultStatesFollowTheFogCapability) {
    // The capability has to be in the settings before Create, because the default states are sent
    // while the device is being made.
    for (bool force_vs_fog : {false, true}) {
        Settings().ul_Capabilities = force_vs_fog ? static_cast<uint32_t>(GSM_CAP_FORCE_VS_FOG) : 0u;
        gfx::Device* dev = Create();
        ASSERT_NE(dev, nullptr);
        uint32_t v = 0;
        dev->GetRenderState(gfx::RS_FOGTABLEMODE, v);
        EXPECT_EQ(v, force_vs_fog ? gfx::FOG_NONE : gfx::FOG_LINEAR);
        dev->GetRenderState(gfx::RS_ZFUNC, v);
        EXPECT_EQ(v, gfx::CMP_LESSEQUAL);
        dev->GetRenderState(gfx::RS_CULLMODE, v);
        EXPECT_EQ(v, gfx::CULL_NONE);
        dev->GetRenderState(gfx::RS_POINTSIZE_MAX, v);
        float max_point;
        // Render states are 32-bit words, and this one carries the bits of a float. Copying the
        // bytes recovers 100.0f, where a numeric conversion would give a huge number.
        std::memcpy(&max_point, &v, 4);
        EXPECT_EQ(max_point, 100.0f);
        gfx::Viewport vp;
        dev->GetViewport(vp);
        EXPECT_EQ(vp.width, 64u);
        EXPECT_EQ(vp.height, 48u);
        g_PCRender.Destroy();
    }
}

TEST_F(PCRenderTest, BehaviourFlagsTakeThePureDeviceBit) {
    for (uint32_t caps : {0u, static_cast<uint32_t>(GSM_CAP_PURE_DEVICE)}) {
        Settings().ul_Capabilities = caps;
        ASSERT_NE(Create(), nullptr);
        // The capability adds 0x10 and leaves the other flags alone: 0x46 | 0x10 = 0x56.
        EXPECT_EQ(g_PCRender.GetBehaviourFlags(), caps ? 0x56u : 0x46u);
        g_PCRender.Destroy();
    }
}

TEST_F(PCRenderTest, TheSecondOfTwoAdaptersTakesTheDevice) {
    gfx::seams::SetRefusingFirstAdapter(true);
    ASSERT_NE(Create(), nullptr);
    // Adapters count from 0, so 1 is the second. The refusal by the first is not reported as an
    // error as long as another one takes the device.
    EXPECT_EQ(g_PCRender.GetAdapter(), 1u);
    EXPECT_EQ(Log().find("[D3DError]"), std::string::npos);
}

// When no context can be made the driver reports it once, and every slot of
// its table does nothing from then on, so the game runs on without pictures.
TEST_F(PCRenderTest, WithoutADeviceEverySlotDoesNothingAndTheGameRunsOn) {
    gfx::seams::SetRefusingEveryAdapter(true);
    testsupport::TestDisplay display;
    DisplayRecord* d = display.get();
    d->l_Width = 64;
    d->l_Height = 48;
    Xbox_FillDriverTable(d, nullptr);
    // A reference to the table inside the display record, not a copy, so the calls below go
    // through whatever the slots hold after the failed init.
    const DisplayDriverTable& t = d->st_Driver;
    EXPECT_NE(t.pfn_Init(nullptr, d), 0);
    EXPECT_FALSE(PCRender_HasDevice());
    EXPECT_EQ(Count(Log(), "[D3DError]"), 1u);

    MATH_tdst_Matrix identity;
    MATH_SetIdentityMatrix(&identity);
    // The arguments below are well formed: four corners, and two triangles, 0-1-2 and 0-2-3, that
    // make a quad of them. The calls therefore do nothing for want of a device, not for want of
    // data.
    MATH_tdst_Vector points[4] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {1, -1, 0.5f}, {-1, -1, 0.5f}};
    PCElementTriangle triangles[2] = {{{0, 1, 2}, {0, 0, 0}, 0}, {{0, 2, 3}, {0, 0, 0}, 0}};
    PCElement element{2, 0, triangles, nullptr, nullptr};
    uint32_t entries[1] = {0x3F800000u};
    PCSpriteList sprites{1, 0, entries, 1.0f, 1.0f};
    uint32_t pixels[4] = {0xFFFFFFFFu, 0xFF000000u, 0xFF000000u, 0xFFFFFFFFu};
    TextureListEntry entry{};
    TextureFileDesc desc{};
    desc.uw_Width = desc.uw_Height = desc.uw_TargetWidth = desc.uw_TargetHeight = 2;
    desc.uc_Depth = desc.uc_TargetDepth = 32;
    desc.puc_Pixels = reinterpret_cast<uint8_t*>(pixels);
    // Several frames, so that a slot which reported its failure at each call would push the error
    // count checked at the end above one.
    for (int frame = 0; frame < 3; ++frame) {
        t.pfn_Clear(3, 0x000000FFu);
        t.pfn_SetWorldMatrix(&identity);
        t.pfn_SetCamera(&d->st_Camera);
        t.pfn_SetBlendMode(-1, 0, 0);
        t.pfn_DrawElement(&element, points, nullptr, 4);
        t.pfn_DrawSprites(&sprites, points, 4);
        t.pfn_DrawRect2D(0.1f, 0.1f, 0.5f, 0.5f, 0xFF00FF00u, 0);
        t.pfn_TextureCreate(d, &entry, &desc, 0);
        t.pfn_TextureSetPalette(d, 0, 0, 0, 0);
        t.pfn_TextureDelete(d, 0);
        t.pfn_PaletteDelete(d, 0);
        t.pfn_SetRenderTarget(-1, 1);
        t.pfn_SetWorldMatrix2(&identity);
        t.pfn_Flip();
    }
    PCGraphics_TakeScreenshot();
    EXPECT_TRUE(Screenshots().empty());
    EXPECT_EQ(t.pfn_Close(d), 0);
    // Still the single report from init: three frames, a screenshot request and the close have
    // added none.
    EXPECT_EQ(Count(Log(), "[D3DError]"), 1u);
}

TEST_F(PCRenderTest, GammaRampsOnlyWithTheFullScreenGammaBit) {
    // At gamma 0 entry i of the ramp is i x 255, so entry 100 is 25500 and entry 255 is 65025.
    // Higher gamma scales this up until the 16-bit limit of 65535 stops it.
    struct Case {
        bool bit;
        float gamma;
        uint16_t at100, at255;
    } cases[] = {
        {true, 0.0f, 25500, 65025},
        {true, 1.0f, 42042, 65535},  // 100 x 255 x e^0.5, and the cap
        {true, 2.0f, 42042, 65535},  // clamped to 1
        {false, 1.0f, 0, 0},
    };
    for (const Case& c : cases) {
        Settings().ul_Capabilities = c.bit ? static_cast<uint32_t>(GSM_CAP_FULLSCREEN_GAMMA) : 0u;
        gfx::Device* dev = Create();
        ASSERT_NE(dev, nullptr);
        // Kept, along with the current ramp, for the case without the bit, where the call must
        // change neither the device's ramp nor the renderer's stored gamma.
        const float gamma = g_PCRender.GetGamma();
        gfx::GammaRamp before;
        dev->GetGammaRamp(before);
        PCRender_SetGammaRamp(c.gamma);
        gfx::GammaRamp ramp;
        dev->GetGammaRamp(ramp);
        if (c.bit) {
            EXPECT_EQ(ramp.red[100], c.at100) << c.gamma;
            EXPECT_EQ(ramp.green[255], c.at255) << c.gamma;
            // Entry 1 is 255 at gamma 0. At gamma 1 it is 255 x e^0.5, about 420.4, stored as 420;
            // a request for 2 gives the same because it is clamped first.
            EXPECT_EQ(ramp.blue[1], c.gamma == 0.0f ? 255 : 420) << c.gamma;
            EXPECT_FLOAT_EQ(g_PCRender.GetGamma(), std::min(c.gamma, 1.0f));
        } else {
            EXPECT_EQ(std::memcmp(&ramp, &before, sizeof ramp), 0);
            EXPECT_FLOAT_EQ(g_PCRender.GetGamma(), gamma);
        }
        g_PCRender.Destroy();
    }
}

TEST_F(PCRenderTest, TheSameVideoModeAppliedTwiceChangesNothing) {
    ASSERT_NE(Create(), nullptr);
    EXPECT_EQ(PCRender_ApplyWindowStyle(), 0);  // as created
    Settings().st_Video.l_Width = 80;
    Settings().st_Video.l_Height = 60;
    Settings().st_Video.l_Depth = 16;
    // The return value tells whether anything was applied: 1 after a reset to new settings, 0 when
    // the settings already match the device.
    EXPECT_EQ(PCRender_ApplyWindowStyle(), 1);
    EXPECT_EQ(PCGraphics_GetScreenWidth(), 80u);
    EXPECT_EQ(PCGraphics_GetScreenHeight(), 60u);
    EXPECT_EQ(PCRender_GetBackBufferFormat(), static_cast<uint32_t>(gfx::FMT_R5G6B5));
    gfx::Viewport vp;
    g_PCRender.GetDevice()->GetViewport(vp);
    EXPECT_EQ(vp.width, 80u);
    const std::string log = Log();
    EXPECT_EQ(Count(log, "\r\nDevice reset succeeded\r\n\r\n"), 1u) << log;
    EXPECT_EQ(PCRender_ApplyWindowStyle(), 0);
    // The whole log is compared, so the repeated call may not write a single line, let alone reset
    // the device a second time.
    EXPECT_EQ(Log(), log);
    // Full screen waits for the vertical blank unless the immediate option is set.
    Settings().st_Video.l_FullScreen = 1;
    Settings().st_Video.al_Option[GSM_OPT_IMMEDIATE] = 0;
    EXPECT_EQ(PCRender_ApplyWindowStyle(), 1);
    EXPECT_EQ(g_PCRender.GetPresentParams().interval, gfx::PRESENT_INTERVAL_ONE);
    EXPECT_FALSE(g_PCRender.GetPresentParams().windowed);
    Settings().st_Video.al_Option[GSM_OPT_IMMEDIATE] = 1;
    EXPECT_EQ(PCRender_ApplyWindowStyle(), 1);  // only the interval changed
    EXPECT_EQ(g_PCRender.GetPresentParams().interval, gfx::PRESENT_INTERVAL_IMMEDIATE);
    EXPECT_EQ(PCRender_ApplyWindowStyle(), 0);
}

TEST_F(PCRenderTest, ALostDeviceIsResetAndEveryManagerRebuilt) {
    gfx::Device* dev = Create();
    ASSERT_NE(dev, nullptr);
    EXPECT_FALSE(PCRender_CheckDeviceLost());
    // Create makes only the renderer's device, so the post pass is started by hand here; the
    // checks on its targets after the reset need it running beforehand.
    PCScreenMgr_Init(dev, nullptr);
    TestTrace_Enable(true);
    // Nothing of it reaches the scripts.
    static int sent = 0;
    // A lambda converts to a plain function pointer only if it captures nothing, so the counter
    // has to be static. It is cleared here because a static keeps its value when the test is
    // repeated in one process.
    sent = 0;
    auto* const saved_send = PCMenu_gpfn_SendMessage;
    PCMenu_gpfn_SendMessage = [](OBJ_tdst_GameObject*, AI_Message*) { ++sent; };
    gfx::seams::LoseDeviceOnce(dev);
    EXPECT_TRUE(PCRender_CheckDeviceLost());
    // The movie module rebuilds its quad at its next present.
    EXPECT_TRUE(VIDEO_GetInfo().redraw);
    // Put back before the ASSERT below, which can leave the test early and would otherwise leave
    // the counting function installed for later tests.
    PCMenu_gpfn_SendMessage = saved_send;
    EXPECT_EQ(sent, 0);
    // The post pass's targets are made again.
    EXPECT_TRUE(g_ScreenMgr.IsInitialised());
    EXPECT_NE(g_ScreenMgr.GetScreenCopy(), nullptr);
    // The shader managers are back on the device.
    ASSERT_NE(g_PixelShaderMgr.GetSlot(8), nullptr);
    EXPECT_EQ(Count(Log(), "\r\nDevice reset succeeded\r\n\r\n"), 1u);
    EXPECT_EQ(Count(Log(), "Device successfully created\r\n"), 2u);  // the block again
    // The reset works on the same device object, so pointers to it held elsewhere stay valid.
    EXPECT_EQ(g_PCRender.GetDevice(), dev);
    // Once only.
    TestTrace_Enable(true);
    EXPECT_FALSE(PCRender_CheckDeviceLost());
    EXPECT_TRUE(TestTrace_Log().empty());
}

TEST_F(PCRenderTest, InitAndCloseCallTheManagersInOrder) {
    TestTrace_Enable(true);
    ASSERT_EQ(Xbox_l_Init(nullptr, nullptr), 0);
    EXPECT_TRUE(TestTrace_Log().empty());
    // The post pass starts with the glow and the soft focus on.
    EXPECT_TRUE(g_ScreenMgr.IsInitialised());
    // Exactly these two bits: the comparison is for equality, so any further effect switched on by
    // init fails it.
    EXPECT_EQ(g_ScreenMgr.GetEnabledSet(), (1u << 21) | (1u << 22));
    ASSERT_NE(g_PixelShaderMgr.GetSlot(8), nullptr);
    TestTrace_Enable(true);
    EXPECT_EQ(Xbox_l_Close(nullptr), 0);
    EXPECT_TRUE(TestTrace_Log().empty());
    EXPECT_FALSE(g_ScreenMgr.IsInitialised());
    EXPECT_EQ(g_ScreenMgr.GetScreenCopy(), nullptr);
    EXPECT_FALSE(PCRender_HasDevice());
    // Without a device every entry does nothing.
    PCGraphics_TakeScreenshot();
    // 0 is also the answer for an unchanged mode, so a caller cannot tell from it that there is no
    // device.
    EXPECT_EQ(PCRender_ApplyWindowStyle(), 0);
    EXPECT_FALSE(PCRender_CheckDeviceLost());
    EXPECT_TRUE(Screenshots().empty());
}

// The post-effect clear: both colour bits clear the target, depth alone
// leaves it, and either colour bit alone fills only its channels.
TEST_F(PCRenderTest, ClearTargetsClearsOrFills) {
    ASSERT_EQ(Xbox_l_Init(nullptr, nullptr), 0);
    gfx::Device* dev = g_PCRender.GetDevice();
    gfx::Surface* back = nullptr;
    ASSERT_EQ(dev->GetBackBuffer(&back), gfx::S_OK);
    // The rows run in order on one back buffer, and each builds on the picture before it. Row two
    // expects the red of row one. Row four puts blue into the opaque green of row three and keeps
    // its alpha of 0xFF, and row five then changes only that alpha to 0x40.
    struct Case {
        uint32_t flags;
        uint32_t colour;  // engine colour: red in the low byte
        uint32_t argb;    // read back at two corners
        bool alpha;       // the alpha is checked too
    } cases[] = {
        {5, 0x000000FFu, 0xFFFF0000u, false},
        {2, 0x00FF0000u, 0xFFFF0000u, false},  // depth only: the red stays
        {7, 0xFF00FF00u, 0xFF00FF00u, true},
        {1, 0x00FF0000u, 0xFF0000FFu, true},   // colour only: blue, the alpha stays
        {4, 0x40000000u, 0x400000FFu, true},   // alpha only: the colour stays
    };
    for (const Case& c : cases) {
        g_PCRender.ClearTargets(c.flags, c.colour, 1.0f, 0);
        std::string pixels;
        uint32_t w = 0, h = 0;
        ASSERT_EQ(gfx::seams::ReadPixels(dev, back, pixels, w, h), gfx::S_OK);
        // Byte offsets of the first and the last pixel, four bytes each. At 64x48 they are 0 and
        // 3071 x 4 = 12284, so a clear that covers only part of the target is noticed.
        for (size_t at : {size_t(0), (size_t(w) * h - 1) * 4}) {
            uint32_t argb = 0;
            std::memcpy(&argb, pixels.data() + at, 4);
            // Drops the alpha byte from both sides in the rows that do not check it.
            const uint32_t mask = c.alpha ? 0xFFFFFFFFu : 0x00FFFFFFu;
            EXPECT_EQ(argb & mask, c.argb & mask) << c.flags << " at " << at;
        }
    }
    // GetBackBuffer handed out a reference, which is given back here before TearDown closes the
    // device.
    back->Release();
}

TEST_F(PCRenderTest, ScreenshotsTakeTheNextFreeNameAndStopAtAThousand) {
    gfx::Device* dev = Create();
    ASSERT_NE(dev, nullptr);
    dev->Clear(0, nullptr, gfx::CLEAR_TARGET, 0xFF102030u, 1.0f, 0);
    dev->Present();
    PCGraphics_TakeScreenshot();
    PCGraphics_TakeScreenshot();
    EXPECT_EQ(Screenshots(), (std::vector<std::string>{"Screenshot0000.BMP", "Screenshot0001.BMP"}));
    // A 24-bit bottom-up picture of the back buffer's size, of the presented colour.
    std::ifstream f(g_folder + "/Screenshot0001.BMP", std::ios::binary);
    std::string bmp((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // 54 bytes of headers and three bytes a pixel. A row of 64 x 3 = 192 bytes is already a
    // multiple of four, so the format adds no padding and the file has at least 54 + 9216 = 9270
    // bytes.
    ASSERT_GE(bmp.size(), 54u + 64 * 48 * 3);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    // Width, height and bit depth are little-endian fields at offsets 18, 22 and 28. Each value
    // here fits in its lowest byte, so one byte is enough to check.
    EXPECT_EQ(static_cast<uint8_t>(bmp[18]), 64);
    EXPECT_EQ(static_cast<uint8_t>(bmp[22]), 48);
    EXPECT_EQ(static_cast<uint8_t>(bmp[28]), 24);
    EXPECT_EQ(static_cast<uint8_t>(bmp[54]), 0x30);  // blue, green, red
    EXPECT_EQ(static_cast<uint8_t>(bmp[55]), 0x20);
    EXPECT_EQ(static_cast<uint8_t>(bmp[56]), 0x10);

    // One-byte files take the names 0002 to 0999, so that all thousand are used up without making
    // that many real pictures.
    for (int n = 2; n < 1000; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "Screenshot%04d.BMP", n);
        std::ofstream(g_folder + "/" + name) << "x";
    }
    PCGraphics_TakeScreenshot();
    EXPECT_EQ(Screenshots().size(), 1000u);
    EXPECT_FALSE(fs::exists(g_folder + "/Screenshot1000.BMP"));
    // Still the one-byte file from the loop: with no name free, the last one is not overwritten.
    EXPECT_EQ(fs::file_size(g_folder + "/Screenshot0999.BMP"), 1u);
    EXPECT_EQ(Log().find("[D3DError]"), std::string::npos);
}

TEST_F(PCRenderTest, AScreenshotAskedOffTheContextIsTakenAfterTheNextPresent) {
    gfx::Device* dev = Create();
    ASSERT_NE(dev, nullptr);
    // The new thread does not have the device's context, so the call can only leave a request. The
    // join makes sure that it has been left before the folder is checked.
    std::thread([] { PCGraphics_TakeScreenshot(); }).join();
    EXPECT_TRUE(Screenshots().empty());
    dev->Present();
    EXPECT_EQ(Screenshots(), (std::vector<std::string>{"Screenshot0000.BMP"}));
    dev->Present();
    // The request is used up by the first present, so a second one takes no further picture.
    EXPECT_EQ(Screenshots().size(), 1u);
}

TEST_F(PCRenderTest, TheHarnessTakesTheListedPresentsAndTheLastOne) {
    // Set before init. The list also covers a space before a number, a word that must be passed
    // over without harm, and "end", which asks for the last present.
    setenv("QAR_SCREENSHOT_AT", "2, 4,bad,end", 1);
    ASSERT_EQ(Xbox_l_Init(nullptr, nullptr), 0);
    gfx::Device* dev = g_PCRender.GetDevice();
    // The blue byte is the number of the present, counted from 1, so each saved picture tells
    // which frame it came from.
    const uint32_t colours[] = {0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u, 0xFF000005u};
    std::vector<size_t> counts;
    for (uint32_t c : colours) {
        dev->Clear(0, nullptr, gfx::CLEAR_TARGET, c, 1.0f, 0);
        dev->Present();
        counts.push_back(Screenshots().size());
    }
    // Pictures appear right after presents 2 and 4. The fifth adds none yet, since only the close
    // shows that it was the last; the count then becomes 3.
    EXPECT_EQ(counts, (std::vector<size_t>{0, 1, 1, 2, 2}));
    Xbox_l_Close(nullptr);
    ASSERT_EQ(Screenshots().size(), 3u);
    // Each shows its own picture: blue 2, 4, then the last, 5.
    const char* names[] = {"Screenshot0000.BMP", "Screenshot0001.BMP", "Screenshot0002.BMP"};
    const uint8_t blues[] = {2, 4, 5};
    for (int i = 0; i < 3; ++i) {
        std::ifstream f(g_folder + "/" + names[i], std::ios::binary);
        std::string bmp((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        ASSERT_GT(bmp.size(), 54u);
        EXPECT_EQ(static_cast<uint8_t>(bmp[54]), blues[i]) << names[i];
    }
}

}  // namespace
