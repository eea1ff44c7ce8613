#pragma once
// What the menus' engine classes take from the renderer and its texture
// manager, as one table so that a test can put a recording renderer in its
// place (the display drivers are swapped the same way).

#include <cstdint>

struct PCNamedTexture;

struct MNU_tdst_Renderer {
    void (*pfn_DrawQuads2D)(float x1, float y1, float x2, float y2, float tu1, float tv1, float tu2, float tv2,
                            uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3, float angle, uint32_t blend,
                            const PCNamedTexture* texture);
    PCNamedTexture* (*pfn_CreateTextureFromMemory)(const char* name, const void* data, uint32_t size,
                                                   uint32_t mode);
    PCNamedTexture* (*pfn_FindNamedTexture)(const char* name);
    void (*pfn_ReleaseTexture)(PCNamedTexture* texture);
    uint32_t (*pfn_GetScreenWidth)();
    uint32_t (*pfn_GetScreenHeight)();
};

// The engine's renderer unless a test replaced it.
extern MNU_tdst_Renderer MNU_gst_Renderer;
// Puts the engine's renderer back.
void MNU_ResetRenderer();

// Screen pixels per menu unit across and down the page.
float MNU_ScaleX();
float MNU_ScaleY();

// A path a package gives may only reach inside the game folder: absolute
// paths and ".." parts are refused.
bool MNU_IsSafeDataPath(const char* path);

#include <vector>

// Reads a file of the menus: from the PC data pack under the path lower-cased
// with '/' separators, else from disk under the path as given. A disk file
// that is missing or empty is logged as "<what> '<path>' was not found" or
// "... is empty" and fails.
bool MNU_ReadMenuFile(const char* path, const char* what, std::vector<uint8_t>& out);
