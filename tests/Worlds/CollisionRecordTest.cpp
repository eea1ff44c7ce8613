/*
 * Checks who owns what in an object's collision data: which parts a copy shares by count, which it
 * gets for itself, and what a reset puts back. Zoned and Cob build the records by hand with the
 * engine's allocator, because the objects they are hung on free them on removal. The tests then
 * copy, reset or remove through the engine's functions and compare pointers, counts and tagged
 * values. The last test leaves collisions and measures sound blocks.
 */
#include "WorldsFixture.h"
#include <new>


#include "Libraries/ENGine/Sources/COLlision/COLcob.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/WORld/LineEvt.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJsubrecords.h"

namespace worldtest {
namespace {

using CollisionRecord = WorldsTest;

// A zone of the shape with its data (none for a shape without).
COL_tdst_Zone Zone(uint8_t shape, float tag) {
    COL_tdst_Zone z{};
    z.uc_Shape = shape;
    if (const uint32_t size = COL_ShapeSize(shape)) {
        z.p_Shape = OBJ_p_AllocZero(size);
        // The tag goes in the fourth float, so the data of shapes 1 to 3 must be at least 16
        // bytes; reading it back from a copy proves that the contents came along with the new
        // block.
        static_cast<float*>(z.p_Shape)[3] = tag;
    }
    return z;
}

// A definition of a box, a sphere and a cylinder, and an object whose zone
// set names definition zone 0 in slot 0 and its own zones 0 and 2 in slots
// 1 and 2; its own zones hold every shape and one without data.
OBJ_tdst_GameObject* Zoned(COL_tdst_ZoneDefinition** out_def) {
    COL_tdst_ZoneDefinition* def = COL_CreateZoneDefinition();
    def->uc_NbZones = 3;
    // Counts the one zone set built below, which takes the definition by plain assignment;
    // COL_CopyZoneSet raises it to 2.
    def->uw_NbRefs = 1;
    def->dst_Zone = OBJ_NewArray<COL_tdst_Zone>(3);
    for (uint8_t i = 0; i < 3; ++i) def->dst_Zone[i] = Zone(static_cast<uint8_t>(i + 1), 10.0f + i);
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x2600);
    COL_CreateZoneSet(o);
    COL_tdst_ZoneSet* set = o->pst_Extended->pst_Col->pst_ZoneSet;
    set->pst_Definition = def;
    set->uc_NbZones = 3;
    set->uc_NbOwn = 4;
    set->dst_OwnZone = OBJ_NewArray<COL_tdst_Zone>(4);
    for (uint8_t i = 0; i < 3; ++i) set->dst_OwnZone[i] = Zone(static_cast<uint8_t>(i + 1), 20.0f + i);
    set->dst_OwnZone[3] = Zone(9, 0);
    // Bits 1 and 2 are set because slots 1 and 2 point into the set's own zones; bit 0 is clear
    // for slot 0, which points into the definition.
    set->uw_OwnMask = 0x6;
    set->uc_Priority = 4;
    set->dpst_Slot = OBJ_NewArray<COL_tdst_ZoneSlot>(3);
    set->dpst_Slot[0].pst_Zone = &def->dst_Zone[0];
    set->dpst_Slot[1].pst_Zone = &set->dst_OwnZone[0];
    // Slot 2 takes own zone 2 and passes over own zone 1, so a copy that handed out own zones in
    // slot order would end up with the wrong one.
    set->dpst_Slot[2].pst_Zone = &set->dst_OwnZone[2];
    *out_def = def;
    return o;
}

// The slots hold addresses, so a plain copy of the set would leave slots 1 and 2 pointing into the
// source. The copy must move those to its own array at the same index and leave slot 0 on the
// shared definition.
TEST_F(CollisionRecord, ACopiedZoneSetSharesTheDefinitionAndOwnsEveryShape) {
    COL_tdst_ZoneDefinition* def = nullptr;
    OBJ_tdst_GameObject* src = Zoned(&def);
    OBJ_tdst_GameObject* copy = OBJ_GameObject_Create(0x2600);
    COL_CopyZoneSet(copy, src);
    const COL_tdst_ZoneSet* s = src->pst_Extended->pst_Col->pst_ZoneSet;
    const COL_tdst_ZoneSet* d = copy->pst_Extended->pst_Col->pst_ZoneSet;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->pst_Definition, def);
    EXPECT_EQ(def->uw_NbRefs, 2);
    EXPECT_EQ(d->uc_Priority, 4);
    EXPECT_EQ(d->uw_OwnMask, 0x6);
    EXPECT_EQ(d->dpst_Slot[0].pst_Zone, &def->dst_Zone[0]);
    EXPECT_EQ(d->dpst_Slot[1].pst_Zone, &d->dst_OwnZone[0]);
    EXPECT_EQ(d->dpst_Slot[2].pst_Zone, &d->dst_OwnZone[2]);
    // Every own shape is the copy's own, the cylinder's included.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(d->dst_OwnZone[i].p_Shape, s->dst_OwnZone[i].p_Shape) << i;
        EXPECT_FLOAT_EQ(static_cast<float*>(d->dst_OwnZone[i].p_Shape)[3], 20.0f + i) << i;
    }
    EXPECT_EQ(d->dst_OwnZone[3].p_Shape, nullptr);
    // Freed twice over, nothing is freed twice (the sanitizer build checks).
    OBJ_GameObject_Remove(copy, 0);
    EXPECT_EQ(def->uw_NbRefs, 1);
    OBJ_GameObject_Remove(src, 0);
}

