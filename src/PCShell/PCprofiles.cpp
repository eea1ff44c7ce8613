/*
 * Keeps the list of player profiles found on disk and reads, writes, creates and deletes their
 * files. A scan turns the usable folders under Profiles into heap entries; the other calls look
 * entries up by name in that one shared list, which also holds the current selection. A profile
 * file is a header followed by chunks of type, length, CRC and body, which are exchanged with the
 * input manager and the game settings. Profile saves go to a temporary name and are then moved
 * over the real file, and loading chooses between the two. A new scan frees the old entries, so
 * entry pointers must not be kept across it.
 */
#include "PCShell/PCprofiles.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "PCShell/PCchunks.h"
#include "PCShell/PCgamesettings.h"
#include "PCShell/PCinput.h"
#include "PCShell/PClog.h"
#include "PCShell/PCmain.h"
#include "PCShell/PCmainalloc.h"
#include "Platform/Kernel/Files.h"
#include "Platform/Kernel/Kernel.h"

namespace {

constexpr const char* kProfileFile = "Profile.DAT";
constexpr const char* kProfileTemp = "Profile.DA1";
// Both what a normal save writes and what PCHD_LoadProfile asks for before it counts a file as
// whole.
constexpr uint32_t kAllFourChunks =
    PCHD_CHUNK_INPUT | PCHD_CHUNK_VIDEO | PCHD_CHUNK_AUDIO | PCHD_CHUNK_GAME;
// Profiles are a few hundred bytes; a file far larger is not one of ours.
// The bound also caps what one chunk can ask of the allocator.
constexpr int64_t kMaxProfileSize = 16 << 20;

// The list owns its entries, which come from the main game allocator.
struct ProfileList {
    std::vector<PCHD_ProfileEntry*> entries;
    // Null or one of the entries; Clear and RemoveEntry reset it so that it does not outlive the
    // entry it points to.
    PCHD_ProfileEntry* current = nullptr;
    // The allocator is made first, so that it is destroyed after the list at
    // exit and the list's last frees still find it.
    ProfileList() { PC_MainGameFree(PC_MainGameAlloc(1)); }
    ~ProfileList() { Clear(); }
    void Clear() {
        for (PCHD_ProfileEntry* e : entries) PC_MainGameFree(e);
        entries.clear();
        current = nullptr;
    }
};

ProfileList& Profiles() {
    static ProfileList list;
    return list;
}

// Builds the value low byte first whatever the machine's own order: the bytes 10 02 00 00 give
// 0x210.
uint32_t LoadU32(const uint8_t* b) {
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

void StoreU32(uint8_t* b, uint32_t v) {
    b[0] = static_cast<uint8_t>(v);
    b[1] = static_cast<uint8_t>(v >> 8);
    b[2] = static_cast<uint8_t>(v >> 16);
    b[3] = static_cast<uint8_t>(v >> 24);
}

// Folds A to Z and nothing else, so accented capitals stay different from their small letters.
char16_t LowerUnit(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
}

// Names compare without regard to case, over the 10 characters a name keeps.
bool SameName(const char16_t* a, const char16_t* b) {
    if (!a) a = u"";
    if (!b) b = u"";
    for (uint32_t i = 0; i < PCHD_NAME_LENGTH; ++i) {
        if (LowerUnit(a[i]) != LowerUnit(b[i])) return false;
        // The units just compared equal, so both names end here; going on would look past their
        // terminators.
        if (a[i] == 0) return true;
    }
    return true;
}

// Folds case like SameName but over the full length, because folder paths are not cut to the
// length of a name.
bool SameFolder(const char* a, const char* b) {
    size_t n = std::strlen(a);
    if (n != std::strlen(b)) return false;
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// The output must hold PCHD_NAME_LENGTH + 1 units. Clearing it first leaves a terminator even when
// the name fills the full length; a longer name is cut, and null gives an empty name.
void CopyName(char16_t* out, const char16_t* name) {
    std::memset(out, 0, sizeof(char16_t) * (PCHD_NAME_LENGTH + 1));
    for (uint32_t i = 0; name && i < PCHD_NAME_LENGTH && name[i]; ++i) out[i] = name[i];
}

bool IsEmptyName(const char16_t* name) {
    return name == nullptr || name[0] == 0;
}

// Null means that the folder and its terminator do not fit the entry; a lack of memory throws
// instead. The caller owns the entry until it is put in the list.
PCHD_ProfileEntry* NewEntry(const char16_t* name, const std::string& folder) {
    if (folder.size() >= sizeof(PCHD_ProfileEntry::asz_Folder)) return nullptr;
    auto* e = static_cast<PCHD_ProfileEntry*>(PC_MainGameAlloc(sizeof(PCHD_ProfileEntry)));
    CopyName(e->awc_Name, name);
    std::memset(e->asz_Folder, 0, sizeof e->asz_Folder);
    std::memcpy(e->asz_Folder, folder.data(), folder.size());
    return e;
}

void RemoveEntry(PCHD_ProfileEntry* e) {
    auto it = std::find(Profiles().entries.begin(), Profiles().entries.end(), e);
    if (it == Profiles().entries.end()) return;
    Profiles().entries.erase(it);
    // Reset before the block is freed, or PCHD_GetCurrentProfile would hand out a dead entry.
    if (Profiles().current == e) Profiles().current = nullptr;
    PC_MainGameFree(e);
}

// Tries a real open, so a file that is present but cannot be read counts as missing.
bool CanOpenForReading(const std::string& path) {
    plat::File f;
    return f.Open(path, plat::FileAccess::Read, plat::FileDisposition::OpenExisting);
}

// Makes the parent first, then the folder. The answer comes from a last look at the disk, so a
// folder that was already there is a success too.
bool EnterFolder(const std::string& folder) {
    std::string profiles = PCHD_GetProfilesDir();
    if (!plat::FolderExists(profiles)) plat::CreateFolder(profiles);
    if (!plat::FolderExists(folder)) plat::CreateFolder(folder);
    return plat::FolderExists(folder);
}

// Matches the whole name without regard to ASCII case. On a mismatch it returns to the last star
// and lets that star take one more character, so no recursion is needed.
bool WildMatch(const char* pattern, const char* name) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || (*pattern && lower(*pattern) == lower(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            // For "Save*.SAV" and "save1.sa1.sav", the try at ".sa1" fails on the "1"; the star
            // then grows a character at a time until ".sav" fits at the end.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    // The name is used up here, so what is left of the pattern after its trailing stars must be
    // empty.
    return *pattern == 0;
}

// The name written in a profile file's header, or false.
bool ReadHeaderName(const std::string& path, char16_t* name) {
    plat::File f;
    uint8_t head[PCHD_PROFILE_HEADER_SIZE];
    if (!f.Open(path, plat::FileAccess::Read, plat::FileDisposition::OpenExisting) ||
        f.Read(head, sizeof head) != static_cast<int64_t>(sizeof head) ||
        LoadU32(head) != PCHD_PROFILE_MAGIC) {
        return false;
    }
    // Unit i lies low byte first at offset 4 + 2 * i, the same layout PCHD_SaveProfileFile writes.
    for (uint32_t i = 0; i <= PCHD_NAME_LENGTH; ++i) {
        name[i] = static_cast<char16_t>(head[4 + 2 * i] | (head[5 + 2 * i] << 8));
    }
    // The file may hold a nonzero unit in the last place, so the terminator is forced before the
    // name is used as a string.
    name[PCHD_NAME_LENGTH] = 0;
    return name[0] != 0;
}

void DeleteMatching(const char* folder, const char* pattern) {
    PCHD_ForEachFile(folder, [](const char* path) { plat::DeleteFile(path); }, pattern);
}

}  // namespace

// ---------------------------------------------------------------- folders

const char* PCHD_GetProfilesDir() {
    // The returned pointer is good until the next call reassigns the string. PCHD_GetProfileDir
    // and EnterFolder make such calls too, so copy the result at once.
    static std::string dir;
    dir = std::string(PC_GetCurrentDir()) + "\\Profiles";
    return dir.c_str();
}

bool PCHD_FolderNameOf(const char16_t* name, std::string& folder) {
    folder.clear();
    for (uint32_t i = 0; name && i < PCHD_NAME_LENGTH && name[i]; ++i) {
        char16_t c = name[i];
        bool unusable = c < 0x20 || c == 0x7F || c > 0xFF || c == u'/' || c == u'\\';
        // Characters up to 0xFF become one byte. The mapping loses information: "A/B" and "A\B"
        // both give "A_B", which is why PCHD_CreateNewProfile looks for a folder already in use.
        folder += unusable ? '_' : static_cast<char>(c);
    }
    // The two dot names would lead to the Profiles folder itself or to its parent, not to a folder
    // of the profile's own.
    return !folder.empty() && folder != "." && folder != "..";
}

const char* PCHD_GetProfileDir(const char16_t* name) {
    static std::string dir;
    std::string folder;
    // A name without a usable folder gives an empty path, which callers test for. The call in the
    // condition fills folder before the first branch reads it.
    dir = PCHD_FolderNameOf(name, folder) ? std::string(PCHD_GetProfilesDir()) + "\\" + folder
                                          : std::string();
    return dir.c_str();
}

bool PCHD_EnterProfileDir(const char16_t* name) {
    std::string folder = PCHD_GetProfileDir(name);
    return !folder.empty() && EnterFolder(folder);
}

void PCHD_ForEachFile(const char* folder, void (*callback)(const char* path), const char* pattern) {
    // The names compared below are bare, so a pattern written with a leading separator would match
    // nothing.
    if (*pattern == '\\' || *pattern == '/') ++pattern;
    if (std::strcmp(pattern, "*.*") == 0) pattern = "*";  // names without a dot match too
    std::string base = folder;
    for (const std::string& name : plat::ListFolder(base)) {
        // The path lives for the length of the callback; a callback that wants to keep it must
        // copy it.
        std::string path = base + "\\" + name;
        if (WildMatch(pattern, name.c_str()) && plat::FileExists(path)) callback(path.c_str());
    }
}

// ---------------------------------------------------------------- list

void PCHD_ScanProfiles() {
    // The current profile survives a new scan when its folder is still there.
    char16_t current[PCHD_NAME_LENGTH + 1] = {};
    bool had_current = Profiles().current != nullptr;
    // Clear frees the current entry, so its name is copied out now and looked up again after the
    // scan.
    if (had_current) CopyName(current, Profiles().current->awc_Name);
    Profiles().Clear();

    std::string profiles = PCHD_GetProfilesDir();
    for (const std::string& folder_name : plat::ListFolder(profiles)) {
        std::string folder = profiles + "\\" + folder_name;
        // Plain files such as DefaultProfile.DAT lie in the same directory and are passed over.
        if (!plat::FolderExists(folder)) continue;
        std::string dat = folder + "\\" + kProfileFile;
        std::string da1 = folder + "\\" + kProfileTemp;
        // Either file is enough: a first save that stopped before its move leaves just
        // Profile.DA1.
        if (!CanOpenForReading(dat) && !CanOpenForReading(da1)) continue;

        // The folder's name read as characters; the name kept in the file
        // when the folder was made from it (a name with mapped characters).
        char16_t name[PCHD_NAME_LENGTH + 1] = {};
        for (uint32_t i = 0; i < PCHD_NAME_LENGTH && i < folder_name.size(); ++i) {
            // The cast to unsigned char keeps byte 0xE9 as character 0x00E9; a signed char would
            // widen to 0xFFE9.
            name[i] = static_cast<unsigned char>(folder_name[i]);
        }
        char16_t stored[PCHD_NAME_LENGTH + 1];
        std::string mapped;
        // The stored name counts if it maps back to this very folder. A folder copied by hand to
        // "Bob2" whose header still says "Bob" is therefore listed as "Bob2".
        if ((ReadHeaderName(da1, stored) || ReadHeaderName(dat, stored)) &&
            PCHD_FolderNameOf(stored, mapped) && SameFolder(mapped.c_str(), folder_name.c_str())) {
            CopyName(name, stored);
        }
        // Lookups go by name, so a second entry with the same name could not be reached. Folders
        // "Player00001" and "Player00002" are both cut to "Player0000", and the first one listed
        // wins.
        if (PCHD_FindProfile(name)) continue;
        if (PCHD_ProfileEntry* e = NewEntry(name, folder)) Profiles().entries.push_back(e);
    }
    // Null when the name did not turn up again, which leaves no profile selected.
    if (had_current) Profiles().current = PCHD_FindProfile(current);
}

uint32_t PCHD_GetProfileCount() {
    return static_cast<uint32_t>(Profiles().entries.size());
}

// Entries stand in the order the scan met them, with newly created ones at the end; an index past
// the end gives null.
PCHD_ProfileEntry* PCHD_GetProfile(uint32_t index) {
    return index < Profiles().entries.size() ? Profiles().entries[index] : nullptr;
}

PCHD_ProfileEntry* PCHD_GetCurrentProfile() {
    return Profiles().current;
}

PCHD_ProfileEntry* PCHD_FindProfile(const char16_t* name) {
    for (PCHD_ProfileEntry* e : Profiles().entries) {
        if (SameName(e->awc_Name, name)) return e;
    }
    return nullptr;
}

bool PCHD_ProfileExists(const char16_t* name) {
    return PCHD_FindProfile(name) != nullptr;
}

// An empty or null name clears the selection. Choosing a profile while one is selected is refused,
// even for the same name, so a switch takes two calls: first the empty name, then the new one.
bool PCHD_SelectProfile(const char16_t* name) {
    if (IsEmptyName(name)) {
        Profiles().current = nullptr;
        return true;
    }
    PCHD_ProfileEntry* e = PCHD_FindProfile(name);
    if (!e || Profiles().current) return false;
    Profiles().current = e;
    return true;
}

void PCHD_FreeProfiles() {
    Profiles().Clear();
}

// ---------------------------------------------------------------- creation and deletion

int PCHD_CreateNewProfile(const char16_t* name) {
    std::string folder = PCHD_GetProfileDir(name);
    // A folder that another profile already uses (two names that map to one
    // folder) is refused like one that cannot be made.
    bool taken = false;
    for (PCHD_ProfileEntry* e : Profiles().entries) {
        if (SameFolder(e->asz_Folder, folder.c_str())) taken = true;
    }
    // EnterFolder comes last so that a name refused by the other tests leaves no new folder on
    // disk. The length test also guarantees that NewEntry below does not return null.
    if (folder.empty() || taken || folder.size() >= sizeof(PCHD_ProfileEntry::asz_Folder) ||
        !EnterFolder(folder)) {
        PC_LogPrintf("[Error] PCHD_CreateNewProfile() - Path creation failed\n");
        return 4;
    }
    PCHD_ProfileEntry* e = NewEntry(name, folder);
    // The entry must be in the list before the save, because PCHD_SaveProfile finds it there by
    // name.
    Profiles().entries.push_back(e);
    if (!PCHD_SaveProfile(e->awc_Name, true)) {
        // The save has only dealt with the disk; the entry itself is still in the list and is
        // dropped here.
        RemoveEntry(e);
        return 5;
    }
    return 0;
}

// Returns 0 when the profile was made, 1 when the name is taken, 2 for an empty name, 4 when the
// folder cannot be used and 5 when the file cannot be written.
int PCHD_AddProfile(const char16_t* name) {
    if (PCHD_ProfileExists(name)) return 1;
    return PCHD_ReplaceProfile(name);
}

int PCHD_ReplaceProfile(const char16_t* name) {
    // The old entry has to go first, or PCHD_CreateNewProfile would find its folder taken and
    // return 4.
    if (PCHD_ProfileExists(name)) PCHD_RemoveProfile(name);
    if (IsEmptyName(name)) return 2;
    return PCHD_CreateNewProfile(name);
}

// Removes files and leaves the list alone, so an entry held by the caller stays valid;
// PCHD_RemoveProfile is the call that drops both. A name that is not listed counts as already
// deleted.
bool PCHD_DeleteProfile(const char16_t* name) {
    PCHD_ProfileEntry* e = PCHD_FindProfile(name);
    if (!e) {
        PC_LogPrintf("[Warning] PCHD_DeleteProfile() - Profile was not found\n");
        return true;
    }
    std::string folder = e->asz_Folder;
    plat::DeleteFile(folder + "\\" + kProfileFile);
    plat::DeleteFile(folder + "\\" + kProfileTemp);
    DeleteMatching(folder.c_str(), "Save*.SAV");
    DeleteMatching(folder.c_str(), "Save*.SA1");  // a save cut short by a crash
    plat::RemoveFolder(folder);  // stays when other files remain
    return true;
}

void PCHD_RemoveProfile(const char16_t* name) {
    // The files go first, because their folder is read from the entry that the next line frees.
    PCHD_DeleteProfile(name);
    if (PCHD_ProfileEntry* e = PCHD_FindProfile(name)) RemoveEntry(e);
}

// ---------------------------------------------------------------- saving

std::string PCHD_TempNameOf(const std::string& path) {
    std::string temp = path;
    // Turns "DefaultProfile.DAT" into "DefaultProfile.DA1", which keeps the temporary file in the
    // same folder as its target.
    if (!temp.empty()) temp.back() = '1';
    return temp;
}

bool PCHD_WriteChunks(plat::File& file, uint32_t chunk_mask, bool zero_option9) {
    static const uint32_t kOrder[4] = {PCHD_CHUNK_INPUT, PCHD_CHUNK_VIDEO, PCHD_CHUNK_AUDIO,
                                       PCHD_CHUNK_GAME};
    // A body is gathered in memory before it is written, because its length and CRC stand in front
    // of it in the file.
    ScopedWriteBuffer body;
    GameSettingsMgr* settings = PC_GetGameSettings();
    for (uint32_t type : kOrder) {
        if (!(chunk_mask & type)) continue;
        // One buffer serves all the chunks in turn. When there are no settings it stays empty, and
        // a chunk of length 0 is still written, so PCHD_CheckProfileFile sees that type as
        // present.
        body.Reset();
        switch (type) {
            case PCHD_CHUNK_INPUT: PC_gst_InputManager.SaveData(body); break;
            case PCHD_CHUNK_VIDEO:
                if (settings) settings->SaveVideoData(body, zero_option9);
                break;
            case PCHD_CHUNK_AUDIO:
                if (settings) settings->SaveAudioData(body);
                break;
            case PCHD_CHUNK_GAME:
                if (settings) settings->SaveGameSettingsData(body);
                break;
        }
        uint8_t head[12];
        StoreU32(head, type);
        StoreU32(head + 4, body.size);
        StoreU32(head + 8, CRC32_Update(CRC32_gaul_Table, body.data, body.size));
        if (file.Write(head, 12) != 12) return false;
        if (body.size && file.Write(body.data, body.size) != static_cast<int64_t>(body.size)) {
            return false;
        }
    }
    return true;
}

bool PCHD_SaveProfileFile(const char* path, const char16_t* name, uint32_t chunk_mask,
                          bool zero_option9) {
    plat::File f;
    // An existing file is emptied at once, so callers here pass a temporary path and rename it
    // after success.
    if (!f.Open(path, plat::FileAccess::Write, plat::FileDisposition::CreateAlways)) {
        PC_LogPrintf("[Error] PCHD_SaveProfileFile() - Unable to create the profile file [%u]\n",
                     static_cast<unsigned>(plat::LastError()));
        return false;
    }
    // Zeroed so that a short name is followed by zero units, which ReadHeaderName takes as its
    // end.
    uint8_t head[PCHD_PROFILE_HEADER_SIZE] = {};
    StoreU32(head, PCHD_PROFILE_MAGIC);
    for (uint32_t i = 0; name && i < PCHD_NAME_LENGTH && name[i]; ++i) {
        head[4 + 2 * i] = static_cast<uint8_t>(name[i]);
        head[5 + 2 * i] = static_cast<uint8_t>(name[i] >> 8);
    }
    // The steps stop at the first failure. The flush is part of the result because callers move
    // the file over the old one as soon as this returns true.
    bool ok = f.Write(head, sizeof head) == static_cast<int64_t>(sizeof head) &&
              PCHD_WriteChunks(f, chunk_mask, zero_option9) && f.Flush();
    f.Close();
    return ok;
}

bool PCHD_SaveProfile(const char16_t* name, bool delete_on_failure) {
    PCHD_ProfileEntry* e = PCHD_FindProfile(name);
    if (!e) {
        PC_LogPrintf("[Error] PCHD_SaveProfile() - Unable to find the profile in the profile entries\n");
        return false;
    }
    std::string folder = e->asz_Folder;
    if (!EnterFolder(folder)) {
        PC_LogPrintf("[Error] PCHD_SaveProfile() - Unable to create the profile directory\n");
        return false;
    }
    // Written in full beside the old file, then moved over it in one step:
    // the old profile stays whole until the new one is.
    std::string dat = folder + "\\" + kProfileFile;
    std::string da1 = folder + "\\" + kProfileTemp;
    // Writes the spelling kept in the entry, since the lookup ignores case and the caller's
    // spelling may differ.
    if (PCHD_SaveProfileFile(da1.c_str(), e->awc_Name, kAllFourChunks) && plat::RenameFile(da1, dat)) {
        return true;
    }
    // A leftover Profile.DA1 would be taken for a newer save by the next load.
    plat::DeleteFile(da1);
    if (delete_on_failure) PCHD_DeleteProfile(name);
    PC_LogPrintf("[Error] PCHD_SaveProfile() - Unable to write the profile file\n");
    return false;
}

bool PCHD_SaveProfileAll(const char16_t* name) { return PCHD_SaveProfile(name, false); }

void PCHD_SaveDefaultProfile() {
    std::string path = std::string(PCHD_GetProfilesDir()) + "\\DefaultProfile.DAT";
    std::string temp = PCHD_TempNameOf(path);
    // Holds just the video and audio chunks, so loading the defaults leaves the input and game
    // settings as they are.
    if (PCHD_SaveProfileFile(temp.c_str(), u"Default", PCHD_CHUNK_VIDEO | PCHD_CHUNK_AUDIO, true) &&
        plat::RenameFile(temp, path)) {
        return;
    }
    plat::DeleteFile(temp);
    PC_LogPrintf("[Error] Error while writing the default profile\n");
}

// Makes sure the selected profile has a Profile.DAT that can be opened, writing the present
// settings to one if need be. False when nothing is selected.
bool PCHD_ResolveProfile() {
    PCHD_ProfileEntry* e = Profiles().current;
    if (!e) return false;
    if (std::find(Profiles().entries.begin(), Profiles().entries.end(), e) ==
        Profiles().entries.end()) {
        PC_LogPrintf("[Error] PCHD_ResolveProfile() - Unable to find the profile in the profile entries\n");
        return false;
    }
    std::string folder = e->asz_Folder;
    if (CanOpenForReading(folder + "\\" + kProfileFile)) return true;
    return EnterFolder(folder) && PCHD_SaveProfile(e->awc_Name, false);
}

// ---------------------------------------------------------------- loading

bool PCHD_ParseChunks(plat::File& file, uint32_t chunk_mask) {
    int64_t size = file.Size();
    // A file that ends with its header is valid and simply has no chunks.
    if (size < static_cast<int64_t>(PCHD_PROFILE_HEADER_SIZE) + 1) return true;
    if (file.Seek(PCHD_PROFILE_HEADER_SIZE, 0) < 0) {
        PC_LogPrintf("[Error] PCHD_ParseChunks() - Error while reading a chunk header\n");
        return false;
    }
    GameSettingsMgr* settings = PC_GetGameSettings();
    ScopedReadBuffer reader;
    int64_t offset = PCHD_PROFILE_HEADER_SIZE;
    while (offset < size) {
        uint8_t head[12];
        // Fewer than 12 bytes left over after the last chunk also fail here, so trailing scraps
        // make the file bad.
        if (file.Read(head, 12) != 12) {
            PC_LogPrintf("[Error] PCHD_ParseChunks() - Error while reading a chunk header\n");
            return false;
        }
        uint32_t type = LoadU32(head), length = LoadU32(head + 4), crc = LoadU32(head + 8);
        offset += 12;
        if (length != 0) {
            // A body longer than what is left of the file is a short read;
            // known before any block is taken.
            if (static_cast<int64_t>(length) > size - offset) {
                PC_LogPrintf("[Error] PCHD_ParseChunks() - Chunk is not valid\n");
                return false;
            }
            // The smart pointer gives the block back on the early returns below as well.
            std::unique_ptr<uint8_t, void (*)(void*)> block(
                static_cast<uint8_t*>(PC_MainGameAlloc(length)), PC_MainGameFree);
            int64_t got = file.Read(block.get(), length);
            if (got < 0) {
                PC_LogPrintf("[Error] PCHD_ParseChunks() - Error while reading a chunk\n");
                return false;
            }
            if (got != static_cast<int64_t>(length) ||
                CRC32_Update(CRC32_gaul_Table, block.get(), length) != crc) {
                PC_LogPrintf("[Error] PCHD_ParseChunks() - Chunk is not valid\n");
                return false;
            }
            // The block is freed before the reader is used, so this relies on Assign taking a copy
            // of the bytes.
            reader.Assign(block.get(), length);
            block.reset();
            // The mask is applied after the CRC test, so a damaged chunk fails the load even if it
            // was not asked for. Chunks take effect as they are read: those before a bad one have
            // already been applied.
            if (chunk_mask & type) {
                switch (type) {
                    case PCHD_CHUNK_INPUT: PC_gst_InputManager.LoadData(reader); break;
                    case PCHD_CHUNK_VIDEO:
                        if (settings) settings->LoadVideoData(reader);
                        break;
                    case PCHD_CHUNK_AUDIO:
                        if (settings) settings->LoadAudioData(reader);
                        break;
                    case PCHD_CHUNK_GAME:
                        if (settings) settings->LoadGameSettingsData(reader);
                        break;
                    default: break;  // another type: skipped
                }
            }
        }
        // Keeps step with the file position: a chunk with a 20-byte body moves the offset on by 12
        // + 20 = 32.
        offset += length;
    }
    return true;
}

bool PCHD_LoadProfileFile(const char* path, uint32_t chunk_mask) {
    plat::File f;
    if (!f.Open(path, plat::FileAccess::Read, plat::FileDisposition::OpenExisting)) {
        PC_LogPrintf("[Error] PCHD_LoadProfileFile() - Unable to open the profile file\n");
        return false;
    }
    uint8_t head[PCHD_PROFILE_HEADER_SIZE];
    int64_t got = f.Read(head, sizeof head);
    if (got < 0) {
        PC_LogPrintf("[Error] PCHD_LoadProfileFile() - Unable to read the profile file header\n");
        return false;
    }
    // A file shorter than the header counts as invalid, apart from the read error above. The size
    // limit is tested before PCHD_ParseChunks allocates a block for a body.
    if (got != static_cast<int64_t>(sizeof head) || LoadU32(head) != PCHD_PROFILE_MAGIC ||
        f.Size() > kMaxProfileSize) {
        PC_LogPrintf("[Error] PCHD_LoadProfileFile() - Invalid profile file\n");
        return false;
    }
    if (!PCHD_ParseChunks(f, chunk_mask)) {
        PC_LogPrintf("[Error] PCHD_LoadProfileFile() - Error while reading the file\n");
        return false;
    }
    return true;
}

// Walks the chunks as PCHD_ParseChunks does but hands nothing to the settings, so a file can be
// judged before it is chosen for loading.
bool PCHD_CheckProfileFile(const char* path, uint32_t required_chunks) {
    plat::File f;
    if (!f.Open(path, plat::FileAccess::Read, plat::FileDisposition::OpenExisting)) return false;
    int64_t size = f.Size();
    // The lower bound makes the magic readable below; the upper one limits the buffer that takes
    // the whole file.
    if (size < PCHD_PROFILE_HEADER_SIZE || size > kMaxProfileSize) return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (f.Read(bytes.data(), bytes.size()) != size || LoadU32(bytes.data()) != PCHD_PROFILE_MAGIC) {
        return false;
    }
    uint32_t seen = 0;
    size_t at = PCHD_PROFILE_HEADER_SIZE;
    while (at < bytes.size()) {
        if (bytes.size() - at < 12) return false;
        uint32_t type = LoadU32(&bytes[at]), length = LoadU32(&bytes[at + 4]);
        uint32_t crc = LoadU32(&bytes[at + 8]);
        at += 12;
        // The test above keeps at within the buffer, so this subtraction cannot wrap, while at +
        // length could with a 32-bit size_t.
        if (length > bytes.size() - at) return false;
        if (length && CRC32_Update(CRC32_gaul_Table, &bytes[at], length) != crc) return false;
        // Types are single bits gathered in one mask, so repeated or unknown types do no harm to
        // the final test.
        seen |= type;
        at += length;
    }
    return (seen & required_chunks) == required_chunks;
}

bool PCHD_LoadProfile(const char16_t* name) {
    PCHD_ProfileEntry* e = PCHD_FindProfile(name);
    if (!e) {
        PC_LogPrintf("[Error] PCHD_LoadProfile() - Unable to find the profile in the profile entries\n");
        return false;
    }
    // Profile.DA1 is only ever left by a save that stopped before its final
    // move, so it is the newer file; it is taken when it is whole, and a torn
    // one never shadows a good Profile.DAT.
    std::string folder = e->asz_Folder;
    std::string da1 = folder + "\\" + kProfileTemp;
    std::string dat = folder + "\\" + kProfileFile;
    std::string path = dat;
    if (CanOpenForReading(da1)) {
        // Profile.DAT wins in one case: Profile.DA1 is torn and Profile.DAT is whole. If both are
        // torn, or Profile.DAT cannot be opened, Profile.DA1 is tried.
        bool take_dat = CanOpenForReading(dat) && !PCHD_CheckProfileFile(da1.c_str(), kAllFourChunks) &&
                        PCHD_CheckProfileFile(dat.c_str(), kAllFourChunks);
        if (!take_dat) path = da1;
    }
    // In safe mode the video chunk is still read and checked, but the video settings in memory
    // stay as they are.
    uint32_t mask = PC_IsSafeMode() ? (PCHD_CHUNKS_ALL & ~PCHD_CHUNK_VIDEO) : PCHD_CHUNKS_ALL;
    if (!PCHD_LoadProfileFile(path.c_str(), mask)) {
        PC_LogPrintf("[Error] PCHD_LoadProfile() - PCHD_LoadProfileFile() failed\n");
        return false;
    }
    return true;
}

void PCHD_LoadDefaultProfile() {
    std::string path = std::string(PCHD_GetProfilesDir()) + "\\DefaultProfile.DAT";
    uint32_t mask = PC_IsSafeMode() ? PCHD_CHUNK_AUDIO : (PCHD_CHUNK_VIDEO | PCHD_CHUNK_AUDIO);
    if (!PCHD_LoadProfileFile(path.c_str(), mask)) {
        PC_LogPrintf("[Error] Error while loading the default profile\n");
        // A missing or bad file is written anew from the video and audio settings now in memory,
        // so that a later start finds one.
        PCHD_SaveDefaultProfile();
    }
}

// Applies nothing but video settings; unlike the default profile, a file that fails to load is
// reported and not recreated.
void PCHD_LoadSafeProfile() {
    std::string path = std::string(PCHD_GetProfilesDir()) + "\\SafeProfile.DAT";
    if (!PCHD_LoadProfileFile(path.c_str(), PCHD_CHUNK_VIDEO)) {
        PC_LogPrintf("[Error] Error while loading the safe mode profile\n");
    }
}
