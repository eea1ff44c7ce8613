/*
 * Creates, copies, loads and frees the type data of the modifiers, and fills the descriptor table
 * through which these handlers are reached. A create handler builds the record from defaults or
 * from a source record, and must run before the load handler, which fills that record from a block
 * and returns the bytes consumed or -1. Records that hold arrays duplicate them when copied, so
 * that each can be destroyed on its own, with the skin points of the light shafts as the
 * exception. The vertex-physics mesh swap, the noise function and the bone-chain set-up used at
 * run time are here too.
 */
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Libraries/ENGine/Sources/Ruxa/cvoicemanager.h"
#include "Libraries/ENGine/Sources/Ruxa/ruxainterface.h"
#include "Extern/Ruxa/engine/common/src/sndldbin.h"
#include "Libraries/ENGine/Sources/COLlision/COLreport.h"
#include "Libraries/ENGine/Sources/COLlision/COLview.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFdraw.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFload.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFsoundevents.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFripple.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFshafts.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFwind.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXlist.h"
#include "Libraries/GraphicDK/Sources/TEXture/TEXstruct.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGdefs.h"
#include "Libraries/Sdk/Sources/MATHs/MATHcolor.h"
#include "Libraries/Sdk/Sources/MATHs/MATHfast.h"
#include "PCShell/PCtimer.h"
#include "Source/ShadowMgr/ShadowMgr.h"

using mdfload::Absent;
using mdfload::Data;
using mdfload::Done;
using mdfload::NewRecord;
using mdfload::Reader;

namespace {

MATH_tdst_Vector Vec(float x, float y, float z) {
    MATH_tdst_Vector v;
    v.x = x;
    v.y = y;
    v.z = z;
    return v;
}

// The hierarchy link of an object that names a current father, or null.
OBJ_tdst_HierarchyLink* FatherLink(OBJ_tdst_GameObject* o) {
    OBJ_tdst_HierarchyLink* l = o ? OBJ_pst_GetLink(o) : nullptr;
    return l && l->pst_Father ? l : nullptr;
}

// The face-camera type keeps its data pointer null, so its destroy has nothing to release.
void NoDestroy(MDF_tdst_Modifier*) {}

// ------------------------------------------------------------------ 2 and 5: the empty load
int32_t LoadEmpty(MDF_tdst_Modifier* m, const uint8_t* data, uint32_t size) {
    Reader r(data, size);
    // The face-camera create leaves the flags alone, so for that type the display pass is set
    // here.
    m->ul_Flags |= MDF_C_DisplayPass;
    r.Skip(4, Absent);
    return Done(r);
}

// ------------------------------------------------------------------ 0 VertexBoneLink
void VertexBoneLink_Create(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, void* source) {
    auto* d = NewRecord(m, source, MDF_tdst_VertexBoneLink{});
    // A copy owns its links.
    if (source) d->dst_Links = OBJ_Duplicate(d->dst_Links, d->ul_Count);
    // The count must drop to zero with a missing array, because loops over the links go by the
    // count alone.
    if (!d->dst_Links) d->ul_Count = 0;
}
void VertexBoneLink_Destroy(MDF_tdst_Modifier* m) {
    if (auto* d = Data<MDF_tdst_VertexBoneLink>(m)) OBJ_Free(d->dst_Links);
    MDF_FreeData(m);
}
// The block is one skipped word, the source object's key, the link count and then 8 bytes for each
// link. The count is checked against the block before anything is allocated, and a refused count
// leaves the old links in place.
int32_t VertexBoneLink_Load(MDF_tdst_Modifier* m, const uint8_t* data, uint32_t size) {
    Reader r(data, size);
    auto* d = Data<MDF_tdst_VertexBoneLink>(m);
    r.Skip(4, Absent);
    const uint32_t key = r.Long();
    const uint32_t n = r.Long();
    if (!r.CheckCount(n, 8, "vertex link count larger than its block")) return -1;
    // A key the archive lacks names nothing.
    if (key != BIG_C_InvalidKey && mdfload::KeyInArchive(key)) mdfload::RefObject(key, &d->pst_Source);
    OBJ_Free(d->dst_Links);
    d->dst_Links = OBJ_NewArray<MDF_tdst_VertexBoneLinkEntry>(n);
    d->ul_Count = n;
    for (uint32_t i = 0; i < n; ++i) {
        d->dst_Links[i].ul_Target = r.Long();
        d->dst_Links[i].ul_Source = r.Long();
    }
    return Done(r);
}

// ------------------------------------------------------------------ 1 VertexWave
void VertexWave_Create(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, void* source) {
    NewRecord(m, source, MDF_tdst_VertexWave{0, 0.0f, 1.0f, 1.0f, 0.1f, -1});
}
int32_t VertexWave_Load(MDF_tdst_Modifier* m, const uint8_t* data, uint32_t size) {
    Reader r(data, size);
    auto* d = Data<MDF_tdst_VertexWave>(m);
    const uint32_t size_word = r.Long();
    d->ul_Flags = r.Long();
    d->f_Phase = r.Float();
    d->f_Amplitude = r.Float();
    d->f_Frequency = r.Float();
    d->f_Speed = r.Float();
    d->l_ElementId = static_cast<int32_t>(r.Long());
    // The size word and the five fields before the id take 24 bytes, so a size word of 24 or less
    // marks a block without an id, and -1 replaces whatever was read in its place.
    if (size_word <= 24) d->l_ElementId = -1;
    return Done(r);
}

// ------------------------------------------------------------------ 2 VertexPhysics
// The split mesh indexes its vertices in 16 bits.
constexpr int32_t kVertexPhysicsMaxVertices = 65536;

// Prefers the object the display is drawing, and falls back on the modifier's owner. Apply and
// unapply both go through here, so the mesh is put back on the visual it was taken from as long as
// the current object is the same for both.
static OBJ_tdst_Visual* DrawnVisual(MDF_tdst_Modifier* m) {
    OBJ_tdst_GameObject* o = CurrentDisplay && CurrentDisplay->pst_CurrentGO ? CurrentDisplay->pst_CurrentGO : m->pst_GO;
    return OBJ_pst_GetVisual(o);
}

// Puts every split vertex at its corner in the owner mesh; a corner the owner
// lacks is put at the origin.
static void PlaceSplitVertices(MDF_tdst_VertexPhysics* d, const MeshRecord* owner) {
    MeshRecord* split = d->pst_SplitMesh;
    int32_t k = 0;
    // The owner mesh may have been replaced by an apply since the split mesh was built, so
    // elements and triangles are both limited to the smaller of the two counts.
    const int32_t elements = std::min(owner->l_NbElements, split->l_NbElements);
    for (int32_t e = 0; e < elements; ++e) {
        const MeshElement& from = owner->dst_Element[e];
        // Creation gives such an element no triangles in the split mesh, so skipping it keeps k in
        // step with the split vertices.
        if (!from.dst_Triangle) continue;
        const int32_t n = std::min(from.l_NbTriangles, split->dst_Element[e].l_NbTriangles);
        for (int32_t t = 0; t < n && k + 3 <= split->l_NbPoints; ++t) {
            for (int c = 0; c < 3; ++c, ++k) {
                const uint16_t i = from.dst_Triangle[t].auw_Index[c];
                split->dst_Point[k] = i < owner->l_NbPoints ? owner->dst_Point[i] : MATH_tdst_Vector{};
            }
        }
    }
}

}  // namespace

