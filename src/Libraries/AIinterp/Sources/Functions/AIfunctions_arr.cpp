// The array and bit-array functions 10500-10525.

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_arr.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "Libraries/ENGine/Sources/COLlision/COLvolume.h"
#include "Libraries/AIinterp/Sources/Functions/AIargs.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJBoundingvolume.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

// Borrowed pointer into the array a script named; nothing here copies or frees it. It changes only
// together with the size below, and null means no array has been named.
uint32_t* ARR_gpl_GlobalBitArray = nullptr;
// Counted in 32-bit words, not bits: a size of 2 covers bits 0 to 63.
uint32_t ARR_gul_GlobalBitArraySize = 0;

namespace {

// The float with bits 0x7F7FFFF8: the searches' starting distance.
const float kFar = [] {
    // Built from its bits so that the value is exact, seven steps below the largest finite float.
    // Searches compare strictly against it, so an object at this distance or beyond is never
    // picked.
    const uint32_t bits = 0x7F7FFFF8u;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}();

// A direct body's count: its caller sized the array.
constexpr uint32_t kTrusted = std::numeric_limits<uint32_t>::max();

// Tells whether an address lies in one of the interpreter's two stacks. Addresses are compared as
// integers because ordering pointers into unrelated arrays is not defined, and q - b is taken only
// after q >= b, so it cannot wrap.
bool InStack(const void* p) {
    const auto q = reinterpret_cast<uintptr_t>(p);
    const auto in = [q](const void* base, size_t size) {
        const auto b = reinterpret_cast<uintptr_t>(base);
        return q >= b && q - b < size;
    };
    return in(AI_gac_ValueStack, sizeof AI_gac_ValueStack) || in(AI_gac_ParamStack, sizeof AI_gac_ParamStack);
}

// Both 0 and all ones stand for "no object" and give null without a lookup. Callers must handle
// null, since arrays may hold such gaps.
OBJ_tdst_GameObject* ObjectOf(uint32_t word) {
    if (word == 0 || word == 0xFFFFFFFFu) return nullptr;
    return AI_pst_ObjectFromValue(word);
}

// Needs a non-null object, so callers test the result of ObjectOf first.
const MATH_tdst_Vector& PositionOf(const OBJ_tdst_GameObject* o) { return OBJ_GetGlobalMatrixRef(o)->T; }

// Bit n of an array of `size` elements; false outside it.
bool BitInside(int32_t n, uint32_t size) { return n >= 0 && static_cast<uint32_t>(n >> 5) < size; }

// Word n / 32, bit n % 32: n = 37 reads bit 5 of word 1. There is no range check, so n must
// already have passed BitInside or be vouched for by the caller.
bool Bit(const uint32_t* a, int32_t n) { return (a[n >> 5] >> (n & 31)) & 1u; }

// how is 0 to clear, 1 to set and any other value to toggle. The same codes run through Range,
// BitOp, RangeOp and GlobalOp.
void SetBit(uint32_t* a, int32_t n, int how) {
    const uint32_t m = 1u << (n & 31);
    uint32_t& e = a[n >> 5];
    e = how == 0 ? (e & ~m) : how == 1 ? (e | m) : (e ^ m);
}

// Compares raw 32-bit words and gives the first match, or -1. With a count of 0 the pointer is
// never read, so it may be null.
int32_t Find(const uint32_t* a, uint32_t count, uint32_t value) {
    for (uint32_t i = 0; i < count; ++i) {
        if (a[i] == value) return static_cast<int32_t>(i);
    }
    return -1;
}

// Gives an index into the array as passed, gaps included, or -1 when no element resolves to an
// object. The strict comparison lets the lowest index win a tie.
int32_t Nearest(const uint32_t* a, uint32_t count, const MATH_tdst_Vector* position) {
    float best = kFar;
    int32_t result = -1;
    for (uint32_t i = 0; i < count; ++i) {
        const OBJ_tdst_GameObject* o = ObjectOf(a[i]);
        if (!o) continue;
        const float d = MATH_fDistance(position, &PositionOf(o));
        if (d < best) {
            best = d;
            result = static_cast<int32_t>(i);
        }
    }
    return result;
}

// The shared scan of 10505 and 10516; by_volume uses bounding-volume centres
// and keeps objects at the origin.
int32_t BestAligned(const uint32_t* a, int32_t count, const MATH_tdst_Vector* origin, const MATH_tdst_Vector* unit,
                    float weight, bool by_volume) {
    // The answer when nothing qualifies is the last index, not a "not found" code. An empty array
    // therefore gives -1, and a count of -3 gives -4.
    int32_t result = count - 1;
    if (count <= 0) return result;
    float best = -kFar;
    // Scanning downwards with a strict comparison means the highest index wins a tie, the reverse
    // of Nearest.
    for (int32_t i = count - 1; i >= 0; --i) {
        const OBJ_tdst_GameObject* o = ObjectOf(a[i]);
        if (!o) continue;
        MATH_tdst_Vector at;
        if (by_volume) {
            OBJ_GetBVCenter(o, &at);
        } else {
            at = PositionOf(o);
        }
        MATH_tdst_Vector v;
        MATH_SubVector(&v, &at, origin);
        // An object exactly at the origin has no direction to compare, so the position search
        // passes over it.
        if (!by_volume && v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) continue;
        // The length must be taken before the next line normalises v in place; afterwards it would
        // be lost.
        const float dist = weight != 0.0f ? MATH_fNormVector(&v) : 0.0f;
        MATH_NormalizeVector(&v, &v);
        float score = MATH_fDotProduct(&v, unit);
        // The score is the cosine of the angle to the direction, less one point per weight units
        // of distance. With weight 10, an object dead ahead at 5 scores 1 - 0.5 = 0.5 and beats
        // one 60 degrees off at 1, which scores 0.5 - 0.1 = 0.4. A weight of 0 ranks by angle
        // alone.
        if (weight != 0.0f) score -= dist / weight;
        if (score > best) {
            best = score;
            result = i;
        }
    }
    return result;
}

// Partitions in place and returns how many elements were kept. Rejected ones stay in the array
// past that count, and order is not preserved: rejecting x in [A, x, B, C] leaves [A, C, B, x] and
// returns 3.
int32_t Filter(uint32_t* a, int32_t count, int32_t any, int32_t none, int32_t kind) {
    int32_t i = 0;
    while (i < count) {
        if (AI_ObjectFilterMatch(ObjectOf(a[i]), any, none, kind)) {
            ++i;
        } else {
            // i stays put, because the element just swapped in from the end has not been tested
            // yet.
            std::swap(a[i], a[count - 1]);
            --count;
        }
    }
    return count;
}

// 10502 and 10504: the kept objects packed at the front, in order.
template <class Word>
int32_t FilterByWord(uint32_t* a, uint32_t count, uint32_t none, uint32_t any, Word word) {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const OBJ_tdst_GameObject* o = ObjectOf(a[i]);
        if (!o) continue;
        const uint32_t w = word(o);
        // Needs at least one bit of any and no bit of none, so an any of 0 keeps nothing. With any
        // = 3 and none = 4, a word of 1 is kept and 5 is dropped. Packing in place works because
        // kept never passes i; slots after the kept ones retain their old values.
        if ((w & any) && !(w & none)) a[kept++] = a[i];
    }
    return static_cast<int32_t>(kept);
}

