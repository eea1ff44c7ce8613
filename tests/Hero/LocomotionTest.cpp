// The hero's locomotion procedures: letting go of a column and of a hang,
// being knocked off a hang, the wall-run entry against walls of two heights,
// and how two beam segments join.

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/PadRumbleManager.h"
#include "GameScripts/Hero/TarvoLocomotion.h"
#include "GameScripts/LevelContent/IO_Box.h"
#include "GameScripts/LevelContent/IO_RotatingLever.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Hero/AirFixture.h"
#include "Hero/EdgeWorld.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colq.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "WeaponSlots.h"
#include "fixtures/RumbleManager.h"

namespace {

// The diagnostic hook is a plain function pointer that carries no state, so the messages go into a
// global list. Tests clear it before each case in which they count messages.
std::vector<std::string> g_errors;
// Builds a string of its own from the text, so the list does not depend on how long the caller's
// buffer lives.
void KeepError(const char* text) { g_errors.emplace_back(text); }

class HeroLocomotion : public heroair::HeroTest {
protected:
    // The list is cleared and the hook set after the base SetUp, so messages from that set-up are
    // not counted.
    void SetUp() override {
        HeroTest::SetUp();
        g_errors.clear();
        AI_gpfn_DiagErrorWatch = KeepError;
    }
    void TearDown() override {
        // Taken out before the base TearDown, so that messages from the teardown, or from tests on
        // other fixtures, do not reach the list.
        AI_gpfn_DiagErrorWatch = nullptr;
        HeroTest::TearDown();
    }
};

TEST_F(HeroLocomotion, LettingGoOfAColumnChoosesItsActionByTheMove) {
    // An action of -2 leaves the choice to the move: 1091 gives 237 and 1093 gives 312. An
    // explicit action is played as given, even in move 1031, where -2 is refused. A refused call
    // leaves action 5 playing.
    const struct {
        const char* what;
        int32_t move, action;
        bool lets_go;
        int32_t plays;  // the action that plays after
    } cases[] = {
        {"a column", 1091, -2, true, 237},
        {"a pipe", 1093, -2, true, 312},
        {"an action given", 1031, 70, true, 70},
        {"nothing held", 1031, -2, false, 5},
        {"in the air", 1042, -2, false, 5},
    };
    ASSERT_NO_FATAL_FAILURE(LoadHero(0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_errors.clear();
        TestRecorder_Reset();
        // Neither this state nor action 5 below is what a release leaves behind, so a change and a
        // refusal can be told apart. They are set again for each case because a release overwrites
        // them.
        V<int32_t>(Tarvo_mi_BhvState) = 9;
        V<int32_t>(Tarvo_mi_ActionId) = c.move;
        AI_EvalFunc_ACTActionSet_C(hero, 5);
        // Both slots are armed for each case: the count of 3 must survive a refusal and fall to 0
        // on a release.
        heroslots::ArmWeaponSlots(hero);
        Tarvo_fn_ReleaseFromColumn(hero, c.action);
        EXPECT_EQ(Action(), c.plays);
        if (c.lets_go) {
            EXPECT_EQ(V<int32_t>(Tarvo_mi_BhvState), 4);
            EXPECT_EQ(V<int32_t>(Tarvo_mi_ActionId), 1042);
            EXPECT_TRUE(g_errors.empty());
            EXPECT_EQ(heroslots::WeaponSlotsOn(hero), 0) << "weapons off as he lets go";
        } else {
            EXPECT_EQ(V<int32_t>(Tarvo_mi_BhvState), 9);
            EXPECT_EQ(V<int32_t>(Tarvo_mi_ActionId), c.move);
            // Fatal, because the next line reads the first message.
            ASSERT_EQ(g_errors.size(), 1u);
            EXPECT_EQ(g_errors[0], "Tarvo : Can't call fn_ReleaseFromColumn() in this context");
            EXPECT_EQ(heroslots::WeaponSlotsOn(hero), 3);
        }
    }
}

// Hanging from the top of a tower whose face (x = -12) faces +x, his back
// to the drop: the edge below him is the tower's top edge, of the value of
// the case (none: no edge).
struct HangDropCase {
    const char* what;
    // These go into Tarvo_mi_HangKind and Tarvo_mi_ActLedgeHang. The kind is 1 in each row; the
    // ledge hang is what separates the last row from the second.
    int32_t hang_kind, ledge_hang;
    uint32_t below;  // the value of the edge below (0: none)
    int32_t plays;
};
class HeroHangDrop : public edgeworld::EdgeWorldTest, public testing::WithParamInterface<HangDropCase> {
protected:
    // Returns a reference into the hero's instance, so the same call reads and writes a variable.
    // X must be the type stored at that offset, as nothing here checks it.
    template <typename X>
    X& V(int32_t offset) {
        return tarvo::Var<X>(InstanceOf(hero), offset);
    }
    int32_t Action() const { return AI_EvalFunc_ACTCurrentActionGet_C(hero); }
};

TEST_P(HeroHangDrop, LettingGoOfAHangChoosesItsDropByWhatLiesBelow) {
    const HangDropCase& c = GetParam();
    // The tower fills x from -14 to -12 and rises to z = 4, so its top edge runs along x = -12 at
    // that height.
    edgeworld::Block tower{"Tower", {-14, -2, 0}, {-12, 2, 4.0f}, {}};
    if (c.below) {
        char line[96];
        // The line holds the edge's two end points, its value, and a direction of 1 0 0 pointing
        // away from the tower. With a value of 0 no line is added, and the case runs on a bare
        // block.
        std::snprintf(line, sizeof line, "-12 2 4 -12 -2 4 0x%X 1 0 0", c.below);
        tower.lines.push_back(line);
    }
    // The block must be in the list before LoadEdgeHero, which loads the world.
    extra.push_back(tower);
    ASSERT_NO_FATAL_FAILURE(LoadEdgeHero(Hero({}, 420), {-10, 0, 0}, {1, 0, 0}));
    // Moves him from where he was loaded to 0.1 outside the tower's face, level with its top and
    // turned towards it.
    Place({-11.9f, 0, 4.0f}, {-1, 0, 0});
    V<int32_t>(Tarvo_mi_HangKind) = c.hang_kind;
    V<int32_t>(Tarvo_mi_ActLedgeHang) = c.ledge_hang;
    // The plain drop (159) and the beam landing (161) come from these two variables, so the
    // expected actions follow what is set here. The ledge landing, 160, is not set by the test.
    V<int32_t>(Tarvo_mi_ActHangDrop) = 159;
    V<int32_t>(Tarvo_mi_ActBeamLand) = 161;
    V<int32_t>(Tarvo_mi_BhvState) = 7;
    V<int32_t>(Tarvo_mi_ActionId) = 1073;
    V<MATH_tdst_Vector>(Tarvo_mv_HangHandOffset) = {0.0f, 0.2f, 1.8f};
    AI_EvalFunc_ACTActionSet_C(hero, 152);
    MATH_tdst_Vector at{};
    // Read before the drop, so that the expected fall height comes from where he hung and not from
    // where the drop leaves him. With hands 1.8 above a position at z = 4, the fall counts from
    // 5.8.
    AI_EvalFunc_OBJPosGet_C(hero, &at);
    Tarvo_fn_DropFromHang(hero, -2);
    EXPECT_EQ(Action(), c.plays);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_ActionId), 1042);
    // The fall counts from the hands.
    EXPECT_EQ(V<int32_t>(Tarvo_mi_ApexPassed), 1);
    EXPECT_NEAR(V<float>(Tarvo_mf_FallStartHeight), at.z + 1.8f, 1e-5f);
}

