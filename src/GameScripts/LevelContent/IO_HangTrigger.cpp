/*
 * Runs a level object that fires when the hero or main actor 2 hangs from it, or when a message
 * forces it: it starts event tracks, messages its targets and tells the registry's listeners. Init
 * restores the saved state and hands over to Main, which steps a state number held in the object's
 * variables. Messages changes those variables between passes, mostly to force a firing or to begin
 * a reset at state 4. The fired flag links both halves: it blocks a second firing until a reset
 * has run through. Entry points call Trigger first, because the other helpers rely on the
 * references it refreshes.
 */
#include "GameScripts/LevelContent/IO_HangTrigger.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/VCR_Manager.h"
#include "GameScripts/GameFlow/VCR_ManagerLayout.h"
#include "GameScripts/Hero/TarvoKeys.h"
#include "GameScripts/Hero/TarvoState.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_eve.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_vcr.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

constexpr AI_tdst_LayoutInit Init(int32_t i) { return {i, {0.0f, 0.0f, 0.0f}}; }

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mi_Resetting", IO_HangTrigger_mi_Resetting, T::Int},
    {"mi_Forced", IO_HangTrigger_mi_Forced, T::Int},
    {"mi_ResetAsked", IO_HangTrigger_mi_ResetAsked, T::Int},
    {"mo_Second", IO_HangTrigger_mo_Second, T::Object},
    {"mi_Fired", IO_HangTrigger_mi_Fired, T::Int},
    {"mi_Acts", IO_HangTrigger_mi_Acts, T::Int, 0, 0, Init(1)},
    {"mi_Kept", IO_HangTrigger_mi_Kept, T::Int},
    {"mi_State", IO_HangTrigger_mi_State, T::Int},
    {"mo_Targets", IO_HangTrigger_mo_Targets, T::Object, IO_HangTrigger_C_Targets},
    {"mi_Event", IO_HangTrigger_mi_Event, T::Int, 0, 0, Init(-1)},
    {"mi_ResetTracks", IO_HangTrigger_mi_ResetTracks, T::Int, IO_HangTrigger_C_Tracks},
    {"mi_Kinds", IO_HangTrigger_mi_Kinds, T::Int, IO_HangTrigger_C_Targets},
    {"mk_owner", IO_HangTrigger_mk_owner, T::Int, 0, 0, Init(-1)},
    {"mf_Delays", IO_HangTrigger_mf_Delays, T::Float, IO_HangTrigger_C_Targets},
    {"mi_RewindLock", IO_HangTrigger_mi_RewindLock, T::Int},
    {"mi_PadOff", IO_HangTrigger_mi_PadOff, T::Int},
    {"mi_FireTracks", IO_HangTrigger_mi_FireTracks, T::Int, IO_HangTrigger_C_Tracks},
};
// clang-format on

constexpr uint32_t kEventTracks = 0x2000000u;  // identity flag of an object with event tracks

// These enumerators index kRefs and the cached values by position, so a new reference needs its
// enumerator and its row at the same place, before kRefCount.
enum : int { kPlayer, kRegistry, kGameState, kRewind, kFireSound, kMain, kMessages, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, Tarvo_C_Obj_Hero},
    {AI_REF_GameObject, ObjectRegistry_C_ObjectKey},
    {AI_REF_GameObject, GameState_C_ObjectKey},
    {AI_REF_GameObject, VCR_Manager_C_ObjectKey},
    {AI_REF_SoundEvent, IO_HangTrigger_C_Sound_Fire},
    {AI_REF_Function, IO_HangTrigger_C_Key_trk_Main},
    {AI_REF_Function, IO_HangTrigger_C_Key_trk_Messages},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Refreshes the cached references, then returns the variables of the current object. It takes no
// object itself, so the procedures that are given one set up an AI_ProcedureContext before calling
// it. On null the callers leave without touching any variable.
AI_Instance* Trigger() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(IO_HangTrigger_C_BufferSize);
}

OBJ_tdst_GameObject* Cached(int which) { return AI_pst_LiveObject(g_refs.aul_Values[which]); }
AI_Function* Function(int which) { return ModelFunction(g_refs.aul_Values[which]); }

// True when the actor's father in the object hierarchy is this trigger, which is how hanging is
// recognised. A null actor counts as not hanging.
bool HangsFromMe(OBJ_tdst_GameObject* actor, OBJ_tdst_GameObject* me) {
    return actor && AI_EvalFunc_OBJFatherGetFast_C(actor) == me;
}

