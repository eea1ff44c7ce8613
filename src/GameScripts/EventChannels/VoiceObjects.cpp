/*
 * Registers voice lines under a bank id and runs a spoken reminder for an idle hero. For the
 * reminder, Init puts Messages on track 0, and Messages puts Remind on track 4 or clears it as
 * start and stop messages arrive. These functions meet only in the instance's variables: the
 * running mark, the time of the last reminder and the speaker. KeepPlayer has to store a speaker
 * before a sound can play, because Init does not set one.
 */
#include "GameScripts/EventChannels/VoiceObjects.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Companion/NALmodel.h"
#include "GameScripts/EventChannels/ChannelShared.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sav.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"
#include "GameScripts/Hero/TarvoLayout.h"
#include "Platform/Kernel/VirtualMemory.h"

void (*VoiceBank_gpfn_AddWatch)(OBJ_tdst_GameObject*, int32_t, int32_t, const uint32_t*) = nullptr;
void (*VoiceReminder_gpfn_SoundWatch)(OBJ_tdst_GameObject*, uint32_t) = nullptr;

namespace {

using T = AI_LayoutType;

const AI_tdst_LayoutVar kVars[] = {
    {"mi_BankId", VoiceBank_mi_BankId, T::Int},
    {"mi_BankEvents", VoiceBank_mi_BankEvents, T::SoundEvent, VoiceBank_C_EventCount},
};

const AI_tdst_LayoutVar kReminderVars[] = {
    {"mi_ReminderEvent", VoiceReminder_mi_ReminderEvent, T::SoundEvent},
    {"mi_Running", VoiceReminder_mi_Running, T::Int},
    {"mf_LastReminder", VoiceReminder_mf_LastReminder, T::Float},
    {"mo_Speaker", VoiceReminder_mo_Speaker, T::Object},
    {"mi_StartEvent", VoiceReminder_mi_StartEvent, T::SoundEvent},
};

// The variable reads below name no instance and work on the running one, so this check or the next
// has to pass before them.
bool HasBlock() { return AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, VoiceBank_C_BufferSize); }
bool HasReminderBlock() { return AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, VoiceReminder_C_BufferSize); }

// Indexes kRefs, so the order of the two lists must agree.
enum : int { kReminderMessages, kReminderRemind, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_Function, VoiceReminder_C_Key_trk_Messages},
    {AI_REF_Function, VoiceReminder_C_Key_trk_Remind},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// A function constant when it is one of the running model's functions.
AI_Function* ModelFunction(int which) {
    AI_ProcedureRefresh(g_refs, g_stamp);
    const uint32_t cached = g_refs.aul_Values[which];
    const AI_Model* model = AI_gpst_CurrentInstance ? AI_gpst_CurrentInstance->pst_Model : nullptr;
    if (!model || cached < plat::kEngineAddressBase) return nullptr;
    void* wanted = plat::FromEngineAddress(cached);
    // Looks the cached address up among the running model's own functions, so a function belonging
    // to another model is never put on this object's track. Callers take null as leave the track
    // alone.
    for (uint32_t i = 0; i < model->ul_NbFunctions; ++i)
        if (model->ppst_Functions[i] == wanted) return model->ppst_Functions[i];
    return nullptr;
}

// A sound of the reminder on its speaker, in the voice family.
void PlaySound(int32_t event_offset) {
    OBJ_tdst_GameObject* speaker = AI_pst_LiveObject(aivars::Ref(VoiceReminder_mo_Speaker));
    const auto event = aivars::Var<uint32_t>(event_offset);
    // Without a live speaker neither the watch nor the sound system hears of the event.
    if (!speaker) return;
    if (VoiceReminder_gpfn_SoundWatch) VoiceReminder_gpfn_SoundWatch(speaker, event);
    AI_EvalFunc_SNDEventPlay_C(speaker, 1, event);
}

// The hero moves: his movement from the stick is not the wait.
bool HeroMoves() {
    AI_Instance* hero = AI_pst_GetInstance(AI_EvalFunc_AIMainActorGet_C(0));
    // The block must reach past the four bytes of the move class. A hero who is missing or has a
    // smaller block counts as standing still, so the reminder keeps running.
    if (!AI_b_InstanceHasBlock(hero, Tarvo_mi_MoveClass + 4)) return false;
    return aivars::Int(hero, Tarvo_mi_MoveClass) != 0;
}

}  // namespace

const AI_tdst_ModelLayout VoiceBank_gst_Layout = {"VoiceBank", 0, VoiceBank_C_BufferSize, kVars};
const AI_tdst_ModelLayout VoiceReminder_gst_Layout = {"VoiceReminder", 0, VoiceReminder_C_BufferSize, kReminderVars};

