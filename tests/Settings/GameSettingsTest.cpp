/*
 * Checks the game settings manager: what it reads from the hardware file, how it validates and
 * applies video, audio and game options, and how it saves and loads them as profile chunks. Each
 * test drives the one global manager and then looks at its stored words, at the renderer or sound
 * engine behind it, at the exit code and log, or at the messages meant for the scripts. Those
 * messages are caught by a hook that the fixture installs. Device, sound switch and 3D algorithm
 * are global too, so tests that change them have to put them back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "Extern/Ruxa/engine/common/src/ToolArch/Managers/sndmanager.h"
#include "Extern/Ruxa/engine/common/src/ToolArch/Renderers/RDSound3D/RDSound3D.h"
#include "Extern/Ruxa/engine/common/src/ToolArch/sndxdtool.h"
#include "Extern/Ruxa/engine/common/src/sndthrd.h"
#include "HardwareIniWriter.h"
#include "PackFileWriter.h"
#include "Platform/Audio/AudioDevice.h"
#include "Sound/SoundTestSupport.h"
#include "SoundProjectWriter.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Menus/FrontEnd/PCMenuManager.h"
#include "PCShell/PCchunks.h"
#include "PCShell/PCexit.h"
#include "PCShell/PCformats.h"
#include "PCShell/PCgamesettings.h"
#include "PCShell/PClog.h"
#include "ProfileWriter.h"
#include "Source/PCGraphics/PCRender.h"
#include "Source/PCGraphics/PCSpecialPassMgr.h"
#include "SettingsFixture.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"

using qartools::HardwareDesc;

namespace {

// The front end's messages the settings send to the scripts, by name.
struct Call {
    std::string name;
    double a = 0;
    bool operator==(const Call&) const = default;
};
// Global because the hook is a plain function pointer with no room for a context. It keeps the
// order of sending, which the tests compare as well as the values.
std::vector<Call> g_sent;
void RecordSent(OBJ_tdst_GameObject*, AI_Message* m) {
    const char* name = m->i_Id == 2000   ? "PCMenu_SendInvertLook"
                       : m->i_Id == 2001 ? "PCMenu_SendInvertNav"
                       : m->i_Id == 2002 ? "PCMenu_SendFrequency"
                       : m->i_Id == 2006 ? "PCMenu_SendTutorials"
                                         : "other";
    g_sent.push_back({name, static_cast<double>(m->i_Param)});
}

class GameSettings : public GameFolderTest {
protected:
    // The base sets up first and is torn down last, so the hook is in place only while the test's
    // folder exists. The previous hook is kept in saved_send_ and put back afterwards.
    void SetUp() override {
        GameFolderTest::SetUp();
        g_sent.clear();
        saved_send_ = PCMenu_gpfn_SendMessage;
        PCMenu_gpfn_SendMessage = &RecordSent;
    }
    void TearDown() override {
        PCMenu_gpfn_SendMessage = saved_send_;
        GameFolderTest::TearDown();
    }
    void (*saved_send_)(OBJ_tdst_GameObject*, AI_Message*) = nullptr;

    GameSettingsMgr& G() { return *PC_GetGameSettings(); }

    // A failed ASSERT leaves only this helper; the calling test carries on with whatever settings
    // it had.
    void LoadIni(const HardwareDesc& desc) {
        ASSERT_TRUE(qartools::WriteHardwareIni(Path("Hardware.INI"), desc));
        G().LoadHardwareIni();
    }

    // The calls recorded since the last Take.
    std::vector<Call> Take() {
        auto calls = g_sent;
        g_sent.clear();
        return calls;
    }

    // Hands a chunk body to the loader chosen by the member pointer. The body may be empty, which
    // gives a buffer of size 0 and lets tests check a load that finds nothing.
    static void Feed(void (GameSettingsMgr::*load)(ReadBuffer&), GameSettingsMgr& g,
                     const qartools::Bytes& body) {
        ScopedReadBuffer r;
        r.Assign(body.data(), static_cast<uint32_t>(body.size()));
        (g.*load)(r);
    }
};


// The engine's sound layer started on a project without banks, in a folder of
// its own, for as long as it lives.
struct StartedSound {
    // The packs must be on disk before RUXA_InitSound looks for the project, and the stepped clock
    // is chosen before the engine starts.
    StartedSound() {
        qartools::PackFileWriter main;
        main.Add("sound/gamesnd.sp0", qartools::BuildSoundProject(qartools::SoundProject{}));
        folder.WritePacks(main);
        plat::audio::UseSteppedClock(true);
        RUXA_InitSound();
    }
    // Sound is closed before the state under it is reset. The folder member is destroyed after
    // this body, so its files outlast the engine that reads them.
    ~StartedSound() {
        RUXA_CloseSound();
        ruxa::ResetForTests();
        snd::ResetManagerForTests();
        snd::ResetLocksForTests();
        plat::audio::UseSteppedClock(false);
    }
    soundtest::SoundFolder folder;
};

// Only the mode is replaced; quality and options keep their defaults, which the tests rely on when
// they change a single field.
GameSettingsVideo Block(int32_t w, int32_t h, int32_t depth, int32_t full) {
    GameSettingsVideo v = qartools::DefaultVideo();
    v.l_Width = w;
    v.l_Height = h;
    v.l_Depth = depth;
    v.l_FullScreen = full;
    return v;
}

}  // namespace

TEST_F(GameSettings, ConstructionSetsEveryDefault) {
    const GameSettingsMgr::Words& m = G().m;
    GameSettingsVideo v = qartools::DefaultVideo();
    EXPECT_EQ(std::memcmp(&m.st_Video, &v, sizeof v), 0);
    EXPECT_EQ(std::memcmp(&m.st_VideoBackup, &v, sizeof v), 0);
    GameSettingsAudio a = qartools::DefaultAudio();
    EXPECT_EQ(std::memcmp(&m.st_Audio, &a, sizeof a), 0);
    EXPECT_EQ(std::memcmp(&m.st_AudioBackup, &a, sizeof a), 0);
    EXPECT_EQ(m.ul_Capabilities, 0u);
    EXPECT_EQ(m.ul_Capabilities2, 0u);

    LoadIni(HardwareDesc::Typical());
    GameSettingsVideo d{};
    // The block was zeroed above, so the untouched words are known: 0 for look, navigation and
    // tutorials, and 77 here. The expected block below repeats exactly these values.
    d.l_Frequency = 77;  // words 20-23 stay as the caller set them
    G().GetDefaultVideo(d);
    GameSettingsVideo expected = qartools::DefaultVideo();
    expected.al_Option[GSM_OPT_COLOR_DIFFUSION] = 0;  // not offered by this hardware
    expected.al_Option[GSM_OPT_HALO_OCCLUSION] = 0;
    expected.al_Option[GSM_OPT_IMMEDIATE] = 0;
    expected.l_LookNormal = expected.l_NavNormal = expected.l_Tutorials = 0;
    expected.l_Frequency = 77;
    EXPECT_EQ(std::memcmp(&d, &expected, sizeof d), 0);
    EXPECT_EQ(PC_GetExitCode(), 0);
}

TEST_F(GameSettings, ResolutionsKeepOnlyTheAcceptedSizes) {
    HardwareDesc d = HardwareDesc::Typical();
    // Three entries survive: 1024 x 768 and 1800 x 1440 at 32 bits, and 1600 x 1200 at 16. The
    // sizes 640 x 480 and 1280 x 1024 are not accepted, and neither is a depth of 24. Table 1
    // holds the 32-bit modes, table 0 the 16-bit ones.
    d.resolutions = {{1024, 768, 32}, {640, 480, 32}, {1280, 1024, 16}, {1800, 1440, 32},
                     {800, 600, 24}, {1600, 1200, 16}};
    LoadIni(d);
    ASSERT_EQ(G().GetModeCount(1), 2u);
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(G().GetDisplayMode(0, 1, w, h));
    // Packs both sides into one number so that one check covers them: 1024 x 768 becomes 10240768.
    // This is unambiguous as long as the height stays below 10000.
    EXPECT_EQ(w * 10000 + h, 1024u * 10000 + 768);
    ASSERT_TRUE(G().GetDisplayMode(1, 1, w, h));
    EXPECT_EQ(w * 10000 + h, 1800u * 10000 + 1440);
    ASSERT_EQ(G().GetModeCount(0), 1u);
    // The 16-bit table has one mode, so position 1 is past its end; in the next check there is no
    // table 2. Both are refused rather than clamped.
    EXPECT_FALSE(G().GetDisplayMode(1, 0, w, h));
    EXPECT_FALSE(G().GetDisplayMode(0, 2, w, h));
}

TEST_F(GameSettings, AdapterFormatsDecideWhichTablesAreRead) {
    HardwareDesc d = HardwareDesc::Typical();
    d.adapterFormats = "D3DFMT_R5G6B5 only";
    // Unknown words such as junk are skipped. P8 is listed for the 16-bit table only, so it must
    // not set the palette bit while the live depth is 32.
    d.depthSections["D3DFMT_R5G6B5"].textureFormats = "D3DFMT_DXT5 D3DFMT_P8 D3DFMT_A8R8G8B8 junk";
    LoadIni(d);
    EXPECT_EQ(G().GetModeCount(1), 0u);
    EXPECT_EQ(G().GetModeCount(0), 2u);
    // Texture formats keep the fixed order, whatever the text's order.
    EXPECT_EQ(G().ast_Tables[0].textureFormats,
              (std::vector<uint32_t>{D3DFMT_A8R8G8B8, D3DFMT_P8, D3DFMT_DXT5}));
    EXPECT_EQ(G().ast_Tables[0].renderTargets,
              (std::vector<uint32_t>{D3DFMT_A8R8G8B8, D3DFMT_R5G6B5}));
    EXPECT_EQ(G().ast_Tables[0].depthFormats, (std::vector<uint32_t>{D3DFMT_D16, D3DFMT_D24S8}));
    EXPECT_TRUE(G().ast_Tables[1].textureFormats.empty());  // no modes: not read
    // The palette bit follows the live depth's table (32 by default).
    EXPECT_EQ(G().m.ul_Capabilities & GSM_CAP_PALETTE8, 0u);
}

TEST_F(GameSettings, CapabilityKeys) {
    // Most keys act as flags read from bit 0: AlphaPalette 3 sets its bit and PixelFog 2 does not.
    // StreamsCount is judged as a count instead: 2 sets the bit, 1 does not.
    struct Case {
        const char* key;
        const char* value;
        uint32_t bit;
    } cases[] = {
        {"NonPow2Textures", "1", GSM_CAP_NON_POW2},   {"AlphaPalette", "3", GSM_CAP_ALPHA_PALETTE},
        {"CanStretchRect", "1", GSM_CAP_STRETCH_RECT}, {"StreamsCount", "2", GSM_CAP_STREAMS},
        {"PixelFog", "1", GSM_CAP_PIXEL_FOG},         {"PureDevice", "1", GSM_CAP_PURE_DEVICE},
        {"WFog", "1", GSM_CAP_W_FOG},                 {"ZFog", "1", GSM_CAP_Z_FOG},
        {"FogRange", "1", GSM_CAP_FOG_RANGE},         {"VertexFog", "1", GSM_CAP_VERTEX_FOG},
        {"ZBias", "1", GSM_CAP_Z_BIAS},               {"SquareOnlyTextures", "1", GSM_CAP_SQUARE_ONLY},
        {"FullscreenGamma", "1", GSM_CAP_FULLSCREEN_GAMMA},
        {"AllowDisableVSync", "1", GSM_CAP_DISABLE_VSYNC},
        {"InvertFogRange", "1", GSM_CAP_INVERT_FOG_RANGE},
        {"ForceVSFog", "1", GSM_CAP_FORCE_VS_FOG},    {"ColorDiffusion", "1", GSM_CAP_COLOR_DIFFUSION},
        {"PixelFog", "2", 0},                          // bit 0 of the value decides
        {"StreamsCount", "1", 0},
    };
    // These bits are set whatever the file says. The constants field is full, 63, because each
    // case writes 300 for it, above the 231 that already fills it.
    const uint32_t always = GSM_CAP_SHADERS_0 | GSM_CAP_SHADERS_1 | GSM_CAP_ALWAYS_2 |
                            GSM_CAP_ALWAYS_10 | (63u << GSM_CAP_VS_CONST_SHIFT);
    for (const Case& c : cases) {
        // Only the base class is set up again for each case. Running the fixture's own SetUp a
        // second time would save RecordSent as the previous hook and lose the real one.
        GameFolderTest::SetUp();
        HardwareDesc d = HardwareDesc::Typical();
        d.caps = {{"MaxVertexShaderConst", "300"}, {c.key, c.value}};
        LoadIni(d);
        EXPECT_EQ(G().m.ul_Capabilities, always | c.bit) << c.key << "=" << c.value;
        GameFolderTest::TearDown();
    }
}

TEST_F(GameSettings, VertexShaderConstantsFillSixBits) {
    struct Case {
        // The values fit (value - 42) / 3, rounded down and held to 0..63: 47 gives 1, 0x30 is 48
        // and gives 2, 231 gives 63. A missing key and 0 both give 50, the field that 192
        // constants would have.
        const char* value;  // null: key missing
        uint32_t field;
    } cases[] = {{nullptr, 50}, {"0", 50}, {"41", 0}, {"42", 0}, {"47", 1},
                 {"231", 63},   {"999", 63}, {"0x30", 2}};
    for (const Case& c : cases) {
        HardwareDesc d = HardwareDesc::Typical();
        d.caps.clear();
        if (c.value) d.caps["MaxVertexShaderConst"] = c.value;
        // Each case starts from an empty file, so nothing written for the case before can be read
        // back.
        Write("Hardware.INI", "");
        LoadIni(d);
        EXPECT_EQ((G().m.ul_Capabilities & GSM_CAP_VS_CONST_MASK) >> GSM_CAP_VS_CONST_SHIFT, c.field)
            << (c.value ? c.value : "missing");
        // Cleared so that the field checked in the next case comes from that load alone.
        G().m.ul_Capabilities = 0;
    }
}

TEST_F(GameSettings, ShadowCapsFollowTheBackBufferFormat) {
    HardwareDesc d = HardwareDesc::Typical();
    // R5G6B5 is left out of its own table's render targets. That is why the 16-bit case loses the
    // lowest bit and expects 6 where the 32-bit case expects 7.
    d.depthSections["D3DFMT_R5G6B5"].renderTargets = "D3DFMT_A8R8G8B8";
    d.caps = {{"ShadowScaling", "1"}, {"ZEnableFix", "1"}};
    struct Case {
        uint32_t back_buffer;
        uint32_t caps2;
    } cases[] = {{D3DFMT_A8R8G8B8, 7}, {D3DFMT_R5G6B5, 6}};
    for (const Case& c : cases) {
        // The renderer's device of that colour depth.
        G().m.st_Video.l_Depth = c.back_buffer == D3DFMT_R5G6B5 ? 16 : 32;
        ASSERT_EQ(g_PCRender.Create(nullptr, nullptr), 0);
        ASSERT_EQ(PCRender_GetBackBufferFormat(), c.back_buffer);
        // Loaded while the device exists and checked after it is gone: the bits are settled at
        // load time and are not asked for again.
        LoadIni(d);
        g_PCRender.Destroy();
        EXPECT_EQ(G().m.ul_Capabilities2, c.caps2) << c.back_buffer;
    }
}

TEST_F(GameSettings, MissingHardwareIniLeavesOnlyWindowedModes) {
    // No file is written first. The mode lists stay empty, so even 800 x 600 x 32 is refused in
    // full screen, while a window may have any size at a depth of 16 or 32.
    G().LoadHardwareIni();
    EXPECT_EQ(G().m.ul_Capabilities, GSM_CAP_SHADERS_0 | GSM_CAP_SHADERS_1 | GSM_CAP_ALWAYS_2 |
                                          GSM_CAP_ALWAYS_10 | (50u << GSM_CAP_VS_CONST_SHIFT));
    EXPECT_TRUE(G().IsModeAvailable(Block(640, 480, 16, 0)));
    EXPECT_TRUE(G().IsModeAvailable(Block(1234, 567, 32, 0)));
    EXPECT_FALSE(G().IsModeAvailable(Block(640, 480, 24, 0)));
    EXPECT_FALSE(G().IsModeAvailable(Block(800, 600, 32, 1)));
}

TEST_F(GameSettings, DisplayModeFallbacks) {
    HardwareDesc d = HardwareDesc::Typical();
    // The fallback may change the depth too: 1600 x 1200 x 16 ends as 800 x 600 x 32, because 800
    // x 600 is listed only at 32 bits.
    d.resolutions = {{800, 600, 32}, {1024, 768, 16}};
    LoadIni(d);
    struct Case {
        GameSettingsVideo in;
        int32_t w, h, depth;
    } cases[] = {
        {Block(1024, 768, 16, 1), 1024, 768, 16},  // listed: kept
        {Block(1600, 1200, 32, 1), 800, 600, 32},  // falls back to 800 x 600 x 32
        {Block(1600, 1200, 16, 1), 800, 600, 32},
        {Block(1234, 567, 16, 0), 1234, 567, 16},  // windowed: always available
    };
    // Taken by reference and not const, since the call rewrites the mode inside the block it is
    // given.
    for (Case& c : cases) {
        G().FindAvailableDisplayMode(c.in);
        EXPECT_EQ(c.in.l_Width, c.w);
        EXPECT_EQ(c.in.l_Height, c.h);
        EXPECT_EQ(c.in.l_Depth, c.depth);
    }
    // Falling back is a normal outcome: it leaves neither an exit code nor a fatal line in the
    // log.
    EXPECT_EQ(PC_GetExitCode(), 0);
    EXPECT_EQ(LogCount("[Fatal]"), 0u);
}

TEST_F(GameSettings, HardwareIniWithNoUsableModeEndsWith1001) {
    HardwareDesc d = HardwareDesc::Typical();
    // Only 1024 x 768 x 32 is accepted from this list, and it is not a size the search falls back
    // to, so the search ends empty-handed.
    d.resolutions = {{1024, 768, 32}, {640, 480, 32}, {1280, 1024, 16}};
    LoadIni(d);
    GameSettingsVideo v = Block(1280, 1024, 16, 1);
    G().FindAvailableDisplayMode(v);
    EXPECT_EQ(PC_GetExitCode(), PC_EXIT_NO_DISPLAY_MODE);
    EXPECT_EQ(LogCount("[Fatal] GameSettingsMgr::FindAvailableDisplayMode() - Unable to find a display mode\n"),
              1u);
    // On failure the requested mode is not restored. The block holds 640 x 480 with the depth of
    // 16 and the full screen flag it came with.
    EXPECT_EQ(v.l_Width * 10000 + v.l_Height, 640 * 10000 + 480);
    EXPECT_EQ(v.l_Depth, 16);
    EXPECT_EQ(v.l_FullScreen, 1);
}

TEST_F(GameSettings, ValidateVideoPresetsAndAvailability) {
    LoadIni(HardwareDesc::Typical());  // PixelFog, AllowDisableVSync; no diffusion, no occlusion
    // Quality word 1 picks the preset. Values 0 to 2 fill in options themselves, while 3 keeps
    // those of the block and turns non-zero values into 1, as the row with 5 shows. Options the
    // hardware lacks are cleared after either choice, so 2 and 6 are 0 in each row.
    struct Case {
        int32_t preset;
        int32_t option_in;  // every option set to this
        std::vector<int32_t> options;
    } cases[] = {
        {0, 0, {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {1, 0, {1, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0}},
        {2, 0, {1, 1, 0, 1, 1, 1, 0, 0, 0, 0, 0}},  // 2 and 6 are not available here
        {3, 1, {1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1}},  // no preset: the block's own values
        {3, 5, {1, 1, 0, 1, 1, 1, 0, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        GameSettingsVideo v = Block(800, 600, 32, 1);
        v.al_Quality[1] = c.preset;
        for (int32_t& o : v.al_Option) o = c.option_in;
        G().ValidateVideo(v);
        EXPECT_EQ(std::vector<int32_t>(v.al_Option, v.al_Option + 11), c.options) << c.preset;
    }
}

TEST_F(GameSettings, ColorDiffusionNeedsItsBitAnd32BitsAndHaloNeedsOcclusion) {
    HardwareDesc d = HardwareDesc::Typical();
    d.caps["ColorDiffusion"] = "1";
    LoadIni(d);
    // The hardware bit alone is not enough: at 16 bits colour diffusion is cleared even though the
    // preset is the highest one.
    GameSettingsVideo v = Block(800, 600, 16, 1);
    v.al_Quality[1] = 2;
    G().ValidateVideo(v);
    EXPECT_EQ(v.al_Option[GSM_OPT_COLOR_DIFFUSION], 0);
    EXPECT_EQ(v.al_Option[GSM_OPT_HALO_OCCLUSION], 0);
    GameSettingsVideo v32 = Block(800, 600, 32, 1);
    G().ValidateVideo(v32);
    EXPECT_EQ(v32.al_Option[GSM_OPT_COLOR_DIFFUSION], 1);
    // Set by hand because no key in the file provides it. Up to here the halo option was cleared
    // for lack of this bit.
    G().m.ul_Capabilities |= GSM_CAP_OCCLUSION;  // the renderer's test passed
    GameSettingsVideo halo = Block(800, 600, 32, 1);
    G().ValidateVideo(halo);
    EXPECT_EQ(halo.al_Option[GSM_OPT_HALO_OCCLUSION], 1);
    // There are eleven options, 0 to 10, so 11 is the first index out of range and counts as not
    // available.
    EXPECT_FALSE(G().IsVideoOptionAvailable(11));
    EXPECT_TRUE(G().IsPostEffectAllowed(21));
    EXPECT_FALSE(G().IsPostEffectAllowed(2));
}

TEST_F(GameSettings, ApplyVideoWithoutADeviceDoesNothing) {
    GameSettingsVideo v = Block(1024, 768, 16, 0);
    // True is returned although nothing happens. The live block keeps its width of 800, so the
    // result alone does not show that the settings were taken.
    EXPECT_TRUE(G().ApplyVideo(v));
    EXPECT_EQ(G().m.st_Video.l_Width, 800);
    EXPECT_TRUE(Take().empty());
}

TEST_F(GameSettings, ApplyVideoPassesChangesToTheRenderer) {
    LoadIni(HardwareDesc::Typical());
    G().m.ul_Capabilities |= GSM_CAP_FULLSCREEN_GAMMA;
    ASSERT_EQ(g_PCRender.Create(nullptr, nullptr), 0);
    // The special pass on this device, with its mask target.
    G().m.st_Video.al_Option[GSM_OPT_SPECIAL_PASS] = 1;
    G().m.ul_Capabilities |= GSM_CAP_SHADERS_0 | GSM_CAP_SHADERS_1;
    // The option and the shader bits are set before the device is handed over. The assertion that
    // follows makes sure there is a target, since the later check for its release would otherwise
    // prove nothing.
    g_SpecialPassMgr.SetDevice(g_PCRender.GetDevice());
    ASSERT_NE(g_SpecialPassMgr.GetMaskTarget(), nullptr);
    Take();
    GameSettingsVideo v = G().m.st_Video;
    v.l_Gamma = 40;
    v.al_Quality[3] = 0;
    v.al_Option[GSM_OPT_SPECIAL_PASS] = 0;
    v.l_Frequency = 0;  // never taken from the block
    // With a device, the result tells whether the mode was applied again. Gamma and the special
    // pass change without that and give false; the new size and the new presentation further down
    // give true.
    EXPECT_FALSE(G().ApplyVideo(v));
    // Switching the special pass off lets go of its target.
    EXPECT_EQ(g_SpecialPassMgr.GetMaskTarget(), nullptr);
    EXPECT_TRUE(Take().empty());
    // The setting is a percentage: 40 reaches the renderer as 0.4.
    EXPECT_FLOAT_EQ(g_PCRender.GetGamma(), 0.4f);
    EXPECT_EQ(G().m.st_Video.l_Gamma, 40);
    // The block asked for 0, but the live value stays 2: game options have their own setters and
    // are not taken from a video block.
    EXPECT_EQ(G().m.st_Video.l_Frequency, 2);

    v.al_Quality[3] = 1;
    v.al_Option[GSM_OPT_SPECIAL_PASS] = 1;
    v.l_Width = 1024;
    v.l_Height = 768;
    EXPECT_TRUE(G().ApplyVideo(v));
    // Switched on, the pass makes its target again; the new mode resets the
    // device, which makes it anew at the new size.
    ASSERT_NE(g_SpecialPassMgr.GetMaskTarget(), nullptr);
    EXPECT_EQ(g_SpecialPassMgr.GetMaskTarget()->GetDesc().width, 1024u);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(G().m.st_Video.l_Width, 1024);
    EXPECT_EQ(PCGraphics_GetScreenWidth(), 1024u);
    EXPECT_EQ(PCGraphics_GetScreenHeight(), 768u);

    v.al_Quality[3] = 2;
    // The size is the same as in the call before, so the true result here comes from the
    // presentation alone.
    v.al_Option[GSM_OPT_IMMEDIATE] = 0;
    EXPECT_TRUE(G().ApplyVideo(v));  // a change of presentation re-applies the mode
    // Full screen, the new interval resets the device; the target is made again.
    EXPECT_NE(g_SpecialPassMgr.GetMaskTarget(), nullptr);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(g_PCRender.GetPresentParams().interval, gfx::PRESENT_INTERVAL_ONE);
    // Closing the device must release the target as well; it also leaves no global device behind
    // for later tests.
    Xbox_l_Close(nullptr);
    EXPECT_EQ(g_SpecialPassMgr.GetMaskTarget(), nullptr);
}

TEST_F(GameSettings, Volumes) {
    // The stored value is held to 0..1, and the level is 20 * log10 of it with a floor of -96 dB.
    // So 0.5 gives -6.02 and 0.001 gives -60, while 1e-6 would give -120 and stops at -96, the
    // same level as 0.
    struct Case {
        float in;
        float stored;
        float db;
    } cases[] = {{0.5f, 0.5f, -6.0206f}, {0.0f, 0.0f, -96.0f}, {-1.0f, 0.0f, -96.0f},
                 {1.5f, 1.0f, 0.0f},     {1.0f, 1.0f, 0.0f},   {0.001f, 0.001f, -60.0f},
                 {1e-6f, 1e-6f, -96.0f}};
    {
        // Lives only in this block, so sound is shut down before the last part of the test sets a
        // volume without it.
        StartedSound sound;
        ASSERT_TRUE(RUXA_IsSoundOn());
        for (const Case& c : cases) {
            G().SetVolume(1, c.in);
            EXPECT_FLOAT_EQ(G().GetVolume(1), c.stored);
            // The voices' line, in 16.16 dB.
            EXPECT_NEAR(RUXA_GetFamilyVolume(1), c.db, 0.01) << c.in;
        }
        // Only family 1 was changed, so its neighbour must still be at full level, 0 dB.
        EXPECT_EQ(RUXA_GetFamilyVolume(2), 0.0f);
    }
    // Without sound the volume is only stored.
    G().SetVolume(2, 0.25f);
    EXPECT_FLOAT_EQ(G().GetVolume(2), 0.25f);
    EXPECT_TRUE(Take().empty());
}

namespace {

// The 3D algorithm that new hardware 3D buffers would get now.
plat::audio::Guid Algorithm() {
    plat::audio::Guid g{};
    RDSound3D::GetAlgorithmGuid(&g);
    return g;
}

bool Same(const plat::audio::Guid& a, const plat::audio::Guid& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST_F(GameSettings, SoundOptions) {
    using namespace plat::audio;
    // The options reach the renderer's settings only while sound is on.
    RUXA_gb_SoundOn = 1;
    struct Case {
        int32_t virtualization;
        const Guid* algorithm;
    };
    // The order matters. The second 1 puts the light algorithm back, so that the refused 5 after
    // it can be seen to leave both the algorithm and the stored value alone.
    const Case cases[] = {
        {1, &kAlgorithmHrtfLight}, {2, &kAlgorithmHrtfFull}, {0, &kAlgorithmNoVirtualization},
        {1, &kAlgorithmHrtfLight}, {5, &kAlgorithmHrtfLight},  // refused by the settings
    };
    for (const Case& c : cases) {
        G().SetVirtualization(c.virtualization);
        EXPECT_TRUE(Same(Algorithm(), *c.algorithm)) << c.virtualization;
    }
    EXPECT_EQ(G().m.st_Audio.l_Virtualization, 1);
    // Indexes outside 0..2 change nothing in the sound engine either.
    for (int32_t index : {3, -1, 0x7FFFFFFF}) {
        // Calls the engine directly, because the settings refuse such values themselves and would
        // hide what the engine does with them.
        SND_fn_vSet3DAlgorithm(index);
        EXPECT_TRUE(Same(Algorithm(), kAlgorithmHrtfLight)) << index;
    }

    // 3D audio off sends every hardware voice buffer to software, and back.
    G().Set3DAudio(0);
    // The engine's flag is inverted: 1 means that 3D audio is off. Switching 3D audio off also
    // leaves EAX at 0.
    EXPECT_EQ(RDSound3D_gl3DAudioOff.load(), 1);
    EXPECT_EQ(G().m.st_Audio.l_EAX, 0);
    G().Set3DAudio(1);
    EXPECT_EQ(RDSound3D_gl3DAudioOff.load(), 0);

    // Without a sound manager EAX is not offered, so it is not stored.
    EXPECT_FALSE(G().IsEAXAvailable());
    G().SetEAX(1);
    EXPECT_EQ(G().m.st_Audio.l_EAX, 0);

    // Without sound nothing is passed on, and EAX is not even stored.
    RUXA_gb_SoundOn = 0;
    // With sound off these two values are stored but stop there: the engine keeps its flag at 0
    // and the light algorithm. A later reader must not take the stored words for the engine's
    // state.
    G().Set3DAudio(0);
    G().SetVirtualization(2);
    G().SetEAX(1);
    EXPECT_EQ(G().m.st_Audio.l_3DAudio, 0);
    EXPECT_EQ(G().m.st_Audio.l_Virtualization, 2);
    EXPECT_EQ(RDSound3D_gl3DAudioOff.load(), 0);
    EXPECT_TRUE(Same(Algorithm(), kAlgorithmHrtfLight));
    // The algorithm is global and outlives the test. It is set in the engine directly, since the
    // settings pass nothing on while sound is off.
    SND_fn_vSet3DAlgorithm(2);
}

TEST_F(GameSettings, EaxIsNotOfferedByTheAudioDevice) {
    // The running renderer is asked: its device has no EAX, so the option
    // stays off even with 3D audio on.
    StartedSound sound;
    ASSERT_TRUE(RUXA_IsSoundOn());
    G().Set3DAudio(1);
    EXPECT_FALSE(SND_fn_bIsEaxSupported());
    EXPECT_FALSE(G().IsEAXAvailable());
    // A request to switch on is dropped without an error, so the stored word is the only sign that
    // it was refused.
    G().SetEAX(1);
    EXPECT_EQ(G().m.st_Audio.l_EAX, 0);
    EXPECT_TRUE(SND_fn_bSetEax(false));  // switching off what is off is no failure
}

TEST_F(GameSettings, AudioBackupAndApply) {
    // Sound on, so that the applied options reach the renderer's settings.
    RUXA_gb_SoundOn = 1;
    // Makes the current block the reference: AudioChanged compares against this copy, and
    // ApplyAudio further down brings it back, undoing the two changes made in between.
    G().BackupAudio();
    EXPECT_FALSE(G().AudioChanged());
    G().SetVolume(0, 0.5f);
    G().SetVirtualization(2);
    EXPECT_TRUE(G().AudioChanged());
    EXPECT_TRUE(Same(Algorithm(), plat::audio::kAlgorithmHrtfFull));
    G().ApplyAudio();  // back to the backup
    EXPECT_FLOAT_EQ(G().GetVolume(0), 1.0f);
    EXPECT_EQ(G().m.st_Audio.l_Virtualization, 0);
    EXPECT_FALSE(G().AudioChanged());
    // The switch is global and must not stay on for later tests. The algorithm that ApplyAudio
    // restored remains in force after it.
    RUXA_gb_SoundOn = 0;
    EXPECT_TRUE(Same(Algorithm(), plat::audio::kAlgorithmNoVirtualization));
}

TEST_F(GameSettings, GameOptionsSendTheirMessages) {
    // 7 is out of range and becomes 2, the default, rather than the nearest valid value. Tutorials
    // 5 below is reduced to 1.
    G().SetFrequency(7);
    G().SetInvertOption(0, 0);
    G().SetInvertOption(1, 1);
    G().SetTutorials(5);
    // The settings store normal flags while the scripts get inverted ones: setting look to 0 sends
    // 1, and setting navigation to 1 sends 0. GetInvertOption returns the stored flag, not the one
    // sent.
    EXPECT_EQ(Take(), (std::vector<Call>{{"PCMenu_SendFrequency", 2},
                                         {"PCMenu_SendInvertLook", 1},
                                         {"PCMenu_SendInvertNav", 0},
                                         {"PCMenu_SendTutorials", 1}}));
    EXPECT_EQ(G().GetFrequency(), 2);
    EXPECT_FALSE(G().GetInvertOption(0));
    EXPECT_TRUE(G().GetInvertOption(1));
    EXPECT_TRUE(G().GameOptionsChanged());
    // Restoring sends all four messages, even for values that did not change, such as navigation,
    // so the scripts end up in step with the settings.
    G().RestoreGameOptions();
    EXPECT_TRUE(G().GetInvertOption(0));
    EXPECT_FALSE(G().GameOptionsChanged());
    EXPECT_EQ(Take(), (std::vector<Call>{{"PCMenu_SendFrequency", 2},
                                         {"PCMenu_SendInvertLook", 0},
                                         {"PCMenu_SendInvertNav", 0},
                                         {"PCMenu_SendTutorials", 1}}));
}

TEST_F(GameSettings, OptionFlags) {
    // Passing all ones shows which bits of the argument survive: 4 to 8 and 12 to 15, together
    // 0xF1F0. The rest is rebuilt: three full volumes of 15 give 0x0FFF0000 and the frequency
    // gives 2.
    EXPECT_EQ(G().GetOptionFlags(0xFFFFFFFFu), 0x0FFF0000u | 2u | 0xF1F0u);
    G().SetVolume(0, 0.5f);   // music: 7
    G().SetVolume(1, 0.2f);   // voices: 3
    G().SetVolume(2, 0.0f);   // effects: 0
    G().SetInvertOption(0, 0);
    G().SetInvertOption(1, 0);
    G().SetTutorials(0);
    G().SetFrequency(1);
    // A volume is scaled by 15 and rounded down, so 0.5 is 7.5 and becomes 7. Bit 9 is set when
    // tutorials are off, bits 3 and 2 when navigation and look are inverted, and the low bits hold
    // the frequency. The total is 0x0730020D.
    EXPECT_EQ(G().GetOptionFlags(0), (7u << 24) | (3u << 20) | (1u << 9) | (1u << 3) | (1u << 2) | 1u);
}

TEST_F(GameSettings, VideoChunkRoundTripAndFallbacks) {
    LoadIni(HardwareDesc::Typical());
    GameSettingsVideo v = Block(1024, 768, 16, 0);
    v.l_Gamma = 33;
    v.al_Quality[0] = 1;
    v.al_Option[GSM_OPT_IMMEDIATE] = 1;
    v.al_Option[GSM_OPT_FULL_TEXTURES] = 0;
    G().m.st_Video = v;
    ScopedWriteBuffer w;
    G().SaveVideoData(w, false);
    EXPECT_EQ(qartools::Bytes(w.data, w.data + w.size), qartools::VideoChunkBody(v));
    w.Reset();
    G().SaveVideoData(w, true);
    GameSettingsVideo zeroed = v;
    zeroed.al_Option[GSM_OPT_IMMEDIATE] = 0;
    // 82 bytes are a 2-byte version and 20 words of 4 bytes. The four game option words that end
    // the block are not part of this chunk.
    ASSERT_EQ(w.size, 82u);
    EXPECT_EQ(qartools::Bytes(w.data, w.data + w.size), qartools::VideoChunkBody(zeroed));

    // Loading before the window exists takes the whole block, game options
    // included (they come back with the game chunk).
    G().SetDefaults();
    // Set to 0 to show that loading replaces this word as well: the chunk does not carry it, yet
    // it comes back as the default 2.
    G().m.st_Video.l_Frequency = 0;
    Feed(&GameSettingsMgr::LoadVideoData, G(), qartools::VideoChunkBody(v));
    GameSettingsVideo expected = v;
    expected.l_Frequency = 2;
    EXPECT_EQ(std::memcmp(&G().m.st_Video, &expected, sizeof expected), 0);

    qartools::Bytes whole = qartools::VideoChunkBody(v);
    // An unknown version and a body that is too short are logged differently but end alike, with
    // the default video block. A partly read block is not kept.
    struct Bad {
        qartools::Bytes body;
        const char* log;
    } bad[] = {
        {qartools::VideoChunkBody(v, 257), "[Error] GameSettingsMgr::LoadVideoData() - Unknown version\n"},
        {qartools::Bytes(whole.begin(), whole.begin() + 40),
         "[Error] GameSettingsMgr::LoadVideoData() - Error while loading the profile\n"},
        {{}, "[Error] GameSettingsMgr::LoadVideoData() - Error while loading the profile\n"},
    };
    for (const Bad& b : bad) {
        G().m.st_Video = v;
        // An arbitrary pattern: going back to the defaults must not clear what was learned about
        // the hardware.
        G().m.ul_Capabilities = 0x1234;
        Feed(&GameSettingsMgr::LoadVideoData, G(), b.body);
        EXPECT_EQ(G().m.st_Video.l_Width, 800) << b.log;
        EXPECT_EQ(G().m.st_Video.al_Quality[0], 2);
        EXPECT_EQ(G().m.ul_Capabilities, 0x1234u);  // the hardware description stays
        EXPECT_EQ(LogCount(b.log), 1u);
        // The last two cases expect the same line, so without a fresh log the second of them would
        // count 2.
        Write("QAR.LOG", "");
        PC_OpenLog();
    }
}

TEST_F(GameSettings, AudioAndGameChunks) {
    GameSettingsAudio a = qartools::DefaultAudio();
    a.af_Volume[1] = 0.25f;
    a.l_EAX = 0;
    a.l_Virtualization = 1;
    G().m.st_Audio = a;
    ScopedWriteBuffer w;
    G().SaveAudioData(w);
    EXPECT_EQ(qartools::Bytes(w.data, w.data + w.size), qartools::AudioChunkBody(a));
    G().SetDefaults();
    Feed(&GameSettingsMgr::LoadAudioData, G(), qartools::AudioChunkBody(a));
    EXPECT_FLOAT_EQ(G().GetVolume(1), 0.25f);
    EXPECT_EQ(G().m.st_Audio.l_Virtualization, 1);
    // Loading renews the backup too, so settings that have just been loaded do not count as
    // changed.
    EXPECT_FALSE(G().AudioChanged());

    Feed(&GameSettingsMgr::LoadAudioData, G(), qartools::AudioChunkBody(a, 255));
    EXPECT_FLOAT_EQ(G().GetVolume(1), 1.0f);
    EXPECT_EQ(LogCount("[Error] GameSettingsMgr::LoadAudioData() - Unknown version\n"), 1u);

    w.Reset();
    G().SetFrequency(3);
    G().SetInvertOption(1, 0);
    G().SaveGameSettingsData(w);
    EXPECT_EQ(qartools::Bytes(w.data, w.data + w.size), qartools::GameChunkBody(1, 0, 3, 1));
    // Drops the messages sent by the setters above, so that the next check sees only those of the
    // load.
    Take();
    // The values are cleaned on the way in: navigation 7 becomes 1 and is sent as 0, and frequency
    // 9 becomes 2. Look 0 is sent as 1. Loading sends the frequency third, whereas restoring sends
    // it first.
    Feed(&GameSettingsMgr::LoadGameSettingsData, G(), qartools::GameChunkBody(0, 7, 9, 0));
    EXPECT_EQ(Take(), (std::vector<Call>{{"PCMenu_SendInvertLook", 1},
                                         {"PCMenu_SendInvertNav", 0},
                                         {"PCMenu_SendFrequency", 2},
                                         {"PCMenu_SendTutorials", 0}}));
    EXPECT_EQ(G().m.st_Video.l_NavNormal, 1);
    EXPECT_EQ(G().GetFrequency(), 2);
    // Too short for even one complete option. The defaults return and the backup matches them, so
    // nothing counts as changed.
    Feed(&GameSettingsMgr::LoadGameSettingsData, G(), qartools::Bytes{0, 1, 0});
    EXPECT_EQ(LogCount("[Error] GameSettingsMgr::LoadGameSettingsData() - Error while loading the profile\n"), 1u);
    EXPECT_EQ(G().m.st_Video.l_LookNormal, 1);
    EXPECT_EQ(G().m.st_Video.l_Tutorials, 1);
    EXPECT_FALSE(G().GameOptionsChanged());
}
