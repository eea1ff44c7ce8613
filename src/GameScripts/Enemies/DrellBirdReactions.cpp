// How the DrellBird closes in on the hero (landing, hovering, following),
// how it is repulsed, how it dies and leaves its remains, and what it
// answers to the hero's interactions.

#include <cmath>

#include "GameScripts/Director/DrellBirdZone.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/Enemies/CreatureDouble.h"
#include "GameScripts/Enemies/DrellBird.h"
#include "GameScripts/Enemies/DrellBirdShared.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"

using namespace drellbird;

namespace {

constexpr int32_t kEnd = AI_C_CodeCompiledEnd;
constexpr uint32_t kHidden = 0x200000u;
constexpr uint32_t kNoiseEffect = 23;
constexpr MATH_tdst_Vector kUp{0.0f, 0.0f, 1.0f};

// What landing, hovering and following share before their own action.
void CloseIn(OBJ_tdst_GameObject* me) {
    // Both clocks get the same instant; Strike counts its 10 seconds from mf_ArrivalTime. Code 302
    // also replaces the 301 that Approach sets for a charge, so a Repulse after this takes action
    // 17 and not 24.
    DrellBird_fn_ClearSteering(me);
    Float(DrellBird_mf_IdleStartTime) = Float(DrellBird_mf_ArrivalTime) = Now();
    Int(DrellBird_mi_State) = 3;
    Int(DrellBird_mi_StateCode) = 302;
}

// The palette effect of the bird's effect object taken by the hero's effect
// object (a retrieve).
void RetrievePalette() {
    OBJ_tdst_GameObject* effect = Live(Ref(DrellBird_mo_Pelvis));
    if (!effect) return;
    AI_EvalFunc_MDFPaletteFxTrigger_C(effect, 0, 0);
    AI_EvalFunc_MDFPaletteFxObjectSet_C(effect, 0, 0, PlayerSecondWeapon());
}

}  // namespace

void DrellBird_fn_StartLanding(OBJ_tdst_GameObject* bird) {
    // The context has to come before Enter: Enter, Me and the variable accessors all work on the
    // running instance, which is now the bird passed in. The tracks need none, as they already run
    // as the bird.
    AI_ProcedureContext context(bird);
    if (!Enter()) return;
    CloseIn(Me());
    SetAction(Me(), 11);
    ChangeCurrent(kTrkStrike);
}

void DrellBird_fn_StartHover(OBJ_tdst_GameObject* bird) {
    AI_ProcedureContext context(bird);
    if (!Enter()) return;
    CloseIn(Me());
    SetAction(Me(), 9);
    ChangeCurrent(kTrkCloseAttack);
}

void DrellBird_fn_StartFollowPlayer(OBJ_tdst_GameObject* bird) {
    AI_ProcedureContext context(bird);
    if (!Enter()) return;
    CloseIn(Me());
    // Approach calls this for behaviour states 7, 8 and 9, the three states that have a target of
    // their own in the follow track.
    SetAction(Me(), PlayerBehaviour() == 9 ? 31 : 9);
    ChangeCurrent(kTrkFollowPlayer);
}

void DrellBird_fn_Repulse(OBJ_tdst_GameObject* bird) {
    AI_ProcedureContext context(bird);
    if (!Enter()) return;
    OBJ_tdst_GameObject* me = Me();
    const MATH_tdst_Vector p = PositionOf(Player());
    // The effect stands 0.4 from the hero toward the bird and 1.2 up: hero at (0, 0, 0) and bird
    // at (2, 0, 0) give (0.4, 0, 1.2). If both share a position, Normalised returns null and the
    // effect is right above the hero.
    const MATH_tdst_Vector d = Scale(Normalised(Sub(PositionOf(me), p)), 0.4f);
    const MATH_tdst_Vector at = Add(Add(p, d), {0.0f, 0.0f, 1.2f});
    const MATH_tdst_Vector zero{0.0f, 0.0f, 0.0f};
    if (OBJ_tdst_GameObject* effect = Live(Ref(DrellBird_mo_ParryEffect)))
        AI_EvalFunc_OBJVisualEntryAdd_C(effect, &at, &zero, &zero, &zero, nullptr);
    AI_EvalFunc_SNDEventPlay_C(me, 2, Cached(kRepulseSound));
    // Approach writes 301 when it hands over to the charge, so the code tells a repulsed charge
    // from another repulsed attack.
    if (Int(DrellBird_mi_StateCode) == 301) {
        AI_DiagTrace(0, "C_ACT_Dive_Repulsion");
        SetAction(me, 24);
    } else {
        AI_DiagTrace(0, "C_ACT_Attack_Repulsion");
        SetAction(me, 17);
    }
    // The track waits for the end of the animation chosen above and then calls StartLanding, which
    // leads back to the strike.
    SetTrack2(kTrkRepulsed);
}

