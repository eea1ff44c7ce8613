#pragma once
// Writers of mesh and material files (graphic object types 1, 4 and 5) in
// every version band, in archive form (with the editor words) or stream form
// (as the speed-mode stream holds them), and of the prebuilt vertex and
// index data that goes beside a mesh or inline behind it.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace meshtools {

using Bytes = std::vector<uint8_t>;
enum class Form { File, Stream };

struct Triangle {
    std::array<uint16_t, 3> points{};
    std::array<uint16_t, 3> uvs{};
    uint32_t smoothing = 0;
};

struct Strip {
    std::vector<std::array<uint16_t, 2>> pairs;  // (point, UV)
    // Bit 31 on the count: the pairs follow at once, without the editor words.
    bool direct = false;
};

struct Element {
    uint32_t material = 0;
    std::vector<Triangle> triangles;
    uint32_t stripFlags = 0;
    std::vector<Strip> strips;  // written when the mesh's flags have bit 0
};

struct SpriteList {
    float ratio = 1.0f, size = 1.0f;
    uint32_t material = 0;
    std::vector<uint32_t> sprites;  // low half point index, the word a float size factor
};

struct Bone {
    uint16_t id = 0;
    std::array<float, 16> matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    uint32_t type = 0;
    std::vector<uint32_t> weights;  // low half point index, the word a float weight
};

// The vertex and index data of a mesh (or a visual's vertex data).
struct Prebuilt {
    uint32_t kind = 0;
    uint32_t count = 0, size = 0;  // vertex count and size
    Bytes vertices;                // count x size bytes
    bool sizeZero = false;         // writes S = 0 (no vertex data)
    // One index list per element (three u16 per triangle); empty: no index flag.
    std::vector<std::vector<uint16_t>> indices;
};

struct MeshDesc {
    uint32_t version = 7;
    uint32_t displayFlags = 0;
    uint32_t loadFlags = 0;  // version 7 on; bit 2 set by the writer when prebuilt data is given
    std::vector<std::array<float, 3>> points;
    std::vector<std::array<float, 3>> normals;  // written (normals flag set) when not empty
    std::vector<uint32_t> colors;
    uint32_t colorCount = 0xFFFFFFFF;  // the count word; default: colors.size()
    uint32_t colorFlag = 0xFFFFFFFF;   // default: colors present
    std::vector<std::array<float, 2>> uvs;
    std::vector<Element> elements;
    uint32_t flags = 0;  // bit 0: strips
    std::vector<SpriteList> spriteLists;
    uint32_t spriteListCount = 0xFFFFFFFF;  // default: spriteLists.size()
    std::vector<Bone> bones;
    uint16_t skinFlags = 0;
    uint32_t prebuiltKey = 0xFFFFFFFF;  // version 7 on
    // With the stream form and load flags bit 2, written inline behind the mesh
    // (element table first when load flags bit 0 is set).
    std::optional<Prebuilt> inlinePrebuilt;
};

Bytes BuildMesh(const MeshDesc& d, Form form = Form::File);
// The file of prebuilt data (archive form), or its inline body.
Bytes BuildPrebuilt(const Prebuilt& p);
// A visual's vertex data: the present flag, then the size and the data.
Bytes BuildVisualVertexData(const std::optional<Prebuilt>& p);

// A box of the given half sizes around the origin: 8 points, 12 triangles,
// 24 UVs (one unit square per face), one element of material 0.
MeshDesc BoxMesh(float hx, float hy, float hz);
// A flat grid of n x n quads of the given size in x and y at height 0,
// centred on the origin.
MeshDesc GridMesh(float size, uint32_t n);

struct Layer {
    uint16_t alpha = 0;
    uint32_t flags = 0;
    uint32_t u = 0, v = 0;
    uint32_t anim = 0;
    uint32_t texture = 0xFFFFFFFF;
};

struct MaterialDesc {
    uint32_t version = 6;
    uint32_t color = 0xFFFFFFFF;
    uint32_t flags = 0;
    uint32_t renderFlags = 0;
    std::vector<Layer> layers;
    // Version 1: write the ninth header word (which makes the file 64 bytes
    // long when it has one layer of... any length the test chooses).
    bool ninthWord = true;
    uint32_t padTo = 0;  // pads the file with zero bytes to this length
};

Bytes BuildSingleMaterial(const MaterialDesc& d, Form form = Form::File);
Bytes BuildMultiMaterial(const std::vector<uint32_t>& keys, uint32_t count = 0xFFFFFFFF);

}  // namespace meshtools
