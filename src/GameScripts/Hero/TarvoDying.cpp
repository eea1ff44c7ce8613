/*
 * Plays the hero's death as a state machine on Tarvo_mi_ActionId: falling, hitting the ground,
 * lying, then dead. A frame first offers a rewind, then advances the current state, then spends
 * some of the recorded time. Running out of recorded time makes a fall or a lying body final, and
 * the dead state waits out its delay before it opens the menu. State, death time, delay and
 * follow-up actions stay in the hero's variables between frames, so one frame's writes steer the
 * next.
 */
#include "GameScripts/GameFlow/PadRumbleManager.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/Hero/TarvoDying.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/ActorManager.h"
#include "GameScripts/Hero/TarvoBody.h"
#include "GameScripts/Hero/TarvoHangChain.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoMoveSupport.h"
#include "GameScripts/Hero/TarvoOrient.h"
#include "GameScripts/Hero/TarvoPad.h"
#include "GameScripts/GameFlow/VCR_Manager.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_vcr.h"

using namespace tarvomove;

namespace {

// The order must match kRefs below, since these values index both the keys and the cached results.
enum : int { kRefVcr, kRefActorManager, kRefRumble, kRefGlobal, kRefRewindSound, kRefImpactSound, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, Tarvo_C_Obj_VcrManager},       {AI_REF_GameObject, Tarvo_C_Obj_ActorManager},
    {AI_REF_GameObject, Tarvo_C_Obj_PadRumbleManager}, {AI_REF_GameObject, Tarvo_C_Obj_Global},
    {AI_REF_SoundEvent, 0xF00F0011u},                  {AI_REF_SoundEvent, 0xF00F0043u},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};

// The dying states (the move id).
constexpr int32_t kFalling = 2101, kHitGround = 2102, kLying = 2103, kDead = 2104;
constexpr int32_t kWallFlag = 0x40000000;
constexpr int32_t kGroundReport = 64;
// The longest wait before the menu: a recorder ratio out of 0..1 gives no
// longer (or negative) wait.
constexpr float kMaxDeathDelay = 10.0f;

// Gives null for an object that is not loaded, so callers test the result before they use it.
OBJ_tdst_GameObject* Cached(int i) { return Loaded(g_refs.aul_Values[i]); }

void Rumble() {
    if (OBJ_tdst_GameObject* rumble = Cached(kRefRumble)) PadRumbleManager_fn_AddPulse(rumble, 1, 0.2f, 180.0f, 180.0f);
}

// The time effect ends: normal time, and the four words of the effect.
void EndTimeEffect() {
    // Runs at the impact and again when the impact animation ends; it writes fixed values, so the
    // second call changes nothing more.
    AI_EvalFunc_TIMEScaleSet_C(1.0f);
    Int(Tarvo_mi_TimePowerState) = 0;
    Float(Tarvo_mf_TimeScaleSaved) = 1.0f;
    Float(Tarvo_mf_SlowMotionTime) = 0.0f;
    Int(Tarvo_mb_RewindRequested) = 0;
}

// A recorded ratio of 0.35 gives a delay of 3.5.
float DeathDelayFromRecorder() {
    return Clamp(AI_EvalFunc_VCRRecordedRatioGet_C() * 10.0f, 0.0f, kMaxDeathDelay);
}

// Back to the fall: the ground was lost.
void FallAgain(OBJ_tdst_GameObject* me) {
    // The next frame then looks for a landing again. Callers return at once, because the action
    // and ground values they read earlier no longer fit.
    AI_EvalFunc_ACTActionSet_C(me, 399);
    AI_EvalFunc_DYNFlagsSet_C(me, 0, kWallFlag);
    Int(Tarvo_mi_ActionId) = kFalling;
}

// The death becomes final with the action (-1: the one playing stays).
void FinalDeath(OBJ_tdst_GameObject* me, int32_t action) {
    // The menu delay counts from here and not from the impact, so the earlier death time is
    // overwritten.
    Float(Tarvo_mf_DeathTime) = Now();
    if (action >= 0) AI_EvalFunc_ACTActionSet_C(me, action);
    if (OBJ_tdst_GameObject* manager = Cached(kRefActorManager)) Actor_Manager_fn_RemoveActor(manager, 0, plat::ToEngineAddress(me));
    Int(Tarvo_mi_ActionId) = kDead;
}

}  // namespace

