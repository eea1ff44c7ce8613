/*
 * Runs script functions as lists of nodes: a node's category picks the handler that does its work
 * and returns the next node, or a code that stops the walk. Values travel on one stack of
 * fixed-size slots with a parallel array of types. AI_MainCall visits a world's objects, fathers
 * first, and AI_RunInstance runs the tracks of each, whose node words say where to start. Events
 * can run nested inside a script and put the shared context back afterwards. AI_InitTables must
 * have filled the id map before ids are looked up.
 */
#include "Libraries/AIinterp/Sources/AIengine.h"

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Libraries/AIinterp/Sources/AIfactory.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_msg.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_region.h"
#include "Libraries/AIinterp/Sources/Functions/AIfunctions_text.h"
#include "Libraries/AIinterp/Sources/Events/EVEplay.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/TABles/TABptr.h"
#include "PCShell/PClog.h"
#include "PCShell/PCtimer.h"

#define AI_C_SrcEngine "Libraries\\AIinterp\\Sources\\AIengine"

// ------------------------------------------------------------------ stacks and context
alignas(16) uint8_t AI_gac_ValueStack[AI_C_ValueSlots * AI_C_SlotSize];
// Entry i describes slot i of the value stack: its type and an address, which is the slot itself
// for a plain value and the variable for a reference.
AI_tdst_StackEntry AI_gast_StackTypes[AI_C_ValueSlots];
// Byte offset of the first free slot. It equals AI_gi_StackLevel * AI_C_SlotSize, so the two must
// change together.
uint32_t AI_gul_StackTop = 0;
int32_t AI_gi_StackLevel = 0;

alignas(16) uint8_t AI_gac_ParamStack[AI_C_ParamBytes];
AI_tdst_StackEntry AI_gast_ParamTypes[AI_C_ParamEntries];
uint32_t AI_gul_ParamTop = 0;
int32_t AI_gi_ParamLevel = 0;

AI_tdst_CallFrame AI_gast_CallFrames[AI_C_CallFrames];
int32_t AI_gi_CallFrameLevel = 0;

alignas(16) uint8_t AI_gac_LocalStack[AI_C_LocalStackSize];
uint32_t AI_gul_LocalFrame = 0;

AI_Instance* AI_gpst_GlobalInstance = nullptr;
AI_Instance* AI_gpst_CurrentInstance = nullptr;
AI_Instance* AI_gpst_TargetInstance = nullptr;
OBJ_tdst_GameObject* AI_gpst_CurrentGameObject = nullptr;
OBJ_tdst_GameObject* AI_gpst_TargetGameObject = nullptr;
AI_Function* AI_gpst_CurrentFunction = nullptr;
// Address of the word the running function was started from, such as a track's entry in
// aul_NodeWords. AI_RunFunction reads that word but does not write it.
uintptr_t* AI_gpul_CurrentNodeHolder = nullptr;
int32_t AI_gi_CurrentTrack = 0;
uint8_t AI_guc_FrameCounter = 0;

// Steps the walk may still take while AI_gb_NodeBudgetOn is set; at 0 the walk stops, which ends
// even an endless script loop.
uint64_t AI_gull_NodeBudget = 0;
uint32_t AI_gb_NodeBudgetOn = 0;

namespace {

AI_tdpfnv_Failure g_failure_handler = nullptr;

// What the loader registered for a record, so that its key can be named.
uint32_t KeyOf(const void* record) {
    if (!record) return 0;
    return LOA_GetKeyFromAddress(plat::ToEngineAddress(record));
}

}  // namespace

void AI_SetRunFailureHandler(AI_tdpfnv_Failure handler) { g_failure_handler = handler; }

void AI_RunFail(const char* file, int line, const char* expression, const char* message, const char* detail) {
    // The handler hears of the failure first. If it returns, ERR_AssertFailed still follows, so a
    // handler that wants to avoid that has to leave another way, such as by throwing.
    if (g_failure_handler) g_failure_handler(file, line, expression, message, detail);
    ERR_AssertFailed(0, file, line, expression, message, detail, 1);
}

void AI_BadAddress(int line, const char* what) {
    char detail[96];
    std::snprintf(detail, sizeof detail, "function %08X", static_cast<unsigned>(KeyOf(AI_gpst_CurrentFunction)));
    AI_RunFail(AI_C_SrcEngine, line, what, "AI Engine Error: address outside its storage", detail);
}

// ------------------------------------------------------------------ id map
int AI_IdToIndex(int32_t id) {
    // An id outside the map gives -1. An id inside it that no table claims gives 0, because the
    // map is cleared to zeros, so 0 alone does not prove that an id is known.
    if (id < 0 || id >= AI_C_NumIds) return -1;
    return AI_gaw_IdToIndex[id];
}

