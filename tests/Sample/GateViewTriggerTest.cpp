// The camera trigger the quay's plate fires, in play (harbour-lane.input):
// the hero walks onto the plate, the camera cuts to the sea gate's zone and the
// world stands still but for the camera, the companion and the harbour gate,
// which rises; 3 s later the view comes back to the quay, the world moves
// again and the trigger, used up, stays quiet.

#include <cstdint>
#include <cstring>

#include "GameScripts/Camera/CAMcameraLayout.h"
#include "GameScripts/Camera/CAMtrigger.h"
#include "GameScripts/LevelContent/IO_Gate.h"
#include "GameScripts/LevelContent/IO_PressurePlate.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "ScriptedHarbour.h"

namespace sampletest {
namespace {

// What a frozen object's status carries.
constexpr uint32_t kSuspended = 0x4000000u;

class SampleGateView : public ScriptedHarbour {
protected:
    template <typename X>
    static X Var(OBJ_tdst_GameObject* o, int32_t offset) {
        X v{};
        const AI_Instance* ai = AI_pst_GetInstance(o);
        if (ai && ai->pc_VarsBuffer) std::memcpy(&v, ai->pc_VarsBuffer + offset, sizeof v);
        return v;
    }
    static bool Frozen(OBJ_tdst_GameObject* o) { return (AI_EvalFunc_OBJStatusFlagsGet_C(o) & kSuspended) != 0; }
};

TEST_F(SampleGateView, ThePlateCutsToTheSeaGateFor3sWhileTheWorldWaitsOnce) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    OBJ_tdst_GameObject* hero = Loaded("Hero");
    OBJ_tdst_GameObject* camera = Loaded("HarbourCamera");
    OBJ_tdst_GameObject* companion = Loaded("Companion");
    OBJ_tdst_GameObject* plate = Loaded("QuayPlate");
    OBJ_tdst_GameObject* gate = Loaded("HarbourGate");
    OBJ_tdst_GameObject* cart = Loaded("Cart");
    OBJ_tdst_GameObject* trigger = Loaded("GateViewTrigger");
    OBJ_tdst_GameObject* quay = Loaded("QuayZone");
    OBJ_tdst_GameObject* sea_gate = Loaded("SeaGateZone");
    for (OBJ_tdst_GameObject* o : {hero, camera, companion, plate, gate, cart, trigger, quay, sea_gate})
        ASSERT_NE(o, nullptr);
    const uint32_t quay_ref = plat::ToEngineAddress(quay), gate_ref = plat::ToEngineAddress(sea_gate);
    auto zone = [&] { return Var<uint32_t>(camera, Camera_mk_CurrentZone); };
    auto state = [&] { return Var<int32_t>(trigger, CameraTrigger_mi_State); };
    ASSERT_NO_FATAL_FAILURE(PlayInput("harbour-lane.input"));

    StepTo(120);
    EXPECT_EQ(state(), CameraTrigger_C_StateWaitStart);
    EXPECT_EQ(Var<int32_t>(trigger, CameraTrigger_mi_UsesLeft), 1);
    EXPECT_EQ(zone(), quay_ref);

    // The press: the trigger holds the gate's view, all else but the camera,
    // the companion and the gate waits.
    ASSERT_TRUE(StepUntil(460, [&] { return state() == CameraTrigger_C_StateHeld; })) << "never fired";
    const int fired = frame_;
    EXPECT_GE(Var<int32_t>(plate, IO_PressurePlate_mi_State), 2);
    Step();
    EXPECT_EQ(zone(), gate_ref);
    EXPECT_TRUE(Frozen(hero));
    EXPECT_TRUE(Frozen(cart));
    EXPECT_FALSE(Frozen(camera));
    EXPECT_FALSE(Frozen(companion));
    EXPECT_FALSE(Frozen(gate));
    const MATH_tdst_Vector cart_at = cart->pst_Matrices[0].T;
    const float gate_from = gate->pst_Matrices[0].T.z;
    StepTo(fired + 120);
    EXPECT_EQ(state(), CameraTrigger_C_StateHeld);
    EXPECT_EQ(zone(), gate_ref);
    EXPECT_EQ(std::memcmp(&cart->pst_Matrices[0].T, &cart_at, sizeof cart_at), 0) << "the cart moved";
    EXPECT_GT(gate->pst_Matrices[0].T.z, gate_from + 2.0f) << "the gate did not rise";

    // 3 s on: the view back on the quay, the world moving again, no use left.
    ASSERT_TRUE(StepUntil(fired + 200, [&] { return state() == CameraTrigger_C_StateWaitStart; })) << "never gave back";
    EXPECT_GE(frame_ - fired, 178);
    EXPECT_EQ(Var<int32_t>(trigger, CameraTrigger_mi_UsesLeft), 0);
    StepTo(frame_ + 30);
    EXPECT_EQ(zone(), quay_ref);
    EXPECT_FALSE(Frozen(hero));
    EXPECT_FALSE(Frozen(cart));
    EXPECT_EQ(state(), CameraTrigger_C_StateWaitStart);
    EXPECT_EQ(AI_pst_GetInstance(trigger)->apst_Tracks[0], nullptr) << "a used-up trigger stops arming";
}

}  // namespace
}  // namespace sampletest
