/*
 * Builds sound project files with the tool-side writer, packs them into a temporary game folder
 * and loads them through the engine. The loading tests check the tables of a good project, the
 * reports for damaged ones, and that unloading leaves nothing to find. Sample supplies the project
 * and Load packs and opens it, while the error table does its own packing because it alters the
 * bytes first. Further tests cover SNDTOC keys, lookups without a project, binary event references
 * and loading plain files by directory.
 */
#include <gtest/gtest.h>

#include "Extern/Ruxa/engine/common/src/sndldbnk.h"

#include <cstring>
#include <functional>
#include <string>

#include "Extern/Ruxa/engine/common/src/sndldbin.h"
#include "fixtures/CallTrace.h"
#include "Platform/Kernel/VirtualMemory.h"
#include "SoundProjectWriter.h"
#include "Sound/SoundTestSupport.h"

namespace {

using qartools::SoundProject;

// The members are built before SetUp runs, so folder_ has already reset the engine's state and
// log_ is listening when the first engine call is made.
class SoundProjectLoad : public ::testing::Test {
protected:
    void SetUp() override {
        SND_fn_vInitThreadSnd();
        SND_fn_vQuitCriticalSectionThreadSnd();
        QuitCriticalSectionTool();
        SND_fn_bInitSndToc();
    }
    // This runs before the members are destroyed, so the locks are reset ahead of the final engine
    // reset in folder_'s destructor.
    void TearDown() override { snd::ResetLocksForTests(); }

    // A small project with at least one entry in each table the tests look at. It has a bank set
    // without banks beside a filled one, and a localised SNDTOC entry beside a plain one.
    static SoundProject Sample() {
        SoundProject p;
        p.reverb_ids = {7, 9};
        p.channels = {{"music", 3}, {"ambience", 5}};
        p.bank_sets = {{"0x02000010", {"harbour", "common"}}, {"empty", {}}};
        p.toc = {{"harbour.sb0", false}, {"voice.sb0", true}};
        p.stream_cap = 6;
        p.stream_setting = 0x8000;
        // The two halves of a pair differ in scale, so swapped halves or a shifted index show up:
        // index 4 holds 5 << 16 in the first half and 4 in the second.
        for (int k = 0; k < 6; ++k) {
            p.default_first[k] = static_cast<uint32_t>(k + 1) << 16;
            p.default_second[k] = static_cast<uint32_t>(k);
        }
        p.roll_off[0] = 0x20000;
        return p;
    }
    // The pack entry is named after the project asked for, so the file is found by construction
    // and a failure comes from its content. The pack must be written and the master directory set
    // before the load.
    bool Load(const std::vector<uint8_t>& bytes, const char* name = "gamesnd") {
        qartools::PackFileWriter main;
        main.Add("sound/" + qartools::SoundProjectFileName(name), bytes);
        folder_.WritePacks(main);
        SND_fn_vSetMasterDirectory("sound/");
        return SND_fn_bLoadProject(name);
    }

