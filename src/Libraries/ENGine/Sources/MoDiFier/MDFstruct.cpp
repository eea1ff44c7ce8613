/*
 * Builds, links, searches and frees the modifier chains held in an object's extended record, and
 * runs them through callbacks found in one shared table. The table has to be filled before a
 * modifier is created, because each record keeps a pointer to its type's entry. Create gives a
 * record its owner and data, load then reads the stored data into it, and destroy releases the
 * data before the record itself goes. The passes walk the same chain from its head and differ in
 * the flag bits they select and the target they hand over. They read the next link after a
 * callback returns, so a callback must not unlink or delete its own modifier.
 */
#include "Libraries/ENGine/Sources/MoDiFier/MDFstruct.h"
#include "Libraries/GraphicDK/Sources/LOD/LODobject.h"

#include <cstring>

#include "Libraries/ENGine/Sources/MoDiFier/ACTaction.h"
#include "Libraries/ENGine/Sources/MoDiFier/ANIplay.h"
#include "Libraries/ENGine/Sources/MoDiFier/EVErecorder.h"
#include "Libraries/ENGine/Sources/MoDiFier/GRP.h"
#include "Libraries/ENGine/Sources/MoDiFier/MDFmodifier_GEN.h"
#include "Libraries/ENGine/Sources/OBJects/OBJgameobject.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"
#include "Libraries/GraphicDK/Sources/DISplay/DSPdisplay.h"
#include "Libraries/GraphicDK/Sources/GOBject/GOBJtable.h"
#include "Libraries/Sdk/Sources/BIGfiles/LOAding/LOAdefs.h"
#include "PCShell/PClog.h"

MDF_tdst_ModifierDesc ModifierTypeTable[MDF_C_NbTypes];

