/*
 * Casts rays for the camera and decides which hits count. Both casting procedures go through
 * CastFiltered, which makes up to two casts of different variants and judges each hit by the
 * caller's flags, the object hit and its element word. The cached procedure keeps time, frame
 * count and answer per slot in the camera's variables and casts again only when the slot is due.
 * The last-ray variables are shared by the slots, so they describe the latest cast made through
 * the cached procedure, which need not be that of the slot just asked.
 */
#include "GameScripts/Camera/CAMcameraRays.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMcameraAccess.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Platform/Kernel/VirtualMemory.h"

using namespace camaccess;

namespace {

// Element-word bits the filters read.
constexpr int32_t kWordSeeThrough = 0x400;
constexpr int32_t kWord20 = 0x20;
constexpr int32_t kWordGroupE = 0xe;
// The mask that reads the word of the element the world's last ray hit.
constexpr int32_t kLastRayWord = 0xffff;
// The camera's zone-set flag that makes its own volume found by rays.
constexpr int32_t kOwnVolume = 0x400;
// Frames since the last cast after a reset: past any slot's minimum.
constexpr float kFramesAfterReset = 9999.0f;

// An empty reference or a null object never matches. The reference is resolved before the
// comparison, so 1 and 2 match the main actors they stand for.
bool IsReference(uint32_t reference, const OBJ_tdst_GameObject* o) {
    return o && reference && AI_MainActorResolve(reference) == plat::ToEngineAddress(o);
}

bool IsTarget(AI_Instance* cam, const OBJ_tdst_GameObject* o) {
    for (int32_t k = 0; k < Camera_mk_Targets_Count; ++k)
        if (IsReference(At<uint32_t>(cam, Camera_mk_Targets, k), o)) return true;
    return false;
}

// One cast of the given variant; *word the hit element's word (0 without a hit).
OBJ_tdst_GameObject* CastOnce(OBJ_tdst_GameObject* camera, const MATH_tdst_Vector* origin,
                              const MATH_tdst_Vector* direction, int32_t include, int32_t exclude, int32_t kind,
                              int32_t flags, int32_t variant, int32_t* word) {
    // The volume is off for this one cast only and comes back on before the hit is examined, so
    // none of the filter's early returns can leave it off.
    if (flags & Camera_C_Ray_HideOwnVolume) AI_EvalFunc_COLZDEFlagsSet_C(camera, 0, kOwnVolume);
    OBJ_tdst_GameObject* h = AI_EvalFunc_COLRayCast_C(camera, origin, direction, include, exclude, kind, variant);
    if (flags & Camera_C_Ray_HideOwnVolume) AI_EvalFunc_COLZDEFlagsSet_C(camera, kOwnVolume, 0);
    *word = h ? AI_EvalFunc_COLReportElementWordGet_C(camera, kLastRayWord) : 0;
    return h;
}

// A first-cast hit that is passed over does not lengthen the ray: the second cast starts again
// from the same origin with variant 2 and has rules of its own. The first cast accepts a hit
// unless something excuses it, while the second accepts only hits whose word carries one of the
// known bits.
OBJ_tdst_GameObject* CastFiltered(OBJ_tdst_GameObject* camera, AI_Instance* cam, const MATH_tdst_Vector* origin,
                                  const MATH_tdst_Vector* direction, int32_t include, int32_t exclude,
                                  int32_t kind, int32_t flags) {
    if (AI_EvalFunc_MATHVecEqual_C(direction, &kNull, 0.0001f)) return nullptr;
    const uint32_t followed = Ref(cam, Camera_mk_FollowedActor);
    int32_t w = 0;
    if (!(flags & Camera_C_Ray_NoFirstCast)) {
        // Variant 1 passes over the elements the camera's own collision mask names.
        OBJ_tdst_GameObject* h = CastOnce(camera, origin, direction, include, exclude, kind, flags, 1, &w);
        if (h) {
            const bool passed = (w & kWordSeeThrough) ||
                                ((flags & Camera_C_Ray_SkipActing) && AI_EvalFunc_OBJActionStateGet_C(h)) ||
                                ((flags & Camera_C_Ray_SkipFollowed) && IsReference(followed, h)) ||
                                ((flags & Camera_C_Ray_SkipTargets) && IsTarget(cam, h)) ||
                                ((flags & Camera_C_Ray_SkipGroupE) && (w & kWordGroupE));
            if (!passed) return h;
        }
    }
    // All three flags must be set to leave out the second cast, hence the comparison with the
    // whole mask: 0x2, 0x4 and 0x8 make 0xe, so flags 0x2f stop here and flags 0x6 go on to cast
    // again.
    constexpr int32_t kNoSecond = Camera_C_Ray_SkipFollowed | Camera_C_Ray_SkipSecond20 | Camera_C_Ray_SkipTargets;
    if ((flags & kNoSecond) == kNoSecond) return nullptr;
    OBJ_tdst_GameObject* h = CastOnce(camera, origin, direction, include, exclude, kind, flags, 2, &w);
    if (!h) return nullptr;
    // The bits are tested in a fixed order and the first group found decides alone. A word of 0x22
    // is judged here as 0x20, so Camera_C_Ray_SkipGroupE does not drop it.
    if (w & kWord20) {
        if (flags & Camera_C_Ray_SkipSecond20) return nullptr;
        if ((flags & Camera_C_Ray_SkipFollowed) && IsReference(followed, h)) return nullptr;
        if ((flags & Camera_C_Ray_SkipActing) && AI_EvalFunc_OBJActionStateGet_C(h)) return nullptr;
        return h;
    }
    if (w & kWordGroupE) return (flags & Camera_C_Ray_SkipGroupE) ? nullptr : h;
    // An element with bit 0x400 is passed over by the first cast, yet counts as a hit here unless
    // the camera's own volume is hidden.
    if (w & kWordSeeThrough) return (flags & Camera_C_Ray_HideOwnVolume) ? nullptr : h;
    return nullptr;
}

// The last-ray variables from a hit (or cleared without one).
void KeepLastRay(AI_Instance* cam, OBJ_tdst_GameObject* h, int32_t* cob_flags, int32_t* word) {
    *cob_flags = h ? AI_EvalFunc_COLCobElementFlagsGet_C(h) : 0;
    *word = h ? AI_EvalFunc_COLReportElementWordGet_C(h, kLastRayWord) : 0;
    Int(cam, Camera_mi_LastRayCobFlags) = *cob_flags;
    Int(cam, Camera_mi_LastRayWord) = *word;
    Ref(cam, Camera_mk_LastRayObject) = h ? plat::ToEngineAddress(h) : 0;
}

}  // namespace

