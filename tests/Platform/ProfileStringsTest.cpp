/*
 * Checks reading and writing of ini files through plain text on disk. The reading test writes one
 * file with awkward spacing, quotes, repeated keys and mixed line ends, then looks values up in
 * it. The writing test starts without a file and compares the exact bytes after a series of edits,
 * so the order of the writes matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/Kernel/ProfileStrings.h"
#include "fixtures/TestSupport.h"

using testsupport::TempDir;

TEST(ProfileStrings, ReadsValuesTheWayIniFilesAreRead) {
    TempDir dir;
    dir.Write("t.ini",
              "; comment=1\r\n"
              "[Video]\r\n"
              "  Resolutions =  800,600,32  \r\n"
              "Quoted=\"  spaced  \"\r\n"
              "Empty=\r\n"
              "Dup=first\r\n"
              "Dup=second\r\n"
              "[caps]\n"
              "Hex=0x1F\n"
              "Neg=-42abc\n"
              "Word=abc\n"
              "[Video]\n"
              "Late=ignored\n");
    std::string f = dir / "t.ini";
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"VIDEO", "resolutions", "800,600,32"}, {"Video", "Quoted", "  spaced  "},
        {"Video", "Empty", ""},                 {"Video", "Dup", "first"},
        {"Video", "Late", "default"},           {"Video", "; comment", "default"},
        {"Missing", "Key", "default"},
    };
    // Names match in any case, and the first match wins for keys and sections alike: Late sits in
    // the second [Video], so it yields the default.
    for (const Case& c : cases) {
        EXPECT_EQ(plat::GetProfileString(f, c.section, c.key, "default"), c.value) << c.key;
    }
    // Hex is accepted, and digits are read up to the first other character. Text without digits
    // gives 0; the default 7 is for a missing or empty value.
    EXPECT_EQ(plat::GetProfileInt(f, "CAPS", "Hex", 0), 31);
    EXPECT_EQ(plat::GetProfileInt(f, "CAPS", "Neg", 0), -42);
    EXPECT_EQ(plat::GetProfileInt(f, "CAPS", "Word", 7), 0);
    EXPECT_EQ(plat::GetProfileInt(f, "CAPS", "Missing", 7), 7);
    EXPECT_EQ(plat::GetProfileInt(f, "Video", "Empty", 7), 7);
    EXPECT_EQ(plat::GetProfileString(dir / "none.ini", "a", "b", "d"), "d");

    // Five bytes hold four characters and the terminator, which the returned count leaves out.
    char small[5];
    EXPECT_EQ(plat::GetProfileString(f, "Video", "Resolutions", "", small, sizeof small), 4u);
    EXPECT_STREQ(small, "800,");
}

TEST(ProfileStrings, WritesAddReplaceAndDelete) {
    TempDir dir;
    std::string f = dir / "w.ini";
    ASSERT_TRUE(plat::WriteProfileString(f, "VIDEO", "Resolutions", "800,600,32"));
    ASSERT_TRUE(plat::WriteProfileString(f, "CAPS", "PixelFog", "1"));
    ASSERT_TRUE(plat::WriteProfileString(f, "video", "AdapterFormats", "D3DFMT_R5G6B5"));
    // Replaces the whole line where it stands, so the key takes the new spelling as well.
    ASSERT_TRUE(plat::WriteProfileString(f, "Video", "RESOLUTIONS", "1024,768,32"));
    EXPECT_EQ(dir.Read("w.ini"),
              "[VIDEO]\r\nRESOLUTIONS=1024,768,32\r\nAdapterFormats=D3DFMT_R5G6B5\r\n\r\n"
              "[CAPS]\r\nPixelFog=1\r\n");
    // A null value deletes the key, and a null key deletes the whole section.
    ASSERT_TRUE(plat::WriteProfileString(f, "VIDEO", "RESOLUTIONS", nullptr));
    ASSERT_TRUE(plat::WriteProfileString(f, "CAPS", nullptr, nullptr));
    EXPECT_EQ(dir.Read("w.ini"), "[VIDEO]\r\nAdapterFormats=D3DFMT_R5G6B5\r\n\r\n");
    EXPECT_FALSE(dir.Exists("w.ini.new"));
    EXPECT_FALSE(plat::WriteProfileString(dir / "missing/x.ini", "a", "b", "c"));
}
