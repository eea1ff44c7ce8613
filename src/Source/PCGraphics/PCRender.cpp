/*
 * Owns the graphics device: creates it from the game settings, resets it when it is lost or the
 * video mode changes, clears targets, saves screenshots and destroys it. Xbox_l_Init calls
 * PCRender::Create and then hands the device to the other graphics managers; Xbox_l_Close releases
 * those managers first and the device last. ResetDevice follows the same pattern around the
 * device's Reset. A present observer drives the test harness, which takes frame statistics,
 * captures and screenshots as environment variables ask.
 */
#include "Source/PCGraphics/PCRender.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "PCShell/PCgamesettings.h"
#include "PCShell/PCinput.h"
#include "PCShell/PClog.h"
#include "PCShell/PCmain.h"
#include "Platform/Graphics/FrameStats.h"
#include "Platform/Input/InputScript.h"
#include "Platform/Kernel/Files.h"
#include "Platform/Window/Window.h"
#include "Source/PCGraphics/PCBlendState.h"
#include "Source/PCGraphics/PCBufferMgr.h"
#include "Source/PCGraphics/PCD3DError.h"
#include "Source/PCGraphics/PCPixelShaderMgr.h"
#include "Source/PCGraphics/PCRenderStateMgr.h"
#include "Source/PCGraphics/PCGlowQueue.h"
#include "Source/PCGraphics/PCOverlayBatchMgr.h"
#include "Source/ShadowMgr/ShadowMgr.h"
#include "Source/PCGraphics/PCScreenMgr.h"
#include "Source/PCGraphics/PCSpecialPassMgr.h"
#include "Source/PCGraphics/PCStream.h"
#include "Source/PCGraphics/VertexShaderMgr.h"
#include "Source/PCTextureMgr/PCTextureMgr.h"
#include "PCShell/PCvideo.h"

PCRender g_PCRender;

