/*
 * Gives an enemy a stack of timed speed factors, kept in its AI variables, and feeds the result to
 * the object's time factor. The last entry pushed runs first, so a sequence is pushed in reverse,
 * as StartFrozen does. UpdateTimeFactor walks down from the top: it pops what has run out, lets a
 * running entry hold those below it, and eases the current factor toward the top one.
 * EnemyBrain_mi_ActionBlockHeld marks a frozen phase that is still to be closed, palette effect
 * included, once the stack is empty. The public functions open a context and pass Enter before
 * they touch a variable.
 */
#include "GameScripts/Enemies/EnemyBrainTime.h"

#include <algorithm>

#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Enemies/EnemyBrainDecisionSupport.h"
#include "GameScripts/Enemies/EnemyBrainDispatch.h"
#include "GameScripts/Enemies/EnemyBrainKeys.h"
#include "GameScripts/Enemies/EnemyBrainState.h"
#include "GameScripts/GameFlow/VCR_Manager.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"

using ebd::Elem;
using ebd::Float;
using ebd::Int;
using ebd::Ref;

namespace {

enum : int { kVcr, kCount };
// The rows follow the order of the enum above, whose values index g_refs.aul_Values.
const AI_tdst_KeyRef kRefs[kCount] = {
    {AI_REF_GameObject, EnemyBrain_C_Obj_VcrManager},
};
AI_tdst_RefCache<kCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

constexpr int32_t kSize = EnemyBrain_C_TimeFactorCount;

// Tests the current instance, so the caller's AI_ProcedureContext has to be open first. On false
// the caller leaves without touching a brain variable. On success the references are refreshed
// too, which StartFrozen needs before it reads the VCR manager.
bool Enter() {
    if (!AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, EnemyBrain_C_VarBufferSize)) return false;
    AI_ProcedureRefresh(g_refs, g_stamp);
    return true;
}

// The three tables are parallel: the same index in each makes one entry. Callers keep the index
// within 0 to 5.
float& Duration(int32_t i) { return Elem<float>(EnemyBrain_mf_TimeFactorDuration_Data, i); }
float& Start(int32_t i) { return Elem<float>(EnemyBrain_mf_TimeFactorStart_Data, i); }
float& Factor(int32_t i) { return Elem<float>(EnemyBrain_mf_TimeFactorValue_Data, i); }
// The count as the walk may use it: never past the table.
int32_t& Count() { return Int(EnemyBrain_mi_TimeFactorCount); }
int32_t UsedCount() { return std::clamp(Count(), 0, kSize); }

OBJ_tdst_GameObject* SecondHalf() { return ebd::Live(Ref(EnemyBrain_mk_SecondHalf)); }

// The factor on the object and on the second half.
void Apply(OBJ_tdst_GameObject* o, float factor) {
    AI_EvalFunc_OBJTimeFactorSet_C(o, factor);
    if (OBJ_tdst_GameObject* half = SecondHalf()) AI_EvalFunc_OBJTimeFactorSet_C(half, factor);
}

void TriggerPelvis(int32_t mode) {
    if (!Int(EnemyBrain_mi_FrozenPaletteFx)) return;
    if (OBJ_tdst_GameObject* pelvis = ebd::Live(Ref(EnemyBrain_mk_Pelvis)))
        AI_EvalFunc_MDFPaletteFxTrigger_C(pelvis, 0, mode);
}

// The stack emptied: the second half takes entry 0's factor and its bone's
// palette ends.
void SecondHalfToBottom() {
    // Popping lowers the count but leaves the table as it was, so Factor(0) can still be read here
    // after the last entry is gone.
    OBJ_tdst_GameObject* half = SecondHalf();
    if (!half) return;
    AI_EvalFunc_OBJTimeFactorSet_C(half, Factor(0));
    if (OBJ_tdst_GameObject* bone = ebd::Live(Ref(EnemyBrain_mk_SecondHalfBone)))
        AI_EvalFunc_MDFPaletteFxTrigger_C(bone, 0, 4);
}

