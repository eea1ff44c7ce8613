// Using objects: the push-pull's direction codes by the stick and the
// object's answers, its end, the effort and the rumble; holding and pushing
// a rotating lever; the anchor callback; the short tracks that forget the
// held object, run at the end of an animation and send him to an object
// from a trigger.

#include <cmath>

#include "GameScripts/Hero/TarvoPushPull.h"
#include "GameScripts/LevelContent/IO_Box.h"
#include "GameScripts/LevelContent/IO_PullLever.h"
#include "GameScripts/LevelContent/IO_RotatingLever.h"
#include "Hero/AirFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "fixtures/RumbleManager.h"

namespace {

// The first three keys name tracks, which the tests compare through Function(). The four after
// them name model objects, which Load looks up through Object().
constexpr uint32_t kPushPull = Tarvo_C_Key_trk_PushPull;
constexpr uint32_t kHoldLever = Tarvo_C_Key_trk_HoldRotatingLever;
constexpr uint32_t kPushLever = Tarvo_C_Key_trk_PushRotatingLever;
constexpr uint32_t kBoxKey = 0x0B3E0101u;
constexpr uint32_t kHandleKey = 0x0B3E0102u;
constexpr uint32_t kLeverKey = 0x0B3E0103u;
constexpr uint32_t kPostKey = 0x0B3E0104u;
const MATH_tdst_Vector kNorth{0.0f, 1.0f, 0.0f};
const MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};

class HeroPushPull : public heroair::HeroTest {
protected:
    // The hero at the origin facing north, a box and a pull handle before
    // him (no collision of their own: only their answers count), a
    // rotating lever, and a post to fill a box's side with.
    void Load(std::vector<uint32_t> functions = {}) {
        scriptmodel::ModelObject b;
        b.name = "Box";
        b.layout = "IO_Box";
        b.key = kBoxKey;
        b.position = {0.0f, 1.5f, 0.0f};
        // The sides differ, 2 and 1, so a test can tell which one he grips by setting
        // mf_GrabLength to one or the other.
        b.values = {"mf_EventObject_Length_A 2", "mf_EventObject_Length_B 1"};
        Add(b);
        scriptmodel::ModelObject h;
        h.name = "Handle";
        h.layout = "IO_PullLever";
        h.key = kHandleKey;
        h.position = {0.0f, 1.5f, 0.0f};
        Add(h);
        scriptmodel::ModelObject l;
        l.name = "Lever";
        l.layout = "IO_RotatingLever";
        l.key = kLeverKey;
        l.position = {0.0f, 1.0f, 0.0f};
        Add(l);
        // The post stands far off at (20, 20) because only its identity matters: a box side that
        // points at it counts as taken.
        AddPlain("Post", {20.0f, 20.0f, 0.0f}, kPostKey);
        // The list is taken by value, so a caller's own functions are kept and these three tracks
        // are added to them.
        functions.push_back(kPushPull);
        functions.push_back(kHoldLever);
        functions.push_back(kPushLever);
        // A failed load returns here and leaves the three pointers null. Callers wrap Load in the
        // same macro so that they stop too.
        ASSERT_NO_FATAL_FAILURE(LoadHero(0, {0.0f, 0.0f, 0.0f}, functions));
        box = Object(kBoxKey);
        handle = Object(kHandleKey);
        lever = Object(kLeverKey);
        AI_EvalFunc_OBJSightBankingSet_C(hero, &kNorth, &kUp);
        // The box's set-up sight equals his facing. That is why mo_ContactPlusS is the side that
        // stops a push in the cases below, and mo_ContactMinusS the one that stops a pull.
        SetVector(box, "mv_SetupSight", kNorth);
    }
    // He holds the object (registry kind `type`) with button 5, the stick
    // smoothed at `angle` (radians, positive to the right) and magnitude m.
    void Hold(OBJ_tdst_GameObject* o, int32_t type, float angle, float m = 1.0f) {
        // Object fields hold 32-bit engine addresses, so the host pointer has to be converted
        // before it is stored.
        V<uint32_t>(Tarvo_mo_HeldObject) = plat::ToEngineAddress(o);
        V<int32_t>(Tarvo_mi_HeldObjectType) = type;
        V<int32_t>(Tarvo_mi_BhvState) = 25;
        V<int32_t>(Tarvo_mi_ActionId) = type == 1 ? 2501 : 2502;
        // No expected code is -1; the tests look for 2 to 6. A code read after a frame was
        // therefore written by the track.
        V<int32_t>(Tarvo_mi_PushDirection) = -1;
        // This matches the box's Length_A of 2. The blend test overwrites it with 1 after calling
        // Hold.
        V<float>(Tarvo_mf_GrabLength) = 2.0f;
        Stick(angle, m);
        // The button must be down before the track first runs, since finding it up ends the hold.
        HoldButton(5, true);
        // Setting the track runs nothing yet. Tests can still change the fields written above
        // until their first RunFrames.
        SetTrack(2, kPushPull);
    }
    // Writes the smoothed values directly instead of feeding raw stick input, so a new angle
    // counts in full on the very next frame.
    void Stick(float angle, float m) {
        V<float>(Tarvo_mf_StickAngleSmooth) = angle;
        V<float>(Tarvo_mf_StickMagnitudeSmooth) = m;
    }
    OBJ_tdst_GameObject* box = nullptr;
    OBJ_tdst_GameObject* handle = nullptr;
    OBJ_tdst_GameObject* lever = nullptr;
};

