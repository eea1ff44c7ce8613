// Feeds arbitrary bytes to the grid loaders. The first byte chooses the
// file (its value / 2 modulo 3) and the form (bit 0: read as from a
// speed-mode stream):
//   0 a grid list;  1 a .gri grid over tool-built block data;
//   2 block data: sixteen offset words, then the blocks, under a tool-built
//     grid of 4 x 4 blocks.
// A grid that loads enters the global list, fills its window, moves it there
// and back, takes edits and runs path searches between cells the last bytes
// choose.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "CollisionWriter.h"
#include "FuzzSupport.h"
#include "Libraries/ENGine/Sources/GRId/GRI.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGdefs.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "Libraries/Sdk/Sources/TABles/TABreg.h"

namespace {

struct Fatal {};

void Throw(const char*, int, const char*, const char*, const char*) { throw Fatal{}; }

void SpeedMode(bool on) {
    LOA_gb_DynamicLoading = on ? 1 : 0;
    BIG_gi_SpeedModeState = on ? BIG_C_SpeedModeReading : 0;
}

std::vector<uint8_t> ToolBlocks() {
    std::vector<uint8_t> cells(32 * 32);
    for (size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<uint8_t>((i * 7) % 41);
    return coltools::PackGrid(cells, 32, 32, 8).data;
}

void Exercise(GRID_tdst_Grid* g, const std::vector<uint8_t>& bytes) {
    GRID_tdst_Grid* all[] = {g};
    GRID_tdst_GridList list{all, 1};
    GRID_AddWorldGrids(&list);
    const uint8_t a = bytes.empty() ? 0 : bytes.back();
    const uint8_t b = bytes.size() < 2 ? 0 : bytes[bytes.size() - 2];
    const float w = static_cast<float>(GRID_WindowCellsX(g)), h = static_cast<float>(GRID_WindowCellsY(g));
    const MATH_tdst_Vector start{g->f_OriginX + (a % 16) * w / 16, g->f_OriginY + (a / 16) * h / 16, g->f_Height};
    const MATH_tdst_Vector end{g->f_OriginX + (b % 16) * w / 16, g->f_OriginY + (b / 16) * h / 16, g->f_Height};
    // The offsets are whole cells of the window, whatever the file's origin.
    GRID_CentreWindow(g, static_cast<int32_t>(a % 16) * GRID_WindowCellsX(g) / 16,
                      static_cast<int32_t>(a / 16) * GRID_WindowCellsY(g) / 16);
    MATH_tdst_Vector out[9];
    GRID_SetCellsC(g, &start, 2, 5, out);
    GRID_AddToRectangle(g, &start, &end, -3);
    GRID_CentreWindow(g, 0, 0);
    GRID_FindGridAtPosition(&end);
    MATH_tdst_Vector snapped = end;
    GRID_SnapToFreeCell(g, &snapped);
    std::vector<MATH_tdst_Vector> points(64);
    const int32_t n = GRID_ShortWay(nullptr, g, g, &start, &end, points.data(), nullptr, 0, 100, 64, 64);
    GRID_TrimPath(g, g, points.data(), n);
    GRID_RemoveGrid(g, 0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::EnterWorkFolder();
    MATH_InitModule();
    BIG_SetFailureHandler(Throw);
    TAB_InitRegistry();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int which = (data[0] / 2) % 3;
    const bool stream = data[0] & 1;
    std::vector<uint8_t> input(data + 1, data + size);
    auto length = static_cast<uint32_t>(input.size());
    LOA_InitTables();
    GRID_guc_AllGrids_Count = 0;
    try {
        SpeedMode(stream);
        if (which == 0) {
            // A link entry is a fatal assertion by design: not fed.
            for (size_t i = 0; i + 8 <= input.size(); i += 8) {
                if (std::memcmp(&input[i + 4], ".lkg", 4) == 0) std::memcpy(&input[i + 4], ".xxx", 4);
            }
            GRID_tdst_GridList* list = GRID_LoadGridListFromBuffer(input.data(), length);
            SpeedMode(false);
            LOA_Resolve();  // no archive: the grids name nothing
            void* slot = list;
            GRID_FreeWorldGrids(&slot);
        } else {
            GRID_tdst_Grid* g = nullptr;
            std::vector<uint8_t> blocks;
            if (which == 1) {
                g = GRID_LoadGridFromBuffer(input.data(), length);
                blocks = ToolBlocks();
            } else {
                coltools::GridDesc d;
                d.blocksX = d.blocksY = 4;
                d.windowBlocksX = d.windowBlocksY = 2;
                d.blockSize = 8;
                d.offsets.assign(16, 0);
                const size_t words = std::min<size_t>(16, input.size() / 4);
                if (words) std::memcpy(d.offsets.data(), input.data(), words * 4);
                blocks.assign(input.begin() + static_cast<std::ptrdiff_t>(words * 4), input.end());
                const std::vector<uint8_t> file = coltools::BuildGri(d, stream ? coltools::Form::Stream : coltools::Form::File);
                g = GRID_LoadGridFromBuffer(file.data(), static_cast<uint32_t>(file.size()));
            }
            SpeedMode(false);
            LOA_WithdrawRefsAfter(0);
            LOA_Resolve();
            if (g) {
                g->puc_PackedData = GRID_LoadGridBlocksFromBuffer(blocks.data(), static_cast<uint32_t>(blocks.size()));
                Exercise(g, input);
                GRID_Free(g);
            }
        }
    } catch (const Fatal&) {
    }
    SpeedMode(false);
    GRID_guc_AllGrids_Count = 0;
    LOA_FreeTables();
    return 0;
}
