// `make run` starts the launcher in the game folder with a frame limit of 600
// for a run without a display, unless the user gave one of his own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>

#include "fixtures/TestSupport.h"

namespace {

// The command `make run` would start, taken from the Makefile itself (its
// build step left out), then run with a launcher that only tells the frame
// limit it was given.
std::string FrameLimitGiven(const std::map<std::string, std::string>& env) {
    testsupport::TempDir build;
    auto plan = testsupport::RunProcess(
        "/usr/bin/make", {"-s", "-n", "-o", "build", "-C", testsupport::SourceDir(), "run", "BUILD=" + build.path()},
        build.path());
    EXPECT_EQ(plan.status, 0) << plan.output;
    const size_t at = plan.output.find("cd " + build.path() + "/game && ");
    if (at == std::string::npos) {
        ADD_FAILURE() << plan.output;
        return {};
    }
    const std::string command = plan.output.substr(at, plan.output.find('\n', at) - at);
    build.Write("game/TarvoOfOstrel",
                "#!/bin/sh\nif [ -n \"${QAR_FRAMES+set}\" ]; then echo \"[$QAR_FRAMES]\"; else echo unset; fi\n");
    testsupport::RunProcess("/bin/chmod", {"+x", build / "game/TarvoOfOstrel"}, build.path());
    auto run = testsupport::RunProcess("/bin/sh", {"-c", command}, build.path(), env);
    EXPECT_EQ(run.status, 0) << run.output;
    return run.output;
}

}  // namespace

TEST(MakeRun, GivesSixHundredFramesOnlyWhenTheUserSetNone) {
    struct Case {
        std::map<std::string, std::string> env;
        const char* given;
    } cases[] = {
        {{}, "[600]\n"},
        {{{"QAR_FRAMES", "5"}}, "[5]\n"},
        {{{"QAR_FRAMES", "100000"}}, "[100000]\n"},
    };
    unsetenv("QAR_FRAMES");
    for (const auto& c : cases) {
        EXPECT_EQ(FrameLimitGiven(c.env), c.given) << (c.env.empty() ? "none" : c.env.begin()->second);
    }
}
