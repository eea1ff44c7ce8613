// The DrellBird's tracks: set-up and registration, the per-frame upkeep,
// the messages, perching, patrol, chase, approach, charge, strike, close
// attack, and the short tracks that end hurts, attacks, stuns and deaths.

#include <algorithm>
#include <cmath>

#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Director/ActorDirectorAttacks.h"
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
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mtl.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_net.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"
#include "Platform/Kernel/VirtualMemory.h"

using namespace drellbird;

namespace {

constexpr int32_t kEnd = AI_C_CodeCompiledEnd;
constexpr MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};

float Distance(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return Length(Sub(a, b)); }

// Sight and banking together, only when neither is null.
void Orient(OBJ_tdst_GameObject* me, const MATH_tdst_Vector& sight, const MATH_tdst_Vector& banking) {
    // Bank, Normalised and SightTowardPlayer can return a null vector, which holds no direction;
    // the bird then keeps its orientation for the frame.
    if (IsNull(sight) || IsNull(banking)) return;
    AI_EvalFunc_OBJSightBankingSet_C(me, &sight, &banking);
}

void SetSpeed(OBJ_tdst_GameObject* me, const MATH_tdst_Vector& v) { AI_EvalFunc_DYNSpeedSet_C(me, &v); }

// mv_Velocity steered toward mv_Target, the previous one kept.
void Steer() {
    // The old velocity must be kept before the new one is written, because Bank takes its angle
    // from the difference between the two.
    Vec(DrellBird_mv_PreviousVelocity) = Vec(DrellBird_mv_Velocity);
    MATH_tdst_Vector v{};
    DrellBird_fn_vSteer(Me(), &v, &Vec(DrellBird_mv_Target), &Vec(DrellBird_mv_Velocity));
    Vec(DrellBird_mv_Velocity) = v;
}

MATH_tdst_Vector AttackPoint() {
    MATH_tdst_Vector p{};
    DrellBird_fn_vGetAttackPoint(Me(), &p);
    return p;
}

// `since` is the offset of a time variable in the bird's block, not a time. The moment exactly
// `seconds` later already counts as elapsed.
bool Elapsed(int32_t since, float seconds) { return Now() - Float(since) >= seconds; }

void RestartIdle() {
    Float(DrellBird_mf_IdleStartTime) = Now();
    Float(DrellBird_mf_IdleDuration) = AI_EvalFunc_MATHRandFloat_C(2.0f, 4.0f);
}

// The hit count is not used here; the call is made for what the check itself does.
void WeaponCheck(OBJ_tdst_GameObject* me) {
    int32_t hits = 0;
    DrellBird_fn_CheckForWeaponCollision(me, &hits);
}

// The variables of another bird (null for an object that is no bird).
AI_Instance* BirdVars(OBJ_tdst_GameObject* o) {
    AI_Instance* instance = o ? AI_pst_GetInstance(o) : nullptr;
    return RunsModel(o, kBirdModel) && AI_b_InstanceHasBlock(instance, DrellBird_C_VarBufferSize) ? instance
                                                                                                  : nullptr;
}

}  // namespace

// ------------------------------------------------------------------ set-up and registration
int32_t DrellBird_trk_Init() {
    if (!Enter()) return kEnd;
    OBJ_tdst_GameObject* me = Me();
    AI_EvalFunc_COLZDEValueSet_C(me, 2, 2);
    AI_EvalFunc_OBJCustomBitsSet_C(me, 2, 0);
    // Bone 3 is also the bone that LeaveRemains looks up on the copy when it passes the effects
    // on.
    OBJ_tdst_GameObject* pelvis = AI_EvalFunc_ANIBoneObjectGet_C(me, 3);
    Ref(DrellBird_mo_Pelvis) = RefOf(pelvis);
    Ref(DrellBird_mo_Bone30) = RefOf(AI_EvalFunc_ANIBoneObjectGet_C(me, 30));
    if (pelvis) {
        // Its wound effects are its own, not those of every bird.
        AI_EvalFunc_OBJVisualCopy_C(pelvis);
    } else {
        AI_DiagError("DrellBird->trk_Init : no Pelvis bone object");
    }
    // Repulse takes the effect object from this variable and not from the key cache.
    Ref(DrellBird_mo_ParryEffect) = RefOf(CachedObject(kParryEffect));
    const MATH_tdst_Vector centre{0.0f, -0.5f, 0.0f};
    AI_EvalFunc_COLZDECenterSet_C(me, 3, &centre);
    DrellBird_fn_SetupPelvisEffects(me);
    DrellBird_fn_Setup(me);
    return kEnd;
}

