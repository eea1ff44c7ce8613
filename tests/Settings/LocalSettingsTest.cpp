/*
 * Checks how PCLocalSettings turns the text of qar4pclocal.dat into section and key lookups, and
 * what is built on those lookups: language and region indexes, key names and the key texts shown
 * for actions. Most tests hand text straight to ProcessText, while the loading tests go through
 * Load, which reads from the data pack if one is open and from the working folder otherwise. The
 * data pack, the settings object behind PC_GetLocalSettings and the input manager are shared by
 * the process, so the tests that use them set them up first. Warnings are checked by counting
 * exact lines in the log.
 */
#include <gtest/gtest.h>

#include <string>

#include "DataPackWriter.h"
#include "PCShell/PCinput.h"
#include "PCShell/PCchunks.h"
#include "PCShell/PCdatapack.h"
#include "PCShell/PClocalsettings.h"
#include "ProfileWriter.h"
#include "SettingsFixture.h"
#include "Libraries/GraphicDK/Sources/TEXT/TXO.h"

using qartools::LocalSettingsText;

namespace {

class LocalSettings : public GameFolderTest {};

// Lets wide results be compared with the narrow table entries. Characters from 0x80 up turn into
// '?', so it suits ASCII texts only; w must be a terminated string.
std::string Narrow(const char16_t* w) {
    std::string out;
    for (; *w; ++w) out += *w < 0x80 ? static_cast<char>(*w) : '?';
    return out;
}

}  // namespace

TEST_F(LocalSettings, LineSyntax) {
    PCLocalSettings s;
    // Covers line ends of \n, \r\n and a lone \r: "Empty=\r" ends there, so "Two" starts a new
    // line. An empty section name leaves the current section as it was, which is why "After" is
    // still found in General.
    s.ProcessText(
        "Orphan=before any section\n"
        "[  General  ]\n"
        "  Language  =  french  \r\n"
        "Empty=\r"
        "Two=a=b\n"
        "; Comment=not a key\n"
        "  ;Spaced=stored\n"
        "=no key\n"
        "[]\n"
        "After=still General\n"
        "no equals sign\n"
        "[Other]\n"
        "Tab=\tkept\t\n");
    // GetString gives a single space, not null or an empty string, for a missing section, a
    // missing key and an empty value alike. Only the first '=' splits a line, so "Two" holds
    // "a=b". Spaces are trimmed around names and values, but tabs stay.
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"General", "Language", "french"},
        {"General", "Empty", " "},
        {"General", "Two", "a=b"},
        {"General", "; Comment", " "},      // the comment line is no key
        {"General", ";Spaced", "stored"},   // not first, so not a comment
        {"General", "After", "still General"},
        {"General", "Orphan", " "},
        {"Other", "Tab", "\tkept\t"},       // blanks are spaces only
        {"  General  ", "Language", " "},
        {"Missing", "Language", " "},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(s.GetString(c.section, c.key), c.value) << c.section << "/" << c.key;
    }
    // "french" was stored with its spaces trimmed, so it matches the language of index 1.
    EXPECT_EQ(s.GetLanguage(), 1);
}

TEST_F(LocalSettings, LanguageAndRegion) {
    // Both names are matched without regard to case. Anything unknown or empty falls back to index
    // 0, as "Klingon" and "US" do, and so do settings that were never filled.
    struct Case {
        const char* language;
        int index;
        const char* region;
        int region_index;
    } cases[] = {
        {"English", 0, "EMEA", 0}, {"FRENCH", 1, "na", 1},  {"german", 2, "NA", 1},
        {"Spanish", 3, "US", 0},   {"italian", 4, "", 0},  {"Klingon", 0, "EMEA", 0},
    };
    for (const Case& c : cases) {
        PCLocalSettings s;
        s.ProcessText(LocalSettingsText()
                          .Section("General")
                          .Key("Language", c.language)
                          .Key("Region", c.region)
                          .Text());
        EXPECT_EQ(s.GetLanguage(), c.index) << c.language;
        EXPECT_EQ(s.GetRegion(), c.region_index) << c.region;
    }
    PCLocalSettings none;
    EXPECT_EQ(none.GetLanguage(), 0);
    EXPECT_EQ(none.GetRegion(), 0);
}