namespace {

constexpr uint32_t kBehaviourFlags = 0x46;      // hardware vertex processing, multithreaded, FPU preserve
constexpr uint32_t kPureDevice = 0x10;
constexpr uint32_t kDynamicVertices = 45000;
// Three floats of position, three of normal, a 32-bit diffuse colour and two texture coordinates:
// 12 + 12 + 4 + 8 = 36 bytes, which has to match the format below.
constexpr uint32_t kDynamicStride = 36;
constexpr uint32_t kDynamicFormat = 0x152;      // position, normal, diffuse, one pair
constexpr uint32_t kTextureCount = 500;
constexpr uint32_t kPaletteCount = 150;
constexpr uint32_t kScreenshotLimit = 1000;
// This slot's shader returns constant c7 and nothing else, so ClearTargets loads its fill value
// into register 7.
constexpr uint32_t kFillPixelShader = 8;

// Render states are 32-bit integers, and float-valued ones expect the float's bit pattern, not its
// rounded value. The copy reads the bits without breaking the aliasing rules: 1.0f gives
// 0x3F800000.
uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// Null while there are no game settings, so callers test the result before using it.
GameSettingsMgr::Words* Words() {
    GameSettingsMgr* s = PC_GetGameSettings();
    return s ? &s->m : nullptr;
}

uint32_t Capabilities() {
    const GameSettingsMgr::Words* w = Words();
    return w ? w->ul_Capabilities : 0;
}

// Full-screen presentation waits for the vertical blank unless the immediate
// option is set; windowed presentation takes the default.
uint32_t PresentInterval(bool full_screen) {
    if (!full_screen) return gfx::PRESENT_INTERVAL_DEFAULT;
    const GameSettingsMgr::Words* w = Words();
    return w && w->st_Video.al_Option[GSM_OPT_IMMEDIATE] ? gfx::PRESENT_INTERVAL_IMMEDIATE
                                                         : gfx::PRESENT_INTERVAL_ONE;
}

// ---- the headless harness: screenshots after given presents

struct ScreenshotPlan {
    std::set<uint64_t> at;  // present numbers, from 1
    bool at_end = false;
};
ScreenshotPlan g_plan;
std::atomic<uint64_t> g_presents{0};
// A screenshot asked on a thread that does not hold the context.
std::atomic<bool> g_screenshot_pending{false};

// Parses a comma-separated list: "120, 300,end" asks for pictures after presents 120 and 300 and
// one at close. The plan and the present counter start afresh with each created device.
void ReadScreenshotPlan() {
    g_plan = ScreenshotPlan{};
    g_presents = 0;
    const char* text = std::getenv("QAR_SCREENSHOT_AT");
    if (!text) return;
    std::string_view rest(text);
    while (!rest.empty()) {
        size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        // At the last item there is no comma, so the rest becomes empty and the loop ends.
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
        if (item.empty()) continue;
        if (item == "end") {
            g_plan.at_end = true;
            continue;
        }
        uint64_t n = 0;
        bool ok = true;
        for (char c : item) {
            // The size test comes before the multiplication. A value of at most 1000000000 grows
            // to 10000000009 at the most, far inside 64 bits, so the number cannot wrap.
            if (c < '0' || c > '9' || n > 1000000000u) {
                ok = false;
                break;
            }
            n = n * 10 + static_cast<uint64_t>(c - '0');
        }
        // Zero is refused because presents are counted from 1 and it would never match.
        if (ok && n > 0) {
            g_plan.at.insert(n);
        } else {
            std::fprintf(stderr, "QAR: QAR_SCREENSHOT_AT takes present numbers and 'end', not '%.*s'\n",
                         static_cast<int>(item.size()), item.data());
        }
    }
}

// ---- the headless harness: the frame profile, one line a frame

std::FILE* g_frame_stats = nullptr;

void OpenFrameStats(gfx::Device* device) {
    const char* path = std::getenv("QAR_FRAME_STATS");
    // A file that is already open is kept, so a second call does not truncate the lines written so
    // far.
    if (!path || !*path || g_frame_stats) return;
    g_frame_stats = std::fopen(path, "w");
    if (!g_frame_stats) {
        std::fprintf(stderr, "QAR: QAR_FRAME_STATS names '%s', which cannot be written\n", path);
        return;
    }
    std::fprintf(g_frame_stats, "%s\n", gfx::FrameStatsHeader().c_str());
    // Timing is switched on after the file could be opened, so a run without a profile does not
    // ask for it.
    gfx::SetFrameTiming(device, true);
}

void WriteFrameStats(gfx::Device* device, bool last) {
    if (!g_frame_stats) return;
    std::vector<gfx::FrameStats> done;
    // The frames handed over may be none or several, so the lines are written from a list. The
    // last call also closes the file, and later calls then return at the top.
    gfx::TakeFrameStats(device, done, last);
    for (const gfx::FrameStats& f : done) std::fprintf(g_frame_stats, "%s\n", gfx::FrameStatsLine(f).c_str());
    if (last) {
        std::fclose(g_frame_stats);
        g_frame_stats = nullptr;
    }
}

// QAR_FRAME_CAPTURE=N:FILE writes the back buffer's draws of frame N, for
// the frame benchmark's yardstick.
std::string g_capture_path;

void ArmFrameCapture(gfx::Device* device) {
    g_capture_path.clear();
    const char* text = std::getenv("QAR_FRAME_CAPTURE");
    if (!text || !*text) return;
    char* end = nullptr;
    unsigned long long frame = std::strtoull(text, &end, 10);
    // For "12:out.cap" the frame is 12 and end points at the colon. The tests depend on their
    // order: end[1] is read after the colon is confirmed, so it cannot pass the terminating zero,
    // and the capture is armed after the text has proved valid. Text without leading digits gives
    // frame 0 and is refused.
    if (frame == 0 || *end != ':' || !end[1] || !gfx::CaptureFrame(device, frame)) {
        std::fprintf(stderr, "QAR: QAR_FRAME_CAPTURE takes FRAME:FILE, not '%s'\n", text);
        return;
    }
    g_capture_path = end + 1;
}

void WriteFrameCapture(gfx::Device* device) {
    if (g_capture_path.empty()) return;
    gfx::FrameCapture capture;
    // Until the wanted frame is complete this returns false and the path is kept, so the next
    // present tries again.
    if (!gfx::TakeFrameCapture(device, capture)) return;
    if (!gfx::WriteFrameCapture(g_capture_path, capture))
        std::fprintf(stderr, "QAR: the frame capture cannot be written to '%s'\n", g_capture_path.c_str());
    // Cleared whether or not the write worked, so the capture is tried once.
    g_capture_path.clear();
}

// Runs after a present. Counting comes before the screenshot test, so the first present is number
// 1, as in the plan.
void OnPresent(gfx::Device* device) {
    if (device != g_PCRender.GetDevice()) return;
    WriteFrameStats(device, false);
    WriteFrameCapture(device);
    const uint64_t n = ++g_presents;
    // Scripted input counts its frames in the same pictures.
    plat::input::NotePicturePresented();
    // The exchange stands first so that a pending request is used up even when the plan names this
    // present too; the two together give one picture.
    if (g_screenshot_pending.exchange(false) || g_plan.at.count(n)) PCGraphics_TakeScreenshot();
}

}  // namespace

// ------------------------------------------------------------------ PCRender

PCRender::PCRender() {
    m_Params.format = gfx::FMT_A8R8G8B8;
}

