#pragma once
// Writers of the world data files: worlds (.wow), object lists, key lists and
// game objects (.gao) of every version from 0 to 10. Each file can be written
// in its archive form or in the slimmer form that speed-mode streams carry
// (fields that streams leave out are simply not written).
//
// The descriptions default to the smallest valid file; tests change the fields
// they care about, and the overrides write counts and lengths that disagree
// with the data that follows, to build damaged files.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace worldtools {

enum class Form { File, Stream };

constexpr uint32_t kNoKey = 0xFFFFFFFFu;

struct Vec3 {
    float x = 0, y = 0, z = 0;
};

// The engine matrix as stored: rows I, J, K each followed by its scale
// factor, the translation, w, and the type word.
struct Matrix {
    std::array<float, 16> f{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    uint32_t type = 0;
    static Matrix Identity() { return {}; }
    static Matrix Translation(float x, float y, float z);
};

// Little-endian byte sink; the *File calls write nothing in the stream form.
class ByteWriter {
public:
    explicit ByteWriter(Form form = Form::File) : form_(form) {}
    Form form() const { return form_; }
    void U8(uint8_t v);
    void U16(uint16_t v);
    void U32(uint32_t v);
    void F32(float v);
    void Vec(const Vec3& v);
    void Mat(const Matrix& m);
    void Bytes(std::span<const uint8_t> b);
    void Zeros(size_t n);
    // A text field of n bytes, zero-padded (not terminated when it fills n).
    void Text(const std::string& s, size_t n);
    void FileU32(uint32_t v) {
        if (form_ == Form::File) U32(v);
    }
    void FileZeros(size_t n) {
        if (form_ == Form::File) Zeros(n);
    }
    const std::vector<uint8_t>& data() const { return data_; }
    std::vector<uint8_t> take() { return std::move(data_); }

private:
    Form form_;
    std::vector<uint8_t> data_;
};

// ------------------------------------------------------------------ worlds

struct WowDesc {
    std::string magic = ".wow";
    uint32_t version = 3;
    uint32_t objectCount = 0;
    std::string name = "World";
    uint32_t keyListKey = kNoKey;
    Matrix matrix;
    float fieldOfView = 1.0f;
    uint32_t backgroundColor = 0;
    int32_t fadeThreshold = 0;
    uint32_t gridKey1 = kNoKey;
    uint32_t gridKey2 = kNoKey;
    uint32_t objectListKey = kNoKey;
    uint32_t networkKey = kNoKey;
    uint32_t textKey = kNoKey;
};

std::vector<uint8_t> BuildWow(const WowDesc& d, Form form = Form::File);

// Object lists and key lists: one word per entry in streams, two in files
// (the second word is written as 0).
std::vector<uint8_t> BuildObjectList(std::span<const uint32_t> keys, Form form = Form::File);
std::vector<uint8_t> BuildKeyList(std::span<const uint32_t> keys, Form form = Form::File);

// ------------------------------------------------------------------ game objects

struct VisualDesc {
    uint32_t graphicKey = kNoKey;
    uint32_t materialKey = kNoKey;
    uint32_t flags = 0;
    uint8_t byte18 = 0;  // version 3 on
    uint8_t byte16 = 0;  // version 5 on
    // Low byte: the signed byte 19; below version 4 bits 8-13 choose blocks
    // and flag changes (see WriteVisual).
    uint32_t w = 0;
    std::vector<uint32_t> words;
    std::optional<uint32_t> wordCountOverride;
    uint32_t blockAWord = 0;  // 1 adds two more words
    uint32_t textureKey = kNoKey;
    // Per entry of the texture block, the number of 24-byte records.
    std::vector<uint32_t> textureEntries;
    std::optional<uint32_t> textureEntryCountOverride;
    bool textureEntriesWithoutData = false;  // counts only (damaged files)
    uint32_t refObjectKey1 = kNoKey;
    uint32_t refObjectKey2 = kNoKey;
    uint32_t meshDataKey = 0;
    // Version 7 on, stream form: the visual's vertex data inline (present
    // flag, size, data, as BuildVisualVertexData writes them); empty writes
    // the flag 0 (none).
    std::vector<uint8_t> streamVertexData;
};

struct SoundDesc {
    uint32_t sizeWord = 24;
    std::array<uint32_t, 5> words{};
};

struct AttachedObject {
    uint32_t key = kNoKey;
    uint32_t value = 0;
};

struct GaoDesc {
    std::string magic = ".gao";
    uint32_t version = 10;
    uint32_t headerWord = 0;
    uint32_t identity = 0;
    std::string name = "Object";
    std::optional<uint32_t> nameLengthOverride;
    uint32_t status = 0;
    uint8_t extraFlags = 0;
    uint8_t extraByte = 0;
    uint8_t lod = 0, lodDistance = 0, customBits = 0, controlByte = 0;
    Matrix matrix;
    std::array<Vec3, 4> volume{};  // current min/max (or centre/radius, marker), third box
    // Base part
    VisualDesc visual;
    uint32_t fatherKey = kNoKey;
    Matrix localMatrix;
    std::array<uint32_t, 3> animWords{kNoKey, kNoKey, kNoKey};
    std::vector<std::optional<VisualDesc>> keptVisuals;
    std::optional<uint32_t> keptVisualCountOverride;
    uint32_t actionKitKey = kNoKey;
    std::vector<AttachedObject> attachedObjects;
    std::vector<Matrix> attachedMatrices;
    std::optional<uint32_t> attachedCountOverride;
    // Extended part
    uint32_t groupKey = 0;
    std::vector<uint8_t> modifierChain;  // written without its end word; empty: none
    uint32_t extendedValue = 0;
    float visibilityDistance = 0;
    uint16_t customFlags = 0;
    uint8_t scriptOrder = 127;
    uint8_t extendedByte = 0;
    uint16_t recorderFlags = 0;
    uint32_t instanceKey = kNoKey;
    uint32_t eventTracksKey = kNoKey;
    SoundDesc sound;
    uint32_t waypointKey = kNoKey;
    uint32_t lightKey = kNoKey;
    std::array<uint32_t, 22> scriptParams{};
    std::vector<uint8_t> targetLinkData;  // with extra flag 0x10
    uint32_t collisionKey = kNoKey;
    uint32_t cobSetKey = kNoKey;
};

void WriteVisual(ByteWriter& w, const VisualDesc& v, uint32_t version);
std::vector<uint8_t> BuildGao(const GaoDesc& d, Form form = Form::File);

// ------------------------------------------------------------------ a small world

// A world of three objects with a key list, keyed from a base: the world is
// base, its object list base + 1, its key list base + 2, and its objects
// base + 16 (a mesh visual), base + 17 (script parameters naming the first)
// and base + 18 (an object hanging under the first, with most of the blocks
// a file can hold). Used for seeds and for fuzzing one of its files.
struct SampleWorld {
    uint32_t world, objectList, keyList, objects[3];
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> files;  // in key order
};
SampleWorld BuildSampleWorld(uint32_t base);

}  // namespace worldtools
