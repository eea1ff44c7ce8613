#pragma once
// Reporting of failed device calls: one line of the game log naming the
// renderer operation, the failed call and the symbolic name of the result,
// and the symbolic names of surface formats for the device information block.

#include <cstdint>

// Writes "[D3DError] <operation>() - Call to <call>() failed [<name>]" to the
// game log (nothing while the log is closed). Never fails. Callable from the
// main and the loader thread.
void PCGraphics_ReportD3DError(const char* operation, const char* call, int32_t result);

// The symbolic name of a result code ("D3DERR_OUTOFVIDEOMEMORY"), "Unknown"
// for a code not in the table. Any thread.
const char* PCGraphics_ResultName(int32_t result);

// The symbolic name of a surface format ("D3DFMT_D24S8"), "<Unknown>" for a
// value not in the format list. Any thread.
const char* PCGraphics_FormatName(uint32_t format);
