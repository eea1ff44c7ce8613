// The harbour's plate, gate, traps and barrel in play. Under the sample's
// input script (harbour-lane.input) the hero walks north onto the plate:
// the gate beyond it rises 3 m within a second, he walks on through it, and
// it shuts again behind him, the plate rising once the gate is down. Led
// past the BladeWall on either side he is struck and loses the blade's
// damage each time; three blows break the barrel a stage at a time.

#include <cstring>

#include <SDL.h>

#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/LevelContent/IO_Destructible.h"
#include "GameScripts/LevelContent/IO_Gate.h"
#include "GameScripts/LevelContent/IO_PressurePlate.h"
#include "GameScripts/LevelContent/IO_Traps.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "HarbourInProcess.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "ScriptedHarbour.h"

namespace sampletest {
namespace {

// What the hero loses to a BladeWall's blow (its kind's damage; the sample
// gives it none of its own).
constexpr int32_t kBladeDamage = 75;

class SampleLane : public ScriptedHarbour {
protected:
    template <typename X>
    static X Var(OBJ_tdst_GameObject* o, int32_t offset) {
        X v{};
        const AI_Instance* ai = AI_pst_GetInstance(o);
        if (ai && ai->pc_VarsBuffer) std::memcpy(&v, ai->pc_VarsBuffer + offset, sizeof v);
        return v;
    }
    static MATH_tdst_Vector Where(OBJ_tdst_GameObject* o) { return o->pst_Matrices[0].T; }
    void PlaceHero(MATH_tdst_Vector at) {
        const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f}, south{0.0f, -1.0f, 0.0f};
        AI_EvalFunc_OBJPosSet_C(hero_, &at);
        AI_EvalFunc_COLPrevMatrixPosSet_C(hero_, &at);
        AI_EvalFunc_OBJSightBankingSet_C(hero_, &south, &up);
    }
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
    for (OBJ_tdst_GameObject* o : {hero_, plate, gate, barrel, wall}) ASSERT_NE(o, nullptr);
    EXPECT_EQ(hero_->uc_CustomBits, 0x81) << "a character plates and traps feel, as his data gives him";
    ASSERT_NO_FATAL_FAILURE(PlayInput("harbour-lane.input"));
    const int32_t life = Var<int32_t>(hero_, Tarvo_mi_Life);
    ASSERT_GT(life, 0);

    // W walks him north onto the plate: it sinks and the gate rises its 3 m
    // within a second (and a frame or two for the messages).
    ASSERT_TRUE(StepUntil(330, [&] { return Var<int32_t>(plate, IO_PressurePlate_mi_State) >= 2; }))
        << "never pressed";
    const int pressed = frame_;
    EXPECT_FLOAT_EQ(Where(gate).z, 0.0f);
    ASSERT_TRUE(StepUntil(pressed + 64, [&] { return Where(gate).z >= 3.0f; })) << "not open within 1 s";
    EXPECT_EQ(Var<int32_t>(gate, IO_Gate_mi_State), 6);
    EXPECT_GT(frame_ - pressed, 55);
    // On through the open gate: he leaves the plate, which tells the gate.
    ASSERT_TRUE(StepUntil(500, [&] { return Var<int32_t>(plate, IO_PressurePlate_mi_State) == 4; })) << "never left";
    EXPECT_GT(Where(hero_).y, 4.0f);
    // Its hold over, the gate comes down behind him and is shut; the plate
    // that it released rises.
    ASSERT_TRUE(StepUntil(700, [&] { return Var<int32_t>(gate, IO_Gate_mi_State) == 0; })) << "never shut";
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
}

}  // namespace
}  // namespace sampletest
