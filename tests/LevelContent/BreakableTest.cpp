// The breakable object: its class table, what breaks it and what does not,
// the pad pulse near the hero, the vanish three seconds later, its grid
// cell and its save record.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/LevelContent/IO_Breakable.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "LevelFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "fixtures/RumbleManager.h"

namespace {

// Sets up two breakable pots with the same values, one on the grid and one off it, breaks them by
// message or direct call, and checks what changes in them, the registry, the grid, the pad and the
// save record. Build loads the level and runs the init of both pots. A message sent by Hurt takes
// effect in the next frame, so a test runs one before it looks. Broken asks the pot itself, while
// Hidden reads its status flag, because a pot stays visible for a while after it breaks.
constexpr uint32_t kHeroKey = 0xCC000431u;
constexpr uint32_t kRumbleKey = 0x320031FAu;

class Breakable : public leveltest::LevelTest {
protected:
    // Two pots of one class on an 8 x 8 grid (-4..4): "Pot" inside it, "Stray"
    // outside; the hero and the rumble manager far away.
    void Build(std::vector<std::string> values = {}) {
        SetWorldGrid("origin = -4 -4\nheight = 0\nblocks = 1 1\nblock_size = 8\nwindow = 1 1");
        AddGameState();
        AddRegistry();
        AddPlain("Hero", {15.0f, 15.0f, 0.0f}, kHeroKey);
        Add(rumbletest::Manager({0.0f, 0.0f, -5.0f}));
        for (const auto& [name, at] : {std::pair{"Pot", MATH_tdst_Vector{1.5f, 1.5f, 0.0f}},
                                       std::pair{"Stray", MATH_tdst_Vector{10.0f, 10.0f, 0.0f}}}) {
            scriptmodel::ModelObject pot;
            pot.name = name;
            pot.layout = "IO_Breakable";
            pot.position = at;
            pot.functions = {IO_Breakable_C_Key_trk_Messages, IO_Breakable_C_Key_trk_Vanish, IO_Breakable_C_Key_trk_Init};
            // Copied rather than moved, because the second pot needs the same values.
            pot.values = values;
            Add(pot);
        }
        Load();
        RunFrames(1);
        pot = Object(std::string_view("Pot"));
        stray = Object(std::string_view("Stray"));
        // Called directly on each pot after the load; the class test calls it again after changing
        // the class.
        RunAs(pot, IO_Breakable_trk_Init, 1);
        RunAs(stray, IO_Breakable_trk_Init, 1);
    }
    bool Broken(OBJ_tdst_GameObject* o) {
        // Starts at -1, so a call that writes nothing counts as not broken.
        int32_t broken = -1;
        IO_Breakable_fn_bIsBroken(o, &broken);
        return broken == 1;
    }
    bool Hidden(OBJ_tdst_GameObject* o) { return (AI_EvalFunc_OBJStatusFlagsGet_C(o) & 0x200000) != 0; }
    void Hurt(OBJ_tdst_GameObject* o, int32_t type, int32_t id) {
        // The hero is the sender of each hit, wherever he stands. The message only waits in the
        // pot until a frame runs.
        AI_Message m = LevelObj_Message(type, id, Object(kHeroKey));
        AI_EvalFunc_MSGSend_C(o, &m);
    }
    void PutHero(MATH_tdst_Vector p) { AI_EvalFunc_OBJPosSet_C(Object(kHeroKey), &p); }
    int32_t Cell(MATH_tdst_Vector p) { return AI_EvalFunc_GRIDCellGet_C(&p); }

