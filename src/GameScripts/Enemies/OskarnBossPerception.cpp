// The boss drone's perception of itself and of the player, its turning and
// walk blend, the clear directions around it, the points it walks to, and
// the small geometric procedures its tracks share.

#include <algorithm>
#include <cmath>

#include "GameScripts/Director/ActorDirectorAttacks.h"
#include "GameScripts/Enemies/OskarnBoss.h"
#include "GameScripts/Enemies/OskarnBossAccess.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoState.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

using namespace oskarnboss;

namespace {

// Scales the share of the remaining angle that bTurnTo covers in a frame, so it is not a fixed
// angular speed: the turn slows as the drone comes round.
constexpr float kTurnRate = 2.356194f;
// About one degree; inside it bTurnTo stops easing and sets the exact sight.
constexpr float kFacingTolerance = 0.017453f;
constexpr float kRaise = 0.25f;
// The four bytes of Tarvo_mo_TargetActor must lie inside the player's block before that variable
// is read; the life value is read under the same check.
constexpr uint32_t kPlayerBlock = uint32_t(Tarvo_mo_TargetActor) + 4u;

// The first object the raised line from a to b meets (null: none).
OBJ_tdst_GameObject* LineHit(OBJ_tdst_GameObject* o, const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    OBJ_tdst_GameObject* hit = nullptr;
    Oskarn_Boss_fn_oRayHitBetween(o, &hit, &a, &b, kRaise);
    return hit;
}

MATH_tdst_Vector RotatedAboutZ(const MATH_tdst_Vector& v, float angle) {
    // A positive angle turns x toward y: (1, 0) by 1.5708 gives about (0, 1). The height is
    // dropped, so the result is a horizontal direction.
    const float c = std::cos(angle), s = std::sin(angle);
    return {v.x * c - v.y * s, v.x * s + v.y * c, 0.0f};
}

// The motion is the displacement kept by UpdatePlayerState, so the answer is as old as its last
// sample and not measured on the spot.
bool TargetMoves() { return !IsNull(Vec(Oskarn_Boss_mv_TargetMotion)); }

}  // namespace

// Runs the frame's sensing in a fixed order. The positions and sights are stored first because
// UpdatePlayerState builds the target's motion from them. Without a target the last known position
// and sight stay as they were.
int32_t Oskarn_Boss_trk_Perception() {
    OBJ_tdst_GameObject* o = EnterTrack();
    if (!o) return AI_C_CodeCompiledEnd;
    Vec(Oskarn_Boss_mv_Pos) = enemybrain::Position(o);
    Vec(Oskarn_Boss_mv_Sight) = enemybrain::Sight(o);
    OBJ_tdst_GameObject* target = Resolved(Ref(Oskarn_Boss_mo_Target));
    if (target) {
        Vec(Oskarn_Boss_mv_TargetPos) = enemybrain::Position(target);
        Vec(Oskarn_Boss_mv_TargetSight) = enemybrain::Sight(target);
    }
    if (OBJ_tdst_GameObject* director = ActorDirector()) ActorDirector_fn_CountAttack(director, target);
    Oskarn_Boss_fn_UpdatePlayerState(o);
    Oskarn_Boss_fn_PostWaitOver(o);
    Oskarn_Boss_fn_ClearHitFlag(o);
    return AI_C_CodeCompiledEnd;
}

