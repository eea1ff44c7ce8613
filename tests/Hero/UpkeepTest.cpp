// The hero's per-frame upkeep on track 3: the last-frame values, the fall
// that never lands, the per-frame procedures, the action-button latch, the
// wading effects and the pushes.

#include <cmath>

#include "GameScripts/GameFlow/Menus.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIlayout.h"
#include "HeroMoveFixture.h"
#include "fixtures/GlobalFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

namespace {

// Shallow water (ground element 53) west of the fixture's origin, and the
// two particle objects of the wading effects.
constexpr const char* kWater = R"(
[materials 0x0B1E0010]
material = 53 0 water

[cob 0x0B1E0011]
box = -26 -2 -1 -22 2 0.05
materials = 0x0B1E0010
material = 53

[cobset 0x0B1E0012]
cob = 0x0B1E0011

[object 0x0B1E0013]
world = 0x0B100003
name = "Shallows"
identity = BaseObject ExtendedObject ColMap
status = HasCobs
cobs = 0x0B1E0012
position = 0 0 0
box = -26 -2 -1 -22 2 0.05

[particles 0x0B1E0020]
count = 4
flags = 0x40

[particles 0x0B1E0021]
count = 4
flags = 0x40

[object 0x2E005B8B]
world = 0x0B100003
name = "Wake"
identity = BaseObject Visual
position = 0 0 0
graphic = 0x0B1E0020

[object 0x2E005B8D]
world = 0x0B100003
name = "Ripples"
identity = BaseObject Visual
position = 0 0 0
graphic = 0x0B1E0021
)";

constexpr uint32_t kHiddenVisual = 0x40000;

class HeroUpkeep : public heromove::HeroTest {
protected:
    void TearDown() override {
        HeroTest::TearDown();
        AI_gppst_TestModelLayouts = nullptr;
    }
    // The upkeep on track 3, the movement on track 2 when asked (pushes
    // apply only under one of the moving tracks). Without a kit the body
    // moves by its speed alone.
    void Start(MATH_tdst_Vector at = {0.0f, 0.0f, 0.0f}, bool movement = true, int actions = 60) {
        scriptmodel::ModelObject h =
            Hero({0, 0, movement ? Tarvo_C_Key_trk_Movement : 0u, Tarvo_C_Key_trk_Upkeep, 0}, actions);
        h.position = at;
        Add(globalfix::GlobalObject({0.0f, 0.0f, 0.0f}));
        // The in-game menu object Global opens the interface menu on.
        {
            scriptmodel::ModelObject menus;
            menus.name = "Menus";
            menus.layout = "Menus";
            menus.key = 0x0e0001f6u;
            menus.position = {0.0f, 1.0f, 0.0f};
            Add(menus);
        }
        AddPlain("Accessory", {0.0f, 0.0f, 0.0f}, Tarvo_C_Obj_Accessory);
        AddManifest(kWater);
        ASSERT_NO_FATAL_FAILURE(LoadHero(h));
    }
    MATH_tdst_Vector Speed() const {
        MATH_tdst_Vector v{};
        AI_EvalFunc_DYNSpeedGet_C(hero, &v);
        return v;
    }
    bool VisualHidden(uint32_t key) const { return AI_EvalFunc_OBJVisualFlagsGet_C(Object(key)) & kHiddenVisual; }
};

TEST_F(HeroUpkeep, KeepsTheLastFrameValues) {
    ASSERT_NO_FATAL_FAILURE(Start({1.0f, 2.0f, 0.0f}, false));
    AI_EvalFunc_ACTActionSet_C(hero, 3);
    SetFloat(hero, "mf_StickMagnitude", 0.7f);
    RunFrames(2);
    EXPECT_EQ(GetInt(hero, "mi_CurrentAction"), 3);
    EXPECT_FLOAT_EQ(GetFloat(hero, "mf_PrevStickMagnitude"), 0.7f);
    const MATH_tdst_Vector previous = GetVector(hero, "mv_PrevPosition");
    EXPECT_NEAR(previous.x, 1.0f, 0.05f);
    EXPECT_NEAR(previous.y, 2.0f, 0.05f);
    AI_EvalFunc_ACTActionSet_C(hero, 4);
    RunFrames(1);
    EXPECT_EQ(GetInt(hero, "mi_PrevAction"), 3);
    EXPECT_EQ(GetInt(hero, "mi_CurrentAction"), 4);
}

