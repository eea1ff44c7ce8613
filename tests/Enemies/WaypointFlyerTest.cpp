// The waypoint flyer: the appear and vanish messages (a waypoint-less
// appear keeps the network), the speed limits, the wing-beat by pace, the
// slowed time factor and its return, and the flight from waypoint to
// waypoint with a bounded bank.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "EnemyFixture.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/WaypointFlyer.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_net.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using enemytest::EnemyTest;

// Flies a model flyer over a triangle of three waypoints and checks its messages, speed,
// wing-beat, time factor and route. Build loads the world, runs the enable track to its end and
// lets one frame pass, so it comes first in each test. From there a test either sends a message
// and runs frames, which lets the flyer's own tracks answer, or writes fields and calls a single
// procedure or track itself. Results are read both from the brain's fields and from the engine,
// since the two have to agree.
constexpr uint32_t kHidden = 0x200000u;

// The keys of the track functions the model carries; the object is given them as its function list
// when it is built.
const std::vector<uint32_t> kKeys = {WaypointFlyer_C_Key_trk_Main, WaypointFlyer_C_Key_trk_Enable,
                                     WaypointFlyer_C_Key_trk_Fly};

float Len(const MATH_tdst_Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
MATH_tdst_Vector PositionOf(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector p{};
    AI_EvalFunc_OBJPosGet_C(o, &p);
    return p;
}
float Now() { return AI_EvalFunc_TIMEGet_C(); }

class WaypointFlyers : public EnemyTest {
protected:
    // A network A (0, 0, 6) -> B (0, 20, 6) -> C (15, 20, 6) -> A, the
    // flyer at (0, -10, 6) without gravity, its frame track on track 0.
    void Build(std::vector<std::string> values = {}) {
        // The links run one way round, so there is one possible route: A to B is 20 long, B to C
        // 15 and C back to A 25.
        SetWorldNetwork({{"WpA", {0, 0, 6}, {"WpB"}}, {"WpB", {0, 20, 6}, {"WpC"}}, {"WpC", {15, 20, 6}, {"WpA"}}});
        scriptmodel::ModelObject f;
        f.name = "Gull";
        f.layout = "WaypointFlyer";
        f.position = {0.0f, -10.0f, 6.0f};
        f.functions = kKeys;
        f.tracks[0] = WaypointFlyer_C_Key_trk_Main;
        f.actions = 3;
        f.body = true;
        // Values handed in here are part of the model before it is loaded; the tests that change a
        // field later write to the loaded object instead.
        f.values = std::move(values);
        Add(f);
        ASSERT_NO_FATAL_FAILURE(Load());
        me = Object("Gull");
        // A network is reached through one of its waypoints, so the lookup has to wait until the
        // world is loaded.
        network = AI_EvalFunc_NETOfWaypointGet_C(Object("WpA"));
        ASSERT_NE(network, nullptr);
        const MATH_tdst_Vector none{0.0f, 0.0f, 0.0f};
        AI_EvalFunc_DYNFlagsSet_C(me, 0, 0x1004);
        AI_EvalFunc_DYNGravitySet_C(me, &none);
        // The enable track is run by hand to its end, because the tests need its results, such as
        // the message box, before they send anything.
        ASSERT_EQ(RunAs(me, WaypointFlyer_trk_Enable, 1), AI_C_CodeCompiledEnd);
        AI_EvalFunc_ACTActionSet_C(me, 0);
        RunFrames(1);
    }
    void Send(int32_t id, OBJ_tdst_GameObject* waypoint) {
        // The empty braces zero the fields not set below, so a message carries no stray values.
        AI_Message m{};
        m.i_Type = 2;
        m.i_Id = id;
        m.pst_Object2 = waypoint;
        AI_EvalFunc_MSGSend_C(me, &m);
    }
    static AI_Function* Function(uint32_t key) {
        // The key resolves to an engine address, which is turned into a native pointer so that it
        // can be compared with the pointers in the instance's track table.
        return static_cast<AI_Function*>(plat::FromEngineAddress(AI_ResolveKey(AI_REF_Function, key)));
    }
    // The flyer counts as flying while track 2 holds the fly function, whatever its speed is.
    bool Flying() const { return InstanceOf(me)->apst_Tracks[2] == Function(WaypointFlyer_C_Key_trk_Fly); }
    bool Hidden() const { return (me->ul_StatusFlags & kHidden) != 0; }
    // References are stored in the brain as engine addresses, so the network pointer is converted
    // the same way before comparing.
    uint32_t NetworkWord() const { return plat::ToEngineAddress(network); }

    OBJ_tdst_GameObject* me = nullptr;
    NET_tdst_Network* network = nullptr;
};

TEST_F(WaypointFlyers, TheEnableShowsItAndGivesItAMessageBox) {
    ASSERT_NO_FATAL_FAILURE(Build());
    EXPECT_FALSE(Hidden());
    EXPECT_NE(GetInt(me, "mi_Flags") & WaypointFlyer_C_FlagEnabled, 0);
    // No frame runs between sending and counting, so the message is still waiting in the box.
    Send(WaypointFlyer_C_MsgVanish, nullptr);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(me), 1) << "the box takes messages";
}

