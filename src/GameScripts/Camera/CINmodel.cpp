/*
 * Keeps the state of a cinematic object: whether it may start, whether it was played or finished,
 * and how its actors and props are left. Cinematic_trk_Init sets the first look and puts the
 * message handler on track 0; Cinematic_trk_Load then brings in the saved flags, the end state and
 * an automatic start. Start messages go through Cinematic_fn_StartForTrigger, which informs the
 * camera manager and puts the play function on track 2. Loading and saving exchange one word of
 * flags, which stays in the variables because each save builds on the one before.
 */
#include "GameScripts/Camera/CINmodel.h"

#include "GameScripts/AIcompiled.h"
#include "GameScripts/Camera/CAMcameraVars.h"
#include "GameScripts/Camera/CAMmanager.h"
#include "GameScripts/Camera/CAMmanagerTracks.h"
#include "GameScripts/Camera/CINplay.h"
#include "GameScripts/LevelContent/CinematicLayout.h"
#include "GameScripts/LevelContent/LevelObjects.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_act.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_col.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_colbv.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_eve.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_fact.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ino.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_obj.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Platform/Kernel/VirtualMemory.h"

const char* const Cinematic_sz_NoOwnerKey = "Scripted Path: The owner key is not set for this object";
const char* const Cinematic_sz_NoOwnerKeySave =
    "Scripted Path: The Owner's Key is not set. The cinematic will act as if it was the first time";
const char* const Cinematic_sz_BadIndex = "AI Error: Invalid Index used for the Scripted Path";

namespace {

constexpr uint32_t kHidden = 0x200000u;
constexpr uint32_t kScriptStopped = 0x400000u;
constexpr uint32_t kIdleFlag = 0x4000u;
constexpr uint32_t kHasCobs = 0x100u;
// The engine mode in which a start kind 3 cinematic starts by itself.
constexpr int32_t kSelfStartMode = 32;
// The object key query of the engine never answers a key.
constexpr uint32_t kNoObjectKey = 0xFFFFFFFFu;

enum : int { kManager, kMessages, kOnRemoved, kPlay, kRefCount };
// Rows follow the enum above, since Function and Manager use the same index for the cached value
// and the key.
const AI_tdst_KeyRef kRefs[kRefCount] = {
    {AI_REF_GameObject, CAM_Manager_C_ObjectKey},
    {AI_REF_Function, Cinematic_C_Key_trk_Messages},
    {AI_REF_Function, Cinematic_C_Key_trk_OnRemoved},
    {AI_REF_Function, Cinematic_C_Key_trk_Play},
};
AI_tdst_RefCache<kRefCount> g_refs{kRefs, {}};
uint32_t g_stamp = 0xFFFFFFFFu;

// Has to run before Function or Manager is used, as both read the cached values without refreshing
// them. Tracks and procedures that need either call it on entry.
void Refresh() { AI_ProcedureRefresh(g_refs, g_stamp); }
AI_Function* Function(int ref) { return CAM_pst_FunctionRef(g_refs.aul_Values[ref], kRefs[ref].ul_Key); }
OBJ_tdst_GameObject* Manager() { return CAM_pst_ObjectRef(g_refs.aul_Values[kManager]); }

int32_t& Int(AI_Instance* i, int32_t offset) { return CAM_Int(i, offset); }
int32_t& IntAt(AI_Instance* i, int32_t offset, int32_t n) { return CAM_IntAt(i, offset, n); }
OBJ_tdst_GameObject* ObjectAt(AI_Instance* i, int32_t offset, int32_t n) {
    return AI_pst_LiveObject(CAM_RefAt(i, offset, n));
}

void SetFlag(OBJ_tdst_GameObject* o, uint32_t flag, bool on) {
    // The engine call takes the bits to set and then the bits to clear, so one of the two masks is
    // always 0 and the object's other flags stay as they are.
    AI_EvalFunc_OBJStatusFlagsSet_C(o, on ? flag : 0u, on ? 0u : flag);
}

// A prop hidden or shown: out of the world's tables, and its collision off
// with it when it has any.
void ShowProp(OBJ_tdst_GameObject* prop, bool hidden) {
    // Despite the name, true hides the prop and false shows it.
    SetFlag(prop, kHidden, hidden);
    if (AI_EvalFunc_OBJIdentityFlagsTest_C(prop, kHasCobs)) {
        AI_EvalFunc_COLCobFlagsSet_C(prop, hidden ? 0 : 255, hidden ? 255 : 0);
    }
}

bool IsMainActor(OBJ_tdst_GameObject* o, uint32_t reference) {
    // An actor entry can name a main actor by the small values 1 and 2 instead of an object
    // reference, so both the object and the raw entry are tested.
    return o && (o == AI_MainActorObject(1) || o == AI_MainActorObject(2) || reference == 1 || reference == 2);
}

uint32_t Address(const OBJ_tdst_GameObject* o) { return plat::ToEngineAddress(o); }

}  // namespace

