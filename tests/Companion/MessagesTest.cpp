// The companion's message box: commands, remarks near the player, the holds
// of a cinematic, hurt messages and her death.

#include <gtest/gtest.h>

#include "Companion/CompanionFixture.h"
#include "GameScripts/GameFlow/Sector_Manager.h"
#include "GameScripts/AIlayout.h"
#include "GameScripts/Companion/NALlife.h"
#include "GameScripts/Companion/NALmessages.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

namespace {

using companiontest::CompanionTest;
using companiontest::World;

// Only the upkeep track is running, so a frame handles her messages without a main track moving
// her or choosing actions in between. A track seen at index 2 was put there by the test or by the
// message.
class Messages : public CompanionTest {
protected:
    void TearDown() override {
        AI_gppst_TestModelLayouts = nullptr;
        CompanionTest::TearDown();
    }
    // A test may pass a world with other fields set, but the tracks and the number of orders are
    // overwritten here.
    void Start(World w = {}) {
        w.tracks = {0, 0, 0, 0, Nalith_C_Key_trk_Upkeep};
        w.orders = 0;
        Build(w);
    }
};

TEST_F(Messages, TheBoxIsEmptiedNewestFirst) {
    Start();
    // Follow the target, then go to the camera: the newer is handled first,
    // so the older one decides.
    Send(2, 301, target);
    Send(2, 300, camera);
    RunFrames(1);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(her), 0);
    // Handled in the order of sending, the camera would be the destination. The target proves that
    // the follow command came last, and one frame emptied the whole box.
    EXPECT_EQ(GetObject(her, "mk_Destination"), target);
    EXPECT_NE(GetInt(her, "mi_Flags") & Nalith_C_Flag_Following, 0);
}

// The camera is no interaction object, so it is reported and not stored. The go-to itself still
// stands, with its destination and forced run.
TEST_F(Messages, GoToTheSenderWithForcedRunAndInteraction) {
    Start();
    Send(2, 300, target, camera, 1000);
    RunFrames(1);
    EXPECT_EQ(GetObject(her, "mk_Destination"), target);
    EXPECT_NE(GetInt(her, "mi_Flags") & Nalith_C_Flag_ForcedRun, 0);
    EXPECT_EQ(GetReference(her, "mk_Interaction"), 0u);
    EXPECT_TRUE(Reported("Nalith : Unknow interaction type"));
}

TEST_F(Messages, PlayerEventsTwiceWithin30SecondsClearTheRemarks) {
    World w;
    // This gives her a collision that a sight ray can meet. Without it the first remark would be
    // held back for want of a line of sight.
    w.cob = true;
    Start(w);
    SetObject(her, "mk_Destination", player);
    SetInt(her, "mi_Flags", Nalith_C_Flag_Following);
    // The clock is taken past the 30 s window before the first event comes.
    RunFrames(60 * 31);
    Send(2, 330, player);
    RunFrames(1);
    const float first = GetFloat(her, "mf_PlayerRemarkFirst");
    EXPECT_NE(first, 0.0f);
    EXPECT_TRUE(TakeTalk()) << "line 13 said";
    RunFrames(60);
    Send(2, 330, player);
    RunFrames(1);
    // Zero means that no remark is noted, so after the pair the next event counts as a first one
    // again.
    EXPECT_EQ(GetFloat(her, "mf_PlayerRemarkFirst"), 0.0f);
    EXPECT_EQ(GetFloat(her, "mf_PlayerRemarkLast"), 0.0f);
    EXPECT_FALSE(TakeTalk()) << "nothing said the second time";
    // And again within 30 s of the first: both cleared once more.
    Send(2, 330, player);
    RunFrames(1);
    EXPECT_NE(GetFloat(her, "mf_PlayerRemarkLast"), 0.0f);
    RunFrames(30);
    Send(2, 330, player);
    RunFrames(1);
    EXPECT_EQ(GetFloat(her, "mf_PlayerRemarkFirst"), 0.0f);
    EXPECT_EQ(GetFloat(her, "mf_PlayerRemarkLast"), 0.0f);
}