void DrellBird_fn_ReleaseHandler(OBJ_tdst_GameObject* bird) {
    AI_ProcedureContext context(bird);
    if (!Enter()) return;
    OBJ_tdst_GameObject* handler = Live(Ref(DrellBird_mo_Spawner));
    if (handler && RunsModel(handler, kHandlerModel)) {
        int32_t released = 0;
        fn_ReleaseBird(handler, &released, Me(), 1);
    }
    // With the reference cleared a second call does nothing. A retrieve releases the handler at
    // once, and the Die that follows it calls this again.
    Ref(DrellBird_mo_Spawner) = 0;
}

// Dying, Fading and a fall without ground end here. The bird is hidden and leaves collision now,
// but the object itself stays until Destroy removes it.
void DrellBird_fn_Die(OBJ_tdst_GameObject* bird) {
    AI_ProcedureContext context(bird);
    if (!Enter()) return;
    OBJ_tdst_GameObject* me = Me();
    Int(DrellBird_mi_State) = 6;
    Int(DrellBird_mi_StateCode) = 600;
    SetAction(me, 7);
    AI_EvalFunc_OBJStatusFlagsSet_C(me, kHidden, 0);
    if (AI_EvalFunc_DYNFlagsGet_C(me) & 4) {
        const MATH_tdst_Vector none{0.0f, 0.0f, 0.0f};
        AI_EvalFunc_DYNGravitySet_C(me, &none);
    }
    AI_EvalFunc_COLZDEActiveSet_C(me, 0, 0xFFFF);
    AI_EvalFunc_COLCobFlagsSet_C(me, 0, 0xFF);
    if (OBJ_tdst_GameObject* manager = CachedObject(kActorManager)) Actor_Manager_fn_RemoveActor(manager, 1, RefOf(me));
    DrellBird_fn_ReleaseHandler(me);
    // Destroy counts its 16 seconds from this time; the value left by an earlier fall would
    // shorten the wait.
    Float(DrellBird_mf_FallStartTime) = Now();
    ChangeCurrent(kTrkDestroy);
}

