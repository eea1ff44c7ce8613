/*
 * Keeps the stack of composed matrices and turns camera settings into what drawing needs: view
 * matrix, side planes, viewport and focal lengths. DSP_CameraSetupScreen has to run before the
 * screen-to-space functions, because they divide by the focal lengths and subtract the centre it
 * computes. The view matrix is meant to become the base of the stack, so that each pushed object
 * matrix ends in camera space. Camera space has z as depth; in the default camera its y axis
 * points down in the world.
 */
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"

#include <algorithm>

#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"

namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr float kDefaultFar = 500000.0f;
constexpr float kDefaultOrthoSize = 10.0f;

}  // namespace

// ------------------------------------------------------------------ matrix stack

uint32_t DSP_MatrixStack_Create(DSP_tdst_MatrixStack* stack) {
    if (!stack) return 0;
    stack->uw_Capacity = DSP_C_MatrixStackCapacity;
    MATH_SetIdentityMatrix(&stack->ast_Matrix[0]);
    stack->uw_Depth = 0;
    stack->uw_SavedDepth = 0;
    stack->pst_Top = &stack->ast_Matrix[0];
    return DSP_C_MatrixStackCapacity;
}

void DSP_MatrixStack_Close(DSP_tdst_MatrixStack* stack) { stack->uw_Capacity = 0; }

// The base is a copy, so a later change of the caller's matrix does not reach the stack until the
// next call.
void DSP_MatrixStack_Init(DSP_tdst_MatrixStack* stack, const MATH_tdst_Matrix* matrix) {
    if (!stack->uw_Capacity) return;
    if (matrix) {
        MATH_CopyMatrix(&stack->ast_Matrix[0], matrix);
    } else {
        MATH_SetIdentityMatrix(&stack->ast_Matrix[0]);
    }
    stack->uw_Depth = 0;
    stack->pst_Top = &stack->ast_Matrix[0];
}

uint32_t DSP_MatrixStack_Push(DSP_tdst_MatrixStack* stack, const MATH_tdst_Matrix* matrix) {
    // One entry is kept free, so 14 matrices fit above the base; a closed
    // stack refuses everything.
    if (stack->uw_Depth + 2 >= stack->uw_Capacity) return 0;
    // From depth 13 the test gives 15 < 16, entry 14 is filled and 14 is returned; from depth 14
    // it gives 16 and the push is refused. A refused push leaves the top alone, so it must not be
    // paired with a drop, which would remove the parent's matrix.
    MATH_tdst_Matrix* top = &stack->ast_Matrix[stack->uw_Depth + 1];
    MATH_MulMatrixMatrix(top, matrix, stack->pst_Top);
    top->w = 1.0f;
    stack->pst_Top = top;
    return ++stack->uw_Depth;
}

uint32_t DSP_MatrixStack_Drop(DSP_tdst_MatrixStack* stack) {
    // The base is not dropped, so pst_Top stays valid even after one drop too many.
    if (!stack->uw_Depth) return 0;
    const uint32_t old = stack->uw_Depth--;
    stack->pst_Top = &stack->ast_Matrix[stack->uw_Depth];
    return old;
}

void DSP_MatrixStack_Suspend(DSP_tdst_MatrixStack* stack) {
    // There is one saved depth, so suspends do not nest: a second one would save 0. The suspended
    // entries stay in place, and a push before the resume would overwrite them from entry 1 up.
    stack->uw_SavedDepth = stack->uw_Depth;
    stack->uw_Depth = 0;
    stack->pst_Top = &stack->ast_Matrix[0];
}

void DSP_MatrixStack_Resume(DSP_tdst_MatrixStack* stack) {
    stack->uw_Depth = stack->uw_SavedDepth;
    stack->pst_Top = &stack->ast_Matrix[stack->uw_Depth];
}

// ------------------------------------------------------------------ camera

const float DSP_gaf_AspectTable[7] = {1.0f, 1.0f, 0.75f, 0.5625f, 0.875f, 0.81f, 0.7f};

void DSP_ScreenFitInit(DSP_tdst_ScreenFit* fit) {
    *fit = {};
    fit->f_PixelFactor = 1.0f;
    fit->f_FallbackAspect = 1.0f;
    // Index 2 selects 0.75, which makes a picture 800 wide 600 high.
    fit->l_AspectIndex = 2;
}

