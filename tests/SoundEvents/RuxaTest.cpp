#include <gtest/gtest.h>

#include <cstdlib>
#include <climits>
#include <cstring>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "Extern/Ruxa/engine/common/src/sndobjtp.h"
#include "Extern/Ruxa/engine/common/src/sndthrd.h"
#include "Extern/Ruxa/engine/common/src/ToolArch/sndxdtool.h"
#include "Libraries/ENGine/Sources/Ruxa/cvoicemanager.h"
#include "Libraries/ENGine/Sources/Ruxa/musicmanager.h"
#include "Libraries/ENGine/Sources/DYNamics/DYNmain.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFsoundevents.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/ENGine/Sources/WORld/WORload.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/ENGine/Sources/Text/TEXTload.h"
#include "PCShell/PCtimer.h"
#include "SoundEvents/SoundEventsSupport.h"
#include "EventTracks/TrackBuilder.h"
#include "Extern/Ruxa/engine/common/src/sound3d.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "fixtures/RecordingDriver.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_eve.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFpose.h"

extern int32_t TEXT_gi_Language;

namespace {

using qartools::SoundBank;

enum : uint32_t {
    kLoopId = 0x200,
    kStopId = 0x201,
    // Music: long pieces, a short one, and the event that holds states 3 to 5 back.
    kMusicA = 0x300,
    kMusicB = 0x301,
    kMusicC = 0x302,
    kShort = 0x310,
    kSpecial = MUSIC_C_SpecialEditorId,
};

SoundBank LayerBank() {
    SoundBank b;
    b.resources.push_back(qartools::StoredSilence(0, 30 * 0x10000));
    b.resources.push_back(qartools::StoredSilence(1, 0x10000 / 5));
    qartools::PlayEventSpec e;
    for (uint32_t id : {uint32_t{kLoopId}, uint32_t{kMusicA}, uint32_t{kMusicB}, uint32_t{kMusicC},
                        uint32_t{kSpecial}}) {
        e.editor_id = id;
        b.events.push_back(qartools::PlayEvent(e));
    }
    b.events.push_back(qartools::StopAllEvent(kStopId, 0, 0));
    e.editor_id = kShort;
    e.resource = 1;
    b.events.push_back(qartools::PlayEvent(e));
    return b;
}

// The engine's sound layer started on a project whose bank set "set" holds
// one bank of a long silence and a stop event.
class SoundLayer : public ::testing::Test {
protected:
    void SetUp() override {
        soundstage::WriteProject(folder_, {{"set", {"b"}}, {"VM_00005", {"b"}}}, LayerBank());
        soundstage::TakeClocks();
        ruxa::ResetForTests();
        TIM_gull_CurrentTime = 100000000;
    }
    // Moves the sound timers and the audio clock on by `ms`, synchronising
    // and updating the music as the frame step does.
    static void Frame(uint32_t ms) {
        for (uint32_t i = 0; i < ms / 10; ++i) {
            soundstage::Ticks() += 65536 / 100;
            SND_fn_vSynchroTool();
            plat::audio::Step(441);
            SynchroSound();
            TIM_gf_CurrentTime += 0.01f;
            MusicManager::Update();
            CVoiceManager::Update();
        }
    }
    void Start() {
        RUXA_InitSound();
        ASSERT_TRUE(RUXA_IsSoundOn());
        ASSERT_TRUE(SND_fn_bLoadBankSetSync("set"));
    }
    void TearDown() override {
        RUXA_CloseSound();
        ruxa::ResetForTests();
        soundstage::GiveClocksBack();
        TIM_gull_CurrentTime = 0;
        TIM_gf_CurrentTime = 0;
        TEXT_gi_Language = 0;
    }
    soundtest::SoundFolder folder_;
    soundtest::ErrorLog log_;
};

// The microphone's vectors go to 16.16 fixed point: values beyond its range
// (a camera far out, or cut across the world in one frame) saturate, NaN is
// 0, and the rest keep their value.
TEST(SoundMicrophoneState, VectorsSaturateInFixedPoint) {
    static float s_values[4][3];
    const float kNaN = std::nanf("");
    const float cases[][3] = {{1.5f, -2.25f, 0.0f}, {100000.0f, -100000.0f, kNaN}, {32767.0f, -32768.0f, 1e30f}};
    const SndReal expected[][3] = {{98304, -147456, 0},
                                   {INT32_MAX, INT32_MIN, 0},
                                   {32767 * 65536, INT32_MIN, INT32_MAX}};
    SND_tdpfnMicroCallback mic[4] = {
        [](intptr_t, float* o) { std::memcpy(o, s_values[0], sizeof s_values[0]); },
        [](intptr_t, float* o) { std::memcpy(o, s_values[1], sizeof s_values[1]); },
        [](intptr_t, float* o) { std::memcpy(o, s_values[2], sizeof s_values[2]); },
        [](intptr_t, float* o) { std::memcpy(o, s_values[3], sizeof s_values[3]); },
    };
    SND_fn_vSetMicrophoneCallbacks(mic);
    for (size_t c = 0; c < std::size(cases); ++c) {
        SCOPED_TRACE(c);
        for (auto& v : s_values) std::memcpy(v, cases[c], sizeof v);
        SND_tdst_MicroVectors out{};
        SND_fn_vComputeMicroState(0, &out);
        for (const SND_tdst_Vector* v : {&out.stPosition, &out.stVelocity, &out.stFront, &out.stSide}) {
            EXPECT_EQ(v->x, expected[c][0]);
            EXPECT_EQ(v->y, expected[c][1]);
            EXPECT_EQ(v->z, expected[c][2]);
        }
    }
}

TEST_F(SoundLayer, DisabledSoundAnswersNeutrally) {
    RUXA_gb_SoundDisabled = 1;
    RUXA_InitSound();
    EXPECT_FALSE(SND_fn_bIsSound3DStarted());
    EXPECT_FALSE(RUXA_IsSoundOn());
    EXPECT_EQ(RUXA_PlaySoundById(nullptr, 2, kLoopId, 1), -1);
    EXPECT_TRUE(RUXA_IsOutputMode1());
    EXPECT_EQ(RUXA_GetFamilyVolume(0), 0.0f);
    EXPECT_EQ(RUXA_GetLastEventOfFamily(2), -1);
}

// Without a sound device the start asks "Cannot initialize Sound Driver":
// Retry tries the device again and asks again while it fails; Cancel gives up,
// and the game goes on without sound (no sound engine's device for the movies
// either).
TEST_F(SoundLayer, NoSoundDeviceAsksRetryOrCancelAndCancelGoesOnWithoutSound) {
    struct Case {
        const char* answers;
        size_t boxes;
    } cases[] = {{"retry,retry,cancel", 3}, {"cancel", 1}, {"abort", 1}};  // the answers run on within a process
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answers);
        plat::audio::SetOutputFailureForTests(true);
        setenv("QAR_MSGBOX", c.answers, 1);
        testing::internal::CaptureStderr();
        RUXA_InitSound();
        const std::string shown = testing::internal::GetCapturedStderr();
        unsetenv("QAR_MSGBOX");
        plat::audio::SetOutputFailureForTests(false);
        size_t boxes = 0;
        for (size_t at = 0; (at = shown.find("[MessageBox] Cannot initialize Sound Driver: ", at)) != std::string::npos;
             ++at)
            ++boxes;
        EXPECT_EQ(boxes, c.boxes) << shown;
        EXPECT_NE(shown.find("else you'll not be able to hear any sounds or musics. -> cancel"), std::string::npos)
            << shown;
        EXPECT_FALSE(RUXA_IsSoundOn());
        EXPECT_EQ(SND_fn_pGetDirectSound(), nullptr);
        EXPECT_EQ(RUXA_PlaySoundById(nullptr, 2, kLoopId, 1), -1);
        RUXA_CloseSound();
        ruxa::ResetForTests();
    }
    // A device that answers again: the next start has its sound.
    Start();
}

