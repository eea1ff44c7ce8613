// The practice post on the quay: the attacks the director hands it are
// counted by its own script, with the damage of the last; listed in the
// actor registry, it brings the hero with his sword drawn into the fight
// stance, where the attack button swings the combo and each swing's blade
// strikes the post through the director; a hurt it sends him goes through
// his message track (life, hurt action, recovery back into the stance),
// and a save message keeps his life in his factory entry.

#include <cstring>
#include <utility>

#include <SDL.h>

#include "GameScripts/AIattackmessage.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/Hero/TarvoFightStance.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoSmallTracks.h"
#include "HarbourInProcess.h"
#include "GameScripts/Director/ActorDirectorDispatch.h"
#include "fixtures/CallRecorder.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/Sdk/Sources/INOut/INOjoystick.h"
#include "PCShell/PCtimer.h"
#include "PCShell/PCwindow.h"
#include "Platform/Input/InputScript.h"
#include "ScriptedHarbour.h"

namespace sampletest {
namespace {

// The input layer times a press of the attack button by the program's clock:
// here that clock is the stepped one, as in a game that keeps up.
const uint64_t* g_stepped_clock = nullptr;
float SteppedSeconds() { return g_stepped_clock ? float(double(*g_stepped_clock) * 1e-6) : 0.0f; }

class PracticePost : public ScriptedHarbour {
protected:
    void SetUp() override {
        TestRecorder_Reset();
        ScriptedHarbour::SetUp();
        g_stepped_clock = &clock_;
        PC_SetTimeSource(&SteppedSeconds);
    }
    void TearDown() override {
        PC_SetTimeSource(nullptr);
        g_stepped_clock = nullptr;
        ScriptedHarbour::TearDown();
        TestRecorder_Reset();
    }
    static AI_tdpfi_NativeCode Track(OBJ_tdst_GameObject* o, int track) {
        const AI_Instance* ai = AI_pst_GetInstance(o);
        const AI_Function* f = ai ? ai->apst_Tracks[track] : nullptr;
        return f ? f->pfn_NativeCode : nullptr;
    }
    // An attack as fighters send them: type 1, the packed id, the damage as
    // a float in the first value.
    static AI_Message Attack(OBJ_tdst_GameObject* sender, const AI_tdst_AttackId& id, float damage) {
        AI_Message m{};
        m.pst_Sender = sender;
        m.i_Type = AI_C_MsgTypeAttack;
        m.i_Id = AI_i_PackAttackId(id);
        m.f_Value1 = damage;
        if (sender) m.st_Vector1 = sender->pst_Matrices[0].T;
        return m;
    }
};

TEST_F(PracticePost, ItCountsTheAttacksTheDirectorHandsItAndKeepsTheLastDamage) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    OBJ_tdst_GameObject* post = Loaded("PracticePost");
    OBJ_tdst_GameObject* director = Loaded("ActorDirector");
    OBJ_tdst_GameObject* hero = Loaded("Hero");
    for (OBJ_tdst_GameObject* o : {post, director, hero}) ASSERT_NE(o, nullptr);
    StepTo(100);
    // Its script made its third zone one the hero's blade takes.
    EXPECT_NE(AI_EvalFunc_COLZDEValueGet_C(post, 2) & 0x43, 0);
    EXPECT_EQ(Var<int32_t>(post, 0), 0);

    // Three blows of the sword, each answered as taken, counted the frame
    // after; the damage kept is the last one's.
    const float damage[3] = {30.0f, 25.0f, 20.0f};
    for (int i = 0; i < 3; ++i) {
        AI_Message m = Attack(hero, {.i_Category = 4, .i_SubKind = 0, .i_Strength = 1}, damage[i]);
        int32_t answer = 0;
        ActorDirector_fn_iDeliverAttack(director, &answer, post, &m);
        EXPECT_EQ(answer, 1);
        Step();
        EXPECT_EQ(Var<int32_t>(post, 0), i + 1);
        EXPECT_FLOAT_EQ(Var<float>(post, 4), damage[i]);
    }
    // Two in one frame both count; another message counts nothing and is
    // dropped.
    for (float d : {12.0f, 20.0f}) {
        AI_Message m = Attack(hero, {.i_Category = 4}, d);
        int32_t answer = 0;
        ActorDirector_fn_iDeliverAttack(director, &answer, post, &m);
    }
    AI_EvalFunc_MSGSendId_C(post, 2, 206);
    Step();
    EXPECT_EQ(Var<int32_t>(post, 0), 5);
    EXPECT_FLOAT_EQ(Var<float>(post, 4), 20.0f);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(post), 0);
    // The hero has no attack handler the director calls: his box takes it.
    AI_Message m = Attack(post, {.i_Category = 4}, 10.0f);
    const int32_t before = AI_EvalFunc_MSGCount_C(hero);
    int32_t answer = 0;
    ActorDirector_fn_iDeliverAttack(director, &answer, hero, &m);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(hero), before + 1);
}

