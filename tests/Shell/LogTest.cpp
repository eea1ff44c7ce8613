/*
 * Checks the text that the shell's log and its failed assertions produce, byte for byte. The log
 * goes to the current folder, so InFolder moves the process into a temporary one before
 * PC_OpenLog. It must be declared after the TempDir, so that the process steps out before that
 * folder object is destroyed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "PCShell/PClog.h"
#include "fixtures/TestSupport.h"

using testsupport::TempDir;

namespace {

class InFolder {
public:
    explicit InFolder(const std::string& dir) {
        char buf[4096];
        old_ = getcwd(buf, sizeof buf) ? buf : ".";
        EXPECT_EQ(chdir(dir.c_str()), 0);
    }
    ~InFolder() { (void)!chdir(old_.c_str()); }

private:
    std::string old_;
};

}  // namespace

TEST(Log, WritesTextAsGivenCutsLongLinesAndStopsWhenClosed) {
    TempDir dir;
    dir.Write("ERRasser.log", "old");
    InFolder in(dir.path());
    PC_OpenLog();
    EXPECT_FALSE(dir.Exists("ERRasser.log"));
    // Kept so that its length can be cut off later, leaving only what the test itself logged.
    std::string banner = dir.Read("QAR.LOG");

    PC_LogPrintf("[Error] Foo::Bar() - %s\n", "file 100%.txt");
    std::string long_text(3000, 'x');
    PC_LogPrintf("%s", long_text.c_str());
    PC_CloseLog();
    PC_LogPrintf("after close\n");
    EXPECT_FALSE(PC_IsLogOpen());

    std::string log = dir.Read("QAR.LOG").substr(banner.size());
    // The line feed becomes CR LF, while the 3000 characters are cut to 2047 and get no line end.
    // The line written after closing is absent.
    EXPECT_EQ(log, "[Error] Foo::Bar() - file 100%.txt\r\n" + std::string(2047, 'x'));
    // The banner ends with the asctime line feed, then an empty line is not added.
    EXPECT_EQ(banner.substr(banner.size() - 2), "\r\n");
}

TEST(Log, AssertTextJoinsMessageAndDetail) {
    struct Case {
        const char* message;
        const char* detail;
        std::string expected;
    } cases[] = {
        {"Unable to open file", "Tarvo.BF", "Unable to open file (Tarvo.BF)"},
        {"Unable to initialize the input manager", nullptr, "Unable to initialize the input manager"},
        {nullptr, "only detail", "only detail"},
    };
    for (const auto& c : cases) {
        char buf[2048];
        ERR_FormatAssertText(buf, sizeof buf, c.message, c.detail);
        EXPECT_EQ(std::string(buf), c.expected);
    }
}

TEST(LogDeathTest, AssertFailedShowsTheDialogAndEndsWithMinusOne) {
    setenv("QAR_HEADLESS", "1", 1);
    // The code -1 reaches the parent as 255, its low 8 bits.
    EXPECT_EXIT(ERR_AssertFailed(0, __FILE__, __LINE__, "x", "Unable to initialize the input manager",
                                 nullptr, 1),
                testing::ExitedWithCode(255),
                "Error detected: Unable to initialize the input manager");
}