void AI_InitTables() {
    std::memset(AI_gaw_IdToIndex, 0, sizeof AI_gaw_IdToIndex);
    // All tables share this map, but each stored index counts within its own table. The first
    // entries of two tables both map to 0, so a caller must know which table an id belongs to.
    const auto store = [](const AI_tdst_NodeEntry* table, int count) {
        for (int i = 0; i < count; ++i) AI_gaw_IdToIndex[table[i].ul_Id] = static_cast<int16_t>(i);
    };
    store(AI_gast_Categories, AI_C_NbCategories);
    for (int i = 0; i < AI_C_NumTypes; ++i) AI_gaw_IdToIndex[AI_w_TypeNumber(i)] = static_cast<int16_t>(i);
    store(AI_gast_Keywords, AI_C_NbKeywords);
    store(AI_gast_Functions, AI_C_NbFunctions);
    store(AI_gast_Fields, AI_C_NbFields);
}

// ------------------------------------------------------------------ values
int32_t AI_RoundToInt(float f) {
    // The interpreter rounds to nearest, halves to even, whatever mode the
    // process is in; values outside the integer range keep the processor's
    // answer instead of being undefined.
    const double d = std::nearbyint(static_cast<double>(f));
    // Written as a negated range test so that NaN, which fails both comparisons, ends up here too.
    // 3e9 also gives INT32_MIN.
    if (!(d >= -2147483648.0 && d < 2147483648.0)) return INT32_MIN;
    return static_cast<int32_t>(d);
}

uint32_t AI_TypeSize(int type_index) {
    if (type_index < 0 || type_index >= AI_C_NumTypes) AI_BadAddress(__LINE__, "type index");
    return AI_ul_TypeSize(type_index);
}

void AI_CopyValue(int type_index, const void* source, void* destination) {
    if (type_index < 0 || type_index >= AI_C_NumTypes) AI_BadAddress(__LINE__, "type index");
    // Each type copies through its own handler, which may change the value on the way, so this is
    // not interchangeable with a memcpy.
    AI_gast_Types[type_index].pfn_Copy(source, destination);
}

namespace {

// Returns the next free slot without claiming it. Pushed claims it once the value is in place.
uint8_t* PushSlot() {
    if (AI_gi_StackLevel >= AI_C_ValueSlots) {
        AI_RunFail(AI_C_SrcEngine, __LINE__, "AI_gi_StackLevel < 759", "AI Engine Error: the value stack is full");
    }
    return AI_gac_ValueStack + AI_gul_StackTop;
}

void Pushed(int type_index, void* address) {
    // Written at the old level, before the counters move past the slot.
    AI_gast_StackTypes[AI_gi_StackLevel] = {static_cast<int16_t>(type_index), address};
    AI_gul_StackTop += AI_C_SlotSize;
    AI_gi_StackLevel += 1;
}

}  // namespace

void AI_PushValue(const void* value, int type_index) {
    uint8_t* slot = PushSlot();
    AI_CopyValue(type_index, value, slot);
    Pushed(type_index, slot);
}

// The slot gets a copy of the present value, while the entry keeps the variable's own address and
// so still leads to the original storage.
void AI_PushReference(int type_index, void* address) {
    uint8_t* slot = PushSlot();
    AI_CopyValue(type_index, address, slot);
    Pushed(type_index, address);
}

void AI_PushWord(uint32_t word, int type_index) {
    // Copy handlers of wider types read past the word: give them a whole slot.
    alignas(16) uint8_t tmp[AI_C_SlotSize] = {};
    std::memcpy(tmp, &word, sizeof word);
    AI_PushValue(tmp, type_index);
}

void AI_PushInt(int32_t value) { AI_PushWord(static_cast<uint32_t>(value), AI_C_TypeIndex_Int); }
void AI_PushBool(int32_t value) { AI_PushWord(static_cast<uint32_t>(value), AI_C_TypeIndex_Bool); }
void AI_PushFloat(float value) {
    uint32_t w;
    std::memcpy(&w, &value, sizeof w);
    AI_PushWord(w, AI_C_TypeIndex_Float);
}
void AI_PushVector(const float* xyz) {
    alignas(16) uint8_t tmp[AI_C_SlotSize] = {};
    std::memcpy(tmp, xyz, 12);
    AI_PushValue(tmp, AI_C_TypeIndex_Vector);
}

namespace {

// Bytes from p to the end of the block, or 0 when p is outside it. In a block of 16 bytes, base +
// 12 leaves 4 and base + 16 leaves 0.
uint64_t RoomIn(const void* p, const void* base, uint64_t size) {
    const uintptr_t b = reinterpret_cast<uintptr_t>(base), q = reinterpret_cast<uintptr_t>(p);
    if (!b || q < b || q - b >= size) return 0;
    return size - (q - b);
}

uint64_t RoomInVariables(const void* p, const AI_Instance* instance) {
    if (!instance || !instance->pst_Model || !instance->pst_Model->pst_VarSet) return 0;
    return RoomIn(p, instance->pc_VarsBuffer, instance->pst_Model->pst_VarSet->ul_SizeBufferInit);
}

}  // namespace