AI_Instance* Cinematic_pst_Vars(OBJ_tdst_GameObject* o) { return CAM_pst_OwnVars(o, Cinematic_C_BufferSize); }

// ------------------------------------------------------------------ tracks

int32_t Cinematic_trk_Init() {
    Refresh();
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Cinematic_pst_Vars(me);
    if (!self) return AI_C_CodeCompiledEnd;
    AI_EvalFunc_MSGBoxEnable_C(me);
    // Marks the object as idle until a start; Cinematic_fn_StartForTrigger takes the same flag off
    // again.
    AI_EvalFunc_OBJExtFlagsSet_C(me, kIdleFlag, 0);
    Int(self, Cinematic_mi_Started) = 0;
    Int(self, Cinematic_mi_Finished) = 0;
    Int(self, Cinematic_mi_Skippable) = 0;
    // Props go back to their look before the cinematic. Together with the cleared Finished word
    // this means that Init has to come before Load, or it would undo the end state that loading
    // applies.
    for (int32_t n = 0; n < Cinematic_mk_Props_Count; ++n) {
        if (OBJ_tdst_GameObject* prop = ObjectAt(self, Cinematic_mk_Props, n)) {
            ShowProp(prop, IntAt(self, Cinematic_mi_PropHiddenBefore, n) != 0);
        }
    }
    const int32_t mode = Int(self, Cinematic_mi_SaveMode);
    // Save modes 1 and 4 can be skipped from the first showing. Mode 3 becomes skippable only in
    // Cinematic_fn_LoadState, once the save says it was played.
    if (mode == 1 || mode == 4) Int(self, Cinematic_mi_Skippable) = 1;
    // The owner key is compared with the object's own key, which the engine
    // never answers: a set key is reported as well. Only a report.
    const uint32_t owner = static_cast<uint32_t>(Int(self, Cinematic_mi_OwnerKey));
    if (owner == LevelObj_C_NoOwner) {
        AI_DiagError(Cinematic_sz_NoOwnerKey);
    } else if (owner != kNoObjectKey) {
        AI_DiagError("Scripted Path: the owner key differs from the object's key");
    }
    AI_EvalFunc_AITrackSet_C(0, Function(kMessages));
    return AI_C_CodeCompiledEnd;
}

int32_t Cinematic_trk_Load() {
    Refresh();
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Cinematic_pst_Vars(me);
    if (!self) return AI_C_CodeCompiledEnd;
    // Comes first because everything below depends on the flags it stores. If nothing could be
    // read, the flags already in the variables are used.
    Cinematic_fn_LoadState(me);
    const int32_t mode = Int(self, Cinematic_mi_SaveMode);
    const int32_t saved = Int(self, Cinematic_mi_SavedFlags);
    for (int32_t n = 0; n < Cinematic_mk_Actors_Count; ++n) {
        OBJ_tdst_GameObject* actor = ObjectAt(self, Cinematic_mk_Actors, n);
        if (!actor) continue;
        // Modes 2 to 4 tell a finished cinematic from an unfinished one and can put the starting
        // action back. Modes 0 and 1 only look at the played flag. An actor whose word for the
        // wanted action is 0 keeps its present action.
        if (mode >= 2 && mode <= 4) {
            if (saved & Cinematic_C_SavedFinished) {
                if (IntAt(self, Cinematic_mi_EndAction2, n)) AI_EvalFunc_ACTActionSet_C(actor, int32_t(0x80000002u));
            } else if (IntAt(self, Cinematic_mi_RestoreStartAction, n)) {
                AI_EvalFunc_ACTActionSet_C(actor, int32_t(0x80000001u));
            }
        } else if (mode == 0 || mode == 1) {
            if ((saved & Cinematic_C_SavedPlayed) && IntAt(self, Cinematic_mi_EndAction2, n))
                AI_EvalFunc_ACTActionSet_C(actor, 2);
        }
    }
    if (Int(self, Cinematic_mi_AutoStart) != 0) {
        const int32_t kind = Int(self, Cinematic_mi_StartKind);
        // Kind 0 starts by itself once: the played flag in the save stops it from starting again.
        // Here only the manager is told; the play track is not set as it is in
        // Cinematic_fn_StartForTrigger.
        if (kind == 0) {
            if (!(saved & Cinematic_C_SavedPlayed)) {
                Int(self, Cinematic_mi_Active) = 1;
                if (OBJ_tdst_GameObject* manager = Manager()) CAM_Manager_fn_StartCinematic(manager, Address(me));
            }
        } else {
            // This overwrites the Active value that loading brought in. Kind 2 becomes active
            // without starting, and kind 3 stays inactive because Cinematic_trk_Messages starts
            // it.
            Int(self, Cinematic_mi_Active) = kind == 2 ? 1 : 0;
        }
    }
    // Lets the state be saved and a running cinematic be aborted when event 6 comes for this
    // object.
    if (AI_Function* removed = Function(kOnRemoved)) AI_EvalFunc_AIEventCallbackAdd_C(me, me, 6, removed);
    return AI_C_CodeCompiledEnd;
}

