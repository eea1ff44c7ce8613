// The warehouse's cinematic in play: the hero led to the warehouse's door
// walks into its sector, which starts it; the camera hangs on the cinematic
// object while the hero and the companion stand at their start places and
// the game counts a running cinematic. Space (cinematic-skip.input) after
// half a second is refused, after 1.2 s it skips; the saved word says it was
// played, and walking in again plays nothing.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "GameScripts/Camera/CINmodel.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/LevelContent/CinematicLayout.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "ScriptedHarbour.h"

namespace sampletest {
namespace {

class SampleWarehouseCinematic : public ScriptedHarbour {
protected:
    template <typename X>
    static X Var(OBJ_tdst_GameObject* o, int32_t offset) {
        X v{};
        const AI_Instance* ai = AI_pst_GetInstance(o);
        if (ai && ai->pc_VarsBuffer) std::memcpy(&v, ai->pc_VarsBuffer + offset, sizeof v);
        return v;
    }
    static MATH_tdst_Vector At(OBJ_tdst_GameObject* o) { return o->pst_Matrices[0].T; }
    void PlaceHero(MATH_tdst_Vector at) {
        const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f}, north{0.0f, 1.0f, 0.0f};
        AI_EvalFunc_OBJPosSet_C(hero_, &at);
        AI_EvalFunc_COLPrevMatrixPosSet_C(hero_, &at);
        AI_EvalFunc_OBJSightBankingSet_C(hero_, &north, &up);
    }
    // Leads the hero north toward the door, 2.5 cm a frame, until `done`.
    template <typename F>
    bool LeadNorth(float from_y, F done) {
        for (int i = 0; i < 80; ++i) {
            PlaceHero({7.0f, from_y + 0.025f * float(i), 0.0f});
            Step();
            if (done()) return true;
        }
        return false;
    }
    // The saved word under the cinematic's owner key; -1 when none.
    static int32_t SavedWord(uint32_t owner) {
        if (!AI_EvalFunc_FACTSelect_C(owner) || !AI_EvalFunc_FACTFlagTest_C(0x20)) return -1;
        return AI_EvalFunc_FACTIntGet_C();
    }

    OBJ_tdst_GameObject* hero_ = nullptr;
};

TEST_F(SampleWarehouseCinematic, TheDoorStartsItSpaceAfterASecondSkipsItAndItIsSavedAsPlayed) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    hero_ = Loaded("Hero");
    OBJ_tdst_GameObject* companion = Loaded("Companion");
    OBJ_tdst_GameObject* camera = Loaded("HarbourCamera");
    OBJ_tdst_GameObject* global = Loaded("Global");
    OBJ_tdst_GameObject* cine = Loaded("WarehouseCinematic");
    OBJ_tdst_GameObject* start = Loaded("HeroStart");
    OBJ_tdst_GameObject* her_place = Loaded("CinematicCompanionPlace");
    for (OBJ_tdst_GameObject* o : {hero_, companion, camera, global, cine, start, her_place}) ASSERT_NE(o, nullptr);
    const uint32_t owner = static_cast<uint32_t>(Var<int32_t>(cine, Cinematic_mi_OwnerKey));
    auto started = [&] { return Var<int32_t>(cine, Cinematic_mi_Started) == 1; };
    StepTo(120);
    EXPECT_FALSE(started());
    EXPECT_EQ(Var<int32_t>(global, Global_mi_CinematicCount), 0);

    ASSERT_TRUE(LeadNorth(5.3f, started)) << "the door never started it";
    const int began = frame_;
    ASSERT_NO_FATAL_FAILURE(PlayInput("cinematic-skip.input"));
    Step();
    EXPECT_EQ(Var<int32_t>(global, Global_mi_CinematicCount), 1);
    EXPECT_EQ(AI_EvalFunc_OBJFatherGetFast_C(camera), cine) << "the camera hangs on it";
    const MATH_tdst_Vector h = At(hero_), s = At(start), c = At(companion), p = At(her_place);
    EXPECT_LT(std::hypot(h.x - s.x, h.y - s.y), 0.05f) << "the hero at his start place";
    EXPECT_LT(std::hypot(c.x - p.x, c.y - p.y), 0.1f) << "the companion at hers";
    const MATH_tdst_Vector from = At(cine);

    // Half a second in, Space is refused; at 1.2 s it skips.
    StepTo(began + 60);
    EXPECT_TRUE(started());
    EXPECT_EQ(Var<int32_t>(cine, Cinematic_mi_Skipped), 0);
    const MATH_tdst_Vector flown = At(cine);
    EXPECT_GT(std::hypot(flown.x - from.x, flown.y - from.y), 1.0f) << "the camera's object flies its track";
    ASSERT_TRUE(StepUntil(began + 90, [&] { return Var<int32_t>(cine, Cinematic_mi_Skipped) == 1; })) << "never skipped";
    EXPECT_GE(frame_, began + 72);
    Step();
    EXPECT_EQ(Var<int32_t>(cine, Cinematic_mi_Finished), 1);
    EXPECT_FALSE(started());
    EXPECT_EQ(Var<int32_t>(global, Global_mi_CinematicCount), 0);
    ASSERT_NE(SavedWord(owner), -1);
    EXPECT_TRUE(SavedWord(owner) & Cinematic_C_SavedPlayed);

    // Walked in again: nothing.
    PlaceHero({7.0f, 4.0f, 0.0f});
    StepTo(frame_ + 10);
    EXPECT_FALSE(LeadNorth(5.3f, started));
    EXPECT_EQ(Var<int32_t>(global, Global_mi_CinematicCount), 0);
}

}  // namespace
}  // namespace sampletest
