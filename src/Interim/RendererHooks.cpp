/*
 * Replaces renderer calls with records: each call adds its name to the trace and its name and
 * arguments, as 64-bit words, to one shared list. The buffer functions also build heap objects
 * with copies of the caller's data, which the matching release deletes. Nothing here empties the
 * list, so a test clears it through the returned reference.
 */
#include "Interim/RendererHooks.h"

#include <cstring>

#include "Interim/Trace.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"

#define HOOK(name) Interim_Trace(#name)

// ------------------------------------------------ renderer objects of the mesh drawing

namespace {
uint64_t Ptr(const void* p) { return reinterpret_cast<uintptr_t>(p); }
// Keeps the exact bit pattern: 1.0f is recorded as 0x3F800000, and -0.0f stays distinct from 0.0f.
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
    // A null source leaves data empty while the count, size and format are still kept.
    if (bytes) b->data.assign(bytes, bytes + size_t{count} * size);
    Record("PCBufferMgr_CreateVertexBuffer", {count, size, format});
    return b;
}
void PCBufferMgr_ReleaseVertexBuffer(void* buffer) {
    // The address is recorded before the object goes away. The cast is unchecked, so the pointer
    // must come from PCBufferMgr_CreateVertexBuffer; null is recorded as 0 and deletes nothing.
    Record("PCBufferMgr_ReleaseVertexBuffer", {Ptr(buffer)});
    delete static_cast<Interim_tdst_VertexBuffer*>(buffer);
}
void* PCIndexBufferRef_Init(uint32_t triangles, const uint16_t* data) {
    auto* b = new Interim_tdst_IndexBuffer{triangles, {}};
    if (data) {
        // Three 16-bit indices per triangle: 2 triangles make 6 indices and a copy of 12 bytes.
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
    // A negative format is sign-extended to 64 bits, so a test must compare with the same cast.
    Record("PCStream_SetVertexFormat", {static_cast<uint64_t>(format), Ptr(buffer0), Ptr(buffer1)});
}
void PCRenderStateMgr_SetLighting(int on) { Record("PCRenderStateMgr_SetLighting", {static_cast<uint64_t>(on)}); }
void PCRenderStateMgr_SetBoneCount(uint32_t bones) { Record("PCRenderStateMgr_SetBoneCount", {bones}); }
void PCRenderStateMgr_SetBoneMatrix(uint32_t index, const MATH_tdst_Matrix* m) {
    std::vector<uint64_t> args{index};
    const auto* f = reinterpret_cast<const float*>(m);
    // Reads the matrix as 16 consecutive floats, so the record holds 17 words with the index
    // first.
    for (int i = 0; i < 16; ++i) args.push_back(FloatBits(f[i]));
    Record("PCRenderStateMgr_SetBoneMatrix", std::move(args));
}
void PCRenderStateMgr_SetTextureMatrix(const float* t) {
    std::vector<uint64_t> args;
    // No transform gives an empty argument list, which keeps it apart from a transform of six
    // zeros.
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
void PCGraphics_DrawSpecialElement(OBJ_tdst_Visual* visual, GraphicObject* graphic_object) {
    Record("PCGraphics_DrawSpecialElement", {Ptr(visual), Ptr(graphic_object)});
}

void PCRenderStateMgr_AddLight(uint32_t type, const LightRecord* light, uint32_t colour, const MATH_tdst_Matrix*) {
    Record("PCRenderStateMgr_AddLight", {type, static_cast<uint64_t>(reinterpret_cast<uintptr_t>(light)), colour});
}
