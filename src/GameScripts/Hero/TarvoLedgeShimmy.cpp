/*
 * Moves the hero sideways along a ledge, one frame per call, and hands him over when he jumps,
 * attacks, mounts a beam or steps off. The track at the bottom latches the stick direction first,
 * then tries the buttons and the beam, then turns the stick into a move class, which Sidle checks
 * against the ledge geometry before the matching action is set. State between frames lives in the
 * hero's script variables, mainly the move class, the latched stick angles and the blend.
 * Collision query 0 is shared, so whoever reads it must fill it first.
 */
#include "GameScripts/Hero/TarvoLedgeShimmy.h"

#include <cmath>
#include <utility>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoButtons.h"
#include "GameScripts/Hero/TarvoEdgeSupport.h"
#include "GameScripts/Hero/TarvoFeetEdge.h"
#include "GameScripts/Hero/TarvoGeometry.h"
#include "GameScripts/Hero/TarvoIdle.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoLocomotion.h"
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

// These values index kLedgeRefs, so both lists must keep the same order; kRefCount sizes the table
// and its cache.
enum : int {
    kRefFall,
    kRefMarkerDD,
    kRefMarkerD9,
    kRefMarkerDA,
    kRefUpJump,
    kRefBeam,
    kRefFight,
    kRefHero,
    kRefRays,
    kRefMovement,
    kRefCount
};
const AI_tdst_KeyRef kLedgeRefs[kRefCount] = {
    {AI_REF_Function, Tarvo_C_Key_trk_Airborne},     {AI_REF_GameObject, Tarvo_C_Obj_MarkerDD},
    {AI_REF_GameObject, 0xBB0000D9u},                {AI_REF_GameObject, 0xBB0000DAu},
    {AI_REF_Function, Tarvo_C_Key_trk_LedgeLanding}, {AI_REF_Function, Tarvo_C_Key_trk_BeamWalk},
    {AI_REF_Function, Tarvo_C_Key_trk_LedgeAttack},  {AI_REF_GameObject, Tarvo_C_Obj_Hero},
    {AI_REF_GameObject, Tarvo_C_Obj_RayList},        {AI_REF_Function, Tarvo_C_Key_trk_Movement},
};
AI_tdst_RefCache<kRefCount> g_ledge{kLedgeRefs, {}};
uint32_t g_ledge_stamp = 0xFFFFFFFFu;

constexpr int32_t kLedges = 0x1000A;
// Contains every bit of kLedges and kStops. What remains is 0x8005, and an edge carrying just
// those bits is one Sidle treats as ground to step onto.
constexpr int32_t kEdges = 0x43E00F;
constexpr int32_t kStops = 0x426000;
constexpr int32_t kBeams = 0x80400;
constexpr float kTenDegrees = 0.174533f;
const MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};

// The ledge actions: standing, sidling and turning, each on the side of his
// +X axis or of his -X axis.
constexpr int32_t kStandPlus = 197, kStandMinus = 198, kSidlePlus = 199, kSidleMinus = 200;
// A turn is named for the side it ends on: 195 leads from the +X side to the -X side, 194 the
// other way.
constexpr int32_t kTurnPlus = 194, kTurnMinus = 195;

// Without an object, an instance and its variable buffer there is nothing for the Int, Float and
// Vec accessors to work on, so the track leaves before touching them.
bool Ready() {
    return AI_gpst_CurrentGameObject && AI_gpst_CurrentInstance && AI_gpst_CurrentInstance->pc_VarsBuffer;
}
bool ItemFlag(OBJ_tdst_GameObject* me, int32_t mask) { return AI_EvalFunc_ACTItemFlagsTest_C(me, mask) != 0; }
bool LayerEnded(OBJ_tdst_GameObject* me) { return AI_EvalFunc_ANILayerEndFlagGet_C(me) != 0; }
int32_t Current(OBJ_tdst_GameObject* me) { return AI_EvalFunc_ACTCurrentActionGet_C(me); }
AI_Function* Function(int ref) { return ModelFunction(g_ledge.aul_Values[ref]); }
// The track switches these zones off on each frame it runs. Jumping back, jumping to a grab and
// stepping off switch them on again; a new exit has to decide which state it leaves behind.
void Zones(OBJ_tdst_GameObject* me, bool on) {
    if (on)
        AI_EvalFunc_COLZDEActiveSet_C(me, 0x13, 0);
    else
        AI_EvalFunc_COLZDEActiveSet_C(me, 0, 0x13);
}
// Asks for an action when it differs from the current one, so a call on every frame does not
// request the running action again.
void SetAction(OBJ_tdst_GameObject* me, int32_t action) {
    if (Current(me) != action) AI_EvalFunc_ACTActionSet_C(me, action);
}

