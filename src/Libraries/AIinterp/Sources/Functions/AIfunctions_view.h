#pragma once
// World-view script functions (12500-12518): the camera object, field of
// view and viewport of the current world's views, views added and switched
// off, screen projection both ways and the view-volume test. Main thread
// only. An index that names no view of the world does nothing and answers 0,
// no object or the null vector, as when there is no current world.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;
struct WOR_tdst_View;

// The view of the current world with that index, null when none.
WOR_tdst_View* AI_ViewOfIndex(int32_t index);

// ------------------------------------------------------------------ direct bodies
OBJ_tdst_GameObject* AI_EvalFunc_VIEWCameraGet_C(int32_t index);
// Makes the object the camera of the view; the view's previous camera.
OBJ_tdst_GameObject* AI_EvalFunc_VIEWCameraSet_C(int32_t index, OBJ_tdst_GameObject* o);
void AI_EvalFunc_VIEWFovSet_C(int32_t index, float fov);
void AI_EvalFunc_VIEWFovBlendSet_C(int32_t index, float a, float b);
float AI_EvalFunc_VIEWFovGet_C(int32_t index);
void AI_EvalFunc_VIEWViewportPosSet_C(int32_t index, const MATH_tdst_Vector* position);
void AI_EvalFunc_VIEWViewportSizeSet_C(int32_t index, const MATH_tdst_Vector* size);
// (x, y) in view fractions, (0.5, 0.5) the middle, y downwards; z the depth
// in front of the camera. A point behind the camera gives 2147483648.0 thrice.
void AI_EvalFunc_VIEWScreenProject_C(int32_t index, const MATH_tdst_Vector* point, MATH_tdst_Vector* out);
void AI_EvalFunc_VIEWScreenUnproject_C(int32_t index, const MATH_tdst_Vector* screen, MATH_tdst_Vector* out);
int32_t AI_EvalFunc_VIEWIsObjectVisible_C(OBJ_tdst_GameObject* o, int32_t index);

// ------------------------------------------------------------------ table handlers
AI_Node* AI_EvalFunc_VIEWCameraSet(AI_Node* node);
AI_Node* AI_EvalFunc_VIEWCreate(AI_Node* node);
AI_Node* AI_EvalFunc_VIEWRemove(AI_Node* node);
AI_Node* AI_EvalFunc_VIEWCameraGet(AI_Node* node);
AI_Node* AI_EvalFunc_VIEWFovSet(AI_Node* node);
AI_Node* AI_EvalFunc_VIEWFovGet(AI_Node* node);
AI_Node* AI_EvalFunc_VIEWViewportPosSet(AI_Node* node);
AI_Node* AI_EvalFunc_VIEWViewportPosGet(AI_Node* node);
AI_Node* AI_EvalFunc_VIEWViewportSizeSet(AI_Node* node);
AI_Node* AI_EvalFunc_VIEWViewportSizeGet(AI_Node* node);
AI_Node* AI_EvalFunc_VIEWScreenProject(AI_Node* node);
AI_Node* AI_EvalFunc_VIEWDisplayWidthGet(AI_Node* node);
AI_Node* AI_EvalFunc_VIEWIsObjectVisible(AI_Node* node);
AI_Node* AI_EvalFunc_VIEWScreenUnproject(AI_Node* node);
AI_Node* AI_EvalFunc_VIEWFovBlendSet(AI_Node* node);
