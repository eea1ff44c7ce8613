/*
 * Moves the hero along a beam, one frame at a time. The track collects line events around him into
 * query 0, takes the nearest beam and orients it along his facing, so that the later steps can
 * treat its second end as the one ahead. Leaving the beam is tested before walking: stepping off,
 * fighting, then jumping. Walking, steering and balance follow, and the balance kept from earlier
 * frames decides whether he drops to a hang. The helpers that leave the beam set up the next state
 * themselves and end the frame.
 */
#include "GameScripts/Hero/TarvoBeamWalk.h"

#include <cmath>
#include <cstdlib>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoButtons.h"
#include "GameScripts/Hero/TarvoColumnGrab.h"
#include "GameScripts/Hero/TarvoEdgeSupport.h"
#include "GameScripts/Hero/TarvoIdle.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoOrient.h"
#include "GameScripts/Hero/TarvoScans.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "GameScripts/Hero/TarvoZones.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"

using namespace tarvoedge;

namespace {

// Indexes into the table below, so both must keep the same order.
enum : int {
    kRefFight,
    kRefMarkerD9,
    kRefMarkerDA,
    kRefMarkerDC,
    kRefMarkerDD,
    kRefLedge,
    kRefMovement,
    kRefHero,
    kRefRays,
    kRefHang,
    kRefCount
};
const AI_tdst_KeyRef kBeamRefs[kRefCount] = {
    {AI_REF_Function, Tarvo_C_Key_trk_BeamAttack}, {AI_REF_GameObject, 0xBB0000D9u},
    {AI_REF_GameObject, 0xBB0000DAu},              {AI_REF_GameObject, 0xBB0000DCu},
    {AI_REF_GameObject, Tarvo_C_Obj_MarkerDD},     {AI_REF_Function, Tarvo_C_Key_trk_LedgeShimmy},
    {AI_REF_Function, Tarvo_C_Key_trk_Movement},   {AI_REF_GameObject, Tarvo_C_Obj_Hero},
    {AI_REF_GameObject, Tarvo_C_Obj_RayList},      {AI_REF_Function, Tarvo_C_Key_trk_Hang},
};
AI_tdst_RefCache<kRefCount> g_beam{kBeamRefs, {}};
uint32_t g_beam_stamp = 0xFFFFFFFFu;

// The beam mask joins 0x400 and 0x80000. The edge mask shares no bit with it, and the ledge mask
// is a subset of the edge mask, which lets the step-off find an edge first and then ask whether it
// is a ledge.
constexpr int32_t kBeams = 0x80400;
constexpr int32_t kEdges = 0x43E00F;
constexpr int32_t kLedges = 0x1000A;
// About 45, 135 and 80 degrees in radians.
constexpr float kQuarter = 0.785385f, kThreeQuarters = 2.356155f, k80 = 1.39624f;
const MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};
const MATH_tdst_Vector kNull{0.0f, 0.0f, 0.0f};

bool Ready() {
    return AI_gpst_CurrentGameObject && AI_gpst_CurrentInstance && AI_gpst_CurrentInstance->pc_VarsBuffer;
}
bool ItemFlag(OBJ_tdst_GameObject* me, int32_t mask) { return AI_EvalFunc_ACTItemFlagsTest_C(me, mask) != 0; }
bool LayerEnded(OBJ_tdst_GameObject* me) { return AI_EvalFunc_ANILayerEndFlagGet_C(me) != 0; }
int32_t Current(OBJ_tdst_GameObject* me) { return AI_EvalFunc_ACTCurrentActionGet_C(me); }
AI_Function* Function(int ref) { return ModelFunction(g_beam.aul_Values[ref]); }
float Random(float lo, float hi) { return lo + (hi - lo) * float(std::rand()) / float(RAND_MAX); }

// Balance and walk blend go back to zero, so a later return to the beam does not start half fallen
// or at an old walking speed.
void ClearForFight() {
    Int(Tarvo_mb_HangClimbArmed) = 0;
    Int(Tarvo_mi_ShimmyDirection) = 0;
    Float(Tarvo_mf_MoveBlend) = 0.0f;
    Float(Tarvo_mf_BeamBalance) = 0.0f;
}

void Zones(OBJ_tdst_GameObject* me, bool on) {
    if (on)
        AI_EvalFunc_COLZDEActiveSet_C(me, 0x13, 0);
    else
        AI_EvalFunc_COLZDEActiveSet_C(me, 0, 0x13);
}

