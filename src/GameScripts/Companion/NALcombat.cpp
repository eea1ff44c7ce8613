/*
 * Drives her fights from variables kept on the companion. Joining stores the state, the start time
 * and the aim offset, then installs the combat track. Each run of that track predicts an aim
 * point, advances the sub-state once the current action lets it, and then leans and turns her. The
 * firing loop goes from 5001 (start the clock) to 5002 (aim, then shoot) to 5003 (clean up) and
 * back to 5001, with 5005 as the waiting state. The combat target must be stored before joining,
 * because the aim offset is worked out from it.
 */
#include "GameScripts/Companion/NALcombat.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/Companion/NALaccess.h"
#include "GameScripts/Companion/NALface.h"
#include "GameScripts/Companion/NALfall.h"
#include "GameScripts/Companion/NALtransition.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"

using namespace nalith;

namespace {

constexpr float kQuarter = 0.785398f;        // 45 degrees
constexpr float kBehind = 1.832596f;         // 105 degrees
constexpr float kOnTarget = 0.174533f;       // 10 degrees
// The lean that gives a full channel weight of 1; steeper targets are clamped to it.
constexpr float kMaxLean = 1.047198f;        // 60 degrees
constexpr float kShotSpeedForAim = 40.0f;
constexpr int32_t kEffectsFamily = 2;
constexpr int32_t kLaunchId = 500;

float Frame() { return AI_EvalFunc_TIMEFrameGet_C(); }

bool Random50() { return AI_EvalFunc_MATHRandFloat_C(0.0f, 1.0f) < 0.5f; }

MATH_tdst_Vector Velocity(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector v{};
    AI_EvalFunc_DYNSpeedGet_C(o, &v);
    return v;
}

// The angle between two vectors (0 when either is null).
float Between(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    // Rounding can put the dot product of two unit vectors just above 1, where acos returns NaN,
    // so it is clamped.
    const MATH_tdst_Vector u = Normalised(a), w = Normalised(b);
    if (IsNull(u) || IsNull(w)) return 0.0f;
    return std::acos(std::clamp(Dot(u, w), -1.0f, 1.0f));
}

// Having no current order counts as priority 0, so the tests for more than 200 fail without one.
int32_t OrderPriority() {
    AI_Instance* order = CurrentOrder();
    return order ? aivars::Int(order, NalithOrder_mi_OrderPriority) : 0;
}

// Both conditions are read again at each decision point, so a change in either ends the fight at
// the next one she reaches.
bool MayGoOn() { return Int(Nalith_mi_CombatAllowed) != 0 && Int(Nalith_mi_TarvoFar) == 0; }

// The speed comes from the distance to the target itself, while the missile is oriented towards
// the predicted point plus the aim offset. Sub-state 5003 follows even when no missile could be
// created, so the fight does not stall here.
void Shoot(OBJ_tdst_GameObject* target, const MATH_tdst_Vector& aim) {
    OBJ_tdst_GameObject* me = Me();
    const MATH_tdst_Vector here = Position(me);
    const float d = Length(Sub(Position(target), here));
    const float s = Nalith_MissileSpeed(d);
    const MATH_tdst_Vector p = Add(aim, Vec(Nalith_mv_AimOffset));
    MATH_tdst_Vector v = Sub(p, Add(here, {0.0f, 0.0f, 1.5f}));
    const float length = Length(v);
    // A near aim point has its vector stretched to length 7: one of 3.5 is doubled. Only the
    // missile's orientation uses the result; the message carries the unstretched point p. A null
    // vector stays null and sets no orientation.
    if (length > 0.0f && length < 7.0f) v = Scale(v, 7.0f / length);
    OBJ_tdst_GameObject* hand = AI_EvalFunc_ANIBoneObjectGet_C(me, 2);
    if (hand) AI_EvalFunc_OBJStatusFlagsSet_C(hand, 0x200000u, 0);
    // Without a hand object the shot starts 1.5 above her position, the same height v is measured
    // from.
    const MATH_tdst_Vector from = hand ? Position(hand) : Add(here, {0.0f, 0.0f, 1.5f});
    OBJ_tdst_GameObject* missile = nullptr;
    if (OBJ_tdst_GameObject* model = MissileTemplate()) missile = AI_EvalFunc_OBJCreateCopy_C(model, &from, nullptr);
    if (missile) {
        if (!IsNull(v)) AI_EvalFunc_OBJSightBankingSet_C(missile, &v, &kUp);
        AI_Message m{};
        m.pst_Sender = me;
        m.pst_Object2 = target;
        // The launch speed travels as the first component of this vector; the missile gets it from
        // the message, not from a call here.
        m.st_Vector1 = {s, 25.0f, 15.0f};
        m.st_Vector2 = p;
        m.f_Value1 = 15.0f;
        m.f_Value2 = 0.2f;
        m.i_Id = kLaunchId;
        m.i_Param = 0;
        m.i_Type = 2;
        AI_EvalFunc_MSGSend_C(missile, &m);
        AI_EvalFunc_SNDEventPlay_C(missile, kEffectsFamily, ShotSound());
    }
    const int32_t aiming = Action();
    // Each aiming action has its shooting action ten higher: 112 gives 122. With any other action
    // playing, 120 is used.
    const int32_t shot = aiming >= 110 && aiming <= 113 ? aiming + 10 : 120;
    SetAction(shot);
    // These channel flags stay set through the shooting action; sub-state 5003 clears them on both
    // channels.
    AI_EvalFunc_ANIBlendChannelFlagsSet_C(me, 1, 1, 1);
    AI_EvalFunc_ANIBlendChannelFlagsSet_C(me, 2, 1, 1);
    Int(Nalith_mi_SubState) = 5003;
    Int(Nalith_mi_AimTurning) = 0;
}

// Sub-state 5002: aiming and, when it is time, the shot. False when the
// frame ends.
bool Aim(OBJ_tdst_GameObject* target, const MATH_tdst_Vector& aim) {
    // The aim has two parts, yaw and pitch against her sight, and the larger one picks the action.
    // The two channel weights then show how far she is off and how the smaller part leans.
    OBJ_tdst_GameObject* me = Me();
    if (!MayGoOn()) {
        Nalith_fn_LeaveCombat(me, 79);
        return false;
    }
    const MATH_tdst_Vector here = Position(me);
    const MATH_tdst_Vector sight = Sight(me);
    const MATH_tdst_Vector p = Add(aim, Vec(Nalith_mv_AimOffset));
    const MATH_tdst_Vector eye = Add(Add(here, Scale(sight, 5.0f)), {0.0f, 0.0f, 1.25f});
    MATH_tdst_Vector& aim_dir = Vec(Nalith_mv_AimDir);
    const MATH_tdst_Vector want = Sub(p, eye);
    // A null direction starts straight at the target; 5003 nulls it after a shot. Otherwise it
    // closes in at a rate of 10 per second: a 0.02 s frame passes 0.2, and the cap of 1 holds from
    // 0.1 s on.
    aim_dir = IsNull(aim_dir) ? want : TurnTowards(aim_dir, want, std::min(10.0f * Frame(), 1.0f));
    const MATH_tdst_Vector h = Horizontal(aim_dir);
    const float y = -AngleAboutZ(sight, h);
    const float Y = std::fabs(y);
    // Pitch has no sign here; the up flag carries it.
    const float P = Between(aim_dir, h);
    const bool up = aim_dir.z > 0.0f;
    const bool turning = Int(Nalith_mi_AimTurning) != 0;
    if (Y < kBehind) {
        float w1 = 0.0f, w2 = 0.0f;
        if (Y < P) {
            SetAction(up ? 110 : 111);
            const float w = std::min(P, kQuarter) / kQuarter;
            // The weights add up to w. With a pitch of 30 degrees and a yaw of 15 on the negative
            // side, w is 0.667 and first is 45/60 of it, so w1 is 0.5 and w2 is 0.167. With no yaw
            // the two are equal.
            const float first = P > 0.0f ? (P + Y) / (2.0f * P) * w : 0.0f;
            w1 = y < 0.0f ? first : w - first;
            w2 = y < 0.0f ? w - first : first;
        } else {
            SetAction(y < 0.0f ? 112 : 113);
            const float w = std::min(Y, kQuarter) / kQuarter;
            // The same split with the roles swapped. A yaw of 60 degrees and an upward pitch of 20
            // give w = 1, w1 = 0.667 and w2 = 0.333. Dead on target both angles are 0, and the
            // test on Y avoids a division by zero.
            const float first = Y > 0.0f ? (P + Y) / (2.0f * Y) * w : 0.0f;
            w1 = up ? first : w - first;
            w2 = up ? w - first : first;
        }
        AI_EvalFunc_ANIBlendWeightSet_C(me, 1, w1);
        AI_EvalFunc_ANIBlendWeightSet_C(me, 2, w2);
        // Past 45 degrees her feet must follow. The start sight and time are stored once, and step
        // 9 of the track carries out the turn, so a turn already running must not restart them.
        if (Y > kQuarter && !turning) {
            Int(Nalith_mi_AimTurning) = 1;
            Vec(Nalith_mv_Direction) = h;
            Vec(Nalith_mv_TurnFromSight) = Horizontal(sight);
            Float(Nalith_mf_AimTurnStart) = Now();
            AI_EvalFunc_ACTSecondaryActionSet_C(me, 124);
        }
    } else if (!turning) {
        // At 105 degrees or more there is no blend for the aim. She plays action 29 and stays in
        // 5002, so aiming is tried again when that action lets the track step.
        SetAction(29);
        return false;
    }
    // The variable is read again, not the local copy, because the turn may have started just
    // above. No shot leaves during a turn.
    if (Int(Nalith_mi_AimTurning)) return true;
    const bool at_player = target == Player();
    const float waited = Now() - Float(Nalith_mf_CombatStartTime);
    const float distance = Length(Sub(Position(target), here));
    // The clock runs from JoinCombat or from the last pass through 5001. Closer than 3 units, half
    // the wait is enough. A player target skips both this wait and the 10 degree test.
    const bool time = waited >= 5.5f || (distance < 3.0f && waited >= 2.75f);
    if (at_player || (Y < kOnTarget && time)) Shoot(target, aim);
    return true;
}

}  // namespace

