// Light files of every version, the light list and the two distances the
// world display uses for fog zones.

#include <gtest/gtest.h>

#include <bit>

#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "Libraries/GraphicDK/Sources/LIGht/LIGHTstruct.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "LightWriter.h"
#include "fixtures/MeshFiles.h"

namespace lighttest {
namespace {

using gobjtools::LightDesc;

// Builds light files in memory from a description, loads them through the graphic object loader
// and compares the resulting record with values worked out by hand. The fixture fills the type
// table before it starts the light module, and the tests go through that table again when they add
// and release references. The last two groups need no file: one fills an object list past its
// capacity, the other measures distances from a camera to an object's bounding box.
class LightFile : public testing::Test {
protected:
    void SetUp() override {
        GOBJ_InitTypeTable();
        LGT_InitModule();
    }
    // Gives null when the loader refuses the file. The cast relies on the graphic object header
    // standing at the start of LightRecord. The record comes back without a reference, so a caller
    // adds one before it releases.
    static LightRecord* Load(const LightDesc& d) {
        return reinterpret_cast<LightRecord*>(testsupport::LoadGraphicObjectFile(gobjtools::BuildLightFile(d)));
    }
};

// The first row passes through every conversion: flag 0x8 turns into 0x00200000, then 0x100 is
// added, giving 0x00200100. Its colour 0x80FF4020 is halved byte by byte, 0x80 to 0x40, 0xFF to
// 0x7F, 0x40 to 0x20 and 0x20 to 0x10. In the version 2 row 0x8 stays as it is, while 0x200 falls
// under the cleared mask, so 0x00020208 ends as 0x00020108.
TEST_F(LightFile, EveryVersionLoadsItsFields) {
    struct Case {
        uint32_t version, flags, color;
        float near_radius, far_radius, param_a, param_c;
        uint32_t want_flags, want_color;
        float want_near, want_a, want_c;
    } cases[] = {
        // Before 2: 0x8 becomes "switched on"; before 3: 0x8FE60 cleared and
        // 0x100 set; before 4: every channel halved; before 1 no ParamC.
        {0, 0x00000008, 0x80FF4020, 2.0f, 5.0f, 0.3f, 7.0f, 0x00200100, 0x407F2010, 2.0f, 0.3f, 1.0f},
        {1, 0x0000FE68, 0x80FF4020, 2.0f, 5.0f, 0.3f, 7.0f, 0x00200100, 0x407F2010, 2.0f, 0.3f, 7.0f},
        {2, 0x00020208, 0x80FF4020, 2.0f, 5.0f, 0.3f, 7.0f, 0x00020108, 0x407F2010, 2.0f, 0.3f, 7.0f},
        {3, 0x00200201, 0xFF808080, 2.0f, 5.0f, 0.3f, 7.0f, 0x00200201, 0x7F404040, 2.0f, 0.3f, 7.0f},
        {4, 0x00200201, 0xFF808080, 2.0f, 5.0f, 0.3f, 7.0f, 0x00200201, 0xFF808080, 2.0f, 0.3f, 7.0f},
        {5, 0x00208200, 0x00112233, 2.0f, 5.0f, 0.3f, 7.0f, 0x00208200, 0x00112233, 2.0f, 0.3f, 7.0f},
        {6, 0x00208200, 0x00112233, 2.0f, 5.0f, 0.3f, 7.0f, 0x00208200, 0x00112233, 2.0f, 0.3f, 7.0f},
        // An omni light whose radii lie closer than 1: near 4.8 becomes 3.75.
        {9, 0x00200200, 0x00FFFFFF, 4.8f, 5.0f, 0.3f, 7.0f, 0x00200200, 0x00FFFFFF, 3.75f, 0.3f, 7.0f},
        {9, 0x00200201, 0x00FFFFFF, 4.8f, 5.0f, 0.3f, 7.0f, 0x00200201, 0x00FFFFFF, 4.8f, 0.3f, 7.0f},
        // Fog zones: density 1.0 before version 7.
        {6, 0x00200003, 0x00FFFFFF, 4.0f, 50.0f, 0.25f, 7.0f, 0x00200003, 0x00FFFFFF, 4.0f, 1.0f, 7.0f},
        {7, 0x00200003, 0x00FFFFFF, 4.0f, 50.0f, 0.25f, 7.0f, 0x00200003, 0x00FFFFFF, 4.0f, 0.25f, 7.0f},
    };
    for (const Case& c : cases) {
        {
            LightDesc d;
            d.version = c.version;
            d.flags = c.flags;
            d.color = c.color;
            d.near_radius = c.near_radius;
            d.far_radius = c.far_radius;
            d.param_a = c.param_a;
            d.param_c = c.param_c;
            LightRecord* l = Load(d);
            ASSERT_NE(l, nullptr) << c.version;
            EXPECT_EQ(GOBJ_GetTypeNumber(&l->st_Header), GOBJ_C_Type_Light);
            EXPECT_EQ(l->ul_Flags, c.want_flags) << "version " << c.version;
            EXPECT_EQ(l->ul_Color, c.want_color) << "version " << c.version;
            EXPECT_FLOAT_EQ(l->f_Near, c.want_near) << "version " << c.version;
            EXPECT_FLOAT_EQ(l->f_Far, c.far_radius);
            EXPECT_FLOAT_EQ(l->f_ParamA, c.want_a) << "version " << c.version;
            EXPECT_FLOAT_EQ(l->f_ParamC, c.want_c) << "version " << c.version;
            // Without objects or boxes the pointers stay null, even for the fog zone rows, so
            // readers must test the pointer before the count.
            EXPECT_EQ(l->pst_ObjectList, nullptr);
            EXPECT_EQ(l->pst_BoxList, nullptr);
            // The added reference lifts the count from zero to one, and the release takes it back
            // to zero, which frees the light.
            GOBJ_CallRelease(GOBJ_CallAddRef(&l->st_Header));
        }
    }
}

// The counterpart of the 4.8 and 5.0 row above: here the radii lie 3 apart, so the same kind of
// light keeps its near radius.
TEST_F(LightFile, NearRadiusKeptWhenTheRadiiLieFarApart) {
    LightDesc d;
    d.flags = 0x00200200;
    d.near_radius = 2.0f;
    d.far_radius = 5.0f;
    LightRecord* l = Load(d);
    ASSERT_NE(l, nullptr);
    EXPECT_FLOAT_EQ(l->f_Near, 2.0f);
    GOBJ_CallRelease(GOBJ_CallAddRef(&l->st_Header));
}

gobjtools::LightFogBox Box(float lo, float hi) {
    gobjtools::LightFogBox b{};
    b.min = {lo, lo, lo};
    b.max = {hi, hi, hi};
    // Rows of four with the translation in the last one, so element 12 is the x offset that the
    // loaded matrix must show as T.x.
    b.matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -10, 0, 0, 1};
    b.matrix_type = 2;
    return b;
}

TEST_F(LightFile, FogZoneListsAreReadAndFreedWithTheLight) {
    // The handle table is shared by the whole process, so the test compares against its starting
    // count and not against zero.
    const int32_t handles_before = LOA_gst_HandleTable.i_NumUsed;
    LightDesc d;
    d.flags = 0x00200003;
    d.objects = {{0x10000001, {1, 2, 3}, 4.5f}, {0x10000002, {5, 6, 7}, 0.0f}};
    d.boxes = {Box(-1, 1), Box(-2, 2)};
    LightRecord* l = Load(d);
    ASSERT_NE(l, nullptr);
    ASSERT_NE(l->pst_ObjectList, nullptr);
    ASSERT_EQ(l->pst_ObjectList->ul_Count, 2u);
    EXPECT_EQ(LOA_GetHandleKey(l->pst_ObjectList->apst_Handle[1]), 0x10000002u);
    EXPECT_FLOAT_EQ(l->pst_ObjectList->ast_Point[0].z, 3.0f);
    EXPECT_FLOAT_EQ(l->pst_ObjectList->af_Depth[0], 4.5f);
    ASSERT_NE(l->pst_BoxList, nullptr);
    ASSERT_EQ(l->pst_BoxList->ul_Count, 2u);
    EXPECT_FLOAT_EQ(l->pst_BoxList->ast_Corner[1][0].x, -2.0f);
    EXPECT_FLOAT_EQ(l->pst_BoxList->ast_Matrix[0].T.x, -10.0f);
    // One handle for each listed object; the boxes take none.
    EXPECT_EQ(LOA_gst_HandleTable.i_NumUsed, handles_before + 2);
    // Two references: the first release keeps everything.
    GOBJ_CallAddRef(&l->st_Header);
    GOBJ_CallAddRef(&l->st_Header);
    GOBJ_CallRelease(&l->st_Header);
    EXPECT_EQ(l->pst_ObjectList->ul_Count, 2u);
    GOBJ_CallRelease(&l->st_Header);
    // The last release must hand both handles back; a light that dropped its object list without
    // doing so would leave the count two too high.
    EXPECT_EQ(LOA_gst_HandleTable.i_NumUsed, handles_before);
}

// Both lists are too long, ten objects and nine boxes, so whichever comes second in the file reads
// correctly only if the surplus entries of the first are stepped over.
TEST_F(LightFile, ListsLongerThanEightKeepTheirFirstEight) {
    LightDesc d;
    d.flags = 0x00200003;
    for (uint32_t i = 0; i < 10; ++i) d.objects.push_back({0x20000000 + i, {float(i), 0, 0}, 0.0f});
    // Box i reaches from -i to i, so the eighth one kept can be told by its upper corner at 7.
    for (int i = 0; i < 9; ++i) d.boxes.push_back(Box(-float(i), float(i)));
    LightRecord* l = Load(d);
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->pst_ObjectList->ul_Count, 8u);
    EXPECT_FLOAT_EQ(l->pst_ObjectList->ast_Point[7].x, 7.0f);
    EXPECT_EQ(l->pst_BoxList->ul_Count, 8u);
    EXPECT_FLOAT_EQ(l->pst_BoxList->ast_Corner[7][1].x, 7.0f);
    GOBJ_CallRelease(GOBJ_CallAddRef(&l->st_Header));
}

