/*
 * Runs one frame of climbing with the hands kept on an edge, and picks the next action of the
 * climb chain from the hold latch, the buttons and the stick. A held swing pole is updated first,
 * then he is pulled onto the edge, because the later steps take the hands as placed; with no edge
 * he drops. The drop, the jump off and the push-off are tested in that order before the chain, and
 * each ends the frame at once. The latch, the armed jump and the last item are kept in his
 * variables, so one frame's choice depends on those before it.
 */
#include "GameScripts/Hero/TarvoWallClimb.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoButtons.h"
#include "GameScripts/Hero/TarvoEdgeSupport.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoScans.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "GameScripts/Hero/TarvoZones.h"
#include "GameScripts/LevelContent/SwingPole.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"

using namespace tarvoedge;

namespace {

// These names index both kClimbRefs and aul_Values, so the table must list its entries in this
// same order.
enum : int { kRefPoleModel, kRefMarkerDD, kRefHang, kRefCount };
const AI_tdst_KeyRef kClimbRefs[kRefCount] = {
    {AI_REF_Model, Tarvo_C_Obj_SwingPoleModel},
    {AI_REF_GameObject, Tarvo_C_Obj_MarkerDD},
    {AI_REF_Function, Tarvo_C_Key_trk_Hang},
};
AI_tdst_RefCache<kRefCount> g_climb{kClimbRefs, {}};
uint32_t g_climb_stamp = 0xFFFFFFFFu;

const MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};
const MATH_tdst_Vector kNull{0.0f, 0.0f, 0.0f};

bool Ready() {
    return AI_gpst_CurrentGameObject && AI_gpst_CurrentInstance && AI_gpst_CurrentInstance->pc_VarsBuffer;
}
bool ItemFlag(OBJ_tdst_GameObject* me, int32_t mask) { return AI_EvalFunc_ACTItemFlagsTest_C(me, mask) != 0; }
bool LayerEnded(OBJ_tdst_GameObject* me) { return AI_EvalFunc_ANILayerEndFlagGet_C(me) != 0; }
int32_t Current(OBJ_tdst_GameObject* me) { return AI_EvalFunc_ACTCurrentActionGet_C(me); }
AI_Function* HangTrack() { return ModelFunction(g_climb.aul_Values[kRefHang]); }

// The swing pole he holds, if what he holds is one.
OBJ_tdst_GameObject* HeldPole() {
    // A held object of another model gives null here, so the pole code leaves it alone and
    // ReleasePole does not clear it.
    OBJ_tdst_GameObject* held = AI_pst_KeptObject(&Ref(Tarvo_mo_HeldObject));
    return held && ModelIs(held, g_climb.aul_Values[kRefPoleModel]) ? held : nullptr;
}
void ReleasePole() {
    if (OBJ_tdst_GameObject* pole = HeldPole()) {
        SwingPole_fn_StartSwing(pole);
        // Clearing the reference makes a second release do nothing, as HeldPole then finds no
        // pole.
        Ref(Tarvo_mo_HeldObject) = 0;
    }
}

// Plays the action; one that already plays restarts only once its layer
// has ended. True when it (re)started.
bool Play(OBJ_tdst_GameObject* me, int32_t action) {
    if (Current(me) == action && !LayerEnded(me)) return false;
    AI_EvalFunc_ACTActionSet_C(me, action);
    return true;
}

int32_t LetGo(OBJ_tdst_GameObject* me) {
    // 362 is the drop played unless the call below writes another action into it.
    int32_t drop = 362;
    Tarvo_fn_iGetClimbDropAction(me, &drop);
    Float(Tarvo_mf_DropTime) = Now();
    ReleasePole();
    Tarvo_fn_SetFocusVector(me, &kNull);
    Tarvo_fn_TransitionToJump(me, drop, 0, 0, -2, 0, 0, 0);
    Tarvo_fn_SetHandReachMode(me, 0, 5.0f);
    return EndFrame();
}

int32_t BackToHang(OBJ_tdst_GameObject* me, int32_t action) {
    Tarvo_fn_SetHandReachMode(me, 1, 10.0f);
    Tarvo_fn_GoToMove(me, HangTrack(), action, 7, 1073);
    // With these two cleared the hang starts unsettled and without a shimmy direction left over
    // from before.
    Int(Tarvo_mb_HangSettled) = 0;
    Int(Tarvo_mi_ShimmyDirection) = 0;
    return EndFrame();
}

