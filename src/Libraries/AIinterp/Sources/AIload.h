#pragma once
// Loading of script files and their binding: instance files, model files,
// variable sets (.ova), script functions (.ofc) and translation tables
// (.ttt) load as callbacks of the loader (LOA_MakeFileRef, LOA_Resolve) in
// their archive form or their speed-mode stream form; resolution then turns
// node categories and parameters into table indexes and key-typed values
// into engine addresses, binds each function to its compiled entry by key,
// and ties calls of script-defined functions to their definitions.
//
// The callbacks and the resolution run on whichever loading thread holds
// the turn (the main thread or the world-list loader thread, one at a time);
// nothing here takes a lock.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIstruct.h"

// ------------------------------------------------------------------ failures
// Fatal errors of the script loaders: a damaged file, a full table, a node
// that cannot be resolved. The game ends through the engine assertion (the
// default); tests and the fuzzer install a handler that throws. A handler
// must not return. The message names the loader and the fault, the detail
// the file's key and the field.
using AI_tdpfnv_LoadFailure = void (*)(const char* file, int line, const char* expression, const char* message,
                                       const char* detail);
// Null restores the engine assertion.
void AI_SetLoadFailureHandler(AI_tdpfnv_LoadFailure handler);
[[noreturn]] void AI_LoadFail(int line, const char* expression, const char* message, const char* detail = nullptr);

// Compiled entries are used: 1, and nothing changes it.
extern int AI_gi_NativeCode;

// ------------------------------------------------------------------ loading
// Loads an instance by key with everything it names, resolves it and
// reinitialises it; null when the key names nothing.
AI_Instance* AI_pst_LoadInstance(uint32_t key);

// Load callbacks (the locator of the file being resolved -> the new record).
void* AI_ul_CallbackLoadInstance(uint32_t locator);
void* AI_ul_CallbackLoadModel(uint32_t locator);
void* AI_ul_CallbackLoadVars(uint32_t locator);
void* AI_ul_CallbackLoadFunction(uint32_t locator);
// Fills the translation records; makes no record of its own (null).
void* AI_ul_CallbackLoadTranslationTable(uint32_t locator);

// The CRC-32 of an archive-form variable name (30 bytes, the last taken as 0).
uint32_t AI_ul_VarNameHash(const char* name30);

// ------------------------------------------------------------------ resolution
// A stored key of a key-holding type (39, 40, 42, 43, 47) as the value to
// run with: the address loaded for it, the main-actor codes 1 and 2, a sound
// event handle; the value itself where nothing applies.
uint32_t AI_ResolveKey(int type_number, uint32_t value);
// AI_ResolveKey for the key-holding types, the value unchanged otherwise.
uint32_t AI_ResolveKeyByType(int type_number, uint32_t value);

// Resolves the instance's model once (node lists and variable keys), then
// makes the instance's variable buffers.
void AI_ResolveInstance(AI_Instance* instance);
void AI_ResolveModelFunctions(AI_Model* model);
void AI_ResolveNodeList(AI_Node* first, AI_Model* model, int function_index);
// Resolves the key-typed values of a variable buffer laid out by the
// descriptors; with resolve_types the descriptors' type numbers then become
// type indexes.
void AI_ResolveVarKeys(uint8_t* buffer, AI_VarNameHash* hashes, AI_VarDes* descriptors, uint32_t count,
                       int resolve_types);
// Makes the instance's two variable buffers (once) from the model's initial
// values and the instance variable set, which is then freed.
void AI_AllocInstanceVars(AI_Instance* instance);
void AI_ApplyInstanceVars(AI_Instance* instance);

// ------------------------------------------------------------------ script-defined functions
// Reads a text-form translation table of length bytes into the records;
// null, or the error text.
const char* AI_ParseTranslationTable(const char* text, uint32_t length);
// The first record with that id, null when none.
AI_DynAIFunctionTT* AI_FindDynAIFunction(int32_t id);
// Binds the definition and call nodes met since the last binding to their
// records, then empties the node stacks.
void AI_ResolveDynAINodes();
void AI_ClearDynAINodeStacks();
// Drops every translation record (script data dropped, engine close).
void AI_ResetDynAIFunctions();

// ------------------------------------------------------------------ freeing
// Counterparts of the loaders: each forgets the record's key registration
// and frees it through the allocator that owns it. With allow_yields the
// world-list loader thread gets its yield points on the way.
void AI_FreeVarSet(AI_VarSet* set);
void AI_FreeModel(AI_Model* model, int allow_yields);
void AI_FreeInstance(AI_Instance* instance, int allow_yields);
// A copy of a variable set with its own buffers and arrays (the event
// functions included), so that each of the two can be freed.
AI_VarSet* AI_CopyVarSet(const AI_VarSet* set);
