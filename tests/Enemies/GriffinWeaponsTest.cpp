// The griffin's weapons: switching, placing on the bones, the hits (one per
// object and action, five per action, only what the first five contacts of
// a weapon hold), the attack step, and the wind attack's push.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "GameScripts/Enemies/DrellGriffin.h"
#include "GriffinFixture.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using griffintest::GriffinTest;

// Compares axis by axis, so the tolerance applies to x, y and z separately and not to the
// distance. A component that is not a number fails, since comparisons with it are false.
bool Near(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, float tolerance = 1e-4f) {
    return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance;
}
std::string Text(const MATH_tdst_Vector& v) {
    return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

class GriffinWeapons : public GriffinTest {
protected:
    void SetUp() override {
        GriffinTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Build());
    }
    // Bit 8 is 1 << 3, the mask of zone 3, the weapon's tested sphere.
    bool ZoneOn(int i) { return (AI_EvalFunc_COLZDEActiveGet_C(Weapon(i)) & 8) != 0; }
    // Weapon i put at a spot, touching what stands there.
    void WeaponAt(int i, MATH_tdst_Vector at) { Place(Weapon(i), at); }
    // A character standing so that its body holds the point.
    void StandAt(OBJ_tdst_GameObject* o, MATH_tdst_Vector at) { Place(o, {at.x, at.y, at.z - 0.5f}); }
    // Reading the box empties it, so the result counts the hits since the last call, and a second
    // call without a new check gives 0.
    size_t Hits(OBJ_tdst_GameObject* o) { return Received(o).size(); }
    // Calls the hit check directly, without a frame. The weapons therefore stay where a test put
    // them and are not moved to their bones first.
    void Check() { DrellGriffin_fn_CheckWeaponHits(griffin); }
};