float Nalith_MissileSpeed(float distance) {
    // A distance on a limit belongs to the farther band: exactly 3 gives 20 and exactly 20 gives
    // 60.
    if (distance < 3.0f) return 10.0f;
    if (distance < 10.0f) return 20.0f;
    if (distance < 20.0f) return 30.0f;
    return 60.0f;
}

void Nalith_fn_GetAimOffset(OBJ_tdst_GameObject* companion, MATH_tdst_Vector* out, OBJ_tdst_GameObject*) {
    AI_ProcedureContext context(companion);
    *out = {0.0f, 0.0f, 1.0f};
    // The default offset is already written, so the caller has a usable value even when this
    // returns early.
    if (!Mine()) return;
    // The combat target decides, as the model always asked of it.
    OBJ_tdst_GameObject* target = AI_MainActorObject(Ref(Nalith_mk_CombatTarget));
    if (target && ModelIs(target, Nalith_C_Model_LowTarget)) out->z = 0.5f;
}

void Nalith_fn_PredictInterceptPoint(OBJ_tdst_GameObject*, MATH_tdst_Vector* out, const MATH_tdst_Vector* shooter,
                                     const MATH_tdst_Vector* target, float speed, const MATH_tdst_Vector* velocity) {
    // Local copies keep the maths right if out points at one of the inputs.
    const MATH_tdst_Vector S = *shooter, T = *target, V = *velocity;
    *out = T;
    const float vv = Length(V);
    if (!(vv > 0.0f)) return;
    const MATH_tdst_Vector st = Sub(S, T);
    const float d = Length(st);
    const float c = d > 0.0f ? Dot(st, V) / (d * vv) : 0.0f;
    // Shot and target meet when |S - T - V t| = speed t, which squares to a t^2 + b t + d^2 = 0.
    // Example: a target 40 away, crossing at 10 against a shot of 40, gives a = -1500, b = 0 and t
    // = 1.033, so the result lies 10.33 ahead of T.
    const float a = vv * vv - speed * speed;
    const float b = -2.0f * vv * d * c;
    float t = -1.0f;
    if (a == 0.0f) {
        // One root of the linear equation b t + d^2 = 0.
        if (b < 0.0f) t = -(d * d) / b;
    } else {
        const float D = b * b - 4.0f * a * d * d;
        if (D < 0.0f) return;
        const float root = std::sqrt(D);
        // For a target slower than the shot a is negative and this is the positive root. For a
        // faster one it is the earlier of the two, and a negative D has already returned T.
        t = (-b - root) / (2.0f * a);
        if (!(t > 0.0f)) t = (root - b) / (2.0f * a);
    }
    // Catches negative and NaN times, and the infinite ones a tiny divisor can give.
    if (!(t > 0.0f) || !std::isfinite(t)) return;
    *out = Add(T, Scale(V, t));
}