// Bit 0x1 marks the ledge and bit 0x2 the beam. 0x8005 | 0x1000A is 0x1800F, which has both, and
// the ledge wins with 160. The last row has the ledge bit alone, but a ledge hang of 123 turns the
// landing into 161.
INSTANTIATE_TEST_SUITE_P(Below, HeroHangDrop,
                         testing::Values(HangDropCase{"a plain drop", 1, 152, 0, 159},
                                         HangDropCase{"a ledge below", 1, 152, 0x1, 160},
                                         HangDropCase{"a beam below", 1, 152, 0x2, 161},
                                         HangDropCase{"a ledge and a beam below", 1, 152, 0x8005 | 0x1000A, 160},
                                         HangDropCase{"the low hang lands on the beam", 1, 123, 0x1, 161}));

TEST_F(HeroLocomotion, AHitOffAHangKillsWhenItTakesTheLastLife) {
    // Damage of 45.5 against 30 stops at 0 rather than going below it. Damage of 29.4 leaves a
    // life of 1, so a remainder of 0.6 does not kill. The invulnerable hero keeps his 30 but is
    // still knocked off, as the common checks show.
    const struct {
        const char* what;
        int32_t life;
        float damage;
        int32_t invulnerable;
        bool dies;
        int32_t life_after;
    } cases[] = {
        {"damage equal to life", 30, 30.0f, 0, true, 0},
        {"more than life", 30, 45.5f, 0, true, 0},
        {"less than life", 30, 29.4f, 0, false, 1},
        {"invulnerable", 30, 30.0f, 1, false, 30},
    };
    // The dying track is passed in here so that the fatal cases can be recognised by what runs on
    // track 2.
    ASSERT_NO_FATAL_FAILURE(LoadHero(0, {0.0f, 0.0f, 3.0f}, {Tarvo_C_Key_trk_Dying}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestRecorder_Reset();
        V<int32_t>(Tarvo_mi_Life) = c.life;
        V<int32_t>(Tarvo_mi_Invulnerable) = c.invulnerable;
        // Puts him back in the hang, since the case before may have left him dead in state 21 or
        // falling in move 1042.
        V<int32_t>(Tarvo_mi_BhvState) = 7;
        V<int32_t>(Tarvo_mi_ActionId) = 1073;
        AI_EvalFunc_ACTActionSet_C(hero, 152);
        Tarvo_fn_DropOnHit(hero, c.damage);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_Life), c.life_after);
        if (c.dies) {
            // Dead on the dying track, through the knock 396, 4 s to wait.
            EXPECT_EQ(V<int32_t>(Tarvo_mi_BhvState), 21);
            EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_Dying));
            EXPECT_EQ(Action(), 396);
            EXPECT_FLOAT_EQ(V<float>(Tarvo_mf_DeathDelay), 4.0f);
            EXPECT_EQ(V<int32_t>(Tarvo_mi_ActionId), 2101);
            EXPECT_EQ(V<int32_t>(Tarvo_mi_DeathLandAction), 64);
            EXPECT_EQ(V<int32_t>(Tarvo_mi_DeathEndAction), 65);
        } else {
            // A survivor plays the same knock, 396, but goes on to the falling move 1042 and never
            // reaches the dying track.
            EXPECT_NE(V<int32_t>(Tarvo_mi_BhvState), 21);
            EXPECT_NE(TrackOf(2), Function(Tarvo_C_Key_trk_Dying));
            EXPECT_EQ(V<int32_t>(Tarvo_mi_ActionId), 1042);
            EXPECT_EQ(Action(), 396);
        }
        // Mode 2: a pulse and a hold of the same length.
        OBJ_tdst_GameObject* rumble = Object(Tarvo_C_Obj_PadRumbleManager);
        const auto pulses = rumbletest::Pulses(rumble);
        ASSERT_EQ(pulses.size(), 1u);
        // The pulse is expected at 0.2 s less one frame of 1/60, about 0.183 s.
        EXPECT_NEAR(pulses[0].time, 0.2f - 1.0f / 60.0f, 1e-4f);
        EXPECT_EQ(pulses[0].strength, 60.0f);
        EXPECT_EQ(pulses[0].discount, 40.0f);
        EXPECT_EQ(rumbletest::HoldTime(rumble), pulses[0].time);
        // The manager outlives the case. Without the reset its pulses would carry over, and the
        // next case could not count on finding exactly one.
        PadRumbleManager_fn_Reset(rumble);
    }
}

