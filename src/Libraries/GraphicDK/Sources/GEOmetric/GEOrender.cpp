/*
 * Draws game objects and their meshes. DSP_DrawObject chooses the bucket and draw flags, pushes
 * the world matrix and calls the prepare and render slots of the object's type. MESH_Render either
 * defers a mesh or takes its points through modifiers, skinning, normals and vertex colours before
 * its elements go to the material code. The stages share CurrentDisplay and its work buffer, so
 * their order matters: flags, current points and colours set by one are read by the next. Objects
 * with a shared texture are also queued, and DSP_DrawQueuedSpecialElements draws and empties that
 * queue.
 */
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOrender.h"
#include "Libraries/GraphicDK/Sources/LOD/LODobject.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Source/PCGraphics/PCRenderStateMgr.h"
#include "Source/PCGraphics/PCBufferMgr.h"
#include "Source/PCGraphics/PCDraw.h"
#include "Source/PCGraphics/PCSpecialPassMgr.h"
#include "Source/PCGraphics/PCStream.h"
#include "Source/ShadowMgr/ShadowMgr.h"
#include "Libraries/AIinterp/Sources/AIengine.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFripple.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/LIGht/LIGHTvertex.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIstruct.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/GraphicDK/Sources/RLIst/RLIlist.h"
#include "Libraries/Sdk/Sources/MATHs/MATHcolor.h"
#include "PCShell/PCgamesettings.h"
#include "PCShell/PClog.h"

// The renderer's element drawing reads a mesh element as its own record.
static_assert(sizeof(MeshElement) == sizeof(PCElement));
// DrawSpecialElements casts the element array to PCElement without converting it, so a field added
// or moved in one record has to be changed in the other as well.
static_assert(offsetof(MeshElement, dst_Triangle) == offsetof(PCElement, dst_Triangle));
static_assert(offsetof(MeshElement, pst_Strip) == offsetof(PCElement, pst_Strip));
static_assert(offsetof(MeshElement, pst_IndexBuffer) == offsetof(PCElement, pst_IndexBuffer));
static_assert(sizeof(MeshTriangle) == sizeof(PCElementTriangle));

namespace {

// Draw flags.
constexpr uint32_t kDrawVisible = 0x8;
constexpr uint32_t kDrawDynamicLights = 0x20;
constexpr uint32_t kDrawStaticColors = 0x40;
constexpr uint32_t kDrawAmbient = 0x100;
constexpr uint32_t kDrawMirrored = 0x8000;
constexpr uint32_t kDrawShadow = 0x10000;
constexpr uint32_t kDrawSkinning = 0x20000;
constexpr uint32_t kDrawRecomputeNormals = 0x800000;
constexpr uint32_t kDrawSecondView = 0x1000000;
// Takes precedence over the billboard status when the object matrix is built: the object's matrix
// is multiplied by the camera's, so the object follows the camera.
constexpr uint32_t kDrawCameraRelative = 0x40000000;
// State word.
constexpr uint32_t kStateAllInOrder = 0x4;
constexpr uint32_t kStateDrawNow = 0x8;
constexpr uint32_t kStateMovedPoints = 0x400;
constexpr uint32_t kStateDeferred = 0x1000;
constexpr uint32_t kStateSpecial = 0x2000;
// The state bits that survive from one object to the next: 0x10000, 0x800 and 0x4 (all in order).
// DSP_DrawObject clears the rest, so a draw-now or moved-points state set for one object does not
// reach the following one.
constexpr uint32_t kStateKept = 0x10804;
// Visual flags.
constexpr uint32_t kVisualStaticColors = 0x40;
constexpr uint32_t kVisualDrawNow = 0x10000000;
constexpr uint32_t kVisualAllowDefer = 0x20000000;
constexpr uint32_t kStatusBillboard = 0x800000;
// Draw-mode byte of the visual.
constexpr uint8_t kModeSpecial = 1;
constexpr uint8_t kModeNow2 = 0x2;
constexpr uint8_t kModeNow4 = 0x4;
constexpr uint32_t kGlobalNoDrawing = 0x80;
// Compared with the low byte of the material flags: a value below 64 means that bits 0x40 and 0x80
// are both clear. A byte of 0x13 (19) therefore counts as opaque and 0x53 (83) does not.
constexpr uint32_t kOpaqueBelow = 64;
constexpr uint32_t kSpecialBlend = 0x74284;
constexpr uint32_t kSpecialColor = 0xFF808080;

// One queued draw. The camera matrix is copied when the object is queued, so later camera changes
// do not affect it. The object is held by plain pointer and has to stay alive until the queue is
// drawn.
struct SpecialEntry {
    OBJ_tdst_GameObject* pst_Object;
    MATH_tdst_Matrix st_Camera;
};
SpecialEntry g_special[DSP_C_SpecialQueueSize];
uint32_t g_special_count = 0;
bool g_special_overflow_reported = false;

OBJ_tdst_Visual* Visual(const OBJ_tdst_GameObject* o) { return o ? OBJ_pst_GetVisual(o) : nullptr; }

// The cast relies on st_Header being the first member of MeshRecord. Other graphic types give
// null, which callers use as their type test.
MeshRecord* AsMesh(GraphicObject* go) {
    return GOBJ_GetTypeNumber(go) == GOBJ_C_Type_Mesh ? reinterpret_cast<MeshRecord*>(go) : nullptr;
}

bool HasModifiers(const OBJ_tdst_GameObject* o) {
    return (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) && o->pst_Extended && o->pst_Extended->pst_Modifiers;
}

bool HasScript(const OBJ_tdst_GameObject* o) {
    return (o->ul_IdentityFlags & OBJ_C_IdentityFlag_AI) && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) &&
           o->pst_Extended && o->pst_Extended->pst_Ai;
}

