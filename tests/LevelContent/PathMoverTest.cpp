// The path mover: the curve point, the travel along a chain of waypoints at
// one unit of chord a second, the end of the chain and its notices, a root
// without a link, a straight last curve, the pushes it refuses, and its
// place in the registry.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/LevelContent/IO_PathMover.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "LevelFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_net.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

MATH_tdst_Vector Pos(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector p{};
    AI_EvalFunc_OBJPosGet_C(o, &p);
    return p;
}

// The using-declaration makes the fixture's waypoint type public here, so the chain tables at
// namespace scope can name it outside a test class.
struct Waypoints : leveltest::LevelTest {
    using LevelTest::Waypoint;
};
using Chain = std::vector<Waypoints::Waypoint>;

// Five waypoints: curves W0-W1-W2 and W2-W3-W4, each of chord 4.
const Chain kFive = {{"W0", {0, 0, 0}, {"W1"}},  {"W1", {2, 2, 0}, {"W2"}},  {"W2", {4, 0, 0}, {"W3"}},
                     {"W3", {6, -2, 0}, {"W4"}}, {"W4", {8, 0, 0}, {}}};

// Build leaves a mover that is set up but at rest. A test then drives it in one of two ways: it
// sets mi_Travel and runs frames, or it calls Advance itself with a push and checks the 1 or 0
// that comes back.
class PathMover : public leveltest::LevelTest {
protected:
    void Build(const Chain& chain, std::vector<std::string> values = {}) {
        SetWorldNetwork(chain);
        AddGameState();
        AddRegistry();
        AddPlain("EndA", {0.0f, 9.0f, 0.0f});
        AddPlain("EndB", {1.0f, 9.0f, 0.0f});
        scriptmodel::ModelObject m;
        m.name = "Mover";
        m.layout = "IO_PathMover";
        m.position = {0.0f, -5.0f, 0.0f};
        m.functions = {IO_PathMover_C_Key_trk_Reset, IO_PathMover_C_Key_trk_Init, IO_PathMover_C_Key_trk_Main,
                       IO_PathMover_C_Key_trk_BoneAngles};
        m.values = std::move(values);
        Add(m);
        Load();
        // This frame lets the registry set itself up before the mover's own set-up runs below; the
        // travel test looks up the mover's type there.
        RunFrames(1);
        me = Object(std::string_view("Mover"));
        for (const char* n : {"EndA", "EndB"}) AI_EvalFunc_MSGBoxEnable_C(O(n));
        SetObject(me, "mo_Target0", O("EndA"));
        SetObject(me, "mo_Target1", O("EndB"));
        // The network is reached through its waypoints: the loop asks them in turn until one gives
        // it. If none does, the assertion ends Build early, which is why the tests wrap the call
        // in ASSERT_NO_FATAL_FAILURE.
        NET_tdst_Network* network = nullptr;
        for (const auto& w : chain)
            if (!network) network = AI_EvalFunc_NETOfWaypointGet_C(O(w.name));
        ASSERT_NE(network, nullptr);
        // The variable holds the network as an engine address in an integer. It has to be there
        // before trk_Init runs, which reports a network that is not set.
        SetInt(me, "mn_Network", static_cast<int32_t>(plat::ToEngineAddress(network)));
        RunAs(me, IO_PathMover_trk_Reset, 1);
        RunAs(me, IO_PathMover_trk_Init, 1);
    }
    OBJ_tdst_GameObject* O(const std::string& n) { return Object(std::string_view(n)); }
    // The result starts at -1, which is neither of the answers the tests expect, so a call that
    // wrote nothing would not pass for a refusal (0) or an accepted push (1).
    int32_t Advance(MATH_tdst_Vector push) {
        int32_t moved = -1;
        IO_PathMover_fn_Advance(me, &moved, push);
        return moved;
    }
    // A short push opposite to the sight, which is the direction that carries the mover forward: a
    // sight of (0, 1, 0) gives (0, -0.01, 0). Pushing along the sight takes it back instead.
    MATH_tdst_Vector Against() {
        MATH_tdst_Vector s{};
        AI_EvalFunc_OBJSightGet_C(me, &s);
        return {-s.x * 0.01f, -s.y * 0.01f, -s.z * 0.01f};
    }
    // Turns each message in the target's box into "type sender object2", so "110 mover mover" is
    // type 110 with the mover in both places, and "104 self mover" names the target itself as
    // sender. The box is emptied afterwards, so a second call sees only what arrived since the
    // first.
    std::vector<std::string> Got(const char* n) {
        std::vector<std::string> out;
        for (int32_t i = 0; i < AI_EvalFunc_MSGCount_C(O(n)); ++i) {
            const AI_Message* m = AI_EvalFunc_MSGGet_C(O(n), i);
            const OBJ_tdst_GameObject* sender = m->pst_Sender;
            out.push_back(std::to_string(m->i_Type) + (sender == me ? " mover" : sender == O(n) ? " self" : " ?") +
                          (m->pst_Object2 == me ? " mover" : " ?"));
        }
        AI_EvalFunc_MSGBoxEmpty_C(O(n));
        return out;
    }
    OBJ_tdst_GameObject* me = nullptr;
};

