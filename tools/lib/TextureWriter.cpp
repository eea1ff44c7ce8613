#include "TextureWriter.h"

#include <algorithm>
#include <cstring>

namespace texturetools {

namespace {

void Put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}

void Put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutFloat(Bytes& b, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32(b, v);
}

}  // namespace

Bytes BuildTrailer(const Trailer& t) {
    Bytes b;
    if (t.marks) {
        Put32(b, t.word0);
        Put16(b, t.flags);
        b.push_back(t.type);
        b.push_back(t.format);
    } else {
        Put32(b, (t.word0 & 0x0FFF0000u) | t.flags | (uint32_t{t.type} << 28));
        Put32(b, t.word3);
    }
    Put16(b, t.width);
    Put16(b, t.height);
    Put32(b, t.marks ? t.word3 : 0);
    Put32(b, t.word4);
    if (t.marks) {
        Put32(b, 0xCAD01234u);
        Put32(b, 0x00FF00FFu);
        Put32(b, 0xC0DEC0DEu);
    } else {
        for (uint32_t w : t.unmarked) Put32(b, w);
    }
    return b;
}

Bytes BuildTextureFile(const Trailer& t, const Bytes& body) {
    Bytes b = body;
    Bytes trailer = BuildTrailer(t);
    b.insert(b.end(), trailer.begin(), trailer.end());
    return b;
}

