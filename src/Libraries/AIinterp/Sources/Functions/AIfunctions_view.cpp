// The world-view functions 12500-12518.

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"

#include "Libraries/AIinterp/Sources/Events/EVEinit.h"
#include "Libraries/AIinterp/Sources/Events/EVEplay.h"
#include "Libraries/AIinterp/Sources/Functions/AIargs.h"
#include "Libraries/ENGine/Sources/COLlision/COLview.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORupdate.h"
#include "Libraries/ENGine/Sources/WORld/WORworld.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"

namespace {

// 2 to the power 31, which a float holds exactly, so the equality tests in VIEWScreenProject_C are
// reliable.
constexpr float kBehind = 2147483648.0f;

// The callback is optional: VIEWRemove sets it to null on a view it switches off.
void RunCallback(WOR_tdst_View* v) {
    if (v->pfn_Callback) v->pfn_Callback(v);
}

}  // namespace

// The result points into the world's own view array and is not owned by the caller. With two
// views, 0 and 1 are accepted, while -1 and 2 give null.
WOR_tdst_View* AI_ViewOfIndex(int32_t index) {
    WOR_tdst_World* w = WOR_gpst_CurrentWorld;
    if (!w || !w->pst_View || index < 0 || static_cast<uint32_t>(index) >= w->ul_NbViews) return nullptr;
    return &w->pst_View[index];
}

// ------------------------------------------------------------------ direct bodies
OBJ_tdst_GameObject* AI_EvalFunc_VIEWCameraGet_C(int32_t index) {
    // The reset comes before the lookup, so it happens for a bad index too.
    AI_ResetTarget();
    const WOR_tdst_View* v = AI_ViewOfIndex(index);
    return v ? v->pst_Father : nullptr;
}

// Stores the value in the view first, then carries it to the display's camera and its driver, so
// that both agree at once.
void AI_EvalFunc_VIEWFovSet_C(int32_t index, float fov) {
    AI_ResetTarget();
    WOR_tdst_View* v = AI_ViewOfIndex(index);
    // An unchanged value ends here: neither the callback nor the display is touched.
    if (!v || v->f_FieldOfView == fov) return;
    v->f_FieldOfView = fov;
    // Runs with the new value already stored and before pst_Display is read, so a display the
    // callback might set is the one used below.
    RunCallback(v);
    DisplayRecord* d = v->pst_Display;
    if (!d) return;
    d->st_Camera.f_FieldOfView = fov;
    // The screen fit is computed from the camera, so the camera's field of view has to be written
    // first.
    DSP_CameraSetupScreen(&d->st_ScreenFit, &d->st_Camera, d->l_Width, d->l_Height);
    // This display stays the current one after the return.
    CurrentDisplay = d;
    if (d->st_Driver.pfn_SetCamera) d->st_Driver.pfn_SetCamera(&d->st_Camera);
}

void AI_EvalFunc_VIEWFovBlendSet_C(int32_t index, float a, float b) {
    // Outside a running event, or in one with no frames, the end value applies directly.
    float fov = b;
    // Played from an event: the value goes from a to b over the event.
    const EVE_Event* e = ENG_gb_EventTracksRunning ? EVE_gpst_Context->pst_CurrentEvent : nullptr;
    // The frame count becomes a divisor below, so zero must be kept out.
    if (e && e->uw_NumFrames) {
        // Frames count as sixtieths of a second. With a = 1, b = 2, 120 frames and 0.5 s spent,
        // the share is 0.5 / 2 = 0.25 and the result 1.25. The share is not clamped, so a time
        // beyond the event's length goes past b.
        fov = a + EVE_gpst_Context->f_TimeSpent / (static_cast<float>(e->uw_NumFrames) / 60.0f) * (b - a);
    }
    AI_EvalFunc_VIEWFovSet_C(index, fov);
}

float AI_EvalFunc_VIEWFovGet_C(int32_t index) {
    AI_ResetTarget();
    const WOR_tdst_View* v = AI_ViewOfIndex(index);
    return v ? v->f_FieldOfView : 0.0f;
}

// Elements 0 and 1 of af_Viewport are the position and 2 and 3 the size, so the size is passed
// back unchanged.
void AI_EvalFunc_VIEWViewportPosSet_C(int32_t index, const MATH_tdst_Vector* position) {
    AI_ResetTarget();
    if (WOR_tdst_View* v = AI_ViewOfIndex(index)) {
        WOR_SetViewRect(v, position->x, position->y, v->af_Viewport[2], v->af_Viewport[3]);
    }
}

void AI_EvalFunc_VIEWViewportSizeSet_C(int32_t index, const MATH_tdst_Vector* size) {
    AI_ResetTarget();
    if (WOR_tdst_View* v = AI_ViewOfIndex(index)) {
        WOR_SetViewRect(v, v->af_Viewport[0], v->af_Viewport[1], size->x, size->y);
    }
}

