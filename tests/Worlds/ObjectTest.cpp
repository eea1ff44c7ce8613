/*
 * Checks the life of a game object from creation through duplication to removal. Creation is
 * tested as a table from identity bits to the records and matrices that must exist. Duplication is
 * tested with a source that has something in most of its records, to see what is copied, what is
 * shared by reference count and what the copy loses. Removal is tested through reference counts
 * and a call trace, because visuals are released either at once or from a queue that is flushed
 * later. That choice depends on global switches, so tests that set them put them back at the end.
 */
#include "fixtures/ScriptProbe.h"
#include "fixtures/RecordingDriver.h"
#include "WorldsFixture.h"

#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/OBJects/OBJBoundingvolume.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJdynamics.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJsubrecords.h"
#include "fixtures/MeshFiles.h"
#include "fixtures/TestKinds.h"

namespace worldtest {
namespace {

using ObjectLife = WorldsTest;

// The members default to false and the rows below fill them by position, so a row need only reach
// its last true member: {true, false, true} means base and visual.
struct Shape {
    bool base = false, extended = false, visual = false, anims = false, dyna = false, link = false,
         attached = false, collision = false, overlap = false, msg = false;
};

// The holding record is tested before anything inside it, so the function works on an object
// without records. Visual and animation also need their identity bit besides the pointer; the
// other members go by the pointer alone.
Shape ShapeOf(const OBJ_tdst_GameObject* o) {
    const OBJ_tdst_Base* b = o->pst_Base;
    const OBJ_tdst_Extended* e = o->pst_Extended;
    return {b != nullptr,
            e != nullptr,
            b && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visual) && b->pst_Visual,
            b && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Anims) && b->pst_AnimData,
            b && b->pst_Dyna,
            b && b->pst_Hierarchy,
            b && b->pst_AddMatrix,
            e && e->pst_Col,
            e && e->pst_Col && e->pst_Col->pst_Partners,
            e && e->pst_Msg};
}

// Bits without their holding record make nothing: 0x4000 alone stays in the flags but yields no
// visual. Some requests are also corrected, as when 0x5002 loses its visual bit because animation
// wins.
TEST_F(ObjectLife, CreateMakesOnlyWhatTheFlagsName) {
    struct Case {
        const char* what;
        uint32_t flags;
        uint32_t identity_after;
        uint32_t matrices;
        Shape shape;
    } cases[] = {
        {"waypoint", 0x0, 0x0, 1, {}},
        {"visual without base record", 0x4000, 0x4000, 1, {}},
        {"visual", 0x5000, 0x5000, 1, {true, false, true}},
        {"animated with dynamics", 0x1006, 0x1006, 1, {true, false, false, true, true}},
        {"animation and visual: animation wins", 0x5002, 0x1002, 1, {true, false, false, true}},
        {"attached objects imply attached matrices", 0x1001000, 0x1201000, 1,
         {true, false, false, false, false, false, true}},
        {"child with initial and extra matrix", 0x4411000, 0x4411000, 3, {true, false, false, false, false, true}},
        {"script without extended record", 0x20, 0x20, 1, {}},
        {"scripted with message box", 0xA020, 0xA020, 1,
         {false, true, false, false, false, false, false, true, true, true}},
        {"cob set and zones", 0x2700, 0x2700, 1, {false, true, false, false, false, false, false, true}},
        {"initial matrix", 0x10000, 0x10000, 2, {}},
    };
    // A row's matrix count is one, plus one for 0x10000 and one for 0x4000000, so 0x4411000 gives
    // three.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(c.flags);
        EXPECT_EQ(o->ul_IdentityFlags, c.identity_after);
        // A new object is not in the broad phase yet.
        EXPECT_EQ(o->w_SAPIndex, -1);
        EXPECT_EQ(o->uc_ExtraByte, 16);
        const Shape s = ShapeOf(o);
        EXPECT_EQ(s.base, c.shape.base);
        EXPECT_EQ(s.extended, c.shape.extended);
        EXPECT_EQ(s.visual, c.shape.visual);
        EXPECT_EQ(s.anims, c.shape.anims);
        EXPECT_EQ(s.dyna, c.shape.dyna);
        EXPECT_EQ(s.link, c.shape.link);
        EXPECT_EQ(s.attached, c.shape.attached);
        EXPECT_EQ(s.collision, c.shape.collision);
        EXPECT_EQ(s.overlap, c.shape.overlap);
        EXPECT_EQ(s.msg, c.shape.msg);
        // The overlap bit is the one status bit creation sets, and only along with the partner
        // list; anything else in the word fails the test.
        EXPECT_EQ(o->ul_StatusFlags, s.overlap ? OBJ_C_StatusFlag_Overlap : 0u);
        for (uint32_t i = 0; i < c.matrices; ++i) {
            // A byte comparison, so the type word and the unused parts must match the identity
            // too, not just the numbers.
            EXPECT_EQ(std::memcmp(&o->pst_Matrices[i], &MATH_gst_IdentityMatrix, sizeof(MATH_tdst_Matrix)), 0) << i;
        }
        // No row asks for the large volume bit 0x80000, so the small size is right throughout.
        EXPECT_EQ(OBJ_BV_WordCount(o), OBJ_C_BV_Words);
        OBJ_GameObject_Remove(o, 0);
    }
}

