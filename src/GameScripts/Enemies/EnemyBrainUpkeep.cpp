/*
 * Refreshes what the enemy senses around it and runs a few small timed processes of its brain.
 * UpdateSenseFlags gathers the results of ray casts, contact lists and time stamps in one bit
 * field. The probes are separate functions that answer through *out, and bSeesTarget reads the bit
 * field back when it skips its cast. Teleport requests and pushes work in two steps: a flag and a
 * time are stored first, and the matching update call acts on them later. A deadly fall empties
 * the life values before it picks the death action.
 */
#include "GameScripts/Enemies/EnemyBrainUpkeep.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Enemies/EnemyBrainPresentation.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/Enemies/EnemyBrainDispatch.h"
#include "GameScripts/Enemies/EnemyBrainKeys.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainState.h"
#include "GameScripts/Enemies/EnemyBrainTime.h"
#include "GameScripts/GameFlow/VCR_Manager.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"

using namespace enemybrain;

namespace {

// Checks the size of the variable block. Functions that use brain variables return early when it
// fails, with *out already set to 0 where they have one.
bool BrainVars() { return HasVarsOfSize(EnemyBrain_C_VarBufferSize); }

enum : int { kVcr, kCount };
const AI_tdst_KeyRef kRefs[kCount] = {
    {AI_REF_GameObject, EnemyBrain_C_Obj_VcrManager},
};
AI_tdst_RefCache<kCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

constexpr int32_t kGroundReports = 64;
constexpr int32_t kContactListSize = 25;

// Other bits stay as they are, so a sense that is not tested in a frame keeps its last result.
void SetBit(int32_t bit, bool on) {
    int32_t& flags = Int(EnemyBrain_mi_SenseFlags);
    flags = on ? (flags | bit) : (flags & ~bit);
}

bool Probe(OBJ_tdst_GameObject* enemy, const MATH_tdst_Vector& offset, float height, float scale) {
    int32_t hit = 0;
    EnemyBrain_fn_bGroundProbe(enemy, &hit, &offset, height, scale);
    return hit != 0;
}

}  // namespace

