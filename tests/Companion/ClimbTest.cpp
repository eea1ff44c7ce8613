// The companion on ladders and ledges: line events of small objects of the
// test's own (a ladder, ledges, a platform over the fixture's ground) and
// the climbing machine driven state by state.

#include <gtest/gtest.h>

#include <cstdio>

#include "Companion/CompanionFixture.h"
#include "GameScripts/Companion/NALclimb.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

namespace {

using companiontest::CompanionTest;
using companiontest::World;

constexpr MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};
constexpr MATH_tdst_Vector kEast{1.0f, 0.0f, 0.0f};
constexpr uint32_t kMarkerKey = 0xBB0000DDu;

std::string Line(MATH_tdst_Vector a, MATH_tdst_Vector b, int value, MATH_tdst_Vector d) {
    char text[200];
    std::snprintf(text, sizeof text, "%.7g %.7g %.7g %.7g %.7g %.7g 0x%x %.7g %.7g %.7g", a.x, a.y, a.z, b.x, b.y, b.z,
                  value, d.x, d.y, d.z);
    return text;
}

class Climbing : public CompanionTest {
protected:
    // An object carrying one line event (its own coordinates) and a box.
    void AddEdge(const std::string& name, MATH_tdst_Vector at, MATH_tdst_Vector min, MATH_tdst_Vector max,
                 const std::string& line) {
        scriptmodel::ModelObject o;
        o.name = name;
        o.layout = "NalithOrder";
        o.position = at;
        o.fields = AddCob(next_cob_, min, max, {line});
        next_cob_ += 2;
        Add(o);
    }
    void Start() {
        AddPlain("Marker", {0.0f, 0.0f, -5.0f}, kMarkerKey);
        World w;
        w.orders = 1;
        ASSERT_NO_FATAL_FAILURE(Build(w));
        marker = Object(kMarkerKey);
    }
    // Stands her at a place facing a direction (her kept sight too).
    void Stand(MATH_tdst_Vector at, MATH_tdst_Vector sight = kEast) {
        Place(her, at);
        AI_EvalFunc_OBJSightBankingSet_C(her, &sight, &kUp);
        SetVector(her, "mv_Sight", sight);
    }
    MATH_tdst_Vector Pos(OBJ_tdst_GameObject* o) const {
        MATH_tdst_Vector p{};
        AI_EvalFunc_OBJPosGet_C(o, &p);
        return p;
    }
    MATH_tdst_Vector TransTarget() const { return GetVector(her, "mv_TransPos", 0); }
    // A track function run on her track 2 once with her layer ended.
    int32_t RunEnded(int32_t (*track)()) {
        // Marked on its layer as the animation pass marks a played-out action.
        if (ANI_tdst_Layer* l0 = ANI_Layer(OBJ_pst_GetAnimData(her), 0)) l0->uw_Flags |= ANI_C_LayerEnded;
        return RunAs(her, track, 2);
    }
    OBJ_tdst_GameObject* marker = nullptr;

private:
    uint32_t next_cob_ = 0x0B1C0400u;
};

