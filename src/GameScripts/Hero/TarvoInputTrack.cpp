/*
 * Runs the hero's input work each frame: housekeeping, his message track, the slow-motion and
 * rewind powers, then the stick variables, with a debug reset last. Nearly all state lives in
 * model variables reached through Var and Elem, so the tracks first test for a current instance
 * with a variable buffer. References are refreshed at the start of a track, before Live or
 * FunctionRef reads them. A second track pushes variables back into zones, climb and hang settings
 * and weapon switches after a rewind.
 */
#include "GameScripts/Hero/TarvoInputTrack.h"
#include "GameScripts/GameFlow/GameInterfaceManager.h"

#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/GameFlow/Menus.h"
#include "GameScripts/Hero/TarvoFight.h"
#include "GameScripts/GameFlow/VCR_Manager.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoPad.h"
#include "GameScripts/Hero/TarvoState.h"
#include "GameScripts/Hero/TarvoTransitions.h"
#include "GameScripts/Hero/TarvoVarAccess.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "GameScripts/Hero/TarvoZones.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ino.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_vcr.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"
#include "Libraries/Sdk/Sources/MATHs/MATHscript.h"
#include "GameScripts/Director/ActorDirector.h"
#include "GameScripts/Hero/TarvoBody.h"

using tarvo::Elem;
using tarvo::Var;

namespace tarvo {

// The bands are compared strictly, so an angle exactly on a boundary, or one that is not a number,
// keeps the current quarter. From 1, an angle of 1.0 gives 4 and -1.0 gives 3; from 0, the first
// angle inside a band enters it.
int32_t NextStickQuarter(int32_t current, float g) {
    constexpr float kQuarter = 0.785398f, kThreeQuarters = 2.356194f;
    const float a = std::fabs(g);
    if (current != 1 && a < kQuarter) return 1;
    if (current != 3 && g > -kThreeQuarters && g < -kQuarter) return 3;
    if (current != 4 && g > kQuarter && g < kThreeQuarters) return 4;
    if (current != 2 && a > kThreeQuarters) return 2;
    return current;
}

MATH_tdst_Vector StickFromPad(const MATH_tdst_Vector& pad, float* magnitude) {
    // Infinite components also become 0, so one bad axis does not spoil the other two.
    auto finite = [](float v) { return std::isfinite(v) ? v : 0.0f; };
    MATH_tdst_Vector v{-finite(pad.x), -finite(pad.y), -finite(pad.z)};
    *magnitude = MATH_fNormVector(&v);
    // Only a stick longer than 1 is scaled, so a light push keeps its strength and a zero stick is
    // never divided. A pad of (1, 1, 0) becomes (-1, -1, 0) with length 1.414, then about (-0.707,
    // -0.707, 0) with magnitude 1.
    if (*magnitude > 1.0f) {
        MATH_ScaleEqualVector(&v, 1.0f / *magnitude);
        *magnitude = 1.0f;
    }
    return v;
}

}  // namespace tarvo