int32_t PCRender::Create(void* window, DisplayRecord*) {
    const GameSettingsMgr::Words* w = Words();
    // The settings are copied, and the reference keeps that copy alive to the end of the function.
    // Without settings the built-in values are used.
    const GameSettingsVideo& video = w ? w->st_Video : GameSettingsVideo{800, 600, 32, 0, 0, {}, {}, 1, 1, 2, 1};
    // A width or height of zero or less becomes 1, which also keeps the cast to unsigned from
    // producing a huge size.
    m_Params.width = static_cast<uint32_t>(std::max(video.l_Width, 1));
    m_Params.height = static_cast<uint32_t>(std::max(video.l_Height, 1));
    ml_FullScreen = video.l_FullScreen ? 1 : 0;
    m_Params.windowed = !ml_FullScreen;
    m_Params.window = window;
    mh_Window = window;
    m_Params.interval = PresentInterval(ml_FullScreen != 0);
    ml_BitDepth = video.l_Depth;
    m_Params.format = ml_BitDepth == 16 ? gfx::FMT_R5G6B5 : gfx::FMT_A8R8G8B8;

    mp_System = gfx::CreateSystem();
    if (!mp_System) return gfx::E_FAIL;

    mul_BehaviourFlags = kBehaviourFlags | ((Capabilities() & GSM_CAP_PURE_DEVICE) ? kPureDevice : 0);
    gfx::Result r = gfx::E_FAIL;
    // The first adapter that accepts the parameters is used. If there is none at all, r still
    // holds the failure set above for the report.
    for (uint32_t adapter = 0; adapter < mp_System->GetAdapterCount(); ++adapter) {
        r = mp_System->CreateDevice(adapter, m_Params, &mp_Device);
        if (gfx::Succeeded(r)) {
            mul_Adapter = adapter;
            break;
        }
    }
    if (!mp_Device) {
        PCGraphics_ReportD3DError("PCRender::Create", "IDirect3D9::CreateDevice", r);
        mp_System->Release();
        mp_System = nullptr;
        return gfx::E_FAIL;
    }

    mp_Device->GetDeviceCaps(m_Caps);
    LogDeviceInformation();
    if (!CheckCapabilities()) {
        // Destroy drops both the device and the system object, so a failed Create leaves nothing
        // behind.
        Destroy();
        return gfx::E_FAIL;
    }
    // Fetched before any manager can bind other targets, so these are the device's own back buffer
    // and depth surface.
    KeepTargets();
    // The buffer manager takes its device once; the element ring is made on it.
    g_BufferMgr.SetDevice(mp_Device);
    mp_VertexBuffer = g_BufferMgr.GetDynVertexBuffer(kDynamicVertices, kDynamicStride, kDynamicFormat);
    PC_gst_InputManager.RecenterMenuPointer();
    SetGammaRamp(mf_Gamma);

    ReadScreenshotPlan();
    OpenFrameStats(mp_Device);
    ArmFrameCapture(mp_Device);
    // The plan is read and the files are opened before the observer is installed, so the first
    // present finds them ready.
    gfx::SetPresentObserver(OnPresent);
    mp_Device->BeginScene();
    // This talks to the device directly; the blend and render-state managers receive it later, in
    // Xbox_l_Init.
    SetDefaultStates();
    return 0;
}

void PCRender::LogDeviceInformation() {
    gfx::AdapterIdentifier id;
    mp_System->GetAdapterIdentifier(0, id);
    const char* dashes = "  --------------------------------------------------\n";
    PC_LogPrintf("Device successfully created\n");
    PC_LogPrintf("\n");
    PC_LogPrintf("  Device information\n");
    PC_LogPrintf("%s", dashes);
    PC_LogPrintf("  Device   : %s\n", id.description.c_str());
    // The 64-bit version packs four 16-bit parts, highest first: 0x0001000200030004 is logged as
    // 1.02.0003.0004.
    PC_LogPrintf("  Driver   : %s version %u.%02u.%04u.%04u\n", id.driver.c_str(),
                 static_cast<unsigned>((id.driver_version >> 48) & 0xFFFF),
                 static_cast<unsigned>((id.driver_version >> 32) & 0xFFFF),
                 static_cast<unsigned>((id.driver_version >> 16) & 0xFFFF),
                 static_cast<unsigned>(id.driver_version & 0xFFFF));
    PC_LogPrintf("  Vendor ID: 0x%x\n", id.vendor_id);
    PC_LogPrintf("  Device ID: 0x%x\n", id.device_id);
    PC_LogPrintf("\n");
    PC_LogPrintf("  Device capabilities\n");
    PC_LogPrintf("%s", dashes);
    PC_LogPrintf("  Current mode           : %ux%u [%s] (%s)\n", m_Params.width, m_Params.height,
                 PCGraphics_FormatName(m_Params.format), m_Params.windowed ? "windowed" : "fullscreen");
    PC_LogPrintf("  Max texture size       : %ux%u\n", m_Caps.max_texture_width, m_Caps.max_texture_height);
    PC_LogPrintf("  MaxSimultaneousTextures: %u\n", m_Caps.max_simultaneous_textures);
    PC_LogPrintf("  MaxTextureBlendStages  : %u\n", m_Caps.max_texture_blend_stages);
    PC_LogPrintf("  MaxPrimitiveCount      : %u\n", m_Caps.max_primitive_count);
    PC_LogPrintf("  MaxVertexIndex         : %u\n", m_Caps.max_vertex_index);
    PC_LogPrintf("  MaxStreams             : %u\n", m_Caps.max_streams);
    PC_LogPrintf("  MaxStreamStride        : %u\n", m_Caps.max_stream_stride);
    PC_LogPrintf("  VertexShaderVersion    : %u.%u\n", gfx::ShaderMajor(m_Caps.vertex_shader_version),
                 gfx::ShaderMinor(m_Caps.vertex_shader_version));
    PC_LogPrintf("  MaxVertexShaderConst   : %u\n", m_Caps.max_vertex_shader_const);
    PC_LogPrintf("  PixelShaderVersion     : %u.%u\n", gfx::ShaderMajor(m_Caps.pixel_shader_version),
                 gfx::ShaderMinor(m_Caps.pixel_shader_version));
    PC_LogPrintf("\n");
    PC_LogPrintf("  Texture formats\n");
    PC_LogPrintf("%s", dashes);
    static constexpr uint32_t kFormats[] = {gfx::FMT_A8R8G8B8, gfx::FMT_X8R8G8B8, gfx::FMT_R5G6B5,
                                            gfx::FMT_A1R5G5B5, gfx::FMT_X1R5G5B5, gfx::FMT_A4R4G4B4,
                                            gfx::FMT_P8,       gfx::FMT_DXT1,     gfx::FMT_DXT3,
                                            gfx::FMT_DXT5};
    for (uint32_t f : kFormats) {
        const bool ok = gfx::Succeeded(mp_System->CheckDeviceFormat(0, gfx::FMT_X8R8G8B8, 0, gfx::RTYPE_TEXTURE, f));
        PC_LogPrintf("  %-15s: %s\n", PCGraphics_FormatName(f), ok ? "Yes" : "No");
    }
    PC_LogPrintf("\n");
}

