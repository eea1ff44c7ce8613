/*
 * Connects menu code to the engine's drawing, textures and files. Renderer calls go through a
 * replaceable table of function pointers that starts as a copy of the engine's own. The scale
 * functions combine that table's screen size with the current page size. File reading tries the
 * data pack first and then the disk; it does not check the path, so callers run MNU_IsSafeDataPath
 * beforehand.
 */
#include "Menus/Engine/MNU_Renderer.h"

#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "Menus/Engine/MNU_MenuSystem.h"
#include "PCShell/PCdatapack.h"
#include "PCShell/PClog.h"
#include "Platform/Kernel/Files.h"
#include "Source/PCGraphics/PCDraw.h"
#include "Source/PCGraphics/PCRender.h"
#include "Source/PCTextureMgr/PCTextureMgr.h"

namespace {

PCNamedTexture* Create(const char* name, const void* data, uint32_t size, uint32_t mode) {
    return g_TextureMgr.CreateTextureFromMemory(name, data, size, mode);
}
PCNamedTexture* Find(const char* name) { return g_TextureMgr.FindNamedTexture(name); }
void Release(PCNamedTexture* texture) { g_TextureMgr.ReleaseTexture(texture); }

// The entries are matched by position and must keep the order of the struct's members.
constexpr MNU_tdst_Renderer kEngine = {PCGraphics_DrawQuads2D, Create, Find, Release, PCGraphics_GetScreenWidth,
                                       PCGraphics_GetScreenHeight};

}  // namespace

MNU_tdst_Renderer MNU_gst_Renderer = kEngine;

void MNU_ResetRenderer() { MNU_gst_Renderer = kEngine; }

// A 640-unit page on a 1280-pixel screen gives 2. A page width of zero or less gives 0 instead of
// a division by zero.
float MNU_ScaleX() {
    return g_MenuPageWidth > 0
               ? static_cast<float>(MNU_gst_Renderer.pfn_GetScreenWidth()) / static_cast<float>(g_MenuPageWidth)
               : 0.0f;
}

float MNU_ScaleY() {
    return g_MenuPageHeight > 0
               ? static_cast<float>(MNU_gst_Renderer.pfn_GetScreenHeight()) / static_cast<float>(g_MenuPageHeight)
               : 0.0f;
}

bool MNU_IsSafeDataPath(const char* path) {
    if (!path) return false;
    std::string_view p(path);
    if (p.empty()) return true;
    if (p[0] == '/' || p[0] == '\\' || p.find(':') != std::string_view::npos) return false;
    // ".." as a whole part between separators.
    size_t start = 0;
    // The last part is tested too, so "a/.." is refused, while "a..b/c" passes. Using <= lets a
    // trailing separator end in an empty part.
    while (start <= p.size()) {
        size_t end = p.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = p.size();
        if (p.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return true;
}

bool MNU_ReadMenuFile(const char* path, const char* what, std::vector<uint8_t>& out) {
    out.clear();
    // Pack lookups use lower case and forward slashes, so "Menus\Main.TGA" becomes
    // "menus/main.tga"; the disk is asked for the path as given.
    std::string pack_name(path);
    for (char& c : pack_name) {
        if (c == '\\') c = '/';
        else if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    if (PCDataPack* pack = PC_GetDataPack()) {
        if (std::unique_ptr<PCDataFile> file = pack->OpenFile(pack_name)) {
            out.assign(file->GetData(), file->GetData() + file->GetSize());
            return true;
        }
    }
    if (!plat::FileExists(path)) {
        PC_LogPrintf("%s '%s' was not found\n", what, path);
        return false;
    }
    if (!plat::ReadWholeFile(path, out, PC_MAX_DATA_FILE_SIZE) || out.empty()) {
        PC_LogPrintf("%s '%s' is empty\n", what, path);
        // Clearing here means a failed read leaves no partial bytes with the caller.
        out.clear();
        return false;
    }
    return true;
}
