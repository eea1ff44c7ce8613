/*
 * Turns script files, from the archive or a speed-mode stream, into instance, model, variable-set,
 * function and translation-table records and makes them ready to run. The loader callbacks build
 * records and queue references to further files; AI_pst_LoadInstance works through that queue with
 * LOA_Resolve, then has keys and node ids rewritten in place. That rewriting is one-way, so marks
 * on the model and on a function's first node keep it from being repeated. Calls to script-defined
 * functions wait on two shared node stacks until AI_ResolveDynAINodes ties them to the
 * translation-table records. Models and functions are reference counted and freed at zero.
 */
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/AIengine.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Extern/Base/common/src/base/memory/allocator.h"
#include "GameScripts/AIkeytable.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Extern/Ruxa/engine/common/src/sndldbin.h"
#include "Libraries/ENGine/Sources/DynamicLoading/cLoader.h"
#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/ENGine/Sources/OBJects/OBJreader.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGread.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "PCShell/PCchunks.h"
#include "PCShell/PClog.h"

// When 0, LoadFunction looks up no compiled entry, and the nodes are then kept even when a stream
// is read.
int AI_gi_NativeCode = 1;

namespace {

constexpr const char* kSource = "Libraries\\AIinterp\\Sources\\AIload";
constexpr uint32_t kAbsent = LOA_C_SpeedModeAbsent;
// Instance and variable-set references carry this flag besides "must exist".
constexpr uint32_t kScriptRefFlag = 16;

// The archive form's name field and the word behind it.
constexpr uint32_t kNameBytes = 30;
// In the archive form 34 bytes per variable: 30 of name and 4 that LoadVarSet skips. A stream
// holds just the 4-byte hash.
constexpr uint32_t kNameEntryBytes = kNameBytes + 4;
constexpr uint32_t kSkippedRecordBytes = 24;
constexpr uint32_t kTrailerRecordBytes = 40;
// Six leading words and 16 parameter types, 6 + 16 = 22; ReadStreamTable copies the types from
// word 6 on.
constexpr uint32_t kStreamRecordWords = 22;
constexpr uint32_t kNodeBytes = sizeof(AI_Node);

const char* const kInvalidNode = "Invalid AI Node. See an engineer";
const char* const kTooManyNodes = "Too Many functions called. See an engineer.";
const char* const kCorruptTable = "The Translation table is corupt. Remove all engine AI reference from AI menu";

AI_tdpfnv_LoadFailure g_failure_handler = nullptr;

// Functions queued by a model while no record exists for their key yet:
// how many further models named the key in the same resolution pass. The
// loader hands an already loaded key to later references without calling
// the callback, so the count of sharing models is kept here until the
// record is made.
std::unordered_map<uint32_t, uint16_t> g_pending_function_claims;

bool IsKey(uint32_t key) { return key != 0 && key != BIG_C_InvalidKey; }

// The loader writes through this address when the reference is resolved, so the record holding the
// field must stay where it is until then.
template <class T>
void** Slot(T** field) {
    return reinterpret_cast<void**>(field);
}

// A size of 0 asks for one byte, so the result is still a block of its own that FreeToOwner can
// take back.
void* AllocZero(uint64_t size) {
    void* p = zun::Allocator::MallocOrThrow(GetMainGameAllocator(), static_cast<uint32_t>(size ? size : 1));
    std::memset(p, 0, size ? size : 1);
    return p;
}

template <class T>
T* NewZero(uint64_t n = 1) {
    return static_cast<T*>(AllocZero(n * sizeof(T)));
}

// Blocks from AllocZero go back through FreeToOwner and not through delete. Held this way, a
// half-built record is also released when an exception leaves the loader.
struct OwnerFree {
    void operator()(void* p) const { FreeToOwner(p); }
};
template <class T>
using Owned = std::unique_ptr<T, OwnerFree>;

// A loader's fatal error with the file's key and the field.
[[noreturn]] void FailFile(int line, const char* loader, const char* what, uint32_t key, const char* field) {
    char message[160];
    char detail[96];
    std::snprintf(message, sizeof message, "%s: %s", loader, what);
    std::snprintf(detail, sizeof detail, "key 0x%08X, %s", key, field);
    AI_LoadFail(line, "0", message, detail);
}

// References are queued only once the whole file has been read, so that a
// damaged file queues nothing into a record that is then dropped.
class PendingRefs {
public:
    // The destination usually lies in a block still held by an Owned pointer. Calling release() on
    // that pointer does not move the block, so the address noted here still holds in QueueAll.
    void Add(uint32_t key, void** destination, LOA_tdpfnul_Callback callback, uint32_t flags) {
        refs_.push_back({key, destination, callback, flags});
    }
    void QueueAll() const {
        for (const Ref& r : refs_) LOA_MakeFileRef(r.key, r.destination, r.callback, r.flags);
    }

private:
    struct Ref {
        uint32_t key;
        void** destination;
        LOA_tdpfnul_Callback callback;
        uint32_t flags;
    };
    std::vector<Ref> refs_;
};

// The bounded cursor of the world loaders with the script loaders' fatal
// error at the first field the file does not hold.
class Reader {
public:
    Reader(const uint8_t* data, uint32_t size, uint32_t key, const char* loader)
        : r_(data, size), key_(key), loader_(loader) {}

    [[noreturn]] void Fail(int line, const char* what, const char* field) const {
        FailFile(line, loader_, what, key_, field);
    }
    bool Present(uint32_t flags) const { return r_.Present(flags); }
    uint32_t Remaining() const { return r_.Remaining(); }
    const uint8_t* Position() const { return r_.Position(); }

