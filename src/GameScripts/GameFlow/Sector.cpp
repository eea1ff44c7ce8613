/*
 * Runs trigger sectors: the manager's enter and leave messages put an action on track 4, and that
 * action sends messages, saves a checkpoint or activates objects according to the sector's mode.
 * State lives in the sector's variable block, which every track and procedure reaches through
 * Self(); this also refreshes the shared reference cache, so it has to come before anything that
 * uses the block or the cache. Start-up restores the saved state before it registers the zone, and
 * a checkpoint sector may then put the hero and the companion in place. Removal and the checkpoint
 * broadcast write the state back under the owner key.
 */
#include "GameScripts/GameFlow/Sector.h"

#include <algorithm>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMmanagerTracks.h"
#include "GameScripts/Companion/NALface.h"
#include "GameScripts/Companion/NALmodel.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/Global.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/GameFlow/Sector_Manager.h"
#include "GameScripts/GameFlow/VCR_Manager.h"
#include "GameScripts/GameFlow/VCR_ManagerLayout.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "GameScripts/Hero/TarvoServices.h"
#include "GameScripts/Hero/TarvoState.h"
#include "GameScripts/Hero/TarvoWeapons.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_effects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"
#include "Libraries/ENGine/Sources/COLlision/COLvolume.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "PCShell/PClog.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

// Default of the fields for which -1 rather than 0 means not set: the number, the owner key and
// the hero's world.
constexpr AI_tdst_LayoutInit kMinusOne{-1, {0.0f, 0.0f, 0.0f}};

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mf_ActiveTime", Sector_mf_ActiveTime, T::Float},
    {"mi_Condition", Sector_mi_Condition, T::Int},
    {"mo_Trigger", Sector_mo_Trigger, T::Object},
    {"mb_Registered", Sector_mb_Registered, T::Int},
    {"mi_Flags", Sector_mi_Flags, T::Int},
    {"mk_Map", Sector_mk_Map, T::Int},
    {"mi_Direction", Sector_mi_Direction, T::Int},
    {"mb_FindTrigger", Sector_mb_FindTrigger, T::Int},
    {"mo_CompanionSpot", Sector_mo_CompanionSpot, T::Object},
    {"mo_Equipment", Sector_mo_Equipment, T::Object},
    {"mi_Number", Sector_mi_Number, T::Int, 0, 0, kMinusOne},
    {"mb_Active", Sector_mb_Active, T::Int},
    {"mi_EnterKinds", Sector_mi_EnterKinds_Data - 4, T::Int, Sector_C_Targets},
    {"mo_HeroSpot", Sector_mo_HeroSpot, T::Object},
    {"mb_DiscardRecords", Sector_mb_DiscardRecords, T::Int},
    {"mi_CheckpointValue", Sector_mi_CheckpointValue, T::Int},
    {"mb_NoCompanionFight", Sector_mb_NoCompanionFight, T::Int},
    {"mi_Mode", Sector_mi_Mode, T::Int},
    {"mf_Delays", Sector_mf_Delays, T::Float, Sector_C_Targets},
    {"mi_ConditionMode", Sector_mi_ConditionMode, T::Int},
    {"mb_OneShot", Sector_mb_OneShot, T::Int},
    {"mi_CheckpointId", Sector_mi_CheckpointId, T::Int},
    {"mi_LeaveKinds", Sector_mi_LeaveKinds_Data - 4, T::Int, Sector_C_Targets},
    {"ms_Sounds", Sector_ms_Sounds, T::SoundEvent, Sector_C_Sounds},
    {"mk_Owner", Sector_mk_Owner, T::Int, 0, 0, kMinusOne},
    {"mi_Excluded", Sector_mi_Excluded, T::Int},
    {"mb_StartPoint", Sector_mb_StartPoint, T::Int},
    {"mi_Equipment2", Sector_mi_Equipment2, T::Int},
    {"mb_FireAtStart", Sector_mb_FireAtStart, T::Int},
    {"mb_LastRegistration", Sector_mb_LastRegistration, T::Int},
    {"mb_LeaveEnabled", Sector_mb_LeaveEnabled, T::Int},
    {"mk_HeroWorld", Sector_mk_HeroWorld, T::Int, 0, 0, kMinusOne},
    {"mi_SoundKinds", Sector_mi_SoundKinds_Data - 4, T::Int, Sector_C_Sounds},
    {"mi_RestoreValue", Sector_mi_RestoreValue, T::Int},
    {"mo_Targets", Sector_mo_Targets_Data - 4, T::Object, Sector_C_Targets},
};
// clang-format on

