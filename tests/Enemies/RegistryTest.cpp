// The actor registry: its packed lists and their edge cases, the refused
// groups, the flag word and its factory entry, the hits inside a volume,
// the push of enemies away from a point, and its tracks.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "EnemyFixture.h"
#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIfactory.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/ENGine/Sources/OBJects/OBJBoundingvolume.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using enemytest::EnemyTest;

// A test that gives the registry this number in mi_GroupFlagsKey ties its flag word to the factory
// entry of the same key, so the saved word can be seeded and read from outside the registry.
constexpr uint32_t kSaveKey = 0x0B1E0001u;

// Tests add their own objects first, then call Build, which loads the world and only then looks up
// the pointers. After that they call the registry's functions directly or run frames, and read its
// variables by name. A group's slot i is element i + 50 * group of one flat array, so group 1
// starts at 50 and group 2 at 100.
class Registry : public EnemyTest {
protected:
    // A world with the registry and the game state, three enemies E1-E3 and
    // the player (main actor 0).
    void Build(std::array<uint32_t, 5> tracks = {}, std::vector<std::string> values = {}) {
        // All models have to be added before Load, since the objects looked up below exist only
        // once the world is loaded.
        AddRegistry(tracks, std::move(values));
        AddGameState();
        // E1, E2 and E3 stand at x 10, 20 and 30; the volume test sets its box by these positions.
        for (int i = 1; i <= 3; ++i) AddBrain("E" + std::to_string(i), {float(i) * 10.0f, 0.0f, 0.0f});
        AddPlain("Player", {0.0f, 20.0f, 0.0f});
        Load();
        manager = Object(Actor_Manager_C_ObjectKey);
        player = Object("Player");
        // Makes reference 1 and the player's object two names for the same actor, which the
        // duplicate and removal cases depend on.
        AI_EvalFunc_AIMainActorSet_C(player, 0);
        // "1" maps to the bare number, not to an address: a row keeps the form in which the actor
        // was added, so expected rows must tell "1" from "P".
        words = {{"E1", Word(Object("E1"))}, {"E2", Word(Object("E2"))}, {"E3", Word(Object("E3"))},
                 {"P", Word(player)},        {"1", 1u}};
    }
    static uint32_t Word(const OBJ_tdst_GameObject* o) { return plat::ToEngineAddress(o); }

    // Lists the slots below the count in stored order. The count must not exceed 50, or the
    // reading runs on into the next group's slots.
    std::vector<uint32_t> Row(int group, const char* row = "mk_ActiveActors", const char* count = "mi_ActiveCount") {
        std::vector<uint32_t> listed;
        for (int i = 0; i < GetInt(manager, count, group); ++i) listed.push_back(GetReference(manager, row, i + 50 * group));
        return listed;
    }
    // Every slot past the count holds 0.
    bool PackedBehind(int group) {
        // Looks only behind the count, so a full row of 50 passes without a slot being read.
        for (int i = GetInt(manager, "mi_ActiveCount", group); i < 50; ++i)
            if (GetReference(manager, "mk_ActiveActors", i + 50 * group) != 0) return false;
        return true;
    }
    // An unknown name throws in at() instead of quietly adding a zero word to the expectation.
    std::vector<uint32_t> Words(std::vector<std::string> names) {
        std::vector<uint32_t> out;
        for (const std::string& n : names) out.push_back(words.at(n));
        return out;
    }

    OBJ_tdst_GameObject* manager = nullptr;
    OBJ_tdst_GameObject* player = nullptr;
    std::map<std::string, uint32_t> words;
};