// The start values count as part of the contract, since an object that is created and not loaded
// from data runs with them as they are.
TEST_F(ObjectLife, CreateGivesRecordsTheirStartValues) {
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x80000 | 0x5000 | 0x2000 | 0x4 | 0x400000 | 0x1000000);
    const OBJ_tdst_Visual* v = o->pst_Base->pst_Visual;
    EXPECT_EQ(v->ul_DrawMask, 0x0D2255FFu);
    EXPECT_EQ(v->ul_RefFlags, 0x8u);
    const DYN_tdst_Dynamics* d = o->pst_Base->pst_Dyna;
    EXPECT_EQ(d->ul_DynFlags, 0x80000041u);
    EXPECT_FLOAT_EQ(d->f_InvMass, 1.0f);
    EXPECT_FLOAT_EQ(d->f_SpeedLimit, 3.4028220e38f);
    // The record does not own a position of its own; it points into the object's first matrix, so
    // moving one moves the other.
    EXPECT_EQ(d->pst_Position, &o->pst_Matrices[0].T);
    EXPECT_EQ(d->pst_Forces, nullptr);
    const OBJ_tdst_HierarchyLink* link = o->pst_Base->pst_Hierarchy;
    EXPECT_EQ(link->pst_Father, nullptr);
    EXPECT_EQ(link->pst_FatherInit, nullptr);
    EXPECT_EQ(std::memcmp(&link->st_LocalMatrix, &MATH_gst_IdentityMatrix, sizeof(MATH_tdst_Matrix)), 0);
    // The record exists but is empty: the identity bit alone does not say how many entries there
    // are.
    EXPECT_EQ(o->pst_Base->pst_AddMatrix->ul_Count, 0u);
    EXPECT_EQ(o->pst_Extended->uc_ScriptOrder, 127);
    EXPECT_FLOAT_EQ(o->pst_Extended->f_TimeFactor, 1.0f);
    // Here 0x80000 is among the flags, which selects the large volume.
    EXPECT_EQ(OBJ_BV_WordCount(o), OBJ_C_BV_LargeWords);
    OBJ_GameObject_Remove(o, 0);
}

