// The enemy brain's frame upkeep procedures: the push-away, the teleport
// request's service, the fall death, the sensing word and the height band.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "EnemyFixture.h"
#include "GameScripts/Enemies/EnemyBrainKeys.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainUpkeep.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "fixtures/GlobalFixture.h"

namespace {

using enemytest::BrainTest;

// Drives the enemy brain's upkeep procedures one call at a time in a small loaded world and reads
// back what they leave in the guard's fields, its current action and the reports. Start builds
// that world and has to come after extra objects are added, because it loads what has been added
// so far. A test then writes the fields a procedure reads, calls it directly and compares. Times
// are written as an age counted back from the game clock, so a case needs no waiting. The cases of
// a table share one guard, so a pass rewrites the fields that the pass before it changed.
class Upkeep : public BrainTest {
protected:
    // The guard with a body and an action kit, standing at a place on the
    // ground; the global, VCR and director objects the procedures ask.
    void Start(MATH_tdst_Vector at = {-10.0f, 0.0f, 0.0f}) {
        AddGuard(at, {}, {}, 100, true);
        // The helper objects stand at y -15, -16 and -17, well off the line y = 0 on which the
        // guard and its probes lie, so they cannot be met by accident.
        Add(globalfix::GlobalObject({0.0f, -15.0f, 0.0f}));
        scriptmodel::ModelObject vcr;
        vcr.name = "Vcr";
        vcr.layout = "VCR_Manager";
        vcr.position = {0.0f, -16.0f, 0.0f};
        // The key is a second handle beside the name: later tests fetch the director by its key
        // but this object by its name, so both have to be set.
        vcr.key = EnemyBrain_C_Obj_VcrManager;
        Add(vcr);
        {
            scriptmodel::ModelObject director_object;
            director_object.name = "Director";
            director_object.layout = "ActorDirector";
            director_object.position = {0.0f, -17.0f, 0.0f};
            director_object.key = EnemyBrain_C_Obj_ActorDirector;
            // Another model's frame: the director is not idle unless a test says so.
            director_object.values = {"mi_Busy 1"};
            Add(director_object);
        }
        // A fatal failure leaves just the function it happens in, so the load is wrapped here and
        // the tests wrap Start once more. Without both, a test would go on with a world that
        // failed to load.
        ASSERT_NO_FATAL_FAILURE(LoadWorld());
        // The brain keeps its own position and sight, which are written here to agree with the
        // place the body was given. Sight along +x is what the ledge test relies on as facing out.
        SetVector(guard, "mv_Position", at);
        SetVector(guard, "mv_Sight", {1.0f, 0.0f, 0.0f});
        SetInt(guard, "mi_Mode", 2);
    }
    static float Now() { return AI_EvalFunc_TIMEGet_C(); }
};

// Covers the conditions for taking a push. The direction is flattened before it is scaled to
// length one: (3, 4, 7) loses its 7, the rest has length 5, and (0.6, 0.8, 0) is kept. A push
// straight up has nothing left after flattening and is refused.
TEST_F(Upkeep, APushStartsOnlyWhenNoneRunsAndTheEnemyIsNotHit) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const struct {
        const char* what;
        int pushing, hit_state;
        MATH_tdst_Vector direction;
        bool started;
        MATH_tdst_Vector kept;
    } cases[] = {
        {"a free enemy", 0, 0, {3.0f, 4.0f, 7.0f}, true, {0.6f, 0.8f, 0.0f}},
        {"a push runs", 1, 0, {3.0f, 4.0f, 0.0f}, false, {}},
        {"in a hit reaction", 0, 2, {3.0f, 4.0f, 0.0f}, false, {}},
        {"straight up", 0, 0, {0.0f, 0.0f, 5.0f}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetInt(guard, "mi_Pushing", c.pushing);
        SetInt(guard, "mi_SpecialState", c.hit_state);
        // Marker values that no case would produce: finding 9 and 5 afterwards shows that a
        // refused push wrote nothing, not even over the time of one already running.
        SetVector(guard, "mv_PushDirection", {9.0f, 9.0f, 9.0f});
        SetFloat(guard, "mf_PushTimeLeft", 5.0f);
        EnemyBrain_fn_StartPush(guard, &c.direction, 0.2f, 15.0f);
        // The condition groups as (started or pushing) ? 1 : 0, so the flag also has to stay at 1
        // when a running push turns the new one away.
        EXPECT_EQ(GetInt(guard, "mi_Pushing"), c.started || c.pushing ? 1 : 0);
        const MATH_tdst_Vector d = GetVector(guard, "mv_PushDirection");
        if (c.started) {
            EXPECT_FLOAT_EQ(d.x, c.kept.x);
            EXPECT_FLOAT_EQ(d.y, c.kept.y);
            EXPECT_EQ(d.z, 0.0f);
            EXPECT_FLOAT_EQ(GetFloat(guard, "mf_PushTimeLeft"), 0.2f);
            EXPECT_FLOAT_EQ(GetFloat(guard, "mf_PushSpeed"), 15.0f);
            // The ramp starts from zero, so the speed just stored is not reached at once; the next
            // test follows how it builds up.
            EXPECT_EQ(GetFloat(guard, "mf_PushRamp"), 0.0f);
        } else {
            EXPECT_EQ(d.x, 9.0f) << "nothing taken";
            EXPECT_EQ(GetFloat(guard, "mf_PushTimeLeft"), 5.0f);
            // Guards the straight-up case: dividing by a flat length of zero would leave values
            // that are not finite in the direction.
            EXPECT_TRUE(std::isfinite(d.x) && std::isfinite(d.y));
        }
    }
}

// Keeps its own copy of the time left and the ramp beside the procedure's. With frames of 1/60 s
// the time goes 0.05, 0.033, 0.017, 0, while the ramp goes 0.167, 0.333. The speeds along y are
// therefore about 0.033 and 0.067, and the third step ends the push.
TEST_F(Upkeep, APushRampsUpItsSpeedAndEndsWithItsTime) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const MATH_tdst_Vector along{0.0f, 1.0f, 0.0f};
    EnemyBrain_fn_StartPush(guard, &along, 0.05f, 12.0f);
    const float dt = 1.0f / 60.0f;
    // Each step: time left down by dt, ramp up by 10 dt, speed dt x 12 x ramp.
    float ramp = 0.0f, left = 0.05f;
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        // The frame time the procedure reads is that of the last frame run.
        RunFrames(1);
        // The real frame time is used for the expected values, and the nominal 1/60 just checks
        // it, so small rounding in the clock does not add up in the comparison.
        const float frame = AI_EvalFunc_TIMEFrameGet_C();
        ASSERT_NEAR(frame, dt, 1e-4f);
        EnemyBrain_fn_UpdatePush(guard);
        // The clamp gives an exact 0, which is what makes the equality test below valid.
        left = std::max(left - frame, 0.0f);
        if (left == 0.0f) {
            EXPECT_EQ(GetInt(guard, "mi_Pushing"), 0);
            // The ending step does not ramp any further, so neither the ramp nor the speed is
            // compared for it.
            break;
        }
        ramp = std::min(ramp + frame * 10.0f, 1.0f);
        EXPECT_NEAR(GetFloat(guard, "mf_PushRamp"), ramp, 1e-5f);
        MATH_tdst_Vector v{};
        AI_EvalFunc_DYNSpeedGet_C(guard, &v);
        EXPECT_NEAR(v.y, frame * 12.0f * ramp, 1e-5f);
        EXPECT_EQ(v.x, 0.0f);
    }
    EXPECT_EQ(GetInt(guard, "mi_Pushing"), 0) << "0.05 s are three frames";
}

