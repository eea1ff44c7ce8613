// The in-game interface: the life bar and the heartbeat, the counted
// deactivation, the power cells, and the show window that keeps a still
// interface up for 10 s before it fades out.

#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/GameInterfaceManager.h"
#include "GameScripts/GameFlow/GameInterfaceManagerLayout.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXoverlay.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "fixtures/FlowFixture.h"

namespace {

using scriptmodel::ModelObject;

constexpr uint32_t kPlayerKey = 0xcc000431u;
constexpr int32_t kLifeBar = 1;
constexpr int32_t kHalfCell = 25;
// First of ten elements in a row: the power test reads kPowerCell + 0 to kPowerCell + 9, so
// elements 26 to 35.
constexpr int32_t kPowerCell = 26;

// Kept outside the fixture because the diagnostic hook is a plain function pointer. It outlives a
// test, so a test that reads it clears it first.
std::vector<std::string> g_reports;
void Watch(const char* text) { g_reports.emplace_back(text); }

// A test calls Build first, since me, hero_ and host are unset before it. Time-dependent behaviour
// is then run through Frames, the rest by direct calls on the interface.
class InterfaceManager : public flowtest::FlowTest {
protected:
    void TearDown() override {
        AI_gpfn_DiagErrorWatch = nullptr;
        FlowTest::TearDown();
    }
    // The hero with gauges on, the interface with its start-up on track 2
    // and its display watch on track 1; the start-up's two seconds are run.
    void Build(std::vector<std::string> hero = {}) {
        AddGameState(0x0B1E7101);
        AddRewindManager({0.0f, 13.0f, 0.0f});
        hero.push_back("mb_SwordDrawAllowed 1");
        AddPlayer({0.0f, -10.0f, 0.0f}, hero);
        ModelObject ui;
        ui.name = "Interface";
        ui.layout = "GameInterfaceManager";
        ui.key = GameInterfaceManager_C_ObjectKey;
        ui.tracks[2] = GameInterfaceManager_C_Key_trk_Init;
        ui.tracks[1] = GameInterfaceManager_C_Key_trk_WatchDisplay;
        // None of these three is on a track at load. They are listed so that the model has them
        // when the start-up, Deactivate and Activate put them on track 2.
        ui.functions = {GameInterfaceManager_C_Key_trk_Main, GameInterfaceManager_C_Key_trk_Off,
                        GameInterfaceManager_C_Key_trk_Reactivate};
        Add(ui);
        ASSERT_NO_FATAL_FAILURE(Load());
        me = Object(GameInterfaceManager_C_ObjectKey);
        hero_ = Object(kPlayerKey);
        Frames(1);
        host = GetInt(me, "mi_OverlayFx");
        ASSERT_NE(host, -1);
        // At 60 frames a second the two seconds take 120 frames; the rest is slack.
        Frames(125);
        ASSERT_EQ(TrackOf(2), Function(GameInterfaceManager_C_Key_trk_Main));
    }
    // Frames of the world; between them the world whose scripts run stays
    // the current one, as it is for the models that call in during a frame.
    void Frames(int n) {
        RunFrames(n);
        WOR_gpst_CurrentWorld = WOR_gpst_DefaultWorld;
    }
    AI_Function* TrackOf(int track) { return InstanceOf(me)->apst_Tracks[track]; }
    // Turns a key into the same host pointer that the track array holds, so the two can be
    // compared directly.
    static AI_Function* Function(uint32_t key) {
        return static_cast<AI_Function*>(plat::FromEngineAddress(AI_ResolveKey(AI_REF_Function, key)));
    }
    float Opacity() { return AI_EvalFunc_GFXFloatParamGet_C(me, host, 24001); }
    float Value(int32_t element) { return GFX_OverlayGetFloat(nullptr, host, element); }
    bool Visible(int32_t element) { return (GFX_OverlayGetFlags(nullptr, host, element) & 1u) != 0; }
    int32_t Active() {
        // Starts at -1 so that a call that writes nothing matches neither 0 nor 1.
        int32_t out = -1;
        GameInterfaceManager_fn_bIsActive(me, &out);
        return out;
    }