// Two walls ahead of the hero's two places, whose ledges (line events of
// value 1024 along their tops) lie 2.5 and 2.49 above the ground.
constexpr const char* kLedgeWalls = R"(
[cob 0x0B3C0011]
box = -3 1.5 0 3 2.5 2.5
materials = 0x0B100018
material = 1
line = -3 1.5 2.5 3 1.5 2.5 0x400

[cobset 0x0B3C0012]
cob = 0x0B3C0011

[object 0x0B3C0013]
world = 0x0B100003
name = "HighEnoughWall"
identity = BaseObject ExtendedObject ColMap
status = HasCobs
cobs = 0x0B3C0012
position = 0 0 0
box = -3 1.5 0 3 2.5 2.5

[cob 0x0B3C0021]
box = 10 1.5 0 16 2.5 2.49
materials = 0x0B100018
material = 1
line = 10 1.5 2.49 16 1.5 2.49 0x400

[cobset 0x0B3C0022]
cob = 0x0B3C0021

[object 0x0B3C0023]
world = 0x0B100003
name = "TooLowWall"
identity = BaseObject ExtendedObject ColMap
status = HasCobs
cobs = 0x0B3C0022
position = 0 0 0
box = 10 1.5 0 16 2.5 2.49
)";

TEST_F(HeroLocomotion, AWallRunNeedsAFullStickAndAWallTopAtLeastTwoAndAHalfUp) {
    // The first two rows sit on either side of the stick limit: 0.9 runs and 0.89 does not. The
    // third pushes the stick fully at the wall centred on x = 13, so that only its height of 2.49
    // can refuse the run.
    const struct {
        const char* what;
        float x, stick;
        bool runs;
    } cases[] = {
        {"top 2.5 above", 0.0f, 0.9f, true},
        {"stick 0.89", 0.0f, 0.89f, false},
        {"top 2.49 above", 13.0f, 1.0f, false},
    };
    AddManifest(kLedgeWalls);
    // Bound before LoadHero, which is given the same track.
    BindRecorder(Tarvo_C_Key_trk_WallRun);
    ASSERT_NO_FATAL_FAILURE(LoadHero(0, {0.0f, 0.0f, 0.0f}, {Tarvo_C_Key_trk_WallRun}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Facing +y from y = 0, he stands 1.5 in front of the wall's face in each case.
        const MATH_tdst_Vector at{c.x, 0.0f, 0.0f}, ahead{0.0f, 1.0f, 0.0f}, up{0.0f, 0.0f, 1.0f};
        AI_EvalFunc_OBJPosSet_C(hero, &at);
        AI_EvalFunc_OBJSightBankingSet_C(hero, &ahead, &up);
        V<int32_t>(Tarvo_mi_BhvState) = 3;
        V<int32_t>(Tarvo_mi_ActionId) = 1031;
        V<float>(Tarvo_mf_StickMagnitude) = c.stick;
        // Neither outcome gives -1, so a call that writes no answer fails the check below.
        int32_t started = -1;
        Tarvo_fn_GotoWallingEntry(hero, &started);
        EXPECT_EQ(started, c.runs ? 1 : 0);
        // A refusal must leave both the move and the state as they were set above, not just answer
        // 0.
        EXPECT_EQ(V<int32_t>(Tarvo_mi_ActionId), c.runs ? 1051 : 1031);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_BhvState), c.runs ? 5 : 3);
        if (c.runs) {
            // Straight at the wall: a vertical run, from the wall's foot.
            EXPECT_EQ(V<int32_t>(Tarvo_mi_WallNormalFromSight), 1);
            EXPECT_TRUE(AI_EvalFunc_DYNFlagsGet_C(hero) & 0x40000000);
        }
    }
}