    uint32_t Long(const char* field, uint32_t flags = 1) {
        const uint32_t v = r_.Long(flags);
        if (r_.Failed()) Fail(__LINE__, "file ends inside a field", field);
        return v;
    }
    void Bytes(void* destination, uint64_t n, const char* field, uint32_t flags = 1) {
        // A field that the current form leaves out is passed over before the size check, so its
        // length is not held against the bytes that remain.
        if (!r_.Present(flags)) return;
        Need(n, field);
        r_.Bytes(destination, static_cast<uint32_t>(n), flags);
    }
    void Skip(uint64_t n, const char* field, uint32_t flags = 1) { Bytes(nullptr, n, field, flags); }
    // n more bytes must be in the file.
    void Need(uint64_t n, const char* field) const {
        if (n > r_.Remaining()) Fail(__LINE__, "size runs past the end of the file", field);
    }
    // Skips a zero-ended text, which must end inside the file.
    void SkipText(const char* field) {
        const void* end = std::memchr(r_.Position(), 0, r_.Remaining());
        if (!end) Fail(__LINE__, "text runs past the end of the file", field);
        // The extra 1 steps over the closing zero as well.
        r_.Advance(static_cast<uint32_t>(static_cast<const uint8_t*>(end) - r_.Position()) + 1);
    }

private:
    OBJ_tdst_Reader r_;
    uint32_t key_;
    const char* loader_;
};

// The referenced file in the shared read buffer; null when the archive
// lacks it.
const uint8_t* ReadFile(uint32_t locator, uint32_t* length, const char* loader) {
    return OBJ_pc_ReadReferencedFile(locator, length, loader);
}

// Size of one packed value of a type number in a .ova; 0 for a type the
// variable sets cannot hold.
uint32_t PackedValueSize(int type_number) {
    switch (type_number) {
        case AI_C_Type_Vector:
            return 12;
        case AI_C_Type_Message:
            return 52;
        case AI_C_Type_Text:
        case AI_C_Type_Long64:
            return 8;
        default:
            break;
    }
    // Other types are packed as one word, and are accepted where their size in memory is 4 too.
    const int index = AI_i_TypeIndexFromNumber(type_number);
    return index >= 0 && AI_ul_TypeSize(index) == 4 ? 4 : 0;
}

// The element size of a descriptor's type, whether it holds a number or an
// index; an unknown type counts as the type of index 0.
uint32_t ElementSize(int16_t type, bool holds_number) {
    // Descriptors hold type numbers as loaded and table indices after AI_ResolveVarKeys has
    // rewritten them, so the caller has to say which form it has.
    if (!holds_number) return type >= 0 && type < AI_C_NumTypes ? AI_ul_TypeSize(type) : AI_ul_TypeSize(0);
    const int index = AI_i_TypeIndexFromNumber(type);
    return AI_ul_TypeSize(index < 0 ? 0 : index);
}

int TypeNumberOf(int16_t type, bool holds_number) {
    if (holds_number) return type;
    return type >= 0 && type < AI_C_NumTypes ? AI_w_TypeNumber(type) : AI_w_TypeNumber(0);
}

// A count word of 1 is a single value with nothing in front of it. Otherwise one word per
// dimension precedes the elements, so two dimensions take 8 bytes.
uint64_t DimBytes(uint32_t count_word) { return count_word == 1 ? 0 : uint64_t{AI_ul_DimCount(count_word)} * 4; }

// The category table's order: 1-8, 20-27, 16-18, 28, 29, 31.
int CategoryIndex(int id) {
    // Ids become positions in that order: 8 gives 7, 20 gives 8, 27 gives 15, 16 to 18 keep their
    // value and 31 gives 21. The result -1 makes AI_ResolveNodeList stop with an error.
    if (id >= 1 && id <= 8) return id - 1;
    if (id >= 20 && id <= 27) return id - 20 + 8;
    if (id >= 16 && id <= 18) return id - 16 + 16;
    if (id == 28) return 19;
    if (id == 29) return 20;
    if (id == 31) return 21;
    return -1;
}

// Categories whose w_Param is a raw number rather than an id of a table.
bool KeepsRawParam(int category) {
    // For these AI_ResolveNodeList leaves w_Param alone; for the rest it is looked up in
    // AI_gaw_IdToIndex, where a raw number would be replaced by an unrelated index.
    return (category >= 16 && category <= 18) || category == 24 || (category >= 27 && category <= 29);
}

constexpr uint8_t kCategoryKeyword = 2;
// The l_Value of these keywords is a distance in nodes, which AI_ResolveNodeList checks against
// the list.
bool IsJumpKeyword(int id) { return id == 2053 || (id >= 2300 && id <= 2306); }

AI_DynAIFunctionTT* NewRecord(int32_t id, const char* full_message) {
    if (AI_i_DynAIFunctionTTLevel >= AI_C_MaxDynAIFunctions)
        AI_LoadFail(__LINE__, "AI_i_DynAIFunctionTTLevel < AI_C_MaxDynAIFunctions", full_message);
    auto* r = NewZero<AI_DynAIFunctionTT>();
    // The index is the record's place in the table. AI_ResolveDynAINodes writes it into call
    // nodes, so a record must not change place once nodes refer to it.
    r->i_Index = AI_i_DynAIFunctionTTLevel;
    r->i_Id = id;
    AI_gpast_DynAIFunctionTT[AI_i_DynAIFunctionTTLevel++] = r;
    return r;
}

// ---------------------------------------------------------------- text form of .ttt
class TextTable {
public:
    TextTable(const char* text, uint32_t length) : p_(text), end_(text + length) {}

