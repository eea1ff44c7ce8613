/*
 * Checks the arguments of the vs and ps verbs and writes the text that the shader managers return
 * to standard output; a malformed argument gives the usage line and status 2.
 */
#include "TextVerbs.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "Source/PCGraphics/PCPixelShaderMgr.h"
#include "Source/PCGraphics/VertexShaderMgr.h"

namespace {

// strtoull would accept a leading sign and read an empty string as 0, so both are refused first. A
// value above 32 bits fails instead of being cut, and out keeps its old value on failure.
bool ParseHex(const char* text, uint32_t& out) {
    if (!*text || *text == '-' || *text == '+') return false;
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 16);
    if (errno != 0 || *end != '\0' || value > UINT32_MAX) return false;
    out = static_cast<uint32_t>(value);
    return true;
}

int Usage() {
    std::fputs("usage: shaderdump vs KEY [--caps WORD] | vs water | ps SLOT | glsl FILE\n", stderr);
    return 2;
}

void Print(const std::string& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

}  // namespace

int DumpVertexShaderText(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "water") == 0) {
        Print(VertexShaderMgr::WaterText());
        return 0;
    }
    uint32_t key = 0, caps = 0;
    if (argc != 2 && argc != 4) return Usage();
    if (!ParseHex(argv[1], key)) return Usage();
    if (argc == 4 && (std::strcmp(argv[2], "--caps") != 0 || !ParseHex(argv[3], caps))) return Usage();
    Print(VertexShaderMgr::BuildText(key, caps));
    return 0;
}

int DumpPixelShaderText(int argc, char** argv) {
    if (argc != 2) return Usage();
    const std::string_view slot = argv[1];
    // Exactly one character from 1 to 9, so 0 and 10 are refused.
    if (slot.size() != 1 || slot[0] < '1' || slot[0] > '9') return Usage();
    Print(PCPixelShaderMgr::SlotText(static_cast<uint32_t>(slot[0] - '0')));
    return 0;
}
