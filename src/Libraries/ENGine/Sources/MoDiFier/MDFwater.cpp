/*
 * Simulates and draws water surfaces as a grid of tiles, each with its own height and velocity
 * field. The first apply on a mesh cuts it into tiles and lists the surface; later ones step the
 * tiles once a frame, then exchange border samples so that waves cross from tile to tile.
 * Rendering comes after the update and is also done once, until the frame start clears both marks.
 * Impacts from disturbers are queued on the tiles they hit and used up at a tile's next full step.
 * Tiles that have settled are flagged calm, hold zero fields and are mostly skipped.
 */
#include "Libraries/ENGine/Sources/MoDiFier/MDFwater.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Libraries/ENGine/Sources/COLlision/COLview.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFload.h"
#include "Libraries/ENGine/Sources/OBJects/OBJdynamics.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Libraries/Sdk/Sources/MATHs/MATHrand.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"
#include "PCShell/PCgamesettings.h"
#include "PCShell/PCtimer.h"
#include "Source/PCGraphics/PCDraw.h"
#include "Source/PCGraphics/PCRenderStateMgr.h"
#include "Source/PCGraphics/PCSpecialPassMgr.h"

using mdfload::Data;

// Head of the list of surfaces, linked through pst_Next. Build adds to it and Destroy removes from
// it; the frame start, the rendering lookup and the impacts walk it.
MDF_tdst_WaterRipples* MDF_gpst_WaterList = nullptr;
// Time step shared by the tiles, set by MDF_WaterRipples_Update before it steps them.
float MDF_gf_WaterStep = 0.0f;

namespace {

// Caps the step on slow frames, since a large one would make the explicit integration overshoot.
constexpr float kMaxStep = 0.033334f;
// Time between batches of drops. At the capped step, five steps add up to 0.16667, just enough for
// one batch.
constexpr float kDropTick = 0.16666f;

// Scratch forces of the tile being stepped. There is one buffer for all tiles, so tiles have to be
// stepped one at a time and must not hold more samples than it has.
float g_af_Force[MDF_C_WaterMaxSamples];

using Tile = MDF_tdst_WaterTile;

inline int Nx(const Tile* t) { return t->uc_Nx; }
inline int Ny(const Tile* t) { return t->uc_Ny; }
// Fields are stored row by row. The outermost rows and columns are ghost samples that mirror the
// neighbours, and samples 1 to n - 2 are the visible surface.
inline float& H(Tile* t, int i, int j) { return t->pf_Height[j * Nx(t) + i]; }
inline float& V(Tile* t, int i, int j) { return t->pf_Velocity[j * Nx(t) + i]; }
inline bool Calm(const Tile* t) { return t->ul_Flags & MDF_C_WaterCalm; }
inline bool Culled(const Tile* t) { return t->ul_Flags & MDF_C_WaterCulled; }
inline bool Active(const Tile* t) { return t && !Calm(t) && !Culled(t); }

void ZeroFields(Tile* t) {
    const size_t n = static_cast<size_t>(Nx(t)) * Ny(t);
    std::fill(t->pf_Height, t->pf_Height + n, 0.0f);
    std::fill(t->pf_Velocity, t->pf_Velocity + n, 0.0f);
}

// Samples across a cell of `extent` at the surface's resolution: the low
// byte of the count, at least 4.
int SampleCount(const MDF_tdst_WaterRipples* d, float extent, float scale) {
    // At resolution 50, an extent of 20 and scale 1, this gives 10 + 2 = 12 samples, two of them
    // for the ghost lines.
    const auto n = static_cast<int32_t>(
        std::fabs(static_cast<float>(d->l_Resolution) / 100.0f * extent * scale) + 2.0f);
    // Four samples leave a 2 x 2 mesh, the smallest for which the divisions by w - 1 and h - 1 and
    // the clamping in Push4 work.
    return std::max(n & 0xFF, 4);
}

void InitTileMesh(Tile* t, int32_t material) {
    // The mesh leaves out the ghost lines, so mesh point (i, j) belongs to field sample (i + 1, j
    // + 1).
    const int w = Nx(t) - 2, h = Ny(t) - 2;
    MeshRecord* mesh = MESH_Create(w * h, w * h, 1, 0);
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            const float u = static_cast<float>(i) / static_cast<float>(w - 1);
            const float v = static_cast<float>(j) / static_cast<float>(h - 1);
            // Only x and y are final here; RenderTile writes z before each drawing of the mesh.
            mesh->dst_Point[j * w + i] = MATH_tdst_Vector{t->x0 + u * (t->x1 - t->x0), t->y0 + v * (t->y1 - t->y0), 0.0f};
            mesh->dst_UV[j * w + i][0] = u;
            mesh->dst_UV[j * w + i][1] = v;
        }
    }
    MeshElement& e = mesh->dst_Element[0];
    // The element has no triangle list: its surface is described by the strips alone.
    e.l_NbTriangles = 0;
    e.l_MaterialId = material;
    e.dst_Triangle = nullptr;
    auto* set = OBJ_New<MeshStripSet>();
    set->ul_Flags = 1;
    // One strip for each pair of neighbouring rows, with two vertices per column. For w = 3 the
    // first strip runs 3, 0, 4, 1, 5, 2.
    set->l_NbStrips = h - 1;
    set->dst_Strip = OBJ_NewArray<MeshStrip>(static_cast<size_t>(h - 1));
    set->pst_Vertices = OBJ_NewArray<uint16_t[2]>(static_cast<size_t>(2 * w * (h - 1)));
    for (int j = 0; j < h - 1; ++j) {
        MeshStrip& s = set->dst_Strip[j];
        s.l_NbVertices = 2 * w;
        s.dauw_Pairs = set->pst_Vertices + 2 * w * j;
        for (int i = 0; i < w; ++i) {
            const auto below = static_cast<uint16_t>((j + 1) * w + i), here = static_cast<uint16_t>(j * w + i);
            // Points and texture coordinates were filled under the same index, so both halves of
            // the pair are equal.
            s.dauw_Pairs[2 * i][0] = s.dauw_Pairs[2 * i][1] = below;
            s.dauw_Pairs[2 * i + 1][0] = s.dauw_Pairs[2 * i + 1][1] = here;
        }
    }
    e.pst_Strip = set;
    mesh->ul_Flags |= 1;
    t->pst_Mesh = mesh;
}

