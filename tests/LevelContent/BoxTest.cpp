// The pushable box: its hold length, the contact slot facing a direction,
// the nudge, its grid footprint, the drop message, its registration and its
// saved position.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/LevelContent/IO_Box.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "LevelFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/ENGine/Sources/COLlision/COLstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"

namespace {

// Puts a pushable box on a small grid beside an object registry, calls its functions and tracks
// directly or sends it messages, and reads back its members, position, grid cells and reports.
// Build comes first in each test: it loads the level and runs the box's init. The crush tests add
// two pots before that load and write the collision report into the world by hand, so no real
// contact has to be simulated. The save tests write a record under the box's owner number, let the
// box restore from it, and then read back what the box saved itself.
class Box : public leveltest::LevelTest {
protected:
    // The box at (1, 1, 0) looking along -y, on an 8 x 8 grid (-4..4); with
    // `registry` the registry is there and set up.
    void Build(std::vector<std::string> values, bool registry = true) {
        // One block of 8 cells over 8 units makes each cell 1 unit wide, so a point at 0.5 lies in
        // the cell from 0 to 1. The footprint test counts on this.
        SetWorldGrid("origin = -4 -4\nheight = 0\nblocks = 1 1\nblock_size = 8\nwindow = 1 1");
        AddGameState();
        // Even without `registry` the registry object exists and can be looked up; what is missing
        // is the flag in the game state that says it is alive.
        if (registry) AddRegistry();
        else AddRegistry(false);
        AddPlain("Other", {3.0f, 3.0f, 0.0f});
        scriptmodel::ModelObject box;
        box.name = "Box";
        box.layout = "IO_Box";
        box.position = {1.0f, 1.0f, 0.0f};
        box.functions = {IO_Box_C_Key_trk_Init, IO_Box_C_Key_trk_Messages, IO_Box_C_Key_trk_Land,
                         IO_Box_C_Key_trk_Hold, IO_Box_C_Key_trk_Remove,   IO_Box_C_Key_trk_Fall,
                         IO_Box_C_Key_trk_DelayedDrop};
        box.values = std::move(values);
        box.fields = "box = -0.5 -0.5 0 0.5 0.5 1\n";
        box_key = Add(box);
        Load();
        RunFrames(1);
        // Objects can only be looked up once the level is loaded, so the key from Add is kept
        // until then.
        box_object = Object(box_key);
        // The init is called directly here, and tests call it again after changing the members or
        // flags it reads.
        RunAs(box_object, IO_Box_trk_Init, 1);
    }
    MATH_tdst_Vector Where() {
        MATH_tdst_Vector p{};
        AI_EvalFunc_OBJPosGet_C(box_object, &p);
        return p;
    }
    int32_t Cell(float x, float y) {
        const MATH_tdst_Vector p{x, y, 0.0f};
        return AI_EvalFunc_GRIDCellGet_C(&p);
    }
    uint32_t box_key = 0;
    OBJ_tdst_GameObject* box_object = nullptr;
};

TEST_F(Box, TheHoldLengthMatchesTheGrabbedEdge) {
    ASSERT_NO_FATAL_FAILURE(Build({"mf_EventObject_Length_A 2", "mf_EventObject_Length_B 3"}));
    OBJ_tdst_GameObject* registry = Object(ObjectRegistry_C_ObjectKey);
    // An edge of 2.005 still matches length 2, but 2.02 does not, so the tolerance lies between
    // 0.005 and 0.02. Without a match the hold length stays at the 7 set beforehand and one report
    // is made.
    const struct {
        float a, b, edge, hold;
        int reports;
    } cases[] = {
        {2, 3, 2.005f, 2, 0}, {2, 3, 3.0f, 3, 0}, {2, 2, 2.0f, 2, 0}, {2, 3, 2.5f, 7, 1}, {2, 3, 2.02f, 7, 1},
    };
    const char* text =
        "Bad event object length. It does not match the one entered in mf_EventObject_Length_A or "
        "mf_EventObject_Length_B.";
    for (const auto& c : cases) {
        SetFloat(box_object, "mf_EventObject_Length_A", c.a);
        SetFloat(box_object, "mf_EventObject_Length_B", c.b);
        SetFloat(box_object, "mf_HoldLength", 7.0f);
        // The length of the grabbed edge is read from the registry, not from the box, so it is set
        // there.
        SetFloat(registry, "mf_EdgeLength", c.edge);
        // Cleared for each case, so the count below belongs to this case alone.
        Reports().clear();
        float hold = 0.0f;
        IO_Box_fn_CheckLength(box_object, &hold);
        EXPECT_EQ(hold, c.hold) << c.a << " " << c.b << " " << c.edge;
        EXPECT_EQ(ReportsOf(text), c.reports);
        // The hold track starts even when neither length matched.
        EXPECT_NE(InstanceOf(box_object)->apst_Tracks[2], nullptr) << "the hold track runs";
        float other = 0.0f;
        // Given one of the two lengths, it returns the other; with both 2 the answer is 2 as well.
        IO_Box_fn_fGetOtherLength(box_object, c.b, &other);
        EXPECT_EQ(other, c.a);
    }
}

TEST_F(Box, TheSideFacingADirectionIsChosenByItsAxes) {
    ASSERT_NO_FATAL_FAILURE(Build({}));
    // Sight along -y at set-up: +S is -y, the side axis X is -x.
    const struct {
        MATH_tdst_Vector direction;
        const char* slot;
    } cases[] = {
        {{0, 0, 1}, "mo_ContactPlusZ"},     {{0, 0, -1}, "mo_ContactMinusZ"}, {{0, -1, 0}, "mo_ContactPlusS"},
        {{0, 1, 0}, "mo_ContactMinusS"},    {{-1, 0, 0}, "mo_ContactPlusX"},  {{1, 0, 0}, "mo_ContactMinusX"},
        {{0.6f, -0.8f, 0}, "mo_ContactPlusS"}, {{0.8f, -0.6f, 0}, "mo_ContactMinusX"}, {{0.6f, 0, 0.8f}, "mo_ContactPlusZ"},
    };
    const char* slots[] = {"mo_ContactPlusS", "mo_ContactMinusS", "mo_ContactPlusX",
                           "mo_ContactMinusX", "mo_ContactPlusZ", "mo_ContactMinusZ"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slot);
        // One slot at a time is filled while the other five are empty. The side must be taken for
        // the expected slot only, which shows both that the right slot is read and that no other
        // one matters.
        for (const char* s : slots) {
            IO_Box_fn_ClearContacts(box_object);
            SetObject(box_object, s, Object(std::string_view("Other")));
            // The -1 is neither answer, so a call that writes nothing fails the check.
            int32_t free = -1;
            IO_Box_fn_bIsSideFree(box_object, &c.direction, &free);
            EXPECT_EQ(free, std::string(s) == c.slot ? 0 : 1) << s;
        }
    }
}

