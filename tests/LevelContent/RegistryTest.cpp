// The object registry: its type table, id table and listeners, the relay of
// play-event messages, the grab query over the line events in front of an
// actor, the filtered search and the sweep that breaks type-10 objects.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/EventChannels/Channel5100.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/LevelContent/IO_Box.h"
#include "GameScripts/LevelContent/IO_Breakable.h"
#include "GameScripts/LevelContent/IO_RotatingLever.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "LevelFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using leveltest::Hex;
using leveltest::Num;

// Turns an object pointer into the 32-bit engine address form, because GetReference hands back
// stored references as such words and the tests compare the two directly.
uint32_t Word(const OBJ_tdst_GameObject* o) { return plat::ToEngineAddress(o); }

// Fixture for the tables and listeners. Four plain objects serve as interchangeable entries, so
// the tests can tell slots apart by letter. The fields are filled by Build, so they are null or
// empty until a test has called it.
class Registry : public leveltest::LevelTest {
protected:
    // Objects have to be added before Load and can be looked up only after it. The one frame in
    // between lets the registry's own set-up run, which the alive flag and the relay track depend
    // on. Tests wrap the call in ASSERT_NO_FATAL_FAILURE, since a fatal failure in a helper would
    // otherwise only leave the helper.
    void Build() {
        AddGameState();
        AddRegistry();
        for (const char* n : {"A", "B", "C", "D"}) AddPlain(n, {0.0f, 0.0f, 0.0f});
        Load();
        RunFrames(1);
        registry = Object(ObjectRegistry_C_ObjectKey);
        for (const char* n : {"A", "B", "C", "D"}) objects[n] = Object(std::string_view(n));
    }
    // Renders the used part of the type table as text, in slot order, so that one vector
    // comparison checks objects, types and order at once. An entry of object C with type 10 reads
    // "C10". Slots at or behind mi_Count are not looked at here.
    std::vector<std::string> Typed() {
        std::vector<std::string> out;
        for (int i = 0; i < GetInt(registry, "mi_Count"); ++i) {
            const uint32_t w = GetReference(registry, "mo_TypeObjects", i);
            // Stays in place when the stored word matches none of the four objects, so a stray
            // entry shows up in the comparison instead of being dropped.
            std::string name = "?";
            for (const auto& [n, o] : objects)
                if (Word(o) == w) name = n;
            out.push_back(name + std::to_string(GetInt(registry, "mi_Types", i)));
        }
        return out;
    }
    OBJ_tdst_GameObject* registry = nullptr;
    std::map<std::string, OBJ_tdst_GameObject*> objects;
};

TEST_F(Registry, SetUpEmptiesTheTypeTableAndRaisesTheAliveFlag) {
    ASSERT_NO_FATAL_FAILURE(Build());
    EXPECT_EQ(GetInt(Object(GameState_C_ObjectKey), "mi_RegistryAlive"), 1);
    EXPECT_EQ(GetInt(registry, "mi_Count"), 0);
    // The relay now runs on track 0.
    EXPECT_NE(InstanceOf(registry)->apst_Tracks[0], nullptr);
    EXPECT_EQ(InstanceOf(registry)->apst_Tracks[2], nullptr);
    EXPECT_TRUE(Reports().empty());
}

// The table is kept dense by moving the last entry into the gap, so order is not preserved:
// removing A from A1, B2, C10 gives C10, B2. An object can hold one entry, and the first type it
// was given stays.
TEST_F(Registry, TypeTableStaysPackedWithoutDuplicates) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // One call on the table. A removal passes a type as well, but several rows remove with type 0
    // an object that was added with type 1, 2 or 10, so the entry has to be found by its object.
    struct Op {
        char what;  // 'a' add, 'r' remove
        const char* object;
        int type;
    };
    const struct {
        const char* what;
        std::vector<Op> ops;
        std::vector<std::string> table;
        // Expected number of "Object not found" reports. Removing an absent object is reported and
        // leaves the table as it was.
        int not_found;
    } cases[] = {
        {"three added", {{'a', "A", 1}, {'a', "B", 2}, {'a', "C", 10}}, {"A1", "B2", "C10"}, 0},
        {"the first of three removed: the last takes its place",
         {{'a', "A", 1}, {'a', "B", 2}, {'a', "C", 10}, {'r', "A", 0}}, {"C10", "B2"}, 0},
        {"the last of three removed", {{'a', "A", 1}, {'a', "B", 2}, {'a', "C", 10}, {'r', "C", 0}}, {"A1", "B2"}, 0},
        {"added twice keeps one entry", {{'a', "A", 1}, {'a', "A", 9}}, {"A1"}, 0},
        {"an unregistered removal", {{'a', "A", 1}, {'r', "D", 1}}, {"A1"}, 1},
        {"removed twice", {{'a', "A", 1}, {'r', "A", 1}, {'r', "A", 1}}, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one registry, so the hundred slots, the count and the reports are reset
        // by hand before each. Leftovers would otherwise break the check of the cleared slots
        // below.
        for (int i = 0; i < 100; ++i) {
            SetInt(registry, "mi_Types", 0, i);
            SetInt(registry, "mo_TypeObjects", 0, i);
        }
        SetInt(registry, "mi_Count", 0);
        Reports().clear();
        for (const Op& op : c.ops) {
            if (op.what == 'a') ObjectRegistry_fn_AddTyped(registry, op.type, objects.at(op.object));
            else ObjectRegistry_fn_RemoveTyped(registry, op.type, objects.at(op.object));
        }
        EXPECT_EQ(Typed(), c.table);
        // The entries behind the count are cleared.
        for (int i = GetInt(registry, "mi_Count"); i < 4; ++i) {
            // Four slots are enough, as no case adds more than three objects. After A is removed
            // from three entries, C sits in slot 0, B in slot 1, and slot 2 must read zero again.
            EXPECT_EQ(GetReference(registry, "mo_TypeObjects", i), 0u) << i;
            EXPECT_EQ(GetInt(registry, "mi_Types", i), 0) << i;
        }
        EXPECT_EQ(ReportsOf("AI Error: Object not found"), c.not_found);
        // Starts at -1 so that the expected 0 can only come from the call. No case adds D, and an
        // object without an entry has type 0.
        int32_t type = -1;
        ObjectRegistry_fn_iGetTypeOfObject(registry, objects.at("D"), &type);
        EXPECT_EQ(type, 0);
    }
    // The counterpart to the zero above: once D is registered, the same lookup gives its type.
    ObjectRegistry_fn_AddTyped(registry, 12, objects.at("D"));
    int32_t type = -1;
    ObjectRegistry_fn_iGetTypeOfObject(registry, objects.at("D"), &type);
    EXPECT_EQ(type, 12);
}

