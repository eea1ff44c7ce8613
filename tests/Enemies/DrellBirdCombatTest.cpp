// The DrellBird's layout, its weapon hits, its hurts, its descent, its wound
// marks and the spawn messages it answers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DrellBirdFixture.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIlayout.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/Enemies/DrellBird.h"
#include "GameScripts/Enemies/DrellBirdLayout.h"
#include "GameScripts/GameFlow/VCR_ManagerLayout.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "fixtures/CallRecorder.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using birdtest::BirdTest;

// The places are checked as plain numbers because other models' scripts read this bird's variables
// by offset, so moving one breaks readers that no compiler error would reveal. The notation is
// mixed: 148 is 0x94, and 0x184 is 388, the number the foreign-object test below writes at.
TEST(DrellBirdLayout, TheTableIsSoundAndKeepsThePlacesOthersRead) {
    EXPECT_EQ(AI_LayoutFaults(DrellBird_gst_Layout), std::vector<std::string>{});
    EXPECT_EQ(AI_pst_FindModelLayout("DrellBird"), &DrellBird_gst_Layout);
    EXPECT_EQ(DrellBird_gst_Layout.ul_ModelKey, 0x33000908u);
    // The zones, the spawner and the director read these places.
    const struct {
        const char* name;
        int32_t place;
    } rows[] = {{"mo_Spawner", 0x34},  {"mi_State", 0x48},       {"mf_Life", 0x4c},          {"mi_HurtMode", 0xb0},
                {"mi_PerchSide", 0xec}, {"mb_DescentOnDeath", 0x184}, {"mo_AttackAnchor", 0x194}, {"mf_TimeFactor", 148}};
    for (const auto& r : rows) {
        const AI_tdst_LayoutVar* v = AI_pst_LayoutFind(DrellBird_gst_Layout, r.name);
        // The lookup result is dereferenced on the next line, so a missing name has to end the
        // test here instead of merely being counted.
        ASSERT_NE(v, nullptr) << r.name;
        EXPECT_EQ(v->i_Offset, r.place) << r.name;
    }
}

class BirdCombat : public BirdTest {
protected:
    // The answer starts at -1, which is no possible count, so a collision check that returns
    // without writing its result fails the comparison rather than passing as zero hits.
    int32_t Check() {
        int32_t out = -1;
        DrellBird_fn_CheckForWeaponCollision(bird, &out);
        return out;
    }
    // Bit 8 is 1 << 3, the weapon's zone 3. The call takes bits to switch on and then bits to
    // switch off, so the bit goes into one mask or the other and the remaining zones keep their
    // state.
    void Weapon(bool on) { AI_EvalFunc_COLZDEActiveSet_C(bird, on ? 8 : 0, on ? 0 : 8); }
    // Takes the messages out of the box, newest first, until none is left. A second call therefore
    // sees only what arrived since the first, which is how the tests tell one attack's hits from
    // the next one's.
    std::vector<AI_Message> Received(OBJ_tdst_GameObject* o) {
        std::vector<AI_Message> got;
        AI_Message m{};
        while (AI_TakeNewestMessage(o, &m)) got.push_back(m);
        return got;
    }
};

// The hero is within reach here: the weapon sphere is centred half a unit toward negative y with
// radius 1.5, and he stands at y 0.5, one unit from its centre. Only the switched-off zone
// prevents the hit. The preset count of 2 comes back unchanged, so the answer is the running total
// of the attack, not the hits of this call.
TEST_F(BirdCombat, AnInactiveWeaponZoneHitsNothingAndReportsTheCount) {
    ASSERT_NO_FATAL_FAILURE(Build({0.0f, 0.0f, 0.0f}, {"mi_HitCount 2"}, {0.0f, 0.5f, 0.0f}));
    Weapon(false);
    EXPECT_EQ(Check(), 2);
    EXPECT_TRUE(Received(hero).empty());
}