// Reduces the player's action strength and target to the flags the drone's decisions read. A
// stored attack class from library_External_Call survives here while the player targets the drone
// and ReactionUsed is 0; otherwise it is wiped, unless strength 50 or 131 sets class 1 in its
// place.
void Oskarn_Boss_fn_UpdatePlayerState(OBJ_tdst_GameObject* drone) {
    AI_ProcedureContext context(drone);
    if (!DroneVars()) return;
    OBJ_tdst_GameObject* player = Resolved(Ref(Oskarn_Boss_mo_Target));
    AI_Instance* pi = player ? AI_pst_GetInstance(player) : nullptr;
    const bool readable = AI_b_InstanceHasBlock(pi, kPlayerBlock);
    // A player whose block cannot be read counts as alive, not dead.
    Int(Oskarn_Boss_mb_PlayerDead) = readable && aivars::Int(pi, Tarvo_mi_Life) < 1 ? 1 : 0;
    int32_t strength = 0;
    if (player) Tarvo_fn_iGetActionStrength(player, &strength);
    Int(Oskarn_Boss_mi_PlayerStrength) = strength;

    int32_t& attacking = Int(Oskarn_Boss_mb_PlayerAttacking);
    int32_t& cls = Int(Oskarn_Boss_mi_PlayerAttackClass);
    // The test against 0 keeps a drone without a reference from matching a player who has no
    // target, since both would then compare as 0.
    const bool targeted =
        readable && AI_MainActorResolve(aivars::Ref(pi, Tarvo_mo_TargetActor)) == RefOf(drone) && RefOf(drone) != 0;
    Int(Oskarn_Boss_mb_IsPlayerTarget) = targeted ? 1 : 0;
    if (targeted) {
        if (strength == 50 || strength == 131) {
            cls = 1;
            attacking = 1;
        } else if (Int(Oskarn_Boss_mb_ReactionUsed)) {
            attacking = 0;
            cls = 0;
        } else if (cls >= 2 && cls <= 5) {
            attacking = 1;
        } else {
            // Reached with class 0 or 1 left over, for example one frame after strength 50 has
            // ended: the class is cleared and the reaction counts as used.
            attacking = 0;
            cls = 0;
            Int(Oskarn_Boss_mb_ReactionUsed) = 1;
        }
    } else {
        attacking = 0;
        cls = 0;
    }
    // These three strengths count as guarding. 70 and 230 also cancel the attacking flag set
    // above, while 190 leaves it, so this block has to follow the attack block.
    if (strength == 70 || strength == 190 || strength == 230) {
        Int(Oskarn_Boss_mb_PlayerGuarding) = 1;
        if (strength != 190) attacking = 0;
        // Zero means not guarding. The time is stamped on the first guarding frame and kept
        // afterwards, so Now() minus it gives how long the guard has lasted.
        if (Float(Oskarn_Boss_mf_GuardSince) == 0.0f) Float(Oskarn_Boss_mf_GuardSince) = Now();
    } else {
        Int(Oskarn_Boss_mb_PlayerGuarding) = 0;
        Float(Oskarn_Boss_mf_GuardSince) = 0.0f;
    }
    // The motion is sampled just on the frames this call lets through. It is therefore the
    // displacement between two samples, not a speed per second, and the previous position must be
    // replaced after the subtraction.
    if (AI_EvalFunc_AIFrameSlot5_C(drone)) {
        const MATH_tdst_Vector motion = Sub(Vec(Oskarn_Boss_mv_TargetPos), Vec(Oskarn_Boss_mv_TargetPrevPos));
        Vec(Oskarn_Boss_mv_TargetMotion) = Horizontal(motion);
        Vec(Oskarn_Boss_mv_TargetPrevPos) = Vec(Oskarn_Boss_mv_TargetPos);
        Vec(Oskarn_Boss_mv_TargetPrevSight) = Vec(Oskarn_Boss_mv_TargetSight);
    }
}

void Oskarn_Boss_fn_ClearHitFlag(OBJ_tdst_GameObject* drone) {
    AI_ProcedureContext context(drone);
    if (DroneVars()) Int(Oskarn_Boss_mb_HitThisFrame) = 0;
}

