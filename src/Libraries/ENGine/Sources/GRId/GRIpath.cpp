// The path search over a grid's window: best first over the eight
// neighbours of each cell, its cost mixing the cells' costs, the distance
// left to the goal and two direction penalties. Work lists are shared by
// every search, which therefore never re-enters.
#include <cmath>
#include <cstdlib>

#include "Libraries/ENGine/Sources/GRId/GRI.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"

namespace {

// Finds a walkable way across one grid or two and writes it as cell centres, goal first and start
// last. GRID_ShortWay is the entry: it runs Search on a single window, or for one particular actor
// first asks GRID_ShortWayTwoGrids to join two grids at link cells. That join calls GRID_ShortWay
// again with the same grid twice, so it cannot recurse further. Search keeps states, costs and
// parents in the grid's own nodes and must return the states to 0 before it ends, since the next
// search takes them as untouched.
struct OpenEntry {
    GRID_tdst_SearchNode* pst_Node;
    int16_t w_X, w_Y;
};
struct ClosedEntry {
    int16_t w_X, w_Y;
};

// The open list is unsorted: the cheapest entry is found by scanning, and removal moves the last
// entry into the gap.
OpenEntry GRID_gast_OpenList[GRID_C_OpenListSize];
ClosedEntry GRID_gast_ClosedList[GRID_C_ClosedListSize];

// The four orthogonal steps must stay ahead of the diagonals: Search treats index 4 and up as
// diagonal and uses the same index into kDiagonalNeeds.
constexpr int8_t kSearch[8][2] = {{0, -1}, {1, 0}, {0, 1}, {-1, 0}, {-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
// Each diagonal step needs both orthogonal cells free.
constexpr int8_t kDiagonalNeeds[8][2][2] = {
    {}, {}, {}, {}, {{-1, 0}, {0, -1}}, {{0, -1}, {1, 0}}, {{1, 0}, {0, 1}}, {{0, 1}, {-1, 0}},
};
// Link cells retained per grid and pairs tried when two grids are joined.
constexpr int kMaxLinks = 10;
constexpr float kLinkReach = 3.0f;

bool Blocked(const GRID_tdst_Grid* g, int32_t x, int32_t y) { return GRID_GetWindowCell(g, x, y) & GRID_C_Blocked; }
bool InWindow(const GRID_tdst_Grid* g, int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < GRID_WindowCellsX(g) && y < GRID_WindowCellsY(g);
}

// World position of a window cell's middle, at the grid's height. With window origin block 2,
// block size 50, cell 7 and grid origin 10, x is 100 + 7 + 0.5 + 10 = 117.5.
MATH_tdst_Vector Centre(const GRID_tdst_Grid* g, int32_t x, int32_t y) {
    return {static_cast<float>(g->w_WindowOriginX * g->c_BlockSize + x) + 0.5f + g->f_OriginX,
            static_cast<float>(g->w_WindowOriginY * g->c_BlockSize + y) + 0.5f + g->f_OriginY, g->f_Height};
}

// A zero vector stays zero instead of dividing by 0, which happens when the goal has moved onto
// the start cell.
MATH_tdst_Vector Unit(float x, float y) {
    const float len = std::sqrt(x * x + y * y);
    return len > 0 ? MATH_tdst_Vector{x / len, y / len, 0} : MATH_tdst_Vector{0, 0, 0};
}

// One search on the start grid's window, testing the destination grid's
// cells at the same window coordinates.
int32_t Search(OBJ_tdst_GameObject* actor, GRID_tdst_Grid* g, const GRID_tdst_Grid* d, const MATH_tdst_Vector* start,
               const MATH_tdst_Vector* end, MATH_tdst_Vector* points, float max_distance, int32_t radius,
               int32_t max_points) {
    int32_t sx, sy;
    if (!GRID_PositionToWindowCell(g, start, &sx, &sy)) return 0;
    // Without an actor the sight stays zero, so the sight penalty is a flat 20 for each step and
    // favours no direction.
    MATH_tdst_Vector sight{0, 0, 0};
    if (actor) OBJ_SightGet(actor, &sight);

    MATH_tdst_Vector goal = *end;
    const float dx = end->x - start->x, dy = end->y - start->y, dz = end->z - start->z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // A goal too far away is pulled back along the straight line: with a limit of 10 and a
    // distance of 20 it lands halfway. The second test avoids dividing by 0 when the limit is
    // negative.
    if (distance > max_distance && distance > 0) {
        const float f = max_distance / distance;
        goal = {start->x + dx * f, start->y + dy * f, start->z + dz * f};
    }
    int32_t gx, gy;
    GRID_PositionToWindowCell(g, &goal, &gx, &gy);

    if (sx == gx && sy == gy) {
        if (max_points < 1) return 0;
        points[0] = Centre(g, sx, sy);
        return 1;
    }
    // A blocked goal moves to its first free neighbour in kSearch order, orthogonal ones first. If
    // all eight are blocked the search gives up before any node is marked.
    if (Blocked(d, gx, gy)) {
        bool moved = false;
        for (const auto& o : kSearch) {
            if (!Blocked(d, gx + o[0], gy + o[1])) {
                gx += o[0];
                gy += o[1];
                moved = true;
                break;
            }
        }
        if (!moved) return 0;
    }

    const bool two = g != d;
    GRID_tdst_SearchNode* start_node = GRID_GetSearchNode(g, sx, sy);
    // Node states are 0 untouched, 2 open and 1 closed. The parent of -1 marks the end of the
    // chain for the walk back.
    start_node->f_Cost = 0;
    start_node->w_ParentX = start_node->w_ParentY = -1;
    start_node->uc_State = 2;
    int32_t open = 1, closed = 0;
    GRID_gast_OpenList[0] = {start_node, static_cast<int16_t>(sx), static_cast<int16_t>(sy)};
    GRID_tdst_SearchNode* stray = nullptr;  // marked while its list was full
    // Computed after the goal may have moved, so the penalty leans towards the cell really
    // searched for.
    const MATH_tdst_Vector to_goal = Unit(static_cast<float>(gx - sx), static_cast<float>(gy - sy));
    bool reached = false, stop = false;

    while (!reached && open > 0 && !stop) {
        int32_t best = 0;
        for (int32_t i = 1; i < open; ++i) {
            if (GRID_gast_OpenList[i].pst_Node->f_Cost < GRID_gast_OpenList[best].pst_Node->f_Cost) best = i;
        }
        // Copied out, because the next lines overwrite its slot with the last open entry.
        const OpenEntry cur = GRID_gast_OpenList[best];
        cur.pst_Node->uc_State = 1;
        GRID_gast_OpenList[best] = GRID_gast_OpenList[--open];
        // This node has left the open list and has no room in the closed one, so neither cleanup
        // loop would reach it; stray does.
        if (closed >= GRID_C_ClosedListSize) {
            stray = cur.pst_Node;
            break;
        }
        GRID_gast_ClosedList[closed++] = {cur.w_X, cur.w_Y};
        // The neighbours of the goal are still expanded in this pass, and the loop ends
        // afterwards.
        if (cur.w_X == gx && cur.w_Y == gy) reached = true;
        const uint8_t cur_cost = GRID_GetWindowCell(g, cur.w_X, cur.w_Y) & GRID_C_CostMask;

        for (int k = 0; k < 8 && !stop; ++k) {
            const int32_t nx = cur.w_X + kSearch[k][0], ny = cur.w_Y + kSearch[k][1];
            // The radius bounds a square around the start, not a circle: a radius of 5 allows 11
            // by 11 cells.
            if (!InWindow(g, nx, ny) || std::abs(nx - sx) > radius || std::abs(ny - sy) > radius) continue;
            if (k >= 4 && (Blocked(d, cur.w_X + kDiagonalNeeds[k][0][0], cur.w_Y + kDiagonalNeeds[k][0][1]) ||
                           Blocked(d, cur.w_X + kDiagonalNeeds[k][1][0], cur.w_Y + kDiagonalNeeds[k][1][1])))
                continue;
            if (Blocked(d, nx, ny)) continue;
            const uint8_t cell = GRID_GetWindowCell(g, nx, ny);
            // With two grids, a cell blocked in the start grid still passes if bit 4 or 8 is set,
            // as the destination grid was found free there just above.
            if ((cell & GRID_C_Blocked) && !(two && (cell & 0x0C))) continue;
            GRID_tdst_SearchNode* node = GRID_GetSearchNode(g, nx, ny);
            // A closed node keeps its cost and parent even if a cheaper way to it turns up, which
            // also keeps the parent chain free of loops.
            if (node->uc_State == 1) continue;

            // The distance left is added at each step and so accumulates in f_Cost. From start
            // (10,10) to goal (14,10) with sight (1,0,0) and cell costs 0, the east cell adds 3,
            // while the west cell adds 5 + 40 + 60 = 105.
            float added = static_cast<float>(std::abs(nx - gx) + std::abs(ny - gy));
            if (nx != sx || ny != sy) {
                // Directions are taken from the start, not from the current cell, so cells away
                // from the start's line to the goal stay expensive however they are reached.
                const MATH_tdst_Vector dir = Unit(static_cast<float>(nx - sx), static_cast<float>(ny - sy));
                added += 20.0f * std::fabs(1.0f - (dir.x * sight.x + dir.y * sight.y + dir.z * sight.z));
                added += 30.0f * std::fabs(1.0f - (dir.x * to_goal.x + dir.y * to_goal.y));
            }
            added += 10.0f * static_cast<float>((cell & GRID_C_CostMask) + cur_cost);
            const float cost = cur.pst_Node->f_Cost + added;
            if (node->uc_State == 2) {
                // A cheaper way updates the node in place. The list needs no reordering, since it
                // points at the node and is scanned afresh.
                if (node->f_Cost > cost) {
                    node->f_Cost = cost;
                    node->w_ParentX = cur.w_X;
                    node->w_ParentY = cur.w_Y;
                }
                continue;
            }
            node->f_Cost = cost;
            node->w_ParentX = cur.w_X;
            node->w_ParentY = cur.w_Y;
            node->uc_State = 2;
            if (open >= GRID_C_OpenListSize) {
                // The node is already marked open but is not listed, so it is kept for the
                // cleanup. The search fails even if the goal was just taken out.
                stray = node;
                stop = true;
                reached = false;
                break;
            }
            GRID_gast_OpenList[open++] = {node, static_cast<int16_t>(nx), static_cast<int16_t>(ny)};
        }
    }

    // Only states are reset; the parents stay valid for the walk back below.
    for (int32_t i = 0; i < open; ++i) GRID_gast_OpenList[i].pst_Node->uc_State = 0;
    for (int32_t i = 0; i < closed; ++i)
        GRID_GetSearchNode(g, GRID_gast_ClosedList[i].w_X, GRID_gast_ClosedList[i].w_Y)->uc_State = 0;
    if (stray) stray->uc_State = 0;
    if (!reached) return 0;

    const int32_t limit = GRID_WindowCellsX(g) * GRID_WindowCellsY(g);
    int32_t n = 0;
    // The first walk only counts, since the length is needed before points are dropped. The limit
    // bounds it by the number of window cells.
    for (int32_t x = gx, y = gy; x >= 0 && n <= limit; ++n) {
        const GRID_tdst_SearchNode* node = GRID_GetSearchNode(g, x, y);
        x = node->w_ParentX;
        y = node->w_ParentY;
    }
    // When the way is too long, the points nearest the goal are dropped: 12 points with room for 5
    // skip 7, and the last one written is still the start cell.
    const int32_t skip = n > max_points ? n - max_points : 0;
    int32_t written = 0, at = 0;
    for (int32_t x = gx, y = gy; x >= 0 && at < n; ++at) {
        if (at >= skip) points[written++] = Centre(g, x, y);
        const GRID_tdst_SearchNode* node = GRID_GetSearchNode(g, x, y);
        x = node->w_ParentX;
        y = node->w_ParentY;
    }
    return written;
}

struct Link {
    int32_t x, y;
};

// Collects locked cells whose low four bits equal the code exactly, so 6 does not match 2. The
// scan runs row by row and stops at kMaxLinks, the size of the callers' arrays.
int Links(const GRID_tdst_Grid* g, uint8_t code, Link* out) {
    int n = 0;
    for (int32_t y = 0; y < GRID_WindowCellsY(g) && n < kMaxLinks; ++y) {
        for (int32_t x = 0; x < GRID_WindowCellsX(g) && n < kMaxLinks; ++x) {
            const uint8_t cell = GRID_GetWindowCell(g, x, y);
            if ((cell & GRID_C_Locked) && (cell & 0x0F) == code) out[n++] = {x, y};
        }
    }
    return n;
}

}  // namespace

int32_t GRID_ShortWay(OBJ_tdst_GameObject* actor, GRID_tdst_Grid* grid, GRID_tdst_Grid* destination,
                      const MATH_tdst_Vector* start, const MATH_tdst_Vector* end, MATH_tdst_Vector* points,
                      OBJ_tdst_GameObject* unused_object, int32_t unused_distance, float max_distance, int32_t radius,
                      int32_t max_points) {
    if (!grid) return 0;
    // A null destination means a search within one grid.
    if (!destination) destination = grid;
    int32_t sx, sy;
    if (!GRID_PositionToWindowCell(grid, start, &sx, &sy)) return 0;
    // Only the companion crosses between grids; when the join fails it tries
    // each grid alone. Anyone else searches the start grid's window for cells
    // free in both grids.
    GRID_tdst_Grid* remembered = nullptr;
    if (grid != destination && actor && actor == AI_gpst_MainActors[1]) {
        const int32_t joined = GRID_ShortWayTwoGrids(actor, grid, destination, start, end, points, unused_object,
                                                     unused_distance, max_distance, radius, max_points);
        // Only -1 means that no pair of links stood; any other count is final, with its points
        // already written.
        if (joined != -1) return joined;
        remembered = destination;
        // From here the start grid is searched by itself, and the destination only through
        // remembered.
        destination = grid;
    }
    const int32_t first = Search(actor, grid, destination, start, end, points, max_distance, radius, max_points);
    if (!remembered) return first;
    const int32_t second = Search(actor, remembered, remembered, start, end, points, max_distance, radius, max_points);
    // The longer result wins and a tie goes to the start grid. Both searches write to the same
    // points, so keeping the first means running it again.
    if (second > first) return second;
    return Search(actor, grid, destination, start, end, points, max_distance, radius, max_points);
}

int32_t GRID_ShortWayTwoGrids(OBJ_tdst_GameObject* actor, GRID_tdst_Grid* grid, GRID_tdst_Grid* destination,
                              const MATH_tdst_Vector* start, const MATH_tdst_Vector* end, MATH_tdst_Vector* points,
                              OBJ_tdst_GameObject* unused_object, int32_t unused_distance, float max_distance,
                              int32_t radius, int32_t max_points) {
    // Going up pairs code 2 here with code 4 there, going down the reverse. Equal heights count as
    // down.
    const bool up = destination->f_Height > grid->f_Height;
    Link from[kMaxLinks], to[kMaxLinks];
    const int nf = Links(grid, up ? 2 : 4, from);
    const int nt = Links(destination, up ? 4 : 2, to);
    struct Pair {
        Link a, b;
    } pairs[kMaxLinks];
    int np = 0;
    for (int i = 0; i < nf && np < kMaxLinks; ++i) {
        const MATH_tdst_Vector ca = Centre(grid, from[i].x, from[i].y);
        for (int j = 0; j < nt && np < kMaxLinks; ++j) {
            const MATH_tdst_Vector cb = Centre(destination, to[j].x, to[j].y);
            const float hx = ca.x - cb.x, hy = ca.y - cb.y;
            // Only the horizontal gap counts, as the grids differ in height. Centres offset by
            // (2,2) are 2.83 apart and pair up; an offset of (3,0) is exactly 3 and does not.
            if (std::sqrt(hx * hx + hy * hy) < kLinkReach) pairs[np++] = {from[i], to[j]};
        }
    }
    int32_t end_x, end_y;
    GRID_PositionToWindowCell(destination, end, &end_x, &end_y);
    int32_t start_x, start_y;
    GRID_PositionToWindowCell(grid, start, &start_x, &start_y);

    // Both parts of a pair: the destination part first, the start part
    // written after it; -1 when the pair does not stand.
    auto run = [&](const Pair& p) -> int32_t {
        const MATH_tdst_Vector link_b = Centre(destination, p.b.x, p.b.y);
        const int32_t part_b = GRID_ShortWay(actor, destination, destination, &link_b, end, points, unused_object,
                                             unused_distance, max_distance, radius, max_points);
        // No points means failure, unless the link cell is the end cell itself, where 0 can only
        // mean there was no room for a point.
        if (!part_b && !(p.b.x == end_x && p.b.y == end_y)) return -1;
        const MATH_tdst_Vector link_a = Centre(grid, p.a.x, p.a.y);
        // Starting at points + part_b keeps the whole list running from goal to start. Each point
        // already used takes 1 off every limit: 12 points turn a distance of 60, a radius of 40
        // and room for 50 into 48, 28 and 38.
        const int32_t part_a =
            GRID_ShortWay(actor, grid, grid, start, &link_a, points + part_b, unused_object, unused_distance,
                          max_distance - static_cast<float>(part_b), radius - part_b, max_points - part_b);
        if (!part_a && !(p.a.x == start_x && p.a.y == start_y)) return -1;
        return part_b + part_a;
    };
    int winner = -1;
    int32_t best = 0;
    for (int i = 0; i < np; ++i) {
        const int32_t total = run(pairs[i]);
        if (total < 0) continue;
        // The fewest points win, and a tie goes to the later pair, which spares a rerun when that
        // pair is the last.
        if (winner < 0 || total <= best) {
            winner = i;
            best = total;
        }
    }
    if (winner < 0) return -1;
    // The last pair's points are in place; an earlier winner runs again.
    return winner == np - 1 ? best : run(pairs[winner]);
}