TEST_F(Registry, ListOperationsKeepEachGroupPackedWithoutDuplicates) {
    ASSERT_NO_FATAL_FAILURE(Build());
    struct Op {
        char what;  // 'a' add, 'r' remove
        int group;
        const char* actor;
    };
    // Rows are compared in stored order, because removal fills the gap with the last actor: E1,
    // E2, E3 without E1 becomes E3, E2, with slot 2 back at 0. The last two numbers are the
    // expected reports; adding to and removing from group 3 gives two, one for each refused call.
    const struct {
        const char* what;
        std::vector<Op> ops;
        std::vector<std::vector<std::string>> rows;  // groups 0, 1, 2 as stored
        int duplicates;
        int out_of_bound;
    } cases[] = {
        {"the same actor twice", {{'a', 1, "E1"}, {'a', 1, "E1"}}, {{}, {"E1"}, {}}, 1, 0},
        {"reference 1, then the player's object", {{'a', 0, "1"}, {'a', 0, "P"}}, {{"1"}, {}, {}}, 1, 0},
        {"the player's object, then reference 1", {{'a', 0, "P"}, {'a', 0, "1"}}, {{"P"}, {}, {}}, 1, 0},
        {"one actor in two groups", {{'a', 0, "E1"}, {'a', 1, "E1"}}, {{"E1"}, {"E1"}, {}}, 0, 0},
        {"removing the first of three moves the third",
         {{'a', 1, "E1"}, {'a', 1, "E2"}, {'a', 1, "E3"}, {'r', 1, "E1"}}, {{}, {"E3", "E2"}, {}}, 0, 0},
        {"removing the last of three", {{'a', 1, "E1"}, {'a', 1, "E2"}, {'a', 1, "E3"}, {'r', 1, "E3"}},
         {{}, {"E1", "E2"}, {}}, 0, 0},
        {"removing the only one", {{'a', 2, "E2"}, {'r', 2, "E2"}}, {{}, {}, {}}, 0, 0},
        {"removing one that is not listed", {{'a', 1, "E1"}, {'r', 1, "E2"}, {'r', 0, "E1"}}, {{}, {"E1"}, {}}, 0, 0},
        {"removing by reference 1 what the object added", {{'a', 0, "P"}, {'r', 0, "1"}}, {{}, {}, {}}, 0, 0},
        {"group 3", {{'a', 3, "E1"}, {'r', 3, "E1"}}, {{}, {}, {}}, 0, 2},
        {"a negative group", {{'a', -1, "E1"}, {'a', 2, "E1"}, {'r', -1, "E1"}}, {{}, {}, {"E1"}}, 0, 2},
        {"a removal with a bad group keeps the actor", {{'a', 2, "E1"}, {'r', 5, "E1"}}, {{}, {}, {"E1"}}, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one loaded world, so counts and slots are both reset. Zeroing the counts
        // alone would leave old words behind them and fail PackedBehind.
        for (int g = 0; g < 3; ++g) {
            SetInt(manager, "mi_ActiveCount", 0, g);
            for (int i = 0; i < 50; ++i) SetInt(manager, "mk_ActiveActors", 0, i + 50 * g);
        }
        // Reports pile up over the calls; clearing them here makes the two counts below belong to
        // this case alone.
        Reports().clear();
        for (const Op& op : c.ops) {
            if (op.what == 'a') Actor_Manager_fn_AddActor(manager, op.group, words.at(op.actor));
            else Actor_Manager_fn_RemoveActor(manager, op.group, words.at(op.actor));
        }
        for (int g = 0; g < 3; ++g) {
            EXPECT_EQ(Row(g), Words(c.rows[g])) << "group " << g;
            EXPECT_TRUE(PackedBehind(g)) << "group " << g;
        }
        EXPECT_EQ(ReportsOf("The Actor is already in the Actor_Manager"), c.duplicates);
        EXPECT_EQ(ReportsOf("Type Out of Bound"), c.out_of_bound);
    }
}

TEST_F(Registry, AFullRowRefusesTheFiftyFirstAndIsNeverWrittenPast) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // Group 2's row is the last; the inactive counts' header follows it.
    auto header_word = [&] {
        // The offset without _Data is the array's header, not its first element, so it is read as
        // raw bytes from the variable buffer.
        int32_t v;
        std::memcpy(&v, InstanceOf(manager)->pc_VarsBuffer + Actor_Manager_mi_InactiveCount, 4);
        return v;
    };
    const int32_t header = header_word();
    // The header holds 3, one for each group. Checking this first proves that the probe reads the
    // intended word before the later comparisons rely on it.
    ASSERT_EQ(header, 3);
    // The words are all different, so no add is refused as a duplicate. i = 49 fills the last
    // slot, element 149, with 0x007000C4; i = 50 is the one refused.
    for (uint32_t i = 0; i < 51; ++i) Actor_Manager_fn_AddActor(manager, 2, 0x00700000u + 4 * i);
    EXPECT_EQ(GetInt(manager, "mi_ActiveCount", 2), 50);
    EXPECT_EQ(GetReference(manager, "mk_ActiveActors", 49 + 100), 0x00700000u + 4 * 49);
    EXPECT_EQ(ReportsOf("The {Actor_Manager} is FULL. No more actor can be added"), 1);
    EXPECT_EQ(header_word(), header);
    EXPECT_EQ(GetInt(manager, "mi_InactiveCount", 0), 0);
    // A count beyond the row (a corrupt value) bounds no loop past it.
    SetInt(manager, "mi_ActiveCount", 500, 2);
    // The word is found in slot 0 and replaced by the row's real last one: 0x007000C4 from slot 49
    // lands in element 100. Taking slot 499 as the last would reach far beyond the row.
    Actor_Manager_fn_RemoveActor(manager, 2, 0x00700000u);
    EXPECT_EQ(header_word(), header);
    EXPECT_EQ(GetReference(manager, "mk_ActiveActors", 100), 0x00700000u + 4 * 49);
}

