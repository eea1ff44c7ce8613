/*
 * Places the hero's collision zones, switches the modes of his foot and hand targets, and probes
 * the space and the objects around him. A zone blend starts with StartZdeBlend, which records the
 * present and the wanted centres; UpdateZdeBlend then advances the factor by the clock and places
 * the zones, and ApplyZdeBlend places them with the factor as it stands. The probes answer through
 * a result pointer that is set to a default before the instance is checked. Material probes
 * instead store their answer in the hero's variables with a time, and so limit how often a ray is
 * cast.
 */
#include "GameScripts/Hero/TarvoZones.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoProcedureSupport.h"
#include "GameScripts/LevelContent/IO_Box.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

using namespace tarvo;

namespace {

// Zone numbers of the collision set the hero's zones come in.
constexpr int32_t kZoneBody = 2;
// Zone number for each slot of the centre arrays. The slots run feet, head, chest, so slot 1 is
// the head (zone 1) and slot 2 the chest (zone 4); StartZdeBlend fills its targets in this same
// order.
constexpr int32_t kBlendZones[3] = {0, 1, 4};
constexpr int32_t kZdeModes = 6;
// Selector of the last ray cast's hit among the report selectors.
constexpr int32_t kRayHit = 0xffff;

// Indexes kRefs and the resolved values, so enum and table must keep the same order. The last
// three kinds are compared as models through ModelIs and are not fetched with Cached.
enum RefId { kFootZone, kProbeObject, kPlayer, kBox, kEnemyBrain, kEnemyBrainOld, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, Tarvo_C_Obj_WeaponZoneC},  // the foot zone object
    {AI_REF_GameObject, Tarvo_C_Obj_RayList},  // the list of objects the hero's rays may hit
    {AI_REF_GameObject, Tarvo_C_Obj_Hero},  // the player
    {AI_REF_Model, Tarvo_C_Obj_PushedModel},  // the boxes he shoves
    {AI_REF_Model, Tarvo_C_Obj_EnemyBrainModel},  // the enemy brain
    {AI_REF_Model, Tarvo_C_Obj_EnemyBrainModelOld},  // the enemy brain under its older key
};
AI_tdst_RefCache<kRefCount> g_cache{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Enters the procedure: false when the object has no script instance.
bool Enter() {
    AI_ProcedureRefresh(g_cache, g_stamp);
    return AI_gpst_CurrentInstance != nullptr;
}
OBJ_tdst_GameObject* Cached(RefId r) { return CachedObject(g_cache.aul_Values[r]); }

// A ray of the probe object against the listed objects, with the hero's
// zone ignore mask, never hitting the player himself.
OBJ_tdst_GameObject* ProbeRay(OBJ_tdst_GameObject* hero, const MATH_tdst_Vector& from, const MATH_tdst_Vector& ray) {
    // The ray is cast by the probe object, not by the hero, so its hit report belongs to the probe
    // as well. Without a probe object the answer is the same as for a ray that hits nothing.
    OBJ_tdst_GameObject* probe = Cached(kProbeObject);
    if (!probe) return nullptr;
    return AI_EvalFunc_COLRayCastList_C(probe, &from, &ray, -1, 0, 0, 1, AI_EvalFunc_COLZDEFlagsGet_C(hero),
                                        Cached(kPlayer));
}
bool ProbeRayHits(OBJ_tdst_GameObject* hero, const MATH_tdst_Vector& from, const MATH_tdst_Vector& ray) {
    return ProbeRay(hero, from, ray) != nullptr;
}
// Material byte of the last probe ray's hit, -1 when it hit nothing.
int32_t ProbeMaterial(OBJ_tdst_GameObject* hero, const MATH_tdst_Vector& from, const MATH_tdst_Vector& ray) {
    OBJ_tdst_GameObject* hit = ProbeRay(hero, from, ray);
    if (!hit) return -1;
    // Reads the report of the ray cast just above, so no other ray of the probe object may come
    // between the two.
    return AI_EvalFunc_COLReportElementByteGet_C(Cached(kProbeObject), kRayHit);
}

// Whether an object search finds an object whose cobs a sphere touches.
bool SphereTouchesObject(OBJ_tdst_GameObject* hero, const MATH_tdst_Vector& centre, float radius) {
    // Only whether anything was found matters here; the objects written to the small array are not
    // used.
    uint32_t found[3] = {};
    return AI_EvalFunc_COLObjectsSearch_C(hero, found, &centre, radius, -1, 0, 0, 2, 3) > 0;
}

void PlaceBlendZones(OBJ_tdst_GameObject* hero) {
    // The centres of both arrays are in the hero's own frame, so the zones go on moving and
    // turning with him during a blend.
    const float factor = Float(Tarvo_mf_ZdeBlendFactor);
    for (int slot = 0; slot < 3; ++slot) {
        MATH_tdst_Vector centre{};
        AI_EvalFunc_MATHVecBlend_C(&Elem<MATH_tdst_Vector>(Tarvo_av_ZoneCentresA_Data, slot),
                                   &Elem<MATH_tdst_Vector>(Tarvo_av_ZoneCentresB_Data, slot), factor, &centre);
        AI_EvalFunc_COLZDECenterSet_C(hero, kBlendZones[slot], &centre);
    }
}

// A brain found under either key counts, so enemies using the older model are treated the same.
bool IsEnemyBrain(const OBJ_tdst_GameObject* o) {
    return ModelIs(o, g_cache.aul_Values[kEnemyBrain]) || ModelIs(o, g_cache.aul_Values[kEnemyBrainOld]);
}

}  // namespace

