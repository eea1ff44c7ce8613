#pragma once
// Text references (a text-file key and an entry index, script type 44), the
// text functions 13501-13507 and 13600-13602, and the strings that compiled
// code hands to scripts. Main thread only.

#include <cstdint>

#include "Libraries/AIinterp/Sources/AIengine.h"

struct AI_TextRef {
    uint32_t ul_Key;  // -1: none
    uint32_t ul_Index;
};
static_assert(sizeof(AI_TextRef) == 8);

// The entry's text: "" for the key -1, null when the key's file is not
// loaded, has no text or no such entry.
const char* AI_TEXTGet(uint32_t key, uint32_t index);
// count - index when the entry exists, else 0.
int32_t AI_TEXTExists(uint32_t key, uint32_t index);
// (key, index) when the key's file is loaded, else (-1, 0).
void AI_TEXTRefMake(uint32_t key, uint32_t index, AI_TextRef* out);

int32_t AI_EvalFunc_TEXTLength_C(const char* text);
// The shared string buffer, emptied.
char* AI_EvalFunc_TEXTEmpty_C();
int32_t AI_EvalFunc_MSGIsType6Or8_C(uint32_t unused, int32_t type);

// The engine address of a copy of a string of the program, made once per
// string: what compiled code stores in a string variable.
uint32_t AI_ProgramStringAddress(const char* text);

AI_Node* AI_EvalFunc_TEXTToString(AI_Node* node);
AI_Node* AI_EvalFunc_TEXTExists(AI_Node* node);
AI_Node* AI_EvalFunc_TEXTIsNull(AI_Node* node);
AI_Node* AI_EvalFunc_TEXTLanguageSet(AI_Node* node);
AI_Node* AI_EvalFunc_TEXTRefMake(AI_Node* node);
AI_Node* AI_EvalFunc_TEXTLanguageGet(AI_Node* node);
AI_Node* AI_EvalFunc_TEXTLanguageCount(AI_Node* node);
AI_Node* AI_EvalFunc_TEXTStringEqual(AI_Node* node);
AI_Node* AI_EvalFunc_TEXTLength(AI_Node* node);
AI_Node* AI_EvalFunc_TEXTCharAt(AI_Node* node);