int32_t DrellBird_trk_Register() {
    if (!Enter() || !Int(DrellBird_mb_Registered)) return kEnd;
    OBJ_tdst_GameObject* director = CachedObject(kDirector);
    int32_t added = 0;
    if (director) ActorDirector_fn_bAddActor(director, &added, 1, Me());
    // `added` also stays 0 when the director is not found, so the message covers that case too.
    if (!added) AI_DiagError("DrellBird->trk_Register : the director refused the bird");
    return kEnd;
}

int32_t DrellBird_trk_Unregister() {
    if (!Enter()) return kEnd;
    // Both the director and the actor manager drop the bird here; Die removes it from the manager
    // alone.
    LeaveLists(Me());
    Int(DrellBird_mi_State) = 4;
    DrellBird_fn_ReleaseHandler(Me());
    return kEnd;
}

// ------------------------------------------------------------------ per frame
int32_t DrellBird_trk_Frame() {
    if (!Enter()) return kEnd;
    OBJ_tdst_GameObject* me = Me();
    // These stored values serve the other tracks as the bird's position and sight. They are as old
    // as the last run of this track, so a track that needs the exact place calls PositionOf.
    Vec(DrellBird_mv_Position) = PositionOf(me);
    Vec(DrellBird_mv_Sight) = SightOf(me);
    const float dt = FrameTime();
    float& factor = Float(DrellBird_mf_TimeFactor);
    const float before = factor;
    int32_t& flags = Int(DrellBird_mi_Flags);
    if (flags & DrellBird_C_FlagSlowed) {
        if (Elapsed(DrellBird_mf_SlowStartTime, 10.0f)) flags &= ~DrellBird_C_FlagSlowed;
        // The factor moves by the frame time and not at once: from 1 it takes 0.95 seconds of
        // frame time to reach the floor of 0.05, and as long to climb back after the flag is
        // cleared. The frame that clears the flag still takes this branch.
        factor = std::max(factor - dt, 0.05f);
    } else {
        factor = std::min(factor + dt, 1.0f);
    }
    // The frame that brings it back to 1 applies it too, so that the bird
    // does not keep the last slowed factor.
    if (factor < 1.0f || before < 1.0f) AI_EvalFunc_OBJTimeFactorSet_C(me, factor);
    DrellBird_fn_UpdateWoundEffects(me);
    // The count is reported anew in each frame for as long as the bird is in the manager.
    if (Int(DrellBird_mb_InActorManager)) {
        if (OBJ_tdst_GameObject* director = CachedObject(kDirector)) ActorDirector_fn_CountAttack(director, Player());
    }
    // Messages come last, so that a hurt or spawn handler finds this frame's position and time
    // factor.
    return DrellBird_trk_Messages();
}

int32_t DrellBird_trk_Messages() {
    if (!Enter()) return kEnd;
    OBJ_tdst_GameObject* me = Me();
    AI_Message m{};
    // The loop empties the queue in one frame, newest message first. Types other than 1 and 2 are
    // taken out and dropped.
    while (AI_TakeNewestMessage(me, &m)) {
        int32_t handled = 0;
        if (m.i_Type == 7 && (m.i_Id == 2 || m.i_Id == 3)) continue;
        if (m.i_Type == 1) {
            DrellBird_fn_ProcessHurtMessage(me, &handled, &m);
        } else if (m.i_Type == 2) {
            DrellBird_fn_ProcessSpawnMessage(me, &handled, &m);
        }
    }
    return kEnd;
}

// ------------------------------------------------------------------ perch
int32_t DrellBird_trk_PerchIdle() {
    if (!Enter()) return kEnd;
    OBJ_tdst_GameObject* me = Me();
    if (Int(DrellBird_mb_InActorManager)) DrellBird_fn_LeavePerchCheck(me);
    // Action 37 is what a neighbour's PerchNudge sets on this bird from outside; noticing it here
    // is how the bird starts its answer.
    if (AI_EvalFunc_ACTCurrentActionGet_C(me) == 37) SetTrack2(kTrkPerchTurn);
    if (Elapsed(DrellBird_mf_IdleStartTime, Float(DrellBird_mf_IdleDuration))) {
        switch (AI_EvalFunc_MATHRandInt_C(0, 5)) {
            case 0: SetAction(me, 28); break;
            case 1: SetAction(me, 29); break;
            case 2: SetAction(me, 0); break;
            default:
                // Looking sideways needs a side with a neighbour's place. PerchSide 0 means none,
                // and the bird plays action 36 in its place.
                if (Int(DrellBird_mi_PerchSide)) {
                    Int(DrellBird_mi_PerchCount) = 0;
                    SetAction(me, Int(DrellBird_mi_PerchActionA));
                    SetTrack2(kTrkPerchLook);
                } else {
                    SetAction(me, 36);
                }
                break;
        }
        RestartIdle();
    }
    if (AnimEnded(me)) {
        RestartIdle();
        SetAction(me, 0);
    }
    return kEnd;
}

