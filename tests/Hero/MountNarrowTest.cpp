// The mount onto a beam or a narrow ledge, run directly as its callers run
// it, in the edge world with a beam (0x400) 0.3 high along +y from (0, 10)
// to (0, 16) and two narrow ledges (0x2) 0.3 high along +y from y = 10 to
// y = 16, at x = 6 facing +x and at x = -6 facing -x. The hero stands on the
// floor short of their first ends, facing +y, on the ground movement track.

#include <cmath>
#include <string>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoFeetEdge.h"
#include "GameScripts/Hero/TarvoVarAccess.h"
#include "Hero/EdgeWorld.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"

namespace {

using edgeworld::Block;
using edgeworld::EdgeWorldTest;

constexpr float kDeg = 3.14159265f / 180.0f;
constexpr float kTop = 0.3f;

Block Line(const std::string& name, float x, const char* value, const char* across) {
    const std::string sx = std::to_string(x), top = std::to_string(kTop);
    Block b{name, {x - 0.1f, 10, 0}, {x + 0.1f, 16, kTop},
            {sx + " 10 " + top + " " + sx + " 16 " + top + " " + value + " " + across}};
    b.bv_min = {x - 0.2f, 9.9f, -0.1f};
    b.bv_max = {x + 0.2f, 16.1f, kTop + 0.1f};
    return b;
}

class HeroMountNarrow : public EdgeWorldTest {
protected:
    void Load(MATH_tdst_Vector at, float turn) {
        extra = {Line("Beam", 0.0f, "0x400", "1 0 0"), Line("LedgeEast", 6.0f, "0x2", "1 0 0"),
                 Line("LedgeWest", -6.0f, "0x2", "-1 0 0")};
        scriptmodel::ModelObject h = Hero({}, 420);
        h.functions = {Tarvo_C_Key_trk_MountNarrow, Tarvo_C_Key_trk_BeamWalk, Tarvo_C_Key_trk_LedgeShimmy,
                       Tarvo_C_Key_trk_OrientToObject, Tarvo_C_Key_trk_Movement};
        // The tracks he is handed to only need to be there.
        BindRecorder(Tarvo_C_Key_trk_BeamWalk);
        BindRecorder(Tarvo_C_Key_trk_LedgeShimmy);
        BindRecorder(Tarvo_C_Key_trk_Movement);
        const MATH_tdst_Vector sight{-std::sin(turn * kDeg), std::cos(turn * kDeg), 0.0f};
        ASSERT_NO_FATAL_FAILURE(LoadEdgeHero(h, at, sight));
        Place(at, sight);
        SetInt(hero, "mi_BehaviourState", 3);
        SetInt(hero, "mi_MoveId", 1031);
        AI_EvalFunc_ACTActionSet_C(hero, 1);
        InstanceOf(hero)->apst_Tracks[2] = Fn(Tarvo_C_Key_trk_Movement);
    }
    static AI_Function* Fn(uint32_t key) {
        const uint32_t a = AI_ResolveKey(AI_C_Type_Function, key);
        return a == key ? nullptr : static_cast<AI_Function*>(plat::FromEngineAddress(a));
    }
    AI_Function* Track() const { return InstanceOf(hero)->apst_Tracks[2]; }
    template <typename X>
    X& Orient(int32_t offset) {
        return tarvo::Elem<X>(InstanceOf(hero), offset, 0);
    }
    // One run of the track on track 2; the node word it leaves.
    uintptr_t Run() {
        uintptr_t node = 0;
        uintptr_t* const previous = AI_gpul_CurrentNodeHolder;
        AI_gpul_CurrentNodeHolder = &node;
        EXPECT_EQ(RunAs(hero, Tarvo_trk_MountNarrow, 2), AI_C_CodeCompiledEnd);
        AI_gpul_CurrentNodeHolder = previous;
        return node;
    }
};

struct MountCase {
    const char* what;
    float x, y;      // where he stands
    float turn;      // degrees his sight is turned from +y
    float stick;     // the stick's magnitude
    int32_t state;   // 3 when nothing happens
    int32_t action;  // the step onto it
    int32_t move_class;
};
class HeroMountCases : public HeroMountNarrow, public testing::WithParamInterface<MountCase> {};

TEST_P(HeroMountCases, TheStickTheAngleAndTheReachDecide) {
    const MountCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load({c.x, c.y, 0.0f}, c.turn));
    SetFloat(hero, "mf_StickMagnitude", c.stick);
    SetInt(hero, "mi_MoveClass", 1);
    const MATH_tdst_Vector at = Where();
    const uintptr_t node = Run();
    EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), c.state);
    if (c.state == 3) {
        EXPECT_EQ(node, 0u) << "the frame goes on";
        EXPECT_EQ(Track(), Fn(Tarvo_C_Key_trk_Movement));
        EXPECT_EQ(GetInt(hero, "mi_MoveId"), 1031);
        EXPECT_EQ(GetInt(hero, "mi_MoveClass"), 1);
        EXPECT_EQ(Orient<uint32_t>(Tarvo_mak_OrientEndTracks_Data), 0u);
        EXPECT_EQ(Where().y, at.y);
        return;
    }
    EXPECT_EQ(node, uintptr_t(AI_C_NodeWord_Native)) << "the frame ends";
    EXPECT_EQ(Track(), Fn(Tarvo_C_Key_trk_OrientToObject));
    const bool beam = c.state == 15;
    EXPECT_EQ(GetInt(hero, "mi_MoveId"), beam ? 1501 : 1081);
    EXPECT_EQ(Orient<uint32_t>(Tarvo_mak_OrientEndTracks_Data),
              plat::ToEngineAddress(Fn(beam ? Tarvo_C_Key_trk_BeamWalk : Tarvo_C_Key_trk_LedgeShimmy)));
    EXPECT_EQ(Orient<int32_t>(Tarvo_mai_OrientStartActions_Data), c.action);
    EXPECT_EQ(GetInt(hero, "mi_MoveClass"), c.move_class);
    EXPECT_FLOAT_EQ(Orient<float>(Tarvo_maf_TurnDurations_Data), beam ? 0.7f : 0.6f);
    // Onto the beam 0.75 in from its end; onto a ledge at its first end.
    const MATH_tdst_Vector target = Orient<MATH_tdst_Vector>(Tarvo_mav_OrientTargetPos_Data);
    EXPECT_NEAR(target.x, c.x, 1e-4f);
    EXPECT_NEAR(target.y, beam ? 10.75f : 10.0f, 1e-4f);
    EXPECT_NEAR(target.z, kTop, 1e-4f);
    EXPECT_EQ(AI_EvalFunc_COLZDEActiveGet_C(hero) & 0x13, 0) << "zones 0, 1 and 4 off";
}

