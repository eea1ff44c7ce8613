/*
 * Drives small level-object models through track functions whose state sits at fixed offsets in
 * the object's variable buffer. A typical function starts with Vars(), which refreshes one shared
 * cache of resolved keys and fetches that buffer, and it ends with nothing done when there is no
 * buffer. Start-up functions look up message, sequence or draw functions in the cache and put them
 * on tracks; the message functions then empty the object's box, change the stored state and notify
 * other objects. Work that spans several calls keeps its place in the buffer, or swaps the
 * function on its track, and returns at once.
 */
#include "GameScripts/LevelContent/SmallLogicObjects.h"

#include <algorithm>

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Companion/NALmodel.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/GameFlow/GameStateLayout.h"
#include "GameScripts/Hero/TarvoState.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "GameScripts/LevelContent/ObjectRegistry.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_eve.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_mtl.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"

using namespace enemybrain;

// The extern declaration in the header gives this constant external linkage; without it a const
// pointer at namespace scope would be private to this source.
const char* const IO_AndGate_sz_NoOwner = "IO_AndGate : mk_owner is not set";
// Null unless somebody installs a watcher, so GiveValue tests it before each call.
void (*IO_ProximityFader_gpfn_ValueWatch)(OBJ_tdst_GameObject*, int32_t) = nullptr;

