// The harbour's plate, gate, traps and barrel in play. Under the sample's
// input script (harbour-lane.input) the hero walks north, then east onto
// the plate: the gate beyond it rises 3 m within a second while the camera's cut
// to the sea gate holds him 3 s, he walks on through it, and it shuts again
// behind him, the plate rising once the gate is down. Led
// past the BladeWall on either side he is struck and loses the blade's
// damage each time; three blows break the barrel a stage at a time; put in
// the brazier's fire he dies as from a fall. The gate
// grinds as it starts to rise and knocks when it is down. Walked to the
// barrel (barrel-break.input), the hero draws and swings: each blade that
// passes through it takes a stage.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <SDL.h>

#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/LevelContent/IO_Destructible.h"
#include "GameScripts/LevelContent/IO_Gate.h"
#include "GameScripts/LevelContent/IO_HurtZone.h"
#include "GameScripts/LevelContent/IO_PressurePlate.h"
#include "GameScripts/LevelContent/IO_Traps.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "HarbourInProcess.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "PCShell/PCtimer.h"
#include "SampleFolder.h"
#include "ScriptedHarbour.h"

namespace sampletest {
namespace {

// What the hero loses to a BladeWall's blow (its kind's damage; the sample
// gives it none of its own).
constexpr int32_t kBladeDamage = 75;
// The input layer times a press of the attack button by the program's clock:
// here that clock is the stepped one, as in a game that keeps up.
const uint64_t* g_stepped_clock = nullptr;
float SteppedSeconds() { return g_stepped_clock ? float(double(*g_stepped_clock) * 1e-6) : 0.0f; }

class SampleLane : public ScriptedHarbour {
protected:
    static MATH_tdst_Vector Where(OBJ_tdst_GameObject* o) { return o->pst_Matrices[0].T; }
    void PlaceHero(MATH_tdst_Vector at) { PlaceAt(hero_, at, {0.0f, -1.0f, 0.0f}); }
    static bool Hidden(OBJ_tdst_GameObject* o) { return (AI_EvalFunc_OBJStatusFlagsGet_C(o) & 0x200000) != 0; }
    // Steps a frame, noting each loss of the hero's life (a trap's hurt
    // taken).
    void Watch() {
        const int32_t before = Var<int32_t>(hero_, Tarvo_mi_Life);
        Step();
        const int32_t after = Var<int32_t>(hero_, Tarvo_mi_Life);
        if (after < before) losses_.push_back(before - after);
    }
    void SetLife(int32_t life) {
        AI_Instance* ai = AI_pst_GetInstance(hero_);
        std::memcpy(ai->pc_VarsBuffer + Tarvo_mi_Life, &life, sizeof life);
    }
    // The losses of life noted since the last call.
    std::vector<int32_t> TrapHurts() {
        std::vector<int32_t> taken;
        taken.swap(losses_);
        return taken;
    }
    // Leads the hero south through the line y = -8.5 at x, 2.5 cm a frame.
    void LeadSouth(float x) {
        for (int i = 0; i < 100; ++i) {
            PlaceHero({x, -7.3f - 0.025f * float(i), 0.0f});
            Watch();
        }
    }

    OBJ_tdst_GameObject* hero_ = nullptr;
    std::vector<int32_t> losses_;
};

TEST_F(SampleLane, ThePlateRaisesTheGateTheBladeWallStrikesEachSideAndTheBarrelBreaks) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    hero_ = Loaded("Hero");
    OBJ_tdst_GameObject* plate = Loaded("QuayPlate");
    OBJ_tdst_GameObject* gate = Loaded("HarbourGate");
    OBJ_tdst_GameObject* barrel = Loaded("Barrel");
    OBJ_tdst_GameObject* wall = Loaded("BladeWall");
    OBJ_tdst_GameObject* fire = Loaded("BrazierFire");
    for (OBJ_tdst_GameObject* o : {hero_, plate, gate, barrel, wall, fire}) ASSERT_NE(o, nullptr);
    EXPECT_EQ(hero_->uc_CustomBits, 0x81) << "a character plates and traps feel, as his data gives him";
    ASSERT_NO_FATAL_FAILURE(PlayInput("harbour-lane.input"));
    const int32_t life = Var<int32_t>(hero_, Tarvo_mi_Life);
    ASSERT_GT(life, 0);