TEST_F(BirdCombat, EachObjectIsHitOncePerAttackUntilTheHitsAreReset) {
    ASSERT_NO_FATAL_FAILURE(Build({0.0f, 0.0f, 0.0f}, {"mi_HitValue 12"}, {0.0f, -1.0f, 0.0f}));
    // Clears whatever the hero received while the world was settling, so that the messages counted
    // below can only come from the weapon.
    AI_EvalFunc_MSGBoxEmpty_C(hero);
    Weapon(true);
    EXPECT_EQ(Check(), 1);
    // The hero is already in the hit list, so this call neither raises the count nor sends again;
    // the single message found below covers both calls.
    EXPECT_EQ(Check(), 1) << "a second frame of the same attack";
    const auto got = Received(hero);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].i_Type, 1);
    EXPECT_EQ(got[0].i_Id, 16404);
    // The damage comes from the integer mi_HitValue of 12 and travels as a float in the message's
    // first value.
    EXPECT_EQ(got[0].f_Value1, 12.0f);
    EXPECT_EQ(got[0].pst_Sender.address(), plat::ToEngineAddress(bird));
    EXPECT_EQ(GetReference(bird, "mao_HitObjects", 0), plat::ToEngineAddress(hero));
    // A reset empties the count, which makes the next check take the hero for a new object: the
    // count goes from 0 to 1 and a second message is sent.
    DrellBird_fn_ResetWeaponHits(bird);
    EXPECT_EQ(GetInt(bird, "mi_HitCount"), 0);
    EXPECT_EQ(Check(), 1);
    EXPECT_EQ(Received(hero).size(), 1u) << "hittable again after the reset";
}

TEST_F(BirdCombat, AFourthObjectOfOneAttackIsReportedAndKeepsNoSlot) {
    ASSERT_NO_FATAL_FAILURE(Build({0.0f, 0.0f, 0.0f}, {}, {0.0f, -1.0f, 0.0f}));
    AI_EvalFunc_MSGBoxEmpty_C(hero);
    // The target fills all three slots although it stands far outside the weapon sphere. What
    // matters is that the list is full and does not hold the hero, so he becomes the fourth object
    // of the attack.
    for (int i = 0; i < 3; ++i) SetObject(bird, "mao_HitObjects", target, i);
    SetInt(bird, "mi_HitCount", 3);
    Weapon(true);
    EXPECT_EQ(Check(), 3);
    EXPECT_EQ(ReportsOf("DrellBird->fn_CheckForWeaponCollision : Too many objects hit during this attack. Ignoring "
                        "excedent ones"),
              1);
    // An object that finds no free slot gets no hurt message either. If it did, it would be hurt
    // again on each frame of the attack, since nothing would remember it.
    EXPECT_TRUE(Received(hero).empty());
    for (int i = 0; i < 3; ++i) EXPECT_EQ(GetObject(bird, "mao_HitObjects", i), target);
}

