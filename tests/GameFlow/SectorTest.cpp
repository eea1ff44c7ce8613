// The sector manager and the trigger sectors: the lists and their bounds,
// the per-frame watch with its entry and exit messages and listener
// notices, the sectors' modes, one-shot and active time, the checkpoint
// save and its lock, the saved state and the restore after a reload.

#include <cstring>
#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/GameFlow/Sector.h"
#include "GameScripts/GameFlow/Sector_Manager.h"
#include "GameScripts/GameFlow/VCR_ManagerLayout.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "PCShell/PCtimer.h"
#include "fixtures/FlowFixture.h"
#include "fixtures/ScriptModelFixture.h"

namespace {

using scriptmodel::ModelObject;
using scriptmodel::ScriptModelTest;

// Must be the key under which AddPlayer adds the hero, as Build looks him up by it.
constexpr uint32_t kHeroKey = 0xcc000431u;
// Serves both as the map in the game state and as the map of the checkpoint sectors, so the two
// match unless a case sets another one.
constexpr int32_t kHarbour = 0x0B1E7001;
// The key under which a sector's state is saved and loaded again; the tests read the saved integer
// back through it.
constexpr uint32_t kOwner = 0x0B1E7A01u;

std::vector<std::string> g_errors;
// Set as the error hook at the end of Build and copies each text, so a test can count messages
// after the call that gave them.
void Watch(const char* text) { g_errors.emplace_back(text); }
// Compares whole texts, so a change in the wording of an error makes the count 0 and fails the
// test.
int ErrorsOf(const std::string& text) {
    int n = 0;
    for (const std::string& e : g_errors) n += e == text;
    return n;
}

using flowtest::Seen;

// Loads a sector manager, two sectors, the hero, a companion and plain objects. The manager
// compares the listed actors with the listed zones each frame and sends 110 on entry and 111 on
// exit, with a notice to the listeners. Tests either read those messages from sectors without
// scripts, or let the sectors' own tracks act on them and read what arrives at the targets.
class Sectors : public flowtest::FlowTest {
protected:
    // Sectors: "A" (-1..1 around x = -4) and "B" (around x = 4), boxes 2 m
    // high; without `tracks` they run nothing, so the test reads what the
    // manager sent them. Listener "Ear" and targets "T0", "T1" are plain
    // objects with message boxes.
    void Build(bool tracks, std::vector<std::string> a = {}, std::vector<std::string> b = {},
               bool companion = true) {
        AddGameState(kHarbour);
        ModelObject manager;
        manager.name = "Sectors";
        manager.layout = "Sector_Manager";
        manager.key = Sector_Manager_C_ObjectKey;
        manager.tracks[0] = Sector_Manager_C_Key_trk_IgnoreMessages;
        manager.tracks[1] = Sector_Manager_C_Key_trk_Start;
        manager.functions = {Sector_Manager_C_Key_trk_WatchZones, Sector_Manager_C_Key_trk_OnRemove};
        // The start track ends itself when this is 0, and then no zone is watched.
        manager.values = {"mb_Enabled 1"};
        Add(manager);
        // The checkpoint tests read the commit delay and pad lock from the global object, and the
        // rewind lock from the rewind manager.
        AddGlobal({0.0f, 12.0f, 0.0f});
        AddRewindManager({0.0f, 13.0f, 0.0f});
        // In behaviour state 3 a checkpoint may be saved. The test of the waiting save changes it
        // to 21 to block that.
        AddPlayer({0.0f, -10.0f, 0.0f}, {"mi_BehaviourState 3"});
        // The companion with her model's variables (no tracks): the sectors
        // set her flags.
        ModelObject companion_object;
        companion_object.name = "Companion";
        companion_object.layout = "Nalith";
        companion_object.position = {2.0f, -10.0f, 0.0f};
        // Inactive at first, so a restore that frees her to act shows as a change from 0 to 1.
        companion_object.values = {"mi_Active 0", "mi_CombatAllowed 1"};
        Add(companion_object);
        // AddPlain gives back the key of the object it adds. The list pairs each key with the name
        // that tests write in their values.
        std::vector<std::pair<std::string, uint32_t>> named = {
            {"Other", AddPlain("Other", {0.0f, -11.0f, 0.0f})},
            {"T0", AddPlain("T0", {1.0f, 14.0f, 0.0f})},
            {"T1", AddPlain("T1", {2.0f, 14.0f, 0.0f})},
            {"Spot", AddPlain("Spot", {7.0f, 7.0f, 0.0f})},
        };
        AddPlain("Ear", {0.0f, 14.0f, 0.0f});
        // Object values name the plain objects; the data holds their keys.
        for (std::vector<std::string>* values : {&a, &b}) {
            for (std::string& v : *values) {
                for (const auto& [name, key] : named) {
                    // The leading space makes the whole last word match, not just its ending.
                    // "mo_Targets[0] T0" becomes "mo_Targets[0] " followed by the key of T0 in
                    // decimal.
                    const std::string tail = " " + name;
                    // The size is tested first because the subtraction for the start of the
                    // comparison would wrap round on a shorter string.
                    if (v.size() > tail.size() && v.compare(v.size() - tail.size(), tail.size(), tail) == 0)
                        v = v.substr(0, v.size() - tail.size()) + " " + std::to_string(key);
                }
            }
        }
        for (int s = 0; s < 2; ++s) {
            ModelObject sector;
            sector.name = s == 0 ? "A" : "B";
            sector.layout = "Sector";
            sector.position = {s == 0 ? -4.0f : 4.0f, 0.0f, 0.0f};
            // The box is relative to the sector. With A at x = -4 it spans x from -5 to -3, y from
            // -1 to 1 and z from 0 to 2.
            sector.fields = "box = -1 -1 0 1 1 2";
            // Without the message track a sector leaves its messages in its box, where Drain can
            // read them.
            if (tracks) {
                sector.functions = {Sector_C_Key_trk_Messages, Sector_C_Key_trk_Enter, Sector_C_Key_trk_Leave,
                                    Sector_C_Key_trk_OnRemove};
            }
            sector.values = s == 0 ? a : b;
            Add(sector);
        }
        ASSERT_NO_FATAL_FAILURE(Load());
        manager_ = Object(Sector_Manager_C_ObjectKey);
        hero_ = Object(kHeroKey);
        companion_ = Object("Companion");
        other_ = Object("Other");
        ear_ = Object("Ear");
        a_ = Object("A");
        b_ = Object("B");
        gs_ = Object(GameState_C_ObjectKey);
        global_ = Object(Global_C_ObjectKey);
        // The entry rules and the checkpoint code refer to the main actors, so the hero takes
        // index 0 and the companion, if wanted, index 1.
        AI_EvalFunc_AIMainActorSet_C(hero_, 0);
        if (companion) AI_EvalFunc_AIMainActorSet_C(companion_, 1);
        // Messages can be read only from an object whose box is enabled. The object Other is left
        // out here, so a test that reads its messages must enable its box first.
        for (OBJ_tdst_GameObject* o : {ear_, Object("T0"), Object("T1"), a_, b_, hero_, companion_})
            AI_EvalFunc_MSGBoxEnable_C(o);
        // Has to run before anything is added, because it clears the lists but keeps the counts.
        // Afterwards the hero is actor 0, the companion actor 1 and the ear listener 0.
        RunAs(manager_, Sector_Manager_trk_Init, 2);
        Sector_Manager_fn_AddObject(manager_, hero_);
        if (companion) Sector_Manager_fn_AddObject(manager_, companion_);
        Sector_Manager_fn_AddListener(manager_, ear_);
        // Drops what the setup or an earlier test reported, so ErrorsOf counts only errors of the
        // test itself.
        g_errors.clear();
        AI_gpfn_DiagErrorWatch = Watch;
    }
    // Clears the hook before the scene is taken down, so the teardown adds nothing to the list.
    void TearDown() override {
        AI_gpfn_DiagErrorWatch = nullptr;
        ScriptModelTest::TearDown();
    }