// Decides whether occlusion queries may be used and records it in the settings. It fails when no
// adapter from the list is found and adapter 0 cannot be identified either; lacking occlusion
// queries is not a failure.
bool PCRender::CheckCapabilities() {
    gfx::AdapterIdentifier id;
    bool found = false;
    for (uint32_t a = 0; a < mp_System->GetAdapterCount() && !found; ++a) {
        gfx::AdapterIdentifier candidate;
        if (gfx::Failed(mp_System->GetAdapterIdentifier(a, candidate))) continue;
        if (candidate.vendor_id == 0x1002 || candidate.vendor_id == 0x102B || candidate.vendor_id == 0x10DE) {
            id = candidate;
            found = true;
        }
    }
    if (!found && gfx::Failed(mp_System->GetAdapterIdentifier(0, id))) return false;

    gfx::Query* query = nullptr;
    // The query is made just to see whether the device supports the type, and is released at once.
    bool occlusion = gfx::Succeeded(mp_Device->CreateQuery(gfx::QUERYTYPE_OCCLUSION, &query));
    if (query) query->Release();
    const uint32_t dev = id.device_id;
    // Some device ids are refused even if the query could be made. For this vendor 0x24F is turned
    // down and 0x250 keeps the probe's answer.
    if (id.vendor_id == 0x10DE && dev < 0x250) occlusion = false;
    if (id.vendor_id == 0x1002 &&
        ((dev >= 0x5941 && dev <= 0x5964) || (dev >= 0x5148 && dev <= 0x516D) || (dev >= 0x4242 && dev <= 0x496F)))
        occlusion = false;
    if (GameSettingsMgr::Words* w = Words()) {
        // The bit is cleared before it is set again, so a check after a reset can also withdraw
        // it. The other capability bits are untouched.
        w->ul_Capabilities = (w->ul_Capabilities & ~GSM_CAP_OCCLUSION) | (occlusion ? static_cast<uint32_t>(GSM_CAP_OCCLUSION) : 0u);
    }
    return true;
}

// Both calls add a reference that PCRender holds. ReleaseTargets must give them back before a
// Reset, which fails while the back buffer is still referenced.
void PCRender::KeepTargets() {
    mp_Device->GetDepthStencilSurface(&mp_DepthSurface);
    mp_Device->GetBackBuffer(&mp_BackBuffer);
}

void PCRender::ReleaseTargets() {
    if (mp_BackBuffer) mp_BackBuffer->Release();
    if (mp_DepthSurface) mp_DepthSurface->Release();
    mp_BackBuffer = mp_DepthSurface = nullptr;
}

