/*
 * Converts texture pixels on the CPU: widens 24-bit and palette pixels to 32 bits, swaps red and
 * blue, and changes image sizes. The small routines work on bare byte buffers without size checks,
 * and pick their loop direction so that dst may be src: shrinking runs forwards, growing in place
 * runs backwards. TEX_ConvertPixels chains the halving and doubling steps in place on one record
 * and may replace its buffer with a larger one. TEX_Resample and TEX_ScaleNearest32 accept sides
 * that are not powers of two and write from one record into a buffer the other already holds.
 */
#include "Libraries/GraphicDK/Sources/TEXture/TEXconvert.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXupload.h"

namespace {

// Goes through memcpy because pixel addresses need not be 4-byte aligned, and a cast pointer would
// require that.
uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }

// Exchanges bytes 0 and 2 and keeps bytes 1 and 3: 0x11223344 becomes 0x11443322.
uint32_t SwapRB(uint32_t c) { return (c & 0xFF00FF00u) | ((c >> 16) & 0xFFu) | ((c & 0xFFu) << 16); }

// Per channel (a div 4 + b div 4) x 2, four channels at once.
uint32_t Average32(uint32_t a, uint32_t b) { return (((a >> 2) & 0x3F3F3F3Fu) + ((b >> 2) & 0x3F3F3F3Fu)) << 1; }
// Dividing before adding matches Average32, so 24-bit and 32-bit images shrink alike. The low bits
// are lost: 255 with 255 gives (63 + 63) x 2 = 252.
uint8_t Average8(uint8_t a, uint8_t b) { return static_cast<uint8_t>(((a >> 2) + (b >> 2)) << 1); }

// Writes four bytes per three read, with the fourth set to 255, so dst needs room for 4 x pixels
// bytes. kSwap is fixed at compile time, which keeps the choice of channel order out of the loop.
template <bool kSwap>
void Expand24(uint8_t* dst, const uint8_t* src, uint32_t pixels) {
    const uintptr_t d = reinterpret_cast<uintptr_t>(dst), s0 = reinterpret_cast<uintptr_t>(src);
    // True when one buffer ends at or before the start of the other. The __restrict pointers below
    // depend on this, as they promise the compiler that writes do not touch the input.
    if (d + 4 * size_t{pixels} <= s0 || s0 + 3 * size_t{pixels} <= d) {
        // Separate buffers: forwards, and the compiler may take several
        // pixels at once.
        const uint8_t* __restrict in = src;
        uint8_t* __restrict out = dst;
        for (uint32_t i = 0; i < pixels; ++i) {
            const uint8_t* s = in + 3 * size_t{i};
            uint8_t* o = out + 4 * size_t{i};
            o[0] = kSwap ? s[2] : s[0];
            o[1] = s[1];
            o[2] = kSwap ? s[0] : s[2];
            o[3] = 255;
        }
        return;
    }
    // In place: backwards, pixel i's output lies at or after its input.
    for (uint32_t i = pixels; i-- > 0;) {
        // All three bytes are read before any is written, because near the start output and input
        // overlap: pixel 1 reads bytes 3 to 5 and writes bytes 4 to 7.
        const uint8_t b0 = src[3 * i], b1 = src[3 * i + 1], b2 = src[3 * i + 2];
        uint8_t* o = dst + 4 * static_cast<size_t>(i);
        o[0] = kSwap ? b2 : b0;
        o[1] = b1;
        o[2] = kSwap ? b0 : b2;
        o[3] = 255;
    }
}

// An index past the end of the palette gives 0, so short palettes are allowed and all four bytes
// of such a pixel are zero.
uint32_t Color(const uint32_t* colors, uint32_t count, uint32_t index) { return index < count ? colors[index] : 0; }