// Pairs numbers[k] with wanted[k], where any nonzero wanted means "set". Pairs whose number equals
// skip are ignored. It stops at the first pair that decides the answer.
int32_t Match(const uint32_t* bits, uint32_t size, const int32_t* numbers, const int32_t* wanted, uint32_t count,
              int32_t skip, bool all) {
    // Keeps "all" from being true of nothing: if the list is empty or every pair is skipped, the
    // answer is 0 in both modes.
    bool compared = false;
    for (uint32_t k = 0; k < count; ++k) {
        const int32_t n = numbers[k];
        if (n == skip) continue;
        // A bit outside the array matches nothing.
        const bool matches = BitInside(n, size) && (Bit(bits, n) == (wanted[k] != 0));
        compared = true;
        if (all && !matches) return 0;
        if (!all && matches) return 1;
    }
    return all && compared ? 1 : 0;
}

// Each condition packs a bit number and the state it must have: 1 to 9999 needs that bit set,
// 10001 and up needs bit v - 10000 clear. So {5, 10007, 0, 0} holds when bit 5 is set and bit 7 is
// clear. Zero, 10000 and negative values are ignored, and if all four are ignored the result is 1.
int32_t Conditions(const uint32_t* bits, uint32_t size, const int32_t (&c)[4]) {
    for (int32_t v : c) {
        if (v == 0 || v == 10000) continue;
        if (v >= 1 && v <= 9999) {
            if (!BitInside(v, size) || !Bit(bits, v)) return 0;
        } else if (v >= 10001) {
            const int32_t n = v - 10000;
            // A bit outside the array fails the condition even though it is asked to be clear.
            if (!BitInside(n, size) || Bit(bits, n)) return 0;
        }
    }
    return 1;
}