// The hurts, one case each: the answer, what is left of life, the action,
// the hurt mode, the state, the slowing flag and what track 2 runs next.
TEST_F(BirdCombat, HurtsByCategoryPowerAndLife) {
    ASSERT_NO_FATAL_FAILURE(Build({0.0f, 0.0f, 0.0f}, {}, {0.0f, 3.0f, 0.0f}));
    // The mode, state and descent flag before the blow are inputs, while handled, life, action,
    // mode, state, slowed and track2 are the results expected after it.
    struct Case {
        const char* what;
        int32_t category, power;
        float damage;
        int32_t param, mode_before, state_before, descent;
        int32_t handled;
        float life;
        int32_t action;  // -1: unchanged (1)
        int32_t mode, state;
        bool slowed;
        uint32_t track2;  // 0: unchanged
    };
    // Life starts at 20 in each row. A damage of 5 leaves 15, and a damage of 50 leaves 0 rather
    // than -30. The two fatal rows with power 1 differ only in the descent flag: with it set the
    // answer turns from 1 to 0, the bird is slowed and track 2 runs Fading instead of Fall, though
    // both play action 26.
    const Case cases[] = {
        {"parameter 64 is ignored", 4, 1, 5.0f, 64, 0, 3, 0, 0, 20.0f, -1, 0, 3, false, 0},
        {"a time hit slows", 2, 1, 5.0f, 0, 0, 3, 0, 0, 20.0f, -1, 0, 3, true, 0},
        {"a split bird splits", 4, 1, 5.0f, 0, 256, 3, 0, 0, 20.0f, -1, 256, 3, false,
         DrellBird_C_Key_trk_LeaveRemains},
        {"category 6 readies the split", 6, 1, 5.0f, 0, 0, 3, 0, 1, 20.0f, 16, 256, 3, true,
         DrellBird_C_Key_trk_RecoverAtAnimEnd},
        {"hurt mode 8 ignores hits", 4, 1, 5.0f, 0, 8, 3, 0, 1, 20.0f, -1, 8, 3, false, 0},
        {"power 3 with life knocks down", 4, 3, 5.0f, 0, 0, 3, 0, 1, 15.0f, 18, 2, 4, false,
         DrellBird_C_Key_trk_Stunned},
        {"power 3 without life fades", 4, 3, 50.0f, 0, 0, 3, 0, 1, 0.0f, 7, 64, 4, false, DrellBird_C_Key_trk_Fading},
        {"a fatal blow falls", 4, 1, 50.0f, 0, 0, 3, 0, 1, 0.0f, 26, 0, 4, false, DrellBird_C_Key_trk_Fall},
        {"a fatal blow descends", 4, 1, 50.0f, 0, 0, 3, 1, 0, 0.0f, 26, 0, 4, true, DrellBird_C_Key_trk_Fading},
        {"a dying bird only loses life", 4, 1, 5.0f, 0, 0, 4, 0, 0, 15.0f, -1, 0, 4, false, 0},
    };
    // One bird serves all the rows, so everything an earlier row may have changed is set again
    // first: life, state, modes, flags, rewind lock, active zones, place, action and track.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetFloat(bird, "mf_Life", 20.0f);
        SetInt(bird, "mi_State", c.state_before);
        SetInt(bird, "mi_StateCode", 300);
        SetInt(bird, "mi_HurtMode", c.mode_before);
        SetInt(bird, "mb_DescentOnDeath", c.descent);
        SetInt(bird, "mi_Flags", 0);
        SetFloat(Object(VCR_Manager_C_ObjectKey), "mf_RewindLock", 0.0f);
        // Switches on zones 0 to 3, so that a zone found inactive afterwards was switched off by
        // the blow itself.
        AI_EvalFunc_COLZDEActiveSet_C(bird, 0xF, 0);
        Place(bird, {0.0f, 0.0f, 0.0f});
        // Action 1 is the result of no row, so finding it afterwards means the hurt started no
        // action. The Nothing track set next serves the same way for track 2.
        SetAction(1);
        SetTrack(bird, 2, DrellBird_C_Key_trk_Nothing);
        EXPECT_EQ(TakeHurt(Hurt(c.category, c.power, 1, c.damage, c.param)), c.handled);
        EXPECT_EQ(GetFloat(bird, "mf_Life"), c.life);
        EXPECT_EQ(Action(), c.action < 0 ? 1 : c.action);
        EXPECT_EQ(GetInt(bird, "mi_HurtMode"), c.mode);
        EXPECT_EQ(GetInt(bird, "mi_State"), c.state);
        EXPECT_EQ((GetInt(bird, "mi_Flags") & 2) != 0, c.slowed);
        EXPECT_EQ(TrackKey(bird, 2), c.track2 ? c.track2 : DrellBird_C_Key_trk_Nothing);
        // Only rows that enter state 4 from state 3 are checked for the new state code. The bird
        // that was already dying goes through no such change.
        if (c.state_before == 3 && c.state == 4) {
            EXPECT_EQ(GetInt(bird, "mi_StateCode"), 401);
            // Entering state 4 is not enough to raise the lock. The knocked down bird also enters
            // it but keeps 15 life, so its lock stays at 0.
            EXPECT_EQ(RewindLock(), c.life == 0.0f ? 2.0f : 0.0f) << "a death raises the rewind lock";
        }
        if (c.track2 == DrellBird_C_Key_trk_Fall) {
            MATH_tdst_Vector g{};
            AI_EvalFunc_DYNGravityGet_C(bird, &g);
            EXPECT_EQ(g.z, -20.0f);
            EXPECT_EQ(AI_EvalFunc_COLZDEActiveGet_C(bird) & 4, 0) << "zone 2 inactive";
        }
    }
}

