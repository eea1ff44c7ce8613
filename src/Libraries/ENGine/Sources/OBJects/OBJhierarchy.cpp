/*
 * Keeps the matrices of linked objects consistent: a child's global matrix is its local matrix
 * times its father's global one, and the reverse conversion uses the father's inverse. Under a
 * bone the product is taken over the whole chain of fathers instead of the father's stored matrix.
 * The world passes apply this to tables of objects, fathers before children. The bone chain table
 * must be built before the pass that walks it. A separate sort orders a table by script order
 * while disturbing elements placed earlier as little as it can.
 */
#include "Libraries/ENGine/Sources/OBJects/OBJhierarchy.h"

#include <cmath>
#include <utility>

#include "Libraries/AIinterp/Sources/Events/EVEplay.h"
#include "Libraries/ENGine/Sources/OBJects/OBJaccess.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"

namespace {

OBJ_tdst_GameObject* Father(const OBJ_tdst_GameObject* o) {
    const OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(o);
    return link ? link->pst_Father : nullptr;
}

bool IsBone(const OBJ_tdst_GameObject* o) { return o->ul_IdentityFlags & OBJ_C_IdentityFlag_Bone; }

// dst = a x inverse(b).
void MulByInverse(MATH_tdst_Matrix* dst, const MATH_tdst_Matrix* a, const MATH_tdst_Matrix* b) {
    // The inverse goes into a temporary, so b is left unchanged. Callers pass the same matrix as
    // dst and a, which the multiplication has to tolerate.
    MATH_tdst_Matrix inv;
    MATH_InvertMatrix(&inv, b);
    MATH_MulMatrixMatrix(dst, a, &inv);
}

// The global matrix of a father, through its own chain when it is a child.
void FatherGlobal(OBJ_tdst_GameObject* father, MATH_tdst_Matrix* out) {
    *out = *OBJ_GetGlobalMatrixRef(father);
    if (Father(father)) OBJ_ComputeGlobalFromChain(father, out, 1);
}

// The tolerance is absolute: 1.0005 counts as 1, while 1.002 does not.
bool Within(float v, float target) { return std::fabs(v - target) <= 0.001f; }

// Empties the table but keeps its storage, so refilling it can reuse the same block.
void RewindTable(TAB_tdst_PFTable* t) {
    t->p_NextElem = t->p_Table;
    t->i_NbElems = 0;
    t->i_NbFreeElems = 0;
}

// The sort has 255 buckets, 0 to 254, so an order of 255 is folded into the last one. Objects
// without an extended record sort with the default order.
uint32_t ScriptOrderOf(const TAB_tdst_PFElem& e) {
    const auto* o = static_cast<const OBJ_tdst_GameObject*>(e.p_Pointer);
    const uint32_t order = o->pst_Extended ? o->pst_Extended->uc_ScriptOrder : OBJ_C_ScriptOrderDefault;
    return order > 254 ? 254 : order;
}

}  // namespace

// Unlike the other functions here, this one accepts a null object.
OBJ_tdst_GameObject* AI_EvalFunc_OBJFatherGet_C(OBJ_tdst_GameObject* o) {
    if (!o || !o->pst_Base || !o->pst_Base->pst_Hierarchy) return nullptr;
    return o->pst_Base->pst_Hierarchy->pst_Father;
}

MATH_tdst_Matrix* OBJ_GetLocalMatrix(OBJ_tdst_GameObject* o) {
    OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(o);
    return link ? &link->st_LocalMatrix : nullptr;
}

// Climbs while the object is a bone. The result is the first ancestor that is not one, the topmost
// bone if the links end there, or the object itself if it is no bone.
OBJ_tdst_GameObject* OBJ_GetBoneChainRoot(OBJ_tdst_GameObject* o) {
    for (uint32_t depth = 0; depth < OBJ_C_MaxHierarchyDepth; ++depth) {
        if (!IsBone(o)) break;
        OBJ_tdst_GameObject* f = Father(o);
        if (!f) break;
        o = f;
    }
    return o;
}

// For o under A under R this yields local(o) x local(A) x global(R); without with_root the last
// factor is left out and the result is relative to R. An object without a father leaves out
// untouched, so callers fill it beforehand. The product is built in a local variable, so out may
// be the object's own global matrix. The depth limit ends the climb even if the links form a loop.
void OBJ_ComputeGlobalFromChain(OBJ_tdst_GameObject* o, MATH_tdst_Matrix* out, int with_root) {
    if (!Father(o)) return;
    MATH_tdst_Matrix m = o->pst_Base->pst_Hierarchy->st_LocalMatrix;
    OBJ_tdst_GameObject* cur = Father(o);
    for (uint32_t depth = 0; depth < OBJ_C_MaxHierarchyDepth && Father(cur); ++depth) {
        MATH_MulMatrixMatrix(&m, &m, &cur->pst_Base->pst_Hierarchy->st_LocalMatrix);
        cur = Father(cur);
    }
    if (with_root) MATH_MulMatrixMatrix(&m, &m, OBJ_GetGlobalMatrixRef(cur));
    *out = m;
}

