#pragma once
// The sample game folder: text manifests that describe the data of a small
// game of our own, and the builders that turn them into the files the game
// reads (Tarvo.BF, QARData.BF, the sound packs, Hardware.INI, Sound/RUXA.INI).
//
// Manifest format, shared by every manifest file:
// - one statement per line; '#' outside double quotes starts a comment;
// - "[kind arg...]" opens a section (words, numbers or "quoted text");
// - "name = value" adds a field to the section; a name may repeat, and the
//   fields keep their order; a value in double quotes may hold '#', leading
//   blanks and the escapes \" and \\.
// Numbers are decimal or 0x hexadecimal; keys are 32-bit archive keys.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qartools {
class DataPackWriter;
}

namespace samplegame {

using Bytes = std::vector<uint8_t>;

// A manifest error names its file and line.
class ManifestError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Field {
    std::string name;
    std::string value;  // as written, quotes included
    int line = 0;
};

struct Section {
    std::string header;             // the text between the brackets
    std::string kind;               // its first word
    std::vector<std::string> args;  // the others, quotes removed
    std::vector<Field> fields;
    std::string file;
    int line = 0;

    // Fields of that name in order.
    std::vector<const Field*> All(std::string_view name) const;
    // The only field of that name; null when absent. Throws when repeated.
    const Field* Find(std::string_view name) const;
    // The same, throwing when absent.
    const Field& Get(std::string_view name) const;
    // Throws for a field whose name is not among `known`.
    void OnlyFields(std::initializer_list<std::string_view> known) const;
    [[noreturn]] void Fail(const std::string& message, int at_line = 0) const;
};

std::vector<Section> ParseManifest(std::string_view text, const std::string& file);
// Reads and parses a manifest file.
std::vector<Section> LoadManifest(const std::string& path);

// Value helpers; `where` names the field in errors.
std::string Unquote(const Field& f, const Section& where);
uint32_t ParseNumber(std::string_view text, const Field& f, const Section& where);
std::vector<std::string> Words(std::string_view text);
std::vector<float> ParseFloats(const Field& f, const Section& where, size_t count);

// Identity flags and the status flags object files hold, named as the engine
// names them without their prefix ("Visual", "HiddenAtLoad"); "none" for no
// flag. Throws for an unknown name.
uint32_t IdentityFlags(const Field& f, const Section& where);
uint32_t StatusFlags(const Field& f, const Section& where);

// The text languages in bank order.
constexpr const char* kLanguages[] = {"english", "french", "spanish", "italian", "german"};
constexpr int kLanguageCount = 5;

// Tarvo.BF from its manifest: the universe, world lists (with their index),
// worlds with their object lists and game objects, script files, text lists
// and banks; every file in its archive form, plus the speed-mode streams the
// game loads the universe, lists, worlds and each language's texts from, and
// their size table.
Bytes BuildEngineArchive(const std::vector<Section>& manifest);

// QARData.BF (single-file form): qar4pclocal.dat from the local settings
// manifest (its sections and keys as they are), gamepads.dat from the
// gamepad manifest, and every file of `menu_dir` (when given) as
// menu/<lower-case name>.
Bytes BuildDataPack(const std::vector<Section>& local_settings, const std::vector<Section>& gamepads,
                    const std::string& menu_dir = {});
// The menu part of it alone: the packages of `menu_dir` and the font and
// textures they draw with.
void AddMenuFiles(qartools::DataPackWriter& pack, const std::string& menu_dir);

// Manifest sections (for Tarvo.txt) of a small script object of the harbour
// that stands in for the game's start-up script in tests: it makes a script
// menu named as the front end's (entry 0 of text bank 0x0B0041D2), starts it,
// and closes it when told a new game (message id 999) or the credits (2007)
// were chosen. Its keys: object 0x04001000, script 0x07A00F00-0x07A00F03.
std::string FrontEndStarterManifest();

// The pack files of a "[pack base]" manifest, written under the folder.
void WriteSoundPacks(const std::vector<Section>& manifest, const std::string& folder);

// An INI file with the sections and keys of the manifest, written through the
// game's own profile-string writer; any older file is replaced.
void WriteIni(const std::vector<Section>& manifest, const std::string& path);

// The whole game folder from the manifests of `manifest_dir` (Tarvo.txt,
// qar4pclocal.txt, gamepads.txt, Sound.txt, Hardware.txt, RUXA.txt), with the
// programs QAR and TarvoOfOstrel copied from `program_dir`, and the folder
// Profiles. Files of earlier runs (log, profiles) are left alone. Throws ManifestError or
// std::runtime_error.
// `universe_model`, when not 0, replaces the model the universe's instance
// names in Tarvo.txt: the tests build the folder with the one that loads the
// harbour first, so that each starts in the harbour.
void BuildGameFolder(const std::string& manifest_dir, const std::string& game_dir,
                     const std::string& program_dir, uint32_t universe_model = 0);

}  // namespace samplegame