    // Starts a sector as its data would: the first start-up, then the second.
    void StartSector(OBJ_tdst_GameObject* s) {
        RunAs(s, Sector_trk_Create, 1);
        RunAs(s, Sector_trk_Start, 2);
    }

    // The height of 0.5 lies inside the sectors' boxes, which reach from 0 to 2, so x and y alone
    // decide whether an object is inside.
    void Place(OBJ_tdst_GameObject* o, float x, float y) {
        const MATH_tdst_Vector p{x, y, 0.5f};
        AI_EvalFunc_OBJPosSet_C(o, &p);
    }

    // Lists the zone directly with the manager. The sector's own registered word is not changed,
    // which lets sectors without scripts be watched too.
    void Zone(OBJ_tdst_GameObject* s) { Sector_Manager_fn_AddZone(manager_, s); }
    // Compares the native code behind the slot, so a test can name the track by its C++ function.
    // An empty slot gives false.
    static bool Track4Is(OBJ_tdst_GameObject* s, AI_tdpfi_NativeCode code) {
        const AI_Function* f = InstanceOf(s)->apst_Tracks[4];
        return f && f->pfn_NativeCode == code;
    }

public:
    // These members are public because the table of entry cases, which lies outside the class,
    // takes pointers to them.
    OBJ_tdst_GameObject* manager_ = nullptr;
    OBJ_tdst_GameObject* hero_ = nullptr;
    OBJ_tdst_GameObject* companion_ = nullptr;
    OBJ_tdst_GameObject* other_ = nullptr;
    OBJ_tdst_GameObject* ear_ = nullptr;
    OBJ_tdst_GameObject* a_ = nullptr;
    OBJ_tdst_GameObject* b_ = nullptr;
    OBJ_tdst_GameObject* gs_ = nullptr;
    OBJ_tdst_GameObject* global_ = nullptr;
};

// ------------------------------------------------------------------ the lists

TEST_F(Sectors, ActorsAreListedOnceUpToFiveAndRemovalFillsTheHoleFromTheEnd) {
    ASSERT_NO_FATAL_FAILURE(Build(false));
    EXPECT_EQ(GetInt(manager_, "mi_ActorCount"), 2);
    // Adding a listed actor again leaves the count at 2 and reports an error.
    Sector_Manager_fn_AddObject(manager_, hero_);
    EXPECT_EQ(GetInt(manager_, "mi_ActorCount"), 2);
    EXPECT_EQ(ErrorsOf("The object already exist in {Sector_Manager}"), 1);
    // Fills slots 2 to 4, which brings the list to its limit of five.
    for (const char* name : {"Other", "Ear", "T0"}) Sector_Manager_fn_AddObject(manager_, Object(name));
    EXPECT_EQ(GetInt(manager_, "mi_ActorCount"), 5);
    Sector_Manager_fn_AddObject(manager_, Object("T1"));
    EXPECT_EQ(ErrorsOf("The {Sector_Manager} is FULL. No more IO can be added"), 1);
    EXPECT_EQ(GetInt(manager_, "mi_ActorCount"), 5);
    for (int i = 0; i < 5; ++i) EXPECT_NE(GetObject(manager_, "mo_Actors", i), Object("T1"));
    // Out of the middle: the last counted entry takes the hole.
    Sector_Manager_fn_RemoveObject(manager_, companion_);
    EXPECT_EQ(GetInt(manager_, "mi_ActorCount"), 4);
    // The list was hero, companion, Other, Ear, T0. Removing entry 1 moves T0 from slot 4 into it
    // and clears slot 4, so the order is not kept.
    EXPECT_EQ(GetObject(manager_, "mo_Actors", 1), Object("T0"));
    EXPECT_EQ(GetReference(manager_, "mo_Actors", 4), 0u);
    // An unlisted object changes nothing.
    Sector_Manager_fn_RemoveObject(manager_, companion_);
    EXPECT_EQ(GetInt(manager_, "mi_ActorCount"), 4);
    EXPECT_EQ(GetObject(manager_, "mo_Actors", 3), Object("Ear"));
}

TEST_F(Sectors, ACountAtOrAboveItsCapacityIsFullAndACountOfZeroIndexesNothing) {
    ASSERT_NO_FATAL_FAILURE(Build(false));
    // Level data with counts past the lists.
    SetInt(manager_, "mi_ActorCount", 9);
    Sector_Manager_fn_AddObject(manager_, other_);
    EXPECT_EQ(ErrorsOf("The {Sector_Manager} is FULL. No more IO can be added"), 1);
    // A count of 80 has to be refused in the same way, and the refusal must leave the count as it
    // is.
    SetInt(manager_, "mi_ZoneCount", 80);
    Zone(a_);
    EXPECT_EQ(ErrorsOf("Zone array is full. Resize the array for more zone"), 1);
    EXPECT_EQ(GetInt(manager_, "mi_ZoneCount"), 80);
    // Counts of 0: nothing is read or written before the lists.
    SetInt(manager_, "mi_ZoneCount", 0);
    SetInt(manager_, "mi_ActorCount", 0);
    // Removal moves the last counted entry. With a count of 0 that would be entry -1, so the test
    // makes sure that entry 0 keeps its state.
    const int32_t state_before = GetInt(manager_, "mi_ZoneStates", 0);
    Sector_Manager_fn_RemoveZone(manager_, a_);
    Sector_Manager_fn_RemoveObject(manager_, hero_);
    EXPECT_EQ(GetInt(manager_, "mi_ZoneCount"), 0);
    EXPECT_EQ(GetInt(manager_, "mi_ActorCount"), 0);
    EXPECT_EQ(GetInt(manager_, "mi_ZoneStates", 0), state_before);
    EXPECT_EQ(GetObject(manager_, "mo_Actors", 0), hero_) << "a count of 0 removes nothing";
    // The watch runs over no zone at all with a negative count.
    SetInt(manager_, "mi_ZoneCount", -3);
    RunFrames(2);
    EXPECT_TRUE(Drain(a_).empty());
}

TEST_F(Sectors, ZonesAppendOnceAndRemovalMovesTheLastEntryWithItsState) {
    ASSERT_NO_FATAL_FAILURE(Build(false));
    Zone(a_);
    // The second call must not list the zone twice, or each entry would be reported twice.
    Zone(a_);
    EXPECT_EQ(GetInt(manager_, "mi_ZoneCount"), 1);
    Zone(b_);
    Zone(other_);
    // Marks the third zone as occupied. When A is removed, Other moves from slot 2 to slot 0 and
    // its state 1 must go with it; a state left behind would send a false entry or exit.
    SetInt(manager_, "mi_ZoneStates", 1, 2);
    Sector_Manager_fn_RemoveZone(manager_, a_);
    EXPECT_EQ(GetInt(manager_, "mi_ZoneCount"), 2);
    EXPECT_EQ(GetObject(manager_, "mo_Zones", 0), other_);
    EXPECT_EQ(GetInt(manager_, "mi_ZoneStates", 0), 1);
    EXPECT_EQ(GetReference(manager_, "mo_Zones", 2), 0u);
    EXPECT_EQ(GetInt(manager_, "mi_ZoneStates", 2), 0);
    // Unlisted: nothing.
    Sector_Manager_fn_RemoveZone(manager_, a_);
    EXPECT_EQ(GetInt(manager_, "mi_ZoneCount"), 2);
    // The last one: its entry and state cleared.
    SetInt(manager_, "mi_ZoneStates", 1, 1);
    // B is now the last entry, so nothing moves. Its slot and its state still have to be cleared.
    Sector_Manager_fn_RemoveZone(manager_, b_);
    EXPECT_EQ(GetInt(manager_, "mi_ZoneCount"), 1);
    EXPECT_EQ(GetReference(manager_, "mo_Zones", 1), 0u);
    EXPECT_EQ(GetInt(manager_, "mi_ZoneStates", 1), 0);
}

TEST_F(Sectors, ListenersTakeThreeSlotsAndAFourthIsIgnored) {
    ASSERT_NO_FATAL_FAILURE(Build(false));
    // The ear is already listed by Build and takes no second slot. T0 and T1 therefore fill slots
    // 1 and 2, and Other finds none left.
    Sector_Manager_fn_AddListener(manager_, ear_);
    for (const char* name : {"T0", "T1", "Other"}) Sector_Manager_fn_AddListener(manager_, Object(name));
    EXPECT_EQ(GetObject(manager_, "mo_Listeners", 0), ear_);
    EXPECT_EQ(GetObject(manager_, "mo_Listeners", 1), Object("T0"));
    EXPECT_EQ(GetObject(manager_, "mo_Listeners", 2), Object("T1"));
    // Unlike actors and zones, listeners are not moved up: the hole stays where it is and the next
    // one added fills it.
    Sector_Manager_fn_RemoveListener(manager_, Object("T0"));
    EXPECT_EQ(GetReference(manager_, "mo_Listeners", 1), 0u);
    Sector_Manager_fn_AddListener(manager_, Object("Other"));
    EXPECT_EQ(GetObject(manager_, "mo_Listeners", 1), Object("Other"));
}

TEST_F(Sectors, StartUpClearsTheListsButKeepsTheCountsAndFlagsTheGameState) {
    ASSERT_NO_FATAL_FAILURE(Build(false));
    Zone(a_);
    Zone(b_);
    SetInt(manager_, "mi_ZoneStates", 1, 1);
    EXPECT_EQ(GetInt(gs_, "mi_SectorManagerPresent"), 1);
    // Build's start-up has already set this to 1. It is cleared so that the second start-up can be
    // seen to set it again.
    SetInt(gs_, "mi_SectorManagerPresent", 0);
    RunAs(manager_, Sector_Manager_trk_Init, 2);
    // The counts stay at 2 although the entries are gone, which is why actors must be added after
    // the start-up and not before.
    EXPECT_EQ(GetInt(manager_, "mi_ZoneCount"), 2);
    EXPECT_EQ(GetInt(manager_, "mi_ActorCount"), 2);
    EXPECT_EQ(GetReference(manager_, "mo_Zones", 0), 0u);
    EXPECT_EQ(GetInt(manager_, "mi_ZoneStates", 1), 0);
    EXPECT_EQ(GetReference(manager_, "mo_Actors", 0), 0u);
    EXPECT_EQ(GetInt(gs_, "mi_SectorManagerPresent"), 1);
    // The removal track takes the mark away again, and sectors then leave the manager's lists
    // alone.
    RunAs(manager_, Sector_Manager_trk_OnRemove, 0);
    EXPECT_EQ(GetInt(gs_, "mi_SectorManagerPresent"), 0);
}

// ------------------------------------------------------------------ the watch

TEST_F(Sectors, EntryAndExitSendOneMessageEachAndTellTheListeners) {
    ASSERT_NO_FATAL_FAILURE(Build(false, {"mi_Number 7"}));
    Zone(a_);
    RunFrames(1);
    // Nobody is inside and the zone's state is 0, so the first frame sends neither an entry nor an
    // exit.
    EXPECT_TRUE(Drain(a_).empty());
    Place(hero_, -4.0f, 0.0f);
    RunFrames(1);
    std::vector<Seen> got = Drain(a_);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, 110);
    EXPECT_EQ(got[0].sender, manager_);
    // The entry carries the actor as second object, and the sector takes its trigger object from
    // there.
    EXPECT_EQ(got[0].second, hero_);
    EXPECT_EQ(GetInt(manager_, "mi_ZoneStates", 0), 1);
    got = Drain(ear_);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, 2);
    EXPECT_EQ(got[0].id, Sector_Manager_C_IdEntered);
    // The notice comes from the manager, so a listener knows which sector is meant only by this
    // parameter, the sector's number.
    EXPECT_EQ(got[0].param, 7);
    EXPECT_EQ(got[0].sender, manager_);
    // Staying inside sends nothing more.
    RunFrames(3);
    EXPECT_TRUE(Drain(a_).empty());
    EXPECT_TRUE(Drain(ear_).empty());
    Place(hero_, 0.0f, -10.0f);
    RunFrames(1);
    got = Drain(a_);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, 111);
    // An exit names no actor, because it stands for the zone being empty and not for one actor
    // leaving.
    EXPECT_EQ(got[0].second, nullptr);
    got = Drain(ear_);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, Sector_Manager_C_IdLeft);
    EXPECT_EQ(got[0].param, 7);
    EXPECT_EQ(GetInt(manager_, "mi_ZoneStates", 0), 0);
}