TEST_F(SoundLayer, StartRegistersTheFamiliesTypesWithTheSpareBetween) {
    Start();
    EXPECT_EQ(RUXA_gb_UseEditorIds, 1u);
    EXPECT_EQ(RUXA_GetFamilyType(0), 1);  // after the sound engine's own type 0
    EXPECT_EQ(RUXA_GetFamilyType(1), 2);
    EXPECT_EQ(RUXA_GetSpareType(), 3);
    EXPECT_EQ(RUXA_GetFamilyType(2), 4);
    EXPECT_EQ(RUXA_GetFamilyType(3), 4);  // every other family plays as an effect
    EXPECT_EQ(SND_fn_pGetObjectType(3)->pLine, RUXA_GetFamilyLine(2));
    EXPECT_EQ(SND_fn_ulGetMicrophoneCount(), 1u);
    RUXA_SetTypeVolume(7, -10.0f);
    for (int32_t f : {0, 1, 2}) EXPECT_EQ(RUXA_GetTypeVolume(f), -10.0f) << f;
    EXPECT_EQ(SND_fn_rGetTypeVolume(RUXA_GetSpareType()), 0.0f);
    int32_t h = RUXA_PlaySoundById(nullptr, 3, kLoopId, 0);
    ASSERT_GT(h, 0);
    EXPECT_EQ(SND_fn_pFindInstance(h)->lType, RUXA_GetFamilyType(2));
    EXPECT_EQ(RUXA_GetLastEventOfFamily(2), static_cast<int32_t>(kLoopId));
    RUXA_SetFamilyVolume(1, -6.0f);
    EXPECT_EQ(RUXA_GetFamilyVolume(1), -6.0f);
}

TEST_F(SoundLayer, AClosedPlayGateLetsOnlyForcedPlaysThrough) {
    Start();
    RUXA_gb_PlayGate = 0;
    EXPECT_EQ(RUXA_PlaySoundById(nullptr, 2, kLoopId, 0), -1);
    int32_t forced = RUXA_PlaySoundById(nullptr, 2, kLoopId, 1);
    EXPECT_GT(forced, 0);
    RUXA_gb_PlayGate = 1;
    // The forced play was not logged: a rewind to before it leaves it playing.
    TIM_gull_CurrentTime -= 1000000;
    RUXA_StopEffectsAfterRewind();
    EXPECT_TRUE(RUXA_IsSoundPlaying(forced));
}

TEST_F(SoundLayer, APitchBlendOfNoDurationKeepsItsStart) {
    TIM_gf_FrameTime = 0.25f;
    RUXA_StartPitchBlend(0.5f, 1.0f);
    EXPECT_EQ(RUXA_GetPitchBlend(), 1.0f);
    RUXA_UpdatePitchBlend();
    EXPECT_EQ(RUXA_GetPitchBlend(), 0.875f);
    for (int i = 0; i < 5; ++i) RUXA_UpdatePitchBlend();
    EXPECT_EQ(RUXA_GetPitchBlend(), 0.5f);
    RUXA_StartPitchBlend(1.0f, 0.0f);
    RUXA_UpdatePitchBlend();
    EXPECT_EQ(RUXA_GetPitchBlend(), 0.5f);
}

TEST_F(SoundLayer, TheEffectLogKeepsFourHundredAndNinetyNine) {
    Start();
    // Stop events are not logged.
    RUXA_PlaySoundById(nullptr, 2, kStopId, 0);
    EXPECT_EQ(ruxa::EffectLogCount(), 0u);
    // Failed sends (past the instance cap) are logged all the same.
    for (int i = 0; i < 500; ++i) {
        TIM_gull_CurrentTime += 1000;
        RUXA_PlaySoundById(nullptr, 2, kLoopId, 0);
    }
    EXPECT_EQ(ruxa::EffectLogCount(), 499u);
    // Music and voices are not logged.
    RUXA_StopAllSounds();
    TIM_gull_CurrentTime -= 1000000;
    RUXA_StopEffectsAfterRewind();
    EXPECT_EQ(ruxa::EffectLogCount(), 0u);
    RUXA_PlaySoundById(nullptr, 0, kLoopId, 0);
    RUXA_PlaySoundById(nullptr, 1, kLoopId, 0);
    EXPECT_EQ(ruxa::EffectLogCount(), 0u);
}