// ------------------------------------------------------------------ zones

void Tarvo_SetupZde(OBJ_tdst_GameObject* o, int32_t mode) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    // The mode tables hold six entries: anything else would read past them.
    if (mode < 0 || mode >= kZdeModes) {
        AI_DiagError("Tarvo->SetupZde : invalid mode index.");
        return;
    }
    Int(Tarvo_mi_ZdeMode) = mode;
    // The first table gives the centre of the body zone and the second its size, both at the same
    // index. The three blended zones are not touched here.
    AI_EvalFunc_COLZDECenterSet_C(o, kZoneBody, &Elem<MATH_tdst_Vector>(Tarvo_av_ZoneBoxesA_Data, mode));
    AI_EvalFunc_COLZDESizeSet_C(o, kZoneBody, &Elem<MATH_tdst_Vector>(Tarvo_av_ZoneBoxesB_Data, mode));
}

void Tarvo_fn_ResetZdeCentres(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    // The resting centres, equal to the targets of a blend whose point is zero. The blend
    // variables stay as they are, so a later UpdateZdeBlend or ApplyZdeBlend replaces these
    // centres with blended ones.
    const MATH_tdst_Vector feet = V(0, 0, 0.5f), chest = V(0, -0.1f, 1.2f), head = V(0, -0.1f, 1.6f);
    AI_EvalFunc_COLZDECenterSet_C(o, 0, &feet);
    AI_EvalFunc_COLZDECenterSet_C(o, 4, &chest);
    AI_EvalFunc_COLZDECenterSet_C(o, 1, &head);
}

void Tarvo_fn_StartZdeBlend(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* point, float duration) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    // Nothing moves in this call: it only prepares the factor, the times and the two sets of
    // centres.
    Float(Tarvo_mf_ZdeBlendFactor) = 0.0f;
    Float(Tarvo_mf_ZdeBlendStart) = Now();
    const MATH_tdst_Vector here = Position(o);
    // Takes the zones from where they are now, so a blend started in the middle of another goes on
    // without a jump. The centres are read in world space; taking off his position and turning the
    // rest into his frame makes them fit for PlaceBlendZones.
    for (int slot = 0; slot < 3; ++slot) {
        MATH_tdst_Vector world{};
        AI_EvalFunc_COLZDECenterGet_C(o, kBlendZones[slot], &world);
        const MATH_tdst_Vector offset = Sub(world, here);
        AI_EvalFunc_MATHVecGlobalToLocal_C(o, &offset, &Elem<MATH_tdst_Vector>(Tarvo_av_ZoneCentresA_Data, slot));
    }
    // The point shifts the three resting centres and is itself given in the hero's frame. A point
    // of (0, 0.3, 0) puts the head target at (0, 0.2, 1.6).
    Elem<MATH_tdst_Vector>(Tarvo_av_ZoneCentresB_Data, 0) = Add(*point, V(0, 0, 0.5f));
    Elem<MATH_tdst_Vector>(Tarvo_av_ZoneCentresB_Data, 1) = Add(*point, V(0, -0.1f, 1.6f));
    Elem<MATH_tdst_Vector>(Tarvo_av_ZoneCentresB_Data, 2) = Add(*point, V(0, -0.1f, 1.2f));
    Float(Tarvo_mf_ZdeBlendDuration) = duration;
}

