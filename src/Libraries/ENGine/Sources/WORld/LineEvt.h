#pragma once
// Line events: segments attached to a cob (a ledge to hang from, a beam
// edge) that characters and collision queries test against. Every cob file
// ends with its list of line events. Two classes share the same thirteen
// virtual operations, in this slot order: LineEvt (kind 1), a plain segment,
// and LineEvtMovable (kind 2), which also keeps the segment as loaded so that
// it can be placed again. Loaded on either thread with the cob; queried on
// the main thread.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

struct INT_tdst_OrientedBox;
struct INT_tdst_Plane;

constexpr uint32_t LineEvt_C_KindPlain = 1;
constexpr uint32_t LineEvt_C_KindMovable = 2;
// Bit 31 of a record's flags word: the extra value follows.
constexpr uint32_t LineEvt_C_ExtraFollows = 0x80000000u;
constexpr uint32_t LineEvt_C_RecordSize = 44;
constexpr uint32_t LineEvt_C_RecordSizeExtra = 48;

class LineEvt {
public:
    LineEvt();

    // 1 when an end of this segment lies within 2.0 on every axis of an end
    // of the other.
    virtual int IsConnected(const LineEvt* other) const;                                       // 0
    // Distance from the point to the segment whose ends the matrix places.
    virtual float DistanceInMatrix(const MATH_tdst_Vector* point, const MATH_tdst_Matrix* m) const;  // 1
    virtual float Distance(const MATH_tdst_Vector* point) const;                                // 2
    // The segment against a plane: the hit parameter in 0..1, -1 for none.
    virtual float IntersectPlane(const INT_tdst_Plane* plane) const;                            // 3
    virtual int IntersectBox(const INT_tdst_OrientedBox* box) const;                            // 4
    virtual void GetMiddle(MATH_tdst_Vector* out) const;                                        // 5
    virtual int GetShape() const;                                                               // 6
    virtual int GetKind() const;                                                                // 7
    virtual uint32_t GetFlags() const;                                                          // 8
    // Same shape, start near start and end near end (within 0.1 per axis).
    virtual int IsEqual(const LineEvt* other) const;                                            // 9
    // Back to the segment as loaded (a movable one only).
    virtual void Restore();                                                                     // 10
    // Reads one record (44 bytes, 48 with the extra value) and returns the
    // bytes used; the caller has checked that they are there.
    virtual uint32_t Load(const uint8_t* record);                                               // 11
    virtual void Translate(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b);               // 12

    // Point n: 0 start, 1 end, 2 (or any other) the orientation.
    MATH_tdst_Vector* GetPoint(int n);
    MATH_tdst_Vector* GetOrientation() { return &st_Normal; }
    // Where the segment rests, in its owner's frame: a movable one's loaded
    // ends (n 0 or 1) and orientation, which placing and resets start from;
    // a plain one never moves, so it rests where it is. Null for another n.
    const MATH_tdst_Vector* GetRestPoint(int n) const;
    const MATH_tdst_Vector* GetRestOrientation() const;
    void ClosestPoint(const MATH_tdst_Vector* point, MATH_tdst_Vector* out) const;
    void ClosestPointInMatrix(const MATH_tdst_Vector* point, const MATH_tdst_Matrix* m, MATH_tdst_Vector* out) const;

    uint32_t ul_Flags;
    MATH_tdst_Vector st_Start;
    MATH_tdst_Vector st_End;
    MATH_tdst_Vector st_Normal;
    uint32_t ul_Value;
    uint32_t ul_Extra;

protected:
    ~LineEvt() = default;  // deleted through LineEvt_Delete
};

class LineEvtMovable : public LineEvt {
public:
    LineEvtMovable();

    int GetKind() const override;
    void Restore() override;
    uint32_t Load(const uint8_t* record) override;

    MATH_tdst_Vector st_SavedStart;
    MATH_tdst_Vector st_SavedEnd;
    MATH_tdst_Vector st_SavedNormal;
};

// A cob's line events.
struct LineEvt_tdst_List {
    uint32_t ul_Count;
    LineEvt** dpst_Events;
};

// Builds a line-event list from a load buffer of `size` bytes and stores its
// address (null for a count of 0). Returns the bytes used, or -1 when the
// list is damaged: a count the buffer cannot hold, a kind other than 1 or 2,
// or a record cut short. A damaged list is not built (null is stored).
int32_t LineEvt_Load(LineEvt_tdst_List** destination, const uint8_t* buffer, uint32_t size);
// Frees one line event (main game allocator).
void LineEvt_Delete(LineEvt* event);
// Every line event back to its loaded segment (slot 10).
void LineEvt_ResetList(LineEvt_tdst_List* list);
// Deletes every line event, the array and the list.
void LineEvt_FreeList(LineEvt_tdst_List* list);