// Each case runs one frame from a fresh hold. The kinds split the circle differently: at 100
// degrees (1.745 radians) the box still moves sideways with code 3, while the handle is already
// pulled with code 5.
TEST_F(HeroPushPull, TheStickAndTheObjectChooseTheMove) {
    const struct {
        const char* what;
        bool is_box;
        float angle, m;
        const char* lock;  // a box side filled by the post (null: none)
        float ratio;       // the handle's pull ratio
        // The codes pair with the actions: 2 left with 281, 3 right with 282, 4 push with 278, 5
        // pull with 279, and 6 hold with 277.
        int32_t code, action;
    } cases[] = {
        {"box, stick ahead: push", true, 0.0f, 1.0f, nullptr, 0.0f, 4, 278},
        {"box, stick at 45 degrees: hold", true, 0.785398f, 1.0f, nullptr, 0.0f, 6, 277},
        {"box, stick to the right", true, 1.570796f, 1.0f, nullptr, 0.0f, 3, 282},
        {"box, stick to the left", true, -1.570796f, 1.0f, nullptr, 0.0f, 2, 281},
        {"box, stick straight back: pull", true, 3.141593f, 1.0f, nullptr, 0.0f, 5, 279},
        {"box, 100 degrees is still sideways", true, 1.745329f, 1.0f, nullptr, 0.0f, 3, 282},
        {"box, stick at rest", true, 0.0f, 0.25f, nullptr, 0.0f, 6, 277},
        {"box, its front side taken", true, 0.0f, 1.0f, "mo_ContactPlusS", 0.0f, 6, 277},
        {"box, its back side taken", true, 3.141593f, 1.0f, "mo_ContactMinusS", 0.0f, 6, 277},
        {"box, the front taken, pulled", true, 3.141593f, 1.0f, "mo_ContactPlusS", 0.0f, 5, 279},
        {"handle, 100 degrees is a pull", false, 1.745329f, 1.0f, nullptr, 0.0f, 5, 279},
        {"handle, stick ahead", false, 0.0f, 1.0f, nullptr, 0.0f, 4, 278},
        {"handle, stick to the left", false, -1.2f, 1.0f, nullptr, 0.0f, 2, 281},
        {"handle, stick at 45 degrees", false, 0.785398f, 1.0f, nullptr, 0.0f, 6, 277},
        {"handle pulled fully refuses", false, 0.0f, 1.0f, nullptr, 1.0f, 6, 277},
    };
    ASSERT_NO_FATAL_FAILURE(Load());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both sides are rewritten in each case because the box is shared. The side named by the
        // case gets the post and the other is cleared, so a block from an earlier row can't leak
        // into the next.
        for (const char* side : {"mo_ContactPlusS", "mo_ContactMinusS"})
            SetObject(box, side, c.lock && std::string(c.lock) == side ? Object(kPostKey) : nullptr);
        SetFloat(handle, "mf_PreviousRatio", c.ratio);
        OBJ_tdst_GameObject* held = c.is_box ? box : handle;
        // The previous case left the object as his child. Without the detach, the father check at
        // the end could pass on that old link.
        AI_EvalFunc_OBJFatherDetach_C(held);
        // Action 5 is none of the expected ones, so a match below shows that the track set the
        // action in this frame. Several rows in a row expect 277, which would otherwise simply
        // carry over.
        AI_EvalFunc_ACTActionSet_C(hero, 5);
        Hold(held, c.is_box ? 1 : 9, c.angle, c.m);
        RunFrames(1);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_PushDirection), c.code);
        EXPECT_EQ(Action(), c.action);
        // A refused move, code 6, stays in the push-pull track as well; it does not drop the
        // object.
        EXPECT_EQ(TrackOf(2), Function(kPushPull));
        // From the first code on the object follows him.
        EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(held), hero);
    }
}

