// The game state's tracks: the first map loaded at once, a map change that
// waits three frames with its movie request and then asks a reload, and the
// rewind manager's flag cleared every frame.

#include <cstring>
#include <string>

#include "GameScripts/GameFlow/GameState.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "PCShell/PCvideo.h"
#include "PCShell/PCvideoplayer.h"
#include "fixtures/ScriptModelFixture.h"

namespace {

using scriptmodel::ModelObject;
using scriptmodel::ScriptModelTest;

// TrackRunsOf on this key counts the frames that got as far as track 3. A frame that adds no run
// was ended by an earlier track.
constexpr uint32_t kRecorderKey = 0x0B1E6110u;
// Must differ from GameState_C_FirstMap: a change is pending when mk_CurrentMap and mk_MapToLoad
// differ, and the tests build that difference from these two values.
constexpr int32_t kOtherMap = 0x0B1E6120;

// Each test calls Build with its starting values, steps the world with RunFrames and reads the
// variables back through gs, which stays null until Build has loaded the world.
class GameStateTracks : public ScriptModelTest {
protected:
    // The game state runs its map track on track 1 and the flag clearing on
    // track 2; track 3's recorder shows whether the instance's run went on.
    void Build(std::vector<std::string> values) {
        // The values are "name value" texts for the GameState's variables; an empty list leaves
        // mk_CurrentMap at 0, the state before a first map. Callers wrap Build in
        // ASSERT_NO_FATAL_FAILURE because a fatal failure in a helper returns from the helper
        // alone and the test would run on.
        ModelObject state;
        state.name = "GameState";
        state.layout = "GameState";
        state.key = GameState_C_ObjectKey;
        state.tracks[1] = GameState_C_Key_trk_Main;
        state.tracks[2] = GameState_C_Key_trk_ClearFlag;
        state.tracks[3] = kRecorderKey;
        state.values = std::move(values);
        Add(state);
        BindRecorder(kRecorderKey);
        // The first map is a list of the fixture's own world.
        AddManifest("[worldlist 0x0B015CEA]\nworld = 0x0B100003\n");
        Load();
        gs = Object(GameState_C_ObjectKey);
        // The requested video, the player's next movie and the restart request are global state
        // that outlives a loaded world, so they are cleared here and again in TearDown.
        VIDEO_Reset();
        PCVideoPlayer::GetInstance()->ClearNextMovie();
        ENG_gb_RestartRequest = 0;
    }
    void TearDown() override {
        VIDEO_Reset();
        PCVideoPlayer::GetInstance()->ClearNextMovie();
        ENG_gb_RestartRequest = 0;
        ScriptModelTest::TearDown();
    }
    OBJ_tdst_GameObject* gs = nullptr;
};

TEST_F(GameStateTracks, TheFirstFrameLoadsTheFirstMapAtOnceWithoutLoadingScreenOrReload) {
    ASSERT_NO_FATAL_FAILURE(Build({}));
    EXPECT_EQ(GetInt(gs, "mk_CurrentMap"), 0);
    RunFrames(1);
    // With mk_CurrentMap at 0 the map is taken in the very first frame and the change counter
    // stays at 0, so the three-frame wait is not used.
    EXPECT_EQ(GetInt(gs, "mk_CurrentMap"), GameState_C_FirstMap);
    EXPECT_EQ(GetInt(gs, "mk_MapToLoad"), GameState_C_FirstMap);
    EXPECT_EQ(GetInt(gs, "mi_MapChangeCounter"), 0);
    EXPECT_FALSE(PCVideoPlayer::GetInstance()->IsRunning()) << "no loading screen";
    EXPECT_EQ(ENG_gb_RestartRequest, 0u) << "no reload";
    EXPECT_EQ(TrackRunsOf(kRecorderKey).size(), 1u) << "the instance's run goes on";
    // Nothing pending afterwards.
    RunFrames(2);
    EXPECT_EQ(GetInt(gs, "mk_CurrentMap"), GameState_C_FirstMap);
    EXPECT_EQ(ENG_gb_RestartRequest, 0u);
}

TEST_F(GameStateTracks, AChangeWaitsThreeFramesWithItsMovieRequestThenAsksAReload) {
    ASSERT_NO_FATAL_FAILURE(Build({"mk_CurrentMap " + std::to_string(kOtherMap),
                                   "mk_MapToLoad " + std::to_string(kOtherMap), "mi_MapMovie 5"}));
    // Both maps are equal here, so mi_MapMovie 5 alone must not lead to a movie request.
    RunFrames(2);
    EXPECT_FALSE(PCVideoPlayer::GetInstance()->HasNextMovie()) << "no change pending: no request";
    SetInt(gs, "mk_MapToLoad", GameState_C_FirstMap);
    for (int frame = 1; frame <= 3; ++frame) {
        // Cleared before each frame, so that HasNextMovie proves a request made in this frame and
        // not one left from the frame before.
        PCVideoPlayer::GetInstance()->ClearNextMovie();
        RunFrames(1);
        EXPECT_EQ(GetInt(gs, "mi_MapChangeCounter"), frame);
        EXPECT_EQ(GetInt(gs, "mk_CurrentMap"), kOtherMap);
        EXPECT_TRUE(PCVideoPlayer::GetInstance()->HasNextMovie()) << frame;
        // The movie number is padded to three digits: 5 gives Cine_005.int.
        EXPECT_STREQ(PCVideoPlayer::GetInstance()->NextMovieName(), "Cine_005.int");
        EXPECT_EQ(ENG_gb_RestartRequest, 0u);
    }
    // Taken after the third waiting frame. The fourth frame makes the change, and an unchanged
    // count shows that track 3 was not reached in it.
    const size_t runs = TrackRunsOf(kRecorderKey).size();
    RunFrames(1);
    EXPECT_EQ(GetInt(gs, "mk_CurrentMap"), GameState_C_FirstMap);
    // The change leaves the counter at 3, while the movie number goes back to -1 and so is used
    // for one change.
    EXPECT_EQ(GetInt(gs, "mi_MapChangeCounter"), 3);
    EXPECT_STREQ(VIDEO_RequestedName(), "Cine_005.int");
    EXPECT_EQ(GetInt(gs, "mi_MapMovie"), -1);
    EXPECT_EQ(ENG_gb_RestartRequest, 1u) << "the change asks a reload";
    EXPECT_EQ(TrackRunsOf(kRecorderKey).size(), runs) << "and ends the instance's run";
}

TEST_F(GameStateTracks, AChangeWithoutACheckpointMapKeepsTheRestoreDone) {
    // A counter preset to 3 stands for a wait already over, so the single frame below is the one
    // that changes the map. A checkpoint map of -1 means there is none.
    ASSERT_NO_FATAL_FAILURE(Build({"mk_CurrentMap " + std::to_string(kOtherMap),
                                   "mk_MapToLoad " + std::to_string(GameState_C_FirstMap), "mi_MapChangeCounter 3",
                                   "mi_RestoreDone 1", "mk_CheckpointMap -1"}));
    RunFrames(1);
    EXPECT_EQ(GetInt(gs, "mk_CurrentMap"), GameState_C_FirstMap);
    EXPECT_EQ(GetInt(gs, "mi_RestoreDone"), 1);
}

TEST_F(GameStateTracks, AChangeWithACheckpointMapClearsTheRestoreDone) {
    // The same start as the test before except for the checkpoint map, so that value alone decides
    // whether mi_RestoreDone stays 1 or drops to 0.
    ASSERT_NO_FATAL_FAILURE(Build({"mk_CurrentMap " + std::to_string(kOtherMap),
                                   "mk_MapToLoad " + std::to_string(GameState_C_FirstMap), "mi_MapChangeCounter 3",
                                   "mi_RestoreDone 1", "mk_CheckpointMap " + std::to_string(kOtherMap)}));
    RunFrames(1);
    EXPECT_EQ(GetInt(gs, "mk_CurrentMap"), GameState_C_FirstMap);
    EXPECT_EQ(GetInt(gs, "mi_RestoreDone"), 0);
}

TEST_F(GameStateTracks, TheRewindManagersFlagIsClearedEveryFrame) {
    ASSERT_NO_FATAL_FAILURE(Build({}));
    for (int i = 0; i < 3; ++i) {
        // Set again before each frame: a track that cleared the flag once and then stopped would
        // fail in the second round.
        SetInt(gs, "mi_RewindManagerStarted", 1);
        RunFrames(1);
        EXPECT_EQ(GetInt(gs, "mi_RewindManagerStarted"), 0);
    }
}

}  // namespace
