/*
 * Takes the companion from reaching an interaction object to being done with it. For a switch she
 * is lined up with the object and the use track runs; if the object is occupied or gone by the end
 * of the action, a wait track and an end track follow. For a climb spot a box query picks an edge,
 * and one track takes her through the stages of the climb by sub-state. The tracks share the
 * interaction reference, the start time and the sub-state in her variables, and the edge search
 * leaves her direction and hang type there as well.
 */
#include "GameScripts/Companion/NALinteraction.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/Companion/NALaccess.h"
#include "GameScripts/Companion/NALfall.h"
#include "GameScripts/Companion/NALmain.h"
#include "GameScripts/Companion/NALtransition.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colq.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_vcr.h"

using namespace nalith;

namespace {

constexpr int32_t kLineEvent = 1;
// Masks for the hit value of an edge; one shared bit is enough to match. The two masks below lie
// wholly within this one, so they only sort edges that have already passed it.
constexpr int32_t kGrabbable = 0x4ff40f;
// Edges whose direction is turned round when it points the same way as her sight.
constexpr int32_t kFacingAway = 0x4c1400;
constexpr int32_t kHangType2 = 0x3d00c;

// Gives null unless the object's instance holds a block of the interaction's size, so the field
// offsets are not applied to the variables of some other kind of object. Callers must test the
// result.
AI_Instance* InteractionVars(OBJ_tdst_GameObject* o) {
    AI_Instance* i = o ? AI_pst_GetInstance(o) : nullptr;
    return AI_b_InstanceHasBlock(i, NalithInteraction_C_VarBufferSize) ? i : nullptr;
}

OBJ_tdst_GameObject* Interaction() { return AI_pst_LiveObject(Ref(Nalith_mk_Interaction)); }

bool UseVariant(OBJ_tdst_GameObject* i) {
    AI_Instance* vars = InteractionVars(i);
    return vars && aivars::Int(vars, NalithInteraction_mi_UseVariant) != 0;
}

// Null stands both for a free object and for one without interaction variables.
OBJ_tdst_GameObject* Occupant(OBJ_tdst_GameObject* i) {
    AI_Instance* vars = InteractionVars(i);
    return vars ? AI_MainActorObject(aivars::Ref(vars, NalithInteraction_mk_Occupant)) : nullptr;
}

// Undoes, with the arguments swapped, the three calls made when a switch interaction starts. Each
// track that finishes the use must call it, or she keeps the changed zones and collision flags.
void ZonesAndCobsOn() {
    OBJ_tdst_GameObject* me = Me();
    AI_EvalFunc_COLZDEActiveSet_C(me, 1, 0);
    AI_EvalFunc_COLCobFlagsSet_C(me, 255, 0);
    AI_EvalFunc_COLZDEActiveSet_C(me, 4, 0);
}

// The object used: its partner told, the order that sent her done, the
// level's listeners told.
void Used(OBJ_tdst_GameObject* i) {
    if (AI_Instance* vars = InteractionVars(i)) {
        if (OBJ_tdst_GameObject* partner = AI_MainActorObject(aivars::Ref(vars, NalithInteraction_mk_Partner))) {
            AI_Message m{};
            m.pst_Sender = Me();
            m.i_Type = 2;
            m.i_Id = 206;
            AI_EvalFunc_MSGSend_C(partner, &m);
        }
    }
    // Only an order of type 1 that names this very object is marked done, so a different order
    // received in the meantime stays open.
    if (AI_Instance* order = CurrentOrder()) {
        if (aivars::Int(order, NalithOrder_mi_OrderType) == 1 &&
            AI_pst_LiveObject(aivars::Ref(order, NalithOrder_mk_OrderInteraction)) == i)
            aivars::Int(order, NalithOrder_mi_Done) = 1;
    }
    fn_PlayEventOnListeners(i);
    // Cleared last, once the partner, the order and the listeners have been dealt with; the tracks
    // find their object through this reference.
    Ref(Nalith_mk_Interaction) = 0;
}

// The point kept `margin` from the ends of the segment (nearest to p).
MATH_tdst_Vector KeptOnSegment(const MATH_tdst_Vector& p0, const MATH_tdst_Vector& p1, const MATH_tdst_Vector& p,
                               float margin) {
    const MATH_tdst_Vector d = Sub(p1, p0);
    const float length = Length(d);
    if (!(length > 0.0f)) return p0;
    // Distance from p0 along the segment. On a length of 3 with margin 0.4, 2.9 is pulled back to
    // 2.6. A segment of 0.6 is too short for both margins and gives its middle; clamping there
    // would have its lower bound above its upper one.
    float s = Dot(Sub(p, p0), d) / length;
    s = length < 2.0f * margin ? length * 0.5f : std::clamp(s, margin, length - margin);
    return Add(p0, Scale(d, s / length));
}

// Runs a sequence of exactly one transition. A track of 0 passes no function, and the stop value
// fills both arguments of the start call.
void OneStep(const MATH_tdst_Vector& to, const MATH_tdst_Vector& sight, float time, int32_t start, int32_t fit,
             uint32_t track, int32_t end, int32_t stop) {
    OBJ_tdst_GameObject* me = Me();
    Nalith_fn_SetNbBhv_OrientToObjectTransitions(me, 1);
    Nalith_fn_TransitionToBhv_OrientToObject(me, 0, &to, &sight, &kUp, time, start, fit,
                                             track ? Function(track) : nullptr, end);
    Nalith_fn_StartTransition(me, stop, stop);
}

}  // namespace