// Casts raised rays from the drone and packs the clear ones into bits: 0x100 toward the target,
// 0x200 away from it, then either 0x1000 and 0x4000 along and against the target's motion, or
// 0x400 and 0x800 along the drone's own X axis. Both pairs are never set together, so readers must
// know which case applied.
void Oskarn_Boss_fn_iGetFreeDirections(OBJ_tdst_GameObject* drone, int32_t* out) {
    AI_ProcedureContext context(drone);
    *out = 0;
    if (!DroneVars()) return;
    const MATH_tdst_Vector m = Vec(Oskarn_Boss_mv_Pos);
    const MATH_tdst_Vector t = Vec(Oskarn_Boss_mv_TargetPos);
    const float three = std::sqrt(9.0f);
    int32_t bits = 0;
    auto clear = [&](const MATH_tdst_Vector& end) { return LineHit(drone, m, end) == nullptr; };
    OBJ_tdst_GameObject* hit = LineHit(drone, m, t);
    // The target itself standing at the end of the ray does not block the way to it.
    if (!hit || hit == Resolved(Ref(Oskarn_Boss_mo_Target))) bits |= 0x100;
    if (clear(Add(m, ScaledTo(Sub(m, t), three)))) bits |= 0x200;
    if (TargetMoves()) {
        const MATH_tdst_Vector v = ScaledTo(Vec(Oskarn_Boss_mv_TargetMotion), three);
        if (clear(Add(m, v))) bits |= 0x1000;
        if (clear(Sub(m, v))) bits |= 0x4000;
    } else {
        MATH_tdst_Vector x{};
        AI_EvalFunc_OBJAxisXGet_C(drone, &x);
        const MATH_tdst_Vector side = ScaledTo(x, three);
        if (clear(Add(m, side))) bits |= 0x400;
        if (clear(Sub(m, side))) bits |= 0x800;
    }
    // Kept as well as returned, because vGetCombatPoint reads the stored bits between its
    // refreshes.
    Int(Oskarn_Boss_mi_FreeDirections) = bits;
    *out = bits;
}

// Picks a point to walk to from the distance to the target. A zero vector means that no point was
// chosen, so callers have to tell it from a real destination.
void Oskarn_Boss_fn_vGetCombatPoint(OBJ_tdst_GameObject* drone, MATH_tdst_Vector* out, int32_t mode) {
    AI_ProcedureContext context(drone);
    *out = {0.0f, 0.0f, 0.0f};
    if (!DroneVars()) return;
    // The rays are cast again only when the stored directions are more than a second old, so the
    // bits used below may lag behind the drone's position.
    if (Float(Oskarn_Boss_mf_FreeDirTime) + 1.0f < Now()) {
        int32_t bits = 0;
        Oskarn_Boss_fn_iGetFreeDirections(drone, &bits);
        Float(Oskarn_Boss_mf_FreeDirTime) = Now();
    }
    const MATH_tdst_Vector t = Vec(Oskarn_Boss_mv_TargetPos);
    const MATH_tdst_Vector m = Vec(Oskarn_Boss_mv_Pos);
    // Squared distance, hence the limits 9 and 16 below stand for 3 and 4 units.
    const float d2 = Dist2XY(t, m);
    const int32_t free = Int(Oskarn_Boss_mi_FreeDirections);
    const MATH_tdst_Vector away = Sub(m, t);
    switch (mode) {
        case 1:
            *out = TargetMoves() ? Add(t, ScaledTo(Vec(Oskarn_Boss_mv_TargetMotion), 9.0f)) : t;
            break;
        // Aims at 3.5 units from the target from either side. With the target at (0, 0), a drone
        // at (2, 0) gets (3.5, 0) if its back is clear, and one at (5, 0) gets the same point
        // without a check. Between 3 and 4 units it goes 3 units along the target's motion.
        // TargetMoves is asked again because the 0x1000 bit can be older than the motion.
        case 2:
            if (d2 < 9.0f) {
                if (free & 0x200) *out = Add(t, ScaledTo(away, std::sqrt(16.0f) - 0.5f));
            } else if (d2 > 16.0f) {
                *out = Add(t, ScaledTo(away, std::sqrt(9.0f) + 0.5f));
            } else if ((free & 0x1000) && TargetMoves()) {
                *out = Add(m, ScaledTo(Vec(Oskarn_Boss_mv_TargetMotion), 3.0f));
            }
            break;
        // Overshoots the band instead of aiming at its middle: a drone at 2 units goes out to 4,
        // one at 5 units comes in to 3. Inside the band the result stays zero.
        case 4:
            if (d2 < 9.0f) {
                if (free & 0x200) *out = Add(t, ScaledTo(away, 4.0f));
            } else if (d2 > 16.0f) {
                *out = Add(t, ScaledTo(away, 3.0f));
            }
            break;
        default: break;
    }
}

