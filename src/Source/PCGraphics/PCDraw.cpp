/*
 * Draws the engine's elements, sprites, ribbons and screen quads through the device, and sets up
 * camera, render target and frame change. Most geometry is written into a locked ring buffer found
 * by vertex format and drawn from the start of that batch; elements with their own index buffer
 * skip the ring. State changes collect in the render-state manager and blend stage, so they must
 * be flushed and applied before the draw that relies on them. The current display supplies flags,
 * colours, normals and matrices, with fallbacks when there is none.
 */
#include "Source/PCGraphics/PCDraw.h"

#include <cmath>
#include <cstring>

#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Source/PCGraphics/PCGlowQueue.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "PCShell/PCgamesettings.h"
#include "PCShell/PClog.h"
#include "Source/PCGraphics/PCBlendState.h"
#include "Source/PCGraphics/PCBufferMgr.h"
#include "Source/PCGraphics/PCRender.h"
#include "Source/PCGraphics/PCRenderStateMgr.h"
#include "Source/PCTextureMgr/PCTextureMgr.h"
#include "Source/PCGraphics/PCStream.h"
#include "Source/PCTextureMgr/PCTextureMgr.h"

namespace {

// The element ring of the renderer: 45000 element vertices.
constexpr uint32_t kElementRingVertices = 45000;
// Direct3D fixes the field order these bits imply: position, point size, then colour.
// PCPointVertex has to be laid out the same way.
constexpr uint32_t kFvfPoint = gfx::FVF_XYZ | gfx::FVF_PSIZE | gfx::FVF_DIFFUSE;
// Display flags the element drawing reads.
constexpr uint32_t kUVPerPoint = 0x2;
constexpr uint32_t kFaceMapped = 0x10;
constexpr uint32_t kUVPerCorner = 0x2000;
// The constant grey that the stage's doubling turns into white.
constexpr uint32_t kNeutralGrey = 0xFF808080;
// Draw flags of sprites and screen quads: depth test, no culling; no culling.
constexpr uint32_t kSpriteDrawFlags = 0x1000800;
constexpr uint32_t kScreenDrawFlags = 0x800;
// Glow queueing: blend-mode bit 3, settings option ColorDiffusion and its
// capability bit.
constexpr uint32_t kGlowCapability = 0x10000000;
constexpr uint32_t kFogCapability = 0x8000;

// May be null, which is why the drawing entries test it before they lock or draw.
gfx::Device* Device() { return g_Stream.GetDevice(); }

// Alpha and green stay in place: 0xFF0000C8, red 200 in the low byte, becomes 0xFFC80000. Applying
// it twice gives the first value back.
uint32_t SwapRedBlue(uint32_t c) { return (c & 0xFF00FF00u) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF); }

// The ring of a format word, shared with every other user of that word.
PCDynVertexBuffer* Ring(uint32_t count, uint32_t stride, uint32_t format) {
    // Count and stride matter only when the format has no ring yet; an existing ring is returned
    // as it is.
    PCDynVertexBuffer* b = g_BufferMgr.FindDynVertexBuffer(format);
    return b ? b : g_BufferMgr.GetDynVertexBuffer(count, stride, format);
}

// Writers and PCRender_DrawDynamic both come through here, so the draw finds the very ring that
// was just locked.
PCDynVertexBuffer* ElementRing() {
    return Ring(kElementRingVertices, sizeof(PCElementVertex), gfx::FVF_ELEMENT);
}

// The colour sent for a vertex: (colour OR the stage's OR-mask) XOR the work
// buffer's mask, red and blue exchanged. Null colours: the constant one.
struct ColourSource {
    // Borrowed from the work buffer, not copied, so a ColourSource is meant for use within one
    // draw.
    const uint32_t* colours = nullptr;
    // Already masked and exchanged, so At returns it untouched.
    uint32_t constant = 0;
    uint32_t or_mask = 0, xor_mask = 0;
    // With an OR-mask of 0xFF000000 and no XOR-mask, 0x00102030 becomes 0xFF102030 and is sent as
    // 0xFF302010. The index is not checked against the array's length.
    uint32_t At(uint32_t index) const {
        return colours ? SwapRedBlue((colours[index] | or_mask) ^ xor_mask) : constant;
    }
};