TEST_F(HeroPushPull, ALooseKindNeverBecomesHisChild) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // The object is the same box as before and only the kind in mi_HeldObjectType differs. With 14
    // the push is still chosen, but the box gets no father.
    Hold(box, 14, 0.0f);
    RunFrames(1);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_PushDirection), 4);
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(box), nullptr);
}

TEST_F(HeroPushPull, LettingGoOfButtonFiveEndsTheHold) {
    ASSERT_NO_FATAL_FAILURE(Load());
    Hold(box, 1, 0.0f);
    RunFrames(1);
    // The link has to exist first, or the null father after the release would prove nothing.
    ASSERT_EQ(AI_EvalFunc_OBJFatherGetFast_C(box), hero);
    HoldButton(5, false);
    RunFrames(1);
    EXPECT_EQ(V<uint32_t>(Tarvo_mo_HeldObject), 0u);
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(box), nullptr);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_BhvState), 3);
    EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_Movement));
}

// The refill needs both conditions: he was holding still (code 6), and for long enough, with the
// limit somewhere between 0.4 and 0.6 seconds. The third row waits a full second but comes from
// code 2, so the rumble stays at 0.3.
TEST_F(HeroPushPull, AnEffortAfterAPauseSetsTheRumbleToFull) {
    const struct {
        const char* what;
        int32_t before;
        float since;
        float rumble;  // the strength the move starts with
    } cases[] = {
        {"after 0.6 s of holding", 6, 0.6f, 1.0f},
        {"after 0.4 s of holding", 6, 0.4f, 0.3f},
        {"from another move", 2, 1.0f, 0.3f},
    };
    ASSERT_NO_FATAL_FAILURE(Load());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AI_EvalFunc_OBJFatherDetach_C(box);
        Hold(box, 1, 0.0f);
        // These writes must follow Hold, which puts -1 in the direction.
        V<int32_t>(Tarvo_mi_PushDirection) = c.before;
        // The last change is dated back from the present clock, so no frames need to run to let
        // the time pass.
        V<float>(Tarvo_mf_PushChangeTime) = Now() - c.since;
        V<float>(Tarvo_mf_PushRumble) = 0.3f;
        // Empties the recorder, so the single pulse expected below belongs to this case.
        SetInt(rumble, "mi_PulseCount", 0);
        RunFrames(1);
        ASSERT_EQ(V<int32_t>(Tarvo_mi_PushDirection), 4);
        // The pulse of the frame is 85 at full, and the rumble falls by 0.05
        // a second.
        const auto pulses = rumbletest::Pulses(rumble);
        ASSERT_EQ(pulses.size(), 1u);
        // The pulse uses the strength from before this frame's fall: 85 * 0.3 = 25.5 without a
        // refill, 85 with one.
        EXPECT_NEAR(pulses[0].strength, 85.0f * c.rumble, 1e-3f);
        // One frame is 1/60 second, so a full rumble ends the frame at 1 - 0.05 / 60, about
        // 0.99917.
        EXPECT_NEAR(V<float>(Tarvo_mf_PushRumble), c.rumble - 0.05f / 60.0f, 1e-5f);
        // The change to code 4 stamps the time in each row, refill or not. The tolerance of 0.02
        // is a little over one frame.
        EXPECT_NEAR(V<float>(Tarvo_mf_PushChangeTime), Now(), 0.02f);
    }
}

