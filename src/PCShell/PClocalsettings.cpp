/*
 * Turns an INI-style text into nested maps and answers lookups from them, as narrow or wide text.
 * Loading splits the bytes into lines, and each key line goes to the section that the last section
 * line selected, so the order of lines matters. Lookups never fail: a missing entry gives a blank
 * or empty text, which the language and region choices then treat as their default. The key name
 * functions build a lookup key from a device and control number, and the escape letter texts at
 * the end join them with the input manager's bindings. Results in static buffers last until the
 * next call that uses the same buffer.
 */
#include "PCShell/PClocalsettings.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "PCShell/PCdatapack.h"
#include "PCShell/PCinput.h"
#include "PCShell/PClog.h"
#include "Platform/Kernel/Files.h"
#include "Libraries/GraphicDK/Sources/TEXT/TXO.h"

namespace {

constexpr const char* kFileName = "qar4pclocal.dat";
constexpr size_t kMaxLine = 2047;
constexpr size_t kWideChars = 512;

// Two wide buffers, so that a text from GetWideString survives a call of GetKeyNameWide.
char16_t g_wide_value[kWideChars];
char16_t g_wide_key[kWideChars];
char g_key_name[256];

std::string_view TrimSpaces(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

// Folds only the ASCII letters; bytes from 128 up must match exactly.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// The C runtime's conversion in its default locale: each byte is one
// character of the same value.
const char16_t* Widen(const char* text, char16_t* out) {
    size_t n = 0;
    for (; text[n] && n < kWideChars - 1; ++n) out[n] = static_cast<unsigned char>(text[n]);
    out[n] = 0;
    return out;
}

}  // namespace

bool PCLocalSettings::Load() {
    return LoadFrom(PC_GetDataPack());
}

// Adds to what the maps already hold: sections are not cleared first, and a key loaded again
// replaces its value.
bool PCLocalSettings::LoadFrom(PCDataPack* pack) {
    if (pack) {
        std::unique_ptr<PCDataFile> file = pack->OpenFile(kFileName);
        if (!file) {
            // Named beside the start-up's own line, which names no file.
            PC_LogPrintf("[Error] PCLocalSettings::Load() - Unable to find '%s' in '%s'\n", kFileName,
                         pack->GetFileName().c_str());
            return false;
        }
        ProcessText(std::string_view(reinterpret_cast<const char*>(file->GetData()), file->GetSize()));
    } else {
        std::vector<uint8_t> bytes;
        if (!plat::ReadWholeFile(kFileName, bytes, PC_MAX_DATA_FILE_SIZE)) return false;
        ProcessText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    }
    // The section choice ends with the text, so a key line processed later needs its own section
    // line first.
    current_ = nullptr;
    PC_LogPrintf("Version: %s\n", GetString("P_MainMenu", "Version"));
    return true;
}

void PCLocalSettings::ProcessText(std::string_view text) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = text.size();
        // Lines are held in a buffer of 2048: a longer line is cut.
        ProcessLine(text.substr(pos, std::min(end - pos, kMaxLine)));
        // Steps over one line end character. With "\r\n" the next pass finds an empty line, which
        // ProcessLine ignores.
        pos = end + 1;
    }
}

// A line is a comment (";" first), a section line ("[name]", blanks around
// the name removed), a key line ("key = value" inside a section; blanks are
// spaces only, an empty value becomes " ") or is ignored.
void PCLocalSettings::ProcessLine(std::string_view line) {
    if (!line.empty() && line.front() == ';') return;

    size_t open = line.find('[');
    size_t close = line.rfind(']');
    // Tested before the search for '=', so a line such as "Text = [OK]" opens the section "OK"
    // instead of storing a key. "[]" does not pass, as it needs at least one character between the
    // brackets.
    if (open != std::string_view::npos && close != std::string_view::npos && close > open + 1) {
        std::string name(TrimSpaces(line.substr(open + 1, close - open - 1)));
        // A repeated name resumes its earlier section. The pointer stays valid while other
        // sections are added, because std::map does not move its elements.
        current_ = &sections_[name];
        return;
    }

    // Splits at the first '=', so "a = b = c" stores "b = c" under "a".
    size_t eq = line.find('=');
    if (eq == std::string_view::npos || current_ == nullptr) return;
    std::string_view key = TrimSpaces(line.substr(0, eq));
    std::string_view value = TrimSpaces(line.substr(eq + 1));
    // ProcessText has already cut the line ends off; this matters only for a line handed in
    // directly.
    if (!value.empty() && value.back() == '\n') value.remove_suffix(1);
    if (key.empty()) return;
    if (value.empty()) value = " ";
    auto it = current_->find(key);
    if (it != current_->end()) {
        // The view has no terminating zero, which %s needs.
        std::string k(key);
        PC_LogPrintf("[Warning] PCLocalSettings::ProcessLine() - Key '%s' is already defined\n",
                     k.c_str());
        it->second = std::string(value);
    } else {
        current_->emplace(std::string(key), std::string(value));
    }
}

const char* PCLocalSettings::GetString(std::string_view section, std::string_view key) const {
    auto s = sections_.find(section);
    if (s == sections_.end()) return " ";
    auto k = s->second.find(key);
    if (k == s->second.end()) return " ";
    return k->second.c_str();
}

