// The two harbour guards on the quay's navigation grid. The fishmonger's
// bench is wall cells of the grid; each guard keeps the cell it stands in
// marked 32 so that the other's searches go round it. Under the sample's
// input script (guards-bench.input) the hero walks into the first guard's
// sight and on down the quay to the bench's far side; neither guard is ever
// found deeper in a wall cell than the step it takes in a frame. Under
// guards-close-in.input he stops by the bench's north-east corner, seen by
// both: the second guard, south of the bench, plans its way round the
// bench's end and the first comes down the quay; both end within their
// reach of him, each in a cell of its own, and their blades
// reach him.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <SDL.h>

#include "GameScripts/Director/ActorDirectorLayout.h"
#include "GameScripts/Enemies/ActorManagerLayout.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "fixtures/CallRecorder.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "SampleFolder.h"
#include "ScriptedHarbour.h"

namespace sampletest {
namespace {

// A rectangle of grid cells, both corners included.
struct CellBox {
    int x0, y0, x1, y1;
    bool Holds(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

// The variant of the sample in which both guards fight: each keeps pace as
// it steps, has its attack settings, a long blade (3, so that it strikes from
// its place on the director's ring round its foe) and a swing of its own; the
// second guard stands south of the bench, looking north across it, and sees
// as far as the first one; the hero
// carries a speck at his hips, which the guards' look at him (half a metre
// above the ground) meets. The shared harbour leaves these out: its other
// walks pass the first guard by, and the speck stops his climbs, steps and
// pushes.
const char* const kGuardsArms = R"(
# The harbour guards' blades and swings. Each guard's brain puts a copy of
# its blade in the bone at its chest, the blade along the bone's X axis toward
# the guard's foe; the blade's hit zone (zone 3) runs 3 from the hilt, and
# the brain sweeps it through the guard's foes while a swing holds it out. A
# swing's item opens the blade's window (script flag 0x80, slot 0) for blows
# coming from before it (direction 1, flag bits 3 to 5); its events open the
# blade's hit zone in its 10th frame and close it in its 20th. Each guard has
# a blade of its own (a zone set serves one object only) and a swing whose
# events name it.
[object 0x04002102]
world = 0x03000020
name = "GuardBlade"
identity = BaseObject ExtendedObject Visual ZDE
status = HiddenAtLoad
zones = 0x04002104
position = 0 0 -5
box = 0 -0.05 -0.05 3 0.05 0.05
graphic = 0x04002105
material = 0x04002106

[zonedef 0x04002103]
zone = sphere 0 0 0 0.02
zone = sphere 0 0 0 0.02
zone = sphere 0 0 0 0.02
zone = box 0 -0.02 -0.02 3 0.02 0.02

[zoneset 0x04002104]
definition = 0x04002103

[mesh 0x04002105]               # a blade: a thin grey bar
box = 0 -0.01 -0.03 2.9 0.01 0.03

[material 0x04002106]
color = 0xFF707070
layer = -1 0

[action 0x04002100]             # the first guard's swing
item = 0x04002101
flags = 0x88

[tracklist 0x04002101]
track = running bone 0
key = 10 tilt 0
key = 8 tilt 20
key = 11 tilt 20
key = 1 tilt 0
track = running scripts
wait = 10
script = 10
node = "const object 0x04000540"  # the spawner's guard
node = "kw dot"
node = "var object 360"
node = "kw dot"
node = "const int 2"
node = "const int 213"
node = "const int 0"
node = "func 8067"
script = 10
node = "const object 0x04000540"  # the spawner's guard
node = "kw dot"
node = "var object 360"
node = "kw dot"
node = "const int 2"
node = "const int 214"
node = "const int 0"
node = "func 8067"

[object 0x04002412]
world = 0x03000020
name = "SecondGuardBlade"
identity = BaseObject ExtendedObject Visual ZDE
status = HiddenAtLoad
zones = 0x04002414
position = 0 0 -5
box = 0 -0.05 -0.05 3 0.05 0.05
graphic = 0x04002105
material = 0x04002106

[zonedef 0x04002413]
zone = sphere 0 0 0 0.02
zone = sphere 0 0 0 0.02
zone = sphere 0 0 0 0.02
zone = box 0 -0.02 -0.02 3 0.02 0.02

[zoneset 0x04002414]
definition = 0x04002413

[action 0x04002410]             # the second guard's swing
item = 0x04002411
flags = 0x88

[tracklist 0x04002411]
track = running bone 0
key = 10 tilt 0
key = 8 tilt 20
key = 11 tilt 20
key = 1 tilt 0
track = running scripts
wait = 10
script = 10
node = "const object 0x04002400"
node = "kw dot"
node = "const int 2"
node = "const int 213"
node = "const int 0"
node = "func 8067"
script = 10
node = "const object 0x04002400"
node = "kw dot"
node = "const int 2"
node = "const int 214"
node = "const int 0"
node = "func 8067"

# A speck at the hero's hips: the guards' look at him runs at half a metre
# above the ground, below the ball at his chest.
[cob 0x04002107]
sphere = 0 0 0.5 0.12
materials = 0x09000001
material = 1

)";

const char* const kStrikeValues = R"(set = mai_AttackFlags[0] 18
set = mai_AttackFlags[1] 18
set = mai_AttackFlags[2] 18
set = mf_AttackMinHeight -1
set = mf_AttackMaxHeight 1
set = mf_AttackChance 60
set = mb_AttackMeterOn 1
set = mf_AttackMeterPeriod 0.5
set = mf_AttackMeterRate 10
set = mf_BaseAttackDelay 1.5
set = mf_LastAttackTime 12
set = mf_DamageFront 10
set = mf_DamageSide 10
set = mf_DamageBack 10
set = mf_DamageScale 1
set = mai_WeaponBones[0] 2
set = mai_WaitActions[0] 16
)";

bool ArmedGuards(std::string& tarvo) {
    const std::string steps = "flags = 1\nvalue = 0x2000\n";
    const std::string reach = "set = maf_AttackReach[0] 1.5\nset = maf_AttackReach[1] 2\nset = maf_AttackReach[2] 2.5\n";
    const std::string far = "set = maf_AttackReach[0] 3\nset = maf_AttackReach[1] 3\nset = maf_AttackReach[2] 3\n";
    const std::string swings = "slot = 10 0x04000524\nslot = 11 0x04000524\nslot = 12 0x04000524\n";
    auto swing = [](const char* key) {
        return std::string("slot = 10 ") + key + "\nslot = 11 " + key + "\nslot = 12 " + key + "\n";
    };
    return Change(tarvo, "[varset 0x07A00501]", "set = mb_DecisionAllowed 1\n",
                  std::string(kStrikeValues) + "set = mf_MaxAnimRatio 1.5\nset = mao_WeaponTemplates[0] 0x04002102\n" +
                      "set = mb_DecisionAllowed 1\n") &&
           Change(tarvo, "[varset 0x07A00501]", reach, far) &&
           Change(tarvo, "[varset 0x07A00605]", "set = mb_DecisionAllowed 1\n",
                  std::string(kStrikeValues) + "set = mao_WeaponTemplates[0] 0x04002412\nset = mb_DecisionAllowed 1\n") &&
           Change(tarvo, "[varset 0x07A00605]", reach, far) &&
           Change(tarvo, "[varset 0x07A00605]", "set = mf_OrderRange 1.5 ", "set = mf_OrderRange 6 ") &&
           Change(tarvo, "[actionkit 0x04000520]", swings, swing("0x04002100")) &&
           Change(tarvo, "[actionkit 0x0400240C]", swings, swing("0x04002410")) &&
           Change(tarvo, "[action 0x04000522]", "item = 0x04000527\n", "item = 0x04000527\n" + steps) &&
           Change(tarvo, "[action 0x04000B24]", "item = 0x04000B26\n", "item = 0x04000B26\n" + steps) &&
           Change(tarvo, "[action 0x04000B25]", "item = 0x04000B27\n", "item = 0x04000B27\n" + steps) &&
           Change(tarvo, "name = \"SecondGuard\"", "position = 9.6 -9.4 0\nlook_at = 4 -9.4 0\n",
                  "position = 4.2 -9.4 0\nlook_at = 4.2 0 0\n") &&
           Change(tarvo, "name = \"SecondGuardPost\"", "position = 9.6 -9.4 0\n", "position = 4.2 -9.4 0\n") &&
           Change(tarvo, "[function 0x07A00604]", "node = \"const float 9.6\"", "node = \"const float 4.2\"") &&
           Change(tarvo, "[cobset 0x04000B23]", "cob = 0x04000B22\n", "cob = 0x04000B22\ncob = 0x04002107\n") &&
           (tarvo += kGuardsArms, true);
}

SampleFolder& ArmedHarbour() {
    static SampleFolder folder(&ArmedGuards);
    return folder;
}

class SampleGuardsOnTheGrid : public ScriptedHarbour {
protected:
    SampleGuardsOnTheGrid() = default;
    explicit SampleGuardsOnTheGrid(SampleFolder& game) : ScriptedHarbour(game) {}
    void SetUp() override {
        TestRecorder_Reset();
        ScriptedHarbour::SetUp();
    }
    void TearDown() override {
        ScriptedHarbour::TearDown();
        TestRecorder_Reset();
    }