namespace {

using T = AI_LayoutType;
// Starting value for an integer row of the tables below; the three floats are unused there and
// stay zero.
constexpr AI_tdst_LayoutInit Init(int32_t i) { return {i, {0.0f, 0.0f, 0.0f}}; }

// clang-format off
const AI_tdst_LayoutVar kGateVars[] = {
    {"mi_Output", IO_AndGate_mi_Output, T::Int},
    {"mi_Input0", IO_AndGate_mi_Input0, T::Int, 0, 0, Init(IO_AndGate_C_Off)},
    {"mi_Input1", IO_AndGate_mi_Input1, T::Int, 0, 0, Init(IO_AndGate_C_Off)},
    {"mi_OnKind0", IO_AndGate_mi_OnKind0, T::Int},
    {"mi_OnKind1", IO_AndGate_mi_OnKind1, T::Int},
    {"mi_OffKind0", IO_AndGate_mi_OffKind0, T::Int, 0, 0, Init(1)},
    {"mi_OffKind1", IO_AndGate_mi_OffKind1, T::Int, 0, 0, Init(1)},
    {"mo_Input0", IO_AndGate_mo_Input0, T::Object},
    {"mo_Input1", IO_AndGate_mo_Input1, T::Object},
    {"mi_OneShot", IO_AndGate_mi_OneShot, T::Int},
    {"mo_Output0", IO_AndGate_mo_Output0, T::Object},
    {"mo_Output1", IO_AndGate_mo_Output1, T::Object},
    {"mk_owner", IO_AndGate_mk_owner, T::Int, 0, 0, Init(-1)},
};
// Step and state both start at 6, so a fresh sequence is ready and at its first step. The five
// objects are separate rows here, but the code walks them as one array of 4-byte words, so their
// offsets must stay contiguous.
const AI_tdst_LayoutVar kSequenceVars[] = {
    {"mi_Step", IO_TrackSequence_mi_Step, T::Int, 0, 0, Init(6)},
    {"mi_State", IO_TrackSequence_mi_State, T::Int, 0, 0, Init(6)},
    {"mo_Told0", IO_TrackSequence_mo_Told0, T::Object},
    {"mo_Told1", IO_TrackSequence_mo_Told1, T::Object},
    {"mi_TwoTracks", IO_TrackSequence_mi_TwoTracks, T::Int, 1, IO_TrackSequence_C_Objects},
    {"mo_Object0", IO_TrackSequence_mo_Objects, T::Object},
    {"mo_Object1", IO_TrackSequence_mo_Objects + 4, T::Object},
    {"mo_Object2", IO_TrackSequence_mo_Objects + 8, T::Object},
    {"mo_Object3", IO_TrackSequence_mo_Objects + 12, T::Object},
    {"mo_Object4", IO_TrackSequence_mo_Objects + 16, T::Object},
    {"mk_owner", IO_TrackSequence_mk_owner, T::Int, 0, 0, Init(-1)},
};
// These offsets point at the dimension words in front of each array. The code reads elements from
// the matching _Data offsets: 8 bytes further for the two-dimensional neighbours, 4 for the
// actions.
const AI_tdst_LayoutVar kRelayVars[] = {
    {"mi_State", IO_HitRelay_mi_State, T::Int},
    {"mo_Neighbours", IO_HitRelay_mo_Neighbours, T::Object, 4, 2},
    {"mi_Actions", IO_HitRelay_mi_Actions, T::Int, 4},
};
const AI_tdst_LayoutVar kFaderVars[] = {
    {"mi_Weapon", IO_ProximityFader_mi_Weapon, T::Int},
};
const AI_tdst_LayoutVar kMarkerVars[] = {
    {"mi_EventId", LevelObj_mi_EventId, T::Int, 0, 0, Init(-1)},
};
// The control points are in the object's own space; Draw converts them to world space.
const AI_tdst_LayoutVar kCurveVars[] = {
    {"mv_Control0", CurveDisplay_mv_Control0, T::Vector},
    {"mv_Control1", CurveDisplay_mv_Control1, T::Vector},
    {"mv_Control2", CurveDisplay_mv_Control2, T::Vector},
    {"mi_Shown", CurveDisplay_mi_Shown, T::Int},
};
// clang-format on

enum : int {
    // Indexes into kRefs and into the resolved values, so the order here must match the rows of
    // kRefs. Swapped rows would still compile and hand out the wrong function or object.
    kGateMessages,
    kGateRemove,
    kSeqSequence,
    kSeqMessages,
    kSeqOnRelease,
    kFaderFade,
    kFaderWait,
    kCurveDraw,
    kRegistry,
    kGameState,
    kRefCount
};
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_Function, IO_AndGate_C_Key_trk_Messages},
    {AI_REF_Function, IO_AndGate_C_Key_fn_Remove},
    {AI_REF_Function, IO_TrackSequence_C_Key_trk_Sequence},
    {AI_REF_Function, IO_TrackSequence_C_Key_trk_Messages},
    {AI_REF_Function, IO_TrackSequence_C_Key_OnRelease},
    {AI_REF_Function, IO_ProximityFader_C_Key_trk_Fade},
    {AI_REF_Function, IO_ProximityFader_C_Key_trk_Wait},
    {AI_REF_Function, CurveDisplay_C_Key_trk_Draw},
    {AI_REF_GameObject, ObjectRegistry_C_ObjectKey},
    {AI_REF_GameObject, GameState_C_ObjectKey},
};
// One cache serves all the models here. Its values may be read only after a refresh, which comes
// from Vars or from a direct AI_ProcedureRefresh.
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// The refresh comes first, so after this call Function() and Registry() work on current values.
// Pass the model's own buffer size; callers stop when the result is null.
AI_Instance* Vars(uint32_t bytes) {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(bytes);
}
// The result can be null, so callers test it before putting it on a track.
AI_Function* Function(int which) { return ModelFunction(g_refs.aul_Values[which]); }
OBJ_tdst_GameObject* Registry() { return AI_pst_LiveObject(g_refs.aul_Values[kRegistry]); }

// On and off each come in two forms: a plain type (110 or 111), or type 2 with an id (206 or 207).
bool IsOn(const AI_Message& m) { return m.i_Type == 110 || (m.i_Type == 2 && m.i_Id == 206); }
bool IsOff(const AI_Message& m) { return m.i_Type == 111 || (m.i_Type == 2 && m.i_Id == 207); }

// ------------------------------------------------------------------ AND gate

AI_Message KindMessage(int32_t kind, OBJ_tdst_GameObject* sender) {
    // Type 0 in the default case marks "no message"; SendKinds relies on it to skip an output
    // whose kind is out of range.
    switch (kind) {
        case 0: return LevelObj_Message(110, 0, sender);
        case 1: return LevelObj_Message(111, 0, sender);
        case 2: return LevelObj_Message(2, 206, sender);
        case 3: return LevelObj_Message(2, 207, sender);
        default: return LevelObj_Message(0, 0, sender);
    }
}

