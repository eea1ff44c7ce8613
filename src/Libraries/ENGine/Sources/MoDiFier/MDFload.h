#pragma once
// What the modifier types' loads share: the bounded cursor of the object
// loader (a field past the end fails the cursor and reads as zero; fields
// that speed-mode streams leave out are marked Absent), the queuing of the
// references a block names, and the small record helpers of the types.

#include <cstdint>

#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJload.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJreader.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGdefs.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAread.h"

namespace mdfload {

using Reader = OBJ_tdst_Reader;
constexpr uint32_t Absent = LOA_C_SpeedModeAbsent;

// The bytes a load consumed, or -1 when its block ran past the end.
inline int32_t Done(const Reader& r) { return r.Failed() ? -1 : static_cast<int32_t>(r.Offset()); }

// A key of 0 or -1 names no object; any other is queued for the game-object
// loader and fills the field once the references are resolved.
inline void RefObject(uint32_t key, OBJ_tdst_GameObject** field) {
    *field = nullptr;
    if (key != 0 && key != BIG_C_InvalidKey) {
        LOA_MakeFileRef(key, reinterpret_cast<void**>(field), OBJ_ul_CallbackLoadGameObject, LOA_C_MustExist);
    }
}

inline bool KeyInArchive(uint32_t key) {
    uint32_t position = 0;
    return BIG_b_FindKey(key, &position);
}

// A matrix as the archive stores it (68 bytes).
inline void ReadMatrix(Reader& r, MATH_tdst_Matrix* m) { r.Matrix(m); }

// The type data of a modifier.
template <class T>
T* Data(MDF_tdst_Modifier* m) {
    return static_cast<T*>(m->p_Data);
}

// A flat record for the modifier: a copy of the source, or the defaults.
template <class T>
T* NewRecord(MDF_tdst_Modifier* m, const void* source, const T& defaults) {
    T* d = OBJ_New<T>();
    *d = source ? *static_cast<const T*>(source) : defaults;
    m->p_Data = d;
    return d;
}

// A copy of n records that the caller owns, or null for none.
template <class T>
T* Own(const T* src, size_t n) {
    return src && n ? OBJ_Duplicate(src, n) : nullptr;
}

// An object's position; the origin without an object or matrices.
inline MATH_tdst_Vector Position(const OBJ_tdst_GameObject* o) {
    return o && o->pst_Matrices ? o->pst_Matrices[0].T : MATH_tdst_Vector{};
}

}  // namespace mdfload