int32_t DrellBird_trk_PerchLook() {
    if (!Enter()) return kEnd;
    OBJ_tdst_GameObject* me = Me();
    if (Int(DrellBird_mb_InActorManager)) DrellBird_fn_LeavePerchCheck(me);
    MATH_tdst_Vector x{};
    AI_EvalFunc_OBJAxisXGet_C(me, &x);
    const MATH_tdst_Vector from = Add(PositionOf(me), kUp);
    // The side picks the sign along the bird's own x axis: 1 looks 1.5 along it, any other value
    // 1.5 against it. The ray starts 1 above the bird's position.
    const MATH_tdst_Vector ray = Scale(x, Int(DrellBird_mi_PerchSide) == 1 ? 1.5f : -1.5f);
    OBJ_tdst_GameObject* hit = AI_EvalFunc_COLRayCast_C(me, &from, &ray, -1, 0, 0, 1);
    if (hit && hit != me && RunsModel(hit, kBirdModel)) {
        Ref(DrellBird_mo_PerchNeighbour) = RefOf(hit);
        // The clock restarts with each frame that sees the neighbour, so PerchNudge measures its
        // half second from the last sighting.
        Float(DrellBird_mf_IdleStartTime) = Now();
    }
    if (AnimEnded(me)) {
        // Counts the finished looks. PerchRepeat later counts the same number down, so the bird
        // repeats its action as often as it has looked.
        ++Int(DrellBird_mi_PerchCount);
        if (hit) {
            SetAction(me, Int(DrellBird_mi_PerchActionC));
            SetTrack2(kTrkPerchNudge);
        } else {
            SetAction(me, Int(DrellBird_mi_PerchActionA));
        }
    }
    return kEnd;
}

int32_t DrellBird_trk_PerchNudge() {
    if (!Enter()) return kEnd;
    OBJ_tdst_GameObject* me = Me();
    if (Int(DrellBird_mb_InActorManager)) DrellBird_fn_LeavePerchCheck(me);
    OBJ_tdst_GameObject* other = Live(Ref(DrellBird_mo_PerchNeighbour));
    // The neighbour reacts half a second after it was last seen, while this bird's own animation
    // goes on.
    if (other && Elapsed(DrellBird_mf_IdleStartTime, 0.5f)) {
        if (AI_Instance* vars = BirdVars(other)) {
            SetAction(other, 37);
            aivars::Float(vars, DrellBird_mf_IdleStartTime) = Now();
            // A fresh idle time of 2 seconds keeps the neighbour's PerchIdle from picking a new
            // action over the one just set.
            aivars::Float(vars, DrellBird_mf_IdleDuration) = 2.0f;
            const int32_t mine = Int(DrellBird_mi_PerchActionA);
            int32_t& theirs = aivars::Int(vars, DrellBird_mi_PerchActionA);
            // Two birds facing opposite ways need opposite actions to move to the same side: with
            // 32 here, the neighbour gets 33. If they face the same way it gets 32 as well.
            if (Dot(SightOf(me), SightOf(other)) < 0.0f) {
                theirs = mine == 32 ? 33 : 32;
            } else {
                theirs = mine;
            }
        }
        // Clearing the reference makes this a single nudge; otherwise it would be repeated in each
        // following frame.
        Ref(DrellBird_mo_PerchNeighbour) = 0;
    }
    if (AnimEnded(me)) {
        switch (AI_EvalFunc_MATHRandInt_C(0, 3)) {
            case 0: SetAction(me, 36); break;
            case 1: SetAction(me, 35); break;
            default:
                SetAction(me, Int(DrellBird_mi_PerchActionB));
                SetTrack2(kTrkPerchRepeat);
                break;
        }
    }
    return kEnd;
}

