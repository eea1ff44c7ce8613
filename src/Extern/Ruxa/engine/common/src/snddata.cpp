/*
 * Keeps the directories and the language folder in which the sound engine looks for its data,
 * turns file names into full paths by searching them, and reads and writes the options file. The
 * master directory has to be set before partial ones are added. A lookup first asks the sound
 * table of contents whether a file is localised, then tries the directories in an order that
 * depends on the answer. The soft directory has to be set before SND_fn_bReadOptionsIni, which
 * builds the path that the option getter and setter use.
 */
#include "snddata.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Platform/Debug/DebugOutput.h"
#include "Platform/Kernel/ProfileStrings.h"
#include "sndldbin.h"
#include "sndpc.h"
#include "sndreal.h"
#include "sndthrd.h"

namespace {

constexpr uint32_t kMaxPath = 255;  // characters of a directory or a joined path
constexpr uint32_t kMaxLanguage = 8;
constexpr char kFile[] = "snddata";

// Empty means not set. A set path has passed Normalise, so a file name can be appended directly.
char g_szMaster[kMaxPath + 1];
// Kept as given; SND_fn_bReadOptionsIni adds the separator itself.
char g_szSoft[kMaxPath + 1];
// Empty means that no language is chosen, and the searches then leave out the language folders.
char g_szLanguage[kMaxLanguage + 1];
std::vector<std::string> g_PartialDirectories;  // search order
// Empty until SND_fn_bReadOptionsIni has run.
char g_szOptionsFile[kMaxPath + 1];
bool g_bSupervisor = false;
void* g_hModuleDbg = nullptr;

// A copy with every '/' and '\' made the separator; false (with the report)
// when a non-empty path lacks the final one.
bool Normalise(const char* path, std::string* out, const char* missing_final) {
    out->assign(path);
    for (char& c : *out) {
        if (c == '/' || c == '\\') c = SND_fn_cGetDirectorySeparator();
    }
    // An empty path is accepted. As a master directory it reads as not set, and
    // SND_fn_vAddPartialDirectory then refuses to add anything.
    if (!out->empty() && out->back() != SND_fn_cGetDirectorySeparator()) {
        SND_fn_vDisplayError(SND_ERR_DIRECTORY, missing_final);
        return false;
    }
    return true;
}

// dir (+ language + '/') + name, each step bounded to 255 characters.
bool Join(const char* dir, bool language, const char* name, std::string* out) {
    // On failure out holds whatever was joined so far, so a caller must not use it as a path.
    out->assign(dir);
    if (out->size() > kMaxPath) return false;
    if (language) {
        *out += g_szLanguage;
        *out += SND_fn_cGetDirectorySeparator();
        if (out->size() > kMaxPath) return false;
    }
    *out += name;
    return out->size() <= kMaxPath;
}

// The pack holds the candidate; testing lower-cases it and turns '\' to '/'.
bool Exists(std::string* candidate) {
    // The test edits its argument in place, hence the writable, terminated copy. The edited text
    // goes back into the candidate whether or not the file was found, so a path accepted by this
    // test comes out in the spelling that was tested.
    std::vector<char> buf(candidate->begin(), candidate->end());
    buf.push_back(0);
    bool found = SND_fn_bTestFileExistSnd(buf.data());
    candidate->assign(buf.data());
    return found;
}

// Writes at most out_size - 2 characters and the terminator: a size of 8 takes 6 characters and
// leaves the last byte alone. Sizes below 2 write nothing, and the callers have already zeroed the
// buffer by then.
void CopyOut(const std::string& value, char* out, uint32_t out_size) {
    if (!out || out_size < 2) return;
    size_t n = std::min<size_t>(value.size(), out_size - 2);
    std::memcpy(out, value.data(), n);
    out[n] = 0;
}

}  // namespace

void SND_fn_vSetMasterDirectory(const char* path) {
    if (!path) {
        SND_fn_vDisplayError(SND_ERR_DIRECTORY,
                             "Error in SND_fn_vSetMasterDirectory : Game send us a NULL pointer string");
        return;
    }
    std::string p;
    if (!Normalise(path, &p, "Error in SND_fn_vSetMasterDirectory : path string must include final \\ or /."))
        return;
    // Checks that can fail come before the lock. It has no guard object, so a return placed
    // between entering and quitting would leave it held.
    SND_M_EnterSnd(kFile);
    SND_fn_vStrncpy(g_szMaster, p.c_str(), sizeof g_szMaster);
    SND_fn_vQuitCriticalSectionThreadSnd();
}