// The limit is 100 entries. A refused addition leaves the count alone, is reported, and the object
// stays without a type.
TEST_F(Registry, AFullTypeTableRefusesTheHundredAndFirst) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // A hundred entries of other objects.
    for (int i = 0; i < 100; ++i) {
        SetInt(registry, "mi_Types", 1, i);
        // Distinct non-zero words make the slots look taken, from 0x00700000 up to 0x0070018C for
        // slot 99. They are only stored and compared here, never used as objects.
        SetInt(registry, "mo_TypeObjects", int32_t(0x00700000 + 4 * i), i);
    }
    SetInt(registry, "mi_Count", 100);
    // Kept as a guard value: an entry written past the table could land in this vector, and the
    // comparison at the end would show it.
    const MATH_tdst_Vector after_table = GetVector(registry, "mv_GrabPoint");
    ObjectRegistry_fn_AddTyped(registry, 2, objects.at("A"));
    EXPECT_EQ(GetInt(registry, "mi_Count"), 100);
    EXPECT_EQ(ReportsOf("AI Error: IO Object Type Out of Bound"), 1);
    int32_t type = -1;
    ObjectRegistry_fn_iGetTypeOfObject(registry, objects.at("A"), &type);
    EXPECT_EQ(type, 0);
    // A stored count beyond the table writes nothing past it.
    SetInt(registry, "mi_Count", 500);
    // The bound must hold for a count above 100 too. A test for exactly 100 would let 500 through
    // and use it as an index.
    ObjectRegistry_fn_AddTyped(registry, 2, objects.at("B"));
    // Two in total, as the reports were not cleared after the first refusal.
    EXPECT_EQ(ReportsOf("AI Error: IO Object Type Out of Bound"), 2);
    const MATH_tdst_Vector now = GetVector(registry, "mv_GrabPoint");
    EXPECT_TRUE(AI_VecEqual(&after_table, &now));
}

// Unlike the type table, this one has no count: a slot is free when its object reference is zero,
// so gaps may lie between used slots and lookups must step over them.
TEST_F(Registry, IdTableTakesFreeSlotsAndLookupsSkipClearedOnes) {
    ASSERT_NO_FATAL_FAILURE(Build());
    ObjectRegistry_fn_AddWithId(registry, objects.at("A"), 7);
    ObjectRegistry_fn_AddWithId(registry, objects.at("A"), 8);   // holds a slot already
    // An id of -1 takes no slot, which is why C lands in slot 1 and not in slot 2.
    ObjectRegistry_fn_AddWithId(registry, objects.at("B"), -1);  // no id
    ObjectRegistry_fn_AddWithId(registry, objects.at("C"), 9);
    EXPECT_EQ(GetReference(registry, "mo_IdObjects", 0), Word(objects.at("A")));
    EXPECT_EQ(GetInt(registry, "mi_Ids", 0), 7);
    EXPECT_EQ(GetReference(registry, "mo_IdObjects", 1), Word(objects.at("C")));
    OBJ_tdst_GameObject* found = nullptr;
    ObjectRegistry_fn_oGetById(registry, 9, &found);
    EXPECT_EQ(found, objects.at("C"));
    // Id 8 was never stored, because A kept slot 0 with id 7. The variable still holds C from the
    // lookup before, so null here proves that a miss overwrites the result.
    ObjectRegistry_fn_oGetById(registry, 8, &found);
    EXPECT_EQ(found, nullptr);
    // A slot whose object was cleared keeps no id for lookups; the freed slot
    // is taken first by the next addition.
    ObjectRegistry_fn_RemoveWithId(registry, objects.at("A"));
    // Gives the emptied slot 0 the same id as C's slot 1. A lookup that compared ids alone would
    // stop at slot 0 and return an empty reference.
    SetInt(registry, "mi_Ids", 9, 0);
    ObjectRegistry_fn_oGetById(registry, 9, &found);
    EXPECT_EQ(found, objects.at("C"));
    SetInt(registry, "mo_IdObjects", 0, 1);
    ObjectRegistry_fn_oGetById(registry, 7, &found);
    EXPECT_EQ(found, nullptr);
    // Slots 0 and 1 are both free by now, and the lower one is used.
    ObjectRegistry_fn_AddWithId(registry, objects.at("D"), 4);
    EXPECT_EQ(GetReference(registry, "mo_IdObjects", 0), Word(objects.at("D")));
    // A full table ignores the addition.
    for (int i = 0; i < 100; ++i) SetInt(registry, "mo_IdObjects", int32_t(0x00700000 + 4 * i), i);
    // No report is raised for a full id table, in contrast to the type table; the last check of
    // the test relies on that.
    ObjectRegistry_fn_AddWithId(registry, objects.at("B"), 5);
    ObjectRegistry_fn_oGetById(registry, 5, &found);
    EXPECT_EQ(found, nullptr);
    EXPECT_TRUE(Reports().empty());
}