template <bool kSwap>
void Palette8(uint8_t* dst, const uint8_t* src, uint32_t pixels, const uint32_t* colors, uint32_t count) {
    // In place, four bytes replace each index, so the loop must start at the end or it would
    // overwrite indices not yet read. Only equal pointers are recognised here; the forward path
    // below expects buffers that do not overlap.
    if (static_cast<const void*>(dst) == static_cast<const void*>(src)) {
        for (uint32_t i = pixels; i-- > 0;) {
            const uint32_t c = Color(colors, count, src[i]);
            Store32(dst + 4 * static_cast<size_t>(i), kSwap ? SwapRB(c) : c);
        }
        return;
    }
    // A full table lets the loop run without a bounds test.
    uint32_t table[256];
    for (uint32_t i = 0; i < 256; ++i) {
        const uint32_t c = Color(colors, count, i);
        table[i] = kSwap ? SwapRB(c) : c;
    }
    uint32_t* out = reinterpret_cast<uint32_t*>(dst);
    // Whole-word stores need an aligned dst; other addresses take the memcpy route with the same
    // result.
    if (reinterpret_cast<uintptr_t>(dst) % alignof(uint32_t) == 0) {
        for (uint32_t i = 0; i < pixels; ++i) out[i] = table[src[i]];
    } else {
        for (uint32_t i = 0; i < pixels; ++i) Store32(dst + 4 * static_cast<size_t>(i), table[src[i]]);
    }
}

// The high nibble is the left pixel: byte 0xA3 gives index 10, then index 3. Running backwards
// also serves dst == src, since pixel i reads byte i / 2 and writes from byte 4 x i on.
template <bool kSwap>
void Palette4(uint8_t* dst, const uint8_t* src, uint32_t pixels, const uint32_t* colors, uint32_t count) {
    for (uint32_t i = pixels; i-- > 0;) {
        const uint8_t byte = src[i / 2];
        const uint32_t index = (i & 1) ? (byte & 0x0F) : (byte >> 4);
        const uint32_t c = Color(colors, count, index);
        Store32(dst + 4 * static_cast<size_t>(i), kSwap ? SwapRB(c) : c);
    }
}

// Zero is ruled out first, so a side of 0 is refused by TEX_ConvertPixels.
bool PowerOfTwo(uint32_t n) { return n != 0 && TEX_NextPowerOfTwo(n) == n; }

// __builtin_ctz is undefined for 0, so an empty mask gets a shift of 0.
uint32_t TrailingZeros(uint32_t mask) { return mask ? static_cast<uint32_t>(__builtin_ctz(mask)) : 0; }

// Bytes beyond the pixel's own stay 0. The caller must keep bytes at 4 or less, the size of v.
uint32_t ReadPixel(const uint8_t* p, uint32_t bytes) {
    uint32_t v = 0;
    std::memcpy(&v, p, bytes);
    return v;
}

}  // namespace

void TEX_Expand24To32(uint8_t* dst, const uint8_t* src, uint32_t pixels) { Expand24<false>(dst, src, pixels); }
void TEX_Expand24To32Swap(uint8_t* dst, const uint8_t* src, uint32_t pixels) { Expand24<true>(dst, src, pixels); }

// Works in place and undoes itself when called twice; bytes 1 and 3 of each pixel stay as they
// are.
void TEX_SwapRedBlue32(uint8_t* pixels, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) std::swap(pixels[4 * static_cast<size_t>(i)], pixels[4 * static_cast<size_t>(i) + 2]);
}

// Averages columns 2x and 2x + 1 into column x. An odd last column is dropped, and a width of 1
// writes nothing. Output never runs ahead of input, so forwards is the right direction in place.
void TEX_HalveWidth32(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height) {
    const uint32_t out_w = width / 2;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* s = src + 4 * (size_t{y} * width);
        uint8_t* d = dst + 4 * (size_t{y} * out_w);
        for (uint32_t x = 0; x < out_w; ++x) {
            Store32(d + 4 * size_t{x}, Average32(Load32(s + 8 * size_t{x}), Load32(s + 8 * size_t{x} + 4)));
        }
    }
}

// Averages rows 2y and 2y + 1 into row y; an odd last row is dropped.
void TEX_HalveHeight32(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height) {
    for (uint32_t y = 0; y < height / 2; ++y) {
        const uint8_t* a = src + 4 * (size_t{2 * y} * width);
        const uint8_t* b = a + 4 * size_t{width};
        uint8_t* d = dst + 4 * (size_t{y} * width);
        for (uint32_t x = 0; x < width; ++x) Store32(d + 4 * x, Average32(Load32(a + 4 * x), Load32(b + 4 * x)));
    }
}

// Same pairing as the 32-bit form, but byte by byte, as three-byte pixels do not fill the word
// Average32 works on.
void TEX_HalveWidth24(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height) {
    const uint32_t out_w = width / 2;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* s = src + 3 * (size_t{y} * width);
        uint8_t* d = dst + 3 * (size_t{y} * out_w);
        for (uint32_t x = 0; x < out_w; ++x) {
            for (int c = 0; c < 3; ++c) d[3 * x + c] = Average8(s[6 * x + c], s[6 * x + 3 + c]);
        }
    }
}

