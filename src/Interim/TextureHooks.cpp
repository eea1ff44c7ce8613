/*
 * Traces calls to the texture module's neighbours and owns the frame blocks of animated textures,
 * one per texture index. Adding takes over the block and frees the one held before.
 */
#include "Interim/TextureHooks.h"

#include <map>

#include "Interim/Trace.h"
#include "Extern/Base/common/src/base/memory/allocator.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXstruct.h"

#define HOOK(name) Interim_Trace(#name)

uint32_t TEX_ProcKindCreate(uint16_t, const uint8_t*, uint32_t, uint16_t, uint16_t) {
    HOOK(TEX_ProcKindCreate);
    return 0;
}

static std::map<int16_t, TEX_tdst_AnimFrame*>& AnimatedFrames() {
    static std::map<int16_t, TEX_tdst_AnimFrame*> frames;
    return frames;
}

void TEX_AnimatedRelease(int16_t index) {
    HOOK(TEX_AnimatedRelease);
    // An index without a block is traced and nothing more, so a repeated release is harmless.
    auto it = AnimatedFrames().find(index);
    if (it == AnimatedFrames().end()) return;
    FreeToOwner(it->second);
    AnimatedFrames().erase(it);
}

void TEX_ProcAdd(int16_t, uint16_t, uint16_t, uint32_t) { HOOK(TEX_ProcAdd); }
void TEX_ProcCreateResources(DisplayRecord*) { HOOK(TEX_ProcCreateResources); }

void TEX_AnimatedAdd(int16_t index, uint8_t count, uint16_t, TEX_tdst_AnimFrame* frames) {
    HOOK(TEX_AnimatedAdd);
    // Frees the block held so far, so the new one must be a different block. One add therefore
    // traces two names.
    TEX_AnimatedRelease(index);
    if (frames) AnimatedFrames()[index] = frames;
    if (TextureListEntry* e = TEX_GetTexture(index)) e->w_Linked = frames && count ? frames[0].w_Index : int16_t{-1};
}

