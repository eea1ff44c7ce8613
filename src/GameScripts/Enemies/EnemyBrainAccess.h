#pragma once
// What the enemy brain's and the actor registry's compiled units share:
// typed access to an instance's variables at their layout offsets, the
// script clock, small vector sums, and the safe following of kept object
// references. Only inline code, in a namespace of its own.

#include <cmath>
#include <cstdint>
#include <cstring>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace enemybrain {

using aivars::Elem;
using aivars::Float;
using aivars::Int;
using aivars::Ref;
using aivars::Var;
using aivars::Vec;
inline AI_Message& Msg(int32_t offset) { return Var<AI_Message>(offset); }

// The running instance has variables to work on.
inline bool HasVars() { return AI_gpst_CurrentInstance && AI_gpst_CurrentInstance->pc_VarsBuffer; }
// The running instance has variables of at least this many bytes: code of
// one model given an object of a smaller model writes nothing past them.
inline bool HasVarsOfSize(uint32_t bytes) { return AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, bytes); }
// An object's instance when it has variables; null otherwise.
inline AI_Instance* VarsOf(OBJ_tdst_GameObject* o) {
    AI_Instance* instance = o ? AI_pst_GetInstance(o) : nullptr;
    return instance && instance->pc_VarsBuffer ? instance : nullptr;
}
// A cached object constant's instance: the global instance when the key
// named it, else the loaded object's; null when neither has variables.
inline AI_Instance* CachedInstance(uint32_t cached) {
    if (cached == 0) return nullptr;
    if (AI_gpst_GlobalInstance && cached == plat::ToEngineAddress(AI_gpst_GlobalInstance))
        return AI_gpst_GlobalInstance->pc_VarsBuffer ? AI_gpst_GlobalInstance : nullptr;
    return VarsOf(AI_pst_LiveObject(cached));
}
// A cached function constant's record when it is one of the running model's
// functions; null otherwise. Only addresses are compared.
inline AI_Function* ModelFunction(uint32_t cached) {
    const AI_Instance* instance = AI_gpst_CurrentInstance;
    const AI_Model* model = instance ? instance->pst_Model : nullptr;
    if (!model || cached < plat::kEngineAddressBase) return nullptr;
    void* wanted = plat::FromEngineAddress(cached);
    for (uint32_t i = 0; i < model->ul_NbFunctions; ++i)
        if (model->ppst_Functions[i] == wanted) return model->ppst_Functions[i];
    return nullptr;
}
// The word a reference is kept as (0 for none).
inline uint32_t RefOf(const OBJ_tdst_GameObject* o) { return o ? plat::ToEngineAddress(o) : 0u; }

inline float Now() { return AI_EvalFunc_TIMEGet_C(); }
inline MATH_tdst_Vector Sub(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline MATH_tdst_Vector Scale(const MATH_tdst_Vector& a, float f) { return {a.x * f, a.y * f, a.z * f}; }
inline float Dot(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline float Length(const MATH_tdst_Vector& a) { return std::sqrt(Dot(a, a)); }
inline bool IsNull(const MATH_tdst_Vector& a) { return a.x == 0.0f && a.y == 0.0f && a.z == 0.0f; }
// The unit vector along a; a null vector (or one too small to scale) stays
// null, so that no NaN is ever made from it.
inline MATH_tdst_Vector Normalised(const MATH_tdst_Vector& a) {
    const float n = Length(a);
    if (!(n > 1e-20f) || !std::isfinite(n)) return {0.0f, 0.0f, 0.0f};
    return Scale(a, 1.0f / n);
}
inline MATH_tdst_Vector Horizontal(const MATH_tdst_Vector& a) { return {a.x, a.y, 0.0f}; }
// The signed angle that turns a onto b about the vertical; 0 when either
// has no horizontal part.
inline float AngleAboutZ(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    const float c = a.x * b.y - a.y * b.x;
    const float d = a.x * b.x + a.y * b.y;
    if (c == 0.0f && d == 0.0f) return 0.0f;
    return std::atan2(c, d);
}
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

}  // namespace enemybrain
