// The hero's ground movement track, run by his own set-up and start, with
// the stick variables the stick track would write set by each case and the
// procedures of other units answering through their stand-ins; and the
// ground test on the fixture's ground.

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoMovement.h"
#include "HeroMoveFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "WeaponSlots.h"

namespace {

constexpr float kPi = 3.14159265f;

float Length(const MATH_tdst_Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

class HeroMovement : public heromove::HeroTest {
protected:
    // The hero set up and started at `at`, facing +x, on the ground track.
    void Start(MATH_tdst_Vector at = {0.0f, 0.0f, 0.0f}) {
        scriptmodel::ModelObject h = Hero({Tarvo_C_Key_trk_ModelSetup, 0, Tarvo_C_Key_trk_Start, 0, 0});
        h.functions = {Tarvo_C_Key_trk_Movement, Tarvo_C_Key_trk_Upkeep, Tarvo_C_Key_trk_JumpTakeOff,
                       Tarvo_C_Key_trk_Airborne};
        h.position = at;
        target = AddPlain("Target", {at.x + 0.39f, at.y, at.z});
        ASSERT_NO_FATAL_FAILURE(LoadHero(h));
        Face({1.0f, 0.0f, 0.0f});
        RunFrames(1);  // set-up and start
        // His body as the set-up leaves it, without the per-axis friction
        // the fixture's body would add.
        const MATH_tdst_Vector no_friction{0.0f, 0.0f, 0.0f};
        AI_EvalFunc_DYNFrictionVectorSet_C(hero, &no_friction);
        AI_EvalFunc_DYNSpeedLimitSet_C(hero, 1000.0f);
        Face({1.0f, 0.0f, 0.0f});
    }
    void Face(MATH_tdst_Vector sight) {
        const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
        AI_EvalFunc_OBJBankingSightSet_C(hero, &up, &sight);
        if (InstanceOf(hero)->pc_VarsBuffer) SetVector(hero, "mv_FaceDir", sight);
    }
    // What the stick track would leave: the smoothed magnitude and its angle
    // from the facing (positive turns him clockwise seen from above).
    void Stick(float magnitude, float angle) {
        SetFloat(hero, "mf_StickMagnitudeSmooth", magnitude);
        SetFloat(hero, "mf_StickAngleSmooth", angle);
        SetFloat(hero, "mf_TurnRamp", 1.0f);
    }
    // Button b pressed for one frame.
    void Press(int b) {
        HoldButton(b, true);
        RunFrames(1);
        HoldButton(b, false);
    }
    int32_t Action() const { return AI_EvalFunc_ACTCurrentActionGet_C(hero); }
    uint32_t target = 0;
};

TEST_F(HeroMovement, TheStickAboveAQuarterGivesTheDesiredDirection) {
    ASSERT_NO_FATAL_FAILURE(Start());
    struct Case {
        float magnitude;
        bool direction;
        float ratio;
    };
    const Case cases[] = {{0.25f, false, 0.0f}, {0.2f, false, 0.0f}, {0.26f, true, 0.26f}, {0.9f, true, 0.9f}};
    for (const Case& c : cases) {
        Stick(c.magnitude, 0.0f);
        RunFrames(1);
        const MATH_tdst_Vector d = GetVector(hero, "mv_DesiredDir");
        EXPECT_EQ(Length(d) > 0.5f, c.direction) << c.magnitude;
        EXPECT_FLOAT_EQ(GetFloat(hero, "mf_MoveRatio"), c.ratio) << c.magnitude;
    }
}

TEST_F(HeroMovement, AQuickTurnTurnsAtOnceAndASecondOneAtARunPlaysAction14) {
    ASSERT_NO_FATAL_FAILURE(Start());
    struct Case {
        const char* what;
        int32_t move_class;
        float since_last_turn;
        int32_t action;
    };
    const Case cases[] = {
        {"waiting", 0, 5.0f, 7},
        {"running, the last turn long ago", 2, 5.0f, 11},
        {"running, the last turn 0.3 s ago", 2, 0.3f, 14},
    };
    for (const Case& c : cases) {
        Face({1.0f, 0.0f, 0.0f});
        SetInt(hero, "mi_MoveClass", c.move_class);
        SetInt(hero, "mi_PrevMoveClass", c.move_class);
        SetFloat(hero, "mf_QuickTurnTime", float(Seconds()) - c.since_last_turn);
        // 126 degrees off his facing.
        Stick(0.9f, -126.0f * kPi / 180.0f);
        RunFrames(1);
        const MATH_tdst_Vector face = GetVector(hero, "mv_FaceDir");
        EXPECT_NEAR(std::atan2(face.y, face.x), 126.0f * kPi / 180.0f, 0.02f) << c.what;
        EXPECT_EQ(Action(), c.action) << c.what;
        EXPECT_EQ(GetInt(hero, "mi_MoveClass"), -2) << c.what;
        Stick(0.0f, 0.0f);
        RunFrames(1);
    }
}

// The stick held straight back (as a key held against his facing gives
// it): the steering's blend of two opposite directions would stay on their
// line, the facing would never come round and the quick turn would come
// back every other frame. He comes round within a second and a half, and
// from then on no quick turn.
TEST_F(HeroMovement, AStickHeldStraightBackBringsHimRound) {
    ASSERT_NO_FATAL_FAILURE(Start());
    SetInt(hero, "mi_MoveClass", 0);
    SetInt(hero, "mi_PrevMoveClass", 0);
    int round_at = -1, turns_after = 0;
    for (int f = 0; f < 90; ++f) {
        // The stick's angle is taken from his facing each frame: the key
        // stays on -x whichever way he faces.
        MATH_tdst_Vector now{};
        AI_EvalFunc_OBJSightGet_C(hero, &now);
        float off = kPi - std::atan2(now.y, now.x);
        if (off > kPi) off -= 2.0f * kPi;
        Stick(0.9f, -off);
        RunFrames(1);
        AI_EvalFunc_OBJSightGet_C(hero, &now);
        if (round_at < 0 && now.x < -0.95f) round_at = f;
        if (round_at >= 0 && f > round_at && GetInt(hero, "mi_MoveClass") == -2) ++turns_after;
    }
    ASSERT_GE(round_at, 0) << "his facing never came round";
    EXPECT_EQ(turns_after, 0);
}

TEST_F(HeroMovement, AWalkToATargetWithinReachEndsInTheSameFrame) {
    ASSERT_NO_FATAL_FAILURE(Start());
    struct Case {
        float distance;
        int32_t flags;
        bool done;
    };
    const Case cases[] = {{0.39f, 0, true}, {0.45f, 0, false}, {0.39f, 1, false}};
    OBJ_tdst_GameObject* goal = Object(target);
    for (const Case& c : cases) {
        TestRecorder_Reset();
        const MATH_tdst_Vector at = GetVector(hero, "mv_PrevPosition");
        const MATH_tdst_Vector there{at.x + c.distance, at.y, at.z};
        AI_EvalFunc_OBJPosSet_C(goal, &there);
        SetInt(hero, "mb_WalkToObject", 1);
        SetInt(hero, "mb_WalkToDone", 0);
        SetInt(hero, "mi_WalkToFlags", c.flags);
        SetObject(hero, "mo_HeldObject", goal);
        RunFrames(1);
        EXPECT_EQ(GetInt(hero, "mb_WalkToDone"), c.done ? 1 : 0) << c.distance << " " << c.flags;
        EXPECT_EQ(GetInt(hero, "mb_WalkToObject"), c.done ? 0 : 1) << c.distance << " " << c.flags;
        if (c.done) {
            EXPECT_EQ(GetReference(hero, "mo_HeldObject"), 0u);
        }
        if (c.flags & 1) {
            // The orient steps take over the end of the walk, the hero held
            // still meanwhile.
            EXPECT_EQ(GetInt(hero, "mb_OrientStopSpeed"), 1);
        } else if (!c.done) {
            EXPECT_FLOAT_EQ(GetFloat(hero, "mf_MoveRatio"), 0.7f);
        }
        SetInt(hero, "mb_WalkToObject", 0);
        SetObject(hero, "mo_HeldObject", nullptr);
    }
}

TEST_F(HeroMovement, AWalkToAnObjectThatWentAwayEnds) {
    ASSERT_NO_FATAL_FAILURE(Start());
    SetInt(hero, "mb_WalkToObject", 1);
    // A reference that names no object of any loaded world.
    SetInt(hero, "mo_HeldObject", int32_t(plat::kEngineAddressBase + 0x40));
    RunFrames(1);
    EXPECT_EQ(GetInt(hero, "mb_WalkToObject"), 0);
    EXPECT_EQ(GetInt(hero, "mb_WalkToDone"), 1);
    EXPECT_EQ(GetReference(hero, "mo_HeldObject"), 0u);
}

TEST_F(HeroMovement, TheSwordIsNotDrawnOrPutAwayTwiceWithinAFifthOfASecond) {
    ASSERT_NO_FATAL_FAILURE(Start());
    RunFrames(15);  // the clock past the first 0.2 s
    SetInt(hero, "mb_SwordButtonAllowed", 2);
    Press(2);
    EXPECT_EQ(GetInt(hero, "mb_WeaponDrawn"), 1);
    const float drawn_at = GetFloat(hero, "mf_WeaponToggleTime");
    // Put away 0.1 s later: refused.
    RunFrames(5);
    Press(1);
    EXPECT_EQ(GetInt(hero, "mb_WeaponDrawn"), 1);
    EXPECT_EQ(GetFloat(hero, "mf_WeaponToggleTime"), drawn_at);
    // 0.25 s after the draw: put away.
    RunFrames(8);
    Press(1);
    EXPECT_EQ(GetInt(hero, "mb_WeaponDrawn"), 0);
    EXPECT_GT(GetFloat(hero, "mf_WeaponToggleTime"), drawn_at + 0.2f);
    // Drawn again 0.1 s later: refused.
    RunFrames(5);
    Press(2);
    EXPECT_EQ(GetInt(hero, "mb_WeaponDrawn"), 0);
}

TEST_F(HeroMovement, TheRunFrequencyClimbsFrom12To16) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Gravity();
    Stick(1.0f, 0.0f);  // a run: the stick beyond the run threshold
    RunFrames(1);
    EXPECT_NEAR(GetFloat(hero, "mf_RunFrequency"), 12.0f, 0.05f);
    RunFrames(60);
    EXPECT_NEAR(GetFloat(hero, "mf_RunFrequency"), 14.0f, 0.1f);
    RunFrames(120);
    EXPECT_NEAR(GetFloat(hero, "mf_RunFrequency"), 16.0f, 0.01f);
}

// A jump leaves the ground track: each case loads its own world.
struct JumpCase {
    const char* what;
    int32_t move_class;
    const char* line;  // a line event near him ("x y z x y z value dx dy dz"), or none
    int32_t action;
};

// A thin block far below the floor whose cob carries the case's line event.
std::string LineBlock(const char* line) {
    return std::string("[cob 0x0B1E0040]\nbox = -0.1 -0.1 -9 0.1 0.1 -8.9\nmaterials = 0x0B100018\nmaterial = 1\n") +
           "line = " + line + "\n\n[cobset 0x0B1E0041]\ncob = 0x0B1E0040\n\n[object 0x0B1E0042]\n"
           "world = 0x0B100003\nname = \"Lines\"\nidentity = BaseObject ExtendedObject ColMap\nstatus = HasCobs\n"
           "position = 0 0 0\nbox = -6 -6 -9 6 6 4\ncobs = 0x0B1E0041\n";
}

class HeroJump : public HeroMovement, public testing::WithParamInterface<JumpCase> {};

TEST_P(HeroJump, AJumpPressChoosesTheJump) {
    const JumpCase& c = GetParam();
    if (c.line) AddManifest(LineBlock(c.line));
    ASSERT_NO_FATAL_FAILURE(Start());
    SetInt(hero, "mi_MoveClass", c.move_class);
    SetInt(hero, "mi_PrevMoveClass", c.move_class);
    Stick(c.move_class == 2 ? 1.0f : 0.0f, 0.0f);
    const MATH_tdst_Vector at = GetVector(hero, "mv_PrevPosition");
    Press(0);
    EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 4);
    EXPECT_EQ(GetInt(hero, "mi_MoveId"), 1041);  // a jump, not a fall
    if (c.action < 60) {
        EXPECT_EQ(Action(), c.action);
    }
    if (c.action == 54) {
        // Turned to the pole 17.5 degrees to his left, the target 6 along it.
        const MATH_tdst_Vector t = GetVector(hero, "mv_JumpTarget");
        EXPECT_NEAR(t.x - at.x, 6.0f * 3.0f / std::sqrt(9.64f), 0.1f);
        EXPECT_NEAR(t.y - at.y, 6.0f * 0.8f / std::sqrt(9.64f), 0.1f);
    }
    if (c.action == 150) {
        EXPECT_EQ(GetInt(hero, "mb_JumpToGrab"), 1);
        EXPECT_NEAR(GetVector(hero, "mv_JumpTarget").z, 1.15f, 0.001f);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, HeroJump,
                         testing::Values(JumpCase{"standing", 0, nullptr, 48},
                                         JumpCase{"running toward a pole", 2, "3 0.8 0.5 3 0.8 1.5 0x20", 54},
                                         JumpCase{"a ledge above", 0, "1 -2 2.55 1 2 2.55 0x1000A -1 0 0", 150}));

TEST_F(HeroMovement, AStandingJumpTakesOffThroughTheTakeOffTrackAndLands) {
    ASSERT_NO_FATAL_FAILURE(Start());
    SetInt(hero, "mi_MoveClass", 0);
    SetInt(hero, "mi_PrevMoveClass", 0);
    Stick(0.0f, 0.0f);
    Press(0);
    ASSERT_EQ(GetInt(hero, "mi_MoveId"), 1041);
    EXPECT_EQ(Action(), 48);
    // The take-off hands over to the air once the jump's transition is over.
    for (int frame = 0; frame < 60 && GetInt(hero, "mi_MoveId") == 1041; ++frame) RunFrames(1);
    ASSERT_EQ(GetInt(hero, "mi_MoveId"), 1042);
    EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 4);
    // The kit's jump has no motion of its own: the leap's height is given
    // here, high enough that he comes down after the first half second.
    const MATH_tdst_Vector apex{0.0f, 0.0f, 4.0f};
    AI_EvalFunc_OBJPosSet_C(hero, &apex);
    int frames = 0;
    while (GetInt(hero, "mi_MoveId") != 1031 && frames < 120) {
        RunFrames(1);
        ++frames;
    }
    EXPECT_EQ(GetInt(hero, "mi_MoveId"), 1031) << "landed";
    EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 3);
    EXPECT_GT(frames, 25) << "not before half a second in the air";
    EXPECT_NE(GetInt(hero, "mi_BehaviourState"), 21) << "not dead";
    EXPECT_EQ(GetInt(hero, "mi_Life"), 100);
}

