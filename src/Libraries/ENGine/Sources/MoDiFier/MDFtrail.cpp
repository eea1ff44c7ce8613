/*
 * Draws ribbon trails behind moving objects. Applying a trail only queues its data; once a frame
 * the queue is walked, each trail samples its lines into rings of eight edge pairs, and those
 * samples are drawn, newest to oldest, as textured strips. The queue, the frame counter and the
 * one strip mesh are shared by the trails, so the mesh is refilled for each line. A trail that was
 * not drawn in the frame just before starts its rings afresh. The queue is emptied after drawing,
 * so a trail has to be applied again each frame to stay visible.
 */
#include "Libraries/ENGine/Sources/MoDiFier/MDFtrail.h"

#include <cmath>

#include "Libraries/ENGine/Sources/MoDiFier/MDFdraw.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFload.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "PCShell/PCtimer.h"

using mdfload::Data;

namespace {

MDF_tdst_MotionTrail* g_queue[MDF_C_MotionTrailQueue + 1];  // places 1-32
// Also the highest place in use, since places are filled from 1 upwards.
uint32_t g_queued = 0;
// Advanced once per drawing pass; trails compare their last drawn frame with it to spot duplicates
// and gaps.
uint32_t g_frame = 0;
MeshRecord* g_strip = nullptr;

// Room for the longest strip: 29 smoothed samples give 58 points and 2 * 28 = 56 triangles.
// Drawing more samples means raising both sizes.
constexpr uint32_t kStripPoints = 64;
constexpr int32_t kStripTriangles = 56;
constexpr uint32_t kSmoothSamples = 32;
constexpr uint32_t kSmoothDrawn = 29;  // samples 0-28: the places past 28 lie between the oldest and the newest

MATH_tdst_Vector Add(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
MATH_tdst_Vector Sub(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
MATH_tdst_Vector Scale(const MATH_tdst_Vector& a, float k) { return {a.x * k, a.y * k, a.z * k}; }
MATH_tdst_Vector Mid(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) { return Scale(Add(a, b), 0.5f); }
MATH_tdst_Vector Cross(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
MATH_tdst_Vector Normalized(const MATH_tdst_Vector& v) {
    MATH_tdst_Vector out;
    VEC_NormalizeSafe(&out, &v);
    return out;
}

// The camera's viewing axis: the z components of its three rows.
MATH_tdst_Vector CameraAxis() {
    // Without a display the z axis stands in, so sampling still gets a usable direction.
    if (!CurrentDisplay) return {0.0f, 0.0f, 1.0f};
    const MATH_tdst_Matrix& c = CurrentDisplay->st_Camera.st_Matrix;
    return {c.Iz, c.Jz, c.Kz};
}

MDF_tdst_MotionTrailSample* Ring(MDF_tdst_MotionTrail* d, uint32_t line) {
    return d->dst_Samples + size_t{line} * MDF_C_MotionTrailSamples;
}

// Fills the strip's points, texture coordinates and triangles from samples
// newest first.
void BuildStrip(const MDF_tdst_MotionTrailSample* samples, uint32_t count, uint32_t flags) {
    MeshRecord* s = g_strip;
    // Needs at least two samples, or this divides by zero; the callers pass 8 or 29. With 8
    // samples the texture coordinate along the trail goes up by 1/7 and reaches 1 at the oldest.
    const float step = 1.0f / static_cast<float>(count - 1);
    for (uint32_t k = 0; k < count; ++k) {
        s->dst_Point[2 * k] = samples[k].st_A;
        s->dst_Point[2 * k + 1] = samples[k].st_B;
        const float along = static_cast<float>(k) * step;
        for (uint32_t side = 0; side < 2; ++side) {
            float* uv = s->dst_UV[2 * k + side];
            const float across = static_cast<float>(side);
            // Flag 0x20 swaps the texture axes, so the image runs along the trail with its second
            // coordinate instead of its first.
            uv[0] = flags & 0x20 ? across : along;
            uv[1] = flags & 0x20 ? along : across;
        }
    }
    MeshElement& e = s->dst_Element[0];
    e.l_NbTriangles = static_cast<int32_t>(2 * (count - 1));
    for (uint32_t k = 0; k + 1 < count; ++k) {
        const auto a = static_cast<uint16_t>(2 * k);
        // Each pair of neighbouring samples spans a quad cut into two triangles of the same
        // winding: points 0-3 give (0, 1, 2) and (1, 3, 2).
        const uint16_t tri[2][3] = {{a, static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 2)},
                                    {static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 3), static_cast<uint16_t>(a + 2)}};
        for (int t = 0; t < 2; ++t) {
            MeshTriangle& T = e.dst_Triangle[2 * k + t];
            for (int c = 0; c < 3; ++c) T.auw_Index[c] = T.auw_UV[c] = tri[t][c];
            T.ul_SmoothingGroup = 0;
        }
    }
    s->l_NbPoints = static_cast<int32_t>(2 * count);
    s->l_NbUVs = static_cast<int32_t>(2 * count);
}

}  // namespace

void MDF_MotionTrail_InitStatic() {
    if (g_strip) return;
    g_strip = MESH_Create(kStripPoints, kStripPoints, 1, 0);
    // The element carries its full triangle count while it is set up, as BuildStrip later writes
    // up to that many triangles without allocating. The count then drops to zero until a strip is
    // built.
    g_strip->dst_Element[0].l_NbTriangles = kStripTriangles;
    g_strip->dst_Element[0].l_MaterialId = 0;
    MESH_InitElements(&g_strip->dst_Element[0]);
    g_strip->dst_Element[0].l_NbTriangles = 0;
}

void MDF_MotionTrail_Apply(MDF_tdst_Modifier* m, void*) {
    auto* d = Data<MDF_tdst_MotionTrail>(m);
    if (!d) return;
    // A full queue takes later trails into its first place.
    g_queue[g_queued % MDF_C_MotionTrailQueue + 1] = d;
    // The count stops at 32, but the place above is worked out from it, so a 33rd and a 34th trail
    // both land in place 1.
    if (g_queued < MDF_C_MotionTrailQueue) ++g_queued;
}

void MDF_MotionTrail_MarkTextures(MDF_tdst_Modifier* m, uint8_t* table) {
    auto* d = Data<MDF_tdst_MotionTrail>(m);
    if (!d) return;
    // The trail's own material wins; without one, the textures of the owner's visual are marked.
    if (d->pst_Material) {
        MTL_MarkUsedTextures(d->pst_Material, table);
    } else if (const OBJ_tdst_Visual* v = d->pst_Owner ? OBJ_pst_GetVisual(d->pst_Owner) : nullptr;
               v && v->pst_Material) {
        MTL_MarkUsedTextures(v->pst_Material, table);
    }
}

// Places are blanked rather than closed up and the count stays as it is, which is why the drawing
// loop has to skip null places.
void MDF_MotionTrail_Unqueue(const MDF_tdst_MotionTrail* d) {
    for (MDF_tdst_MotionTrail*& q : g_queue)
        if (q == d) q = nullptr;
}

void MDF_MotionTrail_SamplePoint(OBJ_tdst_GameObject* owner, uint32_t index, MATH_tdst_Vector* P,
                                 MATH_tdst_Vector* A, uint32_t axis_type, const MATH_tdst_Vector* R,
                                 const MATH_tdst_Vector* offset) {
    MATH_tdst_Matrix M;
    // M stays the identity when the index is out of range or nothing is attached, so the sample
    // falls back to the owner's own origin and axes.
    MATH_SetIdentityMatrix(&M);
    const OBJ_tdst_AttachedMatrices* attached =
        owner && (owner->ul_IdentityFlags & OBJ_C_IdentityFlag_AdditionalMatrix) && owner->pst_Base
            ? owner->pst_Base->pst_AddMatrix
            : nullptr;
    if (attached && attached->p_Entries && index < attached->ul_Count) {
        // This flag decides how the entries are laid out: an array of records pointing at bone
        // objects, or an array of plain matrices already in the owner's frame.
        if (owner->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatArePointer) {
            const OBJ_tdst_GameObject* bone = static_cast<const OBJ_tdst_AttachedObject*>(attached->p_Entries)[index].pst_Object;
            // A bone object is brought into the owner's frame.
            if (bone && bone->pst_Matrices && owner->pst_Matrices &&
                !(bone->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatArePointer)) {
                MATH_tdst_Matrix inverse;
                MATH_InvertMatrix(&inverse, &owner->pst_Matrices[0]);
                MATH_MulMatrixMatrix(&M, &bone->pst_Matrices[0], &inverse);
            }
        } else {
            M = static_cast<const MATH_tdst_Matrix*>(attached->p_Entries)[index];
        }
    }
    // The offset is added in the owner's frame, so it does not turn with the attached matrix.
    MATH_tdst_Vector local = Add(M.T, *offset);
    const MATH_tdst_Matrix* O = owner && owner->pst_Matrices ? &owner->pst_Matrices[0] : nullptr;
    if (O) MATH_TransformVertex(P, O, &local);
    else *P = local;
    switch (axis_type) {
        case 0:
        case 6: *A = MATH_GetRowK(&M); break;
        case 1:
        case 5: *A = MATH_GetRowJ(&M); break;
        case 3: *A = CameraAxis(); break;
        default: *A = MATH_GetRowI(&M); break;
    }
    // The camera axis is already in world space, so type 3 must not go through the owner's matrix.
    if (axis_type != 3 && O) MATH_TransformVector33(A, O, A);
    // Types 3 to 6 widen the trail at right angles to both its motion since R and the chosen axis.
    // The other types use the matrix row as it is, with whatever length it has.
    if (axis_type >= 3 && axis_type <= 6) *A = Normalized(Cross(Sub(*P, *R), *A));
}

void MDF_MotionTrail_Subdivide(MDF_tdst_MotionTrailSample* b, uint32_t s) {
    const uint32_t half = s / 2;
    // First pass: fills the places halfway between known samples. At step 4 these are 2, 6, 10 and
    // so on up to 30; the last one wraps round and lies between places 28 and 0.
    for (uint32_t i = 0; i < kSmoothSamples; i += s) {
        const MDF_tdst_MotionTrailSample& a = b[i];
        const MDF_tdst_MotionTrailSample& c = b[(i + s) % kSmoothSamples];
        b[i + half] = {Mid(a.st_A, c.st_A), Mid(a.st_B, c.st_B)};
    }
    // Second pass: must wait until the midpoints are all in, as it reads one on either side. For
    // values 0, 8, 0 the midpoints are 4 and 4, and the middle sample moves from 8 to 6.
    for (uint32_t i = 0; i < kSmoothSamples; i += s) {
        const MDF_tdst_MotionTrailSample& l = b[(i + kSmoothSamples - half) % kSmoothSamples];
        const MDF_tdst_MotionTrailSample& r = b[(i + half) % kSmoothSamples];
        b[i].st_A = Mid(b[i].st_A, Mid(l.st_A, r.st_A));
        b[i].st_B = Mid(b[i].st_B, Mid(l.st_B, r.st_B));
    }
}

void MDF_MotionTrail_Draw(MDF_tdst_MotionTrail* d) {
    if (!d || !d->ul_LineCount || !d->dst_Lines || !d->dst_Samples) return;
    DisplayRecord* disp = CurrentDisplay;
    if (disp) disp->pst_CurrentGO = nullptr;
    // Reads the frame of the previous drawing, so the caller may update ul_LastDrawn only after
    // this function returns.
    const bool restart = d->ul_LastDrawn != g_frame - 1;
    if (restart) {
        d->ul_Ring = 0;
        // Far above any normal period, so the first sample is stored at once in slot 0 instead of
        // replacing an earlier one.
        d->f_Timer = 1e13f;
    }
    d->f_Timer += TIM_gf_FrameTime;
    // The newest sample follows the object every frame, but a new slot is opened only once the
    // period has passed. Ring index 0 steps back to 7 through the mask.
    if (d->f_Timer < d->f_Period)
        d->ul_Ring = (d->ul_Ring - 1) & 7;  // this frame's sample replaces the last one
    else
        d->f_Timer = 0.0f;
    const uint32_t slot = d->ul_Ring & 7, previous = (slot - 1) & 7;
    for (uint32_t l = d->ul_LineCount; l-- > 0;) {
        MDF_tdst_MotionTrailSample* ring = Ring(d, l);
        const float w = d->dst_Lines[l].f_Width;
        const MDF_tdst_MotionTrailSample& prev = ring[previous];
        // R is the point the motion is measured from. Centred trails store two edges with the
        // point between them, so its last position has to be recovered as their middle.
        const MATH_tdst_Vector R = d->ul_AxisType == 3 || (d->ul_Flags & 0x10) ? Mid(prev.st_A, prev.st_B) : prev.st_A;
        MATH_tdst_Vector P, A;
        MDF_MotionTrail_SamplePoint(d->pst_Owner, d->dst_Lines[l].ul_MatrixIndex, &P, &A, d->ul_AxisType, &R,
                                    &d->st_Offset);
        // Type 3 stores the bare point on both edges, because its width depends on the camera and
        // is worked out afresh below.
        if (d->ul_AxisType == 3)
            ring[slot] = {P, P};
        else if (d->ul_Flags & 0x10)
            ring[slot] = {Sub(P, Scale(A, w / 2)), Add(P, Scale(A, w / 2))};
        else
            ring[slot] = {P, Add(P, Scale(A, w))};
    }
    d->ul_Ring = (slot + 1) & 7;
    if (restart) {
        // Copied by value, since the loop overwrites the sample it comes from. The restart set the
        // ring to 0, so this is the sample just stored, and the trail does not reach back to old
        // positions.
        const MDF_tdst_MotionTrailSample first = Ring(d, 0)[0];
        for (uint32_t i = 0; i < d->ul_LineCount * MDF_C_MotionTrailSamples; ++i) d->dst_Samples[i] = first;
    }
    if (d->ul_AxisType == 3) {
        const MATH_tdst_Vector camera = CameraAxis();
        for (uint32_t l = d->ul_LineCount; l-- > 0;) {
            MDF_tdst_MotionTrailSample* ring = Ring(d, l);
            const float w = d->dst_Lines[l].f_Width;
            // Centred samples still carry last frame's width; their middle gives back the path
            // point. The sample just stored has equal edges and is unchanged by this.
            if (d->ul_Flags & 0x10)
                for (uint32_t k = 0; k < MDF_C_MotionTrailSamples; ++k) ring[k].st_A = Mid(ring[k].st_A, ring[k].st_B);
            // Sample ages: the newest is the one before the ring index.
            auto at = [&](uint32_t age) -> MDF_tdst_MotionTrailSample& { return ring[(d->ul_Ring - 1 - age) & 7]; };
            // The path is copied out first, because the loop below rewrites the samples while it
            // still needs the points next to them.
            MATH_tdst_Vector first[MDF_C_MotionTrailSamples];
            for (uint32_t k = 0; k < MDF_C_MotionTrailSamples; ++k) first[k] = at(k).st_A;
            for (uint32_t k = 0; k < MDF_C_MotionTrailSamples; ++k) {
                // The oldest sample has nothing older to point away from, so it reuses the
                // direction of the step before it.
                const MATH_tdst_Vector dir = k + 1 < MDF_C_MotionTrailSamples ? Sub(first[k], first[k + 1])
                                                                              : Sub(first[k - 1], first[k]);
                const MATH_tdst_Vector side = Normalized(Cross(camera, dir));
                const MATH_tdst_Vector& p = first[k];
                at(k) = d->ul_Flags & 0x10 ? MDF_tdst_MotionTrailSample{Sub(p, Scale(side, w / 2)), Add(p, Scale(side, w / 2))}
                                           : MDF_tdst_MotionTrailSample{p, Add(p, Scale(side, w))};
            }
        }
    }
    MDF_MotionTrail_InitStatic();
    if (!disp) return;
    // The samples are already in world space: the strip is drawn with the
    // camera alone (the owner's matrix on top would place it twice).
    DSP_tdst_MatrixStack* stack = &disp->st_MatrixStack;
    DSP_MatrixStack_Suspend(stack);
    if (disp->st_Driver.pfn_SetWorldMatrix) disp->st_Driver.pfn_SetWorldMatrix(stack->pst_Top);
    MATH_tdst_Vector* saved_points = disp->pst_CurrentPoints;
    for (uint32_t l = d->ul_LineCount; l-- > 0;) {
        const MDF_tdst_MotionTrailSample* ring = Ring(d, l);
        MDF_tdst_MotionTrailSample ordered[kSmoothSamples];
        uint32_t count = MDF_C_MotionTrailSamples;
        if (d->ul_Flags & 0x1) {
            // The eight samples go to places 0, 4, ..., 28; subdividing at step 4 fills the even
            // places and at step 2 the odd ones, so the order of the two calls matters.
            for (uint32_t k = 0; k < MDF_C_MotionTrailSamples; ++k) ordered[4 * k] = ring[(d->ul_Ring - 1 - k) & 7];
            MDF_MotionTrail_Subdivide(ordered, 4);
            MDF_MotionTrail_Subdivide(ordered, 2);
            count = kSmoothDrawn;
        } else {
            for (uint32_t k = 0; k < MDF_C_MotionTrailSamples; ++k) ordered[k] = ring[(d->ul_Ring - 1 - k) & 7];
        }
        BuildStrip(ordered, count, d->ul_Flags);
        // The strip mesh is reused by the next line, so it is handed over inside the loop while it
        // still holds this one.
        disp->pst_CurrentPoints = g_strip->dst_Point;
        MTL_SetForElement(g_strip, d->pst_Material, &g_strip->dst_Element[0]);
    }
    disp->pst_CurrentPoints = saved_points;
    if (disp->st_Driver.pfn_SetWorldMatrix) disp->st_Driver.pfn_SetWorldMatrix(stack->pst_Top);
    DSP_MatrixStack_Resume(stack);
}

void MDF_DrawMotionTrails() {
    if (DisplayRecord* disp = CurrentDisplay) {
        disp->ul_DisplayFlags &= ~0x400u;
        disp->ul_DisplayFlags |= 0x2u;
        disp->ul_CurrentDrawFlags |= 0x800u;
    }
    // Advanced before the walk, so that g_frame - 1 means the previous pass for the trails drawn
    // in this one.
    ++g_frame;
    for (uint32_t place = g_queued; place >= 1; --place) {
        MDF_tdst_MotionTrail* d = g_queue[place];
        // Skips blanked places and trails queued twice, which would otherwise store two samples in
        // one frame.
        if (!d || d->ul_LastDrawn == g_frame) continue;
        MDF_MotionTrail_Draw(d);
        d->ul_LastDrawn = g_frame;
    }
    for (MDF_tdst_MotionTrail*& q : g_queue) q = nullptr;
    g_queued = 0;
}

uint32_t MDF_MotionTrail_QueueCount() { return g_queued; }
MDF_tdst_MotionTrail* MDF_MotionTrail_QueueEntry(uint32_t place) {
    // Place 0 exists in the array but is never filled, so it counts as out of range.
    return place >= 1 && place <= MDF_C_MotionTrailQueue ? g_queue[place] : nullptr;
}
uint32_t MDF_MotionTrail_FrameCounter() { return g_frame; }
MeshRecord* MDF_MotionTrail_StripMesh() { return g_strip; }

void MDF_FillTrailTypeEntries(MDF_tdst_ModifierDesc* t) {
    t[MDF_C_Type_MotionTrail].pfn_Apply = MDF_MotionTrail_Apply;
    t[MDF_C_Type_MotionTrail].pfn_MarkTextures = MDF_MotionTrail_MarkTextures;
}
