// Other actors' interactions with an enemy: who may interact at all, the
// counter, the walling attack's evasions, the retrieves with their request,
// cancels and finish, the frozen status, the step aside and the sword's
// palette vectors; and the enemy's block and defence pause.

#include <string>
#include <vector>

#include "Enemies/DecisionFixture.h"
#include "Enemies/EnemyFixture.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainInteractions.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainTime.h"
#include "GameScripts/GameFlow/VCR_ManagerLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"

namespace {

using enemydecide::DecisionTest;

// Lets the hero, or another actor, call numbered interactions on a loaded enemy and checks the
// answer, the action played and the variables left behind. Start builds the scene, with the hero
// as main actor 0, his sword and a pelvis that carries the palette effect; it must run before any
// helper. Interact sends one number to the brain, and the helpers read the results from the
// engine: the current action, the foe's message queue, the palette matrix and the rewind lock.
// Many tests continue through several interactions on the same enemy, so their steps depend on the
// order.
constexpr uint32_t kPlayerKey = 0xcc000431u;
// The manifest text in Start repeats this key as a literal; the two must stay equal, or the pelvis
// is not found.
constexpr uint32_t kPelvisKey = 0x0B1E0100u;

class Interactions : public DecisionTest {
protected:
    // Objects are described first, then loaded, and only then looked up, since the pointers exist
    // only after LoadEnemy. The brain's links to pelvis, director and itself are set by hand
    // afterwards.
    void Start() {
        scriptmodel::ModelObject player;
        player.name = "Player";
        player.layout = "Tarvo";
        player.key = kPlayerKey;
        player.position = {0.0f, -3.0f, 0.0f};
        Add(player);
        AddPlain("Sword", {1.0f, 2.0f, 3.0f});
        AddManifest("[object 0x0B1E0100]\nworld = 0x0B100003\nname = \"Pelvis\"\n"
                    "identity = BaseObject ExtendedObject\nposition = 0 0 1\n");
        ASSERT_NO_FATAL_FAILURE(LoadEnemy());
        hero = Object(kPlayerKey);
        sword = Object("Sword");
        pelvis = Object(kPelvisKey);
        // Stops here if the hero was not loaded, before the calls below use the pointer.
        ASSERT_NE(hero, nullptr);
        AI_EvalFunc_AIMainActorSet_C(hero, 0);
        // The palette interactions 10 and 11 take the sword's place and axes, and the sword is
        // reached through this field of the hero.
        SetObject(hero, "mo_Sword", sword);
        enemytest::GivePaletteFx(pelvis);
        SetActions({61}, {100});
        I(EnemyBrain_mk_Pelvis) = int32_t(Ref(pelvis));
        I(EnemyBrain_mk_Director) = int32_t(Ref(director));
        I(EnemyBrain_mk_Self) = int32_t(Ref(enemy));
        I(EnemyBrain_mi_Life) = 10;
        // Kept above 0 so that the finishing blow can be seen to clear the reserve as well as the
        // life.
        I(EnemyBrain_mi_LifeReserve) = 2;
        TargetFoe();
        Reports().clear();
    }
    // Without an actor the hero acts. The result starts at -1, so a call that writes no answer is
    // not taken for the refusal 0.
    int32_t Interact(int32_t number, OBJ_tdst_GameObject* actor = nullptr) {
        int32_t out = -1;
        EnemyBrain_fn_iActionInteraction(enemy, &out, actor ? actor : hero, number);
        return out;
    }
    int32_t Kit() const { return AI_EvalFunc_ACTCurrentActionGet_C(enemy); }
    // The hero owns a ring in which the foe holds a slot beside the enemy:
    // when the enemy asks for room the director sends the foe aside.
    void FoeInTheHerosRing() {
        SetObject(director, "mk_Target0", hero);
        SetObject(director, "mak_SlotHolder", foe, 1);
        AI_EvalFunc_OBJStatusFlagsSet_C(foe, 0x40000, 0);
        const MATH_tdst_Vector beside{0.5f, 2.0f, 0.0f};
        AI_EvalFunc_OBJPosSet_C(foe, &beside);
    }
    // The step-aside requests the foe was sent (taken); the last one's place
    // and facing.
    int AsideRequests(MATH_tdst_Vector* place = nullptr, MATH_tdst_Vector* facing = nullptr) {
        // Messages come newest first, so the first match is the last request sent, and place and
        // facing are both taken from it. The loop empties the foe's queue and drops other messages
        // too; tests also call it just to discard old requests before the step they check.
        int n = 0;
        AI_Message m{};
        while (AI_TakeNewestMessage(foe, &m)) {
            if (m.i_Type != 9345 || m.i_Id != 6235) continue;
            if (n++ == 0 && place) *place = m.st_Vector1;
            if (n == 1 && facing) *facing = m.st_Vector2;
        }
        return n;
    }
    float RewindLock() const { return GetFloat(Object(EnemyBrain_C_Obj_VcrManager), "mf_RewindLock"); }
    // Returns a reference into the live effect, which the next interaction overwrites; a caller
    // that wants to compare must copy the matrix. Without a palette modifier on the pelvis the
    // result is a zero matrix.
    const MATH_tdst_Matrix& PaletteVectors() const {
        for (MDF_tdst_Modifier* m = pelvis->pst_Extended->pst_Modifiers; m; m = m->pst_Next)
            if (m->pst_Type && m->pst_Type->ul_Type == MDF_C_Type_PaletteFx)
                return static_cast<MDF_tdst_PaletteFx*>(m->p_Data)->st_Dissolve.st_TargetMatrix;
        static const MATH_tdst_Matrix none{};
        return none;
    }

