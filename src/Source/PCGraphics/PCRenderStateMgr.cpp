/*
 * Keeps a copy in memory of the vertex shader's constant registers, and a state word by which the
 * vertex shader is chosen. Setters write the copy, change bits of the word and mark groups of
 * registers dirty; Flush then has the shader set and sends the dirty groups to the device. A few
 * setters upload at once, because they borrow registers that other setters also use. Matrices are
 * built for row vectors and mostly stored transposed, so that one register holds one column.
 * Lights are transformed by the world matrix current when they are added, so that matrix has to be
 * set first.
 */
#include "Source/PCGraphics/PCRenderStateMgr.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/LIGht/LIGHTstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Source/PCGraphics/VertexShaderMgr.h"

PCRenderStateMgr g_RenderStateMgr;

namespace {

// Light types of the key (VSK_LIGHT_*): which registers a slot uses.
constexpr uint32_t kDirectional = 1;
// A type that is neither of these two uses the position, the direction and the cone registers
// together.
constexpr uint32_t kOmni = 3;

// The bits ResetStateBits keeps: the pass bits 16-20, 23-27 and 29-31.
constexpr uint32_t kKeptByReset = 0x001F0000u | 0x0F800000u | 0xE0000000u;

// Turns a row-vector matrix into register order: each register then holds a column, and one dot
// product with it gives one component of the result.
PCMatrix4 Transpose(const PCMatrix4& a) {
    PCMatrix4 t;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) t.m[r][c] = a.m[c][r];
    return t;
}

// Inverse of an affine matrix (last column 0, 0, 0, 1); a singular 3x3 part
// gives zeros there.
PCMatrix4 InverseAffine(const PCMatrix4& a) {
    // Cofactors divided by the determinant. Example: a scale of 2 with translation (4, 0, 0) gives
    // 0.5 on the diagonal and translation (-2, 0, 0).
    const float(&m)[4][4] = a.m;
    const float c00 = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    const float c01 = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    const float c02 = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    const float det = m[0][0] * c00 + m[0][1] * c01 + m[0][2] * c02;
    PCMatrix4 r{};
    if (det != 0.0f) {
        const float k = 1.0f / det;
        r.m[0][0] = c00 * k;
        r.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * k;
        r.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * k;
        r.m[1][0] = c01 * k;
        r.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * k;
        r.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * k;
        r.m[2][0] = c02 * k;
        r.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * k;
        r.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * k;
    }
    // The translation is the negated old one taken through the inverted 3x3 part, so that part has
    // to be complete before this loop. With a singular matrix it comes out as zero too.
    for (int c = 0; c < 3; ++c)
        r.m[3][c] = -(m[3][0] * r.m[0][c] + m[3][1] * r.m[1][c] + m[3][2] * r.m[2][c]);
    r.m[3][3] = 1.0f;
    return r;
}

// Red is in the lowest byte and alpha in the highest. Example: 0x80FF0000 gives 0, 0, 1 and 128 /
// 255, about 0.502.
void Colour4(float out[4], uint32_t colour) {
    out[0] = static_cast<float>(colour & 0xFF) / 255.0f;
    out[1] = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
    out[2] = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
    out[3] = static_cast<float>(colour >> 24) / 255.0f;
}

}  // namespace

PCMatrix4 PCMatrix4_Identity() {
    PCMatrix4 r{};
    for (int i = 0; i < 4; ++i) r.m[i][i] = 1.0f;
    return r;
}

// With row vectors the product applies a first and b second, so the order of the arguments
// matters.
PCMatrix4 PCMatrix4_Multiply(const PCMatrix4& a, const PCMatrix4& b) {
    PCMatrix4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
    return r;
}

// The engine's scale is folded into the axes first, as PCMatrix4 has no separate place for it. The
// axes I, J, K become rows 0 to 2 and the translation row 3.
PCMatrix4 PCMatrix4_FromEngine(const MATH_tdst_Matrix* src) {
    MATH_tdst_Matrix s;
    MATH_GetScaled33Matrix(&s, src);
    return PCMatrix4{{{s.Ix, s.Iy, s.Iz, 0.0f},
                      {s.Jx, s.Jy, s.Jz, 0.0f},
                      {s.Kx, s.Ky, s.Kz, 0.0f},
                      {s.T.x, s.T.y, s.T.z, 1.0f}}};
}

