// The debug output at exit: the allocators, destroyed by their at-exit
// handlers, report what is still in use to it, so it stays open until they are
// gone; it is closed after them, and nothing writes through it once closed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Platform/Debug/DebugOutput.h"
#include "fixtures/TestSupport.h"

namespace {

// Run only as the child process of the test below, in a process of its own:
// the order of at-exit handlers is the order of a whole process's life.
TEST(DebugOutputAtExit, DISABLED_Child) {
    // Registered before anything else: runs last, after the output closed.
    std::atexit([] { plat::DebugOutput("written after the close\n"); });
    zun::Allocator* main = GetMainGameAllocator();
    ASSERT_NE(main, nullptr);
    plat::DebugOutput("written while running\n");
    // A large block left in use: the packed allocator lists it when it is
    // destroyed at exit.
    ASSERT_NE(main->Malloc(5000), nullptr);
    std::exit(0);
}

TEST(DebugOutputAtExit, TheAllocatorsReportBeforeTheOutputClosesAndNothingWritesAfter) {
    testsupport::TempDir dir;
    // A name too long to live inside a string object: a freed copy of it
    // would be a freed heap block.
    const std::string name = "debug output written by a process that exits.txt";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const testsupport::ProcessResult r = testsupport::RunProcess(
        self, {"--gtest_also_run_disabled_tests", "--gtest_filter=DebugOutputAtExit.DISABLED_Child"}, dir.path(),
        {{"QAR_DEBUG_LOG", dir / name}});
    EXPECT_EQ(r.status, 0) << r.output;
    ASSERT_TRUE(dir.Exists(name)) << r.output;
    const std::string text = dir.Read(name);
    const size_t running = text.find("written while running\n");
    const size_t report = text.find("End of page statistics for PackedAllocator");
    ASSERT_NE(running, std::string::npos) << text;
    ASSERT_NE(report, std::string::npos) << text;
    EXPECT_LT(running, report);
    EXPECT_EQ(text.find("written after the close"), std::string::npos) << text;
}

}  // namespace