    // The three pointers are null until Start has run.
    OBJ_tdst_GameObject* hero = nullptr;
    OBJ_tdst_GameObject* sword = nullptr;
    OBJ_tdst_GameObject* pelvis = nullptr;
};

TEST_F(Interactions, ADeadDyingOrUnreadyEnemyAnswersNothing) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // A body effect and a ground retrieve under way would let some of these interactions succeed,
    // so a refusal below comes from the enemy's condition and not from a missing retrieve.
    F(EnemyBrain_mf_AltBodyEffects) = 1.0f;
    I(EnemyBrain_mi_SenseFlags) = 0x40000;
    // Dying is marked by action bit 64 and refused without a report, while the dead and the
    // unready enemy each write one.
    const struct {
        const char* what;
        int32_t dead, action_bit;
        bool director;
        const char* report;
    } cases[] = {
        {"dead", 1, 0, true, "AI Error: DEAD MAN - Message"},
        {"dying", 0, 64, true, nullptr},
        {"without director", 0, 0, false, "AI Error: The object is NOT yet ready to interact with"},
    };
    for (const auto& c : cases) {
        for (int32_t number = 1; number <= 12; ++number) {
            SCOPED_TRACE(testing::Message() << c.what << ", interaction " << number);
            Reports().clear();
            I(EnemyBrain_mi_Dead) = c.dead;
            I(EnemyBrain_mi_ActionBit) = c.action_bit;
            I(EnemyBrain_mk_Director) = c.director ? int32_t(Ref(director)) : 0;
            I(EnemyBrain_mi_Life) = 10;
            EXPECT_EQ(Interact(number), 0);
            EXPECT_EQ(I(EnemyBrain_mi_Life), 10);
            if (c.report) {
                // Compares the whole list, so a second report from the same interaction would fail
                // as well.
                EXPECT_EQ(Reports(), std::vector<std::string>{c.report});
            }
        }
    }
}

