// The shock ring's one second of growth and fade and its return to waiting,
// the burst's distortion ramps and pieces, and a burst that is no generated
// copy.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <tuple>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/KitAndBursts.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "fixtures/FlowFixture.h"

namespace {

using scriptmodel::ModelObject;

// One call of the post-effect hook. Requests are kept whole and in order, since the tests ask both
// for the latest value of a parameter and for an off request, where only the effect number is
// compared.
struct PostRequest {
    int32_t number, on, parameter;
    float value;
};
std::vector<PostRequest> g_requests;
void Watch(int32_t number, int32_t on, int32_t parameter, float value) {
    g_requests.push_back({number, on, parameter, value});
}

// The last request of the effect for the parameter (on), or the last off.
const PostRequest* Last(int32_t number, int32_t parameter, bool on = true) {
    // The scan runs to the end, so a later match replaces an earlier one; null means no such
    // request. The pointer leads into g_requests and is good only until another request is
    // recorded or the list is cleared.
    const PostRequest* found = nullptr;
    for (const PostRequest& r : g_requests)
        if (r.number == number && (on ? r.on && r.parameter == parameter : !r.on)) found = &r;
    return found;
}

float ScaleX(const OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector s{};
    MATH_GetScale(&s, &o->pst_Matrices[0]);
    return s.x;
}

class KitAndBursts : public flowtest::FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        g_requests.clear();
        // Set after the list is emptied and before the test adds its objects, so the record holds
        // their requests and none from the test before.
        AI_gpfn_PostEffectWatch = Watch;
    }
    void TearDown() override {
        // The hook is global: left set, it would go on recording through the teardown and into
        // tests of other fixtures.
        AI_gpfn_PostEffectWatch = nullptr;
        FlowTest::TearDown();
    }
    // The function of the object's model that runs the compiled code.
    static AI_Function* FunctionOf(OBJ_tdst_GameObject* o, int32_t (*code)()) {
        const AI_Model* model = InstanceOf(o)->pst_Model;
        // Tracks hold function records, not code addresses, so the model's list is searched for
        // the record with this code. The result is null if the model has none.
        for (uint32_t f = 0; f < model->ul_NbFunctions; ++f)
            if (model->ppst_Functions[f]->pfn_NativeCode == code) return model->ppst_Functions[f];
        return nullptr;
    }
};