TEST_F(Registry, TheInactiveListIsConsultedByAddingAndRemoving) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // The inactive list is filled by hand: E1 in slot 0 and E2 in slot 1 of group 1, which are
    // elements 50 and 51.
    SetInt(manager, "mi_InactiveCount", 2, 1);
    SetObject(manager, "mk_InactiveActors", Object("E1"), 0 + 50);
    SetObject(manager, "mk_InactiveActors", Object("E2"), 1 + 50);
    Actor_Manager_fn_AddActor(manager, 1, words.at("E2"));
    EXPECT_TRUE(Row(1).empty());
    EXPECT_EQ(ReportsOf("The Actor is already in the Actor_Manager with the inactive actors"), 1);
    // The inactive row is packed like the active one: E2 moves from slot 1 to slot 0, the count
    // drops to 1 and the freed slot becomes 0.
    Actor_Manager_fn_RemoveActor(manager, 1, words.at("E1"));
    EXPECT_EQ(Row(1, "mk_InactiveActors", "mi_InactiveCount"), Words({"E2"}));
    EXPECT_EQ(GetReference(manager, "mk_InactiveActors", 1 + 50), 0u);
}

TEST_F(Registry, GroupFlagsAreMaskedBitsOfTheWord) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // The cases run in order on one word, each starting from what the previous one left. Only the
    // low five bits of the bit number count: 40 gives 8 and -1 gives 31. Clearing bit 7, which is
    // not set, changes nothing.
    const struct {
        int bit;
        int on;
        int32_t word;  // the flag word afterwards
        // The getter returns the masked bit itself, not 1. Bit 8 reads as 256 and bit 31 as a
        // negative number, so callers must compare with 0 and not test for 1 or for a positive
        // value.
        int32_t got;   // fn_bGetGroupFlag of the bit then
    } cases[] = {
        {8, 1, 0x100, 256},
        {40, 1, 0x100, 256},  // bit 40 is bit 8
        {31, 1, int32_t(0x80000100u), int32_t(0x80000000u)},
        {7, 0, int32_t(0x80000100u), 0},
        {8, 0, int32_t(0x80000000u), 0},
        {-1, 0, 0, 0},  // bit 31 again
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bit);
        Actor_Manager_fn_SetGroupFlag(manager, c.bit, c.on);
        EXPECT_EQ(GetInt(manager, "mi_GroupFlags"), c.word);
        // No case expects -7, so a getter that left its result unwritten would be noticed.
        int32_t got = -7;
        Actor_Manager_fn_bGetGroupFlag(manager, &got, c.bit);
        EXPECT_EQ(got, c.got);
    }
}

