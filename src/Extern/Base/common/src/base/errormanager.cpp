/*
 * Reports fatal errors and warnings: the text goes to its category's listener, then a message box
 * asks what to do, and the answer decides between going on, breaking into the debugger and ending
 * the process. BaseFatalError and BaseWarning format the text into the manager's shared buffer and
 * pass it to FatalError or Warning. Both steps run under the manager's lock, which is entered
 * twice on this path and so must admit its holder again. A box type packs buttons, icon and
 * default button into one number.
 */
#include "Extern/Base/common/src/base/errormanager.h"

#include <cstdio>
#include <cstring>

#include "Extern/Base/common/src/base/instancemanager.h"
#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Platform/Debug/DebugBreak.h"
#include "Platform/Debug/DebugOutput.h"
#include "Platform/Window/MessageBox.h"

namespace {

bool ButtonSet(uint32_t set, plat::MbButtons& buttons, const uint32_t*& answers, int& count) {
    static const uint32_t k10[] = {MB_ANSWER_RETRY, MB_ANSWER_CANCEL};
    static const uint32_t k13[] = {MB_ANSWER_ABORT, MB_ANSWER_RETRY, MB_ANSWER_IGNORE};
    static const uint32_t k16[] = {MB_ANSWER_OK};
    static const uint32_t k18[] = {MB_ANSWER_OK, MB_ANSWER_CANCEL};
    static const uint32_t k96[] = {MB_ANSWER_YES, MB_ANSWER_NO};
    static const uint32_t k98[] = {MB_ANSWER_YES, MB_ANSWER_NO, MB_ANSWER_CANCEL};
    switch (set) {
        case 10: buttons = plat::MbButtons::RetryCancel; answers = k10; count = 2; return true;
        case 13: buttons = plat::MbButtons::AbortRetryIgnore; answers = k13; count = 3; return true;
        case 16: buttons = plat::MbButtons::Ok; answers = k16; count = 1; return true;
        case 18: buttons = plat::MbButtons::OkCancel; answers = k18; count = 2; return true;
        case 96: buttons = plat::MbButtons::YesNo; answers = k96; count = 2; return true;
        case 98: buttons = plat::MbButtons::YesNoCancel; answers = k98; count = 3; return true;
        default: return false;
    }
}

void ProgrammingError(const char* what) {
    plat::DebugOutput(what);
    plat::DebugBreak();
}

// Finds the default answer from the type alone. The mask removes the default field in the top four
// bits and the icon in bits 8 to 11: 0x20000860 leaves 0x60, which is 96, Yes and No.
bool DefaultAnswer(uint32_t type, plat::MbButtons& buttons, uint32_t& answer, int* default_index = nullptr) {
    const uint32_t* answers;
    int count;
    if (!ButtonSet(type & 0x0FFFF0FFu, buttons, answers, count)) {
        ProgrammingError("BaseMessageBox: invalid button set\n");
        return false;
    }
    uint32_t field = type >> 28;
    // The field's bit position is the button's index: 1 gives 0, 2 gives 1, 4 gives 2, and an
    // empty field also gives 0. In 0x20000860 the field is 2, so the default is No.
    int index = 0;
    while ((1u << index) < field) ++index;
    if (index >= count) {
        ProgrammingError("BaseMessageBox: invalid default button\n");
        return false;
    }
    answer = answers[index];
    if (default_index) *default_index = index;
    return true;
}

zun_detail::StaticSlot<ErrorManager> g_storage;
bool g_initialised = false;
// How many times this thread holds the manager's lock through the reports
// below, so that Terminate can leave it before the at-exit destroyers run:
// they take the global lock, which is held while singletons register their
// categories here.
thread_local int t_iReportDepth = 0;

// The manager's lock, counted for Terminate.
class ReportLock {
public:
    // Counted after entering and uncounted before leaving, so the count never exceeds the number
    // of times this thread holds the lock.
    explicit ReportLock(plat::CriticalSection& lock) : lock_(lock) {
        lock_.Enter();
        ++t_iReportDepth;
    }
    ~ReportLock() {
        --t_iReportDepth;
        lock_.Leave();
    }
    ReportLock(const ReportLock&) = delete;
    ReportLock& operator=(const ReportLock&) = delete;

private:
    plat::CriticalSection& lock_;
};

void DestroyErrorManager() {
    zun_detail::SingletonDestroy(ErrorManager::s_pInstance, [](ErrorManager* m) { m->~ErrorManager(); });
}

}  // namespace

uint32_t BaseMessageBoxDefault(uint32_t type) {
    plat::MbButtons buttons;
    uint32_t answer;
    return DefaultAnswer(type, buttons, answer) ? answer : 0;
}

