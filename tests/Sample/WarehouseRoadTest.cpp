// The walk to the warehouse's door (warehouse-door.input): north from where
// he starts, east onto the quay's plate, whose camera trigger cuts to the sea
// gate's zone for 3 s while the world waits; north through the risen gate,
// behind the guard to the door, whose cinematic starts; Space 1.2 s into it
// skips it, and its saved word says it was played. Played in process, and by
// the game itself headless with pictures and its sound captured.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "GameScripts/Camera/CAMtrigger.h"
#include "GameScripts/Camera/CINmodel.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/LevelContent/CinematicLayout.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "SampleFolder.h"
#include "ScriptedHarbour.h"

namespace sampletest {
namespace {

// The script's Space, and the sound the skip plays (the sound bank's tone).
constexpr int kSpace = 1102;
constexpr double kSkipHz = 1500.0, kGrindHz = 620.0;

class SampleWarehouseRoad : public ScriptedHarbour {
protected:
    template <typename X>
    static X Var(OBJ_tdst_GameObject* o, int32_t offset) {
        X v{};
        const AI_Instance* ai = AI_pst_GetInstance(o);
        if (ai && ai->pc_VarsBuffer) std::memcpy(&v, ai->pc_VarsBuffer + offset, sizeof v);
        return v;
    }
    static int32_t SavedWord(uint32_t owner) {
        if (!AI_EvalFunc_FACTSelect_C(owner) || !AI_EvalFunc_FACTFlagTest_C(0x20)) return -1;
        return AI_EvalFunc_FACTIntGet_C();
    }
};

TEST_F(SampleWarehouseRoad, ThePlatesCutOnTheWayThenTheDoorsCinematicWhichSpaceSkips) {
    ASSERT_NO_FATAL_FAILURE(OpenKeyboard());
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    OBJ_tdst_GameObject* hero = Loaded("Hero");
    OBJ_tdst_GameObject* trigger = Loaded("GateViewTrigger");
    OBJ_tdst_GameObject* cine = Loaded("WarehouseCinematic");
    OBJ_tdst_GameObject* global = Loaded("Global");
    OBJ_tdst_GameObject* guard = Guard();
    for (OBJ_tdst_GameObject* o : {hero, trigger, cine, global, guard}) ASSERT_NE(o, nullptr);
    const uint32_t owner = static_cast<uint32_t>(Var<int32_t>(cine, Cinematic_mi_OwnerKey));
    auto state = [&] { return Var<int32_t>(trigger, CameraTrigger_mi_State); };
    auto started = [&] { return Var<int32_t>(cine, Cinematic_mi_Started) == 1; };
    ASSERT_NO_FATAL_FAILURE(PlayInput("warehouse-door.input"));

    // The plate on the way: the trigger holds the gate's view, then gives it
    // back, used up.
    ASSERT_TRUE(StepUntil(500, [&] { return state() == CameraTrigger_C_StateHeld; })) << "the plate's cut never came";
    const int cut = frame_;
    ASSERT_TRUE(StepUntil(cut + 200, [&] { return state() == CameraTrigger_C_StateWaitStart; })) << "never gave back";
    EXPECT_GE(frame_ - cut, 178);
    EXPECT_EQ(Var<int32_t>(trigger, CameraTrigger_mi_UsesLeft), 0);

    // The door: the cinematic starts, a running one for the game; he passed
    // the guard without touching it.
    float nearest = 100.0f;
    ASSERT_TRUE(StepUntil(kSpace - 61, [&] {
        const MATH_tdst_Vector h = hero->pst_Matrices[0].T, g = guard->pst_Matrices[0].T;
        nearest = std::min(nearest, std::hypot(h.x - g.x, h.y - g.y));
        EXPECT_NE(state(), CameraTrigger_C_StateHeld) << "a second cut";
        return started();
    })) << "the door never started it, or too late for Space to skip it at 1.2 s";
    const int began = frame_;
    EXPECT_GT(nearest, 1.0f);
    Step();
    EXPECT_EQ(Var<int32_t>(global, Global_mi_CinematicCount), 1);

    // Space skips it at once: it is finished and saved as played.
    ASSERT_TRUE(StepUntil(kSpace + 5, [&] { return Var<int32_t>(cine, Cinematic_mi_Skipped) == 1; })) << "never skipped";
    EXPECT_GE(frame_, kSpace);
    EXPECT_GE(frame_ - began, 72);
    Step();
    EXPECT_EQ(Var<int32_t>(cine, Cinematic_mi_Finished), 1);
    EXPECT_FALSE(started());
    EXPECT_EQ(Var<int32_t>(global, Global_mi_CinematicCount), 0);
    ASSERT_NE(SavedWord(owner), -1);
    EXPECT_TRUE(SavedWord(owner) & Cinematic_C_SavedPlayed);
}

struct Shot : Screenshot {
    // The share of black pixels in rows [y0, y1).
    double Black(uint32_t y0, uint32_t y1) const {
        int black = 0;
        for (uint32_t y = y0; y < y1; ++y)
            for (uint32_t x = 0; x < 800; ++x) {
                const uint8_t* p = At(x, y);
                if (p[0] + p[1] + p[2] < 12) ++black;
            }
        return double(black) / (800.0 * (y1 - y0));
    }
};

// The walk played by the game, headless: pictures as he walks up (380),
// during the plate's cut (500), during the cinematic (1060, and 1098 just
// before Space) and after the skip (1160); the capture holds the skip's
// sound once, when Space skips it.
TEST(SampleWarehouseRun, ThePicturesShowTheCutAndTheCinematicAndTheCaptureHoldsTheSkip) {
    SampleFolder& game = SampleFolder::Shared();
    ASSERT_TRUE(game.Built()) << game.output();
    const char* at[] = {"380", "500", "1060", "1098", "1160"};
    std::string list;
    for (const char* a : at) list += std::string(list.empty() ? "" : ",") + a;
    for (size_t i = 0; i < std::size(at); ++i) std::remove((game / ("Screenshot000" + std::to_string(i) + ".BMP")).c_str());
    testsupport::TempDir runtime;
    const testsupport::ProcessResult r =
        testsupport::RunProcess(game / "TarvoOfOstrel", {}, game.path(),
                                {{"QAR_HEADLESS", "1"},
                                 {"QAR_FRAMES", "1170"},
                                 {"QAR_SCREENSHOT_AT", list},
                                 {"QAR_RUNTIME_DIR", runtime.path()},
                                 {"QAR_INPUT_SCRIPT", ManifestDir() + "/warehouse-door.input"},
                                 {"QAR_AUDIO_CAPTURE", runtime.path() + "/run.wav"}});
    ASSERT_EQ(r.status, 0) << r.output;

    std::vector<Shot> shots(std::size(at));
    for (size_t i = 0; i < shots.size(); ++i)
        ASSERT_TRUE(shots[i].Load(game.dir().Read("game/Screenshot000" + std::to_string(i) + ".BMP"))) << at[i];
    // The cut looks elsewhere than the walk before it.
    EXPECT_GT(shots[1].Change(shots[0]), 0.5);
    // The cinematic's bars, top and bottom, and none in play.
    for (size_t i : {2u, 3u}) {
        EXPECT_GT(shots[i].Black(0, 40), 0.99) << at[i];
        EXPECT_GT(shots[i].Black(560, 600), 0.99) << at[i];
    }
    for (size_t i : {0u, 1u, 4u}) EXPECT_LT(shots[i].Black(0, 40), 0.5) << at[i];
    // Its camera flies: the two pictures within it differ.
    EXPECT_GT(shots[3].Change(shots[2]), 0.05);

    const std::string bytes = runtime.Read("run.wav");
    ASSERT_GT(bytes.size(), 44u) << "no capture";
    std::vector<int16_t> sound((bytes.size() - 44) / 2);
    std::memcpy(sound.data(), bytes.data() + 44, sound.size() * 2);
    const size_t window = 2205, frames = sound.size() / 2;
    std::vector<size_t> grind, skip;
    for (size_t w = 0; w + window <= frames; w += window) {
        if (Tone(sound, w, w + window, 0, kGrindHz) > 1000.0) grind.push_back(w);
        if (Tone(sound, w, w + window, 0, kSkipHz) > 1000.0) skip.push_back(w);
    }
    // The gate's grind marks the plate's press; the skip's tone comes the
    // script's time from the press to Space later (the press at picture 386
    // in this walk, Space at 1102: 11.9 s), once, a fifth of a second long,
    // and nothing of it in the seconds of the cinematic before.
    ASSERT_FALSE(grind.empty()) << "no grind";
    std::vector<double> heard;
    for (size_t w : skip) {
        const double t = (double(w) - double(grind.front())) / 44100.0;
        if (t > 10.0 && t < 13.0) heard.push_back(t);
    }
    ASSERT_FALSE(heard.empty()) << "no skip sound in " << frames / 44100.0 << " s";
    EXPECT_GT(heard.front(), 11.6);
    EXPECT_LT(heard.front(), 12.1);
    EXPECT_LE(heard.back() - heard.front(), 0.3);
}

}  // namespace
}  // namespace sampletest
