/*
 * Gives compiled script models their common ground: turning references and keys into addresses,
 * checking that a kept object still exists, and holding the engine's context globals while a
 * procedure works on another object. Most lookups pass through AI_MainActorResolve, which replaces
 * the short references 1 and 2 by a main actor's address before an address is used.
 * AI_pst_LiveObject then looks that address up in the loaded worlds, and AI_pst_KeptObject builds
 * on its answer. The state shared here is engine-wide (the context globals, the main actors and
 * the world table), so results hold only until a world is loaded or an object destroyed.
 */
#include "GameScripts/AIcompiled.h"

#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/Sdk/Sources/TABles/TABptr.h"

// Values are written by position, so values[i] belongs to refs[i] and both arrays need at least
// `count` entries. A count of 0 writes nothing. There is no check of the load counter here:
// AI_TrackRefresh and AI_ProcedureRefresh decide when the words are out of date and call this for
// the whole cache.
void AI_ResolveRefs(const AI_tdst_KeyRef* refs, uint32_t* values, int count) {
    for (int i = 0; i < count; ++i) values[i] = AI_ResolveKey(refs[i].i_Type, refs[i].ul_Key);
}

// Resolves at each call and keeps nothing, unlike the cached constants, so no load stamp has to be
// watched for it.
uint32_t AI_SoundEvent(uint32_t key) { return AI_ResolveKey(AI_REF_SoundEvent, key); }

// The test is made on the differences, without a tolerance: (1, 2, 3) against (1, 2, 3.5) gives dz
// = -0.5 and so 0. Two equal infinities also give 0, because their difference is a NaN.
int32_t AI_VecEqual(const MATH_tdst_Vector* a, const MATH_tdst_Vector* b) {
    const float dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
    return dx == 0.0f && dy == 0.0f && dz == 0.0f ? 1 : 0;
}

// The reference is one higher than the index: 1 reads AI_gpst_MainActors[0] and 2 reads [1]. The
// value 0 and real addresses pass through untouched. The main actor is read at each call, so a
// stored 1 or 2 follows a change of main actor where a stored address would not.
uint32_t AI_MainActorResolve(uint32_t reference) {
    if (reference == 1 || reference == 2) return plat::ToEngineAddress(AI_gpst_MainActors[reference - 1]);
    return reference;
}

// Needed beside AI_MainActorObject because a reference may name the global instance, which is an
// instance and not a game object.
AI_Instance* AI_MainActorInstanceResolve(uint32_t reference) {
    // This comparison comes before the object path: the address is that of an AI_Instance, and
    // treating it as a game object to ask for its instance would read the wrong structure.
    if (AI_gpst_GlobalInstance && reference == plat::ToEngineAddress(AI_gpst_GlobalInstance)) {
        return AI_gpst_GlobalInstance;
    }
    // 1, 2 and object addresses take this way: first the object, then that object's instance.
    return AI_pst_GetInstance(AI_MainActorObject(reference));
}

// Only converts the resolved address to a pointer; it does not look whether the object still
// exists. For a reference kept from an earlier frame, use AI_pst_LiveObject or AI_pst_KeptObject.
OBJ_tdst_GameObject* AI_MainActorObject(uint32_t reference) {
    return static_cast<OBJ_tdst_GameObject*>(plat::FromEngineAddress(AI_MainActorResolve(reference)));
}

// Proves that an object exists by finding its address in a world's object table, never by looking
// into the object. The cost is a search through the loaded worlds, so callers do better to keep
// the returned pointer for the work at hand than to ask again for each access.
OBJ_tdst_GameObject* AI_pst_LiveObject(uint32_t reference) {
    // Resolving comes first: an unresolved 1 or 2 would fall under the address limit below and be
    // refused.
    const uint32_t address = AI_MainActorResolve(reference);
    // Below the arena no block lives (and 0 is none).
    if (address < plat::kEngineAddressBase) return nullptr;
    // Only the address is compared: the block may have been freed or reused.
    void* wanted = plat::FromEngineAddress(address);
    // The table's used part runs from p_Table up to, but not including, p_NextElem.
    const TAB_tdst_PFTable& worlds = WOR_gst_WorldTable;
    // A table without storage has a null p_Table, and the test of `e` then ends the loop before
    // the first step.
    for (TAB_tdst_PFElem* e = worlds.p_Table; e && e < worlds.p_NextElem; ++e) {
        // A free slot's pointer does not lead to a world, so it has to be skipped before the cast
        // and the read of the world's object table.
        if (TAB_IsFreeSlot(e->p_Pointer)) continue;
        auto* w = static_cast<WOR_tdst_World*>(e->p_Pointer);
        // A match says that an object at this address is listed now. The address is the only
        // identity compared, so a new object listed at the same address is a match too.
        if (TAB_PFTableFind(&w->st_AllWorldObjects, wanted)) return static_cast<OBJ_tdst_GameObject*>(wanted);
    }
    // Reached when no loaded world lists the address, and also when no world is loaded at all.
    return nullptr;
}

