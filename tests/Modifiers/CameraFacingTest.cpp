/*
 * Applies the face-camera and camera-lock modifiers to objects in front of a fixed camera and
 * checks the matrix each one writes. SetUp places the camera and publishes its display through
 * CurrentDisplay, which must be set before a modifier is applied. The helpers create objects and
 * modifiers and record them in the fixture's lists, from which TearDown removes them. Each test
 * calls pfn_Apply once per setup and compares rows, position and scale with values worked out by
 * hand.
 */
#include <cmath>
#include <cstring>

#include "Libraries/ENGine/Sources/MoDiFier/MDFdraw.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "ModifiersFixture.h"
#include "fixtures/RecordingDriver.h"

namespace mdftest {
namespace {

// Objects oriented by the camera of a display at (0, -10, 0) looking along +y
// (its third row), its first row +x.
class CameraFacing : public ModifiersTest {
protected:
    void SetUp() override {
        ModifiersTest::SetUp();
        CurrentDisplay = display_.get();
        MATH_tdst_Matrix& cam = CurrentDisplay->st_Camera.st_Matrix;
        MATH_SetIdentityMatrix(&cam);
        // The rows stay orthonormal and right-handed: (1, 0, 0) x (0, 0, -1) = (0, 1, 0), the
        // viewing direction.
        cam.Jx = 0, cam.Jy = 0, cam.Jz = -1;
        cam.Kx = 0, cam.Ky = 1, cam.Kz = 0;
        cam.T = {0, -10, 0};
        CurrentDisplay->pst_CurrentGO = nullptr;
    }
    void TearDown() override {
        // Modifiers are deleted before the objects they were created on.
        for (MDF_tdst_Modifier* m : made_) MDF_Delete(m);
        for (OBJ_tdst_GameObject* o : objects_) OBJ_GameObject_Remove(o, 0);
        CurrentDisplay = nullptr;
        ModifiersTest::TearDown();
    }
    OBJ_tdst_GameObject* Object(MATH_tdst_Vector at) {
        OBJ_tdst_GameObject* o = OBJ_GameObject_Create(OBJ_C_IdentityFlag_BaseObject);
        objects_.push_back(o);
        o->pst_Matrices[0].T = at;
        return o;
    }
    MDF_tdst_Modifier* Lock(OBJ_tdst_GameObject* o, uint8_t mode, float distance, OBJ_tdst_GameObject* target) {
        MDF_tdst_Modifier* m = MDF_Create(o, MDF_C_Type_CameraLock, nullptr);
        made_.push_back(m);
        // The cast holds because the modifier was created with the camera-lock type just above.
        auto* d = static_cast<MDF_tdst_CameraLock*>(m->p_Data);
        d->uc_Mode = mode;
        d->f_Distance = distance;
        d->pst_Target = target;
        return m;
    }
    // Reads a row as three consecutive floats from its first component.
    static void ExpectRow(const MATH_tdst_Matrix& m, int r, MATH_tdst_Vector want) {
        const float* row = r == 0 ? &m.Ix : r == 1 ? &m.Jx : &m.Kx;
        EXPECT_NEAR(row[0], want.x, 1e-5f) << "row " << r;
        EXPECT_NEAR(row[1], want.y, 1e-5f) << "row " << r;
        EXPECT_NEAR(row[2], want.z, 1e-5f) << "row " << r;
    }

