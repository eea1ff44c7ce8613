// The fight stance's choice of attack: the sword combo, the strike object in
// front, the secondary weapon, the directional attacks on a new actor and
// the jump presses, on the fight fixture with the real actor registry.

#include <cmath>

#include "GameScripts/Hero/TarvoFight.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Hero/FightFixture.h"
#include "fixtures/CallRecorder.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"

namespace {

struct DirectionalCase;
constexpr float kPi = 3.14159265f;

class SelectAttack : public herofight::FightTest {
protected:
    // The stick angle whose search direction (the sight, +y, turned about
    // the vertical by minus it) points at `at`: of the two turns by `guess`
    // and -guess, the one the engine's turn brings onto it.
    static float StickToward(MATH_tdst_Vector at, float guess) {
        MATH_tdst_Vector sight{0.0f, 1.0f, 0.0f}, up{0.0f, 0.0f, 1.0f};
        MATH_tdst_Vector turned{};
        AI_EvalFunc_MATHVecRotateAround_C(&sight, &up, -guess, &turned);
        return turned.x * at.x + turned.y * at.y > 0.0f ? guess : -guess;
    }
    void SetUp() override {
        FightTest::SetUp();
        for (uint32_t k : {Tarvo_C_Key_trk_FinishingStrike, Tarvo_C_Key_trk_WallingAttack}) BindRecorder(k);
    }
    void Load() {
        scriptmodel::ModelObject registry;
        registry.name = "ObjectRegistry";
        registry.layout = "ObjectRegistry";
        registry.key = Tarvo_C_Obj_ObjectRegistry;
        registry.position = {0.0f, -18.0f, 0.0f};
        Add(registry);
        ASSERT_NO_FATAL_FAILURE(LoadFight({Tarvo_C_Key_trk_FinishingStrike, Tarvo_C_Key_trk_WallingAttack,
                                           Tarvo_C_Key_trk_Airborne, Tarvo_C_Key_trk_JumpTakeOff}));
        for (int i = 0; i < 6; ++i) E<int32_t>(Tarvo_ai_ComboActions_Data, i) = 598 + i;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) E<int32_t>(Tarvo_ai_WallingAttackActions_Data, r + 4 * c) = 484 + 4 * r + c;
        V<int32_t>(Tarvo_mi_ComboIndex) = -1;
        V<float>(Tarvo_mf_AttackPressWindow) = 0.3f;
        V<int32_t>(Tarvo_mb_SwordDrawAllowed) = 1;
        V<int32_t>(Tarvo_mi_BehaviourState) = 10;
        ListActors({});
    }
    // A press of the button, then the choice with the stick at `angle`
    // (magnitude 0 for a stick at rest).
    int32_t Press(int button, float magnitude = 0.0f, float angle = 0.0f) {
        Tap(button);
        RunFrames(1);
        Place(hero, {0.0f, 0.0f, 0.0f});
        Face({0.0f, 1.0f, 0.0f});
        V<float>(Tarvo_mf_StickMagnitude) = magnitude;
        V<float>(Tarvo_mf_StickAngle) = angle;
        V<int32_t>(Tarvo_mi_StickQuarter) = magnitude > 0.25f ? 1 : 0;
        int32_t started = -1;
        AsTrack2([&] { Tarvo_fn_bSelectAttack(hero, &started, magnitude, std::fabs(angle)); });
        return started;
    }
    void Directional(const struct DirectionalCase& c);
};

TEST_F(SelectAttack, TheComboStepsThroughItsSixActionsAndWraps) {
    ASSERT_NO_FATAL_FAILURE(Load());
    for (int32_t expected : {598, 599, 600, 601, 602, 603, 598}) {
        AI_EvalFunc_ACTActionSet_C(hero, 1);
        EXPECT_EQ(Press(2), 1);
        EXPECT_EQ(Action(), expected);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), 1101);
    }
}

TEST_F(SelectAttack, AStrikeObjectInFrontTurnsTheComboTo603Or600) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // Actor B listed as a breakable object in the object registry: the
    // search finds it within 3 of the hero and in his height band.
    ObjectRegistry_fn_AddTyped(Object(Tarvo_C_Obj_ObjectRegistry), ObjectRegistry_C_Type_Breakable, actor_b);
    struct Case {
        MATH_tdst_Vector at;
        int32_t index_before;
        int32_t action;
    } const cases[] = {
        {{0.0f, 2.0f, 0.0f}, 2, 603}, {{0.0f, 2.0f, 0.0f}, 0, 600}, {{-2.0f, -1.0f, 0.0f}, 4, 600},
        // Too far, too high, too low: the plain combo.
        {{0.0f, 3.5f, 0.0f}, 0, 599}, {{0.0f, 2.0f, 0.9f}, 2, 601}, {{0.0f, 2.0f, -0.5f}, 0, 599},
    };
    for (const Case& c : cases) {
        Place(actor_b, c.at);
        V<int32_t>(Tarvo_mi_ComboIndex) = c.index_before;
        EXPECT_EQ(Press(2), 1);
        EXPECT_EQ(Action(), c.action) << c.at.x << " " << c.at.y << " " << c.at.z << " " << c.index_before;
    }
    // Listed under another type it is no strike object.
    ObjectRegistry_fn_RemoveTyped(Object(Tarvo_C_Obj_ObjectRegistry), 0, actor_b);
    ObjectRegistry_fn_AddTyped(Object(Tarvo_C_Obj_ObjectRegistry), ObjectRegistry_C_Type_Box, actor_b);
    Place(actor_b, {0.0f, 2.0f, 0.0f});
    V<int32_t>(Tarvo_mi_ComboIndex) = 0;
    EXPECT_EQ(Press(2), 1);
    EXPECT_EQ(Action(), 599);
}