ColourSource Colours() {
    ColourSource s;
    s.or_mask = g_BlendState.GetColourOrMask();
    const DSP_tdst_WorkBuffer* wb = CurrentDisplay ? CurrentDisplay->pst_WorkBuffer : nullptr;
    // Without a work buffer the colour counts as zero, which leaves the OR-mask alone as the
    // constant colour.
    if (!wb) {
        s.constant = SwapRedBlue(s.or_mask);
        return s;
    }
    s.xor_mask = wb->ul_ColorXorMask;
    s.colours = wb->pul_VertexColors;
    s.constant = SwapRedBlue((wb->ul_ConstantColor | s.or_mask) ^ wb->ul_ColorXorMask);
    return s;
}

// Zero without a display, so the flag tests fail and texture coordinates go by the triangle's own
// indices.
uint32_t DisplayFlags() { return CurrentDisplay ? CurrentDisplay->ul_DisplayFlags : 0; }
uint32_t DrawFlags() { return CurrentDisplay ? CurrentDisplay->ul_CurrentDrawFlags : 0; }

bool GlowWanted() {
    GameSettingsMgr* s = PC_GetGameSettings();
    return (g_BlendState.GetMode() & BLS_GLOW) && s && s->m.st_Video.al_Option[GSM_OPT_COLOR_DIFFUSION] &&
           (s->m.ul_Capabilities & kGlowCapability);
}

// On null the writers skip the normal fields.
const MATH_tdst_Vector* Normals() {
    return CurrentDisplay ? MESH_GetPointNormals(CurrentDisplay->pst_CurrentGraphicObject) : nullptr;
}

// Writes an element's triangles: 3 vertices each, position, normal (when
// there are normals), colour and texture coordinates by the display flags.
void WriteTriangles(PCElementVertex* v, const PCElement* e, const MATH_tdst_Vector* points,
                    const MATH_tdst_Vector* normals, const float (*uvs)[2], const ColourSource& colours) {
    const uint32_t flags = DisplayFlags();
    uint32_t corner = 0;
    for (int32_t t = 0; t < e->l_NbTriangles; ++t) {
        const PCElementTriangle& tri = e->dst_Triangle[t];
        for (int c = 0; c < 3; ++c, ++v, ++corner) {
            const uint16_t i = tri.auw_Index[c];
            v->x = points[i].x;
            v->y = points[i].y;
            v->z = points[i].z;
            if (normals) {
                v->nx = normals[i].x;
                v->ny = normals[i].y;
                v->nz = normals[i].z;
            }
            // Colours go by point, so triangles that share a point share its colour.
            v->colour = colours.At(i);
            v->u = v->v = 0.0f;
            // This mode takes precedence over per-point coordinates. The corner counter runs on
            // across triangles, so corner 1 of triangle 2 reads uvs[7], and the array needs three
            // pairs a triangle. The point's colour is replaced by the neutral grey even when there
            // are no coordinates.
            if (flags & kUVPerCorner) {
                v->colour = kNeutralGrey;
                if (uvs) v->u = uvs[corner][0], v->v = uvs[corner][1];
            } else if (uvs) {
                const uint16_t k = (flags & kUVPerPoint) ? i : tri.auw_UV[c];
                v->u = uvs[k][0];
                v->v = uvs[k][1];
            }
        }
    }
}

