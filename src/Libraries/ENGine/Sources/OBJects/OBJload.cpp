/*
 * Turns the bytes of a game object file into an object in one pass from front to back. The
 * identity word near the start decides which records the object is created with and which blocks
 * follow, so each read must keep its place even when its value is dropped. Keys of other files are
 * queued with the address of the field to fill, so the object is returned before those pointers
 * are settled. A failed read leads to one common exit that withdraws the queued references and
 * removes the object. A block whose length cannot be determined only ends the reading, and the
 * object is kept.
 */
#include "Libraries/ENGine/Sources/OBJects/OBJload.h"

#include <cstring>
#include <vector>

#include "Libraries/Sdk/Sources/MATHs/MATHmatrix.h"
#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/NETworks/NETload.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOrender.h"
#include "Libraries/GraphicDK/Sources/MATerial/MATstruct.h"
#include "Libraries/AIinterp/Sources/Events/EVEinit.h"
#include "Libraries/AIinterp/Sources/AIload.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFwind.h"
#include "Libraries/ENGine/Sources/COLlision/COLload.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJreader.h"
#include "Libraries/ENGine/Sources/OBJects/OBJsubrecords.h"
#include "Libraries/Sdk/Sources/BIGfiles/BIGfat.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "PCShell/PClog.h"

namespace {

// Given to reads of fields that a speed-mode stream leaves out. Such a field takes no bytes there,
// as the entry size of the attached matrices shows: 64 extra bytes in an ordinary file, 0 in speed
// mode.
constexpr uint32_t kAbsent = LOA_C_SpeedModeAbsent;
// The file's status word is cut down to these bits first; further bits are then added by separate
// tests.
constexpr uint32_t kStatusFromFile = 0x7B900080u;

bool IsKey(uint32_t key) { return key != 0 && key != BIG_C_InvalidKey; }

// The loader writes through this address later, so the record that holds the field must stay where
// it is while the reference waits.
template <class T>
void** Slot(T** field) {
    return reinterpret_cast<void**>(field);
}

// References are queued where the file names them, in step with the loaders
// called in the middle of the file (their references follow the stream's
// order too). A damaged file withdraws every reference queued since its
// parse began, its own and its nested loaders', before its object is freed.
class Parse {
public:
    // The number of waiting references is noted before this file queues its first one. With 5
    // waiting at the start and 3 queued since, WithdrawAll cuts back to the first 5.
    Parse(const uint8_t* data, uint32_t length, uint32_t key)
        : r(data, length), key(key), waiting_at_start_(LOA_GetWaitingRefCount()) {}

    OBJ_tdst_Reader r;
    uint32_t key;
    const char* stopped_at = nullptr;  // a block only its subsystem can measure

    // After a failed read the key is meaningless, so nothing more is queued; callers need not test
    // for failure first.
    void Ref(uint32_t ref_key, void** destination, LOA_tdpfnul_Callback callback, uint32_t flags = LOA_C_MustExist) {
        if (!r.Failed()) LOA_MakeFileRef(ref_key, destination, callback, flags);
    }
    void WithdrawAll() { LOA_WithdrawRefsAfter(waiting_at_start_); }

    // The name is not kept, but its length must be read to find the next block. Files from version
    // 2 on hold it after the header, older ones at their end.
    void NameBlock() {
        const uint32_t n = r.Long();
        if (r.CheckCount(n, 1, "name block longer than the file")) r.Skip(n);
    }

