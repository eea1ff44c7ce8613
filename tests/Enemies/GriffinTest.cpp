// The griffin's set-up, its watch of the player (head turn and reactions by
// bearing and distance), the jump to its anchor on the pad press with the
// partner's settings, the partner's binding and the registration.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/AIlayout.h"
#include "GameScripts/Enemies/DrellGriffin.h"
#include "GriffinFixture.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using griffintest::GriffinTest;

// Object variables hold 32-bit engine addresses, so a host pointer must be converted before it is
// compared with a raw word. Null becomes 0, the value of an empty reference.
uint32_t Word(OBJ_tdst_GameObject* o) { return o ? plat::ToEngineAddress(o) : 0u; }

// Reads or writes a variable by its byte offset, for places a test reaches without a name. Nothing
// checks the offset, so it must lie inside the instance's buffer, and the reference must not
// outlive that buffer.
int32_t& RawInt(AI_Instance* instance, int32_t offset) {
    return *reinterpret_cast<int32_t*>(instance->pc_VarsBuffer + offset);
}

// Has no SetUp of its own because its test builds the world without running the set-up track.
class GriffinSetup : public GriffinTest {};

// The data's variable sets place these variables at these offsets (array
// elements right after their one-word headers).
TEST(GriffinLayout, SoundAndAtTheOffsetsTheDataUses) {
    // Comparing with an empty list instead of testing for emptiness makes a failure print the
    // faults themselves.
    EXPECT_EQ(AI_LayoutFaults(DrellGriffin_gst_Layout), std::vector<std::string>{});
    EXPECT_EQ(AI_LayoutFaults(GriffinPartner_gst_Layout), std::vector<std::string>{});
    struct Case {
        const char* name;
        int32_t offset;
    };
    // The layout gives an array's offset at its header, one word before element 0, hence the 184 -
    // 4 and 236 - 4. The numbers fit together: twelve bone references from 184 end at 232, where
    // the header of mk_Weapon stands, and its twelve elements from 236 end at 284, the offset of
    // mk_Partner.
    const Case cases[] = {
        {"mi_CurrentAction", 0}, {"mf_StartTime", 4},       {"mo_Player", 16},         {"mi_PrevAction", 72},
        {"mf_StartTime2", 80},   {"mf_ActionTime", 84},     {"mi_Step", 88},           {"mf_HeadTurn", 136},
        {"mv_HomePoint", 144},   {"mo_Anchor", 156},        {"mv_HomeDirection", 160}, {"mk_WeaponBone", 184 - 4},
        {"mk_Weapon", 236 - 4},  {"mk_Partner", 284},
    };
    for (const Case& c : cases) {
        const AI_tdst_LayoutVar* v = AI_pst_LayoutFind(DrellGriffin_gst_Layout, c.name);
        // Fatal, because the offset is read through the pointer next.
        ASSERT_NE(v, nullptr) << c.name;
        EXPECT_EQ(v->i_Offset, c.offset) << c.name;
    }
    const AI_tdst_LayoutVar* first = AI_pst_LayoutFind(GriffinPartner_gst_Layout, "mk_Griffin");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->i_Offset, 0);
}

TEST_F(GriffinSetup, BindsWeaponsAndBonesSwitchesTheWeaponsOffAndWatches) {
    // The set-up track is left out here so that the test can first put the state wrong and then
    // see the track correct it.
    ASSERT_NO_FATAL_FAILURE(Build({}, false));
    for (int i = 0; i < DrellGriffin_C_Weapons; ++i) {
        // Switches zone 3 (bit 8) on and marks the weapon active, the opposite of what set-up must
        // leave. Without this the checks for zeros below would pass even if the track did nothing.
        AI_EvalFunc_COLZDEActiveSet_C(Weapon(i), 8, 0);
        SetInt(griffin, "mi_WeaponActive", 1, i);
    }
    // Half speed is another value that set-up must replace, here by 1.
    griffin->pst_Extended->f_TimeFactor = 0.5f;
    ASSERT_EQ(RunAs(griffin, DrellGriffin_trk_Init, 1), AI_C_CodeCompiledEnd);
    for (int i = 0; i < DrellGriffin_C_Weapons; ++i) {
        EXPECT_EQ(GetObject(griffin, "mk_Weapon", i), Weapon(i)) << i;
        EXPECT_EQ(GetObject(griffin, "mk_WeaponBone", i), bones[i]) << "bone of weapon " << i;
        EXPECT_EQ(AI_EvalFunc_COLZDEActiveGet_C(Weapon(i)) & 8, 0) << i;
        EXPECT_EQ(GetInt(griffin, "mi_WeaponActive", i), 0) << i;
    }
    EXPECT_EQ(Action(), 2);
    EXPECT_EQ(GetInt(griffin, "mi_CurrentAction"), 2);
    EXPECT_FLOAT_EQ(griffin->pst_Extended->f_TimeFactor, 1.0f);
    // Set-up ran on track 1 but puts the watch on track 2, the track the other tests replace or
    // clear.
    EXPECT_EQ(TrackKey(2), DrellGriffin_C_Key_trk_Watch16);
    MATH_tdst_Vector gravity{};
    AI_EvalFunc_DYNGravityGet_C(griffin, &gravity);
    EXPECT_FLOAT_EQ(gravity.z, -25.0f);
    EXPECT_TRUE(Reports().empty());
}