// Used after creation and after a reset, since a reset puts the device's states back to their
// defaults.
void PCRender::SetDefaultStates() {
    gfx::Device* d = mp_Device;
    d->SetRenderState(gfx::RS_LIGHTING, 0);
    d->SetRenderState(gfx::RS_DITHERENABLE, 1);
    d->SetRenderState(gfx::RS_ZFUNC, gfx::CMP_LESSEQUAL);
    d->SetRenderState(gfx::RS_SLOPESCALEDEPTHBIAS, FloatBits(0.0f));
    d->SetRenderState(gfx::RS_DEPTHBIAS, FloatBits(0.0f));
    d->SetRenderState(gfx::RS_FOGSTART, FloatBits(0.0f));
    d->SetRenderState(gfx::RS_FOGEND, FloatBits(1.0f));
    // Table fog is turned off when fog has to come from the vertex shader, so that it is not
    // computed in both places.
    d->SetRenderState(gfx::RS_FOGTABLEMODE,
                      (Capabilities() & GSM_CAP_FORCE_VS_FOG) ? gfx::FOG_NONE : gfx::FOG_LINEAR);
    d->SetRenderState(gfx::RS_CULLMODE, gfx::CULL_NONE);
    d->SetSamplerState(0, gfx::SAMP_MIPFILTER, gfx::TEXF_NONE);
    d->SetTextureStageState(0, gfx::TSS_COLOROP, gfx::TOP_MODULATE2X);
    d->SetTextureStageState(0, gfx::TSS_COLORARG1, gfx::TA_TEXTURE);
    d->SetTextureStageState(0, gfx::TSS_COLORARG2, gfx::TA_DIFFUSE);
    d->SetTextureStageState(0, gfx::TSS_ALPHAOP, gfx::TOP_MODULATE);
    d->SetTextureStageState(0, gfx::TSS_ALPHAARG1, gfx::TA_TEXTURE);
    d->SetTextureStageState(0, gfx::TSS_ALPHAARG2, gfx::TA_DIFFUSE);
    d->SetTextureStageState(1, gfx::TSS_COLOROP, gfx::TOP_DISABLE);
    const float constant16[4] = {0.0f, 1.0f, 0.5f, 2.0f};
    d->SetVertexShaderConstantF(16, constant16, 1);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Four registers from 12 on, so c12 to c15 hold the identity matrix, just below the constants
    // in c16.
    d->SetVertexShaderConstantF(12, identity, 4);
    // Must come before the viewport, because binding render target 0 resets the viewport to the
    // whole target.
    RestoreBackBuffer();
    gfx::Viewport vp{0, 0, m_Params.width, m_Params.height, 0.0f, 1.0f};
    // Remembered, so that a later SetViewport with null returns to the full screen.
    SetViewport(&vp, true);
    d->SetRenderState(gfx::RS_POINTSPRITEENABLE, 1);
    d->SetRenderState(gfx::RS_POINTSIZE_MIN, FloatBits(0.0f));
    d->SetRenderState(gfx::RS_POINTSIZE_MAX, FloatBits(100.0f));
}

// Direct3D refuses a Reset while resources of the default pool exist, so the first half releases
// them and the second half builds them again. The caller must begin the scene afterwards, and must
// test mp_Device first, as a failed capability check destroys it.
void PCRender::ResetDevice() {
    if (!mp_Device) return;
    ReleaseTargets();
    g_BufferMgr.OnDeviceLost();
    PCScreenMgr_OnDeviceLost();
    g_Stream.Release();
    g_VertexShaderMgr.Release();
    g_PixelShaderMgr.Release();
    PCSpecialPassMgr_ReleaseTarget();
    PCOverlayBatchMgr_Close();
    g_TextureMgr.ReleaseForReset();
    // Not rebuilt below: ClearTargets makes the quad again when it next needs it.
    if (mp_FillQuad) {
        mp_FillQuad->Release();
        mp_FillQuad = nullptr;
    }

    const gfx::Result r = mp_Device->Reset(m_Params);
    // The device is kept here but the managers stay released. If it still reports that it needs a
    // reset, CheckDeviceLost comes back for another try; the pointers nulled above make the
    // repeated release harmless.
    if (gfx::Failed(r)) {
        PCGraphics_ReportD3DError("PCRender::ResetDevice", "IDirect3DDevice9::Reset", r);
        return;
    }
    mp_Device->GetDeviceCaps(m_Caps);
    LogDeviceInformation();
    if (!CheckCapabilities()) {
        Destroy();
        return;
    }
    // From here the objects come back in an order like that of Xbox_l_Init. The surfaces are
    // fetched again because the old ones went with the reset, and SetDefaultStates needs them to
    // bind the back buffer.
    KeepTargets();
    g_Stream.Init(mp_Device);
    g_VertexShaderMgr.SetDevice(mp_Device);
    g_PixelShaderMgr.Create(mp_Device);
    g_TextureMgr.RestoreAfterReset();
    g_RenderStateMgr.SetDevice(mp_Device);
    PCSpecialPassMgr_SetDevice(mp_Device);
    PCOverlayBatchMgr_SetDevice(mp_Device);
    ShadowMgr_SetDevice(mp_Device);
    g_BufferMgr.OnDeviceReset();
    PCScreenMgr_OnDeviceReset();

    SetDefaultStates();
    // The ramp is sent again from the remembered value.
    SetGammaRamp(mf_Gamma);
    PC_gst_InputManager.RecenterMenuPointer();
    VIDEO_RequestDraw();
    PC_LogPrintf("\nDevice reset succeeded\n\n");
}

