// Material layers: the packed UV words, the per-frame UV transform, the
// sixteen UV generation modes, the colour source of a layer, and the drawing
// of one mesh element or sprite list through the display's driver slots.
// Engine thread only.

#include <bit>
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include <cmath>
#include <cstring>

#include "Source/PCGraphics/PCBlendState.h"
#include "Source/PCGraphics/PCRenderStateMgr.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "PCShell/PClog.h"
#include "PCShell/PCtimer.h"

// The sines of 0/16 to 15/16 of a turn. The cosine is read from the same table four entries, a
// quarter turn, further on: for rotation 2 the sine is entry 2 and the cosine entry 6, both
// 0.70710677.
const float MTL_gaf_Sin16[16] = {0.0f,         0.38268343f,  0.70710677f,  0.92387953f, 1.0f,         0.92387953f,
                                 0.70710677f,  0.38268343f,  0.0f,         -0.38268343f, -0.70710677f, -0.92387953f,
                                 -1.0f,        -0.92387953f, -0.70710677f, -0.38268343f};

namespace {

// Between 32768 and 65536 the lowest mantissa bit of a float is worth 1/256, so adding a turn
// count to this base puts its sixteenths in bits 4 to 7. Starting halfway up the range leaves room
// for negative turns without a change of exponent.
constexpr float kTurnBase = 49152.0f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kTenthDegree = 0.0017453333f;
constexpr float kDepthBias = -0.000002f;
// A word of 0 or this value reads as scale 1 and offset 0.
constexpr uint32_t kNeutralWord = 0x08001000;

uint32_t Bits(float f) { return std::bit_cast<uint32_t>(f); }
float Float(uint32_t b) { return std::bit_cast<float>(b); }

// A packed word holds the scale in bits 17 to 31 and the offset in bits 1 to 15. That leaves bits
// 16 and 0 of the U and V words for the rotation: together they form a number of sixteenths from 0
// to 15, with the upper two bits in U.
uint32_t RotationValue(uint32_t u, uint32_t v) {
    return ((u >> 16) & 1) * 8 + (u & 1) * 4 + ((v >> 16) & 1) * 2 + (v & 1);
}

// Four bits, to fit the stamp field in bits 16 to 19 of ul_Anim.
uint32_t FrameStamp() { return CurrentDisplay ? (CurrentDisplay->ul_FrameCounter & 0xF) : 0; }

bool IsDescription(int16_t texture) {
    if (texture < 0) return false;
    const TextureListEntry* e = TEX_GetTexture(texture);
    return e && (e->uw_Flags & TEX_C_Description);
}

DSP_tdst_WorkBuffer* Work() { return CurrentDisplay ? CurrentDisplay->pst_WorkBuffer : nullptr; }

// ------------------------------------------------------------------ UV modes

void UseMeshUVs(DisplayRecord* d, MeshRecord* m) {
    d->pst_WorkBuffer->paf_UVs = m ? m->dst_UV : nullptr;
}

// Display flag 0x2 tells SetLayerUVs that paf_UVs runs parallel to the points. It is cleared here
// because the mesh's UV list has its own length.
void ModeMeshUV(DisplayRecord* d, MeshRecord* m, MeshElement*, uint16_t, int32_t) {
    d->ul_DisplayFlags &= ~0x2u;
    UseMeshUVs(d, m);
}

// The list counts as one pair per point when it is at least as long as the point list: 120 UVs for
// 100 points set flag 0x2, 80 UVs clear it.
void ModeMeshUVByCount(DisplayRecord* d, MeshRecord* m, MeshElement*, uint16_t, int32_t) {
    UseMeshUVs(d, m);
    if (m && m->dst_UV && m->l_NbUVs >= m->l_NbPoints)
        d->ul_DisplayFlags |= 0x2u;
    else
        d->ul_DisplayFlags &= ~0x2u;
}

// Leaving paf_UVs null makes SetLayerUVs return before its software transform. The texture
// generation matrix is set just for meshes that have point normals.
void ModeHardware(DisplayRecord* d, MeshRecord* m, MeshElement*, uint16_t, int32_t) {
    d->pst_WorkBuffer->paf_UVs = nullptr;
    if (m && m->dst_PointNormal) g_RenderStateMgr.SetTexGenMatrix(&d->st_Camera.st_Matrix);
}

// Limits a generator's loop to the DSP_C_WorkVertices entries of the work buffer. A null mesh or a
// negative count gives 0, which is why the generators can take a null mesh here.
uint32_t PointCount(const DisplayRecord* d, const MeshRecord* m) {
    (void)d;
    const int32_t n = m ? m->l_NbPoints : 0;
    return n > static_cast<int32_t>(DSP_C_WorkVertices) ? DSP_C_WorkVertices : static_cast<uint32_t>(n > 0 ? n : 0);
}

// The camera position in the object's space.
MATH_tdst_Vector CameraInObject(const DisplayRecord* d) {
    MATH_tdst_Vector c = d->st_Camera.st_Matrix.T, out = c;
    // Without an object matrix the points are taken to be in the camera matrix's own space
    // already, so the position is returned unchanged.
    if (d->pst_CurrentGO && d->pst_CurrentGO->pst_Matrices) MATH_InvTransformVertex(&out, &d->pst_CurrentGO->pst_Matrices[0], &c);
    return out;
}

// U is the brightness of the lit colour and V tells how far the surface turns away from the
// camera. The mesh is read inside the loop alone, which does not run when it is null.
void ModeShade(DisplayRecord* d, MeshRecord* m, MeshElement*, uint16_t, int32_t) {
    DSP_tdst_WorkBuffer* w = d->pst_WorkBuffer;
    const uint32_t n = PointCount(d, m);
    const MATH_tdst_Vector cam = CameraInObject(d);
    const uint32_t* lit = w->pul_Colors;
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t c = lit ? lit[i] : 0;
        // Dividing by 768 keeps U below 1: white gives 765 / 768, about 0.996.
        w->af_UVs[i][0] = static_cast<float>(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF)) / 768.0f;
        MATH_tdst_Vector to;
        MATH_SubVector(&to, &cam, &d->pst_CurrentPoints[i]);
        const float len = MATH_fNormVector(&to);
        const MATH_tdst_Vector nrm = m->dst_PointNormal ? m->dst_PointNormal[i] : MATH_gst_NulVector;
        // With a unit normal, a surface facing the camera gives 0 and one seen edge-on gives 1.
        // The next line then holds V between 0.1 and 0.9. A point at the camera's own position has
        // no direction and takes 1, which becomes 0.9.
        float v = len > 0.0f ? 1.0f - MATH_fDotProduct(&nrm, &to) / len : 1.0f;
        v = v < 0.1f ? 0.1f : (v > 0.9f ? 0.9f : v);
        w->af_UVs[i][1] = v;
    }
    w->paf_UVs = w->af_UVs;
    d->ul_DisplayFlags |= 0x2u;
}

