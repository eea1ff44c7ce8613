#pragma once
// The script interpreter's records: value types, nodes, functions, variable
// descriptors and sets, models, instances, messages and the translation
// records of script-defined functions.
//
// Every 32-bit word that a script value can hold as an address (objects,
// strings, function, model and data references, resolved node values, the
// two objects of a message) is an engine address (Platform/Kernel/
// VirtualMemory.h), so the records such a word names come from the engine
// allocators. Words that never leave memory are native: the instance's node
// words, the compiled entries and the node stacks.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"
#include "Platform/Kernel/VirtualMemory.h"

struct OBJ_tdst_GameObject;
struct AI_Function;
struct AI_Model;
struct AI_VarSet;
struct AI_Instance;
struct AI_FactoryData;

// ------------------------------------------------------------------ value types
// Type numbers as files and unresolved nodes carry them.
constexpr int16_t AI_C_Type_Bool = 32;
constexpr int16_t AI_C_Type_Int = 33;
constexpr int16_t AI_C_Type_Float = 34;
constexpr int16_t AI_C_Type_Vector = 37;
constexpr int16_t AI_C_Type_String = 38;
constexpr int16_t AI_C_Type_Function = 39;
constexpr int16_t AI_C_Type_GameObject = 40;
constexpr int16_t AI_C_Type_Message = 41;
constexpr int16_t AI_C_Type_Model = 42;
constexpr int16_t AI_C_Type_Data = 43;
constexpr int16_t AI_C_Type_Text = 44;
constexpr int16_t AI_C_Type_SoundEvent = 47;
constexpr int16_t AI_C_Type_Long64 = 50;
constexpr int16_t AI_C_Type_132 = 132;

// Type indexes: a type's place in AI_gast_Types, which is what every resolved
// node, descriptor and stack entry holds.
constexpr int16_t AI_C_TypeIndex_Bool = 0;
constexpr int16_t AI_C_TypeIndex_Int = 1;
constexpr int16_t AI_C_TypeIndex_Float = 2;
constexpr int16_t AI_C_TypeIndex_Vector = 3;
constexpr int16_t AI_C_TypeIndex_String = 4;
constexpr int16_t AI_C_TypeIndex_Function = 5;
constexpr int16_t AI_C_TypeIndex_GameObject = 6;
constexpr int16_t AI_C_TypeIndex_Message = 7;
constexpr int16_t AI_C_TypeIndex_Model = 8;
constexpr int16_t AI_C_TypeIndex_Data = 9;
constexpr int16_t AI_C_TypeIndex_Text = 10;
constexpr int16_t AI_C_TypeIndex_SoundEvent = 13;
constexpr int16_t AI_C_TypeIndex_Long64 = 15;
constexpr int16_t AI_C_TypeIndex_132 = 24;
constexpr int AI_C_NumTypes = 26;

// Copies one value of the type from source to destination.
using AI_tdpfv_CopyValue = void (*)(const void* source, void* destination);

struct AI_tdst_Type {
    uint32_t ul_Id;  // size in bytes << 16 | type number
    AI_tdpfv_CopyValue pfn_Copy;
};
extern const AI_tdst_Type AI_gast_Types[AI_C_NumTypes];

inline uint32_t AI_ul_TypeSize(int index) { return AI_gast_Types[index].ul_Id >> 16; }
inline int16_t AI_w_TypeNumber(int index) { return static_cast<int16_t>(AI_gast_Types[index].ul_Id & 0xFFFF); }
// The index of a type number, -1 for a number no type has. Works before the
// id map is built.
int AI_i_TypeIndexFromNumber(int number);
// The key-holding types: their stored values are keys until resolution.
bool AI_IsKeyType(int number);

// ------------------------------------------------------------------ nodes
// Node categories as files carry them; after loading a node holds the
// category's index in the category table instead.
constexpr uint8_t AI_C_Category_Constant = 1;
constexpr uint8_t AI_C_Category_DynAICall = 27;
constexpr uint8_t AI_C_Category_DynAIDef = 28;
constexpr uint8_t AI_C_Category_DynAIEnd = 29;
constexpr uint8_t AI_C_Category_End = 31;

