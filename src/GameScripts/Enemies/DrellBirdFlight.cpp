// The DrellBird's set-up, its flight (patrol, chase, approach, strike
// start) and the steering and target procedures its tracks share.

#include <algorithm>

#include "GameScripts/Director/MatrixLayout.h"
#include "GameScripts/Enemies/DrellBird.h"
#include "GameScripts/Enemies/DrellBirdShared.h"
#include "GameScripts/Hero/TarvoOtherModels.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_net.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"
#include "Platform/Kernel/VirtualMemory.h"

using namespace drellbird;

namespace {

// Starts and steers one DrellBird's flight, keeping all its state in variables at fixed offsets
// inside the bird. Procedures open a context for the bird and stop if Enter() refuses, so Me() and
// the accessors act on that bird. Setup comes first, because it fills in the rest limits that
// StartPatrol draws from. The start procedures write times, state and target before they switch
// track, so the new track finds them ready. Patrol walks a waypoint network, while approach heads
// for the point chosen by vGetAttackPoint. The steering and distance procedures answer through an
// out pointer that is filled before any early return.
constexpr uint32_t kHidden = 0x200000u;
constexpr int32_t kAttackLayout = 63;

NET_tdst_Network* Network() {
    const uint32_t word = Ref(DrellBird_mo_Network);
    // The variable holds a plain word, and only one at or above the engine's address base becomes
    // a pointer. Anything lower gives null, which the patrol procedures test before they change
    // anything.
    return word >= plat::kEngineAddressBase ? static_cast<NET_tdst_Network*>(plat::FromEngineAddress(word)) : nullptr;
}

// A waypoint linked from the current one, chosen at random (from the
// network's root when there is no current one).
OBJ_tdst_GameObject* RandomLink() {
    NET_tdst_Network* network = Network();
    if (!network) return nullptr;
    // The draw starts from mo_SpawnWaypoint but does not update it. The caller must store the
    // result there, or the next draw leaves from the same waypoint again.
    return AI_EvalFunc_NETLinkChoose_C(Me(), network, Live(Ref(DrellBird_mo_SpawnWaypoint)), 1, 0);
}

}  // namespace

void DrellBird_fn_Setup(OBJ_tdst_GameObject* bird) {
    AI_ProcedureContext context(bird);
    if (!Enter()) return;
    OBJ_tdst_GameObject* me = Me();
    // This stands before the state test, so it happens on every call, while the rest of the set-up
    // is skipped once mi_State is no longer 0.
    AI_EvalFunc_OBJStatusFlagsSet_C(me, 0, kHidden);
    if (Int(DrellBird_mi_State) != 0) return;
    AI_EvalFunc_AISortPrioritySet_C(me, 127);
    AI_EvalFunc_MSGBoxEnable_C(me);
    AI_EvalFunc_DYNActivate_C(me);
    AI_EvalFunc_COLZDEValueSet_C(me, 2, 1);
    AI_EvalFunc_OBJCustomBitsSet_C(me, 0x02, 0);
    SetAction(me, 0);
    const MATH_tdst_Vector p = PositionOf(me);
    // The ray starts 1 above the bird, so ground level with its origin can still be hit.
    const MATH_tdst_Vector from{p.x, p.y, p.z + 1.0f};
    const MATH_tdst_Vector down{0.0f, 0.0f, -50.0f};
    // The bird takes over the reference object of whatever lies below it. A miss is only reported:
    // the set-up still completes and sets its flag.
    if (OBJ_tdst_GameObject* ground = AI_EvalFunc_COLRayCast_C(me, &from, &down, -1, 0, 0, 1)) {
        AI_EvalFunc_OBJRefObjectSet_C(me, AI_EvalFunc_OBJRefObjectGet_C(ground));
    } else {
        AI_DiagError("No Ambient Found");
    }
    Int(DrellBird_mi_Flags) |= DrellBird_C_FlagSetUp;
    Float(DrellBird_mf_RestMin) = 1.0f;
    Float(DrellBird_mf_RestMax) = 2.0f;
    Float(DrellBird_mf_MaxSpeed) = 8.0f;
    Float(DrellBird_mf_LifeMax) = 70.0f;
    Float(DrellBird_mf_Life) = 70.0f;
}

