/*
 * Reads TGA, DDS and BMP files into an Image, writes BMP files, and builds mip levels.
 * ReadImageFile picks a reader from the first bytes; each reader checks the header against the
 * real file size before it allocates pixels, then stores rows top first. ImageLevelPitch and
 * ImageLevelSize define the tightly packed level layout that the readers and the mip builder
 * share. BuildMipChain makes each level from the one above with BoxFilterLevel, which works only
 * on formats that LayoutOf describes.
 */
#include "Platform/Graphics/Image.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace gfx {

namespace {

// Larger than any texture the device creates: a header asking for more is
// damaged, and refusing it early keeps a tiny file from claiming gigabytes.
constexpr uint32_t kMaxSide = 16384;

// A run-length packet takes at least two bytes and gives at most 128 pixels.
constexpr uint64_t kMaxRlePixelsPerByte = 64;

constexpr size_t kTgaHeaderSize = 18;
constexpr size_t kDdsHeaderSize = 128;  // magic + the 124-byte surface description
constexpr size_t kBmpFileHeaderSize = 14;
constexpr size_t kBmpInfoHeaderSize = 40;

// DDS header flags and pixel-format flags.
constexpr uint32_t kDdsdHeight = 0x2;
constexpr uint32_t kDdsdWidth = 0x4;
constexpr uint32_t kDdsdDepth = 0x800000;
constexpr uint32_t kDdsdMipMapCount = 0x20000;
constexpr uint32_t kDdsCaps2Cubemap = 0x200;
constexpr uint32_t kDdsCaps2Volume = 0x200000;
constexpr uint32_t kDdpfAlphaPixels = 0x1;
constexpr uint32_t kDdpfFourCC = 0x4;
constexpr uint32_t kDdpfRgb = 0x40;

// Little-endian access to the file's bytes. The accessors check nothing, so a caller must first
// compare Size or ask Holds. Holds subtracts only once it knows that the offset is within the
// file, so a huge offset or count cannot wrap round and pass. The bytes are only viewed and must
// outlive the reader.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    size_t Size() const { return bytes_.size(); }
    uint8_t U8(size_t at) const { return bytes_[at]; }
    uint16_t U16(size_t at) const { return static_cast<uint16_t>(bytes_[at] | bytes_[at + 1] << 8); }
    uint32_t U32(size_t at) const {
        return uint32_t{bytes_[at]} | uint32_t{bytes_[at + 1]} << 8 | uint32_t{bytes_[at + 2]} << 16 |
               uint32_t{bytes_[at + 3]} << 24;
    }
    const uint8_t* At(size_t at) const { return bytes_.data() + at; }
    // True when `count` bytes from `at` lie inside the file.
    bool Holds(uint64_t at, uint64_t count) const { return at <= bytes_.size() && count <= bytes_.size() - at; }

private:
    std::span<const uint8_t> bytes_;
};

