// The Global model: the restart road (fade, wait, reload or map change),
// the countdowns of the factory records, the cinematic count and pad lock,
// the end sequence, the pad tracking with its input reset and debug chords,
// and the ground particles.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/GameInterfaceManager.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ino.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORreset.h"
#include "Libraries/GraphicDK/Sources/PARticles/PART.h"
#include "PCShell/PCvideo.h"
#include "fixtures/ScriptModelFixture.h"

namespace {

using scriptmodel::ModelObject;
using scriptmodel::ScriptModelTest;

// Build creates one object under each of these five keys. The effects that the tests check, such
// as the restart's message at kMenuKey, land on those objects.
constexpr uint32_t kGameStateKey = 0xcc00008eu;
constexpr uint32_t kPlayerKey = 0xcc000431u;
constexpr uint32_t kMenuKey = 0x0e0001f6u;
constexpr uint32_t kInterfaceKey = 0x0e00027fu;
constexpr uint32_t kDirectorKey = 0x08002717u;
// Build makes kHere both the current map and the map to load, so a restart at kHere is a reload
// and one at kThere is a map change.
constexpr int32_t kHere = 0x0B1E6001;
constexpr int32_t kThere = 0x0B1E6002;
constexpr uint32_t kRecorderKey = 0x0B1E6100u;

// The watches are plain function pointers and can't carry a fixture with them, so what they see is
// gathered in globals. Build clears both; Reset clears the errors but leaves g_post.
std::vector<std::string> g_errors;
void Watch(const char* text) { g_errors.emplace_back(text); }
// The last value given to each parameter of post effect 21.
std::map<int32_t, float> g_post;
// Calls for other effects, or with the effect off, are dropped. A later value for the same
// parameter replaces the earlier one, so after a frame the map holds the last value given.
void WatchPost(int32_t number, int32_t on, int32_t parameter, float value) {
    if (number == 21 && on) g_post[parameter] = value;
}

// Particle generators of the tables, as the ground particles name them.
std::string Generator(uint32_t key, uint32_t graphic) {
    char text[256];
    // The arguments run graphic, key, key, graphic: the particles section is named by the graphic,
    // and the object refers to it by the same number. For key 0x2e004f22 the object is called
    // P2E004F22.
    std::snprintf(text, sizeof text,
                  "[particles 0x%08X]\ncount = 4\nflags = 0x40\n\n[object 0x%08X]\nworld = 0x0B100003\n"
                  "name = \"P%08X\"\nidentity = BaseObject Visual\nposition = 0 0 0\ngraphic = 0x%08X\n",
                  graphic, key, key, graphic);
    return text;
}

// Build loads a small world around Global and lets its start-up finish; Reset returns to that
// point between the cases of one test. The derived fixtures below add helpers but share this world
// and its pointers. GameState has no tracks here, so whatever Global writes into it stays put and
// can be read back after the frame.
class GlobalFlow : public ScriptModelTest {
protected:
    // Global runs its start-up (track 2, then the main track there); track 3
    // carries a recorder that shows whether the instance's run went on.
    void Build(bool particles = false) {
        ModelObject state;
        state.name = "GameState";
        state.layout = "GameState";
        state.key = kGameStateKey;
        // Equal maps, so no map change is pending when a test begins.
        state.values = {"mk_CurrentMap " + std::to_string(kHere), "mk_MapToLoad " + std::to_string(kHere)};
        Add(state);
        ModelObject global;
        global.name = "Global";
        global.layout = "Global";
        global.key = Global_C_ObjectKey;
        global.tracks[2] = Global_C_Key_trk_Init;
        global.tracks[3] = kRecorderKey;
        // The main and restart tracks are not placed on a track at load. They are listed as
        // functions because track 2 is switched to them while running, which Track(2) then shows.
        global.functions = {Global_C_Key_trk_Main, Global_C_Key_trk_Restart};
        Add(global);
        BindRecorder(kRecorderKey);
        ModelObject player;
        player.name = "Player";
        // This layout holds mb_PadInputEnabled and mf_TimeStrikeStart, the two player variables
        // the pad lock and the debug chords are checked by.
        player.layout = "Tarvo";
        player.key = kPlayerKey;
        Add(player);
        AddPlain("Menu", {0.0f, 5.0f, 0.0f}, kMenuKey);
        scriptmodel::ModelObject ui;
        ui.name = "Interface";
        ui.layout = "GameInterfaceManager";
        ui.key = kInterfaceKey;
        ui.position = {0.0f, 6.0f, 0.0f};
        ui.functions = {GameInterfaceManager_C_Key_trk_Off};
        Add(ui);
        ModelObject director;
        director.name = "Director";
        director.layout = "ActorDirector";
        director.position = {0.0f, 7.0f, 0.0f};
        director.key = kDirectorKey;
        Add(director);
        // An object with no part in the restart, there to show that the rest of the world is
        // suspended and later released.
        AddPlain("Bystander", {3.0f, 3.0f, 0.0f});
        if (particles) {
            const uint32_t keys[] = {0x2e004f22u, 0x2e004f59u, 0x2e005831u, 0x2e005836u, 0x2e0104fbu, 0x2e004f2du};
            uint32_t graphic = 0x0B1E6200u;
            // Every generator gets a graphic of its own, 0x0B1E6200 to 0x0B1E6205, so the systems
            // counted on one object can't come from another's particles.
            for (uint32_t k : keys) AddManifest(Generator(k, graphic++));
        }
        Load();
        // The start-up frame, then one that ends the start-up's button clear.
        RunFrames(2);
        me = Object(Global_C_ObjectKey);
        gs = Object(kGameStateKey);
        player_ = Object(kPlayerKey);
        AI_EvalFunc_MSGBoxEnable_C(Object(kMenuKey));
        // The error list is cleared and the watches are set after the start-up frames, so tests
        // see what happens from here on and not what start-up reported.
        g_errors.clear();
        AI_gpfn_DiagErrorWatch = Watch;
        AI_gpfn_PostEffectWatch = WatchPost;
        g_post.clear();
        VIDEO_Reset();
    }
    void TearDown() override {
        // The watches go first, so that nothing run while the world is torn down still writes into
        // the globals.
        AI_gpfn_DiagErrorWatch = nullptr;
        AI_gpfn_PostEffectWatch = nullptr;
        VIDEO_Reset();
        ScriptModelTest::TearDown();
    }
    // Puts the world back as loaded (a reinit) and runs the start-up frame.
    void Reset() {
        // A reinit may leave old object pointers stale, so me, gs and player_ are looked up again
        // below. The buttons are released before the frames run; one still held would keep the
        // start-up's button clear pending.
        ENG_ReinitAllWorlds();
        ENG_gb_RestartRequest = 0;
        for (int b = 0; b < 16; ++b) HoldButton(b, false);
        RunFrames(2);
        me = Object(Global_C_ObjectKey);
        gs = Object(kGameStateKey);
        player_ = Object(kPlayerKey);
        // Comes after the two start-up frames, so that their runs of track 3 are not among those a
        // test counts.
        TestRecorder_Reset();
        VIDEO_Reset();
        g_errors.clear();
    }
    // Gives the native function now on the track, or null when the track is empty. Comparing it
    // with Global_trk_Main or Global_trk_Restart tells which state Global is in.
    AI_tdpfi_NativeCode Track(int track) const {
        const AI_Function* f = InstanceOf(me)->apst_Tracks[track];
        return f ? f->pfn_NativeCode : nullptr;
    }
    size_t RecorderRuns() const { return TrackRunsOf(kRecorderKey).size(); }
    static float Now() { return AI_EvalFunc_TIMEGet_C(); }
    // Suspension is a single bit of the status flags, so the other bits are masked off before the
    // comparison.
    bool Suspended(OBJ_tdst_GameObject* o) const { return (o->ul_StatusFlags & 0x4000000u) != 0; }
    // The messages the menu object holds as "type sender"; the box is emptied.
    std::vector<std::pair<int32_t, uint32_t>> MenuMessages() {
        // The senders are kept as engine addresses, so expected values must go through
        // plat::ToEngineAddress. All messages are copied before the box is emptied, and a second
        // call straight after returns an empty list.
        std::vector<std::pair<int32_t, uint32_t>> out;
        OBJ_tdst_GameObject* menu = Object(kMenuKey);
        for (int32_t i = 0; i < AI_EvalFunc_MSGCount_C(menu); ++i) {
            const AI_Message* m = AI_EvalFunc_MSGGet_C(menu, i);
            out.emplace_back(m->i_Type, m->pst_Sender.address());
        }
        AI_EvalFunc_MSGBoxEmpty_C(menu);
        return out;
    }