// Draws an element from the ring (or, for the glow queue, writes it into a
// new heap block that is returned).
uint8_t* BuildElement(const PCElement* e, const MATH_tdst_Vector* points, const float (*uvs)[2], bool for_glow) {
    // Gathered once, so strips and triangles of the element use the same masks and colour array.
    const ColourSource colours = Colours();
    const MATH_tdst_Vector* normals = Normals();
    g_Stream.SetVertexFormat(PCSTREAM_ELEMENT, nullptr, nullptr);
    // Elements are drawn unlit with their vertex colours; the former lighting state is remembered
    // and put back at the end.
    const bool lit = g_RenderStateMgr.IsLightingOn();
    g_RenderStateMgr.SetLighting(false);
    g_RenderStateMgr.SetVertexColourBit(true);
    // Has to follow the lighting and colour changes above, or the draws below would run with the
    // earlier states.
    g_RenderStateMgr.Flush();
    g_BlendState.Apply(DrawFlags());

    const uint32_t flags = DisplayFlags();
    // The glow copy skips the strips because its block holds a plain triangle list. Strips and
    // triangles do not exclude each other: an element that has both gets both drawn.
    if (!for_glow && e->pst_Strip && (e->pst_Strip->ul_Flags & 1)) {
        for (int32_t s = 0; s < e->pst_Strip->l_NbStrips; ++s) {
            const PCElementStrip& strip = e->pst_Strip->dst_Strip[s];
            // Fewer than three vertices make no triangle, and the count minus 2 would wrap to a
            // huge unsigned number for one vertex.
            if (strip.l_NbVertices < 3) continue;
            // Face mapping without per-point coordinates raises an assertion; if that call
            // returns, the strip is still drawn with the coordinate indices of its pairs.
            if (!(flags & kUVPerPoint) && (flags & kFaceMapped))
                ERR_AssertFailed(0, "Source\\PCGraphics", 643, "0", "pas de chance, on n'a pas facemap + strip en magasin",
                                 nullptr, 1);
            // A strip is drawn before the next one is locked, because the draw uses the ring's
            // current batch start.
            auto* v = reinterpret_cast<PCElementVertex*>(ElementRing()->Lock(static_cast<uint32_t>(strip.l_NbVertices)));
            for (int32_t j = 0; j < strip.l_NbVertices; ++j, ++v) {
                const uint16_t i = strip.dauw_Pairs[j][0];
                v->x = points[i].x;
                v->y = points[i].y;
                v->z = points[i].z;
                if (normals) {
                    v->nx = normals[i].x;
                    v->ny = normals[i].y;
                    v->nz = normals[i].z;
                }
                v->colour = colours.At(i);
                v->u = v->v = 0.0f;
                if (uvs) {
                    const uint16_t k = (flags & kUVPerPoint) ? i : strip.dauw_Pairs[j][1];
                    v->u = uvs[k][0];
                    v->v = uvs[k][1];
                }
            }
            // A strip of n vertices holds n - 2 triangles: 6 vertices give 4.
            PCRender_DrawDynamic(gfx::PT_TRIANGLESTRIP, static_cast<uint32_t>(strip.l_NbVertices - 2));
        }
    }

    uint8_t* block = nullptr;
    if (e->l_NbTriangles > 0 && e->dst_Triangle) {
        const auto triangles = static_cast<uint32_t>(e->l_NbTriangles);
        PCElementVertex* v = nullptr;
        if (for_glow) {
            // Three vertices a triangle with no sharing, so 10 triangles need 30. The trailing ()
            // zeroes the block, which leaves the normals at zero when there are none to copy. The
            // caller takes over the block.
            block = new uint8_t[static_cast<size_t>(triangles) * 3 * sizeof(PCElementVertex)]();
            v = reinterpret_cast<PCElementVertex*>(block);
        } else {
            v = reinterpret_cast<PCElementVertex*>(ElementRing()->Lock(3 * triangles));
        }
        WriteTriangles(v, e, points, normals, uvs, colours);
        if (!for_glow) PCRender_DrawDynamic(gfx::PT_TRIANGLELIST, triangles);
    }
    // No flush follows here, so the change reaches the device with a later flush.
    if (lit) g_RenderStateMgr.SetLighting(true);
    return block;
}

// Draws 4 x n screen vertices already locked in the ring as n quads.
void DrawScreenQuads(PCDynVertexBuffer* ring, uint32_t quads) {
    gfx::Device* dev = Device();
    g_Stream.SetVertexFormat(PCSTREAM_SCREEN, ring, nullptr);
    g_RenderStateMgr.Flush();
    // The index buffer numbers its vertices from 0; passing the batch start as base vertex lets
    // the same indices serve wherever the batch lies in the ring. Two triangles a quad use 4
    // vertices.
    PCIndexBuffer* ib = g_BufferMgr.GetQuadIndexBuffer(quads);
    ib->Upload();
    dev->SetIndices(ib->mp_Buffer);
    dev->DrawIndexedPrimitive(gfx::PT_TRIANGLELIST, static_cast<int32_t>(ring->mul_BatchStart), 0, 4 * quads, 0,
                              2 * quads);
    g_BlendState.Invalidate();
}

}  // namespace

// ------------------------------------------------------------------ index buffer references

void PCIndexBufferRef::Init(int32_t count, const uint16_t* indices) {
    // A negative count becomes 0, and a buffer is still created for it, though Draw then refuses.
    // The old pointer is overwritten without a release, so a reference already in use needs
    // Release first.
    ml_Count = count > 0 ? count : 0;
    mp_Buffer = g_BufferMgr.CreateIndexBuffer(static_cast<uint32_t>(ml_Count) * 3);
    // Three 16-bit indices make 6 bytes a triangle: 4 triangles copy 24 bytes.
    if (ml_Count && indices) std::memcpy(mp_Buffer->Indices(), indices, static_cast<size_t>(ml_Count) * 6);
    mp_Buffer->muc_Dirty = 1;
}

void PCIndexBufferRef::Release() {
    if (mp_Buffer) mp_Buffer->Release();
    // Clearing the pointer makes a second Release do nothing and a later Draw return false.
    mp_Buffer = nullptr;
}

