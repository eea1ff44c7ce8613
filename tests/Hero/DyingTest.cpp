// The dying hero: a rewind out of death with a power charge and a recent
// press of button 4, the recorded time that runs down meanwhile, and the
// final death with the interface menu after its delay.

#include <cstdint>
#include <vector>

#include "GameScripts/Enemies/ActorManager.h"
#include "Platform/Kernel/VirtualMemory.h"

#include "Hero/AirFixture.h"
#include "Hero/EdgeWorld.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_vcr.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"

namespace {

constexpr uint32_t kDying = Tarvo_C_Key_trk_Dying;
constexpr int32_t kLying = 2103, kDead = 2104;
constexpr int64_t kSecond = 1000000;

class HeroDying : public heroair::HeroTest {
protected:
    void TearDown() override {
        if (EventTrackPlayerManager::Exists()) EventTrackPlayerManager::Destroy();
        HeroTest::TearDown();
    }
    // The hero lying dead-to-be (state 2103, the lying action playing), with
    // powers, `charges` charges and `recorded` microseconds of recording.
    void Lying(int32_t charges, int64_t recorded) {
        ASSERT_NO_FATAL_FAILURE(LoadHero(0, {0.0f, 0.0f, 0.0f}, {kDying}));
        if (!EventTrackPlayerManager::Exists()) EventTrackPlayerManager::Create();
        EventTrackPlayerManager_gpst->ll_StoredTime = recorded;
        ASSERT_FALSE(AI_EvalFunc_VCRIsRecording_C());
        V<int32_t>(Tarvo_mi_PowerEnabled) = 1;
        V<int32_t>(Tarvo_mi_PowerCharges) = charges;
        V<int32_t>(Tarvo_mi_BhvState) = 21;
        V<int32_t>(Tarvo_mi_ActionId) = kLying;
        V<int32_t>(Tarvo_mi_DeathActionB) = 65;
        AI_EvalFunc_ACTActionSet_C(hero, 64);
        SetTrack(2, kDying);
    }
    int64_t Recorded() const { return EventTrackPlayerManager_gpst->ll_StoredTime; }
};

TEST_F(HeroDying, ARecentPressOfButtonFourRewindsOutOfDeathForACharge) {
    // Too old a press first: the rewind that the recent one starts keeps
    // running afterwards.
    const struct {
        float ago;
        bool rewinds;
    } cases[] = {{0.4f, false}, {0.3f, true}};
    ASSERT_NO_FATAL_FAILURE(Lying(1, 3 * kSecond));
    OBJ_tdst_GameObject* vcr = Object(Tarvo_C_Obj_VcrManager);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ago);
        V<int32_t>(Tarvo_mi_PowerCharges) = 1;
        PressedAgo(4, c.ago);
        RunFrames(1);
        // The recorder of this world holds no players: the manager's words
        // show the start.
        EXPECT_EQ(GetFloat(vcr, "mf_MaxRewindTime") == 10.0f, c.rewinds);
        if (c.rewinds) {
            // At most the manager's own 10 s, with stick control, no reset.
            EXPECT_EQ(GetInt(vcr, "mb_StickControl"), 1);
            EXPECT_EQ(GetInt(vcr, "mb_ResetAtEnd"), 0);
            EXPECT_EQ(V<int32_t>(Tarvo_mi_PowerCharges), 0);
        } else {
            EXPECT_EQ(GetInt(vcr, "mb_StickControl"), 0);
            EXPECT_EQ(V<int32_t>(Tarvo_mi_PowerCharges), 1);
        }
        EXPECT_EQ(V<int32_t>(Tarvo_mi_ActionId), kLying);
    }
}

TEST_F(HeroDying, ARefusedRewindSpendsNoCharge) {
    ASSERT_NO_FATAL_FAILURE(Lying(1, 3 * kSecond));
    // An object under the manager's key without the manager's variables
    // refuses the rewind.
    AI_VarSet* set = InstanceOf(Object(Tarvo_C_Obj_VcrManager))->pst_Model->pst_VarSet;
    const uint32_t size = set->ul_SizeBufferInit;
    set->ul_SizeBufferInit = 4;
    PressedAgo(4, 0.1f);
    RunFrames(1);
    set->ul_SizeBufferInit = size;
    EXPECT_EQ(GetFloat(Object(Tarvo_C_Obj_VcrManager), "mf_MaxRewindTime"), 0.0f);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_PowerCharges), 1);
}