// Objects of the talk-partner model (a model of the test's own, under
// that model's key).
const AI_tdst_LayoutVar kPartnerVars[] = {{"mi_Unused", 0, AI_LayoutType::Int}};
const AI_tdst_ModelLayout kPartner = {"TalkPartner", Nalith_C_Model_TalkPartner, 4, kPartnerVars};
const AI_tdst_ModelLayout* const kTestLayouts[] = {&kPartner, nullptr};

TEST_F(Messages, ATalkPartnerMakesBothSpeakWithoutLineOfSight) {
    // The list has to be set before Start builds the world, because the partner's layout is found
    // through it.
    AI_gppst_TestModelLayouts = kTestLayouts;
    scriptmodel::ModelObject partner;
    partner.name = "Partner";
    partner.layout = "TalkPartner";
    partner.position = {-3.0f, 3.0f, 0.0f};
    Add(partner);
    Start();
    OBJ_tdst_GameObject* other = Object("Partner");
    // No line of sight to the player: she has no collision a ray meets.
    Send(2, 338, target, other);
    RunFrames(1);
    EXPECT_TRUE(TakeTalk());
    EXPECT_EQ(GetFloat(her, "mf_EventTimes", 1), 0.0f) << "the exchange is not a counted event";
    // Another object: a counted event, and no remark without line of sight.
    Send(2, 338, target, camera);
    RunFrames(1);
    EXPECT_FALSE(TakeTalk());
    EXPECT_GT(GetFloat(her, "mf_EventTimes", 1), 0.0f);
}

// Life must stay at the full 5 and no destination may appear: the message type decides who handles
// an id, even where the number is also that of a command.
TEST_F(Messages, UnhandledHurtIsNotPassedOn) {
    Start();
    // Type 1 with id 300: not a hurt she handles; it must not act as a go-to.
    Send(1, 300, target);
    RunFrames(1);
    EXPECT_EQ(GetReference(her, "mk_Destination"), 0u);
    EXPECT_EQ(GetInt(her, "mi_Life"), 5);
}

// Two messages, 2 and 8, are needed together to hold her, and both are taken in the same frame.
// Her combat track is removed, and the release gives her the main track in its place, not the
// combat track she had.
TEST_F(Messages, HeldByACinematicAndReleased) {
    Start();
    SetInt(her, "mi_Active", 1);
    PutTrack(2, Nalith_C_Key_trk_Combat);
    Send(7, 2, camera);
    Send(7, 8, camera);
    RunFrames(1);
    EXPECT_EQ(GetInt(her, "mi_State"), 6);
    EXPECT_EQ(GetInt(her, "mi_SubState"), 6000);
    EXPECT_EQ(TrackOf(2), nullptr);
    EXPECT_EQ(GetInt(her, "mi_GrabCount"), 1);
    Send(7, 3, camera);
    RunFrames(1);
    EXPECT_EQ(GetInt(her, "mi_State"), 1);
    EXPECT_EQ(TrackOf(2), Fn(Nalith_C_Key_trk_Main));
    EXPECT_EQ(GetInt(her, "mi_GrabCount"), 0);
    // One half alone does not hold her.
    Send(7, 2, camera);
    RunFrames(1);
    // Message 2 without its partner leaves her in state 1, where the release had put her.
    EXPECT_EQ(GetInt(her, "mi_State"), 1);
}

// The reset brings her back even from state 4, with full life and the main track. Leaving play
// then stops tracks 2 and 3 and drops her combat target.
TEST_F(Messages, ResetAndLeavePlay) {
    Start();
    SetInt(her, "mi_Life", 1);
    SetInt(her, "mi_State", 4);
    Send(2, 110, camera);
    RunFrames(1);
    EXPECT_EQ(GetInt(her, "mi_Life"), 5);
    EXPECT_EQ(GetInt(her, "mi_State"), 1);
    EXPECT_EQ(TrackOf(2), Fn(Nalith_C_Key_trk_Main));
    SetObject(her, "mk_CombatTarget", target);
    // Checked before she leaves, so that the count of 0 below proves that she was taken out and
    // not that she was never entered.
    ASSERT_EQ(GetInt(Object(Nalith_C_Obj_SectorManager), "mi_ActorCount"), 1) << "registered at start";
    Send(2, 111, camera);
    RunFrames(1);
    EXPECT_EQ(TrackOf(2), nullptr);
    EXPECT_EQ(TrackOf(3), nullptr);
    EXPECT_EQ(GetReference(her, "mk_CombatTarget"), 0u);
    EXPECT_EQ(GetInt(Object(Nalith_C_Obj_SectorManager), "mi_ActorCount"), 0) << "she left the sectors";
}

