#pragma once
// GameSettingsMgr: the player's options on the PC (volumes and sound options,
// the video mode with its quality levels and effect switches, the four game
// options the scripts read) and the description of the graphics hardware from
// Hardware.INI. Each group keeps a backup so that an options page can be left
// without applying. Main thread.
//
// The first 62 words keep a fixed order, because the renderer reads them by
// word number: 0-5 audio, 6-11 audio backup, 12-35 video backup, 36-59 live
// video, 60 capabilities, 61 capabilities 2.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct ReadBuffer;
struct WriteBuffer;

// The video block: 24 words, also the layout of the options page's working
// copy and of ApplyVideo's argument.
struct GameSettingsVideo {
    int32_t l_Width;        // 800
    int32_t l_Height;       // 600
    int32_t l_Depth;        // 16 or 32
    int32_t l_FullScreen;   // 1 or 0
    int32_t l_Gamma;        // hundredths, 0-100
    int32_t al_Quality[4];  // 0 texture filtering, 1 effects preset, 2, 3 shadows; each 0-2
    int32_t al_Option[11];  // effect options, see GSM_Option
    int32_t l_LookNormal;   // 1 normal, 0 inverted
    int32_t l_NavNormal;    // 1 normal, 0 inverted
    int32_t l_Frequency;    // 0-3
    int32_t l_Tutorials;    // 1 on, 0 off
};
static_assert(sizeof(GameSettingsVideo) == 24 * 4);

struct GameSettingsAudio {
    float af_Volume[3];  // music, voices, effects; 0.0-1.0
    int32_t l_3DAudio;
    int32_t l_EAX;
    int32_t l_Virtualization;  // 0 None, 1 Light, 2 Full
};
static_assert(sizeof(GameSettingsAudio) == 6 * 4);

// Effect options, the words 9-19 of the video block.
enum GSM_Option : uint32_t {
    GSM_OPT_PINCH = 0,
    GSM_OPT_SMART_BLUR = 1,
    GSM_OPT_COLOR_DIFFUSION = 2,
    GSM_OPT_MOTION_SMOOTH = 3,
    GSM_OPT_MOTION_BLUR = 4,
    GSM_OPT_LIGHTMAPS = 5,
    GSM_OPT_HALO_OCCLUSION = 6,
    GSM_OPT_SPECIAL_PASS = 7,
    GSM_OPT_FOG = 8,
    GSM_OPT_IMMEDIATE = 9,  // presentation without vertical sync
    GSM_OPT_FULL_TEXTURES = 10,
    GSM_OPT_COUNT = 11,
};

// Capability bits (word 60).
enum : uint32_t {
    GSM_CAP_SHADERS_0 = 1u << 0,
    GSM_CAP_SHADERS_1 = 1u << 1,
    GSM_CAP_ALWAYS_2 = 1u << 2,
    GSM_CAP_VS_CONST_SHIFT = 3,  // bits 3-8: MaxVertexShaderConst
    GSM_CAP_VS_CONST_MASK = 0x3Fu << 3,
    GSM_CAP_PALETTE8 = 1u << 9,
    GSM_CAP_ALWAYS_10 = 1u << 10,
    GSM_CAP_NON_POW2 = 1u << 11,
    GSM_CAP_ALPHA_PALETTE = 1u << 12,
    GSM_CAP_STRETCH_RECT = 1u << 13,
    GSM_CAP_STREAMS = 1u << 14,
    GSM_CAP_PIXEL_FOG = 1u << 15,
    GSM_CAP_PURE_DEVICE = 1u << 16,
    GSM_CAP_W_FOG = 1u << 17,
    GSM_CAP_Z_FOG = 1u << 18,
    GSM_CAP_FOG_RANGE = 1u << 19,
    GSM_CAP_VERTEX_FOG = 1u << 20,
    GSM_CAP_Z_BIAS = 1u << 21,
    GSM_CAP_SQUARE_ONLY = 1u << 22,
    GSM_CAP_OCCLUSION = 1u << 23,  // set by the renderer
    GSM_CAP_FULLSCREEN_GAMMA = 1u << 24,
    GSM_CAP_DISABLE_VSYNC = 1u << 25,
    GSM_CAP_INVERT_FOG_RANGE = 1u << 26,
    GSM_CAP_FORCE_VS_FOG = 1u << 27,
    GSM_CAP_COLOR_DIFFUSION = 1u << 28,
};