bool FastForwardHeld() {
    OBJ_tdst_GameObject* director = ebd::Director();
    // Without a director the answer is no, and UpdateTimeFactor then releases a held entry.
    if (!director) return false;
    int32_t value = 0;
    ActorDirector_fn_iGetFastForwardTurnOff(director, &value);
    return value != 0;
}

// The held entry is released: the enemy leaves the slowed state, whose own
// reset of the stack would cut the glide back short, so the walk goes on
// over the stack as it was.
void LeaveFrozen(OBJ_tdst_GameObject* o) {
    struct Entry {
        float duration, start, factor;
    } saved[kSize];
    // All six entries are saved, not just the used ones, together with the raw count. The current
    // factor is not saved, because the caller sets it from the popped entry right afterwards.
    const int32_t count = Count();
    for (int32_t i = 0; i < kSize; ++i) saved[i] = {Duration(i), Start(i), Factor(i)};
    EnemyBrain_fn_LeaveSlowedState(o);
    Count() = count;
    for (int32_t i = 0; i < kSize; ++i) {
        Duration(i) = saved[i].duration;
        Start(i) = saved[i].start;
        Factor(i) = saved[i].factor;
    }
}

void Push(float duration, float factor) {
    const int32_t n = Count();
    // The count is also the write index, so a negative one is refused as well as a full table. The
    // entry is dropped without a message.
    if (n < 0 || n >= kSize) return;
    Start(n) = ebd::Now();
    Duration(n) = duration;
    Factor(n) = factor;
    Count() = n + 1;
}

// EnemyBrain_mf_TimeFactor keeps its value, so an entry pushed after this glides from the last
// factor and not from 1. The second half is not touched here; UpdateTimeFactor brings it along.
void Clear(OBJ_tdst_GameObject* o) {
    Count() = 0;
    AI_EvalFunc_OBJTimeFactorSet_C(o, 1.0f);
}

OBJ_tdst_GameObject* PaletteObject(OBJ_tdst_GameObject* palette) {
    if (!palette) AI_DiagError("AI Error: Invalid Bone");
    return palette;
}

void Timing(OBJ_tdst_GameObject* palette, float total, bool clamped) {
    if (!Int(EnemyBrain_mi_PaletteFx)) return;
    OBJ_tdst_GameObject* p = PaletteObject(palette);
    const float in = Float(EnemyBrain_mf_PaletteFadeIn);
    const float out = Float(EnemyBrain_mf_PaletteFadeOut);
    // The hold is what the two fades leave of the total. With fades of 0.5 s each, a total of 2 s
    // holds for 1 s; a total of 0.5 s gives -0.5, which the clamped form raises to 0.
    float hold = total - (out + in);
    if (clamped) hold = std::max(hold, 0.0f);
    if (!p) return;
    AI_EvalFunc_MDFPaletteFxParamSet_C(p, 0, 2, in);
    AI_EvalFunc_MDFPaletteFxParamSet_C(p, 0, 3, hold);
    AI_EvalFunc_MDFPaletteFxParamSet_C(p, 0, 4, out);
}

}  // namespace

void EnemyBrain_fn_PushTimeFactor(OBJ_tdst_GameObject* o, float duration, float factor) {
    AI_ProcedureContext context(o);
    if (Enter()) Push(duration, factor);
}

// The count does not change: an entry written at or above it is not in force, and a later push
// onto that index overwrites it.
void EnemyBrain_fn_SetTimeFactorEntry(OBJ_tdst_GameObject* o, int32_t i, float duration, float factor) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    if (i < 0 || i >= kSize) {
        AI_DiagError("Array Out of bound");
        return;
    }
    Start(i) = ebd::Now();
    Duration(i) = duration;
    Factor(i) = factor;
}