// Returns false so that a reader can report and leave in one statement. Messages are cut at 255
// characters, and the attribute lets the compiler check the arguments against the format.
bool Fail(std::string& error, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool Fail(std::string& error, const char* format, ...) {
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    error = text;
    return false;
}

// Past this check both sides are 1 to 16384, so a 4-byte-per-pixel image takes at most 1 GiB and
// later size sums cannot overflow 64 bits.
bool CheckSides(const char* kind, uint64_t width, uint64_t height, std::string& error) {
    if (width == 0 || height == 0) return Fail(error, "%s: image of size %llux%llu", kind,
                                              static_cast<unsigned long long>(width),
                                              static_cast<unsigned long long>(height));
    if (width > kMaxSide || height > kMaxSide) {
        return Fail(error, "%s: image of size %llux%llu is larger than %u", kind,
                    static_cast<unsigned long long>(width), static_cast<unsigned long long>(height),
                    kMaxSide);
    }
    return true;
}

// Pitch and size come from the same functions callers use, so the rows have no padding. The bytes
// start at zero.
ImageLevel NewLevel(uint32_t format, uint32_t width, uint32_t height) {
    ImageLevel level;
    level.width = width;
    level.height = height;
    level.pitch = ImageLevelPitch(format, width);
    level.bytes.resize(ImageLevelSize(format, width, height));
    return level;
}

// ---- TGA

bool ReadTga(const Reader& in, Image& out, std::string& error) {
    if (in.Size() < kTgaHeaderSize) return Fail(error, "TGA: %zu bytes hold no header", in.Size());
    const uint32_t id_length = in.U8(0);
    const uint32_t map_type = in.U8(1);
    const uint32_t image_type = in.U8(2);
    const uint32_t map_length = in.U16(5);
    const uint32_t map_entry_bits = in.U8(7);
    const uint32_t width = in.U16(12);
    const uint32_t height = in.U16(14);
    const uint32_t depth = in.U8(16);
    const uint32_t descriptor = in.U8(17);

    if (map_type > 1) return Fail(error, "TGA: colour-map type %u", map_type);
    // Type 2 is raw true colour and type 10 is the same with run-length packets; the two share all
    // the code except the unpacking.
    if (image_type != 2 && image_type != 10) {
        return Fail(error, "TGA: image type %u is not true colour", image_type);
    }
    if (depth != 24 && depth != 32) return Fail(error, "TGA: pixel depth %u", depth);
    // The alpha bits must fit in what is left after 24 colour bits: none in a 24-bit pixel, up to
    // 8 in a 32-bit one.
    if ((descriptor & 0x0F) > depth - 24) {
        return Fail(error, "TGA: %u alpha bits in %u-bit pixels", descriptor & 0x0F, depth);
    }
    if (descriptor & 0x10) return Fail(error, "TGA: right-to-left pixel order");
    if (descriptor & 0xC0) return Fail(error, "TGA: interleaved rows");
    if (!CheckSides("TGA", width, height, error)) return false;

    uint64_t map_bytes = 0;
    // A true-colour file may still carry a colour map. It is not used, but its size is needed to
    // find the pixels: 256 entries of 15 bits take 2 bytes each, so 512 bytes are skipped.
    if (map_type == 1) {
        if (map_entry_bits != 15 && map_entry_bits != 16 && map_entry_bits != 24 && map_entry_bits != 32) {
            return Fail(error, "TGA: colour-map entries of %u bits", map_entry_bits);
        }
        map_bytes = uint64_t{map_length} * ((map_entry_bits + 7) / 8);
    }
    const uint64_t pixels_at = kTgaHeaderSize + id_length + map_bytes;
    // Also keeps the subtraction for the available bytes below from wrapping.
    if (!in.Holds(pixels_at, 0)) return Fail(error, "TGA: image id and colour map pass the end");

    const uint32_t bpp = depth / 8;
    const uint64_t pixel_count = uint64_t{width} * height;
    const uint64_t available = in.Size() - pixels_at;
    if (image_type == 2 && pixel_count * bpp > available) {
        return Fail(error, "TGA: %ux%u pixels need %llu bytes, the file holds %llu", width, height,
                    static_cast<unsigned long long>(pixel_count * bpp),
                    static_cast<unsigned long long>(available));
    }
    // Refuses impossible sizes before the pixel buffer is allocated. 1000 bytes can give at most
    // 64000 pixels, so a 256x256 image (65536) is turned down.
    if (image_type == 10 && pixel_count > available * kMaxRlePixelsPerByte) {
        return Fail(error, "TGA: %ux%u pixels cannot come from %llu run-length bytes", width, height,
                    static_cast<unsigned long long>(available));
    }

    // File pixels in file order, 4 bytes each (B, G, R, A).
    std::vector<uint8_t> pixels(pixel_count * 4);
    // Widens every pixel to 4 bytes; 24-bit pixels become opaque.
    auto put = [&](uint64_t index, const uint8_t* src) {
        uint8_t* dst = &pixels[index * 4];
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        dst[3] = bpp == 4 ? src[3] : 0xFF;
    };
    uint64_t at = pixels_at;
    if (image_type == 2) {
        for (uint64_t i = 0; i < pixel_count; ++i, at += bpp) put(i, in.At(at));
    } else {
        uint64_t i = 0;
        while (i < pixel_count) {
            if (!in.Holds(at, 1)) return Fail(error, "TGA: run-length data ends after %llu of %llu pixels",
                                              static_cast<unsigned long long>(i),
                                              static_cast<unsigned long long>(pixel_count));
            const uint8_t packet = in.U8(at++);
            // The low seven bits hold the count less one and the top bit marks a repeat: 0x83 is
            // one pixel repeated 4 times, 0x03 is 4 separate pixels.
            const uint32_t count = (packet & 0x7F) + 1u;
            // Packets may cross from one row to the next, since pixels are numbered through the
            // whole image, but not pass its end. Without this, put would write outside the buffer.
            if (count > pixel_count - i) {
                return Fail(error, "TGA: run-length packet of %u pixels passes the image end at pixel %llu",
                            count, static_cast<unsigned long long>(i));
            }
            // A repeat stores one pixel whatever its count; otherwise 4 pixels of 3 bytes need 12.
            const uint64_t need = (packet & 0x80) ? bpp : uint64_t{count} * bpp;
            if (!in.Holds(at, need)) return Fail(error, "TGA: run-length packet cut short");
            for (uint32_t k = 0; k < count; ++k) put(i + k, in.At(at + ((packet & 0x80) ? 0 : k * bpp)));
            i += count;
            at += need;
        }
    }

    const uint32_t format = bpp == 4 ? FMT_A8R8G8B8 : FMT_X8R8G8B8;
    ImageLevel level = NewLevel(format, width, height);
    // With bit 0x20 clear the file starts at the bottom row, so for a height of 4, output row 0
    // comes from file row 3.
    const bool bottom_up = (descriptor & 0x20) == 0;
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t src_row = bottom_up ? height - 1 - y : y;
        std::memcpy(&level.bytes[uint64_t{y} * level.pitch], &pixels[uint64_t{src_row} * width * 4],
                    uint64_t{width} * 4);
    }
    out.format = format;
    out.levels.push_back(std::move(level));
    return true;
}