uint32_t BaseMessageBox(uint32_t type, const char* title, const char* text) {
    plat::MbButtons buttons;
    uint32_t fallback;
    int default_index = 0;
    if (!DefaultAnswer(type, buttons, fallback, &default_index)) return 0;
    plat::MbIcon icon = plat::MbIcon::None;
    // Drops the button code and the default field and leaves the icon: 0x4000010D gives 0x100, a
    // warning.
    switch (type & 0x0FFFFF00u) {
        case 0x100: icon = plat::MbIcon::Warning; break;
        case 0x200: icon = plat::MbIcon::Information; break;
        case 0x400: icon = plat::MbIcon::Question; break;
        case 0x800: icon = plat::MbIcon::Error; break;
        default: break;
    }
    // The type's default button is Return's, and the answer when no box can
    // be shown.
    switch (plat::MessageBox(text ? text : "", title ? title : "", buttons, icon, default_index)) {
        case plat::MbResult::Ok: return MB_ANSWER_OK;
        case plat::MbResult::Cancel: return MB_ANSWER_CANCEL;
        case plat::MbResult::Abort: return MB_ANSWER_ABORT;
        case plat::MbResult::Retry: return MB_ANSWER_RETRY;
        case plat::MbResult::Ignore: return MB_ANSWER_IGNORE;
        case plat::MbResult::Yes: return MB_ANSWER_YES;
        case plat::MbResult::No: return MB_ANSWER_NO;
    }
    return fallback;
}

void ErrorListener::operator delete(void* p) { FreeToStaticAllocator(p); }

void DebuggerErrorListener::Write(const char* text) {
    plat::DebugOutput(text);
    plat::SleepMs(1);
}

std::atomic<ErrorManager*> ErrorManager::s_pInstance{nullptr};

ErrorManager* ErrorManager::GetInstance() {
    if (ErrorManager* m = s_pInstance.load(std::memory_order_acquire)) return m;
    return zun_detail::SingletonGetInstance(
        s_pInstance, g_initialised, "ErrorManager",
        [] { return new (g_storage.get()) ErrorManager; }, DestroyErrorManager);
}

ErrorManager::ErrorManager() : m_iCategoryCount(0), m_bReporting(false) {
    std::memset(m_szMessage, 0, sizeof m_szMessage);
    std::memset(static_cast<void*>(m_astCategories), 0, sizeof m_astCategories);
    // The order fixes the indices: Root is 0, Default 1 and Base 2. Reports with an invalid
    // category fall back to 1, so Default must stay second.
    RegisterCategory(-1, "Root");
    RegisterCategory(0, "Default");
    RegisterCategory(0, "Base");
}

ErrorManager::~ErrorManager() {
    for (int i = 0; i < m_iCategoryCount; ++i) RefPtr_Release(m_astCategories[i].pListener);
    // The default listener lives inside the manager: its own reference ends with it.
}

int ErrorManager::RegisterCategory(int parent, const char* name) {
    plat::ScopedLock guard(m_Lock);
    int index = m_iCategoryCount++;
    Category& c = m_astCategories[index];
    c.uiZero = 0;
    c.uiFlags = 0x9;
    c.iParent = parent;
    c.pListener = nullptr;
    RefPtr_Assign(c.pListener, static_cast<ErrorListener*>(&m_DefaultListener));
    c.uiOptionCount = 0;
    // Only the pointer is kept, so the name must live as long as the manager.
    c.szName = name;
    return index;
}

void ErrorManager::AddCategoryOption(int index, const char* option) {
    plat::ScopedLock guard(m_Lock);
    Category& c = m_astCategories[index];
    c.aszOptions[c.uiOptionCount++] = option;
}

void ErrorManager::SetCategoryListener(int index, ErrorListener* listener) {
    plat::ScopedLock guard(m_Lock);
    RefPtr_Assign(m_astCategories[index].pListener, listener);
}

// The first match wins. An unknown name gives -1, which a report turns into the Default category.
int ErrorManager::FindCategory(const char* name) const {
    for (int i = 0; i < m_iCategoryCount; ++i) {
        if (m_astCategories[i].szName && std::strcmp(m_astCategories[i].szName, name) == 0) return i;
    }
    return -1;
}

char* ErrorManager::FormatMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormatMessageV(format, args);
    va_end(args);
    return m_szMessage;
}

// The result lives in the shared buffer and lasts until the next call, so the lock must be held
// from formatting until the text has been used. Text beyond the buffer's room is cut.
char* ErrorManager::FormatMessageV(const char* format, va_list args) {
    if (!format) {
        m_szMessage[0] = 0;
        return m_szMessage;
    }
    std::vsnprintf(m_szMessage, kMessageRoom, format, args);
    return m_szMessage;
}

void ErrorManager::Emit(int category, const char* text) {
    if (ErrorListener* l = m_astCategories[category].pListener) l->Write(text);
}

