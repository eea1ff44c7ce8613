/*
 * Each frame the main track runs a fixed chain of stages: it checks for ground and ladders, works
 * out whether she waits, has arrived or has a path to follow, then picks a move action and fits
 * speed, sight and face to it. A stage that hands her over to a fall, a ladder, an interaction or
 * a climb ends the frame at once, so the later stages do not act on her as well. The stages pass
 * their results on through mi_MoveAction, the Following and Arrived flags and mi_PathStep, where
 * -1 means that she has no path.
 */
#include "GameScripts/Companion/NALmain.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/Companion/NALaccess.h"
#include "GameScripts/Companion/NALclimb.h"
#include "GameScripts/Companion/NALcombat.h"
#include "GameScripts/Companion/NALfall.h"
#include "GameScripts/Companion/NALpath.h"
#include "GameScripts/Companion/NALtransition.h"
#include "GameScripts/Companion/NALface.h"
#include "GameScripts/Companion/NALinteraction.h"
#include "GameScripts/Companion/NALreactions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ino.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"

using namespace nalith;

namespace {

constexpr float kPi = 3.141593f;

// Actions 1 and 3 are the plain idle and walk, 2 and 4 the pair used while mf_AlertTime is above
// 0. The timer is read at each call, so a value set earlier in the same frame already decides the
// choice.
int32_t IdleAction() { return Float(Nalith_mf_AlertTime) > 0.0f ? 2 : 1; }
int32_t WalkAction() { return Float(Nalith_mf_AlertTime) > 0.0f ? 4 : 3; }
bool IsFidget(int32_t a) { return (a >= 91 && a <= 94) || a == 105; }
bool IsLookTurn(int32_t a) { return a == 102 || a == 103 || a == 107 || a == 108; }
bool Following() { return (Int(Nalith_mi_Flags) & Nalith_C_Flag_Following) != 0; }

// Casts from 0.75 above her position along the horizontal offset to the target, so a difference in
// height does not tilt the ray. A target straight above or below her leaves a null offset, and the
// result is then nullptr without a cast.
OBJ_tdst_GameObject* HorizontalRay(const MATH_tdst_Vector& to) {
    const MATH_tdst_Vector from = Add(Vec(Nalith_mv_Position), {0.0f, 0.0f, 0.75f});
    const MATH_tdst_Vector ray = Horizontal(Sub(to, Vec(Nalith_mv_Position)));
    if (IsNull(ray)) return nullptr;
    return AI_EvalFunc_COLRayCast_C(Me(), &from, &ray, -1, 0, 0, 1);
}

void PlanTo(OBJ_tdst_GameObject* o) {
    if (!o) return;
    const MATH_tdst_Vector p = Position(o);
    Nalith_fn_PlanPathTo(Me(), &p);
}

// Spoken at most once per long run. The said flag is set even when the voice queue is busy, so a
// remark that finds no room is dropped and not saved for later. The main track clears the flag
// when her path ends or she slows to a walk.
void FarRemark(float d, float h) {
    int32_t just = 0;
    Nalith_fn_bIsJustStarted(Me(), &just);
    if (!Following() || !(d > 20.0f) || Int(Nalith_mi_FarRemarkSaid) || !(h < 2.0f) || just) return;
    if (AI_EvalFunc_SNDVoiceQueueIsEmpty_C()) Say(6, 0, 0.0f, 1.5f);
    Int(Nalith_mi_FarRemarkSaid) = 1;
}

}  // namespace

// For example, z = 1 at angle 0.9 gives asin 1.120 over acos 0.451, a ratio of 2.48, and so about
// 0.40. At an angle of 1 or more the function returns before acos reaches 0 and the ratio stops
// being finite. A NaN angle fails the first test and gives z back unchanged.
float Nalith_LookDirZ(float z, float angle) {
    if (!(angle > 0.785398f)) return z;
    const float a = std::clamp(angle, -1.0f, 1.0f);
    if (a >= 1.0f) return 0.0f;
    const float ratio = std::asin(a) / std::acos(a);
    return ratio != 0.0f ? z / ratio : z;
}