bool PCRender::CheckDeviceLost() {
    if (!mp_Device) return false;
    // This code means the device is ready to be reset. While it is lost but not yet ready, another
    // code comes back and the function returns false, so callers have to ask again later.
    if (mp_Device->TestCooperativeLevel() != gfx::D3DERR_DEVICENOTRESET) return false;
    ResetDevice();
    if (mp_Device) mp_Device->BeginScene();
    return true;
}

// Returns 0 when there is nothing to change and 1 once a reset has been attempted, even if that
// left no device.
int32_t PCRender::ApplyWindowStyle() {
    if (!mp_Device) return 0;
    const GameSettingsMgr::Words* w = Words();
    if (!w) return 0;
    const GameSettingsVideo& v = w->st_Video;
    const int32_t full_screen = v.l_FullScreen ? 1 : 0;
    const bool immediate = v.al_Option[GSM_OPT_IMMEDIATE] != 0;
    // Windowed mode uses the default interval, which matches neither case, so toggling the
    // immediate option in a window does not by itself cause a reset.
    const bool interval_changes = (m_Params.interval == gfx::PRESENT_INTERVAL_ONE && immediate) ||
                                  (m_Params.interval == gfx::PRESENT_INTERVAL_IMMEDIATE && !immediate);
    if (full_screen == ml_FullScreen && v.l_Depth == ml_BitDepth &&
        static_cast<uint32_t>(v.l_Width) == m_Params.width && static_cast<uint32_t>(v.l_Height) == m_Params.height &&
        !interval_changes)
        return 0;

    m_Params.width = static_cast<uint32_t>(std::max(v.l_Width, 1));
    m_Params.height = static_cast<uint32_t>(std::max(v.l_Height, 1));
    ml_FullScreen = full_screen;
    m_Params.windowed = !full_screen;
    m_Params.interval = PresentInterval(full_screen != 0);
    // Full screen is a borderless window over the top left corner, of the
    // mode's size; the display mode itself is never switched.
    plat::SetWindowStyle(static_cast<plat::WindowHandle>(mh_Window),
                         full_screen ? plat::WindowStyle::Popup : plat::WindowStyle::Caption, 0, 0,
                         static_cast<int32_t>(m_Params.width), static_cast<int32_t>(m_Params.height));
    ml_BitDepth = v.l_Depth;
    m_Params.format = ml_BitDepth == 16 ? gfx::FMT_R5G6B5 : gfx::FMT_A8R8G8B8;
    ResetDevice();
    // ResetDevice may have destroyed the device, and then there is no scene to begin.
    if (!mp_Device) return 1;
    gfx::Viewport vp{0, 0, m_Params.width, m_Params.height, 0.0f, 1.0f};
    SetViewport(&vp, true);
    mp_Device->BeginScene();
    return 1;
}

void PCRender::SetGammaRamp(float gamma) {
    // Without the capability the call has no effect at all: even the remembered value stays as it
    // was.
    if (!(Capabilities() & GSM_CAP_FULLSCREEN_GAMMA)) return;
    gamma = std::clamp(gamma, 0.0f, 1.0f);
    if (mp_Device) {
        // Gamma 0 gives a factor of 1, so entry 255 is 255 * 255 = 65025. Gamma 1 gives about
        // 1.649: entry 155 comes to about 65165, and from entry 156 on the value is capped at
        // 65535, so it still fits 16 bits.
        const double k = std::exp(static_cast<double>(gamma) / 2.0);
        gfx::GammaRamp ramp;
        for (int i = 0; i < 256; ++i) {
            const double v = std::min(static_cast<double>(i) * 255.0 * k, 65535.0);
            ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<uint16_t>(v);
        }
        mp_Device->SetGammaRamp(ramp);
    }
    // Stored even when there is no device yet, so that Create can apply it.
    mf_Gamma = gamma;
}

// Reads the front buffer, which holds the picture already presented, not the one being drawn.
void PCRender::SaveBackBufferToFile() {
    if (!mp_Device) return;
    gfx::Surface* surface = nullptr;
    gfx::Result r = mp_Device->CreateOffscreenPlainSurface(m_Params.width, m_Params.height, gfx::FMT_A8R8G8B8,
                                                           gfx::POOL_SCRATCH, &surface);
    if (gfx::Failed(r)) {
        PCGraphics_ReportD3DError("PCRender::SaveBackBufferToFile", "CreateOffscreenPlainSurface", r);
        return;
    }
    r = mp_Device->GetFrontBufferData(surface);
    if (gfx::Failed(r)) {
        PCGraphics_ReportD3DError("PCRender::SaveBackBufferToFile", "GetFrontBufferData", r);
    } else {
        const gfx::Rect client{0, 0, static_cast<int32_t>(m_Params.width), static_cast<int32_t>(m_Params.height)};
        // Takes the first free name from Screenshot0000.BMP to Screenshot0999.BMP, so existing
        // pictures are not overwritten. When all are taken, nothing is saved.
        for (uint32_t n = 0; n < kScreenshotLimit; ++n) {
            char name[512];
            std::snprintf(name, sizeof name, "%s\\Screenshot%04u.BMP", PC_GetCurrentDir(), n);
            const std::string path = plat::ResolvePath(name);
            if (plat::FileExists(path)) continue;
            mp_Device->SaveSurfaceToBmp(path.c_str(), surface, &client);
            break;
        }
    }
    // Reached on both the failed and the successful read, so the surface is freed either way.
    surface->Release();
}