// The steps form one sequence and their order matters. The first appear has no network to fall
// back on and flies without one. The appear at WpB makes the network known, and it then survives
// the vanish, so the last appear can use it without naming a waypoint.
TEST_F(WaypointFlyers, AppearAndVanishAndAnAppearWithoutWaypointKeepsTheNetwork) {
    ASSERT_NO_FATAL_FAILURE(Build());
    struct Step {
        const char* what;
        int32_t id;
        const char* waypoint;  // null: none
        bool hidden, flying;
        bool network;  // the network is known afterwards
    };
    const Step steps[] = {
        {"appear without waypoint, no network yet", WaypointFlyer_C_MsgAppear, nullptr, false, true, false},
        {"vanish", WaypointFlyer_C_MsgVanish, nullptr, true, false, false},
        {"appear at a waypoint", WaypointFlyer_C_MsgAppear, "WpB", false, true, true},
        {"vanish again", WaypointFlyer_C_MsgVanish, nullptr, true, false, true},
        {"appear without waypoint", WaypointFlyer_C_MsgAppear, nullptr, false, true, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        Send(s.id, s.waypoint ? Object(s.waypoint) : nullptr);
        // The message just lies in the box until a frame runs, in which the flyer's main track
        // takes it.
        RunFrames(1);
        EXPECT_EQ(Hidden(), s.hidden);
        EXPECT_EQ(Flying(), s.flying);
        EXPECT_EQ(GetReference(me, "mo_Network"), s.network ? NetworkWord() : 0u);
        // Even the appear that names WpB starts at WpA, since the flight begins at the network's
        // root and not at the waypoint sent. The target point is then (0, 0, 6).
        if (s.id == WaypointFlyer_C_MsgAppear && s.network) {
            // The first waypoint: the network's root, flown to.
            EXPECT_EQ(GetObject(me, "mo_Waypoint"), Object("WpA"));
            const MATH_tdst_Vector t = GetVector(me, "mv_TargetPoint");
            EXPECT_NEAR(Len({t.x, t.y, t.z - 6.0f}), 0.0f, 1e-4f);
        }
    }
}

// The unit direction and a pull of 0.25 add up to 1.25 when both point at the target, and the
// limits then act on that. A least speed of 2 or 1.3 lifts it, a most of 0.9 cuts it down.
TEST_F(WaypointFlyers, ItsSpeedIsTheUnitDirectionPlusThePullClampedToItsLimits) {
    const struct {
        float min, max;
        int warm_up;  // frames before the speed settles
        float speed;
    } cases[] = {
        {2.0f, 10.0f, 0, 2.0f},  // above 1.25: the least speed from the first frame on
        {1.3f, 3.0f, 0, 1.3f},
        {0.2f, 0.9f, 20, 0.9f},  // toward the target: 1.25, down to the most
    };
    ASSERT_NO_FATAL_FAILURE(Build());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.min);
        SetFloat(me, "mf_MinSpeed", c.min);
        SetFloat(me, "mf_MaxSpeed", c.max);
        // Each case starts from rest toward a far point straight ahead, so the direction hardly
        // changes while the speed is measured. From rest the third case needs its 20 frames to
        // build up.
        SetVector(me, "mv_Velocity", {0.0f, 0.0f, 0.0f});
        SetVector(me, "mv_TargetPoint", {0.0f, 100.0f, 6.0f});
        for (int frame = 0; frame < c.warm_up + 30; ++frame) {
            RunFrames(1);
            // No appear was sent, so the fly track is not running by itself and is run here once a
            // frame.
            ASSERT_EQ(RunAs(me, WaypointFlyer_trk_Fly, 2), AI_C_CodeCompiledEnd);
            MATH_tdst_Vector v{};
            AI_EvalFunc_DYNSpeedGet_C(me, &v);
            if (frame >= c.warm_up) {
                ASSERT_NEAR(Len(v), c.speed, 1e-4f) << frame;
            }
            // The field holds the direction alone, at length one, while the clamped speed goes to
            // the engine. A change that stored the clamped vector here would alter the next
            // frame's sum.
            EXPECT_NEAR(Len(GetVector(me, "mv_Velocity")), 1.0f, 1e-4f) << "kept as a unit vector";
        }
    }
}