// Follows a play event from the registry's message box through its relay to the boxes of the
// listeners. The copies keep the id, the parameter and the original sender, so a listener sees D
// and not the registry as the source.
TEST_F(Registry, ListenersHearEveryPlayEventTheRegistryReceives) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // D gets a box too, although it will be refused as a listener. Its count of 0 later therefore
    // means that nothing was sent to it, not that it could not receive.
    for (const char* n : {"A", "B", "C", "D"}) AI_EvalFunc_MSGBoxEnable_C(objects.at(n));
    // Had the second A taken a slot, C would not fit in the third one.
    for (const char* n : {"A", "B", "A", "C", "D"}) ObjectRegistry_fn_AddListener(registry, objects.at(n));
    // Three slots: the fourth listener is refused, the repeated one kept once.
    EXPECT_EQ(GetReference(registry, "mo_Listeners", 0), Word(objects.at("A")));
    EXPECT_EQ(GetReference(registry, "mo_Listeners", 1), Word(objects.at("B")));
    EXPECT_EQ(GetReference(registry, "mo_Listeners", 2), Word(objects.at("C")));
    // Id 352 is the one passed on. The 351 sent after it is there to show that other messages are
    // taken out of the box without being relayed.
    AI_Message event = LevelObj_Message(2, 352, objects.at("D"));
    event.i_Param = 17;
    AI_EvalFunc_MSGSend_C(registry, &event);
    AI_Message other = LevelObj_Message(2, 351, objects.at("D"));
    AI_EvalFunc_MSGSend_C(registry, &other);
    // Sending only queues the messages; the relay on the registry's track handles them when a
    // frame runs.
    RunFrames(1);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(registry), 0);
    for (const char* n : {"A", "B", "C"}) {
        SCOPED_TRACE(n);
        // An assertion, because the message at index 0 is read through a pointer right after it.
        ASSERT_EQ(AI_EvalFunc_MSGCount_C(objects.at(n)), 1);
        const AI_Message* got = AI_EvalFunc_MSGGet_C(objects.at(n), 0);
        EXPECT_EQ(got->i_Id, 352);
        EXPECT_EQ(got->i_Param, 17);
        EXPECT_EQ(got->pst_Sender.address(), Word(objects.at("D")));
    }
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(objects.at("D")), 0);
    // A removed listener hears nothing more.
    ObjectRegistry_fn_RemoveListener(registry, objects.at("B"));
    // Calls the delivery directly, so no frame is needed. A goes from one message to two, while B
    // stays at the one it got before its removal.
    ObjectRegistry_fn_NotifyListeners(registry, &event);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(objects.at("A")), 2);
    EXPECT_EQ(AI_EvalFunc_MSGCount_C(objects.at("B")), 1);
}

// A listener that is no channel, though its block would read as a busy
// 5100 channel's: it must not be asked.
const AI_tdst_LayoutVar kProbeVars[] = {{"mi_Word20", 20, AI_LayoutType::Int}};
// As large as a real 5100 channel's buffer, so only the model tells the two apart, not the size of
// the block.
const AI_tdst_ModelLayout kProbeLayout = {"ChannelLookalike", 0, Channel5100_C_BufferSize, kProbeVars};
// The list ends with a null entry.
const AI_tdst_ModelLayout* const kProbeLayouts[] = {&kProbeLayout, nullptr};