// Tells how many bytes can be accessed at p by trying the storages in turn: the three stacks, the
// variables of the current, target and global instances, then those of the objects in the current
// object's world. The scan over objects comes last because it costs the most. 0 means that p is in
// none of them.
uint64_t AI_RoomAt(const void* p) {
    if (!p) return 0;
    if (uint64_t n = RoomIn(p, AI_gac_ValueStack, sizeof AI_gac_ValueStack)) return n;
    if (uint64_t n = RoomIn(p, AI_gac_ParamStack, sizeof AI_gac_ParamStack)) return n;
    if (uint64_t n = RoomIn(p, AI_gac_LocalStack, sizeof AI_gac_LocalStack)) return n;
    for (const AI_Instance* i : {AI_gpst_CurrentInstance, AI_gpst_TargetInstance, AI_gpst_GlobalInstance}) {
        if (uint64_t n = RoomInVariables(p, i)) return n;
    }
    const OBJ_tdst_GameObject* current = AI_gpst_CurrentGameObject;
    const WOR_tdst_World* w = current ? current->pst_World : nullptr;
    const TAB_tdst_PFTable* t = w ? &w->ast_FlagTables[WOR_Table_AI] : nullptr;
    // Without a current object, world or table, e starts as null and the loop does not run.
    for (const TAB_tdst_PFElem* e = t ? t->p_Table : nullptr; e && e < t->p_NextElem; ++e) {
        if (!e->p_Pointer || TAB_IsFreeSlot(e->p_Pointer)) continue;
        const auto* o = static_cast<const OBJ_tdst_GameObject*>(e->p_Pointer);
        if (uint64_t n = RoomInVariables(p, AI_pst_GetInstance(o))) return n;
    }
    return 0;
}

AI_tdst_StackEntry AI_TakeEntry() {
    if (AI_gi_StackLevel <= 0) {
        AI_RunFail(AI_C_SrcEngine, __LINE__, "AI_gi_StackLevel > 0", "AI Engine Error: the value stack is empty");
    }
    // Lowers the counters but leaves the slot's bytes alone. The AI_Take functions read them at
    // AI_gul_StackTop right afterwards, before another push can overwrite them.
    AI_gi_StackLevel -= 1;
    AI_gul_StackTop -= AI_C_SlotSize;
    return AI_gast_StackTypes[AI_gi_StackLevel];
}

AI_tdst_StackEntry* AI_StackEntry(int n) {
    if (n < 0 || n >= AI_gi_StackLevel) {
        AI_RunFail(AI_C_SrcEngine, __LINE__, "AI_gi_StackLevel > n", "AI Engine Error: the value stack is empty");
    }
    // n counts down from the top: with three values on the stack, 0 gives entry 2 and 2 gives
    // entry 0.
    return &AI_gast_StackTypes[AI_gi_StackLevel - 1 - n];
}

void* AI_TopSlot() {
    if (AI_gi_StackLevel <= 0) {
        AI_RunFail(AI_C_SrcEngine, __LINE__, "AI_gi_StackLevel > 0", "AI Engine Error: the value stack is empty");
    }
    return AI_gac_ValueStack + AI_gul_StackTop - AI_C_SlotSize;
}

void AI_Drop(int n) {
    for (int i = 0; i < n; ++i) AI_TakeEntry();
}

int32_t AI_TakeInt() {
    AI_TakeEntry();
    const uint8_t* slot = AI_gac_ValueStack + AI_gul_StackTop;
    const int16_t type = AI_gast_StackTypes[AI_gi_StackLevel].w_Type;
    // A float is rounded; every other type hands over the first four bytes of its slot as they
    // are.
    if (type == AI_C_TypeIndex_Float) {
        float f;
        std::memcpy(&f, slot, sizeof f);
        return AI_RoundToInt(f);
    }
    int32_t v;
    std::memcpy(&v, slot, sizeof v);
    return v;
}

float AI_TakeFloat() {
    AI_TakeEntry();
    const uint8_t* slot = AI_gac_ValueStack + AI_gul_StackTop;
    const int16_t type = AI_gast_StackTypes[AI_gi_StackLevel].w_Type;
    // Converts by value for the Int type alone; for other types the slot's first four bytes are
    // taken as the bits of a float.
    if (type == AI_C_TypeIndex_Int) {
        int32_t v;
        std::memcpy(&v, slot, sizeof v);
        return static_cast<float>(v);
    }
    float f;
    std::memcpy(&f, slot, sizeof f);
    return f;
}

const char* AI_TakeString() {
    const AI_tdst_StackEntry e = AI_TakeEntry();
    const uint8_t* slot = AI_gac_ValueStack + AI_gul_StackTop;
    // A String slot holds the engine address of the characters. Any other type is read as a pair
    // of words that AI_TEXTGet turns into text.
    if (e.w_Type == AI_C_TypeIndex_String) {
        uint32_t a;
        std::memcpy(&a, slot, sizeof a);
        return static_cast<const char*>(plat::FromEngineAddress(a));
    }
    uint32_t ref[2];
    std::memcpy(ref, slot, sizeof ref);
    return AI_TEXTGet(ref[0], ref[1]);
}

