// The grid path search over a 64 x 64 window with walls and costs, against a
// plain shortest-path search over a binary heap (std::priority_queue) with
// the same neighbour rules and step costs. After the runs the time ratio is
// printed.

#include <benchmark/benchmark.h>

#include "RateReporter.h"

#include <cstdio>
#include <cstdlib>
#include <map>
#include <queue>
#include <string>
#include <vector>

#include "Libraries/ENGine/Sources/GRId/GRI.h"

namespace {

constexpr int kSize = 64;

// A window of cost bands and walls, filled once.
struct Field {
    std::vector<uint8_t> cells = std::vector<uint8_t>(kSize * kSize);
    std::vector<GRID_tdst_SearchNode> nodes = std::vector<GRID_tdst_SearchNode>(kSize * kSize);
    GRID_tdst_Grid grid{};
    Field() {
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                uint8_t v = (x / 8 + y / 8) % 3 == 0 ? 2 : 0;
                // A wall the way goes round (the grid search's fixed lists
                // hold 2000 closed cells: a maze across the whole window
                // exhausts them).
                if (x == 24 && y >= 12 && y < 44) v = GRID_C_Blocked;
                cells[y * kSize + x] = v;
            }
        }
        grid.puc_Window = cells.data();
        grid.pst_SearchNodes = nodes.data();
        grid.w_NumBlocksX = grid.w_NumBlocksY = 2;
        grid.w_WindowBlocksX = grid.w_WindowBlocksY = 2;
        grid.c_BlockSize = kSize / 2;
    }
};

Field& TheField() {
    static Field f;
    return f;
}

const MATH_tdst_Vector kStart{8.5f, 28.5f, 0}, kEnd{44.5f, 30.5f, 0};

void BM_GridShortWay(benchmark::State& state) {
    Field& f = TheField();
    std::vector<MATH_tdst_Vector> points(256);
    for (auto _ : state) {
        const int32_t n = GRID_ShortWay(nullptr, &f.grid, &f.grid, &kStart, &kEnd, points.data(), nullptr, 0, 1000.0f,
                                        kSize, 256);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_GridShortWay);

// Dijkstra over the same cells: the eight neighbours, diagonals only with
// both orthogonal cells free, blocked cells never entered, each step costing
// 10 x (cost of the cell + cost of the next) plus one.
int32_t HeapShortWay(const std::vector<uint8_t>& cells, int sx, int sy, int gx, int gy, std::vector<int>& parent,
                     std::vector<float>& cost) {
    static const int kStep[8][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    auto blocked = [&](int x, int y) {
        return x < 0 || y < 0 || x >= kSize || y >= kSize || (cells[y * kSize + x] & GRID_C_Blocked);
    };
    std::fill(cost.begin(), cost.end(), 1e30f);
    std::fill(parent.begin(), parent.end(), -1);
    using Entry = std::pair<float, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    cost[sy * kSize + sx] = 0;
    open.push({0, sy * kSize + sx});
    while (!open.empty()) {
        const auto [c, at] = open.top();
        open.pop();
        if (c > cost[at]) continue;
        const int x = at % kSize, y = at / kSize;
        if (x == gx && y == gy) break;
        for (int k = 0; k < 8; ++k) {
            const int nx = x + kStep[k][0], ny = y + kStep[k][1];
            if (blocked(nx, ny)) continue;
            if (k >= 4 && (blocked(x + kStep[k][0], y) || blocked(x, y + kStep[k][1]))) continue;
            const float step = 1.0f + 10.0f * static_cast<float>((cells[ny * kSize + nx] & 0x3F) + (cells[at] & 0x3F));
            const int next = ny * kSize + nx;
            if (c + step < cost[next]) {
                cost[next] = c + step;
                parent[next] = at;
                open.push({cost[next], next});
            }
        }
    }
    int32_t n = 0;
    for (int at = gy * kSize + gx; at >= 0 && n <= kSize * kSize; at = parent[at]) ++n;
    return n;
}

void BM_HeapShortWay(benchmark::State& state) {
    Field& f = TheField();
    std::vector<int> parent(kSize * kSize);
    std::vector<float> cost(kSize * kSize);
    for (auto _ : state) benchmark::DoNotOptimize(HeapShortWay(f.cells, 8, 28, 44, 30, parent, cost));
}
BENCHMARK(BM_HeapShortWay);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double grid = reporter.Time("BM_GridShortWay"), heap = reporter.Time("BM_HeapShortWay");
    if (grid > 0 && heap > 0)
        std::printf("\nGRID_ShortWay over the heap search (below 1: the grid search is faster): %.2f\n", grid / heap);
    // The lengths of the two ways, so that a search that gave up shows.
    Field& f = TheField();
    std::vector<MATH_tdst_Vector> points(256);
    std::vector<int> parent(kSize * kSize);
    std::vector<float> cost(kSize * kSize);
    std::printf("cells of the way: grid search %d, heap search %d\n",
                GRID_ShortWay(nullptr, &f.grid, &f.grid, &kStart, &kEnd, points.data(), nullptr, 0, 1000.0f, kSize, 256),
                HeapShortWay(f.cells, 8, 28, 44, 30, parent, cost));
    benchmark::Shutdown();
    return 0;
}