    OBJ_tdst_GameObject* pot = nullptr;
    OBJ_tdst_GameObject* stray = nullptr;
};

TEST_F(Breakable, TheClassGivesItsValueAndSound) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // The value repeats every four classes: 10, 50, 200, 1000. Class 11 leaves 3 when divided by
    // 4, so it gives 1000. The heavy sound belongs to classes 4 to 7, the light one to those on
    // either side.
    const struct {
        int32_t cls;
        float value;
        uint32_t sound;
    } cases[] = {
        {0, 10, IO_Breakable_C_Sound_Light},    {1, 50, IO_Breakable_C_Sound_Light},
        {2, 200, IO_Breakable_C_Sound_Light},   {3, 1000, IO_Breakable_C_Sound_Light},
        {4, 10, IO_Breakable_C_Sound_Heavy},    {5, 50, IO_Breakable_C_Sound_Heavy},
        {6, 200, IO_Breakable_C_Sound_Heavy},   {7, 1000, IO_Breakable_C_Sound_Heavy},
        {8, 10, IO_Breakable_C_Sound_Light},    {11, 1000, IO_Breakable_C_Sound_Light},
    };
    for (const auto& c : cases) {
        SetInt(pot, "mi_Class", c.cls);
        // Cleared for each class, so a report from an earlier one cannot be counted here.
        Reports().clear();
        RunAs(pot, IO_Breakable_trk_Init, 1);
        EXPECT_EQ(GetFloat(pot, "mf_ClassValue"), c.value) << c.cls;
        EXPECT_EQ(uint32_t(GetInt(pot, "ms_BreakSound")), c.sound) << c.cls;
        EXPECT_EQ(GetFloat(pot, "mf_Four"), 4.0f);
        EXPECT_EQ(GetFloat(pot, "mf_Twenty"), 20.0f);
        EXPECT_EQ(ReportsOf("IO_Breakable : Invalid object class"), 0);
    }
    // Class 12: reported, the light sound, the values left as they were.
    SetInt(pot, "mi_Class", 12);
    // The -1 is a value the table never gives, so finding it again shows that the init wrote
    // nothing for the invalid class.
    SetFloat(pot, "mf_ClassValue", -1.0f);
    SetFloat(pot, "mf_Four", -1.0f);
    RunAs(pot, IO_Breakable_trk_Init, 1);
    EXPECT_EQ(ReportsOf("IO_Breakable : Invalid object class"), 1);
    EXPECT_EQ(uint32_t(GetInt(pot, "ms_BreakSound")), IO_Breakable_C_Sound_Light);
    EXPECT_EQ(GetFloat(pot, "mf_ClassValue"), -1.0f);
    EXPECT_EQ(GetFloat(pot, "mf_Four"), -1.0f);
}

TEST_F(Breakable, OnlyTheCrushHitBreaksItAndOnlyOnce) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Class 1"}));
    // Near misses of the hit that breaks: the right type with other ids, the right id 0x14 with
    // type 2, and 111, one above the message 110 that does break.
    const struct {
        int32_t type, id;
    } misses[] = {{1, 0x24}, {1, 0x13}, {1, 0x04}, {1, 0x10}, {2, 0x14}, {111, 0}};
    for (const auto& m : misses) Hurt(pot, m.type, m.id);
    // All the misses are sent before these frames, so the pot has to withstand them together.
    RunFrames(2);
    EXPECT_FALSE(Broken(pot));
    Hurt(pot, 1, 0x14);
    RunFrames(1);
    EXPECT_TRUE(Broken(pot));
    const float when = GetFloat(pot, "mf_BreakTime");
    int32_t type = -1;
    ObjectRegistry_fn_iGetTypeOfObject(Object(ObjectRegistry_C_ObjectKey), pot, &type);
    EXPECT_EQ(type, 0) << "out of the registry";
    // A second hit changes nothing.
    RunFrames(5);
    // By now five more frames have passed, so a second break would store a later time. It would
    // also try to leave the registry again and cause the report checked below.
    Hurt(pot, 1, 0x14);
    RunFrames(1);
    EXPECT_EQ(GetFloat(pot, "mf_BreakTime"), when);
    EXPECT_EQ(ReportsOf("AI Error: Object not found"), 0);
    // Message 110 breaks too; the other pot is untouched until then.
    EXPECT_FALSE(Broken(stray));
    AI_EvalFunc_MSGSendId_C(stray, 110, 0);
    RunFrames(1);
    EXPECT_TRUE(Broken(stray));
}