// Who makes a sector enter: the actors inside, the sector's exclusions and
// whether main actor 2 exists.
struct EntryCase {
    const char* what;
    // 1 keeps out the hero, 2 the companion and 3 both. The table also has 5, with which the
    // companion still enters.
    int32_t excluded;
    bool companion;  // main actor 2 exists
    bool hero_in, companion_in, other_in;
    OBJ_tdst_GameObject* Sectors::*expected;  // the entering actor; null: no entry
};

class SectorEntry : public Sectors, public testing::WithParamInterface<EntryCase> {};

// The actors are tested in list order and the first one allowed makes the entry. Two frames run,
// so a repeated entry in the second one would show up as an extra message.
TEST_P(SectorEntry, TheFirstActorInsideThatIsNotExcludedEnters) {
    const EntryCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(
        Build(false, {"mi_Excluded " + std::to_string(c.excluded), "mi_Number 3"}, {}, c.companion));
    // Puts Other in the second actor slot. With no companion set as main actor that slot must not
    // count, so the object inside makes no entry.
    if (!c.companion) Sector_Manager_fn_AddObject(manager_, other_);
    Zone(a_);
    // The three positions differ but all lie within A's box, so which one enters depends on the
    // list and the exclusions alone.
    if (c.hero_in) Place(hero_, -4.2f, 0.1f);
    if (c.companion_in) Place(companion_, -3.8f, -0.1f);
    if (c.other_in) Place(other_, -4.0f, 0.3f);
    RunFrames(2);
    const std::vector<Seen> got = Drain(a_);
    if (!c.expected) {
        EXPECT_TRUE(got.empty());
        EXPECT_TRUE(Drain(ear_).empty());
        return;
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, 110);
    EXPECT_EQ(got[0].second, this->*c.expected);
    EXPECT_EQ(Drain(ear_).size(), 1u);
}