TEST_F(HeroPushPull, HoldingStillGivesNoRumble) {
    ASSERT_NO_FATAL_FAILURE(Load());
    // The stick points ahead, which would push at full magnitude; at 0.1 it counts as rest.
    Hold(box, 1, 0.0f, 0.1f);
    V<float>(Tarvo_mf_PushRumble) = 1.0f;
    RunFrames(2);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_PushDirection), 6);
    EXPECT_TRUE(rumbletest::Pulses(rumble).empty());
    // The stored strength must stay exactly 1: holding neither pulses nor wears the rumble down.
    EXPECT_FLOAT_EQ(V<float>(Tarvo_mf_PushRumble), 1.0f);
}

// The blend of the push moves: his layer blends channels, the moves' items
// play on three of them, and a post stands 0.7 to 1.2 away on each side.
class HeroPushBlend : public HeroPushPull {
protected:
    void LoadBlended() {
        // The identity and the posts must be in place before Load, which builds the hero and the
        // world from them.
        hero_fields = "identity+ = BlendedAnims\n";
        for (const float side : {1.0f, -1.0f}) {
            scriptmodel::ModelObject post;
            post.name = side > 0.0f ? "EastPost" : "WestPost";
            post.layout = "IO_Box";
            post.position = {0.95f * side, 0.0f, 0.0f};
            // The box spans half a unit to each side in y, so it covers the line he slides along
            // from the origin. Its near face is at 0.95 - 0.25 = 0.7.
            post.fields = AddCob(side > 0.0f ? 0x0B3E0110u : 0x0B3E0112u, {-0.25f, -0.5f, 0.0f}, {0.25f, 0.5f, 1.5f}, {});
            Add(post);
        }
        ASSERT_NO_FATAL_FAILURE(Load());
        ShareAnimations(true);
    }
    // The kit frees each item's animations: the shared ones are taken back
    // first.
    void TearDown() override {
        // The hero is null if loading failed, and then there is nothing to take back.
        if (hero) ShareAnimations(false);
        HeroPushPull::TearDown();
    }
    // Slots 1 and 2 receive the very pointer of slot 0, not a copy. Taking it back writes null
    // instead of a saved pointer, so this suits only items that fill slot 0 alone.
    void ShareAnimations(bool share) {
        ACT_tdst_ActionKit* kit = OBJ_pst_GetAnimData(hero)->pst_ActionKit;
        for (int a = 277; a <= 282; ++a) {
            ACT_tdst_ActionItem& item = ACT_GetAction(kit, a)->dst_Items[0];
            item.apst_Animations[1] = item.apst_Animations[2] = share ? item.apst_Animations[0] : nullptr;
        }
    }
};

