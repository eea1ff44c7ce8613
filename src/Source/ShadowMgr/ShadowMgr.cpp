/*
 * Draws object shadows in two passes. In the first, a caster's mesh is drawn flat into a shadow
 * texture through an orthographic light placed 10 units below it on z. In the second, the meshes
 * of the collected receivers are drawn again with that texture projected onto them, wherever their
 * volume meets the caster's sphere. A state slot per caster carries the light matrices and texture
 * number from one pass to the other. A caster therefore needs its slot before its map can be
 * drawn, and maps and receivers must be in place before RenderReceivers, which uses up both.
 */
#include "Source/ShadowMgr/ShadowMgr.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Libraries/ENGine/Sources/COLlision/COLvolume.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFdraw.h"
#include "Libraries/ENGine/Sources/OBJects/OBJBoundingvolume.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "PCShell/PCgamesettings.h"
#include "PCShell/PClog.h"
#include "Source/PCGraphics/PCBlendState.h"
#include "Source/PCGraphics/PCDraw.h"
#include "Source/PCGraphics/PCPixelShaderMgr.h"
#include "Source/PCGraphics/PCStream.h"
#include "Source/PCTextureMgr/PCTextureMgr.h"

ShadowMgr g_ShadowMgr;

namespace {

// Tested on the object being displayed, which need not be the caster passed in.
constexpr uint32_t kSkipShadowStatus = 0x800000;
constexpr uint32_t kMapBlend = 0x4600;       // no depth writes; texture factor as colour and alpha
constexpr uint32_t kReceiverBlend = 0xF0214;  // filtering, alpha test, no depth writes, mode 15
constexpr uint32_t kClearedDisplayFlag = 0x800;
// Serves as both the eye's offset and the base of the near plane and box width, so the three
// change together.
constexpr float kLightDistance = 10.0f;
// Bit of ul_Capabilities2 that selects the texture scale 0.5 instead of 0.05 in RenderReceivers.
constexpr uint32_t kShadowScaling = 0x2;

// Exchanges the lowest and third bytes and keeps the other two: 0x80112233 becomes 0x80332211.
uint32_t SwapRedBlue(uint32_t c) { return (c & 0xFF00FF00u) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF); }

// The radius of an object's volume seen as a sphere (the volume itself is
// left as it is).
float SphereRadius(const OBJ_tdst_GameObject* o, float* copy) {
    // Without a volume the radius is 0 and `copy` stays as the caller filled it. Otherwise `copy`
    // ends up holding the whole sphere, which RenderReceivers uses as a volume; both callers give
    // it OBJ_C_BV_LargeWords floats.
    if (!o->pst_BV) return 0.0f;
    std::memcpy(copy, o->pst_BV, sizeof(float) * OBJ_BV_WordCount(o));
    if (OBJ_BV_GetType(copy) != OBJ_C_BV_Sphere) OBJBoundingvolume_ConvertBV(copy, OBJ_C_BV_Sphere);
    return copy[3];
}

// Draws the mesh's elements over `points` (the mesh's own when null),
// keeping those whose material flag byte `wanted` accepts.
void DrawMesh(GraphicObject* mesh, MATH_tdst_Vector* points, GraphicObject* material, bool (*wanted)(uint8_t)) {
    if (GOBJ_GetTypeNumber(mesh) != GOBJ_C_Type_Mesh) return;
    auto* m = reinterpret_cast<MeshRecord*>(mesh);
    if (!points) points = m->dst_Point;
    for (int32_t i = 0; i < m->l_NbElements; ++i) {
        MeshElement& e = m->dst_Element[i];
        if (wanted) {
            // Without a material the flags are 0, so a filter that needs a set bit rejects the
            // whole mesh.
            const auto flags =
                static_cast<uint8_t>(material ? material->pst_Type->pfn_MaterialFlags(material, e.l_MaterialId) : 0);
            if (!wanted(flags)) continue;
        }
        Xbox_l_DrawElement(&e, points, nullptr, 0);
    }
}

}  // namespace

ShadowMgr::ShadowMgr() {
    std::memset(mast_States, 0, sizeof mast_States);
    // 0 is a valid shadow texture number, so "no texture" has to be -1 and zeroing alone is not
    // enough.
    for (ShadowState& s : mast_States) s.l_Texture = -1;
}

