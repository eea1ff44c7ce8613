/*
 * Checks how a sound's parameters become the level, pan and angle a microphone hears, how a
 * priority manager shares two renderer voices, and how a buffer cache orders and hands back its
 * buffers. The voice tests put FakeRenderer in the renderer's place: the manager calls the
 * functions from FakeOps, which reach the fixture's renderer through the global g_renderer.
 * Loudness is chosen by distance from a microphone at the origin. Microphone and maths state
 * outlives a test, so both fixtures reset it in SetUp.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "Extern/Ruxa/engine/common/src/sndmicro.h"
#include "Extern/Ruxa/engine/common/src/sndvoicepri.h"
#include "Extern/Ruxa/engine/common/src/sndres.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "Sound/SoundTestSupport.h"

namespace {

// Fixed point with 16 fraction bits: the tests divide by 65536.0 to read a value back, so R(1.5)
// is 98304.
SndReal R(double v) { return SndRealFrom(v); }

// Front points along +z and side along +x, with the position left at zero. A sound's x therefore
// decides its pan and its z whether it lies ahead or behind.
SND_tdst_MicroVectors AtOrigin() {
    SND_tdst_MicroVectors v{};
    v.stFront = {0, 0, SND_C_ONE};
    v.stSide = {SND_C_ONE, 0, 0};
    return v;
}

// A 3D sound heard by the microphone `m` at `position`.
SND_tdst_SoundParams Heard(const SND_tdst_Microphone* m, SND_tdst_Vector position) {
    SND_tdst_SoundParams p{};
    p.rPitch = SND_C_ONE;
    // 64 is the centre, and the pan that stays when no microphone converts the sound.
    p.ulPan = 64;
    p.stPosition = position;
    p.ulMicroCount = 1;
    // The entry is enabled even for a null `m`: its address is then 0, which is how a test gets a
    // 3D sound without a microphone.
    p.ast_Micro[0] = {m ? plat::ToEngineAddress(m) : 0, 1};
    return p;
}

class SoundMicrophones : public ::testing::Test {
protected:
    void SetUp() override {
        snd::ResetMicrophonesForTests();
        snd::ResetMathsForTests();
    }
    void TearDown() override { snd::ResetMicrophonesForTests(); }
    soundtest::ErrorLog log_;
};

TEST_F(SoundMicrophones, TwoDimensionalSoundsKeepTheirOwnValues) {
    SND_tdst_SoundParams p{};
    p.rPitch = R(1.5);
    p.rVolume = R(-6);
    p.ulPan = 20;
    p.ulFlags = SND_C_PARAM_2D;
    SND_tdst_PrivSndPar out{};
    // Set beforehand so that the 0 expected below proves the conversion writes this field.
    out.ucDolby = 99;
    SND_fn_vSndParToPrivSndPar(&p, &out, SND_C_MODE_PAN_DOLBY);
    EXPECT_EQ(out.rPitch, R(1.5));
    EXPECT_EQ(out.rLevel, R(-6));
    EXPECT_EQ(out.ucPan, 20);
    EXPECT_EQ(out.ucDolby, 0);
    EXPECT_EQ(out.ulMode, SND_C_MODE_PAN_DOLBY);
    SND_fn_vSndParToPrivSndPar(&p, &out, 7);  // another mode keeps the record's
    EXPECT_EQ(out.ulMode, SND_C_MODE_PAN_DOLBY);
    EXPECT_EQ(SND_fn_rGetNormeSxd(&p), 0);
}

// The conversion runs twice and the message must be logged once. The sound still gets usable
// values: centre pan, unchanged level and pitch, while its norm reads as the minimum level.
TEST_F(SoundMicrophones, WithoutMicrophoneWarnsOnce) {
    SND_tdst_SoundParams p = Heard(nullptr, {R(3), 0, 0});
    SND_tdst_PrivSndPar out{};
    SND_fn_vSndParToPrivSndPar(&p, &out, SND_C_MODE_PAN);
    SND_fn_vSndParToPrivSndPar(&p, &out, SND_C_MODE_PAN);
    EXPECT_EQ(log_.Count("You should define a microphone to play a 3D Sound"), 1u);
    EXPECT_EQ(out.ucPan, 64);
    EXPECT_EQ(out.rLevel, 0);
    EXPECT_EQ(out.rPitch, SND_C_ONE);
    EXPECT_EQ(SND_fn_rGetNormeSxd(&p), SND_C_MIN_DB);
}

TEST_F(SoundMicrophones, ConvertsThroughTheFirstMicrophone) {
    SND_tdst_Microphone* m = SND_fn_pNewMicrophone(nullptr);  // no vectors yet: inactive
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(SND_fn_lGetNumberOfMicrophones(), 1);
    SND_tdst_SoundParams p = Heard(m, {R(1), 0, 0});
    p.rVolume = R(-2);
    p.rPitch = R(0.5);
    SND_tdst_PrivSndPar out{};
    SND_fn_vSndParToPrivSndPar(&p, &out, SND_C_MODE_PAN);
    // A microphone without vectors converts nothing: the sound keeps its own pan, volume and
    // pitch.
    EXPECT_EQ(out.ucPan, 64);
    EXPECT_EQ(out.rLevel, R(-2));
    EXPECT_EQ(out.rPitch, R(0.5));

    SND_tdst_MicroVectors v = AtOrigin();
    SND_fn_vSetMicrophone(m, &v);
    struct Case {
        SND_tdst_Vector position;
        uint32_t mode;
        uint8_t pan;
        uint32_t angle;
        double level;
    };
    // Levels are the sound's own volume of -2 plus the loss over distance: at two metres -2 - 12 =
    // -14. The mode decides which of pan and angle is compared; the other column is a filler 0.
    const Case cases[] = {
        {{R(1), 0, 0}, SND_C_MODE_PAN, 128, 0, -2 - 5.93},   // right, one metre: ratio 2 of 0.5
        {{-R(1), 0, 0}, SND_C_MODE_PAN, 0, 0, -2 - 5.93},
        {{0, 0, R(0.25)}, SND_C_MODE_ANGLE, 0, 0, -2.0},     // straight ahead
        {{R(2), 0, 0}, SND_C_MODE_ANGLE, 0, 90, -2 - 12.0},  // on the side-vector side
        {{0, 0, -R(2)}, SND_C_MODE_ANGLE, 0, 180, -2 - 12.0},
    };
    for (const auto& c : cases) {
        p.stPosition = c.position;
        SND_fn_vSndParToPrivSndPar(&p, &out, c.mode);
        EXPECT_NEAR(out.rLevel / 65536.0, c.level, 0.02) << c.position.x << "," << c.position.z;
        if (c.mode == SND_C_MODE_PAN) EXPECT_EQ(out.ucPan, c.pan);
        else EXPECT_EQ(out.ulAngle, c.angle);
    }
    // A stereo sample asked in mode 1 is converted in mode 0 and centred
    // when it may not pan.
    p.stPosition = {R(1), 0, 0};
    // The last argument says whether the sample may pan: with 0 the pan is 64, with 1 the same
    // position gives 128, fully to the side.
    SND_fn_vBestConvertionForSndParToPrivSndPar(&p, &out, SND_C_MODE_PAN_DOLBY, 2, true, 0);
    EXPECT_EQ(out.ulMode, SND_C_MODE_PAN);
    EXPECT_EQ(out.ucPan, 64);
    SND_fn_vBestConvertionForSndParToPrivSndPar(&p, &out, SND_C_MODE_PAN_DOLBY, 2, true, 1);
    EXPECT_EQ(out.ucPan, 128);
    // A disabled entry leaves the sound unheard by the microphone.
    p.ast_Micro[0].ulEnabled = 0;
    EXPECT_EQ(SND_fn_rGetNormeSxd(&p), SND_C_MIN_DB);
    SND_fn_vDeleteMicrophone(m);
    EXPECT_EQ(SND_fn_lGetNumberOfMicrophones(), 0);
}

// ---------------------------------------------------------------- voices

// A renderer whose voices the test ends by hand.
struct FakeRenderer {
    // Ids start at 100, so they cannot be mistaken for the -1 of an entry without a voice.
    int32_t next = 100;
    // A paused voice stays in `playing`; `paused` merely marks it.
    std::set<int32_t> playing, paused;
    // Filled by the stop operation alone, so a voice taken by the manager can be told from one the
    // test ended by erasing it from `playing`.
    std::vector<int32_t> stopped;
};
// The operations are plain function pointers and their lambdas capture nothing, so they need this
// global. It must be set before the manager starts a voice.
FakeRenderer* g_renderer = nullptr;

SND_tdst_VoiceOperations FakeOps() {
    SND_tdst_VoiceOperations ops{};
    ops.pfn_lStart = [](SND_tdst_BinRes*, const SND_tdst_SoundParams*, int32_t) {
        g_renderer->playing.insert(g_renderer->next);
        return g_renderer->next++;
    };
    ops.pfn_bUpdate = [](int32_t v, const SND_tdst_SoundParams*) { return int32_t{g_renderer->playing.count(v) != 0}; };
    ops.pfn_vPause = [](int32_t v) { g_renderer->paused.insert(v); };
    // Answers 1 only if the voice was paused, which lets a test see that both pause and resume got
    // here.
    ops.pfn_lResume = [](int32_t v) { return int32_t{g_renderer->paused.erase(v) != 0}; };
    ops.pfn_vStop = [](int32_t v) {
        g_renderer->playing.erase(v);
        g_renderer->stopped.push_back(v);
    };
    ops.pfn_rValue = [](int32_t) { return SND_C_ONE; };
    ops.pfn_bStillPlaying = [](int32_t v) { return int32_t{g_renderer->playing.count(v) != 0}; };
    return ops;
}

// Gives each test a microphone at the origin and a manager with one group and a budget of two
// voices.
class SoundVoiceManager : public ::testing::Test {
protected:
    void SetUp() override {
        snd::ResetMicrophonesForTests();
        snd::ResetMathsForTests();
        g_renderer = &renderer_;
        // A static member keeps its value from one test to the next, so it has to be set again
        // here.
        looping_ = true;
        SND_tdst_MicroVectors v = AtOrigin();
        mic_ = SND_fn_pNewMicrophone(&v);
        SND_tdst_VoiceOperations ops = FakeOps();
        ASSERT_TRUE(SND_fn_bInitVoicePriorityManagerOneGroup(&m_, &ops, 2));
    }
    void TearDown() override {
        while (m_.pFirst) SND_fn_vRemoveManagedVoice(&m_, reinterpret_cast<SND_tdhManagedVoice>(m_.pFirst));
        // The groups go after the last managed voice. g_renderer is cleared at the very end
        // because the fake operations dereference it.
        SND_fn_vFreeVoiceGroups(&m_);
        snd::ResetMicrophonesForTests();
        g_renderer = nullptr;
    }
    // A voice at a distance along x: 0.25 is 0 dB, 1 about -6, 2 about -12.
    SND_tdhManagedVoice Add(double distance, int32_t priority = 0) {
        SND_tdst_SoundParams p = Heard(mic_, {R(distance), 0, 0});
        // The voices play a sample that waits for a voice while it loops.
        sample_.ulType = SND_C_TYPE_SAMPLE;
        // sample_ is shared by all the voices of a test, so this also changes the flag for those
        // added earlier.
        sample_.stSample.ulLoop = looping_ ? 1 : 0;
        return SND_fn_hAddManagedVoice(&m_, &sample_, &p, priority);
    }
    // The handle is the entry's address. A refused Add returns -1, which must not be passed here.
    static int32_t VoiceOf(SND_tdhManagedVoice h) { return reinterpret_cast<SND_tdst_ManagedVoice*>(h)->lVoice; }

    static inline bool looping_ = true;
    SND_tdst_BinRes sample_{};
    FakeRenderer renderer_;
    SND_tdst_Microphone* mic_ = nullptr;
    SND_tdst_VoicePriorityManager m_{};
};

// The quiet sound is added first and gets a voice, then loses it when the third sound exceeds the
// budget of two.
TEST_F(SoundVoiceManager, TheLoudestPlayAndALoopingSampleWaits) {
    SND_tdhManagedVoice quiet = Add(2.0), loud = Add(0.25), middle = Add(1.0);
    ASSERT_NE(quiet, -1);
    EXPECT_NE(VoiceOf(loud), -1);
    EXPECT_NE(VoiceOf(middle), -1);
    EXPECT_EQ(VoiceOf(quiet), -1);  // waits: the quietest, over the budget
    // Adding the loud ones took the quiet one's voice.
    EXPECT_EQ(renderer_.stopped.size(), 1u);
    // The loud voice ends; the waiting one starts at the next arbitration.
    renderer_.playing.erase(VoiceOf(loud));
    EXPECT_FALSE(SND_fn_bIsManagedVoiceAlive(&m_, loud));
    SND_fn_vArbitrateVoices(&m_);
    EXPECT_NE(VoiceOf(quiet), -1);
    EXPECT_TRUE(SND_fn_bIsManagedVoiceAlive(&m_, quiet));
}

// The first two sounds fill the budget. The third is the quietest and its sample does not loop, so
// no entry is kept for it and the count stays 2.
TEST_F(SoundVoiceManager, AVoiceThatCannotWaitIsRefused) {
    looping_ = false;
    Add(0.25);
    Add(1.0);
    EXPECT_EQ(Add(2.0), -1);
    EXPECT_EQ(m_.ulCount, 2u);
}

TEST_F(SoundVoiceManager, InaudibleVoicesLoseTheirVoice) {
    SND_tdhManagedVoice v = Add(0.25);
    ASSERT_NE(VoiceOf(v), -1);
    // 30000 still fits a value with 16 fraction bits, whose limit is just under 32768.
    SND_tdst_SoundParams far = Heard(mic_, {R(30000), 0, 0});  // beyond -48 dB
    ASSERT_TRUE(SND_fn_bUpdateManagedVoice(&m_, v, &far));
    // The update passes on the new position; the voice is expected to be gone after this
    // arbitration.
    SND_fn_vArbitrateVoices(&m_);
    EXPECT_EQ(VoiceOf(v), -1);
    // The fake renderer answers one for any voice, so minus one shows that the entry has none.
    EXPECT_EQ(SND_fn_lGetManagedVoiceValue(&m_, v), SND_C_MINUS_ONE);
}

// Priority goes before loudness: at 2.0 the urgent sound is the quietest of the three, yet it
// takes the voice of b, the quieter of the two with priority 0.
TEST_F(SoundVoiceManager, HigherPriorityTakesTheLowestEntrysVoice) {
    SND_tdhManagedVoice a = Add(0.25), b = Add(1.0);
    // Read before the urgent sound is added, since b's entry holds -1 afterwards.
    int32_t b_voice = VoiceOf(b);
    SND_tdhManagedVoice urgent = Add(2.0, 5);
    EXPECT_NE(VoiceOf(urgent), -1);
    EXPECT_NE(VoiceOf(a), -1);
    EXPECT_EQ(VoiceOf(b), -1);
    EXPECT_EQ(renderer_.stopped, std::vector<int32_t>{b_voice});
    EXPECT_FALSE(SND_fn_bSetVoiceGroups(&m_, 4, nullptr, 0));  // refused while voices are managed
}

TEST_F(SoundVoiceManager, PausedWaitingVoicesAreNotStarted) {
    SND_tdhManagedVoice a = Add(0.25), b = Add(1.0), c = Add(2.0);
    SND_fn_vPauseManagedVoice(&m_, c);
    // Frees a voice that the waiting c would get if it were not paused.
    SND_fn_vRemoveManagedVoice(&m_, a);
    SND_fn_vArbitrateVoices(&m_);
    EXPECT_EQ(VoiceOf(c), -1);
    // c has no renderer voice to resume, hence -1. It just becomes eligible again, and the next
    // arbitration starts it.
    EXPECT_EQ(SND_fn_lResumeManagedVoice(&m_, c), -1);
    SND_fn_vArbitrateVoices(&m_);
    EXPECT_NE(VoiceOf(c), -1);
    SND_fn_vPauseManagedVoice(&m_, b);
    // b does have a voice, so its pause and resume go through to the renderer.
    EXPECT_EQ(renderer_.paused.count(VoiceOf(b)), 1u);
    EXPECT_EQ(SND_fn_lResumeManagedVoice(&m_, b), 1);
}

TEST(SoundBufferCache, NewestFirstAndTakenByKeyOrAge) {
    SND_tdst_BufferCache cache;
    SND_fn_vInitBufferCache(&cache, 1000);
    // The third number is the size, the fourth the tag and the fifth the key. The cache keeps
    // pointers to these locals.
    SND_tdst_CachedBuffer b1{0, 0, 300, 5, 11, {}}, b2{0, 0, 200, 9, 22, {}}, b3{0, 0, 100, 7, 33, {}},
        big{0, 0, 501, 1, 44, {}};
    EXPECT_TRUE(SND_fn_bBufferFitsCache(&cache, &b1));
    EXPECT_FALSE(SND_fn_bBufferFitsCache(&cache, &big));  // more than half the capacity
    SND_fn_vCacheInsertByTag(&cache, &b1);
    SND_fn_vCacheInsertByTag(&cache, &b2);
    SND_fn_vCacheInsertByTag(&cache, &b3);
    EXPECT_EQ(cache.ulUsed, 600u);
    EXPECT_EQ(cache.pFirst->pBuffer, &b2);  // tags 9, 7, 5
    // Sizes add up to 300 + 200 + 100 = 600. Taking key 33 leaves 500, and taking the lowest tag,
    // 5, leaves 200.
    EXPECT_EQ(SND_fn_pCacheTakeByKey(&cache, 33), &b3);
    EXPECT_EQ(SND_fn_pCacheTakeByKey(&cache, 99), nullptr);
    EXPECT_EQ(SND_fn_pCacheTakeOldest(&cache), &b1);
    EXPECT_EQ(cache.ulUsed, 200u);
    SND_fn_vEnableBufferCache(&cache, false);
    EXPECT_EQ(SND_fn_pCacheTakeOldest(&cache), nullptr);
    EXPECT_FALSE(SND_fn_bBufferFitsCache(&cache, &b3));
    SND_fn_vEnableBufferCache(&cache, true);
    SND_fn_vEmptyBufferCache(&cache);
    EXPECT_EQ(cache.ulCount, 0u);
    EXPECT_EQ(cache.ulUsed, 0u);
}

}  // namespace
