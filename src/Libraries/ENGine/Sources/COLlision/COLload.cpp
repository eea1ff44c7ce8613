/*
 * Turns the bytes of collision files into material lists, cobs, cob sets, zone definitions and
 * zone sets, and later ties them to a game object. Each callback reads a file by locator and hands
 * the bytes to a FromBuffer loader, which reads through a Load and gives back null when the data
 * is damaged. Files name one another by key, so a loader queues references whose destinations are
 * filled in separately. COL_CreateObjectCobs has to run after they have arrived: it takes the
 * reference counts, points slots at zones and clears the object's identity flag for a part it
 * cannot use.
 */
#include "Libraries/ENGine/Sources/COLlision/COLload.h"

#include <algorithm>
#include <cstring>

#include "Libraries/ENGine/Sources/COLlision/COLcob.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJreader.h"
#include "Libraries/ENGine/Sources/WORld/LineEvt.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGdefs.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "PCShell/PClog.h"

namespace {

// Marks fields that are not stored in speed mode. Reads given this flag must stay in step with the
// file, or every later field is taken from the wrong offset.
constexpr uint32_t kAbsent = LOA_C_SpeedModeAbsent;
// A zone-set file of this length names only its definition; a cob-set file
// of this length is a single cob key.
constexpr uint32_t kShortForm = 4;
// A material list this short is searched linearly.
constexpr uint32_t kLinearMaterials = 10;

// One load of one file: the bounded cursor, the references queued since it
// began (withdrawn when the file turns out damaged), and the report.
class Load {
public:
    // The number of waiting references is taken before the file queues its own, so a Load must be
    // constructed before the first Ref of its file.
    Load(const uint8_t* data, uint32_t length, const char* caller)
        : r(data, length), caller_(caller), waiting_at_start_(LOA_GetWaitingRefCount()) {}

    OBJ_tdst_Reader r;