void DrellBird_fn_StartPatrol(OBJ_tdst_GameObject* bird) {
    AI_ProcedureContext context(bird);
    if (!Enter() || !Network()) return;
    OBJ_tdst_GameObject* me = Me();
    OBJ_tdst_GameObject* w = RandomLink();
    Ref(DrellBird_mo_SpawnWaypoint) = RefOf(w);
    // With no waypoint drawn, the old target stays in place rather than being reset.
    if (w) Vec(DrellBird_mv_Target) = PositionOf(w);
    Int(DrellBird_mi_Arrived) = 0;
    Float(DrellBird_mf_PatrolStart) = Float(DrellBird_mf_IdleStartTime) = Now();
    // With the limits from Setup the rest lasts between 1 and 2, measured from the
    // mf_IdleStartTime stamped just above.
    Float(DrellBird_mf_IdleDuration) =
        AI_EvalFunc_MATHRandFloat_C(Float(DrellBird_mf_RestMin), Float(DrellBird_mf_RestMax));
    Int(DrellBird_mi_State) = 2;
    Int(DrellBird_mi_StateCode) = 200;
    AI_EvalFunc_COLZDEFlagsSet_C(me, 0, 32);
    SetAction(me, 2);
    SetTrack2(kTrkPatrol);
}

// Draws the next leg like StartPatrol, but leaves state and action alone, pauses for 0.5 at most
// and goes to the perch-wait track.
void DrellBird_fn_NextPatrolWaypoint(OBJ_tdst_GameObject* bird) {
    AI_ProcedureContext context(bird);
    if (!Enter() || !Network()) return;
    OBJ_tdst_GameObject* me = Me();
    Int(DrellBird_mi_Arrived) = 0;
    OBJ_tdst_GameObject* w = RandomLink();
    Ref(DrellBird_mo_SpawnWaypoint) = RefOf(w);
    if (w) Vec(DrellBird_mv_Target) = PositionOf(w);
    AI_EvalFunc_COLZDEActiveSet_C(me, 1, 0);
    Float(DrellBird_mf_PatrolStart) = Float(DrellBird_mf_IdleStartTime) = Now();
    Float(DrellBird_mf_IdleDuration) = AI_EvalFunc_MATHRandFloat_C(0.0f, 0.5f);
    AI_EvalFunc_COLZDEFlagsSet_C(me, 0, 32);
    ChangeCurrent(kTrkPerchWait);
}

void DrellBird_fn_LeavePerchCheck(OBJ_tdst_GameObject* bird) {
    AI_ProcedureContext context(bird);
    if (!Enter() || !Int(DrellBird_mb_InActorManager)) return;
    // A bird the registry counts among the fighters does not stay perched:
    // it waits its short pause at the perch and flies off.
    DrellBird_fn_NextPatrolWaypoint(Me());
}

void DrellBird_fn_StartApproach(OBJ_tdst_GameObject* bird) {
    AI_ProcedureContext context(bird);
    if (!Enter()) return;
    OBJ_tdst_GameObject* me = Me();
    Float(DrellBird_mf_ApproachStart) = Now();
    Float(DrellBird_mf_Duration) = AI_EvalFunc_MATHRandFloat_C(1.0f, 3.0f);
    AI_EvalFunc_COLZDEFlagsSet_C(me, 0, 32);
    Int(DrellBird_mi_HurtMode) = 0;
    Int(DrellBird_mi_State) = 3;
    Int(DrellBird_mi_StateCode) = 300;
    // Speed left over from patrol or chase is dropped, so steering on the approach builds up from
    // rest.
    Vec(DrellBird_mv_Velocity) = {0.0f, 0.0f, 0.0f};
    SetAction(me, 11);
    MATH_tdst_Vector point{};
    // vGetAttackPoint writes mv_Target itself only when an anchor supplies the point. Storing the
    // result here covers its other cases too.
    DrellBird_fn_vGetAttackPoint(me, &point);
    Vec(DrellBird_mv_Target) = point;
    ChangeCurrent(kTrkApproach);
}

// Shares mf_ApproachStart and mf_Duration with the approach, with a fixed 4 instead of a random
// length. State and code equal those of patrol, so they cannot tell the two apart; the track does.
void DrellBird_fn_StartChase(OBJ_tdst_GameObject* bird) {
    AI_ProcedureContext context(bird);
    if (!Enter()) return;
    Float(DrellBird_mf_ApproachStart) = Now();
    Float(DrellBird_mf_Duration) = 4.0f;
    Int(DrellBird_mi_State) = 2;
    Int(DrellBird_mi_StateCode) = 200;
    ChangeCurrent(kTrkChase);
}