void PCRender::RestoreBackBuffer() {
    if (!mp_Device) return;
    mp_Device->SetDepthStencilSurface(mp_DepthSurface);
    mp_Device->SetRenderTarget(0, mp_BackBuffer);
}

// A viewport passed without remember is temporary: the next call with null goes back to the
// remembered one.
void PCRender::SetViewport(const gfx::Viewport* viewport, bool remember) {
    if (!mp_Device) return;
    if (viewport) {
        if (remember) m_Viewport = *viewport;
        mp_Device->SetViewport(*viewport);
    } else {
        mp_Device->SetViewport(m_Viewport);
    }
}

// Flag 1 stands for colour, 4 for alpha and 2 for depth with stencil. Colour and alpha together go
// through the device's Clear; one without the other needs a drawn quad, because Clear writes all
// channels. Depth can be combined with either: flags 6 clear depth first and then fill the alpha.
void PCRender::ClearTargets(uint32_t flags, uint32_t colour, float z, uint32_t stencil) {
    if (!mp_Device) return;
    uint32_t clear = 0;
    if ((flags & 5) == 5) clear |= gfx::CLEAR_TARGET;
    if (flags & 2) clear |= gfx::CLEAR_ZBUFFER | gfx::CLEAR_STENCIL;
    if (clear) {
        // Engine colours hold red in the low byte.
        const uint32_t argb = (colour & 0xFF00FF00u) | ((colour & 0xFFu) << 16) | ((colour >> 16) & 0xFFu);
        mp_Device->Clear(0, nullptr, clear, argb, z, stencil);
    }
    // With both bits or neither there is no channel left to fill separately.
    const bool colour_only = (flags & 5) == 1, alpha_only = (flags & 5) == 4;
    if (!colour_only && !alpha_only) return;
    float constant[4];
    if (colour_only) {
        g_BlendState.Set(0, 0, -1);
        // The engine colour is split from the low byte up, red first, without the swap above:
        // 0x112233 gives red 0x33, or 51 / 255 = 0.2.
        constant[0] = static_cast<float>(colour & 0xFF) / 255.0f;
        constant[1] = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
        constant[2] = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
        constant[3] = 0.0f;
    } else {
        g_BlendState.Set(0x60, 0, -1);
        constant[0] = 0.0f;
        constant[1] = 1.0f;
        constant[2] = 0.0f;
        // An alpha byte of 0x80 becomes 128 / 255, about 0.502. The glow queue passes colour 0 and
        // so fills with 0.
        constant[3] = static_cast<float>(colour >> 24) / 255.0f;
    }
    // No culling: with the default draw flags the blend stage culls clockwise
    // faces, which the fill's strip is, and nothing would be drawn.
    g_BlendState.Apply(BLS_DRAW_NO_CULL);
    // Must be loaded before the draw, as the fill shader takes its whole output from this
    // register.
    mp_Device->SetPixelShaderConstantF(7, constant, 1);
    g_PixelShaderMgr.Set(kFillPixelShader);
    // Four pre-transformed corners (x, y, z, 1/w), drawn as a strip.
    if (!mp_FillQuad &&
        gfx::Failed(mp_Device->CreateVertexBuffer(4 * 16, gfx::USAGE_WRITEONLY | gfx::USAGE_DYNAMIC, gfx::FVF_XYZRHW,
                                                  gfx::POOL_DEFAULT, &mp_FillQuad)))
        mp_FillQuad = nullptr;
    // If the buffer could not be made the fill is left out, and the next call tries to create it
    // again.
    if (mp_FillQuad) {
        // The corners are written on each fill because the screen size can change. They are
        // already in pixels, so no vertex transform is applied to them.
        const float w = static_cast<float>(m_Params.width), h = static_cast<float>(m_Params.height);
        const float corners[4][4] = {{0, 0, 0, 1}, {w, 0, 0, 1}, {0, h, 0, 1}, {w, h, 0, 1}};
        void* p = nullptr;
        if (gfx::Succeeded(mp_FillQuad->Lock(0, 0, &p, gfx::LOCK_DISCARD))) {
            std::memcpy(p, corners, sizeof corners);
            mp_FillQuad->Unlock();
            mp_Device->SetFVF(gfx::FVF_XYZRHW);
            // Bound straight on the device without going through g_Stream, so code drawing through
            // that object has to set its stream again, as RenderMask does.
            mp_Device->SetStreamSource(0, mp_FillQuad, 0, 16);
            mp_Device->DrawPrimitive(gfx::PT_TRIANGLESTRIP, 0, 2);
            // Unbound so that the device holds no reference to the quad after the draw.
            mp_Device->SetStreamSource(0, nullptr, 0, 0);
        }
    }
    // Puts the fixed-function set-up back, so later draws do not inherit the constant-colour
    // shader.
    g_PixelShaderMgr.Set(0);
}