void FreeTiles(MDF_tdst_WaterRipples* d) {
    if (d->dpst_Tiles) {
        for (int32_t i = 0; i < d->l_TilesAcross * d->l_TilesDown; ++i) {
            auto* t = static_cast<Tile*>(d->dpst_Tiles[i]);
            // Cells that Build left without water are null.
            if (!t) continue;
            OBJ_Free(t->pf_Velocity);
            OBJ_Free(t->pf_Height);
            if (t->pst_Mesh) MESH_Release(&t->pst_Mesh->st_Header);
            OBJ_Free(t);
        }
        OBJ_Free(d->dpst_Tiles);
    }
    d->dpst_Tiles = nullptr;
    // The grid size goes to zero with the array, so later loops over the tiles do nothing.
    d->l_TilesAcross = d->l_TilesDown = 0;
}

void Unlink(MDF_tdst_WaterRipples* d) {
    // Walks the links rather than the surfaces, so removing the head needs no special case. A
    // surface that was never listed is left alone.
    for (MDF_tdst_WaterRipples** p = &MDF_gpst_WaterList; *p; p = &(*p)->pst_Next) {
        if (*p == d) {
            *p = d->pst_Next;
            break;
        }
    }
    d->pst_Next = nullptr;
}

bool Listed(const MDF_tdst_WaterRipples* d) {
    for (const MDF_tdst_WaterRipples* w = MDF_gpst_WaterList; w; w = w->pst_Next)
        if (w == d) return true;
    return false;
}

void Build(MDF_tdst_WaterRipples* d, MeshRecord* mesh) {
    OBJ_tdst_GameObject* o = d->pst_Owner;
    OBJ_tdst_Visual* visual = OBJ_pst_GetVisual(o);
    if (visual) visual->ul_DrawMask |= 0x1;
    // Build runs again on the next apply if it gave up early, with the surface already listed.
    // Linking it a second time could make it point to itself and the list endless.
    if (!Listed(d)) {
        d->pst_Next = MDF_gpst_WaterList;
        MDF_gpst_WaterList = d;
    }
    const int32_t n = mesh->l_NbPoints;
    const MATH_tdst_Vector* p = mesh->dst_Point;
    if (n < 2 || !p) return;
    // Finds the row length of the point grid: the first point whose x equals that of point 0
    // starts the second row. For x values 0, 1, 2, 0, 1, 2, 0, 1, 2 the count is 3, which gives 2
    // tiles across and 9 / 3 - 1 = 2 down. The comparison is exact, so the rows must begin at the
    // very same x.
    int32_t count = 1;
    while (count < n && p[count].x != p[0].x) ++count;
    const int32_t across = count - 1;
    if (across <= 0) return;
    const int32_t down = n / (across + 1) - 1;
    if (down <= 0) return;
    d->dpst_Tiles = static_cast<void**>(OBJ_p_AllocZero(sizeof(void*) * static_cast<size_t>(across * down)));
    d->l_TilesAcross = across;
    d->l_TilesDown = down;
    d->l_Built = 1;
    // The first word is the number of colours and the colours follow it.
    const uint32_t* colours = visual && visual->pul_Words && visual->pul_Words[0] ? visual->pul_Words + 1 : nullptr;
    const uint32_t nb_colours = colours ? visual->pul_Words[0] : 0;
    MATH_tdst_Vector scale{1, 1, 1};
    const MATH_tdst_Matrix* owner_matrix = o && o->pst_Matrices ? &o->pst_Matrices[0] : nullptr;
    if (owner_matrix) MATH_GetScale(&scale, owner_matrix);
    const int32_t material = visual && mesh->l_NbElements > 0 ? mesh->dst_Element[0].l_MaterialId : 0;
    for (int32_t r = 0; r < down; ++r) {
        for (int32_t c = 0; c < across; ++c) {
            const int32_t i = r * (across + 1) + c;
            const int32_t below = i + across + 1;
            if (below + 1 >= n) continue;
            // A cell gets no water when the colour of its second corner has a zero top byte. The
            // cell stays null in the grid, and code that walks the tiles has to allow for that.
            if (colours && (static_cast<uint32_t>(i + 1) >= nb_colours || colours[i + 1] <= 0xFFFFFFu)) continue;
            auto* t = OBJ_New<Tile>();
            *t = Tile{};
            t->x0 = p[i].x;
            t->x1 = p[i + 1].x;
            t->y0 = p[i].y;
            t->y1 = p[below].y;
            // Corner order: (x0, y0), (x0, y1), (x1, y0), (x1, y1). RenderTile blends the four in
            // this order.
            t->af_Heights[0] = p[i].z;
            t->af_Heights[1] = p[below].z;
            t->af_Heights[2] = p[i + 1].z;
            t->af_Heights[3] = p[below + 1].z;
            MATH_tdst_Vector a = p[i], b = p[below + 1];
            if (owner_matrix) {
                MATH_TransformVertex(&a, owner_matrix, &p[i]);
                MATH_TransformVertex(&b, owner_matrix, &p[below + 1]);
            }
            // World rectangle used to find the tile under an impact, taken from two opposite
            // corners with the owner's matrix at build time. A turned owner can make the first
            // value the larger one.
            t->wx0 = a.x;
            t->wx1 = b.x;
            t->wy0 = a.y;
            t->wy1 = b.y;
            const Tile* above = r > 0 ? static_cast<Tile*>(d->dpst_Tiles[(r - 1) * across + c]) : nullptr;
            const Tile* left = c > 0 ? static_cast<Tile*>(d->dpst_Tiles[r * across + c - 1]) : nullptr;
            // The counts are taken over from the tile above and the tile on the left where they
            // exist, so that facing border lines have samples that match one to one.
            int nx = above ? Nx(above) : SampleCount(d, t->x1 - t->x0, scale.x);
            int ny = left ? Ny(left) : SampleCount(d, t->y1 - t->y0, scale.y);
            // Trims the tile to the size of the force buffer. In the first column ny can shrink,
            // and nx too in the first row; further along, ny has to keep matching the left
            // neighbour, so only nx gives way.
            while (nx * ny > static_cast<int>(MDF_C_WaterMaxSamples)) {
                if (c == 0) {
                    if (ny > 4) --ny;
                    if (r == 0 && nx > 4) --nx;
                } else if (nx > 4) {
                    --nx;
                } else {
                    break;
                }
            }
            t->uc_Nx = static_cast<uint8_t>(nx);
            t->uc_Ny = static_cast<uint8_t>(ny);
            t->pf_Velocity = static_cast<float*>(OBJ_p_AllocZero(sizeof(float) * static_cast<size_t>(nx * ny)));
            t->pf_Height = static_cast<float*>(OBJ_p_AllocZero(sizeof(float) * static_cast<size_t>(nx * ny)));
            t->c_DropSign = 1;
            // A new tile starts calm with zero fields and costs next to nothing until a drop, an
            // impact or a neighbour wakes it.
            t->ul_Flags = MDF_C_WaterCalm;
            InitTileMesh(t, material);
            d->dpst_Tiles[r * across + c] = t;
        }
    }
}

