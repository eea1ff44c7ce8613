#pragma once
// How the camera's shared procedures reach variables: the camera's own at
// their layout offsets, the current zone's, and the few of the player's
// that they read. Every reference kept in a variable is checked before it
// is followed: an object that has gone, or whose variables are too short
// for the model the procedure expects, counts as none. Main thread only.

#include <cstdint>

#include "GameScripts/AIvars.h"
#include "GameScripts/Camera/CAMcameraLayout.h"
#include "GameScripts/Camera/CAMzoneLayout.h"
#include "Libraries/AIinterp/Sources/AIstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

struct OBJ_tdst_GameObject;

namespace camaccess {

using aivars::At;
using aivars::Float;
using aivars::Int;
using aivars::Ref;
using aivars::Var;
using aivars::Vec;

// Bytes of the instance's variable buffer (0 without a model or set).
uint32_t VarBytes(const AI_Instance* i);
// The object's instance when its variables span `bytes`; null otherwise.
AI_Instance* VarsOfObject(const OBJ_tdst_GameObject* o, uint32_t bytes);
// The instance a kept reference names (1 and 2 resolved) when that object
// is still loaded and its variables span `bytes`; null otherwise.
AI_Instance* VarsOfReference(uint32_t reference, uint32_t bytes);

// The camera's own variables; null for an object that does not carry the
// camera's set.
inline AI_Instance* Camera(const OBJ_tdst_GameObject* camera) { return VarsOfObject(camera, Camera_C_BufferSize); }
// The camera's current zone (its instance), or null when it has none or
// the reference no longer names a loaded zone.
AI_Instance* CurrentZone(AI_Instance* camera);
// The current zone's object, or null.
OBJ_tdst_GameObject* CurrentZoneObject(AI_Instance* camera);

// A variable of the player's set read at its offset; false (and `out`
// untouched) when the player has no instance or a set too short for it.
bool PlayerInt(const OBJ_tdst_GameObject* player, int32_t offset, int32_t* out);
bool PlayerFloat(const OBJ_tdst_GameObject* player, int32_t offset, float* out);

// A cached reference of a compiled function's key (AI_REF_Function or
// AI_REF_Model) as its record; null for a key that named nothing loaded.
AI_Function* FunctionRef(uint32_t value, uint32_t key);
AI_Model* ModelRef(uint32_t value, uint32_t key);
// True when the instance's track runs that function (never for none).
bool TrackRuns(const AI_Instance* i, int track, const AI_Function* function);
// True when the object's instance runs that model (never for none).
bool RunsModel(const OBJ_tdst_GameObject* o, const AI_Model* model);

// The none vector, and (0, 0, 1).
inline constexpr MATH_tdst_Vector kNull{0.0f, 0.0f, 0.0f};
inline constexpr MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};

// Small vector sums that keep the procedures readable.
inline MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline MATH_tdst_Vector Sub(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline MATH_tdst_Vector Scale(const MATH_tdst_Vector& a, float s) { return {a.x * s, a.y * s, a.z * s}; }
// The vector scaled to a length; the null vector stays null.
MATH_tdst_Vector ScaledTo(const MATH_tdst_Vector& v, float length);
// v turned about world Z by the angle (radians, counter-clockwise seen from above).
MATH_tdst_Vector TurnAboutZ(const MATH_tdst_Vector& v, float angle);
// The horizontal distance between two points.
float DistanceXY(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b);

// An object's world position and sight (minus its Y axis).
MATH_tdst_Vector PositionOf(OBJ_tdst_GameObject* o);
MATH_tdst_Vector SightOf(OBJ_tdst_GameObject* o);

}  // namespace camaccess
