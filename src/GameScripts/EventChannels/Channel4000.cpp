/*
 * Keeps two flags for each of seven events, enabled now and enabled before, and lets the hero
 * speak when an event is enabled for the first time. The start track stores the main actor and, if
 * the game state asks for it, adds the channel to the sector manager's listeners; the end track
 * removes it. The main track empties the message queue and turns enable and disable messages into
 * array writes. Which line is spoken depends on the hint count, which lives in the game state and
 * not in this block.
 */
#include "GameScripts/EventChannels/Channel4000.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/EventChannels/EventChannel.h"
#include "GameScripts/GameFlow/Sector_Manager.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Platform/Kernel/VirtualMemory.h"

namespace {

using T = AI_LayoutType;

const AI_tdst_LayoutVar kVars[] = {
    {"mi_EventEnabledArr", Channel4000_mi_EventEnabledArr, T::Int, Channel4000_C_Events},
    {"mi_EventEverArr", Channel4000_mi_EventEverArr, T::Int, Channel4000_C_Events},
    {"mo_Tarvo", Channel4000_mo_Tarvo, T::Object},
};

enum : int { kSectorManager, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, EventChannel_C_Key_SectorManager},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

OBJ_tdst_GameObject* SectorManager() {
    // The references are refreshed before the slot is read; callers skip the listener call when no
    // live manager comes back.
    AI_ProcedureRefresh(g_refs, g_stamp);
    return AI_pst_LiveObject(g_refs.aul_Values[kSectorManager]);
}

bool HasBlock() { return AI_b_InstanceHasBlock(AI_gpst_CurrentInstance, Channel4000_C_BufferSize); }
int32_t& Enabled(int32_t n) { return aivars::Elem<int32_t>(Channel4000_mi_EventEnabledArr_Data, n); }
int32_t& Ever(int32_t n) { return aivars::Elem<int32_t>(Channel4000_mi_EventEverArr_Data, n); }

void Say(int32_t line, float delay) {
    EventChannel_Voice(EventChannel_pst_Ref(Channel4000_mo_Tarvo), Channel4000_C_Bank, line, 0, delay);
}

int32_t HintCount() { return EventChannel_iGameState(EventChannel_GameState_mi_HintCount); }

// Event 0 counts the passes; the others speak only on the first one.
void FirstEnable(int32_t n) {
    struct Line {
        int32_t line;
        float delay;
    };
    static constexpr Line kWhileZero[] = {{0, 0.0f}, {1, 0.1f}, {8, 0.1f}, {2, 0.1f}, {3, 1.0f}};
    if (n == 0) {
        const int32_t h = HintCount();
        EventChannel_SetGameState(EventChannel_GameState_mi_HintCount, h + 1);
        if (h == -1) Say(0, 0.7f);
        else if (h == 0) Say(6, 3.0f);
    } else if (n < 5 && HintCount() == 0) {
        // n is 1 to 4 here and indexes the table directly; events 5 and 6 have no line.
        Say(kWhileZero[n].line, kWhileZero[n].delay);
    }
}

bool SectorListening() { return EventChannel_iGameState(EventChannel_GameState_mi_SectorListen) != 0; }

}  // namespace

const AI_tdst_ModelLayout Channel4000_gst_Layout = {"EventChannel4000", 0, Channel4000_C_BufferSize, kVars};

int32_t Channel4000_trk_Main() {
    OBJ_tdst_GameObject* channel = AI_gpst_CurrentGameObject;
    if (!channel || !HasBlock()) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    while (AI_TakeNewestMessage(channel, &m)) {
        // Messages of other types or ids have already been taken off the queue and are dropped.
        if (m.i_Type != EventChannel_C_MsgType_Event) continue;
        const bool enable = m.i_Id == EventChannel_C_Event_Enable;
        if (!enable && m.i_Id != EventChannel_C_Event_Disable) continue;
        // n indexes the arrays: checked before either is touched.
        const int32_t n = m.i_Param - Channel4000_C_Base;
        if (m.i_Param == -1 || n < 0 || n >= Channel4000_C_Events) continue;
        if (enable) {
            // Has to come before Ever(n) is set below, or no first line would be spoken.
            if (Ever(n) == 0) FirstEnable(n);
            Enabled(n) = 1;
            Ever(n) = 1;
        } else {
            Enabled(n) = 0;
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t Channel4000_trk_Start() {
    OBJ_tdst_GameObject* channel = AI_gpst_CurrentGameObject;
    if (!channel || !HasBlock()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* tarvo = AI_EvalFunc_AIMainActorGet_C(0);
    aivars::Ref(Channel4000_mo_Tarvo) = tarvo ? plat::ToEngineAddress(tarvo) : 0u;
    if (SectorListening()) {
        if (OBJ_tdst_GameObject* manager = SectorManager()) Sector_Manager_fn_AddListener(manager, channel);
    }
    return AI_C_CodeCompiledEnd;
}

int32_t Channel4000_trk_End() {
    OBJ_tdst_GameObject* channel = AI_gpst_CurrentGameObject;
    if (!channel || !HasBlock()) return AI_C_CodeCompiledEnd;
    if (SectorListening()) {
        if (OBJ_tdst_GameObject* manager = SectorManager()) Sector_Manager_fn_RemoveListener(manager, channel);
    }
    return AI_C_CodeCompiledEnd;
}