TEST_F(LocalSettings, RepeatedKeyWarnsAndTheLaterValueWins) {
    PCLocalSettings s;
    // Keys are compared within their own section: the third SafeMode is in Keys, so only the
    // second one in Messages counts as a repeat and the warning appears once.
    s.ProcessText(LocalSettingsText()
                      .Section("Messages")
                      .Key("SafeMode", "first")
                      .Key("SafeMode", "second")
                      .Section("Keys")
                      .Key("SafeMode", "other section")
                      .Text());
    EXPECT_STREQ(s.GetString("Messages", "SafeMode"), "second");
    EXPECT_STREQ(s.GetString("Keys", "SafeMode"), "other section");
    EXPECT_EQ(LogCount("[Warning] PCLocalSettings::ProcessLine() - Key 'SafeMode' is already defined\n"),
              1u);
}

TEST_F(LocalSettings, TextsAreNeverFormats) {
    // Both the value and the key names end up in log lines. If either were used as a format, %s
    // and %n would read or write through arguments that were not passed; the lines must come out
    // character for character.
    Write("qar4pclocal.dat", LocalSettingsText()
                                 .Section("P_MainMenu")
                                 .Key("Version", "%s%n%x%%")
                                 .Key("%n%s", "a")
                                 .Key("%n%s", "b")
                                 .Text());
    PCLocalSettings s;  // no pack: the file of the working folder
    ASSERT_TRUE(s.Load());
    EXPECT_EQ(LogCount("Version: %s%n%x%%\n"), 1u);
    EXPECT_EQ(LogCount("Key '%n%s' is already defined\n"), 1u);
}

TEST_F(LocalSettings, LoadsFromThePackBeforeTheWorkingFolder) {
    // The loose file stays in place for the rest of the test, so the text returned tells which
    // source was read.
    Write("qar4pclocal.dat", "[P_MainMenu]\nVersion=loose file\n");
    PCLocalSettings loose;
    ASSERT_TRUE(loose.Load());  // no pack
    EXPECT_STREQ(loose.GetString("P_MainMenu", "Version"), "loose file");

    qartools::DataPackWriter pack;
    pack.Add("QAR4PCLOCAL.DAT", "[P_MainMenu]\nVersion=from the pack\n");
    pack.WriteSingle(Path("QARData"));
    // From here on Load looks in the pack only. PC_CreateDataPack is called again below, after the
    // file has been rewritten, to open the new contents.
    PC_CreateDataPack(Path("QARData"));
    PCLocalSettings packed;
    ASSERT_TRUE(packed.Load());
    EXPECT_STREQ(packed.GetString("P_MainMenu", "Version"), "from the pack");
    EXPECT_EQ(LogCount("Version: from the pack\n"), 1u);

    // A pack without the entry does not fall back to the loose file.
    qartools::DataPackWriter().WriteSingle(Path("QARData"));
    PC_CreateDataPack(Path("QARData"));
    PCLocalSettings missing;
    EXPECT_FALSE(missing.Load());
    // The pack is shared by the process and would otherwise still be open for the tests that
    // follow.
    PC_DestroyDataPack();
}