TEST_F(WaypointFlyers, TheWingBeatFollowsThePace) {
    ASSERT_NO_FATAL_FAILURE(Build());
    const struct {
        float pace, frequency;
    } cases[] = {{4.0f, 30.0f}, {9.0f, 30.0f}, {-1.0f, 10.0f}, {1.5f, 20.0f}, {4.0f, 30.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pace);
        SetFloat(me, "mf_Pace", c.pace);
        // Eases in by frame time x 10 each frame.
        RunFrames(1);
        WaypointFlyer_fn_Animate(me);
        const float first = GetFloat(me, "mf_LayerFrequency");
        for (int i = 0; i < 120; ++i) {
            RunFrames(1);
            WaypointFlyer_fn_Animate(me);
        }
        EXPECT_NE(first, c.frequency);
        EXPECT_NEAR(GetFloat(me, "mf_LayerFrequency"), c.frequency, 1e-3f);
        // The eased value has to reach layer 0 in the engine as well, not just the brain's field.
        EXPECT_NEAR(AI_EvalFunc_ANILayerFrequencyGet_C(me, 0), c.frequency, 1e-3f);
        EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(me), 0);
    }
}

// Falling paces step through the actions: -1 still gives 0, -2 and -3 give 1, and -4 gives 2. The
// choice waits for the end of the layer.
TEST_F(WaypointFlyers, ThePaceChoosesTheFlightActionAtALayerEnd) {
    ASSERT_NO_FATAL_FAILURE(Build());
    ANI_tdst_Layer* layer = ANI_Layer(OBJ_pst_GetAnimData(me), 0);
    ASSERT_NE(layer, nullptr);
    const struct {
        float pace;
        int32_t action;
    } cases[] = {{-2.0f, 1}, {-4.0f, 2}, {-3.0f, 1}, {-1.0f, 0}, {3.0f, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pace);
        AI_EvalFunc_ACTActionSet_C(me, 0);
        SetFloat(me, "mf_Pace", c.pace);
        // No change before the layer ends.
        WaypointFlyer_fn_Animate(me);
        EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(me), 0);
        // The end mark is set by hand, so the test need not play the animation through.
        layer->uw_Flags |= ANI_C_LayerEnded;
        // 17 is a marker that is not the goal of either pace that stays in action 0. Easing
        // therefore moves it there, while in actions 1 and 2 it has to remain untouched.
        SetFloat(me, "mf_LayerFrequency", 17.0f);
        WaypointFlyer_fn_Animate(me);
        EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(me), c.action);
        // Out of action 0 the wing-beat is left as it is.
        EXPECT_EQ(GetFloat(me, "mf_LayerFrequency") == 17.0f, c.action != 0);
    }
}