    // Queues a reference the file makes. A file that names itself (a zone set
    // as its own definition, a cob set as one of its cobs) would receive its
    // own record, of another kind, once that is registered: the reference is
    // dropped as damage and its destination left null.
    void Ref(uint32_t key, void** destination, LOA_tdpfnul_Callback callback, uint32_t flags = LOA_C_MustExist,
             LOA_tdpfnv_Taken taken = nullptr) {
        // After a failed read the key is not meaningful, so nothing is queued for it.
        if (r.Failed()) return;
        const BIG_KEY own = LOA_GetCurrentRefKey();
        // The two keys are compared by the position they resolve to, not by value, so different
        // keys that lead to the same position also count as the file naming itself.
        if (own && key != 0 && key != BIG_C_InvalidKey && BIG_ul_SearchKeyToPos(key) == BIG_ul_SearchKeyToPos(own)) {
            PC_DebugPrintf("%s: file 0x%08X names itself (0x%08X)\n", caller_, own, key);
            *destination = nullptr;
            return;
        }
        LOA_MakeFileRef(key, destination, callback, flags, taken);
    }
    // Reports the damage and withdraws the file's references; the caller
    // frees what it built and returns null.
    void Damaged() {
        PC_DebugPrintf("%s: file 0x%08X is damaged: %s (offset %u)\n", caller_, LOA_GetCurrentRefKey(),
                       r.Error() ? r.Error() : "unreadable", r.ErrorOffset());
        // The queued references hold addresses inside the record the caller is about to free. They
        // have to be withdrawn before that, or a later arrival would be written into freed memory.
        LOA_WithdrawRefsAfter(waiting_at_start_);
    }
    // A count of entries of `each` bytes that must fit in what is left.
    bool Fits(uint64_t count, uint64_t each, const char* what) { return r.CheckCount(count, each, what); }
    // A name of the archive form: its length word, then its bytes.
    void Name() {
        // The length word is read in both forms, while the name's bytes follow it only where they
        // are present. The name itself is not kept.
        const uint32_t n = r.Long();
        if (r.Present(kAbsent) && Fits(n, 1, "name longer than the file")) r.Skip(n, kAbsent);
    }

private:
    const char* caller_;
    int32_t waiting_at_start_;
};

// Reads a zone record; `set_encoding` adds the padding byte that zone-set
// files carry before the name length.
void ReadZone(Load& l, COL_tdst_Zone* z, bool set_encoding) {
    // The order of the reads is the file layout. An archive zone-set record with an empty name
    // takes 4 bytes, 1 of padding, 4 of name length and 1 more, so its shape starts at offset 10;
    // in speed mode the two single bytes are absent and it starts at 8.
    OBJ_tdst_Reader& r = l.r;
    z->uc_Flags = r.Char();
    z->uc_Shape = r.Char();
    z->uc_Byte2 = r.Char();
    z->uc_Byte3 = r.Char();
    if (set_encoding) r.Skip(1, kAbsent);
    l.Name();
    r.Skip(1, kAbsent);
    const uint32_t size = COL_ShapeSize(z->uc_Shape);
    // Null is stored before the size is tested, so a shape code of size 0, or a shape cut short,
    // leaves a zone that can still be freed.
    z->p_Shape = nullptr;
    if (size && l.Fits(1, size, "zone shape cut short")) {
        z->p_Shape = OBJ_p_AllocZero(size);
        r.Bytes(z->p_Shape, size);
    }
}

// Returns null for a count of 0 as well as for a count that cannot fit, so callers tell the two
// apart through r.Failed(). When a record fails midway the array is still returned, partly filled,
// for the caller to free.
COL_tdst_Zone* ReadZones(Load& l, uint32_t count, bool set_encoding) {
    if (!count) return nullptr;
    // A zone record is at least its four bytes and its name length.
    if (!l.Fits(count, 8, "zone count larger than the file")) return nullptr;
    auto* zones = OBJ_NewArray<COL_tdst_Zone>(count);
    for (uint32_t i = 0; i < count && !l.r.Failed(); ++i) ReadZone(l, &zones[i], set_encoding);
    return zones;
}

const uint8_t* ReadFile(uint32_t locator, uint32_t* length, const char* caller) {
    return OBJ_pc_ReadReferencedFile(locator, length, caller);
}

// ------------------------------------------------------------ triangle cobs

bool ReadGeometry(Load& l, COL_tdst_Cob* cob, uint8_t flags) {
    // Reads points, face normals, elements with their triangles, then the optional neighbours and
    // cells, in file order. The geometry is attached to the cob before anything is read, so on a
    // false return the caller can free whatever was built through COL_FreeCob.
    OBJ_tdst_Reader& r = l.r;
    auto* g = OBJ_New<COL_tdst_CobGeometry>();
    cob->p_Data = g;

    const uint32_t points = r.Long();
    // Each count is checked against the bytes left before it is stored or used for an allocation.
    // A damaged count therefore neither asks for a huge array nor stays behind in the record.
    if (!l.Fits(points, sizeof(MATH_tdst_Vector), "point count larger than the file")) return false;
    g->l_NbPoints = points;
    g->dst_Point = OBJ_NewArray<MATH_tdst_Vector>(points);
    r.Bytes(g->dst_Point, points * sizeof(MATH_tdst_Vector));

    const uint32_t faces = r.Long();
    if (!l.Fits(faces, sizeof(MATH_tdst_Vector), "face-normal count larger than the file")) return false;
    g->l_NbFaces = faces;
    g->dst_FaceNormal = OBJ_NewArray<MATH_tdst_Vector>(faces);
    r.Bytes(g->dst_FaceNormal, faces * sizeof(MATH_tdst_Vector));

    const uint32_t elements = r.Long();
    // An element is at least its eight-byte header.
    if (!l.Fits(elements, 8, "element count larger than the file")) return false;
    g->l_NbElements = elements;
    g->dst_Element = elements ? OBJ_NewArray<COL_tdst_CobElement>(elements) : nullptr;
    uint64_t total = 0;
    for (uint32_t e = 0; e < elements; ++e) {
        COL_tdst_CobElement& el = g->dst_Element[e];
        el.uw_NbTriangles = r.Short();
        el.uw_Reserved = r.Short();
        el.ul_MaterialId = r.Long();
        // Six bytes are the three 16-bit point indices of a triangle. The neighbours are stored in
        // a section of their own further on.
        if (!l.Fits(el.uw_NbTriangles, 6, "triangle count larger than the file")) return false;
        if (!el.uw_NbTriangles) continue;
        el.dst_Triangle = OBJ_NewArray<COL_tdst_CobTriangle>(el.uw_NbTriangles);
        for (uint32_t t = 0; t < el.uw_NbTriangles; ++t) {
            COL_tdst_CobTriangle& tri = el.dst_Triangle[t];
            for (uint16_t& p : tri.auw_Point) {
                p = r.Short();
                // Fail records the damage but does not leave the loop. The bad index stays in the
                // triangle until the r.Failed() test after the elements rejects the whole
                // geometry.
                if (p >= points) r.Fail("triangle point index beyond the points");
            }
            // The default for a file without a neighbour section. When there is one, each of these
            // values is overwritten below.
            for (uint16_t& n : tri.auw_Neighbour) n = COL_C_NoNeighbour;
        }
        total += el.uw_NbTriangles;
    }
    if (r.Failed()) return false;
    // Surplus normals are accepted, missing ones are not. Elements of 3 and 2 triangles give a
    // total of 5, so 5 or more normals pass and 4 fail.
    if (faces < total) {
        r.Fail("fewer face normals than triangles");
        return false;
    }

    // The neighbour section: always in streams; in the archive form only
    // behind its marker, and a word that is not the marker belongs to the
    // line events.
    bool neighbours = true;
    if (!r.SpeedMode()) {
        uint32_t marker = 0;
        // The word is copied without moving the cursor, and skipped only when it is the marker.
        // Otherwise it has to remain unread for LineEvt_Load. Fewer than 4 bytes left means no
        // neighbours, not damage.
        neighbours = r.Remaining() >= 4 && (std::memcpy(&marker, r.Position(), 4), marker == COL_C_NeighbourMarker);
        if (neighbours) r.Skip(4);
    }
    if (neighbours) {
        if (!l.Fits(total, 6, "neighbour section cut short")) return false;
        for (uint32_t e = 0; e < elements; ++e) {
            COL_tdst_CobElement& el = g->dst_Element[e];
            for (uint32_t t = 0; t < el.uw_NbTriangles; ++t) {
                for (uint16_t& n : el.dst_Triangle[t].auw_Neighbour) {
                    n = r.Short();
                    // Neighbour indices are checked against the triangles of all elements
                    // together, not those of one element. With elements of 3 and 2 triangles,
                    // index 4 is valid and 5 is not, apart from the value for no neighbour.
                    if (n != COL_C_NoNeighbour && n >= total) r.Fail("neighbour index beyond the triangles");
                }
            }
        }
        if (r.Failed()) return false;
    }

    // Cells are read only when the neighbours were. An archive file that has the cell flag but no
    // marker goes straight on to its line events.
    if ((flags & COL_C_CobFlag_Cells) && neighbours) {
        const uint32_t count = r.Long();
        // A cell is at least its list count and two corners.
        if (!l.Fits(count, 28, "cell count larger than the file")) return false;
        auto* cells = OBJ_New<COL_tdst_CellSet>();
        g->pst_Cells = cells;
        cells->dst_Cell = OBJ_NewArray<COL_tdst_Cell>(count);
        cells->l_Capacity = static_cast<int32_t>(count);
        for (uint32_t c = 0; c < count; ++c) {
            COL_tdst_Cell& cell = cells->dst_Cell[c];
            // The count grows as each cell is begun, while the capacity holds the full number from
            // the start. After an early return the count covers just the cells that were reached;
            // l_NbLists below works the same way.
            cells->l_NbCells = static_cast<int32_t>(c + 1);
            const uint32_t lists = r.Long();
            r.Vector(&cell.st_Max);
            r.Vector(&cell.st_Min);
            if (!l.Fits(lists, 4, "cell list count larger than the file")) return false;
            cell.dst_List = lists ? OBJ_NewArray<COL_tdst_CellList>(lists) : nullptr;
            for (uint32_t i = 0; i < lists; ++i) {
                COL_tdst_CellList& list = cell.dst_List[i];
                cell.l_NbLists = static_cast<int32_t>(i + 1);
                list.uw_Element = r.Short();
                list.uw_NbTriangles = r.Short();
                // Returns at once, unlike the index checks that only record a failure, because the
                // element number is used as an array index a few lines below.
                if (list.uw_Element >= elements) {
                    r.Fail("cell list of an element beyond the elements");
                    return false;
                }
                if (!l.Fits(list.uw_NbTriangles, 2, "cell list longer than the file")) return false;
                // Cell triangles are numbered within their own element, unlike neighbours. In an
                // element of 2 triangles the valid numbers are 0 and 1, whatever the other
                // elements hold.
                const uint32_t limit = g->dst_Element[list.uw_Element].uw_NbTriangles;
                if (list.uw_NbTriangles) list.puw_Triangle = OBJ_NewArray<uint16_t>(list.uw_NbTriangles);
                for (uint32_t t = 0; t < list.uw_NbTriangles; ++t) {
                    list.puw_Triangle[t] = r.Short();
                    if (list.puw_Triangle[t] >= limit) r.Fail("cell triangle beyond its element");
                }
                if (r.Failed()) return false;
            }
        }
    }
    return !r.Failed();
}

}  // namespace