void OBJ_ComputeGlobalWithLocal(OBJ_tdst_GameObject* o) {
    OBJ_tdst_GameObject* f = Father(o);
    if (!f) return;
    // A bone's stored global matrix is not relied on, so the chain is multiplied out in full. For
    // other fathers the stored matrix is used, which means the father must have been updated
    // first.
    if (IsBone(f)) {
        OBJ_ComputeGlobalFromChain(o, OBJ_GetGlobalMatrixRef(o), 1);
    } else {
        MATH_MulMatrixMatrix(OBJ_GetGlobalMatrixRef(o), &o->pst_Base->pst_Hierarchy->st_LocalMatrix,
                             OBJ_GetGlobalMatrixRef(f));
    }
}

void* OBJ_ComputeLocalFromGlobal(OBJ_tdst_GameObject* o) {
    OBJ_tdst_GameObject* f = Father(o);
    if (!f) return nullptr;
    MATH_tdst_Matrix father_global;
    FatherGlobal(f, &father_global);
    MATH_tdst_Matrix* local = &o->pst_Base->pst_Hierarchy->st_LocalMatrix;
    MulByInverse(local, OBJ_GetGlobalMatrixRef(o), &father_global);
    // Dividing out the father's scale leaves values close to 1, so a scale such as (1.0004,
    // 0.9998, 1) is treated as none and its type bit is cleared. The test needs all three axes to
    // agree: (1, 1, 2) stays a scale.
    if (local->ul_Type & MATH_Ci_TypeScale) {
        const bool one = Within(local->Sx, 1) && Within(local->Sy, 1) && Within(local->Sz, 1);
        const bool zero = Within(local->Sx, 0) && Within(local->Sy, 0) && Within(local->Sz, 0);
        if (one || zero) {
            local->Sx = local->Sy = local->Sz = 0.0f;
            local->ul_Type &= ~MATH_Ci_TypeScale;
        }
    }
    MATH_OrthonormalizeKeepI(local, 0);
    return nullptr;
}

// Collects the object and its fathers bottom up, then walks the array backwards. For o under A
// under R the order is R, A, o, so each product reads a father that is already up to date.
void OBJ_UpdateHierarchyRecursive(OBJ_tdst_GameObject* o) {
    OBJ_tdst_GameObject* chain[OBJ_C_MaxHierarchyDepth];
    uint32_t n = 0;
    for (OBJ_tdst_GameObject* c = o; c && n < OBJ_C_MaxHierarchyDepth; c = Father(c)) chain[n++] = c;
    while (n) OBJ_ComputeGlobalWithLocal(chain[--n]);
}

void OBJ_RestoreInitialMatrix(OBJ_tdst_GameObject* o) {
    OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(o);
    MATH_tdst_Matrix* initial = OBJ_GetInitialMatrix(o);
    const MATH_tdst_Matrix* placed;
    // With an initial father the initial matrix is relative to it, so it goes into the local
    // matrix and the global one is derived. Otherwise it is a global placement and is copied
    // directly. The reference matrix stored for animated objects is the local or global one
    // accordingly.
    if (link && link->pst_FatherInit) {
        if (initial) link->st_LocalMatrix = *initial;
        MATH_MulMatrixMatrix(OBJ_GetGlobalMatrixRef(o), &link->st_LocalMatrix,
                             OBJ_GetGlobalMatrixRef(link->pst_FatherInit));
        placed = &link->st_LocalMatrix;
    } else {
        if (initial) *OBJ_GetGlobalMatrixRef(o) = *initial;
        placed = OBJ_GetGlobalMatrixRef(o);
    }
    if ((o->ul_IdentityFlags & OBJ_C_IdentityFlag_Anims) && o->pst_Base) EVE_StoreReferenceMatrix(o, placed);
}

void OBJ_SetInitialPosition(OBJ_tdst_GameObject* o, const MATH_tdst_Vector* position) {
    MATH_tdst_Matrix* initial = OBJ_GetInitialMatrix(o);
    // Without an initial matrix the object's current global matrix is moved instead.
    MATH_tdst_Matrix* m = initial ? initial : OBJ_GetGlobalMatrixRef(o);
    m->T = *position;
    m->ul_Type |= MATH_Ci_TypeTranslation;
    OBJ_tdst_GameObject* f = Father(o);
    if (f && initial) MulByInverse(initial, initial, OBJ_GetGlobalMatrixRef(f));
}