// A listener's state may be read only if its model is a channel's. The lookalike stays registered
// with its bit set through all cases, so every expected 0 also shows that it was passed over.
TEST_F(Registry, BusyAsksOnlyListenersOfChannelModels) {
    // Set before the objects are added and loaded, since one of them names the layout from this
    // list.
    AI_gppst_TestModelLayouts = kProbeLayouts;
    scriptmodel::ModelObject lookalike;
    lookalike.name = "Lookalike";
    lookalike.layout = "ChannelLookalike";
    // Both extra objects must be added ahead of Build, which does the loading. The keys are kept
    // to find them afterwards.
    const uint32_t lookalike_key = Add(lookalike);
    scriptmodel::ModelObject channel;
    channel.name = "Channel";
    channel.layout = "EventChannel5100";
    const uint32_t channel_key = Add(channel);
    ASSERT_NO_FATAL_FAILURE(Build());
    OBJ_tdst_GameObject* chan = Object(channel_key);
    OBJ_tdst_GameObject* other = Object(lookalike_key);
    SetInt(other, "mi_Word20", 1 << 12);
    // A plain object in front of the others shows that a listener of no channel model does not end
    // or upset the search.
    ObjectRegistry_fn_AddListener(registry, objects.at("A"));
    ObjectRegistry_fn_AddListener(registry, other);
    int32_t busy = -1;
    ObjectRegistry_fn_bAnyListenerBusy(registry, &busy);
    EXPECT_EQ(busy, 0);
    // The channel answers by its own state bits 12 and 13.
    ObjectRegistry_fn_AddListener(registry, chan);
    // The last row sets every bit except 12 and 13, so a plain test for a non-zero state would
    // fail it.
    const struct {
        int32_t state, busy;
    } cases[] = {{0, 0}, {1 << 12, 1}, {1 << 13, 1}, {~((1 << 12) | (1 << 13)), 0}};
    for (const auto& c : cases) {
        SetInt(chan, "mi_EventState", c.state);
        ObjectRegistry_fn_bAnyListenerBusy(registry, &busy);
        EXPECT_EQ(busy, c.busy) << c.state;
    }
}

TEST_F(Registry, RemovalClearsTheAliveFlag) {
    ASSERT_NO_FATAL_FAILURE(Build());
    OBJ_tdst_GameObject* state = Object(GameState_C_ObjectKey);
    // Must hold first, or the 0 expected after the event would prove nothing.
    ASSERT_EQ(GetInt(state, "mi_RegistryAlive"), 1);
    // The removal event runs the callback the set-up added.
    AI_RunEventCallbacks(registry, 6);
    EXPECT_EQ(GetInt(state, "mi_RegistryAlive"), 0);
}

