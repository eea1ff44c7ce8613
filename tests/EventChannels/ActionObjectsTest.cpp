// The message-driven action objects: the sequence's two stages, the
// toggle's two moves, their selectors and their pose across a save.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ChannelFixture.h"
#include "GameScripts/EventChannels/ActionObjects.h"
#include "Libraries/AIinterp/Sources/AIfactory.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"

namespace {

// The key under which the objects save their state; SavedState looks the entry up by it.
constexpr uint32_t kOwner = 0x0B1EA001u;
// Type 2 with id 350, type 2 with id 351; type 5 with any id.
constexpr uint32_t kForth = 0x015E0002u, kBack = 0x015F0002u, kAnyFive = 5u;

class ActionObjects : public channeltest::ChannelTest {
protected:
    // Loads a model with a single object named Mover. The init function goes on track 0, the other
    // script functions are listed beside it, and the values are "name number" strings that set the
    // object's variables.
    OBJ_tdst_GameObject* Build(const char* layout, uint32_t init, std::vector<uint32_t> functions,
                               std::vector<std::string> values) {
        scriptmodel::ModelObject o;
        o.name = "Mover";
        o.layout = layout;
        o.tracks[0] = init;
        o.functions = std::move(functions);
        o.values = std::move(values);
        o.actions = 5;
        Add(o);
        Load();
        RunFrames(1);  // the set-up hands track 0 to the messages
        return Object("Mover");
    }
    // Back listens for type 2 with id 351 and forth for type 2 with id 350, so only the id tells
    // the two messages apart.
    OBJ_tdst_GameObject* Toggle() {
        return Build("ActionToggleObject", ActionToggleObject_C_Key_trk_Init, {ActionToggleObject_C_Key_trk_Messages},
                     {"mi_BackMsg " + std::to_string(kBack), "mi_ForthMsg " + std::to_string(kForth),
                      "mk_owner " + std::to_string(kOwner)});
    }
    OBJ_tdst_GameObject* Sequence(uint32_t trigger) {
        return Build("ActionSequenceObject", ActionSequenceObject_C_Key_trk_Init,
                     {ActionSequenceObject_C_Key_trk_Messages, ActionSequenceObject_C_Key_trk_Sequence},
                     {"mi_TriggerMsg " + std::to_string(trigger), "mk_owner " + std::to_string(kOwner)});
    }
    static int32_t Action(OBJ_tdst_GameObject* o) { return AI_EvalFunc_ACTCurrentActionGet_C(o); }
    // Returns -100 when no entry exists, which cannot be mistaken for a saved state such as 0.
    static int32_t SavedState() {
        AI_FactoryData* entry = nullptr;
        return AI_FactoryFind(kOwner, &entry) ? AI_FACTIntGet(entry) : -100;
    }
};

// A zero high half accepts any id, so 0x0001 matches type 1 with id 5. With an id present both
// halves must agree: 0x00050001 takes type 1, id 5, but neither id 0 nor the swapped pair 5, 1.
// The 0xFFFF row shows that the id is compared unsigned, as 65535 and not -1.
TEST(ActionSelector, LowBitsGiveTheTypeHighBitsTheId) {
    const struct {
        uint32_t selector;
        int32_t type, id;
        bool matches;
    } cases[] = {
        {0x0001u, 1, 0, true},        {0x0001u, 1, 5, true},  {0x0001u, 2, 0, false},
        {0x00050001u, 1, 5, true},    {0x00050001u, 1, 0, false}, {0x00050001u, 5, 1, false},
        {0x00010007u, 7, 1, true},    {0xFFFF0002u, 2, 0xFFFF, true},
    };
    for (const auto& c : cases) {
        AI_Message m{};
        m.i_Type = c.type;
        m.i_Id = c.id;
        EXPECT_EQ(ActionObject_bSelectorMatches(c.selector, m), c.matches) << std::hex << c.selector << " " << c.type
                                                                           << " " << c.id;
    }
}

// States 0 and 3 are the rest poses, back and forth; 1 is moving forth and 2 moving back. A forth
// message starts a move from 0 or 2, so it also turns a backward move around, and a back message
// does so from 3. Type 5 matches neither selector and changes nothing.
TEST_F(ActionObjects, TheToggleMovesOnlyWhereItIsNotAlreadyGoing) {
    OBJ_tdst_GameObject* door = Toggle();
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(Action(door), 0);
    const struct {
        int32_t state_before;
        uint32_t selector;  // the message sent (type in the low half, id in the high half)
        int32_t state_after;
    } steps[] = {
        {0, kBack, 0},  {0, kForth, 1}, {1, kForth, 1}, {3, kForth, 3},
        {3, kBack, 2},  {2, kBack, 2},  {2, kForth, 1}, {1, kAnyFive, 1},
    };
    for (const auto& s : steps) {
        // The state is forced before each message, so a row does not depend on the one before it.
        SetInt(door, "mi_State", s.state_before);
        Send(door, static_cast<int32_t>(s.selector & 0xFFFF), static_cast<int32_t>(s.selector >> 16), 0);
        RunFrames(1);
        EXPECT_EQ(GetInt(door, "mi_State"), s.state_after) << s.state_before << " " << std::hex << s.selector;
    }
    // The state number is also the action number: starting the forth move plays action 1.
    SetInt(door, "mi_State", 0);
    Send(door, 2, 350, 0);
    RunFrames(1);
    EXPECT_EQ(Action(door), 1);
}

// Message type 7 with id 1 asks for a save. A move is saved as its end, 1 as 3 and 2 as 0, and the
// live state is settled to the same value.
TEST_F(ActionObjects, TheToggleSavedWhileMovingComesBackAtTheRestPose) {
    OBJ_tdst_GameObject* door = Toggle();
    const struct {
        int32_t moving, rest;
    } cases[] = {{1, 3}, {2, 0}, {3, 3}, {0, 0}};
    for (const auto& c : cases) {
        SetInt(door, "mi_State", c.moving);
        Send(door, 7, 1, 0);
        RunFrames(1);
        EXPECT_EQ(SavedState(), c.rest);
        EXPECT_EQ(GetInt(door, "mi_State"), c.rest);
        // 9 is none of the toggle's states, so finding the rest state afterwards proves that the
        // init track read it back from the saved entry.
        SetInt(door, "mi_State", 9);
        RunAs(door, ActionToggleObject_trk_Init, 0);
        EXPECT_EQ(GetInt(door, "mi_State"), c.rest);
        EXPECT_EQ(Action(door), c.rest);
    }
}

// The states run 0, 1 (first stage), 2 (first stage done), 3 (second stage) and 4 (finished). The
// trigger has no id in its selector, so ids 42 and 0 both set it off.
TEST_F(ActionObjects, TheSequenceGoesThroughItsStagesOnce) {
    OBJ_tdst_GameObject* gate = Sequence(kAnyFive);
    Send(gate, 5, 42, 0);
    RunFrames(1);
    EXPECT_EQ(GetInt(gate, "mi_State"), 1);
    EXPECT_EQ(Action(gate), 1);
    // A trigger while the first stage runs only restarts the waiting track.
    Send(gate, 5, 0, 0);
    RunFrames(1);
    EXPECT_EQ(GetInt(gate, "mi_State"), 1);
    // Saved while running: the stage counts as done.
    Send(gate, 7, 1, 0);
    RunFrames(1);
    EXPECT_EQ(SavedState(), 2);
    // The init track takes the saved 2 and shows the pose of the finished first stage, from which
    // the next trigger starts the second.
    RunAs(gate, ActionSequenceObject_trk_Init, 0);
    EXPECT_EQ(Action(gate), 2);
    // The second stage, then nothing more.
    Send(gate, 5, 0, 0);
    RunFrames(1);
    EXPECT_EQ(GetInt(gate, "mi_State"), 3);
    EXPECT_EQ(Action(gate), 3);
    // State 4 is set by hand to stand at the end of the second stage. A further trigger must leave
    // both the state and action 3 as they are.
    SetInt(gate, "mi_State", 4);
    RunFrames(2);
    Send(gate, 5, 0, 0);
    RunFrames(1);
    EXPECT_EQ(GetInt(gate, "mi_State"), 4);
    EXPECT_EQ(Action(gate), 3);
}

// Built without mk_owner, the object has no key to save under. The save request then does not
// settle the stage either, so the state stays 1 instead of becoming 2.
TEST_F(ActionObjects, WithoutAnOwnerNothingIsKept) {
    OBJ_tdst_GameObject* gate = Build("ActionSequenceObject", ActionSequenceObject_C_Key_trk_Init,
                                      {ActionSequenceObject_C_Key_trk_Messages, ActionSequenceObject_C_Key_trk_Sequence},
                                      {"mi_TriggerMsg 5"});
    Send(gate, 5, 0, 0);
    RunFrames(1);
    Send(gate, 7, 1, 0);
    RunFrames(1);
    EXPECT_EQ(GetInt(gate, "mi_State"), 1);  // not settled: nothing was saved
    AI_FactoryData* entry = nullptr;
    EXPECT_EQ(AI_FactoryFind(kOwner, &entry), 0);
}

}  // namespace
