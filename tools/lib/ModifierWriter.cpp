/*
 * Serialises modifier descriptions into byte vectors, one builder per block type, each filling a
 * local ByteWriter and handing back its bytes. Field order is the format: the calls run in the
 * order a loader reads, and version or mode tests decide which fields appear. FileU32 and
 * FileZeros carry the parts that belong to the file form alone, so one function serves both forms.
 * BuildChain then joins finished blocks behind their type and flags words. Nothing is shared
 * between calls, so builders may run in any order, but all blocks of one chain need the same Form.
 */
#include "ModifierWriter.h"

namespace mdftools {

using worldtools::ByteWriter;

namespace {

// Writes the shape byte and then the floats with no count, so a reader has to derive their number
// from the shape. A zone whose data length does not suit its shape shifts everything after it.
void WriteZone(ByteWriter& w, const SoundZoneDesc& z) {
    w.U8(z.shape);
    for (float f : z.data) w.F32(f);
}

// Shared by the single, set and sound pendulum blocks, which embed this same layout, so a change
// here alters all three. It appends to the caller's writer and takes the file or stream form from
// it.
void WritePendulum(ByteWriter& w, const PendulumDesc& d) {
    w.U32(d.version);
    w.U32(d.flags);
    w.F32(d.pivotFollow);
    w.F32(d.timeScale);
    w.Vec(d.gravity);
    // An override changes only the stated count; the loop below still writes every limit. An
    // override of 0 counts as set, so it is written as 0.
    w.U32(d.limitCountOverride.value_or(static_cast<uint32_t>(d.limits.size())));
    for (const PendulumLimitDesc& l : d.limits) {
        w.Vec(l.a);
        w.Vec(l.b);
        // The fourth vector goes out before the third by letter: a, b, d, c. Sorting these calls
        // by name would swap two vectors without changing the block's size.
        w.Vec(l.d);
        w.Vec(l.c);
        // Each limit takes 68 bytes in a file, four 12-byte vectors and 20 zeros, but 48 in a
        // stream.
        w.FileZeros(20);
    }
    // The wind factor follows the limits and belongs to version 1 alone, so its offset depends on
    // how many limits came before it.
    if (d.version == 1) w.F32(d.windFactor);
}

}  // namespace

// Blocks are copied as they stand, with no length in front, so a reader finds the next record only
// by parsing the current block to its exact end. One byte too many or too few in a block breaks
// every record behind it.
std::vector<uint8_t> BuildChain(std::span<const Record> records, bool end) {
    ByteWriter w;
    for (const Record& r : records) {
        w.U32(r.type);
        w.U32(r.flags);
        w.Bytes(r.block);
    }
    // The end word sits where the next record's type would be, which is why 0xFFFFFFFF cannot
    // serve as a type id.
    if (end) w.U32(0xFFFFFFFFu);
    return w.take();
}

std::vector<uint8_t> VertexBoneLinkBlock(const VertexBoneLinkDesc& d, Form form) {
    ByteWriter w(form);
    // A file block opens with a zero word that a stream lacks, so in a stream the source key comes
    // first. Many blocks below start in the same way.
    w.FileU32(0);
    w.U32(d.sourceKey);
    w.U32(d.countOverride.value_or(static_cast<uint32_t>(d.links.size())));
    // Pairs go out target first, then source. The link {1, 2} becomes the words 1 and 2, meaning
    // target 1 and source 2.
    for (auto [target, source] : d.links) {
        w.U32(target);
        w.U32(source);
    }
    return w.take();
}

// Seven words, 28 bytes, which is also the default of sizeWord. The size is written as given and
// not computed, so a caller can state another one while the layout stays the same.
std::vector<uint8_t> VertexWaveBlock(const VertexWaveDesc& d) {
    ByteWriter w;
    w.U32(d.sizeWord);
    w.U32(d.flags);
    w.F32(d.phase);
    w.F32(d.amplitude);
    w.F32(d.frequency);
    w.F32(d.speed);
    // The cast keeps the bit pattern, so an elementId of -1 is written as 0xFFFFFFFF.
    w.U32(static_cast<uint32_t>(d.elementId));
    return w.take();
}

// In stream form the result is an empty vector, and a record holding it consists of its type and
// flags words only.
std::vector<uint8_t> EmptyBlock(Form form) {
    ByteWriter w(form);
    w.FileU32(0);
    return w.take();
}

std::vector<uint8_t> TwoBoneIKBlock(const TwoBoneIKDesc& d) {
    ByteWriter w;
    // This leading zero is written with U32 and not FileU32, and the function takes no Form, so
    // the word is part of every block it builds.
    w.U32(0);
    w.U32(d.root);
    w.U32(d.end);
    w.F32(d.length1);
    w.F32(d.length2);
    // The third index comes after both lengths and not beside root and end, so the written order
    // differs from the order of the struct's members.
    w.U32(d.third);
    w.U32(d.flags);
    return w.take();
}

std::vector<uint8_t> TwoBoneIKLimitedBlock(const TwoBoneIKLimitedDesc& d) {
    ByteWriter w;
    w.U32(0);
    w.U32(0);
    w.U32(d.word);
    w.F32(d.limit);
    return w.take();
}

std::vector<uint8_t> ShadowBlock(const ShadowDesc& d, Form form) {
    ByteWriter w(form);
    w.FileU32(0);
    w.U32(d.flags);
    w.U32(d.textureKey);
    w.F32(d.p1);
    w.F32(d.p2);
    w.U32(0x1234);  // a texture index, replaced at load
    // Eight bytes for files only. Together with the three zeros at the end and the leading word,
    // they make a file block 15 bytes longer than its stream twin.
    w.FileZeros(8);
    w.F32(d.p3);
    w.U32(d.p4);
    w.U32(d.p5);
    w.Vec(d.p6);
    w.F32(d.p7);
    w.F32(d.p8);
    w.U8(d.p9);
    // Pads the single byte before it to a full word in files. A stream ends right after that byte,
    // so its length is not a multiple of four.
    w.FileZeros(3);
    return w.take();
}

std::vector<uint8_t> CameraLockBlock(const CameraLockDesc& d) {
    ByteWriter w;
    w.U32(d.sizeWord);
    w.U32(d.mode);
    w.F32(d.distance);
    // The size word selects the layout. With 28 all seven words are written; another value such as
    // 24 drops the group index and gives six words; 4 also drops the two last floats and leaves
    // four words, 16 bytes.
    if (d.sizeWord == 28) w.U32(static_cast<uint32_t>(d.groupIndex));
    w.U32(d.targetKey);
    if (d.sizeWord != 4) {
        w.F32(d.value2);
        w.F32(d.value3);
    }
    return w.take();
}

// Fills each run of words with its own number, 1 to 7, so a misplaced read shows which run it
// landed in. Odd runs exist in both forms and even runs in files only. A file block has 32 words
// and 64 zero bytes, 192 bytes in all; a stream block has 27 words, 108 bytes.
std::vector<uint8_t> SoundGenBlock(uint32_t version, Form form) {
    ByteWriter w(form);
    w.U32(version);
    for (int i = 0; i < 6; ++i) w.U32(1);
    w.FileU32(2);
    for (int i = 0; i < 4; ++i) w.U32(3);
    w.FileU32(4);
    w.FileU32(4);
    for (int i = 0; i < 2; ++i) w.U32(5);
    w.FileU32(6);
    w.FileU32(6);
    for (int i = 0; i < 14; ++i) w.U32(7);
    w.FileZeros(64);
    return w.take();
}

std::vector<uint8_t> MirrorBlock(const MirrorDesc& d, Form form) {
    ByteWriter w(form);
    w.FileU32(0);
    w.U32(d.flags);
    w.F32(d.plane);
    return w.take();
}

std::vector<uint8_t> LazyOrientationBlock(const LazyOrientationDesc& d, Form form) {
    ByteWriter w(form);
    w.FileU32(0);
    w.U32(d.spare1);
    w.Vec(d.rates);
    w.U32(d.spare2);
    return w.take();
}

std::vector<uint8_t> BoneChainLagBlock(const BoneChainLagDesc& d, Form form) {
    ByteWriter w(form);
    w.FileU32(0);
    w.U32(d.count);
    w.F32(d.turnRate);
    w.F32(d.stretchRate);
    w.F32(d.turnStep);
    // All 20 indexes are written whatever count says, so the block has a fixed size. With a count
    // of 3 the other 17 entries are still there.
    for (uint32_t i : d.indices) w.U32(i);
    return w.take();
}

// Builds the body in a writer of its own first, because the size word in front of it can only be
// known once the body is complete.
std::vector<uint8_t> SoundEventsBlock(const SoundEventsDesc& d) {
    ByteWriter body;
    if (d.version < 1 || d.version > 3) {
        // A version outside 1 to 3 has no layout here, so the caller's bytes become the body
        // unchanged. The size word still covers them, which lets a reader step over such a block.
        body.Bytes(d.unknownBody);
    } else {
        body.U32(d.flags);
        // Both event lists share this writer. Version 1 stores bare ids, so an entry takes 4 bytes
        // there and 8 in versions 2 and 3, where the family follows the id.
        auto list = [&](const std::vector<std::pair<uint32_t, uint32_t>>& l, std::optional<uint32_t> count) {
            body.U32(count.value_or(static_cast<uint32_t>(l.size())));
            for (auto [id, family] : l) {
                body.U32(id);
                if (d.version != 1) body.U32(family);
            }
        };
        list(d.enter, d.enterCountOverride);
        list(d.exit, std::nullopt);
        // The zero gap between lists and zones depends on the version: 16 bytes in version 2, 8 in
        // version 1 and none in version 3.
        if (d.version == 2) body.Zeros(16);
        if (d.version == 1) body.Zeros(8);
        WriteZone(body, d.enterZone);
        // Versions 1 and 2 write the exit zone unconditionally. Version 3 writes it only if there
        // are exit events and flag 0x10 is clear, so an empty exit list or that flag ends the body
        // after the enter zone.
        if (d.version < 3 || (!d.exit.empty() && !(d.flags & 0x10))) WriteZone(body, d.exitZone);
    }
    ByteWriter w;
    // The size counts the body alone, without this word or the version. The defaults give 28 bytes
    // of flags and lists, 17 for the sphere zone and 25 for the box zone, so 70 is written and the
    // block is 78 bytes long.
    w.U32(d.sizeOverride.value_or(static_cast<uint32_t>(body.data().size())));
    w.U32(d.version);
    w.Bytes(body.data());
    return w.take();
}

std::vector<uint8_t> ParamBlock16Block(const ParamBlock16Desc& d, Form form) {
    ByteWriter w(form);
    w.U32(d.version);
    // Only version 256 has a body: nine words, then 256 zero bytes in files. For any other value
    // the block is just the version word.
    if (d.version == 256) {
        for (uint32_t v : d.words) w.U32(v);
        w.FileZeros(256);
    }
    return w.take();
}

std::vector<uint8_t> InertialFollowBlock(const InertialFollowDesc& d, Form form) {
    ByteWriter w(form);
    w.FileU32(0);
    w.U32(d.version);
    // Version 0 stops after its number. Other versions share the body, and version 2 alone appends
    // the wind factor.
    if (d.version != 0) {
        w.F32(d.stiffness);
        w.F32(d.damping);
        w.Vec(d.boxMin);
        w.Vec(d.boxMax);
        w.Vec(d.gravity);
        if (d.version == 2) w.F32(d.windFactor);
    }
    return w.take();
}

std::vector<uint8_t> PendulumBlock(const PendulumDesc& d, Form form) {
    ByteWriter w(form);
    WritePendulum(w, d);
    return w.take();
}

std::vector<uint8_t> PendulumSetBlock(const PendulumSetDesc& d, Form form) {
    ByteWriter w(form);
    w.U32(d.version);
    // A version other than 1 has no body, so the elements are dropped and not even their count is
    // written.
    if (d.version != 1) return w.take();
    w.U32(static_cast<uint32_t>(d.elements.size()));
    w.F32(d.spare);
    for (const PendulumSetElementDesc& e : d.elements) {
        w.U32(e.matrixIndex);
        w.Mat(e.rest);
        // Each element embeds a whole pendulum with its own version and limits, so elements may
        // differ in length and cannot be indexed by a fixed stride.
        WritePendulum(w, e.pendulum);
    }
    return w.take();
}

std::vector<uint8_t> SoundPendulumBlock(const SoundPendulumDesc& d, Form form) {
    ByteWriter w(form);
    w.U32(d.version);
    // Versions 0 to 2 have a body and higher ones end here. Version 2 puts the sound id and
    // threshold in front of the three floats that all of them share.
    if (d.version > 2) return w.take();
    if (d.version == 2) {
        w.U32(static_cast<uint32_t>(d.soundId));
        w.F32(d.threshold);
    }
    w.F32(d.radius2);
    w.F32(d.strength);
    w.F32(d.lift);
    w.U32(static_cast<uint32_t>(d.elements.size()));
    for (const SoundPendulumElementDesc& e : d.elements) {
        w.Mat(e.a);
        w.Mat(e.c);
        WritePendulum(w, e.pendulum);
    }
    return w.take();
}

std::vector<uint8_t> LightShaftsBlock(const LightShaftsDesc& d, Form form) {
    ByteWriter w(form);
    w.U32(d.version);
    if (d.version != 0) {
        w.U32(d.flags);
        w.U32(d.mode);
        switch (d.mode) {
            case 0:
            case 2:
            case 5:
                w.U32(static_cast<uint32_t>(d.countU));
                w.U32(static_cast<uint32_t>(d.countV));
                break;
            case 1:
                // Mode 1 stores the two counts in reverse order, V before U. With the defaults,
                // modes 0, 2 and 5 write 2, 3 and mode 1 writes 3, 2.
                w.U32(static_cast<uint32_t>(d.countV));
                w.U32(static_cast<uint32_t>(d.countU));
                break;
            case 3:
                w.FileU32(0);
                w.U32(static_cast<uint32_t>(d.rays.size()));
                for (const auto& [start, dir] : d.rays) {
                    w.Vec(start);
                    w.Vec(dir);
                }
                break;
            case 4:
                // The 16-bit value is written without padding, so what follows in a mode 4 block
                // is not aligned to words. The default -2 goes out as 0xFFFE.
                w.U16(static_cast<uint16_t>(d.mode4Value));
                w.FileU32(0);
                w.U32(d.sourceKey);
                // Above version 2 the source flags take two bytes in both forms. Older versions
                // have one zero byte here in files and nothing in streams, hence the explicit test
                // of form.
                if (d.version > 2) {
                    w.U16(d.sourceFlags);
                } else if (form == Form::File) {
                    w.U8(0);
                }
                w.FileU32(0);
                if (d.version > 5) w.U16(d.sourceBone);
                w.U32(static_cast<uint32_t>(d.skin.size()));
                for (const auto& s : d.skin) {
                    if (d.version > 6) {
                        w.Vec(s.point);
                        w.Bytes(s.bones);
                        w.Bytes(s.weights);
                    } else {
                        // Up to version 6 a skin entry has no contents, only a zero word in files.
                        // In a stream such entries add nothing, though the count before them still
                        // states their number.
                        w.FileU32(0);
                    }
                }
                break;
            default:
                break;
        }
        // This tail of 13 floats, three colours and the material key is common to all modes. An
        // unknown mode writes no mode fields but still gets the tail.
        for (float f : d.values) w.F32(f);
        for (uint32_t c : d.colours) w.U32(c);
        w.U32(d.materialKey);
    }
    // Stands outside the version test above, yet version 0 and version 1 both skip it, so the id
    // ends blocks from version 2 on.
    if (d.version > 1) w.U32(d.id);
    return w.take();
}

std::vector<uint8_t> NoiseWobbleBlock(const NoiseWobbleDesc& d) {
    ByteWriter w;
    w.U32(0);
    w.Vec(d.min);
    w.Vec(d.max);
    w.Vec(d.speed);
    return w.take();
}

std::vector<uint8_t> WindFieldBlock(const WindFieldDesc& d) {
    ByteWriter w;
    w.U32(d.present);
    // A non-zero word ends the block at once, the reverse of the visibility volume's test, where
    // zero does.
    if (d.present != 0) return w.take();
    w.U32(0);
    for (float f : {d.minStrength, d.maxStrength, d.levelRandomness, d.bias, d.jitter, d.strengthFrequency,
                    d.halfWidth, d.halfDepth, d.noiseAmplitude, d.noiseFrequency}) {
        w.F32(f);
    }
    return w.take();
}

std::vector<uint8_t> ParticleEmitterBlock(const ParticleEmitterDesc& d) {
    ByteWriter w;
    w.U32(0);
    w.U32(d.spare);
    w.U32(d.flags);
    w.U32(d.objectKey);
    return w.take();
}

std::vector<uint8_t> GlowHaloBlock(const GlowHaloDesc& d) {
    ByteWriter w;
    w.U32(d.version);
    w.F32(d.value);
    // Versions up to 2 hold two extra zero words, one on each side of size. That makes 48 bytes
    // against 40 in version 3.
    if (d.version <= 2) w.U32(0);
    w.F32(d.size);
    if (d.version <= 2) w.U32(0);
    w.F32(d.push);
    w.Vec(d.offset);
    w.F32(d.minIntensity);
    w.F32(d.maxIntensity);
    w.U32(d.materialKey);
    return w.take();
}

std::vector<uint8_t> VoiceBankBlock(const VoiceBankDesc& d) {
    ByteWriter w;
    w.U32(0);
    w.U32(d.bank);
    w.U32(d.countOverride.value_or(static_cast<uint32_t>(d.events.size())));
    for (uint32_t e : d.events) w.U32(e);
    return w.take();
}

std::vector<uint8_t> VisibilityVolumeBlock(const VisibilityVolumeDesc& d) {
    ByteWriter w;
    w.U32(d.present);
    if (d.present == 0) return w.take();
    w.U32(d.kind);
    w.U32(d.keyA);
    w.U32(d.keyB);
    w.U32(d.flags);
    return w.take();
}

}  // namespace mdftools

