/*
 * Builds mesh and material files word by word, along with prebuilt vertex and index data and two
 * simple test shapes. The Build functions append to an Out buffer in file order, so moving a
 * statement changes the format. Out knows which form is being written, and its Editor calls add
 * words to the archive form only. BoxMesh and GridMesh return a MeshDesc that the caller can alter
 * before passing it to BuildMesh. Meshes and materials end in BuildGraphicObjectFile, while
 * prebuilt data is returned bare, or put behind a mesh by BuildMesh.
 */
#include "MeshWriter.h"

#include <algorithm>
#include <cstring>

#include "GraphicObjectWriter.h"

namespace meshtools {

namespace {

// Stands where a mesh without bones has a zero word, and so announces the skin data.
constexpr uint32_t kSkinMarker = 0xC0DE2002;
// Base of the filler words. Editor counts up from it and starts again at each call: Editor(3)
// writes 0xEDED0000, 0xEDED0001 and 0xEDED0002.
constexpr uint32_t kEditorWord = 0xEDED0000;

// The flag is set once when the buffer is made. Editor is the only method that looks at it; the
// others write in both forms.
struct Out {
    Bytes b;
    bool file;
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void U16(uint16_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    }
    void F(float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        U32(v);
    }
    // A word that only the archive form holds.
    void Editor(uint32_t n = 1) {
        for (uint32_t i = 0; i < n && file; ++i) U32(kEditorWord + i);
    }
    void Append(const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
};

}  // namespace

Bytes BuildPrebuilt(const Prebuilt& p) {
    Out o{{}, true};
    if (p.sizeZero) {
        o.U32(0);
    } else {
        // The size covers the count and size words (8 bytes) and the vertices, but not the kind
        // word: 4 vertices of 32 bytes give 136.
        o.U32(static_cast<uint32_t>(8 + p.vertices.size()));
        o.U32(p.kind);
        o.U32(p.count);
        o.U32(p.size);
        o.Append(p.vertices);
    }
    // One flag serves all the lists, and no list length is written. A reader has to know each
    // element's triangle count from elsewhere, such as the table BuildMesh can put in front.
    o.U32(p.indices.empty() ? 0 : 1);
    for (const auto& list : p.indices) {
        for (uint16_t i : list) o.U16(i);
    }
    return o.b;
}

// Gives a single 0 when there is no data, and 1 then 0 when the data is present but has size zero.
// Unlike BuildPrebuilt it writes no kind word and no indices.
Bytes BuildVisualVertexData(const std::optional<Prebuilt>& p) {
    Out o{{}, true};
    if (!p) {
        o.U32(0);
        return o.b;
    }
    o.U32(1);
    if (p->sizeZero) {
        o.U32(0);
        return o.b;
    }
    o.U32(static_cast<uint32_t>(8 + p->vertices.size()));
    o.U32(p->count);
    o.U32(p->size);
    o.Append(p->vertices);
    return o.b;
}

Bytes BuildMesh(const MeshDesc& d, Form form) {
    Out o{{}, form == Form::File};
    const uint32_t v = d.version;
    uint32_t load_flags = d.loadFlags;
    // Works on a copy, so the description stays as given. The word itself is written from version
    // 7 on, but the copy also decides below whether inline data follows.
    if (d.inlinePrebuilt || d.prebuiltKey != 0xFFFFFFFF) load_flags |= 4;
    if (v >= 4) o.U32(d.displayFlags);
    if (v == 6) {
        o.Editor(5);
        o.U32(0);
    } else if (v >= 7) {
        o.U32(load_flags);
    }
    const auto points = static_cast<uint32_t>(d.points.size());
    // 0xFFFFFFFF means the value is taken from the list. Another value lets the header disagree
    // with the colours given.
    const uint32_t color_count = d.colorCount != 0xFFFFFFFF ? d.colorCount : static_cast<uint32_t>(d.colors.size());
    const uint32_t color_flag = d.colorFlag != 0xFFFFFFFF ? d.colorFlag : (d.colors.empty() ? 0 : 1);
    o.U32(points);
    o.U32(color_count);
    if (v >= 3) o.U32(color_flag);
    o.U32(static_cast<uint32_t>(d.uvs.size()));
    o.U32(static_cast<uint32_t>(d.elements.size()));
    o.Editor();
    if (v <= 1) o.U32(0);
    if (d.bones.empty()) {
        o.U32(0);
    } else {
        o.U32(kSkinMarker);
        o.U16(d.skinFlags);
        o.U16(static_cast<uint16_t>(d.bones.size()));
        for (const Bone& bone : d.bones) {
            o.U16(bone.id);
            // Bone and weight counts are 16-bit words, so neither may go above 65535.
            o.U16(static_cast<uint16_t>(bone.weights.size()));
            for (float f : bone.matrix) o.F(f);
            o.U32(bone.type);
            for (uint32_t w : bone.weights) o.U32(w);
        }
    }
    const bool normals = !d.normals.empty();
    // The flag appears from version 1, but real normals are stored only from version 3. Versions 1
    // and 2 can thus say 1 and still hold editor words in their place.
    if (v >= 1) o.U32(normals ? 1 : 0);
    for (const auto& p : d.points) {
        for (float f : p) o.F(f);
    }
    // The normals, or as many words that only the archive form holds.
    const bool stored_normals = normals && v >= 3;
    // The archive form has three words per point here in either case. The stream form has them
    // only for stored normals, and then the list needs at least one normal per point.
    for (uint32_t i = 0; i < points; ++i) {
        for (int k = 0; k < 3; ++k) {
            if (stored_normals)
                o.F(d.normals[i][k]);
            else
                o.Editor();
        }
    }
    // The points limit the stored colours: a count of 20 on an 8-point mesh writes 8 words.
    const uint32_t stored_colors = std::min(points, color_count);
    for (uint32_t i = 0; i < stored_colors; ++i) {
        // A count above the number of colours given is filled up with zeros instead of reading
        // past the list.
        const uint32_t c = i < d.colors.size() ? d.colors[i] : 0;
        if (color_flag && v >= 3)
            o.U32(c);
        else
            o.Editor();
    }
    for (const auto& uv : d.uvs) {
        o.F(uv[0]);
        o.F(uv[1]);
    }
    // All element headers come first and the triangles follow in a second pass, so the two loops
    // cannot be merged.
    for (const Element& e : d.elements) {
        o.U32(static_cast<uint32_t>(e.triangles.size()));
        o.U32(e.material);
        if (v <= 1) {
            o.U32(0);
            o.U32(0);
        }
        o.Editor(6);
    }
    for (const Element& e : d.elements) {
        for (const Triangle& t : e.triangles) {
            for (uint16_t p : t.points) o.U16(p);
            for (uint16_t p : t.uvs) o.U16(p);
            o.U32(t.smoothing);
            o.Editor();
        }
    }
    o.U32(d.flags);
    if (d.flags & 1) {
        for (const Element& e : d.elements) {
            o.U32(e.stripFlags);
            o.U32(static_cast<uint32_t>(e.strips.size()));
            for (const Strip& s : e.strips) {
                const auto n = static_cast<uint32_t>(s.pairs.size());
                // Bit 31 marks a direct strip, so five pairs give 0x80000005. Such a strip has no
                // editor words even in archive form; otherwise the archive holds one per pair
                // before the pairs.
                o.U32(s.direct ? (n | 0x80000000u) : n);
                if (!s.direct) o.Editor(n);
                for (const auto& pair : s.pairs) {
                    o.U16(pair[0]);
                    o.U16(pair[1]);
                }
            }
        }
    }
    const uint32_t lists = d.spriteListCount != 0xFFFFFFFF ? d.spriteListCount : static_cast<uint32_t>(d.spriteLists.size());
    o.U32(lists);
    // With a count of 0 or above 255 nothing follows the count word, even if lists were given.
    // Inside the range every given list is written, whatever the count says.
    if (lists >= 1 && lists <= 255) {
        o.U32(0);
        for (const SpriteList& l : d.spriteLists) {
            o.F(l.ratio);
            o.F(l.size);
            o.U32(l.material);
            o.U32(static_cast<uint32_t>(l.sprites.size()));
            o.Editor();
            for (uint32_t s : l.sprites) o.U32(s);
        }
    }
    if (v >= 7) {
        o.Editor(2);
        // Only the archive form names the prebuilt data by key. Its tail is four words, two editor
        // words, the key and another editor word, while the stream form has none of them.
        if (o.file) o.U32(d.prebuiltKey);
        o.Editor();
    }
    // The optional has to be tested as well as the flag, because a key alone also sets bit 2 and
    // then there is nothing inline to write.
    if (form == Form::Stream && (load_flags & 4) && d.inlinePrebuilt) {
        if (load_flags & 1) {
            o.U32(static_cast<uint32_t>(d.elements.size()));
            for (const Element& e : d.elements) {
                o.U32(e.material);
                o.U32(static_cast<uint32_t>(e.triangles.size()));
            }
        }
        o.Append(BuildPrebuilt(*d.inlinePrebuilt));
    }
    return gobjtools::BuildGraphicObjectFile(1, v, o.b);
}

namespace {
// Splits a quad along its a-c diagonal and gives its corners four UVs in a row. Corners 4, 5, 7, 6
// with uv0 = 4 make triangles (4, 5, 7) and (4, 7, 6) with UVs (4, 5, 6) and (4, 6, 7). Element 0
// must already exist.
void Quad(MeshDesc& m, uint16_t a, uint16_t b, uint16_t c, uint16_t dd, uint16_t uv0) {
    m.elements[0].triangles.push_back({{a, b, c}, {uv0, static_cast<uint16_t>(uv0 + 1), static_cast<uint16_t>(uv0 + 2)}, 0});
    m.elements[0].triangles.push_back({{a, c, dd}, {uv0, static_cast<uint16_t>(uv0 + 2), static_cast<uint16_t>(uv0 + 3)}, 0});
}
}  // namespace

MeshDesc BoxMesh(float hx, float hy, float hz) {
    MeshDesc m;
    // Bits 0, 1 and 2 of the index choose the sign of x, y and z, so point 5 is (hx, -hy, hz). The
    // face table below relies on this numbering.
    for (int i = 0; i < 8; ++i) m.points.push_back({i & 1 ? hx : -hx, i & 2 ? hy : -hy, i & 4 ? hz : -hz});
    m.elements.resize(1);
    // Faces wound outwards: -z, +z, -y, +y, -x, +x.
    const uint16_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (int f = 0; f < 6; ++f) {
        m.uvs.insert(m.uvs.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
        Quad(m, faces[f][0], faces[f][1], faces[f][2], faces[f][3], static_cast<uint16_t>(f * 4));
    }
    // One normal per point, all along +z, since BuildMesh looks normals up by point and not by
    // face.
    m.normals.assign(8, {0, 0, 1});
    return m;
}

// Makes (n + 1) x (n + 1) points. n must be at least 1, as it divides the size, and at most 255,
// where the last index is 65535 and still fits 16 bits.
MeshDesc GridMesh(float size, uint32_t n) {
    MeshDesc m;
    m.elements.resize(1);
    const float step = size / static_cast<float>(n), half = size / 2;
    for (uint32_t y = 0; y <= n; ++y) {
        for (uint32_t x = 0; x <= n; ++x) {
            m.points.push_back({-half + step * static_cast<float>(x), -half + step * static_cast<float>(y), 0});
            // One UV per point in whole units, so each quad covers one unit square and the
            // triangles can use the same indices for points and UVs.
            m.uvs.push_back({static_cast<float>(x), static_cast<float>(y)});
        }
    }
    for (uint32_t y = 0; y < n; ++y) {
        for (uint32_t x = 0; x < n; ++x) {
            // Corners in order around the quad: with n = 2, the quad at x = 1, y = 0 has points 1,
            // 2, 5 and 4.
            const auto a = static_cast<uint16_t>(y * (n + 1) + x), b = static_cast<uint16_t>(a + 1),
                       c = static_cast<uint16_t>(a + n + 2), dd = static_cast<uint16_t>(a + n + 1);
            m.elements[0].triangles.push_back({{a, b, c}, {a, b, c}, 0});
            m.elements[0].triangles.push_back({{a, c, dd}, {a, c, dd}, 0});
        }
    }
    m.normals.assign(m.points.size(), {0, 0, 1});
    return m;
}

Bytes BuildSingleMaterial(const MaterialDesc& d, Form form) {
    Out o{{}, form == Form::File};
    const uint32_t v = d.version;
    o.Editor(2);
    o.U32(d.color);
    o.Editor(2);
    o.U32(d.flags);
    o.U32(d.layers.empty() ? 0 : 1);
    o.U32(d.renderFlags);
    // The ninth word is optional only in version 1; later versions have it regardless of
    // ninthWord. As an editor word it stays out of the stream form.
    if (v >= 2 || (v == 1 && d.ninthWord)) o.Editor();
    for (size_t i = 0; i < d.layers.size(); ++i) {
        const Layer& l = d.layers[i];
        // The layers form a chain with no count: each says whether another follows, so three
        // layers carry 1, 1, 0.
        o.U16(i + 1 < d.layers.size() ? 1 : 0);
        o.U16(l.alpha);
        o.U32(l.flags);
        o.U32(l.u);
        o.U32(l.v);
        if (v >= 3) o.U32(l.anim);
        o.U32(l.texture);
    }
    Bytes file = gobjtools::BuildGraphicObjectFile(5, v, o.b);
    // Padding comes after the file is complete, so padTo counts the whole file. A file already
    // that long is not cut.
    if (file.size() < d.padTo) file.resize(d.padTo, 0);
    return file;
}

Bytes BuildMultiMaterial(const std::vector<uint32_t>& keys, uint32_t count) {
    Out o{{}, true};
    // The count word can be set apart from the keys; all given keys are written in either case.
    o.U32(count != 0xFFFFFFFF ? count : static_cast<uint32_t>(keys.size()));
    for (uint32_t k : keys) o.U32(k);
    return gobjtools::BuildGraphicObjectFile(4, 1, o.b);
}

}  // namespace meshtools