void EnemyBrain_fn_UpdateSenseFlags(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars()) return;
    // This copy has to come before the first SetBit, or the previous flags would already hold this
    // frame's results.
    Int(EnemyBrain_mi_PrevSenseFlags) = Int(EnemyBrain_mi_SenseFlags);
    if (AI_EvalFunc_COLReportTest_C(enemy, kGroundReports)) {
        Int(EnemyBrain_mi_OnSpecialGround) = AI_EvalFunc_COLReportElementShortGet_C(enemy, kGroundReports) == 53;
        // Time since the last ground report: the length of the fall on landing, and just the gap
        // between two reports while the enemy stands. It has to be read before the next line
        // overwrites GroundTime.
        Float(EnemyBrain_mf_AirDuration) = Now() - Float(EnemyBrain_mf_GroundTime);
        Float(EnemyBrain_mf_GroundTime) = Now();
    } else {
        Int(EnemyBrain_mi_OnSpecialGround) = 0;
    }
    // Ground counts for 0.02 s after the last report and a wall for 0.25 s after the last contact,
    // so a short gap does not drop the bit.
    SetBit(EnemyBrain_C_SenseGround, !AI_EvalFunc_TIMEElapsed_C(Float(EnemyBrain_mf_GroundTime), 0.02f));
    SetBit(EnemyBrain_C_SenseWall, !AI_EvalFunc_TIMEElapsed_C(Float(EnemyBrain_mf_ContactTime), 0.25f));

    // Ledges: the probe ahead and the test behind alternate between frames
    // unless both run every frame.
    const MATH_tdst_Vector facing = Vec(EnemyBrain_mv_Facing);
    MATH_tdst_Vector moving{};
    AI_EvalFunc_DYNSpeedGet_C(enemy, &moving);
    // An enemy standing still is treated as moving the way it faces, so it still gets the probe
    // ahead. If the facing is null too, the block is skipped and both ledge bits keep their
    // values.
    if (IsNull(moving)) moving = facing;
    if (!IsNull(moving)) {
        const float d = Dot(Normalised(moving), facing);
        const bool every = Int(EnemyBrain_mi_SenseEveryFrame) != 0;
        bool ahead_ran = false;
        if (every || AI_EvalFunc_AIFrameParity_C(enemy)) {
            ahead_ran = true;
            // Moving backward or sideways clears the bit without a cast. For a facing of (1, 0, 0)
            // the ray starts 1.5 above the position and runs (0.525, 0, -2.25), so it ends 0.525
            // ahead and 0.75 below. A miss means a ledge.
            const bool ledge = d > 0.0f && !Probe(enemy, Scale(facing, 0.35f), 1.5f, -1.5f);
            SetBit(EnemyBrain_C_SenseLedgeAhead, ledge);
        }
        if (every || !ahead_ran) {
            bool ledge = false;
            // Without a target, or at another action priority, the bit is cleared without a cast.
            // The ray here ends 1 behind and 1.5 below the position.
            if (Ref(EnemyBrain_mk_Target) != 0 && Int(EnemyBrain_mi_ActionPriority) == 150)
                ledge = !Probe(enemy, Scale(facing, -0.5f), 1.5f, -2.0f);
            SetBit(EnemyBrain_C_SenseLedgeBehind, ledge);
        }
    }

    SetBit(EnemyBrain_C_SenseTrail, false);
    for (int32_t i = 0; i < 3; ++i) {
        const uint32_t trail = Elem<uint32_t>(EnemyBrain_mk_TrailObject_Data, i);
        // A slot takes part when it has an object and its probe is switched on. One touching slot
        // is enough, so the loop stops there.
        if (trail == 0 || Elem<int32_t>(EnemyBrain_mi_TrailProbeOn_Data, i) == 0) continue;
        OBJ_tdst_GameObject* object = AI_pst_LiveObject(trail);
        if (!object) continue;
        int32_t touches = 0;
        const MATH_tdst_Vector probe = Elem<MATH_tdst_Vector>(EnemyBrain_mv_TrailProbe_Data, i);
        EnemyBrain_fn_bTrailTouches(enemy, &touches, object, &probe);
        if (touches) {
            SetBit(EnemyBrain_C_SenseTrail, true);
            break;
        }
    }

    if (Int(EnemyBrain_mi_ZoneSense)) {
        int32_t kind = 0;
        EnemyBrain_fn_iGetZoneKindContact(enemy, &kind);
        // The kind is already a bit value, 8 or 16, or 0 for no zone, so it can be joined in
        // directly.
        Int(EnemyBrain_mi_SenseFlags) |= kind;
    }

    if (Ref(EnemyBrain_mk_Target) == 0) {
        SetBit(EnemyBrain_C_SenseTargetSeen, false);
    } else if (Int(EnemyBrain_mi_Engaged)) {
        // With a target but not engaged, the bit is left as it was.
        int32_t seen = 0;
        EnemyBrain_fn_bSeesTarget(enemy, &seen);
        SetBit(EnemyBrain_C_SenseTargetSeen, seen != 0);
    }
}

void EnemyBrain_fn_iGetZoneKindContact(OBJ_tdst_GameObject* enemy, int32_t* out) {
    AI_ProcedureContext context(enemy);
    *out = 0;
    if (!BrainVars()) return;
    // The collection fills at most the list's 25 entries.
    uint32_t touching[kContactListSize] = {};
    // The clamp keeps the loop inside the array whatever count comes back.
    const int32_t n = std::clamp(AI_EvalFunc_COLObjectsCollect_C(enemy, touching, kContactListSize, 2, 2, -1, 0),
                                 0, kContactListSize);
    for (int32_t i = 0; i < n; ++i) {
        OBJ_tdst_GameObject* o = AI_pst_LiveObject(touching[i]);
        if (!o) continue;
        // The first object with value 1 or 2 decides, and others are passed over. Values 0, 1, 2
        // in list order give 8, because the search ends at the second object.
        const int32_t value = AI_EvalFunc_COLZDEValueGet_C(o, 2);
        if (value == 2) {
            *out = 16;
            return;
        }
        if (value == 1) {
            *out = 8;
            return;
        }
    }
}