// The ground test probes from the ray list's partners: the list object here
// is a body on the fixture's ground.
class HeroGroundLoss : public heromove::HeroTest {
protected:
    void SetUp() override {
        HeroTest::SetUp();
        // Zones of its own (two objects sharing one zone set are not freed
        // apart), its volume inside the ground's.
        AddManifest(R"(
[zonedef 0x0B1E0030]
zone = sphere 0 0 0.5 0.5 collide

[zoneset 0x0B1E0031]
definition = 0x0B1E0030

[object 0x330057FD]
world = 0x0B100003
name = "RayList"
identity = BaseObject ExtendedObject ZDM
status = KeepOverlap
position = 0 0 -0.2
zones = 0x0B1E0031
)");
        ASSERT_NO_FATAL_FAILURE(LoadHero(Hero({}, 71)));
        RunFrames(2);  // the broad phase pairs the list with the ground
    }
    int32_t Action() const { return AI_EvalFunc_ACTCurrentActionGet_C(hero); }
    int32_t Check(float height, int32_t flag, MATH_tdst_Vector speed = {0.0f, 0.0f, 0.0f}) {
        const MATH_tdst_Vector at{0.0f, 0.0f, height};
        AI_EvalFunc_OBJPosSet_C(hero, &at);
        AI_EvalFunc_DYNSpeedSet_C(hero, &speed);
        TestRecorder_Reset();
        int32_t fell = -1;
        Tarvo_fn_bCheckGroundLoss(hero, &fell, flag);
        return fell;
    }
};