TEST_F(Box, ANudgeMovesItPointThreeThenItSettlesForTwoSeconds) {
    ASSERT_NO_FATAL_FAILURE(Build({}));
    // The vector is 3 long but the box moves 0.3: only its direction counts, not its length.
    const MATH_tdst_Vector along{3.0f, 0.0f, 0.0f};
    IO_Box_fn_Nudge(box_object, &along);
    EXPECT_EQ(GetInt(box_object, "mi_Nudging"), 1);
    RunFrames(9);  // 0.15 s at 2 a second
    EXPECT_NEAR(Where().x, 1.3f, 1e-5f);
    EXPECT_EQ(Where().y, 1.0f);
    EXPECT_FLOAT_EQ(GetFloat(box_object, "mf_NudgeCovered"), 0.3f);
    RunFrames(5);
    EXPECT_NEAR(Where().x, 1.3f, 1e-5f);
    EXPECT_NE(InstanceOf(box_object)->apst_Tracks[2], nullptr) << "still settling";
    RunFrames(110);
    // By now 124 frames have run since the nudge. The move took 9 and the settling takes 120, so
    // the track should end near frame 129, between this check and the one at 134.
    EXPECT_NE(InstanceOf(box_object)->apst_Tracks[2], nullptr) << "still settling";
    RunFrames(10);
    EXPECT_EQ(InstanceOf(box_object)->apst_Tracks[2], nullptr);
    EXPECT_EQ(GetInt(box_object, "mi_Nudging"), 0);
    EXPECT_NEAR(Where().x, 1.3f, 1e-5f);
    // A box that is not resting takes no nudge.
    SetInt(box_object, "mi_State", 2);
    // The flag was already back at 0 when the settling ended, so if it is still 0 after this call
    // the nudge was refused.
    IO_Box_fn_Nudge(box_object, &along);
    EXPECT_EQ(GetInt(box_object, "mi_Nudging"), 0);
}