// ------------------------------------------------------------------ objects
AI_Instance* AI_pst_GetInstance(const OBJ_tdst_GameObject* o) {
    if (!o || !o->pst_Extended) return nullptr;
    return o->pst_Extended->pst_Ai;
}

OBJ_tdst_GameObject* AI_pst_ObjectFromValue(uint32_t value) {
    uint32_t resolved;
    // The type's copy handler may change the word, so the address is taken from its output and not
    // from value.
    AI_gast_Types[AI_C_TypeIndex_GameObject].pfn_Copy(&value, &resolved);
    return static_cast<OBJ_tdst_GameObject*>(plat::FromEngineAddress(resolved));
}

// ------------------------------------------------------------------ walking
namespace {

inline AI_Node* Dispatch(AI_Node* p) {
    const uint8_t category = p->uc_Category;
    // The category indexes the handler table, so it is checked before the call.
    if (category >= AI_C_NbCategories) AI_BadAddress(__LINE__, "node category");
    return AI_gast_Categories[category].pfn_Handler(p);
}

// The budget that the fuzz target sets; false when the walk must stop.
inline bool Spend() {
    if (!AI_gb_NodeBudgetOn) return true;
    if (AI_gull_NodeBudget == 0) return false;
    --AI_gull_NodeBudget;
    return true;
}

// The node after the end of the definition that starts at p; the end node
// of the list when the definition has no end (resolution refuses that).
AI_Node* SkipDefinition(AI_Node* p) {
    // Definitions do not nest here: the first end node met closes the one that was opened.
    for (++p; p->uc_Category != AI_C_CatDefinitionEnd; ++p) {
        if (AI_IsEnd(p)) return p;
    }
    return p + 1;
}

}  // namespace

// Walks part of a function and returns the node of end_category without running it. The end of the
// list or a code stops the walk as well, so the caller has to check which of the three it got.
AI_Node* AI_WalkUntil(AI_Node* p, uint8_t end_category) {
    while (!AI_IsCode(p) && p->uc_Category != end_category && !AI_IsEnd(p)) {
        if (!Spend()) return AI_CodeNode(AI_C_CodeHold);
        if (p->uc_Category == AI_C_CatDefinition) {
            p = SkipDefinition(p);
            continue;
        }
        p = Dispatch(p);
    }
    return p;
}

// Walks from the node in *node_holder to the end of the list or to a code, and returns that node
// or code as a word. A function with native code is called instead, and its result is returned.
// frame and stack_top place this run above the locals and values of its caller; stack_top must be
// a multiple of AI_C_SlotSize for the level to match.
uintptr_t AI_RunFunction(AI_Function* function, uintptr_t* node_holder, uint32_t frame, uint32_t stack_top) {
    AI_gul_LocalFrame = 0;
    AI_gul_ParamTop = 0;
    AI_gi_ParamLevel = 0;
    AI_gul_SizeLocalStack = 0;
    AI_gpul_CurrentNodeHolder = node_holder;
    AI_gpst_CurrentFunction = function;
    if (function->pfn_NativeCode) return static_cast<uintptr_t>(static_cast<uint32_t>(function->pfn_NativeCode()));

    AI_gul_LocalFrame = frame;
    AI_gul_StackTop = stack_top;
    AI_gi_StackLevel = static_cast<int32_t>(stack_top / AI_C_SlotSize);
    AI_Node* p = reinterpret_cast<AI_Node*>(*node_holder);
    // The word can hold a code instead of a node; then nothing is walked and the code itself is
    // returned.
    if (!AI_IsCode(p)) {
        while (!AI_IsEnd(p)) {
            if (!Spend()) {
                p = AI_CodeNode(AI_C_CodeHold);
                break;
            }
            // Set again for every node, because a handler that runs another function leaves that
            // function's holder here.
            AI_gpul_CurrentNodeHolder = node_holder;
            if (p->uc_Category == AI_C_CatDefinition) {
                p = SkipDefinition(p);
            } else {
                p = Dispatch(p);
            }
            if (AI_IsCode(p)) break;
        }
    }
    // Discards whatever the nodes left on the value stack, also when a code broke off the walk in
    // mid-expression.
    AI_gul_StackTop = stack_top;
    AI_gi_StackLevel = static_cast<int32_t>(stack_top / AI_C_SlotSize);
    AI_gul_LocalFrame -= frame;
    return reinterpret_cast<uintptr_t>(p);
}