// A loaded-looking object with a mesh, a material, a word array and a face cob.
OBJ_tdst_GameObject* RichObject(GraphicObject* mesh, GraphicObject* material, COL_tdst_Cob* cob) {
    // Asks for base and visual, extended record, initial and extra matrix, waypoints, cob set and
    // script parameters, so that most branches of the duplication have something to handle.
    const uint32_t flags = 0x5000 | 0x2000 | 0x10000 | 0x4000000 | 0x40000 | 0x100 | 0x40;
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(flags);
    OBJ_tdst_Visual* v = o->pst_Base->pst_Visual;
    // The object takes its own reference to the mesh and the material, which its removal gives
    // back; the caller's references are untouched.
    v->pst_GO = GOBJ_CallAddRef(mesh);
    v->pst_Material = GOBJ_CallAddRef(material);
    // The first word, 2, matches the two values after it, hence three words in all.
    v->pul_Words = OBJ_NewArray<uint32_t>(3);
    v->pul_Words[0] = 2;
    v->pul_Words[1] = 11;
    v->pul_Words[2] = 22;
    // Nearly all status bits are set, so the bits missing from a copy show what duplication
    // strips.
    o->ul_StatusFlags = 0xFFFFFFFFu & ~(OBJ_C_StatusFlag_Active | OBJ_C_StatusFlag_Visible);
    o->uc_ControlFlags = 0xFF;
    o->uc_CustomBits = 0x5A;
    o->uc_ExtraByte = 77;
    o->pst_Extended->uw_RecorderFlags = 0x10;
    o->pst_Extended->uc_ScriptOrder = 9;
    o->pst_Extended->uw_CustomFlagsLoaded = 0x1234;
    o->pst_Extended->pst_Design = OBJ_New<OBJ_tdst_ScriptParams>();
    o->pst_Extended->pst_Design->aul_Head[0] = 99;
    COL_tdst_CobSet* set = COL_CreateCobSet(o);
    set->uc_NbCobs = 1;
    set->dpst_Cob = OBJ_NewArray<COL_tdst_Cob*>(1);
    // The set takes over the reference the cob was created with, so the count is not raised here.
    set->dpst_Cob[0] = cob;
    MATH_tdst_Matrix m = MATH_gst_IdentityMatrix;
    m.T = {1, 2, 3};
    m.ul_Type = MATH_Ci_TypeTranslation;
    o->pst_Matrices[0] = m;
    // Slot 0 has (1, 2, 3) and slot 1 has (7, 7, 7), both unlike the position given to the copy,
    // so a translation left unreplaced is noticed.
    o->pst_Matrices[1].T = {7, 7, 7};
    return o;
}

// The count starts at 1 for the set that will hold the cob. Cob, geometry and points come from the
// object allocator, so the last holder can free them.
COL_tdst_Cob* FaceCob() {
    auto* cob = OBJ_New<COL_tdst_Cob>();
    cob->uc_Kind = COL_C_Cob_Triangles;
    cob->uw_NbRefs = 1;
    auto* g = OBJ_New<COL_tdst_CobGeometry>();
    g->l_NbPoints = 1;
    g->dst_Point = OBJ_NewArray<MATH_tdst_Vector>(1);
    cob->p_Data = g;
    return cob;
}