void Nalith_fn_iGetIdleAction(OBJ_tdst_GameObject* companion, int32_t* out) {
    AI_ProcedureContext context(companion);
    *out = Mine() ? IdleAction() : 1;
}
void Nalith_fn_iGetWalkAction(OBJ_tdst_GameObject* companion, int32_t* out) {
    AI_ProcedureContext context(companion);
    *out = Mine() ? WalkAction() : 3;
}
void Nalith_fn_bIsIdle(OBJ_tdst_GameObject* companion, int32_t* out) {
    const int32_t a = AI_EvalFunc_ACTCurrentActionGet_C(companion);
    *out = a == 1 || a == 2 ? 1 : 0;
}
void Nalith_fn_bIsWalking(OBJ_tdst_GameObject* companion, int32_t* out) {
    const int32_t a = AI_EvalFunc_ACTCurrentActionGet_C(companion);
    *out = a == 3 || a == 4 ? 1 : 0;
}
void Nalith_fn_bIsFidgetAction(OBJ_tdst_GameObject*, int32_t* out, int32_t action) { *out = IsFidget(action) ? 1 : 0; }

// Gives -1 for no fidget. While one plays it is returned again each time, so the caller keeps it
// as the move action. Once its layer has ended the answer is -1 and the idle takes over.
void Nalith_fn_iChooseFidget(OBJ_tdst_GameObject* companion, int32_t* out) {
    AI_ProcedureContext context(companion);
    *out = -1;
    if (!Mine()) return;
    const int32_t a = Action();
    if (IsFidget(a)) {
        *out = LayerEnded() ? -1 : a;
        return;
    }
    // The five fidgets share the range in equal fifths, so r = 0.5 gives 93. Resetting the idle
    // time here means another 20 must build up before the next one.
    if (Float(Nalith_mf_IdleTime) > 20.0f) {
        const float r = AI_EvalFunc_MATHRandFloat_C(0.0f, 1.0f);
        *out = r < 0.2f ? 91 : r < 0.4f ? 92 : r < 0.6f ? 93 : r < 0.8f ? 94 : 105;
        Float(Nalith_mf_IdleTime) = 0.0f;
    }
}

void Nalith_fn_bIsJustStarted(OBJ_tdst_GameObject* companion, int32_t* out) {
    AI_ProcedureContext context(companion);
    *out = Mine() && Now() - Float(Nalith_mf_StartTime) < 5.0f ? 1 : 0;
}

// Gives the object that the ray towards her destination hits, or nullptr when she has no path, no
// live destination or a clear line.
void Nalith_fn_oRayToDestination(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject** out) {
    AI_ProcedureContext context(companion);
    *out = nullptr;
    if (!Mine() || Int(Nalith_mi_PathStep) == -1) return;
    if (OBJ_tdst_GameObject* d = AI_pst_LiveObject(Ref(Nalith_mk_Destination))) *out = HorizontalRay(Position(d));
}

void Nalith_fn_oRayToStep(OBJ_tdst_GameObject* companion, OBJ_tdst_GameObject** out) {
    AI_ProcedureContext context(companion);
    *out = nullptr;
    // A path step of -1 and one past the path array are both refused here, before PathPoint
    // indexes with it.
    const int32_t s = Mine() ? Int(Nalith_mi_PathStep) : -1;
    if (s < 0 || s >= Nalith_C_PathSize) return;
    *out = HorizontalRay(PathPoint(s));
}