namespace {

void ResetNodeWord(AI_Instance* instance, int track) {
    // Read from the instance again, so after a track change the word points into the new function
    // and not the one that just ran. An empty track keeps its word.
    AI_Function* f = instance->apst_Tracks[track];
    if (!f) return;
    instance->aul_NodeWords[track] =
        f->pfn_NativeCode ? AI_C_NodeWord_Native : reinterpret_cast<uintptr_t>(f->pst_Nodes);
}

// Done before every track, so nothing that a suspended track left on the stacks reaches the next
// one; only its node word survives.
void ResetStacks() {
    AI_gul_LocalFrame = 0;
    AI_gul_StackTop = 0;
    AI_gi_StackLevel = 0;
    AI_gul_ParamTop = 0;
    AI_gi_ParamLevel = 0;
    AI_gul_SizeLocalStack = 0;
    AI_gi_FunctionStackLevel = 0;
    AI_gi_CallFrameLevel = 0;
}

}  // namespace

// Runs the tracks in index order. It returns 0 for a reload alone, which makes AI_MainCall leave
// the remaining objects; hold and stop return 1 and end just this instance.
int AI_RunInstance(AI_Instance* instance) {
    if (!instance || !instance->pst_Model) return 1;
    AI_gpst_CurrentInstance = instance;
    AI_gpst_TargetInstance = instance;
    for (int t = 0; t < AI_C_MaxTracks; ++t) {
        // Goes round again for AI_C_CodeTrackChanged only, so a new function starts in the same
        // frame, unless the track now has a delay.
        for (;;) {
            ResetStacks();
            AI_gi_CurrentTrack = t;
            float& delay = instance->af_Delays[t];
            // With a frame time of 0.04, a delay of 0.05 falls to about 0.01 and the track waits.
            // In the next frame it is clamped to 0 and the track runs at once.
            if (delay > 0.0f) {
                delay -= TIM_gf_FrameTime;
                if (delay < 0.0f) delay = 0.0f;
            }
            if (delay > 0.0f) break;
            AI_Function* f = instance->apst_Tracks[t];
            if (!f) break;
            const uintptr_t code = AI_RunFunction(f, &instance->aul_NodeWords[t], 0, 0);
            // The order of these tests decides what becomes of the node word. Hold returns before
            // the reset, so the word stays as it is and the later tracks are skipped. Suspend
            // keeps the word too but goes on to the next track. Stop, reload, a track change and a
            // normal end all rewind it, so a finished track starts over in the next frame.
            if (code == AI_C_CodeHold) return 1;
            if (code != AI_C_CodeSuspend) ResetNodeWord(instance, t);
            if (code == AI_C_CodeStop) return 1;
            if (code == AI_C_CodeReload) return 0;
            if (code == AI_C_CodeTrackChanged) continue;
            break;
        }
    }
    return 1;
}

// Gives each eligible object in the world's AI table its turn. An object is marked with the
// counter's value before its instance runs, and the test against that same value passes over it
// for the rest of the call. The counter advances on return, even for an empty table, which makes
// the old marks stale.
uint32_t AI_MainCall(WOR_tdst_World* world) {
    AI_guc_FrameCounter = static_cast<uint8_t>(AI_guc_FrameCounter + 1);
    EVE_ClearTrackContext();
    AI_ProcessTimedMessages();

    TAB_tdst_PFTable* table = &world->ast_FlagTables[WOR_Table_AI];
    uint32_t& counter = world->aul_ControlMasks[0];
    if (!table->p_Table || table->p_NextElem == table->p_Table) return ++counter;

    // Kept in a local so that all marks and tests of this pass use one value.
    const uint32_t c = counter;
    // The bounds are read again on each turn because a script can change the table while it is
    // walked.
    for (ptrdiff_t i = 0; table->p_Table && i < table->p_NextElem - table->p_Table; ++i) {
        void* entry = table->p_Table[i].p_Pointer;
        if (!entry || TAB_IsFreeSlot(entry)) continue;
        OBJ_tdst_GameObject* o = static_cast<OBJ_tdst_GameObject*>(entry);
        if (!(o->ul_StatusFlags & OBJ_C_StatusFlag_Live)) continue;
        if (OBJ_TestControlBits(o, c, 0x20)) continue;
        if (o->pst_Extended && (o->pst_Extended->uw_CustomFlags & 0x0004) && o->uc_LOD == 0) continue;

        // Fathers first. A father met twice on one climb closes a cycle: the
        // climb stops there and that object runs without waiting.
        OBJ_tdst_GameObject* const start = o;
        bool moved = false;
        for (;;) {
            OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(o);
            OBJ_tdst_GameObject* father = link ? link->pst_Father : nullptr;
            if (!father || OBJ_TestControlBits(father, c, 0x20)) break;
            bool seen = false;
            // Looks for the father on the path climbed so far, from start up to o. The links on
            // that path were found non-null on the way up, so they can be followed without a test.
            for (OBJ_tdst_GameObject* q = start;; q = OBJ_pst_GetLink(q)->pst_Father) {
                if (q == father) seen = true;
                if (seen || q == o) break;
            }
            if (seen) break;
            o = father;
            moved = true;
        }
        // Stays on this entry, since an ancestor takes the turn. With C below B below A, three
        // turns at C's index run A, then B, then C.
        if (moved) i -= 1;

        // Must come before the skips below. An ancestor without an instance or one that is
        // deactivated would otherwise stay unmarked, its child would climb to it on every turn,
        // and the index would not move on.
        OBJ_SetControlBits(o, c, 0x20);
        AI_Instance* instance = AI_pst_GetInstance(o);
        if (!instance) continue;
        // Comes before the test for deactivated objects, so those get a region too although their
        // scripts do not run.
        if (!(o->ul_StatusFlags & (OBJ_C_StatusFlag_Hidden | 0x10000)) &&
            (o->ul_IdentityFlags & (OBJ_C_IdentityFlag_Visual | OBJ_C_IdentityFlag_Anims))) {
            AI_RegionAssign(o);
        }
        AI_gpst_CurrentGameObject = o;
        AI_gpst_TargetGameObject = o;
        if (o->ul_StatusFlags & OBJ_C_StatusFlag_Deactivated) continue;
        if (!AI_RunInstance(instance)) break;
    }
    return ++counter;
}

