/*
 * Gives each kind of graphic object a row of function slots and routes creation, reference
 * counting and drawing queries through it. The table is filled with defaults during static
 * initialisation, and a module then overwrites the slots it handles itself. Objects keep a pointer
 * to their row in the header, so the Call functions need no knowledge of the kind. The second half
 * looks after what a visual holds besides its object and material, and walks a world's objects to
 * mark the textures they need.
 */
#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"

#include <cstring>

#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Source/PCGraphics/PCBufferMgr.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFdraw.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/GraphicDK/Sources/GEOmetric/GEOobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"

// Headers point straight into this array, so changing a slot also changes the behaviour of objects
// that already exist.
GraphicObjectType GraphicObjectTypeTable[GOBJ_C_NumberOfTypes];

namespace {

constexpr uint32_t kHeaderSize = 8;

// Copying the bytes allows a word to be read from any address, aligned or not.
uint32_t Load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The cursor is not advanced, so the record of a kind without a loader stays unread, and the
// result is a bare header of type 0.
GraphicObject* LoadDefault(GraphicObject*, const uint8_t**, const uint8_t*, uint32_t, uint32_t) {
    return GOBJ_CreateDefault(0);
}

GraphicObject* DuplicateDefault(GraphicObject*) { return nullptr; }

// When this returns 0 the word behind out is left as it was, so a caller may use it only after a
// non-zero result.
uint32_t PrepareDefault(OBJ_tdst_Visual*, uint32_t* out) {
    // Unknown kinds are drawn only when the display asks for everything.
    if (!CurrentDisplay || !(CurrentDisplay->ul_GlobalFlags & DSP_C_GlobalFlag_DefaultPrepareDraws)) return 0;
    if (out) *out = 0;
    return 1;
}

void ResetDefault(GraphicObject*) {}

uint32_t MaterialFlagsDefault(GraphicObject*, int32_t) { return 0; }

void MarkVisual(OBJ_tdst_Visual* v, uint8_t* table) {
    if (!v || !v->pst_GO) return;
    const GraphicObjectType* type = v->pst_GO->pst_Type;
    if (!type || !type->pfn_MarkUsedTextures) return;
    // A surface can be marked without a material. Any other kind is skipped when the visual has
    // none.
    if (type->ul_Type != GOBJ_C_Type_Surface && !v->pst_Material) return;
    type->pfn_MarkUsedTextures(v->pst_GO, table, v->pst_Material);
}

// The table holds its defaults before the graphics modules start, so that
// objects made earlier (tools, tests) behave as bare headers.
struct DefaultTable {
    // Static constructors in other source files may run before this one, so they must not count on
    // the defaults being there.
    DefaultTable() { GOBJ_InitTypeTable(); }
} g_default_table;

}  // namespace

// This wipes whatever a module has installed, so it has to come before calls such as
// LGT_InitModule.
void GOBJ_InitTypeTable() {
    for (uint32_t i = 0; i < GOBJ_C_NumberOfTypes; ++i) {
        GraphicObjectType& t = GraphicObjectTypeTable[i];
        t = {};
        t.ul_Type = i;
        t.pfn_Create = GOBJ_CreateDefault;
        t.pfn_Load = LoadDefault;
        t.pfn_Duplicate = DuplicateDefault;
        t.pfn_Release = GOBJ_Release;
        t.pfn_MarkUsedTextures = nullptr;
        t.pfn_Prepare = PrepareDefault;
        t.pfn_Render = nullptr;
        t.pfn_AddRef = GOBJ_AddRef;
        t.pfn_Reset = ResetDefault;
        t.pfn_MaterialFlags = MaterialFlagsDefault;
    }
}


// The count starts at 0, not 1: whoever keeps the object must add its own reference.
GraphicObject* GOBJ_InitHeader(GraphicObject* header, uint32_t type) {
    header->pst_Type = &GraphicObjectTypeTable[type < GOBJ_C_NumberOfTypes ? type : 0];
    header->l_RefCount = 0;
    return header;
}

