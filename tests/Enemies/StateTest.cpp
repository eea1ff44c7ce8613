// The enemy brain's shared state: the target and its derived data, the
// wanted sight and the instant snap, death, the cinematic request, start
// and end, the re-evaluation delay, the behaviour-kind counters and the
// stored side-step request.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "EnemyFixture.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainActions.h"
#include "GameScripts/Enemies/EnemyBrainKeys.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainState.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using enemytest::BrainTest;

// Turns an object pointer into the 32-bit engine address that the brain functions take as a
// target. References are compared in this raw form where the stored word matters, since mo_Target
// can also hold 0 or 1, which are not addresses of objects.
uint32_t Word(const OBJ_tdst_GameObject* o) { return plat::ToEngineAddress(o); }

// Compares with an absolute tolerance of 1e-5 per component. A NaN component fails as well,
// because a comparison with NaN is never true, so the checks for zero vectors also prove that
// nothing was divided by a zero length.
void ExpectVec(const MATH_tdst_Vector& v, float x, float y, float z) {
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

// Fixture with the guard at the origin and named objects at places that give round numbers: Near
// at (3, 4) is 5 away with direction (0.6, 0.8), Above has no horizontal offset, and Here has no
// offset at all. East and South lie on the axes for quarter and half turns.
class BrainState : public BrainTest {
protected:
    // Adds the objects first, then loads the world and runs one frame, so an object a test needs
    // in addition has to be added before this call. Callers wrap it in ASSERT_NO_FATAL_FAILURE
    // because a fatal assertion in a helper only leaves the helper, and the test would go on with
    // a half-built world.
    void Build(std::vector<std::string> values = {}, std::array<uint32_t, 5> tracks = {}, int actions = 0,
               bool body = false) {
        AddGuard({0.0f, 0.0f, 0.0f}, std::move(values), tracks, actions, body);
        AddPlain("East", {10.0f, 0.0f, 0.0f});
        AddPlain("Near", {3.0f, 4.0f, 0.0f});
        AddPlain("South", {0.0f, -5.0f, 0.0f});
        AddPlain("Above", {0.0f, 0.0f, 2.0f});
        AddPlain("Here", {0.0f, 0.0f, 0.0f});
        {
            scriptmodel::ModelObject wave;
            wave.name = "Wave";
            wave.layout = "Spawner";
            wave.position = {0.0f, 8.0f, 0.0f};
            Add(wave);
        }
        {
            scriptmodel::ModelObject director_object;
            director_object.name = "Director";
            director_object.layout = "ActorDirector";
            director_object.position = {0.0f, 0.0f, 0.0f};
            director_object.key = EnemyBrain_C_Obj_ActorDirector;
            // Another model's frame: the director is not idle unless a test says so.
            director_object.values = {"mi_Busy 1"};
            Add(director_object);
        }
        AddGameState();
        LoadWorld();
        RunFrames(1);
        // Set after the frame, so that every test body starts with the guard's reference to itself
        // in place.
        SetObject(guard, "mo_Me", guard);
    }
    // Points the guard's body and its sight variable along s.
    void Face(MATH_tdst_Vector s) {
        // The sight is given together with an up vector, which keeps the body upright for each
        // horizontal direction s.
        const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
        AI_EvalFunc_OBJSightBankingSet_C(guard, &s, &up);
        SetVector(guard, "mv_Sight", s);
    }
};

// The steps run in order on one guard, so the target before each step is the one the previous step
// left. A changed target resets the slot to -1 and the destination to zero. Clearing keeps both,
// yet setting Near again afterwards resets them, because the comparison is with the cleared target
// and not with the last real one.
TEST_F(BrainState, TheLayoutSlotFollowsTheTargetNotItsRefreshes) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // Makes Near the main actor, which reference 1 stands for. In the third step the stored word
    // changes from Near's address to 1 while the object stays the same, so the slot may only be
    // kept if the objects are compared and not the words.
    AI_EvalFunc_AIMainActorSet_C(Object("Near"), 0);
    const struct {
        const char* what;
        uint32_t target;
        bool kept;  // the slot and destination set before stay
    } steps[] = {
        {"a first target", Word(Object("Near")), false},
        {"the same target again", Word(Object("Near")), true},
        {"the same target as reference 1", 1, true},
        {"no target", 0, true},
        {"a target after none", Word(Object("Near")), false},
        {"another target", Word(Object("South")), false},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        // Slot 2 and destination (1, 1, 0) are written anew before each call, so a reset in one
        // step cannot be mistaken for one in the next.
        SetInt(guard, "mi_LayoutSlot", 2);
        SetVector(guard, "mv_LayoutDestination", {1.0f, 1.0f, 0.0f});
        EnemyBrain_fn_SetTarget(guard, s.target);
        EXPECT_EQ(GetReference(guard, "mo_Target"), s.target);
        EXPECT_EQ(GetInt(guard, "mi_LayoutSlot"), s.kept ? 2 : -1);
        ExpectVec(GetVector(guard, "mv_LayoutDestination"), s.kept ? 1.0f : 0.0f, s.kept ? 1.0f : 0.0f, 0.0f);
    }
}

