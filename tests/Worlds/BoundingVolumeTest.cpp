/*
 * Checks how an object's bounding volume is computed, converted, merged and copied. A volume is a
 * plain run of floats whose kind is read from a marker among them: a sphere is a centre and a
 * radius, a box is a minimum and a maximum, with a second, reference box from float 6 and, for
 * large volumes, a third in the object's own axes from float 12. OBJ_UpdateBoundingVolume fills it
 * from whatever the object carries, and its return value tells whether it did anything. Objects
 * are made by hand and have to be removed by the test that made them.
 */
#include "WorldsFixture.h"

#include <bit>

#include "Libraries/ENGine/Sources/OBJects/OBJBoundingvolume.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJidentity.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "fixtures/MeshFiles.h"
#include "Libraries/GraphicDK/Sources/LIGht/LIGHTstruct.h"
#include "Libraries/GraphicDK/Sources/LOD/LODobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "fixtures/TestKinds.h"

namespace worldtest {
namespace {

using BoundingVolume = WorldsTest;

// The offset selects the box inside the volume: 0, 6 or 12. Each box is three minimum values
// followed by three maximum values.
void ExpectBox(const float* v, int at, MATH_tdst_Vector mn, MATH_tdst_Vector mx) {
    EXPECT_NEAR(v[at + 0], mn.x, 1e-5f);
    EXPECT_NEAR(v[at + 1], mn.y, 1e-5f);
    EXPECT_NEAR(v[at + 2], mn.z, 1e-5f);
    EXPECT_NEAR(v[at + 3], mx.x, 1e-5f);
    EXPECT_NEAR(v[at + 4], mx.y, 1e-5f);
    EXPECT_NEAR(v[at + 5], mx.z, 1e-5f);
}

// An object whose visual shows a mesh of the given points.
OBJ_tdst_GameObject* MeshObject(const std::vector<MATH_tdst_Vector>& points, uint32_t extra_flags = 0) {
    // The flags 0x5000 give the object the base and visual that the next line writes to;
    // extra_flags can add 0x80000 for a large volume.
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x5000 | extra_flags);
    o->pst_Base->pst_Visual->pst_GO = GOBJ_CallAddRef(&testsupport::LoadTestMesh(points)->st_Header);
    return o;
}

TEST_F(BoundingVolume, ConversionsBetweenKinds) {
    float v[12] = {};
    const MATH_tdst_Vector centre{1, 1, 1};
    OBJ_BV_InitSphere(v, &centre, 2.0f, nullptr);
    EXPECT_EQ(OBJ_BV_GetType(v), OBJ_C_BV_Sphere);
    EXPECT_EQ(OBJBoundingvolume_ConvertBV(v, OBJ_C_BV_AABBox), 1);
    EXPECT_EQ(OBJ_BV_GetType(v), OBJ_C_BV_AABBox);
    // Centre 1 and radius 2 give 1 - 2 = -1 to 1 + 2 = 3 on each axis, written to both boxes.
    ExpectBox(v, 0, {-1, -1, -1}, {3, 3, 3});
    ExpectBox(v, 6, {-1, -1, -1}, {3, 3, 3});

    // A box becomes the sphere around its reference box; the box is kept.
    EXPECT_EQ(OBJBoundingvolume_ConvertBV(v, OBJ_C_BV_Sphere), 1);
    EXPECT_NEAR(v[0], 1.0f, 1e-5f);
    // Half of the box is 2 on each axis, so the corner lies sqrt(4 + 4 + 4) from the centre. Going
    // from sphere to box and back therefore grows the radius from 2 to about 3.46.
    EXPECT_NEAR(v[3], std::sqrt(12.0f), 1e-5f);
    ExpectBox(v, 6, {-1, -1, -1}, {3, 3, 3});

    // Cylinder of radius 3 and half height 4: the sphere has radius 5.
    float c[12] = {};
    c[3] = 3.0f;
    c[4] = 4.0f;
    OBJ_BV_SetMarker(c, OBJ_C_BV_Cylinder);
    EXPECT_EQ(OBJ_BV_GetType(c), OBJ_C_BV_Cylinder);
    float s[12];
    // Conversion works in place, so a copy is needed to convert the same cylinder twice.
    std::memcpy(s, c, sizeof s);
    OBJBoundingvolume_ConvertBV(s, OBJ_C_BV_Sphere);
    EXPECT_EQ(OBJ_BV_GetType(s), OBJ_C_BV_Sphere);
    EXPECT_NEAR(s[3], 5.0f, 0.01f);
    OBJBoundingvolume_ConvertBV(c, OBJ_C_BV_AABBox);
    // The cylinder stands along z: its radius 3 bounds x and y, its half height 4 bounds z.
    ExpectBox(c, 0, {-3, -3, -4}, {3, 3, 4});
    // Kind 3 keeps the kind.
    EXPECT_EQ(OBJBoundingvolume_ConvertBV(c, OBJ_C_BV_KeepKind), 0);
}

TEST_F(BoundingVolume, ImpossibleConversionsAndMergesAreFatal) {
    float box[12] = {};
    // A zeroed array reads as a box, and converting a box to a box is refused by ending the
    // process. EXPECT_EXIT runs the call in a child process, so the test itself goes on.
    EXPECT_EXIT(OBJBoundingvolume_ConvertBV(box, OBJ_C_BV_AABBox), testing::ExitedWithCode(255), "");
    EXPECT_EXIT(OBJBoundingvolume_ConvertBV(box, 7), testing::ExitedWithCode(255), "");
    OBJ_tdst_GameObject* a = OBJ_GameObject_Create(0);
    OBJ_tdst_GameObject* b = OBJ_GameObject_Create(0);
    OBJ_BV_InitSphere(a->pst_BV, &MATH_gst_NulVector, 1.0f, nullptr);
    // The order of the arguments matters: a sphere as the first one is fatal, while a box first
    // and a sphere second is quietly ignored, as checked below.
    EXPECT_EXIT(OBJ_MergeBVs(a, b), testing::ExitedWithCode(255), "");
    // A box merged with a sphere is left unchanged without a message.
    float before[12];
    std::memcpy(before, b->pst_BV, sizeof before);
    OBJ_MergeBVs(b, a);
    EXPECT_EQ(std::memcmp(before, b->pst_BV, sizeof before), 0);
    OBJ_GameObject_Remove(a, 0);
    OBJ_GameObject_Remove(b, 0);
}

TEST_F(BoundingVolume, NullVolumes) {
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0);
    EXPECT_TRUE(OBJ_BV_IsNull(o));
    o->pst_BV[0] = -5.0f;  // only the maximum counts
    EXPECT_TRUE(OBJ_BV_IsNull(o));
    // One maximum value other than zero, here y, is enough for the box to count as a volume.
    o->pst_BV[4] = 1.0f;
    EXPECT_FALSE(OBJ_BV_IsNull(o));
    OBJ_BV_InitSphere(o->pst_BV, &MATH_gst_NulVector, 0.0f, nullptr);
    EXPECT_TRUE(OBJ_BV_IsNull(o));
    OBJ_GameObject_Remove(o, 0);
}