TEST_F(GriffinWeapons, ActivationByIndex) {
    struct Case {
        int32_t index;
        std::set<int> on;
        bool reported;
    };
    // -1 stands for the whole set of weapons. Of the two indexes that fit no weapon, 12 is
    // reported while -2 is passed over without a report; neither may switch anything.
    const Case cases[] = {
        {-1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, false},
        {0, {0}, false},
        {11, {11}, false},
        {12, {}, true},
        {-2, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Switches everything off and drops the reports, so that a case sees its own effect alone.
        DrellGriffin_fn_SetWeaponActivation(griffin, -1, 0);
        Reports().clear();
        DrellGriffin_fn_SetWeaponActivation(griffin, c.index, 1);
        for (int i = 0; i < DrellGriffin_C_Weapons; ++i) {
            const bool on = c.on.count(i) != 0;
            // The variable and the collision zone are checked separately, because the two must
            // change together.
            EXPECT_EQ(GetInt(griffin, "mi_WeaponActive", i), on ? 1 : 0) << i;
            EXPECT_EQ(ZoneOn(i), on) << i;
        }
        EXPECT_EQ(ReportsOf("DrellGriffin->fn_SetWeaponActivation : Invalid weapon index."), c.reported ? 1 : 0);
    }
    DrellGriffin_fn_SetWeaponActivation(griffin, -1, 1);
    // Switching one weapon off must leave its neighbours 3 and 5 on.
    DrellGriffin_fn_SetWeaponActivation(griffin, 4, 0);
    EXPECT_FALSE(ZoneOn(4));
    EXPECT_TRUE(ZoneOn(3));
    EXPECT_TRUE(ZoneOn(5));
}

TEST_F(GriffinWeapons, TheWeaponsFollowTheirBones) {
    const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
    const MATH_tdst_Vector along_y{0.0f, 1.0f, 0.0f}, along_x{1.0f, 0.0f, 0.0f};
    for (int i = 0; i < DrellGriffin_C_Weapons; ++i) {
        Place(bones[i], {float(i), 2.0f * float(i), 3.0f});
        // Bone 5 faces +X while the others face +Y, so a weapon that took a fixed direction
        // instead of its bone's would fail at index 5.
        AI_EvalFunc_OBJSightBankingSet_C(bones[i], i == 5 ? &along_x : &along_y, &up);
    }
    DrellGriffin_fn_PlaceWeapons(griffin);
    const auto axis_x = [](OBJ_tdst_GameObject* o) {
        MATH_tdst_Vector x{};
        AI_EvalFunc_OBJAxisXGet_C(o, &x);
        return x;
    };
    const auto axis_z = [](OBJ_tdst_GameObject* o) {
        MATH_tdst_Vector z{};
        AI_EvalFunc_OBJAxisZGet_C(o, &z);
        return z;
    };
    // The first hangs 0.8 behind its bone and faces back.
    EXPECT_TRUE(Near(PositionOf(Weapon(0)), {0.0f, -0.8f, 3.0f})) << Text(PositionOf(Weapon(0)));
    EXPECT_TRUE(Near(SightOf(Weapon(0)), {0.0f, -1.0f, 0.0f})) << Text(SightOf(Weapon(0)));
    // The middle ones sit on their bones, facing along the bone's X axis:
    // -X for a bone that faces +Y, +Y for the one that faces +X.
    for (int i = 1; i <= 10; ++i) {
        SCOPED_TRACE(i);
        // Bone i stands at (i, 2i, 3), a different place for each i, so a weapon on the wrong bone
        // is noticed.
        EXPECT_TRUE(Near(PositionOf(Weapon(i)), PositionOf(bones[i])));
        EXPECT_TRUE(Near(SightOf(Weapon(i)), axis_x(bones[i]))) << Text(SightOf(Weapon(i)));
        // The line before compares with the bone's axis as the engine returns it; this one
        // compares with the written-out direction, so a wrong axis on both sides cannot pass
        // unnoticed.
        EXPECT_TRUE(Near(SightOf(Weapon(i)), i == 5 ? along_y : MATH_tdst_Vector{-1.0f, 0.0f, 0.0f}));
    }
    // The last faces minus the bone's X axis, banked by minus its sight.
    EXPECT_TRUE(Near(PositionOf(Weapon(11)), {11.0f, 22.0f, 3.0f}));
    // The bone faces +Y and its X axis is -X. The negated X axis gives the weapon's sight (1, 0,
    // 0), and the negated sight gives its Z axis (0, -1, 0).
    EXPECT_TRUE(Near(SightOf(Weapon(11)), {1.0f, 0.0f, 0.0f})) << Text(SightOf(Weapon(11)));
    EXPECT_TRUE(Near(axis_z(Weapon(11)), {0.0f, -1.0f, 0.0f})) << Text(axis_z(Weapon(11)));
}

TEST_F(GriffinWeapons, AnObjectIsHitOncePerActionWhateverTouchesItAndHowOften) {
    const MATH_tdst_Vector spot{2.0f, 8.0f, 1.0f};
    Hittable(Target(0));
    StandAt(Target(0), spot);
    // Both weapons reach the same body: their spheres have radius 0.5, the box is 0.3 wide to
    // either side, and the second weapon stands 0.2 to the right. A list kept per weapon would let
    // the body be hit twice.
    WeaponAt(0, spot);
    WeaponAt(1, {2.2f, 8.0f, 1.0f});
    DrellGriffin_fn_SetWeaponActivation(griffin, -1, 1);
    // Action 7's second item describes the hit: fields 5, 3 and 6.
    AI_EvalFunc_ACTItemValueSet_C(griffin, 7, 1, 5 | (3 << 3) | (6 << 6));
    // Starts the action with an empty hit list; the value set on its second item has to be in
    // place before the check reads it.
    DrellGriffin_fn_SetActionClearHits(griffin, 7);
    const MATH_tdst_Vector facing{0.0f, 1.0f, 0.0f}, up{0.0f, 0.0f, 1.0f};
    // The griffin gets a known facing because the message is expected to carry it as its second
    // vector.
    AI_EvalFunc_OBJSightBankingSet_C(griffin, &facing, &up);
    Check();
    Check();
    const auto got = Received(Target(0));
    ASSERT_EQ(got.size(), 1u) << "two weapons, two frames, one action";
    const AI_Message& m = got[0];
    EXPECT_EQ(m.pst_Sender.get(), griffin);
    EXPECT_EQ(m.i_Type, 1);
    // The item value packs three fields of three bits: 5 + 24 + 384 = 413. In the message id they
    // are spread out again above the base 20, as 20 + 1280 + 12288 + 786432 = 800020.
    EXPECT_EQ(m.i_Id, 20 + 256 * 5 + 4096 * 3 + 131072 * 6);
    EXPECT_FLOAT_EQ(m.f_Value1, 10.0f);
    EXPECT_TRUE(Near(m.st_Vector2, facing)) << Text(m.st_Vector2);
    EXPECT_EQ(GetInt(griffin, "mi_HitCount"), 1);
    EXPECT_EQ(GetObject(griffin, "mk_HitList", 0), Target(0));
    // The next action started through the clearing setter hits it again.
    DrellGriffin_fn_SetActionClearHits(griffin, 7);
    Check();
    // The first message was already taken out above, so this one must come from the new action.
    EXPECT_EQ(Hits(Target(0)), 1u);
    // One started through the plain setter does not.
    DrellGriffin_fn_SetAction(griffin, 8);
    Check();
    EXPECT_EQ(Hits(Target(0)), 0u);
}

TEST_F(GriffinWeapons, WhatIsNeverHit) {
    const MATH_tdst_Vector spot{-3.0f, 8.0f, 1.0f};
    WeaponAt(0, spot);
    struct Case {
        const char* what;
        int32_t word;
        bool weapon_on;
        bool hit;
    };
    // The three hittable bits together are 0x43. The word 0xbc is the rest of that byte, so it
    // shows that none of the other bits makes a character hittable.
    const Case cases[] = {
        {"user bit 0x01", 0x01, true, true},     {"user bit 0x02", 0x02, true, true},
        {"user bit 0x40", 0x40, true, true},     {"user bit 0x04 only", 0x04, true, false},
        {"user bits 0xbc", 0xbc, true, false},   {"a weapon switched off", 0x01, false, false},
    };
    OBJ_tdst_GameObject* t = Target(2);
    StandAt(t, spot);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Hittable(t, c.word);
        DrellGriffin_fn_SetWeaponActivation(griffin, 0, c.weapon_on ? 1 : 0);
        // Without clearing, the target would still be listed from the case before and a hit due
        // now would not be sent.
        DrellGriffin_fn_ClearHits(griffin);
        Check();
        EXPECT_EQ(Hits(t), c.hit ? 1u : 0u);
    }
    // The griffin itself, a hittable body at its own weapon, is left alone.
    Place(t, {-15.0f, 18.0f, 0.0f});
    // The griffin gets the same bits and word as a target that can be hit, so the one reason left
    // to skip it is that it owns the weapon.
    Hittable(griffin);
    StandAt(griffin, spot);
    DrellGriffin_fn_SetWeaponActivation(griffin, 0, 1);
    DrellGriffin_fn_ClearHits(griffin);
    // Empties the box so that messages from before the check are not counted.
    Received(griffin);
    Check();
    EXPECT_EQ(Hits(griffin), 0u);
    EXPECT_EQ(GetInt(griffin, "mi_HitCount"), 0);
}