constexpr uint32_t kHeroKey = 0xCC000431u;
// The main-menu map: a restore there neither fades nor blocks the pad.
constexpr int32_t kMenuMap = 0x0E00016C;
// The hero's behaviour state during which no checkpoint is saved.
constexpr int32_t kStateNoSave = 21;
// An active time runs down by at most this much a frame, so that one long
// frame does not cut it short.
constexpr float kMaxStep = 0.05f;
constexpr float kRestoreRewindLock = 3.0f;
constexpr float kRestorePadLock = 0.9f;
constexpr int32_t kCommitFrames = 3;
// User words of zone 2: sectors carry 4, and neither 4 nor 8 is a trigger.
constexpr int32_t kSectorZone = 2;
constexpr int32_t kSectorWord = 4;
constexpr int32_t kOtherWord = 8;
constexpr int32_t kScriptOrder = 50;
constexpr uint32_t kIdleFlag = 0x4000;

// Indices into kRefs and into the cached values. The two lists must keep the same order, since a
// kind is used directly as the array index.
enum : int {
    kManager,
    kGameState,
    kGlobal,
    kRewind,
    kHero,
    kEnter,
    kLeave,
    kMessages,
    kOnRemove,
    kRefCount
};
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, Sector_Manager_C_ObjectKey},
    {AI_REF_GameObject, GameState_C_ObjectKey},
    {AI_REF_GameObject, Global_C_ObjectKey},
    {AI_REF_GameObject, VCR_Manager_C_ObjectKey},
    {AI_REF_GameObject, kHeroKey},
    {AI_REF_Function, Sector_C_Key_trk_Enter},
    {AI_REF_Function, Sector_C_Key_trk_Leave},
    {AI_REF_Function, Sector_C_Key_trk_Messages},
    {AI_REF_Function, Sector_C_Key_trk_OnRemove},
};
// The looked-up references, refreshed by Self(). Cached, GameState and SetTrack4 read the values
// as they stand, so a caller needs a Self() before them.
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// The running sector's block, refreshed; null when the object has none.
AI_Instance* Self() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(Sector_C_BufferSize);
}

// The result can be null, so callers test it before they use the object.
OBJ_tdst_GameObject* Cached(int which) { return AI_pst_LiveObject(g_refs.aul_Values[which]); }

int32_t* GameState(int32_t offset) { return CAM_pi_GameStateWord(g_refs.aul_Values[kGameState], offset); }
// The fallback stands in when the game state word cannot be reached. RestoreAtCheckpoint passes 1
// for the restore-done word, so without a game state it does nothing.
int32_t GameStateGet(int32_t offset, int32_t otherwise = 0) {
    const int32_t* w = GameState(offset);
    return w ? *w : otherwise;
}
void GameStateSet(int32_t offset, int32_t value) {
    if (int32_t* w = GameState(offset)) *w = value;
}

int32_t& Flags() { return Int(Sector_mi_Flags); }
bool UsedUp() { return (Flags() & Sector_C_Flag_UsedUp) != 0; }
uint32_t& Target(int32_t i) { return Elem<uint32_t>(Sector_mo_Targets_Data, i); }

void SetIdle(OBJ_tdst_GameObject* me) { AI_EvalFunc_OBJExtFlagsSet_C(me, kIdleFlag, 0); }
void SetTrack4(int which) {
    if (AI_Function* f = ModelFunction(g_refs.aul_Values[which])) AI_EvalFunc_AITrackSet_C(4, f);
}

// Tells the manager and then sets both registration words to the same value, so that
// Sector_trk_SyncRegistration sees no difference afterwards. The words change even when there is
// no manager, and the manager is called even when the sector is already in the wanted state.
void SetRegistration(OBJ_tdst_GameObject* me, int32_t on) {
    OBJ_tdst_GameObject* manager = Cached(kManager);
    if (on) {
        if (manager) Sector_Manager_fn_AddZone(manager, me);
    } else if (manager) {
        Sector_Manager_fn_RemoveZone(manager, me);
    }
    Int(Sector_mb_Registered) = on;
    Int(Sector_mb_LastRegistration) = on;
}