void ExpectNear(MATH_tdst_Vector a, MATH_tdst_Vector b, float tolerance = 0.02f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// ------------------------------------------------------------------ ladders
// Ladders stand at x = 10 (5 m, y = -10) and x = 10 (6 m, y = 10): a thin
// box whose line runs up its face towards -x, where she comes from.
class Ladders : public Climbing {
protected:
    void StartWithLadders() {
        AddEdge("Ladder5", {10.0f, -10.0f, 0.0f}, {0.0f, -0.4f, 0.0f}, {0.1f, 0.4f, 5.0f},
                Line({0, 0, 0}, {0, 0, 5}, 0x10000, {-1, 0, 0}));
        AddEdge("Ladder6", {10.0f, 10.0f, 0.0f}, {0.0f, -0.4f, 0.0f}, {0.1f, 0.4f, 6.0f},
                Line({0, 0, 0}, {0, 0, 6}, 0x10000, {-1, 0, 0}));
        ASSERT_NO_FATAL_FAILURE(Start());
    }
};

TEST_F(Ladders, AtTheBottomSheClimbsUp) {
    ASSERT_NO_FATAL_FAILURE(StartWithLadders());
    Stand({9.4f, 10.0f, 0.0f});
    SetInt(her, "mi_LadderOnPath", 1);
    int32_t started = -1;
    Nalith_fn_bUseLadder(her, &started);
    ASSERT_EQ(started, 1);
    EXPECT_EQ(GetObject(her, "mk_Ladder"), Object("Ladder6"));
    EXPECT_FLOAT_EQ(GetFloat(her, "mf_LadderLength"), 6.0f);
    EXPECT_NE(GetInt(her, "mi_Flags") & Nalith_C_Flag_LadderUp, 0);
    // Half a metre out from the foot, facing it.
    ExpectNear(TransTarget(), {9.5f, 10.0f, 0.0f});
    ExpectNear(GetVector(her, "mv_TransSight", 0), kEast);
    EXPECT_EQ(GetInt(her, "mi_TransEndAction", 0), 40);
    EXPECT_EQ(TrackOf(2), Fn(Nalith_C_Key_trk_Ladder));
    EXPECT_EQ(TrackOf(1), Fn(Nalith_C_Key_trk_Transition));
}

TEST_F(Ladders, AtTheTopSheClimbsDown) {
    ASSERT_NO_FATAL_FAILURE(StartWithLadders());
    Stand({9.4f, 10.0f, 5.5f});
    SetInt(her, "mi_Flags", Nalith_C_Flag_LadderUp);
    SetInt(her, "mi_LadderOnPath", 1);
    int32_t started = -1;
    Nalith_fn_bUseLadder(her, &started);
    ASSERT_EQ(started, 1);
    EXPECT_EQ(GetInt(her, "mi_Flags") & Nalith_C_Flag_LadderUp, 0);
    // The top end, half a metre out and half a metre down the ladder's Z.
    ExpectNear(TransTarget(), {9.5f, 10.0f, 5.5f});
    EXPECT_EQ(GetInt(her, "mi_TransEndAction", 0), 42);
}

// Away from both ends: reported, nothing starts, and her ladder mark is
// dropped so that her path is planned again; she is never moved.
TEST_F(Ladders, HalfwayUpNothingStarts) {
    ASSERT_NO_FATAL_FAILURE(StartWithLadders());
    Stand({9.4f, -10.0f, 2.5f});
    SetInt(her, "mi_LadderOnPath", 1);
    int32_t started = -1;
    Nalith_fn_bUseLadder(her, &started);
    EXPECT_EQ(started, 0);
    EXPECT_TRUE(Reported("Nalith is nor near the top or bottom of the ladder when tying to use it."));
    EXPECT_EQ(GetInt(her, "mi_LadderOnPath"), 0);
    EXPECT_NE(TrackOf(2), Fn(Nalith_C_Key_trk_Ladder));
    EXPECT_EQ(TrackOf(1), nullptr);
    ExpectNear(Pos(her), {9.4f, -10.0f, 2.5f});
}

TEST_F(Ladders, OnlyWithALadderOnHerPathAndNear) {
    ASSERT_NO_FATAL_FAILURE(StartWithLadders());
    int32_t started = -1;
    Stand({9.4f, 10.0f, 0.0f});
    SetInt(her, "mi_LadderOnPath", 0);
    Nalith_fn_bUseLadder(her, &started);
    EXPECT_EQ(started, 0);
    Stand({6.0f, 10.0f, 0.0f});
    SetInt(her, "mi_LadderOnPath", 1);
    Nalith_fn_bUseLadder(her, &started);
    EXPECT_EQ(started, 0) << "beyond 2 m";
    EXPECT_EQ(TrackOf(2), nullptr);
}

// Up the 6 m ladder: the point 0.55 m ahead of her is measured from the
// ladder's foot; past 3.4 m she gets off at the top.
TEST_F(Ladders, UpAndDownTheRungs) {
    ASSERT_NO_FATAL_FAILURE(StartWithLadders());
    SetObject(her, "mk_Ladder", Object("Ladder6"));
    SetFloat(her, "mf_LadderLength", 6.0f);
    const struct {
        bool up;
        float z;
        int ending, next;
        bool exits;
    } cases[] = {
        {true, 3.3f, 40, 37, false}, {true, 3.3f, 37, 38, false}, {true, 3.3f, 38, 37, false},
        {true, 3.5f, 37, 44, true},  {true, 3.5f, 38, 43, true},  {false, 0.7f, 39, 39, false},
        {false, 0.5f, 39, 41, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.up ? "up" : "down") << " at " << c.z << " after " << c.ending);
        PutTrack(2, Nalith_C_Key_trk_Ladder);
        SetInt(her, "mi_Flags", c.up ? Nalith_C_Flag_LadderUp : 0);
        Stand({9.45f, 10.0f, c.z});
        AI_EvalFunc_ACTActionSet_C(her, c.ending);
        RunEnded(Nalith_trk_Ladder);
        EXPECT_EQ(Action(), c.next);
        EXPECT_EQ(TrackOf(2), Fn(c.exits ? Nalith_C_Key_trk_LadderExit : Nalith_C_Key_trk_Ladder));
    }
}