    void Visual(OBJ_tdst_Visual* v, uint32_t version);

private:
    int32_t waiting_at_start_;
};

// Serves both the object's own visual and the visuals kept with animation data. The record must
// exist already; the layout read here depends on the file's version.
void Parse::Visual(OBJ_tdst_Visual* v, uint32_t version) {
    const uint32_t go = r.Long();
    const uint32_t material = r.Long();
    v->pst_GO = nullptr;
    v->pst_Material = nullptr;
    // A key the archive does not hold leaves the pointer null, rather than queueing a reference
    // that must exist.
    if (go != BIG_C_InvalidKey && BIG_b_FindKey(go, nullptr)) Ref(go, Slot(&v->pst_GO), GOBJ_LoadFromKey);
    if (material != BIG_C_InvalidKey && BIG_b_FindKey(material, nullptr))
        Ref(material, Slot(&v->pst_Material), GOBJ_LoadFromKey);

    uint32_t flags = r.Long();
    // Older files lose these draw bits whatever they stored: version 8 loses both groups, version
    // 9 only the second.
    if (version < 9) flags &= ~0x100000u;
    if (version < 10) flags &= ~0xC0200u;
    v->uc_Byte18 = version >= 3 ? r.Char() : 0;
    v->uc_Byte16 = version >= 5 ? r.Char() : 0;

    const uint32_t w = r.Long();
    // The low byte is read as a signed number. 255 is -1 and becomes 0, 12 becomes -4, while 10
    // and other negative values stay as they are.
    int32_t sort = static_cast<int8_t>(w & 0xFF);
    if (sort == -1)
        sort = 0;
    else if (sort > 10)
        sort -= 16;
    v->c_Byte19 = static_cast<int8_t>(sort);
    // From version 4 on, all four optional blocks are in the file. Before that, a set bit means
    // that its block was left out, so a version 3 file with 0x200 set has no texture block.
    const bool all = version >= 4;
    const bool block_a = all || !(w & 0x100);
    const bool block_b = all || !(w & 0x200);
    const bool block_c = all || !(w & 0x400);
    const bool block_d = all || !(w & 0x2000);
    if (!all) {
        if (w & 0x800) flags &= ~0x70000000u;
        // This inverts the bits rather than setting them, so the result depends on what the file
        // stored.
        if (w & 0x1000) flags ^= 0x02C1A800u;
    }
    v->ul_DrawMask = flags;

    const uint32_t n = r.Long();
    OBJ_Free(v->pul_Words);
    v->pul_Words = nullptr;
    // The count is checked against the bytes left before anything is allocated, so a damaged count
    // cannot ask for a huge array.
    if (n && r.CheckCount(n, 4, "word array longer than the file")) {
        // The array carries its own length in front: 3 words make an array of 4 with the value 3
        // at index 0. The sum is done in size_t before the allocation.
        v->pul_Words = OBJ_NewArray<uint32_t>(size_t{n} + 1);
        v->pul_Words[0] = n;
        r.Bytes(v->pul_Words + 1, n * 4);
    }

    // A value of 1 announces eight more bytes, which are passed over; any other value means that
    // none follow.
    if (block_a && r.Long(kAbsent) == 1) r.Skip(8, kAbsent);

    v->pst_VertexBuffer = nullptr;
    v->pst_SharedTexture = nullptr;
    if (block_b) {
        r.Skip(4);
        const uint32_t texture = r.Long();
        if (texture != BIG_C_InvalidKey && !r.Failed()) {
            v->pst_SharedTexture = GOBJ_AddSharedTexture(texture, 1, 1, 0);
            const uint32_t m = r.Long(kAbsent);
            if (r.CheckCount(m, 4, "texture entry count larger than the file")) {
                // The entries are not used, but each has its own count of 24-byte items, so they
                // must be walked one by one to reach the next block.
                for (uint32_t i = 0; i < m && !r.Failed(); ++i) {
                    const uint32_t k = r.Long(kAbsent);
                    if (r.CheckCount(k, 24, "texture entry longer than the file")) r.Skip(k * 24, kAbsent);
                }
            }
        }
    }

    v->pst_RefObject1 = v->pst_RefObject2 = nullptr;
    if (block_c) {
        const uint32_t ref = r.Long();
        if (ref != BIG_C_InvalidKey) Ref(ref, Slot(&v->pst_RefObject1), OBJ_ul_CallbackLoadGameObject);
    }
    if (block_d) {
        const uint32_t ref = r.Long();
        if (ref != BIG_C_InvalidKey) Ref(ref, Slot(&v->pst_RefObject2), OBJ_ul_CallbackLoadGameObject);
    }

    // The tail depends on the version: nothing up to 3, two bytes for 4 to 6, and from 7 on four
    // words, the third of which goes to the mesh loader with the data behind them.
    if (version >= 4 && version <= 6) {
        r.Skip(2);
    } else if (version >= 7) {
        r.Skip(4, kAbsent);
        r.Skip(4, kAbsent);
        const uint32_t mesh = r.Long(kAbsent);
        r.Skip(4, kAbsent);
        if (!r.Failed()) {
            const uint8_t* cursor = r.Position();
            MESH_LoadExtraData(v, &cursor, r.End(), mesh);
            // The mesh loader moved its own copy of the cursor, so the distance from the reader's
            // unmoved position is the number of bytes it used.
            r.Advance(static_cast<uint32_t>(cursor - r.Position()));
        }
    }
}

// A read failure takes precedence over a stopped block and gives the place where it happened;
// otherwise the reader's current position is shown. One of the two must be set before the call.
void Report(const Parse& p, const char* what) {
    PC_DebugPrintf("OBJ_ul_CallbackLoadGameObject: file 0x%08X %s: %s (byte %u)\n", p.key, what,
                   p.r.Error() ? p.r.Error() : p.stopped_at, p.r.Failed() ? p.r.ErrorOffset() : p.r.Offset());
}

}  // namespace

