#include "WorldsFixture.h"

#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJsubrecords.h"

namespace worldtest {
namespace {

using CollisionRecord = WorldsTest;

// A zone set of three zones with kind data, and an object whose collision
// data uses it with own copies of the zones named by the mask.
COL_tdst_ZoneSet* ZoneSet() {
    COL_tdst_ZoneSet* set = COL_CreateZoneSet();
    set->uc_NbZones = 3;
    set->uw_RefCount = 1;
    set->dst_Zones = OBJ_NewArray<COL_tdst_Zone>(3);
    for (int i = 0; i < 3; ++i) {
        set->dst_Zones[i].uc_Kind = COL_C_ZoneKind_Box;
        set->dst_Zones[i].p_Data = OBJ_p_AllocZero(COL_C_ZoneDataSize_Box);
    }
    return set;
}

OBJ_tdst_GameObject* Zoned(COL_tdst_ZoneSet* set, uint16_t mask) {
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x2600);
    COL_CreateCollisionData(o);
    COL_tdst_CollisionData* d = o->pst_Extended->pst_Col->pst_Data;
    d->pst_ZoneSet = set;
    d->uc_NbZones = 3;
    d->uw_OwnMask = mask;
    d->w_Current = 2;
    d->dpst_Zones = OBJ_NewArray<COL_tdst_Zone*>(3);
    d->uc_NbOwnZones = 2;
    d->dst_OwnZones = OBJ_NewArray<COL_tdst_Zone>(2);
    d->dst_OwnZones[0] = {0, COL_C_ZoneKind_Sphere, 0, 0, OBJ_p_AllocZero(COL_C_ZoneDataSize_Sphere)};
    d->dst_OwnZones[1] = {0, 9, 0, 0, nullptr};  // a kind without data of its own
    static_cast<float*>(d->dst_OwnZones[0].p_Data)[3] = 2.5f;
    for (uint32_t j = 0; j < 3; ++j) d->dpst_Zones[j] = &set->dst_Zones[j];
    if (mask & 0x2) d->dpst_Zones[1] = &d->dst_OwnZones[0];
    if (mask & 0x4) d->dpst_Zones[2] = &d->dst_OwnZones[1];
    return o;
}

TEST_F(CollisionRecord, CopiedZonesPointWhereTheMaskSays) {
    for (uint16_t mask : {uint16_t{0}, uint16_t{0x6}}) {
        SCOPED_TRACE(mask);
        COL_tdst_ZoneSet* set = ZoneSet();
        OBJ_tdst_GameObject* src = Zoned(set, mask);
        OBJ_tdst_GameObject* copy = OBJ_GameObject_Create(0x2600);
        COL_CopyCollisionData(copy, src);
        const COL_tdst_CollisionData* d = copy->pst_Extended->pst_Col->pst_Data;
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->pst_ZoneSet, set);
        EXPECT_EQ(set->uw_RefCount, 2);
        EXPECT_EQ(d->w_Current, 2);
        EXPECT_EQ(d->uw_OwnMask, mask);
        EXPECT_EQ(d->dpst_Zones[0], &set->dst_Zones[0]);
        if (mask) {
            EXPECT_EQ(d->dpst_Zones[1], &d->dst_OwnZones[0]);
            EXPECT_EQ(d->dpst_Zones[2], &d->dst_OwnZones[1]);
            // The own zone's data is the copy's own.
            EXPECT_NE(d->dst_OwnZones[0].p_Data, src->pst_Extended->pst_Col->pst_Data->dst_OwnZones[0].p_Data);
            EXPECT_FLOAT_EQ(static_cast<float*>(d->dst_OwnZones[0].p_Data)[3], 2.5f);
        } else {
            for (uint32_t j = 0; j < 3; ++j) EXPECT_EQ(d->dpst_Zones[j], &set->dst_Zones[j]) << j;
        }
        OBJ_GameObject_Remove(copy, 0);
        EXPECT_EQ(set->uw_RefCount, 1);
        OBJ_GameObject_Remove(src, 0);
    }
}