TEST_F(Ladders, OffTheLadderSheWalksAgain) {
    ASSERT_NO_FATAL_FAILURE(StartWithLadders());
    PutTrack(2, Nalith_C_Key_trk_LadderExit);
    SetInt(her, "mi_LadderOnPath", 1);
    SetInt(her, "mi_PathStep", 4);
    SetObject(her, "mk_Interaction", target);
    AI_EvalFunc_ACTActionSet_C(her, 44);
    RunEnded(Nalith_trk_LadderExit);
    EXPECT_EQ(TrackOf(2), Fn(Nalith_C_Key_trk_Main));
    EXPECT_EQ(GetInt(her, "mi_LadderOnPath"), 0);
    EXPECT_EQ(GetInt(her, "mi_PathStep"), -1);
    EXPECT_EQ(GetReference(her, "mk_Interaction"), 0u);
    EXPECT_EQ(GetInt(her, "mi_State"), 1);
    EXPECT_EQ(Action(), 1);
}

// ------------------------------------------------------------------ ledge grabs
// Ledges in rows along y, their edges 0.3 m ahead of her (she faces +x),
// each at a height and with a value.
class Ledges : public Climbing {
protected:
    struct Ledge {
        float h;
        int value;
    };
    static constexpr Ledge kLedges[] = {{0.1f, 0x1}, {1.0f, 0x1}, {1.0f, 0x8}, {1.0f, 0x400}, {1.0f, 0x100}};
    static float Row(int i) { return -12.0f + 6.0f * float(i); }
    void StartWithLedges() {
        for (int i = 0; i < 5; ++i) {
            const float h = kLedges[i].h;
            AddEdge("Ledge" + std::to_string(i), {1.5f, Row(i), 0.0f}, {0.0f, -1.0f, 0.0f}, {0.6f, 1.0f, h},
                    Line({0, -1, h}, {0, 1, h}, kLedges[i].value, {-1, 0, 0}));
        }
        ASSERT_NO_FATAL_FAILURE(Start());
    }
    static int32_t out_;
    static int32_t Grab() {
        Nalith_fn_bGrabLedge(AI_gpst_CurrentGameObject, &out_);
        return 1000;
    }
};
int32_t Ledges::out_ = 0;