TEST_F(GriffinWeapons, AtMostFiveObjectsPerActionAndNoReport) {
    const MATH_tdst_Vector a{-6.0f, 6.0f, 1.0f}, b{6.0f, 6.0f, 1.0f};
    // Four targets stand at weapon 0 and three at weapon 1. Neither weapon reaches its own limit
    // of five contacts, so the limit met here is the one on the action's list: 4 + 3 = 7 against
    // 5.
    WeaponAt(0, a);
    WeaponAt(1, b);
    for (int i = 0; i < 7; ++i) {
        Hittable(Target(i));
        const MATH_tdst_Vector at = i < 4 ? a : b;
        // The small shifts, at most 0.1 and 0.2, keep the bodies from standing on one spot while
        // the box of each still holds the weapon's centre.
        StandAt(Target(i), {at.x + 0.1f * float(i % 2), at.y + 0.1f * float(i % 3), at.z});
    }
    DrellGriffin_fn_SetWeaponActivation(griffin, -1, 1);
    DrellGriffin_fn_ClearHits(griffin);
    Check();
    // The second check must not bring in the two targets that were left out by the first.
    Check();
    size_t total = 0;
    std::set<OBJ_tdst_GameObject*> hit;
    for (int i = 0; i < 7; ++i) {
        const size_t n = Hits(Target(i));
        EXPECT_LE(n, 1u) << i;
        total += n;
        if (n) hit.insert(Target(i));
    }
    EXPECT_EQ(total, 5u);
    EXPECT_EQ(GetInt(griffin, "mi_HitCount"), 5);
    std::set<OBJ_tdst_GameObject*> listed;
    for (int k = 0; k < 5; ++k) listed.insert(GetObject(griffin, "mk_HitList", k));
    // Compared as sets, because the test fixes how many are hit, not which five or in what order.
    EXPECT_EQ(listed, hit);
    EXPECT_TRUE(Reports().empty());
}