void DrellBird_fn_iActionInteraction(OBJ_tdst_GameObject* bird, int32_t* out, int32_t code) {
    AI_ProcedureContext context(bird);
    *out = 0;
    if (!Enter()) return;
    static constexpr const char* kNames[] = {
        "C_ActorInteraction_Counter",         "C_ActorInteraction_WallingAttack",
        "C_ActorInteraction_Retrieve",        "C_ActorInteraction_Retrieve_Request",
        "C_ActorInteraction_Retrieve_Cancel", "C_ActorInteraction_Frozen_Status",
        "C_ActorInteraction_RetrieveStanding", "C_ActorInteraction_RetrieveStanding_Cancel",
    };
    // Codes start at 1 and the name table at 0, so code 3 reads kNames[2]. A code outside 1 to 8
    // leaves with 0 in out.
    if (code < 1 || code > 8) return;
    AI_DiagTrace(0, kNames[code - 1]);
    OBJ_tdst_GameObject* me = Me();
    switch (code) {
        case 1: DrellBird_fn_Repulse(me); break;
        case 2: {
            SetAction(me, 19);
            const MATH_tdst_Vector sight = Sub(PositionOf(Player()), Vec(DrellBird_mv_Position));
            if (!IsNull(sight)) AI_EvalFunc_OBJSightSet_C(me, &sight);
            const MATH_tdst_Vector p = PositionOf(me);
            const MATH_tdst_Vector from = Add(p, kUp);
            const MATH_tdst_Vector down{0.0f, 0.0f, -50.0f};
            // The ray starts 1 above the bird and reaches 50 down. With ground at height 3 the
            // bird is put at 4; without a hit it stays where it is.
            if (AI_EvalFunc_COLRayCast_C(me, &from, &down, -1, 0, 0, 1)) {
                MATH_tdst_Vector hit{};
                AI_EvalFunc_COLRayHitPointGet_C(me, &hit);
                const MATH_tdst_Vector at = Add(hit, kUp);
                AI_EvalFunc_OBJPosSet_C(me, &at);
            }
            AI_EvalFunc_OBJBankingSet_C(me, &kUp);
            SetTrack2(kTrkAttackEnd);
            break;
        }
        case 3:
        case 7:
            // Both retrieves share this path and differ in the action and in the key of the track
            // that waits for its end.
            Int(DrellBird_mi_HurtMode) = 4;
            SetAction(me, code == 3 ? 15 : 20);
            RetrievePalette();
            DrellBird_fn_ReleaseHandler(me);
            SetTrack2(code == 3 ? kTrkDieAtAnimEnd : kTrkDieAtAnimEnd2);
            break;
        // While this is 1, Stunned does not let the bird recover, even when its time is over; code
        // 5 lifts the hold.
        case 4: Int(DrellBird_mi_RetrieveRequested) = 1; break;
        case 5: Int(DrellBird_mi_RetrieveRequested) = 0; break;
        // A query: it answers 0 or 1 by the hurt mode, so it must return before the common 1 below
        // overwrites the answer.
        case 6:
            *out = Int(DrellBird_mi_HurtMode) == 8 ? 1 : 0;
            return;
        default: break;
    }
    *out = 1;
}

// ------------------------------------------------------------------ tracks
int32_t DrellBird_trk_FollowPlayer() {
    if (!Enter()) return kEnd;
    OBJ_tdst_GameObject* me = Me();
    const float dt = FrameTime();
    OBJ_tdst_GameObject* player = Player();
    const MATH_tdst_Vector p = PositionOf(player);
    const MATH_tdst_Vector s = SightOf(player);
    MATH_tdst_Vector& target = Vec(DrellBird_mv_Target);
    target = p;
    switch (PlayerBehaviour()) {
        case 7:
        // Subtracting the sight puts the target behind the hero and 0.5 up: hero at (5, 0, 0)
        // looking along (1, 0, 0) gives (4, 0, 0.5), and in state 9, with half the sight, (4.5, 0,
        // 0.5).
        case 8: target = Add(target, Sub({0.0f, 0.0f, 0.5f}, s)); break;
        case 9: target = Add(target, Sub({0.0f, 0.0f, 0.5f}, Scale(s, 0.5f))); break;
        default: DrellBird_fn_StartApproach(me); break;
    }
    // Neither StartPatrol nor the StartApproach above ends the frame; the steering below still
    // runs once more.
    if (!Int(DrellBird_mi_Alerted)) DrellBird_fn_StartPatrol(me);
    if (Layer0Frame(me) > 30.0f) {
        int32_t hits = 0;
        DrellBird_fn_CheckForWeaponCollision(me, &hits);
    }
    if (AnimEnded(me)) {
        DrellBird_fn_ClearSteering(me);
        DrellBird_fn_StartApproach(me);
    }
    Vec(DrellBird_mv_PreviousVelocity) = Vec(DrellBird_mv_Velocity);
    MATH_tdst_Vector v{};
    DrellBird_fn_vSteer(me, &v, &Vec(DrellBird_mv_Target), &Vec(DrellBird_mv_Velocity));
    Vec(DrellBird_mv_Velocity) = v;
    const MATH_tdst_Vector banking = Bank(20.0f, dt, false);
    const MATH_tdst_Vector sight = SightTowardPlayer(5.0f * dt);
    if (!IsNull(sight) && !IsNull(banking)) AI_EvalFunc_OBJSightBankingSet_C(me, &sight, &banking);
    return kEnd;
}