TEST_F(SoundLayer, TheFrameStepTrimsAFullLogSoNewEffectsAreLoggedAgain) {
    Start();
    testsupport::TestDisplay display;
    ENG_gpst_MainDisplay = display.get();
    ENG_pfn_Display = nullptr;
    ENG_pfn_Input = nullptr;
    ENG_pfn_EngineUpdate = nullptr;
    // 100 effects of 20 s ago and 399 of now fill the log; the 500th is refused.
    const uint64_t now = TIM_gull_CurrentTime;
    TIM_gull_CurrentTime = now - 20000000;
    for (int i = 0; i < 100; ++i) RUXA_PlaySoundById(nullptr, 2, kLoopId, 0);
    TIM_gull_CurrentTime = now;
    for (int i = 0; i < 400; ++i) RUXA_PlaySoundById(nullptr, 2, kLoopId, 0);
    ASSERT_EQ(ruxa::EffectLogCount(), 499u);
    ENG_OneFrame();
    ASSERT_GE(TIM_gull_CurrentTime, now);
    EXPECT_EQ(ruxa::EffectLogCount(), 399u);
    RUXA_PlaySoundById(nullptr, 2, kLoopId, 0);
    EXPECT_EQ(ruxa::EffectLogCount(), 400u);
    // With sound off the frame step leaves the log alone.
    RUXA_gb_SoundDisabled = 1;
    TIM_gull_CurrentTime += 20000000;
    ENG_OneFrame();
    EXPECT_EQ(ruxa::EffectLogCount(), 400u);
    RUXA_gb_SoundDisabled = 0;
    ENG_gpst_MainDisplay = nullptr;
}

TEST_F(SoundLayer, ARewindStopsTheEffectsStartedAfterItNewestFirst) {
    Start();
    std::vector<int32_t> old_ones, new_ones;
    for (int i = 0; i < 3; ++i) {
        TIM_gull_CurrentTime += 1000000;
        old_ones.push_back(RUXA_PlaySoundById(nullptr, 2, kLoopId, 0));
    }
    uint64_t rewound_to = TIM_gull_CurrentTime;
    for (int i = 0; i < 3; ++i) {
        TIM_gull_CurrentTime += 1000000;
        new_ones.push_back(RUXA_PlaySoundById(nullptr, 2, kLoopId, 0));
    }
    TIM_gull_CurrentTime = rewound_to;
    RUXA_StopEffectsAfterRewind();
    for (int32_t h : old_ones) EXPECT_TRUE(RUXA_IsSoundPlaying(h));
    for (int32_t h : new_ones) EXPECT_FALSE(RUXA_IsSoundPlaying(h));
    // A second rewind to before the first play stops the older ones too.
    TIM_gull_CurrentTime = rewound_to - 10000000;
    RUXA_StopEffectsAfterRewind();
    for (int32_t h : old_ones) EXPECT_FALSE(RUXA_IsSoundPlaying(h));
}

TEST_F(SoundLayer, TheTrimDropsEntriesOlderThanNineSeconds) {
    Start();
    int32_t old_one = RUXA_PlaySoundById(nullptr, 2, kLoopId, 0);
    TIM_gull_CurrentTime += 5000000;
    int32_t recent = RUXA_PlaySoundById(nullptr, 2, kLoopId, 0);
    TIM_gull_CurrentTime += 5000000;  // the first is 10 s old, the second 5 s
    RUXA_TrimEffectLog();
    // A rewind to before both finds only the recent one in the log.
    TIM_gull_CurrentTime = 0;
    RUXA_StopEffectsAfterRewind();
    EXPECT_TRUE(RUXA_IsSoundPlaying(old_one));
    EXPECT_FALSE(RUXA_IsSoundPlaying(recent));
}

TEST_F(SoundLayer, TheLanguageNamesFollowTheTextLanguage) {
    Start();
    struct Case {
        int32_t text;
        const char* name;
    };
    const Case cases[] = {{0, "english"}, {1, "french"}, {6, "french"}, {2, "spanish"}, {7, "spanish"},
                          {3, "italian"}, {4, "german"},  {5, "english"}};
    for (const Case& c : cases) {
        TEXT_gi_Language = c.text;
        RUXA_SetLanguage();
        EXPECT_STREQ(SND_fn_szGetCurrentLangDirectory(), c.name) << c.text;
    }
}

}  // namespace