// ---- DDS

bool ReadDds(const Reader& in, Image& out, std::string& error) {
    // Every field read below ends before byte 128, so this one check covers them all. The magic
    // was already matched by DetectImageFile.
    if (in.Size() < kDdsHeaderSize) return Fail(error, "DDS: %zu bytes hold no header", in.Size());
    if (in.U32(4) != 124) return Fail(error, "DDS: header size %u", in.U32(4));
    const uint32_t flags = in.U32(8);
    const uint32_t height = in.U32(12);
    const uint32_t width = in.U32(16);
    const uint32_t depth = in.U32(24);
    const uint32_t mip_count = in.U32(28);
    const uint32_t pf_size = in.U32(76);
    const uint32_t pf_flags = in.U32(80);
    const uint32_t four_cc = in.U32(84);
    const uint32_t bit_count = in.U32(88);
    const uint32_t red_mask = in.U32(92), green_mask = in.U32(96), blue_mask = in.U32(100);
    const uint32_t alpha_mask = in.U32(104);
    const uint32_t caps2 = in.U32(112);

    if ((flags & (kDdsdWidth | kDdsdHeight)) != (kDdsdWidth | kDdsdHeight)) {
        return Fail(error, "DDS: header flags 0x%x name no size", flags);
    }
    if (pf_size != 32) return Fail(error, "DDS: pixel-format size %u", pf_size);
    // The depth field counts only when its flag is set, and a depth of 1 is taken as a flat image.
    if ((caps2 & (kDdsCaps2Cubemap | kDdsCaps2Volume)) || ((flags & kDdsdDepth) && depth > 1)) {
        return Fail(error, "DDS: cube maps and volumes are not taken");
    }
    if (!CheckSides("DDS", width, height, error)) return false;

    uint32_t format = 0;
    // The four-character code is tested first, so it wins over the RGB flag. The format constants
    // equal the codes, which is why the value is stored as it stands.
    if (pf_flags & kDdpfFourCC) {
        if (four_cc != FMT_DXT1 && four_cc != FMT_DXT3 && four_cc != FMT_DXT5) {
            return Fail(error, "DDS: four-character code 0x%08x", four_cc);
        }
        format = four_cc;
    } else if ((pf_flags & kDdpfRgb) && bit_count == 32 && red_mask == 0x00FF0000 &&
               green_mask == 0x0000FF00 && blue_mask == 0x000000FF) {
        // Alpha needs both the flag and the exact mask; otherwise the fourth byte is treated as
        // unused.
        const bool alpha = (pf_flags & kDdpfAlphaPixels) && alpha_mask == 0xFF000000;
        format = alpha ? FMT_A8R8G8B8 : FMT_X8R8G8B8;
    } else {
        return Fail(error, "DDS: pixel format (flags 0x%x, %u bits) is not taken", pf_flags, bit_count);
    }

    uint32_t levels = 1;
    // A missing flag or a count of 0 means just the top level.
    if ((flags & kDdsdMipMapCount) && mip_count > 0) levels = mip_count;
    // Also bounds the loops below: the largest side, 16384, allows 15 levels.
    if (levels > FullMipCount(width, height)) {
        return Fail(error, "DDS: %u levels for an image of %ux%u", levels, width, height);
    }
    uint64_t total = 0;
    // Each side halves on its own and stops at 1, so 8x2 is followed by 4x1, 2x1 and 1x1. In DXT1
    // those take 16 + 8 + 8 + 8 = 40 bytes, as even the smallest level fills a whole block.
    for (uint32_t l = 0, w = width, h = height; l < levels; ++l, w = std::max(1u, w / 2), h = std::max(1u, h / 2)) {
        total += ImageLevelSize(format, w, h);
    }
    if (!in.Holds(kDdsHeaderSize, total)) {
        return Fail(error, "DDS: %u levels need %llu bytes, the file holds %zu", levels,
                    static_cast<unsigned long long>(total), in.Size() - kDdsHeaderSize);
    }

    uint64_t at = kDdsHeaderSize;
    for (uint32_t l = 0, w = width, h = height; l < levels; ++l, w = std::max(1u, w / 2), h = std::max(1u, h / 2)) {
        ImageLevel level = NewLevel(format, w, h);
        // The levels follow one another in the file with the same unpadded layout as NewLevel, so
        // each is copied in one piece. The total was checked above.
        std::memcpy(level.bytes.data(), in.At(at), level.bytes.size());
        at += level.bytes.size();
        // The fourth byte has no meaning in this format, so it is set to opaque rather than
        // passing on whatever the file held.
        if (format == FMT_X8R8G8B8) {
            for (size_t i = 3; i < level.bytes.size(); i += 4) level.bytes[i] = 0xFF;
        }
        out.levels.push_back(std::move(level));
    }
    out.format = format;
    return true;
}