// The jump's blend: channel 1 on, at full weight.
void JumpBlend(OBJ_tdst_GameObject* me) {
    AI_EvalFunc_ANIBlendChannelFlagsSet_C(me, 1, 1, 0);
    AI_EvalFunc_ANIBlendWeightSet_C(me, 1, 1.0f);
    AI_EvalFunc_ANIPoseRefresh_C(me);
}

// Used when the query finds nothing near him or no beam among what it finds. The wanted direction
// is cleared before the jump transition begins.
int32_t Fall(OBJ_tdst_GameObject* me) {
    Vec(Tarvo_mv_DesiredDir) = kNull;
    Tarvo_fn_TransitionToJump(me, 59, 0, 0, 59, 16, 10, 0);
    return EndFrame();
}

// 7: the beam ends where an edge carries on; onto the ground or a ledge.
int32_t StepOff(OBJ_tdst_GameObject* me, const Hit& next, const MATH_tdst_Vector& e1) {
    // The caller has checked that the edge is valid and carries no beam bit. The settings up to
    // the ledge test are shared by both ways out.
    Zones(me, true);
    Vec(Tarvo_mv_FaceDir) = Sight(me);
    Int(Tarvo_mi_PrevMoveClass) = -2;
    Int(Tarvo_mi_MoveClass) = 0;
    Float(Tarvo_mf_GroundSpeed) = 0.0f;
    // Without a ledge bit he goes straight to the movement track, with the idle counters cleared
    // so that idling starts from its first stage.
    if (!(next.Value() & kLedges)) {
        Int(Tarvo_mi_IdleStage) = 0;
        Int(Tarvo_mi_IdleLoopCount) = 0;
        Int(Tarvo_mb_IdleFlag) = 0;
        Tarvo_fn_GoToMove(me, Function(kRefMovement), 330, 3, 1031);
        Tarvo_fn_SetAttachedActionMode(me, 0, 1, 3.0f);
        return EndFrame();
    }
    // On a ledge he turns to face against the edge's direction and is brought to the beam's end e1
    // over the length of action 331's item, after which the ledge track takes over.
    const MATH_tdst_Vector facing = Neg(next.Direction());
    Tarvo_fn_SetNbBhv_OrientToObjectTransitions(me, 1);
    Tarvo_fn_TransitionToBhv_OrientToObject(me, 0, &e1, &facing, &kUp, AI_EvalFunc_ACTItemDurationGet_C(me, 331, 0),
                                            331, 0, Function(kRefLedge), 197);
    Tarvo_fn_StartOrientToObject(me, 0, 0);
    Tarvo_fn_SetAttachedActionMode(me, 4, 1, 3.0f);
    Tarvo_fn_StartSecondaryIfSword(me, 437);
    // Replaces the 0 written at the top of this function and matches the 197 handed to the
    // transition.
    Int(Tarvo_mi_MoveClass) = 197;
    Int(Tarvo_mi_BehaviourState) = 8;
    Int(Tarvo_mi_MoveId) = 1081;
    return EndFrame();
}

int32_t Fight(OBJ_tdst_GameObject* me) {
    ClearForFight();
    // Plays the drawing action 338 if the sword is not out yet. The flag is set afterwards in
    // either case, since the attack track starts with a drawn sword.
    if (!Int(Tarvo_mb_WeaponDrawn)) {
        Int(Tarvo_mb_DrawOnHang) = 1;
        AI_EvalFunc_ACTActionSet_C(me, 338);
    }
    Int(Tarvo_mb_WeaponDrawn) = 1;
    Tarvo_fn_SetAttachedActionMode(me, 6, 1, 3.0f);
    Int(Tarvo_mi_MoveId) = 1502;
    if (AI_Function* fight = Function(kRefFight)) AI_EvalFunc_AITrackCurChange_C(fight);
    return EndFrame();
}

