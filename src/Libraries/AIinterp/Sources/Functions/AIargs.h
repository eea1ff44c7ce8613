#pragma once
// Argument helpers of the table handlers: values are taken off the value
// stack last first; a taken entry's value stays readable until the next push.

#include <cstdint>
#include <cstring>

#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

namespace aiargs {

// The 32-bit word of the top value (objects, functions, models, keys).
inline uint32_t TakeWord() {
    const AI_tdst_StackEntry e = AI_TakeEntry();
    uint32_t w;
    std::memcpy(&w, e.p_Value, sizeof w);
    return w;
}

inline AI_Function* TakeFunction() {
    return static_cast<AI_Function*>(plat::FromEngineAddress(TakeWord()));
}

// An object value; 1 and 2 name the main actors.
inline OBJ_tdst_GameObject* TakeObject() { return AI_pst_ObjectFromValue(TakeWord()); }

// Where the top value lies: a variable for a reference, else its slot.
inline void* TakeAddress() { return AI_TakeEntry().p_Value; }

inline MATH_tdst_Vector TakeVector() {
    MATH_tdst_Vector v;
    std::memcpy(&v, TakeAddress(), sizeof v);
    return v;
}

inline void PushVector(const MATH_tdst_Vector& v) { AI_PushVector(&v.x); }

inline void PushObject(const OBJ_tdst_GameObject* o) {
    AI_PushWord(plat::ToEngineAddress(o), AI_C_TypeIndex_GameObject);
}

// Reads the target pair and resets it, as every handler acting on it does.
inline OBJ_tdst_GameObject* TakeTarget() {
    OBJ_tdst_GameObject* o = AI_gpst_TargetGameObject;
    AI_ResetTarget();
    return o;
}

inline AI_Instance* TakeTargetInstance() {
    AI_Instance* i = AI_gpst_TargetInstance;
    AI_ResetTarget();
    return i;
}

}  // namespace aiargs