// ------------------------------------------------------------------ grab query
// Stations along x, 10 apart: the actor (at z 0, looking along -y) is moved
// to each; the lines in front of him lie 0.8 to 1.2 up.
class GrabQuery : public leveltest::LevelTest {
protected:
    // Writes one line event as text: two end points, both at height 1, then the value in hex and a
    // direction that lies flat. The direction decides which side an edge can be grabbed from.
    static std::string Line(float x0, float y0, float x1, float y1, uint32_t value, float dx, float dy) {
        return Num(x0) + " " + Num(y0) + " 1 " + Num(x1) + " " + Num(y1) + " 1 " + Hex(value) + " " + Num(dx) + " " +
               Num(dy) + " 0";
    }
    // Places each situation at its own station, far enough apart that a query at one does not
    // reach the next. Crates give their bounds and lines in level coordinates, while levers and
    // the box give them relative to their own position.
    void Build() {
        AddGameState();
        AddRegistry();
        actor_key = AddPlain("Actor", {0.0f, 0.0f, 0.0f});
        // The line lies 0.5 in front of the actor and its direction (0, 1) points back at him,
        // which is what makes an edge usable.
        crates["Facing"] = AddCobObject("Facing", {-0.3f, -0.6f, 0.0f}, {0.3f, -0.4f, 1.1f}, {Line(-0.25f, -0.5f, 0.25f, -0.5f, 0x100, 0, 1)});
        crates["Away"] = AddCobObject("Away", {9.7f, -0.6f, 0.0f}, {10.3f, -0.4f, 1.1f}, {Line(9.75f, -0.5f, 10.25f, -0.5f, 0x100, 0, -1)});
        // The direction's y part is 0.5, the cosine of 60 degrees against the way back to the
        // actor. This sits exactly on the limit and is refused; the 0.8 of the next crate passes.
        crates["Slant"] = AddCobObject("Slant", {19.7f, -0.6f, 0.0f}, {20.3f, -0.4f, 1.1f},
                     {Line(19.75f, -0.5f, 20.25f, -0.5f, 0x100, 0.8660254f, 0.5f)});
        crates["Slant2"] = AddCobObject("Slant2", {29.7f, -0.6f, 0.0f}, {30.3f, -0.4f, 1.1f},
                     {Line(29.75f, -0.5f, 30.25f, -0.5f, 0x100000, 0.6f, 0.8f)});
        // Nearly equal distances: the long edge is a little nearer, the
        // short one's middle much nearer.
        crates["Tie"] = AddCobObject("Tie", {39.7f, -0.6f, 0.0f}, {40.3f, -0.4f, 1.1f},
                     {Line(39.7f, -0.5f, 43.0f, -0.5f, 0x100, 0, 1), Line(39.9f, -0.55f, 40.1f, -0.55f, 0x100, 0, 1)});
        crates["Apart"] = AddCobObject("Apart", {49.7f, -0.95f, 0.0f}, {50.3f, -0.25f, 1.1f},
                     {Line(49.75f, -0.9f, 50.25f, -0.9f, 0x100, 0, 1), Line(49.75f, -0.3f, 50.25f, -0.3f, 0x100, 0, 1)});
        lever_key = AddLever("Lever", {60.0f, -0.5f, 0.0f}, Line(-0.5f, 0.0f, 0.5f, 0.0f, 0x80, 0, 1), 0);
        odd_lever_key = AddLever("OddLever", {70.0f, -0.5f, 0.0f}, Line(-0.5f, 0.0f, 0.5f, 0.0f, 0x80, 0, 1), 5);
        // The lever's grab point lands right above the actor.
        AddLever("Overhead", {80.0f, 0.0f, 0.0f}, Line(0.0f, -1.2f, 0.0f, 0.8f, 0x80, 1, 0), 0);
        // A tipping box in front of an edge of a crate behind it.
        scriptmodel::ModelObject box;
        box.name = "Box";
        box.layout = "IO_Box";
        box.position = {90.0f, -0.4f, 0.0f};
        box.values = {"mi_Tipping 1"};
        // The key is moved on by three after the call, as in AddLever, so that the next collision
        // object gets keys of its own.
        box.fields = AddCob(next_cob_key, {-0.3f, -0.1f, 0.0f}, {0.3f, 0.1f, 1.1f}, {Line(-0.25f, 0.0f, 0.25f, 0.0f, 0x100, 0, 1)});
        next_cob_key += 3;
        box_key = Add(box);
        crates["Behind"] = AddCobObject("Behind", {89.7f, -0.95f, 0.0f}, {90.3f, -0.85f, 1.1f}, {Line(89.75f, -0.9f, 90.25f, -0.9f, 0x100, 0, 1)});
        Load();
        RunFrames(1);
        registry = Object(ObjectRegistry_C_ObjectKey);
        actor = Object(actor_key);
    }
    uint32_t AddLever(const std::string& name, MATH_tdst_Vector at, const std::string& line, int type) {
        scriptmodel::ModelObject lever;
        lever.name = name;
        lever.layout = "IO_RotatingLever";
        lever.position = at;
        // Objects of one model share the first one's values: the type is set
        // after loading.
        (void)type;
        // The line is relative to the lever: with the lever at x 60, an end at -0.5 lies at 59.5.
        lever.fields = AddCob(next_cob_key, {-0.6f, -0.1f, 0.0f}, {0.6f, 0.1f, 1.1f}, {line});
        next_cob_key += 3;
        return Add(lever);
    }
    // Moves the actor to a station and asks for a grab target with the distance 0.6, which is how
    // far from an edge the grab point is put.
    OBJ_tdst_GameObject* Query(float x) {
        const MATH_tdst_Vector at{x, 0.0f, 0.0f};
        AI_EvalFunc_OBJPosSet_C(actor, &at);
        // A marker that is neither null nor an object, so a null result must have been written by
        // the query. It is only compared, never followed.
        OBJ_tdst_GameObject* found = reinterpret_cast<OBJ_tdst_GameObject*>(1);
        ObjectRegistry_fn_oFindGrabTarget(registry, &found, actor, 0.6f);
        return found;
    }
    // Covers the parts that Dirty has set to non-zero values, so a query that returned early
    // without clearing would be caught.
    void ExpectCleared() {
        EXPECT_EQ(GetVector(registry, "mv_GrabPoint").x, 0.0f);
        EXPECT_EQ(GetVector(registry, "mv_GrabPoint").y, 0.0f);
        EXPECT_EQ(GetVector(registry, "mv_GrabNormal").y, 0.0f);
        EXPECT_EQ(GetFloat(registry, "mf_EdgeLength"), 0.0f);
    }
    // Leaves results behind that a refused query must clear.
    void Dirty() {
        SetVector(registry, "mv_GrabPoint", {5, 5, 5});
        SetVector(registry, "mv_GrabNormal", {1, 1, 1});
        SetFloat(registry, "mf_EdgeLength", 3.0f);
    }
    uint32_t actor_key = 0, lever_key = 0, odd_lever_key = 0, box_key = 0;
    std::map<std::string, uint32_t> crates;
    OBJ_tdst_GameObject* registry = nullptr;
    OBJ_tdst_GameObject* actor = nullptr;
};