namespace {

enum Ref {
    kMessagesTrack,
    kDebugResetTrack,
    kMenu,
    kGlobal,
    kVcr,
    kInterface,
    kDirector,
    kSoundRewind,
    kSoundSlowEnd,
    kSoundSlowStartA,
    kSoundSlowStartB,
    kRefCount
};
// Entries stand in the order of Ref, because the cached values are read by that index; a new
// reference needs its name and its entry at the same place.
const AI_tdst_KeyRef kTrackRefs[kRefCount] = {
    {AI_REF_Function, Tarvo_C_Key_trk_Messages},
    {AI_REF_Function, Tarvo_C_Key_trk_FreeFlight},
    {AI_REF_GameObject, Tarvo_C_Obj_Menu},
    {AI_REF_GameObject, Tarvo_C_Obj_Global},
    {AI_REF_GameObject, Tarvo_C_Obj_VcrManager},
    {AI_REF_GameObject, Tarvo_C_Obj_GameInterfaceManager},
    {AI_REF_GameObject, Tarvo_C_Obj_ActorDirector},
    {AI_REF_SoundEvent, 0xF00F0011u},
    {AI_REF_SoundEvent, 0xF00E0009u},
    {AI_REF_SoundEvent, 0xF0030005u},
    {AI_REF_SoundEvent, 0xF00E0008u},
};
AI_tdst_RefCache<kRefCount> g_track{kTrackRefs, {}};

// Level keys on which the time powers are closed.
constexpr uint32_t kPowerlessLevels[] = {0x0F005364u, 0x0F005363u, 0x0B0044C9u, 0x0E00016Cu};

// Callers test the result for null, so an absent manager only drops its own part of the work.
OBJ_tdst_GameObject* Live(Ref r) { return AI_pst_LiveObject(g_track.aul_Values[r]); }

// A function reference that the loader bound: a key it does not know stays
// the key itself, one it knows but did not load reads -1, and then the
// track is not run.
AI_Function* FunctionRef(Ref r, uint32_t key) {
    // Zero and values below the engine's address base cannot be functions either and also give
    // null.
    const uint32_t v = g_track.aul_Values[r];
    if (v == 0 || v == key || v == 0xFFFFFFFFu || v < plat::kEngineAddressBase) return nullptr;
    return static_cast<AI_Function*>(plat::FromEngineAddress(v));
}

AI_Instance* GameStateVars() {
    // One null test at the caller covers both a missing global instance and a missing variable
    // buffer.
    AI_Instance* g = AI_gpst_GlobalInstance;
    return g && g->pc_VarsBuffer ? g : nullptr;
}

float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// The refusal flash of a power asked for without charges or units.
void Refuse(OBJ_tdst_GameObject* o, int32_t which) {
    // A negative id leaves no effect to set parameters on. The last parameter tells the refusals
    // apart: 0 for no rewind charge, 1 for too few slow-motion units.
    const int32_t id = AI_EvalFunc_GFXCreate2_C(o, 26);
    if (id < 0) return;
    AI_EvalFunc_GFXIntParamSet_C(o, id, 26100, 5);
    AI_EvalFunc_GFXIntParamSet_C(o, id, 26101, which);
}

bool Button(OBJ_tdst_GameObject* o, void (*test)(OBJ_tdst_GameObject*, int32_t*, int32_t, int32_t), int32_t b) {
    // Starting from 0 makes a test that writes no answer count as not pressed.
    int32_t v = 0;
    test(o, &v, Var<int32_t>(Tarvo_mi_PadId), b);
    return v != 0;
}
bool PressedWithin(OBJ_tdst_GameObject* o, int32_t b, float seconds) {
    int32_t v = 0;
    Tarvo_fn_bWasButtonPressedWithin(o, &v, Var<int32_t>(Tarvo_mi_PadId), b, seconds);
    return v != 0;
}

bool StartRewind() {
    // False both when the manager is absent and when it reports no start; callers spend a charge
    // only on true, so a failed start costs nothing.
    OBJ_tdst_GameObject* vcr = Live(kVcr);
    if (!vcr) return false;
    int32_t started = 0;
    VCR_Manager_fn_StartRewind(vcr, &started, 0.0f, 1, 0);
    return started != 0;
}

// With power_state other than 1 a power may start, after a row of early returns; with 1, slow
// motion runs and only a rewind or its end is looked for. The time scale is moved before either
// half, so it goes on climbing back even where the powers are closed.
void TimePowers(OBJ_tdst_GameObject* o) {
    int32_t& power_state = Var<int32_t>(Tarvo_mi_TimePowerState);
    float& factor = Var<float>(Tarvo_mf_TimeScaleSaved);
    float& slow_time = Var<float>(Tarvo_mf_SlowMotionTime);
    int32_t& requested = Var<int32_t>(Tarvo_mb_RewindRequested);
    int32_t& charges = Var<int32_t>(Tarvo_mi_TimeCharges);
    int32_t& effect = Var<int32_t>(Tarvo_mi_SlowMotionEffectId);
    const int32_t state = Var<int32_t>(Tarvo_mi_BehaviourState);
    const int32_t move = Var<int32_t>(Tarvo_mi_MoveId);
    OBJ_tdst_GameObject* interface = Live(kInterface);
    OBJ_tdst_GameObject* director = Live(kDirector);

    // The factor climbs back, or falls in slow motion, at 2 per real second.
    if (factor < 1.0f) {
        // Dividing by the current scale gives real seconds, so the ramp and the ten-second limit
        // do not stretch with slow motion: at scale 0.5 a frame of 0.01 s counts as 0.02 s. A
        // scale that is zero, negative or not a number counts as 1.
        float g = AI_EvalFunc_TIMEScaleGet_C();
        if (!(g > 0.0f)) g = 1.0f;
        const float real = AI_EvalFunc_TIMEFrameGet_C() / g;
        if (power_state != 1) {
            factor += 2.0f * real;
        } else {
            factor -= 2.0f * real;
            slow_time = std::fmin(slow_time + real, 10.0f);
        }
        // The fall from 0.99 to 0.4 takes about 0.3 real seconds, as does the climb back. Once the
        // factor is 1 again this block rests until slow motion lowers it.
        factor = std::fmin(std::fmax(factor, 0.4f), 1.0f);
        AI_EvalFunc_TIMEScaleSet_C(factor);
    }

    const bool guard = move == 1107 || move == 1103;
    // These gates bar only the start of a power. Slow motion already running skips them, so it can
    // still be ended where a new one would be refused.
    if (power_state != 1) {
        if (!Var<int32_t>(Tarvo_mb_SwordDrawAllowed)) return;
        if (director) {
            float level = 0.0f;
            ActorDirector_fn_fGetTimeEffect(director, &level);
            if (level != 0.0f) return;
        }
        if (AI_Instance* gs = GameStateVars()) {
            const uint32_t level_key = Var<uint32_t>(gs, GameState_mk_CurrentMap);
            for (uint32_t k : kPowerlessLevels)
                if (level_key == k) return;
        }
        if (move == 2103 || move == 2104) return;
        // The negated comparison also refuses a recorded ratio that is not a number.
        if (AI_EvalFunc_VCRIsRewinding_C() || !(AI_EvalFunc_VCRRecordedRatioGet_C() > 0.01f)) return;

        if (!guard && state != 23 && state != 1) {
            if (Button(o, Tarvo_fn_bIsButtonJustPressed, 4)) requested = 1;
            // A press becomes a rewind once it is older than 0.3 s with the button still down. The
            // request is cleared before the attempt, so a refused or failed rewind is not tried
            // again every frame of the same press.
            if (requested && Button(o, Tarvo_fn_bIsButtonHeld, 4) && !PressedWithin(o, 4, 0.3f)) {
                requested = 0;
                if (charges < 1) {
                    Refuse(o, 0);
                } else if (StartRewind()) {
                    charges -= 1;
                    if (interface) GameInterfaceManager_fn_ShowElements(interface, 3);
                    power_state = 0;
                    factor = 1.0f;
                    AI_EvalFunc_SNDEventPlayForced_C(o, 2, g_track.aul_Values[kSoundRewind]);
                }
            }
        }
        // A tap is a release whose press is still within 0.3 s: pressed at 5.0 s and released at
        // 5.2 s counts. State 21 closes slow motion but not the rewind above.
        if (!guard && state != 21 && state != 23 && state != 1 && Button(o, Tarvo_fn_bIsButtonJustReleased, 4) &&
            PressedWithin(o, 4, 0.3f)) {
            int32_t& units = Var<int32_t>(Tarvo_mi_TimeUnits);
            // Slow motion costs two units: 3 leave 1, and the next tap is then refused.
            if (units < 2) {
                Refuse(o, 1);
            } else {
                requested = 0;
                units -= 2;
                Var<float>(Tarvo_mf_SlowMotionStartTime) = AI_EvalFunc_TIMEGet_C();
                power_state = 1;
                // Just below 1 because the ramp at the top runs only for a factor under 1; from 1
                // the scale would never fall and slow_time would never count.
                factor = 0.99f;
                slow_time = 0.0f;
                if (interface) GameInterfaceManager_fn_SetEffectMode(interface, 1);
                if (director) ActorDirector_fn_SetTimeEffect(director, o, 1);
                AI_EvalFunc_SNDEventPlay_C(o, 2, g_track.aul_Values[kSoundSlowStartA]);
                AI_EvalFunc_SNDEventPlay_C(o, 2, g_track.aul_Values[kSoundSlowStartB]);
                AI_EvalFunc_SNDMasterFadeStart_C(0.75f, 0.5f);
                effect = AI_EvalFunc_GFXCreate2_C(o, 26);
                if (effect >= 0) {
                    AI_EvalFunc_GFXIntParamSet_C(o, effect, 26100, 1);
                    AI_EvalFunc_GFXIntParamSet_C(o, effect, 26101, 1);
                }
            }
        }
        // Leaving here keeps the release that has just started slow motion from reaching the
        // release test at the end, which would stop it in the same frame.
        return;
    }

    // In slow motion.
    if (Button(o, Tarvo_fn_bIsButtonJustPressed, 4)) requested = 1;
    // A release clears the request in the end test below, so one still set after 0.3 s belongs to
    // a press that no earlier frame saw released. Without a charge this is skipped, and holding
    // the button lets slow motion run on to its limit.
    if (charges > 0 && requested && !PressedWithin(o, 4, 0.3f)) {
        // The end test waits for the next frame whether the rewind started
        // or not.
        requested = 0;
        if (StartRewind()) {
            charges -= 1;
            if (interface) {
                GameInterfaceManager_fn_ShowElements(interface, 3);
                GameInterfaceManager_fn_SetEffectMode(interface, 0);
            }
            if (director) ActorDirector_fn_SetTimeEffect(director, o, 0);
            power_state = 0;
            factor = 1.0f;
            // The scale must be set here, since the ramp does not run with a factor of 1.
            AI_EvalFunc_TIMEScaleSet_C(1.0f);
            AI_EvalFunc_SNDMasterFadeStart_C(1.0f, 0.0f);
            AI_EvalFunc_SNDEventPlayForced_C(o, 2, g_track.aul_Values[kSoundRewind]);
            AI_EvalFunc_SNDEventPlayForced_C(o, 2, g_track.aul_Values[kSoundSlowEnd]);
            if (effect != -1) AI_EvalFunc_GFXIntParamSet_C(o, effect, 26100, 2);
        }
        return;
    }
    // slow_time is clamped to 10, so the limit is met by equality. The factor is left as it is,
    // and the ramp brings it back to 1 over the next frames, where a rewind jumps there at once.
    if (slow_time >= 10.0f || Button(o, Tarvo_fn_bIsButtonJustReleased, 4)) {
        power_state = 0;
        requested = 0;
        if (interface) GameInterfaceManager_fn_SetEffectMode(interface, 0);
        if (director) ActorDirector_fn_SetTimeEffect(director, o, 0);
        AI_EvalFunc_SNDMasterFadeStart_C(1.0f, 0.5f);
        AI_EvalFunc_SNDEventPlay_C(o, 2, g_track.aul_Values[kSoundSlowEnd]);
        if (OBJ_tdst_GameObject* vcr = Live(kVcr)) VCR_Manager_fn_RaiseRewindLock(vcr, 0.65f);
        if (effect != -1) {
            AI_EvalFunc_GFXIntParamSet_C(o, effect, 26100, 2);
            effect = -1;
        }
    }
}

// The previous magnitude and smoothed stick are only read here, so they must still hold the last
// frame's values when this runs.
void ReadStick(OBJ_tdst_GameObject* o) {
    MATH_tdst_Vector& raw = Var<MATH_tdst_Vector>(Tarvo_mv_StickRaw);
    MATH_tdst_Vector& smooth = Var<MATH_tdst_Vector>(Tarvo_mv_StickSmooth);
    float& magnitude = Var<float>(Tarvo_mf_StickMagnitude);
    float& magnitude_smooth = Var<float>(Tarvo_mf_StickMagnitudeSmooth);
    float& angle = Var<float>(Tarvo_mf_StickAngle);
    float& angle_smooth = Var<float>(Tarvo_mf_StickAngleSmooth);
    float& world_angle = Var<float>(Tarvo_mf_StickWorldAngle);
    int32_t& quarter = Var<int32_t>(Tarvo_mi_StickQuarter);
    int32_t& quarter2 = Var<int32_t>(Tarvo_mi_Stick2QuarterEntered);
    // With the pad closed the stick reads as centred; the quarter times and StickQuarterEntered
    // keep their last values.
    if (!Var<int32_t>(Tarvo_mb_PadInputEnabled)) {
        raw = smooth = {0.0f, 0.0f, 0.0f};
        magnitude = magnitude_smooth = angle = angle_smooth = world_angle = 0.0f;
        quarter = quarter2 = 0;
        return;
    }
    MATH_tdst_Vector stick;
    AI_EvalFunc_INOStickGet_C(Var<int32_t>(Tarvo_mi_PadId), &stick);
    raw = tarvo::StickFromPad(stick, &magnitude);

    MATH_tdst_Vector& follow = Var<MATH_tdst_Vector>(Tarvo_mv_StickFollow);
    float& follow_magnitude = Var<float>(Tarvo_mf_StickFollowMagnitude);
    // A growing push is followed at once; a steady or shrinking one trails behind the raw stick.
    if (magnitude > Var<float>(Tarvo_mf_PrevStickMagnitude)) {
        follow = raw;
    } else {
        const MATH_tdst_Vector previous = Var<MATH_tdst_Vector>(Tarvo_mv_PrevStickSmooth);
        // A frame of 0.01 s covers a fifth of the way to the raw stick, one of 0.05 s all of it.
        // Above the threshold the direction is turned along an arc; a weaker stick, whose
        // direction means little, is blended straight.
        const float t = 20.0f * AI_EvalFunc_TIMEFrameGet_C();
        if (magnitude > Elem<float>(Tarvo_maf_MoveThresholds_Data, 2))
            AI_EvalFunc_MATHVecSlerp_C(&previous, &raw, t, &follow);
        else
            AI_EvalFunc_MATHVecBlend_C(&previous, &raw, t, &follow);
    }
    follow_magnitude = MATH_fNormVector(&follow);
    smooth = follow;
    magnitude_smooth = follow_magnitude;
    Tarvo_fn_fGetStickAngle(o, &angle, 0);
    Tarvo_fn_fGetStickAngle(o, &angle_smooth, 1);

    const float now = AI_EvalFunc_TIMEGet_C();
    // The time is noted only on the frame that drops to 0.25 or below. Clearing the quarters lets
    // the next push enter a quarter anew, even the same one.
    if (magnitude <= 0.25f) {
        if (Var<float>(Tarvo_mf_PrevStickMagnitude) > 0.25f) Var<float>(Tarvo_mf_MoveEventTime) = now;
        quarter = 0;
        quarter2 = 0;
        return;
    }
    const int32_t next = tarvo::NextStickQuarter(quarter, angle);
    if (next != quarter) {
        // The older time must move before the new one is stored. Front at 2.0 s, centre, then
        // front at 2.3 s leaves times 2.3 and 2.0 with both entered quarters 1, so a double push
        // can be told from a single one.
        Elem<float>(Tarvo_af_StickQuarterTimes_Data, 1) = Elem<float>(Tarvo_af_StickQuarterTimes_Data, 0);
        Elem<float>(Tarvo_af_StickQuarterTimes_Data, 0) = now;
        Var<int32_t>(Tarvo_mi_PrevStickQuarterEntered) = Var<int32_t>(Tarvo_mi_StickQuarterEntered);
        Var<int32_t>(Tarvo_mi_StickQuarterEntered) = next;
        quarter = next;
        Var<float>(Tarvo_mf_StickQuarterAngle) = angle;
    }
    const MATH_tdst_Vector screen_down{0.0f, -1.0f, 0.0f}, up{0.0f, 0.0f, 1.0f};
    world_angle = Finite(AI_EvalFunc_MATHVecAngleSigned_C(&screen_down, &raw, &up));
    // The same bands, applied to the angle from a fixed stick axis; this quarter keeps its own
    // memory, so the two can change on different frames.
    const int32_t next2 = tarvo::NextStickQuarter(quarter2, world_angle);
    if (next2 != quarter2) {
        quarter2 = next2;
        Var<float>(Tarvo_mf_Stick2QuarterTime) = now;
    }
}

// The developer's reset: back to a standing hero with full life and
// powers. True when it ran.
bool DebugReset(OBJ_tdst_GameObject* o) {
    AI_Instance* gs = GameStateVars();
    if (!gs || !Var<int32_t>(gs, GameState_mb_DebugKeys) || !Var<int32_t>(Tarvo_mb_ActionButtonsEnabled) ||
        Var<int32_t>(Tarvo_mi_BehaviourState) == 1 || !Button(o, Tarvo_fn_bIsButtonJustPressed, 10))
        return false;
    const MATH_tdst_Vector zero{0.0f, 0.0f, 0.0f};
    Tarvo_fn_SetLookOffset(o, &zero);
    Tarvo_SetupZde(o, 0);
    Tarvo_fn_SnapSword(o, 0, 3);
    Tarvo_fn_SetWeaponActivation(o, -1, 0);
    Tarvo_fn_SetWeaponTrailActivation(o, -1, 0);
    Tarvo_fn_ResetZdeCentres(o);
    Tarvo_fn_SetFootIKMode(o, 0, -1.0f, 0.0f);
    Tarvo_fn_SetHandTargetMode(o, 0, -1.0f);
    AI_EvalFunc_OBJFatherDetach_C(o);
    AI_EvalFunc_COLZDEActiveSet_C(o, 0, -1);
    AI_EvalFunc_COLCobFlagsSet_C(o, 0, -1);
    AI_EvalFunc_DYNFlagsSet_C(o, 0, 0x40000000);
    int32_t& life_max = Var<int32_t>(Tarvo_mi_LifeMax);
    // The maximum is raised before life is filled from it, so holding button 0 gives 250 of both.
    if (Button(o, Tarvo_fn_bIsButtonHeld, 0)) life_max = 250;
    Var<int32_t>(Tarvo_mi_Life) = life_max;
    // Powers are filled only under the flag that TimePowers also demands. Units follow at two per
    // charge, so a maximum of 10 charges gives 20 units.
    if (Var<int32_t>(Tarvo_mb_SwordDrawAllowed)) {
        int32_t& max_charges = Var<int32_t>(Tarvo_mi_MaxTimeCharges);
        if (Button(o, Tarvo_fn_bIsButtonHeld, 1)) max_charges = 10;
        Var<int32_t>(Tarvo_mi_TimeCharges) = max_charges;
        Var<int32_t>(Tarvo_mi_TimeUnits) = Var<int32_t>(Tarvo_mi_MaxTimeUnits) = 2 * max_charges;
        Var<int32_t>(Tarvo_mi_TimeUnitFill) = 0;
    }
    Var<int32_t>(Tarvo_mb_FallTrapHit) = 0;
    Var<uint32_t>(Tarvo_mo_HeldObject) = 0;
    if (OBJ_tdst_GameObject* interface = Live(kInterface)) GameInterfaceManager_fn_Refresh(interface, 1);
    Var<float>(Tarvo_mf_TimeScaleSaved) = 1.0f;
    AI_EvalFunc_TIMEScaleSet_C(1.0f);
    // State 1 keeps this reset from running again and bars the start of both powers while it
    // lasts.
    Var<int32_t>(Tarvo_mi_BehaviourState) = 1;
    Var<int32_t>(Tarvo_mi_MoveId) = 1050;
    Var<int32_t>(Tarvo_mb_DebugRevived) = 1;
    if (!AI_EvalFunc_VCRIsRecording_C()) {
        if (OBJ_tdst_GameObject* vcr = Live(kVcr)) VCR_Manager_fn_RaiseRewindLock(vcr, 0.25f);
        AI_EvalFunc_VCRRecordStart_C();
    }
    AI_EvalFunc_ACTActionSet_C(o, 21);
    // Without the bound function the reset still stands and returns true; only the flight is left
    // out.
    if (AI_Function* reset = FunctionRef(kDebugResetTrack, Tarvo_C_Key_trk_FreeFlight)) {
        // The press of button 10 that started the flight must not end it.
        Var<int32_t>(Tarvo_mb_FreeFlightGuard) = 1;
        AI_EvalFunc_AITrackSet_C(2, reset);
    }
    return true;
}

}  // namespace

