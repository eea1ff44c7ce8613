// The companion told to wait at the parking spot east of the hero's start,
// as a player at the keyboard would tell her (companion-park.input): the
// hero stands by its slab and presses F; she walks to it and, there, leaves
// play parked: out of the main actors, her walking and looking tracks
// stopped, standing; the hero walks away and she stays.

#include <cmath>

#include "GameScripts/Companion/NALmodelLayout.h"
#include "HarbourInProcess.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "ScriptedHarbour.h"

namespace sampletest {
namespace {

class SampleCompanionPark : public ScriptedHarbour {
protected:
    bool Tracked(int track) const { return AI_pst_GetInstance(her_)->apst_Tracks[track] != nullptr; }
    OBJ_tdst_GameObject* her_ = nullptr;
};

TEST_F(SampleCompanionPark, SentToTheSpotSheIsParkedThereAndStays) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    her_ = Loaded("Companion");
    OBJ_tdst_GameObject* hero = Loaded("Hero");
    OBJ_tdst_GameObject* spot = Loaded("ParkingSpot");
    ASSERT_NE(her_, nullptr);
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(spot, nullptr);
    ASSERT_NO_FATAL_FAILURE(PlayInput("companion-park.input"));

    // Following him, she is in play: a main actor, walking and looking.
    StepTo(330);
    EXPECT_EQ(AI_EvalFunc_AIMainActorGet_C(1), her_);
    EXPECT_TRUE(Tracked(2));
    EXPECT_TRUE(Tracked(3));
    EXPECT_EQ(Var<int32_t>(her_, Nalith_mi_Active), 1);
    EXPECT_GT(Apart(her_, spot), 2.0f);

    // F beside the slab: the spot is her order, and she walks to it.
    const bool ordered = StepUntil(400, [&] { return Var<uint32_t>(her_, Nalith_Data(Nalith_mk_OrderSlot) + 4) != 0; });
    ASSERT_TRUE(ordered) << "no order; the hero " << Apart(hero, spot) << " m from the spot";
    EXPECT_LT(Apart(hero, spot), 1.5f);
    EXPECT_EQ(Var<uint32_t>(her_, Nalith_mk_Destination), plat::ToEngineAddress(spot));

    // There she is parked: not before she is within 0.6 m of it.
    float nearest_in_play = 1e9f;
    const bool parked = StepUntil(frame_ + 900, [&] {
        if (Var<int32_t>(her_, Nalith_mi_Active) == 0) return true;
        nearest_in_play = std::fmin(nearest_in_play, Apart(her_, spot));
        return false;
    });
    ASSERT_TRUE(parked) << "never parked; she came within " << nearest_in_play << " m";
    EXPECT_GT(nearest_in_play, 0.5f) << "parked as she arrived, not before";
    EXPECT_LT(Apart(her_, spot), 0.6f);
    EXPECT_EQ(AI_EvalFunc_AIMainActorGet_C(1), nullptr) << "no longer a main actor";
    EXPECT_FALSE(Tracked(2));
    EXPECT_FALSE(Tracked(3));
    EXPECT_EQ(Var<int32_t>(her_, Nalith_mi_ParkedAction), 3) << "parked from her walk";
    const MATH_tdst_Vector at = her_->pst_Matrices[0].T;

    // He walks away west; she stays where she was parked, standing.
    StepTo(1300);
    EXPECT_GT(Apart(hero, spot), 3.0f) << "he walked away";
    EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(her_), 1);
    EXPECT_NEAR(her_->pst_Matrices[0].T.x, at.x, 0.01f);
    EXPECT_NEAR(her_->pst_Matrices[0].T.y, at.y, 0.01f);
    EXPECT_NEAR(her_->pst_Matrices[0].T.z, at.z, 0.01f);
    EXPECT_EQ(Var<int32_t>(her_, Nalith_mi_Active), 0);
}

}  // namespace
}  // namespace sampletest
