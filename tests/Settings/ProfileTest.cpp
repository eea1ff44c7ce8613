/*
 * Runs the player profile code against real files in a game folder: creating, scanning, selecting,
 * loading, saving and removing profiles, plus the default and safe mode ones. A profile is a
 * 26-byte header (magic and name) followed by chunks for input, video, audio and game settings,
 * each with its own type, length and CRC. Loading copies chunks into the shared game settings and
 * input manager, and saving writes those back out, so the tests change the shared state, pass it
 * through a file and compare. PCHD_ScanProfiles has to run before files written by hand can be
 * loaded by name. Damaged, torn and half-written files are built on purpose to pin down what stays
 * intact.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "HardwareIniWriter.h"
#include "PCShell/PCinput.h"
#include "PCShell/PCchunks.h"
#include "PCShell/PCgamesettings.h"
#include "PCShell/PClog.h"
#include "PCShell/PCmain.h"
#include "PCShell/PCprofiles.h"
#include "ProfileWriter.h"
#include "SettingsFixture.h"
#include "Platform/Kernel/Files.h"

using qartools::Bytes;
using qartools::ProfileChunk;
using qartools::ProfileFile;

namespace {

class Profiles : public GameFolderTest {
protected:
    // Each test starts from the values that the typical Hardware.INI gives, among them the 800
    // pixel width that later checks take as "nothing was loaded". A failed ASSERT here keeps the
    // test body from running.
    void SetUp() override {
        GameFolderTest::SetUp();
        ASSERT_TRUE(qartools::WriteHardwareIni(Path("Hardware.INI"), qartools::HardwareDesc::Typical()));
        G().LoadHardwareIni();
    }
    // Returns the shared settings by reference, so a change made through it is what the next save
    // writes.
    GameSettingsMgr& G() { return *PC_GetGameSettings(); }

    // The input chunk body the input manager writes now.
    static Bytes HeldInput() {
        // Comparing serialized bytes checks the bindings and the sensitivity at once, without
        // reaching into the manager.
        ScopedWriteBuffer w;
        PC_gst_InputManager.SaveData(w);
        return Bytes(w.data, w.data + w.size);
    }
    static void LoadInput(const Bytes& body) {
        ScopedReadBuffer r;
        r.Assign(body.data(), static_cast<uint32_t>(body.size()));
        PC_gst_InputManager.LoadData(r);
    }
};

struct ParsedChunk {
    uint32_t type;
    Bytes body;
    bool crc_holds;
};

// Reads little-endian. The top byte is widened before the shift, because moving a byte of 0x80 or
// more up by 24 bits does not fit a signed int. The caller must make sure that at + 3 is inside
// the file.
uint32_t U32(const Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Splits a profile file the way the format says, checking every CRC with the
// writers' own routine.
std::vector<ParsedChunk> Chunks(const Bytes& file) {
    std::vector<ParsedChunk> out;
    // Starts after the header: 4 bytes of magic plus 11 name units of 2 bytes make 26. Each chunk
    // header is 12 bytes, with type at 0, length at 4 and CRC at 8, and a remainder shorter than
    // that ends the loop.
    for (size_t at = 26; at + 12 <= file.size();) {
        uint32_t len = U32(file, at + 4);
        // The end is clipped to the file, so a chunk that claims too much gives a shorter body
        // instead of a read past the end.
        Bytes body(file.begin() + static_cast<long>(at + 12),
                   file.begin() + static_cast<long>(std::min(file.size(), at + 12 + len)));
        out.push_back({U32(file, at), body, qartools::Crc32Jam(body.data(), body.size()) == U32(file, at + 8)});
        at += 12 + len;
    }
    return out;
}

std::u16string HeaderName(const Bytes& file) {
    std::u16string name;
    // Stops at the first unit whose two bytes are both zero. A name that fills all 11 units needs
    // no terminator. The | binds tighter than &&, so the limit is tested before the bytes are
    // read.
    for (size_t i = 0; i < 11 && file[4 + 2 * i] | file[5 + 2 * i]; ++i) {
        name += static_cast<char16_t>(file[4 + 2 * i] | (file[5 + 2 * i] << 8));
    }
    return name;
}

// Covers devices 0, 1 and 2, the last with vendor and product ids, and more than one slot. The
// records stand in the order SaveData writes them, which matters because the tests compare chunk
// bodies byte for byte.
const std::vector<PCInputBindingRecord> kBindings = {
    {0, 0, 0, 0, 0, 57}, {2, 0, 1, 0, 0, 0}, {12, 2, 2, 0x045E, 0x028E, 4}, {45, 1, 0, 0, 0, 42}};

}  // namespace

TEST_F(Profiles, RoundTripWithEveryChunk) {
    LoadInput(qartools::InputChunkBody(kBindings, 0.75f));
    // The values set here differ from those SetUp leaves, so that each one found again after
    // loading must have come from the file.
    GameSettingsVideo video = G().m.st_Video;
    video.l_Width = 1024;
    video.l_Height = 768;
    video.l_Gamma = 12;
    video.al_Option[GSM_OPT_IMMEDIATE] = 1;
    G().m.st_Video = video;
    G().SetVolume(0, 0.5f);
    G().SetVirtualization(1);
    G().SetFrequency(3);
    G().SetInvertOption(0, 0);

    ASSERT_EQ(PCHD_CreateNewProfile(u"Player"), 0);
    ASSERT_TRUE(Exists("Profiles/Player/Profile.DAT"));
    // Profile.DA1 exists only while a save is under way; a finished save leaves Profile.DAT alone.
    EXPECT_FALSE(Exists("Profiles/Player/Profile.DA1"));
    Bytes file = Read("Profiles/Player/Profile.DAT");
    EXPECT_EQ(U32(file, 0), PCHD_PROFILE_MAGIC);
    EXPECT_EQ(HeaderName(file), u"Player");
    auto chunks = Chunks(file);
    ASSERT_EQ(chunks.size(), 4u);
    // Types are single bits, so they also serve as the mask that selects which chunks a load
    // takes.
    const uint32_t types[] = {1, 2, 4, 8};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(chunks[i].type, types[i]);
        EXPECT_TRUE(chunks[i].crc_holds);
    }
    EXPECT_EQ(chunks[0].body, qartools::InputChunkBody(kBindings, 0.75f));
    EXPECT_EQ(chunks[1].body, qartools::VideoChunkBody(video));  // option 9 kept in a player's profile
    EXPECT_EQ(chunks[3].body, qartools::GameChunkBody(0, 1, 3, 1));

    // Everything back to defaults, then loaded from the file.
    G().SetDefaults();
    G().LoadHardwareIni();
    PC_gst_InputManager.SetDefaultBindings();
    PCHD_ScanProfiles();
    // Created as "Player", loaded as "PLAYER" and saved as "player": names are matched without
    // regard to case, and the folder and the name in the header keep their first spelling.
    ASSERT_TRUE(PCHD_LoadProfile(u"PLAYER"));
    EXPECT_EQ(G().m.st_Video.l_Width, 1024);
    EXPECT_EQ(G().m.st_Video.l_Gamma, 12);
    EXPECT_EQ(G().m.st_Video.al_Option[GSM_OPT_IMMEDIATE], 1);
    EXPECT_FLOAT_EQ(G().GetVolume(0), 0.5f);
    EXPECT_EQ(G().m.st_Audio.l_Virtualization, 1);
    EXPECT_EQ(G().GetFrequency(), 3);
    EXPECT_FALSE(G().GetInvertOption(0));
    EXPECT_EQ(HeldInput(), qartools::InputChunkBody(kBindings, 0.75f));

    // Saved again, the file is the same.
    ASSERT_TRUE(PCHD_SaveProfile(u"player", false));
    EXPECT_EQ(Read("Profiles/Player/Profile.DAT"), file);
}

TEST_F(Profiles, BadCrcKeepsTheChunksBeforeAndFails) {
    GameSettingsVideo video = G().m.st_Video;
    video.l_Width = 1024;
    video.l_Height = 768;
    ProfileFile p;
    p.name = u"Bad";
    // The second chunk carries a fixed CRC that does not belong to its body. The game chunk after
    // it would set the frequency to 0, so a frequency still at 2 shows that parsing stopped at the
    // damage.
    p.chunks = {{1, qartools::InputChunkBody(kBindings, 0.3f)},
                {2, qartools::VideoChunkBody(video), std::nullopt, 0x12345678u},
                {8, qartools::GameChunkBody(0, 0, 0, 0)}};
    Write("Profiles/Bad/Profile.DAT", p.Build());
    PCHD_ScanProfiles();
    EXPECT_FALSE(PCHD_LoadProfile(u"Bad"));
    // Chunks are applied one by one as they are read, with no rollback: the input from before the
    // bad chunk stays although the load as a whole reports failure.
    EXPECT_EQ(HeldInput(), qartools::InputChunkBody(kBindings, 0.3f));
    EXPECT_EQ(G().m.st_Video.l_Width, 800);
    EXPECT_EQ(G().GetFrequency(), 2);  // the chunk after the damage is not read
    std::string log = Log();
    size_t invalid = log.find("[Error] PCHD_ParseChunks() - Chunk is not valid\n");
    size_t file_error = log.find("[Error] PCHD_LoadProfileFile() - Error while reading the file\n");
    size_t failed = log.find("[Error] PCHD_LoadProfile() - PCHD_LoadProfileFile() failed\n");
    // The messages must run from the innermost function to the outermost. npos is the largest
    // size_t, so a missing last message would still pass the "less than" check; that is why it
    // gets a check of its own below.
    ASSERT_NE(invalid, std::string::npos);
    EXPECT_LT(invalid, file_error);
    EXPECT_LT(file_error, failed);
    EXPECT_NE(failed, std::string::npos);
}

TEST_F(Profiles, DamagedFilesFailWithTheirMessages) {
    // A small valid file with one video chunk, from which each damaged variant is made by a single
    // kind of change.
    Bytes good = ProfileFile{0x34524151, u"X", {{2, qartools::VideoChunkBody(G().m.st_Video)}}}.Build();
    Bytes cut_header = good;
    cut_header.resize(20);
    Bytes wrong_magic = good;
    // Byte 3 is the top byte of the little-endian magic, so 0x34 becomes 0x35 and the other three
    // bytes still match.
    wrong_magic[3] = '5';
    Bytes huge_length = good;
    // Sets the lowest and the highest byte of the first chunk's length, giving at least
    // 0xFF0000F0. Read as a signed number that is negative, so a careless comparison with the
    // bytes left could let it through.
    huge_length[26 + 4] = 0xF0;
    huge_length[26 + 7] = 0xFF;
    Bytes cut_chunk_header = good;
    // Leaves the type and the length but not the CRC, so the chunk header itself is incomplete.
    cut_chunk_header.resize(26 + 8);
    Bytes cut_body = good;
    cut_body.resize(good.size() - 1);
    struct Case {
        const char* what;
        Bytes file;
        const char* log;
    } cases[] = {
        {"short header", cut_header, "[Error] PCHD_LoadProfileFile() - Invalid profile file\n"},
        {"foreign magic", wrong_magic, "[Error] PCHD_LoadProfileFile() - Invalid profile file\n"},
        {"length past the end", huge_length, "[Error] PCHD_ParseChunks() - Chunk is not valid\n"},
        {"cut chunk header", cut_chunk_header,
         "[Error] PCHD_ParseChunks() - Error while reading a chunk header\n"},
        {"cut body", cut_body, "[Error] PCHD_ParseChunks() - Chunk is not valid\n"},
    };
    for (const Case& c : cases) {
        Write("Profiles/p.dat", c.file);
        // The log is emptied and opened afresh for each case. Two of the messages are expected by
        // two cases each, and without this the second would count 2 instead of 1.
        Write("QAR.LOG", "");
        PC_OpenLog();
        EXPECT_FALSE(PCHD_LoadProfileFile(Path("Profiles/p.dat").c_str(), PCHD_CHUNKS_ALL)) << c.what;
        EXPECT_EQ(LogCount(c.log), 1u) << c.what;
    }
    EXPECT_FALSE(PCHD_LoadProfileFile(Path("Profiles/none.dat").c_str(), PCHD_CHUNKS_ALL));
    EXPECT_EQ(LogCount("[Error] PCHD_LoadProfileFile() - Unable to open the profile file\n"), 1u);

    // Chunks of other types, of length 0 or outside the mask are skipped.
    GameSettingsVideo big = G().m.st_Video;
    big.l_Width = 1024;
    big.l_Height = 768;
    // Holds an unknown type 16, an audio chunk of length 0 and a type 3, which has the bits of
    // both input and video but is neither. With the audio mask nothing is left to apply, and the
    // load still succeeds.
    Bytes skipped = ProfileFile{0x34524151, u"X",
                                {{16, {1, 2, 3}}, {4, {}}, {3, qartools::VideoChunkBody(big)},
                                 {2, qartools::VideoChunkBody(big)}}}
                        .Build();
    Write("Profiles/p.dat", skipped);
    EXPECT_TRUE(PCHD_LoadProfileFile(Path("Profiles/p.dat").c_str(), PCHD_CHUNK_AUDIO));
    EXPECT_EQ(G().m.st_Video.l_Width, 800);
    EXPECT_TRUE(PCHD_LoadProfileFile(Path("Profiles/p.dat").c_str(), PCHD_CHUNK_VIDEO));
    EXPECT_EQ(G().m.st_Video.l_Width, 1024);
}

TEST_F(Profiles, TornBackupNeverShadowsAGoodProfile) {
    GameSettingsVideo good = G().m.st_Video;
    good.l_Width = 1024;
    good.l_Height = 768;
    ProfileFile whole;
    whole.name = u"Torn";
    whole.chunks = {{1, qartools::InputChunkBody(kBindings, 0.5f)},
                    {2, qartools::VideoChunkBody(good)},
                    {4, qartools::AudioChunkBody(qartools::DefaultAudio())},
                    {8, qartools::GameChunkBody(1, 1, 1, 1)}};
    Bytes dat = whole.Build();
    Write("Profiles/Torn/Profile.DAT", dat);

    // A bare header is the harder case, because such a file can load without error and change
    // nothing. Were it accepted here, the load would return true with the width still at 800.
    Bytes torn_header(dat.begin(), dat.begin() + 26);           // stopped after the header
    // These 43 bytes are the header, a full chunk header and 5 bytes of the input body.
    Bytes torn_chunk(dat.begin(), dat.begin() + 26 + 12 + 5);   // stopped inside a chunk
    for (const Bytes& torn : {torn_header, torn_chunk}) {
        // Reset on each pass, or the 1024 loaded by the first pass would hide a failure in the
        // second.
        G().SetDefaults();
        G().LoadHardwareIni();
        Write("Profiles/Torn/Profile.DA1", torn);
        PCHD_ScanProfiles();
        ASSERT_TRUE(PCHD_LoadProfile(u"Torn"));
        EXPECT_EQ(G().m.st_Video.l_Width, 1024);
        EXPECT_EQ(G().GetFrequency(), 1);
    }

    // A whole Profile.DA1 is the newer file and is taken.
    good.l_Width = 800;
    good.l_Height = 600;
    // Only Profile.DA1 gets 800 by 600. Profile.DAT still says 1024, so the width tells which file
    // was read.
    whole.chunks[1].body = qartools::VideoChunkBody(good);
    Write("Profiles/Torn/Profile.DA1", whole.Build());
    ASSERT_TRUE(PCHD_LoadProfile(u"Torn"));
    EXPECT_EQ(G().m.st_Video.l_Width, 800);

    // Alone, even a torn Profile.DA1 is what there is (and it fails).
    std::filesystem::remove(Path("Profiles/Torn/Profile.DAT"));
    Write("Profiles/Torn/Profile.DA1", torn_chunk);
    EXPECT_FALSE(PCHD_LoadProfile(u"Torn"));
}

TEST_F(Profiles, FailedSaveLeavesTheOldProfile) {
    ASSERT_EQ(PCHD_CreateNewProfile(u"Keep"), 0);
    Bytes before = Read("Profiles/Keep/Profile.DAT");
    // Makes the next save differ from the file on disk; otherwise the comparison below would hold
    // even if a failed save had replaced it.
    G().SetFrequency(0);
    // The failure is made to strike at different points of the save. In each case the old
    // Profile.DAT must be unchanged and the partly written Profile.DA1 gone.
    for (int64_t budget : {0, 10, 60}) {
        plat::InjectWriteFault(budget);
        EXPECT_FALSE(PCHD_SaveProfile(u"Keep", false)) << budget;
        // Turned off before the checks so that the fault does not reach later writes.
        plat::InjectWriteFault(-1);
        EXPECT_EQ(Read("Profiles/Keep/Profile.DAT"), before);
        EXPECT_FALSE(Exists("Profiles/Keep/Profile.DA1"));
    }
    EXPECT_EQ(LogCount("[Error] PCHD_SaveProfile() - Unable to write the profile file\n"), 3u);
    ASSERT_TRUE(PCHD_SaveProfile(u"Keep", false));
    // The same save now goes through and changes the file, which shows that the three before it
    // had something to write.
    EXPECT_NE(Read("Profiles/Keep/Profile.DAT"), before);

    // A new profile whose first save fails is not kept.
    plat::InjectWriteFault(30);
    // Result 5 stands for a failed first save. The list entry and the new folder are both taken
    // back, so the name is free again.
    EXPECT_EQ(PCHD_CreateNewProfile(u"Never"), 5);
    plat::InjectWriteFault(-1);
    EXPECT_FALSE(PCHD_ProfileExists(u"Never"));
    EXPECT_FALSE(Exists("Profiles/Never"));
}

TEST_F(Profiles, NamesStayInsideTheProfilesFolder) {
    // Slashes, backslashes, control characters and non-ASCII characters each become '_' in the
    // folder name, as in "../x" to ".._x". The header keeps the name as typed. "." and ".." hold
    // nothing to replace and would name existing folders, so they are refused with 4.
    struct Case {
        std::u16string name;
        int result;
        const char* folder;  // null: nothing made
    } cases[] = {
        {u"../x", 0, "Profiles/.._x"},
        {u"..\\..\\y", 0, "Profiles/.._.._y"},
        {u"/abs", 0, "Profiles/_abs"},
        {u"a\u0001b", 0, "Profiles/a_b"},
        {u"\u041F\u0440\u0438", 0, "Profiles/___"},
        {u"..", 4, nullptr},
        {u".", 4, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PCHD_AddProfile(c.name.c_str()), c.result);
        if (c.folder) {
            ASSERT_TRUE(Exists(std::string(c.folder) + "/Profile.DAT")) << c.folder;
            EXPECT_EQ(HeaderName(Read(std::string(c.folder) + "/Profile.DAT")), c.name);
        }
    }
    // Looks where the names would have led if they had been used as paths unchanged.
    EXPECT_FALSE(Exists("x"));
    EXPECT_FALSE(Exists("y"));
    EXPECT_FALSE(Exists("../y"));
    EXPECT_EQ(LogCount("[Error] PCHD_CreateNewProfile() - Path creation failed\n"), 2u);

    // A name that maps onto a folder in use is refused, not written over it.
    EXPECT_EQ(PCHD_AddProfile(u".._x"), 4);
    // Scanned again, the names typed by the player come back from the files.
    PCHD_ScanProfiles();
    EXPECT_EQ(PCHD_GetProfileCount(), 5u);
    EXPECT_TRUE(PCHD_ProfileExists(u"../x"));
    EXPECT_TRUE(PCHD_ProfileExists(u"\u041F\u0440\u0438"));
    EXPECT_FALSE(PCHD_ProfileExists(u".._x"));
    // Removal takes the typed name and finds the mapped folder from it.
    PCHD_RemoveProfile(u"../x");
    EXPECT_FALSE(Exists("Profiles/.._x"));
}

TEST_F(Profiles, ListSelectAndRemove) {
    // Empty has neither profile file and is not listed. Other has only a Profile.DA1, which is
    // enough.
    Write("Profiles/Empty/readme.txt", "not a profile");
    Write("Profiles/PLAYER/Profile.DAT", ProfileFile{0x34524151, u"PLAYER", {}}.Build());
    Write("Profiles/Other/Profile.DA1", ProfileFile{0x34524151, u"Other", {}}.Build());
    Write("Profiles/Other/Save0.SAV", "x");
    PCHD_ScanProfiles();
    EXPECT_EQ(PCHD_GetProfileCount(), 2u);
    EXPECT_FALSE(PCHD_ProfileExists(u"Empty"));
    EXPECT_TRUE(PCHD_ProfileExists(u"player"));
    // Result 1 means the name is taken; "Player" and the stored "PLAYER" count as the same name.
    EXPECT_EQ(PCHD_AddProfile(u"Player"), 1);

    EXPECT_FALSE(PCHD_SelectProfile(u"Nobody"));
    EXPECT_TRUE(PCHD_SelectProfile(u"player"));
    // Another profile cannot be selected while one is current. An empty name clears the selection
    // first, after which Other is accepted.
    EXPECT_FALSE(PCHD_SelectProfile(u"Other"));
    EXPECT_TRUE(PCHD_SelectProfile(u""));
    EXPECT_EQ(PCHD_GetCurrentProfile(), nullptr);
    EXPECT_TRUE(PCHD_SelectProfile(u"Other"));

    // An empty name is turned down with 2 before the list changes.
    EXPECT_EQ(PCHD_ReplaceProfile(u""), 2);
    EXPECT_EQ(PCHD_GetProfileCount(), 2u);

    // A rescan keeps the current profile.
    PCHD_ScanProfiles();
    // The pointer is fetched again after the scan and checked before it is used, since the next
    // line reads through it.
    ASSERT_NE(PCHD_GetCurrentProfile(), nullptr);
    EXPECT_EQ(std::u16string(PCHD_GetCurrentProfile()->awc_Name), u"Other");

    // Removing the current profile leaves none current; its files and saves go.
    PCHD_RemoveProfile(u"Other");
    EXPECT_EQ(PCHD_GetCurrentProfile(), nullptr);
    EXPECT_FALSE(Exists("Profiles/Other"));
    EXPECT_EQ(PCHD_GetProfileCount(), 1u);

    // Deleting a profile that does not exist is only a warning, and the call still returns true.
    EXPECT_TRUE(PCHD_DeleteProfile(u"Ghost"));
    EXPECT_EQ(LogCount("[Warning] PCHD_DeleteProfile() - Profile was not found\n"), 1u);

    // A folder holding other files stays after a delete; the entry stays listed.
    Write("Profiles/PLAYER/notes.txt", "mine");
    EXPECT_TRUE(PCHD_DeleteProfile(u"Player"));
    EXPECT_FALSE(Exists("Profiles/PLAYER/Profile.DAT"));
    EXPECT_TRUE(Exists("Profiles/PLAYER/notes.txt"));
    EXPECT_TRUE(PCHD_ProfileExists(u"Player"));
}

TEST_F(Profiles, DefaultAndSafeProfiles) {
    // Missing: logged, and a fresh one written (video with option 9 at 0, audio).
    std::filesystem::create_directory(Path("Profiles"));
    // Switched on so that the 0 expected in the written file cannot be a leftover of the current
    // settings. A player's profile keeps this option, but the default profile does not.
    G().m.st_Video.al_Option[GSM_OPT_IMMEDIATE] = 1;
    PCHD_LoadDefaultProfile();
    EXPECT_EQ(LogCount("[Error] Error while loading the default profile\n"), 1u);
    Bytes def = Read("Profiles/DefaultProfile.DAT");
    // HeaderName does not check the size and may read up to byte 25, so the file must hold a whole
    // header first.
    ASSERT_GE(def.size(), 26u);
    EXPECT_EQ(HeaderName(def), u"Default");
    auto chunks = Chunks(def);
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].type, 2u);
    EXPECT_EQ(chunks[1].type, 4u);
    // The expected body is built from the current settings with the option forced to 0, so the
    // check does not depend on whether writing the file also changed the live value.
    GameSettingsVideo zeroed = G().m.st_Video;
    zeroed.al_Option[GSM_OPT_IMMEDIATE] = 0;
    EXPECT_EQ(chunks[0].body, qartools::VideoChunkBody(zeroed));

    // A header alone loads and changes nothing.
    Write("Profiles/DefaultProfile.DAT", ProfileFile{0x34524151, u"Default", {}}.Build());
    // The count of 1 below is still the message from the missing file; a header without chunks
    // adds no second one.
    G().SetVolume(2, 0.3f);
    PCHD_LoadDefaultProfile();
    EXPECT_FLOAT_EQ(G().GetVolume(2), 0.3f);
    EXPECT_EQ(LogCount("[Error] Error while loading the default profile\n"), 1u);

    // Safe mode: the default profile gives audio only, the safe profile video.
    GameSettingsVideo small = G().m.st_Video;
    small.l_Width = 1024;
    small.l_Height = 768;
    GameSettingsAudio quiet = qartools::DefaultAudio();
    quiet.af_Volume[0] = 0.1f;
    // Holds both video and audio, so the 800 and the 0.1 checked below show that safe mode took
    // only the audio.
    Write("Profiles/DefaultProfile.DAT",
          ProfileFile{0x34524151, u"Default", {{2, qartools::VideoChunkBody(small)},
                                               {4, qartools::AudioChunkBody(quiet)}}}
              .Build());
    PC_gb_SafeMode = 1;
    PCHD_LoadDefaultProfile();
    EXPECT_EQ(G().m.st_Video.l_Width, 800);
    EXPECT_FLOAT_EQ(G().GetVolume(0), 0.1f);
    // Its audio chunk comes first and has the default volumes. Volume 0 staying at 0.1 shows that
    // this chunk is skipped and the video after it is still reached.
    Write("Profiles/SafeProfile.DAT",
          ProfileFile{0x34524151, u"Safe", {{4, qartools::AudioChunkBody(qartools::DefaultAudio())},
                                            {2, qartools::VideoChunkBody(small)}}}
              .Build());
    PCHD_LoadSafeProfile();
    EXPECT_EQ(G().m.st_Video.l_Width, 1024);
    EXPECT_FLOAT_EQ(G().GetVolume(0), 0.1f);

    // And a player's profile loads everything but its video.
    small.l_Width = 800;
    small.l_Height = 600;
    Write("Profiles/Safe/Profile.DAT",
          ProfileFile{0x34524151, u"Safe", {{2, qartools::VideoChunkBody(small)},
                                            {8, qartools::GameChunkBody(1, 1, 0, 1)}}}
              .Build());
    PCHD_ScanProfiles();
    ASSERT_TRUE(PCHD_LoadProfile(u"Safe"));
    EXPECT_EQ(G().m.st_Video.l_Width, 1024);
    EXPECT_EQ(G().GetFrequency(), 0);

    std::filesystem::remove(Path("Profiles/SafeProfile.DAT"));
    PCHD_LoadSafeProfile();
    EXPECT_EQ(LogCount("[Error] Error while loading the safe mode profile\n"), 1u);
}
