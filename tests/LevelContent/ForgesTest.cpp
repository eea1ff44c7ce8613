// The forge pipe dials: the start at segment 1, the flow for every position
// set, the solution, the dial steps and their wrap, the pipes a turn start
// lights and their clearing after two turns, and the slots they are kept in.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/LevelContent/GP73_Forges.h"
#include "LevelFixture.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using leveltest::Hex;

// The pipe objects: the nine segments, then the eight pipes of the dials.
const char* const kPipes[] = {"mo_Segment0", "mo_Segment1", "mo_Segment2", "mo_Segment3", "mo_Segment4",
                              "mo_Segment5", "mo_Segment6", "mo_Segment7", "mo_Segment8", "mo_Pipe0",
                              "mo_Pipe0At2", "mo_Pipe1",    "mo_Pipe1At4", "mo_Pipe2",    "mo_Pipe2At3",
                              "mo_Pipe3",    "mo_Pipe3At1"};
constexpr int kPipeCount = 17;
constexpr uint32_t kFirstPipe = 0x0B1D0B00u;  // particles at key, object at key + 0x40

class Forges : public leveltest::LevelTest {
protected:
    void Build() {
        for (int i = 0; i < kPipeCount; ++i) {
            const uint32_t graphic = kFirstPipe + uint32_t(i), key = graphic + 0x40;
            AddManifest("[particles " + Hex(graphic) + "]\ncount = 4\nflags = 0x40\n\n[object " + Hex(key) +
                        "]\nworld = 0x0B100003\nname = \"Pipe" + std::to_string(i) +
                        "\"\nidentity = BaseObject Visual\nposition = 0 0 0\ngraphic = " + Hex(graphic) + "\n");
        }
        for (int d = 0; d < 4; ++d) AddPlain("Dial" + std::to_string(d), {float(d), -6.0f, 0.0f});
        for (const char* n : {"Turning0", "Turning1", "Turning2", "Turning3", "SolvedA", "SolvedB"}) {
            scriptmodel::ModelObject o;
            o.name = n;
            o.layout = "RegistryMarker";
            o.position = {0.0f, 8.0f, 0.0f};
            Add(o);
        }
        scriptmodel::ModelObject f;
        f.name = "Forge";
        f.layout = "GP73_Forges";
        f.tracks[0] = GP73_Forges_C_Key_trk_Messages;
        f.functions = {GP73_Forges_C_Key_trk_Init, GP73_Forges_C_Key_trk_ClearTimedPipes};
        Add(f);
        Load();
        RunFrames(1);
        me = Named("Forge");
        for (int i = 0; i < kPipeCount; ++i) SetObject(me, kPipes[i], Pipe(i));
        for (int d = 0; d < 4; ++d) {
            const std::string n = std::to_string(d);
            SetObject(me, "mo_Dial" + n, Named("Dial" + n));
            SetObject(me, "mo_Turning" + n, Named("Turning" + n));
        }
        SetObject(me, "mo_SolvedA", Named("SolvedA"));
        SetObject(me, "mo_SolvedB", Named("SolvedB"));
        for (const char* n : {"Turning0", "Turning1", "Turning2", "Turning3", "SolvedA", "SolvedB"})
            AI_EvalFunc_MSGBoxEnable_C(Named(n));
        RunAs(me, GP73_Forges_trk_Init, 1);
    }
    OBJ_tdst_GameObject* Named(const std::string& n) { return Object(std::string_view(n)); }
    OBJ_tdst_GameObject* Pipe(int i) { return Object(kFirstPipe + uint32_t(i) + 0x40); }
    OBJ_tdst_GameObject* Pipe(const std::string& var) {
        for (int i = 0; i < kPipeCount; ++i)
            if (var == kPipes[i]) return Pipe(i);
        ADD_FAILURE() << var;
        return nullptr;
    }
    static bool Lit(OBJ_tdst_GameObject* o) { return (AI_EvalFunc_OBJVisualFlagsGet_C(o) & 0x40000u) == 0; }
    // The lit pipes, by variable name.
    std::vector<std::string> LitPipes() {
        std::vector<std::string> out;
        for (int i = 0; i < kPipeCount; ++i)
            if (Lit(Pipe(i))) out.push_back(kPipes[i]);
        return out;
    }
    void Dial(int d, int32_t id) {
        AI_Message m{};
        m.pst_Sender = Named("Dial" + std::to_string(d));
        m.i_Type = 2;
        m.i_Id = id;
        AI_EvalFunc_MSGSend_C(me, &m);
        RunFrames(1);
    }
    std::vector<int32_t> Heard(const std::string& n) {
        std::vector<int32_t> out;
        OBJ_tdst_GameObject* o = Named(n);
        while (AI_EvalFunc_MSGCount_C(o) > 0) out.push_back(AI_EvalFunc_MSGTakeLast_C(o)->i_Type);
        return out;
    }
    std::vector<int32_t> Positions() {
        std::vector<int32_t> p;
        for (int d = 0; d < 4; ++d) p.push_back(GetInt(me, "mi_Position", d));
        return p;
    }
    OBJ_tdst_GameObject* me = nullptr;
};

