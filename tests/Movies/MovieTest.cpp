// Movies made by the movie writer of tools/lib: the movie layer, the movie
// module's state machine on the main thread (headless device), and the
// player's thread with the logo sequence and the loading screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

#include "Extern/Ruxa/engine/common/src/ToolArch/Renderers/RDSound3D/RDSound3D.h"
#include "Extern/Ruxa/engine/common/src/ToolArch/sndxdtool.h"
#include "Extern/Ruxa/engine/common/src/sndthrd.h"
#include "fixtures/CallTrace.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/ENGine/Sources/DynamicLoading/cLoader.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/GraphicDK/Sources/GFX/GFX.h"
#include "Libraries/Sdk/Sources/INOut/INOjoystick.h"
#include "PCShell/PCgamesettings.h"
#include "PCShell/PClog.h"
#include "PCShell/PClocalsettings.h"
#include "PCShell/PCmain.h"
#include "PCShell/PCtimer.h"
#include "PCShell/PCvideo.h"
#include "PCShell/PCvideoplayer.h"
#include "Platform/Audio/AudioDevice.h"
#include "Platform/Movie/Movie.h"
#include "Source/PCGraphics/PCRender.h"
#include "VideoWriter.h"
#include "fixtures/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using videotools::MovieDesc;
using videotools::Picture;

// The program's one working folder: the movies go under its Video folder.
std::string g_folder;

class FolderEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        dir_ = std::make_unique<testsupport::TempDir>();
        g_folder = dir_->path();
        fs::current_path(g_folder);
        fs::create_directories(g_folder + "/Video");
    }
    void TearDown() override {
        fs::current_path(fs::temp_directory_path());
        dir_.reset();
    }

private:
    std::unique_ptr<testsupport::TempDir> dir_;
};

[[maybe_unused]] ::testing::Environment* const g_environment =
    ::testing::AddGlobalTestEnvironment(new FolderEnvironment);

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void WriteMovieFile(const std::string& name, const MovieDesc& desc) {
    WriteBytes(g_folder + "/Video/" + name, videotools::WriteMovie(desc));
}

MovieDesc Small(int frames, int fps = 25) {
    MovieDesc s;
    s.frames = frames;
    s.fps = fps;
    s.tones = {440, 660};
    return s;
}

// ------------------------------------------------------------------ the layer

TEST(MovieLayer, OpensAWriterMadeMovieAndPlaysItFrameByFrame) {
    MovieDesc s = Small(5);
    s.draw = [](int n, Picture& p) { p.Fill(static_cast<uint8_t>(40 + 40 * n), 128, 128); };
    WriteMovieFile("layer.int", s);
    for (uint32_t flags : {0u, plat::kMoviePreload}) {
        auto m = plat::Movie::Open("VIDEO\\Layer.int", flags);  // any case, either separator
        ASSERT_NE(m, nullptr) << flags;
        EXPECT_EQ(m->Width(), 64u);
        EXPECT_EQ(m->Height(), 48u);
        EXPECT_EQ(m->FrameCount(), 5u);
        EXPECT_EQ(m->SoundTracks(), 2u);
        EXPECT_EQ(m->LastFrame(), 0u);
        std::vector<uint32_t> pixels(64 * 48);
        int previous = -1;
        for (uint32_t n = 1; n <= 5; ++n) {
            m->DoFrame();
            EXPECT_EQ(m->LastFrame(), n);
            m->CopyToBuffer(pixels.data(), 64 * 4, 48);
            const uint32_t p = pixels[24 * 64 + 32];
            EXPECT_EQ(p >> 24, 0xFFu);
            const int green = static_cast<int>((p >> 8) & 0xFF);
            EXPECT_GT(green, previous) << n;
            previous = green;
        }
        EXPECT_FALSE(m->EndedEarly());
        // Played out; a looping caller goes on from the first frame.
        m->DoFrame();
        EXPECT_EQ(m->LastFrame(), 1u);
        EXPECT_FALSE(m->EndedEarly());
    }
}

TEST(MovieLayer, CountsFramesWhenTheContainerDoesNot) {
    MovieDesc s = Small(7);
    s.container = "mpeg";
    s.mpeg4 = false;
    WriteMovieFile("counted.int", s);
    auto m = plat::Movie::Open("Video\\counted.int", 0);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->FrameCount(), 7u);
}