    OBJ_tdst_GameObject* me = nullptr;
    OBJ_tdst_GameObject* gs = nullptr;
    OBJ_tdst_GameObject* player_ = nullptr;
};

TEST_F(GlobalFlow, StartUpFillsTheTablesResetsTheInputAndHandsOverToTheMainTrack) {
    ASSERT_NO_FATAL_FAILURE(Build(true));
    EXPECT_EQ(Track(2), &Global_trk_Main);
    EXPECT_EQ(me->pst_Extended->uc_ScriptOrder, 1);
    EXPECT_EQ(GetObject(me, "mao_WeaponHitParticles", 3), Object(0x2e005831u));
    // The table is two wide and stored flat, element (i, j) at i + 2 * j. The pair at j = 1 is
    // therefore at 2 and 3.
    EXPECT_EQ(GetObject(me, "mao_FootstepParticles", 0 + 2 * 1), Object(0x2e004f59u));
    EXPECT_EQ(GetObject(me, "mao_FootstepParticles", 1 + 2 * 1), Object(0x2e004f22u));
    // Generators the world lacks stay empty.
    EXPECT_EQ(GetReference(me, "mao_WeaponHitParticles", 2), 0u);
    EXPECT_EQ(GetReference(me, "mao_FootstepParticles", 1 + 2 * 0), 0u);
}

TEST_F(GlobalFlow, RestartRoadFadesWaitsAndReloadsOrChangesTheMap) {
    struct Case {
        const char* what;
        int32_t map;
        int32_t movie;
        bool reload;
    };
    // A map of -1 counts as the current one. The second case also carries movie 4 and still
    // expects no video request: the death movie is played on a map change, not on a reload.
    const Case cases[] = {
        {"the current map reloads", kHere, -1, true},
        {"no map reloads", -1, 4, true},
        {"another map changes", kThere, -1, false},
        {"another map after a movie", kThere, 7, false},
    };
    ASSERT_NO_FATAL_FAILURE(Build());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        SetInt(me, "mi_DeathMovie", c.movie);
        OBJ_tdst_GameObject* bystander = Object("Bystander");
        // mf_RestartWait holds the script time at which the wait began, not the time left. The
        // clock doesn't move between frames, so the value read here must match exactly.
        const float asked = Now();
        Global_fn_RequestRestart(me, c.map, 5);
        EXPECT_EQ(GetInt(gs, "mk_CheckpointMap"), c.map);
        EXPECT_EQ(GetInt(gs, "mi_StartPoint"), 5);
        EXPECT_FLOAT_EQ(GetFloat(me, "mf_RestartWait"), asked);
        EXPECT_EQ(AI_EvalFunc_GFXIntParamGet_C(me, 13, 25100), static_cast<int32_t>(0xff000000u));
        EXPECT_FLOAT_EQ(AI_EvalFunc_GFXFloatParamGet_C(me, 13, 25000), 0.5f);
        EXPECT_FLOAT_EQ(AI_EvalFunc_GFXFloatParamGet_C(me, 13, 25002), 0.0f);
        EXPECT_FLOAT_EQ(AI_EvalFunc_GFXFloatParamGet_C(me, 13, 25001), 1000000.0f);
        EXPECT_EQ(MenuMessages(), (std::vector<std::pair<int32_t, uint32_t>>{{111, plat::ToEngineAddress(me)}}));
        EXPECT_EQ(GetInt(Object(kInterfaceKey), "mi_DeactivateCount"), 1) << "the interface goes off";
        SetInt(Object(kInterfaceKey), "mi_DeactivateCount", 0);
        // Global itself must not be suspended, since its restart track has to keep running to end
        // the wait and release the others.
        EXPECT_TRUE(Suspended(bystander));
        EXPECT_FALSE(Suspended(me));
        EXPECT_EQ(Track(2), &Global_trk_Restart);
        EXPECT_EQ(GetInt(me, "mi_ButtonClearPending"), 1);

        // The wait: nothing more before 0.5 s.
        int frames = 0;
        // A negative mark means the wait is over. The limit of 60 frames keeps a wait that never
        // ends from hanging the test; the tolerance below accepts 28 to 32 frames around the 30
        // that make up 0.5 s.
        while (GetFloat(me, "mf_RestartWait") >= 0.0f && frames < 60) {
            RunFrames(1);
            ++frames;
            EXPECT_EQ(GetInt(gs, "mi_ReloadRequest"), 0);
            EXPECT_EQ(GetInt(gs, "mi_MapChangeCounter"), 0);
        }
        EXPECT_NEAR(frames / 60.0, 0.5, 2.5 / 60.0);
        // The frame after the mark is cleared goes to the checkpoint.
        RunFrames(1);
        EXPECT_FALSE(Suspended(bystander));
        EXPECT_EQ(Track(2), &Global_trk_Main);
        if (c.reload) {
            EXPECT_EQ(GetInt(gs, "mi_ReloadRequest"), 1);
            EXPECT_EQ(GetInt(gs, "mi_MapChangeCounter"), 0);
            EXPECT_STREQ(VIDEO_RequestedName(), "");
            // The next Global frame asks the reload and ends the instance's run.
            const size_t runs = RecorderRuns();
            // Cleared first, so the 1 found afterwards was set by this frame. The recorder count
            // is taken before it for the same reason.
            ENG_gb_RestartRequest = 0;
            RunFrames(1);
            EXPECT_EQ(GetInt(gs, "mi_ReloadRequest"), 0);
            EXPECT_EQ(ENG_gb_RestartRequest, 1u);
            EXPECT_EQ(RecorderRuns(), runs);
            ENG_gb_RestartRequest = 0;
        } else {
            EXPECT_EQ(GetInt(gs, "mi_ReloadRequest"), 0);
            EXPECT_EQ(GetInt(gs, "mk_MapToLoad"), kThere);
            // Global sets the counter straight to 3, the value at which the game state's own wait
            // is over, because the fade has already done the waiting. The movie, if there is one,
            // is requested here too.
            EXPECT_EQ(GetInt(gs, "mi_MapChangeCounter"), 3);
            EXPECT_STREQ(VIDEO_RequestedName(), c.movie == -1 ? "" : "Cine_007.int");
        }
    }
}

