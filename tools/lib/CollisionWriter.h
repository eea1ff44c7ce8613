#pragma once
// Writers of the collision and grid files: game-material lists, cobs (box,
// sphere, cylinder and triangle cobs with their neighbour and cell sections
// and line events), cob sets, zone definitions and zone sets, grid lists,
// .gri grids and their packed block data. Each file in its archive form or
// in the stream form that speed-mode streams carry. The overrides write
// counts that disagree with the data, to build damaged files.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "UniverseWriter.h"
#include "WorldWriter.h"

namespace meshtools {
struct MeshDesc;
}

namespace coltools {

using Bytes = std::vector<uint8_t>;
using worldtools::Form;
using worldtools::Vec3;
constexpr uint32_t kNoKey = 0xFFFFFFFFu;

// ------------------------------------------------------------------ game materials

struct GameMaterialDesc {
    uint32_t id = 0;
    uint32_t flags = 0;
    float valueA = 0, valueB = 0;
    uint8_t contactType = 0, extra = 0;
    uint16_t idWord = 0;
};
// Ids are written in the order given (the engine expects them ascending).
Bytes BuildGameMaterials(const std::vector<GameMaterialDesc>& materials, std::optional<uint32_t> countOverride = {});

// ------------------------------------------------------------------ cobs

struct CobElementDesc {
    uint16_t reserved = 0;
    uint32_t materialId = 0;
    std::vector<std::array<uint16_t, 3>> triangles{};
    std::optional<uint16_t> triangleCountOverride{};
};

struct CellListDesc {
    uint16_t element = 0;
    std::vector<uint16_t> triangles{};
};
struct CellDesc {
    Vec3 max{}, min{};  // written max corner first
    std::vector<CellListDesc> lists{};
};

struct CobDesc {
    uint32_t materialsKey = kNoKey;
    uint8_t kind = 1;
    uint8_t flags = 0;
    // Kinds 1-3.
    uint32_t materialId = 0;
    std::vector<float> shape{};  // box: max, min; sphere: centre, radius; cylinder: centre, radius, height
    // Kind 5.
    std::vector<Vec3> points{};
    std::vector<Vec3> normals{};  // empty: computed from the triangles
    std::vector<CobElementDesc> elements{};
    // One triple per triangle, element after element; written when given
    // (behind the marker in the archive form unless `marker` is false).
    std::optional<std::vector<std::array<uint16_t, 3>>> neighbours{};
    bool marker = true;
    std::vector<CellDesc> cells{};  // written with flag 0x08 and a neighbour section
    std::vector<universetools::LineEventDesc> lineEvents{};
    std::optional<uint32_t> pointCountOverride, faceCountOverride, elementCountOverride, cellCountOverride;
};
Bytes BuildCob(const CobDesc& d, Form form = Form::File);
// A triangle cob of the mesh's points and elements (triangles as the mesh
// has them), its normals computed, without neighbours or cells.
CobDesc CobFromMesh(const meshtools::MeshDesc& mesh);

// A cob set: count, enable mask, two bytes, the keys. `shortForm` writes the
// single key alone (4 bytes). A set of no cob is 4 bytes long too, and so
// reads as a single key.
Bytes BuildCobSet(const std::vector<uint32_t>& cobKeys, uint8_t enableMask = 255, bool shortForm = false,
                  std::optional<uint8_t> countOverride = {});

// ------------------------------------------------------------------ zones

struct ZoneDesc {
    uint8_t flags = 0;
    uint8_t shape = 2;
    uint8_t byte2 = 0, byte3 = 0;
    std::string name = "Zone";
    std::vector<float> data{};  // box: max, min; sphere: centre, radius; cylinder: centre, radius, height
};

struct ZoneDefinitionDesc {
    uint8_t flags = 0;
    std::array<uint8_t, 16> zdeToZone = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                         0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::vector<ZoneDesc> zones{};
    std::optional<uint8_t> countOverride{};
};
Bytes BuildZoneDefinition(const ZoneDefinitionDesc& d, Form form = Form::File);

struct ZoneSetDesc {
    uint32_t definitionKey = kNoKey;
    bool shortForm = false;  // the definition key alone
    std::vector<uint8_t> slots{};
    std::optional<uint8_t> sharedOverride{};  // default: slots - own zones
    uint8_t priority = 0;
    std::vector<ZoneDesc> ownZones{};
    uint16_t activeMask = 0xFFFF, ownMask = 0, ignoreMask = 0, state = 0;
    uint8_t scriptA = 0, scriptB = 0;
};
Bytes BuildZoneSet(const ZoneSetDesc& d, Form form = Form::File);

// ------------------------------------------------------------------ grids

struct GridListEntry {
    uint32_t key = 0;
    std::string extension = ".gri";  // 4 characters
};
Bytes BuildGridList(const std::vector<GridListEntry>& entries);

// A grid of cells, one byte each, row after row; cells from the file get
// the locked bit when they are not zero, so only cost bits are given here.
struct GridDesc {
    uint32_t blockDataKey = kNoKey;
    float height = 0;
    float originX = 0, originY = 0;
    float windowX = 0, windowY = 0;
    int16_t blocksX = 1, blocksY = 1;
    int16_t windowBlocksX = 1, windowBlocksY = 1;
    int16_t windowOriginX = 0, windowOriginY = 0;
    int8_t blockSize = 8;
    std::vector<uint32_t> offsets{};  // one per block; 0xFFFFFFFF: empty block
    std::optional<uint32_t> offsetCountOverride{};  // fewer offsets than the blocks
};
Bytes BuildGri(const GridDesc& d, Form form = Form::File);

// The packed form of one block's cells (blockSize squared bytes, row by
// row): a length word counting itself, then the codes; all-zero cells give
// an empty result (the block is written as empty).
Bytes EncodeBlock(const std::vector<uint8_t>& cells);
// The block data file and the offsets of a grid of cells (width x height
// cells, whole blocks) cut into blocks; empty blocks get 0xFFFFFFFF.
struct PackedGrid {
    Bytes data;
    std::vector<uint32_t> offsets{};
};
PackedGrid PackGrid(const std::vector<uint8_t>& cells, int width, int height, int blockSize);

}  // namespace coltools
