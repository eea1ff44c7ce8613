// The director's variable table, its short list, the fight count and the
// per-frame pass's clock shift during cinematics.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Director/DirectorFixture.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIlayout.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Director/ActorDirectorLayout.h"
#include "GameScripts/Director/MatrixLayout.h"
#include "GameScripts/Enemies/EnemyBrainTime.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"

namespace {

using directortest::DirectorTest;

// Calls the director's functions on a fixture-built object and checks what they leave in its
// script variables, which are read back by name. Results come back through an out parameter, a
// variable, a message to another object or a text report, so a test may look at several of these
// after one call. Reports pile up until TakeReports drains them, which is why the tests drain
// before the call they want to judge. The tests that build with true also run frames, because they
// check what the per-frame pass does to stamps, counters and the busy word. The layout test needs
// no fixture, as it reads only the static table.
TEST(DirectorLayout, TableIsSoundAndKeepsTheSharedWordsWhereOtherModelsReadThem) {
    EXPECT_TRUE(AI_LayoutFaults(ActorDirector_gst_Layout).empty());
    ASSERT_EQ(AI_pst_FindModelLayout("ActorDirector"), &ActorDirector_gst_Layout);
    struct Case {
        const char* name;
        int32_t offset;
    };
    // Offsets are fixed here because a variable added or resized early in the table moves all that
    // follow it. Neighbours show how tight it is: mk_Protagonist4 at 0x2a8, mi_Busy at 0x2ac and
    // mi_ActionBlock at 0x2b0 leave no gap between the four-byte words.
    const Case cases[] = {
        {"mi_WaveState", 0x008},     {"mi_FightCount", 0x12c},   {"mk_Short9", 0x164},
        {"mi_WaveSlot", 0x168},      {"mk_Protagonist4", 0x2a8}, {"mi_Busy", 0x2ac},
        {"mi_ActionBlock", 0x2b0},   {"mk_Enemy19", 0x380},      {"mi_SlotsPerRing", 0x388},
        {"mk_Target1", 0x398},       {"mi_TimerLimit1", 0x3c4},  {"mak_SlotHolder", 0x3c8},
        {"mi_MusicRunning", 0x4ac},  {"mi_Refresh", 0x6f4},      {"mi_IdleCounter", 0x70c},
    };
    for (const Case& c : cases) {
        const AI_tdst_LayoutVar* v = AI_pst_LayoutFind(ActorDirector_gst_Layout, c.name);
        // Must be the fatal form: the next line dereferences v, and a missing name gives null.
        ASSERT_NE(v, nullptr) << c.name;
        EXPECT_EQ(v->i_Offset, c.offset) << c.name;
    }
}

TEST_F(DirectorTest, ShortListTakesAnActorOnceAndLetsItGoEverywhere) {
    Build();
    ActorDirector_fn_AddToList10(director, actors[0]);
    ActorDirector_fn_AddToList10(director, actors[1]);
    // Place 2 is empty at this point, so an add that only looked for the first free place would
    // put actors[0] there a second time.
    ActorDirector_fn_AddToList10(director, actors[0]);
    EXPECT_EQ(GetObject(director, "mk_Short0"), actors[0]);
    EXPECT_EQ(GetObject(director, "mk_Short1"), actors[1]);
    EXPECT_EQ(GetReference(director, "mk_Short2"), 0u) << "an actor listed already is not added again";
    // A place stored twice (as level data may) is cleared at both.
    SetObject(director, "mk_Short5", actors[1]);
    // Place 0 still holds actors[0], so after this removal the first hole is place 1. The add
    // below must take that one and not place 2 or the emptied place 5.
    ActorDirector_fn_RemoveFromList10(director, actors[1]);
    EXPECT_EQ(GetReference(director, "mk_Short1"), 0u);
    EXPECT_EQ(GetReference(director, "mk_Short5"), 0u);
    ActorDirector_fn_AddToList10(director, actors[2]);
    EXPECT_EQ(GetObject(director, "mk_Short1"), actors[2]) << "the first empty place";
}

TEST_F(DirectorTest, RemovingFightersKeepsANegativeCountAndRefreshesOnlyAtZero) {
    Build();
    struct Case {
        int32_t count, n, after, refresh;
        bool reported;
    };
    // The refresh depends on the result being exactly zero, not on its being low. 1 less 2 gives
    // -1, which is stored unclamped, reported and not refreshed; -1 less -1 is -1 + 1 = 0, which
    // refreshes without a report even though the count began negative.
    const Case cases[] = {
        {3, 1, 2, 0, false},
        {3, 3, 0, 1, false},
        {1, 2, -1, 0, true},
        {-1, -1, 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " less " << c.n);
        SetInt(director, "mi_FightCount", c.count);
        SetInt(director, "mi_Refresh", 0);
        TakeReports();
        ActorDirector_fn_RemoveCombatEnemies(director, c.n);
        EXPECT_EQ(GetInt(director, "mi_FightCount"), c.after);
        EXPECT_EQ(GetInt(director, "mi_Refresh"), c.refresh);
        const auto reports = TakeReports();
        EXPECT_EQ(!reports.empty(), c.reported);
        if (c.reported) {
            EXPECT_EQ(reports[0], "AI Error: Too many to remove. Count mismatch");
        }
    }
}

TEST_F(DirectorTest, TargetsAreFoundByTheirRingAndAThirdProtagonistGetsNone) {
    Build();
    // Starts at a value that no call here returns, so the 0 below proves the function wrote its
    // result.
    int32_t index = 7;
    MatrixLayout_AddActor(director, &index, first);
    EXPECT_EQ(index, 0);
    MatrixLayout_AddActor(director, &index, second);
    EXPECT_EQ(index, 1);
    MatrixLayout_AddActor(director, &index, first);
    EXPECT_EQ(index, 0) << "a target keeps its ring";
    TakeReports();
    // Both target entries are taken by now, by first and second, so a new actor gets -1 and a
    // report instead of pushing one of them out.
    MatrixLayout_AddActor(director, &index, actors[0]);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"No more place in array"});
    // The lookup must agree with the ring that the add handed out, and for an object without a
    // ring it answers -1.
    ActorDirector_fn_iFindAttacker(director, &index, second);
    EXPECT_EQ(index, 1);
    ActorDirector_fn_iFindAttacker(director, &index, actors[0]);
    EXPECT_EQ(index, -1);
    ActorDirector_fn_iFindAttacker(director, &index, nullptr);
    EXPECT_EQ(index, -1);
}

