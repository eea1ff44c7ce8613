#pragma once
// The sample game folder, built by the makegame tool from data/sample into a
// temporary folder, and the sample manifests read back for comparison.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "SampleGame.h"
#include "fixtures/TestSupport.h"

namespace sampletest {

// A variant of the sample's text: replaces the first `from` after `after` by
// `to`; false when either is missing, so that a variant never passes silently
// on data that moved.
inline bool Change(std::string& text, const std::string& after, const std::string& from, const std::string& to) {
    const size_t start = text.find(after);
    if (start == std::string::npos) return false;
    const size_t at = text.find(from, start);
    if (at == std::string::npos) return false;
    text.replace(at, from.size(), to);
    return true;
}

inline std::string ManifestDir() { return testsupport::SourceDir() + "/data/sample"; }

inline std::vector<samplegame::Section> Manifest(const char* name) {
    return samplegame::LoadManifest(ManifestDir() + "/" + name);
}

// Sections of one kind, in manifest order.
inline std::vector<const samplegame::Section*> OfKind(const std::vector<samplegame::Section>& m, const char* kind) {
    std::vector<const samplegame::Section*> out;
    for (const samplegame::Section& s : m) {
        if (s.kind == kind) out.push_back(&s);
    }
    return out;
}

// The object of that name, or null.
inline const samplegame::Section* ObjectNamed(const std::vector<samplegame::Section>& m, const std::string& name) {
    for (const samplegame::Section* s : OfKind(m, "object")) {
        if (samplegame::Unquote(s->Get("name"), *s) == name) return s;
    }
    return nullptr;
}

// A field of that many numbers.
inline std::vector<float> Floats(const samplegame::Section& s, const char* field, size_t count) {
    return samplegame::ParseFloats(s.Get(field), s, count);
}

inline uint32_t KeyOf(const samplegame::Section& s) {
    samplegame::Field f{"key", s.args.at(0), s.line};
    return samplegame::ParseNumber(s.args.at(0), f, s);
}

inline uint32_t NumberOf(const samplegame::Section& s, const char* field) {
    const samplegame::Field& f = s.Get(field);
    return samplegame::ParseNumber(f.value, f, s);
}

// The harbour's camera left standing where the manifest places it: its
// supervisor is taken off its track 1 and its services off track 4, and its
// manager asks for no camera state, so that no camera mode moves it.
// Pictures of what that fixed view shows are taken there.
inline bool StillCamera(std::string& tarvo) {
    auto erase = [&](const char* set, const std::string& line, const std::string& with) {
        const size_t from = tarvo.find(set);
        const size_t at = from == std::string::npos ? from : tarvo.find(line, from);
        if (at == std::string::npos || tarvo.compare(tarvo.find_last_of('[', at), std::strlen(set), set) != 0)
            return false;
        tarvo.replace(at, line.size(), with);
        return true;
    };
    return erase("[varset 0x07A00C02]", "track1 = 0x32000EB1", "") &&
           erase("[varset 0x07A00C02]", "track4 = 0x5500001A", "") &&
           erase("[varset 0x07A00C12]", "set = mi_RequestedState 1", "set = mi_RequestedState 0");
}

// The strength of one frequency in a channel of interleaved stereo frames
// [from, to) at 44,100 Hz (Goertzel), in sample units.
inline double Tone(const std::vector<int16_t>& s, size_t from, size_t to, int channel, double hz) {
    const double w = 2 * 3.14159265358979 * hz / 44100, c = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (size_t i = from; i < to; ++i) {
        const double s0 = s[2 * i + channel] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return to > from ? std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - c * s1 * s2)) / double(to - from) : 0;
}

// The tenths of a second of a capture (left channel) in which a steady tone
// of `hz` is heard: above `strength` (a tone played beside the listener
// passes 1000), and far above a frequency near it, so that broad sound does
// not count.
inline std::vector<size_t> TenthsWithTone(const std::vector<int16_t>& s, double hz, double neighbour,
                                          double strength = 1000) {
    std::vector<size_t> heard;
    const size_t tenth = 4410;
    for (size_t at = 0; at + tenth <= s.size() / 2; at += tenth) {
        const double tone = Tone(s, at, at + tenth, 0, hz);
        if (tone > strength && tone > 10 * Tone(s, at, at + tenth, 0, neighbour)) heard.push_back(at / tenth);
    }
    return heard;
}

// The capture of a run's WAV file as interleaved stereo 16-bit frames.
inline std::vector<int16_t> WavFrames(const std::string& bytes) {
    std::vector<int16_t> sound;
    if (bytes.size() <= 44) return sound;
    sound.resize((bytes.size() - 44) / 2);
    std::memcpy(sound.data(), bytes.data() + 44, sound.size() * 2);
    return sound;
}