// 8 bytes, in files and in memory. A list ends with a category-31 node.
struct AI_Node {
    int32_t l_Value;     // constant, variable offset, jump distance in nodes or key
    int16_t w_Param;     // type, keyword, function or field id, record index; a table index once loaded
    uint8_t uc_Flags;
    uint8_t uc_Category; // category id; its table index once loaded
};
static_assert(sizeof(AI_Node) == 8);

// On the first node of a list: the list has been resolved.
constexpr uint8_t AI_C_NodeFlag_Resolved = 4;

// ------------------------------------------------------------------ functions
// A compiled script function: runs with the context AI_RunInstance sets and
// returns its code (0 waits, 1000 ran to its end, ...).
using AI_tdpfi_NativeCode = int32_t (*)();

// One .ofc file, shared by key between the models that name it.
struct AI_Function {
    AI_Node* pst_Nodes;            // null when the function keeps no nodes
    uint32_t ul_NbNodes;           // nodes in the list, its end node included; 0 without nodes
    uint32_t ul_SizeLocalStack;    // bytes of local variables
    char* pc_LocalData;            // initial data (string constants); null when empty
    uint32_t ul_SizeLocalData;
    uint16_t uw_NbRefs;            // 1 when made, one more per further model naming the key
    AI_tdpfi_NativeCode pfn_NativeCode;  // null: the nodes are walked
    uint32_t ul_LoadStamp;         // WOR_gul_LoadCounter when compiled code last refreshed its keys
};

// ------------------------------------------------------------------ variables
// 12 bytes, in .ova files and in memory.
struct AI_VarDes {
    int32_t i_Offset;        // byte offset in the variable buffers
    uint32_t ul_CountWord;   // dimensions << 30 | elements; a scalar has 1
    int16_t w_Type;          // type number in the file, type index once resolved
    uint16_t uw_Flags;
};
static_assert(sizeof(AI_VarDes) == 12);

constexpr uint16_t AI_C_VarFlag_Saved = 0x10;
constexpr uint16_t AI_C_VarFlag_ResetGlobal = 0x20;
constexpr uint32_t AI_C_ElemCountMask = 0x3FFFFFFFu;

inline uint32_t AI_ul_ElemCount(uint32_t count_word) { return count_word & AI_C_ElemCountMask; }
inline uint32_t AI_ul_DimCount(uint32_t count_word) { return count_word >> 30; }
// Bytes of a variable's storage: its dimension words, then its elements. An
// array has dimension words only when its count word is not 1.
inline uint64_t AI_ull_VarStorage(uint32_t count_word, uint32_t elem_size) {
    const uint64_t dims = count_word == 1 ? 0 : AI_ul_DimCount(count_word);
    return dims * 4 + uint64_t{AI_ul_ElemCount(count_word)} * elem_size;
}

// One 8-byte entry per variable: the CRC-32 of its name, then a word left 0.
struct AI_VarNameHash {
    uint32_t ul_Hash;
    uint32_t ul_Unused;
};

constexpr int AI_C_MaxTracks = 5;

// One .ova file.
struct AI_VarSet {
    uint8_t* pc_BufferInit;
    uint32_t ul_SizeBufferInit;
    AI_VarDes* pst_VarsDes;
    uint32_t ul_NbVars;
    uint32_t ul_Header;                   // the file's first word
    AI_VarNameHash* pst_NameHashes;       // ul_NbVars entries
    AI_Function* apst_Tracks[AI_C_MaxTracks];
    int32_t i_NbEventFunctions;
    AI_Function** ppst_EventFunctions;    // indexed by event id; null entries
};

// ------------------------------------------------------------------ models
// One model file, shared by key between the instances that name it.
struct AI_Model {
    AI_VarSet* pst_VarSet;
    AI_Function** ppst_Functions;  // file order
    uint32_t ul_NbFunctions;
    uint16_t uw_NbRefs;
    uint8_t uc_Resolved;
};

