/*
 * Holds the video, audio and game settings, checks them against the hardware description, passes
 * them to the renderer, the sound engine and the menus, and saves and loads them as profile
 * chunks. LoadHardwareIni fills two tables of modes and formats, one per colour depth, and the
 * capability bits; ValidateVideo and ApplyVideo judge requests by these, so it has to run before
 * them. st_Video and st_Audio are the live values, and the backup blocks are copies used to detect
 * and undo changes. The game options are part of the video block, so copying that block carries
 * them along.
 */
#include "PCShell/PCgamesettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "Menus/FrontEnd/PCMenuManager.h"
#include "Extern/Ruxa/engine/common/src/ToolArch/sndxdtool.h"
#include "Source/PCGraphics/PCRender.h"
#include "Source/PCGraphics/PCSpecialPassMgr.h"
#include "PCShell/PCchunks.h"
#include "PCShell/PCexit.h"
#include "Platform/Kernel/Files.h"
#include "PCShell/PCformats.h"
#include "PCShell/PClog.h"
#include "PCShell/PCmain.h"
#include "Platform/Kernel/ProfileStrings.h"
#include "Source/PCTextureMgr/PCTextureMgr.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"

namespace {

// Heads each chunk, and the loaders refuse any other value, so a change to a chunk's layout needs
// a new number.
constexpr uint16_t kChunkVersion = 256;
constexpr uint32_t kIniValueMax = 2047;

struct Mode {
    uint32_t width, height;
};
constexpr Mode kAcceptedModes[] = {{800, 600},   {1024, 768},  {1280, 960},
                                   {1600, 1200}, {1800, 1440}, {2048, 1536}};

struct NamedFormat {
    const char* name;
    uint32_t code;
};
constexpr NamedFormat kTextureFormats[] = {
    {"D3DFMT_A8R8G8B8", D3DFMT_A8R8G8B8}, {"D3DFMT_X8R8G8B8", D3DFMT_X8R8G8B8},
    {"D3DFMT_R5G6B5", D3DFMT_R5G6B5},     {"D3DFMT_A1R5G5B5", D3DFMT_A1R5G5B5},
    {"D3DFMT_X1R5G5B5", D3DFMT_X1R5G5B5}, {"D3DFMT_P8", D3DFMT_P8},
    {"D3DFMT_DXT1", D3DFMT_DXT1},         {"D3DFMT_DXT3", D3DFMT_DXT3},
    {"D3DFMT_DXT5", D3DFMT_DXT5},
};
constexpr NamedFormat kRenderTargets[] = {{"D3DFMT_A8R8G8B8", D3DFMT_A8R8G8B8},
                                          {"D3DFMT_R5G6B5", D3DFMT_R5G6B5}};
constexpr NamedFormat kDepthFormats[] = {{"D3DFMT_D16", D3DFMT_D16},
                                         {"D3DFMT_D24X8", D3DFMT_D24X8},
                                         {"D3DFMT_D24S8", D3DFMT_D24S8},
                                         {"D3DFMT_D32", D3DFMT_D32}};
// Indexed like ast_Tables: 0 is the table for 16-bit colour, 1 the one for 32-bit.
constexpr const char* kTableSection[2] = {"D3DFMT_R5G6B5", "D3DFMT_X8R8G8B8"};

// [CAPS] keys that set one bit when their value has bit 0 set, in the order
// they are read (the other keys are read between them, see LoadHardwareIni).
struct CapKey {
    const char* key;
    uint32_t bit;
};

void SetGameOptionDefaults(GameSettingsVideo& v) {
    v.l_LookNormal = 1;
    v.l_NavNormal = 1;
    v.l_Frequency = 2;
    v.l_Tutorials = 1;
}

// Words 0-19 of a block to their defaults.
void SetVideoWordDefaults(GameSettingsVideo& v) {
    v.l_Width = 800;
    v.l_Height = 600;
    v.l_Depth = 32;
    v.l_FullScreen = 1;
    v.l_Gamma = 0;
    for (int32_t& q : v.al_Quality) q = 2;
    for (int32_t& o : v.al_Option) o = 1;
}

void SetAudioValues(GameSettingsAudio& a) {
    a.af_Volume[0] = a.af_Volume[1] = a.af_Volume[2] = 1.0f;
    a.l_3DAudio = 1;
    a.l_EAX = 1;
    a.l_Virtualization = 0;
}

bool Contains(const std::vector<uint32_t>& list, uint32_t v) {
    return std::find(list.begin(), list.end(), v) != list.end();
}

// A plain substring search, so the separators in the text do not matter. The codes come out in the
// order of the format list, not of the text, and a name repeated in the text is added once.
void AppendNamed(const std::string& text, const NamedFormat* formats, size_t count,
                 std::vector<uint32_t>& out) {
    for (size_t i = 0; i < count; ++i) {
        if (text.find(formats[i].name) != std::string::npos) out.push_back(formats[i].code);
    }
}

}  // namespace