void Nalith_fn_JoinCombat(OBJ_tdst_GameObject* companion, int32_t action) {
    AI_ProcedureContext context(companion);
    if (!Mine()) return;
    OBJ_tdst_GameObject* me = Me();
    SetAction(action);
    Int(Nalith_mi_State) = 5;
    Float(Nalith_mf_CombatStartTime) = Now();
    Float(Nalith_mf_AimPitch) = 0.0f;
    MATH_tdst_Vector offset{};
    Nalith_fn_GetAimOffset(me, &offset, AI_pst_LiveObject(Ref(Nalith_mk_CombatTarget)));
    Vec(Nalith_mv_AimOffset) = offset;
    // Action 28 starts at the clock and 79 at waiting; any other action keeps the sub-state as it
    // was.
    if (action == 28) Int(Nalith_mi_SubState) = 5001;
    if (action == 79) Int(Nalith_mi_SubState) = 5005;
    if (GameStateInt(GameState_mi_ActorDirectorPresent) != 0) {
        int32_t added = 0;
        if (OBJ_tdst_GameObject* director = Director()) ActorDirector_fn_bAddActor(director, &added, 2, me);
        // A refused registration is only reported; the fight starts all the same.
        if (!added) AI_DiagError("Unable to join combat");
    }
    SetTrack(2, Nalith_C_Key_trk_Combat);
}

