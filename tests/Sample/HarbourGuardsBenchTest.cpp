// The two harbour guards on the quay's navigation grid. The fishmonger's
// bench is wall cells of the grid; each guard keeps the cell it stands in
// marked 32 so that the other's searches go round it (a cell the level
// paints, as the sand along the water, keeps its value: the grid does not
// let its data be written over). Under the sample's input script
// (guards-bench.input) the hero walks into the first guard's sight and on
// down the quay to the bench's far side; neither guard is ever found deeper
// in a wall cell than the step it takes in a frame.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <SDL.h>

#include "GameScripts/Director/ActorDirectorLayout.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "Interim/StandIns.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "ScriptedHarbour.h"

namespace sampletest {
namespace {

// A rectangle of grid cells, both corners included.
struct CellBox {
    int x0, y0, x1, y1;
    bool Holds(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

class SampleGuardsOnTheGrid : public ScriptedHarbour {
protected:
    void SetUp() override {
        Interim_StandInReset();
        ScriptedHarbour::SetUp();
    }
    void TearDown() override {
        ScriptedHarbour::TearDown();
        Interim_StandInReset();
    }

    // The harbour grid's origin and wall rectangles, as the manifest writes them.
    void ReadGrid() {
        for (const samplegame::Section* s : OfKind(manifest_, "grid")) {
            const std::vector<std::string> origin = samplegame::Words(s->Get("origin").value);
            ASSERT_EQ(origin.size(), 2u);
            origin_x_ = std::stof(origin[0]);
            origin_y_ = std::stof(origin[1]);
            for (const samplegame::Field* f : s->All("wall")) {
                const std::vector<std::string> w = samplegame::Words(f->value);
                ASSERT_GE(w.size(), 4u) << f->value;
                walls_.push_back({std::stoi(w[0]), std::stoi(w[1]), std::stoi(w[2]), std::stoi(w[3])});
            }
        }
        ASSERT_FALSE(walls_.empty());
    }
    // Within a frame's step of a cell that is not a wall.
    bool NearFreeCell(const MATH_tdst_Vector& p) const {
        const float step = 0.1f;
        for (const MATH_tdst_Vector q : {MATH_tdst_Vector{p.x + step, p.y, 0}, MATH_tdst_Vector{p.x - step, p.y, 0},
                                         MATH_tdst_Vector{p.x, p.y + step, 0}, MATH_tdst_Vector{p.x, p.y - step, 0}})
            if (!InWall(q)) return true;
        return false;
    }
    bool InWall(const MATH_tdst_Vector& p) const {
        const int x = int(std::floor(p.x - origin_x_)), y = int(std::floor(p.y - origin_y_));
        for (const CellBox& b : walls_)
            if (b.Holds(x, y)) return true;
        return false;
    }
    static int32_t CellUnder(OBJ_tdst_GameObject* o) {
        MATH_tdst_Vector p = o->pst_Matrices[0].T;
        return AI_EvalFunc_GRIDCellGet_C(&p);
    }
    // Whether group 1 of the registry lists the actor in the slot.
    static bool ListedAt(OBJ_tdst_GameObject* registry, int slot, OBJ_tdst_GameObject* actor) {
        return Var<uint32_t>(registry, Actor_Manager_SlotOffset(Actor_Manager_mk_ActiveActors_Data, 1, slot)) ==
               plat::ToEngineAddress(actor);
    }

    float origin_x_ = 0.0f, origin_y_ = 0.0f;
    std::vector<CellBox> walls_;
};

TEST_F(SampleGuardsOnTheGrid, TheBenchIsWallCellsAndBothGuardsHoldTheirCellsWhileTheHeroWalksPastThem) {
    ASSERT_NO_FATAL_FAILURE(ReadGrid());
    ASSERT_NO_FATAL_FAILURE(OpenPads("guards-bench.input"));
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    OBJ_tdst_GameObject* guards[2] = {Loaded("HarbourGuard"), Loaded("SecondGuard")};
    OBJ_tdst_GameObject* hero = Loaded("Hero");
    OBJ_tdst_GameObject* registry = Loaded("ActorManager");
    OBJ_tdst_GameObject* director = Loaded("ActorDirector");
    OBJ_tdst_GameObject* bench = Loaded("Bench");
    OBJ_tdst_GameObject* practice = Loaded("PracticePost");
    for (OBJ_tdst_GameObject* o : {guards[0], guards[1], hero, registry, director, bench, practice})
        ASSERT_NE(o, nullptr);

    // The bench's four corners and its middle stand in wall cells, which the
    // grid reads as walls; a step off its ends does not.
    const MATH_tdst_Vector b = bench->pst_Matrices[0].T;
    const struct {
        float dx, dy;
        bool wall;
    } around[] = {{0, 0, true}, {-1.5f, -0.6f, true}, {1.5f, -0.6f, true}, {-1.5f, 0.6f, true}, {1.5f, 0.6f, true},
                  {-2.5f, 0, false}, {2.5f, 0, false}, {0, 1.8f, false}, {0, -1.8f, false}};
    for (const auto& a : around) {
        SCOPED_TRACE(std::to_string(a.dx) + " " + std::to_string(a.dy));
        MATH_tdst_Vector p{b.x + a.dx, b.y + a.dy, 0.0f};
        EXPECT_EQ(InWall(p), a.wall);
        EXPECT_EQ((AI_EvalFunc_GRIDCellGet_C(&p) & 0x20) != 0, a.wall);
    }

    // Both guards start and are listed in group 1: the first guard, the
    // practice post, then the second guard, which the director counts in
    // the fight too.
    ASSERT_TRUE(StepUntil(120, [&] {
        return Var<int32_t>(guards[0], EnemyBrain_mb_Started) && Var<int32_t>(guards[1], EnemyBrain_mb_Started);
    })) << "a guard never started";
    EXPECT_EQ(Var<int32_t>(registry, Actor_Manager_mi_ActiveCount_Data + 4 * 1), 3);
    EXPECT_TRUE(ListedAt(registry, 0, guards[0]));
    EXPECT_TRUE(ListedAt(registry, 1, practice));
    EXPECT_TRUE(ListedAt(registry, 2, guards[1]));
    EXPECT_EQ(Var<int32_t>(director, ActorDirector_mi_FightCount), 2);

    // Every frame of the walk: each guard holds a cell that is not a wall,
    // the one it stands in or, the frame it steps over a cell's edge, the one
    // it left (its senses run before it moves); the held cell reads 32 unless
    // the level paints it. While it stands it is in no wall cell and the cell
    // under it is its own; walking along a wall, it is put back out of it
    // every frame, so it is never deeper in it than one frame's step.
    const MATH_tdst_Vector& h = hero->pst_Matrices[0].T;
    MATH_tdst_Vector before[2] = {guards[0]->pst_Matrices[0].T, guards[1]->pst_Matrices[0].T};
    int standing_frames = 0, engaged_frame = -1, marked_frames = 0;
    while (frame_ < 1000) {
        Step();
        SCOPED_TRACE(frame_);
        for (int i = 0; i < 2; ++i) {
            OBJ_tdst_GameObject* g = guards[i];
            const MATH_tdst_Vector p = g->pst_Matrices[0].T;
            ASSERT_TRUE(!InWall(p) || NearFreeCell(p)) << p.x << " " << p.y;
            ASSERT_EQ(Var<int32_t>(g, EnemyBrain_mi_HoldsGridCell), 1);
            MATH_tdst_Vector held = Var<MATH_tdst_Vector>(g, EnemyBrain_mv_HeldCell);
            ASSERT_FALSE(InWall(held)) << "a wall cell taken as its own";
            const int32_t saved = Var<int32_t>(g, EnemyBrain_mi_SavedCell);
            const int32_t value = AI_EvalFunc_GRIDCellGet_C(&held);
            if (saved == 0) {
                ASSERT_EQ(value, 32);
                ++marked_frames;
            } else {
                ASSERT_EQ(value, saved) << "a painted cell keeps its value";
            }
            MATH_tdst_Vector centre{};
            AI_EvalFunc_GRIDCellCenterSnap_C(&p, &centre);
            ASSERT_LE(std::fabs(held.x - centre.x), 1.0f);
            ASSERT_LE(std::fabs(held.y - centre.y), 1.0f);
            if (p.x == before[i].x && p.y == before[i].y) {
                ++standing_frames;
                ASSERT_FALSE(InWall(p));
                ASSERT_FLOAT_EQ(held.x, centre.x);
                ASSERT_FLOAT_EQ(held.y, centre.y);
                if (saved == 0) {
                    ASSERT_EQ(CellUnder(g), 32);
                }
            }
            before[i] = p;
        }
        if (engaged_frame < 0 && Var<uint32_t>(guards[0], EnemyBrain_mo_Target) == plat::ToEngineAddress(hero))
            engaged_frame = frame_;
    }
    ASSERT_GE(engaged_frame, 0) << "the first guard never took the hero for its foe";
    EXPECT_GT(standing_frames, 0);
    EXPECT_GT(marked_frames, 0);
    // He ends on the bench's far side.
    EXPECT_LT(h.y, b.y - 0.7f);
}

}  // namespace
}  // namespace sampletest