void Range(uint32_t* bits, uint32_t size, int32_t from, int32_t to, int how) {
    if (!size) return;
    // Both ends are inclusive and clipped to the array: with 2 words, -3 to 100 touches bits 0 to
    // 63, and a reversed range touches none. The 64-bit type holds size * 32 without overflow and
    // lets n step past the largest int32_t to end the loop.
    const int64_t last = std::min<int64_t>(to, int64_t{size} * 32 - 1);
    for (int64_t n = std::max<int32_t>(from, 0); n <= last; ++n) SetBit(bits, static_cast<int32_t>(n), how);
}

}  // namespace

// ------------------------------------------------------------------ argument helpers
uint32_t AI_ArrayCapacity(const void* first, uint32_t elem_size) {
    // AI_RoomAt gives the bytes available from an address; 0 means no usable storage and so a
    // capacity of 0.
    const uint64_t room = AI_RoomAt(first);
    if (!room || !elem_size) return 0;
    uint64_t n = room / elem_size;
    // Variable and local arrays keep their dimension word just before their
    // first element, in the same storage.
    const auto* p = static_cast<const uint8_t*>(first);
    // The word in front is read only if the storage runs on unbroken from it, that is, if it has
    // exactly 4 bytes more room. The dimension can only narrow the result: 400 bytes of 4-byte
    // elements give 100, and a dimension word of 10 brings that to 10.
    if (!InStack(first) && AI_RoomAt(p - 4) == room + 4) {
        uint32_t dim;
        std::memcpy(&dim, p - 4, sizeof dim);
        n = std::min<uint64_t>(n, dim);
    }
    // Capped so that handlers can cast a bounded count to int32_t without it turning negative.
    return static_cast<uint32_t>(std::min<uint64_t>(n, std::numeric_limits<int32_t>::max()));
}

// Pops one address and measures it. A capacity of 0 means the pointer must not be read or written,
// which is why handlers bound every count or bit number by it.
AI_tdst_ArrayArg AI_TakeArray(uint32_t elem_size) {
    void* p = aiargs::TakeAddress();
    return {p, AI_ArrayCapacity(p, elem_size)};
}

// The sign test comes before the cast, as -1 would otherwise become a huge unsigned number and
// yield the full capacity. With a capacity of 10, -5 gives 0 and 50 gives 10.
uint32_t AI_BoundCount(int32_t count, uint32_t capacity) {
    return count <= 0 ? 0 : std::min(static_cast<uint32_t>(count), capacity);
}

// ------------------------------------------------------------------ direct bodies
void AI_EvalFunc_ARRCopy_C(uint32_t* destination, const uint32_t* source, int32_t n) {
    // memmove lets source and destination overlap, as when a script shifts elements within one
    // array. n counts 4-byte elements.
    if (n > 0) std::memmove(destination, source, static_cast<size_t>(n) * 4);
}

