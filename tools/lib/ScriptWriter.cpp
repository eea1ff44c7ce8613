/*
 * Turns descriptions of script data into the bytes of the files they stand for: instances, models,
 * variable sets, functions and function tables. Variable sets and functions come in two forms:
 * Form::File carries names and extra blocks, while the other form leaves the blocks out and
 * replaces each name by its hash. Size and count words are worked out from the data unless the
 * description holds its own value, which replaces that word alone and leaves the data after it as
 * it was. VarSetFromLayout makes a description from a model layout, ready for BuildVarSet.
 * BuildSampleScript uses the builders together to make one small script whose files refer to each
 * other by key.
 */
#include "ScriptWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "PCShell/PCchunks.h"

namespace scripttools {

using worldtools::ByteWriter;

namespace {

// Width of the name field in File form and of the buffer NameHash works on; the two must stay
// equal for a hash to cover the same field.
constexpr size_t kNameBytes = 30;

// Copies the bit pattern rather than converting the value: 1.5f gives 0x3FC00000, where a cast
// would give 1.
uint32_t Bits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

Bytes Words(const std::vector<uint32_t>& words) {
    ByteWriter w;
    for (uint32_t v : words) w.U32(v);
    return w.take();
}

// The number of dimensions goes into the top two bits and the element count into the lower 30. One
// dimension of 3 elements gives 0x40000003, a 2 by 5 array 0x8000000A. More than 3 dimensions or a
// count of 2^30 and up would spill into the other part.
uint32_t CountWord(const Var& v) {
    if (v.countWord) return *v.countWord;
    if (v.dims.empty()) return v.elementCount;
    return static_cast<uint32_t>(v.dims.size()) << 30 | v.elementCount;
}

// Bytes of a variable's packed storage: dimension words, then elements.
size_t Storage(const Var& v) { return v.dims.size() * 4 + v.elements.size(); }

}  // namespace

Bytes BuildInstance(uint32_t model_key, uint32_t vars_key) { return Words({model_key, vars_key}); }

Bytes BuildModel(const std::vector<ModelEntry>& entries) {
    ByteWriter w;
    for (const ModelEntry& e : entries) {
        w.U32(e.key);
        w.Text(e.ext, 4);
    }
    return w.take();
}

Var IntVar(const std::string& name, int32_t value, uint16_t flags) {
    Var v;
    v.name = name;
    v.type = 33;
    v.flags = flags;
    v.elements = Words({static_cast<uint32_t>(value)});
    return v;
}

Var FloatVar(const std::string& name, float value) {
    Var v;
    v.name = name;
    v.type = 34;
    v.elements = Words({Bits(value)});
    return v;
}

Var KeyVar(const std::string& name, int16_t type, uint32_t key) {
    Var v;
    v.name = name;
    v.type = type;
    v.elements = Words({key});
    return v;
}

// The dimension is kept apart from the elements but is stored in front of them, so 3 values take
// 16 bytes and an empty list still takes 4.
Var ArrayVar(const std::string& name, int16_t type, const std::vector<uint32_t>& values) {
    Var v;
    v.name = name;
    v.type = type;
    v.dims = {static_cast<uint32_t>(values.size())};
    v.elementCount = static_cast<uint32_t>(values.size());
    v.elements = Words(values);
    return v;
}

// The checksum runs over all 30 bytes, zero padding included, not just the letters. At most 29
// characters are copied so that the last byte stays zero; longer names that share their first 29
// characters therefore hash alike.
uint32_t NameHash(const std::string& name) {
    char field[kNameBytes] = {};
    std::memcpy(field, name.data(), std::min(name.size(), kNameBytes - 1));
    return CRC32_Update(CRC32_gaul_Table, field, kNameBytes);
}

std::vector<int32_t> PackedOffsets(const VarSetDesc& desc) {
    std::vector<int32_t> out;
    int32_t at = 0;
    for (const Var& v : desc.vars) {
        // An explicit offset changes only what is recorded for this variable. The running position
        // still advances by the real storage, so the variables after it keep the offsets they
        // would have had.
        out.push_back(v.offset ? *v.offset : at);
        at += static_cast<int32_t>(Storage(v));
    }
    return out;
}

Bytes BuildVarSet(const VarSetDesc& desc, Form form) {
    ByteWriter w(form);
    const std::vector<int32_t> offsets = PackedOffsets(desc);
    w.U32(desc.header);
    // Byte size of the descriptors that follow, 12 each: offset 4, count word 4, type 2 and flags
    // 2.
    w.U32(desc.d ? *desc.d : static_cast<uint32_t>(desc.vars.size() * 12));
    for (size_t i = 0; i < desc.vars.size(); ++i) {
        const Var& v = desc.vars[i];
        w.U32(static_cast<uint32_t>(offsets[i]));
        w.U32(CountWord(v));
        w.U16(static_cast<uint16_t>(v.type));
        w.U16(v.flags);
    }
    w.U32(desc.h ? *desc.h : static_cast<uint32_t>(desc.vars.size()));
    for (const Var& v : desc.vars) {
        if (form == Form::File) {
            w.Text(v.name, kNameBytes);
            w.U32(0);
        } else {
            w.U32(NameHash(v.name));
        }
    }
    if (form == Form::File) {
        w.U32(static_cast<uint32_t>(desc.records.size()));
        w.U32(0);
        // Fixed 24-byte heads come first for all records, with a flag for each text that is
        // present. The texts follow in a second pass in the same order, so both loops must test
        // emptiness alike. A record {"a", ""} gets flags 1 and 0, then a single 2-byte text.
        for (const SkippedRecord& r : desc.records) {
            w.U32(0);
            w.U32(r.textA.empty() ? 0 : 1);
            w.U32(r.textB.empty() ? 0 : 1);
            w.Zeros(12);
        }
        for (const SkippedRecord& r : desc.records) {
            if (!r.textA.empty()) w.Text(r.textA, r.textA.size() + 1);
            if (!r.textB.empty()) w.Text(r.textB, r.textB.size() + 1);
        }
    }
    size_t total = 0;
    for (const Var& v : desc.vars) total += Storage(v);
    // Counts the dimension words as well as the elements, the same sum PackedOffsets steps by.
    w.U32(desc.s ? *desc.s : static_cast<uint32_t>(total));
    for (const Var& v : desc.vars) {
        for (uint32_t d : v.dims) w.U32(d);
        w.Bytes(v.elements);
    }
    // Tracks have no count word in front, unlike events.
    for (uint32_t t : desc.tracks) w.U32(t);
    // An unset list writes nothing at all, whereas a list that is set but empty still writes its
    // count of 0.
    if (desc.events) {
        w.U32(desc.e ? *desc.e : static_cast<uint32_t>(desc.events->size()));
        for (uint32_t k : *desc.events) w.U32(k);
    }
    return w.take();
}

namespace {

// The words of one element of a variable's initial value.
std::vector<uint32_t> InitWords(const AI_tdst_LayoutVar& v) {
    const AI_tdst_LayoutInit& i = v.st_Init;
    switch (v.e_Type) {
        case AI_LayoutType::Float:
            return {Bits(i.af_Float[0])};
        case AI_LayoutType::Vector:
            return {Bits(i.af_Float[0]), Bits(i.af_Float[1]), Bits(i.af_Float[2])};
        case AI_LayoutType::Text:
            // A text element is two words wide; the initial value fills the first and the second
            // is zero.
            return {static_cast<uint32_t>(i.i_Int), 0};
        case AI_LayoutType::Message:
            return std::vector<uint32_t>(AI_ul_LayoutElemSize(v.e_Type) / 4, 0u);
        default:
            return {static_cast<uint32_t>(i.i_Int)};
    }
}

// An integer array (or a single integer) that fills `bytes` bytes.
Var Gap(int32_t offset, uint32_t bytes) {
    const std::string name = "_gap" + std::to_string(offset);
    // An array spends 4 bytes on its dimension word, so a 4-byte gap becomes a plain integer and a
    // 12-byte gap an array of two zeros. The size has to be a multiple of 4, or the division drops
    // the rest and later variables shift.
    if (bytes == 4) return IntVar(name, 0);
    return ArrayVar(name, AI_C_Type_Int, std::vector<uint32_t>((bytes - 4) / 4, 0));
}

}  // namespace

// No offsets are set on the result: PackedOffsets finds them again by adding up storage. That only
// gives the layout's offsets because the variables are sorted and every hole between them is
// filled with a gap variable. Throws std::invalid_argument for a faulty layout or an override that
// does not fit.
VarSetDesc VarSetFromLayout(const AI_tdst_ModelLayout& layout, const std::vector<LayoutOverride>& overrides) {
    const std::vector<std::string> faults = AI_LayoutFaults(layout);
    if (!faults.empty()) throw std::invalid_argument(faults.front());
    std::vector<const AI_tdst_LayoutVar*> order;
    for (const AI_tdst_LayoutVar& v : layout.vars) order.push_back(&v);
    std::stable_sort(order.begin(), order.end(),
                     [](const AI_tdst_LayoutVar* a, const AI_tdst_LayoutVar* b) { return a->i_Offset < b->i_Offset; });

    const std::string model = layout.sz_Name ? layout.sz_Name : "?";
    // Each variable's elements as words, then the overrides on top.
    std::vector<std::vector<uint32_t>> values;
    for (const AI_tdst_LayoutVar* v : order) {
        // A zero first dimension means a single value and a zero second one means one dimension: 3
        // and 0 give 3 elements, 3 and 2 give 6.
        const uint32_t count = v->uw_Dim0 ? uint32_t{v->uw_Dim0} * (v->uw_Dim1 ? v->uw_Dim1 : 1u) : 1u;
        std::vector<uint32_t> words;
        const std::vector<uint32_t> one = InitWords(*v);
        for (uint32_t e = 0; e < count; ++e) words.insert(words.end(), one.begin(), one.end());
        values.push_back(std::move(words));
    }
    // Overrides apply in the order given, so a later one wins where two touch the same element.
    for (const LayoutOverride& o : overrides) {
        auto it = std::find_if(order.begin(), order.end(), [&](const AI_tdst_LayoutVar* v) { return o.name == v->sz_Name; });
        if (it == order.end()) throw std::invalid_argument(model + " has no variable " + o.name);
        const size_t index = static_cast<size_t>(it - order.begin());
        const size_t width = AI_ul_LayoutElemSize((*it)->e_Type) / 4;
        std::vector<uint32_t>& words = values[index];
        if (o.words.size() != width) {
            throw std::invalid_argument(o.name + " takes " + std::to_string(width) + " words a value");
        }
        // For 3 elements of 3 words, element 2 ends at word 9 and fits, while element 3 would end
        // at word 12 and throws.
        if (o.element && (*o.element + 1) * width > words.size()) {
            throw std::invalid_argument(o.name + " has no element " + std::to_string(*o.element));
        }
        // Without an element number the value is copied into every element; with one, the loop
        // stops after the first copy.
        for (size_t at = o.element ? *o.element * width : 0; at < words.size(); at += width) {
            std::copy(o.words.begin(), o.words.end(), words.begin() + static_cast<ptrdiff_t>(at));
            if (o.element) break;
        }
    }

    VarSetDesc d;
    uint32_t at = 0;
    for (size_t i = 0; i < order.size(); ++i) {
        const AI_tdst_LayoutVar& v = *order[i];
        const auto offset = static_cast<uint32_t>(v.i_Offset);
        // With 8 bytes laid out and the next variable at offset 20, a gap of 12 bytes named _gap8
        // goes in between.
        if (offset > at) d.vars.push_back(Gap(static_cast<int32_t>(at), offset - at));
        Var var;
        var.name = v.sz_Name;
        var.type = AI_w_LayoutTypeNumber(v.e_Type);
        var.flags = v.uw_Flags;
        if (v.uw_Dim0) {
            var.dims = {v.uw_Dim0};
            if (v.uw_Dim1) var.dims.push_back(v.uw_Dim1);
            var.elementCount = uint32_t{v.uw_Dim0} * (v.uw_Dim1 ? v.uw_Dim1 : 1u);
        }
        var.elements = Words(values[i]);
        d.vars.push_back(std::move(var));
        at = offset + AI_ul_LayoutVarBytes(v);
    }
    // Pads the tail so that the storage reaches the layout's full buffer size, even when no
    // variable ends there.
    if (layout.ul_BufferSize > at) d.vars.push_back(Gap(static_cast<int32_t>(at), layout.ul_BufferSize - at));
    return d;
}

Bytes BuildCompiledFunction(Form form) { return BuildFunction(FunctionDesc{}, form); }

// A node takes 8 bytes: value 4, param 2, flags 1, category 1. The second node list and the
// trailer exist in File form only.
Bytes BuildFunction(const FunctionDesc& desc, Form form) {
    ByteWriter w(form);
    auto nodes = [&](const std::vector<Node>& list) {
        for (const Node& n : list) {
            w.U32(static_cast<uint32_t>(n.value));
            w.U16(static_cast<uint16_t>(n.param));
            w.U8(n.flags);
            w.U8(n.category);
        }
    };
    w.U32(desc.localSize);
    w.U32(desc.n1 ? *desc.n1 : static_cast<uint32_t>(desc.nodes.size() * 8));
    nodes(desc.nodes);
    if (form == Form::File) {
        w.U32(desc.n2 ? *desc.n2 : static_cast<uint32_t>(desc.nodes2.size() * 8));
        nodes(desc.nodes2);
    }
    w.U32(desc.l ? *desc.l : static_cast<uint32_t>(desc.localData.size()));
    w.Bytes(desc.localData);
    if (form == Form::File && desc.trailer) {
        // Each trailer record is 40 bytes: two words, a 30-byte name and 2 bytes of padding.
        w.U32(desc.m ? *desc.m : desc.trailerRecords * 40);
        for (uint32_t i = 0; i < desc.trailerRecords; ++i) {
            w.U32(i);
            w.U32(0);
            w.Text("local", 30);
            w.Zeros(2);
        }
    }
    return w.take();
}

std::string BuildTableText(const std::vector<TableRecord>& records, int version) {
    std::string s = "Version #" + std::to_string(version) + "\n";
    char hex[16];
    for (const TableRecord& r : records) {
        s += "ID=" + std::to_string(r.id) + "\n";
        s += r.name + "\n";
        // Keys are written in hexadecimal without prefix or leading zeros, unlike the decimal
        // numbers of the other lines; 8 digits and the terminator fit the buffer easily.
        std::snprintf(hex, sizeof hex, "%x", r.modelKey);
        s += std::string("MODEL=") + hex + "\n";
        std::snprintf(hex, sizeof hex, "%x", r.fileKey);
        s += std::string("File=") + hex + "\n";
        s += "NBParam=" + std::to_string(r.nbParam ? *r.nbParam : static_cast<int32_t>(r.params.size())) + "\n";
        s += "ReturnType=" + std::to_string(r.returnType) + "\n";
        for (int32_t p : r.params) s += "ParamType=" + std::to_string(p) + "\n";
        s += "\n";
    }
    return s;
}

// Each record has a fixed size of 22 words, or 88 bytes: its index, five fields and 16 parameter
// slots, with unused slots zero.
Bytes BuildTableStream(const std::vector<TableRecord>& records) {
    ByteWriter w;
    w.U32(static_cast<uint32_t>(records.size()));
    for (size_t i = 0; i < records.size(); ++i) {
        const TableRecord& r = records[i];
        w.U32(static_cast<uint32_t>(i));
        w.U32(static_cast<uint32_t>(r.id));
        w.U32(r.modelKey);
        w.U32(r.fileKey);
        w.U32(static_cast<uint32_t>(r.nbParam ? *r.nbParam : static_cast<int32_t>(r.params.size())));
        w.U32(static_cast<uint32_t>(r.returnType));
        for (size_t p = 0; p < 16; ++p) w.U32(p < r.params.size() ? static_cast<uint32_t>(r.params[p]) : 0);
    }
    return w.take();
}

// A file's key is the base plus its SampleFile index, which is also its place in the returned
// list. Changing that numbering moves the keys and the list together.
std::vector<Bytes> BuildSampleScript(uint32_t base, Form form) {
    auto node = [](uint8_t category, int16_t param = 0, int32_t value = 0) {
        Node n;
        n.category = category;
        n.param = param;
        n.value = value;
        return n;
    };
    std::vector<Bytes> f(kSampleCount);
    f[SampleFile::Instance] = BuildInstance(base + SampleFile::Model, base + SampleFile::OwnVars);
    f[SampleFile::Model] = BuildModel({{base + SampleFile::Vars, ".ova"},
                                       {base + SampleFile::Track, ".ofc"},
                                       {base + SampleFile::Event, ".OFC"},
                                       {base + SampleFile::Table, ".ttt"}});
    VarSetDesc v;
    // These pack at offsets 0, 4, 8 and 12, for 28 bytes in all, since the list adds its dimension
    // word to three elements.
    v.vars = {IntVar("life", 3), FloatVar("speed", 1.5f), KeyVar("next", 39, base + SampleFile::Event),
              ArrayVar("list", 33, {1, 2, 3})};
    v.tracks = {base + SampleFile::Track, 0, 0, 0, base + SampleFile::Event};
    v.events = std::vector<uint32_t>{0, base + SampleFile::Event};
    v.records = {{"a", ""}};
    f[SampleFile::Vars] = BuildVarSet(v, form);
    VarSetDesc own;
    // Holds two of the names above in another order and with a shorter list, so "life" sits at
    // offset 8 here and at 0 in the model's set.
    own.vars = {ArrayVar("list", 33, {9}), IntVar("life", 4)};
    f[SampleFile::OwnVars] = BuildVarSet(own, form);
    FunctionDesc track;
    track.localSize = 8;
    track.nodes = {node(1, 38, 0), node(1, 39, static_cast<int32_t>(base + SampleFile::Event)),
                   node(28, 7), node(29), node(27, 7), node(16), node(2, 2300, 1), node(3, 4100), node(31)};
    track.nodes2 = {node(31)};
    // The length of 5 takes in the terminating zero, which a string made from the literal alone
    // would lose.
    track.localData = ToBytes(std::string("text", 5));
    track.trailerRecords = 1;
    f[SampleFile::Track] = BuildFunction(track, form);
    FunctionDesc event;
    event.nodes = {node(1, 33, 1), node(31)};
    f[SampleFile::Event] = BuildFunction(event, form);
    TableRecord r;
    r.id = 7;
    r.modelKey = base + SampleFile::Model;
    r.fileKey = base + SampleFile::Track;
    r.params = {33};
    // The table is the one file whose two forms come from separate builders: text for File form,
    // binary records otherwise.
    f[SampleFile::Table] = form == Form::File ? ToBytes(BuildTableText({r})) : BuildTableStream({r});
    return f;
}

}  // namespace scripttools