TEST_F(GlobalFlow, ARestartWithoutTheWaitMarkGoesToTheCheckpointInItsFirstFrame) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Global_fn_RequestRestart(me, kHere, -1);
    // A negative mark means no wait is running, so the restart track doesn't hold back and the
    // reload request is there after one frame.
    SetFloat(me, "mf_RestartWait", -1.0f);
    RunFrames(1);
    EXPECT_EQ(GetInt(gs, "mi_ReloadRequest"), 1);
    EXPECT_EQ(Track(2), &Global_trk_Main);
}

TEST_F(GlobalFlow, RestartAtLatestCheckpointTakesTheGameStatesMapAndStart) {
    ASSERT_NO_FATAL_FAILURE(Build());
    SetInt(gs, "mk_CheckpointMap", kThere);
    SetInt(gs, "mi_StartPoint", 2);
    Global_fn_RestartAtLatestCheckpoint(me);
    EXPECT_EQ(GetInt(gs, "mk_CheckpointMap"), kThere);
    EXPECT_EQ(GetInt(gs, "mi_StartPoint"), 2);
    EXPECT_EQ(Track(2), &Global_trk_Restart);
    // A second request while the restart track is already on replaces the checkpoint. Asking for a
    // map alone sets the start point to -1, so the 2 from before must not survive.
    Global_fn_RestartAtMap(me, kHere);
    EXPECT_EQ(GetInt(gs, "mk_CheckpointMap"), kHere);
    EXPECT_EQ(GetInt(gs, "mi_StartPoint"), -1);
}