int32_t Cinematic_trk_Messages() {
    Refresh();
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    AI_Instance* self = Cinematic_pst_Vars(me);
    if (!self) return AI_C_CodeCompiledEnd;
    // The cinematic sends the start message to itself, so a self-start passes through the same
    // handling as a start from another object.
    if (Int(self, Cinematic_mi_StartKind) == 3 && AI_EvalFunc_GAMEModeIs_C(kSelfStartMode)) {
        AI_Message start = LevelObj_Message(110, 0, me);
        AI_EvalFunc_MSGSend_C(me, &start);
    }
    AI_Message m{};
    // Empties the message box in one run, so several messages can take effect together. A stop
    // handled before a start blocks that start, because it sets the Disabled word that
    // Cinematic_fn_StartForTrigger tests.
    while (AI_TakeNewestMessage(me, &m)) {
        const bool start = (m.i_Type == 2 && m.i_Id == 206) || m.i_Type == 104 || m.i_Type == 110 || m.i_Type == 111;
        if (start) {
            Cinematic_fn_StartForTrigger(me, nullptr);
        } else if (m.i_Type == 2 && m.i_Id == 207) {
            Cinematic_fn_RequestStop(me);
        } else if (m.i_Type == 7 && m.i_Id == 1) {
            // Saves with done set to 1, so a cinematic allowed to save while playing is recorded
            // as finished even if it is still under way.
            Cinematic_fn_SaveState(me, 1);
        }
    }
    return AI_C_CodeCompiledEnd;
}

int32_t Cinematic_trk_OnRemoved() {
    Refresh();
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (!Cinematic_pst_Vars(me)) return AI_C_CodeCompiledEnd;
    // Saving comes before the abort because it reads Started, Finished and the play track as they
    // stand. With done at 0, a cinematic that has started but not finished is not newly recorded
    // as played.
    Cinematic_fn_SaveState(me, 0);
    int32_t started = 0;
    Cinematic_fn_bHasStarted(me, &started);
    if (started) Cinematic_fn_Abort(me);
    return AI_C_CodeCompiledEnd;
}

int32_t Cinematic_trk_Save() {
    Refresh();
    OBJ_tdst_GameObject* me = AI_gpst_CurrentGameObject;
    if (Cinematic_pst_Vars(me)) Cinematic_fn_SaveState(me, 0);
    return AI_C_CodeCompiledEnd;
}

// ------------------------------------------------------------------ procedures