TEST_F(Box, ItsGridFootprintMovesWithIt) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_MarksGrid 1", "mi_FootprintShape 3", "mi_GridValue 5"}));
    // The cells are read only after a further frame, as they are after each move below.
    RunFrames(1);
    // Square of 0.75 about (1, 1): cells 0 and 1 in x and y.
    EXPECT_EQ(Cell(0.5f, 0.5f), 5);
    EXPECT_EQ(Cell(1.5f, 1.5f), 5);
    // The square reaches 0.75 to each side, from 0.25 to 1.75, so the cell from 2 to 3 stays free.
    EXPECT_EQ(Cell(2.5f, 1.5f), 0);
    const MATH_tdst_Vector moved{-2.0f, -2.0f, 0.0f};
    AI_EvalFunc_OBJPosSet_C(box_object, &moved);
    RunFrames(1);
    EXPECT_EQ(Cell(0.5f, 0.5f), 0) << "given back";
    EXPECT_EQ(Cell(1.5f, 1.5f), 0) << "given back";
    // About (-2, -2) the square reaches from -2.75 to -1.25, which covers the cells whose centres
    // are -2.5 and -1.5.
    EXPECT_EQ(Cell(-2.5f, -2.5f), 5);
    EXPECT_EQ(Cell(-1.5f, -1.5f), 5);
    const MATH_tdst_Vector corner = GetVector(box_object, "mv_GridCornerA");
    // The first corner is the centre less the half side: -2 - 0.75 = -2.75.
    EXPECT_FLOAT_EQ(corner.x, -2.75f);
    // A box that does not mark the grid leaves it alone.
    SetInt(box_object, "mi_MarksGrid", 0);
    const MATH_tdst_Vector back{1.0f, 1.0f, 0.0f};
    AI_EvalFunc_OBJPosSet_C(box_object, &back);
    RunFrames(1);
    // With the marking switched off the box neither clears the cells it marked before nor marks
    // the ones it now stands on.
    EXPECT_EQ(Cell(-2.5f, -2.5f), 5);
    EXPECT_EQ(Cell(1.5f, 1.5f), 0);
}

// What the box runs into: two pots beside it whose third zone (ZDE 2) is
// small or large, and the collision reports the step would lay.
class Crush : public Box {
protected:
    void BuildWithPots() {
        // The zones in ZDE order: two placeholders, then the size-giving one.
        for (const auto& [key, radius] : {std::pair{0x0B1D0100u, "0.4"}, std::pair{0x0B1D0102u, "1.5"}}) {
            std::string text = "[zonedef " + leveltest::Hex(key) + "]\n";
            // The first two zones are the same for both pots, so only the zone with index 2 can
            // tell them apart, with a radius of 0.4 or 1.5.
            text += "zone = sphere 0 0 0.2 0.2\nzone = sphere 0 0 0.2 0.2\nzone = sphere 0 0 0.5 ";
            text += radius;
            text += "\n\n[zoneset " + leveltest::Hex(key + 1) + "]\ndefinition = " + leveltest::Hex(key) + "\n";
            AddManifest(text);
        }
        scriptmodel::ModelObject pot;
        pot.layout = "IO_Breakable";
        pot.name = "SmallPot";
        pot.position = {2.0f, 1.0f, 0.0f};
        pot.fields = "identity+ = ZDM\nzones = 0x0B1D0101\n";
        small_key = Add(pot);
        // The same description is changed and added again, so both pots share a layout and differ
        // in name, place and zones.
        pot.name = "LargePot";
        pot.position = {1.0f, 2.0f, 0.0f};
        pot.fields = "identity+ = ZDM\nzones = 0x0B1D0103\n";
        large_key = Add(pot);
        // The pots have to be added before this call, because Build loads the level.
        ASSERT_NO_FATAL_FAILURE(Build({}));
    }
    // Replaces the world's reports by one of the box against `other`.
    void Report(OBJ_tdst_GameObject* other, uint32_t flags, COL_tdst_GameMaterial* material) {
        WOR_tdst_World* world = WOR_gpst_CurrentWorld;
        // A failed ASSERT only leaves this helper, not the test, so the caller wraps the call in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_NE(world, nullptr);
        ASSERT_NE(world->pst_Reports, nullptr);
        world->ul_NbReports = 1;
        COL_tdst_Report& r = world->pst_Reports[0];
        // The whole report is cleared first, so nothing is left over from the previous case.
        r = {};
        r.pst_A = box_object;
        r.pst_B = other;
        r.st_Normal = {-1.0f, 0.0f, 0.0f};
        r.ul_Flags = flags;
        r.pst_Material = material;
    }
    // The crush hits waiting in the object's message box.
    int Hits(OBJ_tdst_GameObject* o) {
        int hits = 0;
        AI_Message m{};
        // Reads until the message box is empty, so a call both counts the hits and clears them
        // away. Other messages, and hits from any other sender, are taken out without being
        // counted.
        while (AI_TakeNewestMessage(o, &m)) {
            if (m.i_Type == 1 && m.i_Id == 20 && m.pst_Sender.get() == box_object) ++hits;
        }
        return hits;
    }
    uint32_t small_key = 0, large_key = 0;
};

