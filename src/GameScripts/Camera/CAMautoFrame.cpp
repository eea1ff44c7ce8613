/*
 * Keeps the player's targets in view by adjusting two camera variables, the yaw step and the
 * distance offset. AutoFrame works down a list of cases in order of precedence, from walls through
 * targets to a blocked view, and ApplyOrbit turns the two values into a new position and goal, or
 * puts the old ones back when something is in the way. The helpers report walls, collisions and
 * the targets' screen positions through pointers. The yaw step is an input of ApplyOrbit, so it
 * has to be set before the call and cleared after the step.
 */
#include "GameScripts/Camera/CAMautoFrame.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMcameraAccess.h"
#include "GameScripts/Camera/CAMcameraAim.h"
#include "GameScripts/Camera/CAMcameraBlend.h"
#include "GameScripts/Camera/CAMcameraRays.h"
#include "GameScripts/Camera/CAMcameraTime.h"
#include "GameScripts/Camera/CAMcombatOrbit.h"
#include "GameScripts/Camera/CAMfreecam.h"
#include "GameScripts/Camera/CAMsupervisorInput.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_view.h"

using namespace camaccess;

namespace {

constexpr uint32_t kPlayerKey = 0xcc000431u;
constexpr float kBase = Camera_C_CombatBaseDistance;
constexpr float kPi = 3.141593f;
constexpr int32_t kUncached = -1;
// Ray slots and collision masks of the framing.
constexpr int32_t kSlotBack = 6, kMaskBack = 0x4f;
constexpr int32_t kMaskSides = 0x61;  // the side rays are cast uncached
// Also the room reported when a side ray hits nothing.
constexpr float kSideReach = 50.0f;
constexpr int32_t kSlotGoal = 9, kMaskGoal = 0x6f;
constexpr int32_t kSlotNudgeRight = 10, kSlotNudgeLeft = 11, kMaskNudge = 0x4f;
constexpr int32_t kMaskSearch = 0x4f;
// Collision reports.
constexpr int32_t kReportOther = 0x400, kReportWall = 0x80, kReportSide = 0x40, kReportLow = 0x100000;
// Steps of the framing.
constexpr float kTurnAway = 0.05f, kTurn = 0.1f, kOffScreenZoom = 0.1f, kZoom = 0.25f;

const AI_tdst_KeyRef kRefs[] = {{AI_REF_GameObject, kPlayerKey}};
AI_tdst_RefCache<1> g_cache{kRefs, {}};
uint32_t g_stamp = ~0u;

// The centre of the orbit: the followed actor's point plus the camera's anchor offset.
MATH_tdst_Vector OrbitPoint(OBJ_tdst_GameObject* camera, AI_Instance* cam) {
    MATH_tdst_Vector p{};
    Camera_fn_GetActorPoint(camera, Ref(cam, Camera_mk_FollowedActor), &p);
    return Add(p, Vec(cam, Camera_mv_AnchorOffset));
}

// The ray is given by its start and a vector that carries its length, not by an end point, so
// callers pass the difference of the two points.
bool Ray(OBJ_tdst_GameObject* camera, int32_t slot, const MATH_tdst_Vector& from, const MATH_tdst_Vector& along,
         int32_t mask) {
    int32_t hit = 0;
    Camera_fn_bCastRayCached(camera, slot, &from, &along, -1, 0, 0, mask, &hit);
    return hit != 0;
}

// The camera's own x axis scaled, in world axes.
MATH_tdst_Vector Sideways(OBJ_tdst_GameObject* camera, float length) {
    const MATH_tdst_Vector local{length, 0.0f, 0.0f};
    MATH_tdst_Vector world{};
    AI_EvalFunc_MATHVecLocalToGlobal_C(camera, &local, &world);
    return world;
}

float Length(const MATH_tdst_Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// How far a side ray reaches: to its own hit, its whole length on a miss.
float SideRoom(OBJ_tdst_GameObject* camera, const MATH_tdst_Vector& along) {
    const MATH_tdst_Vector from = PositionOf(camera);
    if (!Ray(camera, kUncached, from, along, kMaskSides)) return kSideReach;
    // The hit point is asked of the camera, not of a particular ray, so it must be read before
    // another ray is cast.
    MATH_tdst_Vector at{};
    AI_EvalFunc_COLRayHitPointGet_C(camera, &at);
    return Length(Sub(at, from));
}

// Keeps the offset 0.2 short of its maximum. The inner max is needed because std::clamp is
// undefined when the lower bound exceeds the upper: with limits of 0 and 0.1 the upper bound would
// be -0.1, and becomes 0.
float ClampOffset(AI_Instance* cam, float v) {
    const float lo = Float(cam, Camera_mf_MinDistanceOffset);
    const float hi = Float(cam, Camera_mf_MaxDistanceOffset) - 0.2f;
    return std::clamp(v, lo, std::max(lo, hi));
}

bool InRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// Screen position of a target (view 0).
MATH_tdst_Vector Screen(OBJ_tdst_GameObject* target) {
    const MATH_tdst_Vector at = PositionOf(target);
    MATH_tdst_Vector s{};
    AI_EvalFunc_VIEWScreenProject_C(0, &at, &s);
    return s;
}

// Null for a slot without a live object; the loops below skip such slots.
OBJ_tdst_GameObject* TargetAt(AI_Instance* cam, int32_t k) {
    return AI_pst_LiveObject(At<uint32_t>(cam, Camera_mk_Targets, k));
}

}  // namespace

// The bearing of a point seen from the actor's anchor, from 0 to two pi. The vector runs from the
// point to the anchor, and adding pi turns it round: a point on the -x side gives an angle of 0
// and so a bearing of pi, while one on the +x side lies at the seam, 0 or two pi.
float Camera_BearingFromAnchor(OBJ_tdst_GameObject* camera, float x, float y) {
    AI_Instance* cam = Camera(camera);
    if (!cam) return 0.0f;
    const MATH_tdst_Vector anchor = Vec(cam, Camera_mv_ActorAnchor);
    const MATH_tdst_Vector axis{1.0f, 0.0f, 0.0f};
    const MATH_tdst_Vector to{anchor.x - x, anchor.y - y, 0.0f};
    return AI_EvalFunc_MATHVecAngleSigned_C(&axis, &to, &kUp) + kPi;
}

void Camera_fn_AutoFrame(OBJ_tdst_GameObject* camera) {
    AI_ProcedureContext context(camera);
    AI_ProcedureRefresh(g_cache, g_stamp);
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    float& offset = Float(cam, Camera_mf_DistanceOffset);
    float& yaw = Float(cam, Camera_mf_YawStep);

    // 1-6.
    const float d0 = offset;
    // Applies the values as they stand, without the side check or a blend, so that the tests below
    // see the up-to-date goal.
    Camera_fn_ApplyOrbit(camera, 0);
    int32_t flags = 0;
    Camera_fn_iGetCollisionFlags(camera, &flags);
    const MATH_tdst_Vector origin = Add(Vec(cam, Camera_mv_ActorAnchor), {0.0f, 0.0f, 2.0f});
    // Cast from above the actor towards the camera: a hit means something stands between them.
    const bool hit_back = Ray(camera, kSlotBack, origin, Sub(PositionOf(camera), origin), kMaskBack);
    float alpha = 0.0f;
    if (OBJ_tdst_GameObject* first = TargetAt(cam, 0)) {
        // During a blend the stored look direction is used in place of the object's own sight.
        const MATH_tdst_Vector from = Int(cam, Camera_mi_BlendActive) ? Vec(cam, Camera_mv_LookDir) : SightOf(camera);
        const MATH_tdst_Vector to = Sub(PositionOf(first), Vec(cam, Camera_mv_ActorAnchor));
        alpha = AI_EvalFunc_MATHVecAngleSigned_C(&from, &to, &kUp);
    }
    int32_t side = -1, turn = 0;
    Camera_fn_iGetTargetsSide(camera, &side);
    Camera_fn_iGetTurnAwayFromWalls(camera, &turn);

    auto finish = [&]() {
        // 10.
        if (offset != d0) Float(cam, Camera_mf_Distance) += offset - d0;
        yaw = 0.0f;
    };

    // 7. Away from the walls.
    if (turn != 0 && flags == 0) {
        // Half the step of the other turns. This case comes first, but only while the camera
        // touches nothing.
        yaw += turn > 0 ? kTurnAway : -kTurnAway;
        Camera_fn_ApplyOrbit(camera, 0);
        finish();
        return;
    }

    // The search for a way round is left for a blocked view without contact; a camera that touches
    // something is dealt with here even when the view is blocked.
    if (!hit_back || flags != 0) {
        // 8.
        AI_Instance* zone = CurrentZone(cam);
        // Only both zone settings together switch the target framing off; the contact cases
        // further down still apply.
        const bool fixed = zone && Int(zone, CameraZone_mi_UseAltFov) && Int(zone, CameraZone_mi_NoTargetFraming);
        if (!fixed) {
            int32_t none_off = 1;
            // Must run before the loop below, which reads the side codes it stores.
            Camera_fn_bMarkTargetsOffScreen(camera, &none_off);
            if (!none_off && flags == 0) {
                // 8.2 Targets off the screen.
                yaw = 0.0f;
                int32_t move_state = 0;
                PlayerInt(AI_pst_LiveObject(g_cache.aul_Values[0]), Tarvo_mi_MoveState, &move_state);
                const float hi = Float(cam, Camera_mf_MaxDistanceOffset) - 0.2f;
                for (int32_t k = 0; k < Camera_mk_Targets_Count; ++k) {
                    if (!TargetAt(cam, k)) continue;
                    const int32_t code = At<int32_t>(cam, Camera_mi_TargetSide, k);
                    if (code == Camera_C_OffLeft || code == Camera_C_OffRight) {
                        // Moves back first and turns only once the offset is at its limit: with a
                        // limit of 2.0, 1.95 becomes 2.05 and is clamped to 2.0, and the next
                        // target off the side adds a turn. At the limit, one target off each side
                        // cancels out.
                        if (offset < hi)
                            offset += kOffScreenZoom;
                        else
                            yaw += code == Camera_C_OffLeft ? -kTurn : kTurn;
                        offset = ClampOffset(cam, offset);
                    } else if (code == Camera_C_OffTopBottom) {
                        // No zoom for targets above or below during these moves.
                        if (!(InRange(move_state, 1601, 1603) || move_state == 1042))
                            offset = ClampOffset(cam, offset + kZoom);
                    }
                }
                Camera_fn_ApplyOrbit(camera, 1);
                finish();
                return;
            }
            // 8.3 One target at a comfortable angle.
            const float a = std::fabs(alpha);
            // Brings the size of the angle to the first target into the band between 0.5 and 0.9,
            // from either side. An angle of 1.2 gives -0.1 and one of 0.2 gives +0.1; on the other
            // side, -0.3 gives -0.1 and -1.2 gives +0.1.
            if (Int(cam, Camera_mi_TargetCount) == 1 && !(a > 0.5f && a < 0.9f) && flags == 0) {
                const MATH_tdst_Vector move = Camera_GetPadStick(Camera_C_MoveStick, Int(cam, Camera_mi_Pad));
                // While the player is moving the stick no turn is added, but the case still ends
                // the step.
                if (!Camera_CombatStickUsed(move.x) && !Camera_CombatStickUsed(move.y)) {
                    if (alpha > 0.9f || (alpha > -0.5f && alpha < 0.0f))
                        yaw -= kTurn;
                    else
                        yaw += kTurn;
                }
                Camera_fn_ApplyOrbit(camera, 1);
                finish();
                return;
            }
            // 8.4 Several targets on one side.
            if (Int(cam, Camera_mi_TargetCount) >= 3 && side != -1 && flags == 0) {
                yaw += side == 1 ? kTurn : -kTurn;
                Camera_fn_ApplyOrbit(camera, 1);
                finish();
                return;
            }
            // 8.5 All well inside: come closer.
            int32_t inside = 0;
            Camera_fn_bTargetsWellInside(camera, &inside);
            // Changes the offset only. The position follows at the next ApplyOrbit, at the start
            // of the following call if not before.
            if (Int(cam, Camera_mi_Steering) == 0 && inside && offset > Float(cam, Camera_mf_MinDistanceOffset))
                offset = ClampOffset(cam, offset - kZoom);
        }
        // 8.6
        if (flags == 0) {
            finish();
            return;
        }
        // 8.7 Touching a wall: turn towards the side with more room. Each
        // side ray is measured by its own hit, so that a cached answer or a
        // miss does not report another ray's point.
        if (flags & Camera_C_Collide_Wall) {
            const float d7 = SideRoom(camera, Sideways(camera, kSideReach));
            const float d8 = SideRoom(camera, Sideways(camera, -kSideReach));
            yaw += d8 < d7 ? kTurn : -kTurn;
            Camera_fn_ApplyOrbit(camera, 1);
            finish();
            return;
        }
        // 8.8
        if ((flags & Camera_C_Collide_Other) && offset < Float(cam, Camera_mf_MaxDistanceOffset) - 0.2f)
            offset = ClampOffset(cam, offset + kZoom);
        else
            Int(cam, Camera_mi_WallContact) = 1;
        // No turn: the step ends here, without carrying the offset's
        // change into the distance.
        return;
    }

    // 9. The actor's view of the camera is blocked: search a way round.
    float dt = 0.0f;
    Camera_fn_fGetRealFrameTime(camera, &dt);
    // A trial turn for the search: it stands only until the ray below has been cast, whose answer
    // replaces it with a full step one way or the other.
    yaw = 2.0f * dt * Float(cam, Camera_mf_YawSpeed);
    MATH_tdst_Vector q{};
    Camera_fn_GetTurnedPosition(camera, &q);
    const MATH_tdst_Vector p = OrbitPoint(camera, cam);
    // The ray starts 1 above the orbit point and runs parallel to the line to the turned position.
    yaw = Ray(camera, kUncached, Add(p, {0.0f, 0.0f, 1.0f}), Sub(q, p), kMaskSearch) ? -kTurn : kTurn;
    Camera_fn_ApplyOrbit(camera, 1);
    finish();
}

// Moves the camera's stored position round the orbit point and sets the goal from it. With check
// set, it also tests the walls' sides and starts a blend. A refusal restores position and goal
// only; the yaw step and the offset stay as the caller set them.
void Camera_fn_ApplyOrbit(OBJ_tdst_GameObject* camera, int32_t check) {
    AI_ProcedureContext context(camera);
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    MATH_tdst_Vector& position = Vec(cam, Camera_mv_Position);
    MATH_tdst_Vector& goal = Vec(cam, Camera_mv_GoalPosition);
    const MATH_tdst_Vector old_position = position, old_goal = goal;
    const MATH_tdst_Vector p = OrbitPoint(camera, cam);
    const MATH_tdst_Vector h = Sub(position, p);
    const float reach = std::fabs(kBase + Float(cam, Camera_mf_DistanceOffset));
    // The distance is applied to the horizontal part alone, so the height is kept: with a reach of
    // 5 and no turn, (3, 0, 1) becomes (5, 0, 1).
    const MATH_tdst_Vector flat = ScaledTo({h.x, h.y, 0.0f}, reach);
    const MATH_tdst_Vector turned = TurnAboutZ({flat.x, flat.y, h.z}, -Float(cam, Camera_mf_YawStep));
    position = Add(p, turned);
    goal = position;
    float shift = 0.0f;
    Camera_fnf_ComputeZShift(camera, goal.z, 1, &shift);
    // Only the goal takes the shift. The next call starts from position, so a shift stored there
    // would add up from call to call.
    goal.z += shift;

    bool refused = false;
    if (check) {
        int32_t clear = 1;
        // Reads mv_GoalPosition from the instance, which is why the new goal is written before it
        // has been accepted.
        Camera_fn_bIsSideClear(camera, &clear);
        refused = clear == 0;
    }
    const MATH_tdst_Vector origin = Add(Vec(cam, Camera_mv_ActorAnchor), {0.0f, 0.0f, 2.0f});
    refused = refused || Ray(camera, kSlotGoal, origin, Sub(goal, origin), kMaskGoal);
    const MATH_tdst_Vector at = PositionOf(camera);
    // The two short side rays start at the camera's present place, not at the goal. Like the ray
    // before them, they are skipped once the move is refused.
    refused = refused || Ray(camera, kSlotNudgeRight, at, Sideways(camera, 0.25f), kMaskNudge);
    refused = refused || Ray(camera, kSlotNudgeLeft, at, Sideways(camera, -0.25f), kMaskNudge);
    if (refused) {
        position = old_position;
        goal = old_goal;
        return;
    }
    // A goal that did not change needs no blend.
    if (check && !AI_VecEqual(&goal, &old_goal)) Camera_fn_StartBlend(camera, 0.1f);
}

// Each wall flag closes the half circle on its own side of the anchor, and the goal must lie in
// none of the closed halves. Without variables or wall flags the answer stays 1.
void Camera_fn_bIsSideClear(OBJ_tdst_GameObject* camera, int32_t* clear) {
    AI_ProcedureContext context(camera);
    *clear = 1;
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    const bool e = Int(cam, Camera_mi_WallPosX), s = Int(cam, Camera_mi_WallNegY);
    const bool w = Int(cam, Camera_mi_WallNegX), n = Int(cam, Camera_mi_WallPosY);
    if (!e && !s && !w && !n) return;
    const MATH_tdst_Vector goal = Vec(cam, Camera_mv_GoalPosition);
    const float b = Camera_BearingFromAnchor(camera, goal.x, goal.y);
    constexpr float kHalf = 1.570796f, kThreeHalves = 4.712389f;
    // The +x half lies across the seam of the bearing, so it takes two comparisons joined by or.
    // With only this wall, a bearing of 0.5 is refused and one of 2.0 is clear.
    if (e && (b < kHalf || b > kThreeHalves)) {
        *clear = 0;
    } else if ((s && b > kPi) || (w && b > kHalf && b < kThreeHalves) || (n && b < kPi)) {
        *clear = 0;
    }
}

// Chooses the direction in which to turn the camera out of the arc that the walls close, by the
// shorter way. A positive yaw step lowers the bearing, because ApplyOrbit turns by its negative.
void Camera_fn_iGetTurnAwayFromWalls(OBJ_tdst_GameObject* camera, int32_t* turn) {
    AI_ProcedureContext context(camera);
    *turn = 0;
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    const int32_t e = Int(cam, Camera_mi_WallPosX) ? 1 : 0, s = Int(cam, Camera_mi_WallNegY) ? 1 : 0;
    const int32_t w = Int(cam, Camera_mi_WallNegX) ? 1 : 0, n = Int(cam, Camera_mi_WallPosY) ? 1 : 0;
    const MATH_tdst_Vector at = PositionOf(camera);
    const float b = Camera_BearingFromAnchor(camera, at.x, at.y);
    constexpr float q1 = 0.785398f, q2 = 1.570796f, q3 = 2.356194f, q4 = 3.141593f;
    constexpr float q5 = 3.926991f, q6 = 4.712389f, q7 = 5.497787f;
    // The limits themselves are excluded, so a bearing exactly on one of them does not match this
    // test.
    auto in = [b](float lo, float hi) { return b > lo && b < hi; };
    bool minus = false, plus = false;
    // One bit per wall, from the highest: +x, -y, -x, +y.
    switch (e << 3 | s << 2 | w << 1 | n) {
        // A wall at +y closes bearings from 0 to pi. At 1.0 the nearer way out is down past 0, so
        // the answer is +1; at 2.5 it is up past pi, so -1.
        case 0b0001: minus = in(q2, q4); plus = b < q2; break;
        case 0b0010: minus = in(q4, q6); plus = in(q2, q4); break;
        case 0b0011: minus = in(q3, q6); plus = b < q3; break;
        case 0b0100: minus = b > q6; plus = in(q4, q6); break;
        case 0b0110: minus = b > q5; plus = in(q2, q5); break;
        // With three walls the turn goes towards the one open side and stops within 45 degrees of
        // it; here that side is +x.
        case 0b0111: minus = in(q4, q7); plus = in(q1, q4); break;
        case 0b1000: minus = b < q2; plus = b > q6; break;
        case 0b1001: minus = in(q1, q4); plus = b > q6 || b < q1; break;
        // Walls at both +x and -x: the camera is turned until it is 45 degrees clear of the x
        // axis, on whichever side it stands.
        case 0b1010: minus = b < q1 || in(q4, q5); plus = b > q7 || in(q3, q4); break;
        case 0b1011: minus = in(q2, q5); plus = b > q7 || b < q2; break;
        case 0b1100: minus = b > q7 || b < q2; plus = in(q4, q7); break;
        case 0b1101: minus = b < 2.356195f; plus = b > q5; break;
        case 0b1110: minus = b > q6 || b < q1; plus = in(q3, q6); break;
        default: break;  // none, opposite pairs, or walls all round
    }
    *turn = minus ? -1 : plus ? 1 : 0;
}

// Gathers the collision reports into one set of flags. A report of another object counts only if
// that object can be fetched, and it takes precedence over a wall, so the two flags are not set
// together. The side and low flags are added to either.
void Camera_fn_iGetCollisionFlags(OBJ_tdst_GameObject* camera, int32_t* flags) {
    AI_ProcedureContext context(camera);
    int32_t v = 0;
    if (AI_EvalFunc_COLReportTest_C(camera, kReportOther) && AI_EvalFunc_COLReportOtherObjectGet_C(camera, kReportOther))
        v = Camera_C_Collide_Other;
    if (AI_EvalFunc_COLReportTest_C(camera, kReportWall) && v == 0) v = Camera_C_Collide_Wall;
    if (AI_EvalFunc_COLReportTest_C(camera, kReportSide)) v |= Camera_C_Collide_Side;
    if (AI_EvalFunc_COLReportTest_C(camera, kReportLow)) v |= Camera_C_Collide_Low;
    *flags = v;
}

// Gives 0 when the targets share the left half of the screen, 1 for the right half, and -1 when
// they are split or there are none. The first live target sets the side and the others can only
// contradict it: 0.2 and 0.4 give 0, while 0.2 and 0.7 give -1.
void Camera_fn_iGetTargetsSide(OBJ_tdst_GameObject* camera, int32_t* side) {
    AI_ProcedureContext context(camera);
    *side = -1;
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    bool first = true;
    for (int32_t k = 0; k < Camera_mk_Targets_Count; ++k) {
        OBJ_tdst_GameObject* t = TargetAt(cam, k);
        if (!t) continue;
        const float sx = Screen(t).x;
        if (first) {
            *side = sx > 0.0f && sx < 0.5f ? 0 : 1;
            first = false;
        } else if ((*side == 0 && sx > 0.5f && sx < 1.0f) || (*side == 1 && sx > 0.0f && sx < 0.5f)) {
            *side = -1;
            return;
        }
    }
}

// Requires a margin of a tenth of the screen at each edge; a target exactly on 0.1 or 0.9 is still
// inside. With no live target the answer stays 1.
void Camera_fn_bTargetsWellInside(OBJ_tdst_GameObject* camera, int32_t* inside) {
    AI_ProcedureContext context(camera);
    *inside = 1;
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    for (int32_t k = 0; k < Camera_mk_Targets_Count; ++k) {
        OBJ_tdst_GameObject* t = TargetAt(cam, k);
        if (!t) continue;
        const MATH_tdst_Vector s = Screen(t);
        if (s.x < 0.1f || s.x > 0.9f || s.y < 0.1f || s.y > 0.9f) {
            *inside = 0;
            return;
        }
    }
}

// Goes through all the slots without stopping at the first target found outside, because the
// framing needs a code for each of those.
void Camera_fn_bMarkTargetsOffScreen(OBJ_tdst_GameObject* camera, int32_t* none) {
    AI_ProcedureContext context(camera);
    *none = 1;
    AI_Instance* cam = Camera(camera);
    if (!cam) return;
    for (int32_t k = 0; k < Camera_mk_Targets_Count; ++k) {
        OBJ_tdst_GameObject* t = TargetAt(cam, k);
        if (!t) continue;
        const MATH_tdst_Vector s = Screen(t);
        int32_t code = 0;
        // The horizontal test comes first, so a target off two edges counts as off the side:
        // (-0.2, 1.3) is marked off left.
        if (s.x < 0.0f)
            code = Camera_C_OffLeft;
        else if (s.x > 1.0f)
            code = Camera_C_OffRight;
        else if (s.y < 0.0f || s.y > 1.0f)
            code = Camera_C_OffTopBottom;
        if (code) {
            At<int32_t>(cam, Camera_mi_TargetSide, k) = code;
            *none = 0;
        }
    }
}