void TEX_HalveHeight24(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height) {
    const size_t row = 3 * size_t{width};
    for (uint32_t y = 0; y < height / 2; ++y) {
        const uint8_t* a = src + 2 * y * row;
        const uint8_t* b = a + row;
        uint8_t* d = dst + y * row;
        for (size_t i = 0; i < row; ++i) d[i] = Average8(a[i], b[i]);
    }
}

// Keeps the even columns instead of averaging. Where the bytes are palette indices, a mean of two
// would name an unrelated colour.
void TEX_HalveWidth8(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height) {
    const uint32_t out_w = width / 2;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < out_w; ++x) dst[size_t{y} * out_w + x] = src[size_t{y} * width + 2 * x];
    }
}

// Keeps the even rows. memmove is needed because in place row 0 is copied onto itself.
void TEX_HalveHeight8(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height) {
    for (uint32_t y = 0; y < height / 2; ++y) std::memmove(dst + size_t{y} * width, src + size_t{2 * y} * width, width);
}

// Keeps the left pixel of each source byte and packs two of them together: 0x12 0x34 becomes 0x13.
// Below a width of 4 no output byte is produced.
void TEX_HalveWidth4(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height) {
    const uint32_t in_row = width / 2, out_row = width / 4;
    for (uint32_t y = 0; y < height; ++y) {
        const uint8_t* s = src + size_t{y} * in_row;
        uint8_t* d = dst + size_t{y} * out_row;
        for (uint32_t x = 0; x < out_row; ++x) d[x] = static_cast<uint8_t>((s[2 * x] & 0xF0) | (s[2 * x + 1] >> 4));
    }
}

void TEX_HalveHeight4(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height) {
    const uint32_t row = width / 2;
    for (uint32_t y = 0; y < height / 2; ++y) std::memmove(dst + size_t{y} * row, src + size_t{2 * y} * row, row);
}

namespace {

// Needs room for twice the source size in dst. pixel is the byte count of one pixel and must not
// exceed 4, the size of the local copy.
void DoubleWidthBytes(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height, uint32_t pixel) {
    // Backwards so that dst may be src: the last row's last pixel first.
    for (uint32_t y = height; y-- > 0;) {
        const uint8_t* s = src + size_t{y} * width * pixel;
        uint8_t* d = dst + size_t{y} * width * 2 * pixel;
        for (uint32_t x = width; x-- > 0;) {
            uint8_t p[4];
            // The copy in p keeps memcpy away from overlapping ranges: in place, the first pixel
            // of row 0 is written back to its own address.
            std::memcpy(p, s + size_t{x} * pixel, pixel);
            std::memcpy(d + size_t{2 * x} * pixel, p, pixel);
            std::memcpy(d + size_t{2 * x + 1} * pixel, p, pixel);
        }
    }
}

// Row y lands on rows 2y and 2y + 1, both at or after its source, so going from the last row up
// keeps unread rows intact in place.
void DoubleHeightBytes(uint8_t* dst, const uint8_t* src, uint32_t height, size_t row) {
    for (uint32_t y = height; y-- > 0;) {
        std::memmove(dst + (2 * size_t{y} + 1) * row, src + y * row, row);
        std::memmove(dst + 2 * size_t{y} * row, src + y * row, row);
    }
}

}  // namespace

void TEX_DoubleWidth32(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height) {
    DoubleWidthBytes(dst, src, width, height, 4);
}
void TEX_DoubleWidth24(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height) {
    DoubleWidthBytes(dst, src, width, height, 3);
}
void TEX_DoubleWidth8(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height) {
    DoubleWidthBytes(dst, src, width, height, 1);
}

// Each nibble fills a whole output byte: 0x12 becomes 0x11 0x22. The source byte is held in b,
// since in place the first one is overwritten by its own output.
void TEX_DoubleWidth4(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height) {
    const uint32_t row = width / 2;
    for (uint32_t y = height; y-- > 0;) {
        const uint8_t* s = src + size_t{y} * row;
        uint8_t* d = dst + size_t{y} * row * 2;
        for (uint32_t x = row; x-- > 0;) {
            const uint8_t b = s[x];
            const uint8_t hi = b >> 4, lo = b & 0x0F;
            d[2 * x + 1] = static_cast<uint8_t>((lo << 4) | lo);
            d[2 * x] = static_cast<uint8_t>((hi << 4) | hi);
        }
    }
}