// ------------------------------------------------------------ game materials

COL_tdst_GameMaterialList* COL_LoadGameMaterialsFromBuffer(const uint8_t* data, uint32_t length) {
    Load l(data, length, "COL_ul_CallbackLoadGameMaterials");
    OBJ_tdst_Reader& r = l.r;
    const uint32_t n = r.Long();
    // Each material needs 4 bytes for its id and 16 for its record, so 3 materials need 60 bytes.
    // This one check covers all the reads below, which is why none of them is tested again.
    if (!l.Fits(n, 4 + 16, "material count larger than the file")) {
        l.Damaged();
        return nullptr;
    }
    auto* list = OBJ_New<COL_tdst_GameMaterialList>();
    list->ul_NbMaterials = n;
    list->pul_Id = OBJ_NewArray<uint32_t>(n);
    list->dst_Material = OBJ_NewArray<COL_tdst_GameMaterial>(n);
    // All ids come first in the file, then all records. Entry i of one array belongs to entry i of
    // the other, so the two must never be reordered separately.
    r.Bytes(list->pul_Id, n * 4);
    for (uint32_t i = 0; i < n; ++i) {
        COL_tdst_GameMaterial& m = list->dst_Material[i];
        m.ul_Flags = r.Long();
        m.f_ValueA = r.Float();
        m.f_ValueB = r.Float();
        m.uc_ContactType = r.Char();
        m.uc_Extra = r.Char();
        m.uw_Id = r.Short();
    }
    return list;
}