void ModeSpecular(DisplayRecord* d, MeshRecord*, MeshElement*, uint16_t, int32_t) {
    PC_DebugPrintf("MTL_UVMode_Specular: specular vectors are no longer supported\n");
    d->pst_WorkBuffer->paf_UVs = d->pst_WorkBuffer->af_UVs;
    d->ul_DisplayFlags |= 0x2u;
}

// Whatever the layer before left in paf_UVs is used again, with its transform already applied, and
// this layer's own transform then goes on top. Flag 0x2 is left alone because it still describes
// that list.
void ModeKeepPrevious(DisplayRecord* d, MeshRecord* m, MeshElement*, uint16_t, int32_t) {
    if (!d->pst_WorkBuffer->paf_UVs) UseMeshUVs(d, m);
}

// Projects the points on a plane, with the choices packed in alpha: plane in bits 4 and 5, space
// in bits 6 and 7, attached matrix in bits 8 to 10. For example 0x2D0 means plane 1 (x and z),
// space 3 and attached matrix 2.
void ModePlanar(DisplayRecord* d, MeshRecord* m, MeshElement*, uint16_t alpha, int32_t) {
    DSP_tdst_WorkBuffer* w = d->pst_WorkBuffer;
    const uint32_t space = (alpha >> 6) & 3, plane = (alpha >> 4) & 3;
    MATH_tdst_Matrix mat;
    MATH_SetIdentityMatrix(&mat);
    const OBJ_tdst_GameObject* o = d->pst_CurrentGO;
    const MATH_tdst_Matrix* object = o && o->pst_Matrices ? &o->pst_Matrices[0] : nullptr;
    if (space == 2) {
        mat = d->st_Camera.st_Matrix;
        // A centre of 0 would divide by zero, so the scale falls back to 1.
        const float f = d->st_Camera.f_CenterX != 0.0f ? d->st_Camera.f_FocalX / d->st_Camera.f_CenterX : 1.0f;
        float* p = &mat.Ix;
        for (int i = 0; i < 12; ++i) {
            // Every fourth float from Ix on is not part of an axis and keeps its value. The
            // translation is scaled separately below.
            if (i % 4 != 3) p[i] *= f;
        }
        MATH_ScaleEqualVector(&mat.T, f);
    } else if (space == 1 || space == 3) {
        if (object) mat = *object;
        if (space == 3 && o && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_AdditionalMatrix) && o->pst_Base &&
            o->pst_Base->pst_AddMatrix) {
            const OBJ_tdst_AttachedMatrices* a = o->pst_Base->pst_AddMatrix;
            const uint32_t k = (alpha >> 8) & 7;
            // An index past the count, or a table that holds pointers instead of matrices, leaves
            // the object matrix chosen above in place.
            if (k < a->ul_Count && !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatArePointer))
                mat = static_cast<const MATH_tdst_Matrix*>(a->p_Entries)[k];
        }
    }
    const uint32_t n = PointCount(d, m);
    for (uint32_t i = 0; i < n; ++i) {
        MATH_tdst_Vector p = d->pst_CurrentPoints[i];
        if (space != 0) MATH_TransformVertex(&p, &mat, &d->pst_CurrentPoints[i]);
        float u, v;
        switch (plane) {
            case 0: u = p.y, v = p.z; break;
            case 1: u = p.x, v = p.z; break;
            case 2: u = p.x, v = p.y; break;
            // Plane 3 is a slanted view along two perpendicular unit axes, (1, -1, 0) / sqrt(2)
            // and (-1, -1, 1) / sqrt(3). The point (1, 0, 0) lands on about (0.707, -0.577).
            default: u = 0.70710677f * (p.x - p.y), v = 0.57735026f * (p.z - p.x - p.y); break;
        }
        w->af_UVs[i][0] = u;
        w->af_UVs[i][1] = v;
    }
    w->paf_UVs = w->af_UVs;
    d->ul_DisplayFlags |= 0x2u;
}

