// The hero's detection zones and their blends, the modes of his foot and
// hand targets, his probes of material and free space, and what he does to
// the objects he touches.

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoZones.h"
#include "GameScripts/LevelContent/IO_Box.h"
#include "Hero/HeroBodyFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"

namespace {

using herobody::HeroBodyTest;
using herobody::HeroPosition;

// The centre comes back in world coordinates, which is why the tests add the hero's position to
// the offsets they expect.
MATH_tdst_Vector ZoneCentre(OBJ_tdst_GameObject* o, int zone) {
    MATH_tdst_Vector c{};
    AI_EvalFunc_COLZDECenterGet_C(o, zone, &c);
    return c;
}

// Compares axis by axis with non-fatal checks, so one call can report more than one wrong
// component. Failures point into this helper, and a SCOPED_TRACE in the caller tells which case it
// was.
void ExpectNear(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, float tolerance = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Empties the message box so that a later count covers only what the call under test sends. Taking
// a message also removes it, so the loop ends when none is left.
void DrainBox(OBJ_tdst_GameObject* o) {
    AI_Message m{};
    while (AI_TakeNewestMessage(o, &m)) {
    }
}

MATH_tdst_Vector Plus(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}

class Zones : public HeroBodyTest {
protected:
    // Table A holds the centres relative to the hero and table B the full sizes. The line without
    // an index gives the general value, which mode 1 uses; the indexed lines after it replace
    // single rows, such as the low boxes of modes 4 and 5.
    void LoadWithTables(std::vector<std::string> more = {}) {
        std::vector<std::string> values = {
            "av_ZoneBoxesA 0 -0.5 0.85",  "av_ZoneBoxesA[0] 0 0 0.85",
            "av_ZoneBoxesA[4] 0 0 0.4",   "av_ZoneBoxesA[5] 0 0 0.4",
            "av_ZoneBoxesB 0.6 0.6 1.7",    "av_ZoneBoxesB[4] 0.6 0.6 0.8",
            "av_ZoneBoxesB[5] 0.6 0.6 0.8", "mb_FootIKEnabled 1",
            "mb_HandTargetEnabled 1"};
        values.insert(values.end(), more.begin(), more.end());
        LoadHero(values);
    }
    // Taking the difference of the two corners gives the size wherever the box lies, so this does
    // not depend on the hero's position.
    MATH_tdst_Vector ZoneTwoSize() const {
        MATH_tdst_Vector lo{}, hi{};
        AI_EvalFunc_COLZDEBoxMinGet_C(hero, 2, &lo);
        AI_EvalFunc_COLZDEBoxMaxGet_C(hero, 2, &hi);
        return {hi.x - lo.x, hi.y - lo.y, hi.z - lo.z};
    }
};

// The order matters: modes 6 and -1 follow mode 1 and must leave its stored mode, centre and size
// in place. The tables have rows 0 to 5, and the final 5 shows that the last row is still
// accepted.
TEST_F(Zones, SetupZdeGivesZoneTwoTheCentreAndSizeOfTheModeAndRefusesOthers) {
    ASSERT_NO_FATAL_FAILURE(LoadWithTables());
    const MATH_tdst_Vector here = HeroPosition(hero);
    const struct {
        int32_t mode;
        int32_t stored;
        MATH_tdst_Vector centre, size;
    } cases[] = {
        {4, 4, {0, 0, 0.4f}, {0.6f, 0.6f, 0.8f}},
        {1, 1, {0, -0.5f, 0.85f}, {0.6f, 0.6f, 1.7f}},
        {6, 1, {0, -0.5f, 0.85f}, {0.6f, 0.6f, 1.7f}},  // past the tables: nothing changes
        {-1, 1, {0, -0.5f, 0.85f}, {0.6f, 0.6f, 1.7f}},
        {5, 5, {0, 0, 0.4f}, {0.6f, 0.6f, 0.8f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Tarvo_SetupZde(hero, c.mode);
        EXPECT_EQ(GetInt(hero, "mi_ZdeMode"), c.stored);
        ExpectNear(ZoneCentre(hero, 2), Plus(here, c.centre));
        ExpectNear(ZoneTwoSize(), c.size);
    }
}

TEST_F(Zones, AZoneBlendIsHalfWayAtHalfItsDurationAndStaysAtItsTarget) {
    ASSERT_NO_FATAL_FAILURE(LoadWithTables());
    // Puts zones 0, 4 and 1 at their rest centres, checked just below. The blend adds its shift to
    // these, so the later numbers build on them.
    Tarvo_fn_ResetZdeCentres(hero);
    const MATH_tdst_Vector here = HeroPosition(hero);
    ExpectNear(ZoneCentre(hero, 0), Plus(here, {0, 0, 0.5f}));
    ExpectNear(ZoneCentre(hero, 4), Plus(here, {0, -0.1f, 1.2f}));
    ExpectNear(ZoneCentre(hero, 1), Plus(here, {0, -0.1f, 1.6f}));
    const MATH_tdst_Vector shift = {0, 0.4f, 0};
    Tarvo_fn_StartZdeBlend(hero, &shift, 0.5f);
    EXPECT_EQ(GetFloat(hero, "mf_ZdeBlendFactor"), 0.0f);
    // Nothing moves the zones until the blend is updated.
    RunFrames(15);  // 0.25 s
    // 0.25 s of 0.5 s gives a factor of 0.5, so the shift of 0.4 counts as 0.2: zone 1 goes from y
    // -0.1 to 0.1. After 60 more frames 1.25 s have passed, yet the factor stops at 1 and zone 4
    // ends at -0.1 + 0.4 = 0.3.
    Tarvo_fn_UpdateZdeBlend(hero);
    EXPECT_NEAR(GetFloat(hero, "mf_ZdeBlendFactor"), 0.5f, 0.01f);
    const MATH_tdst_Vector now = HeroPosition(hero);
    ExpectNear(ZoneCentre(hero, 0), Plus(now, {0, 0.2f, 0.5f}), 0.01f);
    ExpectNear(ZoneCentre(hero, 1), Plus(now, {0, 0.1f, 1.6f}), 0.01f);
    RunFrames(60);
    Tarvo_fn_UpdateZdeBlend(hero);
    EXPECT_EQ(GetFloat(hero, "mf_ZdeBlendFactor"), 1.0f);
    ExpectNear(ZoneCentre(hero, 4), Plus(HeroPosition(hero), {0, 0.3f, 1.2f}));
    // Put back elsewhere, the zones return to the blend's target when applied.
    Tarvo_fn_ResetZdeCentres(hero);
    Tarvo_fn_ApplyZdeBlend(hero);
    ExpectNear(ZoneCentre(hero, 0), Plus(HeroPosition(hero), {0, 0.4f, 0.5f}));
}

// With a duration of 0 there is no fraction of elapsed time to compute, so the first update has to
// go straight to factor 1 and the full shift.
TEST_F(Zones, ABlendOfNoLengthEndsAtOnce) {
    ASSERT_NO_FATAL_FAILURE(LoadWithTables());
    const MATH_tdst_Vector shift = {0, 0.3f, 0};
    Tarvo_fn_StartZdeBlend(hero, &shift, 0.0f);
    Tarvo_fn_UpdateZdeBlend(hero);
    EXPECT_EQ(GetFloat(hero, "mf_ZdeBlendFactor"), 1.0f);
    ExpectNear(ZoneCentre(hero, 0), Plus(HeroPosition(hero), {0, 0.3f, 0.5f}));
}

TEST_F(Zones, LimbTargetModesChangeOnlyWhenEnabledAndDifferent) {
    ASSERT_NO_FATAL_FAILURE(LoadWithTables({"mv_Foot1Last 1 2 3"}));
    // Rate 0: the new mode applies at once; the start positions are saved.
    Tarvo_fn_SetFootIKMode(hero, 1, 0.0f, 0.25f);
    EXPECT_EQ(GetInt(hero, "mi_FootIKMode"), 1);
    EXPECT_EQ(GetFloat(hero, "mf_FootIKBlend"), 1.0f);
    EXPECT_EQ(GetFloat(hero, "mf_FootIKDelay"), 0.25f);
    EXPECT_EQ(GetVector(hero, "mv_Foot1Saved").y, 2.0f);
    // The current mode again changes nothing.
    SetFloat(hero, "mf_FootIKDelay", 9.0f);
    Tarvo_fn_SetFootIKMode(hero, 1, 5.0f, 0.0f);
    EXPECT_EQ(GetFloat(hero, "mf_FootIKDelay"), 9.0f);
    // A positive rate blends from 0.
    Tarvo_fn_SetFootIKMode(hero, 0, 10.0f, 0.0f);
    EXPECT_EQ(GetInt(hero, "mi_FootIKMode"), 0);
    EXPECT_EQ(GetFloat(hero, "mf_FootIKBlend"), 0.0f);
    EXPECT_EQ(GetFloat(hero, "mf_FootIKRate"), 10.0f);
    // Disabled feet and hands keep their modes.
    SetInt(hero, "mb_FootIKEnabled", 0);
    Tarvo_fn_SetFootIKMode(hero, 2, 0.0f, 0.0f);
    EXPECT_EQ(GetInt(hero, "mi_FootIKMode"), 0);
    // The feet are switched off at this point, so a change here shows that the hands have a switch
    // of their own. A negative rate works like 0: the mode applies at once with the blend at 1.
    Tarvo_fn_SetHandTargetMode(hero, 3, -1.0f);
    EXPECT_EQ(GetInt(hero, "mi_HandReachMode"), 3);
    EXPECT_EQ(GetFloat(hero, "mf_HandTargetBlend"), 1.0f);
    SetInt(hero, "mb_HandTargetEnabled", 0);
    Tarvo_fn_SetHandTargetMode(hero, 1, 2.0f);
    EXPECT_EQ(GetInt(hero, "mi_HandReachMode"), 3);
}

TEST_F(Zones, TheGroundProbeReadsTheMaterialUnderThePointAtMostEveryThreeSeconds) {
    // The 7 is a marker that the first probe must replace, and the time of -100 lies far enough
    // back for that probe to go ahead without being forced.
    ASSERT_NO_FATAL_FAILURE(LoadWithTables({"mi_ProbedMaterial 7", "mf_ProbedMaterialTime -100"}));
    const MATH_tdst_Vector above = {0, 0, 0.5f}, beyond = {30, 0, 0.5f};
    Tarvo_fn_ProbeGroundMaterial(hero, &above, 0);
    EXPECT_EQ(GetInt(hero, "mi_ProbedMaterial"), 0);  // the quay's material byte
    // Within 3 s only a forced probe looks again.
    Tarvo_fn_ProbeGroundMaterial(hero, &beyond, 0);
    EXPECT_EQ(GetInt(hero, "mi_ProbedMaterial"), 0);
    Tarvo_fn_ProbeGroundMaterial(hero, &beyond, 1);
    EXPECT_EQ(GetInt(hero, "mi_ProbedMaterial"), -1);  // nothing under it
    // 181 frames are just over 3 s, so the unforced probe after them may look again and replace
    // the -1.
    RunFrames(181);
    Tarvo_fn_ProbeGroundMaterial(hero, &above, 0);
    EXPECT_EQ(GetInt(hero, "mi_ProbedMaterial"), 0);
    // The wall probe looks along its ray.
    const MATH_tdst_Vector from = {4, 0, 1}, toward = {2, 0, 0}, away = {-2, 0, 0};
    // This probe writes its own variable, mi_GroundMaterial, and leaves the other one alone. From
    // x = 4 the ray away from the wall ends at x = 2 and meets nothing, which gives -1; the one
    // towards it reaches up to x = 6 and finds the wall.
    Tarvo_fn_ProbeMaterialAlong(hero, &from, &away, 1);
    EXPECT_EQ(GetInt(hero, "mi_GroundMaterial"), -1);
    Tarvo_fn_ProbeMaterialAlong(hero, &from, &toward, 1);
    EXPECT_EQ(GetInt(hero, "mi_GroundMaterial"), 0);
}

class FreeDirection : public Zones {
protected:
    // A second wall at 2 <= x <= 3, so that x = 4 lies between two walls.
    void LoadBetweenWalls() {
        // The wall goes into the manifest before the load, as the world is built from it. Its face
        // at x = 3 decides the cases below: a ray of 1.2 backwards from 4.4 ends at 3.2 and is
        // free, while from 4 it ends at 2.8, inside the wall.
        AddManifest(
            "[object 0x0B1A0010]\nworld = 0x0B100003\nname = \"WallB\"\n"
            "identity = BaseObject ExtendedObject ColMap\nstatus = HasCobs\ncobs = 0x0B1A0012\n"
            "position = 0 0 0\nbox = 2 -20 0 3 20 3\n\n"
            "[cob 0x0B1A0011]\nbox = 2 -20 0 3 20 3\nmaterials = 0x0B100018\nmaterial = 1\n\n"
            "[cobset 0x0B1A0012]\ncob = 0x0B1A0011\n");
        ASSERT_NO_FATAL_FAILURE(LoadWithTables());
    }
};

TEST_F(FreeDirection, TheWayAlongOrAgainstTheDirectionOrNoneWhenBothAreBlocked) {
    ASSERT_NO_FATAL_FAILURE(LoadBetweenWalls());
    const MATH_tdst_Vector step = {0, 0, 0};
    const struct {
        const char* name;
        MATH_tdst_Vector point, direction, result, direction_after;
    } cases[] = {
        // At x = 8 the wall is behind: the way along the direction is free.
        {"free ahead", {8, 0, 1}, {2, 0, 0}, {1, 0, 0}, {1.2f, 0, 0}},
        // Facing the wall from x = 4.2 with room behind up to the second wall.
        {"free behind", {4.4f, 0, 1}, {1, 0, 0}, {-1, 0, 0}, {-1.2f, 0, 0}},
        // At x = 4 both rays of 1.2 meet a wall.
        {"blocked", {4, 0, 1}, {0.5f, 0, 0}, {0, 0, 0}, {-1.2f, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The direction is both input and output, so each case works on a copy. It comes back with
        // length 1.2, the length tested, and turned round if the way ahead was blocked; it stays
        // turned even when neither way is free. The result is a unit vector, or zero for no way.
        MATH_tdst_Vector direction = c.direction, result{9, 9, 9};
        Tarvo_fn_vFindFreeDirection(hero, &result, &c.point, &direction, &step);
        ExpectNear(result, c.result);
        ExpectNear(direction, c.direction_after);
    }
}

class Touched : public Zones {
protected:
    // The hero drops from half a metre among the objects; the frames of his
    // fall meet them. Answers how many objects his reports list.
    int32_t DropAmong(int32_t wanted) {
        // The start position and the take-off time of 0 must be in place before the load. That
        // time keeps the hero less than two seconds in the air during the fall, which the box test
        // relies on.
        hero_start = {0, 0, 0.6f};
        LoadWithTables({"mf_AirStartTime 0"});
        uint32_t listed[10] = {};
        int32_t n = 0;
        // Stops on the first frame that lists enough objects, so the caller works with the
        // contacts of that very frame. After 40 frames it gives up and returns the smaller number,
        // and the caller's assertion fails.
        for (int frame = 0; frame < 40 && n < wanted; ++frame) {
            RunFrames(1);
            n = AI_EvalFunc_COLReportObjectsList_C(hero, listed, 10, kContacts);
        }
        return n;
    }
    // Reports of his body against the sides of what he meets.
    static constexpr int32_t kContacts = COL_C_Report_Wall;
};

TEST_F(Touched, EnemyBrainsOfEitherKeyAreToldTheHeroRanIntoThemAndNoOtherObject) {
    const uint32_t brain_new = AddScripted("BrainNew", "BrainNew", {0.7f, 0, 0}, true);
    const uint32_t brain_old = AddScripted("BrainOld", "BrainOld", {-0.7f, 0, 0}, true);
    const uint32_t other = AddScripted("Other", "Other", {0, 0.7f, 0}, true);
    ASSERT_EQ(DropAmong(3), 3) << "the hero meets the three";
    for (uint32_t key : {brain_new, brain_old, other}) DrainBox(Object(key));
    int32_t sent = -1;
    Tarvo_fn_bNotifyTouchedObjects(hero, &sent, kContacts, 1);
    // The answer is a flag and not a count: two brains are told and it is still 1. The last
    // argument, which holds back a lone contact in the next test, does not stop the messages here
    // because three objects are touched.
    EXPECT_EQ(sent, 1);
    for (uint32_t key : {brain_new, brain_old}) {
        OBJ_tdst_GameObject* brain = Object(key);
        ASSERT_EQ(AI_EvalFunc_MSGCount_C(brain), 1);
        AI_Message m{};
        ASSERT_TRUE(AI_TakeNewestMessage(brain, &m));
        EXPECT_EQ(m.i_Type, 1);
        EXPECT_EQ(m.i_Id, 788);
        EXPECT_EQ(m.f_Value1, 1000.0f);
        EXPECT_EQ(m.f_Value2, 0.0f);
        EXPECT_EQ(m.i_Param, 0);
        EXPECT_EQ(m.pst_Sender.get(), hero);
        EXPECT_EQ(m.pst_Object2.get(), nullptr);
    }
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(Object(other)), 0);
}

TEST_F(Touched, OneObjectIsToldOnlyWhenNotSingle) {
    const uint32_t brain = AddScripted("BrainNew", "BrainNew", {0.7f, 0, 0}, true);
    ASSERT_EQ(DropAmong(1), 1);
    DrainBox(Object(brain));
    int32_t sent = -1;
    // With the last argument at 1 a single contact is passed over, and neither the answer nor the
    // message box shows anything. The same contact with 0 is reported, so the argument alone makes
    // the difference.
    Tarvo_fn_bNotifyTouchedObjects(hero, &sent, kContacts, 1);
    EXPECT_EQ(sent, 0);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(Object(brain)), 0);
    Tarvo_fn_bNotifyTouchedObjects(hero, &sent, kContacts, 0);
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(Object(brain)), 1);
}

TEST_F(Touched, BoxesArePushedAwayAlongTheGroundOnceTheHeroHasBeenDownTwoSeconds) {
    const uint32_t box = AddScripted("Box", "IO_Box", {0.7f, 0, 0}, true);
    ASSERT_EQ(DropAmong(1), 1);
    OBJ_tdst_GameObject* crate = Object(box);
    int32_t pushed = -1;
    // One box, just off the ground: nothing yet.
    Tarvo_fn_bPushTouchedObjects(hero, &pushed, kContacts);
    EXPECT_EQ(pushed, 0);
    EXPECT_EQ(GetInt(crate, "mi_Nudging"), 0);
    // Two seconds after take-off he shoves it away from him along the ground.
    SetFloat(hero, "mf_AirStartTime", static_cast<float>(Seconds()) - 2.5f);
    Tarvo_fn_bPushTouchedObjects(hero, &pushed, kContacts);
    EXPECT_EQ(pushed, 1);
    EXPECT_EQ(GetInt(crate, "mi_Nudging"), 1);
    EXPECT_FLOAT_EQ(GetFloat(crate, "mf_NudgeStep"), 0.3f);
    const MATH_tdst_Vector here = HeroPosition(hero), there = HeroPosition(crate);
    // The push direction is made unit length from x and y only. The hero may stand higher or lower
    // than the box, but z must stay 0 or the shove would lift it or press it into the ground.
    const float dx = there.x - here.x, dy = there.y - here.y, n = std::hypot(dx, dy);
    const MATH_tdst_Vector along = GetVector(crate, "mv_NudgeDirection");
    EXPECT_NEAR(along.x, dx / n, 1e-5);
    EXPECT_NEAR(along.y, dy / n, 1e-5);
    EXPECT_EQ(along.z, 0.0f);
    // While he keeps what he holds he shoves at once.
    SetInt(crate, "mi_Nudging", 0);
    SetFloat(hero, "mf_AirStartTime", static_cast<float>(Seconds()));
    SetInt(hero, "mb_WalkToObject", 1);
    Tarvo_fn_bPushTouchedObjects(hero, &pushed, kContacts);
    EXPECT_EQ(pushed, 1);
    EXPECT_EQ(GetInt(crate, "mi_Nudging"), 1);
}

}  // namespace