void EnemyBrain_fn_ShortenTimeFactor(OBJ_tdst_GameObject* o, int32_t i, float amount) {
    AI_ProcedureContext context(o);
    if (!Enter() || i < 0 || i >= kSize) return;
    const int32_t n = Count();
    // The top entry first loses the time it has already run; a lower one has not begun and loses
    // just the amount. Held entries stay untouched, as their duration is compared with the marker
    // value.
    if (n == i + 1 && Duration(i) != EnemyBrain_C_TimeFactorHeld)
        Duration(i) = std::max(0.0f, Duration(i) - (ebd::Now() - Start(i)));
    if (i < n && Duration(i) != EnemyBrain_C_TimeFactorHeld) Duration(i) = std::max(0.0f, Duration(i) - amount);
}

void EnemyBrain_fn_ClearTimeFactor(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (Enter()) Clear(o);
}

void EnemyBrain_fn_ResetTimeFactorsToNormal(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    Clear(o);
    Push(0.1f, 1.0f);
}

void EnemyBrain_fn_bHasTimeFactor(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = Enter() && Count() > 0 ? 1 : 0;
}

void EnemyBrain_fn_StartFrozen(OBJ_tdst_GameObject* o, float duration) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    int32_t blocked = 0;
    if (OBJ_tdst_GameObject* director = ebd::Director()) ActorDirector_fn_bIsActionBlocked(director, &blocked);
    // Without a director blocked stays 0, so the rewind lock is still raised.
    if (!blocked) {
        if (OBJ_tdst_GameObject* vcr = ebd::Live(g_refs.aul_Values[kVcr])) VCR_Manager_fn_RaiseRewindLock(vcr, 0.5f);
    }
    Int(EnemyBrain_mi_ActionBlockHeld) = 1;
    Clear(o);
    // Pushed in reverse order of play. For a duration of 5 s the enemy glides to 0.1 for 0.1 s,
    // stays there for 4.8 s and glides back to 1 in 0.1 s. Below 0.2 s the middle entry has length
    // 0. With the held marker the subtraction changes nothing, since floats near 1e8 are 8 apart,
    // so the middle entry still compares equal to the marker.
    Push(0.1f, 1.0f);
    Push(std::max(duration - 0.2f, 0.0f), 0.1f);
    Push(0.1f, 0.1f);
    TriggerPelvis(1);
}

void EnemyBrain_fn_UpdateProximitySlowMotion(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    float& left = Float(EnemyBrain_mf_ProximityFactor);
    if (!(left > 0.0f)) return;
    // Clamping to exactly 0 makes the freeze start once: on the next call the test above returns
    // early.
    left = std::max(0.0f, left - ebd::FrameTime());
    if (left > 0.0f) return;
    // The effect gets its timing before StartFrozen triggers it.
    EnemyBrain_fn_SetPaletteFxTiming(o, ebd::Live(Ref(EnemyBrain_mk_Pelvis)), EnemyBrain_C_TimeFactorHeld);
    EnemyBrain_fn_StartFrozen(o, EnemyBrain_C_TimeFactorHeld);
}

