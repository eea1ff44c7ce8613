// The crash reporter in child processes: each child builds the reporter in a
// folder of its own, faults, and the parent reads the Crash.log it left and
// the exit status the shell saw.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "PCShell/PCcrash.h"
#include "Platform/Kernel/Files.h"
#include "Platform/Kernel/Kernel.h"
#include "fixtures/TestSupport.h"

namespace {

volatile int* volatile g_null = nullptr;
volatile int g_zero = 0;
volatile int g_sink = 0;

// The faults are real ones: the sanitizers must not catch them first.
__attribute__((no_sanitize("address", "undefined"), noinline)) void ReadNull() { g_sink = *g_null; }
__attribute__((no_sanitize("address", "undefined"), noinline)) void WriteNull() { *g_null = 7; }
__attribute__((no_sanitize("undefined"), noinline)) void Divide() { g_sink = 100 / g_zero; }

class Crash : public testing::Test {
protected:
    // The children are forked (the default death-test style), so that they
    // write into the parent's folder.
    // Runs in the child: the reporter in the test's folder, then the fault.
    template <typename Fault>
    void InChild(Fault fault) {
        plat::SetCurrentFolder(dir_.path());
        static CrashReporter reporter("Tarvo of Ostrel", "Crash.log");
        fault();
        std::exit(0);
    }

    std::string Report() { return dir_.Read("Crash.log"); }

    // The section titles, each with its blank lines, appear once and in order.
    static void ExpectSections(const std::string& log) {
        size_t at = 0;
        for (const char* title : {"-- DESCRIPTION --", "-- EXCEPTION --", "-- MEMORY STATUS --",
                                  "-- MODULES LIST --", "-- STACK WALK --"}) {
            const std::string framed = std::string("\r\n\r\n") + title + "\r\n\r\n";
            const size_t found = log.find(framed, at);
            ASSERT_NE(found, std::string::npos) << title << "\n" << log;
            EXPECT_EQ(log.find(framed, found + 1), std::string::npos) << title;
            at = found;
        }
    }

    // Every line, the one that the program time's own line feed ends among
    // them, ends in CR LF.
    static void ExpectCrLfLines(const std::string& log) {
        ASSERT_FALSE(log.empty());
        EXPECT_TRUE(log.ends_with("\r\n")) << log;
        size_t bare = 0;
        for (size_t at = log.find('\n'); at != std::string::npos; at = log.find('\n', at + 1)) {
            if (at == 0 || log[at - 1] != '\r') ++bare;
        }
        EXPECT_EQ(bare, 0u) << log;
    }

    testsupport::TempDir dir_;
};

TEST_F(Crash, ReadThroughNullIsAnAccessViolationWithEverySection) {
    EXPECT_EXIT(InChild([] { ReadNull(); }), testing::ExitedWithCode(5), "");
    const std::string log = Report();
    EXPECT_EQ(log.rfind("************************************************\r\n**\r\n"
                        "**  Crash Report for: Tarvo of Ostrel \r\n**  Date:             ",
                        0),
              0u)
        << log;
    EXPECT_NE(log.find("**  Executable Size:  "), std::string::npos);
    const size_t time = log.find("**  Executable Time:  ");
    ASSERT_NE(time, std::string::npos);
    // The time's line ends where its text did; the closing stars start the next.
    EXPECT_NE(log.find("\r\n**\r\n", time), std::string::npos) << log;
    ExpectCrLfLines(log);
    ExpectSections(log);
    EXPECT_NE(log.find("\r\nAccess Violation: Attempt to read data at 0x0000000000000000\r\n"
                       "Error occured in thread: 0x"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Integer Registers:    EDI="), std::string::npos);
    EXPECT_NE(log.find("Control Registers:    EBP="), std::string::npos);
    EXPECT_NE(log.find("Load          = "), std::string::npos);
    EXPECT_NE(log.find("Total Virtual = "), std::string::npos);
    // The test program itself is among the mapped files, and the walk has frames.
    EXPECT_NE(log.find("Module: " + plat::ProgramPath()), std::string::npos) << log;
    const size_t walk = log.find("-- STACK WALK --");
    EXPECT_NE(log.find("Address: 0x", walk), std::string::npos) << log;
}

TEST_F(Crash, WriteFaultSaysWrite) {
#if defined(__x86_64__)
    EXPECT_EXIT(InChild([] { WriteNull(); }), testing::ExitedWithCode(5), "");
    EXPECT_NE(Report().find("Access Violation: Attempt to write data at 0x0000000000000000"), std::string::npos)
        << Report();
#else
    GTEST_SKIP() << "the page-fault error code is read on x86-64 only";
#endif
}

TEST_F(Crash, IntegerDivisionByZero) {
#if defined(__x86_64__)
    // 0xC0000094 reaches the shell as 0x94.
    EXPECT_EXIT(InChild([] { Divide(); }), testing::ExitedWithCode(0x94), "");
    EXPECT_NE(Report().find("\r\nInteger Division by zero\r\n"), std::string::npos) << Report();
#else
    GTEST_SKIP() << "integer division by zero does not trap on this machine";
#endif
}

TEST_F(Crash, UncaughtExceptionIsItsOwnCode) {
    // Thrown on a thread of its own, where nothing catches it.
    EXPECT_EXIT(InChild([] { std::thread([] { throw 42; }).join(); }), testing::ExitedWithCode(0x63), "");
    EXPECT_NE(Report().find("\r\nException error 0xE06D7363\r\n"), std::string::npos) << Report();
}

TEST_F(Crash, TwoThreadsCrashingWriteOneReport) {
    EXPECT_EXIT(InChild([] {
                    std::atomic<int> ready{0};
                    auto crash = [&] {
                        ready.fetch_add(1);
                        while (ready.load() < 2) {
                        }
                        ReadNull();
                    };
                    std::thread other(crash);
                    crash();
                    other.join();
                }),
                testing::ExitedWithCode(5), "");
    const std::string log = Report();
    ExpectSections(log);
    size_t count = 0;
    for (size_t at = log.find("Crash Report for:"); at != std::string::npos; at = log.find("Crash Report for:", at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << log;
}

TEST_F(Crash, WalkSwitchedOffEndsWithItsTitle) {
    // The setting is read when the reporter is built.
    setenv("QAR_CRASH_NOWALK", "1", 1);
    EXPECT_EXIT(InChild([] { ReadNull(); }), testing::ExitedWithCode(5), "");
    unsetenv("QAR_CRASH_NOWALK");
    const std::string log = Report();
    const std::string end = "\r\n\r\n-- STACK WALK --\r\n\r\n";
    ASSERT_GE(log.size(), end.size());
    EXPECT_EQ(log.substr(log.size() - end.size()), end) << log;
    ExpectCrLfLines(log);
}

TEST(CrashReporterFormat, FileSizeInDigitGroups) {
    const struct {
        uint64_t value;
        const char* text;
    } cases[] = {{0, "0"}, {999, "999"}, {1000, "1,000"}, {4194304, "4,194,304"}, {1234567, "1,234,567"},
                 {18446744073709551615ull, "18,446,744,073,709,551,615"}};
    for (const auto& c : cases) {
        char buffer[32];
        CrashReporter::FormatFileSize(c.value, buffer, sizeof buffer);
        EXPECT_STREQ(buffer, c.text);
    }
    char small[4];
    CrashReporter::FormatFileSize(4194304, small, sizeof small);
    EXPECT_STREQ(small, "4,1");  // cut, and ended
}

}  // namespace
