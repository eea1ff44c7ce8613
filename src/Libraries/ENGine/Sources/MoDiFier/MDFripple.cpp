/*
 * Simulates water-like waves on a texture and sends the resulting colours to the display driver.
 * Each draw of an owner puts its record on a shared linked list, marks it drawn and refreshes its
 * rectangle and textures. Meshes drawn nearby walk that list and push impulses into the height
 * fields. The update pass then masks, steps and uploads each record drawn since the last pass, and
 * unlinks the rest. Height fields are allocated by a record's first successful update, so impulses
 * reach it only after that.
 */
#include "Libraries/ENGine/Sources/MoDiFier/MDFripple.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Libraries/ENGine/Sources/MoDiFier/MDFload.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"

using mdfload::Data;

MDF_tdst_RippleTexture* MDF_gpst_RippleList = nullptr;

namespace {

constexpr uint32_t kPlanarUV = 6;
constexpr float kPlaneDistance2 = 0.02f;
constexpr float kTruncOffset = 1048576.0f;

MATH_tdst_Vector Sub(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
MATH_tdst_Vector Scale(const MATH_tdst_Vector& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
float Dot(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
MATH_tdst_Vector Cross(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The remainder of a negative number is negative or zero in C++, so v = -3 with n = 64 gives -3
// first and then 61. The size n must not be 0.
int32_t Wrap(int32_t v, int32_t n) {
    const int32_t r = v % n;
    return r < 0 ? r + n : r;
}

// The slopes lie inside the height block, so their pointer is only cleared, not freed. The null
// pw_Previous makes the next update allocate again at the current size.
void FreeFields(MDF_tdst_RippleTexture* d) {
    OBJ_Free(d->pul_Colors);
    // The two height fields swap every step: the block starts at the lower.
    OBJ_Free(std::min(d->pw_Previous, d->pw_Current));
    d->pul_Colors = nullptr;
    d->pw_Previous = d->pw_Current = nullptr;
    d->puc_Slopes = nullptr;
}

// The layer the record animates, or null.
MaterialLayer* FindLayer(const MDF_tdst_RippleTexture* d) {
    const OBJ_tdst_Visual* v = d->pst_Owner ? OBJ_pst_GetVisual(d->pst_Owner) : nullptr;
    GraphicObject* material = v ? v->pst_Material : nullptr;
    if (!material || !material->pst_Type) return nullptr;
    if (material->pst_Type->ul_Type == GOBJ_C_Type_MultiMaterial) {
        const auto* multi = reinterpret_cast<const MultiMaterial*>(material);
        if (multi->l_NumberOfSubMaterials <= 0) return nullptr;
        // Numbers out of range settle on the nearest choice: sub-material 7 of 3 becomes 2, and a
        // layer number past the end of the chain stops at the last layer.
        const int32_t sub = std::clamp(d->l_SubMaterial, 0, multi->l_NumberOfSubMaterials - 1);
        material = MTL_GetMultiEntry(material, static_cast<uint32_t>(sub));
        if (!material || !material->pst_Type) return nullptr;
    }
    if (material->pst_Type->ul_Type != GOBJ_C_Type_SingleMaterial) return nullptr;
    MaterialLayer* layer = reinterpret_cast<SingleMaterial*>(material)->pst_FirstLayer;
    for (int32_t i = 0; layer && i < d->l_Layer && layer->pst_Next; ++i) layer = layer->pst_Next;
    return layer;
}

}  // namespace

// Walking the links instead of the records lets the head be removed like any other element. A
// record must leave the list before its memory goes, because the disturb and update passes follow
// these pointers.
void MDF_RippleTexture_Unlist(MDF_tdst_RippleTexture* d) {
    for (MDF_tdst_RippleTexture** link = &MDF_gpst_RippleList; *link; link = &(*link)->pst_Next) {
        if (*link == d) {
            *link = d->pst_Next;
            break;
        }
    }
    d->pst_Next = nullptr;
    d->ul_State &= ~MDF_C_RippleListed;
}

// Turns the layer's texture transform back into a change of rectangle, so that U and V span one
// repetition of the transformed texture. With t[0] = t[3] = 2, t[4] = 0.5 and the rest 0, a is 4,
// U shrinks to half its length and the origin moves back by a quarter of the old U.
void MDF_RippleTexture_ApplyUVTransform(MDF_tdst_RippleTexture* d, MaterialLayer* layer) {
    if (MTL_IsIdentityUV(layer)) return;
    float t[6];
    MTL_GetLayerUVTransform(layer, t);
    const float a = t[0] * t[0] + t[2] * t[2], b = t[1] * t[1] + t[3] * t[3];
    if (a == 0.0f || b == 0.0f) return;  // a degenerate transform maps nothing
    const float k0 = 1.0f / a, k1 = 1.0f / b;
    // Both new axes mix both old ones, so the old pair is copied before either is overwritten. The
    // origin shift further down uses the new pair.
    const MATH_tdst_Vector U = d->st_U, V = d->st_V;
    d->st_U = {k0 * t[0] * U.x + k0 * t[2] * V.x, k0 * t[0] * U.y + k0 * t[2] * V.y, k0 * t[0] * U.z + k0 * t[2] * V.z};
    d->st_V = {k1 * t[1] * U.x + k1 * t[3] * V.x, k1 * t[1] * U.y + k1 * t[3] * V.y, k1 * t[1] * U.z + k1 * t[3] * V.z};
    d->st_Origin = Sub(Sub(d->st_Origin, Scale(d->st_U, t[4])), Scale(d->st_V, t[5]));
}

void MDF_RippleTexture_ComputeRect(MDF_tdst_RippleTexture* d, MaterialLayer* layer) {
    if (((layer->ul_Flags >> MTL_C_Layer_UVModeShift) & 0xF) != kPlanarUV) return;
    const OBJ_tdst_GameObject* o = d->pst_Owner;
    if (!o || !o->pst_Matrices) return;
    // The layer packs its projection into uw_Alpha: bits 4 and 5 give the axis, bits 6 and 7 equal
    // to 3 ask for a bone, and bits 8 to 10 pick its entry. For example, 0x2D0 means axis 1,
    // following attached matrix 2.
    const uint32_t axis = (layer->uw_Alpha >> 4) & 3;
    const MATH_tdst_Matrix& owner = o->pst_Matrices[0];
    // A projection that follows a bone takes the attached matrix the
    // layer names, as the planar texture coordinates do.
    const MATH_tdst_Matrix* bone = nullptr;
    if (((layer->uw_Alpha >> 6) & 3) == 3 && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_AdditionalMatrix) &&
        !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatArePointer) && o->pst_Base && o->pst_Base->pst_AddMatrix) {
        const OBJ_tdst_AttachedMatrices* a = o->pst_Base->pst_AddMatrix;
        const uint32_t k = (layer->uw_Alpha >> 8) & 7;
        if (a->p_Entries && k < a->ul_Count) bone = &static_cast<const MATH_tdst_Matrix*>(a->p_Entries)[k];
    }
    MATH_tdst_Matrix M;
    if (bone) MATH_MulMatrixMatrix(&M, &owner, bone);
    else MATH_GetScaled33Matrix(&M, &owner);
    const MATH_tdst_Vector r0 = MATH_GetRowI(&M), r1 = MATH_GetRowJ(&M), r2 = MATH_GetRowK(&M);
    // The origin is the owner's position even when an attached matrix supplies the axes.
    d->st_Origin = owner.T;
    switch (axis) {
        case 0: d->st_U = r1, d->st_V = r2; break;
        case 1: d->st_U = r0, d->st_V = r2; break;
        case 2: d->st_U = r0, d->st_V = r1; break;
        default:
            if (bone) {
                const MATH_tdst_Vector b0 = MATH_GetRowI(bone), b1 = MATH_GetRowJ(bone), b2 = MATH_GetRowK(bone);
                // These factors are 1/√2 and 1/√3. For perpendicular rows of unit length, the
                // difference of two rows has length √2 and the combination of three has √3, so
                // both axes come out with length 1.
                d->st_U = Scale(Sub(b0, b1), 0.70710677f);
                d->st_V = Scale(Sub(Sub(b2, b0), b1), 0.57735026f);
            }
            break;
    }
    MDF_RippleTexture_ApplyUVTransform(d, layer);
}

// Keeps two textures apart: uw_Image gives the fields their size and uw_Target receives the
// colours. They differ when a paletted texture links to another image. This runs at each draw, so
// a changed material is picked up.
void MDF_RippleTexture_Setup(MDF_tdst_RippleTexture* d) {
    MaterialLayer* layer = FindLayer(d);
    if (!layer) return;
    MDF_RippleTexture_ComputeRect(d, layer);
    const int32_t texture = layer->w_Texture;
    if (texture == -1) return;
    int32_t image = texture;
    if (const TextureListEntry* e = TEX_GetTexture(texture); e && (e->uw_Flags & TEX_C_Paletted)) {
        d->uw_Target = static_cast<uint16_t>(texture);
        image = e->w_Linked;
        if (image == -1) return;
    } else {
        // A layer of an unlinked texture shows the ripples in that texture
        // itself (never in whatever texture 0 is).
        d->uw_Target = static_cast<uint16_t>(texture);
    }
    // Another image may have another size, so the old fields cannot be reused. Before the known
    // flag is set, uw_Image holds no image to compare with.
    if ((d->ul_State & MDF_C_RippleKnown) && static_cast<uint16_t>(image) != d->uw_Image) FreeFields(d);
    d->uw_Image = static_cast<uint16_t>(image);
    if (TEX_Exists(image)) d->ul_State |= MDF_C_RippleKnown;
}

void MDF_RippleTexture_Unapply(MDF_tdst_Modifier* m, void*) {
    auto* d = Data<MDF_tdst_RippleTexture>(m);
    if (!d) return;
    // Linking a record that is already listed could point it at itself, and walks of the list
    // would not end.
    if (!(d->ul_State & MDF_C_RippleListed)) {
        d->pst_Next = MDF_gpst_RippleList;
        MDF_gpst_RippleList = d;
        d->ul_State |= MDF_C_RippleListed;
    }
    d->ul_State |= MDF_C_RippleDrawn;
    MDF_RippleTexture_Setup(d);
}

// Forces chosen texels to zero height. Each row has a count, and the column numbers of the rows
// follow one another. Counts 2, 0, 1 with columns 3, 4, 7 clear x = 3 and 4 in row 0 and x = 7 in
// row 2. As the step swaps the fields, successive updates mask them in turn.
void MDF_RippleTexture_ApplyMask(MDF_tdst_RippleTexture* d) {
    if (!d->puc_RowCounts || d->ul_RowBytes != static_cast<uint32_t>(d->l_Height) || !d->pw_Previous) return;
    uint32_t at = 0;
    for (int32_t y = 0; y < d->l_Height; ++y) {
        const uint32_t count = d->puc_RowCounts[y];
        // Row counts that run past the column bytes mask no further texel.
        if (count > d->ul_ColumnBytes - at) return;
        for (uint32_t k = 0; k < count; ++k) {
            const uint32_t x = d->puc_Columns[at + k];
            if (x < static_cast<uint32_t>(d->l_Width)) d->pw_Previous[size_t(y) * d->l_Width + x] = 0;
        }
        at += count;
    }
}

// Advances the wave by one step: the new height is half the sum of the four neighbours in the
// current field minus the texel's own previous height. The result can overwrite the previous field
// in place because no other texel reads that value. Zeroed top and bottom rows give the interior
// loop fixed neighbours.
void MDF_RippleTexture_Step(MDF_tdst_RippleTexture* d) {
    const int32_t w = d->l_Width, h = d->l_Height;
    int16_t* P = d->pw_Previous;
    int16_t* C = d->pw_Current;
    const size_t n = size_t(w) * h;
    std::memset(P, 0, size_t(w) * sizeof *P);
    std::memset(C, 0, size_t(w) * sizeof *C);
    std::memset(P + size_t(h - 1) * w, 0, size_t(w) * sizeof *P);
    std::memset(C + size_t(h - 1) * w, 0, size_t(w) * sizeof *C);
    for (int32_t y = 1; y + 1 < h; ++y) {
        const size_t row = size_t(y) * w;
        for (int32_t x = 1; x + 1 < w; ++x) {
            const size_t i = row + x;
            int32_t v = ((C[i - 1] + C[i + 1] + C[i - w] + C[i + w]) >> 1) - P[i];
            // Damping takes off 1/256, so 1024 becomes 1020. Positive heights under 256 are not
            // reduced by it, as the shift gives 0.
            v -= v >> 8;
            P[i] = static_cast<int16_t>(std::clamp(v, -MDF_C_RippleMaxHeight, MDF_C_RippleMaxHeight));
        }
        P[row + w - 1] = C[row + w - 1] = 0;
        P[row + w] = C[row + w] = 0;
    }
    // The field just written becomes the current one, and the slopes and colours below must be
    // read from it.
    std::swap(d->pw_Previous, d->pw_Current);
    C = d->pw_Current;
    // In memory order: the last texel of a row looks at the first of the
    // next; the very last at nothing (0).
    for (size_t i = 0; i < n; ++i) {
        const int32_t next = i + 1 < n ? C[i + 1] : 0;
        // Level neighbours give 128, the middle of the byte. A drop of 640 to the next texel gives
        // 10 + 128 = 138.
        d->puc_Slopes[i] = static_cast<uint8_t>(((C[i] - next) >> 6) + 128);
    }
    for (size_t i = 0; i < n; ++i) d->pul_Colors[i] = MDF_gaul_RipplePalette[d->puc_Slopes[i]];
}

void MDF_RippleTexture_Update(MDF_tdst_RippleTexture* d) {
    if (!(d->ul_State & MDF_C_RippleKnown)) return;
    if (!d->pw_Previous) {
        int32_t w = 0, h = 0;
        if (!TEX_GetSize(d->uw_Image, &w, &h)) return;
        d->l_Width = w;
        d->l_Height = h;
        const size_t n = size_t(w) * h;
        // One block holds both 16-bit fields and the byte slopes, five bytes per texel. For 64 by
        // 32 texels, n is 2048: the current field starts at byte 4096 and the slopes at 8192.
        auto* block = static_cast<uint8_t*>(OBJ_p_AllocZero(n * 5));
        d->pw_Previous = reinterpret_cast<int16_t*>(block);
        d->pw_Current = reinterpret_cast<int16_t*>(block + 2 * n);
        d->puc_Slopes = block + 4 * n;
        d->pul_Colors = static_cast<uint32_t*>(OBJ_p_AllocZero(n * 4));
    }
    MDF_RippleTexture_ApplyMask(d);
    MDF_RippleTexture_Step(d);
    DSP_tdst_TextureColors colors{d->pul_Colors, d->uw_Target, static_cast<uint16_t>(d->l_Width),
                                  static_cast<uint16_t>(d->l_Height)};
    // The request carries the address of a local, which is valid only until this function returns.
    DSP_DriverRequest(CurrentDisplay, DSP_C_RequestTextureColors, reinterpret_cast<uintptr_t>(&colors));
}

// The drawn flag is cleared after each update, so a record needs a new draw to stay listed. A
// dropped record keeps its height fields, and its waves resume from there when it is drawn again.
void MDF_RippleTexture_UpdateAll() {
    for (MDF_tdst_RippleTexture** link = &MDF_gpst_RippleList; *link;) {
        MDF_tdst_RippleTexture* d = *link;
        if (d->ul_State & MDF_C_RippleDrawn) {
            MDF_RippleTexture_Update(d);
            d->ul_State = (d->ul_State & ~MDF_C_RippleDrawn) | MDF_C_RippleSimulated;
            link = &d->pst_Next;
        } else {
            *link = d->pst_Next;
            d->pst_Next = nullptr;
            d->ul_State &= ~MDF_C_RippleListed;
        }
    }
}

// The nested squares overlap, so the impulse is strongest in the middle: the centre and its direct
// neighbours change by 4 * 256 = 1024, and texels four away by 256. Moving the two fields in
// opposite directions gives the surface a velocity as well as a displacement. Both fields must be
// allocated.
void MDF_RippleTexture_Stamp(MDF_tdst_RippleTexture* d, int32_t cx, int32_t cy) {
    const int32_t w = d->l_Width, h = d->l_Height;
    for (int32_t s = 1; s <= 4; ++s) {
        const int32_t side = 2 * s + 1;
        for (int32_t i = 0; i < side; ++i) {
            const int32_t x = Wrap(cx - s + i, w);
            for (int32_t l = 0; l < side; ++l) {
                const size_t at = size_t(Wrap(cy - s + l, h)) * w + x;
                d->pw_Previous[at] = static_cast<int16_t>(d->pw_Previous[at] + 256);
                d->pw_Current[at] = static_cast<int16_t>(d->pw_Current[at] - 256);
            }
        }
    }
}

void MDF_RippleTexture_Disturb(OBJ_tdst_GameObject* drawn, MeshRecord* mesh) {
    if (!drawn || !mesh || !drawn->pst_Matrices) return;
    if (!(drawn->ul_IdentityFlags & (OBJ_C_IdentityFlag_Bone | OBJ_C_IdentityFlag_Dyna))) return;
    const MATH_tdst_Matrix& matrix = drawn->pst_Matrices[0];
    // Distances are measured in the mesh's own space below, and a scaled matrix would make them
    // differ from world distances.
    if (matrix.ul_Type & MATH_Ci_TypeScale) return;
    const MATH_tdst_Vector* points = CurrentDisplay && CurrentDisplay->pst_CurrentPoints
                                         ? CurrentDisplay->pst_CurrentPoints
                                         : mesh->dst_Point;
    if (!points || mesh->l_NbPoints <= 0) return;
    MATH_tdst_Matrix inverse;
    // Bringing each rectangle into mesh space costs three transforms per record, instead of one
    // per vertex.
    MATH_InvertMatrix(&inverse, &matrix);
    for (MDF_tdst_RippleTexture* d = MDF_gpst_RippleList; d; d = d->pst_Next) {
        if (d->pst_Owner == drawn || !d->pw_Previous) continue;
        MATH_tdst_Vector origin, U, V;
        MATH_TransformVertex(&origin, &inverse, &d->st_Origin);
        MATH_TransformVector(&U, &inverse, &d->st_U);
        MATH_TransformVector(&V, &inverse, &d->st_V);
        MATH_tdst_Vector N = Cross(V, U);
        const float nn = Dot(N, N), uu = Dot(U, U), vv = Dot(V, V);
        if (nn <= 0.0f || uu <= 0.0f || vv <= 0.0f) continue;  // no rectangle yet
        N = Scale(N, 1.0f / std::sqrt(nn));
        // Dividing by the squared length makes the dot product a fraction of the edge: for U = (4,
        // 0, 0), a point at x = 1 gives u = 0.25.
        const MATH_tdst_Vector Us = Scale(U, 1.0f / uu), Vs = Scale(V, 1.0f / vv);
        float su = 0.0f, sv = 0.0f;
        int32_t k = 0;
        for (int32_t i = 0; i < mesh->l_NbPoints; ++i) {
            const MATH_tdst_Vector p = Sub(points[i], origin);
            const float dn = Dot(p, N);
            // The limit is a squared distance, so vertices within about 0.14 of the plane count,
            // on either side.
            if (dn * dn >= kPlaneDistance2) continue;
            const float u = Dot(p, Us), v = Dot(p, Vs);
            if (u > 0.0f && u < 1.0f && v > 0.0f && v < 1.0f) {
                su += u;
                sv += v;
                ++k;
            }
        }
        if (k == 0) continue;
        // The touching vertices give one stamp at their mean position. With u = 0.2 and 0.4 on a
        // width of 128 the mean is 0.3, which lands on column 38.
        const auto cx = static_cast<int32_t>(static_cast<float>(d->l_Width) * (su / static_cast<float>(k)) + kTruncOffset);
        const auto cy = static_cast<int32_t>(static_cast<float>(d->l_Height) * (sv / static_cast<float>(k)) + kTruncOffset);
        // The offset only keeps the truncation of positive numbers: taken
        // away again, each coordinate wraps in its own dimension.
        MDF_RippleTexture_Stamp(d, cx - static_cast<int32_t>(kTruncOffset), cy - static_cast<int32_t>(kTruncOffset));
    }
}

void MDF_FillRippleTypeEntries(MDF_tdst_ModifierDesc* t) {
    t[MDF_C_Type_RippleTexture].pfn_Unapply = MDF_RippleTexture_Unapply;
}