    // The next line without its "\n"; false when no line end follows.
    bool Line(const char** begin, const char** end) {
        const void* nl = std::memchr(p_, '\n', static_cast<size_t>(end_ - p_));
        if (!nl) return false;
        *begin = p_;
        *end = static_cast<const char*>(nl);
        p_ = *end + 1;
        return true;
    }
    // "<prefix><number>" with the number read as a scan of %d or %x would.
    bool Field(const char* prefix, bool hex, int64_t* out) {
        const char *b, *e;
        // The line is used up even if the prefix does not match, so a failed field cannot be tried
        // again under another name.
        if (!Line(&b, &e)) return false;
        const size_t n = std::strlen(prefix);
        if (static_cast<size_t>(e - b) < n || std::memcmp(b, prefix, n) != 0) return false;
        b += n;
        while (b < e && (*b == ' ' || *b == '\t' || *b == '\r')) ++b;
        bool negative = false;
        if (b < e && (*b == '-' || *b == '+')) negative = *b++ == '-';
        // The 0x is optional: "0x1A" and "1A" both give 26. A bare "0x" has no digit after it and
        // fails below.
        if (hex && e - b >= 2 && b[0] == '0' && (b[1] == 'x' || b[1] == 'X')) b += 2;
        uint64_t value = 0;
        int digits = 0;
        for (; b < e; ++b, ++digits) {
            int d;
            if (*b >= '0' && *b <= '9')
                d = *b - '0';
            else if (hex && *b >= 'a' && *b <= 'f')
                d = *b - 'a' + 10;
            else if (hex && *b >= 'A' && *b <= 'F')
                d = *b - 'A' + 10;
            else
                break;
            // Only the low 32 bits are kept, so 4294967297 comes out as 1 instead of overflowing.
            value = (value * (hex ? 16 : 10) + static_cast<uint64_t>(d)) & 0xFFFFFFFFu;
        }
        if (!digits) return false;
        // Without a sign the word is widened as unsigned, so the hex key FFFFFFFF gives 4294967295
        // and a cast to uint32_t returns the same key. For ids, 4294967295 and -1 both narrow to
        // -1.
        const uint32_t word = static_cast<uint32_t>(value);
        *out = negative ? -static_cast<int64_t>(static_cast<int32_t>(word)) : static_cast<int64_t>(word);
        return true;
    }
    void SkipSpace() {
        while (p_ < end_ && (*p_ == ' ' || *p_ == '\t' || *p_ == '\r' || *p_ == '\n')) ++p_;
    }
    bool AtEnd() const { return p_ >= end_; }
    // Counts from the cursor on, so lines already taken do not count.
    int CountLineEnds() const {
        int n = 0;
        for (const char* c = p_; c < end_; ++c) n += *c == '\n';
        return n;
    }

private:
    const char* p_;
    const char* end_;
};

// ---------------------------------------------------------------- variable sets
AI_VarSet* LoadVarSet(const uint8_t* data, uint32_t length, uint32_t key) {
    const char* loader = "AI_ul_CallbackLoadVars";
    Owned<AI_VarSet> set(NewZero<AI_VarSet>());
    if (length == 0) return set.release();
    Reader r(data, length, key, loader);
    PendingRefs refs;

    set->ul_Header = r.Long("header word");
    const uint32_t d = r.Long("D");
    // The size is in bytes: 36 means 3 variables of 12 each, while 40 would end inside a
    // descriptor.
    if (d % sizeof(AI_VarDes)) r.Fail(__LINE__, "descriptor size is not a multiple of 12", "D");
    r.Need(d, "D");
    const uint32_t count = d / sizeof(AI_VarDes);
    Owned<AI_VarDes> des(count ? NewZero<AI_VarDes>(count) : nullptr);
    r.Bytes(des.get(), d, "descriptors");

    const uint32_t h = r.Long("H");
    // Descriptor i and hash i describe the same variable. AI_ApplyInstanceVars matches by hash and
    // then uses the same index for the descriptor, so the two arrays must be equally long.
    if (h != count) r.Fail(__LINE__, "name count differs from the variable count", "H");
    Owned<AI_VarNameHash> hashes(count ? NewZero<AI_VarNameHash>(count) : nullptr);
    const bool stream = LOA_IsSpeedModeReading();
    // For 3 variables this asks for 12 bytes in a stream and 3 * 34 = 102 in the archive form.
    r.Need(uint64_t{count} * (stream ? 4 : kNameEntryBytes), "names");
    for (uint32_t i = 0; i < count; ++i) {
        if (stream) {
            hashes.get()[i].ul_Hash = r.Long("name hash");
        } else {
            char name[kNameBytes];
            r.Bytes(name, kNameBytes, "name");
            // The name itself is dropped here; from now on variables are matched by hash alone.
            hashes.get()[i].ul_Hash = AI_ul_VarNameHash(name);
            r.Skip(4, "name");
        }
    }

    if (r.Present(kAbsent)) {
        const uint32_t n = r.Long("N");
        r.Skip(4, "N");
        // Checked before the vector is sized, so a damaged count fails here and does not ask for a
        // huge allocation.
        r.Need(uint64_t{n} * kSkippedRecordBytes, "N");
        // The texts follow after the last record, so the two words of each record that tell
        // whether a text exists are kept for a second loop. Each record takes 4 + 4 + 4 + 12 = 24
        // bytes.
        std::vector<std::pair<uint32_t, uint32_t>> texts(n);
        for (uint32_t i = 0; i < n; ++i) {
            r.Skip(4, "record");
            texts[i].first = r.Long("record");
            texts[i].second = r.Long("record");
            r.Skip(12, "record");
        }
        for (const auto& [a, b] : texts) {
            if (a) r.SkipText("record text");
            if (b) r.SkipText("record text");
        }
    }

    const uint32_t s = r.Long("S");
    r.Need(s, "S");
    Owned<uint8_t> buffer(s ? NewZero<uint8_t>(s) : nullptr);
    uint64_t at = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const AI_VarDes& v = des.get()[i];
        const uint64_t dims = DimBytes(v.ul_CountWord);
        const uint32_t elems = AI_ul_ElemCount(v.ul_CountWord);
        // A variable without elements needs no value size, so its type is not checked.
        const uint32_t size = elems ? PackedValueSize(v.w_Type) : 0;
        if (elems && !size) AI_LoadFail(__LINE__, "0", "AI_ul_CallbackLoadVars: Unsupported type", nullptr);
        // Dimension words count as storage: two dimensions and six 4-byte elements take 8 + 24 =
        // 32 bytes.
        const uint64_t storage = dims + uint64_t{elems} * size;
        // Two ranges are checked. The descriptor's own offset is tested with the size in memory,
        // because later steps address the buffer through it; the running position is tested with
        // the packed size just before the copy.
        if (v.i_Offset < 0 || uint64_t(v.i_Offset) + dims + uint64_t{elems} * ElementSize(v.w_Type, true) > s)
            r.Fail(__LINE__, "variable storage outside the initial buffer", "descriptor offset");
        if (at + storage > s) r.Fail(__LINE__, "packed values run past the initial buffer", "S");
        r.Bytes(buffer.get() + at, storage, "initial values");
        at += storage;
    }

    for (int t = 0; t < AI_C_MaxTracks; ++t) {
        const uint32_t k = r.Long("track keys");
        // A missing key leaves the track null, as the set was zeroed.
        if (IsKey(k)) refs.Add(k, Slot(&set->apst_Tracks[t]), AI_ul_CallbackLoadFunction, LOA_C_MustExist);
    }
    Owned<AI_Function*> events;
    uint32_t e = 0;
    // The event list is optional: a file that ends after the track keys has no events.
    if (r.Remaining()) {
        e = r.Long("E");
        r.Need(uint64_t{e} * 4, "E");
        if (e) events.reset(NewZero<AI_Function*>(e));
        for (uint32_t i = 0; i < e; ++i) {
            const uint32_t k = r.Long("event keys");
            if (IsKey(k)) refs.Add(k, Slot(&events.get()[i]), AI_ul_CallbackLoadFunction, LOA_C_MustExist);
        }
    }

    // Past this point nothing can fail on the file's contents, so the parts change over to the set
    // and the references are queued last.
    set->pst_VarsDes = des.release();
    set->ul_NbVars = count;
    set->pst_NameHashes = hashes.release();
    set->pc_BufferInit = buffer.release();
    set->ul_SizeBufferInit = s;
    set->i_NbEventFunctions = static_cast<int32_t>(e);
    set->ppst_EventFunctions = events.release();
    refs.QueueAll();
    return set.release();
}

// ---------------------------------------------------------------- functions
AI_Function* LoadFunction(const uint8_t* data, uint32_t length, uint32_t key, uint16_t refs) {
    const char* loader = "AI_ul_CallbackLoadFunction";
    Owned<AI_Function> f(NewZero<AI_Function>());
    f->uw_NbRefs = refs;
    if (length == 0) return f.release();
    Reader r(data, length, key, loader);

    f->ul_SizeLocalStack = r.Long("local frame size");
    // The lookup has to come before the node block, because its result decides whether a stream's
    // nodes are skipped.
    if (AI_gi_NativeCode) f->pfn_NativeCode = AI_pfn_FindNativeCode(key);

    const uint32_t n1 = r.Long("N1");
    if (n1 % kNodeBytes) r.Fail(__LINE__, "node block is not a multiple of 8", "N1");
    r.Need(n1, "N1");
    Owned<AI_Node> nodes;
    const uint32_t count = n1 / kNodeBytes;
    // A stream leaves the nodes out of reach only for a function that runs
    // as compiled code; a function without a compiled entry walks them.
    if (LOA_IsSpeedModeReading() && f->pfn_NativeCode) {
        r.Skip(n1, "nodes");
    } else if (count) {
        nodes.reset(NewZero<AI_Node>(count));
        r.Bytes(nodes.get(), n1, "nodes");
        bool ended = false;
        // Walkers stop at the end node, AI_ResolveNodeList among them. A list without one would be
        // read past its last node.
        for (uint32_t i = 0; i < count && !ended; ++i) ended = nodes.get()[i].uc_Category == AI_C_Category_End;
        if (!ended) r.Fail(__LINE__, "node list has no end node", "nodes");
    }

    if (r.Present(kAbsent)) {
        const uint32_t n2 = r.Long("N2", kAbsent);
        // This second node block is checked for whole nodes but its contents are not kept.
        if (n2 % kNodeBytes) r.Fail(__LINE__, "node block is not a multiple of 8", "N2");
        r.Skip(n2, "N2");
    }

    const uint32_t l = r.Long("L");
    r.Need(l, "L");
    Owned<char> local(l ? NewZero<char>(l) : nullptr);
    if (l) {
        r.Bytes(local.get(), l, "local data");
        // String constants point into this data, so a zero in the last byte makes even the last
        // text end inside the block.
        local.get()[l - 1] = 0;
    }

    if (r.Present(kAbsent) && r.Remaining()) {
        const uint32_t m = r.Long("M");
        r.Need(m, "M");
        // Whole 40-byte records are skipped: 100 bytes give 100 / 40 * 40 = 80. Nothing is read
        // after them, so the remainder does not matter.
        r.Skip(m / kTrailerRecordBytes * kTrailerRecordBytes, "M");
    }

    f->pst_Nodes = nodes.release();
    // With the nodes skipped the count is 0 too, so count and pointer agree for
    // AI_ResolveNodeList, which takes the count as its bound.
    f->ul_NbNodes = f->pst_Nodes ? count : 0;
    f->pc_LocalData = local.release();
    f->ul_SizeLocalData = l;
    return f.release();
}

