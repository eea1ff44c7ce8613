// The road to the lighthouse rock, played from the keyboard: the lever
// pulled, the hero walks round the sea gate into the way behind it, the
// harbour fades out and the lighthouse list comes in, and he stands at the
// rock's arrival checkpoint alive, with his sword, and walks on.

#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoState.h"
#include "HarbourInProcess.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "SampleFolder.h"
#include "ScriptedHarbour.h"

namespace sampletest {
namespace {

constexpr int32_t kRockList = 0x02000011;
constexpr float kArrivalX = -11.0f, kArrivalY = 7.0f;
// The run's first picture of the harbour, after the logo movies.
constexpr uint64_t kHarbourFirstPicture = 76;

class SampleRockRoad : public ScriptedHarbour {
protected:
    static int32_t GameState(int32_t offset) {
        int32_t v = 0;
        if (AI_gpst_GlobalInstance && AI_gpst_GlobalInstance->pc_VarsBuffer)
            std::memcpy(&v, AI_gpst_GlobalInstance->pc_VarsBuffer + offset, sizeof v);
        return v;
    }
    MATH_tdst_Vector At() const {
        OBJ_tdst_GameObject* h = Loaded("Hero");
        return h ? h->pst_Matrices[0].T : MATH_tdst_Vector{};
    }
};

TEST_F(SampleRockRoad, TheLeverAndTheWayBehindTheGateBringHimToTheRockAliveAndArmed) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    // The script counts the run's pictures; here the harbour's first frame
    // is frame 0.
    {
        plat::input::InputScript script;
        ASSERT_TRUE(plat::input::LoadInputScript(ManifestDir() + "/rock-road.input", script));
        ASSERT_TRUE(script.notes.empty());
        for (plat::input::ScriptEvent& e : script.events) {
            ASSERT_GE(e.frame, kHarbourFirstPicture);
            e.frame -= kHarbourFirstPicture;
        }
        plat::input::PlayInputScript(std::move(script));
        PCTimer_UpdateWithMeasured(clock_);
    }
    OBJ_tdst_GameObject* gate = Loaded("SeaGate");
    ASSERT_NE(gate, nullptr);
    StepTo(140);
    EXPECT_NE(gate->ul_StatusFlags & OBJ_C_StatusFlag_Hidden, 0u) << "the gate before the lever";
    StepTo(200);
    EXPECT_EQ(gate->ul_StatusFlags & OBJ_C_StatusFlag_Hidden, 0u) << "the lever showed the gate";

    // He walks: no list change while he is on the quay.
    ASSERT_TRUE(StepUntil(900, [&] { return GameState(GameState_mk_MapToLoad) == kRockList; }))
        << "never in the way; he is at " << At().x << " " << At().y;
    const MATH_tdst_Vector entered = At();
    EXPECT_LT(entered.x, -6.0f) << "west of the gate's east end";
    EXPECT_GT(entered.y, 2.2f) << "behind the gate";
    EXPECT_EQ(GameState(GameState_mi_StartPoint), 3);
    EXPECT_EQ(GameState(GameState_mk_CheckpointMap), kRockList);

