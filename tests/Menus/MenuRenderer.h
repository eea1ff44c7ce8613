#pragma once
// A recording renderer for the menus: every screen quad and every texture
// creation, lookup and release is written down, textures are records of a
// set size shared by name, and the screen size is the test's.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Source/PCTextureMgr/PCTextureMgr.h"

namespace menutest {

struct Quad {
    float x0, y0, x1, y1, tu0, tv0, tu1, tv1;
    uint32_t c[4];
    float angle;
    uint32_t blend;
    const PCNamedTexture* texture;
};

struct TextureCall {
    std::string op;  // "create", "find", "release"
    std::string name;
    uint32_t size_or_mode = 0;
    bool operator==(const TextureCall&) const = default;
};

class RecordingRenderer {
public:
    // Installs itself in place of the engine's renderer; the destructor puts
    // the engine's back.
    RecordingRenderer();
    ~RecordingRenderer();
    static RecordingRenderer& Get();

    std::vector<Quad> quads;
    std::vector<TextureCall> calls;
    std::vector<std::vector<uint8_t>> created_bytes;  // the image bytes of each creation
    uint32_t screen_width = 640, screen_height = 480;
    int32_t texture_width = 64, texture_height = 32;  // size of textures made
    bool fail_creation = false;                       // made records get no texture
    std::map<std::string, std::unique_ptr<PCNamedTexture>> textures;

    int32_t RefCount(const std::string& name) const {
        auto it = textures.find(name);
        return it == textures.end() ? 0 : it->second->l_RefCount;
    }
};

}  // namespace menutest
