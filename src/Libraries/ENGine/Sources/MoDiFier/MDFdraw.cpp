/*
 * Draw-time work of several modifiers, most of it done through the global CurrentDisplay and given
 * up when that is null. MDF_FillDrawTypeEntries puts the Apply and Unapply functions in the type
 * table. Two modifiers rewrite matrix 0 of the object being drawn, and two bend a scratch copy of
 * its vertices that they share, so their effects add up. Where an Apply changes the mesh itself
 * (normals, linked vertices), its Unapply must follow with the same geometry to put the values
 * back. The halo instead draws a one-point mesh of its own, or goes to the overlay batches. The
 * shadow functions walk a global list and need no modifier.
 */
#include "Libraries/ENGine/Sources/MoDiFier/MDFdraw.h"

#include <algorithm>
#include <cmath>

#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFload.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFemitter.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFpalettefx.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFpose.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFsprites.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFtrail.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFwater.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "Libraries/Sdk/Sources/MATHs/MATHrand.h"
#include "PCShell/PCgamesettings.h"
#include "PCShell/PCtimer.h"
#include "Source/PCGraphics/PCOverlayBatchMgr.h"
#include "Source/ShadowMgr/ShadowMgr.h"

using mdfload::Data;

// ------------------------------------------------------------------ 6 Shadow

void MDF_Shadow_SubmitAll() {
    // Only the count is reset, so the list keeps its storage. This happens even when there are no
    // shadows to walk.
    if (CurrentDisplay && CurrentDisplay->pst_LineList) CurrentDisplay->pst_LineList->ul_Count = 0;
    for (MDF_tdst_Shadow* s = MDF_gpst_ShadowList; s; s = s->pst_Next) {
        const OBJ_tdst_GameObject* o = s->pst_Owner;
        if (!o || !(o->ul_StatusFlags & OBJ_C_StatusFlag_Active) || (o->ul_StatusFlags & OBJ_C_StatusFlag_Looked))
            continue;
        // Despite the function's name nothing is drawn here: a shadow with flag 0x40000 only has
        // its owner marked dirty in the shadow manager, and shadows without that flag are passed
        // over.
        if (s->ul_Flags & 0x40000) ShadowMgr_MarkShadowDirty(s->pst_Owner);
    }
}

// Sets the byte of each texture used by a shadow and clears none, so marks from several callers
// can gather in one table. A negative index means no texture. No length is passed, so the table
// must reach the highest index in the list.
void MDF_Shadow_MarkTextures(uint8_t* table) {
    if (!table) return;
    for (MDF_tdst_Shadow* s = MDF_gpst_ShadowList; s; s = s->pst_Next)
        if (s->l_Texture >= 0) table[s->l_Texture] = 1;
}

// Takes the modifier's data record, not the modifier itself. Null answers with all bits set.
uint32_t MDF_Shadow_GetColour(void* shadow_data) {
    return shadow_data ? static_cast<MDF_tdst_Shadow*>(shadow_data)->ul_Param4 : 0xFFFFFFFFu;
}

// ------------------------------------------------------------------ 32 GlowHalo

void VEC_NormalizeSafe(MATH_tdst_Vector* out, const MATH_tdst_Vector* v) {
    // Only an exact zero vector is caught, since it would divide by zero; it gives zero, which
    // callers can add or cross without a special case. out and v may be the same vector, because
    // the length is computed and the result built before anything is stored.
    if (v->x == 0.0f && v->y == 0.0f && v->z == 0.0f) {
        *out = MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
        return;
    }
    const float length = std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z);
    *out = MATH_tdst_Vector{v->x / length, v->y / length, v->z / length};
}

// Chooses between the two ways of showing halos: true needs existing settings, the halo occlusion
// option and capability bit 0x800000 together. Apply and Unapply both ask it, so its answer should
// not change between the two calls for one draw.
bool MDF_GlowHalo_OverlayPathOn() {
    const GameSettingsMgr* s = PC_GetGameSettings();
    return s && s->m.st_Video.al_Option[GSM_OPT_HALO_OCCLUSION] && (s->m.ul_Capabilities & 0x800000u);
}