// Follows SetTarget through an ordinary target, two degenerate ones and clearing. Each call
// replaces the data of the one before, so the zero vectors expected later also prove that no old
// direction survives.
TEST_F(BrainState, TargetDataIsDerivedFromThePositionsAndNeverNaN) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // The target looks away from the guard: the guard stands at its back.
    const MATH_tdst_Vector looks_away{0.6f, 0.8f, 0.0f};
    AI_EvalFunc_OBJSightSet_C(Object("Near"), &looks_away);
    // Starts from a class other than the expected 3, and the back damage gets a recognisable 7, so
    // both results must come from the call below.
    SetInt(guard, "mi_FacingClass", 0);
    SetFloat(guard, "mf_DamageBack", 7.0f);
    EnemyBrain_fn_SetTarget(guard, Word(Object("Near")));
    ExpectVec(GetVector(guard, "mv_TargetPosition"), 3.0f, 4.0f, 0.0f);
    ExpectVec(GetVector(guard, "mv_TargetOffset"), 3.0f, 4.0f, 0.0f);
    // The offset (3, 4, 0) has length 5, which gives the unit vector (0.6, 0.8, 0).
    // mv_AwayFromTarget keeps the full length, while only the Dir variant is normalised.
    ExpectVec(GetVector(guard, "mv_ToTargetXY"), 0.6f, 0.8f, 0.0f);
    ExpectVec(GetVector(guard, "mv_AwayFromTarget"), -3.0f, -4.0f, 0.0f);
    ExpectVec(GetVector(guard, "mv_AwayFromTargetDir"), -0.6f, -0.8f, 0.0f);
    // Classified with the target's sight and the horizontal way from it.
    EXPECT_EQ(GetInt(guard, "mi_FacingClass"), 3);
    EXPECT_EQ(GetFloat(guard, "mf_AttackDamage"), 7.0f) << "the back's damage";

    // Straight above: no horizontal way; on the very spot: no way at all.
    EnemyBrain_fn_SetTarget(guard, Word(Object("Above")));
    // The offset is (0, 0, 2): its horizontal part has length 0 and yields a zero vector, while
    // the full direction still normalises to (0, 0, 1). Code that uses the horizontal way must
    // therefore expect zero and not only unit vectors.
    ExpectVec(GetVector(guard, "mv_ToTargetXY"), 0.0f, 0.0f, 0.0f);
    ExpectVec(GetVector(guard, "mv_TargetDirection"), 0.0f, 0.0f, 1.0f);
    EnemyBrain_fn_SetTarget(guard, Word(Object("Here")));
    for (const char* name : {"mv_ToTargetXY", "mv_TargetDirection", "mv_AwayFromTargetXY", "mv_AwayFromTargetDir"})
        ExpectVec(GetVector(guard, name), 0.0f, 0.0f, 0.0f);

    // Clearing zeroes the data; a director in use frees the guard's slots on
    // the old target's ring (slot s of target t is element s + 5 t), not
    // another actor's nor its slot on the other ring.
    OBJ_tdst_GameObject* director = Object(EnemyBrain_C_Obj_ActorDirector);
    // Here is the guard's current target, so ring 0 with elements 0 to 4 is the one to be cleaned.
    // Element 1 is the guard's and is freed, element 2 belongs to Near and stays, and element 3 +
    // 5 = 8 is the guard's place on East's ring and stays too.
    SetObject(director, "mk_Target0", Object("Here"));
    SetObject(director, "mk_Target1", Object("East"));
    SetObject(director, "mak_SlotHolder", guard, 1);
    SetObject(director, "mak_SlotHolder", Object("Near"), 2);
    SetObject(director, "mak_SlotHolder", guard, 3 + 5);
    // Marks the director as in use through the game state object; this has to be set before the
    // target is cleared, as the slots are released within that call.
    SetInt(Object(GameState_C_ObjectKey), "mb_DirectorBusy", 1);
    EnemyBrain_fn_SetTarget(guard, 0);
    ExpectVec(GetVector(guard, "mv_TargetPosition"), 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(GetInt(guard, "mi_FacingClass"), 0);
    EXPECT_EQ(GetObject(director, "mak_SlotHolder", 1), nullptr);
    EXPECT_EQ(GetObject(director, "mak_SlotHolder", 2), Object("Near"));
    EXPECT_EQ(GetObject(director, "mak_SlotHolder", 3 + 5), guard);
}

