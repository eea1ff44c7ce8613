// The one-shot animator (its actions, its blocking collision, its grid mark,
// its open state across a reload), the paired action cycler (random actions
// in step, the stop at A's next item) and the layer fader (245 down to the
// first value below 40).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIenablemessages.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/LevelContent/SmallAnimatedObjects.h"
#include "LevelFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORreset.h"
#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"

namespace {

// Tests pass this key in two forms, as decimal text in the mk_owner value and as a number to
// LevelObj_bSaveSelect. Both must name the same record, or a load would not find what a test
// stored.
constexpr int32_t kOwner = 184552101;

// Raises the ended bit on animation layer 0 by hand, so a test need not play an animation through.
// The scripts react only in the next RunFrames. Without a layer 0 this does nothing, and the
// failure shows up in a later expectation.
void EndAnimation(OBJ_tdst_GameObject* o) {
    if (ANI_tdst_Layer* l0 = ANI_Layer(OBJ_pst_GetAnimData(o), 0)) l0->uw_Flags |= ANI_C_LayerEnded;
}

// ------------------------------------------------------------------ one-shot animator
class OneShot : public leveltest::LevelTest {
protected:
    // The animator at (1, 1) with a box of -1..1 x -0.5..0.5, three actions,
    // the tracking flags a door carries unless `tracking` is off; the door's
    // blocking collision on another object; a grid of one 8 x 8 block.
    void Build(std::vector<std::string> values, bool tracking = true) {
        // The single block covers -4..4 in x and y, so each point the tests hand to Cell lies on
        // the grid, also those expected to be unmarked.
        SetWorldGrid("origin = -4 -4\nheight = 0\nblocks = 1 1\nblock_size = 8\nwindow = 1 1");
        door_key = AddCobObject("Door", {-1.0f, -0.2f, 0.0f}, {1.0f, 0.2f, 3.0f}, {});
        scriptmodel::ModelObject a;
        a.name = "Animator";
        a.layout = "OneShotAnimator";
        a.position = {1.0f, 1.0f, 0.0f};
        a.actions = 3;
        a.functions = {OneShotAnimator_C_Key_trk_Messages, OneShotAnimator_C_Key_trk_Init,
                       OneShotAnimator_C_Key_trk_GridMark, OneShotAnimator_C_Key_trk_Play,
                       OneShotAnimator_C_Key_trk_Save};
        // AddCob returns field text, and the rewind line is appended to it. 0x1400 is 0x1000 and
        // 0x400 together; the other case keeps 0x1000 and drops 0x400, which is enough to bring
        // the report on missing flags.
        a.fields = AddCob(0x0B1D0F01u, {-1.0f, -0.5f, 0.0f}, {1.0f, 0.5f, 2.0f}, {}) +
                   (tracking ? "rewind = 0x1400\n" : "rewind = 0x1000\n");
        a.values = std::move(values);
        key = Add(a);
        Load();
        RunFrames(1);
        Prepare();
    }
    // Kept apart from Build because it must run again after the worlds are reset: it looks both
    // objects up anew by key, restores the link to the door and reruns the set-up tracks. The link
    // comes first, so that the tracks already find the door in mo_Collision.
    void Prepare() {
        me = Object(key);
        door = Object(door_key);
        SetObject(me, "mo_Collision", door);
        RunAs(me, OneShotAnimator_trk_Init, 1);
        RunAs(me, OneShotAnimator_trk_GridMark, 3);
    }
    int Action() { return AI_EvalFunc_ACTCurrentActionGet_C(me); }
    bool Blocking() { return AI_EvalFunc_COLCobFlagsGet_C(door) != 0; }
    // Null means that nothing runs in that slot. The tests look at slot 0 for the message track
    // and at slot 2 for the play track.
    AI_Function* Track(int t) { return InstanceOf(me)->apst_Tracks[t]; }
    int Cell(float x, float y) {
        const MATH_tdst_Vector p{x, y, 0.0f};
        return AI_EvalFunc_GRIDCellGet_C(&p);
    }
    uint32_t key = 0, door_key = 0;
    OBJ_tdst_GameObject* me = nullptr;
    OBJ_tdst_GameObject* door = nullptr;
};

TEST_F(OneShot, ItOpensOnceThroughItsThreeActionsAndStaysOpenAfterAReload) {
    // An ASSERT inside Build leaves only Build, not the test. The wrapper stops the test as well,
    // before it uses pointers that were never set.
    ASSERT_NO_FATAL_FAILURE(Build({"mk_owner " + std::to_string(kOwner)}));
    EXPECT_TRUE(Reports().empty());
    EXPECT_EQ(Action(), 0);
    EXPECT_TRUE(Blocking());
    EXPECT_NE(Track(0), nullptr) << "the grid mark starts the message track";
    AI_EvalFunc_MSGSendId_C(me, 2, 206);
    RunFrames(2);
    EXPECT_EQ(GetInt(me, "mi_Started"), 1);
    EXPECT_EQ(Action(), 1);
    RunFrames(5);
    EXPECT_EQ(Action(), 1) << "action 1 waits for its end";
    // Only action 1 is ended by hand. The step to action 2 follows one frame later, and the
    // collision goes one frame after that, without an end of action 2.
    EndAnimation(me);
    RunFrames(1);
    EXPECT_EQ(Action(), 2);
    EXPECT_TRUE(Blocking());
    RunFrames(1);
    EXPECT_FALSE(Blocking());
    EXPECT_EQ(GetInt(me, "mi_Done"), 1);
    EXPECT_EQ(Track(2), nullptr);
    // The order matters: message 7 gets a frame to be handled, the facts are committed, and only
    // then are the worlds reset. The open state checked below has to come through that reset.
    AI_EvalFunc_MSGSendId_C(me, 7, 1);
    RunFrames(1);
    AI_EvalFunc_FACTCommitAll_C();
    ENG_ReinitAllWorlds();
    ASSERT_NO_FATAL_FAILURE(Prepare());
    EXPECT_TRUE(Blocking() == false);
    EXPECT_EQ(GetInt(me, "mi_Done"), 1);
    // The reloaded object stands in action 2 at once; no end of action 1 was given this time.
    EXPECT_EQ(Action(), 2);
    // Open: a start does nothing.
    AI_EvalFunc_MSGSendId_C(me, 110, 0);
    RunFrames(2);
    EXPECT_EQ(GetInt(me, "mi_Started"), 0);
    EXPECT_EQ(Track(2), nullptr);
    EXPECT_EQ(Action(), 2);
}

TEST_F(OneShot, OnlyBitZeroOfTheRecordOpensIt) {
    ASSERT_NO_FATAL_FAILURE(Build({"mk_owner " + std::to_string(kOwner)}));
    // 2 is binary 10, with bit 0 clear, so the object must stay closed although the record is not
    // zero. 3 is binary 11 and opens it. The closed case runs first, while the door still blocks.
    for (const auto& [saved, open] : {std::pair{2, 0}, std::pair{3, 1}}) {
        {
            // The LevelObj calls below take no object, so the context supplies it. The inner
            // braces end the context before the load is called. The select must come before the
            // store, which writes to the selected record.
            AI_ProcedureContext context(me);
            ASSERT_TRUE(LevelObj_bSaveSelect(uint32_t(kOwner), nullptr));
            LevelObj_StoreInt(saved);
        }
        // Called directly, so that each record is tried on the same object without a world reset.
        OneShotAnimator_fn_Load(me);
        EXPECT_EQ(GetInt(me, "mi_Done"), open) << saved;
        EXPECT_EQ(Blocking(), open == 0) << saved;
    }
}

class OneShotGrid : public OneShot, public testing::WithParamInterface<int> {};

TEST_P(OneShotGrid, ItsBoxIsMarkedOnTheGridWhenAsked) {
    const int mark = GetParam();
    {
        ASSERT_NO_FATAL_FAILURE(Build({"mi_MarkGrid " + std::to_string(mark), "mi_GridValue 3"}));
        // The box spans x 0..2, y 0.5..1.5 around (1, 1).
        EXPECT_EQ(Cell(0.5f, 1.2f), mark ? 3 : 0);
        EXPECT_EQ(Cell(1.5f, 0.7f), mark ? 3 : 0);
        EXPECT_EQ(Cell(-1.5f, 1.2f), 0);
        EXPECT_EQ(Cell(1.5f, 3.5f), 0);
        if (mark) {
            // The stored box is in world space, the position plus the local box: x 1 - 1 = 0 and 1
            // + 1 = 2, y 1 - 0.5 = 0.5, z 0 + 2 = 2.
            const MATH_tdst_Vector lo = GetVector(me, "mv_BoxMin"), hi = GetVector(me, "mv_BoxMax");
            EXPECT_FLOAT_EQ(lo.x, 0.0f);
            EXPECT_FLOAT_EQ(lo.y, 0.5f);
            EXPECT_FLOAT_EQ(hi.x, 2.0f);
            EXPECT_FLOAT_EQ(hi.z, 2.0f);
        }
    }
}
INSTANTIATE_TEST_SUITE_P(Mark, OneShotGrid, testing::Values(0, 1));

TEST_F(OneShot, MissingTrackingFlagsAndOwnerAreReported) {
    ASSERT_NO_FATAL_FAILURE(Build({}, false));
    EXPECT_EQ(ReportsOf("OneShotAnimator : The object must be recorded with flags 0x1000 and 0x400"), 1);
    EXPECT_EQ(ReportsOf("OneShotAnimator : The owner key is not set for this object"), 1);
}

// ------------------------------------------------------------------ paired action cycler
class Cycler : public leveltest::LevelTest {
protected:
    // A and B with five actions of two one-second items each.
    void Build(std::vector<std::string> values) {
        for (const char* n : {"A", "B"}) {
            scriptmodel::ModelObject o;
            o.name = n;
            o.layout = "HoverFollower";  // any scripted object that carries an action kit
            o.actions = 5;
            // Each entry pairs an action number with its items. Two items are needed because the
            // stop test moves A from item 0 to item 1 within the same action.
            o.action_items = {{0, {0, 0}}, {1, {0, 0}}, {2, {0, 0}}, {3, {0, 0}}, {4, {0, 0}}};
            Add(o);
        }
        scriptmodel::ModelObject c;
        c.name = "Cycler";
        c.layout = "PairedActionCycler";
        c.functions = {PairedActionCycler_C_Key_trk_Messages, PairedActionCycler_C_Key_trk_Init,
                       PairedActionCycler_C_Key_trk_Cycle, PairedActionCycler_C_Key_EnableMessages};
        c.values = std::move(values);
        Add(c);
        Load();
        RunFrames(1);
        me = Object(std::string_view("Cycler"));
        a = Object(std::string_view("A"));
        b = Object(std::string_view("B"));
        // Both partners are linked before Init runs, since with mi_StartAtSetUp the cycling begins
        // during set-up.
        SetObject(me, "mo_A", a);
        SetObject(me, "mo_B", b);
        RunAs(me, AI_trk_EnableMessages, 1);
        RunAs(me, PairedActionCycler_trk_Init, 1);
    }
    AI_Function* Track(int t) { return InstanceOf(me)->apst_Tracks[t]; }
    OBJ_tdst_GameObject* me = nullptr;
    OBJ_tdst_GameObject* a = nullptr;
    OBJ_tdst_GameObject* b = nullptr;
};

TEST_F(Cycler, BothPlayTheSameNewActionWhenAsAnimationEnds) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_StartAtSetUp 1"}));
    EXPECT_EQ(GetInt(me, "mi_Running"), 1);
    EXPECT_NE(Track(2), nullptr);
    EXPECT_NE(Track(0), nullptr);
    // Starting from 0 makes the first round count too: the first pick must already leave action 0.
    int previous = 0;
    for (int round = 0; round < 6; ++round) {
        // Only A's animation is ended. B gets no end of its own and must still change in the same
        // frame.
        EndAnimation(a);
        RunFrames(1);
        const int now = AI_EvalFunc_ACTCurrentActionGet_C(a);
        EXPECT_NE(now, previous);
        EXPECT_GE(now, 0);
        // Of the five actions, 0 to 3 are drawn at random. Action 4 is left out because it is the
        // one played at the stop.
        EXPECT_LE(now, 3);
        EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(b), now);
        EXPECT_EQ(GetInt(me, "mi_Action"), now);
        previous = now;
    }
}