// In the third row the hero and the companion are both inside and the value is 1: the hero is
// passed over and the companion enters. In the seventh the value is 0, so the hero, listed first,
// enters and she is not reported.
INSTANTIATE_TEST_SUITE_P(
    Cases, SectorEntry,
    testing::Values(EntryCase{"hero", 0, true, true, false, false, &Sectors::hero_},
                    EntryCase{"hero excluded", 1, true, true, false, false, nullptr},
                    EntryCase{"hero excluded, companion inside", 1, true, true, true, false, &Sectors::companion_},
                    EntryCase{"companion excluded", 2, true, false, true, false, nullptr},
                    EntryCase{"both excluded", 3, true, true, true, false, nullptr},
                    EntryCase{"other value excludes none", 5, true, false, true, false, &Sectors::companion_},
                    EntryCase{"both inside: the first listed", 0, true, true, true, false, &Sectors::hero_},
                    EntryCase{"no companion: only the first slot", 0, false, false, false, true, nullptr}));

TEST_F(Sectors, TwoActorsGiveOneEntryAndTheExitWaitsForBoth) {
    ASSERT_NO_FATAL_FAILURE(Build(false));
    Zone(a_);
    Place(hero_, -4.2f, 0.0f);
    Place(companion_, -3.8f, 0.0f);
    RunFrames(2);
    // The state belongs to the zone, not to each actor, so the second actor inside adds no entry.
    EXPECT_EQ(Drain(a_).size(), 1u);
    Place(hero_, 0.0f, -10.0f);
    RunFrames(2);
    EXPECT_TRUE(Drain(a_).empty()) << "the companion is still inside";
    // Only now is the box empty, and the zone's state goes back with a single exit.
    Place(companion_, 2.0f, -10.0f);
    RunFrames(1);
    const std::vector<Seen> got = Drain(a_);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, 111);
}

TEST_F(Sectors, AZoneOfAnotherModelOnlyEverGetsOneExitAndANumberOfMinusOneIsNotTold) {
    ASSERT_NO_FATAL_FAILURE(Build(false, {"mi_Number -1"}));
    Zone(other_);
    Zone(a_);
    // Sets the first zone to occupied. Other is not a sector, so even the hero standing on it does
    // not count as inside: the first frame sends the exit, the state becomes 0 and the later
    // frames send nothing.
    SetInt(manager_, "mi_ZoneStates", 1, 0);
    AI_EvalFunc_MSGBoxEnable_C(other_);
    Place(hero_, 0.0f, -11.0f);  // on the other object's place
    Place(companion_, -4.0f, 0.0f);
    RunFrames(3);
    std::vector<Seen> got = Drain(other_);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, 111);
    // The sector numbered -1 is watched, its listeners hear nothing.
    got = Drain(a_);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, 110);
    EXPECT_TRUE(Drain(ear_).empty());
}

TEST_F(Sectors, ADisabledManagerEndsItsStartTrackAndWatchesNothing) {
    ASSERT_NO_FATAL_FAILURE(Build(false));
    SetInt(manager_, "mb_Enabled", 0);
    Zone(a_);
    Place(hero_, -4.0f, 0.0f);
    RunFrames(2);
    EXPECT_TRUE(Drain(a_).empty());
    // The start track must clear its own slot, or it would keep running in a manager that is
    // switched off.
    EXPECT_EQ(InstanceOf(manager_)->apst_Tracks[1], nullptr);
}

// ------------------------------------------------------------------ sectors

