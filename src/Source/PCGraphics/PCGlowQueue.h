#pragma once
// The glow queue: the elements drawn this frame whose material writes the
// glow mask, each with the render-state cache, blend state and stream state
// it was drawn with, redrawn into the back buffer's alpha channel before the
// post effects run. Entries stay allocated from frame to frame. Main thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/Graphics/GfxDevice.h"
#include "Source/PCGraphics/PCBlendState.h"
#include "Source/PCGraphics/PCRenderStateMgr.h"
#include "Source/PCGraphics/PCStream.h"

class PCIndexBufferRef;

class PCGlowQueue {
public:
    static constexpr uint32_t kFirstCapacity = 125;

    struct Entry {
        PCRenderStateMgr st_RenderState;
        PCBlendState st_Blend;
        PCStream st_Stream;
        uint32_t ul_DrawFlags = 0;
        PCIndexBufferRef* pst_Geometry = nullptr;
        std::unique_ptr<uint8_t[]> p_Vertices;  // 3 element vertices a triangle
        int32_t l_Count = 0;                    // triangles
    };

    PCGlowQueue() = default;
    PCGlowQueue(const PCGlowQueue&) = delete;
    PCGlowQueue& operator=(const PCGlowQueue&) = delete;

    void SetDevice(gfx::Device* device) { mp_Device = device; }
    // Queues a cached geometry object, or a vertex copy the queue takes over
    // (a block made with new[]); ignored while replaying.
    void Add(PCIndexBufferRef* geometry, uint8_t* vertices, int32_t count);
    // Clears the alpha channel and replays the queued elements into it.
    void RenderMask();
    // Drops the queued entries unreplayed (their vertex copies freed).
    void Clear();

    uint32_t GetCount() const { return mul_Count; }
    uint32_t GetCapacity() const { return mul_Capacity; }
    const Entry* GetEntry(uint32_t i) const { return i < mul_Count ? mapo_Entries[i].get() : nullptr; }
    bool IsReplaying() const { return mb_Replaying; }

private:
    gfx::Device* mp_Device = nullptr;
    std::vector<std::unique_ptr<Entry>> mapo_Entries;
    uint32_t mul_Capacity = 0;
    uint32_t mul_Count = 0;
    bool mb_Replaying = false;
};

extern PCGlowQueue g_GlowQueue;

void PCGlowQueue_SetDevice(gfx::Device* device);
// The element drawing's call: built vertices (a heap block of element
// vertices that the queue owns and frees with delete[]) or a cached index
// buffer, with the triangle count.
void PCGlowQueue_Add(uint8_t* vertices, PCIndexBufferRef* indices, int32_t triangles);
void PCGlowQueue_RenderMask();
