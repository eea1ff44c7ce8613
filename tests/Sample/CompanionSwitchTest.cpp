// The companion sent to a switch by an order object, as a player at the
// keyboard would send her (companion-switch.input): the hero stands by the
// order post and presses F; the post takes her first order slot, she walks
// to the switch on the west quay, works it once she is close, marks the
// order done and follows the hero again.

#include <cmath>
#include <algorithm>

#include "GameScripts/Companion/NALmodelLayout.h"
#include "HarbourInProcess.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "ScriptedHarbour.h"

namespace sampletest {
namespace {

class SampleCompanionSwitch : public ScriptedHarbour {
protected:
    uint32_t Slot(int i) const { return Var<uint32_t>(her_, Nalith_Data(Nalith_mk_OrderSlot) + 4 * i); }
    OBJ_tdst_GameObject* her_ = nullptr;
};

TEST_F(SampleCompanionSwitch, TheOrderPostSendsHerToWorkTheSwitch) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    her_ = Loaded("Companion");
    OBJ_tdst_GameObject* hero = Loaded("Hero");
    OBJ_tdst_GameObject* sw = Loaded("QuaySwitch");
    OBJ_tdst_GameObject* post = Loaded("SwitchOrderPost");
    ASSERT_NE(her_, nullptr);
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(sw, nullptr);
    ASSERT_NE(post, nullptr);
    ASSERT_NO_FATAL_FAILURE(PlayInput("companion-switch.input"));

    // F pressed 2 m from the post gives no order: she follows him.
    StepTo(190);
    EXPECT_GT(Apart(hero, post), 1.5f);
    EXPECT_EQ(Slot(0), 0u);
    EXPECT_NE(Var<int32_t>(her_, Nalith_mi_Flags) & Nalith_C_Flag_Following, 0);

    // Beside the post, F puts the post in her first slot: an order to use
    // the switch, carried out at once.
    const bool ordered = StepUntil(600, [&] { return Slot(0) != 0; });
    ASSERT_TRUE(ordered) << "no order given; the hero " << Apart(hero, post) << " m from the post";
    EXPECT_LT(Apart(hero, post), 1.5f);
    EXPECT_EQ(Slot(0), plat::ToEngineAddress(post));
    EXPECT_EQ(Var<uint32_t>(her_, Nalith_mk_Interaction), plat::ToEngineAddress(sw));
    EXPECT_EQ(Var<int32_t>(her_, Nalith_mi_CurrentOrder), 0);
    EXPECT_EQ(Var<int32_t>(her_, Nalith_mi_Flags) & Nalith_C_Flag_Following, 0);

    // She walks there and works it only once within 2 m of it; the use
    // moves her onto its place with its sight.
    float farthest_use = -1.0f, nearest_before = 1e9f;
    bool used = false;
    MATH_tdst_Vector facing{};
    float at_end = -1.0f;
    const bool released = StepUntil(frame_ + 1200, [&] {
        const int32_t a = AI_EvalFunc_ACTCurrentActionGet_C(her_);
        const float d = Apart(her_, sw);
        if (a == 24) {
            used = true;
            farthest_use = std::max(farthest_use, d);
            facing = {-her_->pst_Matrices[0].Jx, -her_->pst_Matrices[0].Jy, 0.0f};
            at_end = d;
        } else if (!used) {
            nearest_before = std::min(nearest_before, d);
        }
        return used && Slot(0) == 0;
    });
    ASSERT_TRUE(used) << "no use action; she came within " << nearest_before << " m";
    ASSERT_TRUE(released) << "the order never done";
    EXPECT_LE(farthest_use, 1.9f);
    EXPECT_LT(at_end, 0.5f) << "on the switch's place as the use ends";
    const MATH_tdst_Vector want{-sw->pst_Matrices[0].Jx, -sw->pst_Matrices[0].Jy, 0.0f};
    EXPECT_GT(facing.x * want.x + facing.y * want.y, 0.9f) << "with its sight";

    // Done, the order is released (its done mark cleared again) and she is
    // no longer at the switch's service: she follows the hero back.
    EXPECT_EQ(Var<int32_t>(post, NalithOrder_mi_Done), 0);
    EXPECT_EQ(Var<uint32_t>(her_, Nalith_mk_Interaction), 0u);
    EXPECT_EQ(Var<int32_t>(her_, Nalith_mi_CurrentOrder), -1);
    EXPECT_NE(Var<int32_t>(her_, Nalith_mi_Flags) & Nalith_C_Flag_Following, 0);
    EXPECT_EQ(Var<uint32_t>(her_, Nalith_mk_Destination), plat::ToEngineAddress(hero));
    StepTo(frame_ + 600);
    EXPECT_LT(Apart(her_, hero), 3.0f);
}

}  // namespace
}  // namespace sampletest
