/*
 * Moves a trapeze bar down when an actor hangs from it and up again on release, sending one stage
 * of messages to its targets as it is taken. Init records both ends of the travel, restores a
 * saved finish, registers the bar and starts two tracks. The main track walks mi_State from 0
 * (waiting) through 1 and 2 (sinking), 3 (down), 4 and 5 (rising) to 6 and back to 0. The message
 * track arms the bar, turns 3 into 4 on release, and handles saving and removal.
 */
#include "GameScripts/LevelContent/IO_TrapezeTrigger.h"

#include <algorithm>
#include <cmath>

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
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_math.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;

// Gives a variable a starting value other than 0. mi_Stage begins at -1 so that the first taking
// raises it to stage 0.
constexpr AI_tdst_LayoutInit Init(int32_t i) { return {i, {0.0f, 0.0f, 0.0f}}; }

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mi_Released", IO_TrapezeTrigger_mi_Released, T::Int},
    {"mi_Second", IO_TrapezeTrigger_mi_Second, T::Int},
    {"mi_Finished", IO_TrapezeTrigger_mi_Finished, T::Int},
    {"mi_State", IO_TrapezeTrigger_mi_State, T::Int},
    {"mf_MoveStart", IO_TrapezeTrigger_mf_MoveStart, T::Float},
    {"mi_Stage", IO_TrapezeTrigger_mi_Stage, T::Int, 0, 0, Init(-1)},
    {"mi_Silent", IO_TrapezeTrigger_mi_Silent, T::Int},
    {"mo_Targets", IO_TrapezeTrigger_mo_Targets, T::Object, IO_TrapezeTrigger_C_Slots, IO_TrapezeTrigger_C_Stages},
    {"mi_Events", IO_TrapezeTrigger_mi_Events, T::Int, IO_TrapezeTrigger_C_Stages, 0, Init(-1)},
    {"mi_StartDown", IO_TrapezeTrigger_mi_StartDown, T::Int},
    {"mv_Down", IO_TrapezeTrigger_mv_Down, T::Vector},
    {"mi_Kinds", IO_TrapezeTrigger_mi_Kinds, T::Int, IO_TrapezeTrigger_C_Slots, IO_TrapezeTrigger_C_Stages},
    {"mk_owner", IO_TrapezeTrigger_mk_owner, T::Int, 0, 0, Init(-1)},
    {"mf_Delays", IO_TrapezeTrigger_mf_Delays, T::Float, IO_TrapezeTrigger_C_Slots, IO_TrapezeTrigger_C_Stages},
    {"mv_Home", IO_TrapezeTrigger_mv_Home, T::Vector},
    {"mi_RewindLock", IO_TrapezeTrigger_mi_RewindLock, T::Int},
    {"mi_PadOff", IO_TrapezeTrigger_mi_PadOff, T::Int},
    {"mf_Drop", IO_TrapezeTrigger_mf_Drop, T::Float},
    {"mi_LastStage", IO_TrapezeTrigger_mi_LastStage, T::Int},
};
// clang-format on

constexpr float kDownTime = 0.3f;
// MoveBetween divides by these durations, so both must stay above 0.
constexpr float kUpTime = 0.6f;

// Indexes into kRefs and the cached values; the two lists must keep the same order.
enum : int { kPlayer, kRegistry, kGameState, kRewind, kTakeSound, kMain, kMessages, kRefCount };
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, Tarvo_C_Obj_Hero},
    {AI_REF_GameObject, ObjectRegistry_C_ObjectKey},
    {AI_REF_GameObject, GameState_C_ObjectKey},
    {AI_REF_GameObject, VCR_Manager_C_ObjectKey},
    {AI_REF_SoundEvent, IO_TrapezeTrigger_C_Sound_Take},
    {AI_REF_Function, IO_TrapezeTrigger_C_Key_trk_Main},
    {AI_REF_Function, IO_TrapezeTrigger_C_Key_trk_Messages},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Must come first in each track: it refreshes the cache, which Cached and Function below read
// without refreshing. Null means the bar's variables cannot be used, and the track then ends.
AI_Instance* Bar() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(IO_TrapezeTrigger_C_BufferSize);
}

OBJ_tdst_GameObject* Cached(int which) { return AI_pst_LiveObject(g_refs.aul_Values[which]); }
AI_Function* Function(int which) { return ModelFunction(g_refs.aul_Values[which]); }

