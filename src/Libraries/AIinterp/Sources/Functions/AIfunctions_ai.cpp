// AI module: tracks and execution, main actors, instances and models.

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_ai.h"

#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIargs.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"

// Carries out the script operations that give, clear, read and run track functions, and those that
// read or change state belonging to a whole instance. Handlers take their arguments off the script
// stack last one first, then the target, call a direct body where one fits, and return the
// following node or a code node. A track's state is a pair, its function and its resume word, and
// the two have to be written together. Some track bodies work on AI_gpst_TargetInstance and reset
// it as they read it, while the others use AI_gpst_CurrentInstance, mostly with
// AI_gi_CurrentTrack.
#define AI_C_SrcAi "AIfunctions_ai"

using namespace aiargs;

namespace {

// Guards every index into the per-track arrays of an instance, because track numbers come straight
// from scripts.
bool ValidTrack(int32_t track) { return track >= 0 && track < AI_C_MaxTracks; }

// Gives the track the function unless it already holds it.
void GiveTrack(AI_Instance* instance, int32_t track, AI_Function* function) {
    // A null function is ignored here and does not empty the track; ClearTrack is the way to do
    // that.
    if (!instance || !ValidTrack(track) || !function) return;
    // Keeps the resume word when the function is already in place. A script that sets the same
    // function in every pass would otherwise throw the track back to its first node each time.
    if (instance->apst_Tracks[track] == function) return;
    instance->apst_Tracks[track] = function;
    // The old word points into the previous function's nodes, so it must change together with the
    // function.
    instance->aul_NodeWords[track] = AI_FunctionStartWord(function);
}

// Both halves of the pair are zeroed, so no resume word outlives the function it belongs to.
void ClearTrack(AI_Instance* instance, int32_t track) {
    if (!instance || !ValidTrack(track)) return;
    instance->apst_Tracks[track] = nullptr;
    instance->aul_NodeWords[track] = 0;
}

// The function word of a handler: null and -1 name no function.
AI_Function* FunctionOfWord(uint32_t word) {
    if (word == 0 || word == 0xFFFFFFFFu) return nullptr;
    // Script words are 32 bits wide, so the pointer is recovered through the platform's address
    // mapping and not by a plain cast.
    return static_cast<AI_Function*>(plat::FromEngineAddress(word));
}

// Both callers run this check before they take their argument, so the script stack is still
// untouched when AI_RunFail is reached.
void RefuseInsideFunction(int line, const char* message) {
    if (AI_gi_FunctionStackLevel != 0) AI_RunFail(AI_C_SrcAi, line, "AI_gi_FunctionStackLevel == 0", message);
}

// The frame slots: the pass counter plus the object's phase.
uint32_t FrameSum(const OBJ_tdst_GameObject* o) {
    // Dividing by 4 drops the two low address bits, which alignment makes equal for all objects.
    // What remains differs between objects and spreads their work over different passes. The sum
    // is unsigned, so overflow simply wraps.
    return uint32_t{AI_guc_FrameCounter} + plat::ToEngineAddress(o) / 4u;
}

bool ValidActor(int32_t n) { return n == 0 || n == 1; }

}  // namespace

// Nodes take precedence over compiled code: the native marker is given only when there are no
// nodes, native code is switched on and a native body exists. A function with neither yields 0.
// The argument must not be null; the callers here test it first.
uintptr_t AI_FunctionStartWord(const AI_Function* function) {
    if (!function->pst_Nodes && AI_gi_NativeCode && function->pfn_NativeCode) return AI_C_NodeWord_Native;
    return reinterpret_cast<uintptr_t>(function->pst_Nodes);
}

// ------------------------------------------------------------------ tracks
int32_t AI_EvalFunc_AITrackIs_C(int32_t track, AI_Function* function) {
    AI_Instance* instance = AI_gpst_TargetInstance;
    // Reset before the early return, so that a bad track number does not leave this call's target
    // in place for the next one.
    AI_ResetTarget();
    if (!instance || !ValidTrack(track)) return 0;
    // A null function matches an empty track, so this also serves as a test for emptiness.
    return instance->apst_Tracks[track] == function ? 1 : 0;
}

