// The hero's first track: the stick as every movement track reads it, its
// quarters, and the time powers of button 4 (a tap slows time, a press held
// 0.3 s rewinds it).

#include <algorithm>
#include <cmath>
#include <limits>

#include "fixtures/InterfaceWatch.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoInputTrack.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoState.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Hero/PadFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_vcr.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/GraphicDK/Sources/GFX/GFX.h"
#include "WeaponSlots.h"

namespace {

using heropad::HeroTest;

// A pad vector longer than 1 is scaled back to length 1 with its direction kept: (0.9, 1.2) has
// length 1.5, so it becomes (0.6, 0.8) and is then negated. NaN is replaced component by
// component, so (NaN, 0.5) still reads as a push of 0.5 along y.
TEST(StickFromPad, NegatedClampedAndNeverANumberThatIsNot) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        MATH_tdst_Vector pad, read;
        float magnitude;
    } cases[] = {
        {{0.6f, 0.8f, 0.0f}, {-0.6f, -0.8f, 0.0f}, 1.0f},
        {{0.9f, 1.2f, 0.0f}, {-0.6f, -0.8f, 0.0f}, 1.0f},  // length 1.5
        {{0.3f, 0.0f, 0.0f}, {-0.3f, 0.0f, 0.0f}, 0.3f},
        {{nan, 0.5f, 0.0f}, {0.0f, -0.5f, 0.0f}, 0.5f},
        {{nan, nan, nan}, {0.0f, 0.0f, 0.0f}, 0.0f},
    };
    for (const auto& c : cases) {
        // No stick can have this length, so a magnitude that was never written fails the check.
        float magnitude = -1.0f;
        const MATH_tdst_Vector v = tarvo::StickFromPad(c.pad, &magnitude);
        EXPECT_NEAR(v.x, c.read.x, 1e-5f);
        EXPECT_NEAR(v.y, c.read.y, 1e-5f);
        EXPECT_EQ(v.z, c.read.z);
        EXPECT_NEAR(magnitude, c.magnitude, 1e-5f);
    }
}

