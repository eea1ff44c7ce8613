/*
 * Pairs plain description structs with functions that turn each into a block. A caller fills in or
 * defaults a description, passes it to its function, puts the resulting bytes into a Record with
 * the type id, and gives the records to BuildChain. Functions that take a Form write differently
 * for files and streams; those without one have a single layout. The optional override members
 * replace a stored count or size without touching the data behind it, which yields blocks whose
 * numbers disagree with their contents. Network files have builders of their own, outside the
 * chain.
 */
#pragma once
// Writers of modifier chains as game-object files carry them: each type's
// data block in every version its loader reads, in the archive form or the
// speed-mode stream form (fields streams leave out are not written), and
// whole chains of records (type id, flags, block) with the end word.
//
// The descriptions default to the values a test can recognise; fields a
// version lacks are simply not written.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "WorldWriter.h"

namespace mdftools {

using worldtools::Form;
using worldtools::Matrix;
using worldtools::Vec3;

// The block must already be in the form meant for the chain, since a record remembers neither its
// form nor its version. Its length is not stored in the output either.
struct Record {
    uint32_t type = 0;
    uint32_t flags = 0;
    std::vector<uint8_t> block;
};

// Records one after the other; with `end` the end word -1 follows (a game
// object's chain field is written without it: the object writer adds it).
std::vector<uint8_t> BuildChain(std::span<const Record> records, bool end = false);

// ------------------------------------------------------------------ blocks, by type
struct VertexBoneLinkDesc {
    // All bits set is the default here and for several other keys, while others start at 0.
    uint32_t sourceKey = 0xFFFFFFFFu;
    std::vector<std::pair<uint32_t, uint32_t>> links;  // target, source vertex
    // When empty, the number of links is written. When set, this value is written in its place and
    // the links still follow in full.
    std::optional<uint32_t> countOverride;
};
std::vector<uint8_t> VertexBoneLinkBlock(const VertexBoneLinkDesc& d, Form form);

struct VertexWaveDesc {
    // Equal to the block's real size of seven 4-byte words. Changing it does not change which
    // fields are written.
    uint32_t sizeWord = 28;
    uint32_t flags = 1;
    float phase = 0.5f, amplitude = 2.0f, frequency = 3.0f, speed = 0.25f;
    int32_t elementId = 7;
};
std::vector<uint8_t> VertexWaveBlock(const VertexWaveDesc& d);

// Types 2 and 5: one ignored word (none in streams).
std::vector<uint8_t> EmptyBlock(Form form);

struct TwoBoneIKDesc {
    // The three indexes stand together here, but in the block the two lengths come between end and
    // third.
    uint32_t root = 0, end = 0, third = 0;
    float length1 = 3.0f, length2 = 4.0f;
    uint32_t flags = 0x10;
};
std::vector<uint8_t> TwoBoneIKBlock(const TwoBoneIKDesc& d);

struct TwoBoneIKLimitedDesc {
    uint32_t word = 9;
    float limit = 0.75f;
};
std::vector<uint8_t> TwoBoneIKLimitedBlock(const TwoBoneIKLimitedDesc& d);

struct ShadowDesc {
    uint32_t flags = 0x40041;
    uint32_t textureKey = 0;
    float p1 = 1.5f, p2 = 2.5f, p3 = 3.5f;
    uint32_t p4 = 4, p5 = 5;
    Vec3 p6{6, 7, 8};
    float p7 = 9.0f, p8 = 10.0f;
    uint8_t p9 = 11;
};
std::vector<uint8_t> ShadowBlock(const ShadowDesc& d, Form form);

struct CameraLockDesc {
    // Doubles as the layout selector, so changing it adds or removes fields: groupIndex exists
    // only for 28, and value2 and value3 are missing only for 4.
    uint32_t sizeWord = 28;  // 4, 28, or any other (24-byte layout)
    uint32_t mode = 1;
    float distance = 6.0f;
    // Signed here and written as the same 32 bits, so a negative index survives as a large
    // unsigned word.
    int32_t groupIndex = 3;
    uint32_t targetKey = 0;
    float value2 = 7.0f, value3 = 8.0f;
};
std::vector<uint8_t> CameraLockBlock(const CameraLockDesc& d);

std::vector<uint8_t> SoundGenBlock(uint32_t version, Form form);

struct MirrorDesc {
    uint32_t flags = 2;
    float plane = 1.25f;
};
std::vector<uint8_t> MirrorBlock(const MirrorDesc& d, Form form);

struct LazyOrientationDesc {
    uint32_t spare1 = 1;
    Vec3 rates{2, 3, 4};
    uint32_t spare2 = 5;
};
std::vector<uint8_t> LazyOrientationBlock(const LazyOrientationDesc& d, Form form);

struct BoneChainLagDesc {
    // Independent of the array below, which is written whole. The value is neither checked against
    // 20 nor derived from the entries.
    uint32_t count = 3;
    float turnRate = 1.0f, stretchRate = 2.0f, turnStep = 0.5f;
    std::array<uint32_t, 20> indices{};
};
std::vector<uint8_t> BoneChainLagBlock(const BoneChainLagDesc& d, Form form);

struct SoundZoneDesc {
    uint8_t shape = 2;  // 1 box, 2 sphere
    // The block holds no count for these floats. The defaults used here show the two sizes: four
    // for a sphere and six for a box.
    std::vector<float> data{1, 2, 3, 4};
};
struct SoundEventsDesc {
    uint32_t version = 3;
    uint32_t flags = 0;
    // The family is dropped in version 1, where an entry is only its id.
    std::vector<std::pair<uint32_t, uint32_t>> enter{{100, 2}};  // id, family
    std::vector<std::pair<uint32_t, uint32_t>> exit{{200, 1}};
    SoundZoneDesc enterZone;
    // In version 3 this zone is left out when exit is empty or flag 0x10 is set, so setting it may
    // have no effect on the bytes.
    SoundZoneDesc exitZone{1, {0, 0, 0, 1, 1, 1}};
    std::vector<uint8_t> unknownBody;  // the body of a version other than 1-3
    // Replaces the computed byte count of the body, which does not include the size and version
    // words themselves.
    std::optional<uint32_t> sizeOverride;
    std::optional<uint32_t> enterCountOverride;
};
std::vector<uint8_t> SoundEventsBlock(const SoundEventsDesc& d);

struct ParamBlock16Desc {
    // The one value that gives a body. With another version the words below are ignored.
    uint32_t version = 256;
    std::array<uint32_t, 9> words{5, 6, 7, 8, 9, 10, 11, 12, 13};  // state, parameters 1-8
};
std::vector<uint8_t> ParamBlock16Block(const ParamBlock16Desc& d, Form form);

struct InertialFollowDesc {
    uint32_t version = 2;
    float stiffness = 3.0f, damping = 0.25f;
    Vec3 boxMin{-1, -1, -1}, boxMax{1, 1, 1}, gravity{0, 0, -3};
    // Written only in version 2, whereas the other fields appear in any version but 0.
    float windFactor = 7.0f;
};
std::vector<uint8_t> InertialFollowBlock(const InertialFollowDesc& d, Form form);

struct PendulumLimitDesc {
    // Declared in the order in which the block stores them, with d ahead of c. Positional
    // initialisers therefore follow that order too.
    Vec3 a{1, 0, 0}, b{0, 1, 0}, d{0, 0, 1}, c{1, 1, 1};
};
// Also embedded in the elements of the set and sound pendulums, so its defaults shape those blocks
// as well. Version 1 is the one that carries windFactor.
struct PendulumDesc {
    uint32_t version = 1;
    uint32_t flags = 0x4;
    float pivotFollow = 0.5f, timeScale = 2.0f;
    Vec3 gravity{0, 0, -5};
    std::vector<PendulumLimitDesc> limits{PendulumLimitDesc{}};
    std::optional<uint32_t> limitCountOverride;
    float windFactor = 3.0f;
};
std::vector<uint8_t> PendulumBlock(const PendulumDesc& d, Form form);

struct PendulumSetElementDesc {
    uint32_t matrixIndex = 1;
    Matrix rest = Matrix::Translation(0, 0, 1);
    PendulumDesc pendulum;
};
struct PendulumSetDesc {
    uint32_t version = 1;
    float spare = 4.0f;
    // Two equal elements by default, so that a reader has to step over the first one, whose length
    // depends on its limits, to reach the second.
    std::vector<PendulumSetElementDesc> elements{PendulumSetElementDesc{}, PendulumSetElementDesc{}};
};
std::vector<uint8_t> PendulumSetBlock(const PendulumSetDesc& d, Form form);

struct SoundPendulumElementDesc {
    Matrix a = Matrix::Translation(1, 0, 0), c = Matrix::Translation(0, 1, 0);
    PendulumDesc pendulum;
};
struct SoundPendulumDesc {
    // 2 is the highest version with a body, and the only one that uses soundId and threshold.
    uint32_t version = 2;
    int32_t soundId = 77;
    float threshold = 100.0f;
    float radius2 = 4.0f, strength = 5.0f, lift = -2.0f;
    std::vector<SoundPendulumElementDesc> elements{SoundPendulumElementDesc{}};
};
std::vector<uint8_t> SoundPendulumBlock(const SoundPendulumDesc& d, Form form);

// The mode decides which members are used: countU and countV for 0, 1, 2 and 5, rays for 3, and
// mode4Value, the source fields and skin for 4. The rest of the struct applies to all modes from
// version 1 on.
struct LightShaftsDesc {
    uint32_t version = 7;
    uint32_t flags = 0x1;
    uint32_t mode = 0;
    int32_t countU = 2, countV = 3;
    std::vector<std::pair<Vec3, Vec3>> rays;  // mode 3
    int16_t mode4Value = -2;
    uint32_t sourceKey = 0;
    uint16_t sourceFlags = 1, sourceBone = 4;
    // Point, bones and weights reach the block only above version 6. The default weights put the
    // full 255 on the first bone.
    struct Skin {
        Vec3 point;
        std::array<uint8_t, 4> bones{0, 1, 2, 3}, weights{255, 0, 0, 0};
    };
    std::vector<Skin> skin;  // mode 4
    std::array<float, 13> values{2, 0, 0, 0.5f, 0, 0, 0, 0, 0, 0, 0.75f, 0, 0};
    std::array<uint32_t, 3> colours{0xFF204080u, 0xFF204080u, 0x10101010u};
    uint32_t materialKey = 0xFFFFFFFFu;
    uint32_t id = 12;
};
std::vector<uint8_t> LightShaftsBlock(const LightShaftsDesc& d, Form form);

struct NoiseWobbleDesc {
    Vec3 min{0.5f, 0.5f, 0.5f}, max{2, 2, 2}, speed{1, 2, 3};
};
std::vector<uint8_t> NoiseWobbleBlock(const NoiseWobbleDesc& d);

struct WindFieldDesc {
    // Works the other way round from its name in the visibility volume, where a non-zero word
    // announces the fields.
    uint32_t present = 0;  // 0: the parameters follow
    float minStrength = 0.5f, maxStrength = 2.0f, levelRandomness = 0.1f, bias = 0.2f, jitter = 0.3f;
    float strengthFrequency = 0.7f, halfWidth = 4.0f, halfDepth = 6.0f, noiseAmplitude = 0.4f,
          noiseFrequency = 0.9f;
};
std::vector<uint8_t> WindFieldBlock(const WindFieldDesc& d);

struct ParticleEmitterDesc {
    uint32_t spare = 3, flags = 1, objectKey = 0;
};
std::vector<uint8_t> ParticleEmitterBlock(const ParticleEmitterDesc& d);

struct GlowHaloDesc {
    uint32_t version = 3;
    float value = 0.5f, size = 8.0f, push = 2.0f;
    Vec3 offset{1, 2, 3};
    float minIntensity = 10.0f, maxIntensity = 20.0f;
    uint32_t materialKey = 0xFFFFFFFFu;
};
std::vector<uint8_t> GlowHaloBlock(const GlowHaloDesc& d);

struct VoiceBankDesc {
    uint32_t bank = 5;
    // The entry with all bits set sits between two ordinary ids and is written like them, so it
    // keeps its place in the count.
    std::vector<uint32_t> events{11, 0xFFFFFFFFu, 13};
    std::optional<uint32_t> countOverride;
};
std::vector<uint8_t> VoiceBankBlock(const VoiceBankDesc& d);

struct VisibilityVolumeDesc {
    uint32_t present = 1;
    uint32_t kind = 1, keyA = 0x11, keyB = 0x22, flags = 0;
};
std::vector<uint8_t> VisibilityVolumeBlock(const VisibilityVolumeDesc& d);

}  // namespace mdftools