// kind0 and kind1 are buffer offsets, not kinds; the kinds are read through Int(). With 2 stored
// at mi_OnKind0, passing that offset sends type 2 id 206 to the first output.
void SendKinds(OBJ_tdst_GameObject* gate, int32_t kind0, int32_t kind1) {
    const AI_Message m0 = KindMessage(Int(kind0), gate), m1 = KindMessage(Int(kind1), gate);
    // A kind outside 0..3 names no message: nothing goes out for it.
    if (Ref(IO_AndGate_mo_Output0) != 0 && m0.i_Type != 0) LevelObj_Send(Ref(IO_AndGate_mo_Output0), m0);
    if (Ref(IO_AndGate_mo_Output1) != 0 && m1.i_Type != 0) LevelObj_Send(Ref(IO_AndGate_mo_Output1), m1);
}

// Every input in use holds the state; a gate without inputs never switches.
bool AllInputs(int32_t state) {
    // An input slot holding 0 is skipped, so a gate with one input follows that one alone. With
    // the inputs at 8 and 1 the answer is false for both On and Off, which makes the gate hold its
    // last output until they agree.
    bool any = false;
    if (Ref(IO_AndGate_mo_Input0) != 0) {
        any = true;
        if (Int(IO_AndGate_mi_Input0) != state) return false;
    }
    if (Ref(IO_AndGate_mo_Input1) != 0) {
        any = true;
        if (Int(IO_AndGate_mi_Input1) != state) return false;
    }
    return any;
}

void UpdateInputs(const AI_Message& m) {
    // Inputs are recognised by who sent the message, so one without a sender cannot be matched and
    // is dropped.
    const OBJ_tdst_GameObject* s = m.pst_Sender;
    if (!s) return;
    int32_t state = 0;
    if (m.i_Type == 110 || (m.i_Type == 2 && m.i_Id == 206)) state = IO_AndGate_C_On;
    else if (m.i_Type == 2 && m.i_Id == 207) state = IO_AndGate_C_Off;
    else return;
    // The stored input word may be 1 or 2 for a main actor, so it is resolved before the
    // comparison with the sender's address. Both slots are tested independently: an object wired
    // to both sets both.
    const uint32_t sender = RefOf(s);
    if (Ref(IO_AndGate_mo_Input0) != 0 && AI_MainActorResolve(Ref(IO_AndGate_mo_Input0)) == sender)
        Int(IO_AndGate_mi_Input0) = state;
    if (Ref(IO_AndGate_mo_Input1) != 0 && AI_MainActorResolve(Ref(IO_AndGate_mo_Input1)) == sender)
        Int(IO_AndGate_mi_Input1) = state;
}

// ----------------------------------------------------------------- hit relay

void DestroyRelay(OBJ_tdst_GameObject* relay) {
    // Works on the buffer of the relay passed in, not of the current object, because the recursion
    // below visits other relays.
    AI_Instance* vars = LevelObj_pst_VarsOf(relay, IO_HitRelay_C_BufferSize);
    if (!vars) return;
    int32_t& state = Int(vars, IO_HitRelay_mi_State);
    if (state == IO_HitRelay_C_Destroyed) return;
    // The action of the state it was in; a state outside the table plays none.
    if (state >= 0 && state < 4) AI_EvalFunc_ACTActionSet_C(relay, Elem<int32_t>(vars, IO_HitRelay_mi_Actions_Data, state));
    // Must come after the action, which is chosen by the old state, and before the neighbours are
    // visited. If A and B list each other, A is already 4 when B calls back, so that call returns
    // at the test above; set later, the two would recurse without end.
    state = IO_HitRelay_C_Destroyed;
    // Depth first: a neighbour's own neighbours are destroyed before the next entry is looked at.
    // Zero entries are empty slots.
    for (int32_t j = 0; j < 2; ++j)
        for (int32_t i = 0; i < 4; ++i) {
            const uint32_t n = aivars::Elem2<uint32_t>(vars, IO_HitRelay_mo_Neighbours_Data, 4, i, j);
            if (n != 0) DestroyRelay(AI_pst_LiveObject(n));
        }
}

// Checks three fields of the id and ignores the other bits: bits 0-3 must be 4, bits 4-7 must be
// 1, bits 8-10 must be 1. So 0x114 and 0x914 match, while 0x214 does not.
bool IsRelayHit(const AI_Message& m) {
    const uint32_t id = static_cast<uint32_t>(m.i_Id);
    return m.i_Type == 1 && (id & 0xF) == 4 && ((id >> 4) & 0xF) == 1 && ((id >> 8) & 0x7) == 1;
}

