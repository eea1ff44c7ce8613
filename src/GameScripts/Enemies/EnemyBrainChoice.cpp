/*
 * Chooses what an enemy does next and answers with the registered code of an action, or -1 when
 * there is none. The combat chooser sorts the situation into a category and hands it to the
 * attack, wait or reposition choice; the approach and engagement choosers first decide whether the
 * running action is kept, then share one chain of tests that ends in a move or a wait. A single
 * random roll is drawn per decision and passed to the chance tests. The helpers read and write the
 * running instance, so the public procedures open the context and check the variables first.
 */
#include "GameScripts/Enemies/EnemyBrainPaths.h"
#include "GameScripts/Enemies/EnemyBrainChoice.h"
#include "GameScripts/Enemies/EnemyBrainQueries.h"

#include <cmath>

#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Enemies/EnemyBrainActions.h"
#include "GameScripts/Enemies/EnemyBrainDestination.h"
#include "GameScripts/Enemies/EnemyBrainDecisionSupport.h"
#include "GameScripts/Enemies/EnemyBrainDispatch.h"
#include "GameScripts/Enemies/EnemyBrainOrders.h"
#include "GameScripts/Enemies/EnemyBrainState.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/Enemies/EnemyBrainStatus.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "GameScripts/Director/ActorDirectorDispatch.h"

using ebd::CodeOf;
using ebd::Elem;
using ebd::Float;
using ebd::Int;
using ebd::Vec;

