// The harbour guard: an enemy brain on the quay before the warehouse, set up
// by its own start-up, made by its spawner, listed by the actor registry
// and given its first order by its post, and the hero walked up to it by pad input from the sample's own
// input script.

#include <cmath>
#include <cstring>

#include <SDL.h>

#include "GameScripts/Director/ActorDirectorAttacks.h"
#include "GameScripts/Director/ActorDirectorLayout.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/Enemies/EnemyBrainDecision.h"
#include "GameScripts/Enemies/EnemyBrainEngage.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainTracks.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "HarbourInProcess.h"
#include "ScriptedHarbour.h"
#include "fixtures/CallRecorder.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/Sdk/Sources/INOut/INOjoystick.h"
#include "PCShell/PCdatapack.h"
#include "PCShell/PCwindow.h"
#include "Platform/Input/InputScript.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace sampletest {
namespace {

class SampleGuard : public ScriptedHarbour {
protected:
    void SetUp() override {
        TestRecorder_Reset();
        ScriptedHarbour::SetUp();
    }
    void TearDown() override {
        ScriptedHarbour::TearDown();
        TestRecorder_Reset();
    }

    static AI_tdpfi_NativeCode Track(OBJ_tdst_GameObject* o, int track) {
        const AI_Instance* ai = AI_pst_GetInstance(o);
        const AI_Function* f = ai ? ai->apst_Tracks[track] : nullptr;
        return f ? f->pfn_NativeCode : nullptr;
    }
    static uint32_t Address(OBJ_tdst_GameObject* o) { return plat::ToEngineAddress(o); }
};

TEST_F(SampleGuard, TheGuardStartsRegistersTakesItsOrdersAndComesAtTheHeroOnceItSeesHim) {
    ASSERT_NO_FATAL_FAILURE(OpenPads("guard-approach.input"));
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    OBJ_tdst_GameObject* guard = Guard();
    OBJ_tdst_GameObject* post = Loaded("GuardPost");
    OBJ_tdst_GameObject* spawner = Loaded("GuardSpawner");
    ASSERT_NE(guard, nullptr) << "the spawner made no guard as the harbour started";
    EXPECT_NE(guard, Loaded("HarbourGuardTemplate")) << "the template itself in play";
    OBJ_tdst_GameObject* registry = Loaded("ActorManager");
    OBJ_tdst_GameObject* hero = Loaded("Hero");
    OBJ_tdst_GameObject* director = Loaded("ActorDirector");
    ASSERT_NE(AI_pst_GetInstance(director), nullptr);
    ASSERT_NE(AI_pst_GetInstance(guard), nullptr);
    ASSERT_NE(AI_pst_GetInstance(registry), nullptr);

    // Its start-up has run on track 1 and left the message track there; the
    // engagement track runs on track 2; it stands (action 0) in its normal
    // body with its full life.
    StepTo(5);
    EXPECT_EQ(Track(guard, 1), &EnemyBrain_trk_Messages);
    EXPECT_EQ(Track(guard, 2), &EnemyBrain_trk_Engage);
    EXPECT_EQ(Var<uint32_t>(guard, EnemyBrain_mo_Me), Address(guard));
    EXPECT_EQ(Var<int32_t>(guard, EnemyBrain_mi_Mode), 2);
    EXPECT_EQ(Var<int32_t>(guard, EnemyBrain_mi_Life), 20);
    EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(guard), 0);

    // After its post's messages: listed first in group 1 of the registry
    // (the practice post on the quay lists itself after it, and the second
    // guard's post lists that guard third), which the game state knows is
    // there; the spawner that made it is its spawner, its spot its node, and
    // the director counts it, and the second guard, in the harbour's fight. On the director's first
    // idle frame it takes the post's first order (hold the post) as its
    // current one. The director is idle one frame in eight, which of them
    // hangs on where the scripts' order puts it: the order comes by the
    // second such frame after the post's 0.2 s wait.
    ASSERT_TRUE(StepUntil(40, [&] { return Var<AI_Message>(guard, EnemyBrain_mm_CurrentOrder).i_Type == 2048; }))
        << "no order taken";
    EXPECT_EQ(Var<uint32_t>(registry, Actor_Manager_SlotOffset(Actor_Manager_mk_ActiveActors_Data, 1, 0)),
              Address(guard));
    // The second guard's post lists it the frame after the practice post
    // is in, which the scripts' order may put a frame after this one.
    EXPECT_TRUE(StepUntil(frame_ + 2, [&] { return Var<int32_t>(registry, Actor_Manager_mi_ActiveCount_Data + 4) == 3; }))
        << Var<int32_t>(registry, Actor_Manager_mi_ActiveCount_Data + 4);
    ASSERT_NE(AI_gpst_GlobalInstance, nullptr);
    int32_t present = 0;
    std::memcpy(&present, AI_gpst_GlobalInstance->pc_VarsBuffer + GameState_mi_ActorManagerPresent, sizeof present);
    EXPECT_EQ(present, 1);
    EXPECT_EQ(Var<uint32_t>(guard, EnemyBrain_mo_Spawner), Address(spawner));
    EXPECT_EQ(Var<uint32_t>(guard, EnemyBrain_mo_NavNode), Address(Loaded("GuardSpot")));
    EXPECT_EQ(Var<int32_t>(director, ActorDirector_mi_FightCount), 2);
    const AI_Message current = Var<AI_Message>(guard, EnemyBrain_mm_CurrentOrder);
    EXPECT_EQ(current.i_Type, 2048);
    EXPECT_EQ(current.i_Id, 1);
    EXPECT_EQ(current.pst_Sender.address(), Address(post));
    EXPECT_EQ(Var<AI_Message>(guard, EnemyBrain_mm_PendingOrder).i_Type, 0);
    EXPECT_EQ(Var<int32_t>(guard, EnemyBrain_mi_OrderCount), 0);

