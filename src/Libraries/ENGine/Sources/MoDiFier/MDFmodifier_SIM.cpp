// The data of the modifier types that simulate or draw with their own arrays:
// every count read from a block is checked against the bytes left before
// anything is allocated, and a copy owns every array it holds.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFload.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFsimulation.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFsprites.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFtrail.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFripple.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstatus.h"
#include "Libraries/ENGine/Sources/WORld/WORreset.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/GraphicDK/Sources/PARticles/PART.h"

using mdfload::Absent;
using mdfload::Data;
using mdfload::Done;
using mdfload::Own;
using mdfload::Position;
using mdfload::Reader;

namespace {

// A key that names an object other than 0 and -1 is queued; a material key
// for the graphic-object loader.
void RefMaterial(uint32_t key, GraphicObject** field) {
    *field = nullptr;
    // The field is cleared first, so a key of 0 or BIG_C_InvalidKey leaves it null. For other keys
    // the loader is handed the address of the field itself, so the record that holds it has to
    // stay in place until the request is served.
    if (key != 0 && key != BIG_C_InvalidKey)
        LOA_MakeFileRef(key, reinterpret_cast<void**>(field), GOBJ_LoadFromKey, LOA_C_MustExist);
}

// ------------------------------------------------------------------ 4 Morph
void Morph_Free(MDF_tdst_Morph* d) {
    // The inner arrays go before the tables that point to them. Each loop tests its table as well
    // as its count, and the pointers and counts are cleared at the end, so this can run on an
    // empty morph and again later: Morph_Load calls it before it reads, Morph_Destroy at the end.
    for (int32_t i = 0; d->dst_Targets && i < d->l_TargetCount; ++i) {
        OBJ_Free(d->dst_Targets[i].pul_Indices);
        OBJ_Free(d->dst_Targets[i].dst_Offsets);
    }
    for (int32_t i = 0; d->dst_Channels && i < d->l_ChannelCount; ++i) OBJ_Free(d->dst_Channels[i].pul_Targets);
    OBJ_Free(d->dst_Targets);
    OBJ_Free(d->dst_Channels);
    d->dst_Targets = nullptr;
    d->dst_Channels = nullptr;
    d->l_TargetCount = d->l_ChannelCount = 0;
}
void Morph_Create(OBJ_tdst_GameObject* owner, MDF_tdst_Modifier* m, void* source) {
    auto* d = OBJ_New<MDF_tdst_Morph>();
    m->p_Data = d;
    // The plain assignment copies the pointers of the source too, so each one has to be replaced
    // by an owned array before the copy is destroyed; otherwise both modifiers would free the same
    // memory. A negative count is taken as 0, because as a size_t it would become a huge length.
    if (const auto* s = static_cast<const MDF_tdst_Morph*>(source)) {
        *d = *s;
        d->dst_Targets = Own(s->dst_Targets, static_cast<size_t>(std::max(s->l_TargetCount, 0)));
        // The target table is now the copy's own, but its entries still hold the index and offset
        // pointers of the source, so a second level of copying is needed. The channels below
        // follow the same pattern.
        for (int32_t i = 0; d->dst_Targets && i < d->l_TargetCount; ++i) {
            MDF_tdst_MorphTarget& t = d->dst_Targets[i];
            t.pul_Indices = Own(t.pul_Indices, static_cast<size_t>(std::max(t.l_Count, 0)));
            t.dst_Offsets = Own(t.dst_Offsets, static_cast<size_t>(std::max(t.l_Count, 0)));
        }
        d->dst_Channels = Own(s->dst_Channels, static_cast<size_t>(std::max(s->l_ChannelCount, 0)));
        for (int32_t i = 0; d->dst_Channels && i < d->l_ChannelCount; ++i) {
            MDF_tdst_MorphChannel& c = d->dst_Channels[i];
            c.pul_Targets = Own(c.pul_Targets, static_cast<size_t>(std::max(c.l_Count, 0)));
        }
        return;
    }
    // A new morph takes its vertex count from the mesh its owner shows. With no graphic object, or
    // one of another type, the count is 0 until Morph_Load sets it from the block.
    uint32_t points = 0;
    GraphicObject* go = OBJ_GetVisualGraphicObject(owner);
    if (go && GOBJ_GetTypeNumber(go) == GOBJ_C_Type_Mesh) MESH_GetPoints(go, &points);
    d->ul_VertexCount = points;
}
void Morph_Destroy(MDF_tdst_Modifier* m) {
    if (auto* d = Data<MDF_tdst_Morph>(m)) Morph_Free(d);
    MDF_FreeData(m);
}
int32_t Morph_Load(MDF_tdst_Modifier* m, const uint8_t* data, uint32_t size) {
    Reader r(data, size);
    auto* d = Data<MDF_tdst_Morph>(m);
    // The old targets and channels are released before the new counts are known, so a load that
    // fails on its first count leaves an empty morph, not the previous one.
    Morph_Free(d);
    d->ul_Mode = r.Long();
    d->ul_Spare = r.Long();
    d->ul_VertexCount = r.Long();
    const uint32_t targets = r.Long();
    const uint32_t channels = r.Long();
    // The six values depend on the mode: mode 2 stores the first two, mode 3 stores all six, and
    // other modes store none. Clearing them first keeps values of an earlier load from surviving a
    // change of mode.
    d->f_SweepDuration = d->f_Softness = d->f_MinPeriod = d->f_MaxPeriod = d->f_NoiseFrequency = d->f_NoiseAmount = 0;
    if (d->ul_Mode == 2 || d->ul_Mode == 3) {
        d->f_SweepDuration = r.Float();
        d->f_Softness = r.Float();
    }
    if (d->ul_Mode == 3) {
        d->f_MinPeriod = r.Float();
        d->f_MaxPeriod = r.Float();
        d->f_NoiseFrequency = r.Float();
        d->f_NoiseAmount = r.Float();
    }
    // Each target and channel carries a 64-byte field that is not there in speed mode, so the
    // smallest size of a record depends on the reader. With 3 targets and 2 channels the block
    // must still hold 5 * 68 = 340 bytes, or 5 * 4 = 20 in speed mode. The sum is made in 64 bits
    // so that two large counts cannot wrap to a small one.
    const uint32_t name = r.SpeedMode() ? 0 : 64;
    if (!r.CheckCount(uint64_t{targets} + channels, 4 + name, "morph counts larger than their block")) return -1;
    d->dst_Targets = targets ? OBJ_NewArray<MDF_tdst_MorphTarget>(targets) : nullptr;
    d->l_TargetCount = static_cast<int32_t>(targets);
    for (uint32_t i = 0; i < targets; ++i) {
        MDF_tdst_MorphTarget& t = d->dst_Targets[i];
        const uint32_t n = r.Long();
        r.Skip(64, Absent);
        // A point of a target takes 16 bytes: 4 for its index and 12 for its offset. All the
        // indices come first and then all the offsets, so the two arrays are filled by separate
        // loops. If this check fails, the targets not yet reached have null arrays and a count of
        // 0, which Morph_Free accepts.
        if (!r.CheckCount(n, 16, "morph target larger than its block")) return -1;
        t.l_Count = static_cast<int32_t>(n);
        if (!n) continue;
        t.pul_Indices = OBJ_NewArray<uint32_t>(n);
        t.dst_Offsets = OBJ_NewArray<MATH_tdst_Vector>(n);
        for (uint32_t k = 0; k < n; ++k) t.pul_Indices[k] = r.Long();
        for (uint32_t k = 0; k < n; ++k) r.Vector(&t.dst_Offsets[k]);
    }
    // The first check covered only the smallest size of both tables, and the targets have since
    // used up part of the block, so the channels are checked again. A channel has at least 12
    // bytes: its count, weight and position.
    if (!r.CheckCount(channels, 12 + name, "morph channels larger than their block")) return -1;
    d->dst_Channels = channels ? OBJ_NewArray<MDF_tdst_MorphChannel>(channels) : nullptr;
    d->l_ChannelCount = static_cast<int32_t>(channels);
    for (uint32_t i = 0; i < channels; ++i) {
        MDF_tdst_MorphChannel& c = d->dst_Channels[i];
        const uint32_t n = r.Long();
        c.f_Weight = r.Float();
        c.f_Position = r.Float();
        r.Skip(64, Absent);
        if (!r.CheckCount(n, 4, "morph channel larger than its block")) return -1;
        c.l_Count = static_cast<int32_t>(n);
        // An empty channel keeps its null target array; its weight and position are still kept.
        if (!n) continue;
        c.pul_Targets = OBJ_NewArray<uint32_t>(n);
        for (uint32_t k = 0; k < n; ++k) c.pul_Targets[k] = r.Long();
    }
    return Done(r);
}

// ------------------------------------------------------------------ 9 MotionTrail
void MotionTrail_Create(OBJ_tdst_GameObject* owner, MDF_tdst_Modifier* m, void* source) {
    auto* d = OBJ_New<MDF_tdst_MotionTrail>();
    m->p_Data = d;
    if (const auto* s = static_cast<const MDF_tdst_MotionTrail*>(source)) {
        *d = *s;
        // One line owns MDF_C_MotionTrailSamples samples in a single flat array, so the sample
        // array is always sized from the line count. The two arrays must be copied, freed and
        // allocated together.
        d->dst_Lines = Own(s->dst_Lines, s->ul_LineCount);
        d->dst_Samples = Own(s->dst_Samples, size_t{s->ul_LineCount} * MDF_C_MotionTrailSamples);
        // Without lines the count has to be 0 too, or a loop over ul_LineCount would walk a null
        // array.
        if (!d->dst_Lines) d->ul_LineCount = 0;
    } else {
        d->ul_MaterialKey = BIG_C_InvalidKey;
        m->ul_Flags = MDF_C_DisplayPass;
    }
    // Set after the assignment above, so a copy names its new owner and not the owner of the
    // source.
    d->pst_Owner = owner;
}
void MotionTrail_Destroy(MDF_tdst_Modifier* m) {
    if (auto* d = Data<MDF_tdst_MotionTrail>(m)) {
        // The trail is taken out of the queue while its lines and samples still exist, so that the
        // queue does not keep a pointer to freed data.
        MDF_MotionTrail_Unqueue(d);
        OBJ_Free(d->dst_Lines);
        OBJ_Free(d->dst_Samples);
    }
    MDF_FreeData(m);
}
int32_t MotionTrail_Load(MDF_tdst_Modifier* m, const uint8_t* data, uint32_t size) {
    Reader r(data, size);
    auto* d = Data<MDF_tdst_MotionTrail>(m);
    r.Skip(4, Absent);
    const uint32_t v = r.Long();
    // Bit 0x8 of the stored flags is dropped here and set again below, once the lines and the
    // material key have been read. A load that stops in between leaves the bit clear.
    const uint32_t flags = r.Long() & ~0x8u;
    const uint32_t n = r.Long();
    // A line is stored as 8 bytes, an index and a width, so 5 lines need 40 bytes. The check comes
    // before the old arrays are freed, so a bad count leaves the previous trail as it was.
    if (!r.CheckCount(n, 8, "motion trail lines larger than their block")) return -1;
    OBJ_Free(d->dst_Lines);
    OBJ_Free(d->dst_Samples);
    d->ul_Flags = flags;
    d->ul_LineCount = n;
    d->dst_Lines = OBJ_NewArray<MDF_tdst_MotionTrailLine>(n);
    d->dst_Samples = OBJ_NewArray<MDF_tdst_MotionTrailSample>(size_t{n} * MDF_C_MotionTrailSamples);
    for (uint32_t i = 0; i < n; ++i) {
        d->dst_Lines[i].ul_MatrixIndex = r.Long();
        d->dst_Lines[i].f_Width = r.Float();
    }
    d->ul_MaterialKey = r.Long();
    if (r.Failed()) return -1;
    RefMaterial(d->ul_MaterialKey, &d->pst_Material);
    d->ul_Flags |= 0x8;
    // Each version adds fields at the end. A block of version 2 gives the axis type and the period
    // but no id, and ul_Id then keeps the value it had; the offset is cleared instead when the
    // block has none.
    if (v >= 1) d->ul_AxisType = r.Long();
    if (v >= 2) d->f_Period = r.Float();
    if (v >= 3) d->ul_Id = r.Long();
    d->st_Offset = {};
    if (v >= 4) r.Vector(&d->st_Offset);
    d->pst_Owner = m->pst_GO;
    // The new sample array has no history yet, so the ring position and the last drawn mark
    // restart with it.
    d->ul_Ring = d->ul_LastDrawn = 0;
    return Done(r);
}

// ------------------------------------------------------------------ 10 ObjectChain
void ObjectChain_Create(OBJ_tdst_GameObject* owner, MDF_tdst_Modifier* m, void* source) {
    auto* d = OBJ_New<MDF_tdst_ObjectChain>();
    m->p_Data = d;
    if (source) {
        *d = *static_cast<const MDF_tdst_ObjectChain*>(source);
    } else {
        d->l_Spare = -1;
        d->l_HeadIndex = -1;
        // Until a block is loaded, entry i names object i of the group. The index table has to be
        // filled, and p_Data set, before the call below, because MDF_ObjectChain_ResolveLinks
        // reads both.
        for (uint32_t i = 0; i < MDF_C_ObjectChainMax; ++i) d->aul_Indices[i] = i;
        MDF_ObjectChain_ResolveLinks(m);
    }
    // Done for a copy as well: it starts with its new owner as the head and not with the head of
    // the source. MDF_ObjectChain_ResolveLinks replaces the head only when l_HeadIndex finds an
    // object.
    d->pst_Owner = d->pst_Head = owner;
    d->st_LastOwnerPosition = Position(owner);
    m->ul_Flags |= MDF_C_DisplayPass;
}
int32_t ObjectChain_Load(MDF_tdst_Modifier* m, const uint8_t* data, uint32_t size) {
    Reader r(data, size);
    auto* d = Data<MDF_tdst_ObjectChain>(m);
    r.Skip(4, Absent);
    const uint32_t v = r.Long();
    // A block of version 0 ends here, and the values set by the create function stay in force.
    if (v == 0) return Done(r);
    d->f_LinkLength = r.Float();
    // Version 1 stores gravity as its z component alone, later versions as a full vector. Reading
    // the wrong form would shift every field after it by 8 bytes.
    if (v == 1) {
        d->st_Gravity = {};
        d->st_Gravity.z = r.Float();
    } else {
        r.Vector(&d->st_Gravity);
    }
    d->f_ParamC = r.Float();
    d->f_Floor = r.Float();
    d->f_ParamB = r.Float();
    d->f_ParamA = r.Float();
    d->ul_Flags = r.Long();
    // The link tables hold 50.
    d->ul_LinkCount = std::min(r.Long(), MDF_C_ObjectChainMax);
    // Kept as a signed value because -1 means that no head is named.
    d->l_HeadIndex = static_cast<int32_t>(r.Long());
    // The whole index table is in the block whatever the link count is, so the loop runs over the
    // array and not over ul_LinkCount. The objects themselves are looked up later by
    // MDF_ObjectChain_ResolveLinks.
    for (uint32_t& index : d->aul_Indices) index = r.Long();
    return Done(r);
}

// ------------------------------------------------------------------ 11 SurfaceSprites

MDF_tdst_SurfaceSprites SpriteDefaults() {
    // Used both for a new modifier and as the base of a load, so a field that an old block lacks
    // gets the same value as in a modifier that was never loaded. Fields not set here are zero.
    MDF_tdst_SurfaceSprites d{};
    d.l_PathCount = d.l_Word = -1;
    d.f_SizeScale = 0.01f;
    d.f_ValueScale = 1.0f;
    d.l_MaxLevel = 2;
    d.ul_ElementMask = 0xFFFFFFFFu;
    d.f_Fade = 1.0f;
    for (MDF_tdst_SpriteLayer& l : d.ast_Layers) l = {0, 1.0f, 0.0f, 1.0f};
    d.ul_Flags = 1;
    d.f_EdgeAlpha = d.f_FaceAlpha = 1.0f;
    d.af_Values[0] = d.af_Values[1] = 1.0f;
    return d;
}
void SurfaceSprites_Create(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, void* source) {
    // The table is shared by all modifiers of this type and filled again each time one is created,
    // copies included. A draw of 0 gives -0.5 and a draw of 255 gives 0.49609375, so the values
    // lie around zero and never reach 0.5.
    for (int i = 255; i >= 0; --i) MDF_gaf_SpriteRandom[i] = static_cast<float>(std::rand() & 255) / 256.0f - 0.5f;
    auto* d = OBJ_New<MDF_tdst_SurfaceSprites>();
    *d = source ? *static_cast<const MDF_tdst_SurfaceSprites*>(source) : SpriteDefaults();
    m->p_Data = d;
}
int32_t SurfaceSprites_Load(MDF_tdst_Modifier* m, const uint8_t* data, uint32_t size) {
    Reader r(data, size);
    auto* d = Data<MDF_tdst_SurfaceSprites>(m);
    // The block is read into a local that starts from the defaults. The modifier is overwritten in
    // one assignment after the reader has been tested, so a short block changes nothing in it.
    // Fields of versions newer than the block return to their defaults and do not keep earlier
    // values.
    MDF_tdst_SurfaceSprites s = SpriteDefaults();
    r.Skip(4);
    const uint32_t v = r.Long();
    s.f_SizeScale = r.Float();
    s.f_ValueScale = r.Float();
    r.Skip(4);
    // From here the layout grows by version, each step adding its fields after the older ones. A
    // block of version 5, for example, is read up to the sprite layers, and f_Fade and what
    // follows keep their defaults. A new field has to go behind a new version test at the end.
    if (v >= 1) {
        s.f_ShellOffset = r.Float();
        s.f_SubdivDistance = r.Float();
        s.l_MaxLevel = static_cast<int32_t>(r.Long());
    }
    if (v >= 2) s.ul_ElementMask = r.Long();
    if (v >= 3) s.f_Jitter = r.Float();
    if (v >= 4) r.Bytes(s.auc_LayerBytes, sizeof s.auc_LayerBytes);
    if (v >= 5) {
        for (MDF_tdst_SpriteLayer& l : s.ast_Layers) {
            l.ul_Material = r.Long();
            l.f_Size = r.Float();
            l.f_SizeJitter = r.Float();
            l.f_Value = r.Float();
        }
    }
    if (v >= 6) s.f_Fade = r.Float();
    if (v >= 7) s.ul_Flags = r.Long();
    if (v >= 8) s.f_CameraPush = r.Float();
    if (v >= 9) {
        s.f_EdgeAlpha = r.Float();
        s.f_FaceAlpha = r.Float();
        s.ul_PathMode = r.Long();
        s.f_WaveAmplitude = r.Float();
        s.f_WavePhase = r.Float();
        s.f_PhaseSpeed = r.Float();
        s.f_WaveFrequency = r.Float();
    }
    if (v >= 10) {
        s.af_Values[0] = r.Float();
        s.af_Values[1] = r.Float();
        s.f_SecondPhaseSpeed = r.Float();
    }
    // This test must stay ahead of the assignment, which would otherwise replace good settings
    // with a half-read set.
    if (r.Failed()) return -1;
    *d = s;
    return Done(r);
}

// ------------------------------------------------------------------ 17 RippleTexture
void RippleTexture_FreeMask(MDF_tdst_RippleTexture* d) {
    // The sizes are cleared with the pointers because RippleTexture_Create uses them as the
    // lengths to copy.
    OBJ_Free(d->puc_RowCounts);
    OBJ_Free(d->puc_Columns);
    d->puc_RowCounts = d->puc_Columns = nullptr;
    d->ul_RowBytes = d->ul_ColumnBytes = 0;
}
void RippleTexture_Create(OBJ_tdst_GameObject* owner, MDF_tdst_Modifier* m, void* source) {
    auto* d = OBJ_New<MDF_tdst_RippleTexture>();
    m->p_Data = d;
    // The reset frees whatever buffers the record names before it clears it, so it relies on a new
    // record starting with null pointers. It also wipes pst_Owner, which is why the owner is set
    // at the end of this function.
    if (!source) MDF_RippleTexture_Reset(d);
    if (const auto* s = static_cast<const MDF_tdst_RippleTexture*>(source)) {
        // A copy takes the two selectors and the mask only. The color buffer, the height fields
        // and the state bits of the source are left out, so the copy shares no buffer with it and
        // does not count as listed.
        d->l_SubMaterial = s->l_SubMaterial;
        d->l_Layer = s->l_Layer;
        d->ul_RowBytes = s->ul_RowBytes;
        d->ul_ColumnBytes = s->ul_ColumnBytes;
        d->puc_RowCounts = Own(s->puc_RowCounts, s->ul_RowBytes);
        d->puc_Columns = Own(s->puc_Columns, s->ul_ColumnBytes);
    }
    d->pst_Owner = owner;
}
// The color and height pointers still hold their old addresses after this call. A caller has to
// clear or free the record at once: MDF_RippleTexture_Reset overwrites it and
// RippleTexture_Destroy releases it.
void RippleTexture_FreeBuffers(MDF_tdst_RippleTexture* d) {
    OBJ_Free(d->pul_Colors);
    // The two height fields swap every step: the block starts at the lower.
    OBJ_Free(std::min(d->pw_Previous, d->pw_Current));
    RippleTexture_FreeMask(d);
}
void RippleTexture_Destroy(MDF_tdst_Modifier* m) {
    if (auto* d = Data<MDF_tdst_RippleTexture>(m)) {
        // A listed texture is taken off the list before its buffers are freed, so that the list
        // does not lead to a record that is gone.
        if (d->ul_State & MDF_C_RippleListed) MDF_RippleTexture_Unlist(d);
        RippleTexture_FreeBuffers(d);
    }
    MDF_FreeData(m);
}
int32_t RippleTexture_Load(MDF_tdst_Modifier* m, const uint8_t* data, uint32_t size) {
    Reader r(data, size);
    auto* d = Data<MDF_tdst_RippleTexture>(m);
    // The reset clears the entire record, the owner included, so the owner is restored right after
    // it. Nothing stored in the record before the load survives.
    MDF_RippleTexture_Reset(d);
    d->pst_Owner = m->pst_GO;
    r.Skip(4);
    const uint32_t mask = r.Long();
    if (r.Failed()) return -1;
    // A zero word means the block has no mask; the pointers and sizes then stay empty from the
    // reset.
    if (mask) {
        const uint32_t rows = r.Long();
        // The rows are checked, allocated and read before the column count, which lies behind them
        // in the block. If the column count is bad, the rows stay with the record and are freed
        // with it.
        if (!r.CheckCount(rows, 1, "ripple mask rows past their block")) return -1;
        d->puc_RowCounts = rows ? static_cast<uint8_t*>(OBJ_p_Alloc(rows)) : nullptr;
        d->ul_RowBytes = rows;
        r.Bytes(d->puc_RowCounts, rows);
        const uint32_t columns = r.Long();
        if (!r.CheckCount(columns, 1, "ripple mask columns past their block")) return -1;
        d->puc_Columns = columns ? static_cast<uint8_t*>(OBJ_p_Alloc(columns)) : nullptr;
        d->ul_ColumnBytes = columns;
        r.Bytes(d->puc_Columns, columns);
    }
    return Done(r);
}

// ------------------------------------------------------------------ 18 PointDynamics
void PointDynamics_Free(MDF_tdst_PointDynamics* d) {
    OBJ_Free(d->dst_Points);
    OBJ_Free(d->dst_Springs);
    OBJ_Free(d->dst_Planes);
    d->dst_Points = nullptr;
    d->dst_Springs = nullptr;
    d->dst_Planes = nullptr;
    // PointDynamics_Load depends on these zeros: it raises ul_SpringCount by one for each spring
    // it keeps.
    d->ul_PointCount = d->ul_SpringCount = d->ul_PlaneCount = 0;
}
void PointDynamics_Create(OBJ_tdst_GameObject* owner, MDF_tdst_Modifier* m, void* source) {
    auto* d = OBJ_New<MDF_tdst_PointDynamics>();
    m->p_Data = d;
    m->ul_Flags = MDF_C_DisplayPass;
    if (const auto* s = static_cast<const MDF_tdst_PointDynamics*>(source)) {
        // A copy owns its points, springs and planes.
        *d = *s;
        // The assignment has copied the three pointers of the source, and each is replaced here by
        // an owned array of the same count.
        d->dst_Points = Own(s->dst_Points, s->ul_PointCount);
        d->dst_Springs = Own(s->dst_Springs, s->ul_SpringCount);
        d->dst_Planes = Own(s->dst_Planes, s->ul_PlaneCount);
    } else {
        d->ul_Iterations = d->ul_Passes = 2;
        d->st_Gravity.z = -5.0f;
        d->f_Smoothing = 1.0f;
        d->f_NoiseScaleU = d->f_NoiseScaleV = 0.8f;
        d->f_NoiseSpeedU = d->f_NoiseSpeedV = 1.2f;
        d->f_RestingFriction = 0.5f;
        d->f_SlidingFriction = 0.95f;
        // The starting value is one thirtieth, 1 / 30 = 0.0333.
        d->f_SmoothedStep = 0.033333335f;
        // p_Data has to be set before this call, since the function finds the record through the
        // modifier.
        MDF_PointDynamics_ResolveLinks(m);
    }
    // The collided object and the owner are not inherited: both are set after the assignment, so a
    // copy starts without a collision and with its own owner.
    d->pst_Collided = nullptr;
    d->pst_Owner = owner;
}
void PointDynamics_Destroy(MDF_tdst_Modifier* m) {
    if (auto* d = Data<MDF_tdst_PointDynamics>(m)) PointDynamics_Free(d);
    MDF_FreeData(m);
}
int32_t PointDynamics_Load(MDF_tdst_Modifier* m, const uint8_t* data, uint32_t size) {
    Reader r(data, size);
    auto* d = Data<MDF_tdst_PointDynamics>(m);
    r.Skip(4, Absent);
    const uint32_t v = r.Long();
    if (v == 0) return Done(r);
    // The flags word is read for version 3 exactly. With other versions ul_Flags keeps its value
    // and the block goes straight on to the iterations.
    if (v == 3) d->ul_Flags = r.Long();
    d->ul_Iterations = r.Long();
    d->ul_Passes = r.Long();
    // The three declarators are evaluated from left to right, so the counts are read in file
    // order.
    const uint32_t points = r.Long(), springs = r.Long(), planes = r.Long();
    r.Vector(&d->st_Gravity);
    d->f_Smoothing = r.Float();
    r.Vector(&d->st_WindLow);
    r.Vector(&d->st_WindHigh);
    d->f_NoiseScaleU = r.Float();
    d->f_NoiseScaleV = r.Float();
    d->f_NoiseSpeedU = r.Float();
    d->f_NoiseSpeedV = r.Float();
    if (v >= 2) {
        d->f_RestingFriction = r.Float();
        d->f_SlidingFriction = r.Float();
    }
    // One check covers the three tables: 16 bytes for a point, 12 for a spring, 16 for a plane.
    // With 100 points, 180 springs and 1 plane the rest of the block must hold 1600 + 2160 + 16 =
    // 3776 bytes. The products are made in 64 bits so they cannot wrap. It runs before the old
    // arrays are freed, so a bad count leaves those in place, though the settings above are
    // already replaced.
    if (!r.CheckCount(1, uint64_t{points} * 16 + uint64_t{springs} * 12 + uint64_t{planes} * 16,
                      "point dynamics counts larger than their block")) {
        return -1;
    }
    PointDynamics_Free(d);
    // Points start zeroed: the loader fills flags, index and noise.
    d->dst_Points = points ? OBJ_NewArray<MDF_tdst_PointDynamicsPoint>(points) : nullptr;
    d->ul_PointCount = points;
    for (uint32_t i = 0; i < points; ++i) {
        d->dst_Points[i].ul_Flags = r.Long();
        d->dst_Points[i].ul_Index = r.Long();
        d->dst_Points[i].f_NoiseU = r.Float();
        d->dst_Points[i].f_NoiseV = r.Float();
    }
    d->dst_Springs = springs ? OBJ_NewArray<MDF_tdst_PointDynamicsSpring>(springs) : nullptr;
    for (uint32_t i = 0; i < springs; ++i) {
        // The braces matter: a braced list is evaluated from left to right, so the two point
        // numbers and the float are read in file order. Kept springs are packed to the front. Of 3
        // springs on 8 points, one that names point 9 is left out, ul_SpringCount ends at 2, and
        // the array has one unused place at its end.
        MDF_tdst_PointDynamicsSpring s{r.Long(), r.Long(), r.Float()};
        // A spring naming a point that does not exist is dropped.
        if (s.ul_A < points && s.ul_B < points) d->dst_Springs[d->ul_SpringCount++] = s;
    }
    d->dst_Planes = planes ? OBJ_NewArray<MDF_tdst_PointDynamicsPlane>(planes) : nullptr;
    d->ul_PlaneCount = planes;
    for (uint32_t i = 0; i < planes; ++i) {
        r.Vector(&d->dst_Planes[i].st_Normal);
        d->dst_Planes[i].f_D = r.Float();
    }
    return Done(r);
}

// ------------------------------------------------------------------ 20 Rope2D
MDF_tdst_Rope2DSegment NewSegment() { return MDF_tdst_Rope2DSegment{}; }

void Rope2D_ResolveLinks(MDF_tdst_Modifier* m) {
    auto* d = Data<MDF_tdst_Rope2D>(m);
    // The flag is set even when there is no group, so it says that linking was tried and not that
    // objects were found.
    d->ul_Flags |= 0x1;
    const GRP_tdst_Group* g = MDF_GetGroup(m);
    if (!g) return;
    for (uint32_t i = 0; i < d->ul_SegmentCount; ++i) {
        MDF_tdst_Rope2DSegment& s = d->dst_Segments[i];
        // Kind 4 is turned into kind 8, and segments of kind 8 have no linked object, so the
        // lookup below is skipped for both.
        if (s.ul_Kind == 4) s.ul_Kind = 8;
        if (s.ul_Kind == 8) continue;
        const uint32_t index = s.st_Link.ul_Index;
        s.st_Link.pst_Object = GRP_GetObjectByIndex(g, index);
        // The previous position starts at the place of the linked object. If the group has no such
        // object, the link becomes null and st_Previous keeps its value.
        if (s.st_Link.pst_Object) s.st_Previous = Position(s.st_Link.pst_Object);
    }
}
void Rope2D_Create(OBJ_tdst_GameObject* owner, MDF_tdst_Modifier* m, void* source) {
    auto* d = OBJ_New<MDF_tdst_Rope2D>();
    m->p_Data = d;
    if (const auto* s = static_cast<const MDF_tdst_Rope2D*>(source)) {
        *d = *s;
        // The segments are copied one by one into a new array, with pst_Reference cleared in each
        // so that the copy does not keep a reference taken by the source. An empty rope keeps a
        // null array.
        d->dst_Segments = d->ul_SegmentCount ? OBJ_NewArray<MDF_tdst_Rope2DSegment>(d->ul_SegmentCount) : nullptr;
        for (uint32_t i = 0; i < d->ul_SegmentCount; ++i) {
            d->dst_Segments[i] = s->dst_Segments[i];
            d->dst_Segments[i].pst_Reference = nullptr;
        }
    } else {
        d->f_ParamA = 10.0f;
        d->f_ParamB = 0.5f;
        d->f_Damping = 0.05f;
        d->f_Spring = 10.0f;
        d->l_Sound = -1;
        // The amplitude 0.7853982 is a quarter of pi.
        d->st_Swing.m_fAmplitude = 0.7853982f;
        d->st_Swing.m_fPeriod = 0.75f;
    }
    m->ul_Flags = MDF_C_LatePass;
    d->pst_Owner = owner;
    // Linking needs p_Data and the segment array in place, so it comes after both branches.
    Rope2D_ResolveLinks(m);
    d->st_LastOwnerPosition = Position(owner);
}
void Rope2D_Destroy(MDF_tdst_Modifier* m) {
    if (auto* d = Data<MDF_tdst_Rope2D>(m)) OBJ_Free(d->dst_Segments);
    MDF_FreeData(m);
}
int32_t Rope2D_Load(MDF_tdst_Modifier* m, const uint8_t* data, uint32_t size) {
    Reader r(data, size);
    auto* d = Data<MDF_tdst_Rope2D>(m);
    d->pst_Owner = m->pst_GO;
    const uint32_t v = r.Long();
    if (v >= 4) {
        d->st_Swing.m_fAmplitude = r.Float();
        d->st_Swing.m_fPeriod = r.Float();
        // Version 4 stores a period, which must be read to stay in step with the block but is
        // replaced by 0.75. From version 5 on the stored value is used.
        if (v == 4) d->st_Swing.m_fPeriod = 0.75f;
    }
    // The newest fields come first in this format: a block of version 3 begins with the damping
    // and the spring, one of version 1 with the segment length. A new version has to add its
    // fields ahead of the older ones, after the version word.
    if (v >= 3) {
        d->f_Damping = r.Float();
        d->f_Spring = r.Float();
    }
    if (v >= 2) {
        d->f_ParamA = r.Float();
        d->f_ParamB = r.Float();
    }
    if (v >= 1) {
        d->f_SegmentLength = r.Float();
        r.Vector(&d->st_Acceleration);
        d->f_ParamC = r.Float();
        d->f_ParamD = r.Float();
        d->ul_Flags = r.Long();
        const uint32_t n = r.Long();
        // Four bytes is the least a segment can take: one of kind 8 is stored as its kind alone,
        // any other kind has an index and takes 8. Ten segments therefore need between 40 and 80
        // bytes, and this check proves only the lower figure, which is enough to bound the
        // allocation.
        if (!r.CheckCount(n, 4, "rope segments larger than their block")) return -1;
        OBJ_Free(d->dst_Segments);
        d->dst_Segments = n ? OBJ_NewArray<MDF_tdst_Rope2DSegment>(n) : nullptr;
        d->ul_SegmentCount = n;
        for (uint32_t i = 0; i < n; ++i) {
            d->dst_Segments[i] = NewSegment();
            d->dst_Segments[i].ul_Kind = r.Long();
            // Kind 4 still has an index in the block, so it must be read here although
            // Rope2D_ResolveLinks later turns that kind into 8 and ignores the index. Skipping it
            // would put all later segments out of step.
            if (d->dst_Segments[i].ul_Kind != 8) d->dst_Segments[i].st_Link.ul_Index = r.Long();
        }
    }
    return Done(r);
}

// ------------------------------------------------------------------ 21 WaterRipples
void WaterRipples_Create(OBJ_tdst_GameObject* owner, MDF_tdst_Modifier* m, void* source) {
    auto* d = OBJ_New<MDF_tdst_WaterRipples>();
    m->p_Data = d;
    if (source) {
        *d = *static_cast<const MDF_tdst_WaterRipples*>(source);
    } else {
        d->f_Damping = 0.975f;
        d->f_Speed = 5.0f;
        d->f_ImpactScale = 1.0f;
        d->f_ImpactFactor = 0.8f;
        d->f_DropStrength = -0.15f;
        d->f_Near = 10.0f;
        d->f_FarDamping = 0.9f;
        d->l_NoFarDrops = 1;
        d->l_Resolution = 700;
        // The owner's matrix carried into the view of the display in use.
        if (owner && owner->pst_Matrices) {
            // The owner's matrix alone is the fallback when no display is in use.
            d->st_Surface = owner->pst_Matrices[0];
            if (CurrentDisplay)
                MATH_MulMatrixMatrix(&d->st_Surface, &owner->pst_Matrices[0], &CurrentDisplay->st_Camera.st_ViewMatrix);
        }
    }
    // The tiles and the list link belong to the modifier that built them. A copy drops them and
    // starts unbuilt, so it neither uses the tiles of the source nor takes over its place in the
    // list.
    d->l_Built = 0;
    d->dpst_Tiles = nullptr;
    d->l_TilesAcross = d->l_TilesDown = 0;
    d->pst_Next = nullptr;
    d->pst_Owner = owner;
}
int32_t WaterRipples_Load(MDF_tdst_Modifier* m, const uint8_t* data, uint32_t size) {
    Reader r(data, size);
    auto* d = Data<MDF_tdst_WaterRipples>(m);
    const uint32_t v = r.Long();
    mdfload::ReadMatrix(r, &d->st_Surface);
    d->f_Damping = r.Float();
    d->f_Speed = r.Float();
    d->f_ImpactScale = r.Float();
    d->f_ImpactFactor = r.Float();
    d->f_DropStrength = r.Float();
    // Only whether this number is zero matters further down, so it is held in a local and not
    // stored as read.
    const auto drops = static_cast<int32_t>(r.Long());
    d->l_Resolution = static_cast<int32_t>(r.Long());
    d->f_Near = r.Float();
    d->f_FarDamping = r.Float();
    d->l_NoFarDrops = static_cast<int32_t>(r.Long());
    d->f_Far = r.Float();
    if (v >= 4) d->ul_Word2 = r.Long();
    if (r.Failed()) return -1;
    // The block has these four fields in all versions, but before version 3 their stored values
    // are not used. This has to stay above the fixed values below, because f_FarDamping takes the
    // damping read from the block and not the 0.97 that replaces it.
    if (v < 3) {
        d->f_Near = 0.0f;
        d->f_FarDamping = d->f_Damping;
        d->l_NoFarDrops = 0;
        d->f_Far = 0.0f;
    }
    // These values hold whatever the file says.
    d->l_Resolution = 300;
    d->f_Damping = 0.97f;
    d->f_Speed = 3.5f;
    d->f_DropStrength = -0.2f;
    // The stored number works as a switch: 20 gives 8 drops and an impact factor of 1.5, while 0
    // gives no drops and a factor of 1.0.
    d->l_Drops = drops ? 8 : 0;
    d->f_ImpactFactor = drops ? 1.5f : 1.0f;
    return Done(r);
}

// ------------------------------------------------------------------ 24 WaterDisturber
void WaterDisturber_Create(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, void* source) {
    auto* d = OBJ_New<MDF_tdst_WaterDisturber>();
    m->p_Data = d;
    if (source) {
        *d = *static_cast<const MDF_tdst_WaterDisturber*>(source);
        // The point arrays are made again by the copy's first display.
        d->ul_Started = 0;
        // The copied pointers are dropped, not freed, because the source still owns those arrays.
        // Keeping them would make both destroy functions free the same memory.
        d->ul_PointCount = 0;
        d->dst_Points = nullptr;
        d->pf_Strengths = nullptr;
    } else {
        d->f_StrengthFactor = 1.0f;
        d->f_RandomRange = 1.0f;
    }
    m->ul_Flags = MDF_C_DisplayPass;
}
void WaterDisturber_Destroy(MDF_tdst_Modifier* m) {
    if (auto* d = Data<MDF_tdst_WaterDisturber>(m)) {
        OBJ_Free(d->dst_Points);
        OBJ_Free(d->pf_Strengths);
    }
    MDF_FreeData(m);
}
int32_t WaterDisturber_Load(MDF_tdst_Modifier* m, const uint8_t* data, uint32_t size) {
    Reader r(data, size);
    auto* d = Data<MDF_tdst_WaterDisturber>(m);
    // This factor is not in the block. A loaded modifier gets 1.8 whatever its version, in place
    // of the 1.0 set on creation.
    d->f_StrengthFactor = 1.8f;
    const uint32_t v = r.Long();
    r.Skip(4);
    if (v < 2) return Done(r);
    // The 13 words, 52 bytes, are read in one go and the reader is tested before the fields are
    // filled from them, so a short block leaves only the new strength factor behind.
    uint32_t w[13];
    r.Bytes(w, sizeof w);
    if (r.Failed()) return -1;
    d->ul_RandomMode = w[0];
    // The words are raw bits. Copying the bytes keeps a float as it was stored, where an
    // assignment would convert the integer value.
    std::memcpy(&d->f_RandomRange, &w[1], 4);
    std::memcpy(&d->f_Period, &w[2], 4);
    // Words 5, 8 and 11 are object keys and are passed to RefObject below. The seven words around
    // them are stored without gaps, so w[6] ends up as the third spare value and w[12] as the
    // seventh.
    const uint32_t values[] = {w[3], w[4], w[6], w[7], w[9], w[10], w[12]};
    std::memcpy(d->aul_SpareValues, values, sizeof values);
    mdfload::RefObject(w[5], &d->apst_SpareObjects[0]);
    mdfload::RefObject(w[8], &d->apst_SpareObjects[1]);
    mdfload::RefObject(w[11], &d->apst_SpareObjects[2]);
    return Done(r);
}

// ------------------------------------------------------------------ 28 PaletteFx
// The status bit of particle objects a PaletteFx copy made for itself.
constexpr uint32_t kPaletteFxParticleStatus = 0x10000000;

// A particle object of a copy: its own duplicate in the default world, with
// its own particle generator.
OBJ_tdst_GameObject* PaletteFx_DuplicateParticles(OBJ_tdst_GameObject* o) {
    // A slot without a particle object stays empty in the copy.
    if (!o) return nullptr;
    // Without a default world the duplicate joins no world.
    OBJ_tdst_GameObject* dup =
        OBJ_GameObject_Duplicate(WOR_gpst_DefaultWorld, o, WOR_gpst_DefaultWorld ? 1 : 0, 0, nullptr);
    dup->ul_StatusFlags |= kPaletteFxParticleStatus;
    // The visual of the duplicate gets a generator made from the one it came with, and a reference
    // is taken on the new one. A duplicate without a visual or without a graphic object is
    // returned as it is.
    if (OBJ_tdst_Visual* v = OBJ_pst_GetVisual(dup); v && v->pst_GO) {
        v->pst_GO = PART_Duplicate(v->pst_GO, 0, 0);
        GOBJ_CallAddRef(v->pst_GO);
    }
    return dup;
}

void PaletteFx_Create(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, void* source) {
    auto* d = OBJ_New<MDF_tdst_PaletteFx>();
    m->p_Data = d;
    const auto* s = static_cast<const MDF_tdst_PaletteFx*>(source);
    // With no source the record stays as it was allocated; the mode and its fields come from
    // PaletteFx_Load.
    if (!s) return;
    *d = *s;
    // This mark tells PaletteFx_Destroy that the particle objects were made for this modifier and
    // have to be removed with it.
    d->ul_CopyFlags |= MDF_C_PaletteFxCopy;
    if (d->ul_Mode == 1) {
        // A copied burst starts as not yet triggered, even if the source has already gone off.
        d->st_Burst.ul_Trigger = 0;
        d->st_Burst.f_TriggerTime = 0.0f;
    } else if (d->ul_Mode == 0) {
        MDF_tdst_PaletteFxDissolve& x = d->st_Dissolve;
        // Each slot is taken by reference, so the pointer copied from the source is replaced by
        // the copy's own duplicate. Without this the destroy of the copy would remove the objects
        // of the source.
        for (OBJ_tdst_GameObject*& o : x.apst_Particles) o = PaletteFx_DuplicateParticles(o);
        // The copy's own tracks, freed by its own destroy.
        x.dst_Tracks = Own(s->st_Dissolve.dst_Tracks, x.ul_TrackCount);
        // The count is cleared when there is no table, so that loops over the tracks do not run on
        // a null pointer.
        if (!x.dst_Tracks) x.ul_TrackCount = 0;
        // The saved palettes belong to the source. PaletteFx_Destroy frees whatever these two
        // pointers hold, so the copy has to start with none.
        x.apul_SavedPalettes[0] = x.apul_SavedPalettes[1] = nullptr;
    }
}

void PaletteFx_Destroy(MDF_tdst_Modifier* m) {
    auto* d = Data<MDF_tdst_PaletteFx>(m);
    // Only mode 0 holds arrays and generated objects; in the other modes freeing the record is
    // enough.
    if (d && d->ul_Mode == 0) {
        MDF_tdst_PaletteFxDissolve& x = d->st_Dissolve;
        OBJ_Free(x.dst_Tracks);
        // A world reinit removes the generated objects itself.
        if ((d->ul_CopyFlags & MDF_C_PaletteFxCopy) && !WOR_gb_ReinitInProgress) {
            // This is done for copies alone: the particle objects of a loaded modifier were named
            // by key in its block and are not its to remove. Each one leaves the world before the
            // object itself is removed.
            for (OBJ_tdst_GameObject* o : x.apst_Particles) {
                if (!o) continue;
                OBJ_RemoveFromWorld(WOR_gpst_DefaultWorld, o);
                OBJ_GameObject_Remove(o, 0);
            }
        }
        // The palettes are freed for copies and loaded modifiers alike, also during a world
        // reinit.
        for (uint32_t* palette : x.apul_SavedPalettes) OBJ_Free(palette);
    }
    MDF_FreeData(m);
}

int32_t PaletteFx_Load(MDF_tdst_Modifier* m, const uint8_t* data, uint32_t size) {
    Reader r(data, size);
    auto* d = Data<MDF_tdst_PaletteFx>(m);
    const uint32_t v = r.Long();
    d->ul_Key = r.Long();
    d->ul_Mode = r.Long();
    if (d->ul_Mode == 0) {
        MDF_tdst_PaletteFxDissolve& x = d->st_Dissolve;
        // The done bit is cleared from the stored options, so a loaded dissolve never starts as
        // finished.
        x.ul_Options = r.Long() & ~MDF_C_PaletteFxDone;
        x.f_MainDuration = r.Float();
        if (v > 2) x.f_EndDuration = r.Float();
        // Versions 4 to 7 have one float here that is not kept. It is read to stay in step with
        // the fields after it.
        if (v > 3 && v <= 7) r.Float(Absent);
        mdfload::RefObject(r.Long(), &x.apst_Particles[0]);
        // The slots were added to the format at different times: version 0 has slot 0 alone,
        // versions 1 to 4 have slots 0 and 2, and from version 5 on all three are stored in order.
        if (v > 4) mdfload::RefObject(r.Long(), &x.apst_Particles[1]);
        if (v > 0) mdfload::RefObject(r.Long(), &x.apst_Particles[2]);
        if (v > 5) {
            x.f_PaletteFade = r.Float();
            x.f_PaletteHold = r.Float();
            x.f_SpareDuration = r.Float();
        }
        if (v > 6) {
            x.f_Softness = r.Float();
            x.ul_Tint = r.Long();
        }
        if (v > 7) {
            x.f_GlowSpeed = r.Float();
            x.f_GlowAmplitude = r.Float();
            x.f_PaletteRatio = r.Float();
            x.f_FadeOutDuration = r.Float();
            x.f_FadeInDuration = r.Float();
        }
        // Blocks before version 10 have no track table, so the submaterials and the tracks keep
        // the values they had.
        if (v < 10) return Done(r);
        x.l_SubMaterial = static_cast<int32_t>(r.Long());
        x.l_SubMaterial2 = v >= 17 ? static_cast<int32_t>(r.Long()) : -1;
        if (v > 10) x.ul_StartTrack = r.Long();
        const uint32_t n = r.Long();
        const uint32_t k = v < 14 ? 3 : 7;
        // The size of one track depends on the version: a start time, k start and k end values,
        // one byte, k successor bytes, then a mask byte from version 13 and two floats from
        // version 15. Version 12 gives 4 + 24 + 1 + 3 = 32 bytes, version 17 gives 4 + 56 + 1 + 7
        // + 1 + 8 = 77. A change to the reads in the loop has to be made here too, or the check no
        // longer bounds the allocation.
        const uint32_t each = 4 + 8 * k + 1 + k + (v > 12 ? 1 : 0) + (v > 14 ? 8 : 0);
        if (!r.CheckCount(n, each, "palette track count larger than its block")) return -1;
        OBJ_Free(x.dst_Tracks);
        x.dst_Tracks = n ? OBJ_NewArray<MDF_tdst_PaletteFxTrack>(n) : nullptr;
        x.ul_TrackCount = n;
        for (uint32_t t = 0; t < n; ++t) {
            MDF_tdst_PaletteFxTrack& track = x.dst_Tracks[t];
            track.f_StartTime = r.Float();
            for (uint32_t i = 0; i < k; ++i) track.af_Start[i] = r.Float();
            for (uint32_t i = 0; i < k; ++i) track.af_End[i] = r.Float();
            track.uc_Unused = r.Char();
            // Blocks before version 14 store only three successors for a track. The remaining
            // slots must say that there is no track, because a zero there would name track 0.
            std::memset(track.auc_Next, MDF_C_PaletteFxNoTrack, sizeof track.auc_Next);
            for (uint32_t i = 0; i < k; ++i) {
                // With 4 tracks, a stored 3 is kept and a stored 4 becomes MDF_C_PaletteFxNoTrack,
                // so a kept successor can be used as an index into the table.
                const uint8_t next = r.Char();
                // A successor past the table names no track.
                track.auc_Next[i] = next < n ? next : MDF_C_PaletteFxNoTrack;
            }
            if (v > 12) track.uc_Mask = r.Char();
            if (v > 14) {
                track.f_EndTime = r.Float();
                track.f_Length = r.Float();
            }
        }
        if (v > 11) x.ul_TrackTimeOffset = r.Long();
        if (v >= 16) mdfload::RefObject(r.Long(), &x.pst_Target);
    } else if (d->ul_Mode == 1) {
        MDF_tdst_PaletteFxBurst& b = d->st_Burst;
        // The emitters are not stored record by record. The first three objects come together,
        // their offsets follow after the delay from version 9 on, and the fourth emitter with its
        // offset was added behind them in version 10.
        for (int i = 0; i < 3; ++i) mdfload::RefObject(r.Long(), &b.ast_Emitters[i].pst_Object);
        b.f_HideDelay = r.Float();
        if (v > 8) {
            for (int i = 0; i < 3; ++i) r.Vector(&b.ast_Emitters[i].st_Offset);
        }
        if (v >= 10) {
            mdfload::RefObject(r.Long(), &b.ast_Emitters[3].pst_Object);
            r.Vector(&b.ast_Emitters[3].st_Offset);
        }
    } else if (d->ul_Mode == 2) {
        r.Vector(&d->st_Mode2.st_Vector);
        d->st_Mode2.f_Value = r.Float();
    } else if (d->ul_Mode == 3) {
        d->st_LitTint.ul_BaseColor = r.Long();
        d->st_LitTint.l_SubMaterial = static_cast<int32_t>(r.Long());
    }
    return Done(r);
}

// ------------------------------------------------------------------ 29 SpringSurface
void SpringSurface_Free(MDF_tdst_SpringSurface* d) {
    // The loop runs over the addresses of the five pointers, so it clears the fields of the record
    // and not local copies. The counts are cleared as well, which lets the function run again on
    // an empty record.
    for (MATH_tdst_Vector** a :
         {&d->dst_Rest, &d->dst_Positions, &d->dst_Previous, &d->dst_Displacements, &d->dst_Accelerations}) {
        OBJ_Free(*a);
        *a = nullptr;
    }
    OBJ_Free(d->dst_MeshWeights);
    OBJ_Free(d->dst_CollisionWeights);
    d->dst_MeshWeights = d->dst_CollisionWeights = nullptr;
    d->ul_PointCount = d->ul_MeshWeightCount = d->ul_CollisionWeightCount = 0;
}
void SpringSurface_Defaults(MDF_tdst_SpringSurface* d) {
    d->ul_Flags = 2;
    d->f_SegmentLength = 0.0f;
    d->st_Gravity = {};
    d->st_Gravity.z = -25.0f;
    d->f_Weight = 60.0f;
    d->f_WindFactor = 20.0f;
}
void SpringSurface_Create(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, void* source) {
    auto* d = OBJ_New<MDF_tdst_SpringSurface>();
    m->p_Data = d;
    m->ul_Flags = 0;
    if (const auto* s = static_cast<const MDF_tdst_SpringSurface*>(source)) {
        // A copy owns its arrays.
        *d = *s;
        // The five point arrays share one count and must always have the same length; the two
        // weight tables have counts of their own.
        const uint32_t n = s->ul_PointCount;
        d->dst_Rest = Own(s->dst_Rest, n);
        d->dst_Positions = Own(s->dst_Positions, n);
        d->dst_Previous = Own(s->dst_Previous, n);
        d->dst_Displacements = Own(s->dst_Displacements, n);
        d->dst_Accelerations = Own(s->dst_Accelerations, n);
        d->dst_MeshWeights = Own(s->dst_MeshWeights, s->ul_MeshWeightCount);
        d->dst_CollisionWeights = Own(s->dst_CollisionWeights, s->ul_CollisionWeightCount);
    }
    // This runs for a copy as well, so a copy takes the arrays and counts of the source but starts
    // with the default flags, segment length, gravity, weight and wind factor.
    SpringSurface_Defaults(d);
}
void SpringSurface_Destroy(MDF_tdst_Modifier* m) {
    if (auto* d = Data<MDF_tdst_SpringSurface>(m)) SpringSurface_Free(d);
    MDF_FreeData(m);
}
// Reads one weight table: a count, then 5 bytes per entry, a point number in one byte and a blend
// as a float. On a bad count it returns false before it touches the outputs, so they keep the zero
// count and null pointer left by SpringSurface_Free. On success the caller's record owns the
// array.
bool ReadWeights(Reader& r, uint32_t* count, MDF_tdst_SpringSurfaceWeight** out) {
    const uint32_t n = r.Long();
    if (!r.CheckCount(n, 5, "spring surface weights larger than their block")) return false;
    *count = n;
    *out = n ? OBJ_NewArray<MDF_tdst_SpringSurfaceWeight>(n) : nullptr;
    for (uint32_t i = 0; i < n; ++i) {
        (*out)[i].uc_Point = r.Char();
        (*out)[i].f_Blend = r.Float();
    }
    return true;
}
int32_t SpringSurface_Load(MDF_tdst_Modifier* m, const uint8_t* data, uint32_t size) {
    Reader r(data, size);
    auto* d = Data<MDF_tdst_SpringSurface>(m);
    // Only version 0 is read. Any other version leaves the modifier with the settings it has.
    if (r.Long() != 0) return Done(r);
    const uint32_t flags = r.Long();
    const uint32_t n = r.Long();
    // The settings go into locals first, so nothing in the record changes if the point count turns
    // out to be bad. The declarators are evaluated in order, which matches the order of the fields
    // in the block.
    const float segment = r.Float(), weight = r.Float(), wind = r.Float();
    MATH_tdst_Vector gravity;
    r.Vector(&gravity);
    // A rest position takes 12 bytes, so 81 points need 972 bytes in the block. The same count
    // then sizes five arrays, which is why it must be checked before the allocations below.
    if (!r.CheckCount(n, 12, "spring surface points larger than their block")) return -1;
    SpringSurface_Free(d);
    d->ul_Flags = flags;
    d->f_SegmentLength = segment;
    d->f_Weight = weight;
    d->f_WindFactor = wind;
    d->st_Gravity = gravity;
    d->ul_PointCount = n;
    for (MATH_tdst_Vector** a :
         {&d->dst_Rest, &d->dst_Positions, &d->dst_Previous, &d->dst_Displacements, &d->dst_Accelerations}) {
        *a = OBJ_NewArray<MATH_tdst_Vector>(n);
    }
    // The rest positions are the only point data in the block. The other four arrays start zeroed.
    for (uint32_t i = 0; i < n; ++i) r.Vector(&d->dst_Rest[i]);
    r.Skip(4, Absent);
    // If a weight table fails, the points already loaded stay with the record and
    // SpringSurface_Destroy frees them.
    if (!ReadWeights(r, &d->ul_MeshWeightCount, &d->dst_MeshWeights)) return -1;
    if (!ReadWeights(r, &d->ul_CollisionWeightCount, &d->dst_CollisionWeights)) return -1;
    return Done(r);
}

// ------------------------------------------------------------------ 31 ScriptedPose
constexpr uint32_t kPoseEntryBytes = 76;

void ScriptedPose_Create(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, void* source) {
    auto* d = OBJ_New<MDF_tdst_ScriptedPose>();
    m->p_Data = d;
    if (const auto* s = static_cast<const MDF_tdst_ScriptedPose*>(source)) {
        *d = *s;
        // The copy gets entries of its own, zeroed.
        d->dst_Entries = s->l_Count > 0 ? OBJ_NewArray<MDF_tdst_ScriptedPoseEntry>(static_cast<size_t>(s->l_Count))
                                        : nullptr;
        // The capacity follows the array just allocated and not the capacity of the source, which
        // could be larger. A negative count gives no entries.
        d->l_Capacity = std::max(s->l_Count, 0);
    }
    m->ul_Flags = MDF_C_DisplayPass;
}
void ScriptedPose_Destroy(MDF_tdst_Modifier* m) {
    if (auto* d = Data<MDF_tdst_ScriptedPose>(m)) OBJ_Free(d->dst_Entries);
    MDF_FreeData(m);
}
int32_t ScriptedPose_Load(MDF_tdst_Modifier* m, const uint8_t* data, uint32_t size) {
    Reader r(data, size);
    auto* d = Data<MDF_tdst_ScriptedPose>(m);
    m->ul_Flags = MDF_C_DisplayPass;
    r.Skip(4);
    uint32_t keys[5];
    for (uint32_t& k : keys) k = r.Long();
    const auto n = static_cast<int32_t>(r.Long());
    // A negative count is treated as 0. An entry takes 76 bytes, the last 8 of them for its slot
    // and its active word, so 10 entries need 760.
    if (!r.CheckCount(static_cast<uint32_t>(std::max(n, 0)), kPoseEntryBytes, "pose entries larger than their block"))
        return -1;
    // The object keys were held back until the count passed its check, so a block that fails there
    // queues no references and leaves the old entries in place.
    for (int i = 0; i < 5; ++i) mdfload::RefObject(keys[i], &d->apst_Slots[i]);
    OBJ_Free(d->dst_Entries);
    d->dst_Entries = n >= 1 ? OBJ_NewArray<MDF_tdst_ScriptedPoseEntry>(static_cast<size_t>(n)) : nullptr;
    d->l_Count = d->l_Capacity = n >= 1 ? n : 0;
    for (int32_t i = 0; i < d->l_Count; ++i) {
        mdfload::ReadMatrix(r, &d->dst_Entries[i].st_Matrix);
        d->dst_Entries[i].l_Slot = static_cast<int32_t>(r.Long());
        d->dst_Entries[i].l_Active = static_cast<int32_t>(r.Long());
    }
    return Done(r);
}

}  // namespace