    soundtest::SoundFolder folder_;
    soundtest::ErrorLog log_;
};

TEST_F(SoundProjectLoad, LoadsTablesDefaultsAndSndToc) {
    ASSERT_TRUE(Load(qartools::BuildSoundProject(Sample())));
    EXPECT_TRUE(snd::ProjectLoaded());
    EXPECT_EQ(snd::LoadMode(), 0);
    ASSERT_NE(SND_fn_pFindReverbEffect(9), nullptr);
    // Id 8 lies between the stored 7 and 9, so the lookup must match exactly and not take a
    // neighbour.
    EXPECT_EQ(SND_fn_pFindReverbEffect(8), nullptr);
    SND_tdst_MttChannel* c = SND_fn_pGetMttChannel(5);
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(c->szName, "ambience");
    EXPECT_EQ(SND_fn_ulGetStreamCap(), 6u);
    EXPECT_EQ(SND_fn_ulGetStreamSetting(), 0x8000u);
    // Sample stored (4 + 1) << 16 here.
    EXPECT_EQ(SND_fn_ulGetDefaultPairFirst(4), 5u << 16);
    EXPECT_EQ(SND_fn_ulGetDefaultPairSecond(5), 5u);
    SND_tdst_RollOff r;
    SND_fn_vGetDefaultRollOff(&r);
    EXPECT_EQ(r.rDistSatur, 0x20000);
    EXPECT_EQ(r.rTransitLinear, -1);
    // The header keeps no table pairs once loaded.
    EXPECT_EQ(snd::ProjectHeader().aul_BankSets[0], 0u);
    EXPECT_EQ(snd::ProjectHeader().aul_SndToc[0], 0u);
    // The answer tells where a file belongs: 2 for a plain entry, 1 for a localised one, 3 for a
    // name not listed. Case does not matter.
    EXPECT_EQ(SND_fn_lFindInSndToc("HARBOUR.SB0"), 2);
    EXPECT_EQ(SND_fn_lFindInSndToc("voice.sb0"), 1);
    EXPECT_EQ(SND_fn_lFindInSndToc("other.sb0"), 3);

    EXPECT_TRUE(SND_fn_bUnloadProject());
    EXPECT_FALSE(snd::ProjectLoaded());
    // After unloading, lookups must return null rather than pointers into the released project
    // data.
    EXPECT_EQ(SND_fn_pFindReverbEffect(9), nullptr);
    EXPECT_EQ(SND_fn_pGetMttChannel(5), nullptr);
}

// The bank-set table reaches the bank manager relocated: it copies every set
// with its own bank list.
TEST_F(SoundProjectLoad, BankSetsAreCopiedWithTheirBankLists) {
    ASSERT_TRUE(Load(qartools::BuildSoundProject(Sample())));
    EXPECT_EQ(snd::BankManagerMode(), 2);
    SND_tdst_BankSet* set = snd::FindBankSet("0x02000010");
    ASSERT_NE(set, nullptr);
    // Loading a project only registers its sets; their banks are not loaded yet.
    EXPECT_EQ(set->ulState, SND_C_SET_UNLOADED);
    ASSERT_GE(set->ulRefCount, 1u);
    // ulRefs holds an engine address in an integer field and has to be converted before it can be
    // used as a pointer.
    const auto* refs = static_cast<const SND_tdst_BankRef*>(plat::FromEngineAddress(set->ulRefs));
    // The length is capped at 12 because a name filling its field would have no terminator.
    EXPECT_EQ(std::string(refs[0].szName, strnlen(refs[0].szName, 12)), "harbour");
    EXPECT_TRUE(SND_fn_bUnloadProject());
    // Unloading the project also takes its sets out of the bank manager.
    EXPECT_EQ(snd::FindBankSet("0x02000010"), nullptr);
}

TEST_F(SoundProjectLoad, ErrorTable) {
    // name is what the load asks for, damage edits the bytes of a good project, and language
    // selects whether a language directory is set. code and message are the specific report
    // expected besides the general one.
    struct Case {
        const char* what;
        std::string name;
        std::function<void(std::vector<uint8_t>&)> damage;
        bool language;
        int32_t code;
        const char* message;
    };
    auto none = [](std::vector<uint8_t>&) {};
    // Both halves of the version must match, so a newer minor is refused just like a newer major.
    // The table pairs differ in layout: the reverb pair is an offset followed by a count, the
    // SNDTOC pair a size followed by an offset, so kSpReverb + 4 damages a count and kSpSndToc + 4
    // an offset.
    const Case cases[] = {
        {"37 characters", std::string(37, 'n'), none, false, 12, "ERROR: Project name length is too long."},
        {"33 characters", std::string(33, 'n'), none, false, 8, "ERROR: Filename is too long."},
        {"missing", "other", none, false, 12, "ERROR: Cannot open project file."},
        {"minor 5", "gamesnd", [](auto& b) { qartools::SetWord(b, qartools::kSpVersion, 0x000A0005); }, false, 13,
         "ERROR: Obsolet project file; RUXA's version and project's version doesn't match."},
        {"major 11", "gamesnd", [](auto& b) { qartools::SetWord(b, qartools::kSpVersion, 0x000B0004); }, false, 13,
         "ERROR: Obsolet project file; RUXA's version and project's version doesn't match."},
        {"short header", "gamesnd", [](auto& b) { b.resize(100); }, false, 13,
         "ERROR: Error reading, project file is corrupted."},
        {"seek past", "gamesnd", [](auto& b) { qartools::SetWord(b, qartools::kSpDataOffset, 0x100000); }, false, 13,
         "ERROR: Error seeking, project file is corrupted."},
        {"localised", "gamesnd", [](auto& b) { qartools::SetWord(b, 0x0C, 1); }, false, 13,
         "ERROR: This project is localised and you have not set any language."},
        {"short data", "gamesnd", [](auto& b) { b.resize(b.size() - 10); }, true, 13,
         "ERROR: Error reading, project file is corrupted."},
        {"huge data", "gamesnd", [](auto& b) { qartools::SetWord(b, qartools::kSpDataSize, 0xDB000000u); }, false, 13,
         "ERROR: Error reading, project file is corrupted."},
        {"toc size 0", "gamesnd", [](auto& b) { qartools::SetWord(b, qartools::kSpSndToc, 0); }, false, 13,
         "ERROR: Error reading, Size of SndToc is 0."},
        {"reverb outside", "gamesnd", [](auto& b) { qartools::SetWord(b, qartools::kSpReverb + 4, 100000); }, false,
         13, "ERROR: Error reading, project file is corrupted."},
        {"toc outside", "gamesnd", [](auto& b) { qartools::SetWord(b, qartools::kSpSndToc + 4, 0xFFFFFF00u); },
         false, 13, "ERROR: Error reading, project file is corrupted."},
        {"toc too small", "gamesnd", [](auto& b) { qartools::SetWord(b, qartools::kSpSndToc, 1000); }, false, 13,
         "ERROR: Error reading, project file is corrupted."},
        {"bank list outside", "gamesnd",
         [](auto& b) {
             // Table offsets count from the end of the header. The word 44 bytes into the first
             // set is moved to 0x10000000, far beyond the data, so the check has to follow the
             // list of each set and not just the table.
             uint32_t sets = qartools::GetWord(b, qartools::kSpBankSets);
             qartools::SetWord(b, qartools::kSoundProjectHeaderSize + sets + 44, 0x10000000);
         },
         false, 13, "ERROR: Error reading, project file is corrupted."},
        {"channel name unended", "gamesnd",
         [](auto& b) {
             uint32_t at = qartools::kSoundProjectHeaderSize + qartools::GetWord(b, qartools::kSpChannels);
             // With 256 bytes of 'a' from the start of the first channel, no zero byte ends its
             // name there.
             std::fill(b.begin() + at, b.begin() + at + 256, 'a');
         },
         false, 13, "ERROR: Error reading, project file is corrupted."},
        {"unknown kind", "gamesnd", [](auto& b) { b[4] = 'X'; }, false, 8, "ERROR: Cannot initialize project."},
    };
    for (const auto& c : cases) {
        // One fixture serves every case, so project, SNDTOC, language and log are put back each
        // round; an old report left in the log could satisfy the checks of a later case.
        snd::ResetProjectForTests();
        SND_fn_bInitSndToc();
        SND_fn_vSetCurrentLangDirectory(c.language ? "english" : "");
        log_.entries.clear();
        // Built anew each round, since damage changes the bytes in place.
        std::vector<uint8_t> bytes = qartools::BuildSoundProject(Sample());
        c.damage(bytes);
        qartools::PackFileWriter main;
        // The entry keeps this name whatever the case asks for, which is what makes "other" a
        // missing file. Load would have packed it under the requested name.
        main.Add("sound/gamesnd.sp0", bytes);
        folder_.WritePacks(main);
        SND_fn_vSetMasterDirectory("sound/");
        EXPECT_FALSE(SND_fn_bLoadProject(c.name.c_str())) << c.what;
        EXPECT_TRUE(log_.Has(c.code, c.message)) << c.what;
        // Each failure is reported twice, first with its cause and then with this general message.
        // For "unknown kind" the two are the same text.
        EXPECT_TRUE(log_.Has(8, "ERROR: Cannot initialize project.")) << c.what;
        EXPECT_FALSE(snd::ProjectLoaded()) << c.what;
        // A failed load must not leave a table reference behind in the header.
        EXPECT_EQ(snd::ProjectHeader().aul_SndToc[0], 0u) << c.what;
    }
}

TEST_F(SoundProjectLoad, EmptyTablesRelocateToNone) {
    SoundProject p;
    p.toc = {{"a", false}};
    std::vector<uint8_t> bytes = qartools::BuildSoundProject(p);
    // The count decides, not the offset: relocating this pair must give no table, or the lookup
    // below would read other data as reverb records.
    qartools::SetWord(bytes, qartools::kSpReverb, 40);  // an offset with a zero count
    ASSERT_TRUE(Load(bytes));
    EXPECT_EQ(SND_fn_pFindReverbEffect(0), nullptr);
    EXPECT_EQ(SND_fn_pGetMttChannel(0), nullptr);
}

TEST(SoundTocKey, KeysOfNames) {
    soundtest::ErrorLog log;
    // The name is lowered before it is hashed, so "A" and "a" both give 97 + 1 = 98. A byte
    // outside ASCII makes the key -1 and is reported.
    struct Case {
        const char* name;
        int32_t key;
    };
    const Case cases[] = {{"A", 98}, {"a", 98}, {"", 1}, {"\x80", -1}, {"ab", 0}, {"AB", 0}};
    // "ab": h = 'a' + 1 = 98, then T[98 ^ 98] = T[0] = 0.
    for (const auto& c : cases) EXPECT_EQ(SND_fn_lGenerateSndTocKey(c.name), c.key) << c.name;
    // Null shares the -1 of an invalid name.
    EXPECT_EQ(SND_fn_lGenerateSndTocKey(nullptr), -1);
    EXPECT_TRUE(log.Has(12, "Filename \x80 contains an invalid character for SNDTOC."));
    // A name beyond 36 characters keys on its first 36.
    std::string long_name(40, 'q');
    EXPECT_EQ(SND_fn_lGenerateSndTocKey(long_name.c_str()), SND_fn_lGenerateSndTocKey(long_name.substr(0, 36).c_str()));
    // 0 is kept apart from the answers 1 to 3 that a loaded SNDTOC gives.
    EXPECT_EQ(SND_fn_lFindInSndToc("a"), 0);  // no SNDTOC
}

TEST(SoundProjectLookups, BeforeAProject) {
    // Constructing the folder resets the project state, so a project loaded by an earlier test
    // cannot answer these lookups.
    soundtest::SoundFolder folder;
    soundtest::ErrorLog log;
    EXPECT_EQ(SND_fn_pGetBinRes(1), nullptr);
    EXPECT_TRUE(log.Has(0, "ERROR: Cannot get binary resource, project has not been initialized yet."));
    EXPECT_EQ(SND_fn_pGetBinEvent(1), nullptr);
    EXPECT_TRUE(log.Has(0, "ERROR: Cannot get binary event, project has not been initialized yet."));
    EXPECT_EQ(SND_fn_hGetSoundEventHandleFromEditorId(1), 0u);
    EXPECT_TRUE(
        log.Has(0, "ERROR: Cannot resolve event pointer with editor Id, project has not been initialized yet."));
    // This lookup checks the load mode instead of the project, hence the different wording of its
    // report.
    EXPECT_EQ(SND_fn_pstGetResFromEdIdSnd(1), nullptr);
    EXPECT_TRUE(log.Has(0, "ERROR: Cannot resolve event pointer with editor Id, load mode is not valid."));
}

}  // namespace

