// The rewind manager's lock: setting, raising, the locked answer with the
// actor director's fallback, and the per-frame count-down of its track.

#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/VCR_Manager.h"
#include "GameScripts/GameFlow/VCR_ManagerLayout.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "fixtures/ScriptModelFixture.h"

namespace {

using scriptmodel::ModelObject;
using scriptmodel::ScriptModelTest;

constexpr uint32_t kDirectorKey = 0x08002717u;

// The engine's error hook is a plain function pointer and carries no object, so the texts are
// gathered in a global that Build empties.
std::vector<std::string> g_errors;
void Watch(const char* text) { g_errors.emplace_back(text); }

// Sets up the rewind manager beside an actor director, whose mi_ActionBlock gives the answer when
// the lock does not. It also provides the recorder, whose stored time shows whether a lock emptied
// the record.
class RewindLock : public ScriptModelTest {
protected:
    void Build(bool counting) {
        ModelObject vcr;
        vcr.name = "Rewind";
        vcr.layout = "VCR_Manager";
        vcr.key = VCR_Manager_C_ObjectKey;
        // Without this track the lock keeps the value a test gives it, however long the test
        // takes.
        if (counting) vcr.tracks[4] = VCR_Manager_C_Key_trk_UpdateLock;
        Add(vcr);
        {
            ModelObject director;
            director.name = "Director";
            director.layout = "ActorDirector";
            director.position = {0.0f, 10.0f, 0.0f};
            director.key = kDirectorKey;
            Add(director);
        }
        Load();
        me = Object(VCR_Manager_C_ObjectKey);
        // The recorder is global and may already exist. Only one created here is destroyed in
        // TearDown, so a recorder owned elsewhere survives.
        if (!EventTrackPlayerManager::Exists()) {
            EventTrackPlayerManager::Create();
            created_recorder_ = true;
        }
        g_errors.clear();
        // Hooked up after Load, so messages from loading are not counted.
        AI_gpfn_DiagErrorWatch = Watch;
    }
    void TearDown() override {
        // Unhooked first, so that errors raised while the model is torn down no longer reach
        // g_errors.
        AI_gpfn_DiagErrorWatch = nullptr;
        if (created_recorder_) EventTrackPlayerManager::Destroy();
        ScriptModelTest::TearDown();
    }
    int32_t Locked() {
        // Neither 0 nor 1, so an answer that was never written shows up.
        int32_t locked = -7;
        VCR_Manager_fn_bIsRewindLocked(me, &locked);
        return locked;
    }
    // The recorder's stored time, in microseconds.
    static int64_t& Stored() { return EventTrackPlayerManager_gpst->ll_StoredTime; }
    OBJ_tdst_GameObject* me = nullptr;
    bool created_recorder_ = false;
};

// Any amount well above 0 would do, as the tests only ask whether it was kept or emptied.
constexpr int64_t kFiveSeconds = 5000000;

// The limit itself does not lock: 0.2 with the director at 0 answers 0, while 0.25 answers 1. At
// 0.15 the answer follows the director both ways.
TEST_F(RewindLock, TheAnswerIsLockedOnlyAboveAFifthOfASecondElseTheDirectors) {
    Build(false);
    struct Case {
        float lock;
        int director;
        int locked;
    };
    // Above a fifth of a second the lock answers whatever the director says.
    const Case cases[] = {
        {20.0f, 0, 1}, {0.25f, 0, 1}, {0.2f, 0, 0}, {0.15f, 0, 0}, {0.15f, 1, 1}, {0.0f, 1, 1}, {-3.0f, 0, 0},
    };
    for (const Case& c : cases) {
        SetInt(Object(kDirectorKey), "mi_ActionBlock", c.director);
        SetFloat(me, "mf_RewindLock", c.lock);
        EXPECT_EQ(Locked(), c.locked) << c.lock << " " << c.director;
    }
}

// Setting replaces the lock even with a shorter one, 20 becoming 3. A negative value is reported
// but still stored.
TEST_F(RewindLock, SettingStoresAnyValueAndReportsANegativeOne) {
    Build(false);
    struct Case {
        float before, value;
        bool reported;
    };
    const Case cases[] = {{0.0f, 20.0f, false}, {20.0f, 3.0f, false}, {5.0f, 0.0f, false}, {5.0f, -1.0f, true}};
    for (const Case& c : cases) {
        // Emptied for each case, so the comparison below demands exactly one message or none.
        g_errors.clear();
        SetFloat(me, "mf_RewindLock", c.before);
        VCR_Manager_fn_SetRewindLock(me, c.value);
        EXPECT_FLOAT_EQ(GetFloat(me, "mf_RewindLock"), c.value) << c.before << " " << c.value;
        EXPECT_EQ(g_errors, c.reported ? std::vector<std::string>{"AI VCR Error: NO Negative time available"}
                                       : std::vector<std::string>{})
            << c.value;
    }
    // A negative lock is no lock.
    SetInt(Object(kDirectorKey), "mi_ActionBlock", 0);
    EXPECT_EQ(Locked(), 0);
}

// Only a strictly longer lock is taken, and only then is the record emptied: raising 5 to 20
// clears it, while 5 raised by 5 changes nothing.
TEST_F(RewindLock, RaisingKeepsTheLongerLockAndIgnoresZero) {
    Build(false);
    struct Case {
        float before, raise, after;
        bool emptied;
    };
    const Case cases[] = {
        {20.0f, 5.0f, 20.0f, false}, {5.0f, 20.0f, 20.0f, true}, {5.0f, 0.0f, 5.0f, false},
        {5.0f, 5.0f, 5.0f, false},   {-1.0f, 3.0f, 3.0f, true},  {0.0f, -2.0f, 0.0f, false},
    };
    for (const Case& c : cases) {
        SetFloat(me, "mf_RewindLock", c.before);
        // Refilled each time, because an earlier case may have set it to 0.
        Stored() = kFiveSeconds;
        VCR_Manager_fn_RaiseRewindLock(me, c.raise);
        EXPECT_FLOAT_EQ(GetFloat(me, "mf_RewindLock"), c.after) << c.before << " raised by " << c.raise;
        EXPECT_EQ(Stored(), c.emptied ? 0 : kFiveSeconds) << c.before << " raised by " << c.raise;
    }
}

TEST_F(RewindLock, TheTrackCountsTheLockDownByTheFrameTimeAndStopsAtZero) {
    Build(true);
    RunFrames(2);
    VCR_Manager_fn_SetRewindLock(me, 0.15f);
    EXPECT_EQ(GetFloat(me, "mf_RewindLock"), 0.15f);
    RunFrames(2);
    Stored() = kFiveSeconds;
    RunFrames(1);
    // The bound is 100000 microseconds, not 0, which leaves room for time recorded within the
    // frame itself.
    EXPECT_LT(Stored(), kFiveSeconds / 50) << "emptied while the lock runs";
    // Three frames have run since the lock was set, so 0.15 - 0.05 = 0.1 is left.
    EXPECT_NEAR(GetFloat(me, "mf_RewindLock"), 0.15f - 3.0f / 60.0f, 1e-4);
    SetInt(Object(kDirectorKey), "mi_ActionBlock", 0);
    EXPECT_EQ(Locked(), 0) << "the last fifth of a second already allows a rewind";
    // The remaining 0.1 s is used up after about 6 frames, so 10 run well past the end.
    RunFrames(10);
    EXPECT_EQ(GetFloat(me, "mf_RewindLock"), 0.0f) << "never below 0";
    Stored() = kFiveSeconds;
    RunFrames(1);
    // At least, not equal, since the recorder may add time of its own during the frame.
    EXPECT_GE(Stored(), kFiveSeconds) << "no lock: the record is kept";
    // A negative lock is left as it is.
    SetFloat(me, "mf_RewindLock", -1.0f);
    RunFrames(2);
    EXPECT_EQ(GetFloat(me, "mf_RewindLock"), -1.0f);
}

// The plain object sits under the manager's own key but lacks its variables. Build is not used, so
// me stays null and the object is fetched here.
TEST_F(RewindLock, AnObjectWithoutTheManagersVariablesIsLeftAlone) {
    AddPlain("Plain", {2.0f, 0.0f, 0.0f}, VCR_Manager_C_ObjectKey);
    {
        ModelObject director;
        director.name = "Director";
        director.layout = "ActorDirector";
        director.position = {0.0f, 10.0f, 0.0f};
        director.key = kDirectorKey;
        Add(director);
    }
    Load();
    OBJ_tdst_GameObject* plain = Object(VCR_Manager_C_ObjectKey);
    // A lock of 20 would answer 1 whatever the director says, so the 0 at the end shows that
    // nothing was stored.
    VCR_Manager_fn_SetRewindLock(plain, 20.0f);
    VCR_Manager_fn_RaiseRewindLock(plain, 20.0f);
    VCR_Manager_fn_UpdateRewindLock(plain);
    SetInt(Object(kDirectorKey), "mi_ActionBlock", 1);
    int32_t locked = -7;
    VCR_Manager_fn_bIsRewindLocked(plain, &locked);
    EXPECT_EQ(locked, 1) << "the director's answer";
    SetInt(Object(kDirectorKey), "mi_ActionBlock", 0);
    // The variable still holds 1 from the call before, so reading 0 proves that the answer was
    // written again.
    VCR_Manager_fn_bIsRewindLocked(plain, &locked);
    EXPECT_EQ(locked, 0);
}

}  // namespace
