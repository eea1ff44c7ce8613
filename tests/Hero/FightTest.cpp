// The hero's fighting helpers: weapon switches, the hit list and the fight
// reset, the leaps into walling and wall attacks, the block attack and the
// target in front, on the fight fixture (the fixture's wall stands at x = 5).

#include <cmath>
#include <string>
#include <vector>

#include "GameScripts/AIattackmessage.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/Hero/TarvoFight.h"
#include "Hero/FightFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"

namespace {

using herofight::FightTest;

// Error texts gather here through WatchErrors. The hook is a plain function pointer and carries no
// state of its own, so the list has to live outside the fixture. Tests clear it before a call
// whose reports they count.
std::vector<std::string> g_errors;
void WatchErrors(const char* text) { g_errors.emplace_back(text); }

class Fight : public FightTest {
protected:
    // The base fixture is set up first, then the error hook goes in and the list is emptied, so
    // each test starts with no reports from the one before.
    void SetUp() override {
        FightTest::SetUp();
        BindRecorder(Tarvo_C_Key_trk_WallingAttack);
        AI_gpfn_DiagErrorWatch = WatchErrors;
        g_errors.clear();
    }
    void TearDown() override {
        // The hook comes out before the base teardown, so nothing raised while the fixture is
        // taken down lands in the list.
        AI_gpfn_DiagErrorWatch = nullptr;
        FightTest::TearDown();
    }
    void Load() {
        ASSERT_NO_FATAL_FAILURE(LoadFight({Tarvo_C_Key_trk_WallingAttack, Tarvo_C_Key_trk_WallAttack}));
        // The table is stored column by column: row r of column c sits at r + 4 * c. Each cell
        // gets its own number, so an action seen later names the cell it was read from. Row 0 of
        // column 2, for instance, is index 8 and holds 486.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) tarvo::Elem<int32_t>(InstanceOf(hero), Tarvo_ai_WallingAttackActions_Data, r + 4 * c) = 484 + 4 * r + c;
        // The same layout with only two rows, so the step between columns is 2: row 0 of column 1
        // is index 2 and holds 513, while row 1 starts at 516.
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 4; ++c) tarvo::Elem<int32_t>(InstanceOf(hero), Tarvo_ai_WallAttackActions_Data, r + 2 * c) = 512 + 4 * r + c;
    }
};

// ------------------------------------------------------------------ message packing
TEST(AttackMessage, FieldsPackAtTheirBitsAndNeverRunIntoTheNext) {
    struct Case {
        AI_tdst_AttackId id;
        int32_t word;
    };
    // The first field takes bits 0 to 3, the second bits 4 to 7, the strength bits 8 to 10 and the
    // fourth starts at bit 12. So {4, 1, 7, 5} gives 4 + 0x10 + 0x700 + 0x5000 = 0x5714. Bit 11
    // belongs to no field: it stays clear even in the word with every field full.
    const Case cases[] = {
        {{4, 1, 5, 5, 0, 0, 1}, 0x00105514},  // a slot-0 sword strike of side 1
        {{4, 1, 7, 5, 0, 0, 0}, 0x5714},      // the time strike at an actor of status 0x100
        {{4, 1, 6, 5, 0, 0, 0}, 0x5614},
        {{15, 15, 7, 7, 3, 7, 3}, 0x3FF7FF},  // every field full
        {{0x14, 0, 0, 0, 0, 0, 0}, 0x4},      // too wide for its 4 bits: masked
        {{0, 0, 9, 0, 0, 0, 0}, 0x100},       // 3 bits of strength
        {{0, 0, 0, 0, 0, 0, 5}, 0x100000},    // 2 bits of block type
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AI_i_PackAttackId(c.id), c.word) << std::hex << c.word;
        const AI_tdst_AttackId back = AI_st_UnpackAttackId(c.word);
        // The fields are compared with the masked input, because packing drops the bits that don't
        // fit: a category of 0x14 comes back as 4, and a strength of 9 as 1.
        EXPECT_EQ(back.i_Category, c.id.i_Category & 15);
        EXPECT_EQ(back.i_Strength, c.id.i_Strength & 7);
        EXPECT_EQ(back.i_Direction, c.id.i_Direction & 7);
        EXPECT_EQ(back.i_BlockType, c.id.i_BlockType & 3);
    }
    // The second value starts at bit 4, so 1 + 2 * 16 = 33.
    EXPECT_EQ(AI_i_PackAttackParam({1, 2, 0, 0}), 33);
    // Of the bits set in 0xC21, the pair 10 and 11 gives the strength 3, and bit 5, in the field
    // that starts at bit 4, gives the parameter 2.
    EXPECT_EQ(AI_st_UnpackAttackParam(0xC21).i_Strength, 3);
    EXPECT_EQ(AI_st_UnpackAttackParam(0xC21).i_Param1, 2);
    AI_Message m{};
    AI_SetAttackDamage(m, 50.0f);
    // The damage travels as the bit pattern of the float, not as a converted integer: 50.0f is
    // 0x42480000 in IEEE single precision.
    EXPECT_EQ(AI_i_MessageWord1(m), 0x42480000);
    AI_SetMessageWord2(m, 7);
    EXPECT_EQ(AI_i_MessageWord2(m), 7);
}

