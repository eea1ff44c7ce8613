// Cell grid (type 7): up to 8 x 8 screen cells, each filled with one of
// eight colours, laid out as fractions of the viewport at a camera depth.

#include <cstdint>

#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GFX/GFXworld.h"

namespace {

// Truncation of a script's float; values no 32-bit integer holds (and NaN)
// give the lowest integer, which selects nothing.
int32_t Truncate(float f) {
    // NaN fails both comparisons and so takes the INT32_MIN branch. The range test must come
    // before the cast, because casting a float that no int32_t can hold is undefined behaviour.
    return f > -2147483648.0f && f < 2147483648.0f ? static_cast<int32_t>(f) : INT32_MIN;
}

}  // namespace

void* GFX_CreateCellGrid() {
    auto* g = OBJ_New<CellGridEffect>();
    g->c_Rows = GFX_C_GridSize;
    g->c_Columns = GFX_C_GridSize;
    // With these defaults each row and column takes a tenth of the viewport, so a full grid spans
    // 0.8 of its width and height, starting at the origin.
    for (int i = 0; i < GFX_C_GridSize; ++i) {
        g->aul_Colors[i] = 0xFFFFFFFFu;
        g->af_RowHeight[i] = 0.1f;
        g->af_ColumnWidth[i] = 0.1f;
    }
    return g;
}

bool GFX_RenderCellGrid(CellGridEffect* g) {
    // The arrays hold 8 rows and columns: larger counts are clamped to them.
    const int32_t rows = g->c_Rows < GFX_C_GridSize ? g->c_Rows : GFX_C_GridSize;
    const int32_t cols = g->c_Columns < GFX_C_GridSize ? g->c_Columns : GFX_C_GridSize;
    if (rows <= 0 || cols <= 0) return true;
    const DisplayRecord* disp = CurrentDisplay;
    if (!disp) return true;
    const DisplayCamera& cam = disp->st_Camera;
    const float left = static_cast<float>(cam.l_ViewportX), top = static_cast<float>(cam.l_ViewportY);
    const float width = cam.f_Width, height = cam.f_Height;
    const int32_t n = rows * cols;

    // Cells share no points, so each keeps one flat colour up to its edge. A full grid needs 256
    // points and 128 triangles, which 16-bit indices hold easily.
    GFX_InitTempMesh(4 * n, 4, 2 * n, 1);
    MeshRecord* m = GFX_gpst_TempMesh;
    if (!m) return true;
    static const float kUV[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int k = 0; k < 4; ++k) {
        m->dst_UV[k][0] = kUV[k][0];
        m->dst_UV[k][1] = kUV[k][1];
    }
    uint32_t* colors = GFX_TempColors();
    MeshTriangle* t = m->dst_Element[0].dst_Triangle;
    const float z = g->st_Origin.z;
    // Origin x and y are fractions of the viewport, while z is passed on as the depth. With top 0,
    // height 480, origin y 0.1 and a row height of 0.1, row 0 runs from 48 to 96.
    float y = top + height * g->st_Origin.y;
    int32_t q = 0;
    for (int32_t r = 0; r < rows; ++r) {
        const float y2 = y + height * g->af_RowHeight[r];
        float x = left + width * g->st_Origin.x;
        for (int32_t c = 0; c < cols; ++c, ++q) {
            const float x2 = x + width * g->af_ColumnWidth[c];
            // The row stride stays 8 even when fewer columns are drawn, matching the setter: row
            // 1, column 2 is cell 10. The mask keeps the index within the eight colours.
            const uint32_t color = g->aul_Colors[g->ac_Cell[r * GFX_C_GridSize + c] & 7];
            const MATH_tdst_Vector screen[4] = {{x, y, z}, {x2, y, z}, {x2, y2, z}, {x, y2, z}};
            for (int k = 0; k < 4; ++k) {
                DSP_CameraScreenToWorld(&cam, &m->dst_Point[4 * q + k], &screen[k]);
                colors[4 * q + k] = color;
            }
            const auto p = static_cast<uint16_t>(4 * q);
            t[2 * q] = {{p, static_cast<uint16_t>(p + 1), static_cast<uint16_t>(p + 2)}, {0, 1, 2}, 0};
            t[2 * q + 1] = {{static_cast<uint16_t>(p + 2), static_cast<uint16_t>(p + 3), p}, {2, 3, 0}, 0};
            // The next cell starts exactly where this one ended, so uneven widths leave no gaps.
            x = x2;
        }
        y = y2;
    }
    GFX_DrawTempMeshFlat();
    return true;
}

void GFX_SetCellGridVector(void* data, int32_t index, const MATH_tdst_Vector* v) {
    auto* g = static_cast<CellGridEffect*>(data);
    const int32_t i = Truncate(v->x);
    if (index == 7201 || index == 7202) {
        float* sizes = index == 7201 ? g->af_RowHeight : g->af_ColumnWidth;
        // An x of -1 sets all eight sizes at once. Truncation goes towards zero, so -0.5 means
        // entry 0, not all.
        if (i == -1) {
            for (int k = 0; k < GFX_C_GridSize; ++k) sizes[k] = v->y;
        } else if (i >= 0 && i < GFX_C_GridSize) {
            sizes[i] = v->y;
        }
    } else if (index == 7203) {
        const int32_t c = Truncate(v->y);
        if (i < 0 || i >= GFX_C_GridSize || c < 0 || c >= GFX_C_GridSize) return;
        // Just the low three bits are kept, so colour 9 is stored as 1. A z that Truncate can't
        // hold becomes INT32_MIN, whose low bits are 0, and so picks colour 0.
        g->ac_Cell[i * GFX_C_GridSize + c] = static_cast<uint8_t>(Truncate(v->z) & 7);
    }
}
