// The creature double: its set-up, the start message with the pace its
// sender decides and the frame it keeps, the time-factor stack, the end of
// its animation and its expiry.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "EnemyFixture.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/CreatureDouble.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using enemytest::EnemyTest;

// Build registers these functions on the copy, and TrackKey searches the same list to turn a
// function back into its key. A track function left out of it can't be named by TrackKey, which
// then answers 1.
const std::vector<uint32_t> kKeys = {
    CreatureDouble_C_Key_trk_Messages, CreatureDouble_C_Key_trk_Init, CreatureDouble_C_Key_trk_Start,
    CreatureDouble_C_Key_trk_Expire,   CreatureDouble_C_Key_trk_Play,
};

std::string Hex(uint32_t v) {
    // The text takes 11 bytes at its longest: "0x", eight digits and the closing zero.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", v);
    return text;
}

float Now() { return AI_EvalFunc_TIMEGet_C(); }

// Fixture for the double's tests. Each test builds the small world, sets variables or sends
// messages, and then either calls one track function directly through RunAs or lets whole frames
// pass with RunFrames. Direct calls suit checks against the exact clock; frames are for whatever
// has to age.
class CreatureDoubleModel : public EnemyTest {
protected:
    // The copy ("Copy", a kit of 6 actions; with `bones` a skeleton of 4
    // bones), a bird and a brain as senders, and a plain object.
    void Build(std::vector<std::string> values = {}, bool bones = false) {
        scriptmodel::ModelObject c;
        c.name = "Copy";
        c.layout = "CreatureDouble";
        c.position = {0.0f, 0.0f, 0.0f};
        c.functions = kKeys;
        c.actions = 6;
        c.values = std::move(values);
        // Skeleton also adds the bones' own manifest text, so it has to run before Load. Without
        // it the copy has no bone 3 and therefore no pelvis.
        if (bones) c.fields = Skeleton(0x0B1C0700u, 4);
        Add(c);
        scriptmodel::ModelObject b;
        b.name = "Bird";
        b.layout = "DrellBird";
        b.position = {4.0f, 0.0f, 0.0f};
        Add(b);
        AddBrain("Brain", {-4.0f, 0.0f, 0.0f});
        AddPlain("Stone", {0.0f, 4.0f, 0.0f});
        // A fatal failure only leaves the function it happens in, so it is checked here and again
        // around Build in each test. Otherwise a test would go on with null objects.
        ASSERT_NO_FATAL_FAILURE(Load());
        copy = Object("Copy");
        bird = Object("Bird");
        brain = Object("Brain");
        stone = Object("Stone");
        // Most tests send messages without running the init track themselves, so the box is opened
        // here. The reports are cleared last, so that a test counts only what it causes itself.
        AI_EvalFunc_MSGBoxEnable_C(copy);
        Reports().clear();
    }
    // Writes the manifest for a chain of bones and returns the field lines that tie an object to
    // it. Keys are used up in a row from first_key: group, list, table, then one for each bone.
    // With 0x0B1C0700 and 4 bones that is 0x0B1C0700 to 0x0B1C0706, a range no other object may
    // use.
    std::string Skeleton(uint32_t first_key, int bones) {
        const uint32_t group = first_key, list = first_key + 1, table = first_key + 2, bone = first_key + 3;
        std::string text = "[group " + Hex(group) + "]\nlist = " + Hex(list) + "\nword = 0\n";
        for (int b = 0; b < bones; ++b) text += "member = " + Hex(bone + uint32_t(b)) + "\n";
        text += "\n[bonetable " + Hex(table) + "]\n";
        for (int b = 0; b < bones; ++b) text += "bone = " + std::to_string(b) + " " + std::to_string(b) + " 253\n";
        for (int b = 0; b < bones; ++b)
            text += "\n[object " + Hex(bone + uint32_t(b)) + "]\nworld = 0x0B100003\nname = \"CopyBone" +
                    std::to_string(b) + "\"\nidentity = BaseObject ExtendedObject HasInitialMatrix\n"
                    "position = 0 " + std::to_string(b) + " 1\n";
        AddManifest(text);
        return "skeleton = " + Hex(group) + "\nbones = " + Hex(table) + "\n";
    }

