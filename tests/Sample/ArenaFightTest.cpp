// The antagonist's arena on the lighthouse rock. With the lighthouse list
// in, he waits hidden at the south end of the arena's shelf; the hero
// crossing its sector has him armed and his fight started. He speaks from
// his voice bank, summons a drone that registers with the arena's combat
// manager and fights the hero; its death moves him into his first
// interlude, where he summons the second, and on into his second drone
// fight. The hero's blows are delivered to the drones as his attack
// messages, as the actor director delivers them.

#include <cmath>
#include <cstring>
#include <vector>

#include "GameScripts/AIattackmessage.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/Director/ActorDirectorDispatch.h"
#include "GameScripts/Director/ActorDirectorLayout.h"
#include "GameScripts/Director/DroneCombatManagerLayout.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/Enemies/Oskarn.h"
#include "GameScripts/Enemies/OskarnBossLayout.h"
#include "GameScripts/Enemies/OskarnLayout.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "HarbourInProcess.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "ScriptedHarbour.h"

namespace sampletest {
namespace {

struct Spoken {
    OBJ_tdst_GameObject* speaker;
    int32_t bank, line;
};

std::vector<Spoken>& Lines() {
    static std::vector<Spoken> lines;
    return lines;
}

constexpr uint32_t kHidden = 0x200000u;

class SampleArena : public ScriptedHarbour {
protected:
    void SetUp() override {
        ScriptedHarbour::SetUp();
        Lines().clear();
        Oskarn_gpfn_VoiceWatch = [](OBJ_tdst_GameObject* speaker, int32_t bank, int32_t line, int32_t, float) {
            Lines().push_back({speaker, bank, line});
        };
    }
    void TearDown() override {
        Oskarn_gpfn_VoiceWatch = nullptr;
        ScriptedHarbour::TearDown();
    }
    void Place(MATH_tdst_Vector at) {
        for (int i = 0; i < 3; ++i) {
            if (OBJ_tdst_GameObject* h = Loaded("Hero")) AI_EvalFunc_OBJPosSet_C(h, &at);
            Step();
        }
    }
    // The lighthouse list, as the map-change trigger behind the sea gate
    // brings it.
    void ToTheRock() {
        ASSERT_NO_FATAL_FAILURE(Start(display_));
        StepTo(120);
        ASSERT_EQ(Loaded("ArenaOskarn"), nullptr) << "the arena comes with the lighthouse list";
        Place({-8.0f, 3.2f, 0.0f});
        ASSERT_TRUE(StepUntil(400, [&] { return Loaded("ArenaOskarn") != nullptr; })) << "the list never came";
        StepTo(frame_ + 30);
        oskarn = Loaded("ArenaOskarn");
        manager = Loaded("ArenaCombatManager");
        ASSERT_NE(AI_pst_GetInstance(oskarn), nullptr);
    }
    int32_t State() const { return Var<int32_t>(oskarn, Oskarn_mi_State); }
    OBJ_tdst_GameObject* Drone() const { return AI_pst_LiveObject(Var<uint32_t>(oskarn, Oskarn_mo_Drone)); }
    std::vector<uint32_t> Registered() const {
        std::vector<uint32_t> out;
        for (int i = 0; i < Oskarn_Combat_Manager_C_MaxDrones; ++i)
            if (const uint32_t d = Var<uint32_t>(manager, Oskarn_Combat_Manager_mao_Drones + 4 * i)) out.push_back(d);
        return out;
    }
    // A blow of the hero's sword on an actor, as the actor director
    // delivers it; the actor's answer.
    int32_t Blow(OBJ_tdst_GameObject* actor) {
        AI_Message m{};
        m.i_Type = AI_C_MsgTypeAttack;
        m.i_Id = 4 | (1 << 12);
        m.f_Value1 = 10.0f;
        m.pst_Sender = Loaded("Hero");
        int32_t out = 0;
        ActorDirector_fn_iDeliverAttack(Loaded("ActorDirector"), &out, actor, &m);
        return out;
    }
    // The hero's sword blows on the drone, one a half second, until its
    // master hears of its death.
    bool FellDrone(OBJ_tdst_GameObject* drone) {
        for (int blow = 0; blow < 40; ++blow) {
            if (Var<int32_t>(oskarn, Oskarn_mb_DroneKilled)) return true;
            Blow(drone);
            StepTo(frame_ + 30);
        }
        return Var<int32_t>(oskarn, Oskarn_mb_DroneKilled) != 0;
    }
    // Onto the shelf until he has shown.
    void OntoTheShelf() {
        Place({-17.0f, -8.0f, 0.0f});
        Place({-17.0f, -10.0f, 0.0f});
        ASSERT_TRUE(StepUntil(frame_ + 60, [&] { return (oskarn->ul_StatusFlags & kHidden) == 0; })) << "he never came";
    }
    // Steps until the drone fight of `state` runs with a new drone, the only
    // one on the manager's list, noting the states passed.
    bool DroneFight(int32_t state, OBJ_tdst_GameObject* before, std::vector<int32_t>& states, int frames) {
        auto note = [&] {
            if (states.empty() || states.back() != State()) states.push_back(State());
        };
        note();
        const bool fights = StepUntil(frame_ + frames, [&] {
            note();
            return State() == state && Drone() != nullptr && Drone() != before &&
                   Registered() == std::vector<uint32_t>{plat::ToEngineAddress(Drone())};
        });
        note();
        return fights;
    }
    int32_t Track(OBJ_tdst_GameObject* o, int track) const {
        const AI_Instance* ai = AI_pst_GetInstance(o);
        return ai && ai->apst_Tracks[track] != nullptr;
    }