// Runs a list outside any track: the stacks and context are used as they stand, and the code that
// ends the walk is dropped.
void AI_RunNodeList(AI_Node* p) {
    // Steps over the first two nodes when the first has value 0 and the second is the keyword with
    // id 2054. The range tests on w_Param must precede its use as an index.
    if (!AI_IsEnd(p) && p->l_Value == 0 && p[1].uc_Category == AI_C_CatKeyword && p[1].w_Param >= 0 &&
        p[1].w_Param < AI_C_NbKeywords && AI_gast_Keywords[p[1].w_Param].ul_Id == 2054) {
        p += 2;
    }
    while (!AI_IsCode(p) && !AI_IsEnd(p)) {
        if (!Spend()) return;
        p = p->uc_Category == AI_C_CatDefinition ? SkipDefinition(p) : Dispatch(p);
    }
}

// ------------------------------------------------------------------ events
namespace {

// Object and instance are switched together, so that variables are looked up in the instance of
// the object being run.
void SetPairs(OBJ_tdst_GameObject* o, AI_Instance* instance) {
    AI_gpst_CurrentGameObject = AI_gpst_TargetGameObject = o;
    AI_gpst_CurrentInstance = AI_gpst_TargetInstance = instance;
}

}  // namespace

// Runs the model's own function for the event, then the matching callbacks in list order. The
// result is 1 once the event passes the filters, even when no function is registered for that
// event number; 0 means that the object has no event functions at all or that the event was
// filtered out.
int AI_RunEventCallbacks(OBJ_tdst_GameObject* o, int event) {
    AI_Instance* instance = AI_pst_GetInstance(o);
    if (!instance || !instance->pst_Model) return 0;
    AI_VarSet* set = instance->pst_Model->pst_VarSet;
    const bool has_events = set && set->i_NbEventFunctions > 0 && set->ppst_EventFunctions;
    if (!has_events && instance->i_NbCallbacks <= 0) return 0;

    if (o->ul_StatusFlags & OBJ_C_StatusFlag_Deactivated) {
        // A deactivated object still takes event 8, and event 6 while bit 0x01 is set.
        const bool pass = (event == 6 && (o->uc_ExtraFlags & 0x01)) || event == 8;
        if (!pass) return 0;
    } else if (event == 4 || event == 5) {
        // Once bit 0x01 is set, events 4 and 5 are both dropped until something clears it.
        if (o->uc_ExtraFlags & 0x01) return 0;
        if (event == 4) {
            o->uc_ExtraFlags |= 0x01;
        } else {
            // Event 5 leaves the bit clear in three cases: the model has a function for event 4,
            // there are no callbacks, or a callback for 4 comes before any for 5. Callbacks in the
            // order 4, 5 keep it clear; in the order 5, 4 they set it.
            bool keep_clear = has_events && set->i_NbEventFunctions > 4 && set->ppst_EventFunctions[4];
            if (!keep_clear) {
                if (instance->i_NbCallbacks <= 0) {
                    keep_clear = true;
                } else {
                    for (int i = 0; i < instance->i_NbCallbacks; ++i) {
                        const AI_EventCallback& cb = instance->pst_Callbacks[i];
                        if (!cb.pst_Function) continue;
                        if (cb.i_Event == 4) {
                            keep_clear = true;
                            break;
                        }
                        if (cb.i_Event == 5) break;
                    }
                }
            }
            if (!keep_clear) o->uc_ExtraFlags |= 0x01;
        }
    }

    // An event can be raised in the middle of a script, which must find its own function, node
    // holder and stack position again afterwards.
    OBJ_tdst_GameObject* const saved_object = AI_gpst_CurrentGameObject;
    AI_Instance* const saved_instance = AI_gpst_CurrentInstance;
    AI_Function* const saved_function = AI_gpst_CurrentFunction;
    uintptr_t* const saved_holder = AI_gpul_CurrentNodeHolder;
    const uint32_t saved_top = AI_gul_StackTop;
    const int32_t saved_level = AI_gi_StackLevel;
    const uint32_t saved_size = AI_gul_SizeLocalStack;
    const uint32_t saved_frame = AI_gul_LocalFrame;

    // This local serves as the node holder, so an event function starts at its first node and the
    // tracks' own words stay untouched.
    uintptr_t word = 0;
    if (has_events && event >= 0 && event < set->i_NbEventFunctions && set->ppst_EventFunctions[event]) {
        AI_Function* f = set->ppst_EventFunctions[event];
        SetPairs(o, instance);
        AI_gul_ParamTop = 0;
        AI_gi_ParamLevel = 0;
        word = f->pfn_NativeCode ? AI_C_NodeWord_Native : reinterpret_cast<uintptr_t>(f->pst_Nodes);
        if (f->pfn_NativeCode || f->pst_Nodes) AI_RunFunction(f, &word, saved_frame, AI_gul_StackTop);
    }
    for (int i = 0; i < instance->i_NbCallbacks; ++i) {
        // Copied, because the function it runs may change the callback list. The loop reads the
        // count and the pointer again on each turn for the same reason.
        const AI_EventCallback cb = instance->pst_Callbacks[i];
        if (!cb.pst_Function || cb.i_Event != event) continue;
        // A callback runs as the object it was registered with, which need not be the one that
        // received the event.
        SetPairs(cb.pst_Object, AI_pst_GetInstance(cb.pst_Object));
        AI_gul_ParamTop = 0;
        AI_gi_ParamLevel = 0;
        word = cb.pst_Function->pfn_NativeCode ? AI_C_NodeWord_Native
                                               : reinterpret_cast<uintptr_t>(cb.pst_Function->pst_Nodes);
        if (cb.pst_Function->pfn_NativeCode || cb.pst_Function->pst_Nodes) {
            AI_RunFunction(cb.pst_Function, &word, AI_gul_LocalFrame, AI_gul_StackTop);
        }
    }

    SetPairs(saved_object, saved_instance);
    AI_gpst_CurrentFunction = saved_function;
    AI_gpul_CurrentNodeHolder = saved_holder;
    AI_gul_StackTop = saved_top;
    AI_gi_StackLevel = saved_level;
    AI_gul_SizeLocalStack = saved_size;
    AI_gul_LocalFrame = saved_frame;
    return 1;
}