TEST_F(Sectors, MessagesSwitchTheWatchAndTheManagerFiresIt) {
    // Mode 1 sends to the targets on entry. Kind 0 in slot 0 means that T0 gets a 110 with the
    // trigger object.
    ASSERT_NO_FATAL_FAILURE(Build(true, {"mi_Mode 1", "mo_Targets[0] T0", "mi_EnterKinds[0] 0"}));
    StartSector(a_);
    RunFrames(1);
    EXPECT_EQ(GetInt(manager_, "mi_ZoneCount"), 0) << "not active: not watched";
    // Anyone's 2/206 switches it on, 111 off again.
    AI_Message on = LevelObj_Message(2, 206, other_);
    AI_EvalFunc_MSGSend_C(a_, &on);
    RunFrames(1);
    EXPECT_EQ(GetInt(a_, "mb_Active"), 1);
    EXPECT_EQ(GetInt(a_, "mb_Registered"), 1);
    EXPECT_EQ(GetObject(manager_, "mo_Zones", 0), a_);
    AI_Message off = LevelObj_Message(111, 0, other_);
    // From any sender but the manager, 111 switches the watch off. The manager's own 111 reports
    // an exit instead, so the sender field decides the meaning.
    AI_EvalFunc_MSGSend_C(a_, &off);
    RunFrames(1);
    EXPECT_EQ(GetInt(a_, "mb_Registered"), 0);
    EXPECT_EQ(GetInt(manager_, "mi_ZoneCount"), 0);
    AI_EvalFunc_MSGSend_C(a_, &on);
    RunFrames(1);
    // The hero walks in: the enter action sends kind 0 (a 110) with him.
    Place(hero_, -4.0f, 0.0f);
    // The manager first has to notice the hero, its message then starts the enter track, and that
    // track sends to T0. Three frames leave room for the whole chain.
    RunFrames(3);
    EXPECT_EQ(GetObject(a_, "mo_Trigger"), hero_);
    std::vector<Seen> got = Drain(Object("T0"));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, 110);
    EXPECT_EQ(got[0].sender, a_);
    EXPECT_EQ(got[0].second, hero_);
    EXPECT_EQ(GetInt(a_, "mi_Flags") & Sector_C_Flag_Fired, Sector_C_Flag_Fired);
    EXPECT_EQ(InstanceOf(a_)->apst_Tracks[4], nullptr) << "done: track 4 cleared";
}

TEST_F(Sectors, KindsBecomeTheirMessagesAndDelaysHoldThemBack) {
    ASSERT_NO_FATAL_FAILURE(Build(true, {"mi_Mode 1", "mo_Targets[0] T0", "mi_EnterKinds[0] 3",
                                         "mo_Targets[1] T1", "mi_EnterKinds[1] 77", "mf_Delays[1] 0.5",
                                         "mo_Targets[3] T0", "mi_EnterKinds[3] 2", "mf_Delays[3] -1",
                                         "mo_Trigger Other"}));
    StartSector(a_);
    // Fires without the manager, so the trigger object is the one set in the data and the test
    // depends on no position.
    Sector_fn_Fire(a_);
    RunFrames(1);
    std::vector<Seen> got = Drain(Object("T0"));
    // Kinds 3 and 2 become the types 108 and 107, in the order of their target slots. The delay of
    // -1 in slot 3 holds nothing back.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].type, 108);
    EXPECT_EQ(got[1].type, 107);
    EXPECT_EQ(got[0].second, other_);
    EXPECT_TRUE(Drain(Object("T1")).empty()) << "held back";
    // 33 frames of 1/60 s are 0.55 s, just past the delay of 0.5.
    RunFrames(33);
    got = Drain(Object("T1"));
    ASSERT_EQ(got.size(), 1u);
    // A kind without a type of its own, such as 77, is sent as the id of a type 2 message.
    EXPECT_EQ(got[0].type, 2);
    EXPECT_EQ(got[0].id, 77);
}

// Direction 1 sends on entry and 0 on exit. Condition mode 0 ignores the condition, and mode 1
// sends only when the condition is 0. Mode 2 appears in the table once, with condition 0, and
// sends nothing there.
struct ConditionCase {
    int32_t direction, condition_mode, condition;
    bool enter_sends, leave_sends;
};

class SectorCondition : public Sectors, public testing::WithParamInterface<ConditionCase> {};

// Both tracks run directly in each case, so a sector that also sent in the wrong direction would
// fail. Mode 4 uses target slot 2.
TEST_P(SectorCondition, ModeFourSendsOnlyWhenItsDirectionAndConditionAgree) {
    const ConditionCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Build(true, {"mi_Mode 4", "mo_Targets[2] T0", "mb_LeaveEnabled 1",
                                         "mi_Direction " + std::to_string(c.direction),
                                         "mi_ConditionMode " + std::to_string(c.condition_mode),
                                         "mi_Condition " + std::to_string(c.condition), "mo_Trigger Other"}));
    StartSector(a_);
    RunAs(a_, Sector_trk_Enter, 4);
    std::vector<Seen> got = Drain(Object("T0"));
    ASSERT_EQ(got.size(), c.enter_sends ? 1u : 0u);
    if (c.enter_sends) {
        EXPECT_EQ(got[0].type, 110);
        EXPECT_EQ(got[0].second, other_);
    }
    RunAs(a_, Sector_trk_Leave, 4);
    got = Drain(Object("T0"));
    ASSERT_EQ(got.size(), c.leave_sends ? 1u : 0u);
    if (c.leave_sends) {
        EXPECT_EQ(got[0].type, 111);
        EXPECT_EQ(got[0].second, nullptr);
    }
}

// The row 1, 0, 5 sends on entry although the condition is 5, because mode 0 does not look at it.
// The row 1, 1, 4 has the right direction but a condition other than 0, so it sends nothing either
// way.
INSTANTIATE_TEST_SUITE_P(Cases, SectorCondition,
                         testing::Values(ConditionCase{1, 0, 5, true, false}, ConditionCase{1, 1, 0, true, false},
                                         ConditionCase{1, 1, 4, false, false}, ConditionCase{1, 2, 0, false, false},
                                         ConditionCase{0, 0, 0, false, true}, ConditionCase{0, 1, 0, false, true},
                                         ConditionCase{0, 1, 1, false, false}));

struct OneShotCase {
    const char* what;
    int one_shot;
    float time;
    int frames_to_used_up;  // -1: never
};

class SectorOneShot : public Sectors, public testing::WithParamInterface<OneShotCase> {};

// Runs the enter track over twelve frames, twice as long as the longest active time here, so a
// sector that did not stop in time would send too often.
TEST_P(SectorOneShot, TheEnterActionRepeatsForItsTimeAndAOneShotIsThenUsedUp) {
    const OneShotCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Build(true, {"mi_Mode 10", "mo_Targets[0] T0", "mb_Active 1",
                                         "mb_OneShot " + std::to_string(c.one_shot),
                                         "mf_ActiveTime " + std::to_string(c.time)}));
    StartSector(a_);
    EXPECT_EQ(GetInt(a_, "mb_Registered"), 1);
    Sector_fn_Fire(a_);
    int sent = 0, used_at = -1;
    for (int f = 1; f <= 12; ++f) {
        RunFrames(1);
        // Drain empties the box, so every message is counted in the frame that sent it.
        sent += int(Drain(Object("T0")).size());
        if (used_at < 0 && (GetInt(a_, "mi_Flags") & Sector_C_Flag_UsedUp)) used_at = f;
    }
    EXPECT_EQ(used_at, c.frames_to_used_up);
    // The enter action ran every frame while the time lasted.
    EXPECT_EQ(sent, c.time > 0.0f ? 6 : 1);
    // Only a one-shot leaves the manager's list and goes inactive. A repeating sector stays listed
    // and can fire again.
    EXPECT_EQ(GetInt(a_, "mb_Registered"), c.one_shot ? 0 : 1);
    EXPECT_EQ(GetInt(a_, "mb_Active"), c.one_shot ? 0 : 1);
    EXPECT_EQ(InstanceOf(a_)->apst_Tracks[4], nullptr);
}