TEST_F(ObjectLife, DuplicateCopiesAndCountsWhatItShares) {
    // Copies count as generated objects, whose visuals would otherwise wait in the queue after
    // removal, and the counts checked below would not have dropped yet.
    OBJ_gb_DeferredFreeOn = 0;  // generated copies free their visuals at once
    GraphicObject* mesh = &testsupport::LoadTestMesh({})->st_Header;
    GraphicObject* material = &testsupport::LoadTestMaterial()->st_Header;
    // These references keep the graphics alive after the last object is gone, so their counts can
    // still be read.
    GOBJ_CallAddRef(mesh);  // the test's own references
    GOBJ_CallAddRef(material);
    COL_tdst_Cob* cob = FaceCob();
    OBJ_tdst_GameObject* src = RichObject(mesh, material, cob);

    const MATH_tdst_Vector at{5, 6, 7};
    OBJ_tdst_GameObject* copy = OBJ_GameObject_Duplicate(nullptr, src, 0, 0, &at);
    // The copy is marked as generated (0x20000) and does not take over the waypoint bit 0x40000.
    EXPECT_EQ(copy->ul_IdentityFlags, (src->ul_IdentityFlags | 0x20000u) & ~0x40000u);
    // Three matrices; the extra one is the source's current matrix; the position
    // replaces every translation.
    EXPECT_EQ(OBJ_ul_MatrixCount(copy->ul_IdentityFlags), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(copy->pst_Matrices[i].T.x, 5.0f) << i;
        EXPECT_FLOAT_EQ(copy->pst_Matrices[i].T.z, 7.0f) << i;
    }
    EXPECT_FLOAT_EQ(copy->pst_Matrices[2].Ix, src->pst_Matrices[0].Ix);
    // 0xFF without 0x10: one control bit is not inherited.
    EXPECT_EQ(copy->uc_ControlFlags, 0xEF);
    EXPECT_EQ(copy->uc_CustomBits, 0x5A);
    EXPECT_EQ(copy->uc_ExtraByte, 77);
    // Together 0x384FF80. The source had almost every bit set, so the others are dropped on
    // purpose, among them 0x60000000, which the last but one argument controls.
    EXPECT_EQ(copy->ul_StatusFlags, (0x80FF00u | 0x40000u | 0x1000000u | 0x2000000u | 0x80u));
    EXPECT_EQ(copy->pst_Extended->uw_RecorderFlags, 0x10);
    EXPECT_EQ(copy->pst_Extended->w_Index1, -1);
    EXPECT_EQ(copy->pst_Extended->uc_ScriptOrder, 9);
    EXPECT_EQ(copy->pst_Extended->uw_CustomFlagsLoaded, 0x1234);
    EXPECT_EQ(copy->pst_Extended->pst_Design->aul_Head[0], 99u);
    // The parameters have equal content but separate storage, so a script changing one object does
    // not change the other.
    EXPECT_NE(copy->pst_Extended->pst_Design, src->pst_Extended->pst_Design);
    // The word array is the copy's own.
    const OBJ_tdst_Visual* cv = copy->pst_Base->pst_Visual;
    ASSERT_NE(cv->pul_Words, nullptr);
    EXPECT_NE(cv->pul_Words, src->pst_Base->pst_Visual->pul_Words);
    EXPECT_EQ(cv->pul_Words[2], 22u);
    // Without the set-up step the copy takes its graphic references itself.
    EXPECT_EQ(mesh->l_RefCount, 3);
    EXPECT_EQ(material->l_RefCount, 3);
    // The face cob is shared and counted.
    OBJ_tdst_GameObject* copy2 = OBJ_GameObject_Duplicate(nullptr, src, 0, 1, nullptr);
    // Source, first copy and second copy hold the same cob. A missing count would free it while
    // others still use it.
    EXPECT_EQ(cob->uw_NbRefs, 3);
    // With 1 as the fourth argument the two bits 0x60000000 are taken over from the source; the
    // first copy, made with 0, has neither.
    EXPECT_EQ(copy2->ul_StatusFlags & 0x60000000u, src->ul_StatusFlags & 0x60000000u);

    OBJ_GameObject_Remove(copy, 0);
    OBJ_GameObject_Remove(copy2, 0);
    EXPECT_EQ(cob->uw_NbRefs, 1);
    // The second copy had raised the count to 4; both removals bring it down to 2, the source and
    // the test.
    EXPECT_EQ(mesh->l_RefCount, 2);
    OBJ_GameObject_Remove(src, 0);
    // The cob went with its last holder; the graphics keep the test's
    // reference, whose release frees them.
    EXPECT_EQ(mesh->l_RefCount, 1);
    EXPECT_EQ(material->l_RefCount, 1);
    // The count is 1 before this call, so the graphics must not be touched afterwards.
    GOBJ_CallRelease(mesh);
    GOBJ_CallRelease(material);
    // Puts the global switch back to on for the tests that follow.
    OBJ_gb_DeferredFreeOn = 1;
}

TEST_F(ObjectLife, DuplicateWithSetUpEntersTheWorld) {
    WOR_tdst_World* w = FullWorld();
    GraphicObject* mesh = &testsupport::LoadTestMesh({})->st_Header;
    OBJ_tdst_GameObject* src = OBJ_GameObject_Create(0x5000);
    src->pst_Base->pst_Visual->pst_GO = GOBJ_CallAddRef(mesh);
    OBJ_tdst_GameObject* copy = OBJ_GameObject_Duplicate(w, src, 1, 0, nullptr);
    EXPECT_TRUE(InTable(w->st_AllWorldObjects, copy));
    EXPECT_TRUE(InTable(w->st_ActivObjects, copy));
    // The source was never added to the world, so the copy must be the only visible object.
    EXPECT_EQ(Objects(w->st_VisibleList), std::vector<OBJ_tdst_GameObject*>{copy});
    // One reference for the source and one for the copy. A 3 would mean that duplication and
    // set-up had both taken one.
    EXPECT_EQ(mesh->l_RefCount, 2);  // taken by the set-up step
    EXPECT_NE(copy->uc_ExtraFlags & OBJ_C_ExtraFlag_SetUp, 0);
    // The source is not in the world and must be removed by hand; the copy goes with the world
    // below.
    OBJ_GameObject_Remove(src, 0);
    DestroyWithObjects(w);
}

