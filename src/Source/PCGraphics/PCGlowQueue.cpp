/*
 * Collects elements during a frame and later redraws them so that their alpha alone lands in the
 * back buffer. Add stores a snapshot of the global render-state, blend and stream objects beside a
 * geometry pointer or an owned vertex block. RenderMask loads those snapshots back into the same
 * globals, draws, empties the queue and then puts back what the globals held before. Clear empties
 * the queue without drawing. The free functions forward to the one shared queue.
 */
#include "Source/PCGraphics/PCGlowQueue.h"

#include <cstring>

#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Source/PCGraphics/PCBufferMgr.h"
#include "Source/PCGraphics/PCDraw.h"
#include "Source/PCGraphics/PCRender.h"

PCGlowQueue g_GlowQueue;

namespace {

// Colour channels off, the blend-mode bits cleared: only the alpha that the
// material writes reaches the buffer.
constexpr uint32_t kBlendModeBits = 0xF0000;

uint32_t DrawFlags() { return CurrentDisplay ? CurrentDisplay->ul_CurrentDrawFlags : 0; }

}  // namespace

void PCGlowQueue::Add(PCIndexBufferRef* geometry, uint8_t* vertices, int32_t count) {
    // Ownership is taken before the first return, so the block is freed even when the call is
    // ignored, or when a geometry pointer is given as well.
    std::unique_ptr<uint8_t[]> copy(vertices);
    if (mb_Replaying) return;
    if (mul_Count == mul_Capacity) {
        // Capacity goes 125, 250, 500 and so on. Growing moves the pointers, not the entries, and
        // a new slot stays null until it is first used.
        mul_Capacity = mul_Capacity ? mul_Capacity * 2 : kFirstCapacity;
        mapo_Entries.resize(mul_Capacity);
    }
    std::unique_ptr<Entry>& slot = mapo_Entries[mul_Count];
    if (!slot) slot = std::make_unique<Entry>();
    Entry& e = *slot;
    e.pst_Geometry = geometry;
    e.p_Vertices = geometry ? nullptr : std::move(copy);
    e.l_Count = count;
    e.ul_DrawFlags = DrawFlags();
    e.st_RenderState.CopyFrom(g_RenderStateMgr);
    e.st_Blend.CopyFrom(g_BlendState);
    e.st_Stream.CopyState(g_Stream);
    ++mul_Count;
}

void PCGlowQueue::RenderMask() {
    gfx::Device* dev = mp_Device ? mp_Device : g_Stream.GetDevice();
    if (!dev) {
        mul_Count = 0;
        return;
    }
    auto saved_state = std::make_unique<PCRenderStateMgr>();
    PCBlendState saved_blend;
    PCStream saved_stream;
    saved_state->CopyFrom(g_RenderStateMgr);
    saved_blend.CopyFrom(g_BlendState);
    saved_stream.CopyState(g_Stream);

    // The fill changes the blend state, so it has to follow the saves above. It runs for an empty
    // queue too, so the alpha is cleared even in a frame without glow.
    g_PCRender.ClearTargets(4, 0, 1.0f, 0);

    if (mul_Count) {
        mb_Replaying = true;
        for (uint32_t i = 0; i < mul_Count; ++i) {
            Entry& e = *mapo_Entries[i];
            g_RenderStateMgr.CopyFrom(e.st_RenderState);
            g_BlendState.CopyFrom(e.st_Blend);
            // The alpha reference and texture stay those of the original draw; the blend bits and
            // the colour writes are what change.
            g_BlendState.Set((e.st_Blend.GetMode() & ~kBlendModeBits) | BLS_NO_COLOUR, e.st_Blend.GetAlphaRef(),
                             e.st_Blend.GetTexture());
            g_BlendState.Invalidate();
            if (e.pst_Geometry) {
                g_Stream.CopyState(e.st_Stream);
                g_Stream.Restore();
                g_RenderStateMgr.Flush();
                g_BlendState.Apply(e.ul_DrawFlags);
                e.pst_Geometry->Draw(dev);
            } else if (e.p_Vertices && e.l_Count > 0) {
                const auto triangles = static_cast<uint32_t>(e.l_Count);
                g_Stream.SetVertexFormat(PCSTREAM_ELEMENT, nullptr, nullptr);
                g_RenderStateMgr.Flush();
                g_BlendState.Apply(e.ul_DrawFlags);
                PCDynVertexBuffer* ring = g_BufferMgr.FindDynVertexBuffer(gfx::FVF_ELEMENT);
                if (!ring) ring = g_BufferMgr.GetDynVertexBuffer(45000, sizeof(PCElementVertex), gfx::FVF_ELEMENT);
                uint8_t* to = ring->Lock(3 * triangles);
                std::memcpy(to, e.p_Vertices.get(), static_cast<size_t>(triangles) * 3 * sizeof(PCElementVertex));
                PCRender_DrawDynamic(gfx::PT_TRIANGLELIST, triangles);
            }
            // A vertex block lasts for one replay, while the Entry object stays for Add to fill
            // again.
            e.p_Vertices.reset();
            e.pst_Geometry = nullptr;
        }
        mul_Count = 0;
        mb_Replaying = false;
    }

    g_Stream.CopyState(saved_stream);
    g_Stream.Restore();
    g_RenderStateMgr.CopyFrom(*saved_state);
    g_BlendState.CopyFrom(saved_blend);
    g_BlendState.Invalidate();
}

void PCGlowQueue::Clear() {
    for (uint32_t i = 0; i < mul_Count; ++i) {
        mapo_Entries[i]->p_Vertices.reset();
        mapo_Entries[i]->pst_Geometry = nullptr;
    }
    mul_Count = 0;
}

void PCGlowQueue_SetDevice(gfx::Device* device) { g_GlowQueue.SetDevice(device); }
void PCGlowQueue_Add(uint8_t* vertices, PCIndexBufferRef* indices, int32_t triangles) {
    g_GlowQueue.Add(indices, vertices, triangles);
}
void PCGlowQueue_RenderMask() { g_GlowQueue.RenderMask(); }