namespace {

// ------------------------------------------------------------------ music

using Music = SoundLayer;

MusicManager& M() { return *MusicManager::Get(); }

TEST_F(Music, StateZeroSwitchesAtOnceOtherStatesOnlyStore) {
    Start();
    ASSERT_NE(MusicManager::Get(), nullptr);
    int32_t a = MusicManager::SetStateEvent(0, kMusicA);
    ASSERT_GT(a, 0);
    EXPECT_EQ(M().st_Current.ul_State, 0u);
    EXPECT_TRUE(RUXA_IsSoundPlaying(a));
    EXPECT_EQ(MusicManager::SetStateEvent(2, kMusicC), -1);
    EXPECT_EQ(M().aul_StateEvents[2], uint32_t{kMusicC});
    EXPECT_EQ(M().st_Current.ul_Event, uint32_t{kMusicA});
    // Another event for state 0 while it plays switches at once.
    int32_t b = MusicManager::SetStateEvent(0, kMusicB);
    ASSERT_GT(b, 0);
    EXPECT_EQ(M().st_Current.l_Instance, b);
    EXPECT_EQ(M().st_Previous1.l_Instance, a);
    // The next switch stops what went before at once.
    EXPECT_GT(MusicManager::PlayState(2), 0);
    EXPECT_FALSE(RUXA_IsSoundPlaying(a));
    EXPECT_EQ(MusicManager::CountPlaying(), 2);  // state 2 and the state 0 it replaced
}

TEST_F(Music, ASwitchDuringAVoiceLineWaitsForTheFadeOut) {
    Start();
    int32_t a = MusicManager::SetStateEvent(0, kMusicA);
    MusicManager::SetStateEvent(3, kMusicB);
    MusicManager::SetVoiceFlag(1);
    EXPECT_EQ(MusicManager::PlayState(3), -1);
    EXPECT_EQ(M().st_Current.ul_State, 3u);
    EXPECT_EQ(M().st_Current.l_Instance, -1);
    EXPECT_EQ(M().ul_RestartFlag, 1u);
    Frame(500);
    EXPECT_TRUE(RUXA_IsSoundPlaying(a));  // still fading
    EXPECT_EQ(M().st_Current.l_Instance, -1);
    Frame(1000);
    EXPECT_FALSE(RUXA_IsSoundPlaying(a));
    EXPECT_TRUE(RUXA_IsSoundPlaying(M().st_Current.l_Instance));
    EXPECT_EQ(M().ul_RestartFlag, 0u);
}

TEST_F(Music, StateThreeEndingBringsBackStateZero) {
    Start();
    MusicManager::SetStateEvent(0, kMusicA);
    MusicManager::SetStateEvent(3, kShort);
    ASSERT_GT(MusicManager::PlayState(3), 0);
    EXPECT_EQ(M().st_Current.ul_State, 3u);
    Frame(600);
    EXPECT_EQ(M().st_Current.ul_State, 0u);
    EXPECT_EQ(M().st_Current.ul_Event, uint32_t{kMusicA});
    EXPECT_TRUE(MusicManager::IsSlotPlaying(M().st_Current));
}

TEST_F(Music, AStateAskedForDuringAnOverlayFollowsIt) {
    Start();
    MusicManager::SetStateEvent(0, kMusicA);
    MusicManager::SetStateEvent(4, kMusicB);
    ASSERT_GT(MusicManager::SetStateEvent(6, kShort), 0);
    EXPECT_EQ(M().ul_BlockingFlag, 0u);  // not a StopNGo event
    EXPECT_EQ(MusicManager::PlayState(4), -1);
    EXPECT_EQ(M().ul_Pending, 4u);
    EXPECT_EQ(M().st_Current.ul_State, 0u);
    Frame(600);
    EXPECT_EQ(M().st_Current.ul_State, 4u);
    EXPECT_TRUE(MusicManager::IsSlotPlaying(M().st_Current));
    EXPECT_EQ(M().ul_Pending, 7u);
}

TEST_F(Music, TheSpecialEventHoldsStatesThreeToFiveBack) {
    Start();
    for (uint32_t s : {3u, 4u, 5u}) MusicManager::SetStateEvent(s, kMusicB);
    MusicManager::SetStateEvent(0, kMusicA);
    // Set as state 0's event it switches at once.
    ASSERT_GT(MusicManager::SetStateEvent(0, kSpecial), 0);
    EXPECT_EQ(M().st_Current.ul_Event, uint32_t{kSpecial});
    for (uint32_t s : {3u, 4u, 5u}) {
        EXPECT_EQ(MusicManager::PlayState(s), -1) << s;
        EXPECT_EQ(M().st_Current.ul_Event, uint32_t{kSpecial}) << s;
    }
}

TEST_F(Music, AfterARewindStateZeroPlaysAgainThroughAClosedGate) {
    Start();
    int32_t a = MusicManager::SetStateEvent(0, kMusicA);
    RUXA_StopSound(a, 0.0f);
    RUXA_gb_PlayGate = 0;
    MusicManager::EnsureStatePlaying();
    EXPECT_NE(M().st_Current.l_Instance, a);
    EXPECT_TRUE(RUXA_IsSoundPlaying(M().st_Current.l_Instance));
    RUXA_gb_PlayGate = 1;
}

TEST_F(Music, TrackTimeFollowsThePlayingMusic) {
    Start();
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject | OBJ_C_IdentityFlag_Events);
    eventtest::Tr one_second;
    one_second.events = {eventtest::Plain(60), eventtest::Plain(60)};
    EVE_TrackList* list = eventtest::Attach(o, eventtest::Build({one_second}));
    // No music: -1 + 0.5 is below 0, the track stays.
    AI_EvalFunc_EVETracksTimeSetFromMusic_C(o, 0.5f);
    EXPECT_EQ(list->p_States[0].f_Time, 0.0f);
    MusicManager::SetStateEvent(0, kMusicA);
    Frame(400);
    const float at = SND_fn_rGetInstancePosition(M().st_Current.l_Instance);
    ASSERT_GT(at, 0.0f);
    EXPECT_EQ(AI_ANIMusicTime(), at);
    AI_EvalFunc_EVETracksTimeSetFromMusic_C(o, 0.25f);
    EXPECT_EQ(list->p_States[0].uw_Index, 0);
    EXPECT_NEAR(list->p_States[0].f_Time, at + 0.25f, 1e-5f);
    // A stopped music is no longer a base.
    RUXA_StopSound(M().st_Current.l_Instance, 0.0f);
    Frame(10);
    EXPECT_EQ(AI_ANIMusicTime(), -1.0f);
    AI_EvalFunc_EVETracksTimeSetFromMusic_C(o, 0.5f);
    EXPECT_NEAR(list->p_States[0].f_Time, at + 0.25f, 1e-5f);
    OBJ_GameObject_Remove(o, 0);
}

}  // namespace

