/*
 * Gives graphic object types a working set of table entries whose answers are held in the object
 * itself. Interim_GOBJ_Create installs the entries when needed and builds an object through the
 * table; the setters then change the values that Prepare, MarkTextures and Render read back.
 * Render either hands an object to the render lists or appends it to the drawn list.
 */
#include "Interim/GraphicsHooks.h"

#include "Interim/Trace.h"
#include "Libraries/ENGine/Sources/OBJects/OBJloa.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPcamera.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPstruct.h"
#include "Libraries/GraphicDK/Sources/RLIst/RLIlist.h"

#define HOOK(name) Interim_Trace(#name)

namespace {

// The interim object of every kind: the header, the kind's first word, then
// what the kinds answer.
struct InterimObject {
    // Must stay the first member: Create hands out the address of this header and Kind casts it
    // back to the whole object.
    GraphicObject st_Header;
    uint32_t ul_FirstWord;
    uint32_t ul_Prepare;
    uint32_t b_Deferred;
    uint32_t ul_NbTextures;
    int16_t* dw_Textures;
};

// Valid only for objects made by Create, as the cast reaches past the header without checking the
// type.
InterimObject* Kind(const GraphicObject* go) {
    return reinterpret_cast<InterimObject*>(const_cast<GraphicObject*>(go));
}


GraphicObject* Create(uint32_t type) {
    auto* k = OBJ_New<InterimObject>();
    GOBJ_InitHeader(&k->st_Header, type);
    k->ul_Prepare = 1;
    return &k->st_Header;
}

int32_t Release(GraphicObject* go) {
    // A count that drops to zero or below frees the object, so releasing a fresh object with count
    // 0 destroys it at once.
    if (--go->l_RefCount > 0) return go->l_RefCount;
    HOOK(GOBJ_Release);
    InterimObject* k = Kind(go);
    OBJ_Free(k->dw_Textures);
    OBJ_ForgetLoadedAddress(go);
    OBJ_Free(k);
    return 0;
}

uint32_t Prepare(OBJ_tdst_Visual* visual, uint32_t* out) {
    if (out) *out = 0;
    return visual && visual->pst_GO ? Kind(visual->pst_GO)->ul_Prepare : 0;
}

void MarkTextures(GraphicObject* go, uint8_t* table, GraphicObject*) {
    const InterimObject* k = Kind(go);
    for (uint32_t i = 0; i < k->ul_NbTextures; ++i) {
        // Negative entries mark nothing: {3, -1, 5} sets table[3] and table[5]. The table must
        // reach the highest index.
        if (k->dw_Textures[i] >= 0) table[static_cast<uint16_t>(k->dw_Textures[i])] = 1;
    }
}

void Render(OBJ_tdst_GameObject* o) {
    DisplayRecord* d = CurrentDisplay;
    const OBJ_tdst_Visual* v = OBJ_pst_GetVisual(o);
    if (!d || !v || !v->pst_GO) return;
    d->ul_DisplayFlags &= ~DSP_C_DisplayFlag_Deferred;
    // A deferred object is queued and leaves no drawn record on this pass; with DrawAtOnce set it
    // skips the queue and is recorded.
    if (Kind(v->pst_GO)->b_Deferred && !(d->ul_DisplayFlags & DSP_C_DisplayFlag_DrawAtOnce)) {
        RLIST_AddCurrentObject(d, o);
        return;
    }
    HOOK(GOBJ_Render);
    Interim_DrawnObjects().push_back({o, (d->ul_DisplayFlags & DSP_C_DisplayFlag_FromFlush) != 0});
}

void Register(uint32_t type, bool drawn) {
    GraphicObjectType& t = GraphicObjectTypeTable[type];
    t.pfn_Create = Create;
    t.pfn_Release = Release;
    t.pfn_Prepare = Prepare;
    t.pfn_MarkUsedTextures = MarkTextures;
    t.pfn_Render = drawn ? Render : nullptr;
}

}  // namespace

// ------------------------------------------------------------------ module starts


// ------------------------------------------------------------------ visual parts

void GOBJ_ReleaseSharedRecord(void*) { HOOK(GOBJ_ReleaseSharedRecord); }

// ------------------------------------------------------------------ kinds




// ------------------------------------------------------------------ effects and drawing


// ------------------------------------------------------------------ test support

GraphicObject* Interim_GOBJ_Create(uint32_t type) {
    // Tests that never start the graphics modules still get working kinds.
    // The real kinds' entries (meshes, materials) are left as they are.
    if (GraphicObjectTypeTable[type].pfn_Create != Create) {
        // Create in the type's slot shows that registration has run. A type outside these five is
        // not changed and goes through whatever entry it has.
        for (uint32_t t : {6u, 7u, 10u, 11u, 12u}) Register(t, true);
    }
    return GOBJ_CallCreate(type);
}

int32_t Interim_GOBJ_RefCount(const GraphicObject* go) { return go->l_RefCount; }
void Interim_GOBJ_SetKindFirstWord(GraphicObject* go, uint32_t word) { Kind(go)->ul_FirstWord = word; }
void Interim_GOBJ_SetPrepare(GraphicObject* go, uint32_t answer) { Kind(go)->ul_Prepare = answer; }
void Interim_GOBJ_SetDeferred(GraphicObject* go, bool deferred) { Kind(go)->b_Deferred = deferred; }

void Interim_GOBJ_SetTextures(GraphicObject* go, const int16_t* textures, uint32_t count) {
    // The old list is freed first, so textures must not point into it.
    OBJ_Free(Kind(go)->dw_Textures);
    Kind(go)->dw_Textures = OBJ_Duplicate(textures, count);
    Kind(go)->ul_NbTextures = count;
}


std::vector<Interim_tdst_Drawn>& Interim_DrawnObjects() {
    // Render only appends, so entries pile up until a caller clears the list through this
    // reference.
    static std::vector<Interim_tdst_Drawn> drawn;
    return drawn;
}