// The output is written before the other inputs are read, so it may be the same vector as p but
// not q, n or v.
bool fn_LinePlaneIntersect(MATH_tdst_Vector* out, const MATH_tdst_Vector* p, const MATH_tdst_Vector* q,
                           const MATH_tdst_Vector* n, const MATH_tdst_Vector* v) {
    *out = *p;
    float nv = Dot(*n, *v);
    // The same vector given as normal and direction is taken to have length 1, so a caller doing
    // this must pass a unit vector.
    if (Equal(*n, *v)) nv = 1.0f;
    if (nv == 0.0f) return false;
    // Distance along v in units of v. From the origin, with q (0, 2, 5) and n and v both (0, 1,
    // 0), the dot product is -2, t is 2 and the point is (0, 2, 0).
    const float t = -Dot(Sub(*p, *q), *n) / nv;
    *out = Add(*p, Scale(*v, t));
    return true;
}

void Nalith_fn_FindClimbSpot(OBJ_tdst_GameObject* companion, MATH_tdst_Vector* out, float near, float far, float low,
                             float high, int32_t strict) {
    AI_ProcedureContext context(companion);
    *out = kNone;
    if (!Mine()) return;
    OBJ_tdst_GameObject* me = Me();
    Vec(Nalith_mv_ClimbSpotSight) = kNone;
    // A full turn, larger than any angle acos can return, so the first edge that fits is accepted.
    float best = 6.283185f;
    // The box is in her own frame, where ahead is negative y; that is why far and near are negated
    // and swapped. With near -0.5 and far 1 it runs from y -1 to 0.5 and so reaches a little
    // behind her.
    const MATH_tdst_Vector a{-0.3f, -far, low}, b{0.3f, -near, high};
    if (!AI_EvalFunc_COLQueryBox_C(me, 0, &a, &b)) return;
    const MATH_tdst_Vector here = Position(me), sight = Sight(me);
    OBJ_tdst_GameObject* interaction = Interaction();
    MATH_tdst_Vector result = kNone;
    const int32_t count = AI_EvalFunc_COLQueryCountGet_C(0);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t k = AI_EvalFunc_COLQueryHitValueGet_C(0, i);
        OBJ_tdst_GameObject* o = AI_EvalFunc_COLQueryObjectGet_C(0, i);
        const bool spot_model = ModelIs(o, Nalith_C_Model_ClimbSpotA) || ModelIs(o, Nalith_C_Model_ClimbSpotB);
        // One such hit cancels the whole search, even after a good edge was found. The test comes
        // before the kind filter, so hits that are not line events cancel it too.
        if ((spot_model && !strict) || (strict && o != interaction)) {
            *out = kNone;
            return;
        }
        if (AI_EvalFunc_COLQueryHitKindGet_C(0, i) != kLineEvent || !(k & kGrabbable)) continue;
        MATH_tdst_Vector p0{}, p1{}, d{};
        AI_EvalFunc_COLQueryEndPointGet_C(0, i, 0, &p0);
        AI_EvalFunc_COLQueryEndPointGet_C(0, i, 1, &p1);
        AI_EvalFunc_COLQueryDirectionGet_C(0, i, &d);
        if ((k & kFacingAway) && Dot(d, sight) > 0.0f) d = Scale(d, -1.0f);
        const MATH_tdst_Vector back = Scale(d, -1.0f);
        // Written before the edge is accepted: when no spot is found, the caller still uses it as
        // her direction.
        Vec(Nalith_mv_ClimbSpotSight) = back;
        const float cosine = Dot(Normalised(sight), Normalised(back));
        MATH_tdst_Vector c = kNone;
        // Only edges faced within 60 degrees go on. The first test and the clamp keep rounding
        // from pushing acos out of its range.
        if (cosine >= 1.0f || std::acos(std::clamp(cosine, -1.0f, 1.0f)) < 1.047198f) {
            MATH_tdst_Vector q{}, q2{};
            // First her position is moved along d to stand level with the edge, then straight up
            // or down onto it. With her at the origin, an edge from (-1, -0.5, 2) to (1, -0.5, 2)
            // and d (0, 1, 0), q is (0, -0.5, 0) and q2 is (0, -0.5, 2). The point is then kept
            // 0.4 from the ends.
            const MATH_tdst_Vector n = Cross(Sub(p1, p0), d);
            // An edge whose planes the rays run along gives no spot.
            if (fn_LinePlaneIntersect(&q, &here, &p0, &d, &d) && fn_LinePlaneIntersect(&q2, &q, &p0, &n, &kUp))
                c = KeptOnSegment(p0, p1, q2, 0.4f);
        }
        if (IsNone(c) || !(here.z + low < c.z && c.z <= here.z + high)) continue;
        const MATH_tdst_Vector to = Horizontal(Sub(c, here));
        float e = Length(to);
        // A point straight above has no horizontal direction, so it gets a fixed angle of 1 radian
        // and loses to edges lying closer to her sight.
        const float angle = IsNull(to) ? 1.0f : std::acos(std::clamp(Dot(Normalised(sight), Normalised(to)), -1.0f, 1.0f));
        // Points more than 90 degrees off her sight count as negative distance, which is how a
        // negative near admits them: 0.3 behind is -0.3 and passes a near of -0.5.
        if (angle > 1.570796f) e = -e;
        if (near <= e && e < far && angle < best) {
            best = angle;
            // Direction and hang type are stored with the best edge so far, so at the end they
            // belong to the point returned.
            Vec(Nalith_mv_Direction) = back;
            Int(Nalith_mi_HangType) = (k & kHangType2) ? 2 : 1;
            result = c;
        }
    }
    *out = result;
}