void Tarvo_fn_DebugHierarchyCheck(OBJ_tdst_GameObject* o) {
    AI_ProcedureContext context(o);
    if (!AI_gpst_CurrentInstance || !AI_gpst_CurrentInstance->pc_VarsBuffer) return;
    // Counted before the flag is tested, so the counter advances with the reports off; they come
    // on every tenth frame.
    const int32_t frame = ++Var<int32_t>(Tarvo_mi_FrameCounter);
    if (!Var<int32_t>(Tarvo_mb_DebugHierarchyCheck) || frame % 10 != 0) return;
    if (AI_EvalFunc_OBJFatherGetFast_C(o)) AI_DiagTrace(88, "Hierarchy is set to :");
    if (AI_EvalFunc_DYNFlagsGet_C(o) & 0x40000000) AI_DiagTrace(88, "Sticking is set");
}

int32_t Tarvo_trk_InputAndTimePowers() {
    AI_TrackRefresh(g_track);
    OBJ_tdst_GameObject* o = AI_gpst_CurrentGameObject;
    if (!AI_gpst_CurrentInstance || !AI_gpst_CurrentInstance->pc_VarsBuffer) return AI_C_CodeCompiledEnd;

    Tarvo_fn_DebugHierarchyCheck(o);
    Tarvo_fn_DebugLifeKeys(o);
    Tarvo_fn_CheckButtonSequences(o);

    if (AI_Instance* gs = GameStateVars()) {
        if (Var<int32_t>(gs, GameState_mb_DebugKeys) &&
            AI_EvalFunc_INOButtonJustPressed_C(Var<int32_t>(Tarvo_mi_PadId), 8)) {
            if (OBJ_tdst_GameObject* menu = Live(kMenu)) Menus_fn_OpenInGameMenu(menu);
        }
    }

    Var<int32_t>(Tarvo_mb_OnGround53) =
        AI_EvalFunc_COLReportTest_C(o, 64) && AI_EvalFunc_COLReportElementShortGet_C(o, 64) == 53 ? 1 : 0;
    // Renewed on each frame of contact, so it holds the last moment he stood there.
    if (Var<int32_t>(Tarvo_mb_OnGround53)) Var<float>(Tarvo_mf_WetFeetTime) = AI_EvalFunc_TIMEGet_C();

    MATH_tdst_Vector position;
    AI_EvalFunc_OBJPosGet_C(o, &position);
    int32_t& still = Var<int32_t>(Tarvo_mi_StillFrames);
    // Counts frames in a row within 0.01 of the previous position; one larger move sets it back to
    // 0.
    still = AI_EvalFunc_MATHVecEqual_C(&position, &Var<MATH_tdst_Vector>(Tarvo_mv_PrevPosition), 0.01f) ? still + 1
                                                                                                        : 0;
    Var<int32_t>(Tarvo_mi_FootMarks) = 0;

    if (AI_Function* messages = FunctionRef(kMessagesTrack, Tarvo_C_Key_trk_Messages)) {
        const int32_t code = AI_EvalFunc_AIExecute_C(messages);
        // Any other code ends this track at once, so the time powers, the stick and the debug
        // reset are skipped for that frame and the stick variables keep their old values.
        if (code != AI_C_CodeCompiledEnd) return code;
    }

    TimePowers(o);

    int32_t& skip_landing = Var<int32_t>(Tarvo_mb_SkipLanding);
    // Cleared every frame, so an answer from the touched objects holds for this frame only.
    skip_landing = 0;
    if (AI_EvalFunc_ACTNextItemFlagsTest_C(o, 0x800)) Tarvo_fn_bNotifyTouchedObjects(o, &skip_landing, 192, 0);

    ReadStick(o);

    AI_EvalFunc_DYNFlagsSet_C(o, 0x800000, 0);

    DebugReset(o);  // the frame ends either way
    return AI_C_CodeCompiledEnd;
}

