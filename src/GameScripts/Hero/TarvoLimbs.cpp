/*
 * Pulls the hero's foot, pelvis and hand targets away from their animated places and lets them
 * return. Tarvo_trk_Cosmetics runs the foot pass, then the hand pass, then the glow, the hold
 * effect and the sparks; Tarvo_trk_HandTargets is a separate track that moves the hand objects
 * directly, with its own blend factor. The passes share the hero's script variables: a mode, a
 * blend factor that grows to 1, and saved and last offsets measured from his position. With a mode
 * set, the factor leads towards the ground or the grip; without one, it leads from the saved
 * offset back to the animation.
 */
#include "GameScripts/Hero/TarvoLimbs.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoBody.h"
#include "GameScripts/Hero/TarvoEdgeSupport.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ik.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"

using namespace tarvoedge;

namespace {

// The footprint object: the particles his steps leave.
constexpr uint32_t kFootprints = 0x3300014Au;
// Marks a reach height that stands for no placement. It is compared exactly, so it must be stored
// as this very value; the hand pass then returns before its blend factor grows.
constexpr float kNoHandPlacement = -100000.0f;
const MATH_tdst_Vector kToe{0.0f, 0.1f, 0.0f};
const MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};

enum RefId { kProbeObject, kPlayer, kFootprintObject, kRefCount };
// The order must match RefId, because the cached values are read by those indices.
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, Tarvo_C_Obj_RayList},
    {AI_REF_GameObject, Tarvo_C_Obj_Hero},
    {AI_REF_GameObject, kFootprints},
};
AI_tdst_RefCache<kRefCount> g_feet{kRefs, {}};
uint32_t g_feet_stamp = 0xFFFFFFFFu;

enum CosmeticRefId { kHoldEffect, kCosmeticCount };
const AI_tdst_KeyRef kCosmeticRefs[kCosmeticCount] = {{AI_REF_GameObject, Tarvo_C_Obj_EffectVisual}};
AI_tdst_RefCache<kCosmeticCount> g_cosmetics{kCosmeticRefs, {}};

// Float, Int, Vec and Ref work on the current object's variable block, so they may be used only
// after this has answered true.
bool Ready() {
    return AI_gpst_CurrentGameObject && AI_gpst_CurrentInstance &&
           AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, Tarvo_C_VarBufferSize);
}

// A limb target: its object, when it exists and carries its chain.
OBJ_tdst_GameObject* Target(int32_t variable) {
    OBJ_tdst_GameObject* o = AI_pst_KeptObject(&Ref(variable));
    if (!o || !MDF_FindModifier(o, MDF_C_Type_TwoBoneIKLimited, 0, 0)) return nullptr;
    return o;
}
MATH_tdst_Vector IKVector(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector v{};
    AI_EvalFunc_MDFTwoBoneIKVectorGet_C(o, &v);
    return v;
}
void Place(OBJ_tdst_GameObject* o, const MATH_tdst_Vector& at) { AI_EvalFunc_MDFTwoBoneIKPosSet_C(o, &at); }
MATH_tdst_Vector Blend(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b, float t) {
    MATH_tdst_Vector out{};
    AI_EvalFunc_MATHVecBlend_C(&a, &b, t, &out);
    return out;
}

// The int32_t members up to saved are indices into the hero's variable set, not values.
// footprint_bit is tested against Tarvo_mi_FootMarks, and footprint_flag is handed to the
// footprint object's visual query.
struct Foot {
    int32_t object, ground, normal, last, saved;
    int32_t footprint_bit, footprint_flag;
};
const Foot kFeet[2] = {
    {Tarvo_mo_LeftFootBone, Tarvo_mv_Foot1Ground, Tarvo_mv_Foot1Normal, Tarvo_mv_Foot1Last, Tarvo_mv_Foot1Saved, 1, 0},
    {Tarvo_mo_RightFootBone, Tarvo_mv_Foot2Ground, Tarvo_mv_Foot2Normal, Tarvo_mv_Foot2Last, Tarvo_mv_Foot2Saved, 2, 16},
};

// Grows the blend factor by the frame time at the rate, at most 1.
void Grow(int32_t factor, int32_t rate) {
    // The reference writes straight back to the variable. With a rate of 5 and a frame of 0.02,
    // each call adds 0.1, so a blend from 0 takes about ten frames.
    float& f = Float(factor);
    if (f < 1.0f) f = std::min(1.0f, f + FrameTime() * Float(rate));
}