// The first two rows fit a cap of 1 minus the resistance: 1 - 0.4 = 0.6. The layer's frequency
// drops with it, from 50 to 34.
TEST_F(HeroPushBlend, TheStickTheResistanceAndTheSidesSetTheBlend) {
    const struct {
        const char* what;
        float angle, resistance, length_a;
        int frames;
        float blend, strain, frequency;  // blend -1: not checked
    } cases[] = {
        // 0.7 of the way a second: near its end after ten seconds.
        {"ahead, resistance 0.4: the move weighs up to 0.6", 0.0f, 0.4f, 2.0f, 600, 0.6f, 0.0f, 34.0f},
        {"ahead, no resistance", 0.0f, 0.0f, 2.0f, 600, 1.0f, 0.0f, 50.0f},
        {"into the post on his right: he strains", 1.570796f, 0.0f, 2.0f, 90, -1.0f, 1.0f, 15.0f},
        {"the short side of a long box: no blend, slow", 0.0f, 0.0f, 3.0f, 60, 0.0f, 0.0f, 3.0f},
    };
    ASSERT_NO_FATAL_FAILURE(LoadBlended());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        AI_EvalFunc_OBJFatherDetach_C(box);
        SetFloat(box, "mf_EventObject_Length_A", c.length_a);
        Hold(box, 1, c.angle);
        // He grips the side of length 1. Against a Length_A of 2 the move still blends; against 3
        // it does not.
        V<float>(Tarvo_mf_GrabLength) = 1.0f;
        V<float>(Tarvo_mf_PushResistance) = c.resistance;
        // Blend and strain restart from zero, so each row measures its own climb and not what the
        // row before reached.
        V<float>(Tarvo_mf_MoveBlend) = 0.0f;
        V<float>(Tarvo_mf_AnimControlValue) = 0.0f;
        RunFrames(1);
        // The channel is set in the unblended row too; there it is the weight that stays at zero.
        ASSERT_TRUE(AI_EvalFunc_ANIBlendChannelIsSet_C(hero, 1));
        // One frame has already run, so the total is c.frames: 600 frames make ten seconds.
        RunFrames(c.frames - 1);
        if (c.blend >= 0.0f) {
            EXPECT_NEAR(V<float>(Tarvo_mf_MoveBlend), c.blend, 0.01f);
            // The check above allows 0.01 on both sides; this one closes the upper side.
            EXPECT_LE(V<float>(Tarvo_mf_MoveBlend), c.blend + 1e-6f) << "never beyond its cap";
        }
        EXPECT_NEAR(V<float>(Tarvo_mf_AnimControlValue), c.strain, 0.02f);
        EXPECT_NEAR(AI_EvalFunc_ANILayerFrequencyGet_C(hero, 0), c.frequency, 0.5f);
        // Back where he started, for the next case.
        const MATH_tdst_Vector origin{0.0f, 0.0f, 0.0f};
        AI_EvalFunc_OBJPosSet_C(hero, &origin);
        AI_EvalFunc_OBJSightBankingSet_C(hero, &kNorth, &kUp);
    }
}

// The rotating lever: he holds it at 1.2 along its sight.
class HeroLever : public HeroPushPull {
protected:
    // Builds the state of a finished grab on both ends: the hero's held object, kind and state,
    // and the lever's own Held flag.
    void Grip() {
        ASSERT_NO_FATAL_FAILURE(Load());
        // The zero sight and the present sight are both east, so the lever starts unturned.
        SetVector(lever, "mv_ZeroSight", {1.0f, 0.0f, 0.0f});
        const MATH_tdst_Vector east{1.0f, 0.0f, 0.0f};
        AI_EvalFunc_OBJSightBankingSet_C(lever, &east, &kUp);
        SetInt(lever, "mi_Flags", IO_RotatingLever_C_Held);
        V<uint32_t>(Tarvo_mo_HeldObject) = plat::ToEngineAddress(lever);
        V<int32_t>(Tarvo_mi_HeldObjectType) = 2;
        V<int32_t>(Tarvo_mi_BhvState) = 25;
        V<int32_t>(Tarvo_mi_ActionId) = 2503;
        V<int32_t>(Tarvo_mi_PushState) = -1;
        V<float>(Tarvo_mf_PushRumble) = 1.2f;
        // The lever stands at (0, 1), so he is 1.2 along its sight and 0.6 to its side.
        const MATH_tdst_Vector at{1.2f, 0.4f, 0.0f};
        AI_EvalFunc_OBJPosSet_C(hero, &at);
        HoldButton(5, true);
        SetTrack(2, kHoldLever);
    }
};