// The target data of an actor: what SetTarget derives from it, its
// distance, the height between them, its facing and the dot of the way to it
// with the way from the layout place to it; the target, the layout place and
// its slot stay.
TEST_F(BrainState, TargetDataMeasuresTheActorAndKeepTheTargetAndPlace) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // Both actors look south, so one expected facing serves each case with a target, and it
    // differs from the zero vector expected without one.
    const MATH_tdst_Vector looks{0.0f, -1.0f, 0.0f};
    AI_EvalFunc_OBJSightSet_C(Object("Near"), &looks);
    AI_EvalFunc_OBJSightSet_C(Object("Above"), &looks);
    // The dot compares horizontal unit vectors. From the place (-3, -4) the way to Near is (6, 8),
    // the same direction as from the guard, so 1; from (6, 8) it is (-3, -4), the opposite, so -1.
    // For Above the guard's horizontal way is zero, which gives 0, while the distance and height
    // still measure the full 2.
    const struct {
        const char* what;
        const char* target;  // null: none
        MATH_tdst_Vector place;
        float distance, height, dot;
    } cases[] = {
        // From the place (3, 0) the way to Near (3, 4) is north; the way
        // from the guard is (0.6, 0.8).
        {"a target north of the place", "Near", {3.0f, 0.0f, 0.0f}, 5.0f, 0.0f, 0.8f},
        {"a place behind the guard", "Near", {-3.0f, -4.0f, 0.0f}, 5.0f, 0.0f, 1.0f},
        {"a place beyond the target", "Near", {6.0f, 8.0f, 0.0f}, 5.0f, 0.0f, -1.0f},
        {"a target above", "Above", {3.0f, 0.0f, 0.0f}, 2.0f, 2.0f, 0.0f},
        {"no target", nullptr, {3.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetInt(guard, "mi_LayoutSlot", 2);
        SetVector(guard, "mv_LayoutDestination", c.place);
        // A target other than the measured actor is stored first. UpdateTargetData works from its
        // argument alone, so South must still be in mo_Target afterwards and must not leak into
        // the measured data.
        SetObject(guard, "mo_Target", Object("South"));  // the target before
        const uint32_t target = c.target ? Word(Object(c.target)) : 0u;
        EnemyBrain_fn_UpdateTargetData(guard, target);
        EXPECT_EQ(GetObject(guard, "mo_Target"), Object("South")) << "the target stays";
        // The first letter of the name selects the expected position: N for Near at (3, 4, 0),
        // anything else for Above at (0, 0, 2). A new case with another actor needs its own
        // position here. Without a target the position is not checked.
        if (c.target) ExpectVec(GetVector(guard, "mv_TargetPosition"), c.target[0] == 'N' ? 3.0f : 0.0f,
                                c.target[0] == 'N' ? 4.0f : 0.0f, c.target[0] == 'N' ? 0.0f : 2.0f);
        EXPECT_NEAR(GetFloat(guard, "mf_TargetDistance"), c.distance, 1e-5f);
        EXPECT_NEAR(GetFloat(guard, "mf_TargetHeightDiff"), c.height, 1e-5f);
        EXPECT_NEAR(GetFloat(guard, "mf_TargetDot"), c.dot, 1e-5f);
        const MATH_tdst_Vector facing = GetVector(guard, "mv_TargetFacing");
        if (c.target) {
            ExpectVec(facing, 0.0f, -1.0f, 0.0f);
        } else {
            ExpectVec(facing, 0.0f, 0.0f, 0.0f);
        }
        EXPECT_EQ(GetInt(guard, "mi_LayoutSlot"), 2) << "the place is kept";
        ExpectVec(GetVector(guard, "mv_LayoutDestination"), c.place.x, c.place.y, c.place.z);
    }
}

// FacePoint needs a horizontal way to the point. If there is none, the wanted sight comes from a
// fallback and the remaining turn angle is left alone; the three parts show the fallback without a
// target, the one with a target and the ordinary path.
TEST_F(BrainState, FacingAPointAboveFallsBackWithoutTurning) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Face({0.0f, 1.0f, 0.0f});
    // The value 0.25 is a marker: it must survive both fallbacks and be replaced only by the call
    // with a real direction.
    SetFloat(guard, "mf_TurnAngleLeft", 0.25f);
    const MATH_tdst_Vector above{0.0f, 0.0f, 9.0f};
    EnemyBrain_fn_FacePoint(guard, &above);
    // Without a target the wanted sight is the present one, north.
    ExpectVec(GetVector(guard, "mv_WantedSight"), 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(GetFloat(guard, "mf_TurnAngleLeft"), 0.25f);
    // With a target: the unnormalised way from it.
    EnemyBrain_fn_SetTarget(guard, Word(Object("Near")));
    EnemyBrain_fn_FacePoint(guard, &above);
    // This fallback has length 5, so mv_WantedSight is not guaranteed to be a unit vector and a
    // reader that needs one has to normalise it.
    ExpectVec(GetVector(guard, "mv_WantedSight"), -3.0f, -4.0f, 0.0f);
    EXPECT_EQ(GetFloat(guard, "mf_TurnAngleLeft"), 0.25f);
    // A point to the east: a quarter turn.
    const MATH_tdst_Vector east{5.0f, 0.0f, 3.0f};
    // The height of 3 is dropped for the direction, so (5, 0) becomes (1, 0, 0). The sight itself
    // is still north since FacePoint only stores what is wanted, hence the angle left is a quarter
    // turn, pi / 2.
    EnemyBrain_fn_FacePoint(guard, &east);
    ExpectVec(GetVector(guard, "mv_WantedSight"), 1.0f, 0.0f, 0.0f);
    EXPECT_NEAR(GetFloat(guard, "mf_TurnAngleLeft"), 1.5707963f, 1e-5f);
    // The point itself is stored with its height, unlike the direction derived from it.
    ExpectVec(GetVector(guard, "mv_FacePoint"), 5.0f, 0.0f, 3.0f);
}

// A snap takes effect within the call: object sight, mv_Sight and mv_WantedSight must agree
// afterwards. If one of them lagged behind, the ordinary turning would start from or head for an
// old direction.
TEST_F(BrainState, TheSightSnapTurnsByItsFactorAndFlips) {
    ASSERT_NO_FATAL_FAILURE(Build({}, {}, 0, true));
    // North is 90 degrees and east is 0. Factor 0.75 covers a quarter of that way, 22.5 degrees,
    // and so ends at 67.5 degrees, about (0.383, 0.924). The factor is therefore not the share of
    // the angle that is turned.
    const float c = std::cos(1.1780972f), s = std::sin(1.1780972f);  // 67.5 degrees
    const struct {
        const char* what;
        const char* actor;
        float factor;
        int flip;
        MATH_tdst_Vector sight;  // afterwards (before: north)
    } cases[] = {
        {"factor 1 turns fully", "East", 1.0f, 0, {1.0f, 0.0f, 0.0f}},
        {"factor 0.75 turns a quarter of the way", "East", 0.75f, 0, {c, s, 0.0f}},
        {"an actor on the own spot keeps the sight", "Above", 1.0f, 0, {0.0f, 1.0f, 0.0f}},
        {"flip with the actor behind faces away", "South", 1.0f, 1, {0.0f, 1.0f, 0.0f}},
        {"without flip it faces the actor behind", "South", 1.0f, 0, {0.0f, -1.0f, 0.0f}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case starts facing north again, because the previous one has turned the guard.
        Face({0.0f, 1.0f, 0.0f});
        // Gives the guard a turn in progress. The snap must zero both values, or the turn would
        // carry on from the new sight.
        SetFloat(guard, "mf_TurnBoostTime", 1.0f);
        SetFloat(guard, "mf_TurnSpeed", 3.0f);
        EnemyBrain_fn_SnapSightToActor(guard, Word(Object(k.actor)), k.factor, k.flip);
        MATH_tdst_Vector now{};
        AI_EvalFunc_OBJSightGet_C(guard, &now);
        ExpectVec(now, k.sight.x, k.sight.y, k.sight.z);
        ExpectVec(GetVector(guard, "mv_Sight"), k.sight.x, k.sight.y, k.sight.z);
        ExpectVec(GetVector(guard, "mv_WantedSight"), k.sight.x, k.sight.y, k.sight.z);
        EXPECT_EQ(GetFloat(guard, "mf_TurnBoostTime"), 0.0f);
        EXPECT_EQ(GetFloat(guard, "mf_TurnSpeed"), 0.0f);
    }
    // The body keeps moving the same way relative to itself.
    Face({0.0f, 1.0f, 0.0f});
    // The speed of 2 points straight ahead. The snap to the east turns it by the same quarter
    // turn, so (0, 2, 0) becomes (2, 0, 0) with its length unchanged.
    const MATH_tdst_Vector forward{0.0f, 2.0f, 0.0f};
    AI_EvalFunc_DYNSpeedSet_C(guard, &forward);
    EnemyBrain_fn_SnapSightToActor(guard, Word(Object("East")), 1.0f, 0);
    MATH_tdst_Vector speed{};
    AI_EvalFunc_DYNSpeedGet_C(guard, &speed);
    ExpectVec(speed, 2.0f, 0.0f, 0.0f);
}

// Runs three kinds of death on the same guard. Death replaces the tracks, hides the object and
// clears references, so every case first restores all of the state it is going to check.
TEST_F(BrainState, DeathLeavesOnlyTheCorpseTrack) {
    const std::array<uint32_t, 5> tracks = {EnemyBrain_C_Key_trk_Wait, EnemyBrain_C_Key_trk_Wait,
                                            EnemyBrain_C_Key_trk_Combat, EnemyBrain_C_Key_trk_Wait,
                                            EnemyBrain_C_Key_trk_EnterCombat};
    const struct {
        const char* what;
        int instant;
        int keep_body;
        bool hidden;
        float back;  // seconds the death is dated back
    } cases[] = {
        {"a normal death hides", 0, 0, true, 0.0f},
        {"a kept body stays", 0, 1, false, 0.0f},
        {"an instant death stays and is 15 s old", 1, 0, false, 15.0f},
    };
    ASSERT_NO_FATAL_FAILURE(Build({}, tracks));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestRecorder_Reset();
        // Puts the five tracks back, since the previous death left only the corpse track in
        // element 2. Without this the checks for null tracks would pass without Die having done
        // anything.
        for (int t = 0; t < 5; ++t) InstanceOf(guard)->apst_Tracks[t] = Function(tracks[t]);
        guard->ul_StatusFlags &= ~OBJ_C_StatusFlag_Hidden;
        SetInt(guard, "mb_Dead", 0);
        SetInt(guard, "mb_KeepBody", c.keep_body);
        // A drawn weapon and a target.
        SetInt(guard, "mb_Hurtable", 1);
        // Above merely plays the weapon here. The slot tells the two deaths apart: an instant one
        // leaves null because the object is destroyed, the others keep the reference.
        SetObject(guard, "mab_WeaponSlot", Object("Above"), 0);
        SetObject(guard, "mo_Target", Object("East"));
        SetInt(guard, "mi_Life", 5);
        SetInt(guard, "mi_KnockHits", 5);
        const float now = AI_EvalFunc_TIMEGet_C();
        EnemyBrain_fn_Die(guard, c.instant);
        EXPECT_EQ(GetInt(guard, "mb_Dead"), 1);
        EXPECT_EQ((guard->ul_StatusFlags & OBJ_C_StatusFlag_Hidden) != 0, c.hidden);
        // No frame runs between reading the time and dying, so the clock stands still. An instant
        // death is stamped now - 15, and anything that waits on the age of the death sees 15 s as
        // already past.
        EXPECT_FLOAT_EQ(GetFloat(guard, "mf_DeathTime"), now - c.back);
        EXPECT_EQ(GetInt(guard, "mi_BehaviorKind"), 64);
        EXPECT_EQ(GetInt(guard, "mi_BehaviorState"), 64);
        EXPECT_EQ(GetInt(guard, "mi_SpecialState"), 6);
        for (int t : {0, 1, 3, 4}) EXPECT_EQ(Track(t), nullptr) << t;
        EXPECT_EQ(Track(2), Function(EnemyBrain_C_Key_trk_Corpse));
        // Unregistered: no target, the weapon destroyed by an instant death,
        // else hidden.
        EXPECT_EQ(GetReference(guard, "mo_Target"), 0u);
        EXPECT_EQ(GetObject(guard, "mab_WeaponSlot", 0), c.instant ? nullptr : Object("Above"));
        EXPECT_EQ(GetInt(guard, "mb_Hurtable"), c.instant ? 0 : 1);
        // The effect objects' clean-up takes the life and its reserve.
        EXPECT_EQ(GetInt(guard, "mi_Life"), 0);
        EXPECT_EQ(GetInt(guard, "mi_KnockHits"), 0);
        // Dead, combat mode changes nothing any more.
        SetInt(guard, "mi_Mode", 0);
        // Combat mode would otherwise change mi_Mode; for a dead guard it must stay at the 0
        // written just before.
        EnemyBrain_fn_EnterCombatMode(guard);
        EXPECT_EQ(GetInt(guard, "mi_Mode"), 0);
    }
}

// The two starts save the current action under opposite conditions: the untimed one only in mode
// 2, the timed one only outside it. The untimed start also takes 150 off actions above 150, so 160
// is saved as 10 while 40 stays 40; the timed start saves 160 as it is.
TEST_F(BrainState, CinematicStartsSaveTheResumeActionByMode) {
    const struct {
        const char* what;
        bool timed;
        int mode;
        int action;
        int resume;
    } cases[] = {
        {"untimed in mode 2, above 150", false, 2, 160, 10},
        {"untimed in mode 2, below 150", false, 2, 40, 40},
        {"untimed outside mode 2 saves nothing", false, 0, 160, -1},
        {"timed outside mode 2, never less 150", true, 0, 160, 160},
        {"timed in mode 2 saves nothing", true, 2, 160, -1},
    };
    // The kit is given 170 actions so that the highest number used here, 160, can really be set;
    // the assertion in the loop confirms it for each case.
    ASSERT_NO_FATAL_FAILURE(Build({}, {}, 170));
    EnemyBrain_fn_BuildActionList(guard);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestRecorder_Reset();
        SetInt(guard, "mi_Mode", c.mode);
        // The value -1 means that no action is saved, and it must still be there when a start
        // saves nothing.
        SetInt(guard, "mi_ResumeAction", -1);
        SetInt(guard, "mb_InTimedCinematic", 0);
        AI_EvalFunc_ACTActionSet_C(guard, c.action);
        ASSERT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(guard), c.action);
        AI_Message request{};
        request.i_Type = 7;
        request.i_Id = 9;
        // The requested action arrives as a float in x and is rounded to the nearest integer: 41.6
        // starts action 42, where cutting off the fraction would give 41.
        request.st_Vector1 = {41.6f, 0.0f, 0.0f};
        request.st_Vector2 = {1.0f, 2.0f, 3.0f};
        request.f_Value1 = 1.5f;
        request.f_Value2 = 0.5f;
        request.i_Param = 77;
        // The request must be stored before either start, as the starts take only the guard and
        // read the action, time, code and position from its variables.
        EnemyBrain_fn_StoreCinematicRequest(guard, &request);
        const float now = AI_EvalFunc_TIMEGet_C();
        if (c.timed) {
            EnemyBrain_fn_StartTimedCinematic(guard);
        } else {
            EnemyBrain_fn_StartCinematic(guard);
        }
        EXPECT_EQ(GetInt(guard, "mi_ResumeAction"), c.resume);
        EXPECT_EQ(GetInt(guard, "mi_Mode"), 2);
        EXPECT_EQ(GetInt(guard, "mb_InTimedCinematic"), c.timed ? 1 : 0);
        // The same variable has two meanings: the untimed start keeps the duration 1.5, the timed
        // one turns it into the end time now + 1.5. mb_InTimedCinematic tells which of them
        // applies.
        EXPECT_FLOAT_EQ(GetFloat(guard, "mf_CinematicActionTime"), c.timed ? now + 1.5f : 1.5f);
        // The code of action 130 is dispatched and the requested action set.
        EXPECT_EQ(GetInt(guard, "mi_ActionRequest"), 0x02080082);
        EXPECT_EQ(GetInt(guard, "mi_ActionStatus"), 0x2000000);
        EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(guard), 42);
        EXPECT_EQ(GetInt(guard, "mi_CinematicCode"), 77);
        ExpectVec(GetVector(guard, "mv_CinematicPosition"), 1.0f, 2.0f, 3.0f);
        EXPECT_EQ(GetInt(guard, "mb_CinematicRequested"), 1);
    }
}

