// The multi-object mover: slides and turns that end exactly at their end
// whatever the frame times, the start and end sounds, the grid marks, the
// repeatable mover moving on from where it stands, and the save record with
// its restore.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/LevelContent/IO_MultiMover.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "LevelFixture.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/WORld/WORreset.h"

namespace {

// Drives a mover with one sliding and one turning object through whole moves and compares
// positions, sights, sounds, grid cells and the saved integer with worked-out values. Build writes
// the world and the mover's data, and Prepare fills the object slots and runs Init and Start.
// Switch then sends a message, 110 to move or 7 to save, and runs one frame. Reload commits the
// saved facts, resets the worlds and goes through Prepare again, so a restored mover is checked
// with the same helpers.
constexpr uint32_t kOwner = 0x0B1D0C10u;
constexpr uint32_t kSlider = 0x0B1D0C01u;
constexpr uint32_t kTurner = 0x0B1D0C02u;

struct Played {
    OBJ_tdst_GameObject* o;
    int32_t family;
    uint32_t event;
    // Lets whole sound lists be compared, so order and count matter as well as content.
    bool operator==(const Played& p) const { return o == p.o && family == p.family && event == p.event; }
};
std::ostream& operator<<(std::ostream& os, const Played& p) { return os << p.event << "@" << p.family; }

// The watch is a plain function pointer, so its lambda can capture nothing and needs a list
// reachable without the fixture. The list outlives a test, which is why SetUp clears it.
std::vector<Played>& Sounds() {
    static std::vector<Played> s;
    return s;
}

MATH_tdst_Vector Pos(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector p{};
    AI_EvalFunc_OBJPosGet_C(o, &p);
    return p;
}
MATH_tdst_Vector SightOf(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector s{};
    AI_EvalFunc_OBJSightGet_C(o, &s);
    return s;
}

// Slot 0 slides "Slider" 3 along its +X axis in 0.5 s; slot 2 turns
// "Turner" 90 degrees about its Z axis in 0.7 s; slot 1 is empty. An 8 x 8
// grid lies under the slider's way.
class Mover : public leveltest::LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        Sounds().clear();
        IO_MultiMover_gpfn_SoundWatch = [](OBJ_tdst_GameObject* o, int32_t family, uint32_t event) {
            Sounds().push_back({o, family, event});
        };
    }
    void TearDown() override {
        // The hook is global and would otherwise stay set after this fixture is gone.
        IO_MultiMover_gpfn_SoundWatch = nullptr;
        LevelTest::TearDown();
    }
    void Build(std::vector<std::string> values = {}) {
        SetWorldGrid("origin = -4 -4\nheight = 0\nblocks = 1 1\nblock_size = 8\nwindow = 1 1");
        // Placed objects that keep their initial placement.
        for (const auto& [key, name, at] : {std::tuple{kSlider, "Slider", "-2.5 0.5 0"},
                                            std::tuple{kTurner, "Turner", "2 -3 0"}})
            AddManifest("[object " + leveltest::Hex(key) + "]\nworld = 0x0B100003\nname = \"" + name +
                        "\"\nidentity = BaseObject HasInitialMatrix\nposition = " + at + "\n");
        scriptmodel::ModelObject m;
        m.name = "Mover";
        m.layout = "IO_MultiMover";
        m.functions = {IO_MultiMover_C_Key_trk_Messages, IO_MultiMover_C_Key_trk_Move, IO_MultiMover_C_Key_trk_Init,
                       IO_MultiMover_C_Key_trk_Start, IO_MultiMover_C_Key_trk_Save};
        // The common data goes in front, so a test's own values follow it. Fields end in their
        // slot number: [0] is the slider, [2] the turner.
        values.insert(values.begin(),
                      {"mk_owner " + std::to_string(kOwner), "mi_Axis[0] 1", "mf_Distance[0] 3", "mf_Duration[0] 0.5",
                       "mi_Mode[2] 1", "mi_Axis[2] 3", "mf_Angle[2] 90", "mf_Duration[2] 0.7",
                       "ms_Start[0] 11", "mi_StartFamily[0] 2", "ms_Start2[0] 12", "mi_Start2Family[0] 3",
                       "ms_End[0] 13", "mi_EndFamily[0] 4", "ms_End[2] 23", "mi_EndFamily[2] 5"});
        m.values = std::move(values);
        Add(m);
        Load();
        Prepare();
    }
    // Looks the objects up anew, since it also runs after a world reset. The slots are filled here
    // by hand and must be set before Init and Start run; slot 1 stays empty.
    void Prepare() {
        RunFrames(1);
        me = Object(std::string_view("Mover"));
        slider = Object(kSlider);
        turner = Object(kTurner);
        SetObject(me, "mo_Objects", slider, 0);
        SetObject(me, "mo_Objects", turner, 2);
        RunAs(me, IO_MultiMover_trk_Init, 1);
        RunAs(me, IO_MultiMover_trk_Start, 1);
    }
    // The frame run here counts towards the move, so a following RunFrames(16) looks at the 17th
    // frame after the message.
    void Switch(int32_t type = 110, int32_t id = 0) {
        AI_EvalFunc_MSGSendId_C(me, type, id);
        RunFrames(1);
    }
    int32_t Cell(float x, float y) {
        const MATH_tdst_Vector p{x, y, 0.0f};
        return AI_EvalFunc_GRIDCellGet_C(&p);
    }
    // The turner's sight after n whole turns of the data's angle.
    void ExpectTurned(int n) {
        // Uses the same rounded degree factor as the mover's angle. Turning (0, -1, 0) by a about
        // Z gives (sin a, -cos a, 0): about (1, 0) after one turn and (0, 1) after two.
        const float a = float(n) * 90.0f * 0.017453f;
        const MATH_tdst_Vector s = SightOf(turner);
        EXPECT_NEAR(s.x, std::sin(a), 1e-5f);
        EXPECT_NEAR(s.y, -std::cos(a), 1e-5f);
    }
    void Reload() {
        AI_EvalFunc_FACTCommitAll_C();
        ENG_ReinitAllWorlds();
        Prepare();
    }
    OBJ_tdst_GameObject* me = nullptr;
    OBJ_tdst_GameObject* slider = nullptr;
    OBJ_tdst_GameObject* turner = nullptr;
};