void Cinematic_fn_LoadState(OBJ_tdst_GameObject* cinematic) {
    AI_ProcedureContext context(cinematic);
    Refresh();
    AI_Instance* self = Cinematic_pst_Vars(cinematic);
    if (!self) return;
    const uint32_t owner = static_cast<uint32_t>(Int(self, Cinematic_mi_OwnerKey));
    // If the record can't be selected or read, the procedure ends before any variable changes, so
    // the values from Init stay.
    if (!LevelObj_bLoadSelect(owner, Cinematic_sz_NoOwnerKey)) return;
    int32_t b = 0;
    if (!LevelObj_bReadInt(&b)) return;
    Int(self, Cinematic_mi_SavedFlags) = 0;
    Int(self, Cinematic_mi_Finished) = 0;
    const bool played = (b & Cinematic_C_SavedPlayed) != 0;
    switch (Int(self, Cinematic_mi_SaveMode)) {
        case 0:
        case 1:
            // In modes 0 and 1 having been played is enough to count as finished, while modes 2 to
            // 4 need the finished flag itself.
            Int(self, Cinematic_mi_Skippable) = Int(self, Cinematic_mi_SaveMode) == 1 ? 1 : 0;
            if (played) Int(self, Cinematic_mi_Finished) = 1;
            break;
        case 2:
        case 3:
        case 4: {
            const int32_t mode = Int(self, Cinematic_mi_SaveMode);
            Int(self, Cinematic_mi_Finished) = (b & Cinematic_C_SavedFinished) ? 1 : 0;
            // Mode 2 is never skippable and mode 4 always is; mode 3 is once it has been played. A
            // mode 3 save with the played flag but not the finished flag gives Finished 0 and
            // Skippable 1: it can run again and be skipped.
            Int(self, Cinematic_mi_Skippable) = mode == 2 ? 0 : mode == 3 ? (played ? 1 : 0) : 1;
            break;
        }
        default:
            break;
    }
    Int(self, Cinematic_mi_Active) = (b & Cinematic_C_SavedActive) ? 1 : 0;
    // Finished has to be settled first, as it decides whether actors and props are moved to their
    // final state at once, without playing.
    if (Int(self, Cinematic_mi_Finished)) Cinematic_fn_ApplyEndState(cinematic);
    Int(self, Cinematic_mi_SavedFlags) = b;
}

void Cinematic_fn_ApplyEndState(OBJ_tdst_GameObject* cinematic) {
    AI_ProcedureContext context(cinematic);
    AI_Instance* self = Cinematic_pst_Vars(cinematic);
    if (!self) return;
    for (int32_t n = 0; n < Cinematic_mk_Actors_Count; ++n) {
        const uint32_t reference = CAM_RefAt(self, Cinematic_mk_Actors, n);
        OBJ_tdst_GameObject* actor = AI_pst_LiveObject(reference);
        if (!actor) continue;
        OBJ_tdst_GameObject* place = ObjectAt(self, Cinematic_mk_EndPlace, n);
        // A main actor is never moved to the end place, so loading leaves the player where he is.
        // The hiding and stopping below still apply to him.
        if (place && !IsMainActor(actor, reference)) {
            AI_EvalFunc_OBJMatrixCopy_C(actor, place);
            MATH_tdst_Vector at{};
            AI_EvalFunc_OBJPosGet_C(place, &at);
            // The previous collision position is set to the new place as well, so the jump doesn't
            // look like a movement from the old place to the new one.
            AI_EvalFunc_COLPrevMatrixPosSet_C(actor, &at);
        }
        // These two only add flags. An actor that should be shown or running afterwards is left as
        // he is, and is not shown or started again here; props, in contrast, are set both ways.
        if (!IntAt(self, Cinematic_mi_ActorShownAfter, n)) SetFlag(actor, kHidden, true);
        if (!IntAt(self, Cinematic_mi_ActorRunsAfter, n)) SetFlag(actor, kScriptStopped, true);
    }
    for (int32_t n = 0; n < Cinematic_mk_Props_Count; ++n) {
        if (OBJ_tdst_GameObject* prop = ObjectAt(self, Cinematic_mk_Props, n)) {
            ShowProp(prop, IntAt(self, Cinematic_mi_PropHiddenAfter, n) != 0);
        }
    }
}