int32_t AI_EvalFunc_AIExecute_C(AI_Function* function) {
    // Direct callers do not pass through FunctionOfWord, so -1 is refused here too, at full
    // pointer width.
    if (!function || reinterpret_cast<uintptr_t>(function) == ~uintptr_t{0}) return AI_C_CodeCompiledEnd;
    // The nested run works on the same globals as its caller. They are saved here and restored
    // after it, so that the caller goes on with its own function, node and stack position.
    AI_Function* const saved_function = AI_gpst_CurrentFunction;
    uintptr_t* const saved_holder = AI_gpul_CurrentNodeHolder;
    const uint32_t saved_top = AI_gul_StackTop;
    const int32_t saved_level = AI_gi_StackLevel;
    const uint32_t frame = saved_function ? saved_function->ul_SizeLocalStack : 0;
    // The position of the run is kept in this local and not in a track, so each call begins at the
    // start of the function.
    uintptr_t word = AI_FunctionStartWord(function);
    const uintptr_t code = AI_RunFunction(function, &word, frame, 0);
    AI_gpst_CurrentFunction = saved_function;
    AI_gpul_CurrentNodeHolder = saved_holder;
    AI_gul_StackTop = saved_top;
    AI_gi_StackLevel = saved_level;
    // Only these four codes reach the caller. Any other result counts as a normal end, so a nested
    // function that finishes does not end the code that called it.
    switch (code) {
        case AI_C_CodeStop:
        case AI_C_CodeReload:
        case AI_C_CodeReturnTrack:
        case AI_C_CodeTrackChanged: return static_cast<int32_t>(code);
        default: return AI_C_CodeCompiledEnd;
    }
}

void AI_EvalFunc_AITrackSet_C(int32_t track, AI_Function* function) {
    AI_Instance* instance = AI_gpst_TargetInstance;
    AI_ResetTarget();
    GiveTrack(instance, track, function);
}

void AI_EvalFunc_AITrackClear_C(int32_t track) {
    AI_Instance* instance = AI_gpst_TargetInstance;
    AI_ResetTarget();
    ClearTrack(instance, track);
}

// Leaves AI_gpst_CurrentFunction alone and returns no code, so the code now running carries on;
// AITrackCurChangeNow_C is the variant that switches at once.
void AI_EvalFunc_AITrackCurChange_C(AI_Function* function) {
    GiveTrack(AI_gpst_CurrentInstance, AI_gi_CurrentTrack, function);
}

int32_t AI_EvalFunc_AITrackCurClear_C() {
    ClearTrack(AI_gpst_CurrentInstance, AI_gi_CurrentTrack);
    return 0;
}

int32_t AI_EvalFunc_AITrackCurChangeNow_C(AI_Function* function) {
    AI_Instance* instance = AI_gpst_CurrentInstance;
    // Asking for the function that is already running is not a restart: the caller is told to
    // carry on.
    if (!function || function == AI_gpst_CurrentFunction || !instance || !ValidTrack(AI_gi_CurrentTrack)) {
        return AI_C_CodeCompiledEnd;
    }
    // All three values are in place before the code is returned, so whoever acts on it finds the
    // new function and its start. Unlike GiveTrack, the word is rewritten even if the track
    // already holds this function, as it may after AITrackCurChange_C.
    AI_gpst_CurrentFunction = function;
    instance->apst_Tracks[AI_gi_CurrentTrack] = function;
    instance->aul_NodeWords[AI_gi_CurrentTrack] = AI_FunctionStartWord(function);
    return AI_C_CodeTrackChanged;
}

// Reads the running instance, not the target that AITrackIs_C uses. Null stands for an empty track
// as well as for a bad index.
AI_Function* AI_EvalFunc_AITrackGet_C(int32_t track) {
    AI_Instance* instance = AI_gpst_CurrentInstance;
    if (!instance || !ValidTrack(track)) return nullptr;
    return instance->apst_Tracks[track];
}