int32_t Nalith_trk_Main() {
    if (!Mine()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    // 1. Her weapon stays hidden on foot.
    SetBoneObjectFlags(2, true);
    if (OBJ_tdst_GameObject* missile = MissileTemplate()) AI_EvalFunc_OBJStatusFlagsSet_C(missile, 0x200000u, 0);
    // 2.
    if (Int(Nalith_mi_SkipFrame)) {
        // The request is cleared before leaving, so it costs her one frame only. The weapon was
        // hidden above and stays so even in a skipped frame.
        Int(Nalith_mi_SkipFrame) = 0;
        return EndFrame();
    }
    // 3.
    if (!(AI_EvalFunc_DYNFlagsGet_C(me) & 0x40000000)) AI_DiagTrace(Nalith_C_Key_trk_Main, "");
    MATH_tdst_Vector vector{};
    AI_EvalFunc_DYNScriptVectorGet_C(me, &vector);
    const MATH_tdst_Vector down{0.0f, 0.0f, -1.0f};
    // The vector must point straight down while she is on foot. It starts as null, so it is also
    // rewritten if the getter leaves it untouched.
    if (!Equal(vector, down)) {
        AI_DiagTrace(Nalith_C_Key_trk_Main, "");
        AI_EvalFunc_DYNScriptVectorSet_C(me, &down);
    }
    // 4. Falling.
    int32_t action = Action();
    // The ground is tested only when she moves, follows or has an interaction. Standing idle with
    // none of these, she is not made to fall from here.
    const bool moving = action == 5 || action == 3 || action == 4 || action == 95;
    if (moving || Following() || Ref(Nalith_mk_Interaction) != 0) {
        int32_t no_ground = 0;
        Nalith_fn_bHasNoGroundBelow(me, &no_ground);
        if (no_ground) {
            Nalith_fn_StartJumpOrFall(me, 20, 0, 0, -1, 0, 0);
            return EndFrame();
        }
    }
    // 5. A ladder on her path.
    if (Int(Nalith_mi_LadderOnPath)) {
        int32_t started = 0;
        Nalith_fn_bUseLadder(me, &started);
        if (started) return EndFrame();
    }
    // 6. Her task.
    bool held = false;
    // From here on, held means that this stage has already chosen her action, and stage 7 must not
    // replace it.
    const float frame = Float(Nalith_mf_FrameTime);
    AI_Instance* order = CurrentOrder();
    int32_t& flags = Int(Nalith_mi_Flags);
    // A wait comes before both arrival and path. With a wait of 0.05 and frames of 0.033 the time
    // goes to 0.017 and then -0.016, so she is held for two frames and takes up her task in the
    // third.
    if (order && aivars::Float(order, NalithOrder_mf_WaitTime) > 0.0f) {
        Int(Nalith_mi_MoveAction) = IdleAction();
        SetAction(IdleAction());
        aivars::Float(order, NalithOrder_mf_WaitTime) -= frame;
        held = true;
    } else if (flags & Nalith_C_Flag_Arrived) {
        // A halt is used up in one frame and the order's timer does not run in it. For an order of
        // type 0 the parameter is the time to stay after arriving, and exactly -1 means no time
        // limit. Once it is below 0 the order is marked done and the time is no longer reduced.
        if (Int(Nalith_mi_Halted) == 1) {
            Int(Nalith_mi_Halted) = 0;
        } else if (order && aivars::Int(order, NalithOrder_mi_OrderType) == 0 &&
                   aivars::Float(order, NalithOrder_mf_OrderParam) != -1.0f) {
            float& hold = aivars::Float(order, NalithOrder_mf_OrderParam);
            if (hold < 0.0f) {
                aivars::Int(order, NalithOrder_mi_Done) = 1;
            } else {
                hold -= frame;
            }
        }
        int32_t started = 0;
        Nalith_fn_bStartInteraction(me, &started);
        if (started) return EndFrame();
        Nalith_fn_bUseLadder(me, &started);
        if (started) return EndFrame();
        OBJ_tdst_GameObject* destination = AI_pst_LiveObject(Ref(Nalith_mk_Destination));
        if (Following() && destination) {
            // The factor 1.5 leaves slack between arriving and setting off again: with an arrival
            // distance of 1.0 she stays until the two cell centres are more than 1.5 apart.
            // Without it, small movements of the destination would keep starting new paths.
            const MATH_tdst_Vector a = CellCentre(Vec(Nalith_mv_Position));
            const MATH_tdst_Vector b = CellCentre(Position(destination));
            if (Length(Sub(a, b)) > 1.5f * Float(Nalith_mf_ArrivalDistance)) {
                flags |= Nalith_C_Flag_Following;
                flags &= ~Nalith_C_Flag_Arrived;
                Float(Nalith_mf_ArrivalDistance) = 1.0f;
                Ref(Nalith_mk_Interaction) = 0;
                PlanTo(destination);
            }
        }
    } else if (Int(Nalith_mi_PathStep) == -1) {
        OBJ_tdst_GameObject* destination = AI_pst_LiveObject(Ref(Nalith_mk_Destination));
        // A new path is planned only in frames where both frame slots allow it, so without a path
        // she may stand for some frames first. The first step is taken in the same frame as the
        // plan.
        if (AI_EvalFunc_AIFrameSlot11_C(me) && AI_EvalFunc_AIFrameSlot5_C(me) && destination) {
            PlanTo(destination);
            Nalith_fn_FollowPathStep(me, 0);
        }
    } else {
        Nalith_fn_FollowPathStep(me, 0);
        if (Ref(Nalith_mk_Interaction) != 0) {
            // On the way to an interaction she stops if a blocker stands before the next step and
            // the line to the destination is obstructed too. A look turn that is still playing is
            // left to finish.
            OBJ_tdst_GameObject* step_hit = nullptr;
            OBJ_tdst_GameObject* destination_hit = nullptr;
            Nalith_fn_oRayToStep(me, &step_hit);
            Nalith_fn_oRayToDestination(me, &destination_hit);
            if (step_hit && ModelIs(step_hit, Nalith_C_Model_Blocker) && destination_hit) {
                Nalith_fn_FollowPathStep(me, 1);
                Int(Nalith_mi_MoveAction) = IdleAction();
                if (!(IsLookTurn(Action()) && !LayerEnded())) SetAction(IdleAction());
                held = true;
            }
        }
        int32_t jumped = 0;
        Nalith_fn_bJumpGap(me, &jumped);
        if (jumped) return EndFrame();
    }
    // 7. The move action.
    action = Action();
    const bool free_item = !AI_EvalFunc_ACTItemFlagsTest_C(me, 1) || LayerEnded();
    if ((free_item || IsFidget(action) || action == 89 || action == 104) && !held) {
        int32_t& move = Int(Nalith_mi_MoveAction);
        if (Int(Nalith_mi_PathStep) == -1) {
            move = IdleAction();
            Int(Nalith_mi_FarRemarkSaid) = 0;
            if (move == 1) Nalith_fn_UpdatePlayerProximity(me);
            int32_t fidget = -1;
            Nalith_fn_iChooseFidget(me, &fidget);
            if (fidget != -1 && Int(Nalith_mi_NoClimbSpot) == 0) move = fidget;
        } else if (Dot(Vec(Nalith_mv_Sight), Vec(Nalith_mv_Direction)) < -0.707107f) {
            // The way ahead lies more than 135 degrees from her sight, as the cosine of 135
            // degrees is -0.707107. Here move still holds last frame's choice: standing or walking
            // she first plays a turn, 7 when alert and 6 otherwise, but a runner carries on
            // without one.
            if (move == 2 || move == 4) {
                SetAction(7);
                return EndFrame();
            }
            if (move == 5) {
                Float(Nalith_mf_AlertTime) = 1.0f;
            } else {
                SetAction(6);
                return EndFrame();
            }
        } else {
            // This length decides between walking and running around a limit of 6. At exactly 6
            // neither test below holds, so a runner goes on running and a walker goes on walking.
            const float d = Length(Sub(Vec(Nalith_mv_PathStart), PathPoint(0)));
            OBJ_tdst_GameObject* player = Player();
            const float h = player ? std::fabs(Position(player).z - Vec(Nalith_mv_Position).z) : 0.0f;
            if (move == 5) {
                FarRemark(d, h);
                Float(Nalith_mf_AlertTime) = 1.0f;
                if (d < 6.0f) {
                    // An order of type 0 that does not ask for a walk at the end keeps her running
                    // right up to it. Without an order she slows down, and since the alert time
                    // was just set to 1, WalkAction gives the alert walk, 4.
                    const bool keep_running = order && aivars::Int(order, NalithOrder_mi_OrderType) == 0 &&
                                              aivars::Int(order, NalithOrder_mi_WalkAtEnd) == 0;
                    if (keep_running) {
                        SetAction(5);
                    } else {
                        move = WalkAction();
                        Int(Nalith_mi_FarRemarkSaid) = 0;
                    }
                }
            } else if (d > 6.0f) {
                move = 5;
                Float(Nalith_mf_AlertTime) = 1.0f;
                FarRemark(d, h);
            } else {
                move = WalkAction();
                Int(Nalith_mi_FarRemarkSaid) = 0;
            }
        }
        // A step aside that is still playing is not cut off. The chosen move stays in
        // mi_MoveAction for the next frame.
        if (!(Action() == 95 && !LayerEnded())) SetAction(move);
    }
    // 8. Run speed.
    action = Action();
    // Following at a run, she speeds up from 15 to 20 at 5 per second, which takes one second. A
    // slow order or a ladder puts her back to 15, and so does any frame in which she is not
    // running to follow, so the next run builds up again.
    float& frequency = Float(Nalith_mf_RunFrequency);
    if (action == 5 && Following()) {
        int32_t ladder_step = 0;
        Nalith_fn_bIsLadderStep(me, &ladder_step);
        const bool slowly = order && aivars::Int(order, NalithOrder_mi_RunSlowly) == 1;
        if (slowly || ladder_step || Int(Nalith_mi_LadderOnPath)) {
            frequency = 15.0f;
        } else {
            frequency = std::min(frequency + 5.0f * frame, 20.0f);
        }
        AI_EvalFunc_ANILayerFrequencySet_C(me, 0, frequency);
    } else {
        frequency = 15.0f;
    }
    // 9. Looking at the player.
    const int32_t move = Int(Nalith_mi_MoveAction);
    OBJ_tdst_GameObject* player = Player();
    if ((move == 1 || move == 2) && Int(Nalith_mi_NoClimbSpot) == 0 && !IsLookTurn(action) && action != 95 &&
        action != 89 && (Int(Nalith_mi_PathStep) == -1 || held) && player) {
        const MATH_tdst_Vector v = Normalised(Sub(Position(player), Position(me)));
        const MATH_tdst_Vector j = Normalised(Horizontal(v));
        const MATH_tdst_Vector sight = Sight(me);
        // Both vectors lie close to level here, and beyond 1.308997, which is 75 degrees, she
        // turns her body and not just her look. The clamp keeps rounding from pushing the dot
        // product outside the range of acos.
        const float angle = std::acos(std::clamp(Dot(Normalised(sight), j), -1.0f, 1.0f));
        if (!IsNull(j) && angle > 1.308997f) {
            // With her sight along +y and the player towards -x the cross product has z = -1,
            // which is left. A player at 90 degrees then gives a blend weight of 0.5, and one
            // right behind her gives 1.
            const bool left = Cross(j, sight).z < 0.0f;
            SetAction(move == 1 ? (left ? 102 : 103) : (left ? 107 : 108));
            AI_EvalFunc_ANIBlendReset_C(me);
            AI_EvalFunc_ANIBlendWeightSet_C(me, 1, std::min(angle / kPi, 1.0f));
            AI_EvalFunc_ANIPoseRefresh_C(me);
        }
        // This vector keeps her own heading and takes only the height from the player, lowered by
        // 0.25, so the angle measures the change in pitch alone.
        const MATH_tdst_Vector look{sight.x, sight.y, v.z - 0.25f};
        const float look_angle = std::acos(std::clamp(Dot(Normalised(sight), Normalised(look)), -1.0f, 1.0f));
        Vec(Nalith_mv_LookDir) = {j.x, j.y, Nalith_LookDirZ(v.z - 0.25f, look_angle)};
    }
    // 10. Turning towards where she walks.
    action = Action();
    if (Int(Nalith_mi_NoClimbSpot) || (!AI_EvalFunc_ACTItemFlagsTest_C(me, 2) && action != 1 && action != 2)) {
        // The rate times the frame time is the share of the turn made now. At a frame of 0.04 a
        // walk gives 0.1 and a run 0.4, doubled to 0.2 and 0.8 below path step 3. The limit of 1
        // keeps a long frame from turning her past the direction.
        float rate = action >= 1 && action <= 4 ? 2.5f : 10.0f;
        if (Int(Nalith_mi_PathStep) < 3) rate *= 2.0f;
        const MATH_tdst_Vector direction = Vec(Nalith_mv_Direction);
        if (!IsNull(direction)) {
            const MATH_tdst_Vector sight = TurnTowards(Vec(Nalith_mv_Sight), direction, std::min(rate * frame, 1.0f));
            Vec(Nalith_mv_Sight) = sight;
            SetSightBanking(sight, kUp);
        }
    }
    // 11.
    int32_t started = 0;
    Nalith_fn_bDescendLedge(me, &started);
    if (started) return EndFrame();
    Nalith_fn_bClimbObstacle(me, &started, 0x101);
    if (started) return EndFrame();
    // 12. The step-aside turn.
    if (Action() == 95 && Int(Nalith_mi_Turning)) {
        // The turn runs from the sight stored at its start and takes 0.333 s, so t is 0.5 after
        // about 0.167 s. Once t passes 1 the sight is set to the exact direction, which removes
        // any remainder, and the turn is closed.
        const float t = (Now() - Float(Nalith_mf_TurnStart)) / 0.333f;
        const MATH_tdst_Vector direction = Vec(Nalith_mv_Direction);
        const MATH_tdst_Vector from = Vec(Nalith_mv_TurnFromSight);
        if (t > 1.0f && !IsNull(direction)) {
            SetSightBanking(direction, kUp);
            Int(Nalith_mi_Turning) = 0;
        } else if (!IsNull(direction) && !IsNull(from)) {
            SetSightBanking(TurnTowards(from, direction, std::clamp(t, 0.0f, 1.0f)), kUp);
        }
    }
    // 13. Face.
    action = Action();
    Nalith_fn_SetFaceAction(me, action == 5 ? 9 : action == 4 ? 10 : 0);
    // 14. Joining a fight.
    if (Int(Nalith_mi_WaitForButton) && !AI_EvalFunc_INOButtonDown_C(0, 5)) return AI_C_CodeCompiledEnd;
    if (order && aivars::Int(order, NalithOrder_mi_OrderPriority) > 199) return AI_C_CodeCompiledEnd;
    if (Int(Nalith_mi_Halted) || !Int(Nalith_mi_CombatAllowed) || Int(Nalith_mi_TarvoFar) ||
        !Ref(Nalith_mk_CombatTarget))
        return AI_C_CodeCompiledEnd;
    Nalith_fn_JoinCombat(me, 79);
    return AI_C_CodeCompiledEnd;
}