void* COL_ul_CallbackLoadGameMaterials(uint32_t locator) {
    uint32_t length = 0;
    const uint8_t* data = ReadFile(locator, &length, "COL_ul_CallbackLoadGameMaterials");
    return data ? COL_LoadGameMaterialsFromBuffer(data, length) : nullptr;
}

// ------------------------------------------------------------ cobs

COL_tdst_Cob* COL_LoadCobFromBuffer(const uint8_t* data, uint32_t length) {
    Load l(data, length, "COL_ul_CallbackLoadCob");
    OBJ_tdst_Reader& r = l.r;
    const uint32_t materials = r.Long();
    const uint8_t kind = r.Char();
    // The material bit of the file is ignored. It is set again below when the file gives a
    // material key, so the flag follows the key and not the stored byte.
    const uint8_t flags = r.Char() & static_cast<uint8_t>(~COL_C_CobFlag_GameMaterials);
    if (r.Failed()) {
        l.Damaged();
        return nullptr;
    }
    // There is no kind 4: such a file yields no cob.
    if (kind != COL_C_Cob_Box && kind != COL_C_Cob_Sphere && kind != COL_C_Cob_Cylinder &&
        kind != COL_C_Cob_Triangles)
        return nullptr;

    // Nothing has been queued or allocated before this point, which is why an unknown kind can
    // return directly. From here on, every failure has to go through the common exit that
    // withdraws the reference and frees the cob.
    auto* cob = OBJ_New<COL_tdst_Cob>();
    cob->uc_Kind = kind;
    cob->uc_Flags = flags;
    if (materials != BIG_C_InvalidKey) {
        // The list may arrive later or not at all, and the flag below is set regardless. Code that
        // needs the materials must test the pointer, as COL_GetElementMaterial does.
        l.Ref(materials, reinterpret_cast<void**>(&cob->pst_GameMaterials), COL_ul_CallbackLoadGameMaterials);
        cob->uc_Flags |= COL_C_CobFlag_GameMaterials;
    }
    bool ok;
    if (kind == COL_C_Cob_Triangles) {
        ok = ReadGeometry(l, cob, flags);
    } else {
        auto* shape = OBJ_New<COL_tdst_CobShape>();
        cob->p_Data = shape;
        shape->ul_MaterialId = r.Long();
        const uint32_t size = COL_ShapeSize(kind);
        ok = l.Fits(1, size, "cob shape cut short");
        if (ok) {
            shape->p_Shape = OBJ_p_AllocZero(size);
            r.Bytes(shape->p_Shape, size);
        }
    }
    if (ok) {
        auto** events = reinterpret_cast<LineEvt_tdst_List**>(&cob->pst_LineEvents);
        // The line events are parsed straight from the buffer, outside the reader. The result is
        // the number of bytes used, which the cursor is then advanced by, or a negative value for
        // damage.
        const int32_t used = LineEvt_Load(events, r.Position(), r.Remaining());
        if (used < 0)
            r.Fail("line events damaged");
        else
            r.Advance(static_cast<uint32_t>(used));
    }
    if (!ok || r.Failed()) {
        l.Damaged();
        // The withdrawn material reference never arrives.
        cob->pst_GameMaterials = nullptr;
        COL_FreeCob(cob);
        return nullptr;
    }
    // Loading counts no user. ResolveCobs raises this for each set entry it resolves, and relies
    // on the start at 0 to know when to count the material list.
    cob->uw_NbRefs = 0;
    return cob;
}