namespace {

// The identity flag decides whether pst_Extended may be used; without it the pointer is not read.
// Callers treat null as an object that cannot carry modifiers.
OBJ_tdst_Extended* Extended(const OBJ_tdst_GameObject* o) {
    return o && (o->ul_IdentityFlags & OBJ_C_IdentityFlag_ExtendedObject) ? o->pst_Extended : nullptr;
}

// The geometry a mesh-pass callback works on: the visual's graphic object,
// or the first level of a level-of-detail selector.
void* VisualGeometry(const OBJ_tdst_GameObject* o) {
    GraphicObject* go = OBJ_GetVisualGraphicObject(o);
    if (go && GOBJ_GetTypeNumber(go) == GOBJ_C_Type_LOD) return LOD_GetFirstLevel(go);
    return go;
}

// A chain under construction: everything made so far goes again unless the
// load completes (also when a callback throws).
class PendingChain {
public:
    // Whatever *head pointed to is overwritten, not freed, so the caller must not pass the only
    // pointer to a live chain.
    explicit PendingChain(MDF_tdst_Modifier** head) : head_(head), refs_at_start_(LOA_GetWaitingRefCount()) {
        *head_ = nullptr;
    }
    ~PendingChain() {
        if (kept_) return;
        // References go first, while the modifiers they were queued for still exist; deleting
        // first would leave queued entries for freed data.
        LOA_WithdrawRefsAfter(refs_at_start_);
        for (MDF_tdst_Modifier* m = *head_; m;) {
            MDF_tdst_Modifier* next = m->pst_Next;
            MDF_Delete(m);
            m = next;
        }
        *head_ = nullptr;
    }
    // Leaves m->pst_Next alone, so the record must arrive with it null or the chain would not end
    // here.
    void Append(MDF_tdst_Modifier* m) {
        m->pst_Prev = tail_;
        if (tail_)
            tail_->pst_Next = m;
        else
            *head_ = m;
        tail_ = m;
    }
    void Keep() { kept_ = true; }

private:
    MDF_tdst_Modifier** head_;
    MDF_tdst_Modifier* tail_ = nullptr;
    // The waiting references counted before the first record; those queued beyond this number
    // belong to this load.
    int32_t refs_at_start_;
    bool kept_ = false;
};

// Copies the bytes because a record can start at an unaligned offset: after a first record with 5
// data bytes the next one begins at 13.
uint32_t Word(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

template <class F>
void ForEachListed(TAB_tdst_PFTable* list, F f) {
    if (!list || !list->p_Table) return;
    // Walks up to the next-element mark, reading it again at each step, and skips freed slots. The
    // cursor points into the table itself, so f must not cause the table to be moved.
    for (TAB_tdst_PFElem* e = list->p_Table; e < list->p_NextElem; ++e) {
        if (!TAB_IsFreeSlot(e->p_Pointer)) f(static_cast<OBJ_tdst_GameObject*>(e->p_Pointer));
    }
}

// Touches only the modifiers on the chains at this moment; one added later does not get the bit.
// Freezes are not counted, so one unfreeze undoes several freezes. The bones are reached through
// the animation data's group, and without that group only the object's own chain changes.
void SetFrozen(OBJ_tdst_GameObject* o, int bones, bool on) {
    auto mark = [on](OBJ_tdst_GameObject* x) {
        for (MDF_tdst_Modifier* m = MDF_GetChain(x); m; m = m->pst_Next) {
            if (on)
                m->ul_Flags |= MDF_C_Frozen;
            else
                m->ul_Flags &= ~MDF_C_Frozen;
        }
    };
    mark(o);
    if (!bones) return;
    const ANI_tdst_Data* anim = OBJ_pst_GetAnimData(o);
    const GRP_tdst_Group* g = anim ? anim->pst_Group : nullptr;
    if (!g) return;
    for (uint32_t i = 0, n = GRP_ul_GetNbEntries(g); i < n; ++i) {
        if (OBJ_tdst_GameObject* bone = GRP_GetObjectByIndex(g, i)) mark(bone);
    }
}

// A type whose data cannot be read yet: its block has no known length, so a
// chain naming it cannot be read past it.
void CreateNothing(OBJ_tdst_GameObject*, MDF_tdst_Modifier* m, void*) { m->p_Data = nullptr; }
// The negative result makes MDF_LoadChain give up the whole chain.
int32_t LoadUnknown(MDF_tdst_Modifier*, const uint8_t*, uint32_t) { return -1; }

}  // namespace

// Every entry gets working defaults first and the built types then overwrite theirs, so the fill
// has to come last. Unapply, reinit and texture marking start out null, which is why their callers
// test them.
void MDF_InitTypeTable() {
    for (uint32_t id = 0; id < MDF_C_NbTypes; ++id) {
        ModifierTypeTable[id] = {};
        ModifierTypeTable[id].ul_Type = id;
        ModifierTypeTable[id].pfn_Create = CreateNothing;
        ModifierTypeTable[id].pfn_Destroy = MDF_FreeData;
        ModifierTypeTable[id].pfn_Apply = MDF_ApplyNone;
        ModifierTypeTable[id].pfn_Load = LoadUnknown;
    }
    MDF_FillTypeEntries(ModifierTypeTable);
}

MDF_tdst_Modifier* MDF_GetChain(const OBJ_tdst_GameObject* o) {
    OBJ_tdst_Extended* e = Extended(o);
    return e ? e->pst_Modifiers : nullptr;
}

void MDF_ApplyNone(MDF_tdst_Modifier*, void*) {}

// Clearing the pointer makes a second call harmless.
void MDF_FreeData(MDF_tdst_Modifier* m) {
    if (m->p_Data) OBJ_Free(m->p_Data);
    m->p_Data = nullptr;
}

// The type is used as an index without a check, so callers must keep it below MDF_C_NbTypes. The
// type and owner are set before create runs, so the callback can rely on both.
MDF_tdst_Modifier* MDF_Create(OBJ_tdst_GameObject* owner, uint32_t type, void* source) {
    auto* m = OBJ_New<MDF_tdst_Modifier>();
    m->pst_Type = &ModifierTypeTable[type];
    m->pst_GO = owner;
    m->pst_Type->pfn_Create(owner, m, source);
    return m;
}

void MDF_Delete(MDF_tdst_Modifier* m) {
    if (!m) return;
    // Destroy needs the record to find the data, so it runs before the record is freed.
    m->pst_Type->pfn_Destroy(m);
    OBJ_Free(m);
}

// Each record is a type word, a flag word and the type's data. With 12 data bytes the first record
// ends at 8 + 12 = 20; if the end word is there, the result is 20, not 24. Every early return
// leaves the cleanup to PendingChain.
int32_t MDF_LoadChain(MDF_tdst_Modifier** head, const uint8_t* buffer, uint32_t size, int follow,
                      OBJ_tdst_GameObject* owner) {
    PendingChain chain(head);
    uint32_t pos = 0;
    for (;;) {
        // pos never passes size, so this unsigned subtraction cannot wrap.
        if (size - pos < 8) return -1;
        const uint32_t type = Word(buffer + pos);
        // A type without a loader (not built) cannot be read past: the chain fails.
        if (type >= MDF_C_NbTypes || !ModifierTypeTable[type].pfn_Load || !ModifierTypeTable[type].pfn_Create)
            return -1;
        MDF_tdst_Modifier* m = MDF_Create(owner, type, nullptr);
        // Linked before its data is read, so a failed load destroys this record too; a type's
        // destroy must therefore cope with partly loaded data.
        chain.Append(m);
        m->pst_GO = owner;
        // Only the inactive bit is taken from the stored flags; the other bits stay as create left
        // them.
        m->ul_Flags |= Word(buffer + pos + 4) & MDF_C_Inactive;
        const int32_t used = m->pst_Type->pfn_Load(m, buffer + pos + 8, size - pos - 8);
        // Rejects a loader that claims more than was left: with size 30 and pos 0, 22 bytes remain
        // and a result of 25 fails. This check keeps pos within size for the next round.
        if (used < 0 || static_cast<uint32_t>(used) > size - pos - 8) return -1;
        pos += 8 + static_cast<uint32_t>(used);
        if (!follow) break;
        // The end word must be there: a chain without it is cut short.
        if (size - pos < 4) return -1;
        if (Word(buffer + pos) == MDF_C_ChainEnd) break;
    }
    chain.Keep();
    return static_cast<int32_t>(pos);
}

// The old chain is deleted before the source is read, so the source must not be the target's own
// chain. Create receives only the type and data; the source's flags and group override are not
// copied here.
void MDF_CopyChain(OBJ_tdst_GameObject* target, MDF_tdst_Modifier* source) {
    OBJ_tdst_Extended* e = Extended(target);
    if (!e) return;
    while (MDF_tdst_Modifier* m = e->pst_Modifiers) {
        // Unlinking moves the head on, which is what lets the loop end and keeps the head from
        // pointing at a freed record.
        MDF_Unlink(target, m);
        MDF_Delete(m);
    }
    MDF_tdst_Modifier* tail = nullptr;
    for (MDF_tdst_Modifier* s = source; s; s = s->pst_Next) {
        MDF_tdst_Modifier* m = MDF_Create(target, s->pst_Type->ul_Type, s->p_Data);
        m->pst_GO = target;
        m->pst_Prev = tail;
        if (tail)
            tail->pst_Next = m;
        else
            e->pst_Modifiers = m;
        tail = m;
    }
}

// Searches for the modifier first, so the links of one that belongs to another chain are never
// touched. The record is not freed, and its own links are cleared, so a caller walking the chain
// must fetch the next one beforehand.
void MDF_Unlink(OBJ_tdst_GameObject* o, MDF_tdst_Modifier* m) {
    OBJ_tdst_Extended* e = Extended(o);
    if (!e || !m) return;
    MDF_tdst_Modifier* it = e->pst_Modifiers;
    while (it && it != m) it = it->pst_Next;
    if (!it) return;
    if (m == e->pst_Modifiers) {
        e->pst_Modifiers = m->pst_Next;
        if (m->pst_Next) m->pst_Next->pst_Prev = nullptr;
    } else {
        if (m->pst_Next) m->pst_Next->pst_Prev = m->pst_Prev;
        if (m->pst_Prev) m->pst_Prev->pst_Next = m->pst_Next;
    }
    m->pst_Next = m->pst_Prev = nullptr;
}

MDF_tdst_Modifier* MDF_FindModifier(OBJ_tdst_GameObject* o, uint32_t type, uint32_t n, int by_id) {
    if (!Extended(o)) return nullptr;
    if (by_id && type != MDF_C_Type_LightShafts) {
        ERR_AssertFailed(0, "MDFstruct", __LINE__, "0L", "Modifier Type is Not Implemented for multiple instance",
                         nullptr, 1);
    }
    for (MDF_tdst_Modifier* m = MDF_GetChain(o); m; m = m->pst_Next) {
        if (m->pst_Type->ul_Type != type) continue;
        if (by_id) {
            const auto* d = static_cast<const MDF_tdst_LightShafts*>(m->p_Data);
            if (d && d->ul_Id == n) return m;
        } else if (n-- == 0) {
            return m;
        }
    }
    return nullptr;
}

GRP_tdst_Group* MDF_GetGroup(const MDF_tdst_Modifier* m) {
    if (m->pst_Group) return m->pst_Group;
    OBJ_tdst_Extended* e = Extended(m->pst_GO);
    return e ? e->pst_Group : nullptr;
}

GraphicObject* MDF_GetGraphicObject(MDF_tdst_Modifier* m) {
    // The type is checked before the cast, since p_Data has a different layout for each type.
    if (!m || m->pst_Type->ul_Type != MDF_C_Type_LightShafts || !m->p_Data) return nullptr;
    return static_cast<MDF_tdst_LightShafts*>(m->p_Data)->pst_Material;
}

void MDF_ReinitChain(OBJ_tdst_GameObject* o) {
    for (MDF_tdst_Modifier* m = MDF_GetChain(o); m; m = m->pst_Next) {
        if (m->pst_Type->pfn_Reinit) m->pst_Type->pfn_Reinit(m);
    }
}

void MDF_MarkChainMaterials(MDF_tdst_Modifier* chain, uint8_t* used_textures) {
    for (MDF_tdst_Modifier* m = chain; m; m = m->pst_Next) {
        if (m->pst_Type->pfn_MarkTextures) m->pst_Type->pfn_MarkTextures(m, used_textures);
    }
}

// The target is resolved once and shared by the whole chain; it is null when the object has no
// visual graphic object.
void MDF_ApplyChain(OBJ_tdst_GameObject* o) {
    MDF_tdst_Modifier* chain = MDF_GetChain(o);
    if (!chain) return;
    void* target = VisualGeometry(o);
    for (MDF_tdst_Modifier* m = chain; m; m = m->pst_Next) {
        // The pass mask includes the inactive bit, so one test drops both inactive modifiers and
        // those of other passes. The frozen bit lies outside it, so a frozen modifier is still
        // called and has to rest by itself.
        if (!(m->ul_Flags & MDF_C_PassMask)) m->pst_Type->pfn_Apply(m, target);
    }
}

void MDF_UnapplyChain(OBJ_tdst_GameObject* o) {
    MDF_tdst_Modifier* chain = MDF_GetChain(o);
    if (!chain) return;
    void* target = VisualGeometry(o);
    for (MDF_tdst_Modifier* m = chain; m; m = m->pst_Next) {
        if (!(m->ul_Flags & MDF_C_PassMask) && m->pst_Type->pfn_Unapply) m->pst_Type->pfn_Unapply(m, target);
    }
}

// One shared bit is enough: a mask of 0x09000000 selects display-pass and late-pass modifiers
// alike. Inactive ones are skipped whatever the mask.
void MDF_ApplyChainFlagged(OBJ_tdst_GameObject* o, uint32_t mask) {
    for (MDF_tdst_Modifier* m = MDF_GetChain(o); m; m = m->pst_Next) {
        if ((m->ul_Flags & MDF_C_Inactive) || !(m->ul_Flags & mask)) continue;
        // Set again before each callback, so a change made by one does not carry over to the next.
        DSP_SetCurrentObject(o);
        m->pst_Type->pfn_Apply(m, OBJ_GetVisualGraphicObject(o));
    }
}

void MDF_UnapplyChainFlagged(OBJ_tdst_GameObject* o) {
    for (MDF_tdst_Modifier* m = MDF_GetChain(o); m; m = m->pst_Next) {
        // Takes no mask: a modifier with only the late-pass bit gets no unapply here.
        if ((m->ul_Flags & MDF_C_Inactive) || !(m->ul_Flags & MDF_C_DisplayPass)) continue;
        DSP_SetCurrentObject(o);
        if (!m->pst_Type->pfn_Unapply) continue;
        void* target = (o->ul_IdentityFlags & OBJ_C_IdentityFlag_Visual) ? VisualGeometry(o) : nullptr;
        m->pst_Type->pfn_Unapply(m, target);
    }
}

// The target is the object itself, not its geometry, so a world-pass type must cast it
// accordingly.
void MDF_WorldPassApply(OBJ_tdst_GameObject* o) {
    for (MDF_tdst_Modifier* m = MDF_GetChain(o); m; m = m->pst_Next) {
        if (!(m->ul_Flags & MDF_C_Inactive) && (m->ul_Flags & MDF_C_WorldPass)) m->pst_Type->pfn_Apply(m, o);
    }
}

void MDF_WorldPassUnapply(OBJ_tdst_GameObject* o) {
    for (MDF_tdst_Modifier* m = MDF_GetChain(o); m; m = m->pst_Next) {
        if (!(m->ul_Flags & MDF_C_Inactive) && (m->ul_Flags & MDF_C_WorldPass) && m->pst_Type->pfn_Unapply)
            m->pst_Type->pfn_Unapply(m, o);
    }
}

void MDF_WorldPassApplyAll(TAB_tdst_PFTable* list) { ForEachListed(list, MDF_WorldPassApply); }
void MDF_WorldPassUnapplyAll(TAB_tdst_PFTable* list) { ForEachListed(list, MDF_WorldPassUnapply); }

void MDF_ApplyWorldModifiers(WOR_tdst_World* world) {
    ForEachListed(&world->ast_FlagTables[WOR_Table_LatePass], [](OBJ_tdst_GameObject* o) {
        // Objects with the looked status bit are left out of this pass even though they are in the
        // list.
        if (!(o->ul_StatusFlags & OBJ_C_StatusFlag_Looked)) MDF_ApplyChainFlagged(o, MDF_C_LatePass);
    });
}

void MDF_FreezeObject(OBJ_tdst_GameObject* o, int bones) { SetFrozen(o, bones, true); }
void MDF_UnfreezeObject(OBJ_tdst_GameObject* o, int bones) { SetFrozen(o, bones, false); }