// Offers the event to the live objects in table order, without the fathers-first climb of
// AI_MainCall. The answer is 1 if at least one object accepted it, and 0 outside the main loop.
int AI_SendEventToWorld(WOR_tdst_World* world, int event) {
    if (!ENG_gb_InMainLoop) return 0;
    int any = 0;
    TAB_tdst_PFTable* table = &world->ast_FlagTables[WOR_Table_AI];
    for (ptrdiff_t i = 0; table->p_Table && i < table->p_NextElem - table->p_Table; ++i) {
        void* entry = table->p_Table[i].p_Pointer;
        if (!entry || TAB_IsFreeSlot(entry)) continue;
        OBJ_tdst_GameObject* o = static_cast<OBJ_tdst_GameObject*>(entry);
        if (!(o->ul_StatusFlags & OBJ_C_StatusFlag_Live)) continue;
        if (AI_RunEventCallbacks(o, event)) any = 1;
    }
    return any;
}

// ------------------------------------------------------------------ reinit and copy
void AI_ReinitInstance(AI_Instance* instance, int all) {
    if (!instance || !instance->pst_Model) return;
    AI_FACTDetach(instance);
    AI_VarSet* set = instance->pst_Model->pst_VarSet;
    const bool global = instance == AI_gpst_GlobalInstance;
    if (!global) {
        for (int t = 0; t < AI_C_MaxTracks; ++t) {
            // Taken from the variable set again, which undoes track changes made by scripts;
            // without a set the tracks become empty.
            AI_Function* f = set ? set->apst_Tracks[t] : nullptr;
            instance->apst_Tracks[t] = f;
            if (f) {
                instance->aul_NodeWords[t] = (!f->pst_Nodes && f->pfn_NativeCode)
                                                 ? AI_C_NodeWord_Native
                                                 : reinterpret_cast<uintptr_t>(f->pst_Nodes);
            }
            instance->af_Delays[t] = 0.0f;
        }
        OBJ_Free(instance->pst_Callbacks);
        instance->pst_Callbacks = nullptr;
        instance->i_NbCallbacks = 0;
    }
    if (!set || !instance->pc_VarsBuffer) return;
    // The instance's own initial values take precedence over those of the shared variable set.
    const uint8_t* init = instance->pc_VarsBufferInit ? instance->pc_VarsBufferInit : set->pc_BufferInit;
    if (!init) return;
    for (uint32_t v = 0; v < set->ul_NbVars; ++v) {
        const AI_VarDes& d = set->pst_VarsDes[v];
        if (global && !all && !(d.uw_Flags & AI_C_VarFlag_ResetGlobal)) continue;
        const int type = d.w_Type;
        if (type < 0 || type >= AI_C_NumTypes || d.i_Offset < 0) continue;
        // One 4-byte word per dimension, then the elements: 2 dimensions and 6 elements of 4 bytes
        // take 8 + 24 = 32 bytes. The sum is formed in 64 bits so that a large count cannot wrap
        // past the check below.
        const uint64_t bytes = uint64_t{AI_ul_DimCount(d.ul_CountWord)} * 4 +
                               uint64_t{AI_ul_ElemCount(d.ul_CountWord)} * AI_ul_TypeSize(type);
        // The loader checked every descriptor against the buffer; a set that
        // slipped through is not copied past its end.
        if (uint64_t(d.i_Offset) + bytes > set->ul_SizeBufferInit) continue;
        std::memcpy(instance->pc_VarsBuffer + d.i_Offset, init + d.i_Offset, bytes);
    }
}