TEST_F(Interactions, TheFrozenStatusIsTheHeldBlockOnlyWhileSlowMotionIsStacked) {
    ASSERT_NO_FATAL_FAILURE(Start());
    I(EnemyBrain_mi_ActionBlockHeld) = 1;
    // The held block is already set, but no time factor is stacked, so the answer is still 0.
    // Pushing one below changes it to 1, and clearing the block brings back 0: both are needed.
    EXPECT_EQ(Interact(EnemyBrain_C_Interaction_FrozenStatus), 0);
    EnemyBrain_fn_PushTimeFactor(enemy, 5.0f, 0.1f);
    EXPECT_EQ(Interact(EnemyBrain_C_Interaction_FrozenStatus), 1);
    I(EnemyBrain_mi_ActionBlockHeld) = 0;
    EXPECT_EQ(Interact(EnemyBrain_C_Interaction_FrozenStatus), 0);
    EXPECT_EQ(Interact(13), 0) << "an unknown number";
}

TEST_F(Interactions, ACounterPlaysTheChosenReactionAndClosesTheWeapons) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Of its two attacks only 101 is a counter (bit 0x200).
    SetActions({61}, {100, 101}, {2.0f, 2.0f}, {2, 0x200});
    I(EnemyBrain_mi_LastAttack) = -1;
    // Set beforehand so that the checks at the end can see the counter clear them.
    I(EnemyBrain_mi_TeleportRequested) = 1;
    I(EnemyBrain_mi_IgnoreFrontWall) = 1;
    EXPECT_EQ(Interact(EnemyBrain_C_Interaction_Counter), 1);
    EXPECT_EQ(Kit(), 101);
    // The request word carries more than the number, so the low 16 bits are compared.
    EXPECT_EQ(I(EnemyBrain_mi_ActionRequest) & 0xffff, 101);
    EXPECT_EQ(I(EnemyBrain_mi_SenseFlags) & 0x2000, 0) << "the counter's mark is gone again";
    EXPECT_EQ(I(EnemyBrain_mi_TeleportRequested), 0);
    EXPECT_EQ(I(EnemyBrain_mi_IgnoreFrontWall), 0);
}

// Without a counter attack the counter plays nothing, yet the weapons are
// closed: the trails fade out and the strike's record is reset.
TEST_F(Interactions, ACounterWithoutACounterAttackOnlyClosesTheWeapons) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Two attacks, neither a counter.
    SetActions({61}, {100, 101}, {2.0f, 2.0f}, {2, 2});
    I(EnemyBrain_mi_LastAttack) = -1;
    // 0x3d is 61, the idle action. The word must come back unchanged, which shows that no attack
    // was requested.
    I(EnemyBrain_mi_ActionRequest) = 0x0800003d;
    I(EnemyBrain_mi_TrailsEnabled) = 1;
    I(EnemyBrain_mi_TrailsAvailable) = 1;
    E<int32_t>(EnemyBrain_mi_TrailMode_Data, 0) = 1;
    E<uint32_t>(EnemyBrain_ai_HitHistory_Data, 0) = Ref(foe);
    // The answer is 1 even though no attack is played, so the caller cannot tell the two cases
    // apart by it.
    EXPECT_EQ(Interact(EnemyBrain_C_Interaction_Counter), 1);
    EXPECT_EQ(I(EnemyBrain_mi_ActionRequest), 0x0800003d) << "no counter attack to play";
    EXPECT_EQ(E<int32_t>(EnemyBrain_mi_TrailMode_Data, 0), 2) << "the trail fades out";
    EXPECT_EQ(E<uint32_t>(EnemyBrain_ai_HitHistory_Data, 0), 0u) << "the strike's record is reset";
}