// Steps through the answer to a nudge, one action per finished animation: 37, then PerchActionA,
// then 35, then the opposite of PerchActionA. With PerchActionA at 32 that is 37, 32, 35, 33.
int32_t DrellBird_trk_PerchTurn() {
    if (!Enter()) return kEnd;
    OBJ_tdst_GameObject* me = Me();
    if (!AnimEnded(me)) return kEnd;
    const int32_t action = AI_EvalFunc_ACTCurrentActionGet_C(me);
    const int32_t a = Int(DrellBird_mi_PerchActionA);
    if (action == 37) {
        SetAction(me, a);
    } else if (action == a) {
        SetAction(me, 35);
    } else if (action == 35) {
        SetAction(me, a == 32 ? 33 : 32);
        // A count of 1 makes PerchRepeat finish after this one animation, without a replay.
        Int(DrellBird_mi_PerchCount) = 1;
        SetTrack2(kTrkPerchRepeat);
    }
    return kEnd;
}

int32_t DrellBird_trk_PerchRepeat() {
    if (!Enter()) return kEnd;
    OBJ_tdst_GameObject* me = Me();
    // An alarm breaks off the repetition at once, without waiting for the animation.
    if (Int(DrellBird_mi_Alerted)) {
        DrellBird_fn_NextPatrolWaypoint(me);
        return kEnd;
    }
    if (!AnimEnded(me)) return kEnd;
    int32_t& count = Int(DrellBird_mi_PerchCount);
    // The test uses the value before the decrement. A count of 3 replays the action at the first
    // two animation ends and finishes at the third, so the action is played 3 times in all.
    const int32_t was = count--;
    if (was != 1) {
        AI_EvalFunc_ACTActionForce_C(me, AI_EvalFunc_ACTCurrentActionGet_C(me), 0);
        return kEnd;
    }
    if (OBJ_tdst_GameObject* w = Live(Ref(DrellBird_mo_SpawnWaypoint))) {
        const MATH_tdst_Vector at = PositionOf(w);
        // The bird returns to its waypoint first and is then set on the ground below it, so that
        // the moves on the perch do not add up.
        AI_EvalFunc_OBJPosSet_C(me, &at);
    }
    PutOnGround(me, 5.0f);
    RestartIdle();
    SetAction(me, 0);
    SetTrack2(kTrkPerchIdle);
    return kEnd;
}

int32_t DrellBird_trk_PerchWait() {
    if (!Enter()) return kEnd;
    if (!Elapsed(DrellBird_mf_IdleStartTime, Float(DrellBird_mf_IdleDuration))) return kEnd;
    Int(DrellBird_mi_State) = 2;
    Int(DrellBird_mi_StateCode) = 200;
    SetAction(Me(), 2);
    ChangeCurrent(kTrkPatrol);
    return kEnd;
}

// ------------------------------------------------------------------ flight
int32_t DrellBird_trk_Patrol() {
    if (!Enter()) return kEnd;
    OBJ_tdst_GameObject* me = Me();
    if (Int(DrellBird_mi_Alerted)) {
        DrellBird_fn_StartChase(me);
        return kEnd;
    }
    // Arriving means coming within 2 of the target; the next waypoint is then chosen in the same
    // frame. Without a network, a current waypoint or a link the old target stays.
    if (Distance(Vec(DrellBird_mv_Position), Vec(DrellBird_mv_Target)) < 2.0f) {
        Int(DrellBird_mi_Arrived) = 1;
        Int(DrellBird_mi_State) = 2;
        Int(DrellBird_mi_StateCode) = 200;
        OBJ_tdst_GameObject* here = Live(Ref(DrellBird_mo_SpawnWaypoint));
        const uint32_t word = Ref(DrellBird_mo_Network);
        // The variable holds an engine address as a number; below the base it cannot be one and
        // must not be converted.
        NET_tdst_Network* network =
            word >= plat::kEngineAddressBase ? static_cast<NET_tdst_Network*>(plat::FromEngineAddress(word)) : nullptr;
        OBJ_tdst_GameObject* next = network && here ? AI_EvalFunc_NETLinkChoose_C(me, network, here, 1, 0) : nullptr;
        if (next) {
            Ref(DrellBird_mo_SpawnWaypoint) = RefOf(next);
            MATH_tdst_Vector lo{}, hi{};
            AI_EvalFunc_COLBVLocalMinGet_C(next, &lo);
            AI_EvalFunc_COLBVLocalMaxGet_C(next, &hi);
            // The height is drawn from the waypoint's own bounding box: with a box from -1 to 3
            // and a draw of 2, a waypoint at height 10 gives a target at 12.
            Float(DrellBird_mf_HeightOffset) = AI_EvalFunc_MATHRandFloat_C(lo.z, hi.z);
            Vec(DrellBird_mv_Target) = Add(PositionOf(next), {0.0f, 0.0f, Float(DrellBird_mf_HeightOffset)});
        }
    }
    MATH_tdst_Vector& v = Vec(DrellBird_mv_Velocity);
    // A null velocity cannot be scaled to a speed or give a sight, so the bird gets a small upward
    // one and flies from the next frame on.
    if (IsNull(v)) {
        v = {0.0f, 0.0f, 0.1f};
        return kEnd;
    }
    Vec(DrellBird_mv_PreviousVelocity) = v;
    MATH_tdst_Vector step{};
    DrellBird_fn_vSeek(me, &step, &Vec(DrellBird_mv_Target));
    // vSeek yields a change that is added to the velocity, whereas vSteer in Steer yields the
    // whole new velocity.
    v = Add(v, step);
    const float n = Length(v);
    // std::clamp needs a lower bound that is not above the upper one. The inner max ensures it: a
    // minimum of 4 and a maximum of 2 give the range 4 to 4.
    const float clamped = std::clamp(n, Float(DrellBird_mf_MinSpeed), std::max(Float(DrellBird_mf_MinSpeed),
                                                                              Float(DrellBird_mf_MaxSpeed)));
    if (n > 0.0f) v = Scale(v, clamped / n);
    SetSpeed(me, v);
    const MATH_tdst_Vector banking = Bank(10.0f, FrameTime() * 10.0f, false);
    Orient(me, Normalised(v), banking);
    DrellBird_fn_UpdateFlapAnimation(me);
    return kEnd;
}