// Display modes and formats of one colour depth (table 0: 16-bit modes,
// table 1: 32-bit modes).
struct GameSettingsFormatTable {
    std::vector<std::pair<uint32_t, uint32_t>> modes;  // width, height, in the order read
    std::vector<uint32_t> textureFormats;
    std::vector<uint32_t> renderTargets;
    std::vector<uint32_t> depthFormats;
};

class GameSettingsMgr {
public:
    // Words 0-61, in this order.
    struct Words {
        GameSettingsAudio st_Audio;
        GameSettingsAudio st_AudioBackup;
        GameSettingsVideo st_VideoBackup;
        GameSettingsVideo st_Video;
        uint32_t ul_Capabilities;
        uint32_t ul_Capabilities2;  // bit 0 shadows, 1 ShadowScaling, 2 ZEnableFix
    };

    GameSettingsMgr();

    // ---- defaults
    void SetDefaults();
    void SetVideoDefaults();
    void SetAudioDefaults();
    void SetGameDefaults();
    void GetDefaultVideo(GameSettingsVideo& block);

    // ---- hardware description
    // Reads Hardware.INI of the working folder.
    void LoadHardwareIni();
    void LoadHardwareIniFrom(std::string_view path);
    void ReadShadowCaps(std::string_view path);
    bool IsModeAvailable(const GameSettingsVideo& block) const;
    bool IsFormatAvailable(uint32_t format) const;
    uint32_t GetModeCount(uint32_t table) const;
    bool GetDisplayMode(uint32_t mode, uint32_t table, uint32_t& width, uint32_t& height) const;
    bool IsVideoOptionAvailable(uint32_t option) const;
    // The renderer's post-effect check: slots 17, 22, 21, 4, 1 follow options 0-4.
    bool IsPostEffectAllowed(uint32_t slot) const;

    // ---- video
    void FindAvailableDisplayMode(GameSettingsVideo& block);
    void ValidateVideo(GameSettingsVideo& block);
    bool ApplyVideo(GameSettingsVideo& block);
    void CommitVideo();
    GameSettingsVideo& GetEditedVideo() { return m.st_Video; }
    void SetGamma(int32_t percent);

    // ---- audio (the sound engine is reached only while sound runs)
    void SetVolume(uint32_t index, float value);
    float GetVolume(uint32_t index) const;
    void Set3DAudio(int32_t on);
    void SetEAX(int32_t on);
    bool IsEAXAvailable() const;
    void SetVirtualization(int32_t value);
    void BackupAudio();
    void ApplyAudio();
    bool AudioChanged() const;

    // ---- game options (each change is sent to the scripts)
    void SetInvertOption(uint32_t index, int32_t value);
    bool GetInvertOption(uint32_t index) const;
    void SetFrequency(int32_t value);
    int32_t GetFrequency() const { return m.st_Video.l_Frequency; }
    void SetTutorials(int32_t value);
    int32_t GetTutorials() const { return m.st_Video.l_Tutorials; }
    void RestoreGameOptions();
    bool GameOptionsChanged() const;
    uint32_t GetOptionFlags(uint32_t pass_through) const;

    // ---- profile chunks (types 2, 4 and 8)
    void SaveVideoData(WriteBuffer& buffer, bool zero_option9) const;
    void SaveAudioData(WriteBuffer& buffer) const;
    void SaveGameSettingsData(WriteBuffer& buffer) const;
    void LoadVideoData(ReadBuffer& buffer);
    void LoadAudioData(ReadBuffer& buffer);
    void LoadGameSettingsData(ReadBuffer& buffer);

    Words m;
    GameSettingsFormatTable ast_Tables[2];
    // The hardware description the modes came from, named when none fits.
    std::string s_HardwareIni;
};

static_assert(offsetof(GameSettingsMgr::Words, st_VideoBackup) == 12 * 4);
static_assert(offsetof(GameSettingsMgr::Words, st_Video) == 36 * 4);
static_assert(offsetof(GameSettingsMgr::Words, ul_Capabilities) == 60 * 4);
static_assert(sizeof(GameSettingsMgr::Words) == 62 * 4);

// The shell's settings record, built by the start-up (which then reads
// Hardware.INI into it); null before and after.
GameSettingsMgr* PC_GetGameSettings();
void PC_CreateGameSettings();
void PC_DestroyGameSettings();