// 2: the stick's direction is latched in the world, so that the camera
// turning does not turn the sidling; a turn of the stick itself beyond 10
// degrees latches it again.
void LatchStick(OBJ_tdst_GameObject* me) {
    float& relative = Float(Tarvo_mf_HangStickAngle);
    float& world = Float(Tarvo_mf_HangStickWorldAngle);
    const int32_t action = Current(me);
    // A weak stick, or action 202 or 203, drops the latch. The world angle -1000 means nothing is
    // latched; the test against -900 below recognises it, since no real angle in radians comes
    // near it.
    if (!(Float(Tarvo_mf_StickMagnitude) > 0.25f) || action == 202 || action == 203) {
        relative = 0.0f;
        world = -1000.0f;
        return;
    }
    const float now_world = Float(Tarvo_mf_StickWorldAngle);
    if (world < -900.0f) {
        world = now_world;
        relative = Float(Tarvo_mf_StickAngle);
    }
    // The shift moves the wrap-around away from 180 degrees. A latched 179 and a new -179 become 9
    // and 11 degrees, 2 apart, so the latch holds although the raw values differ by 358.
    const float a = std::fmod(world + kPi + kTenDegrees, 2.0f * kPi);
    const float b = std::fmod(now_world + kPi + kTenDegrees, 2.0f * kPi);
    if (std::fabs(a - b) > kTenDegrees) {
        world = now_world;
        relative = Float(Tarvo_mf_StickAngle);
    }
}

// Sets him back 0.01 against his facing before the fall track takes over, and records that shifted
// position as the start and the height of the fall. A vertical sight gives a null facing, in which
// case his orientation is left alone.
int32_t JumpBack(OBJ_tdst_GameObject* me) {
    AI_EvalFunc_DYNFlagsSet_C(me, 0, 0x40000000);
    const MATH_tdst_Vector facing = Normalised(Horizontal(Sight(me)));
    const MATH_tdst_Vector pos = Sub(Position(me), Scale(facing, 0.01f));
    AI_EvalFunc_OBJPosSet_C(me, &pos);
    if (!IsNull(facing)) Face(me, facing);
    Int(Tarvo_mb_JumpSide) = 0;
    Tarvo_fn_GoToMove(me, Function(kRefFall), 218, 4, 1043);
    Vec(Tarvo_mv_WallingStartPos) = pos;
    Float(Tarvo_mf_HitHeight) = pos.z;
    Int(Tarvo_mb_HitTaken) = 0;
    Zones(me, true);
    return EndFrame();
}