// 9; -1 when the jump falls through to walking.
int32_t Jump(OBJ_tdst_GameObject* me, float stick, float a, const MATH_tdst_Vector& ax) {
    Tarvo_fn_StartSecondaryIfSword(me, 437);
    const float angle = Float(Tarvo_mf_StickAngleSmooth);
    // The stick picks the jump: sideways gives 336 or 337 by the sign of the angle, backwards is
    // refused with -1, forwards tries a leap along the beam. A stick at rest, or a forward leap
    // that is blocked, goes on to look for something to grab.
    if (stick > 0.25f && a > kQuarter && a < kThreeQuarters) {
        Float(Tarvo_mf_BeamBalance) = 0.0f;
        Zones(me, true);
        Tarvo_fn_TransitionToJump(me, 54, 1, 0, angle < 0.0f ? 336 : 337, 0, 4, 0);
        JumpBlend(me);
        return EndFrame();
    }
    if (stick > 0.25f && a >= kThreeQuarters) return -1;
    if (stick > 0.25f) {
        OBJ_tdst_GameObject* list = Loaded(g_beam.aul_Values[kRefRays]);
        OBJ_tdst_GameObject* skip = Loaded(g_beam.aul_Values[kRefHero]);
        // The ray starts one unit above his position and reaches 1.2 ahead. With the list object
        // loaded the cast goes through it and skips the hero; otherwise his own cast is used,
        // which is why a hit on himself also counts as clear.
        const MATH_tdst_Vector from = Add(Position(me), kUp);
        const MATH_tdst_Vector ray = Scale(Sight(me), 1.2f);
        OBJ_tdst_GameObject* hit =
            list ? AI_EvalFunc_COLRayCastList_C(list, &from, &ray, -1, 0, 0, 1, AI_EvalFunc_COLZDEFlagsGet_C(me),
                                                skip ? skip : me)
                 : AI_EvalFunc_COLRayCast_C(me, &from, &ray, -1, 0, 0, 1);
        if (!hit || hit == me) {
            // Lines him up with the beam before the leap. A beam with no horizontal extent gives a
            // null vector, and then his facing is kept.
            const MATH_tdst_Vector along = Normalised(Horizontal(ax));
            if (!IsNull(along)) Face(me, along);
            Tarvo_fn_TransitionToJump(me, 54, 1, 0, -2, 0, 0, 0);
            JumpBlend(me);
            return EndFrame();
        }
    }
    // Cleared first because it is passed to the transition at the end, where a 1 left from an
    // earlier jump would announce a grab that was not found.
    Int(Tarvo_mb_JumpToGrab) = 0;
    int32_t action = 333;
    int32_t grabbed = 0;
    Tarvo_fn_bGrabColumnOrPole(me, &grabbed, -1);
    // The grab has already set up its own transition, so starting a jump here would override it.
    if (grabbed) return EndFrame();
    MATH_tdst_Vector grab{};
    Tarvo_fn_vFindJumpGrabPoint(me, &grab, -0.5f, 1.5f, 1.5f, 3.2f);
    if (!IsFar(grab)) {
        Int(Tarvo_mb_JumpToGrab) = 1;
        Int(Tarvo_mb_GrabJump) = 1;
        const MATH_tdst_Vector offset{0.0f, -0.5f, 1.4f};
        Vec(Tarvo_mv_HangHandOffset) = offset;
        Vec(Tarvo_mv_GrabPoint) = grab;
        const int32_t kind = Int(Tarvo_mi_GrabKind);
        Tarvo_fn_SetHangKind(me, kind);
        action = kind == 1 || kind == 4 ? 121 : 150;
        PlaceMarker(g_beam.aul_Values[kRefMarkerDD], grab);
        // The body's goal matches the hand offset above: half a unit out from the wall and 1.4
        // below the hands. A grab point (0, 0, 5) with normal (0, -1, 0) gives the target (0,
        // -0.5, 3.6).
        MATH_tdst_Vector target = Add(grab, Scale(Vec(Tarvo_mv_GrabNormal), 0.5f));
        target.z -= 1.4f;
        Vec(Tarvo_mv_JumpTarget) = target;
    }
    Tarvo_fn_TransitionToJump(me, action, 1, Int(Tarvo_mb_JumpToGrab), -2, 0, 0, 0);
    return EndFrame();
}

void Stand(OBJ_tdst_GameObject* me) {
    const int32_t stand = Int(Tarvo_mb_WeaponDrawn) ? 339 : 323;
    // Setting the action again on later frames would restart it, so it is set on a change alone.
    if (Current(me) != stand) {
        AI_EvalFunc_ACTActionSet_C(me, stand);
        Float(Tarvo_mf_MoveBlend) = 0.0f;
    }
}