TEST_F(Registry, HitsInAVolumeGoToTheListedActorsInsideIt) {
    // A BladeWall (kind 6, subtype 4, side B) as the volume: its own hurt
    // message reaches the actors inside.
    scriptmodel::ModelObject trap;
    trap.name = "Trap";
    trap.layout = "IO_Traps";
    trap.values = {"mi_Kind 6", "mi_Subtype 4", "mi_SideB 1"};
    Add(trap);
    ASSERT_NO_FATAL_FAILURE(Build());
    OBJ_tdst_GameObject* volume = Object("Trap");
    // The array holds the lower corner in elements 0 to 2 and the upper one in 3 to 5. The type
    // marker is set before the corners and checked again after them, to show that writing the
    // bounds left it intact.
    float* bv = volume->pst_BV;
    ASSERT_NE(bv, nullptr);
    OBJ_BV_SetMarker(bv, OBJ_C_BV_AABBox);
    bv[0] = -15.0f, bv[1] = -5.0f, bv[2] = -5.0f;
    bv[3] = 25.0f, bv[4] = 5.0f, bv[5] = 5.0f;
    ASSERT_EQ(OBJ_BV_GetType(bv), OBJ_C_BV_AABBox);
    // E1 (x 10) and E2 (x 20) lie inside, E3 (x 30) and the player not.
    Actor_Manager_fn_AddActor(manager, 0, 1);
    // E3 is listed ahead of E1 in the same group, so a miss must not end the walk through the row.
    // The player, listed as reference 1, is kept out by y 20 against the box's upper y of 5.
    Actor_Manager_fn_AddActor(manager, 1, words.at("E3"));
    Actor_Manager_fn_AddActor(manager, 1, words.at("E1"));
    Actor_Manager_fn_AddActor(manager, 2, words.at("E2"));
    int32_t hits = -1;
    Actor_Manager_fn_iHitActorsInVolume(manager, &hits, volume);
    // One hit comes from group 1 and one from group 2, so the count runs over the groups and
    // leaves out listed actors outside the box.
    EXPECT_EQ(hits, 2);
    for (const char* name : {"E1", "E2"}) {
        ASSERT_EQ(AI_EvalFunc_MSGCount_C(Object(name)), 1) << name;
        const AI_Message* m = AI_EvalFunc_MSGGet_C(Object(name), 0);
        EXPECT_EQ(m->i_Type, 1);
        // The id is packed from numbers: 4 * 16 + 1 = 65 for the low part, (2 + 512) * 4096 =
        // 2105344 above it, 2105409 together.
        EXPECT_EQ(m->i_Id, (4 * 16 + 1) + (2 + 512) * 4096) << "subtype 4, side code 2";
        EXPECT_FLOAT_EQ(m->f_Value1, 75.0f);
        EXPECT_EQ(m->pst_Sender.get(), volume);
    }
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(Object("E3")), 0);
}

class Repulsion : public Registry {};