// ----------------------------------------------------------- proximity fader

void GiveValue(OBJ_tdst_GameObject* fader, int32_t value) {
    // The pair 1, 0 picks the same layer that Wait and Fade switch; keep the three in step.
    AI_EvalFunc_MTLLayerStepValueSet_C(fader, 1, 0, value);
    if (IO_ProximityFader_gpfn_ValueWatch) IO_ProximityFader_gpfn_ValueWatch(fader, value);
}

// Leaves out the square root, so limits compared with it are squares too: 100 means a distance of
// 10, and 4 a distance of 2.
float SquaredDistance(OBJ_tdst_GameObject* a, OBJ_tdst_GameObject* b) {
    const MATH_tdst_Vector d = Sub(Position(a), Position(b));
    return Dot(d, d);
}

}  // namespace

// The size given in each layout has to agree with the size its model's functions pass to Vars.
const AI_tdst_ModelLayout IO_AndGate_gst_Layout = {"IO_AndGate", 0, IO_AndGate_C_BufferSize, kGateVars};
const AI_tdst_ModelLayout IO_TrackSequence_gst_Layout = {"IO_TrackSequence", 0, IO_TrackSequence_C_BufferSize,
                                                         kSequenceVars};
const AI_tdst_ModelLayout IO_HitRelay_gst_Layout = {"IO_HitRelay", 0, IO_HitRelay_C_BufferSize, kRelayVars};
const AI_tdst_ModelLayout IO_ProximityFader_gst_Layout = {"IO_ProximityFader", 0, IO_ProximityFader_C_BufferSize,
                                                          kFaderVars};
const AI_tdst_ModelLayout RegistryMarker_gst_Layout = {"RegistryMarker", 0, RegistryMarker_C_BufferSize,
                                                       kMarkerVars};
const AI_tdst_ModelLayout CurveDisplay_gst_Layout = {"CurveDisplay", 0, CurveDisplay_C_BufferSize, kCurveVars};

// ------------------------------------------------------------------ AND gate

int32_t IO_AndGate_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Vars(IO_AndGate_C_BufferSize)) return AI_C_CodeCompiledEnd;
    // Needed before trk_Messages has anything to take from the box.
    AI_EvalFunc_MSGBoxEnable_C(me);
    // Inputs go back to off and the output to 0 without sending anything, so after this each input
    // in use must report on again before the gate switches.
    Int(IO_AndGate_mi_Input0) = IO_AndGate_C_Off;
    Int(IO_AndGate_mi_Input1) = IO_AndGate_C_Off;
    Int(IO_AndGate_mi_Output) = 0;
    return AI_C_CodeCompiledEnd;
}

// Puts trk_Messages on track 0 and hooks fn_Remove to event 6. Each lookup is tested on its own,
// so a missing function leaves only its own hook out.
int32_t IO_AndGate_trk_Start() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Vars(IO_AndGate_C_BufferSize)) return AI_C_CodeCompiledEnd;
    if (AI_Function* f = Function(kGateMessages)) AI_EvalFunc_AITrackSet_C(0, f);
    if (AI_Function* f = Function(kGateRemove)) AI_EvalFunc_AIEventCallbackAdd_C(me, me, 6, f);
    AI_EvalFunc_OBJExtFlagsSet_C(me, 0x4000, 0);
    return AI_C_CodeCompiledEnd;
}

// Only writes a trace; tracks and callbacks are left to the callers. It runs both as the event 6
// callback and by direct call from trk_Messages.
int32_t IO_AndGate_fn_Remove() {
    AI_DiagTrace(0, "IO_AndGate : removed");
    return AI_C_CodeCompiledEnd;
}