// Fills the first four pairs alone, whatever the mesh holds. Flag 0x10 lasts for this layer:
// SetLayerUVs clears it before it sets up the next one, and MTL_SetForElement clears it after the
// element.
void ModeQuad(DisplayRecord* d, MeshRecord*, MeshElement*, uint16_t, int32_t) {
    DSP_tdst_WorkBuffer* w = d->pst_WorkBuffer;
    static constexpr float kQuad[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    std::memcpy(w->af_UVs, kQuad, sizeof kQuad);
    w->paf_UVs = w->af_UVs;
    d->ul_DisplayFlags |= 0x10u;
}

// U is the distance in front of the camera along its K axis, worked out in object space so that
// the points need no transform. V is the z of the point after the object matrix.
void ModeCameraDepth(DisplayRecord* d, MeshRecord* m, MeshElement*, uint16_t, int32_t) {
    DSP_tdst_WorkBuffer* w = d->pst_WorkBuffer;
    const MATH_tdst_Vector c = CameraInObject(d);
    MATH_tdst_Vector z = MATH_GetRowK(&d->st_Camera.st_Matrix), dz = z;
    const OBJ_tdst_GameObject* o = d->pst_CurrentGO;
    const MATH_tdst_Matrix* object = o && o->pst_Matrices ? &o->pst_Matrices[0] : nullptr;
    if (object) MATH_InvTransformVector(&dz, object, &z);
    const float sq = MATH_fSqrNormVector(&dz);
    // Dividing by the squared length inverts the length: a vector of length 0.5 has sq 0.25 and
    // comes out with length 2. A zero vector is left as it is, which avoids a division by zero.
    if (sq > 0.0f) MATH_ScaleEqualVector(&dz, 1.0f / sq);
    const float cd = MATH_fDotProduct(&c, &dz);
    const uint32_t n = PointCount(d, m);
    for (uint32_t i = 0; i < n; ++i) {
        const MATH_tdst_Vector& p = d->pst_CurrentPoints[i];
        w->af_UVs[i][0] = MATH_fDotProduct(&p, &dz) - cd;
        w->af_UVs[i][1] = object ? p.x * object->Iz + p.y * object->Jz + p.z * object->Kz + object->T.z : p.z;
    }
    w->paf_UVs = w->af_UVs;
    d->ul_DisplayFlags |= 0x2u;
}

// Chooses who does the UV work. An ordinary texture uses the mesh's UVs and hands the transform to
// the render state manager. A description texture, or mode 10, goes through the mode table and has
// its transform applied here, point by point.
void SetLayerUVs(DisplayRecord* d, MeshRecord* m, MeshElement* e, MaterialLayer* l) {
    DSP_tdst_WorkBuffer* w = d->pst_WorkBuffer;
    const uint32_t mode = (l->ul_Flags >> MTL_C_Layer_UVModeShift) & 0xF;
    float t[6];
    if (!IsDescription(l->w_Texture) && mode != 10) {
        d->ul_DisplayFlags &= ~0x12u;
        UseMeshUVs(d, m);
        // A U word of 0 stands for no transform; MTL_ComputeRenderFlags writes it for layers whose
        // words change nothing. Passing null then replaces the transform of the layer before.
        if (l->ul_UVScaleOffsetU) {
            MTL_GetLayerUVTransform(l, t);
            g_RenderStateMgr.SetMaterialUVTransform(t);
        } else {
            g_RenderStateMgr.SetMaterialUVTransform(nullptr);
        }
        return;
    }
    d->ul_DisplayFlags &= ~0x10u;
    MTL_gapfn_UVModes[mode](d, m, e, l->uw_Alpha, mode == 10 ? 2 : 1);
    if (!w->paf_UVs || !l->ul_UVScaleOffsetU) return;
    MTL_GetLayerUVTransform(l, t);
    const bool per_point = d->ul_DisplayFlags & 0x2u;
    // The number of pairs depends on what the generator produced: one per point under flag 0x2,
    // otherwise the length of the mesh's UV list. Both are cut to the size of the work buffer.
    uint32_t n = per_point ? PointCount(d, m) : static_cast<uint32_t>(m && m->l_NbUVs > 0 ? m->l_NbUVs : 0);
    if (n > DSP_C_WorkVertices) n = DSP_C_WorkVertices;
    const float(*src)[2] = w->paf_UVs;
    for (uint32_t i = 0; i < n; ++i) {
        // src can be af_UVs itself, so both values are read before either is overwritten. A mesh's
        // own list is read but not changed, as the results go to the work buffer.
        const float u = src[i][0], v = src[i][1];
        w->af_UVs[i][0] = t[0] * u + t[2] * v + t[4];
        w->af_UVs[i][1] = t[1] * u + t[3] * v + t[5];
    }
    w->paf_UVs = w->af_UVs;
}

// Also publishes the material as the display's current one. MTL_ResolveForElement falls back to
// the default material, so callers can use the result without a null test.
SingleMaterial* CurrentSingle(GraphicObject* material, int32_t index) {
    SingleMaterial* s = MTL_ResolveForElement(material, index);
    if (CurrentDisplay) CurrentDisplay->pst_CurrentMaterial = &s->st_Header;
    return s;
}

}  // namespace