TEST_F(Cycler, AStopWaitsForAsNextItem) {
    ASSERT_NO_FATAL_FAILURE(Build({}));
    EXPECT_EQ(GetInt(me, "mi_Running"), 0);
    AI_EvalFunc_MSGSendId_C(me, 110, 0);
    RunFrames(2);
    ASSERT_EQ(GetInt(me, "mi_Running"), 1);
    // Forces one fresh pick, so that the stop is tested from an action the cycler chose itself.
    EndAnimation(a);
    RunFrames(1);
    const int action = GetInt(me, "mi_Action");
    // The stop is tied to a change of item, so A must be on the first one here for the later move
    // to item 1 to count as a change.
    ASSERT_EQ(AI_EvalFunc_ACTCurrentItemGet_C(a), 0);
    AI_EvalFunc_MSGSendId_C(me, 111, 0);
    // While A's item goes on, the action stays.
    for (int frame = 0; frame < 30; ++frame) {
        // At 60 frames a second, 30 frames are half of the one-second item, so A cannot reach its
        // next item by itself in this loop.
        RunFrames(1);
        ASSERT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(a), action) << frame;
        ASSERT_EQ(GetInt(me, "mi_Finished"), 0) << frame;
    }
    EXPECT_EQ(GetInt(me, "mi_StopRequest"), 1);
    // A's next item begins (the action's second item), and the stop comes with it.
    OBJ_pst_GetAnimData(a)->uc_CurrentItem = 1;
    RunFrames(1);
    EXPECT_EQ(GetInt(me, "mi_Finished"), 1);
    EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(a), 4);
    EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(b), 4);
    EXPECT_EQ(GetInt(me, "mi_Running"), 0);
    EXPECT_EQ(Track(2), nullptr);
    EXPECT_EQ(Track(0), nullptr);
    EXPECT_EQ(me->ul_IdentityFlags & OBJ_C_IdentityFlag_Msg, 0u) << "it takes no more messages";
}