namespace {

constexpr uint32_t kUnitSizeEntry = 0x3F800000u;  // 1.0f: vertex 0 at size factor 1

// Builds the halo's mesh on first use and keeps it in the modifier data: one point, one sprite
// list, one sprite. Later calls return the same mesh, so the point and size written by one
// function are still there for the next. Until someone sets it, the size is 1.
MeshRecord* SpriteMesh(MDF_tdst_GlowHalo* d) {
    if (!d->pst_SpriteMesh) {
        MeshRecord* mesh = MESH_Create(1, 0, 0, 0);
        mesh->dst_Point[0] = MATH_tdst_Vector{0.0f, 0.0f, 0.0f};
        mesh->l_NbSpriteLists = 1;
        mesh->dst_SpriteList = OBJ_New<MeshSpriteList>();
        MeshSpriteList& list = mesh->dst_SpriteList[0];
        list.l_NbSprites = 1;
        list.l_MaterialId = 0;
        list.pst_Sprites = OBJ_New<uint32_t>();
        list.pst_Sprites[0] = kUnitSizeEntry;
        list.f_Size = 1.0f;
        list.f_Ratio = 1.0f;
        d->pst_SpriteMesh = &mesh->st_Header;
    }
    // The data holds a pointer to the record's header; the cast back relies on st_Header lying at
    // the start of MeshRecord.
    return reinterpret_cast<MeshRecord*>(d->pst_SpriteMesh);
}

// A random intensity between lo and hi on the 0-255 scale, as a factor.
float Intensity(float lo, float hi) {
    // Drawn afresh on each call, which makes the halo flicker when lo and hi differ. With lo 51
    // and hi 102 the factor runs from 0.2 to 0.4; equal bounds give a steady light.
    const float r = static_cast<float>(MATH_rand()) / 32767.0f;
    return (lo + r * (hi - lo)) / 255.0f;
}

// Scales the three low bytes one by one and leaves the top byte 0. Each is held to 0-255 so that
// it cannot spill into its neighbour: 0x00804020 scaled by 2 gives 0x00FF8040, the 0x80 having
// reached 256. Negative products become 0 before the cast to unsigned, which is undefined for
// them.
uint32_t ScaledColour(uint32_t colour, float scale) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const float c = static_cast<float>((colour >> shift) & 0xFF) * scale;
        out |= std::min<uint32_t>(255, static_cast<uint32_t>(std::max(c, 0.0f))) << shift;
    }
    return out;
}

// Draws the halo's sprite at its point with the owner's matrix, its material's
// first layer alone in the colour scaled by `scale` (unchanged without a
// material).
void DrawSprite(MDF_tdst_Modifier* m, MDF_tdst_GlowHalo* d, MeshRecord* mesh, float scale) {
    DisplayRecord* disp = CurrentDisplay;
    OBJ_tdst_GameObject* owner = m->pst_GO;
    // The push can be skipped (no owner, no matrices) or refused, and the sprite is then drawn
    // with the matrix already in place. The result is kept because only a push that succeeded may
    // be dropped at the end.
    const bool pushed = owner && owner->pst_Matrices && DSP_MatrixStack_Push(&disp->st_MatrixStack, &owner->pst_Matrices[0]);
    if (pushed) {
        disp->pst_SavedCurrentMatrix = disp->st_MatrixStack.pst_Top;
        if (disp->st_Driver.pfn_SetWorldMatrix) disp->st_Driver.pfn_SetWorldMatrix(disp->st_MatrixStack.pst_Top);
    }
    SingleMaterial* single = nullptr;
    uint32_t saved_colour = 0;
    MaterialLayer* saved_link = nullptr;
    if (d->pst_Material) {
        single = MTL_ResolveForElement(d->pst_Material, 0);
        saved_colour = single->ul_Color;
        // Cutting the link after the first layer keeps the further layers out of this draw. The
        // material may serve other objects too, so the link and the colour are changed for this
        // one call and restored below.
        if (single->pst_FirstLayer) {
            saved_link = single->pst_FirstLayer->pst_Next;
            single->pst_FirstLayer->pst_Next = nullptr;
        }
        single->ul_Color = ScaledColour(saved_colour, scale);
    }
    MATH_tdst_Vector* saved_points = disp->pst_CurrentPoints;
    disp->pst_CurrentPoints = mesh->dst_Point;
    MTL_DrawElementLayers(mesh, d->pst_Material, &mesh->dst_SpriteList[0]);
    disp->pst_CurrentPoints = saved_points;
    if (single) {
        single->ul_Color = saved_colour;
        // A null saved link needs no restoring: either there was no layer, or the first one had no
        // successor and still has none.
        if (saved_link) single->pst_FirstLayer->pst_Next = saved_link;
    }
    if (pushed) {
        DSP_MatrixStack_Drop(&disp->st_MatrixStack);
        disp->pst_SavedCurrentMatrix = disp->st_MatrixStack.pst_Top;
    }
}

}  // namespace

