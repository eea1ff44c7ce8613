// The state toggle's two message codes, the mover that goes back and forth,
// the objects shown at the hero, the bone-attached copy without its bone,
// the registration with an actor group and the enemy reference check.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/LevelUtilities.h"
#include "GameScripts/GameFlow/SoundTriggers.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/Sdk/Sources/TABles/TABptr.h"
#include "fixtures/FlowFixture.h"

namespace {

using scriptmodel::ModelObject;

// Status bit read by Hidden(). The toggle test also writes it directly, to put the object into the
// state a case starts from.
constexpr uint32_t kHidden = 0x200000;

// Copies of the texts given to AI_gpfn_DiagErrorWatch. The lambda that fills it captures nothing,
// so the list lives at namespace scope and not in the fixture; SetUp empties it, which lets a test
// compare its size with an exact number.
std::vector<std::string> g_reports;

class LevelUtilities : public flowtest::FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        g_reports.clear();
        AI_gpfn_DiagErrorWatch = [](const char* text) { g_reports.push_back(text); };
    }
    // The watch and main actor 0 are global state that would carry over into the next test, so
    // both are reset here, before the base class tears down its own part.
    void TearDown() override {
        AI_gpfn_DiagErrorWatch = nullptr;
        AI_EvalFunc_AIMainActorClear_C(0);
        FlowTest::TearDown();
    }
    // The message is cleared first, so the fields not set here hold what MSGClear leaves and not
    // stack contents. The tests run a frame after sending, because the receiving track has to run
    // before its effect can be seen.
    static void Send(OBJ_tdst_GameObject* to, int32_t type, int32_t id) {
        AI_Message m{};
        AI_EvalFunc_MSGClear_C(&m);
        m.i_Type = type;
        m.i_Id = id;
        AI_EvalFunc_MSGSend_C(to, &m);
    }
    static bool Hidden(OBJ_tdst_GameObject* o) { return (o->ul_StatusFlags & kHidden) != 0; }
    // Counts the objects made at run time, which carry the Generated flag. The table is walked up
    // to p_NextElem, the end of its used part, and a slot in that range may be free, so
    // TAB_IsFreeSlot must come before the flags are read through the pointer. Callers compare a
    // count from before with one from after.
    static size_t GeneratedCount() {
        size_t n = 0;
        WOR_tdst_World* w = WOR_gpst_CurrentWorld;
        for (TAB_tdst_PFElem* e = w->st_AllWorldObjects.p_Table; e < w->st_AllWorldObjects.p_NextElem; ++e) {
            auto* o = static_cast<OBJ_tdst_GameObject*>(e->p_Pointer);
            if (!TAB_IsFreeSlot(o) && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated)) ++n;
        }
        return n;
    }
};