int32_t IO_AndGate_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Vars(IO_AndGate_C_BufferSize)) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        // The gate is re-evaluated after each message, not once at the end, so several messages in
        // the box can switch it more than once in a single call.
        UpdateInputs(m);
        bool switched = false;
        // Testing the output first sends messages only on a change. With input 0 on, input 1
        // turning on sets the output to 1 and sends the on kinds; when one input then turns off
        // nothing happens, and when the second follows the off kinds go out.
        if (!Int(IO_AndGate_mi_Output) && AllInputs(IO_AndGate_C_On)) {
            Int(IO_AndGate_mi_Output) = 1;
            SendKinds(me, IO_AndGate_mi_OnKind0, IO_AndGate_mi_OnKind1);
            switched = true;
        } else if (Int(IO_AndGate_mi_Output) && AllInputs(IO_AndGate_C_Off)) {
            Int(IO_AndGate_mi_Output) = 0;
            SendKinds(me, IO_AndGate_mi_OffKind0, IO_AndGate_mi_OffKind1);
            switched = true;
        } else if (m.i_Type == 7 && m.i_Id == 1) {
            // The gate stores no state here; it only reports a missing owner.
            if (static_cast<uint32_t>(Int(IO_AndGate_mk_owner)) == LevelObj_C_NoOwner) AI_DiagError(IO_AndGate_sz_NoOwner);
        } else if (m.i_Type == 7 && m.i_Id == 5) {
            // The callback comes off before the function is called by hand, so event 6 will not
            // run it a second time.
            if (AI_Function* f = Function(kGateRemove)) AI_EvalFunc_AIEventCallbackRemove_C(me, me, 6, f);
            IO_AndGate_fn_Remove();
        }
        // A one-shot gate stops at its first switch and leaves the remaining messages unread. As
        // Init sets the output to 0, that switch is the on one and the off kinds are not sent.
        if (switched && Int(IO_AndGate_mi_OneShot)) {
            IO_AndGate_fn_Remove();
            AI_EvalFunc_AITrackClear_C(0);
            return AI_C_CodeCompiledEnd;
        }
    }
    return AI_C_CodeCompiledEnd;
}

// ------------------------------------------------------------ track sequence

int32_t IO_TrackSequence_trk_Check() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Vars(IO_TrackSequence_C_BufferSize)) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_AISortPrioritySet_C(me, 64);
    AI_EvalFunc_MSGBoxEnable_C(me);
    // Only a diagnostic, since set-up goes on regardless. The owner is the key under which the
    // state is saved and loaded.
    if (static_cast<uint32_t>(Int(IO_TrackSequence_mk_owner)) == LevelObj_C_NoOwner)
        AI_DiagError("IO_TrackSequence : mk_owner is not set");
    return AI_C_CodeCompiledEnd;
}

// The saved state must be read before the choice whether to listen. Only mi_State is saved, and it
// stays 6 until the last step, so a sequence saved halfway comes back as ready, not as done.
int32_t IO_TrackSequence_trk_LoadAndStart() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Vars(IO_TrackSequence_C_BufferSize)) return AI_C_CodeCompiledEnd;
    if (LevelObj_bLoadSelect(static_cast<uint32_t>(Int(IO_TrackSequence_mk_owner)), nullptr)) {
        // Read into a local first, so a failed read leaves mi_State as it was.
        int32_t saved = 0;
        if (LevelObj_bReadInt(&saved)) Int(IO_TrackSequence_mi_State) = saved;
    }
    // A done sequence stays here and listens to nothing.
    if (Int(IO_TrackSequence_mi_State) == 8) return AI_C_CodeCompiledEnd;
    if (AI_Function* f = Function(kSeqMessages)) AI_EvalFunc_AITrackSet_C(0, f);
    AI_EvalFunc_OBJExtFlagsSet_C(me, 0x4000, 0);
    return AI_C_CodeCompiledEnd;
}

int32_t IO_TrackSequence_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Vars(IO_TrackSequence_C_BufferSize)) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        if (IsOn(m)) {
            // The state stays 6 during play, so a second on message gets in here too. It traces
            // and sets the same function on track 2 again; mi_Step is not touched, so playback
            // keeps its place.
            if (Int(IO_TrackSequence_mi_State) == 6) {
                if (AI_Function* f = Function(kSeqSequence)) {
                    if (AI_EvalFunc_AITrackIs_C(2, f)) AI_DiagTrace(0, "IO_TrackSequence : already running");
                    AI_EvalFunc_AITrackSet_C(2, f);
                }
            }
        } else if (IsOff(m)) {
            return AI_C_CodeCompiledEnd;
        } else if (m.i_Type == 7 && m.i_Id == 1) {
            // Stores the single integer that trk_LoadAndStart reads back; a change to what is
            // stored must be made in both.
            if (LevelObj_bSaveSelect(static_cast<uint32_t>(Int(IO_TrackSequence_mk_owner)), nullptr))
                LevelObj_StoreInt(Int(IO_TrackSequence_mi_State));
        } else if (m.i_Type == 7 && m.i_Id == 5) {
            if (AI_Function* f = Function(kSeqOnRelease)) {
                // A result other than the normal end code is passed straight up, which also leaves
                // the messages not yet taken for later.
                const int32_t code = AI_EvalFunc_AIExecute_C(f);
                if (code != AI_C_CodeCompiledEnd) return code;
            }
        }
    }
    return AI_C_CodeCompiledEnd;
}

