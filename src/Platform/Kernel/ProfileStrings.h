#pragma once
// Profile strings of INI files: named values under [sections] in a text file,
// read and written the way the game's configuration files expect. Section and
// key names compare without regard to case; the first match in the file wins.
// Every call reads (and a write rewrites) the file, so nothing is cached.

#include <cstdint>
#include <string>
#include <string_view>

namespace plat {

// Copies the value of `key` in `section` of `file` (blanks around it removed,
// one pair of surrounding quotes removed) into `out`, cut to size - 1 bytes and
// zero-terminated; `def` when the file, section or key is missing. Returns the
// number of bytes copied, without the terminator. Nothing is written when size
// is 0.
uint32_t GetProfileString(std::string_view file, std::string_view section, std::string_view key,
                          std::string_view def, char* out, uint32_t size);

// The same value as a string, cut to `max_len` bytes.
std::string GetProfileString(std::string_view file, std::string_view section, std::string_view key,
                             std::string_view def, uint32_t max_len = 2047);

// The value read as an integer: blanks, an optional sign, then decimal digits
// (or "0x" and hex digits); the number stops at the first other character, and
// a value with no digits reads as 0. `def` when the key is missing or empty.
int32_t GetProfileInt(std::string_view file, std::string_view section, std::string_view key,
                      int32_t def);

// Sets `key` in `section` to `value`, adding the section and the key when they
// are missing and creating the file when needed. A null value deletes the key;
// a null key deletes the whole section. The file is rewritten beside the old
// one and moved over it, so a failed write leaves the old file as it was.
// Returns false when the file cannot be written.
bool WriteProfileString(std::string_view file, std::string_view section, const char* key,
                        const char* value);

}  // namespace plat
