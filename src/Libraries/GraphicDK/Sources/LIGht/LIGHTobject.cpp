/*
 * Provides the light kind of graphic object: its creation, its loading from versioned file
 * records, its release, and its slots in the type table. Loading starts from the creation
 * defaults, converts old versions to the current meaning and, for fog lights, reads two optional
 * lists that the light then owns. Small fixed-capacity lists collect game objects that carry
 * lights. The last functions measure how far the camera is from an object's box by casting a ray.
 */
#include <cmath>
#include <cstring>

#include "Libraries/ENGine/Sources/INTersection/INT.h"
#include "Libraries/ENGine/Sources/OBJects/OBJBoundingvolume.h"
#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJreader.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/LIGht/LIGHTstruct.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "Libraries/Sdk/Sources/MATHs/MATHcolor.h"
#include "PCShell/PClog.h"

namespace {

// Handed to the reader with fields that not every form of the file contains.
constexpr uint32_t kAbsent = LOA_C_SpeedModeAbsent;
// Bytes an entry of the fog-zone lists takes at least in a file (stream form).
constexpr uint64_t kObjectEntryBytes = 4 + 12;
// The 24 bytes are the two corner vectors of 12 bytes each.
constexpr uint64_t kBoxEntryBytes = 24 + sizeof(MATH_tdst_Matrix);
// Far beyond any world: the influence rays have no length limit.
constexpr float kUnlimited = 3.4e38f;
constexpr float kSphereReach = 1000.0f;

// The cast relies on the header being the first member of LightRecord. Other kinds and null give
// null.
LightRecord* AsLight(GraphicObject* go) {
    return GOBJ_GetTypeNumber(go) == GOBJ_C_Type_Light ? reinterpret_cast<LightRecord*>(go) : nullptr;
}

void Report(const char* what, const OBJ_tdst_Reader& r) {
    // After a failed read the position of the failure is printed, otherwise the place reached so
    // far.
    PC_DebugPrintf("LGT_Load: file 0x%08X is damaged: %s (byte %u)\n", LOA_GetCurrentRefKey(), what,
                   r.Failed() ? r.ErrorOffset() : r.Offset());
}

void FreeLists(LightRecord* l) {
    if (l->pst_ObjectList) {
        // Only slots below ul_Count are released, so the count must never include an entry that
        // was not completely filled in.
        for (uint32_t i = 0; i < l->pst_ObjectList->ul_Count; ++i) LOA_ReleaseHandle(l->pst_ObjectList->apst_Handle[i]);
        OBJ_Free(l->pst_ObjectList);
        l->pst_ObjectList = nullptr;
    }
    OBJ_Free(l->pst_BoxList);
    l->pst_BoxList = nullptr;
}

void Destroy(LightRecord* l) {
    // The lists hang off the record, so they have to go before it does.
    FreeLists(l);
    OBJ_ForgetLoadedAddress(l);
    OBJ_Free(l);
}

// The lists hold 8 entries: more in the file are read past and dropped.
bool ReadObjectList(OBJ_tdst_Reader& r, LightRecord* l) {
    const uint32_t count = r.Long();
    if (!count) return !r.Failed();
    // The count is tested against the bytes left before anything is allocated: 1000 entries need
    // at least 16000 bytes.
    if (!r.CheckCount(count, kObjectEntryBytes, "object list longer than the file")) return false;
    auto* list = OBJ_New<LGT_tdst_FogObjectList>();
    // The list is attached before it is filled, so that Destroy finds and frees it when a later
    // entry fails.
    l->pst_ObjectList = list;
    for (uint32_t i = 0; i < count && !r.Failed(); ++i) {
        const uint32_t key = r.Long();
        MATH_tdst_Vector point;
        r.Vector(&point);
        const float depth = r.Float(kAbsent);
        // Surplus entries must still be read, because the box list follows in the same stream.
        // With 10 entries, the last two are read without being stored.
        if (i >= LGT_C_FogListSlots || r.Failed()) continue;
        // An entry without a usable key keeps its slot with a null handle, so its point and depth
        // are still stored.
        list->apst_Handle[i] = key && key != BIG_C_InvalidKey ? LOA_GetHandleByKey(key) : nullptr;
        list->ast_Point[i] = point;
        list->af_Depth[i] = depth;
        // The count is raised last, which keeps a half-read entry out of the list.
        list->ul_Count = i + 1;
    }
    return !r.Failed();
}

// Works like the object list, but the entries are plain corners and matrices with no handles, so
// freeing the block is enough.
bool ReadBoxList(OBJ_tdst_Reader& r, LightRecord* l) {
    const uint32_t count = r.Long();
    if (!count) return !r.Failed();
    if (!r.CheckCount(count, kBoxEntryBytes, "box list longer than the file")) return false;
    auto* list = OBJ_New<LGT_tdst_FogBoxList>();
    l->pst_BoxList = list;
    for (uint32_t i = 0; i < count && !r.Failed(); ++i) {
        MATH_tdst_Vector corners[2];
        MATH_tdst_Matrix m;
        r.Vector(&corners[0]);
        r.Vector(&corners[1]);
        r.Matrix(&m);
        if (i >= LGT_C_FogListSlots || r.Failed()) continue;
        list->ast_Corner[i][0] = corners[0];
        list->ast_Corner[i][1] = corners[1];
        list->ast_Matrix[i] = m;
        list->ul_Count = i + 1;
    }
    return !r.Failed();
}

// The object's box moved to its position.
bool WorldBox(const OBJ_tdst_GameObject* o, INT_tdst_Box* box) {
    if (!o || !o->pst_BV || !o->pst_Matrices) return false;
    const float* v = o->pst_BV;
    if (OBJ_BV_GetType(v) != OBJ_C_BV_AABBox) v += 6;  // the reference box of a sphere or cylinder
    // Only the position is applied, not rotation or scale: a minimum x of -1 on an object at x 10
    // becomes 9.
    const MATH_tdst_Vector& p = o->pst_Matrices[0].T;
    box->st_Min = {v[0] + p.x, v[1] + p.y, v[2] + p.z};
    box->st_Max = {v[3] + p.x, v[4] + p.y, v[5] + p.z};
    return true;
}

// Where the ray from `from` towards `to` meets the box; false when it misses.
bool RayHit(const MATH_tdst_Vector& from, const MATH_tdst_Vector& to, const INT_tdst_Box& box, MATH_tdst_Vector* hit) {
    MATH_tdst_Vector dir = {to.x - from.x, to.y - from.y, to.z - from.z};
    const float len = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
    // When both points coincide the direction stays zero instead of being divided by zero.
    if (len > 0.0f) dir = {dir.x / len, dir.y / len, dir.z / len};
    float distance = 0.0f;
    const int r = INT_RayAABBox(&from, &dir, &box, hit, kUnlimited, &distance);
    if (r == 1) *hit = from;  // starts inside
    return r != 0;
}

}  // namespace