TEST_F(Interactions, AWallAttackIsEvadedWhileEvasionsLastThenTaken) {
    ASSERT_NO_FATAL_FAILURE(Start());
    I(EnemyBrain_mi_ModelFlags) = 0x20000;
    // One evasion is allowed: the first wall attack uses it and the second meets a full count.
    I(EnemyBrain_mi_EvadeMax) = 1;
    I(EnemyBrain_mi_EvadeParam) = 2;
    F(EnemyBrain_mf_AttackWait) = 3.0f;
    F(EnemyBrain_mf_AttackWaitStart) = 10.0f;
    I(EnemyBrain_mi_Blocking) = 1;
    FoeInTheHerosRing();
    // Discards what the foe had received so far, so the count below covers this evasion alone.
    AsideRequests();
    // The first is evaded: action 46, the foe answered a blow later, the
    // next attack sooner.
    EXPECT_EQ(Interact(EnemyBrain_C_Interaction_WallingAttack), 1);
    EXPECT_EQ(Kit(), 46);
    EXPECT_EQ(I(EnemyBrain_mi_EvadeCount), 1);
    // The start of the wait is moved back by the wait itself, 10 - 3 = 7, so the time until the
    // next attack runs out earlier.
    EXPECT_EQ(F(EnemyBrain_mf_AttackWaitStart), 7.0f);
    EXPECT_EQ(I(EnemyBrain_mi_BlockCount), 0);
    // The room asked for: 1.5 beyond the enemy, away from the hero (at
    // (0, -3)); the foe goes to the edge of its 2-unit circle, facing it.
    MATH_tdst_Vector place{}, facing{};
    ASSERT_EQ(AsideRequests(&place, &facing), 1);
    // The facing has length 1 and points at the middle of the circle, so place + 2 * facing must
    // give that middle: (0, 1.5), seen from the enemy at the origin.
    EXPECT_NEAR(place.x + 2.0f * facing.x, 0.0f, 1e-4f);
    EXPECT_NEAR(place.y + 2.0f * facing.y, 1.5f, 1e-4f);
    // The evasions are used up: the enemy gives in, its defence paused; it
    // faces the hero, so it takes the blow from the front (25).
    Vc(EnemyBrain_mv_Sight) = {0.0f, -1.0f, 0.0f};
    Vc(EnemyBrain_mv_AwayFromTargetXY) = {0.0f, 1.0f, 0.0f};  // away from the hero
    EXPECT_EQ(Interact(EnemyBrain_C_Interaction_WallingAttack), 1);
    EXPECT_EQ(Kit(), 25);
    // Taking the blow starts the count over, so later wall attacks can be evaded again.
    EXPECT_EQ(I(EnemyBrain_mi_EvadeCount), 0);
    EXPECT_EQ(I(EnemyBrain_mi_Blocking), 0);
    EXPECT_EQ(F(EnemyBrain_mf_BlockEndTime), Now());
    // A staggered or downed enemy takes no wall attack.
    I(EnemyBrain_mi_HitState) = 2;
    EXPECT_EQ(Interact(EnemyBrain_C_Interaction_WallingAttack), 0);
}

TEST_F(Interactions, ARetrieveIsRequestedOnTheGroundNearTheHeroesHeight) {
    ASSERT_NO_FATAL_FAILURE(Start());
    F(EnemyBrain_mf_AltBodyEffects) = 1.0f;
    I(EnemyBrain_mi_HitState) = 2;
    EXPECT_EQ(Interact(EnemyBrain_C_Interaction_RetrieveRequest), 0) << "in the air";
    // The same request failed without this ground contact. From here on the enemy stands on the
    // ground, and the hero's height is what decides.
    enemydecide::AddGroundReport(enemy, 0);
    // 1.6 is refused and 1.4 accepted, so the two heights enclose the limit.
    const MATH_tdst_Vector high{0.0f, -3.0f, 1.6f};
    AI_EvalFunc_OBJPosSet_C(hero, &high);
    EXPECT_EQ(Interact(EnemyBrain_C_Interaction_RetrieveRequest), 0) << "the hero 1.6 higher";
    const MATH_tdst_Vector near{0.0f, -3.0f, 1.4f};
    AI_EvalFunc_OBJPosSet_C(hero, &near);
    // Cleared so that finding the bit set after the request proves that the request set it.
    I(EnemyBrain_mi_SenseFlags) &= ~0x40000;
    EXPECT_EQ(Interact(EnemyBrain_C_Interaction_RetrieveRequest), 1);
    EXPECT_EQ(F(EnemyBrain_mf_KnockDownTime), Now());
    EXPECT_NE(I(EnemyBrain_mi_SenseFlags) & 0x40000, 0) << "the retrieve holds the enemy down";
    // The ground retrieve itself.
    EXPECT_EQ(Interact(EnemyBrain_C_Interaction_Retrieve), 1);
    EXPECT_EQ(Kit(), 84);
    EXPECT_NE(I(EnemyBrain_mi_SenseFlags) & 0x40000, 0);
}

