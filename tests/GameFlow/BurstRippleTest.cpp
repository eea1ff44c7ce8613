// The burst the rumble manager makes on request (grown through its scale
// keys, faded, removed 16 s later with its parts) and the screen ripple's
// half-second distortion.

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/GameFlow/EffectObjects.h"
#include "GameScripts/GameFlow/PadRumbleManager.h"
#include "GameScripts/GameFlow/PadRumbleManagerLayout.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Libraries/Sdk/Sources/TABles/TABptr.h"
#include "fixtures/FlowFixture.h"

namespace {

using scriptmodel::ModelObject;

// Drives two effects frame by frame at 60 frames a second and compares what they leave behind with
// values worked out by hand. The burst tests send a message to the manager, run a frame, and find
// the copies by comparing the generated objects now in the worlds with a list taken before the
// request. The ripple tests put the start function on a track themselves and record the post
// effect's settings through a global watch. In both, a check depends on the exact number of frames
// run before it, so an added or dropped frame shifts the expected numbers.
constexpr float kFrame = 1.0f / 60.0f;

MATH_tdst_Vector ScaleOf(const OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector s{};
    MATH_GetScale(&s, &o->pst_Matrices[0]);
    return s;
}

// The copies are none of the fixture's objects: their variables are read
// at their offsets.
template <typename X>
X& BurstVar(OBJ_tdst_GameObject* o, int32_t offset) {
    return aivars::Var<X>(AI_pst_GetInstance(o), offset);
}
// The variable holds a 32-bit reference and not a pointer, so it has to go through the live-object
// lookup before it can be used.
OBJ_tdst_GameObject* Part(OBJ_tdst_GameObject* burst, int32_t offset) {
    return AI_pst_LiveObject(BurstVar<uint32_t>(burst, offset));
}
// Reads the x of the last key, whose index is the key count less one. The tests also reach that
// key directly as index 4.
float LastKeyX(OBJ_tdst_GameObject* burst) {
    return aivars::At<MATH_tdst_Vector>(AI_pst_GetInstance(burst), ExpandingBurst_mav_ScaleKeys,
                                        ExpandingBurst_C_ScaleKeys - 1)
        .x;
}

class Bursts : public flowtest::FlowTest {
protected:
    void Build() {
        AddGameState(0);
        ModelObject m;
        m.name = "Rumble";
        m.layout = "PadRumbleManager";
        m.key = PadRumbleManager_C_ObjectKey;
        m.tracks[0] = PadRumbleManager_C_Key_trk_Messages;
        Add(m);
        // The template the bursts are copied from; it is switched off, as a
        // template kept out of play would be.
        ModelObject b;
        b.name = "Template";
        b.layout = "ExpandingBurst";
        b.key = ExpandingBurst_C_TemplateKey;
        b.position = {0.0f, 20.0f, 0.0f};
        b.tracks[0] = ExpandingBurst_C_Key_trk_Start;
        b.functions = {ExpandingBurst_C_Key_trk_Animate, ExpandingBurst_C_Key_trk_Remove,
                       ExpandingBurst_C_Key_trk_InitKeys};
        // Event 13 restarts a kept burst; here it fills the keys again.
        b.events = {"5 0x33000D3F", "13 0x33000D3F"};
        Add(b);
        AddPlain("SecondPart", {0.0f, 21.0f, 0.0f}, ExpandingBurst_C_SecondPartKey);
        AddPlain("FirstPart", {0.0f, 22.0f, 0.0f}, ExpandingBurst_C_FirstPartKey);
        AddPlain("Spot", {4.0f, 3.0f, 1.0f});
        AddPlain("Sender", {5.0f, 3.0f, 0.0f});
        Load();
        me = Object(PadRumbleManager_C_ObjectKey);
        // One frame runs before the snapshot, so generated objects that exist by then land in
        // before_ and NewBursts leaves them out.
        RunFrames(1);
        before_ = Generated();
    }
    void Send(int32_t id, OBJ_tdst_GameObject* second, MATH_tdst_Vector offset, int32_t factor = 0) {
        AI_Message m{};
        AI_EvalFunc_MSGClear_C(&m);
        m.i_Type = 8;
        m.i_Id = id;
        m.pst_Sender = Object("Sender");
        m.pst_Object2 = second;
        m.st_Vector1 = offset;
        // The factor travels as the raw bits of an integer inside a float field. A plain
        // assignment would convert it: 2 would become 2.0f, whose bits read back as 0x40000000.
        std::memcpy(&m.f_Value1, &factor, sizeof factor);
        AI_EvalFunc_MSGSend_C(me, &m);
    }
    // Generated objects of the loaded worlds, bursts and parts alike.
    static std::vector<OBJ_tdst_GameObject*> Generated() {
        std::vector<OBJ_tdst_GameObject*> found;
        for (WOR_tdst_World* w : {WOR_gpst_CurrentWorld, WOR_gpst_DefaultWorld}) {
            // When both pointers name the same world, the second pass is skipped once the first
            // has found something, so no object is listed twice. If the first pass found nothing,
            // scanning again adds nothing either.
            if (!w || (w == WOR_gpst_DefaultWorld && w == WOR_gpst_CurrentWorld && !found.empty())) continue;
            for (TAB_tdst_PFElem* e = w->st_AllWorldObjects.p_Table; e < w->st_AllWorldObjects.p_NextElem; ++e) {
                auto* o = static_cast<OBJ_tdst_GameObject*>(e->p_Pointer);
                // The free-slot test comes first because an unused table entry must not be
                // dereferenced for its flags.
                if (!TAB_IsFreeSlot(o) && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated)) found.push_back(o);
            }
        }
        return found;
    }
    // The generated bursts made since the world came in (not their parts).
    std::vector<OBJ_tdst_GameObject*> NewBursts() const {
        std::vector<OBJ_tdst_GameObject*> bursts;
        for (OBJ_tdst_GameObject* o : Generated()) {
            bool old = false;
            for (OBJ_tdst_GameObject* b : before_) old = old || b == o;
            AI_Instance* i = InstanceOf(o);
            // A burst is recognised by sharing its model with the template, which tells it from
            // its parts. The template must therefore still be in the world when this is called.
            if (!old && i && i->pst_Model == InstanceOf(Object("Template"))->pst_Model) bursts.push_back(o);
        }
        return bursts;
    }
    OBJ_tdst_GameObject* me = nullptr;
    std::vector<OBJ_tdst_GameObject*> before_;
};