int32_t DrellBird_trk_Repulsed() {
    if (Enter() && AnimEnded(Me())) DrellBird_fn_StartLanding(Me());
    return kEnd;
}

int32_t DrellBird_trk_Dying() {
    if (!Enter()) return kEnd;
    Int(DrellBird_mi_Alerted) = 0;
    if (AnimEnded(Me())) DrellBird_fn_Die(Me());
    return kEnd;
}

int32_t DrellBird_trk_Fading() {
    if (!Enter()) return kEnd;
    Int(DrellBird_mi_Alerted) = 0;
    // The wait is as long as the slowing in the Frame track and starts from the same time stamp.
    if (Now() - Float(DrellBird_mf_SlowStartTime) < 10.0f) return kEnd;
    AI_EvalFunc_OBJStatusFlagsSet_C(Me(), kHidden, 0);
    DrellBird_fn_Die(Me());
    return kEnd;
}

int32_t DrellBird_trk_LeaveRemains() {
    if (!Enter()) return kEnd;
    OBJ_tdst_GameObject* me = Me();
    // The frame has to be read before action 27 is set. Copy and bird both get it, rounded (12.6
    // gives 13), so that they show the same moment of their animations.
    const int32_t frame = int32_t(std::lround(Layer0Frame(me)));
    const MATH_tdst_Vector at = PositionOf(me);
    const MATH_tdst_Vector sight = SightOf(me);
    MATH_tdst_Vector z{};
    AI_EvalFunc_OBJAxisZGet_C(me, &z);
    OBJ_tdst_GameObject* effect = Live(Ref(DrellBird_mo_Pelvis));
    OBJ_tdst_GameObject* model = Live(Ref(DrellBird_mo_RemainsTemplate));
    // Without a template there is no copy, and the bird goes on to its death without remains.
    OBJ_tdst_GameObject* copy = model ? AI_EvalFunc_OBJCreateCopy_C(model, &at, nullptr) : nullptr;
    if (copy) {
        AI_EvalFunc_OBJPosSet_C(copy, &at);
        AI_EvalFunc_COLPrevMatrixPosSet_C(copy, &at);
        AI_EvalFunc_OBJStatusFlagsSet_C(copy, 0, kHidden);
        if (!IsNull(sight) && !IsNull(z)) AI_EvalFunc_OBJSightBankingSet_C(copy, &sight, &z);
        AI_EvalFunc_ANIFrameSet_C(copy, 0, float(frame), 3);
        OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIBoneObjectGet_C(copy, 3);
        if (effect) AI_EvalFunc_MDFFlagSet_C(effect, kNoiseEffect, -1, 1);
        if (bone) {
            AI_EvalFunc_MDFFlagSet_C(bone, kNoiseEffect, -1, 1);
            if (effect) AI_EvalFunc_OBJRefRecordCopy_C(bone, effect);
        }
    }
    SetAction(me, 27);
    AI_EvalFunc_ANIFrameSet_C(me, 0, float(frame), 3);
    if (copy) {
        AI_Message m{};
        m.pst_Sender = me;
        m.i_Type = 2;
        m.i_Id = 554;
        m.i_Param = 1;
        m.f_Value1 = 4.0f;
        // The copy is told the bird's time factor here and in the call below, so a slowed bird
        // leaves an equally slowed double.
        m.f_Value2 = Float(DrellBird_mf_TimeFactor);
        AI_EvalFunc_MSGSend_C(copy, &m);
        CreatureDouble_fn_SetTimeFactor(copy, Float(DrellBird_mf_TimeFactor));
    }
    if (effect) {
        AI_EvalFunc_MDFPaletteFxTrigger_C(effect, 0, 0);
        AI_EvalFunc_MDFPaletteFxParamSet_C(effect, 0, 0, 1.0f);
    }
    Int(DrellBird_mi_HurtMode) = 64;
    SetTrack2(kTrkDying);
    return kEnd;
}