int32_t DrellBird_trk_Chase() {
    if (!Enter()) return kEnd;
    OBJ_tdst_GameObject* me = Me();
    const float dt = FrameTime();
    Vec(DrellBird_mv_Target) = AttackPoint();
    // Near the attack point the chase still lasts until the current animation has ended, and only
    // then does the approach take over.
    if (Distance(Vec(DrellBird_mv_Position), Vec(DrellBird_mv_Target)) < 4.0f && AnimEnded(me)) {
        Float(DrellBird_mf_ArrivalTime) = Now();
        Float(DrellBird_mf_AttackInterval) = AI_EvalFunc_MATHRandFloat_C(3.0f, 6.0f);
        Float(DrellBird_mf_HoverDuration) = AI_EvalFunc_MATHRandFloat_C(15.0f, 30.0f);
        Vec(DrellBird_mv_Target) = AttackPoint();
        ChangeCurrent(kTrkApproach);
        SetAction(me, 11);
        return kEnd;
    }
    Steer();
    // The speed must be set before Bank: with `true` Bank reduces mv_Velocity to length 1, and the
    // bird would then fly at that speed.
    SetSpeed(me, Vec(DrellBird_mv_Velocity));
    const MATH_tdst_Vector banking = Bank(20.0f, dt * 10.0f, true);
    const bool near = Distance(Vec(DrellBird_mv_Position), Vec(DrellBird_mv_Target)) < 5.0f;
    // Within 5 of its target the bird turns to the hero; farther away it looks where it flies.
    Orient(me, near ? SightTowardPlayer(dt * 10.0f) : Normalised(Vec(DrellBird_mv_Velocity)), banking);
    DrellBird_fn_UpdateFlapAnimation(me);
    return kEnd;
}