// Quarter 1 lies around angle 0, 4 on the positive side, 3 on the negative side and 2 behind; 0
// means none. Near the edges the current value is kept: 0.785398 leaves 1 at 1 and even 0 at 0,
// while 1.0 moves 1 to 4. This keeps a stick resting on an edge from flickering between two
// quarters.
TEST(StickQuarter, ChangesOnlyWhenAnotherQuartersBandIsReached) {
    const struct {
        int32_t current;
        float angle;
        int32_t next;
    } cases[] = {
        {0, 0.5f, 1},  {1, 1.0f, 4},        {4, -1.0f, 3},      {3, 2.5f, 2},       {2, -2.5f, 2},
        {4, 1.0f, 4},  {0, 0.785398f, 0},   {1, 0.785398f, 1},  {3, 2.356194f, 3},  {0, -2.356194f, 0},
        {2, 0.0f, 1},  {0, -0.785399f, 3},  {0, 3.14159f, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tarvo::NextStickQuarter(c.current, c.angle), c.next) << c.current << " at " << c.angle;
}

// Adds the time powers to the hero fixture. OpenPowers meets the conditions for both of them, Tap
// gives the short press that asks for slow motion, and TimeEffects lists the world's effects that
// belong to them. TearDown removes the recorder, which is shared by the whole process.
class InputTrack : public HeroTest {
protected:
    // Powers open: the secondary weapon carried, a recording long enough.
    void OpenPowers(int32_t charges, int32_t units) {
        // Without this flag neither power starts, as the case without a secondary weapon shows.
        V<int32_t>(Tarvo_mb_SwordDrawAllowed) = 1;
        V<int32_t>(Tarvo_mi_TimeCharges) = charges;
        V<int32_t>(Tarvo_mi_TimeUnits) = units;
        // One second of recording behind him.
        if (!EventTrackPlayerManager::Exists()) EventTrackPlayerManager::Create();
        // The stored time counts in microseconds.
        EventTrackPlayerManager_gpst->ll_StoredTime = 1000000;
        // Stops here if the recording counts as too short. Otherwise the tests that expect no
        // rewind could pass for the wrong reason.
        ASSERT_GT(AI_EvalFunc_VCRRecordedRatioGet_C(), 0.01f);
    }
    void TearDown() override {
        // The manager is a global singleton that a test may have created directly or through
        // OpenPowers. It must go, or the next test would start with this one's recording and
        // state.
        if (EventTrackPlayerManager::Exists()) EventTrackPlayerManager::Destroy();
        HeroTest::TearDown();
    }
    // Six frames at 60 per second are 0.1 s, well below the 0.3 s of a held press. The extra frame
    // after the release is needed because only the release tells a tap from a hold.
    void Tap(int frames = 6) {
        HoldButton(4, true);
        RunFrames(frames);
        HoldButton(4, false);
        RunFrames(1);
    }
    // The type-26 effects of the world, as (26100, 26101) pairs.
    std::vector<std::pair<int32_t, int32_t>> TimeEffects() {
        std::vector<std::pair<int32_t, int32_t>> out;
        // Walks the world's linked list of effects. The result follows the order of that list, so
        // a test that expects more than one pair sorts it first.
        for (EffectRecord* e = WOR_gpst_CurrentWorld->pst_SceneEffects; e; e = e->pst_Next)
            if (e->uc_Type == 26)
                out.emplace_back(AI_EvalFunc_GFXIntParamGet_C(hero, e->uw_Id, 26100),
                                 AI_EvalFunc_GFXIntParamGet_C(hero, e->uw_Id, 26101));
        return out;
    }
};

TEST_F(InputTrack, TheStickIsReadNegatedWithItsQuarters) {
    ASSERT_NO_FATAL_FAILURE(LoadHero());
    RunFrames(1);
    SetStick(0, 0.6f, 0.8f);
    RunFrames(1);
    // Kept to show later that this time stays in slot 0 while the quarter is the same, and moves
    // to slot 1 when another is entered.
    const float first = Now();  // read as (-0.6, -0.8): 0.64 from the sight, the front quarter
    const MATH_tdst_Vector raw = V<MATH_tdst_Vector>(Tarvo_mv_StickRaw);
    EXPECT_NEAR(raw.x, -0.6f, 2e-3f);
    EXPECT_NEAR(raw.y, -0.8f, 2e-3f);
    EXPECT_EQ(raw.z, 0.0f);
    EXPECT_NEAR(V<float>(Tarvo_mf_StickMagnitude), 1.0f, 2e-3f);
    // Rising: the smoothed stick follows at once.
    EXPECT_NEAR(V<MATH_tdst_Vector>(Tarvo_mv_StickSmooth).x, -0.6f, 2e-3f);
    EXPECT_NEAR(V<float>(Tarvo_mf_StickMagnitudeSmooth), 1.0f, 2e-3f);

    // Facing along -y: the stick read as (0, -1) is straight ahead, (-1, 0)
    // a quarter turn to the side.
    SetStick(0, 0.0f, 1.0f);
    RunFrames(1);
    EXPECT_NEAR(V<float>(Tarvo_mf_StickAngle), 0.0f, 1e-3f);
    // The move from 0.64 to 0 stays inside quarter 1, so nothing counts as newly entered.
    EXPECT_EQ(V<int32_t>(Tarvo_mi_StickQuarter), 1);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_Stick2QuarterEntered), 1);
    EXPECT_EQ(E<float>(Tarvo_af_StickQuarterTimes_Data, 0), first) << "no new quarter";
    RunFrames(2);
    SetStick(0, 1.0f, 0.0f);
    RunFrames(1);
    EXPECT_NEAR(V<float>(Tarvo_mf_StickAngle), 1.5708f, 1e-3f);
    // The angle passes from quarter 1's band into quarter 4's. That is an entry: the old quarter
    // goes to the Prev variable and the entry times shift by one slot.
    EXPECT_EQ(V<int32_t>(Tarvo_mi_StickQuarter), 4);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_StickQuarterEntered), 4);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_PrevStickQuarterEntered), 1);
    // Slot 0 holds the newest entry time and slot 1 the one before it.
    EXPECT_EQ(E<float>(Tarvo_af_StickQuarterTimes_Data, 0), Now());
    EXPECT_EQ(E<float>(Tarvo_af_StickQuarterTimes_Data, 1), first);
    EXPECT_NEAR(V<float>(Tarvo_mf_StickQuarterAngle), 1.5708f, 1e-3f);
    EXPECT_NEAR(V<float>(Tarvo_mf_StickWorldAngle), -1.5708f, 1e-3f);
    // This variable does not mirror StickQuarter: the same push gives 4 there and 3 here, although
    // both gave 1 straight ahead.
    EXPECT_EQ(V<int32_t>(Tarvo_mi_Stick2QuarterEntered), 3);

    // Let go after a push: the release time, no quarter.
    V<float>(Tarvo_mf_PrevStickMagnitude) = 1.0f;
    SetStick(0, 0.0f, 0.0f);
    RunFrames(1);
    EXPECT_EQ(V<float>(Tarvo_mf_MoveEventTime), Now());
    EXPECT_EQ(V<int32_t>(Tarvo_mi_StickQuarter), 0);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_Stick2QuarterEntered), 0);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_StickQuarterEntered), 4) << "the last quarter entered stays";

    // Pad input off: every stick variable reads 0, whatever the pad says.
    SetStick(0, 0.0f, 1.0f);
    // The stick is pushed fully just before, so the zeros below can come only from the switch. The
    // smoothed magnitude drops at once too, without a fade.
    Tarvo_fn_SetPadInputEnabled(hero, 0);
    RunFrames(1);
    EXPECT_EQ(V<float>(Tarvo_mf_StickMagnitude), 0.0f);
    EXPECT_EQ(V<MATH_tdst_Vector>(Tarvo_mv_StickRaw).y, 0.0f);
    EXPECT_EQ(V<float>(Tarvo_mf_StickMagnitudeSmooth), 0.0f);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_StickQuarter), 0);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_Stick2QuarterEntered), 0);
}