void Tarvo_fn_UpdateZdeBlend(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    float& factor = Float(Tarvo_mf_ZdeBlendFactor);
    // With a duration of 0.4, a call 0.1 seconds after the start gives a factor of 0.25. Once the
    // factor is 1 the clock is no longer read, but the zones are still placed on each call.
    if (factor < 1.0f) {
        const float duration = Float(Tarvo_mf_ZdeBlendDuration);
        // A blend of no length is at its end at once.
        const float t = duration > 0.0f ? (Now() - Float(Tarvo_mf_ZdeBlendStart)) / duration : 1.0f;
        factor = std::isfinite(t) ? std::clamp(t, 0.0f, 1.0f) : 1.0f;
    }
    PlaceBlendZones(o);
}

void Tarvo_fn_ApplyZdeBlend(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    // Uses the stored factor without advancing it, so it can put the zones back in place without
    // affecting the timing.
    PlaceBlendZones(o);
}

void Tarvo_fn_SnapFootZDE(OBJ_tdst_GameObject* o, int32_t foot) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    if (foot != 1 && foot != 2) AI_DiagError("Tarvo->fn_SnapFootZDE : Invalid foor index");
    OBJ_tdst_GameObject* zone = Cached(kFootZone);
    // Foot 1 hangs the zone on bone 13 and any other value on bone 14, also after the message
    // about an invalid index.
    OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIBoneObjectGet_C(o, foot == 1 ? 13 : 14);
    // Both objects are needed; without either one, the zone keeps its present parent and matrix.
    if (!zone || !bone) return;
    AI_EvalFunc_OBJFatherSet_C(zone, bone);
    const MATH_tdst_Vector at = V(0.3f, 0, 0), a = V(0, 0, 1), b = V(0, 1, 0), c = V(1, 0, 0);
    AI_EvalFunc_OBJSetMatrix_C(zone, &at, &a, &b, &c);
}

// ------------------------------------------------------------------ limb target modes

void Tarvo_fn_SetFootIKMode(OBJ_tdst_GameObject* o, int32_t mode, float rate, float delay) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    // Asking for the mode already set does nothing, so a caller may repeat its request without
    // restarting the blend. While foot targets are disabled the mode does not change either.
    if (!Int(Tarvo_mb_FootIKEnabled) || mode == Int(Tarvo_mi_FootIKMode)) return;
    Int(Tarvo_mi_FootIKMode) = mode;
    Float(Tarvo_mf_FootIKDelay) = delay;
    Float(Tarvo_mf_FootIKStartTime) = Now();
    // Keeps the last pelvis and foot positions as they were at the change of mode, before the
    // blend value is reset below.
    Vec(Tarvo_mv_PelvisSaved) = Vec(Tarvo_mv_PelvisLast);
    Vec(Tarvo_mv_Foot1Saved) = Vec(Tarvo_mv_Foot1Last);
    Vec(Tarvo_mv_Foot2Saved) = Vec(Tarvo_mv_Foot2Last);
    // A rate of zero or less completes the change at once, with the blend at 1 and the previous
    // rate left in its variable. A positive rate starts the blend from 0.
    if (rate <= 0.0f) {
        Float(Tarvo_mf_FootIKBlend) = 1.0f;
    } else {
        Float(Tarvo_mf_FootIKBlend) = 0.0f;
        Float(Tarvo_mf_FootIKRate) = rate;
    }
}

void Tarvo_fn_SetHandTargetMode(OBJ_tdst_GameObject* o, int32_t mode, float rate) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    // Follows the same rules as SetFootIKMode, but with two hand positions to save and no delay or
    // start time.
    if (!Int(Tarvo_mb_HandTargetEnabled) || mode == Int(Tarvo_mi_HandReachMode)) return;
    Int(Tarvo_mi_HandReachMode) = mode;
    Vec(Tarvo_mv_Hand1Saved) = Vec(Tarvo_mv_Hand1Last);
    Vec(Tarvo_mv_Hand2Saved) = Vec(Tarvo_mv_Hand2Last);
    if (rate <= 0.0f) {
        Float(Tarvo_mf_HandTargetBlend) = 1.0f;
    } else {
        Float(Tarvo_mf_HandTargetBlend) = 0.0f;
        Float(Tarvo_mf_HandTargetRate) = rate;
    }
}