// Turns the object towards the camera: the orientation comes from the line between camera and
// object, with the camera's negated J row as up. The object's own rotation is dropped; its
// translation and, when its type has one, its scale are kept.
void BillboardMatrix(const DisplayRecord* d, const OBJ_tdst_GameObject* o, MATH_tdst_Matrix* out) {
    const MATH_tdst_Matrix& m = o->pst_Matrices[0];
    MATH_tdst_Vector sight, up = MATH_GetRowJ(&d->st_Camera.st_Matrix);
    MATH_SubVector(&sight, &m.T, &d->st_Camera.st_Matrix.T);
    MATH_NegVector(&up, &up);
    MATH_SetIdentityMatrix(out);
    MATH_MakeOrientationFromSightEx(out, &sight, &up, 1);
    // Both rows are copied before either is written. Replacing (J, K) by (K, -J) is a quarter turn
    // about I, so the matrix keeps its handedness.
    const MATH_tdst_Vector j = MATH_GetRowJ(out), k = MATH_GetRowK(out);
    MATH_tdst_Vector minus_j;
    MATH_NegVector(&minus_j, &j);
    MATH_SetRowJ(out, &k);
    MATH_SetRowK(out, &minus_j);
    out->T = m.T;
    out->ul_Type |= MATH_Ci_TypeTranslation;
    if (m.ul_Type & MATH_Ci_TypeScale) {
        out->Sx = m.Sx;
        out->Sy = m.Sy;
        out->Sz = m.Sz;
        out->ul_Type |= MATH_Ci_TypeScale;
    }
}

// Leaves one matrix on the stack, which the caller must drop. The saved current matrix points into
// the stack rather than at a copy, so it is tied to that stack entry.
void PushObjectMatrix(DisplayRecord* d, OBJ_tdst_GameObject* o, bool allow_camera_relative) {
    MATH_tdst_Matrix m;
    if (allow_camera_relative && (d->ul_CurrentDrawFlags & kDrawCameraRelative)) {
        MATH_tdst_Matrix local = o->pst_Matrices[0];
        // The flag is set on a local copy, so the type word of the object's own matrix stays as it
        // was.
        local.ul_Type |= MATH_Ci_TypeTranslation;
        MATH_MulMatrixMatrix(&m, &local, &d->st_Camera.st_Matrix);
    } else if (o->ul_StatusFlags & kStatusBillboard) {
        BillboardMatrix(d, o, &m);
    } else {
        m = o->pst_Matrices[0];
    }
    DSP_MatrixStack_Push(&d->st_MatrixStack, &m);
    d->st_Driver.pfn_SetWorldMatrix(d->st_MatrixStack.pst_Top);
    d->pst_SavedCurrentMatrix = d->st_MatrixStack.pst_Top;
}

// The table holds either plain matrices or attached-object entries, depending on the identity
// flag. The result may point into the table or at scratch, so scratch must live as long as the
// result is used. The index is not checked here: callers compare it with AttachedCount first.
const MATH_tdst_Matrix* AttachedMatrix(const OBJ_tdst_GameObject* o, uint32_t index, MATH_tdst_Matrix* scratch,
                                       int32_t* index_word) {
    const OBJ_tdst_AttachedMatrices* a = o->pst_Base->pst_AddMatrix;
    if (index_word) *index_word = static_cast<int32_t>(index);
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatArePointer)) return static_cast<const MATH_tdst_Matrix*>(a->p_Entries) + index;
    const auto& e = static_cast<const OBJ_tdst_AttachedObject*>(a->p_Entries)[index];
    if (index_word) *index_word = static_cast<int32_t>(e.ul_Value);
    // An entry is relative when its value is -1 or its object itself carries the pointer flag. The
    // result is then computed in scratch from the inverse of the owner's matrix and the attached
    // object's matrix, or is the identity when the entry has no object.
    const bool relative = static_cast<int32_t>(e.ul_Value) == -1 ||
                          (e.pst_Object && (e.pst_Object->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatArePointer));
    if (relative) {
        if (!e.pst_Object) {
            MATH_SetIdentityMatrix(scratch);
            return scratch;
        }
        MATH_tdst_Matrix inverse;
        MATH_InvertMatrix(&inverse, &o->pst_Matrices[0]);
        MATH_MulMatrixMatrix(scratch, &inverse, &e.pst_Object->pst_Matrices[0]);
        return scratch;
    }
    const auto* m = static_cast<const MATH_tdst_Matrix*>(OBJ_p_FromLoaderAddress(e.ul_First));
    if (!m) {
        MATH_SetIdentityMatrix(scratch);
        return scratch;
    }
    return m;
}

// Gives 0 when the flag, the base or the table is absent, so one call serves both as the test for
// attached matrices and as the bound for AttachedMatrix.
uint32_t AttachedCount(const OBJ_tdst_GameObject* o) {
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_AdditionalMatrix) || !o->pst_Base || !o->pst_Base->pst_AddMatrix) return 0;
    return o->pst_Base->pst_AddMatrix->ul_Count;
}

void SendFog(DisplayRecord* d, const OBJ_tdst_Visual* v, bool black) {
    // Static because the driver receives only its address, which thus remains valid after the
    // return. The next call that finds a fog light overwrites it.
    static DSP_tdst_FogRecord zone;
    const OBJ_tdst_GameObject* f = v ? v->pst_RefObject2 : nullptr;
    // The visual's own fog object comes first, then the zone left by the lighting step. The black
    // variant ignores that zone. Without a light record the display's fog is sent instead, in the
    // black variant only when its flag bit 0 is set.
    if (!f && !black) f = d->pst_FogZoneObject;
    const LightRecord* light = LGT_GetLight(f);
    if (light) {
        zone = {};
        zone.uc_Flags = 1;
        zone.f_Start = light->f_Near;
        zone.f_End = light->f_Far;
        zone.ul_Color = black ? 0 : light->ul_Color;
        zone.f_Density = light->f_ParamA;
        d->st_Driver.pfn_Request(1, reinterpret_cast<uintptr_t>(&zone));
    } else if (!black || (d->st_Fog.uc_Flags & 1)) {
        d->st_Driver.pfn_Request(1, reinterpret_cast<uintptr_t>(&d->st_Fog));
    }
}

