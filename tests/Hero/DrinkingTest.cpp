// Drinking from the water he stands in and from a source with a reserve,
// and the timed moves of a life upgrade.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/VCR_ManagerLayout.h"
#include "GameScripts/Hero/TarvoDrinking.h"
#include "GameScripts/Hero/TarvoLocomotion.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "HeroMoveFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

// Shallow water (ground element 53) west of the origin.
constexpr const char* kWater = R"(
[materials 0x0B4D0010]
material = 53 0 water

[cob 0x0B4D0011]
box = -26 -2 -1 -22 2 0.05
materials = 0x0B4D0010
material = 53

[cobset 0x0B4D0012]
cob = 0x0B4D0011

[object 0x0B4D0013]
world = 0x0B100003
name = "Shallows"
identity = BaseObject ExtendedObject ColMap
status = HasCobs
cobs = 0x0B4D0012
position = 0 0 0
box = -26 -2 -1 -22 2 0.05
)";
constexpr uint32_t kSourceA = 0x0B4D0020u, kSourceB = 0x0B4D0030u;
// The drinking actions: the start and the loop sip at their end (flag 1),
// the end goes back to movement (flag 8).
const std::map<int, std::vector<int>> kDrinkItems = {{375, {1}}, {376, {1}}, {377, {8}},
                                                     {378, {1}}, {379, {1}}, {380, {8}}};

// A track of the test's (track 1) that asks, inside a frame, what the
// movement track's use button would ask: the contact with the ground under
// him is reported to the frame's scripts.
constexpr uint32_t kAskTrack = 0x0B4D00F0u;
enum class Ask { kNothing, kStartDrinking, kUseButton };
Ask g_ask = Ask::kNothing;
int32_t g_answer = -1;
int32_t AskTrack() {
    const Ask ask = g_ask;
    g_ask = Ask::kNothing;
    if (ask == Ask::kStartDrinking) Tarvo_fn_bStartDrinking(AI_gpst_CurrentGameObject, &g_answer);
    if (ask == Ask::kUseButton) Tarvo_fn_bUseSpecialObject(AI_gpst_CurrentGameObject, &g_answer);
    return AI_C_CodeCompiledEnd;
}

class Drinking : public heromove::HeroTest {
protected:
    void Start(MATH_tdst_Vector at) {
        Bind(kAskTrack, AskTrack);
        scriptmodel::ModelObject h = Hero({0, kAskTrack, 0, 0, 0}, 400);
        h.position = at;
        h.action_items = kDrinkItems;
        h.functions = {Tarvo_C_Key_trk_OrientToObject, Tarvo_C_Key_trk_Drinking, Tarvo_C_Key_trk_Movement,
                       Tarvo_C_Key_trk_LifeUpgrade};
        h.values = {"mb_PadInputEnabled 1", "mi_LifeMax 100", "mi_Life 40"};
        AddPlain("Camera", {0, -5, 2}, Tarvo_C_Obj_Camera);
        scriptmodel::ModelObject vcr;
        vcr.name = "Vcr";
        vcr.layout = "VCR_Manager";
        vcr.key = Tarvo_C_Obj_VcrManager;
        Add(vcr);
        scriptmodel::ModelObject ui;
        ui.name = "Interface";
        ui.layout = "GameInterfaceManager";
        ui.key = Tarvo_C_Obj_GameInterfaceManager;
        Add(ui);
        AddManifest(kWater);
        ASSERT_NO_FATAL_FAILURE(LoadHero(h));
        ASSERT_NO_FATAL_FAILURE(Gravity());
        RunFrames(10);
    }
    // A source in front of him (his sight is -y), its edge 0.6 ahead and
    // 0.95 up facing back at him along `facing`; its slab of a cob is within
    // his bounds (so that the broad phase pairs them) and out of his body's
    // reach.
    void AddSource(uint32_t key, MATH_tdst_Vector facing) {
        char line[160];
        std::snprintf(line, sizeof line, "-0.3 0 0.95 0.3 0 0.95 0x200000 %g %g %g", facing.x, facing.y, facing.z);
        const std::string fields = AddCob(key + 1, {-0.5f, -0.1f, 0.9f}, {0.5f, 0.2f, 1.0f}, {line});
        scriptmodel::ModelObject s;
        s.name = "Source" + std::to_string(key);
        s.layout = "IO_PickupCloud";  // a mode-0 cloud: a source holding an amount
        s.key = key;
        s.position = {0.0f, -0.6f, 0.0f};
        s.fields = fields;
        Add(s);
    }
    int32_t Action() const { return AI_EvalFunc_ACTCurrentActionGet_C(hero); }
    // Asks in the frames of his fall onto the water from a hand high, until
    // the answer is 1 (at most half a second): the frame after his landing
    // is the one whose scripts are told what he stands on.
    int32_t AskInAFrame(Ask ask) {
        MATH_tdst_Vector at{};
        AI_EvalFunc_OBJPosGet_C(hero, &at);
        at.z += 0.2f;
        AI_EvalFunc_OBJPosSet_C(hero, &at);
        g_answer = -1;
        for (int i = 0; i < 30 && g_answer != 1; ++i) {
            g_ask = ask;
            RunFrames(1);
        }
        return g_answer;
    }
    int32_t StartDrinking() { return AskInAFrame(Ask::kStartDrinking); }
    // The test's actions loop: the end of a played-out action is marked on
    // its layer, as the animation pass marks it, after the turn towards the
    // water or the source (0.4 s at most) has handed over. The action after.
    int32_t EndAction() {
        RunFrames(30);
        ANI_tdst_Layer* l0 = ANI_Layer(OBJ_pst_GetAnimData(hero), 0);
        EXPECT_NE(l0, nullptr);
        if (l0) l0->uw_Flags |= ANI_C_LayerEnded;
        RunFrames(1);
        return Action();
    }
};