TEST_F(Ledges, TheCatchByTheEdgesHeightAndValue) {
    ASSERT_NO_FATAL_FAILURE(StartWithLedges());
    const struct {
        int ledge;
        bool caught;
        int hang, sub, start, end;
        MATH_tdst_Vector to;  // relative to the edge's point in front of her
    } cases[] = {
        {0, true, 1, 3002, 49, 50, {-0.4f, 0.0f, 0.1f}},
        {1, true, 1, 3003, 51, 52, {-0.4f, 0.0f, -1.75f}},
        {2, true, 2, 3003, 53, -1, {0.0f, 0.0f, -2.16f}},
        {3, false, 1, 1000, 0, 0, {}},
        {4, false, 1, 1000, 0, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "ledge " << c.ledge);
        PutTrack(2, Nalith_C_Key_trk_Fall);
        SetInt(her, "mi_State", 2);
        SetInt(her, "mi_SubState", 1000);
        AI_EvalFunc_ACTActionSet_C(her, 20);
        Stand({1.2f, Row(c.ledge), 0.0f});
        out_ = -1;
        RunAs(her, Grab, 2);
        EXPECT_EQ(out_, c.caught ? 1 : 0);
        const MATH_tdst_Vector edge{1.5f, Row(c.ledge), kLedges[c.ledge].h};
        if (!c.caught) {
            EXPECT_EQ(TrackOf(2), Fn(Nalith_C_Key_trk_Fall));
            EXPECT_EQ(GetInt(her, "mi_State"), 2);
            if (kLedges[c.ledge].value == 0x400) {
                SCOPED_TRACE("the marker still moves");
                ExpectNear(Pos(marker), edge);
            }
            continue;
        }
        const MATH_tdst_Vector to{edge.x + c.to.x, edge.y + c.to.y, edge.z + c.to.z};
        EXPECT_EQ(GetInt(her, "mi_HangType"), c.hang);
        EXPECT_EQ(GetInt(her, "mi_SubState"), c.sub);
        EXPECT_EQ(GetInt(her, "mi_State"), 3);
        EXPECT_EQ(Action(), c.start);
        EXPECT_EQ(GetInt(her, "mi_TransEndAction", 0), c.end);
        ExpectNear(TransTarget(), to);
        ExpectNear(Pos(marker), to);
        EXPECT_EQ(TrackOf(2), nullptr) << "the fall track is cleared";
        EXPECT_EQ(TrackOf(1), Fn(Nalith_C_Key_trk_Transition));
        // The step ends on the climbing machine.
        RunFrames(6);
        EXPECT_EQ(TrackOf(2), Fn(Nalith_C_Key_trk_Climb));
        PutTrack(1, 0);
    }
}

// A ledge at her feet is not caught.
TEST_F(Ledges, NotAtHerFeet) {
    ASSERT_NO_FATAL_FAILURE(StartWithLedges());
    PutTrack(2, Nalith_C_Key_trk_Fall);
    Stand({1.2f, Row(1), 1.02f});
    out_ = -1;
    RunAs(her, Grab, 2);
    EXPECT_EQ(out_, 0);
    EXPECT_EQ(TrackOf(2), Fn(Nalith_C_Key_trk_Fall));
}