TEST_F(HeroLocomotion, TheLedgeTopIsFoundOnlyWithinReach) {
    AddManifest(kLedgeWalls);
    ASSERT_NO_FATAL_FAILURE(LoadHero(0));
    // The ledge at y = 1.5, z = 2.5 is 0.5 ahead of this point and 1.5 above it. A reach of 2
    // covers the climb; 1.4 falls short of it.
    const MATH_tdst_Vector from{0.0f, 1.0f, 1.0f}, along{0.0f, 1.0f, 0.0f};
    const struct {
        float reach;
        bool found;
    } cases[] = {{2.0f, true}, {1.4f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reach);
        MATH_tdst_Vector top{};
        Tarvo_fn_vFindLedgeTop(hero, &top, &from, &along, c.reach);
        if (c.found) {
            EXPECT_NEAR(top.x, 0.0f, 1e-4f);
            EXPECT_NEAR(top.y, 1.5f, 1e-4f);
            EXPECT_NEAR(top.z, 2.5f, 1e-4f);
        } else {
            // 100000 in the coordinates is how the function says that nothing was found. The
            // vector starts at zero, so this also shows that a failed search writes its answer.
            EXPECT_EQ(top.x, 100000.0f);
            EXPECT_EQ(top.z, 100000.0f);
        }
    }
}