// Where the hero stands and whether there is ground under the bird decide
// the hurt action of a bird that survives an ordinary blow.
TEST_F(BirdCombat, TheHurtActionOfASurvivorFromBehindInFrontAndOnTheGround) {
    ASSERT_NO_FATAL_FAILURE(Build());
    struct Case {
        float hero_y, bird_z;
        int32_t action;
    };
    // The sight is set toward positive y, so a hero at y -3 is behind the bird and gives action 21
    // at either height. With him in front the ground decides: 5 for a bird at height 6, 22 for one
    // at height 0.
    const Case cases[] = {{-3.0f, 6.0f, 21}, {-3.0f, 0.0f, 21}, {3.0f, 6.0f, 5}, {3.0f, 0.0f, 22}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "hero y " << c.hero_y << ", bird z " << c.bird_z);
        // Life is refilled for each case. Otherwise the blows of 5 would add up, and the fourth
        // would take the last of the 20 points and kill the bird instead of hurting it.
        SetFloat(bird, "mf_Life", 20.0f);
        SetInt(bird, "mi_State", 3);
        Place(bird, {0.0f, 0.0f, c.bird_z});
        Place(hero, {0.0f, c.hero_y, 0.0f});
        SetVector(bird, "mv_Sight", {0.0f, 1.0f, 0.0f});
        SetAction(1);
        EXPECT_EQ(TakeHurt(Hurt(4, 1, 1, 5.0f)), 0);
        EXPECT_EQ(Action(), c.action);
        EXPECT_EQ(TrackKey(bird, 2), DrellBird_C_Key_trk_HurtEnd);
        EXPECT_EQ(GetFloat(bird, "mf_Life"), 15.0f);
    }
}

TEST_F(BirdCombat, TheDescentNeedsItsFlagAndOtherwiseOnlyRaisesTheLock) {
    ASSERT_NO_FATAL_FAILURE(Build({0.0f, 0.0f, 4.0f}, {"mi_State 3", "mi_StateCode 300"}));
    // Without the flag the second argument alone matters: 0 does nothing and 1 raises the lock to
    // 2. The call with 0 has to come first, while the lock is still at 0, or its lack of effect
    // could not be seen.
    DrellBird_fn_StartDescent(bird, 0);
    EXPECT_EQ(RewindLock(), 0.0f);
    DrellBird_fn_StartDescent(bird, 1);
    EXPECT_EQ(RewindLock(), 2.0f);
    EXPECT_EQ(GetInt(bird, "mi_State"), 3);
    EXPECT_EQ(GetInt(bird, "mi_StateCode"), 300);
    EXPECT_EQ(TrackKey(bird, 2), 0u);
    SetInt(bird, "mb_DescentOnDeath", 1);
    // The target carries another layout than a spawner's, which is the case where the descent must
    // drop the reference instead of writing to the object behind it.
    SetObject(bird, "mo_Spawner", target);
    DrellBird_fn_StartDescent(bird, 0);
    EXPECT_EQ(GetInt(bird, "mi_State"), 4);
    EXPECT_EQ(GetInt(bird, "mi_StateCode"), 401);
    EXPECT_EQ(Action(), 26);
    EXPECT_EQ(TrackKey(bird, 2), DrellBird_C_Key_trk_Fading);
    EXPECT_EQ(AI_EvalFunc_COLZDEActiveGet_C(bird), 0);
    EXPECT_EQ(GetReference(bird, "mo_Spawner"), 0u) << "a spawner of another model is forgotten";
    MATH_tdst_Vector g{};
    AI_EvalFunc_DYNGravityGet_C(bird, &g);
    // The descent falls at half the pull of the ordinary fatal fall, which the hurt test expects
    // to be -20.
    EXPECT_EQ(g.z, -10.0f);
}

// The first free slot of the side's list lights; other sides light none.
TEST_F(BirdCombat, WoundSlotsBySide) {
    ASSERT_NO_FATAL_FAILURE(Build());
    struct Case {
        // Side 1, for example, lights slot 4 first, then 0, 1, 2 and 3. The sixth mark finds the
        // list full, and -1 stands for a mark that lights nothing.
        int32_t side;
        std::vector<int> lit;  // in order, one a mark
    };
    const Case cases[] = {{1, {4, 0, 1, 2, 3, -1}}, {2, {5, 0, 1, 2, 3, -1}}, {5, {0, 1, 4, 5, -1}},
                          {6, {2, 3, 4, 5, -1}},    {3, {-1}},                 {7, {-1}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << c.side);
        for (int s = 0; s < 6; ++s) SetInt(bird, "mai_WoundStates", 0, s);
        for (int expected : c.lit) {
            // The states are copied before each mark so that the slots that should not light can
            // be compared with their old values. With -1 expected no slot matches, and all six
            // must be unchanged.
            std::vector<int32_t> before(6);
            for (int s = 0; s < 6; ++s) before[s] = GetInt(bird, "mai_WoundStates", s);
            DrellBird_fn_MarkWound(bird, c.side);
            for (int s = 0; s < 6; ++s)
                EXPECT_EQ(GetInt(bird, "mai_WoundStates", s), s == expected ? 1 : before[s]) << "slot " << s;
        }
    }
}