// The result is zeroed before the point is read, so point and out must be different vectors.
void AI_EvalFunc_VIEWScreenProject_C(int32_t index, const MATH_tdst_Vector* point, MATH_tdst_Vector* out) {
    AI_ResetTarget();
    *out = {0.0f, 0.0f, 0.0f};
    const WOR_tdst_View* v = AI_ViewOfIndex(index);
    const DisplayRecord* d = v ? v->pst_Display : nullptr;
    if (!d) return;
    const DisplayCamera& c = d->st_Camera;
    MATH_tdst_Vector s;
    MTL_ProjectPoints(&s, point, 1, &c);
    // Either coordinate holding the marker is enough to treat the point as behind the camera.
    if (s.x == kBehind || s.y == kBehind) {
        *out = {kBehind, kBehind, kBehind};
        return;
    }
    // The projection's third value is the reciprocal of the depth; the
    // depth itself is given, so that unprojecting the result comes back.
    MATH_tdst_Vector in_camera;
    // Only z of this transform is used. For x, a centre of 320, a width of 640 and s.x = 480 give
    // 160 / 640 + 0.5 = 0.75.
    MATH_TransformVertex(&in_camera, &c.st_ViewMatrix, point);
    *out = {(s.x - c.f_CenterX) / c.f_Width + 0.5f, (c.f_CenterY - s.y) / c.f_Height + 0.5f, in_camera.z};
}

// Undoes VIEWScreenProject_C step by step; here too, screen and out must not be the same vector.
void AI_EvalFunc_VIEWScreenUnproject_C(int32_t index, const MATH_tdst_Vector* screen, MATH_tdst_Vector* out) {
    AI_ResetTarget();
    *out = {0.0f, 0.0f, 0.0f};
    const WOR_tdst_View* v = AI_ViewOfIndex(index);
    const DisplayRecord* d = v ? v->pst_Display : nullptr;
    if (!d) return;
    const DisplayCamera& c = d->st_Camera;
    // With the same centre and width, 0.75 gives 0.25 * 640 + 320 = 480 again. The depth passes
    // through unchanged.
    const MATH_tdst_Vector pixels = {(screen->x - 0.5f) * c.f_Width + c.f_CenterX,
                                     c.f_CenterY - (screen->y - 0.5f) * c.f_Height, screen->z};
    MATH_tdst_Vector in_camera;
    DSP_CameraUnprojectXY(&c, &in_camera, &pixels);
    // st_Matrix leads from camera space to the world, the opposite way to the st_ViewMatrix used
    // when projecting.
    MATH_TransformVertex(out, &c.st_Matrix, &in_camera);
}

// Rebuilds the display's camera from the view's matrix before testing, so the answer follows the
// view as it is now and not as last drawn. The camera keeps these values afterwards.
int32_t AI_EvalFunc_VIEWIsObjectVisible_C(OBJ_tdst_GameObject* o, int32_t index) {
    WOR_tdst_View* v = AI_ViewOfIndex(index);
    if (!v || !o) return 0;
    RunCallback(v);
    DisplayRecord* d = v->pst_Display;
    if (!d) return 0;
    // The order matters: the frustum is computed from the camera just set, and the collision side
    // takes it over before the object is tested.
    DSP_CameraSetFromMatrix(&d->st_Camera, &v->st_CameraMatrix);
    DSP_CameraComputeFrustum(&d->st_Camera);
    COL_SetupFrustum(&d->st_Camera);
    return COL_ObjectOutsideView(o) ? 0 : 1;
}

// A null object is accepted and leaves the view without a camera. A null result means either that
// there was no such view or that it had no camera.
OBJ_tdst_GameObject* AI_EvalFunc_VIEWCameraSet_C(int32_t index, OBJ_tdst_GameObject* o) {
    WOR_tdst_View* v = AI_ViewOfIndex(index);
    OBJ_tdst_GameObject* previous = v ? v->pst_Father : nullptr;
    if (v) v->pst_Father = o;
    return previous;
}

// ------------------------------------------------------------------ table handlers
AI_Node* AI_EvalFunc_VIEWCameraSet(AI_Node* node) {
    // Handlers take their values from last to first, the target object at the end, and return the
    // following node.
    const int32_t index = AI_TakeInt();
    OBJ_tdst_GameObject* o = aiargs::TakeTarget();
    aiargs::PushObject(AI_EvalFunc_VIEWCameraSet_C(index, o));
    return node + 1;
}

AI_Node* AI_EvalFunc_VIEWCreate(AI_Node* node) {
    // The five entries are taken only to leave the stack balanced; their values are not used.
    for (int i = 0; i < 5; ++i) AI_TakeEntry();
    AI_ResetTarget();
    WOR_tdst_World* w = WOR_gpst_CurrentWorld;
    AI_PushInt(w ? static_cast<int32_t>(WOR_AddView(w)) : 0);
    return node + 1;
}