void OBJ_SetInitialMatrix(OBJ_tdst_GameObject* o, const MATH_tdst_Matrix* m) {
    MATH_tdst_Matrix* initial = OBJ_GetInitialMatrix(o);
    if (!initial) return;
    const MATH_tdst_Matrix value = *m;  // m may be one of the object's own matrices
    *initial = value;
    // The second matrix keeps the value as given, so it is written before the initial one is made
    // relative to the initial father. OBJ_RestoreInitialMatrix later multiplies that father back
    // in.
    if (MATH_tdst_Matrix* extra = OBJ_GetSecondMatrix(o)) *extra = value;
    const OBJ_tdst_HierarchyLink* link = OBJ_pst_GetLink(o);
    if (link && link->pst_FatherInit) MulByInverse(initial, initial, OBJ_GetGlobalMatrixRef(link->pst_FatherInit));
}

// The search begins above the object, so being a bone itself does not count. A bone beyond the
// depth limit is not found.
bool OBJ_HasBoneAmongFathers(const OBJ_tdst_GameObject* o) {
    const OBJ_tdst_GameObject* c = o;
    for (uint32_t depth = 0; depth < OBJ_C_MaxHierarchyDepth; ++depth) {
        const OBJ_tdst_GameObject* f = Father(c);
        if (!f) return false;
        if (IsBone(f)) return true;
        c = f;
    }
    return false;
}

void HIE_UpdateWorldHierarchy(WOR_tdst_World* world) {
    TAB_tdst_PFTable* table = &world->ast_FlagTables[WOR_Table_Hierarchy];
    const bool odd = world->ul_HierarchyPass & 1;
    // The meaning of the parity bit flips with each pass, which saves clearing it on the objects
    // in between. On an even pass a set bit means done and marking sets it; on the next, odd pass
    // that same set bit means still to do, and marking clears it.
    auto done = [odd](const OBJ_tdst_GameObject* o) {
        const bool bit = o->uc_ControlFlags & OBJ_C_ControlFlag_HierarchyParity;
        return odd ? !bit : bit;
    };
    auto mark = [odd](OBJ_tdst_GameObject* o) {
        if (odd)
            o->uc_ControlFlags &= static_cast<uint8_t>(~OBJ_C_ControlFlag_HierarchyParity);
        else
            o->uc_ControlFlags |= OBJ_C_ControlFlag_HierarchyParity;
    };
    for (TAB_tdst_PFElem* e = table->p_Table; table->p_Table && e < table->p_NextElem;) {
        auto* o = static_cast<OBJ_tdst_GameObject*>(e->p_Pointer);
        if (TAB_IsFreeSlot(o) || !(o->ul_StatusFlags & OBJ_C_StatusFlag_Live) || done(o)) {
            ++e;
            continue;
        }
        OBJ_tdst_GameObject* cur = o;
        bool again = false;
        // Climbs to the highest father not yet done and updates that one alone. The table position
        // then stays put, so the same entry is visited again one level lower. For o under A under
        // R with nothing done, three visits handle R, A and o, and then the loop moves on.
        for (uint32_t depth = 0; depth < OBJ_C_MaxHierarchyDepth; ++depth) {
            OBJ_tdst_GameObject* f = Father(cur);
            if (!f || done(f)) break;
            cur = f;
            again = true;
            if (!f->pst_Base) break;
        }
        mark(cur);
        OBJ_ComputeGlobalWithLocal(cur);
        if (!again) ++e;
    }
    // Must come after the loop, since it changes what the parity bit means.
    ++world->ul_HierarchyPass;
}

// Works on the table as HIE_BuildBoneChainChildren last left it, so changed links or bone flags
// show up here after a rebuild.
void HIE_UpdateBoneChainChildren(WOR_tdst_World* world) {
    TAB_tdst_PFTable* table = &world->ast_FlagTables[WOR_Table_BoneChain];
    for (TAB_tdst_PFElem* e = table->p_Table; table->p_Table && e < table->p_NextElem; ++e) {
        if (!TAB_IsFreeSlot(e->p_Pointer)) OBJ_ComputeGlobalWithLocal(static_cast<OBJ_tdst_GameObject*>(e->p_Pointer));
    }
}