TEST_F(HeroUpkeep, AFallThatNeverLandsOpensTheInterfaceMenuOnce) {
    struct Case {
        int32_t action;
        size_t calls;
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    const Case cases[] = {{59, 1}, {58, 0}};
    for (const Case& c : cases) {
        TestRecorder_Reset();
        AI_EvalFunc_ACTActionSet_C(hero, 1);
        RunFrames(1);  // a frame out of the fall restarts the wait
        AI_EvalFunc_ACTActionSet_C(hero, c.action);
        RunFrames(60 * 14);
        OBJ_tdst_GameObject* menus = Object(0x0e0001f6u);
        EXPECT_EQ(GetInt(menus, "mb_RestartMenu"), 0) << c.action;
        RunFrames(60 * 2);
        EXPECT_EQ(size_t(GetInt(menus, "mb_RestartMenu")), c.calls) << c.action;
        // The restart menu paused the world: back to play for the next case.
        if (GetInt(menus, "mb_MenuOpen")) Menus_fn_ResumeGame(menus);
        SetInt(menus, "mb_RestartMenu", 0);
        SetInt(menus, "mb_MenuOpen", 0);
    }
}

// A blade (slot 0's hit zone) and an object with a body zone (ZDE 2) in its
// reach, ahead of the hero: each upkeep frame with the slot on strikes it.
constexpr const char* kStruckZones = R"(
[zonedef 0x0B1E0040]
zone = sphere 0 0 0.5 0.2
zone = sphere 0 0 0.5 0.2
zone = sphere 0 0 0.5 0.5 tested

[zoneset 0x0B1E0041]
definition = 0x0B1E0040

[zoneset 0x0B1E0042]
definition = 0x0B1E0040
)";
const AI_tdst_LayoutVar kStruckVars[] = {{"mi_Unused", 0, AI_LayoutType::Int}};
const AI_tdst_ModelLayout kStruckLayout = {"TestUpkeepStruck", 0, 4, kStruckVars};
const AI_tdst_ModelLayout* const kStruckLayouts[] = {&kStruckLayout, nullptr};

TEST_F(HeroUpkeep, NoAccessoryActionsInState17) {
    AI_gppst_TestModelLayouts = kStruckLayouts;
    AddManifest(kStruckZones);
    uint32_t keys[2] = {};
    for (int i = 0; i < 2; ++i) {
        scriptmodel::ModelObject o;
        o.name = i ? "Struck" : "Blade";
        o.layout = "TestUpkeepStruck";
        o.body = true;
        o.zones = 0x0B1E0041u + i;
        o.fields = "identity+ = ZDE\n";
        o.position = {0.0f, i ? 6.3f : 6.0f, 0.0f};
        keys[i] = Add(o);
    }
    AddPlain("ActorDirector", {0.0f, -12.0f, 0.0f}, Tarvo_C_Obj_ActorDirector);
    ASSERT_NO_FATAL_FAILURE(Start());
    RunFrames(2);
    OBJ_tdst_GameObject* struck = Object(keys[1]);
    ASSERT_NE(struck, nullptr);
    AI_EvalFunc_COLZDEValueSet_C(struck, 2, 1);
    SetObject(hero, "ao_WeaponZoneObjects", Object(keys[0]), 0);
    // He faces the blade, so that what it meets lies ahead of him.
    const MATH_tdst_Vector ahead{0.0f, 1.0f, 0.0f}, up{0.0f, 0.0f, 1.0f};
    AI_EvalFunc_OBJSightBankingSet_C(hero, &ahead, &up);
    // An accessory action due now: replayed, unless in state 17.
    struct Case {
        int32_t state;
        bool replayed;
    };
    for (const Case& c : {Case{17, false}, Case{3, true}}) {
        SetInt(hero, "mi_BehaviourState", c.state);
        SetFloat(hero, "mf_AccessoryStartTime", 0.0f);
        SetFloat(hero, "mf_AccessoryTimeB", 0.01f);
        SetInt(hero, "ab_WeaponActive", 1, 0);
        SetInt(hero, "mi_HitCount", 0);
        TestRecorder_Reset();
        const int32_t waiting = AI_EvalFunc_MSGCount_C(struck);
        RunFrames(1);
        EXPECT_EQ(GetFloat(hero, "mf_AccessoryTimeB"), c.replayed ? 0.0f : 0.01f) << c.state;
        // The strikes ran: the object in the blade's reach was struck once
        // (a model the director does not know reads the blow from its box).
        EXPECT_EQ(AI_EvalFunc_MSGCount_C(struck), waiting + 1) << c.state;
        EXPECT_EQ(GetInt(hero, "mi_HitCount"), 1) << c.state;
    }
}