void TEX_DoubleHeight32(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height) {
    DoubleHeightBytes(dst, src, height, 4 * size_t{width});
}
void TEX_DoubleHeight24(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height) {
    DoubleHeightBytes(dst, src, height, 3 * size_t{width});
}
void TEX_DoubleHeight8(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height) {
    DoubleHeightBytes(dst, src, height, width);
}
void TEX_DoubleHeight4(uint8_t* dst, const uint8_t* src, uint32_t width, uint32_t height) {
    DoubleHeightBytes(dst, src, height, width / 2);
}

// bytes counts source bytes, so dst receives twice as many: 0xA3 becomes 0x0A 0x03. Backwards
// again for use in place.
void TEX_Unpack4To8(uint8_t* dst, const uint8_t* src, uint32_t bytes) {
    for (uint32_t i = bytes; i-- > 0;) {
        const uint8_t b = src[i];
        dst[2 * size_t{i} + 1] = b & 0x0F;
        dst[2 * size_t{i}] = b >> 4;
    }
}

void TEX_Palette8To32(uint8_t* dst, const uint8_t* src, uint32_t pixels, const uint32_t* colors, uint32_t count) {
    Palette8<false>(dst, src, pixels, colors, count);
}
void TEX_Palette8To32Swap(uint8_t* dst, const uint8_t* src, uint32_t pixels, const uint32_t* colors, uint32_t count) {
    Palette8<true>(dst, src, pixels, colors, count);
}
void TEX_Palette4To32(uint8_t* dst, const uint8_t* src, uint32_t pixels, const uint32_t* colors, uint32_t count) {
    Palette4<false>(dst, src, pixels, colors, count);
}
void TEX_Palette4To32Swap(uint8_t* dst, const uint8_t* src, uint32_t pixels, const uint32_t* colors, uint32_t count) {
    Palette4<true>(dst, src, pixels, colors, count);
}

// ------------------------------------------------------------------ records

bool TEX_ConvertPixels(TextureFileDesc* r) {
    uint32_t w = r->uw_Width, h = r->uw_Height;
    const uint32_t tw = r->uw_TargetWidth, th = r->uw_TargetHeight;
    // Powers of two let repeated halving or doubling land exactly on the target: 256 to 64 takes
    // two halvings. Every refusal returns before the record is changed.
    if (!PowerOfTwo(w) || !PowerOfTwo(h) || !PowerOfTwo(tw) || !PowerOfTwo(th)) return false;
    const uint32_t depth = r->uc_Depth;
    if (depth != 24 && depth != 32 && depth != 8 && depth != 4) return false;
    // Two 4-bit pixels share a byte: a side of 1 has no whole byte.
    if (depth == 4 && (w < 2 || tw < 2)) return false;
    const uint64_t have = uint64_t{w} * h * depth / 8;
    // Room for the target at the depth the upload widens to afterwards.
    const uint32_t widest = std::min<uint32_t>(32, std::max<uint32_t>(depth, r->uc_TargetDepth));
    // The buffer must hold both the present image and the widened target. A 64 x 64 image at depth
    // 8 with target depth 32 and equal sides has 4096 bytes and needs 16384.
    const uint64_t need = std::max<uint64_t>(have, uint64_t{tw} * th * widest / 8);
    if (!r->puc_Pixels || r->ul_PixelBytes < have) return false;
    if (need > r->ul_PixelBytes) {
        auto* p = static_cast<uint8_t*>(zun::Allocator::MallocOrThrow(GetMainGameAllocator(), static_cast<uint32_t>(need)));
        std::memset(p, 0, static_cast<size_t>(need));
        std::memcpy(p, r->puc_Pixels, static_cast<size_t>(have));
        // The old buffer is released only after its pixels are copied, and pointers to it kept
        // elsewhere become stale here.
        FreeToOwner(r->puc_Pixels);
        r->puc_Pixels = p;
        r->ul_PixelBytes = static_cast<uint32_t>(need);
    }
    uint8_t* p = r->puc_Pixels;
    using Step = void (*)(uint8_t*, const uint8_t*, uint32_t, uint32_t);
    // The four steps share one signature and are called with the same pointer as dst and src, so a
    // replacement must work in place too.
    Step halve_w, halve_h, double_w, double_h;
    switch (depth) {
        case 32: halve_w = TEX_HalveWidth32; halve_h = TEX_HalveHeight32; double_w = TEX_DoubleWidth32; double_h = TEX_DoubleHeight32; break;
        case 24: halve_w = TEX_HalveWidth24; halve_h = TEX_HalveHeight24; double_w = TEX_DoubleWidth24; double_h = TEX_DoubleHeight24; break;
        case 8: halve_w = TEX_HalveWidth8; halve_h = TEX_HalveHeight8; double_w = TEX_DoubleWidth8; double_h = TEX_DoubleHeight8; break;
        default: halve_w = TEX_HalveWidth4; halve_h = TEX_HalveHeight4; double_w = TEX_DoubleWidth4; double_h = TEX_DoubleHeight4; break;
    }
    // Both shrinking loops come before the growing ones, so no stage outgrows the larger of source
    // and target. Going from 64 x 64 to 128 x 32 at depth 32, start and end take 16384 bytes;
    // doubling the width first would take 32768.
    while (tw < w) { halve_w(p, p, w, h); w /= 2; }
    while (th < h) { halve_h(p, p, w, h); h /= 2; }
    while (w < tw) { double_w(p, p, w, h); w *= 2; }
    while (h < th) { double_h(p, p, w, h); h *= 2; }
    // Only the sides change here. The depth stays, and ul_PixelBytes still gives the buffer's
    // size, which may exceed what the image uses.
    r->uw_Width = static_cast<uint16_t>(w);
    r->uw_Height = static_cast<uint16_t>(h);
    return true;
}