TEST_F(HeroLever, ReleasingButtonFiveLetsGoAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Grip());
    RunFrames(1);
    ASSERT_EQ(TrackOf(2), Function(kHoldLever));
    HoldButton(5, false);
    RunFrames(1);
    EXPECT_EQ(V<uint32_t>(Tarvo_mo_HeldObject), 0u);
    // Letting go must clear the lever's flag as well as his own field, or the lever would still
    // count as held.
    EXPECT_EQ(GetInt(lever, "mi_Flags") & IO_RotatingLever_C_Held, 0);
    EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_Movement));
    EXPECT_EQ(V<int32_t>(Tarvo_mi_BhvState), 3);
}

TEST_F(HeroLever, TheGesturePushesOrPullsTheLever) {
    const struct {
        const char* what;
        int32_t gesture;
        int32_t mode;  // 1: the lever turns by quarters
        int32_t flags;
        int32_t action;
        int sign;  // of the angle turned (0: none)
        uint32_t track;
        int32_t push_state;
    } cases[] = {
        {"no gesture holds", 0, 0, 0, 277, 0, kHoldLever, -1},
        {"gesture 1 pushes", 1, 0, 0, 278, 1, kHoldLever, -1},
        {"gesture 2 pulls", 2, 0, 0, 279, -1, kHoldLever, -1},
        {"a locked lever refuses", 1, 0, IO_RotatingLever_C_Locked, 277, 0, kHoldLever, -1},
        {"a quarter lever goes on pushing", 1, 1, 0, 278, 1, kPushLever, 4},
    };
    ASSERT_NO_FATAL_FAILURE(Grip());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Track and push state are set again for each row, since a quarter lever leaves both
        // changed.
        SetTrack(2, kHoldLever);
        V<int32_t>(Tarvo_mi_PushState) = -1;
        SetInt(lever, "mi_Mode", c.mode);
        // The flags are replaced as a whole: Held stays on, while a Locked flag from the row
        // before is dropped.
        SetInt(lever, "mi_Flags", IO_RotatingLever_C_Held | c.flags);
        V<int32_t>(Tarvo_mi_StickQuarter) = c.gesture;
        // The angle carries over from row to row, so only the difference made by this frame is
        // compared.
        const float before = GetFloat(lever, "mf_Angle");
        RunFrames(1);
        EXPECT_EQ(Action(), c.action);
        const float turned = GetFloat(lever, "mf_Angle") - before;
        if (c.sign == 0) {
            // The comparison is exact because a lever that is not pushed must not have its angle
            // touched at all.
            EXPECT_EQ(turned, 0.0f);
        } else {
            EXPECT_NE(turned, 0.0f);
        }
        EXPECT_EQ(TrackOf(2), Function(c.track));
        EXPECT_EQ(V<int32_t>(Tarvo_mi_PushState), c.push_state);
        // He is kept at the lever, still.
        EXPECT_EQ(V<uint32_t>(Tarvo_mo_HeldObject), plat::ToEngineAddress(lever));
    }
}

TEST_F(HeroLever, ABlockedLeverReturnsToTheHold) {
    ASSERT_NO_FATAL_FAILURE(Grip());
    SetInt(lever, "mi_Mode", 1);
    // Starts in the middle of a push, with the same state and track that the quarter lever row
    // above ends in.
    V<int32_t>(Tarvo_mi_PushState) = 4;
    SetTrack(2, kPushLever);
    const float before = GetFloat(lever, "mf_Angle");
    RunFrames(1);
    EXPECT_NE(GetFloat(lever, "mf_Angle"), before) << "the push turns it";
    EXPECT_EQ(TrackOf(2), Function(kPushLever));
    // The stop is added to the present flags, so the lever remains held and only the block can end
    // the push.
    SetInt(lever, "mi_Flags", GetInt(lever, "mi_Flags") | IO_RotatingLever_C_QuarterStop);
    RunFrames(1);
    EXPECT_EQ(TrackOf(2), Function(kHoldLever));
    EXPECT_EQ(V<int32_t>(Tarvo_mi_PushState), -1);
}

}  // namespace