int32_t Tarvo_trk_RestoreAfterRewind() {
    static const AI_tdst_KeyRef refs[] = {{AI_REF_GameObject, Tarvo_C_Obj_EffectVisual}};
    static AI_tdst_RefCache<1> cache{refs, {}};
    AI_TrackRefresh(cache);
    OBJ_tdst_GameObject* o = AI_gpst_CurrentGameObject;
    if (!AI_gpst_CurrentInstance || !AI_gpst_CurrentInstance->pc_VarsBuffer) return AI_C_CodeCompiledEnd;
    // The engine side is set again from the model's variables, which must already hold their
    // values for the moment rewound to.
    Tarvo_SetupZde(o, Var<int32_t>(Tarvo_mi_ZdeMode));
    Tarvo_fn_ApplyZdeBlend(o);
    Tarvo_fn_SetClimbSubtype(o, Var<int32_t>(Tarvo_mi_ClimbSubtype));
    Tarvo_fn_SetHangType(o, Var<int32_t>(Tarvo_mi_GrabKind));
    Tarvo_fn_ResetOverlay(o);
    if (OBJ_tdst_GameObject* light = AI_pst_LiveObject(cache.aul_Values[0]))
        AI_EvalFunc_OBJVisualFlagsSetKeep_C(light, 0x40000u, 0u);
    // Weapon switches are re-applied only in this rewind state; each trail follows the flag of its
    // weapon slot.
    if (AI_EvalFunc_VCRIsRewindState5_C()) {
        for (int32_t slot = 0; slot < 3; ++slot) {
            const int32_t on = Elem<int32_t>(Tarvo_ab_WeaponActive_Data, slot);
            Tarvo_fn_SetWeaponActivation(o, slot, on);
            Tarvo_fn_SetWeaponTrailActivation(o, slot, on);
        }
    }
    return AI_C_CodeCompiledEnd;
}