bool ShadowMgr::Enabled() {
    const GameSettingsMgr* s = PC_GetGameSettings();
    return s && (s->m.ul_Capabilities2 & 1) && s->m.st_Video.al_Quality[3] >= 1;
}

ShadowState* ShadowMgr::FindState(const OBJ_tdst_GameObject* caster) {
    if (!caster) return nullptr;
    // A slot counts as taken only while p_Data is set, so a shadow created with null data is never
    // found and its slot is handed out again.
    for (ShadowState& s : mast_States)
        if (s.p_Data && s.pst_Caster == caster) return &s;
    return nullptr;
}

int32_t ShadowMgr::GetTexturesInUse() const {
    return static_cast<int32_t>(std::count(std::begin(mauc_TextureUsed), std::end(mauc_TextureUsed), 1));
}

void ShadowMgr::CreateShadow(OBJ_tdst_GameObject* caster, void* data) {
    int32_t iIndex = 0;
    while (iIndex < MaxShadowStates && mast_States[iIndex].p_Data) ++iIndex;
    if (!(iIndex < MaxShadowStates))
        ERR_AssertFailed(0, "Source\\ShadowMgr", 50, "iIndex < MaxShadowStates", "ShadowMgr::CreateShadow", nullptr,
                         1);
    ShadowState& s = mast_States[iIndex];
    s.l_Index = iIndex;
    s.p_Data = data;
    // Needed on reuse too: DestroyShadow zeroes the slot, which would otherwise read as owning
    // texture 0.
    s.l_Texture = -1;
    s.pst_Caster = caster;
}

void ShadowMgr::FreeTexture(ShadowState& s) {
    // The range check lets this be called for a state that holds no texture.
    if (s.l_Texture >= 0 && s.l_Texture < 16) mauc_TextureUsed[s.l_Texture] = 0;
    s.l_Texture = -1;
}

void ShadowMgr::DestroyShadow(OBJ_tdst_GameObject* caster) {
    ShadowState* s = FindState(caster);
    if (!s) return;
    FreeTexture(*s);
    // Clears uc_Drawn as well, so RenderReceivers no longer follows the caster pointer of a
    // destroyed shadow. The texture must be given back first, while its number is still known.
    std::memset(s, 0, sizeof *s);
}

void ShadowMgr::MarkShadowDirty(OBJ_tdst_GameObject* caster) {
    // The mark is used up by the next RenderShadowMap, so further meshes of the same caster go
    // into the same map without asking for another clear.
    if (ShadowState* s = FindState(caster)) s->uc_Clear = 1;
}

void ShadowMgr::AssignShadowTextureIndex(ShadowState* state) {
    if (!state || !Enabled()) return;
    // Takes the lowest unused number. A number stays taken until RenderReceivers or DestroyShadow
    // frees it, so at most 16 casters can have maps at one time.
    int32_t iIndex = 0;
    while (iIndex < static_cast<int32_t>(PCTextureMgr::MaxShadows) && mauc_TextureUsed[iIndex]) ++iIndex;
    if (!(iIndex < static_cast<int32_t>(PCTextureMgr::MaxShadows)))
        ERR_AssertFailed(0, "Source\\ShadowMgr", 462, "iIndex < PCTextureMgr::MaxShadows",
                         "Too many simultaneous shadows!", nullptr, 1);
    mauc_TextureUsed[iIndex] = 1;
    state->l_Texture = iIndex;
}

