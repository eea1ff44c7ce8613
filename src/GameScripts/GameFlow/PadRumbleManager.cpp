#include "GameScripts/GameFlow/PadRumbleManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Camera/CAMcameraVars.h"
#include "GameScripts/Camera/CAMmanagerTracks.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/PadRumbleManagerLayout.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Platform/Input/PadVibration.h"

namespace {

constexpr uint32_t kGameStateKey = 0xcc00008eu;
constexpr int32_t kPad = 0;
constexpr int32_t kMotor = 2;
constexpr int32_t kMaxStrength = 255;
constexpr float kShortestPulse = 0.0001f;

const AI_tdst_KeyRef kRefs[] = {
    {AI_REF_GameObject, kGameStateKey},
    {AI_REF_GameObject, PadRumbleManager_C_ObjectKey},
};
enum { kRefGameState, kRefManager, kRefCount };
using Cache = AI_tdst_RefCache<kRefCount>;

Cache g_init{kRefs, {}};
Cache g_clear{kRefs, {}};
Cache g_messages{kRefs, {}};

AI_Instance* Self(OBJ_tdst_GameObject* o) {
    AI_Instance* self = o ? AI_pst_GetInstance(o) : nullptr;
    return AI_b_InstanceHasBlock(self, PadRumbleManager_C_BufferSize) ? self : nullptr;
}

using aivars::Float;
using aivars::Int;
float& Pulse(AI_Instance* self, int32_t data, int32_t i) { return Float(self, data + 4 * i); }

int32_t Round(float v) { return int32_t(std::lround(v)); }

// A count outside 0..10 (a damaged block) counts as full and as none to sum.
int32_t Count(AI_Instance* self) {
    const int32_t n = Int(self, PadRumbleManager_mi_PulseCount);
    return n < 0 || n > PadRumbleManager_C_MaxPulses ? -1 : n;
}

// The message's integer fields (+0x20, +0x24) as floats.
float IntField(const float& field) {
    int32_t v;
    std::memcpy(&v, &field, sizeof v);
    return float(v);
}

void SetPresence(const Cache& cache, int32_t value) {
    if (int32_t* word = CAM_pi_GameStateWord(cache.aul_Values[kRefGameState], GameState_mi_RumbleManagerPresent)) {
        *word = value;
    }
}

}  // namespace

int32_t PadRumbleManager_trk_Init() {
    AI_TrackRefresh(g_init);
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_EvalFunc_MSGBoxEnable_C(me);
    if (CAM_pst_ObjectRef(g_init.aul_Values[kRefManager]) != me) {
        AI_DiagError("PadRumbleManager : the rumble manager runs on an object of another key.");
    }
    SetPresence(g_init, 1);
    PadRumbleManager_fn_Reset(me);
    return AI_C_CodeCompiledEnd;
}

int32_t PadRumbleManager_trk_ClearPresence() {
    AI_TrackRefresh(g_clear);
    SetPresence(g_clear, 0);
    return AI_C_CodeCompiledEnd;
}

int32_t PadRumbleManager_trk_Messages() {
    AI_TrackRefresh(g_messages);
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        if (m.i_Type == 7 && (m.i_Id == 2 || m.i_Id == 3)) {
            PadRumbleManager_fn_Stop(me);
        } else if (m.i_Type == 8 && m.i_Id == 50) {
            const float strength = IntField(m.f_Value2);
            PadRumbleManager_fn_AddPulse(me, 2, IntField(m.f_Value1), strength, strength * 0.5f);
        } else if (m.i_Type == 8 && m.i_Id == 51) {
            PadRumbleManager_fn_Stop(me);
        } else if (m.i_Type == 8 && m.i_Id == 21) {
            AI_DiagError("PadRumbleManager : effect message 21.");
        }
    }
    PadRumbleManager_fn_Output(me);
    return AI_C_CodeCompiledEnd;
}

void PadRumbleManager_fn_AddPulse(OBJ_tdst_GameObject* manager, int32_t mode, float duration, float strength,
                                  float discount) {
    AI_ProcedureContext context(manager);
    AI_Instance* self = Self(manager);
    if (!self) return;
    const float left = std::max(duration - AI_EvalFunc_TIMEFrameGet_C(), kShortestPulse);
    if (mode == 1 || mode == 2) {
        const int32_t n = Count(self);
        if (n >= 0 && n < PadRumbleManager_C_MaxPulses) {
            Pulse(self, PadRumbleManager_maf_PulseTime_Data, n) = left;
            Pulse(self, PadRumbleManager_maf_PulseStrength_Data, n) = strength;
            Pulse(self, PadRumbleManager_maf_PulseDiscount_Data, n) = discount;
            Int(self, PadRumbleManager_mi_PulseCount) = n + 1;
        }
    }
    if ((mode == 0 || mode == 2) && left > Float(self, PadRumbleManager_mf_HoldTime)) {
        Float(self, PadRumbleManager_mf_HoldTime) = left;
    }
}

