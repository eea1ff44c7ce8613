// The hero fights the harbour guard. Under the sample's input script
// (guard-fight.input) he walks up to it, draws his sword and swings: the
// blow takes its 20 life points with a hit mark and kills it. Dead, it
// falls, leaves the actor registry and lies there until its corpse goes 15 s
// after its death. Played by the game itself, the capture holds the blow's
// hit sound. (A guard that lives through a blow steps back to its place in
// the hero's ring, out of his blade's reach, and he cannot follow it in the
// fight stance, whose kit has no steps yet.)

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "HarbourInProcess.h"
#include "fixtures/CallRecorder.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/GraphicDK/Sources/PARticles/PART.h"
#include "PCShell/PCtimer.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "ScriptedHarbour.h"

namespace sampletest {
namespace {

// The input layer times a press of the attack button by the program's clock:
// here that clock is the stepped one, as in a game that keeps up.
const uint64_t* g_stepped_clock = nullptr;
float SteppedSeconds() { return g_stepped_clock ? float(double(*g_stepped_clock) * 1e-6) : 0.0f; }

class SampleGuardFight : public ScriptedHarbour {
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
    static bool Hidden(OBJ_tdst_GameObject* o) { return (AI_EvalFunc_OBJStatusFlagsGet_C(o) & 0x200000) != 0; }
    static bool Gone(OBJ_tdst_GameObject* o) { return (o->ul_StatusFlags & OBJ_C_StatusFlag_Deactivated) != 0; }
    // The systems the hit mark holds beside its own first one: one a blow.
    static std::vector<MATH_tdst_Vector> Marks(OBJ_tdst_GameObject* mark) {
        std::vector<MATH_tdst_Vector> at;
        const ParticleInstance* inst = PART_GetInstance(mark);
        for (uint32_t i = 1; inst && i < inst->ul_NbSystems; ++i) at.push_back(inst->dst_System[i].st_Matrix.T);
        return at;
    }
    // Whether group 1 of the registry lists the actor.
    static bool Listed(OBJ_tdst_GameObject* registry, OBJ_tdst_GameObject* actor) {
        const int32_t count = Var<int32_t>(registry, Actor_Manager_mi_ActiveCount_Data + 4);
        for (int32_t i = 0; i < count && i < Actor_Manager_C_SlotCount; ++i)
            if (Var<uint32_t>(registry, Actor_Manager_SlotOffset(Actor_Manager_mk_ActiveActors_Data, 1, i)) ==
                plat::ToEngineAddress(actor))
                return true;
        return false;
    }
};

TEST_F(SampleGuardFight, ABlowOfHisSwordKillsTheGuardWhoseCorpseGoes15sLater) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    ASSERT_NO_FATAL_FAILURE(PlayInput("guard-fight.input"));
    OBJ_tdst_GameObject* guard = Guard();
    OBJ_tdst_GameObject* hero = Loaded("Hero");
    OBJ_tdst_GameObject* registry = Loaded("ActorManager");
    OBJ_tdst_GameObject* mark = Loaded("HitMark");
    for (OBJ_tdst_GameObject* o : {guard, hero, registry, mark}) ASSERT_NE(o, nullptr);

    // Before it, his sword drawn: he faces it in the fight stance, the guard
    // whole and listed.
    StepTo(630);
    const MATH_tdst_Vector g = guard->pst_Matrices[0].T;
    const MATH_tdst_Vector h = hero->pst_Matrices[0].T;
    EXPECT_LT(std::hypot(g.x - h.x, g.y - h.y), 1.2f);
    EXPECT_EQ(Var<int32_t>(hero, Tarvo_mi_BehaviourState), 10);
    EXPECT_EQ(Var<uint32_t>(hero, Tarvo_mo_TargetActor), plat::ToEngineAddress(guard));
    EXPECT_EQ(Var<int32_t>(guard, EnemyBrain_mi_Life), 20);
    EXPECT_TRUE(Listed(registry, guard));
    const size_t marks = Marks(mark).size();

    // The blow: its life gone with a hit mark a metre up the guard; dead (special state 6), falling, out of the
    // registry, its body still there.
    ASSERT_TRUE(StepUntil(660, [&] { return Var<int32_t>(guard, EnemyBrain_mb_Dead) != 0; })) << "the blow missed";
    const int died = frame_;
    EXPECT_EQ(Var<int32_t>(guard, EnemyBrain_mi_Life), 0);
    EXPECT_EQ(Var<int32_t>(guard, EnemyBrain_mi_SpecialState), 6);
    const std::vector<MATH_tdst_Vector> after = Marks(mark);
    ASSERT_EQ(after.size(), marks + 1);
    EXPECT_NEAR(after.back().x, g.x, 0.01f);
    EXPECT_NEAR(after.back().y, g.y, 0.01f);
    EXPECT_NEAR(after.back().z, g.z + 1.0f, 0.01f);
    StepTo(died + 2);
    EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(guard), 87);
    EXPECT_FALSE(Listed(registry, guard));
    EXPECT_FALSE(Hidden(guard));

    // It lies there for some 15 s, then its corpse goes. The guard is its
    // spawner's copy, which goes with its corpse: it is looked up by
    // reference.
    const uint32_t ref = plat::ToEngineAddress(guard);
    StepTo(died + 60 * 14);
    ASSERT_EQ(AI_pst_LiveObject(ref), guard) << "its corpse went before 14 s";
    EXPECT_FALSE(Gone(guard));
    EXPECT_FALSE(Hidden(guard));
    StepTo(died + 60 * 16);
    OBJ_tdst_GameObject* left = AI_pst_LiveObject(ref);
    EXPECT_TRUE(left == nullptr || Gone(left)) << "its corpse still there after 16 s";
}

TEST(SampleGuardFightRun, TheCaptureHoldsTheBlowsHitSound) {
    const CapturedRun run = RunWithCapture("guard-fight.input", 720);
    ASSERT_EQ(run.result.status, 0) << run.result.output;
    ASSERT_FALSE(run.sound.empty()) << "no capture";
    const std::vector<int16_t>& sound = run.sound;
    const size_t frames = sound.size() / 2, window = 2205, first = run.first;
    // The twentieths of a second where the hit's tone stands out, grouped
    // into the blows they belong to.
    std::vector<size_t> hits;
    for (size_t at = first; at + window <= frames; at += window)
        if (Tone(sound, at, at + window, 0, 2800.0) > 200.0 && (hits.empty() || at - hits.back() > 8 * window))
            hits.push_back(at);
    EXPECT_EQ(hits.size(), 1u) << "in " << (frames - first) / 44100.0 << " s of sound";
}

}  // namespace
}  // namespace sampletest