int32_t AI_EvalFunc_ARRFind_C(const uint32_t* array, int32_t count, uint32_t value) {
    return Find(array, AI_BoundCount(count, kTrusted), value);
}

// value is compared with the masked element, so it must lie within the mask: with mask 0xF0, 0x20
// matches 0x25, but 0x21 can never match.
int32_t AI_EvalFunc_ARRFindMasked_C(const uint32_t* array, int32_t count, int32_t mask, int32_t value) {
    for (int32_t i = 0; i < count; ++i) {
        if ((static_cast<int32_t>(array[i]) & mask) == value) return i;
    }
    return -1;
}

// Drops the bits from shift + count upwards, then shifts down: 0xABCD with shift 4 and count 8
// keeps 0xBCD and returns 0xBC. The sum is taken modulo 32, and a remainder of 0, as with 24 + 8,
// returns 0.
int32_t AI_EvalFunc_ARRBitFieldGet_C(int32_t value, int32_t shift, int32_t count) {
    const uint32_t m = static_cast<uint32_t>(shift + count) & 31u;
    const uint32_t kept = m == 0 ? 0u : static_cast<uint32_t>(value) & ((1u << m) - 1u);
    return static_cast<int32_t>(kept >> (static_cast<uint32_t>(shift) & 31u));
}

int32_t AI_EvalFunc_ARRNearestObjectFind_C(const uint32_t* array, int32_t count, const MATH_tdst_Vector* position) {
    return Nearest(array, AI_BoundCount(count, kTrusted), position);
}

// Normalises a copy, so the caller's direction is left as it was.
int32_t AI_EvalFunc_ARRBestAlignedObjectFind_C(const uint32_t* array, int32_t count, const MATH_tdst_Vector* origin,
                                               const MATH_tdst_Vector* direction, float weight) {
    MATH_tdst_Vector u;
    MATH_NormalizeVector(&u, direction);
    return BestAligned(array, count, origin, &u, weight, false);
}

// Unlike the position search, this writes the unit vector back through direction, even when count
// is 0.
int32_t AI_EvalFunc_ARRBestAlignedBVFind_C(const uint32_t* array, int32_t count, const MATH_tdst_Vector* origin,
                                           MATH_tdst_Vector* direction, float weight) {
    MATH_NormalizeVector(direction, direction);
    return BestAligned(array, count, origin, direction, weight, true);
}

int32_t AI_EvalFunc_ARRObjectsFilter_C(uint32_t* array, int32_t count, int32_t any_mask, int32_t none_mask,
                                       int32_t kind) {
    return Filter(array, count, any_mask, none_mask, kind);
}

int32_t AI_EvalFunc_ARRBitTest_C(const uint32_t* array, int32_t n) { return Bit(array, n) ? 1 : 0; }

// With kTrusted as the size, only negative bit numbers count as outside; the caller answers for
// the upper end.
int32_t AI_EvalFunc_ARRBitsMatchAll_C(const uint32_t* bits, const int32_t* numbers, const int32_t* wanted,
                                      int32_t count, int32_t skip) {
    return Match(bits, kTrusted, numbers, wanted, AI_BoundCount(count, kTrusted), skip, true);
}

int32_t AI_EvalFunc_ARRBitsMatchAny_C(const uint32_t* bits, const int32_t* numbers, const int32_t* wanted,
                                      int32_t count, int32_t skip) {
    return Match(bits, kTrusted, numbers, wanted, AI_BoundCount(count, kTrusted), skip, false);
}

int32_t AI_EvalFunc_ARRBitConditionsTest_C(const uint32_t* bits, int32_t c1, int32_t c2, int32_t c3, int32_t c4) {
    const int32_t c[4] = {c1, c2, c3, c4};
    return Conditions(bits, kTrusted, c);
}