TEST(ForgeFlow, TheSegmentEveryPositionSetReaches) {
    const struct {
        int32_t p[4];
        int32_t segment, solved;
    } cases[] = {
        {{3, 1, 1, 1}, 1, 0}, {{3, 4, 3, 1}, 1, 0}, {{2, 1, 3, 1}, 2, 0}, {{2, 2, 3, 1}, 2, 0},
        {{2, 3, 3, 1}, 3, 0}, {{2, 4, 1, 1}, 4, 0}, {{2, 4, 4, 1}, 4, 0}, {{2, 4, 2, 1}, 5, 0},
        {{2, 4, 3, 1}, 8, 1}, {{2, 4, 3, 2}, 7, 0}, {{2, 4, 3, 3}, 6, 0}, {{2, 4, 3, 4}, 6, 0},
        {{1, 4, 3, 1}, -1, 0}, {{4, 4, 3, 1}, -1, 0},
    };
    for (const auto& c : cases) {
        int32_t solved = -1;
        EXPECT_EQ(GP73_Forges_iFlowSegment(c.p, &solved), c.segment)
            << c.p[0] << c.p[1] << c.p[2] << c.p[3];
        EXPECT_EQ(solved, c.solved);
    }
}

TEST_F(Forges, StartsAtSegmentOneAndTheDialsGiveThreeFiveSevenThenTheSolution) {
    ASSERT_NO_FATAL_FAILURE(Build());
    EXPECT_EQ(Positions(), (std::vector<int32_t>{3, 3, 2, 2}));
    EXPECT_EQ(LitPipes(), std::vector<std::string>{"mo_Segment1"});
    const struct {
        int dial;
        int32_t id, segment;
    } turns[] = {{0, 240, 3}, {1, 239, 5}, {2, 239, 7}, {3, 240, 8}};
    for (const auto& t : turns) {
        SCOPED_TRACE(t.dial);
        Dial(t.dial, t.id);
        EXPECT_EQ(Heard("Turning" + std::to_string(t.dial)), std::vector<int32_t>{110});
        Dial(t.dial, 207);
        EXPECT_EQ(Heard("Turning" + std::to_string(t.dial)), std::vector<int32_t>{111});
        EXPECT_EQ(GetInt(me, "mi_Lit"), t.segment);
        EXPECT_TRUE(Lit(Pipe("mo_Segment" + std::to_string(t.segment))));
        EXPECT_EQ(Heard("SolvedA").size(), t.segment == 8 ? 1u : 0u);
    }
    EXPECT_EQ(Positions(), (std::vector<int32_t>{2, 4, 3, 1}));
    EXPECT_EQ(Heard("SolvedB"), std::vector<int32_t>{110});
    // The solution comes again each time a turn ends there.
    Dial(3, 239);
    Dial(3, 240);
    Dial(3, 207);
    Dial(3, 207);
    EXPECT_EQ(Heard("SolvedA"), std::vector<int32_t>{110});
}

TEST_F(Forges, ATurnStartCutsTheFlowBackAndLightsTheDialsPipes) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // Dial 1 while the flow ends at segment 1: nothing changes until the
    // turn ends.
    Dial(1, 239);
    EXPECT_EQ(LitPipes(), std::vector<std::string>{"mo_Segment1"});
    Dial(1, 207);
    EXPECT_EQ(GetInt(me, "mi_Lit"), 1);
    // Dial 0 leaving position 3: cut back to segment 0, segment 1 and its
    // pipe lit for the turn; they stay lit after a single turn.
    Dial(0, 240);
    EXPECT_EQ(GetInt(me, "mi_Lit"), 0);
    EXPECT_EQ(LitPipes(), (std::vector<std::string>{"mo_Segment0", "mo_Segment1", "mo_Pipe0"}));
    EXPECT_EQ(GetReference(me, "mo_TimedPipes", 0), plat::ToEngineAddress(Pipe("mo_Segment1")));
    Dial(0, 207);
    // Positions 2, 4, 2, 2 now.
    EXPECT_EQ(GetInt(me, "mi_Lit"), 5);
}

