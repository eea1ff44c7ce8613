/*
 * Runs a knocked-down enemy from its fall through the lying to the get-up, and the effect that
 * rises around it before it stands. The track does one step per run and picks it from bits of
 * mi_SenseFlags, the current action and the end of the animation. It starts the rising effect,
 * which then lives on its own clock and is moved on by EnemyBrain_fn_UpdateRiseEffect. All state
 * is in the enemy's variable buffer, so each procedure sets its context and tests the buffer
 * before it reads a variable. The effect's objects are kept between knock-downs and go only when
 * EnemyBrain_fn_DestroyEffectObjects takes them down.
 */
#include "GameScripts/Enemies/EnemyBrainKnockDown.h"

#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/Enemies/EnemyBrainArms.h"
#include "GameScripts/Enemies/EnemyBrainDecisionSupport.h"
#include "GameScripts/Enemies/EnemyBrainDispatch.h"
#include "GameScripts/Enemies/EnemyBrainHitEffects.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "GameScripts/Enemies/EnemyBrainPresentation.h"
#include "GameScripts/Enemies/EnemyBrainState.h"
#include "GameScripts/Enemies/EnemyBrainStatus.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"

using namespace enemybrain;

namespace {

constexpr int32_t kLying = 88;
constexpr int32_t kGetUp = 44;
constexpr int32_t kOtherGetUp = 90;

// Bits of mi_SenseFlags.
constexpr int32_t kStruckWhileDown = 0x100;
// Covers the four bits 0x100 to 0x800, so clearing it also clears kStruckWhileDown and
// kReleaseHolds.
constexpr int32_t kDownBits = 0xf00;
constexpr int32_t kReleaseHolds = 0x400;
constexpr int32_t kStandingHold = 0x8000;
// The same number as kGlowHidden but in another word: this one belongs to mi_SenseFlags, that one
// to the glow's visual flags.
constexpr int32_t kRetrieveHold = 0x40000;

constexpr int32_t kNoise = 0;  // the rising effect's NoiseEffect id
// Visual flags of the glow: shown only while the sequence runs.
constexpr uint32_t kGlowHidden = 0x40000;

bool BrainVars() { return HasVarsOfSize(EnemyBrain_C_VarBufferSize); }
// Gives null when the variable names no live object, which is why the callers test the result
// before most uses.
OBJ_tdst_GameObject* Obj(int32_t offset) { return AI_pst_LiveObject(Ref(offset)); }

// The previous collision position moves along with the object; otherwise it would stay at the old
// place after the jump.
void Place(OBJ_tdst_GameObject* o, const MATH_tdst_Vector& at) {
    AI_EvalFunc_OBJPosSet_C(o, &at);
    AI_EvalFunc_COLPrevMatrixPosSet_C(o, &at);
}

// A generated copy of a template at the enemy's place, in the default world.
OBJ_tdst_GameObject* CopyHere(OBJ_tdst_GameObject* source) {
    const MATH_tdst_Vector at = Vec(EnemyBrain_mv_Position);
    OBJ_tdst_GameObject* copy = AI_EvalFunc_OBJCreateCopy_C(source, &at, source);
    if (copy) AI_EvalFunc_OBJWorldReset_C(copy);
    return copy;
}

// Does nothing while the noise object is not live, so the update can set its values without a test
// of its own.
void Noise(int32_t param, float value) {
    if (OBJ_tdst_GameObject* noise = Obj(EnemyBrain_mk_RiseNoise))
        AI_EvalFunc_MDFNoiseEffectParamSet_C(noise, kNoise, param, value);
}

// The rising effect's copy with its three bone objects, made once.
void MakeRiseEffect() {
    OBJ_tdst_GameObject* copy = CopyHere(Obj(EnemyBrain_mk_RiseTemplate));
    if (!copy) return;
    // Stored before the bones are looked up, so the copy can be found and destroyed later even if
    // a bone object is missing.
    Ref(EnemyBrain_mk_RiseEffect) = RefOf(copy);
    OBJ_tdst_GameObject* column = AI_EvalFunc_ANIBoneObjectGet_C(copy, 1);
    OBJ_tdst_GameObject* noise = AI_EvalFunc_ANIBoneObjectGet_C(copy, 2);
    OBJ_tdst_GameObject* glow = AI_EvalFunc_ANIBoneObjectGet_C(copy, 3);
    Ref(EnemyBrain_mk_RiseColumn) = RefOf(column);
    Ref(EnemyBrain_mk_RiseNoise) = RefOf(noise);
    Ref(EnemyBrain_mk_RiseGlow) = RefOf(glow);
    if (!glow) return;
    AI_EvalFunc_OBJGraphicObjectRecreate_C(glow);
    AI_EvalFunc_OBJVisualFlagsSet_C(glow, 0x2000000, 1);
    AI_EvalFunc_OBJVisualParamSet_C(glow, 32, 2.0f);
    // Ties the glow to the enemy's bone. EnemyBrain_fn_DestroyEffectObjects undoes this link
    // before it destroys the copy.
    AI_EvalFunc_OBJVisualLink_C(glow, Obj(EnemyBrain_mk_Bone2));
    AI_EvalFunc_OBJVisualParamSet_C(glow, 1, Float(EnemyBrain_mf_RiseVisual1));
    AI_EvalFunc_OBJVisualParamSet_C(glow, 33, Float(EnemyBrain_mf_RiseVisual33));
    AI_EvalFunc_OBJVisualParamSet_C(glow, 34, Float(EnemyBrain_mf_RiseVisual34));
}

// Destroys the object a variable names and clears it; false when the
// destruction tells the running script to stop.
bool Destroy(int32_t offset) {
    OBJ_tdst_GameObject* o = Obj(offset);
    // On a stop the variable keeps its reference and the caller has to return at once. An object
    // that is no longer live only has its variable cleared.
    if (o && AI_EvalFunc_OBJDestroy_C(o) != AI_C_CodeCompiledEnd) return false;
    Ref(offset) = 0;
    return true;
}

bool IsAction(OBJ_tdst_GameObject* o, int32_t current, int32_t wanted) {
    int32_t is = 0;
    EnemyBrain_fn_bIsAction(o, &is, current, wanted);
    return is != 0;
}

// The get-up of a lying enemy: the other one always, the plain one unless a
// retrieve holds it.
void GetUp(OBJ_tdst_GameObject* o) {
    // When a hold stops the plain get-up, no action starts and the time stamp stays. The enemy
    // goes on lying, and a later run of the track gets it up once the hold is gone.
    if (Int(EnemyBrain_mi_AltGetUp))
        EnemyBrain_fn_StartAction(o, kOtherGetUp, 0, 1);
    else if (!(Int(EnemyBrain_mi_SenseFlags) & kRetrieveHold))
        EnemyBrain_fn_StartAction(o, kGetUp, 0, 1);
}

}  // namespace

