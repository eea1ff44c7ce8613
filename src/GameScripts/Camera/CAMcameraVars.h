#pragma once
// Typed access to the camera models' variables at their layout offsets, and
// the guarded ways to references kept in them. A kept reference (a zone of
// the manager's array, the camera's current zone, a cached key) may name an
// object that has gone or was never loaded, or an object of another model:
// such a reference counts as none and is never followed. Main thread only.

#include <cstdint>
#include <cstring>

#include "GameScripts/AIvars.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

template <typename X>
inline X& CAM_Var(AI_Instance* instance, int32_t offset) {
    return aivars::Var<X>(instance, offset);
}
inline int32_t& CAM_Int(AI_Instance* i, int32_t offset) { return aivars::Int(i, offset); }
inline float& CAM_Float(AI_Instance* i, int32_t offset) { return aivars::Float(i, offset); }
inline MATH_tdst_Vector& CAM_Vector(AI_Instance* i, int32_t offset) { return aivars::Vec(i, offset); }
inline uint32_t& CAM_Ref(AI_Instance* i, int32_t offset) { return aivars::Ref(i, offset); }
// Element `e` of a one-dimension array whose dimension word is at `offset`;
// the caller keeps `e` within the array.
inline uint32_t& CAM_RefAt(AI_Instance* i, int32_t offset, int32_t e) { return aivars::At<uint32_t>(i, offset, e); }
inline int32_t& CAM_IntAt(AI_Instance* i, int32_t offset, int32_t e) { return aivars::At<int32_t>(i, offset, e); }
inline float& CAM_FloatAt(AI_Instance* i, int32_t offset, int32_t e) { return aivars::At<float>(i, offset, e); }

// The instance of the object a reference names (1 and 2 resolved) when that
// object is still loaded, runs a script and its variables span at least
// `bytes`; null otherwise.
AI_Instance* CAM_pst_VarsOf(uint32_t reference, uint32_t bytes);
// The variables of an object in hand (a procedure's first argument) when it
// runs a script whose variables span at least `bytes`; null otherwise.
AI_Instance* CAM_pst_OwnVars(OBJ_tdst_GameObject* o, uint32_t bytes);
// The object such a reference names, or null.
OBJ_tdst_GameObject* CAM_pst_ObjectOf(uint32_t reference, uint32_t bytes);
// Two references name the same object (1 and 2 resolved); none equals none.
bool CAM_b_SameObject(uint32_t a, uint32_t b);
// A reference of the cache of a compiled function (AI_REF_Function) as a
// function record; null for a key that named nothing loaded.
AI_Function* CAM_pst_FunctionRef(uint32_t value, uint32_t key);
// The object a cached object key names, when it is loaded; else null.
OBJ_tdst_GameObject* CAM_pst_ObjectRef(uint32_t value);
// A switch that the data keeps as a float, read as an integer rounded to
// nearest (halves away from zero); NaN and values beyond the int range read 0.
int32_t CAM_i_FloatSwitch(float value);
