// 300 dynamic sphere-zoned objects sliding over a 10,000-triangle floor cob:
// the world frame's dynamics pass and collision step (which refreshes the
// broad phase). Beside it, the broad phase's refresh against a brute-force
// all-pairs box test over the same positions; after the runs the partner sets
// are compared and the time per frame and the ratio are printed.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Libraries/ENGine/Sources/COLlision/COLcob.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/ENGine/Sources/COLlision/COLsap.h"
#include "Libraries/ENGine/Sources/COLlision/COLstep.h"
#include "Libraries/ENGine/Sources/DYNamics/DYNmain.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstatus.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORworld.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "Libraries/Sdk/Sources/TABles/TABreg.h"
#include "PCShell/PCtimer.h"

namespace {

constexpr int kMovers = 300;
constexpr int kFloorCells = 50;  // 50 x 100 quads: 10,000 triangles
constexpr float kFloorSize = 120.0f;
constexpr int kFrames = 300;
constexpr float kRadius = 0.5f;

using V = MATH_tdst_Vector;

// Creates a live object at the given place with a box reaching equally far to both sides, and adds
// it to the world. The base and extended identity bits are added for every caller.
OBJ_tdst_GameObject* NewObject(WOR_tdst_World* w, uint32_t identity, V at, float reach_xy, float reach_z) {
    identity |= OBJ_C_IdentityFlag_BaseObject | OBJ_C_IdentityFlag_ExtendedObject;
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(identity);
    MATH_SetIdentityMatrix(&o->pst_Matrices[0]);
    o->pst_Matrices[0].T = at;
    o->pst_Matrices[0].ul_Type |= MATH_Ci_TypeTranslation;
    // The box is relative to the object's position: the minimum x, y, z, then the maximum. pst_BV
    // takes it twice, and BruteForce reads the first copy with the same indices.
    const float box[6] = {-reach_xy, -reach_xy, -reach_z, reach_xy, reach_xy, reach_z};
    std::memcpy(o->pst_BV, box, sizeof(box));
    std::memcpy(o->pst_BV + 6, box, sizeof(box));
    o->ul_StatusFlags |= OBJ_C_StatusFlag_Live;
    OBJ_AddToWorld(w, o, identity);
    return o;
}

OBJ_tdst_GameObject* NewFloor(WOR_tdst_World* w) {
    const float half = kFloorSize / 2;
    OBJ_tdst_GameObject* o = NewObject(w, OBJ_C_IdentityFlag_ColMap, {0, 0, 0}, half, 0.01f);
    // Twice as many cells along y give quads of 2.4 by 1.2 units. That makes 51 * 101 = 5151
    // points and 2 * 50 * 100 = 10,000 triangles.
    const int nx = kFloorCells, ny = 2 * kFloorCells;
    auto* g = OBJ_New<COL_tdst_CobGeometry>();
    g->l_NbPoints = (nx + 1) * (ny + 1);
    g->l_NbFaces = 2 * nx * ny;
    g->l_NbElements = 1;
    g->dst_Point = OBJ_NewArray<V>(g->l_NbPoints);
    for (int y = 0; y <= ny; ++y)
        for (int x = 0; x <= nx; ++x)
            g->dst_Point[y * (nx + 1) + x] = {-half + kFloorSize * x / nx, -half + kFloorSize * y / ny, 0.0f};
    g->dst_FaceNormal = OBJ_NewArray<V>(g->l_NbFaces);
    g->dst_Element = OBJ_NewArray<COL_tdst_CobElement>(1);
    // The count must fit in 16 bits. With 4 * kFloorCells * kFloorCells triangles, 127 cells still
    // fit (64,516), but 128 would give 65,536 and wrap to 0.
    g->dst_Element[0].uw_NbTriangles = static_cast<uint16_t>(g->l_NbFaces);
    g->dst_Element[0].dst_Triangle = OBJ_NewArray<COL_tdst_CobTriangle>(g->l_NbFaces);
    uint32_t t = 0;
    for (int y = 0; y < ny; ++y) {
        for (int x = 0; x < nx; ++x) {
            // The corners run round the quad: a, its right neighbour b, c diagonally across and d
            // above a. For the first quad these are 0, 1, 52 and 51. Both triangles share the
            // diagonal from a to c and turn counter-clockwise seen from above, which agrees with
            // the upward normals below.
            const uint16_t a = static_cast<uint16_t>(y * (nx + 1) + x), b = a + 1, c = a + nx + 2, d = a + nx + 1;
            g->dst_Element[0].dst_Triangle[t++] = {{a, b, c}, {0xFFFF, 0xFFFF, 0xFFFF}};
            g->dst_Element[0].dst_Triangle[t++] = {{a, c, d}, {0xFFFF, 0xFFFF, 0xFFFF}};
        }
    }
    for (uint32_t f = 0; f < g->l_NbFaces; ++f) g->dst_FaceNormal[f] = {0, 0, 1};
    auto* cob = OBJ_New<COL_tdst_Cob>();
    cob->uc_Kind = COL_C_Cob_Triangles;
    cob->p_Data = g;
    COL_tdst_CobSet* set = COL_CreateCobSet(o);
    set->dpst_Cob = OBJ_NewArray<COL_tdst_Cob*>(1);
    set->dpst_Cob[0] = cob;
    set->uc_NbCobs = 1;
    cob->uw_NbRefs = 1;
    // The points, triangles and normals are filled in and the cob is attached to the object before
    // these two calls, which prepare the finished geometry for collision.
    COL_PrepareCobElements(cob);
    COL_BuildCobCells(o, 1, 1);
    o->ul_StatusFlags |= OBJ_C_StatusFlag_HasCobs;
    return o;
}

// Builds a sphere that collides with its surroundings: one zone, its slot in the zone set, and
// dynamics with gravity and a starting speed. The partner list made here is what main later
// compares with the brute-force pairs.
OBJ_tdst_GameObject* NewMover(WOR_tdst_World* w, V at, V speed) {
    OBJ_tdst_GameObject* o = NewObject(w, OBJ_C_IdentityFlag_Dyna | OBJ_C_IdentityFlag_ZDM, at, kRadius, kRadius);
    COL_CreatePartnerList(o);
    o->ul_StatusFlags |= OBJ_C_StatusFlag_Overlap;
    COL_CreateZoneSet(o);
    COL_tdst_ZoneSet* set = OBJ_pst_GetCollision(o)->pst_ZoneSet;
    COL_tdst_ZoneDefinition* def = COL_CreateZoneDefinition();
    def->uc_NbZones = 1;
    // Every mover makes its own definition, so the count of one stands for this mover's zone set.
    def->uw_NbRefs = 1;
    def->dst_Zone = OBJ_NewArray<COL_tdst_Zone>(1);
    def->dst_Zone[0].uc_Flags = COL_C_Zone_Collides;
    def->dst_Zone[0].uc_Shape = COL_C_Shape_Sphere;
    auto* s = OBJ_New<COL_tdst_Sphere>();
    *s = {{0, 0, 0}, kRadius};
    def->dst_Zone[0].p_Shape = s;
    def->puc_ZdeToZone[0] = 0;
    set->pst_Definition = def;
    set->uc_NbZones = 1;
    set->dpst_Slot = OBJ_NewArray<COL_tdst_ZoneSlot>(1);
    // The slot points into the definition's zone array rather than holding a copy, so that array
    // must stay in place as long as the slot is used.
    set->dpst_Slot[0].pst_Zone = &def->dst_Zone[0];
    *set->pst_PreviousMatrix = o->pst_Matrices[0];
    DYN_tdst_Dynamics* d = o->pst_Base->pst_Dyna;
    // The new flags are the old ones plus Forces, so the other bits stay as they were. The gravity
    // and friction lines below write through pst_Forces after this call.
    DYN_ChangeFlags(d, d->ul_DynFlags | DYN_C_Flag_Forces, d->ul_DynFlags);
    d->pst_Forces->st_Gravity = {0, 0, -9.81f};
    d->pst_Forces->f_Friction = 0.0f;
    DYN_SetSpeed(d, &speed);
    return o;
}

// Builds the world, the floor and the movers, and takes them down again in the destructor. The
// constructor sets global world pointers that the destructor clears, so two scenes must not be
// alive at the same time.
struct Scene {
    WOR_tdst_World* world = nullptr;
    std::vector<OBJ_tdst_GameObject*> movers;
    Scene() {
        // A static local is initialised once per process, so the modules start a single time
        // although many scenes are built one after another.
        static bool started = [] {
            MATH_InitModule();
            TAB_InitRegistry();
            DYN_InitModule();
            COL_InitContext();
            return true;
        }();
        (void)started;
        world = WOR_World_Create();
        WOR_InitObjectTables(world, 512, 1);
        WOR_gpst_CurrentWorld = world;
        NewFloor(world);
        // Rows of movers a little above the floor, drifting in turning
        // directions, some of them towards each other.
        for (int i = 0; i < kMovers; ++i) {
            // The movers stand in 15 rows of 20, 4 units apart: number 27 is in column 7 of row 1,
            // at x = -12 and y = -26. At 1.5 units per second a straight path covers 7.5 units in
            // 300 frames, which keeps even the outermost ones on the floor that reaches to 60.
            const float x = -40.0f + 4.0f * static_cast<float>(i % 20), y = -30.0f + 4.0f * static_cast<float>(i / 20);
            const float a = 0.7f * static_cast<float>(i);
            movers.push_back(NewMover(world, {x, y, kRadius + 0.2f}, {1.5f * std::cos(a), 1.5f * std::sin(a), 0}));
        }
        // Runs after the floor and all movers are in the world, so the broad phase takes in the
        // whole set. The flag for changed tables is then cleared by hand.
        COL_SAP_Rebuild(world->pst_BroadPhase, &world->st_ActivObjects);
        world->b_TablesChanged = 0;
        TIM_gf_FrameTime = 1.0f / 60.0f;
        TIM_gf_TimeFactor = 1.0f;
    }
    ~Scene() {
        // The pointers are gathered before anything is removed, because taking objects out of the
        // world while walking its table would change the table under the loop.
        std::vector<OBJ_tdst_GameObject*> all;
        TAB_tdst_PFTable& t = world->st_AllWorldObjects;
        for (TAB_tdst_PFElem* e = t.p_Table; e < t.p_NextElem; ++e)
            if (!TAB_IsFreeSlot(e->p_Pointer)) all.push_back(static_cast<OBJ_tdst_GameObject*>(e->p_Pointer));
        // The default world is set for the time of the removals and cleared afterwards. The world
        // itself is destroyed once its objects are gone.
        WOR_gpst_DefaultWorld = world;
        for (OBJ_tdst_GameObject* o : all) {
            OBJ_RemoveFromWorld(world, o);
            OBJ_GameObject_Remove(o, 0);
        }
        WOR_World_Destroy(world);
        WOR_gpst_DefaultWorld = nullptr;
        WOR_gpst_CurrentWorld = nullptr;
    }
    // Dynamics runs first, so the collision step works on the positions of this frame.
    void Frame() {
        DYN_UpdateWorld(world);
        COL_WorldCollisionStep(world);
    }
};

void BM_WorldFrame(benchmark::State& state) {
    for (auto _ : state) {
        // Building the scene is kept out of the time. A new scene for each iteration means that
        // the same 300 frames from the same start are run again.
        state.PauseTiming();
        Scene scene;
        state.ResumeTiming();
        for (int f = 0; f < kFrames; ++f) scene.Frame();
        state.PauseTiming();
        benchmark::DoNotOptimize(scene.world->ul_NbReports);
        state.ResumeTiming();
    }
    state.counters["frames"] = kFrames;
}
BENCHMARK(BM_WorldFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same moves for both: the movers shift back and forth by a tenth.
void Shift(Scene& s, int step) {
    // Neighbours in the list move in opposite directions and the next step undoes the move: mover
    // 0 goes by +0.1 at step 0 and by -0.1 at step 1. Positions therefore do not drift however
    // many iterations run.
    const float d = (step & 1) ? 0.1f : -0.1f;
    for (size_t i = 0; i < s.movers.size(); ++i) s.movers[i]->pst_Matrices[0].T.x += (i & 1) ? d : -d;
}

void BM_BroadPhaseUpdate(benchmark::State& state) {
    Scene scene;
    // One simulated second lets the movers settle from their drop of 0.2 units, which takes about
    // 0.2 s. The brute-force benchmark and the check in main use the same 60 frames.
    for (int f = 0; f < 60; ++f) scene.Frame();
    int step = 0;
    for (auto _ : state) {
        Shift(scene, step++);
        COL_SAP_Update(scene.world->pst_BroadPhase, 0);
    }
}
BENCHMARK(BM_BroadPhaseUpdate);

using Pairs = std::set<std::pair<const void*, const void*>>;

// Tests each pair once by starting j after i; 301 objects make 45,150 tests. The inserts into the
// set are part of what BM_BruteForcePairs measures.
Pairs BruteForce(const std::vector<OBJ_tdst_GameObject*>& all) {
    Pairs out;
    for (size_t i = 0; i < all.size(); ++i) {
        const float* a = all[i]->pst_BV;
        const V& pa = all[i]->pst_Matrices[0].T;
        for (size_t j = i + 1; j < all.size(); ++j) {
            const float* b = all[j]->pst_BV;
            const V& pb = all[j]->pst_Matrices[0].T;
            // Boxes are apart as soon as one axis separates them. The comparisons are strict, so
            // touching boxes count as a pair: spheres of radius 0.5 at x = 0 and x = 1 both reach
            // 0.5.
            if (pa.x + a[3] < pb.x + b[0] || pb.x + b[3] < pa.x + a[0] || pa.y + a[4] < pb.y + b[1] ||
                pb.y + b[4] < pa.y + a[1] || pa.z + a[5] < pb.z + b[2] || pb.z + b[5] < pa.z + a[2])
                continue;
            // Ordering the two pointers gives a pair one form, whichever object comes first. The
            // pairs from the partner lists are stored the same way, so the sets can be compared.
            out.insert(std::minmax<const void*>(all[i], all[j]));
        }
    }
    return out;
}

// Takes the objects from the broad phase's own slots, skipping empty ones, so that the brute-force
// test covers exactly the set the broad phase works on.
std::vector<OBJ_tdst_GameObject*> Entered(Scene& s) {
    std::vector<OBJ_tdst_GameObject*> all;
    for (OBJ_tdst_GameObject* o : s.world->pst_BroadPhase->apst_Slots)
        if (o) all.push_back(o);
    return all;
}

void BM_BruteForcePairs(benchmark::State& state) {
    Scene scene;
    for (int f = 0; f < 60; ++f) scene.Frame();
    // Gathered once before timing. Shift changes positions but not which objects are entered, so
    // the list stays valid through the loop.
    const std::vector<OBJ_tdst_GameObject*> all = Entered(scene);
    int step = 0;
    for (auto _ : state) {
        Shift(scene, step++);
        benchmark::DoNotOptimize(BruteForce(all).size());
    }
}
BENCHMARK(BM_BruteForcePairs);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Iteration) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    // Matches by prefix because BM_WorldFrame is reported with its iteration count after the name.
    // A benchmark that did not run gives 0, which main takes as a sign to print nothing for it.
    double Time(const std::string& prefix) const {
        for (const auto& [name, t] : times_)
            if (name.rfind(prefix, 0) == 0) return t;
        return 0.0;
    }

private:
    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // One iteration covers 300 frames, so a reported 150 ms means 0.5 ms per frame.
    const double frame_ms = reporter.Time("BM_WorldFrame") / kFrames;  // reported in ms
    const double sap = reporter.Time("BM_BroadPhaseUpdate"), brute = reporter.Time("BM_BruteForcePairs");
    if (frame_ms > 0) std::printf("\nWorld frame (dynamics and collision step), %d movers: %.3f ms\n", kMovers, frame_ms);
    if (sap > 0 && brute > 0)
        std::printf("Broad-phase refresh over the all-pairs box test (below 1: the broad phase is faster): %.3f\n",
                    sap / brute);
    // The partner sets, on the same positions.
    Scene scene;
    for (int f = 0; f < 60; ++f) scene.Frame();
    // Refreshes the partner lists for the positions left by the last frame, so both sets describe
    // the same state. Without it the lists could lag behind the movement.
    COL_SAP_Update(scene.world->pst_BroadPhase, 0);
    const Pairs brute_pairs = BruteForce(Entered(scene));
    Pairs sap_pairs;
    for (OBJ_tdst_GameObject* o : Entered(scene)) {
        const COL_tdst_PartnerList* l = OBJ_pst_GetCollision(o) ? OBJ_pst_GetCollision(o)->pst_Partners : nullptr;
        // An object without a partner list, or without the overlap flag, adds nothing. Two objects
        // that list each other still make a single entry in the set.
        for (uint32_t i = 0; l && (o->ul_StatusFlags & OBJ_C_StatusFlag_Overlap) && i < l->ul_NbObjects; ++i)
            sap_pairs.insert(std::minmax<const void*>(o, l->dpst_Object[i]));
    }
    // Missing counts pairs that the brute-force test alone found, extra those in the partner lists
    // alone. Both are 0 when the sets agree.
    size_t missing = 0, extra = 0;
    for (const auto& p : brute_pairs) missing += !sap_pairs.count(p);
    for (const auto& p : sap_pairs) extra += !brute_pairs.count(p);
    std::printf("Partner pairs: all-pairs %zu, broad phase %zu, missing %zu, extra %zu\n", brute_pairs.size(),
                sap_pairs.size(), missing, extra);
    return 0;
}