// ------------------------------------------------------------------ the climbing machine
TEST_F(Ledges, TheClimbingMachineStateByState) {
    ASSERT_NO_FATAL_FAILURE(StartWithLedges());
    Place(target, {1.0f, 9.0f, 0.0f});
    enum Button { kFree, kWaitHeld, kWaitReleased };
    const struct {
        int sub, hang;
        Button button;
        bool let_go;
        // action -1: the current one restarted; a fall shows the action of
        // its transition first.
        int next_sub, action;
        uint32_t track;        // her track 2 afterwards
    } cases[] = {
        {3003, 1, kWaitReleased, false, 3005, 55, Nalith_C_Key_trk_Climb},
        {3003, 2, kWaitReleased, false, 3005, 63, Nalith_C_Key_trk_Climb},
        {3003, 1, kWaitHeld, false, 3001, 56, Nalith_C_Key_trk_Climb},
        {3003, 2, kFree, false, 3001, 64, Nalith_C_Key_trk_Climb},
        {3005, 1, kFree, false, 3004, 45, Nalith_C_Key_trk_Climb},
        {3005, 2, kFree, false, 3004, 46, Nalith_C_Key_trk_Climb},
        {3004, 1, kWaitReleased, false, 3004, -1, Nalith_C_Key_trk_Climb},
        {3004, 1, kFree, false, 3003, 54, Nalith_C_Key_trk_Climb},
        {3004, 2, kWaitHeld, false, 3001, 57, Nalith_C_Key_trk_Climb},
        {3006, 1, kFree, false, 3008, 61, Nalith_C_Key_trk_Climb},
        {3006, 2, kFree, false, 3008, 62, Nalith_C_Key_trk_Climb},
        {3008, 1, kWaitReleased, false, 3007, 55, Nalith_C_Key_trk_Climb},
        {3008, 2, kWaitReleased, false, 3007, 47, Nalith_C_Key_trk_Climb},
        {3008, 1, kFree, false, 3008, 80, Nalith_C_Key_trk_Fall},
        {3008, 2, kFree, false, 3008, 82, Nalith_C_Key_trk_Fall},
        {3007, 1, kFree, false, 3009, -1, Nalith_C_Key_trk_Climb},
        {3009, 1, kWaitReleased, false, 3009, 45, Nalith_C_Key_trk_Climb},
        {3009, 2, kWaitReleased, false, 3009, 46, Nalith_C_Key_trk_Climb},
        {3009, 1, kWaitReleased, true, 3011, 47, Nalith_C_Key_trk_Climb},
        {3009, 1, kFree, false, 3009, 81, Nalith_C_Key_trk_Fall},
        {3011, 1, kFree, false, 3011, 82, Nalith_C_Key_trk_Fall},
        {3000, 1, kFree, true, 3000, 20, Nalith_C_Key_trk_Fall},
        {3000, 1, kFree, false, 3001, -1, Nalith_C_Key_trk_Climb},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sub << " type " << c.hang << " button " << int(c.button)
                                        << (c.let_go ? " let go" : ""));
        HoldButton(5, c.button == kWaitHeld);
        RunFrames(1);
        PutTrack(2, Nalith_C_Key_trk_Climb);
        SetInt(her, "mi_State", 3);
        SetInt(her, "mi_SubState", c.sub);
        SetInt(her, "mi_HangType", c.hang);
        SetInt(her, "mi_WaitForButton", c.button == kFree ? 0 : 1);
        SetInt(her, "mi_Flags", c.let_go ? 0x40 : 0);
        AI_EvalFunc_ACTActionSet_C(her, 99);
        RunEnded(Nalith_trk_Climb);
        EXPECT_EQ(GetInt(her, "mi_SubState"), c.next_sub);
        EXPECT_EQ(Action(), c.action == -1 ? 99 : c.action);
        EXPECT_EQ(TrackOf(2), Fn(c.track));
        if (c.track == Nalith_C_Key_trk_Fall) {
            EXPECT_EQ(GetInt(her, "mi_State"), 2);
        }
        EXPECT_FLOAT_EQ(GetFloat(her, "mf_AlertTime"), 1.0f);
    }
}

// Up on top: the finishing action by the way left to her destination, then
// on foot with the move that distance asks.
TEST_F(Ledges, FinishingTheClimbByTheDistanceLeft) {
    ASSERT_NO_FATAL_FAILURE(StartWithLedges());
    SetObject(her, "mk_Destination", target);
    const struct {
        MATH_tdst_Vector goal;
        int finish, move;
    } cases[] = {{{8.0f, 0.0f, 0.0f}, 59, 5}, {{4.0f, 0.0f, 0.0f}, 58, 4}, {{2.0f, 0.0f, 0.0f}, 58, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.goal.x);
        Stand({0.0f, 0.0f, 0.0f});
        Place(target, c.goal);
        PutTrack(2, Nalith_C_Key_trk_Climb);
        SetInt(her, "mi_SubState", 3001);
        SetInt(her, "mi_State", 3);
        AI_EvalFunc_ACTActionSet_C(her, 56);
        RunEnded(Nalith_trk_Climb);
        EXPECT_EQ(Action(), c.finish);
        EXPECT_EQ(GetInt(her, "mi_SubState"), 3010);
        RunEnded(Nalith_trk_Climb);
        EXPECT_EQ(GetInt(her, "mi_State"), 1);
        EXPECT_EQ(GetInt(her, "mi_MoveAction"), c.move);
        EXPECT_EQ(Action(), c.move);
        EXPECT_EQ(TrackOf(2), Fn(Nalith_C_Key_trk_Main));
    }
}