void AI_ReinitGlobalInstance() {
    AI_gul_LocalFrame = 0;
    AI_gul_StackTop = 0;
    AI_gi_StackLevel = 0;
    AI_gul_ParamTop = 0;
    AI_gi_ParamLevel = 0;
    AI_ReinitInstance(AI_gpst_GlobalInstance, 1);
}


namespace {

// A copy of the instance for the object, with its own buffers and no
// callbacks, hung on the object's extended record.
void CopyInstanceTo(AI_Instance* src, OBJ_tdst_GameObject* copy) {
    AI_Instance* inst = OBJ_New<AI_Instance>();
    *inst = *src;
    // The struct copy took over the source's pointers, so those to separately held data are
    // cleared first. AI_ReinitInstance at the end frees the callback list, and would free the
    // source's if it were still here.
    inst->i_NbCallbacks = 0;
    inst->pst_Callbacks = nullptr;
    inst->pc_VarsBuffer = nullptr;
    inst->pc_VarsBufferInit = nullptr;
    inst->pst_InstanceVars = nullptr;
    inst->pst_FactoryData = nullptr;
    inst->pst_Owner = copy;
    copy->pst_Extended->pst_Ai = inst;
    AI_Model* model = src->pst_Model;
    AI_VarSet* set = model ? model->pst_VarSet : nullptr;
    if (set && set->ul_SizeBufferInit) {
        if (!src->pc_VarsBufferInit) {
            AI_RunFail(AI_C_SrcEngine, __LINE__, "pst_SrcInst->pc_VarsBufferInit", "Invalid Instance Variable buffer");
        }
        // Starts zeroed and is filled from the initial values by AI_ReinitInstance below. The
        // source's present values are not carried over.
        inst->pc_VarsBuffer = static_cast<uint8_t*>(OBJ_p_AllocZero(set->ul_SizeBufferInit));
        inst->pc_VarsBufferInit = static_cast<uint8_t*>(OBJ_p_Alloc(set->ul_SizeBufferInit));
        std::memcpy(inst->pc_VarsBufferInit, src->pc_VarsBufferInit, set->ul_SizeBufferInit);
    }
    if (src->pst_InstanceVars) inst->pst_InstanceVars = AI_CopyVarSet(src->pst_InstanceVars);
    // Both instances point to the same model, so it gains a reference.
    if (model) model->uw_NbRefs = static_cast<uint16_t>(model->uw_NbRefs + 1);
    AI_ReinitInstance(inst, 0);
}

}  // namespace

void AI_CopyInstance(OBJ_tdst_GameObject* source, OBJ_tdst_GameObject* copy, int) {
    AI_Instance* src = AI_pst_GetInstance(source);
    if (!src || !copy->pst_Extended) return;
    CopyInstanceTo(src, copy);
}

// Sees to it that an object has an instance of its own. If two objects arrive with the same
// unowned instance, the first becomes its owner and the second gets a copy. The global instance is
// not given an owner here; it is copied.
void AI_ClaimInstance(OBJ_tdst_GameObject* o) {
    AI_Instance* i = AI_pst_GetInstance(o);
    if (!i || i->pst_Owner == o) return;
    if (!i->pst_Owner && i != AI_gpst_GlobalInstance) {
        i->pst_Owner = o;
        return;
    }
    // The copy starts from the shared instance's initial values.
    AI_ResolveInstance(i);
    CopyInstanceTo(i, o);
}

// Empties the stacks and forgets the current and target objects, instances and function, so that
// no pointer to them outlives their memory. The global instance is left in place.
void AI_ResetContext() {
    AI_gul_LocalFrame = 0;
    AI_gul_StackTop = 0;
    AI_gi_StackLevel = 0;
    AI_gul_ParamTop = 0;
    AI_gi_ParamLevel = 0;
    AI_gpst_CurrentFunction = nullptr;
    AI_gpst_CurrentInstance = AI_gpst_TargetInstance = nullptr;
    AI_gpst_CurrentGameObject = AI_gpst_TargetGameObject = nullptr;
    AI_gi_CurrentTrack = 0;
    AI_gul_SizeLocalStack = 0;
    AI_gi_FunctionStackLevel = 0;
    AI_gi_CallFrameLevel = 0;
}
