// The view volume: boxes, spheres, objects and local boxes tested against
// the planes of a hand-made camera (1 means outside).
#include <gtest/gtest.h>

#include <cmath>

#include "Display/DisplayFixture.h"
#include "Libraries/ENGine/Sources/COLlision/COLview.h"
#include "Libraries/ENGine/Sources/OBJects/OBJBoundingvolume.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORworld.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/TABles/TABlist.h"

namespace displaytest {
namespace {

constexpr float kR = 0.70710677f;

// At the origin looking along +z (identity matrices), a right-angled view:
// inward normals in camera space, in the order the camera record has them.
DisplayCamera Perspective() {
    DisplayCamera c{};
    c.ul_Flags = DSP_C_CameraFlag_Perspective;
    c.ast_Planes[0] = {0, kR, kR};
    c.ast_Planes[1] = {0, -kR, kR};
    c.ast_Planes[2] = {-kR, 0, kR};
    c.ast_Planes[3] = {kR, 0, kR};
    MATH_SetIdentityMatrix(&c.st_Matrix);
    MATH_SetIdentityMatrix(&c.st_ViewMatrix);
    return c;
}

// Orthographic, half size 2 x 1 = 2: the side normals are the unit axes.
DisplayCamera Orthographic() {
    DisplayCamera c = Perspective();
    c.ul_Flags = 0;
    c.f_OrthoSize = 2.0f;
    c.f_OrthoScale = 1.0f;
    c.ast_Planes[0] = {0, 1, 0};
    c.ast_Planes[1] = {0, -1, 0};
    c.ast_Planes[2] = {-1, 0, 0};
    c.ast_Planes[3] = {1, 0, 0};
    return c;
}

using V = MATH_tdst_Vector;

class ViewVolume : public DisplayTest {};

TEST_F(ViewVolume, BoxesAgainstThePlanesWithTheirClipFlags) {
    const DisplayCamera perspective = Perspective(), orthographic = Orthographic();
    struct Case {
        const char* what;
        const DisplayCamera* camera;
        V lo, hi;
        int outside;
        uint8_t clip;
    } cases[] = {
        {"in front", &perspective, {-1, -1, 5}, {1, 1, 6}, 0, 0},
        {"behind", &perspective, {-1, -1, -6}, {1, 1, -5}, 1, 0x01},
        // The far corner's dot product equals the offset: not outside.
        {"touching the left plane from inside", &perspective, {-10, -1, 4}, {-5, 1, 5}, 0, 0x02},
        {"just beyond the left plane", &perspective, {-10, -1, 4}, {-5.01f, 1, 5}, 1, 0x02},
        {"across the eye's plane and the sides", &perspective, {-1, -1, -1}, {1, 1, 1}, 0, 0x03},
        {"across two side planes: 0x02 once", &perspective, {-9, -1, 4}, {9, 1, 5}, 0, 0x02},
        // Orthographic: everything within the half size of a plane is in,
        // behind the camera too.
        {"orthographic beside the view", &orthographic, {-3.5f, -1, 1}, {-2.5f, 1, 2}, 1, 0},
        {"orthographic inside its half size", &orthographic, {-2.5f, -1, 1}, {-1.5f, 1, 2}, 0, 0x02},
        {"orthographic just behind", &orthographic, {-1, -1, -2.5f}, {1, 1, -1}, 0, 0x01},
        {"orthographic far behind", &orthographic, {-1, -1, -3}, {1, 1, -2.5f}, 1, 0x01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COL_SetupFrustum(c.camera);
        uint8_t clip = 0xFF;
        EXPECT_EQ(COL_BoxOutsideView(&c.lo, &c.hi, &clip), c.outside);
        if (!c.outside) {
            EXPECT_EQ(clip, c.clip);
        }
        EXPECT_EQ(COL_BoxOutsideView(&c.lo, &c.hi, nullptr), c.outside);
    }
}

TEST_F(ViewVolume, RelativeBoxesAnswerAsWorldBoxesWhereverTheCameraStands) {
    DisplayCamera c = Perspective();
    // Turned a quarter about y (looking along +x) and moved.
    MATH_MakeRotationMatrixY(&c.st_Matrix, 3.14159265f / 2, 1);
    c.st_Matrix.T = {2, 3, 4};
    c.st_Matrix.ul_Type |= MATH_Ci_TypeTranslation;
    COL_SetupFrustum(&c);
    int outside = 0;
    for (float x = -12; x <= 12; x += 3) {
        for (float y = -12; y <= 12; y += 3) {
            const V lo = {x, y, 2}, hi = {x + 1.5f, y + 1.5f, 6};
            const V rlo = {lo.x - 2, lo.y - 3, lo.z - 4}, rhi = {hi.x - 2, hi.y - 3, hi.z - 4};
            const int world = COL_BoxOutsideView(&lo, &hi, nullptr);
            EXPECT_EQ(COL_RelativeBoxOutsideView(&rlo, &rhi), world) << x << ", " << y;
            outside += world;
        }
    }
    // Some in, some out.
    EXPECT_GT(outside, 10);
    EXPECT_LT(outside, 70);
}

TEST_F(ViewVolume, SpheresAreTestedAgainstTheSidePlanesOnly) {
    const DisplayCamera perspective = Perspective(), orthographic = Orthographic();
    COL_SetupFrustum(&perspective);
    const V ahead = {0, 0, 5}, left = {-8, 0, 5}, grazing = {-5.5f, 0, 5};
    EXPECT_EQ(COL_SphereOutsideView(&ahead, 1), 0);
    EXPECT_EQ(COL_SphereOutsideView(&left, 1), 1);
    EXPECT_EQ(COL_SphereOutsideView(&grazing, 1), 0);  // its bounding cube reaches in
    // Behind the camera yet inside the four side planes: kept.
    COL_SetupFrustum(&orthographic);
    const V behind = {0, 0, -5};
    EXPECT_EQ(COL_SphereOutsideView(&behind, 1), 0);
}

TEST_F(ViewVolume, ObjectsByTheirBoundingVolumes) {
    const DisplayCamera c = Perspective();
    COL_SetupFrustum(&c);
    OBJ_tdst_GameObject* o = Visual(GOBJ_C_Type_Geometry, {0, 0, 5});
    float* bv = o->pst_BV;
    ASSERT_NE(bv, nullptr);
    bv[0] = bv[1] = bv[2] = -1;
    bv[3] = bv[4] = bv[5] = 1;
    OBJ_tdst_Visual* v = o->pst_Base->pst_Visual;
    v->uc_ClipFlags = 0xFF;
    EXPECT_EQ(COL_ObjectOutsideView(o), 0);
    EXPECT_EQ(v->uc_ClipFlags, 0);
    EXPECT_EQ(COL_ObjectOutsideViewNoFlag(o), 0);
    // Reaching behind the camera's plane: flag 0x01 in the visual's byte.
    o->pst_Matrices[0].T = {0, 0, 0.5f};
    EXPECT_EQ(COL_ObjectOutsideView(o), 0);
    EXPECT_EQ(v->uc_ClipFlags & 0x01, 0x01);
    // Wholly behind.
    o->pst_Matrices[0].T = {0, 0, -5};
    EXPECT_EQ(COL_ObjectOutsideView(o), 1);
    EXPECT_EQ(COL_ObjectOutsideViewNoFlag(o), 1);
    // A sphere volume placed by the object's matrix.
    OBJ_BV_SetMarker(bv, OBJ_C_BV_Sphere);
    bv[0] = 0, bv[1] = 0, bv[2] = 10;  // 10 ahead of the object, which is 5 behind
    bv[3] = 1;
    EXPECT_EQ(COL_ObjectOutsideViewNoFlag(o), 0);
    bv[0] = -20;
    EXPECT_EQ(COL_ObjectOutsideViewNoFlag(o), 1);
    // Without a bounding volume an object is never outside.
    float* keep = o->pst_BV;
    o->pst_BV = nullptr;
    EXPECT_EQ(COL_ObjectOutsideView(o), 0);
    EXPECT_EQ(COL_ObjectOutsideViewNoFlag(o), 0);
    o->pst_BV = keep;
}

TEST_F(ViewVolume, LocalBoxesInTheCamerasOwnSpace) {
    DisplayCamera c = Perspective();
    // The camera's view matrix moves the world 10 along +z.
    c.st_ViewMatrix.T = {0, 0, 10};
    c.st_ViewMatrix.ul_Type |= MATH_Ci_TypeTranslation;
    MATH_tdst_Matrix object;
    MATH_SetIdentityMatrix(&object);
    const V a = {1, 1, 1}, b = {-1, -1, -1};
    EXPECT_EQ(COL_LocalBoxOutsideView(&a, &b, &object, &c), 0);
    object.T = {0, 0, -12};  // wholly behind
    object.ul_Type |= MATH_Ci_TypeTranslation;
    EXPECT_EQ(COL_LocalBoxOutsideView(&a, &b, &object, &c), 1);
    object.T = {-20, 0, 0};  // beside the view, left
    EXPECT_EQ(COL_LocalBoxOutsideView(&a, &b, &object, &c), 1);
    object.T = {0, 8, 0};  // inside, near the top
    EXPECT_EQ(COL_LocalBoxOutsideView(&a, &b, &object, &c), 0);
}

// ------------------------------------------------------------------ registry and portals

class Portals : public DisplayTest {
protected:
    void SetUp() override {
        DisplayTest::SetUp();
        COL_VolumeRegistry_Reset();
    }
    void TearDown() override {
        COL_VolumeRegistry_Reset();
        for (WOR_tdst_World* w : worlds_) {
            for (OBJ_tdst_GameObject* o : objects_) TAB_PFTableRemove(&w->st_AllWorldObjects, o);
            COL_FreeWorldDrawables(static_cast<COL_tdst_DrawableList*>(w->pst_Volumes));
            OBJ_Free(w->pst_Volumes);
            w->pst_Volumes = nullptr;
            LST_FreeList(&w->st_VisibleList);
            WOR_World_Destroy(w);
        }
        for (LOA_tdst_Handle* h : handles_) {
            h->p_Address = nullptr;
            LOA_ReleaseHandle(h);
        }
        DisplayTest::TearDown();
    }
    // An object with a box of half size h at a point (its volume or portal).
    OBJ_tdst_GameObject* Box(MATH_tdst_Vector at, V h) {
        OBJ_tdst_GameObject* o = Visual(GOBJ_C_Type_Geometry, at);
        o->pst_BV[0] = -h.x, o->pst_BV[1] = -h.y, o->pst_BV[2] = -h.z;
        o->pst_BV[3] = h.x, o->pst_BV[4] = h.y, o->pst_BV[5] = h.z;
        return o;
    }
    // A loaded world of the key (its handle finds it).
    WOR_tdst_World* World(uint32_t key) {
        WOR_tdst_World* w = WOR_World_Create();
        WOR_InitObjectTables(w, 16, 1);
        LOA_tdst_Handle* h = LOA_GetHandleByKey(key);  // held until the test ends
        h->p_Address = w;
        worlds_.push_back(w);
        handles_.push_back(h);
        return w;
    }
    OBJ_tdst_GameObject* In(WOR_tdst_World* w, OBJ_tdst_GameObject* o) {
        TAB_PushPair(&w->st_AllWorldObjects, o, 0);
        LST_InsertSorted(&w->st_VisibleList, o);
        return o;
    }
    static std::vector<uint8_t> Links(int v) {
        const COL_tdst_WorldVolume& vol = COL_gst_VolumeRegistry.ast_Volume[v];
        return {vol.auc_Link, vol.auc_Link + vol.uc_NbLinks};
    }
    std::vector<WOR_tdst_World*> worlds_;
    std::vector<LOA_tdst_Handle*> handles_;
};

TEST_F(Portals, LinksFollowPortalsAndRemovalsTakeTheOwnersEntry) {
    const COL_tdst_VolumeRegistry& r = COL_gst_VolumeRegistry;
    OBJ_tdst_GameObject* a = Box({0, 0, 0}, {1, 1, 1});
    OBJ_tdst_GameObject* b = Box({5, 0, 0}, {1, 1, 1});
    OBJ_tdst_GameObject* p = Box({2, 0, 0}, {1, 1, 1});
    COL_VolumeRegistry_Add(0x10, a);
    COL_VolumeRegistry_Add(0x20, b);
    COL_VolumeRegistry_AddPair(0x10, 0x20, p);
    COL_VolumeRegistry_AddPair(0x20, 0x30, p);
    ASSERT_EQ(r.l_NbVolumes, 2);
    EXPECT_EQ(Links(0), (std::vector<uint8_t>{0}));
    EXPECT_EQ(Links(1), (std::vector<uint8_t>{0, 1}));
    // The entry points into its object.
    EXPECT_EQ(r.ast_Volume[1].pst_BV, b->pst_BV);
    EXPECT_EQ(r.ast_Volume[1].pst_Position, &b->pst_Matrices[0].T);
    // A volume's removal leaves the other links; a portal's rebuilds them.
    COL_VolumeRegistry_Remove(0x10, a);
    ASSERT_EQ(r.l_NbVolumes, 1);
    EXPECT_EQ(Links(0), (std::vector<uint8_t>{0, 1}));
    COL_VolumeRegistry_RemovePair(0x10, 0x20, p);
    ASSERT_EQ(r.l_NbPortals, 1);
    EXPECT_EQ(Links(0), (std::vector<uint8_t>{0}));
    // Two objects registered for one world: each removal takes its own.
    COL_VolumeRegistry_Add(0x20, a);
    COL_VolumeRegistry_Remove(0x20, a);
    ASSERT_EQ(r.l_NbVolumes, 1);
    EXPECT_EQ(r.ast_Volume[0].pst_Owner, b);
    COL_VolumeRegistry_Remove(0x20, p);  // not registered by p: nothing
    EXPECT_EQ(r.l_NbVolumes, 1);
}

TEST_F(Portals, TablesRefuseWhatTheyCannotHold) {
    const COL_tdst_VolumeRegistry& r = COL_gst_VolumeRegistry;
    OBJ_tdst_GameObject* o = Box({0, 0, 0}, {1, 1, 1});
    for (uint32_t i = 0; i < 17; ++i) COL_VolumeRegistry_Add(0x100 + i, o);
    EXPECT_EQ(r.l_NbVolumes, COL_C_MaxVolumes);
    // Volume 0 (key 0x100) named by 12 portals links the first 11.
    for (uint32_t i = 0; i < 65; ++i) COL_VolumeRegistry_AddPair(i < 12 ? 0x100 : 0x200, 0x300 + i, o);
    EXPECT_EQ(r.l_NbPortals, COL_C_MaxPortals);
    EXPECT_EQ(r.ast_Volume[0].uc_NbLinks, COL_C_MaxVolumeLinks);
    EXPECT_EQ(r.ast_Volume[0].auc_Link[10], 10);
}

TEST_F(Portals, CameraInOneVolumeSeesTheNeighbourOnlyThroughAPortalInView) {
    WOR_tdst_World* room = World(0x31000001);
    WOR_tdst_World* next = World(0x31000002);
    // The camera at the origin looking along +z, inside the room's volume.
    COL_VolumeRegistry_Add(0x31000001, Box({0, 0, 0}, {5, 5, 5}));
    COL_VolumeRegistry_Add(0x31000002, Box({0, 0, 20}, {10, 10, 10}));
    // A portal ahead, 2 x 2 wide; another one behind the camera.
    COL_VolumeRegistry_AddPair(0x31000001, 0x31000002, Box({0, 0, 8}, {1, 1, 0.5f}));
    COL_VolumeRegistry_AddPair(0x31000002, 0x31000001, Box({0, 0, -8}, {1, 1, 0.5f}));
    OBJ_tdst_GameObject* mine = In(room, Box({3, 0, 3}, {0.5f, 0.5f, 0.5f}));
    mine->ul_StatusFlags |= COL_C_StatusFlag_Hidden;
    OBJ_tdst_GameObject* through = In(next, Box({0, 0, 20}, {0.5f, 0.5f, 0.5f}));
    OBJ_tdst_GameObject* beside = In(next, Box({10, 0, 20}, {0.5f, 0.5f, 0.5f}));  // in view, not through the portal
    DisplayCamera camera = Perspective();
    COL_SetupFrustum(&camera);
    const V far_left_min = {-19, -1, 19}, far_left_max = {-18, 1, 20};
    ASSERT_EQ(COL_BoxOutsideView(&far_left_min, &far_left_max, nullptr), 0);
    COL_FindCameraVolumes(&camera, room);
    EXPECT_EQ(LOA_GetHandleKey(COL_gst_VolumeRegistry.pst_CurrentRoom), 0x31000001u);
    EXPECT_EQ(mine->ul_StatusFlags & COL_C_StatusFlag_Hidden, 0u);
    EXPECT_EQ(through->ul_StatusFlags & COL_C_StatusFlag_Hidden, 0u);
    EXPECT_NE(beside->ul_StatusFlags & COL_C_StatusFlag_Hidden, 0u);
    // The view volume is the camera's again.
    EXPECT_EQ(COL_BoxOutsideView(&far_left_min, &far_left_max, nullptr), 0);

    // Turned away from the portal: the neighbour is hidden whole.
    camera.st_Matrix.Kz = -1, camera.st_Matrix.Ix = -1;
    camera.st_Matrix.ul_Type |= MATH_Ci_TypeRotation;
    MATH_InvertMatrix(&camera.st_ViewMatrix, &camera.st_Matrix);
    COL_SetupFrustum(&camera);
    COL_FindCameraVolumes(&camera, room);
    EXPECT_NE(through->ul_StatusFlags & COL_C_StatusFlag_Hidden, 0u);

    // Inside both volumes: everything of the visible list shows again and the
    // room is forgotten.
    camera.st_Matrix.T = {0, 0, 4};
    COL_VolumeRegistry_Add(0x31000002, Box({0, 0, 4}, {1, 1, 1}));
    COL_FindCameraVolumes(&camera, next);
    EXPECT_EQ(COL_gst_VolumeRegistry.pst_CurrentRoom, nullptr);
    EXPECT_EQ(through->ul_StatusFlags & COL_C_StatusFlag_Hidden, 0u);
    EXPECT_EQ(beside->ul_StatusFlags & COL_C_StatusFlag_Hidden, 0u);
}

}  // namespace
}  // namespace displaytest