// Builds a private mesh in which each triangle has three vertices of its own, so that the
// triangles can fly apart. The source record is not used: a copy splits its own owner's mesh.
// Without a mesh, or with one too big, the data stays null and the other handlers of this type do
// nothing.
void MDF_VertexPhysics_Create(OBJ_tdst_GameObject* owner, MDF_tdst_Modifier* m, void*) {
    m->ul_Flags |= MDF_C_DisplayPass;
    m->p_Data = nullptr;
    GraphicObject* go = owner ? OBJ_GetVisualGraphicObject(owner) : nullptr;
    if (GOBJ_GetTypeNumber(go) != GOBJ_C_Type_Mesh) return;
    auto* mesh = reinterpret_cast<MeshRecord*>(go);
    // Summed in 64 bits so that the product with 3 cannot overflow. The limit lets 21845 triangles
    // through, which need 65535 vertices, but not 21846, which need 65538.
    int64_t triangles = 0;
    for (int32_t e = 0; e < mesh->l_NbElements; ++e) {
        const MeshElement& el = mesh->dst_Element[e];
        if (el.dst_Triangle && el.l_NbTriangles > 0) triangles += el.l_NbTriangles;
    }
    // A mesh too big for 16-bit indexes once split is left whole.
    if (3 * triangles > kVertexPhysicsMaxVertices) return;
    auto* d = OBJ_New<MDF_tdst_VertexPhysics>();
    d->l_NbTriangles = static_cast<int32_t>(triangles);
    d->l_NbVertices = 3 * d->l_NbTriangles;
    d->l_NbElements = std::max(mesh->l_NbElements, 0);
    d->f_Time = 0.0f;
    d->f_Speed = 1.0f;
    d->f_Fall = -0.5f;
    d->pst_OwnerMesh = go;
    MeshRecord* split = MESH_Create(d->l_NbVertices, 0, d->l_NbElements, 0);
    // The texture coordinates are shared with the owner mesh, not copied. That works because only
    // the point indexes of the copied triangles are rewritten; the destroy must detach this
    // pointer before it releases the split mesh.
    split->l_NbUVs = mesh->l_NbUVs;
    split->dst_UV = mesh->dst_UV;
    d->pst_SplitMesh = split;
    int32_t k = 0;
    for (int32_t e = 0; e < d->l_NbElements; ++e) {
        const MeshElement& from = mesh->dst_Element[e];
        MeshElement& to = split->dst_Element[e];
        to.l_NbTriangles = from.dst_Triangle ? std::max(from.l_NbTriangles, 0) : 0;
        to.l_MaterialId = from.l_MaterialId;
        MESH_InitElements(&to);
        for (int32_t t = 0; t < to.l_NbTriangles; ++t) {
            MeshTriangle& tri = to.dst_Triangle[t];
            tri = from.dst_Triangle[t];
            // The direction of flight is not the face normal but the way from the mesh's origin to
            // the triangle's centre. Corners (0,0,0), (3,0,0) and (0,4,0) sum to (3,4,0), which
            // has length 5 and gives (0.6, 0.8, 0).
            MATH_tdst_Vector sum{};
            for (int c = 0; c < 3; ++c) {
                const uint16_t i = tri.auw_Index[c];
                const MATH_tdst_Vector p = i < mesh->l_NbPoints ? mesh->dst_Point[i] : MATH_tdst_Vector{};
                split->dst_Point[k + c] = p;
                sum.x += p.x;
                sum.y += p.y;
                sum.z += p.z;
            }
            const float length = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
            const MATH_tdst_Vector n =
                length > 0.0f ? MATH_tdst_Vector{sum.x / length, sum.y / length, sum.z / length} : MATH_tdst_Vector{};
            // The three corners get the same direction, so a triangle keeps its shape as it moves.
            // The narrowing to 16 bits is exact because of the vertex limit above.
            for (int c = 0; c < 3; ++c) {
                split->dst_PointNormal[k + c] = n;
                tri.auw_Index[c] = static_cast<uint16_t>(k + c);
            }
            k += 3;
        }
    }
    m->p_Data = d;
}

// Puts the split mesh in the visual for the draw and moves its vertices on by one frame. The
// points are changed in place, so each apply adds to the ones before it.
void MDF_VertexPhysics_Apply(MDF_tdst_Modifier* m, void*) {
    auto* d = Data<MDF_tdst_VertexPhysics>(m);
    OBJ_tdst_Visual* v = d ? DrawnVisual(m) : nullptr;
    if (!v) return;
    GraphicObject* split = &d->pst_SplitMesh->st_Header;
    // An apply without its unapply must not take the split mesh for the owner's.
    if (v->pst_GO != split) d->pst_OwnerMesh = v->pst_GO;
    v->pst_GO = split;
    // The fall uses the difference of the squared times, so the steps add up to f_Fall times the
    // square of the total time whatever the frame rate. From 1 s to 1.5 s with -0.5 the step is
    // -0.5 * (2.25 - 1) = -0.625, before the speed factor.
    const float t = d->f_Time, t2 = t + TIM_gf_FrameTime;
    const float dt = t2 - t, fall = d->f_Fall * (t2 * t2 - t * t);
    MeshRecord* s = d->pst_SplitMesh;
    for (int32_t i = 0; i < s->l_NbPoints; ++i) {
        const MATH_tdst_Vector& n = s->dst_PointNormal[i];
        MATH_tdst_Vector& p = s->dst_Point[i];
        p.x += d->f_Speed * dt * n.x;
        p.y += d->f_Speed * dt * n.y;
        p.z += d->f_Speed * (dt * n.z + fall);
    }
    d->f_Time = t2;
}

void MDF_VertexPhysics_Unapply(MDF_tdst_Modifier* m, void*) {
    auto* d = Data<MDF_tdst_VertexPhysics>(m);
    OBJ_tdst_Visual* v = d ? DrawnVisual(m) : nullptr;
    // Restores the owner's mesh only while the split one is still in place; a graphic object set
    // in between is kept.
    if (v && v->pst_GO == &d->pst_SplitMesh->st_Header) v->pst_GO = d->pst_OwnerMesh;
}

// The time and the vertices must go back together: the apply adds increments, so clearing the time
// alone would restart the fall from the scattered positions.
void MDF_VertexPhysics_Reinit(MDF_tdst_Modifier* m) {
    auto* d = Data<MDF_tdst_VertexPhysics>(m);
    if (!d) return;
    d->f_Time = 0.0f;
    if (GOBJ_GetTypeNumber(d->pst_OwnerMesh) == GOBJ_C_Type_Mesh)
        PlaceSplitVertices(d, reinterpret_cast<const MeshRecord*>(d->pst_OwnerMesh));
}

void MDF_VertexPhysics_Destroy(MDF_tdst_Modifier* m) {
    auto* d = Data<MDF_tdst_VertexPhysics>(m);
    if (!d) return;
    if (MeshRecord* split = d->pst_SplitMesh) {
        // The texture coordinates are the owner mesh's.
        split->l_NbUVs = 0;
        split->dst_UV = nullptr;
        MESH_Release(&split->st_Header);
    }
    OBJ_Free(d);
    m->p_Data = nullptr;
}

