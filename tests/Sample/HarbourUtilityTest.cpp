// The harbour's small utility objects in play. The winch drives the mooring
// bollard beside it: turned a quarter by the hero under the input script
// winch-bollard.input, it takes the bollard from 90 degrees round to -45,
// the bollard's angle following the winch's ratio on the way. The forge's
// solution (its start message, sent here as the puzzle would) swings the
// shed's door open and clears its doorway. Seen from the quay, the roofs
// of the forge and its shed carry three gulls on the spots nearest the
// camera, and the lantern's chain swings against the forge's plate,
// knocking now and then.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "GameScripts/LevelContent/IO_DrivenTurner.h"
#include "GameScripts/LevelContent/IO_ImpactSound.h"
#include "GameScripts/LevelContent/IO_RotatingLever.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/LevelContent/SmallAnimatedObjects.h"
#include "HarbourInProcess.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "ScriptedHarbour.h"

namespace sampletest {
namespace {

constexpr float kDegree = 0.017453f;

class SampleUtility : public ScriptedHarbour {
protected:
    static MATH_tdst_Vector Where(OBJ_tdst_GameObject* o) { return o->pst_Matrices[0].T; }
    static MATH_tdst_Vector SightOf(OBJ_tdst_GameObject* o) {
        MATH_tdst_Vector s{};
        AI_EvalFunc_OBJSightGet_C(o, &s);
        return s;
    }
    static bool Hidden(OBJ_tdst_GameObject* o) { return (AI_EvalFunc_OBJStatusFlagsGet_C(o) & 0x200000) != 0; }
    void PlaceHero(MATH_tdst_Vector at, MATH_tdst_Vector facing) { PlaceAt(hero_, at, facing); }
    // The display outlives the engine only as a test's local.
    void Open(testsupport::TestDisplay& display) {
        ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
        ASSERT_NO_FATAL_FAILURE(Start(display));
        hero_ = Loaded("Hero");
        ASSERT_NE(hero_, nullptr);
    }

    OBJ_tdst_GameObject* hero_ = nullptr;
};

// Where the turner faces at an angle: its sight at set-up (facing south,
// as the manifest places it) turned clockwise by the angle.
MATH_tdst_Vector FacingAt(float angle) { return {-std::sin(angle), -std::cos(angle), 0.0f}; }

TEST_F(SampleUtility, TurningTheWinchAQuarterTurnsTheBollardFromNinetyToMinusFortyFive) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Open(display));
    OBJ_tdst_GameObject* winch = Loaded("WinchPost");
    OBJ_tdst_GameObject* bollard = Loaded("MooringBollard");
    ASSERT_NE(winch, nullptr);
    ASSERT_NE(bollard, nullptr);
    ASSERT_NO_FATAL_FAILURE(PlayInput("winch-bollard.input"));

    // At rest: the winch at 0, its ratio 1, the bollard at gain 1 x 90.
    StepTo(100);
    const float max = 90.0f * kDegree, min = -45.0f * kDegree;
    EXPECT_EQ(Var<float>(winch, IO_RotatingLever_mf_Angle), 0.0f);
    EXPECT_FLOAT_EQ(Var<float>(bollard, IO_DrivenTurner_mf_Maximum), max);
    EXPECT_FLOAT_EQ(Var<float>(bollard, IO_DrivenTurner_mf_Minimum), min);
    EXPECT_FLOAT_EQ(Var<float>(bollard, IO_DrivenTurner_mf_Angle), max);
    const MATH_tdst_Vector rest = SightOf(bollard), rest_expected = FacingAt(max);
    EXPECT_NEAR(rest.x, rest_expected.x, 1e-3f);
    EXPECT_NEAR(rest.y, rest_expected.y, 1e-3f);

