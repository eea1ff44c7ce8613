// The DrellKomodo on its climbable: where it snaps to and the range it
// climbs in, its action set, when the player is near, the spawn message,
// hits and the fall, the landing and the climb back.

#include <cmath>
#include <string>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Enemies/ClimbNodeManager.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/Enemies/DrellKomodo.h"
#include "KomodoFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

namespace {

using komodotest::KomodoTest;

MATH_tdst_Vector PositionOf(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector p{};
    AI_EvalFunc_OBJPosGet_C(o, &p);
    return p;
}

// The tolerance of 1e-4 absorbs rounding in the snapping math, yet is far below the 0.05 by which
// a snap moves the creature in the column cases, so a missing or unwanted snap still fails.
void ExpectAt(MATH_tdst_Vector got, MATH_tdst_Vector want) {
    EXPECT_NEAR(got.x, want.x, 1e-4f);
    EXPECT_NEAR(got.y, want.y, 1e-4f);
    EXPECT_NEAR(got.z, want.z, 1e-4f);
}

// Gives the tests a built scene and thin wrappers around the script functions. The wrappers call a
// function directly, without its track or message box, so a test sees the effect of that one
// function; tests that need the whole track go through the base class's run helpers instead.
class KomodoClimb : public KomodoTest {
protected:
    void SetUp() override {
        KomodoTest::SetUp();
        // A fatal failure inside Build only returns from Build. The macro makes SetUp return too,
        // and GoogleTest then skips the test body, which would otherwise work on a half-built
        // scene.
        ASSERT_NO_FATAL_FAILURE(Build());
    }
    int32_t Attach() {
        // The script function answers through a pointer with 0 or 1. Starting at -1 makes a
        // function that never writes its answer fail the comparison instead of passing as a plain
        // no.
        int32_t ok = -1;
        DrellKomodo_fn_bAttachToClimbable(komodo, &ok);
        return ok;
    }
    int32_t Near() {
        int32_t near = -1;
        DrellKomodo_fn_bIsPlayerNear(komodo, &near);
        return near;
    }
    // Hands over a type 2 message, the kind that carries a command id. The result is expected to
    // be 0 even for ids that were acted on, so it can't be used to tell whether a message had an
    // effect; check the state it changes.
    void Message(int32_t id, OBJ_tdst_GameObject* sender, OBJ_tdst_GameObject* second) {
        AI_Message m{};
        m.i_Type = 2;
        m.i_Id = id;
        m.pst_Sender = sender;
        m.pst_Object2 = second;
        int32_t handled = -1;
        DrellKomodo_fn_ProcessMessage(komodo, &handled, &m);
        EXPECT_EQ(handled, 0);
    }
    // Hands over a type 1 message with the damage in f_Value1. This only records the hit: life
    // drops later, when DrellKomodo_fn_ApplyHit runs, either called directly or through the climb
    // track.
    void Hurt(float damage) {
        AI_Message m{};
        m.i_Type = 1;
        m.pst_Sender = hero;
        m.f_Value1 = damage;
        int32_t handled = -1;
        DrellKomodo_fn_ProcessHurtMessage(komodo, &handled, &m);
        EXPECT_EQ(handled, 0);
    }
    float Now() const { return AI_EvalFunc_TIMEGet_C(); }
};


TEST_F(KomodoClimb, ItsStartReadiesItForItsSpawn) {
    // The state is spoiled first: another sub-state, an unrelated flag, the weapon zone on and
    // action 5 running. The checks for 0 and for the zone being off then prove that the init track
    // wrote them, not that they were so from the start.
    SetInt(komodo, "mi_SubState", 9);
    SetInt(komodo, "mi_Flags", 0x10);
    AI_EvalFunc_COLZDEActiveSet_C(komodo, 8, 0);
    SetAction(5);
    RunAs(komodo, DrellKomodo_trk_Init);
    EXPECT_EQ(GetInt(komodo, "mi_SubState"), 0);
    // Init adds bit 2 and keeps the bits that were there: 0x10 becomes 0x12. A plain assignment
    // would lose flags set before the track ran.
    EXPECT_EQ(GetInt(komodo, "mi_Flags"), 0x10 | 2);
    EXPECT_FLOAT_EQ(GetFloat(komodo, "mf_TimerStart"), Now());
    EXPECT_FLOAT_EQ(GetFloat(komodo, "mf_TimerDuration"), 1.0f);
    EXPECT_EQ(AI_EvalFunc_COLZDEActiveGet_C(komodo) & 8, 0) << "its weapon zone off";
    EXPECT_EQ(AI_EvalFunc_COLZDEValueGet_C(komodo, 2), 2);
    EXPECT_EQ(AI_EvalFunc_OBJCustomBitsGet_C(komodo) & 2, 2);
    EXPECT_EQ(Action(), 0);
}

TEST_F(KomodoClimb, EachFrameItNotesWhereItIsAndTakesItsMessages) {
    Place(komodo, {1.0f, 2.0f, 3.0f});
    Look(komodo, {0.0f, 1.0f, 0.0f});
    SetVector(komodo, "mv_Reference", {0.0f, 0.0f, 0.0f});
    SetInt(komodo, "mi_Flags", 0);
    // The second argument is the mask to clear, the first the mask to set. The zone starts off so
    // that finding bit 8 set after the frame can only come from message 213.
    AI_EvalFunc_COLZDEActiveSet_C(komodo, 0, 8);
    AI_EvalFunc_MSGBoxEmpty_C(komodo);
    AI_Message hurt{};
    hurt.i_Type = 1;
    hurt.f_Value1 = 3.5f;
    AI_Message on{};
    on.i_Type = 2;
    on.i_Id = 213;
    // Both go into the box before a single frame, so that frame has to empty the whole box and
    // sort by type: the type 1 message becomes a pending hit, the type 2 one switches the weapon
    // zone.
    for (AI_Message* m : {&hurt, &on}) AI_EvalFunc_MSGSend_C(komodo, m);
    RunAs(komodo, DrellKomodo_trk_Frame, 0);
    ExpectAt(GetVector(komodo, "mv_Reference"), {1.0f, 2.0f, 3.0f});
    const MATH_tdst_Vector sight = GetVector(komodo, "mv_Sight");
    EXPECT_NEAR(sight.y, 1.0f, 1e-5f);
    // The frame only marks the hit with flag 1 and stores its damage. Applying it to the life is a
    // separate step, so a hit can wait here until a track handles it.
    EXPECT_EQ(GetInt(komodo, "mi_Flags"), 1) << "the hit is pending";
    EXPECT_FLOAT_EQ(GetFloat(komodo, "mf_Damage"), 3.5f);
    EXPECT_EQ(AI_EvalFunc_COLZDEActiveGet_C(komodo) & 8, 8);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(komodo), 0) << "every message taken";
    // Other types are dropped: this one would turn the weapon zone off.
    AI_Message other{};
    other.i_Type = 7;
    other.i_Id = 214;
    AI_EvalFunc_MSGSend_C(komodo, &other);
    RunAs(komodo, DrellKomodo_trk_Frame, 0);
    EXPECT_EQ(AI_EvalFunc_COLZDEActiveGet_C(komodo) & 8, 8);
    // A message of an unknown type is still removed from the box. If it were left there, it would
    // come up again in later frames.
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(komodo), 0);
}