TEST_F(GlobalFlow, AnActivationSetsTheCurrentMapAndTheMapToLoad) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // The message goes from Global to its own box. Both maps start as kHere, so reading 0
    // afterwards shows that the activation changed them.
    AI_EvalFunc_MSGBoxEnable_C(me);
    AI_Message m{};
    m.i_Type = 2;
    m.i_Id = 206;
    m.i_Param = 0;
    AI_EvalFunc_MSGSend_C(me, &m);
    RunFrames(1);
    EXPECT_EQ(GetInt(gs, "mk_CurrentMap"), 0);
    EXPECT_EQ(GetInt(gs, "mk_MapToLoad"), 0);
}

// Saves an integer under an owner key, as a level object's save step does.
void SaveUnder(OBJ_tdst_GameObject* o, uint32_t key, int32_t value) {
    // The context makes the object the current one for the save calls inside this scope. A failed
    // ASSERT leaves this helper but not the test that called it.
    AI_ProcedureContext context(o);
    ASSERT_TRUE(LevelObj_bSaveSelect(key, nullptr));
    LevelObj_StoreInt(value);
}
// The integer under the key after a reload; -1 when none.
int32_t LoadUnder(OBJ_tdst_GameObject* o, uint32_t key) {
    // The read is tried only when a record was selected. -1 covers both a missing record and a
    // failed read, so the tests save other values, 11 and 22.
    AI_ProcedureContext context(o);
    int32_t value = -1;
    if (LevelObj_bLoadSelect(key, nullptr) && LevelObj_bReadInt(&value)) return value;
    return -1;
}

TEST_F(GlobalFlow, CommitAndDiscardCountdownsActOnTheirThirdFrame) {
    struct Case {
        const char* variable;
        bool commit;
    };
    ASSERT_NO_FATAL_FAILURE(Build());
    // In both cases 11 is saved before the countdown acts and 22 after it. The commit keeps 11,
    // and the reinit drops 22, which was never committed. The discard drops 11, and 22 is then
    // committed by hand, so it comes through the reinit.
    for (const Case c : {Case{"mi_CommitDelay", true}, Case{"mi_DiscardDelay", false}}) {
        SCOPED_TRACE(c.variable);
        Reset();
        // Without this, the 11 committed by the first case could still be found in the second,
        // which expects it gone.
        AI_EvalFunc_FACTClearAll_C();
        SaveUnder(me, 0x0B1E7101u, 11);
        if (c.commit) {
            Global_fn_SetCommitDelay(me, 3);
        } else {
            SetInt(me, c.variable, 3);
        }
        int32_t done = -1;
        Global_fn_bIsCommitDone(me, &done);
        // The question is about the commit countdown alone: it gives 0 while that one runs and 1
        // during a discard.
        EXPECT_EQ(done, c.commit ? 0 : 1);
        // Two frames take 3 down to 1. The third acts and leaves -1, the idle value, not 0.
        RunFrames(2);
        EXPECT_EQ(GetInt(me, c.variable), 1);
        RunFrames(1);
        EXPECT_EQ(GetInt(me, c.variable), -1);
        Global_fn_bIsCommitDone(me, &done);
        EXPECT_EQ(done, 1);
        SaveUnder(me, 0x0B1E7102u, 22);
        // The discard case keeps what is saved afterwards.
        if (!c.commit) AI_EvalFunc_FACTCommitAll_C();
        ENG_ReinitAllWorlds();
        // The old pointer is from before the reinit, so Global is looked up again before it is
        // used to read the records.
        me = Object(Global_C_ObjectKey);
        EXPECT_EQ(LoadUnder(me, 0x0B1E7101u), c.commit ? 11 : -1);
        EXPECT_EQ(LoadUnder(me, 0x0B1E7102u), c.commit ? -1 : 22);
    }
}

TEST_F(GlobalFlow, CinematicCountFlagsAndStateBits) {
    ASSERT_NO_FATAL_FAILURE(Build());
    int32_t out = -1;
    // An end without a begin must leave the count at 0. If it went to -1, the next begin would
    // bring it to 0 and the cinematic would seem not to run.
    Global_fn_CinematicEnd(me);
    EXPECT_EQ(GetInt(me, "mi_CinematicCount"), 0);
    Global_fn_CinematicBegin(me);
    Global_fn_CinematicBegin(me);
    Global_fn_CinematicEnd(me);
    Global_fn_bIsCinematicRunning(me, &out);
    EXPECT_EQ(out, 1);
    Global_fn_CinematicEnd(me);
    Global_fn_CinematicEnd(me);
    EXPECT_EQ(GetInt(me, "mi_CinematicCount"), 0);
    Global_fn_bIsCinematicRunning(me, &out);
    EXPECT_EQ(out, 0);

    // The second argument sets bits and the third clears them: 0 becomes 6, then 6 with 1 set and
    // 4 cleared is 3.
    Global_fn_ChangeGameFlags(me, 0x6, 0x0);
    Global_fn_ChangeGameFlags(me, 0x1, 0x4);
    EXPECT_EQ(GetInt(me, "mi_GameFlags"), 0x3);
    struct FlagCase {
        int32_t mask, set;
    };
    // One common bit is enough. With flags 3, mask 6 gives 1 although its bit 4 is clear, and
    // masks 4 and 8 give 0.
    for (const FlagCase c : {FlagCase{1, 1}, FlagCase{4, 0}, FlagCase{6, 1}, FlagCase{8, 0}}) {
        Global_fn_bTestGameFlags(me, &out, c.mask);
        EXPECT_EQ(out, c.set) << c.mask;
    }

    Global_fn_SetStateBit(me, 3, 1);
    Global_fn_SetStateBit(me, 35, 1);  // bit 3 again, modulo 32
    Global_fn_SetStateBit(me, 31, 1);
    // Bit 31 makes the stored integer negative, hence the cast before comparing.
    EXPECT_EQ(static_cast<uint32_t>(GetInt(gs, "mi_StateBits")), 0x80000008u);
    Global_fn_bTestStateBit(me, &out, 3);
    // The state bit test gives the masked value, 8 for bit 3, not 1. Callers must compare it with
    // zero.
    EXPECT_EQ(out, 8);
    Global_fn_SetStateBit(me, 3, 0);
    Global_fn_bTestStateBit(me, &out, 35);
    EXPECT_EQ(out, 0);
}

