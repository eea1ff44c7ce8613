/*
 * Decides which protagonist an enemy should turn on, by filtering the director's ring targets or
 * by weighing two candidates. Selection runs each active target through Rejected and then keeps
 * one by distance or by order. The choice between two leans on the engagement test, which in turn
 * reads priority, nearby holders and the stored engagement time. The functions write only to the
 * caller's result, starting it at null or 0 so that an early exit means "none" or "no".
 */
#include "GameScripts/Director/ActorDirectorTargetChoice.h"

#include <cmath>

#include "GameScripts/Director/ActorDirectorAccess.h"
#include "GameScripts/Director/ActorDirectorAttacks.h"
#include "GameScripts/Director/ActorDirectorDispatch.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_arr.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

using namespace actordirector;
using enemybrain::Length;
using enemybrain::Sub;

namespace {

// Also the upper limit in nearest mode, where a target farther away than this is not taken.
constexpr float kNoDistance = 99999.0f;

// Passes the object on without a null test, so callers check it first, as OutsideAngle does for
// its asker.
MATH_tdst_Vector PositionOf(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector p{};
    AI_EvalFunc_OBJPosGet_C(o, &p);
    return p;
}

// The test of o matters when there is no companion: two nulls would otherwise compare equal and a
// missing actor would pass for her.
bool IsCompanion(OBJ_tdst_GameObject* o) { return o && o == Companion(); }
bool IsHero(OBJ_tdst_GameObject* o) { return o && o == Hero(); }

// Cells the enemies must not be sent to: both cost bits, or exactly 0x10.
bool Restricted(int32_t cell) { return (cell & 0x18) == 0x18 || cell == 0x10; }

// The object the ray from the asker's aim point toward the target's, as
// long as their distance d, meets first.
OBJ_tdst_GameObject* SightRay(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* asker,
                              OBJ_tdst_GameObject* target, float d) {
    MATH_tdst_Vector from{}, to{};
    ActorDirector_fn_vGetActorAimPosition(director, &from, asker);
    ActorDirector_fn_vGetActorAimPosition(director, &to, target);
    const MATH_tdst_Vector along = Sub(to, from);
    const float length = Length(along);
    // Aim points that coincide give no direction and would divide by zero. The null result fails
    // both the sight test and the blocked test.
    if (length == 0.0f) return nullptr;
    // The direction comes from the aim points but the length from the caller, so aim points 8
    // apart with d = 10 give a ray of 10.
    const MATH_tdst_Vector ray = enemybrain::Scale(along, d / length);
    return AI_EvalFunc_COLRayCast_C(asker, &from, &ray, -1, 0, 0, 1);
}

// The slope test: the angle between the unit direction to the target and
// that direction's x and y with the z of the normalised vector.
bool OutsideAngle(OBJ_tdst_GameObject* asker, OBJ_tdst_GameObject* target, const MATH_tdst_Vector& vector,
                  float largest) {
    // Without an asker the direction is taken from the origin.
    const MATH_tdst_Vector to = Sub(PositionOf(target), asker ? PositionOf(asker) : MATH_tdst_Vector{});
    const float to_length = Length(to);
    const float v_length = Length(vector);
    // A target exactly at the asker's position has no direction to measure and is accepted.
    if (to_length == 0.0f) return false;
    const MATH_tdst_Vector u = enemybrain::Scale(to, 1.0f / to_length);
    // Only the slope of the vector counts, not its heading. For a level target with u = (1, 0, 0)
    // and a vector (3, 0, 4) of length 5, w is (1, 0, 0.8), which is about 38.7 degrees from u.
    const MATH_tdst_Vector w{u.x, u.y, v_length > 0.0f ? vector.z / v_length : 0.0f};
    return AI_EvalFunc_MATHVecAngle_C(&u, &w) > largest;
}

// Why mode 1 turns target t away; false when it is accepted.
bool Rejected(const Vars& d, int32_t t, OBJ_tdst_GameObject* target, OBJ_tdst_GameObject* asker,
              const MATH_tdst_Vector& vector, float largest_angle, float lowest_z,
              float highest_z, int32_t flags, float distance) {
    OBJ_tdst_GameObject* director = d.Object();
    const bool counting_down = d.Countdown(t) > 0.0f;
    if ((flags & kSelectNoHero) && (IsHero(target) || counting_down)) return true;
    if ((flags & kSelectNoCompanion) && (IsCompanion(target) || counting_down)) return true;
    // No flag switches this test off. An engagement stamped at 100 keeps the companion out until
    // the clock reaches about 130, while a stamp of 0 means she has not been engaged.
    if (IsCompanion(target) && d.Engaged(t) != 0.0f && !AI_EvalFunc_TIMEElapsed_C(d.Engaged(t), 30.0f)) return true;
    if ((flags & kSelectFreeCell) && Restricted(d.CellValue(t))) return true;
    if ((flags & kSelectNoBlockedCell) && (d.CellValue(t) & 0x20)) return true;
    if (flags & kSelectInBand) {
        const float z = PositionOf(target).z;
        if (z < lowest_z || z > highest_z) return true;
    }
    if (flags & kSelectUnsaturated) {
        int32_t saturated = 0;
        ActorDirector_fn_bIsTargetSaturated(director, &saturated, t, 0);
        if (saturated != 0) return true;
    }
    // The vector's length serves as the range: (3, 0, 4) accepts targets up to and including 5
    // from the point.
    if ((flags & kSelectInRange) && distance > Length(vector)) return true;
    if (flags & kSelectInSight) {
        if (SightRay(director, asker, target, distance) != target) return true;
    } else if (flags & kSelectBlocked) {
        // Being blocked needs a hit on something else, so a ray that meets nothing is turned away
        // just like one that reaches the target. When both sight flags are set, the branch above
        // decides alone.
        OBJ_tdst_GameObject* hit = SightRay(director, asker, target, distance);
        if (!hit || hit == target) return true;
    }
    if ((flags & kSelectInAngle) && OutsideAngle(asker, target, vector, largest_angle)) return true;
    if (flags & (kSelectAlive | kSelectDead)) {
        int32_t life = 0;
        ActorDirector_fn_iGetActorLife(director, &life, target);
        // With both life flags set only the alive test applies.
        if ((flags & kSelectAlive) ? life == 0 : life >= 1) return true;
    }
    return false;
}

// A null target counts as having no holders, which lets callers pass a missing hero or companion.
int32_t HoldersNear(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject* target) {
    int32_t n = 0;
    if (target) ActorDirector_fn_iCountHoldersNear(director, &n, target);
    return n;
}

}  // namespace

