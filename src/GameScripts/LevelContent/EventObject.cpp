/*
 * Runs a scripted event: it starts what sits in a set of slots, waits until these are done, then
 * applies an end state and tells other objects. The set-up track loads the saved result, and the
 * init track then either applies the end state silently or resets the slots and may start at once.
 * Start hands over to a waiting track that polls the slots; a message can also force the end. The
 * finished flag joins these paths: it blocks a second start or forced finish and is what gets
 * saved. Slot states go from 0 at set-up to 1 while running and 2 when done.
 */
#include "GameScripts/LevelContent/EventObject.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Enemies/EnemyBrainAccess.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ani.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_eve.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_snd.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_vcr.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_visual.h"

using namespace enemybrain;

namespace {

using T = AI_LayoutType;
constexpr AI_tdst_LayoutInit Init(int32_t i) { return {i, {0.0f, 0.0f, 0.0f}}; }
constexpr int32_t kN = EventObject_C_Slots;

// clang-format off
const AI_tdst_LayoutVar kVars[] = {
    {"mi_Started", EventObject_mi_Started, T::Int},
    {"mi_Finished", EventObject_mi_Finished, T::Int},
    {"mi_SlotState", EventObject_mi_SlotState - 4, T::Int, kN},
    {"mo_EffectCopy", EventObject_mo_EffectCopy, T::Object},
    {"mo_ResetColOn", EventObject_mo_ResetColOn - 4, T::Object, kN},
    {"mo_EndTarget", EventObject_mo_EndTarget, T::Object},
    {"mo_Notified0", EventObject_mo_Notified0, T::Object},
    {"mo_Notified1", EventObject_mo_Notified1, T::Object},
    {"mi_StartMessage", EventObject_mi_StartMessage, T::Int, 2, kN},
    {"mi_ResetShown0", EventObject_mi_ResetShown, T::Int, 0, 0, Init(1)},
    {"mi_ResetShown1", EventObject_mi_ResetShown + 4, T::Int, 0, 0, Init(1)},
    {"mi_ResetShown2", EventObject_mi_ResetShown + 8, T::Int, 0, 0, Init(1)},
    {"mi_ResetShown3", EventObject_mi_ResetShown + 12, T::Int, 0, 0, Init(1)},
    {"mi_ResetShown4", EventObject_mi_ResetShown + 16, T::Int, 0, 0, Init(1)},
    {"mi_EndMessage", EventObject_mi_EndMessage, T::Int, 2, kN},
    {"mi_SoundFamily", EventObject_mi_SoundFamily - 4, T::Int, EventObject_C_Sounds},
    {"mi_StartShown", EventObject_mi_StartShown - 4, T::Int, EventObject_C_Shown},
    {"ms_EndSounds", EventObject_ms_EndSounds, T::SoundEvent, EventObject_C_Sounds},
    {"mi_NotifyKind", EventObject_mi_NotifyKind, T::Int},
    {"mi_EndShown", EventObject_mi_EndShown - 4, T::Int, EventObject_C_Shown},
    {"mi_AutoStart", EventObject_mi_AutoStart, T::Int},
    {"mi_SaveRunningAsFinished", EventObject_mi_SaveRunningAsFinished, T::Int},
    {"mi_ResetHidden200000", EventObject_mi_ResetHidden200000 - 4, T::Int, kN},
    {"mo_SoundObjects", EventObject_mo_SoundObjects - 4, T::Object, EventObject_C_Sounds},
    {"mi_EndHidden200000", EventObject_mi_EndHidden200000 - 4, T::Int, kN},
    {"mi_ShownBone", EventObject_mi_ShownBone - 4, T::Int, EventObject_C_Shown},
    {"ms_StartSounds", EventObject_ms_StartSounds, T::SoundEvent, EventObject_C_Sounds},
    {"mo_Slots", EventObject_mo_Slots - 4, T::Object, kN},
    {"mo_EndColOff", EventObject_mo_EndColOff - 4, T::Object, kN},
    {"mf_EndDelays", EventObject_mf_EndDelays, T::Float, kN},
    {"mo_EffectTemplate", EventObject_mo_EffectTemplate, T::Object},
    {"mk_owner", EventObject_mk_owner, T::Int, 0, 0, Init(-1)},
    {"mi_EndAction2", EventObject_mi_EndAction2 - 4, T::Int, kN},
    {"mo_Shown", EventObject_mo_Shown - 4, T::Object, EventObject_C_Shown},
    {"mi_Active", EventObject_mi_Active - 4, T::Int, kN},
    {"mo_ResetColOff", EventObject_mo_ResetColOff - 4, T::Object, kN},
    {"mf_StartDelays", EventObject_mf_StartDelays, T::Float, kN},
    {"mi_ResetMode", EventObject_mi_ResetMode - 4, T::Int, kN},
    {"mi_Kind", EventObject_mi_Kind - 4, T::Int, kN},
    {"mo_EndColOn", EventObject_mo_EndColOn - 4, T::Object, kN},
    {"mo_Reference", EventObject_mo_Reference, T::Object},
    {"mo_Waypoint", EventObject_mo_Waypoint, T::Object},
};
// clang-format on

enum : int { kWaitDone, kMessages, kRefCount };
// The order must match the enum above, because Function() indexes the resolved values with those
// names.
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_Function, EventObject_C_Key_trk_WaitDone},
    {AI_REF_Function, EventObject_C_Key_trk_Messages},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Refreshes the cached function references before handing out the variable block, so each entry
