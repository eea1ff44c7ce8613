/*
 * Gives scripts and C++ code access to an object's physical state. The functions with the _C
 * suffix take the object and plain values, so engine code can call them directly. The handlers
 * taking an AI_Node collect their arguments and target from the interpreter, do the work through a
 * _C body or on the record itself, push a result if they have one, and return the next node. State
 * lives in the object's records, so both kinds act on the same data.
 */
#pragma once
// Dynamics script functions (10000-10058, 11189): the dynamics record of an
// object and its force, rotation, extra-value and constraint records. Speeds
// in and out are speeds; the record keeps momentum. Without a dynamics record
// (or the sub-record a function needs) getters give 0 or the null vector and
// setters change nothing. Main thread only.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

// A declaration is enough, as objects are only passed by pointer here.
struct OBJ_tdst_GameObject;

// ------------------------------------------------------------------ direct bodies
int32_t AI_EvalFunc_DYNActivate_C(OBJ_tdst_GameObject* o);
// Gives 1 whether or not the object has dynamics; activation gives 0 without it.
int32_t AI_EvalFunc_DYNDeactivate_C(OBJ_tdst_GameObject* o);
int32_t AI_EvalFunc_DYNFlagsGet_C(OBJ_tdst_GameObject* o);
// The flags stored; 0 without dynamics, -1 without object.
int32_t AI_EvalFunc_DYNFlagsSet_C(OBJ_tdst_GameObject* o, int32_t set, int32_t clear);
// The speed pointer is read during the call and must be valid if the object has dynamics.
int32_t AI_EvalFunc_DYNSpeedSet_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* speed);
// The caller provides the output vector and need not initialise it.
void AI_EvalFunc_DYNSpeedGet_C(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out);
float AI_EvalFunc_DYNSpeedNormGet_C(OBJ_tdst_GameObject* o);
void AI_EvalFunc_DYNSpeedNormSet_C(OBJ_tdst_GameObject* o, float length);
// Turns the speed towards the object's sight and keeps its length.
void AI_EvalFunc_DYNSpeedToSight_C(OBJ_tdst_GameObject* o);
// The target is a world position, and the height is counted from the higher of start and target.
// Besides the speed, this resets the friction, the second force and both speed limits, so anything
// a caller wants to keep must be set again afterwards.
void AI_EvalFunc_DYNJumpCompute_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* target, float height);
// Takes the mass itself, though the record keeps its reciprocal.
int32_t AI_EvalFunc_DYNMassSet_C(OBJ_tdst_GameObject* o, float mass);
// Needs the forces flag as well as the record, as do the gravity getter and both friction setters.
void AI_EvalFunc_DYNGravitySet_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* gravity);
void AI_EvalFunc_DYNGravityGet_C(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out);
// Sets the x part only, and the result doesn't show whether it was stored.
int32_t AI_EvalFunc_DYNFrictionSet_C(OBJ_tdst_GameObject* o, float friction);
int32_t AI_EvalFunc_DYNFrictionVectorSet_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* friction);
void AI_EvalFunc_DYNFrictionVectorGet_C(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out);
void AI_EvalFunc_DYNSpeedLimitSet_C(OBJ_tdst_GameObject* o, float limit);
void AI_EvalFunc_DYNScriptValueSet_C(OBJ_tdst_GameObject* o, float value);
void AI_EvalFunc_DYNScriptVectorSet_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* v);
void AI_EvalFunc_DYNScriptVectorGet_C(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out);
// Clears first, then sets, so the set mask wins for shared bits.
void AI_EvalFunc_DYNRotationFlagsSet_C(OBJ_tdst_GameObject* o, int32_t set, int32_t clear);
void AI_EvalFunc_DYNRotationVectorSet_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* v);
void AI_EvalFunc_DYNRotationVectorGet_C(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out);
void AI_EvalFunc_DYNRotationVector2Get_C(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out);
// The point is in object axes and the force in world axes. Calls add up, since the result is added
// to the angular momentum.
void AI_EvalFunc_DYNAngularImpulseAdd_C(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* point,
                                        const MATH_tdst_Vector* force);
// Only computes a position; the object stays where it is. Without a rotation record the current
// position is returned, not the null vector.
void AI_EvalFunc_DYNUprightPositionGet_C(OBJ_tdst_GameObject* o, MATH_tdst_Vector* out);
void AI_EvalFunc_DYNExtraValue1Set_C(OBJ_tdst_GameObject* o, float value);