    static AI_Function* Function(uint32_t key) {
        // Resolving a key yields an engine address, which has to be converted before it can be
        // compared with the pointers in a track slot.
        return static_cast<AI_Function*>(plat::FromEngineAddress(AI_ResolveKey(AI_REF_Function, key)));
    }
    // Finds the key by comparing function pointers. An empty track gives 0 and a function outside
    // kKeys gives 1, so a failed comparison shows which of the two happened.
    uint32_t TrackKey(int track) const {
        const AI_Function* f = InstanceOf(copy)->apst_Tracks[track];
        if (!f) return 0;
        for (uint32_t key : kKeys)
            if (Function(key) == f) return key;
        return 1;
    }
    // A start message from the sender with the second value and first vector.
    void SendStart(OBJ_tdst_GameObject* sender, float value2, MATH_tdst_Vector v, float value1 = 4.0f) {
        AI_Message m{};
        m.pst_Sender = sender;
        // Type and id must both match for the double to take this as a start;
        // StartTimeExtraAndSource sends the same id under type 7 and nothing starts.
        m.i_Type = 2;
        m.i_Id = CreatureDouble_C_MsgStart;
        m.i_Param = 1;
        m.f_Value1 = value1;
        m.f_Value2 = value2;
        // The vector's x is the action to play, y the start time and z the extra. A zero y means
        // now and a zero z leaves the extra as it was: {1, 0.25, 3} plays action 1 with start time
        // 0.25 and extra 3. The first value ends up in mf_Value, and the second is the pace used
        // when the sender has none of its own.
        m.st_Vector1 = v;
        AI_EvalFunc_MSGSend_C(copy, &m);
    }
    // Handles what is waiting in the box by calling the message track's function directly, so a
    // test needs no frame between sending and checking.
    void Messages() { RunAs(copy, CreatureDouble_trk_Messages, 0); }
    // The current animation ends (as its last frame would make it).
    void EndAnimation() {
        ANI_tdst_Layer* layer = ANI_Layer(OBJ_pst_GetAnimData(copy), 0);
        ASSERT_NE(layer, nullptr);
        // The flag is added with OR so that the layer's other flags survive.
        layer->uw_Flags |= ANI_C_LayerEnded;
    }
    // Its animation ends on the play track; then it waits out 15 s.
    void CheckEnd(bool flash) {
        ASSERT_NO_FATAL_FAILURE(Build({flash ? "mb_Flash 1" : "mb_Flash 0"}));
        AI_EvalFunc_ACTActionSet_C(copy, 0);
        {
            // Setting a track acts on the object whose procedure is running, so a context for the
            // copy is needed. The block closes it before any frame runs.
            AI_ProcedureContext context(copy);
            AI_EvalFunc_AITrackSet_C(2, Function(CreatureDouble_C_Key_trk_Play));
        }
        // The animation has not ended yet, so these frames show that the play track neither hides
        // the copy nor moves on early.
        RunFrames(3);
        EXPECT_FALSE(Hidden());
        EXPECT_EQ(TrackKey(2), CreatureDouble_C_Key_trk_Play);
        ASSERT_NO_FATAL_FAILURE(EndAnimation());
        // Called directly rather than by a frame, so that the stored end time can be compared with
        // the clock for exact equality.
        RunAs(copy, CreatureDouble_trk_Play, 2);
        const float end = GetFloat(copy, "mf_EndTime");
        EXPECT_EQ(end, Now());
        EXPECT_EQ(TrackKey(2), CreatureDouble_C_Key_trk_Expire);
        EXPECT_EQ(Hidden(), !flash);
        // Messages are dropped unread while it waits.
        SendStart(bird, 1.0f, {3.0f, 0.0f, 0.0f});
        // One frame of the expire track must empty the box. The start must not revive the copy
        // either, which the later checks on hiding and destruction confirm.
        RunFrames(1);
        EXPECT_EQ(AI_EvalFunc_MSGCount_C(copy), 0);
        while (Now() - end < 14.9f) RunFrames(1);
        // The loop stops at the first frame at or past 14.9 s, just short of the 15 s limit. The
        // ten frames that follow carry the clock over it.
        EXPECT_FALSE(Destroyed());
        EXPECT_EQ(Hidden(), !flash);
        RunFrames(10);
        EXPECT_TRUE(Destroyed());
    }
    // The pace the engine applies to the object. It is held apart from the script variable
    // mf_TimeFactor and the two can differ, so tests often check both.
    float Pace() const { return AI_EvalFunc_OBJTimeFactorGet_C(copy); }
    bool Hidden() const { return (AI_EvalFunc_OBJStatusFlagsGet_C(copy) & 0x200000u) != 0; }
    // A loaded object that is destroyed stays, hidden and out of play.
    bool Destroyed() const { return (copy->ul_StatusFlags & OBJ_C_StatusFlag_Deactivated) != 0; }