// point calls it before Function() or a variable access and gives up when it returns null.
AI_Instance* Event() {
    AI_ProcedureRefresh(g_refs, g_stamp);
    return LevelObj_pst_Vars(EventObject_C_BufferSize);
}
AI_Function* Function(int which) { return ModelFunction(g_refs.aul_Values[which]); }

// The table argument is the byte offset of element 0 and elements are four bytes wide: i = 3 reads
// at table + 12. The layout above registers many of these arrays one word earlier, so the two
// offsets must not be mixed up.
int32_t Word(int32_t table, int32_t i) { return Int(table + 4 * i); }
OBJ_tdst_GameObject* ObjectOf(int32_t table, int32_t i) { return AI_pst_LiveObject(Ref(table + 4 * i)); }
OBJ_tdst_GameObject* Slot(int32_t i) { return ObjectOf(EventObject_mo_Slots, i); }
// Kind 1 plays actions, kind 2 runs an event track list, and kind 3 is driven by messages. Other
// values get no start or end action of their own, but their slot still takes part in the states,
// collision and flags.
int32_t Kind(int32_t i) { return Word(EventObject_mi_Kind, i); }
// 0 after set-up, 1 once started, 2 when done. WaitDone lets a slot pass only at 2, and nothing
// but the set-up track or a new start lowers it again.
int32_t& State(int32_t i) { return Int(EventObject_mi_SlotState + 4 * i); }
bool Active(int32_t i) { return Word(EventObject_mi_Active, i) != 0; }
// Row 0 the type, row 1 the id.
int32_t MessagePart(int32_t data, int32_t row, int32_t i) { return aivars::Elem2<int32_t>(data, 2, row, i); }

// Accepts null, so callers can pass unset list entries straight in.
void SetAllCollision(OBJ_tdst_GameObject* o, bool on) {
    if (!o) return;
    if (on) AI_EvalFunc_COLCobFlagsSet_C(o, 255, 0);
    else AI_EvalFunc_COLCobFlagsSet_C(o, 0, 255);
}

// The bit 0x40000 hides, so the mask order is the reverse of the collision helper: showing passes
// it as the second mask and hiding as the first.
void Show(OBJ_tdst_GameObject* o, bool shown) {
    if (shown) AI_EvalFunc_OBJVisualFlagsSet_C(o, 0, 0x40000);
    else AI_EvalFunc_OBJVisualFlagsSet_C(o, 0x40000, 0);
}