// Does one step per call and keeps its place in mi_Step: 6 starts the tracks, 16 waits for them, 8
// reports and ends.
int32_t IO_TrackSequence_trk_Sequence() {
    if (!Vars(IO_TrackSequence_C_BufferSize)) return AI_C_CodeCompiledEnd;
    int32_t& step = Int(IO_TrackSequence_mi_Step);
    // Words are 4 bytes apart, so object 3 is read at 0x48 + 12 = 0x54. The result is null for an
    // empty slot, and both loops below skip it.
    auto object = [](int32_t i) { return AI_pst_LiveObject(Ref(IO_TrackSequence_mo_Objects + 4 * i)); };
    auto two_tracks = [](int32_t i) { return Elem<int32_t>(IO_TrackSequence_mi_TwoTracks_Data, i) == 1; };
    if (step == 6) {
        for (int32_t i = 0; i < IO_TrackSequence_C_Objects; ++i) {
            OBJ_tdst_GameObject* o = object(i);
            if (!o) continue;
            if (two_tracks(i)) {
                // Tracks 0 and 1 are started only when stopped, so one already running is not
                // started again; the other mode restarts the whole list.
                for (int32_t n = 0; n < 2; ++n)
                    if (EVE_TrackIsStopped(o, n)) EVE_TrackStart(o, n);
            } else {
                EVE_TrackListRestart(o);
            }
        }
        // Returns after the change, so the end test first runs on the next call and not right
        // after the start.
        step = 16;
        return AI_C_CodeCompiledEnd;
    }
    if (step == 16) {
        for (int32_t i = 0; i < IO_TrackSequence_C_Objects; ++i) {
            OBJ_tdst_GameObject* o = object(i);
            if (!o) continue;
            // Must choose between the two modes just as the start step does, or it would watch
            // tracks that were not started.
            const bool ended = two_tracks(i) ? EVE_TrackIsStopped(o, 0) && EVE_TrackIsStopped(o, 1)
                                             : AI_EvalFunc_EVETracksEnded_C(o) != 0;
            // One object still playing holds the step at 16. Missing objects do not hold it, so a
            // sequence with no objects still gets through, in three calls.
            if (!ended) return AI_C_CodeCompiledEnd;
        }
        step = 8;
        return AI_C_CodeCompiledEnd;
    }
    if (step == 8) {
        // Type 110 is one of the on forms, so a finished sequence can start another sequence or
        // switch on a gate input.
        for (int32_t told : {IO_TrackSequence_mo_Told0, IO_TrackSequence_mo_Told1})
            if (OBJ_tdst_GameObject* o = AI_pst_LiveObject(Ref(told))) AI_EvalFunc_MSGSendId_C(o, 110, 0);
        // State 8 makes later on messages do nothing, and once saved it keeps trk_LoadAndStart
        // from listening again. Clearing track 2 then stops this function.
        Int(IO_TrackSequence_mi_State) = 8;
        AI_EvalFunc_AITrackClear_C(2);
    }
    return AI_C_CodeCompiledEnd;
}

// ---------------------------------------------------------------- hit relay

void IO_HitRelay_fn_Destroy(OBJ_tdst_GameObject* relay) {
    // The context lasts until the whole chain of neighbours has been handled. trk_Messages calls
    // DestroyRelay directly, as it already runs for its own object.
    AI_ProcedureContext context(relay);
    DestroyRelay(relay);
}

int32_t IO_HitRelay_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Vars(IO_HitRelay_C_BufferSize)) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    // The box is emptied even after a hit; further hits find the state destroyed and do nothing.
    while (AI_TakeNewestMessage(me, &m))
        if (IsRelayHit(m)) DestroyRelay(me);
    return AI_C_CodeCompiledEnd;
}