// The data numbers the object's event tracks from 1; 0 is no track.
void StartTracks(OBJ_tdst_GameObject* me, int32_t list) {
    // An entry of 3 starts track 2. Entries of 0 or below are skipped, so gaps in the list do no
    // harm.
    for (int32_t i = 0; i < IO_HangTrigger_C_Tracks; ++i)
        if (const int32_t n = Elem<int32_t>(list, i); n > 0) EVE_TrackStart(me, n - 1);
}
bool TracksStopped(OBJ_tdst_GameObject* me, int32_t list) {
    for (int32_t i = 0; i < IO_HangTrigger_C_Tracks; ++i)
        if (const int32_t n = Elem<int32_t>(list, i); n > 0 && !EVE_TrackIsStopped(me, n - 1)) return false;
    // A list with no track set also ends here, so a state waiting on it moves on in the same pass.
    return true;
}

// The targets' messages, each at once or after its delay: on firing every
// set target is switched on (kinds 0 and 2) or off (kind 1); on a reset
// only the targets of kind 2 are switched off again.
void SendTargets(OBJ_tdst_GameObject* me, bool reset) {
    // One message serves every target; only its id is rewritten inside the loop.
    AI_Message m = LevelObj_Message(2, 0, me);
    m.pst_Object2 = AI_pst_LiveObject(Ref(IO_HangTrigger_mo_Second));
    for (int32_t i = 0; i < IO_HangTrigger_C_Targets; ++i) {
        const uint32_t target = Elem<uint32_t>(IO_HangTrigger_mo_Targets_Data, i);
        const int32_t kind = Elem<int32_t>(IO_HangTrigger_mi_Kinds_Data, i);
        if (target == 0 || (reset && kind != 2)) continue;
        // The condition groups as (reset or kind 1). Firing gives 206 for kinds 0 and 2 and 207
        // for kind 1; a reset gives 207, and only kind 2 gets this far then.
        m.i_Id = reset || kind == 1 ? 207 : 206;
        LevelObj_Send(target, m, Elem<float>(IO_HangTrigger_mf_Delays_Data, i));
    }
}

}  // namespace

const AI_tdst_ModelLayout IO_HangTrigger_gst_Layout = {"IO_HangTrigger", 0, IO_HangTrigger_C_BufferSize, kVars};

// Stores two values under the owner key: a packed word and the position. If the owner's record
// cannot be selected, nothing is stored.
void IO_HangTrigger_fn_SaveState(OBJ_tdst_GameObject* trigger) {
    AI_ProcedureContext context(trigger);
    if (!Trigger()) return;
    if (!LevelObj_bSaveSelect(static_cast<uint32_t>(Int(IO_HangTrigger_mk_owner)), LevelObj_sz_NoOwnerTrapeze)) return;
    // Bit 0 is Kept, bit 1 is Fired and the state starts at bit 16. A fired trigger in state 2
    // with Kept 0 gives 0x20002. The state is shifted as unsigned because shifting a negative int
    // left is not portable. RestoreState must change together with this layout.
    const int32_t packed = (Int(IO_HangTrigger_mi_Fired) ? 2 : 0) | (Int(IO_HangTrigger_mi_Kept) ? 1 : 0) |
                           static_cast<int32_t>(static_cast<uint32_t>(Int(IO_HangTrigger_mi_State)) << 16);
    LevelObj_StoreInt(packed);
    LevelObj_StorePosition(Position(trigger));
}

// Reads back what SaveState stored. Each value is applied only if its read succeeds, so a trigger
// without a save keeps its present variables and placement.
void IO_HangTrigger_fn_RestoreState(OBJ_tdst_GameObject* trigger) {
    AI_ProcedureContext context(trigger);
    if (!Trigger()) return;
    if (!LevelObj_bLoadSelect(static_cast<uint32_t>(Int(IO_HangTrigger_mk_owner)), LevelObj_sz_NoOwnerTrapeze)) return;
    int32_t packed = 0;
    if (LevelObj_bReadInt(&packed)) {
        Int(IO_HangTrigger_mi_Kept) = packed & 1;
        Int(IO_HangTrigger_mi_Fired) = (packed >> 1) & 1;
        // A state the trigger does not know starts it waiting.
        const int32_t state = packed >> 16;
        // The right shift keeps the sign, so a state of -1 comes back as -1 and fails the range
        // test. State 3 is accepted, although Main only passes it on to 0.
        Int(IO_HangTrigger_mi_State) = state >= 0 && state <= 6 ? state : 0;
    }
    MATH_tdst_Vector at{};
    if (LevelObj_bReadPosition(&at)) AI_EvalFunc_OBJPosSet_C(trigger, &at);
}