void MDF_ObjectChain_ResolveLinks(MDF_tdst_Modifier* m) {
    auto* d = Data<MDF_tdst_ObjectChain>(m);
    // The flag records that linking was attempted; it is set even if the modifier has no group and
    // nothing could be looked up.
    d->ul_Flags |= MDF_C_ObjectChainLinked;
    const GRP_tdst_Group* g = MDF_GetGroup(m);
    if (!g) return;
    // The limit is applied here again, so the loop stays inside the link tables even if the count
    // did not come through ObjectChain_Load.
    const uint32_t n = std::min(d->ul_LinkCount, MDF_C_ObjectChainMax);
    for (uint32_t i = 0; i < n; ++i) {
        OBJ_tdst_GameObject* o = GRP_GetObjectByIndex(g, d->aul_Indices[i]);
        d->apst_Links[i] = o;
        // The pointer leads to the object's own matrix, so later moves of the object are seen
        // through it. An index without an object gives null in both tables.
        d->apst_Matrices[i] = o ? &o->pst_Matrices[0] : nullptr;
    }
    if (d->l_HeadIndex != -1) {
        // An index that finds nothing keeps the present head, which the create function set to the
        // owner.
        if (OBJ_tdst_GameObject* head = GRP_GetObjectByIndex(g, static_cast<uint32_t>(d->l_HeadIndex))) d->pst_Head = head;
    }
}

