// The DrellKomodo against the player: its approach and flips between his
// sides, its jumps from node to node, its attacks by direction, its weapon
// hits, and its remains.

#include <cmath>
#include <string>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Enemies/ClimbNodeManager.h"
#include "GameScripts/Enemies/DrellKomodo.h"
#include "KomodoFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

namespace {

using komodotest::KomodoTest;

constexpr float kDegree = 3.14159265f / 180.0f;

MATH_tdst_Vector PositionOf(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector p{};
    AI_EvalFunc_OBJPosGet_C(o, &p);
    return p;
}

// Starts each test with a creature that already has the column's idle, climb and turn actions, 15,
// 17 and 18. They are set by hand because these tests place it directly instead of sending the
// spawn message that would choose them.
class KomodoFight : public KomodoTest {
protected:
    void SetUp() override {
        KomodoTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(Build());
        // Its weapon zone stays off unless a test wants hits.
        AI_EvalFunc_COLZDEActiveSet_C(komodo, 0, 8);
        SetInt(komodo, "mi_IdleAction", 15);
        SetInt(komodo, "mi_ClimbAction", 17);
        SetInt(komodo, "mi_TurnAction", 18);
    }
    float Now() const { return AI_EvalFunc_TIMEGet_C(); }
    // On the column by N0, its range 4..8, no network.
    void OnColumn(int32_t side) {
        Put({2.45f, 0.0f, 5.0f});
        Look(komodo, {-1.0f, 0.0f, 0.0f});
        SetObject(komodo, "mo_SpawnNode", node[0]);
        SetFloat(komodo, "mf_ClimbBottom", 4.0f);
        SetFloat(komodo, "mf_ClimbTop", 8.0f);
        SetInt(komodo, "mi_ClimbDirection", side);
    }
    // The manager has to be set up before it is stored in the creature. Without this call the
    // creature knows no other nodes and has no way to jump.
    void WithNetwork() {
        SetUpManager();
        SetObject(komodo, "mo_NodeManager", manager);
        aivars::Ref(InstanceOf(komodo), DrellKomodo_mo_Network) = plat::ToEngineAddress(Network());
    }
};

// The steps build on each other: the direction left by one is the start of the next. The creature
// is at height 5 and the player's point 1 above his feet, so feet at 6 give 7, above it, and feet
// at 2 give 3, below it. Both are about 2 away, well within 3.5, yet a wrong side costs one run
// for the turn before the attack.
TEST_F(KomodoFight, WhenThePlayerChangesSidesItTurnsOnceBeforeItAttacksAgain) {
    OnColumn(-1);
    const struct Step {
        const char* what;
        MATH_tdst_Vector player;  // his point is 1 above his feet
        int32_t action, side, state;
        uint32_t track;
    } steps[] = {
        {"he is above: it turns", {2.8f, 0.0f, 6.0f}, 18, 1, -1, 0},
        {"within 3.5: it attacks", {2.8f, 0.0f, 6.0f}, 15, 1, 3, DrellKomodo_C_Key_trk_Attack},
        {"he is below: it turns", {2.8f, 0.0f, 2.0f}, 18, -1, -1, 0},
        {"again within 3.5", {2.8f, 0.0f, 2.0f}, 15, -1, 3, DrellKomodo_C_Key_trk_Attack},
        {"above and far: it climbs", {2.8f, 0.0f, 10.5f}, 17, 1, -1, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Sub-state -1 and an empty track slot show which runs leave them alone: turning and
        // climbing change only the action and side, while an attack sets both.
        SetInt(komodo, "mi_SubState", -1);
        ClearTrack();
        Place(hero, s.player);
        Run(DrellKomodo_trk_Approach);
        // The step before left it facing down, so the first run only turns it up and the second
        // one climbs. The player's point at 11.5 is out of attack reach but still under the
        // widened limit of 12.
        if (s.action == 17) Run(DrellKomodo_trk_Approach);  // past its turn
        EXPECT_EQ(Action(), s.action);
        EXPECT_EQ(GetInt(komodo, "mi_ClimbDirection"), s.side);
        EXPECT_EQ(GetInt(komodo, "mi_SubState"), s.state);
        EXPECT_EQ(TrackKey(2), s.track);
    }
}

TEST_F(KomodoFight, WithoutAWayToThePlayerItWaitsSevenToTenSeconds) {
    OnColumn(1);
    // Far from the column sideways, and with no network to offer another node, so the approach has
    // nowhere to go and gives up.
    Place(hero, {12.0f, 12.0f, 0.0f});
    Run(DrellKomodo_trk_Approach);
    EXPECT_EQ(GetInt(komodo, "mi_SubState"), 1);
    EXPECT_EQ(Action(), 15);
    EXPECT_FLOAT_EQ(GetFloat(komodo, "mf_TimerStart"), Now());
    // The wait varies, so only its bounds are checked. The climb track then takes over in
    // sub-state 1 with this timer running.
    const float wait = GetFloat(komodo, "mf_TimerDuration");
    EXPECT_GE(wait, 7.0f);
    EXPECT_LE(wait, 10.0f);
    EXPECT_EQ(TrackKey(2), DrellKomodo_C_Key_trk_Climb);
}

// It goes one node at a time: the way is N0, N1, N2 and it takes N1, not the player's node. The
// claim moves at take-off, before it arrives, so N0 is free and N1 taken while it is still in the
// air.
TEST_F(KomodoFight, ItJumpsToTheNextNodeOnTheWayToThePlayersNode) {
    OnColumn(1);
    WithNetwork();
    ClimbNodeManager_fn_SetNodeOccupied(manager, Network(), node[0], 1, komodo);
    // The player by the ladder's node: the way is N0, N1, N2.
    Place(hero, {-3.5f, 0.5f, 0.0f});
    Run(DrellKomodo_trk_Approach);
    EXPECT_EQ(GetObject(komodo, "mo_SpawnNode"), node[1]);
    EXPECT_FALSE(Marked(node[0]));
    EXPECT_TRUE(Marked(node[1]));
    // The occupants table is read as one flat list with ClimbNodeManager_C_Columns entries for
    // each node, so N1's first entry comes right after N0's whole row.
    EXPECT_EQ(GetObject(manager, "maao_Occupants", ClimbNodeManager_C_Columns), komodo);
    EXPECT_EQ(Action(), 14);
    EXPECT_EQ(GetInt(komodo, "mi_SubState"), 5);
    // The take-off time is what the jump track later measures its quarter second from, before it
    // tries to cling.
    EXPECT_FLOAT_EQ(GetFloat(komodo, "mf_LastTryTime"), Now());
    EXPECT_EQ(TrackKey(2), DrellKomodo_C_Key_trk_Jump);
}

TEST_F(KomodoFight, InTheAirItClingsAfterAQuarterSecondButAnyBumpMakesItFall) {
    OnColumn(1);
    WithNetwork();
    SetObject(komodo, "mo_SpawnNode", node[1]);
    ClimbNodeManager_fn_SetNodeOccupied(manager, Network(), node[1], 1, komodo);
    Place(hero, {0.0f, 0.0f, 0.0f});
    SetAction(14);
    // 0.15 from its place beside the column, so the column is within reach from the start. The
    // first run must therefore fail to cling because of the time alone, 0.2 seconds against 0.25.
    Put({2.3f, 0.0f, 7.5f});
    SetFloat(komodo, "mf_LastTryTime", Now() - 0.2f);
    Run(DrellKomodo_trk_Jump);
    EXPECT_EQ(Action(), 14) << "too early to cling";
    EXPECT_NEAR(PositionOf(komodo).x, 2.3f, 1e-5f);
    SetFloat(komodo, "mf_LastTryTime", Now() - 0.3f);
    Run(DrellKomodo_trk_Jump);
    EXPECT_NEAR(PositionOf(komodo).x, 2.45f, 1e-4f) << "beside the column";
    EXPECT_EQ(Action(), 0);
    EXPECT_EQ(GetInt(komodo, "mi_ClimbDirection"), -1) << "the player is below";
    EXPECT_EQ(GetInt(komodo, "mi_SubState"), 2);
    EXPECT_EQ(TrackKey(2), DrellKomodo_C_Key_trk_Approach);
    // A bump in the same frame as a successful cling wins.
    for (uint32_t bump : {128u, 64u}) {
        SCOPED_TRACE(bump);
        // The fall frees the node, so it has to be claimed again in each round; otherwise the
        // check that it is free would prove nothing the second time.
        ClimbNodeManager_fn_SetNodeOccupied(manager, Network(), node[1], 1, komodo);
        ClearTrack();
        // The take-off time still lies more than a quarter second back, so this frame could cling
        // as well. The fall has to override the action, sub-state and track a cling would set.
        Report(bump);
        Run(DrellKomodo_trk_Jump);
        EXPECT_EQ(Action(), 13) << "the fall's transition";
        EXPECT_EQ(AI_EvalFunc_ACTBlendActionGet_C(komodo), 31);
        EXPECT_EQ(GetInt(komodo, "mi_SubState"), 6);
        EXPECT_FALSE(Marked(node[1]));
        EXPECT_EQ(TrackKey(2), DrellKomodo_C_Key_trk_Landed);
        RunFrames(1);
    }
}

// The angle picks the action and its sign the variant: up to 40 degrees gives 5, 60 to 130 gives 7
// or 6, and 150 or more gives the turns 10 or 9. Facing down swaps the signs, so 60 gives 6
// instead of 7. With mode 1, 30 degrees gives 20 and 100 gives 19. During a turn, 30 degrees ends
// it with action 0 and 100 carries it on.
TEST_F(KomodoFight, ItAttacksByThePlayersDirectionAndTurnsWhenHeShowsItHisBack) {
    const struct Case {
        float degrees;  // the player's sight from its forward, about +z
        int32_t side, mode;
        bool turning;  // the current action item has flag 2
        int32_t action;
        bool attack;  // an attack: its hit list starts empty
    } cases[] = {
        {0.0f, 1, 0, false, 5, true},      {40.0f, 1, 0, false, 5, true},    {60.0f, 1, 0, false, 7, true},
        {-60.0f, 1, 0, false, 6, true},    {130.0f, 1, 0, false, 7, true},   {-130.0f, 1, 0, false, 6, true},
        {150.0f, 1, 0, false, 10, false},  {-150.0f, 1, 0, false, 9, false}, {179.0f, 1, 0, false, 10, false},
        {-179.0f, 1, 0, false, 9, false},
        // From above the player the angle runs the other way.
        {60.0f, -1, 0, false, 6, true},    {150.0f, -1, 0, false, 9, false},
        // Its special attacks.
        {100.0f, 1, 1, false, 19, false},  {30.0f, 1, 1, false, 20, true},
        // While it turns.
        {30.0f, 1, 0, true, 0, false},     {-100.0f, 1, 0, true, 9, false},  {100.0f, 1, 0, true, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.degrees << " degrees, side " << c.side << " mode " << c.mode
                                        << (c.turning ? " turning" : ""));
        // The player 0.5 above or below it and 1 away.
        Put({0.0f, 1.0f, c.side == 1 ? 4.5f : 5.5f});
        Look(komodo, {1.0f, 0.0f, 0.0f});
        Place(hero, {0.0f, 0.0f, 4.0f});
        Look(hero, {std::cos(c.degrees * kDegree), std::sin(c.degrees * kDegree), 0.0f});
        SetInt(komodo, "mi_ClimbDirection", c.side);
        SetInt(komodo, "mi_AttackMode", c.mode);
        SetAction(c.turning ? 11 : 1);
        // An attack must empty the list so that it can hit the same victim as the last one did.
        // Turns and action 19 leave the count at 2.
        SetInt(komodo, "mi_HitCount", 2);
        ClearTrack();
        Run(DrellKomodo_trk_Attack);
        EXPECT_EQ(Action(), c.action);
        EXPECT_EQ(GetInt(komodo, "mi_HitCount"), c.attack ? 0 : 2);
        EXPECT_EQ(TrackKey(2), 0u);
    }
}

TEST_F(KomodoFight, ItGoesBackToItsApproachWhenThePlayerLeavesItsSideOrItsReach) {
    const struct Case {
        // Each case breaks one condition only. In the first his point at height 3 is below a
        // creature that faces up at 4.5, though only about 1.8 away; in the second it is on the
        // right side but 4 away in y.
        MATH_tdst_Vector player;
    } cases[] = {{{0.0f, 0.0f, 2.0f}}, {{0.0f, -3.0f, 4.0f}}};
    for (const Case& c : cases) {
        Put({0.0f, 1.0f, 4.5f});
        SetInt(komodo, "mi_ClimbDirection", 1);
        SetInt(komodo, "mi_SubState", 3);
        SetAction(5);
        ClearTrack();
        Place(hero, c.player);
        Run(DrellKomodo_trk_Attack);
        EXPECT_EQ(GetInt(komodo, "mi_SubState"), 2);
        EXPECT_EQ(Action(), 15);
        EXPECT_EQ(TrackKey(2), DrellKomodo_C_Key_trk_Approach);
    }
}

TEST_F(KomodoFight, ItsHitMessageIdDependsOnThePlayersSideAndEachVictimIsHitOnce) {
    SetInt(komodo, "mi_Damage", 7);
    SetObject(komodo, "mo_Bone1", hero);
    for (int32_t side : {1, -1}) {
        SCOPED_TRACE(side);
        Put({0.0f, 5.0f, 1.0f});
        Place(hero, {0.0f, 5.0f, 0.0f});
        AI_EvalFunc_COLZDEActiveSet_C(komodo, 8, 0);
        SetInt(komodo, "mi_ClimbDirection", side);
        // The player stays in the hit list from the round before. Without clearing it, the second
        // side would send him no message at all.
        DrellKomodo_fn_ClearHits(komodo);
        AI_EvalFunc_MSGBoxEmpty_C(hero);
        int32_t hits = -1;
        DrellKomodo_fn_CheckForWeaponCollision(komodo, &hits);
        EXPECT_EQ(hits, 1);
        ASSERT_EQ(AI_EvalFunc_MSGCount_C(hero), 1);
        const AI_Message* m = AI_EvalFunc_MSGGet_C(hero, 0);
        EXPECT_EQ(m->i_Type, 1);
        EXPECT_EQ(m->i_Id, side == 1 ? 16404 : 12308);
        EXPECT_EQ(m->f_Value1, 7.0f);
        EXPECT_EQ(m->pst_Sender.get(), komodo);
        // The same attack does not hit him twice.
        DrellKomodo_fn_CheckForWeaponCollision(komodo, &hits);
        // The answer is the number of victims listed in this attack, not of new hits, so it stays
        // 1 while no second message is sent.
        EXPECT_EQ(hits, 1);
        EXPECT_EQ(AI_EvalFunc_MSGCount_C(hero), 1);
    }
    // With its weapon zone off nothing is hit.
    DrellKomodo_fn_ClearHits(komodo);
    AI_EvalFunc_COLZDEActiveSet_C(komodo, 0, 8);
    AI_EvalFunc_MSGBoxEmpty_C(hero);
    int32_t hits = -1;
    DrellKomodo_fn_CheckForWeaponCollision(komodo, &hits);
    EXPECT_EQ(hits, 0);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(hero), 0);
}

TEST_F(KomodoFight, AFullHitListIsNeverWrittenPastItsEnd) {
    SetObject(komodo, "mo_Bone1", hero);
    Put({0.0f, 5.0f, 1.0f});
    Place(hero, {0.0f, 5.0f, 0.0f});
    AI_EvalFunc_COLZDEActiveSet_C(komodo, 8, 0);
    // The list is filled with nodes, so the player is a new victim who finds no room. If he were
    // already listed, he would be skipped for that reason and the limit would go untested.
    for (int i = 0; i < DrellKomodo_C_HitSlots; ++i) SetObject(komodo, "mk_HitList", node[i], i);
    SetInt(komodo, "mi_HitCount", 3);
    SetInt(komodo, "mi_AttackMode", 5);  // the word after the list
    AI_EvalFunc_MSGBoxEmpty_C(hero);
    int32_t hits = -1;
    DrellKomodo_fn_CheckForWeaponCollision(komodo, &hits);
    EXPECT_EQ(hits, 3);
    // A victim who can't be listed isn't hit either. Sending the message anyway would let the same
    // attack hit him again on the next check.
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(hero), 0);
    EXPECT_EQ(GetInt(komodo, "mi_AttackMode"), 5);
    EXPECT_EQ(Reports(), std::vector<std::string>{"DrellBird->fn_CheckForWeaponCollision : Too many objects hit "
                                                  "during this attack. Ignoring excedent ones"});
}