// The visibility object k, or its bone object; null (after a report for a
// missing bone) when there is nothing to show.
OBJ_tdst_GameObject* Shown(int32_t k) {
    OBJ_tdst_GameObject* o = ObjectOf(EventObject_mo_Shown, k);
    if (!o) return nullptr;
    const int32_t bone = Word(EventObject_mi_ShownBone, k);
    // Zero or a negative number selects the object itself, so bone 0 cannot be addressed through
    // this table.
    if (bone <= 0) return o;
    OBJ_tdst_GameObject* b = AI_EvalFunc_ANIBoneObjectGet_C(o, bone);
    if (!b) AI_DiagError("AI Error: Bad Setup");
    return b;
}

// The table runs parallel to the visibility objects. It is the start table or the end table here;
// Reset walks its own table because it may also recreate graphics.
void ApplyVisibility(int32_t table) {
    for (int32_t k = 0; k < EventObject_C_Shown; ++k)
        if (OBJ_tdst_GameObject* o = Shown(k)) Show(o, Word(table, k) != 0);
}

// Object, family and sound are matched by index, so an entry stays silent when either its object
// or its sound is unset.
void PlaySounds(int32_t sounds_data) {
    for (int32_t j = 0; j < EventObject_C_Sounds; ++j) {
        OBJ_tdst_GameObject* o = ObjectOf(EventObject_mo_SoundObjects, j);
        const uint32_t sound = Elem<uint32_t>(sounds_data, j);
        if (o && sound != 0) AI_EvalFunc_SNDEventPlay_C(o, Word(EventObject_mi_SoundFamily, j), sound);
    }
}

}  // namespace

const AI_tdst_ModelLayout EventObject_gst_Layout = {"EventObject", 0, EventObject_C_BufferSize, kVars};

void EventObject_fn_SendMessage(OBJ_tdst_GameObject* event, OBJ_tdst_GameObject* target, int32_t type, int32_t id,
                                float delay) {
    AI_ProcedureContext context(event);
    // Type 0 means that no message is configured, which lets the callers pass unfilled table rows
    // without testing them first.
    if (!target || type == 0) return;
    AI_Message m{};
    m.i_Type = type;
    m.i_Id = id;
    if (delay != 0.0f) AI_EvalFunc_MSGSendDelayed_C(target, &m, delay);
    else AI_EvalFunc_MSGSend_C(target, &m);
}

// Despite the name, this performs the start: it sets each filled slot going, plays the start
// sounds, creates the effect copy and applies the start visibility. Setup errors are reported, but
// the remaining steps still run.
void EventObject_fn_CheckSetup(OBJ_tdst_GameObject* event) {
    AI_ProcedureContext context(event);
    if (!Event()) return;
    for (int32_t i = 0; i < kN; ++i) {
        OBJ_tdst_GameObject* o = Slot(i);
        if (!o) continue;
        // An inactive slot counts as done from the beginning. For kind 3 this is also where the
        // start message goes out, with the type, id and delay taken from column i of the tables.
        if (!Active(i)) {
            if (Kind(i) == 3) {
                if (!AI_EvalFunc_OBJIdentityFlagsTest_C(o, 0x20))
                    AI_DiagError("AI Error: Bad Setup - Object has no AI assocaited");
                EventObject_fn_SendMessage(event, o, MessagePart(EventObject_mi_StartMessage_Data, 0, i),
                                           MessagePart(EventObject_mi_StartMessage_Data, 1, i),
                                           Elem<float>(EventObject_mf_StartDelays_Data, i));
            }
            State(i) = 2;
            continue;
        }
        if (Kind(i) == 1) {
            if (AI_EvalFunc_ACTHasKit_C(o)) AI_EvalFunc_ACTActionSet_C(o, 1);
            else AI_DiagError("AI Error: Bad Setup - Object has no ActionKit to play an action");
        } else if (Kind(i) == 2) {
            if (AI_EvalFunc_OBJIdentityFlagsTest_C(o, 0x2000000)) EVE_TrackListRestart(o);
            else AI_DiagError("AI Error: Bad Setup - Object has no Event associated");
        }
        State(i) = 1;
    }
    PlaySounds(EventObject_ms_StartSounds_Data);
    if (OBJ_tdst_GameObject* fx = AI_pst_LiveObject(Ref(EventObject_mo_EffectTemplate))) {
        OBJ_tdst_GameObject* waypoint = AI_pst_LiveObject(Ref(EventObject_mo_Waypoint));
        if (!waypoint) {
            AI_DiagError("The FX has not reference WP to be applied to");
        } else {
            const MATH_tdst_Vector at = Position(waypoint);
            OBJ_tdst_GameObject* copy = AI_EvalFunc_OBJCreateCopy_C(fx, &at, event);
            // Kept so that Finish can find and destroy the copy. The reference is stored before
            // the parent is set, and a failed copy skips only the parenting.
            Ref(EventObject_mo_EffectCopy) = RefOf(copy);
            if (copy) AI_EvalFunc_OBJFatherSet_C(copy, waypoint);
        }
    }
    ApplyVisibility(EventObject_mi_StartShown);
}