namespace {

// ------------------------------------------------------------------ 3 TwoBoneIK
void TwoBoneIK_Create(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, void* source) {
    MDF_tdst_TwoBoneIK def{};
    def.f_Length1 = def.f_Length2 = 5.0f;
    NewRecord(m, source, def);
    m->ul_Flags |= MDF_C_DisplayPass;
}
// The three reference words come before the flags that say how to read them, so they are kept in
// locals until the flags are known. Bit 0x10 makes them plain indexes; without it they are object
// keys and are queued for loading.
int32_t TwoBoneIK_Load(MDF_tdst_Modifier* m, const uint8_t* data, uint32_t size) {
    Reader r(data, size);
    auto* d = Data<MDF_tdst_TwoBoneIK>(m);
    m->ul_Flags |= MDF_C_DisplayPass;
    r.Skip(4);
    const uint32_t root = r.Long(), end = r.Long();
    d->f_Length1 = r.Float();
    d->f_Length2 = r.Float();
    const uint32_t third = r.Long();
    d->ul_Flags = r.Long() & ~0x40u;
    // Tested before the references are queued, so that a block that ran short queues no load into
    // this record's fields.
    if (r.Failed()) return -1;
    if (d->ul_Flags & 0x10) {
        d->st_Root.ul_Index = root;
        d->st_End.ul_Index = end;
        d->st_Third.ul_Index = third;
    } else {
        mdfload::RefObject(root, &d->st_Root.pst_Object);
        mdfload::RefObject(end, &d->st_End.pst_Object);
        mdfload::RefObject(third, &d->st_Third.pst_Object);
    }
    return Done(r);
}

// ------------------------------------------------------------------ 25 TwoBoneIKLimited
void TwoBoneIKLimited_Create(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, void* source) {
    MDF_tdst_TwoBoneIKLimited def{};
    def.f_Limit = 1.0f;
    // The poses start with identity values but with the bits of the 3x3 type mask cleared. The
    // load does not touch them.
    for (MATH_tdst_Matrix* p : {&def.st_RootPose, &def.st_MiddlePose, &def.st_EndPose}) {
        MATH_SetIdentityMatrix(p);
        p->ul_Type &= ~MATH_Ci_Type33Mask;
    }
    NewRecord(m, source, def);
    m->ul_Flags |= MDF_C_DisplayPass;
}
int32_t TwoBoneIKLimited_Load(MDF_tdst_Modifier* m, const uint8_t* data, uint32_t size) {
    Reader r(data, size);
    auto* d = Data<MDF_tdst_TwoBoneIKLimited>(m);
    m->ul_Flags |= MDF_C_DisplayPass;
    r.Skip(8);
    d->ul_Word = r.Long();
    d->f_Limit = r.Float();
    return Done(r);
}

// ------------------------------------------------------------------ 5 FaceCamera
void FaceCamera_Create(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, void*) { m->p_Data = nullptr; }

// ------------------------------------------------------------------ 6 Shadow
void Shadow_Create(OBJ_tdst_GameObject* owner, MDF_tdst_Modifier* m, void* source) {
    MDF_tdst_Shadow def{};
    def.ul_Flags = 0x45184;
    def.ul_TextureKey = BIG_C_InvalidKey;
    def.f_Param1 = def.f_Param2 = 1.0f;
    def.l_Texture = -1;
    def.f_Param3 = 2.0f;
    def.f_Param7 = 1.0f;
    MDF_tdst_Shadow* d = NewRecord(m, source, def);
    // The flat copy shares the source's texture index, and each record releases one reference when
    // destroyed, so the copy takes its own.
    if (source && d->l_Texture != -1) TEX_AddRef(d->l_Texture);
    // Both fields are set after the record is copied: a copy would otherwise keep the source's
    // owner and its place in the list. New records go to the head of the list.
    d->pst_Owner = owner;
    d->pst_Next = MDF_gpst_ShadowList;
    MDF_gpst_ShadowList = d;
    ShadowMgr_CreateShadow(owner, d);
}
void Shadow_Destroy(MDF_tdst_Modifier* m) {
    auto* d = Data<MDF_tdst_Shadow>(m);
    if (!d) return;
    if (d->l_Texture != -1) TEX_Release(d->l_Texture);
    // Walking the address of each next pointer lets the head and the inner records be unlinked in
    // the same way. The record must leave the list before it is freed, and its owner is still
    // needed for the shadow manager below.
    for (MDF_tdst_Shadow** p = &MDF_gpst_ShadowList; *p; p = &(*p)->pst_Next) {
        if (*p == d) {
            *p = d->pst_Next;
            break;
        }
    }
    ShadowMgr_DestroyShadow(d->pst_Owner);
    MDF_FreeData(m);
}
int32_t Shadow_Load(MDF_tdst_Modifier* m, const uint8_t* data, uint32_t size) {
    Reader r(data, size);
    auto* d = Data<MDF_tdst_Shadow>(m);
    // The block is read into a copy and stored only at the end, so a block that runs short leaves
    // the record and its texture reference as they were.
    MDF_tdst_Shadow s = *d;
    r.Skip(4, Absent);
    s.ul_Flags = r.Long() & ~0x40u;
    s.ul_TextureKey = r.Long();
    s.f_Param1 = r.Float();
    s.f_Param2 = r.Float();
    r.Skip(4);
    r.Skip(8, Absent);
    s.f_Param3 = r.Float();
    s.ul_Param4 = r.Long();
    s.ul_Param5 = r.Long();
    r.Vector(&s.st_Param6);
    s.f_Param7 = r.Float();
    s.f_Param8 = r.Float();
    s.uc_Param9 = r.Char();
    r.Skip(3, Absent);
    if (r.Failed()) return -1;
    if (d->l_Texture != -1) TEX_Release(d->l_Texture);
    s.l_Texture = -1;
    // A key of 0 or -1 leaves the index at -1, which the destroy takes as no reference to release.
    // Otherwise a texture already in the list is reused, and a new entry is added only when the
    // key is not found.
    if (s.ul_TextureKey != 0 && s.ul_TextureKey != BIG_C_InvalidKey) {
        const TextureListEntry* e = TEX_FindByKey(s.ul_TextureKey);
        s.l_Texture = e ? e->w_Index : TEX_AddTexture(s.ul_TextureKey, 0, 0);
        TEX_AddRef(s.l_Texture);
    }
    *d = s;  // next and owner are the record's own
    return Done(r);
}

// ------------------------------------------------------------------ 7 CameraLock
void CameraLock_Create(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, void* source) {
    NewRecord(m, source, MDF_tdst_CameraLock{2, -1, nullptr, 5.0f, 5.0f, 5.0f});
    m->ul_Flags |= MDF_C_DisplayPass;
}
int32_t CameraLock_Load(MDF_tdst_Modifier* m, const uint8_t* data, uint32_t size) {
    Reader r(data, size);
    auto* d = Data<MDF_tdst_CameraLock>(m);
    m->ul_Flags |= MDF_C_DisplayPass;
    // The size word selects the layout: 28 has a group index before the target key, and 4 lacks
    // the two last values, which then become 1000.
    const uint32_t size_word = r.Long();
    d->uc_Mode = static_cast<uint8_t>(r.Long());
    d->f_Distance = r.Float();
    d->l_GroupIndex = -1;
    if (size_word == 28) d->l_GroupIndex = static_cast<int32_t>(r.Long());
    const uint32_t target = r.Long();
    if (size_word == 4) {
        d->f_Value2 = d->f_Value3 = 1000.0f;
    } else {
        d->f_Value2 = r.Float();
        d->f_Value3 = r.Float();
    }
    if (r.Failed()) return -1;
    d->pst_Target = nullptr;
    // With a group index the target's key is read, to keep the cursor in place, but not queued,
    // and the target stays null.
    if (d->l_GroupIndex == -1) mdfload::RefObject(target, &d->pst_Target);
    return Done(r);
}

// ------------------------------------------------------------------ 8 SoundGen
constexpr uint32_t kSoundGenVersion = 266;
void SoundGen_Create(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, void*) {
    m->p_Data = nullptr;
    m->ul_Flags |= MDF_C_WorldPass;
}
// This type has no record, so its whole state is in the flags; they are assigned, not combined,
// which drops the other bits.
void SoundGen_Destroy(MDF_tdst_Modifier* m) { m->ul_Flags = MDF_C_Inactive; }
void SoundGen_Reinit(MDF_tdst_Modifier* m) { m->ul_Flags = MDF_C_WorldPass; }
int32_t SoundGen_Load(MDF_tdst_Modifier* m, const uint8_t* data, uint32_t size) {
    Reader r(data, size);
    const uint32_t version = r.Long();
    if (r.Failed()) return -1;
    if (version != kSoundGenVersion) {
        BIG_Fail("MDFmodifier_GEN", __LINE__, "version == 266", "Sound modifier inconsistency detected in your BigFile");
    }
    // None of the block is kept, but the cursor must cross it so that the returned size is right.
    // With the version word a full block is 192 bytes; a speed-mode one leaves out the pieces
    // marked Absent, 84 bytes in all, and takes 108.
    r.Skip(6 * 4);
    r.Skip(4, Absent);
    r.Skip(4 * 4);
    r.Skip(4, Absent);
    r.Skip(4, Absent);
    r.Skip(2 * 4);
    r.Skip(4, Absent);
    r.Skip(4, Absent);
    r.Skip(14 * 4);
    r.Skip(64, Absent);
    m->ul_Flags = MDF_C_WorldPass;
    return Done(r);
}

// ------------------------------------------------------------------ 12 Mirror
void Mirror_Create(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, void* source) {
    NewRecord(m, source, MDF_tdst_Mirror{1, 0.0f});
}
int32_t Mirror_Load(MDF_tdst_Modifier* m, const uint8_t* data, uint32_t size) {
    Reader r(data, size);
    auto* d = Data<MDF_tdst_Mirror>(m);
    r.Skip(4, Absent);
    d->ul_Flags = r.Long();
    d->f_Plane = r.Float();
    return Done(r);
}

// ------------------------------------------------------------------ 13 LazyOrientation
void LazyOrientation_Attach(MDF_tdst_Modifier* m) {
    // Records the father and, as the rest direction, the K row of the local matrix as it stands at
    // this moment. Without a father the rest direction is left as it was and the null father keeps
    // the apply from running.
    auto* d = Data<MDF_tdst_LazyOrientation>(m);
    d->pst_Father = nullptr;
    if (OBJ_tdst_HierarchyLink* l = FatherLink(m->pst_GO)) {
        d->pst_Father = l->pst_Father;
        const MATH_tdst_Matrix& lm = l->st_LocalMatrix;
        d->st_RestForward = Vec(lm.Kx, lm.Ky, lm.Kz);
    }
}
void LazyOrientation_Create(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, void* source) {
    NewRecord(m, source, MDF_tdst_LazyOrientation{});
    // A fresh record takes its rest direction now, while a copy keeps the source's. The father is
    // cleared again just below in both cases.
    if (!source) LazyOrientation_Attach(m);
    Data<MDF_tdst_LazyOrientation>(m)->pst_Father = nullptr;  // waits for a reinit
    m->ul_Flags |= MDF_C_DisplayPass;
}
int32_t LazyOrientation_Load(MDF_tdst_Modifier* m, const uint8_t* data, uint32_t size) {
    Reader r(data, size);
    auto* d = Data<MDF_tdst_LazyOrientation>(m);
    r.Skip(4, Absent);
    d->ul_Spare1 = r.Long();
    r.Vector(&d->st_Rates);
    d->ul_Spare2 = r.Long();
    return Done(r);
}

// ------------------------------------------------------------------ 14 BoneChainLag
void BoneChainLag_Create(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, void* source) {
    NewRecord(m, source, MDF_tdst_BoneChainLag{});
    if (!source) MDF_BoneChainLag_Resolve(m);
    m->ul_Flags |= MDF_C_DisplayPass;
}
int32_t BoneChainLag_Load(MDF_tdst_Modifier* m, const uint8_t* data, uint32_t size) {
    Reader r(data, size);
    auto* d = Data<MDF_tdst_BoneChainLag>(m);
    r.Skip(4, Absent);
    const uint32_t n = r.Long();
    // The bone table holds 20.
    d->l_Count = static_cast<int32_t>(std::min<uint32_t>(n, MDF_C_BoneChainLagMax));
    d->f_TurnRate = r.Float();
    d->f_StretchRate = r.Float();
    d->f_TurnStep = r.Float();
    // The whole index table is read whatever the count, so the bytes consumed do not depend on it.
    // The indexes become bones only when the chain is resolved by a reinit.
    for (uint32_t& index : d->aul_Indices) index = r.Long();
    return Done(r);
}

// ------------------------------------------------------------------ 15 SoundEvents
uint32_t StoredEvent(uint32_t id) {
    // With sound off the id is kept but its top four bits are set, so 0x12 becomes 0xF0000012.
    // With sound on, editor ids pass unchanged; otherwise the id becomes an event handle, or 0 for
    // the invalid key.
    if (!RUXA_IsSoundOn()) return id | 0xF0000000u;
    if (RUXA_gb_UseEditorIds) return id;
    return id == BIG_C_InvalidKey ? 0 : SND_fn_hGetSoundEventHandleFromEditorId(id);
}

void FreeZoneData(MDF_tdst_SoundZone* z) {
    OBJ_Free(z->pf_Data);
    z->pf_Data = nullptr;
}

// The number of floats follows from the shape byte alone, for reading and for copying, so the
// shape and the data of a zone must be changed together.
uint32_t ZoneFloats(uint8_t shape) { return shape == 1 ? 6 : shape == 2 ? 4 : 0; }

// Shape byte and its data; the data of an unknown shape is empty.
void ReadZone(Reader& r, MDF_tdst_SoundZone* z) {
    z->uc_Shape = r.Char();
    const uint32_t n = ZoneFloats(z->uc_Shape);
    z->pf_Data = nullptr;
    // A shape without data, or data that would run past the block, leaves the pointer null.
    if (!n || !r.CheckCount(n, 4, "sound zone past its block")) return;
    z->pf_Data = OBJ_NewArray<float>(n);
    for (uint32_t i = 0; i < n; ++i) z->pf_Data[i] = r.Float();
}

// Empties the record so that it can be loaded again or freed. The exit zone either points at the
// enter zone inside the record or is an allocation of its own, and only the second kind may be
// freed.
void SoundEvents_Free(MDF_tdst_SoundEvents* d) {
    OBJ_Free(d->pul_EnterFamilies);
    OBJ_Free(d->pul_EnterEvents);
    OBJ_Free(d->pul_ExitFamilies);
    OBJ_Free(d->pul_ExitEvents);
    FreeZoneData(&d->st_EnterZone);
    if (d->pst_ExitZone && d->pst_ExitZone != &d->st_EnterZone) {
        FreeZoneData(d->pst_ExitZone);
        OBJ_Free(d->pst_ExitZone);
    }
    *d = {};
    // Clearing the record also nulls this pointer, which elsewhere is kept on a valid zone, so it
    // goes back to the enter zone.
    d->pst_ExitZone = &d->st_EnterZone;
}

// Copies field by field: in a flat copy an exit zone shared with the enter zone would point into
// the source record, not into the new one.
void SoundEvents_Create(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, void* source) {
    auto* d = OBJ_New<MDF_tdst_SoundEvents>();
    d->pst_ExitZone = &d->st_EnterZone;
    m->p_Data = d;
    m->ul_Flags |= MDF_C_WorldPass;
    if (!source) return;
    const auto* s = static_cast<const MDF_tdst_SoundEvents*>(source);
    d->ul_Flags = s->ul_Flags;
    d->ul_EnterCount = s->ul_EnterCount;
    d->pul_EnterFamilies = OBJ_Duplicate(s->pul_EnterFamilies, s->ul_EnterCount);
    d->pul_EnterEvents = OBJ_Duplicate(s->pul_EnterEvents, s->ul_EnterCount);
    d->ul_ExitCount = s->ul_ExitCount;
    d->pul_ExitFamilies = OBJ_Duplicate(s->pul_ExitFamilies, s->ul_ExitCount);
    d->pul_ExitEvents = OBJ_Duplicate(s->pul_ExitEvents, s->ul_ExitCount);
    d->st_EnterZone.uc_Shape = s->st_EnterZone.uc_Shape;
    d->st_EnterZone.pf_Data = OBJ_Duplicate(s->st_EnterZone.pf_Data, ZoneFloats(s->st_EnterZone.uc_Shape));
    // When the source shares one zone for both, the copy does too, through the pointer set at the
    // top to its own enter zone.
    if (s->pst_ExitZone && s->pst_ExitZone != &s->st_EnterZone) {
        d->pst_ExitZone = OBJ_New<MDF_tdst_SoundZone>();
        d->pst_ExitZone->uc_Shape = s->pst_ExitZone->uc_Shape;
        d->pst_ExitZone->pf_Data = OBJ_Duplicate(s->pst_ExitZone->pf_Data, ZoneFloats(s->pst_ExitZone->uc_Shape));
    }
}
void SoundEvents_Destroy(MDF_tdst_Modifier* m) {
    if (auto* d = Data<MDF_tdst_SoundEvents>(m)) SoundEvents_Free(d);
    MDF_FreeData(m);
    m->ul_Flags = MDF_C_Inactive;
}
void SoundEvents_Reinit(MDF_tdst_Modifier* m) {
    m->ul_Flags = MDF_C_WorldPass;
    // Clears bits 0x61 of the record's own flags and leaves the others; the events and zones stay
    // as loaded.
    if (auto* d = Data<MDF_tdst_SoundEvents>(m)) d->ul_Flags &= ~0x61u;
}

// One event list: entries of 8 bytes (id, family) or, in version 1, of 4
// (id alone, family 2).
bool ReadEventList(Reader& r, uint32_t version, uint32_t* count, uint32_t** families, uint32_t** events) {
    // The outputs are assigned only after the count has passed, so a refused list leaves the
    // caller's count and pointers alone. In each entry the event id comes before its family.
    const uint32_t n = r.Long();
    if (!r.CheckCount(n, version == 1 ? 4 : 8, "sound event count larger than its block")) return false;
    *count = n;
    *families = OBJ_NewArray<uint32_t>(n);
    *events = OBJ_NewArray<uint32_t>(n);
    for (uint32_t i = 0; i < n; ++i) {
        (*events)[i] = StoredEvent(r.Long());
        (*families)[i] = version == 1 ? 2 : r.Long();
    }
    return true;
}

int32_t SoundEvents_Load(MDF_tdst_Modifier* m, const uint8_t* data, uint32_t size) {
    Reader r(data, size);
    auto* d = Data<MDF_tdst_SoundEvents>(m);
    const uint32_t block = r.Long();
    const uint32_t version = r.Long();
    if (r.Failed()) return -1;
    if (version < 1 || version > 3) {
        // An unknown version is skipped whole; it must fit.
        if (block > r.Remaining()) return -1;
        r.Skip(block);
        return Done(r);
    }
    // The old content is freed only once the version is known to be readable. From here on each
    // array belongs to the record as soon as it is read, so a later failure leaves it for the
    // destroy to free.
    SoundEvents_Free(d);
    d->ul_Flags = r.Long();
    if (!ReadEventList(r, version, &d->ul_EnterCount, &d->pul_EnterFamilies, &d->pul_EnterEvents)) return -1;
    if (!ReadEventList(r, version, &d->ul_ExitCount, &d->pul_ExitFamilies, &d->pul_ExitEvents)) return -1;
    if (version == 2) r.Skip(16);
    if (version == 1) r.Skip(8);
    ReadZone(r, &d->st_EnterZone);
    // Versions 1 and 2 store an exit zone in every case. Version 3 stores one only when there are
    // exit events and flag 0x10 is clear; otherwise the exit uses the enter zone.
    const bool exit_zone = version < 3 || (d->ul_ExitCount != 0 && !(d->ul_Flags & 0x10));
    if (exit_zone && !r.Failed()) {
        auto* z = OBJ_New<MDF_tdst_SoundZone>();
        ReadZone(r, z);
        // An older block without exit events still holds the zone, so it has been read to move the
        // cursor past it and is then dropped.
        if (version < 3 && d->ul_ExitCount == 0) {
            FreeZoneData(z);
            OBJ_Free(z);
        } else {
            d->pst_ExitZone = z;
        }
    }
    return Done(r);
}

// ------------------------------------------------------------------ 16 ParamBlock16
constexpr uint32_t kParamBlockVersion = 256;
// State and the eight parameters, in record order after the version.
constexpr uint32_t kParamBlockWords = 9;

int32_t ParamBlock16_Load(MDF_tdst_Modifier* m, const uint8_t* data, uint32_t size) {
    Reader r(data, size);
    auto* d = Data<MDF_tdst_ParamBlock16>(m);
    const uint32_t version = r.Long();
    if (r.Failed()) return -1;
    d->ul_Version = version;
    if (version == kParamBlockVersion) {
        // Fills nine consecutive members, 36 bytes, in one read that starts at the state. The
        // members must stay in this order with no gap between them.
        r.Bytes(&d->ul_State, kParamBlockWords * 4);
        r.Skip(256, Absent);
    }
    return Done(r);
}
void ParamBlock16_Create(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, void* source) {
    MDF_tdst_ParamBlock16 def{};
    def.ul_Version = kParamBlockVersion;
    def.ul_Param1 = 1;
    def.f_Param2 = 10.0f;
    def.f_Param3 = 0.5f;
    def.ul_Param5 = 300;
    def.ul_Param6 = 50;
    def.f_Param7 = 0.5f;
    // Null is passed instead of the source so that the defaults stand first. A source of another
    // version then hands over its version only and the defaults remain.
    MDF_tdst_ParamBlock16* d = NewRecord(m, nullptr, def);
    if (source) {
        // The source record read as a block: its version, and its state and
        // parameters when that version is 256.
        const auto* s = static_cast<const MDF_tdst_ParamBlock16*>(source);
        d->ul_Version = s->ul_Version;
        if (s->ul_Version == kParamBlockVersion) std::memcpy(&d->ul_State, &s->ul_State, kParamBlockWords * 4);
        // The state is not inherited: a copy starts at 0, as it does after a reinit.
        d->ul_State = 0;
    }
    m->ul_Flags |= MDF_C_WorldPass;
}
void ParamBlock16_Reinit(MDF_tdst_Modifier* m) {
    m->ul_Flags = MDF_C_WorldPass;
    Data<MDF_tdst_ParamBlock16>(m)->ul_State = 0;
}
void ParamBlock16_Destroy(MDF_tdst_Modifier* m) {
    MDF_FreeData(m);
    m->ul_Flags = MDF_C_Inactive;
}

// ------------------------------------------------------------------ 19 InertialFollow
void InertialFollow_Create(OBJ_tdst_GameObject* owner, MDF_tdst_Modifier* m, void* source) {
    MDF_tdst_InertialFollow def{};
    def.f_Stiffness = 10.0f;
    def.f_Damping = 0.1f;
    def.f_WindFactor = 5.0f;
    def.st_BoxMin = Vec(-2.0f, 0, 0);
    def.st_BoxMax = Vec(2.0f, 2.0f, 2.0f);
    def.st_Gravity = Vec(0, 0, -10.0f);
    // The rest offset of a fresh record is the child's present position in its father's space. A
    // source record replaces this default together with the others.
    if (OBJ_tdst_HierarchyLink* l = FatherLink(owner)) def.st_RestOffset = l->st_LocalMatrix.T;
    NewRecord(m, source, def);
    m->ul_Flags |= MDF_C_DisplayPass;
}
int32_t InertialFollow_Load(MDF_tdst_Modifier* m, const uint8_t* data, uint32_t size) {
    Reader r(data, size);
    auto* d = Data<MDF_tdst_InertialFollow>(m);
    r.Skip(4, Absent);
    const uint32_t version = r.Long();
    // Version 0 has no fields and keeps what the create set. Only version 2 carries the wind
    // factor, so the other versions keep the one already in the record, 5 for a fresh one.
    if (version != 0) {
        d->f_Stiffness = r.Float();
        d->f_Damping = r.Float();
        r.Vector(&d->st_BoxMin);
        r.Vector(&d->st_BoxMax);
        r.Vector(&d->st_Gravity);
        if (version == 2) d->f_WindFactor = r.Float();
    }
    return Done(r);
}

// ------------------------------------------------------------------ 26 NoiseWobble
void NoiseWobble_Create(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, void* source) {
    MDF_tdst_NoiseWobble def{};
    def.st_Min = def.st_Max = Vec(1, 1, 1);
    NewRecord(m, source, def);
    // Assigned and not combined, so flag bits set earlier are dropped; the load does the same.
    m->ul_Flags = MDF_C_DisplayPass;
}
int32_t NoiseWobble_Load(MDF_tdst_Modifier* m, const uint8_t* data, uint32_t size) {
    Reader r(data, size);
    auto* d = Data<MDF_tdst_NoiseWobble>(m);
    r.Skip(4);
    r.Vector(&d->st_Min);
    r.Vector(&d->st_Max);
    r.Vector(&d->st_Speed);
    m->ul_Flags = MDF_C_DisplayPass;
    return Done(r);
}

// ------------------------------------------------------------------ 30 ParticleEmitter
void ParticleEmitter_Create(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, void* source) {
    NewRecord(m, source, MDF_tdst_ParticleEmitter{});
}
int32_t ParticleEmitter_Load(MDF_tdst_Modifier* m, const uint8_t* data, uint32_t size) {
    Reader r(data, size);
    auto* d = Data<MDF_tdst_ParticleEmitter>(m);
    r.Skip(4);
    d->ul_Spare = r.Long();
    d->ul_Flags = r.Long();
    const uint32_t key = r.Long();
    if (r.Failed()) return -1;
    mdfload::RefObject(key, &d->pst_Object);
    return Done(r);
}

// ------------------------------------------------------------------ 32 GlowHalo
void GlowHalo_Create(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, void* source) {
    MDF_tdst_GlowHalo def{};
    def.f_Value = 0.3f;
    def.f_Size = 4.0f;
    def.f_MinIntensity = def.f_MaxIntensity = 255.0f;
    def.f_Push = 1.0f;
    def.ul_MaterialKey = BIG_C_InvalidKey;
    MDF_tdst_GlowHalo* d = NewRecord(m, source, def);
    // A copy starts enabled even when its source is not.
    d->l_Enabled = 1;
    d->pst_SpriteMesh = nullptr;  // a copy builds its own
    m->ul_Flags = MDF_C_DisplayPass;
}
void GlowHalo_Destroy(MDF_tdst_Modifier* m) {
    if (auto* d = Data<MDF_tdst_GlowHalo>(m)) {
        if (d->pst_SpriteMesh) GOBJ_CallRelease(d->pst_SpriteMesh);
    }
    MDF_FreeData(m);
}
int32_t GlowHalo_Load(MDF_tdst_Modifier* m, const uint8_t* data, uint32_t size) {
    Reader r(data, size);
    auto* d = Data<MDF_tdst_GlowHalo>(m);
    const uint32_t version = r.Long();
    d->f_Value = r.Float();
    // Versions up to 2 have one extra word before the size and one after it; both are skipped, so
    // that the later fields line up in either layout.
    if (version <= 2) r.Skip(4);
    d->f_Size = r.Float();
    if (version <= 2) r.Skip(4);
    d->f_Push = r.Float();
    r.Vector(&d->st_Offset);
    d->f_MinIntensity = r.Float();
    d->f_MaxIntensity = r.Float();
    d->ul_MaterialKey = r.Long();
    if (r.Failed()) return -1;
    d->pst_Material = nullptr;
    // The invalid key queues nothing, and the material stays null.
    if (d->ul_MaterialKey != BIG_C_InvalidKey) {
        LOA_MakeFileRef(d->ul_MaterialKey, reinterpret_cast<void**>(&d->pst_Material), GOBJ_LoadFromKey,
                        LOA_C_MustExist);
    }
    return Done(r);
}

// ------------------------------------------------------------------ 35 VoiceBank
void VoiceBank_Create(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, void* source) {
    MDF_tdst_VoiceBank* d = NewRecord(m, source, MDF_tdst_VoiceBank{});
    // The flat copy points at the source's event array, which both records would free, so the copy
    // gets its own.
    if (source) d->pul_Events = OBJ_Duplicate(d->pul_Events, d->ul_Count);
    m->ul_Flags |= MDF_C_DisplayPass;
}
void VoiceBank_Destroy(MDF_tdst_Modifier* m) {
    auto* d = Data<MDF_tdst_VoiceBank>(m);
    if (!d) return;
    // The voice manager was handed the event array at load, so the bank is removed before the
    // array is freed.
    if (RUXA_IsSoundOn()) CVoiceManager::RemoveBank(d->ul_BankId);
    OBJ_Free(d->pul_Events);
    MDF_FreeData(m);
}
int32_t VoiceBank_Load(MDF_tdst_Modifier* m, const uint8_t* data, uint32_t size) {
    Reader r(data, size);
    auto* d = Data<MDF_tdst_VoiceBank>(m);
    r.Skip(4);
    const uint32_t bank = r.Long();
    const uint32_t n = r.Long();
    if (!r.CheckCount(n, 4, "voice bank event count larger than its block")) return -1;
    OBJ_Free(d->pul_Events);
    d->ul_BankId = bank;
    d->ul_Count = n;
    d->pul_Events = n ? OBJ_NewArray<uint32_t>(n) : nullptr;
    // Ids are turned into handles only with sound on and editor ids off. With sound off they are
    // stored as they come, without the marker bits that the sound-event lists add.
    const bool resolve = RUXA_IsSoundOn() && !RUXA_gb_UseEditorIds;
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t id = r.Long();
        if (resolve) id = id == BIG_C_InvalidKey ? 0 : SND_fn_hGetSoundEventHandleFromEditorId(id);
        d->pul_Events[i] = id;
    }
    // The last argument tells the manager whether the array holds handles rather than editor ids,
    // and so must agree with the conversion done above.
    if (RUXA_IsSoundOn()) CVoiceManager::AddBank(m->pst_GO, bank, n, d->pul_Events, !RUXA_gb_UseEditorIds);
    return Done(r);
}