OBJ_tdst_GameObject* OBJ_LoadGameObjectFromBuffer(const uint8_t* data, uint32_t length, uint32_t key) {
    Parse p(data, length, key);
    OBJ_tdst_Reader& r = p.r;

    char magic[4];
    r.Bytes(magic, 4);
    // Data that is too short or has another signature is refused without a report, unlike the
    // damage found further on.
    if (r.Failed() || std::memcmp(magic, ".gao", 4) != 0) return nullptr;
    const uint32_t version = r.Long();
    if (version > OBJ_C_GaoMaxVersion)
        ERR_AssertFailed(0, "Libraries\\ENGine\\Sources\\OBJects\\OBJload", 850, "ulGaoVersion <= 10",
                         "The gao file format is newer than supported by this version of the editor", nullptr, 1);
    r.Skip(4);
    // The identity tests below use this word and not the object's own flags, because it tells
    // which bytes the file contains.
    const uint32_t id = r.Long();
    // Nothing has been created or queued yet, so this exit and the next have nothing to undo.
    if (r.Failed()) {
        Report(p, "is damaged");
        return nullptr;
    }
    // A live change of flags settles this clash in favour of the animation data, but here the file
    // is refused.
    if ((id & OBJ_C_IdentityFlag_Anims) && (id & OBJ_C_IdentityFlag_Visual)) {
        r.Fail("animation data and visual share one word");
        Report(p, "is damaged");
        return nullptr;
    }

    // Creating the object with the file's identity provides the records that the blocks below fill
    // in.
    OBJ_tdst_GameObject* o = OBJ_GameObject_Create(id);
    if (version >= 2) p.NameBlock();

    // Status.
    const uint32_t file_status = r.Long();
    uint32_t status = file_status & kStatusFromFile;
    const COL_tdst_CollisionData* col = OBJ_pst_GetCollision(o);
    // A partner list may already have been made with the object, and the overlap bit has to
    // reflect that.
    if (col && col->pst_Partners) status |= OBJ_C_StatusFlag_Overlap;
    if (file_status & OBJ_C_StatusFlag_HiddenAtLoad) status |= OBJ_C_StatusFlag_Hidden;
    if (file_status & OBJ_C_StatusFlag_DeactivatedAtLoad) status |= OBJ_C_StatusFlag_Deactivated;
    status |= file_status & OBJ_C_StatusFlag_FileByte;
    // A file may ask to keep the overlap list of an object that has none yet, so the list is made
    // here and bit and list agree.
    if ((status & OBJ_C_StatusFlag_KeepOverlap) && !(status & OBJ_C_StatusFlag_Overlap)) {
        status |= OBJ_C_StatusFlag_Overlap;
        COL_CreatePartnerList(o);
    }
    o->ul_StatusFlags = status;

    o->uc_ExtraFlags = r.Char() & 0xF0;
    const uint8_t extra_byte = r.Char();
    // A stored 0 stands for the default of 16.
    o->uc_ExtraByte = extra_byte ? extra_byte : 16;
    r.Skip(2, kAbsent);
    o->uc_LOD = r.Char();
    o->uc_LODDistance = r.Char();
    o->uc_CustomBits = r.Char();
    // Bits 2 and 3 of the file byte are written both to their own place and to bits 0 and 1, since
    // v * 5 equals v + (v << 2). A byte of 8 gives v = 2 and a result of 10, binary 1010.
    o->uc_ControlFlags = static_cast<uint8_t>(((r.Char() >> 2) & 3) * 5);

    MATH_tdst_Matrix* m = o->pst_Matrices;
    r.Matrix(&m[0]);
    MATH_UpdateMatrixType(&m[0]);
    // Copied after the type update, so the initial matrix takes the settled type along with the
    // values.
    if (id & OBJ_C_IdentityFlag_HasInitialMatrix) m[1] = m[0];

    float* bv = o->pst_BV;
    r.Skip(4, kAbsent);
    r.Bytes(bv, 24);
    // The file holds six floats, which fill both the first set and the second at index 6, so the
    // two start out equal. A large volume has six more of its own at index 12.
    std::memcpy(bv + 6, bv, 24);
    if (id & OBJ_C_IdentityFlag_LargeVolume) r.Bytes(bv + 12, 24);

    if ((id & OBJ_C_IdentityFlag_BaseObject) && !r.Failed()) {
        OBJ_tdst_Base* base = o->pst_Base;
        if (id & OBJ_C_IdentityFlag_Visual) p.Visual(base->pst_Visual, version);
        if (id & OBJ_C_IdentityFlag_Hierarchy) {
            OBJ_tdst_HierarchyLink* link = base->pst_Hierarchy;
            const uint32_t father = r.Long();
            if (father != BIG_C_InvalidKey) {
                // The same key is queued twice, once for the initial father and once for the
                // current one, so both start out as the same object. The local matrix follows in
                // the file even when there is no father.
                p.Ref(father, Slot(&link->pst_FatherInit), OBJ_ul_CallbackLoadGameObject);
                p.Ref(father, Slot(&link->pst_Father), OBJ_ul_CallbackLoadGameObject);
            }
            r.Matrix(&link->st_LocalMatrix);
        }
        if ((id & OBJ_C_IdentityFlag_Anims) && !r.Failed()) {
            ANI_tdst_Data* anim = base->pst_AnimData;
            // Until the animation data takes over its skeleton, these three
            // words hold the keys of its start animation, bone geometry table
            // and skeleton group.
            anim->apst_Layers[0] = reinterpret_cast<ANI_tdst_Layer*>(uintptr_t{r.Long()});
            anim->pst_CurrentBoneTable = reinterpret_cast<ANI_tdst_BoneTable*>(uintptr_t{r.Long()});
            anim->pst_ModelGroup = reinterpret_cast<GRP_tdst_Group*>(uintptr_t{r.Long()});
            if (version >= 2) {
                const uint32_t n = r.Long();
                if (n && r.CheckCount(n, 4, "kept visual count larger than the file")) {
                    // The array and its count are attached before the entries are read, so the
                    // object already owns them if the file breaks off midway.
                    anim->dpst_KeptVisuals = OBJ_NewArray<OBJ_tdst_Visual*>(n);
                    anim->ul_NbKeptVisuals = n;
                    for (uint32_t i = 0; i < n && !r.Failed(); ++i) {
                        // A zero word marks an empty slot with no data behind it, so the index
                        // still moves on.
                        if (!r.Long()) continue;
                        anim->dpst_KeptVisuals[i] = OBJ_New<OBJ_tdst_Visual>();
                        p.Visual(anim->dpst_KeptVisuals[i], version);
                    }
                }
            }
            const uint32_t kit = r.Long();
            if (IsKey(kit)) p.Ref(kit, Slot(&anim->pst_ActionKit), ACT_ul_CallbackLoadActionKit);
        }
        if ((id & OBJ_C_IdentityFlag_AdditionalMatrix) && base->pst_AddMatrix && !r.Failed()) {
            OBJ_tdst_AttachedMatrices* record = base->pst_AddMatrix;
            const uint32_t n = r.Long();
            if (n && (id & OBJ_C_IdentityFlag_AddMatArePointer)) {
                if (r.CheckCount(n, 8, "attached object count larger than the file")) {
                    auto* entries = OBJ_NewArray<OBJ_tdst_AttachedObject>(n);
                    record->p_Entries = entries;
                    record->ul_Count = n;
                    for (uint32_t i = 0; i < n; ++i) {
                        const uint32_t ref = r.Long();
                        if (ref != BIG_C_InvalidKey)
                            p.Ref(ref, Slot(&entries[i].pst_Object), OBJ_ul_CallbackLoadGameObject);
                        entries[i].ul_Value = r.Long();
                    }
                }
            } else if (n) {
                // The size to check against is what the stream really holds for one entry: an
                // ordinary file has 64 further bytes after each matrix, which are skipped below.
                const uint32_t each = sizeof(MATH_tdst_Matrix) + (r.SpeedMode() ? 0 : 64);
                if (r.CheckCount(n, each, "attached matrix count larger than the file")) {
                    auto* entries = OBJ_NewArray<MATH_tdst_Matrix>(n);
                    record->p_Entries = entries;
                    record->ul_Count = n;
                    for (uint32_t i = 0; i < n; ++i) {
                        r.Matrix(&entries[i]);
                        r.Skip(64, kAbsent);
                    }
                }
            }
        }
    }

    if ((id & OBJ_C_IdentityFlag_ExtendedObject) && !r.Failed()) {
        OBJ_tdst_Extended* ext = o->pst_Extended;
        const uint32_t group = r.Long();
        // The group word is in the file for every extended object, but it counts only when the
        // identity has the group flag.
        if ((id & OBJ_C_IdentityFlag_Group) && group) p.Ref(group, Slot(&ext->pst_Group), GRP_ul_CallbackLoadGroup);
        // Kept until much later, where it tells whether a modifier chain follows the other
        // extended data.
        const uint32_t modifier_word = r.Long();
        ext->ul_FileValue = r.Long();
        // The stored float is read only to move past it; the visibility distance starts at 0
        // whatever the file says.
        r.Float();
        ext->f_VisibilityDistance = 0.0f;
        r.Skip(20, kAbsent);
        ext->uw_CustomFlags = ext->uw_CustomFlagsLoaded = r.Short();
        r.Skip(2, kAbsent);
        ext->uc_ScriptOrder = r.Char();
        ext->uc_FileByte = r.Char();
        // Bit 8 is dropped for every file, and older versions lose more. A stored 15 in a version
        // 7 file becomes 7 and then 6, because bit 2 is dropped only below version 6.
        uint16_t recorder = r.Short() & ~0x8;
        if (version < 6) recorder &= ~0x2;
        if (version < 8) recorder &= ~0x1;
        ext->uw_RecorderFlags = recorder;
        ext->w_Index1 = ext->w_Index2 = -1;

        if (id & OBJ_C_IdentityFlag_AI) {
            const uint32_t k = r.Long();
            if (IsKey(k)) p.Ref(k, Slot(&ext->pst_Ai), AI_ul_CallbackLoadInstance, LOA_C_MustExist | 0x10);
        }
        if (id & OBJ_C_IdentityFlag_Events) {
            const uint32_t k = r.Long();
            if (IsKey(k) && !r.Failed()) {
                EVE_AllocObjectTrackList(o);
                // The loaded data takes the place of the empty data the list
                // was made with.
                EVE_FreeTrackData(ext->pst_Events->pst_SharedData);
                ext->pst_Events->pst_SharedData = nullptr;
                p.Ref(k, reinterpret_cast<void**>(&ext->pst_Events->pst_SharedData), EVE_ul_CallbackLoadTrackList);
                ext->pst_Events->p_States = nullptr;
            }
        }
        if (id & OBJ_C_IdentityFlag_FileOnly) r.Skip(4);
        if ((id & OBJ_C_IdentityFlag_Sound) && !r.Failed()) {
            // The sound loader returns how many bytes it used, or a negative number, which makes
            // the whole file count as damaged.
            const int32_t used = OBJ_LoadSoundParams(&ext->pst_Sound, r.Position(), r.Remaining());
            if (used < 0)
                r.Fail("sound block longer than the file");
            else
                r.Advance(static_cast<uint32_t>(used));
        }
        if (id & OBJ_C_IdentityFlag_Waypoints) {
            const uint32_t k = r.Long();
            if (IsKey(k)) p.Ref(k, Slot(&ext->pst_Links), NET_ul_CallbackLoadWaypointLinks);
        }
        if (id & OBJ_C_IdentityFlag_Lights) {
            const uint32_t k = r.Long();
            if (IsKey(k)) p.Ref(k, Slot(&ext->pst_Light), GOBJ_LoadFromKey);
        }
        if ((id & OBJ_C_IdentityFlag_DesignStruct) && !r.Failed()) {
            r.Skip(4);
            OBJ_tdst_ScriptParams params;
            // Read into a local first, so a file that ends too soon leaves the object's pointer as
            // it was.
            if (r.Bytes(&params, sizeof params)) {
                params.aul_Tail[4] = params.aul_Tail[5];  // word 19 = word 20
                ext->pst_Design = OBJ_New<OBJ_tdst_ScriptParams>();
                *ext->pst_Design = params;
            }
        }
        if (modifier_word && !r.Failed()) {
            const int32_t used = MDF_LoadChain(&ext->pst_Modifiers, r.Position(), r.Remaining(), 1, o);
            // Without a usable length the start of the next block is unknown. This is not treated
            // as damage: reading stops here, and everything after the chain is left out.
            if (used < 0 || static_cast<uint32_t>(used) > r.Remaining()) {
                p.stopped_at = "modifier chain";
            } else {
                r.Advance(static_cast<uint32_t>(used));
                r.Skip(4);
            }
        }
        if (!p.stopped_at && !r.Failed()) {
            // The flags come from the byte read near the start. The linked receiver has data in
            // the file, the automatic one takes no bytes, and the linked one wins when both bits
            // are set.
            if (o->uc_ExtraFlags & OBJ_C_ExtraFlag_WindLinked) {
                WindReceiverLinked* linked = WindReceiverLinked_Create();
                ext->pst_WindReceiver = linked;
                const int32_t used = WindReceiverLinked_Load(linked, r.Position(), r.Remaining());
                if (used < 0 || static_cast<uint32_t>(used) > r.Remaining())
                    p.stopped_at = "wind receiver data";
                else
                    r.Advance(static_cast<uint32_t>(used));
            } else if (o->uc_ExtraFlags & OBJ_C_ExtraFlag_WindAuto) {
                ext->pst_WindReceiver = WindReceiverAuto_Create();
            }
        }
    }

    if (!p.stopped_at && !r.Failed()) {
        // The collision keys need the collision record, which only an object
        // with an extended record has; without it the keys are read and left.
        COL_tdst_CollisionData* c = OBJ_pst_GetCollision(o);
        if (id & OBJ_C_IdentityFlag_Zones) {
            const uint32_t k = r.Long();
            if (IsKey(k) && c) p.Ref(k, Slot(&c->pst_ZoneSet), COL_ul_CallbackLoadZoneSet);
        }
        if (id & OBJ_C_IdentityFlag_ColMap) {
            const uint32_t k = r.Long();
            if (IsKey(k) && c) {
                p.Ref(k, Slot(&c->pst_CobSet), COL_ul_CallbackLoadCobSet, LOA_C_MustExist | 0x10);
                // The status is set at once, although the cob set itself arrives only when its
                // reference is resolved.
                o->ul_StatusFlags |= OBJ_C_StatusFlag_HasCobs;
            }
        }
        if (version < 2) p.NameBlock();
    }

    if (r.Failed()) {
        Report(p, "is damaged");
        p.WithdrawAll();
        OBJ_GameObject_Remove(o, 0);
        return nullptr;
    }
    // The object stays usable as far as it was read: references queued before the stop remain in
    // the queue, and later fields keep the values they were created with.
    if (p.stopped_at) Report(p, "is read only up to a block that cannot be read yet");
    return o;
}

// Also the callback queued for fathers, attached objects and the objects a visual refers to, so
// linked objects load through the same path. The key is passed on for the reports.
void* OBJ_ul_CallbackLoadGameObject(uint32_t locator) {
    uint32_t length = 0;
    const uint8_t* data = OBJ_pc_ReadReferencedFile(locator, &length, "OBJ_ul_CallbackLoadGameObject");
    if (!data) return nullptr;
    return OBJ_LoadGameObjectFromBuffer(data, length, LOA_GetCurrentRefKey());
}