// Works once: a repeated start message, or one that arrives after the finish, does nothing. Reset
// does not clear the started flag.
void EventObject_fn_Start(OBJ_tdst_GameObject* event) {
    AI_ProcedureContext context(event);
    if (!Event()) return;
    if (Int(EventObject_mi_Started) || Int(EventObject_mi_Finished)) return;
    Int(EventObject_mi_Started) = 1;
    EventObject_fn_CheckSetup(event);
    // From here on WaitDone polls the slots on track 2. Save and ForceFinish recognise a running
    // event by finding this function on that track.
    if (AI_Function* f = Function(kWaitDone)) AI_EvalFunc_AITrackSet_C(2, f);
}

// Applies the end state. With silent set, as after loading a finished event, it leaves out the
// messages, sounds and notifications but still sets end actions, collision, flags and visibility,
// so the level looks finished without the event being replayed. When destroying the effect copy
// ends with another code, stopped becomes 1 and the remaining steps are skipped; the track callers
// then return 6.
void EventObject_fn_Finish(OBJ_tdst_GameObject* event, int32_t silent, int32_t* stopped) {
    AI_ProcedureContext context(event);
    if (stopped) *stopped = 0;
    if (!Event()) return;
    for (int32_t i = 0; i < kN; ++i) {
        OBJ_tdst_GameObject* o = Slot(i);
        if (!o) continue;
        if (Kind(i) == 1 && Word(EventObject_mi_EndAction2, i)) AI_EvalFunc_ACTActionSet_C(o, 2);
        if (Kind(i) == 3 && !silent)
            EventObject_fn_SendMessage(event, o, MessagePart(EventObject_mi_EndMessage_Data, 0, i),
                                       MessagePart(EventObject_mi_EndMessage_Data, 1, i),
                                       Elem<float>(EventObject_mf_EndDelays_Data, i));
        // These lists share the slot index and are reached only for a filled slot, so an entry
        // beside an empty slot has no effect here. If one object is in both lists at the same
        // index, collision ends up on, because that call comes second.
        SetAllCollision(ObjectOf(EventObject_mo_EndColOff, i), false);
        SetAllCollision(ObjectOf(EventObject_mo_EndColOn, i), true);
        AI_EvalFunc_OBJStatusFlag200000Set_C(o, Word(EventObject_mi_EndHidden200000, i));
    }
    if (!silent) PlaySounds(EventObject_ms_EndSounds_Data);
    if (OBJ_tdst_GameObject* copy = AI_pst_KeptObject(&Ref(EventObject_mo_EffectCopy))) {
        // Forgotten before it goes, so that it is never destroyed twice.
        Ref(EventObject_mo_EffectCopy) = 0;
        // The copy was attached to the waypoint at the start, so it is detached before it is
        // destroyed.
        AI_EvalFunc_OBJFatherSet_C(copy, nullptr);
        if (AI_EvalFunc_OBJDestroy_C(copy) != AI_C_CodeCompiledEnd) {
            if (stopped) *stopped = 1;
            return;
        }
    }
    // Type 110 is what this object itself takes as a start, so naming another event object as the
    // end target chains the two.
    if (!silent) {
        if (OBJ_tdst_GameObject* target = AI_pst_LiveObject(Ref(EventObject_mo_EndTarget)))
            AI_EvalFunc_MSGSendId_C(target, 110, 0);
    }
    ApplyVisibility(EventObject_mi_EndShown);
    if (silent) return;
    for (int32_t n : {EventObject_mo_Notified0, EventObject_mo_Notified1}) {
        OBJ_tdst_GameObject* o = AI_pst_LiveObject(Ref(n));
        if (!o) continue;
        AI_Message m{};
        // The sender depends on the kind: with 110 it is this event, with 104 it is the receiver
        // itself. In both cases the second object field holds this event, so that is the field
        // that identifies it.
        if (Int(EventObject_mi_NotifyKind) == 0) {
            m.i_Type = 110;
            m.pst_Sender = event;
            m.pst_Object2 = event;
        } else {
            m.i_Type = 104;
            m.pst_Sender = o;
            m.pst_Object2 = event;
        }
        AI_EvalFunc_MSGSend_C(o, &m);
    }
}