TEST_F(GlobalFlow, PadLockDisablesThePadUntilItRunsOutButACinematicDropsIt) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Global_fn_DisablePadInputFor(me, 0.1f);
    EXPECT_EQ(GetInt(player_, "mb_PadInputEnabled"), 0);
    EXPECT_FLOAT_EQ(GetFloat(me, "mf_PadLockTime"), 0.1f);
    // A shorter lock changes nothing.
    SetInt(player_, "mb_PadInputEnabled", 1);
    Global_fn_DisablePadInputFor(me, 0.05f);
    EXPECT_EQ(GetInt(player_, "mb_PadInputEnabled"), 1);
    EXPECT_FLOAT_EQ(GetFloat(me, "mf_PadLockTime"), 0.1f);
    // At 60 frames a second the 0.1 s lock lasts about six frames. After three it still runs and
    // has switched the pad off again; four more take it past its end, where it gives the pad back.
    RunFrames(3);
    EXPECT_EQ(GetInt(player_, "mb_PadInputEnabled"), 0);
    EXPECT_GT(GetFloat(me, "mf_PadLockTime"), 0.0f);
    RunFrames(4);
    EXPECT_EQ(GetFloat(me, "mf_PadLockTime"), 0.0f);
    EXPECT_EQ(GetInt(player_, "mb_PadInputEnabled"), 1);

    // A cinematic starting under a lock drops it without enabling the pad.
    Global_fn_DisablePadInputFor(me, 2.0f);
    Global_fn_CinematicBegin(me);
    RunFrames(1);
    EXPECT_EQ(GetFloat(me, "mf_PadLockTime"), 0.0f);
    EXPECT_EQ(GetInt(player_, "mb_PadInputEnabled"), 0);
}

// Bars on the screen without a cinematic (nobody to give the pad back at
// their end): the lock waits them out, then runs out and gives the pad back.
TEST_F(GlobalFlow, PadLockWaitsOutBarsWithoutACinematicThenGivesThePadBack) {
    ASSERT_NO_FATAL_FAILURE(Build());
    AI_EvalFunc_GFXDisplayValueSet_C(0.1f);
    Global_fn_DisablePadInputFor(me, 0.1f);
    // Thirty frames are 0.5 s, five times the lock, so an unchanged 0.1 shows that its time stands
    // still while the bars are up.
    RunFrames(30);
    EXPECT_FLOAT_EQ(GetFloat(me, "mf_PadLockTime"), 0.1f) << "the lock ran while the bars were up";
    EXPECT_EQ(GetInt(player_, "mb_PadInputEnabled"), 0);
    AI_EvalFunc_GFXDisplayValueSet_C(0.0f);
    RunFrames(3);
    EXPECT_GT(GetFloat(me, "mf_PadLockTime"), 0.0f);
    EXPECT_EQ(GetInt(player_, "mb_PadInputEnabled"), 0);
    RunFrames(4);
    EXPECT_EQ(GetFloat(me, "mf_PadLockTime"), 0.0f);
    EXPECT_EQ(GetInt(player_, "mb_PadInputEnabled"), 1);

    // With a cinematic under the bars, the cinematic keeps the pad.
    AI_EvalFunc_GFXDisplayValueSet_C(0.1f);
    Global_fn_DisablePadInputFor(me, 2.0f);
    Global_fn_CinematicBegin(me);
    RunFrames(1);
    EXPECT_EQ(GetFloat(me, "mf_PadLockTime"), 0.0f);
    EXPECT_EQ(GetInt(player_, "mb_PadInputEnabled"), 0);
    // The display value is set without naming an object, so it is put back to keep the bars from
    // reaching later tests.
    AI_EvalFunc_GFXDisplayValueSet_C(0.0f);
}

TEST_F(GlobalFlow, HoldEdgeCountsToTwoAndDropsWithTheRequest) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // 1 marks the first frame of a request and 2 every later one, so code can tell the start of a
    // hold from its continuation without a flag of its own.
    const int32_t expected[] = {1, 2, 2};
    SetInt(me, "mi_HoldRequest", 1);
    for (int32_t e : expected) {
        RunFrames(1);
        EXPECT_EQ(GetInt(me, "mi_HoldEdge"), e);
    }
    SetInt(me, "mi_HoldRequest", 0);
    RunFrames(1);
    EXPECT_EQ(GetInt(me, "mi_HoldEdge"), 0);
}