// The type argument is ignored. A kind that has no creator of its own yields an object that
// reports type 0.
GraphicObject* GOBJ_CreateDefault(uint32_t) { return GOBJ_InitHeader(OBJ_New<GraphicObject>(), 0); }

GraphicObject* GOBJ_CallCreate(uint32_t type) {
    const GraphicObjectType& t = GraphicObjectTypeTable[type < GOBJ_C_NumberOfTypes ? type : 0];
    return t.pfn_Create ? t.pfn_Create(type) : GOBJ_CreateDefault(type);
}

// An unknown type still counts as a header that was read: type 20 gives a type 0 object, but the
// version is stored and 8 is returned. Only short or null data returns 0.
uint32_t GOBJ_ReadHeader(GraphicObject* header, const uint8_t* data, size_t size, uint32_t* version) {
    if (!data || size < kHeaderSize) {
        GOBJ_InitHeader(header, 0);
        if (version) *version = 0;
        return 0;
    }
    const uint32_t type = Load32(data);
    GOBJ_InitHeader(header, type < GOBJ_C_NumberOfTypes ? type : 0);
    if (version) *version = Load32(data + 4);
    return kHeaderSize;
}

int32_t GOBJ_Release(GraphicObject* object) {
    if (!object) return 0;
    // A count of 2 drops to 1 and the object stays. A count of 1 reaches 0 and it is freed, and so
    // is a new object still at 0, which goes to -1.
    if (--object->l_RefCount > 0) return object->l_RefCount;
    // The address has to be forgotten while the block still belongs to this object, so the free
    // comes last.
    OBJ_ForgetLoadedAddress(object);
    OBJ_Free(object);
    return 0;
}

GraphicObject* GOBJ_AddRef(GraphicObject* object) {
    if (object) ++object->l_RefCount;
    return object;
}

uint32_t GOBJ_GetTypeNumber(const GraphicObject* object) {
    return object && object->pst_Type ? object->pst_Type->ul_Type : 0;
}

// The slot is called without a null test, so a kind must leave the default in place or install a
// working function. The same holds for release and reset below.
GraphicObject* GOBJ_CallAddRef(GraphicObject* object) {
    if (!object) return nullptr;
    return object->pst_Type->pfn_AddRef(object);
}

void GOBJ_CallRelease(GraphicObject* object) {
    if (object) object->pst_Type->pfn_Release(object);
}

void GOBJ_CallReset(GraphicObject* object) {
    if (object) object->pst_Type->pfn_Reset(object);
}

uint32_t GOBJ_GetKindFirstWord(const GraphicObject* object) {
    if (!object || GOBJ_GetTypeNumber(object) == 0) return 0;
    uint32_t word;
    // The word directly behind the header is read, so each kind other than 0 must have at least
    // four bytes of its own there. Type 0 may be a bare header and returned above.
    std::memcpy(&word, object + 1, sizeof word);
    return word;
}

// ------------------------------------------------------------------ visual parts

void GOBJ_SharedRecordAddUse(GOBJ_SharedRecord* record) {
    if (record) ++record->ul_UseCount;
}

void GOBJ_ReleaseSharedRecord(GOBJ_SharedRecord* record) {
    if (record) record->Release();
}

// Each pointer is cleared once its part is let go, so a later call cannot give up the same
// reference twice.
void GOBJ_FreeVisualParts(OBJ_tdst_Visual* visual) {
    if (!visual) return;
    OBJ_Free(visual->pul_Words);
    visual->pul_Words = nullptr;
    if (visual->pst_SharedTexture) GOBJ_ReleaseSharedTexture(visual->pst_SharedTexture);
    visual->pst_SharedTexture = nullptr;
    if (visual->pst_VertexBuffer) static_cast<PCVertexBufferBase*>(visual->pst_VertexBuffer)->Release();
    visual->pst_VertexBuffer = nullptr;
    if (visual->pst_SharedRecord) GOBJ_ReleaseSharedRecord(visual->pst_SharedRecord);
    visual->pst_SharedRecord = nullptr;
}