    // W walks him north, D east onto the plate: it sinks and the gate rises
    // its 3 m within a second (and a frame or two for the messages).
    ASSERT_TRUE(StepUntil(440, [&] { return Var<int32_t>(plate, IO_PressurePlate_mi_State) >= 2; }))
        << "never pressed";
    const int pressed = frame_;
    EXPECT_FLOAT_EQ(Where(gate).z, 0.0f);
    ASSERT_TRUE(StepUntil(pressed + 64, [&] { return Where(gate).z >= 3.0f; })) << "not open within 1 s";
    EXPECT_EQ(Var<int32_t>(gate, IO_Gate_mi_State), 6);
    EXPECT_GT(frame_ - pressed, 55);
    // On through the open gate once the world moves again (A, the camera
    // now looking east): he leaves the plate, which tells the gate.
    ASSERT_TRUE(StepUntil(800, [&] { return Var<int32_t>(plate, IO_PressurePlate_mi_State) == 4; })) << "never left";
    EXPECT_GT(Where(hero_).y, 4.0f);
    // Its hold over, the gate comes down behind him and is shut; the plate
    // that it released rises.
    ASSERT_TRUE(StepUntil(1000, [&] { return Var<int32_t>(gate, IO_Gate_mi_State) == 0; })) << "never shut";
    EXPECT_FLOAT_EQ(Where(gate).z, 0.0f);
    EXPECT_GT(Where(hero_).y, 6.3f) << "he is through";
    ASSERT_TRUE(StepUntil(frame_ + 60, [&] { return Var<int32_t>(plate, IO_PressurePlate_mi_State) == 0; }));
    EXPECT_EQ(Var<int32_t>(hero_, Tarvo_mi_Life), life) << "no trap on his way";

    // The BladeWall across the south quay: led through its sweep 4.5 m east
    // of its middle he is struck from side B, 4.5 m west from side A.
    LeadSouth(-0.5f);
    EXPECT_EQ(TrapHurts(), std::vector<int32_t>{kBladeDamage});
    StepTo(frame_ + 60);
    SetLife(life);
    LeadSouth(-9.5f);
    EXPECT_EQ(TrapHurts(), std::vector<int32_t>{kBladeDamage});
    EXPECT_EQ(Var<int32_t>(wall, IO_Traps_mi_Kind), 6);

    // Three blows (hurts of subtype 1) break the barrel: one stage each,
    // the last one hides it.
    const int32_t stage_played[3] = {0, 10, 20};
    for (int blow = 0; blow < 3; ++blow) {
        SCOPED_TRACE(blow);
        AI_Message m = LevelObj_Message(1, 1, hero_);
        m.i_Param = 1 << 4;
        AI_EvalFunc_MSGSend_C(barrel, &m);
        StepTo(frame_ + 20);
        EXPECT_FLOAT_EQ(Var<float>(barrel, IO_Destructible_mf_Points), 60.0f - 30.0f * float(blow));
        const int32_t played = Var<int32_t>(barrel, IO_Destructible_mai_Played + 8 + 4 * stage_played[blow]);
        EXPECT_EQ(played, 1);
        EXPECT_EQ(Hidden(barrel), blow == 2);
    }
    EXPECT_EQ(Var<int32_t>(barrel, IO_Destructible_mi_State), 12);

    // The brazier's fire is a zone of mode 0, whose burns are those of a
    // fall: standing in it he dies at its first burn. He lands and lies
    // dead (his dying's last state), his body's zone off: no burn finds him
    // again.
    EXPECT_EQ(Var<int32_t>(fire, IO_HurtZone_mi_Mode), 12);
    SetLife(life);
    StepTo(frame_ + 30);
    TrapHurts();
    PlaceHero({-4.0f, -7.0f, 0.0f});
    for (int i = 0; i < 70 && losses_.empty(); ++i) Watch();
    ASSERT_FALSE(losses_.empty()) << "never burnt";
    EXPECT_EQ(TrapHurts(), std::vector<int32_t>{life}) << "all of his life, at once";
    EXPECT_EQ(Var<int32_t>(hero_, Tarvo_mi_BehaviourState), 21);
    // The fall's death: its kind of hit, and its landing and end actions.
    EXPECT_EQ(Var<int32_t>(hero_, Tarvo_mi_HitKind), 1);
    EXPECT_EQ(Var<int32_t>(hero_, Tarvo_mi_DeathLandAction), 64);
    EXPECT_EQ(Var<int32_t>(hero_, Tarvo_mi_DeathEndAction), 65);
    EXPECT_EQ(Var<int32_t>(hero_, Tarvo_mb_FallTrapHit), 1);
    for (int i = 0; i < 90; ++i) Watch();
    EXPECT_EQ(Var<int32_t>(hero_, Tarvo_mi_MoveId), 2104) << "his dying goes on to its end";
    EXPECT_TRUE(TrapHurts().empty());
    EXPECT_EQ(Var<int32_t>(hero_, Tarvo_mi_BehaviourState), 21);
}

class SampleBarrel : public SampleLane {
protected:
    void SetUp() override {
        SampleLane::SetUp();
        g_stepped_clock = &clock_;
        PC_SetTimeSource(&SteppedSeconds);
    }
    void TearDown() override {
        PC_SetTimeSource(nullptr);
        g_stepped_clock = nullptr;
        SampleLane::TearDown();
    }
};

TEST_F(SampleBarrel, WalkedToItTheHeroBreaksItWithThreeSwingsOfHisSword) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    hero_ = Loaded("Hero");
    OBJ_tdst_GameObject* barrel = Loaded("Barrel");
    ASSERT_NE(hero_, nullptr);
    ASSERT_NE(barrel, nullptr);
    // The guard up the quay is out of his sight here (its body takes no
    // rays): drawn, his sword is for the barrel, not for a fight.
    OBJ_tdst_GameObject* guard = Guard();
    ASSERT_NE(guard, nullptr);
    AI_EvalFunc_COLCobFlagsSet_C(guard, 0, -1);
    ASSERT_NO_FATAL_FAILURE(PlayInput("barrel-break.input"));
    Step();
    // He carries the second sword: a blow of the first (subtype 0) leaves a
    // barrel whole.
    ASSERT_EQ(Var<int32_t>(hero_, Tarvo_mi_WeaponIndex), 0);
    const int32_t second = 1;
    std::memcpy(AI_pst_GetInstance(hero_)->pc_VarsBuffer + Tarvo_mi_WeaponIndex, &second, sizeof second);