    OBJ_tdst_GameObject* me = nullptr;
    OBJ_tdst_GameObject* hero_ = nullptr;
    int32_t host = -1;
};

TEST_F(InterfaceManager, TheLifeBarShowsALivingHeroWithAtLeastFourLife) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_LifeMax 100"}));
    struct Case {
        int32_t life;
        float bar;
    };
    // With a maximum of 100 the bar is life / 100, but a living hero gets at least 4 / 100: life 1
    // and 3 both give 0.04, and 0 stays empty. Only the bar has this floor; mi_Life keeps the real
    // number.
    for (const Case& c : {Case{0, 0.0f}, Case{1, 0.04f}, Case{3, 0.04f}, Case{4, 0.04f}, Case{60, 0.6f}}) {
        SCOPED_TRACE(c.life);
        SetInt(hero_, "mi_Life", c.life);
        GameInterfaceManager_fn_Refresh(me, 1);
        EXPECT_FLOAT_EQ(Value(kLifeBar), c.bar);
        EXPECT_FLOAT_EQ(GFX_OverlayGetValue(nullptr, host, kLifeBar), 1.0f) << "the maximum life";
        EXPECT_EQ(GetInt(me, "mi_Life"), c.life);
    }
}

TEST_F(InterfaceManager, LowLifeBeatsEveryThreeQuartersOfASecondAndStopsAtTwentyFive) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Life 100", "mi_LifeMax 100"}));
    SetInt(hero_, "mi_Life", 24);
    Frames(1);
    const float cycle = GetFloat(me, "mf_HeartbeatCycle");
    EXPECT_GE(cycle, 0.0f) << "a cycle started";
    EXPECT_EQ(Opacity(), 1.0f) << "a beating interface stays up";
    std::vector<float> pulses;
    float last = GetFloat(me, "mf_LastPulse");
    // 240 frames are 4 s, room for beats at 0.75, 1.5, 2.25, 3 and 3.75 s. A change of
    // mf_LastPulse marks a new beat, and taking off the cycle's start makes its time relative.
    for (int i = 0; i < 60 * 4; ++i) {
        Frames(1);
        if (GetFloat(me, "mf_LastPulse") != last) {
            last = GetFloat(me, "mf_LastPulse");
            pulses.push_back(last - cycle);
        }
    }
    ASSERT_GE(pulses.size(), 4u);
    EXPECT_NEAR(pulses[0], 0.75f, 0.05f);
    EXPECT_NEAR(pulses[1], 1.5f, 0.05f);
    EXPECT_EQ(GetFloat(me, "mf_HeartbeatCycle"), cycle) << "no new cycle before 30 s";

    // The limit itself: 24 beats and 25 does not. Both times go back to -1, the value for no
    // heartbeat.
    SetInt(hero_, "mi_Life", 25);
    Frames(1);
    EXPECT_EQ(GetFloat(me, "mf_HeartbeatCycle"), -1.0f);
    EXPECT_EQ(GetFloat(me, "mf_LastPulse"), -1.0f);
}

