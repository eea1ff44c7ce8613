/*
 * Serialises descriptions of worlds, key lists and game objects into byte vectors, field by field
 * in stored order. A ByteWriter carries the chosen form through the helpers, so one sequence of
 * calls yields both layouts: its File calls drop out in the stream form, and explicit form checks
 * cover the rest. BuildGao passes its visuals to WriteVisual with the same writer and the object's
 * version. No field is patched afterwards, so the order of the calls is the format.
 * BuildSampleWorld fills descriptions and runs them through these builders in the file form.
 */
#include "WorldWriter.h"

#include <bit>
#include <cstring>

namespace worldtools {

Matrix Matrix::Translation(float x, float y, float z) {
    Matrix m;
    m.f[12] = x;
    m.f[13] = y;
    m.f[14] = z;
    m.type = 2;
    return m;
}

void ByteWriter::U8(uint8_t v) { data_.push_back(v); }
// Shifts put the low byte first whatever the host's byte order; U32 builds on this, so 0x11223344
// comes out as 44 33 22 11.
void ByteWriter::U16(uint16_t v) {
    U8(static_cast<uint8_t>(v));
    U8(static_cast<uint8_t>(v >> 8));
}
void ByteWriter::U32(uint32_t v) {
    U16(static_cast<uint16_t>(v));
    U16(static_cast<uint16_t>(v >> 16));
}
void ByteWriter::F32(float v) { U32(std::bit_cast<uint32_t>(v)); }
void ByteWriter::Vec(const Vec3& v) {
    F32(v.x);
    F32(v.y);
    F32(v.z);
}
// 68 bytes: sixteen floats, then the type word.
void ByteWriter::Mat(const Matrix& m) {
    for (float f : m.f) F32(f);
    U32(m.type);
}
void ByteWriter::Bytes(std::span<const uint8_t> b) { data_.insert(data_.end(), b.begin(), b.end()); }
void ByteWriter::Zeros(size_t n) { data_.insert(data_.end(), n, 0); }
// Writes exactly n bytes: a longer string is cut and a shorter one zero-filled, so the fields
// behind it keep their offsets.
void ByteWriter::Text(const std::string& s, size_t n) {
    for (size_t i = 0; i < n; ++i) U8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
}

namespace {

void Magic(ByteWriter& w, const std::string& magic) { w.Text(magic, 4); }

// Three keys give 24 bytes in the file form and 12 in the stream form, where the zero words drop
// out.
std::vector<uint8_t> BuildKeys(std::span<const uint32_t> keys, Form form) {
    ByteWriter w(form);
    for (uint32_t key : keys) {
        w.U32(key);
        w.FileU32(0);
    }
    return w.take();
}

// The override changes only the length word; the name's real bytes follow either way, with no
// padding or terminator.
void NameBlock(ByteWriter& w, const GaoDesc& d) {
    w.U32(d.nameLengthOverride.value_or(static_cast<uint32_t>(d.name.size())));
    w.Text(d.name, d.name.size());
}

}  // namespace

// The result is 228 bytes in the file form and 176 in the stream form, which lacks four single
// words and the 36 zero bytes. The name field is 60 bytes in both, whatever the name's length.
std::vector<uint8_t> BuildWow(const WowDesc& d, Form form) {
    ByteWriter w(form);
    Magic(w, d.magic);
    w.U32(d.version);
    w.U32(d.objectCount);
    w.FileU32(0);
    w.Text(d.name, 60);
    w.U32(d.keyListKey);
    w.Mat(d.matrix);
    w.F32(d.fieldOfView);
    w.U32(d.backgroundColor);
    w.FileU32(0);
    w.U32(static_cast<uint32_t>(d.fadeThreshold));
    w.FileZeros(36);
    w.FileU32(0);
    w.FileU32(0);
    w.U32(d.gridKey1);
    w.U32(d.gridKey2);
    w.U32(d.objectListKey);
    w.U32(d.networkKey);
    w.U32(d.textKey);
    return w.take();
}

std::vector<uint8_t> BuildObjectList(std::span<const uint32_t> keys, Form form) {
    return BuildKeys(keys, form);
}

std::vector<uint8_t> BuildKeyList(std::span<const uint32_t> keys, Form form) {
    return BuildKeys(keys, form);
}

// Appends one visual without a size of its own, so a reader has to derive the same blocks from the
// version and w. The version must therefore be the one written in the object's header.
void WriteVisual(ByteWriter& w, const VisualDesc& v, uint32_t version) {
    w.U32(v.graphicKey);
    w.U32(v.materialKey);
    w.U32(v.flags);
    if (version >= 3) w.U8(v.byte18);
    if (version >= 5) w.U8(v.byte16);
    w.U32(v.w);
    // Below version 4 a set bit in w leaves its block out: w = 0x300 at version 3 drops A and B
    // but keeps C and D. From version 4 on these bits have no say and all four blocks are written.
    const bool all = version >= 4;
    const bool blockA = all || !(v.w & 0x100);
    const bool blockB = all || !(v.w & 0x200);
    const bool blockC = all || !(v.w & 0x400);
    const bool blockD = all || !(v.w & 0x2000);
    w.U32(v.wordCountOverride.value_or(static_cast<uint32_t>(v.words.size())));
    for (uint32_t word : v.words) w.U32(word);
    if (blockA) {
        // Present in files only; a value of 1 makes the block three words long instead of one.
        w.FileU32(v.blockAWord);
        if (v.blockAWord == 1) {
            w.FileU32(0);
            w.FileU32(0);
        }
    }
    if (blockB) {
        w.U32(0);
        w.U32(v.textureKey);
        // Without a texture key the block ends after its two words. With one, files add a count
        // and the entries: textureEntries = {1} gives 4 + 4 + 24 bytes, streams nothing.
        if (v.textureKey != kNoKey) {
            w.FileU32(v.textureEntryCountOverride.value_or(
                static_cast<uint32_t>(v.textureEntries.size())));
            for (uint32_t k : v.textureEntries) {
                w.FileU32(k);
                if (!v.textureEntriesWithoutData) w.FileZeros(static_cast<size_t>(k) * 24);
            }
        }
    }
    if (blockC) w.U32(v.refObjectKey1);
    if (blockD) w.U32(v.refObjectKey2);
    if (version >= 4 && version <= 6) {
        w.U8(0);
        w.U8(0);
    } else if (version >= 7) {
        w.FileU32(0);
        w.FileU32(0);
        w.FileU32(v.meshDataKey);
        w.FileU32(0);
        // Only streams carry the vertex data inline; a file has just the key written above, and
        // streamVertexData is ignored there.
        if (w.form() == Form::Stream) {
            if (v.streamVertexData.empty())
                w.U32(0);
            else
                w.Bytes(v.streamVertexData);
        }
    }
}

// The identity bits decide which blocks are written, and a description's fields have no effect
// while their bit is clear. The bits inside the 0x1000 and 0x2000 parts count only when that outer
// bit is set too.
std::vector<uint8_t> BuildGao(const GaoDesc& d, Form form) {
    ByteWriter w(form);
    const uint32_t id = d.identity;
    Magic(w, d.magic);
    w.U32(d.version);
    w.U32(d.headerWord);
    w.U32(id);
    if (d.version >= 2) NameBlock(w, d);
    w.U32(d.status);
    w.U8(d.extraFlags);
    w.U8(d.extraByte);
    // These two bytes exist in files only, so every later field sits at a different offset in a
    // stream.
    if (form == Form::File) {
        w.U8(0);
        w.U8(0);
    }
    w.U8(d.lod);
    w.U8(d.lodDistance);
    w.U8(d.customBits);
    w.U8(d.controlByte);
    w.Mat(d.matrix);
    w.FileU32(0);
    w.Vec(d.volume[0]);
    w.Vec(d.volume[1]);
    if (id & 0x80000) {
        w.Vec(d.volume[2]);
        w.Vec(d.volume[3]);
    }
    if (id & 0x1000) {
        if (id & 0x4000) WriteVisual(w, d.visual, d.version);
        if (id & 0x400000) {
            w.U32(d.fatherKey);
            w.Mat(d.localMatrix);
        }
        if (id & 0x2) {
            for (uint32_t word : d.animWords) w.U32(word);
            if (d.version >= 2) {
                w.U32(d.keptVisualCountOverride.value_or(
                    static_cast<uint32_t>(d.keptVisuals.size())));
                for (const auto& kept : d.keptVisuals) {
                    // Each slot starts with a presence word, so an empty optional still takes four
                    // bytes and counts as an entry.
                    w.U32(kept ? 1 : 0);
                    if (kept) WriteVisual(w, *kept, d.version);
                }
            }
            w.U32(d.actionKitKey);
        }
        if (id & 0x200000) {
            // This bit picks which of the two lists is written; the other is ignored even if
            // filled. A matrix entry takes 68 + 64 = 132 bytes in a file and 68 in a stream.
            if (id & 0x1000000) {
                w.U32(d.attachedCountOverride.value_or(
                    static_cast<uint32_t>(d.attachedObjects.size())));
                for (const auto& a : d.attachedObjects) {
                    w.U32(a.key);
                    w.U32(a.value);
                }
            } else {
                w.U32(d.attachedCountOverride.value_or(
                    static_cast<uint32_t>(d.attachedMatrices.size())));
                for (const auto& m : d.attachedMatrices) {
                    w.Mat(m);
                    w.FileZeros(64);
                }
            }
        }
    }
    if (id & 0x2000) {
        w.U32(d.groupKey);
        // Only announces the modifier chain; its bytes come after the optional keys, sound and
        // script parameters below.
        w.U32(d.modifierChain.empty() ? 0 : 1);
        w.U32(d.extendedValue);
        w.F32(d.visibilityDistance);
        w.FileZeros(20);
        w.U16(d.customFlags);
        if (form == Form::File) w.U16(0);
        w.U8(d.scriptOrder);
        w.U8(d.extendedByte);
        w.U16(d.recorderFlags);
        if (id & 0x20) w.U32(d.instanceKey);
        if (id & 0x2000000) w.U32(d.eventTracksKey);
        if (id & 0x8000000) w.U32(0);
        if (id & 0x20000000) {
            w.U32(d.sound.sizeWord);
            for (int i = 0; i < 3; ++i) w.U32(d.sound.words[i]);
            // With the default sizeWord of 24 all six words are written, 24 bytes counting
            // sizeWord itself; below 16 the last two are left out.
            if (d.sound.sizeWord >= 16) {
                w.U32(d.sound.words[3]);
                w.U32(d.sound.words[4]);
            }
        }
        if (id & 0x40000) w.U32(d.waypointKey);
        if (id & 0x10) w.U32(d.lightKey);
        if (id & 0x40) {
            w.U32(0);
            for (uint32_t word : d.scriptParams) w.U32(word);
        }
        if (!d.modifierChain.empty()) {
            w.Bytes(d.modifierChain);
            // The end word is added here, so modifierChain must not contain it already.
            w.U32(kNoKey);
        }
        if (d.extraFlags & 0x10) w.Bytes(d.targetLinkData);
    }
    if (id & 0x600) w.U32(d.collisionKey);
    if (id & 0x100) w.U32(d.cobSetKey);
    // Before version 2 the name closes the object; from version 2 on it follows the identity word
    // near the start.
    if (d.version < 2) NameBlock(w, d);
    return w.take();
}

// Pushes the files in rising key order, which SampleWorld promises, so a new file belongs at the
// place its key gives it.
SampleWorld BuildSampleWorld(uint32_t base) {
    SampleWorld sw;
    sw.world = base;
    sw.objectList = base + 1;
    sw.keyList = base + 2;
    for (uint32_t i = 0; i < 3; ++i) sw.objects[i] = base + 16 + i;

    WowDesc wow;
    wow.objectCount = 3;
    wow.name = "Sample";
    wow.keyListKey = sw.keyList;
    wow.objectListKey = sw.objectList;
    sw.files.push_back({sw.world, BuildWow(wow)});
    sw.files.push_back({sw.objectList, BuildObjectList(sw.objects)});
    const uint32_t keys[] = {0x10, 0x20, 0x30};
    sw.files.push_back({sw.keyList, BuildKeyList(keys)});

    GaoDesc mesh;
    // 0x1000 | 0x4000: the base part with a visual and nothing else optional.
    mesh.identity = 0x5000;
    mesh.visual.words = {1, 2};
    mesh.volume = {Vec3{-1, -1, -1}, {1, 1, 1}, {}, {}};
    sw.files.push_back({sw.objects[0], BuildGao(mesh)});

    GaoDesc scripted;
    // 0x2000 | 0x40: the extended part with script parameters, the twelfth of which holds the
    // first object's key.
    scripted.identity = 0x2040;
    scripted.scriptParams[11] = sw.objects[0];
    sw.files.push_back({sw.objects[1], BuildGao(scripted)});

    GaoDesc rich;
    rich.identity = 0x1000 | 0x4000 | 0x2000 | 0x400000 | 0x200000 | 0x20000000 | 0x40 | 0x10000 | 0x80000 | 0x100 |
                    0x2000000 | 0x10;
    rich.fatherKey = sw.objects[0];
    rich.localMatrix = Matrix::Translation(0, 0, 1);
    rich.visual.words = {7};
    rich.visual.textureKey = 0x99;
    rich.visual.textureEntries = {1};
    rich.visual.refObjectKey1 = sw.objects[0];
    // Written as matrices because identity has 0x200000 but not 0x1000000; attachedObjects would
    // be skipped here.
    rich.attachedMatrices = {Matrix::Translation(1, 0, 0)};
    rich.status = 0x20000000 | 0x100000;
    rich.extraFlags = 0x20;
    rich.eventTracksKey = 0x98;
    rich.lightKey = 0x97;
    rich.cobSetKey = 0x96;
    sw.files.push_back({sw.objects[2], BuildGao(rich)});
    return sw;
}

}  // namespace worldtools
