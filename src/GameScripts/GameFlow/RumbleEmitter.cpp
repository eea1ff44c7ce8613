/*
 * Makes the pad rumble while the hero is near an object, by way of the rumble manager. Start-up
 * sets default strengths and a radius; the start track installs the message track and, if wanted,
 * the emitting one, which start and stop codes in messages then switch on and off. While emitting,
 * each run works out a hold and a strength from the mode and the hero's distance. The manager
 * clears them after its output, so they are sent anew on each run.
 */
#include "GameScripts/GameFlow/RumbleEmitter.h"

#include <algorithm>
#include <cmath>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/GameFlow/PadRumbleManager.h"
#include "GameScripts/GameFlow/PadRumbleManagerLayout.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mi_LastHold", RumbleEmitter_mi_LastHold, T::Int},
    {"mi_StrengthFar", RumbleEmitter_mi_StrengthFar, T::Int},
    {"mv_HeroSeen", RumbleEmitter_mv_HeroSeen, T::Vector},
    {"mi_StartCode", RumbleEmitter_mi_StartCode, T::Int},
    {"mf_Phase", RumbleEmitter_mf_Phase, T::Float},
    {"mi_StopCode", RumbleEmitter_mi_StopCode, T::Int},
    {"mb_EmitAtStart", RumbleEmitter_mb_EmitAtStart, T::Int},
    {"mf_Radius", RumbleEmitter_mf_Radius, T::Float},
    {"mi_LastStrength", RumbleEmitter_mi_LastStrength, T::Int},
    {"mi_Mode", RumbleEmitter_mi_Mode, T::Int},
    {"mi_Output", RumbleEmitter_mi_Output, T::Int},
    {"mi_StrengthNear", RumbleEmitter_mi_StrengthNear, T::Int},
};
// clang-format on

// The hero is felt within this distance, whatever the radius.
constexpr float kReach = 3.0f;
// Radians a second for the sine of mode 1. Its absolute value repeats every pi, so the strength
// swells about every 0.63 s.
constexpr float kPhaseRate = 5.0f;

// The order must match the rows of kRefs, since these index the cached values.
enum : int { kHero, kManager, kEmit, kMessages, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, 0xCC000431u},
    {AI_REF_GameObject, PadRumbleManager_C_ObjectKey},
    {AI_REF_Function, RumbleEmitter_C_Key_trk_Emit},
    {AI_REF_Function, RumbleEmitter_C_Key_trk_Messages},
};
// One cache serves all emitters, as it holds only references found by key; what differs between
// emitters lives in their own variables.
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Also refreshes the references, so a track has to call this before it reads g_refs.
AI_Instance* Self() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(RumbleEmitter_C_BufferSize);
}

// Slot 2 is the emitting track's place; the start track and the start and stop codes use the same
// number.
bool Emitting() {
    const AI_Function* emit = ModelFunction(g_refs.aul_Values[kEmit]);
    return emit && AI_gpst_CurrentInstance->apst_Tracks[2] == emit;
}

// An output of 0 means hold only, 1 strength only and 2 both, as the calls in the emitting track
// show.
bool Output(int32_t wanted_a, int32_t wanted_b) {
    const int32_t o = Int(RumbleEmitter_mi_Output);
    return o == wanted_a || o == wanted_b;
}

}  // namespace

const AI_tdst_ModelLayout RumbleEmitter_gst_Layout = {"RumbleEmitter", 0, RumbleEmitter_C_BufferSize, kVars};