class EndSequence : public GlobalFlow {
protected:
    // One frame's length on the script clock.
    float FrameTime() {
        // Measuring costs a frame: the world has moved on by the time the length is returned.
        const float before = Now();
        RunFrames(1);
        return Now() - before;
    }
    // The count comes first because indexing a map would insert a 0 for a missing parameter. -1
    // means the parameter was not given since Build.
    static float PostParam(int32_t id) { return g_post.count(id) ? g_post[id] : -1.0f; }
};

TEST_F(EndSequence, TheRampsSecondSecondNeverFallsBelowTwo) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // Three seconds of clock, so that the start times set below, up to two seconds back, stay
    // positive. A negative mf_RampStart means that no ramp is running.
    RunFrames(180);
    const float dt = FrameTime();
    SetInt(me, "mi_EndMode", 3);
    struct Case {
        float elapsed;
        float parameter7;
    };
    // The value is the part of the second gone by, times 255, rounded: 1.2 gives 0.2 * 255 = 51
    // and 1.5 gives 127.5, so 128. At 1.001 the result would be near 0 and the lower limit of 2
    // takes over.
    const Case cases[] = {{1.2f, 51.0f}, {1.001f, 2.0f}, {1.5f, 128.0f}, {1.999f, 255.0f}};
    for (const Case& c : cases) {
        // The clock moves on by dt before the track reads it. Adding dt here makes the track see
        // exactly the elapsed time of the case.
        SetFloat(me, "mf_RampStart", Now() + dt - c.elapsed);
        RunFrames(1);
        EXPECT_FLOAT_EQ(PostParam(7), c.parameter7) << c.elapsed;
    }
    // The white fade was made once, in the second second.
    EXPECT_GE(GetInt(me, "mi_WhiteFadeId"), 0);
    EXPECT_EQ(AI_EvalFunc_GFXIntParamGet_C(me, 14, 25100), static_cast<int32_t>(0xffffffffu));
}

TEST_F(EndSequence, ModeTwoPlaysTheEndMovieThenFadesAndRestartsAtItsMap) {
    ASSERT_NO_FATAL_FAILURE(Build());
    SetInt(me, "mi_EndMode", 2);
    SetInt(me, "mk_EndMap", kThere);
    SetInt(me, "mi_PostEffectCountdown", 3);
    SetFloat(me, "mf_RampStart", Now());
    RunFrames(1);
    EXPECT_FLOAT_EQ(PostParam(7), 2.0f);
    RunFrames(1);
    EXPECT_EQ(GetInt(me, "mi_PostEffectCountdown"), 1);
    // By the time the countdown reads 1 the ramp start has been moved up to the present, so the
    // 2.4 s below count from here and not from the start set above.
    const float start = GetFloat(me, "mf_RampStart");
    EXPECT_FLOAT_EQ(start, Now());
    int frames = 0;
    // The movie request must come in the frame that ends the ramp and not before. The start going
    // negative marks that frame, and 300 frames, 5 s, bound the loop.
    while (GetFloat(me, "mf_RampStart") >= 0.0f && frames < 300) {
        EXPECT_STREQ(VIDEO_RequestedName(), "");
        RunFrames(1);
        ++frames;
    }
    EXPECT_NEAR(Now() - start, 2.4f, 1.5f / 60.0f);
    EXPECT_STREQ(VIDEO_RequestedName(), "e3_end.int");
    EXPECT_FLOAT_EQ(PostParam(5), 128.0f);
    EXPECT_FLOAT_EQ(PostParam(7), 4.0f);
    EXPECT_FLOAT_EQ(PostParam(0), 1.0f);
    // The black fade starts in the same frame.
    const float fade = GetFloat(me, "mf_BlackFadeStart");
    EXPECT_FLOAT_EQ(fade, Now());
    EXPECT_FLOAT_EQ(AI_EvalFunc_GFXFloatParamGet_C(me, 13, 25001), 100000.0f);
    EXPECT_EQ(GetInt(me, "mi_EndMode"), 2);
    // The frame count runs on from the loop above, so 400 bounds both together. Global stays on
    // its main track through the 0.5 s fade and switches to the restart after it.
    while (GetInt(me, "mi_EndMode") == 2 && frames < 400) {
        EXPECT_EQ(Track(2), &Global_trk_Main);
        RunFrames(1);
        ++frames;
    }
    EXPECT_NEAR(Now() - fade, 0.5f, 1.5f / 60.0f);
    EXPECT_EQ(GetInt(me, "mi_EndMode"), -1);
    EXPECT_EQ(GetInt(gs, "mk_CheckpointMap"), kThere);
    EXPECT_EQ(GetInt(gs, "mi_StartPoint"), -1);
    EXPECT_EQ(Track(2), &Global_trk_Restart);
    // Every frame still resets the input.
    HoldButton(5, true);
    RunFrames(2);
    EXPECT_EQ(GetFloat(me, "maf_ButtonPressTimes", 5), 0.0f);
    EXPECT_EQ(GetInt(me, "mi_ButtonClearPending"), 1);
}