// Step 3: the ground under the foot. Answers the foot vector.
MATH_tdst_Vector GroundFoot(OBJ_tdst_GameObject* hero, OBJ_tdst_GameObject* target, const Foot& foot,
                            const MATH_tdst_Vector& p) {
    MATH_tdst_Vector v = IKVector(target);
    // The ray starts 0.5 above the toe and runs 1.5 down, so it finds ground from half a unit
    // above the toe to one unit below it.
    MATH_tdst_Vector start = Add(Add(v, V(0.0f, 0.0f, 0.5f)), ToWorld(target, kToe));
    // In state 15 the start slides along the hero's x axis into the plane through his position, so
    // both feet probe under his centre line and not to its sides.
    if (Int(Tarvo_mi_BehaviourState) == 15) {
        const MATH_tdst_Vector x = AxisX(hero);
        MATH_tdst_Vector moved{};
        AI_EvalFunc_MATHLinePlaneIntersectEx_C(&start, &p, &x, &x, &moved);
        start = moved;
    }
    // Zero stands for no ground found: the caller tests for it and takes a substitute point. It is
    // written before the early returns so that last frame's hit can't linger.
    Vec(foot.ground) = V(0.0f, 0.0f, 0.0f);
    Vec(foot.normal) = kUp;
    OBJ_tdst_GameObject* probe = Loaded(g_feet.aul_Values[kProbeObject]);
    if (!probe) return v;
    const MATH_tdst_Vector down{0.0f, 0.0f, -1.5f};
    if (!AI_EvalFunc_COLRayCastList_C(probe, &start, &down, -1, 0, 0, 1, AI_EvalFunc_COLZDEFlagsGet_C(hero),
                                      Loaded(g_feet.aul_Values[kPlayer])))
        return v;
    MATH_tdst_Vector hit{}, normal{};
    AI_EvalFunc_COLRayHitPointGet_C(probe, &hit);
    AI_EvalFunc_COLRayHitNormalGet_C(probe, &normal);
    // The foot keeps its animated height above the hero's origin, now counted from the ground hit.
    // With the hero at 2.0, the foot at 2.15 and ground at 2.3, it goes to 2.45, so a lifted foot
    // stays lifted on a step.
    v.z = hit.z + (v.z - p.z);
    Place(target, v);
    Vec(foot.ground) = hit;
    Vec(foot.normal) = normal;
    return v;
}

void Footprint(OBJ_tdst_GameObject* target, const Foot& foot) {
    OBJ_tdst_GameObject* prints = Loaded(g_feet.aul_Values[kFootprintObject]);
    if (!prints) return;
    MATH_tdst_Vector at = Add(Position(target), ToWorld(target, kToe));
    // The print lies just above the ground hit and not at the height of the foot object.
    at.z = Vec(foot.ground).z + 0.005f;
    const MATH_tdst_Vector normal = Vec(foot.normal);
    const MATH_tdst_Vector sight = Sight(target);
    MATH_tdst_Vector along{};
    // The foot's sight is flattened along the normal into the ground plane, so the print follows a
    // slope. It isn't normalised again: on a slope of 30 degrees faced uphill, a level unit sight
    // shrinks to 0.866, and the side vector with it.
    AI_EvalFunc_MATHLineOriginPlaneIntersect_C(&sight, &normal, &normal, &along);
    const MATH_tdst_Vector side = Cross(normal, along);
    AI_EvalFunc_OBJVisualQuery2_C(prints, &at, &normal, &along, &side, foot.footprint_flag);
}

}  // namespace