GameSettingsMgr::GameSettingsMgr() {
    // Cleared as raw memory, so m must stay a plain struct; the format tables, which own vectors,
    // are kept outside it.
    std::memset(&m, 0, sizeof m);
    SetGameOptionDefaults(m.st_VideoBackup);
    SetGameOptionDefaults(m.st_Video);
    SetDefaults();
}

// ---------------------------------------------------------------- defaults

void GameSettingsMgr::SetDefaults() {
    SetVideoDefaults();
    SetAudioValues(m.st_Audio);
    m.st_AudioBackup = m.st_Audio;
    SetGameOptionDefaults(m.st_Video);
    // Copied last, once the video words and the game options are both in place, so that
    // GameOptionsChanged finds no difference after a reset.
    m.st_VideoBackup = m.st_Video;
    m.ul_Capabilities = 0;
}

void GameSettingsMgr::SetVideoDefaults() {
    SetVideoWordDefaults(m.st_Video);
    // This also drops what LoadHardwareIni found; a caller that still needs the capabilities must
    // save both words first, as LoadVideoData does.
    m.ul_Capabilities = 0;
    m.ul_Capabilities2 = 0;
}

void GameSettingsMgr::SetAudioDefaults() {
    SetAudioValues(m.st_Audio);
    SetAudioValues(m.st_AudioBackup);
}

void GameSettingsMgr::SetGameDefaults() {
    SetGameOptionDefaults(m.st_Video);
    m.st_VideoBackup = m.st_Video;
}

void GameSettingsMgr::GetDefaultVideo(GameSettingsVideo& block) {
    SetVideoWordDefaults(block);
    // Off by default, unlike the other options, which start at 1 and are then cut down by
    // ValidateVideo to what the hardware offers.
    block.al_Option[GSM_OPT_IMMEDIATE] = 0;
    ValidateVideo(block);
}

// ---------------------------------------------------------------- hardware

void GameSettingsMgr::LoadHardwareIni() {
    LoadHardwareIniFrom(std::string(PC_GetCurrentDir()) + "\\Hardware.INI");
}