// EndCinematic first looks for a saved action, 19 = 0x13 in the first case. With -1 it goes idle,
// unless the director's state or a waiting link holds the enemy; then the rest branch applies. The
// saved action is used up in each case, so a second end could not resume it again.
TEST_F(BrainState, TheCinematicEndResumesOrFallsBackToRest) {
    const struct {
        const char* what;
        int resume;
        int state;      // the director's state value
        int waiting;    // the link wait
        int status;     // mi_ActionStatus before
        int request;    // mi_ActionRequest after
        int kit;        // the kit's action after
        int status_after;
    } cases[] = {
        {"a saved action is resumed", 19, 0, 0, 0x8000000, 0x02020013, 19, 0x2000000},
        {"idle when nothing holds it", -1, 0, 0, 0, 0x08000000, 0, 0x8000000},
        // Action 16 has no registered code: nothing starts.
        {"rest while the director holds it", -1, 3, 0, 0, 0x0804001e, 30, 0x8000000},
        {"rest while the link waits", -1, 0, 1, 0, 0x0804001e, 30, 0x8000000},
        {"bit 0x10000 keeps the status", -1, 3, 0, 0x10000, 0x0804001e, 30, 0x10000},
    };
    ASSERT_NO_FATAL_FAILURE(Build({}, {}, 170));
    EnemyBrain_fn_BuildActionList(guard);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestRecorder_Reset();
        SetInt(guard, "mi_ResumeAction", c.resume);
        SetInt(guard, "mb_InTimedCinematic", 1);
        SetInt(guard, "mb_DecisionAllowed", 0);
        SetInt(guard, "mi_ActionStatus", c.status);
        // Request and kit both start at action 30 (0x1e). In the rest cases nothing starts, so
        // these same values must remain, while resuming or going idle visibly replaces them.
        SetInt(guard, "mi_ActionRequest", 0x0804001e);
        AI_EvalFunc_ACTActionSet_C(guard, 30);
        SetInt(guard, "mb_ReevaluateOn", 1);
        // A time far in the past, so that equality with the present time proves the stamp was
        // written by this call.
        SetFloat(guard, "mf_ReappearDelay", -100.0f);
        SetInt(Object(EnemyBrain_C_Obj_ActorDirector), "mi_MusicRunning", int32_t(c.state));
        // A link of flag 0x800 holds the enemy 5 s from when it was taken.
        SetInt(guard, "mb_LinkWait", c.waiting);
        SetInt(guard, "mi_LinkFlags", 0x800);
        // Taken 4 s ago, a hold of 5 s has 1 s left, so the link still counts when mb_LinkWait is
        // set. In the other cases the same link data is present but must have no effect.
        SetFloat(guard, "mf_LinkTime", AI_EvalFunc_TIMEGet_C() - 4.0f);
        EnemyBrain_fn_EndCinematic(guard);
        EXPECT_EQ(GetInt(guard, "mb_InTimedCinematic"), 0);
        EXPECT_EQ(GetInt(guard, "mi_ResumeAction"), -1);
        EXPECT_EQ(GetFloat(guard, "mf_ReappearDelay"), AI_EvalFunc_TIMEGet_C()) << "the re-evaluation is stamped";
        EXPECT_EQ(GetInt(guard, "mi_ActionRequest"), c.request);
        EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(guard), c.kit);
        EXPECT_EQ(GetInt(guard, "mi_ActionStatus"), c.status_after);
    }
}