// ------------------------------------------------------------------ cache

PCRenderStateMgr::PCRenderStateMgr() : mst_World(PCMatrix4_Identity()), mst_Projection(PCMatrix4_Identity()) {
    std::memset(maf_Constants, 0, sizeof maf_Constants);
    // What the device's default states put there.
    SetRegister(RSM_REG_CONSTANTS, 0.0f, 1.0f, 0.5f, 2.0f);
    for (uint32_t i = 0; i < 4; ++i) maf_Constants[RSM_REG_UV_MATRIX + i][i] = 1.0f;
    // Identity equals its own transpose, so it can be copied into the registers as it is.
    const PCMatrix4 id = PCMatrix4_Identity();
    std::memcpy(maf_Constants[RSM_REG_WORLD_VIEW_PROJ], id.m, sizeof id.m);
    std::memcpy(maf_Constants[RSM_REG_WORLD], id.m, sizeof id.m);
    std::memcpy(maf_Constants[RSM_REG_INV_WORLD], id.m, sizeof id.m);
    std::memcpy(maf_Constants[RSM_REG_PROJECTION], id.m, sizeof id.m);
}

void PCRenderStateMgr::SetRegister(uint32_t reg, float x, float y, float z, float w) {
    float* r = maf_Constants[reg];
    r[0] = x;
    r[1] = y;
    r[2] = z;
    r[3] = w;
}

// Without a device the values stay in the copy only; SetDevice marks every group dirty, so a later
// device still receives them.
void PCRenderStateMgr::Upload(uint32_t first, uint32_t count) {
    if (mp_Device && count) mp_Device->SetVertexShaderConstantF(first, maf_Constants[first], count);
}

// A new or reset device holds none of the constants, so all groups are marked for sending. The
// last key is set to all ones, which also makes the "was this bit in use" tests of the setters
// succeed until the next Flush.
void PCRenderStateMgr::SetDevice(gfx::Device* device) {
    mp_Device = device;
    maul_LastKey[0] = 0xFFFFFFFFu;
    maul_LastKey[1] = 0;
    mul_Dirty = 0xFFFFFFFFu;
}

// To be called after the setters and before drawing. It works on the dirty bits as they were at
// entry and clears all of them at the end, including those of groups it did not send.
void PCRenderStateMgr::Flush() {
    const uint32_t d = mul_Dirty;
    if (d & RSM_DIRTY_SHADER) {
        g_VertexShaderMgr.Set(mul_State);
        maul_LastKey[0] = mul_State;
        maul_LastKey[1] = mul_Key2;
    }
    if (d & RSM_DIRTY_UV_MATRIX) Upload(RSM_REG_UV_MATRIX, 4);
    if (d & RSM_DIRTY_WORLD) {
        // Twelve registers in one call: the product, the world matrix and its inverse, which
        // SetWorldMatrix renews together. The three have to stay adjacent in the register layout.
        Upload(RSM_REG_WORLD_VIEW_PROJ, 12);
        // The projection is sent only along with the world group, so whoever marks it dirty must
        // mark RSM_DIRTY_WORLD as well, as SetProjection does.
        if (d & RSM_DIRTY_PROJECTION) Upload(RSM_REG_PROJECTION, 4);
    }
    if ((d & RSM_DIRTY_BONES) && ml_BoneCount > 0) {
        // SetBoneCount stores the count unchecked; the limit here keeps the upload within the bone
        // registers. A bone takes three registers.
        const uint32_t bones = std::min(static_cast<uint32_t>(ml_BoneCount), static_cast<uint32_t>(RSM_MAX_BONES));
        Upload(RSM_REG_BONES, 3 * bones);
    }
    // One ambient register and four for each light slot, used or not, go in a single call.
    if (d & RSM_DIRTY_LIGHTS) Upload(RSM_REG_AMBIENT, 1 + 4 * RSM_MAX_LIGHTS);
    if (d & RSM_DIRTY_FOG) Upload(RSM_REG_FOG, 1);
    if (d & RSM_DIRTY_TEXGEN) Upload(RSM_REG_TEXGEN, 2);
    if (d & RSM_DIRTY_POINT) Upload(RSM_REG_POINT, 1);
    mul_Dirty = 0;
}

