/*
 * Keeps the exit code in a global and copies each non-zero code to a file; setting 0 leaves an old
 * file alone, and a failed open is ignored.
 */
#include "PCShell/PCexit.h"

#include "Platform/Kernel/Files.h"

int32_t PC_gi_ExitCode = 0;

void PC_SetExitCode(int32_t code) {
    PC_gi_ExitCode = code;
    if (code == 0) return;
    plat::File f;
    if (!f.Open("QARError.DAT", plat::FileAccess::Write, plat::FileDisposition::CreateAlways)) return;
    uint32_t word = static_cast<uint32_t>(code);
    uint8_t bytes[4] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                        static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
    (void)f.Write(bytes, 4);
}

int32_t PC_GetExitCode() {
    return PC_gi_ExitCode;
}
