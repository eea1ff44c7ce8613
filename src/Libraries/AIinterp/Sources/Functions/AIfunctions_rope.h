#pragma once
// Rope script functions: the object hangs on the Rope2D modifier of its
// initial father, and every function works on the first Rope2D of that
// father's chain. Without one (no object, base record, hierarchy link,
// father, extended record or rope data) getters answer 0, 0.0 or null and
// setters change nothing. Main thread only.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;
struct MDF_tdst_Rope2D;

// The rope the object hangs on, null when none.
MDF_tdst_Rope2D* AI_pst_FatherRope(OBJ_tdst_GameObject* o);

void AI_EvalFunc_MDFRope2DSwingSet_C(OBJ_tdst_GameObject* o, int32_t direction, float acceleration_time, float ramp,
                                     float period);
float AI_EvalFunc_MDFRope2DSpeedLimitGet_C(OBJ_tdst_GameObject* o);
float AI_EvalFunc_MDFRope2DSpeedRatioGet_C(OBJ_tdst_GameObject* o);
float AI_EvalFunc_MDFRope2DFactorGet_C(OBJ_tdst_GameObject* o);
float AI_EvalFunc_MDFRope2DSpeedGet_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_MDFRope2DSwingStart_C(OBJ_tdst_GameObject* o, float value);
int32_t AI_EvalFunc_MDFRope2DMotionValueGet_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_MDFRope2DPointSet_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* direction, float a, float b);
void AI_EvalFunc_MDFRope2DDataSet_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* v);
void AI_EvalFunc_MDFRope2DMotionReset_C(OBJ_tdst_GameObject* o);
int32_t AI_EvalFunc_MDFRope2DFlag10Get_C(OBJ_tdst_GameObject* o);
int32_t AI_EvalFunc_MDFRope2DEmptyQuery_C(OBJ_tdst_GameObject* o);
int32_t AI_EvalFunc_MDFRope2DEmptyQuery2_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* v);
int32_t AI_EvalFunc_MDFRope2DSegmentQuery_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_MDFRope2DRestart_C(OBJ_tdst_GameObject* o);
// Also the object's own rope when its father has none.
float AI_EvalFunc_MDFRope2DLengthGet_C(OBJ_tdst_GameObject* o);
OBJ_tdst_GameObject* AI_EvalFunc_MDFRope2DSegmentValueGet_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_MDFRope2DSwingFactorSet_C(OBJ_tdst_GameObject* o, float factor);
int32_t AI_EvalFunc_MDFRope2DSegmentNearTest_C(OBJ_tdst_GameObject* o, float distance);
void AI_EvalFunc_MDFRope2DPhaseSnap_C(OBJ_tdst_GameObject* o, int32_t on);
float AI_EvalFunc_MDFRope2DValueGet_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_MDFRope2DSegmentOffsetAdd_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* v);

AI_Node* AI_EvalFunc_MDFRope2DSwingSet(AI_Node* node);
AI_Node* AI_EvalFunc_MDFRope2DSpeedLimitGet(AI_Node* node);
AI_Node* AI_EvalFunc_MDFRope2DSpeedRatioGet(AI_Node* node);
AI_Node* AI_EvalFunc_MDFRope2DFactorGet(AI_Node* node);
AI_Node* AI_EvalFunc_MDFRope2DSpeedGet(AI_Node* node);
AI_Node* AI_EvalFunc_MDFRope2DSwingStart(AI_Node* node);
AI_Node* AI_EvalFunc_MDFRope2DMotionValueGet(AI_Node* node);
AI_Node* AI_EvalFunc_MDFRope2DPointSet(AI_Node* node);
AI_Node* AI_EvalFunc_MDFRope2DDataSet(AI_Node* node);
AI_Node* AI_EvalFunc_MDFRope2DMotionReset(AI_Node* node);
AI_Node* AI_EvalFunc_MDFRope2DFlag10Get(AI_Node* node);
AI_Node* AI_EvalFunc_MDFRope2DEmptyQuery(AI_Node* node);
AI_Node* AI_EvalFunc_MDFRope2DEmptyQuery2(AI_Node* node);
AI_Node* AI_EvalFunc_MDFRope2DSegmentQuery(AI_Node* node);
AI_Node* AI_EvalFunc_MDFRope2DRestart(AI_Node* node);
AI_Node* AI_EvalFunc_MDFRope2DLengthGet(AI_Node* node);
AI_Node* AI_EvalFunc_MDFRope2DSegmentValueGet(AI_Node* node);
AI_Node* AI_EvalFunc_MDFRope2DSwingFactorSet(AI_Node* node);
AI_Node* AI_EvalFunc_MDFRope2DSegmentNearTest(AI_Node* node);
AI_Node* AI_EvalFunc_MDFRope2DPhaseSnap(AI_Node* node);
AI_Node* AI_EvalFunc_MDFRope2DValueGet(AI_Node* node);
AI_Node* AI_EvalFunc_MDFRope2DSegmentOffsetAdd(AI_Node* node);