// How far a two-dimension table reaches: its dimension words as the data
// wrote them, never beyond the block the layout gives it.
int32_t Dim(int32_t header, int word, int32_t layout_dim) {
    // Word 0 holds the slots and word 1 the stages. A negative word counts as 0.
    return std::clamp(Int(header + 4 * word), 0, layout_dim);
}
// A stage counts only if all four tables reach it. With 5 events, 4 stages of targets and kinds
// and 3 of delays, and a layout that allows as many, the answer is 3: stages 0 to 2.
int32_t StageCount() {
    int32_t n = std::min(IO_TrapezeTrigger_C_Stages, Int(IO_TrapezeTrigger_mi_Events));
    for (int32_t table : {IO_TrapezeTrigger_mo_Targets, IO_TrapezeTrigger_mi_Kinds, IO_TrapezeTrigger_mf_Delays})
        n = std::min(n, Dim(table, 1, IO_TrapezeTrigger_C_Stages));
    // The events' length is read without Dim, so it could still be negative here.
    return std::max(n, 0);
}
int32_t SlotCount() {
    int32_t n = IO_TrapezeTrigger_C_Slots;
    for (int32_t table : {IO_TrapezeTrigger_mo_Targets, IO_TrapezeTrigger_mi_Kinds, IO_TrapezeTrigger_mf_Delays})
        n = std::min(n, Dim(table, 0, IO_TrapezeTrigger_C_Slots));
    return n;
}
bool StagePlayable(int32_t stage) { return stage >= 0 && stage < StageCount(); }

// Hanging is told by parenthood: the actor's father object is this bar.
bool HangsFromMe(OBJ_tdst_GameObject* actor, OBJ_tdst_GameObject* me) {
    return actor && AI_EvalFunc_OBJFatherGetFast_C(actor) == me;
}

// The current stage's messages to its targets, then the registry's
// listeners hear of the stage.
void PlayStage(OBJ_tdst_GameObject* me, int32_t stage) {
    AI_Message m = LevelObj_Message(2, 0, me);
    m.pst_Object2 = AI_pst_LiveObject(static_cast<uint32_t>(Int(IO_TrapezeTrigger_mi_Second)));
    const int32_t slots = SlotCount();
    for (int32_t i = 0; i < slots; ++i) {
        // The stride is the layout's slot count, not the possibly smaller SlotCount(), because the
        // storage keeps its full width.
        const uint32_t target =
            aivars::Elem2<uint32_t>(IO_TrapezeTrigger_mo_Targets_Data, IO_TrapezeTrigger_C_Slots, i, stage);
        // An empty slot is skipped, not taken as the end of the list.
        if (target == 0) continue;
        const int32_t kind = aivars::Elem2<int32_t>(IO_TrapezeTrigger_mi_Kinds_Data, IO_TrapezeTrigger_C_Slots, i, stage);
        // Another trapeze bar that gets these is armed by 206 and released by 207.
        m.i_Id = kind == 1 ? 207 : 206;
        LevelObj_Send(target, m,
                      aivars::Elem2<float>(IO_TrapezeTrigger_mf_Delays_Data, IO_TrapezeTrigger_C_Slots, i, stage));
    }
    if (OBJ_tdst_GameObject* registry = Cached(kRegistry)) {
        AI_Message n = LevelObj_Message(2, 352, me);
        n.i_Param = Elem<int32_t>(IO_TrapezeTrigger_mi_Events_Data, stage);
        ObjectRegistry_fn_NotifyListeners(registry, &n);
    }
}

// The blend from one end of the travel to the other over the duration; the
// answer is how far it has got (1 at the end).
float MoveBetween(OBJ_tdst_GameObject* me, int32_t from, int32_t to, float duration) {
    // 0.15 into a duration of 0.3 gives 0.5, half way. The cap at exactly 1 puts the bar right on
    // its end point and is what the callers' test for less than 1 waits for.
    const float t = std::min((Now() - Float(IO_TrapezeTrigger_mf_MoveStart)) / duration, 1.0f);
    const MATH_tdst_Vector a = Vec(from);
    const MATH_tdst_Vector b = Vec(to);
    MATH_tdst_Vector at{};
    AI_EvalFunc_MATHVecBlend_C(&a, &b, std::max(t, 0.0f), &at);
    AI_EvalFunc_OBJPosSet_C(me, &at);
    return t;
}

// The position follows the flag in the record only when the bar is finished; LoadFinished reads in
// the same order and under the same condition, so the two must change together.
void SaveFinished(OBJ_tdst_GameObject* me) {
    if (!LevelObj_bSaveSelect(static_cast<uint32_t>(Int(IO_TrapezeTrigger_mk_owner)), LevelObj_sz_StackNotSaved))
        return;
    LevelObj_StoreInt(Int(IO_TrapezeTrigger_mi_Finished));
    if (Int(IO_TrapezeTrigger_mi_Finished)) LevelObj_StorePosition(Position(me));
}