// ---- BMP

bool ReadBmp(const Reader& in, Image& out, std::string& error) {
    // The 54 bytes of the two headers cover every fixed field read below.
    if (in.Size() < kBmpFileHeaderSize + kBmpInfoHeaderSize) {
        return Fail(error, "BMP: %zu bytes hold no header", in.Size());
    }
    const uint32_t file_size = in.U32(2);
    const uint32_t pixels_at = in.U32(10);
    const uint32_t info_size = in.U32(14);
    const int32_t width = static_cast<int32_t>(in.U32(18));
    const int32_t height_field = static_cast<int32_t>(in.U32(22));
    const uint32_t planes = in.U16(26);
    const uint32_t bit_count = in.U16(28);
    const uint32_t compression = in.U32(30);

    // A size of 0 is accepted as not filled in. A file longer than its stated size also passes,
    // while a shorter one is refused as cut off.
    if (file_size != 0 && file_size > in.Size()) {
        return Fail(error, "BMP: file size %u, %zu bytes given", file_size, in.Size());
    }
    // Longer information headers are accepted and their extra fields ignored, but they must lie
    // within the file.
    if (info_size < kBmpInfoHeaderSize || !in.Holds(kBmpFileHeaderSize, info_size)) {
        return Fail(error, "BMP: information header size %u", info_size);
    }
    if (planes != 1) return Fail(error, "BMP: %u planes", planes);
    if (bit_count != 24 && bit_count != 32) return Fail(error, "BMP: %u bits per pixel", bit_count);
    if (compression != 0) return Fail(error, "BMP: compression %u", compression);
    // INT32_MIN has no positive counterpart, so negating it below would overflow.
    if (width <= 0 || height_field == 0 || height_field == INT32_MIN) {
        return Fail(error, "BMP: size %dx%d", width, height_field);
    }
    // A negative height means that the rows are stored top first.
    const bool top_down = height_field < 0;
    const uint32_t height = static_cast<uint32_t>(top_down ? -height_field : height_field);
    if (!CheckSides("BMP", static_cast<uint32_t>(width), height, error)) return false;
    if (pixels_at < kBmpFileHeaderSize + info_size) {
        return Fail(error, "BMP: pixels at %u, inside the headers", pixels_at);
    }
    const uint32_t bpp = bit_count / 8;
    // File rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits take 15 bytes and are
    // stored as 16.
    const uint64_t stride = (uint64_t{static_cast<uint32_t>(width)} * bpp + 3) & ~uint64_t{3};
    if (!in.Holds(pixels_at, stride * height)) {
        return Fail(error, "BMP: %dx%u pixels at %u pass the end of %zu bytes", width, height, pixels_at,
                    in.Size());
    }

    ImageLevel level = NewLevel(FMT_X8R8G8B8, static_cast<uint32_t>(width), height);
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t file_row = top_down ? y : height - 1 - y;
        const uint8_t* src = in.At(pixels_at + file_row * stride);
        uint8_t* dst = &level.bytes[uint64_t{y} * level.pitch];
        for (int32_t x = 0; x < width; ++x, src += bpp, dst += 4) {
            dst[0] = src[0];
            dst[1] = src[1];
            dst[2] = src[2];
            // The fourth byte of a 32-bit pixel is ignored, so the result is opaque at either
            // depth.
            dst[3] = 0xFF;
        }
    }
    out.format = FMT_X8R8G8B8;
    out.levels.push_back(std::move(level));
    return true;
}