// Works in a fixed order: wait, grow the factor, ground the feet, lower the pelvis, place the feet
// again, and store the final offsets before the footprints are made.
void Tarvo_fn_UpdateFootTargets(OBJ_tdst_GameObject* hero) {
    AI_ProcedureContext context(hero);
    AI_ProcedureRefresh(g_feet, g_feet_stamp);
    if (!hero || !Ready()) return;
    const int32_t mode = Int(Tarvo_mi_FootIKMode);
    // 1. A new mode waits for its delay.
    if (mode && Now() - Float(Tarvo_mf_FootIKStartTime) < Float(Tarvo_mf_FootIKDelay)) return;
    // 2.
    Grow(Tarvo_mf_FootIKBlend, Tarvo_mf_FootIKRate);
    const float factor = Float(Tarvo_mf_FootIKBlend);
    const MATH_tdst_Vector p = Position(hero);
    OBJ_tdst_GameObject* pelvis = AI_pst_KeptObject(&Ref(Tarvo_mo_EffectAnchor));
    OBJ_tdst_GameObject* targets[2] = {Target(kFeet[0].object), Target(kFeet[1].object)};
    if (mode) {
        MATH_tdst_Vector feet[2]{}, points[2]{};
        for (int i = 0; i < 2; ++i) {
            if (!targets[i]) continue;
            // 3, 4.
            feet[i] = GroundFoot(hero, targets[i], kFeet[i], p);
            // If the probe missed, the next lines use a point 0.1 below the foot object, moved to
            // the toe, so that the pelvis step still has two points to compare.
            points[i] = Vec(kFeet[i].ground);
            if (IsNull(points[i]))
                points[i] = Add(Sub(Position(targets[i]), V(0.0f, 0.0f, 0.1f)), ToWorld(targets[i], kToe));
        }
        // 5. The pelvis drops by half the height between the feet.
        if (targets[0] && targets[1]) {
            // The difference is normalised, so its dot product with up is the sine of the slope
            // between the feet. Points 0.4 apart on the level and 0.3 in height give 0.6 and a
            // goal of 0.3; the goal can't exceed 0.5.
            const MATH_tdst_Vector u = Normalised(Sub(points[0], points[1]));
            const MATH_tdst_Vector goal{0.0f, 0.0f, 0.5f * std::fabs(Dot(u, kUp))};
            // Eases towards the goal: a frame of 0.02 closes a fifth of the remaining gap. If a
            // foot target is missing, the old offset stays and is still applied below.
            Vec(Tarvo_mv_PelvisOffset) = Blend(Vec(Tarvo_mv_PelvisOffset), goal, FrameTime() * 10.0f);
        }
        if (pelvis) {
            const MATH_tdst_Vector lowered = Sub(Position(pelvis), Vec(Tarvo_mv_PelvisOffset));
            AI_EvalFunc_OBJPosSet_C(pelvis, &lowered);
        }
        // 6.
        for (int i = 0; i < 2; ++i) {
            if (!targets[i]) continue;
            if (factor < 1.0f) feet[i] = Blend(IKVector(targets[i]), feet[i], factor);
            Place(targets[i], feet[i]);
        }
    } else if (factor < 1.0f) {
        // 9. Back towards the animation.
        for (int i = 0; i < 2; ++i) {
            if (!targets[i]) continue;
            // Both ends of this blend are offsets from the hero, so the feet travel with him while
            // they return. A saved height of 0.3 and an animated one of 0.1 give 0.25 at factor
            // 0.25. At factor 1 the branch is skipped and the animation stands alone.
            const MATH_tdst_Vector now = Sub(Position(targets[i]), p);
            Place(targets[i], Add(p, Blend(Vec(kFeet[i].saved), now, factor)));
        }
        if (pelvis) {
            const MATH_tdst_Vector at = Add(p, Blend(Vec(Tarvo_mv_PelvisSaved), Sub(Position(pelvis), p), factor));
            AI_EvalFunc_OBJPosSet_C(pelvis, &at);
        }
    }
    // 7.
    if (pelvis) Vec(Tarvo_mv_PelvisLast) = Sub(Position(pelvis), p);
    for (int i = 0; i < 2; ++i)
        if (targets[i]) Vec(kFeet[i].last) = Sub(Position(targets[i]), p);
    // 8.
    if (mode) {
        // Bit 1 asks for the left print and bit 2 for the right. This needs a mode, because the
        // ground points and normals are refreshed only in that branch, and it comes last because
        // the print starts from the foot's final position.
        for (int i = 0; i < 2; ++i)
            if (targets[i] && (Int(Tarvo_mi_FootMarks) & kFeet[i].footprint_bit)) Footprint(targets[i], kFeet[i]);
    }
}

namespace {

struct Hand {
    int32_t object, grip_dir, grip_point, last, saved;
};
// Both hand functions walk this table, so the order of its rows ties a target object to its own
// grip and saved offset.
const Hand kHands[2] = {
    {Tarvo_mo_SecondWeaponPoint, Tarvo_mv_SecondPointEdgeDir, Tarvo_mv_SecondPointEdgePoint, Tarvo_mv_Hand1Last,
     Tarvo_mv_Hand1Saved},
    {Tarvo_mo_SwordPoint, Tarvo_mv_SwordPointEdgeDir, Tarvo_mv_SwordPointEdgePoint, Tarvo_mv_Hand2Last,
     Tarvo_mv_Hand2Saved},
};

}  // namespace