// Area-weighted scaling in fixed point with 256 units per source texel. Each target pixel covers a
// span of columns and rows, and each texel counts by the part covered.
void TEX_Resample(const TextureFileDesc* src, TextureFileDesc* dst) {
    const uint32_t sw = src->uw_Width, sh = src->uw_Height, dw = dst->uw_Width, dh = dst->uw_Height;
    const uint32_t sbytes = src->uc_Depth / 8, dbytes = dst->uc_Depth / 8;
    if (!dw || !dh || !dst->puc_Pixels) return;
    // Cleared before the remaining checks, so a refused source leaves a zeroed target, not old
    // pixels. Depths below 8 give 0 bytes per pixel and are refused.
    std::memset(dst->puc_Pixels, 0, dst->ul_PixelBytes);
    if (!sw || !sh || !src->puc_Pixels || sbytes == 0 || sbytes > 4 || dbytes == 0 || dbytes > 4) return;
    if (uint64_t{sw} * sh * sbytes > src->ul_PixelBytes || uint64_t{dw} * dh * dbytes > dst->ul_PixelBytes) return;

    struct Span {
        uint32_t first, first_weight, last, last_weight;
    };
    // A step below one 256th of a texel (a blow-up past 256 times) still moves.
    auto spans = [](uint32_t from, uint32_t to, uint32_t* step_out) {
        // The lower limit also keeps the divisor below from becoming zero.
        const uint32_t step = std::max<uint32_t>(1, static_cast<uint32_t>(uint64_t{from} * 256 / to));
        std::vector<Span> out(to);
        uint64_t p = 0;
        for (uint32_t i = 0; i < to; ++i) {
            const uint64_t e = p + step;
            // Example for 3 texels to 2 pixels: step is 384, so pixel 0 runs from 0 to 384 and
            // takes texel 0 with weight 256 and texel 1 with weight 128.
            Span s{static_cast<uint32_t>(p >> 8), static_cast<uint32_t>(256 - (p & 255)), static_cast<uint32_t>(e >> 8),
                   static_cast<uint32_t>(e & 255)};
            // A span inside one texel weighs only its own length: 1 texel to 4 pixels gives 64
            // each. This must precede the clamping, which can make two different texels look
            // equal; at 1 to 1 the weight would then be 0 instead of 256.
            if (s.first == s.last) s.first_weight = static_cast<uint32_t>((e & 255) - (p & 255));
            s.first = std::min(s.first, from - 1);
            s.last = std::min(s.last, from - 1);
            out[i] = s;
            p = e;
        }
        // The last span is made to reach the final texel. In the 3 to 2 example its end, 768,
        // falls just past texel 2 and would give that texel weight 0; with 255 it counts, and the
        // weights come to 128 + 255 = 383 of 384.
        out[to - 1].last = from - 1;
        out[to - 1].last_weight = 255;
        *step_out = step;
        return out;
    };
    uint32_t sx = 0, sy = 0;
    const std::vector<Span> cols = spans(sw, dw, &sx);
    const std::vector<Span> rows = spans(sh, dh, &sy);

    const uint32_t smask[4] = {src->ul_RedMask, src->ul_GreenMask, src->ul_BlueMask, src->ul_AlphaMask};
    const uint32_t dmask[4] = {dst->ul_RedMask, dst->ul_GreenMask, dst->ul_BlueMask, dst->ul_AlphaMask};
    const uint64_t divisor = uint64_t{sx} * sy;
    auto weight = [](const Span& s, uint32_t i) -> uint64_t {
        // first is tested before last because a span on a single texel keeps its whole weight in
        // first_weight.
        if (i == s.first) return s.first_weight;
        if (i == s.last) return s.last_weight;
        return 256;
    };
    for (uint32_t y = 0; y < dh; ++y) {
        const Span& rs = rows[y];
        for (uint32_t x = 0; x < dw; ++x) {
            const Span& cs = cols[x];
            // 64 bits are needed: a fully covered texel adds up to 255 x 65536 for an 8-bit
            // channel, which passes 32 bits at 258 texels.
            uint64_t sum[4] = {0, 0, 0, 0};
            for (uint32_t sy_i = rs.first; sy_i <= rs.last; ++sy_i) {
                const uint64_t wy = weight(rs, sy_i);
                for (uint32_t sx_i = cs.first; sx_i <= cs.last; ++sx_i) {
                    const uint64_t wxy = weight(cs, sx_i) * wy;
                    const uint32_t v = ReadPixel(src->puc_Pixels + (size_t{sy_i} * sw + sx_i) * sbytes, sbytes);
                    for (int c = 0; c < 4; ++c) {
                        // A channel without a source mask sums to 0, so a target alpha with no
                        // source alpha is written as 0.
                        if (smask[c]) sum[c] += ((v & smask[c]) >> TrailingZeros(smask[c])) * wxy;
                    }
                }
            }
            uint32_t out = 0;
            for (int c = 0; c < 4; ++c) {
                if (!dmask[c]) continue;
                // Values are shifted into place but not rescaled between masks of different
                // widths: 31 from a 5-bit field stays 31 in an 8-bit one.
                out |= static_cast<uint32_t>((sum[c] / divisor) << TrailingZeros(dmask[c])) & dmask[c];
            }
            std::memcpy(dst->puc_Pixels + (size_t{y} * dw + x) * dbytes, &out, dbytes);
        }
    }
}

