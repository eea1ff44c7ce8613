#pragma once
// Writer of Hardware.INI, the hardware description the game reads at start:
// the display modes and adapter formats, the formats of each colour depth and
// the capability keys.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace qartools {

struct HardwareDesc {
    // width, height, depth
    std::vector<std::array<uint32_t, 3>> resolutions;
    std::string adapterFormats;
    // Per depth section (D3DFMT_R5G6B5, D3DFMT_X8R8G8B8): its key texts.
    struct DepthSection {
        std::string textureFormats;
        std::string renderTargets;
        std::string bufferDepths;
    };
    std::map<std::string, DepthSection> depthSections;
    // [CAPS] keys and their values.
    std::map<std::string, std::string> caps;

    // A description with the usual 16- and 32-bit modes and formats.
    static HardwareDesc Typical();
};

// Writes the description through the profile-string writer (so the file is
// what the game's own INI functions produce).
bool WriteHardwareIni(const std::string& path, const HardwareDesc& desc);

// The Resolutions text: "w,h,d,w,h,d,...".
std::string ResolutionsText(const std::vector<std::array<uint32_t, 3>>& modes);

}  // namespace qartools