void EnemyBrain_fn_bSeesTarget(OBJ_tdst_GameObject* enemy, int32_t* out) {
    AI_ProcedureContext context(enemy);
    *out = 0;
    if (!BrainVars()) return;
    const MATH_tdst_Vector ray = Vec(EnemyBrain_mv_SightVector);
    const uint32_t target = Ref(EnemyBrain_mk_Target);
    // A ray is cast when the aim point has moved or the last cast is 1.5 s old. Otherwise the
    // answer is the stored flag, which saves a cast per call while the target stands still.
    const bool aim_moved = !AI_VecEqual(&Vec(EnemyBrain_mv_TargetAimPrevious), &Vec(EnemyBrain_mv_TargetAim));
    if (!IsNull(ray) && target != 0 &&
        (aim_moved || AI_EvalFunc_TIMEElapsed_C(Float(EnemyBrain_mf_SightCheckTime), 1.5f))) {
        Float(EnemyBrain_mf_SightCheckTime) = Now();
        // Subtracting a negative height raises the start by 0.5. The target counts as seen when
        // the cast returns that very object, so anything else it returns hides the target.
        const MATH_tdst_Vector from = Sub(Vec(EnemyBrain_mv_Position), {0.0f, 0.0f, -0.5f});
        OBJ_tdst_GameObject* hit = AI_EvalFunc_COLRayCast_C(enemy, &from, &ray, -1, 0, 0, 1);
        OBJ_tdst_GameObject* wanted = AI_pst_LiveObject(target);
        *out = hit && wanted && hit == wanted ? 1 : 0;
        return;
    }
    *out = (Int(EnemyBrain_mi_SenseFlags) & EnemyBrain_C_SenseTargetSeen) ? 1 : 0;
}

// Casts from height above the position through the point at offset. The scale is passed negative:
// -1 would end the ray exactly at that point, and -1.5 carries it half as far again, below the
// feet.
void EnemyBrain_fn_bGroundProbe(OBJ_tdst_GameObject* enemy, int32_t* out, const MATH_tdst_Vector* offset, float height,
                                float scale) {
    AI_ProcedureContext context(enemy);
    *out = 0;
    if (!BrainVars() || !offset) return;
    const MATH_tdst_Vector from = Sub(Vec(EnemyBrain_mv_Position), {0.0f, 0.0f, -height});
    const MATH_tdst_Vector down{offset->x, offset->y, offset->z - height};
    const MATH_tdst_Vector ray = Scale(down, -scale);
    // A null ray cannot be cast: it counts as a miss.
    *out = AI_EvalFunc_COLRayCast_C(enemy, &from, &ray, -1, 0, 0, 1) ? 1 : 0;
}

// The ray starts at the trail object and ignores the enemy's variables, so no size check is needed
// here.
void EnemyBrain_fn_bTrailTouches(OBJ_tdst_GameObject* enemy, int32_t* out, OBJ_tdst_GameObject* trail,
                                 const MATH_tdst_Vector* probe) {
    AI_ProcedureContext context(enemy);
    *out = 0;
    // A null probe reaches nothing.
    if (!trail || !probe || IsNull(*probe)) return;
    const MATH_tdst_Vector from = Position(trail);
    *out = AI_EvalFunc_COLRayCast_C(trail, &from, probe, -1, 0, 0, 1) ? 1 : 0;
}

void EnemyBrain_fn_CheckHeightZone(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars()) return;
    OBJ_tdst_GameObject* goal = AI_pst_LiveObject(Ref(EnemyBrain_mk_GoalObject));
    if (!goal) return;
    const float z = Position(goal).z;
    const float own = Position(enemy).z;
    // The limits are relative to the goal object and inclusive: with the goal at 10 and limits of
    // -1 and 3, heights from 9 to 13 pass. Leaving the range is just reported; the enemy is not
    // moved.
    if (own < z + Float(EnemyBrain_mf_HeightMin) || own > z + Float(EnemyBrain_mf_HeightMax))
        AI_DiagError("AI Error: Actor is outside of allowed zone");
}