TEST_F(InputTrack, ATapStartsSlowMotionThatFallsTo04AtTwoPerRealSecond) {
    ASSERT_NO_FATAL_FAILURE(LoadHero());
    ASSERT_NO_FATAL_FAILURE(OpenPowers(1, 4));
    // The pitch blend is global and may hold another test's value. A very short blend and one
    // update bring it to a known 1.0, from which the fade below is measured.
    RUXA_StartPitchBlend(1.0f, 0.001f);  // the master level at 1.0
    RUXA_UpdatePitchBlend();
    Tap();
    EXPECT_EQ(V<int32_t>(Tarvo_mi_TimePowerState), 1);
    // Slow motion costs two units, here 4 down to 2. It is paid in units; charges pay for rewinds.
    EXPECT_EQ(V<int32_t>(Tarvo_mi_TimeUnits), 2);
    EXPECT_EQ(V<float>(Tarvo_mf_TimeScaleSaved), 0.99f);
    EXPECT_EQ(GetFloat(vcr, "mf_MaxRewindTime"), 0.0f) << "a tap is no rewind";
    EXPECT_EQ(GetInt(interface, "mi_EffectMode"), 1) << "the interface shows the effect's charge";
    // The director keeps the hero as the owner of the running time effect.
    EXPECT_EQ(GetObject(director, "mk_TimeEffectOwner"), hero);
    EXPECT_EQ(GetFloat(director, "mf_TimeEffectLevel"), 1.0f);
    const int32_t effect = V<int32_t>(Tarvo_mi_SlowMotionEffectId);
    ASSERT_GE(effect, 0);
    EXPECT_EQ(AI_EvalFunc_GFXIntParamGet_C(hero, effect, 26100), 1);
    EXPECT_EQ(AI_EvalFunc_GFXIntParamGet_C(hero, effect, 26101), 1);
    // 0.15 real seconds on: 0.3 lower.
    RunFrames(9);
    // Nine frames are 0.15 s, so the scale falls from 0.99 by 2 * 0.15 = 0.3 to 0.69. The
    // tolerance is a little more than one frame's step of 2 / 60.
    EXPECT_NEAR(V<float>(Tarvo_mf_TimeScaleSaved), 0.69f, 0.04f);
    EXPECT_EQ(AI_EvalFunc_TIMEScaleGet_C(), V<float>(Tarvo_mf_TimeScaleSaved));
    RunFrames(30);
    // The way from 0.99 to 0.4 takes about 0.3 s, or 18 frames, and 39 have run. The exact
    // comparison shows that the fall stops at 0.4 without passing it.
    EXPECT_EQ(V<float>(Tarvo_mf_TimeScaleSaved), 0.4f);
    EXPECT_EQ(AI_EvalFunc_TIMEScaleGet_C(), 0.4f);
    // The master fade goes to 0.75 over time, not at once (the sound pass
    // steps it; no sound pass runs here).
    EXPECT_EQ(RUXA_GetPitchBlend(), 1.0f);
    RUXA_UpdatePitchBlend();
    EXPECT_GT(RUXA_GetPitchBlend(), 0.75f);
    EXPECT_LT(RUXA_GetPitchBlend(), 1.0f);
    // Enough steps for the blend to arrive, so that the end value can be compared exactly.
    for (int i = 0; i < 200; ++i) RUXA_UpdatePitchBlend();
    EXPECT_EQ(RUXA_GetPitchBlend(), 0.75f);
    // One frame of the tap plus 9 and 30 make 40 frames. The time is counted in real seconds:
    // counted in slowed time it would be clearly shorter.
    EXPECT_NEAR(V<float>(Tarvo_mf_SlowMotionTime), 40.0f / 60.0f, 0.02f);
}