int32_t DrellBird_trk_Approach() {
    if (!Enter()) return kEnd;
    OBJ_tdst_GameObject* me = Me();
    const float dt = FrameTime();
    if (!Int(DrellBird_mi_Alerted)) {
        DrellBird_fn_StartPatrol(me);
        return kEnd;
    }
    // The attack point is asked for again only in frames where the slot test says yes; in the
    // others the bird steers to the last one.
    if (AI_EvalFunc_AIFrameSlot11_C(me)) Vec(DrellBird_mv_Target) = AttackPoint();
    const int32_t behaviour = PlayerBehaviour();
    // A busy hero lets the bird come closer before it decides. At distance 2.5 it acts against a
    // hero in state 0, but in state 15 it plays action 11 and flies on.
    const float radius = PlayerBusy() ? 2.0f : 3.0f;
    if (AnimEnded(me)) {
        if (Distance(Vec(DrellBird_mv_Position), Vec(DrellBird_mv_Target)) < radius) {
            // The hero's state picks the follow-up, and the first three branches still steer for
            // this frame. Only the charge leaves at once.
            if (behaviour == 7 || behaviour == 8 || behaviour == 9) {
                DrellBird_fn_StartFollowPlayer(me);
            } else if (behaviour == 15) {
                DrellBird_fn_StartHover(me);
            } else if (behaviour == 21) {
                SetAction(me, 11);
            } else {
                // The bird stops dead before it charges. The early return matters, since Steer
                // below would give it a velocity again.
                Vec(DrellBird_mv_Velocity) = {0.0f, 0.0f, 0.0f};
                SetSpeed(me, Vec(DrellBird_mv_Velocity));
                Vec(DrellBird_mv_Target) = PositionOf(me);
                SetAction(me, 12);
                DrellBird_fn_ClearSteering(me);
                // Repulse reads this code to recognise a charge.
                Int(DrellBird_mi_StateCode) = 301;
                ChangeCurrent(kTrkCharge);
                return kEnd;
            }
        } else {
            SetAction(me, 11);
        }
    }
    Steer();
    SetSpeed(me, Vec(DrellBird_mv_Velocity));
    const MATH_tdst_Vector banking = Bank(20.0f, dt, false);
    Orient(me, SightTowardPlayer(dt), banking);
    return kEnd;
}

int32_t DrellBird_trk_Charge() {
    if (!Enter()) return kEnd;
    OBJ_tdst_GameObject* me = Me();
    const float dt = FrameTime();
    WeaponCheck(me);
    if (AI_EvalFunc_COLReportTest_C(me, 128)) {
        // The second test is needed because two nulls compare equal: without a hero, a report
        // without an object would count as a hit on him.
        if (AI_EvalFunc_COLReportOtherObjectGet_C(me, 128) == Player() && Player()) {
            DrellBird_fn_StartStrike(me);
        } else {
            // Anything other than the hero ends the charge; FacePlayer then turns the bird back to
            // him and starts a new approach.
            SetAction(me, 13);
            ChangeCurrent(kTrkFacePlayer);
        }
    }
    float& speed = Float(DrellBird_mf_ChargeSpeed);
    // The charge gains 20 per second: half a second adds 10 to the speed.
    speed += 20.0f * dt;
    MATH_tdst_Vector& v = Vec(DrellBird_mv_Velocity);
    // The velocity is aimed anew at the hero in each frame, without the smoothing of Steer, so the
    // charge follows him if he moves.
    v = Scale(Normalised(Sub(PositionOf(Player()), Vec(DrellBird_mv_Position))), speed);
    Orient(me, SightTowardPlayer(3.0f * dt), kUp);
    SetSpeed(me, v);
    return kEnd;
}

int32_t DrellBird_trk_Strike() {
    if (!Enter()) return kEnd;
    OBJ_tdst_GameObject* me = Me();
    const float dt = FrameTime();
    // Action 9 is the attack itself, in which the bird is not steered. With other actions it flies
    // to its attack point first, and coming within 1 of it starts action 9.
    if (AI_EvalFunc_ACTCurrentActionGet_C(me) == 9) {
        Vec(DrellBird_mv_Target) = Add(PositionOf(Player()), {0.0f, 0.0f, 1.5f});
        if (AnimEnded(me)) {
            // The 10 seconds run from the time CloseIn stored. Until then each finished attack
            // goes back to action 11 and a new flight to the attack point.
            if (Elapsed(DrellBird_mf_ArrivalTime, 10.0f)) {
                DrellBird_fn_GoHover(me);
            } else {
                SetAction(me, 11);
            }
        }
        // Bank turns about the velocity, so a null one gives no axis; the bird goes to hover.
        if (IsNull(Vec(DrellBird_mv_Velocity))) {
            DrellBird_fn_GoHover(me);
        } else {
            const MATH_tdst_Vector banking = Bank(20.0f, dt * 10.0f, true);
            Orient(me, SightTowardPlayer(5.0f * dt), banking);
        }
    } else {
        bool hover = false;
        if (OBJ_tdst_GameObject* anchor = Live(Ref(DrellBird_mo_AttackAnchor))) {
            MATH_tdst_Vector p{};
            AttackAnchor_fn_vGetAttackPoint(anchor, &p, me);
            Vec(DrellBird_mv_Target) = p;
            // A null point from the anchor is taken as having no place for this bird, and steering
            // is skipped for the frame.
            hover = IsNull(p);
            if (hover) DrellBird_fn_GoHover(me);
        }
        if (!hover) {
            Steer();
            SetSpeed(me, Vec(DrellBird_mv_Velocity));
            const MATH_tdst_Vector banking = Bank(20.0f, dt * 10.0f, true);
            Orient(me, SightTowardPlayer(5.0f * dt), banking);
            if (Distance(Vec(DrellBird_mv_Position), Vec(DrellBird_mv_Target)) < 1.0f) SetAction(me, 9);
            if (AnimEnded(me)) SetAction(me, 11);
        }
    }
    // These checks run after both branches, so they can still send the bird away after a new
    // action was chosen above.
    if (PlayerBusy()) DrellBird_fn_GoHover(me);
    if (!Int(DrellBird_mb_InActorManager)) DrellBird_fn_TakeOff(me);
    // The weapon can hit only after frame 30 of the animation; the wind-up before it does no harm.
    if (Layer0Frame(me) > 30.0f) WeaponCheck(me);
    return kEnd;
}