TEST_F(Interactions, ACancelForcesTheEnemyDownWhileItsBodyLastsElseItDiesSoftly) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Bit 0x40000 marks a ground retrieve and 0x8000 a standing one. With body effect left, the
    // ground release plays 88 and the standing one 121; with none left no action is forced and 61
    // stays. Cancel 5 with both bits frees the ground bit and leaves 0x8000, while cancel 8 clears
    // both.
    const struct {
        const char* what;
        int32_t number, sense;
        float left;
        int32_t answer, kit;
        int32_t holds_left;  // of the two hold bits 0x48000
    } cases[] = {
        {"ground, body left", 5, 0x40000, 1.0f, 1, 88, 0},
        {"ground, no body left", 5, 0x40000, 0.0f, 1, 61, 0},
        {"standing, body left", 5, 0x8000, 1.0f, 1, 121, 0},
        // With both marks the cancel of its own kind wins: the ground
        // release leaves the standing mark.
        {"ground cancel with both marks", 5, 0x48000, 1.0f, 1, 88, 0x8000},
        {"standing cancel with both marks", 8, 0x48000, 1.0f, 1, 121, 0},
        {"standing cancel of a ground retrieve", 8, 0x40000, 0.0f, 1, 61, 0},
        {"nothing to cancel", 5, 0, 1.0f, 0, 61, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestRecorder_Reset();
        // Gives each case the same idle action, so a 61 afterwards means that the cancel forced
        // nothing.
        AI_EvalFunc_ACTActionSet_C(enemy, 61);
        F(EnemyBrain_mf_AltBodyEffects) = 1.0f;
        F(EnemyBrain_mf_AltBodyEffectsLeft) = c.left;
        I(EnemyBrain_mi_SenseFlags) = c.sense;
        I(EnemyBrain_mi_Life) = 10;
        EXPECT_EQ(Interact(c.number), c.answer);
        EXPECT_EQ(Kit(), c.kit);
        // An accepted cancel takes the whole life, whether or not it also forces an action.
        EXPECT_EQ(I(EnemyBrain_mi_Life), c.answer ? 0 : 10);
        EXPECT_EQ(I(EnemyBrain_mi_SenseFlags) & 0x48000, c.holds_left);
    }
}