// The wait depends on the target: a request with one is served after 0.25 s, without one after 10
// s. So an age of 0.3 fires with a target, while 9.0 does not fire without. The cinematic case has
// to stay last, because the lines after the loop go on from the pending request, the target and
// the restarted time it leaves.
TEST_F(Upkeep, ATeleportRequestWaitsItsTimeAndOutlastsACinematic) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const struct {
        const char* what;
        bool target;
        float age;
        bool cinematic;
        bool fired;
    } cases[] = {
        {"with a target, after 0.25 s", true, 0.3f, false, true},
        {"with a target, too soon", true, 0.2f, false, false},
        {"without a target, too soon", false, 9.0f, false, false},
        {"without a target, after 10 s", false, 10.5f, false, true},
        {"due during a cinematic", true, 1.0f, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetInt(guard, "mi_TeleportRequested", 1);
        SetFloat(guard, "mf_TeleportRequestTime", Now() - c.age);
        // The object chosen as the target does not matter here; what counts is whether there is
        // one.
        SetObject(guard, "mo_Target", c.target ? Object("Global") : nullptr);
        SetInt(Object(EnemyBrain_C_Obj_Global), "mi_CinematicCount", int32_t(c.cinematic ? 1.0 : 0.0));
        EnemyBrain_fn_UpdateTeleportRequest(guard);
        EXPECT_EQ(GetInt(guard, "mi_TeleportRequested"), c.fired ? 0 : 1);
        if (c.fired) {
            EXPECT_EQ(GetFloat(guard, "mf_TeleportRequestTime"), 0.0f);
        }
        if (c.cinematic) {
            // An exact comparison works because no frame runs in this test, so the clock stands
            // still between the call and this line.
            EXPECT_EQ(GetFloat(guard, "mf_TeleportRequestTime"), Now()) << "it waits again";
        }
    }
    // The first frame after the cinematic, a waiting request is still due
    // only once its time passed again.
    SetInt(Object(EnemyBrain_C_Obj_Global), "mi_CinematicCount", int32_t(0));
    // The cinematic case set the request time to now, so its age is 0 and the request stays
    // pending although nothing blocks it any more. Moving the time back by 0.3 s, past the 0.25 s
    // limit, then lets it through.
    EnemyBrain_fn_UpdateTeleportRequest(guard);
    EXPECT_EQ(GetInt(guard, "mi_TeleportRequested"), 1);
    SetFloat(guard, "mf_TeleportRequestTime", Now() - 0.3f);
    EnemyBrain_fn_UpdateTeleportRequest(guard);
    EXPECT_EQ(GetInt(guard, "mi_TeleportRequested"), 0);
}

