#pragma once
// Writers of the small graphic-object files: lights (type 2, versions 0 to
// 9, with the fog-zone object and box lists), level-of-detail selectors
// (type 8), triangle lists (type 12, versions 0 and 1) and the type 6 and
// type 13 records. Each writes the 8-byte header and the record, in archive
// form (with the editor words) or stream form (as the speed-mode stream
// holds them).

#include <array>
#include <cstdint>
#include <vector>

namespace gobjtools {

using Bytes = std::vector<uint8_t>;

struct LightFogObject {
    uint32_t key;
    std::array<float, 3> point;
    float depth;  // the editor word after the point
};
struct LightFogBox {
    std::array<float, 3> min, max;
    std::array<float, 16> matrix;  // engine matrix rows with their scale words
    uint32_t matrix_type;
};
struct LightDesc {
    uint32_t version = 9;
    uint32_t flags = 0x200100;
    uint32_t color = 0x00FFFFFF;
    float near_radius = 2.0f, far_radius = 5.0f;
    float param_a = 0.1f, param_b = 0.2f, param_c = 1.0f;
    std::vector<LightFogObject> objects;  // written for fog zones from version 8
    std::vector<LightFogBox> boxes;       // written for fog zones from version 9
    // A count other than the list's size (damaged files).
    int64_t object_count = -1, box_count = -1;
    bool stream = false;
};
Bytes BuildLightFile(const LightDesc& d);

struct LodDesc {
    uint8_t level_count = 0;  // as written (the loader cuts it at 6)
    std::array<uint8_t, 6> thresholds{};
    std::vector<uint32_t> level_keys;  // one per level read
    bool stream = false;
};
Bytes BuildLodFile(const LodDesc& d);

struct TriangleListElement {
    uint32_t material_id = 0;  // version 1 on
    std::vector<std::array<uint16_t, 6>> triangles;  // three points, three UVs
};
struct TriangleListDesc {
    uint32_t version = 1;
    uint32_t value = 0;
    uint32_t geometry_key = 0xFFFFFFFF;
    std::vector<TriangleListElement> elements;
    int64_t element_count = -1;  // a count other than the list's size
    bool stream = false;
};
Bytes BuildTriangleListFile(const TriangleListDesc& d);

Bytes BuildType6File(uint32_t version, const std::array<uint32_t, 4>& values);

struct Type13Desc {
    uint32_t version = 1;
    uint32_t value1 = 0;
    std::array<uint32_t, 4> values9_12{};
    std::array<uint32_t, 4> values13_16{};
    float value19 = 1.0f, value20 = 1.0f;
    std::array<uint32_t, 6> values2_7{1, 1, 1, 1, 1, 1};
    float value18 = 0.5f, value21 = 0.5f;
    uint32_t value17 = 0;
    uint32_t texture1 = 0xFFFFFFFF, texture2 = 0xFFFFFFFF;
    uint32_t value8 = 0;
};
Bytes BuildType13File(const Type13Desc& d);

}  // namespace gobjtools