void PadRumbleManager_fn_AddEmitterValue(OBJ_tdst_GameObject* manager, int32_t kind, int32_t emitter_mode,
                                         float value, float discount) {
    AI_ProcedureContext context(manager);
    AI_Instance* self = Self(manager);
    if (!self) return;
    int32_t& hold = Int(self, PadRumbleManager_mi_HoldRequest);
    if (kind == 0) {
        if (value != 0.0f) hold = 1;
        return;
    }
    if (kind != 1) return;
    int32_t& owner = Int(self, PadRumbleManager_mi_OwnerMode);
    int32_t& strength = Int(self, PadRumbleManager_mi_Strength);
    const auto add = [&] { strength += strength == 0 ? Round(value) : Round(value - discount); };
    if (owner == 0 || owner == 2) {
        owner = emitter_mode;
        add();
    } else if (owner == 1) {
        if (emitter_mode == 1) {
            add();
        } else if (Int(self, PadRumbleManager_mi_SecondMode) == 0) {
            Int(self, PadRumbleManager_mi_SecondMode) = emitter_mode;
            if (value != 0.0f && hold == 0) hold = 1;
        }
    }
}

void PadRumbleManager_fn_bIsHolding(OBJ_tdst_GameObject* manager, int32_t* holding) {
    AI_ProcedureContext context(manager);
    AI_Instance* self = Self(manager);
    *holding = self && Float(self, PadRumbleManager_mf_HoldTime) > 0.0f ? 1 : 0;
}

void PadRumbleManager_fn_iGetPulseStrength(OBJ_tdst_GameObject* manager, int32_t* strength, int32_t stacked) {
    AI_ProcedureContext context(manager);
    AI_Instance* self = Self(manager);
    *strength = 0;
    if (!self) return;
    const int32_t n = Count(self);
    for (int32_t i = 0; i < n; ++i) {
        const float s = Pulse(self, PadRumbleManager_maf_PulseStrength_Data, i);
        const float d = Pulse(self, PadRumbleManager_maf_PulseDiscount_Data, i);
        *strength += (i > 0 || stacked) ? Round(s - d) : Round(s);
    }
}

void PadRumbleManager_fn_Reset(OBJ_tdst_GameObject* manager) {
    AI_ProcedureContext context(manager);
    AI_Instance* self = Self(manager);
    if (!self) return;
    for (int32_t offset : {PadRumbleManager_mi_Strength, PadRumbleManager_mi_OwnerMode, PadRumbleManager_mi_SecondMode,
                           PadRumbleManager_mi_HoldRequest, PadRumbleManager_mi_PulseCount,
                           PadRumbleManager_mi_Cleared}) {
        Int(self, offset) = 0;
    }
    Float(self, PadRumbleManager_mf_HoldTime) = 0.0f;
    for (int32_t data : {PadRumbleManager_maf_PulseStrength_Data, PadRumbleManager_maf_PulseDiscount_Data,
                         PadRumbleManager_maf_PulseTime_Data}) {
        for (int32_t i = 0; i < PadRumbleManager_C_MaxPulses; ++i) Pulse(self, data, i) = 0.0f;
    }
}

void PadRumbleManager_fn_Stop(OBJ_tdst_GameObject* manager) {
    AI_ProcedureContext context(manager);
    AI_Instance* self = Self(manager);
    if (!self) return;
    Int(self, PadRumbleManager_mi_PulseCount) = 0;
    Int(self, PadRumbleManager_mi_Cleared) = 0;
    plat::input::PadVibration().Stop();
}

void PadRumbleManager_fn_Output(OBJ_tdst_GameObject* manager) {
    AI_ProcedureContext context(manager);
    AI_Instance* self = Self(manager);
    if (!self) return;
    plat::input::PadVibrationOutput& out = plat::input::PadVibration();
    if (Int(self, PadRumbleManager_mi_HoldRequest) != 0 || Float(self, PadRumbleManager_mf_HoldTime) > 0.0f) {
        out.Hold(kPad, kMotor);
    }
    int32_t& emitters = Int(self, PadRumbleManager_mi_Strength);
    int32_t pulses = 0;
    PadRumbleManager_fn_iGetPulseStrength(manager, &pulses, emitters > 0 ? 1 : 0);
    int32_t total = emitters + pulses;
    if (total > 0) {
        if (emitters > kMaxStrength) {
            emitters = kMaxStrength;
            total = kMaxStrength;
        }
        out.Strength(kPad, std::min(total, kMaxStrength), kMotor);
    }
    Int(self, PadRumbleManager_mi_HoldRequest) = 0;
    emitters = 0;
    Int(self, PadRumbleManager_mi_OwnerMode) = 0;
    Int(self, PadRumbleManager_mi_SecondMode) = 0;
    PadRumbleManager_fn_AgePulses(manager);
}

void PadRumbleManager_fn_AgePulses(OBJ_tdst_GameObject* manager) {
    AI_ProcedureContext context(manager);
    AI_Instance* self = Self(manager);
    if (!self) return;
    const float dt = AI_EvalFunc_TIMEFrameGet_C();
    int32_t n = std::max(Count(self), 0);
    for (int32_t i = 0; i < n;) {
        float& left = Pulse(self, PadRumbleManager_maf_PulseTime_Data, i);
        left = std::max(0.0f, left - dt);
        if (left > 0.0f) {
            ++i;
            continue;
        }
        // The last pulse takes the slot; it is aged next frame.
        --n;
        for (int32_t data : {PadRumbleManager_maf_PulseStrength_Data, PadRumbleManager_maf_PulseDiscount_Data,
                             PadRumbleManager_maf_PulseTime_Data}) {
            Pulse(self, data, i) = Pulse(self, data, n);
        }
        ++i;
    }
    Int(self, PadRumbleManager_mi_PulseCount) = n;
    float& hold = Float(self, PadRumbleManager_mf_HoldTime);
    if (hold > 0.0f) hold = std::max(0.0f, hold - dt);
}