// ------------------------------------------------------------------ table handlers
namespace {

uint32_t* Words(const AI_tdst_ArrayArg& a) { return static_cast<uint32_t*>(a.p_First); }
int32_t* Ints(const AI_tdst_ArrayArg& a) { return static_cast<int32_t*>(a.p_First); }

// Arguments come off the stack last first, so the bit number precedes the array. A number outside
// the array changes nothing, but the arguments are still consumed and the script goes on at the
// next node.
AI_Node* BitOp(AI_Node* node, int how) {
    const int32_t n = AI_TakeInt();
    const AI_tdst_ArrayArg a = AI_TakeArray(4);
    if (BitInside(n, a.ul_Capacity)) SetBit(Words(a), n, how);
    return node + 1;
}

AI_Node* RangeOp(AI_Node* node, int how) {
    const int32_t to = AI_TakeInt();
    const int32_t from = AI_TakeInt();
    const AI_tdst_ArrayArg a = AI_TakeArray(4);
    Range(Words(a), a.ul_Capacity, from, to, how);
    return node + 1;
}

AI_Node* MatchOp(AI_Node* node, bool all) {
    const int32_t skip = AI_TakeInt();
    const int32_t count = AI_TakeInt();
    const AI_tdst_ArrayArg wanted = AI_TakeArray(4);
    const AI_tdst_ArrayArg numbers = AI_TakeArray(4);
    const AI_tdst_ArrayArg bits = AI_TakeArray(4);
    // The two lists are read in step, so the shorter one sets the limit. The bit array is not part
    // of this bound; Match checks each bit number against it.
    const uint32_t n = AI_BoundCount(count, std::min(wanted.ul_Capacity, numbers.ul_Capacity));
    AI_PushInt(Match(Words(bits), bits.ul_Capacity, Ints(numbers), Ints(wanted), n, skip, all));
    return node + 1;
}

template <class Word>
AI_Node* FilterByWordOp(AI_Node* node, Word word, uint32_t mask) {
    // The mask trims both selectors, not the object's word, so a selector bit outside it has no
    // effect.
    const uint32_t any = static_cast<uint32_t>(AI_TakeInt()) & mask;
    const uint32_t none = static_cast<uint32_t>(AI_TakeInt()) & mask;
    const int32_t count = AI_TakeInt();
    const AI_tdst_ArrayArg a = AI_TakeArray(4);
    // It must still be popped, or it would stay on the stack beneath the result.
    AI_TakeEntry();  // the first value is not used
    AI_PushInt(FilterByWord(Words(a), AI_BoundCount(count, a.ul_Capacity), none, any, word));
    return node + 1;
}

AI_Node* GlobalOp(AI_Node* node, int how) {
    const int32_t n = AI_TakeInt();
    // Refused until a script has named the array.
    if (ARR_gpl_GlobalBitArray && BitInside(n, ARR_gul_GlobalBitArraySize)) SetBit(ARR_gpl_GlobalBitArray, n, how);
    return node + 1;
}

}  // namespace

AI_Node* AI_EvalFunc_ARRCopy(AI_Node* node) {
    const int32_t n = AI_TakeInt();
    const AI_tdst_ArrayArg source = AI_TakeArray(4);
    const AI_tdst_ArrayArg destination = AI_TakeArray(4);
    // Bounded by the smaller of the two arrays, so neither the read nor the write runs past its
    // end.
    const uint32_t count = AI_BoundCount(n, std::min(source.ul_Capacity, destination.ul_Capacity));
    AI_EvalFunc_ARRCopy_C(Words(destination), Words(source), static_cast<int32_t>(count));
    return node + 1;
}

AI_Node* AI_EvalFunc_ARRFind(AI_Node* node) {
    const uint32_t value = aiargs::TakeWord();
    const int32_t count = AI_TakeInt();
    const AI_tdst_ArrayArg a = AI_TakeArray(4);
    AI_PushInt(Find(Words(a), AI_BoundCount(count, a.ul_Capacity), value));
    return node + 1;
}

