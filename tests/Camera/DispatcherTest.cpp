// The camera's mode dispatcher: which functions it leaves on tracks 2 and 3
// and which flags it raises, by the mode asked for, the mode running, the
// current zone's type and what track 2 ran.

#include "CameraFixture.h"

namespace {

using camtest::CameraTest;

// Checks which function the dispatcher puts on a track for a requested mode, and which flags it
// raises on the way. Most of the cases are rows of one table that set up the modes, zone,
// cinematic and tracks, call Camera_fn_UpdateMode once and compare the outcome. The remaining
// tests cover the track argument, the attack sequence dropped by hold mode and the script context.
// Camera_fn_RequestMode stores the mode and has it started on track 2 within the same call.
constexpr uint32_t kZone = Camera_C_Key_ZoneCamera, kFree = Camera_C_Key_FreecamZone, kOrbit = Camera_C_Key_OrbitCamera,
                   kFly = Camera_C_Key_DebugFlyCamera, kHold = Camera_C_Key_Hold, kCombat = Camera_C_Key_CombatOrbit,
                   kSwitcher = Camera_C_Key_ZoneSwitcher;

TEST_F(CameraTest, DispatcherStartsTheRequestedMode) {
    ASSERT_NO_FATAL_FAILURE(LoadWorld(2));
    const struct {
        const char* what;
        int requested, current;
        // In mode 1 the type decides the function: 4 gives the free camera, while 2 or no zone
        // gives the zone camera. Modes 2 to 4 start their own function whatever the zone is.
        int zone_type;     // of the current zone; 0: no current zone
        uint32_t track2;   // what track 2 runs before
        // Counts when mode 1 follows the hold. Exit 0 raises the restart flag; exit 1 raises
        // mi_Replace for a type-4 zone and neither flag for a type-2 zone. A skipped cinematic
        // restarts even with exit 1.
        int exit_mode;     // of the cinematic the manager holds
        int skipped;       // the cinematic was skipped
        uint32_t expect2;  // track 2 after (0: cleared)
        // Mode 1 keeps the switcher, and so do requests that start nothing, for the running mode
        // or an unknown one. Modes 0, 2, 3 and 4 clear it.
        bool track3_kept;  // the zone switcher stays on track 3
        int restart, replace, resume, mode2, current_after;
    } cases[] = {
        {"mode 0 clears both", 0, 1, 0, kZone, 0, 0, 0, false, 0, 0, 0, 0, 0},
        {"zone camera without zone", 1, 0, 0, kOrbit, 0, 0, kZone, true, 0, 0, 0, 0, 1},
        {"zone camera after a cinematic, exit 0", 1, 4, 2, kHold, 0, 0, kZone, true, 1, 0, 0, 0, 1},
        {"zone camera after a cinematic, exit 1", 1, 4, 2, kHold, 1, 0, kZone, true, 0, 0, 0, 0, 1},
        {"no zone after a cinematic, exit 0", 1, 4, 0, kHold, 0, 0, kZone, true, 1, 0, 0, 0, 1},
        {"freecam after a cinematic, exit 0", 1, 4, 4, kHold, 0, 0, kFree, true, 1, 0, 0, 0, 1},
        {"freecam after a cinematic, exit 1", 1, 4, 4, kHold, 1, 0, kFree, true, 0, 1, 0, 0, 1},
        {"freecam after a skipped cinematic", 1, 4, 4, kHold, 1, 1, kFree, true, 1, 0, 0, 0, 1},
        {"freecam back from the combat orbit", 1, 2, 4, kCombat, 0, 0, kFree, true, 0, 1, 1, 0, 1},
        {"freecam from the orbit camera", 1, 2, 4, kOrbit, 0, 0, kFree, true, 0, 0, 0, 0, 1},
        {"orbit camera", 2, 1, 2, kZone, 0, 0, kOrbit, false, 0, 0, 0, 1, 2},
        {"fly camera", 3, 1, 2, kZone, 0, 0, kFly, false, 0, 0, 0, 0, 3},
        {"hold mode", 4, 1, 4, kFree, 0, 0, kHold, false, 0, 0, 0, 0, 4},
        {"the running mode", 2, 2, 2, kCombat, 0, 0, kCombat, true, 0, 0, 0, 0, 2},
        {"an unknown mode", 9, 1, 2, kZone, 0, 0, kZone, true, 0, 0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TestRecorder_Reset();
        SetInt(camera, "mi_RequestedMode", c.requested);
        SetInt(camera, "mi_CurrentMode", c.current);
        SetInt(zone[0], "mi_ZoneType", c.zone_type);
        SetObject(camera, "mk_CurrentZone", c.zone_type ? zone[0] : nullptr);
        SetObject(manager_object, "mk_Cinematic", cinematic);
        SetInt(cinematic, "mi_CameraExitMode", c.exit_mode);
        SetInt(cinematic, "mi_Skipped", c.skipped);
        // Two rows ask for the free camera with mode 2 current and differ only in this track:
        // coming from the combat orbit raises mi_Replace and mi_ResumeFromFree, coming from the
        // orbit camera raises neither.
        GiveTrack(camera, 2, c.track2);
        GiveTrack(camera, 3, kSwitcher);
        // The restart flag starts raised only where the case clears it.
        const bool restart_cleared = c.track2 == kCombat && c.zone_type == 4 && c.requested == 1;
        SetInt(camera, "mi_ModeRestart", restart_cleared ? 1 : 0);
        for (const char* flag : {"mi_Replace", "mi_ResumeFromFree", "mi_Mode2Entered"}) SetInt(camera, flag, 0);

        Camera_fn_UpdateMode(camera, 2);

        EXPECT_EQ(TrackOf(camera, 2), c.expect2 ? Fn(c.expect2) : nullptr);
        EXPECT_EQ(TrackOf(camera, 3), c.track3_kept ? Fn(kSwitcher) : nullptr);
        EXPECT_EQ(GetInt(camera, "mi_ModeRestart"), c.restart);
        EXPECT_EQ(GetInt(camera, "mi_Replace"), c.replace);
        EXPECT_EQ(GetInt(camera, "mi_ResumeFromFree"), c.resume);
        EXPECT_EQ(GetInt(camera, "mi_Mode2Entered"), c.mode2);
        EXPECT_EQ(GetInt(camera, "mi_CurrentMode"), c.current_after);
    }
}

TEST_F(CameraTest, DispatcherTakesTheTrackItIsGiven) {
    ASSERT_NO_FATAL_FAILURE(LoadWorld(1));
    SetInt(camera, "mi_RequestedMode", 3);
    GiveTrack(camera, 2, kZone);
    // Track 4 is used because the other tests all work on track 2, where a fixed track number
    // would go unnoticed.
    Camera_fn_UpdateMode(camera, 4);
    EXPECT_EQ(TrackOf(camera, 4), Fn(kFly));
    EXPECT_EQ(TrackOf(camera, 2), Fn(kZone));
}

TEST_F(CameraTest, HoldModeDropsARunningAttackSequence) {
    ASSERT_NO_FATAL_FAILURE(LoadWorld(1));
    for (int running : {0, 1}) {
        SCOPED_TRACE(running);
        // The first pass leaves mode 4 running. Without this reset the second would ask for the
        // mode already running, which starts nothing in the table above.
        SetInt(camera, "mi_CurrentMode", 1);
        SetInt(camera, "mi_SequenceRequest", running);
        SetInt(camera, "mi_SequencePhase", 2);
        Camera_fn_RequestMode(camera, 4);
        EXPECT_EQ(GetInt(camera, "mi_RequestedMode"), 4);
        EXPECT_EQ(GetInt(camera, "mi_CurrentMode"), 4);
        EXPECT_EQ(GetInt(camera, "mi_SequenceRequest"), 0);
        // The phase is cleared only along with a running sequence; with no request, the 2 stays as
        // it was.
        EXPECT_EQ(GetInt(camera, "mi_SequencePhase"), running ? 0 : 2);
        EXPECT_EQ(TrackOf(camera, 2), Fn(kHold));
    }
}

TEST_F(CameraTest, DispatcherLeavesTheContextAsItWas) {
    ASSERT_NO_FATAL_FAILURE(LoadWorld(1));
    // These differ from the camera the call works on, so a context that was switched and not put
    // back would show. The track check at the end proves that the mode was really started.
    AI_gpst_CurrentGameObject = AI_gpst_TargetGameObject = other;
    AI_gpst_CurrentInstance = AI_gpst_TargetInstance = nullptr;
    Camera_fn_RequestMode(camera, 2);
    EXPECT_EQ(AI_gpst_CurrentGameObject, other);
    EXPECT_EQ(AI_gpst_TargetGameObject, other);
    EXPECT_EQ(AI_gpst_CurrentInstance, nullptr);
    EXPECT_EQ(TrackOf(camera, 2), Fn(kOrbit));
}

}  // namespace
