/*
 * Serialises collision and grid descriptions field by field into a ByteWriter; the order of the
 * calls is the file layout, so moving one changes the format. WriteZone and WriteName are shared
 * by zone definitions and zone sets, and Normal supplies face normals when a triangle cob brings
 * none. CobFromMesh prepares input for BuildCob. PackGrid cuts a grid into blocks, packs each with
 * EncodeBlock and returns the offsets that a GridDesc takes for BuildGri.
 */
#include "CollisionWriter.h"

#include <cmath>

#include "MeshWriter.h"

namespace coltools {

using worldtools::ByteWriter;

Bytes BuildGameMaterials(const std::vector<GameMaterialDesc>& materials, std::optional<uint32_t> countOverride) {
    ByteWriter w;
    w.U32(countOverride.value_or(static_cast<uint32_t>(materials.size())));
    // All ids come first and the records follow in the same order, so an id's position is also its
    // record's position.
    for (const GameMaterialDesc& m : materials) w.U32(m.id);
    for (const GameMaterialDesc& m : materials) {
        w.U32(m.flags);
        w.F32(m.valueA);
        w.F32(m.valueB);
        w.U8(m.contactType);
        w.U8(m.extra);
        w.U16(m.idWord);
    }
    return w.take();
}

namespace {

// The cross product of b - a and c - a scaled to length 1, so swapping two corners flips it:
// (0,0,0), (1,0,0), (0,1,0) give (0,0,1). A triangle without area keeps the zero vector instead of
// dividing by 0.
Vec3 Normal(const Vec3& a, const Vec3& b, const Vec3& c) {
    const Vec3 u{b.x - a.x, b.y - a.y, b.z - a.z}, v{c.x - a.x, c.y - a.y, c.z - a.z};
    Vec3 n{u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
    const float len = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (len > 0) n = {n.x / len, n.y / len, n.z / len};
    return n;
}

void WriteName(ByteWriter& w, const std::string& name) {
    w.U32(static_cast<uint32_t>(name.size()));
    // Both forms carry the length, but the characters and the zero byte after them go into the
    // archive form alone; the length does not count that zero.
    if (w.form() == Form::File) w.Bytes(std::span(reinterpret_cast<const uint8_t*>(name.data()), name.size()));
    w.FileZeros(1);
}

void WriteZone(ByteWriter& w, const ZoneDesc& z, bool setEncoding) {
    w.U8(z.flags);
    w.U8(z.shape);
    w.U8(z.byte2);
    w.U8(z.byte3);
    if (setEncoding) w.FileZeros(1);
    WriteName(w, z.name);
    // No count goes out with the floats, so the caller must supply as many as the shape needs.
    for (float f : z.data) w.F32(f);
}

}  // namespace

Bytes BuildCob(const CobDesc& d, Form form) {
    ByteWriter w(form);
    w.U32(d.materialsKey);
    w.U8(d.kind);
    w.U8(d.flags);
    if (d.kind == 5) {
        w.U32(d.pointCountOverride.value_or(static_cast<uint32_t>(d.points.size())));
        for (const Vec3& p : d.points) w.Vec(p);
        std::vector<Vec3> normals = d.normals;
        if (normals.empty()) {
            for (const CobElementDesc& e : d.elements) {
                for (const auto& t : e.triangles) {
                    // An index past the points stands for the origin, so a damaged triangle does
                    // not read outside the list.
                    const auto at = [&](uint16_t i) { return i < d.points.size() ? d.points[i] : Vec3{}; };
                    normals.push_back(Normal(at(t[0]), at(t[1]), at(t[2])));
                }
            }
        }
        w.U32(d.faceCountOverride.value_or(static_cast<uint32_t>(normals.size())));
        for (const Vec3& n : normals) w.Vec(n);
        w.U32(d.elementCountOverride.value_or(static_cast<uint32_t>(d.elements.size())));
        for (const CobElementDesc& e : d.elements) {
            w.U16(e.triangleCountOverride.value_or(static_cast<uint16_t>(e.triangles.size())));
            w.U16(e.reserved);
            w.U32(e.materialId);
            for (const auto& t : e.triangles) {
                for (uint16_t i : t) w.U16(i);
            }
        }
        // Without the marker the archive form has neither section.
        if (d.neighbours && (form == Form::Stream || d.marker)) {
            if (form == Form::File) w.U32(0xFFFEDCBAu);
            for (const auto& n : *d.neighbours) {
                for (uint16_t i : n) w.U16(i);
            }
            // The flag decides, not the list: with 0x08 set and no cells, a count of 0 is still
            // written.
            if (d.flags & 0x08) {
                w.U32(d.cellCountOverride.value_or(static_cast<uint32_t>(d.cells.size())));
                for (const CellDesc& c : d.cells) {
                    w.U32(static_cast<uint32_t>(c.lists.size()));
                    w.Vec(c.max);
                    w.Vec(c.min);
                    for (const CellListDesc& l : c.lists) {
                        w.U16(l.element);
                        w.U16(static_cast<uint16_t>(l.triangles.size()));
                        for (uint16_t t : l.triangles) w.U16(t);
                    }
                }
            }
        }
    } else {
        w.U32(d.materialId);
        for (float f : d.shape) w.F32(f);
    }
    // Line events close the cob whatever its kind, and the list is built without the form, so it
    // is the same in both.
    const Bytes events = universetools::BuildLineEventList(d.lineEvents);
    w.Bytes(events);
    return w.take();
}

// Normals stay empty, which makes BuildCob compute one per triangle from the corner order copied
// here.
CobDesc CobFromMesh(const meshtools::MeshDesc& mesh) {
    CobDesc d;
    d.kind = 5;
    for (const auto& p : mesh.points) d.points.push_back({p[0], p[1], p[2]});
    for (const meshtools::Element& e : mesh.elements) {
        CobElementDesc ce;
        ce.materialId = e.material;
        for (const meshtools::Triangle& t : e.triangles) ce.triangles.push_back(t.points);
        d.elements.push_back(std::move(ce));
    }
    return d;
}

Bytes BuildCobSet(const std::vector<uint32_t>& cobKeys, uint8_t enableMask, bool shortForm,
                  std::optional<uint8_t> countOverride) {
    ByteWriter w;
    if (shortForm) {
        w.U32(cobKeys.empty() ? kNoKey : cobKeys[0]);
        return w.take();
    }
    w.U8(countOverride.value_or(static_cast<uint8_t>(cobKeys.size())));
    w.U8(enableMask);
    w.U8(0);
    w.U8(0);
    for (uint32_t k : cobKeys) w.U32(k);
    return w.take();
}

Bytes BuildZoneDefinition(const ZoneDefinitionDesc& d, Form form) {
    ByteWriter w(form);
    w.U8(d.countOverride.value_or(static_cast<uint8_t>(d.zones.size())));
    w.U8(d.flags);
    w.FileZeros(2);
    w.Bytes(d.zdeToZone);
    for (const ZoneDesc& z : d.zones) WriteZone(w, z, false);
    return w.take();
}

Bytes BuildZoneSet(const ZoneSetDesc& d, Form form) {
    ByteWriter w(form);
    w.U32(d.definitionKey);
    if (d.shortForm) return w.take();
    const uint8_t slots = static_cast<uint8_t>(d.slots.size());
    const uint8_t own = static_cast<uint8_t>(d.ownZones.size());
    w.U8(slots);
    // Slots not covered by own zones: 5 slots with 2 own zones give 3. Own zones must not
    // outnumber slots, or the byte wraps.
    w.U8(d.sharedOverride.value_or(static_cast<uint8_t>(slots - own)));
    w.U8(own);
    w.U8(d.priority);
    w.Bytes(d.slots);
    for (const ZoneDesc& z : d.ownZones) WriteZone(w, z, true);
    w.U16(d.activeMask);
    w.U16(d.ownMask);
    w.FileZeros(2);
    w.U16(d.ignoreMask);
    w.U16(d.state);
    w.U8(d.scriptA);
    w.U8(d.scriptB);
    return w.take();
}

Bytes BuildGridList(const std::vector<GridListEntry>& entries) {
    ByteWriter w;
    for (const GridListEntry& e : entries) {
        w.U32(e.key);
        w.Text(e.extension, 4);
    }
    return w.take();
}

Bytes BuildGri(const GridDesc& d, Form form) {
    ByteWriter w(form);
    w.FileZeros(8);
    w.U32(d.blockDataKey);
    w.FileZeros(8);
    w.F32(d.height);
    w.F32(d.originX);
    w.F32(d.originY);
    w.F32(d.windowX);
    w.F32(d.windowY);
    w.U16(static_cast<uint16_t>(d.blocksX));
    w.U16(static_cast<uint16_t>(d.blocksY));
    w.U16(static_cast<uint16_t>(d.windowBlocksX));
    w.U16(static_cast<uint16_t>(d.windowBlocksY));
    w.U16(static_cast<uint16_t>(d.windowOriginX));
    w.U16(static_cast<uint16_t>(d.windowOriginY));
    w.U8(static_cast<uint8_t>(d.blockSize));
    w.FileZeros(7);
    const size_t n = d.offsetCountOverride.value_or(static_cast<uint32_t>(d.offsets.size()));
    // No count is written. The override can just shorten the list, since the loop also stops at
    // its real end.
    for (size_t i = 0; i < n && i < d.offsets.size(); ++i) w.U32(d.offsets[i]);
    return w.take();
}

// Run-length packs the cells. Bytes below 64 stand for themselves, which leaves 0x40, 0x80 and
// 0xC0 upwards free to open runs. Cells 0,0,0,0,0,7 become C5 00 07, and with the length word in
// front 07 00 00 00 C5 00 07.
Bytes EncodeBlock(const std::vector<uint8_t>& cells) {
    ByteWriter w;
    bool any = false;
    for (uint8_t c : cells) any |= c != 0;
    if (!any) return {};
    w.U32(0);
    for (size_t i = 0; i < cells.size();) {
        const uint8_t v = cells[i];
        size_t run = 1;
        while (i + run < cells.size() && cells[i + run] == v && run < 0xFFFF) ++run;
        if (run == 1 && v < 64) {
            w.U8(v);
        } else if (run >= 2 && run <= 63 && v <= 63) {
            w.U8(static_cast<uint8_t>(0xC0 | run));
            w.U8(v);
        } else if (run <= 255) {
            // Also takes a single cell of 64 or more, which could not be told from a code if
            // written bare: 200 becomes 80 01 C8.
            w.U8(0x80);
            w.U8(static_cast<uint8_t>(run));
            w.U8(v);
        } else {
            w.U8(0x40);
            w.U16(static_cast<uint16_t>(run));
            w.U8(v);
        }
        i += run;
    }
    Bytes out = w.take();
    const uint32_t length = static_cast<uint32_t>(out.size());
    for (int b = 0; b < 4; ++b) out[b] = static_cast<uint8_t>(length >> (8 * b));
    return out;
}

PackedGrid PackGrid(const std::vector<uint8_t>& cells, int width, int height, int blockSize) {
    PackedGrid g;
    // Whole blocks only: cells right of or below the last full block are dropped. blockSize must
    // not be 0.
    const int bx = width / blockSize, by = height / blockSize;
    for (int y = 0; y < by; ++y) {
        for (int x = 0; x < bx; ++x) {
            std::vector<uint8_t> block;
            for (int r = 0; r < blockSize; ++r) {
                for (int c = 0; c < blockSize; ++c) {
                    // Row r of block (x, y) starts x * blockSize cells into grid row y * blockSize
                    // + r. With width 16 and blocks of 8, block 1 of the top row has its second
                    // row at cell 24.
                    const size_t at = static_cast<size_t>((y * blockSize + r) * width + x * blockSize + c);
                    block.push_back(at < cells.size() ? cells[at] : 0);
                }
            }
            Bytes packed = EncodeBlock(block);
            if (packed.empty()) {
                g.offsets.push_back(0xFFFFFFFFu);
            } else {
                // Offsets count from the start of the block data and are taken before the append;
                // an empty block adds no bytes.
                g.offsets.push_back(static_cast<uint32_t>(g.data.size()));
                g.data.insert(g.data.end(), packed.begin(), packed.end());
            }
        }
    }
    return g;
}

}  // namespace coltools
