/*
 * Takes the companion up and down ladders, onto ledges and off them. Three procedures look for a
 * suitable line in the collision around her, work out a starting pose and begin a one-step
 * transition to it, answering 1 only when the move has started. The track functions then carry on,
 * mostly one step for each ended animation layer, until she walks or falls. What passes between
 * them lives in her variables: the ladder and its length, the up flag, the hang type and the
 * sub-state, which the starting procedure must set before the track reads them.
 */
#include "GameScripts/Companion/NALclimb.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/Companion/NALaccess.h"
#include "GameScripts/Companion/NALmain.h"
#include "GameScripts/Companion/NALpath.h"
#include "GameScripts/Companion/NALtransition.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colq.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ino.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

using namespace nalith;

namespace {

constexpr int32_t kLineEvent = 1;
constexpr int32_t kLadder = 1 << 16;
constexpr int32_t kGrabbable = 0x4ff40f;
// Both hang masks lie inside kGrabbable. An edge found through one of the other grabbable bits can
// still be used when it is lower than 0.2, but Nalith_fn_bGrabLedge refuses it as a hang.
constexpr int32_t kHangType1 = 0x3;
constexpr int32_t kHangType2 = 0x1800c;
constexpr int32_t kDescent = 0x43e00f;
constexpr int32_t kNoDescentMaterial = 0x100;
constexpr float kSteep = 0.866025f;  // cosine of 30 degrees

// The point of the segment nearest to p, kept `margin` from its ends (the
// middle when the segment is shorter than twice the margin).
MATH_tdst_Vector Nearest(const MATH_tdst_Vector& p0, const MATH_tdst_Vector& p1, const MATH_tdst_Vector& p,
                         float margin) {
    const MATH_tdst_Vector d = Sub(p1, p0);
    const float length = Length(d);
    // Two equal end points have no direction, and the divisions by length below would fail.
    if (!(length > 0.0f)) return p0;
    float s = Dot(Sub(p, p0), d) / length;
    // s is the distance along the segment. With length 4 and margin 0.5, a point at 3.9 becomes
    // 3.5. With length 0.8 the limits would cross (0.5 above 0.3), which std::clamp does not
    // allow, so the middle, 0.4, is taken.
    s = length < 2.0f * margin ? length * 0.5f : std::clamp(s, margin, length - margin);
    return Add(p0, Scale(d, s / length));
}

// A ray of the climbing code: nothing is hit along a null ray.
OBJ_tdst_GameObject* Ray(const MATH_tdst_Vector& from, const MATH_tdst_Vector& ray, int32_t variant) {
    if (IsNull(ray)) return nullptr;
    return AI_EvalFunc_COLRayCast_C(Me(), &from, &ray, -1, 0, 0, variant);
}

// Pad 0 button 5 is not held while she is told to wait for it.
bool Waits() { return Int(Nalith_mi_WaitForButton) != 0 && !AI_EvalFunc_INOButtonDown_C(0, 5); }

bool TypeOne() { return Int(Nalith_mi_HangType) == 1; }

// The order counts: the number of transitions is set to one, entry 0 is filled, and only then is
// it started. A track key of 0 hands over no function, and the caller has to put the next track in
// place itself.
void OneStep(const MATH_tdst_Vector& to, const MATH_tdst_Vector& sight, const MATH_tdst_Vector& banking, float time,
             int32_t start, int32_t fit, uint32_t track, int32_t end) {
    OBJ_tdst_GameObject* me = Me();
    Nalith_fn_SetNbBhv_OrientToObjectTransitions(me, 1);
    Nalith_fn_TransitionToBhv_OrientToObject(me, 0, &to, &sight, &banking, time, start, fit,
                                             track ? Function(track) : nullptr, end);
    Nalith_fn_StartTransition(me, 1, 1);
}

void Fall(int32_t action, int32_t w, int32_t b1, int32_t b2) {
    Nalith_fn_StartJumpOrFall(Me(), action, 0, 0, w, b1, b2);
}

}  // namespace