// Builds row-vector matrices: a point is multiplied by the view, then by the projection. The
// caster's position always lands at view depth 10, straight ahead of the eye. The three last
// outputs may be null.
void ShadowMgr::LightMatrices(const MATH_tdst_Vector& p, float r, PCMatrix4* view, PCMatrix4* projection,
                              float* near_plane, float* far_plane, float* size) {
    // A right-handed look-at from (x, y, z - 10) towards the caster, up = y.
    const float eye[3] = {p.x, p.y, p.z - kLightDistance};
    const float zaxis[3] = {0.0f, 0.0f, -1.0f};  // normal(eye - target)
    const float up[3] = {0.0f, 1.0f, 0.0f};
    // With these fixed axes the cross products give x = (-1, 0, 0) and y = (0, 1, 0).
    const float xaxis[3] = {up[1] * zaxis[2] - up[2] * zaxis[1], up[2] * zaxis[0] - up[0] * zaxis[2],
                            up[0] * zaxis[1] - up[1] * zaxis[0]};
    const float yaxis[3] = {zaxis[1] * xaxis[2] - zaxis[2] * xaxis[1], zaxis[2] * xaxis[0] - zaxis[0] * xaxis[2],
                            zaxis[0] * xaxis[1] - zaxis[1] * xaxis[0]};
    auto dot = [](const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    *view = PCMatrix4{{{xaxis[0], yaxis[0], zaxis[0], 0.0f},
                       {xaxis[1], yaxis[1], zaxis[1], 0.0f},
                       {xaxis[2], yaxis[2], zaxis[2], 0.0f},
                       {-dot(xaxis, eye), -dot(yaxis, eye), -dot(zaxis, eye), 1.0f}}};
    const float d = kLightDistance;
    // The depth range is one sphere diameter long and starts at the sphere's near side: r = 2
    // gives 8 to 12. The floor of 0.1 keeps the near plane in front of the eye once r exceeds 9.9.
    const float zn = std::max(d - r, 0.1f);
    const float zf = 2.0f * r + zn;
    // Past the light's distance the angle is a right angle (asin of more than
    // 1 has no value).
    float s = kLightDistance * std::asin(std::min(r / d, 1.0f));
    // s is the full width of the box, not half of it. For r = 2, 10 * asin(0.2) is 2.01, doubled
    // to 4.03; for r = 1 it stays at 1.00.
    if (r > 1.75f) s *= 2.0f;
    *projection = PCMatrix4{{{2.0f / s, 0.0f, 0.0f, 0.0f},
                             {0.0f, 2.0f / s, 0.0f, 0.0f},
                             {0.0f, 0.0f, 1.0f / (zn - zf), 0.0f},
                             {0.0f, 0.0f, zn / (zn - zf), 1.0f}}};
    if (near_plane) *near_plane = zn;
    if (far_plane) *far_plane = zf;
    if (size) *size = s;
}

void ShadowMgr::RenderShadowMap(OBJ_tdst_GameObject* caster, GraphicObject* mesh) {
    gfx::Device* d = g_Stream.GetDevice();
    if (!d || !caster || !Enabled()) return;
    if (CurrentDisplay && CurrentDisplay->pst_CurrentGO &&
        (CurrentDisplay->pst_CurrentGO->ul_StatusFlags & kSkipShadowStatus))
        return;
    ShadowState* s = FindState(caster);
    if (!s) return;
    s->uc_Drawn = 1;
    // A texture taken by an earlier mesh of this caster is kept, so all its meshes share one map.
    if (s->l_Texture == -1) AssignShadowTextureIndex(s);
    Xbox_v_SetRenderTarget(s->l_Texture, s->uc_Clear);
    s->uc_Clear = 0;

    const uint32_t draw_flags = CurrentDisplay ? CurrentDisplay->ul_CurrentDrawFlags : 0;
    g_BlendState.Set(kMapBlend, 0, -1);
    g_BlendState.SetFogEnabled(false);
    g_BlendState.Apply(draw_flags);
    d->SetRenderState(gfx::RS_TEXTUREFACTOR, SwapRedBlue(MDF_Shadow_GetColour(s->p_Data)));
    d->SetTextureStageState(0, gfx::TSS_COLOROP, gfx::TOP_SELECTARG2);
    d->SetTextureStageState(0, gfx::TSS_ALPHAOP, gfx::TOP_SELECTARG2);

    // Only world and projection are replaced, so both are saved here and put back after the draw.
    const PCMatrix4 saved_world = g_RenderStateMgr.GetWorldMatrix();
    const PCMatrix4 saved_projection = g_RenderStateMgr.GetProjection();
    float volume[OBJ_C_BV_LargeWords] = {};
    const float r = SphereRadius(caster, volume);
    const MATH_tdst_Vector position = caster->pst_Matrices ? caster->pst_Matrices[0].T : MATH_tdst_Vector{0, 0, 0};
    // Kept in the state because RenderReceivers needs the same matrices to find where a receiver's
    // points fall in the map.
    LightMatrices(position, r, &s->st_LightView, &s->st_LightProjection, nullptr, nullptr, nullptr);
    const PCMatrix4 caster_world =
        caster->pst_Matrices ? PCMatrix4_FromEngine(&caster->pst_Matrices[0]) : PCMatrix4_Identity();
    // The light's view is folded into the world matrix, since no separate view matrix is set here.
    g_RenderStateMgr.SetWorldMatrix(PCMatrix4_Multiply(caster_world, s->st_LightView));
    g_RenderStateMgr.SetProjection(s->st_LightProjection);

    // The points the mesh was last drawn with (skinned or moved), if any.
    DrawMesh(mesh, CurrentDisplay ? CurrentDisplay->pst_CurrentPoints : nullptr, nullptr, nullptr);

    g_RenderStateMgr.SetWorldMatrix(saved_world);
    g_RenderStateMgr.SetProjection(saved_projection);
    // The stage operations go to fixed values, not to saved ones. They were changed directly on
    // the device, hence the Invalidate below.
    d->SetTextureStageState(0, gfx::TSS_COLOROP, gfx::TOP_MODULATE2X);
    d->SetTextureStageState(0, gfx::TSS_ALPHAOP, gfx::TOP_MODULATE);
    Xbox_v_SetRenderTarget(-1, 0);
    g_BlendState.SetFogEnabled(true);
    g_BlendState.Invalidate();
}

void ShadowMgr::AddReceiver(OBJ_tdst_GameObject* object) {
    if (!object || !Enabled() || !CurrentDisplay) return;
    // Receivers beyond the table's size are dropped silently and show no shadow in this pass.
    if (ml_ReceiverCount >= MaxReceivers) return;
    Receiver& r = mast_Receivers[ml_ReceiverCount++];
    r.pst_Object = object;
    // The matrix is copied now because the stack will have moved on by the time the receivers are
    // drawn. The object is kept by pointer and must live until then.
    const MATH_tdst_Matrix* top = CurrentDisplay->st_MatrixStack.pst_Top;
    if (top)
        MATH_GetScaled33Matrix(&r.st_Matrix, top);
    else
        MATH_SetIdentityMatrix(&r.st_Matrix);
}

void ShadowMgr::RenderReceivers() {
    gfx::Device* d = g_Stream.GetDevice();
    if (!d || !Enabled()) {
        // The list is emptied even when nothing is drawn, or old object pointers would stay in it
        // for a later pass.
        ml_ReceiverCount = 0;
        return;
    }
    const GameSettingsMgr* settings = PC_GetGameSettings();
    const float k = (settings->m.ul_Capabilities2 & kShadowScaling) ? 0.5f : 0.05f;
    // Turns light clip space into texture coordinates. With k = 0.5, x from -1 to 1 becomes 0 to
    // 1, and y is flipped because texture rows run downwards. Depth 0.5, where the caster's
    // position lies for radii up to 9.9, becomes 0.
    const PCMatrix4 T{{{k, 0, 0, 0}, {0, -k, 0, 0}, {0, 0, 2.5f, 0}, {k, k, -1.25f, 1}}};
    DisplayRecord* disp = CurrentDisplay;
    OBJ_tdst_GameObject* saved_object = disp ? disp->pst_CurrentGO : nullptr;
    GraphicObject* saved_graphic = disp ? disp->pst_CurrentGraphicObject : nullptr;
    g_PixelShaderMgr.Set(1);
    for (ShadowState& s : mast_States) {
        if (!s.uc_Drawn) continue;
        s.uc_Drawn = 0;
        const PCMatrix4 S = PCMatrix4_Multiply(PCMatrix4_Multiply(s.st_LightView, s.st_LightProjection), T);
        g_RenderStateMgr.SetLighting(false);
        uint32_t* saved_colours = nullptr;
        uint32_t saved_constant = 0;
        if (disp && disp->pst_WorkBuffer) {
            // The vertex colours and constant colour are taken out while this shadow's receivers
            // are drawn and put back after them.
            saved_colours = disp->pst_WorkBuffer->pul_VertexColors;
            saved_constant = disp->pst_WorkBuffer->ul_ConstantColor;
            disp->pst_WorkBuffer->ul_ConstantColor = 0;
            disp->pst_WorkBuffer->pul_VertexColors = nullptr;
        }
        if (disp) disp->ul_DisplayFlags &= ~kClearedDisplayFlag;
        g_BlendState.Set(kReceiverBlend, 0, static_cast<int32_t>(PCTextureMgr::kShadowBit | static_cast<uint32_t>(s.l_Texture)));

        // The receivers are tested against the caster's volume as a sphere:
        // a copy of the caster that carries the sphere, the caster untouched.
        float caster_volume[OBJ_C_BV_LargeWords] = {};
        // A shallow copy: it shares the caster's matrices, and only its volume pointer is
        // redirected to the local sphere.
        OBJ_tdst_GameObject caster_sphere = *s.pst_Caster;
        if (caster_sphere.pst_BV) {
            SphereRadius(s.pst_Caster, caster_volume);
            caster_sphere.pst_BV = caster_volume;
        }
        for (int32_t i = 0; i < ml_ReceiverCount; ++i) {
            Receiver& r = mast_Receivers[i];
            OBJ_tdst_Visual* visual = OBJ_pst_GetVisual(r.pst_Object);
            GraphicObject* geometry = visual ? visual->pst_GO : nullptr;
            // The material's flags choose the elements that take the shadow: bit 0x80 must be set
            // and 0x40 clear, so 0x80 passes and 0xC0 does not.
            GraphicObject* material = visual ? visual->pst_Material : nullptr;
            if (disp) {
                disp->pst_CurrentGO = r.pst_Object;
                disp->pst_CurrentGraphicObject = geometry;
            }
            if (!r.pst_Object->pst_Matrices || !caster_sphere.pst_Matrices ||
                !COL_IntersectBV(r.pst_Object, &caster_sphere))
                continue;
            // The matrix saved by AddReceiver places the mesh for drawing; the object's own world
            // matrix below serves only the shadow projection.
            Xbox_v_SetWorldMatrix(&r.st_Matrix);
            const PCMatrix4 receiver_world = r.pst_Object->pst_Matrices
                                                 ? PCMatrix4_FromEngine(&r.pst_Object->pst_Matrices[0])
                                                 : PCMatrix4_Identity();
            // Takes a point of the receiver's mesh to world space, then through the light to the
            // shadow texture.
            const PCMatrix4 tex = PCMatrix4_Multiply(receiver_world, S);
            g_RenderStateMgr.SetShadowTexMatrix(&tex);
            // The receiver's own points: it is drawn as its mesh stands.
            DrawMesh(geometry, nullptr, material,
                     [](uint8_t flags) { return (flags & 0x80) != 0 && (flags & 0x40) == 0; });
        }
        if (disp && disp->pst_WorkBuffer) {
            disp->pst_WorkBuffer->pul_VertexColors = saved_colours;
            disp->pst_WorkBuffer->ul_ConstantColor = saved_constant;
        }
        // The map serves a single pass; freeing its number lets the next RenderShadowMap calls
        // take it.
        FreeTexture(s);
    }
    if (disp) {
        disp->pst_CurrentGO = saved_object;
        disp->pst_CurrentGraphicObject = saved_graphic;
    }
    g_RenderStateMgr.SetShadowTexMatrix(nullptr);
    ml_ReceiverCount = 0;
    g_PixelShaderMgr.Set(0);
    g_BlendState.Invalidate();
}

// The functions from here on only forward to g_ShadowMgr. Both render methods take their device
// from g_Stream, not from the one passed here.
void ShadowMgr_SetDevice(gfx::Device* device) { g_ShadowMgr.SetDevice(device); }
void ShadowMgr_CreateShadow(OBJ_tdst_GameObject* caster, void* data) { g_ShadowMgr.CreateShadow(caster, data); }
void ShadowMgr_DestroyShadow(OBJ_tdst_GameObject* caster) { g_ShadowMgr.DestroyShadow(caster); }
void ShadowMgr_MarkShadowDirty(OBJ_tdst_GameObject* caster) { g_ShadowMgr.MarkShadowDirty(caster); }
void ShadowMgr_RenderShadowMap(OBJ_tdst_GameObject* caster, GraphicObject* mesh) {
    g_ShadowMgr.RenderShadowMap(caster, mesh);
}
void ShadowMgr_AddReceiver(OBJ_tdst_GameObject* object) { g_ShadowMgr.AddReceiver(object); }
void ShadowMgr_RenderReceivers() { g_ShadowMgr.RenderReceivers(); }