int32_t DrellBird_trk_CloseAttack() {
    if (!Enter()) return kEnd;
    OBJ_tdst_GameObject* me = Me();
    const float dt = FrameTime();
    // This does not end the frame, unlike the exits for state 7 and for the end of the animation.
    if (!Int(DrellBird_mb_InActorManager)) DrellBird_fn_TakeOff(me);
    if (PlayerBehaviour() == 7) {
        DrellBird_fn_GoHover(me);
        return kEnd;
    }
    Vec(DrellBird_mv_Target) = Add(PositionOf(Player()), {0.0f, 0.0f, 0.5f});
    float d = 0.0f;
    DrellBird_fn_fTargetDistance(me, &d, &Vec(DrellBird_mv_Target));
    // The zone flag 32 follows the distance both ways: it is set within 3 of the target and taken
    // back as soon as the bird is farther away.
    if (d < 3.0f) {
        AI_EvalFunc_COLZDEFlagsSet_C(me, 32, 0);
    } else {
        AI_EvalFunc_COLZDEFlagsSet_C(me, 0, 32);
    }
    if (Layer0Frame(me) > 30.0f) WeaponCheck(me);
    if (AnimEnded(me)) {
        DrellBird_fn_GoHover(me);
        return kEnd;
    }
    Steer();
    // Within 1.5 the horizontal part is dropped, so the bird does not push on into the hero: (2,
    // 1, -0.5) becomes (0, 0, -0.5).
    if (d < 1.5f) {
        Vec(DrellBird_mv_Velocity).x = 0.0f;
        Vec(DrellBird_mv_Velocity).y = 0.0f;
    }
    const MATH_tdst_Vector banking = Bank(20.0f, dt, true);
    Orient(me, SightTowardPlayer(5.0f * dt), banking);
    return kEnd;
}

int32_t DrellBird_trk_FacePlayer() {
    if (!Enter()) return kEnd;
    OBJ_tdst_GameObject* me = Me();
    if (AnimEnded(me)) {
        DrellBird_fn_ClearSteering(me);
        DrellBird_fn_StartApproach(me);
    }
    Orient(me, SightTowardPlayer(3.0f * FrameTime()), kUp);
    return kEnd;
}

int32_t DrellBird_trk_Stunned() {
    if (!Enter()) return kEnd;
    // A pending retrieve holds the bird in its stun beyond its time. Once the request is cancelled
    // the next frame goes on to recovery.
    if (!Elapsed(DrellBird_mf_ArrivalTime, Float(DrellBird_mf_HoverTime)) || Int(DrellBird_mi_RetrieveRequested))
        return kEnd;
    OBJ_tdst_GameObject* me = Me();
    SetAction(me, 14);
    DrellBird_fn_ClearSteering(me);
    ChangeCurrent(kTrkRecover);
    return kEnd;
}

int32_t DrellBird_trk_Recover() {
    if (!Enter()) return kEnd;
    OBJ_tdst_GameObject* me = Me();
    if (!AnimEnded(me)) return kEnd;
    int32_t& status = Int(DrellBird_mi_HurtMode);
    // The track passes here twice, and hurt mode 128 marks the first pass. The first animation end
    // restores full life and zone bit 4 and plays action 25; the second one starts the approach.
    if (status != 128) {
        status = 128;
        AI_EvalFunc_COLZDEActiveSet_C(me, 4, 0);
        Float(DrellBird_mf_Life) = Float(DrellBird_mf_LifeMax);
        SetAction(me, 25);
        return kEnd;
    }
    Float(DrellBird_mf_ApproachStart) = Now();
    Float(DrellBird_mf_Duration) = AI_EvalFunc_MATHRandFloat_C(2.0f, 6.0f);
    Vec(DrellBird_mv_Velocity) = {0.0f, 0.0f, 0.0f};
    SetAction(me, 11);
    Vec(DrellBird_mv_Target) = AttackPoint();
    ChangeCurrent(kTrkApproach);
    return kEnd;
}

