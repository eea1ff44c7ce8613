#pragma once
// Readers of a file's fields at a load cursor (the address of a byte pointer
// into the file's data, not aligned in general). Each copies one little-endian
// field and advances the cursor. Flag bit LOA_C_SpeedModeAbsent marks a field
// that speed-mode streams leave out: while a stream is read such a field
// consumes nothing and reads as zero. Without a destination a reader skips.
// The loaders check the file's length before they parse it.

#include <cstdint>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Libraries/Sdk/Sources/MATHs/MATHvector.h"

constexpr uint32_t LOA_C_SpeedModeAbsent = 2;

struct LOA_tdst_ShortAndChars {
    uint16_t uw_Short;
    uint8_t uc_Char0;
    uint8_t uc_Char1;
};

struct LOA_tdst_LongShortChars {
    uint32_t ul_Long;
    uint16_t uw_Short;
    uint8_t uc_Char0;
    uint8_t uc_Char1;
};

struct LOA_tdst_KeyNameRecord {
    uint32_t ul_Key;
    uint32_t ul_Value;
    char asz_Name[30];
};

constexpr uint32_t LOA_C_ScriptHeaderWords = 23;

uint32_t LOA_ReadLong(uint8_t** cursor, uint32_t flags);
uint16_t LOA_ReadShort(uint8_t** cursor, uint32_t flags);
float LOA_ReadFloat(uint8_t** cursor, uint32_t flags);
uint8_t LOA_ReadChar(uint8_t** cursor, uint32_t flags);
void LOA_ReadCharArray(uint8_t** cursor, void* destination, uint32_t n, uint32_t flags);
// n-byte text field: byte n - 1 is forced to 0, so the text has at most
// n - 1 characters; an absent field gives an empty text.
void LOA_ReadString(uint8_t** cursor, char* destination, uint32_t n, uint32_t flags);
void LOA_ReadVector(uint8_t** cursor, MATH_tdst_Vector* destination, uint32_t flags);
void LOA_ReadVector4(uint8_t** cursor, float* destination, uint32_t flags);
void LOA_ReadMatrix(uint8_t** cursor, MATH_tdst_Matrix* destination, uint32_t flags);
void LOA_ReadShort3(uint8_t** cursor, uint16_t* destination, uint32_t flags);
void LOA_ReadShort4(uint8_t** cursor, uint16_t* destination, uint32_t flags);
void LOA_ReadShortAndChars(uint8_t** cursor, LOA_tdst_ShortAndChars* destination,
                           uint32_t flags);
void LOA_ReadLongShortChars(uint8_t** cursor, LOA_tdst_LongShortChars* destination,
                            uint32_t flags);
// 40 bytes in the archive; streams leave out the 2 filler bytes (38). Without
// a destination it skips 40.
void LOA_ReadKeyNameRecord(uint8_t** cursor, LOA_tdst_KeyNameRecord* destination,
                           uint32_t flags);
// 228 bytes in the archive, 88 in streams; fills words 0-3 and 5-22 of a
// 23-word destination.
void LOA_ReadScriptHeader(uint8_t** cursor, uint32_t* destination, uint32_t flags);