void* COL_ul_CallbackLoadCob(uint32_t locator) {
    uint32_t length = 0;
    const uint8_t* data = ReadFile(locator, &length, "COL_ul_CallbackLoadCob");
    return data ? COL_LoadCobFromBuffer(data, length) : nullptr;
}

// ------------------------------------------------------------ cob sets

COL_tdst_CobSet* COL_LoadCobSetFromBuffer(const uint8_t* data, uint32_t length) {
    Load l(data, length, "COL_ul_CallbackLoadCobSet");
    OBJ_tdst_Reader& r = l.r;
    uint32_t count;
    auto* set = OBJ_New<COL_tdst_CobSet>();
    // In the short form the whole file is the key, so no header is read and the enable mask is
    // given all its bits.
    if (length == kShortForm) {
        count = 1;
        set->uc_EnableMask = 255;
    } else {
        count = r.Char();
        set->uc_EnableMask = r.Char();
        set->uc_Byte2 = r.Char();
        set->uc_Byte3 = r.Char();
        if (count > COL_C_MaxCobs) r.Fail("more cobs than a set holds");
        if (!l.Fits(count, 4, "cob count larger than the file")) {
            l.Damaged();
            // The set owns nothing else yet, so freeing the record alone is enough.
            OBJ_Free(set);
            return nullptr;
        }
    }
    set->uc_NbCobs = static_cast<uint8_t>(count);
    set->dpst_Cob = count ? OBJ_NewArray<COL_tdst_Cob*>(count) : nullptr;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t key = r.Long();
        // An entry without a key queues nothing. A slot that is still null when the object is
        // resolved makes ResolveCobs drop the whole set.
        if (key != BIG_C_InvalidKey)
            l.Ref(key, reinterpret_cast<void**>(&set->dpst_Cob[i]), COL_ul_CallbackLoadCob);
    }
    return set;
}

void* COL_ul_CallbackLoadCobSet(uint32_t locator) {
    uint32_t length = 0;
    const uint8_t* data = ReadFile(locator, &length, "COL_ul_CallbackLoadCobSet");
    return data ? COL_LoadCobSetFromBuffer(data, length) : nullptr;
}

// ------------------------------------------------------------ zones

