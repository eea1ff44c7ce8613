/*
 * Runs the visual effects a hit leaves on an enemy as small timed state machines whose state lies
 * in that enemy's own variables. The functions called from outside first open a procedure context
 * for the enemy and pass Enter, which guards the variable block and refreshes the cached object
 * keys. Starting functions set a state word or a start time, updating functions advance it by the
 * current time or the frame time and write modifier parameters, and stopping functions silence the
 * effect and leave a resting value.
 */
#include "GameScripts/Enemies/EnemyBrainHitEffects.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/Enemies/EnemyBrainKeys.h"
#include "GameScripts/Enemies/EnemyBrainLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"

using namespace enemybrain;

namespace {

constexpr uint32_t kNoiseEffect = 23;  // the modifier type of the noise effects
// Slot k drives the noise effect with id k + 2, so the six slots use ids 2 to 7, next to the
// pulse's id 8.
constexpr int32_t kSlots = 6;
constexpr int32_t kPulseId = 8;
constexpr int32_t kDistortion = 17;
constexpr int32_t kWiggleBone = 64;
// Bits 4 to 6 of a slot word outlive a change of state; bit 4 (0x10) is the mark, and the state
// itself sits in bits 0 to 2.
constexpr int32_t kKeptBits = 0x70;
// The effect fade's progress at its end (it fades over 0.5 s).
constexpr float kEffectFadeEnd = 0.5f;

enum : int { kSliceBeam, kCamera, kCount };
const AI_tdst_KeyRef kRefs[kCount] = {
    {AI_REF_GameObject, 0x32003524u},
    {AI_REF_GameObject, EnemyBrain_C_Obj_CombatCamera},
};
AI_tdst_RefCache<kCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

bool Enter() {
    if (!HasVarsOfSize(EnemyBrain_C_VarBufferSize)) return false;
    AI_ProcedureRefresh(g_refs, g_stamp);
    return true;
}

OBJ_tdst_GameObject* Pelvis() { return AI_pst_LiveObject(Ref(EnemyBrain_mk_Pelvis)); }
// The pelvis, reported when it is missing (the work goes on without it).
OBJ_tdst_GameObject* CheckedPelvis() {
    if (Ref(EnemyBrain_mk_Pelvis) == 0) AI_DiagError("Graphic object (Pelvis) is invalid");
    return Pelvis();
}

// The modifier flag works in reverse: 0 turns the effect on and 1 turns it off.
void Switch(OBJ_tdst_GameObject* o, int32_t id, bool on) { AI_EvalFunc_MDFFlagSet_C(o, kNoiseEffect, id, on ? 0 : 1); }
void Param(OBJ_tdst_GameObject* o, int32_t id, int32_t index, float value) {
    AI_EvalFunc_MDFNoiseEffectParamSet_C(o, id, index, value);
}

int32_t& SlotWord(int32_t k) { return Elem<int32_t>(EnemyBrain_mi_NoiseSlotState_Data, k); }
// A state written into a slot word keeps the slot's marks.
void SetState(int32_t k, int32_t state) { SlotWord(k) = (SlotWord(k) & kKeptBits) | state; }
// Takes an effect id, not a slot index: id 2 reads slot 0 and id 7 reads slot 5, and other ids
// would fall outside the six slots.
bool Marked(int32_t id) { return (SlotWord(id - 2) & 0x10) != 0; }
// A mark also flags the first item of the pelvis action of the slot's id,
// which the pelvis's animation reads to keep the mark shown.
void Mark(int32_t id) {
    SlotWord(id - 2) |= 0x10;
    if (OBJ_tdst_GameObject* pelvis = Pelvis()) AI_EvalFunc_ACTItemFlagSet_C(pelvis, id, 0, 1);
}
// Marks the first unmarked slot of the list; false when all are marked.
bool MarkFirst(std::initializer_list<int32_t> ids) {
    for (int32_t id : ids) {
        if (!Marked(id)) {
            Mark(id);
            return true;
        }
    }
    return false;
}
// The fallback once the preferred slot is taken: ids 2, 3, 4 and 5 fill in that order, one a call,
// and with all four marked nothing changes.
void RuleA() {
    if (MarkFirst({2, 3})) return;
    if (Marked(4)) {
        if (!Marked(5)) Mark(5);
    } else {
        Mark(4);
    }
}

// The fraction of a phase of the duration gone; a phase of no duration is
// over at once (no division by zero).
float Progress(float elapsed, float duration) { return duration > 0.0f ? elapsed / duration : 1.0f; }

// Puts the marker object at the pelvis plus 5 times the facing vector; a pelvis at (1, 2, 0)
// facing (0, 1, 0) gives (1, 7, 0).
void PlacePulseObject(OBJ_tdst_GameObject* pelvis) {
    OBJ_tdst_GameObject* marker = AI_pst_LiveObject(Ref(EnemyBrain_mk_PelvisPulseObject));
    if (!marker || !pelvis) return;
    const MATH_tdst_Vector at = Position(pelvis);
    const MATH_tdst_Vector f = Vec(EnemyBrain_mv_Facing);
    const MATH_tdst_Vector p{at.x + 5.0f * f.x, at.y + 5.0f * f.y, at.z + 5.0f * f.z};
    AI_EvalFunc_OBJPosSet_C(marker, &p);
}

void PostEffect(OBJ_tdst_GameObject* o, int32_t parameter, float value) {
    AI_EvalFunc_GFXPostEffectSet_C(o, kDistortion, 1, parameter, value);
}

}  // namespace