    testsupport::TestDisplay display_;
    std::vector<MDF_tdst_Modifier*> made_;
    std::vector<OBJ_tdst_GameObject*> objects_;
};

TEST_F(CameraFacing, FaceCameraTurnsAboutTheThirdAxisAndKeepsIt) {
    OBJ_tdst_GameObject* o = Object({10, 0, 0});
    MDF_tdst_Modifier* m = MDF_Create(o, MDF_C_Type_FaceCamera, nullptr);
    made_.push_back(m);
    m->pst_Type->pfn_Apply(m, nullptr);
    const MATH_tdst_Matrix& M = o->pst_Matrices[0];
    // d = (10, 10, 0): the second row points away from the camera in the ground plane.
    const float k = 1.0f / std::sqrt(2.0f);
    // The first row is d crossed with the third: (10, 10, 0) x (0, 0, 1) = (10, -10, 0), scaled to
    // length 1.
    ExpectRow(M, 0, {k, -k, 0});
    ExpectRow(M, 1, {k, k, 0});
    ExpectRow(M, 2, {0, 0, 1});
    // A third axis pointing at the camera leaves a zero first axis.
    OBJ_tdst_GameObject* facing = Object({0, 0, 0});
    MATH_tdst_Matrix& F = facing->pst_Matrices[0];
    // Here d is (0, 10, 0), parallel to the third axis, so the cross product vanishes. The row
    // must come out as zeros, not as the result of a division by zero.
    F.Kx = 0, F.Ky = -1, F.Kz = 0;
    F.Jx = 0, F.Jy = 0, F.Jz = 1;
    m->pst_GO = facing;
    m->pst_Type->pfn_Apply(m, nullptr);
    ExpectRow(F, 0, {0, 0, 0});
    ExpectRow(F, 2, {0, -1, 0});
}

// Seen from distance D, a sphere of radius r shows a circle that lies r x r / D before its centre:
// 25 / 10 = 2.5, hence y = -2.5. The object's own position of (3, 3, 3) is overwritten.
TEST_F(CameraFacing, OutlineModeSitsOnTheTangentCircle) {
    // The camera 10 from the target, a radius of 5.
    OBJ_tdst_GameObject* target = Object({0, 0, 0});
    OBJ_tdst_GameObject* o = Object({3, 3, 3});
    MDF_tdst_Modifier* m = Lock(o, 1, 5.0f, target);
    m->pst_Type->pfn_Apply(m, nullptr);
    const MATH_tdst_Matrix& M = o->pst_Matrices[0];
    EXPECT_NEAR(M.T.x, 0.0f, 1e-5f);
    EXPECT_NEAR(M.T.y, -2.5f, 1e-5f);
    EXPECT_NEAR(M.T.z, 0.0f, 1e-5f);
    EXPECT_NE(M.ul_Type & MATH_Ci_TypeScale, 0u);
    // The circle's radius is 5 x sqrt(1 - 25 / 100) = 4.33013, and the scale is a hundredth of it.
    // The depth axis keeps 1.
    EXPECT_NEAR(M.Sx, 0.0433013f, 1e-5f);
    EXPECT_NEAR(M.Sz, 0.0433013f, 1e-5f);
    EXPECT_EQ(M.Sy, 1.0f);
    ExpectRow(M, 1, {0, 1, 0});  // away from the camera
}

TEST_F(CameraFacing, AwayModeTurnsFromTheTargetAndKeepsPositionAndScale) {
    OBJ_tdst_GameObject* target = Object({0, 0, 0});
    OBJ_tdst_GameObject* o = Object({0, 4, 0});
    // A scale other than 1 would reveal a modifier that resets it.
    o->pst_Matrices[0].Sx = 2.0f;
    MDF_tdst_Modifier* m = Lock(o, 2, 5.0f, target);
    m->pst_Type->pfn_Apply(m, nullptr);
    const MATH_tdst_Matrix& M = o->pst_Matrices[0];
    ExpectRow(M, 1, {0, 1, 0});
    ExpectRow(M, 2, {0, 0, 1});
    ExpectRow(M, 0, {1, 0, 0});
    EXPECT_EQ(M.T.y, 4.0f);
    EXPECT_EQ(M.Sx, 2.0f);
}

TEST_F(CameraFacing, WithoutATargetOrOutsideTheGroupNothingMoves) {
    struct Case {
        uint8_t mode;
        int32_t group_index;
    } cases[] = {{1, -1}, {2, -1}, {1, 3}, {2, 0}, {5, -1}};
    for (const Case& c : cases) {
        OBJ_tdst_GameObject* target = Object({0, 0, 0});
        OBJ_tdst_GameObject* o = Object({1, 2, 3});
        const MATH_tdst_Matrix before = o->pst_Matrices[0];
        // Modes 1 and 2 with index -1 get no target. The others do get one, so there the group
        // index or the unhandled mode 5 is what keeps the object still.
        MDF_tdst_Modifier* m = Lock(o, c.mode, 5.0f, c.group_index == -1 && c.mode != 5 ? nullptr : target);
        static_cast<MDF_tdst_CameraLock*>(m->p_Data)->l_GroupIndex = c.group_index;
        m->pst_Type->pfn_Apply(m, nullptr);
        // Comparing the raw bytes also catches a change to the type flags or the scale.
        EXPECT_EQ(std::memcmp(&before, &o->pst_Matrices[0], sizeof before), 0) << int(c.mode) << " " << c.group_index;
    }
}

TEST_F(CameraFacing, FrontModeGluesTheObjectBeforeTheCamera) {
    OBJ_tdst_GameObject* o = Object({0, 0, 0});
    MDF_tdst_Modifier* m = Lock(o, 0, 4.0f, nullptr);
    m->pst_Type->pfn_Apply(m, nullptr);
    const MATH_tdst_Matrix& M = o->pst_Matrices[0];
    // The camera's y plus the distance: -10 + 4 = -6. This mode needs no target, and the object's
    // second row points back at the camera.
    EXPECT_NEAR(M.T.y, -6.0f, 1e-5f);
    ExpectRow(M, 0, {1, 0, 0});
    ExpectRow(M, 1, {0, -1, 0});
    ExpectRow(M, 2, {0, 0, 1});
    EXPECT_NE(M.ul_Type & MATH_Ci_TypeScale, 0u);
    EXPECT_EQ(M.Sy, 1.0f);
    // An object without extents keeps a scale of 1 on those rows.
    EXPECT_EQ(M.Sx, 1.0f);
    EXPECT_EQ(M.Sz, 1.0f);
}

}  // namespace
}  // namespace mdftest