TEST_F(BoundingVolume, SphereGrowsToHoldAPoint) {
    float v[12] = {};
    OBJ_BV_InitSphere(v, &MATH_gst_NulVector, 1.0f, nullptr);
    const MATH_tdst_Vector inside{0.5f, 0, 0}, outside{3, 0, 0};
    OBJ_BV_GrowSphere(v, &inside, nullptr);
    EXPECT_FLOAT_EQ(v[3], 1.0f);
    OBJ_BV_GrowSphere(v, &outside, nullptr);
    EXPECT_FLOAT_EQ(v[3], 2.0f);   // (1 + 3) / 2
    EXPECT_FLOAT_EQ(v[0], 1.0f);   // moved by (1 - 1/3) / 2 of 3
    const MATH_tdst_Vector scale{2, 2, 2};
    OBJ_BV_GrowSphere(v, &outside, &scale);  // the point (6, 0, 0)
    // The sphere reaches from -1 to 3 on x; stretched to hold 6 it spans 7, so the radius is 3.5.
    EXPECT_FLOAT_EQ(v[3], 3.5f);
}

TEST_F(BoundingVolume, MeshBoxFollowsAScaleAndCentreFollowsAMove) {
    OBJ_tdst_GameObject* o = MeshObject({{-1, -2, -3}, {1, 2, 3}, {0, 0, 0}});
    EXPECT_EQ(OBJ_UpdateBoundingVolume(o, 0, OBJ_C_BV_AABBox), 1);
    ExpectBox(o->pst_BV, 0, {-1, -2, -3}, {1, 2, 3});
    ExpectBox(o->pst_BV, 6, {-1, -2, -3}, {1, 2, 3});
    // The mesh keeps a pointer to the volume last computed from it, which here is the object's own
    // array and not a copy.
    EXPECT_EQ(MESH_GetLastVolume(o->pst_Base->pst_Visual->pst_GO), o->pst_BV);

    // A move leaves the relative box alone; its world centre follows.
    const MATH_tdst_Vector at{10, 0, 5};
    OBJ_SetPosition(o, &at);
    MATH_tdst_Vector centre;
    OBJ_GetBVCenter(o, &centre);
    EXPECT_FLOAT_EQ(centre.x, 10.0f);
    EXPECT_FLOAT_EQ(centre.z, 5.0f);

    // A scale recomputes the box.
    OBJ_SetUniformScale(o, 2.0f);
    // OBJ_SetUniformScale updates the volume itself; no call to OBJ_UpdateBoundingVolume is
    // needed.
    ExpectBox(o->pst_BV, 0, {-2, -4, -6}, {2, 4, 6});
    const MATH_tdst_Vector stretch{1, 1, 3};
    OBJ_SetScaleVector(o, &stretch);
    // The vector replaces the earlier scale of 2 instead of multiplying it: x is back at 1 and z
    // is 3 * 3 = 9.
    ExpectBox(o->pst_BV, 0, {-1, -2, -9}, {1, 2, 9});

    // Turned a quarter about z, x and y swap.
    OBJ_SetUniformScale(o, 1.0f);
    // Writing the matrix directly does not touch the volume, so the update has to be asked for on
    // the next line.
    MATH_MakeRotationMatrixZ(&o->pst_Matrices[0], 1.5707964f, 0);
    OBJ_UpdateBoundingVolume(o, 0, OBJ_C_BV_KeepKind);
    ExpectBox(o->pst_BV, 0, {-2, -1, -3}, {2, 1, 3});
    OBJ_GameObject_Remove(o, 0);
}