// Mode 2 looks only at point + vector and ignores the asker, the limits and the flags. Any mode
// other than 1 or 2 leaves *out null.
void fn_oSelectAttackTarget(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject** out, int32_t mode,
                            OBJ_tdst_GameObject* asker, const MATH_tdst_Vector* point, const MATH_tdst_Vector* vector,
                            float largest_angle, float lowest_z, float highest_z, int32_t flags) {
    AI_ProcedureContext context(director);
    *out = nullptr;
    const Vars d(director);
    if (!d || !point || !vector) return;
    if (mode == 2) {
        const MATH_tdst_Vector at{point->x + vector->x, point->y + vector->y, point->z + vector->z};
        // The search takes a plain array, so the enemy references must lie one after another from
        // index 0.
        const uint32_t* enemies = &d.Enemy(0);
        const int32_t i = AI_EvalFunc_ARRNearestObjectFind_C(enemies, ActorDirector_C_Enemies, &at);
        // The bounds test guards the list against an index that names no entry, such as a negative
        // one for nothing found.
        if (i >= 0 && i < ActorDirector_C_Enemies) *out = Live(d.Enemy(i));
        return;
    }
    if (mode != 1) return;
    int32_t chosen = -1;
    float best = kNoDistance;
    for (int32_t t = 0; t < ActorDirector_C_Targets; ++t) {
        OBJ_tdst_GameObject* target = Live(d.Target(t));
        if (!IsActive(target)) continue;
        const float distance = Length(Sub(PositionOf(target), *point));
        if (Rejected(d, t, target, asker, *vector, largest_angle, lowest_z, highest_z, flags, distance))
            continue;
        // Nearest takes precedence when both distance flags are set. With neither, each accepted
        // target replaces the one before.
        if (flags & kSelectNearest) {
            if (distance <= best) {
                best = distance;
                chosen = t;
            }
        } else if (flags & kSelectFarthest) {
            // The farthest so far: the start value only stands for "none yet".
            if (chosen < 0 || distance >= best) {
                best = distance;
                chosen = t;
            }
        } else {
            chosen = t;
        }
    }
    if (chosen >= 0) *out = Live(d.Target(chosen));
}