// The vertex lighting of a mesh whose material uses lit vertex colours: the
// ambient colour (a character's light set, or the object's ambient source),
// the lights chosen for it, applied in software or handed to the renderer.
void LightMesh(DisplayRecord* d, OBJ_tdst_GameObject* o, OBJ_tdst_Visual* v, MeshRecord* m) {
    // Remembers whether this call set pst_LightingObject itself. Only then is it cleared at the
    // end; an object set by the caller stays in place for the other meshes that share its lights.
    bool set_lighting = false;
    // A light set that is already prepared is reused: its ambient colour is taken and no new
    // lights are selected. The fog zone comes back through the handle stored in the animation
    // data, and is null when there is no handle.
    LGT_tdst_LightSet* ready = d->pst_LightingObject ? MESH_GetReadyLightSet(d->pst_LightingObject) : nullptr;
    if (ready) {
        d->ul_AmbientColor = ready->ul_Ambient;
        const ANI_tdst_Data* a = OBJ_pst_GetAnimData(d->pst_LightingObject);
        void* zone = nullptr;
        if (a && a->pst_Handle) LOA_GetHandleAddress(static_cast<LOA_tdst_Handle*>(a->pst_Handle), &zone);
        d->pst_FogZoneObject = static_cast<OBJ_tdst_GameObject*>(zone);
    } else {
        OBJ_tdst_GameObject* lighting = nullptr;
        OBJ_tdst_GameObject* source = nullptr;
        // The mask byte of the ambient source's visual replaces the object's own while lights are
        // chosen. The saved value has to be put back afterwards, or the borrowed mask would stay
        // on the visual.
        const uint8_t own_mask = v->uc_Byte18;
        if (d->ul_CurrentDrawFlags & kDrawAmbient) {
            d->ul_AmbientColor = MESH_ComputeLighting(o, &v->st_Ambient, v->pst_RefObject1, v->ul_DrawMask, &lighting, &source);
            if (source) {
                const OBJ_tdst_Visual* sv = OBJ_pst_GetVisual(source);
                if (sv) {
                    v->uc_Byte18 = sv->uc_Byte18;
                    d->pst_FogZoneObject = sv->pst_RefObject2;
                }
                ANI_tdst_Data* la = lighting ? OBJ_pst_GetAnimData(lighting) : nullptr;
                if (la && d->pst_FogZoneObject) {
                    // The old handle is released before the new one is stored, so the animation
                    // data holds one at a time. The branch for a ready light set resolves this
                    // handle to find the fog zone again.
                    LOA_ReleaseHandle(static_cast<LOA_tdst_Handle*>(la->pst_Handle));
                    la->pst_Handle = LOA_GetHandleByAddress(d->pst_FogZoneObject);
                }
            }
        }
        if (!lighting) lighting = d->pst_LightingObject ? d->pst_LightingObject : o;
        ANI_tdst_Data* la = OBJ_pst_GetAnimData(lighting);
        if (la && la->pst_LightSet) {
            // The set is prepared on first use, and its ambient colour then replaces the one
            // computed above. Lights are selected for the single object only when there is no such
            // set.
            if (!MESH_GetReadyLightSet(lighting)) MESH_PrepareColors(lighting, nullptr);
            if (!d->pst_LightingObject) {
                d->pst_LightingObject = lighting;
                set_lighting = true;
            }
            d->ul_AmbientColor = la->pst_LightSet->ul_Ambient;
        } else if ((d->ul_CurrentDrawFlags & kDrawDynamicLights) && !(d->ul_CurrentDrawFlags & kDrawStaticColors)) {
            LGT_SelectForObject(&d->st_LightList, o, &d->st_SelectedLights);
        }
        v->uc_Byte18 = own_mask;
    }
    if (d->ul_CurrentDrawFlags & kDrawDynamicLights) {
        g_RenderStateMgr.SetLighting(m->pst_VertexBuffer != nullptr);
        MESH_ApplyLights(&d->st_SelectedLights, o);
    }
    // The selection belongs to this mesh alone. Clearing both counts keeps its lights from being
    // applied to the next mesh drawn.
    d->st_SelectedLights.l_Count = d->st_SelectedLights.l_Count2 = 0;
    if (set_lighting) d->pst_LightingObject = nullptr;
}

uint32_t ElementMaterialByte(GraphicObject* material, const MeshElement& e, GraphicObject* mesh) {
    if (GOBJ_GetTypeNumber(material) != GOBJ_C_Type_MultiMaterial) return MTL_GetElementFlags(material, e.l_MaterialId, mesh) & 0xFF;
    return MTL_GetElementFlags(material, e.l_MaterialId, mesh) & 0xFF;
}

}  // namespace

// Bits outside DSP_C_DrawFlagOrMask need both sides, bits inside it need either. If the mask were
// 0x10, base 0x18 and visual 0x28 would give 0x18: 0x8 is in both, 0x10 comes from the base
// through the mask, and 0x20 is lost because the base lacks it.
uint32_t DSP_MergeDrawFlags(uint32_t base, uint32_t visual) {
    return (base & (visual | DSP_C_DrawFlagOrMask)) | (visual & DSP_C_DrawFlagOrMask);
}