TEST_F(LocalSettings, KeyNames) {
    PCLocalSettings s;
    // Names are looked up as IOD_<device>_<control>, in Keys for the short form and in KeysLong
    // for the long one.
    s.ProcessText(LocalSettingsText()
                      .Section("Keys")
                      .Key("IOD_0_57", "Spc")
                      .Key("IOD_2_3", "B3")
                      .Section("KeysLong")
                      .Key("IOD_0_57", "Space")
                      .Key("IOD_1_0", "Left mouse button123")  // 20 characters
                      .Key("IOD_0_1", "Exactly15chars.")
                      .Text());
    // A name holds at most 15 characters. The 20 of "Left mouse button123" are cut to the first 13
    // plus "..", while the name of exactly 15 stays whole. Device 7 is read as device 2, so
    // control 3 finds IOD_2_3.
    struct Case {
        uint32_t device, control;
        bool short_form;
        const char* name;
    } cases[] = {
        {0, 57, true, "Spc"},     {0, 57, false, "Space"},
        {1, 0, false, "Left mouse bu.."},
        {0, 1, false, "Exactly15chars."},
        {7, 3, true, "B3"},        // every controller reads the controller names
        {255, 57, true, " "},      // unbound
        {0, 99, true, " "},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(s.GetKeyName(c.device, c.control, c.short_form), c.name) << c.device << "_" << c.control;
        // The wide form must agree with the narrow one, including the single space for a name that
        // is not found.
        EXPECT_EQ(Narrow(s.GetKeyNameWide(c.device, c.control, c.short_form)), c.name);
    }
    // SetValue replaces an existing value, which GetKeyName then returns, and creates the section
    // and key if they do not exist yet.
    s.SetValue("KeysLong", "IOD_0_57", "Space bar");
    s.SetValue("New", "Key", "value");
    EXPECT_STREQ(s.GetKeyName(0, 57, false), "Space bar");
    EXPECT_STREQ(s.GetString("New", "Key"), "value");
}

TEST_F(LocalSettings, WideStringsWidenEachByte) {
    PCLocalSettings s;
    // The byte 0xE7 becomes the character U+00E7 directly, with no multibyte decoding. The escape
    // ends before 'o' because that is not a hex digit.
    s.ProcessText("[Messages]\nQuit=Fran\xE7ois\n");
    const char16_t* w = s.GetWideString("Messages", "Quit");
    EXPECT_EQ(std::u16string(w), u"Fran\u00E7ois");
    // A missing wide text is empty, unlike GetString, which gives a space.
    EXPECT_EQ(std::u16string(s.GetWideString("Messages", "Missing")), u"");
}

TEST_F(LocalSettings, ActionKeyTexts) {
    // The object has to exist even after a failed load, since the next line uses it through
    // PC_GetLocalSettings.
    ASSERT_FALSE(PC_CreateLocalSettings());  // nothing to load: false, but built
    PC_GetLocalSettings()->ProcessText(LocalSettingsText()
                                           .Section("KeysLong")
                                           .Key("IOD_0_57", "Space")
                                           .Key("IOD_0_17", "W")
                                           .Key("IOD_0_30", "A")
                                           .Key("IOD_0_31", "S")
                                           .Key("IOD_0_32", "D")
                                           .Key("IOD_1_1", "Right button")
                                           .Text());
    // Sends the records through the real chunk format, so the bindings arrive as they would from a
    // profile.
    auto load_bindings = [](std::vector<PCInputBindingRecord> records) {
        qartools::Bytes body = qartools::InputChunkBody(records, 0.5f);
        ScopedReadBuffer r;
        r.Assign(body.data(), static_cast<uint32_t>(body.size()));
        PC_gst_InputManager.LoadData(r);
    };
    // The bindings sit in slots 0, 1 and 2 on purpose: the text must be found whichever slot holds
    // the binding. Actions 39, 37, 40 and 38, in that order, give the "W, A, S, D" of 'M'.
    load_bindings({{0, 0, 0, 0, 0, 57}, {7, 1, 1, 0, 0, 1}, {39, 2, 0, 0, 0, 17},
                   {37, 0, 0, 0, 0, 30}, {40, 1, 0, 0, 0, 31}, {38, 0, 0, 0, 0, 32}});
    EXPECT_STREQ(PC_GetActionKeyText('A'), "Space");
    EXPECT_STREQ(PC_GetActionKeyText('R'), "Right button");
    EXPECT_STREQ(PC_GetActionKeyText('B'), " ");  // unbound
    EXPECT_STREQ(PC_GetActionKeyText('x'), " ");
    EXPECT_STREQ(PC_GetActionKeyText('M'), "W, A, S, D");
    // One movement action bound elsewhere gives the 2D texts' global string.
    load_bindings({{39, 0, 0, 0, 0, 17}, {37, 0, 0, 0, 0, 30}, {40, 0, 0, 0, 0, 31},
                   {38, 0, 0, 0, 0, 205}});
    TXO_SetGlobalString(2, "move keys");
    EXPECT_STREQ(PC_GetActionKeyText('M'), "move keys");
}