class Hits : public CompanionTest {
protected:
    void Start(World w = {}) {
        w.tracks = {0, 0, 0, 0, Nalith_C_Key_trk_Upkeep};
        w.orders = 0;
        // Reactions are off by default, so no hit is dodged and each one counts. The dodge tests
        // switch them on themselves.
        w.values = {"mi_ReactionsEnabled 0"};
        Build(w);
    }
    // A hit of kind 4, sub-kind 1.
    void Hit(OBJ_tdst_GameObject* from) {
        // The id packs both numbers: 0x14 has the kind 4 in its low four bits and the sub-kind 1
        // above them.
        Send(1, 0x14, from);
        RunFrames(1);
    }
};

// Two hits leave her out of the fight, and the third makes the player her combat target. Each
// costs one life, so 5 goes down to 2.
TEST_F(Hits, TheThirdHitByThePlayerTurnsHerOnHim) {
    Start();
    Hit(player);
    Hit(player);
    EXPECT_NE(TrackOf(2), Fn(Nalith_C_Key_trk_Combat));
    EXPECT_NE(GetInt(her, "mi_State"), 5);
    Hit(player);
    // She joins the fight waiting (action 79, sub-state 5005).
    EXPECT_EQ(TrackOf(2), Fn(Nalith_C_Key_trk_Combat));
    EXPECT_EQ(GetInt(her, "mi_State"), 5);
    EXPECT_EQ(GetObject(her, "mk_CombatTarget"), player);
    EXPECT_EQ(GetInt(her, "mi_Life"), 2);
}

// Zero life is still alive: only a hit taken at zero kills her. The camera is told of the death
// once, whether a further hit or a direct call to Nalith_fn_Die follows.
TEST_F(Hits, LifeOneLeavesZeroThenTheNextKills) {
    Start();
    SetInt(her, "mi_Life", 1);
    Hit(target);
    EXPECT_EQ(GetInt(her, "mi_Life"), 0);
    EXPECT_NE(GetInt(her, "mi_State"), 4);
    Hit(target);
    EXPECT_EQ(GetInt(her, "mi_State"), 4);
    EXPECT_EQ(Action(), 75);
    EXPECT_EQ(Waiting(camera, 120), 1);
    // Dead: another hit or death sends nothing more.
    Hit(target);
    Nalith_fn_Die(her, 75);
    EXPECT_EQ(Waiting(camera, 120), 1);
}

// She faces +y, so -x is her left and +x her right. Front and back share action 33, the left gives
// 34 and the right 35.
TEST_F(Hits, HitActionBySide) {
    Start();
    const struct {
        MATH_tdst_Vector from;
        int action;
    } cases[] = {
        {{0.0f, 3.0f, 0.0f}, 33}, {{0.0f, -3.0f, 0.0f}, 33}, {{-3.0f, 0.5f, 0.0f}, 34}, {{3.0f, 0.5f, 0.0f}, 35},
    };
    const MATH_tdst_Vector sight{0.0f, 1.0f, 0.0f}, up{0.0f, 0.0f, 1.0f};
    for (const auto& c : cases) {
        SetInt(her, "mi_Life", 5);
        // Her sight is set again before each hit, because the sides are judged from it and the hit
        // before may have turned her.
        AI_EvalFunc_OBJSightBankingSet_C(her, &sight, &up);
        Place(target, c.from);
        Hit(target);
        EXPECT_EQ(Action(), c.action) << c.from.x << " " << c.from.y;
        EXPECT_EQ(GetInt(her, "mi_Life"), 4);
    }
}