// ------------------------------------------------------------------ probes

void Tarvo_fn_ProbeGroundMaterial(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* point, int32_t force) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    // Within 3 seconds of the last probe the stored material stays in use unless forced. A miss is
    // stored as -1 and timed like a hit, so it is not retried any sooner.
    if (!force && Now() - Float(Tarvo_mf_ProbedMaterialTime) < 3.0f) return;
    Int(Tarvo_mi_ProbedMaterial) = ProbeMaterial(o, *point, V(0, 0, -1));
    Float(Tarvo_mf_ProbedMaterialTime) = Now();
}

void Tarvo_fn_ProbeMaterialAlong(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* point, const MATH_tdst_Vector* ray,
                                 int32_t force) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    // Has its own time and its own result variable, so it neither delays nor overwrites the
    // downward probe above. The caller's ray sets both direction and length.
    if (!force && Now() - Float(Tarvo_mf_GroundMaterialTime) < 3.5f) return;
    Int(Tarvo_mi_GroundMaterial) = ProbeMaterial(o, *point, *ray);
    Float(Tarvo_mf_GroundMaterialTime) = Now();
}

void Tarvo_fn_bHasHeadroom(OBJ_tdst_GameObject* o, int32_t* result, const MATH_tdst_Vector* point) {
    *result = 0;
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    // The sphere of radius 0.4 at 0.6 covers heights from 0.2 to 1.0 above the point, and the ray
    // from its centre goes on up to 1.8. Both must be clear; starting the sphere at 0.2 keeps it
    // off the ground he would stand on.
    const MATH_tdst_Vector raised = Add(*point, V(0, 0, 0.6f));
    if (SphereTouchesObject(o, raised, 0.4f)) return;
    const MATH_tdst_Vector up = V(0, 0, 1.2f);
    *result = AI_EvalFunc_COLRayCast_C(o, &raised, &up, -1, 0, 0, 1) ? 0 : 1;
}

void Tarvo_fn_bIsSpaceFree(OBJ_tdst_GameObject* o, int32_t* result, const MATH_tdst_Vector* point,
                           const MATH_tdst_Vector* direction) {
    *result = 0;
    AI_ProcedureContext context(o);
    // For a direction of length 1, the sphere reaches from 0.3 to 0.9 ahead of the point. The
    // direction is used at the length given, so a longer one moves the tested spot further away.
    if (!Enter()) return;
    *result = SphereTouchesObject(o, Add(*point, Scale(*direction, 0.6f)), 0.3f) ? 0 : 1;
}

void Tarvo_fn_bHasSideClearance(OBJ_tdst_GameObject* o, int32_t* result, const MATH_tdst_Vector* point,
                                const MATH_tdst_Vector* direction) {
    *result = 0;
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    // Both rays start 0.2 along the direction and run 0.6 back against it, ending 0.4 behind the
    // point. They lie 0.48 to either side along the hero's X axis at a height of 0.8; one hit is
    // enough to leave the result at 0.
    const MATH_tdst_Vector base = Add(Add(*point, Scale(*direction, 0.2f)), V(0, 0, 0.8f));
    const MATH_tdst_Vector side = Scale(AxisX(o), 0.48f);
    const MATH_tdst_Vector ray = Scale(*direction, -0.6f);
    for (const MATH_tdst_Vector& start : {Add(base, side), Sub(base, side)}) {
        if (AI_EvalFunc_COLRayCast_C(o, &start, &ray, -1, 0, 0, 1)) return;
    }
    *result = 1;
}