// Looks for something to grab overhead and picks between a targeted jump and a hop on the spot.
// The grab kind and normal are read after the search, and the hand offset after SetHangKind.
int32_t JumpUp(OBJ_tdst_GameObject* me) {
    Int(Tarvo_mb_NoHurtReaction) = 1;
    MATH_tdst_Vector grab{};
    Tarvo_fn_vFindJumpGrabPoint(me, &grab, -1.0f, 1.0f, 2.0f, 3.2f);
    if (IsFar(grab)) {
        // Nothing to catch: a jump on the spot that lands back on the ledge.
        Int(Tarvo_mb_Event700) = 0;
        AI_EvalFunc_DYNFlagsSet_C(me, 0, 0x40000000);
        AI_EvalFunc_ACTActionSet_C(me, 206);
        Tarvo_fn_PlayAttachedRandomAction(me, 0, 0.5f);
        if (AI_Function* up = Function(kRefUpJump)) AI_EvalFunc_AITrackCurChange_C(up);
        return EndFrame();
    }
    Int(Tarvo_mi_JumpKind) = 0;
    Int(Tarvo_mb_GrabJump) = 1;
    const int32_t kind = Int(Tarvo_mi_GrabKind);
    Tarvo_fn_SetHangKind(me, kind);
    const MATH_tdst_Vector facing = Sight(me);
    int32_t action = 150;
    if (kind == 1) {
        action = 121;
        const MATH_tdst_Vector probe = Add(Position(me), kUp);
        Tarvo_fn_ProbeWallMaterial(me, &probe, &facing, 1);
    }
    PlaceMarker(g_ledge.aul_Values[kRefMarkerDD], grab);
    Zones(me, true);
    const MATH_tdst_Vector hand = Vec(Tarvo_mv_HangHandOffset);
    // Works back from the grab point to where his origin must be for the hand to meet it. With
    // grab (10, 0, 5), normal (1, 0, 0), hand.y -0.5 and hand.z 2 the target is (10.5, 0, 3).
    // Height is set separately, so a tilted normal cannot alter it.
    MATH_tdst_Vector target = Sub(grab, Scale(Vec(Tarvo_mv_GrabNormal), hand.y));
    target.z = grab.z - hand.z;
    Vec(Tarvo_mv_JumpTarget) = target;
    Tarvo_fn_TransitionToJump(me, action, 1, 1, -2, 0, 0, 0);
    return EndFrame();
}

// 3.3: a beam behind him whose end he stands at takes him.
bool BeamBehind(OBJ_tdst_GameObject* me) {
    const MATH_tdst_Vector pos = Position(me);
    AI_EvalFunc_COLQuerySphere_C(me, 0, &pos, 0.3f);
    const Hit beam = Nearest(0, pos, kBeams);
    if (!beam.Valid()) return false;
    const MATH_tdst_Vector facing = Sight(me);
    const MATH_tdst_Vector back = Neg(facing);
    // Orienting the beam along his back makes End(0) the end it starts from on his side, which is
    // the one that must lie within 0.3 of him.
    AI_EvalFunc_COLQueryHitOrient_C(0, beam.i, &back);
    const MATH_tdst_Vector e0 = beam.End(0);
    if (!(Length(Sub(e0, pos)) < 0.3f)) return false;
    // The goal lies half a unit past that end, on the beam itself. He is brought there over the
    // duration of action 329, and the beam track follows.
    const MATH_tdst_Vector to = Sub(e0, Scale(facing, 0.5f));
    const MATH_tdst_Vector no_sight{kFar, kFar, kFar};
    Tarvo_fn_SetNbBhv_OrientToObjectTransitions(me, 1);
    Tarvo_fn_TransitionToBhv_OrientToObject(me, 0, &to, &no_sight, &kUp, AI_EvalFunc_ACTItemDurationGet_C(me, 329, 0),
                                            329, 0, Function(kRefBeam), -2);
    Tarvo_fn_StartOrientToObject(me, 0, 0);
    Tarvo_fn_SetAttachedActionMode(me, 3, 1, 1.0f);
    AI_EvalFunc_COLZDEFlagsSet_C(me, 0x20, 0);
    Int(Tarvo_mi_BehaviourState) = 15;
    Int(Tarvo_mi_MoveId) = 1501;
    return true;
}

int32_t Fight(OBJ_tdst_GameObject* me) {
    // Flags 8 and 16 mark the side he stands on. They are read while the ledge action is still
    // current, because the attack action set below replaces it.
    Int(Tarvo_mi_LedgeSideFlags) = AI_EvalFunc_ACTItemFlagsTest_C(me, 0x18);
    Int(Tarvo_mb_HangClimbArmed) = 0;
    Float(Tarvo_mf_MoveBlend) = 0.0f;
    Int(Tarvo_mi_ShimmyDirection) = 0;
    Int(Tarvo_mb_WeaponDrawn) = 1;
    Int(Tarvo_mb_DrawOnHang) = 1;
    AI_EvalFunc_ACTActionSet_C(me, ItemFlag(me, 8) ? 209 : 210);
    Tarvo_fn_SetAttachedActionMode(me, 6, 1, 3.0f);
    Int(Tarvo_mi_MoveId) = 1082;
    if (AI_Function* fight = Function(kRefFight)) AI_EvalFunc_AITrackCurChange_C(fight);
    return EndFrame();
}