Bytes BuildTextureStreamFile(uint32_t key, const Trailer& t, const Bytes& body) {
    Bytes b;
    Put32(b, key);
    Bytes trailer = BuildTrailer(t);
    b.insert(b.end(), trailer.begin(), trailer.end());
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

Bytes EncodeTgaRle(const Bytes& pixels, uint32_t pixel_bytes) {
    Bytes out;
    const size_t n = pixels.size() / pixel_bytes;
    auto same = [&](size_t a, size_t b) {
        return std::memcmp(&pixels[a * pixel_bytes], &pixels[b * pixel_bytes], pixel_bytes) == 0;
    };
    size_t i = 0;
    while (i < n) {
        size_t run = 1;
        while (i + run < n && run < 128 && same(i, i + run)) ++run;
        if (run >= 2) {
            out.push_back(static_cast<uint8_t>(0x80 | (run - 1)));
            out.insert(out.end(), pixels.begin() + static_cast<long>(i * pixel_bytes),
                       pixels.begin() + static_cast<long>((i + 1) * pixel_bytes));
            i += run;
            continue;
        }
        size_t raw = 1;
        while (i + raw < n && raw < 128 && !(i + raw + 1 < n && same(i + raw, i + raw + 1))) ++raw;
        out.push_back(static_cast<uint8_t>(raw - 1));
        out.insert(out.end(), pixels.begin() + static_cast<long>(i * pixel_bytes),
                   pixels.begin() + static_cast<long>((i + raw) * pixel_bytes));
        i += raw;
    }
    return out;
}

Bytes BuildTga(uint16_t width, uint16_t height, uint8_t depth, const Bytes& pixels, bool rle, const Bytes& color_map,
               uint8_t map_entry_bits) {
    // The colour map is laid in with the header: GCC 12 at -O3 takes an insert
    // after a fixed 18-byte start for a write past it.
    Bytes b(18 + color_map.size(), 0);
    if (!color_map.empty()) std::memcpy(b.data() + 18, color_map.data(), color_map.size());
    const bool mapped = depth == 8;
    b[1] = mapped ? 1 : 0;
    b[2] = static_cast<uint8_t>((mapped ? 1 : 2) + (rle ? 8 : 0));
    const uint32_t entry = map_entry_bits ? map_entry_bits : 24;
    const uint16_t map_length = static_cast<uint16_t>(entry ? color_map.size() * 8 / entry : 0);
    b[5] = static_cast<uint8_t>(map_length);
    b[6] = static_cast<uint8_t>(map_length >> 8);
    b[7] = color_map.empty() ? 0 : static_cast<uint8_t>(entry);
    b[12] = static_cast<uint8_t>(width);
    b[13] = static_cast<uint8_t>(width >> 8);
    b[14] = static_cast<uint8_t>(height);
    b[15] = static_cast<uint8_t>(height >> 8);
    b[16] = depth;
    if (rle) {
        Bytes packed = EncodeTgaRle(pixels, std::max<uint32_t>(1, depth / 8));
        b.insert(b.end(), packed.begin(), packed.end());
    } else {
        b.insert(b.end(), pixels.begin(), pixels.end());
    }
    return b;
}

Bytes BuildBmp(uint16_t width, uint16_t height, uint8_t depth, const Bytes& pixels) {
    // Rows are stored padded to whole 32-bit words.
    const size_t row = size_t{width} * depth / 8;
    const size_t stride = (size_t{width} * depth + 31) / 32 * 4;
    Bytes rows;
    for (size_t y = 0; y < height; ++y) {
        const size_t at = y * row;
        if (at < pixels.size())
            rows.insert(rows.end(), pixels.begin() + static_cast<long>(at),
                        pixels.begin() + static_cast<long>(std::min(pixels.size(), at + row)));
        rows.resize((y + 1) * stride, 0);
    }
    Bytes b;
    b.push_back('B');
    b.push_back('M');
    Put32(b, static_cast<uint32_t>(54 + rows.size()));
    Put32(b, 0);
    Put32(b, 54);
    Put32(b, 40);
    Put32(b, width);
    Put32(b, height);
    Put16(b, 1);
    Put16(b, depth);
    Put32(b, 0);
    Put32(b, static_cast<uint32_t>(rows.size()));
    Put32(b, 2835);
    Put32(b, 2835);
    Put32(b, 0);
    Put32(b, 0);
    b.insert(b.end(), rows.begin(), rows.end());
    return b;
}

Bytes BuildDescription(const Description& d) {
    Bytes b;
    Put32(b, d.word0);
    Put32(b, d.word1);
    Put32(b, d.base_key);
    Put16(b, d.word12);
    Put16(b, 0xFFFF);  // base index: set on loading
    for (int i = 0; i < 8; ++i) Put32(b, d.params[i]);
    Put32(b, 0);  // cached object
    for (int i = 8; i < 11; ++i) Put32(b, d.params[i]);
    return b;
}

Bytes BuildProcedural(uint16_t flags, uint16_t width, uint16_t height, uint16_t kind, const Bytes& data,
                      uint32_t header_length) {
    Bytes b;
    Put32(b, header_length);
    Put16(b, flags);
    Put16(b, width);
    Put16(b, height);
    Put16(b, kind);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

Bytes BuildPalettedRef(uint32_t raw_key, uint32_t palette_key, std::optional<uint32_t> true_color_key) {
    Bytes b;
    Put32(b, raw_key);
    Put32(b, palette_key);
    if (true_color_key) Put32(b, *true_color_key);
    return b;
}

Bytes BuildAnimated(uint16_t flags, const std::vector<Frame>& frames, bool stream) {
    Bytes b;
    Put32(b, 0);
    Put16(b, flags);
    b.push_back(static_cast<uint8_t>(frames.size()));
    if (!stream) b.push_back(0);
    for (const Frame& f : frames) {
        Put32(b, f.key);
        Put16(b, f.duration);
        if (!stream) Put16(b, 0);
    }
    return b;
}

Bytes BuildNative(uint32_t version, uint32_t format, uint32_t width, uint32_t height, uint32_t mips,
                  const Bytes& data, uint32_t palette_key) {
    Bytes b;
    Put32(b, version);
    if (version == 0) return b;
    Put32(b, format);
    Put32(b, width);
    Put32(b, height);
    Put32(b, mips);
    if (version >= 3) Put32(b, 0);
    if (format == 1 || format == 2) Put32(b, palette_key);
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

uint64_t NativeDataSize(uint32_t format, uint32_t width, uint32_t height, uint32_t mips) {
    auto chain = [&](double bytes_per_texel) {
        uint32_t w = width, h = height;
        uint32_t total = 0;
        for (uint32_t i = 0; i < mips; ++i) {
            if (w > 8) w /= 2;
            if (h > 8) h /= 2;
            total = static_cast<uint32_t>(total + static_cast<double>(w) * h * bytes_per_texel);
        }
        return uint64_t{total};
    };
    const uint64_t area = uint64_t{width} * height;
    switch (format) {
        case 0: return area * 4 + chain(4.0);
        case 1: case 3: case 4: case 10: return area + chain(1.0);
        case 2: case 8: case 9: case 11: return area / 2 + chain(0.5);
        case 5: case 12: return uint64_t{width / 4} * (height / 4) * 8 + chain(0.5);
        case 6: case 7: return uint64_t{width / 4} * (height / 4) * 16 + chain(1.0);
        default: return 0;
    }
}

Bytes SolidDxt1(uint32_t width, uint32_t height, uint32_t rgb) {
    const uint16_t c = static_cast<uint16_t>((((rgb >> 16) & 0xFF) >> 3) << 11 | (((rgb >> 8) & 0xFF) >> 2) << 5 |
                                             ((rgb & 0xFF) >> 3));
    Bytes b;
    for (uint32_t i = 0; i < (width / 4) * (height / 4); ++i) {
        Put16(b, c);
        Put16(b, c);
        Put32(b, 0);
    }
    return b;
}

Bytes BuildPalette(const std::vector<uint32_t>& colors, uint32_t length) {
    const uint32_t each = (length == 48 || length == 768) ? 3 : 4;
    Bytes b;
    for (uint32_t c : colors) {
        for (uint32_t i = 0; i < each; ++i) b.push_back(static_cast<uint8_t>(c >> (8 * i)));
    }
    b.resize(length, 0);
    return b;
}

Bytes BuildFontDesc(const std::vector<Glyph>& glyphs, bool end_word) {
    Bytes b = {'F', 'O', 'N', 'T', 'D', 'E', 'S', 'C'};
    Put32(b, 0);
    for (const Glyph& g : glyphs) {
        Put32(b, g.code);
        for (float c : g.c) PutFloat(b, c);
    }
    if (end_word) Put32(b, 0xFFFFFFFFu);
    return b;
}

std::vector<Glyph> GridGlyphs(uint32_t first, uint32_t count, uint32_t columns, uint32_t rows) {
    std::vector<Glyph> out;
    for (uint32_t i = 0; i < count && i < columns * rows; ++i) {
        const float u0 = static_cast<float>(i % columns) / static_cast<float>(columns);
        const float v0 = static_cast<float>(i / columns) / static_cast<float>(rows);
        out.push_back({first + i, {u0, v0, u0 + 1.0f / static_cast<float>(columns), v0 + 1.0f / static_cast<float>(rows)}});
    }
    return out;
}

namespace {

// Dot patterns of the printable ASCII characters 32 to 126: five columns
// each, bit 0 of a column the top row of seven.
constexpr uint8_t kFont5x7[95 * 5] = {
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x5f, 0x00, 0x00, 0x00, 0x07, 0x00, 0x07, 0x00, 0x14, 0x7f, 0x14, 0x7f, 0x14,
    0x24, 0x2a, 0x7f, 0x2a, 0x12, 0x23, 0x13, 0x08, 0x64, 0x62, 0x36, 0x49, 0x55, 0x22, 0x50, 0x00, 0x05, 0x03, 0x00, 0x00,
    0x00, 0x1c, 0x22, 0x41, 0x00, 0x00, 0x41, 0x22, 0x1c, 0x00, 0x14, 0x08, 0x3e, 0x08, 0x14, 0x08, 0x08, 0x3e, 0x08, 0x08,
    0x00, 0x50, 0x30, 0x00, 0x00, 0x08, 0x08, 0x08, 0x08, 0x08, 0x00, 0x60, 0x60, 0x00, 0x00, 0x20, 0x10, 0x08, 0x04, 0x02,
    0x3e, 0x51, 0x49, 0x45, 0x3e, 0x00, 0x42, 0x7f, 0x40, 0x00, 0x42, 0x61, 0x51, 0x49, 0x46, 0x21, 0x41, 0x45, 0x4b, 0x31,
    0x18, 0x14, 0x12, 0x7f, 0x10, 0x27, 0x45, 0x45, 0x45, 0x39, 0x3c, 0x4a, 0x49, 0x49, 0x30, 0x01, 0x71, 0x09, 0x05, 0x03,
    0x36, 0x49, 0x49, 0x49, 0x36, 0x06, 0x49, 0x49, 0x29, 0x1e, 0x00, 0x36, 0x36, 0x00, 0x00, 0x00, 0x56, 0x36, 0x00, 0x00,
    0x08, 0x14, 0x22, 0x41, 0x00, 0x14, 0x14, 0x14, 0x14, 0x14, 0x00, 0x41, 0x22, 0x14, 0x08, 0x02, 0x01, 0x51, 0x09, 0x06,
    0x32, 0x49, 0x79, 0x41, 0x3e, 0x7e, 0x11, 0x11, 0x11, 0x7e, 0x7f, 0x49, 0x49, 0x49, 0x36, 0x3e, 0x41, 0x41, 0x41, 0x22,
    0x7f, 0x41, 0x41, 0x22, 0x1c, 0x7f, 0x49, 0x49, 0x49, 0x41, 0x7f, 0x09, 0x09, 0x09, 0x01, 0x3e, 0x41, 0x49, 0x49, 0x7a,
    0x7f, 0x08, 0x08, 0x08, 0x7f, 0x00, 0x41, 0x7f, 0x41, 0x00, 0x20, 0x40, 0x41, 0x3f, 0x01, 0x7f, 0x08, 0x14, 0x22, 0x41,
    0x7f, 0x40, 0x40, 0x40, 0x40, 0x7f, 0x02, 0x0c, 0x02, 0x7f, 0x7f, 0x04, 0x08, 0x10, 0x7f, 0x3e, 0x41, 0x41, 0x41, 0x3e,
    0x7f, 0x09, 0x09, 0x09, 0x06, 0x3e, 0x41, 0x51, 0x21, 0x5e, 0x7f, 0x09, 0x19, 0x29, 0x46, 0x46, 0x49, 0x49, 0x49, 0x31,
    0x01, 0x01, 0x7f, 0x01, 0x01, 0x3f, 0x40, 0x40, 0x40, 0x3f, 0x1f, 0x20, 0x40, 0x20, 0x1f, 0x3f, 0x40, 0x38, 0x40, 0x3f,
    0x63, 0x14, 0x08, 0x14, 0x63, 0x07, 0x08, 0x70, 0x08, 0x07, 0x61, 0x51, 0x49, 0x45, 0x43, 0x00, 0x7f, 0x41, 0x41, 0x00,
    0x02, 0x04, 0x08, 0x10, 0x20, 0x00, 0x41, 0x41, 0x7f, 0x00, 0x04, 0x02, 0x01, 0x02, 0x04, 0x40, 0x40, 0x40, 0x40, 0x40,
    0x00, 0x01, 0x02, 0x04, 0x00, 0x20, 0x54, 0x54, 0x54, 0x78, 0x7f, 0x48, 0x44, 0x44, 0x38, 0x38, 0x44, 0x44, 0x44, 0x20,
    0x38, 0x44, 0x44, 0x48, 0x7f, 0x38, 0x54, 0x54, 0x54, 0x18, 0x08, 0x7e, 0x09, 0x01, 0x02, 0x0c, 0x52, 0x52, 0x52, 0x3e,
    0x7f, 0x08, 0x04, 0x04, 0x78, 0x00, 0x44, 0x7d, 0x40, 0x00, 0x20, 0x40, 0x44, 0x3d, 0x00, 0x7f, 0x10, 0x28, 0x44, 0x00,
    0x00, 0x41, 0x7f, 0x40, 0x00, 0x7c, 0x04, 0x18, 0x04, 0x78, 0x7c, 0x08, 0x04, 0x04, 0x78, 0x38, 0x44, 0x44, 0x44, 0x38,
    0x7c, 0x14, 0x14, 0x14, 0x08, 0x08, 0x14, 0x14, 0x18, 0x7c, 0x7c, 0x08, 0x04, 0x04, 0x08, 0x48, 0x54, 0x54, 0x54, 0x20,
    0x04, 0x3f, 0x44, 0x40, 0x20, 0x3c, 0x40, 0x40, 0x20, 0x7c, 0x1c, 0x20, 0x40, 0x20, 0x1c, 0x3c, 0x40, 0x30, 0x40, 0x3c,
    0x44, 0x28, 0x10, 0x28, 0x44, 0x0c, 0x50, 0x50, 0x50, 0x3c, 0x44, 0x64, 0x54, 0x4c, 0x44, 0x00, 0x08, 0x36, 0x41, 0x00,
    0x00, 0x00, 0x7f, 0x00, 0x00, 0x00, 0x41, 0x36, 0x08, 0x00, 0x10, 0x08, 0x08, 0x10, 0x08,
};
constexpr uint32_t kDotColumns = 5;
constexpr uint32_t kDotRows = 7;

}  // namespace

Bytes GridFont(uint32_t width, uint32_t height, uint32_t columns, uint32_t rows, uint32_t first, uint32_t count,
               uint32_t color) {
    Bytes out(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < out.size(); i += 4) {
        for (int b = 0; b < 3; ++b) out[i + b] = static_cast<uint8_t>(color >> (8 * b));
    }
    if (columns == 0 || rows == 0 || width % columns || height % rows) return out;
    const uint32_t cw = width / columns, ch = height / rows;
    // At least a dot of space between neighbouring glyphs.
    const uint32_t scale = std::min(cw / (kDotColumns + 1), ch / (kDotRows + 1));
    if (scale == 0) return out;
    const uint32_t left = (cw - kDotColumns * scale) / 2, top = (ch - kDotRows * scale) / 2;
    for (uint32_t i = 0; i < count && i < columns * rows; ++i) {
        const uint32_t code = first + i;
        if (code < 32 || code > 126) continue;
        const uint8_t* dots = &kFont5x7[(code - 32) * kDotColumns];
        const uint32_t x0 = (i % columns) * cw + left, y0 = (i / columns) * ch + top;
        // The text code takes a glyph's first v as its bottom: a letter
        // stands with its foot at the low-v side of its cell.
        for (uint32_t y = 0; y < kDotRows * scale; ++y) {
            const uint32_t dot_row = (kDotRows * scale - 1 - y) / scale;
            for (uint32_t x = 0; x < kDotColumns * scale; ++x) {
                if (!(dots[x / scale] >> dot_row & 1)) continue;
                out[((static_cast<size_t>(y0) + y) * width + x0 + x) * 4 + 3] = 0xFF;
            }
        }
    }
    return out;
}

Bytes Checker(uint32_t width, uint32_t height, uint32_t depth, uint32_t a, uint32_t b, uint32_t cell) {
    if (cell == 0) cell = 1;
    Bytes out;
    if (depth == 4) {
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x + 1 < width + 1; x += 2) {
                auto nib = [&](uint32_t px) { return (((px / cell) + (y / cell)) % 2 ? b : a) & 0x0F; };
                out.push_back(static_cast<uint8_t>(nib(x) << 4 | (x + 1 < width ? nib(x + 1) : 0)));
            }
        }
        return out;
    }
    const uint32_t n = depth / 8;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t c = ((x / cell) + (y / cell)) % 2 ? b : a;
            for (uint32_t i = 0; i < n; ++i) out.push_back(static_cast<uint8_t>(c >> (8 * i)));
        }
    }
    return out;
}

}  // namespace texturetools