bool PCIndexBufferRef::Draw(gfx::Device* device) {
    if (!device || !mp_Buffer || ml_Count <= 0) return false;
    mp_Buffer->Upload();
    device->SetIndices(mp_Buffer->mp_Buffer);
    const auto count = static_cast<uint32_t>(ml_Count);
    // The vertex range given is 0 to 3 x count - 1, so 4 triangles may use indices 0 to 11.
    return gfx::Succeeded(device->DrawIndexedPrimitive(gfx::PT_TRIANGLELIST, 0, 0, 3 * count, 0, count));
}

bool PCIndexBufferRef::FlushAndDraw(gfx::Device* device) {
    g_RenderStateMgr.Flush();
    g_BlendState.Apply(DrawFlags());
    return Draw(device);
}

// ------------------------------------------------------------------ driver slots

void Xbox_v_Clear(uint32_t flags, uint32_t color) {
    gfx::Device* dev = Device();
    if (!dev) return;
    // Stencil is cleared together with depth, and depth goes to 1.0, the far end of the viewport's
    // range. Flags with neither bit set clear nothing.
    uint32_t clear = 0;
    if (flags & 1) clear |= gfx::CLEAR_TARGET;
    if (flags & 2) clear |= gfx::CLEAR_ZBUFFER | gfx::CLEAR_STENCIL;
    if (clear) dev->Clear(0, nullptr, clear, SwapRedBlue(color), 1.0f, 0);
}

void Xbox_v_Flip() {
    gfx::Device* dev = Device();
    if (!dev) return;
    g_BlendState.Invalidate();
    // Direct3D wants the scene closed before it is presented, and the next one is opened at once
    // so that later draws fall inside a scene. Present's result is not read; the check after it
    // looks for a lost device.
    dev->EndScene();
    dev->Present();
    dev->BeginScene();
    PCRender_CheckDeviceLost();
    g_BufferMgr.OnFlip();
}

void Xbox_v_SetWorldMatrix(const MATH_tdst_Matrix* matrix) {
    if (!matrix) return;
    g_RenderStateMgr.SetWorldMatrix(PCMatrix4_FromEngine(matrix));
}

