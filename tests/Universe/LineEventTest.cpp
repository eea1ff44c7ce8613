/*
 * Writes small line-event lists as bytes, loads them back and checks what the loaded events
 * answer. Segment fills one record, BuildLineEventList packs the records, and Loaded runs the
 * loader and owns the resulting list until its scope ends. The tests then work on the entries of
 * dpst_Events, which keep the order of the records. Kind 2 keeps a copy of its loaded place that a
 * reset returns to; kind 1 has only its current values.
 */
#include <cmath>

#include "Libraries/ENGine/Sources/INTersection/INT.h"
#include "Libraries/ENGine/Sources/WORld/LineEvt.h"
#include "UniverseWriter.h"
#include "gtest/gtest.h"

namespace {

using universetools::LineEventDesc;
using Bytes = std::vector<uint8_t>;

// A list loaded from bytes, freed with the test.
struct Loaded {
    explicit Loaded(const Bytes& b) : used(LineEvt_Load(&list, b.data(), static_cast<uint32_t>(b.size()))) {}
    // Also runs with a null list, after an empty or a refused load.
    ~Loaded() { LineEvt_FreeList(list); }
    // Must stay declared before used: members are initialised in this order, so the null is set
    // first and the load run for used then fills it. Swapped, the null would overwrite the loaded
    // pointer.
    LineEvt_tdst_List* list = nullptr;
    int32_t used;
};

LineEventDesc Segment(worldtools::Vec3 a, worldtools::Vec3 b, uint32_t kind = 1) {
    LineEventDesc d;
    d.kind = kind;
    d.start = a;
    d.end = b;
    return d;
}

TEST(LineEvents, AListLoadsEveryRecordWithItsKind) {
    LineEventDesc first = Segment({1, 2, 3}, {4, 5, 6});
    first.flags = 5;
    first.extra = 77;
    first.value = 9;
    LineEventDesc second = Segment({0, 0, 0}, {1, 0, 0}, 2);
    second.flags = 3;
    const Bytes bytes = universetools::BuildLineEventList({first, second});
    Loaded l(bytes);
    ASSERT_NE(l.list, nullptr);
    // The count takes 4 bytes, the record with an extra value 52 and the one without 48, so 104
    // bytes are read.
    EXPECT_EQ(l.used, 4 + (4 + 48) + (4 + 44));
    ASSERT_EQ(l.list->ul_Count, 2u);
    LineEvt* a = l.list->dpst_Events[0];
    LineEvt* b = l.list->dpst_Events[1];
    EXPECT_EQ(a->GetKind(), 1);
    EXPECT_EQ(a->GetFlags(), 5u);  // bit 31 only said the extra value follows
    EXPECT_EQ(a->ul_Extra, 77u);
    EXPECT_EQ(a->ul_Value, 9u);
    EXPECT_FLOAT_EQ(a->GetPoint(1)->z, 6.0f);
    EXPECT_EQ(b->GetKind(), 2);
    EXPECT_EQ(b->GetFlags(), 3u);
    EXPECT_EQ(b->ul_Extra, 0u);
    EXPECT_EQ(b->GetShape(), 1);

    // An empty list also gives a null pointer, but its count word is still consumed: 4 used here,
    // against -1 for a refused list.
    Loaded empty(universetools::BuildLineEventList({}));
    EXPECT_EQ(empty.list, nullptr);
    EXPECT_EQ(empty.used, 4);
}

TEST(LineEvents, DamagedListsAreRefusedWholeNotLeftHalfSet) {
    // The bad kind sits in the second record, so the loader has a good first one behind it when it
    // refuses.
    Bytes unknown_kind = universetools::BuildLineEventList({Segment({0, 0, 0}, {1, 0, 0}), Segment({0, 0, 0}, {1, 0, 0}, 3)});
    LineEventDesc with_extra = Segment({0, 0, 0}, {1, 0, 0});
    with_extra.extra = 1;
    Bytes cut_short = universetools::BuildLineEventList({with_extra});
    // Drops the last word, the extra value, while the flags still say that it follows.
    cut_short.resize(cut_short.size() - 4);
    struct Case {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"unknown kind", unknown_kind},
        {"count past the end", universetools::BuildLineEventList({Segment({0, 0, 0}, {1, 0, 0})}, 1000000000u)},
        {"extra value cut off", cut_short},
        {"no count", Bytes{1, 0}},
    };
    for (const Case& c : cases) {
        Loaded l(c.bytes);
        EXPECT_EQ(l.used, -1) << c.name;
        EXPECT_EQ(l.list, nullptr) << c.name;
    }
}