// ----------------------------------------------------------- proximity fader

int32_t IO_ProximityFader_iValue(float squared_distance) {
    // The clamp keeps the result within 0 to 255. The value falls evenly with the squared
    // distance, not with the distance: 52 gives 1 - 48/96 = 0.5, then 127.5, cut to 127.
    const float d2 = std::clamp(squared_distance, 4.0f, 100.0f);
    return static_cast<int32_t>((1.0f - (d2 - 4.0f) / 96.0f) * 255.0f);
}

int32_t IO_ProximityFader_trk_Wait() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Vars(IO_ProximityFader_C_BufferSize)) return AI_C_CodeCompiledEnd;
    // Frames in which this call answers 0 skip the distance and weapon tests.
    if (!AI_EvalFunc_AIFrameSlot11_C(me)) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* hero = AI_EvalFunc_AIMainActorGet_C(0);
    // Written as a negated less-than, so a distance that is not a number also counts as too far.
    if (!hero || !(SquaredDistance(hero, me) < 100.0f)) return AI_C_CodeCompiledEnd;
    // Starts at 0, so if the call writes nothing the comparison is made with weapon 0.
    int32_t weapon = 0;
    Tarvo_fn_iGetWeapon(hero, &weapon);
    if (weapon != Int(IO_ProximityFader_mi_Weapon)) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_MTLLayerOffSet_C(me, 1, 0, 1);
    // The layer starts from 0 and keeps that until Fade gives it the first value based on
    // distance.
    GiveValue(me, 0);
    // Swaps the function on the current track, so Fade takes the place of Wait; Fade swaps back
    // the same way.
    if (AI_Function* f = Function(kFaderFade)) AI_EvalFunc_AITrackCurChange_C(f);
    return AI_C_CodeCompiledEnd;
}

// Looks only at distance: once the fade has begun, changing weapon does not end it. Without a hero
// the layer keeps its last value.
int32_t IO_ProximityFader_trk_Fade() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Vars(IO_ProximityFader_C_BufferSize)) return AI_C_CodeCompiledEnd;
    OBJ_tdst_GameObject* hero = AI_EvalFunc_AIMainActorGet_C(0);
    if (!hero) return AI_C_CodeCompiledEnd;
    const float d2 = SquaredDistance(hero, me);
    GiveValue(me, IO_ProximityFader_iValue(d2));
    // Wait lets the hero in below 100 and this lets go above 100, so at exactly 100 neither
    // switches. The value given just before is already 0 at this range, so the layer is switched
    // at its lowest value.
    if (d2 > 100.0f) {
        AI_EvalFunc_MTLLayerOffSet_C(me, 1, 0, 0);
        if (AI_Function* f = Function(kFaderWait)) AI_EvalFunc_AITrackCurChange_C(f);
    }
    return AI_C_CodeCompiledEnd;
}

// Uses no variables and no cached keys, so it does without Vars.
int32_t IO_ProximityFader_trk_CopyVisual() {
    AI_EvalFunc_OBJVisualCopy_C(AI_gpst_CurrentGameObject);
    return AI_C_CodeCompiledEnd;
}

// ------------------------------------------------------ registry type 13

int32_t RegistryMarker_trk_Add() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Vars(RegistryMarker_C_BufferSize)) return AI_C_CodeCompiledEnd;
    // Returning here leaves the track in place, so the registration can be tried again when the
    // track next runs.
    if (!LevelObj_iRegistryAlive(g_refs.aul_Values[kGameState])) return AI_C_CodeCompiledEnd;
    if (OBJ_tdst_GameObject* registry = Registry()) {
        // Enters the object twice, by type and by event id; trk_Remove has to undo both. The id is
        // passed as it stands, including the default -1.
        ObjectRegistry_fn_AddTyped(registry, RegistryMarker_C_Type, me);
        ObjectRegistry_fn_AddWithId(registry, me, Int(LevelObj_mi_EventId));
    }
    // Registration is done once, so the function takes itself off its track. This is also reached
    // when the registry object is null.
    AI_EvalFunc_AITrackCurClear_C();
    return AI_C_CodeCompiledEnd;
}