// The band depends on two things: the engaged flag and whether track 2 runs the combat function.
// The delays are random, so many draws are checked against the limits of the band and for their
// spread within it.
TEST_F(BrainState, ReevaluationDelaysStayInTheirBandsOverManyDraws) {
    const struct {
        int engaged;
        bool combat;
        float low, high;
    } cases[] = {
        {0, true, 2.0f, 4.0f},
        {0, false, 35.0f, 60.0f},
        {1, true, 35.0f, 40.0f},
        {1, false, 25.0f, 40.0f},
    };
    ASSERT_NO_FATAL_FAILURE(Build({}, {0, 0, EnemyBrain_C_Key_trk_Combat, 0, 0}));
    // The function is kept because the cases set the track to null in between and the third one
    // needs it back.
    AI_Function* combat = Track(2);
    ASSERT_EQ(combat, Function(EnemyBrain_C_Key_trk_Combat));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.engaged) + (c.combat ? " in combat" : " elsewhere"));
        SetInt(guard, "mb_Engaged", c.engaged);
        InstanceOf(guard)->apst_Tracks[2] = c.combat ? combat : nullptr;
        float lowest = 1e9f, highest = -1e9f;
        for (int i = 0; i < 400; ++i) {
            // Starts below every band, so a call that did not write its result would fail the
            // lower limit.
            float d = -1.0f;
            EnemyBrain_fn_fGetReevaluateDelay(guard, &d);
            lowest = std::min(lowest, d);
            highest = std::max(highest, d);
        }
        EXPECT_GE(lowest, c.low);
        EXPECT_LE(highest, c.high);
        // The draws spread over the band.
        EXPECT_LT(lowest, c.low + (c.high - c.low) * 0.25f);
        EXPECT_GT(highest, c.high - (c.high - c.low) * 0.25f);
    }
    SetFloat(guard, "mf_ReevaluateDelay", 5.0f);
    EnemyBrain_fn_ClearReevaluateDelay(guard);
    EXPECT_EQ(GetFloat(guard, "mf_ReevaluateDelay"), 0.0f);
}