// ------------------------------------------------------------------ object drawing

void DSP_DrawObject(OBJ_tdst_GameObject* o) {
    DisplayRecord* d = CurrentDisplay;
    OBJ_tdst_Visual* v = Visual(o);
    if (!d || !v || !v->pst_GO || !v->pst_GO->pst_Type || !v->pst_GO->pst_Type->pfn_Render) return;
    const GraphicObjectType* type = v->pst_GO->pst_Type;
    // A draw-order byte below -4 would name no bucket: it takes the first.
    const int32_t order = v->c_Byte19;
    // Order -4 takes bucket 0, order 0 bucket 4 and order 3 or more bucket 7. Bucket 4 is made
    // active again at the end, so anything added outside an object draw lands in the middle one.
    RLIST_SetActiveBucket(static_cast<uint32_t>(std::clamp(order + 4, 0, 7)));
    d->ul_DisplayFlags &= kStateKept;
    d->ul_CurrentDrawFlags = DSP_MergeDrawFlags(d->ul_DefaultDrawFlags, v->ul_DrawMask);
    d->pst_CurrentGO = o;
    d->pst_CurrentGraphicObject = nullptr;
    d->pst_WorkBuffer->ul_Flags = 0;
    uint32_t word = 0;
    if (!type->pfn_Prepare(v, &word) || (d->ul_GlobalFlags & kGlobalNoDrawing)) {
        // Nothing is rendered and no script callback runs, but the push still sends the object's
        // matrix to the driver and updates the saved current matrix.
        PushObjectMatrix(d, o, false);
        DSP_MatrixStack_Drop(&d->st_MatrixStack);
    } else {
        // Runs before the matrix is built, so a change the script makes to the object's matrix
        // takes effect in this draw.
        if (HasScript(o)) AI_RunEventCallbacks(o, 0);
        PushObjectMatrix(d, o, true);
        type->pfn_Render(o);
        DSP_MatrixStack_Drop(&d->st_MatrixStack);
    }
    d->ul_DisplayFlags &= ~kStateMovedPoints;
    RLIST_SetActiveBucket(4);
}

// ------------------------------------------------------------------ mesh drawing

void MESH_SetupColors(OBJ_tdst_GameObject* o, MeshRecord* m) {
    DisplayRecord* d = CurrentDisplay;
    DSP_tdst_WorkBuffer* w = d->pst_WorkBuffer;
    const OBJ_tdst_Visual* v = Visual(o);
    // The visual's word block starts with its colour count and the colours follow from word 1. A
    // count of 0 is treated like a missing block.
    const uint32_t* own = v && v->pul_Words && v->pul_Words[0] ? v->pul_Words + 1 : nullptr;
    const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(std::max(m->l_NbPoints, 0)), DSP_C_WorkVertices);
    if (v && (v->ul_DrawMask & kVisualStaticColors) && own) {
        // The visual's colours are used in place, without a copy, and dynamic lights are switched
        // off. Code that changes colours later must copy them to the work area first, as
        // MESH_FinishColors does; writing through this pointer would alter the visual for good.
        w->pul_Colors = const_cast<uint32_t*>(own);
        d->ul_CurrentDrawFlags &= ~kDrawDynamicLights;
        d->pul_CurrentColors = const_cast<uint32_t*>(own);
        return;
    }
    d->pul_CurrentColors = const_cast<uint32_t*>(own);
    w->pul_Colors = w->aul_Colors;
    if ((d->ul_CurrentDrawFlags & kDrawStaticColors) && own) {
        d->ul_CurrentDrawFlags &= ~kDrawDynamicLights;
        std::memcpy(w->aul_Colors, own, std::min(n, v->pul_Words[0]) * 4);
    } else if (m->dul_PointColors && !(d->ul_CurrentDrawFlags & (kDrawDynamicLights | kDrawAmbient))) {
        // Drawn with neither lights nor ambient (effects, texts, particles):
        // the mesh's own point colours are its colours, so the light they
        // tint starts white rather than black.
        std::fill_n(w->aul_Colors, n, 0xFFFFFFFFu);
    } else {
        // Lights and ambient are added on top of these values, so the sum has to start from black.
        std::memset(w->aul_Colors, 0, n * 4);
    }
}

void MESH_FinishColors(uint32_t points) {
    DisplayRecord* d = CurrentDisplay;
    if (!d) return;
    DSP_tdst_WorkBuffer* w = d->pst_WorkBuffer;
    const uint32_t n = std::min(points, DSP_C_WorkVertices);
    uint32_t* lit = w->pul_Colors ? w->pul_Colors : w->aul_Colors;
    // Ambient is added before the point colours are multiplied in, so they tint the ambient light
    // as well. The addition saturates, and the alpha byte of the ambient colour is forced to 255.
    if ((d->ul_CurrentDrawFlags & kDrawAmbient) && !(d->ul_CurrentDrawFlags & kDrawStaticColors)) {
        if (lit != w->aul_Colors) {
            std::memcpy(w->aul_Colors, lit, n * 4);
            lit = w->pul_Colors = w->aul_Colors;
        }
        MATH_AddColorArraySat(d->ul_AmbientColor | 0xFF000000u, lit, n, lit);
    }
    const MeshRecord* m = AsMesh(d->pst_CurrentGraphicObject);
    if (!(d->ul_DefaultDrawFlags & 0x40) && m && m->dul_PointColors) {
        // Word 0 of the colour block is its count. When it holds fewer colours than the mesh has
        // points, the remaining points keep their lit colour untinted.
        const uint32_t have = std::min(n, m->dul_PointColors[0]);
        if (lit != w->aul_Colors) {
            std::memcpy(w->aul_Colors, lit, n * 4);
            lit = w->pul_Colors = w->aul_Colors;
        }
        MATH_ModulateColors(lit, m->dul_PointColors + 1, have, lit);
    }
}