// The product has just two factors, so a view transform has to be contained already in one of
// them. Both matrix setters call this, which keeps the product in step with whichever changed
// last.
void PCRenderStateMgr::UpdateWorldViewProjection() {
    const PCMatrix4 t = Transpose(PCMatrix4_Multiply(mst_World, mst_Projection));
    std::memcpy(maf_Constants[RSM_REG_WORLD_VIEW_PROJ], t.m, sizeof t.m);
}

void PCRenderStateMgr::SetWorldMatrix(const PCMatrix4& world) {
    mst_World = world;
    const PCMatrix4 t = Transpose(world);
    std::memcpy(maf_Constants[RSM_REG_WORLD], t.m, sizeof t.m);
    // Stored without transposing, unlike the others: a dot product with a row of the inverse
    // multiplies by the inverse transpose, which is what keeps normals perpendicular under uneven
    // scaling.
    const PCMatrix4 inv = InverseAffine(world);
    std::memcpy(maf_Constants[RSM_REG_INV_WORLD], inv.m, sizeof inv.m);
    UpdateWorldViewProjection();
    mul_Dirty |= RSM_DIRTY_WORLD;
}

void PCRenderStateMgr::SetProjection(const PCMatrix4& projection) {
    mst_Projection = projection;
    const PCMatrix4 t = Transpose(projection);
    std::memcpy(maf_Constants[RSM_REG_PROJECTION], t.m, sizeof t.m);
    UpdateWorldViewProjection();
    // The combined matrix changed too, hence the world bit beside the projection bit.
    mul_Dirty |= RSM_DIRTY_WORLD | RSM_DIRTY_PROJECTION;
}

// The lights start again from slot 0 only on a real change; a repeated call with the same value
// keeps them. To drop the lights and read the display's ambient colour anew, switch off and then
// on.
void PCRenderStateMgr::SetLighting(bool on) {
    if (IsLightingOn() == on) return;
    if (on) {
        mul_State |= RSM_LIGHTING;
        const uint32_t ambient = CurrentDisplay ? CurrentDisplay->ul_AmbientColor : 0;
        Colour4(maf_Constants[RSM_REG_AMBIENT], ambient);
        mul_Dirty |= RSM_DIRTY_LIGHTS;
    } else {
        // The type bits of all slots go with the lighting bit, so no old light takes part in the
        // shader choice.
        mul_State &= ~(RSM_LIGHTING | RSM_LIGHT_MASK);
    }
    ml_LightCount = 0;
    mul_Dirty |= RSM_DIRTY_SHADER;
}

