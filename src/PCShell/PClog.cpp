#include "PCShell/PClog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "Platform/Debug/DebugOutput.h"
#include "Platform/Kernel/Files.h"
#include "Platform/Kernel/Kernel.h"
#include "Platform/Window/MessageBox.h"

namespace {

constexpr int kEngineVersionMajor = 4386;
constexpr int kEngineVersionMinor = 37;
constexpr size_t kFormatBuffer = 2048;

FILE* g_log = nullptr;

// The log is a text-mode stream of the original platform: a line feed is
// written as carriage return and line feed.
void WriteTextMode(const char* text) {
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') std::fputc('\r', g_log);
        std::fputc(*p, g_log);
    }
    std::fflush(g_log);
}

}  // namespace

void PC_OpenLog() {
    plat::DeleteFile("ERRasser.log");
    g_log = std::fopen(plat::ResolvePath("QAR.LOG").c_str(), "wb");
    if (!g_log) return;
    std::string banner = "*************************************************************************\n";
    char line[256];
    // asctime's text ends with its own line feed, so a blank line follows.
    std::snprintf(line, sizeof line, "Engine v%d-%d  Start - %s\n", kEngineVersionMajor,
                  kEngineVersionMinor, plat::AscTimeNow().c_str());
    banner += line;
    WriteTextMode(banner.c_str());
}

void PC_CloseLog() {
    if (g_log) std::fclose(g_log);
    g_log = nullptr;
}

bool PC_IsLogOpen() {
    return g_log != nullptr;
}

void PC_LogPrintf(const char* format, ...) {
    char buf[kFormatBuffer];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    if (g_log) WriteTextMode(buf);
}

void PC_DebugPrintf(const char* format, ...) {
    char buf[kFormatBuffer];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    plat::DebugOutput(buf);
}

void ERR_FormatAssertText(char* out, unsigned size, const char* message, const char* detail) {
    if (message && detail) {
        std::snprintf(out, size, "%s (%s)", message, detail);
    } else if (message) {
        std::snprintf(out, size, "%s", message);
    } else if (detail) {
        std::snprintf(out, size, "%s", detail);
    } else {
        out[0] = 0;
    }
}

void ERR_AssertFailed(int caption_selector, const char*, int, const char*, const char* message,
                      const char* detail, int show) {
    char* buf = static_cast<char*>(std::malloc(kFormatBuffer));
    const char* text = "XXX";
    if (buf) {
        ERR_FormatAssertText(buf, kFormatBuffer, message, detail);
        text = buf;
    }
    const char* caption = caption_selector == 0
                              ? "Error detected"
                              : "Assertion failed (Press Shift + OK For A Breakpoint);";
    if (show) plat::MessageBox(text, caption, plat::MbButtons::Ok, plat::MbIcon::Error);
    std::free(buf);
    // Other threads run on (the loading-screen movie, the sound renderer, the
    // file requests, the loader, the graphics driver's own): exit handlers
    // would free the memory and the driver state they still use, and the
    // process would die in them instead of ending with the status. The log
    // is flushed line by line already; the other C streams are flushed here.
    std::fflush(nullptr);
    std::_Exit(-1);
}