// The message a kind of the enter and leave lists stands for.
AI_Message KindMessage(int32_t kind, OBJ_tdst_GameObject* me) {
    int32_t type = 2, id = kind;
    switch (kind) {
    case 0: type = 110, id = 0; break;
    case 1: type = 111, id = 0; break;
    case 2: type = 107, id = 0; break;
    case 3: type = 108, id = 0; break;
    default: break;
    }
    AI_Message m = LevelObj_Message(type, id, me);
    m.pst_Object2 = AI_pst_LiveObject(Ref(Sector_mo_Trigger));
    return m;
}

// Every set target gets its message, after its delay when one is set.
template <typename Make>
void SendToTargets(Make make, bool delayed) {
    for (int32_t i = 0; i < Sector_C_Targets; ++i) {
        if (Target(i) == 0) continue;
        const AI_Message m = make(i);
        LevelObj_Send(Target(i), m, delayed ? Elem<float>(Sector_mf_Delays_Data, i) : 0.0f);
    }
}

void SendKinds(OBJ_tdst_GameObject* me, int32_t kinds_data) {
    SendToTargets([&](int32_t i) { return KindMessage(Elem<int32_t>(kinds_data, i), me); }, true);
}

void SendType(OBJ_tdst_GameObject* me, int32_t type, bool with_trigger, bool delayed) {
    SendToTargets(
        [&](int32_t) {
            AI_Message m = LevelObj_Message(type, 0, me);
            if (with_trigger) m.pst_Object2 = AI_pst_LiveObject(Ref(Sector_mo_Trigger));
            return m;
        },
        delayed);
}

// Mode 4 sends when the direction matches and the condition holds.
bool ConditionHolds() {
    // Condition mode 0 always holds and mode 1 holds while the condition value is 0. Any other
    // mode never holds, so the sector then sends nothing.
    const int32_t mode = Int(Sector_mi_ConditionMode);
    return mode == 0 || (mode == 1 && Int(Sector_mi_Condition) == 0);
}

// The trigger object and the targets get the same message without delay, with id 200 from the
// enter action and 201 from the leave action. An object that is both trigger and target receives
// it twice.
void Activate(OBJ_tdst_GameObject* me, int32_t id) {
    AI_Message m = LevelObj_Message(2, id, me);
    m.pst_Object2 = AI_pst_LiveObject(Ref(Sector_mo_Trigger));
    if (Ref(Sector_mo_Trigger) != 0) LevelObj_Send(Ref(Sector_mo_Trigger), m);
    SendToTargets([&](int32_t) { return m; }, false);
}

void SetLocks(OBJ_tdst_GameObject* manager, int32_t value) {
    if (manager) Sector_Manager_fn_SetSaveLock(manager, value);
}

// The checkpoint save; false while it waits for the hero (the track runs
// again next frame).
bool CheckpointSave(OBJ_tdst_GameObject* me) {
    OBJ_tdst_GameObject* manager = Cached(kManager);
    int32_t a = 0, b = 0;
    if (manager) {
        Sector_Manager_fn_iGetSaveLock(manager, &a);
        Sector_Manager_fn_iGetSaveLockCopy(manager, &b);
    }
    if (a == b && a == 0) {
        // The lock is taken here and the same call goes on to the checks below, so a hero who is
        // ready gets the checkpoint in this very frame.
        SetLocks(manager, 1);
    } else if (a != b && a == 0) {
        // A one-shot sector was unregistered by its enter action, so it is made active and
        // registered again here. No checkpoint is stored on this path, and the waiting messages
        // are dropped.
        if (!Int(Sector_mb_Registered)) {
            Int(Sector_mb_Active) = 1;
            SetRegistration(me, 1);
        }
        SetLocks(manager, 0);
        AI_EvalFunc_MSGBoxEmpty_C(me);
        AI_EvalFunc_AITrackClear_C(4);
        return true;
    }
    OBJ_tdst_GameObject* hero = AI_MainActorObject(1);
    // The size asked for ends just behind the behaviour state, the one word read from the hero's
    // variables here.
    AI_Instance* hero_vars = hero ? LevelObj_pst_VarsOf(hero, Tarvo_mi_BehaviourState + 4) : nullptr;
    if (hero_vars && aivars::Int(hero_vars, Tarvo_mi_BehaviourState) == kStateNoSave) {
        // Lock value 2 marks a save that waits. Being other than 0, it leads the next call past
        // both lock cases and back to this check.
        SetLocks(manager, 2);
        return false;
    }
    // Stays 0 when there is no hero, so a missing hero waits like an unavailable one and the code
    // below can rely on the pointer.
    int32_t available = 0;
    if (hero) Tarvo_fn_bIsAvailable(hero, &available);
    if (!available) {
        SetLocks(manager, 2);
        return false;
    }
    Tarvo_fn_SetCheckpointValue(hero, Int(Sector_mi_CheckpointValue));
    // Type 7 with id 1 is the message on which Sector_trk_Messages saves the state of a sector.
    AI_Message save = LevelObj_Message(7, 1, me);
    AI_EvalFunc_MSGBroadcast_C(&save);
    // RestoreAtCheckpoint later compares this id with each checkpoint sector's own, so ids have to
    // differ between the checkpoints that can be loaded together.
    GameStateSet(GameState_mi_StartPoint, Int(Sector_mi_CheckpointId));
    GameStateSet(GameState_mk_CheckpointMap, Int(Sector_mk_Map));
    // The objects write their records afresh on the checkpoint message.
    if (Int(Sector_mb_DiscardRecords)) AI_EvalFunc_FACTClearAll_C();
    if (OBJ_tdst_GameObject* global = Cached(kGlobal)) Global_fn_SetCommitDelay(global, kCommitFrames);
    SetLocks(manager, 0);
    AI_EvalFunc_AITrackClear_C(4);
    return true;
}