// The same search as ARRFind; only the way the value is popped differs.
AI_Node* AI_EvalFunc_ARRFindB(AI_Node* node) {
    const int32_t value = AI_TakeInt();
    const int32_t count = AI_TakeInt();
    const AI_tdst_ArrayArg a = AI_TakeArray(4);
    AI_PushInt(Find(Words(a), AI_BoundCount(count, a.ul_Capacity), static_cast<uint32_t>(value)));
    return node + 1;
}

AI_Node* AI_EvalFunc_ARRFindMasked(AI_Node* node) {
    const int32_t value = AI_TakeInt();
    const int32_t mask = AI_TakeInt();
    const int32_t count = AI_TakeInt();
    const AI_tdst_ArrayArg a = AI_TakeArray(4);
    const uint32_t n = AI_BoundCount(count, a.ul_Capacity);
    AI_PushInt(AI_EvalFunc_ARRFindMasked_C(Words(a), static_cast<int32_t>(n), mask, value));
    return node + 1;
}

AI_Node* AI_EvalFunc_ARRBitFieldGet(AI_Node* node) {
    const int32_t count = AI_TakeInt();
    const int32_t shift = AI_TakeInt();
    const int32_t value = AI_TakeInt();
    AI_PushInt(AI_EvalFunc_ARRBitFieldGet_C(value, shift, count));
    return node + 1;
}

AI_Node* AI_EvalFunc_ARRNearestObjectFind(AI_Node* node) {
    const MATH_tdst_Vector position = aiargs::TakeVector();
    const int32_t count = AI_TakeInt();
    const AI_tdst_ArrayArg a = AI_TakeArray(4);
    AI_PushInt(Nearest(Words(a), AI_BoundCount(count, a.ul_Capacity), &position));
    return node + 1;
}

AI_Node* AI_EvalFunc_ARRBestAlignedObjectFind(AI_Node* node) {
    const float weight = AI_TakeFloat();
    const MATH_tdst_Vector direction = aiargs::TakeVector();
    const MATH_tdst_Vector origin = aiargs::TakeVector();
    const int32_t count = AI_TakeInt();
    const AI_tdst_ArrayArg a = AI_TakeArray(4);
    // A count beyond the array scans the array and answers as the scan does.
    const int32_t n = count <= 0 ? count : static_cast<int32_t>(AI_BoundCount(count, a.ul_Capacity));
    AI_PushInt(AI_EvalFunc_ARRBestAlignedObjectFind_C(Words(a), n, &origin, &direction, weight));
    return node + 1;
}

AI_Node* AI_EvalFunc_ARRBestAlignedBVFind(AI_Node* node) {
    const float weight = AI_TakeFloat();
    // The direction is normalised where it lies.
    void* at = aiargs::TakeAddress();
    MATH_tdst_Vector direction;
    // Copied out bytewise, so the address need not be aligned for a vector.
    std::memcpy(&direction, at, sizeof direction);
    const MATH_tdst_Vector origin = aiargs::TakeVector();
    const int32_t count = AI_TakeInt();
    const AI_tdst_ArrayArg a = AI_TakeArray(4);
    const int32_t n = count <= 0 ? count : static_cast<int32_t>(AI_BoundCount(count, a.ul_Capacity));
    const int32_t result = AI_EvalFunc_ARRBestAlignedBVFind_C(Words(a), n, &origin, &direction, weight);
    // Puts the unit vector back where the script's direction was read, so later script code sees
    // it normalised.
    std::memcpy(at, &direction, sizeof direction);
    AI_PushInt(result);
    return node + 1;
}

AI_Node* AI_EvalFunc_ARRObjectsFilter(AI_Node* node) {
    const int32_t kind = AI_TakeInt();
    const int32_t none = AI_TakeInt();
    const int32_t any = AI_TakeInt();
    const int32_t count = AI_TakeInt();
    const AI_tdst_ArrayArg a = AI_TakeArray(4);
    const uint32_t n = AI_BoundCount(count, a.ul_Capacity);
    AI_PushInt(Filter(Words(a), static_cast<int32_t>(n), any, none, kind));
    return node + 1;
}