// Indexed by a four-bit mode, so all sixteen slots need a function. Slots 9 and 11 to 15 repeat
// the plain mesh UVs.
MTL_tdpfn_UVMode MTL_gapfn_UVModes[16] = {
    ModeMeshUV, ModeMeshUVByCount, ModeHardware, ModeShade,  ModeSpecular, ModeKeepPrevious,
    ModePlanar, ModeQuad,          ModeCameraDepth, ModeMeshUV, ModeHardware, ModeMeshUV,
    ModeMeshUV, ModeMeshUV,        ModeMeshUV,      ModeMeshUV};

// ------------------------------------------------------------------ packed words

void MTL_SetLayerUVScale(uint32_t* word, uint32_t float_bits) {
    *word = (*word & 0x1FFFFu) | (float_bits & 0xFFFE0000u);
}

// The offset keeps the top 15 bits of its float, moved down by 16: 0.5 is 0x3F000000 and is stored
// as 0x3F00. The scale half and the rotation bits stay untouched.
void MTL_SetLayerUVOffset(uint32_t* word, uint32_t float_bits) {
    *word = (*word & ~0xFFFEu) | ((float_bits >> 16) & 0xFFFEu);
}

void MTL_SetLayerUVRotation(uint32_t* u, uint32_t* v, float turns) {
    *u &= ~0x10001u;
    *v &= ~0x10001u;
    // For 5/16 of a turn bits 7 to 4 read 0101, so bit 0 is set in both words. Finer fractions are
    // cut off, and whole turns fall outside the four bits.
    const uint32_t b = Bits(kTurnBase + turns);
    *u |= ((b >> 7) & 1) << 16 | ((b >> 6) & 1);
    *v |= ((b >> 5) & 1) << 16 | ((b >> 4) & 1);
}

