/*
 * Carries the companion through jumps, falls, landings and climbs over obstacles. The jump track
 * waits for its transition to end, frees her from the ground and hands over to the fall track,
 * which tries ledges and then, on ground contact, either pushes her off an edge or lands her by
 * the height dropped. The obstacle climb is a separate entry: it measures a nearby edge, stores a
 * blend and a direction, and starts the track that plays them out. What one frame must tell the
 * next is kept in her AI variables, above all the flags, the fall start height and the transition
 * times.
 */
#include "GameScripts/Companion/NALfall.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/Companion/NALaccess.h"
#include "GameScripts/Companion/NALclimb.h"
#include "GameScripts/Companion/NALlife.h"
#include "GameScripts/Companion/NALpath.h"
#include "GameScripts/Companion/NALtransition.h"
#include "GameScripts/GameFlow/Global.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colq.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

using namespace nalith;

namespace {

// Contact mask that lets the fall track land; the same mask picks the object she is attached to
// and the point she is pushed away from.
constexpr int32_t kGround = 64;
// Contact that ends the ledge block of a climb-spot jump, and without which no obstacle climb is
// looked for.
constexpr int32_t kObjectContact = 128;

MATH_tdst_Vector Speed() {
    MATH_tdst_Vector v{};
    AI_EvalFunc_DYNSpeedGet_C(Me(), &v);
    return v;
}

int32_t IdleAction() { return Float(Nalith_mf_AlertTime) > 0.0f ? 2 : 1; }

}  // namespace

// The tests run from the greatest drop down, so their order matters. The gap-jump case sits
// second: with action 18 and item 0, a drop of 6 gives 109 instead of 22, while a drop of 10 still
// gives 23. The limits are exclusive, so exactly 5.0 gives 21.
int32_t Nalith_LandingAction(float drop, int32_t action, int32_t item) {
    if (drop > 9.1f) return 23;
    if (action == 18 && item == 0) return 109;
    if (drop > 5.0f) return 22;
    if (drop > 2.5f) return 21;
    if (drop > 0.9f) return 109;
    return -1;
}

void Nalith_fn_AttachToSupport(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject* support) {
    AI_ProcedureContext context(companion);
    OBJ_tdst_GameObject* me = Me();
    if (!me) return;
    if (support && AI_EvalFunc_OBJExtFlagsTest_C(support, 1u << 1)) {
        // The father is set only when it changes, so landing again on the same support leaves the
        // link untouched.
        if (AI_EvalFunc_OBJFatherGetFast_C(me) != support) AI_EvalFunc_OBJFatherSet_C(me, support);
    } else if (AI_EvalFunc_OBJFatherGetFast_C(me)) {
        AI_EvalFunc_OBJFatherDetach_C(me);
    }
}

// The answer starts at 1 and a single near hit clears it, so it also stays 1 when there is no
// object to test.
void Nalith_fn_bHasNoGroundBelow(OBJ_tdst_GameObject* companion, int32_t* out) {
    AI_ProcedureContext context(companion);
    *out = 1;
    OBJ_tdst_GameObject* me = Me();
    if (!me) return;
    const MATH_tdst_Vector here = Position(me);
    const MATH_tdst_Vector sight = Scale(Sight(me), 0.2f);
    MATH_tdst_Vector x{};
    AI_EvalFunc_OBJAxisXGet_C(me, &x);
    x = Scale(x, 0.2f);
    const MATH_tdst_Vector down{0.0f, 0.0f, -2.0f};
    const MATH_tdst_Vector raise{0.0f, 0.0f, 0.5f};
    // Each ray starts 0.2 out and 0.5 above her position and runs 2 down, so it can meet ground
    // from 0.5 above her to 1.5 below. A hit 0.6 below clears the answer; one 1.0 below is met but
    // does not count.
    for (const MATH_tdst_Vector& offset : {sight, x, Scale(x, -1.0f), Scale(sight, -1.0f)}) {
        const MATH_tdst_Vector from = Add(Add(here, offset), raise);
        if (!AI_EvalFunc_COLRayCast_C(me, &from, &down, -1, 0, 0, 1)) continue;
        MATH_tdst_Vector hit{};
        AI_EvalFunc_COLRayHitPointGet_C(me, &hit);
        if (here.z - hit.z < 0.75f) {
            *out = 0;
            return;
        }
    }
}