uint32_t ErrorManager::FatalError(int category, const char* message, const char* file, uint32_t line) {
    ReportLock guard(m_Lock);
    // The lock keeps other threads out, so a flag already set means this thread raised a report
    // from within a report, for instance from a listener.
    if (m_bReporting) ProgrammingError("ErrorManager: a report was raised while another is shown\n");
    m_bReporting = true;
    if (category < 0 || category >= m_iCategoryCount) category = 1;
    // A local buffer, because `message` points into m_szMessage when BaseFatalError calls, and
    // formatting a buffer into itself is undefined.
    char text[kMessageRoom];
    std::snprintf(text, sizeof text,
                  "\nFatal Error\n\nMessage: %s\n\nFilename: %s\nLineNo: %u\n\nDo you want to debug ?\n",
                  message ? message : "None", file ? file : "", line);
    // Sent before the box, so the listener has the text even if the answer ends the process.
    Emit(category, text);
    uint32_t answer = BaseMessageBox(0x20000860, "Error", text);
    // Terminate does not return. Yes is left to the caller, as BaseFatalError breaks on it; any
    // other answer breaks here.
    if (answer == MB_ANSWER_NO) Terminate();
    if (answer != MB_ANSWER_YES) plat::DebugBreak();
    m_bReporting = false;
    return answer;
}

uint32_t ErrorManager::Warning(int category, uint32_t* suppress, const char* message, const char* file,
                               uint32_t line) {
    ReportLock guard(m_Lock);
    if (m_bReporting) ProgrammingError("ErrorManager: a report was raised while another is shown\n");
    m_bReporting = true;
    if (category < 0 || category >= m_iCategoryCount) category = 1;
    char text[kMessageRoom];
    size_t used = 0;
    // Adds a piece cut to the room left, with one byte kept for the terminator. Once the buffer is
    // full, later pieces add nothing, so a very long message loses the file and line rather than
    // its start.
    auto append = [&](const char* piece) {
        size_t n = std::strlen(piece);
        size_t room = kMessageRoom - 1 - used;
        if (n > room) n = room;
        std::memcpy(text + used, piece, n);
        used += n;
        text[used] = 0;
    };
    text[0] = 0;
    append(message ? message : "");
    append("\n\nFilename: ");
    append(file ? file : "");
    append("\nLineNo: ");
    char number[24];
    std::snprintf(number, sizeof number, "%lu", static_cast<unsigned long>(line));
    append(number);
    append("\n\nPress 'Retry' to debug\n");
    Emit(category, text);
    uint32_t answer;
    // A set flag skips the box but not the listener, which already has the text. The answer is
    // then the type's default: field 4 gives index 2, Ignore.
    if (!suppress || *suppress == 0) {
        answer = BaseMessageBox(0x4000010D, "Warning", text);
        if (answer == MB_ANSWER_ABORT) {
            Terminate();
        } else if (answer == MB_ANSWER_IGNORE) {
            // This box's answer replaces Ignore as the return value. No sets the caller's flag, so
            // later warnings with the same flag show no box.
            answer = BaseMessageBox(0x10000060, "Warning",
                                    "Do you want to see again any new occurence of this warning ?");
            if (answer == MB_ANSWER_NO && suppress) *suppress = 1;
        } else if (answer != MB_ANSWER_RETRY) {
            plat::DebugBreak();
        }
    } else {
        answer = BaseMessageBoxDefault(0x4000010D);
    }
    m_bReporting = false;
    return answer;
}

void ErrorManager::Terminate() {
    if (ErrorManager* m = s_pInstance.load(std::memory_order_acquire)) {
        // The flag is cleared while the lock still guards it. Each nested report holds the lock
        // once more: in FatalError called from BaseFatalError the depth is 2, so two leaves free
        // it. std::exit does not unwind the stack, so the guards do not leave the lock again.
        if (t_iReportDepth > 0) m->m_bReporting = false;
        for (; t_iReportDepth > 0; --t_iReportDepth) m->m_Lock.Leave();
    }
    std::exit(-1);
}

void BaseFatalError(int category, const char* file, uint32_t line, const char* format, ...) {
    ErrorManager* m = ErrorManager::GetInstance();
    if (m) {
        // Held from formatting to the end of the report, or another thread could overwrite the
        // shared buffer in between.
        ReportLock guard(m->GetLock());
        va_list args;
        va_start(args, format);
        char* buffer = m->FormatMessageV(format, args);
        va_end(args);
        if (m->FatalError(category, buffer, file, line) == MB_ANSWER_YES) plat::DebugBreak();
    }
    // Reached after Yes and after any other answer that came back, so a fatal error never returns
    // to its caller.
    ErrorManager::Terminate();
}

uint32_t BaseWarning(int category, uint32_t* suppress, const char* file, uint32_t line, const char* format,
                     ...) {
    ErrorManager* m = ErrorManager::GetInstance();
    if (!m) return MB_ANSWER_IGNORE;
    ReportLock guard(m->GetLock());
    va_list args;
    va_start(args, format);
    char* buffer = m->FormatMessageV(format, args);
    va_end(args);
    uint32_t answer = m->Warning(category, suppress, buffer, file, line);
    // Warning itself takes no action on Retry; a direct caller of it has to break on that answer
    // as done here.
    if (answer == MB_ANSWER_RETRY) plat::DebugBreak();
    return answer;
}