// Kinds 1 and 2 play the event on the sector object. Any other kind is itself the first argument
// of a music state change, with the event as the second. Empty event slots are skipped.
void PlaySounds(OBJ_tdst_GameObject* me) {
    for (int32_t i = 0; i < Sector_C_Sounds; ++i) {
        const uint32_t event = static_cast<uint32_t>(Elem<int32_t>(Sector_ms_Sounds_Data, i));
        if (event == 0) continue;
        const int32_t kind = Elem<int32_t>(Sector_mi_SoundKinds_Data, i);
        if (kind == 1 || kind == 2) AI_EvalFunc_SNDEventPlay_C(me, kind, event);
        else AI_EvalFunc_SNDMusicStateEventSet_C(kind, event);
    }
}

}  // namespace

const AI_tdst_ModelLayout Sector_gst_Layout = {"Sector", Sector_C_ModelKey, Sector_C_BufferSize, kVars};

// Who sent the message decides what it does. From the manager, enter and leave mean that an actor
// crossed the volume and start the action on track 4; from anyone else they switch the sector on
// or off by registering or unregistering it. A used-up sector ignores both, but still saves its
// state on the checkpoint message.
int32_t Sector_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Self()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* manager = Cached(kManager);
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        const bool enter = m.i_Type == 110 || (m.i_Type == 2 && m.i_Id == 206);
        const bool leave = m.i_Type == 111 || (m.i_Type == 2 && m.i_Id == 207);
        const bool from_manager = manager && m.pst_Sender.get() == manager;
        if (enter && !UsedUp()) {
            if (from_manager) {
                OBJ_tdst_GameObject* trigger = m.pst_Object2.get();
                // The search overwrites the object that came with the message, even with null when
                // it finds none.
                if (Int(Sector_mb_FindTrigger) == 1) Sector_fn_oFindTriggerObject(me, &trigger);
                Ref(Sector_mo_Trigger) = RefOf(trigger);
                SetTrack4(kEnter);
            } else if (!Int(Sector_mb_Registered)) {
                Int(Sector_mb_Active) = 1;
                SetRegistration(me, 1);
            }
        } else if (leave && !UsedUp()) {
            if (from_manager) {
                // Enter and leave share track 4, so the leave action takes the place of an enter
                // action that is still repeating or waiting there.
                SetTrack4(kLeave);
            } else if (Int(Sector_mb_Registered)) {
                Int(Sector_mb_Active) = 0;
                SetRegistration(me, 0);
            }
        } else if (m.i_Type == 7 && m.i_Id == 1) {
            Sector_fn_SaveState(me);
            SetIdle(me);
        }
    }
    return AI_C_CodeCompiledEnd;
}

