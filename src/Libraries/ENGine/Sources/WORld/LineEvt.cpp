/*
 * Builds line events from a load buffer and answers geometric queries on them, such as distance,
 * middle and hits against planes and boxes. LineEvt_Load checks that a record lies wholly in the
 * buffer before it creates the object, whose own Load then reads the fields. Queries use the
 * current ends, which Translate or a pointer from GetPoint can move. A movable event also keeps
 * its segment as loaded, so that Restore, or LineEvt_ResetList for a whole list, can bring it
 * back.
 */
#include "Libraries/ENGine/Sources/WORld/LineEvt.h"

#include <cstring>
#include <new>

#include "Libraries/ENGine/Sources/INTersection/INT.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "PCShell/PClog.h"

namespace {

// Tolerances are given as the bit patterns of floats, the form handed to VEC_IsEqualEpsilon:
// 0x40000000 is 2.0f.
constexpr uint32_t kConnectTolerance = 0x40000000u;  // 2.0
constexpr uint32_t kEqualTolerance = 0x3DCCCCCDu;    // 0.1
constexpr uint32_t kKindWordSize = 4;

uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

MATH_tdst_Vector LoadVector(const uint8_t* p) {
    MATH_tdst_Vector v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

uint32_t RecordSize(uint32_t flags_word) {
    return (flags_word & LineEvt_C_ExtraFollows) ? LineEvt_C_RecordSizeExtra : LineEvt_C_RecordSize;
}

}  // namespace

// ------------------------------------------------------------------ LineEvt

LineEvt::LineEvt() : ul_Flags(0), st_Start{0, 0, 0}, st_End{0, 0, 0}, st_Normal{0, 0, 1}, ul_Value(0), ul_Extra(0) {}

// Tries all four pairings of ends, so the direction of either segment does not matter. For
// (0,0,0)-(10,0,0) and (20,0,0)-(11,0,0) the last pair, 10 and 11 on x, is within 2.0 and gives 1.
int LineEvt::IsConnected(const LineEvt* other) const {
    const MATH_tdst_Vector* mine[2] = {&st_Start, &st_End};
    const MATH_tdst_Vector* theirs[2] = {&other->st_Start, &other->st_End};
    for (const MATH_tdst_Vector* a : mine) {
        for (const MATH_tdst_Vector* b : theirs) {
            if (VEC_IsEqualEpsilon(a, b, kConnectTolerance)) return 1;
        }
    }
    return 0;
}

float LineEvt::DistanceInMatrix(const MATH_tdst_Vector* point, const MATH_tdst_Matrix* m) const {
    MATH_tdst_Vector closest;
    ClosestPointInMatrix(point, m, &closest);
    return MATH_fDistance(point, &closest);
}

float LineEvt::Distance(const MATH_tdst_Vector* point) const {
    MATH_tdst_Vector closest;
    ClosestPoint(point, &closest);
    return MATH_fDistance(point, &closest);
}

float LineEvt::IntersectPlane(const INT_tdst_Plane* plane) const {
    MATH_tdst_Vector dir;
    // The direction keeps its full length, so a hit parameter of 0 is st_Start and 1 is st_End.
    MATH_SubVector(&dir, &st_End, &st_Start);
    return INT_SegmentPlane(&st_Start, &dir, plane);
}

int LineEvt::IntersectBox(const INT_tdst_OrientedBox* box) const {
    MATH_tdst_Vector dir;
    MATH_SubVector(&dir, &st_End, &st_Start);
    return INT_SegmentOrientedBox(&st_Start, &dir, box);
}

void LineEvt::GetMiddle(MATH_tdst_Vector* out) const {
    MATH_AddVector(out, &st_Start, &st_End);
    MATH_ScaleEqualVector(out, 0.5f);
}

int LineEvt::GetShape() const { return 1; }

int LineEvt::GetKind() const { return static_cast<int>(LineEvt_C_KindPlain); }

uint32_t LineEvt::GetFlags() const { return ul_Flags; }

int LineEvt::IsEqual(const LineEvt* other) const {
    // Unlike in IsConnected, the ends are compared in order: the same segment stored the other way
    // round is not equal. Orientation, flags and values are not compared.
    if (GetShape() != other->GetShape()) return 0;
    return VEC_IsEqualEpsilon(&st_Start, &other->st_Start, kEqualTolerance) &&
                   VEC_IsEqualEpsilon(&st_End, &other->st_End, kEqualTolerance)
               ? 1
               : 0;
}

void LineEvt::Restore() {}

uint32_t LineEvt::Load(const uint8_t* record) {
    const uint32_t w = Load32(record);
    // Bit 31 only describes the record and is dropped from the stored flags. A word of 0x80000003
    // gives ul_Flags 3, reads the extra value at offset 44 and returns 48; a word of 3 sets
    // ul_Extra to 0 and returns 44.
    ul_Flags = w & ~LineEvt_C_ExtraFollows;
    st_Start = LoadVector(record + 4);
    st_End = LoadVector(record + 16);
    st_Normal = LoadVector(record + 28);
    ul_Value = Load32(record + 40);
    ul_Extra = (w & LineEvt_C_ExtraFollows) ? Load32(record + 44) : 0;
    return RecordSize(w);
}

void LineEvt::Translate(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b) {
    // Different vectors for the two ends also turn or stretch the segment. The orientation and a
    // movable event's saved segment are left alone.
    MATH_AddEqualVector(&st_Start, a);
    MATH_AddEqualVector(&st_End, b);
}

MATH_tdst_Vector* LineEvt::GetPoint(int n) {
    switch (n) {
        case 0: return &st_Start;
        case 1: return &st_End;
        default: return &st_Normal;
    }
}

const MATH_tdst_Vector* LineEvt::GetRestPoint(int n) const {
    if (n != 0 && n != 1) return nullptr;
    // The cast relies on the kind alone: a class that answers LineEvt_C_KindMovable must be a
    // LineEvtMovable.
    if (GetKind() == static_cast<int>(LineEvt_C_KindMovable)) {
        const auto* movable = static_cast<const LineEvtMovable*>(this);
        return n == 0 ? &movable->st_SavedStart : &movable->st_SavedEnd;
    }
    return n == 0 ? &st_Start : &st_End;
}

const MATH_tdst_Vector* LineEvt::GetRestOrientation() const {
    if (GetKind() == static_cast<int>(LineEvt_C_KindMovable)) return &static_cast<const LineEvtMovable*>(this)->st_SavedNormal;
    return &st_Normal;
}

void LineEvt::ClosestPoint(const MATH_tdst_Vector* point, MATH_tdst_Vector* out) const {
    MATH_ClosestPointOnSegment(out, point, &st_Start, &st_End);
}

void LineEvt::ClosestPointInMatrix(const MATH_tdst_Vector* point, const MATH_tdst_Matrix* m,
                                   MATH_tdst_Vector* out) const {
    MATH_tdst_Vector a, b;
    MATH_TransformVertex(&a, m, &st_Start);
    MATH_TransformVertex(&b, m, &st_End);
    MATH_ClosestPointOnSegment(out, point, &a, &b);
}

// ------------------------------------------------------------------ LineEvtMovable

LineEvtMovable::LineEvtMovable() : st_SavedStart{0, 0, 0}, st_SavedEnd{0, 0, 0}, st_SavedNormal{0, 0, 0} {}

int LineEvtMovable::GetKind() const { return static_cast<int>(LineEvt_C_KindMovable); }

void LineEvtMovable::Restore() {
    st_Start = st_SavedStart;
    st_End = st_SavedEnd;
    st_Normal = st_SavedNormal;
}

uint32_t LineEvtMovable::Load(const uint8_t* record) {
    // The base class reads the record first; the copies taken after it are what Restore goes back
    // to, so they must precede any Translate.
    const uint32_t used = LineEvt::Load(record);
    st_SavedStart = st_Start;
    st_SavedEnd = st_End;
    st_SavedNormal = st_Normal;
    return used;
}

// ------------------------------------------------------------------ lists

void LineEvt_Delete(LineEvt* event) {
    // Both classes hold plain values only: freeing the block ends them.
    OBJ_Free(event);
}

void LineEvt_FreeList(LineEvt_tdst_List* list) {
    if (!list) return;
    for (uint32_t i = 0; list->dpst_Events && i < list->ul_Count; ++i) LineEvt_Delete(list->dpst_Events[i]);
    OBJ_Free(list->dpst_Events);
    OBJ_Free(list);
}

void LineEvt_ResetList(LineEvt_tdst_List* list) {
    for (uint32_t i = 0; list && list->dpst_Events && i < list->ul_Count; ++i) {
        if (list->dpst_Events[i]) list->dpst_Events[i]->Restore();
    }
}

int32_t LineEvt_Load(LineEvt_tdst_List** destination, const uint8_t* buffer, uint32_t size) {
    *destination = nullptr;
    if (size < kKindWordSize) {
        PC_DebugPrintf("LineEvt_Load: the line-event list has no count\n");
        return -1;
    }
    // Dividing the remaining size avoids an overflow and bounds the array allocated below: 100
    // bytes allow at most (100 - 4) / 48 = 2 events.
    const uint32_t n = Load32(buffer);
    if (n == 0) return static_cast<int32_t>(kKindWordSize);
    // Every entry takes its kind word and at least a short record.
    if (n > (size - kKindWordSize) / (kKindWordSize + LineEvt_C_RecordSize)) {
        PC_DebugPrintf("LineEvt_Load: %u line events do not fit in %u bytes\n", n, size);
        return -1;
    }

    auto* list = OBJ_New<LineEvt_tdst_List>();
    list->dpst_Events = OBJ_NewArray<LineEvt*>(n);
    uint32_t at = kKindWordSize;
    for (uint32_t i = 0; i < n; ++i) {
        const char* fault = nullptr;
        uint32_t kind = 0;
        // The count check assumed short records, so earlier 48-byte ones can still leave too
        // little here. The subtraction cannot wrap, because at only moves past bytes already
        // checked.
        if (size - at < kKindWordSize + LineEvt_C_RecordSize) {
            fault = "is cut short";
        } else {
            kind = Load32(buffer + at);
            if (kind != LineEvt_C_KindPlain && kind != LineEvt_C_KindMovable) {
                fault = "has an unknown kind";
            } else if (size - at - kKindWordSize < RecordSize(Load32(buffer + at + kKindWordSize))) {
                fault = "is cut short";
            }
        }
        if (fault) {
            PC_DebugPrintf("LineEvt_Load: line event %u of %u %s (kind %u)\n", i, n, fault, kind);
            // Only the first i entries were built, and the count limits LineEvt_FreeList to them.
            list->ul_Count = i;
            LineEvt_FreeList(list);
            return -1;
        }
        at += kKindWordSize;
        LineEvt* event;
        // Built in place in allocator blocks, which LineEvt_Delete can hand back with OBJ_Free.
        // The class chosen here also decides which Load runs below.
        if (kind == LineEvt_C_KindPlain) {
            event = new (OBJ_p_Alloc(sizeof(LineEvt))) LineEvt;
        } else {
            event = new (OBJ_p_Alloc(sizeof(LineEvtMovable))) LineEvtMovable;
        }
        at += event->Load(buffer + at);
        list->dpst_Events[i] = event;
        list->ul_Count = i + 1;
    }
    *destination = list;
    return static_cast<int32_t>(at);
}