TEST_F(KomodoFight, ItsRemainsVanishAfterTheirTimeAndTellTheirNotifyObject) {
    SetObject(komodo, "mo_Spawner", column);
    AI_EvalFunc_MSGBoxEnable_C(column);
    // 4443 and 4445 seconds lie on either side of the time the remains are left lying; the first
    // run must send nothing and set no track.
    SetFloat(komodo, "mf_DeathTime", Now() - 4443.0f);
    Run(DrellKomodo_trk_Remains);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(column), 0);
    EXPECT_EQ(TrackKey(2), 0u);
    SetFloat(komodo, "mf_DeathTime", Now() - 4445.0f);
    Run(DrellKomodo_trk_Remains);
    ASSERT_EQ(AI_EvalFunc_MSGCount_C(column), 1);
    EXPECT_EQ(AI_EvalFunc_MSGGet_C(column, 0)->i_Id, 525);
    EXPECT_TRUE(AI_EvalFunc_OBJStatusFlagsGet_C(komodo) & 0x200000);
    EXPECT_EQ(AI_EvalFunc_COLZDEActiveGet_C(komodo), 0);
    // The stamp is renewed because the destroy track counts its 16 seconds from the same field.
    // With the old value, already 4445 seconds back, it would destroy the creature on its first
    // run.
    EXPECT_FLOAT_EQ(GetFloat(komodo, "mf_DeathTime"), Now());
    EXPECT_EQ(TrackKey(2), DrellKomodo_C_Key_trk_Destroy);
}

}  // namespace
