#include "GameScripts/GameFlow/PadRumbleManager.h"
#include "GameScripts/LevelContent/IO_Breakable.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_dyn.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_grid.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mf_BreakTime", IO_Breakable_mf_BreakTime, T::Float},
    {"mf_Four", IO_Breakable_mf_Four, T::Float},
    {"mf_ClassValue", IO_Breakable_mf_ClassValue, T::Float},
    {"mi_Class", IO_Breakable_mi_Class, T::Int},
    {"mf_Twenty", IO_Breakable_mf_Twenty, T::Float},
    {"mi_GridMarked", IO_Breakable_mi_GridMarked, T::Int},
    {"mk_owner", IO_Breakable_mk_owner, T::Int, 0, 0, {-1, {0.0f, 0.0f, 0.0f}}},
    {"ms_BreakSound", IO_Breakable_ms_BreakSound, T::SoundEvent},
};
// clang-format on

constexpr uint32_t kHeroKey = 0xCC000431u;
constexpr uint32_t kPadRumbleKey = 0x320031FAu;

enum : int { kHero, kRumble, kRegistry, kGameState, kLight, kHeavy, kMessages, kVanish, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, kHeroKey},
    {AI_REF_GameObject, kPadRumbleKey},
    {AI_REF_GameObject, ObjectRegistry_C_ObjectKey},
    {AI_REF_GameObject, GameState_C_ObjectKey},
    {AI_REF_SoundEvent, IO_Breakable_C_Sound_Light},
    {AI_REF_SoundEvent, IO_Breakable_C_Sound_Heavy},
    {AI_REF_Function, IO_Breakable_C_Key_trk_Messages},
    {AI_REF_Function, IO_Breakable_C_Key_trk_Vanish},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

AI_Instance* Breakable() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(IO_Breakable_C_BufferSize);
}

bool Broken() { return Float(IO_Breakable_mf_BreakTime) != 0.0f; }

OBJ_tdst_GameObject* Cached(int which) { return AI_pst_LiveObject(g_refs.aul_Values[which]); }

// A pad pulse when the hero stands within 3.
void PulseNearHero(float seconds, float strength) {
    OBJ_tdst_GameObject* hero = Cached(kHero);
    OBJ_tdst_GameObject* rumble = Cached(kRumble);
    if (!hero || !rumble) return;
    const MATH_tdst_Vector d = Sub(Position(hero), Position(AI_gpst_CurrentGameObject));
    if (Dot(d, d) < 9.0f) PadRumbleManager_fn_AddPulse(rumble, 1, seconds, strength, strength);
}

// Palette effect, break sound, and the vanish track.
void BreakEffects() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_EvalFunc_MDFPaletteFxTrigger_C(me, 0, 0);
    const uint32_t sound = static_cast<uint32_t>(Int(IO_Breakable_ms_BreakSound));
    if (sound != 0) AI_EvalFunc_SNDEventPlay_C(me, 2, sound);
    if (AI_Function* vanish = ModelFunction(g_refs.aul_Values[kVanish])) AI_EvalFunc_AITrackSet_C(2, vanish);
}

// The crush hit: a hurt message of hurt type 4, subtype 1.
bool IsCrushHit(const AI_Message& m) { return m.i_Type == 1 && (m.i_Id & 0xF) == 4 && ((m.i_Id >> 4) & 0xF) == 1; }

}  // namespace

const AI_tdst_ModelLayout IO_Breakable_gst_Layout = {"IO_Breakable", 0, IO_Breakable_C_BufferSize, kVars};

void IO_Breakable_fn_bIsBroken(OBJ_tdst_GameObject* breakable, int32_t* out) {
    AI_ProcedureContext context(breakable);
    *out = Breakable() && Broken() ? 1 : 0;
}

void IO_Breakable_fn_Break(OBJ_tdst_GameObject* breakable) {
    AI_ProcedureContext context(breakable);
    if (!Breakable()) return;
    if (OBJ_tdst_GameObject* registry = Cached(kRegistry))
        ObjectRegistry_fn_RemoveTyped(registry, ObjectRegistry_C_Type_Breakable, breakable);
    AI_EvalFunc_DYNFlagsSet_C(breakable, 0x40000, 0);
    // A break at script time 0 would read as intact.
    const float now = Now();
    Float(IO_Breakable_mf_BreakTime) = now != 0.0f ? now : 1e-6f;
    AI_EvalFunc_COLZDEActiveSet_C(breakable, 0, -1);
    AI_EvalFunc_COLCobFlagsSet_C(breakable, 0, -1);
}