TEST_F(BoundingVolume, FlatMeshGetsAThinBox) {
    OBJ_tdst_GameObject* o = MeshObject({{0, 0, 2}, {1, 1, 2}});
    OBJ_UpdateBoundingVolume(o, 0, OBJ_C_BV_AABBox);
    // Both points have z = 2, so the minimum is lowered by 0.01 to give the box some thickness;
    // the maximum stays.
    EXPECT_FLOAT_EQ(o->pst_BV[2], 1.99f);
    EXPECT_FLOAT_EQ(o->pst_BV[5], 2.0f);
    OBJ_GameObject_Remove(o, 0);
}

TEST_F(BoundingVolume, MeshSphereAndLargeVolume) {
    OBJ_tdst_GameObject* o = MeshObject({{-1, 0, 0}, {1, 0, 0}});
    o->pst_BV[5] = std::bit_cast<float>(0xFFFFFFFFu);  // a null sphere: computed as a sphere
    OBJ_UpdateBoundingVolume(o, 0, OBJ_C_BV_KeepKind);
    EXPECT_EQ(OBJ_BV_GetType(o->pst_BV), OBJ_C_BV_Sphere);
    EXPECT_FLOAT_EQ(o->pst_BV[3], 1.0f);
    EXPECT_FLOAT_EQ(o->pst_BV[0], 0.0f);
    OBJ_GameObject_Remove(o, 0);

    OBJ_tdst_GameObject* large = MeshObject({{0, 0, 0}, {2, 1, 1}}, 0x80000);
    MATH_MakeRotationMatrixZ(&large->pst_Matrices[0], 1.5707964f, 0);
    OBJ_UpdateBoundingVolume(large, 0, OBJ_C_BV_AABBox);
    ExpectBox(large->pst_BV, 12, {0, 0, 0}, {2, 1, 1});             // own axes
    // The turn takes (x, y) to (-y, x): y from 0 to 1 becomes x from -1 to 0, and x from 0 to 2
    // becomes y. The third box above keeps the unturned extents.
    ExpectBox(large->pst_BV, 0, {-1, 0, 0}, {0, 2, 1});             // turned into world axes
    ExpectBox(large->pst_BV, 6, {-1, 0, 0}, {0, 2, 1});
    OBJ_GameObject_Remove(large, 0);
}