TEST_F(LevelUtilities, AToggleAppliesStateAOnItsCodeAndStateBOnlyOnTheOther) {
    // State A shows the object (collision value 1), state B hides it (0).
    ModelObject o;
    o.name = "Lantern";
    o.layout = "StateToggle";
    o.tracks[0] = StateToggle_C_Key_trk_Start;
    o.tracks[1] = SoundSwitch_C_Key_EnableMessages;
    o.functions = {StateToggle_C_Key_trk_Messages, StateToggle_C_Key_trk_Idle};
    o.values = {"mi_CollisionA 1", "mi_CollisionB 0", "mb_StartInB 1"};
    Add(o);
    Load();
    OBJ_tdst_GameObject* me = Object(std::string_view("Lantern"));
    RunFrames(2);
    EXPECT_TRUE(Hidden(me)) << "it starts in state B";
    // A code holds the message id in its upper 16 bits and the type in the lower ones, and an id
    // of 0 accepts every id: 0x00050002 is type 2 with id 5, 0x00000002 is type 2 with whatever
    // id. Code A is tested first, so in the first case state A wins although code B names the id
    // exactly. A message that fits neither code leaves the state alone, which is tried from both
    // states.
    const struct {
        const char* what;
        uint32_t code_a, code_b;
        int32_t type, id;
        bool before, after;  // hidden
    } kCases[] = {
        {"both codes match: state A", 0x00000002u, 0x00050002u, 2, 5, true, false},
        {"code A's id", 0x00070002u, 0x00000002u, 2, 7, true, false},
        {"code B on another id", 0x00070002u, 0x00000002u, 2, 8, false, true},
        {"code B's type", 0x00000002u, 0x00000003u, 3, 1, false, true},
        {"neither code", 0x00000002u, 0x00000003u, 4, 1, false, false},
        {"neither code keeps B", 0x00000002u, 0x00000003u, 4, 1, true, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        SetInt(me, "mi_CodeA", static_cast<int32_t>(c.code_a));
        SetInt(me, "mi_CodeB", static_cast<int32_t>(c.code_b));
        // The second argument is the mask to set, the third the mask to clear. Writing the flag
        // here makes each case independent of the state the one before it ended in.
        AI_EvalFunc_OBJStatusFlagsSet_C(me, c.before ? kHidden : 0, c.before ? 0 : kHidden);
        Send(me, c.type, c.id);
        RunFrames(1);
        EXPECT_EQ(Hidden(me), c.after);
    }
    // The last case leaves the object hidden, so this call shows that applying state B again
    // changes nothing, and ApplyA below shows the change back.
    StateToggle_fn_ApplyB(me);
    EXPECT_TRUE(Hidden(me));
    StateToggle_fn_ApplyA(me);
    EXPECT_FALSE(Hidden(me));
}

TEST_F(LevelUtilities, TheMoverSwapsItsPointsOncePastItsDistance) {
    ModelObject o;
    o.name = "Mover";
    o.layout = "PingPongMover";
    o.position = {1.0f, 2.0f, 0.0f};
    o.tracks[0] = PingPongMover_C_Key_trk_Start;
    o.functions = {PingPongMover_C_Key_trk_OnEvent};
    o.values = {"mf_Distance 4", "mf_Speed 2"};
    o.body = true;
    Add(o);
    Load();
    OBJ_tdst_GameObject* me = Object(std::string_view("Mover"));
    // The sight is read before the first frame, so the expected end point is worked out from the
    // direction the object had when the start track ran.
    MATH_tdst_Vector sight{};
    AI_EvalFunc_OBJSightGet_C(me, &sight);
    RunFrames(1);
    AI_Instance* i = InstanceOf(me);
    EXPECT_EQ(i->apst_Tracks[0], nullptr) << "the start ends its track";
    EXPECT_GT(i->i_NbCallbacks, 0) << "event 2 is watched";
    // The start track stores the object's own position as mv_Start and places mv_End mf_Distance
    // further along the sight: from (1, 2) with distance 4, a sight along +y would give (1, 6).
    const MATH_tdst_Vector start = GetVector(me, "mv_Start");
    const MATH_tdst_Vector end = GetVector(me, "mv_End");
    EXPECT_NEAR(start.x, 1.0f, 1e-4f);
    EXPECT_NEAR(start.y, 2.0f, 1e-4f);
    EXPECT_NEAR(end.x - start.x, 4.0f * sight.x, 1e-4f);
    EXPECT_NEAR(end.y - start.y, 4.0f * sight.y, 1e-4f);

    // The two points differ in y alone, so one coordinate tells whether a swap took place:
    // mv_Start.y is 0 before it and 10 after it.
    const MATH_tdst_Vector a{0.0f, 0.0f, 0.0f}, b{0.0f, 10.0f, 0.0f};
    // The distance counts from mv_Start. At y 3 the mover is 3 away from mv_Start and 7 away from
    // mv_End, and with a distance of 4 no swap is expected; at y 5 it is past the limit. With
    // distance 0 a step of 0.01 is enough.
    const struct {
        const char* what;
        float distance;
        MATH_tdst_Vector at;
        bool swaps;
    } kCases[] = {
        {"within the distance", 4.0f, {0.0f, 3.0f, 0.0f}, false},
        {"past the distance", 4.0f, {0.0f, 5.0f, 0.0f}, true},
        {"distance 0, a step away", 0.0f, {0.0f, 0.01f, 0.0f}, true},
        {"distance 0, far", 0.0f, {3.0f, 3.0f, 0.0f}, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        // A swap overwrites both points, so distance, points and position are written anew for
        // each case. The track function is then called directly, without waiting for an event to
        // arrive.
        SetFloat(me, "mf_Distance", c.distance);
        SetVector(me, "mv_Start", a);
        SetVector(me, "mv_End", b);
        AI_EvalFunc_OBJPosSet_C(me, &c.at);
        RunAs(me, PingPongMover_trk_OnEvent, 0);
        EXPECT_NEAR(GetVector(me, "mv_Start").y, c.swaps ? 10.0f : 0.0f, 1e-6f);
        EXPECT_NEAR(GetVector(me, "mv_End").y, c.swaps ? 0.0f : 10.0f, 1e-6f);
    }
    // With distance 0 every event swaps again, as long as the mover is off
    // its start point.
    SetFloat(me, "mf_Distance", 0.0f);
    SetVector(me, "mv_Start", a);
    SetVector(me, "mv_End", b);
    // This position is about 7.07 away from (0, 0) and from (0, 10) alike, so the mover is off its
    // start point whichever of the two is mv_Start. The swaps therefore alternate: 10 after the
    // first call, 0 after the second, and so on.
    const MATH_tdst_Vector off{5.0f, 5.0f, 0.0f};
    AI_EvalFunc_OBJPosSet_C(me, &off);
    for (int n = 0; n < 4; ++n) {
        RunAs(me, PingPongMover_trk_OnEvent, 0);
        EXPECT_NEAR(GetVector(me, "mv_Start").y, n % 2 == 0 ? 10.0f : 0.0f, 1e-6f) << n;
    }
}

TEST_F(LevelUtilities, ObjectsShowAtTheHeroOnMessage248) {
    AddPlain("Hero", {3.0f, -4.0f, 0.5f});
    AddPlain("P0", {10.0f, 10.0f, 0.0f});
    AddPlain("P2", {11.0f, 10.0f, 0.0f});
    ModelObject o;
    o.name = "Show";
    o.layout = "ShowAtHero";
    o.tracks[0] = ShowAtHero_C_Key_trk_Messages;
    o.tracks[1] = SoundSwitch_C_Key_EnableMessages;
    o.functions = {ShowAtHero_C_Key_trk_Idle, ShowAtHero_C_Key_trk_Hide};
    Add(o);
    Load();
    OBJ_tdst_GameObject* me = Object(std::string_view("Show"));
    OBJ_tdst_GameObject* p0 = Object(std::string_view("P0"));
    OBJ_tdst_GameObject* p2 = Object(std::string_view("P2"));
    // The place to show the objects at comes from main actor 0, so the hero has to be registered
    // before the message is sent. TearDown clears the registration.
    AI_EvalFunc_AIMainActorSet_C(Object(std::string_view("Hero")), 0);
    // Objects 0 and 2 are filled and nothing is stored between them, so the check on P2 also shows
    // that a gap does not stop the script.
    SetObject(me, "mo_Object0", p0);
    SetObject(me, "mo_Object2", p2);
    RunFrames(1);
    // Same type with an id one below the right one: P0 has to stay at x 10, which shows that the
    // id is compared and not just the type.
    Send(me, 2, 247);
    RunFrames(1);
    EXPECT_NEAR(At(p0).x, 10.0f, 1e-6f) << "another id";
    Send(me, 2, 248);
    RunFrames(1);
    for (OBJ_tdst_GameObject* p : {p0, p2}) {
        EXPECT_NEAR(At(p).x, 3.0f, 1e-5f);
        EXPECT_NEAR(At(p).y, -4.0f, 1e-5f);
        EXPECT_NEAR(At(p).z, 0.5f, 1e-5f);
    }
    EXPECT_EQ(RunAs(me, ShowAtHero_trk_Hide, 2), AI_C_CodeCompiledEnd);
}

TEST_F(LevelUtilities, ACopyNeedsBone20AndTheTrackEndsEitherWay) {
    // The template is present, so when no copy appears the reason is the missing bone and not a
    // missing template.
    AddPlain("Template", {0.0f, 12.0f, 0.0f}, BoneAttachedCopy_C_TemplateKey);
    ModelObject o;
    o.name = "Holder";
    o.layout = "ShowAtHero";
    o.tracks[2] = BoneAttachedCopy_C_Key_trk_Main;
    Add(o);
    Load();
    OBJ_tdst_GameObject* me = Object(std::string_view("Holder"));
    const size_t before = GeneratedCount();
    RunFrames(2);
    EXPECT_EQ(GeneratedCount(), before) << "no skeleton, no bone 20, no copy";
    EXPECT_EQ(InstanceOf(me)->apst_Tracks[2], nullptr);
}

// A skeleton of two bones, ids 7 and 20, at (1, 0, 1) and (-1, 0, 1) from
// the object: the lines of the object's fields and the manifest.
struct Skeleton {
    std::string fields, manifest;
};
// Builds the manifest text for five consecutive keys starting at base. With 0x0B0C9000 the group
// is ...9000, its list ...9001, the bone table ...9002 and the bones ...9003 and ...9004. Callers
// pass bases 0x100 apart, so their keys do not overlap. The fields text goes into the object that
// owns the skeleton, the manifest text through AddManifest before Load.
Skeleton TwoBones(uint32_t base) {
    char hex[5][16];
    for (int i = 0; i < 5; ++i) std::snprintf(hex[i], sizeof hex[i], "0x%08X", base + uint32_t(i));
    // group, its list, the bone table, the two bones
    Skeleton k;
    k.fields = std::string("skeleton = ") + hex[0] + "\nbones = " + hex[2];
    k.manifest = std::string("[group ") + hex[0] + "]\nlist = " + hex[1] + "\nword = 0\nmember = " + hex[3] +
                 "\nmember = " + hex[4] + "\n\n[bonetable " + hex[2] + "]\nbone = 0 7 254\nbone = 1 20 254\n";
    // Each bone is a world object of its own under the key the group lists as a member. Bone 0
    // gets x 1 and bone 1 gets x -1, so they can be told apart by position.
    for (int b = 0; b < 2; ++b)
        k.manifest += std::string("\n[object ") + hex[3 + b] + "]\nworld = 0x0B100003\nname = \"Bone" +
                      std::to_string(b) + "\"\nidentity = BaseObject ExtendedObject HasInitialMatrix\nposition = " +
                      (b == 0 ? "1" : "-1") + " 0 1\n";
    return k;
}

TEST_F(LevelUtilities, BoneAttachmentsHoldBothObjectsOnTheirBonesWithTheirAxes) {
    const Skeleton k = TwoBones(0x0B0C9000u);
    AddManifest(k.manifest);
    AddPlain("Lamp", {8.0f, 8.0f, 0.0f});
    AddPlain("Flag", {9.0f, 8.0f, 0.0f});
    ModelObject o;
    o.name = "Holder";
    o.layout = "BoneAttachments";
    o.position = {2.0f, 3.0f, 0.0f};
    o.actions = 1;
    o.fields = k.fields;
    o.tracks[2] = BoneAttachments_C_Key_trk_Main;
    Add(o);
    Load();
    OBJ_tdst_GameObject* me = Object(std::string_view("Holder"));
    OBJ_tdst_GameObject* lamp = Object(std::string_view("Lamp"));
    OBJ_tdst_GameObject* flag = Object(std::string_view("Flag"));
    SetObject(me, "mo_Object0", lamp);
    SetObject(me, "mo_Object1", flag);
    SetInt(me, "mi_Bone0", 20);
    SetInt(me, "mi_Bone1", 0);  // no bone: the flag stays free
    // Index 0 of the three arrays belongs to mo_Object0. The vectors are perpendicular unit
    // vectors and form a quarter turn about z: the X axis points along +y and the sight along -x.
    SetVector(me, "mav_AxisX", {0.0f, 1.0f, 0.0f}, 0);
    SetVector(me, "mav_Sight", {-1.0f, 0.0f, 0.0f}, 0);
    SetVector(me, "mav_AxisZ", {0.0f, 0.0f, 1.0f}, 0);
    RunFrames(2);
    OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIBoneObjectGet_C(me, 20);
    ASSERT_NE(bone, nullptr);
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(lamp), bone);
    EXPECT_NEAR(At(lamp).x, At(bone).x, 1e-4f);
    EXPECT_NEAR(At(lamp).y, At(bone).y, 1e-4f);
    EXPECT_NEAR(At(lamp).z, At(bone).z, 1e-4f);
    MATH_tdst_Vector sight{};
    AI_EvalFunc_OBJSightGet_C(lamp, &sight);
    // For a level unit vector the sum of |x| and |y| lies between 1 and about 1.41 whatever its
    // heading, while an upright one gives 0. The check thus proves that the sight is level without
    // fixing its direction.
    EXPECT_GT(std::fabs(sight.x) + std::fabs(sight.y), 0.99f) << "a level sight from the stored axes";
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(flag), nullptr);
    EXPECT_NEAR(At(flag).x, 9.0f, 1e-5f);
}