    // Set by Build once the world is loaded, and null before that.
    OBJ_tdst_GameObject* copy = nullptr;
    OBJ_tdst_GameObject* bird = nullptr;
    OBJ_tdst_GameObject* brain = nullptr;
    OBJ_tdst_GameObject* stone = nullptr;
};

TEST_F(CreatureDoubleModel, LayoutIsSound) {
    EXPECT_TRUE(AI_LayoutFaults(CreatureDouble_gst_Layout).empty());
}

TEST_F(CreatureDoubleModel, SetUpGivesItsBoxPaceActionAndMessageTrack) {
    ASSERT_NO_FATAL_FAILURE(Build({}, true));
    // Pace and action start at values other than the expected 1 and 0, so the checks below pass
    // only if the init track really sets them.
    AI_EvalFunc_OBJTimeFactorSet_C(copy, 0.3f);
    AI_EvalFunc_ACTActionSet_C(copy, 3);
    RunAs(copy, CreatureDouble_trk_Init, 4);
    EXPECT_EQ(copy->pst_Extended->uc_ScriptOrder, 128);
    EXPECT_EQ(Pace(), 1.0f);
    EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(copy), 0);
    EXPECT_EQ(TrackKey(0), CreatureDouble_C_Key_trk_Messages);
    // The pelvis is bone 3, the last of the four that the skeleton provides (0 to 3).
    EXPECT_EQ(GetObject(copy, "mo_Pelvis"), AI_EvalFunc_ANIBoneObjectGet_C(copy, 3));
    EXPECT_NE(GetObject(copy, "mo_Pelvis"), nullptr);
    EXPECT_EQ(ReportsOf("Graphic object (Pelvis) is invalid"), 0);
}

TEST_F(CreatureDoubleModel, SetUpWithoutAPelvisReportsItAndGoesOn) {
    // Built without bones, so looking up the pelvis finds nothing. The init track must report this
    // once, leave the reference at 0 and still put the message track in place.
    ASSERT_NO_FATAL_FAILURE(Build());
    RunAs(copy, CreatureDouble_trk_Init, 4);
    EXPECT_EQ(ReportsOf("Graphic object (Pelvis) is invalid"), 1);
    EXPECT_EQ(GetReference(copy, "mo_Pelvis"), 0u);
    EXPECT_EQ(TrackKey(0), CreatureDouble_C_Key_trk_Messages);
}

TEST_F(CreatureDoubleModel, TheStartTrackPutsTheMessageAndPlayTracks) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // Action 4 is only there to be replaced: the start track must bring the copy back to action 0.
    AI_EvalFunc_ACTActionSet_C(copy, 4);
    RunAs(copy, CreatureDouble_trk_Start, 4);
    EXPECT_EQ(TrackKey(0), CreatureDouble_C_Key_trk_Messages);
    EXPECT_EQ(TrackKey(2), CreatureDouble_C_Key_trk_Play);
    EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(copy), 0);
}