void EnemyBrain_fn_StartKnockDown(OBJ_tdst_GameObject* enemy, int32_t without_mark) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars()) return;
    Float(EnemyBrain_mf_KnockDownStart) = Now();
    // This is the clock the track measures by. It is stamped again when the lying begins and when
    // the holds are released, while mf_KnockDownStart keeps the time set here.
    Float(EnemyBrain_mf_KnockDownTime) = Now();
    Int(EnemyBrain_mi_HitState) = 2;
    if (Int(EnemyBrain_mi_PaletteFx))
        if (OBJ_tdst_GameObject* pelvis = Obj(EnemyBrain_mk_Pelvis)) AI_EvalFunc_MDFPaletteFxTrigger_C(pelvis, 0, 2);
    if (without_mark == 0) EnemyBrain_fn_AddHitMark(enemy, 5);
}

void EnemyBrain_fn_SetRetrieveHold(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (BrainVars()) Int(EnemyBrain_mi_SenseFlags) |= kRetrieveHold;
}

void EnemyBrain_fn_ClearRetrieveHold(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (BrainVars()) Int(EnemyBrain_mi_SenseFlags) &= ~kRetrieveHold;
}

void EnemyBrain_fn_ClearStandingRetrieveHold(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (BrainVars()) Int(EnemyBrain_mi_SenseFlags) &= ~(kRetrieveHold | kStandingHold);
}