bool SND_fn_bGetMasterDirectory(char* out, uint32_t size) {
    if (!out) {
        SND_fn_vDisplayError(SND_ERR_DIRECTORY,
                             "Error in SND_fn_vGetMasterDirectory : the function receive a NULL pointer string");
        return false;
    }
    SND_M_EnterSnd(kFile);
    // The test keeps size - 1 from wrapping. A longer path is cut to fit, and a size of 0 writes
    // nothing yet still answers true.
    if (size > 0) {
        size_t n = std::min<size_t>(std::strlen(g_szMaster), size - 1);
        std::memcpy(out, g_szMaster, n);
        out[n] = 0;
    }
    SND_fn_vQuitCriticalSectionThreadSnd();
    return true;
}

void SND_fn_vAddPartialDirectory(const char* path) {
    if (!path) {
        SND_fn_vDisplayError(SND_ERR_DIRECTORY,
                             "Error in SndFile:SND_fn_vAddPartialDirectory : Game send us a NULL pointer string");
        return;
    }
    if (g_szMaster[0] == 0) {
        SND_fn_vDisplayError(SND_ERR_DIRECTORY,
                             "Error in SndFile:SND_fn_vAddPartialDirectory : Game has not set the Master Directory.");
        return;
    }
    std::string p;
    if (!Normalise(path, &p, "Error in SND_fn_vAddPartialDirectory : path string must include final \\ or /."))
        return;
    if (p.size() > kMaxPath) p.resize(kMaxPath);
    SND_M_EnterSnd(kFile);
    // A directory that is already known is dropped silently, and that includes the master and the
    // language folder of any known directory. SND_fn_bIsDataDirectory enters the same lock again,
    // so the lock must allow nesting.
    if (!SND_fn_bIsDataDirectory(p.c_str())) g_PartialDirectories.push_back(p);
    SND_fn_vQuitCriticalSectionThreadSnd();
}

void SND_fn_vRemovePartialDirectory(const char* path) {
    if (!path) return;
    SND_M_EnterSnd(kFile);
    for (auto it = g_PartialDirectories.begin(); it != g_PartialDirectories.end(); ++it) {
        // The path is compared as given, without the separator conversion done on adding, so it
        // must use the stored separators. The loop stops after the erase because the iterator is
        // no longer valid.
        if (SND_fn_lStriCmp(it->c_str(), path) == 0) {
            g_PartialDirectories.erase(it);
            break;
        }
    }
    SND_fn_vQuitCriticalSectionThreadSnd();
}

// The language and the soft directory survive. Partial directories are refused again until a new
// master is set.
void SND_fn_vPurgeAllDirectories() {
    SND_M_EnterSnd(kFile);
    g_szMaster[0] = 0;
    g_PartialDirectories.clear();
    SND_fn_vQuitCriticalSectionThreadSnd();
}

uint32_t SND_fn_ulGetNumberOfPartialDirectory() {
    // The extra one counts the master directory. SND_fn_bGetOnePartialDirectory indexes the
    // partial ones only, so with two of them this answers 3 while the valid indexes are 0 and 1.
    return static_cast<uint32_t>(g_PartialDirectories.size()) + 1;
}

bool SND_fn_bGetOnePartialDirectory(uint32_t index, char* out, uint32_t size) {
    if (!out) {
        SND_fn_vDisplayError(SND_ERR_WARNING, "Invalid string pointer.");
        return false;
    }
    if (index >= g_PartialDirectories.size()) {
        SND_fn_vDisplayError(SND_ERR_WARNING, "Partial directory element number is bigger than current number of "
                                              "PArtial directories.");
        return false;
    }
    SND_fn_vStrncpy(out, g_PartialDirectories[index].c_str(), size);
    return true;
}

const char* SND_fn_szGetSoftDirectory() { return g_szSoft; }

void SND_fn_vSetSoftDirectory(const char* path) {
    if (!path) return;
    SND_M_EnterSnd(kFile);
    SND_fn_vStrncpy(g_szSoft, path, sizeof g_szSoft);
    SND_fn_vQuitCriticalSectionThreadSnd();
}

// Sets the folder without reloading anything, and null clears it. SND_fn_vSetCurrentLanguage is
// the one that reloads the localised maps on a change.
void SND_fn_vSetCurrentLangDirectory(const char* name) {
    SND_fn_vStrncpy(g_szLanguage, name ? name : "", sizeof g_szLanguage);
}

const char* SND_fn_szGetCurrentLangDirectory() { return g_szLanguage; }