TEST_F(BirdCombat, AWoundRisesFallsAndFadesOverItsPhases) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // The pelvis carries the wound graphics, and an update without one is reported. A valid object
    // is given here so that the phases can be timed without reports, and it is taken away at the
    // end to provoke one.
    SetObject(bird, "mo_Pelvis", target);
    SetInt(bird, "mai_WoundStates", 1, 2);
    // Time has to advance before the update, since the phases are measured in seconds. At 60
    // frames a second, 0.5 s makes 30 steps, 0.2 s makes 12 and 1 s makes 60.
    auto step = [&] {
        RunFrames(1);
        DrellBird_fn_UpdateWoundEffects(bird);
        return GetInt(bird, "mai_WoundStates", 2);
    };
    EXPECT_EQ(step(), 2);
    // Counts the steps that stay in the phase. The limit of 200 keeps a phase that never ends from
    // hanging the test, and the tolerance of 2 takes up the frames spent on the changes between
    // phases.
    int frames = 0;
    while (step() == 2 && frames < 200) ++frames;
    EXPECT_NEAR(frames, 30, 2) << "rising takes 0.5 s";
    frames = 0;
    while (step() == 3 && frames < 200) ++frames;
    EXPECT_NEAR(frames, 12, 2) << "falling to 0.1 takes 0.2 s";
    frames = 0;
    while (step() == 4 && frames < 200) ++frames;
    EXPECT_NEAR(frames, 60, 2) << "fading takes 1 s";
    EXPECT_EQ(GetInt(bird, "mai_WoundStates", 2), 5);
    EXPECT_EQ(ReportsOf("Graphic object (Pelvis) is invalid"), 0);
    SetObject(bird, "mo_Pelvis", nullptr);
    DrellBird_fn_UpdateWoundEffects(bird);
    EXPECT_EQ(ReportsOf("Graphic object (Pelvis) is invalid"), 1);
}

// Lists hand the bird's procedures whatever they hold: another model's
// variables, however large, are left alone.
TEST_F(BirdCombat, ProceduresLeaveAnotherModelsObjectAlone) {
    ASSERT_NO_FATAL_FAILURE(Build());
    AI_Instance* vars = InstanceOf(hero);
    // The block must really have the hero model's full size, because the copies below read that
    // many bytes from it.
    ASSERT_TRUE(AI_b_InstanceHasBlock(vars, Tarvo_C_VarBufferSize));
    // 388 is 0x184, the bird's place for mb_DescentOnDeath. With a 1 there, a descent that read
    // the hero's block as a bird's would find its flag set and go on to write, which the
    // comparison would show.
    SetInt(hero, "mi_BehaviourState", 7);
    // A set descent flag at the bird's place of it, in the hero's block.
    *reinterpret_cast<int32_t*>(vars->pc_VarsBuffer + 388) = 1;
    // Taken after the test's own writes, so that a difference found later can only come from the
    // procedures called in between.
    const std::vector<char> before(vars->pc_VarsBuffer, vars->pc_VarsBuffer + Tarvo_C_VarBufferSize);
    DrellBird_fn_StartDescent(hero, 0);
    int32_t out = 0;
    const AI_Message fatal = Hurt(4, 1, 1, 500.0f);
    DrellBird_fn_ProcessHurtMessage(hero, &out, &fatal);
    DrellBird_fn_MarkWound(hero, 1);
    DrellBird_fn_ForgetActor(hero, target);
    DrellBird_fn_iActionInteraction(hero, &out, 4);
    EXPECT_EQ(out, 0);
    DrellBird_fn_Die(hero);
    const std::vector<char> after(vars->pc_VarsBuffer, vars->pc_VarsBuffer + Tarvo_C_VarBufferSize);
    EXPECT_TRUE(before == after);
    EXPECT_FALSE(Hidden(hero));
}

class BirdSpawn : public BirdTest {
protected:
    // Passes one order to the spawn handler and requires it to write 0 over the initial -1. In the
    // orders with id 550 the value selects what is asked: 4 to perch, 1 to attack, 3 to hold back.
    void Send(int32_t id, float value, OBJ_tdst_GameObject* from, OBJ_tdst_GameObject* second) {
        AI_Message m{};
        m.i_Type = 2;
        m.i_Id = id;
        m.f_Value1 = value;
        m.pst_Sender = from;
        m.pst_Object2 = second;
        int32_t handled = -1;
        DrellBird_fn_ProcessSpawnMessage(bird, &handled, &m);
        EXPECT_EQ(handled, 0);
    }
};