void ActorDirector_fn_bIsCompanionEngaged(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor) {
    AI_ProcedureContext context(director);
    *out = 0;
    const Vars d(director);
    if (!d || !actor) return;
    int32_t priority = 0;
    GetActorPriority(director, &priority, actor);
    // The gate is the actor's priority, not a comparison with the companion: below 128 the answer
    // is 0 whatever the ring or the clock says.
    if (priority < 128) return;
    // Holders close by settle it at once; the engagement time matters only when nobody is near.
    if (HoldersNear(director, actor) >= 1) {
        *out = 1;
        return;
    }
    const int32_t t = TargetIndex(d, RefOf(actor));
    // An engagement time of 0 is "never engaged", not an engagement at the
    // clock's start.
    if (t >= 0 && d.Engaged(t) != 0.0f && !AI_EvalFunc_TIMEElapsed_C(d.Engaged(t), 25.0f)) *out = 1;
}

void ActorDirector_fn_oChooseTarget(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject** out,
                                    OBJ_tdst_GameObject* first, OBJ_tdst_GameObject* second) {
    AI_ProcedureContext context(director);
    *out = nullptr;
    // One missing candidate hands the choice to the other, and two missing ones give null.
    if (!first || !second) {
        *out = first ? first : second;
        return;
    }
    int32_t engaged = 0;
    // The first is tested first, so when both count as engaged the second is returned.
    ActorDirector_fn_bIsCompanionEngaged(director, &engaged, first);
    if (engaged) {
        *out = second;
        return;
    }
    ActorDirector_fn_bIsCompanionEngaged(director, &engaged, second);
    if (engaged) {
        *out = first;
        return;
    }
    OBJ_tdst_GameObject* hero = Hero();
    // From here the result is the hero or the companion themselves, whichever way round the
    // candidates came. Holder counts of 3 for the hero and 0 for her give the companion; 3 and 1
    // give the hero.
    OBJ_tdst_GameObject* companion = Companion();
    *out = companion && HoldersNear(director, hero) >= 3 && HoldersNear(director, companion) == 0 ? companion : hero;
}

void ActorDirector_fn_oGetPartner(OBJ_tdst_GameObject* director, OBJ_tdst_GameObject** out,
                                  OBJ_tdst_GameObject* actor) {
    AI_ProcedureContext context(director);
    *out = nullptr;
    if (!actor) return;
    if (IsHero(actor)) *out = Companion();
    else if (IsCompanion(actor)) *out = Hero();
}

void ActorDirector_fn_bMayTeleportAttack(OBJ_tdst_GameObject* director, int32_t* out, OBJ_tdst_GameObject* actor,
                                         OBJ_tdst_GameObject* excluded) {
    AI_ProcedureContext context(director);
    *out = 0;
    const Vars d(director);
    OBJ_tdst_GameObject* hero = Hero();
    // Only the hero can be struck this way, so any other actor gets 0.
    if (!d || !hero || actor != hero) return;
    if (!AI_EvalFunc_COLReportTest_C(hero, 64) || !AI_EvalFunc_TIMEElapsed_C(d.F(ActorDirector_mf_CombatStamp2), 15.0f))
        return;
    // The large start value makes an empty ring, or a hero with no ring index, count as nobody
    // near.
    float nearest = 9999.0f;
    const int32_t t = TargetIndex(d, RefOf(hero));
    const MATH_tdst_Vector at = PositionOf(hero);
    for (int32_t s = 0; t >= 0 && s < ActorDirector_C_Slots; ++s) {
        const uint32_t holder = d.Holder(s, t);
        // Slots under the director's own reference are no real holders, and the excluded actor
        // must not count as crowding the hero.
        if (holder == 0 || Same(holder, d.SelfRef()) || (excluded && Same(holder, RefOf(excluded)))) continue;
        OBJ_tdst_GameObject* o = Live(holder);
        if (!o) continue;
        const float distance = Length(Sub(PositionOf(o), at));
        if (distance < nearest) nearest = distance;
    }
    if (nearest > 5.0f) {
        // A first attack time of 0 means none has been made, and without this test it would pass
        // as an old attack.
        const float first = d.F(ActorDirector_mf_FirstAttackTime);
        *out = first != 0.0f && AI_EvalFunc_TIMEElapsed_C(first, 15.0f) ? 1 : 0;
    } else {
        *out = AI_EvalFunc_TIMEElapsed_C(d.F(ActorDirector_mf_CombatStamp), 10.0f) &&
                       !AI_EvalFunc_TIMEElapsed_C(d.F(ActorDirector_mf_LastCountedAttack), 15.0f)
                   ? 1
                   : 0;
    }
}