// An edge's grab point is its middle moved 0.6 along its direction, and the grab normal is that
// direction reversed. For "Slant2" the middle (30, -0.5) plus 0.6 times (0.6, 0.8) gives (30.36,
// -0.02), with the normal (-0.6, -0.8).
TEST_F(GrabQuery, EdgesMustFaceTheActorAndGiveTheirGrabPoint) {
    ASSERT_NO_FATAL_FAILURE(Build());
    MATH_tdst_Vector sight{};
    AI_EvalFunc_OBJSightGet_C(actor, &sight);
    // All rows are laid out for an actor who looks along -y, so the test stops here if he does
    // not.
    ASSERT_NEAR(sight.y, -1.0f, 1e-6f);
    const struct {
        const char* what;
        float x;
        const char* object;  // null: nothing
        float length, point_x, point_y, normal_x, normal_y;
    } cases[] = {
        {"an edge facing him", 0.0f, "Facing", 0.5f, 0.0f, 0.1f, 0.0f, -1.0f},
        {"an edge facing away", 10.0f, nullptr, 0, 0, 0, 0, 0},
        {"an edge at exactly 60 degrees", 20.0f, nullptr, 0, 0, 0, 0, 0},
        {"an edge within 60 degrees (value 0x100000)", 30.0f, "Slant2", 0.5f, 30.36f, -0.02f, -0.6f, -0.8f},
        {"two edges at nearly one distance: the nearer middle", 40.0f, "Tie", 0.2f, 40.0f, 0.05f, 0.0f, -1.0f},
        {"two edges apart: the nearer", 50.0f, "Apart", 0.5f, 50.0f, 0.3f, 0.0f, -1.0f},
        {"nothing in front", 120.0f, nullptr, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Needed before each query: the registry keeps the results of the last one, and stale
        // values could pass for fresh ones.
        Dirty();
        OBJ_tdst_GameObject* found = Query(c.x);
        if (!c.object) {
            EXPECT_EQ(found, nullptr);
            ExpectCleared();
            continue;
        }
        EXPECT_EQ(found, Object(crates.at(c.object)));
        ASSERT_NE(found, nullptr);
        EXPECT_NEAR(GetFloat(registry, "mf_EdgeLength"), c.length, 1e-5f);
        const MATH_tdst_Vector point = GetVector(registry, "mv_GrabPoint");
        EXPECT_NEAR(point.x, c.point_x, 1e-5f);
        EXPECT_NEAR(point.y, c.point_y, 1e-5f);
        // The point's height is the actor's.
        EXPECT_NEAR(point.z, 0.0f, 1e-5f);
        const MATH_tdst_Vector normal = GetVector(registry, "mv_GrabNormal");
        EXPECT_NEAR(normal.x, c.normal_x, 1e-5f);
        EXPECT_NEAR(normal.y, c.normal_y, 1e-5f);
        MATH_tdst_Vector got{};
        ObjectRegistry_fn_GetGrabPoint(registry, &got);
        EXPECT_TRUE(AI_VecEqual(&got, &point));
    }
    // Finding nothing, or refusing an edge by its angle, is a normal outcome and raises no report.
    EXPECT_TRUE(Reports().empty());
}

// Levers follow another rule than edges: the point is measured from the first end along the
// handle, by a factor that depends on the lever's type.
TEST_F(GrabQuery, ALeverIsHeldAlongItsHandleByItsFactor) {
    ASSERT_NO_FATAL_FAILURE(Build());
    EXPECT_EQ(Query(60.0f), Object(lever_key));
    MATH_tdst_Vector point = GetVector(registry, "mv_GrabPoint");
    // First end (59.5, -0.5) plus the handle's unit times 1.2.
    EXPECT_NEAR(point.x, 60.7f, 1e-5f);
    EXPECT_NEAR(point.y, -0.5f, 1e-5f);
    // The handle's own height is kept, whereas an edge's point is brought to the height of the
    // actor.
    EXPECT_NEAR(point.z, 1.0f, 1e-5f);
    // The line's direction points away from the grab point: kept.
    EXPECT_NEAR(GetVector(registry, "mv_GrabNormal").y, 1.0f, 1e-6f);
    // A lever of another type: factor 1.0, reported.
    SetInt(Object(odd_lever_key), "mi_LeverType", 5);
    EXPECT_EQ(Query(70.0f), Object(odd_lever_key));
    point = GetVector(registry, "mv_GrabPoint");
    // The first end at 69.5 plus 1.0 along the handle. The unknown type is reported, yet the lever
    // can still be grabbed.
    EXPECT_NEAR(point.x, 70.5f, 1e-5f);
    EXPECT_EQ(ReportsOf("Invalid lever type"), 1);
    // A grab point straight above the actor has no direction: cleared.
    Dirty();
    // The handle starts at y -1.2 and runs along +y, so the factor 1.2 puts the point at y 0, the
    // actor's own x and y.
    EXPECT_EQ(Query(80.0f), nullptr);
    ExpectCleared();
}

// A box is refused only when mi_Tipping is set and mi_State is 1 together. Refusal does not end
// the query: the search goes on to the next line in front of the actor.
TEST_F(GrabQuery, ABoxThatCannotBeGrabbedIsSkipped) {
    ASSERT_NO_FATAL_FAILURE(Build());
    OBJ_tdst_GameObject* box = Object(box_key);
    SetInt(box, "mi_State", 0);
    EXPECT_EQ(Query(90.0f), box);
    // Tipping over an edge: the crate behind it is the one found.
    SetInt(box, "mi_State", 1);
    EXPECT_EQ(Query(90.0f), Object(crates.at("Behind")));
    // A box that does not tip can always be held.
    SetInt(box, "mi_Tipping", 0);
    // mi_State is still 1 here, so it is the cleared mi_Tipping alone that makes the box usable
    // again.
    EXPECT_EQ(Query(90.0f), box);
}

TEST_F(GrabQuery, AnEmptyActorIsReportedAndClearsTheResults) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Dirty();
    // Starts as a real object, so null shows that the error path writes the result too.
    OBJ_tdst_GameObject* found = actor;
    ObjectRegistry_fn_oFindGrabTarget(registry, &found, nullptr, 0.6f);
    EXPECT_EQ(found, nullptr);
    ExpectCleared();
    EXPECT_EQ(ReportsOf("AI Error: Invalid Actor"), 1);
}