    const MATH_tdst_Vector post = Where(winch);
    PlaceHero({post.x - 0.2f, post.y - 0.5f, 0.0f}, {0.0f, 1.0f, 0.0f});
    // The bollard's angle for the winch's: its ratio (90 - angle) / 90
    // between the bollard's limits.
    auto driven = [&](float winch_angle) {
        const float ratio = (max - winch_angle) / max;
        return (1.0f - ratio) * min + ratio * max;
    };
    int followed = 0, moving = 0;
    float last = Var<float>(bollard, IO_DrivenTurner_mf_Angle);
    float winch_before = 0.0f;
    while (frame_ < 600 &&
           !(Var<int32_t>(winch, IO_RotatingLever_mi_Flags) & IO_RotatingLever_C_QuarterStop)) {
        Step();
        const float w = Var<float>(winch, IO_RotatingLever_mf_Angle);
        const float b = Var<float>(bollard, IO_DrivenTurner_mf_Angle);
        // Never back, never past its limits.
        EXPECT_LE(b, last + 1e-6f) << frame_;
        EXPECT_GE(b, min - 1e-6f) << frame_;
        last = b;
        if (w > 0.0f && w < max) {
            // The drive message of this frame's step or of the step before.
            if (std::fabs(b - driven(w)) < 1e-4f || std::fabs(b - driven(winch_before)) < 1e-4f) ++followed;
            if (Var<int32_t>(bollard, IO_DrivenTurner_mi_Flags) & IO_DrivenTurner_C_Moving) ++moving;
        }
        winch_before = w;
    }
    ASSERT_NE(Var<int32_t>(winch, IO_RotatingLever_mi_Flags) & IO_RotatingLever_C_QuarterStop, 0)
        << "the winch never reached its quarter turn";
    EXPECT_GT(followed, 50) << "the bollard did not follow the winch's ratio";
    EXPECT_GT(moving, 50);
    StepTo(frame_ + 3);
    EXPECT_EQ(Var<float>(winch, IO_RotatingLever_mf_Angle), max);
    EXPECT_FLOAT_EQ(Var<float>(bollard, IO_DrivenTurner_mf_Angle), min);
    const int32_t flags = Var<int32_t>(bollard, IO_DrivenTurner_mi_Flags);
    EXPECT_NE(flags & IO_DrivenTurner_C_AtMinimum, 0);
    EXPECT_EQ(flags & (IO_DrivenTurner_C_Moving | IO_DrivenTurner_C_AtMaximum), 0);
    const MATH_tdst_Vector turned = SightOf(bollard), turned_expected = FacingAt(min);
    EXPECT_NEAR(turned.x, turned_expected.x, 1e-3f);
    EXPECT_NEAR(turned.y, turned_expected.y, 1e-3f);
}

TEST_F(SampleUtility, TheForgesSolutionSwingsTheShedDoorOpenAndClearsItsDoorway) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Open(display));
    OBJ_tdst_GameObject* door = Loaded("ShedDoor");
    OBJ_tdst_GameObject* doorway = Loaded("ShedDoorway");
    ASSERT_NE(door, nullptr);
    ASSERT_NE(doorway, nullptr);
    StepTo(60);
    EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(door), 0);
    EXPECT_NE(AI_EvalFunc_COLCobFlagsGet_C(doorway), 0) << "shut, it blocks the doorway";
    EXPECT_EQ(Var<int32_t>(door, OneShotAnimator_mi_Done), 0);

    // What the forge's solution sends the objects it opens.
    AI_Message solved = LevelObj_Message(110, 0, Loaded("Forge"));
    AI_EvalFunc_MSGSend_C(door, &solved);
    int opening = 0, open = 0;
    while (frame_ < 300 && !open) {
        Step();
        const int32_t action = AI_EvalFunc_ACTCurrentActionGet_C(door);
        if (action == 1 && !opening) opening = frame_;
        if (action == 2) open = frame_;
        if (!open) {
            EXPECT_NE(AI_EvalFunc_COLCobFlagsGet_C(doorway), 0) << "blocked until open, frame " << frame_;
        }
    }
    ASSERT_NE(opening, 0) << "it never started opening";
    ASSERT_NE(open, 0) << "it never reached its open action";
    // The opening is a second long.
    EXPECT_GE(open - opening, 55);
    EXPECT_LE(open - opening, 70);
    StepTo(frame_ + 2);
    EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(door), 2);
    EXPECT_EQ(AI_EvalFunc_COLCobFlagsGet_C(doorway), 0) << "open, the doorway is clear";
    EXPECT_EQ(Var<int32_t>(door, OneShotAnimator_mi_Done), 1);
    // A second solution changes nothing.
    AI_EvalFunc_MSGSend_C(door, &solved);
    StepTo(frame_ + 10);
    EXPECT_EQ(AI_EvalFunc_ACTCurrentActionGet_C(door), 2);
    EXPECT_EQ(AI_EvalFunc_COLCobFlagsGet_C(doorway), 0);
}