// ------------------------------------------------------------------ layer fader
class LayerFader : public leveltest::LevelTest {
protected:
    void Build() {
        AddManifest(
            "[particles 0x0B1E7200]\ncount = 4\nflags = 0x40\n\n[object 0x0B1E7201]\nworld = 0x0B100003\n"
            "name = \"Faded\"\nidentity = BaseObject Visual\nposition = 0 0 0\ngraphic = 0x0B1E7200\n");
        scriptmodel::ModelObject f;
        f.name = "Fader";
        f.layout = "LayerFader";
        f.functions = {LayerFader_C_Key_trk_Messages, LayerFader_C_Key_trk_Init};
        Add(f);
        Load();
        RunFrames(1);
        me = Object(std::string_view("Fader"));
        OBJ_tdst_GameObject* faded = Object(uint32_t(0x0B1E7201u));
        ASSERT_NE(faded, nullptr);
        OBJ_tdst_Visual* v = OBJ_pst_GetVisual(faded);
        ASSERT_NE(v, nullptr);
        // The object gets a material of its own with one layer, and the fixture keeps the layer's
        // pointer, so the tests can read what the fader writes. The layer hangs on the material
        // and is not freed here.
        GraphicObject* m = MTL_CreateSingle();
        layer = OBJ_New<MaterialLayer>();
        layer->w_Texture = -1;
        reinterpret_cast<SingleMaterial*>(m)->pst_FirstLayer = layer;
        // The old material is released before its pointer is overwritten, and the new one is
        // stored with a reference taken for the visual.
        if (v->pst_Material) GOBJ_CallRelease(v->pst_Material);
        v->pst_Material = GOBJ_CallAddRef(m);
        SetObject(me, "mo_Object", faded);
        RunAs(me, LayerFader_trk_Init, 1);
    }
    // The layer's value is the top byte of ul_Anim, 0 to 255; 245 is stored as 0xF5 in bits 24 to
    // 31.
    int LayerValue() const { return static_cast<int>(layer->ul_Anim >> 24); }
    bool LayerOff() const { return (layer->ul_Flags & 0x800u) != 0; }
    OBJ_tdst_GameObject* me = nullptr;
    MaterialLayer* layer = nullptr;
};