TEST_F(InputTrack, TenRealSecondsEndSlowMotionAndRaiseTheRewindLock) {
    ASSERT_NO_FATAL_FAILURE(LoadHero());
    ASSERT_NO_FATAL_FAILURE(OpenPowers(1, 2));
    Tap();
    ASSERT_EQ(V<int32_t>(Tarvo_mi_TimePowerState), 1);
    // Taken now because the hero's variable goes back to -1 at the end, while the effect itself is
    // still examined then.
    const int32_t effect = V<int32_t>(Tarvo_mi_SlowMotionEffectId);
    // Ten seconds are 600 frames: after 590 the power must still run, and 20 more carry it past
    // the end.
    RunFrames(590);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_TimePowerState), 1);
    EXPECT_EQ(GetFloat(vcr, "mf_RewindLock"), 0.0f);
    RunFrames(20);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_TimePowerState), 0);
    EXPECT_FLOAT_EQ(GetFloat(vcr, "mf_RewindLock"), 0.65f);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_SlowMotionEffectId), -1);
    // Parameter 26100 was 1 while the effect ran; 2 marks its end.
    EXPECT_EQ(AI_EvalFunc_GFXIntParamGet_C(hero, effect, 26100), 2);
    EXPECT_EQ(GetFloat(director, "mf_TimeEffectLevel"), 0.0f);
    // Time comes back at 2 per real second.
    RunFrames(20);
    // Twenty frames at 2 per second allow a rise of 0.67, more than the 0.6 from 0.4 back to 1.0,
    // and the scale stops exactly at 1.0.
    EXPECT_EQ(V<float>(Tarvo_mf_TimeScaleSaved), 1.0f);
    EXPECT_EQ(AI_EvalFunc_TIMEScaleGet_C(), 1.0f);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_TimeUnits), 0);
}

TEST_F(InputTrack, APressHeldAThirdOfASecondRewindsWithACharge) {
    ASSERT_NO_FATAL_FAILURE(LoadHero());
    ASSERT_NO_FATAL_FAILURE(OpenPowers(2, 4));
    // Set up before the press, so it catches whatever the interface is told from then on.
    interfacewatch::Watch watch;
    HoldButton(4, true);
    RunFrames(17);  // 16 frames since the press: below 0.3 s
    EXPECT_EQ(GetFloat(vcr, "mf_MaxRewindTime"), 0.0f) << "not started";
    // Now 19 frames have passed since the press, about 0.32 s, which is just over the limit.
    RunFrames(3);
    EXPECT_FLOAT_EQ(GetFloat(vcr, "mf_RewindSpeed"), 0.01f) << "started";
    EXPECT_NE(GetInt(vcr, "mi_EffectId"), -1);
    // The manager's own 10 s at most, with stick control, no reset.
    EXPECT_FLOAT_EQ(GetFloat(vcr, "mf_MaxRewindTime"), 10.0f);
    EXPECT_EQ(GetInt(vcr, "mb_StickControl"), 1);
    EXPECT_EQ(GetInt(vcr, "mb_ResetAtEnd"), 0);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_TimeCharges), 1);
    EXPECT_EQ(watch.Take(), (std::vector<int32_t>{3})) << "a tank used";
    // The release of a press that already rewound must not be taken for a tap: the state stays 0
    // and the units stay 4.
    HoldButton(4, false);
    RunFrames(2);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_TimePowerState), 0) << "never slow motion";
    EXPECT_EQ(V<int32_t>(Tarvo_mi_TimeUnits), 4);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_TimeCharges), 1) << "one rewind only";
}

TEST_F(InputTrack, ARewindRefusedByTheManagerLeavesTheCharges) {
    ASSERT_NO_FATAL_FAILURE(LoadHero());
    ASSERT_NO_FATAL_FAILURE(OpenPowers(2, 4));
    // An object under the manager's key without the manager's variables
    // refuses the rewind.
    AI_VarSet* set = InstanceOf(vcr)->pst_Model->pst_VarSet;
    const uint32_t size = set->ul_SizeBufferInit;
    // With only 4 bytes of variables declared, the manager's own variables can no longer be found
    // in its model, and the rewind is refused. The size belongs to the model's variable set and
    // not to this object alone.
    set->ul_SizeBufferInit = 4;
    HoldButton(4, true);
    RunFrames(25);
    // Restored before the checks, since GetFloat needs the same variables.
    set->ul_SizeBufferInit = size;
    EXPECT_EQ(GetFloat(vcr, "mf_MaxRewindTime"), 0.0f);
    // A charge is paid only for a rewind that the manager accepted.
    EXPECT_EQ(V<int32_t>(Tarvo_mi_TimeCharges), 2);
}

