#pragma once
// What the transition, orient and idle units of the hero share: his
// variables at their layout offsets in the running instance, array elements
// past their headers, small vector helpers, and the guarded reading of
// cached key constants. Included by those units only; everything here has
// internal linkage.

#include <cmath>
#include <cstdint>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using aivars::Elem;
using aivars::Elem2;
using aivars::Var;

inline float Now() { return AI_EvalFunc_TIMEGet_C(); }

// The point the data writes where an orient step has no target.
constexpr float kFarCoordinate = 100000.0f;
inline bool IsFar(const MATH_tdst_Vector& v) {
    return v.x == kFarCoordinate && v.y == kFarCoordinate && v.z == kFarCoordinate;
}
inline bool IsNull(const MATH_tdst_Vector& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }
inline MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline MATH_tdst_Vector Sub(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
// The horizontal part of a vector at unit length; null when it has none.
inline MATH_tdst_Vector FlatUnit(const MATH_tdst_Vector& v) {
    const float n = std::sqrt(v.x * v.x + v.y * v.y);
    if (!(n > 0.0f) || !std::isfinite(n)) return {0.0f, 0.0f, 0.0f};
    return {v.x / n, v.y / n, 0.0f};
}
inline MATH_tdst_Vector PositionOf(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector p{};
    AI_EvalFunc_OBJPosGet_C(o, &p);
    return p;
}
inline MATH_tdst_Vector SightOf(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector s{};
    AI_EvalFunc_OBJSightGet_C(o, &s);
    return s;
}
inline MATH_tdst_Vector AxisZOf(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector z{};
    AI_EvalFunc_OBJAxisZGet_C(o, &z);
    return z;
}

// A cached function constant: null when its key named no function of the
// loaded data (the resolver then hands back the key itself, or the invalid
// address of a file that is not loaded).
inline AI_Function* CachedFunction(uint32_t word, uint32_t key) {
    if (word == key || word == 0xFFFFFFFFu || word < plat::kEngineAddressBase) return nullptr;
    return static_cast<AI_Function*>(plat::FromEngineAddress(word));
}
// A cached object constant: null unless it names a live object (a key
// that named nothing loaded is skipped, never dereferenced).
inline OBJ_tdst_GameObject* CachedObject(uint32_t word) { return AI_pst_LiveObject(word); }

}  // namespace
