// The harbour guard fights the hero. Under the sample's input script
// (guard-strike.input) he walks up the quay toward it and stands a few
// steps short of it: it comes at him, stops at the attacking place of his
// ring (slot 0) within its reach, and stands there on guard, swinging its
// blade at him now and then. Each swing holds the blade out for a few
// frames; the blade that meets him takes 10 of his life, and he answers the
// blow with his hurt.
//
// The shared sample's guard stands its ground (its steps do not play), so
// that the other walks of the harbour pass it by; here a variant of the
// sample arms it and lets its steps play, and gives the hero a speck at his
// hips that the guard's look at him meets (his own scans meet it too, which
// the climbs and pushes of the other walks would not bear).

#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include <SDL.h>

#include "GameScripts/Director/ActorDirectorLayout.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainTracks.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "HarbourInProcess.h"
#include "fixtures/CallRecorder.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/Sdk/Sources/INOut/INOjoystick.h"
#include "PCShell/PCdatapack.h"
#include "PCShell/PCwindow.h"
#include "Platform/Input/InputScript.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "ScriptedHarbour.h"

namespace sampletest {
namespace {

// The variant of the sample in which the guard fights: what its brain
// needs to close in and strike (its steps playing and quickened by half at
// most, turning fast and cut short by a wait, its wait on guard, its attack
// meter, reach, chance, damage and first swing no sooner than 13.5 s into
// the harbour), its blade and the swing that holds it out; the director's
// ring 1.5 from the hero, in its reach; a speck at the hero's hips that the
// guard's look at him meets.
const char* const kBlade = R"(
# The guard's blade, of which its brain puts a copy in the bone at its
# chest, the blade along its X axis toward the guard's foe: its hit zone
# (zone 3) runs from the hilt 1.4 along the blade, which the brain sweeps
# through its foes while a swing holds it out.
[object 0x04002102]
world = 0x03000020
name = "GuardBlade"
identity = BaseObject ExtendedObject Visual ZDE
status = HiddenAtLoad
zones = 0x04002104
position = 0 0 -5
box = 0 -0.05 -0.05 1.4 0.05 0.05
graphic = 0x04002105
material = 0x04002106

[zonedef 0x04002103]
zone = sphere 0 0 0 0.02
zone = sphere 0 0 0 0.02
zone = sphere 0 0 0 0.02
zone = box 0 -0.02 -0.02 1.4 0.02 0.02

[zoneset 0x04002104]
definition = 0x04002103

[mesh 0x04002105]
box = 0 -0.01 -0.03 1.3 0.01 0.03

[material 0x04002106]
color = 0xFF707070
layer = -1 0

# A swing of its blade: its item opens the blade's window (script flag
# 0x80, slot 0) with its blows coming from before it (direction 1, flags
# bits 3 to 5), and its events open the blade's hit zone in its 10th frame
# and close it again in its 20th.
[action 0x04002100]
item = 0x04002101
flags = 0x88

[tracklist 0x04002101]
track = running bone 0
key = 10 tilt 0
key = 8 tilt 20
key = 11 tilt 20
key = 1 tilt 0
track = running scripts
wait = 10
script = 10
node = "const object 0x04000540"  # the spawner's guard
node = "kw dot"
node = "var object 360"
node = "kw dot"
node = "const int 2"
node = "const int 213"
node = "const int 0"
node = "func 8067"
script = 10
node = "const object 0x04000540"  # the spawner's guard
node = "kw dot"
node = "var object 360"
node = "kw dot"
node = "const int 2"
node = "const int 214"
node = "const int 0"
node = "func 8067"

[cob 0x04002107]
sphere = 0 0 0.5 0.12
materials = 0x09000001
material = 1
)";

const char* const kGuardValues = R"(set = mf_MaxAnimRatio 1.5
set = mai_AttackFlags[0] 18
set = mai_AttackFlags[1] 18
set = mai_AttackFlags[2] 18
set = mf_AttackMinHeight -1
set = mf_AttackMaxHeight 1
set = mf_AttackChance 60
set = mb_AttackMeterOn 1
set = mf_AttackMeterPeriod 0.5
set = mf_AttackMeterRate 10
set = mf_BaseAttackDelay 1.5
set = mf_LastAttackTime 12
set = mf_DamageFront 10
set = mf_DamageSide 10
set = mf_DamageBack 10
set = mf_DamageScale 1
set = mao_WeaponTemplates[0] 0x04002102
set = mai_WeaponBones[0] 2
set = mai_WaitActions[0] 16
)";

bool FightingGuard(std::string& tarvo) {
    const std::string steps = "flags = 1\nvalue = 0x2000\n";
    return Change(tarvo, "[varset 0x07A00501]", "set = mb_DecisionAllowed 1\n",
                  std::string(kGuardValues) + "set = mb_DecisionAllowed 1\n") &&
           Change(tarvo, "[actionkit 0x04000520]", "slot = 10 0x04000524\nslot = 11 0x04000524\nslot = 12 0x04000524\n",
                  "slot = 10 0x04002100\nslot = 11 0x04002100\nslot = 12 0x04002100\n") &&
           Change(tarvo, "[action 0x04000522]", "item = 0x04000527\n", "item = 0x04000527\n" + steps) &&
           Change(tarvo, "[action 0x04000B24]", "item = 0x04000B26\n", "item = 0x04000B26\n" + steps) &&
           Change(tarvo, "[action 0x04000B25]", "item = 0x04000B27\n", "item = 0x04000B27\n" + steps) &&
           Change(tarvo, "[varset 0x04000B02]", "set = maf_BaseRadius[0] 2\nset = maf_SegmentLength[0] 4\n",
                  "set = maf_BaseRadius[0] 1.5\nset = maf_SegmentLength[0] 2\n") &&
           Change(tarvo, "[cobset 0x04000B23]", "cob = 0x04000B22\n", "cob = 0x04000B22\ncob = 0x04002107\n") &&
           (tarvo += kBlade, true);
}