    // The pad walks the hero right along the quay, outside the 6 the guard
    // sees about it: it keeps standing on its engagement track, with no
    // target.
    const MATH_tdst_Vector& h = hero->pst_Matrices[0].T;
    const MATH_tdst_Vector& g = guard->pst_Matrices[0].T;
    auto distance = [&] { return std::hypot(h.x - g.x, h.y - g.y); };
    StepTo(400);
    EXPECT_GT(distance(), 6.0f);
    EXPECT_EQ(Track(guard, 2), &EnemyBrain_trk_Engage);
    EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(guard), 0);
    EXPECT_EQ(Var<uint32_t>(guard, EnemyBrain_mo_Target), 0u);
    const float start_distance = distance();

    // Then up the quay toward it: once he is within its sight and a ray
    // from its eyes meets him, it is sent for him, joins the fight against
    // him and takes him as its target, and its combat loop runs.
    const bool engaged = StepUntil(600, [&] { return Track(guard, 2) == &EnemyBrain_trk_Combat; });
    ASSERT_TRUE(engaged) << "the guard never fought";
    EXPECT_LE(distance(), 6.0f);
    EXPECT_EQ(Var<uint32_t>(guard, EnemyBrain_mo_Target), Address(hero));
    EXPECT_EQ(Var<AI_Message>(guard, EnemyBrain_mm_CurrentOrder).i_Id, 2) << "an attack order for him";
    EXPECT_EQ(Var<AI_Message>(guard, EnemyBrain_mm_CurrentOrder).pst_Object2.address(), Address(hero));

    // It comes at him, facing him.
    StepTo(600);
    EXPECT_EQ(Track(guard, 2), &EnemyBrain_trk_Combat);
    EXPECT_EQ(Var<int32_t>(guard, EnemyBrain_mi_LayoutSlot), 0) << "it holds the attacking place of his ring";
    EXPECT_LT(distance(), start_distance - 1.0f);
    MATH_tdst_Vector sight{};
    AI_EvalFunc_OBJSightGet_C(guard, &sight);
    const MATH_tdst_Vector to_hero{h.x - g.x, h.y - g.y, 0.0f};
    EXPECT_GT((to_hero.x * sight.x + to_hero.y * sight.y) / distance(), std::cos(0.785398f));

    // The director has the hero as its first target, with a ring of 4
    // slots: rebuilt every frame of the fight, its markers stand about him
    // on the quay; the guard holds one of them, so his ring is not full.
    EXPECT_EQ(Var<uint32_t>(director, ActorDirector_mk_Targets), Address(hero));
    EXPECT_EQ(Var<int32_t>(director, ActorDirector_mi_SlotCount), 4);
    int32_t saturated = -1;
    ActorDirector_fn_bIsTargetSaturated(director, &saturated, 0, 0);
    EXPECT_EQ(saturated, 0);
    int held_by_guard = 0;
    for (int m = 0; m < 4; ++m) {
        SCOPED_TRACE(m);
        const uint32_t holder = Var<uint32_t>(director, ActorDirector_SlotOffset(ActorDirector_mak_SlotHolder, m, 0));
        if (holder == Address(guard)) ++held_by_guard;
        else EXPECT_EQ(holder, 0u);
        auto* marker = static_cast<OBJ_tdst_GameObject*>(
            plat::FromEngineAddress(Var<uint32_t>(director, ActorDirector_MarkerOffset(m, 0))));
        ASSERT_NE(marker, nullptr);
        const MATH_tdst_Vector& p = marker->pst_Matrices[0].T;
        const float away = std::hypot(p.x - h.x, p.y - h.y);
        EXPECT_GT(away, 1.0f);
        EXPECT_LT(away, 3.0f);
        EXPECT_NEAR(p.z, h.z, 0.01f);
    }
    EXPECT_EQ(held_by_guard, 1);
}

}  // namespace
}  // namespace sampletest