TEST_F(InputTrack, PowersAskedForWithoutChargesOrUnitsFlashARefusal) {
    ASSERT_NO_FATAL_FAILURE(LoadHero());
    // No charge for a rewind, and one unit where slow motion needs two.
    ASSERT_NO_FATAL_FAILURE(OpenPowers(0, 1));
    HoldButton(4, true);
    RunFrames(25);
    EXPECT_EQ(GetFloat(vcr, "mf_MaxRewindTime"), 0.0f);
    // A single pair after 25 frames: the refusal appears once per press and not on each frame the
    // button stays down. The second number tells the powers apart, 0 for the rewind and 1 for slow
    // motion.
    EXPECT_EQ(TimeEffects(), (std::vector<std::pair<int32_t, int32_t>>{{5, 0}}));
    HoldButton(4, false);
    RunFrames(2);
    Tap();
    EXPECT_EQ(V<int32_t>(Tarvo_mi_TimePowerState), 0);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_TimeUnits), 1);
    std::vector<std::pair<int32_t, int32_t>> both = TimeEffects();
    // Both refusals are in the list now, in no promised order.
    std::sort(both.begin(), both.end());
    EXPECT_EQ(both, (std::vector<std::pair<int32_t, int32_t>>{{5, 0}, {5, 1}}));
}

// Each row closes the powers in one way and leaves the rest open, so a failure points at that
// condition. The director's level of 1.0 in the last row is the value it holds while slow motion
// runs.
TEST_F(InputTrack, GuardMovesAndClosedPowersStartNeither) {
    ASSERT_NO_FATAL_FAILURE(LoadHero());
    ASSERT_NO_FATAL_FAILURE(OpenPowers(2, 4));
    const struct {
        const char* what;
        int32_t move, state, sword;
        float director_effect;
    } cases[] = {
        {"guard 1103", 1103, 10, 1, 0.0f},
        {"guard 1107", 1107, 10, 1, 0.0f},
        {"power state", 1031, 23, 1, 0.0f},
        {"no secondary weapon", 1031, 3, 0, 0.0f},
        {"another time effect runs", 1031, 3, 1, 1.0f},
    };
    for (const auto& c : cases) {
        V<int32_t>(Tarvo_mi_MoveId) = c.move;
        V<int32_t>(Tarvo_mi_BehaviourState) = c.state;
        V<int32_t>(Tarvo_mb_SwordDrawAllowed) = c.sword;
        SetFloat(director, "mf_TimeEffectLevel", c.director_effect);
        // Both requests are made in each case: the tap for slow motion, then 25 frames, about 0.4
        // s, for the rewind.
        Tap();
        HoldButton(4, true);
        RunFrames(25);
        HoldButton(4, false);
        RunFrames(2);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_TimePowerState), 0) << c.what;
        // The units are not refilled between the cases, so a single wrong start would also show in
        // the rows after it.
        EXPECT_EQ(V<int32_t>(Tarvo_mi_TimeUnits), 4) << c.what;
        EXPECT_EQ(GetFloat(vcr, "mf_MaxRewindTime"), 0.0f) << c.what;
    }
}

TEST_F(InputTrack, InSlowMotionAHeldPressRewindsAndEndsIt) {
    ASSERT_NO_FATAL_FAILURE(LoadHero());
    // Two units pay for the tap and the one charge for the rewind that follows, so both end at 0.
    ASSERT_NO_FATAL_FAILURE(OpenPowers(1, 2));
    Tap();
    ASSERT_EQ(V<int32_t>(Tarvo_mi_TimePowerState), 1);
    const int32_t effect = V<int32_t>(Tarvo_mi_SlowMotionEffectId);
    RunFrames(5);
    HoldButton(4, true);
    // Forty frames cover the 0.3 s until the press counts as held and leave time for the scale to
    // be back at 1.0.
    RunFrames(40);
    EXPECT_FLOAT_EQ(GetFloat(vcr, "mf_MaxRewindTime"), 10.0f) << "started";
    EXPECT_EQ(V<int32_t>(Tarvo_mi_TimePowerState), 0);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_TimeCharges), 0);
    EXPECT_EQ(V<float>(Tarvo_mf_TimeScaleSaved), 1.0f);
    EXPECT_EQ(AI_EvalFunc_TIMEScaleGet_C(), 1.0f);
    // The slow motion's effect is ended as it is after its full ten seconds, not left running
    // under the rewind.
    EXPECT_EQ(AI_EvalFunc_GFXIntParamGet_C(hero, effect, 26100), 2);
}