TEST_F(KitAndBursts, TheShockRingGrowsForOneSecondThenWaitsForItsNextTrigger) {
    AddPlain("Hero", {3.0f, 4.0f, 0.0f}, 0xCC000431u);
    ModelObject o;
    o.name = "Ring";
    o.layout = "ShockRingEffect";
    o.position = {-5.0f, -5.0f, 1.0f};
    o.tracks[0] = ShockRingEffect_C_Key_trk_Wait;
    o.functions = {ShockRingEffect_C_Key_trk_Grow};
    Add(o);
    Load();
    OBJ_tdst_GameObject* me = Object(std::string_view("Ring"));
    AI_Instance* i = InstanceOf(me);
    AI_Function* wait = FunctionOf(me, ShockRingEffect_trk_Wait);
    AI_Function* grow = FunctionOf(me, ShockRingEffect_trk_Grow);
    // A function that was not found would be null and compare equal to an empty track, so the
    // checks below need both.
    ASSERT_NE(wait, nullptr);
    ASSERT_NE(grow, nullptr);
    RunFrames(3);
    EXPECT_EQ(i->apst_Tracks[0], wait);
    EXPECT_TRUE(g_requests.empty()) << "nothing while the trigger is 0";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        // Without this the second round could pass on requests left from the first. That round
        // shows that the ring can be triggered again from the state its end leaves.
        g_requests.clear();
        SetInt(me, "mb_Trigger", 1);
        RunFrames(1);
        ASSERT_EQ(i->apst_Tracks[0], grow);
        EXPECT_EQ(GetInt(me, "mi_Alpha"), 150);
        EXPECT_NEAR(At(me).x, 3.0f, 1e-5f);
        EXPECT_NEAR(At(me).z, 0.001f, 1e-6f) << "just above the hero";
        const PostRequest* tint = Last(18, 3);
        ASSERT_NE(tint, nullptr);
        EXPECT_FLOAT_EQ(tint->value, 245.0f);
        EXPECT_FLOAT_EQ(Last(17, 0)->value, 10.0f);
        EXPECT_FLOAT_EQ(Last(17, 7)->value, 0.001f);
        int frames = 0;
        float t = 0.0f, before = 0.0f;
        // The limit of 100 frames stops a ring that never ends; a normal run takes a little over
        // 60.
        while (i->apst_Tracks[0] == grow && frames < 100) {
            before = t;
            RunFrames(1);
            ++frames;
            // The time comes from the script's own clock, so the expected values do not hang on
            // the number of frames run.
            t = GetFloat(me, "mf_Clock") - GetFloat(me, "mf_Start");
            EXPECT_EQ(GetInt(me, "mb_Trigger"), 0);
            // The frame that ends the growth also resets the ring, so the curves no longer hold
            // for it. Its t is kept for the checks after the loop.
            if (i->apst_Tracks[0] != grow) break;
            const float f = GetFloat(me, "mf_Growth");
            // First half second: at t = 0.125 the growth is sqrt(0.25) = 0.5, which gives about
            // 0.5005 for parameter 7 and a scale of about 4.0005.
            if (t <= 0.5f) {
                EXPECT_NEAR(f, std::sqrt(t / 0.5f), 1e-4f);
                EXPECT_NEAR(Last(17, 7)->value, 0.999f * f + 0.001f, 1e-5f);
                EXPECT_NEAR(ScaleX(me), 7.999f * f + 0.001f, 1e-3f);
                EXPECT_EQ(GetInt(me, "mi_Alpha"), 150);
            } else {
                // The growth starts over from 0 while the scale goes on from 8 towards 12, so the
                // size does not jump. At t = 0.75 the growth is about 0.707, parameter 5 about
                // 0.294, the scale about 10.83 and the alpha 150 - 0.25 * 300 = 75.
                EXPECT_NEAR(f, std::sqrt((t - 0.5f) / 0.5f), 1e-4f);
                EXPECT_NEAR(Last(17, 5)->value, 1.0f - 0.999f * f, 1e-5f);
                EXPECT_FLOAT_EQ(Last(17, 7)->value, 1.0f);
                EXPECT_NEAR(ScaleX(me), 4.0f * f + 8.0f, 1e-3f);
                EXPECT_EQ(GetInt(me, "mi_Alpha"), std::lround(150.0f - (t - 0.5f) * 300.0f));
            }
        }
        EXPECT_EQ(i->apst_Tracks[0], wait);
        // Together these three say that the ring ends on the first frame past 1 s: the frame
        // before was not yet past it, and the last one is under 1.025 s.
        EXPECT_LE(before, 1.0f) << "the frame before the end was within the second";
        EXPECT_GT(t, 1.0f);
        EXPECT_LT(t, 1.0f + 1.5f / 60.0f);
        EXPECT_NE(Last(17, 0, false), nullptr) << "the distortion off";
        EXPECT_NE(Last(18, 0, false), nullptr) << "the tint off";
        EXPECT_NEAR(ScaleX(me), 0.001f, 1e-6f);
        EXPECT_NEAR(At(me).x, 0.0f, 1e-6f);
        EXPECT_NEAR(At(me).z, 0.001f, 1e-6f);
        RunFrames(2);
        EXPECT_EQ(i->apst_Tracks[0], wait) << "waits until triggered again";
    }
}

// Null stands alike for no animation data, no kit, an index past the end and an empty slot. That
// is why the test makes sure of real actions before it reads anything into a null.
ACT_tdst_Action* KitAction(OBJ_tdst_GameObject* o, int i) {
    const ANI_tdst_Data* d = OBJ_pst_GetAnimData(o);
    return d && d->pst_ActionKit && i < d->pst_ActionKit->uw_NbActions ? d->pst_ActionKit->dpst_Actions[i] : nullptr;
}

TEST_F(KitAndBursts, TheGiverLendsItsActionsToTheHeroAndTakesThemBack) {
    ModelObject hero;
    hero.name = "Hero";
    hero.layout = "EquipmentApplier";
    hero.key = 0xCC000431u;
    hero.actions = 3;
    Add(hero);
    ModelObject giver;
    giver.name = "Giver";
    giver.layout = "ShockRingEffect";
    giver.position = {4.0f, 0.0f, 0.0f};
    giver.actions = 2;
    Add(giver);
    Load();
    RunFrames(1);
    OBJ_tdst_GameObject* h = Object(0xCC000431u);
    OBJ_tdst_GameObject* g = Object(std::string_view("Giver"));
    // Remembered before the giver writes over the slots. Only pointers are compared, so the
    // giver's first action must differ from own[0], or a lending that did nothing would pass.
    ACT_tdst_Action* own[3] = {KitAction(h, 0), KitAction(h, 1), KitAction(h, 2)};
    for (ACT_tdst_Action* a : own) ASSERT_NE(a, nullptr);
    ASSERT_NE(KitAction(g, 0), nullptr);
    ASSERT_NE(KitAction(g, 0), own[0]);
    EXPECT_EQ(RunAs(g, ActionKitGiver_trk_Give, 2), AI_C_CodeCompiledEnd);
    EXPECT_EQ(KitAction(h, 0), KitAction(g, 0));
    EXPECT_EQ(KitAction(h, 1), KitAction(g, 1));
    EXPECT_EQ(KitAction(h, 2), own[2]) << "a slot the giver lacks stays the hero's";
    EXPECT_EQ(RunAs(g, ActionKitGiver_trk_Take, 2), AI_C_CodeCompiledEnd);
    // Taking back empties the two lent slots; the actions the hero had there before are not put
    // back.
    EXPECT_EQ(KitAction(h, 0), nullptr);
    EXPECT_EQ(KitAction(h, 1), nullptr);
    EXPECT_EQ(KitAction(h, 2), own[2]);
    EXPECT_NE(KitAction(g, 0), nullptr) << "the giver keeps its own";
}