// 1.
void FollowPole(OBJ_tdst_GameObject* me) {
    OBJ_tdst_GameObject* pole = HeldPole();
    if (!pole) return;
    if (AI_Instance* instance = AI_pst_GetInstance(pole); instance && instance->pc_VarsBuffer) {
        const MATH_tdst_Vector axis = Var<MATH_tdst_Vector>(instance, 24);
        const MATH_tdst_Vector base = Position(pole);
        MATH_tdst_Vector focus = base;
        const float len2 = Dot(axis, axis);
        // Projects his position onto the pole's line. Dividing by the squared length lets the axis
        // have any length: with axis (0, 0, 2) and him 3 above the base, 6 / 4 = 1.5 and 1.5 times
        // the axis is 3 up. A zero axis would divide by zero, so the focus then stays at the base.
        if (len2 > 0.0f) focus = Add(base, Scale(axis, Dot(Sub(Position(me), base), axis) / len2));
        focus.z -= Vec(Tarvo_mv_HangHandOffset).z;
        Tarvo_fn_SetFocusVector(me, &focus);
    }
    OBJ_tdst_GameObject* anchor = AI_pst_KeptObject(&Ref(Tarvo_mo_EffectAnchor));
    const MATH_tdst_Vector at = anchor ? Position(anchor) : Position(me);
    SwingPole_fn_UpdateSwing(pole, &at);
}

// 2-5: his hands on the nearest edge; false when there is none.
bool Place(OBJ_tdst_GameObject* me) {
    // The hand offset is turned into world space once; h is where the hands are now, and taking w
    // off again at the end gives the position his body needs.
    const MATH_tdst_Vector w = ToWorld(me, Vec(Tarvo_mv_HangHandOffset));
    MATH_tdst_Vector h = Add(Position(me), w);
    AI_EvalFunc_COLQueryLocalSphere_C(me, 0, &Vec(Tarvo_mv_HangHandOffset), 1.3f);
    const Hit edge = Nearest(0, h, kGrabbable);
    if (!edge.Valid()) {
        AI_DiagError("Tarvo->trk_WallClimb : no edge near the hands");
        return false;
    }
    const MATH_tdst_Vector a = edge.End(0), b = edge.End(1);
    MATH_tdst_Vector d = edge.Direction();
    const MATH_tdst_Vector sight = Sight(me);
    Int(Tarvo_mi_EdgeKind) = edge.Value();
    // A two-sided edge may be taken from either side, so its direction is flipped to point against
    // his sight. The turn further down then never swings him round to the other side of it.
    if ((edge.Value() & kTwoSided) && Dot(d, sight) > 0.0f) d = Neg(d);
    // A plane the line runs along leaves the point where it was.
    MATH_tdst_Vector on{};
    if (LinePlane(h, d, a, d, &on)) h = on;
    // The first step slides the hands along d until they are over the edge, the second moves them
    // straight up or down onto the plane through the edge and d. What remains is his place along
    // the edge, so he is not drawn to its middle or an end.
    if (LinePlane(h, kUp, a, Cross(Sub(b, a), d), &on)) h = on;
    PlaceMarker(g_climb.aul_Values[kRefMarkerDD], Sub(h, w));
    if (me->pst_Extended && me->pst_Extended->pst_Sound) RUXA_SetObjectSoundParam(me, uint32_t(edge.Data()));
    // While the item carries flag 8 only his height follows the edge; x and y stay as they are and
    // he is not turned.
    if (ItemFlag(me, 8)) {
        const MATH_tdst_Vector p = Position(me);
        const MATH_tdst_Vector at{p.x, p.y, h.z - w.z};
        AI_EvalFunc_OBJPosSet_C(me, &at);
        return true;
    }
    const MATH_tdst_Vector at = Sub(h, w);
    AI_EvalFunc_OBJPosSet_C(me, &at);
    if (!(Current(me) == 355 && AI_EvalFunc_ACTCurrentItemGet_C(me) == 0)) {
        MATH_tdst_Vector turned{};
        const MATH_tdst_Vector want = Neg(d);
        // The turn closes a share of the gap each frame: 0.2 of it at a frame time of 0.02, and
        // all of it from 0.1 on, where the clamp keeps it from overshooting.
        AI_EvalFunc_MATHVecBlend_C(&sight, &want, Clamp(10.0f * FrameTime(), 0.0f, 1.0f), &turned);
        if (!IsNull(turned)) AI_EvalFunc_OBJBankingSightSet_C(me, &kUp, &turned);
    }
    return true;
}