// 12: off the beam to a hang below it, on the side `side`.
int32_t DropToHang(OBJ_tdst_GameObject* me, const Hit& beam, MATH_tdst_Vector ax, bool lost) {
    Zones(me, false);
    // An exact comparison, not a mask test: 0x400 together with another bit takes the other hang
    // kind and its actions 174 to 177.
    const bool plain = beam.Value() == 0x400;
    Tarvo_fn_SetHangKind(me, plain ? 4 : 8);
    const MATH_tdst_Vector m = NearestWithMargin(Position(me), beam.End(0), beam.End(1), 0.7f);
    if (lost) Tarvo_fn_StartSecondaryIfSword(me, 437);
    // The side comes from the sign of the stick angle even when balance was lost. A fall and a
    // chosen drop have separate actions: on a plain beam to the left, 142 for the fall and 144 for
    // the drop.
    const bool left = Float(Tarvo_mf_StickAngleSmooth) < 0.0f;
    int32_t action;
    if (lost)
        action = plain ? (left ? 142 : 143) : (left ? 174 : 175);
    else
        action = plain ? (left ? 144 : 145) : (left ? 176 : 177);
    const float side = left ? -1.0f : 1.0f;
    // Flattened before use, because both the sideways direction and the facing of the hang are
    // built from it.
    ax = Normalised(Horizontal(ax));
    AI_EvalFunc_DYNFlagsSet_C(me, 0, 0x40000000);
    const MATH_tdst_Vector h = TurnAboutZ(ax, side * kPi / 2.0f);
    // The wall probe starts half a unit back against the chosen side and one unit below the beam,
    // looking across under it.
    const MATH_tdst_Vector probe = Sub(Sub(m, Scale(h, 0.5f)), kUp);
    Tarvo_fn_ProbeWallMaterial(me, &probe, &h, 1);
    Tarvo_fn_StartModeBlend(me, 0, 5.0f, 0.0f);
    Tarvo_fn_SetNbBhv_OrientToObjectTransitions(me, 1);
    // The hang track takes over once he is aligned to the point m, which is held 0.7 away from the
    // beam's ends. The state below is written now so that it is ready by then.
    Tarvo_fn_TransitionToBhv_OrientToObject(me, 0, &m, &ax, &kUp, 0.1f, action, 0, Function(kRefHang), -2);
    Tarvo_fn_StartOrientToObject(me, 1, 1);
    Float(Tarvo_mf_FallEdgeTime) = Now();
    Int(Tarvo_mi_ShimmyDirection) = 0;
    Int(Tarvo_mb_HangSettled) = 0;
    Int(Tarvo_mi_BehaviourState) = 7;
    Int(Tarvo_mi_MoveId) = 1073;
    return EndFrame();
}

}  // namespace