void LoadFinished(OBJ_tdst_GameObject* me) {
    if (!LevelObj_bLoadSelect(static_cast<uint32_t>(Int(IO_TrapezeTrigger_mk_owner)), LevelObj_sz_NoOwnerTrapeze))
        return;
    int32_t finished = 0;
    // An unreadable record leaves both the flag and the bar as they are.
    if (!LevelObj_bReadInt(&finished)) return;
    Int(IO_TrapezeTrigger_mi_Finished) = finished;
    MATH_tdst_Vector at{};
    if (!finished || !LevelObj_bReadPosition(&at)) return;
    // A record that does not hold a place leaves the bar where it hangs.
    if (std::isfinite(at.x) && std::isfinite(at.y) && std::isfinite(at.z)) AI_EvalFunc_OBJPosSet_C(me, &at);
}

}  // namespace

const AI_tdst_ModelLayout IO_TrapezeTrigger_gst_Layout = {"IO_TrapezeTrigger", 0, IO_TrapezeTrigger_C_BufferSize,
                                                          kVars};

int32_t IO_TrapezeTrigger_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Bar()) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_AISortPrioritySet_C(me, 64);
    AI_EvalFunc_MSGBoxEnable_C(me);
    AI_EvalFunc_OBJExtFlagsSet_C(me, 1, 0);
    Int(IO_TrapezeTrigger_mi_Released) = 0;
    // Both ends are taken before LoadFinished, which may move the bar, so a restored position does
    // not become the new home. With home at z = 10 and a drop of 2, the lower end is z = 8.
    const MATH_tdst_Vector home = Position(me);
    Vec(IO_TrapezeTrigger_mv_Home) = home;
    Vec(IO_TrapezeTrigger_mv_Down) = {home.x, home.y, home.z - Float(IO_TrapezeTrigger_mf_Drop)};
    LoadFinished(me);
    // Remove makes the same test before it undoes these two entries.
    if (LevelObj_iRegistryAlive(g_refs.aul_Values[kGameState])) {
        if (OBJ_tdst_GameObject* registry = Cached(kRegistry)) {
            ObjectRegistry_fn_AddTyped(registry, IO_TrapezeTrigger_C_RegistryType, me);
            // The bar is listed under the event number of its first stage.
            ObjectRegistry_fn_AddWithId(registry, me, Elem<int32_t>(IO_TrapezeTrigger_mi_Events_Data, 0));
        }
    }
    if (AI_Function* messages = Function(kMessages)) AI_EvalFunc_AITrackSet_C(0, messages);
    if (AI_Function* main = Function(kMain)) AI_EvalFunc_AITrackSet_C(2, main);
    // Skips the wait for an actor. The stage is still -1 unless set otherwise, so Main finds
    // nothing playable and the bar sinks without sending messages.
    if (Int(IO_TrapezeTrigger_mi_StartDown)) Int(IO_TrapezeTrigger_mi_State) = 1;
    return AI_C_CodeCompiledEnd;
}