// Eases the drone round toward a point and reports 1 once it faces it, so it is meant to be called
// frame after frame. It starts from the stored sight; a second call before that is renewed begins
// at the same angle and does not add to the first.
void Oskarn_Boss_fn_bTurnTo(OBJ_tdst_GameObject* drone, int32_t* out, const MATH_tdst_Vector* point, float factor) {
    AI_ProcedureContext context(drone);
    *out = 0;
    if (!DroneVars() || !point) return;
    const MATH_tdst_Vector pos = Vec(Oskarn_Boss_mv_Pos);
    const MATH_tdst_Vector d = Normalised(Horizontal(Sub(*point, pos)));
    // A point at the drone's own place has no direction: nothing to turn to.
    if (IsNull(d)) {
        *out = 1;
        return;
    }
    const MATH_tdst_Vector s = Normalised(Horizontal(Vec(Oskarn_Boss_mv_Sight)));
    // A sight with no horizontal part gives no angle to turn through, so the drone is faced at the
    // point directly.
    if (IsNull(s)) {
        Oskarn_Boss_fn_FaceFromTo(drone, drone, point, &pos);
        *out = 1;
        return;
    }
    // The turn is about the vertical; a point straight behind turns the
    // positive way, so the sight never degenerates.
    const float angle = enemybrain::AngleAboutZ(s, d);
    // At a frame of 0.02 s and factor 1 the share is about 0.047, so 90 degrees left shrink by
    // about 4.2. The cap at 1 keeps a long frame from turning past the point.
    const float share = std::min(1.0f, AI_EvalFunc_TIMEFrameGet_C() * kTurnRate * factor);
    const MATH_tdst_Vector turned = RotatedAboutZ(s, angle * share);
    if (std::fabs(enemybrain::AngleAboutZ(turned, d)) < kFacingTolerance) {
        Oskarn_Boss_fn_FaceFromTo(drone, drone, point, &pos);
        *out = 1;
        return;
    }
    const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
    AI_EvalFunc_OBJBankingSightSet_C(drone, &up, &turned);
}

void Oskarn_Boss_fn_bFaceNow(OBJ_tdst_GameObject* drone, int32_t* out, const MATH_tdst_Vector* point) {
    AI_ProcedureContext context(drone);
    *out = 0;
    if (!DroneVars() || !point) return;
    const MATH_tdst_Vector pos = Vec(Oskarn_Boss_mv_Pos);
    Oskarn_Boss_fn_FaceFromTo(drone, drone, point, &pos);
    *out = 1;
}