TEST_F(BoundingVolume, SourcesByWhatTheObjectHas) {
    // A light of kind 0 gives a sphere of its radius; other kinds radius 0.
    OBJ_tdst_GameObject* light = OBJ_GameObject_Create(0x2010);
    LightRecord* record = testsupport::NewTestLight(0x10, 2.0f, 7.5f);  // kind 0 in the low nibble
    light->pst_Extended->pst_Light = GOBJ_CallAddRef(&record->st_Header);
    OBJ_UpdateBoundingVolume(light, 0, OBJ_C_BV_KeepKind);
    EXPECT_EQ(OBJ_BV_GetType(light->pst_BV), OBJ_C_BV_Sphere);
    EXPECT_FLOAT_EQ(light->pst_BV[3], 7.5f);
    // The low nibble is now 2, so the light counts as another kind and its radius no longer
    // matters.
    record->ul_Flags = 2;
    OBJ_UpdateBoundingVolume(light, 0, OBJ_C_BV_KeepKind);
    EXPECT_FLOAT_EQ(light->pst_BV[3], 0.0f);
    OBJ_GameObject_Remove(light, 0);

    // Graphic type 6: half a unit.
    OBJ_tdst_GameObject* six = OBJ_GameObject_Create(0x5000);
    six->pst_Base->pst_Visual->pst_GO = GOBJ_CallAddRef(TestKind_Create(6));
    OBJ_UpdateBoundingVolume(six, 0, OBJ_C_BV_AABBox);
    ExpectBox(six->pst_BV, 0, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f});
    OBJ_GameObject_Remove(six, 0);

    // A level-of-detail selector lends its first level for the computation.
    OBJ_tdst_GameObject* lod = OBJ_GameObject_Create(0x5000);
    auto* selector_record = OBJ_New<LodRecord>();
    GraphicObject* selector = GOBJ_InitHeader(&selector_record->st_Header, GOBJ_C_Type_LOD);
    GraphicObject* level = &testsupport::LoadTestMesh({{0, 0, 0}, {4, 4, 4}})->st_Header;
    selector_record->uc_NbLevels = 1;
    selector_record->apst_Level[0] = level;
    lod->pst_Base->pst_Visual->pst_GO = selector;
    OBJ_UpdateBoundingVolume(lod, 0, OBJ_C_BV_AABBox);
    ExpectBox(lod->pst_BV, 0, {0, 0, 0}, {4, 4, 4});
    // The selector is swapped for its level only during the computation and must be back
    // afterwards.
    EXPECT_EQ(lod->pst_Base->pst_Visual->pst_GO, selector);
    // The test frees the selector record itself, so the object has to let go of it before it is
    // removed.
    lod->pst_Base->pst_Visual->pst_GO = nullptr;
    OBJ_Free(selector_record);
    OBJ_GameObject_Remove(lod, 0);
    // The test held no reference on the level, so it takes one and gives it back to let the
    // release deal with the mesh.
    GOBJ_CallRelease(GOBJ_CallAddRef(level));

    // Unit volumes: a box from -1 to 1; a large volume only its third box.
    OBJ_tdst_GameObject* unit = OBJ_GameObject_Create(0x80);
    OBJ_UpdateBoundingVolume(unit, 0, OBJ_C_BV_AABBox);
    ExpectBox(unit->pst_BV, 0, {-1, -1, -1}, {1, 1, 1});
    OBJ_GameObject_Remove(unit, 0);
}