void GameSettingsMgr::LoadHardwareIniFrom(std::string_view path) {
    s_HardwareIni = path;
    for (GameSettingsFormatTable& t : ast_Tables) t = GameSettingsFormatTable{};
    if (!plat::FileExists(path)) {
        std::string name(path);
        if (plat::EntryExists(path)) {
            PC_LogPrintf("[Warning] GameSettingsMgr::LoadHardwareIni() - '%s' is not a regular file\n",
                         name.c_str());
        } else {
            PC_LogPrintf("[Warning] GameSettingsMgr::LoadHardwareIni() - Unable to find the file '%s'\n",
                         name.c_str());
        }
    }

    // Resolutions: width,height,depth triples; only the accepted sizes count.
    std::string text = plat::GetProfileString(path, "VIDEO", "Resolutions", "", kIniValueMax);
    std::vector<uint32_t> numbers;
    size_t pos = 0;
    // The last number has no comma after it, so the end of the text stands in for one; pos then
    // passes the size and the loop ends. An empty text gives the single number 0, too few for a
    // triple.
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        if (comma == std::string::npos) comma = text.size();
        numbers.push_back(static_cast<uint32_t>(std::strtoul(text.substr(pos, comma - pos).c_str(),
                                                             nullptr, 10)));
        pos = comma + 1;
    }
    // An incomplete triple at the end is ignored: "800,600,32,1024,768" gives one mode, because
    // the second has no depth.
    for (size_t i = 0; i + 2 < numbers.size(); i += 3) {
        uint32_t w = numbers[i], h = numbers[i + 1], depth = numbers[i + 2];
        bool accepted = std::any_of(std::begin(kAcceptedModes), std::end(kAcceptedModes),
                                    [&](const Mode& mode) { return mode.width == w && mode.height == h; });
        if (!accepted) continue;
        if (depth == 16) ast_Tables[0].modes.emplace_back(w, h);
        if (depth == 32) ast_Tables[1].modes.emplace_back(w, h);
    }

    std::string adapter = plat::GetProfileString(path, "VIDEO", "AdapterFormats", "", kIniValueMax);
    // Without its adapter format a table loses its modes, and the loop below then skips its format
    // lists too, so that depth is not available in full screen.
    if (adapter.find("D3DFMT_R5G6B5") == std::string::npos) ast_Tables[0].modes.clear();
    if (adapter.find("D3DFMT_X8R8G8B8") == std::string::npos) ast_Tables[1].modes.clear();

    for (int t = 0; t < 2; ++t) {
        GameSettingsFormatTable& table = ast_Tables[t];
        if (table.modes.empty()) continue;
        std::string formats =
            plat::GetProfileString(path, kTableSection[t], "TextureFormats", "", kIniValueMax);
        AppendNamed(formats, kTextureFormats, std::size(kTextureFormats), table.textureFormats);
        formats = plat::GetProfileString(path, kTableSection[t], "RenderTargets", "", kIniValueMax);
        AppendNamed(formats, kRenderTargets, std::size(kRenderTargets), table.renderTargets);
        formats = plat::GetProfileString(path, kTableSection[t], "BufferDepths", "", kIniValueMax);
        AppendNamed(formats, kDepthFormats, std::size(kDepthFormats), table.depthFormats);
    }

    auto cap = [&](const char* key, int32_t def = 0) {
        return plat::GetProfileInt(path, "CAPS", key, def);
    };
    // Only bit 0 of the value counts: 1 and 3 set the capability, 2 does not.
    auto flag = [&](const char* key, uint32_t bit) {
        if (cap(key) & 1) m.ul_Capabilities |= bit;
    };
    flag("NonPow2Textures", GSM_CAP_NON_POW2);
    // The default of 1 makes a missing key mean one stream, which leaves the bit clear.
    if (cap("StreamsCount", 1) > 1) m.ul_Capabilities |= GSM_CAP_STREAMS;
    flag("PureDevice", GSM_CAP_PURE_DEVICE);
    flag("WFog", GSM_CAP_W_FOG);
    flag("ZFog", GSM_CAP_Z_FOG);
    flag("PixelFog", GSM_CAP_PIXEL_FOG);
    flag("FogRange", GSM_CAP_FOG_RANGE);
    flag("VertexFog", GSM_CAP_VERTEX_FOG);
    flag("ZBias", GSM_CAP_Z_BIAS);
    flag("SquareOnlyTextures", GSM_CAP_SQUARE_ONLY);
    flag("CanStretchRect", GSM_CAP_STRETCH_RECT);
    flag("AlphaPalette", GSM_CAP_ALPHA_PALETTE);
    // Looks in the texture list for the live colour depth, so the tables must be filled by now;
    // the bit describes the depth that is set during this load.
    if (IsFormatAvailable(D3DFMT_P8)) m.ul_Capabilities |= GSM_CAP_PALETTE8;
    // Six bits of (value - 42) / 3, at most 63; below 42 the bits of the
    // negative quotient are kept as they fall.
    int64_t quotient = (static_cast<int64_t>(cap("MaxVertexShaderConst")) - 42) / 3;
    if (quotient > 63) quotient = 63;
    m.ul_Capabilities |= (static_cast<uint32_t>(quotient) & 0x3Fu) << GSM_CAP_VS_CONST_SHIFT;
    flag("FullscreenGamma", GSM_CAP_FULLSCREEN_GAMMA);
    flag("AllowDisableVSync", GSM_CAP_DISABLE_VSYNC);
    flag("ColorDiffusion", GSM_CAP_COLOR_DIFFUSION);
    flag("ForceVSFog", GSM_CAP_FORCE_VS_FOG);
    flag("InvertFogRange", GSM_CAP_INVERT_FOG_RANGE);
    // Set without asking the file, so IsVideoOptionAvailable reports the special pass as available
    // after a load.
    m.ul_Capabilities |= GSM_CAP_SHADERS_0 | GSM_CAP_SHADERS_1 | GSM_CAP_ALWAYS_2 | GSM_CAP_ALWAYS_10;
    ReadShadowCaps(path);
}

void GameSettingsMgr::ReadShadowCaps(std::string_view path) {
    m.ul_Capabilities2 = 0;
    // The back buffer's format picks the table to look in. With a format other than the two below
    // the function returns early, and the whole word stays 0.
    uint32_t format = PCRender_GetBackBufferFormat();
    int table;
    if (format == D3DFMT_R5G6B5) {
        table = 0;
    } else if (format == D3DFMT_A8R8G8B8) {
        table = 1;
    } else {
        return;
    }
    if (Contains(ast_Tables[table].renderTargets, D3DFMT_R5G6B5)) m.ul_Capabilities2 |= 1;
    if (plat::GetProfileInt(path, "CAPS", "ShadowScaling", 0) & 1) m.ul_Capabilities2 |= 2;
    if (plat::GetProfileInt(path, "CAPS", "ZEnableFix", 0) & 1) m.ul_Capabilities2 |= 4;
}