// Checks what the fall death clears, which action it plays and what depends on the case. The value
// 2 in mf_Armour turns action 87 into 95 and fades the trail. A blocking director withholds the
// rewind lock but does not stop the death or its action.
TEST_F(Upkeep, AFallDeathEmptiesTheLifeAndPlaysItsAction) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const struct {
        const char* what;
        float alt_effects;
        int blocked;
        int action;
        float rewind;  // the rewind lock afterwards
        size_t soft;
    } cases[] = {
        {"plain", 0.0f, 0, 87, 0.3f, 0},
        {"with the other body effects", 2.0f, 0, 95, 0.3f, 1},
        {"actions blocked: no rewind lock", 0.0f, 1, 87, 0.0f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestRecorder_Reset();
        // The pass before left the guard dead, in its death action and with the lock set. Without
        // this reset the later cases could succeed on old values.
        SetInt(guard, "mb_Dead", 0);
        AI_EvalFunc_ACTActionSet_C(guard, 0);
        SetFloat(Object("Vcr"), "mf_RewindLock", 0.0f);
        SetInt(guard, "mi_Life", 7);
        SetInt(guard, "mi_KnockHits", 3);
        SetFloat(guard, "mf_AltBodyEffectsLeft", 4.0f);
        SetFloat(guard, "mf_Armour", c.alt_effects);
        SetInt(guard, "mi_TrailsEnabled", 1);
        // Slot 2 needs an object and a running trail mode, or there would be nothing to fade. The
        // guard itself serves as that object, and mode 1 becoming 2 is the sign of the fade.
        SetObject(guard, "mab_WeaponSlot", guard, 2);
        SetInt(guard, "mi_TrailMode", 1, 2);
        SetInt(Object(EnemyBrain_C_Obj_ActorDirector), "mi_ActionBlock", int32_t(c.blocked));
        EnemyBrain_fn_DieFromFall(guard);
        EXPECT_EQ(GetInt(guard, "mi_Life"), 0);
        EXPECT_EQ(GetInt(guard, "mi_KnockHits"), 0);
        EXPECT_EQ(GetFloat(guard, "mf_AltBodyEffectsLeft"), 0.0f);
        EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(guard), c.action);
        EXPECT_EQ(GetInt(guard, "mb_Dead"), 1);
        EXPECT_FLOAT_EQ(GetFloat(Object("Vcr"), "mf_RewindLock"), c.rewind);
        // The soft palette kill fades the trails.
        EXPECT_EQ(GetInt(guard, "mi_TrailMode", 2), c.soft ? 2 : 1);
    }
}

