/*
 * Checks the kernel layer with real files, environment and threads rather than mocks. The file
 * tests work in a fresh temporary folder, and the steps inside a test build on each other, since
 * one call leaves the disk state the next one expects. The mutex test redirects the runtime folder
 * through an environment variable for its own duration. The synchronisation tests use short waits
 * where a timeout is expected and a long one where success is.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "Platform/Kernel/Files.h"
#include "Platform/Kernel/Kernel.h"
#include "fixtures/TestSupport.h"

using testsupport::TempDir;

TEST(KernelFiles, ResolvesBackslashesAndMixedCase) {
    TempDir dir;
    dir.Write("Sound/SoundLocal.FAT", "x");
    struct Case {
        std::string written;
        std::string expected;
    } cases[] = {
        {"Sound\\SoundLocal.FAT", "Sound/SoundLocal.FAT"},
        {"sound/soundlocal.fat", "Sound/SoundLocal.FAT"},
        {"SOUND\\SOUNDLOCAL.fat", "Sound/SoundLocal.FAT"},
        // A missing last component keeps its spelling, under the found folder.
        {"SOUND\\New.Txt", "Sound/New.Txt"},
        {"Missing\\Sound.BIG", "Missing/Sound.BIG"},
    };
    for (auto& c : cases) {
        EXPECT_EQ(plat::ResolvePath(dir.path() + "/" + c.written), dir.path() + "/" + c.expected)
            << c.written;
    }
    EXPECT_TRUE(plat::FileExists(dir.path() + "\\SOUND\\soundlocal.FAT"));
    EXPECT_FALSE(plat::FileExists(dir.path() + "\\SOUND"));
    EXPECT_TRUE(plat::FolderExists(dir.path() + "\\SOUND"));
}

TEST(KernelFiles, DispositionsFollowTheirMeaning) {
    TempDir dir;
    std::string p = dir / "f.bin";
    plat::File f;
    // One path goes through every disposition in turn. While the file is missing, opening and
    // truncating fail; once it holds 4 bytes, CreateNew fails, OpenAlways keeps the 4 bytes and
    // CreateAlways empties it.
    EXPECT_FALSE(f.Open(p, plat::FileAccess::Read, plat::FileDisposition::OpenExisting));
    EXPECT_FALSE(f.Open(p, plat::FileAccess::Write, plat::FileDisposition::TruncateExisting));
    ASSERT_TRUE(f.Open(p, plat::FileAccess::Write, plat::FileDisposition::CreateNew));
    EXPECT_EQ(f.Write("abcd", 4), 4);
    f.Close();
    EXPECT_FALSE(f.Open(p, plat::FileAccess::Write, plat::FileDisposition::CreateNew));
    ASSERT_TRUE(f.Open(p, plat::FileAccess::ReadWrite, plat::FileDisposition::OpenAlways));
    EXPECT_EQ(f.Size(), 4);
    f.Close();
    ASSERT_TRUE(f.Open(p, plat::FileAccess::Write, plat::FileDisposition::CreateAlways));
    EXPECT_EQ(f.Size(), 0);
}

TEST(KernelNamedMutex, ExistsWhileHeld) {
    TempDir runtime;
    setenv("QAR_RUNTIME_DIR", runtime.path().c_str(), 1);
    EXPECT_FALSE(plat::NamedMutex::Exists("QAR_Test"));
    // Starts as true so that the false expected below must have been written by Create.
    bool existed = true;
    auto first = plat::NamedMutex::Create("QAR_Test", existed);
    ASSERT_TRUE(first);
    EXPECT_FALSE(existed);
    EXPECT_TRUE(plat::NamedMutex::Exists("QAR_Test"));
    auto second = plat::NamedMutex::Create("QAR_Test", existed);
    ASSERT_TRUE(second);
    EXPECT_TRUE(existed);
    first.reset();
    EXPECT_TRUE(plat::NamedMutex::Exists("QAR_Test"));  // the second handle still holds it
    second.reset();
    EXPECT_FALSE(plat::NamedMutex::Exists("QAR_Test"));
    unsetenv("QAR_RUNTIME_DIR");
}

TEST(KernelSync, SemaphoreRespectsMaximumAndTimeout) {
    plat::Semaphore s(0, 1);
    EXPECT_FALSE(s.Wait(1));
    EXPECT_TRUE(s.Release());
    EXPECT_FALSE(s.Release());  // would pass the maximum of 1
    EXPECT_TRUE(s.Wait(0));
}

TEST(KernelSync, ThreadsHandOffThroughEvents) {
    plat::Event go(false, false), done(true, false);
    std::atomic<int> value{0};
    struct Ctx {
        plat::Event* go;
        plat::Event* done;
        std::atomic<int>* value;
    } ctx{&go, &done, &value};
    plat::Thread t;
    // The lambda captures nothing and reaches everything through ctx, which points at locals, so
    // Join has to come before the test returns.
    ASSERT_TRUE(t.Start([](void* p) {
        auto* c = static_cast<Ctx*>(p);
        c->go->Wait();
        c->value->store(42);
        c->done->Set();
    }, &ctx, 131072, plat::ThreadPriority::Highest));
    // The worker is still blocked on go, so this wait must time out. The store of 42 comes before
    // done is set, so the load below sees it.
    EXPECT_FALSE(done.Wait(10));
    go.Set();
    EXPECT_TRUE(done.Wait(5000));
    EXPECT_EQ(value.load(), 42);
    t.Join();
}
