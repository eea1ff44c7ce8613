#pragma once
// Reaching the hero's variables from compiled code: a variable at its byte
// offset in the running instance's buffer (the offsets of TarvoLayout.h),
// an array's element past its header, and the variables of another model's
// instance at fixed offsets.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

namespace tarvo {

// The variable at `offset` of an instance's buffer.
template <typename X>
X& Var(AI_Instance* instance, int32_t offset) {
    return *reinterpret_cast<X*>(instance->pc_VarsBuffer + offset);
}
// The same in the running instance (a procedure's own, or the track's).
template <typename X>
X& Var(int32_t offset) {
    return Var<X>(AI_gpst_CurrentInstance, offset);
}
// Element i of an array variable, from the place of its element 0 (the
// layout's _Data constant).
template <typename X>
X& Elem(AI_Instance* instance, int32_t data, int32_t i) {
    return *reinterpret_cast<X*>(instance->pc_VarsBuffer + data + i * int32_t(sizeof(X)));
}
template <typename X>
X& Elem(int32_t data, int32_t i) {
    return Elem<X>(AI_gpst_CurrentInstance, data, i);
}
// Element (i, j) of a two-dimension array variable from its element 0:
// i + j x the first dimension, as the layout table lays the array out.
template <typename X>
X& Elem2(AI_Instance* instance, int32_t data, int32_t dim0, int32_t i, int32_t j) {
    return *reinterpret_cast<X*>(instance->pc_VarsBuffer + data + (i + j * dim0) * int32_t(sizeof(X)));
}

}  // namespace tarvo
