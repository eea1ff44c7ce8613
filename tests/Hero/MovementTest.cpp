// The hero's ground movement track, run by his own set-up and start, with
// the stick variables the stick track would write set by each case and the
// procedures of other units answering through their stand-ins; and the
// ground test on the fixture's ground.

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoMovement.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "HeroMoveFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

constexpr float kPi = 3.14159265f;

float Length(const MATH_tdst_Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

class HeroMovement : public heromove::HeroTest {
protected:
    // The hero set up and started at `at`, facing +x, on the ground track.
    // `actions`: the size of his kit (the sword's secondary actions are
    // numbered above 436).
    void Start(MATH_tdst_Vector at = {0.0f, 0.0f, 0.0f}, int actions = 60) {
        scriptmodel::ModelObject h = Hero({Tarvo_C_Key_trk_ModelSetup, 0, Tarvo_C_Key_trk_Start, 0, 0}, actions);
        h.functions = {Tarvo_C_Key_trk_Movement, Tarvo_C_Key_trk_Upkeep};
        h.fields = "identity+ = SecondaryAction";  // drawing the sword plays on it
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
        Interim_StandInReset();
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

// The hero walked into the fixture's wall (x = 5) a little each frame, as
// his walk would carry him; the engine's contacts stop his body and report
// the wall to the track.
class HeroAtTheWall : public HeroMovement {
protected:
    void Walk(int frames) {
        for (int i = 0; i < frames; ++i) {
            MATH_tdst_Vector p{};
            AI_EvalFunc_OBJPosGet_C(hero, &p);
            p.x += 0.05f;
            AI_EvalFunc_OBJPosSet_C(hero, &p);
            RunFrames(1);
        }
    }
    // Walks until the first frame that reports the wall; false when none did.
    bool WalkToTheWall() {
        for (int i = 0; i < 40; ++i) {
            Walk(1);
            if (AI_EvalFunc_COLReportTest_C(hero, kWallReport)) return true;
        }
        return false;
    }
    static constexpr int32_t kWallReport = 0x80;
};

TEST_F(HeroAtTheWall, TheBodyStopsAtTheWallAndTheWallIsReported) {
    ASSERT_NO_FATAL_FAILURE(Start({scriptmodel::kWallX - 1.0f, 0.0f, 0.0f}));
    Stick(1.0f, 0.0f);
    ASSERT_TRUE(WalkToTheWall());
    Walk(20);
    EXPECT_TRUE(AI_EvalFunc_COLReportTest_C(hero, kWallReport));
    MATH_tdst_Vector p{};
    AI_EvalFunc_OBJPosGet_C(hero, &p);
    // His zone's radius of 0.5 keeps him off the wall's face.
    EXPECT_NEAR(p.x, scriptmodel::kWallX - 0.5f, 0.02f);
    MATH_tdst_Vector n{};
    AI_EvalFunc_COLReportNormalGet_C(hero, kWallReport, &n);
    EXPECT_NEAR(n.x, -1.0f, 1e-3f);
}

TEST_F(HeroAtTheWall, RunningStraightIntoItDropsToAWalkAfterASecondAndToWaitingAfterTwo) {
    ASSERT_NO_FATAL_FAILURE(Start({scriptmodel::kWallX - 1.0f, 0.0f, 0.0f}));
    Stick(1.0f, 0.0f);
    Walk(1);
    ASSERT_EQ(GetInt(hero, "mi_MoveClass"), 2);
    ASSERT_TRUE(WalkToTheWall());
    // The track reads the contacts of the frame before.
    EXPECT_EQ(GetInt(hero, "mb_PushingWall"), 0);
    Walk(1);
    EXPECT_EQ(GetInt(hero, "mb_PushingWall"), 1);
    const double pushed_at = GetFloat(hero, "mf_WallPushTime");
    EXPECT_NEAR(pushed_at, Seconds(), 0.001);
    struct Step {
        double after;  // seconds since the push began
        int32_t move_class;
    };
    const Step steps[] = {{0.9, 2}, {1.05, 1}, {1.9, 1}, {2.05, 0}, {3.0, 0}};
    for (const Step& s : steps) {
        while (Seconds() - pushed_at < s.after) Walk(1);
        EXPECT_EQ(GetInt(hero, "mi_MoveClass"), s.move_class) << s.after;
        EXPECT_EQ(GetInt(hero, "mb_PushingWall"), 1) << s.after;
        // The class's action from the table: run 4, walk 3; waiting comes
        // through the walk's blend into action 1 (transition 17), the
        // walk's blend being full.
        const int32_t action = s.move_class == 2 ? 4 : s.move_class == 1 ? 3 : 17;
        EXPECT_EQ(Action(), action) << s.after;
    }
}

struct WallAngle {
    float degrees;  // his facing, turned from straight at the wall
    bool pushing;
    float slide_y;  // the desired direction's y when sliding
};

class HeroAtAnAngle : public HeroAtTheWall, public testing::WithParamInterface<WallAngle> {};

TEST_P(HeroAtAnAngle, BelowFortyFiveDegreesHePushesElseHeSlidesAlongTheWall) {
    const WallAngle& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Start({scriptmodel::kWallX - 1.0f, 0.0f, 0.0f}));
    const float a = c.degrees * kPi / 180.0f;
    Face({std::cos(a), std::sin(a), 0.0f});
    Stick(1.0f, 0.0f);
    ASSERT_TRUE(WalkToTheWall());
    Walk(1);
    EXPECT_EQ(GetInt(hero, "mb_PushingWall"), c.pushing ? 1 : 0);
    const MATH_tdst_Vector d = GetVector(hero, "mv_DesiredDir");
    if (c.pushing) {
        EXPECT_NEAR(std::atan2(d.y, d.x), a, 0.01f);
    } else {
        EXPECT_NEAR(d.x, 0.0f, 1e-3f);
        EXPECT_NEAR(d.y, c.slide_y, 1e-3f);
    }
    // Sliding he keeps his run; pushing he ends up waiting.
    Walk(150);
    EXPECT_EQ(GetInt(hero, "mi_MoveClass"), c.pushing ? 0 : 2);
}

INSTANTIATE_TEST_SUITE_P(Angles, HeroAtAnAngle,
                         testing::Values(WallAngle{30.0f, true, 0.0f}, WallAngle{60.0f, false, 1.0f},
                                         WallAngle{-60.0f, false, -1.0f}));

TEST_F(HeroMovement, EDrawsTheSwordAndCPutsItAwayNotTwiceWithinAFifthOfASecond) {
    ASSERT_NO_FATAL_FAILURE(Start({0.0f, 0.0f, 0.0f}, 441));
    SetInt(hero, "mb_SwordDrawAllowed", 1);
    SetInt(hero, "mb_SwordButtonAllowed", 0);
    RunFrames(15);  // the clock past the first 0.2 s
    struct Step {
        const char* what;
        int frames_before;  // frames run before the press
        int button;
        int32_t drawn;
        int32_t secondary;  // -1: whatever was there
    };
    const Step steps[] = {
        {"E draws", 0, 3, 1, 440},
        {"C 0.1 s later is refused", 5, 1, 1, 440},
        {"C 0.25 s after the draw puts it away", 8, 1, 0, 437},
        {"E 0.1 s later is refused", 5, 3, 0, 437},
        {"E 0.25 s after putting away draws", 8, 3, 1, 440},
        {"C the next frame is refused", 1, 1, 1, 440},
    };
    float last_toggle = GetFloat(hero, "mf_WeaponToggleTime");
    int32_t drawn = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        RunFrames(s.frames_before);
        Press(s.button);
        EXPECT_EQ(GetInt(hero, "mb_WeaponDrawn"), s.drawn);
        EXPECT_EQ(AI_EvalFunc_ACTSecondaryActionGet_C(hero), s.secondary);
        const float toggle = GetFloat(hero, "mf_WeaponToggleTime");
        if (s.drawn != drawn) {
            EXPECT_NEAR(toggle, Seconds(), 0.001);
        } else {
            EXPECT_EQ(toggle, last_toggle);
        }
        last_toggle = toggle;
        drawn = s.drawn;
    }
}

// With pad input off the wait only plays action 1 again when it has played
// out; it starts no idle variation.
TEST_F(HeroMovement, WithPadInputOffAnEndedWaitIsRestarted) {
    ASSERT_NO_FATAL_FAILURE(Start());
    struct Case {
        const char* what;
        int32_t pad_input;
        int32_t action;  // current before the layer ends
        bool restarted;
    };
    const Case cases[] = {
        {"pad input off, waiting", 0, 1, true},
        {"pad input off, another action", 0, 5, false},
    };
    Stick(0.0f, 0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetInt(hero, "mb_PadInputEnabled", c.pad_input);
        AI_EvalFunc_ACTActionSet_C(hero, c.action);
        RunFrames(2);  // the per-frame track samples the action
        ASSERT_EQ(GetInt(hero, "mi_CurrentAction"), c.action);
        ASSERT_EQ(GetInt(hero, "mi_MoveClass"), 0);
        ANI_tdst_Layer* l0 = ANI_Layer(OBJ_pst_GetAnimData(hero), 0);
        ASSERT_NE(l0, nullptr);
        // Layer 0 has played out, as the animation pass marks it.
        l0->uw_Flags |= ANI_C_LayerEnded;
        RunFrames(1);
        EXPECT_EQ(Action(), c.action);
        EXPECT_EQ(AI_EvalFunc_ANILayerEndFlagGet_C(hero), c.restarted ? 0 : 1);
    }
    // Ten seconds of waiting without pad input start no idle variation.
    SetInt(hero, "mb_PadInputEnabled", 0);
    AI_EvalFunc_ACTActionSet_C(hero, 1);
    RunFrames(11 * 60);
    EXPECT_EQ(Action(), 1);
}

// The drop off a hang leans as the pelvis does: its reversed X axis against
// straight down, about the hero's X axis.
TEST_F(HeroMovement, TheDropActionFollowsThePelvisLean) {
    ASSERT_NO_FATAL_FAILURE(Start());
    OBJ_tdst_GameObject* pelvis = Object(target);
    MATH_tdst_Vector x{};
    AI_EvalFunc_OBJAxisXGet_C(hero, &x);
    ASSERT_NEAR(Length(x), 1.0f, 1e-4f);
    struct Case {
        float degrees;  // the turn from the pelvis's reversed X axis to straight down
        int32_t action;
    };
    const Case cases[] = {{0.0f, 362}, {29.0f, 362}, {31.0f, 363}, {80.0f, 363},
                          {-29.0f, 362}, {-31.0f, 364}, {-80.0f, 364}};
    int32_t action = -1;
    // No pelvis: the straight drop.
    SetObject(hero, "mo_EffectAnchor", nullptr);
    Tarvo_fn_iGetLeanAction(hero, &action);
    EXPECT_EQ(action, 362);
    SetObject(hero, "mo_EffectAnchor", pelvis);
    for (const Case& c : cases) {
        // The pelvis's X axis is down turned back by the angle about the
        // hero's X axis, reversed.
        const float a = -c.degrees * kPi / 180.0f;
        const MATH_tdst_Vector down{0.0f, 0.0f, -1.0f};
        // Rodrigues' turn of `down` about x (x is perpendicular to down).
        const MATH_tdst_Vector cross{x.y * down.z - x.z * down.y, x.z * down.x - x.x * down.z,
                                     x.x * down.y - x.y * down.x};
        const MATH_tdst_Vector back{down.x * std::cos(a) + cross.x * std::sin(a),
                                    down.y * std::cos(a) + cross.y * std::sin(a),
                                    down.z * std::cos(a) + cross.z * std::sin(a)};
        const MATH_tdst_Vector pelvis_x{-back.x, -back.y, -back.z};
        // Its sight along the hero's X axis, its up chosen so that its own X
        // axis comes out as wanted.
        const MATH_tdst_Vector up{pelvis_x.y * x.z - pelvis_x.z * x.y, pelvis_x.z * x.x - pelvis_x.x * x.z,
                                  pelvis_x.x * x.y - pelvis_x.y * x.x};
        AI_EvalFunc_OBJBankingSightSet_C(pelvis, &up, &x);
        MATH_tdst_Vector got{};
        AI_EvalFunc_OBJAxisXGet_C(pelvis, &got);
        if (got.x * pelvis_x.x + got.y * pelvis_x.y + got.z * pelvis_x.z < 0.0f) {
            const MATH_tdst_Vector flipped{-up.x, -up.y, -up.z};
            AI_EvalFunc_OBJBankingSightSet_C(pelvis, &flipped, &x);
            AI_EvalFunc_OBJAxisXGet_C(pelvis, &got);
        }
        ASSERT_NEAR(got.x, pelvis_x.x, 1e-3f) << c.degrees;
        ASSERT_NEAR(got.y, pelvis_x.y, 1e-3f) << c.degrees;
        ASSERT_NEAR(got.z, pelvis_x.z, 1e-3f) << c.degrees;
        action = -1;
        Tarvo_fn_iGetLeanAction(hero, &action);
        EXPECT_EQ(action, c.action) << c.degrees;
        int32_t alias = -1;
        Tarvo_fn_iGetClimbDropAction(hero, &alias);
        EXPECT_EQ(alias, action) << c.degrees;
    }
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
        Interim_StandInReset();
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
        EXPECT_EQ(Check(c.height, c.flag), c.fell) << c.height << " " << c.flag;
        if (!c.fell) {
            EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 3) << c.height;
            EXPECT_TRUE(CallsOf("Tarvo_fn_SetWeaponActivation").empty()) << c.height;
            continue;
        }
        EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 4) << c.height;
        EXPECT_EQ(GetInt(hero, "mi_MoveId"), 1042) << c.height;  // a fall, not a jump
        EXPECT_EQ(Action(), int32_t(c.action)) << c.height << " " << c.flag;
        EXPECT_EQ(CallsOf("Tarvo_fn_SetWeaponActivation").size(), 1u);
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
    EXPECT_EQ(Check(5.0f, 1), 1);
    EXPECT_EQ(GetInt(hero, "mi_MoveId"), 1099);
    EXPECT_EQ(CallsOf("Tarvo_fn_SetWeaponActivation").size(), 1u);
}

}  // namespace