// Eases the walk direction toward the destination and spreads it over two neighbouring animation
// slots, with the weight falling when the eased direction is short, as during a reversal.
void Oskarn_Boss_fn_BlendWalk(OBJ_tdst_GameObject* drone, float scale) {
    AI_ProcedureContext context(drone);
    if (!DroneVars()) return;
    MATH_tdst_Vector& dir = Vec(Oskarn_Boss_mv_MoveDir);
    const MATH_tdst_Vector want = Normalised(Sub(Vec(Oskarn_Boss_mv_Destination), Vec(Oskarn_Boss_mv_Pos)));
    const float f = std::min(1.0f, AI_EvalFunc_TIMEFrameGet_C() * 10.0f);
    // Covers ten times the frame time as a share of the gap: a fifth at 0.02 s, all of it from 0.1
    // s on.
    dir = Add(dir, Scale(Sub(want, dir), f));
    const float a = enemybrain::AngleAboutZ(dir, Vec(Oskarn_Boss_mv_Sight));
    const float w = scale * std::min(Length(dir), 1.0f);
    constexpr float h = 1.570796f;
    // Slot 1 stands for walking along the sight, 2 against it, and 4 and 3 for the two sides. An
    // angle of 0.785 gives u = 0.5, so slots 1 and 4 share the weight equally; 2.356 does the same
    // for 4 and 2.
    int32_t first = 1, second = 4;
    float u = 0.0f;  // the share of the second slot
    if (a >= 0.0f && a <= h) {
        first = 1, second = 4, u = a / h;
    } else if (a > h) {
        first = 4, second = 2, u = (a - h) / h;
    } else if (a >= -h) {
        first = 1, second = 3, u = -a / h;
    } else {
        first = 3, second = 2, u = (-a - h) / h;
    }
    // Only two slots are written per call, so the reset comes first to drop the weights of a
    // quadrant the drone has left.
    AI_EvalFunc_ANIBlendReset_C(drone);
    AI_EvalFunc_ANIBlendWeightSet_C(drone, first, (1.0f - u) * w);
    AI_EvalFunc_ANIBlendWeightSet_C(drone, second, u * w);
    AI_EvalFunc_ANIBlendFlagSet_C(drone, 1);
}

void Oskarn_Boss_fn_vGetNavDestination(OBJ_tdst_GameObject* drone, MATH_tdst_Vector* out) {
    AI_ProcedureContext context(drone);
    *out = {0.0f, 0.0f, 0.0f};
    // With a combat manager as well: the search aims at the target anyway.
    if (DroneVars()) *out = Vec(Oskarn_Boss_mv_TargetPos);
}

// ------------------------------------------------------------------ small geometric procedures

void fn_fDistanceSquaredXY(OBJ_tdst_GameObject*, float* out, const MATH_tdst_Vector* a, const MATH_tdst_Vector* b) {
    *out = Dist2XY(*a, *b);
}

void Oskarn_Boss_fn_fDistanceXY(OBJ_tdst_GameObject*, float* out, const MATH_tdst_Vector* a,
                                const MATH_tdst_Vector* b) {
    *out = std::sqrt(Dist2XY(*a, *b));
}

void Oskarn_Boss_fn_oRayHit(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject** out, const MATH_tdst_Vector* origin,
                            const MATH_tdst_Vector* vector) {
    *out = AI_EvalFunc_COLRayCast_C(o, origin, vector, -1, 0, 0, 1);
}

void Oskarn_Boss_fn_oRayHitBetween(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject** out, const MATH_tdst_Vector* a,
                                   const MATH_tdst_Vector* b, float height) {
    // Only the start is raised and the vector stays b minus a, so the whole ray runs parallel to
    // the line and ends the same height above b.
    const MATH_tdst_Vector from{a->x, a->y, a->z + height};
    const MATH_tdst_Vector ray = Sub(*b, *a);
    Oskarn_Boss_fn_oRayHit(o, out, &from, &ray);
}

// The sight points from b toward a, so callers pass the point to look at first and the drone's own
// position second. Points that share the same horizontal place leave the sight unchanged.
void Oskarn_Boss_fn_FaceFromTo(OBJ_tdst_GameObject*, OBJ_tdst_GameObject* target, const MATH_tdst_Vector* a,
                               const MATH_tdst_Vector* b) {
    if (!target) return;
    const MATH_tdst_Vector sight = Horizontal(Sub(*a, *b));
    if (IsNull(sight)) return;
    const MATH_tdst_Vector up{0.0f, 0.0f, 1.0f};
    AI_EvalFunc_OBJBankingSightSet_C(target, &up, &sight);
}