// A game folder made by makegame under a temporary folder.
class SampleFolder {
public:
    // makegame encodes the sample's movies: under the address checker on a
    // busy machine that takes minutes, not seconds.
    SampleFolder() : game_(dir_ / "game") { Make(ManifestDir()); }
    // A variant: the sample's manifests copied, Tarvo.txt changed by `edit`
    // (which returns false when it finds nothing to change: the folder then
    // counts as not built).
    explicit SampleFolder(bool (*edit)(std::string& tarvo)) : game_(dir_ / "game") {
        const std::filesystem::path copy = dir_ / "manifests";
        std::filesystem::copy(ManifestDir(), copy, std::filesystem::copy_options::recursive);
        std::string tarvo = dir_.Read("manifests/Tarvo.txt");
        if (!edit(tarvo)) {
            output_ = "the variant's change found nothing to change in Tarvo.txt";
            return;
        }
        dir_.Write("manifests/Tarvo.txt", tarvo);
        Make(copy.string());
    }
    bool Built() const { return status_ == 0; }
    const std::string& output() const { return output_; }
    const std::string& path() const { return game_; }
    std::string operator/(const std::string& name) const { return game_ + "/" + name; }
    testsupport::TempDir& dir() { return dir_; }

    // One folder for the whole test program: the file manager takes the
    // working folder once, at its first use, so in-process readers must keep
    // to the folder they started in.
    static SampleFolder& Shared() {
        static SampleFolder folder;
        return folder;
    }
    // The sample with the tests' starter object, which opens the front end
    // over the harbour; one for the whole test program.
    static SampleFolder& WithFrontEnd() {
        static SampleFolder folder([](std::string& tarvo) {
            tarvo += samplegame::FrontEndStarterManifest();
            return true;
        });
        return folder;
    }
    // Forgets the profiles of earlier runs.
    void ClearProfiles() {
        std::filesystem::remove_all(game_ + "/Profiles");
        std::filesystem::create_directories(game_ + "/Profiles");
    }

public:
    static constexpr const char* kHarbourFirst = "0x07A00001";

private:
    // The universe takes its harbour-first model: each test starts in the
    // harbour rather than on the game's road through the title scene.
    void Make(const std::string& manifests) {
        testsupport::ProcessResult r =
            testsupport::RunProcess(testsupport::BinDir() + "/makegame",
                                    {"--universe-model", kHarbourFirst, manifests, game_}, dir_.path(), {}, 600);
        status_ = r.status;
        output_ = r.output;
    }

    testsupport::TempDir dir_;
    std::string game_;
    int status_ = -1;
    std::string output_;
};

// The sample's own folder, made by makegame as `make run` makes it.
struct RoadFolder {
    testsupport::TempDir dir;
    testsupport::ProcessResult made;
    RoadFolder() {
        made = testsupport::RunProcess(testsupport::BinDir() + "/makegame", {ManifestDir(), dir / "game"}, dir.path(),
                                       {}, 600);
    }
};

// The game's 800 x 600 24-bit bottom-up screenshots, read as bytes.
struct Screenshot {
    std::string bmp;
    bool Load(std::string bytes) {
        bmp = std::move(bytes);
        return bmp.size() >= 54 + 800u * 600 * 3 && bmp[28] == 24;
    }
    const uint8_t* At(uint32_t x, uint32_t y) const {
        uint32_t offset = 0;
        for (int i = 3; i >= 0; --i) offset = (offset << 8) | static_cast<uint8_t>(bmp[10 + size_t(i)]);
        return reinterpret_cast<const uint8_t*>(bmp.data()) + offset + (599 - y) * 800 * 3 + x * 3;
    }
    // The share of the pixels of the window rectangle [x0, x1) x [y0, y1),
    // every `step`th in each direction, that differ clearly from another
    // picture's.
    double Change(const Screenshot& other, uint32_t x0 = 0, uint32_t y0 = 0, uint32_t x1 = 800, uint32_t y1 = 600,
                  uint32_t step = 1) const {
        int inside = 0, changed = 0;
        for (uint32_t y = y0; y < y1; y += step) {
            for (uint32_t x = x0; x < x1; x += step) {
                const uint8_t* p = At(x, y);
                const uint8_t* q = other.At(x, y);
                ++inside;
                if (std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]) > 30) ++changed;
            }
        }
        return static_cast<double>(changed) / inside;
    }
    // The share of the pixels of [x0, x1) x [y0, y1), every other in each
    // direction, that are dark: a figure's body rather than the ground or
    // the sky.
    double Dark(uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) const {
        int inside = 0, dark = 0;
        for (uint32_t y = y0; y < y1; y += 2) {
            for (uint32_t x = x0; x < x1; x += 2) {
                const uint8_t* p = At(x, y);
                ++inside;
                if (p[0] + p[1] + p[2] < 90) ++dark;
            }
        }
        return static_cast<double>(dark) / inside;
    }
};