TEST_F(BirdSpawn, APerchedBirdStandsOnItsWaypointWithTheActionsOfItsSide) {
    ASSERT_NO_FATAL_FAILURE(Build());
    OBJ_tdst_GameObject* w = Object("W0");
    for (int side : {1, 2}) {
        SCOPED_TRACE(testing::Message() << "side " << side);
        SetInt(bird, "mi_PerchSide", side);
        // A perch order only fills an empty spawner, so it is cleared before each side. The bird
        // is also moved away from W0 and up to height 6, which makes its arrival on the waypoint
        // visible.
        SetObject(bird, "mo_Spawner", nullptr);
        Place(bird, {0.0f, 0.0f, 6.0f});
        Send(550, 4.0f, target, w);
        EXPECT_EQ(GetInt(bird, "mi_State"), 1);
        EXPECT_EQ(GetObject(bird, "mo_Spawner"), target);
        EXPECT_EQ(GetObject(bird, "mo_SpawnWaypoint"), w);
        EXPECT_NE(GetReference(bird, "mo_Network"), 0u);
        MATH_tdst_Vector p{};
        AI_EvalFunc_OBJPosGet_C(bird, &p);
        EXPECT_NEAR(p.x, 8.0f, 1e-4);
        EXPECT_NEAR(p.y, 8.0f, 1e-4);
        EXPECT_NEAR(p.z, 0.0f, 1e-3) << "on the ground";
        EXPECT_EQ(GetInt(bird, "mi_PerchActionC"), side == 1 ? 30 : 34);
        // The sides mirror each other: side 1 has 32 as action A and 33 as B, and side 2 has them
        // exchanged.
        EXPECT_EQ(GetInt(bird, "mi_PerchActionA"), side == 1 ? 32 : 33);
        EXPECT_EQ(GetInt(bird, "mi_PerchActionB"), side == 1 ? 33 : 32);
        EXPECT_EQ(TrackKey(bird, 2), DrellBird_C_Key_trk_PerchIdle);
        const float idle = GetFloat(bird, "mf_IdleDuration");
        EXPECT_TRUE(idle >= 2.0f && idle <= 4.0f) << idle;
    }
    // A later perch order keeps the first spawner.
    Send(550, 4.0f, hero, w);
    EXPECT_EQ(GetObject(bird, "mo_Spawner"), target);
}

TEST_F(BirdSpawn, AnAttackOrderJoinsTheRegistryAndTakesOffAlongTheNetwork) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // The order names W0, from which the bird gets a network to patrol. The later order to hold
    // back names no waypoint, since it only takes the bird out of the registry.
    Send(550, 1.0f, target, Object("W0"));
    EXPECT_EQ(GetInt(bird, "mb_InActorManager"), 1);
    EXPECT_EQ(GetInt(Object(Actor_Manager_C_ObjectKey), "mi_ActiveCount", 1), 1);
    EXPECT_EQ(TrackKey(bird, 2), DrellBird_C_Key_trk_Patrol);
    EXPECT_EQ(GetInt(bird, "mi_State"), 2);
    EXPECT_EQ(GetInt(bird, "mi_StateCode"), 200);
    EXPECT_EQ(Action(), 2);
    // Holding back takes it out of the fight, unless it is dying.
    Send(550, 3.0f, target, nullptr);
    EXPECT_EQ(GetInt(bird, "mb_InActorManager"), 0);
}

TEST_F(BirdSpawn, TheSpawnersRemovalHidesTheBirdAndOnlyTheSpawnersCounts) {
    ASSERT_NO_FATAL_FAILURE(Build({0.0f, 0.0f, 0.0f}, {"mi_State 3"}));
    SetObject(bird, "mo_Spawner", target);
    // The hero is not the bird's spawner, so his removal message must change nothing. It is sent
    // first because the spawner's own message hides the bird and moves it to state 6.
    Send(527, 0.0f, hero, nullptr);
    EXPECT_FALSE(Hidden());
    EXPECT_EQ(GetInt(bird, "mi_State"), 3);
    Send(527, 0.0f, target, nullptr);
    EXPECT_TRUE(Hidden());
    EXPECT_EQ(GetInt(bird, "mi_State"), 6);
    EXPECT_EQ(GetInt(bird, "mi_StateCode"), 600);
}

}  // namespace