TEST_F(Interactions, AStandingRetrieveIsResistedByAnIdleGuardianElsePlayed) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Without the alternative body: refused, the attack chain cleared.
    I(EnemyBrain_mi_EventFlags) = 0x20000000;
    EXPECT_EQ(Interact(EnemyBrain_C_Interaction_RetrieveStanding), 0);
    EXPECT_EQ(I(EnemyBrain_mi_EventFlags), 0);
    // An idle guardian blocks it.
    F(EnemyBrain_mf_AltBodyEffects) = 1.0f;
    I(EnemyBrain_mi_ModelFlags) = 0x80000;
    I(EnemyBrain_mi_BehaviourFlags) = 0x40000;
    EXPECT_EQ(Interact(EnemyBrain_C_Interaction_RetrieveStanding), 0);
    EXPECT_EQ(I(EnemyBrain_mi_BlowKind), 5);
    EXPECT_EQ(I(EnemyBrain_mi_Blocking), 1);
    EXPECT_EQ(Kit(), 60) << "the block item of another blow";
    // Staggered, it is retrieved standing.
    I(EnemyBrain_mi_HitState) = 1;
    I(EnemyBrain_mi_PaletteFx) = 1;
    I(EnemyBrain_mi_StandingRetrieveOK) = 1;
    EXPECT_EQ(Interact(EnemyBrain_C_Interaction_RetrieveStanding), 1);
    EXPECT_EQ(Kit(), 96);
    // A standing retrieve sets both hold bits, which is the combination the cancel table also
    // covers.
    EXPECT_EQ(I(EnemyBrain_mi_SenseFlags) & 0x48000, 0x48000);
    EXPECT_FLOAT_EQ(AI_EvalFunc_MDFPaletteFxParamGet_C(pelvis, 0, 0), 0.75f);
}

TEST_F(Interactions, TheSwordsTwoPaletteSettingsPassSightAndXAxisInOppositeOrder) {
    ASSERT_NO_FATAL_FAILURE(Start());
    const MATH_tdst_Vector sight{0.0f, 1.0f, 0.0f};
    AI_EvalFunc_OBJSightSet_C(sword, &sight);
    MATH_tdst_Vector x{};
    // The X axis is read back from the sword because setting the sight lets the engine build the
    // other axes.
    AI_EvalFunc_OBJAxisXGet_C(sword, &x);
    I(EnemyBrain_mi_PaletteFx) = 1;
    F(EnemyBrain_mf_AltBodyEffects) = 1.0f;
    I(EnemyBrain_mi_SenseFlags) = 0x8000;
    I(EnemyBrain_mi_HitState) = 1;
    EXPECT_EQ(Interact(10), 1);
    // A copy, because interaction 11 writes over the same matrix.
    const MATH_tdst_Matrix after10 = PaletteVectors();
    // The translation is the sword's place, (1, 2, 3) from Start.
    EXPECT_FLOAT_EQ(after10.T.x, 1.0f);
    EXPECT_FLOAT_EQ(after10.T.z, 3.0f);
    EXPECT_FLOAT_EQ(after10.Iy, sight.y) << "interaction 10: the sight first";
    EXPECT_FLOAT_EQ(after10.Jx, x.x);
    EXPECT_EQ(Interact(11), 1);
    const MATH_tdst_Matrix after11 = PaletteVectors();
    EXPECT_FLOAT_EQ(after11.Ix, x.x) << "interaction 11: the X axis first";
    EXPECT_FLOAT_EQ(after11.Jy, sight.y);
    // 10 needs the standing retrieve; an idle guardian refuses it.
    I(EnemyBrain_mi_SenseFlags) = 0;
    EXPECT_EQ(Interact(10), 0);
}

TEST_F(Interactions, AFinishingBlowEndsTheEnemyEvenOutsideItsRetrieveAction) {
    ASSERT_NO_FATAL_FAILURE(Start());
    EXPECT_EQ(Interact(12), 0) << "no retrieve under way";
    // This mark, together with the hit state, makes the blow possible; the call before, without
    // them, was refused.
    I(EnemyBrain_mi_SenseFlags) = 0x40000;
    I(EnemyBrain_mi_HitState) = 2;
    F(EnemyBrain_mf_AltBodyEffectsLeft) = 2.0f;
    // The idle action is no ground retrieve, so the brain reports the mismatch, yet it goes on and
    // ends the enemy.
    AI_EvalFunc_ACTActionSet_C(enemy, 61);
    EXPECT_EQ(Interact(12), 1);
    EXPECT_EQ(Reports(), std::vector<std::string>{"ERROR: NOT a Ground Retrieve Action"});
    EXPECT_EQ(I(EnemyBrain_mi_Life), 0);
    EXPECT_EQ(I(EnemyBrain_mi_LifeReserve), 0);
    EXPECT_EQ(F(EnemyBrain_mf_AltBodyEffectsLeft), 0.0f);
    EXPECT_EQ(RewindLock(), 3.0f);
    // An idle guardian is not finished.
    I(EnemyBrain_mi_Life) = 10;
    // Hit state 0 with the guardian flag makes the enemy an idle guardian, and its life must stay
    // untouched.
    I(EnemyBrain_mi_HitState) = 0;
    I(EnemyBrain_mi_ModelFlags) = 0x80000;
    EXPECT_EQ(Interact(12), 0);
    EXPECT_EQ(I(EnemyBrain_mi_Life), 10);
}