void IO_Breakable_fn_BreakFromSweep(OBJ_tdst_GameObject* breakable) {
    AI_ProcedureContext context(breakable);
    if (!Breakable() || Broken()) return;
    AI_EvalFunc_OBJExtFlagsSet_C(breakable, 0, 0x4000);
    IO_Breakable_fn_Break(breakable);
    IO_Breakable_fn_ClearGridCell(breakable);
    PulseNearHero(0.125f, 140.0f);
    BreakEffects();
}

void IO_Breakable_fn_MarkGridCell(OBJ_tdst_GameObject* breakable) {
    AI_ProcedureContext context(breakable);
    if (!Breakable() || Int(IO_Breakable_mi_GridMarked) || AI_EvalFunc_GRIDCountGet_C() == 0) return;
    const MATH_tdst_Vector p = Position(breakable);
    if (!LevelObj_bOnGrid(p)) return;
    AI_EvalFunc_GRIDCellSet_C(&p, IO_Breakable_C_GridValue);
    Int(IO_Breakable_mi_GridMarked) = 1;
}

void IO_Breakable_fn_ClearGridCell(OBJ_tdst_GameObject* breakable) {
    AI_ProcedureContext context(breakable);
    if (!Breakable() || !Int(IO_Breakable_mi_GridMarked) || AI_EvalFunc_GRIDCountGet_C() == 0) return;
    const MATH_tdst_Vector p = Position(breakable);
    if (LevelObj_bOnGrid(p)) {
        AI_EvalFunc_GRIDWriteMaskSet_C(1);
        AI_EvalFunc_GRIDCellSet_C(&p, 0);
        AI_EvalFunc_GRIDWriteMaskSet_C(0);
    }
    Int(IO_Breakable_mi_GridMarked) = 0;
}

void IO_Breakable_fn_SaveState(OBJ_tdst_GameObject* breakable) {
    AI_ProcedureContext context(breakable);
    if (!Breakable()) return;
    if (!LevelObj_bSaveSelect(static_cast<uint32_t>(Int(IO_Breakable_mk_owner)), nullptr)) return;
    LevelObj_StoreInt(Broken() ? 1 : 0);
}

void IO_Breakable_fn_RestoreState(OBJ_tdst_GameObject* breakable) {
    AI_ProcedureContext context(breakable);
    if (!Breakable()) return;
    if (!LevelObj_bLoadSelect(static_cast<uint32_t>(Int(IO_Breakable_mk_owner)), nullptr)) return;
    int32_t broken = 0;
    // Any value but 0 (the record may come from a saved game) is broken.
    if (!LevelObj_bReadInt(&broken) || broken == 0) return;
    IO_Breakable_fn_Break(breakable);
    AI_EvalFunc_OBJStatusFlag200000Set_C(breakable, 1);
}