TEST(MovieLayer, RefusesWhatItCannotPlayAndSaysWhy) {
    WriteBytes(g_folder + "/Video/junk.int", std::vector<uint8_t>(3000, 0x5A));
    fs::create_directories(g_folder + "/Video/folder.int");
    // A movie file one byte beyond the limit, its bytes never written (sparse):
    // refused before anything of it is read.
    MovieDesc big_desc = Small(3);
    WriteMovieFile("big.int", big_desc);
    fs::resize_file(g_folder + "/Video/big.int", plat::kMovieMaxFileSize + 1);
    MovieDesc wide = Small(1);
    wide.width = 4112;
    wide.height = 16;
    WriteMovieFile("wide.int", wide);
    struct Case {
        const char* path;
        const char* problem;  // empty: missing, said nothing
    } cases[] = {
        {"Video\\missing.int", ""},
        {"Video\\junk.int", "not a movie the decoders read"},
        {"Video\\folder.int", "not a regular file"},
        {"Video\\big.int", "2147483648 bytes, beyond the 2147483647 a movie file may hold"},
        {"Video\\wide.int", "pictures of 4112x16, beyond 4096x4096"},
    };
    for (const auto& c : cases) {
        for (uint32_t flags : {0u, plat::kMoviePreload}) {
            std::string problem = "left from before";
            EXPECT_EQ(plat::Movie::Open(c.path, flags, &problem), nullptr) << c.path;
            EXPECT_EQ(problem, c.problem) << c.path;
        }
    }
    EXPECT_EQ(plat::Movie::OpenMemory({}), nullptr);
    fs::remove(g_folder + "/Video/big.int");
}

// Resident memory of the process, in bytes.
uint64_t Resident() {
    std::ifstream statm("/proc/self/statm");
    uint64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

// A movie opened ahead of its playing is still read as a stream: a large file
// behind its frames is never taken into memory.
TEST(MovieLayer, AMovieOpenedAheadIsReadAsAStream) {
    MovieDesc s = Small(3);
    s.tones = {};
    WriteMovieFile("long.int", s);
    fs::resize_file(g_folder + "/Video/long.int", uint64_t{1} << 30);  // a sparse gigabyte behind it
    const uint64_t before = Resident();
    auto m = plat::Movie::Open("Video\\long.int", plat::kMoviePreload);
    ASSERT_NE(m, nullptr);
    m->DoFrame();
    EXPECT_EQ(m->LastFrame(), 1u);
    EXPECT_LT(Resident(), before + (uint64_t{64} << 20));
    m.reset();
    fs::remove(g_folder + "/Video/long.int");
}

TEST(MovieLayer, DamagedMiddleEndsTheMovie) {
    MovieDesc s = Small(30);
    s.tones = {};
    videotools::Bytes bytes = videotools::WriteMovie(s);
    // The second half overwritten: decoding stops somewhere in it.
    std::fill(bytes.begin() + static_cast<long>(bytes.size() / 2), bytes.end(), 0xFF);
    auto m = plat::Movie::OpenMemory(bytes);
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->EndedEarly());
    for (int i = 0; i < 40 && m->LastFrame() < m->FrameCount(); ++i) m->DoFrame();
    EXPECT_EQ(m->LastFrame(), m->FrameCount());
    EXPECT_LT(m->LastFrame(), 30u);
    EXPECT_TRUE(m->EndedEarly());
}

// Counts the sound a movie hands out.
class CountingOutput : public plat::MovieSoundOutput {
public:
    void Play(uint32_t, int32_t, const int16_t*, uint32_t frames) override { this->frames += frames; }
    uint64_t frames = 0;
};