// ------------------------------------------------------------------ 36 VisibilityVolume
void VisibilityVolume_Create(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, void* source) {
    NewRecord(m, source, MDF_tdst_VisibilityVolume{});
    m->ul_Flags |= MDF_C_WorldPass;
}
void VisibilityVolume_Destroy(MDF_tdst_Modifier* m) {
    auto* d = Data<MDF_tdst_VisibilityVolume>(m);
    // Only a registration of this owner goes: another object's entry with
    // the same keys stays.
    if (d && (d->ul_Flags & 1)) {
        // The removal must mirror the apply: kind 0 was registered under one key and kind 1 under
        // a pair. Other kinds were not registered at all.
        if (d->ul_Kind == 0) COL_VolumeRegistry_Remove(d->ul_KeyA, m->pst_GO);
        if (d->ul_Kind == 1) COL_VolumeRegistry_RemovePair(d->ul_KeyA, d->ul_KeyB, m->pst_GO);
    }
    MDF_FreeData(m);
}
int32_t VisibilityVolume_Load(MDF_tdst_Modifier* m, const uint8_t* data, uint32_t size) {
    Reader r(data, size);
    auto* d = Data<MDF_tdst_VisibilityVolume>(m);
    // A first word of 0 means that nothing follows, and the record keeps its present values.
    if (r.Long() != 0) {
        d->ul_Kind = r.Long();
        d->ul_KeyA = r.Long();
        d->ul_KeyB = r.Long();
        d->ul_Flags = r.Long();
    }
    return Done(r);
}