namespace {

// ------------------------------------------------------------------ listener and emitter slots

// A game object of the main game allocator at a position, with a matrix and,
// when it moves, a dynamics record.
struct TestObject {
    explicit TestObject(float x, float y, float z) {
        o = OBJ_New<OBJ_tdst_GameObject>();
        o->pst_Matrices = OBJ_New<MATH_tdst_Matrix>();
        MATH_SetIdentityMatrix(o->pst_Matrices);
        o->pst_Matrices->T = {x, y, z};
    }
    ~TestObject() {
        if (o->pst_Base) {
            OBJ_Free(o->pst_Base->pst_Dyna);
            OBJ_Free(o->pst_Base);
        }
        OBJ_Free(o->pst_Matrices);
        OBJ_Free(o);
    }
    void Move(float x, float y, float z) {
        o->pst_Base = OBJ_New<OBJ_tdst_Base>();
        o->pst_Base->pst_Dyna = OBJ_New<DYN_tdst_Dynamics>();
        DYN_tdst_Dynamics* d = o->pst_Base->pst_Dyna;
        d->f_InvMass = 1.0f;
        MATH_tdst_Vector v{x, y, z};
        DYN_SetSpeed(d, &v);
    }
    OBJ_tdst_GameObject* o;
};

using Listener = SoundLayer;

TEST_F(Listener, FollowsAPointBetweenTwoObjects) {
    TestObject a(4, 0, 0), b(0, 8, 0), turned(0, 0, 0);
    ASSERT_NE(MicrophoneManager_Create(), nullptr);
    float v[3];
    // Without objects: the origin, at rest, looking along +y with its side along +x.
    MicrophoneManager_GetPosition(v);
    EXPECT_EQ(v[0] + v[1] + v[2], 0.0f);
    MicrophoneManager_GetAxisY(v);
    EXPECT_EQ(v[1], 1.0f);
    MicrophoneManager_GetAxisX(v);
    EXPECT_EQ(v[0], 1.0f);

    MicrophoneManager_SetObjects(a.o, b.o, 0.25f);
    MicrophoneManager_GetPosition(v);
    EXPECT_FLOAT_EQ(v[0], 1.0f);  // a quarter of the way from B to A
    EXPECT_FLOAT_EQ(v[1], 6.0f);
    b.Move(4, 0, 0);
    MicrophoneManager_GetVelocity(v);
    EXPECT_FLOAT_EQ(v[0], 2.0f);  // half of the one moving object's speed
    MicrophoneManager_SetObject(b.o);
    MicrophoneManager_GetVelocity(v);
    EXPECT_FLOAT_EQ(v[0], 4.0f);

    // The orientation object's rows, negated.
    turned.o->pst_Matrices->Ix = 0, turned.o->pst_Matrices->Iy = 1;
    turned.o->pst_Matrices->Jx = -1, turned.o->pst_Matrices->Jy = 0;
    MicrophoneManager_SetOrientation(turned.o);
    MicrophoneManager_GetAxisY(v);
    EXPECT_EQ(v[0], 1.0f);
    MicrophoneManager_GetAxisX(v);
    EXPECT_EQ(v[1], -1.0f);

    // Removed objects are forgotten: the listener falls back to its defaults.
    RUXA_ObjectRemoved(turned.o);
    RUXA_ObjectRemoved(b.o);
    EXPECT_EQ(MicrophoneManager_Get()->pst_A, nullptr);
    EXPECT_EQ(MicrophoneManager_Get()->pst_Orientation, nullptr);
    MicrophoneManager_GetPosition(v);
    EXPECT_EQ(v[0] + v[1] + v[2], 0.0f);
    MicrophoneManager_Destroy();
}

TEST_F(Listener, EmitterSlotsTakeOneSoundPerObjectAndFourAtMost) {
    Start();
    std::vector<std::unique_ptr<TestObject>> objects;
    for (int i = 0; i < 6; ++i) objects.push_back(std::make_unique<TestObject>(10.0f * i, 0, 0));
    const float impact[3] = {1, 2, 0};
    for (int i = 0; i < 4; ++i) {
        float at[3] = {10.0f * i + impact[0], impact[1], impact[2]};
        EXPECT_EQ(RUXA_PlayEmitterSound(kLoopId, objects[i]->o, at), 1) << i;
    }
    float at[3] = {0, 0, 0};
    EXPECT_EQ(RUXA_PlayEmitterSound(kLoopId, objects[4]->o, at), 0);  // a fifth
    EXPECT_EQ(RUXA_PlayEmitterSound(kLoopId, objects[0]->o, at), 0);  // a second on one object
    // The slot keeps the impact in the object's own frame.
    float local[3];
    RUXA_GetEmitterPosition(objects[2]->o, local);
    EXPECT_FLOAT_EQ(local[0], 1.0f);
    EXPECT_FLOAT_EQ(local[1], 2.0f);
    // A slot whose sound ended is free for any object.
    RUXA_tdst_EmitterSlot* slots = RUXA_GetEmitterSlots();
    RUXA_StopSound(slots[1].l_Instance, 0.0f);
    EXPECT_EQ(RUXA_UpdateEmitterSlot(slots, kLoopId, objects[5]->o, at), 1);
    EXPECT_EQ(slots[1].pst_Object, objects[5]->o);
    // Free slots are taken from the last one down.
    EXPECT_EQ(slots[3].pst_Object, objects[0]->o);
    EXPECT_EQ(slots[0].pst_Object, objects[3]->o);
    // A removed object's slot is freed at once.
    RUXA_ObjectRemoved(objects[3]->o);
    EXPECT_EQ(slots[0].pst_Object, nullptr);
    EXPECT_EQ(slots[0].l_Instance, -1);
    RUXA_ResetEmitterSlots();
    for (uint32_t k = 0; k < RUXA_C_EmitterSlots; ++k) EXPECT_EQ(slots[k].pst_Object, nullptr) << k;
}

}  // namespace

namespace {

// ------------------------------------------------------------------ multi-layer parameters

using LayerParameters = SoundLayer;

TEST_F(LayerParameters, EachIndexReadsItsSourceClamped) {
    Start();
    MDF_InitTypeTable();
    const auto layer = SND_fn_pGetObjectType(RUXA_GetFamilyType(2))->stCallbacks.pfn_lMultiLayer;
    ASSERT_NE(layer, nullptr);
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_ExtendedObject);
    const int32_t id = RUXA_SoundObject(o);
    // Without a recorder, a pose modifier or a point sum every index gives 0.
    for (uint32_t i : {0u, 1u, 2u, 3u, 4u}) EXPECT_EQ(layer(id, i, 0), 0) << i;
    EXPECT_EQ(layer(-1, 2, 0), 0);
    struct Case {
        uint32_t index;
        float source;  // point sum (0), recorder rate (2)
        int32_t expected;
    };
    const Case cases[] = {{0, 3.9f, 3},    {0, 25.0f, 20},  {0, 0.0f, 0},   {2, 1.0f, 50},
                          {2, 0.019f, 0},  {2, 2.5f, 100},  {2, -1.0f, 0},  {2, 0.5f, 25}};
    // The point sum: one free point whose last step is the source, over a
    // frame of 1 s.
    MDF_tdst_Modifier* points = MDF_Create(o, MDF_C_Type_PointDynamics, nullptr);
    o->pst_Extended->pst_Modifiers = points;
    auto* pd = static_cast<MDF_tdst_PointDynamics*>(points->p_Data);
    MATH_tdst_Vector at{};
    pd->ul_PointCount = 1;
    pd->dst_Points = OBJ_NewArray<MDF_tdst_PointDynamicsPoint>(1);
    pd->dst_Points[0].pst_Source = &at;
    const float saved_frame = TIM_gf_FrameTime;
    TIM_gf_FrameTime = 1.0f;
    ASSERT_TRUE(EventTrackPlayerManager::Create());
    for (const Case& c : cases) {
        if (c.index == 0) at.x = c.source;
        else EventTrackPlayerManager_gpst->f_Speed = c.source;
        EXPECT_EQ(layer(id, c.index, 0), c.expected) << c.index << " " << c.source;
    }
    TIM_gf_FrameTime = saved_frame;
    o->pst_Extended->pst_Modifiers = nullptr;
    MDF_Delete(points);
    EventTrackPlayerManager::Destroy();
    EXPECT_EQ(layer(id, 2, 0), 0);
    // Index 3: the share of active pose entries, in percent.
    MDF_tdst_Modifier* pose = MDF_Create(o, MDF_C_Type_ScriptedPose, nullptr);
    ASSERT_NE(pose, nullptr);
    o->pst_Extended->pst_Modifiers = pose;
    EXPECT_EQ(layer(id, 3, 0), 0);  // no entries
    MDF_ScriptedPose_SetCount(pose, 3);
    MDF_ScriptedPose_SetEntryActive(pose, 0, 1);
    EXPECT_EQ(layer(id, 3, 0), 33);
    MDF_ScriptedPose_SetEntryActive(pose, 2, 1);
    EXPECT_EQ(layer(id, 3, 0), 66);
    MDF_ScriptedPose_SetEntryActive(pose, 1, 1);
    EXPECT_EQ(layer(id, 3, 0), 100);
    o->pst_Extended->pst_Modifiers = nullptr;
    MDF_Delete(pose);
    OBJ_GameObject_Remove(o, 0);
}

