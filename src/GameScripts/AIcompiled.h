#pragma once
// What every compiled script model shares: the reference caches that follow
// world loads, the main-actor resolution of object references, exact vector
// equality, the saved context of a procedure and the empty diagnostic hooks.
//
// A track function runs with the context AI_RunInstance set and returns its
// code (1000 at its end, 0 with a resume label in the node word after
// setting the track's delay, the code of a nested run, 3 after a reload
// request). A procedure takes the object it works on first, saves the four
// context globals (AI_ProcedureContext), refreshes its cache and restores
// the globals on every way out. Main thread only.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"

struct OBJ_tdst_GameObject;

// Reference types of cached key constants (AI_ResolveKey's type numbers).
enum : int32_t {
    AI_REF_Function = 39,
    AI_REF_GameObject = 40,
    AI_REF_Model = 42,
    AI_REF_SoundEvent = 47,
};

// One cached key constant of a compiled function.
struct AI_tdst_KeyRef {
    int32_t i_Type;
    uint32_t ul_Key;
};

// A function's cache: its constants and their resolved words.
template <int N>
struct AI_tdst_RefCache {
    const AI_tdst_KeyRef* pst_Refs;
    uint32_t aul_Values[N];
};

// Resolves every constant into its value word.
void AI_ResolveRefs(const AI_tdst_KeyRef* refs, uint32_t* values, int count);

// Track function: refreshes when the running function's stamp differs from
// WOR_gul_LoadCounter (the stamp is written first).
template <int N>
void AI_TrackRefresh(AI_tdst_RefCache<N>& cache) {
    AI_Function* f = AI_gpst_CurrentFunction;
    if (!f || f->ul_LoadStamp == WOR_gul_LoadCounter) return;
    f->ul_LoadStamp = WOR_gul_LoadCounter;
    AI_ResolveRefs(cache.pst_Refs, cache.aul_Values, N);
}

// Procedure: its own stamp starts at -1; the stamp is written after.
template <int N>
void AI_ProcedureRefresh(AI_tdst_RefCache<N>& cache, uint32_t& stamp) {
    if (stamp == WOR_gul_LoadCounter) return;
    AI_ResolveRefs(cache.pst_Refs, cache.aul_Values, N);
    stamp = WOR_gul_LoadCounter;
}

// The loaded sound event a compiled constant names by its key: the sound
// calls take the event, as script constants hand it after their load; an
// event that is not loaded keeps its key (and plays nothing).
uint32_t AI_SoundEvent(uint32_t key);

// Exact equality of the components (-0 equals +0, a NaN never equals).
int32_t AI_VecEqual(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b);
// Object reference 1 gives main actor 0's address, 2 main actor 1's; any
// other value is returned unchanged.
uint32_t AI_MainActorResolve(uint32_t reference);
// The global instance's own address gives the global instance; 1 and 2 the
// main actors' instances; any other value is an object's address.
AI_Instance* AI_MainActorInstanceResolve(uint32_t reference);
// The object an object reference names after resolution (null for none).
OBJ_tdst_GameObject* AI_MainActorObject(uint32_t reference);

// An object reference kept across frames (a held object, a target, a hit
// list entry) may name an object that has gone since: destroyed, or its
// world unloaded. The object it names when that object is still in the
// object table of a loaded world, else null; 0 gives null, 1 and 2 the main
// actors (when loaded). Nothing at the address is read before the answer,
// so compiled code asks this before it touches a kept reference.
OBJ_tdst_GameObject* AI_pst_LiveObject(uint32_t reference);
// The same for a variable that keeps the reference: a reference whose
// object has gone is cleared to 0 in the variable.
OBJ_tdst_GameObject* AI_pst_KeptObject(uint32_t* variable);

// Saves the four context globals, points them at the object and its
// instance, and restores them when it goes out of scope.
class AI_ProcedureContext {
public:
    explicit AI_ProcedureContext(OBJ_tdst_GameObject* o);
    ~AI_ProcedureContext();
    AI_ProcedureContext(const AI_ProcedureContext&) = delete;
    AI_ProcedureContext& operator=(const AI_ProcedureContext&) = delete;

private:
    AI_Instance* pst_CurrentInstance;
    AI_Instance* pst_TargetInstance;
    OBJ_tdst_GameObject* pst_CurrentObject;
    OBJ_tdst_GameObject* pst_TargetObject;
};

// True when the instance has a live variable block of at least `bytes`:
// a model's procedure asked about an object of another model must not read
// or write at its own offsets past that object's block.
bool AI_b_InstanceHasBlock(const AI_Instance* instance, uint32_t bytes);

// Copies the message the box's newest slot holds and takes it out of the
// box; false when the box is empty. Compiled message loops drain with it.
bool AI_TakeNewestMessage(OBJ_tdst_GameObject* o, AI_Message* out);

// Diagnostic hooks: compiled code reports errors, trace markers and debug
// drawings through them; they do nothing.
void AI_DiagError(const char* text);
// Tests may watch the error reports: while set, AI_DiagError hands each text
// to it. Null (the default) for none; the game never sets it.
extern void (*AI_gpfn_DiagErrorWatch)(const char* text);
void AI_DiagTrace(int32_t code, const char* text);
void AI_DiagDrawLine(const OBJ_tdst_GameObject* o, const MATH_tdst_Vector* start, const MATH_tdst_Vector* vector,
                     uint32_t colour, float size);