// The steps add up on one guard, with the counters at 0 to begin with. A kind from 0 to 2 zeroes
// its own counter and raises the other two: after {0, 1, 1}, kind 1 gives {1, 0, 2}. Kinds outside
// that range, such as 5 and -1, match no counter and raise all three.
TEST_F(BrainState, BehaviourKindCountersResetTheirKindAndCountTheOthers) {
    ASSERT_NO_FATAL_FAILURE(Build());
    const struct {
        int kind;
        int counters[3];
    } steps[] = {
        {0, {0, 1, 1}},
        {1, {1, 0, 2}},
        {5, {2, 1, 3}},
        {-1, {3, 2, 4}},
        {2, {4, 3, 0}},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.kind);
        EnemyBrain_fn_CountBehaviorKinds(guard, s.kind);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(GetInt(guard, "mai_BehaviorsSince", k), s.counters[k]) << k;
    }
}

// Covers the whole life of a request: refused when the point is already reached or a special state
// is active, otherwise held until an update finds the guard at the point.
TEST_F(BrainState, ASideStepRequestIsStoredUntilItsPointIsReached) {
    ASSERT_NO_FATAL_FAILURE(Build());
    AI_Message m{};
    m.i_Type = 9345;
    m.i_Id = 6235;
    m.st_Vector1 = {2.0f, 0.0f, 0.0f};
    m.st_Vector2 = {0.0f, 1.0f, 0.0f};
    // The distance is horizontal: from (1.9, 0.1) to the point (2, 0) it is the root of 0.02,
    // about 0.141, and so within 0.15 although the heights differ by 5.
    const struct {
        const char* what;
        int special;
        MATH_tdst_Vector position;
        int stored;  // mi_SightMode afterwards
    } cases[] = {
        {"away from the point", 0, {0.0f, 0.0f, 0.0f}, 1},
        {"within 0.15 at another height", 0, {1.9f, 0.1f, 5.0f}, 0},
        {"while in a special state", 2, {0.0f, 0.0f, 0.0f}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes what the previous case stored; otherwise a refused request would still show
        // sight mode 1.
        EnemyBrain_fn_ClearSideStepRequest(guard);
        SetInt(guard, "mi_SpecialState", c.special);
        SetVector(guard, "mv_Position", c.position);
        EnemyBrain_fn_StoreSideStepRequest(guard, &m);
        EXPECT_EQ(GetInt(guard, "mi_SightMode"), c.stored);
    }
    // Stored whole; reached later, the next update clears it.
    SetInt(guard, "mi_SpecialState", 0);
    SetVector(guard, "mv_Position", {0.0f, 0.0f, 0.0f});
    SetInt(guard, "mb_RequestPending", 1);
    EnemyBrain_fn_StoreSideStepRequest(guard, &m);
    MATH_tdst_Vector look{};
    // Copies the point out of the raw variable buffer at its layout offset, which shows that the
    // message's first vector lies where EnemyBrain_mv_LookAtPoint says.
    std::memcpy(&look, InstanceOf(guard)->pc_VarsBuffer + EnemyBrain_mv_LookAtPoint, sizeof look);
    ExpectVec(look, 2.0f, 0.0f, 0.0f);
    int32_t reached = -1;
    EnemyBrain_fn_bReachedLookAtPoint(guard, &reached);
    EXPECT_EQ(reached, 0);
    // An update away from the point must leave the request alone; only reaching it ends the
    // request.
    EnemyBrain_fn_UpdateSideStepRequest(guard);
    EXPECT_EQ(GetInt(guard, "mi_SightMode"), 1);
    SetVector(guard, "mv_Position", {2.1f, -0.1f, 0.0f});
    // Asking is separate from clearing: the query reports 1 at about 0.141 from the point, and the
    // request goes only with the update that follows.
    EnemyBrain_fn_bReachedLookAtPoint(guard, &reached);
    EXPECT_EQ(reached, 1);
    EnemyBrain_fn_UpdateSideStepRequest(guard);
    EXPECT_EQ(GetInt(guard, "mi_SightMode"), 0);
    EXPECT_EQ(GetInt(guard, "mb_RequestPending"), 0);
    // The guard has not moved, yet the answer is now 0, because without a stored request there is
    // no point to reach.
    EnemyBrain_fn_bReachedLookAtPoint(guard, &reached);
    EXPECT_EQ(reached, 0);
}

// Filling all five entries with one vector makes the mean equal to that vector at once, so values
// from before the reset cannot pull it aside.
TEST_F(BrainState, HistoriesAreFilledWithTheGivenVector) {
    ASSERT_NO_FATAL_FAILURE(Build());
    const MATH_tdst_Vector v{3.0f, 0.0f, 4.0f};
    EnemyBrain_fn_ResetTargetSpeedHistory(guard, &v);
    EnemyBrain_fn_ResetTargetOffsetHistory(guard, &v);
    for (int i = 0; i < 5; ++i) {
        ExpectVec(GetVector(guard, "mav_TargetSpeedHistory", i), 3.0f, 0.0f, 4.0f);
        ExpectVec(GetVector(guard, "mav_TargetOffsetHistory", i), 3.0f, 0.0f, 4.0f);
    }
    MATH_tdst_Vector mean{};
    EnemyBrain_fn_vGetMeanTargetSpeed(guard, &mean);
    ExpectVec(mean, 3.0f, 0.0f, 4.0f);
    ExpectVec(GetVector(guard, "mv_MeanTargetOffset"), 3.0f, 0.0f, 4.0f);
    // The length of (3, 0, 4) is 5, so the mean distance includes the height and is not the
    // horizontal 3.
    EXPECT_FLOAT_EQ(GetFloat(guard, "mf_MeanTargetDistance"), 5.0f);
}

// Slowing drives two things side by side: a palette effect on the body and a stack of time
// segments. Entering twice checks that a repeated call neither restarts the palette nor piles up
// segments, and leaving checks that both run out.
TEST_F(BrainState, TheSlowedStateTriggersItsPaletteOnce) {
    ASSERT_NO_FATAL_FAILURE(Build({"mb_SlowedFx 1", "mi_PaletteFx 1", "mf_PaletteFadeIn 0.5", "mf_PaletteFadeOut 0.25"}));
    // The guard's own object carries the palette here.
    OBJ_tdst_GameObject* body = guard;
    ASSERT_NO_FATAL_FAILURE(enemytest::GivePaletteFx(body));
    SetObject(guard, "mo_Body", body);
    SetObject(guard, "ai_HitHistory", Object("Near"), 3);
    EnemyBrain_fn_EnterSlowedState(guard);
    // The palette holds for the whole slowing, between its fades.
    EXPECT_FLOAT_EQ(AI_EvalFunc_MDFPaletteFxParamGet_C(body, 0, 2), 0.5f);
    // The hold is 1e8 less the two fades, 0.5 + 0.25. Floats of this size are 8 apart, so the
    // difference vanishes in rounding; what counts is that the hold is practically endless.
    EXPECT_FLOAT_EQ(AI_EvalFunc_MDFPaletteFxParamGet_C(body, 0, 3), 1e8f - 0.75f);
    EXPECT_FLOAT_EQ(AI_EvalFunc_MDFPaletteFxParamGet_C(body, 0, 4), 0.25f);
    // Overwrites the fade-in with a marker. If the second call set the palette again, 0.5 would be
    // back.
    AI_EvalFunc_MDFPaletteFxParamSet_C(body, 0, 2, 9.0f);
    EnemyBrain_fn_EnterSlowedState(guard);
    EXPECT_FLOAT_EQ(AI_EvalFunc_MDFPaletteFxParamGet_C(body, 0, 2), 9.0f) << "set only once";
    // The stack from the bottom: the glide back, the held slowing, the glide in.
    ASSERT_EQ(GetInt(guard, "mi_TimeSegmentCount"), 3);
    // Each row is a duration and a factor. From the top down, time slows to 0.1 within 0.1 s,
    // stays there for 1e8 s and returns to 1 within 0.1 s. The count of 3 also holds after the
    // second call.
    const float want[3][2] = {{0.1f, 1.0f}, {1e8f, 0.1f}, {0.1f, 0.1f}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(GetFloat(guard, "mf_TimeFactorDuration", i), want[i][0]) << i;
        EXPECT_FLOAT_EQ(GetFloat(guard, "mf_TimeFactorValue", i), want[i][1]) << i;
    }
    EXPECT_EQ(GetObject(guard, "ai_HitHistory", 3), nullptr);
    EXPECT_EQ(GetInt(guard, "mb_TimeSlowed"), 1);
    EnemyBrain_fn_LeaveSlowedState(guard);
    EXPECT_EQ(GetInt(guard, "mb_TimeSlowed"), 0);
    // The palette fades out at once; the stack glides back to normal.
    EXPECT_FLOAT_EQ(AI_EvalFunc_MDFPaletteFxParamGet_C(body, 0, 2), 0.0f);
    EXPECT_FLOAT_EQ(AI_EvalFunc_MDFPaletteFxParamGet_C(body, 0, 3), 0.0f);
    EXPECT_FLOAT_EQ(AI_EvalFunc_MDFPaletteFxParamGet_C(body, 0, 4), 0.25f);
    // Leaving drops the long hold and keeps only the glide back; with the hold still on the stack,
    // time would stay slowed.
    ASSERT_EQ(GetInt(guard, "mi_TimeSegmentCount"), 1);
    EXPECT_FLOAT_EQ(GetFloat(guard, "mf_TimeFactorDuration", 0), 0.1f);
    EXPECT_FLOAT_EQ(GetFloat(guard, "mf_TimeFactorValue", 0), 1.0f);
}

// Busy needs three things together: a spawner, an actor held by it and a path that is not free.
// Each of the first three cases lacks exactly one of them and must give 0.
TEST_F(BrainState, TheSpawnerIsBusyWhileItHoldsAnActorOnABusyPath) {
    ASSERT_NO_FATAL_FAILURE(Build());
    const struct {
        bool spawner;
        int holds, path_free;
        int busy;
    } cases[] = {
        {false, 1, 0, 0},
        {true, 0, 0, 0},
        {true, 1, 1, 0},
        {true, 1, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.spawner) + std::to_string(c.holds) + std::to_string(c.path_free));
        TestRecorder_Reset();
        OBJ_tdst_GameObject* wave = Object("Wave");
        SetObject(guard, "mo_Spawner", c.spawner ? wave : nullptr);
        // The actor it holds is its path object; the path is free once that
        // object said so (state 2).
        SetObject(wave, "mk_Path", c.holds ? Object("South") : nullptr);
        SetInt(wave, "mi_PathState", c.path_free ? 2 : 1);
        int32_t busy = -1;
        EnemyBrain_fn_bIsSpawnerBusy(guard, &busy);
        EXPECT_EQ(busy, c.busy);
    }
    // Leaving has the spawner forget the enemy as registered, wherever it
    // keeps it.
    SetObject(Object("Wave"), "mak_Children", guard, 4);
    SetObject(Object("Wave"), "mak_Children", Object("East"), 5);
    EnemyBrain_fn_LeaveSpawner(guard);
    EXPECT_EQ(GetReference(Object("Wave"), "mak_Children", 4), 0u);
    EXPECT_EQ(GetObject(Object("Wave"), "mak_Children", 5), Object("East"));
    EnemyBrain_fn_ClearSpawner(guard);
    EXPECT_EQ(GetReference(guard, "mo_Spawner"), 0u);
}

