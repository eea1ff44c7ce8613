#pragma once
// What the modifier types' loads share: the bounded cursor of the object
// loader (a field past the end fails the cursor and reads as zero; fields
// that speed-mode streams leave out are marked Absent), and the queuing of
// the references a block names.

#include <cstdint>

#include "Libraries/ENGine/Sources/OBJects/OBJload.h"
#include "Libraries/ENGine/Sources/OBJects/OBJreader.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGdefs.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAread.h"

struct OBJ_tdst_GameObject;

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

}  // namespace mdfload