// The order of the tests is the priority: a pending release of the holds, a blow while down, the
// lying, the end of the fall, and last the fall itself. Each run takes one of these and returns.
int32_t EnemyBrain_trk_KnockDown() {
    OBJ_tdst_GameObject* o = AI_gpst_CurrentGameObject;
    if (!o || !BrainVars()) return AI_C_CodeCompiledEnd;
    Int(EnemyBrain_mi_ActionDone) = 0;
    // A reference, so the line that drops kReleaseHolds works on the word the two clear procedures
    // have just changed.
    int32_t& sense = Int(EnemyBrain_mi_SenseFlags);
    if (sense & kReleaseHolds) {
        // Until three seconds have passed since the stamp nothing else in the track runs, so there
        // is no get-up either. The new stamp then makes the lying time count from the release:
        // stamped at 10 and released at 13, a lie of 5 seconds runs out at 18.
        if (AI_EvalFunc_TIMEElapsed_C(Float(EnemyBrain_mf_KnockDownTime), 3.0f)) {
            Float(EnemyBrain_mf_KnockDownTime) = Now();
            EnemyBrain_fn_ClearRetrieveHold(o);
            EnemyBrain_fn_ClearStandingRetrieveHold(o);
            sense &= ~kReleaseHolds;
        }
        return AI_C_CodeCompiledEnd;
    }
    const int32_t a = AI_EvalFunc_ACTCurrentActionGet_C(o);
    const bool lying = IsAction(o, a, kLying);
    if (sense & kStruckWhileDown) {
        // Taken off even when the enemy is not lying, so a blow during the fall is used up without
        // restarting anything.
        sense &= ~kDownBits;
        if (lying) {
            // The value is 0x80000058, built unsigned because the top bit does not fit a positive
            // int32_t. StartKnockDown then stamps the time anew, so the lying time starts over.
            EnemyBrain_fn_SetAction(o, int32_t(0x80000000u | kLying));
            EnemyBrain_fn_StartKnockDown(o, 0);
        }
        return AI_C_CodeCompiledEnd;
    }
    const bool ended = AI_EvalFunc_ANILayerEndFlagGet_C(o) != 0;
    if (lying) {
        const float lie = Float(EnemyBrain_mf_LieDuration);
        const float since = Float(EnemyBrain_mf_KnockDownTime);
        // With a lie of 5 seconds the effect starts at 3 and the get-up at 5. If the animation
        // ends earlier, both happen in the same run. A lie of 2 seconds or less starts the effect
        // at once.
        const bool up = ended || AI_EvalFunc_TIMEElapsed_C(since, lie);
        // The rising effect starts two seconds before the get-up.
        if (!up && !AI_EvalFunc_TIMEElapsed_C(since, lie - 2.0f)) return AI_C_CodeCompiledEnd;
        int32_t active = 0;
        EnemyBrain_fn_bIsRiseEffectActive(o, &active);
        // StartRiseEffect stamps its start time, so calling it on each run of the last two seconds
        // would hold the sequence at its beginning.
        if (!active) EnemyBrain_fn_StartRiseEffect(o);
        if (up) GetUp(o);
        return AI_C_CodeCompiledEnd;
    }
    if (ended) {
        EnemyBrain_fn_ResetBodyState(o);
        // The other get-up follows the fall directly, without any lying. Only the lying needs the
        // fresh time stamp.
        if (Int(EnemyBrain_mi_AltGetUp)) {
            EnemyBrain_fn_StartAction(o, kOtherGetUp, 0, 1);
        } else {
            Float(EnemyBrain_mf_KnockDownTime) = Now();
            EnemyBrain_fn_SetAction(o, kLying);
        }
        // Armed here and used up below by a later run that finds neither the lying action nor an
        // ended animation, so the landing effect comes once.
        Int(EnemyBrain_mi_LandingPending) = 1;
        return AI_C_CodeCompiledEnd;
    }
    const int32_t frames = AI_EvalFunc_ANIFrameCountGet_C(o, 0);
    // A frame count of 0 gives 0 instead of a division by zero, and so no landing.
    const float f = frames > 0 ? AI_EvalFunc_ANIFrameGet_C(o, 0) / float(frames) : 0.0f;
    if (Int(EnemyBrain_mi_LandingPending) == 1) {
        // Special ground answers earlier and with the rumble message in place of the particles. In
        // an animation of 30 frames that is after frame 9, while plain ground waits for frame 21.
        if (Int(EnemyBrain_mi_OnSpecialGround)) {
            if (f > 0.3f) {
                Int(EnemyBrain_mi_LandingPending) = 0;
                EnemyBrain_fn_SendRumbleMessage(o);
            }
        } else if (f >= 0.7f) {
            Int(EnemyBrain_mi_LandingPending) = 0;
            EnemyBrain_fn_GroundImpactParticles(o, 6.0f, 1.5f);
        }
    }
    EnemyBrain_fn_HitTouchingObjects(o);
    return AI_C_CodeCompiledEnd;
}