TEST_F(HeroDying, TheRecordedTimeRunsDownTenTimesFasterWithoutAChargeOrWithButtonOne) {
    const struct {
        const char* what;
        int32_t charges;
        bool hold_one;
        int64_t per_frame;
    } cases[] = {
        {"with a charge", 1, false, scriptmodel::kFrameMicroseconds},
        {"without a charge", 0, false, 10 * scriptmodel::kFrameMicroseconds},
        {"button 1 held", 1, true, 10 * scriptmodel::kFrameMicroseconds},
    };
    ASSERT_NO_FATAL_FAILURE(Lying(1, 8 * kSecond));
    RunFrames(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        V<int32_t>(Tarvo_mi_PowerCharges) = c.charges;
        HoldButton(1, c.hold_one);
        RunFrames(1);
        const int64_t before = Recorded();
        RunFrames(3);
        EXPECT_NEAR(double(before - Recorded()), 3.0 * double(c.per_frame), 3.0 * 2.0);
    }
}

TEST_F(HeroDying, ARecorderNearlyEmptyRefusesTheRewindAndTheDeathBecomesFinal) {
    // 0.005 of the recorder's capacity: too little to rewind.
    ASSERT_NO_FATAL_FAILURE(Lying(1, EventTrackPlayerManager::kStoredCap / 200));
    Actor_Manager_fn_AddActor(actor_manager, 0, plat::ToEngineAddress(hero));
    Actor_Manager_fn_AddActor(actor_manager, 1, plat::ToEngineAddress(hero));
    ASSERT_EQ(Registered(0).size(), 1u);
    ASSERT_NEAR(AI_EvalFunc_VCRRecordedRatioGet_C(), 0.005f, 1e-6f);
    PressedAgo(4, 0.1f);
    RunFrames(1);
    EXPECT_EQ(GetFloat(Object(Tarvo_C_Obj_VcrManager), "mf_MaxRewindTime"), 0.0f);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_PowerCharges), 1);
    // It runs down at one frame per frame, then the death is final.
    int frames = 1;
    while (V<int32_t>(Tarvo_mi_ActionId) != kDead && frames < 10) {
        RunFrames(1);
        ++frames;
    }
    ASSERT_EQ(V<int32_t>(Tarvo_mi_ActionId), kDead);
    EXPECT_EQ(frames, 4);
    EXPECT_EQ(Action(), 65);
    EXPECT_FLOAT_EQ(V<float>(Tarvo_mf_DeathDelay), 2.0f);
    // Out of the main actors' group, the other groups kept.
    EXPECT_TRUE(Registered(0).empty());
    EXPECT_EQ(Registered(1), std::vector<uint32_t>{plat::ToEngineAddress(hero)});
    // The interface menu once the delay has passed, and the track ends.
    RunFrames(110);
    OBJ_tdst_GameObject* menus = Object(0x0e0001f6u);
    EXPECT_EQ(GetInt(menus, "mb_RestartMenu"), 0);
    EXPECT_EQ(TrackOf(2), Function(kDying));
    RunFrames(15);
    // Global has the in-game menu object open its restart menu.
    EXPECT_EQ(GetInt(menus, "mb_RestartMenu"), 1);
    EXPECT_EQ(GetInt(menus, "mb_MenuOpen"), 1);
    EXPECT_EQ(TrackOf(2), nullptr);
}

