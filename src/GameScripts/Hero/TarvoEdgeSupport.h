#pragma once
// What the hero's edge, hang and air units share on top of the movement
// helpers: the far point, safe reading of line-event query hits (a hit index
// outside the record reads as no hit), the crossing of a line with a plane
// that never divides by zero, markers, and the rumble pulse written
// straight into the rumble manager's table. Inline code with internal
// linkage, included by those units only.

#include <cmath>
#include <cstdint>

#include "GameScripts/Hero/TarvoMoveSupport.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colq.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/COLlision/COLline.h"

namespace tarvoedge {

using namespace tarvomove;

constexpr float kPi = 3.14159265358979f;
constexpr float kFar = 100000.0f;
inline MATH_tdst_Vector FarPoint() { return {kFar, kFar, kFar}; }
inline bool IsFar(const MATH_tdst_Vector& v) { return v.x == kFar && v.y == kFar && v.z == kFar; }

// Line-event values the searches take.
constexpr int32_t kGrabbable = 0x4FF40F;
constexpr int32_t kTwoSided = 0x4C1400;

inline MATH_tdst_Vector Cross(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline MATH_tdst_Vector Neg(const MATH_tdst_Vector& a) { return {-a.x, -a.y, -a.z}; }
inline float HorizontalDistance(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    return Length(Horizontal(Sub(a, b)));
}
// The unsigned angle between two vectors (0 when either is null).
inline float Angle(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    const float n = Length(a) * Length(b);
    if (!(n > 0.0f)) return 0.0f;
    const float c = Clamp(Dot(a, b) / n, -1.0f, 1.0f);
    return std::acos(c);
}

// One hit of a query record; a hit index outside the record (-1 from a
// search that found nothing) is invalid and is never read.
struct Hit {
    int32_t n = 0;
    int32_t i = -1;
    bool Valid() const { return i >= 0 && i < AI_EvalFunc_COLQueryCountGet_C(n) && i < int32_t(COL_C_MaxQueryHits); }
    int32_t Kind() const { return AI_EvalFunc_COLQueryHitKindGet_C(n, i); }
    int32_t Value() const { return AI_EvalFunc_COLQueryHitValueGet_C(n, i); }
    int32_t Data() const { return AI_EvalFunc_COLQueryHitDataGet_C(n, i); }
    OBJ_tdst_GameObject* Owner() const { return AI_EvalFunc_COLQueryObjectGet_C(n, i); }
    MATH_tdst_Vector End(int e) const {
        MATH_tdst_Vector v{};
        AI_EvalFunc_COLQueryEndPointGet_C(n, i, e, &v);
        return v;
    }
    MATH_tdst_Vector Direction() const {
        MATH_tdst_Vector v{};
        AI_EvalFunc_COLQueryDirectionGet_C(n, i, &v);
        return v;
    }
    MATH_tdst_Vector ClosestTo(const MATH_tdst_Vector& p) const {
        MATH_tdst_Vector v{};
        AI_EvalFunc_COLQueryClosestPointGet_C(n, i, &p, &v);
        return v;
    }
};
inline int32_t HitCount(int32_t n) {
    const int32_t c = AI_EvalFunc_COLQueryCountGet_C(n);
    return c < 0 ? 0 : c > int32_t(COL_C_MaxQueryHits) ? int32_t(COL_C_MaxQueryHits) : c;
}
// The nearest segment of the record with a bit of the mask; invalid for none.
inline Hit Nearest(int32_t n, const MATH_tdst_Vector& p, int32_t mask) {
    Hit h{n, AI_EvalFunc_COLQueryNearestGet_C(n, &p, 1, mask)};
    if (!h.Valid()) h.i = -1;
    return h;
}

// The point where the line through p along d meets the plane through q with
// normal n; false (and the far point) when the line runs along the plane.
inline bool LinePlane(const MATH_tdst_Vector& p, const MATH_tdst_Vector& d, const MATH_tdst_Vector& q,
                      const MATH_tdst_Vector& n, MATH_tdst_Vector* out) {
    const float along = Dot(d, n);
    if (along == 0.0f || !std::isfinite(along)) {
        *out = FarPoint();
        return false;
    }
    const float t = Dot(Sub(q, p), n) / along;
    *out = Add(p, Scale(d, t));
    return true;
}

// The point of segment a-b nearest p at least `margin` from its ends (its
// middle when it is too short for that).
inline MATH_tdst_Vector NearestWithMargin(const MATH_tdst_Vector& p, const MATH_tdst_Vector& a,
                                          const MATH_tdst_Vector& b, float margin) {
    MATH_tdst_Vector out{};
    AI_EvalFunc_MATHPointOnSegmentMargin_C(&p, &a, &b, margin, &out);
    return out;
}

inline void PlaceMarker(uint32_t cached, const MATH_tdst_Vector& at) {
    if (OBJ_tdst_GameObject* m = Loaded(cached)) AI_EvalFunc_OBJPosSet_C(m, &at);
}

// v in world space from the object's local frame (rotation only).
inline MATH_tdst_Vector ToWorld(OBJ_tdst_GameObject* o, const MATH_tdst_Vector& v) {
    MATH_tdst_Vector out{};
    AI_EvalFunc_MATHVecLocalToGlobal_C(o, &v, &out);
    return out;
}
inline MATH_tdst_Vector ToLocal(OBJ_tdst_GameObject* o, const MATH_tdst_Vector& v) {
    MATH_tdst_Vector out{};
    AI_EvalFunc_MATHVecGlobalToLocal_C(o, &v, &out);
    return out;
}

inline void Face(OBJ_tdst_GameObject* o, const MATH_tdst_Vector& sight) {
    const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
    AI_EvalFunc_OBJBankingSightSet_C(o, &up, &sight);
}
inline void Stop(OBJ_tdst_GameObject* o) {
    const MATH_tdst_Vector zero{0.0f, 0.0f, 0.0f};
    AI_EvalFunc_DYNSpeedSet_C(o, &zero);
}

// Whether the object runs the model a cached model constant names.
inline bool ModelIs(const OBJ_tdst_GameObject* o, uint32_t cached_model) {
    const AI_Instance* instance = o ? AI_pst_GetInstance(o) : nullptr;
    if (!instance || !instance->pst_Model || cached_model == 0) return false;
    return plat::ToEngineAddress(instance->pst_Model) == cached_model;
}

// Ends a track's frame after it changed the action or the track.
inline int32_t EndFrame() {
    *AI_gpul_CurrentNodeHolder = AI_C_NodeWord_Native;
    return AI_C_CodeCompiledEnd;
}

}  // namespace tarvoedge