int32_t Tarvo_trk_Dying() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = AI_gpst_CurrentInstance;
    if (!me || !self || !self->pc_VarsBuffer) return AI_C_CodeCompiledEnd;
    AI_TrackRefresh(g_refs);
    const float now = Now();

    // The stored action and the engine's current one are separate sources. Both are read once, so
    // an action set further down does not change these flags within the frame.
    const int32_t last = Int(Tarvo_mi_CurAction);
    const bool falling = last == 417 || last == 418 || last == 419;
    const bool lying = last == 393 || last == 395;
    const int32_t action = AI_EvalFunc_ACTCurrentActionGet_C(me);
    const bool down = action == 59 || action == 396;
    const bool marked = AI_EvalFunc_ACTItemValueTest_C(me, 4096) != 0;
    const bool ground = AI_EvalFunc_COLReportTest_C(me, kGroundReport) != 0;
    const int32_t pad = Int(Tarvo_mi_PadIndex);
    // A reference and not a copy: what FallAgain and FinalDeath write to the variable is seen
    // through it too.
    int32_t& state = Int(Tarvo_mi_ActionId);

    // 1. A rewind out of death.
    if (state != kDead && Int(Tarvo_mi_PowerEnabled) && Int(Tarvo_mi_PowerCharges) > 0 &&
        !AI_EvalFunc_VCRIsRewinding_C() && AI_EvalFunc_VCRRecordedRatioGet_C() > 0.01f) {
        int32_t pressed = 0;
        // A press up to 0.35 old still counts, so the button may go down slightly early.
        Tarvo_fn_bWasButtonPressedWithin(me, &pressed, pad, 4, 0.35f);
        OBJ_tdst_GameObject* vcr = Cached(kRefVcr);
        int32_t started = 0;
        if (pressed && vcr) VCR_Manager_fn_StartRewind(vcr, &started, 0.0f, 1, 0);
        // A charge is paid only when the manager reports a started rewind. Returning here keeps
        // the death from advancing in that same frame.
        if (started) {
            AI_EvalFunc_SNDEventPlayForced_C(me, 2, g_refs.aul_Values[kRefRewindSound]);
            --Int(Tarvo_mi_PowerCharges);
            return AI_C_CodeCompiledEnd;
        }
    }

    bool final_death = false;
    int32_t final_action = -1;
    if (state == kFalling) {
        // 2. Falling.
        if (action == 346 && AI_EvalFunc_ANIFrameGet_C(me, 0) < 10.0f) return AI_C_CodeCompiledEnd;
        if ((marked || down) && ground) {
            Tarvo_fn_EmitLandingEffects(me, 6.0f);
            int32_t bumped = 0;
            // A bump at an edge leaves the state at falling, so a later frame tests the landing
            // again. The frame ends here in both cases.
            Tarvo_fn_bBumpNearEdge(me, &bumped);
            if (!bumped) {
                EndTimeEffect();
                Float(Tarvo_mf_DeathTime) = now;
                Float(Tarvo_mf_DeathDelay) = DeathDelayFromRecorder();
                if (AI_EvalFunc_VCRIsRecording_C()) AI_EvalFunc_VCRRewindStop_C();
                // The first action follows the impact, the second comes with the final death. They
                // are chosen as a pair, 64 with 65 or 429 with 430.
                Int(Tarvo_mi_DeathAction) = down ? 64 : 429;
                Int(Tarvo_mi_DeathActionB) = down ? 65 : 430;
                AI_EvalFunc_ACTActionSet_C(me, down ? 62 : 63);
                AI_EvalFunc_SNDEventPlay_C(me, 2, g_refs.aul_Values[kRefImpactSound]);
                Tarvo_fn_EmitLandingEffects(me, 6.0f);
                Rumble();
                state = kHitGround;
            }
            return AI_C_CodeCompiledEnd;
        }
        // Recorded time ran out in the air: he dies without landing, and the action playing stays
        // because final_action is still -1.
        if (AI_EvalFunc_VCRRecordedRatioGet_C() == 0.0f) {
            Float(Tarvo_mf_DeathDelay) = 1.0f;
            final_death = true;
        }
    } else if (state == kHitGround) {
        // 3. On the ground.
        if (action == 387) Tarvo_fn_PullToAnchor(me, 2.0f);
        if (action == 405) Tarvo_fn_PullToAnchor(me, 6.0f);
        // Action 419 is tested from frame 4 on without waiting for action item 1, which the check
        // below requires.
        if (last == 419 && AI_EvalFunc_ANIFrameGet_C(me, 0) > 4.0f && !ground) {
            FallAgain(me);
            return AI_C_CodeCompiledEnd;
        }
        if ((falling || lying) && AI_EvalFunc_ACTCurrentItemGet_C(me) == 1) {
            if (!ground) {
                FallAgain(me);
                return AI_C_CodeCompiledEnd;
            }
            int32_t bumped = 0;
            Tarvo_fn_bBumpNearEdge(me, &bumped);
            // Unlike FallAgain, a bump changes only the state and leaves the action playing.
            if (bumped) {
                state = kFalling;
                return AI_C_CodeCompiledEnd;
            }
        }
        // Only the end of the animation leads on to lying. Running out of recorded time is not
        // tested in this state, so the impact plays to its end first.
        if (AI_EvalFunc_ANILayerEndFlagGet_C(me)) {
            AI_EvalFunc_COLZDEActiveSet_C(me, 0, 4);
            AI_EvalFunc_OBJFatherDetach_C(me);
            EndTimeEffect();
            if (!down) AI_EvalFunc_ACTActionSet_C(me, Int(Tarvo_mi_DeathAction));
            state = kLying;
        }
    } else if (state == kLying) {
        // 4. Lying.
        if (down && ground) {
            Tarvo_fn_EmitLandingEffects(me, 6.0f);
            Rumble();
            Int(Tarvo_mi_DeathActionB) = 65;
            AI_EvalFunc_ACTActionSetWithTransition_C(me, 64, 62, 16, 10);
            AI_EvalFunc_COLZDEActiveSet_C(me, 0, 4);
        }
        if (AI_EvalFunc_VCRRecordedRatioGet_C() == 0.0f) {
            Float(Tarvo_mf_DeathDelay) = 2.0f;
            final_death = true;
            // down still holds the value from the start of the frame, so an impact action set just
            // above is not replaced.
            if (!down) final_action = Int(Tarvo_mi_DeathActionB);
        }
    } else if (state == kDead) {
        // 5. Dead: the menu once the delay has passed.
        if (now - Float(Tarvo_mf_DeathTime) >= Float(Tarvo_mf_DeathDelay)) {
            if (OBJ_tdst_GameObject* global = Cached(kRefGlobal)) Global_fn_OpenInterfaceMenu(global);
            // The state stays kDead and the delay stays passed, so another run of this track would
            // open the menu again.
            AI_EvalFunc_AITrackCurClear_C();
            *AI_gpul_CurrentNodeHolder = AI_C_NodeWord_Native;
            return AI_C_CodeCompiledEnd;
        }
    }
    // 6. The final death.
    if (final_death) {
        FinalDeath(me, final_action);
        return AI_C_CodeCompiledEnd;
    }

    // 7. The recorded time left for a rewind runs down, ten times faster
    // without a charge or with button 1 held.
    if (state != kDead && !AI_EvalFunc_VCRIsRecording_C()) {
        int32_t held = 0;
        Tarvo_fn_bIsButtonHeld(me, &held, pad, 1);
        const bool slow = Int(Tarvo_mi_PowerCharges) > 0 && Int(Tarvo_mi_PowerEnabled) && !held;
        // With a frame time of 0.02 this spends 0.02 or 0.2. Once the ratio reads zero, the
        // falling and lying states turn final.
        AI_EvalFunc_VCRRecordedTimeSpend_C((slow ? 1.0f : 10.0f) * FrameTime());
    }
    return AI_C_CodeCompiledEnd;
}