TEST_F(Bursts, ABurstMadeTwiceAsBigGrowsToItsLastKeyFadesAndGoes16SecondsLater) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // The spot is at (4, 3, 1), so the offset of 2 in z puts the burst at z = 3. The last argument
    // is the factor for the keys: 5 in the data becomes 10.
    Send(22, Object("Spot"), {0.0f, 0.0f, 2.0f}, 2);
    RunFrames(1);
    const std::vector<OBJ_tdst_GameObject*> made = NewBursts();
    ASSERT_EQ(made.size(), 1u);
    OBJ_tdst_GameObject* burst = made[0];
    EXPECT_NEAR(At(burst).x, 4.0f, 1e-5f);
    EXPECT_NEAR(At(burst).z, 3.0f, 1e-5f) << "the first vector is added to the spot";
    EXPECT_NEAR(LastKeyX(burst), 10.0f, 1e-5f) << "keys doubled";
    // Its start makes the parts on its first frame.
    RunFrames(1);
    OBJ_tdst_GameObject* first = Part(burst, ExpandingBurst_mo_FirstPart);
    OBJ_tdst_GameObject* second = Part(burst, ExpandingBurst_mo_SecondPart);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, Object("FirstPart")) << "a copy, not the template";
    EXPECT_NEAR(At(first).x, 4.0f, 1e-5f);
    // Between keys the scale is the blend of the segment's two keys.
    RunFrames(45);
    // About 45 frames in, the elapsed time is near 0.75 s, inside the segment from 0.65 to 0.9 s.
    // There w = 0.1 / 0.25 = 0.4, which gives x = 8.86 + 1.14 * 0.4 = 9.316 and z = 5 - 4.8 * 0.4
    // = 3.08.
    float e = BurstVar<float>(burst, ExpandingBurst_mf_Elapsed);
    ASSERT_GT(e, 0.65f);
    ASSERT_LT(e, 0.9f);
    const float w = (e - 0.65f) / 0.25f;
    EXPECT_NEAR(ScaleOf(first).x, 8.86f + (10.0f - 8.86f) * w, 1e-3f);
    EXPECT_NEAR(ScaleOf(first).z, 5.0f + (0.2f - 5.0f) * w, 1e-3f);
    // The last key doubled is (10, 10, 0.2); the frame that ends nearest
    // below 0.9 s is within one frame's blend of it.
    const MATH_tdst_Vector last =
        aivars::At<MATH_tdst_Vector>(AI_pst_GetInstance(burst), ExpandingBurst_mav_ScaleKeys, 4);
    EXPECT_NEAR(last.x, 10.0f, 1e-5f);
    EXPECT_NEAR(last.y, 10.0f, 1e-5f);
    EXPECT_NEAR(last.z, 0.2f, 1e-5f);
    // Stops while one more frame would still reach 0.9 s. The limit of 20 frames ends the loop
    // even if the elapsed time stands still.
    for (int f = 0; f < 20 && BurstVar<float>(burst, ExpandingBurst_mf_Elapsed) + kFrame < 0.9f; ++f) RunFrames(1);
    e = BurstVar<float>(burst, ExpandingBurst_mf_Elapsed);
    const MATH_tdst_Vector s = ScaleOf(first);
    const float at = (e - 0.65f) / 0.25f;
    EXPECT_NEAR(s.x, 8.86f + (10.0f - 8.86f) * at, 1e-3f);
    EXPECT_NEAR(s.z, 5.0f + (0.2f - 5.0f) * at, 1e-3f);
    // The segment lasts 0.25 s, or 15 frames, and x grows by 1.14 over it, so one frame is worth
    // 1.14 / 15 = 0.076.
    EXPECT_NEAR(s.x, 10.0f, 1.14f / 15 + 1e-3f) << "one frame of the last segment short at most";
    EXPECT_EQ(BurstVar<int32_t>(burst, ExpandingBurst_mb_ScalingDone), 0);
    // Two frames carry the elapsed time past 0.9 s, where scaling ends while fading still has
    // about a tenth of a second to go.
    RunFrames(2);
    EXPECT_EQ(BurstVar<int32_t>(burst, ExpandingBurst_mb_ScalingDone), 1);
    EXPECT_EQ(BurstVar<int32_t>(burst, ExpandingBurst_mb_FadingDone), 0) << "the fade goes on to 1.0 s";
    EXPECT_NEAR(ScaleOf(first).x, s.x, 1e-4f) << "the scale stays at its last key";
    for (int f = 0; f < 20 && BurstVar<int32_t>(burst, ExpandingBurst_mb_FadingDone) == 0; ++f) RunFrames(1);
    ASSERT_EQ(BurstVar<int32_t>(burst, ExpandingBurst_mb_FadingDone), 1);
    EXPECT_NEAR(BurstVar<float>(burst, ExpandingBurst_mf_Elapsed), 1.0f, 2 * kFrame);
    const float end = BurstVar<float>(burst, ExpandingBurst_mf_EndTime);
    EXPECT_GT(end, 0.0f);
    // This is 15.9 s in frames, counted from the end of the fade. The 20 frames after it add a
    // third of a second and so cross the 16 s mark.
    RunFrames(int(15.9f * 60));
    ASSERT_EQ(NewBursts().size(), 1u) << "still there just before 16 s";
    RunFrames(20);
    EXPECT_TRUE(NewBursts().empty());
    // The two part pointers are only compared here, never followed, since the objects behind them
    // should be gone.
    for (OBJ_tdst_GameObject* o : Generated()) {
        EXPECT_NE(o, first);
        EXPECT_NE(o, second);
    }
}