// Runs each frame while it is on track 4. With an active time of 0 the action is done once;
// otherwise it repeats until the time is spent. With 0.1 left and frames of 0.04 the time goes to
// 0.06, 0.02 and then 0, so the action runs three times, the last one in the frame that ends the
// time.
int32_t Sector_trk_Enter() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Self()) return AI_C_CodeCompiledEnd;
    const bool one_shot = Int(Sector_mb_OneShot) != 0;
    float& time = Float(Sector_mf_ActiveTime);
    if (!UsedUp()) {
        if (one_shot) {
            // A one-shot sector leaves the manager at its first run, before its time is over, so
            // no further crossing is reported to it. With no active time it is used up at once;
            // otherwise that waits until the time runs out.
            if (Int(Sector_mb_Registered)) SetRegistration(me, 0);
            if (time == 0.0f) {
                Int(Sector_mb_Active) = 0;
                Flags() |= Sector_C_Flag_UsedUp;
            }
        }
        // Kept in the saved integer, so a reload still knows that the sector has fired.
        Flags() |= Sector_C_Flag_Fired;
    }
    if (time > 0.0f) {
        // The time is a reference into the sector's variables, so the countdown carries over from
        // frame to frame and from one entry to the next. Nothing here sets it back to its starting
        // value.
        time -= std::min(AI_EvalFunc_TIMEFrameGet_C(), kMaxStep);
        if (!(time > 0.0f)) {
            if (one_shot) {
                Int(Sector_mb_Active) = 0;
                Flags() |= Sector_C_Flag_UsedUp;
            }
            time = 0.0f;
        }
    }
    bool done = true;
    switch (Int(Sector_mi_Mode)) {
    case Sector_C_Mode_Messages: SendKinds(me, Sector_mi_EnterKinds_Data); break;
    case Sector_C_Mode_Conditional:
        // The enter action sends only with direction 1 and the leave action only with direction 0,
        // so a conditional sector acts on one side of the crossing.
        if (Int(Sector_mi_Direction) == 1 && ConditionHolds()) SendType(me, 110, true, false);
        break;
    case Sector_C_Mode_Checkpoint: done = CheckpointSave(me); break;
    case Sector_C_Mode_Activate: Activate(me, 200); break;
    case Sector_C_Mode_Text: AI_DiagTrace(0, "Sector"); break;
    case Sector_C_Mode_On: SendType(me, 110, true, true); break;
    case Sector_C_Mode_Off: SendType(me, 111, true, true); break;
    default: break;
    }
    // Only a waiting checkpoint save gets here with done false. The track is left in place and the
    // sector is not set idle, so the save is tried again next frame.
    if (!done) return AI_C_CodeCompiledEnd;
    if (!(time > 0.0f)) {
        SetIdle(me);
        AI_EvalFunc_AITrackClear_C(4);
    }
    return AI_C_CodeCompiledEnd;
}

// Sends the leave half of the mode once and then frees track 4, also when leaving is not enabled.
// Checkpoint and text sectors have no leave half.
int32_t Sector_trk_Leave() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Self()) return AI_C_CodeCompiledEnd;
    if (Int(Sector_mb_LeaveEnabled) == 1) {
        switch (Int(Sector_mi_Mode)) {
        case Sector_C_Mode_Messages: SendKinds(me, Sector_mi_LeaveKinds_Data); break;
        case Sector_C_Mode_Conditional:
            if (Int(Sector_mi_Direction) == 0 && ConditionHolds()) SendType(me, 111, false, false);
            break;
        case Sector_C_Mode_Activate: Activate(me, 201); break;
        // The type follows the mode and not the crossing: an On sector sends 110 on entering and
        // on leaving, and an Off sector sends 111 both times.
        case Sector_C_Mode_On: SendType(me, 110, true, true); break;
        case Sector_C_Mode_Off: SendType(me, 111, true, true); break;
        default: break;
        }
    }
    SetIdle(me);
    AI_EvalFunc_AITrackClear_C(4);
    return AI_C_CodeCompiledEnd;
}

// Catches a registered word that was written directly instead of through SetRegistration. With
// registered 1 and the last value 0, the zone is added to the manager and both words end up as 1.
int32_t Sector_trk_SyncRegistration() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Self()) return AI_C_CodeCompiledEnd;
    const int32_t registered = Int(Sector_mb_Registered);
    if (registered != Int(Sector_mb_LastRegistration)) SetRegistration(me, registered ? 1 : 0);
    return AI_C_CodeCompiledEnd;
}