    OBJ_tdst_GameObject* oskarn = nullptr;
    OBJ_tdst_GameObject* manager = nullptr;
    // The views keep the display they were started with for the whole test.
    testsupport::TestDisplay display_;
};

TEST_F(SampleArena, HeWaitsHiddenUntilTheHeroComesOntoTheShelf) {
    ASSERT_NO_FATAL_FAILURE(ToTheRock());
    EXPECT_NE(oskarn->ul_StatusFlags & kHidden, 0u) << "disabled until the fight";
    EXPECT_EQ(Var<int32_t>(oskarn, Oskarn_mb_Active), 0);
    EXPECT_EQ(Var<uint32_t>(oskarn, Oskarn_mo_Player), plat::ToEngineAddress(Loaded("Hero")));
    EXPECT_EQ(AI_pst_GetInstance(oskarn)->apst_Tracks[3], nullptr) << "his set-up runs once";
    // The hero on the rock's landing, off the shelf: nothing starts.
    Place({-16.0f, -3.0f, 0.0f});
    StepTo(frame_ + 60);
    EXPECT_NE(oskarn->ul_StatusFlags & kHidden, 0u);
    EXPECT_TRUE(Lines().empty());
    EXPECT_TRUE(Registered().empty());
}

TEST_F(SampleArena, TheDronesFightRegisteredAndTheirDeathsMoveTheFightOn) {
    ASSERT_NO_FATAL_FAILURE(ToTheRock());
    OBJ_tdst_GameObject* director = Loaded("ActorDirector");
    const int32_t fighters = Var<int32_t>(director, ActorDirector_mi_FightCount);
    // Across the sector onto the shelf: he shows and speaks, and his
    // summoning brings the first drone in at the drone spot.
    ASSERT_NO_FATAL_FAILURE(OntoTheShelf());
    EXPECT_EQ(State(), 0);
    std::vector<int32_t> states{State()};
    auto note = [&] {
        if (states.back() != State()) states.push_back(State());
    };
    ASSERT_TRUE(StepUntil(frame_ + 1200, [&] {
        note();
        return State() == 1 && Drone() != nullptr && Registered().size() == 1;
    })) << "no first drone fight; state " << State();
    OBJ_tdst_GameObject* first = Drone();
    const uint32_t first_ref = plat::ToEngineAddress(first);
    EXPECT_EQ(Registered(), std::vector<uint32_t>{plat::ToEngineAddress(first)});
    EXPECT_NE(first, Loaded("ArenaDroneTemplate")) << "a copy";
    EXPECT_EQ(Var<uint32_t>(first, Oskarn_Boss_mo_Master), plat::ToEngineAddress(oskarn));
    EXPECT_EQ(first->ul_StatusFlags & kHidden, 0u);
    // It came in at the drone spot and stands on the ground (put there, not
    // swept there from where the copy was made).
    const MATH_tdst_Vector at = first->pst_Matrices[0].T;
    EXPECT_NEAR(at.x, -17.0f, 0.5f);
    EXPECT_NEAR(at.y, -13.5f, 0.5f);
    EXPECT_NEAR(at.z, 0.0f, 0.1f);
    // His lines come from the fight's voice bank, the intro's first.
    ASSERT_FALSE(Lines().empty());
    EXPECT_EQ(Lines()[0].speaker, oskarn);
    EXPECT_EQ(Lines()[0].line, 1);
    for (const Spoken& s : Lines()) EXPECT_EQ(s.bank, 910100);
    // Told to fight by his message, it goes for the hero.
    ASSERT_TRUE(StepUntil(frame_ + 300, [&] {
        return Var<uint32_t>(first, Oskarn_Boss_mo_Target) == plat::ToEngineAddress(Loaded("Hero"));
    })) << "the drone never took the hero";
    EXPECT_GT(Var<int32_t>(director, ActorDirector_mi_FightCount), fighters) << "counted in the fight";

    // The hero fells it: the first interlude, a second summoning, and the
    // second drone fight with the new drone alone on the manager's list.
    ASSERT_TRUE(FellDrone(first)) << "the first drone never fell";
    ASSERT_TRUE(StepUntil(frame_ + 1800, [&] {
        note();
        return State() == 3 && Drone() != nullptr && Drone() != first && Registered().size() == 1 &&
               Registered()[0] == plat::ToEngineAddress(Drone());
    })) << "no second drone fight; state " << State() << ", " << Registered().size() << " registered";
    note();
    EXPECT_EQ(states, (std::vector<int32_t>{0, 1, 2, 3}));
    EXPECT_EQ(Var<int32_t>(oskarn, Oskarn_mi_DronesSpawned), 2);
    // Faded out, or already taken away (then its memory is no longer its).
    const OBJ_tdst_GameObject* fallen = AI_pst_LiveObject(first_ref);
    EXPECT_TRUE(fallen == nullptr || (fallen->ul_StatusFlags & kHidden) != 0) << "the fallen drone faded out";
}

// The third drone's death opens his vulnerable time; the hero's blow in it
// brings him down, and his fall arms his defeat, which the fourth counted
// hit then ends. (The blows come as the director delivers the hero's: the
// test stands the hero before him instead of walking him there.)
TEST_F(SampleArena, TheThirdDroneFallsHeIsOpenToTheBlowAndTheFourthCountedHitDefeatsHim) {
    ASSERT_NO_FATAL_FAILURE(ToTheRock());
    OBJ_tdst_GameObject* hero = Loaded("Hero");
    OBJ_tdst_GameObject* gate = Loaded("ArenaGate");
    ASSERT_NO_FATAL_FAILURE(OntoTheShelf());
    std::vector<int32_t> states;
    ASSERT_TRUE(DroneFight(1, nullptr, states, 1200)) << "no first drone fight; state " << State();
    OBJ_tdst_GameObject* first = Drone();
    ASSERT_TRUE(FellDrone(first));
    ASSERT_TRUE(DroneFight(3, first, states, 1800)) << "no second drone fight; state " << State() << ", phase "
                                                   << Var<int32_t>(oskarn, Oskarn_mi_Phase);
    OBJ_tdst_GameObject* second = Drone();
    // Before his vulnerable time a blow on him is deflected and not counted.
    EXPECT_EQ(Blow(oskarn), 2);
    StepTo(frame_ + 1);
    EXPECT_EQ(Var<int32_t>(oskarn, Oskarn_mi_HitCount), 0);

    // The second drone's death: his second interlude summons the third.
    ASSERT_TRUE(FellDrone(second));
    ASSERT_TRUE(DroneFight(5, second, states, 1800)) << "no third drone fight; state " << State();
    OBJ_tdst_GameObject* third = Drone();
    EXPECT_EQ(Var<int32_t>(oskarn, Oskarn_mi_DronesSpawned), 3);
    EXPECT_LT(std::hypot(third->pst_Matrices[0].T.x + 17.0f, third->pst_Matrices[0].T.y + 13.5f), 1.0f)
        << "it came in at the drone spot";
    EXPECT_EQ(Var<int32_t>(oskarn, Oskarn_mb_Active), 0);

    // Its death: he is open to the blow, and taunts the hero.
    ASSERT_TRUE(FellDrone(third));
    ASSERT_TRUE(StepUntil(frame_ + 600, [&] {
        return State() == 6 && Var<int32_t>(oskarn, Oskarn_mi_Phase) == 2;
    })) << "never open to the blow; state " << State();
    states.push_back(6);
    EXPECT_EQ(Var<int32_t>(oskarn, Oskarn_mi_Status), 8);
    EXPECT_EQ(Var<int32_t>(oskarn, Oskarn_mb_Active), 1);
    Lines().clear();
    StepTo(frame_ + 150);
    ASSERT_FALSE(Lines().empty()) << "no taunt in 2.5 s";
    EXPECT_EQ(Lines()[0].line, 30);
    ASSERT_EQ(State(), 6);

    // The hero before him: his blow is taken and not counted; he falls, the
    // hero's pad is held, and his fall arms the defeat.
    Place({-17.0f, -16.8f, 0.0f});
    EXPECT_EQ(Blow(oskarn), 1);
    ASSERT_TRUE(StepUntil(frame_ + 10, [&] { return State() == 7; })) << "state " << State();
    states.push_back(7);
    EXPECT_EQ(Var<int32_t>(oskarn, Oskarn_mi_HitCount), 0);
    EXPECT_EQ(Var<int32_t>(oskarn, Oskarn_mi_Status), 0);
    EXPECT_EQ(Var<int32_t>(hero, Tarvo_mb_PadInputEnabled), 0);
    ASSERT_TRUE(StepUntil(frame_ + 10, [&] { return Var<int32_t>(oskarn, Oskarn_mi_SetupStep) == 2; }))
        << "his fall never armed the defeat";
    EXPECT_TRUE(Track(oskarn, 2)) << "the defeat waits on track 2";

    // Three counted hits open him to the finishing blow; none ends the fight.
    Lines().clear();
    for (int32_t hit = 1; hit <= 3; ++hit) {
        EXPECT_EQ(Blow(oskarn), 1);
        StepTo(frame_ + 20);
        EXPECT_EQ(Var<int32_t>(oskarn, Oskarn_mi_HitCount), hit);
        EXPECT_EQ(Var<int32_t>(oskarn, Oskarn_mi_Status), hit >= 3 ? 8 : 0) << "hit " << hit;
        EXPECT_EQ(State(), 7);
    }
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(gate), 0) << "no word of his defeat yet";
    // The fourth: his last line, his fall, and the word to the gate.
    EXPECT_EQ(Blow(oskarn), 1);
    ASSERT_TRUE(StepUntil(frame_ + 600, [&] { return State() == 8; })) << "state " << State();
    states.push_back(8);
    EXPECT_EQ(Var<int32_t>(oskarn, Oskarn_mi_HitCount), 4);
    ASSERT_FALSE(Lines().empty());
    EXPECT_EQ(Lines().back().line, 31);
    EXPECT_EQ(Lines().back().speaker, oskarn);
    AI_Message word{};
    ASSERT_TRUE(AI_TakeNewestMessage(gate, &word));
    EXPECT_EQ(word.i_Type, 110);
    EXPECT_EQ(word.pst_Sender.get(), oskarn);
    EXPECT_FALSE(Track(oskarn, 2)) << "the defeat's track cleared itself";
    EXPECT_EQ(states, (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

}  // namespace
}  // namespace sampletest