// ------------------------------------------------------------------ search and sweep
class Search : public leveltest::LevelTest {
protected:
    // The positions give each filter something to reject: from the origin, Near is 2 ahead, Far 8
    // ahead, Behind 1 to the back, and High 1 ahead but 5 up. All four share type 12, and the game
    // state alone has type 11.
    void Build() {
        AddGameState();
        AddRegistry();
        AddPlain("Near", {0.0f, -2.0f, 0.0f});
        AddPlain("High", {0.0f, -1.0f, 5.0f});
        AddPlain("Behind", {0.0f, 1.0f, 0.0f});
        AddPlain("Far", {0.0f, -8.0f, 0.0f});
        Load();
        RunFrames(1);
        registry = Object(ObjectRegistry_C_ObjectKey);
        for (const char* n : {"Near", "High", "Behind", "Far"})
            ObjectRegistry_fn_AddTyped(registry, 12, Object(std::string_view(n)));
        ObjectRegistry_fn_AddTyped(registry, 11, Object(GameState_C_ObjectKey));
    }
    OBJ_tdst_GameObject* registry = nullptr;
};

// Bit 8 asks for a minimum cosine to the given direction, bit 4 for a maximum distance and bit 2
// for a height band. Objects must pass all the bits set, and the nearest of those left wins.
TEST_F(Search, EachFilterBitNarrowsTheNearest) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // The 0.1 keeps the position from being the zero vector, which the search reports as invalid
    // under bit 8, while this test expects no reports at all. Behind is then about 1.005 away and
    // Near about 2.002, so a limit of 1.5 separates them.
    const MATH_tdst_Vector at{0, 0, 0.1f}, along{0, -1, 0};
    const struct {
        const char* what;
        int32_t filters, type;
        float distance, cosine, low, high;
        const char* best;  // null: none
    } cases[] = {
        {"no filter: the nearest of the type", 0, 12, 0, 0, 0, 0, "Behind"},
        {"another type", 0, 11, 0, 0, 0, 0, "GameState"},
        {"a type nobody has", 0, 3, 0, 0, 0, 0, nullptr},
        {"ahead only", 8, 12, 0, 0.5f, 0, 0, "Near"},
        {"high up only", 2, 12, 0, 0, 4.0f, 6.0f, "High"},
        {"ahead and low", 8 | 2, 12, 0, 0.5f, -1.0f, 1.0f, "Near"},
        {"within 1.5", 4, 12, 1.5f, 0, 0, 0, "Behind"},
        {"ahead within 1.5 and low", 8 | 4 | 2, 12, 1.5f, 0.5f, -1.0f, 1.0f, nullptr},
        {"ahead within 10 and low", 8 | 4 | 2, 12, 10.0f, 0.5f, -1.0f, 1.0f, "Near"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts as the registry, which is no valid answer in any row, so both a hit and a null
        // must have been written.
        OBJ_tdst_GameObject* best = registry;
        ObjectRegistry_fn_oFindBest(registry, &best, c.filters, c.type, &at, &along, c.distance, c.cosine, c.low,
                                    c.high);
        if (!c.best) {
            EXPECT_EQ(best, nullptr);
        } else if (std::string(c.best) == "GameState") {
            EXPECT_EQ(best, Object(GameState_C_ObjectKey));
        } else {
            EXPECT_EQ(best, Object(std::string_view(c.best)));
        }
    }
    EXPECT_TRUE(Reports().empty());
}

// A report does not stop the search. The first three rows find nothing because their values cannot
// be met, such as a height between 1 and -1. A position at the origin is reported too, but works
// as a point and still finds an object.
TEST_F(Search, InconsistentFiltersAreReportedAndTheTestsStillRun) {
    ASSERT_NO_FATAL_FAILURE(Build());
    const MATH_tdst_Vector at{0, 0, 0}, along{0, -1, 0}, none{0, 0, 0};
    const struct {
        const char* what;
        int32_t filters;
        MATH_tdst_Vector position, direction;
        float distance, low, high;
        const char* report;
        bool found;
    } cases[] = {
        {"height band upside down", 2, at, along, 0, 1.0f, -1.0f, "Invalid Z Axis Min / Max. The Min is smaller than the Max", false},
        {"no maximum distance", 4, at, along, 0.0f, 0, 0, "No Max Length to use", false},
        {"no sight", 8, at, none, 0, 0, 0, "Invalid Sight", false},
        {"no position", 8, none, along, 0, 0, 0, "Invalid Position", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reports().clear();
        OBJ_tdst_GameObject* best = registry;
        ObjectRegistry_fn_oFindBest(registry, &best, c.filters, 12, &c.position, &c.direction, c.distance, 0.5f, c.low,
                                    c.high);
        // Counts just the report named by the row, since a row may raise another as well: "no
        // sight" also searches from the origin.
        EXPECT_EQ(ReportsOf(c.report), 1);
        EXPECT_EQ(best != nullptr, c.found);
    }
}

// The first thirty entries of the wanted type are gathered in table order, and the nearest is
// chosen from those. An entry behind them is not considered, however near it is.
TEST_F(Search, KeepsAtMostThirtyCandidates) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // Thirty entries of the far object first, the near one behind them.
    for (int i = 0; i < 30; ++i) {
        // Written straight into the table, because AddTyped would keep just one entry for the
        // repeated object.
        SetInt(registry, "mi_Types", 5, i);
        SetObject(registry, "mo_TypeObjects", Object(std::string_view("Far")), i);
    }
    SetInt(registry, "mi_Types", 5, 30);
    SetObject(registry, "mo_TypeObjects", Object(std::string_view("Near")), 30);
    SetInt(registry, "mi_Count", 31);
    const MATH_tdst_Vector at{0, 0, 0}, along{0, -1, 0};
    OBJ_tdst_GameObject* best = nullptr;
    ObjectRegistry_fn_oFindBest(registry, &best, 0, 5, &at, &along, 0, 0, 0, 0);
    // Near is the 31st match, so Far wins although it is 8 away and Near only 2.
    EXPECT_EQ(best, Object(std::string_view("Far")));
    // With one far entry less, the near one is a candidate and wins.
    SetInt(registry, "mi_Types", 0, 0);
    ObjectRegistry_fn_oFindBest(registry, &best, 0, 5, &at, &along, 0, 0, 0, 0);
    EXPECT_EQ(best, Object(std::string_view("Near")));
}