TEST_F(DirectorTest, RemovingARingTellsItsHoldersAndFreesTheEntry) {
    Build();
    int32_t index = -1;
    MatrixLayout_AddActor(director, &index, first);
    SetHolder(0, 0, actors[0]);
    // Slot 1 between the two holders stays empty, so the pass that tells the holders has to step
    // over a gap and go on.
    SetHolder(2, 0, actors[1]);
    MatrixLayout_RemoveActor(director, first);
    EXPECT_EQ(GetReference(director, "mk_Target0"), 0u);
    EXPECT_EQ(Holder(0, 0), actors[0]) << "the holders keep their slots";
    for (OBJ_tdst_GameObject* holder : {actors[0], actors[1]}) {
        AI_Message m{};
        // Fatal on failure, since the checks below read the fields of m. The removed target
        // travels as the second object and the director as the sender, so a holder can tell which
        // target it lost.
        ASSERT_TRUE(AI_TakeNewestMessage(holder, &m));
        EXPECT_EQ(m.i_Type, 2);
        EXPECT_EQ(m.i_Id, 557);
        EXPECT_EQ(m.pst_Object2.get(), first);
        EXPECT_EQ(m.pst_Sender.get(), director);
    }
    AI_Message none{};
    EXPECT_FALSE(AI_TakeNewestMessage(actors[2], &none));
}