int32_t IO_Breakable_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Breakable()) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        if (IsCrushHit(m)) {
            if (Broken()) continue;
            IO_Breakable_fn_Break(me);
            IO_Breakable_fn_ClearGridCell(me);
            PulseNearHero(0.15f, 150.0f);
            BreakEffects();
        } else if (m.i_Type == 110) {
            if (Broken()) continue;
            IO_Breakable_fn_Break(me);
            BreakEffects();
        } else if (m.i_Type == 7 && m.i_Id == 1) {
            IO_Breakable_fn_SaveState(me);
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t IO_Breakable_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_EvalFunc_OBJExtFlagsSet_C(me, 0x4000, 0);
    if (!Breakable()) return AI_C_CodeCompiledEnd;
    const int32_t c = Int(IO_Breakable_mi_Class);
    if (c >= 0 && c <= 11) {
        constexpr float kValues[4] = {10.0f, 50.0f, 200.0f, 1000.0f};
        Float(IO_Breakable_mf_Four) = 4.0f;
        Float(IO_Breakable_mf_ClassValue) = kValues[c % 4];
        Float(IO_Breakable_mf_Twenty) = 20.0f;
        Int(IO_Breakable_ms_BreakSound) = static_cast<int32_t>(g_refs.aul_Values[c >= 4 && c <= 7 ? kHeavy : kLight]);
    } else {
        AI_DiagError("IO_Breakable : Invalid object class");
        Int(IO_Breakable_ms_BreakSound) = static_cast<int32_t>(g_refs.aul_Values[kLight]);
    }
    AI_EvalFunc_AISortPrioritySet_C(me, 64);
    AI_EvalFunc_MSGBoxEnable_C(me);
    AI_EvalFunc_OBJCustomBitsSet_C(me, 3, 0);
    AI_EvalFunc_COLZDEFlagsSet_C(me, 64, 0);
    if (static_cast<uint32_t>(Int(IO_Breakable_mk_owner)) == LevelObj_C_NoOwner)
        AI_DiagError("IO_Breakable : The owner key is not set for this object");
    IO_Breakable_fn_RestoreState(me);
    if (!Broken()) {
        IO_Breakable_fn_MarkGridCell(me);
        if (OBJ_tdst_GameObject* registry = Cached(kRegistry))
            ObjectRegistry_fn_AddTyped(registry, ObjectRegistry_C_Type_Breakable, me);
    }
    if (AI_Function* messages = ModelFunction(g_refs.aul_Values[kMessages])) AI_EvalFunc_AITrackSet_C(0, messages);
    return AI_C_CodeCompiledEnd;
}

int32_t IO_Breakable_trk_Sync() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Breakable()) return AI_C_CodeCompiledEnd;
    const bool marked = Int(IO_Breakable_mi_GridMarked) != 0;
    if (Broken() && marked) {
        AI_EvalFunc_DYNFlagsSet_C(me, 0x40000, 0);
        AI_EvalFunc_COLZDEActiveSet_C(me, 0, -1);
        AI_EvalFunc_COLCobFlagsSet_C(me, 0, -1);
        AI_EvalFunc_OBJStatusFlag200000Set_C(me, 1);
        AI_EvalFunc_OBJVisualFlagsSet_C(me, 0, 8);
        IO_Breakable_fn_ClearGridCell(me);
    } else if (!Broken() && !marked) {
        AI_EvalFunc_DYNFlagsSet_C(me, 0, 0x40000);
        AI_EvalFunc_COLZDEActiveSet_C(me, -1, 0);
        AI_EvalFunc_COLCobFlagsSet_C(me, -1, 0);
        AI_EvalFunc_OBJStatusFlag200000Set_C(me, 0);
        AI_EvalFunc_OBJVisualFlagsSet_C(me, 8, 0);
        IO_Breakable_fn_MarkGridCell(me);
        if (OBJ_tdst_GameObject* registry = Cached(kRegistry))
            ObjectRegistry_fn_AddTyped(registry, ObjectRegistry_C_Type_Breakable, me);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t IO_Breakable_trk_Vanish() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Breakable()) return AI_C_CodeCompiledEnd;
    if (!AI_EvalFunc_TIMEElapsed_C(Float(IO_Breakable_mf_BreakTime), 3.0f)) return AI_C_CodeCompiledEnd;
    IO_Breakable_fn_Break(me);
    AI_EvalFunc_OBJStatusFlag200000Set_C(me, 1);
    IO_Breakable_fn_ClearGridCell(me);
    AI_EvalFunc_AITrackCurClear_C();
    return AI_C_CodeCompiledEnd;
}

int32_t IO_Breakable_trk_Remove() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Breakable()) return AI_C_CodeCompiledEnd;
    IO_Breakable_fn_SaveState(me);
    if (!Broken()) {
        if (LevelObj_iRegistryAlive(g_refs.aul_Values[kGameState])) {
            if (OBJ_tdst_GameObject* registry = Cached(kRegistry))
                ObjectRegistry_fn_RemoveTyped(registry, ObjectRegistry_C_Type_Breakable, me);
        }
        IO_Breakable_fn_ClearGridCell(me);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t IO_Breakable_trk_Save() {
    if (Breakable()) IO_Breakable_fn_SaveState(AI_gpst_CurrentGameObject);
    return AI_C_CodeCompiledEnd;
}