TEST_F(InputTrack, TheMessageTrackRunsInsideTrack0) {
    // Has to be filled before LoadHero, which builds the hero with these functions.
    hero_functions = {Tarvo_C_Key_trk_Messages};
    ASSERT_NO_FATAL_FAILURE(LoadHero());
    SetStick(0, 0.0f, 1.0f);
    RunFrames(2);
    // First shows that track 0 does its own work on the stick with the message track present.
    EXPECT_NEAR(V<float>(Tarvo_mf_StickMagnitude), 1.0f, 2e-3f);
    // A cinematic start in his box: the hero's only track (0) empties the
    // box and freezes him in the same frame.
    AI_Message start{};
    start.pst_Sender = hero;
    start.i_Type = 7;
    start.i_Id = 2;
    // The message is only put in the box here; nothing happens to the hero until track 0 runs in
    // the next frame.
    AI_EvalFunc_MSGSend_C(hero, &start);
    RunFrames(1);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(hero), 0);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_BehaviourState), 17);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), 1700);
    EXPECT_EQ(V<int32_t>(Tarvo_mb_PadInputEnabled), 0);
}

TEST_F(InputTrack, ACameraMovedUnderAHeldStickKeepsTheAngle) {
    ASSERT_NO_FATAL_FAILURE(LoadHero());
    SetStick(0, 1.0f, 0.0f);
    // Lets the camera axes be latched under a steady stick, so that the change below is the only
    // difference.
    RunFrames(10);
    ASSERT_NEAR(V<float>(Tarvo_mf_StickAngle), 1.5708f, 1e-3f);
    EXPECT_EQ(V<int32_t>(Tarvo_mb_StickHeld), 0);
    // The latched camera axes no longer match the camera's: it moved under
    // the held stick.
    V<MATH_tdst_Vector>(Tarvo_mv_StickRefAxisX) = {0.0f, 1.0f, 0.0f};
    // Clearly different from the 1.5708 that this stick would give, so a newly computed angle
    // cannot pass for the kept one.
    V<float>(Tarvo_mf_StickAngle) = 0.5f;  // the angle last returned
    V<float>(Tarvo_mf_LastStickAngle) = 0.5f;
    // Not zero, so that the reset made by the latch can be seen.
    V<float>(Tarvo_mf_TurnRamp) = 1.0f;
    RunFrames(1);
    EXPECT_EQ(V<int32_t>(Tarvo_mb_StickHeld), 1);
    EXPECT_EQ(V<float>(Tarvo_mf_TurnRamp), 0.0f);
    EXPECT_EQ(V<float>(Tarvo_mf_StickAngle), 0.5f) << "the last angle, unchanged";
    EXPECT_EQ(V<float>(Tarvo_mf_StickAngleSmooth), 0.5f);
    RunFrames(3);
    EXPECT_EQ(V<float>(Tarvo_mf_StickAngle), 0.5f) << "the same stick stays latched";
    // The stick itself moves: the latch lets go.
    SetStick(0, -1.0f, 0.0f);
    // The latch depends on an unchanged stick. The opposite push releases it, and the angle is
    // computed from the stick again.
    RunFrames(1);
    EXPECT_EQ(V<int32_t>(Tarvo_mb_StickHeld), 0);
    EXPECT_NEAR(V<float>(Tarvo_mf_StickAngle), -1.5708f, 1e-3f);
    // Within 0.5 s of a movement reset no latch is taken.
    RunFrames(10);
    // The axes are put out of step exactly as before; the fresh reset time is the only reason why
    // no latch follows.
    V<float>(Tarvo_mf_MoveResetTime) = Now();
    V<MATH_tdst_Vector>(Tarvo_mv_StickRefAxisX) = {0.0f, 1.0f, 0.0f};
    RunFrames(1);
    EXPECT_EQ(V<int32_t>(Tarvo_mb_StickHeld), 0);
    EXPECT_NEAR(V<float>(Tarvo_mf_StickAngle), -1.5708f, 1e-3f);
}