void DrellBird_fn_StartStrike(OBJ_tdst_GameObject* bird) {
    AI_ProcedureContext context(bird);
    if (!Enter()) return;
    OBJ_tdst_GameObject* me = Me();
    // Hits recorded by an earlier strike are cleared before the strike track starts.
    DrellBird_fn_ResetWeaponHits(me);
    Float(DrellBird_mf_IdleStartTime) = Float(DrellBird_mf_ArrivalTime) = Now();
    Int(DrellBird_mi_State) = 3;
    Int(DrellBird_mi_StateCode) = 302;
    SetAction(me, 11);
    ChangeCurrent(kTrkStrike);
}

void DrellBird_fn_ClearSteering(OBJ_tdst_GameObject* bird) {
    AI_ProcedureContext context(bird);
    if (!Enter()) return;
    Vec(DrellBird_mv_Velocity) = {0.0f, 0.0f, 0.0f};
    Vec(DrellBird_mv_PreviousVelocity) = {0.0f, 0.0f, 0.0f};
    Float(DrellBird_mf_BankAngle) = 0.0f;
    Float(DrellBird_mf_ChargeSpeed) = 0.0f;
}

void DrellBird_fn_vSeek(OBJ_tdst_GameObject* bird, MATH_tdst_Vector* out, const MATH_tdst_Vector* point) {
    AI_ProcedureContext context(bird);
    *out = {0.0f, 0.0f, 0.0f};
    if (!Enter() || !point) return;
    // The out vector is zeroed before the point is read, so the two must not be the same variable.
    MATH_tdst_Vector d = Sub(*point, Vec(DrellBird_mv_Position));
    const float n = Length(d);
    // The pull is at most 0.25 per sixtieth of a second. A point 3 away gives a step of 0.25 in a
    // 1/60 frame and 0.5 in a 1/30 frame; a point 0.1 away gives 0.1 in the first.
    if (n > 0.25f) d = Scale(d, 0.25f / n);
    *out = Scale(d, FrameTime() * 60.0f);
}

void DrellBird_fn_vSteer(OBJ_tdst_GameObject* bird, MATH_tdst_Vector* out, const MATH_tdst_Vector* point,
                         const MATH_tdst_Vector* velocity) {
    AI_ProcedureContext context(bird);
    *out = {0.0f, 0.0f, 0.0f};
    if (!Enter() || !point || !velocity) return;
    MATH_tdst_Vector d = Sub(*point, Vec(DrellBird_mv_Position));
    const float e = Length(d);
    // At the point itself the result is a zero velocity. The negated test also catches a distance
    // that is not a number.
    if (!(e > 0.0001f)) return;
    if (e > 0.25f) d = Scale(d, 0.25f / e);
    MATH_tdst_Vector v = Add(*velocity, Scale(d, FrameTime() * 60.0f * Float(DrellBird_mf_TimeFactor)));
    const float max_speed = Float(DrellBird_mf_SteerMaxSpeed);
    const float l = std::min(Length(v), max_speed);
    const float slow = Float(DrellBird_mf_SteerSlowDistance);
    // No slowing distance: the capped speed all the way.
    const float cap = slow > 0.0f ? e / slow * max_speed : max_speed;
    // Speed falls in proportion to the distance left. With a maximum of 8, a slowing distance of 4
    // and 2 to go, the cap is 2 / 4 * 8 = 4, so a speed of 6 becomes 4. The minimum applies only
    // to speeds not above the cap.
    const float speed = l > cap ? cap : std::max(l, Float(DrellBird_mf_SteerMinSpeed));
    *out = Scale(Normalised(v), speed);
}