// Both identity flags and the extended part must be present, and the object found there must
// really be of the light type.
LightRecord* LGT_GetLight(const OBJ_tdst_GameObject* o) {
    if (!o || !(o->ul_IdentityFlags & OBJ_C_IdentityFlag_Lights)) return nullptr;
    if (!(o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) || !o->pst_Extended) return nullptr;
    return AsLight(o->pst_Extended->pst_Light);
}

// ------------------------------------------------------------------ type slots

GraphicObject* LGT_Create(uint32_t) {
    // The reference count starts at 0. The values set here also stand in for fields that older
    // files do not have.
    auto* l = OBJ_New<LightRecord>();
    GOBJ_InitHeader(&l->st_Header, GOBJ_C_Type_Light);
    l->ul_Flags = LGT_C_DefaultFlags;
    l->ul_Color = 0x00FFFFFF;
    l->f_Near = 2.0f;
    l->f_Far = 5.0f;
    l->f_ParamA = 0.1f;
    l->f_ParamB = 0.2f;
    l->f_ParamC = 1.0f;
    return &l->st_Header;
}

// The cursor moves only on success. On a damaged record the partly built light is destroyed, null
// is returned and the caller's cursor stays where it was. The header argument is not used.
GraphicObject* LGT_Load(GraphicObject*, const uint8_t** cursor, const uint8_t* end, uint32_t, uint32_t version) {
    if (!cursor || !*cursor || !end || end < *cursor) return nullptr;
    OBJ_tdst_Reader r(*cursor, static_cast<uint32_t>(end - *cursor));
    auto* l = reinterpret_cast<LightRecord*>(LGT_Create(GOBJ_C_Type_Light));

    uint32_t flags = r.Long();
    // Before version 2 the bit 0x8 said what LGT_C_Flag_On says now. Such a record also passes
    // through the next step, since its version is below 3 as well.
    if (version < 2 && (flags & 0x8)) flags = (flags & ~0x8u) | LGT_C_Flag_On;
    if (version < 3) flags = (flags & ~0x8FE60u) | LGT_C_Flag_Old;
    l->ul_Flags = flags;
    const uint32_t colour = r.Long();
    // Colours from before version 4 are blended half and half with 0.
    l->ul_Color = version < 4 ? MATH_BlendColor(0, colour, 0.5f) : colour;
    // The value is dropped, but it must be read to keep the following fields in step.
    if (version >= 5) r.Long(kAbsent);
    l->f_Near = r.Float();
    l->f_Far = r.Float();
    l->f_ParamA = r.Float();
    l->f_ParamB = r.Float();
    // A version 0 record has no such field and keeps the 1.0 from LGT_Create.
    if (version >= 1) l->f_ParamC = r.Float();
    if (version < 6) r.Long(kAbsent);

    bool ok = !r.Failed();
    if (ok && LGT_Kind(l) == LGT_C_Kind_Fog) {
        if (version < 7) l->f_ParamA = 1.0f;
        // Version 8 brought the object list and version 9 the box list behind it, so a version 8
        // fog light ends after the first.
        if (version >= 8) ok = ReadObjectList(r, l);
        if (ok && version >= 9) ok = ReadBoxList(r, l);
    }
    if (!ok) {
        // The reader has a message only if it failed itself, hence the general text for the other
        // case.
        Report(r.Failed() ? r.Error() : "light record", r);
        Destroy(l);
        return nullptr;
    }
    // Keeps a gap between near and far: 4.5 and 5 differ by less than 1, so near becomes 0.75 * 5
    // = 3.75. A near of 0.2 with a far of 0.8 stays, being already below 0.6.
    if (LGT_Kind(l) == LGT_C_Kind_Omni && l->f_Far - l->f_Near < 1.0f) l->f_Near = std::fmin(l->f_Near, 0.75f * l->f_Far);
    *cursor = r.Position();
    return &l->st_Header;
}