void DSP_CameraInit(DisplayCamera* camera) {
    *camera = {};
    camera->ul_Flags = DSP_C_CameraFlag_Perspective;
    camera->f_Near = 1.0f;
    camera->f_Far = kDefaultFar;
    camera->f_FieldOfView = kHalfPi;
    camera->f_PixelAspect = 1.0f;
    // Half of the default angle is 45 degrees, so both focal lengths start at about 1.
    // DSP_CameraSetupScreen replaces them with values in pixels.
    camera->f_FocalX = camera->f_FocalY = 1.0f / MATH_fTan(kHalfPi / 2.0f);
    camera->f_OrthoSize = kDefaultOrthoSize;
    camera->f_OrthoScale = 1.0f;

    MATH_tdst_Matrix& m = camera->st_Matrix;
    m = {};
    // Camera x is world x, camera y is world -z and depth is world y. The camera stands 20 units
    // back along y and 2 up, looking along +y.
    m.Ix = 1.0f;
    m.Jz = -1.0f;
    m.Ky = 1.0f;
    m.T = {0.0f, -20.0f, 2.0f};
    m.w = 1.0f;
    m.ul_Type = MATH_Ci_TypeTranslation | MATH_Ci_TypeRotation;
    MATH_SetIdentityMatrix(&camera->st_ViewMatrix);
    MATH_SetIdentityMatrix(&camera->st_ThirdMatrix);
    DSP_CameraComputeFrustum(camera);
}

void DSP_CameraComputeView(DisplayCamera* camera) {
    MATH_tdst_Matrix& view = camera->st_ViewMatrix;
    // The transpose is the inverse only for a pure rotation, so the camera matrix must carry no
    // scale. The negated position is then rotated into camera axes: for the default camera at (0,
    // -20, 2) the translation becomes (0, 2, 20), so the world's origin lies 20 ahead and 2 below.
    MATH_Transpose33Matrix(&view, &camera->st_Matrix);
    view.Sx = view.Sy = view.Sz = 0.0f;
    view.ul_Type = MATH_Ci_TypeTranslation | MATH_Ci_TypeRotation;
    const MATH_tdst_Vector back = {-camera->st_Matrix.T.x, -camera->st_Matrix.T.y, -camera->st_Matrix.T.z};
    MATH_tdst_Vector t;
    MATH_TransformVector(&t, &view, &back);
    view.T = t;
    view.w = 1.0f;
}

void DSP_CameraComputeFrustum(DisplayCamera* camera) {
    MATH_tdst_Vector* p = camera->ast_Planes;
    if (camera->ul_Flags & DSP_C_CameraFlag_Perspective) {
        // The normals point inwards and the planes pass through the camera, so a point is inside
        // when its dot product with each is not negative. At 90 degrees, (0, -3, 2) gives about
        // 0.707 * (-3 + 2) with the first plane and is outside. The same angle serves both
        // directions; the aspect plays no part.
        const float a = camera->f_FieldOfView / 2.0f;
        const float c = MATH_fFastCos(a), s = MATH_fFastSin(a);
        p[0] = {0.0f, c, s};
        p[1] = {0.0f, -c, s};
        p[2] = {-c, 0.0f, s};
        p[3] = {c, 0.0f, s};
    } else {
        p[0] = {0.0f, 1.0f, 0.0f};
        p[1] = {0.0f, -1.0f, 0.0f};
        p[2] = {-1.0f, 0.0f, 0.0f};
        p[3] = {1.0f, 0.0f, 0.0f};
    }
}

void DSP_CameraSetupScreen(const DSP_tdst_ScreenFit* fit, DisplayCamera* camera, int32_t width, int32_t height) {
    const bool perspective = camera->ul_Flags & DSP_C_CameraFlag_Perspective;
    float aspect = DSP_gaf_AspectTable[1];
    if (perspective) {
        const int32_t i = fit->l_AspectIndex;
        aspect = i >= 1 && i <= 6 ? DSP_gaf_AspectTable[i] : fit->f_FallbackAspect;
    }
    // Height over width of the fitted picture; it must not be 0, as some branches below divide by
    // it.
    const float ratio = fit->f_PixelFactor * camera->f_PixelAspect * aspect;
    const uint32_t flags = fit->ul_Flags;

    int32_t fitted_w, fitted_h;
    // One side is taken from the window and the other follows from the ratio. For 1280 x 600 and
    // 0.75 the height becomes 960: the inside fit turns this into 800 x 600, while the cover fit
    // keeps 1280 x 960.
    if (!(flags & DSP_C_FitWidthFromHeight)) {
        fitted_w = width;
        fitted_h = static_cast<int32_t>(static_cast<float>(width) * ratio);
        if (((flags & DSP_C_FitInside) && fitted_h > height) || ((flags & DSP_C_FitCover) && fitted_h < height)) {
            fitted_h = height;
            fitted_w = static_cast<int32_t>(static_cast<float>(height) / ratio);
        }
    } else {
        fitted_w = static_cast<int32_t>(static_cast<float>(height) / ratio);
        fitted_h = height;
        if (((flags & DSP_C_FitInside) && fitted_w > width) || ((flags & DSP_C_FitCover) && fitted_w < width)) {
            fitted_w = width;
            fitted_h = static_cast<int32_t>(static_cast<float>(width) * ratio);
        }
    }

    // Halving in whole pixels makes the fitted viewport size even: 801 becomes 800.
    const int32_t hw = static_cast<int32_t>(static_cast<float>(fitted_w) * camera->f_ViewportScaleX) / 2;
    const int32_t hh = static_cast<int32_t>(static_cast<float>(fitted_h) * camera->f_ViewportScaleY) / 2;
    if (flags & (DSP_C_FitInside | DSP_C_FitCover)) {
        camera->f_Width = static_cast<float>(2 * hw);
        camera->f_Height = static_cast<float>(2 * hh);
    } else {
        camera->f_Width = static_cast<float>(width);
        camera->f_Height = static_cast<float>(height);
    }

    // The half extent seen at depth 1, or at any depth without perspective. With 90 degrees, a
    // picture of 800 x 600 and aspect 0.75, both focal lengths come out as 400, since 300 / 0.75
    // is 400 too.
    const float t = perspective ? MATH_fTan(camera->f_FieldOfView / 2.0f) : camera->f_OrthoScale * camera->f_OrthoSize;
    if (!(flags & DSP_C_FitWidthFromHeight)) {
        camera->f_FocalX = static_cast<float>(hw) / t;
        camera->f_FocalY = static_cast<float>(hh) / (aspect * t);
    } else {
        camera->f_FocalX = aspect * static_cast<float>(hw) / t;
        camera->f_FocalY = static_cast<float>(hh) / t;
    }
    // The centre is that of the window, not of the fitted picture.
    camera->f_CenterX = static_cast<float>(width / 2);
    camera->f_CenterY = static_cast<float>(height / 2);
}