    // The list comes and he stands on the rock at its arrival, not at the
    // harbour's start; alive with his life, and his sword his to draw.
    ASSERT_TRUE(StepUntil(frame_ + 120, [&] { return Loaded("RockArrival") != nullptr; })) << "the list never came";
    ASSERT_TRUE(StepUntil(frame_ + 10, [&] {
        return std::hypot(At().x - kArrivalX, At().y - kArrivalY) < 0.05f;
    })) << "he is at " << At().x << " " << At().y << " " << At().z;
    EXPECT_EQ(GameState(GameState_mk_CurrentMap), kRockList);
    StepTo(frame_ + 30);
    OBJ_tdst_GameObject* hero = Loaded("Hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_NEAR(At().x, kArrivalX, 0.05f);
    EXPECT_NEAR(At().y, kArrivalY, 0.05f);
    EXPECT_NEAR(At().z, 0.0f, 0.02f) << "standing on the rock";
    EXPECT_EQ(Var<int32_t>(hero, Tarvo_mi_Life), 100);
    EXPECT_EQ(Var<int32_t>(hero, Tarvo_mi_LifeMax), 100);
    EXPECT_EQ(Var<int32_t>(hero, Tarvo_mb_SwordDrawAllowed), 1);
    EXPECT_EQ(Var<int32_t>(hero, Tarvo_mb_SwordButtonAllowed), 2);
    int32_t available = 0;
    Tarvo_fn_bIsAvailable(hero, &available);
    EXPECT_EQ(available, 1);

    // The arrival locks his pad; the opening title's bars come back with the
    // reloaded harbour, and the lock waits them out, then gives it back.
    EXPECT_EQ(Var<int32_t>(hero, Tarvo_mb_PadInputEnabled), 0);
    ASSERT_TRUE(StepUntil(1300, [&] { return Var<int32_t>(hero, Tarvo_mb_PadInputEnabled) == 1; }))
        << "his pad never came back";
    EXPECT_NEAR(At().x, kArrivalX, 0.05f) << "he moved before his pad came back";
    // Walked west from the arrival, he moves on the rock.
    StepTo(1400);
    EXPECT_LT(At().x, kArrivalX - 0.5f) << "he did not walk";
    // (His path bends with the camera, and he stays on the rock's top.)
    EXPECT_NEAR(At().y, kArrivalY, 1.0f);
    EXPECT_NEAR(At().z, 0.0f, 0.02f);
}

// A picture the run saved, 800 x 600, 24 bits, rows bottom up.
struct Picture {
    std::string bmp;
    bool Load(const std::string& bytes) {
        bmp = bytes;
        int32_t width = 0, height = 0;
        if (bmp.size() < 54) return false;
        std::memcpy(&width, bmp.data() + 18, 4);
        std::memcpy(&height, bmp.data() + 22, 4);
        return width == 800 && height == 600 && bmp[28] == 24 && bmp.size() >= 54 + 800u * 600 * 3;
    }
    std::array<int, 3> At(int x, int y) const {
        uint32_t offset = 0;
        std::memcpy(&offset, bmp.data() + 10, 4);
        const size_t at = offset + (static_cast<size_t>(599 - y) * 800 + size_t(x)) * 3;
        return {uint8_t(bmp[at + 2]), uint8_t(bmp[at + 1]), uint8_t(bmp[at])};
    }
    // The opening title's bars (a tenth of the screen each): black rows at
    // the top and the bottom.
    bool Bars() const {
        for (int y : {10, 50, 549, 589})
            for (int x = 0; x < 800; x += 20)
                if (At(x, y) != std::array<int, 3>{0, 0, 0}) return false;
        return true;
    }
    // Pixels (every fifth of each fifth row) that differ from `o`'s.
    int Differing(const Picture& o) const {
        int n = 0;
        for (int y = 60; y < 540; y += 5)
            for (int x = 0; x < 800; x += 5) {
                const std::array<int, 3> a = At(x, y), b = o.At(x, y);
                if (std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 24) ++n;
            }
        return n;
    }
};

// The road played by the game itself, headless, from the same script: on
// the quay after the title; the harbour's fade out and the lighthouse list
// in, the reloaded harbour's title bars over the rock; he stands at the
// arrival until his pad is back, then walks, and the view follows him.
TEST(SampleRockRoadRun, TheRunTakesHimToTheRockWhereHeWalksOnceHisPadIsBack) {
    SampleFolder& game = SampleFolder::Shared();
    ASSERT_TRUE(game.Built()) << game.output();
    const int pictures[] = {700, 1000, 1300, 1370, 1500};
    constexpr int kQuay = 0, kRock = 1, kStill = 2, kBeforeWalk = 3, kWalked = 4;
    testsupport::TempDir runtime;
    std::vector<Picture> shots;
    const testsupport::ProcessResult r =
        PlayShared("rock-road.input", 1510, {std::begin(pictures), std::end(pictures)}, runtime, shots);
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_EQ(shots.size(), std::size(pictures));

    EXPECT_FALSE(shots[kQuay].Bars()) << "the title's bars on the quay";
    EXPECT_TRUE(shots[kRock].Bars()) << "no reload of the harbour with the lighthouse list";
    // Standing still at the arrival, the view keeps; walking, it follows him.
    const int still = shots[kStill].Differing(shots[kBeforeWalk]);
    const int walked = shots[kBeforeWalk].Differing(shots[kWalked]);
    EXPECT_LT(still, 100);
    EXPECT_GT(walked, 1000) << "he did not walk";
}

}  // namespace
}  // namespace sampletest