// Ends the event at once with the full, audible finish. It does not ask whether the event was
// started, so an event that never ran can be finished too, and Start then refuses it.
void EventObject_fn_ForceFinish(OBJ_tdst_GameObject* event) {
    AI_ProcedureContext context(event);
    if (!Event() || Int(EventObject_mi_Finished)) return;
    for (int32_t i = 0; i < kN; ++i)
        if (Slot(i)) State(i) = 2;
    // Finished from here on: the waiting track must not finish it again.
    Int(EventObject_mi_Finished) = 1;
    // Cleared only while WaitDone occupies the track, so another function placed there is left
    // alone.
    if (AI_Function* f = Function(kWaitDone); f && AI_EvalFunc_AITrackIs_C(2, f)) AI_EvalFunc_AITrackClear_C(2);
    EventObject_fn_Finish(event, 0);
}

// Puts slots, collision and visibility back to their reset values. The started and finished flags
// and the slot states are not touched.
void EventObject_fn_Reset(OBJ_tdst_GameObject* event, int32_t keep_graphics) {
    AI_ProcedureContext context(event);
    if (!Event()) return;
    for (int32_t i = 0; i < kN; ++i) {
        OBJ_tdst_GameObject* o = Slot(i);
        if (!o) continue;
        // Mode 1 rewinds the slot: action 0 for kind 1, a restarted track list for kind 2. Mode 0
        // only stops a kind 2 track list, and other modes leave the slot as it is.
        if (Word(EventObject_mi_ResetMode, i) == 1) {
            if (Kind(i) == 1) AI_EvalFunc_ACTActionSet_C(o, 0);
            else if (Kind(i) == 2) EVE_TrackListRestart(o);
        } else if (Word(EventObject_mi_ResetMode, i) == 0 && Kind(i) == 2) {
            EVE_TrackListStop(o);
        }
        AI_EvalFunc_OBJStatusFlag200000Set_C(o, Word(EventObject_mi_ResetHidden200000, i));
    }
    // A separate loop, so entries beside empty slots count here, unlike in Finish. At equal index
    // off wins; otherwise the later index does: an object at on-index 2 and off-index 1 ends with
    // collision on.
    for (int32_t i = 0; i < kN; ++i) {
        SetAllCollision(ObjectOf(EventObject_mo_ResetColOn, i), true);
        SetAllCollision(ObjectOf(EventObject_mo_ResetColOff, i), false);
    }
    for (int32_t k = 0; k < EventObject_C_Shown; ++k) {
        OBJ_tdst_GameObject* o = Shown(k);
        if (!o) continue;
        // Only a start value of exactly 1 asks for the recreation, although ApplyVisibility treats
        // any nonzero value as shown. Both callers in this file pass 0 for keep_graphics.
        if (Word(EventObject_mi_StartShown, k) == 1 && !keep_graphics) AI_EvalFunc_OBJGraphicObjectRecreate_C(o);
        // The layout gives the reset values an initial 1, so an object whose entry was never set
        // comes back visible.
        Show(o, Word(EventObject_mi_ResetShown, k) != 0);
    }
}

