// The tracks around a held object: the anchor callback that keeps the hero
// at a pushed box's edge, the clearing of the held object, the run started
// at the end of an animation, and the trigger that sends him to walk to an
// object.

#include <cmath>
#include <limits>

#include "GameScripts/AIlayout.h"
#include "GameScripts/Hero/TarvoPushPull.h"
#include "Hero/AirFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using T = AI_LayoutType;
// Two object references of four bytes each at offsets 0 and 4, which is where the layout's size of
// 8 comes from. A field added here needs that size raised too.
const AI_tdst_LayoutVar kTriggerVars[] = {{"mo_WalkToTarget", 0, T::Object}, {"mo_NotifyTarget", 4, T::Object}};
// The trigger object picks this layout by its name, and its key is 0.
const AI_tdst_ModelLayout kTriggerLayout = {"TestWalkToObjectTrigger", 0, 8, kTriggerVars};
// The trigger's layout beside the hero fixture's own test layouts.
const AI_tdst_ModelLayout* g_layouts[3] = {&kTriggerLayout, nullptr, nullptr};

constexpr uint32_t kAnchor = Tarvo_C_Key_trk_AnchorToHeldObject;
constexpr uint32_t kRunAtEnd = Tarvo_C_Key_trk_RunAtAnimationEnd;
constexpr uint32_t kClear = Tarvo_C_Key_trk_ClearHeldObject;
const MATH_tdst_Vector kNorth{0.0f, 1.0f, 0.0f};
const MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};

// Shared helpers for the tests below. Each test puts a track on the hero's track 2, runs whole
// frames, and then reads his script variables, his position and whatever track 2 holds afterwards.
class HeldObjectTracks : public heroair::HeroTest {
protected:
    MATH_tdst_Vector Pos(OBJ_tdst_GameObject* o) const {
        MATH_tdst_Vector p{};
        AI_EvalFunc_OBJPosGet_C(o, &p);
        return p;
    }
    // Marks the hero's animation layer 0 as ended by hand, so a track that waits for the end of an
    // animation sees it on the next frame, however long the action is. The other flags are kept.
    void EndLayer() {
        ANI_tdst_Layer* l0 = ANI_Layer(OBJ_pst_GetAnimData(hero), 0);
        ASSERT_NE(l0, nullptr);
        l0->uw_Flags |= ANI_C_LayerEnded;
    }
};

// A box north of the hero whose near edge (value 0x100, 1 above the
// ground, facing south) he holds.
class AnchorTest : public HeldObjectTracks {
protected:
    // The world's late event runs only inside the main loop.
    void TearDown() override {
        // The flag is a global that outlives the fixture, so it is cleared before the base
        // tear-down and for the tests that follow.
        ENG_gb_InMainLoop = 0;
        HeldObjectTracks::TearDown();
    }
    // The box is added before LoadHero, because that call loads the world, and its pointer can
    // only be looked up afterwards. The hero starts slightly off the anchor point, so that a
    // working callback has to move him in both x and y.
    void Load() {
        scriptmodel::ModelObject b;
        b.name = "Box";
        b.layout = "IO_Box";
        b.position = {0.0f, 1.5f, 0.0f};
        // The edge runs from x -0.5 to 0.5 along the cob's near face. With the box at y 1.5, it
        // lies at world y 1.5 and height 1, with its middle at x 0.
        b.fields = AddCob(0x0B3E0201u, {-0.5f, 0.0f, 0.0f}, {0.5f, 1.0f, 1.0f}, {"-0.5 0 1 0.5 0 1 0x100 0 -1 0"});
        const uint32_t key = Add(b);
        ASSERT_NO_FATAL_FAILURE(LoadHero(0, {0.3f, 0.8f, 0.0f}, {Tarvo_C_Key_trk_PushPull, kAnchor}));
        box = Object(key);
        AI_EvalFunc_OBJSightBankingSet_C(hero, &kNorth, &kUp);
        // From here to the track, the variables are put by hand into the state of a push already
        // under way, so no grab has to be played first. Script object variables hold a 32-bit
        // engine address, hence the conversion.
        V<uint32_t>(Tarvo_mo_HeldObject) = plat::ToEngineAddress(box);
        V<int32_t>(Tarvo_mi_HeldObjectType) = 1;
        V<int32_t>(Tarvo_mi_BhvState) = 25;
        V<int32_t>(Tarvo_mi_ActionId) = 2501;
        V<int32_t>(Tarvo_mi_PushDirection) = 6;
        V<float>(Tarvo_mf_GrabLength) = 1.0f;
        HoldButton(5, true);
        SetTrack(2, Tarvo_C_Key_trk_PushPull);
        ENG_gb_InMainLoop = 1;
        // The callback is registered with the hero as the context's object, and the context lasts
        // until Load returns.
        AI_ProcedureContext context(hero);
        AI_EvalFunc_AIEventCallbackAdd_C(hero, hero, 2, Function(kAnchor));
    }
    OBJ_tdst_GameObject* box = nullptr;
};