// Beam joints, each two segments meeting at a point: segment i along +x,
// segment j leaving the joint at an angle.
struct Joint {
    // Names the case in failure messages; the angle it gives is the turn from +x to segment j.
    const char* what;
    float dx, dy, dz;  // segment j from the joint
    int32_t type;
};
// The rows bracket the limits. A turn with dy of 0.99 stays type 3 and one of 1.0 becomes 2; dx of
// -0.00994 is still 2 and -0.0101 is 1. A climb of 0.5 per unit keeps type 3 and 0.6 gives 1. A
// vertical segment gives 0, as does a missing one.
constexpr Joint kJoints[] = {
    {"straight on", 1.0f, 0.0f, 0.0f, 3},
    {"below 45 degrees", 1.0f, 0.99f, 0.0f, 3},
    {"45 degrees", 1.0f, 1.0f, 0.0f, 2},
    {"a right angle", 0.0f, 1.0f, 0.0f, 2},
    {"90.57 degrees", -0.00994f, 1.0f, 0.0f, 2},
    {"beyond 90.57 degrees", -0.0101f, 1.0f, 0.0f, 1},
    {"a steep climb", 1.0f, 0.0f, 0.6f, 1},
    {"a gentle climb", 1.0f, 0.0f, 0.5f, 3},
    {"a vertical segment", 0.0f, 0.0f, 1.0f, 0},
};

// Writes a cob, a cobset and an object for each joint. The row number k goes into the keys and the
// name, so no two joints share one.
std::string JointManifest() {
    std::string text;
    int k = 0;
    for (const Joint& j : kJoints) {
        // Joints stand 4 apart, from x = -16 for the first to 16 for the ninth. Their boxes are 3
        // wide, so neighbours do not touch.
        const float x = -16.0f + 4.0f * float(k), y = -12.0f;
        char line[640];
        // The arguments follow the format strictly in order: the first k, the box, both lines,
        // then five more k and the box again. Segment i ends and segment j starts at the same
        // point, x y 1, which makes them a joint.
        std::snprintf(line, sizeof line,
                      "[cob 0x0B3D%02X01]\nbox = %g %g 0 %g %g 0.1\nmaterials = 0x0B100018\nmaterial = 1\n"
                      "line = %g %g 1 %g %g 1 0xA\nline = %g %g 1 %.7g %.7g %.7g 0xA\n\n"
                      "[cobset 0x0B3D%02X02]\ncob = 0x0B3D%02X01\n\n"
                      "[object 0x0B3D%02X03]\nworld = 0x0B100003\nname = \"Joint%d\"\n"
                      "identity = BaseObject ExtendedObject ColMap\nstatus = HasCobs\ncobs = 0x0B3D%02X02\n"
                      "position = 0 0 0\nbox = %g %g 0 %g %g 2.5\n\n",
                      k, x - 1.5f, y - 1.5f, x + 1.5f, y + 1.5f, x - 1.0f, y, x, y, x, y, x + j.dx, y + j.dy,
                      1.0f + j.dz, k, k, k, k, k, x - 1.5f, y - 1.5f, x + 1.5f, y + 1.5f);
        text += line;
        ++k;
    }
    return text;
}