TEST_F(LayerFader, TheLayerFadesFrom245AndStopsAtItsFirstValueBelow40) {
    ASSERT_NO_FATAL_FAILURE(Build());
    EXPECT_EQ(LayerValue(), 245);
    EXPECT_TRUE(LayerOff());
    EXPECT_FLOAT_EQ(GetFloat(me, "mf_Value"), 245.0f);
    RunFrames(10);
    EXPECT_EQ(LayerValue(), 245) << "nothing before the trigger";
    AI_EvalFunc_MSGSendId_C(me, 2, 206);
    RunFrames(2);
    EXPECT_FALSE(LayerOff());
    EXPECT_EQ(GetInt(me, "mi_State"), 2);
    EXPECT_LT(LayerValue(), 245);
    int frames = 0;
    // The limit of 1000 keeps a fade that never ends from hanging the test; the frame count below
    // then fails instead.
    while (GetInt(me, "mi_State") == 2 && frames < 1000) {
        RunFrames(1);
        ++frames;
    }
    // 205 units at 31 a second: about 6.6 s.
    EXPECT_NEAR(frames, 395, 6);
    const float value = GetFloat(me, "mf_Value");
    EXPECT_LT(value, 40.0f);
    // The last value before the stop was at least 40, so the final one lies less than one step
    // below it. The bound allows a step of a thirtieth of a second, 31 / 30 or about 1.03, which
    // gives roughly 38.97 as the lowest value.
    EXPECT_GT(value, 40.0f - 31.0f / 30.0f);
    // The byte holds the value with its fraction cut off, not rounded: 39.6 would be stored as 39.
    EXPECT_EQ(LayerValue(), static_cast<int>(value));
    // A fade still running would lose about 15 more units in these 30 frames.
    RunFrames(30);
    EXPECT_FLOAT_EQ(GetFloat(me, "mf_Value"), value);
    EXPECT_EQ(LayerValue(), static_cast<int>(value));
}

}  // namespace