// Bit 0x2 belongs to the ground time and bit 0x1 to the contact time. The ground bit survives an
// age of 0.01 s but not 0.03 s, the wall bit 0.2 s but not 0.3 s. The second case, for example,
// drops the ground bit and keeps 0x1.
TEST_F(Upkeep, GroundAndWallBitsFollowTheirTimes) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const struct {
        float ground_age, wall_age;
        int bits;
    } cases[] = {
        {0.01f, 0.2f, 0x3},
        {0.03f, 0.2f, 0x1},
        {0.01f, 0.3f, 0x2},
        {1.0f, 1.0f, 0x0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        // Both bits start set, so a case shows which one is dropped, and the previous word has a
        // known value: the flags as they stood before the call.
        SetInt(guard, "mi_StateFlags", 0x3);
        SetFloat(guard, "mf_GroundTime", Now() - c.ground_age);
        SetFloat(guard, "mf_ContactTime", Now() - c.wall_age);
        EnemyBrain_fn_UpdateSenseFlags(guard);
        EXPECT_EQ(GetInt(guard, "mi_StateFlags") & 0x3, c.bits);
        EXPECT_EQ(GetInt(guard, "mi_PrevSenseFlags"), 0x3);
    }
}

// One call normally runs one of the two ledge probes, and the frame decides which. Both bits are
// set before a call, so the bit that disappears tells which probe ran.
TEST_F(Upkeep, TheLedgeProbesAlternateBetweenFramesUnlessBothRunEveryFrame) {
    ASSERT_NO_FATAL_FAILURE(Start());
    constexpr int kBoth = 0x400000 | 0x800000;
    // On open ground, no target: either probe clears its bit.
    int cleared[2] = {};
    for (int frame = 0; frame < 2; ++frame) {
        // A new frame is needed for the turn to pass to the other probe; two calls within one
        // frame would not show the change.
        RunFrames(1);
        SetInt(guard, "mi_StateFlags", kBoth);
        EnemyBrain_fn_UpdateSenseFlags(guard);
        cleared[frame] = kBoth & ~GetInt(guard, "mi_StateFlags");
        EXPECT_TRUE(cleared[frame] == 0x400000 || cleared[frame] == 0x800000) << std::hex << cleared[frame];
    }
    EXPECT_NE(cleared[0], cleared[1]);
    // With this switch a single call has to clear both bits, without another frame in between.
    SetInt(guard, "mi_SenseEveryFrame", 1);
    SetInt(guard, "mi_StateFlags", kBoth);
    EnemyBrain_fn_UpdateSenseFlags(guard);
    EXPECT_EQ(GetInt(guard, "mi_StateFlags") & kBoth, 0);
}