TEST_F(HeroUpkeep, WithoutPadInputNoPushAndNoLatch) {
    ASSERT_NO_FATAL_FAILURE(Start());
    SetInt(hero, "mi_PushKind", 1);
    SetVector(hero, "mv_PushVector", {1.0f, 0.0f, 0.0f});
    SetFloat(hero, "mf_PushStrength", 1.0f);
    SetInt(hero, "mb_PadInputEnabled", 0);
    HoldButton(5, true);
    RunFrames(1);
    EXPECT_EQ(GetInt(hero, "mi_ActionButtonLatch"), 0);
    EXPECT_NEAR(Speed().x, 0.0f, 0.01f);
    // Pad input back, the button pressed anew: latched, pushed.
    HoldButton(5, false);
    SetInt(hero, "mb_PadInputEnabled", 1);
    RunFrames(1);
    HoldButton(5, true);
    RunFrames(1);
    EXPECT_EQ(GetInt(hero, "mi_ActionButtonLatch"), 1);
    EXPECT_GT(Speed().x, 0.5f);
    RunFrames(3);  // held: still latched
    EXPECT_EQ(GetInt(hero, "mi_ActionButtonLatch"), 1);
    HoldButton(5, false);
    RunFrames(1);
    EXPECT_EQ(GetInt(hero, "mi_ActionButtonLatch"), 0);
}

TEST_F(HeroUpkeep, WadingShowsTheWakeWhenMovingAndTheRipplesWhenNot) {
    ASSERT_NO_FATAL_FAILURE(Start({-24.0f, 0.0f, 0.05f}, false, 0));
    ASSERT_NE(Object(Tarvo_C_Obj_Wake), nullptr);
    ASSERT_NE(Object(Tarvo_C_Obj_Ripples), nullptr);
    ASSERT_FALSE(VisualHidden(Tarvo_C_Obj_Ripples));
    Gravity();
    RunFrames(10);  // settled in the water
    struct Case {
        float speed;
        bool wake_hidden, ripples_hidden;
    };
    const Case cases[] = {{0.6f, false, true}, {0.3f, true, false}};
    for (const Case& c : cases) {
        // A little downward speed keeps him pressed on the water, so that
        // each frame reports the contact the next frame's scripts read.
        const MATH_tdst_Vector v{c.speed, 0.0f, -0.2f};
        AI_EvalFunc_DYNSpeedSet_C(hero, &v);
        RunFrames(1);
        AI_EvalFunc_DYNSpeedSet_C(hero, &v);
        for (int mark = 0; mark < 6; ++mark) SetFloat(hero, "af_EquipmentWear", 5.0f, mark);
        RunFrames(1);
        EXPECT_EQ(VisualHidden(Tarvo_C_Obj_Wake), c.wake_hidden) << c.speed;
        EXPECT_EQ(VisualHidden(Tarvo_C_Obj_Ripples), c.ripples_hidden) << c.speed;
        // Wading washes the marks 2, 0, 4 and 3 by 1, and not the others.
        for (int mark = 0; mark < 6; ++mark) {
            const bool washed = mark == 0 || mark == 2 || mark == 3 || mark == 4;
            EXPECT_EQ(GetFloat(hero, "af_EquipmentWear", mark), washed ? 4.0f : 5.0f) << c.speed << " mark " << mark;
        }
    }
    // Out of the water both are hidden.
    const MATH_tdst_Vector dry{0.0f, 0.0f, 0.0f};
    AI_EvalFunc_OBJPosSet_C(hero, &dry);
    RunFrames(2);
    EXPECT_TRUE(VisualHidden(Tarvo_C_Obj_Wake));
    EXPECT_TRUE(VisualHidden(Tarvo_C_Obj_Ripples));
}

}  // namespace
