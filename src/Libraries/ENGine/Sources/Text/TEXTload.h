#pragma once
// Text banks: the game's texts by subject, each bank in up to five languages.
// A text list names the banks a world needs; the common list (key 1) is
// loaded once for everything. Banks are shared by key between the lists and
// counted; a language change reloads the current list and the common list.
//
// Loads run on the main thread or on the world-list loader thread (never both
// at once); everything else here runs on the main thread.

#include <cstdint>

#include "Libraries/Sdk/Sources/BIGfiles/BIGdefs.h"

constexpr int32_t TEXT_C_LanguageCount = 5;  // English, French, Spanish, Italian, German
constexpr BIG_KEY TEXT_C_CommonListKey = 1;
constexpr uint32_t TEXT_C_OffsetRecordSize = 68;  // offset word and a 64-byte name

// A loaded bank. Offsets and text are kept with their sizes in front, so that
// a text is only ever read inside its bank (see TEXT_pc_GetText).
struct TEXT_tdst_Bank {
    BIG_KEY ul_Key;
    uint32_t ul_NbEntries;
    uint32_t* pul_Offsets;  // [count, offset 0, offset 1, ...]
    uint8_t* puc_Text;      // [u32 length, bytes..., 0]
    int32_t l_RefCount;
};

extern int32_t TEXT_gi_Language;
// The current world's text list, BIG_C_InvalidKey when none.
extern BIG_KEY TEXT_gul_CurrentListKey;
// Banks of the common list and of the current list.
extern TEXT_tdst_Bank** TEXT_gdpst_CommonBanks;
extern int32_t TEXT_gi_NbCommonBanks;
extern TEXT_tdst_Bank** TEXT_gdpst_ListBanks;
extern int32_t TEXT_gi_NbListBanks;

// Engine start: zeroes the globals and takes the language of the local settings.
void TEXT_InitLanguage();
// A language outside 0..4 becomes 0; the current language changes nothing.
// Otherwise every bank is released and the current list reloaded.
void TEXT_SetLanguage(int32_t language);
int32_t TEXT_GetCurrentLanguage();
int32_t TEXT_GetLanguageCount();
// Loads a world's text list (from its own stream with dynamic loading on).
// Nothing for BIG_C_InvalidKey.
void TEXT_LoadListTexts(BIG_KEY list_key);
// Loads a text list and, once, the common list.
void TEXT_LoadList(BIG_KEY list_key);
// Releases the list banks, and with all also the common banks.
void TEXT_FreeAllBanks(int all);
// Drops one reference; the bank and its data are freed at the last one.
void TEXT_ReleaseBank(TEXT_tdst_Bank* bank);
// Engine close.
void TEXT_Close();

// Text `index` of a bank, null when the bank has no such entry or its offset
// lies outside the bank's text data. The text is zero-terminated inside it.
const char* TEXT_pc_GetText(const TEXT_tdst_Bank* bank, uint32_t index);

// The stream that holds a list's texts in a language.
BIG_KEY TEXT_ul_StreamKey(BIG_KEY list_key, int32_t language);

// Loader callbacks (resolved in queue order).
void* TEXT_ul_CallbackLoadList(uint32_t locator);
void* TEXT_ul_CallbackLoadBank(uint32_t locator);
void* TEXT_ul_CallbackLoadOffsets(uint32_t locator);
void* TEXT_ul_CallbackLoadText(uint32_t locator);