void SND_fn_vSetCurrentLanguage(const char* name) {
    if (!name) return;
    SND_M_EnterSnd(kFile);
    if (SND_fn_lStriCmp(name, g_szLanguage) != 0) {
        // Read before the copy overwrites it. Choosing the first language reloads nothing; only a
        // switch from one language to another does, with the lock still held.
        bool had = g_szLanguage[0] != 0;
        SND_fn_vStrncpy(g_szLanguage, name, sizeof g_szLanguage);
        if (had) SND_fn_vReloadLocalisedMaps();
    }
    SND_fn_vQuitCriticalSectionThreadSnd();
}

bool SND_fn_bIsDataDirectory(const char* path) {
    if (!path) return false;
    bool found = false;
    bool language = g_szLanguage[0] != 0;
    SND_M_EnterSnd(kFile);
    // The master comes first, then the partial directories in search order.
    std::vector<std::string> dirs{g_szMaster};
    dirs.insert(dirs.end(), g_PartialDirectories.begin(), g_PartialDirectories.end());
    for (const std::string& d : dirs) {
        if (SND_fn_lStriCmp(d.c_str(), path) == 0) {
            found = true;
            break;
        }
        if (!language) continue;
        // The 12 leaves room for the language's 8 characters, the separator and the terminator. A
        // directory of 244 characters is too long, as 244 + 12 is 256, and it ends the whole
        // search, not just its own turn.
        if (d.size() + 12 > kMaxPath) {
            SND_fn_vDisplayError(SND_ERR_MEMORY, "Invalid size of path.");
            break;
        }
        // With the directory "snd\" and the language "french", the path "snd\french\" counts as
        // known too.
        std::string with = d + g_szLanguage + SND_fn_cGetDirectorySeparator();
        if (SND_fn_lStriCmp(with.c_str(), path) == 0) {
            found = true;
            break;
        }
    }
    SND_fn_vQuitCriticalSectionThreadSnd();
    return found;
}

// Tries the master first and then the partial directories, by really opening the file. Language
// folders are not searched, so a file that exists only there is not found.
bool SND_fn_bFileNameExist(const char* name) {
    if (!name) return false;
    std::vector<std::string> dirs{g_szMaster};
    dirs.insert(dirs.end(), g_PartialDirectories.begin(), g_PartialDirectories.end());
    for (const std::string& d : dirs) {
        std::string path = d + name;
        // A path that is too long skips this directory only, whereas in SND_fn_vResolveFileName it
        // ends the search.
        if (path.size() >= 256) continue;
        std::vector<char> buf(path.begin(), path.end());
        buf.push_back(0);
        intptr_t f = SND_fn_hOpenFileReadSnd(buf.data());
        if (f != SND_C_INVALID_HANDLE) {
            SND_fn_vCloseFileSnd(f);
            return true;
        }
    }
    return false;
}

bool SND_fn_bLoadDataInMem(void* destination, uint32_t size, const char* path, uint32_t offset) {
    if (!path) return false;
    std::vector<char> buf(path, path + std::strlen(path) + 1);
    intptr_t f = SND_fn_hOpenFileReadSnd(buf.data());
    if (f == SND_C_INVALID_HANDLE) return false;
    SND_fn_ulSeekFileSnd(f, offset, 0);
    uint32_t got = SND_fn_ulReadFileSnd(f, size, destination);
    SND_fn_vCloseFileSnd(f);
    // A short read answers false, but the bytes that did arrive are already in the destination.
    return got == size;
}