bool GameSettingsMgr::IsModeAvailable(const GameSettingsVideo& block) const {
    if (block.l_Depth != 16 && block.l_Depth != 32) return false;
    // A window takes any size, but its depth must still be 16 or 32.
    if (!block.l_FullScreen) return true;
    const auto& modes = ast_Tables[block.l_Depth == 16 ? 0 : 1].modes;
    return std::find(modes.begin(), modes.end(),
                     std::make_pair(static_cast<uint32_t>(block.l_Width),
                                    static_cast<uint32_t>(block.l_Height))) != modes.end();
}

bool GameSettingsMgr::IsFormatAvailable(uint32_t format) const {
    return Contains(ast_Tables[m.st_Video.l_Depth == 16 ? 0 : 1].textureFormats, format);
}

uint32_t GameSettingsMgr::GetModeCount(uint32_t table) const {
    return table < 2 ? static_cast<uint32_t>(ast_Tables[table].modes.size()) : 0;
}

bool GameSettingsMgr::GetDisplayMode(uint32_t mode, uint32_t table, uint32_t& width,
                                     uint32_t& height) const {
    if (table >= 2 || mode >= ast_Tables[table].modes.size()) return false;
    width = ast_Tables[table].modes[mode].first;
    height = ast_Tables[table].modes[mode].second;
    return true;
}

bool GameSettingsMgr::IsVideoOptionAvailable(uint32_t option) const {
    uint32_t caps = m.ul_Capabilities;
    switch (option) {
        case GSM_OPT_COLOR_DIFFUSION:
            return (caps & GSM_CAP_COLOR_DIFFUSION) && m.st_Video.l_Depth == 32;
        case GSM_OPT_HALO_OCCLUSION: return (caps & GSM_CAP_OCCLUSION) != 0;
        case GSM_OPT_SPECIAL_PASS:
            return (caps & (GSM_CAP_SHADERS_0 | GSM_CAP_SHADERS_1)) ==
                   (GSM_CAP_SHADERS_0 | GSM_CAP_SHADERS_1);
        case GSM_OPT_FOG: return (caps & GSM_CAP_PIXEL_FOG) != 0;
        case GSM_OPT_IMMEDIATE: return (caps & GSM_CAP_DISABLE_VSYNC) != 0;
        default: return option < GSM_OPT_COUNT;
    }
}

// Maps an effect slot to the option that switches it. The two do not run in the same order: slot
// 22 follows option 1 and slot 21 option 2. Unlisted slots are refused.
bool GameSettingsMgr::IsPostEffectAllowed(uint32_t slot) const {
    const int32_t* o = m.st_Video.al_Option;
    switch (slot) {
        case 17: return o[0] != 0;
        case 22: return o[1] != 0;
        case 21: return o[2] != 0 && (m.ul_Capabilities & GSM_CAP_COLOR_DIFFUSION);
        case 4: return o[3] != 0;
        case 1: return o[4] != 0;
        default: return false;
    }
}

// ---------------------------------------------------------------- video

void GameSettingsMgr::FindAvailableDisplayMode(GameSettingsVideo& block) {
    if (IsModeAvailable(block)) return;
    static const int32_t kFallbacks[3][3] = {{800, 600, 32}, {640, 480, 32}, {640, 480, 16}};
    // Each try overwrites the size and depth but keeps the full-screen flag. A windowed block with
    // a depth of 24 becomes 800x600 at 32 bits on the first try, since a window takes any size.
    for (const auto& f : kFallbacks) {
        block.l_Width = f[0];
        block.l_Height = f[1];
        block.l_Depth = f[2];
        if (IsModeAvailable(block)) return;
    }
    PC_SetExitCode(PC_EXIT_NO_DISPLAY_MODE);
    PC_LogPrintf("[Fatal] GameSettingsMgr::FindAvailableDisplayMode() - Unable to find a display mode\n");
    PC_LogPrintf("[Fatal] GameSettingsMgr::FindAvailableDisplayMode() - None of the modes tried is listed in '%s'\n",
                 s_HardwareIni.empty() ? "Hardware.INI" : s_HardwareIni.c_str());
}

// Works in a fixed order: a usable mode, then the preset, then the capability filter, which must
// come last because the presets switch options on without asking the hardware. al_Quality[1] picks
// the preset for options 0 to 6 and overrides what the block held; a value outside 0 to 2 keeps
// the block's own choices.
void GameSettingsMgr::ValidateVideo(GameSettingsVideo& block) {
    FindAvailableDisplayMode(block);
    int32_t* o = block.al_Option;
    switch (block.al_Quality[1]) {
        case 0:
            o[0] = o[2] = o[3] = o[4] = o[5] = o[6] = 0;
            o[1] = 1;
            break;
        case 1:
            o[0] = o[3] = o[5] = 1;
            o[2] = o[4] = o[6] = 0;
            o[1] = 1;
            break;
        case 2:
            for (int i = 0; i <= 6; ++i) o[i] = 1;
            break;
        default: break;
    }
    for (uint32_t i = 0; i < GSM_OPT_COUNT; ++i) o[i] = (o[i] && IsVideoOptionAvailable(i)) ? 1 : 0;
    // IsVideoOptionAvailable judged this option by the live depth, but the block may ask for
    // another one, so its own depth is tested as well.
    if (block.l_Depth != 32) o[GSM_OPT_COLOR_DIFFUSION] = 0;
}