TEST_F(CollisionRecord, ResetPutsTheLoadedStateBack) {
    OBJ_tdst_GameObject* o = Zoned(ZoneSet(), 0);
    COL_CreateOverlapList(o);
    o->ul_StatusFlags |= OBJ_C_StatusFlag_Overlap;
    COL_tdst_ObjectCollision* col = o->pst_Extended->pst_Col;
    col->pst_Overlap->ul_Count = 5;
    col->pst_Data->uw_Word = 7;
    o->pst_Matrices[0].T = {1, 2, 3};
    o->w_SAPIndex = 12;
    COL_ResetObjectCollision(o);
    EXPECT_EQ(o->w_SAPIndex, -1);
    EXPECT_EQ(col->pst_Overlap->ul_Count, 0u);
    EXPECT_EQ(col->pst_Data->w_Current, -1);
    EXPECT_EQ(col->pst_Data->uw_Word, 0);
    EXPECT_FLOAT_EQ(col->pst_Data->pst_PrevMatrix->T.z, 3.0f);
    OBJ_GameObject_Remove(o, 0);

    // Flags without their records are dropped; a face cob gets its points back.
    OBJ_tdst_GameObject* bare = OBJ_GameObject_Create(0x2700);
    COL_tdst_CobSet* set = COL_CreateCobSet(bare);
    auto* cob = OBJ_New<COL_tdst_Cob>();
    cob->uc_Kind = COL_C_CobKind_Face;
    cob->uw_RefCount = 1;
    cob->pst_LineEvents = OBJ_p_AllocZero(8);
    auto* face = OBJ_New<COL_tdst_FaceData>();
    const MATH_tdst_Vector saved[] = {{1, 1, 1}};
    face->ul_NbPoints = 1;
    face->dst_Points = OBJ_NewArray<MATH_tdst_Vector>(1);
    face->dst_SavedPoints = OBJ_Duplicate(saved, 1);
    face->pst_Cells = OBJ_New<COL_tdst_FaceCellList>();
    cob->p_KindData = face;
    set->uc_NbCobs = 1;
    set->uc_Current = 3;
    set->dpst_Cobs = OBJ_NewArray<COL_tdst_Cob*>(1);
    set->dpst_Cobs[0] = cob;
    COL_ResetObjectCollision(bare);
    EXPECT_EQ(bare->ul_IdentityFlags, 0x2100u);
    EXPECT_EQ(set->uc_Current, 255);
    EXPECT_FLOAT_EQ(face->dst_Points[0].y, 1.0f);
    EXPECT_EQ(TraceCount("COL_ResetLineEvents"), 1u);
    Interim_TraceLog().clear();
    OBJ_Free(cob->pst_LineEvents);
    cob->pst_LineEvents = nullptr;
    OBJ_GameObject_Remove(bare, 0);
}

TEST_F(CollisionRecord, SharedGeometryGoesWithItsLastCob) {
    auto* geometry = OBJ_New<COL_tdst_Geometry>();
    geometry->l_RefCount = 2;
    geometry->p_Buffer1 = OBJ_p_AllocZero(16);
    COL_tdst_Cob* cobs[2];
    for (COL_tdst_Cob*& cob : cobs) {
        cob = OBJ_New<COL_tdst_Cob>();
        cob->uc_Kind = 1;
        cob->uc_Flags = COL_C_CobFlag_Geometry;
        cob->pst_Geometry = geometry;
    }
    COL_ReleaseCobGeometry(cobs[0]);
    EXPECT_EQ(geometry->l_RefCount, 1);
    EXPECT_EQ(cobs[0]->uc_Flags & COL_C_CobFlag_Geometry, 0);
    EXPECT_EQ(cobs[0]->pst_Geometry, nullptr);
    COL_ReleaseCobGeometry(cobs[1]);
    for (COL_tdst_Cob* cob : cobs) OBJ_Free(cob);
}

TEST_F(CollisionRecord, SoundBlocksAreMeasuredBeforeTheyAreRead) {
    const uint32_t short_block[] = {12, 1, 2, 3, 0xAAAAAAAA};
    const uint32_t long_block[] = {16, 1, 2, 3, 0x3F800000, 0x40000000};
    OBJ_tdst_SoundParams* s = nullptr;
    EXPECT_EQ(OBJ_LoadSoundParams(&s, reinterpret_cast<const uint8_t*>(short_block), sizeof short_block), 16);
    EXPECT_FLOAT_EQ(s->f_Value1, -1.0f);
    EXPECT_EQ(OBJ_LoadSoundParams(&s, reinterpret_cast<const uint8_t*>(long_block), sizeof long_block), 24);
    EXPECT_FLOAT_EQ(s->f_Value2, 2.0f);
    // A block that does not fit is refused.
    EXPECT_EQ(OBJ_LoadSoundParams(&s, reinterpret_cast<const uint8_t*>(long_block), 20), -1);
    EXPECT_EQ(OBJ_LoadSoundParams(&s, reinterpret_cast<const uint8_t*>(short_block), 12), -1);
    s->ul_Query1 = 9;
    OBJ_tdst_SoundParams* copy = nullptr;
    OBJ_CopySoundParams(s, &copy);
    EXPECT_EQ(copy->ul_Query1, 0u);
    EXPECT_EQ(copy->l_Id, 1);
    OBJ_Free(s);
    OBJ_Free(copy);
}

}  // namespace
}  // namespace worldtest