TEST_F(SelectAttack, ASecondaryPressAtAFarTargetStartsNoAction) {
    ASSERT_NO_FATAL_FAILURE(Load());
    Place(actor_a, {0.0f, 6.0f, 0.0f});
    V<uint32_t>(Tarvo_mo_TargetActor) = plat::ToEngineAddress(actor_a);
    AI_EvalFunc_ACTActionSet_C(hero, 1);
    EXPECT_EQ(Press(3), 1);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), 1101);
    EXPECT_EQ(Action(), 1);
}

// The directional attacks, one row a test (each on a world of its own: the
// press windows of one row must not reach into the next).
struct DirectionalCase {
    const char* what;
    int button;
    int32_t move;
    MATH_tdst_Vector at;
    float stick;  // the stick's angle toward the actor (see StickToward)
    int32_t status;
    int32_t action, move_after;
    float turn;
    bool interaction_track;
};
const DirectionalCase kDirectional[] = {
    {"kind 1, status 1, front at 2", 2, 1101, {0.0f, 2.0f, 0.0f}, 0.0f, 1, 546, 1136, 0.0f, false},
    {"kind 1, status 1, positive side at 5", 2, 1101, {-5.0f, 0.0f, 0.0f}, -kPi / 2, 1, 549, 1136, -kPi / 2, false},
    {"kind 1, back at 3", 2, 1101, {0.0f, -3.0f, 0.0f}, kPi, 0, 539, 1136, kPi, false},
    // A drone refuses the retrieve request: no finishing strike.
    {"kind 3, request refused, negative side at 3", 3, 1101, {3.0f, 0.0f, 0.0f}, kPi / 2, 2, 576, 1136, kPi / 2,
     false},
    {"kind 5 (crouching), front", 2, 1804, {0.0f, 2.0f, 0.0f}, 0.0f, 0, 551, 1136, kPi, false},
};

void SelectAttack::Directional(const DirectionalCase& c) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(Load());
    Place(actor_a, c.at);
    Place(actor_b, {-4.0f, -15.0f, 0.0f});  // out of the sight rays
    ListActors({actor_a});
    V<int32_t>(Tarvo_mi_MoveId) = c.move;
    V<float>(Tarvo_mf_AttackTurnAngle) = 7.0f;
    // The director reads A's status word and hands it the interaction.
    SetInt(actor_a, "mi_ActionKind", c.status);
    AI_EvalFunc_ACTActionSet_C(hero, 1);
    EXPECT_EQ(Press(c.button, 1.0f, StickToward(c.at, c.stick)), 1);
    EXPECT_EQ(Action(), c.action);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), c.move_after);
    EXPECT_EQ(V<uint32_t>(Tarvo_mo_TargetActor), plat::ToEngineAddress(actor_a));
    if (c.interaction_track) {
        EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_FinishingStrike));
        EXPECT_EQ(V<float>(Tarvo_mf_AttackTurnAngle), 7.0f) << "kept";
    } else {
        EXPECT_NEAR(V<float>(Tarvo_mf_AttackTurnAngle), c.turn, 1e-5);
    }
}

TEST_F(SelectAttack, DirectionalKind1Status1Front) { Directional(kDirectional[0]); }
TEST_F(SelectAttack, DirectionalKind1Status1PositiveSide) { Directional(kDirectional[1]); }
TEST_F(SelectAttack, DirectionalKind1Back) { Directional(kDirectional[2]); }
TEST_F(SelectAttack, DirectionalKind3RefusedNegativeSide) { Directional(kDirectional[3]); }
TEST_F(SelectAttack, DirectionalKind5Front) { Directional(kDirectional[4]); }

TEST_F(SelectAttack, TheCurrentTargetIsNeverTheDirectionalAttacksChoice) {
    ASSERT_NO_FATAL_FAILURE(Load());
    Place(actor_a, {0.0f, 2.0f, 0.0f});
    ListActors({actor_a});
    V<uint32_t>(Tarvo_mo_TargetActor) = plat::ToEngineAddress(actor_a);
    SetInt(actor_a, "mi_ActionKind", 1);
    V<int32_t>(Tarvo_mi_MoveId) = 1101;
    EXPECT_EQ(Press(2, 1.0f, 0.0f), 1);
    // The combo against the target instead: status 1 at 2 gives 604.
    EXPECT_EQ(Action(), 604);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), 1101);
}

TEST_F(SelectAttack, InTheCrouchAJumpPressStartsNothing) {
    ASSERT_NO_FATAL_FAILURE(Load());
    Place(actor_a, {0.0f, 2.0f, 0.0f});
    ListActors({actor_a});
    V<int32_t>(Tarvo_mi_MoveId) = 1804;
    V<float>(Tarvo_mf_WeaponToggleTime) = Now();  // the jump's own leap waits 0.5 s
    AI_EvalFunc_ACTActionSet_C(hero, 1);
    EXPECT_EQ(Press(0, 1.0f, 0.0f), 0);
    EXPECT_EQ(Action(), 1);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), 1804);
}

}  // namespace
