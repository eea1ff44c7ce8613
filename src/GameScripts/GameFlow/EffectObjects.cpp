#include "GameScripts/GameFlow/EffectObjects.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

const AI_tdst_LayoutVar kEffectVars[] = {
    {"mf_Life", ShortLivedEffect_mf_Life, T::Float},
    {"mf_Level", ShortLivedEffect_mf_Level, T::Float},
};
const AI_tdst_LayoutVar kCounterVars[] = {
    {"mi_Counter0", 0x00, T::Int},  {"mi_Counter1", 0x04, T::Int},  {"mi_Counter2", 0x08, T::Int},
    {"mi_Counter3", 0x0c, T::Int},  {"mi_Counter4", 0x10, T::Int},  {"mi_Counter5", 0x14, T::Int},
    {"mi_Counter6", 0x18, T::Int},  {"mi_Counter7", 0x1c, T::Int},  {"mi_Counter8", 0x20, T::Int},
    {"mi_Counter9", 0x24, T::Int},  {"mi_Counter10", 0x28, T::Int}, {"mi_Counter11", 0x2c, T::Int},
    {"mi_Counter12", 0x30, T::Int}, {"mi_Counter13", 0x34, T::Int}, {"mi_Counter14", 0x38, T::Int},
    {"mi_Counter15", 0x3c, T::Int},
};

constexpr float kRiseRate = 4.0f;
constexpr float kFadeRise = 3.0f;
constexpr float kLifeRate = 5.0f;

enum : int { kRise, kFade, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_Function, ShortLivedEffect_C_Key_trk_Rise},
    {AI_REF_Function, ShortLivedEffect_C_Key_trk_Fade},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

AI_Instance* Effect() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(ShortLivedEffect_C_BufferSize);
}

}  // namespace

const AI_tdst_ModelLayout ShortLivedEffect_gst_Layout = {"ShortLivedEffect", 0, ShortLivedEffect_C_BufferSize,
                                                          kEffectVars};
const AI_tdst_ModelLayout FrameCounters_gst_Layout = {"FrameCounters", 0, FrameCounters_C_BufferSize, kCounterVars};

int32_t ShortLivedEffect_trk_Start() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Effect()) return AI_C_CodeCompiledEnd;
    if (me->ul_IdentityFlags & OBJ_C_IdentityFlag_Generated) {
        if (AI_Function* rise = ModelFunction(g_refs.aul_Values[kRise])) AI_EvalFunc_AITrackSet_C(2, rise);
    } else {
        AI_EvalFunc_OBJStatusFlagsSet_C(me, 0x400000 | 0x200000, 0);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t ShortLivedEffect_trk_Rise() {
    if (!Effect()) return AI_C_CodeCompiledEnd;
    float& level = Float(ShortLivedEffect_mf_Level);
    level += kRiseRate * AI_EvalFunc_TIMEFrameGet_C();
    if (level > 1.0f) {
        if (AI_Function* fade = ModelFunction(g_refs.aul_Values[kFade])) AI_EvalFunc_AITrackCurChange_C(fade);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t ShortLivedEffect_trk_Fade() {
    if (!Effect()) return AI_C_CodeCompiledEnd;
    const float t = AI_EvalFunc_TIMEFrameGet_C();
    Float(ShortLivedEffect_mf_Level) += kFadeRise * t;
    float& life = Float(ShortLivedEffect_mf_Life);
    life -= kLifeRate * t;
    if (!(life > 0.0f)) return AI_EvalFunc_OBJDestroy_C(AI_gpst_CurrentGameObject);
    return AI_C_CodeCompiledEnd;
}

int32_t FrameCounters_trk_Count() {
    if (!LevelObj_pst_Vars(FrameCounters_C_BufferSize)) return AI_C_CodeCompiledEnd;
    for (int32_t i = 0; i < FrameCounters_C_Count; ++i) ++Int(4 * i);
    return AI_C_CodeCompiledEnd;
}