// ---- pixel channels of the filterable formats

struct Channel {
    // Position of the channel's lowest bit within the pixel value, and its width in bits.
    uint32_t shift;
    uint32_t bits;
};
// Only the first `count` channels are valid; a format with three leaves the last slot empty.
struct PackedLayout {
    uint32_t bytes;  // per pixel
    Channel channels[4];
    uint32_t count;
};

// Lists the channels from the lowest bit up. Unused X bits are listed as a channel too, so
// filtering averages them like the rest. False, as for the DXT formats, means that single pixels
// cannot be addressed; the mip functions then refuse the format.
bool LayoutOf(uint32_t format, PackedLayout& layout) {
    switch (format) {
        case FMT_A8R8G8B8:
        case FMT_X8R8G8B8:
            layout = {4, {{0, 8}, {8, 8}, {16, 8}, {24, 8}}, 4};
            return true;
        case FMT_R5G6B5:
            layout = {2, {{0, 5}, {5, 6}, {11, 5}, {0, 0}}, 3};
            return true;
        case FMT_X1R5G5B5:
        case FMT_A1R5G5B5:
            layout = {2, {{0, 5}, {5, 5}, {10, 5}, {15, 1}}, 4};
            return true;
        case FMT_A4R4G4B4:
            layout = {2, {{0, 4}, {4, 4}, {8, 4}, {12, 4}}, 4};
            return true;
        default:
            return false;
    }
}

// Built byte by byte, so neither the alignment of the pointer nor the byte order of the machine
// matters. Any size other than 4 is read as 2 bytes.
uint32_t LoadPixel(const uint8_t* p, uint32_t bytes) {
    return bytes == 4 ? (uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24)
                      : (uint32_t{p[0]} | uint32_t{p[1]} << 8);
}

void StorePixel(uint8_t* p, uint32_t bytes, uint32_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
    if (bytes == 4) {
        p[2] = static_cast<uint8_t>(value >> 16);
        p[3] = static_cast<uint8_t>(value >> 24);
    }
}

// Writes over existing bytes and never grows the vector, which must already be long enough.
void PutLE16(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    out[at] = static_cast<uint8_t>(v);
    out[at + 1] = static_cast<uint8_t>(v >> 8);
}
void PutLE32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
    PutLE16(out, at, v & 0xFFFF);
    PutLE16(out, at + 2, v >> 16);
}

}  // namespace