TEST_F(PracticePost, HeFacesItInTheFightStanceSwingsAndTakesItsHurt) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    ASSERT_NO_FATAL_FAILURE(PlayInput("practice-post.input"));
    OBJ_tdst_GameObject* post = Loaded("PracticePost");
    OBJ_tdst_GameObject* hero = Loaded("Hero");
    ASSERT_NE(post, nullptr);
    ASSERT_NE(hero, nullptr);
    StepTo(100);
    // Put 1 m south of the post, facing it.
    const MATH_tdst_Vector at{post->pst_Matrices[0].T.x, post->pst_Matrices[0].T.y - 1.0f, 0.0f};
    const MATH_tdst_Vector north{0.0f, 1.0f, 0.0f}, up{0.0f, 0.0f, 1.0f};
    AI_EvalFunc_OBJPosSet_C(hero, &at);
    AI_EvalFunc_COLPrevMatrixPosSet_C(hero, &at);
    AI_EvalFunc_OBJSightBankingSet_C(hero, &north, &up);
    // The post listed itself with the actor registry, after the guard (and
    // before the second guard, whose post waits for it).
    OBJ_tdst_GameObject* registry = Loaded("ActorManager");
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(Var<int32_t>(registry, Actor_Manager_mi_ActiveCount_Data + 4), 3);
    EXPECT_EQ(Var<uint32_t>(registry, Actor_Manager_mk_ActiveActors_Data + (Actor_Manager_C_SlotCount + 1) * 4),
              plat::ToEngineAddress(post));
    // E: his sword drawn, and with the post before him he takes up the
    // fight stance by himself.
    StepTo(140);
    ASSERT_EQ(Var<int32_t>(hero, Tarvo_mb_WeaponDrawn), 1);
    EXPECT_EQ(Var<int32_t>(hero, Tarvo_mi_BehaviourState), 10);
    EXPECT_EQ(Track(hero, 2), &Tarvo_trk_FightStance);
    // The post is the target he keeps in sight: its post is a fighter's body.
    EXPECT_EQ(Var<uint32_t>(hero, Tarvo_mo_TargetActor), plat::ToEngineAddress(post));
    // The drawn sword is in his sword hand and goes with it.
    OBJ_tdst_GameObject* sword = Loaded("Sword0");
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ(AI_EvalFunc_OBJFatherGet_C(sword), AI_EvalFunc_ANIBoneObjectGet_C(hero, 20));
    // The attack button three times: the combo's swings in turn, each taken
    // into the one before; after the last he is back on guard.
    // Each swing's events switch the sword's hit zone (slot 0) on in its
    // first part and off again before the swing ends; the blade comes down
    // through the post once a swing, and the director hands it the blow.
    int blows = 0;
    for (const auto& [frame, action] : {std::pair{165, 598}, {201, 599}, {237, 600}}) {
        StepTo(frame);
        EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(hero), action) << frame;
        EXPECT_EQ(Var<int32_t>(hero, Tarvo_mi_MoveId), 1101) << frame;
        EXPECT_EQ(Var<int32_t>(hero, Tarvo_ab_WeaponActive_Data), 1) << frame;
        StepTo(frame + 14);
        EXPECT_EQ(Var<int32_t>(hero, Tarvo_ab_WeaponActive_Data), 0) << frame;
        EXPECT_EQ(Var<int32_t>(post, 0), ++blows) << frame;
    }
    EXPECT_TRUE(StepUntil(frame_ + 60, [&] { return Var<int32_t>(hero, Tarvo_mi_MoveId) == 1106; }));
    EXPECT_EQ(Var<int32_t>(post, 0), 3);
    // A first sword's plain blow.
    EXPECT_FLOAT_EQ(Var<float>(post, 4), 20.0f);
    ASSERT_EQ(Var<int32_t>(hero, Tarvo_mi_Life), 100);

    // A plain blow from the front (category 4, sub-kind 1, strength 0,
    // direction 1) of 10.
    AI_Message hurt = Attack(post, {.i_Category = 4, .i_SubKind = 1, .i_Strength = 0, .i_Direction = 1}, 10.0f);
    AI_EvalFunc_MSGSend_C(hero, &hurt);
    Step();
    Step();
    EXPECT_EQ(Var<int32_t>(hero, Tarvo_mi_Life), 90);
    EXPECT_EQ(Var<int32_t>(hero, Tarvo_mi_CurrentAction), 413);
    EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(hero), 413);
    EXPECT_EQ(Var<int32_t>(hero, Tarvo_mi_MoveId), 1801);
    EXPECT_EQ(Track(hero, 2), &Tarvo_trk_HurtRecover);
    // The hurt played out, he is back in the fight stance.
    EXPECT_TRUE(StepUntil(frame_ + 240, [&] { return Track(hero, 2) == &Tarvo_trk_FightStance; }));
    EXPECT_EQ(Var<int32_t>(hero, Tarvo_mi_BehaviourState), 10);
    EXPECT_EQ(Var<int32_t>(hero, Tarvo_mi_Life), 90);

    // A save: his factory entry holds his life in slot 0.
    AI_EvalFunc_MSGSendId_C(hero, 7, 1);
    Step();
    ASSERT_NE(AI_EvalFunc_FACTSelect_C(Var<uint32_t>(hero, Tarvo_mk_FactoryKey)), 0);
    EXPECT_EQ(AI_EvalFunc_FACTValueGet_C(0), 90);
    EXPECT_EQ(AI_EvalFunc_FACTValueGet_C(1), 100);
}

}  // namespace
}  // namespace sampletest