// Each object that must stay still fails just one condition, so a failure points to the rule that
// broke. AtTheTop, for example, is only 0.5 from the centre and is left out by its height alone.
TEST_F(Repulsion, PushesTheEnemiesOfTheBandAwayFromTheCentre) {
    AddBrain("Near", {1.0f, 0.0f, 0.0f});
    AddBrain("HighInBand", {0.0f, 0.5f, 2.9f});
    AddBrain("AtTheTop", {0.5f, 0.0f, 3.0f});
    AddBrain("AtTheBottom", {0.5f, 0.0f, -3.0f});
    AddBrain("AtTheRadius", {1.3f, 0.0f, 0.0f});
    AddBrain("Skipped", {0.0f, -0.5f, 0.0f});
    AddBrain("InGroupZero", {-0.5f, 0.0f, 0.0f});
    AddOtherBrain("OtherKey", {0.0f, -1.0f, 0.0f});
    AddPlain("NotABrain", {-0.5f, 0.5f, 0.0f});
    ASSERT_NO_FATAL_FAILURE(Build());
    for (const char* name : {"Near", "HighInBand", "AtTheTop", "AtTheBottom", "AtTheRadius", "Skipped", "OtherKey",
                             "NotABrain"})
        Actor_Manager_fn_AddActor(manager, 1, Word(Object(name)));
    // At distance 0.5 and height 0 this one would qualify by position; it stays unpushed because
    // of its group.
    Actor_Manager_fn_AddActor(manager, 0, Word(Object("InGroupZero")));
    const MATH_tdst_Vector centre{0.0f, 0.0f, 0.0f};
    Actor_Manager_fn_Repulse_At(manager, Word(Object("Skipped")), &centre, 1.3f, 0.1f, 100.0f, -3.0f, 3.0f);

    // Radius and height limits are both exclusive: 1.3 and plus or minus 3 are already outside.
    // Distance and direction ignore z: HighInBand is about 2.94 away in space but 0.5 in the
    // plane, so it is pushed, along (0, 1, 0).
    const struct {
        const char* name;
        bool pushed;
        MATH_tdst_Vector direction;
    } cases[] = {
        {"Near", true, {1.0f, 0.0f, 0.0f}},
        {"HighInBand", true, {0.0f, 1.0f, 0.0f}},
        {"AtTheTop", false, {}},
        {"AtTheBottom", false, {}},
        {"AtTheRadius", false, {}},
        {"Skipped", false, {}},
        {"InGroupZero", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OBJ_tdst_GameObject* o = Object(c.name);
        EXPECT_EQ(GetInt(o, "mi_Pushing"), c.pushed ? 1 : 0);
        if (!c.pushed) continue;
        const MATH_tdst_Vector d = GetVector(o, "mv_PushDirection");
        EXPECT_FLOAT_EQ(d.x, c.direction.x);
        EXPECT_FLOAT_EQ(d.y, c.direction.y);
        EXPECT_FLOAT_EQ(d.z, c.direction.z);
        EXPECT_FLOAT_EQ(GetFloat(o, "mf_PushTimeLeft"), 0.1f);
        EXPECT_FLOAT_EQ(GetFloat(o, "mf_PushSpeed"), 100.0f);
        EXPECT_FLOAT_EQ(GetFloat(o, "mf_PushRamp"), 0.0f);
    }
    // The second brain key is an enemy brain too (its own layout here has no
    // push variables to look at); a plain object is reported.
    EXPECT_EQ(ReportsOf("AI Error: {fn_Repulse_At} Unsupported Actor. "), 1);
}

TEST_F(Repulsion, AnEnemyWhoseObjectWentIsSkipped) {
    AddBrain("Gone", {0.5f, 0.0f, 0.0f});
    ASSERT_NO_FATAL_FAILURE(Build());
    Actor_Manager_fn_AddActor(manager, 1, Word(Object("Gone")));
    // A word that names no object any more (an engine address of nothing).
    Actor_Manager_fn_AddActor(manager, 1, 0x00FFFFF0u);
    // Reference 0 for the actor to skip exempts neither entry, so the live enemy is pushed. The
    // dead word is passed over without the report that a plain object gets.
    const MATH_tdst_Vector centre{0.0f, 0.0f, 0.0f};
    Actor_Manager_fn_Repulse_At(manager, 0, &centre, 1.3f, 0.1f, 100.0f, -3.0f, 3.0f);
    EXPECT_EQ(GetInt(Object("Gone"), "mi_Pushing"), 1);
    EXPECT_EQ(ReportsOf("AI Error: {fn_Repulse_At} Unsupported Actor. "), 0);
}

// The tracks: the set-up marks the game state and empties the active rows,
// the start loads the flag word and installs the message track and the
// removal callback, which saves the word and clears the game state's mark.
class RegistryTracks : public Registry {
protected:
    // Runs the set-up and then clears the current track, so it does not run again in later frames.
    // The code is taken before the clearing and handed on unchanged.
    static int32_t InitOnce() {
        const int32_t code = Actor_Manager_trk_Init();
        AI_EvalFunc_AITrackCurClear_C();
        return code;
    }
    void SetUp() override {
        // The key is bound before a test calls Build, so it already stands for InitOnce when a
        // track list names it.
        Registry::SetUp();
        Bind(kInitOnceKey, InitOnce);
    }
    static constexpr uint32_t kInitOnceKey = 0x0B1E00A1u;
};

TEST_F(RegistryTracks, FlagsLoadAtStartAndAreSavedOnRequestAndRemoval) {
    // The entry is created and given 0x2A before the world exists, so that the start track finds a
    // saved word to load.
    AI_FactoryData* entry = nullptr;
    AI_FactoryGetOrCreate(kSaveKey, &entry);
    ASSERT_NE(entry, nullptr);
    AI_FACTIntSet(entry, 0x2A);
    scriptmodel::ModelObject other;
    other.name = "Other";
    other.layout = "OtherBrain";
    Add(other);
    // Slot 3 begins with 99, which makes the emptying of the rows visible; with a slot already at
    // 0 the later check would prove nothing.
    ASSERT_NO_FATAL_FAILURE(Build({Actor_Manager_C_Key_trk_Start, kInitOnceKey, 0, 0, 0},
                                  {"mi_GroupFlagsKey " + std::to_string(kSaveKey), "mk_ActiveActors[3] 99"}));
    OBJ_tdst_GameObject* state = Object(GameState_C_ObjectKey);
    // Read before the first frame, so the later 1 must come from a track and not from loading.
    EXPECT_EQ(GetInt(state, "mi_ActorManagerPresent"), 0);
    RunFrames(1);
    // Start: the word from its entry, the message track on track 0.
    EXPECT_EQ(GetInt(manager, "mi_GroupFlags"), 0x2A);
    EXPECT_EQ(InstanceOf(manager)->apst_Tracks[0],
              static_cast<AI_Function*>(plat::FromEngineAddress(AI_ResolveKey(AI_REF_Function, Actor_Manager_C_Key_trk_Messages))));
    // Set-up: the game state's mark, the active rows emptied.
    EXPECT_EQ(GetInt(state, "mi_ActorManagerPresent"), 1);
    EXPECT_EQ(GetReference(manager, "mk_ActiveActors", 3), 0u);

    // A save request of another object saves; one of the manager itself and
    // other messages do not.
    Actor_Manager_fn_SetGroupFlag(manager, 0, 1);
    // One message is reused with one field wrong at a time: first the right id from the manager
    // itself, then the right sender with id 2. Neither may save.
    AI_Message m{};
    m.i_Type = 7;
    m.i_Id = 1;
    m.pst_Sender = plat::EnginePtr<OBJ_tdst_GameObject>::FromAddress(Word(manager));
    AI_EvalFunc_MSGSend_C(manager, &m);
    m.i_Id = 2;
    m.pst_Sender = plat::EnginePtr<OBJ_tdst_GameObject>::FromAddress(Word(Object("Other")));
    AI_EvalFunc_MSGSend_C(manager, &m);
    RunFrames(1);
    // The entry still lacks bit 0, although the manager's own word already has it.
    EXPECT_EQ(AI_FACTIntGet(entry), 0x2A);
    // Ignored messages are taken off the queue too; they do not wait for a later frame.
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(manager), 0);
    m.i_Id = 1;
    // The sender is still the other object, so now both conditions for saving hold and the entry
    // becomes 0x2A | 1 = 0x2B.
    AI_EvalFunc_MSGSend_C(manager, &m);
    RunFrames(1);
    EXPECT_EQ(AI_FACTIntGet(entry), 0x2B);

    // Removal: saved, and the game state's mark cleared.
    Actor_Manager_fn_SetGroupFlag(manager, 2, 1);
    // No frame runs in between: the callback itself has to save. Bit 2 adds 4, so 0x2B becomes
    // 0x2F.
    AI_RunEventCallbacks(manager, 6);
    EXPECT_EQ(AI_FACTIntGet(entry), 0x2F);
    EXPECT_EQ(GetInt(state, "mi_ActorManagerPresent"), 0);
}