void SND_fn_vResolveFileName(const char* name, char* out, uint32_t out_size) {
    if (out && out_size) std::memset(out, 0, out_size);
    if (!name) return;
    // Answer 1 looks in the language folders only, 2 in the plain directories only, and 3 in both.
    // Any other answer skips the search and goes straight to the report below.
    int32_t answer = SND_fn_lFindInSndToc(name);
    bool language = g_szLanguage[0] != 0;
    std::string candidate;
    bool ok = false;
    if (answer == 1 || answer == 2) {
        bool l = answer == 1;
        bool failed = false;
        for (const std::string& d : g_PartialDirectories) {
            if (!Join(d.c_str(), l, name, &candidate)) {
                // A path that is too long also rules out the master as the fallback, so the bare
                // name becomes the result.
                failed = true;
                break;
            }
            if (Exists(&candidate)) {
                ok = true;
                break;
            }
        }
        // After the partial directories the master's path is the answer,
        // found or not.
        if (!ok && !failed) ok = Join(g_szMaster, l, name, &candidate);
    } else if (answer == 3) {
        // The order is partial directories, their language folders, the master, then its language
        // folder. Unlike for answers 1 and 2, the master is tested here as well. The pointers stay
        // valid because the list does not change while they are in use.
        std::vector<std::pair<const char*, bool>> order;
        for (const std::string& d : g_PartialDirectories) order.push_back({d.c_str(), false});
        // Without this test Join would add an empty language and a bare separator.
        if (language)
            for (const std::string& d : g_PartialDirectories) order.push_back({d.c_str(), true});
        order.push_back({g_szMaster, false});
        if (language) order.push_back({g_szMaster, true});
        for (auto& [dir, l] : order) {
            if (!Join(dir, l, name, &candidate)) break;
            if (Exists(&candidate)) {
                ok = true;
                break;
            }
        }
    }
    if (!ok) {
        char text[512];
        std::snprintf(text, sizeof text, "File %s cannot be found in any DataDirectory", name);
        SND_fn_vDisplayError(SND_ERR_FILE_NOT_FOUND, text);
        // The caller still receives a name it can try to open, not an empty string.
        candidate = name;
    }
    CopyOut(candidate, out, out_size);
}

void SND_fn_vGetMasterFileName(const char* name, char* out, uint32_t out_size) {
    if (out && out_size) std::memset(out, 0, out_size);
    if (!name) return;
    // Looks in the master directory alone, with no partial directories and no language folder.
    std::string candidate = std::string(g_szMaster) + name;
    if (candidate.size() > kMaxPath) candidate.resize(kMaxPath);
    if (!Exists(&candidate)) {
        char text[512];
        std::snprintf(text, sizeof text, "File %s cannot be found in any DataDirectory", name);
        SND_fn_vDisplayError(SND_ERR_FILE_NOT_FOUND, text);
        candidate = name;
    }
    CopyOut(candidate, out, out_size);
}

bool SND_fn_bReadOptionsIni() {
    std::string path = std::string(g_szSoft);
    if (path.size() > kMaxPath) path.resize(kMaxPath);
    path += "\\";
    path += "RUXA.INI";
    if (path.size() > kMaxPath) path.resize(kMaxPath);
    SND_fn_vStrncpy(g_szOptionsFile, path.c_str(), sizeof g_szOptionsFile);
    // Only reports; the options are read in any case and the function answers true.
    if (!SND_fn_bTestSnd_Win32()) SND_fn_vDisplayError(SND_ERR_NOT_INIT, "Windows needed");
    char value[256];
    plat::GetProfileString(g_szOptionsFile, "Options", "SUPERVISATER_ON_OFF", "None", value, sizeof value);
    // The comparison is exact, so "on" in lower case leaves the switch off.
    g_bSupervisor = std::strcmp(value, "ON") == 0;
    // The debugging library is never loaded from the data folder: the option
    // is only reported.
    g_hModuleDbg = nullptr;
    if (g_bSupervisor) plat::DebugOutput("RUXA.INI: SUPERVISATER_ON_OFF is ON; the debugging library is not loaded\n");
    return true;
}

void* SND_fn_vGetHModuleDbg() { return g_hModuleDbg; }

void SND_fn_vFreeDebugModule() { g_hModuleDbg = nullptr; }

bool SND_fn_bGetOptions(const char* section, const char* key, char* out, uint32_t size) {
    if (!section || !key || !out || size == 0) return false;
    // "None" marks a missing key, so a key whose stored value is "None" counts as missing too. In
    // both cases out holds that word. The buffer needs at least 5 characters for the comparison to
    // work.
    plat::GetProfileString(g_szOptionsFile, section, key, "None", out, size);
    return std::strcmp(out, "None") != 0;
}

bool SND_fn_vSetOptions(const char* section, const char* key, const char* value) {
    // A null section or key gives the same warning and answer as a failed write.
    bool ok = section && key && plat::WriteProfileString(g_szOptionsFile, section, key, value);
    if (!ok)
        SND_fn_vDisplayError(SND_ERR_WARNING, "Cannot change options in RUXA.INI (check if file has write access).");
    return ok;
}

namespace snd {
const char* OptionsFilePath() { return g_szOptionsFile; }
void ResetDirectoriesForTests() {
    // Clearing the first character is enough, since all four buffers are read as C strings.
    g_szMaster[0] = g_szSoft[0] = g_szLanguage[0] = g_szOptionsFile[0] = 0;
    g_PartialDirectories.clear();
    g_bSupervisor = false;
    g_hModuleDbg = nullptr;
}
}  // namespace snd