// Binds each point to the position it follows: the object of that index in the group or, without a
// group, the attached matrix of that index on the owner. Returns 0 only when there is neither a
// group nor a usable set of attached matrices; 1 does not promise that every point found a source.
int MDF_PointDynamics_ResolveLinks(MDF_tdst_Modifier* m) {
    auto* d = Data<MDF_tdst_PointDynamics>(m);
    d->ul_Flags |= MDF_C_PointDynamicsLinked;
    const GRP_tdst_Group* g = MDF_GetGroup(m);
    const OBJ_tdst_GameObject* owner = m->pst_GO;
    const OBJ_tdst_AttachedMatrices* attached = nullptr;
    if (!g) {
        // The owner's own matrices, not entries that name objects.
        if (owner && (owner->ul_IdentityFlags & OBJ_C_IdentityFlag_AdditionalMatrix) &&
            !(owner->ul_IdentityFlags & OBJ_C_IdentityFlag_AddMatArePointer) && owner->pst_Base)
            attached = owner->pst_Base->pst_AddMatrix;
        if (!attached || !attached->ul_Count || !attached->p_Entries) return 0;
    }
    for (uint32_t i = 0; i < d->ul_PointCount; ++i) {
        MDF_tdst_PointDynamicsPoint& p = d->dst_Points[i];
        if (g) {
            if (OBJ_tdst_GameObject* o = GRP_GetObjectByIndex(g, p.ul_Index)) p.pst_Source = &o->pst_Matrices[0].T;
        } else if (p.ul_Index < attached->ul_Count) {
            // An index past the owner's matrices binds nothing.
            p.pst_Source = &static_cast<MATH_tdst_Matrix*>(attached->p_Entries)[p.ul_Index].T;
        }
        // A point without a source keeps its previous position and its forces unchanged.
        if (!p.pst_Source) continue;
        // The point restarts at the present place of its source with its acceleration, wind and
        // extra vectors cleared, so nothing from an earlier position carries over.
        p.st_Previous = *p.pst_Source;
        p.st_Acceleration = p.st_Wind = p.st_Extra = MATH_tdst_Vector{};
    }
    return 1;
}