// 8.1: an edge facing him within 4 ahead and up to 5 above takes the long
// jump (357).
int32_t JumpAction(OBJ_tdst_GameObject* me) {
    const MATH_tdst_Vector corner{0.0f, -1.0f, 1.0f};
    // This query refills hit set 0, so the edges Place found are gone afterwards. That is harmless
    // only because the jump ends the frame.
    if (!AI_EvalFunc_COLQueryObjectBox_C(me, 0, &corner, 6.0f, 5.0f) || HitCount(0) == 0) return 356;
    const MATH_tdst_Vector pos = Position(me);
    const MATH_tdst_Vector raised = Add(pos, Scale(kUp, 2.0f));
    const Hit edge = Nearest(0, raised, -1);
    if (!edge.Valid()) return 356;
    const MATH_tdst_Vector sight = Sight(me);
    if (!((edge.Value() & kTwoSided) || Dot(edge.Direction(), sight) < 0.0f)) return 356;
    MATH_tdst_Vector point = edge.ClosestTo(raised);
    // Levelling the point makes the limit of 4 a horizontal one: an edge 3 ahead and 4 up is 5
    // away in space but still gives 357.
    point.z = pos.z;
    return Length(Sub(point, pos)) < 4.0f ? 357 : 356;
}

int32_t JumpOff(OBJ_tdst_GameObject* me) {
    // The action is chosen first, while he still stands where Place put him and before the jump
    // changes his state.
    const int32_t action = JumpAction(me);
    ReleasePole();
    Tarvo_fn_SetFocusVector(me, &kNull);
    const MATH_tdst_Vector sight = Sight(me);
    Vec(Tarvo_mv_FaceDir) = sight;
    MATH_tdst_Vector toward{};
    Tarvo_fn_vScanForNearbyAutoOrientObject(me, &toward, &sight, 3.0f, 6.0f, 0.5236f, 0x250);
    Vec(Tarvo_mv_DesiredDir) = toward;
    Float(Tarvo_mf_MoveStartTime) = Now();
    Tarvo_fn_ResetZoneCentres(me);
    Tarvo_fn_TransitionToJump(me, action, 0, 0, -2, 0, 0, 0);
    return EndFrame();
}

}  // namespace

