/*
 * Turns variable offsets and kept references into pointers that can be followed, or null. The
 * lookups are layered: VarBytes measures an instance's buffer, VarsOfObject compares it with the
 * size the caller needs, and VarsOfReference and CurrentZone feed it objects resolved from
 * references. The remaining helpers check cached keys and tracks and do small vector work. No
 * result is stored here, so each call resolves its reference afresh.
 */
#include "GameScripts/Camera/CAMcameraAccess.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace camaccess {

uint32_t VarBytes(const AI_Instance* i) {
    if (!i || !i->pc_VarsBuffer || !i->pst_Model || !i->pst_Model->pst_VarSet) return 0;
    return i->pst_Model->pst_VarSet->ul_SizeBufferInit;
}

AI_Instance* VarsOfObject(const OBJ_tdst_GameObject* o, uint32_t bytes) {
    AI_Instance* i = o ? AI_pst_GetInstance(o) : nullptr;
    return VarBytes(i) >= bytes ? i : nullptr;
}

AI_Instance* VarsOfReference(uint32_t reference, uint32_t bytes) {
    return VarsOfObject(AI_pst_LiveObject(reference), bytes);
}

AI_Instance* CurrentZone(AI_Instance* camera) {
    return camera ? VarsOfReference(Ref(camera, Camera_mk_CurrentZone), CameraZone_C_BufferSize) : nullptr;
}

OBJ_tdst_GameObject* CurrentZoneObject(AI_Instance* camera) {
    // CurrentZone runs first, so an object comes back only when its variables span a whole zone
    // buffer.
    return CurrentZone(camera) ? AI_pst_LiveObject(Ref(camera, Camera_mk_CurrentZone)) : nullptr;
}

bool PlayerInt(const OBJ_tdst_GameObject* player, int32_t offset, int32_t* out) {
    // The 4 is the size of the variable itself: offset 8 needs a buffer of at least 12 bytes. An
    // offset of -4 wraps to 0 in this sum and passes the size test, hence the separate sign test
    // before the read.
    AI_Instance* i = VarsOfObject(player, static_cast<uint32_t>(offset) + 4u);
    if (!i || offset < 0) return false;
    *out = Int(i, offset);
    return true;
}

bool PlayerFloat(const OBJ_tdst_GameObject* player, int32_t offset, float* out) {
    AI_Instance* i = VarsOfObject(player, static_cast<uint32_t>(offset) + 4u);
    if (!i || offset < 0) return false;
    *out = Float(i, offset);
    return true;
}

namespace {
void* Referenced(uint32_t value, uint32_t key) {
    // An unknown key resolves to itself; below the arena no record lives.
    if (value == key || value < plat::kEngineAddressBase || value == 0xFFFFFFFFu) return nullptr;
    return plat::FromEngineAddress(value);
}
}  // namespace

AI_Function* FunctionRef(uint32_t value, uint32_t key) { return static_cast<AI_Function*>(Referenced(value, key)); }
AI_Model* ModelRef(uint32_t value, uint32_t key) { return static_cast<AI_Model*>(Referenced(value, key)); }

bool TrackRuns(const AI_Instance* i, int track, const AI_Function* function) {
    // A null function is refused first, since it would otherwise match a track slot that is null
    // too.
    return i && function && track >= 0 && track < AI_C_MaxTracks && i->apst_Tracks[track] == function;
}

bool RunsModel(const OBJ_tdst_GameObject* o, const AI_Model* model) {
    const AI_Instance* i = o ? AI_pst_GetInstance(o) : nullptr;
    return i && model && i->pst_Model == model;
}

MATH_tdst_Vector ScaledTo(const MATH_tdst_Vector& v, float length) {
    const float n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Without this return a null vector would divide by zero. For (3, 4, 0) and length 10, n is 5
    // and the result is (6, 8, 0).
    if (n == 0.0f) return v;
    return Scale(v, length / n);
}

MATH_tdst_Vector TurnAboutZ(const MATH_tdst_Vector& v, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    // Example: (1, 0, 5) turned by pi/2 gives (0, 1, 5), up to rounding.
    return {c * v.x - s * v.y, s * v.x + c * v.y, v.z};
}

float DistanceXY(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    return std::hypot(a.x - b.x, a.y - b.y);
}

MATH_tdst_Vector PositionOf(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector p;
    AI_EvalFunc_OBJPosGet_C(o, &p);
    return p;
}

MATH_tdst_Vector SightOf(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector s;
    AI_EvalFunc_OBJSightGet_C(o, &s);
    return s;
}

}  // namespace camaccess