COL_tdst_ZoneDefinition* COL_LoadZoneDefinitionFromBuffer(const uint8_t* data, uint32_t length) {
    Load l(data, length, "COL_ul_CallbackLoadZoneDefinition");
    OBJ_tdst_Reader& r = l.r;
    COL_tdst_ZoneDefinition* def = COL_CreateZoneDefinition();
    // The zone count is stored before the zones are read, so that COL_FreeZoneDefinition can walk
    // a partly read array.
    def->uc_NbZones = r.Char();
    def->uc_Flags = r.Char();
    def->uw_NbRefs = 0;
    r.Skip(2, kAbsent);
    r.Bytes(def->puc_ZdeToZone, COL_C_NbZde);
    if (!r.Failed()) def->dst_Zone = ReadZones(l, def->uc_NbZones, false);
    if (r.Failed()) {
        l.Damaged();
        // Only the zones read so far hold shapes; the others are zero.
        COL_FreeZoneDefinition(def);
        return nullptr;
    }
    return def;
}

void* COL_ul_CallbackLoadZoneDefinition(uint32_t locator) {
    uint32_t length = 0;
    const uint8_t* data = ReadFile(locator, &length, "COL_ul_CallbackLoadZoneDefinition");
    return data ? COL_LoadZoneDefinitionFromBuffer(data, length) : nullptr;
}

COL_tdst_ZoneSet* COL_LoadZoneSetFromBuffer(const uint8_t* data, uint32_t length) {
    Load l(data, length, "COL_ul_CallbackLoadZoneSet");
    OBJ_tdst_Reader& r = l.r;
    COL_tdst_ZoneSet* set = COL_AllocZoneSet();
    const uint32_t key = r.Long();
    if (r.Failed()) {
        l.Damaged();
        COL_DestroyZoneSet(set);
        return nullptr;
    }
    // The set counts its definition as soon as it holds it, resolved or not:
    // every zone set drops a reference when destroyed.
    if (key != BIG_C_InvalidKey)
        l.Ref(key, reinterpret_cast<void**>(&set->pst_Definition), COL_ul_CallbackLoadZoneDefinition,
              LOA_C_MustExist, [](void* def) { ++static_cast<COL_tdst_ZoneDefinition*>(def)->uw_NbRefs; });
    // The short form ends here without slots. ResolveZones later sees that the zone counts differ
    // and makes one slot for each zone of the definition.
    if (length == kShortForm) return set;

    const uint8_t slots = r.Char();
    const uint8_t shared = r.Char();
    const uint8_t own = r.Char();
    // The bytes are added as int, so the sum does not wrap: 200 shared and 100 own make 300 and
    // cannot match a slot count. The set is still returned, with its definition queued.
    if (!r.Failed() && shared + own != slots) return set;  // counts that disagree keep no slot
    set->uc_Priority = r.Char();
    if (!l.Fits(slots, 1, "slot count larger than the file")) {
        l.Damaged();
        // Destroying a set drops a reference on the definition it holds. The pointer is cleared
        // first because the reference to that definition has just been withdrawn.
        set->pst_Definition = nullptr;
        COL_DestroyZoneSet(set);
        return nullptr;
    }
    set->uc_NbZones = slots;
    set->uc_NbShared = shared;
    set->dpst_Slot = slots ? OBJ_NewArray<COL_tdst_ZoneSlot>(slots) : nullptr;
    // Only the zone number is known at this stage. ResolveZones turns it into a pointer once the
    // definition is there.
    for (uint32_t i = 0; i < slots; ++i) set->dpst_Slot[i].ul_Index = r.Char();
    set->uc_NbOwn = own;
    set->dst_OwnZone = ReadZones(l, own, true);
    // Keeps the count and the pointer in agreement: no array means no own zones, also when the
    // count did not fit in the file.
    if (!set->dst_OwnZone) set->uc_NbOwn = 0;
    set->uw_ActiveMask = r.Short();
    set->uw_OwnMask = r.Short();
    r.Skip(2, kAbsent);
    set->uw_IgnoreMask = r.Short();
    set->uw_State = r.Short();
    set->uc_ScriptByteA = r.Char();
    set->uc_ScriptByteB = r.Char();
    if (r.Failed()) {
        l.Damaged();
        set->pst_Definition = nullptr;
        COL_DestroyZoneSet(set);
        return nullptr;
    }
    set->ul_WallNudge = 1;
    return set;
}