TEST_F(Mover, SlidesAndTurnsEndExactlyAtTheirEnd) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // The data gives degrees; by the end of Build the field holds radians.
    EXPECT_FLOAT_EQ(GetFloat(me, "mf_Angle", 2), 90.0f * 0.017453f);
    Switch();
    RunFrames(16);  // about 0.25 s of the slide
    const MATH_tdst_Vector half = Pos(slider);
    // Halfway through the slide x should be near -1, so the bounds of -1.5 and -0.5 leave room for
    // the frame times.
    EXPECT_GT(half.x, -2.5f + 1.0f);
    EXPECT_LT(half.x, -2.5f + 2.0f);
    EXPECT_EQ(GetInt(me, "mi_Done"), 0);
    RunFrames(40);
    EXPECT_FLOAT_EQ(Pos(slider).x, 0.5f);
    EXPECT_FLOAT_EQ(Pos(slider).y, 0.5f);
    // The turns of every frame add up to the angle: the sight (0, -1, 0)
    // turned by it about Z.
    ExpectTurned(1);
    EXPECT_EQ(GetInt(me, "mi_Done"), 1);
    // Once everything is done the move track is gone from its slot.
    EXPECT_EQ(InstanceOf(me)->apst_Tracks[2], nullptr);
    // Not repeatable: later switches are ignored.
    Switch();
    RunFrames(40);
    EXPECT_FLOAT_EQ(Pos(slider).x, 0.5f);
}