void EnemyBrain_fn_StartRiseEffect(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars()) return;
    Int(EnemyBrain_mi_RiseEffectActive) = 1;
    Float(EnemyBrain_mf_RiseEffectStart) = Now();
    const MATH_tdst_Vector at = Vec(EnemyBrain_mv_Position);
    // The copy is made on the first start and used again while it lives; later starts only move it
    // and show its parts.
    if (Obj(EnemyBrain_mk_RiseTemplate) && !Obj(EnemyBrain_mk_RiseEffect)) MakeRiseEffect();
    if (OBJ_tdst_GameObject* effect = Obj(EnemyBrain_mk_RiseEffect)) {
        Place(effect, at);
        if (OBJ_tdst_GameObject* column = Obj(EnemyBrain_mk_RiseColumn)) AI_EvalFunc_OBJStatusFlag200000Set_C(column, 0);
        if (OBJ_tdst_GameObject* noise = Obj(EnemyBrain_mk_RiseNoise)) AI_EvalFunc_OBJStatusFlag200000Set_C(noise, 0);
        if (OBJ_tdst_GameObject* glow = Obj(EnemyBrain_mk_RiseGlow)) AI_EvalFunc_OBJVisualFlagsSet_C(glow, 0, kGlowHidden);
    }
    OBJ_tdst_GameObject* extra = Obj(EnemyBrain_mk_RiseExtra);
    if (extra) {
        Place(extra, at);
    } else if (OBJ_tdst_GameObject* source = Obj(EnemyBrain_mk_RiseExtraTemplate)) {
        extra = CopyHere(source);
        Ref(EnemyBrain_mk_RiseExtra) = RefOf(extra);
    }
    // Message 110 starts the extra object, whether new or used again; StopRiseEffect sends it 111.
    if (extra) AI_EvalFunc_MSGSendId_C(extra, 110, 0);
}

// With d as mf_RiseDuration, the noise swells for 0.25 seconds, the column rises until 1, all
// holds until d, fades until d + 0.5 and is stopped at d + 1. Everything follows from the time
// since the start, so a skipped update loses nothing.
void EnemyBrain_fn_UpdateRiseEffect(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars() || !Int(EnemyBrain_mi_RiseEffectActive) || !Ref(EnemyBrain_mk_RiseTemplate)) return;
    const float t = Now() - Float(EnemyBrain_mf_RiseEffectStart);
    const float d = Float(EnemyBrain_mf_RiseDuration);
    const MATH_tdst_Vector here = Vec(EnemyBrain_mv_Position);
    OBJ_tdst_GameObject* glow = Obj(EnemyBrain_mk_RiseGlow);
    OBJ_tdst_GameObject* bone2 = Obj(EnemyBrain_mk_Bone2);
    if (glow && bone2) AI_EvalFunc_OBJMatrixCopy_C(glow, bone2);
    if (OBJ_tdst_GameObject* effect = Obj(EnemyBrain_mk_RiseEffect)) AI_EvalFunc_OBJPosSet_C(effect, &here);
    if (OBJ_tdst_GameObject* extra = Obj(EnemyBrain_mk_RiseExtra); extra && Int(EnemyBrain_mi_RiseExtraFollows))
        AI_EvalFunc_OBJPosSet_C(extra, &here);
    // The column starts one unit below the enemy, and rise lifts it by 0 to 1. At t = 0.625, x is
    // 0.5: the column is half a unit below and noise value 0 is at 4.
    const MATH_tdst_Vector base{here.x, here.y, here.z - 1.0f};
    float rise = 0.0f;
    if (t < 0.25f) {
        const float x = 4.0f * t;
        Noise(10, 0.5f * x);
        Noise(0, 5.0f * x);
        Noise(1, 0.0f);
        Noise(3, 0.3f);
    } else if (t < 1.0f) {
        const float x = (t - 0.25f) / 0.75f;
        rise = x;
        Noise(10, 0.5f);
        Noise(0, 5.0f - 2.0f * x);
        Noise(1, x);
    } else if (t < d + 0.5f) {
        // All four values are set again because SkipRiseEffectToEnd can jump here past the two
        // phases before.
        Noise(1, 1.0f);
        Noise(0, 2.0f);
        Noise(3, 0.3f);
        Noise(10, 0.5f);
        rise = 1.0f;
    }
    // The fade overrides what the rise set, even while the column still rises.
    if (t >= d && t < d + 0.5f) {
        // For d = 3 and t = 3.25, x is 0.5, which gives 0.25 for value 10, 0.5 for value 0 and
        // 0.15 for value 3.
        const float x = (t - d) / 0.5f;
        Noise(10, 0.5f - 0.5f * x);
        Noise(0, 2.0f - 3.0f * x);
        Noise(3, 0.3f - 0.3f * x);
    }
    if (OBJ_tdst_GameObject* column = Obj(EnemyBrain_mk_RiseColumn))
        Place(column, {base.x, base.y, base.z + rise});
    if (t >= d + 1.0f) {
        EnemyBrain_fn_StopRiseEffect(enemy);
        // StopRiseEffect leaves this flag alone. Cleared here, it ends the updates and lets the
        // track start the effect again.
        Int(EnemyBrain_mi_RiseEffectActive) = 0;
    }
}