// ------------------------------------------------------------------ hit marks
void EnemyBrain_fn_AddHitMark(OBJ_tdst_GameObject* o, int32_t type) {
    AI_ProcedureContext context(o);
    // The pending flag is used up at the end, so one pending hit adds at most one mark however
    // often this is called.
    if (!Enter() || !Int(EnemyBrain_mi_NoiseEffects) || !Int(EnemyBrain_mi_HitMarkPending)) return;
    switch (type) {
        case 1: Marked(6) ? RuleA() : Mark(6); break;
        case 2: Marked(7) ? RuleA() : Mark(7); break;
        case 3:
        case 4:
        case 5: MarkFirst({2, 3, 6, 7}); break;
        case 6: MarkFirst({4, 5, 6, 7}); break;
        default: break;
    }
    for (int32_t k = 0; k < kSlots; ++k) SetState(k, 1);
    Int(EnemyBrain_mi_HitMarkPending) = 0;
}

void EnemyBrain_fn_UpdateHitMarks(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    OBJ_tdst_GameObject* pelvis = CheckedPelvis();
    if (!Int(EnemyBrain_mi_NoiseEffects)) return;
    const float now = Now();
    // The states are tested in rising order with plain ifs, so a slot can pass through several of
    // them in one call, and its word is written back once at the end.
    for (int32_t k = 0; k < kSlots; ++k) {
        const int32_t id = k + 2;
        float& t = Elem<float>(EnemyBrain_mf_NoiseSlotTime_Data, k);
        const bool strong = (SlotWord(k) & 0x10) != 0;
        int32_t state = SlotWord(k) & 7;
        if (state == 0 || state == 5) continue;
        if (state == 1) {
            Switch(pelvis, id, true);
            t = now;
            state = 2;
        }
        if (state == 2) {
            // The rise takes 0.3 s, and parameter 10 gets to its peak in half that time. After
            // 0.15 s a marked slot has g = 0.5 and l = 1, which gives 0.6 for parameter 10 and
            // 1.25 for parameter 0.
            const float g = std::min((now - t) / 0.3f, 1.0f);
            const float l = std::min(2.0f * g, 1.0f);
            Param(pelvis, id, 10, (strong ? 0.6f : 0.3f) * l);
            Param(pelvis, id, 0, (strong ? 2.5f : 2.0f) * g);
            if (g >= 1.0f) {
                t = now;
                state = 3;
            }
        }
        if (state == 3) {
            // The fall begins at 0.75 of the peak and reaches 0 after 0.75 * 0.75 = 0.5625 s. A
            // marked slot thus steps from 2.5 to 1.875 as this state begins.
            const float h = std::max(0.75f - (now - t) / 0.75f, 0.0f);
            Param(pelvis, id, 10, strong ? 0.6f : 0.3f);
            Param(pelvis, id, 0, (strong ? 2.5f : 2.0f) * h);
            if (h <= 0.0f) {
                t = now;
                state = 4;
            }
        }
        if (state == 4) {
            Switch(pelvis, id, false);
            Param(pelvis, id, 0, 0.0f);
            Param(pelvis, id, 10, 0.0f);
            state = 5;
        }
        SetState(k, state);
    }
}

