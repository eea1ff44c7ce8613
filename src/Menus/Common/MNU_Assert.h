#pragma once
// The menu library's precondition checks. A failed check reports the
// expression, the source file and the line through a handler; the default
// handler logs the report and lets execution go on, and every caller copes
// with the failed precondition (returns none, skips the object), since
// packages are data and a bad one must not stop the game.

using MNU_tdpfnv_Assert = void (*)(const char* expression, const char* file, int line);

// Null restores the default (log and go on).
void MNU_SetAssertHandler(MNU_tdpfnv_Assert handler);
void MNU_AssertFailed(const char* expression, const char* file, int line);

// Checks `cond`; reports `text` (the expression as the library quotes it).
#define MNU_ASSERT_TEXT(cond, text, file)                          \
    do {                                                           \
        if (!(cond)) MNU_AssertFailed((text), (file), __LINE__);   \
    } while (0)
#define MNU_ASSERT(cond, file) MNU_ASSERT_TEXT(cond, #cond, file)
