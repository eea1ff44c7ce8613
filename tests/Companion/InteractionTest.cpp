// The companion at her interaction objects: a switch-like object used in
// place (or after waiting for its occupant), and climb spots found among
// the edges ahead of her.

#include <gtest/gtest.h>

#include <cstdio>

#include "Companion/CompanionFixture.h"
#include "GameScripts/Companion/NALinteraction.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

namespace {

using companiontest::CompanionTest;
using companiontest::World;

constexpr MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};
constexpr MATH_tdst_Vector kEast{1.0f, 0.0f, 0.0f};

// Climb-spot objects (a model of the test's own under the climb spots' key).
const AI_tdst_LayoutVar kSpotVars[] = {{"mi_Unused", 0, AI_LayoutType::Int}};
// The name "ClimbSpot" is what the model objects below ask for in their layout field, and the key
// is what makes the interaction code take them for climb spots. No test reads the single variable.
const AI_tdst_ModelLayout kSpot = {"ClimbSpot", Nalith_C_Model_ClimbSpotA, 4, kSpotVars};
// The null pointer ends the list. Start passes the list on through a global pointer, so the table
// has to outlive the test that uses it.
const AI_tdst_ModelLayout* const kTestLayouts[] = {&kSpot, nullptr};

// The expected points follow from P + t V with t = N . (Q - P) / N . V. Slanted: t = -2 / -1 = 2,
// which carries (0, 0, 2) along (1, 0, -1) to (2, 0, 0). Along the normal t is -2, so a point
// behind P counts too: this is a line, not a ray.
TEST(LinePlane, AlongTheDirectionOntoThePlane) {
    const struct {
        const char* what;
        MATH_tdst_Vector p, q, n, v, expected;
        bool meets;
    } cases[] = {
        {"straight down", {1, 2, 5}, {0, 0, 1}, {0, 0, 1}, {0, 0, -1}, {1, 2, 1}, true},
        {"slanted", {0, 0, 2}, {0, 0, 0}, {0, 0, 1}, {1, 0, -1}, {2, 0, 0}, true},
        // The normal as the direction: N . V taken as 1.
        {"along the normal", {3, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, true},
        {"parallel to the plane", {1, 2, 5}, {0, 0, 1}, {0, 0, 1}, {1, 0, 0}, {1, 2, 5}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The start value is none of the expected points, so the parallel case also proves that P
        // itself is written to the output when the function returns false.
        MATH_tdst_Vector out{-9, -9, -9};
        EXPECT_EQ(fn_LinePlaneIntersect(&out, &c.p, &c.q, &c.n, &c.v), c.meets);
        EXPECT_FLOAT_EQ(out.x, c.expected.x);
        EXPECT_FLOAT_EQ(out.y, c.expected.y);
        EXPECT_FLOAT_EQ(out.z, c.expected.z);
    }
}

// Each test builds the level with Start(), places her with Stand and then begins an interaction
// with Start(object). Later stages are stepped through with RunEnded instead of playing each
// animation to its end.
class Interactions : public CompanionTest {
protected:
    // The layout list is a global and would stay set for the next test. Dropping it here also
    // covers a test that stopped early at a failed assertion.
    void TearDown() override {
        AI_gppst_TestModelLayouts = nullptr;
        CompanionTest::TearDown();
    }
    // The layouts are set first because the spots and the listener name one of them. Objects are
    // added before Build and looked up by name after it.
    void Start() {
        AI_gppst_TestModelLayouts = kTestLayouts;
        scriptmodel::ModelObject lever;
        lever.name = "Lever";
        lever.layout = "NalithInteraction";
        lever.position = {5.0f, -10.0f, 0.0f};
        Add(lever);
        // Climb spots with their top front edge facing her (-x): 2 m high;
        // 4 m high (out of reach); 2 m high with another object's edge in
        // front of it.
        const float heights[] = {2.0f, 4.0f, 2.0f};
        for (int i = 0; i < 3; ++i) {
            const float h = heights[i];
            char line[120];
            // The text gives the edge's two ends and its facing: for h = 2 it runs from (0, -1, 2)
            // to (0, 1, 2) and faces (-1, 0, 0). It must agree with the box given to AddCob, whose
            // front is at x = 0 and whose top is at h.
            std::snprintf(line, sizeof line, "0 -1 %.7g 0 1 %.7g 0x1 -1 0 0", h, h);
            scriptmodel::ModelObject spot;
            spot.name = "Spot" + std::to_string(i);
            spot.layout = "ClimbSpot";
            spot.position = {1.5f, Row(i), 0.0f};
            // Each collision has keys of its own: the spots take 0x0B1C0600, 0x0B1C0602 and
            // 0x0B1C0604, and the crate's 0x0B1C0700 stays clear of them.
            spot.fields = AddCob(0x0B1C0600u + 2u * uint32_t(i), {0.0f, -1.0f, 0.0f}, {0.6f, 1.0f, h}, {line});
            Add(spot);
        }
        scriptmodel::ModelObject crate;
        crate.name = "Crate";
        crate.layout = "NalithOrder";
        // At x = 1.3 the crate's edge is 0.2 m nearer to her than the spot's at 1.5, and its y
        // range of 10.3 to 10.7 falls inside the spot's 9 to 11.
        crate.position = {1.3f, Row(2) + 0.5f, 0.0f};
        crate.fields = AddCob(0x0B1C0700u, {0.0f, -0.2f, 0.0f}, {0.1f, 0.2f, 1.5f}, {"0 -0.2 1.5 0 0.2 1.5 0x1 -1 0 0"});
        Add(crate);
        // The level's registry with one listener.
        scriptmodel::ModelObject registry;
        registry.name = "Registry";
        registry.layout = "ObjectRegistry";
        // The fixed key lets the registry be looked up by key rather than by name, as is done
        // below to enter the listener.
        registry.key = ObjectRegistry_C_ObjectKey;
        Add(registry);
        scriptmodel::ModelObject listener;
        listener.name = "Listener";
        listener.layout = "ClimbSpot";
        listener.position = {-15.0f, 15.0f, 0.0f};
        Add(listener);
        World w;
        w.orders = 2;
        // A fatal assertion leaves only the function it stands in. The check stops Start before it
        // looks up objects of a world that failed to build, and the tests wrap Start() in the same
        // way.
        ASSERT_NO_FATAL_FAILURE(Build(w));
        lever_ = Object("Lever");
        listener_ = Object("Listener");
        AI_EvalFunc_MSGBoxEnable_C(listener_);
        SetObject(Object(ObjectRegistry_C_ObjectKey), "mo_Listeners", listener_, 0);
        RunFrames(1);
    }
    // Rows at y = -2, 4 and 10. The spots are 2 m wide, so 4 m stay free between neighbours and a
    // search at one row does not meet the next.
    static float Row(int i) { return -2.0f + 6.0f * float(i); }
    // Her sight is held twice, by the object and by her own mv_Sight. Both are set so that code
    // reading either one sees the same direction.
    void Stand(MATH_tdst_Vector at, MATH_tdst_Vector sight = kEast) {
        Place(her, at);
        AI_EvalFunc_OBJSightBankingSet_C(her, &sight, &kUp);
        SetVector(her, "mv_Sight", sight);
    }
    // Runs the start function as her and returns what it wrote. The result is static because a
    // local struct's function cannot use the automatic variables around it, and it is set to -1
    // first so that an unwritten result differs from both 0 and 1.
    int32_t Start(OBJ_tdst_GameObject* i) {
        SetObject(her, "mk_Interaction", i);
        static int32_t out;
        out = -1;
        struct Run {
            static int32_t Go() {
                Nalith_fn_bStartInteraction(AI_gpst_CurrentGameObject, &out);
                return 1000;
            }
        };
        // Every attempt begins from the main track, so a refusal can be recognised by that track
        // still being there.
        PutTrack(2, Nalith_C_Key_trk_Main);
        RunAs(her, Run::Go, 2);
        return out;
    }
    // Marks her animation layer 0 as ended and then runs the track once, so the track takes the
    // step that follows a finished animation. Without a layer the track is still run.
    int32_t RunEnded(int32_t (*track)()) {
        if (ANI_tdst_Layer* l0 = ANI_Layer(OBJ_pst_GetAnimData(her), 0)) l0->uw_Flags |= ANI_C_LayerEnded;
        return RunAs(her, track, 2);
    }
    MATH_tdst_Vector Pos(OBJ_tdst_GameObject* o) const {
        MATH_tdst_Vector p{};
        AI_EvalFunc_OBJPosGet_C(o, &p);
        return p;
    }
    OBJ_tdst_GameObject* lever_ = nullptr;
    OBJ_tdst_GameObject* listener_ = nullptr;
};

// The lever is at x = 5, so standing at 2.9 and 3.1 puts her just outside and just inside the 2 m
// range. The transition must aim at the lever's own position.
TEST_F(Interactions, TheLeverWithinTwoMetres) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Stand({2.9f, -10.0f, 0.0f});
    EXPECT_EQ(Start(lever_), 0) << "2.1 m away";
    EXPECT_EQ(TrackOf(2), Fn(Nalith_C_Key_trk_Main));
    const struct {
        int variant, action;
    } cases[] = {{0, 24}, {1, 25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.variant);
        SetInt(lever_, "mi_UseVariant", c.variant);
        Stand({3.1f, -10.0f, 0.0f});
        EXPECT_EQ(Start(lever_), 1) << "1.9 m away";
        EXPECT_EQ(Action(), c.action);
        EXPECT_EQ(TrackOf(2), Fn(Nalith_C_Key_trk_UseInteraction));
        EXPECT_EQ(TrackOf(1), Fn(Nalith_C_Key_trk_Transition));
        EXPECT_EQ(GetInt(her, "mi_MoveAction"), 3);
        const MATH_tdst_Vector to = GetVector(her, "mv_TransPos", 0);
        EXPECT_FLOAT_EQ(to.x, 5.0f);
        EXPECT_FLOAT_EQ(to.y, -10.0f);
        // The transition track is cleared so that the next variant has to start it again itself.
        PutTrack(1, 0);
    }
}

// Used: the partner hears it, the order that sent her is done, the
// level's listeners are told, and she walks on.
TEST_F(Interactions, UsingTheLeverTellsThePartnerAndTheOrder) {
    ASSERT_NO_FATAL_FAILURE(Start());
    SetObject(lever_, "mk_Partner", orders[1]);
    SetInt(orders[0], "mi_OrderType", 1);
    SetObject(orders[0], "mk_OrderInteraction", lever_);
    SetSlot(0, orders[0]);
    SetInt(her, "mi_CurrentOrder", 0);
    Stand({4.0f, -10.0f, 0.0f});
    ASSERT_EQ(Start(lever_), 1);
    RunFrames(40);
    PutTrack(2, Nalith_C_Key_trk_UseInteraction);
    // The partner's box may already hold something, so the check below is for one message more
    // than before.
    const int told = Waiting(orders[1], 2);
    RunEnded(Nalith_trk_UseInteraction);
    EXPECT_EQ(Waiting(orders[1], 2), told + 1);
    EXPECT_EQ(GetInt(orders[0], "mi_Done"), 1);
    // The listener hears the lever's event once: its +0x08 word (the
    // partner here) as the parameter, the lever as the sender.
    ASSERT_EQ(AI_EvalFunc_MSGCount_C(listener_), 1);
    const AI_Message* heard = AI_EvalFunc_MSGTakeLast_C(listener_);
    ASSERT_NE(heard, nullptr);
    EXPECT_EQ(heard->i_Type, 2);
    EXPECT_EQ(heard->i_Id, 352);
    EXPECT_EQ(uint32_t(heard->i_Param), GetReference(lever_, "mk_Partner"));
    EXPECT_EQ(static_cast<OBJ_tdst_GameObject*>(heard->pst_Sender), lever_);
    EXPECT_EQ(GetReference(her, "mk_Interaction"), 0u);
    EXPECT_EQ(TrackOf(2), Fn(Nalith_C_Key_trk_Main));
}

// Occupied: she waits its time, then uses it 2 m in front of the occupant,
// facing him.
TEST_F(Interactions, AnOccupiedLeverMakesHerWait) {
    ASSERT_NO_FATAL_FAILURE(Start());
    SetObject(lever_, "mk_Occupant", player);
    // At 60 frames a second the wait lasts about 60 frames: after 50 she must still be waiting,
    // and after 65 she must have gone on.
    SetFloat(lever_, "mf_OccupiedWait", 1.0f);
    Place(player, {5.0f, -10.0f, 0.0f});
    // He faces +y from (5, -10), so 2 m in front of him is (5, -8), and facing him from there
    // means a sight of -y.
    const MATH_tdst_Vector north{0.0f, 1.0f, 0.0f};
    AI_EvalFunc_OBJSightBankingSet_C(player, &north, &kUp);
    Stand({4.0f, -10.0f, 0.0f});
    ASSERT_EQ(Start(lever_), 1);
    RunFrames(40);
    PutTrack(2, Nalith_C_Key_trk_UseInteraction);
    RunEnded(Nalith_trk_UseInteraction);
    EXPECT_EQ(TrackOf(2), Fn(Nalith_C_Key_trk_InteractionWait));
    RunFrames(50);
    EXPECT_EQ(TrackOf(2), Fn(Nalith_C_Key_trk_InteractionWait)) << "still waiting";
    RunFrames(15);
    EXPECT_EQ(TrackOf(2), Fn(Nalith_C_Key_trk_EndInteraction));
    const MATH_tdst_Vector at = Pos(her);
    EXPECT_NEAR(at.x, 5.0f, 0.05f);
    EXPECT_NEAR(at.y, -8.0f, 0.05f);
    MATH_tdst_Vector sight{};
    AI_EvalFunc_OBJSightGet_C(her, &sight);
    EXPECT_NEAR(sight.y, -1.0f, 1e-3f);
    EXPECT_EQ(Action(), 24);
    RunEnded(Nalith_trk_EndInteraction);
    EXPECT_EQ(TrackOf(2), Fn(Nalith_C_Key_trk_Main));
    EXPECT_EQ(GetReference(her, "mk_Interaction"), 0u);
}

// She stands 0.5 m before the edge. The test follows the sub-state from 7000 through 7001 to 7003,
// each step with its own action, until the last one hands over to the fall track.
TEST_F(Interactions, AClimbSpotWithinReach) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Stand({1.0f, Row(0), 0.0f});
    ASSERT_EQ(Start(Object("Spot0")), 1);
    const MATH_tdst_Vector spot = GetVector(her, "mv_ClimbSpot");
    EXPECT_NEAR(spot.x, 1.5f, 1e-3f);
    EXPECT_NEAR(spot.y, Row(0), 1e-3f);
    EXPECT_NEAR(spot.z, 2.0f, 1e-3f);
    EXPECT_EQ(GetInt(her, "mi_SubState"), 7000);
    EXPECT_NE(GetInt(her, "mi_Flags") & Nalith_C_Flag_ClimbSpotJump, 0);
    EXPECT_EQ(GetInt(her, "mi_NoClimbSpot"), 0);
    EXPECT_EQ(Action(), 114);
    EXPECT_EQ(TrackOf(2), nullptr);
    const MATH_tdst_Vector to = GetVector(her, "mv_TransPos", 0);
    EXPECT_NEAR(to.z, 0.0f, 1e-3f) << "the run-up keeps her height";
    // The jump up (to 2.05 below the spot), the pull-up, stepping off.
    PutTrack(2, Nalith_C_Key_trk_ClimbSpot);
    RunEnded(Nalith_trk_ClimbSpot);
    EXPECT_EQ(GetInt(her, "mi_SubState"), 7001);
    EXPECT_EQ(Action(), 116);
    // 2.0 - 2.05 gives a target height of -0.05, slightly below the ground she started from.
    EXPECT_NEAR(GetVector(her, "mv_TransPos", 0).z, 2.0f - 2.05f, 1e-3f);
    PutTrack(2, Nalith_C_Key_trk_ClimbSpot);
    RunEnded(Nalith_trk_ClimbSpot);
    EXPECT_EQ(GetInt(her, "mi_SubState"), 7003);
    EXPECT_EQ(Action(), 118);
    RunEnded(Nalith_trk_ClimbSpot);
    EXPECT_EQ(TrackOf(2), Fn(Nalith_C_Key_trk_Fall));
}

