/*
 * Fills a hardware description with common values and stores it as profile strings, one call for
 * each key. Typical gives both formats named in adapterFormats a depth section of their own, and
 * WriteHardwareIni writes VIDEO, those sections and CAPS in turn, taking the mode list from
 * ResolutionsText.
 */
#include "HardwareIniWriter.h"

#include "Platform/Kernel/ProfileStrings.h"

namespace qartools {

HardwareDesc HardwareDesc::Typical() {
    HardwareDesc d;
    d.resolutions = {{800, 600, 16}, {800, 600, 32}, {1024, 768, 16}, {1024, 768, 32}};
    d.adapterFormats = "D3DFMT_R5G6B5,D3DFMT_X8R8G8B8";
    for (const char* section : {"D3DFMT_R5G6B5", "D3DFMT_X8R8G8B8"}) {
        d.depthSections[section] = {"D3DFMT_A8R8G8B8,D3DFMT_R5G6B5,D3DFMT_DXT1,D3DFMT_DXT5",
                                    "D3DFMT_A8R8G8B8,D3DFMT_R5G6B5", "D3DFMT_D16,D3DFMT_D24S8"};
    }
    d.caps = {{"PixelFog", "1"}, {"AllowDisableVSync", "1"}, {"MaxVertexShaderConst", "256"}};
    return d;
}

std::string ResolutionsText(const std::vector<std::array<uint32_t, 3>>& modes) {
    std::string text;
    for (const auto& m : modes) {
        for (uint32_t v : m) {
            // One flat list without a mark between modes, so the comma goes before every number
            // but the first: two modes give 800,600,16,1024,768,32.
            if (!text.empty()) text += ",";
            text += std::to_string(v);
        }
    }
    return text;
}

bool WriteHardwareIni(const std::string& path, const HardwareDesc& desc) {
    bool ok = plat::WriteProfileString(path, "VIDEO", "Resolutions",
                                       ResolutionsText(desc.resolutions).c_str());
    // After a first failure the remaining keys are skipped; nothing here takes back those already
    // written.
    ok = ok && plat::WriteProfileString(path, "VIDEO", "AdapterFormats", desc.adapterFormats.c_str());
    for (const auto& [section, s] : desc.depthSections) {
        ok = ok && plat::WriteProfileString(path, section, "TextureFormats", s.textureFormats.c_str());
        ok = ok && plat::WriteProfileString(path, section, "RenderTargets", s.renderTargets.c_str());
        ok = ok && plat::WriteProfileString(path, section, "BufferDepths", s.bufferDepths.c_str());
    }
    for (const auto& [key, value] : desc.caps) {
        ok = ok && plat::WriteProfileString(path, "CAPS", key.c_str(), value.c_str());
    }
    return ok;
}

}  // namespace qartools