namespace mdftools {

// One record of every type whose block the loaders can read, with the
// descriptions' defaults, in file order of the type ids.
std::vector<Record> EveryTypeRecords(Form form);

// ------------------------------------------------------------------ network files
struct LinkDesc {
    // The four members take 9 bytes in the file, since they are written one by one and not as a
    // struct with padding.
    uint16_t flags = 0;
    uint32_t targetKey = 0xFFFFFFFFu;
    uint8_t byte = 0;
    uint16_t value = 0;
};
struct WaypointEntryDesc {
    uint32_t networkKey = 0;
    std::vector<LinkDesc> links;
    std::optional<uint32_t> linkCountOverride;
};
std::vector<uint8_t> BuildNetwork(uint32_t rootKey, uint32_t word);
std::vector<uint8_t> BuildWaypointLinks(const std::vector<WaypointEntryDesc>& entries,
                                        std::optional<uint32_t> countOverride = std::nullopt);
// One entry per key: 8 bytes in files (the key and a padding word), 4 in streams.
std::vector<uint8_t> BuildNetworkList(std::span<const uint32_t> keys, Form form = Form::File);

}  // namespace mdftools

namespace mdftools {

// ------------------------------------------------------------------ blocks of the simulated and drawn types
struct MorphDesc {
    uint32_t mode = 3, spare = 1, vertexCount = 8;
    float sweep = 2.0f, softness = 0.5f, minPeriod = 1.0f, maxPeriod = 3.0f, noiseFrequency = 0.2f, noiseAmount = 0.1f;
    // Indexes and offsets belong together by position and need equal lengths, because only the
    // number of indexes is stored.
    struct Target {
        std::vector<uint32_t> indices;
        std::vector<Vec3> offsets;
    };
    struct Channel {
        std::vector<uint32_t> targets;
        float weight = 1.0f, position = 0.5f;
    };
    // The second target is empty: it still has its count of 0, and in files its 64 zero bytes. The
    // default channel refers to both targets by position.
    std::vector<Target> targets{{{1, 2}, {{0, 0, 1}, {0, 1, 0}}}, {}};
    std::vector<Channel> channels{{{0, 1}, 0.75f, 1.5f}};
    std::optional<uint32_t> targetCountOverride;
};
std::vector<uint8_t> MorphBlock(const MorphDesc& d, Form form);

struct MotionTrailDesc {
    // 4 is the highest version the writer tests for, so the default block has every optional
    // field. Lower it to drop id, period and axisType in turn, after offset.
    uint32_t version = 4, flags = 0x9, axisType = 3, id = 6;
    std::vector<std::pair<uint32_t, float>> lines{{0, 0.5f}, {2, 0.25f}};
    uint32_t materialKey = 0;
    float period = 0.05f;
    Vec3 offset{0, 0, 1};
};
std::vector<uint8_t> MotionTrailBlock(const MotionTrailDesc& d, Form form);

struct ObjectChainDesc {
    uint32_t version = 2;
    float linkLength = 0.5f;
    // In version 1 only z reaches the block.
    Vec3 gravity{0, 0, -9};
    float paramC = 3, floor = -1, paramB = 2, paramA = 1;
    uint32_t flags = 0x1, linkCount = 4;
    int32_t headIndex = 2;
    std::vector<uint32_t> indices;  // the links' group indexes; the rest (all when empty) 49, 48, ...
};
std::vector<uint8_t> ObjectChainBlock(const ObjectChainDesc& d, Form form);

struct SurfaceSpritesDesc {
    // Turns on every optional group. Apart from the version and the two scales, the block consists
    // of fixed values.
    uint32_t version = 10;
    float sizeScale = 0.02f, valueScale = 2.0f;
};
std::vector<uint8_t> SurfaceSpritesBlock(const SurfaceSpritesDesc& d);

struct RippleTextureDesc {
    bool mask = true;
    // Three bytes each, so the column count that follows the rows does not fall on a word
    // boundary.
    std::vector<uint8_t> rows{1, 0, 2}, columns{4, 5, 6};
    std::optional<uint32_t> rowCountOverride;
};
std::vector<uint8_t> RippleTextureBlock(const RippleTextureDesc& d);

struct PointDynamicsDesc {
    uint32_t version = 3, flags = 0x2;
    // Sets how many points are generated, while pointCountOverride changes only the count that is
    // stored.
    uint32_t points = 3;
    std::vector<std::array<uint32_t, 2>> springs{{0, 1}, {1, 7}, {2, 0}};  // 7 names no point
    uint32_t planes = 1;
    std::optional<uint32_t> pointCountOverride;
};
std::vector<uint8_t> PointDynamicsBlock(const PointDynamicsDesc& d, Form form);

// A point-dynamics block (version 3) of chosen points, springs and planes.
struct PointDynamicsPoint {
    uint32_t flags = 0;  // 1: pinned
    uint32_t index = 0;  // the group member (or attached matrix) it moves
    float noiseU = 0, noiseV = 0;
};
struct PointDynamicsSpring {
    uint32_t a = 0, b = 0;
    float rest = 1;
};
struct PointDynamicsPlane {
    Vec3 normal{0, 0, 1};
    float d = 0;
};
// Lists may be empty, in which case a count of 0 is written and nothing follows for them. Spring
// ends are not checked against the number of points.
struct PointDynamicsBody {
    uint32_t flags = 0, iterations = 2, passes = 2;
    Vec3 gravity{0, 0, -10};
    float smoothing = 0.5f;
    Vec3 windLow{}, windHigh{};
    float noiseScaleU = 1, noiseScaleV = 1, noiseSpeedU = 0.5f, noiseSpeedV = 0.5f;
    float restingFriction = 0.1f, slidingFriction = 0.2f;
    std::vector<PointDynamicsPoint> points;
    std::vector<PointDynamicsSpring> springs;
    std::vector<PointDynamicsPlane> planes;
};
std::vector<uint8_t> PointDynamicsBodyBlock(const PointDynamicsBody& d, Form form);

struct Rope2DDesc {
    // Gives the same layout as version 4, as no later step exists; only the version word differs.
    uint32_t version = 5;
    float amplitude = 0.5f, period = 2.0f, damping = 0.1f, spring = 5.0f;
    float segmentLength = 1.25f;
    Vec3 acceleration{0, 0, -9.8f};
    uint32_t flags = 0x100;
    // Includes one segment of kind 8, whose index is never written, between two that have one.
    std::vector<std::pair<uint32_t, uint32_t>> segments{{1, 0}, {8, 0}, {0, 3}};  // kind, group index
    std::optional<uint32_t> countOverride;
};
std::vector<uint8_t> Rope2DBlock(const Rope2DDesc& d);

struct WaterRipplesDesc {
    uint32_t version = 4;
    uint32_t drops = 1;
    float damping = 0.5f, near = 20.0f, farDamping = 0.3f, far = 50.0f;
};
std::vector<uint8_t> WaterRipplesBlock(const WaterRipplesDesc& d);

// Type 28. Mode 0's fields by the version that brings them; a track's
// successor list is written with as many entries as its version holds (3
// below version 14, else 7).
struct PaletteFxTrackDesc {
    float startTime = 0.5f, endTime = 2.0f, length = 1.5f;
    // Seven values each, of which only the first three are written below version 14. The tens
    // digit tells start from end.
    std::array<float, 7> start{1, 2, 3, 4, 5, 6, 7}, end{11, 12, 13, 14, 15, 16, 17};
    uint8_t unused = 0x5A;
    std::array<uint8_t, 7> next{255, 255, 255, 255, 255, 255, 255};
    uint8_t mask = 0x0F;
};
struct PaletteFxDesc {
    // Reaches every step of mode 0 except the dropped float, which needs a version from 4 to 7 and
    // the file form.
    uint32_t version = 17;
    uint32_t key = 0x28;
    uint32_t mode = 0;
    // mode 0
    uint32_t options = 0x0F;
    float mainDuration = 2.0f, endDuration = 3.0f, dropped = 9.0f;
    // The first is written in every version, the second from version 5 on and the third already
    // from version 1 on, so an old block can hold the first and third alone.
    std::array<uint32_t, 3> particles{0, 0xFFFFFFFFu, 0};
    float paletteFade = 4.0f, paletteHold = 5.0f, spare = 6.0f, softness = 0.25f;
    uint32_t tint = 0x80402010;
    float glowSpeed = 7.0f, glowAmplitude = 0.75f, paletteRatio = 8.0f, fadeOut = 1.5f, fadeIn = 2.5f;
    int32_t subMaterial = 2, subMaterial2 = 3;
    uint32_t startTrack = 1;
    std::vector<PaletteFxTrackDesc> tracks{{}, {}};
    std::optional<uint32_t> trackCountOverride;
    uint32_t trackTimeOffset = 12;
    uint32_t target = 0;
    // mode 1
    std::array<uint32_t, 4> emitters{0, 0, 0, 0};
    float hideDelay = 1.25f;
    // The first three need version 9 or later and the fourth version 10, where it follows its
    // emitter.
    std::array<Vec3, 4> offsets{Vec3{1, 0, 0}, Vec3{0, 2, 0}, Vec3{0, 0, 3}, Vec3{4, 4, 4}};
    // mode 2
    Vec3 vector{5, 6, 7};
    float value = 8.0f;
    // mode 3
    uint32_t baseColor = 0xFF336699;
};
std::vector<uint8_t> PaletteFxBlock(const PaletteFxDesc& d, Form form);

struct WaterDisturberDesc {
    // Below 2 the block is two words long and the other members are not used.
    uint32_t version = 2;
    uint32_t randomMode = 1;
    float range = 0.5f, period = 2.0f;
};
std::vector<uint8_t> WaterDisturberBlock(const WaterDisturberDesc& d);

struct SpringSurfaceDesc {
    // Version 0 is the one with a body here, unlike most types; with any other value nothing
    // follows the version word.
    uint32_t version = 0, flags = 0x2;
    std::vector<Vec3> rest{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    float segment = 1.0f, weight = 30.0f, wind = 10.0f;
    Vec3 gravity{0, 0, -20};
    // Pairs of point index and blend. The index is a single byte, so points above 255 cannot be
    // named, however many rest holds.
    std::vector<std::pair<uint8_t, float>> meshWeights{{1, 0.5f}}, collisionWeights{{0, 1.0f}, {2, 0.25f}};
};
std::vector<uint8_t> SpringSurfaceBlock(const SpringSurfaceDesc& d, Form form);

struct ScriptedPoseDesc {
    std::array<uint32_t, 5> slots{};
    std::vector<std::pair<int32_t, int32_t>> entries{{1, 1}, {3, 0}};  // slot, active
    // Signed, so that a negative count can be written; the entries follow whatever it says.
    std::optional<int32_t> countOverride;
};
std::vector<uint8_t> ScriptedPoseBlock(const ScriptedPoseDesc& d);

}  // namespace mdftools