namespace {

// These are action numbers, not registered codes. CodeOf turns them into codes for the caller, and
// ActionNumber turns a code back before it is compared with them.
constexpr int32_t kForward = 19, kLeft = 20, kRight = 21, kBack = 16;

using Test = void (*)(OBJ_tdst_GameObject*, int32_t*);
// The answer starts at 0, so a test that writes nothing counts as a no.
bool Ask(Test test, OBJ_tdst_GameObject* o) {
    int32_t r = 0;
    test(o, &r);
    return r != 0;
}
bool AskRoll(void (*test)(OBJ_tdst_GameObject*, int32_t*, float), OBJ_tdst_GameObject* o, float r) {
    int32_t v = 0;
    test(o, &v, r);
    return v != 0;
}
bool InRange(OBJ_tdst_GameObject* o, int32_t margin) {
    int32_t r = 0;
    EnemyBrain_fn_bIsInAttackRange(o, &r, margin);
    return r != 0;
}

int32_t Current() { return Int(EnemyBrain_mi_ActionRequest); }

MATH_tdst_Vector PathPoint0() { return Elem<MATH_tdst_Vector>(EnemyBrain_mav_PathPoints_Data, 0); }

float HorizontalDistance(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    const float dx = a.x - b.x, dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

// The answer is a category, not an action: 50 and 51 lead to an attack, 70 to action 30, 90 to a
// reposition, 210 to a wait, and 0 leaves BestCombat to reposition. The same roll r goes into the
// three chance tests, so they do not draw separately.
int32_t Category(OBJ_tdst_GameObject* o, float r) {
    OBJ_tdst_GameObject* target = ebd::Target();
    if (!target) return 210;
    int32_t v = 0;
    // Without a director the value stays 0 and is treated like 20, 70 and 110 in the switch.
    if (OBJ_tdst_GameObject* director = ebd::Director()) ActorDirector_fn_iGetActorAttackValue(director, &v, target);
    Int(EnemyBrain_mi_TargetAttackValue) = v;
    const MATH_tdst_Vector tp = Vec(EnemyBrain_mv_TargetPosition), me = Vec(EnemyBrain_mv_Position);
    const float d = HorizontalDistance(tp, me), h = tp.z - me.z;
    // The three tests are wrapped so that they run when a case asks for them, in the order that
    // case needs.
    auto reposition = [&] {
        int32_t x = 0;
        EnemyBrain_fn_bShouldReposition(o, &x, d, r);
        return x != 0;
    };
    auto attack = [&] {
        int32_t x = 0;
        EnemyBrain_fn_bCanAttack(o, &x, d, h, r);
        return x != 0;
    };
    auto special = [&] {
        int32_t x = 0;
        EnemyBrain_fn_bCanSpecialAttack(o, &x, d, h, r);
        return x != 0;
    };
    switch (v) {
        case 50: {
            int32_t facing = 0;
            EnemyBrain_fn_bFacingEachOther(o, &facing, d);
            // With this item flag set, facing comes before repositioning; without it the
            // reposition test gets its turn first and facing is looked at again afterwards.
            if (facing && AI_EvalFunc_ACTNextItemFlagsTest_C(o, 0x8000)) return 70;
            if (reposition()) return 90;
            if (facing) return 70;
            return attack() ? 50 : 210;
        }
        case 70: case 20: case 110: case 0:
            if (reposition()) return 90;
            return attack() ? 50 : 210;
        case 190: case 156: case 211:
            // These values lead to no attack at all: the enemy repositions or waits.
            return reposition() ? 90 : 210;
        case 220: case 230:
            if (reposition()) return 90;
            return special() ? 51 : 210;
        default:
            return 0;
    }
}

// The score is the gap between an attack's reach and the target's distance, so lower is better.
struct Candidate {
    int32_t action;
    float score;
};

// An attack fits when it has all the bits of mask. The three fitting attacks whose reach lies
// closest to the target's distance are kept and one of them is drawn at random, which varies the
// blows without picking one far out of reach while closer ones exist.
int32_t AttackChoice(int32_t mask) {
    const MATH_tdst_Vector tp = Vec(EnemyBrain_mv_TargetPosition), me = Vec(EnemyBrain_mv_Position);
    // Closer targets count as 1.5 away. At a real distance of 0.8 an attack with reach 1.5 scores
    // 0 and not 0.7.
    const float d = std::fmax(HorizontalDistance(tp, me), 1.5f);
    const int32_t history = Int(EnemyBrain_mi_AttackHistoryCount);
    // The stored count is held between 0 and the size of the attack arrays before it bounds the
    // loops.
    const int32_t n = history < 0 ? 0 : history > ebd::kAttackCount ? ebd::kAttackCount : history;
    const int32_t last = Int(EnemyBrain_mi_LastAttack);
    bool game_flag = false;
    // The global object is asked at most once per choice, and not at all when no fitting attack
    // carries bit 0x20.
    bool game_flag_asked = false;
    Candidate slots[3];
    int32_t count = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t action = Elem<int32_t>(EnemyBrain_mai_AttackActions_Data, i);
        const int32_t flags = Elem<int32_t>(EnemyBrain_mai_AttackFlags_Data, i);
        // The attack made last is left out here, so it is not repeated while another one fits.
        if (action == last || (flags & mask) != mask) continue;
        if (flags & 0x20) {
            if (!game_flag_asked) {
                game_flag_asked = true;
                if (OBJ_tdst_GameObject* global = ebd::GlobalObject()) {
                    int32_t set = 0;
                    Global_fn_bTestGameFlags(global, &set, 1);
                    game_flag = set != 0;
                }
            }
            if (!game_flag) continue;
        }
        Candidate carried{action, std::fabs(Elem<float>(EnemyBrain_maf_AttackReach_Data, i) - d)};
        if (count < 3) {
            slots[count++] = carried;
            continue;
        }
        // A better candidate pushes out a worse one, which is then tried on the slots that follow,
        // so the worst of the four drops out. With scores 0.5, 2.0 and 1.0 in the slots, a new 0.8
        // takes the second one; the 2.0 finds no worse slot and is lost.
        for (Candidate& slot : slots) {
            if (slot.score > carried.score) {
                const Candidate t = slot;
                slot = carried;
                carried = t;
            }
        }
    }
    if (count > 0) {
        const int32_t pick = count > 1 ? AI_EvalFunc_MATHRandInt_C(0, count) : 0;
        // A drawn index outside the filled slots falls back to the first.
        return CodeOf(slots[pick < 0 || pick >= count ? 0 : pick].action);
    }
    // Nothing was left, for example because the one fitting attack was also the last one made.
    // This pass allows the last attack again and takes the first entry that fits the mask.
    if (history > 1) {
        for (int32_t i = 0; i < n; ++i) {
            const int32_t action = Elem<int32_t>(EnemyBrain_mai_AttackActions_Data, i);
            if ((Elem<int32_t>(EnemyBrain_mai_AttackFlags_Data,
                i) & mask) == mask && action >= 0) return CodeOf(action);
        }
        AI_DiagError("Action was not registered as a valid action");
        return -1;
    }
    // With no more than one attack listed the mask is not looked at: the last attack is repeated,
    // or the first entry taken when none was made yet.
    return CodeOf(last != -1 ? last : Elem<int32_t>(EnemyBrain_mai_AttackActions_Data, 0));
}

// Picks among up to three wait variants, of which -1 marks an unused one. A wait already running
// is kept until its time is up, so that asking in every frame does not make the enemy switch
// between variants.
int32_t WaitChoice(OBJ_tdst_GameObject* o) {
    int32_t state = 0;
    if (OBJ_tdst_GameObject* director = ebd::Director()) ActorDirector_fn_iGetStateValue(director, &state);
    // A missing director also leaves the state at 0, so such an enemy gets action 0 unless its
    // link is waiting.
    if (state == 0 && !Ask(EnemyBrain_fn_bIsLinkWaiting, o)) return CodeOf(0);
    int32_t w = ebd::ActionNumber(Current());
    auto variant = [](int32_t i) { return Elem<int32_t>(EnemyBrain_mai_WaitActions_Data, i); };
    const float now = ebd::Now();
    if (!ebd::IsWait(w)) {
        w = variant(0);
        if (AI_EvalFunc_MATHRandInt_C(0, 4) == 1) {
            for (int32_t v = 1; v <= 2; ++v) {
                if (variant(v) != -1 && AI_EvalFunc_MATHRandInt_C(0, 3) == 1) {
                    w = variant(v);
                    break;
                }
            }
        }
        // The stored time lies up to 10 ahead, and the test below wants 15 more. At time 100 with
        // a draw of 4 it holds 104, so the next change is possible from about 119.
        Float(EnemyBrain_mf_NextWaitVariantTime) = now + AI_EvalFunc_MATHRandFloat_C(0.0f, 10.0f);
    } else if (AI_EvalFunc_TIMEElapsed_C(Float(EnemyBrain_mf_NextWaitVariantTime), 15.0f)) {
        for (int32_t v = 1; v <= 2; ++v) {
            // The variant in play is passed over. If no other is drawn, w keeps it and the time is
            // still set anew.
            if (variant(v) != -1 && variant(v) != w && AI_EvalFunc_MATHRandInt_C(0, 2) != 0) {
                w = variant(v);
                break;
            }
        }
        Float(EnemyBrain_mf_NextWaitVariantTime) = now + AI_EvalFunc_MATHRandFloat_C(0.0f, 15.0f);
    }
    return CodeOf(w);
}

// Answers 3 when b lies within 45 degrees of a, whose cosine is 0.707107, and otherwise 1 or 2 by
// the sign of the cross product. Heights are dropped first. With a along (1, 0), b along (0, 1)
// gives z = 1 and so 2, while (0, -1) gives 1; straight behind, z is 0 and the answer is 2.
int32_t Classify(MATH_tdst_Vector a, MATH_tdst_Vector b) {
    a.z = 0.0f;
    b.z = 0.0f;
    a = ebd::Normalised(a);
    b = ebd::Normalised(b);
    const float k = ebd::Dot(a, b);
    const float z = a.x * b.y - a.y * b.x;
    if (k >= 0.707107f && z >= -0.785398f && z <= 0.785398f) return 3;
    return z < 0.0f ? 1 : 2;
}

// Moves the enemy toward the first path point. Teleporting comes first, and the tests for having
// arrived and for a blocked way both end in a wait, so the distance is measured only when a walk
// makes sense.
int32_t MoveChoice(OBJ_tdst_GameObject* o) {
    const float r = AI_EvalFunc_MATHRandFloat_C(0.0f, 100.0f);
    MATH_tdst_Vector p = PathPoint0();
    float near_ = 1.5f, far_ = 0.25f;
    int32_t teleport = 0;
    EnemyBrain_fn_bWantsTeleport(o, &teleport, &p, r);
    if (teleport) return CodeOf(94);
    if (Ask(EnemyBrain_fn_bAtPathPoint, o)) return WaitChoice(o);
    if (Int(EnemyBrain_mb_LinkWait) && (Int(EnemyBrain_mi_AbilityFlags) & 0x1000000)) return CodeOf(3);
    if (!Ask(EnemyBrain_fn_bCanMoveToPathPoint, o)) return WaitChoice(o);
    const MATH_tdst_Vector target = Vec(EnemyBrain_mv_TargetPosition);
    // When the path point is the target itself, far_ becomes 2.5. A longer distance has already
    // returned action 3 by the time far_ is used, so close to the target the enemy goes over to
    // the single step.
    if (AI_VecEqual(&p, &target)) {
        near_ = 2.0f;
        far_ = 2.5f;
    }
    const MATH_tdst_Vector me = Vec(EnemyBrain_mv_Position);
    // The height is levelled after the comparison with the target, which needs the whole point,
    // and makes l a horizontal distance.
    p.z = me.z;
    const float l = std::sqrt(ebd::Dot(ebd::Sub(p, me), ebd::Sub(p, me)));
    if (!ebd::Target()) return CodeOf(1);
    if (l > 2.5f) return CodeOf(3);
    // Action 3 already past half of its animation is let run on over the middle distance. At l =
    // 2.0, frame 18 of 30 gives 0.6 and keeps it; frame 9 gives 0.3 and the step is taken.
    if (l > far_ && l > near_ && AI_EvalFunc_ACTCurrentActionGet_C(o) == 3) {
        const int32_t frames = AI_EvalFunc_ANIFrameCountGet_C(o, 0);
        if (frames > 0 && AI_EvalFunc_ANIFrameGet_C(o, 0) / float(frames) > 0.5f) return CodeOf(3);
    }
    const int32_t step = CodeOf(kForward);
    return step == -1 ? -1 : step | ebd::kRestart;
}

// Finds a step that brings the enemy to its place round the target. Forbidden directions are
// struck out first; then the look-at point, an ally on the same spot and the position against the
// assigned slot are tried in that order. The fallbacks run from the sides to forward, then to the
// layout distances, and end in a wait.
int32_t Reposition(OBJ_tdst_GameObject* o) {
    bool allow19 = true, allow20 = true, allow21 = true;
    const int32_t flags = Int(EnemyBrain_mi_StateFlags);
    // With this flag set exactly one of the three steps is struck out, chosen by the product c.
    if (flags & 1) {
        const float c = Vec(EnemyBrain_mv_Sight).z * -Vec(EnemyBrain_mv_ContactNormal).z;
        if (c < -0.523599f)
            allow21 = false;
        else if (c > 0.523599f)
            allow20 = false;
        else
            allow19 = false;
    }
    if (Int(EnemyBrain_mi_CellRight) & 0x20) allow21 = false;
    if (Int(EnemyBrain_mi_CellLeft) & 0x20) allow20 = false;
    if ((Int(EnemyBrain_mi_CellFront) & 0x20) && !Int(EnemyBrain_mb_RequestPending)) allow19 = false;
    // When a single direction is left it is taken at once, without looking at the target. With
    // none left the code goes on, and the side and forward fallbacks below then end in a wait.
    if (!allow21 && (allow19 != allow20)) return CodeOf(allow19 ? kForward : kLeft);
    if (allow21 && !allow19 && !allow20) return CodeOf(kRight);

    // The fallbacks are defined from last to first, and each calls just those above it, so the
    // chain cannot turn in a circle.
    auto wait = [&] { return WaitChoice(o); };
    // Step 9: forward when allowed, else the wait choice.
    auto step9 = [&] { return allow19 ? CodeOf(kForward) : wait(); };
    // Step 10: a wait choice, redrawn when it names a forbidden step.
    auto step10 = [&] {
        const int32_t w = wait();
        const int32_t n = ebd::ActionNumber(w);
        if (w == -1 || (n == kLeft && !allow20) || (n == kRight && !allow21)) return wait();
        if (n == kForward) return step9();
        return w;
    };
    auto step8 = [&] {
        const float band = Float(EnemyBrain_mf_DepthBand);
        const float dd = Float(EnemyBrain_mf_LayoutSignedDistance);
        // The value -1 needs its own test ahead of the others, or it would fall under 0.2 and give
        // the error message. A band of 0.35 or more steps forward from a distance above 0.75, a
        // narrower one from above 1.25: at distance 1.0, band 0.4 gives forward and band 0.3 goes
        // to step 10.
        if (band == -1.0f) return dd > 1.25f ? step9() : wait();
        if (band >= 0.35f) return dd > 0.75f ? step9() : step10();
        if (band < 0.2f) {
            AI_DiagError("AI Error");
            return wait();
        }
        return dd > 1.25f ? step9() : step10();
    };
    auto step7 = [&] {
        // Sideways corrections are made when the enemy has a layout slot other than 0 or is in
        // range. An extra of -1.0 then asks for a step right and 1.0 for one left; between -0.75
        // and 0.75 the depth decides.
        if (Int(EnemyBrain_mi_LayoutSlot) != 0 || InRange(o, 1)) {
            const float extra = Float(EnemyBrain_mf_LayoutExtra);
            if (extra < -0.75f && allow21) return CodeOf(kRight);
            if (extra > 0.75f && allow20) return CodeOf(kLeft);
            return step8();
        }
        return allow19 ? CodeOf(kForward) : step8();
    };
    auto forward = [&] { return allow19 ? CodeOf(kForward) : step7(); };
    auto left = [&] { return allow20 ? CodeOf(kLeft) : forward(); };
    auto step6 = [&] { return allow21 ? CodeOf(kRight) : forward(); };
    // Side by the sign of s: left, step 7 or step 6.
    auto by_side = [&](float s) { return s > 0.0f ? left() : s == 0.0f ? step7() : step6(); };

    if (Int(EnemyBrain_mi_SightMode)) {
        const MATH_tdst_Vector toward = ebd::Sub(Vec(EnemyBrain_mv_LookAtPoint), Vec(EnemyBrain_mv_Position));
        const int32_t q = Classify(Vec(EnemyBrain_mv_Sight), toward);
        // A direction that is struck out ends nothing here: the choice falls through to the ally
        // and slot tests.
        if (q == 3 && allow19) return CodeOf(kForward);
        if (q == 1 && allow20) return CodeOf(kLeft);
        if (q == 2 && allow21) return CodeOf(kRight);
    }
    const int32_t ally = Int(EnemyBrain_mi_AllyAtOwnPosition);
    if (ally != 0) {
        // Forced moves away from an ally are at least 0.5 apart, so two enemies on one spot do not
        // change direction at every call; until then the layout distances decide.
        if (!AI_EvalFunc_TIMEElapsed_C(Float(EnemyBrain_mf_ForcedMoveTime), 0.5f)) return step7();
        Float(EnemyBrain_mf_ForcedMoveTime) = ebd::Now();
        switch (ally) {
            case 1: return step6();
            case 2: return left();
            case 3: return forward();
            case 4:
                AI_DiagError("AI Error: No Move Back Available");
                return step6();
            default: return step7();
        }
    }
    const int32_t kit = AI_EvalFunc_ACTCurrentActionGet_C(o);
    // An enemy out of range closes in first. One already in a side step is let through, so that
    // circling is not broken off the moment it leaves the range.
    if (kit != kRight && kit != kLeft && !InRange(o, 1)) return forward();
    const float a = Float(EnemyBrain_mf_SlotApproachDot);
    const float s = Vec(EnemyBrain_mv_SlotApproachCross).z;
    const MATH_tdst_Vector tp = Vec(EnemyBrain_mv_TargetPosition);
    const MATH_tdst_Vector pv = ebd::Normalised(ebd::Sub(Vec(EnemyBrain_mv_LayoutDestination), tp));
    const MATH_tdst_Vector qv = ebd::Normalised(ebd::Sub(Vec(EnemyBrain_mv_Position), tp));
    // Cosine of the angle at the target between the assigned destination and the enemy. Below 0
    // the two lie on opposite sides of the target, and the enemy keeps circling.
    const float pq = ebd::Dot(pv, qv);
    const int32_t cur = ebd::ActionNumber(Current());
    auto back_or_forward = [&](int32_t margin) { return InRange(o, margin) ? CodeOf(kBack) : forward(); };
    // The action in play decides which limits hold from here on. Coming from a forward step with s
    // = 0.4, an a of 0.5 gives left, while 0.9 gives back when in range and forward otherwise.
    if (cur == kForward) {
        if (s > 0.0f) return std::fabs(a) < 0.825467f ? left() : back_or_forward(1);
        if (s < 0.0f) return std::fabs(a) >= 0.825467f ? back_or_forward(1) : step6();
        return step7();
    }
    // This branch and the next keep their own side when s is 0 or the destination lies across the
    // target, so that the enemy does not swing between left and right.
    if (cur == kRight) {
        if (pq >= 0.0f) {
            if (std::fabs(a) > 0.912734f) return back_or_forward(0);
            return s > 0.0f ? left() : step6();
        }
        return step6();
    }
    if (cur == kLeft) {
        if (pq < 0.0f) return left();
        if (std::fabs(a) > 0.912734f) return back_or_forward(0);
        return s >= 0.0f ? left() : step6();
    }
    if (std::fabs(a) > 0.738201f) {
        if (pq < 0.0f) return s > 0.0f ? left() : step6();
        if (!InRange(o, 0)) return forward();
        // The sign of a counts here, unlike in the test above: 0.9 steps back, -0.9 goes to one
        // side.
        if (a > 0.825467f) return CodeOf(kBack);
        return by_side(s);
    }
    return by_side(s);
}

int32_t BestCombat(OBJ_tdst_GameObject* o) {
    const float r = AI_EvalFunc_MATHRandFloat_C(0.0f, 99.0f);
    const int32_t current = Current();
    const int32_t n = ebd::ActionNumber(current);
    // A hurt or locked action is kept until its animation has ended; this comes before all else so
    // that no later test can cut it short.
    if (!ebd::LayerEnded(o) && (ebd::IsHurt(n) || ebd::IsLocked(n))) return current;
    if (Int(EnemyBrain_mi_StateFlags) & 0x6000) {
        int32_t evade = -1;
        EnemyBrain_fn_iGetEvadeAction(o, &evade);
        return evade;
    }
    if (AskRoll(EnemyBrain_fn_bWantsFall, o, r)) return CodeOf(7);
    if (AskRoll(EnemyBrain_fn_bWantsAction4, o, r)) return CodeOf(4);
    // A pending request names its step directly and skips the category and the reposition tests.
    if (Int(EnemyBrain_mb_RequestPending)) {
        if (Int(EnemyBrain_mb_StepPreferred)) return CodeOf(kLeft);
        return CodeOf(Int(EnemyBrain_mb_StepRight) ? kRight : kForward);
    }
    const int32_t category = Category(o, r);
    Int(EnemyBrain_mi_LastCategory) = category;
    // AttackChoice takes just the attacks that have this bit, so the engaged flag switches between
    // two sets of attacks.
    const int32_t mask = Int(EnemyBrain_mb_Engaged) ? 16 : 2;
    switch (category) {
        case 70: return CodeOf(30);
        case 50: return AttackChoice(mask);
        case 51: return AttackChoice(1);
        case 90: {
            const int32_t x = Reposition(o);
            // A reposition that ends in waiting is turned into an attack if one is possible. The
            // test is asked again with the stored target distances and a roll fixed at 100 in
            // place of r.
            if (x != -1 && ebd::IsWait(ebd::ActionNumber(x))) {
                int32_t can = 0;
                EnemyBrain_fn_bCanAttack(o, &can, Float(EnemyBrain_mf_TargetDistanceXY),
                                         Float(EnemyBrain_mf_TargetHeightDiff), 100.0f);
                if (can) return AttackChoice(mask);
            }
            return x;
        }
        case 210: return WaitChoice(o);
        default: return Reposition(o);
    }
}

// The tests that follow the keep rule, in turn, with the one roll r: the
// ledge and fall tests, the periodic check, the attack from the best
// position of its node, a recent contact or a link still recovering, then
// the path and the attack range.
int32_t ChainAfterKeep(OBJ_tdst_GameObject* o, float r) {
    OBJ_tdst_GameObject* target = ebd::Target();
    if (!target && (Int(EnemyBrain_mi_AbilityFlags) & 0x10000000)) return WaitChoice(o);
    if (AskRoll(EnemyBrain_fn_bWantsFall, o, r)) return CodeOf(7);
    if (AskRoll(EnemyBrain_fn_bWantsAction4, o, r)) return CodeOf(4);
    if (AskRoll(EnemyBrain_fn_bWantsGesture, o, r)) return CodeOf(50);
    // The teleport is tested here against the best position of the node; MoveChoice tests it once
    // more against the first path point.
    MATH_tdst_Vector best{};
    EnemyBrain_fn_vGetBestPosition(o, &best, ebd::Live(ebd::Ref(EnemyBrain_mo_NavNode)));
    int32_t teleport = 0;
    EnemyBrain_fn_bWantsTeleport(o, &teleport, &best, r);
    if (teleport) return CodeOf(94);
    if (Ask(EnemyBrain_fn_bRecentCharContact, o) || Ask(EnemyBrain_fn_bIsLinkWaiting, o)) return WaitChoice(o);
    int32_t near_range = 0;
    EnemyBrain_fn_bIsNearAttackRange(o, &near_range);
    // The move goes on unless the enemy has arrived, has a target and is not near its attack
    // range.
    if (!Ask(EnemyBrain_fn_bAtPathPoint, o) || near_range || !target) return MoveChoice(o);
    // Just the recorded category and the target's attack value come from this call; the action
    // itself is still chosen by MoveChoice.
    Int(EnemyBrain_mi_LastCategory) = Category(o, r);
    const int32_t m = MoveChoice(o);
    return m == -1 ? WaitChoice(o) : m;
}

int32_t BestApproach(OBJ_tdst_GameObject* o, int32_t k) {
    const float r = AI_EvalFunc_MATHRandFloat_C(0.0f, 100.0f);
    // While a cinematic runs the given code goes back unchanged, whatever action it names.
    if (ebd::CinematicRuns()) return k;
    const int32_t n = ebd::ActionNumber(k);
    // An attack in play lets the choice go on; a hurt or locked action only
    // once its animation ended; any other unless a state keeps it.
    if (ebd::IsAttack(n)) {
    } else if (ebd::IsHurt(n) || ebd::IsLocked(n)) {
        if (!ebd::LayerEnded(o)) return k;
    } else if ((Int(EnemyBrain_mi_StateFlags) & (0x40000 | 0x6000)) || Int(EnemyBrain_mi_SpecialState) != 0) {
        return k;
    }
    return ChainAfterKeep(o, r);
}

// The engagement track's chooser. Unlike the approach loop's it keeps an
// attack too while its animation runs: the track asks it every frame of an
// attack and would cut the blow short otherwise. A fresh choice (the
// running action is over, or none runs) keeps nothing.
int32_t NextAction(OBJ_tdst_GameObject* o, int32_t current, bool fresh) {
    const float r = AI_EvalFunc_MATHRandFloat_C(0.0f, 100.0f);
    const int32_t n = ebd::ActionNumber(current);
    // The state flags, the special state and the cinematic, which hold an action in BestApproach,
    // are not asked here.
    if (!fresh && (ebd::IsAttack(n) || ebd::IsHurt(n) || ebd::IsLocked(n)) && !ebd::LayerEnded(o)) return current;
    return ChainAfterKeep(o, r);
}

}  // namespace