// ------------------------------------------------------------------ 22, 33, 34 pendulums
constexpr uint32_t kLimitFileBytes = 68;

// The destination's limit pointer is overwritten without being freed, so the destination must not
// own limits when this is called.
void CopyPendulum(MDF_tdst_Pendulum* dst, const MDF_tdst_Pendulum* src) {
    *dst = *src;
    dst->dst_Limits = OBJ_Duplicate(src->dst_Limits, src->ul_LimitCount);
    if (!dst->dst_Limits) dst->ul_LimitCount = 0;
}
void FreeLimits(MDF_tdst_Pendulum* p) {
    OBJ_Free(p->dst_Limits);
    p->dst_Limits = nullptr;
    p->ul_LimitCount = 0;
}
// Also the starting point for each element that the two set loaders read, because a pendulum block
// does not always carry every field.
MDF_tdst_Pendulum DefaultPendulum() {
    MDF_tdst_Pendulum p{};
    p.ul_Flags = 8;
    p.f_PivotFollow = 1.0f;
    p.f_TimeScale = 1.0f;
    p.f_WindFactor = 2.0f;
    p.st_Gravity = Vec(0, 0, -10.0f);
    return p;
}
// One pendulum block; the limits are checked against what is left before
// they are allocated.
bool ReadPendulum(Reader& r, MDF_tdst_Pendulum* p) {
    const uint32_t version = r.Long();
    p->ul_Flags = r.Long();
    p->f_PivotFollow = r.Float();
    p->f_TimeScale = r.Float();
    r.Vector(&p->st_Gravity);
    const uint32_t n = r.Long();
    // A limit is four vectors, 48 bytes, and 20 more that speed-mode streams leave out, so the
    // count is checked against 48 or 68 bytes each.
    const uint32_t each = r.SpeedMode() ? kLimitFileBytes - 20 : kLimitFileBytes;
    if (!r.CheckCount(n, each, "pendulum limit count larger than its block")) return false;
    FreeLimits(p);
    p->dst_Limits = n ? OBJ_NewArray<MDF_tdst_PendulumLimit>(n) : nullptr;
    p->ul_LimitCount = n;
    for (uint32_t i = 0; i < n; ++i) {
        r.Vector(&p->dst_Limits[i].st_A);
        r.Vector(&p->dst_Limits[i].st_B);
        // The stream holds the fourth vector before the third, so these two reads must stay in
        // this order.
        r.Vector(&p->dst_Limits[i].st_D);
        r.Vector(&p->dst_Limits[i].st_C);
        r.Skip(20, Absent);
    }
    // Only version 1 has this last field; for the others the wind factor keeps its earlier value,
    // 2 by default.
    if (version == 1) p->f_WindFactor = r.Float();
    return !r.Failed();
}

