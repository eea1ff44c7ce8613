#include "GameScripts/EventChannels/VoiceObjects.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Companion/NALmodel.h"
#include "GameScripts/EventChannels/ChannelShared.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_sndmix.h"

void (*VoiceBank_gpfn_AddWatch)(OBJ_tdst_GameObject*, int32_t, int32_t, const uint32_t*) = nullptr;

namespace {

using T = AI_LayoutType;

const AI_tdst_LayoutVar kVars[] = {
    {"mi_BankId", VoiceBank_mi_BankId, T::Int},
    {"mi_BankEvents", VoiceBank_mi_BankEvents, T::SoundEvent, VoiceBank_C_EventCount},
};

bool HasBlock() { return AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, VoiceBank_C_BufferSize); }

}  // namespace

const AI_tdst_ModelLayout VoiceBank_gst_Layout = {"VoiceBank", 0, VoiceBank_C_BufferSize, kVars};

int32_t VoiceBank_trk_Register() {
    if (!HasBlock()) return AI_C_CodeCompiledEnd;
    const int32_t bank = aivars::Int(VoiceBank_mi_BankId);
    if (bank >= 0 && bank < VoiceBank_C_CompanionIdLimit) {
        if (OBJ_tdst_GameObject* nalith = AI_EvalFunc_AIMainActorGet_C(1)) Nalith_fn_SetVoiceBank(nalith, bank);
    }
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

int32_t VoiceBank_trk_Unregister() {
    if (HasBlock()) AI_EvalFunc_SNDVoiceBankRemove_C(aivars::Int(VoiceBank_mi_BankId));
    return AI_C_CodeCompiledEnd;
}

int32_t GameFlagSetter_trk_Set() { return EventChannel_trk_RaiseGameFlag1(); }