// An effect is heard unless its world's key is in the key list of the world
// the player stands on; the main actors are always heard.
TEST_F(LayerParameters, AnEffectIsHeardUnlessTheGroundWorldListsItsWorld) {
    Start();
    const auto audible = SND_fn_pGetObjectType(RUXA_GetFamilyType(2))->stCallbacks.pfn_bAudible;
    ASSERT_NE(audible, nullptr);
    WOR_tdst_World ground{}, hidden{}, other{}, current{};
    COL_tdst_Report report{};
    hidden.h_Key = 0x30;
    other.h_Key = 0x31;
    ground.h_Key = 0x20;
    ground.pst_KeyList = OBJ_New<WOR_tdst_KeyList>();
    ground.pst_KeyList->ul_Count = 2;
    ground.pst_KeyList->pul_Keys = OBJ_NewArray<uint32_t>(2);
    ground.pst_KeyList->pul_Keys[0] = 0x10;
    ground.pst_KeyList->pul_Keys[1] = 0x30;
    OBJ_tdst_GameObject* actor = OBJ_GameObject_Create(0);
    OBJ_tdst_GameObject* floor = OBJ_GameObject_Create(0);
    OBJ_tdst_GameObject* a = OBJ_GameObject_Create(0);
    OBJ_tdst_GameObject* b = OBJ_GameObject_Create(0);
    OBJ_tdst_GameObject* nowhere = OBJ_GameObject_Create(0);
    floor->pst_World = &ground;
    a->pst_World = &hidden;
    b->pst_World = &other;
    actor->pst_World = &hidden;
    nowhere->pst_World = nullptr;
    report.pst_A = actor;
    report.pst_B = floor;
    report.ul_Flags = COL_C_Report_Ground;
    current.pst_Reports = &report;
    current.ul_NbReports = 1;
    WOR_tdst_World* saved_world = WOR_gpst_CurrentWorld;
    WOR_gpst_CurrentWorld = &current;
    AI_gpst_MainActors[0] = actor;
    PCTimer_SetGameTimeSeconds(500);
    EXPECT_EQ(audible(RUXA_SoundObject(a), 0), 0);
    EXPECT_EQ(audible(RUXA_SoundObject(b), 0), 1);
    EXPECT_EQ(audible(RUXA_SoundObject(nowhere), 0), 1);
    EXPECT_EQ(audible(RUXA_SoundObject(actor), 0), 1);  // a main actor, whatever its world
    // Without a ground contact no list hides anything.
    WOR_FreeKeyList(&ground.pst_KeyList);
    EXPECT_EQ(audible(RUXA_SoundObject(a), 0), 1);
    AI_gpst_MainActors[0] = nullptr;
    WOR_gpst_CurrentWorld = saved_world;
    PCTimer_SetGameTimeSeconds(0);
    for (OBJ_tdst_GameObject* o : {actor, floor, a, b, nowhere}) {
        o->pst_World = nullptr;
        OBJ_GameObject_Remove(o, 0);
    }
}

// ------------------------------------------------------------------ the sound-events modifier

// A sound-events modifier on its own owner: a sphere of radius 2 around the
// owner, an enter list of an effect and a music state, an exit list of a short
// effect.
struct ZoneModifier {
    ZoneModifier() : owner(0, 0, 0) {
        d = OBJ_New<MDF_tdst_SoundEvents>();
        d->ul_EnterCount = 2;
        d->pul_EnterEvents = OBJ_NewArray<uint32_t>(2);
        d->pul_EnterFamilies = OBJ_NewArray<uint32_t>(2);
        d->pul_EnterEvents[0] = kLoopId, d->pul_EnterFamilies[0] = 2;
        d->pul_EnterEvents[1] = kMusicA, d->pul_EnterFamilies[1] = 0;
        d->ul_ExitCount = 1;
        d->pul_ExitEvents = OBJ_NewArray<uint32_t>(1);
        d->pul_ExitFamilies = OBJ_NewArray<uint32_t>(1);
        d->pul_ExitEvents[0] = kShort, d->pul_ExitFamilies[0] = 2;
        d->st_EnterZone.uc_Shape = 2;
        d->st_EnterZone.pf_Data = OBJ_NewArray<float>(4);
        d->st_EnterZone.pf_Data[3] = 2.0f;
        d->pst_ExitZone = &d->st_EnterZone;
        m.pst_GO = owner.o;
        m.p_Data = d;
        m.ul_Flags = MDF_C_WorldPass;
    }
    ~ZoneModifier() {
        for (void* p : {static_cast<void*>(d->pul_EnterEvents), static_cast<void*>(d->pul_EnterFamilies),
                        static_cast<void*>(d->pul_ExitEvents), static_cast<void*>(d->pul_ExitFamilies),
                        static_cast<void*>(d->st_EnterZone.pf_Data), static_cast<void*>(d)})
            OBJ_Free(p);
    }
    TestObject owner;
    MDF_tdst_SoundEvents* d;
    MDF_tdst_Modifier m{};
};

using SoundZone = SoundLayer;

