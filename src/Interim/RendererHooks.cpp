#include "Interim/RendererHooks.h"

#include <cstring>

#include "Interim/Trace.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"

#define HOOK(name) Interim_Trace(#name)

int32_t Interim_gl_RendererInitStatus = 0;

int32_t Xbox_l_Init(void*, DisplayRecord* display) {
    HOOK(Xbox_l_Init);
    CurrentDisplay = display;
    return Interim_gl_RendererInitStatus;
}
int32_t Xbox_l_Close(DisplayRecord*) {
    HOOK(Xbox_l_Close);
    return 0;
}
void Xbox_v_Clear(uint32_t, uint32_t) { HOOK(Xbox_v_Clear); }
void Xbox_v_DrawRect2D(float, float, float, float, uint32_t, uint32_t) { HOOK(Xbox_v_DrawRect2D); }
void Xbox_v_Flip() { HOOK(Xbox_v_Flip); }
void Xbox_v_SetWorldMatrix(const MATH_tdst_Matrix*) { HOOK(Xbox_v_SetWorldMatrix); }
void Xbox_v_SetCamera(DisplayCamera* camera) {
    HOOK(Xbox_v_SetCamera);
    if (camera->f_ViewportScaleX == 0.0f) {
        camera->f_ViewportScaleX = 1.0f;
        camera->f_ViewportOffsetX = 0.0f;
    }
    if (camera->f_ViewportScaleY == 0.0f) {
        camera->f_ViewportScaleY = 1.0f;
        camera->f_ViewportOffsetY = 0.0f;
    }
}
void Xbox_l_DrawElement(void*, MATH_tdst_Vector*, void*, uint32_t) { HOOK(Xbox_l_DrawElement); }
uint32_t Xbox_l_Request(uint32_t, uintptr_t) {
    HOOK(Xbox_l_Request);
    return 0;
}
void Xbox_v_SetBlendMode(int32_t, uint32_t, uint32_t) { HOOK(Xbox_v_SetBlendMode); }
void Xbox_l_DrawSprites(void*, MATH_tdst_Vector*, uint32_t) { HOOK(Xbox_l_DrawSprites); }
void Xbox_l_TextureCreate(DisplayRecord*, TextureListEntry*, TextureFileDesc*, int32_t) {
    HOOK(Xbox_l_TextureCreate);
}
void Xbox_l_PaletteSet(DisplayRecord*, PaletteListEntry*, int32_t) { HOOK(Xbox_l_PaletteSet); }
void Xbox_l_TextureSetPalette(DisplayRecord*, int32_t, int32_t, int32_t, int32_t) {
    HOOK(Xbox_l_TextureSetPalette);
}
void Xbox_l_TextureDelete(DisplayRecord*, int32_t) { HOOK(Xbox_l_TextureDelete); }
void Xbox_l_PaletteDelete(DisplayRecord*, int32_t) { HOOK(Xbox_l_PaletteDelete); }
void Xbox_v_SetRenderTarget(int32_t, int32_t) { HOOK(Xbox_v_SetRenderTarget); }

void PCRenderStateMgr_ResetStateBits() { HOOK(PCRenderStateMgr_ResetStateBits); }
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