class GriffinWatch : public GriffinTest {
protected:
    void SetUp() override {
        GriffinTest::SetUp();
        // Home at the origin and facing +Y lets the cases give the player's place directly as an
        // offset: positive x is right, positive y ahead. If the build fails, the test body is not
        // run.
        ASSERT_NO_FATAL_FAILURE(Build({"mv_HomePoint 0 0 0", "mv_HomeDirection 0 1 0"}));
    }
};

// Home point at the origin, home direction +Y: the reaction by the
// player's place, the head turn, and whether the hit list was renewed.
TEST_F(GriffinWatch, ReactionsByBearingAndDistance) {
    struct Case {
        const char* what;
        MATH_tdst_Vector player;
        int32_t action;
        float head;
    };
    // The expected head turn is the angle from the home direction divided by 90 degrees, positive
    // to the left and limited to 1. For (-1, 4) the angle is 14.04 degrees, which gives 0.156; 45
    // degrees gives 0.5; behind, the limit applies. The reaction needs a distance below 5 in three
    // dimensions: (0, 3, 4.5) is 5.41 away, so the griffin rests although the player is 3 away on
    // the ground.
    const Case cases[] = {
        {"straight ahead at 4.9", {0.0f, 4.9f, 0.0f}, 6, 0.0f},
        {"straight ahead at 5", {0.0f, 5.0f, 0.0f}, 2, 0.0f},
        {"ahead, beyond 30 degrees to the right", {3.0f, 3.0f, 0.0f}, 7, -0.5f},
        {"ahead, beyond 30 degrees to the left", {-3.0f, 3.0f, 0.0f}, 8, 0.5f},
        {"within 30 degrees to the left", {-1.0f, 4.0f, 0.0f}, 6, 0.1560f},
        {"behind on the right", {1.0f, -4.5f, 0.0f}, 9, -1.0f},
        {"behind on the left", {-1.0f, -4.5f, 0.0f}, 10, 1.0f},
        {"near on the ground but 5.4 away in three dimensions", {0.0f, 3.0f, 4.5f}, 2, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Action 3 is none of the expected results, so a change is visible and mi_PrevAction has a
        // known value. Setting it directly also replaces an action 6 left by the case before,
        // which the watch itself would have to keep until its animation ends. The variable is set
        // along with the action so that the two agree.
        AI_EvalFunc_ACTActionSet_C(griffin, 3);
        SetInt(griffin, "mi_CurrentAction", 3);
        // A count other than 0 shows whether the list was renewed (0) or kept (3).
        SetInt(griffin, "mi_HitCount", 3);
        Place(hero, c.player);
        RunFrames(1);
        EXPECT_EQ(Action(), c.action);
        EXPECT_EQ(GetInt(griffin, "mi_CurrentAction"), c.action);
        EXPECT_EQ(GetInt(griffin, "mi_PrevAction"), 3);
        EXPECT_NEAR(GetFloat(griffin, "mf_HeadTurn"), c.head, 1e-3f);
        EXPECT_EQ(GetObject(griffin, "mo_Player"), hero);
        // A reaction opens a fresh hit list; the rest action keeps it.
        EXPECT_EQ(GetInt(griffin, "mi_HitCount"), c.action == 2 ? 3 : 0);
    }
}

TEST_F(GriffinWatch, AtRestTheHeadTurnsByTheBlendOfOneSide) {
    struct Case {
        MATH_tdst_Vector player;
        int channel;
        float weight;
    };
    // Both places are about 9.9 away, beyond the reach of the reactions, so the rest action plays.
    // They lie 45 degrees to one side, hence half weight: on the left through channel 2, on the
    // right through channel 1.
    for (const Case& c : {Case{{-7.0f, 7.0f, 0.0f}, 2, 0.5f}, Case{{7.0f, 7.0f, 0.0f}, 1, 0.5f}}) {
        // Clears the weight the first case left, since the second expects 0 on that channel.
        AI_EvalFunc_ANIBlendReset_C(griffin);
        Place(hero, c.player);
        RunFrames(1);
        ASSERT_EQ(GetInt(griffin, "mi_CurrentAction"), 2);
        EXPECT_NEAR(AI_EvalFunc_ANIBlendWeightGet_C(griffin, c.channel), c.weight, 1e-3f) << c.channel;
        // 3 - channel is the other side, 1 for 2 and 2 for 1; it must stay without weight.
        EXPECT_NEAR(AI_EvalFunc_ANIBlendWeightGet_C(griffin, 3 - c.channel), 0.0f, 1e-6f) << 3 - c.channel;
    }
}

TEST_F(GriffinWatch, AnActionThatMayNotBeLeftIsKeptUntilItsAnimationEnds) {
    Place(hero, {0.0f, 3.0f, 0.0f});
    RunFrames(1);
    ASSERT_EQ(Action(), 6);
    Place(hero, {0.0f, 12.0f, 0.0f});
    // Three frames are far fewer than the sixty of the item, so the animation cannot have ended by
    // itself, although the player at 12 already calls for the rest action.
    RunFrames(3);
    EXPECT_EQ(Action(), 6) << "its first item has flag 1";
    ANI_tdst_Layer* layer = ANI_Layer(OBJ_pst_GetAnimData(griffin), 0);
    ASSERT_NE(layer, nullptr);
    // The end of the animation is marked by hand instead of playing the item out. The watch is
    // then run directly, with no frame in between.
    layer->uw_Flags |= ANI_C_LayerEnded;
    ASSERT_EQ(RunAs(griffin, DrellGriffin_trk_Watch16, 2), AI_C_CodeCompiledEnd);
    EXPECT_EQ(Action(), 2);
}

class GriffinJump : public GriffinTest {
protected:
    void SetUp() override {
        GriffinTest::SetUp();
        // A step of 9 makes the return to 0 on the jump visible.
        ASSERT_NO_FATAL_FAILURE(Build({"mv_HomePoint 0 0 0", "mv_HomeDirection 0 1 0", "mi_Step 9"}));
        globals = InstanceOf(global);
    }
    // A frame with pad 0 button 1 up (and the griffin idle), then its press
    // in a frame of this watch track.
    void Press(uint32_t watch) {
        // With track 2 empty the frame with the button up passes without a watch reacting to it.
        // The press is the change from up to held, so this frame is needed before each one, and a
        // wind attack left on the track by an earlier press is removed too.
        SetTrack(2, 0);
        HoldButton(1, false);
        RunFrames(1);
        SetTrack(2, watch);
        HoldButton(1, true);
        RunFrames(1);
    }
    AI_Instance* globals = nullptr;
};

// The pad press moves the griffin beside its anchor from wherever it is,
// 16 or 15 units along -X by the watch track, and starts the wind attack.
TEST_F(GriffinJump, ThePadPressPutsItBesideItsAnchorAndStartsTheWindAttack) {
    struct Case {
        uint32_t watch;
        float offset;
    };
    for (const Case& c : {Case{DrellGriffin_C_Key_trk_Watch16, 16.0f}, Case{DrellGriffin_C_Key_trk_Watch15, 15.0f}}) {
        SCOPED_TRACE(c.offset);
        // Starts away from the goal so that the move can be seen. The anchor stands at (12, 6, 2),
        // so the griffin must land at x = -4 with the 16 watch and x = -3 with the 15 one.
        Place(griffin, {-14.0f, -12.0f, 0.5f});
        SetInt(griffin, "mi_Step", 9);
        // Zone 0 is switched on so that finding it off afterwards means something.
        AI_EvalFunc_COLZDEActiveSet_C(griffin, 1, 0);
        Press(c.watch);
        const MATH_tdst_Vector at = PositionOf(griffin), a = PositionOf(anchor);
        EXPECT_NEAR(at.x, a.x - c.offset, 1e-4f);
        EXPECT_NEAR(at.y, a.y, 1e-4f);
        EXPECT_NEAR(at.z, a.z, 0.05f) << "placed, then at most one step of its fall";
        const MATH_tdst_Vector sight = SightOf(griffin);
        EXPECT_NEAR(sight.x, 1.0f, 1e-4f);
        EXPECT_NEAR(sight.y, 0.0f, 1e-4f);
        EXPECT_EQ(Action(), 4);
        EXPECT_EQ(GetInt(griffin, "mi_CurrentAction"), 4);
        EXPECT_EQ(GetInt(griffin, "mi_Step"), 0);
        // The tolerance covers one frame, 1/60 of a second or about 0.017.
        EXPECT_NEAR(GetFloat(griffin, "mf_StartTime"), AI_EvalFunc_TIMEGet_C(), 0.02f);
        // Compared exactly: both start times must hold the same value, not just close ones.
        EXPECT_EQ(GetFloat(griffin, "mf_StartTime2"), GetFloat(griffin, "mf_StartTime"));
        EXPECT_EQ(AI_EvalFunc_COLZDEActiveGet_C(griffin) & 1, 0) << "zone 0 off";
        EXPECT_EQ(TrackKey(2), DrellGriffin_C_Key_trk_WindAttack);
    }
}

TEST_F(GriffinJump, ItStaysWhileTheButtonIsOnlyHeld) {
    SetTrack(2, 0);
    // The press falls in a frame without a watch. When the watch is set afterwards, the button is
    // already down and there is no change for it to see.
    HoldButton(1, true);
    RunFrames(1);
    const MATH_tdst_Vector before = PositionOf(griffin);
    SetTrack(2, DrellGriffin_C_Key_trk_Watch16);
    RunFrames(2);
    const MATH_tdst_Vector after = PositionOf(griffin);
    EXPECT_NEAR(after.x, before.x, 1e-4f);
    EXPECT_EQ(TrackKey(2), DrellGriffin_C_Key_trk_Watch16);
}

// The bound partner's settings: setting 0 also hands over its value and
// its anchor; another setting only itself.
TEST_F(GriffinJump, ThePartnerHandsItsSettingsOverOnThePress) {
    struct Case {
        int32_t setting;
        int32_t global140, global172;
        bool new_anchor;
    };
    // Both globals start at -5, so -5 in the second case means that the value was not written.
    // Setting 0 must change the anchor before the jump uses it: x becomes -4 - 16 = -20 beside the
    // new anchor, against 12 - 16 = -4 beside the old one.
    for (const Case& c : {Case{0, 0, 77, true}, Case{7, 7, -5, false}}) {
        SCOPED_TRACE(c.setting);
        // The cases share one world, so the anchor the first one replaced is put back.
        SetObject(griffin, "mo_Anchor", anchor);
        RawInt(globals, 140) = -5;
        RawInt(globals, 172) = -5;
        // Binding is run by the partner and writes the griffin's mk_Partner; the press needs that
        // reference to find the settings.
        ASSERT_EQ(RunAs(partner, GriffinPartner_trk_BindGriffin, 0), AI_C_CodeCompiledEnd);
        ASSERT_EQ(GetObject(griffin, "mk_Partner"), partner);
        SetInt(partner, "mi_Setting", c.setting);
        SetInt(partner, "mi_Value", 77);
        Press(DrellGriffin_C_Key_trk_Watch16);
        EXPECT_EQ(RawInt(globals, 140), c.global140);
        EXPECT_EQ(RawInt(globals, 172), c.global172);
        OBJ_tdst_GameObject* beside = c.new_anchor ? anchor2 : anchor;
        EXPECT_EQ(GetObject(griffin, "mo_Anchor"), beside);
        EXPECT_NEAR(PositionOf(griffin).x, PositionOf(beside).x - 16.0f, 1e-4f);
        EXPECT_NEAR(PositionOf(griffin).y, PositionOf(beside).y, 1e-4f);
    }
}

TEST_F(GriffinJump, APartnerNamingAnotherModelWritesNothingThere) {
    AI_Instance* its = InstanceOf(hero);
    // The hero has a different layout, so the word at the offset of mk_Partner belongs to
    // something else there. The marker shows that binding checks the model of the object it is
    // given before it writes.
    RawInt(its, DrellGriffin_mk_Partner) = 0x1234;
    SetObject(partner, "mk_Griffin", hero);
    ASSERT_EQ(RunAs(partner, GriffinPartner_trk_BindGriffin, 0), AI_C_CodeCompiledEnd);
    EXPECT_EQ(RawInt(its, DrellGriffin_mk_Partner), 0x1234);
    EXPECT_EQ(GetReference(griffin, "mk_Partner"), 0u);
}

class GriffinRegister : public GriffinTest {};

TEST_F(GriffinRegister, ListsItsCreatureWithTheDirectorAndInGroupOne) {
    ASSERT_NO_FATAL_FAILURE(Build());
    ASSERT_EQ(RunAs(griffin, DrellGriffin_trk_Register, 0), AI_C_CodeCompiledEnd);
    EXPECT_EQ(GetObject(director, "mk_Enemy0"), creature);
    // The creature must be entered as an enemy and leave the protagonist entry empty.
    EXPECT_EQ(GetReference(director, "mk_Protagonist0"), 0u);
    AI_Instance* r = InstanceOf(registry);
    // The counts are one word per group, so group 1 is 4 bytes after group 0, whose count must
    // stay 0.
    EXPECT_EQ(RawInt(r, Actor_Manager_mi_ActiveCount_Data + 4), 1);
    // Slot 0 of group 1 holds the object as an engine address, hence the comparison with Word.
    EXPECT_EQ(uint32_t(RawInt(r, Actor_Manager_SlotOffset(Actor_Manager_mk_ActiveActors_Data, 1, 0))),
              Word(creature));
    EXPECT_EQ(RawInt(r, Actor_Manager_mi_ActiveCount_Data), 0);
}

}  // namespace