// A hit count out of 0..4 (the variable is data as well) stores and sends
// nothing: the list and the variables around it stay as they were.
TEST_F(GriffinWeapons, AHitCountOutOfRangeWritesNothing) {
    const MATH_tdst_Vector spot{3.0f, -6.0f, 1.0f};
    WeaponAt(0, spot);
    Hittable(Target(1));
    StandAt(Target(1), spot);
    DrellGriffin_fn_SetWeaponActivation(griffin, 0, 1);
    // Used as an index into five entries, 5 and 9 lie past the end of the list and -1 and -7
    // before its start. The first is the value a full list has.
    for (int32_t count : {5, 9, -1, -7}) {
        SCOPED_TRACE(count);
        DrellGriffin_fn_ClearHits(griffin);
        // Set after the clearing, which would put the count back to 0.
        SetInt(griffin, "mi_HitCount", count);
        // Marks variables outside the list with known values, so a write that misses the list can
        // be noticed. The active flag of weapon 11 serves the same purpose.
        SetVector(griffin, "mv_Anchor", {7.0f, 8.0f, 9.0f});
        SetInt(griffin, "mi_WeaponActive", 1, 11);
        Check();
        EXPECT_EQ(Hits(Target(1)), 0u);
        EXPECT_EQ(GetInt(griffin, "mi_HitCount"), count);
        // The slots are read as raw references, so a stray value shows even if it names no object.
        for (int k = 0; k < 5; ++k) EXPECT_EQ(GetReference(griffin, "mk_HitList", k), 0u) << k;
        EXPECT_TRUE(Near(GetVector(griffin, "mv_Anchor"), {7.0f, 8.0f, 9.0f}));
        EXPECT_EQ(GetInt(griffin, "mi_WeaponActive", 11), 1);
    }
}

// A weapon looks at the first five objects it touches only: with seven
// touching, the two found last are not hit even though the first five may
// not be.
TEST_F(GriffinWeapons, OnlyTheFirstFiveContactsOfAWeaponCount) {
    const MATH_tdst_Vector spot{0.0f, 6.0f, 1.0f};
    WeaponAt(0, spot);
    for (int i = 0; i < 7; ++i) {
        // The word 0x04 makes a body touchable but not hittable, so for now the seven are contacts
        // without a hit.
        Hittable(Target(i), 0x04);
        StandAt(Target(i), {spot.x + 0.05f * float(i), spot.y, spot.z});
    }
    DrellGriffin_fn_SetWeaponActivation(griffin, 0, 1);
    uint32_t found[AI_C_MaxCollected] = {};
    // The test asks the collision query for the order of the contacts instead of assuming that it
    // follows the target numbers. Which two come last depends on that order.
    const int32_t n = AI_EvalFunc_COLObjectsCollect_C(Weapon(0), found, 3, 2, 1, 0, 1);
    ASSERT_EQ(n, 7);
    std::vector<OBJ_tdst_GameObject*> order;
    for (int i = 0; i < n; ++i) order.push_back(static_cast<OBJ_tdst_GameObject*>(plat::FromEngineAddress(found[i])));
    // The last two are the hittable ones.
    Hittable(order[5]);
    Hittable(order[6]);
    DrellGriffin_fn_ClearHits(griffin);
    Check();
    EXPECT_EQ(Hits(order[5]), 0u);
    EXPECT_EQ(Hits(order[6]), 0u);
    EXPECT_EQ(GetInt(griffin, "mi_HitCount"), 0);
    // Made hittable, the first five are hit.
    for (int i = 0; i < 5; ++i) Hittable(order[size_t(i)]);
    // No clearing is needed here, as the check before hit nothing and left the count at 0.
    Check();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Hits(order[size_t(i)]), 1u) << i;
    EXPECT_EQ(GetInt(griffin, "mi_HitCount"), 5);
}