// Shared by all ripple textures. Each reset writes it again with the same values, so resetting one
// texture does not disturb the others.
uint32_t MDF_gaul_RipplePalette[256];

void MDF_RippleTexture_Reset(MDF_tdst_RippleTexture* d) {
    for (uint32_t i = 0; i < 256; ++i) {
        // Two full turns over the table.
        const float a = static_cast<float>(i) * 12.566371f / 256.0f;
        // Entry 32 has the angle pi / 2 and a sine of 1, which gives alpha 255 and no grey:
        // 0xFF000000. Entry 160 has 2.5 pi and again a sine of 1, but lies above 128, so grey is
        // 128 and the entry is 0xFF808080. The absolute value is needed because a negative float
        // cannot be converted to an unsigned number.
        const float sine = std::sin(a);
        const auto alpha = static_cast<uint32_t>(255.0f * std::fabs(sine));
        const float sine2 = sine * sine;
        const uint32_t grey = i > 128 ? static_cast<uint32_t>(128.0f * sine2 * sine2) : 0;
        MDF_gaul_RipplePalette[i] = alpha << 24 | grey << 16 | grey << 8 | grey;
    }
    // The buffers are freed before the record is cleared, since clearing it first would lose the
    // pointers. The caller has to set the owner again afterwards.
    RippleTexture_FreeBuffers(d);
    *d = MDF_tdst_RippleTexture{};
}