// ---------------------------------------------------------------- translation tables
void ReadStreamTable(const uint8_t* data, uint32_t length, uint32_t key) {
    Reader r(data, length, key, "AI_ul_CallbackLoadTranslationTable");
    const uint32_t count = r.Long("count");
    r.Need(uint64_t{count} * kStreamRecordWords * 4, "count");
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t w[kStreamRecordWords];
        r.Bytes(w, sizeof w, "records");
        // Compared as unsigned, so a negative count fails as well. The test precedes the id
        // lookup, and a bad record stops the load even when its id is already known.
        if (w[4] > AI_C_MaxDynAIParams) AI_LoadFail(__LINE__, "NBParam <= 16", kCorruptTable);
        const int32_t id = static_cast<int32_t>(w[1]);
        // The first record of an id holds here, whereas AI_ParseTranslationTable overwrites a
        // known id with the later text.
        if (AI_FindDynAIFunction(id)) continue;
        AI_DynAIFunctionTT* rec = NewRecord(id, "AI Engine Error: Too many Function defined");
        rec->ul_ModelKey = w[2];
        rec->ul_FileKey = w[3];
        rec->i_NbParams = static_cast<int32_t>(w[4]);
        rec->i_ReturnType = static_cast<int32_t>(w[5]);
        std::memcpy(rec->ai_ParamTypes, &w[6], sizeof rec->ai_ParamTypes);
    }
}

// Pushes a node met while resolving on a node stack.
void PushDynAINode(int stack, AI_Node* node) {
    AI_gpst_DynAINodeStack[stack][AI_gi_DynAINodeLevel[stack]++] = node;
    // Filling the last slot is already fatal, so the level stays below the size on entry and the
    // store above stays inside the array.
    if (AI_gi_DynAINodeLevel[stack] >= AI_C_DynAINodeStackSize)
        AI_LoadFail(__LINE__, "AI_gi_DynAINodeLevel < 6000", kTooManyNodes);
}

// Forgets a record's key registration.
void Forget(const void* p) {
    // Without this a later reference to the key would find the freed address through
    // LOA_GetAddressFromKey, as AI_ul_CallbackLoadModel does when it shares functions.
    if (p) LOA_DeleteAddress(plat::ToEngineAddress(p));
}

}  // namespace

// ================================================================== failures
void AI_SetLoadFailureHandler(AI_tdpfnv_LoadFailure handler) { g_failure_handler = handler; }

// This must not return: FailFile is declared [[noreturn]] on the strength of it, and callers use
// the value they have just tested straight after a failed test. The handler is called first and
// may leave by an exception; if it returns, the assertion follows.
void AI_LoadFail(int line, const char* expression, const char* message, const char* detail) {
    if (g_failure_handler) g_failure_handler(kSource, line, expression, message, detail);
    ERR_AssertFailed(0, kSource, line, expression, message, detail, 1);
}

// ================================================================== loading
uint32_t AI_ul_VarNameHash(const char* name30) {
    char name[kNameBytes];
    std::memcpy(name, name30, kNameBytes);
    // Cuts the name at 29 characters. The hash still covers all 30 bytes, so two equal names match
    // only if the bytes after their zero are equal as well.
    name[kNameBytes - 1] = 0;
    return CRC32_Update(CRC32_gaul_Table, name, kNameBytes);
}

AI_Instance* AI_pst_LoadInstance(uint32_t key) {
    AI_Instance* instance = nullptr;
    LOA_MakeFileRef(key, Slot(&instance), AI_ul_CallbackLoadInstance, LOA_C_MustExist | kScriptRefFlag);
    // The reference writes into a local variable, so the queue has to be worked off before this
    // function returns. It also brings in the model, functions and variables that
    // AI_ResolveInstance needs next.
    LOA_Resolve();
    if (!instance) return nullptr;
    AI_ResolveInstance(instance);
    AI_ReinitInstance(instance, 0);
    return instance;
}

void* AI_ul_CallbackLoadInstance(uint32_t locator) {
    uint32_t length = 0;
    const uint8_t* data = ReadFile(locator, &length, "AI_ul_CallbackLoadInstance");
    if (!data) return nullptr;
    const uint32_t key = LOA_GetCurrentRefKey();
    Owned<AI_Instance> instance(NewZero<AI_Instance>());
    // An empty file gives an instance without a model; AI_AllocInstanceVars then does nothing for
    // it.
    if (length == 0) return instance.release();
    Reader r(data, length, key, "AI_ul_CallbackLoadInstance");
    const uint32_t model = r.Long("model key");
    const uint32_t vars = r.Long("variable set key");
    // Both keys have been read by now, so a file that is too short fails with nothing queued and
    // the record still owned.
    AI_Instance* p = instance.release();
    if (IsKey(model)) LOA_MakeFileRef(model, Slot(&p->pst_Model), AI_ul_CallbackLoadModel, LOA_C_MustExist);
    if (IsKey(vars))
        LOA_MakeFileRef(vars, Slot(&p->pst_InstanceVars), AI_ul_CallbackLoadVars, LOA_C_MustExist | kScriptRefFlag);
    return p;
}