// TGA has no magic at its start, so any other non-empty file is tried as one and ReadTga's header
// checks decide. The two signatures hide no readable TGA, since their second byte would be a
// colour-map type above 1, which ReadTga refuses.
ImageFileKind DetectImageFile(std::span<const uint8_t> file) {
    if (file.size() >= 4 && std::memcmp(file.data(), "DDS ", 4) == 0) return ImageFileKind::Dds;
    if (file.size() >= 2 && file[0] == 'B' && file[1] == 'M') return ImageFileKind::Bmp;
    return file.empty() ? ImageFileKind::Unknown : ImageFileKind::Tga;
}

bool ReadImageFile(std::span<const uint8_t> file, Image& out, std::string& error) {
    // Cleared here and again on failure, so a caller never sees old or half-read levels. The error
    // text is written only on failure.
    out = Image{};
    Reader in(file);
    bool ok = false;
    switch (DetectImageFile(file)) {
        case ImageFileKind::Dds: ok = ReadDds(in, out, error); break;
        case ImageFileKind::Bmp: ok = ReadBmp(in, out, error); break;
        case ImageFileKind::Tga: ok = ReadTga(in, out, error); break;
        case ImageFileKind::Unknown: ok = Fail(error, "image file of 0 bytes"); break;
    }
    if (!ok) out = Image{};
    return ok;
}

// Bytes per row of pixels, or per row of 4x4 blocks for DXT. Partial blocks count as whole: a
// width of 5 takes 2 blocks, 16 bytes in DXT1 and 32 in DXT5. An unknown format gives 0.
uint32_t ImageLevelPitch(uint32_t format, uint32_t width) {
    switch (format) {
        case FMT_DXT1: return std::max(1u, (width + 3) / 4) * 8;
        case FMT_DXT3:
        case FMT_DXT5: return std::max(1u, (width + 3) / 4) * 16;
        default: break;
    }
    PackedLayout layout;
    return LayoutOf(format, layout) ? width * layout.bytes : 0;
}

// For DXT the pitch is multiplied by rows of blocks, so 5x5 in DXT1 is 16 * 2 = 32 bytes.
uint64_t ImageLevelSize(uint32_t format, uint32_t width, uint32_t height) {
    const uint64_t pitch = ImageLevelPitch(format, width);
    switch (format) {
        case FMT_DXT1:
        case FMT_DXT3:
        case FMT_DXT5: return pitch * std::max(1u, (height + 3) / 4);
        default: return pitch * height;
    }
}

// Follows the longer side down to 1: 5x3 goes 5, 2, 1 and has 3 levels.
uint32_t FullMipCount(uint32_t width, uint32_t height) {
    uint32_t side = std::max(width, height), count = 1;
    while (side > 1) {
        side /= 2;
        ++count;
    }
    return count;
}

// Writes a 24-bit file from rows stored top first, dropping alpha. When it returns false, the
// output vector has not been touched.
bool EncodeBmp(const uint8_t* pixels, uint32_t pitch, uint32_t format, uint32_t width, uint32_t height,
               std::vector<uint8_t>& out) {
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide) return false;
    if (format != FMT_A8R8G8B8 && format != FMT_X8R8G8B8 && format != FMT_R5G6B5) return false;
    const uint32_t stride = (width * 3 + 3) & ~3u;
    // Fits 32 bits because of the side limit: at most 49152 * 16384 = 805306368 bytes.
    const uint32_t image_size = stride * height;
    const uint32_t header = kBmpFileHeaderSize + kBmpInfoHeaderSize;
    // Starting from zero also sets the row padding and the header fields not written below, such
    // as the compression.
    out.assign(header + image_size, 0);
    out[0] = 'B';
    out[1] = 'M';
    PutLE32(out, 2, header + image_size);
    PutLE32(out, 10, header);
    PutLE32(out, 14, kBmpInfoHeaderSize);
    PutLE32(out, 18, width);
    PutLE32(out, 22, height);  // positive: rows bottom-up
    PutLE16(out, 26, 1);
    PutLE16(out, 28, 24);
    PutLE32(out, 34, image_size);
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* src = pixels + uint64_t{height - 1 - y} * pitch;
        uint8_t* dst = &out[header + uint64_t{y} * stride];
        for (uint32_t x = 0; x < width; ++x, dst += 3) {
            if (format == FMT_R5G6B5) {
                const uint32_t v = LoadPixel(src + x * 2, 2);
                const uint32_t b = v & 0x1F, g = (v >> 5) & 0x3F, r = v >> 11;
                // Repeats the top bits in the low ones so that the full range is kept: 31 becomes
                // 248 | 7 = 255 and 0 stays 0. A plain shift would make white 248.
                dst[0] = static_cast<uint8_t>(b << 3 | b >> 2);
                dst[1] = static_cast<uint8_t>(g << 2 | g >> 4);
                dst[2] = static_cast<uint8_t>(r << 3 | r >> 2);
            } else {
                // The low three bytes are already in the blue, green, red order that BMP stores.
                std::memcpy(dst, src + x * 4, 3);
            }
        }
    }
    return true;
}