// Both halves use the one registration made in Load. Only the behaviour state and track 2 change
// between them, so the move in the second half shows that the idle frame did not use the callback
// up.
TEST_F(AnchorTest, TheCallbackActsOnlyWhilePushingAndStaysRegistered) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // Not pushing: nothing moves him, the box stays his own.
    V<int32_t>(Tarvo_mi_BhvState) = 3;
    SetTrack(2, 0);
    RunFrames(1);
    EXPECT_NEAR(Pos(hero).x, 0.3f, 1e-3f);
    EXPECT_EQ(V<uint32_t>(Tarvo_mo_HeldObject), plat::ToEngineAddress(box));
    // Pushing again: the same callback now anchors him, 0.6 out from the
    // edge's middle, at his own height, and the box follows him.
    V<int32_t>(Tarvo_mi_BhvState) = 25;
    SetTrack(2, Tarvo_C_Key_trk_PushPull);
    // Taken before the frame, because the edge is 1 above the ground and the anchor must not lift
    // him to it.
    const float z = Pos(hero).z;
    RunFrames(1);
    EXPECT_NEAR(Pos(hero).x, 0.0f, 1e-3f);
    // The edge's y of 1.5 less the distance of 0.6 gives 0.9; he started at 0.8.
    EXPECT_NEAR(Pos(hero).y, 0.9f, 1e-3f);
    EXPECT_NEAR(Pos(hero).z, z, 0.05f) << "not raised to the edge";
    // The box follows by becoming the hero's child in the object hierarchy.
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(box), hero);
    EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_PushPull));
}

// At x 10 the hero is far past the edge's end at 0.5. One frame must then both empty the held
// object and hand track 2 to the movement track.
TEST_F(AnchorTest, LosingTheEdgeLetsTheBoxGo) {
    ASSERT_NO_FATAL_FAILURE(Load());
    const MATH_tdst_Vector far{10.0f, 0.0f, 0.0f};
    AI_EvalFunc_OBJPosSet_C(hero, &far);
    RunFrames(1);
    EXPECT_EQ(V<uint32_t>(Tarvo_mo_HeldObject), 0u);
    EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_Movement));
}

TEST_F(HeldObjectTracks, ClearingForgetsTheObjectAndEndsTheSlowMotion) {
    ASSERT_NO_FATAL_FAILURE(LoadHero(kClear, {0.0f, 0.0f, 0.0f}, {kClear}));
    // Runs once with -1, the value that clearing leaves behind, and once with an effect id set.
    // The second pass does not set the track again, so it also relies on the clearing track having
    // stayed.
    for (const int32_t effect : {-1, 7}) {
        SCOPED_TRACE(effect);
        V<uint32_t>(Tarvo_mo_HeldObject) = plat::ToEngineAddress(global);
        V<int32_t>(Tarvo_mi_SlowMotionEffectId) = effect;
        RunFrames(1);
        EXPECT_EQ(V<uint32_t>(Tarvo_mo_HeldObject), 0u);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_SlowMotionEffectId), -1);
        EXPECT_EQ(TrackOf(2), Function(kClear)) << "it stays until something else takes the track";
    }
}

// The two close angles bracket the switch, which lies between 2.3561 and 2.356155, just under
// three quarters of pi. The angle is compared with its sign, so -3 keeps the facing while 3
// reverses it. NaN reverses too, so a rewritten comparison must keep that outcome for unordered
// values.
TEST_F(HeldObjectTracks, TheRunAtTheEndOfTheAnimationKeepsOrReversesTheFacing) {
    const struct {
        float angle;
        bool reverses;
    } cases[] = {
        {0.0f, false},
        {2.3561f, false},
        {2.356155f, true},
        {-3.0f, false},
        {3.0f, true},
        {std::numeric_limits<float>::quiet_NaN(), true},
    };
    ASSERT_NO_FATAL_FAILURE(LoadHero(0, {0.0f, 0.0f, 0.0f}, {kRunAtEnd}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        // An earlier case may have turned him round, so each one starts facing north again.
        AI_EvalFunc_OBJSightBankingSet_C(hero, &kNorth, &kUp);
        AI_EvalFunc_ACTActionSet_C(hero, 7);
        V<float>(Tarvo_mf_StickAngle) = c.angle;
        // Zeroed so that the 1 or -1 checked below can only have been written by the run.
        V<MATH_tdst_Vector>(Tarvo_mv_FaceDir) = {0.0f, 0.0f, 0.0f};
        V<int32_t>(Tarvo_mi_MoveClass) = 0;
        V<int32_t>(Tarvo_mi_BhvState) = 24;
        V<float>(Tarvo_mf_GroundSpeed) = 3.0f;
        SetTrack(2, kRunAtEnd);
        // Nothing before the animation ends.
        RunFrames(2);
        ASSERT_EQ(TrackOf(2), Function(kRunAtEnd));
        EXPECT_EQ(Action(), 7);
        EndLayer();
        RunFrames(1);
        ASSERT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_Movement));
        const MATH_tdst_Vector f = V<MATH_tdst_Vector>(Tarvo_mv_FaceDir);
        EXPECT_NEAR(f.y, c.reverses ? -1.0f : 1.0f, 1e-5f);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_BhvState), 3);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_MoveId), 1031);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_PrevMoveClass), 2);
    }
}