// Fills the next free slot of four registers: position, direction, colour, then range and cone.
// The call is ignored when lighting is off, the slots are full or a pointer is null. Registers a
// type does not use keep their earlier contents. A later SetWorldMatrix does not move lights
// already added.
void PCRenderStateMgr::AddLight(uint32_t type, const LightRecord* light, uint32_t colour,
                                const MATH_tdst_Matrix* matrix) {
    if (!IsLightingOn() || ml_LightCount >= static_cast<int32_t>(RSM_MAX_LIGHTS) || !light || !matrix) return;
    const uint32_t slot = static_cast<uint32_t>(ml_LightCount);
    const uint32_t r = RSM_REG_LIGHTS + 4 * slot;
    const PCMatrix4 lm = PCMatrix4_FromEngine(matrix);
    const float(&w)[4][4] = mst_World.m;
    if (type != kDirectional) {
        const float* p = lm.m[3];
        SetRegister(r, p[0] * w[0][0] + p[1] * w[1][0] + p[2] * w[2][0] + w[3][0],
                    p[0] * w[0][1] + p[1] * w[1][1] + p[2] * w[2][1] + w[3][1],
                    p[0] * w[0][2] + p[1] * w[1][2] + p[2] * w[2][2] + w[3][2], 1.0f);
    }
    if (type != kOmni) {
        // The light shines along its J axis.
        const float* j = lm.m[1];
        float d[3] = {j[0] * w[0][0] + j[1] * w[1][0] + j[2] * w[2][0],
                      j[0] * w[0][1] + j[1] * w[1][1] + j[2] * w[2][1],
                      j[0] * w[0][2] + j[1] * w[1][2] + j[2] * w[2][2]};
        const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // A zero axis stays zero instead of being divided by zero.
        if (len > 0.0f)
            for (float& c : d) c /= len;
        SetRegister(r + 1, d[0], d[1], d[2], 0.0f);
    }
    SetRegister(r + 2, static_cast<float>(colour & 0xFF) / 255.0f, static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                static_cast<float>((colour >> 16) & 0xFF) / 255.0f, 1.0f);
    if (type != kDirectional) {
        const float cos_outer = MATH_fFastCos(light->f_ParamB);
        const float cos_inner = MATH_fFastCos(light->f_ParamA);
        const float range = light->f_Far - light->f_Near;
        // The reciprocals spare the shader a division. Example: near 10 and far 50 store 50 and 1
        // / 40 = 0.025. Where near equals far, or both cone cosines are equal, FLT_MAX stands in
        // for the infinite slope and gives a hard edge.
        SetRegister(r + 3, light->f_Far, range != 0.0f ? 1.0f / range : FLT_MAX, cos_outer,
                    cos_inner != cos_outer ? 1.0f / (cos_inner - cos_outer) : FLT_MAX);
    }
    // Each slot has three type bits in the state word; the old ones are cleared before the new
    // type is put in, since the OR alone would mix the two.
    mul_State = (mul_State & ~(7u << (RSM_LIGHT_SHIFT + 3 * slot))) | ((type & 7u) << (RSM_LIGHT_SHIFT + 3 * slot));
    ++ml_LightCount;
    mul_Dirty |= RSM_DIRTY_SHADER | RSM_DIRTY_LIGHTS;
}

// The bones are marked dirty even if the count is the same, so matrices stored while the count was
// zero are sent now. The shader is chosen again only when the skinning bit flips.
void PCRenderStateMgr::SetBoneCount(int32_t count) {
    ml_BoneCount = count;
    const uint32_t before = mul_State;
    if (count > 0) {
        mul_State |= RSM_SKINNING;
        mul_Dirty |= RSM_DIRTY_BONES;
    } else {
        mul_State &= ~RSM_SKINNING;
    }
    if (mul_State != before) mul_Dirty |= RSM_DIRTY_SHADER;
}

void PCRenderStateMgr::SetBoneMatrix(uint32_t index, const MATH_tdst_Matrix* matrix) {
    if (index >= RSM_MAX_BONES || !matrix) return;
    const PCMatrix4 b = PCMatrix4_FromEngine(matrix);
    const uint32_t r = RSM_REG_BONES + 3 * index;
    // Three registers hold the x, y and z columns with the translation in w; the fourth column is
    // always 0, 0, 0, 1 and is left out to save registers.
    for (uint32_t c = 0; c < 3; ++c) SetRegister(r + c, b.m[0][c], b.m[1][c], b.m[2][c], b.m[3][c]);
    mul_Dirty |= RSM_DIRTY_BONES;
}

void PCRenderStateMgr::SetMaterialUVTransform(const float* t) {
    if (!t) {
        if (maul_LastKey[0] & RSM_UV_TRANSFORM) {
            mul_State &= ~RSM_UV_TRANSFORM;
            mul_Dirty |= RSM_DIRTY_SHADER;
        }
        return;
    }
    // Registers 12-15 are the columns of the matrix with rows (t0, t2, 0, 0),
    // (t1, t3, 0, 0), (t4, t5, 0, 1); their w (the fourth row) stays.
    float(*c)[4] = &maf_Constants[RSM_REG_UV_MATRIX];
    // The offset sits in the third component, so it acts on a coordinate (u, v, 1). Example: t =
    // 2, 0, 0, 2, 0.5, 0 takes (0.25, 0.5) to (1, 1).
    c[0][0] = t[0], c[0][1] = t[1], c[0][2] = t[4];
    c[1][0] = t[2], c[1][1] = t[3], c[1][2] = t[5];
    c[2][0] = 0.0f, c[2][1] = 0.0f, c[2][2] = 0.0f;
    c[3][0] = 0.0f, c[3][1] = 0.0f, c[3][2] = 1.0f;
    mul_State |= RSM_UV_TRANSFORM;
    mul_Dirty |= RSM_DIRTY_SHADER | RSM_DIRTY_UV_MATRIX;
}