void Nalith_fn_oFindSupportAt(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject** out) {
    AI_ProcedureContext context(companion);
    *out = nullptr;
    if (!Mine()) return;
    const MATH_tdst_Vector spot = Vec(Nalith_mv_ClimbSpotCopy);
    // The sphere is wider than the 0.1 accepted below: the query gathers candidates, and the exact
    // distance to the nearest one decides.
    if (IsNone(spot) || !AI_EvalFunc_COLQuerySphere_C(Me(), 0, &spot, 0.2f)) return;
    const int32_t hit = AI_EvalFunc_COLQueryNearestGet_C(0, &spot, kLineEvent, kGrabbable);
    if (hit < 0) return;
    MATH_tdst_Vector c{};
    AI_EvalFunc_COLQueryClosestPointGet_C(0, hit, &spot, &c);
    if (Length(Sub(c, spot)) <= 0.1f) *out = AI_EvalFunc_COLQueryObjectGet_C(0, hit);
}

void Nalith_fn_bStartInteraction(OBJ_tdst_GameObject* companion, int32_t* out) {
    AI_ProcedureContext context(companion);
    *out = 0;
    if (!Mine()) return;
    OBJ_tdst_GameObject* i = Interaction();
    if (!i) return;
    OBJ_tdst_GameObject* me = Me();
    if (ModelIs(i, Nalith_C_Model_SwitchInteraction)) {
        // Too far away is no error: the answer stays 0 and nothing has been changed yet.
        if (Length(Sub(Position(i), Position(me))) > 2.0f) return;
        int32_t walk = 3;
        Nalith_fn_iGetWalkAction(me, &walk);
        Int(Nalith_mi_MoveAction) = walk;
        AI_EvalFunc_COLZDEActiveSet_C(me, 0, 1);
        AI_EvalFunc_COLCobFlagsSet_C(me, 0, 255);
        AI_EvalFunc_COLZDEActiveSet_C(me, 0, 4);
        OneStep(Position(i), Sight(i), 0.5f, UseVariant(i) ? 25 : 24, 0, 0, -1, 0);
        SetTrack(2, Nalith_C_Key_trk_UseInteraction);
        *out = 1;
        return;
    }
    if (ModelIs(i, Nalith_C_Model_ClimbSpotA) || ModelIs(i, Nalith_C_Model_ClimbSpotB)) {
        MATH_tdst_Vector s = kNone;
        Nalith_fn_FindClimbSpot(me, &s, -0.5f, 1.0f, 1.0f, 3.2f, 1);
        Vec(Nalith_mv_ClimbSpot) = s;
        if (!IsNone(s)) {
            MoveMarker(s);
            // The edge point at her own height: this first step only brings her underneath it.
            const MATH_tdst_Vector to{s.x, s.y, Position(me).z};
            // Tells the fall track not to try ledges until she descends or touches an object.
            Int(Nalith_mi_Flags) |= Nalith_C_Flag_ClimbSpotJump;
            Float(Nalith_mf_JumpHeight) = 0.0f;
            Int(Nalith_mi_NoClimbSpot) = 0;
            // The climb-spot track reads this to know its stage, so it is set before the
            // transition that is given that track.
            Int(Nalith_mi_SubState) = 7000;
            OneStep(to, Vec(Nalith_mv_ClimbSpotSight), 0.3f, 114, 1, Nalith_C_Key_trk_ClimbSpot, 115, 1);
            AI_EvalFunc_AITrackCurClear_C();
            *out = 1;
            return;
        }
        const MATH_tdst_Vector spot_sight = Vec(Nalith_mv_ClimbSpotSight);
        // No edge was usable. She gets the direction of the last edge examined or, failing that,
        // one at right angles to the object's sight, and the answer stays 0.
        Vec(Nalith_mv_Direction) = IsNone(spot_sight) ? Cross(Sight(i), kUp) : spot_sight;
        Int(Nalith_mi_NoClimbSpot) = 1;
        return;
    }
    AI_DiagError("Nalith : Unknown interaction type");
}