// A damaged sound frame can change the sound's channel layout from one frame
// to the next: the conversion follows it instead of reading the planes of
// the layout it was first made for.
TEST(MovieLayer, SoundWhoseLayoutChangesIsConvertedAfresh) {
    MovieDesc s = Small(25);  // one second
    s.tones = {440};          // mono MP2 at 64 kbit/s
    videotools::Bytes bytes = videotools::WriteMovie(s);
    // The first sound frame's header says stereo (mode bits 00), the rest
    // stay mono.
    size_t patched = 0;
    for (size_t i = 0; i + 3 < bytes.size(); ++i) {
        if (bytes[i] == 0xFF && (bytes[i + 1] & 0xFE) == 0xFC && (bytes[i + 2] & 0xFC) == 0x40 &&
            (bytes[i + 3] & 0xC0) == 0xC0) {
            bytes[i + 3] &= 0x3F;
            patched = i;
            break;
        }
    }
    ASSERT_NE(patched, 0u);
    auto m = plat::Movie::OpenMemory(bytes);
    ASSERT_NE(m, nullptr);
    CountingOutput sound;
    m->SetSoundOutput(&sound);
    for (int i = 0; i < 30 && m->LastFrame() < m->FrameCount(); ++i) m->DoFrame();
    EXPECT_EQ(m->LastFrame(), 25u);
    // Most of the second is handed out, in the movie's sound rate.
    EXPECT_GT(sound.frames, uint64_t{plat::kMovieSoundRate} * 6 / 10);
}

// ------------------------------------------------------------------ the movie module