// Puts the four bits back at their place above the base and subtracts it: value 5 adds 0x50, which
// is 80 / 256 or 0.3125. The result runs from 0 to 15/16.
float MTL_GetLayerUVRotation(uint32_t u, uint32_t v) {
    const uint32_t value = RotationValue(u, v);
    return Float(Bits(kTurnBase) | (value << 4)) - kTurnBase;
}

float MTL_GetLayerScale(uint32_t word) {
    if (word == 0 || word == kNeutralWord) return 1.0f;
    return Float(word & 0xFFFE0000u);
}

float MTL_GetLayerOffset(uint32_t word) {
    if (word == 0 || word == kNeutralWord) return 0.0f;
    return Float(word << 16);
}

// 0x3F800000 is scale 1 with offset and rotation 0. A zero in either word is enough to count as
// identity. Scrolling and spinning are not looked at.
bool MTL_IsIdentityUV(const MaterialLayer* l) {
    return (l->ul_UVScaleOffsetU == 0x3F800000 && l->ul_UVScaleOffsetV == 0x3F800000) || l->ul_UVScaleOffsetU == 0 ||
           l->ul_UVScaleOffsetV == 0;
}

// Builds the 2x2 matrix and the shift, and also moves the layer's animation on. Several elements
// can share a layer within one frame, so the stamp in ul_Anim lets the first call move it and
// makes later calls reuse the result.
void MTL_GetLayerUVTransform(MaterialLayer* l, float out[6]) {
    const uint32_t u = l->ul_UVScaleOffsetU, v = l->ul_UVScaleOffsetV;
    float m00 = Float(u & 0xFFFE0000u), m11 = Float(v & 0xFFFE0000u), m01 = 0.0f, m10 = 0.0f;
    // The offset is scaled too. With scale 2 and offset 0.5 this is 1.0: a fixed shift of one tile
    // or, on a scrolling axis, a speed of one tile per unit of frame time.
    float tu = MTL_GetLayerOffset(u) * m00, tv = MTL_GetLayerOffset(v) * m11;
    const uint32_t stamp = FrameStamp();
    const bool advance = ((l->ul_Anim >> 16) & 0xF) != stamp;
    const float sign = EventTrackPlayerManager::IsRewinding() ? -1.0f : 1.0f;
    if (l->ul_Flags & (MTL_C_Layer_ScrollU | MTL_C_Layer_ScrollV)) {
        if (l->ul_Flags & MTL_C_Layer_ScrollU) {
            if (advance) {
                l->f_ScrollU += sign * tu * TIM_gf_FrameTime;
                // Dropping whole tiles keeps the value between -1 and 1, so precision does not
                // fade as time passes: 1.25 becomes 0.25 and -1.25 becomes -0.25.
                l->f_ScrollU -= std::trunc(l->f_ScrollU);
            }
            tu = l->f_ScrollU;
        }
        if (l->ul_Flags & MTL_C_Layer_ScrollV) {
            if (advance) {
                l->f_ScrollV += sign * tv * TIM_gf_FrameTime;
                l->f_ScrollV -= std::trunc(l->f_ScrollV);
            }
            tv = l->f_ScrollV;
        }
    }
    float s, c;
    // Bit 15 selects a continuous spin in place of the fixed rotation in the packed words. The low
    // 15 bits are its speed in tenths of a degree, so 900 is a quarter turn per unit of frame
    // time.
    if (l->ul_Anim & 0x8000u) {
        if (advance) {
            l->f_Angle += sign * static_cast<float>(l->ul_Anim & 0x7FFF) * TIM_gf_FrameTime * kTenthDegree;
            if (l->f_Angle > kTwoPi) l->f_Angle -= kTwoPi;
            if (l->f_Angle < -kTwoPi) l->f_Angle += kTwoPi;
        }
        s = std::sin(l->f_Angle);
        c = std::cos(l->f_Angle);
    } else {
        const uint32_t r = RotationValue(u, v);
        s = MTL_gaf_Sin16[r];
        c = MTL_gaf_Sin16[(r + 4) & 15];
    }
    // Applies the rotation after the scale; the shift is not rotated. At scale 1, a quarter turn
    // (s = 1, c = 0) gives 0, -1, 1, 0, which sends (u, v) to (v, -u). The old first row is saved
    // because the second row still needs it.
    if (s != 0.0f || c != 1.0f) {
        const float a00 = m00, a01 = m01;
        m00 = c * a00 - s * m10;
        m01 = c * a01 - s * m11;
        m10 = s * a00 + c * m10;
        m11 = s * a01 + c * m11;
    }
    l->ul_Anim = (l->ul_Anim & ~0x000F0000u) | (stamp << 16);
    out[0] = m00;
    out[1] = m01;
    out[2] = m10;
    out[3] = m11;
    out[4] = tu;
    out[5] = tv;
}