void Xbox_v_SetCamera(DisplayCamera* c) {
    if (!c) return;
    int32_t W = 0, H = 0;
    if (GameSettingsMgr* s = PC_GetGameSettings()) {
        W = s->m.st_Video.l_Width;
        H = s->m.st_Video.l_Height;
    }
    DSP_tdst_ScreenFit fit{0, 1.0f, 1.0f, {}, 2};
    if (CurrentDisplay) fit = CurrentDisplay->st_ScreenFit;
    // For aspect indices 1 to 6 this is the screen's height over width, 0.5625 at 1280 x 720. The
    // test on W also avoids a division by zero when there are no settings.
    const float a = (fit.l_AspectIndex >= 1 && fit.l_AspectIndex <= 6 && W > 0)
                        ? static_cast<float>(H) / static_cast<float>(W)
                        : fit.f_FallbackAspect;
    // Height over width of the fitted picture, which is why a height is a width times R below.
    const float R = fit.f_PixelFactor * c->f_PixelAspect * a;
    float fw = 0, fh = 0;
    if (fit.ul_Flags & DSP_C_FitWidthFromHeight) {
        fw = static_cast<float>(H) / R, fh = static_cast<float>(H);
        if (((fit.ul_Flags & DSP_C_FitInside) && fw > W) || ((fit.ul_Flags & DSP_C_FitCover) && fw < W))
            fw = static_cast<float>(W), fh = static_cast<float>(W) * R;
    } else {
        // With R = 0.5625, a 1280 x 1024 screen gives 1280 x 720. On 1280 x 600 the height of 720
        // is too much, so fitting inside gives about 1067 x 600. Covering 1280 x 1024 takes the
        // full height and widens to about 1820. The branch above does the same starting from the
        // height.
        fw = static_cast<float>(W), fh = static_cast<float>(W) * R;
        if (((fit.ul_Flags & DSP_C_FitInside) && fh > H) || ((fit.ul_Flags & DSP_C_FitCover) && fh < H))
            fh = static_cast<float>(H), fw = static_cast<float>(H) / R;
    }
    // When no fit flag has corrected it, a picture that is too tall is cut to the screen while its
    // width stays.
    if (fh > H) fh = static_cast<float>(H);
    // A horizontal scale of zero marks a viewport not yet set; the full-size defaults are written
    // back into the camera.
    if (c->f_ViewportScaleX == 0.0f) {
        c->f_ViewportScaleX = c->f_ViewportScaleY = 1.0f;
        c->f_ViewportOffsetX = c->f_ViewportOffsetY = 0.0f;
    }
    // Centres the picture, then shifts it by a fraction of its fitted size. A height of 720 on
    // 1024 lines gives 152, and an offset of 0.25 adds 180. The camera keeps negative results; the
    // device viewport below gets 0 instead.
    c->l_ViewportX = static_cast<int32_t>(fw * c->f_ViewportOffsetX + static_cast<float>((W - static_cast<int32_t>(fw)) / 2));
    c->l_ViewportY = static_cast<int32_t>(fh * c->f_ViewportOffsetY + static_cast<float>((H - static_cast<int32_t>(fh)) / 2));
    gfx::Viewport vp;
    vp.x = static_cast<uint32_t>(c->l_ViewportX > 0 ? c->l_ViewportX : 0);
    vp.y = static_cast<uint32_t>(c->l_ViewportY > 0 ? c->l_ViewportY : 0);
    vp.width = static_cast<uint32_t>(fw * c->f_ViewportScaleX);
    vp.height = static_cast<uint32_t>(fh * c->f_ViewportScaleY);
    vp.min_z = 0.0f;
    vp.max_z = 1.0f;

    PCMatrix4 p{};
    // The field of view is in radians: a right angle gives 1. It normally spans the width, so the
    // vertical scale is divided by the aspect; when the width is fitted from the height it spans
    // the height, and the horizontal scale is multiplied instead. The minus sign flips the
    // vertical axis.
    const float cot = 1.0f / std::tan(c->f_FieldOfView / 2.0f);
    p.m[0][0] = cot;
    p.m[1][1] = -cot / a;
    if (fit.ul_Flags & DSP_C_FitWidthFromHeight) {
        p.m[0][0] = cot * a;
        p.m[1][1] = -cot;
    }
    // Near and far must differ, since their difference is the divisor.
    p.m[2][2] = (c->f_Near + c->f_Far) / (c->f_Far - c->f_Near);
    // Puts the view depth into w, so that the divide by w gives the perspective.
    p.m[2][3] = 1.0f;
    p.m[3][2] = -0.05f;
    g_RenderStateMgr.SetProjection(p);
    // The projection is stored even without a device; the viewport is not.
    if (Device()) PCRender_SetViewport(&vp, true);
}

void Xbox_v_SetRenderTarget(int32_t texture, int32_t clear) {
    gfx::Device* dev = Device();
    if (!dev) return;
    // The clear argument is ignored on this path.
    if (texture == -1) {
        PCRender_RestoreBackBuffer();
        PCRender_SetViewport(nullptr, false);
        return;
    }
    const uint32_t size = g_TextureMgr.GetShadowSize();
    if (!size) return;
    g_TextureMgr.SetShadowTarget(static_cast<uint32_t>(texture));
    gfx::Viewport vp;
    // Leaves a border of one texel: a size of 256 gives a 254 x 254 viewport starting at 1. The
    // viewport is set before the clear because Direct3D limits a clear to it, so the border keeps
    // its content.
    vp.x = vp.y = 1;
    vp.width = vp.height = size - 2;
    PCRender_SetViewport(&vp, false);
    if (clear) dev->Clear(0, nullptr, gfx::CLEAR_TARGET, 0, 1.0f, 0);
}

void PCRender_DrawDynamic(uint32_t primitive, uint32_t count) {
    gfx::Device* dev = Device();
    if (!dev) return;
    PCDynVertexBuffer* ring = ElementRing();
    // Only for vertices just locked in the element ring. They must be uploaded before the draw,
    // and another lock in between would change the batch being drawn.
    ring->Upload();
    dev->SetStreamSource(0, ring->mp_Buffer, 0, ring->mul_Stride);
    dev->DrawPrimitive(primitive, ring->mul_BatchStart, count);
}

void Xbox_l_DrawElement(void* element, MATH_tdst_Vector* points, void* uvs, uint32_t) {
    if (!Device() || !element || !points) return;
    const auto* e = static_cast<const PCElement*>(element);
    const auto* uv = static_cast<const float(*)[2]>(uvs);
    if (!e->pst_IndexBuffer) {
        BuildElement(e, points, uv, false);
        // The triangle test matches the one in BuildElement, so the second pass does return a
        // block. That pass draws nothing; the block goes to the glow queue.
        if (GlowWanted() && e->l_NbTriangles > 0 && e->dst_Triangle) {
            uint8_t* block = BuildElement(e, points, uv, true);
            PCGlowQueue_Add(block, nullptr, e->l_NbTriangles);
        }
        return;
    }
    // Glow is queued only when the draw succeeded, and the queue gets the index buffer itself in
    // place of a vertex block.
    if (e->pst_IndexBuffer->FlushAndDraw(Device()) && GlowWanted())
        PCGlowQueue_Add(nullptr, e->pst_IndexBuffer, e->pst_IndexBuffer->ml_Count);
}