void Pendulum_Create(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, void* source) {
    auto* d = OBJ_New<MDF_tdst_Pendulum>();
    if (source)
        CopyPendulum(d, static_cast<const MDF_tdst_Pendulum*>(source));
    else
        *d = DefaultPendulum();
    m->p_Data = d;
    m->ul_Flags = MDF_C_DisplayPass;
}
void Pendulum_Destroy(MDF_tdst_Modifier* m) {
    if (auto* d = Data<MDF_tdst_Pendulum>(m)) FreeLimits(d);
    MDF_FreeData(m);
}
int32_t Pendulum_Load(MDF_tdst_Modifier* m, const uint8_t* data, uint32_t size) {
    Reader r(data, size);
    if (!ReadPendulum(r, Data<MDF_tdst_Pendulum>(m))) return -1;
    return Done(r);
}

void PendulumSet_FreeElements(MDF_tdst_PendulumSet* d) {
    // The limits hang on the elements, so they are freed before the array that holds their
    // pointers.
    for (uint32_t i = 0; i < d->ul_Count; ++i) FreeLimits(&d->dst_Elements[i].st_Pendulum);
    OBJ_Free(d->dst_Elements);
    d->dst_Elements = nullptr;
    d->ul_Count = 0;
}
void PendulumSet_Create(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, void* source) {
    auto* d = OBJ_New<MDF_tdst_PendulumSet>();
    d->f_Spare = 2.0f;
    if (const auto* s = static_cast<const MDF_tdst_PendulumSet*>(source)) {
        d->f_Spare = s->f_Spare;
        // The count is set only together with an array, so a source without elements gives an
        // empty copy.
        if (s->ul_Count && s->dst_Elements) {
            d->dst_Elements = OBJ_NewArray<MDF_tdst_PendulumSetElement>(s->ul_Count);
            d->ul_Count = s->ul_Count;
            for (uint32_t i = 0; i < s->ul_Count; ++i) {
                // The flat copy brings over the index and the rest matrix; the call after it
                // replaces the limit pointer, still the source's at this point, with a copy.
                d->dst_Elements[i] = s->dst_Elements[i];
                CopyPendulum(&d->dst_Elements[i].st_Pendulum, &s->dst_Elements[i].st_Pendulum);
            }
        }
    }
    m->p_Data = d;
    m->ul_Flags = MDF_C_DisplayPass;
}
void PendulumSet_Destroy(MDF_tdst_Modifier* m) {
    if (auto* d = Data<MDF_tdst_PendulumSet>(m)) {
        PendulumSet_FreeElements(d);
        OBJ_Free(d->p_Extra);
    }
    MDF_FreeData(m);
}
// Smallest element: index, rest matrix, and a pendulum block without limits.
uint32_t MinPendulumBytes() { return 4 + 4 + 4 + 4 + 12 + 4; }

int32_t PendulumSet_Load(MDF_tdst_Modifier* m, const uint8_t* data, uint32_t size) {
    Reader r(data, size);
    auto* d = Data<MDF_tdst_PendulumSet>(m);
    // Any other version is accepted and ignored: the record keeps its elements and only this word
    // counts as consumed.
    if (r.Long() != 1) return Done(r);
    const uint32_t n = r.Long();
    d->f_Spare = r.Float();
    // An element takes at least 4 + 68 + 32 = 104 bytes, so 10 elements need 1040 bytes left in
    // the block. This bounds the allocation before the exact sizes are known.
    if (!r.CheckCount(n, 4 + 68 + MinPendulumBytes(), "pendulum count larger than its block")) return -1;
    PendulumSet_FreeElements(d);
    d->dst_Elements = n ? OBJ_NewArray<MDF_tdst_PendulumSetElement>(n) : nullptr;
    d->ul_Count = n;
    for (uint32_t i = 0; i < n; ++i) {
        MDF_tdst_PendulumSetElement* e = &d->dst_Elements[i];
        e->st_Pendulum = DefaultPendulum();
        e->ul_MatrixIndex = r.Long();
        mdfload::ReadMatrix(r, &e->st_Rest);
        if (!ReadPendulum(r, &e->st_Pendulum)) return -1;
    }
    return Done(r);
}

void SoundPendulum_FreeElements(MDF_tdst_SoundPendulum* d) {
    for (uint32_t i = 0; i < d->ul_Count; ++i) FreeLimits(&d->dst_Elements[i].st_Pendulum);
    OBJ_Free(d->dst_Elements);
    d->dst_Elements = nullptr;
    d->ul_Count = 0;
}
void SoundPendulum_Create(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, void* source) {
    auto* d = OBJ_New<MDF_tdst_SoundPendulum>();
    if (const auto* s = static_cast<const MDF_tdst_SoundPendulum*>(source)) {
        *d = *s;
        // After the flat copy the array is still the source's. It is detached first, so that an
        // empty source leaves nothing shared.
        d->dst_Elements = nullptr;
        d->ul_Count = 0;
        if (s->ul_Count && s->dst_Elements) {
            d->dst_Elements = OBJ_NewArray<MDF_tdst_SoundPendulumElement>(s->ul_Count);
            d->ul_Count = s->ul_Count;
            for (uint32_t i = 0; i < s->ul_Count; ++i) {
                d->dst_Elements[i] = s->dst_Elements[i];
                CopyPendulum(&d->dst_Elements[i].st_Pendulum, &s->dst_Elements[i].st_Pendulum);
            }
        }
    } else {
        d->f_PushRadius2 = 1.0f;
        d->f_PushStrength = 2.0f;
        d->f_PushLift = -8.0f;
        d->l_SoundId = -1;
        d->f_SoundThreshold = 225.0f;
    }
    m->p_Data = d;
    m->ul_Flags = MDF_C_DisplayPass;
}
void SoundPendulum_Destroy(MDF_tdst_Modifier* m) {
    if (auto* d = Data<MDF_tdst_SoundPendulum>(m)) SoundPendulum_FreeElements(d);
    MDF_FreeData(m);
}
int32_t SoundPendulum_Load(MDF_tdst_Modifier* m, const uint8_t* data, uint32_t size) {
    Reader r(data, size);
    auto* d = Data<MDF_tdst_SoundPendulum>(m);
    const uint32_t version = r.Long();
    if (r.Failed()) return -1;
    // Later versions are left unread without failing the load, and the record keeps its values.
    if (version > 2) return Done(r);
    // Only version 2 begins with the sound id and its threshold; for older blocks they stay as
    // created, -1 and 225 in a fresh record.
    if (version == 2) {
        d->l_SoundId = static_cast<int32_t>(r.Long());
        d->f_SoundThreshold = r.Float();
    }
    d->f_PushRadius2 = r.Float();
    d->f_PushStrength = r.Float();
    d->f_PushLift = r.Float();
    const uint32_t n = r.Long();
    if (!r.CheckCount(n, 68 + 68 + MinPendulumBytes(), "pendulum count larger than its block")) return -1;
    SoundPendulum_FreeElements(d);
    d->dst_Elements = n ? OBJ_NewArray<MDF_tdst_SoundPendulumElement>(n) : nullptr;
    d->ul_Count = n;
    for (uint32_t i = 0; i < n; ++i) {
        MDF_tdst_SoundPendulumElement* e = &d->dst_Elements[i];
        e->st_Pendulum = DefaultPendulum();
        mdfload::ReadMatrix(r, &e->st_A);
        mdfload::ReadMatrix(r, &e->st_C);
        if (!ReadPendulum(r, &e->st_Pendulum)) return -1;
    }
    return Done(r);
}

