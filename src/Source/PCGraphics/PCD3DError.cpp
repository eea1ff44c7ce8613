/*
 * Turns numeric device results and surface format values into symbolic names, and writes failed
 * calls to the game log. Two constant tables pair values with names, and one linear search serves
 * both; the two lookups differ in their table and in the text they give for a value that is not
 * found. The report function goes through the result lookup, so a log line carries the same name a
 * direct caller would get. The tables are constant, so the lookups share no changing state and
 * need no setup.
 */
#include "Source/PCGraphics/PCD3DError.h"

#include <cstddef>

#include "PCShell/PClog.h"
#include "Platform/Graphics/GfxTypes.h"

namespace {

// The value is unsigned so that failure codes, which have the top bit set, can be written as plain
// hex and share one row type with the format numbers.
struct Named {
    uint32_t value;
    const char* name;
};

// The standard symbolic names of the device's result codes.
constexpr Named kResults[] = {
    {0x00000000u, "S_OK"},
    {0x00000001u, "S_FALSE"},
    {0x80004001u, "E_NOTIMPL"},
    {0x80004002u, "E_NOINTERFACE"},
    {0x80004003u, "E_POINTER"},
    {0x80004005u, "E_FAIL"},
    {0x8007000Eu, "E_OUTOFMEMORY"},
    {0x80070057u, "E_INVALIDARG"},
    {0x0876086Fu, "D3DOK_NOAUTOGEN"},
    {0x8876017Cu, "D3DERR_OUTOFVIDEOMEMORY"},
    {0x8876021Cu, "D3DERR_WASSTILLDRAWING"},
    {0x88760818u, "D3DERR_WRONGTEXTUREFORMAT"},
    {0x88760819u, "D3DERR_UNSUPPORTEDCOLOROPERATION"},
    {0x8876081Au, "D3DERR_UNSUPPORTEDCOLORARG"},
    {0x8876081Bu, "D3DERR_UNSUPPORTEDALPHAOPERATION"},
    {0x8876081Cu, "D3DERR_UNSUPPORTEDALPHAARG"},
    {0x8876081Du, "D3DERR_TOOMANYOPERATIONS"},
    {0x8876081Eu, "D3DERR_CONFLICTINGTEXTUREFILTER"},
    {0x8876081Fu, "D3DERR_UNSUPPORTEDFACTORVALUE"},
    {0x88760821u, "D3DERR_CONFLICTINGRENDERSTATE"},
    {0x88760822u, "D3DERR_UNSUPPORTEDTEXTUREFILTER"},
    {0x88760826u, "D3DERR_CONFLICTINGTEXTUREPALETTE"},
    {0x88760827u, "D3DERR_DRIVERINTERNALERROR"},
    {0x88760866u, "D3DERR_NOTFOUND"},
    {0x88760867u, "D3DERR_MOREDATA"},
    {0x88760868u, "D3DERR_DEVICELOST"},
    {0x88760869u, "D3DERR_DEVICENOTRESET"},
    {0x8876086Au, "D3DERR_NOTAVAILABLE"},
    {0x8876086Bu, "D3DERR_INVALIDDEVICE"},
    {0x8876086Cu, "D3DERR_INVALIDCALL"},
    {0x8876086Du, "D3DERR_DRIVERINVALIDCALL"},
    {0x88760B59u, "D3DXERR_INVALIDDATA"},
};

// The surface format list, 20 to 117, and the four-character-code formats.
constexpr Named kFormats[] = {
    {20, "D3DFMT_R8G8B8"},
    {21, "D3DFMT_A8R8G8B8"},
    {22, "D3DFMT_X8R8G8B8"},
    {23, "D3DFMT_R5G6B5"},
    {24, "D3DFMT_X1R5G5B5"},
    {25, "D3DFMT_A1R5G5B5"},
    {26, "D3DFMT_A4R4G4B4"},
    {27, "D3DFMT_R3G3B2"},
    {28, "D3DFMT_A8"},
    {29, "D3DFMT_A8R3G3B2"},
    {30, "D3DFMT_X4R4G4B4"},
    {31, "D3DFMT_A2B10G10R10"},
    {32, "D3DFMT_A8B8G8R8"},
    {33, "D3DFMT_X8B8G8R8"},
    {34, "D3DFMT_G16R16"},
    {35, "D3DFMT_A2R10G10B10"},
    {36, "D3DFMT_A16B16G16R16"},
    {40, "D3DFMT_A8P8"},
    {41, "D3DFMT_P8"},
    {50, "D3DFMT_L8"},
    {51, "D3DFMT_A8L8"},
    {52, "D3DFMT_A4L4"},
    {60, "D3DFMT_V8U8"},
    {61, "D3DFMT_L6V5U5"},
    {62, "D3DFMT_X8L8V8U8"},
    {63, "D3DFMT_Q8W8V8U8"},
    {64, "D3DFMT_V16U16"},
    {67, "D3DFMT_A2W10V10U10"},
    {70, "D3DFMT_D16_LOCKABLE"},
    {71, "D3DFMT_D32"},
    {73, "D3DFMT_D15S1"},
    {75, "D3DFMT_D24S8"},
    {77, "D3DFMT_D24X8"},
    {79, "D3DFMT_D24X4S4"},
    {80, "D3DFMT_D16"},
    {81, "D3DFMT_L16"},
    {82, "D3DFMT_D32F_LOCKABLE"},
    {83, "D3DFMT_D24FS8"},
    {100, "D3DFMT_VERTEXDATA"},
    {101, "D3DFMT_INDEX16"},
    {102, "D3DFMT_INDEX32"},
    {110, "D3DFMT_Q16W16V16U16"},
    {111, "D3DFMT_R16F"},
    {112, "D3DFMT_G16R16F"},
    {113, "D3DFMT_A16B16G16R16F"},
    {114, "D3DFMT_R32F"},
    {115, "D3DFMT_G32R32F"},
    {116, "D3DFMT_A32B32G32R32F"},
    {117, "D3DFMT_CxV8U8"},
    {gfx::FourCC('M', 'E', 'T', '1'), "D3DFMT_MULTI2_ARGB8"},
    {gfx::FourCC('D', 'X', 'T', '1'), "D3DFMT_DXT1"},
    {gfx::FourCC('D', 'X', 'T', '2'), "D3DFMT_DXT2"},
    {gfx::FourCC('D', 'X', 'T', '3'), "D3DFMT_DXT3"},
    {gfx::FourCC('D', 'X', 'T', '4'), "D3DFMT_DXT4"},
    {gfx::FourCC('D', 'X', 'T', '5'), "D3DFMT_DXT5"},
    {gfx::FourCC('Y', 'U', 'Y', '2'), "D3DFMT_YUY2"},
    {gfx::FourCC('U', 'Y', 'V', 'Y'), "D3DFMT_UYVY"},
    {gfx::FourCC('G', 'R', 'G', 'B'), "D3DFMT_G8R8_G8B8"},
    {gfx::FourCC('R', 'G', 'B', 'G'), "D3DFMT_R8G8_B8G8"},
};

// Taking the array by reference lets the compiler deduce N, so a new row needs no count changed.
// The first match wins, which means a value listed twice would give its earlier name. The pointer
// returned is a string literal or the caller's own fallback, so nobody frees it.
template <size_t N>
const char* Find(const Named (&table)[N], uint32_t value, const char* unknown) {
    for (const Named& entry : table) {
        if (entry.value == value) return entry.name;
    }
    return unknown;
}

}  // namespace

const char* PCGraphics_ResultName(int32_t result) {
    // The cast keeps the bit pattern: -2005530520 becomes 0x88760868 and finds
    // "D3DERR_DEVICELOST".
    return Find(kResults, static_cast<uint32_t>(result), "Unknown");
}

// Plain numbers and four-character codes can share one table because a packed code is far above
// 117. Zero and the gaps in the numbering, such as 37 to 39, give the fallback.
const char* PCGraphics_FormatName(uint32_t format) { return Find(kFormats, format, "<Unknown>"); }

// The result is not tested here, so a success code would also be logged as failed; callers check
// it first. Both names are printed with %s and must be null-terminated strings.
void PCGraphics_ReportD3DError(const char* operation, const char* call, int32_t result) {
    PC_LogPrintf("[D3DError] %s() - Call to %s() failed [%s]\n", operation, call, PCGraphics_ResultName(result));
}