class MovieModule : public ::testing::Test {
protected:
    void SetUp() override {
        std::memcpy(PC_gac_MoviePrefix, "Video\\", 7);
        PC_CreateGameSettings();
        GameSettingsVideo& v = PC_GetGameSettings()->m.st_Video;
        v.l_Width = 800;
        v.l_Height = 600;
        v.l_Depth = 32;
        v.l_FullScreen = 0;
        ASSERT_EQ(g_PCRender.Create(nullptr, nullptr), 0);
        TIM_gf_CurrentTime = 0.0f;
        INO_gul_ButtonMask = 0;
        // The screen fade a movie leaves goes into the current world.
        WOR_gpst_CurrentWorld = &world_;
        TestTrace_Enable(true);
    }
    void TearDown() override {
        GFX_RemoveAll(&world_.pst_ScreenEffects, 0);
        WOR_gpst_CurrentWorld = nullptr;
        PCVideoPlayer::Destroy();
        VIDEO_Reset();
        TestTrace_Enable(false);
        Xbox_l_Close(nullptr);
        PC_DestroyGameSettings();
    }
    // Frames of the frame step until the movie ends (at most n).
    static int PlayOut(int n) {
        int frames = 0;
        while (VIDEO_gb_MoviePlaying && frames < n) {
            VIDEO_Update();
            ++frames;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return frames;
    }
    // The screen-fade effects of the world's screen list.
    int FadeCount() const {
        int n = 0;
        for (const EffectRecord* e = world_.pst_ScreenEffects; e; e = e->pst_Next) n += e->uc_Type == 25;
        return n;
    }
    WOR_tdst_World world_{};
};

TEST_F(MovieModule, PlaysLoadsPresentsAndEnds) {
    WriteMovieFile("Cine_001.int", Small(4, 100));
    EXPECT_EQ(VIDEO_PlayByType(VIDEO_C_Cinematic, 1, 0, 0), 1);
    EXPECT_EQ(VIDEO_PlayByType(7, 1, 0, 0), 0);
    EXPECT_EQ(std::string(VIDEO_GetInfo().name), "Cine_001.int");
    VIDEO_Update();  // opens it
    ASSERT_EQ(VIDEO_gb_MoviePlaying.load(), 1u);
    ASSERT_NE(VIDEO_GetMovieHandle(), nullptr);
    EXPECT_GT(PlayOut(500), 0);
    EXPECT_EQ(VIDEO_gb_MoviePlaying.load(), 0u);
    EXPECT_EQ(VIDEO_GetMovieHandle(), nullptr);
    // A cinematic leaves the screen effect behind it.
    EXPECT_EQ(FadeCount(), 1);
    EffectRecord** list = &world_.pst_ScreenEffects;
    EXPECT_EQ(GFX_GetIntParam(list, AI_C_ScreenFadeEffectId, 25100), 0);
    EXPECT_EQ((std::vector<float>{GFX_GetFloatParam(list, AI_C_ScreenFadeEffectId, 25000),
                                  GFX_GetFloatParam(list, AI_C_ScreenFadeEffectId, 25001),
                                  GFX_GetFloatParam(list, AI_C_ScreenFadeEffectId, 25002)}),
              (std::vector<float>{0, 0.5f, 0.5f}));
}

TEST_F(MovieModule, MissingMovieDoesNotPlayAndSoundsResume) {
    VIDEO_Play("nowhere.int", 1, 0);
    VIDEO_Update();
    EXPECT_EQ(VIDEO_gb_MoviePlaying.load(), 0u);
    EXPECT_EQ(FadeCount(), 0);
}

// A movie that is there but cannot be played, or breaks off, is named in the
// log; the game goes on.
TEST_F(MovieModule, ADamagedMovieIsSkippedAndNamedInTheLog) {
    WriteBytes(g_folder + "/Video/Cine_002.int", std::vector<uint8_t>(3000, 0x5A));
    MovieDesc s = Small(30, 100);
    s.tones = {};
    videotools::Bytes broken = videotools::WriteMovie(s);
    std::fill(broken.begin() + static_cast<long>(broken.size() / 2), broken.end(), 0xFF);
    WriteBytes(g_folder + "/Video/Cine_003.int", broken);
    WriteBytes(g_folder + "/Video/qarlogo.int", std::vector<uint8_t>(3000, 0x5A));
    PC_OpenLog();
    VIDEO_PlayByType(VIDEO_C_Cinematic, 2, 0, 0);
    VIDEO_Update();
    EXPECT_EQ(VIDEO_gb_MoviePlaying.load(), 0u);
    VIDEO_PlayByType(VIDEO_C_Cinematic, 3, 0, 0);
    VIDEO_Update();
    EXPECT_EQ(VIDEO_gb_MoviePlaying.load(), 1u);
    PlayOut(500);
    EXPECT_EQ(VIDEO_gb_MoviePlaying.load(), 0u);
    PCVideoPlayer::GetInstance()->OpenLogos();
    VIDEO_Play("nowhere.int", 1, 0);  // missing: not played, and nothing said
    VIDEO_Update();
    PC_CloseLog();
    std::ifstream in(g_folder + "/QAR.LOG", std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(log.find("[Error] VIDEO_Load() - Skipped the movie 'Video\\Cine_002.int': not a movie the decoders "
                       "read\r\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("[Error] VIDEO_DecodeFrame() - The movie 'Cine_003.int' is damaged: it ended at frame "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("[Error] PCVideoPlayer::OpenBink() - Skipped the movie 'Video\\qarlogo.int': not a movie "
                       "the decoders read\r\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("nowhere"), std::string::npos) << log;
    EXPECT_EQ(log.find("qar_out"), std::string::npos) << log;
}

TEST_F(MovieModule, NoScreenEffectAfterQarInOrAVision) {
    WriteMovieFile("qar_in", Small(2, 100));
    WriteMovieFile("Vis_002.int", Small(2, 100));
    VIDEO_Play("qar_in", 0, 0);
    PlayOut(500);
    VIDEO_PlayByType(VIDEO_C_Vision, 2, 0, 0);
    PlayOut(500);
    EXPECT_EQ(FadeCount(), 0);
}

TEST_F(MovieModule, LoopingMovieEndsOnlyByStopAndPlaysItsSound) {
    WriteMovieFile("loop.int", Small(2, 100));
    VIDEO_Play("loop.int", 0, 1);
    EXPECT_TRUE(VIDEO_GetInfo().skippable);  // a looping movie always is
    EXPECT_EQ(PlayOut(60), 60);
    EXPECT_EQ(VIDEO_gb_MoviePlaying.load(), 1u);
    VIDEO_Close();  // closed from outside
    VIDEO_Update();
    EXPECT_EQ(VIDEO_gb_MoviePlaying.load(), 0u);
}

TEST_F(MovieModule, SkipIsRefusedInTheFirstSecond) {
    WriteMovieFile("skip.int", Small(50, 10));
    for (uint32_t button : {0u, 9u}) {
        VIDEO_Play("skip.int", 1, 0);
        TIM_gf_CurrentTime = 10.0f;
        VIDEO_Update();
        INO_gul_ButtonMask = 1u << button;
        TIM_gf_CurrentTime = 10.9f;
        VIDEO_Update();
        EXPECT_EQ(VIDEO_gb_MoviePlaying.load(), 1u) << button;
        TIM_gf_CurrentTime = 11.0f;
        VIDEO_Update();
        EXPECT_EQ(VIDEO_gb_MoviePlaying.load(), 0u) << button;
        INO_gul_ButtonMask = 0;
    }
}

TEST_F(MovieModule, DeactivationFreezesThePicture) {
    WriteMovieFile("pause.int", Small(20, 100));
    VIDEO_Play("pause.int", 0, 0);
    VIDEO_Update();
    PlayOut(3);
    VIDEO_Pause();
    const uint32_t frozen = VIDEO_GetMovieHandle()->LastFrame();
    PlayOut(20);
    EXPECT_EQ(VIDEO_GetMovieHandle()->LastFrame(), frozen);
    EXPECT_EQ(VIDEO_gb_MoviePlaying.load(), 1u);
    VIDEO_Resume();
    PlayOut(20);
    EXPECT_GT(VIDEO_GetMovieHandle() ? VIDEO_GetMovieHandle()->LastFrame() : 20u, frozen);
}

TEST_F(MovieModule, TextureSizesAndScales) {
    const struct {
        int width, height;
        bool any_size;
        uint32_t tw, th;
        float us, vs;
    } cases[] = {{640, 480, false, 1024, 512, 0.625f, 0.9375f},
                 {512, 64, false, 1024, 128, 0.5f, 0.5f},
                 {640, 480, true, 640, 480, 1.0f, 1.0f}};
    for (const auto& c : cases) {
        MovieDesc s = Small(1);
        s.width = c.width;
        s.height = c.height;
        s.tones = {};
        WriteMovieFile("size.int", s);
        uint32_t& caps = PC_GetGameSettings()->m.ul_Capabilities;
        caps = c.any_size ? (caps | GSM_CAP_NON_POW2) : (caps & ~GSM_CAP_NON_POW2);
        VIDEO_Play("size.int", 0, 1);
        VIDEO_Update();
        const VIDEO_tdst_Info i = VIDEO_GetInfo();
        EXPECT_EQ(i.texture_width, c.tw) << c.width;
        EXPECT_EQ(i.texture_height, c.th) << c.width;
        EXPECT_FLOAT_EQ(i.u_scale, c.us);
        EXPECT_FLOAT_EQ(i.v_scale, c.vs);
        VIDEO_Close();
        VIDEO_Update();
    }
}

TEST_F(MovieModule, NarrowMovieLeavesBands) {
    MovieDesc s = Small(2);
    s.width = 640;
    s.height = 352;
    s.tones = {};
    WriteMovieFile("bands.int", s);
    VIDEO_Play("bands.int", 0, 1);
    VIDEO_Update();
    const VIDEO_tdst_Info i = VIDEO_GetInfo();
    // 800 x 600: 64-pixel bands above and below, the full width.
    EXPECT_FLOAT_EQ(i.quad[0][0], 0.0f);
    EXPECT_FLOAT_EQ(i.quad[0][1], 64.0f);
    EXPECT_FLOAT_EQ(i.quad[2][0], 800.0f);
    EXPECT_FLOAT_EQ(i.quad[2][1], 536.0f);
}

TEST_F(MovieModule, TrackOfEachLanguage) {
    EXPECT_EQ(VIDEO_TrackOfLanguage(1), 1u);  // French
    EXPECT_EQ(VIDEO_TrackOfLanguage(2), 4u);  // German
    EXPECT_EQ(VIDEO_TrackOfLanguage(3), 2u);  // Spanish
    EXPECT_EQ(VIDEO_TrackOfLanguage(4), 3u);  // Italian
    EXPECT_EQ(VIDEO_TrackOfLanguage(0), 0u);
}

// The movie's sound through the sound renderer's device into the audio
// capture: the sound renderer runs on the stepped audio clock, stepped with
// the wall clock that paces the pictures.
class MovieSound : public MovieModule {
protected:
    void SetUp() override {
        MovieModule::SetUp();
        SND_fn_vInitThreadSnd();
        SND_fn_vQuitCriticalSectionThreadSnd();
        QuitCriticalSectionTool();
        PC_CreateLocalSettings();
    }
    void TearDown() override {
        if (renderer_) RDSound3D_Destroy(&renderer_);
        unsetenv("QAR_AUDIO_CAPTURE");
        plat::audio::UseSteppedClock(false);
        snd::ResetLocksForTests();
        PC_DestroyLocalSettings();
        MovieModule::TearDown();
    }
    struct Heard {
        double hz = 0;  // from the median distance between rising zero crossings
        int peak = 0;
        size_t frames = 0;  // stereo frames that are not silent
    };
    // Plays the movie to its end with the renderer capturing, and measures
    // the left channel of what was captured.
    Heard PlayAndListen(const char* name, const char* language, float music_volume) {
        const std::string wav = g_folder + "/capture.wav";
        setenv("QAR_AUDIO_CAPTURE", wav.c_str(), 1);
        plat::audio::UseSteppedClock(true);
        static const SoundFormat kStereo{1, 16, 2, 44100};
        EXPECT_EQ(RDSound3D_Create(&renderer_, &kStereo, nullptr), 0);
        EXPECT_NE(SND_fn_pGetDirectSound(), nullptr);
        PC_GetLocalSettings()->SetValue("General", "Language", language);
        PC_GetGameSettings()->SetVolume(0, music_volume);
        VIDEO_Play(name, 0, 0);
        const auto start = std::chrono::steady_clock::now();
        uint64_t stepped = 0;
        auto step_to_now = [&] {
            const auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                                  start).count();
            const uint64_t due = static_cast<uint64_t>(us) * 441 / 10000;
            if (due > stepped) plat::audio::Step(static_cast<uint32_t>(due - stepped));
            stepped = std::max(stepped, due);
        };
        for (int i = 0; i < 3000 && (i == 0 || VIDEO_gb_MoviePlaying); ++i) {
            VIDEO_Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            step_to_now();
        }
        EXPECT_EQ(VIDEO_gb_MoviePlaying.load(), 0u);
        plat::audio::Step(44100 / 2);  // what was written last plays out
        RDSound3D_Destroy(&renderer_);
        unsetenv("QAR_AUDIO_CAPTURE");
        std::ifstream in(wav, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Heard h;
        if (bytes.size() <= 44) return h;
        std::vector<int16_t> s((bytes.size() - 44) / 2);
        std::memcpy(s.data(), bytes.data() + 44, s.size() * 2);
        std::vector<size_t> rising;
        for (size_t i = 0; i + 1 < s.size() / 2; ++i) {
            const int l = s[2 * i], next = s[2 * i + 2];
            h.peak = std::max(h.peak, std::abs(l));
            h.frames += l != 0;
            if (l < 0 && next >= 0) rising.push_back(i);
        }
        std::vector<size_t> gaps;
        for (size_t i = 1; i < rising.size(); ++i) gaps.push_back(rising[i] - rising[i - 1]);
        if (gaps.empty()) return h;
        std::nth_element(gaps.begin(), gaps.begin() + static_cast<long>(gaps.size() / 2), gaps.end());
        h.hz = 44100.0 / static_cast<double>(gaps[gaps.size() / 2]);
        return h;
    }
    RDSound3D* renderer_ = nullptr;
};

TEST_F(MovieSound, LanguageChoosesTheTrackAndMusicVolumeScalesIt) {
    MovieDesc s = Small(25);  // one second
    s.tones = {300, 400, 500, 600, 700};
    WriteMovieFile("tracks.int", s);
    const Heard english = PlayAndListen("tracks.int", "English", 1.0f);
    EXPECT_EQ(VIDEO_GetInfo().track, 0u);
    EXPECT_EQ(VIDEO_GetInfo().volume, 32768);
    // Most of the second is heard, in the first track's tone.
    EXPECT_GT(english.frames, 44100u * 6 / 10);
    EXPECT_NEAR(english.hz, 300.0, 6.0);
    const Heard german = PlayAndListen("tracks.int", "German", 0.5f);
    EXPECT_EQ(VIDEO_GetInfo().track, 4u);
    EXPECT_EQ(VIDEO_GetInfo().volume, 16384);
    EXPECT_NEAR(german.hz, 700.0, 14.0);
    // Half the music volume: half the amplitude (-6 dB).
    ASSERT_GT(english.peak, 1000);
    EXPECT_NEAR(static_cast<double>(german.peak) / english.peak, 0.5, 0.05);
}

TEST_F(MovieSound, SilentWithoutASoundRenderer) {
    EXPECT_EQ(SND_fn_pGetDirectSound(), nullptr);
    WriteMovieFile("quiet.int", Small(3, 100));
    VIDEO_Play("quiet.int", 0, 0);
    PlayOut(500);
    EXPECT_EQ(VIDEO_gb_MoviePlaying.load(), 0u);
}

// ------------------------------------------------------------------ the player's thread

TEST_F(MovieModule, LogoSequenceRunsOnThePlayersThread) {
    WriteMovieFile("qarlogo.int", Small(5, 100));
    WriteMovieFile("qar_out.int", Small(5, 100));
    PCVideoPlayer* player = PCVideoPlayer::GetInstance();
    player->OpenLogos();
    player->StartLoadingScreen();
    EXPECT_TRUE(PCVideoPlayer_IsThreadRunning());
    EXPECT_TRUE(player->IsLogoPlaying());
    EXPECT_FALSE(g_PCRender.GetDevice()->HoldsContext());  // the player's thread has it
    // The logo plays out on the thread while this thread waits (a bound far
    // above its length: a loaded machine or a sanitizer slows the thread).
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (VIDEO_gb_MoviePlaying && std::chrono::steady_clock::now() < give_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(VIDEO_gb_MoviePlaying.load(), 0u);
    EXPECT_TRUE(PCVideoPlayer_IsThreadRunning());
    // The first world change: "qar_out.int" follows, then the thread ends.
    player->Stop();
    EXPECT_FALSE(PCVideoPlayer_IsThreadRunning());
    EXPECT_FALSE(player->IsLogoPlaying());
    EXPECT_EQ(std::string(VIDEO_GetInfo().name), "qar_out.int");
    EXPECT_EQ(VIDEO_gb_MoviePlaying.load(), 0u);
    EXPECT_TRUE(g_PCRender.GetDevice()->HoldsContext());
    EXPECT_TRUE(player->IsLoadingMode());
}

TEST_F(MovieModule, LoadingScreenLoopsUntilStopped) {
    WriteMovieFile("qarlogo.int", Small(2, 100));
    WriteMovieFile("qar_out.int", Small(2, 100));
    WriteMovieFile("loading.int", Small(3, 100));
    WriteMovieFile("Cine_004.int", Small(2, 100));
    PCVideoPlayer* player = PCVideoPlayer::GetInstance();
    player->OpenLogos();
    player->StartLoadingScreen();
    player->Stop();
    player->SetMovie(VIDEO_C_Cinematic, 4);
    EXPECT_STREQ(player->NextMovieName(), "Cine_004.int");
    player->StartLoadingScreen();  // the looping loading screen now
    EXPECT_TRUE(player->IsLoadingMode());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(VIDEO_gb_MoviePlaying.load(), 1u);  // three frames long, still looping
    // The world change takes the opened cinematic and stops the player.
    plat::Movie* next = player->TakeMovieHandle();
    ASSERT_NE(next, nullptr);
    player->Stop();
    EXPECT_FALSE(PCVideoPlayer_IsThreadRunning());
    EXPECT_EQ(VIDEO_gb_MoviePlaying.load(), 0u);
    EXPECT_EQ(std::string(VIDEO_GetInfo().name), "loading.int");
    VIDEO_SetMovieHandle(next);
    EXPECT_EQ(VIDEO_GetMovieHandle(), next);
}

TEST_F(MovieModule, ALoadingScreenWithoutANamedCinematicOpensNoOtherMovie) {
    WriteMovieFile("qarlogo.int", Small(2, 100));
    WriteMovieFile("qar_out.int", Small(2, 100));
    WriteMovieFile("loading.int", Small(3, 100));
    WriteMovieFile("Cine_004.int", Small(2, 100));
    PC_OpenLog();
    PCVideoPlayer* player = PCVideoPlayer::GetInstance();
    player->OpenLogos();
    player->StartLoadingScreen();
    player->Stop();
    // No cinematic named: the loading screen plays and nothing is opened ahead.
    player->StartLoadingScreen();
    EXPECT_EQ(player->TakeMovieHandle(), nullptr);
    player->Stop();
    // A cinematic named, taken by its world change; the loading screen after
    // that does not open it again.
    player->SetMovie(VIDEO_C_Cinematic, 4);
    player->StartLoadingScreen();
    std::unique_ptr<plat::Movie> taken(player->TakeMovieHandle());
    EXPECT_NE(taken, nullptr);
    player->Stop();
    player->StartLoadingScreen();
    EXPECT_EQ(player->TakeMovieHandle(), nullptr);
    player->Stop();
    PC_CloseLog();
    std::ifstream in(g_folder + "/QAR.LOG", std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(log.find("Skipped the movie"), std::string::npos) << log;
}

// ------------------------------------------------------------------ the loader's hand-offs

// The loader thread as the player sees it: each turn it is given is counted
// with the thread that gave it, and the load it has under way ends after
// `turns_to_load` turns.
class CountingLoaderThread : public LoaderThread {
public:
    CountingLoaderThread(cLoader& loader, int turns_to_load) : loader_(loader), turns_to_load_(turns_to_load) {}
    void RunLoader() override {
        ++turns;
        if (std::this_thread::get_id() != main_) off_main = true;
        if (turns >= turns_to_load_) loader_.b_Loaded = 1;
    }
    bool IsLoaderThread() const override { return false; }
    int turns = 0;
    bool off_main = false;

private:
    cLoader& loader_;
    int turns_to_load_;
    std::thread::id main_ = std::this_thread::get_id();
};

class LoaderHandOff : public MovieModule {
protected:
    void SetUp() override {
        MovieModule::SetUp();
        WriteMovieFile("qarlogo.int", Small(2, 100));
        WriteMovieFile("qar_out.int", Small(2, 100));
        WriteMovieFile("loading.int", Small(3, 100));
        WriteMovieFile("Cine_004.int", Small(3, 100));
        player_ = PCVideoPlayer::GetInstance();
        player_->OpenLogos();
        // The first loading screen is the logo sequence; the ones after it loop.
        player_->StartLoadingScreen();
        player_->Stop();
        loader_.pst_Thread = thread_ = new CountingLoaderThread(loader_, 3);
        WOR_gpst_Loader = &loader_;
        LOA_gb_DynamicLoading = 1;
    }
    void TearDown() override {
        WOR_gpst_Loader = nullptr;
        LOA_gb_DynamicLoading = 0;
        MovieModule::TearDown();
    }
    WOR_tdst_World super_{};
    cLoader loader_{&super_};
    CountingLoaderThread* thread_ = nullptr;  // owned by the loader
    PCVideoPlayer* player_ = nullptr;
};

TEST_F(LoaderHandOff, WithACinematicNextThePlayerLoadsTheListInOneGoAndLoadingStaysOffUntilItEnds) {
    player_->SetMovie(VIDEO_C_Cinematic, 4);
    player_->StartLoadingScreen();
    ASSERT_TRUE(player_->IsLoadingMode());
    // A list load under way when the world change comes.
    loader_.b_Loaded = 0;
    plat::Movie* next = player_->TakeMovieHandle();
    ASSERT_NE(next, nullptr);
    player_->Stop();
    // The player's thread switched loading off and gave the loader turns
    // until its load was done.
    EXPECT_EQ(thread_->turns, 3);
    EXPECT_TRUE(thread_->off_main);
    EXPECT_EQ(loader_.b_Loaded, 1u);
    EXPECT_EQ(loader_.b_LoadingEnabled, 0u);  // the cinematic comes first
    EXPECT_FALSE(player_->HasNextMovie());   // closing the loading screen forgot it
    // The cinematic plays from the handle opened ahead; its end lets the loader on.
    VIDEO_SetMovieHandle(next);
    VIDEO_UsePreopenedHandle();
    VIDEO_Play("Cine_004.int", 0, 0);
    PlayOut(500);
    EXPECT_EQ(VIDEO_gb_MoviePlaying.load(), 0u);
    EXPECT_EQ(loader_.b_LoadingEnabled, 1u);
}

TEST_F(LoaderHandOff, WithoutANextMovieTheLoaderIsNotWaitedForAndLoadingGoesOn) {
    player_->StartLoadingScreen();
    loader_.b_Loaded = 0;
    loader_.b_LoadingEnabled = 0;
    player_->Stop();
    EXPECT_EQ(thread_->turns, 0);
    EXPECT_EQ(loader_.b_Loaded, 0u);
    EXPECT_EQ(loader_.b_LoadingEnabled, 1u);
    loader_.b_Loaded = 1;
}

TEST_F(LoaderHandOff, WithoutDynamicLoadingClosingAMovieLeavesTheLoaderAlone) {
    LOA_gb_DynamicLoading = 0;
    loader_.b_LoadingEnabled = 0;
    VIDEO_Play("loading.int", 0, 0);
    PlayOut(500);
    EXPECT_EQ(VIDEO_gb_MoviePlaying.load(), 0u);
    EXPECT_EQ(loader_.b_LoadingEnabled, 0u);
}

}  // namespace
