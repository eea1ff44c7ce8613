/*
 * Polls a point-dynamics modifier and turns its contacts into single sounds. Init clears the
 * memory of the last contact and starts Main on track 2; Main then uses the stored contact and
 * sound handle to decide whether to play.
 */
#include "GameScripts/LevelContent/IO_ImpactSound.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mi_Sounded", IO_ImpactSound_mi_Sounded, T::Int},
    {"mi_Handle", IO_ImpactSound_mi_Handle, T::Int, 0, 0, {IO_ImpactSound_C_NoHandle, {0.0f, 0.0f, 0.0f}}},
    {"ms_Impact", IO_ImpactSound_ms_Impact, T::SoundEvent},
    {"mf_Threshold", IO_ImpactSound_mf_Threshold, T::Float},
};
// clang-format on

enum : int { kMain, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_Function, IO_ImpactSound_C_Key_trk_Main},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

AI_Instance* Impact() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(IO_ImpactSound_C_BufferSize);
}

}  // namespace

const AI_tdst_ModelLayout IO_ImpactSound_gst_Layout = {"IO_ImpactSound", 0, IO_ImpactSound_C_BufferSize, kVars};

// Resetting both variables lets the first contact sound, whatever they held before.
int32_t IO_ImpactSound_trk_Init() {
    if (!Impact()) return AI_C_CodeCompiledEnd;
    Int(IO_ImpactSound_mi_Handle) = IO_ImpactSound_C_NoHandle;
    Int(IO_ImpactSound_mi_Sounded) = 0;
    if (AI_Function* main = ModelFunction(g_refs.aul_Values[kMain])) AI_EvalFunc_AITrackSet_C(2, main);
    return AI_C_CodeCompiledEnd;
}

int32_t IO_ImpactSound_trk_Main() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Impact()) return AI_C_CodeCompiledEnd;
    // The modifier's contact state, kept as its engine word.
    const int32_t state = static_cast<int32_t>(RefOf(AI_EvalFunc_MDFPointDynamicsStateGet_C(me)));
    // No contact arms the sound again; this is the only place Main does so.
    if (state == 0) {
        Int(IO_ImpactSound_mi_Sounded) = 0;
        return AI_C_CodeCompiledEnd;
    }
    // A contact that has sounded stays silent until the state returns to 0, even if it changes to
    // another nonzero value.
    if (Int(IO_ImpactSound_mi_Sounded) != 0) return AI_C_CodeCompiledEnd;
    const int32_t handle = Int(IO_ImpactSound_mi_Handle);
    // Returns without marking the contact, so it may still sound once the earlier sound has ended.
    if (handle != IO_ImpactSound_C_NoHandle && RUXA_IsSoundPlaying(handle)) return AI_C_CodeCompiledEnd;
    // The value must exceed the threshold: at 5, a sum of 5 is silent and 5.1 plays. A weak
    // contact is not marked and can still grow loud enough.
    if (AI_EvalFunc_MDFPointDynamicsSumGet_C(me) <= Float(IO_ImpactSound_mf_Threshold)) return AI_C_CodeCompiledEnd;
    Int(IO_ImpactSound_mi_Handle) =
        AI_EvalFunc_SNDEventPlayKeep_C(me, 2, static_cast<uint32_t>(Int(IO_ImpactSound_ms_Impact)));
    // Never 0 here, because that state returned above.
    Int(IO_ImpactSound_mi_Sounded) = state;
    return AI_C_CodeCompiledEnd;
}