// ------------------------------------------------------------------ 27 WindField
void WindField_Create(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, void* source) {
    // A wind source is made in either case, as a copy of the other modifier's or from nothing, so
    // the later handlers can use it without a test. It is not in the wind list until the reinit.
    auto* d = OBJ_New<MDF_tdst_WindField>();
    const auto* s = static_cast<const MDF_tdst_WindField*>(source);
    d->pst_Source = WindSource_Create(s ? s->pst_Source : nullptr);
    m->p_Data = d;
    m->ul_Flags = MDF_C_DisplayPass;
}
void WindField_Destroy(MDF_tdst_Modifier* m) {
    if (auto* d = Data<MDF_tdst_WindField>(m)) {
        // The source must leave the shared list before it is released, or the list would keep a
        // pointer to freed memory.
        WindList_Remove(WindList_Get(), d->pst_Source);
        WindSource_Release(d->pst_Source);
    }
    MDF_FreeData(m);
}
void WindField_Reinit(MDF_tdst_Modifier* m) {
    auto* d = Data<MDF_tdst_WindField>(m);
    // Attached to the owner before it is added, so that the list does not receive a source without
    // its object.
    WindSource_Attach(d->pst_Source, m->pst_GO);
    WindList_Add(WindList_Get(), d->pst_Source);
}
int32_t WindField_Load(MDF_tdst_Modifier* m, const uint8_t* data, uint32_t size) {
    Reader r(data, size);
    if (r.Long() != 0) return Done(r);
    // The 44 bytes are read into a local array and handed on only when complete, so a short block
    // does not change the wind source.
    uint32_t words[11];
    r.Bytes(words, sizeof words);
    if (r.Failed()) return -1;
    WindSource_Load(Data<MDF_tdst_WindField>(m)->pst_Source, words);
    return Done(r);
}

// ------------------------------------------------------------------ 23 LightShafts
constexpr uint32_t kShaftsSkinCopy = 0x2000;  // the skin points are another record's

void LightShafts_Create(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, void* source) {
    MDF_tdst_LightShafts def{};
    def.l_CountU = def.l_CountV = 1;
    def.f_Length = 1.0f;
    def.f_Width = 0.1f;
    def.f_Alpha = 1.0f;
    def.ul_StartColor = def.ul_EndColor = 0xFFFFFFFFu;
    def.ul_MaterialKey = BIG_C_InvalidKey;
    def.ul_NeedsBuild = 1;
    MDF_tdst_LightShafts* d = NewRecord(m, source, def);
    if (!source) return;
    d->ul_NeedsBuild = 1;
    d->pst_Build = nullptr;  // the copy builds its own quads
    // The skin points are borrowed from the source record, not duplicated. The flag tells the
    // destroy to leave them to the record that loaded them.
    d->ul_Flags |= kShaftsSkinCopy;
    // Both records now point at the material and each releases it when destroyed, so the copy
    // needs a reference of its own.
    if (d->pst_Material) GOBJ_CallAddRef(d->pst_Material);
    // Rays are built again by the copy, except the listed ones of mode 3.
    d->dst_Rays = d->ul_Mode == 3 ? OBJ_Duplicate(d->dst_Rays, d->ul_RayCount) : nullptr;
    // Keeps the count in line with the array when there were no rays to copy.
    if (d->ul_Mode == 3 && !d->dst_Rays) d->ul_RayCount = 0;
}
void LightShafts_Destroy(MDF_tdst_Modifier* m) {
    auto* d = Data<MDF_tdst_LightShafts>(m);
    if (!d) return;
    // Taken out of the queue first, while the record and its buffers still exist.
    MDF_LightShafts_Unqueue(m);
    MDF_LightShafts_FreeBuffers(d);
    OBJ_Free(d->dst_Rays);
    if (!(d->ul_Flags & kShaftsSkinCopy)) OBJ_Free(d->dst_Skin);
    if (d->pst_Material) GOBJ_CallRelease(d->pst_Material);
    MDF_FreeData(m);
}
int32_t LightShafts_Load(MDF_tdst_Modifier* m, const uint8_t* data, uint32_t size) {
    Reader r(data, size);
    auto* d = Data<MDF_tdst_LightShafts>(m);
    const uint32_t v = r.Long();
    if (v != 0) {
        d->ul_Flags = r.Long();
        d->ul_Mode = r.Long();
        switch (d->ul_Mode) {
            case 0:
            case 2:
            case 5:
                d->l_CountU = static_cast<int32_t>(r.Long());
                d->l_CountV = static_cast<int32_t>(r.Long());
                break;
            case 1:
                // This mode stores its two counts in the opposite order to modes 0, 2 and 5.
                d->l_CountV = static_cast<int32_t>(r.Long());
                d->l_CountU = static_cast<int32_t>(r.Long());
                break;
            case 3: {
                r.Skip(4, Absent);
                const uint32_t n = r.Long();
                // A ray is two vectors, 24 bytes.
                if (!r.CheckCount(n, 24, "light shaft ray count larger than its block")) return -1;
                OBJ_Free(d->dst_Rays);
                d->dst_Rays = n ? OBJ_NewArray<MDF_tdst_LightShaftsRay>(n) : nullptr;
                d->ul_RayCount = n;
                for (uint32_t i = 0; i < n; ++i) {
                    r.Vector(&d->dst_Rays[i].st_Start);
                    r.Vector(&d->dst_Rays[i].st_Direction);
                }
                break;
            }
            case 4: {
                d->l_CountU = static_cast<int16_t>(r.Short());
                r.Skip(4, Absent);
                const uint32_t key = r.Long();
                if (r.Failed()) return -1;
                mdfload::RefObject(key, &d->pst_Source);
                uint32_t source_flags = 0;
                if (v > 2)
                    source_flags = r.Short();
                else
                    r.Skip(1, Absent);
                r.Skip(4, Absent);
                uint32_t bone = 0;
                if (v > 5) bone = r.Short();
                // This mode has no second count, so the field packs two 16-bit values: the source
                // flags in the low half and the bone in the high half. Flags 3 with bone 5 give
                // 0x00050003.
                d->l_CountV = static_cast<int32_t>(source_flags | (bone << 16));
                const uint32_t n = r.Long();
                // A skin point is a 12-byte vector, four bone bytes and four weight bytes.
                // Versions up to 6 hold one word for each instead, which speed-mode streams leave
                // out, so there the count asks for no bytes at all.
                const uint32_t each = v > 6 ? 20 : (r.SpeedMode() ? 0 : 4);
                if (!r.CheckCount(n, each, "light shaft skin count larger than its block")) return -1;
                if (!(d->ul_Flags & kShaftsSkinCopy)) OBJ_Free(d->dst_Skin);
                d->dst_Skin = nullptr;
                // The points read below are this record's own, so the borrowed mark must go or the
                // destroy would not free them.
                d->ul_Flags &= ~kShaftsSkinCopy;
                d->ul_RayCount = n;
                if (v > 6) {
                    d->dst_Skin = n ? OBJ_NewArray<MDF_tdst_LightShaftsSkinPoint>(n) : nullptr;
                    for (uint32_t i = 0; i < n; ++i) {
                        r.Vector(&d->dst_Skin[i].st_Point);
                        r.Bytes(d->dst_Skin[i].auc_Bones, 4);
                        r.Bytes(d->dst_Skin[i].auc_Weights, 4);
                    }
                } else {
                    for (uint32_t i = 0; i < n; ++i) r.Skip(4, Absent);
                    // The old entries were only skipped, so the count must not announce points
                    // that were not stored.
                    d->ul_RayCount = 0;
                }
                break;
            }
            default:
                break;
        }
        // The order of this table is the order of the stream, not that of the record; moving an
        // entry would shift values between fields.
        float* words[] = {&d->f_Length,      &d->f_LengthNoiseAmp, &d->f_LengthNoiseFreq, &d->f_Width,
                          &d->f_WidthNoiseAmp, &d->f_WidthNoiseFreq, &d->f_PosNoiseAmp,  &d->f_PosNoiseFreq,
                          &d->f_DirNoiseAmp, &d->f_DirNoiseFreq,   &d->f_Alpha,          &d->f_AlphaNoiseAmp,
                          &d->f_AlphaNoiseFreq};
        for (float* f : words) *f = r.Float();
        d->ul_StartColor = r.Long();
        d->ul_EndColor = r.Long();
        d->ul_CapColor = r.Long();
        d->ul_MaterialKey = r.Long();
        if (r.Failed()) return -1;
        // The old reference is given back before the field is cleared for the loader, which fills
        // it once the key is resolved.
        if (d->pst_Material) GOBJ_CallRelease(d->pst_Material);
        d->pst_Material = nullptr;
        LOA_MakeFileRef(d->ul_MaterialKey, reinterpret_cast<void**>(&d->pst_Material), GOBJ_LoadFromKey,
                        LOA_C_MustExist);
    }
    if (v > 1) d->ul_Id = r.Long();
    if (v <= 3) {
        // Colours of versions up to 3 are blended half-way towards 0 before use.
        for (uint32_t* c : {&d->ul_StartColor, &d->ul_EndColor, &d->ul_CapColor}) *c = MATH_BlendColor(0, *c, 0.5f);
    }
    return Done(r);
}

}  // namespace