// Fixture with two breakable objects. Nothing here adds them to the type table: they enter it
// themselves, with type 10, while the frame in Build runs.
class Sweep : public leveltest::LevelTest {
protected:
    void Build() {
        AddGameState();
        AddRegistry();
        for (const auto& [name, y] : {std::pair{"Inside", 0.5f}, std::pair{"Outside", 1.5f}}) {
            scriptmodel::ModelObject pot;
            pot.name = name;
            pot.layout = "IO_Breakable";
            pot.position = {2.0f, y, 0.0f};
            pot.tracks[0] = IO_Breakable_C_Key_trk_Init;
            pot.functions = {IO_Breakable_C_Key_trk_Messages, IO_Breakable_C_Key_trk_Vanish};
            pot.values = {"mk_owner -1"};
            // A bounding volume of radius 1 about the position.
            pot.fields = "box = -0.57735 -0.57735 -0.57735 0.57735 0.57735 0.57735\n";
            Add(pot);
        }
        Load();
        RunFrames(1);
        registry = Object(ObjectRegistry_C_ObjectKey);
    }
    OBJ_tdst_GameObject* registry = nullptr;
};

TEST_F(Sweep, BreaksOnlyTypeTenObjectsCloseToTheSegment) {
    ASSERT_NO_FATAL_FAILURE(Build());
    OBJ_tdst_GameObject* inside = Object(std::string_view("Inside"));
    OBJ_tdst_GameObject* outside = Object(std::string_view("Outside"));
    int32_t type = 0;
    ObjectRegistry_fn_iGetTypeOfObject(registry, inside, &type);
    // The sweep picks its objects by type 10, so without this entry the test would have nothing to
    // break.
    ASSERT_EQ(type, 10);
    // Squared distance below 1.2 r squared breaks: one just inside, one just
    // outside the segment's reach.
    const float r = AI_EvalFunc_COLBVRadiusGet_C(inside);
    // With a radius near zero the two positions below would fall together and the limit could not
    // be tested.
    ASSERT_GT(r, 0.1f);
    const float reach = std::sqrt(1.2f) * r;
    // The segment runs along x from 0 to 4 and both objects stand at x 2, so y is the distance.
    // For radius 1 the reach is about 1.095: 0.97 of it squares to 1.129, below 1.2, and 1.03 of
    // it to 1.273, above.
    const MATH_tdst_Vector in{2.0f, reach * 0.97f, 0.0f}, out{2.0f, reach * 1.03f, 0.0f};
    AI_EvalFunc_OBJPosSet_C(inside, &in);
    AI_EvalFunc_OBJPosSet_C(outside, &out);
    const MATH_tdst_Vector a{0, 0, 0}, b{4, 0, 0};
    ObjectRegistry_fn_BreakAlongSegment(registry, &a, &b);
    int32_t broken = -1;
    // Asked without running a frame, so the sweep must have broken the object within the call. The
    // same goes for its entry in the type table.
    IO_Breakable_fn_bIsBroken(inside, &broken);
    EXPECT_EQ(broken, 1);
    IO_Breakable_fn_bIsBroken(outside, &broken);
    EXPECT_EQ(broken, 0);
    // The broken one left the type table; the intact one is still there.
    ObjectRegistry_fn_iGetTypeOfObject(registry, inside, &type);
    EXPECT_EQ(type, 0);
    ObjectRegistry_fn_iGetTypeOfObject(registry, outside, &type);
    EXPECT_EQ(type, 10);
    // A segment that ends short of it: the nearest point is its end.
    const MATH_tdst_Vector c{2.0f, reach * 2.04f, 0}, d{2.0f, 9.0f, 0};
    // This segment points straight away from the object, so the endless line through it would pass
    // at distance 0. Measured to the end point the gap is 2.04 - 1.03 = 1.01 times the reach, just
    // too far to break it.
    ObjectRegistry_fn_BreakAlongSegment(registry, &c, &d);
    IO_Breakable_fn_bIsBroken(outside, &broken);
    EXPECT_EQ(broken, 0);
}

}  // namespace