// The view keeps its place in the array, so the indices of the other views stay valid and this one
// can still be looked up.
AI_Node* AI_EvalFunc_VIEWRemove(AI_Node* node) {
    const int32_t index = AI_TakeInt();
    AI_ResetTarget();
    if (WOR_tdst_View* v = AI_ViewOfIndex(index)) {
        v->uc_Flags &= static_cast<uint8_t>(~WOR_C_ViewFlag_Displayed);
        v->pfn_Callback = nullptr;
    }
    return node + 1;
}

AI_Node* AI_EvalFunc_VIEWCameraGet(AI_Node* node) {
    aiargs::PushObject(AI_EvalFunc_VIEWCameraGet_C(AI_TakeInt()));
    return node + 1;
}

AI_Node* AI_EvalFunc_VIEWFovSet(AI_Node* node) {
    const float fov = AI_TakeFloat();
    AI_EvalFunc_VIEWFovSet_C(AI_TakeInt(), fov);
    return node + 1;
}

AI_Node* AI_EvalFunc_VIEWFovBlendSet(AI_Node* node) {
    // Each value is taken in its own statement, because C++ does not fix the order in which call
    // arguments are evaluated.
    const float b = AI_TakeFloat();
    const float a = AI_TakeFloat();
    AI_EvalFunc_VIEWFovBlendSet_C(AI_TakeInt(), a, b);
    return node + 1;
}

AI_Node* AI_EvalFunc_VIEWFovGet(AI_Node* node) {
    AI_PushFloat(AI_EvalFunc_VIEWFovGet_C(AI_TakeInt()));
    return node + 1;
}

AI_Node* AI_EvalFunc_VIEWViewportPosSet(AI_Node* node) {
    const MATH_tdst_Vector p = aiargs::TakeVector();
    AI_EvalFunc_VIEWViewportPosSet_C(AI_TakeInt(), &p);
    return node + 1;
}

AI_Node* AI_EvalFunc_VIEWViewportPosGet(AI_Node* node) {
    const WOR_tdst_View* v = AI_ViewOfIndex(AI_TakeInt());
    AI_ResetTarget();
    // A position has only two components, so z is 0.
    aiargs::PushVector(v ? MATH_tdst_Vector{v->af_Viewport[0], v->af_Viewport[1], 0.0f} : MATH_tdst_Vector{0, 0, 0});
    return node + 1;
}

AI_Node* AI_EvalFunc_VIEWViewportSizeSet(AI_Node* node) {
    const MATH_tdst_Vector s = aiargs::TakeVector();
    AI_EvalFunc_VIEWViewportSizeSet_C(AI_TakeInt(), &s);
    return node + 1;
}

AI_Node* AI_EvalFunc_VIEWViewportSizeGet(AI_Node* node) {
    const WOR_tdst_View* v = AI_ViewOfIndex(AI_TakeInt());
    AI_ResetTarget();
    aiargs::PushVector(v ? MATH_tdst_Vector{v->af_Viewport[2], v->af_Viewport[3], 0.0f} : MATH_tdst_Vector{0, 0, 0});
    return node + 1;
}

AI_Node* AI_EvalFunc_VIEWDisplayWidthGet(AI_Node* node) {
    const WOR_tdst_View* v = AI_ViewOfIndex(AI_TakeInt());
    AI_ResetTarget();
    // A view without a display answers 0, just like a missing view.
    AI_PushInt(v && v->pst_Display ? v->pst_Display->l_Width : 0);
    return node + 1;
}

AI_Node* AI_EvalFunc_VIEWScreenProject(AI_Node* node) {
    const MATH_tdst_Vector p = aiargs::TakeVector();
    // Needs no initial value, as the direct body writes it before its first return.
    MATH_tdst_Vector out;
    AI_EvalFunc_VIEWScreenProject_C(AI_TakeInt(), &p, &out);
    aiargs::PushVector(out);
    return node + 1;
}

AI_Node* AI_EvalFunc_VIEWScreenUnproject(AI_Node* node) {
    const MATH_tdst_Vector s = aiargs::TakeVector();
    MATH_tdst_Vector out;
    AI_EvalFunc_VIEWScreenUnproject_C(AI_TakeInt(), &s, &out);
    aiargs::PushVector(out);
    return node + 1;
}

AI_Node* AI_EvalFunc_VIEWIsObjectVisible(AI_Node* node) {
    // Taken before the target, although the direct body lists the object first.
    const int32_t index = AI_TakeInt();
    AI_PushInt(AI_EvalFunc_VIEWIsObjectVisible_C(aiargs::TakeTarget(), index));
    return node + 1;
}