void Tarvo_fn_vFindFreeDirection(OBJ_tdst_GameObject* o, MATH_tdst_Vector* result, const MATH_tdst_Vector* point,
                                 MATH_tdst_Vector* direction, const MATH_tdst_Vector* step) {
    *result = V(0, 0, 0);
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    // Taken from the direction as the caller passed it, before it is normalised below, so the
    // sideways distance is 0.35 only for a horizontal direction of length 1.
    const MATH_tdst_Vector side = Cross(*direction, V(0, 0, 1));
    // Four corners, two on each side, at 1.8 and 0.2 times the step. With a step of (0, 0, 1) they
    // are 1.8 and 0.2 above the point. They are computed once and serve both directions tried.
    const MATH_tdst_Vector starts[4] = {
        Add(Add(*point, Scale(side, 0.35f)), Scale(*step, 1.8f)),
        Add(Sub(*point, Scale(side, 0.35f)), Scale(*step, 1.8f)),
        Add(Add(*point, Scale(side, 0.35f)), Scale(*step, 0.2f)),
        Add(Sub(*point, Scale(side, 0.35f)), Scale(*step, 0.2f)),
    };
    *direction = Scale(Normalised(*direction), 1.2f);
    // Captures by reference, so the second call tests the reversed direction. One blocked corner
    // rules a direction out.
    const auto blocked = [&] {
        for (const MATH_tdst_Vector& s : starts)
            if (ProbeRayHits(o, s, *direction)) return true;
        return false;
    };
    if (!blocked()) {
        *result = Normalised(*direction);
        return;
    }
    *direction = Scale(*direction, -1.0f);
    // The caller's direction is changed as well: it comes back 1.2 long, and reversed once the
    // first try is blocked. If both ways are blocked the result stays zero, which is how the
    // caller can tell.
    if (!blocked()) *result = Normalised(*direction);
}

// ------------------------------------------------------------------ touched objects

void Tarvo_fn_bPushTouchedObjects(OBJ_tdst_GameObject* o, int32_t* result, int32_t selector) {
    *result = 0;
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    uint32_t listed[5] = {};
    // The count is clamped to the size of the array, so the loop can't run past the five entries.
    const int32_t n = std::clamp(AI_EvalFunc_COLReportObjectsList_C(o, listed, 5, selector), 0, 5);
    // Two touched objects always act. A single one acts only with KeepHeld set or once the air
    // start time is at least 2 seconds back: at 1.5 seconds without KeepHeld, nothing is pushed.
    const bool acts = n > 1 || (n == 1 && (Int(Tarvo_mi_KeepHeld) || Now() - Float(Tarvo_mf_AirStartTime) >= 2.0f));
    if (!acts) return;
    const MATH_tdst_Vector here = Position(o);
    for (int32_t i = 0; i < n; ++i) {
        OBJ_tdst_GameObject* other = AI_pst_LiveObject(listed[i]);
        if (!other || !ModelIs(other, g_cache.aul_Values[kBox])) continue;
        MATH_tdst_Vector away = Sub(Position(other), here);
        // Height is dropped before normalising, so the nudge is level and its length of 0.1 does
        // not depend on how far above or below the box is.
        away.z = 0.0f;
        away = Scale(Normalised(away), 0.1f);
        IO_Box_fn_Nudge(other, &away);
        *result = 1;
    }
}

void Tarvo_fn_bNotifyTouchedObjects(OBJ_tdst_GameObject* o, int32_t* result, int32_t selector, int32_t single) {
    *result = 0;
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    uint32_t listed[10] = {};
    const int32_t n = std::clamp(AI_EvalFunc_COLReportObjectsList_C(o, listed, 10, selector), 0, 10);
    // The count covers all touched objects, not just enemies: with single set, an enemy together
    // with one other object passes, while an enemy alone does not.
    if (!(n > 1 || (n == 1 && single == 0))) return;
    OBJ_tdst_GameObject* player = Cached(kPlayer);
    const MATH_tdst_Vector zero = V(0, 0, 0);
    for (int32_t i = 0; i < n; ++i) {
        OBJ_tdst_GameObject* other = AI_pst_LiveObject(listed[i]);
        if (!other || !IsEnemyBrain(other)) continue;
        // Sent to each enemy brain among the touched objects; the result becomes 1 only when at
        // least one was sent. The message is given the cached player object, not the object the
        // procedure was called on.
        AI_EvalFunc_MSGSendFull_C(other, 1, player, nullptr, &zero, &zero, 1000.0f, 0.0f, 788, 0);
        *result = 1;
    }
}