int32_t Nalith_trk_Fall() {
    if (!Mine()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    Float(Nalith_mf_AlertTime) = 1.0f;
    const MATH_tdst_Vector here = Position(me);
    if (Int(Nalith_mi_State) != 4 && here.z < -200.0f) {
        if (OBJ_tdst_GameObject* global = Global()) Global_fn_OpenInterfaceMenu(global);
        AI_EvalFunc_AITrackCurClear_C();
        return EndFrame();
    }
    int32_t& flags = Int(Nalith_mi_Flags);
    const bool downwards = Speed().z < 0.0f;
    // The flag lets only the first downward frame record the height, so the drop is counted from
    // about the top of the arc. Leaving at z 0, rising to 2 and landing at -1 is a drop of 3,
    // which gives action 21.
    if (downwards && !(flags & Nalith_C_Flag_Descending)) {
        flags |= Nalith_C_Flag_Descending;
        Float(Nalith_mf_FallStartZ) = here.z;
    }
    // While this flag is up no ledge is tried, so she is not caught on the way up to her climb
    // spot. The frame that clears it skips the ledge test too, because the two are branches of one
    // condition.
    if (flags & Nalith_C_Flag_ClimbSpotJump) {
        if (downwards || AI_EvalFunc_COLReportTest_C(me, kObjectContact)) flags &= ~Nalith_C_Flag_ClimbSpotJump;
    } else if (Now() - Float(Nalith_mf_AirStartTime) >= 0.3f) {
        int32_t caught = 0;
        Nalith_fn_bGrabLedge(me, &caught);
        if (caught) return EndFrame();
    }
    const float drop = Float(Nalith_mf_FallStartZ) - here.z;
    // Ground contact while still rising, as at take-off, is no landing; she must have started down
    // first.
    if (!(flags & Nalith_C_Flag_Descending) || !AI_EvalFunc_COLReportTest_C(me, kGround)) return AI_C_CodeCompiledEnd;
    int32_t edge = 0;
    Nalith_fn_bHasNoGroundBelow(me, &edge);
    // There is contact but no ground close below, so she is resting on an edge. The track is kept,
    // and the next frame tests again after the push.
    if (edge) {
        Nalith_fn_PushOffEdge(me);
        return EndFrame();
    }
    // The two masks are swapped compared with the call at take-off, so that flag change is turned
    // back before she walks.
    AI_EvalFunc_DYNFlagsSet_C(me, 0x40000000, 0);
    const MATH_tdst_Vector down{0.0f, 0.0f, -1.0f};
    AI_EvalFunc_DYNScriptVectorSet_C(me, &down);
    AI_EvalFunc_DYNFrictionVectorSet_C(me, &kNull);
    Int(Nalith_mi_MoveAction) = IdleAction();
    Nalith_fn_AttachToSupport(me, AI_EvalFunc_COLReportOtherObjectGet_C(me, kGround));
    const int32_t landing = Nalith_LandingAction(drop, Action(), AI_EvalFunc_ACTCurrentItemGet_C(me));
    if (landing == 23) {
        Nalith_fn_Die(me, 23);
        return EndFrame();
    }
    // With -1 the drop was too small for a landing action, and only the move action set above
    // applies.
    if (landing != -1) SetAction(landing);
    OBJ_tdst_GameObject* destination = AI_pst_LiveObject(Ref(Nalith_mk_Destination));
    if (!destination) {
        AI_EvalFunc_AITrackCurClear_C();
        return EndFrame();
    }
    // The path is planned afresh from where she came down, before the main track takes over.
    const MATH_tdst_Vector to = Position(destination);
    Nalith_fn_PlanPathTo(me, &to);
    ChangeCurrentTrack(Nalith_C_Key_trk_Main);
    return EndFrame();
}

void Nalith_fn_PushOffEdge(OBJ_tdst_GameObject* companion) {
    AI_ProcedureContext context(companion);
    OBJ_tdst_GameObject* me = Me();
    if (!me) return;
    AI_EvalFunc_OBJFatherDetach_C(me);
    MATH_tdst_Vector contact{};
    AI_EvalFunc_COLReportPointGet_C(me, kGround, &contact);
    MATH_tdst_Vector v = Sub(Position(me), contact);
    // With the contact within 0.01 of her on both axes there is no usable direction to normalise,
    // so her sight gives the way instead.
    if (std::fabs(v.x) < 0.01f && std::fabs(v.y) < 0.01f) v = Sight(me);
    v = Normalised(Horizontal(v));
    MATH_tdst_Vector speed = Add(Speed(), Scale(v, 0.2f));
    // Outside action 3 the whole speed is cut to 70 percent, push and vertical part included: 1.0
    // along the push becomes 1.2 and then 0.84. Action 3 keeps its speed, flags and friction.
    if (Action() != 3) {
        speed = Scale(speed, 0.7f);
        AI_EvalFunc_DYNFlagsSet_C(me, 0, 0x40000000);
        const MATH_tdst_Vector friction{3.0f, 3.0f, 0.0f};
        AI_EvalFunc_DYNFrictionVectorSet_C(me, &friction);
    }
    AI_EvalFunc_DYNSpeedSet_C(me, &speed);
}

int32_t Nalith_trk_Jump() {
    if (!Mine()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    const MATH_tdst_Vector direction = Vec(Nalith_mv_Direction);
    if (!IsNull(direction)) {
        const float time = Elem<float>(Nalith_Data(Nalith_mf_TransTime), 0);
        // Share of the first transition's time that has passed: 0.2 s of 0.5 s gives 0.4. A time
        // of zero counts as finished, which avoids the division.
        const float t = time > 0.0f ? std::min((Now() - Float(Nalith_mf_TransStart)) / time, 1.0f) : 1.0f;
        SetSightBanking(TurnTowards(Vec(Nalith_mv_Sight), direction, std::max(t, 0.0f)), kUp);
    }
    // Nothing leaves the ground until the transition is over; until then the track only turns her.
    if (!AI_EvalFunc_ACTIsInTransition_C(me)) {
        AI_EvalFunc_DYNFlagsSet_C(me, 0, 0x40000000);
        AI_EvalFunc_OBJFatherDetach_C(me);
        Vec(Nalith_mv_AirStartPos) = Position(me);
        // Without this flag no jump is computed here and she goes on with the speed she already
        // has.
        if (Int(Nalith_mi_Flags) & Nalith_C_Flag_ComputeJump)
            AI_EvalFunc_DYNJumpCompute_C(me, &Vec(Nalith_mv_JumpTarget), Float(Nalith_mf_JumpHeight));
        Int(Nalith_mi_State) = 4;
        ChangeCurrentTrack(Nalith_C_Key_trk_Fall);
        return EndFrame();
    }
    return AI_C_CodeCompiledEnd;
}

void Nalith_fn_bClimbObstacle(OBJ_tdst_GameObject* companion, int32_t* out, int32_t mask) {
    AI_ProcedureContext context(companion);
    *out = 0;
    if (!Mine()) return;
    OBJ_tdst_GameObject* me = Me();
    // She must be touching an object and have a path step; contact alone starts no climb.
    if (!AI_EvalFunc_COLReportTest_C(me, kObjectContact) || Int(Nalith_mi_PathStep) == -1) return;
    const MATH_tdst_Vector here = Vec(Nalith_mv_Position);
    // The box's corner is a point of her own frame: her origin, not her
    // world position (which the query would move again).
    AI_EvalFunc_COLQueryObjectBox_C(me, 0, &kNull, 1.5f, 3.1f);
    const int32_t hit = AI_EvalFunc_COLQueryNearestGet_C(0, &here, 1, mask);
    if (hit < 0) return;
    MATH_tdst_Vector d{};
    AI_EvalFunc_COLQueryDirectionGet_C(0, hit, &d);
    if (ModelIs(AI_EvalFunc_COLQueryObjectGet_C(0, hit), Nalith_C_Model_Blocker)) return;
    // The direction must lie within 45 degrees of her sight, taken either way round: 30 degrees
    // gives 0.87 and passes, 60 gives 0.5 and is refused.
    if (std::fabs(Dot(d, Vec(Nalith_mv_Sight))) < 0.707107f) return;
    Float(Nalith_mf_ClimbBlend) = 0.0f;
    MATH_tdst_Vector c{};
    AI_EvalFunc_COLQueryClosestPointGet_C(0, hit, &here, &c);
    Int(Nalith_mi_HangType) = 1;
    Vec(Nalith_mv_ClimbLineDir) = d;
    const float h = c.z - Position(me).z;
    int32_t action = 0;
    float blend = 0.0f;
    // Height picks the action, and the blend is her place within that band: 0.5 gives 84 with 0.5,
    // 1.4 gives 85 with 0.5, 2.4 gives 86 with 0.5. Edges under 0.1 or over 3.1 start nothing, and
    // the blend stays at the zero set above.
    if (h < 0.1f) {
        return;
    } else if (h < 1.0f) {
        blend = h;
        action = 84;
    } else if (h < 1.8f) {
        blend = (h - 1.0f) / 0.8f;
        action = 85;
    } else if (h <= 3.1f) {
        // The band is 1.3 wide but divided by 1.2, so heights above 3.0 need the cap at 1.
        blend = std::min((h - 1.8f) / 1.2f, 1.0f);
        action = 86;
    } else {
        return;
    }
    Float(Nalith_mf_ClimbBlend) = blend;
    SetAction(action);
    // Action 85 gets its blend later, in the climb track, once blend channel 1 is set.
    if (action != 85) {
        AI_EvalFunc_ANIBlendReset_C(me);
        AI_EvalFunc_ANIBlendWeightSet_C(me, 1, blend);
        AI_EvalFunc_ANIPoseRefresh_C(me);
    }
    AI_EvalFunc_DYNFlagsSet_C(me, 0, 0x40000000);
    SetTrack(2, Nalith_C_Key_trk_ClimbObstacle);
    *out = 1;
}

int32_t Nalith_trk_ClimbObstacle() {
    if (!Mine()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    const MATH_tdst_Vector line = Vec(Nalith_mv_ClimbLineDir);
    if (!IsNull(line)) {
        // Turns a share of the remaining angle that grows with the frame time: a sixth at 60
        // frames a second, and all of it from 0.1 s up.
        const float fraction = std::min(10.0f * AI_EvalFunc_TIMEFrameGet_C(), 1.0f);
        SetSightBanking(TurnTowards(Sight(me), Scale(line, -1.0f), fraction), kUp);
    }
    Float(Nalith_mf_AlertTime) = 1.0f;
    const int32_t action = Action();
    if (action == 85 && AI_EvalFunc_ANIBlendChannelIsSet_C(me, 1)) {
        AI_EvalFunc_ANIBlendReset_C(me);
        AI_EvalFunc_ANIBlendWeightSet_C(me, 1, Float(Nalith_mf_ClimbBlend));
        AI_EvalFunc_ANIPoseRefresh_C(me);
    }
    if (LayerEnded()) {
        AI_EvalFunc_COLZDEActiveSet_C(me, 0x13, 0);
        // The highest climb does not end in walking: it enters the climb track at sub-state 3003,
        // while the lower two go back to walking.
        if (action == 86) {
            Int(Nalith_mi_State) = 3;
            Int(Nalith_mi_SubState) = 3003;
            ChangeCurrentTrack(Nalith_C_Key_trk_Climb);
            return EndFrame();
        }
        Nalith_fn_BackToWalk(me, 5);
    }
    return AI_C_CodeCompiledEnd;
}