void* AI_ul_CallbackLoadModel(uint32_t locator) {
    uint32_t length = 0;
    const uint8_t* data = ReadFile(locator, &length, "AI_ul_CallbackLoadModel");
    if (!data) return nullptr;
    auto* m = NewZero<AI_Model>();
    // AI_AllocInstanceVars adds a reference for an instance and AI_FreeInstance takes it back.
    // Starting at 0, the model goes with its last instance; starting at 1, it outlives them by
    // that extra reference.
    m->uw_NbRefs = AI_b_NativeCodePresent() ? 0 : 1;
    // An entry is a 4-byte key and a 4-byte extension. Bytes short of a whole entry are ignored:
    // 20 bytes give 2 entries.
    const uint32_t entries = length / 8;
    auto key_at = [&](uint32_t i) {
        uint32_t k;
        std::memcpy(&k, data + 8 * i, 4);
        return k;
    };
    auto ext_is = [&](uint32_t i, const char* ext) {
        for (int c = 0; c < 4; ++c) {
            const char a = static_cast<char>(data[8 * i + 4 + c]);
            // Only A to Z are folded, so ".OFC" and ".ofc" count as the same extension.
            const char lower = (a >= 'A' && a <= 'Z') ? static_cast<char>(a - 'A' + 'a') : a;
            if (lower != ext[c]) return false;
        }
        return true;
    };
    uint32_t functions = 0;
    int32_t last_vars = -1;
    for (uint32_t i = 0; i < entries; ++i) {
        // Entries with key 0 are counted here but skipped in the second loop. With three .ofc
        // entries, one of them without a key, slots 0 and 1 are filled and slot 2 stays null, so
        // code that walks the array has to test each slot.
        functions += ext_is(i, ".ofc");
        if (key_at(i) && ext_is(i, ".ova")) last_vars = static_cast<int32_t>(i);
    }
    m->ul_NbFunctions = functions;
    if (functions) m->ppst_Functions = NewZero<AI_Function*>(functions);
    uint32_t slot = 0;
    for (uint32_t i = 0; i < entries; ++i) {
        const uint32_t k = key_at(i);
        if (!k) continue;
        if (ext_is(i, ".ova")) {
            // Each .ova entry writes the same field: the last one holds, and
            // only it is loaded, so that no set is made only to be lost.
            if (static_cast<int32_t>(i) == last_vars)
                LOA_MakeFileRef(k, Slot(&m->pst_VarSet), AI_ul_CallbackLoadVars, LOA_C_MustExist | kScriptRefFlag);
        } else if (ext_is(i, ".ofc")) {
            AI_Function** destination = &m->ppst_Functions[slot++];
            // The registry is searched by archive position, not by key, hence the conversion
            // first.
            const uint32_t registered = LOA_GetAddressFromKey(BIG_ul_SearchKeyToPos(k));
            if (registered != BIG_C_InvalidKey) {
                // A function loaded for an earlier model: this model shares it.
                auto* f = static_cast<AI_Function*>(plat::FromEngineAddress(registered));
                ++f->uw_NbRefs;
                *destination = f;
                continue;
            }
            // The first model to name a key enters 0 and each further one adds 1. For two models
            // the claim is 1, and AI_ul_CallbackLoadFunction starts the function with 1 + 1 = 2
            // references.
            auto [it, fresh] = g_pending_function_claims.try_emplace(k, 0);
            if (!fresh) ++it->second;
            LOA_MakeFileRef(k, Slot(destination), AI_ul_CallbackLoadFunction, LOA_C_MustExist);
        } else if (ext_is(i, ".ttt")) {
            // The table's contents go into the global records and the callback returns null, so
            // there is no address to store or register.
            LOA_MakeFileRef(k, nullptr, AI_ul_CallbackLoadTranslationTable, LOA_C_NoRegister);
        }
    }
    return m;
}

void* AI_ul_CallbackLoadVars(uint32_t locator) {
    uint32_t length = 0;
    const uint8_t* data = ReadFile(locator, &length, "AI_ul_CallbackLoadVars");
    if (!data) return nullptr;
    return LoadVarSet(data, length, LOA_GetCurrentRefKey());
}

void* AI_ul_CallbackLoadFunction(uint32_t locator) {
    const uint32_t key = LOA_GetCurrentRefKey();
    uint16_t claims = 0;
    if (auto it = g_pending_function_claims.find(key); it != g_pending_function_claims.end()) {
        // Taken out at once, so that the same claims are not added again if the key is loaded in a
        // later pass.
        claims = it->second;
        g_pending_function_claims.erase(it);
    }
    const uint32_t registered = LOA_GetAddressFromKey(locator);
    if (registered != BIG_C_InvalidKey) {
        auto* f = static_cast<AI_Function*>(plat::FromEngineAddress(registered));
        // One for the reference being served and one for each model that named the key while it
        // was queued. Leaving out the claims would free the function while a model still points to
        // it.
        f->uw_NbRefs = static_cast<uint16_t>(f->uw_NbRefs + 1 + claims);
        return f;
    }
    uint32_t length = 0;
    const uint8_t* data = ReadFile(locator, &length, "AI_ul_CallbackLoadFunction");
    if (!data) return nullptr;
    return LoadFunction(data, length, key, static_cast<uint16_t>(1 + claims));
}

void* AI_ul_CallbackLoadTranslationTable(uint32_t locator) {
    uint32_t length = 0;
    const uint8_t* data = ReadFile(locator, &length, "AI_ul_CallbackLoadTranslationTable");
    if (!data || length == 0) return nullptr;
    const uint32_t key = LOA_GetCurrentRefKey();
    // The stream form is read whatever the key table holds: the node-walked
    // functions of a stream call through these records.
    if (LOA_IsSpeedModeReading()) {
        ReadStreamTable(data, length, key);
        return nullptr;
    }
    // The parse may fill the shared read buffer's users; copy the text first.
    std::vector<char> text(data, data + length);
    const char* error = AI_ParseTranslationTable(text.data(), length);
    // Parsing worked on the copy, so the read buffers are no longer needed. They are given back
    // before the error is raised because AI_LoadFail does not come back here.
    BIG_FreeGlobalBuffers();
    if (error) {
        char detail[32];
        std::snprintf(detail, sizeof detail, "key 0x%08X", key);
        AI_LoadFail(__LINE__, "0", error, detail);
    }
    return nullptr;
}

// ================================================================== resolution
uint32_t AI_ResolveKey(int type_number, uint32_t value) {
    if (value == 0) return 0;
    // The values 1 and 2 are passed through for game objects and not looked up as keys.
    if (type_number == AI_C_Type_GameObject && (value == 1 || value == 2)) return value;
    if (type_number == AI_C_Type_SoundEvent) {
        if (!RUXA_IsSoundOn()) return value;
        if (value == BIG_C_InvalidKey) return 0;
        // Editor ids are marked by four set top bits: 0xF0000123 is id 0x123, while 0x70000123 is
        // returned as it stands. An id without a handle keeps its marked value.
        if ((value & 0xF0000000u) != 0xF0000000u) return value;
        if (RUXA_gb_UseEditorIds) return value & 0x0FFFFFFFu;
        const uint32_t handle = SND_fn_hGetSoundEventHandleFromEditorId(value & 0x0FFFFFFFu);
        return handle ? handle : value;
    }
    const uint32_t position = BIG_ul_SearchKeyToPos(value);
    // A key the archive does not know is left unchanged.
    if (position == BIG_C_InvalidKey) return value;
    // For a file that is in the archive but not registered this gives BIG_C_InvalidKey, not the
    // key.
    return LOA_GetAddressFromKey(position);
}

uint32_t AI_ResolveKeyByType(int type_number, uint32_t value) {
    return AI_IsKeyType(type_number) ? AI_ResolveKey(type_number, value) : value;
}