// Picks one source pixel per target pixel without blending. Both buffers are taken as four bytes
// per pixel, whatever uc_Depth says, and a refused call leaves the target untouched.
void TEX_ScaleNearest32(const TextureFileDesc* src, TextureFileDesc* dst) {
    const uint32_t sw = src->uw_Width, sh = src->uw_Height, dw = dst->uw_Width, dh = dst->uw_Height;
    if (!sw || !sh || !dw || !dh || !src->puc_Pixels || !dst->puc_Pixels) return;
    if (uint64_t{sw} * sh * 4 > src->ul_PixelBytes || uint64_t{dw} * dh * 4 > dst->ul_PixelBytes) return;
    // The column of every destination x, for any width.
    std::vector<uint32_t> columns(dw);
    const float step_x = static_cast<float>(sw) / static_cast<float>(dw);
    float at = 0.0f;
    for (uint32_t x = 0; x < dw; ++x) {
        // The position is a running float sum, so rounding could carry it to sw; the limit keeps
        // the column inside the row. For 3 to 2 the step is 1.5 and columns 0 and 1 are chosen.
        columns[x] = std::min(static_cast<uint32_t>(at), sw - 1);
        at += step_x;
    }
    const float step_y = static_cast<float>(sh) / static_cast<float>(dh);
    float row_at = 0.0f;
    for (uint32_t y = 0; y < dh; ++y) {
        const uint32_t row = std::min(static_cast<uint32_t>(row_at), sh - 1);
        row_at += step_y;
        const uint8_t* s = src->puc_Pixels + size_t{row} * sw * 4;
        uint8_t* d = dst->puc_Pixels + size_t{y} * dw * 4;
        for (uint32_t x = 0; x < dw; ++x) std::memcpy(d + 4 * size_t{x}, s + 4 * size_t{columns[x]}, 4);
    }
}
