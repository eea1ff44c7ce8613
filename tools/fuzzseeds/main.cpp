// Writes the seed corpus of the fuzz targets: for each target a folder of
// small, valid files made by the data writers.
//   fuzzseeds <folder>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "DataPackWriter.h"
#include "HardwareIniWriter.h"
#include "Platform/Kernel/ProfileStrings.h"
#include "ProfileWriter.h"
#include "ScriptWriter.h"

namespace fs = std::filesystem;
using qartools::Bytes;

namespace {

fs::path g_root;

void Seed(const std::string& target, const std::string& name, const Bytes& bytes) {
    fs::path folder = g_root / target;
    fs::create_directories(folder);
    qartools::WriteFileBytes((folder / name).string(), bytes);
}

Bytes Tagged(uint8_t tag, const Bytes& rest) {
    Bytes out(rest.size() + 1);
    out[0] = tag;
    std::copy(rest.begin(), rest.end(), out.begin() + 1);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzzseeds <folder>\n");
        return 2;
    }
    g_root = argv[1];

    std::vector<PCInputBindingRecord> bindings = {
        {0, 0, 0, 0, 0, 57}, {7, 1, 1, 0, 0, 1}, {12, 2, 2, 0x045E, 0x028E, 4}};
    Bytes input = qartools::InputChunkBody(bindings, 0.44f);
    GameSettingsVideo video = qartools::DefaultVideo();
    qartools::ProfileFile profile{0x34524151, u"Seed",
                                  {{1, input},
                                   {2, qartools::VideoChunkBody(video)},
                                   {4, qartools::AudioChunkBody(qartools::DefaultAudio())},
                                   {8, qartools::GameChunkBody(1, 1, 2, 1)}}};
    Seed("profile", "whole", profile.Build());
    Seed("profile", "header", qartools::ProfileFile{0x34524151, u"Default", {}}.Build());
    Seed("profile", "default",
         qartools::ProfileFile{0x34524151, u"Default",
                               {{2, qartools::VideoChunkBody(video)},
                                {4, qartools::AudioChunkBody(qartools::DefaultAudio())}}}
             .Build());

    qartools::SaveFile save;
    save.savePoint = 3;
    save.gameSeconds = 600;
    save.data.assign(36220, 0);
    for (size_t i = 0; i < save.data.size(); i += 97) save.data[i] = static_cast<uint8_t>(i);
    Seed("save", "whole", save.Build());
    qartools::SaveFile small = save;
    small.data.resize(64);
    Seed("save", "small", small.Build());

    qartools::DataPackWriter pack;
    pack.Add("qar4pclocal.dat", qartools::DefaultLocalSettings().Text());
    pack.Add("gamepads.dat", qartools::BuildGamepads({{0x045E, 0x028E, 1.0f, {}}}));
    pack.Add("a", "x");
    Seed("datapack", "single", Tagged(0, pack.BuildSingle()));
    Bytes fat = pack.BuildIndex(), big = pack.BuildData();
    // The pair form splits the rest in halves: pad the smaller part.
    if (fat.size() < big.size()) fat.resize(big.size(), 0);
    Bytes pair = fat;
    pair.insert(pair.end(), big.begin(), big.end());
    Seed("datapack", "pair", Tagged(1, pair));

    qartools::LocalSettingsText text = qartools::DefaultLocalSettings();
    text.Section("Keys").Key("IOD_0_1", "Esc").Key("IOD_2_3", "B3");
    text.Section("KeysLong").Key("IOD_0_1", "Escape key of the keyboard").Comment(" a comment");
    Seed("localsettings", "default", qartools::ToBytes(text.Text()));
    Seed("localsettings", "lf", qartools::ToBytes(text.Text("\n")));

    fs::path ini = g_root / "hardwareini" / "typical";
    fs::create_directories(ini.parent_path());
    qartools::WriteHardwareIni(ini.string(), qartools::HardwareDesc::Typical());

    PCGamepadDesc pad{0x045E, 0x028E, 0.75f, {}};
    for (int i = 0; i < 23; ++i) pad.auc_Controls[i] = static_cast<uint8_t>(i);
    Seed("gamepads", "two", qartools::BuildGamepads({pad, pad}));
    Seed("gamepads", "input", input);

    // Script files: the first byte is file (0-4) + 5 x form (0 archive, 1 stream).
    const uint32_t script_files[] = {scripttools::SampleFile::Instance, scripttools::SampleFile::Model,
                                     scripttools::SampleFile::Vars, scripttools::SampleFile::Track,
                                     scripttools::SampleFile::Table};
    for (int form = 0; form < 2; ++form) {
        const auto files = scripttools::BuildSampleScript(0x40000000u, form ? scripttools::Form::Stream
                                                                            : scripttools::Form::File);
        for (uint8_t which = 0; which < 5; ++which) {
            Seed("script", "file" + std::to_string(which) + (form ? "-stream" : "-archive"),
                 Tagged(static_cast<uint8_t>(which + 5 * form), files[script_files[which]]));
        }
    }
    return 0;
}