void Nalith_fn_bUseLadder(OBJ_tdst_GameObject* companion, int32_t* out) {
    AI_ProcedureContext context(companion);
    *out = 0;
    if (!Mine() || !Int(Nalith_mi_LadderOnPath)) return;
    OBJ_tdst_GameObject* me = Me();
    const MATH_tdst_Vector here = Vec(Nalith_mv_Position);
    if (!AI_EvalFunc_COLQuerySphere_C(me, 0, &here, 2.0f)) return;
    const int32_t hit = AI_EvalFunc_COLQueryNearestGet_C(0, &here, kLineEvent, kLadder);
    if (hit < 0) return;
    OBJ_tdst_GameObject* ladder = AI_EvalFunc_COLQueryObjectGet_C(0, hit);
    MATH_tdst_Vector p0{}, p1{}, c{};
    AI_EvalFunc_COLQueryEndPointGet_C(0, hit, 0, &p0);
    AI_EvalFunc_COLQueryEndPointGet_C(0, hit, 1, &p1);
    AI_EvalFunc_COLQueryClosestPointGet_C(0, hit, &here, &c);
    Ref(Nalith_mk_Ladder) = RefOf(ladder);
    const float length = Length(Sub(p1, p0));
    Float(Nalith_mf_LadderLength) = length;
    // Her height along the ladder, measured from p0 and rounded to the nearest half. A raw 0.7
    // becomes 0.5 and counts as the bottom, while 0.75 becomes 1.0 and does not. On a ladder of
    // length 6 the top begins at 4.5, so from a raw 4.25.
    const float b = std::round(Length(Sub(p0, c)) * 2.0f) * 0.5f;
    MATH_tdst_Vector facing{};
    AI_EvalFunc_COLQueryDirectionGet_C(0, hit, &facing);
    MATH_tdst_Vector u = Normalised(Horizontal(facing));
    // Makes u point from the ladder to her side, whichever way the line's own direction runs. The
    // start poses add u to stand half a unit off the ladder, and the sight is its opposite, so she
    // faces the rungs.
    if (Dot(u, Horizontal(Sub(c, here))) > 0.0f) u = Scale(u, -1.0f);
    int32_t& flags = Int(Nalith_mi_Flags);
    MATH_tdst_Vector start{};
    int32_t action = 0;
    if (b <= 0.5f) {
        flags |= Nalith_C_Flag_LadderUp;
        start = Add(p0, Scale(u, 0.5f));
        action = 40;
    } else if (length - 2.0f < b) {
        flags &= ~Nalith_C_Flag_LadderUp;
        MATH_tdst_Vector z{};
        if (ladder) AI_EvalFunc_OBJAxisZGet_C(ladder, &z);
        start = Sub(Add(p1, Scale(u, 0.5f)), Scale(z, 0.5f));
        action = 42;
    } else {
        AI_DiagError("Nalith is nor near the top or bottom of the ladder when tying to use it.");
        // Beside the ladder away from both ends there is no pose to take:
        // nothing starts, and her path is planned again from where she is.
        Int(Nalith_mi_LadderOnPath) = 0;
        return;
    }
    OneStep(start, Scale(u, -1.0f), Normalised(Sub(p1, p0)), 0.3f, -1, 0, 0, action);
    AI_EvalFunc_DYNFlagsSet_C(me, 0, 0x40000000);
    // Nalith_trk_LadderExit makes the opposite call, with 8 and 0 exchanged, once she is off. The
    // two calls belong together, so another way out of the ladder would need it too.
    AI_EvalFunc_COLZDEFlagsSet_C(me, 8, 0);
    SetTrack(2, Nalith_C_Key_trk_Ladder);
    *out = 1;
}