int32_t RegistryMarker_trk_Remove() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Vars(RegistryMarker_C_BufferSize)) return AI_C_CodeCompiledEnd;
    if (!LevelObj_iRegistryAlive(g_refs.aul_Values[kGameState])) return AI_C_CodeCompiledEnd;
    if (OBJ_tdst_GameObject* registry = Registry()) {
        ObjectRegistry_fn_RemoveTyped(registry, RegistryMarker_C_Type, me);
        ObjectRegistry_fn_RemoveWithId(registry, me);
    }
    // Outside the registry test on purpose of order: the companion is told even when the registry
    // object itself is null, but not when the check above has returned.
    if (OBJ_tdst_GameObject* companion = AI_EvalFunc_AIMainActorGet_C(1)) Nalith_fn_ForgetActorAll(companion, me);
    return AI_C_CodeCompiledEnd;
}

// ------------------------------------------------------------ curve display

int32_t CurveDisplay_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Vars(CurveDisplay_C_BufferSize)) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_AISortPrioritySet_C(me, 255);
    AI_Function* draw = Function(kCurveDraw);
    // Draw goes on track 4 only when the curve is to be shown and the function was found;
    // otherwise this function clears its own track.
    if (Int(CurveDisplay_mi_Shown) && draw) AI_EvalFunc_AITrackSet_C(4, draw);
    else AI_EvalFunc_AITrackCurClear_C();
    return AI_C_CodeCompiledEnd;
}

int32_t CurveDisplay_trk_Draw() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Vars(CurveDisplay_C_BufferSize)) return AI_C_CodeCompiledEnd;
    MATH_tdst_Vector a{}, b{}, c{};
    // Converted on each call, so the curve follows the object when it moves or turns.
    AI_EvalFunc_MATHPointLocalToGlobal_C(me, &Vec(CurveDisplay_mv_Control0), &a);
    AI_EvalFunc_MATHPointLocalToGlobal_C(me, &Vec(CurveDisplay_mv_Control1), &b);
    AI_EvalFunc_MATHPointLocalToGlobal_C(me, &Vec(CurveDisplay_mv_Control2), &c);
    MATH_tdst_Vector previous = a;
    // Draws 20 straight pieces. It starts at 1 because the first piece begins at the first control
    // point, already held in previous.
    for (int32_t i = 1; i <= 20; ++i) {
        // Computed from i and not by adding 0.05 each time, so rounding errors do not build up
        // towards the end.
        const float t = 0.05f * float(i), u = 1.0f - t;
        // Quadratic Bezier curve. At i = 10 the weights are 0.25, 0.5 and 0.25, so the middle
        // control point pulls the curve without lying on it in general; at i = 20 the point is the
        // last control point.
        const MATH_tdst_Vector p{u * u * a.x + 2 * u * t * b.x + t * t * c.x, u * u * a.y + 2 * u * t * b.y + t * t * c.y,
                                 u * u * a.z + 2 * u * t * b.z + t * t * c.z};
        // The line call gets a start point and the offset to the end, not the end point itself.
        const MATH_tdst_Vector step = Sub(p, previous);
        AI_DiagDrawLine(me, &previous, &step, 0xFFFFFFFFu, 1.0f);
        previous = p;
    }
    return AI_C_CodeCompiledEnd;
}

// ------------------------------------------------------------ shared procedure

void fn_PlayEventOnListeners(OBJ_tdst_GameObject* object) {
    AI_ProcedureContext context(object);
    // Refreshed by hand because Vars is not called here, and Registry() reads the cache.
    AI_ProcedureRefresh(g_refs, g_stamp);
    OBJ_tdst_GameObject* registry = Registry();
    // Asks for 8 + 4 = 12 bytes, just enough to hold the event id, so the procedure is not tied to
    // the registry marker's own functions.
    AI_Instance* vars = LevelObj_pst_VarsOf(object, LevelObj_mi_EventId + 4);
    if (!registry || !vars) return;
    AI_Message m = LevelObj_Message(2, 352, object);
    // The event id travels as the parameter, while the message's own id, 352, is the same for all
    // events. The message is a local, so its address is good only during the notify call.
    m.i_Param = Int(vars, LevelObj_mi_EventId);
    ObjectRegistry_fn_NotifyListeners(registry, &m);
}