// An active time of 0.1 s lasts six frames of 1/60 s, so the action runs six times and the
// one-shot is used up in frame 6. Without a time it runs once and is used up in frame 1.
INSTANTIATE_TEST_SUITE_P(Cases, SectorOneShot,
                         testing::Values(OneShotCase{"one-shot without time", 1, 0.0f, 1},
                                         OneShotCase{"one-shot with 0.1 s", 1, 0.1f, 6},
                                         OneShotCase{"repeating with 0.1 s", 0, 0.1f, -1}));

TEST_F(Sectors, ALongFrameSpendsAtMostAFiftiethOfTheActiveTime) {
    ASSERT_NO_FATAL_FAILURE(Build(true, {"mi_Mode 10", "mf_ActiveTime 1"}));
    StartSector(a_);
    // The frame time is a global that the whole engine reads, so it is kept and put back after the
    // two steps.
    const float saved = TIM_gf_FrameTime;
    TIM_gf_FrameTime = 0.5f;
    RunAs(a_, Sector_trk_Enter, 4);
    TIM_gf_FrameTime = 0.01f;
    RunAs(a_, Sector_trk_Enter, 4);
    TIM_gf_FrameTime = saved;
    // The frame of 0.5 s takes only 0.05 off the time, while the one of 0.01 s counts in full.
    // From 1 this leaves 0.94.
    EXPECT_FLOAT_EQ(GetFloat(a_, "mf_ActiveTime"), 1.0f - 0.05f - 0.01f);
}

TEST_F(Sectors, AUsedUpSectorIgnoresOnAndOffButStillSavesOnTheCheckpointMessage) {
    ASSERT_NO_FATAL_FAILURE(
        Build(true, {"mi_Mode 10", "mo_Targets[0] T0", "mk_Owner " + std::to_string(kOwner)}));
    StartSector(a_);
    SetInt(a_, "mi_Flags", Sector_C_Flag_UsedUp);
    // Both types are sent by the manager and by another object, as the sector treats these senders
    // differently. None of the four messages may start track 4 or register the sector.
    for (int32_t type : {110, 111}) {
        AI_Message m = LevelObj_Message(type, 0, manager_);
        AI_EvalFunc_MSGSend_C(a_, &m);
        AI_Message n = LevelObj_Message(type, 0, other_);
        AI_EvalFunc_MSGSend_C(a_, &n);
        RunFrames(2);
        EXPECT_EQ(InstanceOf(a_)->apst_Tracks[4], nullptr) << type;
        EXPECT_EQ(GetInt(a_, "mb_Registered"), 0) << type;
    }
    EXPECT_TRUE(Drain(Object("T0")).empty());
    // Type 7 with id 1 is the checkpoint message. The message track must still answer it for a
    // used-up sector, or a reload would bring the sector back unused.
    AI_Message save = LevelObj_Message(7, 1, other_);
    AI_EvalFunc_MSGSend_C(a_, &save);
    RunFrames(1);
    // The LevelObj calls that follow take no object, so they are made inside a context built on
    // the sector.
    AI_ProcedureContext context(a_);
    ASSERT_TRUE(LevelObj_bLoadSelect(kOwner, nullptr));
    int32_t saved = 0;
    ASSERT_TRUE(LevelObj_bReadInt(&saved));
    // Just the one flag is saved, since the sector is neither active nor registered.
    EXPECT_EQ(saved, Sector_C_Flag_UsedUp);
}

TEST_F(Sectors, TheSavedIntegerMakesTheRoundTrip) {
    ASSERT_NO_FATAL_FAILURE(Build(true, {"mk_Owner " + std::to_string(kOwner)}));
    SetInt(a_, "mb_Active", 1);
    SetInt(a_, "mb_Registered", 1);
    SetInt(a_, "mi_Flags", Sector_C_Flag_UsedUp | Sector_C_Flag_Fired);
    Sector_fn_SaveState(a_);
    {
        AI_ProcedureContext context(a_);
        ASSERT_TRUE(LevelObj_bLoadSelect(kOwner, nullptr));
        int32_t saved = 0;
        ASSERT_TRUE(LevelObj_bReadInt(&saved));
        // The bits are written as numbers to pin the layout of the saved integer. A change in the
        // constants would make existing saves read differently, and it shows here.
        EXPECT_EQ(saved, 4 | 0x1000 | 0x2000 | 0x8);
    }
    // All the words are cleared, so any value found after the restore can only come from the saved
    // integer.
    SetInt(a_, "mb_Active", 0);
    SetInt(a_, "mb_Registered", 0);
    SetInt(a_, "mb_LastRegistration", 0);
    SetInt(a_, "mi_Flags", 0);
    Sector_fn_RestoreState(a_);
    EXPECT_EQ(GetInt(a_, "mb_Active"), 1);
    EXPECT_EQ(GetInt(a_, "mb_Registered"), 1);
    // The last registration has to match the registered word, or the sync track would see a change
    // and register the sector once more.
    EXPECT_EQ(GetInt(a_, "mb_LastRegistration"), 1);
    EXPECT_EQ(GetInt(a_, "mi_Flags"), Sector_C_Flag_UsedUp | Sector_C_Flag_Fired);
    EXPECT_EQ(GetObject(manager_, "mo_Zones", 0), a_) << "registered again";
    // Without an owner key: reported, nothing read.
    SetInt(b_, "mk_Owner", -1);
    Sector_fn_RestoreState(b_);
    EXPECT_EQ(GetInt(b_, "mb_Active"), 0);
    EXPECT_EQ(ErrorsOf("Sector: The Owner's Key is not set. The sector status will act as if it was the first time"),
              1);
}

// ------------------------------------------------------------------ checkpoints