// Swaps in a layout table that adds the trigger's layout to the companion's. The companion is
// looked up before the swap, and the last entry stays null to end the table.
class TriggerTest : public HeldObjectTracks {
protected:
    void SetUp() override {
        HeroTest::SetUp();
        g_layouts[1] = AI_pst_FindModelLayout("TestCompanion");
        AI_gppst_TestModelLayouts = g_layouts;
    }
};

// The volume is the trigger's box moved to its position: x 4 to 6, y -1 to 1, z 0 to 2. The hero
// starts at the origin, outside it, and is later put at x 5.2.
TEST_F(TriggerTest, TheTriggerSendsTheWalkOnceWhenHeStandsInside) {
    scriptmodel::ModelObject trigger;
    trigger.name = "Trigger";
    trigger.layout = kTriggerLayout.sz_Name;
    trigger.position = {5.0f, 0.0f, 0.0f};
    trigger.tracks[2] = Tarvo_C_Key_WalkToTrigger_trk_WaitForPlayer;
    // The waiting track hands over to this function once he is inside, so it has to be loaded
    // although no track starts with it.
    trigger.functions = {Tarvo_C_Key_WalkToTrigger_trk_NotifyWhenFree};
    trigger.fields = "box = -1 -1 0 1 1 2\n";
    const uint32_t trigger_key = Add(trigger);
    const uint32_t door_key = AddPlain("Door", {8.0f, 0.0f, 0.0f});
    ASSERT_NO_FATAL_FAILURE(LoadHero(0));
    OBJ_tdst_GameObject* t = Object(trigger_key);
    OBJ_tdst_GameObject* door = Object(door_key);
    const MATH_tdst_Vector east{1.0f, 0.0f, 0.0f};
    // The door's facing is set to east because the walk message must carry it as its second
    // vector, checked as x 1.
    AI_EvalFunc_OBJSightBankingSet_C(door, &east, &kUp);
    SetObject(t, "mo_WalkToTarget", door);
    AI_EvalFunc_MSGBoxEnable_C(hero);
    // Counts the walk messages in the hero's box and checks the contents of each one it counts.
    // Other messages are skipped, so unrelated traffic does not affect the result.
    const auto walks = [&] {
        int n = 0;
        for (int32_t i = 0; i < AI_EvalFunc_MSGCount_C(hero); ++i) {
            const AI_Message* m = AI_EvalFunc_MSGGet_C(hero, i);
            if (m->i_Type == 2 && m->i_Id == 241) {
                EXPECT_EQ(m->i_Param, 19);
                EXPECT_EQ(m->pst_Sender.get(), t);
                EXPECT_EQ(m->pst_Object2.get(), door);
                EXPECT_FLOAT_EQ(m->st_Vector2.x, 1.0f);
                ++n;
            }
        }
        return n;
    };
    RunFrames(2);
    EXPECT_EQ(walks(), 0) << "outside the volume";
    const MATH_tdst_Vector inside{5.2f, 0.0f, 0.5f};
    AI_EvalFunc_OBJPosSet_C(hero, &inside);
    RunFrames(1);
    EXPECT_EQ(walks(), 1);
    EXPECT_EQ(InstanceOf(t)->apst_Tracks[2], Function(Tarvo_C_Key_WalkToTrigger_trk_NotifyWhenFree));
    // He is put back inside so that the three quiet frames cannot be explained by his having
    // drifted out of the volume.
    AI_EvalFunc_OBJPosSet_C(hero, &inside);
    RunFrames(3);
    EXPECT_EQ(walks(), 1) << "only once";
}

}  // namespace