// Casts every time and leaves the slot tables and last-ray variables alone, so it does not disturb
// what a cached ray has recorded.
void Camera_fn_oCastRay(OBJ_tdst_GameObject* camera, const MATH_tdst_Vector* origin,
                        const MATH_tdst_Vector* direction, int32_t include, int32_t exclude, int32_t kind,
                        int32_t flags, OBJ_tdst_GameObject** hit) {
    AI_ProcedureContext context(camera);
    AI_Instance* cam = Camera(camera);
    *hit = cam ? CastFiltered(camera, cam, origin, direction, include, exclude, kind, flags) : nullptr;
}

// The ray's arguments are not kept with the slot. Until the slot is due, its old answer comes back
// even when origin, direction or flags differ, so callers that share a slot also share its answer.
void Camera_fn_bCastRayCached(OBJ_tdst_GameObject* camera, int32_t slot, const MATH_tdst_Vector* origin,
                              const MATH_tdst_Vector* direction, int32_t include, int32_t exclude, int32_t kind,
                              int32_t flags, int32_t* hit) {
    AI_ProcedureContext context(camera);
    *hit = 0;
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    const float now = AI_EvalFunc_TIMEGet_C();
    int32_t cob_flags = 0, word = 0;
    // A slot outside the tables still writes the last-ray variables, just as a slot's real cast
    // does.
    if (slot < 0 || slot >= Camera_C_RaySlotCount) {
        OBJ_tdst_GameObject* h = CastFiltered(camera, cam, origin, direction, include, exclude, kind, flags);
        KeepLastRay(cam, h, &cob_flags, &word);
        *hit = h ? 1 : 0;
        return;
    }
    // Both are references into the camera's variables, so the assignments below write the slot's
    // entries.
    float& last = At<float>(cam, Camera_mf_RayLastTime, slot);
    float& frames = At<float>(cam, Camera_mf_RayFramesSince, slot);
    // Time and count must both allow the cast, and the count must be above the minimum, not equal
    // to it. With a minimum of 2 and the interval already over, three calls after a cast get the
    // old answer (count 0, 1, 2) and the fourth casts (count 3).
    const bool due = now >= last + At<float>(cam, Camera_mf_RayInterval, slot) &&
                     frames > At<float>(cam, Camera_mf_RayMinFrames, slot);
    if (due) {
        OBJ_tdst_GameObject* h = CastFiltered(camera, cam, origin, direction, include, exclude, kind, flags);
        KeepLastRay(cam, h, &cob_flags, &word);
        At<int32_t>(cam, Camera_mi_RayHitCobFlags, slot) = cob_flags;
        At<int32_t>(cam, Camera_mi_RayHitWord, slot) = word;
        At<int32_t>(cam, Camera_mi_RayHit, slot) = h ? 1 : 0;
        last = now;
        frames = 0.0f;
    } else {
        // This counts calls that were not due, so a slot asked twice in one frame moves on by 2.
        frames += 1.0f;
    }
    *hit = At<int32_t>(cam, Camera_mi_RayHit, slot);
}

void Camera_fn_ResetRaySlots(OBJ_tdst_GameObject* camera) {
    AI_ProcedureContext context(camera);
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    const float now = AI_EvalFunc_TIMEGet_C();
    for (int32_t k = 0; k < Camera_C_RaySlotCount; ++k) {
        At<int32_t>(cam, Camera_mi_RayHit, k) = 0;
        // Dating the last cast one interval back lets the time condition hold at once, and the
        // large frame count below does the same for the other condition.
        At<float>(cam, Camera_mf_RayLastTime, k) = now - At<float>(cam, Camera_mf_RayInterval, k);
        At<float>(cam, Camera_mf_RayFramesSince, k) = kFramesAfterReset;
        At<int32_t>(cam, Camera_mi_RayHitCobFlags, k) = 0;
    }
    Int(cam, Camera_mi_LastRayCobFlags) = 0;
    Int(cam, Camera_mi_LastRayWord) = 0;
    Ref(cam, Camera_mk_LastRayObject) = 0;
}

void Camera_fn_bIsTarget(OBJ_tdst_GameObject* camera, uint32_t object, int32_t* result) {
    AI_ProcedureContext context(camera);
    *result = 0;
    AI_Instance* cam = Camera(camera);
    if (!cam || !object) return;
    const uint32_t wanted = AI_MainActorResolve(object);
    for (int32_t k = 0; k < Camera_mk_Targets_Count; ++k) {
        if (AI_MainActorResolve(At<uint32_t>(cam, Camera_mk_Targets, k)) == wanted) {
            *result = 1;
            return;
        }
    }
}
