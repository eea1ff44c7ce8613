// Text references and the text script functions.

#include "Libraries/AIinterp/Sources/Functions/AIfunctions_text.h"

#include <cstring>
#include <unordered_map>

#include "Libraries/AIinterp/Sources/Functions/AIargs.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/Text/TEXTload.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGdefs.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"

using namespace aiargs;

namespace {

// Terminator included, so the longest text the shared buffer can hold is 1023 characters.
constexpr uint32_t kSharedStringSize = 1024;

// Strings that scripts may hold live in engine memory, so that a string
// variable can name them by a 32-bit engine address.
char* EngineString(const char* text) {
    // The count takes the terminator along, so the copy is a complete C string: "abc" needs 4
    // bytes.
    const size_t n = std::strlen(text) + 1;
    char* copy = static_cast<char*>(OBJ_p_Alloc(n));
    std::memcpy(copy, text, n);
    return copy;
}

// Made on the first call and kept from then on. Every caller gets the same pointer, so the text
// must not be written to. It lies in engine memory because TEXTToString turns it into an engine
// address.
const char* Empty() {
    static const char* empty = EngineString("");
    return empty;
}

// Goes from the key to a position in the big file, and from there to the address of the loaded
// data. An address of 0 and one equal to the invalid key both count as not loaded, so both are
// ruled out before the conversion to a pointer.
const TEXT_tdst_Bank* Bank(uint32_t key) {
    if (key == BIG_C_InvalidKey) return nullptr;
    const uint32_t address = LOA_GetAddressFromKey(BIG_ul_SearchKeyToPos(key));
    if (address == 0 || address == BIG_C_InvalidKey) return nullptr;
    return static_cast<const TEXT_tdst_Bank*>(plat::FromEngineAddress(address));
}

// Copies key and index out of the argument, so the handler's later push cannot disturb them.
AI_TextRef TakeRef() {
    AI_TextRef r;
    std::memcpy(&r, TakeAddress(), sizeof r);
    return r;
}

}  // namespace

const char* AI_TEXTGet(uint32_t key, uint32_t index) {
    // Answered before the lookup because Bank gives null for this key too, and a reference to
    // nothing has to stay distinct from a file that is not loaded.
    if (key == BIG_C_InvalidKey) return Empty();
    return TEXT_pc_GetText(Bank(key), index);
}

int32_t AI_TEXTExists(uint32_t key, uint32_t index) {
    const TEXT_tdst_Bank* bank = Bank(key);
    if (!bank || !bank->puc_Text || index >= bank->ul_NbEntries) return 0;
    // With 10 entries, index 3 gives 7 and index 9 gives 1. The test above keeps the difference at
    // 1 or more, so an existing entry is never reported as 0.
    return static_cast<int32_t>(bank->ul_NbEntries - index);
}

void AI_TEXTRefMake(uint32_t key, uint32_t index, AI_TextRef* out) {
    // Only the file is checked. An index past its last entry is still stored, and shows up later
    // as 0 from AI_TEXTExists.
    if (Bank(key)) {
        *out = {key, index};
    } else {
        *out = {BIG_C_InvalidKey, 0};
    }
}

int32_t AI_EvalFunc_TEXTLength_C(const char* text) { return text ? static_cast<int32_t>(std::strlen(text)) : 0; }

char* AI_EvalFunc_TEXTEmpty_C() {
    // Allocated once. Each call cuts the same buffer back to no text, so whatever an earlier
    // caller left there is lost.
    static char* shared = static_cast<char*>(OBJ_p_AllocZero(kSharedStringSize));
    shared[0] = 0;
    return shared;
}

int32_t AI_EvalFunc_MSGIsType6Or8_C(uint32_t, int32_t type) { return type == 6 || type == 8 ? 1 : 0; }

uint32_t AI_ProgramStringAddress(const char* text) {
    if (!text) return 0;
    // Keyed by the pointer, not by the characters: equal texts at two addresses get two copies,
    // and a pointer seen before yields its first copy without the text being read again.
    static std::unordered_map<const char*, char*> copies;
    // Looking up a new pointer inserts a null entry, and the reference lets the next line fill it
    // in place.
    char*& copy = copies[text];
    if (!copy) copy = EngineString(text);
    return plat::ToEngineAddress(copy);
}

// ------------------------------------------------------------------ handlers
AI_Node* AI_EvalFunc_TEXTToString(AI_Node* node) {
    const AI_TextRef r = TakeRef();
    AI_PushWord(plat::ToEngineAddress(AI_TEXTGet(r.ul_Key, r.ul_Index)), AI_C_TypeIndex_String);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXTExists(AI_Node* node) {
    const AI_TextRef r = TakeRef();
    AI_PushInt(AI_TEXTExists(r.ul_Key, r.ul_Index));
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXTIsNull(AI_Node* node) {
    const uint32_t w = TakeWord();
    // Both 0 and all ones count as null; the second is the key AI_TEXTRefMake stores when the file
    // is not loaded.
    AI_PushInt(w == 0 || w == 0xFFFFFFFFu ? 1 : 0);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXTLanguageSet(AI_Node* node) {
    TEXT_SetLanguage(AI_TakeInt());
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXTRefMake(AI_Node* node) {
    // Arguments come off last first, so the index is taken before the key.
    const uint32_t index = static_cast<uint32_t>(AI_TakeInt());
    const uint32_t key = static_cast<uint32_t>(AI_TakeInt());
    // The reference fills 8 bytes; zeroing keeps stale stack bytes out of the rest of the slot.
    alignas(16) uint8_t slot[AI_C_SlotSize] = {};
    AI_TextRef r;
    AI_TEXTRefMake(key, index, &r);
    std::memcpy(slot, &r, sizeof r);
    AI_PushValue(slot, AI_C_TypeIndex_Text);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXTLanguageGet(AI_Node* node) {
    AI_PushInt(TEXT_GetCurrentLanguage());
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXTLanguageCount(AI_Node* node) {
    AI_PushInt(TEXT_GetLanguageCount());
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXTStringEqual(AI_Node* node) {
    const char* b = AI_TakeString();
    const char* a = AI_TakeString();
    // strcmp needs two real strings. Otherwise the pointers are compared, which is true only when
    // both are null, so null differs from any text, even an empty one.
    const bool equal = (a && b) ? std::strcmp(a, b) == 0 : a == b;
    AI_PushInt(equal ? 1 : 0);
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXTLength(AI_Node* node) {
    AI_PushInt(AI_EvalFunc_TEXTLength_C(AI_TakeString()));
    return node + 1;
}

AI_Node* AI_EvalFunc_TEXTCharAt(AI_Node* node) {
    const int32_t index = AI_TakeInt();
    const char* text = AI_TakeString();
    // Only the text's own bytes are read.
    const int32_t n = AI_EvalFunc_TEXTLength_C(text);
    // The cast keeps codes above 127 positive: byte 0xE9 gives 233, not -23. A null text has
    // length 0, so no index passes the test and the answer is 0.
    AI_PushInt(index >= 0 && index < n ? static_cast<unsigned char>(text[index]) : 0);
    return node + 1;
}