// The states are tested one after another with plain ifs, so a single run can pass through
// several: a taking goes from 0 through 1 to 2 and places the bar for the first time in the same
// run.
int32_t IO_TrapezeTrigger_trk_Main() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Bar()) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* hero = AI_MainActorObject(1);
    OBJ_tdst_GameObject* companion = AI_MainActorObject(2);
    const bool taken = HangsFromMe(hero, me) || HangsFromMe(companion, me);
    int32_t& state = Int(IO_TrapezeTrigger_mi_State);
    int32_t& stage = Int(IO_TrapezeTrigger_mi_Stage);
    if (state == 0 && taken) {
        Int(IO_TrapezeTrigger_mi_Second) = 0;
        // A bar taken again after its last stage, or whose next stage has no
        // place in its tables, moves without playing anything.
        const bool spent = stage >= Int(IO_TrapezeTrigger_mi_LastStage) || !StagePlayable(stage + 1);
        // With mi_LastStage 2 and three full stages, three takings play 0, 1 and 2. If the bar is
        // then armed and taken once more, the stage stays at 2 and the bar just moves.
        Int(IO_TrapezeTrigger_mi_Silent) = spent ? 1 : 0;
        if (!spent) ++stage;
        state = 1;
        if (Int(IO_TrapezeTrigger_mi_RewindLock))
            if (OBJ_tdst_GameObject* rewind = Cached(kRewind)) VCR_Manager_fn_RaiseRewindLock(rewind, 1.0f);
        if (Int(IO_TrapezeTrigger_mi_PadOff))
            if (OBJ_tdst_GameObject* player = Cached(kPlayer)) Tarvo_fn_SetPadInputEnabled(player, 0);
        if (g_refs.aul_Values[kTakeSound] != 0) AI_EvalFunc_SNDEventPlay_C(me, 2, g_refs.aul_Values[kTakeSound]);
    }
    if (state == 1) {
        // The second test matters for a bar that starts down, which arrives here without a taking
        // and possibly with stage -1.
        if (!Int(IO_TrapezeTrigger_mi_Silent) && StagePlayable(stage)) PlayStage(me, stage);
        // Holds for one taking; the next one decides afresh.
        Int(IO_TrapezeTrigger_mi_Silent) = 0;
        state = 2;
        Float(IO_TrapezeTrigger_mf_MoveStart) = Now();
    }
    // Each run places the bar by elapsed time and returns until the end is reached, so the speed
    // does not depend on the frame rate.
    if (state == 2) {
        if (MoveBetween(me, IO_TrapezeTrigger_mv_Home, IO_TrapezeTrigger_mv_Down, kDownTime) < 1.0f)
            return AI_C_CodeCompiledEnd;
        state = 3;
    }
    // State 3: down until a release message makes it 4.
    if (state == 4) {
        // The clock restarts here, since the stamp still holds the start of the way down.
        state = 5;
        Float(IO_TrapezeTrigger_mf_MoveStart) = Now();
    }
    if (state == 5) {
        if (MoveBetween(me, IO_TrapezeTrigger_mv_Down, IO_TrapezeTrigger_mv_Home, kUpTime) < 1.0f)
            return AI_C_CodeCompiledEnd;
        state = 6;
    }
    if (state == 6) {
        state = 0;
        // After the last stage the track stops itself, so the bar no longer reacts to being taken
        // until an arm message starts Main again.
        if (stage == Int(IO_TrapezeTrigger_mi_LastStage)) {
            Int(IO_TrapezeTrigger_mi_Finished) = 1;
            AI_EvalFunc_AITrackCurClear_C();
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t IO_TrapezeTrigger_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Bar()) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    // Empties the box in one run, newest first, so of several waiting messages the oldest is acted
    // on last.
    while (AI_TakeNewestMessage(me, &m)) {
        // Each order comes in two forms: type 110 or message 206 arms, type 111 or message 207
        // releases.
        const bool arm = m.i_Type == 110 || (m.i_Type == 2 && m.i_Id == 206);
        const bool release = m.i_Type == 111 || (m.i_Type == 2 && m.i_Id == 207);
        if (arm) {
            // Stage and position are kept, so the next taking goes on with the following stage
            // rather than from the beginning.
            Int(IO_TrapezeTrigger_mi_State) = 0;
            if (AI_Function* main = Function(kMain)) AI_EvalFunc_AITrackSet_C(2, main);
        } else if (release) {
            Int(IO_TrapezeTrigger_mi_Released) = 1;
            // A bar that rests at the bottom starts to rise; in other states the release is just
            // noted in mi_Released.
            if (Int(IO_TrapezeTrigger_mi_State) == 3) {
                Int(IO_TrapezeTrigger_mi_State) = 4;
                AI_Function* main = Function(kMain);
                // Main is set again only if track 2 holds something else, so a track already
                // running it is left alone.
                if (main && !AI_EvalFunc_AITrackIs_C(2, main)) AI_EvalFunc_AITrackSet_C(2, main);
            }
        } else if (m.i_Type == 7 && m.i_Id == 1) {
            SaveFinished(me);
        } else if (m.i_Type == 7 && m.i_Id == 5) {
            // Called as a plain function within this track. Its usual end code lets the loop go on
            // with the remaining messages; any other code is passed up at once.
            const int32_t code = IO_TrapezeTrigger_trk_Remove();
            if (code != AI_C_CodeCompiledEnd) return code;
        }
    }
    return AI_C_CodeCompiledEnd;
}

// Undoes the two registrations made by Init, then saves.
int32_t IO_TrapezeTrigger_trk_Remove() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Bar()) return AI_C_CodeCompiledEnd;
    if (LevelObj_iRegistryAlive(g_refs.aul_Values[kGameState])) {
        if (OBJ_tdst_GameObject* registry = Cached(kRegistry)) {
            ObjectRegistry_fn_RemoveTyped(registry, IO_TrapezeTrigger_C_RegistryType, me);
            ObjectRegistry_fn_RemoveWithId(registry, me);
        }
    }
    // Outside the registry test, so the finish is saved even when there is nothing to unregister
    // from.
    SaveFinished(me);
    return AI_C_CodeCompiledEnd;
}