// Silences and hides the parts but destroys none, so the next StartRiseEffect can show the same
// objects again.
void EnemyBrain_fn_StopRiseEffect(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars()) return;
    if (Obj(EnemyBrain_mk_RiseNoise)) {
        Noise(10, 0.0f);
        Noise(0, 0.0f);
        Noise(3, 0.0f);
    }
    if (OBJ_tdst_GameObject* extra = Obj(EnemyBrain_mk_RiseExtra)) AI_EvalFunc_MSGSendId_C(extra, 111, 0);
    if (OBJ_tdst_GameObject* column = Obj(EnemyBrain_mk_RiseColumn)) AI_EvalFunc_OBJStatusFlag200000Set_C(column, 1);
    if (OBJ_tdst_GameObject* noise = Obj(EnemyBrain_mk_RiseNoise)) AI_EvalFunc_OBJStatusFlag200000Set_C(noise, 1);
    if (OBJ_tdst_GameObject* glow = Obj(EnemyBrain_mk_RiseGlow)) AI_EvalFunc_OBJVisualFlagsSet_C(glow, kGlowHidden, 0);
}

void EnemyBrain_fn_SkipRiseEffectToEnd(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars() || !Int(EnemyBrain_mi_RiseEffectActive)) return;
    const float d = Float(EnemyBrain_mf_RiseDuration);
    // Moves the start back so that exactly d seconds seem to have passed: at time 20 with a start
    // of 19 and d = 3, the start becomes 17. Once d has passed it stays, or the fade would begin
    // again.
    if (!AI_EvalFunc_TIMEElapsed_C(Float(EnemyBrain_mf_RiseEffectStart), d)) Float(EnemyBrain_mf_RiseEffectStart) = Now() - d;
}

void EnemyBrain_fn_bIsRiseEffectActive(OBJ_tdst_GameObject* enemy, int32_t* out) {
    AI_ProcedureContext context(enemy);
    *out = BrainVars() ? Int(EnemyBrain_mi_RiseEffectActive) : 0;
}

void EnemyBrain_fn_DestroyEffectObjects(OBJ_tdst_GameObject* enemy) {
    AI_ProcedureContext context(enemy);
    if (!BrainVars()) return;
    // Tests the stored reference, not the live object, so a reference to an object already gone is
    // cleared too.
    if (Ref(EnemyBrain_mk_AttachedEffect)) {
        if (OBJ_tdst_GameObject* attached = Obj(EnemyBrain_mk_AttachedEffect))
            AI_EvalFunc_OBJVisualLink_C(attached, nullptr);
        if (!Destroy(EnemyBrain_mk_AttachedEffect)) return;
    }
    Int(EnemyBrain_mi_Life) = 0;
    Int(EnemyBrain_mi_LifeReserve) = 0;
    if (Ref(EnemyBrain_mk_RiseEffect)) {
        if (OBJ_tdst_GameObject* effect = Obj(EnemyBrain_mk_RiseEffect))
            if (OBJ_tdst_GameObject* glow = AI_EvalFunc_ANIBoneObjectGet_C(effect, 3))
                AI_EvalFunc_OBJVisualLink_C(glow, nullptr);
        if (!Destroy(EnemyBrain_mk_RiseEffect)) return;
        // These three were bone objects of the destroyed copy, so their references go with it.
        for (int32_t v : {EnemyBrain_mk_RiseColumn, EnemyBrain_mk_RiseNoise, EnemyBrain_mk_RiseGlow}) Ref(v) = 0;
    }
    // The last step, so a stop needs no early return here.
    if (Ref(EnemyBrain_mk_SecondHalf)) Destroy(EnemyBrain_mk_SecondHalf);
}