TEST_F(Crush, OnlyASmallObjectTheBoxRunsIntoTakesTheCrushHit) {
    ASSERT_NO_FATAL_FAILURE(BuildWithPots());
    OBJ_tdst_GameObject* small = Object(small_key);
    OBJ_tdst_GameObject* large = Object(large_key);
    // Their message boxes take the hits.
    AI_EvalFunc_MSGBoxEnable_C(small);
    AI_EvalFunc_MSGBoxEnable_C(large);
    ASSERT_EQ(AI_EvalFunc_COLZDEExists_C(small, 2), 1);
    ASSERT_EQ(AI_EvalFunc_COLZDEExists_C(large, 2), 1);
    // The size limit is 1.0. Checking both sides of it first makes sure that the large pot is
    // spared for its size and not because its zone is absent.
    ASSERT_LT(AI_EvalFunc_COLZDESizeGet_C(small, 2), 1.0f);
    ASSERT_GE(AI_EvalFunc_COLZDESizeGet_C(large, 2), 1.0f);
    COL_tdst_GameMaterial crushing{}, plain{};
    crushing.ul_Flags = 512;
    // This material has a flag too, just not the crush bit 512, so having some flag is shown not
    // to be enough.
    plain.ul_Flags = 0x100;
    // The last three rows each change one thing from the first: the crush bit, the material or the
    // pot's size. Any one of them is enough to prevent the hit.
    const struct {
        const char* what;
        bool small_pot;
        uint32_t flags;
        COL_tdst_GameMaterial* material;
        int hits;
    } cases[] = {
        {"pushing into a small pot", true, COL_C_Report_Wall, &crushing, 1},
        {"touching a small pot", true, COL_C_Report_Ground, &crushing, 1},
        {"a material without the crush bit", true, COL_C_Report_Wall, &plain, 0},
        {"no material", true, COL_C_Report_Wall, nullptr, 0},
        {"a large pot", false, COL_C_Report_Wall, &crushing, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Called only to empty both message boxes, so hits from the previous case are not counted
        // again.
        Hits(small);
        Hits(large);
        OBJ_tdst_GameObject* pot = c.small_pot ? small : large;
        // The pot lies in a contact slot: a crushed one leaves it.
        IO_Box_fn_ClearContacts(box_object);
        SetObject(box_object, "mo_ContactMinusX", pot);
        ASSERT_NO_FATAL_FAILURE(Report(pot, c.flags, c.material));
        // No frame runs between writing the report and this call, so the track sees exactly the
        // one report above.
        RunAs(box_object, IO_Box_trk_Hold, 2);
        EXPECT_EQ(Hits(pot), c.hits);
        EXPECT_EQ(Hits(c.small_pot ? large : small), 0);
        // The slot is emptied only when the hit was sent; a pot that is spared stays in contact.
        EXPECT_EQ(GetObject(box_object, "mo_ContactMinusX") == pot, c.hits == 0);
    }
}

TEST_F(Box, OnlyATippingBoxDropsOnMessage106) {
    ASSERT_NO_FATAL_FAILURE(Build({}));
    AI_EvalFunc_MSGSendId_C(box_object, 106, 0);
    // The message is handled in the next frame, so the state is read only after one has run.
    RunFrames(1);
    EXPECT_EQ(GetInt(box_object, "mi_State"), 0);
    EXPECT_EQ(InstanceOf(box_object)->apst_Tracks[2], nullptr);
    SetInt(box_object, "mi_Tipping", 1);
    // A delay of 1 s keeps the track waiting after a single frame, so it can still be seen
    // running.
    SetFloat(box_object, "mf_DropDelay", 1.0f);
    AI_EvalFunc_MSGSendId_C(box_object, 106, 0);
    RunFrames(1);
    EXPECT_EQ(GetInt(box_object, "mi_State"), 2);
    EXPECT_NE(InstanceOf(box_object)->apst_Tracks[2], nullptr) << "waits for the drop delay";
}

TEST_F(Box, ItRegistersOnlyWhileTheRegistryIsAlive) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Id 21"}, false));
    OBJ_tdst_GameObject* registry = Object(ObjectRegistry_C_ObjectKey);
    ASSERT_EQ(GetInt(Object(GameState_C_ObjectKey), "mi_RegistryAlive"), 0);
    int32_t type = -1;
    ObjectRegistry_fn_iGetTypeOfObject(registry, box_object, &type);
    // Type 0 means that the registry does not know the object; the -1 above would show that
    // nothing was written.
    EXPECT_EQ(type, 0);
    RunAs(box_object, IO_Box_trk_Remove, 1);
    // Removing a box that never registered must not ask the registry to take it out, which would
    // make this report.
    EXPECT_EQ(ReportsOf("AI Error: Object not found"), 0);
    // With the flag set it registers under type 1 and its id.
    LevelObj_SetRegistryAlive(plat::ToEngineAddress(Object(GameState_C_ObjectKey)), 1);
    // The init runs again because registering is part of it and the first run found the flag at 0.
    RunAs(box_object, IO_Box_trk_Init, 1);
    ObjectRegistry_fn_iGetTypeOfObject(registry, box_object, &type);
    EXPECT_EQ(type, 1);
    OBJ_tdst_GameObject* found = nullptr;
    ObjectRegistry_fn_oGetById(registry, 21, &found);
    EXPECT_EQ(found, box_object);
    RunAs(box_object, IO_Box_trk_Remove, 1);
    ObjectRegistry_fn_iGetTypeOfObject(registry, box_object, &type);
    EXPECT_EQ(type, 0);
}

