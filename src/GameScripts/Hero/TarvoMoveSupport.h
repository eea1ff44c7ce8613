#pragma once
// What the hero's movement, set-up, upkeep and service units share: typed
// access to an instance's variables at their layout offsets, the script
// clock, the object's frame, and the small vector sums they all do. Only
// inline code, in a namespace of its own so that the hero's other units
// can keep helpers of the same names.

#include <cmath>
#include <cstdint>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

namespace tarvomove {

using aivars::Elem;
using aivars::Elem2;
using aivars::Float;
using aivars::Int;
using aivars::Ref;
using aivars::Var;
using aivars::Vec;

inline float Now() { return AI_EvalFunc_TIMEGet_C(); }
inline float FrameTime() { return AI_EvalFunc_TIMEFrameGet_C(); }

inline MATH_tdst_Vector V(float x, float y, float z) { return {x, y, z}; }
inline MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline MATH_tdst_Vector Sub(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline MATH_tdst_Vector Scale(const MATH_tdst_Vector& a, float f) { return {a.x * f, a.y * f, a.z * f}; }
inline float Dot(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Length(const MATH_tdst_Vector& a) { return std::sqrt(Dot(a, a)); }
inline bool IsNull(const MATH_tdst_Vector& a) { return a.x == 0.0f && a.y == 0.0f && a.z == 0.0f; }
// The unit vector along a; the null vector (or one too small to scale)
// stays null.
inline MATH_tdst_Vector Normalised(const MATH_tdst_Vector& a) {
    const float n = Length(a);
    if (!(n > 1e-20f) || !std::isfinite(n)) return {0.0f, 0.0f, 0.0f};
    return Scale(a, 1.0f / n);
}
inline MATH_tdst_Vector Horizontal(const MATH_tdst_Vector& a) { return {a.x, a.y, 0.0f}; }
// The signed angle that turns a onto b about the vertical (positive
// counter-clockwise seen from above); 0 when either is vertical or null.
inline float AngleAboutZ(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    const float c = a.x * b.y - a.y * b.x;
    const float d = a.x * b.x + a.y * b.y;
    if (c == 0.0f && d == 0.0f) return 0.0f;
    return std::atan2(c, d);
}
// v turned by `angle` about the vertical.
inline MATH_tdst_Vector TurnAboutZ(const MATH_tdst_Vector& v, float angle) {
    MATH_tdst_Vector axis{0.0f, 0.0f, 1.0f};
    MATH_tdst_Vector out{};
    AI_EvalFunc_MATHVecRotateAround_C(&v, &axis, angle, &out);
    return out;
}
inline float Clamp(float v, float lo, float hi) { return v < lo ? lo : v > hi ? hi : v; }

inline MATH_tdst_Vector Position(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector p{};
    AI_EvalFunc_OBJPosGet_C(o, &p);
    return p;
}
inline MATH_tdst_Vector Sight(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector s{};
    AI_EvalFunc_OBJSightGet_C(o, &s);
    return s;
}
inline MATH_tdst_Vector AxisX(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector x{};
    AI_EvalFunc_OBJAxisXGet_C(o, &x);
    return x;
}

// A cached object constant's object when that object is loaded now; null
// for a key the last load did not know (every use of it is then skipped).
inline OBJ_tdst_GameObject* Loaded(uint32_t cached) { return AI_pst_LiveObject(cached); }
// A cached function constant's record when it is one of the running
// model's functions; null otherwise (a key that was not loaded is cached as
// whatever the loader answered, which names no record). Only addresses are
// compared.
inline AI_Function* ModelFunction(uint32_t cached) {
    const AI_Instance* instance = AI_gpst_CurrentInstance;
    const AI_Model* model = instance ? instance->pst_Model : nullptr;
    if (!model || cached < plat::kEngineAddressBase) return nullptr;
    void* wanted = plat::FromEngineAddress(cached);
    for (uint32_t i = 0; i < model->ul_NbFunctions; ++i)
        if (model->ppst_Functions[i] == wanted) return model->ppst_Functions[i];
    return nullptr;
}

}  // namespace tarvomove