// Gives the calm side b the values a passes when they matter; those that do
// not are cleared on the active side (both of its cells concerned).
void PassToCalm(float& a_sent, float& a_ghost, float& b_ghost, Tile* b) {
    // A sent value of 0.02 is written to the calm tile's ghost sample and wakes it; one of 0.0005
    // is wiped instead, so that faint ripples do not keep waking neighbours.
    if (std::fabs(a_sent) > 0.001f) {
        b_ghost = a_sent;
        b->ul_Flags &= ~MDF_C_WaterCalm;
    } else {
        a_sent = 0.0f;
        a_ghost = 0.0f;
    }
}

// Whole rows (neighbours above and below) or columns (left and right) of a
// tile's fields.
struct Line {
    // Lets Pair handle both directions with one piece of code: line picks the row or column, k
    // runs along it.
    bool rows;
    float& At(Tile* t, int line, int k) const { return rows ? H(t, k, line) : H(t, line, k); }
    float& Vel(Tile* t, int line, int k) const { return rows ? V(t, k, line) : V(t, line, k); }
    int Len(const Tile* t) const { return rows ? Nx(t) : Ny(t); }
    void Zero(Tile* t, int line) const {
        for (int k = 0; k < Len(t); ++k) At(t, line, k) = Vel(t, line, k) = 0.0f;
    }
    void Copy(Tile* to, int to_line, Tile* from, int from_line) const {
        // Neighbours can differ in length, for example after trimming, so only the part they have
        // in common is copied.
        const int n = std::min(Len(to), Len(from));
        for (int k = 0; k < n; ++k) {
            At(to, to_line, k) = At(from, from_line, k);
            Vel(to, to_line, k) = Vel(from, from_line, k);
        }
    }
};

// The lines of a tile that face one neighbour: the shared line (the same
// samples as the neighbour's), the line it sends and its ghost line.
struct Facing {
    int shared, sent, ghost;
};

// T and a neighbour N (the tile above or to the right), in T's turn of the
// grid walk.
void Pair(const Line& l, Tile* t, Facing tf, Tile* n, Facing nf) {
    if (!n) return;
    // With nothing simulated on t's side, the ghost line of n is held at zero so that it does not
    // keep feeding old values into n.
    if (!t || Culled(t)) {
        if (!Calm(n)) l.Zero(n, nf.ghost);
        return;
    }
    // Both tiles store the shared line, so it has to be made equal. Against a calm tile, whose
    // fields are zero, that means zeroing the active side; between two active tiles t's values
    // win.
    if (!Culled(n) && !(Calm(t) && Calm(n))) {
        if (Calm(t))
            l.Zero(n, nf.shared);
        else if (Calm(n))
            l.Zero(t, tf.shared);
        else
            l.Copy(n, nf.shared, t, tf.shared);
    }
    if (Culled(n)) {
        // The neighbour is out of view and sends nothing, so the ghost heights fade by a tenth
        // each time: 1.0, 0.9, 0.81.
        if (!Calm(t))
            for (int k = 0; k < l.Len(t); ++k) l.At(t, tf.ghost, k) *= 0.9f;
        return;
    }
    const int count = std::min(l.Len(t), l.Len(n));
    // Each ghost line receives the line just behind the neighbour's shared one, so the force sum
    // at the border sees the neighbour's water as if it were its own.
    if (!Calm(t) && !Calm(n)) {
        l.Copy(t, tf.ghost, n, nf.sent);
        l.Copy(n, nf.ghost, t, tf.sent);
    } else if (!Calm(t)) {
        for (int k = 0; k < count; ++k) PassToCalm(l.At(t, tf.sent, k), l.At(t, tf.ghost, k), l.At(n, nf.ghost, k), n);
    } else if (!Calm(n)) {
        for (int k = 0; k < count; ++k) PassToCalm(l.At(n, nf.sent, k), l.At(n, nf.ghost, k), l.At(t, tf.ghost, k), t);
    }
}