// `variable` must not be null. A reference of 1 or 2 stays as it is in the variable while its
// actor is live; only the return value is the resolved object.
OBJ_tdst_GameObject* AI_pst_KeptObject(uint32_t* variable) {
    OBJ_tdst_GameObject* o = AI_pst_LiveObject(*variable);
    // Forgetting the address at once matters: if a later object were created at the same place,
    // the old reference would otherwise name it.
    if (!o) *variable = 0;
    return o;
}

// The initialisers copy the four globals before the body overwrites them, so the order of saving
// and setting must stay as it is. Contexts can be nested: each one saves what the one outside it
// had set, and as locals they are undone in the reverse order.
AI_ProcedureContext::AI_ProcedureContext(OBJ_tdst_GameObject* o)
    : pst_CurrentInstance(AI_gpst_CurrentInstance),
      pst_TargetInstance(AI_gpst_TargetInstance),
      pst_CurrentObject(AI_gpst_CurrentGameObject),
      pst_TargetObject(AI_gpst_TargetGameObject) {
    // Current and target are made the same, so script functions that work on either of them act on
    // `o` inside the procedure.
    AI_gpst_CurrentInstance = AI_gpst_TargetInstance = AI_pst_GetInstance(o);
    AI_gpst_CurrentGameObject = AI_gpst_TargetGameObject = o;
}

// Running in the destructor covers every return of the procedure. It puts back the saved pointers
// themselves and does not check whether the objects they name still exist.
AI_ProcedureContext::~AI_ProcedureContext() {
    AI_gpst_CurrentInstance = pst_CurrentInstance;
    AI_gpst_TargetInstance = pst_TargetInstance;
    AI_gpst_CurrentGameObject = pst_CurrentObject;
    AI_gpst_TargetGameObject = pst_TargetObject;
}

// The pointers are tested from left to right, so each is known to be set before the next one is
// read through it. The limit is inclusive: a block of 64 bytes passes for `bytes` 64 and fails for
// 65. To cover a variable, pass its offset plus its size.
bool AI_b_InstanceHasBlock(const AI_Instance* instance, uint32_t bytes) {
    return instance && instance->pc_VarsBuffer && instance->pst_Model && instance->pst_Model->pst_VarSet &&
           instance->pst_Model->pst_VarSet->ul_SizeBufferInit >= bytes;
}

// Messages come out newest first, so a loop over this function handles them in the reverse order
// of their arrival. When it returns false, `*out` is left as it was.
bool AI_TakeNewestMessage(OBJ_tdst_GameObject* o, AI_Message* out) {
    // The count is asked first so that the take below runs only when there is a message to point
    // to.
    if (AI_EvalFunc_MSGCount_C(o) == 0) return false;
    // The taken record stays in the box's slot: copy it before anything is sent.
    *out = *AI_EvalFunc_MSGTakeLast_C(o);
    return true;
}

// A plain function pointer shared by the whole program: whoever sets it has to put it back to null
// when done.
void (*AI_gpfn_DiagErrorWatch)(const char* text) = nullptr;

// Without a watcher the report is dropped. With one, it runs at once inside this call and receives
// the caller's own pointer, so it must copy the text to keep it.
void AI_DiagError(const char* text) {
    if (AI_gpfn_DiagErrorWatch) AI_gpfn_DiagErrorWatch(text);
}
// The parameters have no names because nothing is done with them; callers still evaluate their
// arguments.
void AI_DiagTrace(int32_t, const char*) {}
// Draws nothing and reads none of its pointers.
void AI_DiagDrawLine(const OBJ_tdst_GameObject*, const MATH_tdst_Vector*, const MATH_tdst_Vector*, uint32_t, float) {}