TEST_F(Mover, ALongFrameTakesThemStraightToTheirEnd) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Switch();
    RunFrames(2);
    // The move started ten seconds ago: one frame ends it, and no further.
    SetFloat(me, "mf_StartTime", GetFloat(me, "mf_StartTime") - 10.0f);
    RunFrames(1);
    EXPECT_FLOAT_EQ(Pos(slider).x, 0.5f);
    ExpectTurned(1);
    EXPECT_EQ(GetInt(me, "mi_Done"), 1);
}

TEST_F(Mover, StartAndEndSounds) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Switch();
    RunFrames(1);
    // Slot 2 has no start events in its data, so only the slider is heard here, its first start
    // sound before its second.
    EXPECT_EQ(Sounds(), (std::vector<Played>{{slider, 2, 11}, {slider, 3, 12}}));
    RunFrames(60);
    // The slide ends after 0.5 s and the turn after 0.7 s, which fixes the order of the two end
    // sounds.
    EXPECT_EQ(Sounds(), (std::vector<Played>{{slider, 2, 11}, {slider, 3, 12}, {slider, 4, 13}, {turner, 5, 23}}));
}

TEST_F(Mover, GridValuesAreAddedAtTheStartAndTheEnd) {
    ASSERT_NO_FATAL_FAILURE(
        Build({"mi_GridFlagA[0] 1", "mi_GridValueA[0] 5", "mi_GridFlagB[0] 1", "mi_GridValueB[0] 2"}));
    // Value A is already in the cell under the slider before any switch; the end cell is still
    // untouched.
    EXPECT_EQ(Cell(-2.5f, 0.5f), 5);
    EXPECT_EQ(Cell(0.5f, 0.5f), 0);
    Switch();
    RunFrames(40);
    EXPECT_EQ(Cell(-2.5f, 0.5f), 5);
    // The end cell receives both values, 5 + 2 = 7, while the start cell keeps its 5.
    EXPECT_EQ(Cell(0.5f, 0.5f), 7);
}

TEST_F(Mover, ARepeatableMoverMovesOnFromWhereItStands) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Repeatable 1"}));
    Switch();
    // A switch while it moves is dropped.
    Switch();
    RunFrames(60);
    // Had the second switch counted, the slider would stand at 3.5.
    EXPECT_FLOAT_EQ(Pos(slider).x, 0.5f);
    // mi_MoveCount counts repeats, not moves, so the first move leaves it at 0.
    EXPECT_EQ(GetInt(me, "mi_MoveCount"), 0);
    Switch();
    RunFrames(60);
    EXPECT_FLOAT_EQ(Pos(slider).x, 3.5f);
    EXPECT_EQ(GetInt(me, "mi_MoveCount"), 1);
    ExpectTurned(2);
}

TEST_F(Mover, TheSaveKeepsTheMovedObjectsAndAtMostTwoRepeats) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Repeatable 1"}));
    // Moved once: bits 5 and 3 for slots 0 and 2, done, no repeat.
    Switch();
    RunFrames(60);
    Switch(7, 1);
    int32_t saved = 0;
    {
        // The record is selected and read as the mover, under the key that mk_owner holds. The
        // select has to come before the read.
        AI_ProcedureContext context(me);
        ASSERT_TRUE(LevelObj_bLoadSelect(kOwner, nullptr));
        ASSERT_TRUE(LevelObj_bReadInt(&saved));
    }
    // Slot n is marked by bit 5 - n, and 0x40000000 marks the mover as done.
    EXPECT_EQ(saved, 0x40000000 | (1 << 5) | (1 << 3));
    // Three repeats save as none of the counts.
    const std::pair<int, int32_t> counts[] = {{1, 0x20000000}, {2, 0x10000000}, {3, 0}};
    for (const auto& [count, bit] : counts) {
        // The count is set directly instead of moving that often; the save only has to encode it.
        SetInt(me, "mi_MoveCount", count);
        Switch(7, 1);
        AI_ProcedureContext context(me);
        ASSERT_TRUE(LevelObj_bLoadSelect(kOwner, nullptr));
        ASSERT_TRUE(LevelObj_bReadInt(&saved));
        EXPECT_EQ(saved & 0x30000000, bit) << count;
    }
}