// Each pointer is tested and then nulled, so a second call, such as Xbox_l_Close after a failed
// reset, does nothing more.
void PCRender::Destroy() {
    if (mp_Device) mp_Device->EndScene();
    if (mp_FillQuad) mp_FillQuad->Release();
    mp_FillQuad = nullptr;
    ReleaseTargets();
    if (mp_Device) {
        // The observer goes first so it cannot run on a dying device. The last statistics are then
        // taken while the device still exists.
        gfx::SetPresentObserver(nullptr);
        WriteFrameStats(mp_Device, true);
        mp_Device->Release();
    }
    mp_Device = nullptr;
    if (mp_System) mp_System->Release();
    mp_System = nullptr;
    // Just forgotten here: the buffer came from g_BufferMgr, which Xbox_l_Close closes before
    // calling Destroy.
    mp_VertexBuffer = nullptr;
}

// ------------------------------------------------------------------ driver slots

int32_t Xbox_l_Init(void* window, DisplayRecord* display) {
    // Set before the device is made, so it holds the new display even if creation fails.
    CurrentDisplay = display;
    const int32_t status = g_PCRender.Create(window, display);
    // On failure the managers are left without a device, and the error code goes back to the
    // caller.
    if (status != 0) return status;
    gfx::Device* device = g_PCRender.GetDevice();
    g_Stream.Init(device);
    PCScreenMgr_Init(device, display);
    g_BlendState.SetDevice(device);
    g_VertexShaderMgr.SetDevice(device);
    g_TextureMgr.Init(device, kTextureCount, kPaletteCount);
    g_PixelShaderMgr.Create(device);
    g_RenderStateMgr.SetDevice(device);
    g_BufferMgr.SetDevice(device);
    PCSpecialPassMgr_SetDevice(device);
    PCOverlayBatchMgr_SetDevice(device);
    PCGlowQueue_SetDevice(device);
    ShadowMgr_SetDevice(device);
    // Leaves the back buffer bound with the remembered full-screen viewport, whatever the set-up
    // calls above have selected.
    g_PCRender.RestoreBackBuffer();
    g_PCRender.SetViewport(nullptr, false);
    return status;
}

int32_t Xbox_l_Close(DisplayRecord*) {
    // The last picture before the game quits, when the harness asks for it.
    if (g_plan.at_end && g_presents.load() > 0) PCGraphics_TakeScreenshot();
    // The managers' objects were made on the device, so they are released before Destroy gives it
    // up. The closing screenshot comes earlier still, while everything is intact.
    PCScreenMgr_Close();
    g_Stream.Release();
    g_BufferMgr.Close();
    g_TextureMgr.Close();
    g_PixelShaderMgr.Release();
    g_VertexShaderMgr.Release();
    PCSpecialPassMgr_ReleaseTarget();
    PCOverlayBatchMgr_Close();
    g_PCRender.Destroy();
    return 0;
}

// ------------------------------------------------------------------ entries

bool PCRender_HasDevice() { return g_PCRender.GetDevice() != nullptr; }
uint32_t PCRender_GetBackBufferFormat() { return g_PCRender.GetBackBufferFormat(); }
void PCRender_SetGammaRamp(float gamma) { g_PCRender.SetGammaRamp(gamma); }
int PCRender_ApplyWindowStyle() { return g_PCRender.ApplyWindowStyle(); }
bool PCRender_CheckDeviceLost() { return g_PCRender.CheckDeviceLost(); }
void PCRender_SetViewport(const gfx::Viewport* viewport, bool remember) { g_PCRender.SetViewport(viewport, remember); }
void PCRender_RestoreBackBuffer() { g_PCRender.RestoreBackBuffer(); }

// Can be called from a thread that does not hold the device's context. The request is then left in
// the atomic flag, which OnPresent picks up after the next present; the holder's thread saves the
// picture at once.
void PCGraphics_TakeScreenshot() {
    gfx::Device* device = g_PCRender.GetDevice();
    if (!device) return;
    if (!device->HoldsContext()) {
        // The holder takes it after its next present.
        g_screenshot_pending = true;
        return;
    }
    g_PCRender.SaveBackBufferToFile();
}

uint32_t PCGraphics_GetScreenWidth() { return g_PCRender.GetWidth(); }
uint32_t PCGraphics_GetScreenHeight() { return g_PCRender.GetHeight(); }