// ------------------------------------------------------------------ colours

void MTL_SetLayerColors(const SingleMaterial* s, const MaterialLayer* l, bool sprites) {
    DSP_tdst_WorkBuffer* w = Work();
    DisplayRecord* d = CurrentDisplay;
    if (!w || !d) return;
    // Sprites keep the constant colour that MTL_DrawElementLayers set from the material. Mesh
    // elements start from zero for each layer.
    if (!sprites) {
        w->ul_ConstantColor = 0;
        w->pul_VertexColors = nullptr;
    }
    switch ((l->ul_Flags >> MTL_C_Layer_ColorSourceShift) & 7) {
        case 0:
        case 6: w->pul_VertexColors = w->pul_Colors; break;
        case 1:
            // The second colour list is used when work flag 0x4 is set. Otherwise the layer takes
            // constant black.
            if (w->ul_Flags & 0x4) {
                w->pul_VertexColors = w->aul_Colors2;
            } else {
                w->pul_VertexColors = nullptr;
                w->ul_ConstantColor = 0;
            }
            break;
        case 2:
            w->pul_VertexColors = nullptr;
            w->ul_ConstantColor = s->ul_Color & 0x00FFFFFF;
            break;
        case 3: w->pul_VertexColors = d->pul_CurrentColors; break;
        case 4:
            w->pul_VertexColors = nullptr;
            w->ul_ConstantColor = 0x808080;
            break;
        case 5:
            w->pul_VertexColors = d->pul_CurrentColors;
            // Flips the top bit of each colour byte, which moves it by 128: 0x20 becomes 0xA0 and
            // 0xA0 becomes 0x20.
            w->ul_ColorXorMask = 0x808080;
            break;
        default: break;
    }
    // The alpha byte is settled last, whatever the colour source: the high byte of uw_Alpha, so
    // 0x8012 gives 0x80, or fully opaque.
    if (l->ul_Flags & MTL_C_Layer_ConstantAlpha)
        w->ul_ConstantColor = (w->ul_ConstantColor & 0x00FFFFFF) | (uint32_t{static_cast<uint8_t>(l->uw_Alpha >> 8)} << 24);
    else
        w->ul_ConstantColor |= 0xFF000000u;
}