void EnemyBrain_fn_UpdateTeleportRequest(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars() || !Int(EnemyBrain_mi_TeleportRequested)) return;
    // The wait is chosen anew on each call. A request that is 3 s old without a target goes
    // through as soon as there is one.
    const float wait = Ref(EnemyBrain_mk_Target) != 0 ? 0.25f : 10.0f;
    if (!AI_EvalFunc_TIMEElapsed_C(Float(EnemyBrain_mf_TeleportRequestTime), wait)) return;
    if (ebd::CinematicRuns()) {
        // A cinematic restarts the wait and keeps the request, so the teleport does not follow at
        // once when the cinematic ends.
        Float(EnemyBrain_mf_TeleportRequestTime) = Now();
        return;
    }
    EnemyBrain_fn_StartAction(enemy, 94, 1, 1);
    Int(EnemyBrain_mi_TeleportRequested) = 0;
    Float(EnemyBrain_mf_TeleportRequestTime) = 0.0f;
}

void EnemyBrain_fn_StartPush(OBJ_tdst_GameObject* enemy, const MATH_tdst_Vector* direction, float duration,
                             float speed) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars() || !direction) return;
    // A running push or a hit state wins: the new push is dropped, not queued.
    if (Int(EnemyBrain_mi_Pushing) || Int(EnemyBrain_mi_HitState)) return;
    // Straight up or down gives no way to be pushed: no push at all.
    const MATH_tdst_Vector d = Normalised(Horizontal(*direction));
    if (IsNull(d)) return;
    // The height is removed before normalising, so a steep direction still pushes at full speed:
    // (3, 4, 10) becomes (0.6, 0.8, 0).
    Vec(EnemyBrain_mv_PushDirection) = d;
    Int(EnemyBrain_mi_Pushing) = 1;
    Float(EnemyBrain_mf_PushTimeLeft) = duration;
    Float(EnemyBrain_mf_PushSpeed) = speed;
    Float(EnemyBrain_mf_PushRamp) = 0.0f;
}

void EnemyBrain_fn_UpdatePush(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars() || !Int(EnemyBrain_mi_Pushing)) return;
    const float dt = AI_EvalFunc_TIMEFrameGet_C();
    float& left = Float(EnemyBrain_mf_PushTimeLeft);
    left = std::max(left - dt, 0.0f);
    // The exact comparison works because std::max returns 0 itself. The frame that uses up the
    // time sets no speed, so a push shorter than its first frame moves nothing.
    if (left == 0.0f) {
        Int(EnemyBrain_mi_Pushing) = 0;
        return;
    }
    float& ramp = Float(EnemyBrain_mf_PushRamp);
    // The ramp reaches full strength after 0.1 s. With frames of 0.02 s it starts at 0.2 and is at
    // 1 on the fifth.
    if (ramp < 1.0f) ramp = std::min(ramp + dt * 10.0f, 1.0f);
    const MATH_tdst_Vector v = Scale(Vec(EnemyBrain_mv_PushDirection), dt * Float(EnemyBrain_mf_PushSpeed) * ramp);
    AI_EvalFunc_DYNSpeedSet_C(enemy, &v);
}

void EnemyBrain_fn_DieFromFall(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars()) return;
    // g_refs is read further down for the VCR manager, so it has to be refreshed first.
    AI_ProcedureRefresh(g_refs, g_stamp);
    Int(EnemyBrain_mi_LifeReserve) = 0;
    Int(EnemyBrain_mi_Life) = 0;
    Float(EnemyBrain_mf_AltBodyEffectsLeft) = 0.0f;
    int32_t blocked = 0;
    ActorDirector_fn_bIsActionBlocked(ebd::Director(), &blocked);
    if (!blocked) {
        if (OBJ_tdst_GameObject* vcr = AI_pst_LiveObject(g_refs.aul_Values[kVcr]))
            VCR_Manager_fn_RaiseRewindLock(vcr, 0.3f);
    }
    // This reads AltBodyEffects, not the AltBodyEffectsLeft cleared above, so the choice between
    // actions 95 and 87 is still open here.
    if (Float(EnemyBrain_mf_AltBodyEffects) > 0.0f) {
        EnemyBrain_fn_SetAction(enemy, 95);
        EnemyBrain_fn_KillPaletteEffectsSoft(enemy);
    } else {
        EnemyBrain_fn_SetAction(enemy, 87);
    }
    // Die comes last, when the life values are 0 and the death action is set.
    EnemyBrain_fn_Die(enemy, 0);
}

void EnemyBrain_fn_ClearHurtResult(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars()) return;
    Int(EnemyBrain_mi_HurtResult) = 0;
    Int(EnemyBrain_mi_AlwaysBlockLimit) = 0;
}