int32_t Sector_trk_Create() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_EvalFunc_MSGBoxEnable_C(me);
    AI_EvalFunc_AISortPrioritySet_C(me, kScriptOrder);
    if (!Self()) return AI_C_CodeCompiledEnd;
    // Has to come before the start-up track, which reads the saved used-up and fired bits into
    // this word; clearing it later would lose them.
    Flags() = 0;
    // Marks the zone as a sector, so that the trigger search of an overlapping sector passes over
    // it.
    AI_EvalFunc_COLZDEValueSet_C(me, kSectorZone, kSectorWord);
    return AI_C_CodeCompiledEnd;
}

int32_t Sector_trk_Start() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Self()) return AI_C_CodeCompiledEnd;
    // Comes first, because the registration below follows the restored active and used-up values
    // and not those the level was set up with.
    Sector_fn_RestoreState(me);
    // A used-up sector keeps the registration that was just restored. For the others the active
    // word decides, so an active sector that the restore already registered is added to the
    // manager once more.
    if (!UsedUp()) {
        if (Int(Sector_mb_Active)) SetRegistration(me, 1);
        else if (Int(Sector_mb_Registered)) SetRegistration(me, 0);
        Int(Sector_mb_LastRegistration) = Int(Sector_mb_Registered);
    }
    if (Int(Sector_mi_Mode) == Sector_C_Mode_Checkpoint) {
        // A checkpoint sector must not start a save while the level is starting; whether it acts
        // at all is left to the restore below.
        Int(Sector_mb_FireAtStart) = 0;
        Sector_fn_RestoreAtCheckpoint(me);
    }
    // Has Sector_trk_OnRemove called on event 6 of this object, which is where the state is saved
    // and the zone taken off the manager.
    if (AI_Function* removed = ModelFunction(g_refs.aul_Values[kOnRemove]))
        AI_EvalFunc_AIEventCallbackAdd_C(me, me, 6, removed);
    if (AI_Function* messages = ModelFunction(g_refs.aul_Values[kMessages])) AI_EvalFunc_AITrackSet_C(0, messages);
    if (Int(Sector_mb_Active) && Int(Sector_mb_FireAtStart)) SetTrack4(kEnter);
    SetIdle(me);
    return AI_C_CodeCompiledEnd;
}

