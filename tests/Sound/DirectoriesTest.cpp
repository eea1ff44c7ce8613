/*
 * Checks how the sound engine turns bare file names into paths: the master directory, the partial
 * directories added to it, the current language's subdirectory and the project's SNDTOC. It also
 * covers the reload on a language change and the options file. The engine keeps its directories in
 * global state, so the order of calls counts: packs are written first, then the SNDTOC is
 * initialised, the master directory set and the project loaded. Errors are checked by their number
 * and exact text in the log.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/Kernel/ProfileStrings.h"
#include "SoundMapsWriter.h"
#include "SoundProjectWriter.h"
#include "Sound/SoundTestSupport.h"

namespace {

class SoundDirectories : public ::testing::Test {
protected:
    void SetUp() override { SND_fn_vInitThreadSnd(); SND_fn_vQuitCriticalSectionThreadSnd(); QuitCriticalSectionTool(); }
    void TearDown() override { snd::ResetLocksForTests(); }

    // Loads a project whose SNDTOC lists `toc`, with the packs holding `files`.
    void LoadProject(const std::vector<qartools::SoundProject::TocEntry>& toc,
                     const std::vector<std::string>& files) {
        qartools::SoundProject p;
        p.toc = toc;
        qartools::PackFileWriter main;
        main.Add("sound/gamesnd.sp0", qartools::BuildSoundProject(p));
        // The contents don't matter; resolving needs only the names in the pack's index.
        for (const auto& f : files) main.Add(f, std::string("x"));
        folder_.WritePacks(main);
        SND_fn_bInitSndToc();
        SND_fn_vSetMasterDirectory("sound/");
        // A failed ASSERT here leaves only this helper; the calling test carries on.
        ASSERT_TRUE(SND_fn_bLoadProject("gamesnd"));
    }
    std::string Resolve(const char* name) {
        char out[256];
        SND_fn_vResolveFileName(name, out, sizeof out);
        return out;
    }

    soundtest::SoundFolder folder_;
    soundtest::ErrorLog log_;
};

TEST_F(SoundDirectories, MasterDirectoryRules) {
    // Without a closing separator the path is refused, not completed, and the directory stays
    // empty.
    SND_fn_vSetMasterDirectory("sound");
    EXPECT_TRUE(log_.Has(47, "Error in SND_fn_vSetMasterDirectory : path string must include final \\ or /."));
    char out[256];
    ASSERT_TRUE(SND_fn_bGetMasterDirectory(out, sizeof out));
    EXPECT_STREQ(out, "");
    // Backslashes are accepted but stored as forward slashes.
    SND_fn_vSetMasterDirectory("data\\sound\\");
    SND_fn_bGetMasterDirectory(out, sizeof out);
    EXPECT_STREQ(out, "data/sound/");
    // A short buffer gets a cut, terminated string: size 5 holds 4 characters and the zero.
    SND_fn_bGetMasterDirectory(out, 5);
    EXPECT_STREQ(out, "data");
    SND_fn_vSetMasterDirectory(nullptr);
    EXPECT_TRUE(log_.Has(47, "Error in SND_fn_vSetMasterDirectory : Game send us a NULL pointer string"));
    EXPECT_FALSE(SND_fn_bGetMasterDirectory(nullptr, 10));
    SND_fn_vSetMasterDirectory("");
    SND_fn_bGetMasterDirectory(out, sizeof out);
    EXPECT_STREQ(out, "");
}

TEST_F(SoundDirectories, PartialDirectoriesKeepOneNodePerPath) {
    SND_fn_vAddPartialDirectory("patch/");
    EXPECT_TRUE(log_.Has(47, "Error in SndFile:SND_fn_vAddPartialDirectory : Game has not set the Master Directory."));
    SND_fn_vSetMasterDirectory("sound/");
    // The count runs one above the partial directories that can be fetched: it is 1 with the
    // master alone, while index 0 still gives nothing.
    EXPECT_EQ(SND_fn_ulGetNumberOfPartialDirectory(), 1u);
    char out[256];
    EXPECT_FALSE(SND_fn_bGetOnePartialDirectory(0, out, sizeof out));
    // Paths are compared without regard to case or kind of slash, so "PATCH\" adds nothing to
    // "patch/". With "extra/" that leaves two nodes, and the count below is 2 + 1 = 3.
    SND_fn_vAddPartialDirectory("patch/");
    SND_fn_vAddPartialDirectory("PATCH\\");
    SND_fn_vAddPartialDirectory("sound/");  // the master is already a data directory
    SND_fn_vAddPartialDirectory("extra");
    EXPECT_TRUE(log_.Has(47, "Error in SND_fn_vAddPartialDirectory : path string must include final \\ or /."));
    SND_fn_vAddPartialDirectory("extra/");
    EXPECT_EQ(SND_fn_ulGetNumberOfPartialDirectory(), 3u);
    ASSERT_TRUE(SND_fn_bGetOnePartialDirectory(1, out, sizeof out));
    EXPECT_STREQ(out, "extra/");
    // Removing the first node moves the later ones down: "extra/" goes from index 1 to 0.
    SND_fn_vRemovePartialDirectory("PATCH/");
    ASSERT_TRUE(SND_fn_bGetOnePartialDirectory(0, out, sizeof out));
    EXPECT_STREQ(out, "extra/");

    // The language name takes no separator. It makes a data directory under the master and under
    // each partial directory, and only for the current language, so German is turned down.
    SND_fn_vSetCurrentLangDirectory("french");
    EXPECT_TRUE(SND_fn_bIsDataDirectory("Sound/French/"));
    EXPECT_TRUE(SND_fn_bIsDataDirectory("extra/french/"));
    EXPECT_FALSE(SND_fn_bIsDataDirectory("sound/german/"));
    SND_fn_vPurgeAllDirectories();
    EXPECT_EQ(SND_fn_ulGetNumberOfPartialDirectory(), 1u);
}

TEST_F(SoundDirectories, ResolverFollowsTheSndToc) {
    // Before a project every resolution fails with the bare name.
    EXPECT_EQ(Resolve("harbour.sb0"), "harbour.sb0");
    EXPECT_TRUE(log_.Has(12, "File harbour.sb0 cannot be found in any DataDirectory"));

    SND_fn_vSetCurrentLangDirectory("english");
    // The flag beside a name says whether it is localised. gone.sb0 is listed but put in no pack,
    // which shows that a listed name is resolved without looking for the file.
    LoadProject({{"voice.sb0", true}, {"harbour.sb0", false}, {"gone.sb0", true}},
                {"sound/english/voice.sb0", "sound/harbour.sb0", "sound/plain.sb0", "sound/english/plain.sb0",
                 "sound/english/onlylang.sb0"});
    struct Case {
        const char* name;
        const char* expected;
    };
    const Case cases[] = {
        {"Voice.SB0", "sound/english/Voice.SB0"},     // listed, localised: not tested, case kept
        {"harbour.sb0", "sound/harbour.sb0"},         // listed, plain
        {"gone.sb0", "sound/english/gone.sb0"},       // listed: the master's path, found or not
        {"plain.sb0", "sound/plain.sb0"},             // not listed: plain before the language
        {"onlylang.sb0", "sound/english/onlylang.sb0"},
        {"absent.sb0", "absent.sb0"},
        {"../Hardware.INI", "../Hardware.INI"},       // no path outside the packs' indexes
    };
    for (const auto& c : cases) EXPECT_EQ(Resolve(c.name), c.expected) << c.name;

    // A listed file keeps its path under the master, whatever partial directories are added later.
    SND_fn_vAddPartialDirectory("patch/");
    EXPECT_EQ(Resolve("harbour.sb0"), "sound/harbour.sb0");
    char out[12];
    // A size of 12 leaves 10 characters of "sound/harbour.sb0".
    SND_fn_vResolveFileName("harbour.sb0", out, sizeof out);
    EXPECT_STREQ(out, "sound/harb");  // outSize - 2 characters at most
}

TEST_F(SoundDirectories, LanguageChangesReloadOnlyAfterAFirstOne) {
    // A localised map project with a map fix loaded: a reload reads its
    // localised maps file again.
    qartools::SoundProject p;
    p.load_kind = "MAP ";
    p.localised = 1;
    p.toc = {{"maps.sm0", false}, {"maps.lm0", true}};
    qartools::SoundMap fix;
    fix.name = "Fix";
    fix.fix = true;
    fix.resources = {qartools::StoredSilence(0, 0x10000)};
    fix.sub_maps = {qartools::SoundMap::SubMap{}};
    qartools::SoundMaps maps;
    maps.maps = {fix};
    qartools::PackFileWriter main;
    main.Add("sound/gamesnd.sp0", qartools::BuildSoundProject(p));
    // Both languages get a maps file with the same content, so the reload in French finds the map
    // "Fix" again.
    for (const char* f : {"sound/maps.sm0", "sound/english/maps.lm0", "sound/french/maps.lm0"})
        main.Add(f, qartools::BuildSoundMaps(maps));
    folder_.WritePacks(main);
    SND_fn_bInitSndToc();
    SND_fn_vSetMasterDirectory("sound/");
    // Set before the project loads, so that the localised maps file is looked for under english.
    SND_fn_vSetCurrentLanguage("english");
    EXPECT_STREQ(SND_fn_szGetCurrentLangDirectory(), "english");
    ASSERT_TRUE(SND_fn_bLoadProject("gamesnd"));
    ASSERT_TRUE(SND_fn_bLoadMapByName("Fix", nullptr, 0, nullptr, 0));
    // The number of times a maps file was opened stands in for a reload: unchanged means none took
    // place, higher means the file was read again.
    const uint32_t opens = snd::MapsFileOpens();
    SND_fn_vSetCurrentLanguage("ENGLISH");
    EXPECT_EQ(snd::MapsFileOpens(), opens);  // the same language: no reload
    SND_fn_vSetCurrentLanguage("french");
    EXPECT_GT(snd::MapsFileOpens(), opens);
    // The map fix must be back in place after the reload, without the caller loading it again.
    EXPECT_TRUE(snd::MapRecord(true).ulLoaded);
}

TEST_F(SoundDirectories, OptionsFileInTheSoftDirectory) {
    SND_fn_vSetSoftDirectory("Sound/");
    folder_.dir().Write("Sound/RUXA.INI",
                        "[Options]\nSUPERVISATER_ON_OFF=ON\n[Renderer options]\nOutput frequency=None\n"
                        "[Sound Manager Options]\nNB_AUDIBLE_VOICES=12\n");
    ASSERT_TRUE(SND_fn_bReadOptionsIni());
    // The file name is joined on with its own backslash, so the path holds both separators; it
    // still reaches the file written above as Sound/RUXA.INI.
    EXPECT_EQ(std::string(snd::OptionsFilePath()), "Sound/\\RUXA.INI");
    EXPECT_EQ(SND_fn_vGetHModuleDbg(), nullptr);  // the debugging library is never loaded
    char value[256];
    EXPECT_TRUE(SND_fn_bGetOptions("Sound Manager Options", "NB_AUDIBLE_VOICES", value, sizeof value));
    EXPECT_STREQ(value, "12");
    // The key is in the file, but the value "None" counts as not set.
    EXPECT_FALSE(SND_fn_bGetOptions("Renderer options", "Output frequency", value, sizeof value));  // "None"
    EXPECT_FALSE(SND_fn_bGetOptions("Renderer DS3D Options", "DS3D_CACHE_SIZE", value, sizeof value));
    EXPECT_TRUE(SND_fn_vSetOptions("Renderer DS3D Options", "DS3D_CACHE_SIZE", "2097152"));
    // Reads the file on disk rather than asking the engine, to prove that the option was written
    // out. Its section was not in the file before.
    EXPECT_EQ(plat::GetProfileString(folder_.dir() / "Sound/RUXA.INI", "Renderer DS3D Options", "DS3D_CACHE_SIZE",
                                     "", 64),
              "2097152");
}

}  // namespace