TEST_F(RegistryTracks, WithoutAKeyOrAnIntegerEntryTheWordIsKept) {
    // An entry that holds no integer.
    AI_FactoryData* entry = nullptr;
    // The entry exists but never receives an integer, which differs from having no key: loading
    // finds it and must still keep the word at 5.
    AI_FactoryGetOrCreate(kSaveKey, &entry);
    ASSERT_NO_FATAL_FAILURE(Build({Actor_Manager_C_Key_trk_Start, 0, 0, 0, 0},
                                  {"mi_GroupFlagsKey " + std::to_string(kSaveKey), "mi_GroupFlags 5"}));
    RunFrames(1);
    EXPECT_EQ(GetInt(manager, "mi_GroupFlags"), 5);
    EXPECT_EQ(entry->uc_Flag & 0x20, 0);
    // Key -1: the word is not kept (asking the store for that key would
    // stop the program).
    SetInt(manager, "mi_GroupFlagsKey", -1);
    // Save and load both return without effect for key -1, so the word stays 5 and the entry of
    // the earlier key is not touched either.
    Actor_Manager_fn_SaveGroupFlags(manager);
    Actor_Manager_fn_LoadGroupFlags(manager);
    EXPECT_EQ(GetInt(manager, "mi_GroupFlags"), 5);
    EXPECT_EQ(entry->uc_Flag & 0x20, 0);
}