void Xbox_l_DrawSprites(void* sprites, MATH_tdst_Vector* points, uint32_t) {
    gfx::Device* dev = Device();
    if (!dev || !sprites || !points) return;
    const auto* list = static_cast<const PCSpriteList*>(sprites);
    if (list->l_NbSprites <= 0 || !list->pul_Entries) return;
    const auto n = static_cast<uint32_t>(list->l_NbSprites);
    const ColourSource colours = Colours();

    if (g_RenderStateMgr.IsPointSpriteMode()) {
        g_BlendState.Apply(kSpriteDrawFlags);
        PCDynVertexBuffer* ring = Ring(n, sizeof(PCPointVertex), kFvfPoint);
        auto* v = reinterpret_cast<PCPointVertex*>(ring->Lock(n));
        for (uint32_t s = 0; s < n; ++s, ++v) {
            // Index and scale share the word, so the index sits in the lowest bits of the scale's
            // fraction. Scale 1.0 with point 5 is 0x3F800005, about 1.0000006; the largest index
            // shifts a scale by less than one percent.
            const uint32_t entry = list->pul_Entries[s];
            const uint32_t i = entry & 0xFFFF;
            v->x = points[i].x;
            v->y = points[i].y;
            v->z = points[i].z;
            v->size = list->f_Size * gfx::BitsFloat(entry) * 2000.0f;
            v->colour = colours.At(i);
        }
        g_Stream.SetVertexFormat(PCSTREAM_POINT, ring, nullptr);
        g_RenderStateMgr.SetVertexColourBit(true);
        g_RenderStateMgr.Flush();
        dev->DrawPrimitive(gfx::PT_POINTLIST, ring->mul_BatchStart, n);
        return;
    }

    PCDynVertexBuffer* ring = Ring(4 * n, sizeof(PCSpriteVertex), gfx::FVF_SPRITE);
    PCIndexBuffer* quads = g_BufferMgr.GetQuadIndexBuffer(n);
    g_BlendState.Apply(kSpriteDrawFlags);
    // The top of the matrix stack gives the camera's axes in the points' space.
    const MATH_tdst_Matrix* M = CurrentDisplay ? CurrentDisplay->st_MatrixStack.pst_Top : &MATH_gst_IdentityMatrix;
    const float s = list->f_Size, r = list->f_Ratio;
    // Both axes are half extents: with unit axes, a size of 0.5 and a ratio of 2, a sprite of
    // scale 1 is 2 wide and 1 high.
    const MATH_tdst_Vector right = {-M->Ix * r * s, -M->Jx * r * s, -M->Kx * r * s};
    const MATH_tdst_Vector up = {M->Iy * s, M->Jy * s, M->Ky * s};
    // The corners go round the quad in the same order as the texture coordinates below. They are
    // worked out once and multiplied by the sprite's own scale in the loop.
    const MATH_tdst_Vector corner[4] = {
        {-right.x - up.x, -right.y - up.y, -right.z - up.z},
        {right.x - up.x, right.y - up.y, right.z - up.z},
        {right.x + up.x, right.y + up.y, right.z + up.z},
        {up.x - right.x, up.y - right.y, up.z - right.z},
    };
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    auto* v = reinterpret_cast<PCSpriteVertex*>(ring->Lock(4 * n));
    for (uint32_t e = 0; e < n; ++e) {
        const uint32_t entry = list->pul_Entries[e];
        const uint32_t i = entry & 0xFFFF;
        const float k = gfx::BitsFloat(entry);
        const uint32_t colour = colours.At(i);
        for (int c = 0; c < 4; ++c, ++v) {
            v->x = points[i].x + k * corner[c].x;
            v->y = points[i].y + k * corner[c].y;
            v->z = points[i].z + k * corner[c].z;
            v->colour = colour;
            v->u = uv[c][0];
            v->v = uv[c][1];
        }
    }
    g_Stream.SetVertexFormat(PCSTREAM_SPRITE, ring, nullptr);
    g_RenderStateMgr.SetVertexColourBit(true);
    g_RenderStateMgr.Flush();
    quads->Upload();
    dev->SetIndices(quads->mp_Buffer);
    dev->DrawIndexedPrimitive(gfx::PT_TRIANGLELIST, static_cast<int32_t>(ring->mul_BatchStart), 0, 4 * n, 0, 2 * n);
}