TEST_F(HeroLocomotion, BeamJointsAreClassifiedByTheirTurnAndClimb) {
    AddManifest(JointManifest());
    ASSERT_NO_FATAL_FAILURE(LoadHero(0));
    int k = 0;
    for (const Joint& j : kJoints) {
        SCOPED_TRACE(j.what);
        g_errors.clear();
        // Must stay the same formula as in JointManifest, or the query looks beside the joint. k
        // is advanced here, once per row.
        const MATH_tdst_Vector centre{-16.0f + 4.0f * float(k++), -12.0f, 1.0f};
        // A radius of 0.3 around the joint touches its two segments and stays clear of the next
        // joint, 4 away. The hits go into query 0, which the calls below read by hit number.
        AI_EvalFunc_COLQuerySphere_C(hero, 0, &centre, 0.3f);
        ASSERT_EQ(AI_EvalFunc_COLQueryCountGet_C(0), 2);
        // i is the segment that arrives along +x.
        int32_t i = -1, other = -1;
        for (int32_t h = 0; h < 2; ++h) {
            // The hits may come in either order, so they are told apart by their first end point:
            // segment i starts 1 before the joint and segment j starts on it. The conditional
            // picks which of the two variables receives h.
            MATH_tdst_Vector a{};
            AI_EvalFunc_COLQueryEndPointGet_C(0, h, 0, &a);
            (a.x < centre.x - 0.5f ? i : other) = h;
        }
        // If both hits fell on the same side, one number would still be -1, and the classification
        // below would run without a partner.
        ASSERT_GE(i, 0);
        ASSERT_GE(other, 0);
        int32_t type = -1;
        Tarvo_fn_iClassifyLedgeJoint(hero, &type, 0, i, other);
        EXPECT_EQ(type, j.type);
        // A vertical segment has no direction in the ground plane to measure a turn with. It is
        // the one row expected to report an error as well as type 0.
        const bool vertical = j.dx == 0.0f && j.dy == 0.0f;
        EXPECT_EQ(g_errors.size(), vertical ? 1u : 0u);
        // Without a joined segment there is no joint.
        Tarvo_fn_iClassifyLedgeJoint(hero, &type, 0, i, -1);
        EXPECT_EQ(type, 0);
    }
}