TEST_F(RegistryTracks, TheDelayStampsItsStartOnceAndThenWaits) {
    // The start value of -5 lies below any time the check for a positive stamp accepts, so a stamp
    // that was never written shows up.
    ASSERT_NO_FATAL_FAILURE(Build({0, Actor_Manager_C_Key_trk_StartDelay, 0, 0, 0}, {"mf_DelayStart -5"}));
    const auto delay =
        static_cast<AI_Function*>(plat::FromEngineAddress(AI_ResolveKey(AI_REF_Function, Actor_Manager_C_Key_trk_Delay)));
    ASSERT_NE(delay, nullptr);
    // Enough frames pass for the stamp to be more than 0.25 s old. A track that stamped every
    // frame would keep it near the current time and fail.
    RunFrames(20);
    const float start = GetFloat(manager, "mf_DelayStart");
    // Stamped in the first frame, not since.
    EXPECT_GT(start, 0.0f);
    EXPECT_LT(start, AI_EvalFunc_TIMEGet_C() - 0.25f);
    // The starting track has put the delay track in its own place on track 1.
    EXPECT_EQ(InstanceOf(manager)->apst_Tracks[1], delay);
    RunFrames(30);
    // Exact equality is right for this float, since the stored value must not have been written
    // again at all.
    EXPECT_EQ(GetFloat(manager, "mf_DelayStart"), start);
    EXPECT_EQ(InstanceOf(manager)->apst_Tracks[1], delay);
}

}  // namespace