// Puts action 25 into the attack table and counts the error reports of both checks. The first
// reports an attack only when there is no target; the second reports any attack code, with or
// without one.
TEST_F(BrainState, AttackChecksReportAnAttackWithoutTarget) {
    ASSERT_NO_FATAL_FAILURE(Build({"mai_AttackActions[4] 25"}));
    // Only the low part of a code names the action: 0x2020019 ends in 0x19 = 25 and is reported
    // like plain 25. Action 26 is not in the table, and neither 0 nor -1 may match an entry.
    const struct {
        int32_t code;
        bool target;
        int with_target_check;  // reports of the check that wants a target
        int not_attack_check;
    } cases[] = {
        {25, false, 1, 1},
        {0x2020019, false, 1, 1},  // 25 with class and status bytes
        {25, true, 0, 1},
        {26, false, 0, 0},
        {0, false, 0, 0},  // 0 marks no attack in the table
        {-1, false, 0, 0},
    };
    const std::string text = "AI Error: Attack Wanted in a BAD behavior. See an engineer";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        SetObject(guard, "mo_Target", c.target ? Object("East") : nullptr);
        // Cleared before each check, so the count belongs to a single call.
        Reports().clear();
        EnemyBrain_fn_CheckAttackHasTarget(guard, c.code);
        EXPECT_EQ(ReportsOf(text), c.with_target_check);
        Reports().clear();
        EnemyBrain_fn_CheckNotAttack(guard, c.code);
        EXPECT_EQ(ReportsOf(text), c.not_attack_check);
    }
}