TEST_F(Sectors, TheCheckpointSaveWaitsForTheHeroWithBothLocksAtTwo) {
    ASSERT_NO_FATAL_FAILURE(Build(true, {"mi_Mode 5", "mi_CheckpointId 2", "mk_Map " + std::to_string(kHarbour),
                                         "mi_CheckpointValue 4", "mk_Owner " + std::to_string(kOwner)}));
    StartSector(a_);
    // With the hero in state 21 the save may not go through yet, so the sector has to wait.
    SetInt(hero_, "mi_BehaviourState", 21);
    Sector_fn_Fire(a_);
    RunFrames(3);
    // Both locks hold 2 for as long as the save is pending, and they go back to 0 together when it
    // is done.
    EXPECT_EQ(GetInt(manager_, "mi_SaveLock"), 2);
    EXPECT_EQ(GetInt(manager_, "mi_SaveLockCopy"), 2);
    EXPECT_TRUE(Track4Is(a_, Sector_trk_Enter)) << "tries again every frame";
    // -1 means that no checkpoint is stored, so the waiting sector has written nothing so far.
    EXPECT_EQ(GetInt(gs_, "mi_StartPoint"), -1);
    // Not available either (no life): still waiting.
    SetInt(hero_, "mi_BehaviourState", 3);
    SetInt(hero_, "mi_Life", 0);
    RunFrames(2);
    EXPECT_EQ(GetInt(manager_, "mi_SaveLock"), 2);
    EXPECT_EQ(GetInt(gs_, "mi_StartPoint"), -1);
    SetInt(hero_, "mi_Life", 50);
    // A single frame is enough because the enter track is still in its slot and tries again on
    // each frame.
    RunFrames(1);
    EXPECT_EQ(GetInt(gs_, "mi_StartPoint"), 2);
    EXPECT_EQ(GetInt(gs_, "mk_CheckpointMap"), kHarbour);
    EXPECT_EQ(GetInt(manager_, "mi_SaveLock"), 0);
    EXPECT_EQ(GetInt(manager_, "mi_SaveLockCopy"), 0);
    EXPECT_EQ(GetInt(global_, "mi_CommitDelay"), 3);
    // The sector's checkpoint value of 4 is handed to the hero as part of the save.
    EXPECT_EQ(GetInt(hero_, "mi_FactoryValue3"), 4);
    EXPECT_EQ(InstanceOf(a_)->apst_Tracks[4], nullptr);
    // The checkpoint message reached the sector itself: its state is saved.
    RunFrames(1);
    AI_ProcedureContext context(a_);
    EXPECT_TRUE(LevelObj_bLoadSelect(kOwner, nullptr));
}

TEST_F(Sectors, ASaveThatFindsTheLocksApartRegistersAndStops) {
    ASSERT_NO_FATAL_FAILURE(Build(true, {"mi_Mode 5", "mi_CheckpointId 2"}));
    StartSector(a_);
    // The two locks normally hold the same value. With 0 and 1 they disagree, and the sector must
    // give up instead of waiting.
    SetInt(manager_, "mi_SaveLock", 0);
    SetInt(manager_, "mi_SaveLockCopy", 1);
    Sector_fn_Fire(a_);
    RunFrames(1);
    // The sector goes back on the manager's list, so a later entry can try the save again. Both
    // locks return to 0, which ends the disagreement.
    EXPECT_EQ(GetInt(a_, "mb_Registered"), 1);
    EXPECT_EQ(GetObject(manager_, "mo_Zones", 0), a_);
    EXPECT_EQ(GetInt(manager_, "mi_SaveLock"), 0);
    EXPECT_EQ(GetInt(manager_, "mi_SaveLockCopy"), 0);
    EXPECT_EQ(GetInt(gs_, "mi_StartPoint"), -1) << "nothing saved";
    EXPECT_EQ(InstanceOf(a_)->apst_Tracks[4], nullptr);
}

struct RestoreCase {
    const char* what;
    // The checkpoint id and the done mark go into the game state before the start-up: a start of
    // -1 means no checkpoint, and done 1 means that a restore has already happened. start_point
    // marks the sector itself as a start point, and current is the map being played.
    int32_t start, done, start_point, current;
    bool restores;
    // The expected restore flag and done mark in the game state once the start-up has run.
    int32_t flag_after, done_after;
};

class SectorRestore : public Sectors, public testing::WithParamInterface<RestoreCase> {};

TEST_P(SectorRestore, OnlyTheMatchingCheckpointOrAStartPointRestoresAndOnlyOnce) {
    const RestoreCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(Build(true, {"mi_Mode 5", "mi_CheckpointId 2", "mk_Map " + std::to_string(kHarbour),
                                         "mb_StartPoint " + std::to_string(c.start_point), "mo_HeroSpot Spot",
                                         "mi_RestoreValue 6"}));
    // These words must be set before StartSector, because the sector decides during its start-up
    // whether to restore.
    SetInt(gs_, "mi_StartPoint", c.start);
    SetInt(gs_, "mi_RestoreDone", c.done);
    SetInt(gs_, "mi_RestoreFlag", 0);
    SetInt(gs_, "mk_CurrentMap", c.current);
    StartSector(a_);
    EXPECT_EQ(GetInt(gs_, "mi_RestoreFlag"), c.flag_after);
    EXPECT_EQ(GetInt(gs_, "mi_RestoreDone"), c.done_after);
    MATH_tdst_Vector at{};
    AI_EvalFunc_OBJPosGet_C(hero_, &at);
    if (!c.restores) {
        // -10 is where Build placed the hero, so a changed value would mean that he was moved.
        EXPECT_FLOAT_EQ(at.y, -10.0f) << "the hero stays";
        EXPECT_FLOAT_EQ(GetFloat(Object(VCR_Manager_C_ObjectKey), "mf_RewindLock"), 0.0f);
        return;
    }
    // 7, 7 is the place of Spot, which the sector names as the hero's spot.
    EXPECT_FLOAT_EQ(at.x, 7.0f);
    EXPECT_FLOAT_EQ(at.y, 7.0f);
    // The sector writes its own id and map. In the rows with a start point the id was -1 before,
    // so this shows that a checkpoint now exists.
    EXPECT_EQ(GetInt(gs_, "mi_StartPoint"), 2);
    EXPECT_EQ(GetInt(gs_, "mk_CheckpointMap"), kHarbour);
    EXPECT_EQ(GetInt(gs_, "mi_EquipmentWord"), 6);
    EXPECT_FLOAT_EQ(GetFloat(Object(VCR_Manager_C_ObjectKey), "mf_RewindLock"), 3.0f);
    EXPECT_FLOAT_EQ(AI_EvalFunc_GFXFloatParamGet_C(a_, AI_C_ScreenFadeEffectId, 25001), 0.5f);
    EXPECT_FLOAT_EQ(AI_EvalFunc_GFXFloatParamGet_C(a_, AI_C_ScreenFadeEffectId, 25002), 0.5f);
    EXPECT_FLOAT_EQ(GetFloat(global_, "mf_PadLockTime"), 0.9f);
    EXPECT_EQ(GetInt(companion_, "mi_Active"), 1) << "the companion is free to act";
    EXPECT_EQ(GetInt(companion_, "mi_CombatAllowed"), 1);
    // Once restored (the restore marked done), a second start-up restores
    // nothing more; a start point of another map leaves that to the map's
    // own checkpoint.
    if (c.done_after != 1) return;
    // Moves him off the spot, so a second restore would be visible as a jump back to y = 7.
    const MATH_tdst_Vector away{0.0f, -10.0f, 0.0f};
    AI_EvalFunc_OBJPosSet_C(hero_, &away);
    RunAs(a_, Sector_trk_Start, 2);
    AI_EvalFunc_OBJPosGet_C(hero_, &at);
    EXPECT_FLOAT_EQ(at.y, -10.0f);
}