namespace {
// While this is set, MESH_ComputeNormals returns at once and the mesh keeps the normals it has.
bool g_triangle_list = false;
}  // namespace

void MESH_SetTriangleListDrawing(bool on) { g_triangle_list = on; }

// Sums the cross products of the triangles around each point and normalises at the end. A cross
// product is twice the triangle's area long, so large faces weigh more: legs of 1 and 1 add a
// length of 1, legs of 2 and 2 a length of 4. The result goes into the mesh's own array, which
// other objects using this mesh also see. Elements without triangles add nothing.
void MESH_ComputeNormals(MeshRecord* m, const MATH_tdst_Vector* points) {
    if (g_triangle_list) return;
    if (!m || GOBJ_GetTypeNumber(&m->st_Header) != GOBJ_C_Type_Mesh || !points || !m->dst_PointNormal) return;
    const bool mirrored = CurrentDisplay && (CurrentDisplay->ul_CurrentDrawFlags & kDrawMirrored);
    const int32_t n = m->l_NbPoints;
    std::memset(m->dst_PointNormal, 0, static_cast<size_t>(n) * sizeof(MATH_tdst_Vector));
    for (int32_t e = 0; e < m->l_NbElements; ++e) {
        const MeshElement& el = m->dst_Element[e];
        if (!el.dst_Triangle) continue;
        for (int32_t t = 0; t < el.l_NbTriangles; ++t) {
            const MeshTriangle& tri = el.dst_Triangle[t];
            if (tri.auw_Index[0] >= n || tri.auw_Index[1] >= n || tri.auw_Index[2] >= n) continue;
            MATH_tdst_Vector a, b, c;
            MATH_SubVector(&a, &points[tri.auw_Index[0]], &points[tri.auw_Index[1]]);
            MATH_SubVector(&b, &points[tri.auw_Index[0]], &points[tri.auw_Index[2]]);
            // Negating x in both edges leaves the x of their cross product unchanged and flips its
            // y and z, which gives the normal of the mirrored triangle with its winding corrected.
            if (mirrored) {
                a.x = -a.x;
                b.x = -b.x;
            }
            MATH_CrossProduct(&c, &a, &b);
            for (uint16_t i : tri.auw_Index) MATH_AddEqualVector(&m->dst_PointNormal[i], &c);
        }
    }
    for (int32_t i = 0; i < n; ++i) {
        MATH_tdst_Vector& v = m->dst_PointNormal[i];
        const float len = MATH_fNormVector(&v);
        // A point that no triangle uses, or whose faces cancel out, has length 0 and keeps a zero
        // normal instead of dividing by zero.
        if (len > 0.0f) MATH_ScaleEqualVector(&v, 1.0f / len);
    }
}

void MESH_SkinPoints(OBJ_tdst_GameObject* o, MeshRecord* m) {
    DisplayRecord* d = CurrentDisplay;
    // In software each point becomes the weighted sum of its positions under its bones; for vertex
    // kind 3 the matrices go to the renderer and the points stay untouched. The software path
    // writes l_NbPoints entries into the work areas, so the mesh must fit them; MESH_Render skips
    // this call for larger meshes.
    if (!d || !m->pst_Skin || !(d->ul_CurrentDrawFlags & kDrawSkinning) || !AttachedCount(o)) return;
    DSP_tdst_WorkBuffer* w = d->pst_WorkBuffer;
    const bool moved = d->ul_DisplayFlags & kStateMovedPoints;
    const MATH_tdst_Vector* src = moved ? w->ast_Points : m->dst_Point;
    // A separate target is needed because the source may be ast_Points itself, and a point has to
    // be read unchanged for every bone that lists it. The sums start at zero, so a point without
    // weights ends at the origin.
    MATH_tdst_Vector* dst = w->ast_Vectors1;
    const uint32_t n = static_cast<uint32_t>(m->l_NbPoints);
    const bool hardware = m->l_VertexKind == 3;
    if (!hardware) std::memset(dst, 0, n * sizeof(MATH_tdst_Vector));
    const uint32_t attached = AttachedCount(o);
    const bool mirrored = d->ul_CurrentDrawFlags & kDrawMirrored;
    MeshSkin* skin = m->pst_Skin;
    for (int b = skin->uw_NbBones - 1; b >= 0; --b) {
        const MeshBone* bone = skin->dpst_Bones[b];
        if (!bone) continue;
        MATH_tdst_Matrix matrix;
        if (bone->uw_BoneId < attached) {
            MATH_tdst_Matrix scratch, reference = bone->st_Matrix;
            const MATH_tdst_Matrix* a = AttachedMatrix(o, bone->uw_BoneId, &scratch, nullptr);
            if (mirrored) {
                reference.Ix = -reference.Ix;
                reference.Jx = -reference.Jx;
                reference.Kx = -reference.Kx;
                reference.T.x = -reference.T.x;
            }
            MATH_MulMatrixMatrix(&matrix, &reference, a);
        } else {
            // A bone whose id has no attached matrix gets the identity, so its points contribute
            // their unskinned position.
            MATH_SetIdentityMatrix(&matrix);
        }
        if (hardware) {
            g_RenderStateMgr.SetBoneMatrix(static_cast<uint32_t>(b), &matrix);
            continue;
        }
        for (uint16_t i = 0; i < bone->uw_NbWeights; ++i) {
            // One word carries both values. 0x3F800005 is point 5 with a weight of about
            // 1.0000006: the index occupies the lowest mantissa bits and shifts the weight by less
            // than 0.8 percent.
            const uint32_t item = bone->pul_Weights[i];
            const uint32_t p = item & 0xFFFF;
            if (p >= n) continue;
            float weight;
            std::memcpy(&weight, &item, 4);
            MATH_tdst_Vector t;
            MATH_TransformVertex(&t, &matrix, &src[p]);
            MATH_AddScaleVector(&dst[p], &dst[p], &t, weight);
        }
    }
    if (hardware) {
        g_RenderStateMgr.SetBoneCount(skin->uw_NbBones);
        return;
    }
    std::memcpy(w->ast_Points, dst, n * sizeof(MATH_tdst_Vector));
    // With this flag and the pointer below, the later stages read the skinned points, and normals
    // may be recomputed from them.
    d->ul_DisplayFlags |= kStateMovedPoints;
    d->pst_CurrentPoints = w->ast_Points;
}