namespace {

TEST(SoundBinEvent, ReferencesResolveByKind) {
    soundtest::SoundFolder folder;
    soundtest::ErrorLog log;
    uint8_t* area = static_cast<uint8_t*>(SND_fn_pvMallocSnd(64));
    uint8_t* record = static_cast<uint8_t*>(SND_fn_pvMallocSnd(SND_C_BIN_EVENT_SIZE));
    // Words are written and read at byte offsets with memcpy, so the test can reach fields by
    // position without going through the struct.
    auto set = [&](uint32_t at, uint32_t w) { std::memcpy(record + at, &w, 4); };
    auto get = [&](uint32_t at) {
        uint32_t w;
        std::memcpy(&w, record + at, 4);
        return w;
    };
    auto* event = reinterpret_cast<SND_tdst_BinEvent*>(record);
    struct Case {
        uint32_t kind;
        bool ok;
    };
    for (const Case c : {Case{0, false}, Case{12, false}, Case{3, true}, Case{8, true}, Case{10, true}}) {
        // A successful init sets the word at 72, so without clearing, a later failing case would
        // still find the 1.
        std::memset(record, 0, SND_C_BIN_EVENT_SIZE);
        set(4, c.kind);
        set(8, 0x1234);
        EXPECT_EQ(SND_fn_bInitBinEvent(event, area), c.ok) << c.kind;
        // The word at 72 marks a record as initialised; an unknown kind must leave it 0.
        EXPECT_EQ(get(72), c.ok ? 1u : 0u) << c.kind;
        EXPECT_EQ(get(8), 0x1234u) << c.kind;  // these kinds refer to nothing
    }
    EXPECT_TRUE(log.Has(22, "ERROR: Cannot init binary event, unknown event type."));
    // Kind 11: the block becomes an address inside the data area; a block of
    // size 0 becomes none.
    std::memset(record, 0, SND_C_BIN_EVENT_SIZE);
    set(4, 11);
    set(16, 0xFFFFFFFFu);
    set(20, 24);
    set(24, 8);
    ASSERT_TRUE(SND_fn_bInitBinEvent(event, area));
    // The stored offset 24 has been replaced by the address of area + 24, held as an engine
    // address in a 32-bit word.
    EXPECT_EQ(plat::FromEngineAddress(get(20)), area + 24);
    EXPECT_EQ(get(16), 0u);
    set(20, 24);
    set(24, 0);
    // The first call overwrote the offset with an address, so the offset was written again before
    // this one. With size 0 the reference becomes 0 although the offset is valid.
    SND_fn_bInitBinEvent(event, area);
    EXPECT_EQ(get(20), 0u);
    SND_fn_vFreeSnd(record);
    SND_fn_vFreeSnd(area);
}

TEST(SoundFiles, NamesExistAndLoadFromTheirDirectories) {
    soundtest::SoundFolder folder;
    qartools::PackFileWriter main;
    main.Add("sound/a.bin", std::string("0123456789"));
    main.Add("patch/b.bin", std::string("abc"));
    folder.WritePacks(main);
    SND_fn_vInitThreadSnd();
    SND_fn_vQuitCriticalSectionThreadSnd();
    QuitCriticalSectionTool();
    SND_fn_vSetMasterDirectory("sound/");
    // b.bin exists only under patch/, so it can be found by its bare name only through this added
    // directory.
    SND_fn_vAddPartialDirectory("patch/");
    EXPECT_TRUE(SND_fn_bFileNameExist("A.BIN"));
    EXPECT_TRUE(SND_fn_bFileNameExist("b.bin"));
    EXPECT_FALSE(SND_fn_bFileNameExist("c.bin"));
    char got[4] = {};
    // The arguments are destination, size, name and offset: three bytes from offset 6 of
    // "0123456789" are "678".
    EXPECT_TRUE(SND_fn_bLoadDataInMem(got, 3, "sound/a.bin", 6));
    EXPECT_EQ(std::string(got, 3), "678");
    // A read that cannot deliver the full size counts as a failure, not as a short read.
    EXPECT_FALSE(SND_fn_bLoadDataInMem(got, 3, "sound/a.bin", 8));  // two bytes are left
    EXPECT_FALSE(SND_fn_bLoadDataInMem(got, 3, "sound/none.bin", 0));
    // No fixture does this here, so the test resets the locks itself before folder goes out of
    // scope.
    snd::ResetLocksForTests();
}

}  // namespace