// Head of the list that links the shadow records through their next pointers: the create pushes
// onto it and the destroy unlinks.
MDF_tdst_Shadow* MDF_gpst_ShadowList = nullptr;

// Gradient noise that is 0 at whole numbers and repeats every 256. The offset of 4096 keeps the
// sum positive for x above -4096, so that the cast rounds down; being a multiple of 256, it does
// not shift the pattern. For x = -0.25 the cell is 4095, index 255, and f is 0.75, with index 0 as
// its neighbour.
float MDF_PerlinNoise1D(float x) {
    const float s = x + 4096.0f;
    const int32_t i = static_cast<int32_t>(s);
    const float f = s - static_cast<float>(i);
    const float g0 = MATH_gaf_NoiseGrad1[MATH_gal_NoisePerm[i & 255]];
    const float g1 = MATH_gaf_NoiseGrad1[MATH_gal_NoisePerm[(i + 1) & 255]];
    const float a = f * g0;
    const float b = (f - 1.0f) * g1;
    // The smooth step 3f² - 2f³ is 0.5 at the middle of a cell, where the result is a quarter of
    // g0 - g1.
    return a + (b - a) * (f * f * (3.0f - 2.0f * f));
}

void MDF_VisibilityVolume_Apply(MDF_tdst_Modifier* m, void*) {
    auto* d = Data<MDF_tdst_VisibilityVolume>(m);
    // Bit 0 records that the volume is registered, so only the first apply adds it. The destroy
    // reads the same bit to know whether there is anything to remove.
    if (d->ul_Flags & 1) return;
    if (d->ul_Kind == 0) COL_VolumeRegistry_Add(d->ul_KeyA, m->pst_GO);
    if (d->ul_Kind == 1) COL_VolumeRegistry_AddPair(d->ul_KeyA, d->ul_KeyB, m->pst_GO);
    d->ul_Flags |= 1;
}

void MDF_BoneChainLag_Resolve(MDF_tdst_Modifier* m) {
    auto* d = Data<MDF_tdst_BoneChainLag>(m);
    // The root doubles as the sign that the chain is usable. It is cleared first and set only
    // after each bone has been found, so a missing group or bone leaves the lag switched off.
    d->pst_Root = nullptr;
    const int32_t n = std::min<int32_t>(d->l_Count, MDF_C_BoneChainLagMax);
    if (n <= 1) return;
    const GRP_tdst_Group* g = MDF_GetGroup(m);
    if (!g) return;
    for (int32_t i = 0; i < n; ++i) {
        OBJ_tdst_GameObject* bone = GRP_GetObjectByIndex(g, d->aul_Indices[i]);
        if (!bone) return;
        d->apst_Bones[i] = bone;
        // Bones go back to their initial matrices before any length is measured, so the rest
        // lengths are those of the initial pose and not of a lagged one.
        OBJ_RestoreInitialMatrix(bone);
    }
    d->pst_Root = d->apst_Bones[0];
    for (int32_t i = 1; i < n; ++i) {
        const MATH_tdst_Vector& a = d->apst_Bones[i]->pst_Matrices[0].T;
        const MATH_tdst_Vector& b = d->apst_Bones[i - 1]->pst_Matrices[0].T;
        const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
        // Entry i - 1 is the distance from bone i - 1 to bone i: bones at (0,0,0) and (3,4,0) give
        // 5.
        d->af_RestLengths[i - 1] = std::sqrt(x * x + y * y + z * z);
    }
}

// Enters the create, destroy, load and reinit handlers by type, then adds the run-time entries.
// The helper writes the reinit slot even when none is given, as null, so entries set apart from
// it, such as the two-bone reinit, must come after it.
void MDF_FillTypeEntries(MDF_tdst_ModifierDesc* t) {
    auto set = [t](uint32_t id, MDF_tdpfn_Create create, MDF_tdpfn_Destroy destroy, MDF_tdpfn_Load load,
                   MDF_tdpfn_Reinit reinit = nullptr) {
        t[id].pfn_Create = create;
        t[id].pfn_Destroy = destroy;
        t[id].pfn_Load = load;
        t[id].pfn_Reinit = reinit;
    };
    set(MDF_C_Type_VertexBoneLink, VertexBoneLink_Create, VertexBoneLink_Destroy, VertexBoneLink_Load);
    set(MDF_C_Type_VertexWave, VertexWave_Create, MDF_FreeData, VertexWave_Load);
    set(MDF_C_Type_VertexPhysics, MDF_VertexPhysics_Create, MDF_VertexPhysics_Destroy, LoadEmpty,
        MDF_VertexPhysics_Reinit);
    set(MDF_C_Type_TwoBoneIK, TwoBoneIK_Create, MDF_FreeData, TwoBoneIK_Load);
    set(MDF_C_Type_FaceCamera, FaceCamera_Create, NoDestroy, LoadEmpty);
    set(MDF_C_Type_Shadow, Shadow_Create, Shadow_Destroy, Shadow_Load);
    set(MDF_C_Type_CameraLock, CameraLock_Create, MDF_FreeData, CameraLock_Load);
    set(MDF_C_Type_SoundGen, SoundGen_Create, SoundGen_Destroy, SoundGen_Load, SoundGen_Reinit);
    set(MDF_C_Type_Mirror, Mirror_Create, MDF_FreeData, Mirror_Load);
    set(MDF_C_Type_LazyOrientation, LazyOrientation_Create, MDF_FreeData, LazyOrientation_Load);
    set(MDF_C_Type_BoneChainLag, BoneChainLag_Create, MDF_FreeData, BoneChainLag_Load);
    set(MDF_C_Type_SoundEvents, SoundEvents_Create, SoundEvents_Destroy, SoundEvents_Load, SoundEvents_Reinit);
    set(MDF_C_Type_ParamBlock16, ParamBlock16_Create, ParamBlock16_Destroy, ParamBlock16_Load, ParamBlock16_Reinit);
    set(MDF_C_Type_InertialFollow, InertialFollow_Create, MDF_FreeData, InertialFollow_Load);
    set(MDF_C_Type_Pendulum, Pendulum_Create, Pendulum_Destroy, Pendulum_Load);
    set(MDF_C_Type_LightShafts, LightShafts_Create, LightShafts_Destroy, LightShafts_Load);
    set(MDF_C_Type_TwoBoneIKLimited, TwoBoneIKLimited_Create, MDF_FreeData, TwoBoneIKLimited_Load);
    set(MDF_C_Type_NoiseWobble, NoiseWobble_Create, MDF_FreeData, NoiseWobble_Load);
    set(MDF_C_Type_WindField, WindField_Create, WindField_Destroy, WindField_Load, WindField_Reinit);
    set(MDF_C_Type_ParticleEmitter, ParticleEmitter_Create, MDF_FreeData, ParticleEmitter_Load);
    set(MDF_C_Type_GlowHalo, GlowHalo_Create, GlowHalo_Destroy, GlowHalo_Load);
    set(MDF_C_Type_PendulumSet, PendulumSet_Create, PendulumSet_Destroy, PendulumSet_Load);
    set(MDF_C_Type_SoundPendulum, SoundPendulum_Create, SoundPendulum_Destroy, SoundPendulum_Load);
    set(MDF_C_Type_VoiceBank, VoiceBank_Create, VoiceBank_Destroy, VoiceBank_Load);
    set(MDF_C_Type_VisibilityVolume, VisibilityVolume_Create, VisibilityVolume_Destroy, VisibilityVolume_Load);
    t[MDF_C_Type_VisibilityVolume].pfn_Apply = MDF_VisibilityVolume_Apply;
    t[MDF_C_Type_SoundEvents].pfn_Apply = MDF_SoundEvents_Apply;
    t[MDF_C_Type_VertexPhysics].pfn_Apply = MDF_VertexPhysics_Apply;
    t[MDF_C_Type_VertexPhysics].pfn_Unapply = MDF_VertexPhysics_Unapply;
    t[MDF_C_Type_TwoBoneIK].pfn_Apply = MDF_TwoBoneIK_Apply;
    t[MDF_C_Type_TwoBoneIK].pfn_Reinit = MDF_TwoBoneIK_Reinit;
    t[MDF_C_Type_TwoBoneIKLimited].pfn_Apply = MDF_TwoBoneIKLimited_Apply;
    MDF_FillSimulatedTypeEntries(t);
    MDF_FillDrawTypeEntries(t);
    MDF_FillRippleTypeEntries(t);
    MDF_FillShaftsTypeEntries(t);
}

// The work is done by a function local to this file; this wrapper lets the reinit of the lazy
// orientation call it from outside.
void MDF_LazyOrientation_Attach(MDF_tdst_Modifier* m) { LazyOrientation_Attach(m); }