// ------------------------------------------------------------------ switches
TEST_F(Fight, WeaponSwitchesSetTheZoneBitAndTheirMirrorAndRefuseASlotAbove2) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // Slot 0's hit zone is on the hero's own zones; 1 and 2 have no object.
    E<uint32_t>(Tarvo_ao_WeaponZoneObjects_Data, 0) = plat::ToEngineAddress(hero);
    struct Case {
        int32_t slot, on;
        // The state of all three slots after the call, not just of the one switched, so a change
        // that spills into a neighbour shows.
        int32_t active[3];
        bool zone_bit, reported;
    };
    // The cases form one sequence: each starts from the flags the last one left, so their order
    // matters. Slot -1 switches all three on, the next two calls take off slot 1 and then slot 0,
    // and the refused slots 3 and 7 must leave {0, 0, 1} as it was.
    const Case cases[] = {
        {-1, 1, {1, 1, 1}, true, false},
        {1, 0, {1, 0, 1}, true, false},
        {0, 0, {0, 0, 1}, false, false},
        {3, 1, {0, 0, 1}, false, true},
        {7, 1, {0, 0, 1}, false, true},
        {2, 0, {0, 0, 0}, false, false},
        {0, 1, {1, 0, 0}, true, false},
    };
    for (const Case& c : cases) {
        g_errors.clear();
        Tarvo_fn_SetWeaponActivation(hero, c.slot, c.on);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(E<int32_t>(Tarvo_ab_WeaponActive_Data, i), c.active[i]) << c.slot << " " << i;
        // Bit 8 of the hero's active zones follows slot 0 alone, the one slot given a zone object.
        // Switching slot 2 off therefore leaves the bit unchanged.
        EXPECT_EQ((AI_EvalFunc_COLZDEActiveGet_C(hero) & (1 << 8)) != 0, c.zone_bit) << c.slot;
        EXPECT_EQ(g_errors.size(), c.reported ? 1u : 0u) << c.slot;
        if (c.reported) {
            EXPECT_EQ(g_errors[0], "Tarvo->fn_SetWeaponActivation : Invalid weapon index.");
        }
    }
    g_errors.clear();
    Tarvo_fn_SetWeaponTrailActivation(hero, 3, 1);
    ASSERT_EQ(g_errors.size(), 1u);
    EXPECT_EQ(g_errors[0], "Tarvo->fn_SetWeaponActivation : Invalid weapon index.");
}