// The fourth and fifth rows differ only in the current map. On the sector's own map the restore
// ends with flag 0 and done 1; on another map the hero is placed too, but the flag becomes 1 and
// done stays 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, SectorRestore,
    testing::Values(RestoreCase{"the matching checkpoint", 2, 0, 0, kHarbour, true, 1, 1},
                    RestoreCase{"another checkpoint", 5, 0, 0, kHarbour, false, 0, 0},
                    RestoreCase{"already restored", 2, 1, 0, kHarbour, false, 0, 1},
                    RestoreCase{"no checkpoint, a start point of this map", -1, 0, 1, kHarbour, true, 0, 1},
                    RestoreCase{"no checkpoint, a start point of another map", -1, 0, 1, 0x0B1E7002, true, 1, 0},
                    RestoreCase{"no checkpoint, not a start point", -1, 0, 0, kHarbour, false, 0, 0}));

TEST_F(Sectors, TheRestoreOnTheMenuMapNeitherFadesNorLocksThePad) {
    constexpr int32_t kMenu = 0x0E00016C;
    // No hero spot is given, so the hero is put at the sector itself, x = -4. The companion has a
    // spot and goes there.
    ASSERT_NO_FATAL_FAILURE(Build(true, {"mi_Mode 5", "mi_CheckpointId 2", "mk_Map " + std::to_string(kMenu),
                                         "mb_NoCompanionFight 1", "mo_CompanionSpot Spot"}));
    SetInt(gs_, "mi_StartPoint", 2);
    SetInt(gs_, "mi_RestoreDone", 0);
    SetInt(gs_, "mk_CurrentMap", kMenu);
    // Active at first, so that being barred from the fight shows as a change to 0.
    SetInt(companion_, "mi_Active", 1);
    StartSector(a_);
    EXPECT_EQ(AI_EvalFunc_GFXIntParamGet_C(a_, AI_C_ScreenFadeEffectId, 25100), 0) << "no fade";
    EXPECT_FLOAT_EQ(AI_EvalFunc_GFXFloatParamGet_C(a_, AI_C_ScreenFadeEffectId, 25001), 0.0f) << "no fade";
    EXPECT_FLOAT_EQ(GetFloat(global_, "mf_PadLockTime"), 0.0f);
    MATH_tdst_Vector at{};
    AI_EvalFunc_OBJPosGet_C(hero_, &at);
    EXPECT_FLOAT_EQ(at.x, -4.0f) << "placed at the sector itself";
    // The companion may not fight, and is put on her spot.
    EXPECT_EQ(GetInt(companion_, "mi_Active"), 0);
    EXPECT_EQ(GetInt(companion_, "mi_CombatAllowed"), 0);
    AI_EvalFunc_OBJPosGet_C(companion_, &at);
    EXPECT_FLOAT_EQ(at.x, 7.0f);
}

}  // namespace

namespace {

TEST_F(Sectors, TheRegistrationFollowsItsWordAndRemovalSavesAndUnregisters) {
    ASSERT_NO_FATAL_FAILURE(Build(true, {"mk_Owner " + std::to_string(kOwner)}));
    StartSector(a_);
    EXPECT_EQ(GetInt(manager_, "mi_ZoneCount"), 0);
    // Another model writes the registered word; the sync track follows it.
    SetInt(a_, "mb_Registered", 1);
    RunAs(a_, Sector_trk_SyncRegistration, 3);
    EXPECT_EQ(GetObject(manager_, "mo_Zones", 0), a_);
    EXPECT_EQ(GetInt(a_, "mb_LastRegistration"), 1);
    // The word and the last registration now agree, so a second run must not list the sector
    // again.
    RunAs(a_, Sector_trk_SyncRegistration, 3);
    EXPECT_EQ(GetInt(manager_, "mi_ZoneCount"), 1) << "no change, nothing done";
    // Removal: the state is saved, the zone leaves the manager's list.
    SetInt(a_, "mb_Active", 1);
    RunAs(a_, Sector_trk_OnRemove, 0);
    EXPECT_EQ(GetInt(manager_, "mi_ZoneCount"), 0);
    {
        AI_ProcedureContext context(a_);
        ASSERT_TRUE(LevelObj_bLoadSelect(kOwner, nullptr));
        int32_t saved = 0;
        ASSERT_TRUE(LevelObj_bReadInt(&saved));
        EXPECT_EQ(saved, Sector_C_Saved_Active | Sector_C_Saved_Registered);
    }
    // Without a manager in play the list is left alone.
    Zone(a_);
    SetInt(gs_, "mi_SectorManagerPresent", 0);
    RunAs(a_, Sector_trk_OnRemove, 0);
    EXPECT_EQ(GetInt(manager_, "mi_ZoneCount"), 1);
}

TEST_F(Sectors, FireClearsTheFlagsAndRunsTheEnterActionAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Build(true, {"mi_Mode 6", "mo_Targets[4] T1", "mo_Trigger Other"}));
    StartSector(a_);
    // Both flags are set so that the test can see Fire clear them. A sector that stayed used up
    // would not act.
    SetInt(a_, "mi_Flags", Sector_C_Flag_UsedUp | Sector_C_Flag_Fired);
    Sector_fn_Fire(a_);
    EXPECT_EQ(GetInt(a_, "mi_Flags"), 0);
    // The track is in its slot before any frame has run, so firing does not wait for the message
    // track.
    EXPECT_TRUE(Track4Is(a_, Sector_trk_Enter));
    RunFrames(1);
    // Mode 6: the activation to the trigger object and the targets.
    std::vector<Seen> got = Drain(Object("T1"));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, 2);
    EXPECT_EQ(got[0].id, 200);
    // The trigger object had no message box in the first round. It is enabled and the sector fired
    // again, to show that the trigger gets the activation as well as the target.
    AI_EvalFunc_MSGBoxEnable_C(other_);
    Sector_fn_Fire(a_);
    RunFrames(1);
    got = Drain(other_);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].id, 200);
}

}  // namespace