TEST_F(GriffinWeapons, TheAttackStepPlacesTheWeaponsBeforeItHits) {
    const MATH_tdst_Vector facing{0.0f, 1.0f, 0.0f}, up{0.0f, 0.0f, 1.0f};
    Place(bones[0], {4.0f, 4.0f, 1.0f});
    AI_EvalFunc_OBJSightBankingSet_C(bones[0], &facing, &up);
    // Where weapon 0 will be, not where it is.
    Hittable(Target(3));
    // Weapon 0 hangs 0.8 behind its bone, so a bone at y = 4 facing +Y puts it at y = 3.2. Before
    // the step the weapon is still far away at (-15, -18), so the target is hit only if the
    // placing comes first.
    StandAt(Target(3), {4.0f, 3.2f, 1.0f});
    DrellGriffin_fn_SetWeaponActivation(griffin, 0, 1);
    ASSERT_EQ(RunAs(griffin, DrellGriffin_trk_AttackStep, 3), AI_C_CodeCompiledEnd);
    EXPECT_TRUE(Near(PositionOf(Weapon(0)), {4.0f, 3.2f, 1.0f})) << Text(PositionOf(Weapon(0)));
    EXPECT_EQ(Hits(Target(3)), 1u);
}

// ------------------------------------------------------------------ the wind
class GriffinWind : public GriffinTest {
protected:
    void SetUp() override {
        GriffinTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Build({"mv_Anchor 1 1 0"}));
        // Five units away on the ground, which gives the direction (0.6, 0.8); the height of 2
        // must not enter into it.
        Place(hero, {4.0f, 5.0f, 2.0f});  // (3, 4) from the anchor
        SetTrack(2, DrellGriffin_C_Key_trk_WindAttack);
        // Action 4 is the one the pad press starts together with this track; here it is set
        // directly, without the jump.
        AI_EvalFunc_ACTActionSet_C(griffin, 4);
    }
    float Strength() { return GetFloat(griffin, "mf_WindStrength"); }
    MATH_tdst_Vector Push() { return GetVector(hero, "mv_WindPush"); }
};

TEST_F(GriffinWind, ThePushGrowsTo6Point5In3Point25SecondsAwayFromTheAnchor) {
    // The strength grows by 2 per second: 194 frames give 6.467, just under the limit, and frame
    // 195 reaches 6.5 exactly.
    RunFrames(194);
    EXPECT_NEAR(Strength(), 194.0f * 2.0f / 60.0f, 2e-3f);
    EXPECT_LT(Strength(), 6.5f);
    RunFrames(1);
    EXPECT_FLOAT_EQ(Strength(), 6.5f);
    RunFrames(30);
    EXPECT_FLOAT_EQ(Strength(), 6.5f);
    // The push is the direction times the strength, (3.9, 5.2, 0).
    EXPECT_TRUE(Near(Push(), {0.6f * 6.5f, 0.8f * 6.5f, 0.0f}, 1e-3f)) << Text(Push());
    EXPECT_EQ(GetInt(hero, "mi_WindPushFlag"), 1);
    EXPECT_EQ(GetInt(griffin, "mi_ButtonHeld"), 0);
}