int32_t RumbleEmitter_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Self();
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        // Messages are still taken without the variables, so the box is emptied either way.
        if (!self) continue;
        // The start code is tested first and wins when a message matches both. An emitter that is
        // already running is not started again.
        if (LevelObj_bCodeMatches(static_cast<uint32_t>(Int(RumbleEmitter_mi_StartCode)), m)) {
            if (AI_Function* emit = ModelFunction(g_refs.aul_Values[kEmit]); emit && !Emitting())
                AI_EvalFunc_AITrackSet_C(2, emit);
        } else if (LevelObj_bCodeMatches(static_cast<uint32_t>(Int(RumbleEmitter_mi_StopCode)), m)) {
            if (Emitting()) AI_EvalFunc_AITrackClear_C(2);
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t RumbleEmitter_trk_Init() {
    AI_EvalFunc_MSGBoxEnable_C(AI_gpst_CurrentGameObject);
    if (!Self()) return AI_C_CodeCompiledEnd;
    Int(RumbleEmitter_mi_StrengthNear) = 32;
    Int(RumbleEmitter_mi_StrengthFar) = 64;
    Float(RumbleEmitter_mf_Radius) = 3.0f;
    return AI_C_CodeCompiledEnd;
}

int32_t RumbleEmitter_trk_Start() {
    if (!Self()) return AI_C_CodeCompiledEnd;
    if (Int(RumbleEmitter_mb_EmitAtStart)) {
        if (AI_Function* emit = ModelFunction(g_refs.aul_Values[kEmit])) AI_EvalFunc_AITrackSet_C(2, emit);
    }
    if (AI_Function* messages = ModelFunction(g_refs.aul_Values[kMessages])) AI_EvalFunc_AITrackSet_C(0, messages);
    return AI_C_CodeCompiledEnd;
}

int32_t RumbleEmitter_trk_Emit() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Self()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* hero = AI_pst_LiveObject(g_refs.aul_Values[kHero]);
    if (!hero) return AI_C_CodeCompiledEnd;
    const float t = AI_EvalFunc_TIMEFrameGet_C();
    float& phase = Float(RumbleEmitter_mf_Phase);
    const MATH_tdst_Vector at = Position(hero);
    const float distance = Length(Sub(at, Position(me)));
    if (!(distance < kReach)) {
        // Out of reach, the phase is held at one frame's step, so the sine begins near 0 when the
        // hero comes back.
        phase = kPhaseRate * t;
        return AI_C_CodeCompiledEnd;
    }
    const int32_t mode = Int(RumbleEmitter_mi_Mode);
    const float radius = Float(RumbleEmitter_mf_Radius);
    const float near = float(Int(RumbleEmitter_mi_StrengthNear)), far = float(Int(RumbleEmitter_mi_StrengthFar));
    float h = 0.0f, v = 0.0f;
    if (mode == 1) {
        if (Output(0, 2)) h = 1.0f;
        if (Output(1, 2)) {
            const float d = std::min(distance, radius);
            // The two strengths may be set either way round in this mode; the smaller one is the
            // base.
            const float hi = std::max(near, far), lo = std::min(near, far);
            v = lo + std::trunc(std::fabs(std::sin(phase) * (radius - d / radius) * (hi - lo)));
        }
    } else if (mode == 2) {
        MATH_tdst_Vector& seen = Vec(RumbleEmitter_mv_HeroSeen);
        // While the hero stands still, the last values are repeated, even if the strengths or the
        // output were changed meanwhile.
        if (AI_VecEqual(&at, &seen)) {
            h = float(Int(RumbleEmitter_mi_LastHold));
            v = float(Int(RumbleEmitter_mi_LastStrength));
        } else {
            if (Output(0, 2)) h = 1.0f;
            // A radius of 0 or less blends nothing: the near strength.
            const float k = radius > 0.0f ? std::min(distance, radius) / radius : 0.0f;
            // With the defaults of 32, 64 and a radius of 3, a hero 1.5 away gets 32 + 32 * 0.5 =
            // 48. The strength moves towards the far value as he walks away.
            if (Output(1, 2)) v = near + (far - near) * k;
            seen = at;
        }
    } else if (mode == 0) {
        AI_DiagError("RumbleEmitter : no mode set");
    }
    if (OBJ_tdst_GameObject* manager = AI_pst_LiveObject(g_refs.aul_Values[kManager])) {
        // Zeros are not sent, so an emitter without a strength does not claim the manager's
        // strength for its mode. The far strength goes along as the discount when several emitters
        // add up.
        if (h != 0.0f) PadRumbleManager_fn_AddEmitterValue(manager, 0, mode, h, 0.0f);
        if (v != 0.0f) PadRumbleManager_fn_AddEmitterValue(manager, 1, mode, v, far);
    }
    // Stored after each run within reach, for mode 2 to repeat.
    Int(RumbleEmitter_mi_LastHold) = int32_t(std::lround(h));
    Int(RumbleEmitter_mi_LastStrength) = int32_t(std::lround(v));
    phase += kPhaseRate * t;
    return AI_C_CodeCompiledEnd;
}