TEST_F(BoundingVolume, FaceCobsGiveTheVolumeOfAVisualWithoutGraphics) {
    // The object has a visual but no graphic object on it, so the points of its collision faces
    // supply the box.
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x7100);
    COL_tdst_CobSet* set = COL_CreateCobSet(o);
    auto* cob = OBJ_New<COL_tdst_Cob>();
    cob->uc_Kind = COL_C_Cob_Triangles;
    cob->uw_NbRefs = 1;
    auto* face = OBJ_New<COL_tdst_CobGeometry>();
    const MATH_tdst_Vector pts[] = {{1, 1, 1}, {-2, 3, 1}};
    face->l_NbPoints = 2;
    face->dst_Point = OBJ_Duplicate(pts, 2);
    cob->p_Data = face;
    set->uc_NbCobs = 1;
    set->dpst_Cob = OBJ_NewArray<COL_tdst_Cob*>(1);
    set->dpst_Cob[0] = cob;
    OBJ_UpdateBoundingVolume(o, 0, OBJ_C_BV_AABBox);
    // The points span -2 to 1 in x and 1 to 3 in y; z is 1 for both, so the thin-box rule lowers
    // its minimum to 0.99.
    ExpectBox(o->pst_BV, 0, {-2, 1, 0.99f}, {1, 3, 1});
    ExpectBox(o->pst_BV, 6, {-2, 1, 0.99f}, {1, 3, 1});
    OBJ_GameObject_Remove(o, 0);
}

TEST_F(BoundingVolume, FixedVolumesAreLeftUnlessEmpty) {
    OBJ_tdst_GameObject* o = MeshObject({{-1, -1, -1}, {1, 1, 1}});
    o->ul_StatusFlags |= OBJ_C_StatusFlag_FixedVolume;
    // In mode 0 a fixed volume is not computed even while it is empty; mode 1 below fills it
    // because it is empty.
    EXPECT_EQ(OBJ_UpdateBoundingVolume(o, 0, OBJ_C_BV_KeepKind), 0);
    EXPECT_TRUE(OBJ_BV_IsNull(o));
    EXPECT_EQ(OBJ_UpdateBoundingVolume(o, 1, OBJ_C_BV_KeepKind), 1);
    EXPECT_FLOAT_EQ(o->pst_BV[3], 1.0f);
    // Mode 1 leaves a volume that exists alone.
    o->ul_StatusFlags &= ~OBJ_C_StatusFlag_FixedVolume;
    OBJ_SetUniformScale(o, 3.0f);  // mode 0: recomputed
    EXPECT_FLOAT_EQ(o->pst_BV[3], 3.0f);
    // Changes the matrix without an update: the mesh would now give 1, so the 3 that remains shows
    // that mode 1 computed nothing.
    MATH_SetUniformScale(&o->pst_Matrices[0], 1.0f);
    EXPECT_EQ(OBJ_UpdateBoundingVolume(o, 1, OBJ_C_BV_KeepKind), 0);
    EXPECT_FLOAT_EQ(o->pst_BV[3], 3.0f);
    // Asking another kind of a volume that exists converts it.
    EXPECT_EQ(OBJ_UpdateBoundingVolume(o, 0, OBJ_C_BV_Sphere), 1);
    EXPECT_EQ(OBJ_BV_GetType(o->pst_BV), OBJ_C_BV_Sphere);
    OBJ_GameObject_Remove(o, 0);
}

TEST_F(BoundingVolume, MergeAndCopy) {
    OBJ_tdst_GameObject* a = OBJ_GameObject_Create(0);
    OBJ_tdst_GameObject* b = OBJ_GameObject_Create(0x80000);
    ExpectBox(a->pst_BV, 0, {0, 0, 0}, {0, 0, 0});
    const MATH_tdst_Vector at{5, 0, 0};
    OBJ_SetPosition(b, &at);
    float box[6] = {-1, -1, -1, 1, 1, 1};
    std::memcpy(b->pst_BV, box, sizeof box);
    OBJ_MergeBVs(a, b);
    // The box of b lies at 4 to 6 in a's space. The empty box of a still counts as the point at
    // its origin, so x runs from 0 to 6 and not from 4.
    ExpectBox(a->pst_BV, 0, {0, -1, -1}, {6, 1, 1});
    // A large volume copied into a small one copies what fits.
    b->pst_BV[17] = 42.0f;
    // The source comes first. Copying back from the small volume below leaves the large one's last
    // float, 42, as it was.
    OBJ_BV_Copy(b, a);
    ExpectBox(a->pst_BV, 0, {-1, -1, -1}, {1, 1, 1});
    OBJ_BV_Copy(a, b);
    EXPECT_FLOAT_EQ(b->pst_BV[17], 42.0f);
    OBJ_GameObject_Remove(a, 0);
    OBJ_GameObject_Remove(b, 0);
}

}  // namespace
}  // namespace worldtest