// 3.5: the ledge action the stick asks for.
void Choose(OBJ_tdst_GameObject* me, bool turning) {
    // A turn in progress keeps its class until the animation layer ends; choosing earlier would
    // cut it short with a sidle.
    if (turning && !LayerEnded(me)) return;
    int32_t& cls = Int(Tarvo_mi_MoveClass);
    const float angle = Float(Tarvo_mf_HangStickAngle);
    const float a = std::fabs(angle);
    // Stick angles within 0.1 of straight ahead, or from 3.0 up towards straight behind, count as
    // no sideways wish. He then stands on the side the item flags give, and with neither flag the
    // class stays as it was.
    if (!(Float(Tarvo_mf_StickMagnitude) >= 0.25f) || a <= 0.1f || a >= 3.0f) {
        if (ItemFlag(me, 8))
            cls = kStandPlus;
        else if (ItemFlag(me, 16))
            cls = kStandMinus;
        Float(Tarvo_mf_MoveBlend) = 0.0f;
    } else if (angle > 0.1f) {
        // A positive angle leads to the -X side. From standing at 197 with angle 1.2 the class
        // becomes 195; once that turn has ended, 195 is not in this list and the next choice is
        // 200.
        if (cls == kTurnPlus || cls == kSidlePlus || cls == kStandPlus) {
            cls = kTurnMinus;
            Float(Tarvo_mf_MoveBlend) = 0.0f;
        } else {
            cls = kSidleMinus;
        }
    } else {
        if (cls == kTurnMinus || cls == kSidleMinus || cls == kStandMinus) {
            cls = kTurnPlus;
            Float(Tarvo_mf_MoveBlend) = 0.0f;
        } else {
            cls = kSidlePlus;
        }
    }
}

// Ends the frame so that the track does not go on to set the sidle action. With the stick still
// held, Choose may pick sidling again next frame, and Sidle comes back here before it shows.
int32_t Stop(OBJ_tdst_GameObject* me) {
    int32_t& cls = Int(Tarvo_mi_MoveClass);
    cls = cls == kSidlePlus ? kStandPlus : kStandMinus;
    SetAction(me, cls);
    return EndFrame();
}

// Hands him to ground movement: zones on, the dynamics flag that JumpBack clears set, a downward
// script vector and no friction. The sign d selects both the direction he is to face and the
// transition action, 204 for +X and 205 for -X.
int32_t StepOff(OBJ_tdst_GameObject* me, float d) {
    Zones(me, true);
    AI_EvalFunc_DYNFlagsSet_C(me, 0x40000000, 0);
    const MATH_tdst_Vector down{0.0f, 0.0f, -1.0f}, none{0.0f, 0.0f, 0.0f};
    AI_EvalFunc_DYNScriptVectorSet_C(me, &down);
    AI_EvalFunc_DYNFrictionVectorSet_C(me, &none);
    Vec(Tarvo_mv_FaceDir) = Scale(AxisX(me), d);
    Int(Tarvo_mi_PrevMoveClass) = -2;
    Int(Tarvo_mi_MoveClass) = 1;
    Float(Tarvo_mf_GroundSpeed) = 0.0f;
    AI_EvalFunc_ACTActionSetWithTransition_C(me, 3, d > 0.0f ? 204 : 205, 80, 10);
    Int(Tarvo_mi_BehaviourState) = 3;
    Int(Tarvo_mi_MoveId) = 1031;
    if (AI_Function* movement = Function(kRefMovement)) AI_EvalFunc_AITrackCurChange_C(movement);
    return EndFrame();
}

