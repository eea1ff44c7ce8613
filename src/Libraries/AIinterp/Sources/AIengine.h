#pragma once
// The node interpreter: dispatch tables, the value stack and its helpers, the
// parameter, call-frame and local stacks, the interpreter's context and the
// run-time (tracks, the per-frame pass, events, reinitialisation, copies and
// freeing). Everything here runs on the main thread inside the world update,
// one script at a time; only the loader's callbacks (AIload) may run on the
// loader thread, and they do not touch these stacks.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIstruct.h"

struct OBJ_tdst_GameObject;
struct WOR_tdst_World;

// A node handler takes its node and returns the node to run next, or a
// small code 0-6 (as a pointer value) that ends the walk.
using AI_tdpfn_Node = AI_Node* (*)(AI_Node*);

struct AI_tdst_NodeEntry {
    uint32_t ul_Id;
    AI_tdpfn_Node pfn_Handler;
};

// ------------------------------------------------------------------ tables
constexpr int AI_C_NbCategories = 22;
constexpr int AI_C_NbKeywords = 75;
constexpr int AI_C_NbFunctions = 1173;
constexpr int AI_C_NbFields = 27;

extern const AI_tdst_NodeEntry AI_gast_Categories[AI_C_NbCategories];
extern const AI_tdst_NodeEntry AI_gast_Keywords[AI_C_NbKeywords];
extern const AI_tdst_NodeEntry AI_gast_Functions[AI_C_NbFunctions];
extern const AI_tdst_NodeEntry AI_gast_Fields[AI_C_NbFields];

// Fills AI_gaw_IdToIndex from the five tables (engine start, before any
// script loads).
void AI_InitTables();
// The index of an id in the map, or -1 for an id outside 0..16505.
int AI_IdToIndex(int32_t id);

// Category indexes (positions in AI_gast_Categories).
enum : uint8_t {
    AI_C_CatConstant = 0,
    AI_C_CatKeyword = 1,
    AI_C_CatFunction = 2,
    AI_C_CatField = 3,
    AI_C_CatLocal = 4,
    AI_C_CatLocalArray1 = 5,
    AI_C_CatLocalArray2 = 6,
    AI_C_CatLocalArray3 = 7,
    AI_C_CatVar = 8,
    AI_C_CatVarArray1 = 9,
    AI_C_CatVarArray2 = 10,
    AI_C_CatVarArray3 = 11,
    AI_C_CatText = 12,
    AI_C_CatLocalDims = 13,
    AI_C_CatEventData = 14,
    AI_C_CatCall = 15,
    AI_C_CatArgsEnd = 16,
    AI_C_CatSkip17 = 17,
    AI_C_CatSkip18 = 18,
    AI_C_CatDefinition = 19,
    AI_C_CatDefinitionEnd = 20,
    AI_C_CatEnd = 21,
};

// Codes that end a walk (AI_RunFunction's results below 7).
enum : uintptr_t {
    AI_C_CodeSuspend = 0,
    AI_C_CodeStop = 1,
    AI_C_CodeReturn = 2,
    AI_C_CodeReload = 3,
    AI_C_CodeReturnTrack = 4,
    AI_C_CodeTrackChanged = 5,
    AI_C_CodeHold = 6,
    AI_C_CodeLimit = 7,
    AI_C_CodeCompiledEnd = 1000,
};

// The end of a list: resolution leaves the end node's category as it was
// (31); its index (21) ends a walk as well.
inline bool AI_IsEnd(const AI_Node* p) {
    return p->uc_Category == AI_C_Category_End || p->uc_Category == AI_C_CatEnd;
}

inline AI_Node* AI_CodeNode(uintptr_t code) { return reinterpret_cast<AI_Node*>(code); }
inline bool AI_IsCode(const AI_Node* p) { return reinterpret_cast<uintptr_t>(p) < AI_C_CodeLimit; }

// ------------------------------------------------------------------ value stack
// Slots hold the largest value (a 52-byte message) whole, so a message
// pushed on the top slot stays inside the stack.
constexpr int AI_C_ValueSlots = 759;
constexpr uint32_t AI_C_SlotSize = 64;
constexpr uint32_t AI_C_ParamBytes = 1024;
constexpr int AI_C_ParamEntries = 256;
constexpr int AI_C_CallFrames = 4096;
constexpr uint32_t AI_C_LocalStackSize = 10024;
constexpr uint32_t AI_C_DynLocalStart = 7168;
constexpr uint32_t AI_C_MessageSize = 52;

struct AI_tdst_StackEntry {
    int16_t w_Type;
    void* p_Value;
};

extern uint8_t AI_gac_ValueStack[AI_C_ValueSlots * AI_C_SlotSize];
extern AI_tdst_StackEntry AI_gast_StackTypes[AI_C_ValueSlots];
extern uint32_t AI_gul_StackTop;  // byte offset of the first free slot
extern int32_t AI_gi_StackLevel;

extern uint8_t AI_gac_ParamStack[AI_C_ParamBytes];
extern AI_tdst_StackEntry AI_gast_ParamTypes[AI_C_ParamEntries];
extern uint32_t AI_gul_ParamTop;
extern int32_t AI_gi_ParamLevel;