namespace mdftools {

// Defaults suffice for nearly all types. Only the light shafts, set to mode 3 with one ray, and
// the bone links, given one pair, are filled in, as their defaults hold an empty list or another
// mode. Each id from 0 to 36 equals the record's position, so a new type has to go at its own
// index.
std::vector<Record> EveryTypeRecords(Form form) {
    LightShaftsDesc shafts;
    shafts.mode = 3;
    shafts.rays = {{{1, 0, 0}, {0, 0, 1}}};
    VertexBoneLinkDesc links;
    links.links = {{1, 2}};
    return {
        {0, 0, VertexBoneLinkBlock(links, form)},
        {1, 0, VertexWaveBlock({})},
        {2, 0, EmptyBlock(form)},
        {3, 0, TwoBoneIKBlock({})},
        {4, 0, MorphBlock({}, form)},
        {5, 0, EmptyBlock(form)},
        {6, 0, ShadowBlock({}, form)},
        {7, 0, CameraLockBlock({})},
        {8, 0, SoundGenBlock(266, form)},
        {9, 0, MotionTrailBlock({}, form)},
        {10, 0, ObjectChainBlock({}, form)},
        {11, 0, SurfaceSpritesBlock({})},
        {12, 0, MirrorBlock({}, form)},
        {13, 0, LazyOrientationBlock({}, form)},
        {14, 0, BoneChainLagBlock({}, form)},
        {15, 0, SoundEventsBlock({})},
        {16, 0, ParamBlock16Block({}, form)},
        {17, 0, RippleTextureBlock({})},
        {18, 0, PointDynamicsBlock({}, form)},
        {19, 0, InertialFollowBlock({}, form)},
        {20, 0, Rope2DBlock({})},
        {21, 0, WaterRipplesBlock({})},
        {22, 0, PendulumBlock({}, form)},
        {23, 0, LightShaftsBlock(shafts, form)},
        {24, 0, WaterDisturberBlock({})},
        {25, 0, TwoBoneIKLimitedBlock({})},
        {26, 0, NoiseWobbleBlock({})},
        {27, 0, WindFieldBlock({})},
        {28, 0, PaletteFxBlock({}, form)},
        {29, 0, SpringSurfaceBlock({}, form)},
        {30, 0, ParticleEmitterBlock({})},
        {31, 0, ScriptedPoseBlock({})},
        {32, 0, GlowHaloBlock({})},
        {33, 0, PendulumSetBlock({}, form)},
        {34, 0, SoundPendulumBlock({}, form)},
        {35, 0, VoiceBankBlock({})},
        {36, 0, VisibilityVolumeBlock({})},
    };
}

std::vector<uint8_t> BuildNetwork(uint32_t rootKey, uint32_t word) {
    ByteWriter w;
    w.U32(rootKey);
    w.U32(word);
    return w.take();
}

std::vector<uint8_t> BuildWaypointLinks(const std::vector<WaypointEntryDesc>& entries,
                                        std::optional<uint32_t> countOverride) {
    ByteWriter w;
    w.U32(countOverride.value_or(static_cast<uint32_t>(entries.size())));
    // Entries and links are packed with no padding. A link takes 2 + 4 + 1 + 2 = 9 bytes, so later
    // fields soon stop being aligned to words.
    for (const WaypointEntryDesc& e : entries) {
        w.U32(e.networkKey);
        w.U32(e.linkCountOverride.value_or(static_cast<uint32_t>(e.links.size())));
        for (const LinkDesc& l : e.links) {
            w.U16(l.flags);
            w.U32(l.targetKey);
            w.U8(l.byte);
            w.U16(l.value);
        }
    }
    return w.take();
}

std::vector<uint8_t> BuildNetworkList(std::span<const uint32_t> keys, Form form) {
    ByteWriter w(form);
    for (uint32_t k : keys) {
        w.U32(k);
        w.FileU32(0);
    }
    return w.take();
}

}  // namespace mdftools