TEST_F(Bursts, TheSingleBurstIsMadeOnceThenMovedAndRestarted) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // Spot plus offset is (5, 3, 1). The second request below gives (5, 4, 0), so x is 5 both
    // times and it is y that shows the move.
    Send(20, Object("Spot"), {1.0f, 0.0f, 0.0f});
    RunFrames(1);
    OBJ_tdst_GameObject* burst = GetObject(me, "mo_Burst");
    ASSERT_NE(burst, nullptr);
    EXPECT_NEAR(At(burst).x, 5.0f, 1e-5f);
    EXPECT_NEAR(LastKeyX(burst), 5.0f, 1e-5f) << "keys as in the data";
    RunFrames(10);
    // Spoils the last key on purpose: only a refill of the keys can bring it back from 7 to 5,
    // which makes the restart visible.
    aivars::At<MATH_tdst_Vector>(InstanceOf(burst), ExpandingBurst_mav_ScaleKeys, 4) = {7.0f, 7.0f, 7.0f};
    Send(20, Object("Sender"), {0.0f, 1.0f, 0.0f});
    RunFrames(1);
    EXPECT_EQ(GetObject(me, "mo_Burst"), burst);
    EXPECT_EQ(NewBursts().size(), 1u);
    EXPECT_NEAR(At(burst).x, 5.0f, 1e-5f);
    EXPECT_NEAR(At(burst).y, 4.0f, 1e-5f);
    EXPECT_NEAR(LastKeyX(burst), 5.0f, 1e-5f) << "event 13 ran";
}

TEST_F(Bursts, BurstRequestsWithoutASecondObjectDoNothing) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Send(20, nullptr, {});
    Send(22, nullptr, {}, 2);
    RunFrames(2);
    EXPECT_EQ(GetObject(me, "mo_Burst"), nullptr);
    EXPECT_TRUE(NewBursts().empty());
}

std::vector<std::pair<int32_t, float>> g_post;  // (parameter, value) of effect 17; parameter -1: off
// An off call is stored as parameter -1 whatever parameter it carried, and calls for other effects
// are dropped.
void WatchPost(int32_t number, int32_t on, int32_t parameter, float value) {
    if (number == 17) g_post.emplace_back(on ? parameter : -1, value);
}