int32_t LGT_Release(GraphicObject* go) {
    LightRecord* l = AsLight(go);
    if (!l) return 0;
    // The count is lowered after the comparison: 2 becomes 1 and is returned, while 1 or 0
    // destroys the light. The default release would free the record but not its fog lists.
    if (l->st_Header.l_RefCount-- > 1) return l->st_Header.l_RefCount;
    Destroy(l);
    return 0;
}

uint32_t LGT_Prepare(OBJ_tdst_Visual*, uint32_t* out) {
    if (out) *out = 0;
    // The result is the flag bit itself, 2 or 0, so test it for non-zero and not for 1.
    return CurrentDisplay ? (CurrentDisplay->ul_GlobalFlags & 0x2) : 0;
}

// Slots not named here keep their defaults, among them adding a reference. Lights have no
// duplicate function at all, so that slot must be tested before it is called.
void LGT_InitModule() {
    GraphicObjectType& t = GraphicObjectTypeTable[GOBJ_C_Type_Light];
    t.pfn_Create = LGT_Create;
    t.pfn_Load = LGT_Load;
    t.pfn_Duplicate = nullptr;
    t.pfn_Release = LGT_Release;
    t.pfn_Prepare = LGT_Prepare;
    t.pfn_Render = nullptr;
}

// ------------------------------------------------------------------ lists

void LGT_InitList(LGT_tdst_List* list, int32_t max) {
    list->l_Max = max;
    list->l_Count = 0;
    // The list stores bare pointers and takes no references. With a max of 0 or less there is no
    // array, and adding does nothing.
    list->dpst_Object = max > 0 ? OBJ_NewArray<OBJ_tdst_GameObject*>(static_cast<size_t>(max)) : nullptr;
}

void LGT_FreeList(LGT_tdst_List* list) {
    OBJ_Free(list->dpst_Object);
    list->dpst_Object = nullptr;
    list->l_Max = list->l_Count = 0;
}

void LGT_ResetList(LGT_tdst_List* list) {
    // The array is kept for reuse, and entries beyond the count are stale.
    if (list) list->l_Count = 0;
}

void LGT_AddToList(LGT_tdst_List* list, OBJ_tdst_GameObject* light) {
    // A full list drops the light without a sign: with a max of 2, the third one is lost.
    // Duplicates are not looked for.
    if (!list || !list->dpst_Object || list->l_Count >= list->l_Max) return;
    list->dpst_Object[list->l_Count++] = light;
}

OBJ_tdst_GameObject* LGT_FindOfKind(WOR_tdst_World*, OBJ_tdst_GameObject* o, uint32_t kind) {
    const LightRecord* l = LGT_GetLight(o);
    return l && LGT_Kind(l) == kind ? o : nullptr;
}

// ------------------------------------------------------------------ influence

float LGT_TestBoxInfluence(const DisplayCamera* camera, const OBJ_tdst_GameObject* o) {
    INT_tdst_Box box;
    if (!camera || !WorldBox(o, &box)) return 0.0f;
    const MATH_tdst_Vector c = camera->st_Matrix.T;
    const MATH_tdst_Vector s = MATH_GetRowK(&camera->st_Matrix);
    MATH_tdst_Vector hit;
    if (!RayHit(c, o->pst_Matrices[0].T, box, &hit)) return 0.0f;
    return (hit.x - c.x) * s.x + (hit.y - c.y) * s.y + (hit.z - c.z) * s.z;
}

// The ray starts 1000 units along the K row and runs back towards the camera, so it meets the far
// side first: the same box gives 12. It carries on past the camera, so a box behind it can be hit
// too, and the distance returned is still positive.
float LGT_TestSphereInfluence(const DisplayCamera* camera, const OBJ_tdst_GameObject* o) {
    INT_tdst_Box box;
    if (!camera || !WorldBox(o, &box)) return 0.0f;
    const MATH_tdst_Vector c = camera->st_Matrix.T;
    const MATH_tdst_Vector s = MATH_GetRowK(&camera->st_Matrix);
    const MATH_tdst_Vector f = {c.x + kSphereReach * s.x, c.y + kSphereReach * s.y, c.z + kSphereReach * s.z};
    MATH_tdst_Vector hit;
    if (!RayHit(f, c, box, &hit)) return 0.0f;
    const MATH_tdst_Vector d = {hit.x - c.x, hit.y - c.y, hit.z - c.z};
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}
