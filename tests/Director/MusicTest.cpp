// The director's combat music: when it starts, how long it lasts after the
// fight, the hold and the two early ends, and the resync.

#include <vector>

#include <gtest/gtest.h>

#include "Director/DirectorFixture.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Director/ActorDirectorLayout.h"
#include "GameScripts/Director/CombatMusic.h"
#include "GameScripts/Enemies/EnemyBrainStatus.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

namespace {

using directortest::DirectorTest;

// A flying creature of the family's model: it wants the fight music while
// the zone it attacks for (+0x194) sees the hero inside its trigger volume.
const AI_tdst_LayoutVar kBirdVars[] = {
    {"mi_State", 0x48, AI_LayoutType::Int},
    {"mo_Zone", 0x194, AI_LayoutType::Object},
};
const AI_tdst_ModelLayout kBirdLayout = {"BirdProbe", 0x33000908u, 0x200, kBirdVars};
// The null entry ends the list; nothing else tells its length.
const AI_tdst_ModelLayout* const kLayouts[] = {&kBirdLayout, nullptr};

// The music watch is a plain function pointer and cannot reach the fixture, so the states go into
// this static list. It holds them in the order played until a test or SetUp clears it.
std::vector<int32_t>& Played() {
    static std::vector<int32_t> played;
    return played;
}

// Adds a hero, a bird and the bird's zone to the director's world. The bird sits in an enemy slot
// of the director and wants music while its zone is enabled with the hero inside, so switching the
// zone on and off is how the tests begin and end a fight.
class Music : public DirectorTest {
protected:
    void SetUp() override {
        // Set before the world is built, because the Bird below is made from this layout; TearDown
        // takes it back once the world is gone.
        AI_gppst_TestModelLayouts = kLayouts;
        DirectorTest::SetUp();
        scriptmodel::ModelObject h;
        h.name = "Hero";
        h.layout = "Tarvo";
        more.push_back(h);
        scriptmodel::ModelObject b;
        b.name = "Bird";
        b.layout = "BirdProbe";
        b.position = {3.0f, 0.0f, 2.0f};
        more.push_back(b);
        scriptmodel::ModelObject z;
        z.name = "Zone";
        z.layout = "DrellBirdZone";
        z.position = {-6.0f, 0.0f, 0.0f};
        more.push_back(z);
        // The zone's trigger volume, about the hero.
        AddManifest("[object 0x0B1E0900]\nworld = 0x0B100003\nname = \"Volume\"\nidentity = BaseObject\n"
                    "position = 0 0 0\nbox = -1 -1 -1 1 1 1\n");
        // The objects and the volume have to be handed over before this call, and Object can find
        // them only after it.
        Build();
        hero = Object("Hero");
        bird = Object("Bird");
        AI_EvalFunc_AIMainActorSet_C(hero, 0);
        // The second argument names the bits to set, the third those to clear. Bit 0x40000 marks
        // the actor as active.
        AI_EvalFunc_OBJStatusFlagsSet_C(bird, 0x40000, 0);
        SetObject(director, "mk_Enemy3", bird);
        // A counted fight is one of the conditions for the music, so tests that say nothing about
        // it start from a fight already going on.
        SetInt(director, "mi_FightCount", 1);
        zone = Object("Zone");
        SetObject(zone, "mao_Volumes", Object(0x0B1E0900u), 0);
        SetObject(zone, "mo_Watched", hero);
        SetObject(bird, "mo_Zone", zone);
        Played().clear();
        ActorDirector_gpfn_MusicStateWatch = [](int32_t state) { Played().push_back(state); };
    }
    void TearDown() override {
        ActorDirector_gpfn_MusicStateWatch = nullptr;
        // The main actor is global state and has to be released before the world that owns the
        // hero is torn down.
        AI_EvalFunc_AIMainActorSet_C(nullptr, 0);
        DirectorTest::TearDown();
        AI_gppst_TestModelLayouts = nullptr;
    }
    // The hero stands in the zone's volume; the zone is on or off.
    void Engaged(bool on) { SetInt(zone, "mb_Enabled", on ? 1 : 0); }
    // Frames of the director's music update, each after a frame of the clock.
    void Update(int frames) {
        // The clock goes first, so each update sees a time later than the one before. Sixty passes
        // make one second, which is how the frame counts in the tests turn into seconds.
        for (int i = 0; i < frames; ++i) {
            RunFrames(1);
            ActorDirector_fn_UpdateCombatMusic(director);
        }
    }
    // Frames until the music stops (or `limit`); the seconds they took.
    double UntilStopped(int limit) {
        const double from = Seconds();
        // At the limit the loop gives up and returns the time spent so far. With 1200 frames that
        // is about 20 s, outside the bounds the callers check, so music that never stops fails the
        // test.
        for (int i = 0; i < limit && GetInt(director, "mi_MusicRunning"); ++i) Update(1);
        return Seconds() - from;
    }
    OBJ_tdst_GameObject* hero = nullptr;
    OBJ_tdst_GameObject* bird = nullptr;
    OBJ_tdst_GameObject* zone = nullptr;
};

TEST_F(Music, StartsForAnEngagedEnemyOfAFightOnlyWhereTheHeroMayFight) {
    struct Case {
        const char* what;
        int32_t fight, cell;
        bool engaged, cinematic, starts;
    };
    // The first case meets all conditions and the others each change one thing. The two cell cases
    // show that the bits count together: 0x18 prevents the start, 0x10 alone does not.
    const Case cases[] = {
        {"an engaged enemy in a fight", 1, 0, true, false, true},
        {"nobody engaged", 1, 0, false, false, false},
        {"no fight counted", 0, 0, true, false, false},
        {"a cell with both bits 0x18", 1, 0x18, true, false, false},
        {"a cell with one of them", 1, 0x10, true, false, true},
        {"a cinematic", 1, 0, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Running music would not be started again, so a case that follows a successful start
        // needs both the state and its saved copy reset.
        SetInt(director, "mi_MusicRunning", 0);
        SetInt(director, "mi_MusicFlag", 0);
        SetInt(director, "mi_FightCount", c.fight);
        SetInt(director, "mi_TargetCellValue0", c.cell);
        SetInt(Object(Global_C_ObjectKey), "mi_CinematicCount", c.cinematic ? 1 : 0);
        Engaged(c.engaged);
        Played().clear();
        Update(1);
        EXPECT_EQ(Played(), c.starts ? std::vector<int32_t>{3} : std::vector<int32_t>{});
        EXPECT_EQ(GetInt(director, "mi_MusicRunning"), c.starts ? 1 : 0);
        EXPECT_EQ(GetInt(director, "mi_MusicFlag"), c.starts ? 1 : 0) << "the saved copy goes with it";
    }
    // The last case leaves a cinematic counted on the global object; it is taken back here.
    SetInt(Object(Global_C_ObjectKey), "mi_CinematicCount", 0);
}

TEST_F(Music, AnUnavailableHeroOrADeadEnemyStartsNothing) {
    Engaged(true);
    // The zone stays on, so the hero's missing life is the only thing that can prevent the start.
    SetInt(hero, "mi_Life", 0);
    Update(1);
    EXPECT_TRUE(Played().empty());
    SetInt(hero, "mi_Life", 100);
    // The enemy brain answers for itself: a dead one wants no music.
    SetObject(director, "mk_Enemy3", nullptr);
    // The bird has left its slot, which leaves the brain as the only enemy. The brain has the hero
    // as its target, so being dead is what must silence it.
    SetObject(director, "mk_Enemy0", brain_);
    AI_EvalFunc_OBJStatusFlagsSet_C(brain_, 0x40000, 0);
    SetObject(brain_, "mo_Target", hero);
    SetInt(brain_, "mi_LayoutSlot", 0);
    SetInt(brain_, "mb_Dead", 1);
    int32_t wants = -1;
    EnemyBrain_fn_bWantsCombatMusic(brain_, &wants);
    EXPECT_EQ(wants, 0);
    // The query alone is not enough: the update must come to the same result when it goes through
    // the director's slots.
    Update(1);
    EXPECT_TRUE(Played().empty());
}

TEST_F(Music, EndsTenQuietSecondsAfterTheFightAndNeverBeforeTenSecondsOfMusic) {
    struct Case {
        const char* what;
        int fight_frames;
        double quiet_at_least, quiet_at_most;
    };
    // A 3 s fight: the music still plays at 10 s from its start, the calm
    // timer too needs its 10 s. A 15 s fight: 10 s of calm after it.
    const Case cases[] = {
        {"a short fight", 180, 10.0, 10.05},
        {"a long fight", 900, 10.0, 10.05},
    };
    // At 60 frames a second the fights last 3 s and 15 s. The short one ends after about 13 s of
    // music and the long one after about 25 s, so in both it is the calm that decides.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Engaged(true);
        Played().clear();
        Update(1);
        ASSERT_EQ(Played(), std::vector<int32_t>{3});
        Update(c.fight_frames);
        Engaged(false);
        const double quiet = UntilStopped(1200);
        EXPECT_GE(quiet, c.quiet_at_least);
        // The margin of 0.05 s is three frames.
        EXPECT_LE(quiet, c.quiet_at_most);
        EXPECT_EQ(Played(), (std::vector<int32_t>{3, 0}));
        // Zero stands for a calm timer that is not running. A stamp left over from this fight
        // would make the next calm look older than it is.
        EXPECT_EQ(GetFloat(director, "mf_CalmStart"), 0.0f);
        EXPECT_EQ(GetInt(director, "mi_MusicFlag"), 0);
    }
}

TEST_F(Music, TheCalmTimerStandsStillWhileACinematicRuns) {
    Engaged(true);
    // Ten seconds of fight satisfy the minimum length of the music, so that only the calm timer is
    // measured from here on.
    Update(600);
    Engaged(false);
    Update(60);  // a second of calm
    SetInt(Object(Global_C_ObjectKey), "mi_CinematicCount", 1);
    Update(300);  // five seconds of cinematic: no calm time
    SetInt(Object(Global_C_ObjectKey), "mi_CinematicCount", 0);
    const double rest = UntilStopped(1200);
    // One of the ten calm seconds has passed before the cinematic, which leaves 9. If the
    // cinematic's five seconds counted, only 4 would be left.
    EXPECT_GT(rest, 8.9);
    EXPECT_LT(rest, 9.1);
}

TEST_F(Music, HeldMusicEndsOnlyForTheMenuWithStateFive) {
    Engaged(true);
    Update(1);
    ActorDirector_fn_SetMusicHold(director);
    Engaged(false);
    // The quiet time is well past the ten seconds that would end music without a hold.
    Update(1500);
    EXPECT_EQ(GetInt(director, "mi_MusicRunning"), 1) << "25 quiet seconds";
    int32_t ended = -1;
    ActorDirector_fn_bEndCombatMusic(director, &ended);
    EXPECT_EQ(ended, 1);
    EXPECT_EQ(Played(), (std::vector<int32_t>{3, 5}));
    EXPECT_EQ(GetInt(director, "mi_MusicHold"), 0);
    // The result tells whether this very call ended the music, so a second call gives 0 and plays
    // nothing.
    ActorDirector_fn_bEndCombatMusic(director, &ended);
    EXPECT_EQ(ended, 0) << "nothing runs any more";
    // Running but not held: the menu leaves it.
    Engaged(true);
    Update(1);
    // Without the hold the call changes nothing; such music is left to the calm timer.
    ActorDirector_fn_bEndCombatMusic(director, &ended);
    EXPECT_EQ(ended, 0);
    EXPECT_EQ(GetInt(director, "mi_MusicRunning"), 1);
}

TEST_F(Music, ASpawnersEndRequestEndsItAtTheNextUpdateWithStateFour) {
    Engaged(true);
    Update(1);
    ActorDirector_fn_SetMusicHold(director);
    // The request only sets a flag, and the music still runs on the next line. The update carries
    // it out, and neither the hold nor the enemy that is still engaged stops it.
    ActorDirector_fn_RequestCombatMusicEnd(director);
    EXPECT_EQ(GetInt(director, "mi_MusicRunning"), 1);
    Update(1);
    EXPECT_EQ(Played(), (std::vector<int32_t>{3, 4}));
    EXPECT_EQ(GetInt(director, "mi_MusicEndRequest"), 0);
    EXPECT_EQ(GetInt(director, "mi_MusicHold"), 0);
    // A request while nothing runs is kept for no one: the next start clears it.
    ActorDirector_fn_RequestCombatMusicEnd(director);
    Update(1);
    // The zone is still on, so the music starts again at once. A request that survived this start
    // would end the new music at the following update.
    EXPECT_EQ(Played(), (std::vector<int32_t>{3, 4, 3}));
    EXPECT_EQ(GetInt(director, "mi_MusicEndRequest"), 0);
}

TEST_F(Music, TheResyncPlaysWhatTheSavedFlagSaysAndClearsTheSlotsAttackData) {
    struct Case {
        int32_t running, saved;
        std::vector<int32_t> played;
    };
    // Only a difference between the two values plays anything: 3 when the saved flag asks for
    // music that is not running, 0 when music runs that the flag does not know.
    const Case cases[] = {
        {0, 1, {3}},
        {1, 0, {0}},
        {1, 1, {}},
        {0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "running " << c.running << ", saved " << c.saved);
        SetInt(director, "mi_MusicRunning", c.running);
        SetInt(director, "mi_MusicFlag", c.saved);
        SetInt(director, "mi_MusicHold", 1);
        // Three arrays get non-zero values in different slots, so that clearing just one array or
        // one slot would show.
        SetInt(director, "mai_SlotScore", 7, Slot(2, 1));
        SetInt(director, "mai_SlotReady", 1, Slot(4, 0));
        SetFloat(director, "maf_SlotReadyTime", 3.0f, Slot(0, 0));
        SetInt(director, "mi_Refresh", 0);
        Played().clear();
        RunAs(director, ActorDirector_trk_Resync);
        EXPECT_EQ(Played(), c.played);
        EXPECT_EQ(GetInt(director, "mi_MusicRunning"), c.saved);
        // The hold is dropped only when the resync changes the music. With running and saved both
        // 1 it stays, so held music is still held afterwards.
        EXPECT_EQ(GetInt(director, "mi_MusicHold"), c.running != c.saved ? 0 : 1);
        EXPECT_EQ(GetInt(director, "mai_SlotScore", Slot(2, 1)), 0);
        EXPECT_EQ(GetInt(director, "mai_SlotReady", Slot(4, 0)), 0);
        EXPECT_EQ(GetFloat(director, "maf_SlotReadyTime", Slot(0, 0)), 0.0f);
        EXPECT_EQ(GetInt(director, "mi_Refresh"), 1);
    }
}

}  // namespace