void AI_ResolveInstance(AI_Instance* instance) {
    if (!instance) return;
    AI_Model* m = instance->pst_Model;
    // Functions and default values belong to the model, so its first instance resolves them and
    // later instances go straight to their own buffers.
    if (m && !m->uc_Resolved) {
        AI_ResolveModelFunctions(m);
        if (AI_VarSet* set = m->pst_VarSet)
            AI_ResolveVarKeys(set->pc_BufferInit, set->pst_NameHashes, set->pst_VarsDes, set->ul_NbVars, 1);
        // Must be set before AI_AllocInstanceVars. AI_ApplyInstanceVars reads this mark to tell
        // whether the model's descriptors hold type numbers or indices, and the call above has
        // just turned them into indices.
        m->uc_Resolved = 1;
    }
    AI_AllocInstanceVars(instance);
}

void AI_ResolveModelFunctions(AI_Model* model) {
    if (!model) return;
    for (uint32_t i = 0; i < model->ul_NbFunctions; ++i) {
        AI_Function* f = model->ppst_Functions[i];
        if (!f || !f->pst_Nodes) continue;
        if (f->pst_Nodes[0].uc_Flags & AI_C_NodeFlag_Resolved) continue;
        // The mark sits on the function's first node because models share functions. A second pass
        // would take resolved categories for ids again: 20 becomes 8 in the first pass and would
        // become 7 in the next.
        f->pst_Nodes[0].uc_Flags |= AI_C_NodeFlag_Resolved;
        AI_ResolveNodeList(f->pst_Nodes, model, static_cast<int>(i));
    }
}

// Rewrites a list in place, from file ids to table indices and from keys to addresses. Each node
// is checked before it is changed. The end node is not rewritten, so it can still be recognised by
// its id afterwards.
void AI_ResolveNodeList(AI_Node* first, AI_Model* model, int function_index) {
    const AI_Function* f = model && function_index >= 0 && uint32_t(function_index) < model->ul_NbFunctions
                               ? model->ppst_Functions[function_index]
                               : nullptr;
    // Lists are checked against their function's node count; a list given
    // without its function is trusted to end.
    const uint64_t count = f && f->pst_Nodes == first ? f->ul_NbNodes : UINT64_MAX;
    auto invalid = [](int line, const char* expression) { AI_LoadFail(line, expression, kInvalidNode); };
    for (uint64_t i = 0; i < count && first[i].uc_Category != AI_C_Category_End; ++i) {
        AI_Node* node = &first[i];
        const int category = node->uc_Category;
        const int index = CategoryIndex(category);
        if (index < 0) invalid(__LINE__, "_pst_Node->c_Type is a category");
        if (category == AI_C_Category_Constant) {
            if (node->w_Param == AI_C_Type_String) {
                // String constants are offsets into the function's local data. Without a function
                // the limit is 0 and each offset fails, so f is not null where the address is
                // built.
                const uint32_t local = f ? f->ul_SizeLocalData : 0;
                if (node->l_Value < 0 || uint32_t(node->l_Value) >= local)
                    invalid(__LINE__, "_pst_Node->l_Param < ul_SizeLocalData");
                node->l_Value = static_cast<int32_t>(plat::ToEngineAddress(f->pc_LocalData) + uint32_t(node->l_Value));
            } else if (AI_IsKeyType(node->w_Param)) {
                node->l_Value = static_cast<int32_t>(AI_ResolveKey(node->w_Param, static_cast<uint32_t>(node->l_Value)));
            }
        } else if (category == AI_C_Category_DynAICall) {
            if (node->w_Param < 0) invalid(__LINE__, "_pst_Node->w_Param >= 0");
            // The record for the call may not be loaded yet, so the node is noted for
            // AI_ResolveDynAINodes. The stack keeps a plain pointer, and the node list has to live
            // until then.
            PushDynAINode(1, node);
        } else if (category == AI_C_Category_DynAIDef) {
            // The walk jumps over a definition to its end: the end must be in the list.
            bool closed = false;
            // Nodes after i have not been rewritten yet, so their categories can still be compared
            // with ids.
            for (uint64_t j = i + 1; j < count && first[j].uc_Category != AI_C_Category_End && !closed; ++j)
                closed = first[j].uc_Category == AI_C_Category_DynAIEnd;
            if (!closed) invalid(__LINE__, "definition ends inside the list");
            PushDynAINode(0, node);
        } else if (category == kCategoryKeyword && IsJumpKeyword(node->w_Param)) {
            // The distance counts from the jump node itself: node 10 with -4 lands on node 6. If
            // the list's length is unknown, only a target before the start is caught.
            const int64_t target = static_cast<int64_t>(i) + node->l_Value;
            if (target < 0 || (count != UINT64_MAX && static_cast<uint64_t>(target) >= count))
                invalid(__LINE__, "jump lands inside the list");
        }
        if (!KeepsRawParam(category)) {
            // The param is about to index AI_gaw_IdToIndex, so anything outside 0 to AI_C_NumIds -
            // 1 has to stop here.
            if (node->w_Param < 0 || node->w_Param >= AI_C_NumIds) invalid(__LINE__, "_pst_Node->w_Param < 16506");
            node->w_Param = AI_gaw_IdToIndex[node->w_Param];
        }
        // Comes last because all the tests above, KeepsRawParam included, work on the id.
        node->uc_Category = static_cast<uint8_t>(index);
    }
}

// Replaces keys in the buffer by addresses. With resolve_types the descriptors are taken to hold
// type numbers and are turned into indices, so a set may go through that form once; a second time
// its indices would be read as numbers.
void AI_ResolveVarKeys(uint8_t* buffer, AI_VarNameHash*, AI_VarDes* descriptors, uint32_t count, int resolve_types) {
    if (!descriptors) return;
    for (uint32_t i = 0; i < count; ++i) {
        AI_VarDes& d = descriptors[i];
        const int number = TypeNumberOf(d.w_Type, resolve_types != 0);
        const uint32_t elems = AI_ul_ElemCount(d.ul_CountWord);
        if (buffer && AI_IsKeyType(number) && elems) {
            // Keys start after the dimension words: a variable at offset 16 with two dimensions
            // has its first key at 24. Dimension words must not be resolved as keys.
            uint8_t* at = buffer + d.i_Offset + DimBytes(d.ul_CountWord);
            for (uint32_t e = 0; e < elems; ++e, at += 4) {
                uint32_t word;
                std::memcpy(&word, at, 4);
                word = AI_ResolveKey(number, word);
                std::memcpy(at, &word, 4);
            }
        }
        if (resolve_types) {
            const int index = AI_i_TypeIndexFromNumber(d.w_Type);
            // An unknown type becomes index 0, the same choice ElementSize makes, so sizes agree
            // before and after the change.
            d.w_Type = static_cast<int16_t>(index < 0 ? 0 : index);
        }
    }
}