// Chooses one climbing step each time the animation layer ends and leaves through
// Nalith_trk_LadderExit near either end. Her own position is not stored; it is measured afresh
// from the ladder for each step.
int32_t Nalith_trk_Ladder() {
    if (!Mine()) return AI_C_CodeCompiledEnd;
    if (!LayerEnded()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    // She stands about half a unit off the ladder, so the point is moved 0.55 along her sight to
    // lie on it before the distance to the ladder's origin is taken. Without a live ladder the
    // distance is 0, and a climb down ends at once.
    const MATH_tdst_Vector p = Add(Position(me), Scale(Sight(me), 0.55f));
    OBJ_tdst_GameObject* ladder = AI_pst_LiveObject(Ref(Nalith_mk_Ladder));
    const float d = ladder ? Length(Sub(p, Position(ladder))) : 0.0f;
    const int32_t ending = Action();
    if (Int(Nalith_mi_Flags) & Nalith_C_Flag_LadderUp) {
        // With a ladder of length 6 she leaves when the distance passes 3.4. The exit action
        // depends on which of the two alternating steps has just ended, so that it carries on from
        // that pose.
        if (d > Float(Nalith_mf_LadderLength) - 2.6f) {
            SetAction(ending == 37 ? 44 : 43);
            ChangeCurrentTrack(Nalith_C_Key_trk_LadderExit);
            return EndFrame();
        }
        // Steps alternate: the entry action 40 is followed by 37, then 38, then 37 again.
        SetAction(ending == 38 || ending == 40 ? 37 : 38);
    } else {
        if (d < 0.6f) {
            SetAction(41);
            ChangeCurrentTrack(Nalith_C_Key_trk_LadderExit);
            return EndFrame();
        }
        SetAction(39);
    }
    return AI_C_CodeCompiledEnd;
}

// Rights her while the exit animation plays and then hands her back to walking. The turn stands
// before the layer test so that it runs on every frame and not just the last.
int32_t Nalith_trk_LadderExit() {
    if (!Mine()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    MATH_tdst_Vector z{};
    AI_EvalFunc_OBJAxisZGet_C(me, &z);
    // A tenth of the remaining angle each frame: an axis tilted 20 degrees is asked to go to 18.
    const MATH_tdst_Vector banking = TurnTowards(z, kUp, 0.1f);
    const MATH_tdst_Vector sight = Vec(Nalith_mv_Sight);
    if (!IsNull(sight)) AI_EvalFunc_OBJBankingSightSet_C(me, &banking, &sight);
    if (!LayerEnded()) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_COLZDEFlagsSet_C(me, 0, 8);
    Ref(Nalith_mk_Interaction) = 0;
    int32_t idle = 1;
    Nalith_fn_iGetIdleAction(me, &idle);
    Nalith_fn_BackToWalk(me, idle);
    // The old step belonged to the path that led to the ladder. While it is -1,
    // Nalith_fn_bDescendLedge refuses to start.
    Int(Nalith_mi_PathStep) = -1;
    Int(Nalith_mi_LadderOnPath) = 0;
    return EndFrame();
}

void Nalith_fn_bGrabLedge(OBJ_tdst_GameObject* companion, int32_t* out) {
    AI_ProcedureContext context(companion);
    *out = 0;
    if (!Mine()) return;
    OBJ_tdst_GameObject* me = Me();
    const MATH_tdst_Vector low{-0.3f, -0.4f, 0.0f}, high{0.3f, 0.1f, 2.5f};
    if (!AI_EvalFunc_COLQueryBox_C(me, 0, &low, &high)) return;
    const MATH_tdst_Vector here = Vec(Nalith_mv_Position);
    const int32_t hit = AI_EvalFunc_COLQueryNearestGet_C(0, &here, kLineEvent, kGrabbable);
    if (hit < 0) return;
    const int32_t v = AI_EvalFunc_COLQueryHitValueGet_C(0, hit);
    MATH_tdst_Vector p0{}, p1{}, d{};
    AI_EvalFunc_COLQueryEndPointGet_C(0, hit, 0, &p0);
    AI_EvalFunc_COLQueryEndPointGet_C(0, hit, 1, &p1);
    AI_EvalFunc_COLQueryDirectionGet_C(0, hit, &d);
    // Keeps the grab point half a unit from both ends of the edge, so that she is not placed
    // hanging over a corner.
    const MATH_tdst_Vector c = Nearest(p0, p1, here, 0.5f);
    MoveMarker(c);
    const float h = c.z - Position(me).z;
    Int(Nalith_mi_HangType) = 1;
    // An edge below her origin can't be grabbed. The hang type has already been set to 1 by then,
    // even though the procedure answers 0.
    if (h < 0.0f) return;
    int32_t start = 0, end = -1;
    MATH_tdst_Vector to{};
    // The height of the edge over her origin picks the move. At 0.1 she steps up, and the track
    // goes on from 3002. At 1.8 she hangs below the edge, 1.75 or 2.16 down depending on the hang
    // type, and goes on from 3003. The direction d points away from the ledge, so her sight is its
    // opposite.
    if (h < 0.2f) {
        start = 49;
        end = 50;
        Int(Nalith_mi_SubState) = 3002;
        to = Add(Add(c, Scale(d, 0.4f)), {0.0f, 0.0f, 0.1f});
    } else if (v & kHangType1) {
        Int(Nalith_mi_HangType) = 1;
        Int(Nalith_mi_SubState) = 3003;
        start = 51;
        end = 52;
        to = Add(Add(c, Scale(d, 0.4f)), {0.0f, 0.0f, -1.75f});
    } else if (v & kHangType2) {
        Int(Nalith_mi_HangType) = 2;
        Int(Nalith_mi_SubState) = 3003;
        start = 53;
        to = Add(c, {0.0f, 0.0f, -2.16f});
    } else {
        return;
    }
    MoveMarker(to);
    OneStep(to, Scale(d, -1.0f), kUp, 0.05f, start, 1, Nalith_C_Key_trk_Climb, end);
    Int(Nalith_mi_State) = 3;
    // The climb function was handed to the transition above, so the current track is only emptied
    // here. Nalith_fn_bDescendLedge does it the other way: it hands over none and changes the
    // track itself.
    AI_EvalFunc_AITrackCurClear_C();
    *out = 1;
}

// Starts a climb down over an edge when she is heading for it, nothing stands in the way and the
// drop is deep enough. Each test only returns, so no variable of hers is changed before the move
// is certain.
void Nalith_fn_bDescendLedge(OBJ_tdst_GameObject* companion, int32_t* out) {
    AI_ProcedureContext context(companion);
    *out = 0;
    if (!Mine() || Int(Nalith_mi_PathStep) == -1) return;
    OBJ_tdst_GameObject* me = Me();
    int32_t near_gap = 0;
    Nalith_fn_bIsNearGapStep(me, &near_gap);
    if (near_gap) return;
    const MATH_tdst_Vector here = Vec(Nalith_mv_Position);
    if (!AI_EvalFunc_COLQueryLocalSphere_C(me, 0, &kNull, 0.7f)) return;
    const int32_t hit = AI_EvalFunc_COLQueryNearestGet_C(0, &here, kLineEvent, kDescent);
    if (hit < 0) return;
    MATH_tdst_Vector p0{}, p1{}, c{}, d{};
    AI_EvalFunc_COLQueryEndPointGet_C(0, hit, 0, &p0);
    AI_EvalFunc_COLQueryEndPointGet_C(0, hit, 1, &p1);
    AI_EvalFunc_COLQueryClosestPointGet_C(0, hit, &here, &c);
    AI_EvalFunc_COLQueryDirectionGet_C(0, hit, &d);
    const MATH_tdst_Vector position = Position(me);
    const MATH_tdst_Vector t = Normalised(Sub(c, position));
    // d points out over the drop, so the first test refuses an edge approached from its lower
    // side. The second wants the edge within about 60 degrees of her sight, so that she doesn't
    // climb down something beside her.
    if (Dot(d, Sub(c, position)) < 0.0f || Dot(t, Sight(me)) < 0.5f) return;
    // A ray one unit up and 0.8 long towards the edge finds a wall between them.
    if (Ray(Add(position, {0.0f, 0.0f, 1.0f}), Scale(t, 0.8f), 2)) return;
    const MATH_tdst_Vector beyond = Add(c, Scale(d, 0.3f));
    // Nothing may stand on the edge's level beyond it (a rail, a step up);
    // what lies below the edge is the drop, measured next.
    if (Ray(Add(beyond, {0.0f, 0.0f, 0.5f}), {0.0f, 0.0f, -3.7f}, 2)) {
        MATH_tdst_Vector top{};
        AI_EvalFunc_COLRayHitPointGet_C(me, &top);
        if (top.z > c.z) return;
    }
    // No ground within 10 units means no descent. The material, point and normal read below are
    // those of this ray, so no other ray may be cast in between.
    if (!Ray(beyond, {0.0f, 0.0f, -10.0f}, 2)) return;
    if (AI_EvalFunc_COLReportElementWordGet_C(me, 0xffff) & kNoDescentMaterial) return;
    MATH_tdst_Vector ground{}, normal{};
    AI_EvalFunc_COLRayHitPointGet_C(me, &ground);
    AI_EvalFunc_COLRayHitNormalGet_C(me, &normal);
    // Ground steeper than 30 degrees is no place to stand, so it counts as a drop of 10 and passes
    // the depth test whatever its real height.
    const float h = Dot(normal, kUp) < kSteep ? 10.0f : c.z - ground.z;
    // With the edge at 4 and the ground at 2.8 the drop is 1.2, enough while she is in action 5
    // but not otherwise.
    if (h < (Action() == 5 ? 0.5f : 1.5f)) return;
    // Half a unit back from the edge on the upper side, and 0.4 from its ends where the edge is
    // long enough.
    const MATH_tdst_Vector to = Sub(Nearest(p0, p1, c, 0.4f), Scale(d, 0.5f));
    OneStep(to, d, kUp, 0.05f, -1, 0, 0, 48);
    Int(Nalith_mi_State) = 3;
    Int(Nalith_mi_SubState) = 3006;
    ChangeCurrentTrack(Nalith_C_Key_trk_Climb);
    *out = 1;
}

// Runs a ledge climb as a state machine on the sub-state. After a hang, 3003 goes either straight
// to 3001 or through 3005 and 3004 while she must wait; 3001 picks the pull up and 3010 returns
// her to the main track. A descent runs 3006, 3008, 3007, 3009 and ends in a fall. Most states
// move on only when the layer has ended.
int32_t Nalith_trk_Climb() {
    if (!Mine()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    Float(Nalith_mf_AlertTime) = 1.0f;
    // A reference into her variables, so assigning to it is what carries the state to the next
    // frame.
    int32_t& sub = Int(Nalith_mi_SubState);
    const bool let_go = (Int(Nalith_mi_Flags) & Nalith_C_Flag_LetGo) != 0;
    const bool one = TypeOne();
    if (sub == 3000) {
        if (AI_EvalFunc_ACTItemFlagsTest_C(me, 1) && !LayerEnded()) return AI_C_CodeCompiledEnd;
        if (let_go) {
            Fall(82, 20, 0, 10);
            return EndFrame();
        }
        sub = 3001;
        return AI_C_CodeCompiledEnd;
    }
    // Handled before the layer test so that an order to let go or the button works at once, in the
    // middle of the hanging animation. Letting go passes through 3011, which plays action 47 to
    // its end before the fall.
    if (sub == 3009) {
        if (let_go) {
            Float(Nalith_mf_HangStartTime) = Now();
            SetAction(47);
            sub = 3011;
            return EndFrame();
        }
        if (Waits()) {
            SetAction(one ? 45 : 46);
        } else {
            Fall(20, one ? 81 : 82, 0, 10);
            return EndFrame();
        }
        return AI_C_CodeCompiledEnd;
    }
    if (!LayerEnded()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* destination = AI_pst_LiveObject(Ref(Nalith_mk_Destination));
    switch (sub) {
        case 3001:
        case 3002: {
            const float distance = destination ? Length(Sub(Position(destination), Position(me))) : 0.0f;
            // Stored so that 3010 decides with the same distance that chose the animation. At 8
            // she takes 59 and then moves on with action 5; at 4.5 she takes 58 and walks; at 2,
            // or without a destination, she takes 58 and idles.
            Float(Nalith_mf_DestDistance) = distance;
            SetAction(distance > 6.0f ? 59 : 58);
            sub = 3010;
            break;
        }
        case 3010: {
            if (destination) {
                // The path is planned before the track changes, so that the main track starts with
                // a route from the top of the ledge.
                const MATH_tdst_Vector to = Position(destination);
                Nalith_fn_PlanPathTo(me, &to);
            }
            Int(Nalith_mi_State) = 1;
            const float distance = Float(Nalith_mf_DestDistance);
            int32_t move = 1;
            if (distance > 6.0f) {
                move = 5;
            } else if (distance > 3.0f) {
                Nalith_fn_iGetWalkAction(me, &move);
            } else {
                Nalith_fn_iGetIdleAction(me, &move);
            }
            Int(Nalith_mi_MoveAction) = move;
            SetAction(move);
            // The ladder code passes this same bit in the other argument, so this call undoes that
            // kind of change before she walks again.
            AI_EvalFunc_DYNFlagsSet_C(me, 0x40000000, 0);
            ChangeCurrentTrack(Nalith_C_Key_trk_Main);
            return EndFrame();
        }
        case 3003:
            if (Waits()) {
                SetAction(one ? 55 : 63);
                sub = 3005;
            } else {
                SetAction(one ? 56 : 64);
                sub = 3001;
            }
            break;
        case 3005:
            SetAction(one ? 45 : 46);
            sub = 3004;
            break;
        case 3004:
            if (Waits()) {
                // The state stays 3004, so the button is asked again each time the layer ends.
                SetAction(int32_t(uint32_t(Action()) | 0x80000000u));
            } else if (one) {
                SetAction(54);
                sub = 3003;
            } else {
                SetAction(57);
                sub = 3001;
            }
            break;
        case 3006:
            SetAction(one ? 61 : 62);
            sub = 3008;
            break;
        case 3008:
            if (Waits()) {
                SetAction(one ? 55 : 47);
                sub = 3007;
            } else {
                Fall(20, one ? 80 : 82, 0, 6);
                return EndFrame();
            }
            break;
        // Sets no action: it only lets the layer begun in 3008 end before 3009 starts answering on
        // every frame.
        case 3007: sub = 3009; break;
        case 3011:
            Fall(20, 82, 0, 10);
            return EndFrame();
        default: break;
    }
    return AI_C_CodeCompiledEnd;
}
