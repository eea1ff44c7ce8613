// The report line of failed device calls and the names of result codes and
// surface formats.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "PCShell/PClog.h"
#include "Platform/Graphics/GfxTypes.h"
#include "Source/PCGraphics/PCD3DError.h"
#include "fixtures/TestSupport.h"

namespace {

// Runs the game log in a temporary folder for the life of the object.
class LogInFolder {
public:
    // The old folder is taken before the body moves the process, and PC_OpenLog must come after
    // the move, since QAR.LOG is expected in the temporary folder.
    LogInFolder() : old_(std::filesystem::current_path()) {
        std::filesystem::current_path(dir_.path());
        PC_OpenLog();
        // Size in bytes with just the banner written; Logged cuts this much off the front. Both
        // read the file while the log is still open, so the text must have reached the file by
        // then.
        banner_ = dir_.Read("QAR.LOG").size();
    }
    // The log is closed and the process moved back before dir_ is destroyed, which happens after
    // this body.
    ~LogInFolder() {
        PC_CloseLog();
        std::filesystem::current_path(old_);
    }
    // What was logged after the banner.
    std::string Logged() const { return dir_.Read("QAR.LOG").substr(banner_); }

private:
    testsupport::TempDir dir_;
    std::filesystem::path old_;
    size_t banner_ = 0;
};

TEST(D3DError, ReportNamesTheOperationTheCallAndTheResult) {
    LogInFolder log;
    PCGraphics_ReportD3DError("PCVertexBuffer::Init", "IDirect3DDevice9::CreateVertexBuffer",
                              gfx::D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(log.Logged(),
              "[D3DError] PCVertexBuffer::Init() - Call to IDirect3DDevice9::CreateVertexBuffer() failed "
              "[D3DERR_OUTOFVIDEOMEMORY]\r\n");
    PCGraphics_ReportD3DError("VertexShaderMgr::Set", "D3DXAssembleShader", gfx::MakeResult(0x12345678u));
    // Logged now holds both reports, so the text is cut after the first CR LF to leave the second.
    EXPECT_EQ(log.Logged().substr(log.Logged().find("\r\n") + 2),
              "[D3DError] VertexShaderMgr::Set() - Call to D3DXAssembleShader() failed [Unknown]\r\n");
}

// With the temporary folder current, a log opened by the report itself would show up there. The
// check is an EXPECT, so a failure still reaches the line that restores the folder.
TEST(D3DError, ReportWithTheLogClosedIsLost) {
    testsupport::TempDir dir;
    const std::filesystem::path old = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    PCGraphics_ReportD3DError("PCRender::Create", "IDirect3D9::CreateDevice", gfx::E_FAIL);
    EXPECT_FALSE(dir.Exists("QAR.LOG"));
    std::filesystem::current_path(old);
}

TEST(D3DError, ResultNames) {
    struct Case {
        gfx::Result code;
        const char* name;
    };
    // 0x8876086E lies one above the driver-call code and must stay unnamed: a code is matched by
    // its exact value, not by range.
    const Case cases[] = {
        {gfx::S_OK, "S_OK"},
        {gfx::E_FAIL, "E_FAIL"},
        {gfx::E_OUTOFMEMORY, "E_OUTOFMEMORY"},
        {gfx::E_INVALIDARG, "E_INVALIDARG"},
        {gfx::D3DERR_INVALIDCALL, "D3DERR_INVALIDCALL"},
        {gfx::D3DERR_NOTAVAILABLE, "D3DERR_NOTAVAILABLE"},
        {gfx::D3DERR_OUTOFVIDEOMEMORY, "D3DERR_OUTOFVIDEOMEMORY"},
        {gfx::D3DERR_DEVICELOST, "D3DERR_DEVICELOST"},
        {gfx::D3DERR_DEVICENOTRESET, "D3DERR_DEVICENOTRESET"},
        {gfx::MakeResult(0x88760B59u), "D3DXERR_INVALIDDATA"},
        {gfx::MakeResult(0x8876086Du), "D3DERR_DRIVERINVALIDCALL"},
        {gfx::MakeResult(0x12345678u), "Unknown"},
        {gfx::MakeResult(0x8876086Eu), "Unknown"},
        {-1, "Unknown"},
    };
    for (const Case& c : cases) EXPECT_STREQ(PCGraphics_ResultName(c.code), c.name) << std::hex << c.code;
}

TEST(D3DError, FormatNames) {
    struct Case {
        uint32_t format;
        const char* name;
    };
    // Neighbours of named values test the edges: 19 before 20, 42 after 41, 118 after 117, and
    // DXT6 beside DXT5. MET1 and RGBG show that a name need not spell out its four characters.
    const Case cases[] = {
        {0, "<Unknown>"},
        {19, "<Unknown>"},
        {20, "D3DFMT_R8G8B8"},
        {21, "D3DFMT_A8R8G8B8"},
        {23, "D3DFMT_R5G6B5"},
        {26, "D3DFMT_A4R4G4B4"},
        {41, "D3DFMT_P8"},
        {42, "<Unknown>"},
        {75, "D3DFMT_D24S8"},
        {80, "D3DFMT_D16"},
        {117, "D3DFMT_CxV8U8"},
        {118, "<Unknown>"},
        {gfx::FMT_DXT1, "D3DFMT_DXT1"},
        {gfx::FMT_DXT3, "D3DFMT_DXT3"},
        {gfx::FMT_DXT5, "D3DFMT_DXT5"},
        {gfx::FourCC('D', 'X', 'T', '6'), "<Unknown>"},
        {gfx::FourCC('M', 'E', 'T', '1'), "D3DFMT_MULTI2_ARGB8"},
        {gfx::FourCC('Y', 'U', 'Y', '2'), "D3DFMT_YUY2"},
        {gfx::FourCC('R', 'G', 'B', 'G'), "D3DFMT_R8G8_B8G8"},
    };
    for (const Case& c : cases) EXPECT_STREQ(PCGraphics_FormatName(c.format), c.name) << c.format;
}

}  // namespace
