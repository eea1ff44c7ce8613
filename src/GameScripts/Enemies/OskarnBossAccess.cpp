/*
 * Resolves keys for tracks, managers, blade templates and the player's model into a shared cache,
 * and builds the behaviour switch and the self events on it. A track comes in through EnterTrack,
 * which turns away a foreign instance and refreshes the cache; a procedure calls Refresh itself.
 * The manager, template and model getters only read the cached words, so one of those two steps
 * must come first, while TrackFunction refreshes on its own. The variables come from the running
 * instance, so SendSelf and Trails need the drone's context to be set already.
 */
#include "GameScripts/Enemies/OskarnBossAccess.h"

#include "GameScripts/Enemies/OskarnBoss.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mdf.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace oskarnboss {
namespace {

// Slots of the cache. kFirstTrack stays last, because the track functions fill the slots from
// there on: 6 fixed slots and 25 tracks make kCount 31.
enum : int {
    kDirector,
    kManager,
    kVcr,
    kBlade,
    kSecondBlade,
    kPlayerModel,
    kFirstTrack,
};
// The order is free, since a track is found by its key and its slot by the same index; a key left
// out makes TrackFunction return null for it.
constexpr uint32_t kTrackKeys[] = {
    Oskarn_Boss_C_Key_trk_Messages,    Oskarn_Boss_C_Key_trk_Init,        Oskarn_Boss_C_Key_trk_Register,
    Oskarn_Boss_C_Key_trk_Remove,      Oskarn_Boss_C_Key_trk_Wait,        Oskarn_Boss_C_Key_trk_CloseAttack,
    Oskarn_Boss_C_Key_trk_ActionChain, Oskarn_Boss_C_Key_trk_Dodge,       Oskarn_Boss_C_Key_trk_Death,
    Oskarn_Boss_C_Key_trk_NavToTarget, Oskarn_Boss_C_Key_trk_IdleStatus,  Oskarn_Boss_C_Key_trk_Sidestep,
    Oskarn_Boss_C_Key_trk_Counter,     Oskarn_Boss_C_Key_trk_Guard,       Oskarn_Boss_C_Key_trk_HitReaction,
    Oskarn_Boss_C_Key_trk_Behaviour,   Oskarn_Boss_C_Key_trk_Strafe,      Oskarn_Boss_C_Key_trk_Perception,
    Oskarn_Boss_C_Key_trk_Reposition,  Oskarn_Boss_C_Key_trk_DodgeFollow, Oskarn_Boss_C_Key_trk_Recoil,
    Oskarn_Boss_C_Key_trk_Setup,       Oskarn_Boss_C_Key_trk_Idle,        Oskarn_Boss_C_Key_trk_Parry,
    Oskarn_Boss_C_Key_trk_Stagger,
};
constexpr int kTracks = int(sizeof kTrackKeys / sizeof kTrackKeys[0]);
constexpr int kCount = kFirstTrack + kTracks;

struct Table {
    AI_tdst_KeyRef refs[kCount];
    constexpr Table() : refs{} {
        refs[kDirector] = {AI_REF_GameObject, Oskarn_Boss_C_Obj_ActorDirector};
        refs[kManager] = {AI_REF_GameObject, Oskarn_Boss_C_Obj_ActorManager};
        refs[kVcr] = {AI_REF_GameObject, Oskarn_Boss_C_Obj_VcrManager};
        refs[kBlade] = {AI_REF_GameObject, Oskarn_Boss_C_Obj_Blade};
        refs[kSecondBlade] = {AI_REF_GameObject, Oskarn_Boss_C_Obj_SecondBlade};
        refs[kPlayerModel] = {AI_REF_Model, Oskarn_Boss_C_Model_Player};
        for (int i = 0; i < kTracks; ++i) refs[kFirstTrack + i] = {AI_REF_Function, kTrackKeys[i]};
    }
};
constexpr Table kTable{};
AI_tdst_RefCache<kCount> g_refs{kTable.refs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

}  // namespace

void Refresh() { AI_ProcedureRefresh(g_refs, g_stamp); }

// The block size is tested before a variable is read, so a track started on another model's
// instance ends without touching it.
OBJ_tdst_GameObject* EnterTrack() {
    OBJ_tdst_GameObject* o = AI_gpst_CurrentGameObject;
    if (!o || !DroneVars()) return nullptr;
    Refresh();
    return o;
}

OBJ_tdst_GameObject* Kept(int32_t offset) { return AI_pst_KeptObject(&Ref(offset)); }

// A linear search whose index gives the slot: the Wait key is entry 4, so its word sits in slot 6
// + 4 = 10.
AI_Function* TrackFunction(uint32_t key) {
    Refresh();
    for (int i = 0; i < kTracks; ++i)
        if (kTrackKeys[i] == key) return enemybrain::ModelFunction(g_refs.aul_Values[kFirstTrack + i]);
    return nullptr;
}

OBJ_tdst_GameObject* ActorDirector() { return AI_pst_LiveObject(g_refs.aul_Values[kDirector]); }
OBJ_tdst_GameObject* ActorManager() { return AI_pst_LiveObject(g_refs.aul_Values[kManager]); }
OBJ_tdst_GameObject* VcrManager() { return AI_pst_LiveObject(g_refs.aul_Values[kVcr]); }
OBJ_tdst_GameObject* BladeTemplate() { return AI_pst_LiveObject(g_refs.aul_Values[kBlade]); }
OBJ_tdst_GameObject* SecondBladeTemplate() { return AI_pst_LiveObject(g_refs.aul_Values[kSecondBlade]); }
const AI_Model* PlayerModel() {
    const uint32_t v = g_refs.aul_Values[kPlayerModel];
    // A word below the engine's address base cannot be turned into a pointer, so an unresolved
    // model reads as null.
    return v >= plat::kEngineAddressBase ? static_cast<const AI_Model*>(plat::FromEngineAddress(v)) : nullptr;
}

void Switch(OBJ_tdst_GameObject* drone, int32_t behaviour, uint32_t key) {
    AI_ProcedureContext context(drone);
    Oskarn_Boss_fn_RestartAction(drone);
    // Without a function for the key, track 3 keeps the one it has, while the behaviour number
    // below still changes.
    if (AI_Function* f = TrackFunction(key)) AI_EvalFunc_AITrackSet_C(3, f);
    Int(Oskarn_Boss_mi_Behaviour) = behaviour;
}

void SendSelf(OBJ_tdst_GameObject* drone, int32_t type, int32_t id) {
    AI_Message& m = Msg(Oskarn_Boss_ms_Event);
    // The same buffer carries the blade's attack message, so it is cleared first to keep an old
    // vector or value out of the event.
    AI_EvalFunc_MSGClear_C(&m);
    m.pst_Sender = drone;
    m.i_Type = type;
    m.i_Id = id;
    AI_EvalFunc_MSGSend_C(drone, &m);
}

bool LayerEnded(OBJ_tdst_GameObject* drone) { return AI_EvalFunc_ANILayerEndFlagGet_C(drone) != 0; }

void Trails(int32_t on) {
    OBJ_tdst_GameObject* blade = Kept(Oskarn_Boss_mo_Weapon);
    if (!blade) return;
    AI_EvalFunc_MDFMotionTrailActivate_C(blade, 0, on);
    AI_EvalFunc_MDFMotionTrailActivate_C(blade, 1, on);
}

bool TurnToTarget(OBJ_tdst_GameObject* drone, float factor) {
    int32_t done = 0;
    const MATH_tdst_Vector target = Vec(Oskarn_Boss_mv_TargetPos);
    Oskarn_Boss_fn_bTurnTo(drone, &done, &target, factor);
    return done != 0;
}

bool FaceTarget(OBJ_tdst_GameObject* drone) {
    int32_t done = 0;
    const MATH_tdst_Vector target = Vec(Oskarn_Boss_mv_TargetPos);
    Oskarn_Boss_fn_bFaceNow(drone, &done, &target);
    return done != 0;
}

}  // namespace oskarnboss
