/*
 * Keeps, for the objects of a world, lists of the partners whose bounding volumes overlap theirs,
 * by sweep and prune. Each of the three axes holds a sorted list of lower and upper endpoints and
 * one bit for every pair of slots, set while the two intervals overlap on that axis. An update
 * re-sorts the endpoints, and each swap of a lower with an upper end changes a bit; a pair enters
 * the partner lists when its third bit is set and leaves them when one is cleared. New objects are
 * appended unsorted, so their partners appear only after the next update.
 */
#include "Libraries/ENGine/Sources/COLlision/COLsap.h"

#include <cstring>

#include "Libraries/ENGine/Sources/COLlision/COLstruct.h"
#include "Libraries/ENGine/Sources/OBJects/OBJBoundingvolume.h"
#include "Libraries/ENGine/Sources/OBJects/OBJcollision.h"
#include "Libraries/ENGine/Sources/OBJects/OBJmemory.h"
#include "Libraries/ENGine/Sources/OBJects/OBJstruct.h"
#include "Libraries/ENGine/Sources/WORld/WORstruct.h"

namespace {

float Component(const MATH_tdst_Vector& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

float EndPointValue(const COL_tdst_SAPEndPoint& e, int axis) {
    const OBJ_tdst_GameObject* o = e.pst_Object;
    const MATH_tdst_Matrix* m = &o->pst_Matrices[0];
    // A box end is the object's position plus one stored offset, without rotation: position 10 and
    // offset -2 give 8.
    if (e.uc_Flags & COL_C_EndPoint_Box) return Component(m->T, axis) + *e.pv_Source;
    MATH_tdst_Vector centre;
    const MATH_tdst_Vector local = {e.pv_Source[0], e.pv_Source[1], e.pv_Source[2]};
    // A sphere's centre is transformed, and the radius is then taken off or added: centre 5 and
    // radius 3 give the ends 2 and 8.
    MATH_TransformVertexNoScale(&centre, m, &local);
    const float radius = e.pv_Source[3];
    return Component(centre, axis) + ((e.uc_Flags & COL_C_EndPoint_Lower) ? -radius : radius);
}

// Hands out the list even when the answer is false; true needs both the overlap status flag and a
// list.
bool KeepsList(const OBJ_tdst_GameObject* o, COL_tdst_PartnerList** out) {
    const COL_tdst_CollisionData* col = OBJ_pst_GetCollision(o);
    *out = col ? col->pst_Partners : nullptr;
    return (o->ul_StatusFlags & OBJ_C_StatusFlag_Overlap) && *out;
}

void AddPartner(OBJ_tdst_GameObject* x, OBJ_tdst_GameObject* y) {
    COL_tdst_PartnerList* list;
    if (!KeepsList(x, &list)) return;
    // A partner already listed is not added again, so repeated adds are harmless.
    for (uint32_t i = 0; i < list->ul_NbObjects; ++i)
        if (list->dpst_Object[i] == y) return;
    // Past its first room the list grows one entry at a time.
    if (list->ul_NbObjects >= COL_C_PartnerCapacity)
        list->dpst_Object = static_cast<OBJ_tdst_GameObject**>(
            OBJ_p_Realloc(list->dpst_Object, (list->ul_NbObjects + 1) * sizeof(OBJ_tdst_GameObject*)));
    list->dpst_Object[list->ul_NbObjects++] = y;
}

void RemovePartner(OBJ_tdst_GameObject* x, OBJ_tdst_GameObject* y) {
    COL_tdst_PartnerList* list;
    if (!KeepsList(x, &list)) return;
    for (uint32_t i = 0; i < list->ul_NbObjects; ++i) {
        if (list->dpst_Object[i] != y) continue;
        // Closes the gap and keeps the order of the remaining partners; a partner that is not
        // listed changes nothing.
        std::memmove(&list->dpst_Object[i], &list->dpst_Object[i + 1],
                     (list->ul_NbObjects - i - 1) * sizeof(OBJ_tdst_GameObject*));
        --list->ul_NbObjects;
        return;
    }
}

// Clears the pair's bit on all three axes and tells through all_set whether all were set, which
// means that the pair overlapped. The slots must differ.
void ClearPairEverywhere(CollisionBroadPhase* bp, uint32_t i, uint32_t j, bool* all_set) {
    uint32_t word = 0, bit = 0;
    bool all = true;
    // The &= evaluates its right side each time; a short-circuit && would leave later axes
    // uncleared after the first zero bit.
    for (COL_tdst_SAPAxis* axis : bp->apst_Axis) all &= COL_SAP_WritePair(axis, i, j, 0, &word, &bit) != 0;
    if (all_set) *all_set = all;
}

// Appends the lower and then the upper end of the object to all three axes. The sources hold the
// lower x, y, z followed by the upper x, y, z; the endpoints keep these pointers, so the volume
// has to outlive them. At the end of the lists the object lies beyond all others, which agrees
// with its cleared bits until the next update sorts it in.
void Insert(CollisionBroadPhase* bp, OBJ_tdst_GameObject* o, const float* sources[6], uint8_t form) {
    for (int end = 0; end < 2; ++end) {
        const uint8_t flags = form | (end ? COL_C_EndPoint_Upper : COL_C_EndPoint_Lower);
        for (int a = 0; a < 3; ++a) {
            // The slot is chosen once, before anything is written, so an object that finds none
            // free stays unlisted.
            if (a == 0 && end == 0) {
                uint32_t slot = 0;
                while (slot < COL_C_SAPMaxSlots && bp->apst_Slots[slot]) ++slot;
                if (slot == COL_C_SAPMaxSlots) return;
                // A slot used before may have left bits behind, which would pass for overlaps of
                // the new owner.
                for (uint32_t other = 0; other < COL_C_SAPMaxSlots; ++other)
                    if (other != slot) ClearPairEverywhere(bp, slot, other, nullptr);
                bp->apst_Slots[slot] = o;
                o->w_SAPIndex = static_cast<int16_t>(slot);
            }
            COL_tdst_SAPEndPoint& e = bp->apst_Axis[a]->dst_EndPoints[bp->uw_NbEndPoints];
            e.pst_Object = o;
            e.uw_Slot = static_cast<uint16_t>(o->w_SAPIndex);
            e.uc_Flags = flags;
            e.pv_Source = sources[end * 3 + a];
            e.f_Value = EndPointValue(e, a);
        }
        // One count serves all three axes, so it rises only after each axis has received this end.
        ++bp->uw_NbEndPoints;
    }
}

// Called when the moving endpoint goes below the passed one, before the list is shifted. Two lower
// or two upper ends passing each other change no overlap.
void Swap(CollisionBroadPhase* bp, int a, const COL_tdst_SAPEndPoint& moving, const COL_tdst_SAPEndPoint& passed) {
    // An object has no pair bit with itself.
    if (moving.uw_Slot == passed.uw_Slot) return;
    uint32_t word = 0, bit = 0;
    COL_tdst_SAPAxis* axis = bp->apst_Axis[a];
    COL_tdst_SAPAxis* other1 = bp->apst_Axis[(a + 1) % 3];
    COL_tdst_SAPAxis* other2 = bp->apst_Axis[(a + 2) % 3];
    // A lower end going below another's upper end starts an overlap on this axis. With intervals 0
    // to 5 and 6 to 8, moving the second to 4 to 6 takes its lower end past the 5 and sets the
    // bit.
    if ((moving.uc_Flags & COL_C_EndPoint_Lower) && (passed.uc_Flags & COL_C_EndPoint_Upper)) {
        const int before = COL_SAP_WritePair(axis, moving.uw_Slot, passed.uw_Slot, 1, &word, &bit);
        // The pair is reported only when this bit is new and the other two axes already overlap.
        if (!before && COL_SAP_TestBit(other1, word, bit) && COL_SAP_TestBit(other2, word, bit))
            COL_SAP_AddPair(passed.pst_Object, moving.pst_Object);
    } else if ((moving.uc_Flags & COL_C_EndPoint_Upper) && (passed.uc_Flags & COL_C_EndPoint_Lower)) {
        // Here the intervals part. Removal does not ask about the other axes, since removing an
        // unlisted partner does nothing.
        if (COL_SAP_WritePair(axis, moving.uw_Slot, passed.uw_Slot, 0, &word, &bit))
            COL_SAP_RemovePair(passed.pst_Object, moving.pst_Object);
    }
}

}  // namespace

uint32_t COL_SAP_PairIndex(uint32_t i, uint32_t j) {
    const uint32_t lo = i < j ? i : j, hi = i < j ? j : i;
    // Numbers the pairs row by row without gaps: with 4 slots, the pairs 01, 02, 03, 12, 13, 23
    // get 0 to 5. The order of i and j does not matter, but equal slots would hit another pair's
    // bit, as 1 and 1 give 2, the number of 03.
    return lo * (COL_C_SAPMaxSlots - 1) - (lo * lo + lo) / 2 + hi - 1;
}

int COL_SAP_TestBit(const COL_tdst_SAPAxis* axis, uint32_t word, uint32_t bit) {
    return (axis->aul_Pairs[word] >> bit) & 1u;
}

void COL_SAP_WriteBit(COL_tdst_SAPAxis* axis, uint32_t word, uint32_t bit, int set) {
    if (set)
        axis->aul_Pairs[word] |= 1u << bit;
    else
        axis->aul_Pairs[word] &= ~(1u << bit);
}

int COL_SAP_TestPair(const COL_tdst_SAPAxis* axis, uint32_t i, uint32_t j) {
    const uint32_t index = COL_SAP_PairIndex(i, j);
    // Pair number 37 lies in word 1, bit 5.
    return COL_SAP_TestBit(axis, index / 32, index % 32);
}

// Returns the bit as it was before the write, so that callers can tell a change from a repeat.
// Word and bit are handed back because the same position serves the pair on the other axes.
int COL_SAP_WritePair(COL_tdst_SAPAxis* axis, uint32_t i, uint32_t j, int set, uint32_t* word, uint32_t* bit) {
    const uint32_t index = COL_SAP_PairIndex(i, j);
    *word = index / 32;
    *bit = index % 32;
    const int before = COL_SAP_TestBit(axis, *word, *bit);
    COL_SAP_WriteBit(axis, *word, *bit, set);
    return before;
}

// Each side is listed only if that object keeps a list, so a pair may be known to one partner
// alone.
void COL_SAP_AddPair(OBJ_tdst_GameObject* x, OBJ_tdst_GameObject* y) {
    AddPartner(x, y);
    AddPartner(y, x);
}

void COL_SAP_RemovePair(OBJ_tdst_GameObject* x, OBJ_tdst_GameObject* y) {
    RemovePartner(x, y);
    RemovePartner(y, x);
}

void COL_SAP_InsertBox(CollisionBroadPhase* bp, OBJ_tdst_GameObject* o, const float* volume) {
    // The first three floats are the lower corner, the next three the upper one.
    const float* sources[6] = {&volume[0], &volume[1], &volume[2], &volume[3], &volume[4], &volume[5]};
    Insert(bp, o, sources, COL_C_EndPoint_Box);
}

void COL_SAP_InsertSphere(CollisionBroadPhase* bp, OBJ_tdst_GameObject* o, const float* volume) {
    // All six ends share the same centre and radius; the lower or upper flag decides the sign of
    // the radius.
    const float* sources[6] = {volume, volume, volume, volume, volume, volume};
    Insert(bp, o, sources, COL_C_EndPoint_Sphere);
}

void COL_SAP_AddObject(OBJ_tdst_GameObject* o, CollisionBroadPhase* bp) {
    if (!o || !bp || !o->pst_BV) return;
    // An index of -1 marks an object without a slot; any other value stops a second insertion.
    if (o->w_SAPIndex != -1 || bp->uw_NbEndPoints >= COL_C_SAPMaxEndPoints) return;
    const int kind = OBJ_BV_GetType(o->pst_BV);
    // A cylinder is swept as a sphere, from the first four floats of its volume.
    if (kind == OBJ_C_BV_Sphere || kind == OBJ_C_BV_Cylinder)
        COL_SAP_InsertSphere(bp, o, o->pst_BV);
    else
        COL_SAP_InsertBox(bp, o, o->pst_BV);
}

void COL_SAP_AddObjectToWorld(OBJ_tdst_GameObject* o, WOR_tdst_World* world) {
    if (world) COL_SAP_AddObject(o, world->pst_BroadPhase);
}

void COL_SAP_RemoveObject(OBJ_tdst_GameObject* o, WOR_tdst_World* world) {
    CollisionBroadPhase* bp = world ? world->pst_BroadPhase : nullptr;
    if (!o || !bp || !bp->uw_NbEndPoints) return;
    COL_tdst_SAPRemoval* rm = bp->pst_Removal;
    rm->uw_NbRemove = 1;
    rm->apst_Remove[0] = o;

    const int32_t slot = o->w_SAPIndex;
    // The slot must really name this object before any of its pair bits are touched.
    if (slot >= 0 && static_cast<uint32_t>(slot) < COL_C_SAPMaxSlots && bp->apst_Slots[slot] == o) {
        COL_tdst_PartnerList* list;
        if (KeepsList(o, &list)) {
            // A copy: each removal shortens the list.
            OBJ_tdst_GameObject* partners[COL_C_SAPMaxSlots];
            uint32_t n = 0;
            for (uint32_t i = 0; i < list->ul_NbObjects && n < COL_C_SAPMaxSlots; ++i)
                partners[n++] = list->dpst_Object[i];
            for (uint32_t i = 0; i < n; ++i) {
                const int32_t other = partners[i]->w_SAPIndex;
                // Only the bits of listed partners are cleared here. Bits shared with other slots
                // may stay, and are wiped when the slot is given out again.
                if (other >= 0 && other != slot && static_cast<uint32_t>(other) < COL_C_SAPMaxSlots)
                    ClearPairEverywhere(bp, static_cast<uint32_t>(slot), static_cast<uint32_t>(other), nullptr);
                COL_SAP_RemovePair(o, partners[i]);
            }
        } else {
            // Without a list of its own, the object's overlaps can only be read from the bits, and
            // the partners that keep lists must drop it.
            for (uint32_t other = 0; other < COL_C_SAPMaxSlots; ++other) {
                if (other == static_cast<uint32_t>(slot)) continue;
                bool all = false;
                ClearPairEverywhere(bp, static_cast<uint32_t>(slot), other, &all);
                if (all && bp->apst_Slots[other]) COL_SAP_RemovePair(o, bp->apst_Slots[other]);
            }
        }
    }

    // Close the gaps the removed endpoints leave, keeping the order.
    for (COL_tdst_SAPAxis* axis : bp->apst_Axis) {
        rm->uw_NbFound = 0;
        rm->uw_Cursor = 0;
        for (uint32_t i = 0; i < bp->uw_NbEndPoints; ++i) {
            const COL_tdst_SAPEndPoint& e = axis->dst_EndPoints[i];
            bool gone = false;
            for (uint32_t k = 0; k < rm->uw_NbRemove; ++k) gone |= e.pst_Object == rm->apst_Remove[k];
            if (gone) {
                if (rm->uw_NbFound < COL_C_SAPMaxSlots + 1) rm->auw_Found[rm->uw_NbFound++] = static_cast<uint16_t>(i);
                continue;
            }
            // The write cursor never runs ahead of the read index, so the list can be packed in
            // place and stays sorted.
            axis->dst_EndPoints[rm->uw_Cursor++] = e;
        }
    }
    for (uint32_t s = 0; s < COL_C_SAPMaxSlots; ++s) {
        if (bp->apst_Slots[s] != o) continue;
        bp->apst_Slots[s] = nullptr;
        o->w_SAPIndex = -1;
        // Lowered only after all three axes are packed, because their loops run to the old count.
        // An object without a slot leaves it unchanged.
        bp->uw_NbEndPoints = static_cast<uint16_t>(bp->uw_NbEndPoints - 2);
        break;
    }
    rm->uw_NbRemove = 0;
}

// Mode 1 sorts the first two axes, mode 2 only the third, and other values all three. It is an
// insertion sort, cheap while the order hardly changes between updates. The answer is 0 when there
// is nothing to sort.
int COL_SAP_Update(CollisionBroadPhase* bp, int mode) {
    if (!bp || !bp->uw_NbEndPoints) return 0;
    const int first = mode == 2 ? 2 : 0;
    const int last = mode == 1 ? 1 : 2;
    const uint32_t n = bp->uw_NbEndPoints;
    for (int a = first; a <= last; ++a) {
        COL_tdst_SAPEndPoint* list = bp->apst_Axis[a]->dst_EndPoints;
        // The loop below starts at 1, so the first endpoint needs its fresh value here.
        list[0].f_Value = EndPointValue(list[0], a);
        for (uint32_t i = 1; i < n; ++i) {
            // A copy, because the shifting below overwrites its place in the list.
            COL_tdst_SAPEndPoint moving = list[i];
            moving.f_Value = EndPointValue(moving, a);
            // An endpoint must lie below its neighbour by more than the tolerance to pass it, so
            // nearly equal ends do not keep swapping.
            const float v = moving.f_Value + COL_C_SAPTolerance;
            uint32_t j = i;
            while (j > 0 && list[j - 1].f_Value > v) {
                Swap(bp, a, moving, list[j - 1]);
                list[j] = list[j - 1];
                --j;
            }
            list[j] = moving;
        }
    }
    return 1;
}

void COL_SAP_Rebuild(CollisionBroadPhase* bp, TAB_tdst_PFTable* table) {
    if (!bp || !table || !table->p_Table) return;
    bp->pst_Removal->uw_NbRemove = 0;
    for (TAB_tdst_PFElem* e = table->p_Table; e < table->p_NextElem; ++e) {
        if (bp->uw_NbEndPoints >= COL_C_SAPMaxEndPoints) break;
        auto* o = static_cast<OBJ_tdst_GameObject*>(e->p_Pointer);
        if (TAB_IsFreeSlot(o)) continue;
        // Objects that already hold a slot are left as they are, so this can also fill in
        // newcomers.
        if ((o->ul_StatusFlags & OBJ_C_StatusFlag_HasCobs) && o->w_SAPIndex == -1) COL_SAP_AddObject(o, bp);
    }
}

void COL_SAP_Reset(WOR_tdst_World* world) {
    CollisionBroadPhase* bp = world ? world->pst_BroadPhase : nullptr;
    if (!bp) return;
    // Objects still listed lose their slot too, so that the rebuild adds
    // them again.
    for (OBJ_tdst_GameObject*& o : bp->apst_Slots) {
        if (o) o->w_SAPIndex = -1;
        o = nullptr;
    }
    // With the count at zero, the old endpoints are simply overwritten by later insertions.
    bp->uw_NbEndPoints = 0;
    for (COL_tdst_SAPAxis* axis : bp->apst_Axis) std::memset(axis->aul_Pairs, 0, sizeof(axis->aul_Pairs));
    world->b_TablesChanged = 1;
}

CollisionBroadPhase* COL_SAP_Alloc() {
    auto* bp = OBJ_New<CollisionBroadPhase>();
    bp->pst_Removal = OBJ_New<COL_tdst_SAPRemoval>();
    for (COL_tdst_SAPAxis*& axis : bp->apst_Axis) {
        axis = OBJ_New<COL_tdst_SAPAxis>();
        axis->dst_EndPoints = OBJ_NewArray<COL_tdst_SAPEndPoint>(COL_C_SAPAxisCapacity);
    }
    return bp;
}

void COL_SAP_Free(WOR_tdst_World* world) {
    CollisionBroadPhase* bp = world ? world->pst_BroadPhase : nullptr;
    if (!bp) return;
    for (COL_tdst_SAPAxis* axis : bp->apst_Axis) {
        if (!axis) continue;
        // The endpoint array hangs on the axis and so must be freed before it.
        OBJ_Free(axis->dst_EndPoints);
        OBJ_Free(axis);
    }
    OBJ_Free(bp->pst_Removal);
    OBJ_Free(bp);
    // The other entry points take a null broad phase as nothing to do.
    world->pst_BroadPhase = nullptr;
}