void HIE_CollectByFlags(TAB_tdst_PFTable* dst, uint32_t mask, TAB_tdst_PFTable* src) {
    // The destination is emptied before the source is read, so they must be two different tables.
    // One matching bit of the mask is enough to be collected.
    RewindTable(dst);
    for (TAB_tdst_PFElem* e = src->p_Table; src->p_Table && e < src->p_NextElem; ++e) {
        if (TAB_IsFreeSlot(e->p_Pointer)) continue;
        auto* o = static_cast<OBJ_tdst_GameObject*>(e->p_Pointer);
        if (o->ul_IdentityFlags & mask) TAB_PushPair(dst, o, o->ul_IdentityFlags);
    }
}

void HIE_BuildBoneChainChildren(WOR_tdst_World* world) {
    TAB_tdst_PFTable* chain = &world->ast_FlagTables[WOR_Table_BoneChain];
    TAB_tdst_PFTable* hierarchy = &world->ast_FlagTables[WOR_Table_Hierarchy];
    RewindTable(chain);
    for (TAB_tdst_PFElem* e = hierarchy->p_Table; hierarchy->p_Table && e < hierarchy->p_NextElem; ++e) {
        if (TAB_IsFreeSlot(e->p_Pointer)) continue;
        auto* o = static_cast<OBJ_tdst_GameObject*>(e->p_Pointer);
        // Bones themselves are left out; what remains are objects attached somewhere below a bone,
        // directly or through other objects.
        if (IsBone(o) || !Father(o) || !OBJ_HasBoneAmongFathers(o)) continue;
        // The lookup keeps an object from entering the table twice.
        if (!TAB_PFTableFind(chain, o)) TAB_PushPair(chain, o, o->ul_IdentityFlags);
    }
}

void HIE_SortWorldByHierarchy(TAB_tdst_PFTable* table) {
    if (!table->p_Table) return;
    // Free slots must be gone before the sort, because ScriptOrderOf dereferences the pointer of
    // each element.
    if (table->i_NbFreeElems) TAB_PFTableCompact(table);
    TAB_tdst_PFElem* base = table->p_Table;
    const int32_t n = static_cast<int32_t>(table->p_NextElem - base);
    // Any slot freed by writing into it directly compacts here too.
    for (int32_t i = 0; i < n; ++i) {
        if (TAB_IsFreeSlot(base[i].p_Pointer)) {
            TAB_PFTableCompact(table);
            break;
        }
    }
    // Taken again because compaction may have moved the end of the table.
    const int32_t count = static_cast<int32_t>(table->p_NextElem - base);
    // First counts the elements per key, then turns the counts into start positions. Keys 127, 10,
    // 127 give counts of 1 for key 10 and 2 for key 127, hence starts 0 and 1.
    int32_t next[255] = {};
    for (int32_t i = 0; i < count; ++i) ++next[ScriptOrderOf(base[i])];
    for (int b = 0, sum = 0; b < 255; ++b) {
        const int32_t n_b = next[b];
        next[b] = sum;
        sum += n_b;
    }
    // In-place permutation by chains. An element placed by an earlier sort
    // (marked) stays where it is unless a chain displaces it, so an object
    // created in play takes its place without reshuffling the scripts that
    // already run, even those whose key changed since.
    constexpr uint32_t kPlaced = 0x40000000u;
    // Take placed elements with keys 10 and 127, followed by a new one with key 50: the starts are
    // 0, 2 and 1. Positions 0 and 1 are skipped as marked. From position 2 the new element goes to
    // 1 and displaces 127, whose next position is 2, the hole, so the chain closes with 10, 50,
    // 127.
    for (int32_t i = 0; i < count; ++i) {
        if (base[i].ul_Flags & kPlaced) continue;
        const uint32_t key = ScriptOrderOf(base[i]);
        // The element is already where its bucket wants it, or the bucket has run past the end of
        // the table; it stays, and the bucket still moves on by one.
        if (next[key] == i || next[key] >= count) {
            ++next[key];
            continue;
        }
        // Position i is the hole; each carried element goes to its bucket's
        // next position until one comes back to the hole. A chain running
        // past the end of the table puts its last element into the hole,
        // so no object ever drops out of the table.
        TAB_tdst_PFElem carried = base[i];
        for (;;) {
            const uint32_t k = ScriptOrderOf(carried);
            const int32_t at = next[k];
            if (at >= count) {
                base[i] = carried;
                break;
            }
            ++next[k];
            carried.ul_Flags |= kPlaced;
            if (at == i) {
                base[i] = carried;
                break;
            }
            // Puts the carried element down and picks up the one it displaces, so no second table
            // is needed.
            std::swap(carried, base[at]);
        }
    }
}