void AI_AllocInstanceVars(AI_Instance* instance) {
    if (!instance || instance->pc_VarsBuffer || !instance->pst_Model) return;
    AI_Model* m = instance->pst_Model;
    // AI_FreeInstance gives this reference back. It is taken before the variable set is looked at,
    // so an instance of a model without variables counts too.
    ++m->uw_NbRefs;
    AI_VarSet* set = m->pst_VarSet;
    if (!set) return;
    const uint32_t size = set->ul_SizeBufferInit;
    if (size) {
        // Only pc_VarsBufferInit receives values here. The working buffer stays zeroed, and
        // AI_pst_LoadInstance calls AI_ReinitInstance after this step.
        instance->pc_VarsBuffer = NewZero<uint8_t>(size);
        instance->pc_VarsBufferInit = NewZero<uint8_t>(size);
    }
    if (instance->pst_InstanceVars) {
        AI_ApplyInstanceVars(instance);
        AI_FreeVarSet(instance->pst_InstanceVars);
        // The set has served its purpose once merged; with the pointer cleared, AI_FreeInstance
        // does not free it again.
        instance->pst_InstanceVars = nullptr;
    } else if (size) {
        std::memcpy(instance->pc_VarsBufferInit, set->pc_BufferInit, size);
    }
}

void AI_ApplyInstanceVars(AI_Instance* instance) {
    AI_Model* m = instance ? instance->pst_Model : nullptr;
    AI_VarSet* own = instance ? instance->pst_InstanceVars : nullptr;
    if (!m || !m->pst_VarSet || !own || !instance->pc_VarsBufferInit) return;
    const AI_VarSet* set = m->pst_VarSet;
    const uint32_t size = set->ul_SizeBufferInit;
    // The model's defaults go in first, so a variable that the instance's own set does not name
    // keeps the model's value.
    std::memcpy(instance->pc_VarsBufferInit, set->pc_BufferInit, size);
    // The set's keys are resolved before the copy, because nothing resolves them once they are in
    // the instance's buffer.
    AI_ResolveVarKeys(own->pc_BufferInit, own->pst_NameHashes, own->pst_VarsDes, own->ul_NbVars, 1);

    uint32_t matched = 0;
    // The walk can stop early once as many variables have matched as the instance's set holds.
    for (uint32_t i = 0; i < set->ul_NbVars && matched < own->ul_NbVars; ++i) {
        const AI_VarDes& md = set->pst_VarsDes[i];
        const uint32_t hash = set->pst_NameHashes[i].ul_Hash;
        uint32_t j = 0;
        while (j < own->ul_NbVars && own->pst_NameHashes[j].ul_Hash != hash) ++j;
        if (j == own->ul_NbVars) continue;
        ++matched;
        const AI_VarDes& od = own->pst_VarsDes[j];
        // An offset outside the set's buffer counts as 0; the range test below still applies to
        // it.
        uint64_t source = od.i_Offset < 0 || uint32_t(od.i_Offset) > own->ul_SizeBufferInit ? 0 : uint32_t(od.i_Offset);
        // A resolved model holds type indices and an unresolved one type numbers, so the mark
        // picks the right reading.
        const uint32_t elem = ElementSize(md.w_Type, !m->uc_Resolved);
        const uint64_t dims = DimBytes(md.ul_CountWord);
        uint64_t n;
        uint64_t copy_from;
        uint64_t copy_to = uint64_t(md.i_Offset);
        if (md.ul_CountWord == od.ul_CountWord) {
            // The model's dimension words stay; the elements come from the set.
            copy_from = source + dims;
            copy_to += dims;
            n = uint64_t{AI_ul_ElemCount(md.ul_CountWord)} * elem;
        } else {
            // When the shapes differ the smaller element count is copied. With 10 elements in the
            // model and 6 in the set, the first 6 are replaced and the last 4 keep their defaults.
            const uint32_t fewer = std::min(AI_ul_ElemCount(md.ul_CountWord), AI_ul_ElemCount(od.ul_CountWord));
            copy_from = source + dims;
            copy_to += dims;
            n = uint64_t{fewer} * elem;
        }
        // The whole range must lie in both buffers; a set laid out for
        // another model is not copied past either end.
        if (md.i_Offset < 0 || copy_to + n > size || copy_from + n > own->ul_SizeBufferInit) continue;
        std::memcpy(instance->pc_VarsBufferInit + copy_to, own->pc_BufferInit + copy_from, n);
    }
}

// ================================================================== script-defined functions
const char* AI_ParseTranslationTable(const char* text, uint32_t length) {
    TextTable t(text, length);
    int64_t version = 0;
    const char *b, *e;
    if (!t.Line(&b, &e)) return nullptr;
    {
        // The line is not zero-ended inside the text, and sscanf needs a text that is.
        const std::string first(b, e);
        int v = 0;
        if (std::sscanf(first.c_str(), "Version #%d", &v) != 1) return nullptr;
        version = v;
    }
    if (version != 1 || t.CountLineEnds() < 2) return nullptr;
    for (;;) {
        t.SkipSpace();
        if (t.AtEnd()) return nullptr;
        int64_t id, model, file, count, ret;
        if (!t.Field("ID=", false, &id)) return kCorruptTable;
        // A known id has its record overwritten field by field, so pointers to it and its index
        // stay good.
        AI_DynAIFunctionTT* rec = AI_FindDynAIFunction(static_cast<int32_t>(id));
        if (!rec)
            rec = NewRecord(static_cast<int32_t>(id),
                            "AI Engine Error: DynAIFunction:The maximum number of AI function is obtained. Please "
                            "make the buffer bigger");
        // The line after the id is taken without being looked at. A record with NBParam=2
        // therefore covers 6 + 2 = 8 lines.
        if (!t.Line(&b, &e)) return kCorruptTable;
        if (!t.Field("MODEL=", true, &model)) return kCorruptTable;
        rec->ul_ModelKey = static_cast<uint32_t>(model);
        if (!t.Field("File=", true, &file)) return kCorruptTable;
        rec->ul_FileKey = static_cast<uint32_t>(file);
        if (!t.Field("NBParam=", false, &count)) return kCorruptTable;
        // The count bounds the writes into ai_ParamTypes below, so it is checked before it is
        // stored.
        if (count < 0 || count > AI_C_MaxDynAIParams) return kCorruptTable;
        rec->i_NbParams = static_cast<int32_t>(count);
        if (!t.Field("ReturnType=", false, &ret)) return kCorruptTable;
        rec->i_ReturnType = static_cast<int32_t>(ret);
        for (int64_t i = 0; i < count; ++i) {
            int64_t type;
            if (!t.Field("ParamType=", false, &type)) return kCorruptTable;
            rec->ai_ParamTypes[i] = static_cast<int32_t>(type);
        }
    }
}

// A plain search that returns the first match. Both table readers call it before adding a record,
// so an id has one record.
AI_DynAIFunctionTT* AI_FindDynAIFunction(int32_t id) {
    for (int32_t i = 0; i < AI_i_DynAIFunctionTTLevel; ++i)
        if (AI_gpast_DynAIFunctionTT[i] && AI_gpast_DynAIFunctionTT[i]->i_Id == id) return AI_gpast_DynAIFunctionTT[i];
    return nullptr;
}