int32_t Nalith_trk_UseInteraction() {
    if (!Mine()) return AI_C_CodeCompiledEnd;
    Float(Nalith_mf_AlertTime) = 1.0f;
    if (!LayerEnded()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* i = Interaction();
    // A vanished object takes the same way as an occupied one: the wait track notices that it is
    // gone and moves straight on to the end track.
    if (!i || Occupant(i)) {
        Float(Nalith_mf_InteractionStart) = Now();
        ChangeCurrentTrack(Nalith_C_Key_trk_InteractionWait);
        return EndFrame();
    }
    Used(i);
    ZonesAndCobsOn();
    ChangeCurrentTrack(Nalith_C_Key_trk_Main);
    return EndFrame();
}

int32_t Nalith_trk_InteractionWait() {
    if (!Mine()) return AI_C_CodeCompiledEnd;
    Float(Nalith_mf_AlertTime) = 1.0f;
    OBJ_tdst_GameObject* i = Interaction();
    if (!i) {
        ChangeCurrentTrack(Nalith_C_Key_trk_EndInteraction);
        return EndFrame();
    }
    AI_Instance* vars = InteractionVars(i);
    const float wait = vars ? aivars::Float(vars, NalithInteraction_mf_OccupiedWait) : 0.0f;
    // The full wait is served even if the occupant leaves early. An object without interaction
    // variables has a wait of zero.
    if (Now() - Float(Nalith_mf_InteractionStart) < wait) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    // Still occupied after the wait: she is put in front of the occupant, facing it, and performs
    // the use action from there.
    if (OBJ_tdst_GameObject* occupant = Occupant(i)) {
        // 2 m along the occupant's sight (its rotation applied to (0, -2, 0)).
        const MATH_tdst_Vector sight = Sight(occupant);
        const MATH_tdst_Vector front = Add(Position(occupant), Scale(sight, 2.0f));
        AI_EvalFunc_OBJPosSet_C(me, &front);
        // The stored position is changed along with the object's, so that code reading the
        // variable does not work from the old place.
        Vec(Nalith_mv_Position) = front;
        AI_EvalFunc_VCRPlayerFlagSet_C(me);
        SetSightBanking(Scale(sight, -1.0f), kUp);
    }
    // The same choice of action as at the start, with the top bit added. The detour through
    // unsigned is needed because that bit does not fit a positive int32_t.
    SetAction(int32_t(uint32_t(UseVariant(i) ? 25 : 24) | 0x80000000u));
    ChangeCurrentTrack(Nalith_C_Key_trk_EndInteraction);
    return EndFrame();
}

int32_t Nalith_trk_EndInteraction() {
    if (!Mine()) return AI_C_CodeCompiledEnd;
    Float(Nalith_mf_AlertTime) = 1.0f;
    if (!LayerEnded()) return AI_C_CodeCompiledEnd;
    // The object may have gone while the action played; then nothing is reported, but zones and
    // collision flags are still restored.
    if (OBJ_tdst_GameObject* i = Interaction()) Used(i);
    ZonesAndCobsOn();
    ChangeCurrentTrack(Nalith_C_Key_trk_Main);
    return EndFrame();
}

int32_t Nalith_trk_ClimbSpot() {
    if (!Mine()) return AI_C_CodeCompiledEnd;
    Float(Nalith_mf_AlertTime) = 1.0f;
    if (!LayerEnded()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    int32_t& sub = Int(Nalith_mi_SubState);
    switch (sub) {
        case 7000: {
            // She hangs 2.05 below the edge point: for an edge at height 3.0 the target is 0.95.
            const MATH_tdst_Vector to = Sub(Vec(Nalith_mv_ClimbSpot), {0.0f, 0.0f, 2.05f});
            OneStep(to, Sight(me), 0.05f, 116, 0, Nalith_C_Key_trk_ClimbSpot, 117, 1);
            AI_EvalFunc_AITrackCurClear_C();
            sub = 7001;
            return EndFrame();
        }
        case 7001: {
            // The copy must be filled first, because the support search reads the copy and not the
            // spot itself.
            Vec(Nalith_mv_ClimbSpotCopy) = Vec(Nalith_mv_ClimbSpot);
            OBJ_tdst_GameObject* support = nullptr;
            Nalith_fn_oFindSupportAt(me, &support);
            // Tied to the edge's object when that can carry her, so she moves with it while
            // pulling herself up.
            Nalith_fn_AttachToSupport(me, support);
            SetAction(118);
            sub = 7003;
            break;
        }
        case 7003:
            // The pull-up has ended, and she leaves this track through the common jump-or-fall
            // start.
            Nalith_fn_StartJumpOrFall(me, 119, 0, 0, 20, 0, 10);
            return EndFrame();
        default: break;
    }
    return AI_C_CodeCompiledEnd;
}