void Xbox_v_DrawRect2D(float x, float y, float width, float height, uint32_t color, uint32_t blend) {
    if (!Device()) return;
    // The low four bits of the argument choose the blend mode; higher bits are dropped.
    g_BlendState.Set(((blend & 0xF) << BLS_MODE_SHIFT) | BLS_NO_DEPTH_WRITE, 0, -1);
    g_BlendState.Apply(kScreenDrawFlags);
    const auto W = static_cast<float>(PCGraphics_GetScreenWidth());
    const auto H = static_cast<float>(PCGraphics_GetScreenHeight());
    // Direct3D 9 puts pixel centres on whole coordinates, so the half-pixel shift makes the edges
    // fall between pixels: x = 0 with width 1 on 1280 runs from -0.5 to 1279.5 and covers pixels 0
    // to 1279.
    const float x1 = x - 0.5f, y1 = y - 0.5f;
    const float x2 = x + width * W - 0.5f, y2 = y + height * H - 0.5f;
    const uint32_t c = SwapRedBlue(color);
    g_RenderStateMgr.ResetStateBits();
    PCDynVertexBuffer* ring = Ring(4, sizeof(PCScreenVertex), gfx::FVF_SCREEN);
    auto* v = reinterpret_cast<PCScreenVertex*>(ring->Lock(4));
    v[0] = {x1, y1, 0.0f, 1.0f, c, 0.0f, 0.0f};
    v[1] = {x2, y1, 0.0f, 1.0f, c, 1.0f, 0.0f};
    v[2] = {x2, y2, 0.0f, 1.0f, c, 1.0f, 1.0f};
    v[3] = {x1, y2, 0.0f, 1.0f, c, 0.0f, 1.0f};
    DrawScreenQuads(ring, 1);
}