// A sample folder played headless by its launcher under an input script
// of data/sample for `frames` pictures, with screenshots at `pictures` (the
// files of earlier runs removed first) and, with `capture`, its sound in
// `runtime`'s "run.wav". `shots` gets the pictures of a run that ended well.
template <class Shot>
testsupport::ProcessResult Play(SampleFolder& game, const char* input, int frames, const std::vector<int>& pictures,
                                testsupport::TempDir& runtime, std::vector<Shot>& shots, bool capture = false) {
    std::string at;
    for (int p : pictures) at += (at.empty() ? "" : ",") + std::to_string(p);
    // The game names its pictures by their number, four digits.
    auto name = [](size_t i) {
        char n[32];
        std::snprintf(n, sizeof n, "Screenshot%04zu.BMP", i);
        return std::string(n);
    };
    for (size_t i = 0; i < pictures.size(); ++i) std::filesystem::remove(game / name(i));
    std::map<std::string, std::string> env = {{"QAR_HEADLESS", "1"},
                                              {"QAR_FRAMES", std::to_string(frames)},
                                              {"QAR_SCREENSHOT_AT", at},
                                              {"QAR_RUNTIME_DIR", runtime.path()},
                                              {"QAR_INPUT_SCRIPT", ManifestDir() + "/" + input}};
    if (capture) env["QAR_AUDIO_CAPTURE"] = runtime.path() + "/run.wav";
    // The time limit only catches a hang: the long runs (thousands of
    // pictures) take minutes alone and several times that on a loaded
    // machine, so it grows with the run.
    const int limit = std::max(600, frames / 4);
    const testsupport::ProcessResult r =
        testsupport::RunProcess(game / "TarvoOfOstrel", {}, game.path(), env, limit);
    shots.clear();
    for (size_t i = 0; r.status == 0 && i < pictures.size(); ++i) {
        Shot shot;
        if (!shot.Load(game.dir().Read("game/" + name(i)))) break;
        shots.push_back(std::move(shot));
    }
    return r;
}

// The shared sample played as `Play` plays a folder.
template <class Shot>
testsupport::ProcessResult PlayShared(const char* input, int frames, const std::vector<int>& pictures,
                                      testsupport::TempDir& runtime, std::vector<Shot>& shots,
                                      bool capture = false) {
    return Play(SampleFolder::Shared(), input, frames, pictures, runtime, shots, capture);
}

// The pages the front end showed, in order, as its log names them.
inline std::vector<std::string> PagesShown(const std::string& log) {
    const std::string prefix = "[Info] PCMenuManager::ShowPage() - '";
    std::vector<std::string> pages;
    for (size_t at = log.find(prefix); at != std::string::npos; at = log.find(prefix, at + 1)) {
        const size_t from = at + prefix.size();
        pages.push_back(log.substr(from, log.find('\'', from) - from));
    }
    return pages;
}

// The sample game played by its launcher, headless, under an input script
// for some pictures, its sound captured: the run's result and the capture's
// interleaved stereo 16-bit frames at 44,100 Hz, with the first frame that
// is not silent.
struct CapturedRun {
    testsupport::ProcessResult result;
    std::vector<int16_t> sound;
    size_t first = 0;
};

inline CapturedRun RunWithCapture(const char* input, int pictures) {
    CapturedRun run;
    SampleFolder& game = SampleFolder::Shared();
    if (!game.Built()) {
        run.result.output = game.output();
        return run;
    }
    testsupport::TempDir runtime;
    run.result = testsupport::RunProcess(game / "TarvoOfOstrel", {}, game.path(),
                                         {{"QAR_HEADLESS", "1"},
                                          {"QAR_FRAMES", std::to_string(pictures)},
                                          {"QAR_RUNTIME_DIR", runtime.path()},
                                          {"QAR_INPUT_SCRIPT", ManifestDir() + "/" + input},
                                          {"QAR_AUDIO_CAPTURE", runtime.path() + "/run.wav"}});
    const std::string bytes = runtime.Read("run.wav");
    if (bytes.size() <= 44) return run;
    run.sound.resize((bytes.size() - 44) / 2);
    std::memcpy(run.sound.data(), bytes.data() + 44, run.sound.size() * 2);
    const size_t frames = run.sound.size() / 2;
    while (run.first < frames && run.sound[2 * run.first] == 0 && run.sound[2 * run.first + 1] == 0) ++run.first;
    return run;
}

}  // namespace sampletest