TEST(PathMoverCurve, ThePointOfTheQuadraticCurve) {
    const MATH_tdst_Vector p0{0, 0, 0}, p1{2, 2, 1}, p2{4, 0, 0};
    // The expected points follow (1-t)^2 p0 + 2t(1-t) p1 + t^2 p2. With p0 at zero, t = 0.25
    // weighs p1 by 0.375 and p2 by 0.0625, so x = 0.75 + 0.25 = 1, y = 0.75 and z = 0.375.
    const struct {
        float t;
        MATH_tdst_Vector at;
    } cases[] = {{0.0f, {0, 0, 0}}, {0.5f, {2, 1, 0.5f}}, {1.0f, {4, 0, 0}}, {0.25f, {1, 0.75f, 0.375f}}};
    for (const auto& c : cases) {
        MATH_tdst_Vector out{};
        IO_PathMover_fn_CurvePoint(nullptr, &out, c.t, p0, p1, p2);
        EXPECT_FLOAT_EQ(out.x, c.at.x) << c.t;
        EXPECT_FLOAT_EQ(out.y, c.at.y) << c.t;
        EXPECT_FLOAT_EQ(out.z, c.at.z) << c.t;
    }
}

TEST_F(PathMover, ItTravelsEachCurveInItsChordsSecondsThenNotifiesItsTargets) {
    ASSERT_NO_FATAL_FAILURE(Build(kFive));
    int32_t type = 0;
    ObjectRegistry_fn_iGetTypeOfObject(Object(ObjectRegistry_C_ObjectKey), me, &type);
    EXPECT_EQ(type, IO_PathMover_C_RegistryType);
    RunFrames(5);
    EXPECT_FLOAT_EQ(Pos(me).y, -5.0f) << "no travel without the flag";
    SetInt(me, "mi_Travel", 1);
    RunFrames(1);
    EXPECT_NEAR(Pos(me).x, 0.0f, 0.05f) << "put at the root";
    int frames = 0;
    // A curve is done when it becomes the previous one.
    while (GetObject(me, "mo_PrevStart") != O("W0") && frames < 400) {
        RunFrames(1);
        ++frames;
        if (frames == 120) {
            // Half-way along the first curve.
            EXPECT_NEAR(Pos(me).x, 2.0f, 0.05f);
            EXPECT_NEAR(Pos(me).y, 1.0f, 0.05f);
        }
    }
    // A chord of 4 at one unit a second takes 4 seconds, or 240 frames at 60 a second, with two
    // frames of slack. The limit of 400 in the loop only stops a mover that never arrives from
    // hanging the test.
    EXPECT_NEAR(frames, 240, 2);
    EXPECT_NEAR(Pos(me).x, 4.0f, 1e-4f);
    frames = 0;
    while (GetObject(me, "mo_PrevStart") != O("W2") && frames < 400) {
        RunFrames(1);
        ++frames;
    }
    EXPECT_NEAR(frames, 240, 2);
    EXPECT_EQ(GetObject(me, "mo_PrevStart"), O("W2"));
    EXPECT_EQ(GetObject(me, "mo_PrevEnd"), O("W4"));
    // Reaching the last waypoint does not end the chain by itself. The boxes are still empty here,
    // and it is the next frame that sets mi_Ended and sends the notices.
    EXPECT_TRUE(Got("EndA").empty());
    RunFrames(1);
    EXPECT_EQ(GetInt(me, "mi_Ended"), 1);
    EXPECT_EQ(Got("EndA"), (std::vector<std::string>{"110 mover mover"}));
    EXPECT_EQ(Got("EndB"), (std::vector<std::string>{"110 mover mover"}));
    EXPECT_EQ(InstanceOf(me)->apst_Tracks[0], nullptr);
    const MATH_tdst_Vector end = Pos(me);
    // Once the chain has ended even a push in the forward direction is refused, and the mover
    // keeps its place.
    EXPECT_EQ(Advance(Against()), 0);
    EXPECT_FLOAT_EQ(Pos(me).x, end.x);
}

TEST_F(PathMover, ARootWithoutALinkEndsAtTheNextAdvance) {
    // W0 has no link of its own; Other links to it, and the x of 3 below shows that the mover
    // starts at W0 and not at Other. With mi_Notify104 set the targets get type 104 with
    // themselves as sender, in place of 110 from the mover.
    ASSERT_NO_FATAL_FAILURE(Build({{"W0", {3, 3, 0}, {}}, {"Other", {5, 5, 0}, {"W0"}}}, {"mi_Notify104 1"}));
    EXPECT_EQ(Advance({0.0f, 0.01f, 0.0f}), 1);
    EXPECT_FLOAT_EQ(Pos(me).x, 3.0f);
    EXPECT_EQ(GetInt(me, "mi_Ended"), 0);
    EXPECT_TRUE(Got("EndA").empty());
    EXPECT_EQ(Advance(Against()), 0);
    EXPECT_EQ(GetInt(me, "mi_Ended"), 1);
    EXPECT_EQ(Got("EndA"), (std::vector<std::string>{"104 self mover"}));
    EXPECT_EQ(Got("EndB"), (std::vector<std::string>{"104 self mover"}));
}

