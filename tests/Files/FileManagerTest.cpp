/*
 * Checks how FileManager turns native paths into virtual ones, resolves those through mounts,
 * aliases and the current directory, and reports paths it can't resolve. The tests share the one
 * instance behind GetInstance, so a directory change or a mount made in one test is still there in
 * the next unless it is undone. Expected device paths are built from the temporary or program
 * folder, since the mount table maps virtual names onto real disk locations.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "Extern/Base/common/src/base/exception.h"
#include "Extern/Base/common/src/base/filemanager.h"
#include "FilesTestSupport.h"
#include "Platform/Kernel/Files.h"
#include "Platform/Kernel/Kernel.h"
#include "fixtures/TestSupport.h"

using filestest::Virtual;
using testsupport::TempDir;

namespace {

FileManager* Manager() { return FileManager::GetInstance(); }

// Folds ASCII letters only ('A' 65 + 32 = 'a' 97), whatever the locale. Latin-1 capitals pass
// through unchanged, unlike in NativeToVirtual.
std::string Lower(std::string s) {
    for (char& c : s) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return s;
}

struct Resolution {
    int32_t result;
    std::string device_path;
    FileDevice* device;
};

// Copies the device path into a std::string, so the result doesn't depend on the local
// ResolvedPath. A failed lookup is reported through the code and doesn't stop the test.
Resolution Resolve(const char* path) {
    ResolvedPath r;
    int32_t result = Manager()->ResolvePath(path, r);
    return {result, r.m_szDevicePath, r.m_pDevice};
}

// Gives nullptr when the name isn't mounted. The mount reference ends on return, so callers hold a
// bare pointer, which they only compare or hand back to Mount.
FileDevice* MountedDevice(const char* name) {
    RefPtr<MountPoint> m;
    if (Manager()->FindMount(name, m) != 0) return nullptr;
    return m->m_pDevice;
}

}  // namespace

TEST(NativeToVirtual, LowerCasesAndMapsDrives) {
    // The Latin-1 row folds by adding 0x20, for example 0xC0 to 0xE0 and 0xDD to 0xFD.
    struct Case {
        std::string native;
        std::string expected;
    } cases[] = {
        {"C:\\A\\B.BF", "/c/a/b.bf"},
        {"C:\\Games\\Data.BF", "/c/games/data.bf"},
        {"Sound\\Sound.BIG", "sound/sound.big"},               // relative stays relative
        {"/Tmp/Game/Tarvo.BF", "/c/tmp/game/tarvo.bf"},        // this system's root is drive c:
        {"\xC0\xCF\xD0\xD1\xD7\xDD\xDE", "\xE0\xEF\xD0\xF1\xD7\xFD\xDE"},  // Latin-1 capitals fold, 0xD0/D7/DE stay
    };
    for (const Case& c : cases) EXPECT_EQ(Virtual(c.native), c.expected) << c.native;

    // Every copy keeps at most 255 characters.
    std::string longer(300, 'A');
    EXPECT_EQ(Virtual(longer), std::string(255, 'a'));
}

TEST(FileManager, ResolvesMountsAliasesAndRelativePaths) {
    TempDir dir;
    dir.Write("Games/Data/X.big", "x");
    FileDevice* disks = MountedDevice("/disks/");
    FileDevice* cdroms = MountedDevice("/cdroms/");
    ASSERT_NE(disks, nullptr);
    ASSERT_NE(cdroms, nullptr);
    // The two devices must differ, or the device column below couldn't tell a disk path from a
    // cdrom path.
    ASSERT_NE(disks, cdroms);

    // The trailing slash belongs to the directory name and comes back unchanged from
    // GetCurrentDirectory.
    std::string games = Virtual(dir.path() + "/Games/");
    ASSERT_EQ(Manager()->ChangeDirectory(games.c_str()), 0);
    EXPECT_EQ(Manager()->GetCurrentDirectory(), games);

    std::string exe = plat::ProgramFolder();  // /abs/path: drive c: root, its case kept
    // A relative path is joined to the current directory, and its leading "/c/" then becomes
    // "c:/". "/disks/" has nothing after the mount name, so an empty device path with code 0 is a
    // success; only the code and the null device mark a failure.
    struct Case {
        const char* path;
        int32_t result;
        std::string device_path;
        FileDevice* device;
    } cases[] = {
        {"data/x.big", 0, "c:" + Lower(dir.path()) + "/games/data/x.big", disks},
        {"data\\x.big", 0, "c:" + Lower(dir.path()) + "/games/data/x.big", disks},
        {"/exedir/sound.ini", 0, "c:" + exe + "/sound.ini", disks},
        {"/d/foo/bar", 0, "d:/foo/bar", disks},
        {"/cdroms/x", 0, "x", cdroms},
        {"/disks/", 0, "", disks},
        {"/net/x", 5, "", nullptr},
        {"/c", 5, "", nullptr},  // shorter than every mount name it begins
    };
    for (const Case& c : cases) {
        Resolution r = Resolve(c.path);
        EXPECT_EQ(r.result, c.result) << c.path;
        EXPECT_EQ(r.device_path, c.device_path) << c.path;
        EXPECT_EQ(r.device, c.device) << c.path;
    }
    // The file was written as Games/Data/X.big, so this lookup also has to match names without
    // regard to case.
    EXPECT_TRUE(Manager()->FileExists("data/x.big"));
}

TEST(FileManager, MountTableAnswersWithItsCodes) {
    FileDevice* disks = MountedDevice("/disks/");
    // A name already in the table answers 2, for a device and for an alias alike.
    EXPECT_EQ(Manager()->Mount("/disks/", disks), 2);
    EXPECT_EQ(Manager()->MountAlias("/exedir/", "/disks/"), 2);
    // An alias whose target resolves to no mount answers 4 and leaves the name free: "/snd/" is
    // mounted successfully further down.
    EXPECT_EQ(Manager()->MountAlias("/snd/", "/net/sound/"), 4);
    EXPECT_EQ(Manager()->Unmount("/nothing/"), 3);
    RefPtr<MountPoint> m;
    EXPECT_EQ(Manager()->FindMount("/nothing/", m), 3);

    // An alias of an alias resolves once, at mount time, to the device.
    ASSERT_EQ(Manager()->MountAlias("/snd/", "/exedir/sound/"), 0);
    Resolution r = Resolve("/snd/a.wav");
    EXPECT_EQ(r.result, 0);
    // The program folder is lower-cased here, while a path through "/exedir/" itself keeps its
    // case.
    EXPECT_EQ(r.device_path, "c:" + Lower(plat::ProgramFolder()) + "/sound/a.wav");
    EXPECT_EQ(r.device, disks);
    ASSERT_EQ(Manager()->FindMount("/snd/", m), 0);
    EXPECT_EQ(m->m_eKind, MountPoint::ALIAS);
    EXPECT_STREQ(m->m_szTarget, "/exedir/sound/");

    // Unmounted, it resolves no more; the reference held here keeps it alive.
    EXPECT_EQ(Manager()->Unmount("/snd/"), 0);
    EXPECT_EQ(Resolve("/snd/a.wav").result, 5);
    EXPECT_STREQ(m->m_szName, "/snd/");
}

TEST(FileManager, UnresolvedPathsThrowVirtualPathNotFound) {
    // File calls report 2 and folder calls 3. With the walk switched on, the error names the first
    // folder that failed, "/net/", and not the whole path.
    struct Case {
        std::function<void()> call;
        int32_t code;
        const char* path;
    } cases[] = {
        {[] { Manager()->OpenFile("/net/x", FILE_MODE_READ); }, 2, "/net/x"},
        {[] { Manager()->DeleteFile("/net/x"); }, 2, "/net/x"},
        {[] { Manager()->CreateDirectories("/net/a/", false); }, 3, "/net/a/"},
        {[] { Manager()->CreateDirectories("/net/a/", true); }, 3, "/net/"},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no exception for " << c.path;
        } catch (const zun::FileNotFoundException& e) {
            EXPECT_EQ(e.m_iErrorCode, c.code) << c.path;
            EXPECT_STREQ(e.m_szVirtualPath, c.path);
            EXPECT_EQ(std::string(e.GetMessage()), std::string("Virtual path not found - Virtual Path: ") + e.m_szVirtualPath);
            EXPECT_EQ(e.m_uiSystemError, 0u);
        }
    }
    EXPECT_FALSE(Manager()->FileExists("/net/x"));
    EXPECT_FALSE(Manager()->DirectoryExists("/net/"));
}

TEST(FileManager, FoldersInMixedCaseAreTestedMadeAndEntered) {
    TempDir dir;
    dir.Write("Sound/SoundLocal.FAT", "fat");
    std::string root = Virtual(dir.path());  // lower-cased; the disk has capitals

    EXPECT_TRUE(Manager()->FileExists((root + "/sound/soundlocal.fat").c_str()));
    EXPECT_TRUE(Manager()->FileExists((root + "\\SOUND\\SoundLocal.fat").c_str()));
    EXPECT_FALSE(Manager()->FileExists((root + "/sound/sound.fat").c_str()));
    EXPECT_TRUE(Manager()->DirectoryExists((root + "/sound/").c_str()));
    // A file is no folder, and a name is not cut to find one.
    EXPECT_FALSE(Manager()->DirectoryExists((root + "/sound/soundlocal.fat/").c_str()));
    EXPECT_FALSE(Manager()->DirectoryExists((root + "/soundx").c_str()));
    EXPECT_TRUE(Manager()->DirectoryExists("/c/"));  // a drive root

    // A failed change answers 5, the code ResolvePath gives for an unresolved path.
    EXPECT_EQ(Manager()->ChangeDirectory((root + "/missing/").c_str()), 5);
    ASSERT_EQ(Manager()->ChangeDirectory((root + "/sound/").c_str()), 0);
    EXPECT_TRUE(Manager()->FileExists("SoundLocal.FAT"));

    Manager()->CreateDirectories((root + "/New/Deep/Er/").c_str(), true);
    EXPECT_TRUE(plat::FolderExists(dir.path() + "/new/deep/er"));
    // Without the walk, only the last folder is made: its parent must exist.
    try {
        Manager()->CreateDirectories((root + "/other/deep/").c_str(), false);
        ADD_FAILURE() << "made a folder without its parent";
    } catch (const zun::FileNotFoundException& e) {
        EXPECT_EQ(e.m_iErrorCode, zun::FILE_ERROR_PATH_NOT_FOUND);
        // The device path in the error is lower-cased and keeps its trailing slash.
        EXPECT_STREQ(e.m_szDevicePath, ("c:" + Lower(dir.path()) + "/other/deep/").c_str());
    }
    Manager()->CreateDirectories((root + "/other/").c_str(), false);
    EXPECT_TRUE(plat::FolderExists(dir.path() + "/other"));
}