void BorderExchange(MDF_tdst_WaterRipples* d) {
    const Line rows{true}, columns{false};
    // Each tile deals only with the neighbours above and to the right, so each border is handled
    // once. A tile woken on the way counts as active for the borders still to come.
    for (int32_t r = d->l_TilesDown - 1; r >= 0; --r) {
        for (int32_t c = 0; c < d->l_TilesAcross; ++c) {
            Tile* t = MDF_WaterRipples_GetTile(d, c, r);
            if (Tile* u = MDF_WaterRipples_GetTile(d, c, r - 1)) {
                const int ny = Ny(u);
                // With ny = 12, row 10 of the upper tile is row 1 of t. Row 2 of t goes to the
                // upper ghost row 11, and the upper row 9 goes to t's ghost row 0.
                Pair(rows, t, Facing{1, 2, 0}, u, Facing{ny - 2, ny - 3, ny - 1});
            }
            if (Tile* right = MDF_WaterRipples_GetTile(d, c + 1, r)) {
                // For an empty cell the facing lines come out negative, but Pair returns before
                // using them when t is null.
                const int nx = t ? Nx(t) : 0;
                Pair(columns, t, Facing{nx - 2, nx - 3, nx - 1}, right, Facing{1, 2, 0});
            }
        }
    }
    for (int32_t r = 0; r < d->l_TilesDown; ++r) {
        for (int32_t c = 0; c < d->l_TilesAcross; ++c) {
            Tile* t = MDF_WaterRipples_GetTile(d, c, r);
            if (!Active(t)) continue;
            // The ghost lines on the outside of the grid stay at zero, so the water there works
            // against a fixed, level edge.
            if (r == 0) rows.Zero(t, 0);
            if (r == d->l_TilesDown - 1) rows.Zero(t, Ny(t) - 1);
            if (c == 0) columns.Zero(t, 0);
            if (c == d->l_TilesAcross - 1) columns.Zero(t, Nx(t) - 1);
        }
    }
}

// Adds s to the four samples from (x, y), x and y first clamped so that all
// four are interior samples of the tile.
void Push4(Tile* t, int x, int y, float s) {
    // The upper limit is n - 3 because the push also covers x + 1 and y + 1. With 12 samples x
    // lies in 1-9 and the last sample touched is 10.
    x = std::clamp(x, 1, Nx(t) - 3);
    y = std::clamp(y, 1, Ny(t) - 3);
    const int nx = Nx(t);
    g_af_Force[y * nx + x] += s;
    g_af_Force[y * nx + x + 1] += s;
    g_af_Force[(y + 1) * nx + x] += s;
    g_af_Force[(y + 1) * nx + x + 1] += s;
    // Counts the push towards the peak, so that StepTile does not take a tile that was still until
    // now for a settled one.
    t->f_ForcePeak = std::max(t->f_ForcePeak, std::fabs(s));
}

// Measures to the middle of the tile. The saved matrix, if there is one, has to lead into a frame
// with the camera at its origin, because the length is taken straight from its result; otherwise
// the camera position is subtracted in world space.
float CameraDistance(const MDF_tdst_WaterRipples* d, const Tile* t) {
    const MATH_tdst_Vector centre{(t->x0 + t->x1) / 2.0f, (t->y0 + t->y1) / 2.0f, (t->af_Heights[0] + t->af_Heights[3]) / 2.0f};
    DisplayRecord* disp = CurrentDisplay;
    MATH_tdst_Vector v = centre;
    if (disp && disp->pst_SavedCurrentMatrix) {
        MATH_TransformVertex(&v, disp->pst_SavedCurrentMatrix, &centre);
    } else if (d->pst_Owner && d->pst_Owner->pst_Matrices) {
        MATH_TransformVertex(&v, &d->pst_Owner->pst_Matrices[0], &centre);
        if (disp) {
            const MATH_tdst_Vector& cam = disp->st_Camera.st_Matrix.T;
            v = MATH_tdst_Vector{v.x - cam.x, v.y - cam.y, v.z - cam.z};
        }
    }
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

void RenderTile(MDF_tdst_WaterRipples* d, Tile* t, bool flat_calm) {
    DisplayRecord* disp = CurrentDisplay;
    MeshRecord* mesh = t->pst_Mesh;
    if (!disp || !mesh) return;
    const int w = Nx(t) - 2, h = Ny(t) - 2;
    // A calm tile has zero heights, so a single quad through its four corners shows the same
    // surface without touching the mesh.
    if (Calm(t) && flat_calm) {
        const PCQuadRecord quad{t->x0, t->x1, t->y0, t->y1,
                                {t->af_Heights[0], t->af_Heights[1], t->af_Heights[2], t->af_Heights[3]}};
        PCGraphics_DrawQuad(&quad);
        return;
    }
    for (int j = 0; j < h; ++j) {
        const float v = static_cast<float>(j) / static_cast<float>(h - 1);
        for (int i = 0; i < w; ++i) {
            const float u = static_cast<float>(i) / static_cast<float>(w - 1);
            const float* c = t->af_Heights;
            // Blends the corner heights so that sloping tiles keep their shape, with the ripple
            // added on top. At u = v = 0.5 each corner counts for a quarter.
            const float base = (1 - u) * (1 - v) * c[0] + (1 - u) * v * c[1] + u * (1 - v) * c[2] + u * v * c[3];
            mesh->dst_Point[j * w + i].z = base + H(t, i + 1, j + 1);
        }
    }
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            const int si = i + 1, sj = j + 1;
            // Built from the ripple heights alone, not from the slope of the tile. At the edges of
            // the mesh this reads the ghost lines, so the neighbour's water has its part in the
            // shading. Still water gives (0, 0, 1).
            mesh->dst_PointNormal[j * w + i] =
                MATH_tdst_Vector{4.0f * (H(t, si, sj + 1) - H(t, si, sj - 1)), 4.0f * (H(t, si - 1, sj) - H(t, si + 1, sj)), 1.0f};
        }
    }
    (void)d;
    GraphicObject* saved_object = disp->pst_CurrentGraphicObject;
    MATH_tdst_Vector* saved_points = disp->pst_CurrentPoints;
    // The element is drawn with this mesh as the current object; both pointers are put back below
    // for whatever is drawn next.
    disp->pst_CurrentGraphicObject = &mesh->st_Header;
    disp->pst_CurrentPoints = mesh->dst_Point;
    g_RenderStateMgr.ResetStateBits();
    Xbox_l_DrawElement(&mesh->dst_Element[0], mesh->dst_Point, mesh->dst_UV, static_cast<uint32_t>(mesh->l_NbPoints));
    disp->pst_CurrentGraphicObject = saved_object;
    disp->pst_CurrentPoints = saved_points;
}