// 5.3: two crossings of the ledge within 0.5 hold him between them.
void Centre(OBJ_tdst_GameObject* me, const MATH_tdst_Vector& pos) {
    int32_t hits[3] = {};
    MATH_tdst_Vector points[3] = {};
    // Cuts the query Sidle has just filled, so it cannot run on its own. Room for three results
    // lets a third crossing show up as a count other than two, and he is then left where he is.
    if (AI_EvalFunc_COLQuerySphereCut_C(0, &pos, 0.5f, 1, kLedges, hits, points, 3) != 2) return;
    MATH_tdst_Vector p1 = points[0], p2 = points[1];
    // The pair is ordered along his +X axis, so the markers and the facing derived from it do not
    // depend on the order in which the crossings were found.
    if (Dot(Sub(p2, p1), AxisX(me)) < 0.0f) std::swap(p1, p2);
    PlaceMarker(g_ledge.aul_Values[kRefMarkerD9], p1);
    PlaceMarker(g_ledge.aul_Values[kRefMarkerDA], p2);
    const MATH_tdst_Vector m = Scale(Add(p1, p2), 0.5f);
    // Horizontally he closes part of the gap each frame, 8% at 0.02 s and all of it from 0.25 s
    // up, while his height goes straight to that of the midpoint.
    const float k = Clamp(4.0f * FrameTime(), 0.0f, 1.0f);
    const MATH_tdst_Vector at{pos.x + (m.x - pos.x) * k, pos.y + (m.y - pos.y) * k, m.z};
    AI_EvalFunc_OBJPosSet_C(me, &at);
    MATH_tdst_Vector facing{};
    Tarvo_fn_vGetLedgeFacing(me, &facing, &p1, &p2);
    if (!IsNull(facing)) Face(me, facing);
}

// 5: along the ledge; -1 when the frame goes on to setting the action.
int32_t Sidle(OBJ_tdst_GameObject* me) {
    const int32_t cls = Int(Tarvo_mi_MoveClass);
    if (cls != kSidlePlus && cls != kSidleMinus) return -1;
    const float d = cls == kSidlePlus ? 1.0f : -1.0f;
    const MATH_tdst_Vector pos = Position(me);
    AI_EvalFunc_COLQuerySphere_C(me, 0, &pos, 1.44f);
    const Hit ledge = Nearest(0, pos, kLedges);
    if (!ledge.Valid()) return -1;
    if (me->pst_Extended && me->pst_Extended->pst_Sound) RUXA_SetObjectSoundParam(me, uint32_t(ledge.Data()));
    const MATH_tdst_Vector along = Scale(AxisX(me), d);
    // Orients the ledge the way he is moving, so End(1) is the end ahead and the search for the
    // joined edge starts from there.
    AI_EvalFunc_COLQueryHitOrient_C(0, ledge.i, &along);
    const Hit joined{0, AI_EvalFunc_COLQueryNextHitFind_C(0, ledge.i, 1, kEdges, 0)};
    const MATH_tdst_Vector e0 = ledge.End(0), e1 = ledge.End(1);
    MATH_tdst_Vector f{};
    AI_EvalFunc_MATHPointOnSegment_C(&pos, &e0, &e1, &f);
    // The length of ledge left ahead, measured from the point on it nearest to him. It uses his
    // position before Centre moves him.
    const float r = Length(Sub(e1, f));
    Centre(me, pos);
    // With nothing joined he stops 0.84 short of the end: at 2.2 on a ledge ending at 3.0, r is
    // 0.8 and he stands. Where another edge follows, the limit is 0.6.
    if (!joined.Valid()) return r < 0.84f ? Stop(me) : -1;
    const int32_t v = joined.Value();
    if ((v & kStops) && r < 0.6f) return Stop(me);
    if (!(v & kLedges) && r < 0.6f) {
        // The ledge runs out onto the ground: he steps off when nothing
        // stands in his way.
        OBJ_tdst_GameObject* list = Loaded(g_ledge.aul_Values[kRefRays]);
        OBJ_tdst_GameObject* skip = Loaded(g_ledge.aul_Values[kRefHero]);
        // The position is read again because Centre may have moved him since pos was taken.
        const MATH_tdst_Vector now = Position(me);
        const MATH_tdst_Vector from = Add(Add(now, Scale(Sight(me), 0.2f)), Scale(kUp, 0.5f));
        const MATH_tdst_Vector ray = Scale(AxisX(me), 0.8f * d);
        OBJ_tdst_GameObject* hit =
            list ? AI_EvalFunc_COLRayCastList_C(list, &from, &ray, -1, 0, 0, 1, AI_EvalFunc_COLZDEFlagsGet_C(me),
                                                skip ? skip : me)
                 : AI_EvalFunc_COLRayCast_C(me, &from, &ray, -1, 0, 0, 1);
        if (!hit || hit == me) return StepOff(me, d);
        int32_t& c = Int(Tarvo_mi_MoveClass);
        c = c == kSidlePlus ? kStandPlus : kStandMinus;
        SetAction(me, c);
    }
    int32_t joint = 0;
    // The joint is classified within 1.2 of the end; further away it stays 0 and he keeps going.
    if (r < 1.2f) Tarvo_fn_iClassifyLedgeJoint(me, &joint, 0, ledge.i, joined.i);
    if (joint == 1) return Stop(me);
    return -1;
}

}  // namespace