int32_t Sector_trk_OnRemove() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Self()) return AI_C_CodeCompiledEnd;
    // Saves before the zone is removed. The manager is then called directly and not through
    // SetRegistration, so the registered word stays as it was saved and a reload registers the
    // sector again.
    Sector_fn_SaveState(me);
    if (GameStateGet(GameState_mi_SectorManagerPresent) && Int(Sector_mb_Registered)) {
        if (OBJ_tdst_GameObject* manager = Cached(kManager)) Sector_Manager_fn_RemoveZone(manager, me);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t Sector_trk_Save() {
    if (Self()) Sector_fn_SaveState(AI_gpst_CurrentGameObject);
    return AI_C_CodeCompiledEnd;
}

// The context makes the given sector the current object, so that Self() and the variable accessors
// work on it whoever calls. An active, registered sector that has fired stores 0x4 + 0x1000 + 0x8
// = 0x100C; a used-up one-shot sector stores 0x2000 + 0x8 = 0x2008.
void Sector_fn_SaveState(OBJ_tdst_GameObject* sector) {
    AI_ProcedureContext context(sector);
    if (!Self()) return;
    if (!LevelObj_bSaveSelect(static_cast<uint32_t>(Int(Sector_mk_Owner)), nullptr)) return;
    int32_t saved = Flags() & (Sector_C_Flag_UsedUp | Sector_C_Flag_Fired);
    if (Int(Sector_mb_Active)) saved |= Sector_C_Saved_Active;
    if (Int(Sector_mb_Registered)) saved |= Sector_C_Saved_Registered;
    LevelObj_StoreInt(saved);
}

// Without an owner key or a stored integer the variables are left as they are, and the sector
// behaves as on a first visit. A stored 0x2008 gives inactive, unregistered, used up and fired.
void Sector_fn_RestoreState(OBJ_tdst_GameObject* sector) {
    AI_ProcedureContext context(sector);
    if (!Self()) return;
    if (!LevelObj_bLoadSelect(static_cast<uint32_t>(Int(Sector_mk_Owner)),
                              "Sector: The Owner's Key is not set. The sector status will act as if it was the first "
                              "time")) {
        return;
    }
    int32_t saved = 0;
    if (!LevelObj_bReadInt(&saved)) return;
    Int(Sector_mb_Active) = (saved & Sector_C_Saved_Active) ? 1 : 0;
    if (saved & Sector_C_Saved_Registered) {
        if (OBJ_tdst_GameObject* manager = Cached(kManager)) Sector_Manager_fn_AddZone(manager, sector);
        Int(Sector_mb_Registered) = 1;
    } else {
        Int(Sector_mb_Registered) = 0;
    }
    Int(Sector_mb_LastRegistration) = Int(Sector_mb_Registered);
    constexpr int32_t kKept = Sector_C_Flag_UsedUp | Sector_C_Flag_Fired;
    // Only the two saved bits are replaced; the other bits of the flag word keep their present
    // values.
    Flags() = (Flags() & ~kKept) | (saved & kKept);
}

// Gives -1, the same value as an unset number, when the object has no sector variables.
void Sector_fn_iGetNumber(OBJ_tdst_GameObject* sector, int32_t* out) {
    AI_ProcedureContext context(sector);
    *out = Self() ? Int(Sector_mi_Number) : -1;
}

void Sector_fn_bIsActive(OBJ_tdst_GameObject* sector, int32_t* out) {
    AI_ProcedureContext context(sector);
    *out = Self() ? Int(Sector_mb_Active) : 0;
}

// A value outside 1 to 3, such as 4, is reported as 0, so nobody is excluded.
void Sector_fn_iGetExcludedActors(OBJ_tdst_GameObject* sector, int32_t* out) {
    AI_ProcedureContext context(sector);
    *out = 0;
    if (!Self()) return;
    const int32_t excluded = Int(Sector_mi_Excluded);
    if (excluded >= 1 && excluded <= 3) *out = excluded;
}

// The flags go first, because the enter action skips its one-shot handling on a sector that is
// used up. The stored trigger object is not changed, so the messages carry the one from the last
// entry.
void Sector_fn_Fire(OBJ_tdst_GameObject* sector) {
    AI_ProcedureContext context(sector);
    if (!Self()) return;
    Flags() &= ~(Sector_C_Flag_UsedUp | Sector_C_Flag_Fired);
    SetTrack4(kEnter);
    AI_EvalFunc_OBJExtFlagsSet_C(sector, 0, kIdleFlag);
}

void Sector_fn_oFindTriggerObject(OBJ_tdst_GameObject* sector, OBJ_tdst_GameObject** out) {
    AI_ProcedureContext context(sector);
    *out = nullptr;
    if (!Self()) return;
    // Room for one more than is looked at, so that an overflow is seen and
    // reported, never written.
    OBJ_tdst_GameObject* found[Sector_C_Gathered + 1] = {};
    // Asks for up to six objects though only five are examined: a result of 6 is reported as an
    // error and the loop still stops after the fifth.
    const uint32_t got = COL_CollectObjects(sector, /*type*/ 2, /*include*/ 2, /*exclude*/ 0, kSectorZone,
                                            WOR_gpst_CurrentWorld, found, /*kind*/ 2, Sector_C_Gathered + 1);
    if (got > uint32_t(Sector_C_Gathered)) AI_DiagError("Array out of bound");
    const uint32_t n = std::min<uint32_t>(got, Sector_C_Gathered);
    // The first match in the order of gathering wins, which need not be the nearest object.
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t word = AI_EvalFunc_COLZDEValueGet_C(found[i], kSectorZone);
        if (word == kSectorWord || word == kOtherWord) continue;
        *out = found[i];
        return;
    }
}