void EnemyBrain_fn_StopNoiseSlots(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    OBJ_tdst_GameObject* pelvis = CheckedPelvis();
    if (!Int(EnemyBrain_mi_NoiseEffects)) return;
    for (int32_t k = 0; k < kSlots; ++k) {
        const int32_t state = SlotWord(k) & 7;
        if (state == 0 || state == 5) continue;
        SetState(k, 5);
        Param(pelvis, k + 2, 0, 0.0f);
        Param(pelvis, k + 2, 10, 0.0f);
    }
}

void EnemyBrain_fn_ResetEndingNoiseSlots(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter() || !Int(EnemyBrain_mi_NoiseEffects)) return;
    // Clearing the low three bits gives state 0 and leaves the mark: 0x15 becomes 0x10. Slots
    // still flashing are passed over.
    for (int32_t k = 0; k < kSlots; ++k)
        if ((SlotWord(k) & 7) == 5) SlotWord(k) &= ~7;
}

void EnemyBrain_fn_ClearHitMarks(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter() || !Int(EnemyBrain_mi_NoiseEffects)) return;
    for (int32_t k = 0; k < kSlots; ++k) SlotWord(k) &= ~0x10;
}

// ------------------------------------------------------------------ effect fade
void EnemyBrain_fn_EndEffectFade(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    Int(EnemyBrain_mb_EffectFadeOn) = 0;
    Float(EnemyBrain_mf_EffectFadeTime) = kEffectFadeEnd;
}

// ------------------------------------------------------------------ pelvis pulse
void EnemyBrain_fn_UpdatePelvisPulse(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    // States 1 to 3 are start, rise and hold, 4 to 6 are restart, fade and switching off, and 7
    // rests. The tests stand in rising order so that one call can run on into the next state.
    if (!Enter() || !Int(EnemyBrain_mi_PelvisPulseOn)) return;
    OBJ_tdst_GameObject* pelvis = CheckedPelvis();
    const float now = Now();
    float& t = Float(EnemyBrain_mf_PelvisPulseTime);
    int32_t& state = Int(EnemyBrain_mi_PelvisPulseState);
    if (state == 1) {
        Switch(pelvis, kPulseId, true);
        t = now;
        Param(pelvis, kPulseId, 10, 0.0f);
        state = 2;
        PlacePulseObject(pelvis);
    }
    if (state == 2) {
        // The full values are written at once, so the rise is only a wait; with a rise time of 0
        // the hold begins in the same call.
        Param(pelvis, kPulseId, 0, 5.0f);
        Param(pelvis, kPulseId, 10, 0.5f);
        if (Progress(now - t, Float(EnemyBrain_mf_PelvisPulseRise)) < 1.0f) return;
        t = now;
        state = 3;
    }
    if (state == 3) {
        // The hold lasts until a restart (state 4) is asked for.
        Param(pelvis, kPulseId, 10, 0.5f);
        Param(pelvis, kPulseId, 0, 5.0f);
        t = now;
        return;
    }
    if (state == 4) {
        t = now;
        state = 5;
        Switch(pelvis, kPulseId, true);
        PlacePulseObject(pelvis);
        Param(pelvis, kPulseId, 10, 1.0f);
    }
    if (state == 5) {
        // Parameter 0 follows e all the way down, while parameter 10 stays at 1 until e falls
        // under 0.2 and then follows 5 * e, which joins without a jump: e = 0.1 gives 0.5 for
        // both.
        const float e = std::max(1.0f - Progress(now - t, Float(EnemyBrain_mf_PelvisPulseFade)), 0.0f);
        Param(pelvis, kPulseId, 0, 5.0f * e);
        if (e < 0.2f) Param(pelvis, kPulseId, 10, 5.0f * e);
        if (e > 0.0f) return;
        t = now;
        state = 6;
    }
    if (state == 6) {
        Param(pelvis, kPulseId, 10, 0.0f);
        Switch(pelvis, kPulseId, false);
        state = 7;
    }
}

void EnemyBrain_fn_StopPelvisPulse(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    // Works whatever the on flag says and also without a pelvis; state 7 is what keeps later
    // updates from touching the effect.
    if (OBJ_tdst_GameObject* pelvis = Pelvis()) {
        Param(pelvis, kPulseId, 10, 0.0f);
        Switch(pelvis, kPulseId, false);
    }
    Int(EnemyBrain_mi_PelvisPulseState) = 7;
}