TEST_F(SoundZone, TheListenerEnteringAndLeavingPlaysTheLists) {
    Start();
    ZoneModifier z;
    // Sound off: nothing happens.
    RUXA_gb_SoundDisabled = 1;
    MDF_SoundEvents_Apply(&z.m, nullptr);
    EXPECT_EQ(z.d->ul_Flags, 0u);
    RUXA_gb_SoundDisabled = 0;
    // The listener stands at the origin, inside: the effect plays on the
    // owner, the music goes to the music manager as state 0.
    MDF_SoundEvents_Apply(&z.m, nullptr);
    EXPECT_EQ(z.d->ul_Flags, 0x01u);
    EXPECT_EQ(RUXA_GetLastEventOfFamily(2), static_cast<int32_t>(kLoopId));
    EXPECT_EQ(MusicManager::Get()->st_Current.ul_Event, uint32_t{kMusicA});
    EXPECT_TRUE(MusicManager::IsSlotPlaying(MusicManager::Get()->st_Current));
    // Inside, nothing plays again.
    int32_t music = MusicManager::Get()->st_Current.l_Instance;
    MDF_SoundEvents_Apply(&z.m, nullptr);
    EXPECT_EQ(MusicManager::Get()->st_Current.l_Instance, music);
    // The owner moves away: the exit list plays, even through a closed gate.
    z.owner.o->pst_Matrices->T = {10, 0, 0};
    RUXA_gb_PlayGate = 0;
    MDF_SoundEvents_Apply(&z.m, nullptr);
    EXPECT_EQ(z.d->ul_Flags, 0u);
    EXPECT_EQ(RUXA_GetLastEventOfFamily(2), static_cast<int32_t>(kShort));
    RUXA_gb_PlayGate = 1;
    // The sphere's centre in the owner's space.
    MATH_tdst_Vector c{9, 9, 9};
    MDF_SoundEvents_GetZoneCentre(z.d, &c);
    EXPECT_EQ(c.x + c.y + c.z, 0.0f);
}

TEST_F(SoundZone, NothingEntersWhileTheRecorderRewinds) {
    Start();
    ZoneModifier z;
    ASSERT_TRUE(EventTrackPlayerManager::Create());
    EventTrackPlayerManager_gpst->ul_State = 3;
    ASSERT_TRUE(EventTrackPlayerManager::IsRewinding());
    MDF_SoundEvents_Apply(&z.m, nullptr);
    EXPECT_EQ(z.d->ul_Flags, 0u);
    EXPECT_EQ(RUXA_GetLastEventOfFamily(2), -1);
    EXPECT_EQ(MusicManager::Get()->st_Current.ul_State, 7u);
    // Once it plays forward again the listener enters.
    EventTrackPlayerManager_gpst->ul_State = 0;
    MDF_SoundEvents_Apply(&z.m, nullptr);
    EXPECT_EQ(z.d->ul_Flags, 0x01u);
    EXPECT_EQ(RUXA_GetLastEventOfFamily(2), static_cast<int32_t>(kLoopId));
    // Leaving is still heard during a rewind.
    EventTrackPlayerManager_gpst->ul_State = 4;
    z.owner.o->pst_Matrices->T = {10, 0, 0};
    MDF_SoundEvents_Apply(&z.m, nullptr);
    EXPECT_EQ(z.d->ul_Flags, 0u);
    EXPECT_EQ(RUXA_GetLastEventOfFamily(2), static_cast<int32_t>(kShort));
    EventTrackPlayerManager::Destroy();
}

TEST_F(SoundZone, InCrossingModeTheActorsSideChoosesTheList) {
    Start();
    ZoneModifier z;
    z.d->ul_Flags = 0x10;
    TestObject actor(0, 5, 0);
    AI_gpst_MainActors[0] = actor.o;
    struct Step {
        float y;
        uint32_t flags;
        uint32_t last;
    } steps[] = {
        {5, 0x10, 0},                   // outside: nothing
        {1, 0x30, kLoopId},             // in front of the owner's plane: the enter list
        {0.5f, 0x30, kLoopId},          // still in front: nothing more
        {-1, 0x50, kShort},             // behind it: the exit list
        {5, 0x10, kShort},              // out: both sides forgotten
    };
    for (const Step& s : steps) {
        actor.o->pst_Matrices->T = {0, s.y, 0};
        MDF_SoundEvents_Apply(&z.m, nullptr);
        EXPECT_EQ(z.d->ul_Flags, s.flags) << s.y;
        if (s.last) {
            EXPECT_EQ(RUXA_GetLastEventOfFamily(2), static_cast<int32_t>(s.last)) << s.y;
        }
    }
    AI_gpst_MainActors[0] = nullptr;
}

}  // namespace