void MDF_FillSimulatedTypeEntries(MDF_tdst_ModifierDesc* t) {
    // Writes three callbacks of one table entry and leaves the rest of it alone. The table must be
    // long enough to be indexed by each type number used below. Types without a destroy function
    // in this file are given MDF_FreeData directly.
    auto set = [t](uint32_t id, MDF_tdpfn_Create create, MDF_tdpfn_Destroy destroy, MDF_tdpfn_Load load) {
        t[id].pfn_Create = create;
        t[id].pfn_Destroy = destroy;
        t[id].pfn_Load = load;
    };
    set(MDF_C_Type_Morph, Morph_Create, Morph_Destroy, Morph_Load);
    set(MDF_C_Type_MotionTrail, MotionTrail_Create, MotionTrail_Destroy, MotionTrail_Load);
    set(MDF_C_Type_ObjectChain, ObjectChain_Create, MDF_FreeData, ObjectChain_Load);
    set(MDF_C_Type_SurfaceSprites, SurfaceSprites_Create, MDF_FreeData, SurfaceSprites_Load);
    set(MDF_C_Type_RippleTexture, RippleTexture_Create, RippleTexture_Destroy, RippleTexture_Load);
    set(MDF_C_Type_PointDynamics, PointDynamics_Create, PointDynamics_Destroy, PointDynamics_Load);
    set(MDF_C_Type_Rope2D, Rope2D_Create, Rope2D_Destroy, Rope2D_Load);
    set(MDF_C_Type_WaterRipples, WaterRipples_Create, MDF_FreeData, WaterRipples_Load);
    set(MDF_C_Type_WaterDisturber, WaterDisturber_Create, WaterDisturber_Destroy, WaterDisturber_Load);
    set(MDF_C_Type_PaletteFx, PaletteFx_Create, PaletteFx_Destroy, PaletteFx_Load);
    set(MDF_C_Type_SpringSurface, SpringSurface_Create, SpringSurface_Destroy, SpringSurface_Load);
    set(MDF_C_Type_ScriptedPose, ScriptedPose_Create, ScriptedPose_Destroy, ScriptedPose_Load);
    MDF_FillSimulationCallbacks(t);
}

// The working function has internal linkage, so this wrapper is what other source files call to
// link a rope again.
void MDF_Rope2D_ResolveLinks(MDF_tdst_Modifier* m) { Rope2D_ResolveLinks(m); }