// ------------------------------------------------------------------ drawing

void MTL_SetForElement(MeshRecord* m, GraphicObject* material, MeshElement* e) {
    DisplayRecord* d = CurrentDisplay;
    if (!d || !e) return;
    DSP_tdst_WorkBuffer* w = d->pst_WorkBuffer;
    SingleMaterial* s = CurrentSingle(material, e->l_MaterialId);
    const uint32_t count = m ? static_cast<uint32_t>(m->l_NbPoints) : 0;
    DisplayDriverTable& drv = d->st_Driver;
    // The layered path needs draw flag 0x1 and at least one layer. Otherwise the element is drawn
    // once without a texture, in its lit colours.
    if ((d->ul_CurrentDrawFlags & 0x1) && s->pst_FirstLayer) {
        const bool biased = s->ul_Flags & MTL_C_Flag_DepthBiased;
        g_BlendState.SetDepthBias(0.0f, biased ? kDepthBias : 0.0f);
        for (MaterialLayer* l = s->pst_FirstLayer; l; l = l->pst_Next) {
            if (l->ul_Flags & MTL_C_Layer_Disabled) continue;
            MTL_SetLayerColors(s, l, false);
            uint32_t blend = l->ul_Flags;
            if (biased) blend |= 0x200;
            if (l->ul_Flags & MTL_C_Layer_DrawTwice) blend |= 0x40;
            drv.pfn_SetBlendMode(l->w_Texture, blend, l->ul_Anim);
            // Must come before the draw calls, since it decides what paf_UVs points to.
            SetLayerUVs(d, m, e, l);
            MaterialLayer* last = l;
            if (IsDescription(l->w_Texture)) {
                MTL_ScatterLayer(d, m, l, e);
            } else if (l->pst_Next && (l->pst_Next->ul_Flags & MTL_C_Layer_SecondTexture)) {
                last = l->pst_Next;
                // The pair is drawn in one call. The colour comes from the material, while the
                // alpha that MTL_SetLayerColors chose for the first layer is kept.
                w->ul_ConstantColor = (w->ul_ConstantColor & 0xFF000000u) | (s->ul_Color & 0x00FFFFFF);
                g_BlendState.SetLayerTexture(last->w_Texture, last->ul_Flags, last->ul_Anim >> 24);
                drv.pfn_DrawElement(e, d->pst_CurrentPoints, w->paf_UVs, count);
                g_BlendState.ClearLayerTexture();
            } else {
                drv.pfn_DrawElement(e, d->pst_CurrentPoints, w->paf_UVs, count);
            }
            // For a pair it is the second layer that decides on the extra pass and gives its
            // texture, while the blend bits still come from the first.
            if (last->ul_Flags & MTL_C_Layer_DrawTwice) {
                drv.pfn_SetBlendMode(last->w_Texture, (blend & ~0x50u) | 0x200u, last->ul_Anim);
                drv.pfn_DrawElement(e, d->pst_CurrentPoints, w->paf_UVs, count);
            }
            // Steps over a second texture that was already drawn with its partner, so the loop
            // does not draw it again as a layer of its own.
            l = last;
        }
    } else {
        w->pul_VertexColors = w->pul_Colors;
        drv.pfn_SetBlendMode(-1, 7, 0);
        drv.pfn_DrawElement(e, d->pst_CurrentPoints, w->paf_UVs, count);
    }
    // The bias and the two UV flags belong to this element and must not reach the next one.
    g_BlendState.SetDepthBias(0.0f, 0.0f);
    d->ul_DisplayFlags &= ~0x12u;
}