void Nalith_fn_LeaveCombat(OBJ_tdst_GameObject* companion, int32_t action) {
    AI_ProcedureContext context(companion);
    if (!Mine()) return;
    OBJ_tdst_GameObject* me = Me();
    // The target is dropped before the walk resumes, so a later fight needs a new one stored
    // before joining.
    Ref(Nalith_mk_CombatTarget) = 0;
    if (GameStateInt(GameState_mi_ActorDirectorPresent) != 0) {
        if (OBJ_tdst_GameObject* director = Director()) ActorDirector_fn_RemoveActor(director, 2, me);
    }
    Nalith_fn_BackToWalk(me, action);
}

int32_t Nalith_trk_Combat() {
    if (!Mine()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* me = Me();
    const float dt = Frame();
    // 1. Her face, now and then.
    if (AI_EvalFunc_AIFrameSlot11_C(me) && AI_EvalFunc_AIFrameSlot5_C(me))
        Nalith_fn_SetFaceAction(me, Random50() ? 9 : 10);
    // 2. Ground gone from under her near the player.
    OBJ_tdst_GameObject* player = Player();
    const MATH_tdst_Vector here = Position(me);
    if (player) {
        const MATH_tdst_Vector to_player = Sub(Position(player), here);
        // 225 is 15 squared: the ground is tested only within 15 units of the player, and only on
        // frames both frame calls accept.
        if (Dot(to_player, to_player) < 225.0f && AI_EvalFunc_AIFrameSlot11_C(me) && AI_EvalFunc_AIFrameParity_C(me)) {
            int32_t no_ground = 0;
            Nalith_fn_bHasNoGroundBelow(me, &no_ground);
            if (no_ground) {
                Nalith_fn_StartJumpOrFall(me, 20, 0, 0, -1, 0, 0);
                return EndFrame();
            }
        }
    }
    // 3.
    Float(Nalith_mf_AlertTime) = 1.0f;
    // 4. The aim point.
    OBJ_tdst_GameObject* target = AI_MainActorObject(Ref(Nalith_mk_CombatTarget));
    // She can be stored as her own target. That counts as a target but not a real one, so she
    // neither predicts nor aims at it.
    const bool real_target = target && target != me;
    MATH_tdst_Vector aim = Scale(Vec(Nalith_mv_Sight), 10.0f);
    if (real_target) {
        const MATH_tdst_Vector t = Position(target), v = Velocity(target);
        Nalith_fn_PredictInterceptPoint(me, &aim, &Vec(Nalith_mv_Position), &t, kShotSpeedForAim, &v);
    }
    Vec(Nalith_mv_Direction) = target ? Normalised(Horizontal(Sub(Position(target), here))) : kNull;
    MoveMarker(aim);
    // 5. The steps of the fight, between actions.
    int32_t& sub = Int(Nalith_mi_SubState);
    // The sub-state waits while the current action holds flag 1 and its layer has not ended;
    // leaning and facing below still run.
    const bool busy = AI_EvalFunc_ACTItemFlagsTest_C(me, 1) && !LayerEnded();
    if (!busy) {
        switch (sub) {
            case 5002:
                if (!real_target) {
                    SetAction(79);
                    sub = 5005;
                    return EndFrame();
                }
                if (!Aim(target, aim)) return EndFrame();
                break;
            case 5001:
                // Restarts the wait for the next shot.
                Float(Nalith_mf_CombatStartTime) = Now();
                // A player target is given up here, which sends her to 5005 without one.
                if (target && target == player) {
                    Ref(Nalith_mk_CombatTarget) = 0;
                    target = nullptr;
                }
                if (target) {
                    sub = 5002;
                    SetAction(Random50() ? 31 : 83);
                } else {
                    SetAction(79);
                    sub = 5005;
                    return EndFrame();
                }
                break;
            case 5003:
                AI_EvalFunc_ANIBlendChannelFlagsSet_C(me, 1, 0, 0);
                AI_EvalFunc_ANIBlendChannelFlagsSet_C(me, 2, 0, 0);
                // Makes the next aim start straight at its target rather than swing over from the
                // old direction.
                Vec(Nalith_mv_AimDir) = kNull;
                sub = 5001;
                if (MayGoOn()) {
                    if (OrderPriority() > 200) Nalith_fn_LeaveCombat(me, 79);
                    Int(Nalith_mi_AimTurning) = 0;
                } else {
                    Nalith_fn_LeaveCombat(me, 79);
                }
                return EndFrame();
            case 5005:
                if (!MayGoOn()) {
                    Nalith_fn_LeaveCombat(me, 2);
                    return EndFrame();
                }
                if (!target || OrderPriority() > 200) {
                    float& last = Float(Nalith_mf_LastPlayerEventTime);
                    // With no target, or an order above 200, she stays until 3 seconds after the
                    // stored time: with 10 stored she waits at 12 and leaves at 13. A value of -1
                    // means no time is stored, so she leaves at once.
                    if (last == -1.0f || Now() - last >= 3.0f) {
                        Nalith_fn_LeaveCombat(me, 2);
                        last = -1.0f;
                        return EndFrame();
                    }
                }
                if (real_target && !CinematicRunning()) {
                    // This path skips 5001 and leaves the clock alone, so time spent waiting
                    // counts towards the next shot.
                    SetAction(28);
                    sub = 5002;
                } else {
                    SetAction(104);
                    return EndFrame();
                }
                break;
            case 5006:
                SetAction(79);
                sub = 5005;
                break;
            default: break;
        }
    }
    // 7. Leaning towards a target above or below while she waits.
    const bool turning = Int(Nalith_mi_AimTurning) != 0;
    // In 5002 and 5003 the channel weights belong to the aim and the shot, so the lean must not
    // write them.
    if (AI_EvalFunc_ANIBlendChannelIsSet_C(me, 1) && !turning && sub != 5002 && sub != 5003 && real_target) {
        const MATH_tdst_Vector v =
            Sub(Add(Position(target), Vec(Nalith_mv_AimOffset)), Add(Position(me), {0.0f, 0.0f, 1.5f}));
        // A target exactly overhead has a null horizontal part, which gives an angle of 0 and no
        // lean.
        float a = Between(v, Horizontal(v));
        if (v.z < 0.0f) a = -a;
        a = std::clamp(a, -kMaxLean, kMaxLean);
        float& pitch = Float(Nalith_mf_AimPitch);
        // The pitch runs from -1 to 1. A target 30 degrees up sets a goal of 0.5; from 0, a 0.02 s
        // frame closes 0.2 of the gap and gives 0.1.
        pitch += (a / kMaxLean - pitch) * std::min(10.0f * dt, 1.0f);
        AI_EvalFunc_ANIBlendWeightSet_C(me, 1, pitch > 0.0f ? pitch : 0.0f);
        AI_EvalFunc_ANIBlendWeightSet_C(me, 2, pitch < 0.0f ? -pitch : 0.0f);
    }
    // 8. Facing the target.
    const MATH_tdst_Vector direction =
        target ? Normalised(Horizontal(Sub(Position(target), Position(me)))) : kNull;
    Vec(Nalith_mv_Direction) = direction;
    // An action with flag 2 keeps her sight as it is, and without a target there is nothing to
    // face.
    if (!AI_EvalFunc_ACTItemFlagsTest_C(me, 2) && !IsNull(direction)) {
        const MATH_tdst_Vector sight = TurnTowards(Vec(Nalith_mv_Sight), direction, std::min(10.0f * dt, 1.0f));
        Vec(Nalith_mv_Sight) = sight;
        SetSightBanking(sight, kUp);
    }
    // 9. The turn of her feet.
    if (Int(Nalith_mi_AimTurning)) {
        // The turn takes 0.533 s and is worked out from the stored start sight, so its pace does
        // not depend on the frame rate. It runs after step 8, so its sight is the one that stands
        // for the frame.
        const float t = (Now() - Float(Nalith_mf_AimTurnStart)) / 0.533f;
        if (t > 1.0f && !IsNull(direction)) {
            SetSightBanking(direction, kUp);
            Int(Nalith_mi_AimTurning) = 0;
        } else if (!IsNull(direction)) {
            SetSightBanking(TurnTowards(Vec(Nalith_mv_TurnFromSight), direction, std::clamp(t, 0.0f, 1.0f)), kUp);
        }
    }
    return AI_C_CodeCompiledEnd;
}