const char16_t* PCLocalSettings::GetWideString(std::string_view section,
                                               std::string_view key) const {
    auto s = sections_.find(section);
    if (s != sections_.end()) {
        auto k = s->second.find(key);
        if (k != s->second.end()) return Widen(k->second.c_str(), g_wide_value);
    }
    // A missing entry gives an empty text here, while GetString gives " ".
    g_wide_value[0] = 0;
    return g_wide_value;
}

int PCLocalSettings::GetLanguage() const {
    static const char* const kLanguages[] = {"English", "French", "German", "Spanish", "Italian"};
    std::string_view value = GetString("General", "Language");
    for (int i = 0; i < 5; ++i) {
        if (EqualNoCase(value, kLanguages[i])) return i;
    }
    return 0;
}

int PCLocalSettings::GetRegion() const {
    return EqualNoCase(GetString("General", "Region"), "NA") ? 1 : 0;
}

const char* PCLocalSettings::GetKeyName(uint32_t device, uint32_t control, bool short_form) const {
    // Must come before the clamp below, which would turn 255 into device 2.
    if (device == 255) {
        std::strcpy(g_key_name, " ");
        return g_key_name;
    }
    // Devices from 2 up share one set of names: device 4, control 33 reads "IOD_2_33".
    if (device > 2) device = 2;
    char key[32];
    std::snprintf(key, sizeof key, "IOD_%u_%u", device, control);
    const char* text = GetString(short_form ? "Keys" : "KeysLong", key);
    std::snprintf(g_key_name, sizeof g_key_name, "%s", text);
    // Works on the copy, so the stored value stays whole. A name of 16 characters becomes 13 plus
    // "..", 15 in all; one of exactly 15 is kept.
    if (!short_form && std::strlen(g_key_name) > 15) std::strcpy(g_key_name + 13, "..");
    return g_key_name;
}

const char16_t* PCLocalSettings::GetKeyNameWide(uint32_t device, uint32_t control,
                                                bool short_form) const {
    // Also overwrites the narrow buffer, and with it the last result of GetKeyName.
    return Widen(GetKeyName(device, control, short_form), g_wide_key);
}

// Stores the value as given: unlike ProcessLine it neither trims, turns an empty value into " "
// nor logs a replaced key.
void PCLocalSettings::SetValue(std::string_view section, std::string_view key,
                               std::string_view value) {
    auto s = sections_.find(section);
    if (s == sections_.end()) s = sections_.emplace(std::string(section), KeyMap{}).first;
    s->second.insert_or_assign(std::string(key), std::string(value));
}

void PCLocalSettings::Clear() {
    // Points into the maps freed on the next line.
    current_ = nullptr;
    sections_.clear();
}

// ---------------------------------------------------------------- singleton

namespace {
std::unique_ptr<PCLocalSettings> g_local_settings;
}

PCLocalSettings* PC_GetLocalSettings() {
    return g_local_settings.get();
}

bool PC_CreateLocalSettings() {
    g_local_settings = std::make_unique<PCLocalSettings>();
    // The object stays in place when the load fails, so PC_GetLocalSettings is then not null and
    // lookups give their defaults.
    return g_local_settings->Load();
}

void PC_DestroyLocalSettings() {
    g_local_settings.reset();
}

// ---------------------------------------------------------------- key texts

namespace {

// Takes the lowest slot that is bound; device and control are to be used only when this returns
// true.
bool FirstBinding(uint8_t action, uint8_t& device, uint8_t& control) {
    for (uint8_t slot = 0; slot < 3; ++slot) {
        if (PC_gst_InputManager.GetBinding(action, slot, device, control)) return true;
    }
    return false;
}

bool HasKeyboardBinding(uint8_t action, uint8_t key) {
    for (uint8_t slot = 0; slot < 3; ++slot) {
        uint8_t device, control;
        if (PC_gst_InputManager.GetBinding(action, slot, device, control) && device == 0 &&
            control == key) {
            return true;
        }
    }
    return false;
}

}  // namespace

const char* PC_GetActionKeyText(char letter) {
    // Holds a copy, since each GetKeyName call rewrites its buffer; the result lasts until the
    // next call that builds a text.
    static std::string text;
    PCLocalSettings* settings = PC_GetLocalSettings();
    if (!settings) return " ";

    static const char kLetters[] = "ABCDlrLR";
    // The position in kLetters is the action number: 'l' is at 4, so action 4. Letter 0 is kept
    // out because strchr would find the terminating zero and give action 8.
    if (const char* p = letter ? std::strchr(kLetters, letter) : nullptr) {
        uint8_t device, control;
        if (!FirstBinding(static_cast<uint8_t>(p - kLetters), device, control)) return " ";
        text = settings->GetKeyName(device, control, false);
        return text.c_str();
    }
    if (letter == 'M') {
        static const uint8_t kActions[4] = {39, 37, 40, 38};
        static const uint8_t kKeys[4] = {17, 30, 31, 32};
        text.clear();
        for (int i = 0; i < 4; ++i) {
            // The names are listed only while all four actions have their paired key in some slot,
            // such as action 39 with key 17. One miss drops the partly built list for global
            // string 2.
            if (!HasKeyboardBinding(kActions[i], kKeys[i])) return TXO_GetGlobalString(2);
            if (i) text += ", ";
            text += settings->GetKeyName(0, kKeys[i], false);
        }
        return text.c_str();
    }
    return " ";
}
