/*
 * Replaces the engine's renderer table with functions that write into the RecordingRenderer alive
 * at the time. The constructor sets the current recorder and fills the table, and the destructor
 * restores the table before clearing the pointer. The functions use that pointer unchecked, so
 * menu code may draw or touch textures just while a recorder exists, and one recorder at a time.
 */
#include "MenuRenderer.h"

#include "Menus/Engine/MNU_Renderer.h"

namespace menutest {

namespace {
RecordingRenderer* g_current = nullptr;

// The records stand for textures the menus only pass on; nothing reads them.
gfx::Texture* FakeTexture() { return reinterpret_cast<gfx::Texture*>(static_cast<uintptr_t>(0x1000)); }

void Draw(float x1, float y1, float x2, float y2, float tu1, float tv1, float tu2, float tv2, uint32_t c0, uint32_t c1,
          uint32_t c2, uint32_t c3, float angle, uint32_t blend, const PCNamedTexture* texture) {
    g_current->quads.push_back({x1, y1, x2, y2, tu1, tv1, tu2, tv2, {c0, c1, c2, c3}, angle, blend, texture});
}

PCNamedTexture* Create(const char* name, const void* data, uint32_t size, uint32_t mode) {
    RecordingRenderer& r = *g_current;
    r.calls.push_back({"create", name, mode});
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Copied before the name is looked up, so a repeated creation is recorded too.
    r.created_bytes.emplace_back(bytes, bytes + size);
    // A new name gets an empty slot here, filled below. A known name keeps its first record and
    // size and gains a reference.
    auto& slot = r.textures[name];
    if (slot) {
        ++slot->l_RefCount;
        return slot.get();
    }
    slot = std::make_unique<PCNamedTexture>();
    slot->s_Name = name;
    // A failed creation still returns a named, counted record, just without texture or size.
    if (!r.fail_creation) {
        slot->p_Texture = FakeTexture();
        slot->l_Width = r.texture_width;
        slot->l_Height = r.texture_height;
    }
    return slot.get();
}

PCNamedTexture* Find(const char* name) {
    RecordingRenderer& r = *g_current;
    r.calls.push_back({"find", name, 0});
    auto it = r.textures.find(name);
    if (it == r.textures.end()) return nullptr;
    ++it->second->l_RefCount;
    return it->second.get();
}

void Release(PCNamedTexture* texture) {
    RecordingRenderer& r = *g_current;
    r.calls.push_back({"release", texture->s_Name, 0});
    // Dropping the last reference destroys the record, so the caller's pointer is dead afterwards.
    if (--texture->l_RefCount <= 0) r.textures.erase(texture->s_Name);
}

uint32_t Width() { return g_current->screen_width; }
uint32_t Height() { return g_current->screen_height; }
}  // namespace

RecordingRenderer::RecordingRenderer() {
    g_current = this;
    MNU_gst_Renderer = {Draw, Create, Find, Release, Width, Height};
}

RecordingRenderer::~RecordingRenderer() {
    MNU_ResetRenderer();
    g_current = nullptr;
}

RecordingRenderer& RecordingRenderer::Get() { return *g_current; }

}  // namespace menutest