void Cinematic_fn_Restart(OBJ_tdst_GameObject* cinematic) {
    AI_ProcedureContext context(cinematic);
    AI_Instance* self = Cinematic_pst_Vars(cinematic);
    if (!self) return;
    Int(self, Cinematic_mi_Finished) = 0;
    Int(self, Cinematic_mi_Started) = 0;
    Int(self, Cinematic_mi_Active) = 1;
    // The saved flags are replaced too. Otherwise a finished flag from before would be carried
    // into the next save by Cinematic_fn_SaveState.
    Int(self, Cinematic_mi_SavedFlags) = Cinematic_C_RestartFlags;
    EVE_TrackListRestartAll(cinematic);
    OBJ_RestoreInitialMatrix(cinematic);
    MATH_tdst_Vector at{};
    AI_EvalFunc_OBJPosGet_C(cinematic, &at);
    // Follows the matrix restore, so that the previous collision position is the restored place
    // and not the one the object was just taken from.
    AI_EvalFunc_COLPrevMatrixPosSet_C(cinematic, &at);
}

void Cinematic_fn_GetActorStartPos(OBJ_tdst_GameObject* cinematic, MATH_tdst_Vector* out, int32_t n) {
    AI_ProcedureContext context(cinematic);
    AI_Instance* self = Cinematic_pst_Vars(cinematic);
    // On a bad index or a missing place out is not written, so the caller has to give it a value
    // beforehand.
    if (!self || n < 0 || n >= Cinematic_mk_StartPlace_Count) return;
    if (OBJ_tdst_GameObject* place = ObjectAt(self, Cinematic_mk_StartPlace, n)) AI_EvalFunc_OBJPosGet_C(place, out);
}

void Cinematic_fn_bHasActor(OBJ_tdst_GameObject* cinematic, int32_t* out, OBJ_tdst_GameObject* actor) {
    AI_ProcedureContext context(cinematic);
    *out = 0;
    AI_Instance* self = Cinematic_pst_Vars(cinematic);
    if (!self || !actor) return;
    for (int32_t n = 0; n < Cinematic_mk_Actors_Count; ++n) {
        // Each entry is turned into an object before the comparison, so an entry of 1 or 2 matches
        // the main actor it stands for.
        if (AI_MainActorObject(CAM_RefAt(self, Cinematic_mk_Actors, n)) == actor) {
            *out = 1;
            return;
        }
    }
}

void ScriptedPath_fn_SetPoint(OBJ_tdst_GameObject* cinematic, uint32_t actor, int32_t n) {
    AI_ProcedureContext context(cinematic);
    AI_Instance* self = Cinematic_pst_Vars(cinematic);
    if (!self) return;
    // An index past the end is reported and then ignored, while a negative one is ignored without
    // a report. The last valid index is Cinematic_mk_Actors_Count - 1.
    if (n > Cinematic_mk_Actors_Count - 1) AI_DiagError(Cinematic_sz_BadIndex);
    if (n < 0 || n >= Cinematic_mk_Actors_Count) return;
    CAM_RefAt(self, Cinematic_mk_Actors, n) = actor;
    // Marks the entry as filled by script, apart from actors set in the object's data.
    IntAt(self, Cinematic_mi_ActorSetByScript, n) = 1;
}

void ScriptedPath_fn_SetDone(OBJ_tdst_GameObject* cinematic) {
    AI_ProcedureContext context(cinematic);
    // The spawner's data reads the auto-start word as the path's done mark.
    if (AI_Instance* self = Cinematic_pst_Vars(cinematic)) Int(self, Cinematic_mi_AutoStart) = 1;
}

void Cinematic_fn_bAddListener(OBJ_tdst_GameObject* cinematic, int32_t* out, OBJ_tdst_GameObject* listener) {
    AI_ProcedureContext context(cinematic);
    *out = 0;
    AI_Instance* self = Cinematic_pst_Vars(cinematic);
    if (!self) return;
    for (int32_t n = 0; n < 2; ++n) {
        // A slot is free when its object is no longer alive, so an old listener's place can be
        // used again. Listeners are not compared, and adding one twice takes both slots; with both
        // taken, out stays 0.
        if (ObjectAt(self, Cinematic_mk_Listeners, n)) continue;
        CAM_RefAt(self, Cinematic_mk_Listeners, n) = Address(listener);
        *out = 1;
        return;
    }
}

// ------------------------------------------------------------------ camera services

