#pragma once
// Typed access to a script instance's variables at their layout offsets,
// for every compiled model: a variable, an element of an array variable
// (from its element 0, the layout's _Data constant, or past its dimension
// word), and the same in the running instance. Callers check the block's
// size first where the object may be of another model (AI_b_InstanceHasBlock).

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

namespace aivars {

template <typename X>
X& Var(AI_Instance* instance, int32_t offset) {
    return *reinterpret_cast<X*>(instance->pc_VarsBuffer + offset);
}
// The running instance: the track's, or the one AI_ProcedureContext set.
template <typename X>
X& Var(int32_t offset) {
    return Var<X>(AI_gpst_CurrentInstance, offset);
}
inline int32_t& Int(AI_Instance* i, int32_t offset) { return Var<int32_t>(i, offset); }
inline float& Float(AI_Instance* i, int32_t offset) { return Var<float>(i, offset); }
inline MATH_tdst_Vector& Vec(AI_Instance* i, int32_t offset) { return Var<MATH_tdst_Vector>(i, offset); }
inline uint32_t& Ref(AI_Instance* i, int32_t offset) { return Var<uint32_t>(i, offset); }
inline int32_t& Int(int32_t offset) { return Var<int32_t>(offset); }
inline float& Float(int32_t offset) { return Var<float>(offset); }
inline MATH_tdst_Vector& Vec(int32_t offset) { return Var<MATH_tdst_Vector>(offset); }
inline uint32_t& Ref(int32_t offset) { return Var<uint32_t>(offset); }

// Element i of an array variable whose element 0 lies at `data`.
template <typename X>
X& Elem(AI_Instance* instance, int32_t data, int32_t i) {
    return Var<X>(instance, data + i * int32_t(sizeof(X)));
}
template <typename X>
X& Elem(int32_t data, int32_t i) {
    return Elem<X>(AI_gpst_CurrentInstance, data, i);
}
// Element (i, j) of a two-dimension array of first dimension dim0: the
// first index varies fastest, as in every script array.
template <typename X>
X& Elem2(AI_Instance* instance, int32_t data, int32_t dim0, int32_t i, int32_t j) {
    return Elem<X>(instance, data, i + j * dim0);
}
template <typename X>
X& Elem2(int32_t data, int32_t dim0, int32_t i, int32_t j) {
    return Elem<X>(data, i + j * dim0);
}
// Element e of a one-dimension array whose dimension word is at `offset`.
template <typename X>
X& At(AI_Instance* instance, int32_t offset, int32_t e) {
    return Elem<X>(instance, offset + 4, e);
}

}  // namespace aivars
