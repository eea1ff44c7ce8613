// The end of a move pulled to an anchor, and the dash along a direction.

#include "GameScripts/Hero/TarvoRecovery.h"
#include "Hero/AirFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

namespace {

constexpr uint32_t kAnchored = Tarvo_C_Key_trk_AnchoredMoveEnd;
constexpr uint32_t kDash = Tarvo_C_Key_trk_DashAlong;

class HeroRecovery : public heroair::HeroTest {
protected:
    // Marks the base layer as ended by hand, so a test picks the frame in which the animation
    // finishes.
    void EndLayer() {
        ANI_tdst_Layer* l0 = ANI_Layer(OBJ_pst_GetAnimData(hero), 0);
        ASSERT_NE(l0, nullptr);
        l0->uw_Flags |= ANI_C_LayerEnded;
    }
    MATH_tdst_Vector Pos() const {
        MATH_tdst_Vector v{};
        AI_EvalFunc_OBJPosGet_C(hero, &v);
        return v;
    }
    MATH_tdst_Vector Speed() const {
        MATH_tdst_Vector v{};
        AI_EvalFunc_DYNSpeedGet_C(hero, &v);
        return v;
    }
};

// A quarter of a second at 60 frames a second is 15 frames, and one more is allowed for the frame
// in which the time runs out.
TEST_F(HeroRecovery, TheDashCarriesHimForAQuarterOfASecond) {
    ASSERT_NO_FATAL_FAILURE(LoadHero(0, {0.0f, 0.0f, 0.0f}, {kDash}));
    Gravity();
    RunFrames(10);
    V<MATH_tdst_Vector>(Tarvo_mv_DesiredDir) = {0.0f, 1.0f, 0.0f};
    // The dash is timed from this stamp, so it must be taken just before the track is set.
    V<float>(Tarvo_mf_VaultStartTime) = Now();
    SetTrack(2, kDash);
    RunFrames(1);
    // The direction has length 1 along y, so the whole speed of 5 shows up there.
    EXPECT_NEAR(Speed().y, 5.0f, 1e-4f);
    EXPECT_NEAR(Speed().x, 0.0f, 1e-4f);
    // The movement track is not run here: the frames stop as it takes over.
    int frames = 1;
    // The limit of 30 ends the loop if the track never hands over; the checks below then fail
    // instead of the test hanging.
    while (frames < 30 && TrackOf(2) == Function(kDash)) {
        RunFrames(1);
        ++frames;
    }
    EXPECT_EQ(TrackOf(2), Function(Tarvo_C_Key_trk_Movement));
    EXPECT_GE(frames, 15);
    EXPECT_LE(frames, 16);
    EXPECT_EQ(V<int32_t>(Tarvo_mi_BhvState), 3);
}

TEST_F(HeroRecovery, TheAnchoredMoveEndsOnTheGroundOrInTheAir) {
    const struct {
        const char* what;
        float z;
        int32_t playing;  // 388: held by the trap, no speed
        uint32_t track;
        int32_t action;  // after (-1: not checked)
    } cases[] = {
        {"landed", 0.6f, 7, Tarvo_C_Key_trk_Movement, -1},
        {"off the ground, held", 4.0f, 388, Tarvo_C_Key_trk_Airborne, 399},
    };
    ASSERT_NO_FATAL_FAILURE(LoadHero(0, {0.0f, 0.0f, 0.0f}, {kAnchored}));
    Gravity();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const MATH_tdst_Vector at{0.0f, 0.0f, c.z}, push{3.0f, 0.0f, 0.0f};
        AI_EvalFunc_OBJPosSet_C(hero, &at);
        // Both rows start with a sideways speed of 3, so the zero seen under action 388 is the
        // track's doing.
        AI_EvalFunc_DYNSpeedSet_C(hero, &push);
        AI_EvalFunc_ACTActionSet_C(hero, c.playing);
        // Starts non-zero so that its clearing in the airborne row can be seen.
        V<MATH_tdst_Vector>(Tarvo_mv_PendingSight) = {1.0f, 0.0f, 0.0f};
        SetTrack(2, kAnchored);
        // Until the layer ends he stays, falling or standing.
        for (int frame = 0; frame < 30; ++frame) {
            RunFrames(1);
            ASSERT_EQ(TrackOf(2), Function(kAnchored));
            if (c.playing == 388) {
                EXPECT_NEAR(Speed().x, 0.0f, 1e-4f) << "held by the trap";
                // One frame is enough for the held row, and he is still high up when the layer
                // ends.
                break;
            }
            if (AI_EvalFunc_COLReportTest_C(hero, 64)) break;
        }
        // The end of the layer is what releases him: the very next frame must already have chosen
        // the new track.
        EndLayer();
        RunFrames(1);
        EXPECT_EQ(TrackOf(2), Function(c.track));
        if (c.action >= 0) {
            EXPECT_EQ(Action(), c.action);
            const MATH_tdst_Vector pending = V<MATH_tdst_Vector>(Tarvo_mv_PendingSight);
            EXPECT_EQ(pending.x, 0.0f);
        }
    }
}

}  // namespace
