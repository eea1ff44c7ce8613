// The matrix stack, the screen fit and the camera conversions.

#include <cmath>

#include "Display/DisplayFixture.h"

namespace displaytest {
namespace {

// The identity comes first because it would overwrite T, and ul_Type is set by hand since writing
// T doesn't change it.
MATH_tdst_Matrix Translation(float x, float y, float z) {
    MATH_tdst_Matrix m;
    MATH_SetIdentityMatrix(&m);
    m.T = {x, y, z};
    m.ul_Type = MATH_Ci_TypeTranslation;
    return m;
}

// The base takes entry 0 and the pushes entries 1 to 14, so the deepest matrix is at index 14
// although Create returns 16.
TEST(MatrixStack, FourteenPushesFitTheFifteenthIsRefused) {
    DSP_tdst_MatrixStack stack;
    ASSERT_EQ(DSP_MatrixStack_Create(&stack), 16u);
    const MATH_tdst_Matrix step = Translation(1, 0, 0);
    // Each push combines its matrix with the current top, so x grows by 1 a time and reaches 14.
    for (uint32_t i = 1; i <= 14; ++i) EXPECT_EQ(DSP_MatrixStack_Push(&stack, &step), i);
    const MATH_tdst_Matrix top = *stack.pst_Top;
    EXPECT_FLOAT_EQ(top.T.x, 14.0f);
    // A refused push returns 0 and leaves the depth and the top as they were, so a caller has to
    // look at the result before it drops.
    EXPECT_EQ(DSP_MatrixStack_Push(&stack, &step), 0u);
    EXPECT_EQ(stack.uw_Depth, 14);
    EXPECT_EQ(stack.pst_Top, &stack.ast_Matrix[14]);
    EXPECT_FLOAT_EQ(stack.pst_Top->T.x, 14.0f);
    // A closed stack refuses every push and ignores Init.
    DSP_MatrixStack_Close(&stack);
    DSP_MatrixStack_Init(&stack, nullptr);
    EXPECT_EQ(stack.uw_Depth, 14);
    EXPECT_EQ(DSP_MatrixStack_Push(&stack, &step), 0u);
}

TEST(MatrixStack, PushAppliesTheObjectBeforeTheBaseAndDropsBack) {
    DSP_tdst_MatrixStack stack;
    DSP_MatrixStack_Create(&stack);
    // On a bare base there is nothing to drop: the result is 0 and the top stays at entry 0.
    EXPECT_EQ(DSP_MatrixStack_Drop(&stack), 0u);
    EXPECT_EQ(stack.pst_Top, &stack.ast_Matrix[0]);
    // Base: a quarter turn about z; object: a move along x. The object's
    // point (0,0,0) goes to (1,0,0), then the turn takes it to (0,1,0).
    MATH_tdst_Matrix turn;
    MATH_SetIdentityMatrix(&turn);
    MATH_MakeRotationMatrixZ(&turn, 1.5707964f, 1);
    DSP_MatrixStack_Init(&stack, &turn);
    const MATH_tdst_Matrix move = Translation(1, 0, 0);
    ASSERT_EQ(DSP_MatrixStack_Push(&stack, &move), 1u);
    // The absolute values let the turn go either way round. The x check below settles the order:
    // with the base applied first the origin would end at (1, 0, 0) and x would be 1.
    EXPECT_NEAR(std::fabs(stack.pst_Top->T.x) + std::fabs(stack.pst_Top->T.y), 1.0f, 1e-5f);
    EXPECT_NEAR(stack.pst_Top->T.x, 0.0f, 1e-5f);
    EXPECT_FLOAT_EQ(stack.pst_Top->w, 1.0f);
    // Suspend shows the base, Resume puts the pushed one back.
    DSP_MatrixStack_Suspend(&stack);
    EXPECT_EQ(stack.pst_Top, &stack.ast_Matrix[0]);
    DSP_MatrixStack_Resume(&stack);
    EXPECT_EQ(stack.pst_Top, &stack.ast_Matrix[1]);
    EXPECT_EQ(DSP_MatrixStack_Drop(&stack), 1u);
    EXPECT_EQ(stack.pst_Top, &stack.ast_Matrix[0]);
}

// The inputs come first, then the fitted size, the focal lengths and the centre that the set-up
// should leave in the camera.
struct FitCase {
    const char* what;
    uint32_t flags;
    int32_t aspect_index;
    bool perspective;
    float scale;
    int32_t w, h;
    float width, height, focal_x, focal_y, centre_x, centre_y;
};

TEST(ScreenFit, Table) {
    MATH_InitModule();
    // The tangent of half a right angle, about 1, so a focal length is about half the fitted side.
    // On 800 x 600 that makes 400 across and 300 / 0.75 = 400 down, equal scales on both axes.
    const float t = std::tan(1.5707964f / 2.0f);
    // Fitting inside 1000 x 600 gives 600 / 0.75 = 800 across, centred at 500. Covering 800 x 700
    // needs 700 / 0.75 = 933.3, and the fitted width is 932, an even number. Index 3 works with
    // 0.5625, as 800 x 0.5625 = 450.
    const FitCase cases[] = {
        {"defaults on 800 x 600", 0, 2, true, 1.0f, 800, 600, 800, 600, 400 / t, 300 / (0.75f * t), 400, 300},
        {"viewport scale 0: nothing fitted", 0, 2, true, 0.0f, 800, 600, 800, 600, 0, 0, 400, 300},
        {"fit inside a wide window", 1, 2, true, 1.0f, 1000, 600, 800, 600, 400 / t, 300 / (0.75f * t), 500, 300},
        {"cover a tall window", 2, 2, true, 1.0f, 800, 700, 932, 700, 466 / t, 350 / (0.75f * t), 400, 350},
        {"width from height", 4, 3, true, 1.0f, 800, 450, 800, 450, 0.5625f * 400 / t, 225 / t, 400, 225},
        {"index 7 uses the fallback 1.0", 1, 7, true, 1.0f, 800, 600, 600, 600, 300 / t, 300 / t, 400, 300},
        {"index 0 uses the fallback 1.0", 1, 0, true, 1.0f, 800, 600, 600, 600, 300 / t, 300 / t, 400, 300},
        {"orthographic ignores the index", 1, 3, false, 1.0f, 800, 600, 600, 600, 30, 30, 400, 300},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.what);
        DSP_tdst_ScreenFit fit;
        DSP_ScreenFitInit(&fit);
        fit.ul_Flags = c.flags;
        fit.l_AspectIndex = c.aspect_index;
        DisplayCamera cam;
        DSP_CameraInit(&cam);
        // Clearing the flags makes the camera orthographic, and its focal lengths no longer depend
        // on t.
        if (!c.perspective) cam.ul_Flags = 0;
        cam.f_ViewportScaleX = cam.f_ViewportScaleY = c.scale;
        DSP_CameraSetupScreen(&fit, &cam, c.w, c.h);
        EXPECT_FLOAT_EQ(cam.f_Width, c.width);
        EXPECT_FLOAT_EQ(cam.f_Height, c.height);
        EXPECT_NEAR(cam.f_FocalX, c.focal_x, 1e-3f);
        EXPECT_NEAR(cam.f_FocalY, c.focal_y, 1e-3f);
        EXPECT_FLOAT_EQ(cam.f_CenterX, c.centre_x);
        EXPECT_FLOAT_EQ(cam.f_CenterY, c.centre_y);
    }
}

TEST(Camera, SidePlanesAndTheViewMatrix) {
    MATH_InitModule();
    DisplayCamera cam;
    DSP_CameraInit(&cam);
    // The side planes of the default camera lean 45 degrees, so both parts of each normal have the
    // size of the square root of one half.
    const float s = std::sqrt(0.5f);
    EXPECT_NEAR(cam.ast_Planes[0].y, s, 1e-3f);
    EXPECT_NEAR(cam.ast_Planes[1].y, -s, 1e-3f);
    EXPECT_NEAR(cam.ast_Planes[2].x, -s, 1e-3f);
    EXPECT_NEAR(cam.ast_Planes[3].z, s, 1e-3f);
    cam.ul_Flags = 0;
    // The planes are stored, so a change of flags shows once they are computed again. Without
    // perspective the sides run parallel and the normal of plane 3 lies along x.
    DSP_CameraComputeFrustum(&cam);
    EXPECT_FLOAT_EQ(cam.ast_Planes[3].x, 1.0f);
    EXPECT_FLOAT_EQ(cam.ast_Planes[3].z, 0.0f);

    // The view matrix undoes the camera matrix.
    DSP_CameraComputeView(&cam);
    EXPECT_EQ(cam.st_ViewMatrix.ul_Type, 6u);
    const MATH_tdst_Vector p = {3, -7, 5};
    MATH_tdst_Vector world, back;
    MATH_TransformVertex(&world, &cam.st_Matrix, &p);
    MATH_TransformVertex(&back, &cam.st_ViewMatrix, &world);
    EXPECT_NEAR(back.x, p.x, 1e-4f);
    EXPECT_NEAR(back.y, p.y, 1e-4f);
    EXPECT_NEAR(back.z, p.z, 1e-4f);
}

TEST(Camera, FromAnObjectMatrixLooksAlongItsY) {
    MATH_tdst_Matrix object;
    MATH_SetIdentityMatrix(&object);
    object.T = {1, 2, 3};
    object.ul_Type = MATH_Ci_TypeTranslation;
    DisplayCamera cam;
    DSP_CameraInit(&cam);
    DSP_CameraSetFromMatrix(&cam, &object);
    EXPECT_FLOAT_EQ(cam.st_Matrix.Ix, -1.0f);
    EXPECT_FLOAT_EQ(cam.st_Matrix.Jz, -1.0f);
    EXPECT_FLOAT_EQ(cam.st_Matrix.Ky, -1.0f);
    EXPECT_FLOAT_EQ(cam.st_Matrix.T.z, 3.0f);
    EXPECT_NE(cam.st_Matrix.ul_Type & MATH_Ci_TypeTranslation, 0u);
}

TEST(Camera, ScreenPointsBackToCameraAndWorld) {
    DisplayCamera cam;
    DSP_CameraInit(&cam);
    cam.f_FocalX = cam.f_FocalY = 400.0f;
    cam.f_CenterX = 400.0f;
    cam.f_CenterY = 300.0f;
    cam.l_ViewportX = 10;
    cam.l_ViewportY = 20;
    const MATH_tdst_Vector screen = {600, 100, 2};
    MATH_tdst_Vector out;
    // x is (600 - 400) / 400 x 2 = 1. y is (300 - 100) / 400 x 2 = 1, turned over because screen y
    // grows downwards. The viewport's corner is left out.
    DSP_CameraUnprojectXY(&cam, &out, &screen);
    EXPECT_FLOAT_EQ(out.x, 1.0f);
    EXPECT_FLOAT_EQ(out.y, 1.0f);
    EXPECT_FLOAT_EQ(out.z, 2.0f);
    // Here the corner is added first: (610 - 400) / 400 x 2 = 1.05 and (300 - 120) / 400 x 2 =
    // 0.9.
    DSP_CameraUnproject(&cam, &out, &screen);
    EXPECT_FLOAT_EQ(out.x, 1.05f);
    EXPECT_FLOAT_EQ(out.y, 0.9f);
    // Screen to world: (x, y) to camera space, then the camera matrix. The
    // default camera's rows are (1,0,0), (0,0,-1), (0,1,0) at (0,-20,2).
    DSP_CameraScreenToWorld(&cam, &out, &screen);
    // The camera point is (1, -1, 2): y isn't turned over here, and the viewport's corner isn't
    // added, or x would be 1.05. The camera's second row points down, so -1 raises z from 2 to 3.
    EXPECT_NEAR(out.x, 1.0f, 1e-5f);
    EXPECT_NEAR(out.y, -20.0f + 2.0f, 1e-5f);
    EXPECT_NEAR(out.z, 2.0f - (-1.0f), 1e-5f);
}

TEST(MathCopy, RotationCopiesAndTypeBits) {
    MATH_tdst_Matrix src;
    MATH_SetIdentityMatrix(&src);
    MATH_MakeRotationMatrixZ(&src, 0.5f, 1);
    src.Sx = 2.0f;
    src.T = {4, 5, 6};
    src.ul_Type = MATH_Ci_TypeRotation | MATH_Ci_TypeTranslation | MATH_Ci_TypeScale;
    MATH_tdst_Matrix a;
    MATH_SetIdentityMatrix(&a);
    a.T = {1, 1, 1};
    a.Sx = 3.0f;
    a.ul_Type = MATH_Ci_TypeTranslation;
    MATH_CopyRotation(&a, &src);
    EXPECT_FLOAT_EQ(a.Ix, src.Ix);
    EXPECT_FLOAT_EQ(a.Jx, src.Jx);
    EXPECT_FLOAT_EQ(a.Sx, 3.0f);  // scale factors are not copied
    EXPECT_FLOAT_EQ(a.T.x, 1.0f);
    // The rotation bit joins the bits already there, and the source's scale bit doesn't come
    // along, matching the scale that was kept.
    EXPECT_EQ(a.ul_Type, MATH_Ci_TypeTranslation | MATH_Ci_TypeRotation);

    MATH_tdst_Matrix b = a;
    // Unlike the copy above, this one replaces the type and clears the rest: the scale goes from 3
    // to 0, not to the source's 2, and the translation is lost.
    MATH_CopyRotationScaleFlags(&b, &src);
    EXPECT_FLOAT_EQ(b.Iy, src.Iy);
    EXPECT_FLOAT_EQ(b.Sx, 0.0f);
    EXPECT_FLOAT_EQ(b.T.x, 0.0f);
    EXPECT_EQ(b.ul_Type, MATH_Ci_TypeRotation);
    EXPECT_NEAR(MATH_fTan(0.5f), std::tan(0.5f), 1e-6f);
}

}  // namespace
}  // namespace displaytest
