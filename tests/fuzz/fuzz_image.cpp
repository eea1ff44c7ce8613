// Arbitrary bytes as an image file in memory (TGA, DDS or BMP): the reader
// must refuse what does not hold, and what it takes must be as large as its
// levels say; the mip filter and the BMP writer then run on it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "Platform/Graphics/Image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    gfx::Image image;
    std::string error;
    if (!gfx::ReadImageFile(std::span<const uint8_t>(data, size), image, error)) {
        if (error.empty() || !image.levels.empty()) std::abort();
        return 0;
    }
    for (const gfx::ImageLevel& level : image.levels) {
        if (level.bytes.size() != gfx::ImageLevelSize(image.format, level.width, level.height)) std::abort();
    }
    const gfx::ImageLevel& top = image.levels[0];
    std::vector<uint8_t> bmp;
    if (image.format == gfx::FMT_A8R8G8B8 || image.format == gfx::FMT_X8R8G8B8) {
        if (!gfx::EncodeBmp(top.bytes.data(), top.pitch, image.format, top.width, top.height, bmp)) std::abort();
        gfx::Image again;
        if (!gfx::ReadImageFile(bmp, again, error) || again.Width() != top.width || again.Height() != top.height) {
            std::abort();
        }
    }
    gfx::BuildMipChain(image, 0);
    return 0;
}