// ------------------------------------------------------------------ table handlers
AI_Node* AI_EvalFunc_DYNTargetSpeedSet(AI_Node* node);
// Handlers share one signature, and their arguments come from the interpreter, not from
// parameters, so they depend on values having been prepared for them.
AI_Node* AI_EvalFunc_DYNSpeedSet(AI_Node* node);
AI_Node* AI_EvalFunc_DYNSpeedGet(AI_Node* node);
AI_Node* AI_EvalFunc_DYNFlagsSet(AI_Node* node);
AI_Node* AI_EvalFunc_DYNActivate(AI_Node* node);
AI_Node* AI_EvalFunc_DYNDeactivate(AI_Node* node);
AI_Node* AI_EvalFunc_DYNGravitySet(AI_Node* node);
// Writes the second force field; the handler below writes the third.
AI_Node* AI_EvalFunc_DYNForceSet(AI_Node* node);
AI_Node* AI_EvalFunc_DYNForce2Set(AI_Node* node);
// Takes a speed and derives the friction from it, then pushes 1 if it was stored and 0 otherwise.
AI_Node* AI_EvalFunc_DYNFrictionForSpeedSet(AI_Node* node);
AI_Node* AI_EvalFunc_DYNFrictionSet(AI_Node* node);
AI_Node* AI_EvalFunc_DYNSpeedNormGet(AI_Node* node);
AI_Node* AI_EvalFunc_DYNSpeedNormSet(AI_Node* node);
AI_Node* AI_EvalFunc_DYNSpeedLimitGet(AI_Node* node);
// Sets the general and the vertical limit to the same value.
AI_Node* AI_EvalFunc_DYNSpeedLimitsSet(AI_Node* node);
AI_Node* AI_EvalFunc_DYNFlagsC00Get(AI_Node* node);
// Affects the OrientRate flags and keeps the others.
AI_Node* AI_EvalFunc_DYNFlagsC00Set(AI_Node* node);
AI_Node* AI_EvalFunc_DYNConstraintSegmentSet(AI_Node* node);
AI_Node* AI_EvalFunc_DYNConstraintParabolaSet(AI_Node* node);
AI_Node* AI_EvalFunc_DYNFrictionVectorSet(AI_Node* node);
AI_Node* AI_EvalFunc_DYNFrictionVectorGet(AI_Node* node);
AI_Node* AI_EvalFunc_DYNFrictionGet(AI_Node* node);
AI_Node* AI_EvalFunc_DYNMassSet(AI_Node* node);
// Converts back from the stored reciprocal.
AI_Node* AI_EvalFunc_DYNMassGet(AI_Node* node);
AI_Node* AI_EvalFunc_DYNJumpCompute(AI_Node* node);
AI_Node* AI_EvalFunc_DYNRotationVector2Set(AI_Node* node);
AI_Node* AI_EvalFunc_DYNRotationVector2Get(AI_Node* node);
AI_Node* AI_EvalFunc_DYNRotationVectorSet(AI_Node* node);
AI_Node* AI_EvalFunc_DYNRotationVectorGet(AI_Node* node);
AI_Node* AI_EvalFunc_DYNRotationSpeedMaxSet(AI_Node* node);
AI_Node* AI_EvalFunc_DYNRotationSpeedMaxGet(AI_Node* node);
AI_Node* AI_EvalFunc_DYNExtraValue1Set(AI_Node* node);
AI_Node* AI_EvalFunc_DYNExtraValue1Get(AI_Node* node);
AI_Node* AI_EvalFunc_DYNExtraValue0Set(AI_Node* node);
AI_Node* AI_EvalFunc_DYNExtraValue0Get(AI_Node* node);
AI_Node* AI_EvalFunc_DYNExtraValue3Set(AI_Node* node);
AI_Node* AI_EvalFunc_DYNExtraValue3Get(AI_Node* node);
AI_Node* AI_EvalFunc_DYNExtraValue2Set(AI_Node* node);
AI_Node* AI_EvalFunc_DYNExtraValue2Get(AI_Node* node);
AI_Node* AI_EvalFunc_DYNSpeedLimitSet(AI_Node* node);
AI_Node* AI_EvalFunc_DYNSpeedLimit2Get(AI_Node* node);
AI_Node* AI_EvalFunc_DYNSpeedLimit2Set(AI_Node* node);
AI_Node* AI_EvalFunc_DYNHorizontalSpeedSet(AI_Node* node);
AI_Node* AI_EvalFunc_DYNConstraintDirectionGet(AI_Node* node);
// Keeps the float's bit pattern and not its numeric value, unlike the extra values 0 to 3.
AI_Node* AI_EvalFunc_DYNExtraValue4Set(AI_Node* node);
// Takes an integer from the script and stores it as a float.
AI_Node* AI_EvalFunc_DYNCollisionValueSet(AI_Node* node);
AI_Node* AI_EvalFunc_DYNStopPointSet(AI_Node* node);
AI_Node* AI_EvalFunc_DYNSpeedToSight(AI_Node* node);
AI_Node* AI_EvalFunc_DYNForce2Get(AI_Node* node);
AI_Node* AI_EvalFunc_DYNScriptValueSet(AI_Node* node);
AI_Node* AI_EvalFunc_DYNScriptVectorSet(AI_Node* node);
AI_Node* AI_EvalFunc_DYNScriptValueGet(AI_Node* node);
AI_Node* AI_EvalFunc_DYNScriptVectorGet(AI_Node* node);
AI_Node* AI_EvalFunc_DYNFlagsGet(AI_Node* node);
AI_Node* AI_EvalFunc_DYNAngularImpulseAdd(AI_Node* node);
AI_Node* AI_EvalFunc_DYNGravityGet(AI_Node* node);
AI_Node* AI_EvalFunc_DYNRotationFlagsSet(AI_Node* node);
// Pushes the position as a vector and leaves the object unmoved.
AI_Node* AI_EvalFunc_DYNUprightPositionGet(AI_Node* node);
