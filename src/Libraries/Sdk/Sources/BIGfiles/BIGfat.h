#pragma once
// Header, FAT and key table of the archive. The key table is read-only after
// the open and may be searched from the main and the loader thread (which
// take turns; the search hint is shared without a lock).

#include <cstdint>

#include "Libraries/Sdk/Sources/BIGfiles/BIGdefs.h"

// Reads and checks the 44-byte header.
void BIG_ReadHeader();
// Reads every descriptor and file table into the key table.
void BIG_ReadFat();
void BIG_ReadFileTable(const BIG_tdst_FatDes* descriptor);
void BIG_AddKeyPos(BIG_KEY key, uint32_t position);
// Frees the key table and the descriptor array.
void BIG_FreeKeyPosTable();

// The key's file locator: the archive position of its file, or the key itself
// when the archive lacks the key. Compare with the key to tell them apart,
// or use BIG_b_FindKey.
uint32_t BIG_ul_SearchKeyToPos(BIG_KEY key);
// True (and the position) when the archive holds the key.
bool BIG_b_FindKey(BIG_KEY key, uint32_t* position);
