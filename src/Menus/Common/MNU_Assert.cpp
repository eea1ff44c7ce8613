/*
 * Sends failed checks through one replaceable handler, which is never null: it starts as the
 * logger, and setting null brings the logger back.
 */
#include "Menus/Common/MNU_Assert.h"

#include "PCShell/PClog.h"

namespace {
void LogAssert(const char* expression, const char* file, int line) {
    PC_LogPrintf("[Error] MNU assertion failed: %s (%s, line %d)\n", expression, file, line);
}
MNU_tdpfnv_Assert g_handler = LogAssert;
}  // namespace

void MNU_SetAssertHandler(MNU_tdpfnv_Assert handler) { g_handler = handler ? handler : LogAssert; }

void MNU_AssertFailed(const char* expression, const char* file, int line) { g_handler(expression, file, line); }