TEST_F(EndSequence, ModeThreeEndsWithTheBlackFadeDone) {
    ASSERT_NO_FATAL_FAILURE(Build());
    RunFrames(180);
    SetInt(me, "mi_EndMode", 3);
    // Puts the ramp at its 2.4 s mark, so the next frame starts the black fade. The 180 frames
    // before it keep this start time above zero.
    SetFloat(me, "mf_RampStart", Now() - 2.4f);
    RunFrames(1);
    EXPECT_GE(GetFloat(me, "mf_BlackFadeStart"), 0.0f);
    EXPECT_STREQ(VIDEO_RequestedName(), "");
    // The 0.5 s fade takes 30 frames, and one more lets the track see that it is over. Mode three
    // then sets mi_EndFadeDone and stays on the main track, where mode two plays a movie and
    // restarts.
    RunFrames(31);
    EXPECT_EQ(GetInt(me, "mi_EndFadeDone"), 1);
    EXPECT_EQ(GetInt(me, "mi_EndMode"), -1);
    EXPECT_EQ(Track(2), &Global_trk_Main);
}

class PadTracking : public GlobalFlow {};

TEST_F(PadTracking, AFullDiagonalIsNegatedAndNormalisedTheCameraNot) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // The length of (0.8, 0.8) is about 1.13. The move stick is cut back to length 1, so each part
    // becomes 0.707 with its sign turned; the camera stick turns its sign too but keeps 1.13.
    SetStick(0, 0.8f, 0.8f);
    SetStick(1, 0.8f, 0.8f);
    RunFrames(2);
    const MATH_tdst_Vector move = GetVector(me, "mv_MoveStick", 0);
    EXPECT_NEAR(move.x, -std::sqrt(0.5f), 2e-3f);
    EXPECT_NEAR(move.y, -std::sqrt(0.5f), 2e-3f);
    EXPECT_FLOAT_EQ(GetFloat(me, "maf_StickMagnitude", 0), 1.0f);
    EXPECT_NEAR(GetFloat(me, "maf_CamMagnitude", 0), std::hypot(0.8f, 0.8f), 2e-3f);
    EXPECT_NEAR(GetVector(me, "mv_CamStick", 0).x, -0.8f, 2e-3f);
}

TEST_F(PadTracking, TheSettledStickFollowsOnlyAMoveAboveTheThreshold) {
    ASSERT_NO_FATAL_FAILURE(Build());
    SetStick(0, 0.5f, 0.0f);
    RunFrames(10);
    const MATH_tdst_Vector stick = GetVector(me, "mv_MoveStick", 0);
    const MATH_tdst_Vector settled = GetVector(me, "mav_SettledStick", 0);
    // Fatal on failure, because the offsets below are measured from a stick that has already
    // settled.
    ASSERT_FLOAT_EQ(settled.x, stick.x);
    // 0.0009 away: never settles.
    SetVector(me, "mav_SettledStick", {stick.x + 0.0009f, stick.y, stick.z}, 0);
    RunFrames(12);
    EXPECT_FLOAT_EQ(GetVector(me, "mav_SettledStick", 0).x, stick.x + 0.0009f);
    EXPECT_EQ(GetInt(me, "mi_StickMoving0"), 0);
    // 0.01 away: settles 0.05 s after the move began, with that frame's value.
    SetVector(me, "mav_SettledStick", {stick.x + 0.01f, stick.y, stick.z}, 0);
    RunFrames(1);
    EXPECT_EQ(GetInt(me, "mi_StickMoving0"), 1);
    const float began = GetFloat(me, "maf_MoveStartTime", 0);
    int frames = 0;
    while (GetInt(me, "mi_StickMoving0") == 1 && frames < 20) {
        EXPECT_FLOAT_EQ(GetVector(me, "mav_SettledStick", 0).x, stick.x + 0.01f);
        RunFrames(1);
        ++frames;
    }
    // The settling is noticed at the first frame at or after 0.05 s, so up to one and a half
    // frames more are allowed. The value given up is kept in mav_PrevSettledStick.
    EXPECT_GE(Now() - began, 0.05f);
    EXPECT_LT(Now() - began, 0.05f + 1.5f / 60.0f);
    EXPECT_FLOAT_EQ(GetVector(me, "mav_SettledStick", 0).x, stick.x);
    EXPECT_FLOAT_EQ(GetVector(me, "mav_PrevSettledStick", 0).x, stick.x + 0.01f);
}

TEST_F(PadTracking, AButtonHeldThroughAResetGivesNoPressTime) {
    ASSERT_NO_FATAL_FAILURE(Build());
    auto press_time = [&](int32_t pad, int32_t button) {
        // Starts at -1, so a 0 returned is one the function wrote.
        float t = -1.0f;
        Global_fn_fGetButtonPressTime(me, &t, pad, button);
        return t;
    };
    HoldButton(5, true);
    RunFrames(1);
    const float pressed = press_time(0, 5);
    EXPECT_FLOAT_EQ(pressed, Now());
    // The reset wipes the press time while the button is still down. The clear stays pending until
    // the button is let go, so the old hold is not taken for a new press, and the next real press
    // is timed again.
    Global_fn_ResetInputState(me);
    EXPECT_EQ(press_time(0, 5), 0.0f);
    RunFrames(3);
    EXPECT_EQ(press_time(0, 5), 0.0f);
    EXPECT_EQ(GetInt(me, "mi_ButtonClearPending"), 1);
    HoldButton(5, false);
    RunFrames(2);
    EXPECT_EQ(GetInt(me, "mi_ButtonClearPending"), 0);
    HoldButton(5, true);
    RunFrames(1);
    EXPECT_FLOAT_EQ(press_time(0, 5), Now());
    // Out of the table: 0, and a button above 15 is reported.
    struct Case {
        int32_t pad, button;
        bool reported;
    };
    // All four give 0, but only a button past the end of the table is reported; a negative button
    // or a pad outside the table is passed over in silence.
    for (const Case c : {Case{0, 16, true}, Case{2, 5, false}, Case{-1, 5, false}, Case{0, -1, false}}) {
        g_errors.clear();
        EXPECT_EQ(press_time(c.pad, c.button), 0.0f) << c.pad << " " << c.button;
        EXPECT_EQ(g_errors.size(), c.reported ? 1u : 0u);
    }
}