// Fills out with the bone reference matrices multiplied by their attached matrices. For a plain
// matrix table the slot is the bone id; for an object table it is the entry's value, so bone 2
// with value 7 writes out[7]. Slots of bones without weights are left as the caller had them.
void MESH_ApplyBoneMatrices(OBJ_tdst_GameObject* o, MeshRecord* m, MATH_tdst_Matrix* out, uint32_t count) {
    if (!o || !m || !m->pst_Skin || !out) return;
    const uint32_t attached = AttachedCount(o);
    MeshSkin* skin = m->pst_Skin;
    for (int b = skin->uw_NbBones - 1; b >= 0; --b) {
        const MeshBone* bone = skin->dpst_Bones[b];
        if (!bone || !bone->uw_NbWeights) continue;
        const uint32_t id = bone->uw_BoneId;
        // Bone ids and index words come from files: a slot past the
        // caller's array is not written.
        if (id >= attached) {
            if (id < count) MATH_SetIdentityMatrix(&out[id]);
            continue;
        }
        MATH_tdst_Matrix scratch, product;
        int32_t index = static_cast<int32_t>(id);
        const MATH_tdst_Matrix* a = AttachedMatrix(o, id, &scratch, &index);
        // Matrices of a plain table are relative to the object, so they are combined with the
        // object's own matrix first.
        if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatArePointer)) {
            MATH_MulMatrixMatrix(&product, a, &o->pst_Matrices[0]);
            a = &product;
            index = static_cast<int32_t>(id);
        }
        // An object-relative entry without an index has no output slot.
        if (index < 0 || static_cast<uint32_t>(index) >= count) continue;
        MATH_MulMatrixMatrix(&out[index], &bone->st_Matrix, a);
    }
}

void DSP_ComputeProjectionMatrix(DisplayRecord* d, OBJ_tdst_GameObject* o, uint32_t layer_word, MATH_tdst_Matrix* out) {
    MATH_tdst_Matrix chosen;
    // Bits 6 and 7 choose the source, bits 8 to 10 the attached matrix. 0x2C0 gives source 3 and
    // matrix 2. Source 3 without attached matrices falls back to the object's matrix, and without
    // an object to the identity.
    const uint32_t source = (layer_word >> 6) & 3;
    if (source == 3 && o && AttachedCount(o)) {
        const uint32_t k = (layer_word >> 8) & 7;
        if (k >= AttachedCount(o)) {
            chosen = o->pst_Matrices[0];
        } else {
            MATH_tdst_Matrix scratch;
            const MATH_tdst_Matrix* a = AttachedMatrix(o, k, &scratch, nullptr);
            // A result in scratch is already relative to the object, or the identity, and is used
            // directly. A matrix from the table itself is inverted.
            if (a == &scratch)
                chosen = scratch;
            else
                MATH_InvertMatrix(&chosen, a);
        }
    } else if (source == 2 && d) {
        MATH_GetScaled33Matrix(&chosen, &d->st_Camera.st_Matrix);
        // Scales by the ratio of focal length to screen centre: 400 over 320 gives 1.25. A centre
        // of 0 gives 1 rather than a division by zero. The transpose that follows cancels the one
        // at the end, so the camera axes come out untransposed.
        const float f = d->st_Camera.f_CenterX != 0.0f ? d->st_Camera.f_FocalX / d->st_Camera.f_CenterX : 1.0f;
        MATH_Scale33Matrix(&chosen, &chosen, f);
        MATH_Transpose33MatrixInPlace(&chosen);
    } else if (o) {
        chosen = o->pst_Matrices[0];
    } else {
        MATH_SetIdentityMatrix(&chosen);
    }
    MATH_GetScaled33Matrix(out, &chosen);
    MATH_Transpose33MatrixInPlace(out);
}

GraphicObject* GOBJ_GetGeometry(GraphicObject* go) {
    const uint32_t t = GOBJ_GetTypeNumber(go);
    if (t == GOBJ_C_Type_Mesh || t == GOBJ_C_Type_Geometry) return go;
    if (t == GOBJ_C_Type_LOD) return LOD_GetFirstLevel(go);
    return nullptr;
}

bool MESH_CanUseSpecialPass(const GameSettingsMgr* s) {
    if (!s) return false;
    // Both low capability bits are required: a value of 3 passes, 1 or 2 does not.
    return s->m.st_Video.al_Option[GSM_OPT_SPECIAL_PASS] && (s->m.ul_Capabilities & 3u) == 3u;
}