int32_t VoiceBank_trk_Register() {
    if (!HasBlock()) return AI_C_CodeCompiledEnd;
    const int32_t bank = aivars::Int(VoiceBank_mi_BankId);
    // Comes before the look at the events, so the companion gets its id even from a bank that
    // turns out to be empty.
    if (bank >= 0 && bank < VoiceBank_C_CompanionIdLimit) {
        if (OBJ_tdst_GameObject* nalith = AI_EvalFunc_AIMainActorGet_C(1)) Nalith_fn_SetVoiceBank(nalith, bank);
    }
    // Cuts the unused tail by searching back from the last slot. With ids in slots 0, 1 and 3 the
    // search stops at 3 and four entries are registered; the zero in slot 2 goes along, which
    // keeps the later line at its index.
    int32_t last = VoiceBank_C_EventCount - 1;
    while (last >= 0 && aivars::Elem<uint32_t>(VoiceBank_mi_BankEvents_Data, last) == 0) --last;
    if (last < 0) return AI_C_CodeCompiledEnd;
    const uint32_t* events = &aivars::Elem<uint32_t>(VoiceBank_mi_BankEvents_Data, 0);
    OBJ_tdst_GameObject* owner = AI_gpst_CurrentGameObject;
    if (VoiceBank_gpfn_AddWatch) VoiceBank_gpfn_AddWatch(owner, bank, last + 1, events);
    // A full voice manager refuses the bank; the channels' lines of that id
    // then play nothing.
    AI_EvalFunc_SNDVoiceBankAdd_C(owner, bank, last + 1, events);
    return AI_C_CodeCompiledEnd;
}

// Needs only the id, so it must still be the one Register used. The companion is not told.
int32_t VoiceBank_trk_Unregister() {
    if (HasBlock()) AI_EvalFunc_SNDVoiceBankRemove_C(aivars::Int(VoiceBank_mi_BankId));
    return AI_C_CodeCompiledEnd;
}

int32_t GameFlagSetter_trk_Set() { return EventChannel_trk_RaiseGameFlag1(); }

int32_t VoiceReminder_trk_Init() {
    if (!HasReminderBlock()) return AI_C_CodeCompiledEnd;
    aivars::Int(VoiceReminder_mi_Running) = 0;
    // Zero stands for no wait begun, which Remind tests before it compares times.
    aivars::Float(VoiceReminder_mf_LastReminder) = 0.0f;
    if (AI_Function* messages = ModelFunction(kReminderMessages)) AI_EvalFunc_AITrackSet_C(0, messages);
    AI_EvalFunc_MSGBoxEnable_C(AI_gpst_CurrentGameObject);
    return AI_C_CodeCompiledEnd;
}

int32_t VoiceReminder_trk_KeepPlayer() {
    if (HasReminderBlock()) {
        OBJ_tdst_GameObject* hero = AI_EvalFunc_AIMainActorGet_C(0);
        // Stored as an engine address, with 0 when there is no hero; PlaySound then stays silent.
        aivars::Ref(VoiceReminder_mo_Speaker) = hero ? plat::ToEngineAddress(hero) : 0u;
    }
    return AI_C_CodeCompiledEnd;
}

int32_t VoiceReminder_trk_Messages() {
    OBJ_tdst_GameObject* o = AI_gpst_CurrentGameObject;
    if (!HasReminderBlock()) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    while (AI_TakeNewestMessage(o, &m)) {
        // Takes either of two forms, a type of its own or an id under type 2. PromptZone sends
        // both pairs: 110 and 111 around its first-use box, 206 and 207 from its rotation relay.
        const bool start = m.i_Type == 110 || (m.i_Type == 2 && m.i_Id == 206);
        const bool stop = m.i_Type == 111 || (m.i_Type == 2 && m.i_Id == 207);
        if (start) {
            // A second start while running neither replays the sound nor
            // resets the wait.
            if (aivars::Int(VoiceReminder_mi_Running) == 0) {
                PlaySound(VoiceReminder_mi_StartEvent);
                if (AI_Function* remind = ModelFunction(kReminderRemind)) AI_EvalFunc_AITrackSet_C(4, remind);
            }
            // Set even if the model lacks the remind function, so the start sound still plays only
            // once until a stop.
            aivars::Int(VoiceReminder_mi_Running) = 1;
        } else if (stop) {
            aivars::Int(VoiceReminder_mi_Running) = 0;
            AI_EvalFunc_AITrackClear_C(4);
        }
    }
    return AI_C_CodeCompiledEnd;
}

// Measures idle time from a stored moment instead of adding up frames. The first idle run only
// notes the time: idle from 12.0, it plays on the first run later than 17.0, and that run's time
// begins the next wait.
int32_t VoiceReminder_trk_Remind() {
    if (!HasReminderBlock()) return AI_C_CodeCompiledEnd;
    float& last = aivars::Float(VoiceReminder_mf_LastReminder);
    if (HeroMoves()) {
        // Movement throws the wait away, so the hero has to stand still for the full time again.
        last = 0.0f;
        return AI_C_CodeCompiledEnd;
    }
    const float now = AI_EvalFunc_TIMEGet_C();
    if (last != 0.0f) {
        if (!(now > last + VoiceReminder_C_Wait)) return AI_C_CodeCompiledEnd;
        PlaySound(VoiceReminder_mi_ReminderEvent);
    }
    last = now;
    return AI_C_CodeCompiledEnd;
}