// Averages 2x2 source pixels into each output pixel, channel by channel. The caller provides room
// for half of each side, rounded down but at least 1. With an odd side above 1 the last row or
// column is not read: a width of 5 gives 2 pixels, made from columns 0 to 3.
bool BoxFilterLevel(uint32_t format, const uint8_t* src, uint32_t src_pitch, uint32_t width, uint32_t height,
                    uint8_t* dst, uint32_t dst_pitch) {
    PackedLayout layout;
    if (!LayoutOf(format, layout) || width == 0 || height == 0) return false;
    const uint32_t out_w = std::max(1u, width / 2), out_h = std::max(1u, height / 2);
    for (uint32_t y = 0; y < out_h; ++y) {
        // The clamp takes effect only for a side of 1, where the single row or column is used
        // twice instead of reading past it.
        const uint32_t y0 = std::min(2 * y, height - 1), y1 = std::min(2 * y + 1, height - 1);
        for (uint32_t x = 0; x < out_w; ++x) {
            const uint32_t x0 = std::min(2 * x, width - 1), x1 = std::min(2 * x + 1, width - 1);
            const uint32_t p[4] = {
                LoadPixel(src + uint64_t{y0} * src_pitch + x0 * layout.bytes, layout.bytes),
                LoadPixel(src + uint64_t{y0} * src_pitch + x1 * layout.bytes, layout.bytes),
                LoadPixel(src + uint64_t{y1} * src_pitch + x0 * layout.bytes, layout.bytes),
                LoadPixel(src + uint64_t{y1} * src_pitch + x1 * layout.bytes, layout.bytes),
            };
            uint32_t value = 0;
            for (uint32_t c = 0; c < layout.count; ++c) {
                const Channel ch = layout.channels[c];
                const uint32_t mask = (1u << ch.bits) - 1;
                uint32_t sum = 0;
                for (uint32_t v : p) sum += (v >> ch.shift) & mask;
                // Adding 2 rounds to nearest: a 1-bit channel set in two of the four pixels gives
                // 1, in one of them 0. The mean cannot exceed the channel's mask, so it never
                // spills into its neighbour.
                value |= ((sum + 2) / 4) << ch.shift;
            }
            StorePixel(dst + uint64_t{y} * dst_pitch + x * layout.bytes, layout.bytes, value);
        }
    }
    return true;
}

// Replaces everything below the top level. A count of 0, or one beyond the full chain, gives the
// full chain. An image without levels or in a DXT format is refused and left unchanged.
bool BuildMipChain(Image& image, uint32_t count) {
    PackedLayout layout;
    if (image.levels.empty() || !LayoutOf(image.format, layout)) return false;
    const uint32_t full = FullMipCount(image.Width(), image.Height());
    if (count == 0 || count > full) count = full;
    image.levels.resize(1);
    for (uint32_t l = 1; l < count; ++l) {
        // A reference into the vector that push_back below may move, so it must not be used after
        // the new level is added.
        const ImageLevel& above = image.levels[l - 1];
        ImageLevel level = NewLevel(image.format, std::max(1u, above.width / 2), std::max(1u, above.height / 2));
        BoxFilterLevel(image.format, above.bytes.data(), above.pitch, above.width, above.height,
                       level.bytes.data(), level.pitch);
        image.levels.push_back(std::move(level));
    }
    return true;
}

}  // namespace gfx