void MESH_Render(OBJ_tdst_GameObject* o) {
    DisplayRecord* d = CurrentDisplay;
    OBJ_tdst_Visual* v = Visual(o);
    MeshRecord* m = v ? AsMesh(v->pst_GO) : nullptr;
    if (!d || !m) return;
    DSP_tdst_WorkBuffer* w = d->pst_WorkBuffer;
    d->pst_CurrentGO = o;
    d->pst_CurrentGraphicObject = &m->st_Header;
    d->ul_DisplayFlags &= ~kStateDeferred;
    // Draw-mode values 2 and 4 draw now; 4 also drops the second-view flag
    // unless 2 is set too while the second view draws.
    if ((v->uc_Byte16 & kModeNow4) && !((v->uc_Byte16 & kModeNow2) && d->uc_SecondView))
        d->ul_CurrentDrawFlags &= ~kDrawSecondView;

    if (!(d->ul_CurrentDrawFlags & kDrawVisible)) {
        // The chain still runs for an invisible mesh, applied and undone as a pair, so whatever
        // the modifiers do besides moving points still happens.
        if (HasModifiers(o)) {
            MDF_ApplyChain(o);
            MDF_UnapplyChain(o);
        }
        return;
    }
    if (v->pst_SharedTexture) DSP_QueueSpecialObject(o);
    if (d->ul_CurrentDrawFlags & kDrawShadow) ShadowMgr_AddReceiver(o);

    GraphicObject* material = v->pst_Material;
    uint32_t mflags = MTL_GetElementFlags(material, -1, &m->st_Header);
    // Bit 0x400 cancels bit 0x40. Flags of 0x450 become 0x410, whose low byte 0x10 is below 64, so
    // the mesh is drawn at once as opaque.
    if (mflags & 0x400) mflags &= ~0x40u;
    const bool transparent = MTL_IsTransparent(material, -1, 0, &m->st_Header) && (mflags & 0xC0);
    // A mesh is deferred only if none of these conditions holds: its material must have bit 0x40
    // or 0x80, and it must be transparent or its visual must allow deferral. The deferred path
    // returns before modifiers, skinning or lighting have run.
    const bool now = (d->ul_DisplayFlags & kStateDrawNow) || (mflags & 0xFF) < kOpaqueBelow ||
                     (d->ul_DisplayFlags & kStateAllInOrder) || (!transparent && !(v->ul_DrawMask & kVisualAllowDefer)) ||
                     (v->ul_DrawMask & kVisualDrawNow) || (v->uc_Byte16 & (kModeNow2 | kModeNow4)) ||
                     PCSpecialPassMgr_Contains(o);
    if (!now) {
        if (v->uc_Byte16 == kModeSpecial) {
            // The pass draws the surface from the owner's points: it needs the
            // object-to-camera matrix, not the camera's alone.
            if (MESH_CanUseSpecialPass(PC_GetGameSettings())) PCSpecialPassMgr_Add(o, d->st_MatrixStack.pst_Top);
        } else {
            RLIST_AddCurrentObject(d, o);
        }
        return;
    }

    if (!m->dst_Point) return;
    const bool oversize = m->l_NbPoints > static_cast<int32_t>(DSP_C_WorkVertices);
    if (oversize && !m->b_OversizeReported) {
        m->b_OversizeReported = 1;
        PC_DebugPrintf("MESH_Render: mesh of %d points is drawn from its own points (work areas hold %u)\n", m->l_NbPoints,
                       DSP_C_WorkVertices);
    }
    d->pst_CurrentPoints = m->dst_Point;
    const bool modifiers = HasModifiers(o);
    if (modifiers) MDF_ApplyChain(o);
    // A mesh larger than the work areas ignores points that modifiers moved there, and it is not
    // skinned either.
    if (oversize) {
        d->ul_DisplayFlags &= ~kStateMovedPoints;
        d->pst_CurrentPoints = m->dst_Point;
    } else if (d->ul_DisplayFlags & kStateMovedPoints) {
        d->pst_CurrentPoints = w->ast_Points;
    }

    g_RenderStateMgr.ResetStateBits();
    bool normals = false;
    if (m->pst_Skin && !oversize) {
        MESH_SkinPoints(o, m);
        // Software skinning changes the points, so the stored normals no longer fit and are
        // computed anew. Hardware skinning leaves the points alone.
        normals = m->l_VertexKind != 3;
    }
    if (normals || ((d->ul_CurrentDrawFlags & kDrawRecomputeNormals) && (d->ul_DisplayFlags & kStateMovedPoints)))
        MESH_ComputeNormals(m, d->pst_CurrentPoints);

    w->pul_Colors = nullptr;
    w->pul_VertexColors = nullptr;
    // Colours are set up when any of bits 0x1, 0x2 and 0x10 is set, but lights only for the first
    // two. With a vertex buffer the software steps for ambient and point colours are skipped.
    if (mflags & 0x13) {
        MESH_SetupColors(o, m);
        const bool lit = mflags & 0x3;
        if (lit && !(d->ul_CurrentDrawFlags & kDrawStaticColors)) LightMesh(d, o, v, m);
        if (!m->pst_VertexBuffer) {
            MESH_FinishColors(static_cast<uint32_t>(m->l_NbPoints));
        } else {
            w->ul_ConstantColor = 0;
            w->pul_Colors = w->aul_Colors;
        }
    }

    SendFog(d, v, false);
    // The zone found while lighting this mesh must not become the fog of the next one.
    d->pst_FogZoneObject = nullptr;
    g_Stream.SetVertexFormat(static_cast<uint32_t>(m->l_VertexKind), m->pst_VertexBuffer,
                             static_cast<PCVertexBufferBase*>(v->pst_VertexBuffer));

    const uint32_t saved_flags = d->ul_CurrentDrawFlags;
    // In order, the elements are drawn once in file order. Otherwise opaque ones go first so that
    // blended ones are drawn over them: with bytes 0x10, 0x50 and 0x20, pass 0 draws the first and
    // third element and pass 1 the second.
    const bool in_order = (d->ul_DisplayFlags & kStateAllInOrder) || (mflags & 0xFF) < kOpaqueBelow;
    for (int pass = 0; pass < (in_order ? 1 : 2); ++pass) {
        for (int32_t i = 0; i < m->l_NbElements; ++i) {
            MeshElement& e = m->dst_Element[i];
            if (!in_order) {
                const bool opaque = ElementMaterialByte(material, e, &m->st_Header) < kOpaqueBelow;
                if (opaque != (pass == 0)) continue;
            }
            MTL_SetForElement(m, material, &e);
            // Undoes flag changes made while the element was drawn, so every element starts from
            // the same draw flags.
            d->ul_CurrentDrawFlags = saved_flags;
        }
    }
    for (int32_t i = 0; i < m->l_NbSpriteLists; ++i) MTL_DrawElementLayers(m, material, &m->dst_SpriteList[i]);

    if (d->pst_OverlayMaterial && (d->ul_CurrentDrawFlags & kDrawDynamicLights)) {
        // The overlay may need its elements in order, which is a state that outlives the object;
        // without restoring the saved word it would carry over to the following objects.
        const uint32_t saved_state = d->ul_DisplayFlags;
        if (MTL_GetElementFlags(d->pst_OverlayMaterial, -1, nullptr) & 0x4) d->ul_DisplayFlags |= kStateAllInOrder;
        for (int32_t i = 0; i < m->l_NbElements; ++i) {
            MTL_SetForElement(m, d->pst_OverlayMaterial, &m->dst_Element[i]);
            d->ul_CurrentDrawFlags = saved_flags;
        }
        d->ul_DisplayFlags = saved_state;
    }

    g_RenderStateMgr.SetLighting(false);
    // The pointer may still refer to the visual's own colours, so it is set back to the work area
    // before anything else writes colours.
    w->pul_Colors = w->aul_Colors;
    // The shadow belongs to the object whose lights the mesh shares (a bone
    // casts into its owner's shadow).
    OBJ_tdst_GameObject* caster = d->pst_LightingObject ? d->pst_LightingObject : o;
    if (g_ShadowMgr.FindState(caster)) ShadowMgr_RenderShadowMap(caster, &m->st_Header);
    // Meshes drawn near a ripple surface disturb it (costs nothing while no surface is listed).
    if (MDF_RippleTexture_Listed()) MDF_RippleTexture_Disturb(o, m);
    // Uses the test made before drawing, so the chain is undone exactly when it was applied, after
    // the shadow and ripple steps have run.
    if (modifiers) MDF_UnapplyChain(o);
    if (HasScript(o)) AI_RunEventCallbacks(o, 1);
    // The next mesh may not compute an ambient colour of its own and would otherwise inherit this
    // one.
    d->ul_AmbientColor = 0;
}