// Decides whether this sector is the place to start from, and if so writes the game state and
// places the hero and the companion. It acts when its id is the stored checkpoint, or when no
// checkpoint is stored (-1) and it is marked as a start point. In both cases the restore must not
// be done yet.
void Sector_fn_RestoreAtCheckpoint(OBJ_tdst_GameObject* sector) {
    AI_ProcedureContext context(sector);
    if (!Self()) return;
    OBJ_tdst_GameObject* me = sector;
    const int32_t start = GameStateGet(GameState_mi_StartPoint, -1);
    const int32_t done = GameStateGet(GameState_mi_RestoreDone, 1);
    const int32_t current = GameStateGet(GameState_mk_CurrentMap);
    const int32_t map = Int(Sector_mk_Map);
    const bool start_point = Int(Sector_mb_StartPoint) != 0;
    if (start == Int(Sector_mi_CheckpointId) && done == 0) {
        GameStateSet(GameState_mi_RestoreFlag, 1);
        // Marks the restore as done, so that checkpoint sectors starting after this one return
        // without acting.
        GameStateSet(GameState_mi_RestoreDone, 1);
    } else if (start == -1 && done == 0 && start_point && current != map) {
        // The start point belongs to another map than the current one, so the restore flag is
        // raised but the restore is not marked as done.
        GameStateSet(GameState_mi_RestoreFlag, 1);
    } else if (start == -1 && done == 0 && start_point && current == map) {
        GameStateSet(GameState_mi_RestoreDone, 1);
    } else {
        return;
    }
    // The local copy keeps the old value 0, and the check for the menu map further down relies on
    // that copy.
    if (current == 0) {
        GameStateSet(GameState_mk_CurrentMap, map);
        GameStateSet(GameState_mk_MapToLoad, map);
    }
    // The stored id is no longer -1 after this, so a second start point with another id does not
    // act as well.
    GameStateSet(GameState_mi_StartPoint, Int(Sector_mi_CheckpointId));
    GameStateSet(GameState_mk_CheckpointMap, map);
    GameStateSet(GameState_mi_EquipmentWord, Int(Sector_mi_RestoreValue));

    // The default is written back into the variable, so the sector itself stays the hero's spot
    // from now on.
    if (Ref(Sector_mo_HeroSpot) == 0) Ref(Sector_mo_HeroSpot) = RefOf(me);
    OBJ_tdst_GameObject* hero = AI_MainActorObject(1);
    if (!hero) {
        AI_DiagError("AI Error: No Main Actor Available");
    } else if (OBJ_tdst_GameObject* spot = AI_pst_LiveObject(Ref(Sector_mo_HeroSpot))) {
        AI_EvalFunc_OBJMatrixCopy_C(hero, spot);
        const MATH_tdst_Vector at = Position(spot);
        // The previous collision position is moved along with the hero, so that the jump is not
        // taken for movement from the old place.
        AI_EvalFunc_COLPrevMatrixPosSet_C(hero, &at);
        PC_LogPrintf("[Info] The hero placed at checkpoint %d: (%.3f, %.3f, %.3f)\n", Int(Sector_mi_CheckpointId),
                     at.x, at.y, at.z);
        const int32_t world = Int(Sector_mk_HeroWorld);
        if (world == -1) AI_EvalFunc_OBJWorldCopy_C(hero, me);
        else AI_EvalFunc_OBJWorldSet_C(hero, static_cast<uint32_t>(world));
    }
    PlaySounds(me);
    if (OBJ_tdst_GameObject* rewind = Cached(kRewind)) VCR_Manager_fn_RaiseRewindLock(rewind, kRestoreRewindLock);
    // Compares the map read at the top, not the value that may just have been written over it.
    if (current != kMenuMap) {
        AI_EvalFunc_GFXType25Create_C(me, 0, 0.0f, 0.5f, 0.5f);
        if (OBJ_tdst_GameObject* global = Cached(kGlobal)) Global_fn_DisablePadInputFor(global, kRestorePadLock);
    }
    if (hero) {
        Tarvo_fn_ApplyEquipmentState(hero, AI_pst_LiveObject(Ref(Sector_mo_Equipment)), Int(Sector_mi_Equipment2));
    }
    if (OBJ_tdst_GameObject* companion = AI_MainActorObject(2)) {
        if (Int(Sector_mb_NoCompanionFight) == 0) {
            Nalith_fn_SetFreeToAct(companion, 1);
        } else {
            Nalith_fn_SetFreeToAct(companion, 0);
            Nalith_fn_SetCombatAllowed(companion, 0);
        }
        // A companion that has a saved state or is busy is not moved to the spot, and neither is
        // one whose sector names no spot.
        int32_t kept = 0;
        Nalith_fn_bHasSavedStateOrBusy(companion, &kept);
        if (!kept && Ref(Sector_mo_CompanionSpot) != 0) {
            if (OBJ_tdst_GameObject* spot = AI_pst_LiveObject(Ref(Sector_mo_CompanionSpot)))
                AI_EvalFunc_OBJMatrixCopy_C(companion, spot);
        }
        AI_EvalFunc_OBJStatusFlag400000Set_C(companion, 0);
    }
}