void DrellBird_fn_UpdateFlapAnimation(OBJ_tdst_GameObject* bird) {
    AI_ProcedureContext context(bird);
    if (!Enter()) return;
    OBJ_tdst_GameObject* me = Me();
    const float vz = Vec(DrellBird_mv_Velocity).z;
    // A new action waits for the current animation to end, so flapping is not cut short. A
    // vertical speed of -3.5 picks 4, -2 picks 3 and 0 picks 2.
    if (AnimEnded(me)) SetAction(me, vz < -3.0f ? 4 : vz < -1.0f ? 3 : 2);
    if (AI_EvalFunc_ACTCurrentActionGet_C(me) != 2) return;
    // Climbing beats faster: a vertical speed of -1 gives 10, 1.5 gives 20, and 4 or more gives
    // 30.
    const float target = (std::clamp(vz, -1.0f, 4.0f) + 1.0f) / 5.0f * 20.0f + 10.0f;
    // Each 1/60 frame closes a sixth of the gap. The clamp keeps a long frame from overshooting
    // the target.
    const float t = std::clamp(FrameTime() * 10.0f, 0.0f, 1.0f);
    float& f = Float(DrellBird_mf_FlapFrequency);
    f += (target - f) * t;
    AI_EvalFunc_ANILayerFrequencySet_C(me, 0, f);
}

void DrellBird_fn_fDistanceSquaredXYIfPlayerBusy(OBJ_tdst_GameObject* bird, float* out,
                                                 const MATH_tdst_Vector* point) {
    AI_ProcedureContext context(bird);
    *out = 999.0f;
    if (!Enter() || !point || !PlayerBusy()) return;
    // Height is left out and no root is taken, so callers must compare with a squared distance.
    // Without a busy player the answer stays 999, about 31.6 away.
    const MATH_tdst_Vector d = Sub(*point, PositionOf(Me()));
    *out = d.x * d.x + d.y * d.y;
}

void DrellBird_fn_fTargetDistance(OBJ_tdst_GameObject* bird, float* out, const MATH_tdst_Vector* point) {
    AI_ProcedureContext context(bird);
    *out = 0.0f;
    // Without a point the answer is 0, which is the same as standing on it.
    if (!Enter() || !point) return;
    *out = Length(Sub(*point, PositionOf(Me())));
}

void DrellBird_fn_vGetAttackPoint(OBJ_tdst_GameObject* bird, MATH_tdst_Vector* out) {
    AI_ProcedureContext context(bird);
    *out = {0.0f, 0.0f, 0.0f};
    if (!Enter()) return;
    OBJ_tdst_GameObject* me = Me();
    // An anchor takes precedence over the player's position, but a null point from it falls
    // through to the choices below.
    if (OBJ_tdst_GameObject* anchor = Live(Ref(DrellBird_mo_AttackAnchor))) {
        MATH_tdst_Vector point{};
        AttackAnchor_fn_vGetPointForActor(anchor, &point, me);
        if (!IsNull(point)) {
            Vec(DrellBird_mv_Target) = point;
            *out = point;
            return;
        }
    }
    OBJ_tdst_GameObject* player = Player();
    const MATH_tdst_Vector p = PositionOf(player);
    const MATH_tdst_Vector s = SightOf(player);
    switch (PlayerBehaviour()) {
        case 7:
        // These cases place the point behind the player: at (10, 0, 0) with sight (1, 0, 0) it is
        // (6, 0, 1). Case 15 puts it in front, at (14, 0, 1.5).
        case 8: *out = Add(Sub(p, Scale(s, 4.0f)), {0.0f, 0.0f, 1.0f}); return;
        case 9: *out = Add(Sub(p, Scale(s, 4.0f)), {0.0f, 0.0f, 1.5f}); return;
        case 15: *out = Add(Add(p, Scale(s, 4.0f)), {0.0f, 0.0f, 1.5f}); return;
        default: break;
    }
    MATH_tdst_Vector a{}, b{};
    if (OBJ_tdst_GameObject* director = CachedObject(kDirector)) {
        // The layout must be computed before its target positions are asked for. Without a
        // director both points stay zero and the fallback below is used.
        MatrixLayout_ComputeLayout(director, player, me, kAttackLayout);
        ActorDirector_fn_vGetLayoutTargetPos(director, &a);
        ActorDirector_fn_vGetLayoutTargetPos(director, &b);
    }
    // Both points are needed for the midpoint; otherwise a spot 5 ahead of the player serves. The
    // last step moves 4 further from the player and 3.5 up, so points (4, 2, 0) and (4, -2, 0)
    // around a player at the origin give (8, 0, 3.5).
    const MATH_tdst_Vector q = IsNull(a) || IsNull(b) ? Add(p, Scale(s, 5.0f)) : Scale(Add(a, b), 0.5f);
    *out = Add(Add(q, Scale(Normalised(Sub(q, p)), 4.0f)), {0.0f, 0.0f, 3.5f});
}