TEST_F(LevelUtilities, ACopyOfTheTemplateHangsOnBone20) {
    const Skeleton k = TwoBones(0x0B0C9100u);
    AddManifest(k.manifest);
    AddPlain("Template", {0.0f, 12.0f, 0.0f}, BoneAttachedCopy_C_TemplateKey);
    ModelObject o;
    o.name = "Holder";
    o.layout = "ShowAtHero";
    o.position = {2.0f, 3.0f, 0.0f};
    o.actions = 1;
    o.fields = k.fields;
    o.tracks[2] = BoneAttachedCopy_C_Key_trk_Main;
    Add(o);
    Load();
    OBJ_tdst_GameObject* me = Object(std::string_view("Holder"));
    const size_t before = GeneratedCount();
    RunFrames(2);
    EXPECT_EQ(InstanceOf(me)->apst_Tracks[2], nullptr) << "the track ends";
    // An exact count, not just a rise: a track that went on running for the second frame could
    // have made another copy.
    ASSERT_EQ(GeneratedCount(), before + 1) << "one copy";
    OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIBoneObjectGet_C(me, 20);
    ASSERT_NE(bone, nullptr);
    OBJ_tdst_GameObject* copy = nullptr;
    WOR_tdst_World* w = WOR_gpst_CurrentWorld;
    // Keeps the last generated object in table order. As in GeneratedCount(), free slots are
    // skipped before the flags are read.
    for (TAB_tdst_PFElem* e = w->st_AllWorldObjects.p_Table; e < w->st_AllWorldObjects.p_NextElem; ++e) {
        auto* c = static_cast<OBJ_tdst_GameObject*>(e->p_Pointer);
        if (!TAB_IsFreeSlot(c) && (c->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated)) copy = c;
    }
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(copy), bone);
    EXPECT_NEAR(At(copy).x, At(bone).x, 1e-4f);
    EXPECT_NEAR(At(copy).z, At(bone).z, 1e-4f);
}