    // North, then east up to the barrel: he stands west of it, facing it,
    // his sword drawn, and it is whole.
    StepTo(455);
    const MATH_tdst_Vector to_barrel{Where(barrel).x - Where(hero_).x, Where(barrel).y - Where(hero_).y, 0.0f};
    EXPECT_GT(to_barrel.x, 0.5f);
    EXPECT_LT(to_barrel.x, 1.0f);
    EXPECT_LT(std::fabs(to_barrel.y), 0.3f);
    EXPECT_EQ(Var<int32_t>(hero_, Tarvo_mb_WeaponDrawn), 1);
    EXPECT_FLOAT_EQ(Var<float>(barrel, IO_Destructible_mf_Points), 90.0f);

    // Each click swings; the blade passing through the barrel takes 30
    // points and plays that stage, before the next click. The third hides it.
    const std::pair<int, int> swings[3] = {{460, 496}, {496, 532}, {532, 600}};
    const int32_t stage_played[3] = {0, 10, 20};
    for (int blow = 0; blow < 3; ++blow) {
        SCOPED_TRACE(blow);
        EXPECT_FLOAT_EQ(Var<float>(barrel, IO_Destructible_mf_Points), 90.0f - 30.0f * float(blow));
        ASSERT_TRUE(StepUntil(swings[blow].second, [&] {
            return Var<float>(barrel, IO_Destructible_mf_Points) == 60.0f - 30.0f * float(blow);
        })) << "the swing left it whole";
        EXPECT_GT(frame_, swings[blow].first);
        StepTo(swings[blow].second);
        EXPECT_FLOAT_EQ(Var<float>(barrel, IO_Destructible_mf_Points), 60.0f - 30.0f * float(blow)) << "one stage a swing";
        EXPECT_EQ(Var<int32_t>(barrel, IO_Destructible_mai_Played + 8 + 4 * stage_played[blow]), 1);
        EXPECT_EQ(Hidden(barrel), blow == 2);
    }
    EXPECT_EQ(Var<int32_t>(barrel, IO_Destructible_mi_State), 12);
}

// The lane played by the game itself, headless, its sound captured: the
// gate's grind (620 Hz) as it starts to rise after the press and its knock
// (380 Hz) once it is down again, its second up, four held and one down
// after the grind (the 3 s the camera's cut holds the hero on the plate
// count in its hold).
TEST(SampleLaneRun, TheCaptureHoldsTheGatesGrindAsItRisesAndItsKnockWhenItIsDown) {
    const CapturedRun run = RunWithCapture("harbour-lane.input", 860);
    ASSERT_EQ(run.result.status, 0) << run.result.output;
    ASSERT_FALSE(run.sound.empty()) << "no capture";
    const std::vector<int16_t>& sound = run.sound;
    const size_t frames = sound.size() / 2, window = 4410, first = run.first;
    // The windows (a tenth of a second each) where each tone stands out.
    std::vector<size_t> grind, knock;
    for (size_t at = first; at + window <= frames; at += window) {
        if (Tone(sound, at, at + window, 0, 620.0) > 1000.0) grind.push_back(at);
        if (Tone(sound, at, at + window, 0, 380.0) > 1000.0) knock.push_back(at);
    }
    ASSERT_FALSE(grind.empty()) << "no grind in " << (frames - first) / 44100.0 << " s of sound";
    ASSERT_FALSE(knock.empty()) << "no knock in " << (frames - first) / 44100.0 << " s of sound";
    // Each plays once: its windows follow each other over its length.
    EXPECT_LE(grind.back() - grind.front(), 5 * window);
    EXPECT_LE(knock.back() - knock.front(), 4 * window);
    // Not before he walks (W at frame 130, past the logos), and the knock
    // some six seconds after the grind.
    EXPECT_GT(grind.front(), first + 3 * 44100);
    const double apart = double(knock.front() - grind.front()) / 44100.0;
    EXPECT_GT(apart, 5.5);
    EXPECT_LT(apart, 6.5);
}

}  // namespace
}  // namespace sampletest