TEST_F(PathMover, AnOddLastWaypointGivesAStraightLastCurve) {
    // W0-W1-W2 make a full curve, which leaves only W3 after W2. The last curve then has no end
    // waypoint, and its last point is W3's position.
    ASSERT_NO_FATAL_FAILURE(Build({{"W0", {0, 0, 0}, {"W1"}},
                                   {"W1", {2, 2, 0}, {"W2"}},
                                   {"W2", {4, 0, 0}, {"W3"}},
                                   {"W3", {4, -6, 0}, {}}}));
    SetInt(me, "mi_Travel", 1);
    for (int i = 0; i < 400 && GetObject(me, "mo_PrevStart") != O("W0"); ++i) RunFrames(1);
    ASSERT_EQ(GetObject(me, "mo_PrevStart"), O("W0"));
    // Half of its 6 seconds: on the straight line, at 2t - t^2 of its length.
    RunFrames(180);
    const float t = GetFloat(me, "mf_T");
    EXPECT_NEAR(t, 0.5f, 0.01f);
    EXPECT_NEAR(Pos(me).x, 4.0f, 1e-3f);
    // This is the quadratic curve with its middle point laid on its end point: 2t(1-t) + t^2 = 2t
    // - t^2. At t = 0.5 the mover has covered 0.75 of the line, so y is about -4.5.
    EXPECT_NEAR(Pos(me).y, -6.0f * (2 * t - t * t), 1e-3f);
    const MATH_tdst_Vector p2 = GetVector(me, "mv_P2");
    EXPECT_FLOAT_EQ(p2.y, -6.0f);
    EXPECT_EQ(GetObject(me, "mo_End"), nullptr);
}

TEST_F(PathMover, PushesOffTheSightOrAlongItMoveNothing) {
    ASSERT_NO_FATAL_FAILURE(Build(kFive));
    ASSERT_EQ(Advance({0.0f, 0.0f, 0.0f}), 1) << "a null push after the restart";
    ASSERT_EQ(Advance(Against()), 1);
    const MATH_tdst_Vector at = Pos(me);
    const float t = GetFloat(me, "mf_T");
    ASSERT_GT(t, 0.0f);
    MATH_tdst_Vector s{};
    AI_EvalFunc_OBJSightGet_C(me, &s);
    // 31 degrees off the line: refused.
    const float c = std::cos(31.0f * 3.14159265f / 180.0f), d = std::sin(31.0f * 3.14159265f / 180.0f);
    // The forward push turned by 31 degrees about z, which keeps it in the plane of the chain. A
    // sight of (1, 0, 0) gives about (-0.857, -0.515, 0).
    const MATH_tdst_Vector off{-(s.x * c - s.y * d), -(s.x * d + s.y * c), 0.0f};
    EXPECT_EQ(Advance(off), 0);
    EXPECT_FLOAT_EQ(GetFloat(me, "mf_T"), t);
    EXPECT_FLOAT_EQ(Pos(me).x, at.x);
    // A null push still answers 1, so a 0 means a refusal and not merely that nothing moved.
    EXPECT_EQ(Advance({0.0f, 0.0f, 0.0f}), 1);
    // Along the sight it goes back, but never before the curve's start.
    const MATH_tdst_Vector along{s.x * 5.0f, s.y * 5.0f, 0.0f};
    EXPECT_EQ(Advance(along), 1);
    // The push back is far longer than the little way gone so far, so mf_T stops at 0 and the
    // mover stays on the curve that starts at W0.
    EXPECT_FLOAT_EQ(GetFloat(me, "mf_T"), 0.0f);
    EXPECT_NEAR(Pos(me).x, 0.0f, 1e-5f);
    EXPECT_NEAR(Pos(me).y, 0.0f, 1e-5f);
    EXPECT_EQ(GetObject(me, "mo_Current"), O("W0"));
}

TEST_F(PathMover, WithoutANetworkTheSetUpReports) {
    ASSERT_NO_FATAL_FAILURE(Build(kFive));
    SetInt(me, "mn_Network", 0x1234);
    RunAs(me, IO_PathMover_trk_Init, 1);
    // One report in all: the Init run in Build had a valid network and added none, so this one
    // comes from the run above.
    EXPECT_EQ(ReportsOf("IO_PathMover : The waypoint network is not set"), 1);
    EXPECT_EQ(ReportsOf(LevelObj_sz_NoOwnerTrapeze), 2);
    // Reset starts the chain afresh, so the first Advance is again the one that places the mover.
    // Without a root it has nowhere to go, and the second one ends the chain.
    RunAs(me, IO_PathMover_trk_Reset, 1);
    EXPECT_EQ(Advance(Against()), 1) << "no root: it stays";
    EXPECT_EQ(Advance(Against()), 0) << "and the chain has ended";
    EXPECT_EQ(GetInt(me, "mi_Ended"), 1);
}

}  // namespace