// Empties the message box in one run. Types 110 and 111 act like type 2 with ids 206 and 207.
int32_t IO_HangTrigger_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Trigger()) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        const bool fired = Int(IO_HangTrigger_mi_Fired) != 0;
        if (m.i_Type == 110 || (m.i_Type == 2 && m.i_Id == 206)) {
            if (fired) continue;
            // This only sets Main on track 2. Main still needs a hanging actor or the forced flag
            // before it fires.
            if (AI_Function* main = Function(kMain)) AI_EvalFunc_AITrackSet_C(2, main);
        } else if (m.i_Type == 111 || (m.i_Type == 2 && m.i_Id == 207)) {
            if (!fired) continue;
            // The report does not stop the reset. Two resets taken in one run both pass the fired
            // test, as Main alone clears that flag; the second finds state 4, reports, and sets
            // the same values again.
            if (Int(IO_HangTrigger_mi_State) != 0) AI_DiagError("IO Hang Trigger: a reset came while it was busy");
            Int(IO_HangTrigger_mi_ResetAsked) = 1;
            Int(IO_HangTrigger_mi_Resetting) = 1;
            Int(IO_HangTrigger_mi_Acts) = 0;
            // Jumping to 4 drops any wait for the firing tracks that state 2 was still holding.
            Int(IO_HangTrigger_mi_State) = 4;
            if (AI_Function* main = Function(kMain)) AI_EvalFunc_AITrackSet_C(2, main);
        } else if (m.i_Type == 119) {
            if (fired) continue;
            if (AI_Function* main = Function(kMain)) AI_EvalFunc_AITrackSet_C(2, main);
            // Lets Main fire with nobody hanging, and also keeps that firing from being announced
            // to the registry's listeners.
            Int(IO_HangTrigger_mi_Forced) = 1;
        } else if (m.i_Type == 7 && m.i_Id == 1) {
            IO_HangTrigger_fn_SaveState(me);
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t IO_HangTrigger_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Trigger()) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_AISortPrioritySet_C(me, 64);
    AI_EvalFunc_MSGBoxEnable_C(me);
    AI_EvalFunc_OBJExtFlagsSet_C(me, 1, 0);
    if (static_cast<uint32_t>(Int(IO_HangTrigger_mk_owner)) == LevelObj_C_NoOwner)
        AI_DiagError("IO Hang Trigger: the owner key is not set");
    if (!AI_EvalFunc_OBJExtFlags2Test_C(me, 0x1000) || !AI_EvalFunc_OBJExtFlags2Test_C(me, 0x100))
        AI_DiagError("IO Hang Trigger: the rewind flags 0x1000 and 0x100 are not both set");
    // Has to stay ahead of the assignment below that sets Acts to 1, or the value set in the data
    // would no longer be what is tested.
    if (Int(IO_HangTrigger_mi_Acts) && !AI_EvalFunc_OBJExtFlags2Test_C(me, 0x8000))
        AI_DiagError("IO Hang Trigger: the rewind flag 0x8000 is not set");
    Int(IO_HangTrigger_mi_ResetAsked) = 0;
    Int(IO_HangTrigger_mi_Acts) = 1;
    Int(IO_HangTrigger_mi_Resetting) = 0;
    // Must come before Main takes over. Otherwise a trigger saved as fired would look unfired and
    // could fire again at once.
    IO_HangTrigger_fn_RestoreState(me);
    if (LevelObj_iRegistryAlive(g_refs.aul_Values[kGameState])) {
        if (OBJ_tdst_GameObject* registry = Cached(kRegistry)) {
            // Registered twice, by type and by event id; Remove undoes both under the same game
            // state check.
            ObjectRegistry_fn_AddTyped(registry, IO_HangTrigger_C_RegistryType, me);
            ObjectRegistry_fn_AddWithId(registry, me, Int(IO_HangTrigger_mi_Event));
        }
    }
    if (AI_Function* messages = Function(kMessages)) AI_EvalFunc_AITrackSet_C(0, messages);
    if (AI_Function* main = Function(kMain)) AI_EvalFunc_AITrackCurChange_C(main);
    return AI_C_CodeCompiledEnd;
}