void Cinematic_fn_StartForTrigger(OBJ_tdst_GameObject* cinematic, OBJ_tdst_GameObject* trigger) {
    AI_ProcedureContext context(cinematic);
    Refresh();
    AI_Instance* self = Cinematic_pst_Vars(cinematic);
    // Once Cinematic_fn_RequestStop has set this word, further starts are ignored. Init and
    // Restart don't clear it.
    if (!self || Int(self, Cinematic_mi_Disabled) != 0) return;
    // A start by message comes without a trigger and keeps the one stored earlier.
    if (trigger) CAM_Ref(self, Cinematic_mk_Trigger) = Address(trigger);
    Int(self, Cinematic_mi_Active) = 1;
    if (OBJ_tdst_GameObject* manager = Manager()) CAM_Manager_fn_StartCinematic(manager, Address(cinematic));
    // The music times are cleared before the play function is set, so a second showing doesn't go
    // on from the first one's values.
    CAM_Float(self, Cinematic_mf_MusicTrackTime) = 0.0f;
    CAM_Float(self, Cinematic_mf_MusicSynced) = 0.0f;
    AI_EvalFunc_OBJExtFlagsSet_C(cinematic, 0, kIdleFlag);
    AI_EvalFunc_AITrackSet_C(2, Function(kPlay));
}

void Cinematic_fn_RequestStop(OBJ_tdst_GameObject* cinematic) {
    AI_ProcedureContext context(cinematic);
    // Only marks the stop; neither the play track nor the Active word is touched here.
    if (AI_Instance* self = Cinematic_pst_Vars(cinematic)) Int(self, Cinematic_mi_Disabled) = 1;
}

void Cinematic_fn_bHasStarted(OBJ_tdst_GameObject* cinematic, int32_t* started) {
    AI_ProcedureContext context(cinematic);
    AI_Instance* self = Cinematic_pst_Vars(cinematic);
    *started = self ? Int(self, Cinematic_mi_Started) : 0;
}

void Cinematic_fn_fGetCameraFov(OBJ_tdst_GameObject* cinematic, float* fov) {
    AI_ProcedureContext context(cinematic);
    AI_Instance* self = Cinematic_pst_Vars(cinematic);
    *fov = self ? CAM_Float(self, Cinematic_mf_CameraFov) : 0.0f;
}

void Cinematic_fn_SaveState(OBJ_tdst_GameObject* cinematic, int32_t done) {
    AI_ProcedureContext context(cinematic);
    Refresh();
    AI_Instance* self = Cinematic_pst_Vars(cinematic);
    if (!self) return;
    const uint32_t owner = static_cast<uint32_t>(Int(self, Cinematic_mi_OwnerKey));
    // If the record can't be selected, neither the save nor the flags in the variables change.
    if (!LevelObj_bSaveSelect(owner, Cinematic_sz_NoOwnerKeySave)) return;
    const int32_t before = Int(self, Cinematic_mi_SavedFlags);
    const bool finished = Int(self, Cinematic_mi_Finished) != 0;
    const bool while_playing = Int(self, Cinematic_mi_SaveWhilePlaying) != 0;
    int32_t flags = 0;
    // Unfinished cinematics count as played only if saving while playing is allowed, they have
    // started, and done is set. With those first two true and Finished 0, done 0 gives at most the
    // active flag, while done 1 gives played and finished as well.
    if (finished || (while_playing && Int(self, Cinematic_mi_Started) != 0 && done != 0)) {
        // The toggle bit flips with each save that counts as played: the first sets it, the second
        // sees it in the old flags and leaves it out, the third sets it again.
        flags = Cinematic_C_SavedPlayed | ((before & Cinematic_C_SavedToggle) ? 0 : Cinematic_C_SavedToggle);
        // The second test keeps an empty track 2 from counting as playing when the play function
        // can't be resolved, as null would then equal null.
        const bool playing = AI_pst_GetInstance(cinematic)->apst_Tracks[2] == Function(kPlay) && Function(kPlay);
        // Without done, the finished flag also waits until track 2 has let go of the play
        // function, and applies only where saving while playing is allowed.
        if (done != 0 || (finished && while_playing && !playing)) flags |= Cinematic_C_SavedFinished;
    }
    if (Int(self, Cinematic_mi_Active)) flags |= Cinematic_C_SavedActive;
    // Once recorded, finished stays recorded in later saves, even if this save alone would not
    // have set it.
    if (before & Cinematic_C_SavedFinished) flags |= Cinematic_C_SavedFinished;
    // Kept in the variables as well as in the save, because the next call reads it for the toggle
    // and for the lasting finished flag.
    Int(self, Cinematic_mi_SavedFlags) = flags;
    LevelObj_StoreInt(flags);
}
