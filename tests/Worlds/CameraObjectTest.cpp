// View 0 takes the place of the world's camera object, found by its name in
// the object's file, and finds it again after a world load or reinit.

#include "WorldsFixture.h"

#include "Interim/CameraHooks.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstatus.h"
#include "Libraries/ENGine/Sources/WORld/WORworld.h"

namespace worldtest {
namespace {

constexpr uint32_t kCamera = 0x2D000001;
constexpr uint32_t kQuay = 0x2D000002;

using CameraObject = WorldsTest;

TEST_F(CameraObject, ViewZeroFindsItAgainAfterAReinit) {
    GaoDesc camera;
    camera.name = Camera_C_ObjectName;
    GaoDesc quay;
    quay.name = "Quay";
    AddGao(kCamera, camera);
    AddGao(kQuay, quay);
    Open();
    WOR_tdst_World* w = FullWorld();
    OBJ_AddToWorld(w, LoadObject(kQuay), 0);
    Camera_StartFollowingCameraObject(w);
    EXPECT_EQ(w->pst_View[0].pst_Father, nullptr);

    // The camera joins the world: the grown table is looked through.
    OBJ_tdst_GameObject* o = LoadObject(kCamera);
    ASSERT_NE(o, nullptr);
    OBJ_AddToWorld(w, o, 0);
    Camera_StartFollowingCameraObject(w);
    EXPECT_EQ(w->pst_View[0].pst_Father, o);

    // What a reinit of every world does to it: view 0 let go, the load count
    // moved on. The record and its table are the same, and still the camera
    // is found again.
    w->pst_View[0].pst_Father = nullptr;
    ++WOR_gul_LoadCounter;
    Camera_StartFollowingCameraObject(w);
    EXPECT_EQ(w->pst_View[0].pst_Father, o);
    DestroyWithObjects(w);
}

}  // namespace
}  // namespace worldtest