// ------------------------------------------------------------------ distortion
void EnemyBrain_fn_StartDistortion(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter() || !Int(EnemyBrain_mi_DistortionOn)) return;
    const MATH_tdst_Vector d = Vec(EnemyBrain_mv_DistortionPoint);
    const MATH_tdst_Vector p{d.x - 0.5f, d.y - 0.5f, d.z};
    OBJ_tdst_GameObject* camera = AI_pst_LiveObject(g_refs.aul_Values[kCamera]);
    // 0.707107 is the cosine of 45 degrees. When the camera is missing or the sight test answers
    // 0, no distortion starts and the timer is put at 0.5, which the update takes as finished.
    if (!camera || AI_EvalFunc_OBJSightAngleTo_C(camera, &p, 0.707107f, 2147483648.0f, 1) == 0.0f) {
        Float(EnemyBrain_mf_PostEffectTimer) = 0.5f;
        return;
    }
    const struct {
        int32_t parameter;
        float value;
    } params[] = {{0, 10.0f}, {1, 0.0f}, {2, 0.0f}, {3, p.x}, {4, p.y}, {5, 0.0f}, {6, 0.3f}, {7, 1.0f}, {9, 255.0f}};
    for (const auto& param : params) PostEffect(o, param.parameter, param.value);
    Float(EnemyBrain_mf_PostEffectTimer) = 0.0f;
}

void EnemyBrain_fn_UpdateDistortion(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter() || !Int(EnemyBrain_mi_DistortionOn)) return;
    float& timer = Float(EnemyBrain_mf_PostEffectTimer);
    if (timer >= 0.5f) {
        EnemyBrain_fn_StopDistortion(o);
        return;
    }
    timer += AI_EvalFunc_TIMEFrameGet_C();
    const float t = timer;
    // Parameter 5 goes from 0 to -0.5 in the first 0.1 s and back to 0 in the next 0.05 s. At t =
    // 0.05 and again at t = 0.125 it is -0.25.
    if (t < 0.1f) {
        PostEffect(o, 5, (t / 0.1f) * -0.5f);
    } else if (t < 0.15f) {
        PostEffect(o, 5, (1.0f - (t - 0.1f) / 0.05f) * -0.5f);
    } else {
        EnemyBrain_fn_StopDistortion(o);
    }
}

void EnemyBrain_fn_StopDistortion(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    AI_EvalFunc_GFXPostEffectSet_C(o, kDistortion, 0, 0, 0.0f);
    Float(EnemyBrain_mf_PostEffectTimer) = 0.5f;
}

// ------------------------------------------------------------------ slice beam
void EnemyBrain_fn_StartSliceBeam(OBJ_tdst_GameObject* o, int32_t kind) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    if (AI_pst_LiveObject(Ref(EnemyBrain_mk_SliceBeam))) AI_DiagError("AI Error: Slice Beam already used");
    if (kind == 1 || kind == 2 || kind == 3 || kind == 5) Ref(EnemyBrain_mk_SliceBeam) = g_refs.aul_Values[kSliceBeam];
    OBJ_tdst_GameObject* beam = AI_pst_LiveObject(Ref(EnemyBrain_mk_SliceBeam));
    if (beam) {
        if (OBJ_tdst_GameObject* bone = AI_pst_LiveObject(Ref(EnemyBrain_mk_Bone2)))
            AI_EvalFunc_OBJMatrixCopy_C(beam, bone);
        // The quarter turn comes after the copy of the bone's matrix, which would otherwise
        // overwrite it.
        if (kind == 1 || kind == 2) AI_EvalFunc_OBJRotateLocalY_C(beam, 1.570796f);
        Param(beam, 0, 10, 0.0f);
        Param(beam, 0, 0, 0.0f);
        Param(beam, 0, 3, 0.2f);
        Switch(beam, -1, true);
    }
    // Set even without a live beam. A start time of 0 means that no beam runs, which the update
    // tests first.
    Float(EnemyBrain_mf_SliceBeamStart) = Now();
}