// The column case shows both rules. The query at x 2.4 is 0.6 from the axis at x 3, and the
// creature ends 0.55 from it, at 2.45. The column reaches from 0 to 12, so taking 4 off each end
// leaves 4 to 8. The ladder, from 0 to 10 with 3 off each end, leaves 3 to 7.
TEST_F(KomodoClimb, ItSnapsBesideAColumnOrOntoALadderAndClimbsWithinItsShortenedRange) {
    const struct Case {
        const char* what;
        MATH_tdst_Vector query;
        int32_t ok;
        MATH_tdst_Vector at;  // where it stands after
        float bottom, top;
        int32_t kind, idle, variant, climb, turn, hurt;
    } cases[] = {
        // 0.55 off the column's axis toward the query point; 4 off each end.
        {"column", {2.4f, 0.0f, 5.0f}, 1, {2.45f, 0.0f, 5.0f}, 4.0f, 8.0f, 1, 15, 16, 17, 18, 21},
        // On the ladder's nearest point; 3 off each end.
        {"ladder", {-2.6f, 0.3f, 4.0f}, 1, {-3.0f, 0.0f, 4.0f}, 3.0f, 7.0f, 0, 0, 1, 2, 4, 8},
        // Nothing within reach: it stays, its set and range as they were.
        {"none", {0.0f, 8.0f, 5.0f}, 0, {0.0f, 8.0f, 5.0f}, -1.0f, -1.0f, -1, -1, -1, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each field gets -1, a value neither climbable would give it. The failing case expects
        // these same values back, which shows that an unsuccessful attach writes none of them, and
        // the ladder case can't pass on leftovers from the column.
        for (const char* v : {"mi_ClimbKind", "mi_IdleAction", "mi_IdleVariantAction", "mi_ClimbAction",
                              "mi_TurnAction", "mi_HurtAction"})
            SetInt(komodo, v, -1);
        SetFloat(komodo, "mf_ClimbBottom", -1.0f);
        SetFloat(komodo, "mf_ClimbTop", -1.0f);
        SetInt(komodo, "mi_ClimbDirection", 1);
        SetAction(0);
        Put(c.query);
        DrellKomodo_fn_DetectClimbable(komodo);
        EXPECT_EQ(Attach(), c.ok);
        ExpectAt(PositionOf(komodo), c.at);
        EXPECT_FLOAT_EQ(GetFloat(komodo, "mf_ClimbBottom"), c.bottom);
        EXPECT_FLOAT_EQ(GetFloat(komodo, "mf_ClimbTop"), c.top);
        EXPECT_EQ(GetInt(komodo, "mi_ClimbKind"), c.kind);
        EXPECT_EQ(GetInt(komodo, "mi_IdleAction"), c.idle);
        EXPECT_EQ(GetInt(komodo, "mi_IdleVariantAction"), c.variant);
        EXPECT_EQ(GetInt(komodo, "mi_ClimbAction"), c.climb);
        EXPECT_EQ(GetInt(komodo, "mi_TurnAction"), c.turn);
        EXPECT_EQ(GetInt(komodo, "mi_HurtAction"), c.hurt);
    }
    // This holds for the case without a climbable too: attaching just answers 0. The complaint
    // about a bad spawn point comes from the handling of the spawn message.
    EXPECT_TRUE(Reports().empty());
}

TEST_F(KomodoClimb, DuringItsTurnItKeepsItsPlaceButStillReadsTheRange) {
    SetInt(komodo, "mi_TurnAction", 18);
    // The running action equals mi_TurnAction, which is what marks the turn. At x 2.4 the creature
    // is 0.05 from its snapped place, so a snap would show, while the answer 1 and the top of 8
    // show that the climbable was found all the same.
    SetAction(18);
    Put({2.4f, 0.0f, 5.0f});
    EXPECT_EQ(Attach(), 1);
    ExpectAt(PositionOf(komodo), {2.4f, 0.0f, 5.0f});
    EXPECT_FLOAT_EQ(GetFloat(komodo, "mf_ClimbTop"), 8.0f);
}

// Nearness to a node is measured sideways only: with the player at height 10.9 and the node at 2
// he still counts, 0.75 away in x, but at 1 away he doesn't. For its own node the climb range 4 to
// 8 is widened by 4 at each end, giving 0 to 12. A height of 10.9 gives 11.9 and passes; 11 gives
// exactly 12 and fails.
TEST_F(KomodoClimb, ThePlayerIsNearByAFreeNodeOrByItsOwnNodeWithinTheWidenedRange) {
    SetFloat(komodo, "mf_ClimbBottom", 4.0f);
    SetFloat(komodo, "mf_ClimbTop", 8.0f);
    SetObject(komodo, "mo_SpawnNode", node[0]);
    const struct Case {
        const char* what;
        bool network;
        MATH_tdst_Vector player;
        bool n2_taken;
        int32_t near;
    } cases[] = {
        // By its own node N0 (2.45, 0, 2): his height + 1 strictly inside 0..12.
        {"own node, low", false, {3.2f, 0.0f, -0.5f}, false, 1},
        {"own node, at the lower bound", false, {3.2f, 0.0f, -1.0f}, false, 0},
        {"own node, high", false, {3.2f, 0.0f, 10.9f}, false, 1},
        {"own node, at the upper bound", false, {3.2f, 0.0f, 11.0f}, false, 0},
        {"1 away from its node", false, {3.45f, 0.0f, 5.0f}, false, 0},
        // By another node of its network, whatever the height.
        {"by the free ladder node", true, {-3.5f, 0.5f, 0.0f}, false, 1},
        {"by the ladder node when taken", true, {-3.5f, 0.5f, 0.0f}, true, 0},
        {"by the ladder node without network", false, {-3.5f, 0.5f, 0.0f}, false, 0},
        // The nearest node is its own: the range decides.
        {"network, own node out of range", true, {2.45f, 0.5f, -1.5f}, false, 0},
        {"network, own node in range", true, {2.45f, 0.5f, 1.0f}, false, 1},
        // Another node of its column is nearest: near at any height.
        {"network, the node above", true, {2.45f, 0.5f, 20.0f}, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The field holds an engine address, with 0 for no network. Without one only its own node
        // counts, so the same player position by the ladder turns from near to not near.
        aivars::Ref(InstanceOf(komodo), DrellKomodo_mo_Network) =
            c.network ? plat::ToEngineAddress(Network()) : 0u;
        // The flag is set or cleared in each case, since the node lives through the whole loop and
        // a taken mark would otherwise carry over into the later cases.
        AI_EvalFunc_OBJExtFlagsSet_C(node[2], c.n2_taken ? 1u : 0u, c.n2_taken ? 0u : 1u);
        Place(hero, c.player);
        EXPECT_EQ(Near(), c.near);
    }
}

// The sender becomes the spawner, to be told of its death later, and the second object its spawn
// node. The node is then claimed in two places that must agree: the mark on the node itself and
// the manager's occupants table.
TEST_F(KomodoClimb, TheSpawnMessageOccupiesItsNodeAndStartsItsClimb) {
    SetUpManager();
    SetObject(komodo, "mo_NodeManager", manager);
    aivars::Ref(InstanceOf(komodo), DrellKomodo_mo_Network) = plat::ToEngineAddress(Network());
    SetInt(komodo, "mi_SubState", 7);
    Put({2.4f, 0.0f, 3.0f});
    Message(550, column, node[0]);
    EXPECT_EQ(GetObject(komodo, "mo_Spawner"), column);
    EXPECT_EQ(GetObject(komodo, "mo_SpawnNode"), node[0]);
    EXPECT_TRUE(Marked(node[0]));
    EXPECT_EQ(GetObject(manager, "maao_Occupants", 0), komodo);
    EXPECT_EQ(GetInt(komodo, "mi_SubState"), 0);
    EXPECT_EQ(Action(), 15) << "the column's idle action";
    EXPECT_EQ(TrackKey(2), DrellKomodo_C_Key_trk_Climb);
    EXPECT_TRUE(Reports().empty());
    // Without node, and away from any climbable: both reported, and it
    // still idles on its climbing track.
    ClearTrack();
    Put({0.0f, 8.0f, 5.0f});
    Message(550, column, nullptr);
    EXPECT_EQ(Reports(), (std::vector<std::string>{"DrellKomodo : Current node is NULL",
                                                   "DrellKomodo : Spawn point is not on a column or ladder."}));
    // Action 15 comes from the action set chosen by the first message: a failed attach leaves the
    // set alone, so the idle action is still the column's.
    EXPECT_EQ(Action(), 15);
    EXPECT_EQ(TrackKey(2), DrellKomodo_C_Key_trk_Climb);
}

TEST_F(KomodoClimb, TheWeaponZoneFollowsItsMessages) {
    Message(213, hero, nullptr);
    EXPECT_TRUE(AI_EvalFunc_COLZDEActiveGet_C(komodo) & 8);
    Message(214, hero, nullptr);
    EXPECT_FALSE(AI_EvalFunc_COLZDEActiveGet_C(komodo) & 8);
}

TEST_F(KomodoClimb, AHitHurtsUntilItsLifeEndsThenItFallsAndFreesItsNode) {
    SetUpManager();
    SetObject(komodo, "mo_NodeManager", manager);
    aivars::Ref(InstanceOf(komodo), DrellKomodo_mo_Network) = plat::ToEngineAddress(Network());
    SetObject(komodo, "mo_SpawnNode", node[0]);
    // The node is claimed through the manager, not by setting its flag, so that the mark and the
    // occupants entry both exist and the fall can be seen to clear both.
    ClimbNodeManager_fn_SetNodeOccupied(manager, Network(), node[0], 1, komodo);
    SetFloat(komodo, "mf_Life", 10.0f);
    SetInt(komodo, "mi_HurtAction", 21);
    SetInt(komodo, "mi_ClimbDirection", -1);
    SetVector(komodo, "mv_Reference", {2.45f, 0.0f, 6.0f});
    // Nothing pending: nothing happens.
    DrellKomodo_fn_ApplyHit(komodo);
    EXPECT_FLOAT_EQ(GetFloat(komodo, "mf_Life"), 10.0f);
    // A second hit before the first is applied replaces its damage.
    Hurt(9.0f);
    Hurt(4.0f);
    DrellKomodo_fn_ApplyHit(komodo);
    // Only the latest damage counts: 10 - 4 = 6. Keeping the first hit would leave 1, and adding
    // the two up would end its life here.
    EXPECT_FLOAT_EQ(GetFloat(komodo, "mf_Life"), 6.0f);
    EXPECT_EQ(Action(), 21);
    EXPECT_EQ(GetInt(komodo, "mi_Flags") & 1, 0);
    EXPECT_TRUE(Marked(node[0]));
    // The last one: it lets go.
    Hurt(6.0f);
    // Sets the opposite of what the fall must produce: zone 2 on and zone 0 off. The check
    // afterwards masks with 5, which covers just these two zones.
    AI_EvalFunc_COLZDEActiveSet_C(komodo, 4, 1);
    Run(DrellKomodo_trk_Climb);
    // Action 31 through its transition, 12 for a creature facing down.
    EXPECT_EQ(Action(), 12);
    // While a transition plays, the current action is the transition and the blend action holds
    // the one that follows. Both are checked, as either alone would miss a wrong transition or a
    // wrong target.
    EXPECT_EQ(AI_EvalFunc_ACTBlendActionGet_C(komodo), 31);
    EXPECT_FALSE(Marked(node[0]));
    EXPECT_EQ(GetObject(manager, "maao_Occupants", 0), nullptr);
    // The rest position is taken from mv_Reference at the moment it lets go. It must be kept
    // before the fall moves the creature, because the climb back ends there.
    ExpectAt(GetVector(komodo, "mv_RestPosition"), {2.45f, 0.0f, 6.0f});
    EXPECT_EQ(GetInt(komodo, "mi_ClimbDirection"), 1);
    EXPECT_EQ(AI_EvalFunc_COLZDEActiveGet_C(komodo) & 5, 1) << "zone 0 active, zone 2 not";
    EXPECT_EQ(TrackKey(2), DrellKomodo_C_Key_trk_Landed);
}

TEST_F(KomodoClimb, OnTheGroundItJoinsTheFightAndClimbsBackFiveSecondsLaterWithThirtyLife) {
    OBJ_tdst_GameObject* registry = Object(Actor_Manager_C_ObjectKey);
    SetVector(komodo, "mv_RestPosition", {2.45f, 0.0f, 6.0f});
    Put({2.0f, 1.0f, 0.0f});
    // A life below zero tells setting from adding: the climb back gives exactly 30, where adding
    // 30 would give 28.
    SetFloat(komodo, "mf_Life", -2.0f);
    SetInt(komodo, "mi_IdleAction", 15);
    SetInt(komodo, "mi_Flags", 2 | 8);
    SetAction(31);
    // Still in the air.
    Run(DrellKomodo_trk_Landed);
    EXPECT_EQ(Action(), 31);
    // On the ground.
    Report(64);
    // The time is read before the track runs, since mf_DeathTime has to be the moment of landing.
    // The wait on the ground is counted from that stamp.
    const float landed = Now();
    Run(DrellKomodo_trk_Landed);
    EXPECT_EQ(Action(), 32);
    EXPECT_EQ(GetInt(komodo, "mi_SubState"), 7);
    EXPECT_FLOAT_EQ(GetFloat(komodo, "mf_DeathTime"), landed);
    EXPECT_EQ(GetInt(registry, "mi_ActiveCount", 1), 1);
    EXPECT_EQ(GetObject(registry, "mk_ActiveActors", 50), komodo);
    EXPECT_EQ(TrackKey(2), DrellKomodo_C_Key_trk_Revive);
    // 4.9 s on it lies there; at 5 s it climbs back unless a retrieve is asked.
    SetFloat(komodo, "mf_DeathTime", Now() - 4.9f);
    Run(DrellKomodo_trk_Revive);
    EXPECT_EQ(Action(), 32);
    SetFloat(komodo, "mf_DeathTime", Now() - 5.01f);
    // The time is already up here, so only flag 4 holds it down. With the flag gone, the next run
    // starts action 33 without any further wait.
    SetInt(komodo, "mi_Flags", 2 | 4);
    Run(DrellKomodo_trk_Revive);
    EXPECT_EQ(Action(), 32) << "a retrieve is requested";
    SetInt(komodo, "mi_Flags", 2);
    Run(DrellKomodo_trk_Revive);
    EXPECT_EQ(Action(), 33);
    // Past frame 10 of the climb back it is marked; at its end it is back.
    AI_EvalFunc_ANIFrameSet_C(komodo, 0, 12.0f, 3);
    Run(DrellKomodo_trk_Revive);
    EXPECT_EQ(GetInt(komodo, "mi_Flags") & 8, 8);
    EXPECT_EQ(TrackKey(2), DrellKomodo_C_Key_trk_Revive);
    EndAnimation();
    Run(DrellKomodo_trk_Revive);
    EXPECT_FLOAT_EQ(GetFloat(komodo, "mf_Life"), 30.0f);
    ExpectAt(PositionOf(komodo), {2.45f, 0.0f, 6.0f});
    EXPECT_EQ(GetInt(komodo, "mi_SubState"), 0);
    EXPECT_EQ(GetInt(komodo, "mi_Flags") & (2 | 8), 0);
    EXPECT_EQ(Action(), 15);
    EXPECT_EQ(GetInt(registry, "mi_ActiveCount", 1), 0) << "out of the fight";
    EXPECT_EQ(TrackKey(2), DrellKomodo_C_Key_trk_Climb);
}

TEST_F(KomodoClimb, AskedToDieItPlaysItsDeathThenHidesTellsItsSpawnerAndIsDestroyedLater) {
    SetObject(komodo, "mo_Spawner", column);
    // The spawner's box has to be enabled before the death, so that the message it is sent can be
    // counted and read.
    AI_EvalFunc_MSGBoxEnable_C(column);
    // Flag 0x10 is the request to die. The revive track answers it by starting the death action
    // and moving on to the die track, with no wait on the ground first.
    SetInt(komodo, "mi_Flags", 0x10);
    Run(DrellKomodo_trk_Revive);
    EXPECT_EQ(GetInt(komodo, "mi_SubState"), 8);
    EXPECT_EQ(Action(), 34);
    EXPECT_EQ(TrackKey(2), DrellKomodo_C_Key_trk_Die);
    Run(DrellKomodo_trk_Die);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(column), 0) << "not before the animation ends";
    EndAnimation();
    Run(DrellKomodo_trk_Die);
    // Fatal on purpose: the lines below read message 0, which isn't there when the count is 0.
    ASSERT_EQ(AI_EvalFunc_MSGCount_C(column), 1);
    const AI_Message* m = AI_EvalFunc_MSGGet_C(column, 0);
    EXPECT_EQ(m->i_Type, 2);
    EXPECT_EQ(m->i_Id, 525);
    EXPECT_EQ(m->pst_Sender.get(), komodo);
    EXPECT_TRUE(AI_EvalFunc_OBJStatusFlagsGet_C(komodo) & 0x200000);
    EXPECT_EQ(GetInt(komodo, "mi_SubState"), 9);
    EXPECT_EQ(TrackKey(2), DrellKomodo_C_Key_trk_Destroy);
    // 15.9 and 16.1 lie on either side of a 16 second limit counted from mf_DeathTime. The first
    // run must leave the creature alone, the second must deactivate it.
    SetFloat(komodo, "mf_DeathTime", Now() - 15.9f);
    Run(DrellKomodo_trk_Destroy);
    // A loaded creature is destroyed by its deactivation.
    constexpr uint32_t kDeactivated = 0x400000;
    EXPECT_FALSE(AI_EvalFunc_OBJStatusFlagsGet_C(komodo) & kDeactivated);
    SetFloat(komodo, "mf_DeathTime", Now() - 16.1f);
    Run(DrellKomodo_trk_Destroy);
    EXPECT_TRUE(AI_EvalFunc_OBJStatusFlagsGet_C(komodo) & kDeactivated);
}

TEST_F(KomodoClimb, ItsClimbTrackSendsItAfterANearPlayer) {
    SetObject(komodo, "mo_SpawnNode", node[0]);
    SetFloat(komodo, "mf_ClimbBottom", 4.0f);
    SetFloat(komodo, "mf_ClimbTop", 8.0f);
    SetFloat(komodo, "mf_TimerStart", Now());
    // A timer of 100 seconds started just now can't run out during the test, so a change of
    // sub-state can only come from the player being near.
    SetFloat(komodo, "mf_TimerDuration", 100.0f);
    SetInt(komodo, "mi_SubState", 1);
    // The player far: it stays.
    Run(DrellKomodo_trk_Climb);
    EXPECT_EQ(GetInt(komodo, "mi_SubState"), 1);
    EXPECT_EQ(TrackKey(2), 0u);
    // While an action that plays out runs, it does not look.
    Place(hero, {2.8f, 0.0f, 4.0f});
    SetAction(12);
    Run(DrellKomodo_trk_Climb);
    EXPECT_EQ(TrackKey(2), 0u);
    SetAction(0);
    Run(DrellKomodo_trk_Climb);
    EXPECT_EQ(GetInt(komodo, "mi_SubState"), 2);
    EXPECT_EQ(TrackKey(2), DrellKomodo_C_Key_trk_Approach);
}

// The sign of target minus height gives the wanted direction, compared with mi_ClimbDirection.
// From height 5 to 3 while facing up, the turn action starts and the direction becomes -1 at once,
// not when the turn ends. At the target height it idles, returns to sub-state 1 and keeps its
// direction.
TEST_F(KomodoClimb, ClimbingItHeadsForItsTargetHeightTurningFirstWhenItFacesAway) {
    SetInt(komodo, "mi_ClimbAction", 17);
    SetInt(komodo, "mi_TurnAction", 18);
    SetInt(komodo, "mi_IdleAction", 15);
    SetFloat(komodo, "mf_TimerStart", Now());
    SetFloat(komodo, "mf_TimerDuration", 100.0f);
    const struct Case {
        float target;
        int32_t direction;
        int32_t action, direction_after, state_after;
    } cases[] = {
        {7.0f, 1, 17, 1, 2},   // up and facing up: climbs
        {7.0f, -1, 18, 1, 2},  // up but facing down: turns
        {3.0f, 1, 18, -1, 2},
        {5.0f, -1, 15, -1, 1},  // there: idles
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "to " << c.target << " facing " << c.direction);
        SetAction(0);
        Put({2.45f, 0.0f, 5.0f});
        SetInt(komodo, "mi_SubState", 2);
        SetFloat(komodo, "mf_TargetHeight", c.target);
        SetInt(komodo, "mi_ClimbDirection", c.direction);
        Run(DrellKomodo_trk_Climb);
        EXPECT_EQ(Action(), c.action);
        EXPECT_EQ(GetInt(komodo, "mi_ClimbDirection"), c.direction_after);
        EXPECT_EQ(GetInt(komodo, "mi_SubState"), c.state_after);
    }
}

// Behaviour state 9 is the player clinging. Flag 2 goes on as body zone 0 goes off, and the next
// call with him in another state undoes both, so the function has to keep being called for the
// body to come back.
TEST_F(KomodoClimb, ItTurnsOffItsBodyWhileThePlayerClings) {
    SetInt(komodo, "mi_Flags", 0);
    AI_EvalFunc_COLZDEActiveSet_C(komodo, 1, 0);
    SetInt(hero, "mi_BehaviourState", 9);
    DrellKomodo_fn_UpdatePlayerContact(komodo);
    EXPECT_EQ(GetInt(komodo, "mi_Flags"), 2);
    EXPECT_EQ(AI_EvalFunc_COLZDEActiveGet_C(komodo) & 1, 0);
    SetInt(hero, "mi_BehaviourState", 0);
    DrellKomodo_fn_UpdatePlayerContact(komodo);
    EXPECT_EQ(GetInt(komodo, "mi_Flags"), 0);
    EXPECT_EQ(AI_EvalFunc_COLZDEActiveGet_C(komodo) & 1, 1);
}

}  // namespace