TEST(LineEvents, ALineIsCrossedInBothDirections) {
    const INT_tdst_Plane ground = {0, 0, 1, 0};  // z = 0
    // The fields not set below stay zero, so the box is centred on the origin and reaches from -1
    // to 1 on each axis.
    INT_tdst_OrientedBox box = {};
    box.st_Axis1 = {1, 0, 0};
    box.st_Axis2 = {0, 1, 0};
    box.st_Axis3 = {0, 0, 1};
    box.st_HalfExtents = {1, 1, 1};
    struct Case {
        worldtools::Vec3 a, b;
        // The fraction of the way from a to b: z from -1 to 3 meets 0 after 1 of 4 units, 0.25,
        // and the reversed line after 3 of 4, 0.75.
        float plane;  // hit parameter, -1 for none
        int box;
    } cases[] = {
        {{0, 0, -1}, {0, 0, 3}, 0.25f, 1},   // upwards through both
        {{0, 0, 3}, {0, 0, -1}, 0.75f, 1},   // the same line downwards
        {{-3, 0, 0.5f}, {3, 0, 0.5f}, -1.0f, 1},  // along the box, above the plane
        {{5, 5, 1}, {6, 6, 2}, -1.0f, 0},    // nowhere near
    };
    for (const Case& c : cases) {
        Loaded l(universetools::BuildLineEventList({Segment(c.a, c.b)}));
        ASSERT_NE(l.list, nullptr);
        LineEvt* e = l.list->dpst_Events[0];
        EXPECT_FLOAT_EQ(e->IntersectPlane(&ground), c.plane) << c.a.z << " " << c.b.z;
        EXPECT_EQ(e->IntersectBox(&box), c.box) << c.a.x << " " << c.b.x;
    }
}

// The connection tolerance holds for each axis, not for the distance: ends 1.5 apart on all three
// axes are about 2.6 apart and connect, while 2.5 on a single axis does not.
TEST(LineEvents, ConnectionAndEqualityCompareEndsWithinTheirTolerances) {
    Loaded l(universetools::BuildLineEventList({Segment({0, 0, 0}, {10, 0, 0}), Segment({11.5f, 1.5f, -1.5f}, {20, 0, 0}),
                                                Segment({12.5f, 0, 0}, {20, 0, 0}), Segment({10, 0, 0}, {0, 0, 0}),
                                                Segment({0.05f, 0, 0}, {10, 0.05f, 0})}));
    ASSERT_NE(l.list, nullptr);
    LineEvt** e = l.list->dpst_Events;
    EXPECT_EQ(e[0]->IsConnected(e[1]), 1);  // ends 1.5 apart on each axis
    EXPECT_EQ(e[0]->IsConnected(e[2]), 0);  // 2.5 apart on one axis
    EXPECT_EQ(e[0]->IsEqual(e[3]), 0);      // reversed
    EXPECT_EQ(e[0]->IsEqual(e[4]), 1);
}

TEST(LineEvents, AMovableLineGoesBackToItsLoadedPlace) {
    Loaded l(universetools::BuildLineEventList({Segment({0, 0, 0}, {2, 0, 0}, 2), Segment({0, 0, 0}, {2, 0, 0}, 1)}));
    ASSERT_NE(l.list, nullptr);
    const MATH_tdst_Vector a = {1, 1, 1}, b = {2, 2, 2};
    // Start moves by a and end by b, so both ends' x goes from 2 to 4 and only the kind decides
    // what the reset undoes.
    for (uint32_t i = 0; i < 2; ++i) l.list->dpst_Events[i]->Translate(&a, &b);
    LineEvt_ResetList(l.list);
    EXPECT_FLOAT_EQ(l.list->dpst_Events[0]->st_End.x, 2.0f);  // movable: back
    EXPECT_FLOAT_EQ(l.list->dpst_Events[1]->st_End.x, 4.0f);  // plain: stays

    LineEvt* e = l.list->dpst_Events[0];
    MATH_tdst_Vector middle, p = {1, 3, 0};
    e->GetMiddle(&middle);
    EXPECT_FLOAT_EQ(middle.x, 1.0f);
    EXPECT_FLOAT_EQ(e->Distance(&p), 3.0f);
    MATH_tdst_Matrix m;
    MATH_SetIdentityMatrix(&m);
    // Lifts the line to y = 3, where the point p lies on it; without the matrix it is 3 away.
    m.T = {0, 3, 0};
    m.ul_Type = MATH_Ci_TypeTranslation;
    EXPECT_FLOAT_EQ(e->DistanceInMatrix(&p, &m), 0.0f);
}