// Needs the video option and both of the two lowest capability bits; without settings, calm tiles
// are drawn through their mesh.
bool FlatCalmTiles() {
    const GameSettingsMgr* s = PC_GetGameSettings();
    return s && s->m.st_Video.al_Option[GSM_OPT_SPECIAL_PASS] && (s->m.ul_Capabilities & 3u) == 3u;
}

}  // namespace

// Null for a place outside the grid as well as for an empty cell, so callers can ask for
// neighbours without checking the bounds first.
MDF_tdst_WaterTile* MDF_WaterRipples_GetTile(MDF_tdst_WaterRipples* d, int32_t c, int32_t r) {
    if (!d || !d->dpst_Tiles || c < 0 || r < 0 || c >= d->l_TilesAcross || r >= d->l_TilesDown) return nullptr;
    return static_cast<Tile*>(d->dpst_Tiles[r * d->l_TilesAcross + c]);
}

// Advances one tile by the current step: it gathers forces from the heights, adds drops and queued
// impacts, then moves velocities and heights or lets the tile go calm. Reads the culled flag, so
// that has to be up to date.
void MDF_WaterRipples_StepTile(MDF_tdst_WaterRipples* d, MDF_tdst_WaterTile* t) {
    // A calm tile has nothing to do unless drops strong enough to matter are set or an impact is
    // waiting.
    if (Calm(t) && std::fabs(static_cast<float>(d->l_Drops) * d->f_DropStrength) < 0.0001f && !t->uc_ImpactCount)
        return;
    float dist = 0.0f;
    bool far_damped = false;
    if (d->f_Near > 0.0f || d->f_Far > 0.0f) {
        dist = CameraDistance(d, t);
        // Past the far distance the tile is flattened and put to rest; a limit of zero turns this
        // off.
        if (d->f_Far > 0.0f && dist > d->f_Far) {
            t->ul_Flags |= MDF_C_WaterCalm;
            ZeroFields(t);
            return;
        }
        far_damped = d->f_Near > 0.0f && dist > d->f_Near;
    }
    // An unseen owner freezes the water: the fields and queued impacts stay as they are.
    if (!d->pst_Owner || !(d->pst_Owner->ul_StatusFlags & OBJ_C_StatusFlag_Visible)) return;

    const int nx = Nx(t), ny = Ny(t);
    std::fill(g_af_Force, g_af_Force + nx * ny, 0.0f);
    t->f_ForcePeak = 0.0f;
    for (int j = 1; j < ny - 1; ++j) {
        for (int i = 1; i < nx - 1; ++i) {
            // The force is the sum of the differences to the eight neighbours: a lone peak of 1
            // gets -8 and each sample around it +1. The forces are all found before a height
            // moves, so the order of the sweep has no effect.
            const float h = H(t, i, j);
            float f = 0.0f;
            for (int dj = -1; dj <= 1; ++dj)
                for (int di = -1; di <= 1; ++di)
                    if (di || dj) f += H(t, i + di, j + dj) - h;
            g_af_Force[j * nx + i] = f;
            t->f_ForcePeak = std::max(t->f_ForcePeak, std::fabs(f));
        }
    }
    // Drops, one batch per elapsed tick.
    t->f_DropClock += MDF_gf_WaterStep;
    // The remainder stays in the clock, so the drop rate does not depend on the frame rate.
    int ticks = 0;
    while (t->f_DropClock > kDropTick) {
        t->f_DropClock -= kDropTick;
        ++ticks;
    }
    int drops = static_cast<int>(static_cast<float>(d->l_Drops) * static_cast<float>(ticks));
    if (far_damped && d->l_NoFarDrops) drops = 0;
    for (int k = 0; k < drops; ++k) {
        // Picks a sample from 1 upwards. The top of the random range can reach past the last
        // interior sample, and Push4 pulls it back in.
        const int x = static_cast<int>(1.0f + static_cast<float>(nx - 2) * static_cast<float>(MATH_rand()) / 32767.0f);
        const int y = static_cast<int>(1.0f + static_cast<float>(ny - 2) * static_cast<float>(MATH_rand()) / 32767.0f);
        Push4(t, x, y, static_cast<float>(t->c_DropSign) * d->f_DropStrength);
        // Drops push up and down in turn, so that together they do not raise or lower the water.
        t->c_DropSign = static_cast<int8_t>(-t->c_DropSign);
    }
    // Impacts, newest first.
    const bool rewinding = EventTrackPlayerManager::IsRewinding();
    for (int k = t->uc_ImpactCount - 1; k >= 0; --k) {
        const float* im = t->aaf_Impacts[k];
        if (im[2] == 0.0f) continue;
        // Maps the tile's extent onto samples 1 to nx - 2. With 12 samples an impact in the middle
        // gives 0.5 * 9 + 1 = 5.5, so 5.
        const int x = static_cast<int>((im[0] - t->x0) / (t->x1 - t->x0) * static_cast<float>(nx - 3) + 1.0f);
        const int y = static_cast<int>((im[1] - t->y0) / (t->y1 - t->y0) * static_cast<float>(ny - 3) + 1.0f);
        const float s = im[2] * d->f_ImpactScale;
        // While time runs backwards the push is reversed.
        Push4(t, x, y, rewinding ? -s : s);
    }
    t->uc_ImpactCount = 0;

    const float k = MDF_gf_WaterStep * d->f_Speed;
    // D multiplies the velocity in each step, so a smaller value damps more. With a near distance
    // of 10 and a far damping of 0.9, a tile at distance 20 gets 0.45.
    const float D = far_damped && dist > 0.0f ? (d->f_Near / dist) * d->f_FarDamping : d->f_Damping;
    float G = 1.0f;
    bool fade = false;
    if (far_damped) {
        G = t->f_ForcePeak >= 0.001f ? 1.0f : D;
        // Heights are cut further with distance: by nothing at the near limit, to 0.75 halfway and
        // to 0.5 at the far limit. The divisor is positive, because this point is reached only
        // with dist above near and not above far.
        if (d->f_Far > 0.0f) G *= 1.0f - 0.5f * (dist - d->f_Near) / (d->f_Far - d->f_Near);
        fade = G != 1.0f;
    } else if (t->f_ForcePeak < 0.0001f) {
        // Nearly still water is faded out instead of being cut off: a peak of 0.00005 keeps half
        // of each height, and a peak close to zero keeps almost nothing.
        G = 1.0f - (0.0001f - t->f_ForcePeak) * 10000.0f;
        fade = true;
    } else if (t->f_ForcePeak < 0.001f) {
        G = D;
        fade = true;
    }
    // The last two cases, too little force or a tile out of view, go to the else branch and
    // flatten the tile.
    if (t->f_ForcePeak > 0.00001f && !Culled(t)) {
        for (int j = 1; j < ny - 1; ++j) {
            for (int i = 1; i < nx - 1; ++i) {
                float& v = V(t, i, j);
                float& h = H(t, i, j);
                // The velocity is moved first and the height uses the new value, which keeps the
                // oscillation steadier than using the old one. For k = 0.1, height 1 and force -8
                // the velocity becomes -0.8 and the height 0.92; damping comes after that.
                v += k * g_af_Force[j * nx + i];
                h += k * v;
                v *= D;
                if (fade) h *= G;
            }
        }
        t->ul_Flags &= ~MDF_C_WaterCalm;
    } else {
        t->ul_Flags |= MDF_C_WaterCalm;
        // Calm has to mean zero fields: the border exchange and the flat quad both rely on it.
        ZeroFields(t);
    }
}