TEST_F(Fight, TheHitListAndTheFightStateAreReset) {
    ASSERT_NO_FATAL_FAILURE(Load());
    V<int32_t>(Tarvo_mi_HitCount) = 10;
    // The entries are filled with values other than zero, because the reset has to wipe the
    // objects as well as the count.
    for (int i = 0; i < 10; ++i) E<uint32_t>(Tarvo_ao_HitObjects_Data, i) = 100u + i;
    Tarvo_fn_ClearHitList(hero);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_HitCount), 0);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(E<uint32_t>(Tarvo_ao_HitObjects_Data, i), 0u) << i;

    V<int32_t>(Tarvo_mb_ChainOpen) = 1;
    V<int32_t>(Tarvo_mi_HitStreak) = 4;
    V<float>(Tarvo_mf_AttackPressWindow) = 2.0f;
    V<int32_t>(Tarvo_mb_WallingFinisherHit) = 1;
    // Time moves on before the reset, so the combo time compared below has to be stamped by the
    // call and can't match by still holding the starting time.
    RunFrames(3);
    Tarvo_fn_ResetAttackState(hero);
    EXPECT_EQ(V<int32_t>(Tarvo_mb_ChainOpen), 0);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_HitStreak), 0);
    // The press window goes back to 0.3 rather than to zero, unlike the flags and the streak.
    EXPECT_FLOAT_EQ(V<float>(Tarvo_mf_AttackPressWindow), 0.3f);
    EXPECT_EQ(V<int32_t>(Tarvo_mb_WallingFinisherHit), 0);
    EXPECT_FLOAT_EQ(V<float>(Tarvo_mf_ComboResetTime), Now());
}

// ------------------------------------------------------------------ walling attack
TEST_F(Fight, TheWallingAttackLeapsFromRowZeroOfItsQuarterAndRefusesOthers) {
    ASSERT_NO_FATAL_FAILURE(Load());
    struct Case {
        int32_t quarter;
        int32_t action;  // -1: refused
    };
    // Quarters count from 1 and table columns from 0, so quarter 3 reads column 2 of row 0, which
    // is 486. The values 0, 5 and -1 lie just outside the range on both sides.
    const Case cases[] = {{1, 484}, {2, 485}, {3, 486}, {4, 487}, {0, -1}, {5, -1}, {-1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quarter);
        g_errors.clear();
        SetTrack(2, 0);
        V<int32_t>(Tarvo_mi_BehaviourState) = 10;
        V<int32_t>(Tarvo_mi_MoveId) = 1101;
        // 9 is not an index a valid quarter can give (0 to 3), so it shows both that a leap writes
        // the index and that a refusal doesn't.
        V<int32_t>(Tarvo_mi_WallingQuarterIndex) = 9;
        E<int32_t>(Tarvo_mai_BufferedAttacks_Data, 0) = 2;
        E<int32_t>(Tarvo_mai_BufferedAttacks_Data, 1) = 3;
        V<uint32_t>(Tarvo_mo_TargetActor) = plat::ToEngineAddress(actor_a);
        AI_EvalFunc_ACTActionSet_C(hero, 1);
        AsTrack2([&] { Tarvo_fn_StartWallingAttack(hero, c.quarter); });
        // A refusal reports once and changes nothing else checked here: the action, the move, the
        // quarter index and the first buffered attack keep the values set above.
        if (c.action < 0) {
            ASSERT_EQ(g_errors.size(), 1u);
            EXPECT_EQ(g_errors[0], "Invalid quarter for walling attack");
            EXPECT_EQ(Action(), 1);
            EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), 1101);
            EXPECT_EQ(V<int32_t>(Tarvo_mi_WallingQuarterIndex), 9);
            EXPECT_EQ(E<int32_t>(Tarvo_mai_BufferedAttacks_Data, 0), 2);
            continue;
        }
        EXPECT_TRUE(g_errors.empty());
        EXPECT_EQ(Action(), c.action);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_WallingQuarterIndex), c.quarter - 1);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_BehaviourState), 16);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), 1601);
        // A leap that starts empties both buffered attacks, with -1 as the empty mark, so presses
        // made before it don't carry over into the walling attack.
        EXPECT_EQ(E<int32_t>(Tarvo_mai_BufferedAttacks_Data, 0), -1);
        EXPECT_EQ(E<int32_t>(Tarvo_mai_BufferedAttacks_Data, 1), -1);
        EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_WallingAttack));
    }
}

