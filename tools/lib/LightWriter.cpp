/*
 * Turns plain descriptions of lights, level-of-detail selectors, triangle lists and two small
 * record types into bytes. Each Build function appends its fields to a local buffer in file order,
 * so the order of the statements is the layout, and then passes the buffer with a type number and
 * a version to BuildGraphicObjectFile. Version tests decide which fields a record has, and the
 * stream flag leaves out words that belong to the archive form. The functions share only the small
 * append helpers and keep no state between calls.
 */
#include "LightWriter.h"

#include <cstring>

#include "GraphicObjectWriter.h"

namespace gobjtools {
namespace {

// Lowest byte first, whatever the host's byte order: 0x11223344 becomes 44 33 22 11.
void U32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void U16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// Copies the bit pattern rather than converting the value, so 1.0f goes out as 0x3F800000.
void F32(Bytes& b, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    U32(b, v);
}
void Vec(Bytes& b, const std::array<float, 3>& v) {
    for (float f : v) F32(b, f);
}

}  // namespace

Bytes BuildLightFile(const LightDesc& d) {
    Bytes r;
    U32(r, d.flags);
    U32(r, d.color);
    // The zero word moves with the version: from 5 on it stands here, below 6 it stands after the
    // parameters. An archive light of version 5 therefore holds both.
    if (d.version >= 5 && !d.stream) U32(r, 0);
    F32(r, d.near_radius);
    F32(r, d.far_radius);
    F32(r, d.param_a);
    F32(r, d.param_b);
    if (d.version >= 1) F32(r, d.param_c);
    if (d.version < 6 && !d.stream) U32(r, 0);
    // The low four bits of the flags select the fog lists. The default 0x200100 has 0 there and
    // writes none; 0x200103 would write them.
    if ((d.flags & 0xF) == 3) {
        if (d.version >= 8) {
            // A negative count means the list's own size. Any other value changes only this word:
            // with a count of 5 and two objects, two records still follow.
            U32(r, d.object_count >= 0 ? static_cast<uint32_t>(d.object_count) : static_cast<uint32_t>(d.objects.size()));
            for (const LightFogObject& o : d.objects) {
                U32(r, o.key);
                Vec(r, o.point);
                if (!d.stream) F32(r, o.depth);
            }
        }
        if (d.version >= 9) {
            U32(r, d.box_count >= 0 ? static_cast<uint32_t>(d.box_count) : static_cast<uint32_t>(d.boxes.size()));
            for (const LightFogBox& box : d.boxes) {
                Vec(r, box.min);
                Vec(r, box.max);
                for (float f : box.matrix) F32(r, f);
                U32(r, box.matrix_type);
            }
        }
    }
    return BuildGraphicObjectFile(2, d.version, r);
}

Bytes BuildLodFile(const LodDesc& d) {
    Bytes r;
    // The level count is not derived from level_keys, so the caller keeps the two in step. The six
    // threshold bytes are written whatever the count.
    r.push_back(d.level_count);
    if (!d.stream) r.push_back(0);
    r.insert(r.end(), d.thresholds.begin(), d.thresholds.end());
    for (uint32_t key : d.level_keys) U32(r, key);
    return BuildGraphicObjectFile(8, 0, r);
}

Bytes BuildTriangleListFile(const TriangleListDesc& d) {
    Bytes r;
    U32(r, d.value);
    U32(r, d.geometry_key);
    U32(r, d.element_count >= 0 ? static_cast<uint32_t>(d.element_count) : static_cast<uint32_t>(d.elements.size()));
    for (const TriangleListElement& e : d.elements) {
        if (d.version >= 1) U32(r, e.material_id);
        U32(r, static_cast<uint32_t>(e.triangles.size()));
        // A triangle takes 20 bytes in archive form and 16 in stream form: six 16-bit indices, the
        // zero smoothing group and, for the archive, one more zero word.
        for (const auto& t : e.triangles) {
            for (uint16_t i : t) U16(r, i);
            U32(r, 0);  // smoothing group
            if (!d.stream) U32(r, 0);
        }
    }
    return BuildGraphicObjectFile(12, d.version, r);
}

Bytes BuildType6File(uint32_t version, const std::array<uint32_t, 4>& values) {
    Bytes r;
    for (uint32_t v : values) U32(r, v);
    return BuildGraphicObjectFile(6, version, r);
}

// Version 0 holds only values9_12 and value17, 20 bytes in all; from version 1 the record body is
// 92 bytes. The fields are not in the order of their numbers, so keep the statement order.
Bytes BuildType13File(const Type13Desc& d) {
    Bytes r;
    if (d.version >= 1) U32(r, d.value1);
    for (uint32_t v : d.values9_12) U32(r, v);
    if (d.version >= 1) {
        for (uint32_t v : d.values13_16) U32(r, v);
        F32(r, d.value19);
        F32(r, d.value20);
        for (uint32_t v : d.values2_7) U32(r, v);
        F32(r, d.value18);
        F32(r, d.value21);
    }
    U32(r, d.value17);
    if (d.version >= 1) {
        U32(r, d.texture1);
        U32(r, d.texture2);
        U32(r, d.value8);
    }
    return BuildGraphicObjectFile(13, d.version, r);
}

}  // namespace gobjtools