void MDF_WaterRipples_Update(MDF_tdst_WaterRipples* d) {
    // An owner can be applied more than once in a frame; the water still moves only once, and not
    // at all after it has been drawn.
    if (d->l_Updated || d->l_Rendered) return;
    // A frame delta of 100000 would be 0.1 and is cut to 0.033334.
    MDF_gf_WaterStep = std::min(static_cast<float>(TIM_gull_FrameDelta) * 0.000001f, kMaxStep);
    d->l_Updated = 1;
    const MATH_tdst_Matrix* owner_matrix =
        d->pst_Owner && d->pst_Owner->pst_Matrices ? &d->pst_Owner->pst_Matrices[0] : &MATH_gst_IdentityMatrix;
    for (int32_t r = 0; r < d->l_TilesDown; ++r) {
        for (int32_t c = 0; c < d->l_TilesAcross; ++c) {
            Tile* t = MDF_WaterRipples_GetTile(d, c, r);
            if (!t) continue;
            const MATH_tdst_Vector a{t->x0, t->y0, t->af_Heights[0]}, b{t->x1, t->y1, t->af_Heights[3]};
            const bool culled =
                CurrentDisplay && COL_LocalBoxOutsideView(&a, &b, owner_matrix, &CurrentDisplay->st_Camera);
            if (culled) {
                // The flag is set before the step because StepTile tests it. An active tile that
                // leaves the view is stepped once more so that it can settle to calm.
                t->ul_Flags |= MDF_C_WaterCulled;
                if (!Calm(t)) MDF_WaterRipples_StepTile(d, t);
            } else {
                t->ul_Flags &= ~MDF_C_WaterCulled;
                MDF_WaterRipples_StepTile(d, t);
            }
        }
    }
    // Runs after the tiles have been stepped, so that neighbours swap values of the same step.
    BorderExchange(d);
}

void MDF_WaterRipples_Apply(MDF_tdst_Modifier* m, void* target) {
    auto* d = Data<MDF_tdst_WaterRipples>(m);
    if (!d) return;
    if (d->l_Built) {
        MDF_WaterRipples_Update(d);
        return;
    }
    // The cast below is valid only for a mesh, so other targets are turned away.
    if (GOBJ_GetTypeNumber(static_cast<GraphicObject*>(target)) != GOBJ_C_Type_Mesh) return;
    Build(d, reinterpret_cast<MeshRecord*>(target));
}

void MDF_WaterRipples_Destroy(MDF_tdst_Modifier* m) {
    auto* d = Data<MDF_tdst_WaterRipples>(m);
    if (!d) return;
    // Taken off the list before its memory goes, as the functions that walk the list would
    // otherwise reach freed data.
    Unlink(d);
    FreeTiles(d);
    MDF_FreeData(m);
}

void MDF_WaterRipples_BeginFrame() {
    // Opens the surfaces for one update and one rendering in the coming frame.
    for (MDF_tdst_WaterRipples* w = MDF_gpst_WaterList; w; w = w->pst_Next) w->l_Updated = w->l_Rendered = 0;
    g_SpecialPassMgr.ResetList();
}