void Tarvo_fn_UpdateHandTargets(OBJ_tdst_GameObject* hero) {
    AI_ProcedureContext context(hero);
    if (!hero || !Ready()) return;
    // 1.
    if (Float(Tarvo_mf_HandReachHeight) == kNoHandPlacement) return;
    // 2.
    Grow(Tarvo_mf_HandTargetBlend, Tarvo_mf_HandTargetRate);
    const float factor = Float(Tarvo_mf_HandTargetBlend);
    const MATH_tdst_Vector p = Position(hero);
    const MATH_tdst_Vector s = Sight(hero);
    OBJ_tdst_GameObject* targets[2] = {Target(kHands[0].object), Target(kHands[1].object)};
    if (Int(Tarvo_mi_HandTargetMode)) {
        // 3.
        const bool turn = !AI_EvalFunc_ACTItemFlagsTest_C(hero, 8);
        MATH_tdst_Vector offset{0.0f, 0.06f, -0.0716f};
        // These hang kinds hold the hands further out along local y: 0.06 becomes 0.21.
        if (Int(Tarvo_mi_HangKind) & 0x80400) offset.y += 0.15f;
        const MATH_tdst_Vector turned = ToWorld(hero, offset);
        for (int i = 0; i < 2; ++i) {
            if (!targets[i]) continue;
            if (turn) AI_EvalFunc_OBJRotateWorldZ_C(targets[i], AngleAboutZ(s, Neg(Vec(kHands[i].grip_dir))));
            MATH_tdst_Vector point = Add(turned, Vec(kHands[i].grip_point));
            // Keeps the animated hand's lift. For an upright hero the 0.0716 cancels out, leaving
            // the grip height plus the target's height above the hang hand height: grip 5.0, hero
            // 3.0, hand offset 1.9 and target 4.95 give 5.05.
            point.z = point.z - (-0.0716f + Vec(Tarvo_mv_HangHandOffset).z + p.z) + Position(targets[i]).z;
            if (factor < 1.0f) point = Blend(Add(p, Vec(kHands[i].saved)), point, factor);
            Place(targets[i], point);
        }
    } else if (factor < 1.0f) {
        // 4.
        for (int i = 0; i < 2; ++i) {
            if (!targets[i]) continue;
            Place(targets[i], Add(p, Blend(Vec(kHands[i].saved), Sub(Position(targets[i]), p), factor)));
        }
    }
    // 5.
    for (int i = 0; i < 2; ++i)
        if (targets[i]) Vec(kHands[i].last) = Sub(Position(targets[i]), p);
}

int32_t Tarvo_trk_Cosmetics() {
    AI_TrackRefresh(g_cosmetics);
    if (!Ready()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    // The foot pass goes first and may lower the pelvis, so the hand pass measures its targets
    // after that.
    if (Int(Tarvo_mb_FootIKEnabled)) Tarvo_fn_UpdateFootTargets(me);
    if (Int(Tarvo_mb_HandTargetEnabled)) Tarvo_fn_UpdateHandTargets(me);
    Tarvo_fn_UpdateGlow(me);
    // The hold effect follows bone 4 while it shows.
    OBJ_tdst_GameObject* effect = Loaded(g_cosmetics.aul_Values[kHoldEffect]);
    OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIBoneObjectGet_C(me, 4);
    if (effect && bone && !(AI_EvalFunc_OBJVisualFlagsGet_C(effect) & 0x40000u)) {
        const MATH_tdst_Vector at = Position(bone);
        AI_EvalFunc_OBJPosSet_C(effect, &at);
    }
    Tarvo_fn_EmitFootSparks(me);
    Tarvo_fn_EmitPowerSparks(me);
    return AI_C_CodeCompiledEnd;
}

// Needs no IK chain on the targets, unlike the hand pass above: it sets the objects' own positions
// and turns them towards the grip direction, not against it.
int32_t Tarvo_trk_HandTargets() {
    if (!Ready()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    float& factor = Float(Tarvo_mf_HandTrackBlend);
    if (factor < 1.0f) factor = std::min(1.0f, factor + FrameTime());
    const MATH_tdst_Vector p = Position(me);
    const MATH_tdst_Vector s = Sight(me);
    for (const Hand& hand : kHands) {
        OBJ_tdst_GameObject* target = AI_pst_KeptObject(&Ref(hand.object));
        if (!target) continue;
        if (Int(Tarvo_mi_HandTargetMode)) {
            AI_EvalFunc_OBJRotateWorldZ_C(target, AngleAboutZ(s, Vec(hand.grip_dir)));
            MATH_tdst_Vector at = Vec(hand.grip_point);
            // Only the height of the rotated offset is used. An upright target ends 0.0716 below
            // its grip, for example at 1.9284 for a grip at 2.0.
            at.z += ToWorld(target, V(0.0f, 0.0893f, -0.0716f)).z;
            if (factor < 1.0f) at = Blend(Add(p, Vec(hand.saved)), at, factor);
            AI_EvalFunc_OBJPosSet_C(target, &at);
        } else if (factor < 1.0f) {
            // Without a mode the object isn't moved; the saved offset creeps towards the animated
            // one, so a later grip blend starts near the place where the hand is.
            Vec(hand.saved) = Blend(Vec(hand.saved), Sub(Position(target), p), factor);
        }
    }
    return AI_C_CodeCompiledEnd;
}
