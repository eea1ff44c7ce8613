// Sound script functions over volumes, the microphone, music states, the
// music clock and voice lines: their "off" answers, and what they do with
// the sound layer started.
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"
#include "ScriptSound/SoundOnFixture.h"

namespace sndscript {
namespace {

using libtest::LibraryTest;

// Clears the sound flag for one test and puts the found value back afterwards, since the flag is a
// global that other tests read. The base set-up runs first and its tear-down last.
class SoundOff : public LibraryTest {
protected:
    void SetUp() override {
        LibraryTest::SetUp();
        saved_ = RUXA_gb_SoundOn;
        RUXA_gb_SoundOn = 0;
        // An arbitrary mark: the test can only tell that a refused play left the handle alone if
        // it holds something other than -1 beforehand.
        PCMenu_gl_VoiceHandle = 1234;
    }
    void TearDown() override {
        RUXA_gb_SoundOn = saved_;
        PCMenu_gl_VoiceHandle = -1;
        LibraryTest::TearDown();
    }
    uint8_t saved_ = 0;
};

TEST_F(SoundOff, EveryFunctionAnswersItsOffValue) {
    ASSERT_FALSE(RUXA_IsSoundOn());
    struct IntCase {
        std::string text;
        int32_t expected;
    };
    // A play answers -1, its value for no instance, while other queries answer 0 or 1. 15846 gives
    // 1, the same answer it has with sound on when no voice line is waiting, so a script that
    // waits for it goes on.
    const IntCase ints[] = {
        {Int(2) + Int(kLong) + "func 15828\n", -1},
        {Int(3) + "func 15817\n", 0},
        {"func 15803\n", 1},
        {Int(1) + "func 15835\n", -1},
        {Int(1) + "func 15836\n", -1},
        {Int(1) + Int(kLong) + "func 15837\n", -1},
        {Int(kLong) + "func 15839\n", -1},
        {Int(kVoiceBank) + "func 15850\n", 0},
        {"func 15846\n", 1},
    };
    for (const IntCase& c : ints) EXPECT_EQ(RunInt(c.text), c.expected) << c.text;
    // A voice play refused while sound is off still names the front-end handle.
    EXPECT_EQ(PCMenu_gl_VoiceHandle, 1234);
    for (const std::string& text : {Int(0) + "func 15807\n", Int(0) + "func 15809\n", Int(0) + "func 15811\n"}) {
        Run(object, text);
        EXPECT_FLOAT_EQ(objtest::TopFloat(), 0.0f) << text;
    }
    // These calls leave no result. Each must still take its own arguments off the stack when it
    // does nothing, or the values left behind would shift what later nodes read.
    const std::string none[] = {
        Int(0) + Float(-6) + "func 15808\n",         Int(0) + Float(-6) + "func 15810\n",
        Int(0) + "func 15820\n",                     Int(7) + Float(-6) + "func 15812\n",
        Float(0.5f) + "func 15815\n",                Float(1) + Float(2) + Int(0) + "func 15816\n",
        Float(0.5f) + Int(0) + "func 15840\n",       Int(2) + Float(0.5f) + Int(0) + "func 15841\n",
        Int(0) + "func 15804\n",                     ObjVar(object) + "func 15831\n",
        ObjVar(object) + ObjVar(object, 1) + Float(0.5f) + "func 15832\n",
        ObjVar(object) + "func 15833\n",             Int(6) + "func 15852\n",
        Int(kVoiceBank) + "func 15844\n",            Int(kVoiceBank) + "func 15847\n",
        Int(kVoiceBank) + "func 15848\n",            Int(kVoiceBank) + "func 15849\n",
        Int(kVoiceBank) + Int(0) + Int(0) + Float(0.1f) + "func 15845\n",
        Int(kShort) + Int(0) + Float(0.1f) + "func 15853\n",
        std::string("func 15851\n"),                 std::string("func 15854\n"),
    };
    for (const std::string& text : none) {
        Run(object, text);
        EXPECT_EQ(AI_gi_StackLevel, 0) << text;
    }
    // A bank add is refused: no voice manager exists without sound.
    EXPECT_EQ(AI_EvalFunc_SNDVoiceBankAdd_C(object, kVoiceBank, 0, nullptr), 0);
}

// ------------------------------------------------------------------ plays
TEST_F(SoundOn, DuringARewindOnlyTheForcedPlaySounds) {
    // The recorder closes the play gate when a rewind starts.
    RUXA_gb_PlayGate = 0;
    // The direct call and its node form go through the same gate, so both are refused with -1
    // while the forced call still gets a live instance.
    EXPECT_EQ(AI_EvalFunc_SNDEventPlay_C(object, 2, kLong), -1);
    EXPECT_EQ(RunInt(Int(2) + Int(kLong) + "func 15828\n"), -1);
    const int32_t forced = AI_EvalFunc_SNDEventPlayForced_C(object, 2, kLong);
    EXPECT_GT(forced, 0);
    EXPECT_TRUE(RUXA_IsSoundPlaying(forced));
    EXPECT_EQ(RunInt(Int(forced) + "func 15829\n"), 1);
    RUXA_gb_PlayGate = 1;
    EXPECT_GT(AI_EvalFunc_SNDEventPlay_C(object, 2, kLong2), 0);
}

TEST_F(SoundOn, TheKeptPlayOfAVoiceBecomesTheFrontEndVoiceHandle) {
    // The first argument decides: a play with 2 leaves the handle at -1, a play with 1 stores its
    // instance there.
    const int32_t effect = RunInt(Int(2) + Int(kLong) + "func 15828\n");
    EXPECT_GT(effect, 0);
    EXPECT_EQ(PCMenu_gl_VoiceHandle, -1);
    const int32_t voice = RunInt(Int(1) + Int(kShort) + "func 15828\n");
    EXPECT_GT(voice, 0);
    EXPECT_EQ(PCMenu_gl_VoiceHandle, voice);
    EXPECT_TRUE(RUXA_IsSoundPlaying(PCMenu_gl_VoiceHandle));
    Frame(1000);
    EXPECT_FALSE(RUXA_IsSoundPlaying(PCMenu_gl_VoiceHandle));  // the menus may speak again
}

TEST_F(SoundOn, AllStopStopsEveryInstance) {
    const int32_t a = AI_EvalFunc_SNDEventPlay_C(object, 2, kLong);
    // Different first arguments, so the stop has to reach across both kinds. The pieces last 30 s
    // and can't end by themselves within the 50 ms below.
    const int32_t b = AI_EvalFunc_SNDEventPlay_C(object, 0, kLong2);
    ASSERT_TRUE(RUXA_IsSoundPlaying(a) && RUXA_IsSoundPlaying(b));
    Run(nullptr, Float(0.0f) + Int(0) + "func 15840\n");
    Frame(50);
    EXPECT_FALSE(RUXA_IsSoundPlaying(a));
    EXPECT_FALSE(RUXA_IsSoundPlaying(b));
}

// ------------------------------------------------------------------ volumes, blend, microphone
TEST_F(SoundOn, VolumesGoThroughToTheirLines) {
    Run(nullptr, Int(1) + Float(-6.0f) + "func 15808\n");
    Run(nullptr, Int(1) + "func 15807\n");
    EXPECT_FLOAT_EQ(objtest::TopFloat(), -6.0f);
    // Family 7 sets the type volume of all three families.
    Run(nullptr, Int(7) + Float(-3.0f) + "func 15812\n");
    for (int family : {0, 1, 2}) {
        Run(nullptr, Int(family) + "func 15811\n");
        EXPECT_FLOAT_EQ(objtest::TopFloat(), -3.0f) << family;
    }
    // This pair works on the object the nodes run on, unlike the calls above, which run with no
    // object. 15820 then brings the volume back to 0.
    Run(object, Int(2) + Float(-9.0f) + "func 15810\n");
    Run(object, Int(2) + "func 15809\n");
    EXPECT_FLOAT_EQ(objtest::TopFloat(), -9.0f);
    Run(object, Int(2) + "func 15820\n");
    Run(object, Int(2) + "func 15809\n");
    EXPECT_FLOAT_EQ(objtest::TopFloat(), 0.0f);
}

TEST_F(SoundOn, TheMasterFadeBlendsThePitchInputToItsTargetOverItsDuration) {
    // The blend starts from 1.0 and moves in a straight line: after 1 s of 2 it is 1.0 - 0.5 * 0.5
    // = 0.75, after 2 s it is at 0.5.
    Run(nullptr, Float(0.5f) + Float(2.0f) + "func 15838\n");
    EXPECT_FLOAT_EQ(RUXA_GetPitchBlend(), 1.0f);
    const float saved = TIM_gf_FrameTime;
    // The frame time is set by hand so that one update counts as a full second; the old value goes
    // back at the end because it is global.
    TIM_gf_FrameTime = 1.0f;
    RUXA_UpdatePitchBlend();
    EXPECT_FLOAT_EQ(RUXA_GetPitchBlend(), 0.75f);  // half way in 2 s
    RUXA_UpdatePitchBlend();
    EXPECT_FLOAT_EQ(RUXA_GetPitchBlend(), 0.5f);
    TIM_gf_FrameTime = saved;
}

TEST_F(SoundOn, TheMicrophoneFollowsTheObjectsGiven) {
    OBJ_tdst_GameObject* other = Make(objtest::kBase);
    Run(nullptr, ObjVar(object) + ObjVar(other, 1) + Float(0.25f) + "func 15832\n");
    const MicrophoneManager* m = MicrophoneManager_Get();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->pst_A, object);
    EXPECT_EQ(m->pst_B, other);
    EXPECT_FLOAT_EQ(m->f_Factor, 0.25f);
    // Giving a single object also clears the second one, so no blend with an earlier partner
    // remains. The orientation call below sets its own field.
    Run(nullptr, ObjVar(other) + "func 15831\n");
    EXPECT_EQ(m->pst_A, other);
    EXPECT_EQ(m->pst_B, nullptr);
    Run(nullptr, ObjVar(object) + "func 15833\n");
    EXPECT_EQ(m->pst_Orientation, object);
}

// ------------------------------------------------------------------ music
TEST_F(SoundOn, TheMusicStateIsNoneOnceItsEventHasEnded) {
    // 15855 names the state only while its event sounds. The short piece is over after 0.2 s, and
    // the answer then goes from 0 to 7, the value for no state.
    const int32_t h = Int32(Int(0) + Int(kShort) + "func 15837\n");
    EXPECT_GT(h, 0);
    EXPECT_EQ(Int32("func 15855\n"), 0);
    Frame(1000);
    EXPECT_EQ(Int32("func 15855\n"), 7);
    // State 1 switched to plays its own event.
    Int32(Int(1) + Int(kLong) + "func 15837\n");
    EXPECT_GT(Int32(Int(1) + "func 15835\n"), 0);
    EXPECT_EQ(Int32("func 15855\n"), 1);
}

TEST_F(SoundOn, TheMusicClockSetEveryFrameMakesEachFrameAsLongAsTheMusicMoved) {
    PCTimer_Init();
    TIM_gf_TimeFactor = 1.0f;
    uint64_t now = 0;
    // The first measurement at 0 gives the timer its starting point, so that later ones yield
    // differences.
    PCTimer_UpdateWithMeasured(now);
    EXPECT_GT(Int32(Int(6) + Int(kTone) + "func 15837\n"), 0);  // state 6 plays at once
    // The tone lasts 2 s. These 300 ms and the 400 ms stepped in the loop end at 0.7 s, so the
    // music can't run out during the checks.
    Frame(300);  // under way
    Run(nullptr, "func 15856\n");
    // Both clocks start equal, so the first pass measures only its own 100 ms and not the time
    // already played.
    TIM_gf_MusicClockPrev = TIM_gf_MusicClock;
    const float start = TIM_gf_MusicClock;
    ASSERT_GT(start, 0.0f);
    // Frames of 100 ms of music, and one in which the music stood still.
    for (uint32_t step : {100u, 100u, 0u, 200u}) {
        Frame(step);
        Run(nullptr, "func 15856\n");
        const float clock = TIM_gf_MusicClock, previous = TIM_gf_MusicClockPrev;
        ASSERT_GT(clock, 0.0f);
        now += 16000;  // the real time the frame took, which the music overrides
        PCTimer_UpdateWithMeasured(now);
        // Seconds become microseconds: 0.1 s gives about 100000. When the music stood still the
        // difference is 0 and the floor of 1000 applies, so the expected frame length is not zero.
        const auto moved = static_cast<int64_t>(static_cast<double>(clock - previous) * 1000000.0);
        EXPECT_EQ(TIM_gull_FrameDelta, static_cast<uint64_t>(std::max<int64_t>(moved, 1000))) << step;
        if (step == 0) EXPECT_EQ(TIM_gull_FrameDelta, 1000u);
        else EXPECT_NEAR(static_cast<double>(TIM_gull_FrameDelta), step * 1000.0, 1500.0) << step;
    }
    float position = 0;
    Run(nullptr, "func 15858\n");
    position = objtest::TopFloat();
    EXPECT_NEAR(position - start, 0.4f, 0.02f);
    // Without state-6 music the clock holds -1 and real time runs again.
    Run(nullptr, Int(6) + "func 15852\n");
    Frame(1500);
    Run(nullptr, "func 15856\n");
    EXPECT_FLOAT_EQ(TIM_gf_MusicClock, -1.0f);
    Run(nullptr, "func 15858\n");
    EXPECT_FLOAT_EQ(objtest::TopFloat(), -1.0f);
    now += 16000;
    PCTimer_UpdateWithMeasured(now);
    EXPECT_EQ(TIM_gull_FrameDelta, 16000u);
    Run(nullptr, "func 15857\n");
    EXPECT_FLOAT_EQ(TIM_gf_MusicClock, 0.0f);
}

// ------------------------------------------------------------------ voices
class Voices : public SoundOn {
protected:
    // Needs the sound layer started, as the base fixture does, because without sound there is no
    // manager to refer to.
    CVoiceManager& V() { return *CVoiceManager::Get(); }
    // Registers bank 5 with the events given, owned by the fixture's object.
    void AddBank(const std::vector<uint32_t>& events, int32_t count) {
        Run(object, Int(kVoiceBank) + Int(count) + Array(0, events) + Dot(object) + "func 15843\n");
        ASSERT_EQ(AI_gi_StackLevel, 0);
    }
    void PlayLine(int32_t line, int32_t mode = 0) {
        Run(object, Int(kVoiceBank) + Int(line) + Int(mode) + Float(0.0f) + "func 15845\n");
    }
};

TEST_F(Voices, ABankTakesNoMoreEventsThanTheArrayHolds) {
    // The script asks for 10 events but the array has 3, so the smaller number counts. The 0 in
    // the middle still takes up a line number.
    AddBank({kShort, 0, kLong}, 10);
    ASSERT_EQ(V().ul_BankCount, 1u);
    EXPECT_EQ(V().apst_Banks[0]->ul_Count, 3u);
    EXPECT_EQ(V().apst_Banks[0]->pst_Owner, object);
    EXPECT_EQ(V().apst_Banks[0]->ul_State, 0u);  // resident
    EXPECT_EQ(Int32(Int(kVoiceBank) + "func 15850\n"), 1);
    EXPECT_EQ(Int32(Int(kVoiceBank + 1) + "func 15850\n"), 0);
    Run(nullptr, Int(kVoiceBank) + "func 15844\n");
    EXPECT_EQ(V().ul_BankCount, 0u);
}

TEST_F(Voices, LinesPastTheListOrEmptyOrOfAnUnreadyBankPlayNothing) {
    AddBank({kShort, 0, kLong}, 3);
    // 3 is one past the last line, 1 is the empty entry and -1 is below the list.
    for (int32_t line : {3, 1, -1}) {
        PlayLine(line);
        EXPECT_EQ(Int32("func 15846\n"), 1) << line;
    }
    // A bank that is registered but not loaded: the line is dropped, the
    // game goes on.
    V().apst_Banks[0]->ul_State = 1;
    PlayLine(0);
    EXPECT_EQ(Int32("func 15846\n"), 1);
    V().apst_Banks[0]->ul_State = 0;
    PlayLine(0);
    EXPECT_EQ(Int32("func 15846\n"), 0);
}

TEST_F(Voices, StoppingTheCurrentLineKeepsItAtTheHeadSkippingMovesOn) {
    AddBank({kLong, kLong2}, 2);
    PlayLine(0);
    Frame(10);
    // The index is a place in the ring of requests, so the stop can be told from the skip: a stop
    // keeps the place and sets its instance to -1.
    const int32_t head = V().l_Current;
    const int32_t first = V().ast_Requests[head].l_Instance;
    ASSERT_TRUE(RUXA_IsSoundPlaying(first));
    Run(nullptr, "func 15854\n");
    EXPECT_EQ(V().l_Current, head);
    EXPECT_EQ(V().ast_Requests[head].l_Instance, -1);
    Frame(50);
    EXPECT_FALSE(RUXA_IsSoundPlaying(first));

    // The skip stops the speaker and the ring moves past it.
    Run(nullptr, Int(kLong2) + Int(0) + Float(0.0f) + "func 15853\n");
    Frame(20);
    // The place is read again, since the new request needn't sit where the first one did.
    const int32_t speaking = V().l_Current;
    const int32_t second = V().ast_Requests[speaking].l_Instance;
    ASSERT_TRUE(RUXA_IsSoundPlaying(second));
    Run(nullptr, "func 15851\n");
    Frame(50);
    EXPECT_FALSE(RUXA_IsSoundPlaying(second));
    EXPECT_EQ(Int32("func 15846\n"), 1);
}

}  // namespace
}  // namespace sndscript