// The tests run in rising order on a reference to the stored state, so one pass can go through
// several states. A return while tracks are running leaves the state as it is, and the next pass
// resumes there.
int32_t IO_HangTrigger_trk_Main() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Trigger()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* hero = Cached(kPlayer);
    const bool hanging = HangsFromMe(hero, me) || HangsFromMe(AI_MainActorObject(2), me);
    int32_t& state = Int(IO_HangTrigger_mi_State);
    // Copied before state 1 clears the variable, so the whole pass still knows whether this firing
    // was forced.
    const bool forced = Int(IO_HangTrigger_mi_Forced) != 0;
    // Fired keeps a hanging actor from firing the trigger on every pass. If the actor is still
    // hanging once a reset has cleared it, the next pass fires again.
    if (state == 0 && (hanging || forced) && !Int(IO_HangTrigger_mi_Fired)) {
        Ref(IO_HangTrigger_mo_Second) = forced ? RefOf(AI_MainActorObject(2)) : 0u;
        if (g_refs.aul_Values[kFireSound] != 0) AI_EvalFunc_SNDEventPlay_C(me, 2, g_refs.aul_Values[kFireSound]);
        if (Int(IO_HangTrigger_mi_RewindLock))
            if (OBJ_tdst_GameObject* rewind = Cached(kRewind)) VCR_Manager_fn_RaiseRewindLock(rewind, 1.0f);
        if (Int(IO_HangTrigger_mi_PadOff) && hero) Tarvo_fn_SetPadInputEnabled(hero, 0);
        state = 1;
    }
    if (state == 1) {
        if (Int(IO_HangTrigger_mi_Acts)) {
            if (!AI_EvalFunc_OBJIdentityFlagsTest_C(me, kEventTracks))
                AI_DiagError("IO Hang Trigger: the object has no event tracks");
            StartTracks(me, IO_HangTrigger_mi_FireTracks_Data);
            SendTargets(me, false);
            // Only a firing caused by hanging is announced, with the event id as the parameter;
            // that id is -1 unless the data sets it.
            if (!forced) {
                if (OBJ_tdst_GameObject* registry = Cached(kRegistry)) {
                    AI_Message n = LevelObj_Message(2, 352, me);
                    n.i_Param = Int(IO_HangTrigger_mi_Event);
                    ObjectRegistry_fn_NotifyListeners(registry, &n);
                }
            }
        }
        // Set even when Acts is 0. In that case no tracks start and no messages go out, and state
        // 2 does not wait.
        Int(IO_HangTrigger_mi_Fired) = 1;
        Int(IO_HangTrigger_mi_Forced) = 0;
        state = 2;
    }
    if (state == 2) {
        if (Int(IO_HangTrigger_mi_Acts) && !TracksStopped(me, IO_HangTrigger_mi_FireTracks_Data))
            return AI_C_CodeCompiledEnd;
        state = 0;  // through 3, fired
    }
    const bool resetting = Int(IO_HangTrigger_mi_Resetting) != 0;
    // States 4 to 6 do their work only while Resetting is set. When it is 0, as Init leaves it,
    // they run through to state 0 in one pass and Fired keeps its value.
    if (state == 4) {
        if (resetting) StartTracks(me, IO_HangTrigger_mi_ResetTracks_Data);
        state = 5;
    }
    if (state == 5) {
        if (resetting && !TracksStopped(me, IO_HangTrigger_mi_ResetTracks_Data)) return AI_C_CodeCompiledEnd;
        state = 6;
    }
    if (state == 6) {
        if (resetting) {
            // Targets are switched off only after the reset tracks have stopped, and only then can
            // the trigger fire again.
            SendTargets(me, true);
            Int(IO_HangTrigger_mi_Fired) = 0;
        }
        state = 0;
        Int(IO_HangTrigger_mi_ResetAsked) = 0;
        Int(IO_HangTrigger_mi_Resetting) = 0;
        Int(IO_HangTrigger_mi_Acts) = 1;
    }
    // No step here assigns 3, but a restored save may hold it; without this line the trigger would
    // stay there and not fire.
    if (state == 3) state = 0;
    return AI_C_CodeCompiledEnd;
}

int32_t IO_HangTrigger_trk_Remove() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Trigger()) return AI_C_CodeCompiledEnd;
    if (LevelObj_iRegistryAlive(g_refs.aul_Values[kGameState])) {
        if (OBJ_tdst_GameObject* registry = Cached(kRegistry)) {
            ObjectRegistry_fn_RemoveTyped(registry, IO_HangTrigger_C_RegistryType, me);
            ObjectRegistry_fn_RemoveWithId(registry, me);
        }
    }
    // Saves on removal too, so the state and position survive without a save message having come
    // first.
    IO_HangTrigger_fn_SaveState(me);
    return AI_C_CodeCompiledEnd;
}
