#pragma once
// The base library's reports of its own faults: error categories with a
// listener each (by default the debugger output), fatal errors that offer to
// debug or end the process, warnings that offer abort, retry (debug) or ignore
// and may be silenced per call site, and the message box they go through.

#include <atomic>
#include <cstdarg>
#include <cstdint>

#include "Extern/Base/common/src/base/refptr.h"
#include "Platform/Kernel/Kernel.h"

// Answer codes of BaseMessageBox; a button set is the sum of its answers.
enum : uint32_t {
    MB_ANSWER_ABORT = 1,
    MB_ANSWER_CANCEL = 2,
    MB_ANSWER_IGNORE = 4,
    MB_ANSWER_RETRY = 8,
    MB_ANSWER_OK = 16,
    MB_ANSWER_YES = 32,
    MB_ANSWER_NO = 64,
};

// Type code: button set in bits 0-7 (10, 13, 16, 18, 96 or 98), icon in bits
// 8-11 (0x100 warning, 0x200 information, 0x400 question, 0x800 error), default
// button in bits 28-31 (1 first, 2 second, 4 third). Shows the box and returns
// the answer; a type code outside the table is a programming error: it breaks
// into the debugger and answers 0. Thread safe.
uint32_t BaseMessageBox(uint32_t type, const char* title, const char* text);
// The answer the type code's default button gives (0 after a programming error).
uint32_t BaseMessageBoxDefault(uint32_t type);

// Receives the text of every report of its categories.
class ErrorListener : public zun::RefCountedObject {
public:
    virtual void Write(const char* text) = 0;
    // Listeners live in blocks of the kind-4 allocator.
    static void operator delete(void* p);
};

// Writes reports to the debugger output.
class DebuggerErrorListener : public ErrorListener {
public:
    DebuggerErrorListener() { m_iRefCount = 1; }
    void Write(const char* text) override;
};

class ErrorManager {
public:
    static constexpr int kMaxCategories = 64;
    static constexpr int kMaxOptions = 32;
    static constexpr uint32_t kMessageRoom = 2048;

    struct Category {
        uint32_t uiZero;
        uint32_t uiFlags;
        int32_t iParent;
        ErrorListener* pListener;
        uint32_t uiOptionCount;
        const char* szName;
        const char* aszOptions[kMaxOptions];
    };

    // Singleton in static storage, created on first use. Thread safe.
    static ErrorManager* GetInstance();
    static std::atomic<ErrorManager*> s_pInstance;

    ErrorManager();
    ~ErrorManager();

    // Registers a category under `parent` with the default listener; returns
    // its index. Names are not copied.
    int RegisterCategory(int parent, const char* name);
    // Adds an option name to a category (names are not copied).
    void AddCategoryOption(int index, const char* option);
    void SetCategoryListener(int index, ErrorListener* listener);

    // Formats into the shared message buffer (cut to 2047 characters); a null
    // format gives the empty text. Callers hold the lock.
    char* FormatMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));
    char* FormatMessageV(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

    // Shows a fatal error. Returns 32 when the user chose to debug; after No the
    // process has ended.
    uint32_t FatalError(int category, const char* message, const char* file, uint32_t line);
    // Shows a warning unless the call site's suppression flag is set. Returns 8
    // for Retry (debug), the answer of the "see again" box (32 or 64) after
    // Ignore, or 4 when the warning is silenced. Abort ends the process.
    uint32_t Warning(int category, uint32_t* suppress, const char* message, const char* file,
                     uint32_t line);
    // Ends the process with exit code -1; the at-exit destroyers run.
    [[noreturn]] static void Terminate();

    plat::CriticalSection& GetLock() { return m_Lock; }
    int GetCategoryCount() const { return m_iCategoryCount; }
    const Category& GetCategory(int index) const { return m_astCategories[index]; }
    // Index of a category by name, -1 when none.
    int FindCategory(const char* name) const;

private:
    void Emit(int category, const char* text);

    char m_szMessage[kMessageRoom];
    Category m_astCategories[kMaxCategories];
    int m_iCategoryCount;
    plat::CriticalSection m_Lock;
    bool m_bReporting;
    DebuggerErrorListener m_DefaultListener;
};

// Reporting pattern of the base library's call sites: formats under the
// manager's lock and raises the report in the given category; the debug
// answer breaks into the debugger.
[[noreturn]] void BaseFatalError(int category, const char* file, uint32_t line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Returns the warning's answer (after the debugger break for Retry).
uint32_t BaseWarning(int category, uint32_t* suppress, const char* file, uint32_t line, const char* format,
                     ...) __attribute__((format(printf, 5, 6)));
