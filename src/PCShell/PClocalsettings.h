#pragma once
// Local settings: every text that depends on the language or the market, from
// the INI-style text qar4pclocal.dat of the data pack, held as section -> key
// -> value (names compare as exact byte strings). Also the language and the
// region of the whole program. Main thread.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

class PCDataPack;

class PCLocalSettings {
public:
    PCLocalSettings() = default;
    ~PCLocalSettings() { Clear(); }
    PCLocalSettings(const PCLocalSettings&) = delete;
    PCLocalSettings& operator=(const PCLocalSettings&) = delete;

    // Loads "qar4pclocal.dat" from the data pack when one exists, else from
    // the working folder. False when neither has it. Logs the version of
    // [P_MainMenu] once loaded.
    bool Load();
    // The same from a given pack (null: the working folder).
    bool LoadFrom(PCDataPack* pack);
    // Parses a whole text, line by line.
    void ProcessText(std::string_view text);
    // One line of the file (see the .cpp for the syntax).
    void ProcessLine(std::string_view line);

    // The value, or " " when the section or key is missing. Owned by the map.
    const char* GetString(std::string_view section, std::string_view key) const;
    // The value as 16-bit characters in a static buffer of 512 (overwritten by
    // the next call); empty when the value is empty.
    const char16_t* GetWideString(std::string_view section, std::string_view key) const;
    // 0 English, 1 French, 2 German, 3 Spanish, 4 Italian ([General] Language).
    int GetLanguage() const;
    // 1 for "NA", 0 for "EMEA" and anything else ([General] Region).
    int GetRegion() const;
    // The name of a device control from [Keys] (short) or [KeysLong], in a
    // static buffer; a long name above 15 characters is cut to 13 and "..".
    const char* GetKeyName(uint32_t device, uint32_t control, bool short_form) const;
    const char16_t* GetKeyNameWide(uint32_t device, uint32_t control, bool short_form) const;
    // Creates the section when needed and stores the value.
    void SetValue(std::string_view section, std::string_view key, std::string_view value);
    void Clear();

private:
    using KeyMap = std::map<std::string, std::string, std::less<>>;
    std::map<std::string, KeyMap, std::less<>> sections_;
    KeyMap* current_ = nullptr;
};

// The name of the key bound to an action for an escape letter of the 2D
// texts: "A", "B", "C", "D", "l", "r", "L", "R" for actions 0-7, "M" for the
// four movement keys; " " otherwise.
const char* PC_GetActionKeyText(char letter);

// The shell's local settings, built and loaded by the start-up; null before
// and after. PC_CreateLocalSettings returns the result of the load.
PCLocalSettings* PC_GetLocalSettings();
bool PC_CreateLocalSettings();
void PC_DestroyLocalSettings();