// ------------------------------------------------------------------ wall attack
TEST_F(Fight, AWallAttackNeedsAWallInReachFacedWithin45Degrees) {
    ASSERT_NO_FATAL_FAILURE(Load());
    struct Case {
        const char* what;
        float x;           // his distance from the wall is 5 - x
        float facing_deg;  // his sight from the wall's inward normal
        int32_t quarter;
        uint32_t map;
        int32_t started, action;
    };
    // The two angles are tried from 1.5 away because the ray runs slantwise: it meets the wall
    // after about 2.09 at 44 degrees and 2.16 at 46. Both are well short of the 3 that is out of
    // reach, so it is the angle that decides between them.
    const Case cases[] = {
        {"the wall 2 ahead", 3.0f, 0.0f, 1, 0, 1, 512},
        {"44 degrees off", 3.5f, 44.0f, 1, 0, 1, 512},
        {"46 degrees off", 3.5f, 46.0f, 1, 0, 0, -1},
        {"the wall 3 ahead, beyond the ray", 2.0f, 0.0f, 1, 0, 0, -1},
        {"stick at rest", 3.0f, 0.0f, 0, 0, 0, -1},
        {"quarter 2 leaps back", 3.0f, 0.0f, 2, 0, 1, 513},
        {"the map without wall attacks", 3.0f, 0.0f, 1, 0x0E00016Cu, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetTrack(2, 0);
        V<int32_t>(Tarvo_mi_BehaviourState) = 10;
        V<int32_t>(Tarvo_mi_MoveId) = 1101;
        V<int32_t>(Tarvo_mi_AttackSide) = 2;
        // The map is written for every case, since the game state would otherwise carry over from
        // one to the next.
        GameStateWord<uint32_t>(GameState_mk_CurrentMap) = c.map;
        Place(hero, {c.x, 0.0f, 0.0f});
        const float a = c.facing_deg * 3.14159265f / 180.0f;
        Face({std::cos(a), std::sin(a), 0.0f});
        V<int32_t>(Tarvo_mi_StickQuarter) = c.quarter;
        // The stick points where he looks, so the ray goes along his sight.
        V<float>(Tarvo_mf_StickAngle) = 0.0f;
        AI_EvalFunc_ACTActionSet_C(hero, 1);
        // Neither answer is -1, so the comparison also proves that the call wrote its result when
        // it refused.
        int32_t started = -1;
        AsTrack2([&] { Tarvo_fn_bTryWallAttack(hero, &started); });
        EXPECT_EQ(started, c.started);
        // After a refusal track 2 is still empty and the action and move are untouched, so the
        // caller is free to try something else.
        if (!c.started) {
            EXPECT_EQ(Action(), 1);
            EXPECT_EQ(TrackOf(2), nullptr);
            EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), 1101);
            continue;
        }
        EXPECT_EQ(Action(), c.action);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_BehaviourState), 22);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), 2201);
        // The side was set to 2 above, so the 0 has to come from the start of the attack.
        EXPECT_EQ(V<int32_t>(Tarvo_mi_AttackSide), 0);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_WallingQuarterIndex), c.quarter - 1);
        EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_WallAttack));
        const MATH_tdst_Vector s = SightOf(hero);
        EXPECT_NEAR(s.x, c.quarter == 2 ? -std::cos(a) : std::cos(a), 1e-4) << "quarter 2 turns his back to it";
    }
}

TEST_F(Fight, AForgottenActorIsDroppedAsTargetExceptInAWallingAttack) {
    ASSERT_NO_FATAL_FAILURE(Load());
    struct Case {
        int32_t state;
        bool forget_target;  // else another actor is forgotten
        bool kept;
    } const cases[] = {
        {16, true, true},  // the walling attack keeps its target
        {10, false, true},
        {10, true, false},
        {3, true, false},
    };
    for (const Case& c : cases) {
        V<int32_t>(Tarvo_mi_BehaviourState) = c.state;
        // The target is set again for each case, because a case that drops it leaves zero behind.
        V<uint32_t>(Tarvo_mo_TargetActor) = plat::ToEngineAddress(actor_a);
        // Two conditions must hold for the target to be dropped: the forgotten actor is the target
        // itself, and the state is not 16. Forgetting actor B in state 10 leaves actor A in place.
        Tarvo_fn_ForgetActor(hero, c.forget_target ? actor_a : actor_b);
        EXPECT_EQ(V<uint32_t>(Tarvo_mo_TargetActor), c.kept ? plat::ToEngineAddress(actor_a) : 0u) << c.state;
    }
}

}  // namespace