void PCGraphics_DrawQuads2D(float x1, float y1, float x2, float y2, float tu1, float tv1, float tu2, float tv2,
                            uint32_t c0, uint32_t c1, uint32_t c2, uint32_t c3, float angle, uint32_t blend,
                            const PCNamedTexture* texture) {
    if (!Device()) return;
    g_BlendState.Set(((blend & 0xF) << BLS_MODE_SHIFT) | BLS_NO_DEPTH_WRITE | BLS_FILTER, 0, -1);
    // The texture has to be set before Apply for this quad to be drawn with it.
    g_BlendState.SetTextureObject(texture);
    g_BlendState.Apply(kScreenDrawFlags);
    const float cx = (x1 + x2) / 2.0f, cy = (y1 + y2) / 2.0f;
    const float hw = (x2 - x1) / 2.0f, hh = (y2 - y1) / 2.0f;
    // Screen y grows downwards, so a positive angle turns the quad counter-clockwise: at a quarter
    // turn the middle of its right edge moves to the top.
    const float ca = std::cos(angle), sa = std::sin(angle);
    const float d[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    const uint32_t colours[4] = {c0, c1, c2, c3};
    const float uv[4][2] = {{tu1, tv1}, {tu2, tv1}, {tu2, tv2}, {tu1, tv2}};
    g_RenderStateMgr.ResetStateBits();
    PCDynVertexBuffer* ring = Ring(4, sizeof(PCScreenVertex), gfx::FVF_SCREEN);
    auto* v = reinterpret_cast<PCScreenVertex*>(ring->Lock(4));
    // The mask removes the bit each colour channel would shift into its neighbour; 0xFFFFFFFF
    // becomes 0xFF7F7F7F, with alpha kept whole.
    for (int i = 0; i < 4; ++i) {
        // The stage doubles: a channel of 0x80 is full intensity.
        const uint32_t halved = (colours[i] & 0xFF000000u) | ((colours[i] >> 1) & 0x007F7F7Fu);
        v[i] = {cx + d[i][0] * ca + d[i][1] * sa, cy - d[i][0] * sa + d[i][1] * ca, 0.0f, 1.0f, SwapRedBlue(halved),
                uv[i][0], uv[i][1]};
    }
    DrawScreenQuads(ring, 1);
}

void PCGraphics_DrawRibbonStrips(const void* strips, const MATH_tdst_Vector* points) {
    if (!Device() || !strips || !points) return;
    const auto* set = static_cast<const PCRibbonStripSet*>(strips);
    if (!(set->ul_Flags & 1)) return;
    const MATH_tdst_Vector* normals = Normals();
    // Blend stage and lighting are not touched here, so the ribbons take what the caller has set.
    g_Stream.SetVertexFormat(PCSTREAM_ELEMENT, nullptr, nullptr);
    g_RenderStateMgr.Flush();
    for (int32_t s = 0; s < set->l_NbStrips; ++s) {
        const PCRibbonStrip& strip = set->dst_Strip[s];
        if (strip.l_NbVertices < 3) continue;
        auto* v = reinterpret_cast<PCElementVertex*>(ElementRing()->Lock(static_cast<uint32_t>(strip.l_NbVertices)));
        // With starts 10 and 30, the points used are 10, 30, 11, 31 and so on; both runs must lie
        // inside the point array.
        for (int32_t j = 0; j < strip.l_NbVertices; ++j, ++v) {
            // Vertices alternate between the two walks: i, k, i + 1, k + 1, ...
            const int32_t p = (j & 1) ? strip.l_Second + j / 2 : strip.l_First + j / 2;
            v->x = points[p].x;
            v->y = points[p].y;
            v->z = points[p].z;
            if (normals) {
                v->nx = normals[p].x;
                v->ny = normals[p].y;
                v->nz = normals[p].z;
            }
        }
        PCRender_DrawDynamic(gfx::PT_TRIANGLESTRIP, static_cast<uint32_t>(strip.l_NbVertices - 2));
    }
}

void PCGraphics_DrawQuad(const PCQuadRecord* q) {
    if (!Device() || !q) return;
    g_Stream.SetVertexFormat(PCSTREAM_ELEMENT, nullptr, nullptr);
    auto* v = reinterpret_cast<PCElementVertex*>(ElementRing()->Lock(4));
    // A strip needs this zigzag order, and the four z values are taken in it: (x0, y0), (x0, y1),
    // (x1, y0), (x1, y1). The normal points along +z.
    const float xy[4][2] = {{q->x0, q->y0}, {q->x0, q->y1}, {q->x1, q->y0}, {q->x1, q->y1}};
    for (int i = 0; i < 4; ++i) v[i] = {xy[i][0], xy[i][1], q->z[i], 0.0f, 0.0f, 1.0f, 0u, 0.0f, 0.0f};
    g_RenderStateMgr.Flush();
    PCRender_DrawDynamic(gfx::PT_TRIANGLESTRIP, 2);
}

uint32_t Xbox_l_Request(uint32_t request, uintptr_t parameter) {
    switch (request) {
        case 1: {
            const auto* fog = reinterpret_cast<const DSP_tdst_FogRecord*>(parameter);
            GameSettingsMgr* s = PC_GetGameSettings();
            // Fog needs the record, its flag, the capability and the player's option together. If
            // one is missing, fog is switched off in both the blend stage and the state manager,
            // which have to agree.
            if (fog && (fog->uc_Flags & 1) && s && (s->m.ul_Capabilities & kFogCapability) &&
                s->m.st_Video.al_Option[GSM_OPT_FOG]) {
                // The colour goes straight to the device, while the range and density go through
                // the state manager.
                if (gfx::Device* dev = Device()) dev->SetRenderState(gfx::RS_FOGCOLOR, SwapRedBlue(fog->ul_Color));
                g_BlendState.SetFogEnabled(true);
                g_RenderStateMgr.SetFog(true, fog->f_Start, fog->f_End, fog->f_Density);
            } else {
                g_BlendState.SetFogEnabled(false);
                g_RenderStateMgr.SetFog(false, 0.0f, 0.0f, 0.0f);
            }
            break;
        }
        case 22: {
            // The parameter is a palette number here, not a pointer; an index without a palette is
            // skipped.
            const auto index = static_cast<int32_t>(parameter);
            if (PaletteListEntry* palette = TEX_GetPalette(index)) Xbox_l_PaletteSet(CurrentDisplay, palette, index);
            break;
        }
        case DSP_C_RequestTextureColors:
            Xbox_l_TextureReplaceColors(reinterpret_cast<const void*>(parameter));
            break;
        // Accepted without action, so that they do not reach the warning below.
        case 31:
        case 32:
        case 35:
            break;
        default:
            PC_DebugPrintf("\nWARNING: Xbox_l_Request(): Unsupported request id (0x%08x)\n", request);
            break;
    }
    // Unsupported requests answer 0 as well, so the caller cannot tell them apart by the result.
    return 0;
}
