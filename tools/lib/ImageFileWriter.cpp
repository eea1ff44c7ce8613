/*
 * Encodes ARGB pixels as TGA and BMP images and wraps finished texture levels in a DDS header.
 * Each header starts as a zeroed block that is filled at fixed offsets, so fields left out stay 0,
 * and the pixel data is appended behind it. The pixel lists for TGA and BMP run row by row from
 * the top and must hold width * height entries, which is not checked.
 */
#include "ImageFileWriter.h"

#include <cstring>

namespace qartools {

namespace {

void Put16(Bytes& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(Bytes& out, size_t at, uint32_t v) {
    Put16(out, at, v & 0xFFFF);
    Put16(out, at + 2, v >> 16);
}
// Low byte first gives the order blue, green, red, alpha; alpha goes out just for 4-byte pixels.
void AppendPixel(Bytes& out, uint32_t argb, uint32_t bytes) {
    out.push_back(static_cast<uint8_t>(argb));
    out.push_back(static_cast<uint8_t>(argb >> 8));
    out.push_back(static_cast<uint8_t>(argb >> 16));
    if (bytes == 4) out.push_back(static_cast<uint8_t>(argb >> 24));
}

}  // namespace

Bytes BuildTga(uint32_t width, uint32_t height, const std::vector<uint32_t>& pixels, const TgaOptions& options) {
    Bytes out(18, 0);
    out[0] = options.idLength;
    out[2] = options.runLength ? 10 : 2;
    Put16(out, 12, width);
    Put16(out, 14, height);
    out[16] = static_cast<uint8_t>(options.depth);
    // Bit 0x20 marks the top row as first; the low bits give the alpha depth, 8 for 32-bit pixels.
    out[17] = static_cast<uint8_t>((options.topLeft ? 0x20 : 0) | (options.depth == 32 ? 8 : 0));
    for (uint32_t i = 0; i < options.idLength; ++i) out.push_back(static_cast<uint8_t>('a' + i % 26));

    // Pixels in file order.
    std::vector<uint32_t> order;
    order.reserve(pixels.size());
    for (uint32_t row = 0; row < height; ++row) {
        uint32_t y = options.topLeft ? row : height - 1 - row;
        for (uint32_t x = 0; x < width; ++x) order.push_back(pixels[size_t{y} * width + x]);
    }
    const uint32_t bytes = options.depth / 8;
    if (!options.runLength) {
        for (uint32_t p : order) AppendPixel(out, p, bytes);
        return out;
    }
    // Runs of two or more equal pixels become run packets, the rest raw
    // packets; packets may cross rows, as real files' do.
    size_t i = 0;
    while (i < order.size()) {
        size_t run = 1;
        while (i + run < order.size() && run < 128 && order[i + run] == order[i]) ++run;
        if (run >= 2) {
            // The low seven bits hold the length minus one, so the limit of 128 pixels gives 0xFF.
            out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
            AppendPixel(out, order[i], bytes);
            i += run;
            continue;
        }
        size_t raw = 1;
        // Stops before a pixel that equals its successor, leaving that pair for a run packet: A B
        // B becomes a raw packet of one and a run of two.
        while (i + raw < order.size() && raw < 128 &&
               !(i + raw + 1 < order.size() && order[i + raw] == order[i + raw + 1])) {
            ++raw;
        }
        out.push_back(static_cast<uint8_t>(raw - 1));
        for (size_t k = 0; k < raw; ++k) AppendPixel(out, order[i + k], bytes);
        i += raw;
    }
    return out;
}

Bytes BuildDds(uint32_t format, uint32_t width, uint32_t height, const std::vector<Bytes>& levels) {
    Bytes out(128, 0);
    std::memcpy(out.data(), "DDS ", 4);
    Put32(out, 4, 124);
    // 21 and 22 are written as 32-bit pixels with colour masks; any other value goes into the
    // four-character-code field.
    const bool compressed = format != 21 && format != 22;
    uint32_t flags = 0x1 | 0x2 | 0x4 | 0x1000 | (compressed ? 0x80000 : 0x8);
    if (levels.size() > 1) flags |= 0x20000;
    Put32(out, 8, flags);
    Put32(out, 12, height);
    Put32(out, 16, width);
    // Compressed images state the byte size of the first level, others the row pitch, matching the
    // 0x80000 or 0x8 flag above.
    Put32(out, 20, levels.empty() ? 0 : static_cast<uint32_t>(compressed ? levels[0].size() : width * 4));
    Put32(out, 28, levels.size() > 1 ? static_cast<uint32_t>(levels.size()) : 0);
    Put32(out, 76, 32);
    if (compressed) {
        Put32(out, 80, 0x4);
        Put32(out, 84, format);
    } else {
        Put32(out, 80, 0x40 | (format == 21 ? 0x1 : 0));
        Put32(out, 88, 32);
        Put32(out, 92, 0x00FF0000);
        Put32(out, 96, 0x0000FF00);
        Put32(out, 100, 0x000000FF);
        Put32(out, 104, format == 21 ? 0xFF000000 : 0);
    }
    Put32(out, 108, 0x1000 | (levels.size() > 1 ? 0x400008 : 0));
    for (const Bytes& level : levels) out.insert(out.end(), level.begin(), level.end());
    return out;
}

Bytes BuildBmp(uint32_t width, uint32_t height, uint32_t bits, bool topDown, const std::vector<uint32_t>& pixels) {
    const uint32_t bytes = bits / 8;
    // BMP rows end on a 4-byte boundary: 3 pixels of 24 bits are 9 bytes and take 12.
    const uint32_t stride = (width * bytes + 3) & ~3u;
    Bytes out(54, 0);
    out[0] = 'B';
    out[1] = 'M';
    Put32(out, 2, 54 + stride * height);
    Put32(out, 10, 54);
    Put32(out, 14, 40);
    Put32(out, 18, width);
    // A negative height marks rows stored top first.
    Put32(out, 22, topDown ? static_cast<uint32_t>(-static_cast<int32_t>(height)) : height);
    Put16(out, 26, 1);
    Put16(out, 28, bits);
    Put32(out, 34, stride * height);
    for (uint32_t row = 0; row < height; ++row) {
        uint32_t y = topDown ? row : height - 1 - row;
        size_t start = out.size();
        for (uint32_t x = 0; x < width; ++x) AppendPixel(out, pixels[size_t{y} * width + x], bytes);
        out.resize(start + stride, 0);
    }
    return out;
}

Bytes PixelsAsBgra(const std::vector<uint32_t>& pixels) {
    Bytes out;
    out.reserve(pixels.size() * 4);
    for (uint32_t p : pixels) AppendPixel(out, p, 4);
    return out;
}

}  // namespace qartools