void* COL_ul_CallbackLoadZoneSet(uint32_t locator) {
    uint32_t length = 0;
    const uint8_t* data = ReadFile(locator, &length, "COL_ul_CallbackLoadZoneSet");
    return data ? COL_LoadZoneSetFromBuffer(data, length) : nullptr;
}

// ------------------------------------------------------------ world-load resolution

namespace {

// Takes the references of an object on its cobs. Each call counts again, so it must run once per
// object. An object flagged for cobs but with an empty set is given a new set and one triangle cob
// instead.
void ResolveCobs(OBJ_tdst_GameObject* o, COL_tdst_CollisionData* col) {
    COL_tdst_CobSet* set = col->pst_CobSet;
    if (!set || !set->uc_NbCobs || !set->dpst_Cob) {
        COL_CreateCobSet(o);
        COL_CreateCob(o, COL_C_Cob_Triangles, nullptr, nullptr);
        return;
    }
    for (uint32_t i = 0; i < set->uc_NbCobs; ++i) {
        COL_tdst_Cob* cob = set->dpst_Cob[i];
        if (!cob) {
            // A cob that did not load drops the whole set. The cobs counted
            // so far are uncounted again: others may share them.
            for (uint32_t j = 0; j < i; ++j) {
                COL_tdst_Cob* c = set->dpst_Cob[j];
                // Undoes the counting below in reverse: a cob that falls back to 0 also gives up
                // its count on the material list. If entry 2 is missing, entries 0 and 1 are
                // uncounted here.
                if (--c->uw_NbRefs == 0 && c->pst_GameMaterials && c->pst_GameMaterials->ul_NbRefs)
                    --c->pst_GameMaterials->ul_NbRefs;
            }
            o->ul_IdentityFlags &= ~OBJ_C_IdentityFlag_ColMap;
            // The loader has to forget the address while the set still exists, so that it does not
            // go on handing out freed memory.
            OBJ_ForgetLoadedAddress(set);
            OBJ_Free(set->dpst_Cob);
            OBJ_Free(set);
            col->pst_CobSet = nullptr;
            return;
        }
        // A material list is counted once per cob, not once per user of the cob. The test for 0
        // must therefore come before the increment below.
        if (cob->pst_GameMaterials && cob->uw_NbRefs == 0) ++cob->pst_GameMaterials->ul_NbRefs;
        ++cob->uw_NbRefs;
        if (cob->uc_Kind == COL_C_Cob_Triangles) {
            if (!LOA_IsSpeedModeReading()) COL_PrepareCobElements(cob);
            COL_BuildCobCells(o, 1, 0);
        }
    }
}

void ResolveZones(OBJ_tdst_GameObject* o, COL_tdst_CollisionData* col) {
    COL_tdst_ZoneSet* set = col->pst_ZoneSet;
    COL_tdst_ZoneDefinition* def = set ? set->pst_Definition : nullptr;
    if (!def) {
        o->ul_IdentityFlags &= ~OBJ_C_IdentityFlag_Zones;
        return;
    }
    // The set counted its definition when it took it (a set whose slots fail
    // below keeps it, and every set drops a reference when freed).
    if (set->pst_PreviousMatrix) *set->pst_PreviousMatrix = o->pst_Matrices[0];
    // The counts differ for a short-form set, for one whose slot counts disagreed, or when the
    // definition has another number of zones. A set without slots and a definition of 3 zones give
    // slots 0, 1 and 2.
    if (def->uc_NbZones != set->uc_NbZones) {
        // The definition alone: slot i names its zone i.
        set->uc_NbZones = set->uc_NbShared = def->uc_NbZones;
        // The old count is needed to free the own zones, so it is cleared only afterwards. The own
        // mask goes too, or a slot would be looked up among zones that no longer exist.
        COL_FreeZones(set->dst_OwnZone, set->uc_NbOwn);
        set->dst_OwnZone = nullptr;
        set->uc_NbOwn = 0;
        OBJ_Free(set->dpst_Slot);
        set->dpst_Slot = def->uc_NbZones ? OBJ_NewArray<COL_tdst_ZoneSlot>(def->uc_NbZones) : nullptr;
        for (uint32_t i = 0; i < def->uc_NbZones; ++i) set->dpst_Slot[i].ul_Index = i;
        set->uw_OwnMask = 0;
    }
    for (uint32_t i = 0; i < set->uc_NbZones; ++i) {
        const uint32_t index = set->dpst_Slot[i].ul_Index & 0xFF;
        // Bit i of the own mask decides where slot i looks. With a mask of 0x0004, slot 2 with
        // index 0 takes own zone 0, while slot 1 with index 3 takes zone 3 of the definition and
        // needs at least 4 zones there. Slots from 16 up have no bit and use the definition.
        const bool own = i < 16 && (set->uw_OwnMask & (1u << i));
        const uint32_t count = own ? set->uc_NbOwn : def->uc_NbZones;
        COL_tdst_Zone* zones = own ? set->dst_OwnZone : def->dst_Zone;
        if (index > 16 || index >= count || !zones) {
            // One bad slot disables the zones of the whole object. Slots before it keep their
            // pointers, so the identity flag, not a slot, tells whether the zones can be used.
            o->ul_IdentityFlags &= ~OBJ_C_IdentityFlag_Zones;
            return;
        }
        set->dpst_Slot[i].pst_Zone = &zones[index];
    }
}

}  // namespace

