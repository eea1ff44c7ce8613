// The boss drone's answer to the player's blows and to the interaction
// requests of other models.

#include <gtest/gtest.h>

#include "Enemies/DroneFixture.h"
#include "GameScripts/Enemies/OskarnBoss.h"
#include "GameScripts/Enemies/OskarnBossLayout.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"

namespace {

using dronetest::DroneTest;

// Each test starts from a drone with 30 hit points. Blow and Ask call the model's functions
// directly, without a frame in between, so the checks see what that one call did.
class DroneReaction : public DroneTest {
protected:
    void SetUp() override {
        DroneTest::SetUp();
        // A fatal failure inside a helper only returns from that helper. The macro makes SetUp
        // stop as well, before it writes to a drone that was not loaded.
        ASSERT_NO_FATAL_FAILURE(LoadDrone("", true));
        SetInt(drone, "mi_HitPoints", 30);
        // The two steps differ so that mf_StunAccum tells which of them a blow added.
        SetFloat(drone, "mf_StunStep", 0.5f);
        SetFloat(drone, "mf_TauntStunStep", 0.25f);
    }
    // A blow from the foe at `from` (the drone faces +y at the origin).
    int32_t Blow(MATH_tdst_Vector from, int32_t kind, int32_t strength, float damage, int32_t param = 0) {
        // The foe is moved before the call because the reaction depends on where the sender
        // stands: at strength 1 a blow from the front gives action 42, one from behind gives 40.
        PlaceFoe(from);
        AI_Message m{};
        m.pst_Sender = foe;
        // The kind fills the low 12 bits and the strength starts at bit 12, so kind 4 with
        // strength 2 gives 4 + 8192 = 8196. A kind of 4096 or more would spill into the strength.
        m.i_Id = kind | (strength << 12);
        m.i_Param = param;
        m.f_Value1 = damage;
        m.i_Type = 1;
        // No test expects -1, so a call that leaves the result unwritten fails the check.
        int32_t out = -1;
        Oskarn_Boss_fn_iReactToAttack(drone, &out, &m);
        return out;
    }
    int32_t Ask(int32_t code) {
        int32_t out = -1;
        library_External_Call(drone, &out, code);
        return out;
    }
};

TEST_F(DroneReaction, TheHurtActionFollowsTheSideOfTheBlow) {
    struct Case {
        const char* what;
        MATH_tdst_Vector from;
        int32_t strength, action;
    };
    // From the front the strength picks the action, while from behind both strengths tried give
    // 40. The last case stands about 153 degrees off the drone's facing and still counts as
    // behind.
    const Case cases[] = {
        {"front, strength 1", {0.0f, 2.0f, 0.0f}, 1, 42},  {"front, strength 2", {0.0f, 2.0f, 0.0f}, 2, 41},
        {"front, strength 3", {0.0f, 2.0f, 0.0f}, 3, 39},  {"turning positive", {-2.0f, 0.0f, 0.0f}, 1, 41},
        {"turning negative", {2.0f, 0.0f, 0.0f}, 1, 42},   {"behind, strength 1", {0.0f, -2.0f, 0.0f}, 1, 40},
        {"behind, strength 2", {0.0f, -2.0f, 0.0f}, 2, 40}, {"behind and aside", {-1.0f, -2.0f, 0.0f}, 2, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this the blows would add up: 30, 20, 10, and the third would take exactly the
        // rest and break the guard instead of giving a plain hurt.
        SetInt(drone, "mi_HitPoints", 30);
        EXPECT_EQ(Blow(c.from, 4, c.strength, 10.0f), 1);
        EXPECT_EQ(GetInt(drone, "mi_HitAction"), c.action);
    }
}

TEST_F(DroneReaction, BlowsHurtBreakTheGuardAndThenFellTheDrone) {
    struct Step {
        const char* what;
        float damage;
        int32_t out, points, state;
        uint32_t track;
    };
    // The steps build on each other, so their order matters. 30 - 10 leaves 20; 20 - 20 would
    // leave 0, but the points are held at 1; the last blow then kills and the points still read 1.
    // Death therefore shows in mi_Behaviour 7 and not in the points.
    const Step steps[] = {
        {"a hit to spare", 10.0f, 1, 20, 9, Oskarn_Boss_C_Key_trk_HitReaction},
        {"exactly the rest: the guard breaks", 20.0f, 1, 1, 10, Oskarn_Boss_C_Key_trk_Stagger},
        {"the next blow fells it", 1.0f, 1, 1, 7, Oskarn_Boss_C_Key_trk_Death},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // A phase other than 1 beforehand shows that each reaction starts its track from phase 1
        // again.
        SetInt(drone, "mi_ActionPhase", 5);
        EXPECT_EQ(Blow({0.0f, 2.0f, 0.0f}, 4, 1, s.damage), s.out);
        EXPECT_EQ(GetInt(drone, "mi_HitPoints"), s.points);
        EXPECT_EQ(GetInt(drone, "mi_Behaviour"), s.state);
        EXPECT_EQ(Track(3), Function(s.track));
        EXPECT_EQ(GetInt(drone, "mi_ActionPhase"), 1);
    }
    EXPECT_FLOAT_EQ(GetFloat(Object("Vcr"), "mf_RewindLock"), 2.0f) << "the fall holds the rewind";
}

TEST_F(DroneReaction, OtherKindsForcedBlowsDeadAndDeafDrones) {
    EXPECT_EQ(Blow({0.0f, 2.0f, 0.0f}, 1, 1, 10.0f), 2);
    EXPECT_EQ(GetInt(drone, "mi_Behaviour"), 6);
    EXPECT_EQ(Track(3), Function(Oskarn_Boss_C_Key_trk_Parry));
    EXPECT_EQ(GetInt(drone, "mi_HitPoints"), 30);
    // Parameter 64 forces the plain reaction although points are to spare.
    SetInt(drone, "mi_Behaviour", 13);
    // The parry before left mi_Behaviour at 6, the value expected here too. The 13 written above
    // proves that this blow set it anew.
    EXPECT_EQ(Blow({0.0f, 2.0f, 0.0f}, 4, 1, 10.0f, 64), 4);
    EXPECT_EQ(GetInt(drone, "mi_Behaviour"), 6);
    EXPECT_EQ(GetInt(drone, "mb_ParryNext"), 0);
    EXPECT_EQ(GetInt(drone, "mi_HitPoints"), 30);
    // Dead, or deaf to blows: nothing.
    struct Deaf {
        const char* what;
        int32_t kind, reacts;
    };
    // Each case breaks just one condition: the dead drone would still react to attacks, and the
    // deaf one is not dead. Either alone must be enough to ignore the blow.
    for (const Deaf& d : {Deaf{"dead", 64, 1}, Deaf{"deaf", 0, 0}}) {
        SCOPED_TRACE(d.what);
        SetInt(drone, "mi_ActionKind", d.kind);
        SetInt(drone, "mi_ReactsToAttacks", d.reacts);
        SetInt(drone, "mi_Behaviour", 13);
        EXPECT_EQ(Blow({0.0f, 2.0f, 0.0f}, 4, 1, 10.0f), 0);
        EXPECT_EQ(GetInt(drone, "mi_Behaviour"), 13);
        EXPECT_EQ(GetInt(drone, "mi_HitPoints"), 30);
    }
}

TEST_F(DroneReaction, ATauntingDroneOnlyGathersStunUnlessInCoolDown) {
    SetInt(drone, "mi_ActionKind", 512);
    SetInt(drone, "mi_Behaviour", 1);
    // Emptied first, so that the single message counted below can only come from this blow.
    EmptyBox();
    EXPECT_EQ(Blow({0.0f, 2.0f, 0.0f}, 4, 1, 10.0f), 2);
    EXPECT_EQ(GetInt(drone, "mi_HitPoints"), 30);
    EXPECT_EQ(GetInt(drone, "mi_Behaviour"), 1);
    EXPECT_FLOAT_EQ(GetFloat(drone, "mf_StunAccum"), 0.25f);
    ASSERT_EQ(Box().size(), 1u);
    EXPECT_EQ(Box()[0], std::make_pair(int32_t(Oskarn_Boss_C_EvHitWhileAttacking), int32_t(Oskarn_Boss_C_IdHit)));
    // The test leaves the action kind at 512, so this field alone makes the same blow hurt: 30 -
    // 10 = 20.
    SetInt(drone, "mi_ReactionsInWindow", 1);
    EXPECT_EQ(Blow({0.0f, 2.0f, 0.0f}, 4, 1, 10.0f), 1);
    EXPECT_EQ(GetInt(drone, "mi_HitPoints"), 20);
    EXPECT_EQ(GetInt(drone, "mi_Behaviour"), 9);
}

TEST_F(DroneReaction, TheStunNeverExceeds2Seconds) {
    // Enough points that seven blows of 1 stay plain hurts. Their stun would be 7 x 0.5 = 3.5
    // without the limit, which the fourth blow already reaches.
    SetInt(drone, "mi_HitPoints", 1000);
    for (int i = 0; i < 7; ++i) Blow({0.0f, 2.0f, 0.0f}, 4, 1, 1.0f);
    EXPECT_FLOAT_EQ(GetFloat(drone, "mf_StunAccum"), 2.0f);
    EXPECT_FLOAT_EQ(GetFloat(drone, "mf_StunTime"), 2.0f);
    EXPECT_EQ(GetInt(drone, "mi_Staggered"), 1);
}

TEST_F(DroneReaction, InteractionRequestsAreStoredAndAnswered) {
    struct Case {
        int32_t code, out, cls, used, parry;
        bool reported;
    };
    // Codes 1, 2 and 9 store a class and are accepted; 7 stores one, asks for a parry and turns
    // the reactions off. Codes 6 and 4 both change nothing, and only 4 is reported.
    const Case cases[] = {
        {1, 1, 5, 0, 0, false}, {2, 1, 2, 0, 0, false}, {9, 1, 3, 0, 0, false},
        {7, 0, 4, 0, 1, false},  // stored but refused
        {6, 0, 8, 1, 0, false},  // nothing stored, the consumed flag as it was
        {4, 0, 8, 1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // No code stores class 8, so finding 8 afterwards means that nothing was stored; the used
        // flag starts at 1 for the same reason.
        SetInt(drone, "mi_PlayerAttackClass", 8);
        SetInt(drone, "mb_ReactionUsed", 1);
        SetInt(drone, "mb_ParryNext", 0);
        SetInt(drone, "mb_ReactionsEnabled", 1);
        // The list is shared by all cases, so it is cleared to count only the reports of this
        // code.
        Reports().clear();
        EXPECT_EQ(Ask(c.code), c.out);
        EXPECT_EQ(GetInt(drone, "mi_PlayerAttackClass"), c.cls);
        EXPECT_EQ(GetInt(drone, "mb_ReactionUsed"), c.used);
        EXPECT_EQ(GetInt(drone, "mb_ParryNext"), c.parry);
        EXPECT_EQ(GetInt(drone, "mb_ReactionsEnabled"), c.parry ? 0 : 1);
        EXPECT_EQ(ReportsOf("Oskarn_Boss : library_External_Call : fni_Action_ActionInterraction(...) : "
                            "Unsupported interraction type"),
                  c.reported ? 1 : 0);
    }
}

}  // namespace
