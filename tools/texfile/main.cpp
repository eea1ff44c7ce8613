// texfile: shows the textures, palettes and fonts of an archive as the game
// reads them.
//
//   texfile info ARCHIVE KEY               type, format, width, height, depth, flags
//   texfile pixels ARCHIVE KEY OUT [--bmp] the bytes the driver's texture-create
//                                          slot receives on the renderer's display
//   texfile palette ARCHIVE KEY            colour count, flags, one colour a line
//   texfile font ARCHIVE KEY               one line per glyph that is not zero
//
// Keys are hexadecimal. A key the archive lacks or a file the readers refuse
// is reported on standard error with exit status 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "Libraries/ENGine/Sources/ENGine/ENGloop.h"
#include "Libraries/ENGine/Sources/WORld/WORuniverse.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXfile.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXfont.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXupload.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGio.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGopen.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGread.h"
#include "Extern/Base/common/src/base/streamreader.h"
#include "PCShell/PClog.h"

namespace {

constexpr int32_t kGameRedirectIndex = 4;

int Usage() {
    std::fputs(
        "usage: texfile info ARCHIVE KEY\n"
        "       texfile pixels ARCHIVE KEY OUT [--bmp]\n"
        "       texfile palette ARCHIVE KEY\n"
        "       texfile font ARCHIVE KEY\n",
        stderr);
    return 2;
}

// Ends at once, leaving what the engine code holds to the system.
[[noreturn]] void Fail(const std::string& text) {
    // _Exit need not flush stdio buffers, so both streams are flushed by hand; doing stdout first
    // keeps lines already printed ahead of the error.
    std::fflush(stdout);
    std::fprintf(stderr, "texfile: %s\n", text.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

// The failure handler that main gives to the archive code. It uses only the message and its
// detail, and it never returns, because Fail ends the process.
void PrintAndExit(const char*, int, const char*, const char* message, const char* detail) {
    char text[2048];
    ERR_FormatAssertText(text, sizeof text, message, detail);
    Fail(text);
}

std::string Hex(uint32_t key) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", key);
    return text;
}

// At most eight digits are taken after an optional 0x, so the value fits 32 bits even where
// unsigned long is no wider. 0x1F and 1f both give 31. The error text shows the key without its
// prefix.
uint32_t ParseKey(std::string_view s) {
    if (s.starts_with("0x") || s.starts_with("0X")) s.remove_prefix(2);
    if (s.empty() || s.size() > 8) Fail("not a hexadecimal key: " + std::string(s));
    std::string text(s);
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 16);
    if (*end) Fail("not a hexadecimal key: " + std::string(s));
    return static_cast<uint32_t>(v);
}

// Must run before a command touches the key. The lookup comes ahead of the texture list, so an
// absent key ends the program with its own message instead of a reader's refusal.
void Open(const std::string& path, uint32_t key) {
    LOA_SetRedirectIndex(kGameRedirectIndex);
    BIG_Open(path.c_str());
    uint32_t position = 0;
    if (!BIG_b_FindKey(key, &position)) Fail("key " + Hex(key) + " is not in the archive");
    TEX_InitList();
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    if (f) f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // One test serves two cases: a failed open, which skips the write, and an error during the
    // write both leave the stream in a failed state.
    if (!f) Fail("cannot write " + path);
}

// Gives back what the archive and the texture list hold.
int Close(int status) {
    // Runs only after a command that succeeded, since Fail leaves the process without coming back
    // here. The status is passed through, which lets main wrap the command call in this one.
    TEX_CloseList();
    LOA_EndSpeedMode();
    BIG_Close();
    WOR_FreeWorldListIndex();
    LOA_InitKeyIndexTable(0);
    ENG_gb_Quit = 1;  // the shared read buffer is only freed when quitting
    BIG_FreeGlobalBuffers();
    return status;
}

// Reads the description only, not the pixels; a caller gets a filled description or the program
// ends.
TextureFileDesc Info(uint32_t key) {
    TextureFileDesc r{};
    if (!TEX_LoadFileInfo(key, &r, false)) Fail("the texture readers refuse " + Hex(key));
    return r;
}

int InfoCommand(uint32_t key) {
    const TextureFileDesc r = Info(key);
    std::printf("%u %u %u %u %u 0x%04X\n", r.uc_Type, r.uc_Format, r.uw_Width, r.uw_Height, r.uc_Depth, r.uw_Flags);
    return 0;
}

// A viewable BMP of 32-bit pixels: top-down rows, blue first.
std::vector<uint8_t> Bmp(const TextureFileDesc& r, const std::vector<uint8_t>& pixels) {
    std::vector<uint8_t> b;
    auto put16 = [&](uint32_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto put32 = [&](uint32_t v) {
        put16(v & 0xFFFF);
        put16(v >> 16);
    };
    b.push_back('B');
    b.push_back('M');
    // 54 is the 14-byte file header plus the 40-byte info header, and also the offset of the
    // pixels below. A 2 by 2 image has 16 bytes of pixels and makes a file of 70.
    put32(static_cast<uint32_t>(54 + pixels.size()));
    put32(0);
    put32(54);
    put32(40);
    put32(r.uw_Width);
    // A negative height marks the rows as top-down, so they are written in the order they come: 64
    // is stored as 0xFFFFFFC0.
    put32(static_cast<uint32_t>(-static_cast<int32_t>(r.uw_Height)));
    put16(1);
    put16(32);
    put32(0);
    put32(static_cast<uint32_t>(pixels.size()));
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    // The driver receives engine colours (red first).
    for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
        // Swaps the first and third byte and keeps the fourth: 10 20 30 FF becomes 30 20 10 FF.
        // Rows need no padding, as 32-bit pixels always end on a multiple of four bytes.
        b.push_back(pixels[i + 2]);
        b.push_back(pixels[i + 1]);
        b.push_back(pixels[i]);
        b.push_back(pixels[i + 3]);
    }
    return b;
}

// Takes a texture through the steps of an upload and writes the bytes that would be handed over. A
// paletted reference is first expanded from its raw texture and palette; then the target is
// planned, the upload prepared and the pixels copied out of r. The size printed at the end is read
// from r after those steps, so it describes the written bytes and can differ from what the info
// command shows.
int PixelsCommand(uint32_t key, const std::string& out, bool bmp) {
    const uint32_t flags = TEX_C_DspRenderer;
    const int16_t index = TEX_AddTexture(key, 0, 0);
    TextureListEntry* entry = TEX_GetTexture(index);
    TextureFileDesc r = Info(key);
    // These types are refused before any pixels are loaded.
    if (r.uc_Type == TEX_C_Desc || r.uc_Type == TEX_C_AnimatedList) {
        Fail(Hex(key) + " has no pixels of its own (type " + std::to_string(r.uc_Type) + ")");
    }
    if (r.uc_Type == TEX_C_PalettedRef) {
        // Expanded through its palette to 32 bits, as the world texture pass does.
        const int16_t raw_index = TEX_ResolvePaletted(flags, &r, index);
        TextureListEntry* raw_entry = TEX_GetTexture(raw_index);
        PaletteListEntry* palette = TEX_GetPalette(static_cast<int32_t>(r.l_PaletteKey));
        if (!raw_entry || !palette || r.ul_Resolution == 2) Fail(Hex(key) + " names no raw pixels and palette");
        TextureFileDesc raw = Info(raw_entry->ul_Key);
        // The palette is loaded and expanded with the same swap setting; if the two calls
        // differed, the colour order could come out wrong.
        if (!TEX_LoadPalette(palette, (flags & TEX_C_DspSwap) != 0)) Fail("the palette of " + Hex(key) + " has no colours");
        if (!TEX_LoadFileData(raw_entry->ul_Key, &raw)) Fail("the texture readers refuse " + Hex(raw_entry->ul_Key));
        // r describes the reference, so it takes size and format from the raw file before the
        // expansion; the byte count and the BMP header below rely on them.
        r.uw_Width = raw.uw_Width;
        r.uw_Height = raw.uw_Height;
        r.uc_Format = raw.uc_Format;
        if (!TEX_ExpandPaletted(&r, &raw, palette, (flags & TEX_C_DspSwap) != 0)) {
            Fail("the raw pixels of " + Hex(key) + " do not fit its palette expansion");
        }
        TEX_FreeFileBuffers(&raw);
    }
    TEX_PlanTarget(flags, &r);
    if (!TEX_PrepareUpload(flags, entry, &r)) Fail("the texture readers refuse " + Hex(key));
    // Computed in 64 bits because width, height and depth multiplied can exceed 32. A 256 by 128
    // image at 32 bits gives 131072 bytes.
    uint64_t bytes = uint64_t{r.uw_Width} * r.uw_Height * r.uc_Depth / 8;
    // A native block carries its mip levels behind the image.
    if (r.uc_Type == TEX_C_Native) bytes = r.ul_PixelBytes;
    // Keeps the copy below within the buffer when the size computed from the dimensions is larger
    // than what was prepared.
    if (bytes > r.ul_PixelBytes) bytes = r.ul_PixelBytes;
    std::vector<uint8_t> pixels(r.puc_Pixels, r.puc_Pixels + bytes);
    if (bmp) {
        // Bmp moves four bytes per pixel and writes a fixed depth of 32, so other depths must stop
        // here.
        if (r.uc_Depth != 32) Fail("--bmp writes 32-bit textures only; " + Hex(key) + " has " + std::to_string(r.uc_Depth));
        WriteFile(out, Bmp(r, pixels));
    } else {
        WriteFile(out, pixels);
    }
    std::printf("%u %u %u\n", r.uw_Width, r.uw_Height, r.uc_Depth);
    // Freed only now: pixels is a copy, but it was taken from the buffer that r holds.
    TEX_FreeFileBuffers(&r);
    return 0;
}

int PaletteCommand(uint32_t key) {
    PaletteListEntry* palette = TEX_GetPalette(TEX_AddPalette(key, 0));
    TEX_LoadPalette(palette, true);
    // The load's outcome is judged by the colour pointer: null gives a count of 0 and the error
    // below. Otherwise the flag chooses between 16 and 256 colours.
    const uint32_t count = palette->pul_Colors ? ((palette->uw_Flags & TEX_C_Pal16) ? 16 : 256) : 0;
    if (!count) Fail(Hex(key) + " is not a palette file (flags " + std::to_string(palette->uw_Flags) + ")");
    std::printf("%u 0x%02X\n", count, palette->uw_Flags);
    for (uint32_t i = 0; i < count; ++i) std::printf("%08X\n", palette->pul_Colors[i]);
    return 0;
}

// Prints the glyph table of a font texture. The pixels are loaded but not used, so their buffers
// are freed at once; the glyphs come from the descriptor table, which is searched by texture key
// after the load.
int FontCommand(uint32_t key) {
    TextureFileDesc r = Info(key);
    if (!(r.uw_Flags & TEX_C_FlagFont)) Fail(Hex(key) + " is not a font texture");
    if (!TEX_LoadFileData(key, &r)) Fail("the texture readers refuse " + Hex(key));
    TEX_FreeFileBuffers(&r);
    const FontDescriptor* font = nullptr;
    for (int32_t i = 0; i < TEX_gl_NumberOfFontDesc; ++i) {
        // The loop does not stop at a match, so if several descriptors carry the key, the last one
        // is used.
        if (TEX_gdst_FontDesc[i].ul_TextureKey == key) font = &TEX_gdst_FontDesc[i];
    }
    if (!font) Fail(Hex(key) + " has no font descriptor");
    for (int c = 0; c < TEX_C_GlyphCount; ++c) {
        const float* g = font->af_Glyph[c];
        if (g[0] == 0 && g[1] == 0 && g[2] == 0 && g[3] == 0) continue;
        // The table starts at TEX_C_FirstGlyph, so the printed number is the table index shifted
        // by it. Twelve digits are enough to read the same float back.
        std::printf("%d %.12g %.12g %.12g %.12g\n", c + TEX_C_FirstGlyph, g[0], g[1], g[2], g[3]);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Every command needs an archive and a key, and this check is what makes args[2] below valid.
    if (args.size() < 3) return Usage();
    const std::string& command = args[0];
    // Set before the first archive call, so that a failure inside the engine code is reported
    // through Fail.
    BIG_SetFailureHandler(PrintAndExit);
    BIG_CreateStreamReader();
    // Parsed before the command is looked at, so a malformed key gives status 1 even with an
    // unknown command.
    const uint32_t key = ParseKey(args[2]);
    if (command == "info" && args.size() == 3) {
        Open(args[1], key);
        // The command runs in full as the argument before Close begins, so the archive and the
        // lists are still there while it works.
        return Close(InfoCommand(key));
    }
    if (command == "pixels" && (args.size() == 4 || (args.size() == 5 && args[4] == "--bmp"))) {
        Open(args[1], key);
        // The condition above lets a fifth argument through only if it is --bmp, so the count
        // alone can serve as the flag.
        return Close(PixelsCommand(key, args[3], args.size() == 5));
    }
    if (command == "palette" && args.size() == 3) {
        Open(args[1], key);
        return Close(PaletteCommand(key));
    }
    if (command == "font" && args.size() == 3) {
        Open(args[1], key);
        return Close(FontCommand(key));
    }
    return Usage();
}