// With the overlay path on, the batch manager is called for this halo and MDF_GlowHalo_Unapply
// returns early. With it off nothing happens here and Unapply draws the sprite, so the halo goes
// one way or the other.
void MDF_GlowHalo_Apply(MDF_tdst_Modifier* m, void*) {
    auto* d = Data<MDF_tdst_GlowHalo>(m);
    if (d && d->l_Enabled && MDF_GlowHalo_OverlayPathOn()) PCOverlayBatchMgr_GetBatch(m);
}

void MDF_GlowHalo_Unapply(MDF_tdst_Modifier* m, void*) {
    auto* d = Data<MDF_tdst_GlowHalo>(m);
    if (!d || !CurrentDisplay || MDF_GlowHalo_OverlayPathOn()) return;
    MeshRecord* mesh = SpriteMesh(d);
    mesh->dst_Point[0] = d->st_Offset;
    // Written on each call, so a size given through MDF_GlowHalo_SetCurrentSize does not survive
    // this path.
    mesh->dst_SpriteList[0].f_Size = d->f_Size / 2.0f;
    if (const OBJ_tdst_GameObject* o = m->pst_GO; o && o->pst_Matrices) {
        const MATH_tdst_Vector& cam = CurrentDisplay->st_Camera.st_Matrix.T;
        const MATH_tdst_Vector& pos = o->pst_Matrices[0].T;
        const MATH_tdst_Vector to_camera{cam.x - pos.x, cam.y - pos.y, cam.z - pos.z};
        MATH_tdst_Vector dir;
        VEC_NormalizeSafe(&dir, &to_camera);
        // The point moves f_Push units along the direction from the owner to the camera. When the
        // two coincide the direction is zero and the point stays at its offset.
        mesh->dst_Point[0].x += d->f_Push * dir.x;
        mesh->dst_Point[0].y += d->f_Push * dir.y;
        mesh->dst_Point[0].z += d->f_Push * dir.z;
    }
    DrawSprite(m, d, mesh, Intensity(d->f_MinIntensity, d->f_MaxIntensity));
}

// Draws the halo on request, whichever path is on. Unlike Unapply it neither pushes the point nor
// sets the size, so the sprite keeps the size last written to its list; call
// MDF_GlowHalo_SetCurrentSize first to choose one.
void MDF_GlowHalo_Draw(MDF_tdst_Modifier* m, float factor) {
    auto* d = Data<MDF_tdst_GlowHalo>(m);
    if (!d || !CurrentDisplay) return;
    MeshRecord* mesh = SpriteMesh(d);
    mesh->dst_Point[0] = d->st_Offset;
    const float k = MDF_GlowHalo_OverlayPathOn() ? 1.5f : 1.0f;
    // The cap comes before the random pick and before factor. On the overlay path a range of 100
    // to 200 becomes 150 to 255, since 300 is cut; factor then scales the picked value.
    const float lo = std::min(255.0f, k * d->f_MinIntensity), hi = std::min(255.0f, k * d->f_MaxIntensity);
    DrawSprite(m, d, mesh, Intensity(lo, hi) * factor);
}

void MDF_GlowHalo_MarkMaterials(MDF_tdst_Modifier* m, uint8_t* table) {
    auto* d = Data<MDF_tdst_GlowHalo>(m);
    if (d && d->pst_Material) MTL_MarkUsedTextures(d->pst_Material, table);
}

// The size stored in the data, not the one the sprite list holds at the moment;
// MDF_GlowHalo_GetCurrentSize gives that.
float MDF_GlowHalo_GetSize(MDF_tdst_Modifier* m, int) {
    auto* d = Data<MDF_tdst_GlowHalo>(m);
    return d ? d->f_Size : 0.0f;
}

float MDF_GlowHalo_GetDepthOffset(MDF_tdst_Modifier* m) {
    auto* d = Data<MDF_tdst_GlowHalo>(m);
    return d ? d->f_Push : 0.0f;
}

void MDF_GlowHalo_SetCurrentSize(MDF_tdst_Modifier* m, float size) {
    if (auto* d = Data<MDF_tdst_GlowHalo>(m)) SpriteMesh(d)->dst_SpriteList[0].f_Size = size;
}