int32_t Tarvo_trk_BeamWalk() {
    if (!Ready()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_ProcedureRefresh(g_beam, g_beam_stamp);
    const float dt = FrameTime();
    const float stick = Float(Tarvo_mf_StickMagnitudeSmooth);
    const float a = std::fabs(Float(Tarvo_mf_StickAngleSmooth));
    // 1.
    Zones(me, true);
    const MATH_tdst_Vector facing = Sight(me);
    Vec(Tarvo_mv_FaceDir) = facing;
    // Holds the stick's direction in the world. It stays null with the stick at rest, so the turn
    // in step 10 reads it behind the same 0.25 test.
    MATH_tdst_Vector s = kNull;
    if (stick > 0.25f) {
        s = TurnAboutZ(facing, -Float(Tarvo_mf_StickAngleSmooth));
        Vec(Tarvo_mv_DesiredDir) = s;
    } else {
        Vec(Tarvo_mv_DesiredDir) = facing;
    }
    // 2. The sword drawn during the turn.
    if (Current(me) == 327 && AI_EvalFunc_ANIFrameGet_C(me, 0) < 2.0f && tarvobuttons::PressedWithin(me, 2, 0.2f)) {
        ClearForFight();
        AI_EvalFunc_ACTActionSetWithTransition_C(me, 341, 341, 17, 6);
        Int(Tarvo_mi_MoveId) = 1502;
        if (AI_Function* fight = Function(kRefFight)) AI_EvalFunc_AITrackCurChange_C(fight);
        return EndFrame();
    }
    // 3.
    if (ItemFlag(me, 1) && !LayerEnded(me)) return AI_C_CodeCompiledEnd;
    // 4. Line events near him but no beam among them count as no beam.
    const MATH_tdst_Vector pos = Position(me);
    AI_EvalFunc_COLQuerySphere_C(me, 0, &pos, 1.0f);
    if (HitCount(0) == 0) return Fall(me);
    const Hit beam = Nearest(0, pos, kBeams);
    if (!beam.Valid()) return Fall(me);
    if (me->pst_Extended && me->pst_Extended->pst_Sound) RUXA_SetObjectSoundParam(me, uint32_t(beam.Data()));
    // 5.
    AI_EvalFunc_COLQueryHitOrient_C(0, beam.i, &facing);
    const MATH_tdst_Vector e0 = beam.End(0), e1 = beam.End(1);
    const MATH_tdst_Vector ax = Sub(e1, e0);
    const MATH_tdst_Vector f = beam.ClosestTo(pos);
    PlaceMarker(g_beam.aul_Values[kRefMarkerD9], e0);
    PlaceMarker(g_beam.aul_Values[kRefMarkerDA], e1);
    // 6. The walk target: the farthest crossing ahead within 0.4.
    const MATH_tdst_Vector desired = Vec(Tarvo_mv_DesiredDir);
    const int32_t next = AI_EvalFunc_COLQueryNextHitDirFind_C(0, beam.i, 1, kBeams, &desired, 0);
    int32_t hits[10] = {};
    MATH_tdst_Vector points[10] = {};
    // Intersects a sphere of radius 0.4 around him with the beam lines. The arrays hold ten
    // entries, and the loop checks that limit besides the returned count.
    const int32_t crossings = AI_EvalFunc_COLQuerySphereCut_C(0, &pos, 0.4f, 1, kBeams, hits, points, 10);
    bool targeted = false;
    MATH_tdst_Vector target{};
    for (int32_t i = 0; i < crossings && i < 10; ++i) {
        // Accepts a crossing on this beam if it lies ahead of his nearest point f, or one on the
        // beam that carries on from its end. With f at the origin and the axis (0, 2, 0), (0, 0.4,
        // 0) gives 0.8 and passes, while (0, -0.4, 0) gives -0.8 and fails. The last accepted
        // crossing wins, so the result rests on the order of the points.
        if ((hits[i] == beam.i && Dot(Sub(points[i], f), ax) >= 0.0f) || (next >= 0 && hits[i] == next)) {
            target = points[i];
            targeted = true;
        }
    }
    if (targeted) {
        PlaceMarker(g_beam.aul_Values[kRefMarkerDC], target);
        const MATH_tdst_Vector to = Normalised(Horizontal(Sub(target, pos)));
        // A target straight above or below him has no horizontal direction, and the wanted
        // direction then stays as the stick left it.
        if (!IsNull(to)) Vec(Tarvo_mv_DesiredDir) = to;
    }
    // 7.
    const float to_end = Length(Sub(e1, pos));
    if (to_end < 0.5f) {
        const Hit edge{0, AI_EvalFunc_COLQueryNextHitDirFind_C(0, beam.i, 1, kEdges, &facing, 0)};
        // A line that also carries a beam bit is walked on as a beam, not stepped off to.
        if (edge.Valid() && !(edge.Value() & kBeams)) return StepOff(me, edge, e1);
    }
    // 8.
    if (tarvobuttons::JustPressed(me, 2)) return Fight(me);
    // 9.
    if (tarvobuttons::JustPressed(me, 0)) {
        const int32_t code = Jump(me, stick, a, ax);
        // A refused backward jump carries on in the same frame and can become the turn round in
        // step 10.
        if (code != -1) return code;
    }
    // 10.
    const bool armed = Int(Tarvo_mb_WeaponDrawn) != 0;
    // A stick held sideways stops him: it works on his balance further down and does not move him
    // along.
    if (a > k80 && a < kThreeQuarters) {
        Stand(me);
    } else if (a > kThreeQuarters && stick > 0.25f) {
        Vec(Tarvo_mv_FaceDir) = s;
        Float(Tarvo_mf_MoveBlend) = 0.0f;
        AI_EvalFunc_ACTActionSet_C(me, int32_t(uint32_t(armed ? 327 : 326) | 0x80000000u));
        return EndFrame();
    } else if (to_end >= 0.5f || AI_EvalFunc_COLQueryNextHitFind_C(0, beam.i, 1, kBeams, 0) >= 0) {
        if (stick > 0.25f) {
            // Read before the action changes, so the frame that switches still uses the rate of
            // the action it came from.
            const bool was_armed_walk = Current(me) == 325;
            const int32_t walk = armed ? 325 : 324;
            if (Current(me) != walk) AI_EvalFunc_ACTActionSet_C(me, walk);
            float& blend = Float(Tarvo_mf_MoveBlend);
            // Facing an end less than 1.2 away he eases down to a slow walk. Elsewhere the blend
            // follows the stick past its dead zone: 0.625 aims at 0.5, which settles at a
            // frequency of 37.5 unarmed and 30 armed. The clamp keeps a long frame from
            // overshooting.
            if (to_end < 1.2f && Dot(Sub(e1, pos), facing) > 0.0f)
                blend += (0.2f - blend) * Clamp(3.0f * dt, 0.0f, 1.0f);
            else
                blend += ((stick - 0.25f) / 0.75f - blend) * Clamp(dt, 0.0f, 1.0f);
            AI_EvalFunc_ANILayerFrequencySet_C(me, 0, 15.0f + (was_armed_walk ? 30.0f : 45.0f) * blend);
        } else if (!(ItemFlag(me, 2) && !LayerEnded(me))) {
            Stand(me);
        }
    } else {
        Stand(me);
    }
    // 11.
    MATH_tdst_Vector steer{};
    const MATH_tdst_Vector want = Vec(Tarvo_mv_DesiredDir);
    // Turns him a fifth of the way towards the wanted direction each time this step is reached.
    // The result is flattened so that he stays upright.
    AI_EvalFunc_MATHVecSlerp_C(&facing, &want, 0.2f, &steer);
    steer = Normalised(Horizontal(steer));
    if (!IsNull(steer)) {
        Vec(Tarvo_mv_FaceDir) = steer;
        Face(me, steer);
    }
    // 12.
    float& balance = Float(Tarvo_mf_BeamBalance);
    // The balance is clamped to exactly 1 at the limit, so the comparison has to include it. A
    // drop by button 1 is refused from half that tilt onwards.
    const bool lost = std::fabs(balance) >= 1.0f;
    if (lost || (tarvobuttons::JustPressed(me, 1) && std::fabs(balance) < 0.5f)) {
        // With the sword out, this pass only puts it away. A lost balance is left untouched and
        // brings him back here to fall unarmed, while a drop by button needs its press to test
        // true again.
        if (armed) {
            Float(Tarvo_mf_MoveBlend) = 0.0f;
            AI_EvalFunc_ACTSecondaryActionSet_C(me, 437);
            Int(Tarvo_mb_WeaponDrawn) = 0;
            Tarvo_fn_SetAttachedActionMode(me, 3, 1, 3.0f);
            return EndFrame();
        }
        return DropToHang(me, beam, ax, lost);
    }
    // 13.
    if (a <= 0.261795f || a >= 2.879745f) {
        if (Now() - Float(Tarvo_mf_BeamSwayTime) >= Float(Tarvo_mf_BeamSwayPeriod)) {
            Float(Tarvo_mf_BeamSwayTime) = Now();
            Float(Tarvo_mf_BeamSwayPeriod) = Random(0.2f, 1.5f);
            Float(Tarvo_mf_BeamSwayTarget) = Random(-0.5f, 0.5f);
        }
        const float sway = Float(Tarvo_mf_BeamSwayTarget);
        balance += (sway - balance) * Clamp(3.0f * dt, 0.0f, 1.0f);
    } else {
        // Sideways stick tilts him by 1 per second, negative angles raising the value. From
        // upright that is one second to a fall, and from 0.4 on the same side 0.6 seconds.
        const float sign = Float(Tarvo_mf_StickAngleSmooth) < 0.0f ? 1.0f : -1.0f;
        balance = Clamp(balance + sign * dt, -1.0f, 1.0f);
    }
    // 14.
    if (AI_EvalFunc_ANIIsMultiBlend_C(me)) {
        AI_EvalFunc_ANIBlendReset_C(me);
        // The sign picks the channel and the size is its weight: -0.3 puts 0.3 on channel 2. The
        // reset beforehand clears the weight of the other side.
        if (balance > 0.0f)
            AI_EvalFunc_ANIBlendWeightSet_C(me, 1, balance);
        else
            AI_EvalFunc_ANIBlendWeightSet_C(me, 2, -balance);
        AI_EvalFunc_ANIBlendFlagSet_C(me, 1);
    }
    return AI_C_CodeCompiledEnd;
}