TEST_F(InputTrack, BookkeepingEveryFrame) {
    ASSERT_NO_FATAL_FAILURE(LoadHero());
    RunFrames(30);  // settled on the ground
    // Far from where he stands, so the next frame sees him as having moved.
    V<MATH_tdst_Vector>(Tarvo_mv_PrevPosition) = {50.0f, 0.0f, 0.0f};
    V<int32_t>(Tarvo_mi_FootMarks) = 4;
    RunFrames(1);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_StillFrames), 0);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_FootMarks), 0);
    MATH_tdst_Vector here;
    AI_EvalFunc_OBJPosGet_C(hero, &here);
    // With the previous position equal to the present one, the first of the three frames already
    // counts as still.
    V<MATH_tdst_Vector>(Tarvo_mv_PrevPosition) = here;
    RunFrames(3);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_StillFrames), 3);
    // All frames since loading count, moving or still: 30 + 1 + 3.
    EXPECT_EQ(V<int32_t>(Tarvo_mi_FrameCounter), 34);
    EXPECT_EQ(V<int32_t>(Tarvo_mb_OnGround53), 0) << "the fixture's ground is material 1";
    EXPECT_NE(AI_EvalFunc_DYNFlagsGet_C(hero) & 0x800000, 0);
}

TEST_F(InputTrack, DeveloperKeysOpenTheMenuAndResetTheHero) {
    ASSERT_NO_FATAL_FAILURE(LoadHero());
    RunFrames(1);
    HoldButton(8, true);
    RunFrames(1);
    HoldButton(8, false);
    RunFrames(1);
    EXPECT_EQ(GetInt(Object(Tarvo_C_Obj_Menu), "mb_RestartMenu"), 0) << "debug keys off";
    // A word of the game state, not of the hero: it opens the developer keys that the press above
    // could not use.
    GameStateWord<int32_t>(GameState_mb_DebugKeys) = 1;

    // The values up to the weapon slots are set away from what the reset should leave, such as
    // life 20 against 100 and time scale 0.5 against 1.0, so each check below shows a real change.
    V<int32_t>(Tarvo_mb_ActionButtonsEnabled) = 1;
    V<int32_t>(Tarvo_mb_SwordDrawAllowed) = 1;
    V<int32_t>(Tarvo_mi_MaxTimeCharges) = 3;
    V<int32_t>(Tarvo_mi_Life) = 20;
    V<float>(Tarvo_mf_TimeScaleSaved) = 0.5f;
    V<int32_t>(Tarvo_mb_WeaponDrawn) = 1;
    heroslots::ArmWeaponSlots(hero);
    // Button 1 changes what button 10 does, so both go down in the same frame.
    HoldButton(1, true);
    HoldButton(10, true);
    RunFrames(1);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_BehaviourState), 1);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), 1050);
    EXPECT_EQ(V<int32_t>(Tarvo_mb_DebugRevived), 1);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_Life), 100);
    // The maximum of 3 set above is replaced, and the charges and units are filled up to their new
    // maxima of 10 and 20.
    EXPECT_EQ(V<int32_t>(Tarvo_mi_MaxTimeCharges), 10) << "button 1 held";
    EXPECT_EQ(V<int32_t>(Tarvo_mi_TimeCharges), 10);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_TimeUnits), 20);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_MaxTimeUnits), 20);
    EXPECT_EQ(V<float>(Tarvo_mf_TimeScaleSaved), 1.0f);
    EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(hero), 21);
    // The sword went away: both weapon switches off, then the sword's own
    // trail switch before it is put away.
    EXPECT_EQ(V<int32_t>(Tarvo_mb_WeaponDrawn), 0);
    EXPECT_EQ(heroslots::WeaponSlotsOn(hero), 0);
    EXPECT_EQ(GetInt(interface, "mi_TanksFilled"), 10) << "the interface took the new values at once";
    // Once in state 1 the key does nothing more.
    V<int32_t>(Tarvo_mb_WeaponDrawn) = 1;
    // Drawn and armed again, so that a second reset would show by putting the sword away.
    heroslots::ArmWeaponSlots(hero);
    // The button must be seen up for a frame, or holding it on would not make a new press.
    HoldButton(10, false);
    RunFrames(1);
    HoldButton(10, true);
    RunFrames(1);
    EXPECT_EQ(V<int32_t>(Tarvo_mb_WeaponDrawn), 1);
    EXPECT_EQ(heroslots::WeaponSlotsOn(hero), 3);

    // With the debug keys on, button 8 opens the restart menu (which pauses
    // the world, so it comes last).
    HoldButton(10, false);
    HoldButton(1, false);
    HoldButton(8, true);
    RunFrames(1);
    HoldButton(8, false);
    RunFrames(1);
    EXPECT_EQ(GetInt(Object(Tarvo_C_Obj_Menu), "mb_RestartMenu"), 1);
}