void EventObject_fn_Save(OBJ_tdst_GameObject* event) {
    AI_ProcedureContext context(event);
    if (!Event()) return;
    // Selects the entry that the store below writes to, since that call takes no key.
    if (!LevelObj_bSaveSelect(static_cast<uint32_t>(Int(EventObject_mk_owner)), nullptr)) return;
    int32_t value = Int(EventObject_mi_Finished) ? 1 : 0;
    AI_Function* wait = Function(kWaitDone);
    // A running event may be stored as finished. With the option at 1 and WaitDone on track 2 the
    // value is 1, and the next load goes straight to the silent finish; with the option at 0 it is
    // 0, and the event is reset instead.
    if (!value && Int(EventObject_mi_SaveRunningAsFinished) == 1 && wait && AI_EvalFunc_AITrackIs_C(2, wait)) value = 1;
    LevelObj_StoreInt(value);
}

void EventObject_fn_Load(OBJ_tdst_GameObject* event) {
    AI_ProcedureContext context(event);
    if (!Event()) return;
    if (!LevelObj_bLoadSelect(static_cast<uint32_t>(Int(EventObject_mk_owner)), nullptr)) return;
    int32_t saved = 0;
    // The flag changes only when an integer could be read; otherwise it keeps its present value.
    if (LevelObj_bReadInt(&saved)) Int(EventObject_mi_Finished) = saved != 0 ? 1 : 0;
}

// Set-up track. It loads the finished flag on which the init track branches, so it has to run
// before that one. The checks only report; set-up carries on after them.
int32_t EventObject_trk_Check() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Event()) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_MSGBoxEnable_C(me);
    if (static_cast<uint32_t>(Int(EventObject_mk_owner)) == LevelObj_C_NoOwner)
        AI_DiagError("EventObject : mk_owner is not set");
    if (!AI_EvalFunc_OBJExtFlags2Test_C(me, 0x1000)) AI_DiagError("EventObject : extended flag 4096 is not set");
    for (int32_t i = 0; i < kN; ++i) {
        OBJ_tdst_GameObject* o = Slot(i);
        if (!o) continue;
        if (Kind(i) == 1 && !AI_EvalFunc_OBJExtFlags2Test_C(o, 1024))
            AI_DiagError("EventObject : an action slot lacks extended flag 1024");
        if (Kind(i) == 2 && !AI_EvalFunc_OBJExtFlags2Test_C(o, 0x8000))
            AI_DiagError("EventObject : an event-track slot lacks extended flag 0x8000");
    }
    EventObject_fn_Load(me);
    // One holder supplies a common reference object for the filled slots. Without a holder, or
    // when it has none, the slots keep their own.
    OBJ_tdst_GameObject* holder = AI_pst_LiveObject(Ref(EventObject_mo_Reference));
    OBJ_tdst_GameObject* r = holder ? AI_EvalFunc_OBJRefObjectGet_C(holder) : nullptr;
    for (int32_t i = 0; i < kN; ++i) {
        State(i) = 0;
        if (OBJ_tdst_GameObject* o = Slot(i); o && r) AI_EvalFunc_OBJRefObjectSet_C(o, r);
    }
    // Zeroed so that Finish finds no copy to destroy until a start has created one.
    Ref(EventObject_mo_EffectCopy) = 0;
    return AI_C_CodeCompiledEnd;
}