class Ripples : public flowtest::FlowTest {
protected:
    void Build() {
        for (bool generated : {true, false}) {
            ModelObject r;
            r.name = generated ? "Generated" : "Loaded";
            r.layout = "ScreenRipple";
            r.position = {generated ? 0.0f : 1.0f, 5.0f, 0.0f};
            r.functions = {ScreenRipple_C_Key_trk_Start, ScreenRipple_C_Key_trk_Animate,
                           ScreenRipple_C_Key_trk_Destroy};
            Add(r);
        }
        Load();
        generated_ = Object("Generated");
        loaded_ = Object("Loaded");
        // The flag is set by hand after loading, because both objects come in with the world. It
        // is the difference in behaviour the two tests are about.
        generated_->ul_IdentityFlags |= OBJ_C_IdentityFlag_Generated;
        g_post.clear();
        AI_gpfn_PostEffectWatch = WatchPost;
    }
    void TearDown() override {
        // The watch is a global pointer, so it is cleared here to keep later tests from writing
        // into g_post.
        AI_gpfn_PostEffectWatch = nullptr;
        FlowTest::TearDown();
    }
    // The start on track 1, as its start-up would give it.
    void Start(OBJ_tdst_GameObject* o) {
        AI_Instance* i = InstanceOf(o);
        const AI_Model* model = i->pst_Model;
        for (uint32_t f = 0; f < model->ul_NbFunctions; ++f)
            if (model->ppst_Functions[f]->pfn_NativeCode == ScreenRipple_trk_Start)
                i->apst_Tracks[1] = model->ppst_Functions[f];
        ASSERT_NE(i->apst_Tracks[1], nullptr);
    }
    OBJ_tdst_GameObject* generated_ = nullptr;
    OBJ_tdst_GameObject* loaded_ = nullptr;
};

TEST_F(Ripples, TheDistortionPulsesInAndOutAndTheRippleGoesAfterHalfASecond) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Start(generated_);
    RunFrames(1);
    const MATH_tdst_Vector scale = ScaleOf(generated_);
    EXPECT_NEAR(scale.x, 2.0f, 1e-5f);
    EXPECT_NEAR(scale.z, 2.0f, 1e-5f);
    const MATH_tdst_Vector screen = GetVector(generated_, "mv_ScreenPos");
    const std::vector<std::pair<int32_t, float>> start = {
        {0, 10.0f}, {1, 0.0f}, {2, 0.0f}, {3, screen.x - 0.5f}, {4, screen.y - 0.5f},
        {5, 0.0f},  {6, 0.3f}, {7, 1.0f}, {9, 255.0f}};
    // The comparison is exact in order, count and value, so the start must set these nine
    // parameters once each and in this sequence.
    ASSERT_EQ(g_post, start);
    // Frames at e = 0, 1/60 ...: in until 0.1, out until 0.15, then off.
    std::vector<std::pair<int32_t, float>> seen;
    for (int f = 0; f < 12; ++f) {
        g_post.clear();
        RunFrames(1);
        ASSERT_EQ(g_post.size(), 1u) << f;
        seen.push_back(g_post[0]);
    }
    // The values follow the elapsed time e. Frame 3 has e = 0.05, halfway in, hence -0.25. Frame 7
    // has e = 0.1167, a third of the way out, hence about -0.333. Frame 9 has e = 0.15 and
    // switches the effect off.
    EXPECT_EQ(seen[0], (std::pair<int32_t, float>{5, 0.0f}));
    EXPECT_EQ(seen[3].first, 5);
    EXPECT_NEAR(seen[3].second, -0.25f, 1e-4f);
    EXPECT_EQ(seen[7].first, 5);
    EXPECT_NEAR(seen[7].second, -0.5f * (1.0f - (7 * kFrame - 0.1f) / 0.05f), 1e-4f);
    EXPECT_EQ(seen[9].first, -1) << "off from 0.15 s";
    // Above 0.5 s of elapsed time the destroy track takes over.
    RunFrames(16);
    EXPECT_NE(Object("Generated"), nullptr);
    RunFrames(5);
    EXPECT_EQ(Object("Generated"), nullptr);
}

TEST_F(Ripples, ARippleOnAnObjectLoadedWithTheWorldDoesNothing) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Start(loaded_);
    // Forty frames are two thirds of a second, longer than a working ripple lives, so the object's
    // survival at the end means something.
    RunFrames(40);
    EXPECT_TRUE(g_post.empty());
    EXPECT_EQ(InstanceOf(loaded_)->apst_Tracks[1], nullptr) << "its track ended";
    EXPECT_NEAR(ScaleOf(loaded_).x, 1.0f, 1e-5f);
    EXPECT_EQ(Object("Loaded"), loaded_);
}

}  // namespace