TEST_F(KitAndBursts, TheApplierTakesOffTheStateItNamesOrAnyWithMinusOne) {
    AddPlayer({0.0f, 0.0f, 0.0f}, {"mi_EquipmentState 3"});
    // The hero's equipment marker: hidden when he is undressed.
    AddPlain("Marker", {0.0f, 1.0f, 1.0f}, 0x130033FDu);
    ModelObject o;
    o.name = "Applier";
    o.layout = "EquipmentApplier";
    o.position = {4.0f, 0.0f, 0.0f};
    o.functions = {EquipmentApplier_C_Key_trk_Apply};
    Add(o);
    Load();
    OBJ_tdst_GameObject* me = Object(std::string_view("Applier"));
    OBJ_tdst_GameObject* marker = Object(0x130033FDu);
    OBJ_tdst_GameObject* player = Object(0xCC000431u);
    // The hero wears state 3: asking for 2 leaves him dressed, 3 and -1 undress him, and with no
    // main actor even the matching 3 does nothing.
    const struct {
        const char* what;
        bool hero;
        int32_t remove;
        bool hidden;
    } kCases[] = {
        {"no hero", false, 3, false},
        {"another state", true, 2, false},
        {"the state he wears", true, 3, true},
        {"any state", true, -1, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        if (c.hero) {
            AI_EvalFunc_AIMainActorSet_C(player, 0);
        } else {
            AI_EvalFunc_AIMainActorClear_C(0);
        }
        // The flag outlasts a case, so the marker is shown again each time; otherwise a case could
        // pass on what the one before it hid.
        marker->ul_StatusFlags &= ~0x200000u;
        SetInt(me, "mi_Remove", c.remove);
        EXPECT_EQ(RunAs(me, EquipmentApplier_trk_Apply, 2), AI_C_CodeCompiledEnd);
        EXPECT_EQ((marker->ul_StatusFlags & 0x200000u) != 0, c.hidden);
    }
    AI_EvalFunc_AIMainActorClear_C(0);
}

class BurstEffects : public KitAndBursts {
protected:
    // Loads but runs no frame, so a test can still mark the burst as generated before its start
    // track first runs.
    void Build() {
        AddPlain("RingPiece", {0.0f, 10.0f, 0.0f}, BurstEffect_C_RingKey);
        AddPlain("SecondPiece", {0.0f, 11.0f, 0.0f}, BurstEffect_C_SecondPieceKey);
        ModelObject o;
        o.name = "Burst";
        o.layout = "BurstEffect";
        o.position = {2.0f, 2.0f, 0.0f};
        o.tracks[0] = BurstEffect_C_Key_trk_Start;
        o.functions = {BurstEffect_C_Key_trk_Play, BurstEffect_C_Key_trk_End};
        // Three different scales, so a mix-up between the ring, its first copy and the second
        // piece would show.
        o.values = {"mf_SecondScale 2", "mf_RingScale 3", "mf_Copy0Scale 4"};
        Add(o);
        Load();
        me = Object(std::string_view("Burst"));
    }
    OBJ_tdst_GameObject* me = nullptr;
};

TEST_F(BurstEffects, ABurstOnAnObjectThatIsNoGeneratedCopyOnlyClearsItsTrack) {
    ASSERT_NO_FATAL_FAILURE(Build());
    RunFrames(2);
    EXPECT_EQ(InstanceOf(me)->apst_Tracks[0], nullptr);
    EXPECT_EQ(GetObject(me, "mo_Ring"), nullptr);
    EXPECT_EQ(GetObject(me, "mo_Copy0"), nullptr);
    EXPECT_TRUE(g_requests.empty());
    EXPECT_NEAR(At(Object(BurstEffect_C_RingKey)).y, 10.0f, 1e-6f) << "the ring stays where it is";
}

TEST_F(BurstEffects, AGeneratedBurstMakesFourRingCopiesAtItselfAndStartsTheDistortion) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // The one change of set-up from the test before: with this flag the start track builds the
    // effect instead of just clearing itself.
    me->ul_IdentityFlags |= OBJ_C_IdentityFlag_Generated;
    RunFrames(1);
    OBJ_tdst_GameObject* ring = Object(BurstEffect_C_RingKey);
    EXPECT_EQ(GetObject(me, "mo_Ring"), ring);
    std::vector<OBJ_tdst_GameObject*> copies;
    for (const char* name : {"mo_Copy0", "mo_Copy1", "mo_Copy2", "mo_Copy3"}) {
        OBJ_tdst_GameObject* c = GetObject(me, name);
        ASSERT_NE(c, nullptr) << name;
        EXPECT_NE(c, ring);
        EXPECT_TRUE(c->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated);
        EXPECT_NEAR(At(c).z, 0.05f, 1e-5f);
        copies.push_back(c);
    }
    EXPECT_NEAR(At(ring).x, 2.0f, 1e-5f);
    EXPECT_NEAR(At(ring).z, 0.05f, 1e-5f);
    EXPECT_NEAR(At(Object(BurstEffect_C_SecondPieceKey)).y, 2.0f, 1e-5f);
    EXPECT_NEAR(ScaleX(ring), 3.0f, 1e-5f);
    EXPECT_NEAR(ScaleX(copies[0]), 4.0f, 1e-5f);
    EXPECT_NEAR(ScaleX(Object(BurstEffect_C_SecondPieceKey)), 2.0f, 1e-5f);
    ASSERT_NE(Last(17, 9), nullptr);
    EXPECT_FLOAT_EQ(Last(17, 9)->value, 255.0f);
    EXPECT_FLOAT_EQ(Last(17, 6)->value, 0.3f);
    EXPECT_FLOAT_EQ(Last(17, 3)->value, GetVector(me, "mv_Screen").x - 0.5f);
    EXPECT_EQ(InstanceOf(me)->apst_Tracks[0], FunctionOf(me, BurstEffect_trk_Play));
}

