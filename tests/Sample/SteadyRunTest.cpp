// A headless run keeps time by a fixed step a frame, never by the machine's
// clock: the same run on a machine whose every core is busy and on an idle
// one gives the same pictures, the same captured sound and the same log.

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "SampleFolder.h"

namespace sampletest {
namespace {

// A busy loop on every core for the life of the object.
class BusyCores {
public:
    BusyCores() {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < cores; ++i) {
            threads_.emplace_back([this] {
                uint64_t spins = 0;
                while (!stop_.load(std::memory_order_relaxed)) ++spins;
                sink_.fetch_add(spins, std::memory_order_relaxed);
            });
        }
    }
    ~BusyCores() {
        stop_ = true;
        for (std::thread& t : threads_) t.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> sink_{0};
    std::vector<std::thread> threads_;
};

// What one run leaves: its pictures, its capture and its log.
struct RunRecord {
    std::vector<std::string> pictures;
    std::string capture;
    std::string log;
};

// The log without the lines that give the day and the hour of the start.
std::string WithoutStartTime(const std::string& log) {
    std::istringstream in(log);
    std::string out, line;
    while (std::getline(in, line)) {
        if (line.rfind("Engine v", 0) == 0 && line.find("  Start - ") != std::string::npos) continue;
        if (line.rfind("- Tarvo Of Ostrel : The Kelmarin started on ", 0) == 0) continue;
        out += line + "\n";
    }
    return out;
}

// Presents of the logo, of "qar_out.int", then of the harbour fading in
// from black (its 37th picture) and faded in (its 56th); the frames run past
// the last of them.
const std::vector<int> kPresents = {10, 60, 112, 131};
constexpr const char* kFrames = "58";

class SteadyRun : public testing::Test {
protected:
    void Run(RunRecord* record) {
        ASSERT_TRUE(game_.Built()) << game_.output();
        // Each run starts as the first did: no profile, no earlier pictures.
        std::filesystem::remove_all(game_ / "Profiles");
        for (size_t i = 0; i < kPresents.size(); ++i) std::filesystem::remove(game_ / Picture(i));
        std::string at;
        for (int n : kPresents) {
            if (!at.empty()) at += ',';
            at += std::to_string(n);
        }
        const testsupport::ProcessResult r = testsupport::RunProcess(
            game_ / "TarvoOfOstrel", {}, game_.path(),
            {{"QAR_HEADLESS", "1"}, {"QAR_FRAMES", kFrames}, {"QAR_SCREENSHOT_AT", at},
             {"QAR_AUDIO_CAPTURE", runtime_.path() + "/run.wav"}, {"QAR_RUNTIME_DIR", runtime_.path()}});
        ASSERT_EQ(r.status, 0) << r.output;
        for (size_t i = 0; i < kPresents.size(); ++i) {
            ASSERT_TRUE(std::filesystem::exists(game_ / Picture(i))) << "present " << kPresents[i];
            record->pictures.push_back(game_.dir().Read("game/" + Picture(i)));
        }
        record->capture = runtime_.Read("run.wav");
        record->log = game_.dir().Read("game/QAR.LOG");
    }
    static std::string Picture(size_t i) {
        char name[48];
        std::snprintf(name, sizeof name, "Screenshot%04zu.BMP", i);
        return name;
    }

    SampleFolder game_;
    testsupport::TempDir runtime_;
};

TEST_F(SteadyRun, ABusyMachineAndAnIdleOneGiveTheSamePicturesSoundAndLog) {
    RunRecord busy, idle;
    {
        BusyCores load;
        ASSERT_NO_FATAL_FAILURE(Run(&busy));
    }
    ASSERT_NO_FATAL_FAILURE(Run(&idle));

    for (size_t i = 0; i < kPresents.size(); ++i) {
        // Different pictures in turn: each is one the run reached, not one
        // left standing.
        if (i > 0) {
            EXPECT_TRUE(idle.pictures[i] != idle.pictures[i - 1]) << "present " << kPresents[i] << " repeats";
        }
        EXPECT_TRUE(busy.pictures[i] == idle.pictures[i]) << "present " << kPresents[i] << " differs";
    }
    // The capture holds the run's sound: the movies' tones and the harbour's,
    // some 3 s of movies and the frames after them at 735 frames of sound
    // each (1/60 s), 4 bytes a frame.
    ASSERT_GT(idle.capture.size(), 44u + 3u * 44100u * 4u);
    EXPECT_NE(idle.capture.find_first_not_of('\0', 44), std::string::npos) << "the capture is silent";
    EXPECT_EQ(busy.capture.size(), idle.capture.size());
    if (busy.capture != idle.capture) {
        const auto [a, b] = std::mismatch(busy.capture.begin(), busy.capture.end(), idle.capture.begin(),
                                          idle.capture.end());
        ADD_FAILURE() << "the captures differ from byte " << (a - busy.capture.begin());
    }
    // The log says when the run started, and nothing else that the machine's
    // time or speed could change.
    for (const RunRecord* run : {&busy, &idle}) {
        EXPECT_NE(run->log.find("- Tarvo Of Ostrel : The Kelmarin started on "), std::string::npos) << run->log;
        EXPECT_NE(run->log.find("Loading WOL: 0XB015CEA"), std::string::npos) << run->log;
    }
    EXPECT_EQ(WithoutStartTime(busy.log), WithoutStartTime(idle.log));
}

}  // namespace
}  // namespace sampletest