TEST_F(DirectorTest, EventCountersAndActorDataGoWhereTheirKindSays) {
    Build();
    ActorDirector_fn_IncrementEventCounters(director);
    ActorDirector_fn_IncrementEventCounters(director);
    int32_t counter = 0;
    ActorDirector_fn_iGetEventCounter(director, &counter);
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(GetInt(director, "mi_EventCounterA"), 2);
    struct Case {
        int32_t kind;
        int32_t value_word;
        float time_word;
        bool reported;
    };
    // Kinds 1 and 3 store the number in the integer word and kind 2 stores it in the time word.
    // Kind 4 stores nothing and is reported.
    const Case cases[] = {{1, 7, 0.0f, false}, {3, 7, 0.0f, false}, {2, 0, 7.0f, false}, {4, 0, 0.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Both words are zeroed for each case, so a 7 left by the case before cannot pass for this
        // one's result, and a value written to the wrong word shows up.
        SetInt(director, "mi_ActorDataValue", 0);
        SetFloat(director, "mf_ActorDataTime", 0.0f);
        TakeReports();
        ActorDirector_fn_SetActorData(director, c.kind, 7.0f);
        EXPECT_EQ(GetInt(director, "mi_ActorDataValue"), c.value_word);
        EXPECT_EQ(GetFloat(director, "mf_ActorDataTime"), c.time_word);
        EXPECT_EQ(TakeReports().size(), c.reported ? 1u : 0u);
    }
}

TEST_F(DirectorTest, TheTimeEffectIsKeptWithItsOwnerAndADeathHoldsTheMusic) {
    Build();
    float level = -1.0f;
    ActorDirector_fn_fGetTimeEffect(director, &level);
    EXPECT_EQ(level, 0.0f);
    // The hero (main actor 0) starts one: he owns it while it runs.
    AI_gpst_MainActors[0] = first;
    ActorDirector_fn_SetTimeEffect(director, first, 1);
    ActorDirector_fn_fGetTimeEffect(director, &level);
    EXPECT_EQ(level, 1.0f);
    OBJ_tdst_GameObject* owner = nullptr;
    ActorDirector_fn_oGetTimeEffectOwner(director, &owner);
    EXPECT_EQ(owner, first);
    int32_t heros = -1;
    // Asked with a null object, the function answers for main actor 0, which is why the global is
    // set before the effect starts.
    ActorDirector_fn_bIsTimeEffectOwner(director, &heros, nullptr);
    EXPECT_EQ(heros, 1);
    // Another object ends it.
    ActorDirector_fn_SetTimeEffect(director, second, 0);
    ActorDirector_fn_fGetTimeEffect(director, &level);
    EXPECT_EQ(level, 0.0f);
    // The source follows the last object that switched the effect, here the one that ended it,
    // while the owner question below turns to 0.
    EXPECT_EQ(ActorDirector_fn_oGetTimeEffectSource(director), second);
    ActorDirector_fn_bIsTimeEffectOwner(director, &heros, nullptr);
    EXPECT_EQ(heros, 0);
    // The global outlives this test's objects, so it must not keep pointing at one of them.
    AI_gpst_MainActors[0] = nullptr;

    EXPECT_EQ(GetInt(director, "mi_MusicHold"), 0);
    ActorDirector_fn_NotePlayerDeath(director);
    EXPECT_EQ(GetInt(director, "mi_MusicHold"), 1);
    // A director object without the director's variables is left alone.
    ActorDirector_fn_SetTimeEffect(first, first, 1);
    ActorDirector_fn_fGetTimeEffect(first, &level);
    EXPECT_EQ(level, 0.0f);
}

TEST_F(DirectorTest, ACinematicShiftsTheStampsButLeavesAnUnsetFirstAttackTimeAtZero) {
    Build(true, {"mi_FightCount 1"});
    RunFrames(2);
    // Zero means that no first attack has been timed yet. If the shift were added to it, the unset
    // stamp would turn into a small but valid-looking time.
    for (const float first_attack : {0.0f, 3.0f}) {
        SCOPED_TRACE(first_attack);
        const float now = AI_EvalFunc_TIMEGet_C();
        SetFloat(director, "mf_FirstAttackTime", first_attack);
        SetFloat(director, "mf_CombatStamp", 5.0f);
        SetFloat(director, "mf_LastCountedAttack", now);
        SetInt(Object(Global_C_ObjectKey), "mi_CinematicCount", 1);
        RunFrames(1);
        // The shift is measured from a stamp with a known start instead of being assumed. The
        // other stamps must then have moved by this same amount: a first attack at 3.0 ends at 3.0
        // + dt.
        const float dt = GetFloat(director, "mf_CombatStamp") - 5.0f;
        EXPECT_GT(dt, 0.0f);
        EXPECT_NEAR(GetFloat(director, "mf_LastCountedAttack"), now + dt, 1e-5);
        if (first_attack == 0.0f) {
            EXPECT_EQ(GetFloat(director, "mf_FirstAttackTime"), 0.0f);
        } else {
            EXPECT_NEAR(GetFloat(director, "mf_FirstAttackTime"), first_attack + dt, 1e-5);
        }
        // The count lives on the global object and not on the director, so it has to be put back
        // by hand before the next pass of the loop too.
        SetInt(Object(Global_C_ObjectKey), "mi_CinematicCount", 0);
        RunFrames(1);
        EXPECT_FLOAT_EQ(GetFloat(director, "mf_CombatStamp"), 5.0f + dt) << "no shift without a cinematic";
    }
}

TEST_F(DirectorTest, TheIdleCounterTurnsOncePerMainTrackFrameAndTheBusyWordIsCleared) {
    Build(true);
    RunFrames(1);
    const int32_t start = GetInt(director, "mi_IdleCounter");
    SetInt(director, "mi_Busy", 1);
    RunFrames(3);
    // The counter wraps at 8: from a start of 6, three frames give 9 % 8 = 1. The five further
    // frames below make eight in all, which brings it back to where it began.
    EXPECT_EQ(GetInt(director, "mi_IdleCounter"), (start + 3) % 8);
    EXPECT_EQ(GetInt(director, "mi_Busy"), 0);
    RunFrames(5);
    EXPECT_EQ(GetInt(director, "mi_IdleCounter"), start);
}

TEST_F(DirectorTest, AddingListsOnceAndAFullListRefuses) {
    Build();
    struct Case {
        int32_t type;
        int32_t places;
        const char* first;
    };
    // Type 2 fills the protagonist list of 5 places and type 1 the enemy list of 20. The same
    // actor goes into both, since each list is searched for duplicates on its own.
    const Case cases[] = {{2, 5, "mk_Protagonist"}, {1, 20, "mk_Enemy"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        int32_t added = -1;
        ActorDirector_fn_bAddActor(director, &added, c.type, actors[0]);
        EXPECT_EQ(added, 1);
        EXPECT_EQ(GetObject(director, std::string(c.first) + "0"), actors[0]);
        // A result of 1 means that the actor is in the list after the call, not that this call put
        // it there.
        ActorDirector_fn_bAddActor(director, &added, c.type, actors[0]);
        EXPECT_EQ(added, 1) << "listed already";
        EXPECT_EQ(GetReference(director, std::string(c.first) + "1"), 0u) << "and not twice";
        // Fill the rest with the director itself, then one more is refused.
        for (int i = 1; i < c.places; ++i) SetObject(director, std::string(c.first) + std::to_string(i), director);
        ActorDirector_fn_bAddActor(director, &added, c.type, actors[1]);
        EXPECT_EQ(added, 0);
        for (int i = 1; i < c.places; ++i)
            EXPECT_EQ(GetObject(director, std::string(c.first) + std::to_string(i)), director) << i;
    }
    EXPECT_EQ(GetObject(director, "mk_Target0"), actors[0]) << "the protagonist got a ring; the enemy none";
    // Still empty although actors[1] was tried as a protagonist: an actor refused by a full list
    // must not take a ring either.
    EXPECT_EQ(GetReference(director, "mk_Target1"), 0u);
    TakeReports();
    int32_t added = 0;
    // An unknown type is reported but still answers 1, so a caller cannot tell it from a real add
    // by the result.
    ActorDirector_fn_bAddActor(director, &added, 3, actors[2]);
    EXPECT_EQ(added, 1);
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"Unknown type of actor"});
}