MDF_tdst_WaterRipples* MDF_WaterRipples_FindSurface(OBJ_tdst_GameObject* owner) {
    for (MDF_tdst_WaterRipples* w = MDF_gpst_WaterList; w; w = w->pst_Next)
        if (w->pst_Owner == owner) return w;
    return nullptr;
}

void MDF_WaterRipples_Render(OBJ_tdst_GameObject* owner) {
    MDF_tdst_WaterRipples* d = MDF_WaterRipples_FindSurface(owner);
    // Draws only after an update in this frame, and once; the mark also stops further updates
    // until the next frame start.
    if (!d || !d->l_Updated || d->l_Rendered) return;
    d->l_Rendered = 1;
    const bool flat = FlatCalmTiles();
    for (int32_t i = 0; i < d->l_TilesAcross * d->l_TilesDown; ++i) {
        auto* t = static_cast<Tile*>(d->dpst_Tiles[i]);
        if (t && !Culled(t)) RenderTile(d, t, flat);
    }
}

// Offers each point to the tiles of every built surface. The strengths are changed in place, so
// the caller has to set them anew before each call.
void MDF_WaterRipples_AddImpacts(OBJ_tdst_GameObject*, const MATH_tdst_Vector* points, float* strengths,
                                 uint32_t count) {
    for (MDF_tdst_WaterRipples* d = MDF_gpst_WaterList; d; d = d->pst_Next) {
        if (!d->l_Built || !d->pst_Owner || !d->pst_Owner->pst_Matrices) continue;
        MATH_tdst_Matrix inverse;
        MATH_InvertMatrix(&inverse, &d->pst_Owner->pst_Matrices[0]);
        for (uint32_t k = 0; k < count; ++k) {
            const MATH_tdst_Vector& p = points[k];
            for (int32_t r = d->l_TilesDown - 1; r >= 0; --r) {
                for (int32_t c = 0; c < d->l_TilesAcross; ++c) {
                    Tile* t = MDF_WaterRipples_GetTile(d, c, r);
                    if (!t || t->uc_ImpactCount >= MDF_C_WaterMaxImpacts) continue;
                    // Puts the stored corners in order, since they may be swapped.
                    const float lx = std::min(t->wx0, t->wx1), hx = std::max(t->wx0, t->wx1);
                    const float ly = std::min(t->wy0, t->wy1), hy = std::max(t->wy0, t->wy1);
                    if (!(p.x > lx && p.x < hx && p.y > ly && p.y < hy)) continue;
                    MATH_tdst_Vector local;
                    MATH_TransformVertex(&local, &inverse, &p);
                    // Points above the water do not count; the level is that of the tile's first
                    // corner.
                    if (local.z > t->af_Heights[0]) continue;
                    const float s = std::clamp(strengths[k], -1.0f, 1.0f) * d->f_ImpactFactor;
                    // Marks the point as having hit: 0.3 comes back as 1000.3. If the same point
                    // then reaches another tile, its strength is clamped to 1.
                    strengths[k] += 1000.0f;
                    bool merged = false;
                    for (uint32_t q = 0; q < t->uc_ImpactCount; ++q) {
                        float* im = t->aaf_Impacts[q];
                        // A repeat at exactly the same spot adds to the stored impact and does not
                        // use up another of the tile's limited places.
                        if (im[0] == local.x && im[1] == local.y) {
                            im[2] = std::clamp(im[2] + s, -1.0f, 1.0f) * d->f_ImpactFactor;
                            merged = true;
                            break;
                        }
                    }
                    if (!merged) {
                        float* im = t->aaf_Impacts[t->uc_ImpactCount++];
                        im[0] = local.x;
                        im[1] = local.y;
                        im[2] = s;
                    }
                    // Wakes the tile and clears the culled flag too; the next update decides that
                    // one again.
                    t->ul_Flags = 0;
                }
            }
        }
    }
}

// Gives -1 when there is no surface, visual or material to ask.
int32_t MDF_WaterRipples_GetTexture(const MDF_tdst_WaterRipples* d) {
    const OBJ_tdst_Visual* v = d ? OBJ_pst_GetVisual(d->pst_Owner) : nullptr;
    return v && v->pst_Material ? MTL_GetFirstLayerTexture(v->pst_Material) : -1;
}

// Opaque white stands in when the surface has no material.
uint32_t MDF_WaterRipples_GetColour(const MDF_tdst_WaterRipples* d) {
    const OBJ_tdst_Visual* v = d ? OBJ_pst_GetVisual(d->pst_Owner) : nullptr;
    return v && v->pst_Material ? MTL_ResolveForElement(v->pst_Material, 0)->ul_Color : 0xFFFFFFFFu;
}

// ------------------------------------------------------------------ 24 WaterDisturber

void MDF_WaterDisturber_Unapply(MDF_tdst_Modifier* m, void*) {
    auto* d = Data<MDF_tdst_WaterDisturber>(m);
    const OBJ_tdst_GameObject* o = m->pst_GO;
    // Sets up the point buffers once; until this has happened the apply does nothing.
    if (!d || d->ul_Started || !o) return;
    d->ul_PointCount = 1;
    const uint32_t both = OBJ_C_IdentityFlag_Anims | OBJ_C_IdentityFlag_Dyna;
    // An animated body with dynamics and a group of objects disturbs the water at three points,
    // other owners at one.
    if ((o->ul_IdentityFlags & both) == both) {
        const ANI_tdst_Data* a = OBJ_pst_GetAnimData(o);
        if (a && a->pst_Group && a->pst_Group->pst_AllObjects) d->ul_PointCount = 3;
    }
    d->dst_Points = static_cast<MATH_tdst_Vector*>(OBJ_p_AllocZero(sizeof(MATH_tdst_Vector) * d->ul_PointCount));
    d->pf_Strengths = static_cast<float*>(OBJ_p_AllocZero(sizeof(float) * d->ul_PointCount));
    d->ul_Started = 1;
}