// Returns true when the window style was applied again, and also without a device, where nothing
// is changed. ValidateVideo corrects the caller's block on the way, so afterwards it may differ
// from what was asked.
bool GameSettingsMgr::ApplyVideo(GameSettingsVideo& block) {
    if (!PCRender_HasDevice()) return true;
    ValidateVideo(block);
    GameSettingsVideo& live = m.st_Video;

    PCRender_SetGammaRamp(static_cast<float>(block.l_Gamma) / 100.0f);
    live.l_Gamma = block.l_Gamma;

    // Saved before the copy overwrites it: old and new level together decide whether the shadow
    // textures are freed, rebuilt or left alone.
    int32_t old_shadows = live.al_Quality[3];
    std::memcpy(live.al_Quality, block.al_Quality, sizeof live.al_Quality);
    int32_t new_shadows = live.al_Quality[3];
    if (new_shadows != old_shadows) {
        if (new_shadows == 0) {
            PCTextureMgr_FreeShadowTextures();
        } else if (new_shadows > 0) {
            // From level 1 to 2 the old set is freed before the new one is made; from 0 there is
            // none to free.
            if (old_shadows != 0) PCTextureMgr_FreeShadowTextures();
            PCTextureMgr_CreateShadowTextures();
        }
    }

    int32_t old_immediate = live.al_Option[GSM_OPT_IMMEDIATE];
    for (uint32_t i = 0; i < GSM_OPT_COUNT; ++i) {
        int32_t value = (block.al_Option[i] && IsVideoOptionAvailable(i)) ? 1 : 0;
        bool changed = live.al_Option[i] != value;
        live.al_Option[i] = value;
        // Acts on a change only, so applying the same settings twice does not set up the special
        // pass again.
        if (i == GSM_OPT_SPECIAL_PASS && changed) {
            if (value) {
                PCSpecialPassMgr_Init();
            } else {
                PCSpecialPassMgr_ReleaseTarget();
            }
        }
    }
    bool immediate_changed = live.al_Option[GSM_OPT_IMMEDIATE] != old_immediate;

    bool mode_differs = block.l_Width != live.l_Width || block.l_Height != live.l_Height ||
                        block.l_Depth != live.l_Depth || block.l_FullScreen != live.l_FullScreen;
    // A change of the immediate option goes this way even when size and depth stay the same. The
    // live mode words are set before PCRender_ApplyWindowStyle, which is given no arguments.
    if ((mode_differs && IsModeAvailable(block)) || immediate_changed) {
        live.l_Width = block.l_Width;
        live.l_Height = block.l_Height;
        live.l_Depth = block.l_Depth;
        live.l_FullScreen = block.l_FullScreen;
        PCRender_ApplyWindowStyle();
        return true;
    }
    return false;
}

void GameSettingsMgr::CommitVideo() {
    // The game options are copied too, so RestoreGameOptions comes back to this point.
    m.st_VideoBackup = m.st_Video;
}

void GameSettingsMgr::SetGamma(int32_t percent) {
    // Changes the renderer only; l_Gamma keeps its old value, so SaveVideoData does not see the
    // new one until ApplyVideo stores it.
    PCRender_SetGammaRamp(static_cast<float>(percent) / 100.0f);
}

// ---------------------------------------------------------------- audio

void GameSettingsMgr::SetVolume(uint32_t index, float value) {
    if (index > 2) return;
    float db;
    // Written as a negation so that a NaN, which fails every comparison, lands here and becomes
    // silence.
    if (!(value > 0.0f)) {
        value = 0.0f;
        db = -96.0f;
    } else if (value > 1.0f) {
        value = 1.0f;
        db = 0.0f;
    } else {
        // The factor cancels the 96, because 20 * log10(63095.73) is 96: a volume of 0.5 gives
        // about -6 dB and 0.1 about -20 dB. Volumes below about 0.000016 would fall under -96 and
        // are clamped.
        db = 20.0f * std::log10(value * 63095.734375f) - 96.0f;
        db = std::clamp(db, -96.0f, 0.0f);
    }
    m.st_Audio.af_Volume[index] = value;
    if (RUXA_IsSoundOn()) RUXA_SetFamilyVolume(static_cast<int>(index), db);
}

