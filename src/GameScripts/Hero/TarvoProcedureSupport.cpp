/*
 * Checks cached references against live engine data and reads the object vectors that the hero's
 * procedure units share. Cached references are engine addresses, so a pointer goes through
 * plat::ToEngineAddress before it is compared with one. The vector readers hand a zeroed local to
 * the engine call and return what it holds afterwards.
 */
#include "GameScripts/Hero/TarvoProcedureSupport.h"

#include <cmath>

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

namespace tarvo {

float FrameTime() { return AI_EvalFunc_TIMEFrameGet_C(); }

bool ModelIs(const OBJ_tdst_GameObject* o, uint32_t cached_model) {
    const AI_Instance* instance = o ? AI_pst_GetInstance(o) : nullptr;
    if (!instance || !instance->pst_Model || cached_model == 0) return false;
    return plat::ToEngineAddress(instance->pst_Model) == cached_model;
}

AI_Instance* GameStateInstance(uint32_t cached) {
    if (AI_gpst_GlobalInstance && cached == plat::ToEngineAddress(AI_gpst_GlobalInstance)) return AI_gpst_GlobalInstance;
    OBJ_tdst_GameObject* o = AI_pst_LiveObject(cached);
    return o ? AI_pst_GetInstance(o) : nullptr;
}

MATH_tdst_Vector Normalised(const MATH_tdst_Vector& v) {
    const float n = std::sqrt(Dot(v, v));
    // The negated test turns a NaN length away along with zero, and isfinite an overflowed one.
    // (3, 4, 0) has n = 5 and gives (0.6, 0.8, 0).
    if (!(n > 0.0f) || !std::isfinite(n)) return {0.0f, 0.0f, 0.0f};
    return Scale(v, 1.0f / n);
}

MATH_tdst_Vector Position(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector p{};
    AI_EvalFunc_OBJPosGet_C(o, &p);
    return p;
}
MATH_tdst_Vector Sight(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector s{};
    AI_EvalFunc_OBJSightGet_C(o, &s);
    return s;
}
MATH_tdst_Vector AxisX(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector x{};
    AI_EvalFunc_OBJAxisXGet_C(o, &x);
    return x;
}
MATH_tdst_Vector AxisZ(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector z{};
    AI_EvalFunc_OBJAxisZGet_C(o, &z);
    return z;
}

}  // namespace tarvo
