/*
 * These tests save, list, load, overwrite and delete games through the PCHD_ calls and check the
 * result three ways: the files on disk, the last I/O status and the log lines. Most of them use
 * one fixture that starts with an empty game folder and a selected profile. Saves are addressed by
 * their index in a list that PCHD_ListSaves builds and a load drops, so the tests list again
 * before they use an index. Broken files are written straight to disk, while failed writes are
 * provoked by a byte budget.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Menus/FrontEnd/PCMenuManager.h"
#include "PCShell/PCprofiles.h"
#include "PCShell/PCsaves.h"
#include "PCShell/PCtimer.h"
#include "Platform/Kernel/Files.h"
#include "ProfileWriter.h"
#include "SettingsFixture.h"

namespace fs = std::filesystem;
using qartools::Bytes;
using qartools::SaveFile;

namespace {

class Saves : public GameFolderTest {
protected:
    void SetUp() override {
        // The base goes first: it empties the folder and frees the profiles, which would undo the
        // two calls below.
        GameFolderTest::SetUp();
        ASSERT_EQ(PCHD_AddProfile(u"Hero"), 0);
        ASSERT_TRUE(PCHD_SelectProfile(u"Hero"));
    }

    // Byte i is i * 7 + seed modulo 256, so seed 1 gives 1, 8, 15 and so on. Two different seeds
    // differ in every byte, which lets a loaded state show which save it came from.
    static Bytes GameState(uint8_t seed) {
        Bytes b(PCHD_SAVE_DATA_SIZE);
        for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i * 7 + seed);
        return b;
    }
    // An index of -1 makes a new save; 0 and up overwrites that entry of the current list.
    static bool Save(int32_t index, uint32_t point, const Bytes& state) {
        return PCHD_SaveGame(index, point, state.data(), static_cast<uint32_t>(state.size()));
    }
    // The length of the buffer goes along as the expected data size, so the caller must size it
    // beforehand.
    static bool Load(uint32_t index, Bytes& into) {
        return PCHD_LoadGame(index, into.data(), static_cast<uint32_t>(into.size()));
    }
    // Goes round PCHD_SaveGame, so a test can place headers and sizes that the game itself would
    // not write.
    static void WriteSave(const std::string& name, const SaveFile& s) {
        Write("Profiles/Hero/" + name, s.Build());
    }
};

}  // namespace

TEST_F(Saves, SaveListAndLoad) {
    PCTimer_SetGameTimeSeconds(3725);
    Bytes state = GameState(1);
    ASSERT_TRUE(Save(-1, 17, state));
    EXPECT_EQ(PCHD_GetLastIOStatus(), PCHD_IO_OK);
    ASSERT_TRUE(Exists("Profiles/Hero/Save0.SAV"));
    EXPECT_FALSE(Exists("Profiles/Hero/Save0.SA1"));
    Bytes file = Read("Profiles/Hero/Save0.SAV");
    ASSERT_EQ(file.size(), 36u + PCHD_SAVE_DATA_SIZE);
    SaveFile expected;
    expected.savePoint = 17;
    expected.gameSeconds = 3725;
    expected.data = state;
    // The header is compared in two pieces. Bytes 12 to 27 are left out, so the test does not
    // depend on what the save puts there; everything from byte 28 on, data included, must match
    // exactly.
    Bytes head(file.begin(), file.begin() + 12), want = expected.Build();
    EXPECT_EQ(head, Bytes(want.begin(), want.begin() + 12));
    EXPECT_EQ(Bytes(file.begin() + 28, file.end()), Bytes(want.begin() + 28, want.end()));

    EXPECT_EQ(PCHD_GetSaveCount(), 0u);  // no list until asked
    PCHD_ListSaves();
    ASSERT_EQ(PCHD_GetSaveCount(), 1u);
    uint32_t point = 0, seconds = 0;
    plat::LocalTime date{};
    ASSERT_TRUE(PCHD_GetSaveInfo(0, point, seconds, date));
    EXPECT_EQ(point, 17u);
    EXPECT_EQ(seconds, 3725u);
    EXPECT_GE(date.year, 2024);

    Bytes loaded(PCHD_SAVE_DATA_SIZE, 0);
    ASSERT_TRUE(Load(0, loaded));
    EXPECT_EQ(loaded, state);
    EXPECT_EQ(PCHD_GetSaveCount(), 0u);  // the list is dropped after a load
}

TEST_F(Saves, NewSavesTakeTheFirstFreeNumber) {
    ASSERT_TRUE(Save(-1, 0, GameState(0)));
    ASSERT_TRUE(Save(-1, 0, GameState(0)));
    ASSERT_TRUE(Save(-1, 0, GameState(0)));
    EXPECT_TRUE(Exists("Profiles/Hero/Save2.SAV"));
    // Only Save1 is left after these removals. Numbering by count would give 1 and numbering after
    // the highest would give 2, so a new Save0 proves that the lowest gap is taken.
    fs::remove(Path("Profiles/Hero/Save0.SAV"));
    fs::remove(Path("Profiles/Hero/Save2.SAV"));
    ASSERT_TRUE(Save(-1, 0, GameState(0)));
    EXPECT_TRUE(Exists("Profiles/Hero/Save0.SAV"));
    EXPECT_FALSE(Exists("Profiles/Hero/Save2.SAV"));
}

TEST_F(Saves, OnlyWholeSavesOfTheRightSizeAreListed) {
    SaveFile good;
    good.data = GameState(3);
    WriteSave("Save0.SAV", good);
    SaveFile small = good;
    small.data.resize(100);
    WriteSave("Save1.SAV", small);
    SaveFile lying = good;
    // Only the size field changes; the data keeps its full length, so the length of the file alone
    // cannot rule it out.
    lying.size = 36219;
    WriteSave("Save2.SAV", lying);
    SaveFile foreign = good;
    foreign.magic = 0x33564153;
    WriteSave("Save3.SAV", foreign);
    // 20 bytes is less than the 36-byte header.
    Write("Profiles/Hero/Save4.SAV", Bytes(20, 0));
    // Valid contents do not help a file without the Save name and number, whereas the next one
    // shows that the case of the name does not matter.
    WriteSave("Other.SAV", good);
    WriteSave("save5.sav", good);
    PCHD_ListSaves();
    EXPECT_EQ(PCHD_GetSaveCount(), 2u);  // Save0 and save5
}

TEST_F(Saves, DamagedSavesFailWithTheirStatus) {
    SaveFile good;
    good.data = GameState(9);
    Bytes flipped = good.Build();
    // Changes one bit of data byte 1000. The file length and the header stay right, so the save is
    // still listed and the damage shows only on loading.
    flipped[36 + 1000] ^= 0x01;
    Bytes cut = good.Build();
    // Keeps the whole header and 5000 bytes of data, so this save is listed too and fails once the
    // data is read.
    cut.resize(36 + 5000);
    struct Case {
        const char* what;
        Bytes file;
        uint32_t status;
        const char* log;
    } cases[] = {
        {"flipped byte", flipped, PCHD_IO_INVALID_DATA, "[Error] PCHD_LoadGame() - Invalid game data ('"},
        {"cut data", cut, PCHD_IO_READ_FAILED,
         "[Error] PCHD_LoadGame() - Error while reading the saved buffer ('"},
    };
    for (const Case& c : cases) {
        Write("Profiles/Hero/Save0.SAV", c.file);
        PCHD_ListSaves();
        ASSERT_EQ(PCHD_GetSaveCount(), 1u) << c.what;
        // The 0xAB fill would reveal even a partial copy into the caller's buffer.
        Bytes live(PCHD_SAVE_DATA_SIZE, 0xAB);
        EXPECT_FALSE(Load(0, live)) << c.what;
        EXPECT_EQ(PCHD_GetLastIOStatus(), c.status) << c.what;
        EXPECT_EQ(LogCount(c.log), 1u) << c.what;
        EXPECT_EQ(live, Bytes(PCHD_SAVE_DATA_SIZE, 0xAB)) << c.what;  // the game state is untouched
    }

    // The size the caller expects is checked against the header.
    Write("Profiles/Hero/Save0.SAV", good.Build());
    PCHD_ListSaves();
    // The file is good this time; the 1000-byte buffer is what disagrees with the size in its
    // header.
    Bytes other(1000, 0);
    EXPECT_FALSE(Load(0, other));
    EXPECT_EQ(PCHD_GetLastIOStatus(), PCHD_IO_INVALID_DATA);
    EXPECT_EQ(LogCount("[Error] PCHD_LoadGame() - Invalid game data size ('"), 1u);

    // A save gone since the list was made.
    PCHD_ListSaves();
    // Removed after listing, so index 0 is still a valid entry and the failure comes from the
    // missing file.
    fs::remove(Path("Profiles/Hero/Save0.SAV"));
    Bytes live(PCHD_SAVE_DATA_SIZE, 0);
    EXPECT_FALSE(Load(0, live));
    EXPECT_EQ(PCHD_GetLastIOStatus(), PCHD_IO_READ_FAILED);
}

TEST_F(Saves, OverwriteAndAFailedWriteKeepsTheOldSave) {
    ASSERT_TRUE(Save(-1, 1, GameState(1)));
    PCHD_ListSaves();
    ASSERT_TRUE(Save(0, 2, GameState(2)));  // overwrites the listed save
    // These bytes are the reference: each failed write below must leave the file identical to
    // them.
    Bytes second = Read("Profiles/Hero/Save0.SAV");
    PCHD_ListSaves();
    ASSERT_EQ(PCHD_GetSaveCount(), 1u);

    // The budget is the number of bytes that may be written before the fault. 20 ends inside the
    // 36-byte header; 36 + 18000 lets the header and 18000 data bytes through, then fails in the
    // data.
    struct Case {
        int64_t budget;
        const char* log;
    } cases[] = {
        {20, "[Error] PCHD_SaveGame() - Unable to write the file header ('"},
        {36 + 18000, "[Error] PCHD_SaveGame() - Unable to write the file data ('"},
    };
    for (const Case& c : cases) {
        PCHD_ListSaves();
        plat::InjectWriteFault(c.budget);
        EXPECT_FALSE(Save(0, 3, GameState(3)));
        // Switches the fault off before anything else is written.
        plat::InjectWriteFault(-1);
        EXPECT_EQ(PCHD_GetLastIOStatus(), PCHD_IO_WRITE_FAILED);
        EXPECT_EQ(LogCount(c.log), 1u);
        EXPECT_EQ(Read("Profiles/Hero/Save0.SAV"), second);
        EXPECT_FALSE(Exists("Profiles/Hero/Save0.SA1"));
    }
    PCHD_ListSaves();
    Bytes loaded(PCHD_SAVE_DATA_SIZE);
    ASSERT_TRUE(Load(0, loaded));
    EXPECT_EQ(loaded, GameState(2));
}

TEST_F(Saves, ReadOnlySaveGivesStatus2) {
    ASSERT_TRUE(Save(-1, 1, GameState(1)));
    // Without a permission option the given bits replace the old ones, so the write permission is
    // gone for everyone.
    fs::permissions(Path("Profiles/Hero/Save0.SAV"), fs::perms::owner_read | fs::perms::group_read |
                                                         fs::perms::others_read);
    PCHD_ListSaves();
    EXPECT_FALSE(Save(0, 2, GameState(2)));
    EXPECT_EQ(PCHD_GetLastIOStatus(), PCHD_IO_READ_ONLY);
    EXPECT_EQ(LogCount("[Error] PCHD_SaveGame() - Unable to create the file ('"), 1u);
    Bytes loaded(PCHD_SAVE_DATA_SIZE);
    PCHD_ListSaves();
    ASSERT_TRUE(Load(0, loaded));
    EXPECT_EQ(loaded, GameState(1));
}

TEST_F(Saves, DeletingAListedSaveRenumbersTheRest) {
    for (uint8_t i = 0; i < 3; ++i) ASSERT_TRUE(Save(-1, i, GameState(i)));
    PCHD_ListSaves();
    ASSERT_EQ(PCHD_GetSaveCount(), 3u);
    // Entry 0 is identified by its save point, as the test assumes no order in the list.
    uint32_t first_point, seconds;
    plat::LocalTime date;
    ASSERT_TRUE(PCHD_GetSaveInfo(0, first_point, seconds, date));
    PCHD_DeleteSave(0);
    ASSERT_EQ(PCHD_GetSaveCount(), 2u);
    std::vector<uint32_t> points;
    // Indexes 0 and 1 must both answer after the deletion, with no hole where the deleted entry
    // was, and index 2 must be refused.
    for (uint32_t i = 0; i < 2; ++i) {
        uint32_t p;
        ASSERT_TRUE(PCHD_GetSaveInfo(i, p, seconds, date));
        points.push_back(p);
    }
    EXPECT_EQ(std::count(points.begin(), points.end(), first_point), 0);
    EXPECT_FALSE(PCHD_GetSaveInfo(2, first_point, seconds, date));
    EXPECT_EQ(std::distance(fs::directory_iterator(Path("Profiles/Hero")), fs::directory_iterator()),
              3);  // Profile.DAT and two saves
    PCHD_FreeSaveEntry(1);
    EXPECT_EQ(PCHD_GetSaveCount(), 1u);
}

TEST_F(Saves, WithoutAProfileNothingIsSaved) {
    PCMenuManager_Create();
    // Set by hand so that the clearing is visible; the save below fails, and the flag must drop
    // all the same.
    g_pPCMenuManager->m_bSaveStarted = true;
    PCHD_SelectProfile(u"");
    EXPECT_FALSE(Save(-1, 0, GameState(0)));
    EXPECT_EQ(PCHD_GetLastIOStatus(), PCHD_IO_WRITE_FAILED);
    EXPECT_FALSE(Exists("Profiles/Hero/Save0.SAV"));
    // The front end's pending flags are cleared by every save and load.
    EXPECT_FALSE(g_pPCMenuManager->m_bSaveStarted);
    PCMenuManager_Destroy();
}

// Uses no fixture, so the slot states are those of the process. Slots 1 and 2 are expected at 1
// before any call here. Setting true gives 1 and false gives 2; clearing returns slots 0 and 3 to
// 0 but leaves slot 1 at 1.
TEST(SaveSlots, StatesAndCurrentSlot) {
    EXPECT_EQ(PCHD_GetSaveSlotState(1), 1u);
    EXPECT_EQ(PCHD_GetSaveSlotState(2), 1u);
    PCHD_SetSaveSlotState(0, true);
    PCHD_SetSaveSlotState(3, false);
    EXPECT_EQ(PCHD_GetSaveSlotState(0), 1u);
    EXPECT_EQ(PCHD_GetSaveSlotState(3), 2u);
    PCHD_ClearSaveFlags();
    EXPECT_EQ(PCHD_GetSaveSlotState(0), 0u);
    EXPECT_EQ(PCHD_GetSaveSlotState(3), 0u);
    EXPECT_EQ(PCHD_GetSaveSlotState(1), 1u);
    PCHD_SetCurrentSaveSlot(5);
    EXPECT_EQ(PCHD_GetCurrentSaveSlot(), 5u);
}