float GameSettingsMgr::GetVolume(uint32_t index) const {
    return index < 3 ? m.st_Audio.af_Volume[index] : 0.0f;
}

void GameSettingsMgr::Set3DAudio(int32_t on) {
    m.st_Audio.l_3DAudio = on;
    if (!RUXA_IsSoundOn()) return;
    // SetEAX accepts EAX only while 3D audio is on, so both go off together; switching 3D audio on
    // again does not bring EAX back.
    if (!on) {
        m.st_Audio.l_EAX = 0;
        SND_fn_bSetEax(false);
    }
    SND_fn_vSetSoundOption(on ? 0 : 1);
}

void GameSettingsMgr::SetEAX(int32_t on) {
    if (!RUXA_IsSoundOn()) return;
    int32_t value = (on && SND_fn_bIsEaxSupported() && m.st_Audio.l_3DAudio) ? 1 : 0;
    m.st_Audio.l_EAX = value;
    SND_fn_bSetEax(value != 0);
}

bool GameSettingsMgr::IsEAXAvailable() const {
    return RUXA_IsSoundOn() && SND_fn_bIsEaxSupported() && m.st_Audio.l_3DAudio != 0;
}

void GameSettingsMgr::SetVirtualization(int32_t value) {
    if (value < 0 || value > 2) return;
    m.st_Audio.l_Virtualization = value;
    // The sound engine counts the other way: 2 none, 1 light, 0 full.
    if (RUXA_IsSoundOn()) SND_fn_vSet3DAlgorithm(2 - value);
}

void GameSettingsMgr::BackupAudio() {
    m.st_AudioBackup = m.st_Audio;
}

// Sends the backup, not the live block, to the sound engine: without a BackupAudio first, it
// undoes the changes made since the last backup.
void GameSettingsMgr::ApplyAudio() {
    GameSettingsAudio from = m.st_AudioBackup;
    for (uint32_t i = 0; i < 3; ++i) SetVolume(i, from.af_Volume[i]);
    // 3D audio comes before EAX, because SetEAX tests the stored l_3DAudio and would otherwise
    // judge by the old value.
    Set3DAudio(from.l_3DAudio);
    SetEAX(from.l_EAX);
    SetVirtualization(from.l_Virtualization);
    // The setters may have corrected a value, such as a volume above 1 or EAX without support.
    // Taking back what was stored keeps AudioChanged from reporting that as a change.
    m.st_AudioBackup = m.st_Audio;
}

bool GameSettingsMgr::AudioChanged() const {
    const GameSettingsAudio& a = m.st_Audio;
    const GameSettingsAudio& b = m.st_AudioBackup;
    for (int i = 0; i < 3; ++i) {
        if (a.af_Volume[i] != b.af_Volume[i]) return true;
    }
    return a.l_3DAudio != b.l_3DAudio || a.l_EAX != b.l_EAX ||
           a.l_Virtualization != b.l_Virtualization;
}

// ---------------------------------------------------------------- game options

void GameSettingsMgr::SetInvertOption(uint32_t index, int32_t value) {
    if (index == 0) {
        // The stored word means "normal" while the menu is told "inverted", so 0 is sent as 1.
        PCMenu_SendInvertLook(value == 0 ? 1 : 0);
        m.st_Video.l_LookNormal = value;
    } else if (index == 1) {
        PCMenu_SendInvertNav(value == 0 ? 1 : 0);
        m.st_Video.l_NavNormal = value;
    }
}

bool GameSettingsMgr::GetInvertOption(uint32_t index) const {
    if (index == 0) return m.st_Video.l_LookNormal != 0;
    if (index == 1) return m.st_Video.l_NavNormal != 0;
    return false;
}

void GameSettingsMgr::SetFrequency(int32_t value) {
    // The cast turns negative values into large ones, so one test covers both ends: -1 and 4 both
    // become 2, the default.
    if (static_cast<uint32_t>(value) > 3) value = 2;
    PCMenu_SendFrequency(value);
    m.st_Video.l_Frequency = value;
}

void GameSettingsMgr::SetTutorials(int32_t value) {
    PCMenu_SendTutorials(value ? 1 : 0);
    m.st_Video.l_Tutorials = value;
}

void GameSettingsMgr::RestoreGameOptions() {
    // Goes through the setters instead of copying the block, so that the menu side receives the
    // old values and the live video words stay as they are.
    const GameSettingsVideo from = m.st_VideoBackup;
    SetFrequency(from.l_Frequency);
    SetInvertOption(0, from.l_LookNormal);
    SetInvertOption(1, from.l_NavNormal);
    SetTutorials(from.l_Tutorials);
    m.st_VideoBackup = m.st_Video;
}