TEST_F(DirectorTest, RemovingAnUnlistedActorReportsAndKeepsTheWave) {
    Build();
    int32_t added = 0;
    ActorDirector_fn_bAddActor(director, &added, 1, actors[0]);
    ActorDirector_fn_bAddActor(director, &added, 2, actors[1]);
    struct Case {
        int32_t type;
        int actor;
        bool reported, wave_reset;
        const char* place;  // the list place that empties, null for none
    };
    // The second case removes actors[0] as a protagonist while it is listed as an enemy, so only
    // the list of the given type is searched. Type 3 belongs to no list: nothing is reported as
    // not found, yet the wave is reset as after a successful removal.
    const Case cases[] = {
        {1, 2, true, false, nullptr},   {2, 0, true, false, nullptr},       {3, 3, false, true, nullptr},
        {1, 0, false, true, "mk_Enemy0"}, {2, 1, false, true, "mk_Protagonist0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.actor);
        // Both wave words get values that differ from their reset values of 0 and -1, so a reset
        // and an untouched wave can be told apart.
        SetInt(director, "mi_WaveState", 2);
        SetInt(director, "mi_WaveSlot", 3);
        TakeReports();
        ActorDirector_fn_RemoveActor(director, c.type, actors[c.actor]);
        const auto reports = TakeReports();
        EXPECT_EQ(reports.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_EQ(reports[0], "The actor was not found inside the available actor");
        }
        EXPECT_EQ(GetInt(director, "mi_WaveState"), c.wave_reset ? 0 : 2);
        EXPECT_EQ(GetInt(director, "mi_WaveSlot"), c.wave_reset ? -1 : 3);
        if (c.place) {
            EXPECT_EQ(GetReference(director, c.place), 0u);
        }
    }
    EXPECT_EQ(GetReference(director, "mk_Target0"), 0u) << "the protagonist's ring went with him";
}

TEST_F(DirectorTest, IdleOnOneFrameInEightAndNeverAfterABusyAskerThatFrame) {
    Build(true);
    RunFrames(1);
    int idle_frames = 0;
    // 32 frames are four full turns of the eight-step counter, so exactly four of them are idle
    // wherever the counter stood at the start.
    for (int frame = 0; frame < 32; ++frame) {
        int32_t idle = 0;
        ActorDirector_fn_bIsIdle(director, &idle);
        if (idle) {
            ++idle_frames;
            // The asker that got the idle frame claims it, which turns away later askers. The
            // frame run at the end of the loop clears the word again; otherwise the first claim
            // would block all later idle frames.
            ActorDirector_fn_SetBusy(director);
            int32_t again = 1;
            ActorDirector_fn_bIsIdle(director, &again);
            EXPECT_EQ(again, 0) << "a later asker in the same frame";
        }
        RunFrames(1);
    }
    EXPECT_EQ(idle_frames, 4);
}

TEST_F(DirectorTest, TurningTheBlockOffWakesOnlyActiveHoldersAndReportsOtherModels) {
    Build();
    // The second argument sets status bits and the third clears them, so actors[0] is active and
    // actors[1] is not. With the director and the brain, the holders cover each case the wake-up
    // has to tell apart, spread over both rings.
    AI_EvalFunc_OBJStatusFlagsSet_C(actors[0], 0x40000, 0);
    AI_EvalFunc_OBJStatusFlagsSet_C(actors[1], 0, 0x40000);
    SetHolder(0, 0, actors[0]);
    SetHolder(1, 1, actors[1]);
    SetHolder(2, 0, director);
    AI_EvalFunc_OBJStatusFlagsSet_C(brain_, 0x40000, 0);
    SetHolder(3, 1, brain_);
    // The enemy is slowed for good and checks its body palette: woken, it
    // glides back to normal speed.
    SetInt(brain_, "mb_DisintegrationCheck", 1);
    // The huge duration keeps the slowdown from running out by itself, so a return to 1.0 can only
    // come from the wake-up.
    EnemyBrain_fn_PushTimeFactor(brain_, 1e8f, 0.1f);
    ActorDirector_fn_SetFastForwardTurnOff(director, 1);
    EXPECT_EQ(GetFloat(brain_, "mf_TimeFactorValue", 0), 0.1f) << "still slowed while the block is set";
    int32_t blocked = 0;
    ActorDirector_fn_bIsActionBlocked(director, &blocked);
    EXPECT_EQ(blocked, 1);
    EXPECT_TRUE(TakeReports().empty()) << "no wake-up while the block is set";
    ActorDirector_fn_SetFastForwardTurnOff(director, 0);
    ActorDirector_fn_bIsActionBlocked(director, &blocked);
    EXPECT_EQ(blocked, 0);
    // The enemy brain is woken; the active holder of another model is
    // reported; the inactive one and the director's reservation are passed over.
    EXPECT_EQ(TakeReports(), std::vector<std::string>{"AI Error: Object does not supoorted the Fast Foward Turn Off"});
    // The wake-up rewrites the running segment in place, with a target of 1.0 and a duration of
    // 0.1, and adds no second one.
    EXPECT_EQ(GetInt(brain_, "mi_TimeSegmentCount"), 1);
    EXPECT_EQ(GetFloat(brain_, "mf_TimeFactorValue", 0), 1.0f) << "the enemy brain is woken";
    EXPECT_FLOAT_EQ(GetFloat(brain_, "mf_TimeFactorDuration", 0), 0.1f);
    // Without the palette check there is nothing to resume.
    SetInt(brain_, "mb_DisintegrationCheck", 0);
    EnemyBrain_fn_PushTimeFactor(brain_, 1e8f, 0.1f);
    ActorDirector_fn_SetFastForwardTurnOff(director, 1);
    ActorDirector_fn_SetFastForwardTurnOff(director, 0);
    // Dropped unread, because actors[0] still holds its slot and is reported again by this
    // wake-up.
    TakeReports();
    // The second push landed in segment 1, and its factor is still 0.1 after the block was lifted.
    EXPECT_EQ(GetInt(brain_, "mi_TimeSegmentCount"), 2);
    EXPECT_EQ(GetFloat(brain_, "mf_TimeFactorValue", 1), 0.1f);
}

}  // namespace
