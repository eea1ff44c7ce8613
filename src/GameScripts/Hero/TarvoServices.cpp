#include "GameScripts/Hero/TarvoServices.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoMoveSupport.h"
#include "GameScripts/LevelContent/HeldInteractiveLayout.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"

using namespace tarvomove;

namespace {

// The registry of interactive objects, the carried objects' model and the
// part that shows and hides with the second weapon.
const AI_tdst_KeyRef kRefs[] = {
    {AI_REF_GameObject, Tarvo_C_Obj_ObjectRegistry},
    {AI_REF_Model, Tarvo_C_Obj_Model320000DC},
    {AI_REF_GameObject, Tarvo_C_Obj_SecondWeaponPart},
};
AI_tdst_RefCache<3> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;
enum { kRegistry, kCarriedModel, kSecondWeaponPart };

// How far ahead, and in which height band, an object can be taken.
constexpr float kInteractionRange = 3.0f;
constexpr float kInteractionBandBelow = 0.5f;
constexpr float kInteractionBandAbove = 2.0f;
constexpr int32_t kInteractionFilter = 38;
// The floating pickups register under this type; the hero marks the one
// he takes.
constexpr int32_t kPickupType = ObjectRegistry_C_Type_Pickup;

// The answer every query gives an object that is not the hero.
bool HasInstance() { return AI_gpst_CurrentInstance && AI_gpst_CurrentInstance->pc_VarsBuffer; }

void SetHidden(OBJ_tdst_GameObject* o, bool hidden) {
    if (o) AI_EvalFunc_OBJStatusFlag200000Set_C(o, hidden ? 1 : 0);
}

}  // namespace

void Tarvo_fn_bCanUseSavePoint(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!HasInstance()) return;
    const int32_t action = Int(Tarvo_mi_CurrentAction);
    *out = Int(Tarvo_mi_BehaviourState) != 4 && action != 523 && action != 524 ? 1 : 0;
}

void Tarvo_fn_bIsInCameraLookState(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!HasInstance()) return;
    const int32_t state = Int(Tarvo_mi_BehaviourState);
    const int32_t secondary = AI_EvalFunc_ACTSecondaryActionGet_C(o);
    *out = (state == 3 || state == 10) && Int(Tarvo_mb_WeaponDrawn) != 0 && secondary != 437 && secondary != 438 &&
                   Int(Tarvo_mi_CurrentAction) != 243
               ? 1
               : 0;
}

void Tarvo_fn_bMayPressPlate(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!HasInstance()) return;
    *out = Int(Tarvo_mi_CurrentAction) != 89 ? 1 : 0;
}

void Tarvo_fn_bTestStateValue(OBJ_tdst_GameObject* o, int32_t* out, int32_t value) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!HasInstance() || Int(Tarvo_mb_PadInputEnabled) == 0) return;
    const int32_t quarter = Int(Tarvo_mi_StickQuarter);
    *out = (value == 5 ? quarter != 0 : quarter == value) ? 1 : 0;
}

void Tarvo_fn_iGetHintKind(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = HasInstance() ? Int(Tarvo_mi_HitKind) : 0;
}

void Tarvo_fn_SetCheckpointValue(OBJ_tdst_GameObject* o, int32_t value) {
    AI_ProcedureContext context(o);
    if (!HasInstance() || value < 1 || value > 10) return;
    Int(Tarvo_mi_FactoryValue3) = value;
    Int(Tarvo_mi_IdleLoopCount) = 0;
    Int(Tarvo_mi_IdleStage) = 0;
    Int(Tarvo_mb_IdleFlag) = 0;
}

void Tarvo_fn_RaiseNearnessLevel(OBJ_tdst_GameObject* o, float level) {
    AI_ProcedureContext context(o);
    if (!HasInstance() || Int(Tarvo_mb_NearnessWatch) == 0) return;
    // A NaN level raises nothing.
    if (!(level > 0.0f)) return;
    level = Clamp(level, 0.0f, 1.0f);
    float& current = Float(Tarvo_mf_NearnessLevel);
    if (level > current) current = level;
}

void Tarvo_fn_bTryObjectInteraction(OBJ_tdst_GameObject* o, int32_t* out) {
    AI_ProcedureContext context(o);
    *out = 0;
    if (!HasInstance()) return;
    AI_ProcedureRefresh(g_refs, g_stamp);
    OBJ_tdst_GameObject* registry = Loaded(g_refs.aul_Values[kRegistry]);
    if (!registry) return;
    const MATH_tdst_Vector position = Position(o);
    const MATH_tdst_Vector sight = Sight(o);
    OBJ_tdst_GameObject* best = nullptr;
    ObjectRegistry_fn_oFindBest(registry, &best, kInteractionFilter, kPickupType, &position, &sight, kInteractionRange,
                                0.0f, position.z - kInteractionBandBelow, position.z + kInteractionBandAbove);
    // The answer is kept only while its object is alive.
    best = AI_pst_LiveObject(plat::ToEngineAddress(best));
    if (!best) return;
    const uint32_t carried = g_refs.aul_Values[kCarriedModel];
    const AI_Instance* instance = AI_pst_GetInstance(best);
    if (!instance || !instance->pst_Model || plat::ToEngineAddress(instance->pst_Model) != carried) return;
    // Its model's flag tells the object it is being carried.
    if (AI_Instance* taken = AI_pst_GetInstance(best); taken->pc_VarsBuffer)
        Var<int32_t>(taken, HeldInteractive_mi_InteractFlag) = 1;
    Ref(Tarvo_mo_HeldObject) = plat::ToEngineAddress(best);
    *out = 1;
}

void Tarvo_fn_SetVisible(OBJ_tdst_GameObject* o, int32_t show) {
    AI_ProcedureContext context(o);
    if (!HasInstance()) return;
    AI_ProcedureRefresh(g_refs, g_stamp);
    const bool hidden = show == 0;
    // Shown again, a weapon comes back only when his equipment lets him carry
    // it, as the set-up and the cinematics leave it.
    SetHidden(AI_pst_LiveObject(Ref(Tarvo_mo_Sword)), hidden || Int(Tarvo_mb_SwordButtonAllowed) == 0);
    const bool second_hidden = hidden || Int(Tarvo_mb_SwordDrawAllowed) == 0;
    SetHidden(AI_pst_LiveObject(Ref(Tarvo_mo_SecondWeapon)), second_hidden);
    SetHidden(Loaded(g_refs.aul_Values[kSecondWeaponPart]), second_hidden);
}