void PCRenderStateMgr::SetShadowTexMatrix(const PCMatrix4* matrix) {
    if (!matrix) {
        if (maul_LastKey[0] & RSM_SHADOW_UVS) {
            mul_State &= ~RSM_SHADOW_UVS;
            mul_Dirty |= RSM_DIRTY_SHADER | RSM_DIRTY_UV_MATRIX;
        }
        return;
    }
    const PCMatrix4 t = Transpose(*matrix);
    std::memcpy(maf_Constants[RSM_REG_UV_MATRIX], t.m, sizeof t.m);
    // Sent at once, which is why the dirty bit of this group is cleared below while the shader bit
    // is set for the next Flush.
    Upload(RSM_REG_UV_MATRIX, 4);
    mul_State |= RSM_SHADOW_UVS;
    mul_Dirty = (mul_Dirty & ~RSM_DIRTY_UV_MATRIX) | RSM_DIRTY_SHADER;
}

// Each register yields -0.5 * d + 0.5 for the dot product d of a vector with one column of the
// axes. For unit axes d = 1 gives 0, d = 0 gives 0.5 and d = -1 gives 1. A null matrix keeps the
// earlier registers.
void PCRenderStateMgr::SetTexGenMatrix(const MATH_tdst_Matrix* m) {
    if (!m) return;
    SetRegister(RSM_REG_TEXGEN, -0.5f * m->Ix, -0.5f * m->Jx, -0.5f * m->Kx, 0.5f);
    SetRegister(RSM_REG_TEXGEN + 1, -0.5f * m->Iy, -0.5f * m->Jy, -0.5f * m->Ky, 0.5f);
    mul_Dirty |= RSM_DIRTY_TEXGEN;
}

// The colour borrows the third register of the UV matrix, so a UV or shadow matrix set afterwards
// overwrites it. It is stored and sent even when the matrix is null.
void PCRenderStateMgr::SetTexGenWithColour(uint32_t colour, const MATH_tdst_Matrix* m) {
    SetTexGenMatrix(m);
    Colour4(maf_Constants[RSM_REG_UV_MATRIX + 2], colour);
    Upload(RSM_REG_UV_MATRIX + 2, 1);
}

void PCRenderStateMgr::SetFog(bool on, float start, float end, float density) {
    ml_Fog = on ? 1 : 0;
    if (on) {
        const float range = end - start;
        // The last component is the reciprocal of the range: start 100 and end 300 store 0.005.
        SetRegister(RSM_REG_FOG, start, end, density, range != 0.0f ? 1.0f / range : FLT_MAX);
        mul_Dirty |= RSM_DIRTY_FOG;
    } else {
        mul_Dirty &= ~RSM_DIRTY_FOG;
    }
    // The shader is set again on every call, although no bit of the state word changes here.
    mul_Dirty |= RSM_DIRTY_SHADER;
}

void PCRenderStateMgr::SetPointSpriteMode(bool on) {
    if (!mp_Device) return;
    gfx::Caps caps;
    // On a device with a smaller limit the call changes nothing, whether switching on or off.
    if (gfx::Failed(mp_Device->GetDeviceCaps(caps)) || caps.max_point_size < 1024.0f) return;
    const uint32_t before = mul_State;
    if (on) {
        mul_State |= RSM_POINT_SIZE;
        SetRegister(RSM_REG_POINT, caps.max_point_size, 0.0f, 0.0f, 0.0f);
        Upload(RSM_REG_POINT, 1);
        mul_Dirty &= ~RSM_DIRTY_POINT;
    } else {
        mul_State &= ~RSM_POINT_SIZE;
        mul_Dirty |= RSM_DIRTY_POINT | RSM_DIRTY_SHADER;
    }
    if (mul_State != before) mul_Dirty |= RSM_DIRTY_SHADER;
}

