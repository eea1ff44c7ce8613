#pragma once
// Player profiles: one folder per profile under Profiles in the game folder,
// holding Profile.DAT (written as Profile.DA1 first) and the player's saved
// games; DefaultProfile.DAT (video and audio, written at every normal exit)
// and SafeProfile.DAT (video, read in safe mode) beside them. Main thread.
//
// Profile file, little-endian: "QAR4", the name (11 UTF-16 units, zero
// filled), then chunks {u32 type, u32 length, u32 CRC-32 of the body, body}
// until the end of the file. Types: 1 input, 2 video, 4 audio, 8 game options.

#include <cstdint>
#include <string>

namespace plat {
class File;
}

enum : uint32_t {
    PCHD_CHUNK_INPUT = 1,
    PCHD_CHUNK_VIDEO = 2,
    PCHD_CHUNK_AUDIO = 4,
    PCHD_CHUNK_GAME = 8,
    PCHD_CHUNKS_ALL = 0xFFFFFFFFu,
};
constexpr uint32_t PCHD_PROFILE_MAGIC = 0x34524151;  // "QAR4"
constexpr uint32_t PCHD_PROFILE_HEADER_SIZE = 26;
constexpr uint32_t PCHD_NAME_LENGTH = 10;  // characters, without the terminator

// One listed profile. The folder is where its files are; it differs from the
// name when the name holds characters that cannot name a folder.
struct PCHD_ProfileEntry {
    char16_t awc_Name[PCHD_NAME_LENGTH + 1];
    char asz_Folder[256];
};

// Last input/output status of the saved-game operations.
enum : uint32_t {
    PCHD_IO_OK = 0,
    PCHD_IO_WRITE_FAILED = 1,
    PCHD_IO_READ_ONLY = 2,
    PCHD_IO_READ_FAILED = 3,
    PCHD_IO_INVALID_DATA = 4,
};
uint32_t PCHD_GetLastIOStatus();

// ---- folders
// The game folder and "\Profiles", in a static buffer.
const char* PCHD_GetProfilesDir();
// The folder a profile of this name lives in, in a static buffer; empty when
// the name cannot name a folder (empty, ".", "..").
const char* PCHD_GetProfileDir(const char16_t* name);
// Makes Profiles and the profile's folder as needed; true when the folder
// exists afterwards.
bool PCHD_EnterProfileDir(const char16_t* name);
// Calls back with folder, "\" and the name of every file (not folder) of the
// folder whose name matches the pattern ("*" and "?" wildcards, case ignored).
void PCHD_ForEachFile(const char* folder, void (*callback)(const char* path), const char* pattern);
// The folder name of a profile name: at most 10 characters, the path
// separators, control characters and characters without a one-byte form
// mapped to "_". False for names that cannot name a folder.
bool PCHD_FolderNameOf(const char16_t* name, std::string& folder);

// ---- list
void PCHD_ScanProfiles();
uint32_t PCHD_GetProfileCount();
PCHD_ProfileEntry* PCHD_GetProfile(uint32_t index);
PCHD_ProfileEntry* PCHD_GetCurrentProfile();
PCHD_ProfileEntry* PCHD_FindProfile(const char16_t* name);
bool PCHD_ProfileExists(const char16_t* name);
bool PCHD_SelectProfile(const char16_t* name);
// Frees every entry (the process does it at exit).
void PCHD_FreeProfiles();

// ---- creation and deletion
// 0 created, 4 folder not made, 5 first save failed.
int PCHD_CreateNewProfile(const char16_t* name);
// 1 when a profile of that name exists, else PCHD_ReplaceProfile.
int PCHD_AddProfile(const char16_t* name);
// Removes a profile of that name, then 2 for an empty name or the result of
// PCHD_CreateNewProfile.
int PCHD_ReplaceProfile(const char16_t* name);
// Deletes the profile's files and folder; the entry stays listed.
bool PCHD_DeleteProfile(const char16_t* name);
// PCHD_DeleteProfile, then the entry goes (and stops being current).
void PCHD_RemoveProfile(const char16_t* name);

// ---- saving
bool PCHD_SaveProfileFile(const char* path, const char16_t* name, uint32_t chunk_mask,
                          bool zero_option9 = false);
bool PCHD_WriteChunks(plat::File& file, uint32_t chunk_mask, bool zero_option9 = false);
bool PCHD_SaveProfile(const char16_t* name, bool delete_on_failure);
// True when the file was written.
bool PCHD_SaveProfileAll(const char16_t* name);
void PCHD_SaveDefaultProfile();
bool PCHD_ResolveProfile();

// ---- loading
bool PCHD_LoadProfileFile(const char* path, uint32_t chunk_mask);
bool PCHD_ParseChunks(plat::File& file, uint32_t chunk_mask);
bool PCHD_LoadProfile(const char16_t* name);
void PCHD_LoadDefaultProfile();
void PCHD_LoadSafeProfile();
// True when the file is a profile whose every chunk is inside it with a good
// CRC-32 and which holds each chunk type of `required_chunks`.
bool PCHD_CheckProfileFile(const char* path, uint32_t required_chunks);

// The name a file is written under before it replaces `path`: its last
// character replaced by "1" (Profile.DAT is written as Profile.DA1).
std::string PCHD_TempNameOf(const std::string& path);