TEST_F(HeroDying, AFallingDeathLandsWithADelayFromTheRecorder) {
    const struct {
        int64_t recorded;
        bool clamped;
    } cases[] = {
        {EventTrackPlayerManager::kStoredCap / 2, false},
        // A recorder reading beyond its capacity waits no more than 10 s.
        {2 * EventTrackPlayerManager::kStoredCap, true},
    };
    ASSERT_NO_FATAL_FAILURE(LoadHero(0, {0.0f, 0.0f, 0.6f}, {kDying}));
    ASSERT_NO_FATAL_FAILURE(Gravity());
    if (!EventTrackPlayerManager::Exists()) EventTrackPlayerManager::Create();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recorded);
        const MATH_tdst_Vector above{0.0f, 0.0f, 0.6f};
        AI_EvalFunc_OBJPosSet_C(hero, &above);
        EventTrackPlayerManager_gpst->ll_StoredTime = c.recorded;
        V<int32_t>(Tarvo_mi_BhvState) = 21;
        V<int32_t>(Tarvo_mi_ActionId) = 2101;
        V<float>(Tarvo_mf_WallBumpTime) = -100.0f;
        AI_EvalFunc_ACTActionSet_C(hero, 59);  // falling
        SetTrack(2, kDying);
        for (int frame = 0; frame < 40 && V<int32_t>(Tarvo_mi_ActionId) == 2101; ++frame) RunFrames(1);
        ASSERT_EQ(V<int32_t>(Tarvo_mi_ActionId), 2102);
        EXPECT_EQ(V<float>(Tarvo_mf_WallBumpTime), -100.0f) << "no edge to bump off here";
        // Ten times the recorder's share (the landing frame spends none).
        const float ratio = AI_EvalFunc_VCRRecordedRatioGet_C();
        EXPECT_FLOAT_EQ(V<float>(Tarvo_mf_DeathDelay), c.clamped ? 10.0f : ratio * 10.0f);
        EXPECT_EQ(c.clamped, ratio > 1.0f);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_DeathLandAction), 64);
        EXPECT_EQ(V<int32_t>(Tarvo_mi_DeathEndAction), 65);
        EXPECT_EQ(Action(), 62);
        TestRecorder_Reset();
    }
}

// Dying, he lands on the edge world's ledge next to its edge: the bump off
// the edge keeps him falling.
class HeroDyingBump : public edgeworld::EdgeWorldTest {
protected:
    void TearDown() override {
        if (EventTrackPlayerManager::Exists()) EventTrackPlayerManager::Destroy();
        EdgeWorldTest::TearDown();
    }
    AI_Function* Function(uint32_t key) const {
        const uint32_t a = AI_ResolveKey(AI_C_Type_Function, key);
        return a == key ? nullptr : static_cast<AI_Function*>(plat::FromEngineAddress(a));
    }
};

TEST_F(HeroDyingBump, ABumpOffAnEdgeKeepsHimFalling) {
    scriptmodel::ModelObject h = Hero({}, 600);
    h.functions = {kDying};
    ASSERT_NO_FATAL_FAILURE(LoadEdgeHero(h, {0, 0, 0}, {1, 0, 0}));
    if (!EventTrackPlayerManager::Exists()) EventTrackPlayerManager::Create();
    EventTrackPlayerManager_gpst->ll_StoredTime = 8 * kSecond;
    // Just above the ledge's top, 0.2 behind its edge, facing along it.
    Place({3.2f, 0, 2.6f}, {0, 1, 0});
    SetFloat(hero, "mf_WallBumpTime", -100.0f);
    SetInt(hero, "mi_BehaviourState", 21);
    SetInt(hero, "mi_MoveId", 2101);
    AI_EvalFunc_ACTActionSet_C(hero, 59);
    {
        AI_ProcedureContext context(hero);
        AI_EvalFunc_AITrackSet_C(2, Function(kDying));
    }
    for (int frame = 0; frame < 40 && GetFloat(hero, "mf_WallBumpTime") < 0.0f && GetInt(hero, "mi_MoveId") == 2101;
         ++frame)
        RunFrames(1);
    ASSERT_GE(GetFloat(hero, "mf_WallBumpTime"), 0.0f) << "he bumped off the edge";
    EXPECT_EQ(GetInt(hero, "mi_MoveId"), 2101);
    EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(hero), 73) << "the transition into 399";
}

}  // namespace