// ------------------------------------------------------------------ ledge descents
// Platforms 6 m apart along y, each 2 m deep in x from x = 0 with its far
// edge (x = 2) carrying a descent line facing out: the fixture's ground
// 1.2 m or 3 m below, and one at the ground's end (x = 20) with nothing
// beneath.
class Descents : public Climbing {
protected:
    static float Row(int i) { return -12.0f + 6.0f * float(i); }
    void StartWithPlatforms() {
        const float heights[] = {1.2f, 3.0f, 1.2f, 1.2f};
        for (int i = 0; i < 4; ++i) {
            const float h = heights[i];
            AddEdge("Platform" + std::to_string(i), {i == 2 ? 18.0f : 0.0f, Row(i), 0.0f}, {0.0f, -1.0f, 0.0f},
                    {2.0f, 1.0f, h}, Line({2, -1, h}, {2, 1, h}, 0x1, {1, 0, 0}));
        }
        // Below the fourth platform's edge a ramp falls 45 degrees from 1 m
        // at the edge to the ground a metre out.
        AddManifest(
            "[mesh 0x0B1C0800]\npoint = 2 -1 1\npoint = 3 -1 0\npoint = 3 1 0\npoint = 2 1 1\nelement = 0\n"
            "triangle = 0 1 2\ntriangle = 0 2 3\n\n[cob 0x0B1C0801]\nmesh = 0x0B1C0800\nmaterials = 0x0B100018\n"
            "material = 1\n\n[cobset 0x0B1C0802]\ncob = 0x0B1C0801\n");
        scriptmodel::ModelObject ramp;
        ramp.name = "Ramp";
        ramp.layout = "NalithOrder";
        ramp.position = {0.0f, Row(3), 0.0f};
        ramp.fields = "identity+ = ColMap\nstatus = HasCobs\nbox = 2 -1 0 3 1 1\ncobs = 0x0B1C0802\n";
        Add(ramp);
        ASSERT_NO_FATAL_FAILURE(Start());
    }
    bool TryAt(int row, float h, int action) {
        Stand({row == 2 ? 19.7f : 1.7f, Row(row), h});
        SetInt(her, "mi_PathStep", 2);
        PutTrack(2, Nalith_C_Key_trk_Main);
        AI_EvalFunc_ACTActionSet_C(her, action);
        static int32_t out;
        out = -1;
        struct Run {
            static int32_t Descend() {
                Nalith_fn_bDescendLedge(AI_gpst_CurrentGameObject, &out);
                return 1000;
            }
        };
        RunAs(her, Run::Descend, 2);
        return out == 1;
    }
};

TEST_F(Descents, TheDropByHerPace) {
    ASSERT_NO_FATAL_FAILURE(StartWithPlatforms());
    EXPECT_FALSE(TryAt(0, 1.2f, 3)) << "1.2 m walking";
    EXPECT_FALSE(TryAt(0, 1.2f, 1)) << "1.2 m standing";
    EXPECT_TRUE(TryAt(0, 1.2f, 5)) << "1.2 m running";
    EXPECT_EQ(GetInt(her, "mi_State"), 3);
    EXPECT_EQ(GetInt(her, "mi_SubState"), 3006);
    EXPECT_EQ(TrackOf(2), Fn(Nalith_C_Key_trk_Climb));
    EXPECT_EQ(GetInt(her, "mi_TransEndAction", 0), 48);
    // Half a metre back from the edge, facing out over it.
    ExpectNear(TransTarget(), {1.5f, Row(0), 1.2f});
    ExpectNear(GetVector(her, "mv_TransSight", 0), kEast);
    EXPECT_TRUE(TryAt(1, 3.0f, 3)) << "3 m walking";
    EXPECT_FALSE(TryAt(2, 1.2f, 5)) << "no ground within 10 m";
    EXPECT_TRUE(TryAt(3, 1.2f, 3)) << "steep ground below counts as a drop of 10 m";
}

TEST_F(Descents, NotWithoutAPathNorFacingAway) {
    ASSERT_NO_FATAL_FAILURE(StartWithPlatforms());
    Stand({1.7f, Row(1), 3.0f}, {-1.0f, 0.0f, 0.0f});
    SetInt(her, "mi_PathStep", 2);
    int32_t out = -1;
    Nalith_fn_bDescendLedge(her, &out);
    EXPECT_EQ(out, 0) << "facing away";
    Stand({1.7f, Row(1), 3.0f});
    SetInt(her, "mi_PathStep", -1);
    Nalith_fn_bDescendLedge(her, &out);
    EXPECT_EQ(out, 0) << "no path";
}

}  // namespace
