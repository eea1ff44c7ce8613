#pragma once
// The sample game folder, built by the makegame tool from data/sample into a
// temporary folder, and the sample manifests read back for comparison.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SampleGame.h"
#include "fixtures/TestSupport.h"

namespace sampletest {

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

// A game folder made by makegame under a temporary folder.
class SampleFolder {
public:
    // makegame encodes the sample's movies: under the address checker on a
    // busy machine that takes minutes, not seconds.
    SampleFolder() : game_(dir_ / "game") {
        testsupport::ProcessResult r = testsupport::RunProcess(testsupport::BinDir() + "/makegame",
                                                               {ManifestDir(), game_}, dir_.path(), {}, 600);
        status_ = r.status;
        output_ = r.output;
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

private:
    testsupport::TempDir dir_;
    std::string game_;
    int status_ = -1;
    std::string output_;
};

}  // namespace sampletest