SampleFolder& FightingHarbour() {
    static SampleFolder folder(&FightingGuard);
    return folder;
}

class SampleGuardStrike : public ScriptedHarbour {
protected:
    SampleGuardStrike() : ScriptedHarbour(FightingHarbour()) {}
    void SetUp() override {
        TestRecorder_Reset();
        ScriptedHarbour::SetUp();
    }
    void TearDown() override {
        ScriptedHarbour::TearDown();
        TestRecorder_Reset();
    }
    template <typename T>
    static T Var(OBJ_tdst_GameObject* o, int32_t offset) {
        T v{};
        const AI_Instance* ai = AI_pst_GetInstance(o);
        if (ai && ai->pc_VarsBuffer) std::memcpy(&v, ai->pc_VarsBuffer + offset, sizeof v);
        return v;
    }
    static bool Swinging(OBJ_tdst_GameObject* guard) {
        const int32_t a = AI_EvalFunc_ACTCurrentActionGet_C(guard);
        return a >= 10 && a <= 12;
    }
};

TEST_F(SampleGuardStrike, ItTakesItsPlaceBeforeHimAndItsBladeReachesHim) {
    ASSERT_NO_FATAL_FAILURE(OpenPads("guard-strike.input"));
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    OBJ_tdst_GameObject* guard = Guard();
    OBJ_tdst_GameObject* hero = Loaded("Hero");
    OBJ_tdst_GameObject* director = Loaded("ActorDirector");
    for (OBJ_tdst_GameObject* o : {guard, hero, director}) ASSERT_NE(o, nullptr);
    const MATH_tdst_Vector& h = hero->pst_Matrices[0].T;
    const MATH_tdst_Vector& g = guard->pst_Matrices[0].T;
    auto distance = [&] { return std::hypot(h.x - g.x, h.y - g.y); };
    const uint32_t guard_ref = plat::ToEngineAddress(guard);

    // He stands a few steps short of it, in its sight: it comes for him.
    ASSERT_TRUE(StepUntil(520, [&] { return Var<uint32_t>(guard, EnemyBrain_mo_Target) != 0; })) << "it never saw him";
    StepTo(520);
    EXPECT_GT(distance(), 2.0f);
    EXPECT_EQ(Var<int32_t>(hero, Tarvo_mi_Life), 100);

    // It stops at its place before him, in its reach and out of his body,
    // holds the attacking place of his ring and stands on guard (action 16),
    // having seen him (state bit 0x1000), which makes it ready to strike.
    ASSERT_TRUE(StepUntil(620, [&] { return AI_EvalFunc_ACTCurrentActionGet_C(guard) == 16; }))
        << "it never stood on guard";
    EXPECT_EQ(Var<int32_t>(guard, EnemyBrain_mi_LayoutSlot), 0);
    EXPECT_EQ(Var<uint32_t>(director, ActorDirector_SlotOffset(ActorDirector_mak_SlotHolder, 0, 0)), guard_ref);
    EXPECT_NE(Var<int32_t>(guard, EnemyBrain_mi_StateFlags) & 0x1000, 0);
    EXPECT_GT(distance(), 1.0f);
    EXPECT_LT(distance(), 2.0f);

    // From then on it keeps that place, without circling him: each frame of
    // the next ten seconds it holds slot 0 within a hand's width of where it
    // stopped.
    const MATH_tdst_Vector place = g;
    int blows = 0, open_frames = 0;
    bool was_open = false;
    const int until = frame_ + 600;
    while (frame_ < until) {
        const int32_t life = Var<int32_t>(hero, Tarvo_mi_Life);
        Step();
        SCOPED_TRACE(frame_);
        ASSERT_EQ(Var<int32_t>(guard, EnemyBrain_mi_LayoutSlot), 0);
        ASSERT_LT(std::hypot(g.x - place.x, g.y - place.y), 0.1f);
        // The blade is out only while it swings, and a blow lands only then.
        const bool open = Var<int32_t>(guard, EnemyBrain_mab_WeaponActive_Data) != 0;
        if (open) {
            ++open_frames;
            EXPECT_TRUE(Swinging(guard));
        }
        const int32_t now = Var<int32_t>(hero, Tarvo_mi_Life);
        if (now != life) {
            // A blow takes 10 of his life, once a swing, and he answers it
            // with his hurt.
            EXPECT_EQ(now, life - 10);
            EXPECT_TRUE(was_open || open) << "a blow without the blade out";
            ++blows;
            EXPECT_EQ(Var<uint32_t>(guard, EnemyBrain_ai_HitHistory_Data), plat::ToEngineAddress(hero));
        }
        was_open = open;
    }
    EXPECT_GT(open_frames, 0);
    EXPECT_GE(blows, 3) << "ten seconds before it, of which it swings every two or three";
    EXPECT_EQ(Var<int32_t>(hero, Tarvo_mi_Life), 100 - 10 * blows);
    EXPECT_EQ(Var<int32_t>(guard, EnemyBrain_mi_Life), 20) << "he never struck back";
}

}  // namespace
}  // namespace sampletest