TEST_F(InterfaceManager, DeactivationsAreCountedAndTheLastActivationWaitsHalfASecond) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Life 100", "mi_LifeMax 100"}));
    g_reports.clear();
    AI_gpfn_DiagErrorWatch = &Watch;
    GameInterfaceManager_fn_Deactivate(me);
    GameInterfaceManager_fn_Deactivate(me);
    EXPECT_EQ(TrackOf(2), Function(GameInterfaceManager_C_Key_trk_Off));
    GameInterfaceManager_fn_Activate(me);
    EXPECT_EQ(GetInt(me, "mi_DeactivateCount"), 1);
    SetInt(hero_, "mi_Life", 50);  // a change that would show it
    // Thirty frames are the whole half second, so a reactivation started too early, with the count
    // still at 1, would show here.
    Frames(30);
    EXPECT_EQ(Opacity(), 0.0f) << "still off";
    EXPECT_EQ(Active(), 0);

    GameInterfaceManager_fn_Activate(me);
    EXPECT_EQ(GetInt(me, "mi_DeactivateCount"), 0);
    EXPECT_EQ(TrackOf(2), Function(GameInterfaceManager_C_Key_trk_Reactivate));
    // 20 frames are about 0.33 s, and the 15 after them bring it to about 0.58 s, just past the
    // wait.
    Frames(20);
    EXPECT_EQ(Active(), 0) << "within the half second";
    Frames(15);
    EXPECT_EQ(Active(), 1);
    EXPECT_EQ(TrackOf(2), Function(GameInterfaceManager_C_Key_trk_Main));

    // One activation more than there were deactivations: the count stays at 0 instead of going to
    // -1, and the call is reported.
    GameInterfaceManager_fn_Activate(me);
    EXPECT_EQ(GetInt(me, "mi_DeactivateCount"), 0);
    EXPECT_EQ(g_reports.back(), "WARNING: GameInterfaceManager - Activated once too much");
}

TEST_F(InterfaceManager, SevenPowerPointsFillThreeCellsAndShowTheHalfCell) {
    // A cell stands for two points: a maximum of 10 gives 5 cells, and 7 points fill 3 with one
    // point over for the half cell.
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Life 100", "mi_LifeMax 100", "mi_TimeUnits 7", "mi_MaxTimeUnits 10"}));
    GameInterfaceManager_fn_Refresh(me, 1);
    EXPECT_EQ(GetInt(me, "mi_PowerCells"), 5);
    for (int32_t i = 0; i < 10; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(Value(kPowerCell + i), i < 3 ? 1.0f : 0.0f);
        EXPECT_EQ(Visible(kPowerCell + i), i < 5);
    }
    EXPECT_TRUE(Visible(kHalfCell));
    const auto* half = static_cast<OverlayPanelElement*>(GFX_OverlayElementAt(nullptr, host, kHalfCell));
    ASSERT_NE(half, nullptr);
    // Three full cells come before it, so it sits three steps of 0.04375 past the first row, at
    // about 0.272917.
    EXPECT_NEAR(half->f_Y, 0.141667f + 3 * 0.04375f, 1e-5f) << "on the fourth row";
    // Gauges off: the cells go, the life bar stays.
    SetInt(hero_, "mb_SwordDrawAllowed", 0);
    GameInterfaceManager_fn_Refresh(me, 1);
    EXPECT_FALSE(Visible(kPowerCell));
    EXPECT_FALSE(Visible(kHalfCell));
}

TEST_F(InterfaceManager, AStillInterfaceStaysTenSecondsThenFadesOverTheFadeOutTime) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Life 100", "mi_LifeMax 100"}));
    ASSERT_FLOAT_EQ(GetFloat(me, "mf_FadeOutLength"), 1.0f);
    SetInt(hero_, "mi_Life", 90);
    Frames(1);
    EXPECT_EQ(Opacity(), 1.0f) << "shown while it changes";
    // The first frame sees the life change; the second finds it still, and the 10 s window starts.
    Frames(1);
    const float window = GetFloat(me, "mf_ShowStart");
    EXPECT_GE(window, 0.0f);
    EXPECT_FLOAT_EQ(GetFloat(me, "mf_ShowLength"), 10.0f);
    Frames(60 * 9);
    EXPECT_EQ(Opacity(), 1.0f) << "9 s on";
    // 540 + 90 frames are 10.5 s, which is 0.5 s into the fade. The 40 after them reach about 11.2
    // s, past its end at 11 s.
    Frames(60 * 1 + 30);
    EXPECT_NEAR(Opacity(), 0.5f, 0.05f) << "half way through the fade-out";
    Frames(40);
    EXPECT_EQ(Opacity(), 0.0f);
    EXPECT_FLOAT_EQ(GetFloat(me, "mf_ShowStart"), -1.0f);
}

}  // namespace