int32_t EventObject_trk_Init() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Event()) return AI_C_CodeCompiledEnd;
    if (Int(EventObject_mi_Finished)) {
        int32_t stopped = 0;
        EventObject_fn_Finish(me, 1, &stopped);
        if (stopped) return 6;
    } else {
        EventObject_fn_Reset(me, 0);
        if (Int(EventObject_mi_AutoStart)) EventObject_fn_Start(me);
    }
    // Message handling is installed last, after the saved or reset state has been applied. An
    // early exit with 6 above skips it.
    if (AI_Function* f = Function(kMessages)) AI_EvalFunc_AITrackSet_C(0, f);
    return AI_C_CodeCompiledEnd;
}

// Polls the slots in order and leaves at the first one not done, so later slots are not looked at
// until then. Only an active slot of kind 1 or 2 can hold it back; any other filled slot becomes 2
// on the spot. With no filled slots the event finishes on the first run.
int32_t EventObject_trk_WaitDone() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Event()) return AI_C_CodeCompiledEnd;
    for (int32_t i = 0; i < kN; ++i) {
        OBJ_tdst_GameObject* o = Slot(i);
        if (!o) continue;
        bool done = true;
        if (Active(i)) {
            if (Kind(i) == 1) done = AI_EvalFunc_ANILayerEndFlagGet_C(o) != 0;
            else if (Kind(i) == 2) done = AI_EvalFunc_EVETracksEnded_C(o) != 0;
        }
        if (done) State(i) = 2;
        // Tests the state, not the result of this poll: a slot that once reached 2, here or
        // through message 104, stays done even if its end flag reads false later.
        if (State(i) != 2) return AI_C_CodeCompiledEnd;
    }
    // Set before Finish, as in ForceFinish, so that a start or forced finish arriving from then on
    // is refused.
    Int(EventObject_mi_Finished) = 1;
    int32_t stopped = 0;
    EventObject_fn_Finish(me, 0, &stopped);
    if (stopped) return 6;
    AI_EvalFunc_AITrackClear_C(2);
    return AI_C_CodeCompiledEnd;
}

// Takes messages until none is left, so several can act in one run. Each branch sees the flags as
// the previous message left them: after a 111, a 110 in the same run starts nothing.
int32_t EventObject_trk_Messages() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Event()) return AI_C_CodeCompiledEnd;
    AI_Message m{};
    while (AI_TakeNewestMessage(me, &m)) {
        if (m.i_Type == 110 || (m.i_Type == 2 && m.i_Id == 206)) {
            EventObject_fn_Start(me);
        } else if (m.i_Type == 111) {
            EventObject_fn_ForceFinish(me);
        } else if (m.i_Type == 104) {
            if (Int(EventObject_mi_Finished)) continue;
            const OBJ_tdst_GameObject* from = m.pst_Sender;
            // A message without a sender matches nothing. The search stops at the first match, so
            // an object placed in slots 1 and 4 marks only slot 1. A kind other than 3 is reported
            // but still marked done.
            for (int32_t i = 0; from && i < kN; ++i) {
                if (Slot(i) != from) continue;
                if (Kind(i) != 3) AI_DiagError("EventObject : message 104 from a slot that is not a scripted object");
                State(i) = 2;
                break;
            }
        } else if (m.i_Type == 2 && m.i_Id == 711) {
            OBJ_tdst_GameObject* o = m.pst_Sender;
            // Without a sender the event turns off its own collision.
            SetAllCollision(o ? o : me, false);
        } else if (m.i_Type == 7 && m.i_Id == 1) {
            EventObject_fn_Save(me);
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t EventObject_trk_Save() {
    EventObject_fn_Save(AI_gpst_CurrentGameObject);
    return AI_C_CodeCompiledEnd;
}

int32_t EventObject_trk_RewindReset() {
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Event()) return AI_C_CodeCompiledEnd;
    // A finished event keeps its end state during a rewind; only an unfinished one is put back.
    if (AI_EvalFunc_VCRIsRewindState5_C() && !Int(EventObject_mi_Finished)) EventObject_fn_Reset(me, 0);
    return AI_C_CodeCompiledEnd;
}