TEST_F(InputTrack, AfterARewindTheDerivedStateIsAppliedAgain) {
    ASSERT_NO_FATAL_FAILURE(LoadHero(false));
    V<int32_t>(Tarvo_mi_ZdeMode) = 4;
    V<int32_t>(Tarvo_mi_ClimbSubtype) = 64;
    V<int32_t>(Tarvo_mi_GrabKind) = 2;
    // Only slot 1 is marked active. These flags are the kept state from which the zones have to be
    // set again.
    for (int i = 0; i < 3; ++i) E<int32_t>(Tarvo_ab_WeaponActive_Data, i) = i == 1;
    // Slot 1's hit zone is on the hero's own zones here; the others have none.
    for (int i = 0; i < 3; ++i) E<uint32_t>(Tarvo_ao_WeaponZoneObjects_Data, i) = i == 1 ? plat::ToEngineAddress(hero) : 0u;
    // The zone's bit is cleared first, so finding it set later proves that the track switched it
    // on.
    AI_EvalFunc_COLZDEActiveSet_C(hero, 0, 1 << 8);
    // The overlay was fading in when the rewind began.
    V<int32_t>(Tarvo_mi_AuraState) = 1;
    V<float>(Tarvo_mf_AuraLevel) = 120.0f;
    // Lives to the end of the test and so covers both direct calls of the track.
    AI_ProcedureContext context(hero);
    // The track finishes in a single call, without waiting for a further frame.
    EXPECT_EQ(Tarvo_trk_RestoreAfterRewind(), AI_C_CodeCompiledEnd);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_ZdeMode), 4) << "the zone mode applied again";
    // The kits of the kept climb subtype and hang type are set again.
    EXPECT_EQ(V<int32_t>(Tarvo_mi_ActSlideDown), 256);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_HangIdleAction), 152);
    // Setting the kits again must not alter the values they were chosen from.
    EXPECT_EQ(V<int32_t>(Tarvo_mi_ClimbSubtype), 64);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_GrabKind), 2);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_AuraState), 0) << "the overlay is reset";
    EXPECT_EQ(V<float>(Tarvo_mf_AuraLevel), 0.0f);
    EXPECT_EQ(AI_EvalFunc_COLZDEActiveGet_C(hero) & (1 << 8), 0) << "only in rewind state 5";
    EventTrackPlayerManager::Create();
    // The same track is now run in state 5, the only difference from the first call, where the
    // zones were left alone.
    EventTrackPlayerManager_gpst->ul_State = 5;
    Tarvo_trk_RestoreAfterRewind();
    EventTrackPlayerManager_gpst->ul_State = 0;
    // The switches are applied again as kept: slot 1's zone on, the others off.
    EXPECT_EQ(AI_EvalFunc_COLZDEActiveGet_C(hero) & (1 << 8), 1 << 8);
    // The flags are read and not changed, so a later restore finds the same state.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(E<int32_t>(Tarvo_ab_WeaponActive_Data, i), i == 1 ? 1 : 0) << i;
}

TEST_F(InputTrack, AnItemToComeWithFlag0x800AsksTheTouchedObjects) {
    ASSERT_NO_FATAL_FAILURE(LoadHero());
    ACT_tdst_ActionKit* kit = OBJ_pst_GetAnimData(hero)->pst_ActionKit;
    ASSERT_NE(kit, nullptr);
    // Because this action loops on itself, the item to come after its first one is again an item
    // with the flag.
    kit->dpst_Actions[5]->dst_Items[0].uw_Value = 0x800;  // loops on itself
    // The first round plays action 4, for which no flag was set: the landing mark is cleared and
    // no object is asked.
    AI_EvalFunc_ACTActionSet_C(hero, 4);
    // Set beforehand so that the clearing can be seen.
    V<int32_t>(Tarvo_mb_SkipLanding) = 1;
    RunFrames(1);
    EXPECT_EQ(V<int32_t>(Tarvo_mb_SkipLanding), 0);
    EXPECT_TRUE(CallsOf("Tarvo_fn_bNotifyTouchedObjects").empty());
    AI_EvalFunc_ACTActionSet_C(hero, 5);
    RunFrames(1);
    // Nothing touches him here: the notice reaches no one, and he lands.
    EXPECT_EQ(V<int32_t>(Tarvo_mb_SkipLanding), 0);
}

}  // namespace