// Joins nodes and records after both have been loaded. Stack 0 holds definitions, whose records
// receive the node's address; stack 1 holds calls, whose nodes receive the record's index.
void AI_ResolveDynAINodes() {
    for (int stack = 0; stack < 2; ++stack) {
        for (int32_t i = 0; i < AI_gi_DynAINodeLevel[stack]; ++i) {
            AI_Node* node = AI_gpst_DynAINodeStack[stack][i];
            if (!node) AI_LoadFail(__LINE__, "AI_gpst_DynAINodeStack[iIdx][i]", "CRASH Expected");
            const int32_t p = node->w_Param;
            int32_t id = p;
            // A param below the record count is read as an index and turned back into an id;
            // larger values are ids already. With 3 records, 2 means the id of record 2, while
            // 2500 is looked up as it is. A negative param also enters this branch and fails
            // there.
            if (p < AI_i_DynAIFunctionTTLevel) {
                const AI_DynAIFunctionTT* r = p >= 0 ? AI_gpast_DynAIFunctionTT[p] : nullptr;
                if (!r)
                    AI_LoadFail(__LINE__,
                                "AI_gpast_DynAIFunctionTT[AI_gpst_DynAINodeStack[iIdx][i]->w_Param]",
                                "Unknown function ID Ref");
                id = r->i_Id;
            }
            AI_DynAIFunctionTT* r = AI_FindDynAIFunction(id);
            // A call that names no record would index past the records when
            // it runs.
            if (!r && stack == 1) AI_LoadFail(__LINE__, "_pst_Node->w_Param < AI_i_DynAIFunctionTTLevel", kCorruptTable);
            // A definition without a record is left out, as there is nothing to attach it to.
            if (!r) continue;
            if (stack == 0)
                r->pst_Definition = node;
            else
                node->w_Param = static_cast<int16_t>(r->i_Index);
        }
    }
    // The nodes have been dealt with; emptying the stacks keeps a later pass from visiting them
    // again, or from reading nodes freed in the meantime.
    AI_ClearDynAINodeStacks();
    std::memset(AI_gapst_DynAIFunctionAtDepth, 0, sizeof AI_gapst_DynAIFunctionAtDepth);
    AI_gi_FunctionStackLevel = 0;
}

void AI_ClearDynAINodeStacks() {
    std::memset(AI_gpst_DynAINodeStack, 0, sizeof AI_gpst_DynAINodeStack);
    AI_gi_DynAINodeLevel[0] = AI_gi_DynAINodeLevel[1] = 0;
}

void AI_ResetDynAIFunctions() {
    // A pass cut short by a fatal error leaves its claims behind.
    g_pending_function_claims.clear();
    for (int32_t i = 0; i < AI_i_DynAIFunctionTTLevel; ++i) {
        FreeToOwner(AI_gpast_DynAIFunctionTT[i]);
        AI_gpast_DynAIFunctionTT[i] = nullptr;
    }
    // Indices start from 0 again, so call nodes resolved against the old records no longer match
    // the table.
    AI_i_DynAIFunctionTTLevel = 0;
    std::memset(AI_gapst_DynAIFunctionAtDepth, 0, sizeof AI_gapst_DynAIFunctionAtDepth);
    AI_gi_FunctionStackLevel = 0;
    AI_gul_SizeLocalStack = 0;
}

// ================================================================== freeing
void AI_FreeVarSet(AI_VarSet* set) {
    if (!set) return;
    // The registration goes before the memory, so no lookup can return the address of a freed set.
    Forget(set);
    FreeToOwner(set->pc_BufferInit);
    FreeToOwner(set->pst_VarsDes);
    FreeToOwner(set->pst_NameHashes);
    // Only the array of pointers is freed. The functions it names, like those of the tracks, are
    // not released here.
    FreeToOwner(set->ppst_EventFunctions);
    FreeToOwner(set);
}

AI_VarSet* AI_CopyVarSet(const AI_VarSet* set) {
    if (!set) return nullptr;
    // The plain copy brings over counts, sizes and track pointers; the four owned arrays are then
    // replaced by duplicates, since freeing both sets would otherwise free the same blocks twice.
    // The functions are shared and their counts are not raised.
    auto* copy = NewZero<AI_VarSet>();
    *copy = *set;
    auto dup = [](const void* p, uint64_t n) -> void* {
        if (!p || !n) return nullptr;
        void* q = AllocZero(n);
        std::memcpy(q, p, n);
        return q;
    };
    copy->pc_BufferInit = static_cast<uint8_t*>(dup(set->pc_BufferInit, set->ul_SizeBufferInit));
    copy->pst_VarsDes = static_cast<AI_VarDes*>(dup(set->pst_VarsDes, uint64_t{set->ul_NbVars} * sizeof(AI_VarDes)));
    copy->pst_NameHashes =
        static_cast<AI_VarNameHash*>(dup(set->pst_NameHashes, uint64_t{set->ul_NbVars} * sizeof(AI_VarNameHash)));
    copy->ppst_EventFunctions = static_cast<AI_Function**>(
        dup(set->ppst_EventFunctions, uint64_t(set->i_NbEventFunctions > 0 ? set->i_NbEventFunctions : 0) * sizeof(AI_Function*)));
    return copy;
}

void AI_FreeModel(AI_Model* model, int allow_yields) {
    if (!model) return;
    // Registrations are removed before the first yield, so nothing that runs during a yield can
    // find the model by its key.
    for (uint32_t i = 0; i < model->ul_NbFunctions; ++i) Forget(model->ppst_Functions[i]);
    Forget(model);
    AI_FreeVarSet(model->pst_VarSet);
    if (allow_yields) cLoader_Yield("AI_FreeModel", 0, 0);
    for (uint32_t i = 0; i < model->ul_NbFunctions; ++i) {
        AI_Function* f = model->ppst_Functions[i];
        if (!f) continue;
        // The test keeps a count of 0 from wrapping to 65535, which would keep the function
        // forever.
        if (f->uw_NbRefs) --f->uw_NbRefs;
        // Other models may still hold the function; its nodes and local data go with the last of
        // them.
        if (f->uw_NbRefs == 0) {
            FreeToOwner(f->pst_Nodes);
            FreeToOwner(f->pc_LocalData);
            FreeToOwner(f);
        }
        if (allow_yields) cLoader_Yield("AI_FreeModel", 0, 0);
    }
    FreeToOwner(model->ppst_Functions);
    FreeToOwner(model);
}

// An instance without a model (an empty instance file) is freed as well:
// nothing else would free its record.
void AI_FreeInstance(AI_Instance* instance, int allow_yields) {
    if (!instance) return;
    if (allow_yields) cLoader_Yield("AI_FreeInstance", 0, 0);
    if (AI_Model* m = instance->pst_Model) {
        if (m->uw_NbRefs) --m->uw_NbRefs;
        // Other instances keep the model alive. When the count starts at 1, as
        // AI_ul_CallbackLoadModel sets it without native code, the last instance leaves it at 1
        // and the model stays.
        if (m->uw_NbRefs == 0) {
            AI_FreeModel(m, allow_yields);
            instance->pst_Model = nullptr;
        }
    }
    if (allow_yields) cLoader_Yield("AI_FreeInstance", 0, 0);
    Forget(instance);
    FreeToOwner(instance->pst_Callbacks);
    // Still set only if the instance's own variables were not merged, since AI_AllocInstanceVars
    // frees and clears them after merging.
    if (instance->pst_InstanceVars) {
        AI_FreeVarSet(instance->pst_InstanceVars);
        if (allow_yields) cLoader_Yield("AI_FreeInstance", 0, 0);
    }
    FreeToOwner(instance->pc_VarsBufferInit);
    FreeToOwner(instance->pc_VarsBuffer);
    FreeToOwner(instance);
}