TEST_F(GriffinWind, HoldingTheButtonBringsItFrom6Point5ToNothingInAbout0Point93Seconds) {
    // Starts at full strength so that the fall can be timed without the growth before it.
    SetFloat(griffin, "mf_WindStrength", 6.5f);
    SetInt(hero, "mi_WindPushFlag", 0);
    HoldButton(15, true);
    // The strength falls by 7 per second. After 55 frames 6.417 is gone and 0.083 is left; frame
    // 56 would go below zero and must stop at 0.
    RunFrames(55);
    EXPECT_GT(Strength(), 0.0f);
    EXPECT_NEAR(Strength(), 6.5f - 55.0f * 7.0f / 60.0f, 2e-3f);
    RunFrames(1);
    EXPECT_EQ(Strength(), 0.0f);
    EXPECT_TRUE(Near(Push(), {0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(GetInt(hero, "mi_WindPushFlag"), 0) << "the flag marks frames without the button";
    EXPECT_EQ(GetInt(griffin, "mi_ButtonHeld"), 1);
}

TEST_F(GriffinWind, APlayerAboveTheAnchorIsNotPushed) {
    // Builds up a real push first, so that the zero below must have been written and is not just
    // the starting value.
    RunFrames(30);
    ASSERT_GT(Push().x, 0.0f);
    // Straight above the anchor the offset on the ground is zero and has no direction; dividing by
    // its length would give values that are not numbers. The exact comparisons below would fail on
    // those.
    Place(hero, {1.0f, 1.0f, 6.0f});
    RunFrames(1);
    const MATH_tdst_Vector p = Push();
    EXPECT_TRUE(p.x == 0.0f && p.y == 0.0f && p.z == 0.0f) << Text(p);
    EXPECT_NEAR(Strength(), 31.0f * 2.0f / 60.0f, 2e-3f) << "the strength grows on";
}

TEST_F(GriffinWind, ItFollowsThePlayerAcrossUntilTheAttackEnds) {
    // Runs the track alone, so the speed it sets is read before a frame can change it.
    ASSERT_EQ(RunAs(griffin, DrellGriffin_trk_WindAttack, 2), AI_C_CodeCompiledEnd);
    MATH_tdst_Vector v{};
    AI_EvalFunc_DYNSpeedGet_C(griffin, &v);
    EXPECT_TRUE(Near(v, {0.0f, 6.0f, 0.0f})) << Text(v);
    // With 19 as the current action the track must leave the speed alone; the marker (1, 2, 3)
    // would show a write.
    SetInt(griffin, "mi_CurrentAction", 19);
    const MATH_tdst_Vector other{1.0f, 2.0f, 3.0f};
    AI_EvalFunc_DYNSpeedSet_C(griffin, &other);
    ASSERT_EQ(RunAs(griffin, DrellGriffin_trk_WindAttack, 2), AI_C_CodeCompiledEnd);
    AI_EvalFunc_DYNSpeedGet_C(griffin, &v);
    EXPECT_TRUE(Near(v, other)) << Text(v);
}

TEST_F(GriffinWind, FourSecondsOfHoldingEndTheAttackAndAReleaseRestartsTheCount) {
    SetInt(griffin, "mi_HitCount", 2);
    HoldButton(15, true);
    // Held for 200 frames, released for one, then held for 230: 430 frames in sum, but neither
    // stretch reaches the 240 that make four seconds.
    RunFrames(200);
    HoldButton(15, false);
    RunFrames(1);
    HoldButton(15, true);
    RunFrames(230);
    EXPECT_EQ(Action(), 4) << "released 230 frames ago";
    EXPECT_EQ(GetInt(griffin, "mi_HitCount"), 2);
    // 230 + 20 = 250 frames pass the limit of 240, counted from the second press.
    RunFrames(20);
    // Action 19 may not be left while its first item plays: the count that
    // restarted with it waits.
    EXPECT_EQ(Action(), 19);
    EXPECT_EQ(GetInt(griffin, "mi_CurrentAction"), 19);
    EXPECT_EQ(GetInt(griffin, "mi_HitCount"), 0) << "a fresh hit list";
}

TEST_F(GriffinWind, AnActionThatMayNotBeLeftDelaysTheRestartButNotThePush) {
    AI_EvalFunc_ACTActionSet_C(griffin, 6);  // its first item has flag 1
    // A hold start at least ten seconds back, longer than the four seconds that end the attack.
    SetFloat(griffin, "mf_HoldStart", -10.0f);
    HoldButton(15, true);
    SetFloat(griffin, "mf_WindStrength", 6.5f);
    // Twenty frames stay inside the sixty of the item, so action 6 has not ended. The strength
    // meanwhile falls by 2.333 to 4.167, which shows that the push is worked out even while the
    // action is held.
    RunFrames(20);
    EXPECT_EQ(Action(), 6) << "neither action 19 nor the restart of 4";
    EXPECT_NEAR(Strength(), 6.5f - 20.0f * 7.0f / 60.0f, 2e-3f);
    EXPECT_GT(Push().x, 0.0f);
}

}  // namespace