TEST_F(HeroLocomotion, TheUseButtonGrabsWhatTheRegistryFindsUnderfoot) {
    // Objects half a metre in front of the hero's hands (he faces -y), each
    // at its own x: a rotating lever whose handle runs across his way, a
    // crate of an unknown push-pull type, a crate the registry does not
    // list, and a pushable box one metre wide.
    uint32_t next_cob = 0x0B3E0100u;
    // The lever and the crates share this body: 1.2 wide, 0.1 deep and 1.1 high. Their edge lines
    // lie at z = 1.
    const MATH_tdst_Vector low{-0.6f, -0.05f, 0.0f}, high{0.6f, 0.05f, 1.1f};
    // A crate without a script: its own object section.
    auto crate_at = [&](const char* name, float x, uint32_t key) {
        // The crates' edge has the value 0x100, as the box's has, while the lever's has 0x80.
        // next_cob moves on by two after each AddCob, so that the following body gets keys of its
        // own.
        std::string fields = AddCob(next_cob, low, high, {"-0.25 0 1 0.25 0 1 0x100 0 1 0"});
        next_cob += 2;
        // Swaps the first line of the returned fields for a plain identity, because this object is
        // written by hand and has no script.
        fields.replace(0, fields.find('\n'), "identity = BaseObject ExtendedObject ColMap");
        char head[160];
        std::snprintf(head, sizeof head, "[object 0x%08X]\nworld = 0x0B100003\nname = \"%s\"\nposition = %g -0.5 0\n",
                      key, name, double(x));
        std::string text = head;
        text += fields;
        AddManifest(text);
        return key;
    };
    // The handle's lines face the hero: their direction points back at him.
    scriptmodel::ModelObject lever_object;
    lever_object.name = "Lever";
    lever_object.layout = "IO_RotatingLever";
    lever_object.position = {0.0f, -0.5f, 0.0f};
    lever_object.fields = AddCob(next_cob, low, high, {"-0.5 0 1 0.5 0 1 0x80 0 1 0"});
    next_cob += 2;
    const uint32_t lever_key = Add(lever_object);
    // The key is kept because this crate is registered below under type 14. The loose crate's key
    // is dropped, as it must stay out of the registry.
    const uint32_t odd_key = crate_at("OddCrate", 10.0f, 0x0B3E0010u);
    crate_at("LooseCrate", 20.0f, 0x0B3E0011u);
    scriptmodel::ModelObject box;
    box.name = "Box";
    box.layout = "IO_Box";
    box.position = {30.0f, -0.5f, 0.0f};
    // The two sides differ in length so that the test can tell which one was matched: the edge
    // runs from -0.5 to 0.5, which is 1 long and so fits B, not A.
    box.values = {"mf_EventObject_Length_A 2", "mf_EventObject_Length_B 1"};
    // Gives the box its hold track, which the last check looks for on the box's own track 2.
    box.functions = {IO_Box_C_Key_trk_Hold};
    // Its body lies behind the edge, away from the hero; the edge stands 5 cm
    // proud of it, as his check for room behind him starts its rays 4 cm
    // past the edge.
    box.fields = AddCob(next_cob, {-0.5f, -1.05f, 0.0f}, {0.5f, -0.05f, 1.0f}, {"-0.5 0 1 0.5 0 1 0x100 0 1 0"});
    const uint32_t box_key = Add(box);
    scriptmodel::ModelObject registry_object;
    registry_object.name = "ObjectRegistry";
    registry_object.layout = "ObjectRegistry";
    // Kept 10 to the side and 5 below, out of the way of the places the hero is put.
    registry_object.position = {0.0f, 10.0f, -5.0f};
    registry_object.key = Tarvo_C_Obj_ObjectRegistry;
    Add(registry_object);
    BindRecorder(Tarvo_C_Key_trk_HoldRotatingLever);
    ASSERT_NO_FATAL_FAILURE(LoadHero(0, {0.0f, 0.0f, 0.0f}, {Tarvo_C_Key_trk_HoldRotatingLever}));
    OBJ_tdst_GameObject* registry = Object(Tarvo_C_Obj_ObjectRegistry);
    OBJ_tdst_GameObject* lever = Object(lever_key);
    OBJ_tdst_GameObject* crate = Object(box_key);
    // Registered after LoadHero, because AddTyped takes the objects themselves and not their keys.
    ObjectRegistry_fn_AddTyped(registry, ObjectRegistry_C_Type_RotatingLever, lever);
    ObjectRegistry_fn_AddTyped(registry, 14, Object(odd_key));
    ObjectRegistry_fn_AddTyped(registry, ObjectRegistry_C_Type_Box, crate);
    // An error is expected only from the crate that is registered under a type the hero does not
    // know. The unregistered crate is refused without a message, just like the empty place.
    const struct {
        const char* what;
        float x;
        bool lever_held;  // a lever already held refuses a second grab
        int32_t used, move;
        bool error;
    } cases[] = {
        {"nothing there", 40.0f, false, 0, 1031, false},
        {"a rotating lever", 0.0f, false, 1, 2503, false},
        {"a lever that will not be held", 0.0f, true, 0, 1031, false},
        {"an unknown push-pull kind", 10.0f, false, 0, 1031, true},
        {"an unregistered crate", 20.0f, false, 0, 1031, false},
        {"a pushable box", 30.0f, false, 1, 2501, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_errors.clear();
        const MATH_tdst_Vector at{c.x, 0.0f, 0.0f};
        AI_EvalFunc_OBJPosSet_C(hero, &at);
        V<int32_t>(Tarvo_mi_BhvState) = 3;
        V<int32_t>(Tarvo_mi_ActionId) = 1031;
        // Emptied for each case, since a successful grab leaves its object here and the check
        // below compares it with this case's answer.
        V<uint32_t>(Tarvo_mo_HeldObject) = 0;
        // Written for each case, so the held bit left by the successful lever grab does not decide
        // a later one.
        SetInt(lever, "mi_Flags", c.lever_held ? IO_RotatingLever_C_Held : 0);
        int32_t used = -1;
        {
            // As the movement track asks, with track 2 its own.
            SetTrack(2, Tarvo_C_Key_trk_Movement);
            Tarvo_fn_bUseObjectUnderfoot(hero, &used);
        }
        EXPECT_EQ(used, c.used);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_ActionId), c.move);
        // An object is held exactly when the call answers 1, so a refusal may not leave one half
        // taken.
        EXPECT_EQ(V<uint32_t>(Tarvo_mo_HeldObject) != 0, c.used == 1);
        EXPECT_EQ(g_errors.size(), c.error ? 1u : 0u);
        if (c.error) {
            EXPECT_EQ(g_errors[0], "Unknown Pushpull type.");
        }
        // The lever taken is held.
        if (c.move == 2503) {
            EXPECT_NE(GetInt(lever, "mi_Flags") & IO_RotatingLever_C_Held, 0);
        }
    }
    // The box's hold started with the side that matches the edge the
    // registry measured.
    EXPECT_EQ(V<uint32_t>(Tarvo_mo_HeldObject), plat::ToEngineAddress(crate));
    EXPECT_EQ(V<int32_t>(Tarvo_mi_HeldKind), ObjectRegistry_C_Type_Box);
    EXPECT_FLOAT_EQ(V<float>(Tarvo_mf_GrabLength), 1.0f);
    // Hero and box must agree on the length: 1 for the hero's grab and the same for the box's
    // hold.
    EXPECT_FLOAT_EQ(GetFloat(crate, "mf_HoldLength"), 1.0f);
    EXPECT_NE(InstanceOf(crate)->apst_Tracks[2], nullptr) << "the box's hold track runs";
}