// The test does not fix which hits are dodged; it asks only that both outcomes occur within
// twelve. Life is put back to 3 each time, so 3 means dodged and 2 means hit, and either way the
// sub-state is 5006.
TEST_F(Hits, ADodgeCostsNoLife) {
    Start();
    SetInt(her, "mi_ReactionsEnabled", 1);
    int dodges = 0, taken = 0;
    for (int i = 0; i < 12; ++i) {
        SetInt(her, "mi_Life", 3);
        Hit(target);
        const int a = Action();
        if (a >= 71 && a <= 73) {
            ++dodges;
            EXPECT_EQ(GetInt(her, "mi_Life"), 3);
        } else {
            ++taken;
            EXPECT_EQ(GetInt(her, "mi_Life"), 2);
        }
        EXPECT_EQ(GetInt(her, "mi_SubState"), 5006);
    }
    EXPECT_GT(dodges, 0);
    EXPECT_GT(taken, 0);
}

// Walls behind her and on both sides: no dodge can be made, and a hit that
// would have been dodged costs nothing.
TEST_F(Hits, WithEveryDodgeBlockedADodgedHitCostsNothing) {
    const struct {
        const char* name;
        MATH_tdst_Vector min, max;
    } walls[] = {
        {"Behind", {2.0f, -2.0f, 0.0f}, {6.0f, -1.6f, 3.0f}},
        {"Left", {1.8f, -2.0f, 0.0f}, {2.2f, 2.0f, 3.0f}},
    };
    uint32_t key = 0x0B1C0100u;
    for (const auto& w : walls) {
        // The walls are added before Start, since that builds the world. With her at (4, 0), one
        // ends 1.6 m behind her and the other 1.8 m to her left.
        scriptmodel::ModelObject o;
        o.name = w.name;
        o.layout = "NalithOrder";
        o.fields = AddCob(key, w.min, w.max, {});
        key += 2;
        Add(o);
    }
    Start();
    // Facing +y at x = 4: the fixture's wall (x 5..6) on her right.
    Place(her, {4.0f, 0.0f, 0.0f});
    const MATH_tdst_Vector sight{0.0f, 1.0f, 0.0f}, up{0.0f, 0.0f, 1.0f};
    AI_EvalFunc_OBJSightBankingSet_C(her, &sight, &up);
    SetInt(her, "mi_ReactionsEnabled", 1);
    int kept = 0, taken = 0;
    for (int i = 0; i < 12; ++i) {
        SetInt(her, "mi_Life", 3);
        // Action 1 is set before every hit, so finding it unchanged shows that a hit which cost
        // nothing also started no reaction.
        AI_EvalFunc_ACTActionSet_C(her, 1);
        Hit(target);
        const int a = Action();
        EXPECT_FALSE(a >= 71 && a <= 73) << "no way to dodge";
        if (GetInt(her, "mi_Life") == 3) {
            ++kept;
            EXPECT_EQ(a, 1);
        } else {
            ++taken;
        }
    }
    EXPECT_GT(kept, 0);
    EXPECT_GT(taken, 0);
}

// Five seconds are 300 frames: after 295 the menu must still be closed, and after 305 it is open
// and the dead track has ended itself.
TEST_F(Hits, TheMenuOpensFiveSecondsAfterDeath) {
    Start();
    PutTrack(2, Nalith_C_Key_trk_Main);
    Nalith_fn_Die(her, 75);
    EXPECT_EQ(TrackOf(2), Fn(Nalith_C_Key_trk_Dead));
    OBJ_tdst_GameObject* menus = Object(companiontest::kMenuKey);
    RunFrames(60 * 5 - 5);
    EXPECT_EQ(GetInt(menus, "mb_RestartMenu"), 0);
    RunFrames(10);
    EXPECT_EQ(GetInt(menus, "mb_RestartMenu"), 1) << "the restart menu";
    EXPECT_EQ(GetInt(menus, "mb_MenuOpen"), 1);
    EXPECT_EQ(TrackOf(2), nullptr);
}

TEST_F(Hits, SubKindTwelveKillsAtOnce) {
    Start();
    // 0xC1 is sub-kind 12 with kind 1, packed as in Hit.
    Send(1, 0xC1, target);
    RunFrames(1);
    EXPECT_EQ(GetInt(her, "mi_State"), 4);
    ASSERT_EQ(Waiting(camera, 120), 1);
    EXPECT_EQ(AI_EvalFunc_MSGGet_C(camera, 0)->i_Id, 1) << "a death of kind -2";
    // Her life is not counted down on this way to death, so it still reads 5 although she is dead.
    EXPECT_EQ(GetInt(her, "mi_Life"), 5);
}

}  // namespace