TEST_F(CreatureDoubleModel, StartedByABirdItRunsAtTheBirdsPaceFromTheFrameItShowed) {
    ASSERT_NO_FATAL_FAILURE(Build());
    SetFloat(bird, "mf_TimeFactor", 0.25f);
    AI_EvalFunc_ACTActionSet_C(copy, 1);
    // The frame is kept as a whole number: 7.4 is stored as 7 in mi_Frame, and action 2 then
    // begins at frame 7 instead of at its own first frame.
    AI_EvalFunc_ANIFrameSet_C(copy, 0, 7.4f, 3);
    // The bird's own factor wins over the value the message carries.
    SendStart(bird, 0.9f, {2.0f, 0.0f, 0.0f});
    Messages();
    EXPECT_EQ(GetFloat(copy, "mf_TimeFactor"), 0.25f);
    EXPECT_EQ(Pace(), 0.25f);
    EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(copy), 2);
    EXPECT_EQ(GetInt(copy, "mi_Frame"), 7);
    EXPECT_NEAR(AI_EvalFunc_ANIFrameGet_C(copy, 0), 7.0f, 1e-4f);
    EXPECT_EQ(GetFloat(copy, "mf_Value"), 4.0f);
    EXPECT_EQ(TrackKey(2), CreatureDouble_C_Key_trk_Play);
    EXPECT_EQ(Reports().size(), 0u);
}

TEST_F(CreatureDoubleModel, TheSenderDecidesThePace) {
    ASSERT_NO_FATAL_FAILURE(Build());
    struct Case {
        const char* what;
        int sender;  // 0 bird, 1 brain, 2 plain object, 3 none
        float senders_factor, message_factor;
        // A negative number can mark "kept" because a pace of zero or below is never accepted.
        float pace;  // expected: -1 keeps the pace it had
        int reports;
    };
    // A bird or a brain brings its own factor; any other sender, or none, leaves the message's
    // value to be used and costs one report. A result of zero or below costs a report too and
    // changes nothing. In the last row the plain object gives the first report, its message value
    // 0 the second, and the pace stays 0.8.
    const Case cases[] = {
        {"bird", 0, 0.5f, 2.0f, 0.5f, 0},
        {"brain", 1, 0.4f, 2.0f, 0.4f, 0},
        {"other model: the message's value, reported", 2, 0.0f, 0.6f, 0.6f, 1},
        {"no sender: the message's value, reported", 3, 0.0f, 0.7f, 0.7f, 1},
        {"bird at 0: reported, the pace kept", 0, 0.0f, 2.0f, -1.0f, 1},
        {"brain below 0: reported, the pace kept", 1, -1.0f, 2.0f, -1.0f, 1},
        {"other at 0: reported twice, the pace kept", 2, 0.0f, 0.0f, -1.0f, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case leaves its pace behind, so both the engine's factor and the script's are put
        // back to 0.8, the value that a refused pace must keep.
        AI_EvalFunc_OBJTimeFactorSet_C(copy, 0.8f);
        SetFloat(copy, "mf_TimeFactor", 0.8f);
        // Bird and brain are both given the factor whoever sends, each in its own variable, since
        // the double reads a different one for each model.
        SetFloat(bird, "mf_TimeFactor", c.senders_factor);
        SetFloat(brain, "mf_CopyTimeFactor", c.senders_factor);
        OBJ_tdst_GameObject* senders[] = {bird, brain, stone, nullptr};
        Reports().clear();
        SendStart(senders[c.sender], c.message_factor, {1.0f, 0.0f, 0.0f});
        Messages();
        const float expected = c.pace < 0.0f ? 0.8f : c.pace;
        EXPECT_EQ(GetFloat(copy, "mf_TimeFactor"), expected);
        EXPECT_EQ(Pace(), expected);
        EXPECT_EQ(int(Reports().size()), c.reports);
        // The copy plays on whatever its pace.
        EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(copy), 1);
        EXPECT_EQ(TrackKey(2), CreatureDouble_C_Key_trk_Play);
    }
}