TEST_F(LevelUtilities, TheFlickerLightsItsBoneAndListensWhenItHasABox) {
    const Skeleton k = TwoBones(0x0B0C9200u);
    AddManifest(k.manifest);
    ModelObject o;
    o.name = "Torch";
    o.layout = "PaletteFxFlicker";
    o.actions = 1;
    o.fields = k.fields;
    o.functions = {PaletteFxFlicker_C_Key_trk_Start, PaletteFxFlicker_C_Key_trk_Messages};
    Add(o);
    Load();
    RunFrames(1);
    OBJ_tdst_GameObject* me = Object(std::string_view("Torch"));
    AI_Instance* i = InstanceOf(me);
    // The skeleton has bones 7 and 20, so id 5 finds nothing. Bone and box vary separately,
    // because a missing bone must not keep the message track from starting, nor a missing box keep
    // the bone from being lit.
    const struct {
        const char* what;
        int32_t bone;
        bool box;
    } kCases[] = {
        {"bone 7 with a box", 7, true},
        {"no bone 5", 5, true},
        {"bone 20 without a box", 20, false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        g_reports.clear();
        // Slot 0 and flag 0x4000 are cleared before each run, so finding them set afterwards is
        // the work of this call and not left over from the previous case. Identity flag 0x8000 is
        // what makes the object count as having a box.
        i->apst_Tracks[0] = nullptr;
        AI_EvalFunc_OBJExtFlagsSet_C(me, 0, 0x4000);
        AI_EvalFunc_OBJIdentityFlagsSet_C(me, c.box ? 0x8000 : 0, c.box ? 0 : 0x8000);
        SetInt(me, "mi_LitBone", c.bone);
        EXPECT_EQ(RunAs(me, PaletteFxFlicker_trk_Start, 1), AI_C_CodeCompiledEnd);
        // The expected bone comes from the engine's own lookup. For id 5 it is null, and then
        // mo_Lit has to be null too and exactly one report is due.
        OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIBoneObjectGet_C(me, c.bone);
        EXPECT_EQ(GetObject(me, "mo_Lit"), bone);
        EXPECT_EQ(g_reports.size(), bone ? 0u : 1u) << "a missing bone is reported";
        EXPECT_EQ(i->apst_Tracks[0] != nullptr, c.box) << "the message track only with a box";
        EXPECT_NE(AI_EvalFunc_OBJExtFlagsTest_C(me, 0x4000), 0);
    }
}

TEST_F(LevelUtilities, TheRegistrationAddsTheObjectToGroup1OfTheActorManager) {
    ModelObject m;
    m.name = "Manager";
    m.layout = "Actor_Manager";
    m.key = 0x080003B6u;
    Add(m);
    ModelObject o;
    o.name = "Actor";
    o.layout = "EnemyReferenceCheck";
    o.tracks[2] = ActorGroupRegistration_C_Key_trk_Main;
    o.functions = {EnemyReferenceCheck_C_Key_trk_Clear, EnemyReferenceCheck_C_Key_trk_Check};
    Add(o);
    Load();
    OBJ_tdst_GameObject* manager = Object(0x080003B6u);
    OBJ_tdst_GameObject* me = Object(std::string_view("Actor"));
    RunFrames(2);
    EXPECT_EQ(InstanceOf(me)->apst_Tracks[2], nullptr);
    EXPECT_EQ(GetInt(manager, "mi_ActiveCount", 1), 1);
    // mk_ActiveActors is one flat array with 50 places per group, so the first place of group 1 is
    // index 0 + 50 * 1 = 50. The count of group 0 has to stay 0.
    EXPECT_EQ(GetObject(manager, "mk_ActiveActors", 0 + 50 * 1), me);
    EXPECT_EQ(GetInt(manager, "mi_ActiveCount", 0), 0);
}

TEST_F(LevelUtilities, TheCheckReportsAKeptCommonEnemyOnly) {
    ModelObject e;
    e.name = "Enemy";
    e.layout = "EnemyBrain";
    e.position = {4.0f, 4.0f, 0.0f};
    Add(e);
    ModelObject o;
    o.name = "Check";
    o.layout = "EnemyReferenceCheck";
    o.functions = {EnemyReferenceCheck_C_Key_trk_Clear, EnemyReferenceCheck_C_Key_trk_Check};
    Add(o);
    AddPlain("Crate", {-4.0f, 4.0f, 0.0f});
    Load();
    OBJ_tdst_GameObject* me = Object(std::string_view("Check"));
    // The crate is a plain object without the EnemyBrain layout, so keeping a reference to it is
    // no reason for a report.
    SetObject(me, "mo_Object", Object(std::string_view("Crate")));
    RunAs(me, EnemyReferenceCheck_trk_Check, 1);
    EXPECT_TRUE(g_reports.empty());
    SetObject(me, "mo_Object", Object(std::string_view("Enemy")));
    RunAs(me, EnemyReferenceCheck_trk_Check, 1);
    EXPECT_EQ(g_reports.size(), 1u);
    RunAs(me, EnemyReferenceCheck_trk_Clear, 0);
    EXPECT_EQ(GetObject(me, "mo_Object"), nullptr);
    // The list is not emptied between the checks, so a size that is still 1 means that the check
    // on a cleared reference added nothing.
    RunAs(me, EnemyReferenceCheck_trk_Check, 1);
    EXPECT_EQ(g_reports.size(), 1u);
}

}  // namespace