TEST_F(Drinking, InTheWaterWithTheButtonHeldHeSipsUntilHisLifeIsFull) {
    ASSERT_NO_FATAL_FAILURE(Start({-24.0f, 0.0f, 0.05f}));
    HoldButton(5, true);
    ASSERT_EQ(StartDrinking(), 1);
    EXPECT_EQ(GetInt(hero, "mi_InteractionKind"), 1);
    EXPECT_EQ(Action(), 378);
    EXPECT_EQ(EndAction(), 379);
    EXPECT_EQ(GetInt(hero, "mi_Life"), 70);
    EXPECT_EQ(EndAction(), 380);
    EXPECT_EQ(GetInt(hero, "mi_Life"), 100);
    // The end action's last item takes him back to movement.
    EndAction();
    EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 3);
}

// One sip, then the end action: life full from the start, or the button
// not held.
TEST_F(Drinking, WithFullLifeHeStopsAtTheFirstSipThoughTheButtonIsHeld) {
    ASSERT_NO_FATAL_FAILURE(Start({-24.0f, 0.0f, 0.05f}));
    SetInt(hero, "mi_Life", 100);
    HoldButton(5, true);
    ASSERT_EQ(StartDrinking(), 1);
    EXPECT_EQ(EndAction(), 380);
    EXPECT_EQ(GetInt(hero, "mi_Life"), 100);
}

TEST_F(Drinking, WithoutTheButtonHeldHeStopsAtTheFirstSip) {
    ASSERT_NO_FATAL_FAILURE(Start({-24.0f, 0.0f, 0.05f}));
    ASSERT_EQ(StartDrinking(), 1);
    EXPECT_EQ(EndAction(), 380);
    EXPECT_EQ(GetInt(hero, "mi_Life"), 70);
}

TEST_F(Drinking, TheUseButtonTriesTheWaterFirst) {
    ASSERT_NO_FATAL_FAILURE(Start({-24.0f, 0.0f, 0.05f}));
    EXPECT_EQ(AskInAFrame(Ask::kUseButton), 1);
    EXPECT_EQ(Action(), 378);
}