TEST_F(CreatureDoubleModel, StartTimeExtraAndSource) {
    ASSERT_NO_FATAL_FAILURE(Build({"mf_Extra 9"}));
    // Moves the clock on, so that a start time of now can be told from the zero that was sent.
    RunFrames(30);
    SendStart(bird, 1.0f, {1.0f, 0.0f, 0.0f});
    Messages();
    EXPECT_NEAR(GetFloat(copy, "mf_StartTime"), Now(), 1e-5f) << "a zero start is now";
    EXPECT_EQ(GetFloat(copy, "mf_Extra"), 9.0f) << "a zero extra is not taken";
    SendStart(bird, 1.0f, {1.0f, 0.25f, 3.0f});
    Messages();
    EXPECT_EQ(GetFloat(copy, "mf_StartTime"), 0.25f);
    EXPECT_EQ(GetFloat(copy, "mf_Extra"), 3.0f);
    AI_Message m{};
    m.i_Type = 2;
    m.i_Id = CreatureDouble_C_MsgSource;
    m.pst_Object2 = stone;
    AI_EvalFunc_MSGSend_C(copy, &m);
    // Another type with the start's id is not a start.
    SendStart(bird, 1.0f, {5.0f, 0.0f, 0.0f});
    // Takes the start just sent back out of the box. Had it stayed, the copy would play action 5
    // and the check for action 1 below would fail.
    AI_EvalFunc_MSGTakeLast_C(copy);
    AI_Message other{};
    other.i_Type = 7;
    other.i_Id = CreatureDouble_C_MsgStart;
    other.st_Vector1 = {5.0f, 0.0f, 0.0f};
    AI_EvalFunc_MSGSend_C(copy, &other);
    Messages();
    EXPECT_EQ(GetObject(copy, "mo_Source"), stone);
    EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(copy), 1);
    // The message of the wrong type is ignored but still taken out, so nothing is left in the box.
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(copy), 0);
}

TEST_F(CreatureDoubleModel, WithItsFlashThePelvisLightsUp) {
    ASSERT_NO_FATAL_FAILURE(Build({"mb_Flash 1"}, true));
    OBJ_tdst_GameObject* pelvis = AI_EvalFunc_ANIBoneObjectGet_C(copy, 3);
    ASSERT_NE(pelvis, nullptr);
    // The flash shows as a parameter of the pelvis's palette effect, so the bone is given one
    // before the start is handled.
    ASSERT_NO_FATAL_FAILURE(enemytest::GivePaletteFx(pelvis));
    SendStart(bird, 1.0f, {1.0f, 0.0f, 0.0f});
    Messages();
    EXPECT_EQ(GetObject(copy, "mo_Pelvis"), pelvis);
    EXPECT_EQ(AI_EvalFunc_MDFPaletteFxParamGet_C(pelvis, 0, 0), 1.0f);
}

TEST_F(CreatureDoubleModel, AtTheEndOfItsAnimationItHidesAndGoes15sLater) { CheckEnd(false); }
TEST_F(CreatureDoubleModel, AfterAFlashItStaysShownToTheEnd) { CheckEnd(true); }

// ------------------------------------------------------------------ the stack
class CreatureDoubleStack : public CreatureDoubleModel {
protected:
    // Fills one slot of the three parallel arrays. The count is not touched, so a test must set
    // mi_StackCount itself before the entry takes part.
    void Entry(int i, float duration, float start, float factor) {
        SetFloat(copy, "maf_StackDurations", duration, i);
        SetFloat(copy, "maf_StackStarts", start, i);
        SetFloat(copy, "maf_StackFactors", factor, i);
    }
    void Step() { CreatureDouble_fn_UpdateTimeFactor(copy); }
};