void DSP_CameraAxesFromObjectMatrix(MATH_tdst_Matrix* out, const MATH_tdst_Matrix* object) {
    MATH_CopyRotationScaleFlags(out, object);
    out->T = object->T;
    out->w = 1.0f;
    out->ul_Type |= MATH_Ci_TypeTranslation;
    // The rows are read before any is written, because they are replaced in place by -I, -K and
    // -J. Three sign changes and one swap keep the handedness.
    const MATH_tdst_Vector i = MATH_GetRowI(out), j = MATH_GetRowJ(out), k = MATH_GetRowK(out);
    const MATH_tdst_Vector ni = {-i.x, -i.y, -i.z}, nj = {-k.x, -k.y, -k.z}, nk = {-j.x, -j.y, -j.z};
    MATH_SetRowI(out, &ni);
    MATH_SetRowJ(out, &nj);
    MATH_SetRowK(out, &nk);
    MATH_ComputeMatrixType(out);
}

void DSP_CameraSetFromMatrix(DisplayCamera* camera, const MATH_tdst_Matrix* object) {
    MATH_tdst_Matrix m;
    DSP_CameraAxesFromObjectMatrix(&m, object);
    camera->st_Matrix = m;
}

void DSP_CameraScreenToWorld(const DisplayCamera* camera, MATH_tdst_Vector* out, const MATH_tdst_Vector* screen) {
    MATH_tdst_Vector c;
    // Undoes the projection: with centre 400 and focal length 400, screen x 600 at depth 10 gives
    // 200 * 10 / 400 = 5. Without perspective depth does not scale x and y.
    if (camera->ul_Flags & DSP_C_CameraFlag_Perspective) {
        c.x = (screen->x - camera->f_CenterX) * screen->z / camera->f_FocalX;
        c.y = (screen->y - camera->f_CenterY) * screen->z / camera->f_FocalY;
    } else {
        c.x = (screen->x - camera->f_CenterX) / camera->f_FocalX;
        c.y = (screen->y - camera->f_CenterY) / camera->f_FocalY;
    }
    c.z = screen->z;
    MATH_TransformVertex(out, &camera->st_Matrix, &c);
}

void DSP_CameraUnprojectXY(const DisplayCamera* camera, MATH_tdst_Vector* out, const MATH_tdst_Vector* screen) {
    const float z = screen->z;
    // Here y grows upwards, opposite to DSP_CameraScreenToWorld: with centre 300 and focal length
    // 400, screen y 200 at depth 10 gives +2.5, not -2.5.
    if (camera->ul_Flags & DSP_C_CameraFlag_Perspective) {
        *out = {(screen->x - camera->f_CenterX) * z / camera->f_FocalX,
                (camera->f_CenterY - screen->y) * z / camera->f_FocalY, z};
    } else {
        *out = {(screen->x - camera->f_CenterX) / camera->f_FocalX, (camera->f_CenterY - screen->y) / camera->f_FocalY,
                z};
    }
}

void DSP_CameraUnproject(const DisplayCamera* camera, MATH_tdst_Vector* out, const MATH_tdst_Vector* screen) {
    // Works on a copy, so the caller's point is not shifted.
    MATH_tdst_Vector s = *screen;
    if (camera->ul_Flags & DSP_C_CameraFlag_Perspective) {
        s.x += static_cast<float>(camera->l_ViewportX);
        s.y += static_cast<float>(camera->l_ViewportY);
    }
    DSP_CameraUnprojectXY(camera, out, &s);
}