int32_t Tarvo_trk_WallClimb() {
    if (!Ready()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    // Has to come before the first use of g_climb, whose values start out empty; FollowPole
    // already compares models against them.
    AI_ProcedureRefresh(g_climb, g_climb_stamp);
    const float a = std::fabs(Float(Tarvo_mf_StickAngle));
    const float stick = Float(Tarvo_mf_StickMagnitude);
    const int32_t a0 = Current(me);
    int32_t& latch = Int(Tarvo_mb_HangButton5);
    // 1.
    FollowPole(me);
    // 2-5. Without an edge to hold he lets go, as from a hang.
    if (!Place(me)) return LetGo(me);
    // 6.
    int32_t& armed = Int(Tarvo_mb_ClimbJumpArmed);
    // A press up to 0.3 old still arms the jump once the item shows flag 4, so pressing slightly
    // early works. Flag 0x80 is tested afterwards and therefore wins when both are set.
    if (!armed && tarvobuttons::PressedWithin(me, 0, 0.3f) && ItemFlag(me, 4)) armed = 1;
    if (ItemFlag(me, 0x80)) armed = 0;
    // 7.
    if (!latch && tarvobuttons::JustPressed(me, 1) && a0 != 355) return LetGo(me);
    // 8.
    const int32_t item = AI_EvalFunc_ACTCurrentItemGet_C(me);
    const int32_t last = Int(Tarvo_mi_LastBlendItem);
    // The jump leaves only on the frame in which item 1 begins, not at the press. This test must
    // stay ahead of step 9, which would disarm the jump on that very frame if item 1 has neither
    // flag.
    if (armed && item != last && item == 1 && (Current(me) == 348 || Current(me) == 351)) return JumpOff(me);
    // 9.
    if (!ItemFlag(me, 4) && !ItemFlag(me, 0x80)) armed = 0;
    // 10.
    if (ItemFlag(me, 0x20) && stick > 0.25f && a > 2.094395f) {
        Int(Tarvo_mb_HangClimbArmed) = 0;
        Int(Tarvo_mi_HangClimbMark) = 0;
        AI_EvalFunc_ACTActionSet_C(me, 355);
        return EndFrame();
    }
    // 11.
    if (!tarvobuttons::Held(me, 5))
        latch = 0;
    else if (tarvobuttons::JustPressed(me, 5))
        latch = 1;
    // 12.
    if (a0 == 348 && !latch && item == 2) {
        // `last` was read before step 13 overwrites it, so it tells whether item 2 was already
        // playing a frame ago (361) or has just begun (360).
        if (last == 2)
            AI_EvalFunc_ACTActionSetWithTransition_C(me, 352, 361, 0x10, 4);
        else
            AI_EvalFunc_ACTActionSetWithTransition_C(me, 352, 360, 0x10, 0);
        Int(Tarvo_mi_BehaviourState) = 7;
        Int(Tarvo_mi_MoveId) = 1073;
        Int(Tarvo_mb_HangSettled) = 0;
        Int(Tarvo_mi_ShimmyDirection) = 0;
        if (AI_Function* hang = HangTrack()) AI_EvalFunc_AITrackCurChange_C(hang);
        return EndFrame();
    }
    // 13.
    Int(Tarvo_mi_LastBlendItem) = item;
    // The chain moves on only when the action has ended or its item no longer carries flag 1;
    // until then a released latch waits.
    if (LayerEnded(me) || !ItemFlag(me, 1)) {
        // 14.
        if (stick > 0.25f && (a0 == 151 || a0 == 152 || a0 == 353)) {
            // Between 45 and 135 degrees to either side counts as sideways and goes back to the
            // hang with 152; any other direction plays 354.
            if (a > 0.785398f && a < 2.356194f) return BackToHang(me, 152);
            AI_EvalFunc_ACTActionSet_C(me, 354);
            return EndFrame();
        }
        // 15. A push-off window holds the chain where it is.
        if (ItemFlag(me, 0x20)) return AI_C_CodeCompiledEnd;
        // With the latch on, the chain runs 349, 350, 348 and then repeats 348, counting each
        // restart. With it off, 348, 350 and 355 return to the hang through 351, and 349 through
        // 352.
        switch (a0) {
            case 348:
            case 355:
                if (!latch) return BackToHang(me, 351);
                if (Play(me, 348)) ++Int(Tarvo_mi_HangClimbMark);
                break;
            case 349:
                if (!latch) return BackToHang(me, 352);
                Play(me, 350);
                break;
            case 350:
                if (!latch) return BackToHang(me, 351);
                Play(me, 348);
                break;
            case 351:
                if (latch) Play(me, 350);
                break;
            case 151:
            case 152:
            case 352:
            case 353:
                if (latch) Play(me, 349);
                break;
            default:
                break;
        }
    }
    // 16.
    if (tarvobuttons::PressedWithin(me, 2, 0.5f) && Current(me) == 152) {
        Tarvo_fn_SetHandReachMode(me, 1, 10.0f);
        Tarvo_fn_GoToMove(me, HangTrack(), 152, 7, 1073);
        // Dropping the latch here means a button still held does not start the climb again; step
        // 11 sets it only on a new press.
        latch = 0;
        Int(Tarvo_mi_ShimmyDirection) = 0;
        Int(Tarvo_mb_HangSettled) = 0;
    }
    // 17.
    if (OBJ_tdst_GameObject* anchor = AI_pst_KeptObject(&Ref(Tarvo_mo_EffectAnchor)))
        Elem<MATH_tdst_Vector>(Tarvo_mav_AnchorPositions_Data, 0) = Position(anchor);
    return AI_C_CodeCompiledEnd;
}