void AI_EvalFunc_AITrackDelaySet_C(float seconds) {
    AI_Instance* instance = AI_gpst_TargetInstance;
    AI_ResetTarget();
    // The instance is the target, but the track index is that of the running track.
    if (instance && ValidTrack(AI_gi_CurrentTrack)) instance->af_Delays[AI_gi_CurrentTrack] = seconds;
}

// ------------------------------------------------------------------ instances
int32_t AI_EvalFunc_AIFrameParity_C(const OBJ_tdst_GameObject* o) { return FrameSum(o) % 2u == 0 ? 1 : 0; }
// With the object at 0x1000 the phase is 1024: counter 6 gives 1030, a multiple of 5, so the
// answer is 1, while counter 7 gives 1031 and 0.
int32_t AI_EvalFunc_AIFrameSlot5_C(const OBJ_tdst_GameObject* o) { return FrameSum(o) % 5u == 0 ? 1 : 0; }
int32_t AI_EvalFunc_AIFrameSlot11_C(const OBJ_tdst_GameObject* o) { return FrameSum(o) % 11u == 0 ? 1 : 0; }

// Without an instance the answer is 0 even for a null model; a null model matches only an instance
// that has none.
int32_t AI_EvalFunc_AIModelIs_C(const OBJ_tdst_GameObject* o, const AI_Model* model) {
    const AI_Instance* instance = AI_pst_GetInstance(o);
    if (!instance) return 0;
    return instance->pst_Model == model ? 1 : 0;
}

void AI_EvalFunc_AISortPrioritySet_C(OBJ_tdst_GameObject* o, int32_t key) {
    // The key is cut to one byte, so 256 is stored as 0 and -1 as 255.
    if (o && o->pst_Extended) o->pst_Extended->uc_ScriptOrder = static_cast<uint8_t>(key);
}

// Only the pointer is stored, and a null object empties the slot.
void AI_EvalFunc_AIMainActorSet_C(OBJ_tdst_GameObject* o, int32_t n) {
    if (ValidActor(n)) AI_gpst_MainActors[n] = o;
}

OBJ_tdst_GameObject* AI_EvalFunc_AIMainActorGet_C(int32_t n) {
    return ValidActor(n) ? AI_gpst_MainActors[n] : nullptr;
}

// Hands back the index unchanged, even when it was refused.
int32_t AI_EvalFunc_AIMainActorClear_C(int32_t n) {
    if (ValidActor(n)) AI_gpst_MainActors[n] = nullptr;
    return n;
}

// Records that the function belongs to this event on the holder's instance, with run_as as its
// object. Duplicates are not looked for, so adding the same three values twice makes two entries
// and needs two removals.
void AI_EvalFunc_AIEventCallbackAdd_C(OBJ_tdst_GameObject* run_as, OBJ_tdst_GameObject* holder, int32_t event,
                                      AI_Function* function) {
    AI_Instance* instance = AI_pst_GetInstance(holder);
    if (!instance) return;
    AI_EventCallback* entry = nullptr;
    // A block left over with a count of 0 is released before its pointer is replaced.
    if (!instance->pst_Callbacks || instance->i_NbCallbacks <= 0) {
        OBJ_Free(instance->pst_Callbacks);
        instance->pst_Callbacks = OBJ_New<AI_EventCallback>();
        instance->i_NbCallbacks = 1;
        entry = instance->pst_Callbacks;
    } else {
        // An entry with a null function is free, so the first gap left by a removal is reused and
        // array order need not be the order of adding.
        for (int32_t i = 0; i < instance->i_NbCallbacks && !entry; ++i) {
            if (!instance->pst_Callbacks[i].pst_Function) entry = &instance->pst_Callbacks[i];
        }
        if (!entry) {
            // A failed growth throws before the array or the count change.
            const size_t n = static_cast<size_t>(instance->i_NbCallbacks) + 1;
            // The array may move when it grows, so the entry is taken from the new pointer, and
            // pointers into the old array are no longer valid. With two entries in use, n is 3 and
            // the new one has index 2.
            instance->pst_Callbacks =
                static_cast<AI_EventCallback*>(OBJ_p_Realloc(instance->pst_Callbacks, n * sizeof(AI_EventCallback)));
            instance->i_NbCallbacks += 1;
            entry = &instance->pst_Callbacks[n - 1];
        }
    }
    *entry = {function, event, run_as};
}