void EnemyBrain_fn_UpdateTimeFactor(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    const float now = ebd::Now();
    if (UsedCount() == 0) {
        Count() = 0;
        // The cast cuts the fraction off: 0.1 becomes 0 and is reset to 1, while 1.5 counts as 1
        // and stays.
        if (int32_t(AI_EvalFunc_OBJTimeFactorGet_C(o)) != 1) Apply(o, 1.0f);
        // Reached when the stack was cleared from outside during a frozen phase. The flag makes
        // the closing steps run once.
        if (Int(EnemyBrain_mi_ActionBlockHeld)) {
            TriggerPelvis(4);
            SecondHalfToBottom();
            Int(EnemyBrain_mi_ActionBlockHeld) = 0;
        }
        return;
    }
    Count() = UsedCount();
    for (int32_t c = Count() - 1; c >= 0; --c) {
        if (!AI_EvalFunc_TIMEElapsed_C(Start(c), Duration(c))) {
            // A running entry holds the ones below: they count from now.
            if (Duration(c) != EnemyBrain_C_TimeFactorHeld || FastForwardHeld()) {
                // The entry below restarts each frame while this one runs, so its full duration is
                // left when it comes to the top.
                if (c > 0) Start(c - 1) = now;
                break;
            }
            LeaveFrozen(o);
        }
        // The current factor jumps to that of the popped entry, so the glide to the next one
        // starts from its exact value.
        const int32_t n = --Count();
        Float(EnemyBrain_mf_TimeFactor) = Factor(n);
        Apply(o, Factor(n));
    }
    const int32_t count = Count();
    if (count > 0) {
        const int32_t d = count - 1;
        float& factor = Float(EnemyBrain_mf_TimeFactor);
        if (factor != Factor(d)) {
            // The top entry runs (it did not elapse), so its duration is
            // above 0 here.
            const float t = Duration(d) > 0.0f ? (now - Start(d)) / Duration(d) : 1.0f;
            // The weight is the share of the duration that has passed, but no more than the target
            // factor. At half time, going from 0.1 to 1 gives 0.55, while going from 1 to 0.1 uses
            // a weight of 0.1 and gives 0.91.
            const float w = std::clamp(std::min(t, Factor(d)), 0.0f, 1.0f);
            factor = factor + (Factor(d) - factor) * w;
            Apply(o, factor);
        }
        return;
    }
    // The walk popped the last entry in this call, so the frozen phase is closed here and the
    // empty branch above has nothing left to close.
    Int(EnemyBrain_mi_ActionBlockHeld) = 0;
    TriggerPelvis(4);
    AI_EvalFunc_OBJTimeFactorSet_C(o, Factor(0));
    SecondHalfToBottom();
}

void EnemyBrain_fn_fGetSlowMotionRemaining(OBJ_tdst_GameObject* o, float* out) {
    AI_ProcedureContext context(o);
    *out = 0.0f;
    if (!Enter()) return;
    const int32_t n = UsedCount();
    if (n == 0) return;
    float sum = 0.0f;
    // Lower entries wait for the top one, so they count in full and just the top one's running
    // time is taken off. StartFrozen with 5 s, asked after 0.05 s, gives 4.95. A held entry makes
    // the result about 1e8.
    for (int32_t i = 0; i < n; ++i) sum += Duration(i);
    *out = sum - (ebd::Now() - Start(n - 1));
    if (*out < 0.0f) AI_DiagError("AI Error: Remaining time is lower than 0.0 sec");
}

void EnemyBrain_fn_SetPaletteFxTiming(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* palette, float total) {
    AI_ProcedureContext context(o);
    if (Enter()) Timing(palette, total, false);
}

void EnemyBrain_fn_SetPaletteFxTimingClamped(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* palette, float total) {
    AI_ProcedureContext context(o);
    if (Enter()) Timing(palette, total, true);
}

void EnemyBrain_fn_EndPaletteFx(OBJ_tdst_GameObject* o, OBJ_tdst_GameObject* palette) {
    AI_ProcedureContext context(o);
    if (!Enter() || !Int(EnemyBrain_mi_PaletteFx)) return;
    OBJ_tdst_GameObject* p = PaletteObject(palette);
    if (!p) return;
    // Without fade-in and hold the fade-out is the one phase with any length left.
    AI_EvalFunc_MDFPaletteFxParamSet_C(p, 0, 2, 0.0f);
    AI_EvalFunc_MDFPaletteFxParamSet_C(p, 0, 3, 0.0f);
    AI_EvalFunc_MDFPaletteFxParamSet_C(p, 0, 4, Float(EnemyBrain_mf_PaletteFadeOut));
}

void EnemyBrain_fn_ResumeAfterFastForward(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter() || !Int(EnemyBrain_mb_DisintegrationCheck)) return;
    EnemyBrain_fn_EndPaletteFx(o, AI_pst_LiveObject(Ref(EnemyBrain_mo_Body)));
    EnemyBrain_fn_ResetTimeFactorsToNormal(o);
}