int32_t Tarvo_trk_LedgeShimmy() {
    if (!Ready()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    // Refreshes the cached references before any helper below reads them.
    AI_ProcedureRefresh(g_ledge, g_ledge_stamp);
    // 1.
    Zones(me, false);
    {
        const MATH_tdst_Vector probe = Add(Add(Position(me), Scale(kUp, 0.5f)), Scale(Sight(me), 0.25f));
        Tarvo_fn_ProbeGroundMaterial(me, &probe, 0);
    }
    const int32_t action = Current(me);
    const bool turning = action == kTurnPlus || action == kTurnMinus;
    // 2.
    LatchStick(me);
    // 3.
    if (LayerEnded(me) || !ItemFlag(me, 1) || turning) {
        if (tarvobuttons::Held(me, 1)) {
            int32_t dropped = 0;
            Tarvo_fn_bCheckFeetEdge(me, &dropped, 0);
            if (dropped) {
                const MATH_tdst_Vector facing = Sight(me);
                const MATH_tdst_Vector probe = Add(Sub(Position(me), kUp), Scale(facing, 0.5f));
                Tarvo_fn_ProbeWallMaterial(me, &probe, &facing, 1);
                return EndFrame();
            }
        }
        if (tarvobuttons::Held(me, 0)) {
            Tarvo_fn_StartModeBlend(me, 0, 10.0f, 0.0f);
            // Beyond 120 degrees from straight ahead he jumps back. This reads the live stick
            // angle, whereas the beam test below, at 135 degrees, reads the latched one.
            if (std::fabs(Float(Tarvo_mf_StickAngle)) > 2.094396f) return JumpBack(me);
            return JumpUp(me);
        }
        if (std::fabs(Float(Tarvo_mf_HangStickAngle)) > 2.356155f && BeamBehind(me)) return EndFrame();
        if (tarvobuttons::JustPressed(me, 2)) return Fight(me);
        Choose(me, turning);
    } else if (action == 202 || action == 203) {
        // 4. The step onto the ledge plays out first.
        return AI_C_CodeCompiledEnd;
    }
    // 5.
    const int32_t code = Sidle(me);
    if (code != -1) return code;
    // 6.
    const int32_t cls = Int(Tarvo_mi_MoveClass);
    SetAction(me, cls);
    if (cls == kSidlePlus || cls == kSidleMinus) {
        // Maps stick strength 0.25 to 1 onto 0 to 1 and eases the blend towards it, giving a
        // frequency between 5 and 20. A steady 0.625 yields 0.5 and settles at 12.5; a turn resets
        // the blend, so the next sidle starts slowly.
        const float w = Clamp((Float(Tarvo_mf_StickMagnitudeSmooth) - 0.25f) / 0.75f, 0.0f, 1.0f);
        float& blend = Float(Tarvo_mf_MoveBlend);
        blend += (w - blend) * Clamp(2.0f * FrameTime(), 0.0f, 1.0f);
        AI_EvalFunc_ANILayerFrequencySet_C(me, 0, 5.0f + 15.0f * blend);
    }
    return AI_C_CodeCompiledEnd;
}