// Reading can create the sprite mesh, in which case the answer is its starting size of 1.
float MDF_GlowHalo_GetCurrentSize(MDF_tdst_Modifier* m) {
    auto* d = Data<MDF_tdst_GlowHalo>(m);
    return d ? SpriteMesh(d)->dst_SpriteList[0].f_Size : 0.0f;
}

// ------------------------------------------------------------------ 5 FaceCamera, 7 CameraLock

namespace {

MATH_tdst_Vector Row(const MATH_tdst_Matrix& m, int r) {
    if (r == 0) return {m.Ix, m.Iy, m.Iz};
    if (r == 1) return {m.Jx, m.Jy, m.Jz};
    return {m.Kx, m.Ky, m.Kz};
}
void SetRow(MATH_tdst_Matrix* m, int r, const MATH_tdst_Vector& v) {
    // Each row is written as three floats from its first member, so x, y and z of a row must lie
    // next to each other in the matrix. Scale and translation are left alone.
    float* row = r == 0 ? &m->Ix : r == 1 ? &m->Jx : &m->Kx;
    row[0] = v.x;
    row[1] = v.y;
    row[2] = v.z;
}
MATH_tdst_Vector Cross(const MATH_tdst_Vector& a, const MATH_tdst_Vector& b) {
    // The order matters: crossing the first axis with the second gives the third, and swapping the
    // arguments flips the sign. The turning code below relies on this to keep its axes
    // right-handed.
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
MATH_tdst_Vector Normalized(const MATH_tdst_Vector& v) {
    MATH_tdst_Vector out;
    VEC_NormalizeSafe(&out, &v);
    return out;
}

// The object the display pass is drawing (the owner outside a display pass).
OBJ_tdst_GameObject* DrawnObject(MDF_tdst_Modifier* m) {
    // A drawn object without matrices gives null rather than falling back to the owner, so callers
    // may read matrix 0 once the result is tested.
    OBJ_tdst_GameObject* o = CurrentDisplay && CurrentDisplay->pst_CurrentGO ? CurrentDisplay->pst_CurrentGO : m->pst_GO;
    return o && o->pst_Matrices ? o : nullptr;
}

// Turns the matrix so that its second row points along v, its third across
// the camera's first row.
void TurnAway(MATH_tdst_Matrix* M, const MATH_tdst_Vector& v, const MATH_tdst_Matrix& cam) {
    // With v (0,5,0) and a camera first row of (1,0,0), j is (0,1,0), k is (0,0,1) and the first
    // row (1,0,0). The last cross product needs no normalizing, as j and k are unit vectors at
    // right angles.
    const MATH_tdst_Vector j = Normalized(v);
    const MATH_tdst_Vector k = Normalized(Cross(Row(cam, 0), j));
    SetRow(M, 1, j);
    SetRow(M, 2, k);
    SetRow(M, 0, Cross(j, k));
}

}  // namespace

// Turns the object about its own third axis, which is kept, until its second row points away from
// the camera as far as that axis allows. With k (0,0,1) and the object straight ahead at d
// (0,1,0), the first row becomes (1,0,0) and the second (0,1,0).
void MDF_FaceCamera_Apply(MDF_tdst_Modifier* m, void*) {
    OBJ_tdst_GameObject* o = DrawnObject(m);
    if (!o || !CurrentDisplay) return;
    OBJ_ComputeGlobalWithLocal(o);
    MATH_tdst_Matrix& M = o->pst_Matrices[0];
    const MATH_tdst_Vector& cam = CurrentDisplay->st_Camera.st_Matrix.T;
    const MATH_tdst_Vector d{M.T.x - cam.x, M.T.y - cam.y, M.T.z - cam.z};
    const MATH_tdst_Vector k = Row(M, 2);
    const MATH_tdst_Vector i = Normalized(Cross(d, k));
    SetRow(&M, 0, i);
    SetRow(&M, 1, Cross(k, i));
    // The rows were changed in the global matrix, so the local one is worked out again to agree
    // with it.
    OBJ_ComputeLocalFromGlobal(o);
}

void MDF_CameraLock_Apply(MDF_tdst_Modifier* m, void*) {
    auto* d = Data<MDF_tdst_CameraLock>(m);
    OBJ_tdst_GameObject* o = DrawnObject(m);
    if (!d || !o || !CurrentDisplay) return;
    // An index other than -1 looks the target up again on each call and overwrites the stored one.
    // A missing group, a free slot or an index past the end gives null, and modes 1 and 2 then
    // leave the matrix alone.
    if (d->l_GroupIndex != -1) {
        const GRP_tdst_Group* g = MDF_GetGroup(m);
        d->pst_Target = g ? GRP_GetObjectByIndex(g, static_cast<uint32_t>(d->l_GroupIndex)) : nullptr;
    }
    const DisplayCamera& camera = CurrentDisplay->st_Camera;
    const MATH_tdst_Matrix& cam = camera.st_Matrix;
    MATH_tdst_Matrix& M = o->pst_Matrices[0];
    const OBJ_tdst_GameObject* target = d->pst_Target && d->pst_Target->pst_Matrices ? d->pst_Target : nullptr;
    // Mode 0 fixes the object in front of the camera, f_Distance along the view axis, and scales
    // it from the unprojected screen origin at that depth. It needs no target.
    if (d->uc_Mode == 0) {
        const MATH_tdst_Vector k = Row(cam, 2);
        M.T = {cam.T.x + d->f_Distance * k.x, cam.T.y + d->f_Distance * k.y, cam.T.z + d->f_Distance * k.z};
        SetRow(&M, 0, Row(cam, 0));
        SetRow(&M, 1, {-k.x, -k.y, -k.z});
        const MATH_tdst_Vector j = Row(cam, 1);
        SetRow(&M, 2, {-j.x, -j.y, -j.z});
        const MATH_tdst_Vector screen{0.0f, 0.0f, d->f_Distance};
        MATH_tdst_Vector u;
        DSP_CameraUnproject(&camera, &u, &screen);
        // The reference box's extents across and up; a flat one keeps its scale.
        const float* bv = o->pst_BV;
        const float a = bv ? bv[9] - bv[6] : 0.0f, b = bv ? bv[11] - bv[8] : 0.0f;
        M.ul_Type |= MATH_Ci_TypeScale;
        M.Sy = 1.0f;
        // An unprojected x of 4 over a box 2 wide gives a scale of 2. The z scale is negated
        // because the object's third row is the camera's second row reversed; the two signs
        // cancel.
        M.Sx = a != 0.0f ? u.x / a : 1.0f;
        M.Sz = b != 0.0f ? -(u.y / b) : 1.0f;
    } else if (d->uc_Mode == 1 && target) {
        const MATH_tdst_Vector& t = target->pst_Matrices[0].T;
        const MATH_tdst_Vector v{cam.T.x - t.x, cam.T.y - t.y, cam.T.z - t.z};
        const float v2 = v.x * v.x + v.y * v.y + v.z * v.z;
        // A camera exactly on the target gives no direction and would divide by zero below, so the
        // matrix stays as it was.
        if (v2 == 0.0f) return;
        // Mode 1 places the object on the circle where a sphere of radius f_Distance around the
        // target meets its outline as seen from the camera. With radius 3 and the camera 5 away, f
        // is 9/25 = 0.36, the centre lies 1.8 from the target and r is sqrt(9 - 3.24) = 2.4. A
        // camera inside the sphere would make the root negative, so it is held at 0.
        const float f = d->f_Distance * d->f_Distance / v2;
        M.T = {t.x + v.x * f, t.y + v.y * f, t.z + v.z * f};
        const float off2 = f * f * v2;
        const float r = std::sqrt(std::max(d->f_Distance * d->f_Distance - off2, 0.0f));
        TurnAway(&M, {-v.x, -v.y, -v.z}, cam);
        M.ul_Type |= MATH_Ci_TypeScale;
        M.Sy = 1.0f;
        // A mesh of radius 100 comes out with radius r.
        M.Sx = M.Sz = r / 100.0f;
    } else if (d->uc_Mode == 2 && target) {
        const MATH_tdst_Vector& t = target->pst_Matrices[0].T;
        // Mode 2 changes the rotation rows only: the second points from the target to the object,
        // while position and scale stay.
        TurnAway(&M, {M.T.x - t.x, M.T.y - t.y, M.T.z - t.z}, cam);
    }
}

// ------------------------------------------------------------------ draw-time vertex copy, 1 VertexWave, 12 Mirror

namespace {

constexpr uint32_t kCopiedVertices = 0x400;  // display flag: this draw's vertices are the scratch copy

// Geometry of another type gives null, on which the vertex modifiers below do nothing.
MeshRecord* AsMesh(void* geometry) {
    auto* go = static_cast<GraphicObject*>(geometry);
    return GOBJ_GetTypeNumber(go) == GOBJ_C_Type_Mesh ? reinterpret_cast<MeshRecord*>(go) : nullptr;
}

}  // namespace

MATH_tdst_Vector* MDF_CopyDrawnVertices(MeshRecord* mesh) {
    DisplayRecord* d = CurrentDisplay;
    if (!d || !d->pst_WorkBuffer || !mesh || !mesh->dst_Point || mesh->l_NbPoints <= 0) return nullptr;
    // A mesh beyond the work area is drawn from its own points, unchanged.
    if (mesh->l_NbPoints > static_cast<int32_t>(DSP_C_WorkVertices)) return nullptr;
    MATH_tdst_Vector* scratch = d->pst_WorkBuffer->ast_Points;
    // The first modifier of a draw copies the mesh's points; later ones find the flag set and go
    // on from the already changed copy. The flag must be clear again when another mesh's draw
    // begins, or that mesh would get the previous one's vertices.
    if (!(d->ul_DisplayFlags & kCopiedVertices)) {
        std::copy(mesh->dst_Point, mesh->dst_Point + mesh->l_NbPoints, scratch);
        d->ul_DisplayFlags |= kCopiedVertices;
    }
    d->pst_CurrentPoints = scratch;
    return scratch;
}

void MDF_VertexWave_Apply(MDF_tdst_Modifier* m, void* geometry) {
    auto* d = Data<MDF_tdst_VertexWave>(m);
    if (!d) return;
    constexpr float kTwoPi = 6.2831855f;
    // f_Speed is in radians per thirtieth of a second: 0.1 over a frame of 1/60 s adds 0.05. The
    // phase moves on before the mesh is looked at, so the wave keeps its time even when nothing
    // can be bent. The wrap takes off or adds one turn per call.
    d->f_Phase += d->f_Speed * 30.0f * TIM_gf_FrameTime;
    if (d->f_Phase > kTwoPi)
        d->f_Phase -= kTwoPi;
    else if (d->f_Phase < 0.0f)
        d->f_Phase += kTwoPi;
    MeshRecord* mesh = AsMesh(geometry);
    MATH_tdst_Vector* v = MDF_CopyDrawnVertices(mesh);
    if (!v) return;
    int32_t first = 0, end = mesh->l_NbPoints;
    if (d->l_ElementId != -1) {
        // An element's vertices run from its lowest point to the next element's.
        auto lowest = [mesh](int32_t e) {
            // Scans the element's triangles for their smallest vertex index. An element without
            // triangles answers with the point count, which makes its own range empty.
            const MeshElement& el = mesh->dst_Element[e];
            int32_t low = mesh->l_NbPoints;
            for (int32_t t = 0; el.dst_Triangle && t < el.l_NbTriangles; ++t)
                for (uint16_t i : el.dst_Triangle[t].auw_Index) low = std::min<int32_t>(low, i);
            return low;
        };
        for (int32_t e = 0; e < mesh->l_NbElements; ++e) {
            // The id is compared with the elements' material ids, and the first match wins.
            // Without a match the whole mesh waves.
            if (mesh->dst_Element[e].l_MaterialId != d->l_ElementId) continue;
            first = lowest(e);
            // If the elements start at points 0, 40 and 100, the second covers 40 to 99 and the
            // last runs to the end of the mesh. A next element that starts lower would give a
            // negative range, so the end is held at first.
            end = e + 1 < mesh->l_NbElements ? std::max(first, lowest(e + 1)) : mesh->l_NbPoints;
            break;
        }
    }
    // The lowest of the three axis bits wins. With none set the vertices stay as copied.
    int axis = d->ul_Flags & 1 ? 0 : d->ul_Flags & 2 ? 1 : d->ul_Flags & 4 ? 2 : -1;
    if (axis < 0) return;
    const uint32_t* colours = nullptr;
    // Entry 0 holds the number of colours and the colours follow it. A table too short for the
    // range is ignored, and all vertices then move by the full amplitude.
    if ((d->ul_Flags & 0x10) && mesh->dul_PointColors && mesh->dul_PointColors[0] >= static_cast<uint32_t>(end))
        colours = mesh->dul_PointColors + 1;
    const int b = axis == 0 ? 1 : 0, c = axis == 2 ? 1 : 2;
    const float f = d->f_Frequency, phase = d->f_Phase;
    for (int32_t i = first; i < end; ++i) {
        float* p = &v[i].x;
        float a = d->f_Amplitude;
        if (colours) {
            // The top byte of the colour weighs the movement: 128 gives half the amplitude and 255
            // just under all of it. Flag 0x20 turns this round, so 0 gives the full amplitude.
            const float w = static_cast<float>(colours[i] >> 24) / 256.0f;
            a *= d->ul_Flags & 0x20 ? 1.0f - w : w;
        }
        if (!(d->ul_Flags & 0x8)) {
            // Without flag 0x8 the points move across the axis, sine on one side and cosine on the
            // other, each circling at radius a. The angle depends on the place along the axis,
            // which gives a corkscrew shape.
            p[b] += a * MATH_fFastSin(f * p[axis] + phase);
            p[c] += a * MATH_fFastCos(f * p[axis] + phase);
        } else if (axis == 2 && !colours) {
            // A standing wave: the pattern over x and y stays in place while sin(phase) raises and
            // lowers it, up to four times the amplitude. The other form, below, travels with the
            // phase and reaches twice the amplitude.
            p[2] += (MATH_fFastSin(f * p[0]) + MATH_fFastSin(f * p[1])) * 2.0f * d->f_Amplitude * MATH_fFastSin(phase);
        } else {
            p[axis] += a * MATH_fFastSin(f * p[b] + phase) + a * MATH_fFastSin(f * p[c] + phase);
        }
    }
}

namespace {

// Axis 0 is the default and needs no flag; 0x2 wins over 0x4 when both are set.
int MirrorAxis(const MDF_tdst_Mirror* d) { return d->ul_Flags & 0x2 ? 1 : d->ul_Flags & 0x4 ? 2 : 0; }

}  // namespace

void MDF_Mirror_Apply(MDF_tdst_Modifier* m, void* geometry) {
    auto* d = Data<MDF_tdst_Mirror>(m);
    MeshRecord* mesh = AsMesh(geometry);
    MATH_tdst_Vector* v = d ? MDF_CopyDrawnVertices(mesh) : nullptr;
    if (!v) return;
    const int k = MirrorAxis(d);
    for (int32_t i = 0; i < mesh->l_NbPoints; ++i) {
        float& x = (&v[i].x)[k];
        // Reflects about the plane: with f_Plane 3, a coordinate of 5 becomes 1.
        x = d->f_Plane != 0.0f ? 2.0f * d->f_Plane - x : -x;
        // The points are a copy but the normals are the mesh's own, so MDF_Mirror_Unapply has to
        // flip them back or the next draw would start with them reversed.
        if (mesh->dst_PointNormal) (&mesh->dst_PointNormal[i].x)[k] *= -1.0f;
    }
}

void MDF_Mirror_Unapply(MDF_tdst_Modifier* m, void* geometry) {
    auto* d = Data<MDF_tdst_Mirror>(m);
    MeshRecord* mesh = AsMesh(geometry);
    // The size limit repeats the one in MDF_CopyDrawnVertices. For a larger mesh Apply stopped
    // before touching the normals, and a flip here would leave them reversed.
    if (!d || !mesh || !mesh->dst_PointNormal || !CurrentDisplay || mesh->l_NbPoints > static_cast<int32_t>(DSP_C_WorkVertices))
        return;
    const int k = MirrorAxis(d);
    for (int32_t i = 0; i < mesh->l_NbPoints; ++i) (&mesh->dst_PointNormal[i].x)[k] *= -1.0f;
}

// ------------------------------------------------------------------ 0 VertexBoneLink

void MDF_VertexBoneLink_Apply(MDF_tdst_Modifier* m, void* geometry) {
    auto* d = Data<MDF_tdst_VertexBoneLink>(m);
    MeshRecord* mesh = AsMesh(geometry);
    // Pins chosen vertices of the drawn mesh to vertices of another object, taking them through
    // world space. With the source at x 10 and the drawn object at x 4, neither turned or scaled,
    // a source vertex at x 1 is at 11 in the world and 7 in the drawn mesh.
    if (!d || !mesh || !mesh->dst_Point || !d->pst_Source || !d->pst_Source->pst_Matrices || !d->dst_Links) return;
    const GraphicObject* source_go = OBJ_GetVisualGraphicObject(d->pst_Source);
    uint32_t nb_source = 0;
    const MATH_tdst_Vector* source = MESH_GetPoints(source_go, &nb_source);
    const OBJ_tdst_GameObject* drawn = CurrentDisplay && CurrentDisplay->pst_CurrentGO ? CurrentDisplay->pst_CurrentGO : m->pst_GO;
    if (!source || !drawn || !drawn->pst_Matrices) return;
    MATH_tdst_Matrix inverse;
    MATH_InvertMatrix(&inverse, &drawn->pst_Matrices[0]);
    const MATH_tdst_Matrix& S = d->pst_Source->pst_Matrices[0];
    MATH_tdst_Vector* written = mesh->dst_Point;
    // If an earlier modifier has already copied the vertices, the draw uses the copy, so the links
    // must be written there. Otherwise they go into the mesh's own points, and a copy made later
    // picks them up.
    if (CurrentDisplay && (CurrentDisplay->ul_DisplayFlags & kCopiedVertices) && CurrentDisplay->pst_WorkBuffer &&
        mesh->l_NbPoints <= static_cast<int32_t>(DSP_C_WorkVertices))
        written = CurrentDisplay->pst_WorkBuffer->ast_Points;
    for (uint32_t i = 0; i < d->ul_Count; ++i) {
        MDF_tdst_VertexBoneLinkEntry& e = d->dst_Links[i];
        // A link naming a vertex either mesh lacks is skipped.
        if (e.ul_Target >= static_cast<uint32_t>(mesh->l_NbPoints) || e.ul_Source >= nb_source) continue;
        // Saved from the mesh even when the copy is written, so Unapply can restore without
        // knowing which of the two it was.
        e.st_Saved = mesh->dst_Point[e.ul_Target];
        MATH_tdst_Vector world;
        MATH_TransformVertex(&world, &S, &source[e.ul_Source]);
        MATH_TransformVertex(&written[e.ul_Target], &inverse, &world);
    }
}

void MDF_VertexBoneLink_Unapply(MDF_tdst_Modifier* m, void* geometry) {
    auto* d = Data<MDF_tdst_VertexBoneLink>(m);
    MeshRecord* mesh = AsMesh(geometry);
    if (!d || !mesh || !mesh->dst_Point || !d->pst_Source || !d->dst_Links) return;
    const GraphicObject* source_go = OBJ_GetVisualGraphicObject(d->pst_Source);
    uint32_t nb_source = 0;
    if (!MESH_GetPoints(source_go, &nb_source)) return;
    // The index tests match those in Apply, so a link skipped there is not restored from an
    // st_Saved it never filled.
    for (uint32_t i = 0; i < d->ul_Count; ++i) {
        const MDF_tdst_VertexBoneLinkEntry& e = d->dst_Links[i];
        if (e.ul_Target < static_cast<uint32_t>(mesh->l_NbPoints) && e.ul_Source < nb_source)
            mesh->dst_Point[e.ul_Target] = e.st_Saved;
    }
}

// Sets only the pointers named here and leaves the other fields as they are, so the table must
// have been prepared beforehand. The Fill functions at the end run last and would win over an
// entry set above them.
void MDF_FillDrawTypeEntries(MDF_tdst_ModifierDesc* t) {
    t[MDF_C_Type_VertexBoneLink].pfn_Apply = MDF_VertexBoneLink_Apply;
    t[MDF_C_Type_VertexBoneLink].pfn_Unapply = MDF_VertexBoneLink_Unapply;
    t[MDF_C_Type_VertexWave].pfn_Apply = MDF_VertexWave_Apply;
    t[MDF_C_Type_Mirror].pfn_Apply = MDF_Mirror_Apply;
    t[MDF_C_Type_Mirror].pfn_Unapply = MDF_Mirror_Unapply;
    t[MDF_C_Type_FaceCamera].pfn_Apply = MDF_FaceCamera_Apply;
    t[MDF_C_Type_CameraLock].pfn_Apply = MDF_CameraLock_Apply;
    t[MDF_C_Type_GlowHalo].pfn_Apply = MDF_GlowHalo_Apply;
    t[MDF_C_Type_GlowHalo].pfn_Unapply = MDF_GlowHalo_Unapply;
    t[MDF_C_Type_GlowHalo].pfn_MarkTextures = MDF_GlowHalo_MarkMaterials;
    t[MDF_C_Type_WaterRipples].pfn_Apply = MDF_WaterRipples_Apply;
    t[MDF_C_Type_WaterRipples].pfn_Destroy = MDF_WaterRipples_Destroy;
    t[MDF_C_Type_WaterDisturber].pfn_Apply = MDF_WaterDisturber_Apply;
    t[MDF_C_Type_WaterDisturber].pfn_Unapply = MDF_WaterDisturber_Unapply;
    MDF_FillPoseTypeEntries(t);
    MDF_FillTrailTypeEntries(t);
    MDF_FillPaletteFxTypeEntries(t);
    MDF_FillEmitterTypeEntries(t);
    MDF_FillSpriteTypeEntries(t);
}