bool GameSettingsMgr::GameOptionsChanged() const {
    const GameSettingsVideo& a = m.st_Video;
    const GameSettingsVideo& b = m.st_VideoBackup;
    return a.l_LookNormal != b.l_LookNormal || a.l_NavNormal != b.l_NavNormal ||
           a.l_Frequency != b.l_Frequency || a.l_Tutorials != b.l_Tutorials;
}

// Packs the options into one word: frequency in bits 0-1, inverted look and navigation in 2 and 3,
// tutorials off in 9, and four bits per volume from bit 16 up. Bits 4-8 and 12-15 come from
// pass_through. The default settings with a pass_through of 0 give 0x0FFF0002.
uint32_t GameSettingsMgr::GetOptionFlags(uint32_t pass_through) const {
    const GameSettingsVideo& v = m.st_Video;
    const float* vol = m.st_Audio.af_Volume;
    // Cut, not rounded: 0.5 gives 7, and only a full 1.0 gives 15.
    auto level = [](float f) { return static_cast<uint32_t>(f * 15.0f) & 0xF; };
    uint32_t flags = static_cast<uint32_t>(v.l_Frequency) & 3;
    if (v.l_LookNormal == 0) flags |= 1u << 2;
    if (v.l_NavNormal == 0) flags |= 1u << 3;
    if (v.l_Tutorials == 0) flags |= 1u << 9;
    flags |= level(vol[2]) << 16;
    flags |= level(vol[1]) << 20;
    flags |= level(vol[0]) << 24;
    return flags | (pass_through & 0xF1F0u);
}

// ---------------------------------------------------------------- profile chunks

void GameSettingsMgr::SaveVideoData(WriteBuffer& buffer, bool zero_option9) const {
    const GameSettingsVideo& v = m.st_Video;
    // The order of these fields is the chunk's format: LoadVideoData reads the version and 20
    // words back by position, 82 bytes in all.
    buffer.AppendU16(kChunkVersion);
    buffer.AppendI32(v.l_Width);
    buffer.AppendI32(v.l_Height);
    buffer.AppendI32(v.l_Depth);
    buffer.AppendI32(v.l_FullScreen);
    buffer.AppendI32(v.l_Gamma);
    for (int32_t q : v.al_Quality) buffer.AppendI32(q);
    for (uint32_t i = 0; i < GSM_OPT_COUNT; ++i) {
        // A 0 is written in the option's place, so the chunk keeps its length; the live setting is
        // not touched.
        buffer.AppendI32(i == GSM_OPT_IMMEDIATE && zero_option9 ? 0 : v.al_Option[i]);
    }
}

void GameSettingsMgr::SaveAudioData(WriteBuffer& buffer) const {
    const GameSettingsAudio& a = m.st_Audio;
    buffer.AppendU16(kChunkVersion);
    for (float f : a.af_Volume) buffer.AppendF32(f);
    buffer.AppendI32(a.l_3DAudio);
    buffer.AppendI32(a.l_EAX);
    buffer.AppendI32(a.l_Virtualization);
}

void GameSettingsMgr::SaveGameSettingsData(WriteBuffer& buffer) const {
    const GameSettingsVideo& v = m.st_Video;
    buffer.AppendU16(kChunkVersion);
    buffer.AppendI32(v.l_LookNormal);
    buffer.AppendI32(v.l_NavNormal);
    buffer.AppendI32(v.l_Frequency);
    buffer.AppendI32(v.l_Tutorials);
}