TEST_F(BurstEffects, TheDistortionFollowsTheLastRampThatHoldsTheTime) {
    ASSERT_NO_FATAL_FAILURE(Build());
    RunFrames(1);
    // This burst is not a generated copy, so its start track left mo_Ring empty. Play needs a ring
    // here for the scale check at the end.
    SetObject(me, "mo_Ring", Object(BurstEffect_C_RingKey));
    // Two ramps overlap from 0.322 s to 0.42 s, and the later one wins: at 0.33 s the earlier
    // would give about -0.257, but the later has just started from 0 and gives about -0.004. At
    // 0.14 s the return from -0.6 is half done, so the value is -0.3.
    const struct {
        float t;
        float value;  // parameter 5; NaN: switched off
    } kCases[] = {
        {0.05f, -0.6f * 0.05f / 0.112f},
        {0.14f, -0.6f * (1.0f - (0.14f - 0.112f) / 0.056f)},
        {0.2f, -0.4f * (0.2f - 0.168f) / 0.252f},
        {0.33f, -0.2f * (0.33f - 0.322f) / 0.378f},
        {0.4f, -0.2f * (0.4f - 0.322f) / 0.378f},
        {0.45f, -0.2f * (0.45f - 0.322f) / 0.378f},
        {0.6f, -0.2f * (0.6f - 0.322f) / 0.378f},
        {0.72f, -0.2f * (1.0f - (0.72f - 0.7f) / 0.035f)},
        {0.8f, NAN},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.t);
        g_requests.clear();
        SetFloat(me, "mf_Elapsed", c.t);
        RunAs(me, BurstEffect_trk_Play, 0);
        // One request for each run: where ramps overlap, the one that loses must not write as
        // well.
        ASSERT_EQ(g_requests.size(), 1u);
        if (std::isnan(c.value)) {
            EXPECT_EQ(g_requests[0].on, 0);
        } else {
            EXPECT_EQ(g_requests[0].on, 1);
            EXPECT_EQ(g_requests[0].parameter, 5);
            EXPECT_NEAR(g_requests[0].value, c.value, 1e-5f);
        }
    }
    // The ring shrinks from 35 over 0.595 s from 0.35 s.
    SetFloat(me, "mf_Elapsed", 0.5f);
    RunAs(me, BurstEffect_trk_Play, 0);
    // 0.5 s is 0.15 s into the shrinking, which leaves about 0.748 of 35, a scale of about 26.18.
    EXPECT_NEAR(ScaleX(Object(BurstEffect_C_RingKey)), 35.0f * (1.0f - 0.15f / 0.595f), 1e-4f);
}

}  // namespace