namespace {

const DYN_tdst_Rigid* RotationRecord(const OBJ_tdst_GameObject* o) {
    // Checks each link on the way, so callers that get a record may rely on pst_Base and pst_Dyna
    // being there.
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Dyna) || !o->pst_Base || !o->pst_Base->pst_Dyna) return nullptr;
    return o->pst_Base->pst_Dyna->pst_Rigid;
}

// The body's reference point moved down along its most vertical axis by a
// reach taken from its inertia, in world space: roughly where a tumbling
// body meets the water.
MATH_tdst_Vector LowestReference(const OBJ_tdst_GameObject* o, const DYN_tdst_Rigid* rigid) {
    const MATH_tdst_Matrix& M = o->pst_Matrices[0];
    const float rows[3] = {M.Iz, M.Jz, M.Kz};
    const float inertia[3] = {rigid->st_Inertia.Ix, rigid->st_Inertia.Jy, rigid->st_Inertia.Kz};
    int axis = 0;
    // Picks the axis with the largest z component in world space; on a tie the later axis is
    // taken.
    if (std::fabs(rows[1]) >= std::fabs(rows[0])) axis = std::fabs(rows[2]) >= std::fabs(rows[1]) ? 2 : 1;
    else if (std::fabs(rows[2]) >= std::fabs(rows[0])) axis = 2;
    // The sum less twice the chosen term leaves the part due to the extent along that axis. For
    // inertia (2, 2, 1), axis 2 and inverse mass 0.5, the spread is 3 and the reach sqrt(0.5 * 3 *
    // 1.5) * 0.5 = 0.75.
    const float spread = inertia[0] + inertia[1] + inertia[2] - 2.0f * inertia[axis];
    // Inertia terms that break the triangle rule would give a NaN reach: none then.
    const float k = o->pst_Base->pst_Dyna->f_InvMass;
    const float e = spread * k > 0.0f ? std::sqrt(k * spread * 1.5f) * 0.5f : 0.0f;
    MATH_tdst_Vector p = rigid->st_CentreOfMass;
    // The shift is made in local space, so its sign depends on which way the axis points: against
    // it when it points up, along it when it points down.
    float* coord = axis == 0 ? &p.x : axis == 1 ? &p.y : &p.z;
    *coord += rows[axis] >= 0.0f ? -e : e;
    MATH_tdst_Vector c;
    MATH_TransformVertex(&c, &M, &p);
    return c;
}

}  // namespace

void MDF_WaterDisturber_Apply(MDF_tdst_Modifier* m, void*) {
    auto* d = Data<MDF_tdst_WaterDisturber>(m);
    OBJ_tdst_GameObject* o = m->pst_GO;
    if (!d || !d->ul_Started || !o || !o->pst_Matrices) return;
    const MATH_tdst_Vector& T = o->pst_Matrices[0].T;
    const float F = d->f_StrengthFactor;
    MATH_tdst_Vector* p = d->dst_Points;
    float* s = d->pf_Strengths;
    // From the new position back to the previous one, which p[0] has kept since the last call, so
    // a falling body has positive z here. It has to be read before p[0] is overwritten.
    const MATH_tdst_Vector motion{p[0].x - T.x, p[0].y - T.y, p[0].z - T.z};
    const float length = std::sqrt(motion.x * motion.x + motion.y * motion.y + motion.z * motion.z);
    const bool vertical = std::fabs(motion.x) * 2.0f < std::fabs(motion.z) && std::fabs(motion.y) * 2.0f < std::fabs(motion.z);
    if (d->ul_PointCount == 3) {
        s[0] = length * F;
        // Movement that is mostly up or down splashes far harder: 0.2 straight down with a factor
        // of 2 gives 0.4 + 1.4 * 50 = 70.4, which AddImpacts then clamps to 1.
        if (vertical && std::fabs(motion.z) > 0.0001f) s[0] += (std::fabs(motion.z) * F + 1.0f) * 50.0f;
        p[0] = T;
        // The other two points form a small triangle with the first, so the push is spread over a
        // wider patch.
        p[1] = MATH_tdst_Vector{T.x - 0.05f, T.y - 0.05f, T.z};
        p[2] = MATH_tdst_Vector{T.x + 0.05f, T.y - 0.05f, T.z};
        s[1] = s[2] = s[0];
    } else if (d->ul_RandomMode) {
        d->f_Timer += TIM_gf_FrameTime;
        if (d->f_Timer <= d->f_Period) return;
        // Subtracting the period keeps the surplus time, and at most one random push is made per
        // call.
        d->f_Timer -= d->f_Period;
        s[0] = MATH_fRandomRange(-d->f_RandomRange, d->f_RandomRange);
        p[0] = T;
    } else if (const DYN_tdst_Rigid* rigid = RotationRecord(o)) {
        const MATH_tdst_Vector c = LowestReference(o, rigid);
        const MATH_tdst_Vector sc{p[0].x - c.x, p[0].y - c.y, p[0].z - c.z};
        s[0] = std::sqrt(sc.x * sc.x + sc.y * sc.y + sc.z * sc.z) * F;
        // The sign counts here, unlike in the test above: straight down by 0.2 gives sc.z = 0.2
        // and passes, while the same distance straight up does not.
        if (sc.x * 2.0f < sc.z && sc.z > sc.y * 2.0f) s[0] += std::fabs(sc.z) * F * 5.0f;
        // Keeps the lowest point rather than the origin, so that turning on the spot also counts
        // as movement next time.
        p[0] = c;
    } else {
        s[0] = length * F;
        if (vertical) s[0] += std::fabs(motion.z) * F * 5.0f;
        p[0] = T;
    }
    // Reached with strengths freshly set in whichever branch ran, as AddImpacts leaves its marks
    // in them.
    MDF_WaterRipples_AddImpacts(o, p, s, d->ul_PointCount);
}