    // The harbour grid's origin and wall rectangles, as the manifest writes
    // them (the grid the harbour's world names; the raised quay's level is
    // another grid of its list).
    void ReadGrid() {
        std::string key;
        for (const samplegame::Section* s : OfKind(manifest_, "world")) {
            if (samplegame::Unquote(s->Get("name"), *s) == "Ostrel harbour") key = samplegame::Words(s->Get("grid").value)[0];
        }
        ASSERT_FALSE(key.empty());
        for (const samplegame::Section* s : OfKind(manifest_, "grid")) {
            if (s->args.empty() || s->args[0] != key) continue;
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
    // The wall rectangle that holds the point, in world units; false when none.
    bool WallBoxAt(const MATH_tdst_Vector& p, float box[4]) const {
        const int x = int(std::floor(p.x - origin_x_)), y = int(std::floor(p.y - origin_y_));
        for (const CellBox& b : walls_)
            if (b.Holds(x, y)) {
                box[0] = origin_x_ + float(b.x0);
                box[1] = origin_y_ + float(b.y0);
                box[2] = origin_x_ + float(b.x1 + 1);
                box[3] = origin_y_ + float(b.y1 + 1);
                return true;
            }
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

class SampleArmedGuardsOnTheGrid : public SampleGuardsOnTheGrid {
protected:
    SampleArmedGuardsOnTheGrid() : SampleGuardsOnTheGrid(ArmedHarbour()) {}
};

TEST_F(SampleGuardsOnTheGrid, TheBenchIsWallCellsAndBothGuardsHoldTheirCellsWhileTheHeroWalksPastThem) {
    ASSERT_NO_FATAL_FAILURE(ReadGrid());
    ASSERT_NO_FATAL_FAILURE(OpenPads("guards-bench.input"));
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    OBJ_tdst_GameObject* guards[2] = {Guard(), Loaded("SecondGuard")};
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
            // What it keeps to give back: the bare quay, or the director's
            // mark of the hero's cell when it stepped into his.
            const int32_t saved = Var<int32_t>(g, EnemyBrain_mi_SavedCell);
            ASSERT_TRUE(saved == 0 || saved == 8) << saved;
            ASSERT_EQ(AI_EvalFunc_GRIDCellGet_C(&held), 32);
            ++marked_frames;
            MATH_tdst_Vector centre{};
            AI_EvalFunc_GRIDCellCenterSnap_C(&p, &centre);
            ASSERT_LE(std::fabs(held.x - centre.x), 1.0f);
            ASSERT_LE(std::fabs(held.y - centre.y), 1.0f);
            if (p.x == before[i].x && p.y == before[i].y) {
                ++standing_frames;
                ASSERT_FALSE(InWall(p));
                ASSERT_FLOAT_EQ(held.x, centre.x);
                ASSERT_FLOAT_EQ(held.y, centre.y);
                ASSERT_EQ(CellUnder(g), 32);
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

TEST_F(SampleArmedGuardsOnTheGrid, BothGuardsCloseInRoundTheBenchAndEachOtherAndStrikeHim) {
    ASSERT_NO_FATAL_FAILURE(ReadGrid());
    ASSERT_NO_FATAL_FAILURE(OpenPads("guards-close-in.input"));
    testsupport::TestDisplay display;
    ASSERT_NO_FATAL_FAILURE(Start(display));
    OBJ_tdst_GameObject* guards[2] = {Guard(), Loaded("SecondGuard")};
    OBJ_tdst_GameObject* hero = Loaded("Hero");
    OBJ_tdst_GameObject* bench = Loaded("Bench");
    for (OBJ_tdst_GameObject* o : {guards[0], guards[1], hero, bench}) ASSERT_NE(o, nullptr);
    const uint32_t hero_ref = plat::ToEngineAddress(hero);
    float box[4];
    ASSERT_TRUE(WallBoxAt(bench->pst_Matrices[0].T, box));
    const float west = box[0], south = box[1], east = box[2];
    const MATH_tdst_Vector start = guards[1]->pst_Matrices[0].T;
    ASSERT_LT(start.y, south) << "the second guard starts on the bench's far side";
    ASSERT_GT(start.x, west);
    ASSERT_LT(start.x, east);

    // Every frame: each guard holds a cell of its own, never a wall, marked
    // 32; it is never deeper in a wall cell than a frame's step, and while
    // it stands it is in none and holds the cell under it.
    const MATH_tdst_Vector& h = hero->pst_Matrices[0].T;
    MATH_tdst_Vector before[2] = {guards[0]->pst_Matrices[0].T, start};
    bool planned_round = false;
    int blows = 0;
    bool was_open[2] = {false, false};
    while (frame_ < 1160) {
        const int32_t life = Var<int32_t>(hero, Tarvo_mi_Life);
        Step();
        SCOPED_TRACE(frame_);
        MATH_tdst_Vector held[2];
        for (int i = 0; i < 2; ++i) {
            OBJ_tdst_GameObject* g = guards[i];
            const MATH_tdst_Vector p = g->pst_Matrices[0].T;
            ASSERT_TRUE(!InWall(p) || NearFreeCell(p)) << i << ": " << p.x << " " << p.y;
            ASSERT_EQ(Var<int32_t>(g, EnemyBrain_mi_HoldsGridCell), 1) << i;
            held[i] = Var<MATH_tdst_Vector>(g, EnemyBrain_mv_HeldCell);
            ASSERT_FALSE(InWall(held[i])) << i;
            const int32_t saved = Var<int32_t>(g, EnemyBrain_mi_SavedCell);
            ASSERT_TRUE(saved == 0 || saved == 8) << i << ": " << saved;
            ASSERT_EQ(AI_EvalFunc_GRIDCellGet_C(&held[i]), 32) << i;
            if (p.x == before[i].x && p.y == before[i].y) {
                ASSERT_FALSE(InWall(p)) << i;
                ASSERT_EQ(CellUnder(g), 32) << i;
            }
            before[i] = p;
        }
        ASSERT_FALSE(held[0].x == held[1].x && held[0].y == held[1].y) << "one cell for both";

        // The second guard's way, while it is on the bench's far side: its
        // next point lies off the bench's ends.
        const int32_t next = Var<int32_t>(guards[1], EnemyBrain_mi_PathIndex);
        if (next >= 1 && next < EnemyBrain_C_PathPointCount && before[1].y < south) {
            const MATH_tdst_Vector w =
                Var<MATH_tdst_Vector>(guards[1], EnemyBrain_mav_PathPoints_Data + 12 * next);
            if (w.x >= east || w.x <= west) planned_round = true;
        }

        // A blow takes 10 of his life, from a guard whose blade is out (this
        // frame or the last) and whose hit history names him. Which of the
        // two strikes first follows their rounds and the shared draws.
        bool open[2];
        for (int i = 0; i < 2; ++i) open[i] = Var<int32_t>(guards[i], EnemyBrain_mab_WeaponActive_Data) != 0;
        const int32_t now = Var<int32_t>(hero, Tarvo_mi_Life);
        if (now != life) {
            // Both may land in one frame.
            const int32_t landed = (life - now) / 10;
            EXPECT_TRUE(now == life - 10 || now == life - 20) << life << " to " << now;
            int struck = 0;
            for (int i = 0; i < 2; ++i)
                struck += (open[i] || was_open[i]) &&
                          Var<uint32_t>(guards[i], EnemyBrain_ai_HitHistory_Data) == hero_ref;
            EXPECT_GE(struck, landed) << "a blow from no guard with its blade out and him in its hit history";
            blows += landed;
        }
        for (int i = 0; i < 2; ++i) was_open[i] = open[i];
    }
    EXPECT_TRUE(planned_round) << "the second guard never planned its way round the bench";

    // He stands north of the bench's south edge, where the straight way from
    // the second guard's start crosses the bench; it came round, and it and
    // the first guard stand within their reach of him, both his foes.
    EXPECT_GT(h.y, south);
    bool crosses = false;
    for (int k = 1; k < 20; ++k) {
        const float f = float(k) / 20.0f;
        crosses |= InWall({start.x + (h.x - start.x) * f, start.y + (h.y - start.y) * f, 0.0f});
    }
    EXPECT_TRUE(crosses);
    for (OBJ_tdst_GameObject* g : guards) {
        const MATH_tdst_Vector p = g->pst_Matrices[0].T;
        EXPECT_EQ(Var<uint32_t>(g, EnemyBrain_mo_Target), hero_ref);
        EXPECT_LE(std::hypot(p.x - h.x, p.y - h.y), Var<float>(g, EnemyBrain_maf_AttackReach_Data));
    }
    EXPECT_GT(before[1].y, south) << "the second guard is still on the bench's far side";
    EXPECT_GE(blows, 2);
    EXPECT_EQ(Var<int32_t>(hero, Tarvo_mi_Life), 100 - 10 * blows);
}

// The same walk in the variant, played by the game itself, headless, the
// view behind the hero: from picture 840 he stands by the bench's corner and
// the view with him; in picture 960 one guard stands at each side of him.
TEST(SampleArmedGuardsRun, ThePicturesShowTheGuardsComeToHisSides) {
    SampleFolder& game = ArmedHarbour();
    ASSERT_TRUE(game.Built()) << game.output();
    testsupport::TempDir runtime;
    const testsupport::ProcessResult r =
        testsupport::RunProcess(game / "TarvoOfOstrel", {}, game.path(),
                                {{"QAR_HEADLESS", "1"},
                                 {"QAR_FRAMES", "980"},
                                 {"QAR_SCREENSHOT_AT", "840,960"},
                                 {"QAR_RUNTIME_DIR", runtime.path()},
                                 {"QAR_INPUT_SCRIPT", ManifestDir() + "/guards-close-in.input"}});
    ASSERT_EQ(r.status, 0) << r.output;
    Screenshot before, after;
    ASSERT_TRUE(before.Load(game.dir().Read("game/Screenshot0000.BMP")));
    ASSERT_TRUE(after.Load(game.dir().Read("game/Screenshot0001.BMP")));
    // The view stands: the quay's far side is the same in both.
    EXPECT_LT(after.Change(before, 0, 0, 800, 200), 0.02);
    // A guard's body at each side of him: the floor's light squares, half
    // of the bare floor there, are hidden.
    auto light = [&](uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
        int n = 0, bright = 0;
        for (uint32_t y = y0; y < y1; y += 3)
            for (uint32_t x = x0; x < x1; x += 3, ++n) {
                const uint8_t* p = after.At(x, y);
                bright += p[0] + p[1] + p[2] > 480;
            }
        return double(bright) / n;
    };
    EXPECT_LT(light(150, 270, 200, 420), 0.2) << "no guard came to his left";
    EXPECT_LT(light(540, 250, 590, 400), 0.2) << "no guard came to his right";
    EXPECT_GT(light(250, 450, 300, 550), 0.4) << "the bare floor before him";
}

}  // namespace
}  // namespace sampletest