AI_Node* AI_EvalFunc_ARRObjectsByFlagsFilter(AI_Node* node) {
    return FilterByWordOp(
        node, [](const OBJ_tdst_GameObject* o) { return o->ul_IdentityFlags; }, 0xFFFFFFFFu);
}

// Only bits 8 to 15 of the status word can be selected. An "any" selector of 0xFF is trimmed to 0
// and keeps nothing.
AI_Node* AI_EvalFunc_ARRObjectsByControlFlagsFilter(AI_Node* node) {
    return FilterByWordOp(
        node, [](const OBJ_tdst_GameObject* o) { return o->ul_StatusFlags; }, 0xFF00u);
}

AI_Node* AI_EvalFunc_ARRBitSet(AI_Node* node) { return BitOp(node, 1); }
AI_Node* AI_EvalFunc_ARRBitClear(AI_Node* node) { return BitOp(node, 0); }
AI_Node* AI_EvalFunc_ARRBitToggle(AI_Node* node) { return BitOp(node, 2); }

AI_Node* AI_EvalFunc_ARRBitTest(AI_Node* node) {
    const int32_t n = AI_TakeInt();
    const AI_tdst_ArrayArg a = AI_TakeArray(4);
    // The range test must come first: it stops Bit from reading when the array has no capacity or
    // n lies outside it.
    AI_PushInt(BitInside(n, a.ul_Capacity) && Bit(Words(a), n) ? 1 : 0);
    return node + 1;
}

AI_Node* AI_EvalFunc_ARRBitRangeSet(AI_Node* node) { return RangeOp(node, 1); }
AI_Node* AI_EvalFunc_ARRBitRangeClear(AI_Node* node) { return RangeOp(node, 0); }
AI_Node* AI_EvalFunc_ARRBitsMatchAll(AI_Node* node) { return MatchOp(node, true); }
AI_Node* AI_EvalFunc_ARRBitsMatchAny(AI_Node* node) { return MatchOp(node, false); }

AI_Node* AI_EvalFunc_ARRBitConditionsTest(AI_Node* node) {
    int32_t c[4];
    // Filled from the end because the last condition is popped first, leaving c in the script's
    // own order.
    for (int i = 3; i >= 0; --i) c[i] = AI_TakeInt();
    const AI_tdst_ArrayArg a = AI_TakeArray(4);
    AI_PushInt(Conditions(Words(a), a.ul_Capacity, c));
    return node + 1;
}

// Later global bit calls work on this array until another call replaces it. Naming one without
// capacity resets pointer and size together, after which sets and clears do nothing and tests give
// 0.
AI_Node* AI_EvalFunc_ARRGlobalBitArraySet(AI_Node* node) {
    const AI_tdst_ArrayArg a = AI_TakeArray(4);
    ARR_gpl_GlobalBitArray = a.ul_Capacity ? Words(a) : nullptr;
    ARR_gul_GlobalBitArraySize = a.ul_Capacity;
    return node + 1;
}

AI_Node* AI_EvalFunc_ARRGlobalBitSet(AI_Node* node) { return GlobalOp(node, 1); }
AI_Node* AI_EvalFunc_ARRGlobalBitClear(AI_Node* node) { return GlobalOp(node, 0); }

AI_Node* AI_EvalFunc_ARRGlobalBitTest(AI_Node* node) {
    const int32_t n = AI_TakeInt();
    // An unnamed array or a bit outside it reads as 0, the same answer as for a clear bit.
    const bool set = ARR_gpl_GlobalBitArray && BitInside(n, ARR_gul_GlobalBitArraySize) &&
                     Bit(ARR_gpl_GlobalBitArray, n);
    AI_PushInt(set ? 1 : 0);
    return node + 1;
}