TEST(LineEvents, RestValuesAreWhereTheLineWasLoadedAndOnlyTheEnds) {
    LineEventDesc movable = Segment({1, 2, 3}, {4, 5, 6}, 2);
    movable.normal = {0, 1, 0};
    LineEventDesc plain = Segment({1, 2, 3}, {4, 5, 6}, 1);
    plain.normal = {1, 0, 0};
    Loaded l(universetools::BuildLineEventList({movable, plain}));
    ASSERT_NE(l.list, nullptr);
    const MATH_tdst_Vector a = {10, 10, 10}, b = {20, 20, 20};
    for (uint32_t i = 0; i < 2; ++i) {
        LineEvt* e = l.list->dpst_Events[i];
        e->Translate(&a, &b);
        *e->GetOrientation() = {0, 0, -1};
    }
    // Returns nothing, as ASSERT_NE needs; a null pointer leaves only this lambda, and the test
    // goes on.
    auto expect = [](const MATH_tdst_Vector* v, float x, float y, float z, const char* what) {
        ASSERT_NE(v, nullptr) << what;
        EXPECT_FLOAT_EQ(v->x, x) << what;
        EXPECT_FLOAT_EQ(v->y, y) << what;
        EXPECT_FLOAT_EQ(v->z, z) << what;
    };
    struct Case {
        const char* what;
        uint32_t event;
        int n;  // the rest point asked for; -1: the rest orientation
        bool exists;
        // Movable lines answer with the loaded values. Plain ones answer with the current values,
        // so the start's x is 1 + 10 = 11 and the end's 4 + 20 = 24.
        MATH_tdst_Vector value;
    } cases[] = {
        {"movable start", 0, 0, true, {1, 2, 3}},        {"movable end", 0, 1, true, {4, 5, 6}},
        {"movable orientation", 0, -1, true, {0, 1, 0}}, {"movable point 2", 0, 2, false, {}},
        {"movable point -2", 0, -2, false, {}},         {"plain start, moved", 1, 0, true, {11, 12, 13}},
        {"plain end, moved", 1, 1, true, {24, 25, 26}},  {"plain orientation", 1, -1, true, {0, 0, -1}},
        {"plain point 2", 1, 2, false, {}},
    };
    for (const Case& c : cases) {
        const LineEvt* e = l.list->dpst_Events[c.event];
        // Only 0 and 1 are rest points. Index 2 gives null here, although GetPoint(2) is the
        // current orientation.
        const MATH_tdst_Vector* v = c.n == -1 ? e->GetRestOrientation() : e->GetRestPoint(c.n);
        if (!c.exists) {
            EXPECT_EQ(v, nullptr) << c.what;
            continue;
        }
        expect(v, c.value.x, c.value.y, c.value.z, c.what);
    }
    // The current values moved; the movable one's reset brings them back to its rest.
    LineEvt* e = l.list->dpst_Events[0];
    expect(e->GetPoint(0), 11, 12, 13, "moved start");
    expect(e->GetOrientation(), 0, 0, -1, "turned orientation");
    EXPECT_EQ(e->GetOrientation(), e->GetPoint(2));
    // Brings back the orientation as well as the ends, though it was overwritten through its
    // pointer and not by Translate.
    e->Restore();
    expect(e->GetPoint(1), 4, 5, 6, "reset end");
    expect(e->GetOrientation(), 0, 1, 0, "reset orientation");
}

}  // namespace