TEST_F(CreatureDoubleStack, ACoveredEntryDoesNotAge) {
    ASSERT_NO_FATAL_FAILURE(Build());
    const float t0 = Now();
    SetFloat(copy, "mf_TimeFactor", 1.0f);
    Entry(0, 0.5f, t0, 0.2f);
    // Entry 1 lasts 1 s and covers entry 0, which lasts only 0.5 s. If a covered entry aged, entry
    // 0 would have run out before it ever came to the top.
    Entry(1, 1.0f, t0, 1.0f);
    SetInt(copy, "mi_StackCount", 2);
    // While entry 1 is on top, entry 0's start follows the clock.
    for (int i = 0; i < 50; ++i) {
        RunFrames(1);
        Step();
        ASSERT_EQ(GetInt(copy, "mi_StackCount"), 2);
        EXPECT_EQ(GetFloat(copy, "maf_StackStarts", 0), Now());
        EXPECT_EQ(GetFloat(copy, "maf_StackStarts", 1), t0);
    }
    while (Now() - t0 < 1.0f) {
        RunFrames(1);
        Step();
    }
    // Entry 1 ran out: its factor applied, entry 0 on top from the frame before.
    EXPECT_EQ(GetInt(copy, "mi_StackCount"), 1);
    const float start0 = GetFloat(copy, "maf_StackStarts", 0);
    // The start was last moved in the step before entry 1 ran out, so it lies no more than about a
    // frame back.
    EXPECT_LT(Now() - start0, 0.02f);
    // Entry 0 blends the factor toward 0.2 over its own half second.
    RunFrames(15);
    const float before = GetFloat(copy, "mf_TimeFactor");
    Step();
    const float t = (Now() - start0) / 0.5f;
    const float blended = GetFloat(copy, "mf_TimeFactor");
    EXPECT_LT(blended, before);
    EXPECT_GT(blended, 0.2f);
    // Each step blends from the current factor, not from the one the entry began with, so the
    // factor closes in faster than a straight line. From 1.0, a step at t = 0.5 gives 0.6, and a
    // next one at t = 0.8 gives 0.6 - 0.4 * 0.8 = 0.28.
    EXPECT_NEAR(blended, before + (0.2f - before) * t, 1e-5f);
    EXPECT_EQ(Pace(), blended);
    while (Now() - start0 < 0.5f) {
        RunFrames(1);
        Step();
    }
    EXPECT_EQ(GetInt(copy, "mi_StackCount"), 0);
    EXPECT_EQ(GetFloat(copy, "mf_TimeFactor"), 0.2f);
    EXPECT_EQ(Pace(), 0.2f);
}

TEST_F(CreatureDoubleStack, EntriesThatPassedAllGoInOneStep) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // Gives the clock room for starts that lie one second back.
    RunFrames(120);
    const float now = Now();
    // All three ended half a second ago. They are popped from the top, applying 0.9, 0.6 and then
    // 0.3. The covered starts must not be moved to now before the popping, or entries 1 and 0
    // would begin afresh and stay.
    Entry(0, 0.5f, now - 1.0f, 0.3f);
    Entry(1, 0.5f, now - 1.0f, 0.6f);
    Entry(2, 0.5f, now - 1.0f, 0.9f);
    SetInt(copy, "mi_StackCount", 3);
    Step();
    EXPECT_EQ(GetInt(copy, "mi_StackCount"), 0);
    EXPECT_EQ(GetFloat(copy, "mf_TimeFactor"), 0.3f) << "the last one popped is the bottom";
    EXPECT_EQ(Pace(), 0.3f);
}