TEST_F(Interactions, OnlyADefendingEnemyStepsAside) {
    ASSERT_NO_FATAL_FAILURE(Start());
    F(EnemyBrain_mf_BlockDelay) = 0.5f;
    FoeInTheHerosRing();
    AsideRequests();
    // The accepted priorities are single values, not a range: 13 is refused although 12 and 15 are
    // accepted.
    for (int32_t priority : {10, 11, 12, 15, 90, 120, 13, 0}) {
        SCOPED_TRACE(priority);
        TestRecorder_Reset();
        AI_EvalFunc_ACTActionSet_C(enemy, 61);
        I(EnemyBrain_mi_ActionPriority) = priority;
        const bool defends = priority != 13 && priority != 0;
        EXPECT_EQ(Interact(9), defends ? 1 : 0);
        EXPECT_EQ(Kit(), defends ? 128 : 61);
        // Taking the requests also empties the queue, so each priority is counted on its own.
        EXPECT_EQ(AsideRequests(), defends ? 1 : 0);
        if (defends) {
            // The end of the block is set ahead by BlockDelay, so the defence pause begins half a
            // second from now.
            EXPECT_FLOAT_EQ(F(EnemyBrain_mf_BlockEndTime), Now() + 0.5f);
        }
    }
}

TEST_F(Interactions, WithoutTargetTheActorIsTakenAsAnOrder) {
    ASSERT_NO_FATAL_FAILURE(Start());
    I(EnemyBrain_mo_Target) = 0;
    // The answer does not matter here. With no target, even a plain status question makes the
    // enemy take up the actor who asked.
    Interact(EnemyBrain_C_Interaction_FrozenStatus);
    // The director's order 3 on the hero, queued, taken and promoted.
    const AI_Message order = V<AI_Message>(EnemyBrain_mm_CurrentOrder);
    EXPECT_EQ(order.i_Type, 2048);
    EXPECT_EQ(order.i_Id, 3);
    EXPECT_EQ(order.pst_Object2.address(), Ref(hero));
}

TEST_F(Interactions, ALivingEnemyCanBeEngagedByItsTargetOnlyWithoutALayoutSlot) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Node, height band and leash are set wide enough to allow an engagement, so the answer
    // depends on the two columns of the table.
    I(EnemyBrain_mo_NavNode) = int32_t(Ref(foe));
    F(EnemyBrain_mf_NodeBandLow) = -1.0f;
    F(EnemyBrain_mf_NodeBandHigh) = 1.0f;
    F(EnemyBrain_mf_LeashDistance) = 50.0f;
    // The free row proves that the setup allows an engagement; each of the others changes one
    // value and must turn the answer to 0.
    const struct {
        const char* what;
        int32_t dead, slot, answer;
    } cases[] = {{"free", 0, 0, 1}, {"in a layout slot", 0, 2, 0}, {"dead", 1, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        I(EnemyBrain_mi_Dead) = c.dead;
        I(EnemyBrain_mi_LayoutSlot) = c.slot;
        int32_t out = -1;
        EnemyBrain_fn_bCanBeEngaged(enemy, &out);
        EXPECT_EQ(out, c.answer);
    }
}

}  // namespace