TEST_F(ObjectLife, RemovalQueuesVisualsOfGeneratedAndNestedRemovals) {
    testsupport::TestDisplay display;
    ENG_gpst_MainDisplay = display.get();
    // Empties the queue first, so that the counts in the loop start from zero.
    OBJ_FlushDeferredFrees(1);
    struct Case {
        const char* what;
        uint32_t identity;
        bool inside_removal;
        bool deferred_on;
        uint32_t queued;
    } cases[] = {
        {"loaded object", 0x5000, false, true, 0},
        {"generated object", 0x25000, false, true, 1},
        {"loaded object inside another removal", 0x5000, true, true, 1},
        {"generated object, deferred frees off", 0x25000, false, false, 0},
    };
    // A visual is queued when deferred frees are on and the object is generated or another removal
    // is under way; in the other rows it is released at once.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(c.identity);
        o->pst_Base->pst_Visual->pst_GO = GOBJ_CallAddRef(TestKind_Create(GOBJ_C_Type_Geometry));
        OBJ_gb_DeferredFreeOn = c.deferred_on;
        // Setting the mark by hand stands in for a removal that is already running, without the
        // need to build nested objects.
        OBJ_gb_RemovalUnderWay = c.inside_removal;
        // Cleared after the set-up, so the trace holds just the calls made by the removal and the
        // flush.
        TestTrace_Log().clear();
        OBJ_GameObject_Remove(o, 0);
        EXPECT_EQ(OBJ_DeferredFreeCount(), c.queued);
        // Queued and released are the two halves of one whole: a queued visual has no release yet,
        // any other has exactly one.
        EXPECT_EQ(TraceCount("GOBJ_Release"), 1u - c.queued);
        // Only the outermost removal that marked itself clears the mark.
        EXPECT_EQ(OBJ_gb_RemovalUnderWay, c.inside_removal ? 1u : 0u);
        OBJ_FlushDeferredFrees(1);
        // After the flush both routes end at one release. Zero would be a leak and two a double
        // free.
        EXPECT_EQ(TraceCount("GOBJ_Release"), 1u);
    }
    OBJ_gb_RemovalUnderWay = 0;
    OBJ_gb_DeferredFreeOn = 1;
    ENG_gpst_MainDisplay = nullptr;
}

TEST_F(ObjectLife, RemovalForgetsMainActorsAndRunsTheRemovalEvent) {
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x2000);
    // The probe records the events its object receives, and clearing it afterwards leaves only
    // what the removal causes.
    scripttest::AttachProbe(o);
    scripttest::ClearProbes();
    // Global slots keep plain pointers to objects, so a removal that did not clear them would
    // leave one pointing at freed memory.
    AI_gpst_MainActors[1] = o;
    OBJ_GameObject_Remove(o, 0);
    EXPECT_EQ(AI_gpst_MainActors[1], nullptr);
    EXPECT_EQ(scripttest::Events(), (scripttest::EventLog{{o, 6}}));
}

// The second argument is the number of entries; the third selects objects (1, both bits 0x1200000)
// or plain matrices (0, only 0x200000).
TEST_F(ObjectLife, SetRecordFlagsReplacesTheAttachedRecord) {
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x1000);
    OBJ_SetRecordFlags(o, 3, 1);
    EXPECT_EQ(o->ul_IdentityFlags & 0x1200000u, 0x1200000u);
    ASSERT_NE(o->pst_Base->pst_AddMatrix, nullptr);
    EXPECT_EQ(o->pst_Base->pst_AddMatrix->ul_Count, 3u);
    const auto* links = static_cast<const OBJ_tdst_AttachedObject*>(o->pst_Base->pst_AddMatrix->p_Entries);
    // Index 2 is the last of the three entries, so the whole array was made and starts without
    // objects.
    EXPECT_EQ(links[2].pst_Object, nullptr);
    // The second call replaces the record instead of adding to it: the count becomes 2, not 5, and
    // the bit for attached objects goes away.
    OBJ_SetRecordFlags(o, 2, 0);
    EXPECT_EQ(o->ul_IdentityFlags & 0x1200000u, 0x200000u);
    EXPECT_EQ(o->pst_Base->pst_AddMatrix->ul_Count, 2u);
    OBJ_GameObject_Remove(o, 0);
}

}  // namespace
}  // namespace worldtest