TEST_F(Mover, AReloadRestoresTheMovedObjectsAndTheRepeats) {
    ASSERT_NO_FATAL_FAILURE(Build({"mi_Repeatable 1"}));
    Switch();
    RunFrames(60);
    Switch();
    RunFrames(60);
    ASSERT_FLOAT_EQ(Pos(slider).x, 3.5f);
    Switch(7, 1);
    ASSERT_NO_FATAL_FAILURE(Reload());
    // Moved once more than the first move: 3 x (1 + 1) from the initial
    // placement; the turn once.
    EXPECT_EQ(GetInt(me, "mi_MoveCount"), 1);
    EXPECT_EQ(GetInt(me, "mi_Done"), 1);
    EXPECT_FLOAT_EQ(Pos(slider).x, 3.5f);
    // Two turns were made before the reload, but the repeat count multiplies only the slide.
    ExpectTurned(1);
    EXPECT_EQ(GetInt(me, "mi_State", 0), 8);
    // Repeatable and done: it moves on from there.
    Switch();
    RunFrames(60);
    EXPECT_FLOAT_EQ(Pos(slider).x, 6.5f);
}

TEST_F(Mover, ALoadPutsTheObjectsBackFirstUnlessTold) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Switch();
    RunFrames(60);
    Switch(7, 1);
    // Both rounds start with the slider at 0.5. With 0 it goes back to -2.5 before the saved slide
    // of 3 is added, ending at 0.5; with 1 the 3 is added where it stands, giving 3.5.
    for (const auto& [keep, x] : {std::pair{0, 0.5f}, std::pair{1, 3.5f}}) {
        SCOPED_TRACE(keep);
        SetInt(me, "mi_KeepPlacementOnLoad", keep);
        const MATH_tdst_Vector there{0.5f, 0.5f, 0.0f};
        AI_EvalFunc_OBJPosSet_C(slider, &there);
        IO_MultiMover_fn_Load(me);
        EXPECT_FLOAT_EQ(Pos(slider).x, x);
        EXPECT_FLOAT_EQ(Pos(slider).y, 0.5f);
    }
}

TEST_F(Mover, ARecordWithBothRepeatBitsRestoresNoRepeat) {
    ASSERT_NO_FATAL_FAILURE(Build());
    const std::pair<int32_t, int32_t> cases[] = {
        {0x20000000, 1}, {0x10000000, 2}, {0x30000000, 0}, {0, 0}};
    for (const auto& [bits, count] : cases) {
        {
            // Writes the record by hand, with the repeat bits alone: no slot is marked as moved
            // and the mover is not done.
            AI_ProcedureContext context(me);
            ASSERT_TRUE(LevelObj_bSaveSelect(kOwner, nullptr));
            LevelObj_StoreInt(bits);
        }
        // No record yields 9, so a result of 0 shows that the load wrote the count and did not
        // just leave it.
        SetInt(me, "mi_MoveCount", 9);
        IO_MultiMover_fn_Load(me);
        EXPECT_EQ(GetInt(me, "mi_MoveCount"), count) << std::hex << bits;
    }
}

TEST_F(Mover, WithoutAMovedObjectTheMoverIsDoneAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // Slot 1 is empty already, so this leaves no object at all. The durations in the data are then
    // not waited for: mi_Done is set within two frames.
    SetObject(me, "mo_Objects", nullptr, 0);
    SetObject(me, "mo_Objects", nullptr, 2);
    Switch();
    RunFrames(1);
    EXPECT_EQ(GetInt(me, "mi_Done"), 1);
}

}  // namespace