TEST_F(Forges, AStopWithoutItsStartCountsNoTurnBelowNone) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Dial(2, 207);
    EXPECT_EQ(GetInt(me, "mi_TurnsRunning"), 0);
    Heard("Turning2");
    // The next start is a first turn again: its dial object is switched on.
    Dial(0, 240);
    EXPECT_EQ(Heard("Turning0"), std::vector<int32_t>{110});
    EXPECT_EQ(GetInt(me, "mi_TurnsRunning"), 1);
}

TEST_F(Forges, DialPositionsWrap) {
    ASSERT_NO_FATAL_FAILURE(Build());
    const struct {
        int32_t from, id, to;
    } cases[] = {{4, 239, 1}, {1, 240, 4}, {2, 239, 3}, {3, 240, 2}};
    for (const auto& c : cases) {
        SetInt(me, "mi_Position", c.from, 2);
        GP73_Forges_fn_StepDial(me, 2, c.id);
        EXPECT_EQ(GetInt(me, "mi_Position", 2), c.to) << c.from << " " << c.id;
        EXPECT_EQ(GetInt(me, "mi_PreviousPosition", 2), c.from);
    }
}

TEST_F(Forges, OnlyTwoTurnsAtOnceClearTheirPipesASecondAfterTheLastStart) {
    ASSERT_NO_FATAL_FAILURE(Build());
    Dial(0, 240);
    Dial(0, 207);
    EXPECT_EQ(InstanceOf(me)->apst_Tracks[4], nullptr);
    RunFrames(90);
    EXPECT_TRUE(Lit(Pipe("mo_Pipe0")));
    // Two turns: the clearing waits for 1 s after the later start.
    Dial(0, 239);  // leaves 2: segment 1, pipe 0 and pipe 0 at 2 light up
    RunFrames(30);
    Dial(1, 240);
    ASSERT_EQ(InstanceOf(me)->apst_Tracks[4], plat::FromEngineAddress(AI_ResolveKey(AI_REF_Function,
                                                                                     GP73_Forges_C_Key_trk_ClearTimedPipes)));
    EXPECT_TRUE(Lit(Pipe("mo_Pipe0At2")));
    RunFrames(55);
    EXPECT_TRUE(Lit(Pipe("mo_Pipe0At2")));
    RunFrames(10);
    EXPECT_FALSE(Lit(Pipe("mo_Pipe0At2")));
    EXPECT_FALSE(Lit(Pipe("mo_Segment1")));
    EXPECT_EQ(InstanceOf(me)->apst_Tracks[4], nullptr);
}

TEST_F(Forges, ATurnStartNeverWritesPastTheLastSlot) {
    ASSERT_NO_FATAL_FAILURE(Build());
    // Nine slots taken: of the three pipes of dial 0 at position 2 only the
    // first finds a slot; the other two are reported and stay dark.
    for (int n = 0; n < 9; ++n) SetObject(me, "mo_TimedPipes", Named("SolvedA"), n);
    SetInt(me, "mi_Position", 2, 0);
    Dial(0, 239);
    EXPECT_EQ(GetReference(me, "mo_TimedPipes", 9), plat::ToEngineAddress(Pipe("mo_Segment1")));
    EXPECT_TRUE(Lit(Pipe("mo_Segment1")));
    EXPECT_FALSE(Lit(Pipe("mo_Pipe0")));
    EXPECT_FALSE(Lit(Pipe("mo_Pipe0At2")));
    EXPECT_EQ(ReportsOf(GP73_Forges_sz_OutOfSpace), 2);
    // A full table: reported, nothing recorded or lit.
    Dial(0, 207);
    for (int n = 0; n < 10; ++n) SetObject(me, "mo_TimedPipes", Named("SolvedA"), n);
    SetInt(me, "mi_Lit", 3);
    Dial(1, 240);
    EXPECT_EQ(GetInt(me, "mi_Lit"), 2);
    EXPECT_FALSE(Lit(Pipe("mo_Segment3")));
    EXPECT_FALSE(Lit(Pipe("mo_Pipe1")));
    EXPECT_EQ(ReportsOf(GP73_Forges_sz_OutOfSpace), 5);
}

}  // namespace