TEST_F(HeroLocomotion, OnlyAnActiveObjectIsWalkedToAndUsed) {
    scriptmodel::ModelObject registry_object;
    registry_object.name = "ObjectRegistry";
    registry_object.layout = "ObjectRegistry";
    registry_object.position = {0.0f, 10.0f, -5.0f};
    // The registry is given its fixed key, by which it is looked up again below.
    registry_object.key = Tarvo_C_Obj_ObjectRegistry;
    Add(registry_object);
    // A pickup cloud: its mode is the state the hero asks for.
    scriptmodel::ModelObject cloud;
    cloud.name = "Shrine";
    cloud.layout = "IO_PickupCloud";
    cloud.position = {0.0f, 2.0f, 0.0f};
    cloud.key = 0x0B3E0002u;
    Add(cloud);
    ASSERT_NO_FATAL_FAILURE(LoadHero(0));
    OBJ_tdst_GameObject* shrine = Object(0x0B3E0002u);
    // Registered as an active object (type 12), 2 ahead of the hero.
    ObjectRegistry_fn_AddTyped(Object(Tarvo_C_Obj_ObjectRegistry), 12, shrine);
    // State 1 runs first and must be refused; state 2 must be accepted.
    for (const float state : {1.0f, 2.0f}) {
        SCOPED_TRACE(state);
        TestRecorder_Reset();
        V<int32_t>(Tarvo_mi_BhvState) = 3;
        V<int32_t>(Tarvo_mi_ActionId) = 1031;
        SetInt(shrine, "mi_Mode", static_cast<int32_t>(state));
        // Cleared in each round, so that a claim found afterwards was made by this call.
        SetInt(shrine, "mi_Claimed", 0);
        int32_t used = -1;
        Tarvo_fn_bUseSpecialObject(hero, &used);
        const bool active = state == 2.0f;
        EXPECT_EQ(used, active ? 1 : 0);
        EXPECT_EQ(V<uint32_t>(Tarvo_mo_HeldObject) != 0, active);
        // The cloud he sets out to take is woken: claimed by him.
        EXPECT_EQ(GetInt(shrine, "mi_Claimed"), active ? 1 : 0);
        // Setting out for the object also puts a rewind lock of 4 on the VcrManager; a refusal
        // leaves it at 0.
        EXPECT_FLOAT_EQ(GetFloat(Object(Tarvo_C_Obj_VcrManager), "mf_RewindLock"), active ? 4.0f : 0.0f);
        // The manager keeps its value between rounds, so it is cleared by hand for the next one.
        SetFloat(Object(Tarvo_C_Obj_VcrManager), "mf_RewindLock", 0.0f);
        if (active) {
            // He walks to 0.8 short of it.
            const MATH_tdst_Vector target = tarvo::Elem<MATH_tdst_Vector>(InstanceOf(hero), Tarvo_mav_OrientTargetPos_Data, 0);
            EXPECT_NEAR(target.y, 1.2f, 1e-5f);
            EXPECT_NEAR(target.x, 0.0f, 1e-5f);
        }
    }
}

}  // namespace