TEST_F(HeroGroundLoss, GroundWithinAFifthBelowKeepsHimElseHeFalls) {
    struct Case {
        float height;
        int32_t flag;
        int32_t fell;
        double action;  // of the fall; 0 without one
    };
    const Case cases[] = {
        {0.0f, 1, 0, 0},
        {0.19f, 1, 0, 0},
        {0.25f, 1, 1, 70},  // the probes found the ground, too deep
        {0.25f, 0, 1, 69},
        {5.0f, 1, 1, 69},  // nothing under him
    };
    for (const Case& c : cases) {
        SetInt(hero, "mi_BehaviourState", 3);
        heroslots::ArmWeaponSlots(hero);
        EXPECT_EQ(Check(c.height, c.flag), c.fell) << c.height << " " << c.flag;
        if (!c.fell) {
            EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 3) << c.height;
            EXPECT_EQ(heroslots::WeaponSlotsOn(hero), 3) << c.height;
            continue;
        }
        EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 4) << c.height;
        EXPECT_EQ(GetInt(hero, "mi_MoveId"), 1042) << c.height;  // a fall, not a jump
        EXPECT_EQ(Action(), int32_t(c.action)) << c.height << " " << c.flag;
        EXPECT_EQ(heroslots::WeaponSlotsOn(hero), 0) << c.height;
    }
}

TEST_F(HeroGroundLoss, TheFallSpeedIsCappedAndAFallInTheAirStartsNoOther) {
    EXPECT_EQ(Check(5.0f, 1, {10.0f, 0.0f, 3.0f}), 1);
    MATH_tdst_Vector v{};
    AI_EvalFunc_DYNSpeedGet_C(hero, &v);
    EXPECT_LE(Length(v), 5.0f + 1e-4f);
    EXPECT_LE(v.z, 1.0f);
    // Already in the air: still reported, weapons off, no new fall.
    SetInt(hero, "mi_BehaviourState", 4);
    SetInt(hero, "mi_MoveId", 1099);
    heroslots::ArmWeaponSlots(hero);
    EXPECT_EQ(Check(5.0f, 1), 1);
    EXPECT_EQ(GetInt(hero, "mi_MoveId"), 1099);
    EXPECT_EQ(heroslots::WeaponSlotsOn(hero), 0);
}

}  // namespace