TEST_F(BrainState, TheRumbleMessageGoesToThePadRumbleManager) {
    scriptmodel::ModelObject rumble;
    rumble.name = "Rumble";
    rumble.layout = "PadRumbleManager";
    rumble.key = EnemyBrain_C_Obj_PadRumbleManager;
    // The manager has to be added before Build, which loads the world. It is later found by its
    // key and not by its name.
    Add(rumble);
    ASSERT_NO_FATAL_FAILURE(Build());
    OBJ_tdst_GameObject* manager = Object(EnemyBrain_C_Obj_PadRumbleManager);
    // The message box is enabled before sending, so that the message is there to be counted and
    // read.
    AI_EvalFunc_MSGBoxEnable_C(manager);
    EnemyBrain_fn_SendRumbleMessage(guard);
    ASSERT_EQ(AI_EvalFunc_MSGCount_C(manager), 1);
    const AI_Message* m = AI_EvalFunc_MSGGet_C(manager, 0);
    EXPECT_EQ(m->i_Type, 8);
    EXPECT_EQ(m->i_Id, 22);
    // The guard travels in the second object field as the sender, held as an engine address and
    // therefore compared through Word.
    EXPECT_EQ(m->pst_Object2.address(), Word(guard));
    ExpectVec(m->st_Vector1, 0.0f, 0.0f, 0.4f);
    EXPECT_EQ(m->f_Value1, 2.0f);
}

}  // namespace