// The camera on the quay east of the forge, looking its way: each gull
// sits on one of the three spots nearest the camera among those it sees.
TEST_F(SampleUtility, TheGullsSitOnTheRoofSpotsNearestTheCamera) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Open(display));
    HoldOrbitCamera();
    StepTo(60);
    PlaceHero({-3.5f, -3.8f, 0.0f}, {-1.0f, 0.0f, 0.0f});
    StepTo(90);
    OBJ_tdst_GameObject* camera = Loaded("HarbourCamera");
    ASSERT_NE(camera, nullptr);
    std::vector<OBJ_tdst_GameObject*> spots, gulls;
    for (int i = 1; i <= 8; ++i) spots.push_back(Loaded(("RoofSpot" + std::to_string(i)).c_str()));
    for (int i = 1; i <= 3; ++i) gulls.push_back(Loaded(("RoofGull" + std::to_string(i)).c_str()));
    for (OBJ_tdst_GameObject* o : spots) ASSERT_NE(o, nullptr);
    for (OBJ_tdst_GameObject* o : gulls) ASSERT_NE(o, nullptr);

    // The spots the camera sees: within 100 of it across the ground, less
    // than about 45 degrees off its sight; nearest first.
    const MATH_tdst_Vector eye = Where(camera), sight = SightOf(camera);
    const float sight_length = std::hypot(sight.x, sight.y);
    ASSERT_GT(sight_length, 0.1f);
    std::vector<std::pair<float, size_t>> seen;
    for (size_t i = 0; i < spots.size(); ++i) {
        const MATH_tdst_Vector p = Where(spots[i]);
        const float dx = p.x - eye.x, dy = p.y - eye.y, across = std::hypot(dx, dy);
        const float cosine = (dx * sight.x + dy * sight.y) / (across * sight_length);
        if (across < 100.0f && cosine > 0.7f) {
            const float dz = p.z - eye.z;
            seen.push_back({dx * dx + dy * dy + dz * dz, i});
        }
    }
    std::sort(seen.begin(), seen.end());
    ASSERT_GT(seen.size(), 3u) << "the camera should see more spots than there are gulls";
    std::vector<size_t> nearest{seen[0].second, seen[1].second, seen[2].second}, taken;
    for (OBJ_tdst_GameObject* gull : gulls) {
        EXPECT_FALSE(Hidden(gull));
        const MATH_tdst_Vector g = Where(gull);
        for (size_t i = 0; i < spots.size(); ++i) {
            const MATH_tdst_Vector p = Where(spots[i]);
            if (std::fabs(g.x - p.x) < 1e-3f && std::fabs(g.y - p.y) < 1e-3f && std::fabs(g.z - p.z) < 1e-3f)
                taken.push_back(i);
        }
    }
    std::sort(nearest.begin(), nearest.end());
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(taken, nearest);
}

// The lantern's chain as the display pass moves it while it is in view:
// the wind off the sea swings it against the plate on the forge's wall,
// which stops it; each time it comes back to the plate it knocks.
TEST_F(SampleUtility, TheLanternChainSwingsAgainstThePlateAndKnocks) {
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Open(display));
    OBJ_tdst_GameObject* chain = Loaded("LanternChain");
    OBJ_tdst_GameObject* plate = Loaded("KnockPlate");
    ASSERT_NE(chain, nullptr);
    ASSERT_NE(plate, nullptr);
    std::vector<OBJ_tdst_GameObject*> links{Loaded("ChainHook"), Loaded("LanternLink1"), Loaded("LanternLink2"),
                                            Loaded("ChainLantern")};
    for (OBJ_tdst_GameObject* o : links) ASSERT_NE(o, nullptr);
    StepTo(60);
    EXPECT_EQ(Var<int32_t>(chain, IO_ImpactSound_mi_Sounded), 0);
    // The chain hangs east of the plate; the wind pushes it west.
    const MATH_tdst_Vector hook = Where(links[0]), face = Where(plate);
    const float plate_east = face.x + 0.05f;
    int knocks = 0, touching = 0;
    int32_t before = 0;
    float west = 1e9f, east = -1e9f;
    while (frame_ < 1260) {
        Step();
        MDF_ApplyChainFlagged(chain, MDF_C_DisplayPass);
        const int32_t sounded = Var<int32_t>(chain, IO_ImpactSound_mi_Sounded);
        if (sounded && !before) {
            ++knocks;
            EXPECT_EQ(static_cast<uint32_t>(sounded), plat::ToEngineAddress(plate)) << "knocked on something else";
        }
        before = sounded;
        if (AI_EvalFunc_MDFPointDynamicsStateGet_C(chain) == plate) ++touching;
        // The hook stays; the links hang 0.25 apart and never pass into
        // the plate.
        EXPECT_NEAR(Where(links[0]).x, hook.x, 1e-5f);
        EXPECT_NEAR(Where(links[0]).z, hook.z, 1e-5f);
        for (size_t i = 1; i < links.size(); ++i) {
            const MATH_tdst_Vector a = Where(links[i - 1]), b = Where(links[i]);
            EXPECT_NEAR(std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z)),
                        0.25f, 0.02f)
                << frame_;
            EXPECT_GE(b.x, plate_east - 1e-3f) << frame_;
        }
        west = std::min(west, Where(links.back()).x);
        east = std::max(east, Where(links.back()).x);
    }
    EXPECT_GT(east - west, 0.15f) << "the lantern hardly swung";
    EXPECT_NEAR(west, plate_east, 0.01f) << "it swings as far as the plate";
    EXPECT_GE(knocks, 3);
    EXPECT_GE(touching, knocks);
}

}  // namespace
}  // namespace sampletest
