/*
 * Turns a matching message into one movie request and, on the main track's following run, into a
 * forwarded message. The init track installs the main track and may first post a message to the
 * trigger itself; the main track empties the message box and passes a match to Fire, which picks
 * the movie player, the game state or Global. The played word ties two runs together: Fire sets
 * it, the next run forwards and clears it, and while it is set further matches are dropped.
 */
#include "GameScripts/LevelContent/LVLmovieTrigger.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/AIvars.h"
#include "GameScripts/Camera/CAMcameraVars.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/GameFlow/GlobalLayout.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_flow.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Platform/Kernel/VirtualMemory.h"

const char* const MovieTrigger_sz_BadNumber = "Movie trigger: the movie number does not fit the movie names";

namespace {

using T = AI_LayoutType;

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mi_MovieIndex", MovieTrigger_mi_MovieIndex, T::Int},
    {"mi_TriggerMessage", MovieTrigger_mi_TriggerMessage, T::Int},
    {"mi_ForwardMessage", MovieTrigger_mi_ForwardMessage, T::Int},
    {"mi_SendInitMessage", MovieTrigger_mi_SendInitMessage, T::Int},
    {"mk_ForwardTarget1", MovieTrigger_mk_ForwardTarget1, T::Object},
    {"mk_ForwardTarget2", MovieTrigger_mk_ForwardTarget2, T::Object},
    {"mi_MovieBase", MovieTrigger_mi_MovieBase, T::Int},
    {"mi_Played", MovieTrigger_mi_Played, T::Int},
    {"mi_MovieType", MovieTrigger_mi_MovieType, T::Int},
};
// clang-format on

constexpr uint32_t kIdleFlag = 0x4000u;
constexpr int32_t kCinematic = 1;
constexpr int32_t kInterstitial = 2;

enum : int { kGameState, kGlobal, kMain, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, GameState_C_ObjectKey},
    {AI_REF_GameObject, Global_C_ObjectKey},
    {AI_REF_Function, MovieTrigger_C_Key_trk_Main},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Refreshes the cached keys before it hands out the variables, so g_refs is up to date for the
// caller; null when the running instance's block is smaller than this model's 36 bytes.
AI_Instance* Self() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(MovieTrigger_C_BufferSize);
}

int32_t& Int(AI_Instance* i, int32_t offset) { return aivars::Int(i, offset); }

// An int word of the block a cached key names (the universe's global
// instance or an object's); null when that block does not hold it.
int32_t* WordOf(uint32_t cached, int32_t offset) {
    if (cached == 0) return nullptr;
    // The key may resolve to the global instance and not to a game object, so that address is
    // compared first; the arena test guards the conversion to an engine address.
    AI_Instance* i = AI_gpst_GlobalInstance && plat::VmInArena(AI_gpst_GlobalInstance) &&
                             cached == plat::ToEngineAddress(AI_gpst_GlobalInstance)
                         ? AI_gpst_GlobalInstance
                         : LevelObj_pst_VarsOf(AI_pst_LiveObject(cached), uint32_t(offset) + 4u);
    if (!i || !AI_b_InstanceHasBlock(i, uint32_t(offset) + 4u)) return nullptr;
    return &Int(i, offset);
}

// Only type 2 has the lower limit; any other type value is held to 999, so number 100 passes with
// type 1 and is refused with type 2.
bool NumberFits(int32_t type, int32_t n) {
    return n >= 0 && n <= (type == kInterstitial ? MovieTrigger_C_MaxInterstitial : MovieTrigger_C_MaxNumber);
}

// Plays the movie of the trigger, or hands it on; the trigger has fired
// either way.
void Fire(AI_Instance* self) {
    const int32_t type = Int(self, MovieTrigger_mi_MovieType);
    // The index counts in tens on top of the base: base 3 with index 12 gives 123, base 0 with
    // index 82 gives 820.
    const int32_t n = Int(self, MovieTrigger_mi_MovieBase) + 10 * Int(self, MovieTrigger_mi_MovieIndex);
    // Set before the branches, so a movie that is handed on, or refused for its number, still
    // forwards the message in the next run.
    Int(self, MovieTrigger_mi_Played) = 1;
    if (type == kCinematic && (n == 10 || n == 110 || n == 820)) {
        if (int32_t* w = WordOf(g_refs.aul_Values[kGameState], GameState_mi_MapMovie)) *w = n;
        return;
    }
    if (type == kCinematic && n == 830) {
        if (int32_t* w = WordOf(g_refs.aul_Values[kGlobal], Global_mi_DeathMovie)) *w = n;
        return;
    }
    // Level data builds the number: one the names cannot carry plays nothing.
    if (!NumberFits(type, n)) {
        AI_DiagError(MovieTrigger_sz_BadNumber);
        return;
    }
    AI_EvalFunc_GAMEVideoPlay_C(type, n, 1, 0);
}

// A code up to 0xFFFF takes any id, a larger one needs its high half as the id: 0x6E matches each
// message of type 110, 0x0003006E only one with id 3.
bool Matches(AI_Instance* self, const AI_Message& m) {
    const uint32_t code = static_cast<uint32_t>(Int(self, MovieTrigger_mi_TriggerMessage));
    if (m.i_Type != static_cast<int32_t>(code & 0xFFFFu)) return false;
    return code <= 0xFFFFu || m.i_Id == static_cast<int32_t>(code >> 16);
}

}  // namespace

const AI_tdst_ModelLayout MovieTrigger_gst_Layout = {"MovieTrigger", 0, MovieTrigger_C_BufferSize, kVars};

int32_t MovieTrigger_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Self();
    if (!self) return AI_C_CodeCompiledEnd;
    if (Int(self, MovieTrigger_mi_SendInitMessage)) {
        AI_Message m = LevelObj_Message(110, 0, me);
        AI_EvalFunc_MSGSend_C(me, &m);
    }
    AI_EvalFunc_AITrackSet_C(0, CAM_pst_FunctionRef(g_refs.aul_Values[kMain], MovieTrigger_C_Key_trk_Main));
    return AI_C_CodeCompiledEnd;
}

int32_t MovieTrigger_trk_Main() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Self();
    if (!self) return AI_C_CodeCompiledEnd;
    // Stands before the message loop, so a movie fired below is forwarded one run later and not in
    // the same run.
    if (Int(self, MovieTrigger_mi_Played)) {
        const uint32_t code = static_cast<uint32_t>(Int(self, MovieTrigger_mi_ForwardMessage));
        const AI_Message forward =
            LevelObj_Message(static_cast<int32_t>(code & 0xFFFFu), static_cast<int32_t>(code >> 16), me);
        for (int32_t offset : {MovieTrigger_mk_ForwardTarget1, MovieTrigger_mk_ForwardTarget2}) {
            const uint32_t target = aivars::Ref(self, offset);
            if (target != 0) LevelObj_Send(target, forward);
        }
        Int(self, MovieTrigger_mi_Played) = 0;
        AI_EvalFunc_OBJExtFlagsSet_C(me, kIdleFlag, 0);
    }
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        // Messages that fail the test are used up as well. Fire sets the played word, so a second
        // match in the same run does nothing, and a movie index of 0 keeps the trigger from firing
        // at all.
        if (!Matches(self, m) || Int(self, MovieTrigger_mi_Played) != 0 || Int(self, MovieTrigger_mi_MovieIndex) == 0)
            continue;
        Fire(self);
    }
    return AI_C_CodeCompiledEnd;
}