TEST_F(Interactions, NoSpotOutOfReachOrWithAnotherObjectInTheWay) {
    ASSERT_NO_FATAL_FAILURE(Start());
    // Out of reach: no edge at all in the search box; she turns along the
    // object and keeps still.
    Stand({1.0f, Row(1), 0.0f});
    EXPECT_EQ(Start(Object("Spot1")), 0);
    EXPECT_EQ(GetInt(her, "mi_NoClimbSpot"), 1);
    MATH_tdst_Vector spot_sight{};
    AI_EvalFunc_OBJSightGet_C(Object("Spot1"), &spot_sight);
    const MATH_tdst_Vector along = GetVector(her, "mv_Direction");
    // The object's sight turned a quarter clockwise seen from above, (x, y) to (y, -x): a sight of
    // (0, 1) gives a direction of (1, 0).
    EXPECT_NEAR(along.x, spot_sight.y, 1e-4f);
    EXPECT_NEAR(along.y, -spot_sight.x, 1e-4f);
    EXPECT_EQ(TrackOf(2), Fn(Nalith_C_Key_trk_Main));
    // Another object's edge in the box: the strict search gives nothing.
    Stand({1.0f, Row(2), 0.0f});
    EXPECT_EQ(Start(Object("Spot2")), 0);
    EXPECT_EQ(GetInt(her, "mi_NoClimbSpot"), 1);
    MATH_tdst_Vector s{};
    // Called directly to see the search's own answer: an x of 100000 stands for no spot found. The
    // vector starts at zero, so the value must come from the search.
    Nalith_fn_FindClimbSpot(her, &s, -0.5f, 1.0f, 1.0f, 3.2f, 1);
    EXPECT_FLOAT_EQ(s.x, 100000.0f);
}

TEST_F(Interactions, AnObjectOfAnotherKind) {
    ASSERT_NO_FATAL_FAILURE(Start());
    Stand({4.0f, 4.0f, 0.0f});
    // An object that is neither kind is refused with 0, as one out of range is, but here the
    // refusal is also reported.
    EXPECT_EQ(Start(target), 0);
    EXPECT_TRUE(Reported("Nalith : Unknown interaction type"));
}

}  // namespace