// ------------------------------------------------------------------ instances
// Where a track resumes: the address of the next node to walk, -1 for a
// compiled function from its start, a resume label of compiled code, or 0
// before a first run.
using AI_tdul_NodeWord = uintptr_t;
constexpr AI_tdul_NodeWord AI_C_NodeWord_Native = ~AI_tdul_NodeWord{0};

// An event callback: the function runs on the object when the event comes.
struct AI_EventCallback {
    AI_Function* pst_Function;
    int32_t i_Event;
    OBJ_tdst_GameObject* pst_Object;
};

// One per scripted object (on its extended record), and the global instance.
struct AI_Instance {
    AI_Model* pst_Model;                          // null: the instance does nothing
    AI_tdul_NodeWord aul_NodeWords[AI_C_MaxTracks];
    AI_Function* apst_Tracks[AI_C_MaxTracks];     // null: the track is empty
    float af_Delays[AI_C_MaxTracks];              // seconds still to wait
    uint8_t* pc_VarsBufferInit;                   // this instance's initial values
    uint8_t* pc_VarsBuffer;                       // the live values
    int32_t i_NbCallbacks;
    AI_EventCallback* pst_Callbacks;
    AI_VarSet* pst_InstanceVars;                  // per-instance initial values until applied
    AI_FactoryData* pst_FactoryData;
    // The object that holds the instance; null for the global instance and
    // until the object loader hands it to its object.
    OBJ_tdst_GameObject* pst_Owner;
};

// ------------------------------------------------------------------ messages
// 52 bytes; also the value of type 41.
struct AI_Message {
    plat::EnginePtr<OBJ_tdst_GameObject> pst_Sender;
    plat::EnginePtr<OBJ_tdst_GameObject> pst_Object2;
    MATH_tdst_Vector st_Vector1;
    MATH_tdst_Vector st_Vector2;
    float f_Value1;
    float f_Value2;
    int32_t i_Id;
    int32_t i_Param;
    int32_t i_Type;
};
static_assert(sizeof(AI_Message) == 52);

// ------------------------------------------------------------------ script-defined functions
constexpr int AI_C_MaxDynAIFunctions = 4096;
constexpr int AI_C_MaxDynAIParams = 16;
constexpr int AI_C_DynAINodeStackSize = 6000;

// One record of the translation tables.
struct AI_DynAIFunctionTT {
    int32_t i_Index;
    int32_t i_Id;
    uint32_t ul_ModelKey;
    uint32_t ul_FileKey;
    AI_Node* pst_Definition;  // the category-28 node, bound after a world's scripts load
    int32_t i_NbParams;
    int32_t i_ReturnType;
    int32_t ai_ParamTypes[AI_C_MaxDynAIParams];
    void* p_Reserved;
};

extern AI_DynAIFunctionTT* AI_gpast_DynAIFunctionTT[AI_C_MaxDynAIFunctions];
// Depth of nested script-defined calls (0 in a track function), the record
// of each active depth, and the locals used by the running call.
constexpr int AI_C_MaxCallDepth = 4096;
extern int32_t AI_gi_FunctionStackLevel;
extern AI_DynAIFunctionTT* AI_gapst_DynAIFunctionAtDepth[AI_C_MaxCallDepth];
extern uint32_t AI_gul_SizeLocalStack;
extern int32_t AI_i_DynAIFunctionTTLevel;
// [0] definition nodes, [1] call nodes met while resolving node lists.
extern AI_Node* AI_gpst_DynAINodeStack[2][AI_C_DynAINodeStackSize];
extern int32_t AI_gi_DynAINodeLevel[2];

// ------------------------------------------------------------------ id map
// One entry per id 0-16505 (categories, types, keywords, functions, fields):
// the id's index in its dispatch table; 0 for an id of no table. Filled by
// AI_InitTables at engine start.
constexpr int AI_C_NumIds = 16506;
extern int16_t AI_gaw_IdToIndex[AI_C_NumIds];