namespace {

// ------------------------------------------------------------------ voices

using Voices = SoundLayer;

CVoiceManager& V() { return *CVoiceManager::Get(); }
const VoiceRequest& Current() { return V().ast_Requests[V().l_Current]; }

TEST_F(Voices, LinesPlayOneAfterTheOtherEachAfterItsDelay) {
    Start();
    ASSERT_NE(CVoiceManager::Get(), nullptr);
    EXPECT_EQ(CVoiceManager::GetQueueState(), 0);
    CVoiceManager::QueueVoice(nullptr, kShort, 0, 0.0f);
    CVoiceManager::QueueVoice(nullptr, kShort, 0, 0.5f);
    CVoiceManager::QueueVoice(nullptr, kShort, 0, 0.5f);
    // When each line started and when the queue moved on from it.
    float started[3] = {-1, -1, -1}, ended[3] = {-1, -1, -1};
    for (int i = 0; i < 300; ++i) {
        const int32_t before = V().l_Current;
        Frame(10);
        const int32_t now = V().l_Current;
        if (before >= 0 && before < 3 && now != before) ended[before] = TIM_gf_CurrentTime;
        if (now >= 0 && now < 3 && started[now] < 0 && V().ast_Requests[now].l_Instance != -1)
            started[now] = TIM_gf_CurrentTime;
    }
    EXPECT_NEAR(started[0], 0.01f, 0.001f);  // the first line speaks at once
    for (int k = 1; k < 3; ++k) {
        ASSERT_GT(ended[k - 1], started[k - 1]) << k;
        // Each waits its 0.5 s from the end of the line before.
        EXPECT_NEAR(started[k] - ended[k - 1], 0.5f, 0.015f) << k;
    }
    EXPECT_GT(ended[2], started[2]);
    EXPECT_EQ(CVoiceManager::GetQueueState(), 0);
    EXPECT_EQ(MusicManager::Get()->ul_VoiceFlag, 0u);
}

TEST_F(Voices, AnInterruptCutsTheSpeakerOrGoesBeforeTheWaitingLine) {
    Start();
    CVoiceManager::QueueVoice(nullptr, kLoopId, 0, 0.0f);
    Frame(10);
    int32_t first = Current().l_Instance;
    ASSERT_TRUE(RUXA_IsSoundPlaying(first));
    EXPECT_EQ(MusicManager::Get()->ul_VoiceFlag, 1u);
    CVoiceManager::QueueVoice(nullptr, kShort, 1, 0.0f);
    Frame(100);  // the cut's 0.03 s fade, then the new line
    EXPECT_FALSE(RUXA_IsSoundPlaying(first));
    EXPECT_EQ(Current().ul_Event, uint32_t{kShort});
    EXPECT_TRUE(RUXA_IsSoundPlaying(Current().l_Instance));
    Frame(700);
    // A line waiting for its delay: the interrupt speaks before it.
    CVoiceManager::QueueVoice(nullptr, kLoopId, 0, 5.0f);
    Frame(10);
    EXPECT_EQ(CVoiceManager::GetQueueState(), 3);
    CVoiceManager::QueueVoice(nullptr, kShort, 1, 0.0f);
    Frame(10);
    EXPECT_EQ(Current().ul_Event, uint32_t{kShort});
    EXPECT_EQ(CVoiceManager::GetQueueState(), 1);
    EXPECT_EQ(V().ast_Requests[(V().l_Current + 1) % VOICE_C_RingSize].ul_Event, uint32_t{kLoopId});
}

TEST_F(Voices, OldRequestsExpireAndRemovedObjectsLoseTheirs) {
    Start();
    TestObject a(0, 0, 0), b(1, 0, 0);
    CVoiceManager::QueueVoice(a.o, kShort, 0, 0.0f);
    CVoiceManager::QueueVoice(b.o, kShort, 0, 100.0f);
    CVoiceManager::QueueVoice(a.o, kShort, 0, 0.0f);
    Frame(700);
    EXPECT_EQ(V().l_Current, 1);  // b's line waits
    // a's second line goes; the first, already said, too.
    CVoiceManager::RemoveObject(a.o);
    EXPECT_EQ(V().l_Current, 0);
    EXPECT_EQ(V().l_Write, 1);
    EXPECT_EQ(Current().pst_Object, b.o);
    // A said line more than 13 s old lying before the current one is dropped.
    CVoiceManager::QueueVoice(a.o, kShort, 1, 0.0f);
    Frame(700);
    EXPECT_EQ(V().l_Tail, 0);
    TIM_gf_CurrentTime += 14.0f;
    Frame(10);
    EXPECT_EQ(V().l_Tail, 1);
    CVoiceManager::RemoveObject(b.o);
    EXPECT_EQ(V().l_Write, -1);
}

TEST_F(Voices, ARewindRestartsTheLineItFallsInto) {
    Start();
    TIM_gf_CurrentTime = 10.0f;
    CVoiceManager::QueueVoice(nullptr, kLoopId, 0, 0.0f);
    Frame(10);
    int32_t first = Current().l_Instance;
    ASSERT_TRUE(RUXA_IsSoundPlaying(first));
    TIM_gf_CurrentTime = 12.0f;
    CVoiceManager::QueueVoice(nullptr, kShort, 0, 0.0f);
    TIM_gull_CurrentTime = 11000000;  // back to 11 s: the second request was not made yet
    CVoiceManager::ResyncAfterRewind();
    EXPECT_EQ(V().l_Write, 1);
    EXPECT_EQ(V().l_Current, 0);
    EXPECT_NE(Current().l_Instance, first);
    EXPECT_TRUE(RUXA_IsSoundPlaying(Current().l_Instance));
    // Back to before the first request: nothing is left.
    TIM_gull_CurrentTime = 5000000;
    CVoiceManager::ResyncAfterRewind();
    EXPECT_EQ(V().l_Write, -1);
}

TEST_F(Voices, BanksAreReadyWhenResidentOrOnceTheirSetHasLoaded) {
    Start();
    const uint32_t events[2] = {kShort, 0};
    EXPECT_EQ(CVoiceManager::AddBank(nullptr, 4, 2, events, 1), 1u);
    EXPECT_EQ(CVoiceManager::AddBank(nullptr, 5, 2, events, 0), 2u);
    EXPECT_EQ(CVoiceManager::IsBankReady(4), 1);
    EXPECT_EQ(CVoiceManager::IsBankReady(5), 0);
    EXPECT_EQ(CVoiceManager::IsBankReady(6), 0);
    CVoiceManager::LoadBank(5);
    EXPECT_EQ(V().apst_Banks[1]->ul_State, 2u);
    for (int i = 0; i < 1000 && SND_fn_lGetBankSetLoadState(V().apst_Banks[1]->pst_Request) != 3; ++i)
        SND_fn_vUpdateBankManager();
    EXPECT_EQ(CVoiceManager::IsBankReady(5), 0);
    CVoiceManager::Update();
    EXPECT_EQ(CVoiceManager::IsBankReady(5), 1);
    // An entry 0 or past the bank plays nothing; a good one is queued.
    CVoiceManager::PlayVoice(nullptr, 5, 1, 0, 0.0f);
    CVoiceManager::PlayVoice(nullptr, 5, 2, 0, 0.0f);
    EXPECT_EQ(V().l_Write, -1);
    CVoiceManager::PlayVoice(nullptr, 5, 0, 0, 0.0f);
    EXPECT_EQ(V().l_Write, 1);
    // A 20th bank is refused; removal moves the last one into the gap.
    for (uint32_t id = 10; id < 27; ++id) CVoiceManager::AddBank(nullptr, id, 2, events, 1);
    EXPECT_EQ(CVoiceManager::AddBank(nullptr, 99, 2, events, 1), 20u);
    CVoiceManager::RemoveBank(4);
    EXPECT_EQ(V().ul_BankCount, 18u);
    EXPECT_EQ(V().apst_Banks[0]->ul_BankId, 26u);
}

}  // namespace