void GameSettingsMgr::LoadVideoData(ReadBuffer& buffer) {
    // Filled apart from the live settings, so a chunk that ends early cannot leave them half
    // changed.
    GameSettingsVideo block;
    std::memset(&block, 0, sizeof block);
    SetGameOptionDefaults(block);

    bool ok = false;
    uint16_t version = 0;
    if (!buffer.ReadU16(version)) {
        PC_LogPrintf("[Error] GameSettingsMgr::LoadVideoData() - Error while loading the profile\n");
    } else if (version != kChunkVersion) {
        PC_LogPrintf("[Error] GameSettingsMgr::LoadVideoData() - Unknown version\n");
    } else {
        int32_t words[20];
        uint8_t mode[16];
        // The four mode words are read as one piece, all or none; the loop then joins their bytes
        // low byte first, as AppendU32 wrote them.
        ok = buffer.Read(mode, 16);
        for (int i = 0; ok && i < 4; ++i) {
            words[i] = static_cast<int32_t>(static_cast<uint32_t>(mode[i * 4]) |
                                            (static_cast<uint32_t>(mode[i * 4 + 1]) << 8) |
                                            (static_cast<uint32_t>(mode[i * 4 + 2]) << 16) |
                                            (static_cast<uint32_t>(mode[i * 4 + 3]) << 24));
        }
        for (int i = 4; ok && i < 20; ++i) ok = buffer.ReadI32(words[i]);
        if (ok) {
            block.l_Width = words[0];
            block.l_Height = words[1];
            block.l_Depth = words[2];
            block.l_FullScreen = words[3];
            block.l_Gamma = words[4];
            std::memcpy(block.al_Quality, words + 5, sizeof block.al_Quality);
            std::memcpy(block.al_Option, words + 9, sizeof block.al_Option);
        }
        if (!ok) {
            PC_LogPrintf("[Error] GameSettingsMgr::LoadVideoData() - Error while loading the profile\n");
        }
    }
    if (!ok) {
        // The hardware description is not part of a profile: a damaged chunk
        // resets the video words but keeps the capabilities already read.
        uint32_t caps = m.ul_Capabilities, caps2 = m.ul_Capabilities2;
        SetVideoDefaults();
        m.ul_Capabilities = caps;
        m.ul_Capabilities2 = caps2;
        // The local block needs the defaults as well, since it is what gets applied below.
        SetVideoWordDefaults(block);
    }

    if (PCRender_HasDevice()) {
        ApplyVideo(block);
    } else {
        // ApplyVideo does nothing without a device, so here the mode is checked and the block
        // stored directly.
        FindAvailableDisplayMode(block);
        // Replaces the whole live block, game options included, which fall back to their defaults;
        // LoadGameSettingsData has to run after this to bring in the saved ones.
        m.st_Video = block;
    }
}

void GameSettingsMgr::LoadAudioData(ReadBuffer& buffer) {
    // The fields are read straight into the live block. A failure halfway leaves old and new
    // values mixed, and SetAudioDefaults then overwrites them all.
    GameSettingsAudio& a = m.st_Audio;
    uint16_t version = 0;
    if (!buffer.ReadU16(version)) {
        PC_LogPrintf("[Error] GameSettingsMgr::LoadAudioData() - Error while loading the profile\n");
        SetAudioDefaults();
    } else if (version != kChunkVersion) {
        PC_LogPrintf("[Error] GameSettingsMgr::LoadAudioData() - Unknown version\n");
        SetAudioDefaults();
    } else if (!buffer.ReadF32(a.af_Volume[0]) || !buffer.ReadF32(a.af_Volume[1]) ||
               !buffer.ReadF32(a.af_Volume[2]) || !buffer.ReadI32(a.l_3DAudio) ||
               !buffer.ReadI32(a.l_EAX) || !buffer.ReadI32(a.l_Virtualization)) {
        PC_LogPrintf("[Error] GameSettingsMgr::LoadAudioData() - Error while loading the profile\n");
        SetAudioDefaults();
    }
    // ApplyAudio takes its values from the backup, so the loaded ones must be copied there first.
    m.st_AudioBackup = m.st_Audio;
    ApplyAudio();
}

void GameSettingsMgr::LoadGameSettingsData(ReadBuffer& buffer) {
    GameSettingsVideo& v = m.st_Video;
    uint16_t version = 0;
    bool ok = false;
    if (!buffer.ReadU16(version)) {
        PC_LogPrintf("[Error] GameSettingsMgr::LoadGameSettingsData() - Error while loading the profile\n");
    } else if (version != kChunkVersion) {
        PC_LogPrintf("[Error] GameSettingsMgr::LoadGameSettingsData() - Unknown version\n");
    } else {
        ok = buffer.ReadI32(v.l_LookNormal) && buffer.ReadI32(v.l_NavNormal) &&
             buffer.ReadI32(v.l_Frequency) && buffer.ReadI32(v.l_Tutorials);
        if (!ok) {
            PC_LogPrintf(
                "[Error] GameSettingsMgr::LoadGameSettingsData() - Error while loading the profile\n");
        }
    }
    if (!ok) {
        SetGameOptionDefaults(v);
        m.st_VideoBackup = m.st_Video;
    }
    // Each value goes through its setter again, which informs the menu side and tidies the value:
    // a word of 7 becomes 1, and a frequency outside 0 to 3 becomes 2.
    SetInvertOption(0, v.l_LookNormal != 0);
    SetInvertOption(1, v.l_NavNormal != 0);
    SetFrequency(v.l_Frequency);
    SetTutorials(v.l_Tutorials != 0);
}

// ---------------------------------------------------------------- singleton

namespace {
std::unique_ptr<GameSettingsMgr> g_game_settings;
}

GameSettingsMgr* PC_GetGameSettings() {
    return g_game_settings.get();
}

void PC_CreateGameSettings() {
    // A second call replaces the object, and pointers taken earlier from PC_GetGameSettings are
    // then no longer valid.
    g_game_settings = std::make_unique<GameSettingsMgr>();
}

void PC_DestroyGameSettings() {
    g_game_settings.reset();
}