namespace mdftools {

std::vector<uint8_t> MorphBlock(const MorphDesc& d, Form form) {
    ByteWriter w(form);
    w.U32(d.mode);
    w.U32(d.spare);
    w.U32(d.vertexCount);
    w.U32(d.targetCountOverride.value_or(static_cast<uint32_t>(d.targets.size())));
    w.U32(static_cast<uint32_t>(d.channels.size()));
    // Modes 2 and 3 carry sweep and softness, and mode 3 adds four floats for period and noise.
    // Other modes go straight on to the targets.
    if (d.mode == 2 || d.mode == 3) {
        w.F32(d.sweep);
        w.F32(d.softness);
    }
    if (d.mode == 3) {
        for (float f : {d.minPeriod, d.maxPeriod, d.noiseFrequency, d.noiseAmount}) w.F32(f);
    }
    for (const MorphDesc::Target& t : d.targets) {
        // The one count here is that of the indexes, but the offsets are written by their own
        // length. Both vectors of a target must be equally long, or the reader loses its place.
        w.U32(static_cast<uint32_t>(t.indices.size()));
        w.FileZeros(64);
        for (uint32_t i : t.indices) w.U32(i);
        for (const Vec3& v : t.offsets) w.Vec(v);
    }
    for (const MorphDesc::Channel& c : d.channels) {
        w.U32(static_cast<uint32_t>(c.targets.size()));
        w.F32(c.weight);
        w.F32(c.position);
        w.FileZeros(64);
        for (uint32_t t : c.targets) w.U32(t);
    }
    return w.take();
}

std::vector<uint8_t> MotionTrailBlock(const MotionTrailDesc& d, Form form) {
    ByteWriter w(form);
    w.FileU32(0);
    w.U32(d.version);
    w.U32(d.flags);
    w.U32(static_cast<uint32_t>(d.lines.size()));
    for (auto [index, width] : d.lines) {
        w.U32(index);
        w.F32(width);
    }
    w.U32(d.materialKey);
    // Each version adds one field at the end, so version 2, for example, ends with axis type and
    // period. Version 0 ends with the material key.
    if (d.version >= 1) w.U32(d.axisType);
    if (d.version >= 2) w.F32(d.period);
    if (d.version >= 3) w.U32(d.id);
    if (d.version >= 4) w.Vec(d.offset);
    return w.take();
}

std::vector<uint8_t> ObjectChainBlock(const ObjectChainDesc& d, Form form) {
    ByteWriter w(form);
    w.FileU32(0);
    w.U32(d.version);
    if (d.version == 0) return w.take();
    w.F32(d.linkLength);
    // Version 1 has a single float for gravity, and the z component fills it; x and y are lost.
    // From version 2 on the whole vector is written.
    if (d.version == 1)
        w.F32(d.gravity.z);
    else
        w.Vec(d.gravity);
    for (float f : {d.paramC, d.floor, d.paramB, d.paramA}) w.F32(f);
    w.U32(d.flags);
    w.U32(d.linkCount);
    w.U32(static_cast<uint32_t>(d.headIndex));
    // The table has exactly 50 entries. Given indexes come first and the gaps hold 49 - i, so
    // three given indexes are followed by 46, 45 and so on down to 0. Indexes beyond the fiftieth
    // are ignored.
    for (uint32_t i = 0; i < 50; ++i) w.U32(i < d.indices.size() ? d.indices[i] : 49 - i);
    return w.take();
}

std::vector<uint8_t> SurfaceSpritesBlock(const SurfaceSpritesDesc& d) {
    ByteWriter w;
    const uint32_t v = d.version;
    w.U32(0);
    w.U32(v);
    w.F32(d.sizeScale);
    w.F32(d.valueScale);
    w.U32(0);
    // The steps from here on add up: a version gets its own fields and those of all lower ones.
    // Version 0 is 20 bytes long and version 10 is 188.
    if (v >= 1) {
        w.F32(0.1f);
        w.F32(0.2f);
        w.U32(3);
    }
    if (v >= 2) w.U32(0xF0);
    if (v >= 3) w.F32(0.3f);
    if (v >= 4) w.Zeros(32);
    if (v >= 5) {
        for (uint32_t i = 0; i < 4; ++i) {
            w.U32(i);
            w.F32(2.0f);
            w.F32(0.5f);
            w.F32(3.0f);
        }
    }
    if (v >= 6) w.F32(0.5f);
    if (v >= 7) w.U32(0x5);
    if (v >= 8) w.F32(0.25f);
    if (v >= 9) {
        w.F32(0.1f);
        w.F32(0.9f);
        w.U32(1);
        for (int i = 0; i < 4; ++i) w.F32(0.5f);
    }
    if (v >= 10) {
        for (int i = 0; i < 3; ++i) w.F32(4.0f);
    }
    return w.take();
}

std::vector<uint8_t> RippleTextureBlock(const RippleTextureDesc& d) {
    ByteWriter w;
    w.U32(0);
    w.U32(d.mask ? 1 : 0);
    // Without a mask the block ends after two words, and both tables are left out, counts
    // included.
    if (!d.mask) return w.take();
    w.U32(d.rowCountOverride.value_or(static_cast<uint32_t>(d.rows.size())));
    w.Bytes(d.rows);
    w.U32(static_cast<uint32_t>(d.columns.size()));
    w.Bytes(d.columns);
    return w.take();
}

// Builds a block mostly from fixed values, with the description choosing version, counts and
// springs. PointDynamicsBodyBlock writes the version 3 layout from real data, so a change of
// layout has to be made in both.
std::vector<uint8_t> PointDynamicsBlock(const PointDynamicsDesc& d, Form form) {
    ByteWriter w(form);
    w.FileU32(0);
    w.U32(d.version);
    if (d.version == 0) return w.take();
    // Only version 3 itself has the flags word, while the two floats further down appear from
    // version 2 on.
    if (d.version == 3) w.U32(d.flags);
    w.U32(4);
    w.U32(3);
    w.U32(d.pointCountOverride.value_or(d.points));
    w.U32(static_cast<uint32_t>(d.springs.size()));
    w.U32(d.planes);
    w.Vec({0, 0, -7});
    w.F32(0.25f);
    w.Vec({1, 1, 1});
    w.Vec({2, 2, 2});
    for (int i = 0; i < 4; ++i) w.F32(0.5f);
    if (d.version >= 2) {
        w.F32(0.1f);
        w.F32(0.2f);
    }
    // Runs over points and not over the override, so a false count leaves the data as it is. Point
    // 0 gets flag 1, and point i gets index i + 10, which makes the index differ from the point's
    // position.
    for (uint32_t i = 0; i < d.points; ++i) {
        w.U32(i == 0 ? 1 : 0);
        w.U32(i + 10);
        w.F32(0.5f);
        w.F32(static_cast<float>(i));
    }
    for (auto [a, b] : d.springs) {
        w.U32(a);
        w.U32(b);
        w.F32(1.5f);
    }
    for (uint32_t i = 0; i < d.planes; ++i) {
        w.Vec({0, 0, 1});
        w.F32(-2.0f);
    }
    return w.take();
}

std::vector<uint8_t> PointDynamicsBodyBlock(const PointDynamicsBody& d, Form form) {
    ByteWriter w(form);
    w.FileU32(0);
    w.U32(3);
    w.U32(d.flags);
    w.U32(d.iterations);
    w.U32(d.passes);
    w.U32(static_cast<uint32_t>(d.points.size()));
    w.U32(static_cast<uint32_t>(d.springs.size()));
    w.U32(static_cast<uint32_t>(d.planes.size()));
    w.Vec(d.gravity);
    w.F32(d.smoothing);
    w.Vec(d.windLow);
    w.Vec(d.windHigh);
    for (float v : {d.noiseScaleU, d.noiseScaleV, d.noiseSpeedU, d.noiseSpeedV, d.restingFriction, d.slidingFriction})
        w.F32(v);
    for (const PointDynamicsPoint& p : d.points) {
        w.U32(p.flags);
        w.U32(p.index);
        w.F32(p.noiseU);
        w.F32(p.noiseV);
    }
    for (const PointDynamicsSpring& s : d.springs) {
        w.U32(s.a);
        w.U32(s.b);
        w.F32(s.rest);
    }
    for (const PointDynamicsPlane& p : d.planes) {
        w.Vec(p.normal);
        w.F32(p.d);
    }
    return w.take();
}

std::vector<uint8_t> Rope2DBlock(const Rope2DDesc& d) {
    ByteWriter w;
    const uint32_t v = d.version;
    w.U32(v);
    // The newest fields come first here: version 4 puts two floats in front of those of version 3,
    // and so on down. Version 0 is the version word alone.
    if (v >= 4) {
        w.F32(d.amplitude);
        w.F32(d.period);
    }
    if (v >= 3) {
        w.F32(d.damping);
        w.F32(d.spring);
    }
    if (v >= 2) {
        w.F32(11.0f);
        w.F32(0.75f);
    }
    if (v >= 1) {
        w.F32(d.segmentLength);
        w.Vec(d.acceleration);
        w.F32(0.0f);
        w.F32(0.0f);
        w.U32(d.flags);
        w.U32(d.countOverride.value_or(static_cast<uint32_t>(d.segments.size())));
        for (auto [kind, index] : d.segments) {
            w.U32(kind);
            // Kind 8 has no index word. The default segments therefore take 2 + 1 + 2 = 5 words,
            // and a reader has to look at each kind to find the next segment.
            if (kind != 8) w.U32(index);
        }
    }
    return w.take();
}

std::vector<uint8_t> PaletteFxBlock(const PaletteFxDesc& d, Form form) {
    ByteWriter w(form);
    const uint32_t v = d.version;
    w.U32(v);
    w.U32(d.key);
    w.U32(d.mode);
    if (d.mode == 0) {
        w.U32(d.options);
        w.F32(d.mainDuration);
        if (v > 2) w.F32(d.endDuration);
        // Exists in versions 4 to 7 and in files only, so a stream of those versions has the first
        // particle word directly after the end duration.
        if (v > 3 && v <= 7 && form == Form::File) w.F32(d.dropped);
        w.U32(d.particles[0]);
        if (v > 4) w.U32(d.particles[1]);
        if (v > 0) w.U32(d.particles[2]);
        if (v > 5) {
            w.F32(d.paletteFade);
            w.F32(d.paletteHold);
            w.F32(d.spare);
        }
        if (v > 6) {
            w.F32(d.softness);
            w.U32(d.tint);
        }
        if (v > 7) {
            for (float f : {d.glowSpeed, d.glowAmplitude, d.paletteRatio, d.fadeOut, d.fadeIn}) w.F32(f);
        }
        // Versions below 10 have no sub-material or tracks and end here.
        if (v < 10) return w.take();
        w.U32(static_cast<uint32_t>(d.subMaterial));
        if (v >= 17) w.U32(static_cast<uint32_t>(d.subMaterial2));
        if (v > 10) w.U32(d.startTrack);
        w.U32(d.trackCountOverride.value_or(static_cast<uint32_t>(d.tracks.size())));
        // Start values, end values and successors all use this width. A track takes 32 bytes in
        // version 10, 33 in version 13 with the mask, 69 in version 14 and 77 from version 15 on
        // with its end time and length.
        const size_t k = v < 14 ? 3 : 7;
        for (const PaletteFxTrackDesc& t : d.tracks) {
            w.F32(t.startTime);
            for (size_t i = 0; i < k; ++i) w.F32(t.start[i]);
            for (size_t i = 0; i < k; ++i) w.F32(t.end[i]);
            w.U8(t.unused);
            for (size_t i = 0; i < k; ++i) w.U8(t.next[i]);
            if (v > 12) w.U8(t.mask);
            if (v > 14) {
                w.F32(t.endTime);
                w.F32(t.length);
            }
        }
        if (v > 11) w.U32(d.trackTimeOffset);
        if (v >= 16) w.U32(d.target);
    } else if (d.mode == 1) {
        for (int i = 0; i < 3; ++i) w.U32(d.emitters[i]);
        w.F32(d.hideDelay);
        if (v > 8) {
            for (int i = 0; i < 3; ++i) w.Vec(d.offsets[i]);
        }
        // The fourth emitter came with its offset as a pair behind the first three offsets, so the
        // emitter words are not contiguous from version 10 on.
        if (v >= 10) {
            w.U32(d.emitters[3]);
            w.Vec(d.offsets[3]);
        }
    } else if (d.mode == 2) {
        w.Vec(d.vector);
        w.F32(d.value);
    } else if (d.mode == 3) {
        w.U32(d.baseColor);
        w.U32(static_cast<uint32_t>(d.subMaterial));
    }
    return w.take();
}

std::vector<uint8_t> WaterRipplesBlock(const WaterRipplesDesc& d) {
    ByteWriter w;
    w.U32(d.version);
    w.Mat(Matrix::Translation(0, 0, 2));
    w.F32(d.damping);
    w.F32(4.0f);
    w.F32(2.0f);
    w.F32(0.5f);
    w.F32(-0.5f);
    w.U32(d.drops);
    w.U32(123);
    w.F32(d.near);
    w.F32(d.farDamping);
    w.U32(1);
    w.F32(d.far);
    if (d.version >= 4) w.U32(77);
    return w.take();
}

std::vector<uint8_t> WaterDisturberBlock(const WaterDisturberDesc& d) {
    ByteWriter w;
    w.U32(d.version);
    w.U32(0);
    if (d.version < 2) return w.take();
    w.U32(d.randomMode);
    w.F32(d.range);
    w.F32(d.period);
    // Writes 1, 2, 0, 4, 5, 0, 7, 8, 0, 10: ten words that name their own position, with zeros at
    // indexes 2, 5 and 8.
    for (uint32_t i = 0; i < 10; ++i) w.U32((i == 2 || i == 5 || i == 8) ? 0 : i + 1);
    return w.take();
}

std::vector<uint8_t> SpringSurfaceBlock(const SpringSurfaceDesc& d, Form form) {
    ByteWriter w(form);
    w.U32(d.version);
    if (d.version != 0) return w.take();
    w.U32(d.flags);
    w.U32(static_cast<uint32_t>(d.rest.size()));
    w.F32(d.segment);
    w.F32(d.weight);
    w.F32(d.wind);
    w.Vec(d.gravity);
    for (const Vec3& v : d.rest) w.Vec(v);
    w.FileU32(0);
    // The mesh list comes first, then the collision list, each behind its own count. An entry is
    // one byte and one float, 5 bytes without padding.
    for (const auto* list : {&d.meshWeights, &d.collisionWeights}) {
        w.U32(static_cast<uint32_t>(list->size()));
        for (auto [point, blend] : *list) {
            w.U8(point);
            w.F32(blend);
        }
    }
    return w.take();
}

std::vector<uint8_t> ScriptedPoseBlock(const ScriptedPoseDesc& d) {
    ByteWriter w;
    w.U32(1);
    for (uint32_t k : d.slots) w.U32(k);
    // The count is signed in the description, so an override of -1 is written as 0xFFFFFFFF. The
    // entries below are written regardless.
    w.U32(static_cast<uint32_t>(d.countOverride.value_or(static_cast<int32_t>(d.entries.size()))));
    for (auto [slot, active] : d.entries) {
        // The slot number doubles as the x translation, so slot 3 gets a matrix moved by 3 along x
        // and each matrix can be matched to its entry.
        w.Mat(Matrix::Translation(static_cast<float>(slot), 0, 0));
        w.U32(static_cast<uint32_t>(slot));
        w.U32(static_cast<uint32_t>(active));
    }
    return w.take();
}

}  // namespace mdftools