void AI_EvalFunc_AIEventCallbackRemove_C(OBJ_tdst_GameObject* run_as, OBJ_tdst_GameObject* holder, int32_t event,
                                         AI_Function* function) {
    AI_Instance* instance = AI_pst_GetInstance(holder);
    if (!instance || !instance->pst_Callbacks) return;
    for (int32_t i = 0; i < instance->i_NbCallbacks; ++i) {
        AI_EventCallback& cb = instance->pst_Callbacks[i];
        // Removed entries keep their event and object, so the null test stops a null function from
        // matching one of them.
        if (cb.pst_Function && cb.pst_Function == function && cb.i_Event == event && cb.pst_Object == run_as) {
            // Clearing the function only marks the entry as free. The array and its count stay as
            // they are, so other entries keep their index.
            cb.pst_Function = nullptr;
            return;
        }
    }
}

// ------------------------------------------------------------------ handlers
AI_Node* AI_EvalFunc_AIFrameParity(AI_Node* node) {
    AI_PushInt(AI_EvalFunc_AIFrameParity_C(TakeTarget()));
    return node + 1;
}

AI_Node* AI_EvalFunc_AIFrameSlot5(AI_Node* node) {
    AI_PushInt(AI_EvalFunc_AIFrameSlot5_C(TakeTarget()));
    return node + 1;
}

AI_Node* AI_EvalFunc_AIFrameSlot11(AI_Node* node) {
    AI_PushInt(AI_EvalFunc_AIFrameSlot11_C(TakeTarget()));
    return node + 1;
}

AI_Node* AI_EvalFunc_AITrackIs(AI_Node* node) {
    AI_Function* f = FunctionOfWord(TakeWord());
    const int32_t track = AI_TakeInt();
    AI_PushInt(AI_EvalFunc_AITrackIs_C(track, f));
    return node + 1;
}

AI_Node* AI_EvalFunc_AIExecute(AI_Node* node) {
    RefuseInsideFunction(84, "The function [AIExecute] cannot be use inside a function");
    const uint32_t word = TakeWord();
    const int32_t code = AI_EvalFunc_AIExecute_C(FunctionOfWord(word));
    // A code that has to be acted on goes back as a code node in place of the next node, which
    // leaves the rest of this node list unrun.
    if (code != AI_C_CodeCompiledEnd) return AI_CodeNode(static_cast<uintptr_t>(code));
    return node + 1;
}

AI_Node* AI_EvalFunc_AITrackSet(AI_Node* node) {
    AI_Function* f = FunctionOfWord(TakeWord());
    const int32_t track = AI_TakeInt();
    AI_EvalFunc_AITrackSet_C(track, f);
    return node + 1;
}

AI_Node* AI_EvalFunc_AITrackClear(AI_Node* node) {
    AI_EvalFunc_AITrackClear_C(AI_TakeInt());
    return node + 1;
}

AI_Node* AI_EvalFunc_AITrackCurChange(AI_Node* node) {
    AI_EvalFunc_AITrackCurChange_C(FunctionOfWord(TakeWord()));
    return node + 1;
}

AI_Node* AI_EvalFunc_AITrackCurClear(AI_Node* node) {
    AI_EvalFunc_AITrackCurClear_C();
    return node + 1;
}

