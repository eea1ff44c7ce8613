#pragma once
// The resource archive's file format and the archive code's fatal errors.
// Every word of the archive is a little-endian u32, read as stored.

#include <cstdint>

// Key of a file in the archive and of every loaded object; -1 means none.
using BIG_KEY = uint32_t;
constexpr BIG_KEY BIG_C_InvalidKey = 0xFFFFFFFFu;

// Files that the open reads by key.
constexpr BIG_KEY BIG_C_StreamSizeTableKey = 0x0D00C9B6u;
constexpr BIG_KEY BIG_C_WorldListIndexKey = 0x0D0A899Fu;

// Header at position 0.
struct BIG_tdst_ToSave {
    char ac_Def[4];            // "BIG" and a zero byte
    uint32_t ul_Word1;         // not read
    uint32_t ul_NumKeys;       // word 2: expected number of keys
    uint32_t ul_Word3;         // not read
    uint32_t ul_Word4;         // not read; the copy is cleared once the FAT is read
    uint32_t aul_Words5to8[4]; // not read
    uint32_t ul_NumFat;        // word 9: number of FAT descriptors
    uint32_t ul_UniverseKey;   // word 10: key of the universe the first world change loads
};
static_assert(sizeof(BIG_tdst_ToSave) == 44);

// FAT descriptor; the first follows the header at position 44.
constexpr uint32_t BIG_C_NextFatFollows = 0xFFFFFFFFu;
struct BIG_tdst_FatDes {
    uint32_t ul_NumEntries;
    uint32_t ul_Word1;      // not read
    uint32_t ul_PosFat;     // position of the descriptor's file table
    uint32_t ul_NextPosFat; // the next descriptor is at this - 24; BIG_C_NextFatFollows: right behind
    uint32_t ul_Word4;      // not read
    uint32_t ul_Word5;      // not read
};
static_assert(sizeof(BIG_tdst_FatDes) == 24);

// File-table entry; key BIG_C_InvalidKey marks an empty entry.
struct BIG_tdst_File {
    uint32_t ul_Pos;  // position of the file's length word
    BIG_KEY ul_Key;
};
static_assert(sizeof(BIG_tdst_File) == 8);

// A file is a length word and its data; bit 31 makes the data a redirect
// table of {key, unused} entries naming the file to read instead.
constexpr uint32_t BIG_C_RedirectFlag = 0x80000000u;
constexpr uint32_t BIG_C_LengthMask = 0x7FFFFFFFu;

// Source names that the archive's fatal errors cite.
#define BIG_C_SrcOpen "Libraries\\Sdk\\Sources\\BIGfiles\\BIGopen"
#define BIG_C_SrcFat "Libraries\\Sdk\\Sources\\BIGfiles\\BIGfat"
#define BIG_C_SrcRead "Libraries\\Sdk\\Sources\\BIGfiles\\BIGread"
#define BIG_C_SrcIo "Libraries\\Sdk\\Sources\\BIGfiles\\BIGio"
#define BIG_C_SrcComp "Libraries\\Sdk\\Sources\\BIGfiles\\BIGcomp"

// Fatal errors of the archive, the stream and the loader. The game ends
// through the engine assertion (the default); the archive tool prints and
// exits, tests and the fuzzer throw. A handler must not return.
using BIG_tdpfnv_Failure = void (*)(const char* file, int line, const char* expression,
                                    const char* message, const char* detail);
// Null restores the engine assertion.
void BIG_SetFailureHandler(BIG_tdpfnv_Failure handler);
[[noreturn]] void BIG_Fail(const char* file, int line, const char* expression,
                           const char* message, const char* detail = nullptr);