void EnemyBrain_fn_UpdateSliceBeam(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter() || Float(EnemyBrain_mf_SliceBeamStart) == 0.0f) return;
    OBJ_tdst_GameObject* beam = AI_pst_LiveObject(Ref(EnemyBrain_mk_SliceBeam));
    const float x = Now() - Float(EnemyBrain_mf_SliceBeamStart);
    if (x < 0.15f) {
        const float f = x / 0.15f;
        Param(beam, 0, 10, 0.25f * f);
        Param(beam, 0, 0, 2.0f * f);
    } else if (x < 0.2f) {
        Param(beam, 0, 10, 0.25f);
        Param(beam, 0, 0, 2.0f);
    } else if (x < 0.45f) {
        // Parameter 0 goes on growing past 2.0, and from 0.3 s parameter 10 fades while parameter
        // 3 rises from 0.2. At x = 0.35, g is 0.5 and the three are 3.5, 0.125 and 0.45.
        Param(beam, 0, 0, 2.0f * (x - 0.2f) / 0.2f + 2.0f);
        if (x > 0.3f) {
            const float g = (x - 0.3f) / 0.1f;
            Param(beam, 0, 10, 0.25f * (1.0f - g));
            Param(beam, 0, 3, 0.5f * g + 0.2f);
        }
    } else {
        Switch(beam, -1, false);
        Float(EnemyBrain_mf_SliceBeamStart) = 0.0f;
    }
}

void EnemyBrain_fn_StopSliceBeam(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter()) return;
    if (OBJ_tdst_GameObject* beam = AI_pst_LiveObject(Ref(EnemyBrain_mk_SliceBeam))) {
        Param(beam, 0, 10, 0.0f);
        Param(beam, 0, 0, 0.0f);
        Switch(beam, -1, false);
    }
    Float(EnemyBrain_mf_SliceBeamStart) = 0.0f;
}

// ------------------------------------------------------------------ trails, wiggle
void EnemyBrain_fn_StartTrailFades(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter() || !Int(EnemyBrain_mi_TrailsEnabled)) return;
    for (int32_t i = 0; i < 3; ++i) {
        if (Elem<uint32_t>(EnemyBrain_mk_TrailObject_Data, i) == 0) continue;
        if (OBJ_tdst_GameObject* trail = AI_pst_LiveObject(Elem<uint32_t>(EnemyBrain_mk_TrailObject_Data, i)))
            AI_EvalFunc_MDFMotionTrailActivate_C(trail, 0, 0);
        Elem<int32_t>(EnemyBrain_mi_TrailMode_Data, i) = 2;
    }
}

void EnemyBrain_fn_UpdateTrailFades(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter() || !Int(EnemyBrain_mi_TrailsEnabled) || Int(EnemyBrain_mi_TrailFadesOff)) return;
    const float now = Now();
    for (int32_t i = 0; i < 3; ++i) {
        if (Elem<uint32_t>(EnemyBrain_mk_TrailObject_Data, i) == 0) continue;
        int32_t& mode = Elem<int32_t>(EnemyBrain_mi_TrailMode_Data, i);
        // The 0.2 s count from the trail's stored time, which neither of the two trail functions
        // writes, so a fade can end at the first update when that time is old enough.
        if (now - Elem<float>(EnemyBrain_mf_TrailTime_Data, i) < 0.2f || mode != 2) continue;
        mode = 0;
        if (OBJ_tdst_GameObject* trail = AI_pst_LiveObject(Elem<uint32_t>(EnemyBrain_mk_TrailObject_Data, i)))
            AI_EvalFunc_MDFMotionTrailActivate_C(trail, 0, 0);
    }
}

void EnemyBrain_fn_UpdateBoneWiggle(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!Enter() || !Int(EnemyBrain_mi_PelvisModifiers) || !Int(EnemyBrain_mi_AltActionSet)) return;
    OBJ_tdst_GameObject* bone = AI_EvalFunc_ANIBoneObjectGet_C(o, kWiggleBone);
    if (!bone) return;
    float& speed = Float(EnemyBrain_mf_WiggleSpeed);
    float& offset = Float(EnemyBrain_mf_WiggleOffset);
    // A step is at most 0.22 whatever the frame time, which is below the limit of 0.25; a speed of
    // 0.002 and a frame of 0.02 s give 0.04.
    float c = std::clamp(speed * 1000.0f * AI_EvalFunc_TIMEFrameGet_C(), -0.22f, 0.22f);
    // A step that would pass the limit is cut to what remains: from offset 0.2 a step of 0.1
    // becomes 0.05 and lands on 0.25, where the speed turns round.
    if (std::fabs(c + offset) > 0.25f) c = (speed < 0.0f ? -1.0f : 1.0f) * (0.25f - std::fabs(offset));
    offset = std::clamp(c + offset, -0.25f, 0.25f);
    const MATH_tdst_Vector move{offset, 0.0f, 0.0f};
    AI_EvalFunc_OBJMove_C(bone, &move);
    if (offset <= -0.25f || offset >= 0.25f) speed = -speed;
}