AI_Node* AI_EvalFunc_AITrackCurChangeNow(AI_Node* node) {
    RefuseInsideFunction(338, "The function [AITrackCurChangeNow] cannot be use inside a function");
    const int32_t code = AI_EvalFunc_AITrackCurChangeNow_C(FunctionOfWord(TakeWord()));
    if (code != AI_C_CodeCompiledEnd) return AI_CodeNode(static_cast<uintptr_t>(code));
    return node + 1;
}

AI_Node* AI_EvalFunc_AITrackGet(AI_Node* node) {
    AI_PushWord(plat::ToEngineAddress(AI_EvalFunc_AITrackGet_C(AI_TakeInt())), AI_C_TypeIndex_Function);
    return node + 1;
}

AI_Node* AI_EvalFunc_AITrackCurGet(AI_Node* node) {
    AI_PushWord(plat::ToEngineAddress(AI_EvalFunc_AITrackGet_C(AI_gi_CurrentTrack)), AI_C_TypeIndex_Function);
    return node + 1;
}

AI_Node* AI_EvalFunc_AIModelIs(AI_Node* node) {
    const uint32_t model = TakeWord();
    const OBJ_tdst_GameObject* o = TakeTarget();
    const AI_Instance* instance = AI_pst_GetInstance(o);
    // Compares engine addresses, so the script's word never has to be turned into a model pointer.
    AI_PushInt(instance && plat::ToEngineAddress(instance->pst_Model) == model ? 1 : 0);
    return node + 1;
}

AI_Node* AI_EvalFunc_AISortPriorityGet(AI_Node* node) {
    const OBJ_tdst_GameObject* o = TakeTarget();
    // 0 is the answer without extended data, but it is also a valid key.
    AI_PushInt(o && o->pst_Extended ? o->pst_Extended->uc_ScriptOrder : 0);
    return node + 1;
}

AI_Node* AI_EvalFunc_AISortPrioritySet(AI_Node* node) {
    const int32_t key = AI_TakeInt();
    AI_EvalFunc_AISortPrioritySet_C(TakeTarget(), key);
    return node + 1;
}

AI_Node* AI_EvalFunc_AIMainActorSet(AI_Node* node) {
    const int32_t n = AI_TakeInt();
    AI_EvalFunc_AIMainActorSet_C(TakeTarget(), n);
    return node + 1;
}

AI_Node* AI_EvalFunc_AIMainActorGet(AI_Node* node) {
    PushObject(AI_EvalFunc_AIMainActorGet_C(AI_TakeInt()));
    return node + 1;
}

AI_Node* AI_EvalFunc_AIEventCallbackAdd(AI_Node* node) {
    AI_Function* f = FunctionOfWord(TakeWord());
    const int32_t event = AI_TakeInt();
    // Taken in its own statement because C++ does not fix the order in which call arguments are
    // evaluated, and values must leave the stack in order.
    OBJ_tdst_GameObject* holder = TakeObject();
    AI_EvalFunc_AIEventCallbackAdd_C(TakeTarget(), holder, event, f);
    return node + 1;
}

AI_Node* AI_EvalFunc_AIEventCallbackRemove(AI_Node* node) {
    AI_Function* f = FunctionOfWord(TakeWord());
    const int32_t event = AI_TakeInt();
    OBJ_tdst_GameObject* holder = TakeObject();
    AI_EvalFunc_AIEventCallbackRemove_C(TakeTarget(), holder, event, f);
    return node + 1;
}

AI_Node* AI_EvalFunc_AITrackCurIndexGet(AI_Node* node) {
    AI_PushInt(AI_gi_CurrentTrack);
    return node + 1;
}

AI_Node* AI_EvalFunc_AIMainActorClear(AI_Node* node) {
    AI_EvalFunc_AIMainActorClear_C(AI_TakeInt());
    return node + 1;
}

AI_Node* AI_EvalFunc_AIGlobalReinit(AI_Node* node) {
    AI_ReinitGlobalInstance();
    return node + 1;
}

AI_Node* AI_EvalFunc_AIReinit(AI_Node* node) {
    AI_Instance* instance = TakeTargetInstance();
    if (instance) AI_ReinitInstance(instance, 0);
    return node + 1;
}