// The guard stands 0.2 from the edge, so a probe toward +x finds no ground and one toward -x does.
// Bit 0x400000 reports the missing ground ahead and 0x800000 the missing ground behind.
TEST_F(Upkeep, AStandingEnemyProbesAheadAndFindsTheLedge) {
    // At the ground's edge (x = 20) facing out, standing still.
    ASSERT_NO_FATAL_FAILURE(Start({19.8f, 0.0f, 0.0f}));
    const MATH_tdst_Vector still{0.0f, 0.0f, 0.0f};
    AI_EvalFunc_DYNSpeedSet_C(guard, &still);
    // Makes both probes run in every call. Otherwise a call could fall on the other probe's turn
    // and leave the checked bit untouched.
    SetInt(guard, "mi_SenseEveryFrame", 1);
    EnemyBrain_fn_UpdateSenseFlags(guard);
    EXPECT_NE(GetInt(guard, "mi_StateFlags") & 0x400000, 0);
    // Facing inland the ground is there.
    SetVector(guard, "mv_Sight", {-1.0f, 0.0f, 0.0f});
    EnemyBrain_fn_UpdateSenseFlags(guard);
    EXPECT_EQ(GetInt(guard, "mi_StateFlags") & 0x400000, 0);
    // Behind: only with a target while in action priority 150.
    SetVector(guard, "mv_Sight", {-1.0f, 0.0f, 0.0f});
    SetObject(guard, "mo_Target", Object("Global"));
    SetInt(guard, "mi_BehaviorState", 150);
    EnemyBrain_fn_UpdateSenseFlags(guard);
    EXPECT_NE(GetInt(guard, "mi_StateFlags") & 0x800000, 0);
    // The target and the edge behind are unchanged, so the bit is cleared by the state alone.
    SetInt(guard, "mi_BehaviorState", 10);
    EnemyBrain_fn_UpdateSenseFlags(guard);
    EXPECT_EQ(GetInt(guard, "mi_StateFlags") & 0x800000, 0);
}

// Shows two kinds of bits: those an update without contact leaves alone, and the sight bit, which
// goes when there is no target but is kept while there is one and the enemy is not engaged.
TEST_F(Upkeep, ZoneBitsStayAndTheSightBitFollowsTheTarget) {
    ASSERT_NO_FATAL_FAILURE(Start());
    SetInt(guard, "mi_StateFlags", 0x18 | 0x1000);
    SetInt(guard, "mi_ZoneSense", 1);
    EnemyBrain_fn_UpdateSenseFlags(guard);
    EXPECT_EQ(GetInt(guard, "mi_StateFlags") & 0x18, 0x18) << "nothing touches, yet the zone bits stay";
    EXPECT_EQ(GetInt(guard, "mi_StateFlags") & 0x1000, 0) << "no target: not in sight";
    // A target while not engaged keeps the bit as it was.
    SetObject(guard, "mo_Target", Object("Global"));
    SetInt(guard, "mi_StateFlags", 0x1000);
    EnemyBrain_fn_UpdateSenseFlags(guard);
    EXPECT_EQ(GetInt(guard, "mi_StateFlags") & 0x1000, 0x1000);
}