// A cob of the kind with its data, sharing the material list when given.
COL_tdst_Cob* Cob(uint8_t kind, COL_tdst_GameMaterialList* materials) {
    auto* cob = OBJ_New<COL_tdst_Cob>();
    cob->uc_Kind = kind;
    cob->uw_NbRefs = 1;
    if (materials) {
        // Pointer, flag and count belong together: COL_ReleaseGameMaterials undoes all three, as
        // the test of the material list shows.
        cob->pst_GameMaterials = materials;
        cob->uc_Flags |= COL_C_CobFlag_GameMaterials;
        ++materials->ul_NbRefs;
    }
    if (kind == COL_C_Cob_Triangles) {
        auto* g = OBJ_New<COL_tdst_CobGeometry>();
        const MATH_tdst_Vector pts[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        g->l_NbPoints = 3;
        g->dst_Point = OBJ_Duplicate(pts, 3);
        g->l_NbFaces = 1;
        g->dst_FaceNormal = OBJ_NewArray<MATH_tdst_Vector>(1);
        g->l_NbElements = 1;
        g->dst_Element = OBJ_NewArray<COL_tdst_CobElement>(1);
        g->dst_Element[0].uw_NbTriangles = 1;
        g->dst_Element[0].dst_Triangle = OBJ_NewArray<COL_tdst_CobTriangle>(1);
        g->dst_Element[0].dst_Triangle[0] = {{0, 1, 2}, {0xFFFF, 0xFFFF, 0xFFFF}};
        // Cells and rest points: both go with the cob.
        g->pst_Cells = OBJ_New<COL_tdst_CellSet>();
        g->pst_Cells->l_NbCells = 1;
        g->pst_Cells->dst_Cell = OBJ_NewArray<COL_tdst_Cell>(1);
        g->pst_Cells->dst_Cell[0].l_NbLists = 1;
        g->pst_Cells->dst_Cell[0].dst_List = OBJ_NewArray<COL_tdst_CellList>(1);
        g->pst_Cells->dst_Cell[0].dst_List[0] = {0, 1, OBJ_NewArray<uint16_t>(1)};
        cob->p_Data = g;
        // Needs p_Data and the points in place first. The reset test moves point 1 to 9 and
        // expects the x of 1 it has here.
        COL_CobAllocPoints(cob);
    } else {
        auto* shape = OBJ_New<COL_tdst_CobShape>();
        shape->p_Shape = OBJ_p_AllocZero(COL_ShapeSize(kind));
        cob->p_Data = shape;
    }
    return cob;
}

TEST_F(CollisionRecord, DuplicatesCountTheCobsAndTheLastRemovalFreesThem) {
    auto* materials = OBJ_New<COL_tdst_GameMaterialList>();
    materials->ul_NbMaterials = 1;
    materials->pul_Id = OBJ_NewArray<uint32_t>(1);
    materials->dst_Material = OBJ_NewArray<COL_tdst_GameMaterial>(1);
    OBJ_tdst_GameObject* src = OBJ_GameObject_Create(0x2100);
    COL_tdst_CobSet* set = COL_CreateCobSet(src);
    const uint8_t kinds[] = {COL_C_Cob_Box, COL_C_Cob_Sphere, COL_C_Cob_Cylinder, COL_C_Cob_Triangles};
    set->uc_NbCobs = 4;
    set->dpst_Cob = OBJ_NewArray<COL_tdst_Cob*>(4);
    // Cobs 2 and 3, the cylinder and the triangles, name the material list, so its count goes from
    // 0 to 2. The duplicate must not raise it, since it shares the cobs themselves.
    for (int i = 0; i < 4; ++i) set->dpst_Cob[i] = Cob(kinds[i], i >= 2 ? materials : nullptr);

    OBJ_tdst_GameObject* copy = OBJ_GameObject_Duplicate(nullptr, src, 0, 0, nullptr);
    const COL_tdst_CobSet* cs = copy->pst_Extended->pst_Col->pst_CobSet;
    ASSERT_NE(cs, set);
    ASSERT_EQ(cs->uc_NbCobs, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(cs->dpst_Cob[i], set->dpst_Cob[i]) << i;
        EXPECT_EQ(cs->dpst_Cob[i]->uw_NbRefs, 2) << i;
    }
    OBJ_GameObject_Remove(copy, 0);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(set->dpst_Cob[i]->uw_NbRefs, 1) << i;
    // One reference per cob that uses the list, whatever the objects.
    EXPECT_EQ(materials->ul_NbRefs, 2u);
    OBJ_GameObject_Remove(src, 0);
}

// Two objects share the work: the first has a zone set and a partner list, the second has cobs
// alone. The fields are moved off their loaded values first, so a reset that skips one shows.
TEST_F(CollisionRecord, ResetPutsTheLoadedStateBack) {
    COL_tdst_ZoneDefinition* def = nullptr;
    OBJ_tdst_GameObject* o = Zoned(&def);
    COL_CreatePartnerList(o);
    o->ul_StatusFlags |= OBJ_C_StatusFlag_Overlap;
    COL_tdst_CollisionData* col = o->pst_Extended->pst_Col;
    col->pst_Partners->ul_NbObjects = 5;
    col->pst_ZoneSet->uw_ActiveMask = 3;
    col->pst_ZoneSet->uw_IgnoreMask = 7;
    // Set before the reset, which takes the previous matrix from this one: its T.z has to be 3
    // afterwards.
    o->pst_Matrices[0].T = {1, 2, 3};
    o->w_SAPIndex = 12;
    COL_ResetObjectCollision(o);
    EXPECT_EQ(o->w_SAPIndex, -1);
    EXPECT_EQ(col->pst_Partners->ul_NbObjects, 0u);
    EXPECT_EQ(col->pst_ZoneSet->uw_ActiveMask, 0xFFFF);
    EXPECT_EQ(col->pst_ZoneSet->uw_IgnoreMask, 0);
    EXPECT_FLOAT_EQ(col->pst_ZoneSet->pst_PreviousMatrix->T.z, 3.0f);
    OBJ_GameObject_Remove(o, 0);

    // Flags without their records are dropped; a triangle cob gets its
    // points back and its line events reset, a box cob keeps its events.
    OBJ_tdst_GameObject* bare = OBJ_GameObject_Create(0x2700);
    // With a cob set as its one collision record, the object's 0x2700 must come back as 0x2100:
    // the reset drops 0x600.
    COL_tdst_CobSet* set = COL_CreateCobSet(bare);
    COL_tdst_Cob* tri = Cob(COL_C_Cob_Triangles, nullptr);
    COL_tdst_Cob* box = Cob(COL_C_Cob_Box, nullptr);
    LineEvtMovable* moved[2] = {};
    int k = 0;
    for (COL_tdst_Cob* cob : {tri, box}) {
        auto* list = OBJ_New<LineEvt_tdst_List>();
        list->dpst_Events = OBJ_NewArray<LineEvt*>(1);
        // Constructed in memory from the engine's allocator, because the test frees neither the
        // events nor their lists; they stay with the cob.
        auto* e = new (OBJ_p_Alloc(sizeof(LineEvtMovable))) LineEvtMovable;
        e->st_Start = {5, 5, 5};  // away from its loaded segment (the origin)
        list->dpst_Events[0] = e;
        list->ul_Count = 1;
        cob->pst_LineEvents = list;
        moved[k++] = e;
    }
    COL_pst_Geometry(tri)->dst_Point[1] = {9, 9, 9};
    set->uc_NbCobs = 2;
    set->uc_EnableMask = 3;
    set->dpst_Cob = OBJ_NewArray<COL_tdst_Cob*>(2);
    set->dpst_Cob[0] = tri;
    set->dpst_Cob[1] = box;
    COL_ResetObjectCollision(bare);
    EXPECT_EQ(bare->ul_IdentityFlags, 0x2100u);
    EXPECT_EQ(set->uc_EnableMask, 255);
    EXPECT_FLOAT_EQ(COL_pst_Geometry(tri)->dst_Point[1].x, 1.0f);
    EXPECT_FLOAT_EQ(moved[0]->st_Start.x, 0.0f);
    EXPECT_FLOAT_EQ(moved[1]->st_Start.x, 5.0f);
    OBJ_GameObject_Remove(bare, 0);
}

TEST_F(CollisionRecord, TheLastCobOfAMaterialListFreesItAndClearsItsFlag) {
    auto* materials = OBJ_New<COL_tdst_GameMaterialList>();
    // Set to 2 by hand, since both cobs are made without a list and linked to this one in the
    // loop.
    materials->ul_NbRefs = 2;
    COL_tdst_Cob* cobs[2] = {Cob(COL_C_Cob_Box, nullptr), Cob(COL_C_Cob_Box, nullptr)};
    for (COL_tdst_Cob* cob : cobs) {
        cob->pst_GameMaterials = materials;
        cob->uc_Flags = COL_C_CobFlag_GameMaterials;
    }
    COL_ReleaseGameMaterials(cobs[0]);
    EXPECT_EQ(materials->ul_NbRefs, 1u);
    EXPECT_EQ(cobs[0]->uc_Flags & COL_C_CobFlag_GameMaterials, 0);
    EXPECT_EQ(cobs[0]->pst_GameMaterials, nullptr);
    // The first cob no longer names the list, so releasing it leaves the count at 1; the second
    // takes it to 0 and the list goes.
    for (COL_tdst_Cob* cob : cobs) COL_ReleaseCob(cob);
}

// The first word is a size. With 12, three words follow and 4 + 12 = 16 bytes are used; with 16
// both floats are read as well, so 24 bytes are used and not 4 + 16 = 20.
TEST_F(CollisionRecord, SoundBlocksAreMeasuredBeforeTheyAreRead) {
    // The fifth word lies behind the block. Reading it as f_Value1 would replace the default of
    // -1.
    const uint32_t short_block[] = {12, 1, 2, 3, 0xAAAAAAAA};
    const uint32_t long_block[] = {16, 1, 2, 3, 0x3F800000, 0x40000000};
    OBJ_tdst_SoundParams* s = nullptr;
    EXPECT_EQ(OBJ_LoadSoundParams(&s, reinterpret_cast<const uint8_t*>(short_block), sizeof short_block), 16);
    EXPECT_FLOAT_EQ(s->f_Value1, -1.0f);
    EXPECT_EQ(OBJ_LoadSoundParams(&s, reinterpret_cast<const uint8_t*>(long_block), sizeof long_block), 24);
    EXPECT_FLOAT_EQ(s->f_Value2, 2.0f);
    // A block that does not fit is refused.
    EXPECT_EQ(OBJ_LoadSoundParams(&s, reinterpret_cast<const uint8_t*>(long_block), 20), -1);
    // The long block needs 24 bytes and was given 20, the short one needs 16 and is given 12. The
    // record from the earlier read is used further on, so a refusal must leave it alone.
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