TEST_F(Breakable, ThePadShakesOnlyWithTheHeroWithinThree) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Class 1"}));
    // The stray pot with the hero 3.1 away: no pulse.
    PutHero({13.1f, 10.0f, 0.0f});
    Hurt(stray, 1, 0x14);
    RunFrames(1);
    // Makes sure the pot did break, so that the absence of a pulse is due to the distance.
    ASSERT_TRUE(Broken(stray));
    EXPECT_TRUE(rumbletest::Pulses(Object(kRumbleKey)).empty());
    // The other with him 2.9 away: one pulse.
    PutHero({4.4f, 1.5f, 0.0f});
    Hurt(pot, 1, 0x14);
    RunFrames(1);
    ASSERT_TRUE(Broken(pot));
    // A pulse (mode 1: no hold) of 0.15 s less the frame, strength and
    // discount 150.
    const auto pulses = rumbletest::Pulses(Object(kRumbleKey));
    ASSERT_EQ(pulses.size(), 1u);
    // One frame has already been taken off: 0.15 - 0.0167 is about 0.133 s.
    EXPECT_NEAR(pulses[0].time, 0.15f - 1.0f / 60.0f, 1e-4f);
    EXPECT_EQ(pulses[0].strength, 150.0f);
    EXPECT_EQ(pulses[0].discount, 150.0f);
    EXPECT_EQ(rumbletest::HoldTime(Object(kRumbleKey)), 0.0f);
}

TEST_F(Breakable, ItVanishesThreeSecondsAfterBreaking) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Class 1"}));
    Hurt(pot, 1, 0x14);
    RunFrames(1);
    ASSERT_TRUE(Broken(pot));
    // 170 frames are about 2.83 s after the break, and the 15 that follow make 185, about 3.08 s,
    // so the three seconds end between the two checks.
    RunFrames(170);
    EXPECT_FALSE(Hidden(pot));
    RunFrames(15);
    EXPECT_TRUE(Hidden(pot));
    // The track ends once the pot is hidden.
    EXPECT_EQ(InstanceOf(pot)->apst_Tracks[2], nullptr);
}

TEST_F(Breakable, ItsGridCellIsMarkedWhileIntactAndOnlyOnTheGrid) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Class 1"}));
    EXPECT_EQ(GetInt(pot, "mi_GridMarked"), 1);
    EXPECT_EQ(Cell({1.5f, 1.5f, 0.0f}), IO_Breakable_C_GridValue);
    // The other pot stands at (10, 10), outside the grid, so its init marks no cell and it has
    // none to give back.
    EXPECT_EQ(GetInt(stray, "mi_GridMarked"), 0);
    // Breaking the stray one frees nothing and touches no grid.
    IO_Breakable_fn_BreakFromSweep(stray);
    // Broken at once, without a frame in between, since this was a direct call and not a message.
    EXPECT_TRUE(Broken(stray));
    Hurt(pot, 1, 0x14);
    RunFrames(1);
    EXPECT_EQ(GetInt(pot, "mi_GridMarked"), 0);
    // The cell is free again as soon as the pot breaks, long before the pot disappears.
    EXPECT_EQ(Cell({1.5f, 1.5f, 0.0f}), 0);
}

TEST_F(Breakable, ABrokenOneStaysBrokenAfterAReload) {
    // The owner number is the key of the save record and must equal the one selected below.
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Class 1", "mk_owner 184549500"}));
    const struct {
        int32_t saved;
        bool broken;
    } cases[] = {{0, false}, {1, true}, {5, true}, {-1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        {
            // The context is closed by the inner block before the pot restores its state.
            AI_ProcedureContext context(pot);
            ASSERT_TRUE(LevelObj_bSaveSelect(184549500u, nullptr));
            LevelObj_StoreInt(c.saved);
        }
        // The break time and the hidden flag are reset, so each case starts with an intact,
        // visible pot and the result can only come from the record.
        SetFloat(pot, "mf_BreakTime", 0.0f);
        AI_EvalFunc_OBJStatusFlag200000Set_C(pot, 0);
        IO_Breakable_fn_RestoreState(pot);
        EXPECT_EQ(Broken(pot), c.broken);
        // A pot restored as broken is hidden right away, without the three seconds it waits after
        // a hit.
        EXPECT_EQ(Hidden(pot), c.broken);
    }
    // Its own save: 1 when broken.
    IO_Breakable_fn_SaveState(pot);
    AI_ProcedureContext context(pot);
    ASSERT_TRUE(LevelObj_bLoadSelect(184549500u, nullptr));
    int32_t saved = -1;
    ASSERT_TRUE(LevelObj_bReadInt(&saved));
    // The last case left -1 in the record, so reading 1 proves that the pot wrote its own state
    // over it.
    EXPECT_EQ(saved, 1);
}

}  // namespace