// Resolves what the identity flags announce, and leaves the flags matching what the object really
// has. The return value is 0 on every path, so failure shows only in the cleared flags.
int COL_CreateObjectCobs(OBJ_tdst_GameObject* o) {
    COL_tdst_CollisionData* col = OBJ_pst_GetCollision(o);
    if (!col) {
        o->ul_IdentityFlags &= ~(OBJ_C_IdentityFlag_ColMap | OBJ_C_IdentityFlag_Zones);
        return 0;
    }
    if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ColMap) ResolveCobs(o, col);
    if (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Zones) ResolveZones(o, col);
    return 0;
}

// ------------------------------------------------------------ game-material lookup

COL_tdst_GameMaterial* COL_GetElementMaterial(COL_tdst_Cob* cob, COL_tdst_CobElement* element) {
    // Gives the material of one element, or of a box, sphere or cylinder cob when element is null.
    // Null comes back when the list has not arrived or does not contain the id.
    COL_tdst_GameMaterialList* list = cob ? cob->pst_GameMaterials : nullptr;
    if (!list || !list->dst_Material || !list->pul_Id) return nullptr;
    uint32_t id;
    if (element) {
        id = element->ul_MaterialId;
    } else {
        // A triangle cob holds geometry in p_Data, not a shape, so without an element there is no
        // id to read and the cast below would be wrong.
        if (cob->uc_Kind == COL_C_Cob_Triangles || !cob->p_Data) return nullptr;
        id = static_cast<COL_tdst_CobShape*>(cob->p_Data)->ul_MaterialId;
    }
    const uint32_t n = list->ul_NbMaterials;
    uint32_t found = n;
    // The count itself stands for not found, since valid positions end at n - 1. Short lists may
    // be in any order, but longer ones must have ascending ids for the binary search to work.
    if (n <= kLinearMaterials) {
        for (uint32_t i = 0; i < n && found == n; ++i) {
            if (list->pul_Id[i] == id) found = i;
        }
    } else {
        // Over the ascending ids; every id, the first included, can be found.
        const uint32_t* end = list->pul_Id + n;
        const uint32_t* at = std::lower_bound(static_cast<const uint32_t*>(list->pul_Id), end, id);
        if (at != end && *at == id) found = static_cast<uint32_t>(at - list->pul_Id);
    }
    if (found == n) return nullptr;
    COL_tdst_GameMaterial* m = &list->dst_Material[found];
    // Writes into the shared list entry, replacing the value read from the file. Only the low 16
    // bits are kept: id 0x00012345 is stored as 0x2345.
    m->uw_Id = static_cast<uint16_t>(id);
    return m;
}