TEST_F(Box, ItsSavedPositionIsCheckedBeforeUse) {
    // The owner number is the key of the save record, so it has to equal the one selected below.
    ASSERT_NO_FATAL_FAILURE(Build({"mk_owner 184549600"}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        MATH_tdst_Vector saved;
        MATH_tdst_Vector at;
    } cases[] = {
        {{2.0f, -1.0f, 0.0f}, {2.0f, -1.0f, 0.0f}},
        {{nan, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}},
        {{0.0f, std::numeric_limits<float>::infinity(), 0.0f}, {1.0f, 1.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        const MATH_tdst_Vector start{1.0f, 1.0f, 0.0f};
        // Put back for each case; otherwise a rejected position would leave the box where the
        // first case moved it.
        AI_EvalFunc_OBJPosSet_C(box_object, &start);
        {
            // The save calls work within this context. The inner block ends it before the box
            // restores its position.
            AI_ProcedureContext context(box_object);
            ASSERT_TRUE(LevelObj_bSaveSelect(184549600u, nullptr));
            LevelObj_StorePosition(c.saved);
        }
        IO_Box_fn_RestorePosition(box_object);
        const MATH_tdst_Vector at = Where();
        EXPECT_TRUE(AI_VecEqual(&at, &c.at)) << at.x << " " << at.y;
    }
    // Its own save keeps where it stands.
    const MATH_tdst_Vector here{-1.5f, 2.5f, 0.0f};
    AI_EvalFunc_OBJPosSet_C(box_object, &here);
    AI_EvalFunc_MSGSendId_C(box_object, 7, 1);
    // Message 7 makes the box save itself, and it is handled in this frame. The record last held
    // an infinite value, so finding the new position proves it was written.
    RunFrames(1);
    AI_ProcedureContext context(box_object);
    ASSERT_TRUE(LevelObj_bLoadSelect(184549600u, nullptr));
    MATH_tdst_Vector saved{};
    ASSERT_TRUE(LevelObj_bReadPosition(&saved));
    EXPECT_TRUE(AI_VecEqual(&saved, &here));
}

TEST_F(Box, WithoutAnOwnerKeyItReportsAndKeepsItsPlace) {
    ASSERT_NO_FATAL_FAILURE(Build({}));
    // Without the owner number there is no record to restore from, so the init reports it and the
    // box stays at (1, 1).
    EXPECT_GE(ReportsOf(LevelObj_sz_NoOwnerBox), 1);
    const MATH_tdst_Vector at = Where();
    EXPECT_EQ(at.x, 1.0f);
    EXPECT_EQ(at.y, 1.0f);
}

}  // namespace
