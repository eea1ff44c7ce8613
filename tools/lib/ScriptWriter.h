#pragma once
// Writers of the script files: instance files, model files, variable sets
// (.ova), script functions (.ofc) in the archive form or the slimmer form of
// speed-mode streams, and translation tables (.ttt) in the text form or the
// stream form. Node lists are given as data (a node assembler builds them
// from text).
//
// The descriptions default to the smallest valid file; the optional
// overrides write counts and sizes that disagree with the data that follows,
// to build damaged files.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "GameScripts/AIlayout.h"
#include "WorldWriter.h"

namespace scripttools {

using Bytes = std::vector<uint8_t>;
using worldtools::Form;

// ------------------------------------------------------------------ instances and models
Bytes BuildInstance(uint32_t model_key, uint32_t vars_key);

struct ModelEntry {
    uint32_t key = 0;
    std::string ext;  // four characters, ".ova", ".ofc", ".ttt" in any case
};
Bytes BuildModel(const std::vector<ModelEntry>& entries);

// ------------------------------------------------------------------ variable sets
struct Var {
    std::string name;
    int16_t type = 33;        // type number
    uint16_t flags = 0;
    std::vector<uint32_t> dims;  // empty: a scalar
    Bytes elements;           // packed element values
    uint32_t elementCount = 1;
    // Damaged files.
    std::optional<uint32_t> countWord;
    std::optional<int32_t> offset;
};

// Convenience makers of variables.
Var IntVar(const std::string& name, int32_t value, uint16_t flags = 0);
Var FloatVar(const std::string& name, float value);
Var KeyVar(const std::string& name, int16_t type, uint32_t key);
// A one-dimension array of 32-bit values of the type.
Var ArrayVar(const std::string& name, int16_t type, const std::vector<uint32_t>& values);

// A record of the block that only the archive form holds (skipped on load).
struct SkippedRecord {
    std::string textA;  // written when not empty (A = 1)
    std::string textB;
};

struct VarSetDesc {
    uint32_t header = 0;
    std::vector<Var> vars;
    std::array<uint32_t, 5> tracks{};
    // Not written when absent: the file ends after the track keys.
    std::optional<std::vector<uint32_t>> events;
    std::vector<SkippedRecord> records;
    // Damaged files.
    std::optional<uint32_t> d, h, s, e;
};
Bytes BuildVarSet(const VarSetDesc& desc, Form form = Form::File);
// Where a variable lands in the initial buffer when the offsets are packed.
std::vector<int32_t> PackedOffsets(const VarSetDesc& desc);
// The hash of a variable name as loaders compute it.
uint32_t NameHash(const std::string& name);

// ------------------------------------------------------------------ variable sets of compiled models
// A variable's initial value other than its layout table's, as the words
// its type stores: one for the 32-bit types (a key for references), three
// for a vector, two for a text reference (file key, index).
struct LayoutOverride {
    std::string name;
    std::optional<uint32_t> element;  // flat index (i + j x first dimension); none: every element
    std::vector<uint32_t> words;
};

// The variable set of a compiled model from its layout table: every variable
// at its table offset with its initial value (overridden where asked), the
// holes between them and up to the buffer size filled by unnamed integer
// arrays ("_gapN"), since a variable set lays its values out back to back.
// Throws std::invalid_argument for a layout with faults (AI_LayoutFaults),
// an override of no variable or of the wrong size, an element out of range.
VarSetDesc VarSetFromLayout(const AI_tdst_ModelLayout& layout, const std::vector<LayoutOverride>& overrides = {});

// ------------------------------------------------------------------ functions
struct Node {
    int32_t value = 0;
    int16_t param = 0;
    uint8_t flags = 0;
    uint8_t category = 31;
};

struct FunctionDesc {
    uint32_t localSize = 0;
    std::vector<Node> nodes;      // with their end node
    std::vector<Node> nodes2;     // the archive-only block
    Bytes localData;
    uint32_t trailerRecords = 0;  // 40-byte records of the archive-only trailer
    bool trailer = true;
    // Damaged files.
    std::optional<uint32_t> n1, n2, l, m;
};
Bytes BuildFunction(const FunctionDesc& desc, Form form = Form::File);
// The .ofc of a compiled function: no nodes, no data. The loader binds it to
// the compiled entry of its key.
Bytes BuildCompiledFunction(Form form = Form::File);

// ------------------------------------------------------------------ translation tables
struct TableRecord {
    int32_t id = 0;
    std::string name = "fn";
    uint32_t modelKey = 0;
    uint32_t fileKey = 0;
    int32_t returnType = 0;
    std::vector<int32_t> params;
    std::optional<int32_t> nbParam;  // damaged tables
};
std::string BuildTableText(const std::vector<TableRecord>& records, int version = 1);
Bytes BuildTableStream(const std::vector<TableRecord>& records);

inline Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// ------------------------------------------------------------------ a small whole script
// An instance with its own variable set, of a model with a variable set, a
// track function (string and key constants, a definition and a call of a
// script-defined function, a jump, a script function), an event function
// and a translation table. Each file's key is base + its place here.
namespace SampleFile {
enum : uint32_t { Instance = 0, Model = 1, Vars = 2, Track = 3, Table = 4, Event = 5, OwnVars = 6 };
}
constexpr uint32_t kSampleCount = 7;
// The files by place, in the form given.
std::vector<Bytes> BuildSampleScript(uint32_t base, Form form = Form::File);

}  // namespace scripttools