TEST_F(LightFile, CountsLargerThanTheFileGiveNull) {
    struct Case {
        int64_t objects, boxes;
    } cases[] = {{1000, -1}, {-1, 70000}, {0x7FFFFFFF, -1}};
    for (const Case& c : cases) {
        // The file really holds one object and one box, while a count claims far more. With
        // 0x7FFFFFFF entries the byte size no longer fits 32 bits, so a size check that wraps
        // round would let the count through.
        LightDesc d;
        d.flags = 0x00200003;
        d.objects = {{0x10000001, {1, 2, 3}, 0.0f}};
        d.boxes = {Box(-1, 1)};
        d.object_count = c.objects;
        d.box_count = c.boxes;
        EXPECT_EQ(Load(d), nullptr) << c.objects << " " << c.boxes;
    }
    // A file that ends inside the radii.
    gobjtools::Bytes cut = gobjtools::BuildLightFile(LightDesc{});
    cut.resize(8 + 12);
    EXPECT_EQ(testsupport::LoadGraphicObjectFile(cut), nullptr);
}

TEST_F(LightFile, ReleaseTouchesOnlyLights) {
    GraphicObject other;
    GOBJ_InitHeader(&other, GOBJ_C_Type_Mesh);
    // A count of one is where a release would free the record. This one lives on the stack and is
    // no light, so the call must return 0 and leave the count alone.
    other.l_RefCount = 1;
    EXPECT_EQ(LGT_Release(&other), 0);
    EXPECT_EQ(other.l_RefCount, 1);
    EXPECT_EQ(LGT_Release(nullptr), 0);
}