// ------------------------------------------------------------------ ends of animations
int32_t DrellBird_trk_HurtEnd() {
    if (!Enter() || !AnimEnded(Me())) return kEnd;
    Float(DrellBird_mf_IdleStartTime) = Now();
    // The pause after a hurt is random between the bird's own two limits, and it is set before
    // GoHover takes over.
    Float(DrellBird_mf_IdleDuration) =
        AI_EvalFunc_MATHRandFloat_C(Float(DrellBird_mf_MinHurtPause), Float(DrellBird_mf_MaxHurtPause));
    DrellBird_fn_GoHover(Me());
    return kEnd;
}

// Ends what the walling attack of the interactions began: the hurt mode goes back to 0 and the
// bird hovers again.
int32_t DrellBird_trk_AttackEnd() {
    if (!Enter() || !AnimEnded(Me())) return kEnd;
    Int(DrellBird_mi_HurtMode) = 0;
    DrellBird_fn_GoHover(Me());
    return kEnd;
}

int32_t DrellBird_trk_RecoverAtAnimEnd() {
    if (!Enter() || !AnimEnded(Me())) return kEnd;
    AI_EvalFunc_OBJBankingSet_C(Me(), &kUp);
    Int(DrellBird_mi_HurtMode) = 2;
    // Stunned measures its time from this stamp, so it must be set before the change of track.
    Float(DrellBird_mf_ArrivalTime) = Now();
    ChangeCurrent(kTrkStunned);
    return kEnd;
}

int32_t DrellBird_trk_DieAtAnimEnd() {
    if (!Enter()) return kEnd;
    // A missing anchor is only reported; the bird dies all the same.
    if (Ref(DrellBird_mo_Anchor) == 0) AI_DiagError("DrellBird->trk_DieAtAnimEnd : no anchor");
    if (!AnimEnded(Me())) return kEnd;
    Int(DrellBird_mi_State) = 4;
    SetTrack2(kTrkDying);
    return kEnd;
}

// ------------------------------------------------------------------ death
int32_t DrellBird_trk_Fall() {
    if (!Enter()) return kEnd;
    OBJ_tdst_GameObject* me = Me();
    // Without ground the fall would never end, so after 3 seconds the bird dies where it is.
    if (Elapsed(DrellBird_mf_FallStartTime, 3.0f)) {
        AI_DiagError("DrellBird->trk_Fall : no ground under the falling bird");
        DrellBird_fn_Die(me);
        return kEnd;
    }
    MATH_tdst_Vector z{};
    AI_EvalFunc_OBJAxisZGet_C(me, &z);
    // A tenth of the way to upright is made in each frame: an axis of (1, 0, 0) becomes (0.9, 0,
    // 0.1) before it is normalised. Landing sets it fully upright.
    const MATH_tdst_Vector upright = Normalised(Blend(z, kUp, 0.1f));
    if (!IsNull(upright)) AI_EvalFunc_OBJBankingSet_C(me, &upright);
    if (!AI_EvalFunc_COLReportTest_C(me, 64)) return kEnd;
    Int(DrellBird_mi_StateCode) = 402;
    AI_EvalFunc_OBJBankingSet_C(me, &kUp);
    SetAction(me, 7);
    Int(DrellBird_mi_HurtMode) = 2;
    // The landed bird is stunned, not dead: this starts the clock after which Stunned lets it
    // recover.
    Float(DrellBird_mf_ArrivalTime) = Now();
    AI_EvalFunc_COLZDEActiveSet_C(me, 4, 0);
    // Bit 4 is among the flags cleared here, and it is the one Die tests before it zeroes the
    // gravity.
    AI_EvalFunc_DYNFlagsSet_C(me, 0, 0x1004);
    ChangeCurrent(kTrkStunned);
    return kEnd;
}

int32_t DrellBird_trk_Destroy() {
    // Die stamped this time when it hid the bird, so the unseen object remains for 16 seconds
    // before it is destroyed.
    if (!Enter() || !Elapsed(DrellBird_mf_FallStartTime, 16.0f)) return kEnd;
    return AI_EvalFunc_OBJDestroy_C(Me());
}

int32_t DrellBird_trk_Nothing() { return kEnd; }
