#include "Interim/RendererHooks.h"

#include <cstring>

#include "Interim/Trace.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"

#define HOOK(name) Interim_Trace(#name)

void ShadowMgr_RenderReceivers() { HOOK(ShadowMgr_RenderReceivers); }
void PCGlowQueue_RenderMask() { HOOK(PCGlowQueue_RenderMask); }
void PCOverlayBatchMgr_Render() { HOOK(PCOverlayBatchMgr_Render); }
void PCSpecialPassMgr_Render() { HOOK(PCSpecialPassMgr_Render); }
void PCGraphics_DrawFade(DisplayRecord*) { HOOK(PCGraphics_DrawFade); }

// ------------------------------------------------ renderer objects of the mesh drawing

namespace {
uint64_t Ptr(const void* p) { return reinterpret_cast<uintptr_t>(p); }
uint64_t FloatBits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}
void Record(const char* name, std::vector<uint64_t> args) {
    Interim_Trace(name);
    Interim_RendererCalls().push_back({name, std::move(args)});
}
}  // namespace

std::vector<Interim_tdst_RendererCall>& Interim_RendererCalls() {
    static std::vector<Interim_tdst_RendererCall> calls;
    return calls;
}

void* PCBufferMgr_CreateVertexBuffer(uint32_t count, uint32_t size, uint32_t format, const void* data) {
    auto* b = new Interim_tdst_VertexBuffer{count, size, format, {}};
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (bytes) b->data.assign(bytes, bytes + size_t{count} * size);
    Record("PCBufferMgr_CreateVertexBuffer", {count, size, format});
    return b;
}
void PCBufferMgr_ReleaseVertexBuffer(void* buffer) {
    Record("PCBufferMgr_ReleaseVertexBuffer", {Ptr(buffer)});
    delete static_cast<Interim_tdst_VertexBuffer*>(buffer);
}
void* PCIndexBufferRef_Init(uint32_t triangles, const uint16_t* data) {
    auto* b = new Interim_tdst_IndexBuffer{triangles, {}};
    if (data) {
        b->indices.resize(size_t{triangles} * 3);
        std::memcpy(b->indices.data(), data, b->indices.size() * 2);
    }
    Record("PCIndexBufferRef_Init", {triangles});
    return b;
}
void PCIndexBufferRef_Release(void* reference) {
    Record("PCIndexBufferRef_Release", {Ptr(reference)});
    delete static_cast<Interim_tdst_IndexBuffer*>(reference);
}
void PCStream_SetVertexFormat(int32_t format, void* buffer0, void* buffer1) {
    Record("PCStream_SetVertexFormat", {static_cast<uint64_t>(format), Ptr(buffer0), Ptr(buffer1)});
}
void PCRenderStateMgr_SetLighting(int on) { Record("PCRenderStateMgr_SetLighting", {static_cast<uint64_t>(on)}); }
void PCRenderStateMgr_SetBoneCount(uint32_t bones) { Record("PCRenderStateMgr_SetBoneCount", {bones}); }
void PCRenderStateMgr_SetBoneMatrix(uint32_t index, const MATH_tdst_Matrix* m) {
    std::vector<uint64_t> args{index};
    const auto* f = reinterpret_cast<const float*>(m);
    for (int i = 0; i < 16; ++i) args.push_back(FloatBits(f[i]));
    Record("PCRenderStateMgr_SetBoneMatrix", std::move(args));
}
void PCRenderStateMgr_SetTextureMatrix(const float* t) {
    std::vector<uint64_t> args;
    if (t) {
        for (int i = 0; i < 6; ++i) args.push_back(FloatBits(t[i]));
    }
    Record("PCRenderStateMgr_SetTextureMatrix", std::move(args));
}
void PCRenderStateMgr_SetTexGenFromNormals(const MATH_tdst_Matrix* camera) {
    Record("PCRenderStateMgr_SetTexGenFromNormals", {Ptr(camera)});
}
void PCRenderStateMgr_SetDepthBias(float bias) { Record("PCRenderStateMgr_SetDepthBias", {FloatBits(bias)}); }
void PCRenderStateMgr_SetSecondStage(int32_t texture, uint32_t flags) {
    Record("PCRenderStateMgr_SetSecondStage", {static_cast<uint64_t>(texture), flags});
}
void PCRenderStateMgr_ResetSecondStage() { Record("PCRenderStateMgr_ResetSecondStage", {}); }
void ShadowMgr_AddReceiver(OBJ_tdst_GameObject* object) { Record("ShadowMgr_AddReceiver", {Ptr(object)}); }
void ShadowMgr_RenderShadowMap(OBJ_tdst_GameObject* object, GraphicObject* mesh) {
    Record("ShadowMgr_RenderShadowMap", {Ptr(object), Ptr(mesh)});
}
bool Interim_gb_SpecialPassContains = false;
bool PCSpecialPassMgr_Contains(OBJ_tdst_GameObject* object) {
    Record("PCSpecialPassMgr_Contains", {Ptr(object)});
    return Interim_gb_SpecialPassContains;
}
void PCSpecialPassMgr_Add(OBJ_tdst_GameObject* object, const MATH_tdst_Matrix* camera) {
    Record("PCSpecialPassMgr_Add", {Ptr(object), Ptr(camera)});
}
void PCGraphics_DrawSpecialElement(OBJ_tdst_Visual* visual, GraphicObject* graphic_object) {
    Record("PCGraphics_DrawSpecialElement", {Ptr(visual), Ptr(graphic_object)});
}
std::vector<Interim_GlowEntry>& Interim_GlowQueue() {
    static std::vector<Interim_GlowEntry> queue;
    return queue;
}
void PCGlowQueue_Add(uint8_t* vertices, PCIndexBufferRef* indices, int32_t triangles) {
    HOOK(PCGlowQueue_Add);
    Interim_GlowEntry e{{}, indices, triangles};
    if (vertices && triangles > 0) e.vertices.assign(vertices, vertices + static_cast<size_t>(triangles) * 108);
    delete[] vertices;
    Interim_GlowQueue().push_back(std::move(e));
}
void PCScreenMgr_Init(gfx::Device*, DisplayRecord*) { HOOK(PCScreenMgr_Init); }
void PCScreenMgr_Close() { HOOK(PCScreenMgr_Close); }
void PCScreenMgr_OnDeviceLost() { HOOK(PCScreenMgr_OnDeviceLost); }
void PCScreenMgr_OnDeviceReset() { HOOK(PCScreenMgr_OnDeviceReset); }
void PCSpecialPassMgr_SetDevice(gfx::Device*) { HOOK(PCSpecialPassMgr_SetDevice); }
void PCOverlayBatchMgr_SetDevice(gfx::Device*) { HOOK(PCOverlayBatchMgr_SetDevice); }
void PCOverlayBatchMgr_Close() { HOOK(PCOverlayBatchMgr_Close); }
void PCGlowQueue_SetDevice(gfx::Device*) { HOOK(PCGlowQueue_SetDevice); }
void ShadowMgr_SetDevice(gfx::Device*) { HOOK(ShadowMgr_SetDevice); }
void VIDEO_RequestDraw() { HOOK(VIDEO_RequestDraw); }