// The side of a narrow ledge his sight is on gives the step onto it (202 or
// 203) and the stance he keeps there (198 or 197).
INSTANTIATE_TEST_SUITE_P(
    Cases, HeroMountCases,
    testing::Values(MountCase{"the beam ahead at stick 0.25", 0.0f, 9.5f, 0.0f, 0.25f, 15, 328, 323},
                    MountCase{"stick 0.24", 0.0f, 9.5f, 0.0f, 0.24f, 3, 0, 0},
                    MountCase{"79 degrees off", 0.0f, 9.5f, 79.0f, 1.0f, 15, 328, 323},
                    MountCase{"81 degrees off", 0.0f, 9.5f, 81.0f, 1.0f, 3, 0, 0},
                    MountCase{"81 degrees off the other way", 0.0f, 9.5f, -81.0f, 1.0f, 3, 0, 0},
                    MountCase{"0.76 from its end", 0.0f, 9.3f, 0.0f, 1.0f, 15, 328, 323},
                    MountCase{"0.85 from its end", 0.0f, 9.2f, 0.0f, 1.0f, 3, 0, 0},
                    MountCase{"a ledge facing +x", 6.0f, 9.5f, 0.0f, 1.0f, 8, 202, 198},
                    MountCase{"a ledge facing -x", -6.0f, 9.5f, 0.0f, 1.0f, 8, 203, 197},
                    MountCase{"a ledge 81 degrees off", 6.0f, 9.5f, 81.0f, 1.0f, 3, 0, 0}));

// Mounted, the move onto the beam ends on its line in the beam walk,
// standing (323).
TEST_F(HeroMountNarrow, TheMoveOntoTheBeamHandsHimToTheBeamWalk) {
    ASSERT_NO_FATAL_FAILURE(Load({0.0f, 9.5f, 0.0f}, 0.0f));
    SetFloat(hero, "mf_StickMagnitude", 1.0f);
    Run();
    EXPECT_EQ(Orient<int32_t>(Tarvo_mai_OrientStartActions_Data), 328);
    EXPECT_EQ(Orient<int32_t>(Tarvo_mai_OrientEndActions_Data), 323);
    EXPECT_EQ(GetInt(hero, "mi_MoveClass"), 323);
    int frames = 0;
    while (Track() != Fn(Tarvo_C_Key_trk_BeamWalk) && frames < 90) {
        RunFrames(1);
        ++frames;
    }
    ASSERT_EQ(Track(), Fn(Tarvo_C_Key_trk_BeamWalk)) << "still not on the beam walk";
    EXPECT_GE(frames, 40) << "a move of 0.7 s";
    EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), 15);
    EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(hero), 323);
    EXPECT_NEAR(Where().x, 0.0f, 0.02f);
    EXPECT_NEAR(Where().y, 10.75f, 0.02f);
    EXPECT_NEAR(Where().z, kTop, 0.05f);
}

// The movement track's feet check runs the same test within its own reach
// of 0.7, and never from a ledge he stands on.
struct FeetCase {
    const char* what;
    float y;
    int32_t state_before;
    bool mounts;
};
class HeroMountFromFeet : public HeroMountNarrow, public testing::WithParamInterface<FeetCase> {};

TEST_P(HeroMountFromFeet, TheFeetCheckOfTheMovementTrackRunsTheSameTest) {
    const FeetCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Load({0.0f, c.y, 0.0f}, 0.0f));
    SetFloat(hero, "mf_StickMagnitude", 1.0f);
    SetInt(hero, "mi_BehaviourState", c.state_before);
    int32_t r = -1;
    Tarvo_fn_bCheckFeetEdge(hero, &r, 0);
    EXPECT_EQ(r, c.mounts ? 1 : 0);
    EXPECT_EQ(GetInt(hero, "mi_BehaviourState"), c.mounts ? 15 : c.state_before);
    EXPECT_EQ(Orient<uint32_t>(Tarvo_mak_OrientEndTracks_Data),
              c.mounts ? plat::ToEngineAddress(Fn(Tarvo_C_Key_trk_BeamWalk)) : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, HeroMountFromFeet,
                         testing::Values(FeetCase{"0.58 from its end", 9.5f, 3, true},
                                         FeetCase{"0.76 from its end", 9.3f, 3, false},
                                         FeetCase{"on a ledge", 9.5f, 8, false}));

}  // namespace