TEST_F(CreatureDoubleStack, ACountAboveTheStackIsTheStack) {
    ASSERT_NO_FATAL_FAILURE(Build());
    RunFrames(60);
    const float now = Now();
    for (int i = 0; i < CreatureDouble_C_StackSize; ++i) Entry(i, 10.0f, now, 0.5f);
    // The word past the durations is the starts' dimension word: the step
    // neither reads an entry there nor writes one.
    SetObject(copy, "mo_Source", stone);
    // A count beyond the arrays must be cut down to the stack's size before it is used as an
    // index.
    SetInt(copy, "mi_StackCount", 9);
    SetFloat(copy, "mf_TimeFactor", 1.0f);
    RunFrames(6);
    Step();
    EXPECT_EQ(GetInt(copy, "mi_StackCount"), CreatureDouble_C_StackSize);
    EXPECT_EQ(GetObject(copy, "mo_Source"), stone);
    const int top = CreatureDouble_C_StackSize - 1;
    // Only the top entry keeps its start; the one below it is covered and follows the clock. This
    // shows that the step took the last real slot as the top.
    EXPECT_EQ(GetFloat(copy, "maf_StackStarts", top), now);
    EXPECT_EQ(GetFloat(copy, "maf_StackStarts", top - 1), Now());
    const float t = (Now() - now) / 10.0f;
    // From 1.0 toward 0.5 the blend is 1.0 + (0.5 - 1.0) * t. After 0.1 s of the 10 s, t is 0.01
    // and the factor 0.995.
    EXPECT_NEAR(GetFloat(copy, "mf_TimeFactor"), 1.0f - 0.5f * t, 1e-5f);
}

TEST_F(CreatureDoubleStack, AnEmptyStackOrAReachedFactorLeavesThePace) {
    ASSERT_NO_FATAL_FAILURE(Build());
    AI_EvalFunc_OBJTimeFactorSet_C(copy, 0.7f);
    SetFloat(copy, "mf_TimeFactor", 0.7f);
    SetInt(copy, "mi_StackCount", 0);
    Step();
    EXPECT_EQ(Pace(), 0.7f);
    Entry(0, 5.0f, Now(), 0.7f);
    SetInt(copy, "mi_StackCount", 1);
    // The engine's pace is moved away from mf_TimeFactor on purpose, so that any write by the step
    // would show.
    AI_EvalFunc_OBJTimeFactorSet_C(copy, 0.1f);
    Step();
    EXPECT_EQ(Pace(), 0.1f) << "mf_TimeFactor already at the top's factor: nothing applied";
}

TEST_F(CreatureDoubleStack, AStartAheadOfTheClockWithNoDurationIsReached) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // The elapsed time is -5 s, so the entry has not passed, and its zero duration can't serve as
    // a divisor. The blend must count as complete and give 0.4, not an infinite or undefined
    // number.
    Entry(0, 0.0f, Now() + 5.0f, 0.4f);
    SetInt(copy, "mi_StackCount", 1);
    SetFloat(copy, "mf_TimeFactor", 1.0f);
    Step();
    EXPECT_FLOAT_EQ(GetFloat(copy, "mf_TimeFactor"), 0.4f);
    EXPECT_FLOAT_EQ(Pace(), 0.4f);
}

TEST_F(CreatureDoubleStack, SettingThePaceOnlyTouchesADouble) {
    ASSERT_NO_FATAL_FAILURE(Build());
    CreatureDouble_fn_SetTimeFactor(copy, 0.35f);
    EXPECT_EQ(GetFloat(copy, "mf_TimeFactor"), 0.35f);
    // A bird's word at the same place is one of its wound times.
    SetFloat(bird, "maf_WoundTimes", 2.5f, 0);
    CreatureDouble_fn_SetTimeFactor(bird, 0.35f);
    CreatureDouble_fn_SetTimeFactor(nullptr, 0.35f);
    // Without a check of the model, the write meant for mf_TimeFactor would land here and turn 2.5
    // into 0.35. The null call before it must simply return.
    EXPECT_EQ(GetFloat(bird, "maf_WoundTimes", 0), 2.5f);
}

}  // namespace