TEST_F(PadTracking, DebugChordsNeedTheGameStatesSwitch) {
    struct Case {
        int32_t debug;
        int32_t director;
        int button;
        int32_t bits;
    };
    // The first and last cases use the same button: with the director's mi_ActionBlock at 1 it
    // gives 0x10, at 0 it gives nothing. Buttons 0 and 2 give 0x08 and 0x20 with the block at 0.
    const Case cases[] = {
        {1, 1, 3, 0x10}, {0, 1, 0, 0x00}, {1, 0, 0, 0x08}, {1, 0, 2, 0x20}, {1, 0, 3, 0x00},
    };
    ASSERT_NO_FATAL_FAILURE(Build());
    for (const Case& c : cases) {
        Reset();
        SetInt(Object("Director"), "mi_ActionBlock", c.director);
        SetInt(gs, "mb_DebugKeys", c.debug);
        // The two held buttons are down a frame before the third, so the third button's press is
        // what completes the chord.
        HoldButton(11, true);
        HoldButton(7, true);
        RunFrames(1);
        HoldButton(c.button, true);
        RunFrames(1);
        EXPECT_EQ(GetInt(me, "mi_DebugBits"), c.bits) << c.debug << " " << c.button;
        int32_t out = -1;
        // 0x38 is the three chord bits together, so a case that expects no bit checks all of them
        // at once.
        Global_fn_bTestDebugFlags(me, &out, c.bits ? c.bits : 0x38);
        EXPECT_EQ(out, c.bits ? 1 : 0);
        if (c.bits == 0x10) {
            // The variable is read as an integer in spite of its prefix. The expected value is the
            // script time plus 500000000, rounded: at 2.3 s it is 500000002.
            EXPECT_EQ(GetInt(player_, "mf_TimeStrikeStart"), static_cast<int32_t>(std::lround(Now() + 500000000.0)));
        }
    }
}

class GroundParticles : public GlobalFlow {
protected:
    // A generator without a particle instance counts as 0. Systems add up from case to case, so
    // callers compare counts taken before and after a call.
    uint32_t Systems(uint32_t key) const {
        const ParticleInstance* inst = PART_GetInstance(Object(key));
        return inst ? inst->ul_NbSystems : 0u;
    }
};

TEST_F(GroundParticles, TheMaterialsIndexPicksTheGenerators) {
    const uint32_t all[] = {0x2e004f22u, 0x2e004f59u, 0x2e005831u, 0x2e005836u, 0x2e0104fbu, 0x2e004f2du};
    struct Case {
        int32_t type, word;
        std::vector<uint32_t> emitting;
        const char* report;
    };
    // Type 0 goes by the low four bits of the word: 0x21 emits as index 1, while 0x30 has index 0
    // and emits nothing. Type 1 goes by the high four bits, so 0x40 is index 4. An index with no
    // entry is reported. A word of 0 ends the call before the type is looked at, so type 4 is
    // reported with 0x02 but not with 0x00.
    const Case cases[] = {
        {0, 0x02, {0x2e004f59u, 0x2e004f22u}, nullptr},
        {0, 0x21, {0x2e004f22u}, nullptr},
        {1, 0x40, {0x2e005831u, 0x2e005836u}, nullptr},
        {1, 0x10, {0x2e004f22u}, nullptr},
        {2, 0x01, {0x2e0104fbu}, nullptr},
        {3, 0x05, {0x2e004f2du}, nullptr},
        {1, 0x70, {}, "Global->fn_GenerateEnvironmentParticles : Invalid WeaponHit index set in material"},
        {0, 0x06, {}, "Global->fn_GenerateEnvironmentParticles : Invalid FootStep index set in material"},
        {2, 0x0F, {}, "Global->fn_GenerateEnvironmentParticles : Invalid FootStep index set in material"},
        {4, 0x02, {}, "Global->fn_GenerateFootStepParticles() : Invalid particle type."},
        {0, 0x30, {}, nullptr},
        {0, 0x00, {}, nullptr},
        {4, 0x00, {}, nullptr},
    };
    ASSERT_NO_FATAL_FAILURE(Build(true));
    const MATH_tdst_Vector at{1.0f, 2.0f, 0.0f}, up{0.0f, 0.0f, 1.0f};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.word);
        std::vector<uint32_t> before;
        for (uint32_t k : all) before.push_back(Systems(k));
        g_errors.clear();
        Global_fn_GenerateFootStepParticles(me, c.type, c.word, &at, &up);
        // All six generators are checked in every case, so one that emits by mistake is caught as
        // well as one that stays still.
        for (size_t i = 0; i < std::size(all); ++i) {
            const bool expected = std::find(c.emitting.begin(), c.emitting.end(), all[i]) != c.emitting.end();
            EXPECT_EQ(Systems(all[i]) - before[i], expected ? 1u : 0u) << std::hex << all[i];
        }
        // The whole list is compared, which also rules out a second report or one in a case that
        // should be silent.
        EXPECT_EQ(g_errors, c.report ? std::vector<std::string>{c.report} : std::vector<std::string>{});
    }
}

}  // namespace