// The guard looks along +x from the origin at a wall whose near face is at x = 5. A ray of 6
// reaches it and one of 2 does not. The answer falls back on the stored bit 0x1000 when the last
// check is too recent or the ray has no length.
TEST_F(Upkeep, TheSightRayFindsTheTargetUnlessTheWallIsBetween) {
    ASSERT_NO_FATAL_FAILURE(Start({0.0f, 0.0f, 0.0f}));
    // A target post beyond the wall (x 5..6), and the same seen from the side.
    SetInt(guard, "mi_Engaged", 1);
    SetObject(guard, "mo_Target", wall);
    const struct {
        const char* what;
        MATH_tdst_Vector ray;
        float last_check;
        int kept, seen;
    } cases[] = {
        {"the ray meets the wall target", {6.0f, 0.0f, 0.0f}, -5.0f, 0, 1},
        {"the ray falls short", {2.0f, 0.0f, 0.0f}, -5.0f, 1, 0},
        {"checked just now: the kept bit", {6.0f, 0.0f, 0.0f}, 0.0f, 0, 0},
        {"no ray: the kept bit", {0.0f, 0.0f, 0.0f}, -5.0f, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetVector(guard, "mv_TargetOffset", c.ray);  // the sight ray is the offset to the target
        SetFloat(guard, "mf_SightCheckTime", Now() + c.last_check);
        // In the first two cases the stored bit is the opposite of the expected answer, so a pass
        // proves that the ray was cast. In the third the ray would hit, so an answer of 0 proves
        // that it was not.
        SetInt(guard, "mi_StateFlags", c.kept ? 0x1000 : 0);
        // Starting from -1, which is no valid answer, shows that the procedure writes its result
        // on every path tried.
        int32_t seen = -1;
        EnemyBrain_fn_bSeesTarget(guard, &seen);
        EXPECT_EQ(seen, c.seen);
    }
}

// A weapon trail touches what its probe, cast from the trail object, meets:
// the wall and the ground do, the open air and a null probe do not.
TEST_F(Upkeep, ATrailTouchesWhatItsProbeMeets) {
    // The trail stands 1 before the wall and 1 above the ground. Probes of 2 therefore cross
    // either surface, and one of 0.5 stops halfway to the wall. It is added before Start, which
    // loads the world.
    AddPlain("Trail", {scriptmodel::kWallX - 1.0f, 0.0f, 1.0f});
    ASSERT_NO_FATAL_FAILURE(Start());
    OBJ_tdst_GameObject* trail = Object("Trail");
    const struct {
        const char* what;
        MATH_tdst_Vector probe;
        int32_t touches;
    } cases[] = {
        {"into the wall", {2.0f, 0.0f, 0.0f}, 1},
        {"short of the wall", {0.5f, 0.0f, 0.0f}, 0},
        {"down to the ground", {0.0f, 0.0f, -2.0f}, 1},
        {"away from the wall", {-2.0f, 0.0f, 0.0f}, 0},
        {"no probe", {0.0f, 0.0f, 0.0f}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int32_t out = -1;
        EnemyBrain_fn_bTrailTouches(guard, &out, trail, &c.probe);
        EXPECT_EQ(out, c.touches);
    }
    // The sensing word takes it from the trail objects whose probe is on.
    SetObject(guard, "mab_WeaponSlot", trail, 1);
    SetVector(guard, "mv_TrailProbe", {2.0f, 0.0f, 0.0f}, 1);
    // Off comes first, with the object and a touching probe already in place, so the switch alone
    // explains the clear bit. The second pass then has to set it anew.
    for (int on : {0, 1}) {
        SetInt(guard, "mi_TrailProbeOn", on, 1);
        EnemyBrain_fn_UpdateSenseFlags(guard);
        EXPECT_EQ(GetInt(guard, "mi_StateFlags") & EnemyBrain_C_SenseTrail, on ? EnemyBrain_C_SenseTrail : 0) << on;
    }
}

// The guard is at height 0 and the band reaches from -1 to 1, so a goal at 2 or -2 is reported and
// one at 0.9 is not. As the band is symmetric, the cases do not tell which way the difference is
// taken.
TEST_F(Upkeep, TheHeightBandAboutTheGoalIsReported) {
    ASSERT_NO_FATAL_FAILURE(Start({-10.0f, 0.0f, 0.0f}));
    const struct {
        float goal_z;
        int reports;
    } cases[] = {{0.0f, 0}, {2.0f, 1}, {-2.0f, 1}, {0.9f, 0}};
    SetFloat(guard, "mf_NodeBandLow", -1.0f);
    SetFloat(guard, "mf_NodeBandHigh", 1.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.goal_z);
        // Reports pile up over the cases, so they are emptied before each check to count one call
        // alone.
        Reports().clear();
        OBJ_tdst_GameObject* goal = Object("Director");
        const MATH_tdst_Vector at{0.0f, -17.0f, c.goal_z};
        AI_EvalFunc_OBJPosSet_C(goal, &at);
        SetObject(guard, "mo_NavNode", goal);
        EnemyBrain_fn_CheckHeightZone(guard);
        EXPECT_EQ(ReportsOf("AI Error: Actor is outside of allowed zone"), c.reports);
    }
    SetObject(guard, "mo_NavNode", nullptr);
    Reports().clear();
    EnemyBrain_fn_CheckHeightZone(guard);
    EXPECT_EQ(ReportsOf("AI Error: Actor is outside of allowed zone"), 0) << "no goal, no band";
}

}  // namespace