struct AI_tdst_CallFrame {
    AI_Function* pst_Function;
    AI_Instance* pst_CurrentInstance;
    AI_Instance* pst_TargetInstance;
    uintptr_t* pul_NodeHolder;
    OBJ_tdst_GameObject* pst_CurrentObject;
    OBJ_tdst_GameObject* pst_TargetObject;
};
extern AI_tdst_CallFrame AI_gast_CallFrames[AI_C_CallFrames];
extern int32_t AI_gi_CallFrameLevel;

extern uint8_t AI_gac_LocalStack[AI_C_LocalStackSize];
extern uint32_t AI_gul_LocalFrame;

// Size in bytes of a type's values and its copy (source, destination).
uint32_t AI_TypeSize(int type_index);
void AI_CopyValue(int type_index, const void* source, void* destination);

void AI_PushValue(const void* value, int type_index);
void AI_PushReference(int type_index, void* address);
void AI_PushInt(int32_t value);
void AI_PushFloat(float value);
void AI_PushBool(int32_t value);
void AI_PushVector(const float* xyz);
// Pushes a 32-bit word with the given type (objects, strings, keys).
void AI_PushWord(uint32_t word, int type_index);
int32_t AI_TakeInt();
float AI_TakeFloat();
// The text of the top value (type 38: the string itself; else a text
// reference), null when none.
const char* AI_TakeString();
// Takes the top value off and returns its entry (its slot stays readable
// until the next push).
AI_tdst_StackEntry AI_TakeEntry();
// The entry n places below the top (0 = the top).
AI_tdst_StackEntry* AI_StackEntry(int n);
void* AI_TopSlot();
// Drops n values.
void AI_Drop(int n);
// Bytes from p to the end of the script storage that holds it (a value,
// parameter or local stack, or the variables of the current, target or
// global instance or of a scripted object of the current object's world);
// 0 when p lies in none. Array arguments are read within this.
uint64_t AI_RoomAt(const void* p);

// Float to integer the interpreter's way: nearest, halves to even.
int32_t AI_RoundToInt(float f);

// ------------------------------------------------------------------ context
extern AI_Instance* AI_gpst_GlobalInstance;
extern AI_Instance* AI_gpst_CurrentInstance;
extern AI_Instance* AI_gpst_TargetInstance;
extern OBJ_tdst_GameObject* AI_gpst_CurrentGameObject;
extern OBJ_tdst_GameObject* AI_gpst_TargetGameObject;
extern AI_Function* AI_gpst_CurrentFunction;
extern uintptr_t* AI_gpul_CurrentNodeHolder;
extern int32_t AI_gi_CurrentTrack;
extern int32_t AI_gi_FunctionStackLevel;
extern uint32_t AI_gul_SizeLocalStack;
extern uint8_t AI_guc_FrameCounter;

// Resets the target pair to the current pair (what every handler that acts
// on the target does after reading it).
inline void AI_ResetTarget();

// The object's script instance (extended record, then its instance), or null.
AI_Instance* AI_pst_GetInstance(const OBJ_tdst_GameObject* o);
// The object a 32-bit object value names (1 and 2 are the main actors).
OBJ_tdst_GameObject* AI_pst_ObjectFromValue(uint32_t value);

// ------------------------------------------------------------------ failures
// Fatal errors of the interpreter. The game ends through the engine
// assertion; tests and the fuzz target install a handler that throws. A
// handler must not return.
using AI_tdpfnv_Failure = void (*)(const char* file, int line, const char* expression, const char* message,
                                   const char* detail);
void AI_SetRunFailureHandler(AI_tdpfnv_Failure handler);
[[noreturn]] void AI_RunFail(const char* file, int line, const char* expression, const char* message,
                             const char* detail = nullptr);
// A stray address computed by the walk: names the running function's key.
[[noreturn]] void AI_BadAddress(int line, const char* what);

// Walk budget: when not 0, the number of nodes that may still run before a
// walk is stopped (fuzzing only: a script may legally loop forever).
extern uint64_t AI_gull_NodeBudget;
extern uint32_t AI_gb_NodeBudgetOn;

// ------------------------------------------------------------------ run-time
uintptr_t AI_RunFunction(AI_Function* function, uintptr_t* node_holder, uint32_t frame, uint32_t stack_top);
int AI_RunInstance(AI_Instance* instance);
uint32_t AI_MainCall(WOR_tdst_World* world);
void AI_RunNodeList(AI_Node* first);
int AI_RunEventCallbacks(OBJ_tdst_GameObject* o, int event);
int AI_SendEventToWorld(WOR_tdst_World* world, int event);
void AI_ReinitInstance(AI_Instance* instance, int all);
void AI_ReinitGlobalInstance();
void AI_CopyInstance(OBJ_tdst_GameObject* source, OBJ_tdst_GameObject* copy, int keep);
// Hands the object's loaded instance to it. An instance file loads once
// however many objects name it; an object finding its instance held by
// another object (or by the universe) gets a copy of its own, so that each
// object runs and frees only its own instance.
void AI_ClaimInstance(OBJ_tdst_GameObject* o);
void AI_ResetContext();

// Walks nodes from p (the body of a script-defined call or a list) until the
// end node of kind `end_category` or a code; returns where it stopped.
AI_Node* AI_WalkUntil(AI_Node* p, uint8_t end_category);

inline void AI_ResetTarget() {
    AI_gpst_TargetGameObject = AI_gpst_CurrentGameObject;
    AI_gpst_TargetInstance = AI_gpst_CurrentInstance;
}