// Each enabled layer draws the whole sprite list again. A material without layers draws nothing.
void MTL_DrawElementLayers(MeshRecord* m, GraphicObject* material, MeshSpriteList* list) {
    DisplayRecord* d = CurrentDisplay;
    if (!d || !list || list->l_NbSprites <= 0) return;
    DSP_tdst_WorkBuffer* w = d->pst_WorkBuffer;
    SingleMaterial* s = CurrentSingle(material, list->l_MaterialId);
    if (s->pst_FirstLayer) {
        w->ul_ConstantColor = s->ul_Color;
        w->pul_VertexColors = nullptr;
        for (MaterialLayer* l = s->pst_FirstLayer; l; l = l->pst_Next) {
            if (l->ul_Flags & MTL_C_Layer_Disabled) continue;
            MTL_SetLayerColors(s, l, true);
            g_RenderStateMgr.ResetStateBits();
            d->st_Driver.pfn_SetBlendMode(l->w_Texture, l->ul_Flags, l->ul_Anim);
            w->paf_UVs = nullptr;
            d->st_Driver.pfn_DrawSprites(list, d->pst_CurrentPoints, m ? static_cast<uint32_t>(m->l_NbPoints) : 0);
        }
    }
    d->ul_DisplayFlags &= ~0x12u;
}

// ------------------------------------------------------------------ projection

namespace {
// Screen y grows downwards, hence the subtraction. With focal length 500, centre x 320, p.x = 1
// and p.z = 2, perspective gives 500 * 1 * 0.5 + 320 = 570. Each output reads its own input
// coordinate after r is taken, so out and p may be the same vector.
void ProjectOne(MATH_tdst_Vector* out, const MATH_tdst_Vector& p, const DisplayCamera* c) {
    const float r = MATH_fFastInv(p.z);
    if (c->ul_Flags & DSP_C_CameraFlag_Perspective) {
        out->x = c->f_FocalX * p.x * r + c->f_CenterX;
        out->y = c->f_CenterY - c->f_FocalY * p.y * r;
    } else {
        out->x = c->f_FocalX * p.x + c->f_CenterX;
        out->y = c->f_CenterY - c->f_FocalY * p.y;
    }
    out->z = r;
}
}  // namespace

// Expects points already in camera space and does no test for points behind the eye, unlike
// MTL_ProjectPoints.
void MTL_ProjectCameraPoints(MATH_tdst_Vector* out, const MATH_tdst_Vector* points, uint32_t count,
                             const DisplayCamera* camera) {
    if (!out || !points || !camera) return;
    for (uint32_t i = 0; i < count; ++i) ProjectOne(&out[i], points[i], camera);
}

void MTL_ProjectPoints(MATH_tdst_Vector* out, const MATH_tdst_Vector* points, uint32_t count,
                       const DisplayCamera* camera) {
    if (!out || !points || !camera) return;
    // Behind the eye: far off every screen.
    constexpr float kOffScreen = 2147483648.0f;
    for (uint32_t i = 0; i < count; ++i) {
        MATH_tdst_Vector p;
        MATH_TransformVertex(&p, &camera->st_ViewMatrix, &points[i]);
        if ((camera->ul_Flags & DSP_C_CameraFlag_Perspective) && p.z <= 0.0f) {
            // z stays the camera depth here, zero or negative, whereas a point in front gets the
            // positive reciprocal. That sign marks the point as behind the eye.
            out[i] = {kOffScreen, kOffScreen, p.z};
            continue;
        }
        ProjectOne(&out[i], p, camera);
    }
}
