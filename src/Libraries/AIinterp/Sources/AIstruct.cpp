/*
 * Holds the interpreter's shared state and the table that pairs each value type's size and number
 * with a copy routine. A type's position in that table is its index, so the rows must stay in the
 * order of the AI_C_TypeIndex constants. AI_i_TypeIndexFromNumber scans the rows to turn a number
 * into that position.
 */
#include "Libraries/AIinterp/Sources/AIstruct.h"

#include <cstring>

#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"

AI_DynAIFunctionTT* AI_gpast_DynAIFunctionTT[AI_C_MaxDynAIFunctions] = {};
int32_t AI_i_DynAIFunctionTTLevel = 0;
int32_t AI_gi_FunctionStackLevel = 0;
AI_DynAIFunctionTT* AI_gapst_DynAIFunctionAtDepth[AI_C_MaxCallDepth] = {};
uint32_t AI_gul_SizeLocalStack = 0;
AI_Node* AI_gpst_DynAINodeStack[2][AI_C_DynAINodeStackSize] = {};
int32_t AI_gi_DynAINodeLevel[2] = {};
// 0 is also a real index (type 32 has it), so a 0 entry alone does not show that an id is unknown.
int16_t AI_gaw_IdToIndex[AI_C_NumIds] = {};

namespace {

template <unsigned N>
void CopyBytes(const void* source, void* destination) {
    // memmove lets the two ranges overlap.
    std::memmove(destination, source, N);
}

// 1 and 2 stand for the main actors of the moment the value is read.
void CopyGameObject(const void* source, void* destination) {
    uint32_t value;
    std::memcpy(&value, source, sizeof value);
    // Code 1 reads slot 0 and code 2 slot 1; other values, 0 included, are copied unchanged.
    if (value == 1 || value == 2) value = plat::ToEngineAddress(AI_gpst_MainActors[value - 1]);
    std::memcpy(destination, &value, sizeof value);
}

// Id(12, 37) gives 0xC0025; a number above 0xFFFF would spill into the size.
constexpr uint32_t Id(uint32_t size, uint32_t number) { return size << 16 | number; }

}  // namespace

// Type 132 declares 4 bytes and copies 4: a wider copy would overwrite the
// neighbours of a 4-byte variable.
const AI_tdst_Type AI_gast_Types[AI_C_NumTypes] = {
    {Id(4, 32), CopyBytes<4>},   {Id(4, 33), CopyBytes<4>},    {Id(4, 34), CopyBytes<4>},
    {Id(12, 37), CopyBytes<12>}, {Id(4, 38), CopyBytes<4>},    {Id(4, 39), CopyBytes<4>},
    {Id(4, 40), CopyGameObject}, {Id(52, 41), CopyBytes<52>},  {Id(4, 42), CopyBytes<4>},
    {Id(4, 43), CopyBytes<4>},   {Id(8, 44), CopyBytes<8>},    {Id(4, 45), CopyBytes<4>},
    {Id(4, 46), CopyBytes<4>},   {Id(4, 47), CopyBytes<4>},    {Id(4, 48), CopyBytes<4>},
    {Id(8, 50), CopyBytes<8>},   {Id(12, 124), CopyBytes<12>}, {Id(12, 125), CopyBytes<12>},
    {Id(12, 126), CopyBytes<12>}, {Id(12, 127), CopyBytes<12>}, {Id(12, 128), CopyBytes<12>},
    {Id(12, 129), CopyBytes<12>}, {Id(12, 130), CopyBytes<12>}, {Id(12, 131), CopyBytes<12>},
    {Id(4, 132), CopyBytes<4>},  {Id(12, 133), CopyBytes<12>},
};

int AI_i_TypeIndexFromNumber(int number) {
    for (int i = 0; i < AI_C_NumTypes; ++i)
        if (AI_w_TypeNumber(i) == number) return i;
    // Check for -1 before indexing AI_gast_Types.
    return -1;
}

// Takes a type number, not an index: 40 gives true, its index 6 false.
bool AI_IsKeyType(int number) {
    return number == AI_C_Type_Function || number == AI_C_Type_GameObject || number == AI_C_Type_Model ||
           number == AI_C_Type_Data || number == AI_C_Type_SoundEvent;
}
