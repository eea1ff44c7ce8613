#pragma once
// Data directories of the sound engine (master, partial, soft and language),
// the resolver that turns a data file name into its path inside the sound
// packs, and the options file RUXA.INI of the soft directory. Every directory
// is stored with '/' and ends with it. The setters and SND_fn_bIsDataDirectory
// take the sound lock; the resolver and the options take none (their callers
// hold it or run at start-up).

#include <cstdint>

void SND_fn_vSetMasterDirectory(const char* path);
bool SND_fn_bGetMasterDirectory(char* out, uint32_t size);
void SND_fn_vAddPartialDirectory(const char* path);
void SND_fn_vRemovePartialDirectory(const char* path);
void SND_fn_vPurgeAllDirectories();
// The partial directories plus one (the master counts).
uint32_t SND_fn_ulGetNumberOfPartialDirectory();
bool SND_fn_bGetOnePartialDirectory(uint32_t index, char* out, uint32_t size);
const char* SND_fn_szGetSoftDirectory();
void SND_fn_vSetSoftDirectory(const char* path);
void SND_fn_vSetCurrentLangDirectory(const char* name);
const char* SND_fn_szGetCurrentLangDirectory();
// Stores a different language and, when one was set before, reloads the
// localised maps.
void SND_fn_vSetCurrentLanguage(const char* name);
bool SND_fn_bIsDataDirectory(const char* path);
bool SND_fn_bFileNameExist(const char* name);
bool SND_fn_bLoadDataInMem(void* destination, uint32_t size, const char* path, uint32_t offset);
// The path of a data file as the SNDTOC places it; on failure the bare name.
void SND_fn_vResolveFileName(const char* name, char* out, uint32_t out_size);
// The master directory + name when the pack holds it, else the bare name.
void SND_fn_vGetMasterFileName(const char* name, char* out, uint32_t out_size);

bool SND_fn_bReadOptionsIni();
void* SND_fn_vGetHModuleDbg();
void SND_fn_vFreeDebugModule();
// Reads a key of RUXA.INI; false when it is missing (reads as "None").
bool SND_fn_bGetOptions(const char* section, const char* key, char* out, uint32_t size);
bool SND_fn_vSetOptions(const char* section, const char* key, const char* value);

namespace snd {
// The options file's path as built at start.
const char* OptionsFilePath();
// Forgets every directory, the language and the options (tests).
void ResetDirectoriesForTests();
}  // namespace snd