TEST_F(Drinking, ASourceGivesWhatItHasLeftAndEndsWhenEmpty) {
    AddSource(kSourceA, {0, 1, 0});
    ASSERT_NO_FATAL_FAILURE(Start({0.0f, 0.0f, 0.0f}));
    SetInt(hero, "mi_LifeMax", 250);
    SetInt(hero, "mi_Life", 100);
    HoldButton(5, true);
    SetFloat(Object(kSourceA), "mf_Amount", 40.0f);
    ASSERT_EQ(StartDrinking(), 1);
    EXPECT_EQ(GetObject(hero, "mo_HeldObject"), Object(kSourceA));
    EXPECT_EQ(GetInt(hero, "mi_InteractionKind"), 0);
    EXPECT_EQ(Action(), 375);
    // The first sip: 30 of the 40, 10 left.
    EXPECT_EQ(EndAction(), 376);
    EXPECT_EQ(GetInt(hero, "mi_Life"), 130);
    EXPECT_FLOAT_EQ(GetFloat(Object(kSourceA), "mf_Amount"), 10.0f);
    // The second: the last 10, and it is empty.
    EXPECT_EQ(EndAction(), 377);
    EXPECT_EQ(GetInt(hero, "mi_Life"), 140);
    EXPECT_FLOAT_EQ(GetFloat(Object(kSourceA), "mf_Amount"), 0.0f);
    // Its end lets the source go.
    EndAction();
    EXPECT_EQ(GetObject(hero, "mo_HeldObject"), nullptr);
}

TEST_F(Drinking, OfTwoSourcesAtOneDistanceTheOneFacingHimSquarelyIsUsed) {
    AddSource(kSourceB, {0.6f, 0.8f, 0});
    AddSource(kSourceA, {0, 1, 0});
    ASSERT_NO_FATAL_FAILURE(Start({0.0f, 0.0f, 0.0f}));
    for (uint32_t key : {kSourceA, kSourceB}) SetFloat(Object(key), "mf_Amount", 40.0f);
    ASSERT_EQ(StartDrinking(), 1);
    EXPECT_EQ(GetObject(hero, "mo_HeldObject"), Object(kSourceA));
}

TEST_F(Drinking, AnEmptySourceCannotBeStarted) {
    AddSource(kSourceA, {0, 1, 0});
    ASSERT_NO_FATAL_FAILURE(Start({0.0f, 0.0f, 0.0f}));
    SetFloat(Object(kSourceA), "mf_Amount", 0.0f);
    EXPECT_EQ(StartDrinking(), 0);
    EXPECT_EQ(GetObject(hero, "mo_HeldObject"), nullptr);
    EXPECT_NE(Action(), 375);
}

TEST_F(Drinking, TheLifeUpgradeFillsRaisesAndHandsBackTheHero) {
    ASSERT_NO_FATAL_FAILURE(Start({0.0f, 0.0f, 0.0f}));
    SetInt(hero, "mi_LifeMax", 240);
    SetInt(hero, "mi_Life", 50);
    OBJ_tdst_GameObject* ui = Object(Tarvo_C_Obj_GameInterfaceManager);
    SetFloat(ui, "mf_FadeInLength", 2.0f);
    Tarvo_fn_EnterScriptedState(hero);
    RunFrames(57);  // 0.95 s
    EXPECT_EQ(GetInt(hero, "mi_Life"), 50);
    RunFrames(6);
    EXPECT_EQ(GetInt(hero, "mi_Life"), 240);
    EXPECT_EQ(GetInt(ui, "mi_Life"), 240) << "the interface took the filled life at once";
    EXPECT_FLOAT_EQ(GetFloat(ui, "mf_FadeInLength"), 0.5f) << "a half-second fade-in";
    EXPECT_GE(GetFloat(ui, "mf_FadeInStart"), 0.0f);
    RunFrames(120);  // 3.05 s: the maximum raised, at most 250
    EXPECT_EQ(GetInt(hero, "mi_LifeMax"), 250);
    EXPECT_EQ(GetInt(hero, "mi_Life"), 250);
    EXPECT_EQ(GetInt(hero, "mb_PadInputEnabled"), 0);
    RunFrames(90);  // 4.55 s
    EXPECT_EQ(GetInt(hero, "mb_PadInputEnabled"), 1);
    EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 3);
    EXPECT_FLOAT_EQ(GetFloat(Object(Tarvo_C_Obj_VcrManager), "mf_RewindLock"), 0.5f);
}

}  // namespace