// ------------------------------------------------------------------ special elements

void DSP_QueueSpecialObject(OBJ_tdst_GameObject* o) {
    DisplayRecord* d = CurrentDisplay;
    if (!d) return;
    // A full queue drops further objects. The message appears once until the queue is next drawn,
    // which resets the flag.
    if (g_special_count >= DSP_C_SpecialQueueSize) {
        if (!g_special_overflow_reported) {
            g_special_overflow_reported = true;
            PC_DebugPrintf("DSP_QueueSpecialObject: more than %u special elements this frame; the rest are not drawn\n",
                           DSP_C_SpecialQueueSize);
        }
        return;
    }
    g_special[g_special_count++] = {o, d->st_Camera.st_Matrix};
}

uint32_t DSP_GetSpecialQueueCount() { return g_special_count; }

namespace {
// The renderer's special pass draws the prebuilt elements of the mesh over
// its vertex buffer and the visual's own (the second texture coordinates).
void DrawSpecialElements(OBJ_tdst_Visual* v) {
    MeshRecord* m = AsMesh(v->pst_GO);
    if (!m) return;
    // The group lives on the stack and refers to the mesh's own element array, so it is valid only
    // during the call below.
    PCSpecialElementGroup group{m->pst_VertexBuffer, static_cast<PCVertexBufferBase*>(v->pst_VertexBuffer),
                                m->l_NbElements, reinterpret_cast<PCElement*>(m->dst_Element)};
    PCGraphics_DrawSpecialElement(&group, v->pst_GO);
}
}  // namespace

void DSP_DrawQueuedSpecialElements() {
    DisplayRecord* d = CurrentDisplay;
    if (!d) {
        // Without a display nothing can be drawn, but the entries are still discarded so that
        // their object pointers are not kept for a later call.
        g_special_count = 0;
        return;
    }
    d->ul_DisplayFlags |= kStateSpecial;
    g_RenderStateMgr.ResetStateBits();
    DSP_tdst_WorkBuffer* w = d->pst_WorkBuffer;
    for (uint32_t i = 0; i < g_special_count; ++i) {
        SpecialEntry& e = g_special[i];
        OBJ_tdst_Visual* v = Visual(e.pst_Object);
        // The camera matrix saved with the entry is used as the world matrix; the object's own
        // matrix is not multiplied in here.
        d->st_Driver.pfn_SetWorldMatrix(&e.st_Camera);
        d->pst_CurrentGraphicObject = v ? v->pst_GO : nullptr;
        d->pst_CurrentGO = e.pst_Object;
        SendFog(d, v, true);
        w->ul_ConstantColor = kSpecialColor;
        w->pul_Colors = nullptr;
        w->pul_VertexColors = nullptr;
        const auto* shared = v ? static_cast<const SharedTexture*>(v->pst_SharedTexture) : nullptr;
        // Texture -1 stands for no texture, both for a visual without a shared reference and for a
        // reference that was created without one.
        d->st_Driver.pfn_SetBlendMode(shared ? shared->w_Texture : -1, kSpecialBlend, 0);
        if (v) DrawSpecialElements(v);
    }
    g_special_count = 0;
    g_special_overflow_reported = false;
    d->ul_DisplayFlags &= ~kStateSpecial;
}