// The destination must be a valid visual, because its old parts and references are released before
// it is overwritten. It must not be the source itself, whose parts would be gone before the copy.
void GOBJ_CopyVisualParts(const OBJ_tdst_Visual* source, OBJ_tdst_Visual* destination) {
    GOBJ_FreeVisualParts(destination);
    GOBJ_CallRelease(destination->pst_GO);
    GOBJ_CallRelease(destination->pst_Material);
    static_assert(sizeof(OBJ_tdst_Visual) >= 19 * 4);
    *destination = *source;
    // The plain copy duplicated the pointers but not the counts. Each visual later releases its
    // object and material separately, so each needs a reference of its own.
    GOBJ_CallAddRef(destination->pst_GO);
    GOBJ_CallAddRef(destination->pst_Material);
    destination->pul_Words = nullptr;
    if (const uint32_t* words = source->pul_Words) {
        // The first word holds the number of words that follow it: a value of 3 means 3 * 4 + 4 =
        // 16 bytes.
        const size_t bytes = static_cast<size_t>(words[0]) * 4 + 4;
        destination->pul_Words = static_cast<uint32_t*>(OBJ_p_Alloc(bytes));
        std::memcpy(destination->pul_Words, words, bytes);
    }
    // The vertex buffer stays with the source. If the pointer were kept, both visuals would
    // release the same buffer.
    destination->pst_VertexBuffer = nullptr;
    destination->aul_Words6_7[1] = 0;
    GOBJ_SharedRecordAddUse(destination->pst_SharedRecord);
}

uint8_t* GOBJ_CollectUsedTextures(DisplayRecord*, uint32_t count, WOR_tdst_World* world) {
    // Marks index the table by 16-bit texture indices read from files: the
    // table covers every such index, whatever the list holds.
    auto* table = static_cast<uint8_t*>(OBJ_p_AllocZero(count > GOBJ_C_UsedTableSize ? count : GOBJ_C_UsedTableSize));
    TAB_tdst_PFTable* all = world ? &world->st_AllWorldObjects : nullptr;
    if (all && all->p_Table) {
        for (TAB_tdst_PFElem* e = all->p_Table; e < all->p_NextElem; ++e) {
            // Free slots stay in the table between live entries, so their pointers must not be
            // followed.
            if (TAB_IsFreeSlot(e->p_Pointer)) continue;
            auto* o = static_cast<OBJ_tdst_GameObject*>(e->p_Pointer);
            const uint32_t id = o->ul_IdentityFlags;
            if ((id & OBJ_C_IdentityFlag_BaseObject) && (id & OBJ_C_IdentityFlag_Visual)) {
                MarkVisual(OBJ_pst_GetVisual(o), table);
            }
            // Bones are reached through the animation group of the object. One that is also listed
            // in the world may be marked twice, which only writes the same mark again.
            if (ANI_tdst_Data* anim = OBJ_pst_GetAnimData(o); anim && anim->pst_Group) {
                const GRP_tdst_Group* g = anim->pst_Group;
                for (uint32_t i = 0, n = GRP_ul_GetNbEntries(g); i < n; ++i) {
                    OBJ_tdst_GameObject* bone = GRP_GetObjectByIndex(g, i);
                    if (!bone) continue;
                    OBJ_tdst_Visual* v = OBJ_pst_GetVisual(bone);
                    // Bones need a material here even when they are surfaces, unlike objects taken
                    // from the world list.
                    if (v && v->pst_Material) MarkVisual(v, table);
                    if ((bone->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) && bone->pst_Extended &&
                        bone->pst_Extended->pst_Modifiers) {
                        MDF_MarkChainMaterials(bone->pst_Extended->pst_Modifiers, table);
                    }
                }
            }
            if ((id & OBJ_C_IdentityFlag_ExtendedObject) && o->pst_Extended && o->pst_Extended->pst_Modifiers) {
                MDF_MarkChainMaterials(o->pst_Extended->pst_Modifiers, table);
            }
        }
    }
    // These two do not depend on the object walk and run even when no world is given.
    MDF_Shadow_MarkTextures(table);
    GOBJ_MarkSharedTextures(table);
    return table;
}