// Uses the same register as the point sprite mode and zeroes its x, where that mode keeps the
// point size; the later of the two calls wins.
void PCRenderStateMgr::SetViewOffset(float distance) {
    SetRegister(RSM_REG_POINT, 0.0f, 0.0f, distance, 0.0f);
    mul_Dirty |= RSM_DIRTY_POINT;
}

// Switching on borrows the first two UV matrix registers, uploads them at once and leaves the
// current shader in place. Switching off flushes immediately, so every other pending change is
// sent then as well.
void PCRenderStateMgr::SetScreenMaskPass(bool on) {
    if (on) {
        mul_State |= RSM_WATER;
        SetRegister(RSM_REG_UV_MATRIX, 0.6f, 0.36f, 0.04375f, 0.009375f);
        SetRegister(RSM_REG_UV_MATRIX + 1, 0.5f, 0.0f, 1.0f, 3.0f);
        Upload(RSM_REG_UV_MATRIX, 2);
        // The shader is chosen again by the next change of the state word.
        mul_Dirty &= ~RSM_DIRTY_SHADER;
    } else {
        mul_State &= ~RSM_WATER;
        mul_Dirty |= RSM_DIRTY_SHADER | RSM_DIRTY_UV_MATRIX;
        Flush();
    }
}

// An unchanged word returns early, so repeated calls do not cost a new shader choice.
void PCRenderStateMgr::SetStateBit(uint32_t bit, bool on) {
    const uint32_t next = on ? (mul_State | bit) : (mul_State & ~bit);
    if (next == mul_State) return;
    mul_State = next;
    mul_Dirty |= RSM_DIRTY_SHADER;
}

void PCRenderStateMgr::SetTexCoordCount(uint32_t count) {
    // The field has three bits: counts 0 to 7 fit, and 8 would be stored as 0.
    const uint32_t next = (mul_State & ~RSM_TEXCOORD_MASK) | ((count & 7u) << RSM_TEXCOORD_SHIFT);
    if (next == mul_State) return;
    mul_State = next;
    mul_Dirty |= RSM_DIRTY_SHADER;
}

void PCRenderStateMgr::ResetStateBits() {
    // Makes Flush skip the bone registers until a new count is set.
    ml_BoneCount = 0;
    // Outside the kept bits the word starts afresh as transformed with one texture coordinate set.
    const uint32_t next = (mul_State & kKeptByReset) | RSM_TRANSFORMED | (1u << RSM_TEXCOORD_SHIFT);
    if (next == mul_State) return;
    mul_State = next;
    mul_Dirty |= RSM_DIRTY_SHADER;
}

// Takes over the state word, second key, registers, bone count and fog switch. The world and
// projection matrices and the light count stay this object's own, so a later SetWorldMatrix or
// SetProjection combines with those.
void PCRenderStateMgr::CopyFrom(const PCRenderStateMgr& other) {
    mul_State = other.mul_State;
    mul_Key2 = other.mul_Key2;
    const bool same_key = mul_State == maul_LastKey[0] && mul_Key2 == maul_LastKey[1];
    // Compared with what this object last flushed: the same key spares the shader choice, while
    // the constants are still marked for sending.
    mul_Dirty = same_key ? ~RSM_DIRTY_SHADER : 0xFFFFFFFFu;
    ml_BoneCount = other.ml_BoneCount;
    if (ml_BoneCount > 0) {
        std::memcpy(maf_Constants, other.maf_Constants, sizeof maf_Constants);
    } else {
        // Without bones only the registers up to the end of the projection are copied, and the
        // groups unmarked below are not sent by the next Flush.
        std::memcpy(maf_Constants, other.maf_Constants, sizeof(float[4]) * (RSM_REG_PROJECTION + 4));
        mul_Dirty &= ~(RSM_DIRTY_BONES | RSM_DIRTY_UV_MATRIX | RSM_DIRTY_LIGHTS | RSM_DIRTY_TEXGEN | RSM_DIRTY_POINT);
    }
    ml_Fog = other.ml_Fog;
}