// Follows the time factor through 601 frames of slowing and then the return. The loss is in
// proportion to the factor, so it would shrink for ever; the floor of 0.05 stops it after about
// 180 frames.
TEST_F(WaypointFlyers, ASlowedFlyerSinksToItsLeastTimeFactorAndComesBackAfterTenSeconds) {
    ASSERT_NO_FATAL_FAILURE(Build());
    EXPECT_EQ(GetFloat(me, "mf_TimeFactor"), 1.0f);
    SetInt(me, "mi_Flags", GetInt(me, "mi_Flags") | WaypointFlyer_C_FlagSlowed);
    // The field holds a time as a float in spite of its mi_ prefix, so it has to be written with
    // SetFloat.
    SetFloat(me, "mi_SlowStart", Now());
    // It sinks by its own frame time, which it slows as well: a fraction
    // (1/60) of itself each frame.
    RunFrames(60);
    // 59/60 to the power of 60 is about 0.36, whereas a steady loss of 1/60 a frame would already
    // have reached zero.
    EXPECT_NEAR(GetFloat(me, "mf_TimeFactor"), std::pow(1.0f - 1.0f / 60.0f, 60.0f), 0.01f);
    EXPECT_EQ(AI_EvalFunc_OBJTimeFactorGet_C(me), GetFloat(me, "mf_TimeFactor"));
    RunFrames(420);
    EXPECT_EQ(GetFloat(me, "mf_TimeFactor"), 0.05f);
    EXPECT_EQ(AI_EvalFunc_OBJTimeFactorGet_C(me), 0.05f);
    EXPECT_NE(GetInt(me, "mi_Flags") & WaypointFlyer_C_FlagSlowed, 0);
    // 60 + 420 + 121 makes 601 frames, just over ten seconds. The flag is gone, but the factor has
    // hardly begun to rise, which the small tolerance allows for.
    RunFrames(121);
    EXPECT_EQ(GetInt(me, "mi_Flags") & WaypointFlyer_C_FlagSlowed, 0) << "ten seconds after";
    EXPECT_NEAR(GetFloat(me, "mf_TimeFactor"), 0.05f, 0.002f);
    RunFrames(600);
    EXPECT_EQ(GetFloat(me, "mf_TimeFactor"), 1.0f);
    EXPECT_EQ(AI_EvalFunc_OBJTimeFactorGet_C(me), 1.0f) << "the object runs at full speed again";
}

// The appear names WpC, yet the route starts at the root WpA. With the way from the start, 10 + 20
// + 15 + 25 makes 70 units in straight lines, which the 900 frames have to cover.
TEST_F(WaypointFlyers, ItFliesFromWaypointToLinkedWaypointBankingWithinItsLimit) {
    ASSERT_NO_FATAL_FAILURE(Build({"mf_MinSpeed 6", "mf_MaxSpeed 8"}));
    Send(WaypointFlyer_C_MsgAppear, Object("WpC"));
    std::vector<OBJ_tdst_GameObject*> visited;
    float widest = 0.0f;
    for (int frame = 0; frame < 900; ++frame) {
        RunFrames(1);
        OBJ_tdst_GameObject* w = GetObject(me, "mo_Waypoint");
        // A waypoint is noted when it differs from the last one noted, so the list holds the order
        // of the visits and not one entry a frame.
        if (w && (visited.empty() || visited.back() != w)) visited.push_back(w);
        widest = std::max(widest, std::fabs(GetFloat(me, "mf_Bank")));
    }
    const std::vector<OBJ_tdst_GameObject*> route = {Object("WpA"), Object("WpB"), Object("WpC"), Object("WpA")};
    // Has to be fatal, since the loop below reads as many entries as the route has. Visits beyond
    // those four are allowed and not compared.
    ASSERT_GE(visited.size(), route.size());
    for (size_t i = 0; i < route.size(); ++i) EXPECT_EQ(visited[i], route[i]) << i;
    EXPECT_GT(widest, 0.05f) << "it banks into its turns";
    // The limit is a quarter of pi, 45 degrees, and it holds for either side because the absolute
    // bank was collected.
    EXPECT_LE(widest, 0.785398f + 1e-5f);
    const MATH_tdst_Vector t = GetVector(me, "mv_TargetPoint");
    const MATH_tdst_Vector at = PositionOf(GetObject(me, "mo_Waypoint"));
    // The target point lies above the waypoint by mf_Altitude, so that height is taken off before
    // the distance is compared with zero.
    EXPECT_NEAR(Len({t.x - at.x, t.y - at.y, t.z - at.z - GetFloat(me, "mf_Altitude")}), 0.0f, 1e-4f);
}

}  // namespace