TEST(LightList, CapacityIsNeverPassed) {
    LGT_tdst_List list;
    LGT_InitList(&list, 100);
    std::vector<OBJ_tdst_GameObject> objects(101);
    for (OBJ_tdst_GameObject& o : objects) LGT_AddToList(&list, &o);
    EXPECT_EQ(list.l_Count, 100);
    // The hundredth object still holds the last slot: the 101st was dropped, neither written past
    // the end nor over its predecessor.
    EXPECT_EQ(list.dpst_Object[99], &objects[99]);
    LGT_ResetList(&list);
    EXPECT_EQ(list.l_Count, 0);
    LGT_FreeList(&list);
}

TEST(LightInfluence, DistancesToAKnownBox) {
    // A box of half size 2 around (0, 0, 20); the camera at the origin looks
    // along +z (its K row).
    GOBJ_InitTypeTable();
    // The creation flags must give the object both a matrix and a bounding volume, since the next
    // lines write through both pointers unchecked.
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(0x2010);
    o->pst_Matrices[0].T = {0, 0, 20};
    float* bv = o->pst_BV;
    // The bounds are relative to the object: the three minima first, then the three maxima. With
    // the object at z = 20 the box covers z 18 to 22.
    bv[0] = bv[1] = bv[2] = -2.0f;
    bv[3] = bv[4] = bv[5] = 2.0f;
    DisplayCamera camera{};
    MATH_SetIdentityMatrix(&camera.st_Matrix);
    // The ray towards the object enters the box at z = 18.
    EXPECT_FLOAT_EQ(LGT_TestBoxInfluence(&camera, o), 18.0f);
    // From 1000 ahead back towards the camera the box is met at z = 22.
    EXPECT_FLOAT_EQ(LGT_TestSphereInfluence(&camera, o), 22.0f);
    // Seen from the side, the box distance is taken along the sight only.
    camera.st_Matrix.T = {-20, 0, 20};
    // The object now lies 20 to the camera's right while the sight still runs along +z. The ray
    // meets the box at an offset of (18, 0, 0), whose share along the sight is 0.
    EXPECT_NEAR(LGT_TestBoxInfluence(&camera, o), 0.0f, 1e-4f);
    OBJ_GameObject_Remove(o, 0);
}

}  // namespace
}  // namespace lighttest