void EnemyBrain_fn_iGetBestCombatAction(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = -1;
    if (!ebd::HasVars()) return;
    if (Int(EnemyBrain_mb_Profile)) AI_DiagTrace(90, "DrellMan - Get Best Action");
    *out = BestCombat(o);
    // The message does not replace the answer, so a caller must be ready for -1.
    if (*out == -1) AI_DiagError("AI Error: Undefine Action needed");
}

void EnemyBrain_fn_iGetBestApproachAction(OBJ_tdst_GameObject* o, int32_t* out, int32_t current) {
    AI_ProcedureContext context(o);
    *out = -1;
    if (ebd::HasVars()) *out = BestApproach(o, current);
}

void EnemyBrain_fn_iChooseNextAction(OBJ_tdst_GameObject* o, int32_t* out, int32_t current, int32_t fresh) {
    AI_ProcedureContext context(o);
    *out = -1;
    if (ebd::HasVars()) *out = NextAction(o, current, fresh != 0);
}

void EnemyBrain_fn_iChooseMoveAction(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = ebd::HasVars() ? MoveChoice(o) : -1;
}

// The unnamed argument is not read. Without the variables the answer is 0, the same value Category
// gives for an unknown attack value.
void EnemyBrain_fn_iChooseCategory(OBJ_tdst_GameObject* o, int32_t* out, int32_t, float roll) {
    AI_ProcedureContext context(o);
    *out = ebd::HasVars() ? Category(o, roll) : 0;
}

// Of the numbers passed in, the mask alone has an effect; the distance and the last attack are
// read from the enemy's variables.
void EnemyBrain_fn_iChooseAttackAction(OBJ_tdst_GameObject* o, int32_t* out, int32_t, int32_t, int32_t mask) {
    AI_ProcedureContext context(o);
    *out = ebd::HasVars() ? AttackChoice(mask) : -1;
}

void EnemyBrain_fn_iChooseRepositionAction(OBJ_tdst_GameObject* o, int32_t* out, int32_t) {
    AI_ProcedureContext context(o);
    *out = ebd::HasVars() ? Reposition(o) : -1;
}

void EnemyBrain_fn_iChooseWaitAction(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = ebd::HasVars() ? WaitChoice(o) : -1;
}

// Works on the two vectors alone, so it opens no context and needs no enemy variables.
void EnemyBrain_fn_iClassifyDirection(OBJ_tdst_GameObject*, int32_t* out, const MATH_tdst_Vector* reference,
                                      const MATH_tdst_Vector* direction, int32_t) {
    *out = Classify(*reference, *direction);
}
