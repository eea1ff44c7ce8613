/*
 * Keeps a list of the current profile's save files in memory, and writes, reads and deletes them.
 * PCHD_ListSaves fills the list through one callback per matching file, and the indexes given to
 * the other calls count the entries still present in it. Past the profile check, PCHD_SaveGame and
 * PCHD_LoadGame drop the list however they end, so it must be listed again before another index is
 * used. Both leave their outcome in a status word. The slot states and the current slot stand
 * apart from the list.
 */
#include "PCShell/PCsaves.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Menus/FrontEnd/PCMenuManager.h"
#include "PCShell/PCchunks.h"
#include "PCShell/PClog.h"
#include "PCShell/PCmainalloc.h"
#include "PCShell/PCprofiles.h"
#include "PCShell/PCtimer.h"
#include "Platform/Kernel/Files.h"

namespace {

// Without the terminator. PCHD_AddSaveFileCallback turns longer paths away, which keeps its strcpy
// inside SaveEntry::path.
constexpr size_t kMaxPath = 259;

// A listed save: its header and its full path. Entries come from the main
// game allocator; a freed entry leaves a hole that the indexes skip.
struct SaveEntry {
    // The file's bytes as read; PCHD_GetSaveInfo decodes the fields on demand.
    uint8_t header[PCHD_SAVE_HEADER_SIZE];
    char path[kMaxPath + 1];
};

struct SaveList {
    // Kept apart from the entries, since a profile without saves has an empty list that exists and
    // is not scanned for again.
    bool exists = false;
    std::vector<SaveEntry*> entries;
    // Made after the allocator, so that it goes before it at exit.
    SaveList() { PC_MainGameFree(PC_MainGameAlloc(1)); }
    ~SaveList() { Free(); }
    // Lowering `exists` is what lets the next PCHD_ListSaves scan the folder again.
    void Free() {
        for (SaveEntry* e : entries) PC_MainGameFree(e);
        entries.clear();
        exists = false;
    }
};

// Built on the first call, so nothing depends on the order in which static objects are made.
SaveList& Saves() {
    static SaveList list;
    return list;
}

// Set to PCHD_IO_OK when a save or load starts and overwritten when it fails; listing and deleting
// leave it alone.
uint32_t g_io_status = PCHD_IO_OK;
// 1 means succeeded and 2 failed, as PCHD_SetSaveSlotState stores them; 0 is the cleared state.
uint32_t g_slot_states[4] = {0, 1, 1, 0};
uint32_t g_current_slot = 0;

// Put together byte by byte, so neither the alignment nor the machine's byte order matters: 53 41
// 56 34 gives 0x34564153.
uint32_t LoadU32(const uint8_t* b) {
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

uint16_t LoadU16(const uint8_t* b) {
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

void StoreU32(uint8_t* b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(v >> (8 * i));
}

void StoreU16(uint8_t* b, uint16_t v) {
    b[0] = static_cast<uint8_t>(v);
    b[1] = static_cast<uint8_t>(v >> 8);
}

// The index-th entry still present.
SaveEntry* FindEntry(uint32_t index, size_t* position = nullptr) {
    for (size_t i = 0; i < Saves().entries.size(); ++i) {
        SaveEntry* e = Saves().entries[i];
        if (!e) continue;
        // Holes do not count down the index: with A, a hole and B, index 1 passes the hole and
        // finds B at position 2.
        if (index-- == 0) {
            if (position) *position = i;
            return e;
        }
    }
    return nullptr;
}

// The number is not padded, as in "Save0.SAV". A folder of 255 characters with a ten-digit number
// makes 274, which fits the buffer.
std::string SavePath(const char* folder, uint32_t n) {
    char name[300];
    std::snprintf(name, sizeof name, "%s\\%s%u%s", folder, "Save", n, ".SAV");
    return name;
}

bool CanOpenForReading(const std::string& path) {
    plat::File f;
    return f.Open(path, plat::FileAccess::Read, plat::FileDisposition::OpenExisting);
}

}  // namespace

uint32_t PCHD_GetLastIOStatus() {
    return g_io_status;
}

void PCHD_ListSaves() {
    if (Saves().exists) return;
    // Set before the profile is looked up, so without a current profile the list exists and stays
    // empty until it is freed.
    Saves().exists = true;
    PCHD_ProfileEntry* profile = PCHD_GetCurrentProfile();
    if (!profile) return;
    PCHD_ForEachFile(profile->asz_Folder, PCHD_AddSaveFileCallback, "Save*.SAV");
}

// Each test that fails returns quietly: an unsuitable file is just not listed, and the scan goes
// on.
void PCHD_AddSaveFileCallback(const char* path) {
    if (std::strlen(path) > kMaxPath) return;
    uint8_t header[PCHD_SAVE_HEADER_SIZE];
    {
        plat::File f;
        if (!f.Open(path, plat::FileAccess::Read, plat::FileDisposition::OpenExisting)) return;
        if (f.Read(header, sizeof header) != static_cast<int64_t>(sizeof header)) return;
    }
    // Offset 32 holds the data size. The CRC-32 is not tested here, so a listed save can still be
    // refused by PCHD_LoadGame.
    if (LoadU32(header) != PCHD_SAVE_MAGIC || LoadU32(header + 32) != PCHD_SAVE_DATA_SIZE) return;
    auto* e = static_cast<SaveEntry*>(PC_MainGameAlloc(sizeof(SaveEntry)));
    std::memcpy(e->header, header, sizeof header);
    std::memset(e->path, 0, sizeof e->path);
    std::strcpy(e->path, path);
    Saves().entries.push_back(e);
}

uint32_t PCHD_GetSaveCount() {
    uint32_t n = 0;
    // Holes add nothing, so the count is the range of indexes that FindEntry accepts.
    for (SaveEntry* e : Saves().entries) n += e != nullptr;
    return n;
}

// The outputs stay as they were when there is no such save.
bool PCHD_GetSaveInfo(uint32_t index, uint32_t& save_point, uint32_t& game_seconds,
                      plat::LocalTime& date) {
    SaveEntry* e = FindEntry(index);
    if (!e) return false;
    save_point = LoadU32(e->header + 4);
    game_seconds = LoadU32(e->header + 8);
    const uint8_t* t = e->header + 12;
    // Bytes 12 to 27 of the header, in the order PCHD_SaveGame stores them: the day of the week
    // comes before the day.
    date = {LoadU16(t), LoadU16(t + 2), LoadU16(t + 4), LoadU16(t + 6),
            LoadU16(t + 8), LoadU16(t + 10), LoadU16(t + 12), LoadU16(t + 14)};
    return true;
}

void PCHD_DeleteSave(uint32_t index) {
    if (SaveEntry* e = FindEntry(index)) {
        plat::DeleteFile(e->path);
        PCHD_FreeSaveEntry(index);
    }
}

// Leaves a hole, so later saves move down one index: after index 0 is freed, the old index 1
// answers to 0.
void PCHD_FreeSaveEntry(uint32_t index) {
    size_t position;
    if (SaveEntry* e = FindEntry(index, &position)) {
        PC_MainGameFree(e);
        Saves().entries[position] = nullptr;
    }
}

void PCHD_FreeSaveList() {
    Saves().Free();
}

bool PCHD_SaveGame(int32_t index, uint32_t save_point, const void* data, uint32_t size) {
    g_io_status = PCHD_IO_OK;
    PCMenuManager_ClearSavePending();
    // The current profile is used unchecked below, which relies on this call having succeeded.
    if (!PCHD_ResolveProfile()) {
        g_io_status = PCHD_IO_WRITE_FAILED;
        return false;
    }
    const char* folder = PCHD_GetCurrentProfile()->asz_Folder;

    std::string path;
    if (index < 0) {
        // Takes the lowest number whose file does not open, so gaps are filled: with Save0 and
        // Save2 there, the new save is Save1.
        for (uint32_t n = 0;; ++n) {
            path = SavePath(folder, n);
            if (!CanOpenForReading(path)) break;
        }
    } else if (SaveEntry* e = FindEntry(static_cast<uint32_t>(index))) {
        // Copied, because the entry is freed with the list before this function returns.
        path = e->path;
    } else {
        PCHD_FreeSaveList();
        g_io_status = PCHD_IO_WRITE_FAILED;
        return false;
    }

    // The common ending of the failures from here on; it returns false so that callers can return
    // its result.
    auto fail = [&](const char* format, uint32_t status) {
        PC_LogPrintf(format, path.c_str());
        PCHD_FreeSaveList();
        g_io_status = status;
        return false;
    };

    // A read-only save is refused as the system refuses to open it for
    // writing; the move below would otherwise replace it.
    if (plat::IsReadOnly(path)) {
        return fail("[Error] PCHD_SaveGame() - Unable to create the file ('%s')\n", PCHD_IO_READ_ONLY);
    }
    // The new save is written in full beside the old one and then moved over
    // it, so a failed write never loses the old save.
    std::string temp = PCHD_TempNameOf(path);
    plat::File f;
    // The temporary name ends in ".SA1", which "Save*.SAV" does not match, so a leftover is not
    // listed; CreateAlways overwrites it.
    if (!f.Open(temp, plat::FileAccess::Write, plat::FileDisposition::CreateAlways)) {
        return fail("[Error] PCHD_SaveGame() - Unable to create the file ('%s')\n",
                    PCHD_IO_WRITE_FAILED);
    }

    uint8_t header[PCHD_SAVE_HEADER_SIZE];
    StoreU32(header, PCHD_SAVE_MAGIC);
    StoreU32(header + 4, save_point);
    StoreU32(header + 8, PCTimer_GetGameTimeSeconds());
    plat::LocalTime t = plat::GetLocalTime();
    const uint16_t date[8] = {t.year, t.month, t.day_of_week, t.day,
                              t.hour, t.minute, t.second, t.milliseconds};
    for (int i = 0; i < 8; ++i) StoreU16(header + 12 + 2 * i, date[i]);
    // Covers the data only, not the header.
    StoreU32(header + 28, CRC32_Update(CRC32_gaul_Table, data, size));
    // Listing accepts only PCHD_SAVE_DATA_SIZE here.
    StoreU32(header + 32, size);

    // The first step that fails sets the message and the later ones are skipped, so the move
    // happens only after a whole write and a flush.
    const char* failure = nullptr;
    if (f.Write(header, sizeof header) != static_cast<int64_t>(sizeof header)) {
        failure = "[Error] PCHD_SaveGame() - Unable to write the file header ('%s')\n";
    } else if ((size && f.Write(data, size) != static_cast<int64_t>(size)) || !f.Flush()) {
        failure = "[Error] PCHD_SaveGame() - Unable to write the file data ('%s')\n";
    }
    // Closed before the move and the deletion, either of which can fail on an open file.
    f.Close();
    if (!failure && !plat::RenameFile(temp, path)) {
        failure = "[Error] PCHD_SaveGame() - Unable to write the file data ('%s')\n";
    }
    if (failure) {
        plat::DeleteFile(temp);
        return fail(failure, PCHD_IO_WRITE_FAILED);
    }
    // The list no longer matches the folder: it lacks the new file or holds the overwritten save's
    // old header.
    PCHD_FreeSaveList();
    return true;
}

bool PCHD_LoadGame(uint32_t index, void* buffer, uint32_t size) {
    g_io_status = PCHD_IO_OK;
    PCMenuManager_ClearLoadPending();
    SaveEntry* e = FindEntry(index);
    std::string path = e ? e->path : "";

    // Ends successes and failures alike; a null format logs nothing.
    auto finish = [&](const char* format, uint32_t status) {
        if (format) PC_LogPrintf(format, path.c_str());
        PCHD_FreeSaveList();
        g_io_status = status;
        return status == PCHD_IO_OK;
    };

    plat::File f;
    // An index without an entry is reported like a file that does not open, with an empty path in
    // the log.
    if (!e || !f.Open(path, plat::FileAccess::Read, plat::FileDisposition::OpenExisting)) {
        return finish("[Error] PCHD_LoadGame() - Unable to open '%s'\n", PCHD_IO_READ_FAILED);
    }
    uint8_t header[PCHD_SAVE_HEADER_SIZE];
    if (f.Read(header, sizeof header) != static_cast<int64_t>(sizeof header)) {
        return finish("[Error] PCHD_LoadGame() - Error while reading the file header ('%s')\n",
                      PCHD_IO_READ_FAILED);
    }
    if (LoadU32(header) != PCHD_SAVE_MAGIC) {
        return finish("[Error] PCHD_LoadGame() - Invalid save game file ('%s')\n",
                      PCHD_IO_INVALID_DATA);
    }
    // Tested before the allocation, so the amount read is the caller's size and the copy below
    // cannot outgrow its buffer.
    if (LoadU32(header + 32) != size) {
        return finish("[Error] PCHD_LoadGame() - Invalid game data size ('%s')\n",
                      PCHD_IO_INVALID_DATA);
    }
    // Read aside first: the caller's buffer is the live game state, which a
    // damaged save must not touch.
    std::unique_ptr<uint8_t, void (*)(void*)> data(
        static_cast<uint8_t*>(PC_MainGameAlloc(size)), PC_MainGameFree);
    if (f.Read(data.get(), size) != static_cast<int64_t>(size)) {
        return finish("[Error] PCHD_LoadGame() - Error while reading the saved buffer ('%s')\n",
                      PCHD_IO_READ_FAILED);
    }
    if (CRC32_Update(CRC32_gaul_Table, data.get(), size) != LoadU32(header + 28)) {
        return finish("[Error] PCHD_LoadGame() - Invalid game data ('%s')\n", PCHD_IO_INVALID_DATA);
    }
    if (size) std::memcpy(buffer, data.get(), size);
    return finish(nullptr, PCHD_IO_OK);
}

// Slots 1 and 2 keep their states.
void PCHD_ClearSaveFlags() {
    g_slot_states[0] = 0;
    g_slot_states[3] = 0;
}

void PCHD_SetSaveSlotState(uint32_t index, bool succeeded) {
    if (index < 4) g_slot_states[index] = succeeded ? 1 : 2;
}

// An index past 3 reads as a cleared slot.
uint32_t PCHD_GetSaveSlotState(uint32_t index) {
    return index < 4 ? g_slot_states[index] : 0;
}

void PCHD_SetCurrentSaveSlot(uint32_t slot) {
    g_current_slot = slot;
}

uint32_t PCHD_GetCurrentSaveSlot() {
    return g_current_slot;
}
