#pragma once
// Small helpers the hero's procedure units share: typed access to the
// running instance's variables at their layout offsets, the script clock,
// and the checks every use of a cached or kept reference goes through.

#include <cstdint>
#include <cstring>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace tarvo {

using aivars::Elem;
using aivars::Float;
using aivars::Int;
using aivars::Ref;
using aivars::Var;
using aivars::Vec;

// Script time and the frame's time step, in seconds.
inline float Now() { return AI_EvalFunc_TIMEGet_C(); }
float FrameTime();

// The object a cached object constant names, when that object is loaded in
// a world now; null for a key that named nothing at the last load.
inline OBJ_tdst_GameObject* CachedObject(uint32_t value) { return AI_pst_LiveObject(value); }
// Whether the object runs the model a cached model constant names (a key
// the load did not know names no model: never equal to a model's record).
bool ModelIs(const OBJ_tdst_GameObject* o, uint32_t cached_model);

// The game state's instance: the global instance when the cached key names
// it, else the instance of a loaded object it names; null otherwise.
AI_Instance* GameStateInstance(uint32_t cached);

inline MATH_tdst_Vector V(float x, float y, float z) { return {x, y, z}; }
inline MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline MATH_tdst_Vector Sub(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline MATH_tdst_Vector Scale(const MATH_tdst_Vector& a, float f) { return {a.x * f, a.y * f, a.z * f}; }
inline float Dot(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline MATH_tdst_Vector Cross(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The unit vector along v; the null vector stays null.
MATH_tdst_Vector Normalised(const MATH_tdst_Vector& v);

// The object's position, sight, X and Z axes.
MATH_tdst_Vector Position(OBJ_tdst_GameObject* o);
MATH_tdst_Vector Sight(OBJ_tdst_GameObject* o);
MATH_tdst_Vector AxisX(OBJ_tdst_GameObject* o);
MATH_tdst_Vector AxisZ(OBJ_tdst_GameObject* o);

}  // namespace tarvo
